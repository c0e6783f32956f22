#pragma once
// The designer's tool box: the fifteen item kinds as pictures to drag onto the design surface, and
// the location and size read-outs of the item last pressed, dragged, sized or released.
#include "screens/screenenv.h"

#include <QWidget>
#include <array>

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

signals:
    // The window is closing: its last position (twips) is to be remembered.
    void unloaded(float left, float top);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::array<QLabel*, kKinds> pictures_{};
    QPoint pressAt_;
};

}  // namespace screens
