// The database page: controls and layout, the file list, opening a file, and the check-info list.
#include "database/databasepage.h"

#include "database/frmdebug.h"
#include "database/chartmath.h"
#include "database/frmdynamicduration.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/toolplacement.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/foldertreeview.h"
#include "platform/display/strip.h"
#include "records/datafolder.h"
#include "widgets/linewidth.h"
#include "widgets/taborder.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

using common::TwipsToPixels;

namespace {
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

QTreeWidget* ReportList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(headers);
    l->setUniformRowHeights(true);
    return l;
}

// A stored test that holds no step (not even of a cycle it was stopped in) has nothing to draw; say so.
void SayIfNoCompletedCycle(const records::CycleFile& f)
{
    if (records::StoredPositions(f) <= 0)
        dialogs::MsgBox(QStringLiteral("This test holds no completed cycle."), dialogs::vbInformation, dialogs::AppTitle());
}
}  // namespace

DatabasePage::DatabasePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picDatabase"));
    BuildControls();
    LayOut();
}

DatabasePage::~DatabasePage()
{
    delete frmDatabaseInfo;
    delete dynamicDuration_.data();
    delete debug_.data();
}

void DatabasePage::BuildControls()
{
    tvDatabaseNew = new display::FolderTreeview(this);
    tvDatabaseNew->setObjectName(QStringLiteral("tvDatabaseNew"));
    connect(tvDatabaseNew, &display::FolderTreeview::FolderChosen, this, [this](const QString& path) {
        if (restoringFolder_)
            return;
        // The open file is no row of the new list: its edits are settled before anything moves, and
        // a cancel (or a failed save) puts the tree back to the folder listed, the page as it was.
        const bool fileOpen = doc_.CycleOpen() || doc_.ValveTrainOpen();
        if (fileOpen && !CheckForChangesToVTDatabase()) {
            RestoreListedFolder();
            // A click chose the folder inside the tree's own mouse press, which marks the row
            // clicked once this returns: the mark is put back again after the press.
            QTimer::singleShot(0, this, [this] { RestoreListedFolder(); });
            return;
        }
        basMorvanel::DatabaseLastDirectory = path;  // written back at exit
        LoadDatabaseInfo(path);
        basMorvanel::DatabaseItemIndex = -1;
        if (fileOpen)
            CloseOpenFile();
    });

    picdbRSide = new QWidget(this);
    lvDatabase = ReportList(picdbRSide, "lvDatabase",
                            {"Description", "Object Of Test", "Date", "Time", "File Type", "File Name"});
    lvDatabase->setSelectionMode(basMorvanel::EnableValveTrainOverlay ? QAbstractItemView::ExtendedSelection
                                                                      : QAbstractItemView::SingleSelection);
    lvDatabase->header()->setSectionsClickable(true);
    connect(lvDatabase->header(), &QHeaderView::sectionClicked, this, [this](int c) { ColumnClick(c + 1); });
    connect(lvDatabase, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvDatabaseItemClick(item); });
    lvDatabase->viewport()->installEventFilter(this);

    picGraphBox = new QWidget(picdbRSide);
    Cycledb = new QWidget(picGraphBox);
    Cycledb->setObjectName(QStringLiteral("Cycledb"));
    Cycledb->setFocusPolicy(Qt::StrongFocus);
    Cycledb->installEventFilter(this);
    StrStripChartdb = new display::Strip(Cycledb);
    StrStripChartdb->setObjectName(QStringLiteral("StrStripChartdb"));
    StrStripChartdb->setFullScaleLow(0);
    StrStripChartdb->setFullScaleHigh(5000);
    StrStripChartdb->setYDivisions(5);
    StrStripChartdb->installEventFilter(this);
    connect(StrStripChartdb, &display::Strip::CursorMoved, this, [this](double x) { CycleCursorMoved(x); });
    for (int i = 0; i < 6; ++i) {
        lblStripTicdb[i] = new QLabel(Cycledb);
        lblStripTicdb[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblStripTicdb[i]->installEventFilter(this);
    }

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
    connect(vtStripChartdb, &display::Strip::CursorMoved, this, [this](double x) {
        if (VTdbFileOpen())
            UpdateVTStripValues(x, false);
    });
    for (int i = 0; i < 10; ++i) {
        lblVTStripTicdb[i] = new QLabel(ValveTraindbpic);
        lblVTStripTicdb[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblVTStripTicdb[i]->installEventFilter(this);
    }
    ValveTraindb->hide();

    dbScroll = new QScrollBar(Qt::Horizontal, picdbRSide);
    dbScroll->setObjectName(QStringLiteral("dbScroll"));
    dbScroll->setRange(0, 0);
    connect(dbScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (Cycledb->isVisible() || !ValveTraindb->isVisibleTo(picGraphBox)) {
            if (!CycledbFileOpen())
                return;
            const int n = doc_.Cycle().info.NumberOfSteps;
            ApplyWindow(StrStripChartdb, database::Window{double(value + 1), double(value + n),
                                                          StrStripChartdb->WindowBottom(), StrStripChartdb->WindowTop()});
        } else if (VTdbFileOpen() && !settingScroll_) {
            ShowStep(value + 1);
        }
    });

    // Cycle graph properties.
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
        const std::pair<const char*, QWidget*> rows[] = {
            {"Signal:", cmbCycledbSignal},           {"Description:", txtCycledbDataDescription},
            {"Data Color:", picCycledbDataColor},    {"Line Width:", txtCycledbDataLineWidth},
            {"Graph Color:", picCycledbGraphColor},  {"GraphPicture:", btnCycledbGraphPicture},
            {"Grid Color:", picCycledbGridColor},
        };
        connect(btnCycledbGraphPicture, &QPushButton::clicked, this, [this] {
            const QString path = basMorvanel::ShowFileDialog(true, basMorvanel::AppPath,
                                                             QStringLiteral("Bitmap Files(*.bmp)|*.bmp"), 1, QStringLiteral("BMP"));
            records::ControlInfo* r = StripChart();
            if (path.isEmpty() || !r)
                return;
            r->TrackBackPicture = path;
            doc_.SetChanged(true);
            UpdateCycledbGraphProperties();
        });
        for (int r = 0; r < 7; ++r) {
            g->addWidget(new QLabel(QLatin1String(rows[r].first), frameCycledbGraphProperties), r, 0);
            g->addWidget(rows[r].second, r, 1);
        }
        for (QWidget* w : {picCycledbDataColor, picCycledbGraphColor, picCycledbGridColor})
            w->installEventFilter(this);
        connect(cmbCycledbSignal, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            if (!CycledbFileOpen() || !StripChart())
                return;
            CycledbSelectedChannel = std::clamp(index + 1, 1, records::kDataSets);
            ShowCycledbSignal(CycledbSelectedChannel);
        });
        connect(txtCycledbDataDescription, &QLineEdit::textChanged, this, [this](const QString& text) {
            records::ControlInfo* r = StripChart();
            if (basMorvanel::LoadingControls || !CycledbFileOpen() || !r || text.isEmpty())
                return;
            r->DataSetDescription(CycledbSelectedChannel) = text;
            doc_.SetChanged(true);
            UpdateCycledbGraphProperties();
        });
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
            },
            basMorvanel::LoadingControls);
    }

    // Valve-train graph properties.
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
            if (label2) {
                g->addWidget(new QLabel(QLatin1String(label2), frameVTdbGraphProperties), r, 2);
                g->addWidget(edit, r, 3);
            }
            ++r;
        }
        const std::pair<QLineEdit*, int16_t records::ValveTrainInfo::*> widths[] = {
            {txtVTdbBaselineLineWidth, &records::ValveTrainInfo::BaselineWidth},
            {txtVTdbDataLineWidth, &records::ValveTrainInfo::DataLineWidth},
            {txtVTdbDeltaLineWidth, &records::ValveTrainInfo::DeltaLineWidth},
        };
        for (const auto& [box, field] : widths) {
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
                    NewDrawDatabaseFile(VTdbGraphType);
                },
                basMorvanel::LoadingControls);
        }
        connect(txtVTdbSmooth, &QLineEdit::textChanged, this, [this](const QString& text) { SetSmoothing(text); });
        picVTdbVelocityColor = Swatch(frameVTdbGraphProperties, "picVTdbVelocityColor");
        txtVTdbVelocityLineWidth = Edit(frameVTdbGraphProperties, "txtVTdbVelocityLineWidth");
        txtVTdbVelocityLineWidth->setReadOnly(true);
        txtVTdbVelocityLineWidth->setMaximumWidth(36);
        lblVTdbVelocityRow = {new QLabel(QStringLiteral("Velocity:"), frameVTdbGraphProperties),
                              new QLabel(QStringLiteral("Width:"), frameVTdbGraphProperties)};
        g->addWidget(lblVTdbVelocityRow[0], 6, 0);
        g->addWidget(picVTdbVelocityColor, 6, 1);
        g->addWidget(lblVTdbVelocityRow[1], 6, 2);
        g->addWidget(txtVTdbVelocityLineWidth, 6, 3);
        for (QWidget* w : {picVTdbVelocityColor, static_cast<QWidget*>(txtVTdbVelocityLineWidth),
                           static_cast<QWidget*>(lblVTdbVelocityRow[0]), static_cast<QWidget*>(lblVTdbVelocityRow[1])})
            w->hide();
        auto* shiftLeft = new QPushButton(QStringLiteral("<"), frameVTdbGraphProperties);
        auto* shiftRight = new QPushButton(QStringLiteral(">"), frameVTdbGraphProperties);
        auto* shiftUp = new QPushButton(QStringLiteral("+"), frameVTdbGraphProperties);
        auto* shiftDown = new QPushButton(QStringLiteral("-"), frameVTdbGraphProperties);
        shiftLeft->setObjectName(QStringLiteral("btnShift1"));
        shiftRight->setObjectName(QStringLiteral("btnShift0"));
        shiftUp->setObjectName(QStringLiteral("btnShiftData0"));
        shiftDown->setObjectName(QStringLiteral("btnShiftData1"));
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
    frameVTdbGraphProperties->hide();

    // Check info of the open file.
    picVTCheckInfo = new QWidget(this);
    {
        auto* l = new QHBoxLayout(picVTCheckInfo);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Data:"), picVTCheckInfo));
        txtVTdbCheckInfoData = Edit(picVTCheckInfo, "txtVTdbCheckInfoData");
        l->addWidget(txtVTdbCheckInfoData, 86);
        txtVTdbCheckInfoData->installEventFilter(this);
        connect(txtVTdbCheckInfoData, &QLineEdit::textEdited, this, [this](const QString& t) { CheckInfoTextChanged(t); });
    }
    lvdbCheckInfo = ReportList(this, "lvdbCheckInfo", {"Description", "Data"});
    lvdbCheckInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the data runs on past the list's edge
    connect(lvdbCheckInfo, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { CheckInfoRowClick(item); });
    lvdbCheckInfo->viewport()->installEventFilter(this);
    ConnectMenuKeys();

    // The read-out window.
    frmDatabaseInfo = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    frmDatabaseInfo->setWindowTitle(QStringLiteral("Data Information..."));
    {
        auto* g = new QGridLayout(frmDatabaseInfo);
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
        g->setRowStretch(6, 1);
    }
    core::FitTitle(frmDatabaseInfo, frmDatabaseInfo->windowTitle());
    ResetReadOut();
    frmDatabaseInfo->hide();
}

