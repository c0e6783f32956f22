#include "app/frmmorvanel.h"

#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registrysettings.h"
#include "app/shellports.h"
#include "app/settingspage.h"
#include "core/signalscan.h"
#include "app/startup.h"
#include "common/heldinput.h"
#include "common/inputgate.h"
#include "common/keyrepeat.h"
#include "common/operation.h"
#include "common/olecolor.h"
#include "controls/cordalis/cordalis.h"
#include "controls/vantrel/regedit.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/display/gtgrouplist.h"
#include "widgets/typedtext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cmath>

namespace {
using common::PixelsToTwips;
using common::Px;

// The width a tree needs to show its shown rows whole, with its frame and a vertical scroll bar.
int TreeWidthNeeded(QTreeWidget* tree) {
    return static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0) + 2 * tree->frameWidth() +
           tree->verticalScrollBar()->sizeHint().width();
}

QWidget* MakePane(QWidget* parent, const QString& name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->hide();
    return w;
}
}  // namespace

frmMorvanel::frmMorvanel(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMorvanel"));
    SetPageCaption(basMorvanel::AppTitle);
    pageScroll = new QScrollArea(this);
    pageScroll->setObjectName(QStringLiteral("pageScroll"));
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setFocusPolicy(Qt::NoFocus);
    pageScroll->setWidgetResizable(false);
    canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("canvas"));
    pageScroll->setWidget(canvas);
    setCentralWidget(pageScroll);
    defaults_ = std::make_unique<ShellPorts>(*this);
    defaults_->Fill(ports_);
    BuildPanes();
    BuildTimers();
    BuildScan();
    BuildPageTable();
    qApp->installEventFilter(this);
    // In front of the window's filter: a held key acts once, as it does where Qt sees its repeats.
    common::MarkKeyRepeats();
    typedText_ = std::make_unique<widgets::TypedTextGuard>();
    // The run's phase says when a test is in hand (its pause and its stop included), and the bar shows
    // what a click on it would do.
    common::SetTestInHandProbe([this] {
        using namespace basMorvanel;
        return LoadCompleted && !TestStopped() && !(ports_.runs && ports_.runs->StopBetweenTests());
    });
    GTList->SetItemGate([this](const QString& caption, bool clicking) { return BarItemActs(caption, clicking); });
    // The motor at rest in the pump's run-on: Exit is reachable through the test's lock, and answered
    // at once (GTList_ItemClick).
    GTList->SetLockPass([this](const QString& caption) {
        return caption == QLatin1String("Exit") && ports_.runs && ports_.runs->Phase() == ports::RunPhase::RunningOn;
    });
    BuildTestKeys();
    common::SetOperationWatcher([this] { GTList->RefreshEnabled(); });
    common::SetStopGestureHook([this](QObject* receiver, const QEvent& e) { return StopGesture(receiver, e); });
    // The gate at the input: while something is in hand, the stop gestures and the ways out act,
    // and during a test its own controls.
    common::SetFreeInputProbe(
        [this](QObject* receiver, const QEvent& e, const QWidget* target) { return FreeInput(receiver, e, target); });
    common::SetTestControlsProbe([this](const QWidget* target) { return TestControl(target); });
    common::InstallInputGate();
    // Whole-program tests read the captions the window shows from this file.
    const QString captionLog = qEnvironmentVariable("MORVANEL_CAPTION_LOG");
    if (!captionLog.isEmpty()) {
        connect(this, &QWidget::windowTitleChanged, this, [captionLog](const QString& title) {
            QFile f(captionLog);
            if (f.open(QIODevice::Append | QIODevice::Text)) f.write(title.toUtf8() + '\n');
        });
    }
}

frmMorvanel::~frmMorvanel() {
    // An edit still open ends here, as any focus loss ends it, while the window its page calls is
    // whole: the close that the destruction makes later would end it through a window half gone.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    if (qApp) qApp->removeEventFilter(this);
    common::SetOperationWatcher({});
    common::SetTestInHandProbe({});
    common::SetStopGestureHook({});
    common::SetFreeInputProbe({});
    common::SetTestControlsProbe({});
    common::RefreshBusyPointer();
    basMorvanel::SetCaptionHook({});
    basAnalogDriver::BoardHooks = {};
    basAnalogDriver::BindShell(nullptr);
    basAnalogDriver::BindTestRuns(nullptr);
    delete Scan;
    delete driveReadings_;
}

