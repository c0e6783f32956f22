#pragma once
// The whole program under a private X server on the simulated rig, driven by an operator's real
// window-system input: XTEST key and button events, the close message a window manager sends
// (WM_DELETE_WINDOW) and SIGTERM. It watches the rig's telegram log for the stop command and the
// rig's shared block for the motor speed. Used by the whole-program test and its benchmark.
#include "programrun.h"
#include "programtime.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <random>

class OperatorSession {
public:
    // SpaceOnStop: Space with the focus on the tool box's Stop (put there by a click on its RPM entry
    // and Tab). ToolBoxClose: the tool box's close box, then its Stop, which must still be there.
    // NextThenMove: a click on the tool box's Next with the pointer moved away at once; the step's
    // speed command takes the place of the stop command, and Esc then ends the test.
    // Hangup, Quit: SIGHUP (the terminal it was started from closed) and SIGQUIT. DisplayLost: the X
    // server killed under the program.
    enum class Input { Escape, StopButton, CloseBox, Terminate, SpaceOnStop, ToolBoxClose, NextThenMove, Hangup, Quit,
                       DisplayLost };
    // The input ends the program.
    static bool Ends(Input input);
    static const char* Name(Input input);

    // With a window manager (openbox) when one is installed and asked for.
    explicit OperatorSession(bool windowManager);
    ~OperatorSession();
    OperatorSession(const OperatorSession&) = delete;
    OperatorSession& operator=(const OperatorSession&) = delete;

    // Xvfb could not start (or has no XTEST): the caller skips.
    static bool XAvailable(QString* why);
    // Starts X, the rig and the program, and shows the cycle page; false with the reason.
    bool Start(QString* why);
    // Starts a manual test and waits until the drive is commanded.
    bool StartTest(QString* why);

    struct Outcome {
        qint64 stopMs = -1;      // from the input to the stop command at the rig; -1: none in time
        qint64 questionMs = -1;  // the close box: from the input to the question
        bool insideRead = false; // the input came inside a speed read
        bool ended = false;      // the program ended (close box, SIGTERM)
        bool atRest = false;     // the motor came to rest (and the test was stopped)
        bool asked = false;      // a "Leave now" question was asked
        int readsBeforeStop = 0; // read telegrams the rig got from the input to the stop command
        bool toolBoxKept = true; // ToolBoxClose: the tool box and its Stop were still shown after the close
        int exitCode = -1;       // the program ended with this code
        QStringList kept;        // what the program's end kept for the next start ("Untold <key>.txt")
    };
    // From the next trial on, the drive leaves its parameter reads unanswered from just before the
    // input until the stop command came (each read then waits out all its attempts), and every
    // input comes inside such a read.
    void SetSilentReads(bool on) { silentReads_ = on; }
    // At a random moment (half of them inside a speed read), gives the input and waits up to boundMs
    // for the stop command; then for the question, the end and the rest as the input calls for.
    Outcome Trial(Input input, std::mt19937& rng, int boundMs);
    bool ProgramRunning() const;
    QString Diagnostics();

    // Before Start: the program shows its own message boxes, open until input closes them.
    void UseRealBoxes() { run_.SetEnv(QStringLiteral("MORVANEL_DIALOG_SCRIPT"), QString()); }
    // Before Start: lines added to the program's settings file.
    void AddSettings(const QByteArray& lines) { settings_ += lines; }
    // During a test: the rig's line cut both ways, then Esc; every box left open. Then the line given
    // back with the box still open, and the box closed by Esc once the motor rests.
    struct CutOutcome {
        qint64 toldMs = -1;              // from Esc to the caption saying the drive does not answer
        qint64 stopAfterCutMs = -1;      // Alarm, StepsEnd: from the cut to the first stop telegram
        bool boxShown = false;           // a message box came while the line was cut
        qint64 stopAfterGiveBackMs = -1; // from the line given back to a stop telegram at the drive
        bool atRestUnderBox = false;     // the motor came to rest with the box still open
        bool ended = false;              // the box closed, the test ended
    };
    CutOutcome CutLineTrial(int toldBoundMs);
    // The same with the stop asked otherwise, or coming by itself: the tool box's Stop clicked after
    // the cut; Alarm: the line cut once the motor turns at cutAtRpm (its readings taken meanwhile),
    // and the alarm's stop left to come; StepsEnd: the line cut once the motor turns at cutAtRpm and
    // the next speed command (the one after the last step) and the read after it reached the drive.
    // For these two, told is timed from the first stop telegram that met the cut line.
    enum class StopBy { Escape, ToolBoxStop, Alarm, StepsEnd };
    CutOutcome CutLineTrial(StopBy by, int toldBoundMs, double cutAtRpm = 0);