void DatabasePage::resizeEvent(QResizeEvent*)
{
    LayOut();
}

void DatabasePage::LayOut()
{
    const database::PageLayout l =
        database::LayOutPage(common::PixelsToTwips(width()), common::PixelsToTwips(height()));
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

void DatabasePage::SizeListColumns()
{
    // Date, time, kind and file name as wide as their widest text (a fixed fraction cut them off and
    // pushed the file name out of the list); description and object of test share the rest.
    const char* widest[] = {"2026-12-31", "23:59:59", "ValveTrain", "C1460809.VLT"};
    const QFontMetrics fm(lvDatabase->font());
    const int viewWidth = lvDatabase->viewport()->width();
    int fixed = 0;
    for (int c = 2; c < 6; ++c) {
        const int w = std::max({fm.horizontalAdvance(QLatin1String(widest[c - 2])) + 12, lvDatabase->header()->sectionSizeHint(c),
                                static_cast<QAbstractItemView*>(lvDatabase)->sizeHintForColumn(c)});
        lvDatabase->setColumnWidth(c, w);
        fixed += w;
    }
    const int shared = std::max(0, viewWidth - fixed) / 2;
    lvDatabase->setColumnWidth(0, shared);
    lvDatabase->setColumnWidth(1, shared);
    // The check-info labels whole; the data takes what is left, or its widest text with a scroll bar.
    const int checkWidth = lvdbCheckInfo->viewport()->width();
    const int labels = std::max(static_cast<int>(lvdbCheckInfo->width() * 0.65), static_cast<QAbstractItemView*>(lvdbCheckInfo)->sizeHintForColumn(0));
    lvdbCheckInfo->setColumnWidth(0, labels);
    lvdbCheckInfo->setColumnWidth(1, std::max({lvdbCheckInfo->header()->sectionSizeHint(1), checkWidth - labels,
                                               static_cast<QAbstractItemView*>(lvdbCheckInfo)->sizeHintForColumn(1)}));
}

void DatabasePage::LayOutCycleView()
{
    const double w = common::PixelsToTwips(Cycledb->width()), h = common::PixelsToTwips(Cycledb->height());
    StrStripChartdb->setGeometry(TwipsToPixels(QRectF(555, 90, std::max(0.0, w - 600), std::max(0.0, h - 255))).toRect());
    const double H = std::round(common::PixelsToTwips(StrStripChartdb->height()));
    const double b = H * StrStripChartdb->PlotBottom(), t = H * StrStripChartdb->PlotTop(), g = (b - t) / 5;
    const double tops[6] = {b, t + 4 * g, t + 3 * g, t + 2 * g, t + g, t};
    for (int i = 0; i < 6; ++i)
        lblStripTicdb[i]->setGeometry(TwipsToPixels(QRectF(-15, 90 + tops[i] - 120, 510, 240)).toRect());
}

void DatabasePage::LayOutValveTrainView()
{
    const double w = common::PixelsToTwips(ValveTraindb->width()), h = common::PixelsToTwips(ValveTraindb->height());
    const double ph = h - 50 > 0 ? h - 50 : 1000;
    ValveTraindbpic->setGeometry(TwipsToPixels(QRectF(30, 0, std::max(0.0, w - 130), ph)).toRect());
    const double pw = common::PixelsToTwips(ValveTraindbpic->width());
    vtStripChartdb->setGeometry(TwipsToPixels(QRectF(555, 0, std::max(0.0, pw - 525), ph)).toRect());
    const double H = std::round(common::PixelsToTwips(vtStripChartdb->height()));
    const double t9 = 0.02 * H, g = (0.95 * H - t9) / 10;
    for (int k = 0; k < 10; ++k)
        lblVTStripTicdb[k]->setGeometry(TwipsToPixels(QRectF(-15, t9 + (9 - k) * g - 120, 510, 240)).toRect());
}

// ---- File list ----

QString DatabasePage::CurrentFolder() const { return tvDatabaseNew->FolderPath(); }

void DatabasePage::ShowFolder(const QString& folder) { tvDatabaseNew->setFolderPath(folder); }

void DatabasePage::LoadDatabaseInfo(const QString& folder)
{
    listedFolder_ = folder;
    lvDatabase->clear();
    lvdbCheckInfo->clear();
    for (const records::DataFileRow& row : records::ListDataFolder(folder, basMorvanel::DatabaseVersionNumber)) {
        auto* item = new QTreeWidgetItem(lvDatabase, {row.description, row.objectOfTest, row.date, row.time,
                                                      row.fileType, row.fileName});
        item->setData(0, Qt::UserRole, row.fileName);
    }
    lvDatabase->setAlternatingRowColors(lvDatabase->topLevelItemCount() > 0);
    // A new listing shows the list descending by date: the next header click flips from there, and
    // a save sorts the rows again in the order shown.
    DatabaseSortColumn = 3;
    SortDescending = true;
    SortList();
    SizeListColumns();
}

void DatabasePage::ColumnClick(int column)
{
    if (column == DatabaseSortColumn || DatabaseSortColumn == 0)
        SortDescending = !SortDescending;
    DatabaseSortColumn = column;
    basMorvanel::DatabaseItemIndex = -1;
    SortList();
}

void DatabasePage::SortList()
{
    if (DatabaseSortColumn > 0)
        lvDatabase->sortItems(DatabaseSortColumn - 1, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DatabasePage::CloseOpenFile()
{
    basMorvanel::DatabaseItemIndex = -1;
    if (doc_.ValveTrainOpen())
        basMorvanel::VTdbFileOpen = false;
    doc_.Close();
    ClearView();
    // With no file open the page shows no valve-train layout and none of its windows: the list may
    // hold cycle files only. Opening a valve-train file brings them back.
    ChangeDatabaseToCycleScreen(true);
    if (dynamicDuration_)
        dynamicDuration_->hide();
}

void DatabasePage::lvDatabaseItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (reportPrinting_) {
        dialogs::MsgBox(QStringLiteral("A report of the open file is printing.\r\nOpen another file when it has finished."),
                        dialogs::vbExclamation, dialogs::AppTitle());
        SelectOpenRow();
        return;
    }
    const int index = lvDatabase->indexOfTopLevelItem(item) + 1;
    if (basMorvanel::EnableValveTrainOverlay) {
        const QList<QTreeWidgetItem*> selected = lvDatabase->selectedItems();
        if (selected.size() > 1) {
            if (!OverlayFilesSelected)
                SetupForOverlays(true);
            OverlayFilesSelected = true;
            for (QTreeWidgetItem* s : selected)
                if (s->text(4) == QLatin1String("Cycle"))
                    return;  // a cycle file among several rows opens nothing
        } else {
            if (OverlayFilesSelected)
                SetupForOverlays(false);
            OverlayFilesSelected = false;
        }
    }
    if (index == basMorvanel::DatabaseItemIndex)
        return;
    // A failed save keeps the open file with its edits; a failed open leaves the page as it was.
    const QString path = RowPath(item);
    const bool cycle = item->text(4) != QLatin1String("ValveTrain");
    // While the open file's edits are asked about, its row stays marked; the row clicked is marked
    // once the answer lets it open.
    if (doc_.Changed())
        SelectOpenRow();
    if (!CheckForChangesToVTDatabase() || !(cycle ? OpenCycleFile(path) : OpenValveTrainFile(path))) {
        SelectOpenRow();
        return;
    }
    // A save sorts the rows again: the row opened is found by its file.
    basMorvanel::DatabaseItemIndex = index;
    for (int i = 0; i < lvDatabase->topLevelItemCount(); ++i)
        if (RowPath(lvDatabase->topLevelItem(i)) == path)
            basMorvanel::DatabaseItemIndex = i + 1;
    if (lvDatabase->selectedItems().size() <= 1)
        SelectOpenRow();
    const bool durations = basMorvanel::EnableValveTrainDynamicDuration && basMorvanel::ShowingDynamicDurationBox;
    if (cycle) {
        if (durations && dynamicDuration_)
            dynamicDuration_->hide();
    } else if (durations) {
        ShowDynamicDuration(true);
    }
    basMorvanel::LoadingControls = true;
    txtVTdbCheckInfoData->clear();
    basMorvanel::LoadingControls = false;
}

void DatabasePage::RestoreListedFolder()
{
    const QScopedValueRollback restoring(restoringFolder_, true);
    tvDatabaseNew->setFolderPath(listedFolder_);
}

void DatabasePage::SelectOpenRow()
{
    const int row = basMorvanel::DatabaseItemIndex;
    lvDatabase->clearSelection();
    if (row >= 1 && row <= lvDatabase->topLevelItemCount())
        lvDatabase->setCurrentItem(lvDatabase->topLevelItem(row - 1));
}

void DatabasePage::SetupForOverlays(bool on)
{
    frmDatabaseInfo->resize(frmDatabaseInfo->width(), common::TwipsToPixels(on ? 5000 : 2010));
    lvdbCheckInfo->setEnabled(!on);
    frameVTdbGraphProperties->setEnabled(!on);
    txtVTdbCheckInfoData->setEnabled(!on);
}

// ---- Opening ----

bool DatabasePage::CycledbFileOpen() const { return doc_.CycleOpen(); }
bool DatabasePage::VTdbFileOpen() const { return doc_.ValveTrainOpen() && basMorvanel::VTdbFileOpen; }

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
    const int n = doc_.Cycle().info.NumberOfSteps;
    dbScroll->setValue(0);
    // Every cycle that holds a stored step can be paged to, the one the test was stopped in too.
    dbScroll->setRange(0, std::max(0, n * records::StoredCycles(doc_.Cycle()) - n));
    dbScroll->setSingleStep(std::max(1, n));
    dbScroll->setPageStep(std::max(1, n));
    UpdateCheckInfoList();
    basMorvanel::LoadingControls = true;
    cmbCycledbSignal->clear();
    for (int k = 1; k <= std::clamp<int>(r->NumSignals, 0, records::kDataSets); ++k)
        cmbCycledbSignal->addItem(QString::number(k));
    if (cmbCycledbSignal->count() > 0) {
        cmbCycledbSignal->setCurrentIndex(CycledbSelectedChannel - 1);
        ShowCycledbSignal(CycledbSelectedChannel);
    }
    picCycledbGraphColor->setPalette(QPalette(common::OleToQColor(r->TrackBackColor)));
    picCycledbGridColor->setPalette(QPalette(common::OleToQColor(r->XGridColor)));
    basMorvanel::LoadingControls = false;
    SayIfNoCompletedCycle(doc_.Cycle());
    return true;
}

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
    settingScroll_ = true;
    dbScroll->setRange(0, std::max(0, doc_.LastColumn() - 1));
    settingScroll_ = false;
    dbScroll->setSingleStep(1);
    dbScroll->setPageStep(1);
    {
        const QSignalBlocker block(dbScroll);
        dbScroll->setValue(doc_.CurrentStep() - 1);
    }
    NewDrawDatabaseFile(VTdbGraphType);
    UpdateCheckInfoList();
    const double x = vtStripChartdb->CursorX();
    UpdateVTStripValues(x == 0 ? 360 : x, false);
    RefreshStepAnalysis();
    OpenValveTrainDataWindow();
    return true;
}