void frmMorvanel::BuildPanes() {
    QWidget* c = canvas;
    // The hosted controls: drive link, INI and registry access. They have no visible role here.
    Drive = new DriveControl(c);
    Drive->setObjectName(QStringLiteral("Drive"));
    Drive->hide();
    CordalisCtl = new Cordalis(c);
    CordalisCtl->setObjectName(QStringLiteral("Cordalis"));
    CordalisCtl->hide();
    RegEditCtl = new RegEdit(c);
    RegEditCtl->setObjectName(QStringLiteral("RegEdit"));
    RegEditCtl->hide();

    GTList = new display::GTGroupList(c);
    GTList->setObjectName(QStringLiteral("GTList"));
    GTList->resize(Px(1500), Px(8000));
    connect(GTList, &display::GTGroupList::ItemClick, this, &frmMorvanel::GTList_ItemClick);

    picTest = MakePane(c, QStringLiteral("picTest"));
    picOptions = MakePane(c, QStringLiteral("picOptions"));

    picCycle = MakePane(picTest, QStringLiteral("picCycle"));
    picValveTrainBox = MakePane(picTest, QStringLiteral("picValveTrainBox"));
    picConfiguration = MakePane(picTest, QStringLiteral("picConfiguration"));
    picCycleConfiguration = MakePane(picConfiguration, QStringLiteral("picCycleConfiguration"));
    picValveTrainConfiguration = MakePane(picConfiguration, QStringLiteral("picValveTrainConfiguration"));
    picScreenConfiguration = MakePane(picConfiguration, QStringLiteral("picScreenConfiguration"));
    picCheckInfo = MakePane(picTest, QStringLiteral("picCheckInfo"));
    tvCheckInfo = new QTreeWidget(picCheckInfo);
    tvCheckInfo->setObjectName(QStringLiteral("tvCheckInfo"));
    tvCheckInfo->setHeaderHidden(true);
    picDatabase = MakePane(picTest, QStringLiteral("picDatabase"));

    picRegistry = new SettingsPage(picOptions);
    picRegistry->hide();
    picRegistry->SetIni(CordalisCtl);
    connect(picRegistry, &SettingsPage::editLockChanged, this, &frmMorvanel::SetEditLock);
    connect(picRegistry, &SettingsPage::printRequested, this,
            [this](const QList<QPair<QString, QString>>& rows) { ports_.print->PrintRegFileInfo(rows); });
    connect(picRegistry, &SettingsPage::newCheckInfoRequested, this, [this] { ports_.checks->ClearCheckInfo(); });
    connect(picRegistry, &SettingsPage::openCheckInfoRequested, this, [this] { ports_.checks->FileOpenCheckInfo(); });
    connect(picRegistry, &SettingsPage::exitRequested, this, &frmMorvanel::Exit);
    connect(picRegistry, &SettingsPage::printSetupRequested, this, [this] { ports_.print->PrintSetup(); });

    picDrive = MakePane(picOptions, QStringLiteral("picDrive"));
    tvDrive = new QTreeWidget(picDrive);
    tvDrive->setObjectName(QStringLiteral("tvDrive"));
    tvDrive->setHeaderHidden(true);
    lvDrive = new QTreeWidget(picDrive);
    lvDrive->setObjectName(QStringLiteral("lvDrive"));
    lvDrive->setRootIsDecorated(false);
    connect(tvDrive->model(), &QAbstractItemModel::rowsInserted, this, &frmMorvanel::picOptions_Resize);
    connect(tvDrive, &QTreeWidget::itemExpanded, this, &frmMorvanel::picOptions_Resize);
    connect(lvDrive->model(), &QAbstractItemModel::rowsInserted, this, &frmMorvanel::SizeDriveColumns);

    picMorvanelLogo = new QLabel(c);
    picMorvanelLogo->setObjectName(QStringLiteral("picMorvanelLogo"));
    picMorvanelLogo->setScaledContents(false);
}

