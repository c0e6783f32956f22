/*
 * Builds screens from hand-made records on two parentless widgets and checks what ScreenItems
 * leaves in the containers, display elements, slot tables, state and log. BuildScreen copies the
 * records into ActiveControls and runs the set-up, and the tests then compare the live records
 * with the widgets made from them. Record i goes with container i, so a position in a test's list,
 * counted from 1, is also the container number it asks for. The last test takes its records from a
 * settings file instead.
 */
#include "screens/screenitems.h"

#include "screens/screenfile.h"
#include "screens/stripchartitem.h"

#include "common/olecolor.h"
#include "controls/plotvane/graph.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/display/car.h"
#include "platform/display/strip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QStringList>
#include <gtest/gtest.h>

#include "screens/screens_testing.h"

using namespace screens;
using records::ControlInfo;
using records::ControlKind;

namespace {

// The folder is fixed at compile time by joining two string literals, so the source tree has to be
// present when the tests run.
QString DataFolder() { return QStringLiteral(MORVANEL_SOURCE_DIR "/data"); }

// Leaves ContainerIndex unset, so a value found there later was written by the build. The child
// number is stored as given, which lets a test ask for one that is taken or outside the pool.
ControlInfo Item(ControlKind kind, int child, float left, float top) {
    ControlInfo r;
    r.ContainerInfoGood = true;
    r.ChildType = records::KindText(kind);
    r.ChildIndex = static_cast<int16_t>(child);
    r.ContainerBorderStyle = 2;
    r.Left = left;
    r.Top = top;
    r.Width = 2000;
    r.Height = 1500;
    r.HighValue = 100;
    r.NormalColor = 255;
    r.NumSignals = 2;
    r.NumDataSets = 1;
    r.PictureState2 = DataFolder() + QStringLiteral("/images/Lt1.bmp");
    return r;
}

// The member order matters: items receives the state and both surfaces in its constructor, so they
// are declared before it. Destruction runs the other way, and items goes while they still exist.
struct ItemsFixture {
    ItemsFixture() : items(state, &design, &cycle) {
        design.resize(1200, 900);
        cycle.resize(1200, 900);
        // This assignment replaces the whole environment, so the step count and speeds must be set
        // after it.
        items.Env() = DefaultPaletteEnv(DataFolder());
        items.Env().numberOfSteps = 5;
        items.Env().cycleStepRPM = {100, 200, 300, 400, 500};
        items.SetLog([this](const QString& s) { log << s; });
    }
    void Build(const QList<ControlInfo>& records) { BuildScreen(state, items, records); }
    ScreenState state;
    QWidget design, cycle;
    ScreenItems items;
    QStringList log;
};

}  // namespace

// One record per kind, placed so that record i holds the kind whose value is i - 1. Child number 1
// is requested where the kind has a display element and 0 where the container shows the picture
// itself.
TEST(ScreenItems, EveryKindIsBuiltInItsContainer) {
    ItemsFixture f;
    QList<ControlInfo> records;
    for (int k = 0; k < records::kControlKindCount; ++k) {
        const auto kind = static_cast<ControlKind>(k);
        // Each record gets its own left edge, 0, 100, 200 and so on, so the position check below
        // would notice containers that were mixed up.
        records << Item(kind, records::HasDisplayElement(kind) ? 1 : 0, 100.0f * k, 50);
    }
    f.Build(records);
    EXPECT_EQ(f.state.ControlCount, records::kControlKindCount);
    EXPECT_TRUE(f.state.StripChartOnScreen);
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(QLatin1Char('\n')).toStdString();
    for (int i = 1; i <= records::kControlKindCount; ++i) {
        const ControlInfo& r = f.state.ActiveControls(i);
        ContainerDragSize* box = f.items.Container(i);
        ASSERT_NE(box, nullptr) << i;
        const ControlKind kind = records::KindOf(r);
        EXPECT_EQ(r.ContainerIndex, i);
        EXPECT_EQ(box->parentWidget(), &f.design);
        // LoadContainer creates containers hidden, so the build must have shown them. isHidden is
        // asked instead of isVisible because the surface is never shown, which would make
        // isVisible false for its children too.
        EXPECT_FALSE(box->isHidden());
        EXPECT_FALSE(box->Locked());
        EXPECT_EQ(box->property("Tag").toString(), r.ChildType.Trimmed());
        EXPECT_FLOAT_EQ(box->Left(), r.Left);
        EXPECT_FLOAT_EQ(box->Width(), 2000);
        EXPECT_TRUE(f.items.ContainerSlotUsed(i));
        if (records::HasDisplayElement(kind)) {
            QWidget* w = f.items.Element(kind, 1);
            ASSERT_NE(w, nullptr) << i;
            EXPECT_EQ(w->parentWidget(), box);
            EXPECT_EQ(box->ChildIndex(), 1);
            EXPECT_TRUE(f.items.ElementSlotUsed(kind, 1));
        } else {
            EXPECT_TRUE(box->PicVisible());
            EXPECT_EQ(box->ChildIndex(), 0);
            EXPECT_TRUE(box->StateOfPicture());
        }
    }
    // Pictures: the toggle's first picture whatever its colour; a pilot light's by its colour.
    EXPECT_TRUE(f.items.Container(13)->PictureState1().toString().endsWith(QStringLiteral("/images/Togglel.bmp")));
    // Item sets only PictureState2, to Lt1.bmp, so the Lt2.bmp expected here has to be chosen
    // during the build.
    EXPECT_TRUE(f.items.Container(9)->PictureState1().toString().endsWith(QStringLiteral("/images/Lt2.bmp")));
    auto* graph = f.items.ElementAs<Graph>(ControlKind::RPMGraph, 1);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->NumDataPoints(), 5);
    auto* strip = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, 1);
    ASSERT_NE(strip, nullptr);
    // Element returns the frame for a strip chart; the chart itself sits one level deeper.
    EXPECT_EQ(strip->Chart()->parentWidget(), strip);
}

