#pragma once
// The frame of a strip-chart item: the chart and its six scale labels (lblStripTic0, the lowest, to
// lblStripTic5, the highest) at the chart's left, laid out again at every size change.
#include "screens/screenenv.h"
#include "records/controlinfo.h"

#include <QWidget>
#include <array>

class QLabel;
namespace display {
class Strip;
}

namespace screens {

class StripChartFrame : public QWidget {
    Q_OBJECT
public:
    explicit StripChartFrame(QWidget* parent = nullptr);

    display::Strip* Chart() const { return chart_; }
    QLabel* Tic(int i) const { return tics_.at(static_cast<size_t>(i)); }

    // Applies the record: channels, colours, ticks, background and the scale of data set 1.
    void Setup(const records::ControlInfo& r, const ScreenEnv& env);
    // The scale labels of data set d (1 to 20) of the record, in its colour; the chart's caption.
    void ShowScale(const records::ControlInfo& r, int d);
    // Prepares the chart for a test of `steps` steps: every channel filled with the points (i, i) for
    // i = 0 to steps, the chart keeping `steps` points, the horizontal range 0 to steps.
    void PrepareForTest(int steps);

    // The texts of the six labels for a scale from low to high, lowest first.
    static std::array<QString, 6> ScaleTexts(float low, float high);

signals:
    void DblClick();
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Layout();

    display::Strip* chart_ = nullptr;
    std::array<QLabel*, 6> tics_{};
};

}  // namespace screens
