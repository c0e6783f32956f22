// One operation at a time, on the simulated rig in this process: each operation that pumps events (a
// parameter transfer, the feedback switch, a manual test) against each way of starting another from
// inside it (a click on a bar item and on Start that pass through the input keeper, the drive page's
// menu, the stop sequence's end, the close box answered No). Nothing second starts, and the first
// ends and stores as it would alone.
#include "programtime.h"
#include "testrun_rig.h"

#include "app/settingspage.h"
#include "app/startup.h"
#include "common/inputgate.h"
#include "common/operation.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "drive/driveparameters.h"
#include "platform/display/foldertreeview.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "drive/page/drivepage.h"
#include "platform/display/gtgrouplist.h"
#include "records/controlinfo.h"
#include "screens/screenfile.h"
#include "testruns/cycletoolbox.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <csignal>
#include <initializer_list>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

enum Menu { kUploadAll = 10, kUploadGroup = 9, kDownloadGroup = 12, kDownloadAll = 13, kFeedbackOn = 15 };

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

// The telegrams the rig received: speed commands (short, with the start bit) and parameter tasks.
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
        // A control telegram with the start bit: not the stop word, not the status poll.
        if (n == 8 && ((f.at(5).toInt(nullptr, 16) << 8 | f.at(6).toInt(nullptr, 16)) & 0x0040)) ++t.speeds;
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

// A manual test of these steps, with ramps of a second.
void ManualSteps(records::CycleConfiguration& c, std::initializer_list<int16_t> rpm) {
    c.info.NumberOfSteps = static_cast<int16_t>(rpm.size());
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::ManualStep;
    c.info.RampUpTime = 1;
    c.info.RampDownTime = 1;
    c.steps.Resize(static_cast<int>(rpm.size()));
    size_t step = 0;
    for (const int16_t r : rpm) c.steps.RPM[++step] = r;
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
    ManualSteps(rig.Runs().Cycle(), {600});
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
    int linesAtTry = 0;  // of the telegram log
    bool unloaded = false;
    QObject::connect(&w, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    const bool operationInHand = op != Op::ManualTest;
    QTimer inside;
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (tried) return;
        // Clicks and the close come inside an exchange (kept, handed out after it); the page's menu
        // command between two exchanges of the operation, where nothing of the line holds it back.
        const bool exchange = basMorvanelSerial::ExchangeInProgress();
        const bool inHand = op == Op::ManualTest ? TestRunning() && rig.Rig().MotorRPM() > 100
                                                 : common::WorkInHand() && (way == Way::PageMenu ? !exchange : exchange);
        if (!inHand) return;
        tried = true;
        linesAtTry = Received(log).lines;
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
            // The click handed out once the exchange it came inside is over: two more exchanges.
            rig.WaitFor([&] { return Received(log).lines >= linesAtTry + 4; }, 5000);
            rig.PressEscape();
            ASSERT_TRUE(rig.WaitFor([] { return TestStopped() && !TestRunning(); }, 15000));
            break;
    }
    if (op != Op::ManualTest) {
        ASSERT_TRUE(tried) << "never inside the operation's exchanges";
        EXPECT_FALSE(common::WorkInHand());
    }
    ASSERT_TRUE(rig.Settle());  // whatever was kept is handed out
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

// The program on the rig with the drive page shown; nullptr (and a failure) when it does not come up.
drivepage::DrivePage* StartOnTheDrivePage(TestRunRig& rig) {
    QString error;
    const bool started = rig.Start(&error);
    EXPECT_TRUE(started) << error.toStdString();
    if (!started) return nullptr;
    auto* page = dynamic_cast<drivepage::DrivePage*>(rig.Window().Ports().drivePage);
    EXPECT_NE(page, nullptr);
    rig.Click(QStringLiteral("Drive"));
    return page;
}

// Signals are taken back by the process's defaults at the end of a test that watched them.
struct SignalsWatched {
    ~SignalsWatched() {
        basMorvanel::WatchShutdownSignals({});
        for (int signal : basMorvanel::kShutdownSignals) std::signal(signal, SIG_DFL);
        dialogs::SetSessionEnding(false);
    }
};

// A leave during a transfer of the drive's parameters: the program on the rig, on its drive page,
// the rig's telegram log, and whether the window has unloaded. The trial sets what the shutdown
// signals do; they go back to the process's defaults at its end.
template <typename Case>
class LeavingDuringTransfer : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        page = StartOnTheDrivePage(rig);
        ASSERT_NE(page, nullptr);
        QObject::connect(&rig.Window(), &frmMorvanel::Unloaded, [this] { unloaded = true; });
    }

    bool unloaded = false;
    TestRunRig rig;
    const SignalsWatched restore;
    drivepage::DrivePage* page = nullptr;
    const QString log = rig.DataPath(QStringLiteral("telegrams.log"));
};

