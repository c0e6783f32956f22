// The database page: its layout, opening a file into its views, and the keys and clicks on its controls.
#include "database/databasepage.h"

#include "database/frmdebug.h"
#include "database/frmdynamicduration.h"

#include "common/olecolor.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/foldertreeview.h"
#include "platform/display/strip.h"
#include "widgets/taborder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

using common::TwipsToPixels;

namespace {
// A stored test that holds no step (not even of a cycle it was stopped in) has nothing to draw; say so.
void SayIfNoCompletedCycle(const records::CycleFile& f)
{
    // Only informs: the file stays open, and OpenCycleFile still reports success.
    if (records::StoredPositions(f) <= 0)
        dialogs::MsgBox(QStringLiteral("This test holds no completed cycle."), dialogs::vbInformation, dialogs::AppTitle());
}
}  // namespace

// The controls must exist before the layout runs, because LayOut places them without checking for
// null.
DatabasePage::DatabasePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picDatabase"));
    BuildControls();
    LayOut();
}

// These windows are deleted here by hand. The last two may never have been created, and deleting a
// null pointer does nothing.
DatabasePage::~DatabasePage()
{
    delete frmDatabaseInfo;
    delete dynamicDuration_.data();
    delete debug_.data();
}

void DatabasePage::resizeEvent(QResizeEvent*)
{
    LayOut();
}

// Works in twips and converts to pixels when placing. The order matters: the views take their size
// from picGraphBox, the columns from the lists, and the tab chain from where everything ended up.
void DatabasePage::LayOut()
{
    const database::PageLayout l =
        database::LayOutPage(common::PixelsToTwips(width()), common::PixelsToTwips(height()));
    // Position and size are rounded separately, and a page too small for its parts gives them a
    // size of zero instead of a negative one.
    auto place = [](QWidget* w, const QRectF& twips) {
        const QRectF r = TwipsToPixels(twips);
        w->setGeometry(QRect(qRound(r.left()), qRound(r.top()), std::max(0, qRound(r.width())),
                             std::max(0, qRound(r.height()))));
    };
    place(tvDatabaseNew, l.tree);
    place(picdbRSide, l.rightSide);
    place(lvDatabase, l.list);
    place(picGraphBox, l.graphBox);
    place(frameVTdbGraphProperties, l.vtFrame);
    place(frameCycledbGraphProperties, l.cycleFrame);
    place(picVTCheckInfo, l.checkStrip);
    place(lvdbCheckInfo, l.checkList);
    place(dbScroll, l.scroll);
    // The cycle view is laid out when its size changes, so the chart keeps a narrowing until then.
    const QSize cycleBefore = Cycledb->size();
    Cycledb->setGeometry(0, 0, picGraphBox->width(), picGraphBox->height());
    ValveTraindb->setGeometry(0, 0, picGraphBox->width(), picGraphBox->height());
    // The flag forces the first pass, when the view may already have its final size and so show no
    // change.
    if (Cycledb->size() != cycleBefore || !cycleLaidOut_)
        LayOutCycleView();
    cycleLaidOut_ = true;
    LayOutValveTrainView();
    SizeListColumns();
    ChainTabs();
}

void DatabasePage::ChainTabs()
{
    // The property boxes place their rows by layouts: placed first, so Tab reads them where they stand.
    for (QWidget* box : {static_cast<QWidget*>(frameVTdbGraphProperties), static_cast<QWidget*>(frameCycledbGraphProperties),
                         picVTCheckInfo})
        if (box && box->layout())
            box->layout()->activate();
    widgets::TabInReadingOrder(this);
}