// Asks for all 20 Car elements and then one more, followed by three LCD records that compete for
// numbers. Record 22 gets LCD 3 as asked, 23 falls back to 1 and 24 to 2.
TEST(ScreenItems, DisplayElementsAreNeverShared) {
    ItemsFixture f;
    QList<ControlInfo> records;
    for (int c = 1; c <= 20; ++c) records << Item(ControlKind::Car, c, 0, 0);
    records << Item(ControlKind::Car, 21, 0, 0);  // beyond the pool, and none free
    records << Item(ControlKind::LCD, 3, 0, 0);
    records << Item(ControlKind::LCD, 3, 0, 0);   // clashes: takes the lowest free
    records << Item(ControlKind::LCD, -4, 0, 0);  // outside the pool: the next free
    f.Build(records);
    for (int c = 1; c <= 20; ++c) EXPECT_TRUE(f.items.ElementSlotUsed(ControlKind::Car, c));
    // The dropped record keeps its place in ActiveControls and is only marked as not good. Its
    // container number stays empty, so the LCD after it still lands in container 22.
    EXPECT_FALSE(f.state.ActiveControls(21).ContainerInfoGood);
    EXPECT_EQ(f.items.Container(21), nullptr);
    EXPECT_EQ(f.state.ActiveControls(23).ChildIndex, 1);
    EXPECT_EQ(f.state.ActiveControls(24).ChildIndex, 2);
    EXPECT_EQ(f.items.Container(23)->ChildIndex(), 1);
    // The first record to claim a number keeps it; the later one is renumbered.
    EXPECT_EQ(f.items.Element(ControlKind::LCD, 3)->parentWidget(), f.items.Container(22));
    // One line for each record that did not get what it asked for: 21, 23 and 24.
    ASSERT_EQ(f.log.size(), 3);
    EXPECT_TRUE(f.log[0].contains(QStringLiteral("dropped")));
}

TEST(ScreenItems, TransferUsesTheLiveRecordsAndLocksOnTheCyclePage) {
    ItemsFixture f;
    f.Build({Item(ControlKind::Car, 1, 300, 200), Item(ControlKind::Toggle, 0, 900, 200)});
    // Moves the widget alone; the record still says 300, which is where the transfer must put it
    // back.
    f.items.Container(1)->Move(15, 15);  // moved in the designer, not saved
    // One container starts locked and the other unlocked, so the loop shows that the transfer sets
    // the lock and does not toggle it.
    f.items.Container(2)->setLocked(true);
    f.items.TransferControls(true);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(f.items.Container(i)->parentWidget(), &f.cycle);
        EXPECT_TRUE(f.items.Container(i)->Locked());
    }
    EXPECT_FLOAT_EQ(f.items.Container(1)->Left(), 300);
    f.items.TransferControls(false);
    EXPECT_EQ(f.items.Container(2)->parentWidget(), &f.design);
    EXPECT_FALSE(f.items.Container(2)->Locked());
}

