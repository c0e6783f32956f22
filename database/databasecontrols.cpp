// The database page's controls: the folder tree and file list, the two views and the step scroll bar,
// their graph properties, the check-info list and the read-out window "Data Information...".
#include "database/databasepage.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "core/basmorvanel_helpers.h"
#include "platform/display/foldertreeview.h"
#include "platform/display/strip.h"
#include "widgets/linewidth.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace {
// A plain widget paints no background of its own unless autofill is on; with it, the palette's
// colour shows as the swatch. It has no click signal, so callers that want its mouse events
// install the page's event filter on it.
QWidget* Swatch(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setAutoFillBackground(true);
    w->setFixedSize(40, 16);
    return w;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Makes a flat table: without root decoration no space is kept for expand arrows. Uniform row
// heights let Qt measure one row for the whole list, which holds only while no row is made taller
// than the others.
QTreeWidget* ReportList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(headers);
    l->setUniformRowHeights(true);
    return l;
}

}  // namespace

// The order matters because later steps use earlier widgets as parents: BuildFileList makes
// picdbRSide, which holds picGraphBox and the step scroll bar, and picGraphBox in turn holds both
// views. The scroll bar's handler also reads both views, so they are built before it.
void DatabasePage::BuildControls()
{
    BuildFileList();
    picGraphBox = new QWidget(picdbRSide);
    BuildCycleView();
    BuildValveTrainView();
    BuildStepScroll();
    BuildCycleProperties();
    BuildValveTrainProperties();
    BuildCheckInfo();
    ConnectMenuKeys();
    BuildReadOutWindow();
}

void DatabasePage::BuildFileList()
{
    tvDatabaseNew = new display::FolderTreeview(this);
    tvDatabaseNew->setObjectName(QStringLiteral("tvDatabaseNew"));
    connect(tvDatabaseNew, &display::FolderTreeview::FolderChosen, this, [this](const QString& path) {
        // RestoreListedFolder sets this flag while it puts the tree back. A FolderChosen raised by
        // that move must not ask about the edits again or list the folder anew.
        if (restoringFolder_)
            return;
        // The open file is no row of the new list: its edits are settled before anything moves, and
        // a cancel (or a failed save) puts the tree back to the folder listed, the page as it was.
        const bool fileOpen = doc_.CycleOpen() || doc_.ValveTrainOpen();
        // With no file open the test stops at fileOpen and nothing is asked. Otherwise a false
        // answer ends the folder change before the stored directory, the list or the open record
        // has been touched.
        if (fileOpen && !CheckForChangesToVTDatabase()) {
            RestoreListedFolder();
            // A click chose the folder inside the tree's own mouse press, which marks the row
            // clicked once this returns: the mark is put back again after the press.
            QTimer::singleShot(0, this, [this] { RestoreListedFolder(); });
            return;
        }
        basMorvanel::DatabaseLastDirectory = path;  // written back at exit
        LoadDatabaseInfo(path);
        // The index is the open file's row counted from 1, and the rows it counted are gone. Left
        // as it was, it could match a row of the new folder, and lvDatabaseItemClick would then
        // take a click there as the file already open.
        basMorvanel::DatabaseItemIndex = -1;
        // CloseOpenFile closes the document, so it has to come after the check above has settled
        // the edits. It also puts the page back to the cycle layout.
        if (fileOpen)
            CloseOpenFile();
    });

    picdbRSide = new QWidget(this);
    lvDatabase = ReportList(picdbRSide, "lvDatabase",
                            {"Description", "Object Of Test", "Date", "Time", "File Type", "File Name"});
    // Several rows can be marked only when overlays are enabled, the same condition under which
    // lvDatabaseItemClick looks at the number of selected rows. The mode is chosen once, as the
    // list is built.
    lvDatabase->setSelectionMode(basMorvanel::EnableValveTrainOverlay ? QAbstractItemView::ExtendedSelection
                                                                      : QAbstractItemView::SingleSelection);
    lvDatabase->header()->setSectionsClickable(true);
    // Header sections count from 0 and sort columns from 1, where 0 stands for no column. A click
    // on Date, section 2, passes 3; LoadDatabaseInfo has just set column 3 descending, so the
    // first click on Date after a listing turns it to ascending.
    connect(lvDatabase->header(), &QHeaderView::sectionClicked, this, [this](int c) { ColumnClick(c + 1); });
    connect(lvDatabase, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvDatabaseItemClick(item); });
    // An item view gets its mouse events on its viewport, so a filter on the list itself would not
    // see them.
    lvDatabase->viewport()->installEventFilter(this);
}