    // Every reply dropped for silentMs during a test (the line cut and given back): when every read-out
    // of a drive reading shown (the tool box's, the screen's) came to show it stale, and whether the
    // caption told the speed unknown meanwhile; then whether they all show fresh readings again once
    // the replies come back. (A drive that leaves only its reads unanswered still gives its speed in
    // every control reply: that speed is current, and the drive is not told silent.)
    struct SilenceOutcome {
        qint64 allMarkedMs = -1;  // from the first dropped reply on; -1: some never marked
        QStringList readouts;     // the read-outs judged
        QStringList unmarked;     // those never marked
        QStringList strips;       // the strip charts' newest points meanwhile ("current:<x>", "old:<x>")
        bool told = false;        // the caption said the speed is unknown
        bool currentAgain = false;
    };
    SilenceOutcome DroppedRepliesTrial(int silentMs);
    // Esc with an answering drive at speed: ACT RPM against the motor at each look until it rests.
    struct ActRpmOutcome {
        int looks = 0;
        int zeroWhileTurning = 0;  // ACT RPM read 0 while the motor turned above 100 RPM
        double fastestAtZero = 0;
        bool atRest = false;
    };
    ActRpmOutcome ActRpmAtStopTrial();
    // The tool box's next step clicked; false without one.
    bool NextStep();
    // Waits until the motor turns at rpm or more.
    bool WaitMotorAbove(double rpm, int timeoutMs);
    // A drive page command from its menu (a right click on the parameter list), then, inside it, the
    // bar's Cycle and Start clicked where they stand.
    enum class DriveCommand { DownloadAll, UploadAll, FeedbackOn };
    struct CommandOutcome {
        bool ran = false;             // the command's telegrams came and the bar came back after them
        bool clickedWhileLocked = false;  // the bar showed locked when Cycle was clicked
        int speeds = 0;               // speed commands the rig got from the command on
        int speedsBeforeLast = 0;     // of them, before the command's last parameter telegram
        int writes = 0;               // parameter writes and reads the rig got from the command on
        int reads = 0;
    };
    CommandOutcome CommandThenCycleAndStart(DriveCommand command, QString* why);

    // Download All Groups with group 0 shown; inside it a double-click on the value of "003 Local
    // Reference", "12.5" typed and Enter. What the drive got for 003, what the page shows and what the
    // parameter file holds afterwards.
    struct EditOutcome {
        bool ran = false;
        QStringList driveValues;  // every value written to 003 during the download, as raw numbers
        QString pageValue;        // the page's value of 003 afterwards
        QString fileValue;        // the parameter file's value of 003 (empty: the factory default)
    };
    EditOutcome EditInsideDownloadAll(QString* why);

    // Download All Groups from the drive page's menu; after 20 parameter writes, the line cut when
    // asked, then the leave: the bar's Exit or the close box (the script answers Yes to the question),
    // or SIGHUP (no question). The parameters that reached the line (or the cut line) after the leave
    // was decided, whether the program ended, and what it kept for the next start.
    enum class LeaveBy { Exit, CloseBox, Hangup };
    struct LeaveOutcome {
        bool underWay = false;     // the download ran and the leave was decided inside it
        int parametersAfter = -1;  // distinct parameters on the line from the decision on
        QStringList linesAfter;    // their lines of the rig's log
        int writesBefore = 0;      // parameters written before it
        bool ended = false;
        QString kept;              // the download's record for the next start
    };
    LeaveOutcome LeaveDuringDownloadAll(LeaveBy by, bool cutLine, QString* why);

