/*
 * Keeps the sets, points and drawing settings of a plot widget, and offers them as Qt properties,
 * plain methods and members by name. The tables sit in data_, the control-wide values in
 * settings_, and the picture and its coordinate system in surface_. Two stored selectors connect
 * the single-valued per-set and point members to the tables, so a count write or a selector write
 * changes what those members refer to. SetPoint, GetPoint and the statistics take their set number
 * as an argument and work without the selectors. Mouse signals report positions in whatever
 * coordinates the last drawing left on the surface.
 */
#pragma once
// Graph: an x-y graph of several data sets with axes, ticks, grids, four trace styles, statistics
// lines and a least-squares fit. Set NumDataSets and NumDataPoints first (each resets every set and
// point), then the per-set members through DataSetNumber and the points through DataPointNumber or
// SetPoint, then call DrawGraph.
//
// Members that fail raise common::VbError: a per-set member with DataSetNumber outside the sets
// (subscript out of range), a 16-bit member given a value beyond 16 bits (overflow).
#include "controls/plotvane/graphdata.h"
#include "controls/plotvane/graphsurface.h"
#include "controls/plotvane/plotvane_export.h"

#include <QVariant>
#include <QWidget>
#include <QtGlobal>

namespace common {
// A forward declaration is enough because the property methods take the bag by reference.
class PropertyBag;
}

// Whole-number setters take int although the values are stored in 16 bits, so a value such as
// 40000 arrives intact and can be refused instead of wrapping.
class PLOTVANE_EXPORT Graph : public QWidget {
    Q_OBJECT
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor NOTIFY propertyChanged)
    Q_PROPERTY(int Style READ Style WRITE setStyle NOTIFY propertyChanged)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance NOTIFY propertyChanged)
    Q_PROPERTY(int NumDataSets READ NumDataSets WRITE setNumDataSets NOTIFY propertyChanged)
    Q_PROPERTY(int NumDataPoints READ NumDataPoints WRITE setNumDataPoints NOTIFY propertyChanged)
    Q_PROPERTY(int DataSetStyle READ DataSetStyle WRITE setDataSetStyle NOTIFY propertyChanged)
    Q_PROPERTY(uint DataSetColor READ DataSetColor WRITE setDataSetColor NOTIFY propertyChanged)
    Q_PROPERTY(uint DataRevColor READ DataRevColor WRITE setDataRevColor NOTIFY propertyChanged)
    Q_PROPERTY(int DataSetLineStyle READ DataSetLineStyle WRITE setDataSetLineStyle NOTIFY propertyChanged)
    Q_PROPERTY(int DataSetNumber READ DataSetNumber WRITE setDataSetNumber NOTIFY propertyChanged)
    Q_PROPERTY(int DataPointNumber READ DataPointNumber WRITE setDataPointNumber NOTIFY propertyChanged)
    Q_PROPERTY(float XValue READ XValue WRITE setXValue NOTIFY propertyChanged)
    Q_PROPERTY(float YValue READ YValue WRITE setYValue NOTIFY propertyChanged)
    Q_PROPERTY(float Xmin READ Xmin WRITE setXmin NOTIFY propertyChanged)
    Q_PROPERTY(float Xmax READ Xmax WRITE setXmax NOTIFY propertyChanged)
    Q_PROPERTY(float Ymin READ Ymin WRITE setYmin NOTIFY propertyChanged)
    Q_PROPERTY(float Ymax READ Ymax WRITE setYmax NOTIFY propertyChanged)
    Q_PROPERTY(int DataSetLineWidth READ DataSetLineWidth WRITE setDataSetLineWidth NOTIFY propertyChanged)
    Q_PROPERTY(uint DataSetBarColor READ DataSetBarColor WRITE setDataSetBarColor NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawMedian READ DrawMedian WRITE setDrawMedian NOTIFY propertyChanged)
    Q_PROPERTY(int DataPointsToDisplay READ DataPointsToDisplay WRITE setDataPointsToDisplay NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawMin READ DrawMin WRITE setDrawMin NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawMax READ DrawMax WRITE setDrawMax NOTIFY propertyChanged)
    Q_PROPERTY(bool LoopGraph READ LoopGraph WRITE setLoopGraph NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawAve READ DrawAve WRITE setDrawAve NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawAveDeviation READ DrawAveDeviation WRITE setDrawAveDeviation NOTIFY propertyChanged)
    Q_PROPERTY(int Degree READ Degree WRITE setDegree NOTIFY propertyChanged)
    Q_PROPERTY(int Sigmas READ Sigmas WRITE setSigmas NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawYGrid READ DrawYGrid WRITE setDrawYGrid NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawAxes READ DrawAxes WRITE setDrawAxes NOTIFY propertyChanged)
    Q_PROPERTY(float XTicSpacing READ XTicSpacing WRITE setXTicSpacing NOTIFY propertyChanged)
    Q_PROPERTY(float XTicHeight READ XTicHeight WRITE setXTicHeight NOTIFY propertyChanged)
    Q_PROPERTY(float YTicSpacing READ YTicSpacing WRITE setYTicSpacing NOTIFY propertyChanged)
    Q_PROPERTY(float YTicWidth READ YTicWidth WRITE setYTicWidth NOTIFY propertyChanged)
    Q_PROPERTY(bool DrawXGrid READ DrawXGrid WRITE setDrawXGrid NOTIFY propertyChanged)
    Q_PROPERTY(int NumYGridLines READ NumYGridLines WRITE setNumYGridLines NOTIFY propertyChanged)
    Q_PROPERTY(int NumXGridLines READ NumXGridLines WRITE setNumXGridLines NOTIFY propertyChanged)
    Q_PROPERTY(uint YGridColor READ YGridColor WRITE setYGridColor NOTIFY propertyChanged)
    Q_PROPERTY(uint XGridColor READ XGridColor WRITE setXGridColor NOTIFY propertyChanged)
    // The host's ambient user-mode flag: false in design mode, where DrawGraph draws nothing.
    Q_PROPERTY(bool UserMode READ UserMode WRITE setUserMode)