void frmMorvanel::BuildTimers() {
    auto make = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        return t;
    };
    tmrCycleAnalog = make("tmrCycleAnalog", 250);
    tmrChangeRPM = make("tmrChangeRPM", 100);
    tmrStopDrive = make("tmrStopDrive", 50);
    tmrPausedTest = make("tmrPausedTest", 200);
    tmrFlash = make("tmrFlash", 500);
    tmrUnloadForm = make("tmrUnloadForm", 1);
    connect(tmrUnloadForm, &QTimer::timeout, this, &frmMorvanel::tmrUnloadForm_Timer);
    connect(tmrStopDrive, &QTimer::timeout, this, [this] {
        try {
            ports_.runs->StopPass();
        } catch (const std::exception&) {
            // The next tick tries again.
        }
    });
    connect(tmrCycleAnalog, &QTimer::timeout, this, &frmMorvanel::tmrCycleAnalog_Timer);
    // A subsystem's handler runs after the shell's own handling of the tick.
    for (int i = 0; i < static_cast<int>(timerHandlers_.size()); ++i) {
        connect(TimerOf(static_cast<core::ShellTimer>(i)), &QTimer::timeout, this, [this, i] {
            if (timerHandlers_[static_cast<size_t>(i)]) timerHandlers_[static_cast<size_t>(i)]();
        });
    }
}

QTimer* frmMorvanel::TimerOf(core::ShellTimer timer) const {
    switch (timer) {
        case core::ShellTimer::CycleAnalog: return tmrCycleAnalog;
        case core::ShellTimer::ChangeRPM: return tmrChangeRPM;
        case core::ShellTimer::StopDrive: return tmrStopDrive;
        case core::ShellTimer::PausedTest: return tmrPausedTest;
        case core::ShellTimer::Flash: return tmrFlash;
        case core::ShellTimer::UnloadForm: return tmrUnloadForm;
    }
    return nullptr;
}

void frmMorvanel::StartTimer(core::ShellTimer timer) { TimerOf(timer)->start(); }
void frmMorvanel::StopTimer(core::ShellTimer timer) { TimerOf(timer)->stop(); }
bool frmMorvanel::TimerActive(core::ShellTimer timer) const { return TimerOf(timer)->isActive(); }
void frmMorvanel::SetTimerInterval(core::ShellTimer timer, int ms) { TimerOf(timer)->setInterval(ms); }
void frmMorvanel::SetTimerHandler(core::ShellTimer timer, std::function<void()> handler) {
    timerHandlers_[static_cast<size_t>(timer)] = std::move(handler);
}

void frmMorvanel::StopFromGesture() { ports_.runs->RequestStop(ports::StopReason::Gesture); }

void frmMorvanel::mouseDoubleClickEvent(QMouseEvent* e) {
    QMainWindow::mouseDoubleClickEvent(e);
    StopFromGesture();
    // Its first pass at once, as leaving's.
    try {
        ports_.runs->StopPass();
    } catch (const std::exception&) {
    }
}

void frmMorvanel::Use(ports::TestRuns& p) {
    ports_.runs = &p;
    basAnalogDriver::BindTestRuns(&p);  // the board reads the options in force
}

void frmMorvanel::UnloadSplash() { basMorvanel::UnloadSplash(); }

void frmMorvanel::SetTestLock(bool on) {
    GTList->SetTestLock(on);
    common::RefreshBusyPointer();
}
void frmMorvanel::SetEditLock(bool on) { GTList->SetEditLock(on); }
void frmMorvanel::TestStateChanged() {
    GTList->RefreshEnabled();
    common::RefreshBusyPointer();
}
QString frmMorvanel::Caption() const { return windowTitle(); }
// The one writer of the window's title.
void frmMorvanel::SetCaptionPart(core::CaptionPart part, const QString& words) {
    if (captionWords_.Set(part, words)) setWindowTitle(captionWords_.Text());
}

