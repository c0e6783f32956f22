// The window's close box during a manual test at 1000 RPM on the simulated rig, while the cycle tool
// box reads the motor speed (parameter 517) and between exchanges; leaving during the pump's run-on. The operator is asked, the window
// unloads only outside an exchange, the stop command goes out after the close, the port closes after
// it, and the motor comes to a standstill. A step asked with the close box waits for its question.
// The end of the session (SIGTERM) with the save-test dialog, a common dialog, a print dialog or a
// message box open ends the program within 5 s, and keeps a finished test.
#include "programtime.h"
#include "testrun_rig.h"

#include "app/startup.h"
#include "checkinfo/frmsavetestinfo.h"
#include "common/modal.h"
#include "common/testing.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/telegram.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "platform/dialogs/frmprint.h"
#include "platform/display/gtgrouplist.h"
#include "platform/serial/seriallink.h"
#include "records/checkinfo.h"
#include "records/cyclefile.h"
#include "screens/testscreen.h"
#include "testruns/cycletoolbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

// A telegram of the drive is on the line (the motor's status poll, a read of the watch's).
bool InsideAnExchange() { return basMorvanelSerial::ExchangeInProgress(); }

}  // namespace

class CloseBoxE2E : public ::testing::TestWithParam<bool> {};

TEST_P(CloseBoxE2E, CloseStopsTheMotorBeforeThePortCloses) {
    const bool insideARead = GetParam();  // inside an exchange with the drive, or between exchanges
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& cycle = rig.Runs().Cycle();
    cycle.info.NumberOfSteps = 1;
    cycle.info.NumberOfCycles = 1;
    cycle.info.CycleType = records::ManualStep;
    cycle.info.DelayBeforeRead = 1;
    cycle.info.RampUpTime = 2;
    cycle.info.RampDownTime = 2;
    cycle.steps.Resize(1);
    cycle.steps.RPM[1] = 1000;
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.TestLocked());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 990; }, 10000)) << rig.Rig().MotorRPM();
    ASSERT_TRUE(TestRunning());

    frmMorvanel& window = rig.Window();
    const QPointer<QWidget> toolBox = rig.Runs().CycleToolbox();
    ASSERT_TRUE(toolBox);
    bool unloaded = false;
    bool unloadedInsideAnExchange = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] {
        unloaded = true;
        unloadedInsideAnExchange = basMorvanelSerial::ExchangeInProgress();
    });
    rig.Dialogs().QueueAnswer(dialogs::vbYes);  // leave, stop the motor and lose the test
    // The close box, as the window system sends it.
    qint64 closedAt = -1;
    bool toolBoxAtClose = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closedAt >= 0) return;
        if (insideARead ? !InsideAnExchange() : basMorvanelSerial::ExchangeInProgress()) return;
        closedAt = rig.Rig().NowMs();
        toolBoxAtClose = toolBox;
        QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
    });
    closer.start(1);
    ASSERT_TRUE(rig.WaitFor([&] { return unloaded; }, 20000));
    closer.stop();
    ASSERT_GE(closedAt, 0);
    EXPECT_TRUE(toolBoxAtClose);
    EXPECT_FALSE(unloadedInsideAnExchange);
    EXPECT_FALSE(toolBox);  // unloaded with the window, after the read
    EXPECT_EQ(rig.Dialogs().MessageTexts().filter("Leave now, stop the motor and lose the test?").size(), 1);
    // The stop went out after the close, and the port is closed after it.
    const QList<qint64> stops = rig.StopTelegramTimes();
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_GE(stops.last(), closedAt);
    EXPECT_FALSE(window.Ui().Drive->SerialPort().PortOpen());
    // The motor ramps down (parameter 210: 2 s) to a standstill.
    EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 10000)) << rig.Rig().MotorRPM();
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseBoxE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InsideAnExchange" : "BetweenExchanges"; });