    // During a test, the rig's line cut, then the leave by the close box or the bar's Exit: at once, or
    // (stopFirst) after Esc once the caption says the drive does not answer and Exit is offered, the
    // stop sequence polling the silent drive; or (afterWatchStop) once the run's watch has stopped the
    // test for the lost line. The script answers Yes to the question and OK to every box.
    struct CutLeaveOutcome {
        qint64 questionMs = -1;  // from the leave input to the leave question
        qint64 toldMs = -1;      // from the input to the box that says the stop is not confirmed
        qint64 endedMs = -1;     // from the input to the program's end
        bool stopMetCut = false; // a stop telegram met the cut line after the input
        QString told;            // that box's text
    };
    CutLeaveOutcome LeaveOnCutLine(LeaveBy by, bool stopFirst, bool afterWatchStop, int boundMs);

    // The folder the program runs in: its files before a start and after an exit.
    ProgramRun& Run() { return run_; }
    // The bar's Exit clicked; false with the reason when the program did not end.
    bool ExitByTheBar(QString* why);
    // The program started again in the same folder, up to its bar.
    bool StartAgain(QString* why);
    // The program started again in the same folder, until a message box of its start-up shows.
    bool StartAgainUntilABox(QString* why);

private:
    void Poll();
    int RigLines();  // reads the rig's log; the number of its lines so far
    bool StopSince(int line) const;
    bool Wait(const std::function<bool()>& done, int timeoutMs);
    double MotorRpm();
    bool Click(const QString& key);
    // The drive page's menu entry chosen (a right click on the parameter list, a click on the entry),
    // and the command's first parameter telegrams seen: the rig log's line it began at, or -1.
    int MenuCommandUnderWay(const QString& entry, QString* why);
    // After a drive command: a while (1.5 s) for a test that input kept during it would start (a test
    // running, or a speed command in the rig's log from line `from` on); the log read to its end after.
    void WaitForAKeptStart(int from);
    // The tool box's Stop gets the focus by real input; false when it did not.
    bool FocusToolBoxStop();
    QString NextKey() const;  // the report's key of the tool box's Next button
    void ToggleRigSilence();  // SIGUSR1 to the rig
    void ToggleRigLine();     // SIGURG to the rig: the line cut or given back
    void SignalRig(int signal);

    QProcess xvfb_;
    QProcess wm_;
    bool withWm_;
    bool silentReads_ = false;
    QString display_;
    ProgramRun run_;
    QString out_;
    QMap<QString, QPoint> buttons_;
    QMap<QString, QPoint> seen_;  // where each button stood when last shown enabled
    QMap<QString, unsigned long> others_;  // the other windows' X ids by class
    // The program (another process) reports a shown window with words of its own: a box or a notice.
    // The session opens no dialog itself.
    bool BoxOpen() const { return boxOpen_; }
    bool boxOpen_ = false;
    unsigned long boxWindow_ = 0;          // the X id of the box shown, when one is
    QMap<QString, QString> focus_;         // what has each window's focus, by class
    QMap<QString, bool> exposed_;          // each shown window, by class: drawn on the screen
    // Every shown window drawn where the window manager put it: a click then lands where it was aimed.
    bool AllExposed() const;
    QMap<QString, QString> values_;        // the drive list's values by parameter number
    QMap<QString, bool> readouts_;         // read-outs of drive readings: marked stale
    QMap<QString, QString> strips_;        // strip charts: their newest point (none, current, old)
    double actRpm_ = -1;                   // the tool box's ACT RPM; -1: not shown
    QByteArray settings_;
    unsigned long window_ = 0;
    bool running_ = false;
    bool loaded_ = false;  // the program's start-up ran to its end
    bool stopped_ = false;
    int kept_ = 0;  // clicks and keys the program keeps for later
    QStringList rigLog_;
    qint64 rigBytes_ = 0;
    // The trials' time: the program's wait for a processor is left out.
    programtime::Timer clock_;
};
