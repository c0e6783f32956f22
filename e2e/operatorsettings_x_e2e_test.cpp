// What the operator set reaches the drive and is kept, on a real X server under openbox, the program in
// this process on the simulated rig, the operator's clicks and keys through the X server (XTEST), in one
// program start:
// - the parameter file holds 205 at 6000, the drive 10000: the start-up tells it, Download All Groups
//   from the drive page's menu sends 6000, and an automatic test of one 8000 RPM step turns the motor at
//   no more than 6300 RPM;
// - 205 typed as 4000 on the page and downloaded holds the steps 5000 and 8000 to 4000, told; a save of
//   the options from the options menu keeps 5000 and 8000 in the file; 205 raised to 10000 at the drive:
//   the next test's start tells the steps given back, the motor turns at 5000 and 8000 and the test
//   stores them, and a second save keeps them;
// - an RPM graph with line width 2 and the X grid on, cut and pasted from the designer's menus, comes
//   back with both.
// The test runs this program again as a child on the X server.
#include "testrun_rig.h"
#include "xchild_testing.h"

#include "controls/plotvane/graph.h"
#include "controls/tessaro/containerdragsize.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/signalscan.h"
#include "drive/driveparameters.h"
#include "records/checkinfo.h"
#include "records/cyclefile.h"
#include "screens/additem.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"
#include "screens/testscreen.h"
#include "testruns/cycleconfigfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

constexpr const char* kChildVariable = "MORVANEL_OPERATORSETTINGS_X_CHILD";
using xchild::ClickOn;
using xchild::Exposed;

// The navigation bar's item of that caption, shown and enabled.
QToolButton* BarItem(frmMorvanel& w, const QString& caption) {
    for (QToolButton* b : w.findChildren<QToolButton*>())
        if (b->isVisible() && b->isEnabled() && b->text().remove(QLatin1Char('&')).simplified() == caption) return b;
    return nullptr;
}

bool ClickBar(TestRunRig& rig, const QString& caption) {
    QToolButton* item = nullptr;
    if (!rig.WaitFor([&] { return Exposed(&rig.Window()) && (item = BarItem(rig.Window(), caption)) != nullptr; }, 10000))
        return false;
    ClickOn(*item);
    return true;
}

// The bar's item clicked until the window's caption ends with `page` (Configuration steps through its pages).
bool ShowPage(TestRunRig& rig, const QString& item, const QString& page) {
    for (int i = 0; i < 4; ++i) {
        if (!ClickBar(rig, item)) return false;
        if (rig.WaitFor([&] { return rig.Window().windowTitle().endsWith(page); }, 3000)) return true;
    }
    return false;
}

// The entry of the menu that is up, clicked.
bool ChooseFromMenu(TestRunRig& rig, const QString& entry) {
    QMenu* menu = nullptr;
    QAction* action = nullptr;
    const bool up = rig.WaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !Exposed(menu)) return false;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && a->text().remove(QLatin1Char('&')) == entry) action = a;
        return action != nullptr;
    }, 10000);
    if (!up) return false;
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
    xinput::ClickAt(at.x(), at.y());
    return true;
}

// A right click at the middle of the widget, then the menu's entry.
bool MenuCommand(TestRunRig& rig, QWidget& on, const QString& entry) {
    const QPoint at = on.mapToGlobal(on.rect().center());
    xinput::RightClickAt(at.x(), at.y());
    return ChooseFromMenu(rig, entry);
}

QTreeWidgetItem* DriveRow(TestRunRig& rig, const QString& text) {
    const auto rows = rig.Window().Ui().lvDrive->findItems(text, Qt::MatchExactly);
    return rows.size() == 1 ? rows.first() : nullptr;
}

// The drive page with group 2 ("References & Limits") clicked in its tree.
bool ShowGroup2(TestRunRig& rig) {
    if (!ShowPage(rig, QStringLiteral("Drive"), QStringLiteral("Drive"))) return false;
    QTreeWidget* tree = rig.Window().Ui().tvDrive;
    const auto groups = tree->findItems(QStringLiteral("Group 2 References & Limits"), Qt::MatchExactly | Qt::MatchRecursive);
    if (groups.size() != 1 || !rig.WaitFor([&] { return Exposed(&rig.Window()) && tree->isVisible(); }, 10000)) return false;
    tree->scrollToItem(groups.first());
    const QRect r = tree->visualItemRect(groups.first());
    const QPoint at = tree->viewport()->mapToGlobal(QPoint(r.left() + 20, r.center().y()));
    xinput::ClickAt(at.x(), at.y());
    return rig.WaitFor([&] { return DriveRow(rig, QStringLiteral("205 Maximum Reference")) != nullptr; }, 10000);
}