namespace {

// SIGTERM is the end of the session for the window under test. The program's handler, installed
// once for the process, stays (a signal after the test does nothing), so that every test of this
// file can end its window by the signal; the next test starts without the session's end.
struct SessionEndSignal {
    explicit SessionEndSignal(frmMorvanel& window) {
        basMorvanel::WatchShutdownSignals([&window](int signal) {
            if (signal == SIGTERM) window.EndSession();
        });
    }
    ~SessionEndSignal() {
        basMorvanel::WatchShutdownSignals({});
        dialogs::SetSessionEnding(false);
    }
};

}  // namespace

// Leaving during the oil pump's run-on (20 s here), by the end of the session (SIGTERM), by the close
// box or the bar's Exit answered Yes (asked as the motor is at rest): the question comes at once, the
// run-on ends at once, the pump goes off before the board closes, nothing uses the board after it is
// closed, and the test goes with the window as when the window is left while the drive stops (no
// save, no reset of the page). Exit answered No leaves the run-on running, the pump on, until the
// close box is answered Yes.
enum class RunOnLeave { SessionEnd, CloseBoxYes, ExitYes, ExitNo };

class RunOnE2E : public ::testing::TestWithParam<RunOnLeave> {};

TEST_P(RunOnE2E, LeavingEndsTheRunOnWithThePumpOff) {
    const RunOnLeave way = GetParam();
    const bool sessionEnd = way == RunOnLeave::SessionEnd;
    const bool stays = way == RunOnLeave::ExitNo;
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& data) {
        QFile reg(data + QStringLiteral("/MORVANEL.REG"));
        ASSERT_TRUE(reg.open(QIODevice::ReadWrite));
        QByteArray settings = reg.readAll();
        settings.replace("StopRampTime=2", "StopRampTime=1").replace("OilPumpTimeOffDelay=1", "OilPumpTimeOffDelay=20");
        reg.seek(0);
        reg.write(settings);
        reg.resize(settings.size());
    })) << error.toStdString();
    ASSERT_FLOAT_EQ(OilPumpTimeOffDelay, 20.0f);
    ASSERT_TRUE(rig.BoardCallsReadable());

    rig.OneManualStep(300);
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 100; }, 10000)) << rig.Rig().MotorRPM();
    rig.Click(QStringLiteral("Stop"));

    frmMorvanel& window = rig.Window();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    const SessionEndSignal signal(window);
    if (!sessionEnd) rig.Dialogs().QueueAnswer(stays ? dialogs::vbNo : dialogs::vbYes);
    rig.Dialogs().Clear();
    // The leave comes inside the run-on's wait, as the window system's close, the signal or a click
    // on the bar would.
    programtime::Timer sinceLeave;
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (sinceLeave.isValid() || !window.Caption().contains(QLatin1String("Oil pump running on"))) return;
        rig.ClearBoardCalls();
        sinceLeave.start();
        switch (way) {
            case RunOnLeave::SessionEnd: ::raise(SIGTERM); break;
            case RunOnLeave::CloseBoxYes: QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent); break;
            case RunOnLeave::ExitYes:
            case RunOnLeave::ExitNo: EXPECT_TRUE(rig.Window().Ui().GTList->ClickItem(QStringLiteral("Exit"))); break;
        }
        if (!stays) return;
        // No, asked at once: a second on, the run-on goes on with the pump on, and the program with
        // it; then the close box, answered Yes, ends it as it does.
        EXPECT_EQ(rig.Dialogs().MessageTexts().filter("Leave now").size(), 1) << "Exit was not answered at once";
        QTimer::singleShot(1000, &window, [&] {
            EXPECT_FALSE(unloaded);
            EXPECT_FALSE(basMorvanel::FormUnloading);
            EXPECT_TRUE(window.Caption().contains(QLatin1String("Oil pump running on"))) << window.Caption().toStdString();
            for (const QString& w : rig.BoardCalls().filter(QStringLiteral("K_DOWrite")))
                EXPECT_FALSE(TestRunRig::PumpOffIn(w)) << "the pump (output 1) went off: " << w.toStdString();
            rig.Dialogs().QueueAnswer(dialogs::vbYes);
            QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
        });
    });
    leaver.start(5);
    const bool ended = rig.WaitFor([&] { return unloaded; }, 30000);
    leaver.stop();
    ASSERT_TRUE(sinceLeave.isValid()) << "the run-on never began";
    ASSERT_TRUE(ended);
    EXPECT_LT(sinceLeave.elapsed(), stays ? 6000 : 5000) << "the run-on was waited out";

    // The board's calls from the leave on: the pump off, then the close, then nothing.
    const QStringList calls = rig.BoardCalls();
    const qsizetype closedAt = calls.indexOf(QStringLiteral("K_CloseDriver()"));
    ASSERT_GE(closedAt, 0) << calls.join(' ').toStdString();
    EXPECT_EQ(closedAt, calls.size() - 1) << "the board was used after it was closed: " << calls.join(' ').toStdString();
    const QStringList writes = calls.mid(0, closedAt).filter(QStringLiteral("K_DOWrite"));
    ASSERT_FALSE(writes.isEmpty()) << calls.join(' ').toStdString();
    EXPECT_TRUE(TestRunRig::PumpOffIn(writes.last())) << "the pump (output 1) was left on: " << writes.last().toStdString();
    EXPECT_FALSE(basMorvanel::AnalogDriversReady);

    // Asked what leaving does now (the close box and Exit): the motor is at rest, and a manual test is
    // never stored; no save dialog, and the page was not reset after the leave (its reset releases
    // the bar's test lock).
    const int asked = sessionEnd ? 0 : stays ? 2 : 1;
    EXPECT_EQ(rig.Dialogs().MessageTexts().filter("Leave now").size(), asked);
    EXPECT_EQ(rig.Dialogs().MessageTexts().filter("The motor is at rest; the oil pump is running on.\r\n"
                                                  "Leave now and switch the pump off?").size(),
              asked)
        << rig.Dialogs().MessageTexts().join('|').toStdString();
    for (const dialogs::Record& r : rig.Dialogs().Records()) EXPECT_NE(r.kind, QStringLiteral("modal")) << r.title.toStdString();
    EXPECT_TRUE(rig.TestLocked());
    EXPECT_LT(rig.Rig().MotorRPM(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, RunOnE2E,
                         ::testing::Values(RunOnLeave::SessionEnd, RunOnLeave::CloseBoxYes, RunOnLeave::ExitYes,
                                           RunOnLeave::ExitNo),
                         [](const auto& info) {
                             switch (info.param) {
                                 case RunOnLeave::SessionEnd: return "SessionEnd";
                                 case RunOnLeave::CloseBoxYes: return "CloseBoxYes";
                                 case RunOnLeave::ExitYes: return "ExitYes";
                                 case RunOnLeave::ExitNo: return "ExitNo";
                             }
                             return "";
                         });

namespace {

// Message boxes kept up a while, as an operator reads them, then answered Yes.
class SlowYesDialogs : public dialogs::ScriptedDialogs {
public:
    explicit SlowYesDialogs(int holdMs) : holdMs_(holdMs) {}
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        ScriptedDialogs::MsgBox(prompt, style, title);
        QEventLoop up;
        QTimer::singleShot(holdMs_, &up, &QEventLoop::quit);
        up.exec();
        if (onAnswer) onAnswer();
        return dialogs::vbYes;
    }
    std::function<void()> onAnswer;

private:
    int holdMs_;
};

}  // namespace

