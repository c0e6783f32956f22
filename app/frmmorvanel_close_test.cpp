// Leaving the program: the window's close inside a drive exchange, and the question when a test or a
// transfer of the drive's parameters is under way.
#include "app/frmmorvanel.h"

#include "app/startup.h"

#include "common/clock.h"
#include "common/stopkey_testing.h"
#include "common/modal.h"
#include "common/operation.h"
#include "common/testing.h"
#include "common/vberror.h"
#include "core/runkeeper_testing.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/testdrive.h"
#include "core/basmorvanel.h"
#include "core/frmsplashmessage.h"
#include "core/leftuntold.h"
#include "drive/driveparameters.h"
#include "drive/drivetransfer.h"
#include "drive/fakedrivelink.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "platform/serial/fakeseriallink.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

using namespace basMorvanel;

namespace {

// The stop sequence's ways in stand for the sequence: they send the window's drive its stop, and
// say when they do (inSequence), so that a stop sent around them is seen.
struct LeavingRuns : ports::TestRuns {
    bool unconfirmed = false;
    bool unloadThrows = false;  // clearing the tool windows away ends in a run-time error
    QString question;  // the test's own leave question (stopping, run-on, paused)
    QPointer<DriveControl> drive;
    bool inSequence = false;
    int leaveStops = 0;
    QList<bool> lastStops;  // the `commanded` of each last stop
    QList<ports::StopReason> stopsAsked;
    bool report = false;  // each stop asked and last stop written to standard error as it comes
    void RequestStop(ports::StopReason reason, const QString&) override {
        stopsAsked << reason;
        if (report) std::fprintf(stderr, "stop asked: %d\n", static_cast<int>(reason));
    }
    void Send() {
        if (!drive) return;
        inSequence = true;
        // From its stop on the line is the sequence's, as the runs answer the control.
        drive->SetStopHoldsLine([] { return true; });
        drive->StopDrive(common::TestStopKey());
        inSequence = false;
    }
    void StopForLeaving() override {
        ++leaveStops;
        Send();
    }
    bool LastStop(bool commanded) override {
        lastStops << commanded;
        if (report) std::fprintf(stderr, "last stop: %d\n", commanded ? 1 : 0);
        if (commanded || unconfirmed) Send();
        return !unconfirmed;
    }
    bool StopUnconfirmed() const override { return unconfirmed; }
    QString LeaveQuestion() const override { return question; }
    void UnloadToolWindows() override {
        if (unloadThrows) throw common::VbError(91, QStringLiteral("Object variable not set"));
    }
};
struct LeavingDrive : ports::DriveOperation {
    bool transferRunning = false;
    bool realTransfer = false;  // the window tells the drive subsystem's transfer itself
    bool saveThrows = false;  // the page's save question ends in a run-time error
    bool saveCancelled = false;  // the page's save question answered Cancel: the window stays
    QStringList transferTold;    // "leave" and "stay", as the window tells the transfer
    void LeaveDuringTransfer() override {
        transferTold << QStringLiteral("leave");
        if (realTransfer) drive::DriveTransfer::Leave();
    }
    void StayDuringTransfer() override {
        transferTold << QStringLiteral("stay");
        if (realTransfer) drive::DriveTransfer::Stay();
    }
    QList<bool> exitingAsked;  // Exiting, each time the question is asked
    bool TransferRunning() const override { return realTransfer ? drive::DriveTransfer::AnyRunning() : transferRunning; }
    bool CheckForChangesToDriveDatabase() override {
        exitingAsked << Exiting;
        if (saveThrows) throw common::VbError(75, QStringLiteral("Path/File access error"));
        return !saveCancelled;
    }
};

class Leaving : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        testing_support::CopyTree(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        ResetRunState();
        AppPath = dir.path();
        basMorvanelSerial::ResetLinkState();
    }
    void TearDown() override {
        basMorvanelSerial::ResetLinkState();
        ResetRunState();  // a window unloaded here leaves Exiting and FormUnloading set
    }
    std::unique_ptr<frmMorvanel> Load() {
        auto f = std::make_unique<frmMorvanel>();
        f->Use(runs);
        f->Use(drive);
        f->Form_Load();
        runs.drive = f->Ui().Drive;
        runs.leaveStops = 0;
        runs.lastStops.clear();
        return f;
    }
    // The window's drive on the link the test installed.
    static bool OpenDrive(frmMorvanel& f) {
        f.Ui().Drive->setDriveConnected(true);
        f.Ui().Drive->setCommPort("1");
        f.Ui().Drive->setDriveAddress("01");
        return f.Ui().Drive->OpenSerialPort();
    }
    static void Click(frmMorvanel& f, const char* caption) { f.Ui().GTList->ClickItem(QString::fromLatin1(caption)); }
    // The window's drive on a line that is cut: nothing answers (stopSends counts the stop's sends).
    std::shared_ptr<serial::FakeSerialLink> CutLine(int* stopSends = nullptr) {
        auto link = std::make_shared<serial::FakeSerialLink>();
        const QByteArray stop = basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0);
        link->SetResponder([stop, stopSends](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            if (stopSends && t == stop) ++*stopSends;
            return std::nullopt;
        });
        DriveControl::SetLinkFactory([link] { return link; });
        return link;
    }
    // One case's window gone and the run, the link and the leave back as before it.
    void EndCase(std::unique_ptr<frmMorvanel>& f) {
        runs.question.clear();
        f.reset();
        basMorvanelSerial::ResetLinkState();
        core::TestRun().Ended();
        FormUnloading = Exiting = false;
    }

    QTemporaryDir dir;
    dialogs::ScopedScriptedDialogs dialogs;
    LeavingRuns runs;
    LeavingDrive drive;
};

}  // namespace

