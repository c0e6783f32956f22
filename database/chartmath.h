#pragma once
// The arithmetic of the database page, apart from its widgets: the page layout in twips, the cycle
// view's conversion of stored values, scale labels, read-out and zoom, and the valve-train view's
// traces and zoom.
#include "records/controlinfo.h"
#include "records/cyclefile.h"
#include "records/valvetrainanalysis.h"
#include "records/valvetraininfo.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

namespace database {

// ---- Page layout (twips) ----
struct PageLayout {
    QRectF tree, rightSide, list, graphBox, vtFrame, cycleFrame, checkStrip, checkList, scroll;
};
constexpr double kVtFrameHeight = 2370, kCheckStripHeight = 330, kScrollHeight = 255;
constexpr double kLeftColumnMinWidth = 3300;
PageLayout LayOutPage(double width, double height);

// ---- Cycle view ----
// The stored slot of data set k (1..20) of a strip-chart record: 0..7 analog, 10..15 drive.
int SignalSlot(const records::ControlInfo& chart, int k);
bool IsAnalogSlot(int slot);
// The engineering value of a raw count for data set k (Type, Voltage, DataSetLow/High).
float EngineeringValue(const records::ControlInfo& chart, int k, float raw);
// Chart y (0..5000 full scale) of stored value r of data set k; false when the scale is empty.
bool CyclePointY(const records::ControlInfo& chart, int k, float r, double* y);
// The value the read-out and the range text show: an analog value rounded to two decimals.
float ShownValue(const records::ControlInfo& chart, int k, float r);

// Points of trace t (data set t + 1) with x from fromX to toX: the start point at x 0 (y 0 on a scale
// from Low 0, else level with the first step drawn), then cycle c
// step s at x = (c - 1) N + s for collected steps that are stored. Only the cycles in the range are read, so a view
// draws straight from the file's values.
QList<QPointF> CycleTrace(const records::CycleFile& file, const records::ControlInfo& chart, int t,
                          double fromX = std::numeric_limits<double>::lowest(),
                          double toX = std::numeric_limits<double>::max());

// The six scale labels (bottom to top) of data set ch.
QStringList CycleLabels(const records::ControlInfo& chart, int ch);

// Cycle and step of chart position p with n steps per cycle.
void CycleAndStep(int p, int n, int* cycle, int* step);
// "Current Cycle: c Current Step: s Value: v" for chart position x and data set ch; where no step is
// stored, "Current Cycle: 0 Current Step: 0 Value: 0".
QString CycleReadOut(const records::CycleFile& file, const records::ControlInfo& chart, int ch, double x, int* cursor);
// "min - max" of data set ch over the steps of cycle c that its graph draws (stored and set to
// collect); empty when it draws none.
QString CycleSignalRange(const records::CycleFile& file, const records::ControlInfo& chart, int ch, int cycle);

struct Window {
    double left = 0, right = 0, bottom = 0, top = 0;
    bool operator==(const Window&) const = default;
};
// The factor of zoom index 0..9 (5 % then 10 % steps).
float ZoomFactor(int index);
// The cycle view's zoomed window round the cursor (index 0..9).
Window CycleZoomWindow(int index, int steps, double cursorX, double cursorY);

// ---- Valve-train view ----
struct LiftTraces {
    bool drawn = false;        // false when the lift count span is 0: nothing is drawn
    float yMax = 0;            // top of the lift scale
    float deltaMax = 0;        // top of the delta scale
    std::vector<QList<QPointF>> traces;
};
// Traces of graph kind 0 (displacement), 1 (delta) or 2 (combined) for the shown step; step 0 (no
// data step) draws the baseline alone. Each point stands at the height where the graph's labels read
// the lift (or delta) that the cursor read-out shows at its degree (records::ReadLifts); nothing is
// drawn when the scaling has no divisor.
LiftTraces ValveTrainLiftTraces(int kind, const records::ValveTrainInfo& header, const records::SampleArray& working,
                                int step, bool dataValid, const records::LiftScaling& scaling,
                                float travelScaleThreshold);
// Traces of the velocity graph: the baseline's, and the shown step's unless step is 0.
std::vector<QList<QPointF>> ValveTrainVelocityTraces(const records::ValveTrainInfo& header,
                                                     const records::SampleArray& velocity, int step);
// The ten scale labels (label 0 the lowest) of graph kind 0..3 for the y window bottom..top shown.
// scaleTop is Ymax (kinds 0, 2), DeltaMax (1) or the velocity high limit (3), velLow the velocity low
// limit that label 0 of kind 3 reads. Over the full window fullBottom..fullTop they are the lift,
// delta or velocity labels; label k stands (9 - k) tenths of the window below its top, so in a
// zoomed window each label reads the value at its own height on the same scale.
QStringList ValveTrainScaleLabels(int kind, float scaleTop, float velLow, double fullBottom, double fullTop,
                                  double bottom, double top);
// The valve-train view's window for zoom index 0..10 round the cursor; velocity graphs use the
// velocity limits as their full range.
Window ValveTrainZoomWindow(int index, bool velocity, float velLow, float velHigh, double cursorX, double cursorY);

}  // namespace database
