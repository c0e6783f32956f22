#pragma once
// The main window: navigation bar, test and options areas with their pages, the timers of the test
// runs, the start-up sequence (Form_Load) and the shut-down (Form_Unload).
#include "common/clock.h"
#include "core/ports/ports.h"
#include "core/shell.h"
#include "core/toolplacement.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <array>
#include <memory>

class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class Cordalis;
class RegEdit;
class DriveControl;
class CErrHandler;
class SettingsPage;
class SignalScan;
class DriveReadings;
class QScrollArea;
namespace display {
class GTGroupList;
}

// The window's controls, panes and timers. The window holds them privately; others see them only
// through frmMorvanel::Ui(), whose pointers cannot be re-seated.
struct frmMorvanelParts {
    // The client area: below the window's least size the bar and the pages keep that size and scroll.
    QScrollArea* pageScroll = nullptr;
    QWidget* canvas = nullptr;  // what scrolls: the bar, the page areas and the start-up picture
    DriveControl* Drive = nullptr;
    Cordalis* CordalisCtl = nullptr;  // the window's INI value control
    RegEdit* RegEditCtl = nullptr;    // the window's registry value control
    display::GTGroupList* GTList = nullptr;
    QWidget* picTest = nullptr;
    QWidget* picOptions = nullptr;
    QLabel* picMorvanelLogo = nullptr;
    QWidget* picCycle = nullptr;
    QWidget* picValveTrainBox = nullptr;
    QWidget* picConfiguration = nullptr;
    QWidget* picCycleConfiguration = nullptr;
    QWidget* picValveTrainConfiguration = nullptr;
    QWidget* picScreenConfiguration = nullptr;
    QWidget* picCheckInfo = nullptr;
    QTreeWidget* tvCheckInfo = nullptr;
    QWidget* picDatabase = nullptr;
    SettingsPage* picRegistry = nullptr;
    QWidget* picDrive = nullptr;
    QTreeWidget* tvDrive = nullptr;
    QTreeWidget* lvDrive = nullptr;

    // Timers of the test runs and the shell.
    QTimer* tmrCycleAnalog = nullptr;  // 250 ms signal scan
    QTimer* tmrChangeRPM = nullptr;    // 100 ms next speed step
    QTimer* tmrStopDrive = nullptr;    // 50 ms stop sequence
    QTimer* tmrPausedTest = nullptr;   // 200 ms pause dialog poll
    QTimer* tmrFlash = nullptr;        // 500 ms flashing items
    QTimer* tmrUnloadForm = nullptr;   // 1 ms deferred exit

};

// The window's own fields (the state of its navigation and start-up).
struct frmMorvanelFields {
    CErrHandler* mErrHandler = nullptr;
    SignalScan* Scan = nullptr;
    QString RegFileName;
    int16_t NextConfigPage = 0;
    int16_t LastConfigPage = 0;
    int16_t CheckInfoValveTrain = 0;
    bool OptionsSetUp = false;
    bool CheckInfoTreeLoaded = false;
    bool DriveTreeLoaded = false;
    bool TestPanesSetUp = false;
    bool AnalogTimerIdle = false;
    bool DatabaseInfoShown = false;
    bool DynamicDurationShown = false;
    bool LoadCompleted = false;  // Form_Load ran to its end
    bool ViewingDatabase = false;  // the Database page is shown
    int16_t MaxControls = 0;       // the most items a screen holds
};

class frmMorvanel : public QMainWindow, public core::Shell, public core::ToolWindowHost, private frmMorvanelParts, private frmMorvanelFields {
    Q_OBJECT
public:
    explicit frmMorvanel(QWidget* parent = nullptr);
    ~frmMorvanel() override;

    // The neighbouring subsystems the window calls (app/composition.cpp hands them in before
    // Form_Load). A port never handed in keeps the shell's default.
    void Use(ports::DriveOperation& p) { ports_.drive = &p; }
    void Use(ports::TestScreens& p) { ports_.screens = &p; }
    void Use(ports::CheckInfo& p) { ports_.checks = &p; }
    void Use(ports::TestRuns& p);
    void Use(ports::Database& p) { ports_.db = &p; }
    void Use(ports::DrivePage& p) { ports_.drivePage = &p; }
    void Use(ports::Printing& p) { ports_.print = &p; }
    const ports::Ports& Ports() const { return ports_; }
    // The shell's own defaults, for a port that hands part of its work back to the shell.
    ports::Ports DefaultPorts() const;