void frmMorvanel::ShowMessage(const QString& text) {
    if (!messageBar_) {
        if (text.isEmpty()) return;
        messageBar_ = new QLabel;
        messageBar_->setObjectName(QStringLiteral("lblMessageBar"));
        // A long text is cut at the window's edge: it never widens the window.
        messageBar_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        statusBar()->setSizeGripEnabled(false);
        statusBar()->addWidget(messageBar_, 1);
    }
    messageBar_->setText(text);
    messageBar_->setToolTip(text);
    const bool shown = !text.isEmpty();
    if (shown == messageShown_) return;
    messageShown_ = shown;
    statusBar()->setVisible(shown);
    // The pages take the room the bar leaves.
    Form_Resize();
}

QString frmMorvanel::Message() const { return messageShown_ ? messageBar_->text() : QString(); }
// The pages' menus leave as the bar's Exit does, with its questions.
void frmMorvanel::Exit() { GTList_ItemClick(QStringLiteral("Exit")); }

QWidget* frmMorvanel::PageHost(const QString& page) const {
    const PageRow* row = FindPage(page);
    return row ? row->host : nullptr;
}

void frmMorvanel::BuildScan() {
    driveReadings_ = new DriveReadingsOf<DriveControl>(*Drive);
    Scan = new SignalScan;
    Scan->Drive = driveReadings_;
    Scan->RequestStop = [this] { ports_.runs->RequestStop(ports::StopReason::Alarm); };
    basAnalogDriver::BoardHooks.RequestStop = Scan->RequestStop;
    basAnalogDriver::BindShell(this);
    basAnalogDriver::BindTestRuns(ports_.runs);
    basMorvanel::SetCaptionHook([this](const QString& text) { SetPageCaption(text); });
}

void frmMorvanel::tmrCycleAnalog_Timer() {
    // One scan and display pass, unless the window is going or a pass is already running; the runs
    // decide whether it reads and whether the timer goes on.
    if (basMorvanel::FormUnloading || !AnalogTimerIdle) return;
    AnalogTimerIdle = false;
    try {
        ports_.runs->CycleAnalogPass();
    } catch (const std::exception&) {
        // A failed pass leaves the last values; the next tick tries again.
    }
    AnalogTimerIdle = true;
}

double frmMorvanel::TwipsLeft() const { return PixelsToTwips(frameGeometry().left()); }
double frmMorvanel::TwipsTop() const { return PixelsToTwips(frameGeometry().top()); }
double frmMorvanel::TwipsWidth() const { return PixelsToTwips(frameGeometry().width()); }
double frmMorvanel::TwipsHeight() const { return PixelsToTwips(frameGeometry().height()); }

// ---- Layout --------------------------------------------------------------------------------------

void frmMorvanel::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void frmMorvanel::KeepFrameOnScreen() {
    const QScreen* s = screen();
    if (!s || isMaximized() || isMinimized() || isFullScreen()) return;
    const QRect work = s->availableGeometry();
    const QMargins m = FrameMargins();
    const QSize frameExtra = FrameExtra();
    const QSize fit = size().boundedTo(work.size() - frameExtra);
    QRect frame(geometry().topLeft() - QPoint(m.left(), m.top()), fit + frameExtra);
    frame.moveLeft(std::max(work.left(), std::min(frame.left(), work.right() - frame.width() + 1)));
    frame.moveTop(std::max(work.top(), std::min(frame.top(), work.bottom() - frame.height() + 1)));
    const QRect inner(frame.topLeft() + QPoint(m.left(), m.top()), fit);
    if (inner != geometry()) setGeometry(inner);
}

QMargins frmMorvanel::FrameMargins() const {
    const QWindow* w = windowHandle();
    return w ? w->frameMargins() : QMargins();
}

