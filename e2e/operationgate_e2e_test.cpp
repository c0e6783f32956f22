// One operation at a time, on the simulated rig in this process: each operation that pumps events (a
// parameter transfer, the feedback switch, a manual test) against each way of starting another from
// inside it (a click on a bar item and on Start that pass through the input keeper, the drive page's
// menu, the stop sequence's end, the close box answered No). Nothing second starts, and the first
// ends and stores as it would alone.
#include "testrun_rig.h"

#include "app/startup.h"
#include "common/operation.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "core/basmorvanel.h"
#include "drive/page/drivepage.h"
#include "platform/display/gtgrouplist.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

enum Menu { kUploadAll = 10, kUploadGroup = 9, kDownloadGroup = 12, kFeedbackOn = 15 };

enum class Op { UploadGroup, DownloadGroup, FeedbackOn, ManualTest };
enum class Way { BarItem, Start, PageMenu, StopEnd, KeptClose };

const char* Name(Op o) {
    switch (o) {
        case Op::UploadGroup: return "Upload Group";
        case Op::DownloadGroup: return "Download Group";
        case Op::FeedbackOn: return "Turn On Feedback";
        case Op::ManualTest: return "manual test";
    }
    return "";
}
const char* Name(Way w) {
    switch (w) {
        case Way::BarItem: return "bar's Database";
        case Way::Start: return "bar's Start";
        case Way::PageMenu: return "drive menu's Upload Group";
        case Way::StopEnd: return "stop sequence's end";
        case Way::KeptClose: return "close box, No";
    }
    return "";
}

// The telegrams the rig received: speed commands (short, not the stop word) and parameter tasks.
// Parameters are counted once each: an exchange the rig answered late goes out again.
struct Telegrams {
    int lines = 0;  // of the log, read so far
    int speeds = 0;
    QSet<int> reads;
    QSet<int> writes;
    int reads201 = 0;  // of group 2's parameter 201, which only a transfer reads
};
// The telegrams from line `from` of the log on.
Telegrams Received(const QString& logFile, int from = 0) {
    Telegrams t;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly)) return t;
    while (!log.atEnd()) {
        const QList<QByteArray> f = log.readLine().simplified().split(' ');
        if (t.lines++ < from) continue;
        if (f.size() < 3 || f.at(1) != "RX") continue;
        const int n = static_cast<int>(f.size()) - 2;
        if (n == 8 && !(f.at(5) == "06" && f.at(6) == "3c")) ++t.speeds;
        if (n == 16) {
            const int task = f.at(5).toInt(nullptr, 16) >> 4;
            const int number = (f.at(5).toInt(nullptr, 16) << 8 | f.at(6).toInt(nullptr, 16)) & 0x7FF;
            if (task == 1 && number == 201 && !t.reads.contains(201)) ++t.reads201;
            if (task == 1) t.reads.insert(number);
            if (task == 14) t.writes.insert(number);
        }
    }
    return t;
}