// Next on the tool box and the close box at once in a manual test at 300 RPM whose next step is
// 6000: the question stays up 400 ms and is answered Yes. The step is not commanded under the
// question, and the stop goes out at once after Yes.
TEST(CloseBoxE2E, AStepAskedWithTheCloseBoxWaitsForTheQuestionAndYesStopsAtOnce) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& cycle = rig.Runs().Cycle();
    cycle.info.NumberOfSteps = 2;
    cycle.info.NumberOfCycles = 1;
    cycle.info.CycleType = records::ManualStep;
    cycle.info.RampUpTime = 1;
    cycle.info.RampDownTime = 1;
    cycle.steps.Resize(2);
    cycle.steps.RPM[1] = 300;
    cycle.steps.RPM[2] = 6000;
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 290; }, 10000)) << rig.Rig().MotorRPM();
    testruns::frmCycleToolbox* toolBox = rig.Runs().CycleToolboxWindow();
    ASSERT_TRUE(toolBox);
    ASSERT_TRUE(rig.WaitFor([&] { return toolBox->btnNext->isEnabled(); }, 5000));

    frmMorvanel& window = rig.Window();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    SlowYesDialogs slow(400);
    qint64 yesAt = -1;
    QString referenceUnderTheBox;
    slow.onAnswer = [&] {
        yesAt = rig.Rig().NowMs();
        referenceUnderTheBox = rig.Runs().Drive().ReferenceRPM();
    };
    dialogs::SetProvider(&slow);
    struct Restore {
        TestRunRig& r;
        ~Restore() { dialogs::SetProvider(&r.Dialogs()); }
    } restore{rig};
    toolBox->btnNext->click();
    QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
    ASSERT_TRUE(rig.WaitFor([&] { return unloaded; }, 20000));
    ASSERT_GE(yesAt, 0);
    EXPECT_EQ(slow.MessageTexts().filter("Leave now, stop the motor and lose the test?").size(), 1)
        << slow.MessageTexts().join('|').toStdString();
    EXPECT_EQ(referenceUnderTheBox, QStringLiteral("300")) << "a step was commanded under the question";
    EXPECT_EQ(rig.Runs().Drive().ReferenceRPM(), QStringLiteral("300")) << "a step was commanded after Yes";
    const QList<qint64> stops = rig.StopTelegramTimes();
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_LT(stops.first() - yesAt, 1000) << "the stop waited after Yes";
    EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 10000)) << rig.Rig().MotorRPM();
}