QSize frmMorvanel::FrameExtra() const {
    const QMargins m = FrameMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void frmMorvanel::FitWhenFramed() {
    // The window manager frames the window after it shows and tells it by a configure (a move or a
    // resize) or an expose, in any order: whichever finds the frame known, or changed, fits the frame
    // on the screen.
    if (!placed_ || !isVisible()) return;
    const QMargins frame = FrameMargins();
    if (frame == fittedFrame_) return;
    fittedFrame_ = frame;
    if (!frame.isNull()) KeepFrameOnScreen();
    // The least size counts the frame: the layout follows it also when the size stays.
    Form_Resize();
}

void frmMorvanel::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) Form_Resize();
}

void frmMorvanel::Form_Resize() {
    if (isMinimized()) {
        ShowSatellites(false);
        return;
    }
    ShowSatellites(true);
    // Least outer size 12000 x 8700 twips.
    const QSize frameExtra = FrameExtra();
    laidOutFrame_ = frameExtra;
    const QSize least(Px(12000) - frameExtra.width(), Px(8700) - frameExtra.height());
    if (!isMaximized()) {
        // As far as the screen's work area holds it; below that the pages scroll.
        QSize floor = least;
        if (const QScreen* s = screen()) floor = floor.boundedTo(s->availableGeometry().size() - frameExtra);
        if (width() < floor.width() || height() < floor.height()) {
            resize(std::max(width(), floor.width()), std::max(height(), floor.height()));
            return;  // the resize comes back here
        }
    }
    // The canvas fills the client area, and keeps the least size where the client area is smaller.
    QSize room = size();
    if (messageShown_) room.rheight() -= statusBar()->sizeHint().height();
    if (room.width() < least.width()) room.rheight() -= pageScroll->horizontalScrollBar()->sizeHint().height();
    if (room.height() < least.height()) room.rwidth() -= pageScroll->verticalScrollBar()->sizeHint().width();
    canvas->resize(room.expandedTo(least));
    const QSizeF laid = LayoutTwips();
    const double w = laid.width();
    const double h = laid.height();
    const double barLeft = 30, barTop = 30;
    const double barWidth = PixelsToTwips(GTList->width());
    const double barHeight = h - 450;
    GTList->setGeometry(Px(barLeft), Px(barTop), Px(barWidth), std::max(0, Px(barHeight)));
    const QRect area(Px(barLeft + barWidth + 30), Px(barTop), std::max(0, Px(w - barLeft - barWidth - 170)),
                     std::max(0, Px(barHeight)));
    picTest->setGeometry(area);
    picOptions->setGeometry(area);
    picTest_Resize();
    picOptions_Resize();
    if (picMorvanelLogo->isVisible()) PlaceLogo();
}

QSizeF frmMorvanel::LayoutTwips() const {
    // The outer size the canvas stands for: the window's, or the least one while the pages scroll.
    const QSize outer = canvas->size() + laidOutFrame_;
    return QSizeF(PixelsToTwips(outer.width()), PixelsToTwips(outer.height()));
}

QRect frmMorvanel::NavigationBarRect() const {
    return QRect(GTList->mapToGlobal(QPoint(0, 0)), GTList->size());
}