    // The controls and panes, and the window's fields, read-only.
    const frmMorvanelParts& Ui() const { return *this; }
    const frmMorvanelFields& Fields() const { return *this; }
    // The live signal scan the window runs (tmrCycleAnalog).
    SignalScan& SignalScanner() const { return *Scan; }

    // core::Shell
    void SetTestLock(bool on) override;
    void SetEditLock(bool on) override;
    void TestStateChanged() override;
    void StartTimer(core::ShellTimer timer) override;
    void StopTimer(core::ShellTimer timer) override;
    bool TimerActive(core::ShellTimer timer) const override;
    void SetTimerHandler(core::ShellTimer timer, std::function<void()> handler) override;
    void SetTimerInterval(core::ShellTimer timer, int ms) override;
    QString Caption() const override;
    void SetCaptionPart(core::CaptionPart part, const QString& words) override;
    QString CaptionPartWords(core::CaptionPart part) const override { return captionWords_.Words(part); }
    // The page's own part of the caption.
    void SetPageCaption(const QString& words) { SetCaptionPart(core::CaptionPart::Page, words); }
    void ShowMessage(const QString& text) override;
    QString Message() const override;
    QString CurrentPage() const override { return currentPage_; }
    QWidget* PageHost(const QString& page) const override;
    QWidget* Window() override { return this; }
    // core::ToolWindowHost: the bar and the page area right of it, on the screen.
    QRect NavigationBarRect() const override;
    QRect PageAreaRect() const override;
    CErrHandler* ErrorHandler() override { return mErrHandler; }
    void UnloadSplash() override;
    void Exit() override;

    // One row per item of the navigation bar. On a click the shell runs every row's checkChanges
    // (in table order; a page that is not shown has nothing to ask), then every row's leave, then
    // the clicked row's enter. A checkChanges that gives false (a save failed) ends the click there:
    // the page stays as it is and the item does not act.
    struct PageRow {
        enum class Kind {
            TestPage,     // shown in the test area
            OptionsPage,  // shown in the options area
            TestCommand,  // Start, Pause, Stop: tool windows and timers stay
            Command,      // Exit
        };
        QString caption;
        Kind kind;
        QWidget* host;  // the page's pane; nullptr for a command
        // `again`: the page was the one shown when its item was clicked.
        std::function<void(bool again)> enter;
        std::function<void()> leave;
        std::function<bool()> checkChanges;
    };
    const QList<PageRow>& PageTable() const { return pages_; }

    // Start-up and shut-down.
    void Form_Load();
    void tmrUnloadForm_Timer();
    void Form_Unload();
    // Windows' end of session: registers the run-once entry (the window then unloads as usual).
    void Form_QueryUnload(bool sessionEnding);
    // The end of the user's session (SIGTERM): open boxes and dialogs end, nothing is asked, and once
    // no box is open any more the window unloads as usual (the motor stopped, the port closed after
    // the stop, the backups written). Without logOff (SIGHUP, SIGQUIT) the same end, but no run-once
    // entry is written: the user's session goes on.
    void EndSession(bool logOff = true);
    // The window system went away (Qt ends the program on its way out): what needs no display runs
    // as at the session's end, with no event pumped and no box: the one stop's last command (which
    // the serial line carries without the display), the port closed, the settings and backups
    // written, and the end kept for the next start. Inside the program's exit (atExit) only the stop
    // and its record: the writers of the settings and backups are gone by then.
    void EndWithoutDisplay(bool atExit = false);
    // Ctrl+C: every open box ends with its Esc answer, then the window closes as its close box closes it.
    void Interrupt();
    void RunNextBoot(const QString& appName, const QString& cmdLine, bool thisUserOnly, bool runEveryBoot);
    void SaveAllDataFiles();
    // The motor may turn: a test under way, a speed commanded, or a stop and save not ended.
    bool MotorMayTurn() const;
    bool IsUnloaded() const { return unloaded_; }
    // Leaving while a test runs (or its stop sequence and save are under way) or the drive's
    // parameters are moved asks first (default No); true when nothing runs or the operator chose to
    // leave. Yes during a test stops the motor at once, before any save question.
    bool MayLeave();
    // A page's failure told once through the error handler; it never takes the program down.
    void ReportPageFailure(const std::exception& e);
    // The question's answer; false when it ended in a failure, which is told.
    bool AskedWithoutFailure(const std::function<bool()>& ask);
    // Every page's save question, as at Exit; false when a save failed (the action stops there).
    bool CheckChangesOfEveryPage();

