#pragma once
// Splitter: a container that shares its area between the widgets placed inside it (its panes),
// stacked top to bottom or side by side, with a sash between neighbours that the user drags.
// Each pane declares itself in its "Tag" property: "PaneNum=2;PaneMin=600;PaneMax=4000;" (twips).
#include "controls/splitter/splitter_export.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace common {
class PropertyBag;
}

class SPLITTER_EXPORT Splitter : public QWidget {
    Q_OBJECT
    // Every member is announced through propertyChanged when a set changes it.
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor NOTIFY propertyChanged)
    Q_PROPERTY(pw_BorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle NOTIFY propertyChanged)
    Q_PROPERTY(qint32 Pane1Width READ Pane1Width WRITE setPane1Width NOTIFY propertyChanged)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE setMousePointer NOTIFY propertyChanged)
    Q_PROPERTY(int SashSize READ SashSize WRITE setSashSize NOTIFY propertyChanged)
    Q_PROPERTY(bool Vertical READ Vertical WRITE setVertical NOTIFY propertyChanged)
    Q_PROPERTY(bool LoadControls READ LoadControls WRITE setLoadControls NOTIFY propertyChanged)
    Q_PROPERTY(qint32 Pane2Width READ Pane2Width WRITE setPane2Width NOTIFY propertyChanged)
    Q_PROPERTY(qint32 Pane1Height READ Pane1Height WRITE setPane1Height NOTIFY propertyChanged)
    Q_PROPERTY(qint32 Pane2Height READ Pane2Height WRITE setPane2Height NOTIFY propertyChanged)

public:
    enum pw_BorderStyle { None_pw_BorderStyle = 0, Fixed_Single_pw_BorderStyle = 1 };
    Q_ENUM(pw_BorderStyle)

    // The dynamic property of a pane widget that holds its declaration.
    static constexpr const char* TagProperty = "Tag";

    explicit Splitter(QWidget* parent = nullptr);

    quint32 BackColor() const { return backColor_; }
    void setBackColor(quint32 ole);
    pw_BorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(pw_BorderStyle s);  // also arranges
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    int SashSize() const { return sashSize_; }
    void setSashSize(int twips);  // also arranges
    bool Vertical() const { return vertical_; }
    void setVertical(bool v);  // also arranges
    bool LoadControls() const { return false; }
    void setLoadControls(bool load);  // True: load the panes from their Tags and arrange
    qint32 Pane1Width() const { return pane1Width_; }
    void setPane1Width(qint32 v);
    qint32 Pane2Width() const { return pane2Width_; }
    void setPane2Width(qint32 v);
    qint32 Pane1Height() const { return pane1Height_; }
    void setPane1Height(qint32 v);
    qint32 Pane2Height() const { return pane2Height_; }
    void setPane2Height(qint32 v);

    Q_INVOKABLE void ShowAbout();
    Q_INVOKABLE void ArrangePanes();

    // The host's property store.
    void InitProperties();
    void ReadProperties(const common::PropertyBag& bag);
    void WriteProperties(common::PropertyBag& bag) const;

    // The host's ambient user mode (run time). In user mode the panes are reloaded and arranged
    // whenever the surface needs it (shown, resized, a pane added, removed, shown, hidden, or sized
    // or moved by the host).
    bool UserMode() const { return userMode_; }
    void SetUserMode(bool on);

    // Pane bookkeeping, for the host and tests.
    int PaneCount() const { return paneCount_; }
    QWidget* PaneControl(int index) const;  // 0 .. PaneCount; nullptr for an empty slot
    bool Dragging() const { return dragging_; }
    QRect InnerRect() const;  // the surface inside the border, in pixels

signals:
    void propertyChanged(const QString& member);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void childEvent(QChildEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Pane {
        QPointer<QWidget> PaneControl;
        float PaneMin = 0.0f;
        float PaneMax = 10000.0f;
        float PaneSize = 0.0f;
    };

    template <typename T>
    void Assign(T& field, const T& v, const QString& member);
    void LoadPanes();
    void ScheduleRelayout();
    void Relayout();
    float AxisPos(const QPoint& p) const;          // twips along the arranging axis, inside the border
    float PaneStart(const QWidget* w) const;
    float PaneExtent(const QWidget* w) const;
    void SetPaneStartExtent(QWidget* w, float start, float extent);
    void ApplyMove(float q);
    void ApplyBorder();

    std::vector<Pane> Panes;  // 0 .. PaneCount
    int paneCount_ = 0;
    bool Loading = false;
    bool dragging_ = false;
    int SashBefore = 0;
    int SashAfter = 0;
    float LastSashPosition = 0.0f;

    quint32 backColor_ = 0x8000000F;
    pw_BorderStyle borderStyle_ = None_pw_BorderStyle;
    int mousePointer_ = 0;
    int sashSize_ = 40;
    bool vertical_ = true;
    qint32 pane1Width_ = 0, pane2Width_ = 0, pane1Height_ = 0, pane2Height_ = 0;

    bool userMode_ = true;
    bool relayoutPending_ = false;
    bool placing_ = false;  // the splitter itself is placing a pane
};