// The end of the session (SIGTERM) and the close box answered Yes during Upload All: the transfer
// gives up, the program ends within 5 s, and nothing is done to the page after the unload.
class LeavingDuringUploadAll : public LeavingDuringTransfer<bool> {};

TEST_P(LeavingDuringUploadAll, EndsWithinFiveSecondsAndLeavesThePageAlone) {
    const bool sessionEnd = GetParam();
    frmMorvanel& w = rig.Window();
    bool workAtUnload = true;
    int rowsAtUnload = -1;
    QObject::connect(&w, &frmMorvanel::Unloaded, [&] {
        workAtUnload = w.Ports().drive->TransferRunning() || basMorvanelSerial::ExchangeInProgress();
        rowsAtUnload = w.Ui().lvDrive->topLevelItemCount();
    });
    basMorvanel::WatchShutdownSignals([&w](int signal) {
        if (signal == SIGTERM) w.EndSession();
    });
    if (!sessionEnd) rig.Dialogs().QueueAnswer(dialogs::vbYes);  // leave the drive partly written
    const int from = Received(log).lines;
    programtime::Timer sinceLeave;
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
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(w.Ui().lvDrive->topLevelItemCount(), rowsAtUnload) << "the page was refilled after the unload";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingDuringUploadAll, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SessionEnd" : "CloseBoxYes"; });

// Yes to leaving during Download All Groups, by the bar's Exit, the close box or SIGHUP (no
// question), with the line working or cut just before: the download stops at the next parameter (no
// telegram of a later one reaches the line), the program ends, and its record names how many were
// written for the next start.
enum class LeaveBy { Exit, CloseBox, Hangup };
struct LeavingCase {
    LeaveBy by;
    bool cut;
};

class LeavingDuringDownloadAll : public LeavingDuringTransfer<LeavingCase> {};

// The parameters whose telegrams (writes and reads, sent or swallowed by a cut line) the rig's log
// holds from line `from` on, in order of their first telegram.
QList<int> ParametersOnTheLine(const QString& logFile, int from) {
    QList<int> numbers;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly)) return numbers;
    int line = 0;
    while (!log.atEnd()) {
        const QList<QByteArray> f = log.readLine().simplified().split(' ');
        if (line++ < from || f.size() != 18 || (f.at(1) != "RX" && f.at(1) != "CUT")) continue;
        const int number = (f.at(5).toInt(nullptr, 16) << 8 | f.at(6).toInt(nullptr, 16)) & 0x7FF;
        if (!numbers.contains(number)) numbers << number;
    }
    return numbers;
}

TEST_P(LeavingDuringDownloadAll, StopsAtTheNextParameterEndsAndKeepsItsRecord) {
    const LeavingCase c = GetParam();
    frmMorvanel& w = rig.Window();
    basMorvanel::WatchShutdownSignals([&w](int signal) {
        if (signal != SIGINT) w.EndSession(signal == SIGTERM);
    });
    const int from = Received(log).lines;
    int leftAt = -1;  // the log's line when the operator's leave was decided
    bool asked = false;
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        // The answer given, the leave is decided: from here on only the parameter in flight may go.
        if (asked && leftAt < 0 && !rig.Dialogs().MessageTexts().filter(QStringLiteral("partly written")).isEmpty())
            leftAt = Received(log).lines;
        if (asked || !basMorvanelSerial::ExchangeInProgress() || Received(log, from).writes.size() < 20) return;
        asked = true;
        if (c.cut) rig.Rig().Model().SetFaults([] { rigsim::Faults f; f.lineCut = true; return f; }());
        rig.Dialogs().QueueAnswer(dialogs::vbYes);
        switch (c.by) {
            case LeaveBy::Exit: rig.Click(QStringLiteral("Exit")); break;
            case LeaveBy::CloseBox: QCoreApplication::postEvent(w.windowHandle(), new QCloseEvent); break;
            case LeaveBy::Hangup:
                leftAt = Received(log).lines;
                ::raise(SIGHUP);
                break;
        }
    });
    leaver.start(2);
    page->mnuDriveInfoFile[kDownloadAll]->trigger();
    const bool ended = rig.WaitFor([&] { return unloaded; }, 60000);
    leaver.stop();
    ASSERT_GE(leftAt, 0) << "never left inside the download";
    EXPECT_TRUE(ended) << "the program stayed after the leave";
    // The parameter in flight (its write and read-back), and no other.
    const QList<int> after = ParametersOnTheLine(log, leftAt);
    EXPECT_LE(after.size(), 1) << "the download went on after the leave: " << after.size() << " parameters";
    QFile record(rig.DataPath(QStringLiteral("Untold Download.txt")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly)) << "no record for the next start";
    const QString kept = QString::fromUtf8(record.readAll());
    EXPECT_TRUE(kept.contains(QRegularExpression(QStringLiteral("\\d+ of 176 written; not written: ")))) << kept.toStdString();
    EXPECT_FALSE(kept.contains(QLatin1String(" 176 of 176"))) << kept.toStdString();
}