// The window's close inside a drive exchange (a read that takes line time and lets events run), by
// the close box (a close event on the window, as the window system sends it) and by Exit's unload
// timer: the window unloads only once the exchange has ended, the stop command goes out after the
// close with the port still open, and the port closes after it. Leaving while a test runs asks first.
TEST_F(Leaving, CloseInsideADriveExchangeStopsTheMotorAndClosesThePortAfterTheStop) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    testdrive::ScriptedDrive driveAnswers;
    driveAnswers.values[515] = 0;
    driveAnswers.values[517] = 1000000;  // 1000 RPM
    auto link = std::make_shared<serial::FakeSerialLink>();
    struct Sent {
        QByteArray telegram;
        bool portOpen;
        bool unloaded;
    };
    QList<Sent> sent;
    bool unloaded = false;
    link->SetResponder([&](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
        sent << Sent{t, link->PortOpen(), unloaded};
        auto reply = driveAnswers.Answer(t);
        if (reply) reply->delayMs = 30;  // the drive answers after 30 ms of a 50 ms attempt
        return reply;
    });
    DriveControl::SetLinkFactory([link] { return link; });
    const QByteArray stop = basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0);
    struct Case {
        const char* what;
        bool exitTimer;    // Exit's unload timer, else the close box
        bool testRunning;  // asks first (answered Yes)
        bool unconfirmed;  // the stop sequence had not been confirmed
    };
    for (const Case& c : {Case{"close box, motor stopping", false, false, false},
                          Case{"close box, test running", false, true, false},
                          Case{"Exit after an unconfirmed stop", true, false, true}}) {
        SCOPED_TRACE(c.what);
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        // A test running, or its stop under way with the motor commanded: the runs' own question.
        c.testRunning ? core::TestRun().Running() : core::TestRun().Stopping();
        runs.unconfirmed = c.unconfirmed;
        runs.question = c.testRunning ? QString()
                        : c.unconfirmed ? QStringLiteral("The drive does not confirm the stop command!\r\n"
                                                         "Leave now, with the oil pump left on, and lose the test?")
                                        : QStringLiteral("The motor is stopping.\r\nLeave now and lose the test?");
        unloaded = false;
        bool unloadedInsideTheExchange = false;
        QObject::connect(f.get(), &frmMorvanel::Unloaded, [&] {
            unloaded = true;
            unloadedInsideTheExchange = basMorvanelSerial::ExchangeInProgress();
        });
        dialogs.Clear();
        sent.clear();
        bool closed = false;
        clock.onIdle = [&](qint64) {
            if (closed || !basMorvanelSerial::ExchangeInProgress()) return;
            closed = true;
            if (c.exitTimer) f->tmrUnloadForm_Timer();  // the unload timer's tick inside the exchange's wait
            else QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
        };
        const qint64 readStart = clock.NowMs();
        f->Ui().Drive->ReadRPMNow();  // the read during which the window is closed
        for (int i = 0; i < 20 && !unloaded; ++i) QCoreApplication::processEvents();
        clock.onIdle = nullptr;
        ASSERT_TRUE(closed);
        ASSERT_TRUE(unloaded);
        EXPECT_FALSE(unloadedInsideTheExchange);  // the close waited for the read to end
        EXPECT_FALSE(f->isVisible());
        EXPECT_LT(clock.NowMs() - readStart, 5000);  // neither the read nor the stop hung
        // The read ran to its end before anything unloaded; then the stop, with the port open.
        ASSERT_GE(sent.size(), 2);
        EXPECT_EQ(sent.first().telegram.size(), basMorvanelSerial::kLongLength);
        EXPECT_FALSE(sent.first().unloaded);
        int stopAt = -1;
        for (int i = 0; i < sent.size(); ++i)
            if (sent.at(i).telegram == stop && stopAt < 0) stopAt = i;
        ASSERT_GT(stopAt, 0) << "no stop telegram after the close";
        EXPECT_TRUE(sent.at(stopAt).portOpen);
        EXPECT_FALSE(link->PortOpen());  // closed after the stop went out
        EXPECT_TRUE(f->Ui().Drive->StopHoldsLine());  // nothing is commanded after the stop
        const QStringList texts = dialogs.MessageTexts();
        EXPECT_EQ(texts.filter(c.testRunning ? QStringLiteral("Leave now, stop the motor and lose the test?") : runs.question).size(), 1)
            << texts.join('|').toStdString();
        if (c.testRunning) {
            const dialogs::Record question = dialogs.MessageBoxes().first();
            EXPECT_EQ(question.style, dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2);
        }
        // The last stop went through the stop sequence, which tells what it found.
        EXPECT_EQ(runs.lastStops, QList<bool>{true});
        f.reset();
        basMorvanelSerial::ResetLinkState();
        core::TestRun().Ended();
        FormUnloading = Exiting = false;
        runs.unconfirmed = false;
        runs.question.clear();
    }
    DriveControl::SetLinkFactory(nullptr);
}