public:
    // A new graph has one set and one point with both selectors at 1, so per-set and point members
    // work at once.
    explicit Graph(QWidget* parent = nullptr);
    ~Graph() override;

    // Control-wide members.
    uint32_t BackColor() const;  // the colour the surface shows
    // While Style is Raised and Appearance is ThreeD, a write does not change the colour shown:
    // BackColor still reads 0x8000000A. The written colour appears once Style becomes StyleNone.
    void setBackColor(uint32_t ole);
    int Style() const { return settings_.Style; }
    // Also changes which background is shown, so BackColor can read differently after this call. A
    // value such as -40000 raises overflow and keeps the old style.
    void setStyle(int v);
    int Appearance() const { return settings_.Appearance; }
    // A value outside AppearanceType, such as 7, is accepted; the background then stays as it was,
    // even through later BackColor writes.
    void setAppearance(int v);
    int NumDataSets() const { return data_.NumDataSets(); }
    // Counts below 1 become 1. DataSetNumber is not adjusted: going from three sets to two with
    // set 3 selected leaves it at 3, and per-set members raise until it is written again. If the
    // tables are too large, the old ones stay and no change is signalled.
    void setNumDataSets(int v);
    int NumDataPoints() const { return data_.NumDataPoints(); }
    // Writing the present count still resets everything, and DataPointsToDisplay of each set
    // returns to the new count rather than to 1.
    void setNumDataPoints(int v);
    uint32_t DataRevColor() const { return settings_.DataRevColor; }
    void setDataRevColor(uint32_t v);
    int DataSetNumber() const { return dataSetNumber_; }
    // Bounded to 0..NumDataSets: with three sets, 7 becomes 3 and -2 becomes 0. Zero selects no
    // set, so per-set members then raise.
    void setDataSetNumber(int v);
    int DataPointNumber() const { return dataPointNumber_; }
    // Bounded above by NumDataPoints, so 9 of four points becomes 4. Zero is kept and makes the
    // point members raise.
    void setDataPointNumber(int v);
    float Xmin() const { return settings_.Xmin; }
    void setXmin(float v);
    float Xmax() const { return settings_.Xmax; }
    void setXmax(float v);
    float Ymin() const { return settings_.Ymin; }
    void setYmin(float v);
    float Ymax() const { return settings_.Ymax; }
    void setYmax(float v);
    bool LoopGraph() const { return settings_.LoopGraph; }
    void setLoopGraph(bool v);
    bool DrawAxes() const { return settings_.DrawAxes; }
    void setDrawAxes(bool v);
    float XTicSpacing() const { return settings_.XTicSpacing; }
    void setXTicSpacing(float v);
    float XTicHeight() const { return settings_.XTicHeight; }
    void setXTicHeight(float v);
    float YTicSpacing() const { return settings_.YTicSpacing; }
    void setYTicSpacing(float v);
    float YTicWidth() const { return settings_.YTicWidth; }
    void setYTicWidth(float v);
    bool DrawXGrid() const { return settings_.DrawXGrid; }
    void setDrawXGrid(bool v);
    bool DrawYGrid() const { return settings_.DrawYGrid; }
    void setDrawYGrid(bool v);
    int NumXGridLines() const { return settings_.NumXGridLines; }
    void setNumXGridLines(int v);
    int NumYGridLines() const { return settings_.NumYGridLines; }
    void setNumYGridLines(int v);
    uint32_t XGridColor() const { return settings_.XGridColor; }
    void setXGridColor(uint32_t v);
    uint32_t YGridColor() const { return settings_.YGridColor; }
    void setYGridColor(uint32_t v);
    bool UserMode() const { return userMode_; }
    // Stores the flag without emitting propertyChanged, which is why this property alone declares
    // no NOTIFY signal.
    void setUserMode(bool v) { userMode_ = v; }

    // Per-set members: act on set DataSetNumber.
    int DataSetStyle() const;
    // Not checked against sg_DataSetStyle: 99 is stored and read back, while 32768 raises
    // overflow.
    void setDataSetStyle(int v);
    uint32_t DataSetColor() const;
    void setDataSetColor(uint32_t v);
    int DataSetLineStyle() const;
    void setDataSetLineStyle(int v);
    int DataSetLineWidth() const;
    // Widths below 1 are stored as 1.
    void setDataSetLineWidth(int v);
    uint32_t DataSetBarColor() const;
    void setDataSetBarColor(uint32_t v);
    int DataPointsToDisplay() const;
    // Not bounded by NumDataPoints: 7 is kept even with a single point, so this value alone is no
    // valid limit for indexing the points.
    void setDataPointsToDisplay(int v);
    bool DrawMedian() const;
    void setDrawMedian(bool v);
    bool DrawMin() const;
    void setDrawMin(bool v);
    bool DrawMax() const;
    void setDrawMax(bool v);
    bool DrawAve() const;
    void setDrawAve(bool v);
    bool DrawAveDeviation() const;
    void setDrawAveDeviation(bool v);
    int Degree() const;
    // Negative values are stored as 0.
    void setDegree(int v);
    int Sigmas() const;
    // Negative values are stored as 0.
    void setSigmas(int v);

    // Point members: act on point DataPointNumber of set DataSetNumber.
    float XValue() const;
    // Needs both selectors in range. Unlike SetPoint, a change made here emits propertyChanged.
    void setXValue(float v);
    float YValue() const;
    void setYValue(float v);

    // Point p of set d; outside the tables SetPoint does nothing and GetPoint leaves X and Y as they are.
    Q_INVOKABLE void SetPoint(int d, int p, float X, float Y);
    // No error tells the caller that the point does not exist, so preset X and Y if the two cases
    // must be told apart.
    Q_INVOKABLE void GetPoint(int d, int p, float& X, float& Y) const;

    // Statistics of set d's Y values; 0 for a set number outside 1..NumDataSets.
    Q_INVOKABLE float Minimum(int d) const;
    Q_INVOKABLE float Maximum(int d) const;
    Q_INVOKABLE float Average(int d) const;
    // With an even number of points, the mean of the two middle values: 2 4 4 4 5 5 7 9 gives (4 +
    // 5) / 2 = 4.5.
    Q_INVOKABLE float Median(int d) const;
    // Divides by the number of points, not by one less: 2 4 4 4 5 5 7 9 has mean 5 and squared
    // deviations adding up to 32, so 32 / 8 = 4.
    Q_INVOKABLE float Variance(int d) const;
    Q_INVOKABLE float StandardDeviation(int d) const;
    Q_INVOKABLE float AverageDeviation(int d) const;
    Q_INVOKABLE float Skew(int d) const;  // raises division by zero for a set with no spread

    // Leaves the surface in graph units, which later mouse events use for their X and Y.
    Q_INVOKABLE void DrawGraph();
    Q_INVOKABLE void DrawBoarder();
    Q_INVOKABLE void ShowAbout();

    // Members by name, without regard to case ("xMax", "yMin"). Unknown names raise
    // common::VbError (438, "Object doesn't support this property or method").
    QVariant GetMember(const QString& name) const;
    // Converts the value to the member's type: the string "12" sets Xmin to 12, and a negative
    // number given to a colour is taken as its 32-bit pattern. The 16-bit check still applies, so
    // 70000 for Style raises overflow.
    void SetMember(const QString& name, const QVariant& value);

    // The host's property store.
    void InitProperties();
    void ReadProperties(const common::PropertyBag& bag);
    void WriteProperties(common::PropertyBag& bag) const;