std::string LeavingName(const ::testing::TestParamInfo<LeavingCase>& info) {
    const char* by[] = {"ExitYes", "CloseBoxYes", "Sighup"};
    return std::string(by[static_cast<int>(info.param.by)]) + (info.param.cut ? "LineCut" : "");
}
INSTANTIATE_TEST_SUITE_P(Ways, LeavingDuringDownloadAll,
                         ::testing::Values(LeavingCase{LeaveBy::Exit, false}, LeavingCase{LeaveBy::Exit, true},
                                           LeavingCase{LeaveBy::CloseBox, true}, LeavingCase{LeaveBy::Hangup, false}),
                         LeavingName);

// ---- Every input target against every operation kind ---------------------------------------------
//
// One program start per operation kind. Inside the operation (inside a drive exchange where it has
// one, so that the input is kept and handed out by the keeper) the operator's input reaches every
// target of the page shown, as the window system would deliver it: clicks on the bar's items, a
// double-click on the drive list's value followed by "12.5" and Enter, a click on another group of
// the drive tree, right-clicks for the pages' menus, a click on the database tree and list, the
// designer's Delete key. Nothing outside the operation may act (no page switch, no menu, no editor,
// no selection changed, no drive telegram of its own), and the operation ends and stores as alone.
// Targets of pages not shown are judged by the gate itself (the same call the keeper makes).

namespace {

enum class Kind { Test, StopUnconfirmed, Transfer, Feedback, OptionsSave, Print };

const char* Name(Kind k) {
    switch (k) {
        case Kind::Test: return "ManualTest";
        case Kind::StopUnconfirmed: return "TestWithItsStopUnconfirmed";
        case Kind::Transfer: return "DownloadGroup";
        case Kind::Feedback: return "TurnOnFeedback";
        case Kind::OptionsSave: return "SaveOptionsOf300Steps";
        case Kind::Print: return "Print";
    }
    return "";
}

// What acted: menus and the drive list's editor shown.
class ActedWatch : public QObject {
public:
    int menus = 0;
    int editors = 0;
    QWidget* list = nullptr;  // the drive list, whose editors are its children
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (qobject_cast<QMenu*>(w)) ++menus;
            else if (list && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) && list->isAncestorOf(w)) ++editors;
        }
        return false;
    }
};

QWindow* WindowOf(QWidget* w) { return w->window()->windowHandle(); }

void PostMouse(QWidget* target, QPoint local, QEvent::Type type, Qt::MouseButton button) {
    QWidget* top = target->window();
    const QPointF at = target->mapTo(top, local);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QCoreApplication::postEvent(WindowOf(target),
                                new QMouseEvent(type, at, at, top->mapToGlobal(at), button, held, Qt::NoModifier));
}

void PostClick(QWidget* target, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    PostMouse(target, local, QEvent::MouseButtonPress, button);
    PostMouse(target, local, QEvent::MouseButtonRelease, button);
}

void PostDoubleClick(QWidget* target, QPoint local) {
    PostClick(target, local);
    PostMouse(target, local, QEvent::MouseButtonPress, Qt::LeftButton);
    PostMouse(target, local, QEvent::MouseButtonDblClick, Qt::LeftButton);
    PostMouse(target, local, QEvent::MouseButtonRelease, Qt::LeftButton);
}