// The close box at a random moment of a run of speed reads, with a drive that answers late, slowly
// or not at all: whatever the moment, a stop telegram goes out after the close with the port open,
// and the port is closed after it. Replay a seed with MORVANEL_CLOSE_SEED=N.
TEST_F(Leaving, CloseAtARandomMomentOfTheReadsAlwaysStopsTheMotorFirst) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    testdrive::ScriptedDrive driveAnswers;
    driveAnswers.values[515] = 0;
    driveAnswers.values[517] = 1000000;
    auto link = std::make_shared<serial::FakeSerialLink>();
    std::mt19937 rng;
    struct Sent {
        QByteArray telegram;
        bool portOpen;
        bool afterClose;
    };
    QList<Sent> sent;
    bool closed = false;
    link->SetResponder([&](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
        sent << Sent{t, link->PortOpen(), closed};
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind == 0) return std::nullopt;  // silent
        auto reply = driveAnswers.Answer(t);
        if (reply) reply->delayMs = kind < 3 ? 45 : std::uniform_int_distribution<int>(2, 30)(rng);
        return reply;
    });
    DriveControl::SetLinkFactory([link] { return link; });
    const QByteArray stop = basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0);
    const QByteArray only = qgetenv("MORVANEL_CLOSE_SEED");
    const int first = only.isEmpty() ? 1 : only.toInt(), last = only.isEmpty() ? 60 : first;
    for (int seed = first; seed <= last; ++seed) {
        SCOPED_TRACE(seed);
        rng.seed(static_cast<unsigned>(seed));
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        core::TestRun().Stopping();
        bool unloaded = false;
        QObject::connect(f.get(), &frmMorvanel::Unloaded, [&] { unloaded = true; });
        sent.clear();
        closed = false;
        int idles = 0;
        const int closeAt = std::uniform_int_distribution<int>(0, 60)(rng);
        clock.onIdle = [&](qint64) {
            if (closed || idles++ < closeAt) return;
            closed = true;
            QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
        };
        for (int i = 0; i < 8 && !unloaded; ++i) {
            f->Ui().Drive->ReadRPMNow();
            QCoreApplication::processEvents();
        }
        if (!closed) {  // the reads ended first: the close comes between exchanges
            closed = true;
            QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
        }
        for (int i = 0; i < 20 && !unloaded; ++i) QCoreApplication::processEvents();
        clock.onIdle = nullptr;
        ASSERT_TRUE(unloaded);
        int stopAt = -1;
        for (int i = 0; i < sent.size() && stopAt < 0; ++i)
            if (sent.at(i).telegram == stop && sent.at(i).afterClose) stopAt = i;
        ASSERT_GE(stopAt, 0) << "no stop telegram after the close";
        EXPECT_TRUE(sent.at(stopAt).portOpen);
        EXPECT_FALSE(link->PortOpen());
        f.reset();
        basMorvanelSerial::ResetLinkState();
        core::TestRun().Ended();
        FormUnloading = Exiting = false;
    }
    DriveControl::SetLinkFactory(nullptr);
}

// Leaving while a test runs or the drive's parameters are moved is refused when the operator answers
// No (the default): the window stays, and an Exit under way is called off. Yes unloads it.
TEST_F(Leaving, LeavingDuringWorkAsksAndNoKeepsTheWindow) {
    struct Case {
        bool testRunning;
        bool transfer;
        const char* question;
        bool paused = false;  // a real-time test paused with the drive stopped (the stop sequence has ended)
        bool saving = false;  // the save question of a stopped test: the phase says Ended, the test is in hand
    };
    for (const Case& c : {Case{true, false, "Leave now, stop the motor and lose the test?"},
                          Case{false, true, "Leave now and leave the drive partly written?"},
                          Case{false, false, "Leave now, stop the motor and lose the test?"},
                          Case{false, false, "The test is paused; the motor is at rest.\r\nLeave now and lose the test?", true},
                          Case{false, false, "The motor is at rest.\r\nLeave now and lose the test?", false, true}}) {
        SCOPED_TRACE(c.question);
        auto f = Load();
        ASSERT_TRUE(f->Fields().LoadCompleted);
        // Running, paused at rest, a transfer between tests, or else the stop sequence under way.
        if (c.testRunning) core::TestRun().Running();
        else if (c.paused) core::TestRun().PausedAtRest();
        else if (c.transfer || c.saving) core::TestRun().Ended();
        else core::TestRun().Stopping(false);
        std::optional<common::Operation> ending;
        if (c.saving) ending.emplace(common::OperationKind::Test);
        runs.question = c.paused || c.saving ? QString::fromLatin1(c.question) : QString();
        drive.transferRunning = c.transfer;
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbNo);
        EXPECT_FALSE(f->close());
        EXPECT_FALSE(f->IsUnloaded());
        dialogs.QueueAnswer(dialogs::vbNo);
        Click(*f, "Exit");
        EXPECT_FALSE(Exiting);
        EXPECT_FALSE(f->Ui().tmrUnloadForm->isActive());
        // Exit's unload timer that finds work under way asks too; No calls the exit off.
        dialogs.QueueAnswer(dialogs::vbNo);
        f->tmrUnloadForm_Timer();
        EXPECT_FALSE(FormUnloading);
        EXPECT_FALSE(f->IsUnloaded());
        // The operator stays: a stop's polls of a silent drive run whole again.
        EXPECT_FALSE(f->Ui().Drive->Leaving());
        ASSERT_EQ(dialogs.MessageTexts().filter(c.question).size(), 3);
        EXPECT_EQ(dialogs.MessageBoxes().first().style,
                  dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2);
        dialogs.QueueAnswer(dialogs::vbYes);
        EXPECT_TRUE(f->close());
        EXPECT_TRUE(f->IsUnloaded());
        core::TestRun().Ended();
        drive.transferRunning = false;
        runs.question.clear();
    }
}