QRect frmMorvanel::PageAreaRect() const {
    // The part that shows: while the pages scroll, the rest is out of sight.
    const QWidget* view = pageScroll->viewport();
    return QRect(picTest->mapToGlobal(QPoint(0, 0)), picTest->size()).intersected(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
}

void frmMorvanel::PlaceLogo() {
    // Centred in the area right of the bar; the bar's own left offset is not counted.
    const double barWidth = PixelsToTwips(GTList->width());
    const QSizeF laid = LayoutTwips();
    const double left = std::floor(std::lround(barWidth + laid.width()) / 2.0) - PixelsToTwips(picMorvanelLogo->width()) / 2;
    const double top = std::floor(std::lround(laid.height()) / 2.0) - PixelsToTwips(picMorvanelLogo->height()) / 2;
    picMorvanelLogo->move(Px(left), Px(top));
}

void frmMorvanel::picTest_Resize() {
    const int w = picTest->width(), h = picTest->height();
    const QRect r(0, 0, std::max(0, w - Px(50)), std::max(0, h - Px(50)));
    for (QWidget* p : {picCycle, picValveTrainBox, picConfiguration, picCheckInfo, picDatabase}) p->setGeometry(r);
    for (QWidget* p : {picCycleConfiguration, picValveTrainConfiguration, picScreenConfiguration}) p->setGeometry(r);
    tvCheckInfo->setGeometry(0, 0, std::max(0, r.width() * 3 / 10), r.height());
    TestPanesSetUp = true;
}

void frmMorvanel::picOptions_Resize() {
    const double W = PixelsToTwips(picOptions->width()), H = PixelsToTwips(picOptions->height());
    const double T = PixelsToTwips(picOptions->y());  // the area's own top, as the layout has always done
    const QRect pane(Px(30), Px(T), Px(W), Px(H));
    picDrive->setGeometry(pane);
    picRegistry->setGeometry(pane);
    // 30 % of the area, or wider where a group's name needs it.
    const double treeW = std::max(0.3 * W, PixelsToTwips(TreeWidthNeeded(tvDrive)));
    tvDrive->setGeometry(Px(-10), Px(-10), Px(treeW), std::max(0, Px(H - 80)));
    const double L = -10 + treeW + 30;
    lvDrive->setGeometry(Px(L), 0, std::max(0, Px(W - L - 120)), std::max(0, Px(H - 110)));
    lvDrive->setColumnCount(2);
    lvDrive->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Data")});
    SizeDriveColumns();
}

void frmMorvanel::SizeDriveColumns() {
    // The parameter names whole (at least 0.39 of the list), the values in the rest of the list.
    const int view = lvDrive->viewport()->width();
    const int names = std::max(static_cast<int>(view * 0.39), static_cast<QAbstractItemView*>(lvDrive)->sizeHintForColumn(0));
    lvDrive->header()->resizeSection(0, names);
    lvDrive->header()->resizeSection(1, std::max(static_cast<int>(view * 0.2), view - names));
}

// ---- Keyboard stop -------------------------------------------------------------------------------

namespace {
bool IsConfirmKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }

// The stop requests act with a connected drive, or without one by choice.
bool DriveOrNoDrive(const DriveControl* drive) {
    return (drive && drive->DriveConnected()) || basMorvanel::ValveTrainOnlyNoDrive;
}
}  // namespace