void DatabasePage::ChangeDatabaseToCycleScreen(bool cycle)
{
    Cycledb->setVisible(cycle);
    ValveTraindb->setVisible(!cycle);
    frameCycledbGraphProperties->setVisible(cycle);
    frameVTdbGraphProperties->setVisible(!cycle);
    if (!cycle && !frmDatabaseInfo->isVisible() && isVisible())
        PlaceDatabaseInfo();
    frmDatabaseInfo->setVisible(!cycle && isVisible());
    if (ShowingValveTrainInfo())
        debug_->setVisible(!cycle);
}

// ---- Check info of the open file ----

void DatabasePage::UpdateCheckInfoList()
{
    lvdbCheckInfo->clear();
    const records::CheckInfo* ci = doc_.CycleOpen() ? &doc_.Cycle().checkInfo
                                                     : doc_.ValveTrainOpen() ? &doc_.ValveTrain().checkInfo : nullptr;
    if (!ci)
        return;
    for (const records::CheckInfoField& f : records::kCheckInfoFields) {
        auto* item = new QTreeWidgetItem(lvdbCheckInfo, {QLatin1String(f.caption), records::FieldText(*ci, f)});
        item->setData(0, Qt::UserRole, QStringLiteral("s%1").arg(f.keyNo));
    }
    if (DatabaseCheckInfoIndex > 0 && DatabaseCheckInfoIndex <= lvdbCheckInfo->topLevelItemCount())
        lvdbCheckInfo->setCurrentItem(lvdbCheckInfo->topLevelItem(DatabaseCheckInfoIndex - 1));
    SizeListColumns();
}