// Yes to leaving during a transfer tells the transfer to stop at its next parameter; a save question
// answered Cancel after it keeps the window, and the transfer is told to go on (else it would end
// untold with the program still there), by Exit and by the close box alike.
TEST_F(Leaving, ALeaveCalledOffAfterItsYesLetsTheTransferGoOn) {
    for (const bool exitClicked : {true, false}) {
        SCOPED_TRACE(exitClicked ? "Exit" : "close box");
        auto f = Load();
        core::TestRun().Ended();
        drive.transferRunning = true;
        drive.saveCancelled = true;
        drive.transferTold.clear();
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbYes);
        if (exitClicked) Click(*f, "Exit");
        else EXPECT_FALSE(f->close());
        ASSERT_EQ(dialogs.MessageTexts().filter("Leave now and leave the drive partly written?").size(), 1);
        EXPECT_FALSE(f->IsUnloaded());
        EXPECT_EQ(drive.transferTold, (QStringList{"leave", "stay"}));
        // Yes with nothing called off: told to stop, never to go on.
        drive.saveCancelled = false;
        drive.transferTold.clear();
        dialogs.QueueAnswer(dialogs::vbYes);
        EXPECT_TRUE(f->close());
        EXPECT_EQ(drive.transferTold, QStringList{"leave"});
        drive.transferRunning = false;
        EndCase(f);
    }
}

// Download All runs; Exit or the close box, Yes to leaving, then a save question answered Cancel: the
// window stays, and the download goes on to its end and says "Download finished.", every parameter
// written.
TEST_F(Leaving, DownloadAllGoesOnToItsEndAfterALeaveCalledOff) {
    for (const bool exitClicked : {true, false}) {
        SCOPED_TRACE(exitClicked ? "Exit" : "close box");
        auto f = Load();
        core::TestRun().Ended();
        drive.realTransfer = true;
        drive.saveCancelled = true;
        drive.transferTold.clear();
        dialogs.Clear();
        // The page's parameters as the drive's defaults: every one is written and read back alike.
        const auto working = WorkingDriveParameters;
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            WorkingDriveParameters.StoreText(row, drive::DefaultText(row));
        drive::FakeDriveLink link;
        link.connected = true;
        drive::DriveTransfer t(link, {[] { return QStringLiteral("Danfoss VLT 5000"); }, [](const QString&) {}});
        int reads = 0;
        link.duringRead = [&](const QString&) {
            if (++reads != 20) return;
            dialogs.QueueAnswer(dialogs::vbYes);
            if (exitClicked) Click(*f, "Exit");
            else EXPECT_FALSE(f->close());
        };
        t.DownloadAllGroupParameters();
        link.duringRead = nullptr;
        EXPECT_EQ(dialogs.MessageTexts().filter("Leave now and leave the drive partly written?").size(), 1);
        EXPECT_EQ(drive.transferTold, (QStringList{"leave", "stay"}));
        EXPECT_FALSE(f->IsUnloaded());
        EXPECT_EQ(reads, 176);
        EXPECT_EQ(t.Written(), 176);
        ASSERT_NE(t.ProgressWindow(), nullptr);
        EXPECT_EQ(t.ProgressWindow()->lblMessage->text(), QStringLiteral("Download finished."))
            << t.NotWritten().join(QStringLiteral(", ")).toStdString();
        t.ProgressWindow()->close();
        WorkingDriveParameters = working;
        drive.realTransfer = false;
        drive.saveCancelled = false;
        EndCase(f);
    }
}

// Exit clicked while a wait is on the stack (a stop's poll of a silent drive holds one most of the
// time) is not dropped: once the wait returns, the leave question comes, and Yes leaves.
TEST_F(Leaving, ExitClickedInsideAWaitIsTakenOnceItReturns) {
    auto f = Load();
    ASSERT_TRUE(f->Fields().LoadCompleted);
    core::TestRun().Running();
    dialogs.Clear();
    {
        common::WaitScope wait;
        Click(*f, "Exit");
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << "asked inside the wait";
        EXPECT_FALSE(Exiting);
    }
    dialogs.QueueAnswer(dialogs::vbYes);
    QElapsedTimer t;
    t.start();
    const auto askedNow = [&] { return !dialogs.MessageTexts().filter(QStringLiteral("lose the test")).isEmpty(); };
    while (!askedNow() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool asked = askedNow();
    EXPECT_TRUE(asked) << "the Exit clicked inside the wait was dropped";
    EXPECT_TRUE(Exiting || FormUnloading || f->IsUnloaded());
    core::TestRun().Ended();
    f->close();
    FormUnloading = Exiting = false;
}

// The drive on a fake link whose telegrams the test reads, answering at once.
struct RecordedDrive {
    RecordedDrive() {
        answers.values[515] = 0;
        answers.values[517] = 1000000;
        link->SetResponder([this](const QByteArray& t) {
            sent << t;
            return answers.Answer(t);
        });
        DriveControl::SetLinkFactory([l = link] { return l; });
    }
    ~RecordedDrive() { DriveControl::SetLinkFactory(nullptr); }
    int Stops() const { return static_cast<int>(sent.count(stop)); }
    testdrive::ScriptedDrive answers;
    std::shared_ptr<serial::FakeSerialLink> link = std::make_shared<serial::FakeSerialLink>();
    QList<QByteArray> sent;
    const QByteArray stop = basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0);
};