// A click posted to the window at the bar item: inside a drive exchange it is kept and handed out
// after it, as the window system's click would be.
void ClickBar(frmMorvanel& w, const QString& caption) {
    auto* button = w.Ui().GTList->findChild<QToolButton*>(caption);
    if (!button) return;
    const QPointF at = button->mapTo(&w, button->rect().center());
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(w.windowHandle(),
                                    new QMouseEvent(type, at, at, w.mapToGlobal(at), Qt::LeftButton,
                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
}

class OperationGate : public ::testing::TestWithParam<std::tuple<Op, Way>> {};

}  // namespace

TEST_P(OperationGate, NothingStartsInsideAndTheFirstEndsAsAlone) {
    const auto [op, way] = GetParam();
    if (op == Op::ManualTest && (way == Way::StopEnd || way == Way::Start)) GTEST_SKIP() << "the test's own stop";
    if (op != Op::ManualTest && way == Way::StopEnd) GTEST_SKIP() << "no stop under way";
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    frmMorvanel& w = rig.Window();
    auto* page = dynamic_cast<drivepage::DrivePage*>(w.Ports().drivePage);
    ASSERT_NE(page, nullptr);
    auto& cycle = rig.Runs().Cycle();
    cycle.info.NumberOfSteps = 1;
    cycle.info.NumberOfCycles = 1;
    cycle.info.CycleType = records::ManualStep;
    cycle.info.RampUpTime = 1;
    cycle.info.RampDownTime = 1;
    cycle.steps.Resize(1);
    cycle.steps.RPM[1] = 600;
    const QString log = rig.DataPath(QStringLiteral("telegrams.log"));

    // The drive page with group 2 chosen; then the Cycle page when Start is tried (Start acts only
    // there) or the test runs.
    rig.Click(QStringLiteral("Drive"));
    const auto groups = w.Ui().tvDrive->findItems(QStringLiteral("Group 2 References & Limits"),
                                                  Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(groups.size(), 1);
    w.Ui().tvDrive->setCurrentItem(groups.first());
    if (op == Op::ManualTest || way == Way::Start) rig.Click(QStringLiteral("Cycle"));
    const QString caption = w.windowTitle();
    const int from = Received(log).lines;

    // The way of starting another, tried once from inside the operation's exchanges.
    bool tried = false;
    bool unloaded = false;
    QObject::connect(&w, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    const bool operationInHand = op != Op::ManualTest;
    QTimer inside;
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (tried) return;
        // Clicks and the close come inside an exchange (kept, handed out after it); the page's menu
        // command between two exchanges of the operation, where nothing of the line holds it back.
        const bool exchange = basMorvanelSerial::ExchangeInProgress();
        const bool inHand = op == Op::ManualTest ? TestRunning && rig.Rig().MotorRPM() > 100
                                                 : common::WorkInHand() && (way == Way::PageMenu ? !exchange : exchange);
        if (!inHand) return;
        tried = true;
        switch (way) {
            case Way::BarItem: ClickBar(w, QStringLiteral("Database")); break;
            case Way::Start: ClickBar(w, QStringLiteral("Start")); break;
            case Way::PageMenu: page->mnuDriveInfoFile[kUploadGroup]->trigger(); break;
            case Way::StopEnd: break;
            case Way::KeptClose:
                rig.Dialogs().QueueAnswer(dialogs::vbNo);
                QCoreApplication::postEvent(w.windowHandle(), new QCloseEvent);
                break;
        }
    });
    inside.start(1);

    switch (op) {
        case Op::UploadGroup: page->mnuDriveInfoFile[kUploadGroup]->trigger(); break;
        case Op::DownloadGroup:
            page->mnuDriveInfoFile[kDownloadGroup]->trigger();
            break;
        case Op::FeedbackOn: page->mnuDriveInfoFile[kFeedbackOn]->trigger(); break;
        case Op::ManualTest:
            rig.Click(QStringLiteral("Start"));
            ASSERT_TRUE(rig.WaitFor([&] { return tried; }, 15000));
            rig.WaitFor([] { return false; }, 300);  // the click handed out, the menu's command taken
            rig.PressEscape();
            ASSERT_TRUE(rig.WaitFor([] { return TestStopped && !TestRunning; }, 15000));
            break;
    }
    if (op != Op::ManualTest) {
        ASSERT_TRUE(tried) << "never inside the operation's exchanges";
        EXPECT_FALSE(common::WorkInHand());
    }
    rig.WaitFor([] { return false; }, 300);  // whatever was kept is handed out
    inside.stop();
    const Telegrams after = Received(log, from);

    EXPECT_FALSE(unloaded);
    EXPECT_EQ(w.windowTitle(), caption) << "a page switched inside";
    if (operationInHand) EXPECT_EQ(after.speeds, 0) << "a test started inside";
    // The drive menu's Upload Group never ran: group 2's 201 is read once by a transfer of the group.
    EXPECT_EQ(after.reads201, op == Op::UploadGroup || op == Op::DownloadGroup ? 1 : 0);
    // The first ends and stores as alone: group 2 holds 33 parameters.
    switch (op) {
        case Op::UploadGroup:
            EXPECT_EQ(after.reads.size(), 33);
            EXPECT_TRUE(after.writes.isEmpty());
            if (way != Way::Start) EXPECT_EQ(w.Ui().lvDrive->topLevelItemCount(), 33);
            break;
        case Op::DownloadGroup:
            EXPECT_EQ(after.writes.size(), 33);
            EXPECT_EQ(after.reads.size(), 33);
            break;
        case Op::FeedbackOn:
            EXPECT_EQ(rig.Rig().Model().RawValue(100), 1);
            EXPECT_EQ(after.writes.size(), 5);
            EXPECT_TRUE(w.Ui().Drive->FeedBackOn());
            break;
        case Op::ManualTest:
            // The test ran alone: its speed went out, nothing of the drive page's commands did.
            EXPECT_GT(after.speeds, 0);
            EXPECT_EQ(after.reads201, 0);
            break;
    }
    EXPECT_FALSE(w.IsUnloaded());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OperationGate,
    ::testing::Combine(::testing::Values(Op::UploadGroup, Op::DownloadGroup, Op::FeedbackOn, Op::ManualTest),
                       ::testing::Values(Way::BarItem, Way::Start, Way::PageMenu, Way::StopEnd, Way::KeptClose)),
    [](const auto& info) {
        QString n = QString::fromLatin1(Name(std::get<0>(info.param))) + QLatin1Char('_') +
                    QString::fromLatin1(Name(std::get<1>(info.param)));
        n.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
        return n.toStdString();
    });

// The end of the session (SIGTERM) and the close box answered Yes during Upload All: the transfer
// gives up, the program ends within 5 s, and nothing is done to the page after the unload.
class LeavingDuringUploadAll : public ::testing::TestWithParam<bool> {};

TEST_P(LeavingDuringUploadAll, EndsWithinFiveSecondsAndLeavesThePageAlone) {
    const bool sessionEnd = GetParam();
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    frmMorvanel& w = rig.Window();
    auto* page = dynamic_cast<drivepage::DrivePage*>(w.Ports().drivePage);
    ASSERT_NE(page, nullptr);
    rig.Click(QStringLiteral("Drive"));
    const QString log = rig.DataPath(QStringLiteral("telegrams.log"));
    bool unloaded = false;
    bool workAtUnload = true;
    int rowsAtUnload = -1;
    QObject::connect(&w, &frmMorvanel::Unloaded, [&] {
        unloaded = true;
        workAtUnload = w.Ports().drive->TransferRunning() || basMorvanelSerial::ExchangeInProgress();
        rowsAtUnload = w.Ui().lvDrive->topLevelItemCount();
    });
    basMorvanel::WatchShutdownSignals([&w](int signal) {
        if (signal == SIGTERM) w.EndSession();
    });
    struct Restore {
        ~Restore() {
            basMorvanel::WatchShutdownSignals({});
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGINT, SIG_DFL);
            dialogs::SetSessionEnding(false);
        }
    } restore;
    if (!sessionEnd) rig.Dialogs().QueueAnswer(dialogs::vbYes);  // leave the drive partly written
    const int from = Received(log).lines;
    QElapsedTimer sinceLeave;
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (sinceLeave.isValid() || !basMorvanelSerial::ExchangeInProgress() || Received(log, from).reads.size() < 20)
            return;
        sinceLeave.start();
        if (sessionEnd) ::raise(SIGTERM);
        else QCoreApplication::postEvent(w.windowHandle(), new QCloseEvent);
    });
    leaver.start(2);
    page->mnuDriveInfoFile[kUploadAll]->trigger();
    const bool ended = rig.WaitFor([&] { return unloaded; }, 10000);
    leaver.stop();
    ASSERT_TRUE(sinceLeave.isValid()) << "never inside the transfer";
    ASSERT_TRUE(ended);
    EXPECT_LT(sinceLeave.elapsed(), 5000);
    EXPECT_FALSE(workAtUnload) << "unloaded inside the transfer";
    EXPECT_LT(Received(log, from).reads.size(), 176) << "the transfer went on to its end";
    rig.WaitFor([] { return false; }, 300);
    EXPECT_EQ(w.Ui().lvDrive->topLevelItemCount(), rowsAtUnload) << "the page was refilled after the unload";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingDuringUploadAll, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SessionEnd" : "CloseBoxYes"; });