namespace {
const records::CheckInfoField* FieldOfRow(QTreeWidgetItem* item)
{
    return item ? records::CheckInfoFieldByCaption(item->text(0)) : nullptr;
}
}  // namespace

void DatabasePage::CheckInfoRowClick(QTreeWidgetItem* item)
{
    if (RightButtonDown) {
        const int row = DatabaseCheckInfoIndex > 0 ? DatabaseCheckInfoIndex - 1 : 0;
        if (lvdbCheckInfo->topLevelItem(row))
            lvdbCheckInfo->setCurrentItem(lvdbCheckInfo->topLevelItem(row));
        return;
    }
    if (!item)
        return;
    DatabaseCheckInfoIndex = lvdbCheckInfo->indexOfTopLevelItem(item) + 1;
    LoadCheckInfoEditor(item);
}

void DatabasePage::LoadCheckInfoEditor(QTreeWidgetItem* item)
{
    lvdbCheckInfo->setCurrentItem(item);
    lvdbCheckInfo->scrollToItem(item);
    basMorvanel::LoadingControls = true;
    if (const records::CheckInfoField* f = FieldOfRow(item))
        txtVTdbCheckInfoData->setMaxLength(f->width);
    txtVTdbCheckInfoData->setText(item->text(1));
    basMorvanel::LoadingControls = false;
    txtVTdbCheckInfoData->setFocus();
    txtVTdbCheckInfoData->selectAll();
}