    // Navigation.
    void LoadGroupList(bool runningTest);
    void GTList_ItemClick(const QString& caption);
    void SetupTestScreen(const QString& sScreen);
    void SetupOptionsScreen(const QString& sScreen);
    void SetupOptions();
    void SetupTest();
    void ClearMainWindows();
    bool CheckChangesRegInfo();

    // Layout.
    void Form_Resize();
    void picTest_Resize();
    void picOptions_Resize();
    void SizeDriveColumns();
    void PlaceLogo();

    // The 250 ms signal scan.
    void tmrCycleAnalog_Timer();

    // Keyboard stop.
    void FormKeyHandler(int keyCode, int shift) override;
    // Stop and Esc: the running or paused test ends (with its save question).
    void StopTestInHand();
    // Whether a click on the bar's item would act now (clicking) or the item is shown enabled: the
    // one place that asks the operation in hand for the bar, Start and Exit.
    bool BarItemActs(const QString& caption, bool clicking);
    // The bar's Stop and Pause act on a test under way, on a test page, with the drive (or without
    // one by choice, for Stop).
    bool StopActs();
    bool PauseActs();
    // The stop gestures, one list read by the hook and by the handlers: Esc; a click, a touch, or
    // Space or Enter with the focus on the bar's Stop or a tool box's Stop; the bar's Pause where it
    // stops the drive; a double-click on the window's own surface (one stop pass); the pause window's
    // "Abort Test". What the input would do now, judged on the widget under it or with the focus.
    enum class StopGestureKind { None, Stop, PauseWithStop, StopPass, AbortPaused };
    StopGestureKind StopGestureOf(QObject* receiver, const QEvent& event);
    StopGestureKind ButtonGesture(const QWidget* w);
    // The bar's Stop or a tool box's Stop (Enter on it acts as Space does).
    bool IsStopButton(const QWidget* w);
    // Input held during an exchange: a stop gesture is armed at once (flags and timers only); the
    // held input itself comes later and finds the stop under way.
    bool StopGesture(QObject* receiver, const QEvent& event);
    // Input that passes the input gate whatever is in hand: the stop gestures and the bar's Exit
    // (which asks as it always does); the close box is a close message, which the gate never holds.
    bool FreeInput(QObject* receiver, const QEvent& event, const QWidget* target);
    // The test's own controls while it is in hand: its page, its tool boxes, the pause window and
    // the bar's Stop and Pause.
    bool TestControl(const QWidget* target) const;
    // A double-click on the window's own surface: one pass of the stop sequence, which then goes on
    // until the drive confirms.
    // Stop, Esc, a tool box's Stop: the test in hand stops.
    void ArmStop();
    // The keys of a running test: Pause's own key, and the window key between a test page and its
    // tool box.
    void BuildTestKeys();
    // The window's double-click: a stop whether or not a test is in hand.
    void StopFromGesture();

    // Geometry in twips (the window's outer size and position).
    double TwipsLeft() const;
    double TwipsTop() const;
    double TwipsWidth() const;
    double TwipsHeight() const;
    // The outer size, in twips, the bar and the pages are laid out for: the window's, or the least
    // size while they scroll.
    QSizeF LayoutTwips() const;
    // Shrinks and moves the window, in its normal state, so that its frame stands whole on the
    // screen's work area.
    void KeepFrameOnScreen();

signals:
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    core::CaptionWords captionWords_;  // the caption's parts: the page's, and the test runs' words
    void BuildPanes();
    void BuildTimers();
    void BuildScan();
    void BuildPageTable();
    const PageRow* FindPage(const QString& caption) const;
    QTimer* TimerOf(core::ShellTimer timer) const;
    // The page procedures the table's rows call.
    void EnterCycle();
    void EnterValveTrain();
    void EnterConfiguration();
    // The last test page's record; on Check Info again, the other one.
    void EnterCheckInfo(bool again);
    void EnterDatabase();
    void EnterEditReg();
    void EnterDrive();
    void StartTest();
    void PauseTest();
    void ExitProgram();