// Yes to leaving during a test puts the stop on the line before any save question is asked.
TEST_F(Leaving, YesToLeavingStopsTheMotorBeforeTheSaveQuestions) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    RecordedDrive rig;
    auto f = Load();
    ASSERT_TRUE(OpenDrive(*f));
    core::TestRun().Running();
    dialogs.QueueAnswer(dialogs::vbYes);
    EXPECT_TRUE(f->MayLeave());
    EXPECT_EQ(rig.Stops(), 1);  // the page questions come after this
    EXPECT_TRUE(f->Ui().Drive->StopHoldsLine());
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(rig.link->PortOpen());
    core::TestRun().Ended();
}

// The end of the session (SIGTERM) asks nothing whatever is under way, ends an open box first and
// unloads the window only after the code that showed the box has gone on: the stop goes out, the
// port closes after it, and the run-once entry is written.
TEST_F(Leaving, TheEndOfTheSessionNeverAsksAndUnloadsAfterAnOpenBox) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    struct Case {
        const char* what;
        bool testRunning;
        bool transfer;
        bool stopSequence;
        bool boxOpen;
    };
    for (const Case& c : {Case{"test", true, false, false, false}, Case{"transfer", false, true, false, false},
                          Case{"stop sequence", false, false, true, false}, Case{"save question open", true, false, false, true}}) {
        SCOPED_TRACE(c.what);
        RecordedDrive rig;
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        if (c.testRunning) core::TestRun().Running();
        else if (c.stopSequence) core::TestRun().Stopping();
        else core::TestRun().Ended();
        drive.transferRunning = c.transfer;
        dialogs.Clear();
        bool unloadedWhileBoxOpen = false;
        if (c.boxOpen) {
            QDialog box;
            dialogs.QueueModal([&](QDialog& d) {
                QTimer::singleShot(0, f.get(), [&] { f->EndSession(); });
                QTimer::singleShot(10000, &d, [&d] { d.done(-1); });  // never left waiting
                return d.exec();  // the question the session's end finds open
            });
            EXPECT_EQ(common::ExecModal(box), QDialog::Rejected);
            unloadedWhileBoxOpen = f->IsUnloaded();
        } else {
            f->EndSession();
        }
        for (int i = 0; i < 1000 && !f->IsUnloaded(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        EXPECT_TRUE(f->IsUnloaded());
        EXPECT_FALSE(unloadedWhileBoxOpen);
        EXPECT_TRUE(dialogs.MessageTexts().filter("Leave now").isEmpty());
        EXPECT_EQ(rig.Stops() > 0, DriveCommanded());
        EXPECT_FALSE(rig.link->PortOpen());
        f.reset();
        dialogs::SetSessionEnding(false);
        basMorvanelSerial::ResetLinkState();
        core::TestRun().Ended();
        FormUnloading = Exiting = false;
        drive.transferRunning = false;
    }
}

// Ctrl+C ends the box that is open with its Esc answer, and the window then closes.
TEST_F(Leaving, CtrlCEndsTheOpenBoxAndCloses) {
    auto f = Load();
    dialogs.Clear();
    QDialog box;
    dialogs.QueueModal([&](QDialog& d) {
        QTimer::singleShot(0, f.get(), [&] { f->Interrupt(); });
        QTimer::singleShot(10000, &d, [&d] { d.done(-1); });  // never left waiting
        return d.exec();
    });
    EXPECT_EQ(common::ExecModal(box), QDialog::Rejected);
    EXPECT_FALSE(f->IsUnloaded());  // not under the box
    for (int i = 0; i < 1000 && !f->IsUnloaded(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_TRUE(f->IsUnloaded());
}

// A close kept during a drive exchange is answered when the exchange ends within a second; kept longer,
// or met by a box that has come up meanwhile, it is dropped, never asked later in another state. A
// leave already decided (the end of the session) is never dropped.
TEST_F(Leaving, ACloseKeptDuringAnExchangeIsAnsweredWithinASecondOrDropped) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    struct Case {
        const char* what;
        qint64 holdMs;
        bool boxUp;       // a box is up when the exchange ends
        bool sessionEnd;  // the close is the end of the session's
        bool unloads;
        bool transfer = false;  // a transfer runs: its close is asked between two parameters (No here)
    };
    for (const Case& c : {Case{"short hold", 300, false, false, true}, Case{"hold over a second", 1500, false, false, false},
                          Case{"box up at the end of the hold", 300, true, false, false},
                          Case{"session's end, hold over a second", 1500, false, true, true},
                          Case{"transfer, hold over a second", 1500, false, false, false, true}}) {
        SCOPED_TRACE(c.what);
        auto f = Load();
        drive.transferRunning = c.transfer;
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbNo);
        {
            const common::InputHold exchange;
            if (c.sessionEnd) f->EndSession();
            else EXPECT_FALSE(f->close());
            EXPECT_FALSE(f->IsUnloaded());
            clock.Advance(c.holdMs);
            // A close dropped would otherwise come back as a question about a test started meanwhile.
            if (!c.unloads || c.sessionEnd) {
                core::TestRun().Running();
            }
        }
        {
            std::optional<common::ModalScope> box;
            if (c.boxUp) box.emplace();
            for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        }
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(f->IsUnloaded(), c.unloads);
        EXPECT_EQ(dialogs.MessageTexts().filter("Leave now").size(), c.transfer ? 1 : 0)
            << dialogs.MessageTexts().join('|').toStdString();
        drive.transferRunning = false;
        f.reset();
        dialogs::SetSessionEnding(false);
        core::TestRun().Ended();
        FormUnloading = Exiting = false;
    }
}

// A page whose save question ends in a run-time error never takes the program down from the close
// box: the error is told, the window stays, and the motor is not left to an unload that never ran.
TEST_F(Leaving, AnErrorInAPageSaveAtTheCloseBoxKeepsTheWindow) {
    auto f = Load();
    drive.saveThrows = true;
    dialogs.Clear();
    bool closed = true;
    EXPECT_NO_THROW(closed = f->close());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(f->IsUnloaded());
    EXPECT_FALSE(Exiting);
    EXPECT_TRUE(dialogs.MessageTexts().join(QChar('|')).contains(QLatin1String("Path/File access error")))
        << dialogs.MessageTexts().join(QStringLiteral(" | ")).toStdString();
    // The same at the bar's Exit.
    dialogs.Clear();
    EXPECT_NO_THROW(Click(*f, "Exit"));
    EXPECT_FALSE(f->Ui().tmrUnloadForm->isActive());
    drive.saveThrows = false;
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(f->IsUnloaded());
}

// The bar's Exit that fails with a run-time error, in a page's save question or after it, is told and
// leaves no leaving state: the next page change asks its questions as a page change (no "Exit
// anyway?"), and after an Exit confirmed during a test the close box asks about the test again.
TEST_F(Leaving, AnErrorDuringTheBarsExitLeavesNoLeavingState) {
    const struct {
        const char* what;
        bool saveThrows;
        bool unloadThrows;
    } cases[] = {{"in the save question", true, false}, {"after the questions", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Load();
        ASSERT_TRUE(f->Fields().LoadCompleted);
        // A test under way: Exit asks first, and Yes confirms the leaving.
        core::TestRun().Running();
        drive.saveThrows = c.saveThrows;
        runs.unloadThrows = c.unloadThrows;
        drive.exitingAsked.clear();
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbYes);
        EXPECT_NO_THROW(Click(*f, "Exit"));
        ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
        EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(QLatin1String("A test is running.")));
        EXPECT_EQ(drive.exitingAsked, QList<bool>{true});
        EXPECT_EQ(dialogs.MessageBoxes().last().icon, QStringLiteral("critical")) << dialogs.MessageTexts().join(" | ").toStdString();
        EXPECT_FALSE(Exiting);
        EXPECT_FALSE(f->Ui().tmrUnloadForm->isActive());
        EXPECT_FALSE(f->IsUnloaded());

        // A page change (with no test in hand: none opens while one is) asks as a page change.
        drive.saveThrows = false;
        runs.unloadThrows = false;
        drive.exitingAsked.clear();
        core::TestRun().Ended();
        Click(*f, "Check Info");
        EXPECT_EQ(drive.exitingAsked, QList<bool>{false});
        EXPECT_FALSE(Exiting);
        core::TestRun().Running();

        // The close box asks about the test again; No keeps the window.
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbNo);
        EXPECT_FALSE(f->close());
        EXPECT_EQ(dialogs.MessageTexts().size(), 1);
        EXPECT_TRUE(dialogs.MessageTexts().value(0).startsWith(QLatin1String("A test is running.")));
        EXPECT_FALSE(f->IsUnloaded());
        core::TestRun().Ended();
        EXPECT_TRUE(f->close());
    }
}