void DatabasePage::CheckInfoTextChanged(const QString& text)
{
    QTreeWidgetItem* item = lvdbCheckInfo->currentItem();
    if (basMorvanel::LoadingControls || lvdbCheckInfo->topLevelItemCount() == 0 || !item)
        return;
    item->setText(1, text);
    // The list shows the open file's own record.
    records::CheckInfo* ci = doc_.CycleOpen()       ? &doc_.Cycle().checkInfo
                              : doc_.ValveTrainOpen() ? &doc_.ValveTrain().checkInfo
                                                      : nullptr;
    if (const records::CheckInfoField* f = FieldOfRow(item); f && ci)
        records::SetField(*ci, *f, text);
    doc_.SetChanged(true);
}

void DatabasePage::CheckInfoKey(int key)
{
    const int rows = lvdbCheckInfo->topLevelItemCount();
    QTreeWidgetItem* item = lvdbCheckInfo->currentItem();
    if (basMorvanel::LoadingControls || rows == 0 || !item)
        return;
    const int row = lvdbCheckInfo->indexOfTopLevelItem(item);
    int to = row;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        to = row + 1;
    else if (key == Qt::Key_Up)
        to = row - 1;
    if (to == row || to < 0 || to >= rows)
        return;
    LoadCheckInfoEditor(lvdbCheckInfo->topLevelItem(to));
}