bool frmMorvanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (!k->isAutoRepeat() && k->key() == Qt::Key_Escape) {
            // Any Esc released in the program's windows reaches the handler; a second call finds the
            // test already stopping.
            FormKeyHandler(27, 0);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Enter on a stop button with the focus acts as Space does (a push button in a dialog has its own).
        auto* k = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && !qobject_cast<QPushButton*>(button) && !k->isAutoRepeat() && k->key() != Qt::Key_Space &&
            IsConfirmKey(k->key()) && button->isEnabled() && IsStopButton(button)) {
            button->click();
            return true;
        }
    }
    if ((event->type() == QEvent::Expose && watched == windowHandle()) ||
        ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == this))
        FitWhenFramed();
    if (event->type() == QEvent::Resize) {
        if (watched == picTest) picTest_Resize();
        else if (watched == picOptions) picOptions_Resize();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMorvanel::IsStopButton(const QWidget* w) {
    return GTList->CaptionOf(w) == QLatin1String("Stop") || ports_.runs->IsToolBoxStop(w);
}

frmMorvanel::StopGestureKind frmMorvanel::ButtonGesture(const QWidget* w) {
    using namespace basMorvanel;
    using K = StopGestureKind;
    if (!w || !w->isEnabled() || !w->isVisible()) return K::None;
    const QString bar = GTList->CaptionOf(w);
    const bool testPage = picCycle->isVisible() || picValveTrainBox->isVisible();
    if (bar == QLatin1String("Stop") && testPage && TestRunning() && DriveOrNoDrive(Drive)) return K::Stop;
    if (ports_.runs->IsToolBoxStop(w)) return K::Stop;
    if (bar == QLatin1String("Pause") && Drive && Drive->DriveConnected() && ports_.runs->PauseStopsDrive())
        return K::PauseWithStop;
    if (ports_.runs->IsPausedAbort(w)) return K::AbortPaused;
    return K::None;
}

frmMorvanel::StopGestureKind frmMorvanel::StopGestureOf(QObject* receiver, const QEvent& event) {
    using namespace basMorvanel;
    using K = StopGestureKind;
    if (!receiver->isWindowType()) return K::None;
    switch (event.type()) {
        case QEvent::KeyRelease: {
            // As FormKeyHandler: Esc released in any of the program's windows.
            const auto& k = static_cast<const QKeyEvent&>(event);
            return k.key() == Qt::Key_Escape && !k.isAutoRepeat() && EnableEscapeKeyStop && TestRunning() &&
                           DriveOrNoDrive(Drive)
                       ? K::Stop
                       : K::None;
        }
        case QEvent::KeyPress: {
            // Space or Enter on the button that has the focus.
            const auto& k = static_cast<const QKeyEvent&>(event);
            if (!IsConfirmKey(k.key()) || k.isAutoRepeat()) return K::None;
            return ButtonGesture(qobject_cast<QWidget*>(static_cast<QWindow*>(receiver)->focusObject()));
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto& m = static_cast<const QMouseEvent&>(event);
            if (m.button() != Qt::LeftButton) return K::None;
            QWidget* hit = common::WidgetUnder(receiver, m.position());
            const K onButton = ButtonGesture(hit);
            if (onButton != K::None || event.type() != QEvent::MouseButtonDblClick) return onButton;
            // The window's own surface: only plain containers between it and the point.
            for (QWidget* w = hit; w; w = w->parentWidget()) {
                if (w == this) return DriveOrNoDrive(Drive) ? K::StopPass : K::None;
                if (w->metaObject() != &QWidget::staticMetaObject && w != pageScroll) return K::None;
            }
            return K::None;
        }
        default: return K::None;
    }
}

bool frmMorvanel::FreeInput(QObject* receiver, const QEvent& event, const QWidget* target) {
    if (target && GTList->CaptionOf(target) == QLatin1String("Exit")) return true;
    return StopGestureOf(receiver, event) != StopGestureKind::None;
}

bool frmMorvanel::TestControl(const QWidget* target) const {
    auto inside = [target](const QWidget* root) {
        for (const QObject* o = target; root && o; o = o->parent())
            if (o == root) return true;
        return false;
    };
    const QString bar = GTList->CaptionOf(target);
    if (bar == QLatin1String("Stop") || bar == QLatin1String("Pause")) return true;
    // The bar's own keys (F10, Pause's key): during a test they reach only what acts then.
    if (target == GTList) return true;
    return inside(picCycle) || inside(picValveTrainBox) || inside(ports_.runs->CycleToolbox()) ||
           inside(ports_.runs->ValveTrainToolbox()) || inside(ports_.runs->PauseTest());
}

bool frmMorvanel::StopGesture(QObject* receiver, const QEvent& event) {
    if (event.type() == QEvent::MouseButtonPress && receiver->isWindowType()) {
        const auto& m = static_cast<const QMouseEvent&>(event);
        const QWidget* hit = common::WidgetUnder(receiver, m.position());
        if (m.button() == Qt::LeftButton && GTList->CaptionOf(hit) == QLatin1String("Exit")) {
            // An Exit clicked while the drive's parameters are moved waits for the exchange under way:
            // the progress window shows at once that it was seen.
            if (ports_.drive && ports_.drive->TransferRunning()) ports_.drive->ExitAskedDuringTransfer();
            // A stop's poll of a silent drive ends at its next telegram: Exit is answered at once.
            if (hit->isEnabled()) SetLeaving(true);
        }
    }
    switch (StopGestureOf(receiver, event)) {
        case StopGestureKind::None: return false;
        case StopGestureKind::Stop: ArmStop(); break;
        case StopGestureKind::PauseWithStop: ports_.runs->PauseFromGesture(); break;
        case StopGestureKind::StopPass: StopFromGesture(); break;
        case StopGestureKind::AbortPaused: ports_.runs->AbortFromGesture(); break;
    }
    return true;
}