// Runs from LayOut and again from eventFilter when a list's viewport changes its width, for
// example when a scroll bar appears.
void DatabasePage::SizeListColumns()
{
    // Date, time, kind and file name as wide as their widest text (a fixed fraction cut them off and
    // pushed the file name out of the list); description and object of test share the rest.
    const char* widest[] = {"2026-12-31", "23:59:59", "ValveTrain", "C1460809.VLT"};
    const QFontMetrics fm(lvDatabase->font());
    const int viewWidth = lvDatabase->viewport()->width();
    int fixed = 0;
    for (int c = 2; c < 6; ++c) {
        // The cast is needed for access: QTreeView declares sizeHintForColumn protected, while the
        // base class has it public. The call is virtual, so the tree's own version still runs.
        const int w = std::max({fm.horizontalAdvance(QLatin1String(widest[c - 2])) + 12, lvDatabase->header()->sectionSizeHint(c),
                                static_cast<QAbstractItemView*>(lvDatabase)->sizeHintForColumn(c)});
        lvDatabase->setColumnWidth(c, w);
        fixed += w;
    }
    // With a viewport 700 wide and 400 taken by the four fixed columns, the two text columns get
    // 150 each. When the fixed ones need more than there is, the shared width stops at 0.
    const int shared = std::max(0, viewWidth - fixed) / 2;
    lvDatabase->setColumnWidth(0, shared);
    lvDatabase->setColumnWidth(1, shared);
    // The check-info labels whole; the data takes what is left, or its widest text with a scroll bar.
    const int checkWidth = lvdbCheckInfo->viewport()->width();
    // The labels get at least 65 percent of the list, so 195 of 300, and more if their text needs
    // it. The difference below can then turn negative, and the other two widths take over.
    const int labels = std::max(static_cast<int>(lvdbCheckInfo->width() * 0.65), static_cast<QAbstractItemView*>(lvdbCheckInfo)->sizeHintForColumn(0));
    lvdbCheckInfo->setColumnWidth(0, labels);
    lvdbCheckInfo->setColumnWidth(1, std::max({lvdbCheckInfo->header()->sectionSizeHint(1), checkWidth - labels,
                                               static_cast<QAbstractItemView*>(lvdbCheckInfo)->sizeHintForColumn(1)}));
}

// Places the chart and lines up its six scale labels with the plot area, which the chart gives as
// fractions of its height.
void DatabasePage::LayOutCycleView()
{
    const double w = common::PixelsToTwips(Cycledb->width()), h = common::PixelsToTwips(Cycledb->height());
    StrStripChartdb->setGeometry(TwipsToPixels(QRectF(555, 90, std::max(0.0, w - 600), std::max(0.0, h - 255))).toRect());
    const double H = std::round(common::PixelsToTwips(StrStripChartdb->height()));
    const double b = H * StrStripChartdb->PlotBottom(), t = H * StrStripChartdb->PlotTop(), g = (b - t) / 5;
    // Runs from the bottom label to the top one. For a plot from 400 to 4400 twips, g is 800 and
    // the labels stand at 4400, 3600, 2800, 2000, 1200 and 400.
    const double tops[6] = {b, t + 4 * g, t + 3 * g, t + 2 * g, t + g, t};
    // 90 is the chart's own top, and 120 is half the label's height, so each label is centred on
    // its line.
    for (int i = 0; i < 6; ++i)
        lblStripTicdb[i]->setGeometry(TwipsToPixels(QRectF(-15, 90 + tops[i] - 120, 510, 240)).toRect());
}

void DatabasePage::LayOutValveTrainView()
{
    const double w = common::PixelsToTwips(ValveTraindb->width()), h = common::PixelsToTwips(ValveTraindb->height());
    // A view not yet given a real height gets 1000 twips, so the chart is not laid out with a zero
    // or negative height.
    const double ph = h - 50 > 0 ? h - 50 : 1000;
    ValveTraindbpic->setGeometry(TwipsToPixels(QRectF(30, 0, std::max(0.0, w - 130), ph)).toRect());
    const double pw = common::PixelsToTwips(ValveTraindbpic->width());
    vtStripChartdb->setGeometry(TwipsToPixels(QRectF(555, 0, std::max(0.0, pw - 525), ph)).toRect());
    const double H = std::round(common::PixelsToTwips(vtStripChartdb->height()));
    // The plot from 2 to 95 percent of the height is cut into ten parts. With a height of 1000, t9
    // is 20 and g is 93: label 9 stands at 20 and label 0 at 857, one part above the bottom line.
    const double t9 = 0.02 * H, g = (0.95 * H - t9) / 10;
    for (int k = 0; k < 10; ++k)
        lblVTStripTicdb[k]->setGeometry(TwipsToPixels(QRectF(-15, t9 + (9 - k) * g - 120, 510, 240)).toRect());
}

// ---- Opening ----

bool DatabasePage::CycledbFileOpen() const { return doc_.CycleOpen(); }
// Needs the document and the shared flag to agree. OpenCycleFile clears the flag and
// OpenValveTrainFile sets it after a successful read.
bool DatabasePage::VTdbFileOpen() const { return doc_.ValveTrainOpen() && basMorvanel::VTdbFileOpen; }

