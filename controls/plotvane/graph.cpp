/*
 * A plotting widget that draws into its own surface and copies that to the screen when Qt asks.
 * Setters check and store values in the settings or the data tables, and signal through Assign;
 * the plot itself changes only when DrawGraph runs, from the host or after a resize. DataSetNumber
 * and DataPointNumber are a cursor that the per-set and per-point members work on, so they must be
 * set first. Mouse events go out as signals with the surface switched to twips for the time of the
 * handlers.
 */
#include "controls/plotvane/graph.h"

#include "common/aboutdialog.h"
#include "common/controlmember.h"
#include "common/vbinput.h"
#include "common/vberror.h"
#include "controls/plotvane/graphdraw.h"
#include "controls/plotvane/graphmembers.h"
#include "controls/plotvane/graphstats.h"

#include <QMouseEvent>
#include <QPainter>

using plotvane::DataSetRow;
namespace member = plotvane::member;

namespace {

// Refuses instead of wrapping: 40000 throws an overflow error, where a bare cast would give
// -25536. Setters call it before they store, so a refused value changes nothing.
int16_t To16(int v) {
    if (v < -32768 || v > 32767) throw common::VbError::MakeOverflow();
    return static_cast<int16_t>(v);
}

using common::VbButtons;
using common::VbShift;

}  // namespace

Graph::Graph(QWidget* parent) : QWidget(parent) {
    // paintEvent copies the surface over the widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and MouseMove would miss the
    // rest.
    setMouseTracking(true);
    InitProperties();
}

Graph::~Graph() = default;

// Fills the fields directly, so a new control signals nothing.
void Graph::InitProperties() {
    settings_.LoopGraph = true;
    settings_.Xmin = 0;
    settings_.Xmax = 100;
    dataSetNumber_ = 1;
    dataPointNumber_ = 1;
    settings_.Ymin = 0;
    settings_.DataRevColor = 0xFFFFFF;
    settings_.Ymax = 100;
    data_.Realloc(1, 1);
    settings_.DrawAxes = true;
    settings_.Appearance = plotvane::ThreeD;
    settings_.XTicSpacing = 0;
    settings_.Style = plotvane::Raised;
    settings_.XTicHeight = 0;
    settings_.YTicSpacing = 0;
    settings_.YTicWidth = 0;
    storedBack_ = 0;
    settings_.DrawXGrid = settings_.DrawYGrid = false;
    settings_.NumXGridLines = settings_.NumYGridLines = 0;
    settings_.XGridColor = settings_.YGridColor = 0;
}

void Graph::Changed(const char* member) { emit propertyChanged(QString::fromLatin1(member)); }

// Setters announce a member only when its value changes; what they do besides storing happens on
// every set (NumDataSets and NumDataPoints reset the tables even to the same count).
template <typename T>
void Graph::Assign(T& field, const T& v, const char* member) {
    if (common::StoreChanged(field, v)) Changed(member);
}

// Called before the surface is drawn on, so that its size is the widget's; an equal size leaves
// the surface alone.
void Graph::SyncSurface() {
    if (surface_.WidthPx() != width() || surface_.HeightPx() != height()) surface_.Resize(width(), height());
}

// ---- control-wide members

uint32_t Graph::BackColor() const { return surface_.BackColor(); }

void Graph::setBackColor(uint32_t ole) {
    // The surface takes the colour only if the present appearance and style show it; storedBack_
    // takes it in any case, for the next DrawBoarder. BackColor() answers from the surface, so it
    // can differ from the value last set.
    if (plotvane::ShowsStoredBack(settings_.Appearance, settings_.Style)) {
        SyncSurface();
        surface_.SetBackColor(ole);
        update();
    }
    Assign(storedBack_, ole, member::BackColor);
}

void Graph::setStyle(int v) {
    // Stored before the frame is painted, because PaintFrame reads it from the settings.
    Assign(settings_.Style, To16(v), member::Style);
    DrawBoarder();
}

void Graph::setAppearance(int v) {
    Assign(settings_.Appearance, To16(v), member::Appearance);
    DrawBoarder();
}

void Graph::setNumDataSets(int v) {
    // The range check comes first, then the floor: 0 and -5 become 1, while 40000 throws and
    // leaves the tables as they were.
    const int16_t n = std::max<int16_t>(1, To16(v));
    // Read before Realloc, which replaces the count.
    const int16_t before = data_.NumDataSets();
    data_.Realloc(n, data_.NumDataPoints());
    if (n != before) Changed(member::NumDataSets);
}

void Graph::setNumDataPoints(int v) {
    const int16_t n = std::max<int16_t>(1, To16(v));
    const int16_t before = data_.NumDataPoints();
    data_.Realloc(data_.NumDataSets(), n);
    if (n != before) Changed(member::NumDataPoints);
}