// Every way of leaving with the motor commanded (the close box and Exit answered Yes during a test, the
// bar's Exit after a stop, the session's end) sends its stops through the stop sequence's ways in: a
// stop telegram on the line outside them went around the sequence, which then neither follows its
// confirmation nor tells a stop the drive does not confirm.
TEST_F(Leaving, EveryWayOutStopsTheMotorThroughTheStopSequence) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    struct Case {
        const char* what;
        bool testRunning;
        std::function<void(frmMorvanel&)> leave;
    };
    const Case cases[] = {
        {"close box, Yes", true, [this](frmMorvanel& f) {
             dialogs.QueueAnswer(dialogs::vbYes);
             f.close();
         }},
        {"Exit, Yes", true, [this](frmMorvanel& f) {
             dialogs.QueueAnswer(dialogs::vbYes);
             Click(f, "Exit");
             f.tmrUnloadForm_Timer();
         }},
        {"Exit, Yes, while the motor stops", false, [this](frmMorvanel& f) {
             dialogs.QueueAnswer(dialogs::vbYes);
             Click(f, "Exit");
             f.tmrUnloadForm_Timer();
         }},
        {"the session's end", true, [](frmMorvanel& f) { f.EndSession(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedDrive rig;
        QList<bool> stopsInSequence;
        rig.link->SetResponder([&](const QByteArray& t) {
            if (t == rig.stop) stopsInSequence << runs.inSequence;
            return rig.answers.Answer(t);
        });
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        // A test running, or its stop under way with the motor commanded.
        c.testRunning ? core::TestRun().Running() : core::TestRun().Stopping();
        runs.question = c.testRunning ? QString() : QStringLiteral("The motor is stopping.\r\nLeave now and lose the test?");
        dialogs.Clear();
        c.leave(*f);
        for (int i = 0; i < 1000 && !f->IsUnloaded(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        EXPECT_TRUE(f->IsUnloaded());
        ASSERT_FALSE(stopsInSequence.isEmpty()) << "no stop";
        EXPECT_FALSE(stopsInSequence.contains(false)) << "a stop went around the stop sequence";
        EXPECT_EQ(runs.lastStops, QList<bool>{true});
        EXPECT_EQ(runs.leaveStops, QString::fromLatin1(c.what).contains("Yes") ? 1 : 0);
        runs.question.clear();
        f.reset();
        dialogs::SetSessionEnding(false);
        basMorvanelSerial::ResetLinkState();
        core::TestRun().Ended();
        FormUnloading = Exiting = false;
    }
}

// What an earlier run could not tell before it ended is told at the next start, once, and its record
// goes.
TEST_F(Leaving, TheNextStartTellsWhatTheLastRunLeftUntold) {
    ASSERT_TRUE(core::KeepUntold(QStringLiteral("Download"), QStringLiteral("The drive is partly written.")));
    ASSERT_TRUE(core::KeepUntold(QStringLiteral("Stop"), QStringLiteral("The stop was not confirmed.")));
    dialogs.Clear();
    auto f = Load();
    EXPECT_EQ(dialogs.MessageTexts().filter("partly written").size(), 1);
    EXPECT_EQ(dialogs.MessageTexts().filter("not confirmed").size(), 1);
    EXPECT_TRUE(core::UntoldKeys().isEmpty());
    f->close();
    f.reset();
    dialogs.Clear();
    auto again = Load();
    EXPECT_TRUE(dialogs.MessageTexts().filter("partly written").isEmpty());
    again->close();
}

namespace {
// Ends the session the moment a box holding `words` is shown (before the operator can read it).
struct SessionEndsUnderBox : dialogs::ScopedScriptedDialogs {
    QString words;
    void OnRecord(const dialogs::Record& r) override {
        if (!words.isEmpty() && r.text.contains(words)) dialogs::SetSessionEnding(true);
    }
};
}  // namespace

// The record of a stop the drive did not confirm is dropped only once its box was shown and answered:
// a start where no box can show (the session ended before it, or while its box was open) keeps it
// for the next start, which tells it.
TEST_F(Leaving, ARecordLeftUntoldIsKeptUntilAStartShowsItsBox) {
    const QString record = QStringLiteral("The program ended with the session while the drive had not confirmed the stop "
                                          "command; the oil pump was left on.");
    for (const bool endsUnderTheBox : {false, true}) {
        SCOPED_TRACE(endsUnderTheBox ? "the session ends while its box is open" : "the session ended before the start");
        ASSERT_TRUE(core::KeepUntold(QStringLiteral("Stop"), record));
        {
            SessionEndsUnderBox script;
            if (endsUnderTheBox) script.words = QStringLiteral("had not confirmed the stop");
            else dialogs::SetSessionEnding(true);
            auto f = Load();
            EXPECT_EQ(core::KeptUntold(QStringLiteral("Stop")), record) << "the record went with no box read";
            f->close();
            dialogs::SetSessionEnding(false);
        }
        dialogs.Clear();
        auto f = Load();
        EXPECT_EQ(dialogs.MessageTexts().filter(QStringLiteral("had not confirmed the stop")).size(), 1);
        EXPECT_TRUE(core::UntoldKeys().isEmpty());
        f->close();
    }
}

// Exit clicked or the close box while a stop polls a drive that no longer answers (the line cut): the
// poll ends at its telegram in flight, so that the question comes at once, and Yes ends the program
// within about a second more, the stop command on the line every time (the one Yes sends, the last
// one). The input comes as the window system delivers it, inside the stop command's exchange.
TEST_F(Leaving, ExitOrTheCloseBoxDuringAStopsPollOfASilentDriveIsAnsweredAtOnce) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    int stopSends = 0;
    const auto link = CutLine(&stopSends);
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Exit");
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get(), 2000));
        // The stop under way with the motor commanded; the runs' own question.
        core::TestRun().Stopping();
        runs.question = QStringLiteral("The drive does not confirm the stop command!\r\nLeave now, with the oil pump left on, "
                                       "and lose the test?");
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbYes);
        stopSends = 0;
        auto* exit = f->Ui().GTList->findChild<QToolButton*>(QStringLiteral("Exit"));
        ASSERT_TRUE(exit && exit->isEnabled());
        const QPointF at = exit->mapTo(f.get(), exit->rect().center());
        qint64 inputAt = -1;
        const qint64 passStart = clock.NowMs();
        clock.onIdle = [&](qint64 now) {
            if (inputAt >= 0 || now - passStart < 100 || !basMorvanelSerial::ExchangeInProgress()) return;
            inputAt = now;
            QWindow* window = f->windowHandle();
            if (closeBox) {
                QCoreApplication::postEvent(window, new QCloseEvent);
                return;
            }
            for (const auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                            std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}})
                QCoreApplication::postEvent(window, new QMouseEvent(type, at, at, f->mapToGlobal(at), Qt::LeftButton, held,
                                                                   Qt::NoModifier));
        };
        // The stop sequence's pass polls the silent drive.
        f->Ui().Drive->SetStopHoldsLine([] { return true; });
        f->Ui().Drive->StopDrive(common::TestStopKey());
        const qint64 passEnd = clock.NowMs();
        clock.onIdle = nullptr;
        ASSERT_GE(inputAt, 0);
        EXPECT_LE(passEnd - inputAt, 1000) << "the poll held the operator's input";
        for (int i = 0; i < 200 && !f->IsUnloaded(); ++i) {
            QCoreApplication::processEvents();
            if (f->Ui().tmrUnloadForm->isActive()) f->tmrUnloadForm_Timer();
        }
        EXPECT_EQ(dialogs.MessageTexts().filter(QStringLiteral("Leave now")).size(), 1) << dialogs.MessageTexts().join('|').toStdString();
        ASSERT_TRUE(f->IsUnloaded()) << "the program stayed after Yes";
        EXPECT_LE(clock.NowMs() - passEnd, 2000) << "the way out waited on the silent drive";
        // The pass's command, then the stop Yes sent and the last one, each a whole exchange of 11 sends.
        EXPECT_EQ(stopSends, 3 * 11);
        EXPECT_EQ(runs.leaveStops, 1);
        EXPECT_FALSE(link->PortOpen());
        EndCase(f);
    }
    DriveControl::SetLinkFactory(nullptr);
}

