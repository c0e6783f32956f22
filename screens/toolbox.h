#pragma once
// The designer's tool box: the fifteen item kinds as pictures to drag onto the design surface, or to
// take by keys (Tab and the arrow keys from picture to picture, Enter or Space adds the kind as it is
// let go, F6 back
// to the design surface), and the location and size read-outs of the item last pressed, dragged,
// sized or released.
#include "screens/screenenv.h"

#include <QWidget>
#include <array>

class QKeyEvent;
class QLabel;
class ContainerDragSize;

namespace screens {

class frmToolBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKinds = 15;
    explicit frmToolBox(const ScreenEnv& env, QWidget* parent = nullptr);

    // picControl(i), i from 0 to 14: its Tag is the kind text.
    QLabel* picControl(int i) const { return pictures_.at(static_cast<size_t>(i)); }
    QLabel* lblToolSize = nullptr;
    QLabel* lblToolLocation = nullptr;

    // The read-outs for an item's container: "L, T" and "W x H" in twips.
    void UpdateControlInfo(const ContainerDragSize& box);
    // The text of a read-out number: up to seven significant digits, the user's decimal separator.
    static QString ReadOutNumber(float v);
    // The mime type a dragged picture carries its kind text in.
    static QString KindMimeType();

    // The keys to the picture of the kind last taken, or to the first one.
    void FocusPictures();

signals:
    // A kind taken by keys (its kind text).
    void kindChosen(const QString& kind);
    // F6 in the tool box: the keys back to the design surface.
    void designAsked();
    // The window is closing: its last position (twips) is to be remembered.
    void unloaded(float left, float top);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool PictureKey(QLabel* picture, const QKeyEvent& e);
    void ShowFocus(QLabel* picture, bool focused);

    std::array<QLabel*, kKinds> pictures_{};
    QPoint pressAt_;
    QLabel* lastTaken_ = nullptr;
    int takeKey_ = 0;  // the Enter or Space down on a picture, taken when it comes up
};

}  // namespace screens