bool DatabasePage::eventFilter(QObject* watched, QEvent* e)
{
    // The columns follow the lists' own widths, which a hidden page learns only when it shows.
    if (e->type() == QEvent::Resize && (watched == lvDatabase->viewport() || watched == lvdbCheckInfo->viewport()))
        SizeListColumns();
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (watched == txtVTdbCheckInfoData &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up)) {
            CheckInfoKey(key);
            return true;
        }
        if ((watched == Cycledb || watched == ValveTraindbpic) && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            const int dir = key == Qt::Key_Left ? -1 : 1;
            display::Strip* chart = watched == Cycledb ? StrStripChartdb : vtStripChartdb;
            const int p = static_cast<int>(std::round(chart->CursorX()));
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
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton &&
        (watched == lvDatabase->viewport() || watched == lvdbCheckInfo->viewport())) {
        RightButtonDown = true;
    }
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        auto* w = qobject_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        const bool fromLists = watched == lvDatabase->viewport() || watched == lvdbCheckInfo->viewport();
        const bool vtControl = w && (w == ValveTraindbpic || w == vtStripChartdb || w == frameVTdbGraphProperties ||
                                     std::find(lblVTStripTicdb.begin(), lblVTStripTicdb.end(), w) != lblVTStripTicdb.end());
        const bool cycleControl = w && (w == Cycledb || w == StrStripChartdb || w == frameCycledbGraphProperties ||
                                        std::find(lblStripTicdb.begin(), lblStripTicdb.end(), w) != lblStripTicdb.end());
        if (fromLists) {
            // A row of the file list is opened first, so the menu acts on the row clicked; the
            // check-info list's row chosen last is selected again.
            if (watched == lvDatabase->viewport()) {
                RightButtonDown = false;
                const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
                if (!OpenRowForMenu(lvDatabase->itemAt(p)))
                    return true;
            } else {
                CheckInfoRowClick(lvdbCheckInfo->currentItem());
            }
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
        const std::pair<QWidget*, int32_t records::ValveTrainInfo::*> vtSwatches[] = {
            {picVTdbBaselineColor, &records::ValveTrainInfo::BaselineColor},
            {picVTdbDataColor, &records::ValveTrainInfo::DataLineColor},
            {picVTdbDeltaColor, &records::ValveTrainInfo::DeltaLineColor},
            {picVTdbGraphColor, &records::ValveTrainInfo::GraphBackColor},
            {picVTdbGridColor, &records::ValveTrainInfo::GridLineColor},
        };
        for (const auto& [swatch, field] : vtSwatches) {
            if (watched == swatch && VTdbFileOpen() && !basMorvanel::LoadingControls) {
                if (!EditColour(swatch, doc_.ValveTrain().info.*field))
                    return true;
                NewDrawDatabaseFile(VTdbGraphType);
                if (swatch != picVTdbGraphColor && swatch != picVTdbGridColor) {
                    const double x = vtStripChartdb->CursorX();
                    UpdateVTStripValues(x == 0 ? 360 : x, false);
                }
                return true;
            }
        }
        records::ControlInfo* r = StripChart();
        if (r && CycledbFileOpen() && !basMorvanel::LoadingControls) {
            if (watched == picCycledbDataColor) {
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
    if (e->type() == QEvent::FocusIn && watched == StrStripChartdb)
        Cycledb->setFocus();
    return QWidget::eventFilter(watched, e);
}

bool DatabasePage::EditColour(QWidget* swatch, int32_t& field)
{
    uint32_t ole = static_cast<uint32_t>(field);
    // A cancelled dialog, or the colour the field has, changes nothing.
    if (!dialogs::ChooseColor(ole) || static_cast<int32_t>(ole) == field)
        return false;
    field = static_cast<int32_t>(ole);
    swatch->setPalette(QPalette(common::OleToQColor(ole)));
    doc_.SetChanged(true);
    return true;
}