// The strip-chart flag depends on what is left on the screen: it survives the first unload because
// chart 2 remains, and falls with the second.
TEST(ScreenItems, UnloadingFreesSlotsAndKeepsStripChartFlagWhileOneRemains) {
    ItemsFixture f;
    f.Build({Item(ControlKind::StripChart, 1, 0, 0), Item(ControlKind::StripChart, 2, 0, 0),
             Item(ControlKind::PilotLight, 0, 0, 0)});
    EXPECT_TRUE(f.items.UnloadItem(1));
    EXPECT_TRUE(f.state.StripChartOnScreen);
    EXPECT_FALSE(f.items.ElementSlotUsed(ControlKind::StripChart, 1));
    EXPECT_FALSE(f.items.ContainerSlotUsed(1));
    // The element is gone from the table at once, even though the widget may be freed only after
    // its pending events.
    EXPECT_EQ(f.items.Element(ControlKind::StripChart, 1), nullptr);
    EXPECT_TRUE(f.items.UnloadItem(2));
    EXPECT_FALSE(f.state.StripChartOnScreen);
    EXPECT_TRUE(f.items.UnloadItem(3));
    // Container 3 is already empty, so a second unload reports false.
    EXPECT_FALSE(f.items.UnloadItem(3));
    // Both calls also mark the number as used, so asking again would not return 1.
    EXPECT_EQ(f.items.NextControlIndex(ControlKind::StripChart), 1);
    EXPECT_EQ(f.items.NextContainerIndex(), 1);
}

TEST(ScreenItems, TheRigsStarterScreenShowsActualRPMAndCanStoreACycleTest) {
    // Read from a copy: a reader writes back what a file lacks.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Morvanel Controls Settings.dat"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANEL_SOURCE_DIR "/sim/rigdata/Morvanel Controls Settings.dat"), path));
    // Takes the bytes before the reader runs. The QFile is local to the lambda and closes on
    // return, so it is not open during the read.
    const QByteArray shipped = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    records::ControlArray read;
    int count = 0;
    const ScreenReadResult result = ReadControlsINI(path, read, count);
    EXPECT_EQ(result.badValues, 0);
    // An assertion that ends the test, because records 1 to 3 are indexed below.
    ASSERT_EQ(count, 3);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Identical bytes mean the reader found every key it wanted and added none.
    EXPECT_EQ(again.readAll(), shipped) << "the shipped file lacks keys";

    QWidget design, cycle;
    design.resize(800, 600);
    ScreenState state;
    ScreenItems items(state, &design, &cycle);
    items.Env() = DefaultPaletteEnv(QDir::tempPath());
    items.Env().numberOfSteps = 31;
    BuildScreen(state, items, {read(1), read(2), read(3)});
    EXPECT_TRUE(state.StripChartOnScreen);
    QList<ControlKind> kinds;
    for (int i = 1; i <= 3; ++i) {
        const ControlInfo& r = state.ActiveControls(i);
        kinds << records::KindOf(r);
        // A strip chart takes its signals from its data sets, so it is left out here and checked
        // below. The two numberings differ: Actual RPM is 10 in Signal but 8 in a data set.
        if (kinds.last() != ControlKind::StripChart) EXPECT_EQ(r.Signal, 10) << i;  // Actual RPM
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        // Right and bottom edges must fit the 800 by 600 surface. At 15 twips to a pixel, an edge
        // at 12000 twips lies exactly at 800.
        EXPECT_LE(common::TwipsToPixels(r.Left + r.Width), 800) << i;
        EXPECT_LE(common::TwipsToPixels(r.Top + r.Height), 600) << i;
    }
    // The kinds were collected in record order, so this checks their sequence as well.
    EXPECT_EQ(kinds, (QList<ControlKind>{ControlKind::Car, ControlKind::LCD, ControlKind::StripChart}));
    const ControlInfo& strip = state.ActiveControls(3);
    EXPECT_EQ(strip.NumSignals, 1);
    EXPECT_EQ(strip.DataSetSignal(1), 8);  // Actual RPM
    EXPECT_EQ(strip.DataSetHigh(1), 10000.0f);
    auto* frame = qobject_cast<StripChartFrame*>(items.Element(ControlKind::StripChart, 1));
    ASSERT_TRUE(frame);
    // Labels run from the lowest value up, so label 5 shows the top of the scale, the data set's
    // high value.
    EXPECT_EQ(frame->Tic(5)->text(), QStringLiteral("10000"));
}