    ports::Ports ports_;
    struct ShellPorts;  // the defaults of the ports no subsystem provides
    std::unique_ptr<ShellPorts> defaults_;
    std::unique_ptr<QObject> typedText_;  // every box keeps what it is typed, or says why not
    QList<PageRow> pages_;
    QString currentPage_;
    std::array<std::function<void()>, 6> timerHandlers_;
    DriveReadings* driveReadings_ = nullptr;
    void ShowSatellites(bool show);
    // Places the window at the saved geometry and shows it (maximised when it was).
    void PlaceWindow();
    // After a failed load: the window placed and laid out, and an Exit on the bar.
    void KeepAWayOut();
    bool placed_ = false;
    // The frame's margins the window was last fitted and laid out for: whenever the window manager's
    // frame becomes known or changes, the frame is fitted again and the layout follows.
    QMargins fittedFrame_;
    QLabel* messageBar_ = nullptr;  // in the status bar, made with the first message
    bool messageShown_ = false;
    QSize laidOutFrame_;  // the frame's size the bar and the pages were last laid out for
    void FitWhenFramed();
    // What the window manager's frame adds around the inner area, as the window system tells it now
    // (what the widget holds of it may be older), and the size it adds.
    QMargins FrameMargins() const;
    QSize FrameExtra() const;
    QStringList damagedBackups_;    // backup names of data files found damaged: their good backups are held
    // A data file found damaged: its refilled form replaces no backup, now or in a later session.
    void DamagedAtLoad(const QString& backupName, const QString& why = QString());
    // Tells each data file with a good backup that is missing, or whose backup's hold lost its marker:
    // the backup stays until the file is saved.
    void TellLostFilesAndHolds();
    void TellHolds();
    // The start-up's steps, in the order Form_Load runs them.
    void StartErrorLog();
    void KeepBackupsOfDataFiles();
    void SetDatabaseZoom();
    void ReadRegistry();
    void ReadSettingsFile();
    void PlaceWindowAndNameBoardFile();
    void InitializeBoard();
    void SwitchOutputsOff();
    void SetupDriveAtStart();
    void ReadDriveParameters();
    void ReadCycleConfigurations();
    void ReadValveTrainConfigurations();
    void ReadTestScreen();
    void OpenRegistryPage();
    void LoadBar();
    void SetupDesignScreen();
    void ShowLogoAndFreeTheBar();
    // A damaged settings file held and kept aside before it is read; throws when a readable one cannot be kept.
    // False when the settings file cannot be read nor moved aside: it is then neither read nor written.
    bool KeepDamagedSettingsAside();
    // A damaged cycle configuration file held and kept aside before it is read; false when it is
    // not to be read.
    bool KeepDamagedCycleFileAside();
    // What is wrong with a data file at start-up (what `damageOf` finds, else the keys it lacks that
    // its good copy holds), its backup held when anything is; `foreign`: it is no file of its kind.
    QString DamageAtLoad(const QString& backupName, const QString& path, QString (*damageOf)(const QString&),
                         bool (*ofItsKind)(const QString&), bool* foreign);
    // The data file read by `read` unless it is not to be read (`mayRead` false: it could not be kept
    // aside); false, and the file noted as not read, when it was not read.
    bool ReadDataFile(const QString& backupName, const QString& path, bool mayRead, const std::function<bool()>& read);
    // After the steps: the holds and what an earlier run could not tell before it ended.
    void TellWhatEarlierRunsLeft();
    bool unloaded_ = false;
    bool closeDeferred_ = false;   // a close that came inside a drive exchange, retried after it
    qint64 closeCameAt_ = -1;      // when that close came
    bool leaveDecided_ = false;    // the close's questions are answered: the window unloads
    common::FreeStackRun exitRun_;    // Exit clicked inside a wait: taken once it has returned
    common::FreeStackRun unloadRun_;  // the unload follows the return of the waits on the stack
    bool leaveConfirmed_ = false;  // the operator chose to leave during work
    bool asking_ = false;
    bool sessionEnding_ = false;   // the user's session ends: the window unloads without questions
    bool logOff_ = false;          // that end is the user's log-off: the run-once entry is written
    // A leave that did not happen (a save failed): the next leave asks again, and a test whose motor
    // the leave stopped ends through the stop sequence.
    void LeaveRefused();
    // The operator leaves (Exit, the close box, the question's Yes, the unload), or no longer does: a
    // stop's poll of a silent drive then ends at once, so that the way out is answered at once.
    void SetLeaving(bool on);
    // The unload's flag raised: every wait ends, and the test in hand keeps its stop asked even if
    // leaving is refused afterwards.
    void RaiseUnloading();
    void CloseWhenNoBoxIsOpen();
    // The shut-down's steps that need no display: the settings written, the board closed, the
    // drive's last stop through the one stop and its port closed, the backups.
    void ReleaseAndSave();
    // The one stop's last command and the port closed; false when the drive did not confirm it.
    bool LastStopAndClose();
    bool lastStopConfirmed_ = true;
    // A close that came inside a drive exchange, retried once the exchange has ended.
    void DeferCloseAfterExchange();
    bool inLoad_ = false;
    bool registryRead_ = false;  // unload writes back only what was read
    bool settingsRead_ = false;
};