void DatabasePage::BuildCycleView()
{
    Cycledb = new QWidget(picGraphBox);
    Cycledb->setObjectName(QStringLiteral("Cycledb"));
    // Strong focus lets the view take the keyboard by click as well as by Tab; the filter
    // installed next then passes its key events to the page.
    Cycledb->setFocusPolicy(Qt::StrongFocus);
    Cycledb->installEventFilter(this);
    StrStripChartdb = new display::Strip(Cycledb);
    StrStripChartdb->setObjectName(QStringLiteral("StrStripChartdb"));
    StrStripChartdb->setFullScaleLow(0);
    StrStripChartdb->setFullScaleHigh(5000);
    StrStripChartdb->setYDivisions(5);
    StrStripChartdb->installEventFilter(this);
    connect(StrStripChartdb, &display::Strip::CursorMoved, this, [this](double x) { CycleCursorMoved(x); });
    // Five divisions have six edges, so there is one label more than divisions: on the 0 to 5000
    // scale set above, the edges lie 1000 apart.
    for (int i = 0; i < 6; ++i) {
        lblStripTicdb[i] = new QLabel(Cycledb);
        lblStripTicdb[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblStripTicdb[i]->installEventFilter(this);
    }
}

void DatabasePage::BuildValveTrainView()
{
    ValveTraindb = new QWidget(picGraphBox);
    ValveTraindb->setObjectName(QStringLiteral("ValveTraindb"));
    ValveTraindbpic = new QWidget(ValveTraindb);
    ValveTraindbpic->setFocusPolicy(Qt::StrongFocus);
    ValveTraindbpic->setAutoFillBackground(true);
    ValveTraindbpic->installEventFilter(this);
    vtStripChartdb = new display::Strip(ValveTraindbpic);
    vtStripChartdb->setObjectName(QStringLiteral("vtStripChartdb"));
    vtStripChartdb->setFullScaleLow(0);
    vtStripChartdb->setFullScaleHigh(5000);
    vtStripChartdb->setYDivisions(10);
    vtStripChartdb->setPlotLeft(0.01);
    vtStripChartdb->setPlotRight(0.99);
    vtStripChartdb->setPlotTop(0.02);
    vtStripChartdb->setPlotBottom(0.95);
    vtStripChartdb->installEventFilter(this);
    // The arrow keys are handled on ValveTraindbpic: a click on the chart or a focus given to the
    // view lands there.
    vtStripChartdb->setFocusProxy(ValveTraindbpic);
    ValveTraindb->setFocusProxy(ValveTraindbpic);
    // The chart can report a cursor position with no valve-train file open, and there would be no
    // samples to read, so the open file is tested on each move.
    connect(vtStripChartdb, &display::Strip::CursorMoved, this, [this](double x) {
        if (VTdbFileOpen())
            UpdateVTStripValues(x, false);
    });
    for (int i = 0; i < 10; ++i) {
        lblVTStripTicdb[i] = new QLabel(ValveTraindbpic);
        lblVTStripTicdb[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblVTStripTicdb[i]->installEventFilter(this);
    }
    // The page starts in the cycle layout. This view and its properties frame both begin hidden,
    // while Cycledb is left to show with the page.
    ValveTraindb->hide();
}

void DatabasePage::BuildStepScroll()
{
    dbScroll = new QScrollBar(Qt::Horizontal, picdbRSide);
    dbScroll->setObjectName(QStringLiteral("dbScroll"));
    // An empty range holds the bar at 0 until a file gives it steps to move over.
    dbScroll->setRange(0, 0);
    connect(dbScroll, &QScrollBar::valueChanged, this, [this](int value) {
        // isVisible is false for both views while the page itself is hidden. isVisibleTo asks
        // instead whether the valve-train view would show along with picGraphBox, so the bar still
        // serves the right view at such times.
        if (Cycledb->isVisible() || !ValveTraindb->isVisibleTo(picGraphBox)) {
            if (!CycledbFileOpen())
                return;
            const int n = doc_.Cycle().info.NumberOfSteps;
            // The window keeps a width of n steps and slides with the bar, and its vertical limits
            // are passed back unchanged. With 10 steps, value 0 shows 1 to 10 and value 3 shows 4
            // to 13.
            ApplyWindow(StrStripChartdb, database::Window{double(value + 1), double(value + n),
                                                          StrStripChartdb->WindowBottom(), StrStripChartdb->WindowTop()});
        } else if (VTdbFileOpen() && !settingScroll_) {
            // Bar values count from 0 and steps from 1, so value 4 shows step 5. While
            // settingScroll_ is set, a change of the bar's value shows no step.
            ShowStep(value + 1);
        }
    });
}

void DatabasePage::BuildCycleProperties()
{
    frameCycledbGraphProperties = new QGroupBox(QStringLiteral("Graph Properties"), this);
    frameCycledbGraphProperties->installEventFilter(this);
    {
        auto* g = new QGridLayout(frameCycledbGraphProperties);
        g->setVerticalSpacing(1);  // seven rows in the frame's height, each text whole
        cmbCycledbSignal = new QComboBox(frameCycledbGraphProperties);
        txtCycledbDataDescription = Edit(frameCycledbGraphProperties, "txtCycledbDataDescription");
        txtCycledbDataDescription->setMaxLength(100);
        txtCycledbDataLineWidth = Edit(frameCycledbGraphProperties, "txtCycledbDataLineWidth");
        picCycledbDataColor = Swatch(frameCycledbGraphProperties, "picCycledbDataColor");
        picCycledbGraphColor = Swatch(frameCycledbGraphProperties, "picCycledbGraphColor");
        picCycledbGridColor = Swatch(frameCycledbGraphProperties, "picCycledbGridColor");
        btnCycledbGraphPicture = new QPushButton(QStringLiteral(">>"), frameCycledbGraphProperties);
        btnCycledbGraphPicture->setObjectName(QStringLiteral("btnCycledbGraphPicture"));
        // The table sets the order of the rows on screen: the caption goes in column 0 and its
        // control in column 1.
        const std::pair<const char*, QWidget*> rows[] = {
            {"Signal:", cmbCycledbSignal},           {"Description:", txtCycledbDataDescription},
            {"Data Color:", picCycledbDataColor},    {"Line Width:", txtCycledbDataLineWidth},
            {"Graph Color:", picCycledbGraphColor},  {"GraphPicture:", btnCycledbGraphPicture},
            {"Grid Color:", picCycledbGridColor},
        };
        connect(btnCycledbGraphPicture, &QPushButton::clicked, this, [this] {
            const QString path = basMorvanel::ShowFileDialog(true, basMorvanel::AppPath,
                                                             QStringLiteral("Bitmap Files(*.bmp)|*.bmp"), 1, QStringLiteral("BMP"));
            // The record is fetched after the dialog has closed, so no pointer into the document
            // is held while the dialog runs. An empty path or a missing record leaves everything
            // as it was.
            records::ControlInfo* r = StripChart();
            if (path.isEmpty() || !r)
                return;
            // Only the picture's path goes into the record, not the picture itself.
            r->TrackBackPicture = path;
            doc_.SetChanged(true);
            UpdateCycledbGraphProperties();
        });
        // The bound has to equal the number of entries in rows. A row added without raising it
        // would never be laid out, and a higher bound would read past the table.
        for (int r = 0; r < 7; ++r) {
            g->addWidget(new QLabel(QLatin1String(rows[r].first), frameCycledbGraphProperties), r, 0);
            g->addWidget(rows[r].second, r, 1);
        }
        for (QWidget* w : {picCycledbDataColor, picCycledbGraphColor, picCycledbGridColor})
            w->installEventFilter(this);
        // The activated signal comes only from the operator's choice. Filling the box or setting
        // its index in code does not switch the channel.
        connect(cmbCycledbSignal, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            if (!CycledbFileOpen() || !StripChart())
                return;
            // Box entries count from 0 and channels from 1: entry 0 is channel 1. The clamp keeps
            // the channel within 1 to kDataSets, so even an index of -1 gives channel 1.
            CycledbSelectedChannel = std::clamp(index + 1, 1, records::kDataSets);
            ShowCycledbSignal(CycledbSelectedChannel);
        });
        connect(txtCycledbDataDescription, &QLineEdit::textChanged, this, [this](const QString& text) {
            records::ControlInfo* r = StripChart();
            // textChanged is raised by setText too, so LoadingControls has to be set while code
            // fills the box, or loading a file would mark it changed. An emptied box leaves the
            // last description in the record.
            if (basMorvanel::LoadingControls || !CycledbFileOpen() || !r || text.isEmpty())
                return;
            r->DataSetDescription(CycledbSelectedChannel) = text;
            doc_.SetChanged(true);
            UpdateCycledbGraphProperties();
        });
        // The channel is read each time a lambda runs, so one box serves whichever channel is
        // selected. The second lambda uses StripChart() untested and so relies on a cycle record
        // being there, the state in which the first gives a width and not nullopt.
        widgets::ConnectLineWidthBox(
            txtCycledbDataLineWidth,
            [this]() -> std::optional<int16_t> {
                const records::ControlInfo* r = StripChart();
                if (!CycledbFileOpen() || !r)
                    return std::nullopt;
                return r->DataSetLineWidth(CycledbSelectedChannel);
            },
            [this](int16_t width) {
                StripChart()->DataSetLineWidth(CycledbSelectedChannel) = width;
                doc_.SetChanged(true);
                UpdateCycledbGraphProperties();
            });
    }
}

// Three builders share one four-column grid: the table here fills rows 0 to 4, AddShiftButtons
// uses the right half of rows 4 and 5, and AddVelocityRow takes row 6. A row added to the table
// would run into the shift buttons.
void DatabasePage::BuildValveTrainProperties()
{
    frameVTdbGraphProperties = new QGroupBox(QStringLiteral("Graph Properties"), this);
    frameVTdbGraphProperties->installEventFilter(this);
    {
        auto* g = new QGridLayout(frameVTdbGraphProperties);
        picVTdbBaselineColor = Swatch(frameVTdbGraphProperties, "picVTdbBaselineColor");
        picVTdbDataColor = Swatch(frameVTdbGraphProperties, "picVTdbDataColor");
        picVTdbDeltaColor = Swatch(frameVTdbGraphProperties, "picVTdbDeltaColor");
        picVTdbGraphColor = Swatch(frameVTdbGraphProperties, "picVTdbGraphColor");
        picVTdbGridColor = Swatch(frameVTdbGraphProperties, "picVTdbGridColor");
        txtVTdbBaselineLineWidth = Edit(frameVTdbGraphProperties, "txtVTdbBaselineLineWidth");
        txtVTdbDataLineWidth = Edit(frameVTdbGraphProperties, "txtVTdbDataLineWidth");
        txtVTdbDeltaLineWidth = Edit(frameVTdbGraphProperties, "txtVTdbDeltaLineWidth");
        txtVTdbSmooth = Edit(frameVTdbGraphProperties, "txtVTdbSmooth");
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(1);  // seven rows with the velocity row in the frame's height, each text whole
        for (QLineEdit* e : {txtVTdbBaselineLineWidth, txtVTdbDataLineWidth, txtVTdbDeltaLineWidth, txtVTdbSmooth})
            e->setMaximumWidth(36);
        const std::tuple<const char*, QWidget*, const char*, QWidget*> rows[] = {
            {"Baseline:", picVTdbBaselineColor, "Width:", txtVTdbBaselineLineWidth},
            {"Data:", picVTdbDataColor, "Width:", txtVTdbDataLineWidth},
            {"Delta:", picVTdbDeltaColor, "Width:", txtVTdbDeltaLineWidth},
            {"Graph:", picVTdbGraphColor, "Smooth:", txtVTdbSmooth},
            {"Grid:", picVTdbGridColor, nullptr, nullptr},
        };
        int r = 0;
        for (const auto& [label, swatch, label2, edit] : rows) {
            g->addWidget(new QLabel(QLatin1String(label), frameVTdbGraphProperties), r, 0);
            g->addWidget(swatch, r, 1);
            swatch->installEventFilter(this);
            // The Grid row has no second caption, which leaves columns 2 and 3 of row 4 free for
            // the degree shift buttons.
            if (label2) {
                g->addWidget(new QLabel(QLatin1String(label2), frameVTdbGraphProperties), r, 2);
                g->addWidget(edit, r, 3);
            }
            ++r;
        }
        // Pointers to members let one pair of lambdas serve all three widths: each box is tied to
        // its field of ValveTrainInfo, whichever valve-train file is open when the lambda runs.
        const std::pair<QLineEdit*, int16_t records::ValveTrainInfo::*> widths[] = {
            {txtVTdbBaselineLineWidth, &records::ValveTrainInfo::BaselineWidth},
            {txtVTdbDataLineWidth, &records::ValveTrainInfo::DataLineWidth},
            {txtVTdbDeltaLineWidth, &records::ValveTrainInfo::DeltaLineWidth},
        };
        for (const auto& [box, field] : widths) {
            // The lambdas outlive this method, so each takes its own copy of the member pointer by
            // field = field. A reference into the local table would dangle once the method
            // returns.
            widgets::ConnectLineWidthBox(
                box,
                [this, field = field]() -> std::optional<int16_t> {
                    if (!VTdbFileOpen())
                        return std::nullopt;
                    return doc_.ValveTrain().info.*field;
                },
                [this, field = field](int16_t width) {
                    doc_.ValveTrain().info.*field = width;
                    doc_.SetChanged(true);
                    // The new width shows only after a redraw, which keeps the graph type now on
                    // screen.
                    NewDrawDatabaseFile(VTdbGraphType);
                });
        }
        // The smoothing box is not a line width, so it has its own handler. As textChanged also
        // follows setText, SetSmoothing runs when code fills the box, not only when the operator
        // types.
        connect(txtVTdbSmooth, &QLineEdit::textChanged, this, [this](const QString& text) { SetSmoothing(text); });
        AddVelocityRow(g);
        AddShiftButtons(g);
    }
    frameVTdbGraphProperties->hide();
}

// The velocity row: shown for a file with velocity samples, its values shown only.
void DatabasePage::AddVelocityRow(QGridLayout* g)
{
    picVTdbVelocityColor = Swatch(frameVTdbGraphProperties, "picVTdbVelocityColor");
    txtVTdbVelocityLineWidth = Edit(frameVTdbGraphProperties, "txtVTdbVelocityLineWidth");
    txtVTdbVelocityLineWidth->setReadOnly(true);
    txtVTdbVelocityLineWidth->setMaximumWidth(36);
    // The captions are kept in a member so that they can be shown and hidden together with the
    // swatch and the width box.
    lblVTdbVelocityRow = {new QLabel(QStringLiteral("Velocity:"), frameVTdbGraphProperties),
                          new QLabel(QStringLiteral("Width:"), frameVTdbGraphProperties)};
    g->addWidget(lblVTdbVelocityRow[0], 6, 0);
    g->addWidget(picVTdbVelocityColor, 6, 1);
    g->addWidget(lblVTdbVelocityRow[1], 6, 2);
    g->addWidget(txtVTdbVelocityLineWidth, 6, 3);
    // The whole row starts hidden, and hidden widgets take no room in a grid layout. The casts
    // give the list one element type, as the swatch is a plain QWidget while the others are not.
    for (QWidget* w : {picVTdbVelocityColor, static_cast<QWidget*>(txtVTdbVelocityLineWidth),
                       static_cast<QWidget*>(lblVTdbVelocityRow[0]), static_cast<QWidget*>(lblVTdbVelocityRow[1])})
        w->hide();
}

// Sideways (degrees) and up-and-down (counts) shifts of the shown step.
void DatabasePage::AddShiftButtons(QGridLayout* g)
{
    auto* shiftLeft = new QPushButton(QStringLiteral("<"), frameVTdbGraphProperties);
    auto* shiftRight = new QPushButton(QStringLiteral(">"), frameVTdbGraphProperties);
    auto* shiftUp = new QPushButton(QStringLiteral("+"), frameVTdbGraphProperties);
    auto* shiftDown = new QPushButton(QStringLiteral("-"), frameVTdbGraphProperties);
    // In both pairs the button numbered 0 is the one that passes true: right for degrees, up for
    // counts. For degrees this runs against the order on screen, where the left button, number 1,
    // comes first.
    shiftLeft->setObjectName(QStringLiteral("btnShift1"));
    shiftRight->setObjectName(QStringLiteral("btnShift0"));
    shiftUp->setObjectName(QStringLiteral("btnShiftData0"));
    shiftDown->setObjectName(QStringLiteral("btnShiftData1"));
    // Both rows carry the same caption; row 4 shifts by degrees and row 5 by counts.
    g->addWidget(new QLabel(QStringLiteral("Shift"), frameVTdbGraphProperties), 4, 2);
    auto* degrees = new QHBoxLayout;
    degrees->addWidget(shiftLeft);
    degrees->addWidget(shiftRight);
    g->addLayout(degrees, 4, 3);
    g->addWidget(new QLabel(QStringLiteral("Shift"), frameVTdbGraphProperties), 5, 2);
    auto* counts = new QHBoxLayout;
    counts->addWidget(shiftUp);
    counts->addWidget(shiftDown);
    g->addLayout(counts, 5, 3);
    connect(shiftRight, &QPushButton::clicked, this, [this] { ShiftDegrees(true); });
    connect(shiftLeft, &QPushButton::clicked, this, [this] { ShiftDegrees(false); });
    connect(shiftUp, &QPushButton::clicked, this, [this] { ShiftCounts(true); });
    connect(shiftDown, &QPushButton::clicked, this, [this] { ShiftCounts(false); });
}

void DatabasePage::BuildCheckInfo()
{
    picVTCheckInfo = new QWidget(this);
    {
        auto* l = new QHBoxLayout(picVTCheckInfo);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Data:"), picVTCheckInfo));
        txtVTdbCheckInfoData = Edit(picVTCheckInfo, "txtVTdbCheckInfoData");
        // The caption has no stretch, so any factor above 0 gives the editor all the width left
        // over.
        l->addWidget(txtVTdbCheckInfoData, 86);
        txtVTdbCheckInfoData->installEventFilter(this);
        // With textChanged here, the clear() in lvDatabaseItemClick could write an empty text into
        // the current row's field and mark the newly opened file as changed.
        connect(txtVTdbCheckInfoData, &QLineEdit::textEdited, this, [this](const QString& t) { CheckInfoTextChanged(t); });
    }
    lvdbCheckInfo = ReportList(this, "lvdbCheckInfo", {"Description", "Data"});
    lvdbCheckInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the data runs on past the list's edge
    connect(lvdbCheckInfo, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { CheckInfoRowClick(item); });
    lvdbCheckInfo->viewport()->installEventFilter(this);
}

void DatabasePage::BuildReadOutWindow()
{
    // The window has no parent, so Qt does not delete it along with the page. The customised hints
    // ask for a title bar and no close button, which leaves showing and hiding it to the code.
    frmDatabaseInfo = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    frmDatabaseInfo->setWindowTitle(QStringLiteral("Data Information..."));
    {
        auto* g = new QGridLayout(frmDatabaseInfo);
        // The table holds the addresses of the label members, so the loop can create each label
        // straight into its member. Values and captions are paired by position: a change in the
        // order of one needs the same change in the other.
        QLabel** values[] = {&lblDataBaseLineRPM, &lblDataRPM, &lblDegreeData, &lblDataData, &lblBaselineData, &lblDeltaData};
        const char* captions[] = {"Baseline RPM:", "Data RPM:", "Degree:", "Data:", "Baseline:", "Delta:"};
        QFont bold = frmDatabaseInfo->font();
        bold.setBold(true);
        for (int r = 0; r < 6; ++r) {
            auto* caption = new QLabel(QLatin1String(captions[r]), frmDatabaseInfo);
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            caption->setFont(bold);
            *values[r] = new QLabel(frmDatabaseInfo);
            (*values[r])->setFont(bold);
            // Each row keeps its text's height: the overlay state's taller window leaves room below.
            for (QLabel* l : {caption, *values[r]})
                l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            g->addWidget(caption, r, 0);
            g->addWidget(*values[r], r, 1);
        }
        // Row 6 holds nothing and takes all the spare height. When SetupForOverlays grows the
        // window from 2010 to 5000 twips, the six rows stay together at the top.
        g->setRowStretch(6, 1);
    }
    core::FitTitle(frmDatabaseInfo, frmDatabaseInfo->windowTitle());
    // The read-out can be reset only now, after the loop has created the labels.
    ResetReadOut();
    frmDatabaseInfo->hide();
}