void PostKeys(QWidget* inWindow, const QString& text, int lastKey) {
    for (const QChar c : text) {
        const int key = c == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - '0');
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(WindowOf(inWindow), new QKeyEvent(type, key, Qt::NoModifier, QString(c)));
    }
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(WindowOf(inWindow), new QKeyEvent(type, lastKey, Qt::NoModifier));
}

// The gate's verdict on a click (or right-click, double-click, wheel turn or key) at a widget of a
// page that is not shown.
bool Admitted(QWidget* target, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* top = target->window();
    if (type == QEvent::KeyPress) {
        QKeyEvent key(type, Qt::Key_Delete, Qt::NoModifier);
        return common::InputAdmitted(WindowOf(target), key, target);
    }
    const QPointF at = target->mapTo(top, target->rect().center());
    if (type == QEvent::Wheel) {
        QWheelEvent wheel(at, top->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        return common::InputAdmitted(WindowOf(target), wheel, target);
    }
    QMouseEvent e(type, at, at, top->mapToGlobal(at), button, button, Qt::NoModifier);
    return common::InputAdmitted(WindowOf(target), e, target);
}

QPoint CellOf(QTreeWidget* list, QTreeWidgetItem* item, int column) {
    return list->viewport()->mapTo(list, list->visualItemRect(item).topLeft()) +
           QPoint(list->header()->sectionPosition(column) + 10, 5);
}

// The live screen: a push button on output 2 and a toggle on output 3 (a double-click toggles it).
void SwitchScreen(const QString& folder) {
    records::ControlArray a;
    a.Resize(2);
    for (int i = 1; i <= 2; ++i) {
        records::ControlInfo& r = a(i);
        r.ContainerInfoGood = true;
        r.ChildType = records::KindText(i == 1 ? records::ControlKind::PushButton : records::ControlKind::Toggle);
        r.ChildIndex = 1;
        r.Signal = static_cast<int16_t>(i);  // output i + 1
        r.Behavior0 = static_cast<int16_t>(i == 1 ? 1 : 0);  // momentary; toggled by a double-click
        r.Left = 300 + 1800 * (i - 1);
        r.Top = 300;
        r.Width = 1200;
        r.Height = 900;
    }
    screens::WriteControlsINI(QDir(folder).filePath(QStringLiteral("Morvanel Controls Settings.dat")), a, 2);
}

// The live screen's item boxes, wherever they stand now (the designer's surface or the test page).
QList<QWidget*> ItemBoxes(QWidget& window) {
    QList<QWidget*> boxes;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (qstrcmp(w->metaObject()->className(), "ContainerDragSize") == 0) boxes << w;
    return boxes;
}

class OperationGateTargets : public ::testing::TestWithParam<Kind> {};

}  // namespace