signals:
    // Shared by all properties that notify, so a listener must look at the name to know what
    // changed. Writing an equal value or failing a write emits nothing.
    void propertyChanged(const QString& member);
    // Button is 1 for left and 2 for right. The arguments are non-const references, which Qt
    // cannot queue, so handlers need a direct connection.
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    enum class MouseKind { Down, Move, Up };
    void RaiseMouse(MouseKind kind, QMouseEvent* e);
    void SyncSurface();
    void Changed(const char* member);
    template <typename T>
    void Assign(T& field, const T& v, const char* member);
    // Do not hold a row reference across a count write, because Realloc replaces the whole row
    // table.
    plotvane::DataSetRow& CurrentRow();
    const plotvane::DataSetRow& CurrentRow() const;

    plotvane::GraphData data_;
    // Separate from data_, so Realloc leaves the axis limits, grids and colours alone.
    plotvane::GraphSettings settings_;
    plotvane::Surface surface_;
    // Kept apart from the colour the surface shows, since a written colour may have to wait for a
    // style that displays it. Starting at 0 gives black when a new graph is switched to Flat.
    uint32_t storedBack_ = 0;
    // May be 0 or lie past the last set, so it needs a range check before it is used as an index.
    int16_t dataSetNumber_ = 1;
    int16_t dataPointNumber_ = 1;
    // Starts true, so a graph created without a host draws.
    bool userMode_ = true;
};