// Download All Groups from the drive list's menu; true once the rig holds `expected` in 205.
bool DownloadAll(TestRunRig& rig, int32_t expected) {
    QWidget* list = rig.Window().Ui().lvDrive->viewport();
    return MenuCommand(rig, *list, QStringLiteral("Download All Groups")) &&
           rig.WaitFor([&] { return rig.Rig().Model().RawValue(205) == expected * 1000 && !rig.TestLocked(); }, 60000);
}

// The motor's speed noted at a moment of the test (ms from its start).
struct Speed {
    qint64 at;
    double rpm;
};

// The bar's Start clicked: the test runs and ends (false when it did not start or end in time). Every
// 20 ms (or as often as a loaded machine gives the timer) the motor's speed is noted.
bool RunTest(TestRunRig& rig, std::vector<Speed>* speeds) {
    if (!ShowPage(rig, QStringLiteral("Cycle"), QStringLiteral("Test - Cycle")) || !ClickBar(rig, QStringLiteral("Start"))) return false;
    QTimer sample;
    QElapsedTimer since;
    since.start();
    QObject::connect(&sample, &QTimer::timeout, [&] { speeds->push_back({since.elapsed(), rig.Rig().MotorRPM()}); });
    sample.start(20);
    return rig.WaitFor([] { return TestRunning(); }, 15000) && rig.WaitFor([] { return TestStopped() && !TestRunning(); }, 120000);
}

// For a failure's message: the state of the test and what was told.
std::string State(TestRunRig& rig) {
    return QStringLiteral("running %1, stopped %2, caption \"%3\", told: %4")
        .arg(TestRunning())
        .arg(TestStopped())
        .arg(rig.Window().windowTitle(), rig.Dialogs().MessageTexts().join(QLatin1Char('|')))
        .toStdString();
}

bool Told(TestRunRig& rig, const QString& text) {
    const QStringList told = rig.Dialogs().MessageTexts();
    return std::any_of(told.begin(), told.end(), [&](const QString& t) { return t.contains(text); });
}

// The cycle options page's Save Options from its menu; the steps the options file then holds.
std::vector<int16_t> SaveOptions(TestRunRig& rig) {
    if (!ShowPage(rig, QStringLiteral("Configuration"), QStringLiteral("Configuration - Cycle"))) return {};
    auto* graph = rig.Window().findChild<QWidget*>(QStringLiteral("CycleGraph"));
    const auto stamp = [] {
        const QFileInfo f(CycleConfigurationsFile);
        return std::make_pair(f.lastModified(), f.size());
    };
    const auto before = stamp();
    if (!graph || !rig.WaitFor([&] { return graph->isVisible(); }, 10000) || !MenuCommand(rig, *graph, QStringLiteral("Save Options")))
        return {};
    // The save written (or not: what the file then holds is judged by the caller).
    rig.WaitFor([&] { return stamp() != before; }, 10000);
    records::CycleConfiguration saved;
    testruns::CycleFileContext context;
    context.defaultRpm.assign(32, 1000);
    context.maxRPM = 30000;
    if (testruns::ReadCycleInfo(CycleConfigurationsFile, saved, context, nullptr, records::FileUse::Opened) != testruns::CycleRead::Read)
        return {};
    saved.steps.RPM.resize(static_cast<size_t>(saved.info.NumberOfSteps) + 1);
    return {saved.steps.RPM.begin() + 1, saved.steps.RPM.end()};
}

// Samples within 100 RPM of rpm.
double Fastest(const std::vector<Speed>& speeds) {
    double fastest = 0;
    for (const Speed& s : speeds) fastest = std::max(fastest, s.rpm);
    return fastest;
}

// How long the motor turned within 100 RPM of rpm: each noted speed stands until the next is noted.
qint64 HeldMs(const std::vector<Speed>& speeds, double rpm) {
    qint64 held = 0;
    for (size_t i = 0; i + 1 < speeds.size(); ++i)
        if (std::abs(speeds[i].rpm - rpm) <= 100) held += speeds[i + 1].at - speeds[i].at;
    return held;
}