// On a silent drive a stop pass takes one telegram while the operator leaves, wherever the leave
// stands: under the leave question (the stop timer's passes run there), and in the unload's last stop
// when nothing asked first (the session's end).
TEST_F(Leaving, AStopPassUnderTheQuestionOrInTheLastStopTakesOneTelegramOfASilentDrive) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    CutLine();
    // Runs a stop pass as the stop timer would under the question.
    struct UnderTheQuestion : dialogs::ScopedScriptedDialogs {
        std::function<void()> pass;
        void OnRecord(const dialogs::Record& r) override {
            if (pass && r.kind == QLatin1String("msgbox") && r.text.contains(QLatin1String("Leave now"))) pass();
        }
    };
    for (const bool sessionEnd : {false, true}) {
        SCOPED_TRACE(sessionEnd ? "the session's end" : "the close box's question");
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        core::TestRun().Stopping();
        runs.question = QStringLiteral("The motor is stopping.\r\nLeave now and lose the test?");
        qint64 passMs = -1;
        const qint64 start = clock.NowMs();
        if (sessionEnd) {
            f->EndSession();
            for (int i = 0; i < 50 && !f->IsUnloaded(); ++i) QCoreApplication::processEvents();
            ASSERT_TRUE(f->IsUnloaded());
            passMs = clock.NowMs() - start;  // the last stop alone
            dialogs::SetSessionEnding(false);
        } else {
            UnderTheQuestion asked;
            asked.QueueAnswer(dialogs::vbNo);
            asked.pass = [&] {
                const qint64 t0 = clock.NowMs();
                f->Ui().Drive->StopDrive(common::TestStopKey());
                passMs = clock.NowMs() - t0;
            };
            EXPECT_FALSE(f->close());
            ASSERT_EQ(asked.MessageTexts().filter(QStringLiteral("Leave now")).size(), 1);
            EXPECT_FALSE(f->Ui().Drive->Leaving());  // No: the passes poll whole again
        }
        EXPECT_GE(passMs, 0);
        EXPECT_LE(passMs, 1000) << "the silent drive's poll held the leave";
        EndCase(f);
    }
    DriveControl::SetLinkFactory(nullptr);
}