// Reads the file before touching the page, so a failure leaves the view as it was. True means the
// file is open, even if it has nothing to draw.
bool DatabasePage::OpenCycleFile(const QString& path)
{
    QString error;
    if (!doc_.OpenCycleFile(path, basMorvanel::DatabaseVersionNumber, &error)) {
        dialogs::MsgBox(dialogs::FailureText(QStringLiteral("The cycle test was not opened."), error), dialogs::vbExclamation,
                        dialogs::AppTitle());
        return false;
    }
    ChangeDatabaseToCycleScreen(true);
    basMorvanel::VTdbFileOpen = false;
    ResetZoomForNewFile();
    const records::ControlInfo* r = StripChart();
    // Without chart settings the steps below have nothing to work from, but the file itself is
    // open.
    if (!r) {
        SayIfNoCompletedCycle(doc_.Cycle());
        return true;
    }
    CycledbSelectedChannel = 1;
    NewDrawDatabaseFileCycle(true);
    UpdateStripValues(StrStripChartdb->CursorX());
    const QStringList labels = database::CycleLabels(*r, 1);
    for (int i = 0; i < 6; ++i) {
        lblStripTicdb[i]->setText(labels.value(i));
        QPalette p = lblStripTicdb[i]->palette();
        p.setColor(QPalette::WindowText, common::OleToQColor(r->DataSetColor(1)));
        lblStripTicdb[i]->setPalette(p);
    }
    // The scroll bar counts in steps and moves by whole cycles. With 720 steps and 5 stored cycles
    // the range ends at 3600 - 720 = 2880, the first step of cycle 5.
    const int n = doc_.Cycle().info.NumberOfSteps;
    dbScroll->setValue(0);
    // Every cycle that holds a stored step can be paged to, the one the test was stopped in too.
    dbScroll->setRange(0, std::max(0, n * records::StoredCycles(doc_.Cycle()) - n));
    // A file with 0 steps per cycle would otherwise give the bar a step of 0.
    dbScroll->setSingleStep(std::max(1, n));
    dbScroll->setPageStep(std::max(1, n));
    UpdateCheckInfoList();
    // The signal list answers the operator's choice only (activated).
    cmbCycledbSignal->clear();
    // The number comes from the file, so it is held to the data sets a record can have.
    for (int k = 1; k <= std::clamp<int>(r->NumSignals, 0, records::kDataSets); ++k)
        cmbCycledbSignal->addItem(QString::number(k));
    // The list counts from 0 and the channels from 1. Setting the index from code does not send
    // `activated`, so the signal's properties are shown by a direct call.
    if (cmbCycledbSignal->count() > 0) {
        cmbCycledbSignal->setCurrentIndex(CycledbSelectedChannel - 1);
        ShowCycledbSignal(CycledbSelectedChannel);
    }
    picCycledbGraphColor->setPalette(QPalette(common::OleToQColor(r->TrackBackColor)));
    picCycledbGridColor->setPalette(QPalette(common::OleToQColor(r->XGridColor)));
    SayIfNoCompletedCycle(doc_.Cycle());
    return true;
}

// Follows the same order as for a cycle test: read, switch the view, set the scroll bar, draw. The
// step shown first is the one the document picked from the last rpm used.
bool DatabasePage::OpenValveTrainFile(const QString& path)
{
    QString error;
    if (!doc_.OpenValveTrainFile(path, LastVTdbRPM, &error)) {
        dialogs::MsgBox(dialogs::FailureText(QStringLiteral("The valve-train test was not opened."), error), dialogs::vbExclamation,
                        dialogs::AppTitle());
        return false;
    }
    ChangeDatabaseToCycleScreen(false);
    basMorvanel::VTdbFileOpen = true;
    ResetZoomForNewFile();
    // A new range can push the bar's value to another place and send its change signal; the flag
    // is up while that can happen.
    settingScroll_ = true;
    // Scroll value 0 is column 1, so five data columns give 0 to 4. A test with no data column
    // gives a range of 0 to 0.
    dbScroll->setRange(0, std::max(0, doc_.LastColumn() - 1));
    settingScroll_ = false;
    dbScroll->setSingleStep(1);
    dbScroll->setPageStep(1);
    {
        // Moving the bar must not draw the step here, as the graph is drawn once below when the
        // bar is in place.
        const QSignalBlocker block(dbScroll);
        dbScroll->setValue(doc_.CurrentStep() - 1);
    }
    NewDrawDatabaseFile(VTdbGraphType);
    UpdateCheckInfoList();
    const double x = vtStripChartdb->CursorX();
    // A cursor at 0 is read out at 360 instead; the colour change in eventFilter does the same.
    UpdateVTStripValues(x == 0 ? 360 : x, false);
    RefreshStepAnalysis();
    OpenValveTrainDataWindow();
    return true;
}