void WriteParameterFile(const QString& folder) {
    QByteArray text;
    for (int g = 0; g < drive::kDriveGroupCount; ++g) {
        text += "[" + drive::GroupSection(g).toLatin1() + "]\r\n";
        for (int row : drive::GroupRows(g)) {
            const QString value = drive::kDriveParameterTable[row].number == 205 ? QStringLiteral("6000") : drive::DefaultText(row);
            text += (drive::KeyText(row) + QLatin1Char('=') + value + QStringLiteral("\r\n")).toLatin1();
        }
    }
    QFile file(QDir(folder).filePath(QStringLiteral("Configurations/DriveParametersInfo.dat")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
}

}  // namespace

TEST(OperatorInputSettingsKept, ChildSentHeldToldGivenBackAndPasted) {
    if (!xchild::InChild(kChildVariable)) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, WriteParameterFile)) << error.toStdString();
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&rig.Window()); }, 10000));
    ASSERT_EQ(WorkingMaxRPM(), 10000);

    // The file's 6000 against the drive's 10000: told at the start, shown, sent by Download All.
    EXPECT_TRUE(Told(rig, QStringLiteral("205 Maximum Reference is 6000 in the parameter file; the drive holds 10000.")))
        << rig.Dialogs().MessageTexts().join('|').toStdString();
    ASSERT_TRUE(ShowGroup2(rig));
    EXPECT_EQ(DriveRow(rig, QStringLiteral("205 Maximum Reference"))->text(1).toStdString(), "6000 RPM (the drive holds 10000)");
    ASSERT_TRUE(DownloadAll(rig, 6000)) << "the drive got " << rig.Rig().Model().RawValue(205);
    EXPECT_EQ(WorkingMaxRPM(), 6000);
    {
        SCOPED_TRACE("one 8000 RPM step");
        rig.OneAutomaticStep(8000);
        std::vector<Speed> speeds;
        ASSERT_TRUE(RunTest(rig, &speeds)) << State(rig);
        const double fastest = Fastest(speeds);
        EXPECT_GT(fastest, 5700);
        EXPECT_LE(fastest, 6300);
    }

    // Steps 5000 and 8000, both stored; 205 typed as 4000 on the page and downloaded holds both to 4000.
    {
        SCOPED_TRACE("205 lowered to 4000, then raised at the drive");
        rig.OneStepToStore(5000);
        auto& c = rig.Runs().Cycle();
        c.info.NumberOfSteps = 2;
        c.steps.Resize(2);
        c.steps.RPM[1] = 5000;
        c.steps.RPM[2] = 8000;
        c.steps.CollectData[1] = c.steps.CollectData[2] = true;
        c.steps.DwellTime[1] = c.steps.DwellTime[2] = 1;
        rig.Runs().SetupCycleConfigurations(true);
        ASSERT_TRUE(ShowGroup2(rig));
        QTreeWidget* list = rig.Window().Ui().lvDrive;
        QTreeWidgetItem* row = DriveRow(rig, QStringLiteral("205 Maximum Reference"));
        ASSERT_NE(row, nullptr);
        list->scrollToItem(row);
        const QRect cell = list->visualItemRect(row);
        const QPoint value = list->viewport()->mapToGlobal(QPoint(list->columnViewportPosition(1) + 12, cell.center().y()));
        xinput::ClickAt(value.x(), value.y());
        xinput::ClickAt(value.x(), value.y());
        // The cell's editor open, shown and holding the focus before a key goes to it.
        ASSERT_TRUE(rig.WaitFor(
            [&] {
                QWidget* f = QApplication::focusWidget();
                return f && f != list && list->isAncestorOf(f) && f->isVisible() && xchild::HasKeys(f);
            },
            10000))
            << "no editor opened on 205's value";
        for (const char* key : {"4", "0", "0", "0", "Return"}) xinput::PressKey(key);
        ASSERT_TRUE(rig.WaitFor([] { return WorkingDriveParameters.ByNumber(205) == 4000; }, 10000))
            << "the page took " << WorkingDriveParameters.ByNumber(205);
        rig.Dialogs().Clear();
        ASSERT_TRUE(DownloadAll(rig, 4000)) << "the drive got " << rig.Rig().Model().RawValue(205);
        EXPECT_EQ(WorkingMaxRPM(), 4000);
        EXPECT_EQ(c.steps.RPM, (std::vector<int16_t>{0, 4000, 4000}));
        EXPECT_TRUE(Told(rig, QStringLiteral("=8000: used as 4000"))) << rig.Dialogs().MessageTexts().join('|').toStdString();
        // A save while they are held writes what was set.
        EXPECT_EQ(SaveOptions(rig), (std::vector<int16_t>{5000, 8000}));

        // 205 raised at the drive, behind the program: the next test's start gives the steps back, told.
        rig.Rig().Model().SetRawValue(205, 10000 * 1000);
        rig.UseStripChartScreen();
        rig.Dialogs().Clear();
        rig.AnswerSaveDialog(true);
        std::vector<Speed> speeds;
        ASSERT_TRUE(RunTest(rig, &speeds)) << State(rig);
        EXPECT_EQ(WorkingMaxRPM(), 10000);
        EXPECT_TRUE(Told(rig, QStringLiteral("given back"))) << rig.Dialogs().MessageTexts().join('|').toStdString();
        EXPECT_TRUE(Told(rig, QStringLiteral("=5000: used as set")));
        EXPECT_TRUE(Told(rig, QStringLiteral("=8000: used as set")));
        EXPECT_EQ(c.steps.RPM, (std::vector<int16_t>{0, 5000, 8000}));
        // The motor held each step's speed for a while (a second's dwell; a fifth of it at least).
        EXPECT_GE(HeldMs(speeds, 5000), 200);
        EXPECT_GE(HeldMs(speeds, 8000), 200);
        EXPECT_LE(Fastest(speeds), 8300);
        const QStringList files = QDir(LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << rig.Dialogs().MessageTexts().join('|').toStdString();
        records::CycleFile stored;
        ASSERT_TRUE(records::ReadCycleFile(QDir(LastCycleDataDirectory).filePath(files.first()), stored, &error)) << error.toStdString();
        EXPECT_EQ(stored.stepRPM, (std::vector<int16_t>{5000, 8000}));
        EXPECT_EQ(SaveOptions(rig), (std::vector<int16_t>{5000, 8000}));
    }

    // An RPM graph with line width 2 and the X grid on: Cut from its menu, Paste from the surface's.
    {
        SCOPED_TRACE("Cut and Paste of an RPM graph");
        ASSERT_TRUE(ShowPage(rig, QStringLiteral("Configuration"), QStringLiteral("Screen Setup")));
        auto* screens = dynamic_cast<screens::TestScreen*>(rig.Window().Ports().screens);
        ASSERT_NE(screens, nullptr);
        ASSERT_TRUE(screens->Adder().AddControl(QStringLiteral("RPM Graph"), 1500, 1500));
        ContainerDragSize* box = screens->Adder().Added();
        ASSERT_NE(box, nullptr);
        const int index = box->property("Index").toInt();
        records::ControlInfo& r = screens->State().WorkingControls(index);
        r.DataSetLineWidth(1) = 2;
        r.DrawXGrid = true;
        ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&rig.Window()) && box->isVisible(); }, 10000));
        ASSERT_TRUE(MenuCommand(rig, *box, QStringLiteral("Cut")));
        ASSERT_TRUE(rig.WaitFor([&] { return screens->Items().Container(index) == nullptr || !screens->Items().Container(index)->isVisible(); }, 10000))
            << "the graph was not cut";
        QWidget* surface = screens->Items().DesignSurface();
        const QPoint empty = surface->mapToGlobal(QPoint(surface->width() - 20, surface->height() - 20));
        xinput::RightClickAt(empty.x(), empty.y());
        ASSERT_TRUE(ChooseFromMenu(rig, QStringLiteral("Paste")));
        ContainerDragSize* pasted = nullptr;
        ASSERT_TRUE(rig.WaitFor([&] { return (pasted = screens->Adder().Added()) != nullptr && pasted->isVisible(); }, 10000));
        const records::ControlInfo& back = screens->State().WorkingControls(pasted->property("Index").toInt());
        EXPECT_EQ(back.DataSetLineWidth(1), 2);
        EXPECT_TRUE(back.DrawXGrid);
        auto* graph = screens->Items().ElementAs<Graph>(records::ControlKind::RPMGraph, back.ChildIndex);
        ASSERT_NE(graph, nullptr);
        graph->setDataSetNumber(1);
        EXPECT_EQ(graph->DataSetLineWidth(), 2);
        EXPECT_TRUE(graph->DrawXGrid());
    }
    xinput::Close();
}

TEST(OperatorInputSettingsKept, SentHeldToldGivenBackAndPasted) {
    if (xchild::InChild(kChildVariable)) GTEST_SKIP() << "the child runs the test above";
    xchild::RunChild(kChildVariable, "OperatorInputSettingsKept.ChildSentHeldToldGivenBackAndPasted");
}