void Graph::setDataSetNumber(int v) {
    // Limits to 0..NumDataSets instead of throwing: with three sets, 7 becomes 3 and -2 becomes 0.
    // Only a number beyond 16 bits is an error.
    Assign(dataSetNumber_, std::min<int16_t>(std::max<int16_t>(0, To16(v)), data_.NumDataSets()), member::DataSetNumber);
}

void Graph::setDataPointNumber(int v) {
    Assign(dataPointNumber_, std::min<int16_t>(std::max<int16_t>(0, To16(v)), data_.NumDataPoints()),
           member::DataPointNumber);
}

// The name must be the same in the settings, in the member constants and in the setter. These
// setters do not repaint; the new value shows at the next DrawGraph.
#define GRAPH_SETTING(Name, Type) \
    void Graph::set##Name(Type v) { Assign(settings_.Name, v, member::Name); }
GRAPH_SETTING(DataRevColor, uint32_t)
GRAPH_SETTING(Xmin, float)
GRAPH_SETTING(Xmax, float)
GRAPH_SETTING(Ymin, float)
GRAPH_SETTING(Ymax, float)
GRAPH_SETTING(LoopGraph, bool)
GRAPH_SETTING(DrawAxes, bool)
GRAPH_SETTING(XTicSpacing, float)
GRAPH_SETTING(XTicHeight, float)
GRAPH_SETTING(YTicSpacing, float)
GRAPH_SETTING(YTicWidth, float)
GRAPH_SETTING(DrawXGrid, bool)
GRAPH_SETTING(DrawYGrid, bool)
GRAPH_SETTING(XGridColor, uint32_t)
GRAPH_SETTING(YGridColor, uint32_t)
#undef GRAPH_SETTING

void Graph::setNumXGridLines(int v) { Assign(settings_.NumXGridLines, To16(v), member::NumXGridLines); }
void Graph::setNumYGridLines(int v) { Assign(settings_.NumYGridLines, To16(v), member::NumYGridLines); }

// ---- per-set members

DataSetRow& Graph::CurrentRow() { return data_.Row(dataSetNumber_); }
// The row the cursor points to; the per-set members below read and write it, so their values
// change with DataSetNumber.
const DataSetRow& Graph::CurrentRow() const { return data_.Row(dataSetNumber_); }

#define GRAPH_ROW_GET(Name, Type) \
    Type Graph::Name() const { return CurrentRow().Name; }
// Store is worked out from v before the row is touched, so an overflow leaves the row unchanged.
// It also carries the member's own limit: a DataSetLineWidth of 0 is stored as 1, a Degree of -1
// as 0.
#define GRAPH_ROW_SET(Name, Type, Store)                        \
    void Graph::set##Name(Type v) {                             \
        const auto stored = Store;                              \
        Assign(CurrentRow().Name, decltype(CurrentRow().Name)(stored), member::Name); \
    }
GRAPH_ROW_GET(DataSetStyle, int)
GRAPH_ROW_SET(DataSetStyle, int, To16(v))
GRAPH_ROW_GET(DataSetColor, uint32_t)
GRAPH_ROW_SET(DataSetColor, uint32_t, v)
GRAPH_ROW_GET(DataSetLineStyle, int)
GRAPH_ROW_SET(DataSetLineStyle, int, To16(v))
GRAPH_ROW_GET(DataSetLineWidth, int)
GRAPH_ROW_SET(DataSetLineWidth, int, std::max<int16_t>(1, To16(v)))
GRAPH_ROW_GET(DataSetBarColor, uint32_t)
GRAPH_ROW_SET(DataSetBarColor, uint32_t, v)
GRAPH_ROW_GET(DataPointsToDisplay, int)
GRAPH_ROW_SET(DataPointsToDisplay, int, To16(v))
GRAPH_ROW_GET(DrawMedian, bool)
GRAPH_ROW_SET(DrawMedian, bool, v)
GRAPH_ROW_GET(DrawMin, bool)
GRAPH_ROW_SET(DrawMin, bool, v)
GRAPH_ROW_GET(DrawMax, bool)
GRAPH_ROW_SET(DrawMax, bool, v)
GRAPH_ROW_GET(DrawAve, bool)
GRAPH_ROW_SET(DrawAve, bool, v)
GRAPH_ROW_GET(DrawAveDeviation, bool)
GRAPH_ROW_SET(DrawAveDeviation, bool, v)
GRAPH_ROW_GET(Degree, int)
GRAPH_ROW_SET(Degree, int, std::max<int16_t>(0, To16(v)))
GRAPH_ROW_GET(Sigmas, int)
GRAPH_ROW_SET(Sigmas, int, std::max<int16_t>(0, To16(v)))
#undef GRAPH_ROW_GET
#undef GRAPH_ROW_SET