// Swaps the two views with their property boxes. The valve-train windows are shown only while the
// page itself is visible, so opening a file on a hidden page does not bring them up.
void DatabasePage::ChangeDatabaseToCycleScreen(bool cycle)
{
    Cycledb->setVisible(cycle);
    ValveTraindb->setVisible(!cycle);
    frameCycledbGraphProperties->setVisible(cycle);
    frameVTdbGraphProperties->setVisible(!cycle);
    // Placed just before it appears; a window already on show keeps the position it has.
    if (!cycle && !frmDatabaseInfo->isVisible() && isVisible())
        PlaceDatabaseInfo();
    frmDatabaseInfo->setVisible(!cycle && isVisible());
    if (ShowingValveTrainInfo())
        debug_->setVisible(!cycle);
}

// Handles keys, right clicks and double clicks for the page's controls in one place. Returning
// true ends the event here; what falls through goes to the base class and then to the control.
bool DatabasePage::eventFilter(QObject* watched, QEvent* e)
{
    // The columns follow the lists' own widths, which a hidden page learns only when it shows.
    if (e->type() == QEvent::Resize && (watched == lvDatabase->viewport() || watched == lvdbCheckInfo->viewport()))
        SizeListColumns();
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Taken from the edit box before it can act on them; CheckInfoKey decides what they do to
        // the row being edited.
        if (watched == txtVTdbCheckInfoData &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up)) {
            CheckInfoKey(key);
            return true;
        }
        if ((watched == Cycledb || watched == ValveTraindbpic) && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            const int dir = key == Qt::Key_Left ? -1 : 1;
            display::Strip* chart = watched == Cycledb ? StrStripChartdb : vtStripChartdb;
            // Rounded first, so the cursor lands on whole positions: from 10.4 the Right key goes
            // to 11.
            const int p = static_cast<int>(std::round(chart->CursorX()));
            // The cursor stops at the edges of the visible window: at a left edge of 0, Left would
            // give -1 and is ignored. The key is used up all the same, so it does not move the
            // focus.
            const bool inside = dir < 0 ? p - 1 >= std::round(chart->WindowLeft()) : p + 1 <= chart->WindowRight();
            if (inside) {
                chart->setCursorX(p + dir);
                if (watched == Cycledb)
                    UpdateStripValues(p + dir);
                else if (VTdbFileOpen())
                    UpdateVTStripValues(p + dir, false);
            }
            return true;
        }
    }
    // Just notes the button and lets the press go on, so the list still handles it. The menu
    // follows on release.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton &&
        (watched == lvDatabase->viewport() || watched == lvdbCheckInfo->viewport())) {
        RightButtonDown = true;
    }
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        auto* w = qobject_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        const bool fromLists = watched == lvDatabase->viewport() || watched == lvdbCheckInfo->viewport();
        // The scale labels lie beside the chart as widgets of their own, so they are listed for a
        // click on them to open the same menu.
        const bool vtControl = w && (w == ValveTraindbpic || w == vtStripChartdb || w == frameVTdbGraphProperties ||
                                     std::find(lblVTStripTicdb.begin(), lblVTStripTicdb.end(), w) != lblVTStripTicdb.end());
        const bool cycleControl = w && (w == Cycledb || w == StrStripChartdb || w == frameCycledbGraphProperties ||
                                        std::find(lblStripTicdb.begin(), lblStripTicdb.end(), w) != lblStripTicdb.end());
        if (fromLists) {
            // A row of the file list is opened first, so the menu acts on the row clicked; the
            // check-info list's row chosen last is selected again.
            if (watched == lvDatabase->viewport()) {
                // Lowered before OpenRowForMenu, which may run the list's ordinary click handler.
                RightButtonDown = false;
                // The position is relative to the viewport, which is what itemAt expects; the menu
                // uses the global one.
                const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
                if (!OpenRowForMenu(lvDatabase->itemAt(p)))
                    return true;
            } else {
                CheckInfoRowClick(lvdbCheckInfo->currentItem());
            }
            // Asked after the row has been opened, since that may have switched the page to the
            // other view.
            if (ValveTraindb->isVisibleTo(picGraphBox))
                ShowValveTrainMenu(w, at);
            else
                ShowCycleMenu(w, at);
            RightButtonDown = false;
            return true;
        }
        if (vtControl) {
            ShowValveTrainMenu(w, at);
            return true;
        }
        if (cycleControl) {
            ShowCycleMenu(w, at);
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick && (watched == Cycledb || watched == StrStripChartdb)) {
        ChangeStripChartLabelsdb();
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        // Each swatch is paired with the record field it edits, so one loop serves the five
        // colours. A new swatch needs just a row here.
        const std::pair<QWidget*, int32_t records::ValveTrainInfo::*> vtSwatches[] = {
            {picVTdbBaselineColor, &records::ValveTrainInfo::BaselineColor},
            {picVTdbDataColor, &records::ValveTrainInfo::DataLineColor},
            {picVTdbDeltaColor, &records::ValveTrainInfo::DeltaLineColor},
            {picVTdbGraphColor, &records::ValveTrainInfo::GraphBackColor},
            {picVTdbGridColor, &records::ValveTrainInfo::GridLineColor},
        };
        for (const auto& [swatch, field] : vtSwatches) {
            if (watched == swatch && VTdbFileOpen() && !basMorvanel::LoadingControls) {
                // The double click is used up even when the colour stays the same, but the redraw
                // is skipped.
                if (!EditColour(swatch, doc_.ValveTrain().info.*field))
                    return true;
                NewDrawDatabaseFile(VTdbGraphType);
                // The readings are renewed for the three line colours; the background and the grid
                // do not touch them.
                if (swatch != picVTdbGraphColor && swatch != picVTdbGridColor) {
                    const double x = vtStripChartdb->CursorX();
                    UpdateVTStripValues(x == 0 ? 360 : x, false);
                }
                return true;
            }
        }
        records::ControlInfo* r = StripChart();
        // The chart settings can be missing even with a cycle file open, so the pointer is tested
        // before the swatches use it.
        if (r && CycledbFileOpen() && !basMorvanel::LoadingControls) {
            if (watched == picCycledbDataColor) {
                // The field is passed by reference, so EditColour writes straight into the open
                // record.
                if (EditColour(picCycledbDataColor, r->DataSetColor(CycledbSelectedChannel))) {
                    UpdateCycledbGraphProperties();
                    UpdateStripValues(StrStripChartdb->CursorX());
                }
                return true;
            }
            if (watched == picCycledbGraphColor) {
                // A colour chosen takes the place of the background picture.
                if (EditColour(picCycledbGraphColor, r->TrackBackColor)) {
                    r->TrackBackPicture = QString();
                    UpdateCycledbGraphProperties();
                }
                return true;
            }
            if (watched == picCycledbGridColor) {
                if (EditColour(picCycledbGridColor, r->XGridColor))
                    UpdateCycledbGraphProperties();
                return true;
            }
        }
    }
    // The arrow keys are watched on Cycledb and not on the chart inside it, so a click into the
    // chart must hand the focus over for them to work.
    if (e->type() == QEvent::FocusIn && watched == StrStripChartdb)
        Cycledb->setFocus();
    return QWidget::eventFilter(watched, e);
}

// Writes the chosen colour into the record and the swatch, but not to disk. True tells the caller
// to redraw.
bool DatabasePage::EditColour(QWidget* swatch, int32_t& field)
{
    // The dialog starts from this value and returns its choice in it; the copy keeps the record
    // untouched until the choice is accepted.
    uint32_t ole = static_cast<uint32_t>(field);
    // A cancelled dialog, or the colour the field has, changes nothing.
    if (!dialogs::ChooseColor(ole) || static_cast<int32_t>(ole) == field)
        return false;
    field = static_cast<int32_t>(ole);
    swatch->setPalette(QPalette(common::OleToQColor(ole)));
    // Marks the open file as edited, which is what makes CheckForChangesToVTDatabase ask before
    // the file is left.
    doc_.SetChanged(true);
    return true;
}