TEST_P(OperationGateTargets, OnlyTheOperationsOwnControlsActAndItEndsAsAlone) {
    const Kind kind = GetParam();
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, SwitchScreen)) << error.toStdString();
    frmMorvanel& w = rig.Window();
    auto* page = dynamic_cast<drivepage::DrivePage*>(w.Ports().drivePage);
    ASSERT_NE(page, nullptr);
    auto* db = dynamic_cast<DatabasePort*>(w.Ports().db);
    ASSERT_NE(db, nullptr);
    auto& cycle = rig.Runs().Cycle();
    const QString log = rig.DataPath(QStringLiteral("telegrams.log"));
    ActedWatch acted;
    acted.list = w.Ui().lvDrive;
    qApp->installEventFilter(&acted);
    struct Remove {
        ActedWatch& a;
        ~Remove() { qApp->removeEventFilter(&a); }
    } remove{acted};

    // Every page visited once, so that its widgets exist; then the page the operation works on.
    for (const char* p : {"Database", "Check Info", "Edit Reg", "Drive"}) rig.Click(QString::fromLatin1(p));
    const auto groups = w.Ui().tvDrive->findItems(QStringLiteral("Group 2 References & Limits"),
                                                  Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(groups.size(), 1);
    w.Ui().tvDrive->setCurrentItem(groups.first());
    page->LoadDriveInfo(QStringLiteral("Group 2 References & Limits"));
    const bool onDrivePage = kind == Kind::Transfer || kind == Kind::Feedback;
    const bool test = kind == Kind::Test || kind == Kind::StopUnconfirmed;
    if (test) {
        ManualSteps(cycle, {600, 900});
        rig.Click(QStringLiteral("Cycle"));
    } else if (kind == Kind::OptionsSave) {
        cycle.info.NumberOfSteps = 300;
        cycle.steps.Resize(300);
        for (int i = 1; i <= 300; ++i) cycle.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(500 + i);
        rig.Click(QStringLiteral("Configuration"));
    } else if (kind == Kind::Print) {
        rig.Click(QStringLiteral("Database"));
    }
    ASSERT_TRUE(rig.Settle());  // the pages' own work after their first showing
    // The database page was shown in every case: its tree chooses its folder once the file system model
    // has read it, in a thread of its own, and an idle event queue does not say it has.
    ASSERT_TRUE(rig.WaitFor([&] { return db->Page().tvDatabaseNew->currentIndex().isValid(); }, 10000));
    ASSERT_TRUE(rig.Settle());
    const QString caption = w.windowTitle();
    QTreeWidgetItem* const driveNode = w.Ui().tvDrive->currentItem();
    const DriveParameters parameters = basMorvanel::WorkingDriveParameters;
    QTreeWidget* const dbList = db->Page().lvDatabase;
    QTreeView* const dbTree = db->Page().tvDatabaseNew;
    const QPersistentModelIndex dbFolder = dbTree->currentIndex();
    QTreeView* const steps = w.Ui().picCycleConfiguration->findChild<QTreeView*>(QStringLiteral("lvCycleRPMSteps"));
    const int from = Received(log).lines;

    // The targets judged by the gate, wherever they are: own (admitted) or not (dropped).
    struct Judged {
        const char* target;
        QWidget* widget;
        QEvent::Type type;
        Qt::MouseButton button;
        bool own;
    };
    auto* tools = rig.Runs().CycleToolbox();
    auto barButton = [&](const char* caption) { return w.Ui().GTList->findChild<QToolButton*>(QString::fromLatin1(caption)); };
    const QEvent::Type press = QEvent::MouseButtonPress;
    std::vector<Judged> judged = {
        {"bar's Database", barButton("Database"), press, Qt::LeftButton, false},
        {"bar's Configuration", barButton("Configuration"), press, Qt::LeftButton, false},
        {"bar's Edit Reg", barButton("Edit Reg"), press, Qt::LeftButton, false},
        {"bar's Exit", barButton("Exit"), press, Qt::LeftButton, true},
        {"bar's Stop", barButton("Stop"), press, Qt::LeftButton, test},
        {"drive list", w.Ui().lvDrive->viewport(), press, Qt::LeftButton, false},
        {"drive tree", w.Ui().tvDrive->viewport(), press, Qt::LeftButton, false},
        {"drive page's menu", w.Ui().lvDrive->viewport(), press, Qt::RightButton, false},
        {"options page's menu", steps ? steps->viewport() : nullptr, press, Qt::RightButton, false},
        {"Check Info's menu", w.Ui().tvCheckInfo->viewport(), press, Qt::RightButton, false},
        {"designer's menu", w.Ui().picScreenConfiguration, press, Qt::RightButton, false},
        {"designer's keys", w.Ui().picScreenConfiguration, QEvent::KeyPress, Qt::NoButton, false},
        {"Edit Reg's menu", w.Ui().picRegistry, press, Qt::RightButton, false},
        {"database tree", dbTree->viewport(), press, Qt::LeftButton, false},
        {"database list", dbList->viewport(), press, Qt::LeftButton, false},
        {"database page's menu", dbList->viewport(), press, Qt::RightButton, false},
        {"tool box's buttons", tools ? static_cast<QWidget*>(tools->findChild<QToolButton*>()) : nullptr, press,
         Qt::LeftButton, test},
        // Wheel turns and double-clicks: a live push button or toggle acts on a double-click, the
        // designer's surface takes one, the drive list opens its editor on one.
        {"drive list's wheel", w.Ui().lvDrive->viewport(), QEvent::Wheel, Qt::NoButton, false},
        {"designer's wheel", w.Ui().picScreenConfiguration, QEvent::Wheel, Qt::NoButton, false},
    };
    if (!test) {
        // During a test a double-click there is one on the test page's surface: its stop gesture.
        judged.push_back({"drive list's double-click", w.Ui().lvDrive->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, false});
        judged.push_back({"designer's double-click", w.Ui().picScreenConfiguration, QEvent::MouseButtonDblClick, Qt::LeftButton, false});
    }
    ASSERT_EQ(ItemBoxes(w).size(), 2) << "the live push button and toggle";
    for (QWidget* box : ItemBoxes(w)) {
        // On the test page while a test is in hand (its own), else on the designer's surface.
        judged.push_back({"live switch's double-click", box, QEvent::MouseButtonDblClick, Qt::LeftButton, test});
        judged.push_back({"live switch's wheel", box, QEvent::Wheel, Qt::NoButton, test});
    }

    // The input, once, from inside the operation.
    bool tried = false;
    int verdictsWrong = 0;
    QStringList wrong;
    auto inside = [&] {
        switch (kind) {
            case Kind::Test: return TestRunning() && rig.Rig().MotorRPM() > 300;
            case Kind::StopUnconfirmed: return false;  // after its box, below
            case Kind::Transfer:
            case Kind::Feedback: return common::WorkInHand() && basMorvanelSerial::ExchangeInProgress();
            case Kind::OptionsSave:
            case Kind::Print: return common::WorkInHand();
        }
        return false;
    };
    auto judge = [&] {
        for (const Judged& j : judged) {
            if (!j.widget) continue;
            if (Admitted(j.widget, j.type, j.button) != j.own) {
                ++verdictsWrong;
                wrong << QString::fromLatin1(j.target);
            }
        }
    };
    auto deliver = [&] {
        // The bar's pages and Start.
        for (const char* item : {"Database", "Configuration", "Check Info", "Edit Reg", "Start"})
            if (QToolButton* b = barButton(item)) PostClick(b, b->rect().center());
        if (onDrivePage) {
            // The drive list's in-place edit of 201's value, the tree's group 1, the page's menu.
            if (QTreeWidgetItem* row = w.Ui().lvDrive->topLevelItem(0)) {
                PostDoubleClick(w.Ui().lvDrive, CellOf(w.Ui().lvDrive, row, 1));
                PostKeys(&w, QStringLiteral("12.5"), Qt::Key_Return);
            }
            const auto g1 = w.Ui().tvDrive->findItems(QStringLiteral("Group 1 Load & Motor"), Qt::MatchExactly | Qt::MatchRecursive);
            if (!g1.isEmpty()) PostClick(w.Ui().tvDrive, w.Ui().tvDrive->visualItemRect(g1.first()).center());
            PostClick(w.Ui().lvDrive, QPoint(40, 40), Qt::RightButton);
        }
        if (kind == Kind::OptionsSave && steps) PostClick(steps, QPoint(40, 40), Qt::RightButton);
        if (kind == Kind::Print) {
            PostClick(dbTree, QPoint(20, 30));
            PostClick(dbList, QPoint(40, 30));
            PostClick(dbList, QPoint(40, 30), Qt::RightButton);
        }
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tried || !inside()) return;
        tried = true;
        judge();
        deliver();
    });
    timer.start(1);

    const int speedsBefore = Received(log).speeds;
    switch (kind) {
        case Kind::Transfer: page->mnuDriveInfoFile[kDownloadGroup]->trigger(); break;
        case Kind::Feedback: page->mnuDriveInfoFile[kFeedbackOn]->trigger(); break;
        case Kind::OptionsSave: {
            QMenu* menu = w.Ui().picCycleConfiguration->findChild<QMenu*>();
            ASSERT_NE(menu, nullptr);
            QAction* save = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String("&Save Options")) save = a;
            ASSERT_NE(save, nullptr);
            save->trigger();
            break;
        }
        case Kind::Print: {
            // A print's operation while its pages are drawn (that every print is marked so is the
            // printing service's own test).
            const common::Operation printing(common::OperationKind::Print);
            rig.WaitFor([&] { return tried; }, 5000);
            ASSERT_TRUE(rig.Settle());
            break;
        }
        case Kind::Test: {
            rig.Click(QStringLiteral("Start"));
            ASSERT_TRUE(rig.WaitFor([&] { return tried; }, 15000));
            // The test under way: its first speed command reached the drive.
            rig.WaitFor([&] { return Received(log).speeds > speedsBefore; }, 15000);
            // The test's own tool box acts: Next commands the second step.
            auto* box = dynamic_cast<testruns::frmCycleToolbox*>(rig.Runs().CycleToolbox());
            QWidget* next = box ? box->btnNext : nullptr;
            ASSERT_NE(next, nullptr);
            PostClick(next, next->rect().center());
            EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 750; }, 15000)) << "Next did not act";
            rig.PressEscape();
            ASSERT_TRUE(rig.WaitFor([] { return TestStopped() && !TestRunning(); }, 30000));
            break;
        }
        case Kind::StopUnconfirmed: {
            MillisecondsBeforeRetryStopDrive = 1000;
            rig.Click(QStringLiteral("Start"));
            ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 300; }, 15000));
            auto faults = rig.Rig().Model().GetFaults();
            faults.silent = true;
            rig.Rig().Model().SetFaults(faults);
            rig.Click(QStringLiteral("Stop"));
            const auto told = [&] { return rig.Dialogs().MessageTexts().join('|').contains("does not confirm the stop"); };
            ASSERT_TRUE(rig.WaitFor(told, 120000));
            // The test is still in hand: the bar shows only its Stop and Exit acting.
            EXPECT_EQ(common::OperationInHand(), common::OperationKind::Test);
            for (const char* item : {"Configuration", "Database", "Check Info", "Edit Reg", "Start"})
                if (QToolButton* b = barButton(item)) EXPECT_FALSE(b->isEnabled()) << item << " drawn acting";
            if (QToolButton* b = barButton("Exit")) EXPECT_TRUE(b->isEnabled());
            tried = true;
            judge();
            deliver();
            // The posted input handed out (or kept) while the drive is still silent.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            faults.silent = false;
            rig.Rig().Model().SetFaults(faults);
            ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 120000));
            break;
        }
    }
    ASSERT_TRUE(rig.Settle());  // whatever was kept is handed out
    timer.stop();
    ASSERT_TRUE(tried) << "never inside the operation";
    EXPECT_FALSE(common::WorkInHand());
    EXPECT_EQ(verdictsWrong, 0) << "the gate misjudged: " << wrong.join(", ").toStdString();

    // Nothing outside the operation acted.
    EXPECT_EQ(w.windowTitle(), caption) << "a page switched inside";
    EXPECT_EQ(acted.menus, 0) << "a page's menu opened inside";
    EXPECT_EQ(acted.editors, 0) << "the drive list's editor opened inside";
    EXPECT_EQ(w.Ui().tvDrive->currentItem(), driveNode) << "the drive tree's group changed inside";
    EXPECT_EQ(QPersistentModelIndex(dbTree->currentIndex()), dbFolder) << "the database tree's folder changed inside";
    EXPECT_FALSE(basMorvanel::DriveParamsChanged) << "the drive list's edit was taken";
    const Telegrams after = Received(log, from);
    if (!test) EXPECT_EQ(after.speeds, 0) << "a test started inside";
    (void)speedsBefore;

    // The operation ended and stored as alone.
    switch (kind) {
        case Kind::Transfer:
            EXPECT_EQ(after.writes.size(), 33);
            EXPECT_TRUE(basMorvanel::WorkingDriveParameters == parameters);
            break;
        case Kind::Feedback:
            EXPECT_EQ(rig.Rig().Model().RawValue(100), 1);
            EXPECT_EQ(after.writes.size(), 5);
            break;
        case Kind::OptionsSave:
            EXPECT_EQ(cycle.info.NumberOfSteps, 300);
            EXPECT_EQ(cycle.steps.Count(), 300);
            EXPECT_TRUE(rig.Dialogs().MessageTexts().isEmpty()) << rig.Dialogs().MessageTexts().join('|').toStdString();
            break;
        case Kind::Test:
        case Kind::StopUnconfirmed:
            EXPECT_TRUE(TestStopped());
            EXPECT_EQ(after.reads201, 0);
            break;
        case Kind::Print: break;
    }
    EXPECT_FALSE(w.IsUnloaded());
}

INSTANTIATE_TEST_SUITE_P(Kinds, OperationGateTargets,
                         ::testing::Values(Kind::Test, Kind::StopUnconfirmed, Kind::Transfer, Kind::Feedback,
                                           Kind::OptionsSave, Kind::Print),
                         [](const auto& info) { return std::string(Name(info.param)); });