// ---- points

float Graph::XValue() const { return data_.X(dataSetNumber_, dataPointNumber_); }
float Graph::YValue() const { return data_.Y(dataSetNumber_, dataPointNumber_); }

// Works on the point under the cursor and signals a change; SetPoint takes its own indexes and
// signals nothing.
void Graph::setXValue(float v) { Assign(data_.X(dataSetNumber_, dataPointNumber_), v, member::XValue); }
void Graph::setYValue(float v) { Assign(data_.Y(dataSetNumber_, dataPointNumber_), v, member::YValue); }

// A set or point outside the tables is ignored without an error. Nothing is redrawn, so a host can
// fill many points and then call DrawGraph once.
void Graph::SetPoint(int d, int p, float X, float Y) {
    if (!data_.ValidPoint(d, p)) return;
    data_.X(d, p) = X;
    data_.Y(d, p) = Y;
}

// For a point outside the tables X and Y keep what the caller had in them.
void Graph::GetPoint(int d, int p, float& X, float& Y) const {
    if (!data_.ValidPoint(d, p)) return;
    X = data_.X(d, p);
    Y = data_.Y(d, p);
}

// ---- statistics

#define GRAPH_STAT(Name)                                          \
    float Graph::Name(int d) const {                              \
        return data_.ValidSet(d) ? plotvane::Stat##Name(data_.Ys(d)) : 0.0f; \
    }
// Each is worked out from the set's Y values at the call, with nothing kept between calls. A set
// that does not exist gives 0, which looks the same as a true result of 0.
GRAPH_STAT(Minimum)
GRAPH_STAT(Maximum)
GRAPH_STAT(Average)
GRAPH_STAT(Median)
GRAPH_STAT(Variance)
GRAPH_STAT(StandardDeviation)
GRAPH_STAT(AverageDeviation)
GRAPH_STAT(Skew)
#undef GRAPH_STAT

// ---- drawing

void Graph::DrawGraph() {
    // Outside user mode the plot is not drawn, only the frame, since DrawBoarder has no such test.
    if (!userMode_) return;
    SyncSurface();
    // The destructor asks for the repaint even when PaintGraph throws, so whatever was drawn up to
    // the error reaches the screen.
    struct Repaint {
        Graph* g;
        ~Repaint() { g->update(); }
    } repaint{this};
    plotvane::PaintGraph(surface_, data_, settings_);
}

void Graph::DrawBoarder() {
    SyncSurface();
    plotvane::PaintFrame(surface_, settings_.Appearance, settings_.Style, storedBack_);
    update();
}

void Graph::ShowAbout() { common::ShowAbout(QStringLiteral("Graph "), 1, 0); }

void Graph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    surface_.PaintOn(p);
}

void Graph::resizeEvent(QResizeEvent*) {
    try {
        // The frame goes first and the plot over it; an error in the frame skips the plot. Nothing
        // may escape from here, as Qt does not support exceptions thrown through its event
        // handling.
        DrawBoarder();
        DrawGraph();
    } catch (const std::exception&) {
        // A drawing error keeps what was drawn; the host sees it on its next DrawGraph call.
    }
}

void Graph::RaiseMouse(MouseKind kind, QMouseEvent* e) {
    // Converted before SetTwips below changes the scale, so it uses the one in force when the
    // event came.
    const QPointF at = surface_.FromPixel(e->position());
    // A move reports all buttons held, since Qt gives it no single one; a press or release reports
    // the button that changed.
    short button = VbButtons(kind == MouseKind::Move ? e->buttons() : Qt::MouseButtons(e->button()));
    short shift = VbShift(e->modifiers());
    float x = static_cast<float>(at.x());
    float y = static_cast<float>(at.y());
    const plotvane::Surface::Scale remembered = surface_.CurrentScale();
    surface_.SetTwips();
    // Taken after SetTwips, so that a different number later can only come from a handler.
    const int serial = surface_.ScaleSerial();
    try {
        switch (kind) {
        case MouseKind::Down: emit MouseDown(button, shift, x, y); break;
        case MouseKind::Move: emit MouseMove(button, shift, x, y); break;
        case MouseKind::Up: emit MouseUp(button, shift, x, y); break;
        }
    } catch (const std::exception&) {
        // A handler's error ends the handler only.
    }
    // The remembered scale returns with its extents, unless a handler drew and set its own.
    if (surface_.ScaleSerial() == serial) surface_.RestoreScale(remembered);
}

void Graph::mousePressEvent(QMouseEvent* e) { RaiseMouse(MouseKind::Down, e); }
void Graph::mouseMoveEvent(QMouseEvent* e) { RaiseMouse(MouseKind::Move, e); }
void Graph::mouseReleaseEvent(QMouseEvent* e) { RaiseMouse(MouseKind::Up, e); }