namespace {
// What a window ended on its way out left for the next start, written to standard error once every
// other exit handler has run.
void ReportWhatTheNextStartTells() {
    const QString kept = core::KeptUntold(QStringLiteral("Display"));
    std::fprintf(stderr, "next start: %s\n", kept.isEmpty() ? "nothing" : qPrintable(kept));
    // The process ends without the fixture's tear-down: its data folder goes here.
    QDir(AppPath).removeRecursively();
}
}  // namespace

// The X server gone with the window loaded: Qt says the connection broke and exits, or the program
// exits some other way. Either way the window ends through the one stop (the stop asked as every
// stop is, then the last command over the serial line); a test's end is told at the next start, as
// the drive took its stop or with no drive at all, and a motor at rest is no stop. Each case ends a
// process of its own.
TEST_F(Leaving, TheDisplaysLossOrAnyExitEndsTheWindowThroughTheOneStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        bool word;  // Qt's word that the connection broke, then its exit; else the exit alone
        bool testRuns;
        bool drive;
        const char* expected;  // what standard error holds, in order
    };
    const std::string asked = "stop asked: " + std::to_string(static_cast<int>(ports::StopReason::DisplayLost)) + "\n";
    const std::string sent = "went away \\(the X server ended\\); the stop command was sent and the drive confirmed it\\.";
    const std::string noDrive = "went away \\(the X server ended\\)\\.\r\nThe test was not stored\\.";
    for (const Case& c : {Case{"the connection broke, a test running", true, true, true, ""},
                          Case{"an exit alone, a test running", false, true, true, ""},
                          Case{"the connection broke, at rest", true, false, true, "last stop: 0\nnext start: nothing"},
                          Case{"an exit alone, a test running with no drive", false, true, false, ""}}) {
        SCOPED_TRACE(c.what);
        const std::string expected = !c.testRuns ? std::string(c.expected)
                                     : c.drive   ? asked + "last stop: 1\nnext start: [^\n]*" + sent
                                                 : asked + "next start: [^\n]*" + noDrive;
        EXPECT_EXIT(
            {
                auto f = Load();
                if (c.drive) {
                    CutLine();
                    if (!OpenDrive(*f)) std::_Exit(3);
                }
                if (c.testRuns) core::TestRun().Running();
                else core::TestRun().Ended();
                runs.report = true;
                std::fprintf(stderr, "window up\n");
                // Registered before the watch: it runs after the window's end.
                std::atexit(ReportWhatTheNextStartTells);
                WatchDisplayLoss(*f);
                if (c.word) qWarning("The X11 connection broke (error 1). Did the X11 server die?");
                std::exit(1);
            },
            ::testing::ExitedWithCode(1), ("window up\n(.*\n)?" + expected).c_str());
    }
}