// The end of the session (SIGTERM) with "Save Test Information" open after an automatic test: the
// program ends within 5 s without asking, and the test is written under the name the dialog
// showed; a file of that name written meanwhile is left alone and the test takes the next free
// name. The error log says where.
TEST(SessionEndE2E, TheSaveDialogEndsAndTheTestIsKeptUnderTheNextFreeName) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    rig.OneStepToStore(600);

    frmMorvanel& window = rig.Window();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    const SessionEndSignal signal(window);
    const testing_support::RealModalWindows real;
    QString shown;
    programtime::Timer sinceEnd;
    rig.Dialogs().QueueModal([&](QDialog& d) {
        auto* f = qobject_cast<checkinfo::frmSaveTestInfo*>(&d);
        if (!f) return 0;
        shown = f->txtFileName->text();
        f->txtTestName->setText(QStringLiteral("typed before the end"));
        QFile other(QDir(LastCycleDataDirectory).filePath(shown));
        if (other.open(QIODevice::WriteOnly)) other.write("another copy's file");
        other.close();
        QTimer::singleShot(200, [&] {
            sinceEnd.start();
            ::raise(SIGTERM);
        });
        return d.exec();
    });
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return unloaded; }, 60000)) << rig.Dialogs().MessageTexts().join('|').toStdString();
    ASSERT_FALSE(shown.isEmpty()) << "the save dialog never showed";
    ASSERT_TRUE(sinceEnd.isValid());
    EXPECT_LT(sinceEnd.elapsed(), 5000);
    EXPECT_TRUE(rig.Dialogs().MessageTexts().filter("Discard").isEmpty()) << rig.Dialogs().MessageTexts().join('|').toStdString();

    QStringList files = QDir(LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    files.removeAll(shown);
    ASSERT_EQ(files.size(), 1);
    const QString kept = QDir(LastCycleDataDirectory).filePath(files.first());
    EXPECT_GT(files.first(), shown);
    QFile other(QDir(LastCycleDataDirectory).filePath(shown));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another copy's file"));
    records::CycleFile stored;
    ASSERT_TRUE(records::ReadCycleFile(kept, stored, &error)) << error.toStdString();
    EXPECT_EQ(stored.info.NumberOfSteps, 1);
    EXPECT_NEAR(stored.data.At(10, 1, 1), 600.0f, 20.0f);
    EXPECT_EQ(records::FieldText(stored.checkInfo, *records::CheckInfoFieldByKey("TestNumber")).trimmed(),
              QStringLiteral("typed before the end"));
    QFile log(rig.DataPath(QStringLiteral("Morvanel Error Log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains(QStringLiteral("the test was saved as ") + QDir::toNativeSeparators(kept)));
}

// The end of the session with a common dialog, a print dialog or a message box open on the real
// (not scripted) dialogs: each ends without an answer and the program ends within 5 s.
class SessionEndWithADialog : public ::testing::TestWithParam<const char*> {};

TEST_P(SessionEndWithADialog, EndsWithinFiveSeconds) {
    const QString kind = QString::fromLatin1(GetParam());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    frmMorvanel& window = rig.Window();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    const SessionEndSignal signal(window);
    if (kind == QLatin1String("open")) rig.Click(QStringLiteral("Configuration"));
    // The program's own dialogs, shown for real.
    const RealDialogsOnRig real(rig);
    QString shownClass;
    programtime::Timer sinceEnd;
    QTimer ender;
    QObject::connect(&ender, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (sinceEnd.isValid() || !modal || !modal->isVisible()) return;
        shownClass = QString::fromLatin1(modal->metaObject()->className());
        sinceEnd.start();
        ::raise(SIGTERM);
    });
    ender.start(20);
    if (kind == QLatin1String("open")) {
        window.Ui().picCycleConfiguration->findChild<QMenu*>(QStringLiteral("mnuOption"))->actions().at(1)->trigger();
    } else if (kind == QLatin1String("print")) {
        dialogs::PrintDialogRequest request;
        request.itemLabels = {0, 1, 2};
        request.currentItem = 1;
        EXPECT_FALSE(dialogs::ShowPrintDialog(request).accepted);
    } else {
        EXPECT_EQ(dialogs::MsgBox(QStringLiteral("Save the changes?"), dialogs::vbYesNo + dialogs::vbQuestion),
                  dialogs::vbCancel);
    }
    const bool ended = rig.WaitFor([&] { return unloaded; }, 10000);
    ender.stop();
    ASSERT_TRUE(sinceEnd.isValid()) << "the dialog never showed";
    ASSERT_TRUE(ended) << shownClass.toStdString();
    EXPECT_LT(sinceEnd.elapsed(), 5000) << shownClass.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SessionEndWithADialog, ::testing::Values("open", "print", "message"),
                         [](const auto& info) { return std::string(info.param); });

// The end of the session (SIGTERM) with the options' save question open on the real message box: the
// box ends without an answer, the edits go with the window, and the program's error log says so.
TEST(SessionEndE2E, ASaveQuestionTheSessionsEndClosesIsToldInTheErrorLog) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    frmMorvanel& window = rig.Window();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    const SessionEndSignal signal(window);
    rig.Click(QStringLiteral("Configuration"));
    auto* description = window.Ui().picCycleConfiguration->findChild<QLineEdit*>(QStringLiteral("txtCycleTestDescription"));
    ASSERT_NE(description, nullptr);
    ASSERT_TRUE(rig.WaitFor([&] { return description->isVisible(); }, 10000));
    description->setText(QStringLiteral("Edited"));

    const RealDialogsOnRig real(rig);
    QString asked;
    QTimer ender;
    QObject::connect(&ender, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!asked.isEmpty() || !modal || !modal->isVisible()) return;
        asked = QString::fromLatin1(modal->metaObject()->className());
        ::raise(SIGTERM);
    });
    ender.start(20);
    rig.Click(QStringLiteral("Cycle"));  // leaving the page asks about the options
    const bool ended = rig.WaitFor([&] { return unloaded; }, 10000);
    ender.stop();
    ASSERT_FALSE(asked.isEmpty()) << "the save question never showed";
    ASSERT_TRUE(ended);

    QFile log(rig.DataPath(QStringLiteral("Morvanel Error Log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll())
                    .contains(QStringLiteral("The session ended with the question to save the changes made to the "
                                             "options open: they were not saved.")));
}
