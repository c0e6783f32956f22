/*
 * Checks what adding an item to a design screen leaves behind: its record, its container and the
 * element inside. Adds go through ItemAdder, which fills WorkingControls in the shared ScreenState
 * and makes the widgets in ScreenItems, so after a successful add ControlCount is the new item's
 * index. Apart from the FreePlace test, which calls a plain function, each test builds its own
 * fixtures and so starts from an empty screen. Two tests carry a dropped record on through
 * BuildScreen into a second fixture and compare both elements. Positions and sizes in records are
 * twips, 15 to a pixel, while the surface is sized in pixels.
 */
#include "screens/additem.h"

#include "screens/screencommands.h"
#include "screens/screenfile.h"
#include "screens/screens_testing.h"
#include "screens/stripchartitem.h"

#include "common/olecolor.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtprogress.h"
#include "platform/display/strip.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace screens;
using records::ControlInfo;
using records::ControlKind;

namespace {
// An empty screen with the objects an add needs, wired by reference to one ScreenState. No
// Designer is present, so the tests call the adder and the commands directly.
struct AddItemFixture {
    AddItemFixture() : items(state, &design, &cycle), adder(state, items, paste), commands(state, items) {
        // The surface needs its size before the first drop, because placing keeps items inside it:
        // 1200 x 900 pixels are 18000 x 13500 twips.
        design.resize(1200, 900);
        // This replaces the whole environment, so the single values below have to be set after it.
        items.Env() = DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data"));
        items.Env().numberOfSteps = 12;
        items.Env().numberOfCycles = 2;
        items.Env().maxRPM = 9000;
        // One entry for each of the 12 steps set above; the two have to be changed together.
        items.Env().cycleStepRPM = std::vector<int16_t>(12, 1000);
    }
    // Members are built in the order declared: items takes the state and both surfaces, and adder
    // and commands take items, so those must come first here. Destruction runs the other way
    // round.
    ScreenState state;
    QWidget design, cycle;
    ScreenItems items;
    PasteState paste;
    ItemAdder adder;
    ScreenCommands commands;
    // Catches message boxes so that a refused drop can be checked by its text instead of waiting
    // for a user.
    dialogs::ScopedScriptedDialogs script;
};
}  // namespace

TEST(AddItem, DropsAreSizedAndPlacedAroundThePoint) {
    struct Case {
        const char* kind;
        float x, y;
        float left, top, width, height;
        int child;
    };
    // The Car at 3000, 2000 is 3030 x 2415: 3000 - 1515 = 1485, and 2000 - 1207.5 = 792.5 goes to
    // the even 792. The PilotLight's 1000 - 742.5 = 257.5 goes up to the even 258. The Car at 100,
    // 100 would start left of and above the surface, so it stays at the point itself.
    const Case cases[] = {
        // Half a width or height to the left and above, to a whole twip (a half to the even one).
        {"Car", 3000, 2000, 1485, 792, 3030, 2415, 1},
        {"PilotLight", 1000, 1000, 242, 258, 1515, 1485, 0},
        {"Car", 100, 100, 100, 100, 3030, 2415, 2},
        {"LCD", 5000, 5000, 3905, 4565, 2190, 870, 1},
        {"StripChart", 6000, 6000, 3285, 3900, 5430, 4200, 1},
    };
    // One fixture serves all the rows, so the indexes build up: the second Car is item 3 of the
    // screen but child 2 of its kind, which is why child and container index are checked apart.
    AddItemFixture f;
    for (const Case& c : cases) {
        ASSERT_TRUE(f.adder.AddControl(QString::fromLatin1(c.kind), c.x, c.y)) << c.kind;
        const int i = f.state.ControlCount;
        const ControlInfo& r = f.state.WorkingControls(i);
        EXPECT_FLOAT_EQ(r.Left, c.left) << c.kind;
        EXPECT_FLOAT_EQ(r.Top, c.top) << c.kind;
        EXPECT_FLOAT_EQ(r.Width, c.width) << c.kind;
        EXPECT_FLOAT_EQ(r.Height, c.height) << c.kind;
        EXPECT_EQ(r.ChildIndex, c.child) << c.kind;
        EXPECT_EQ(r.ContainerIndex, i);
        EXPECT_EQ(r.ChildType.Trimmed(), QLatin1String(c.kind));
        EXPECT_EQ(r.ContainerBorderStyle, 2);
        EXPECT_TRUE(r.ContainerInfoGood);
    }
    // Item 2 is the PilotLight. Only the end of the path is compared, since its start depends on
    // where the sources lie.
    EXPECT_TRUE(f.items.Container(2)->PictureState1().toString().endsWith(QStringLiteral("/images/Lt1.bmp")));
    EXPECT_EQ(f.state.NumberControls, 5);
    EXPECT_TRUE(f.state.StripChartOnScreen);
}

TEST(AddItem, DefaultsOfDroppedKinds) {
    AddItemFixture f;
    // The order fixes the record numbers used below: Prog2 becomes record 1, LED record 2, and so
    // on to Car as record 8.
    for (const char* kind : {"Prog2", "LED", "Text", "Label", "PushButton", "StripChart", "RPM Graph", "Car"})
        ASSERT_TRUE(f.adder.AddControl(QString::fromLatin1(kind), 2000, 2000)) << kind;
    const ControlInfo& bar = f.state.WorkingControls(1);
    EXPECT_EQ(bar.Description.Trimmed(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(bar.LowAlarm, 3000);
    EXPECT_EQ(bar.HighAlarm, 7000);
    EXPECT_EQ(bar.NormalColor, 0x00FF0000);
    EXPECT_EQ(bar.Style, 0);
    // The colour has its top bit set and the record field is signed, so the expected value needs
    // the cast to compare equal.
    EXPECT_EQ(bar.BackColor, static_cast<int32_t>(0x8000000F));
    EXPECT_EQ(bar.ForeColor, static_cast<int32_t>(0x8000000F));
    const ControlInfo& led = f.state.WorkingControls(2);
    EXPECT_EQ(led.Description.Trimmed(), QStringLiteral("LCD"));
    EXPECT_EQ(led.LowAlarmColor, 0x0000FF00);
    EXPECT_EQ(led.HighAlarm, 9000);
    const ControlInfo& text = f.state.WorkingControls(3);
    EXPECT_EQ(text.Description.Trimmed(), QStringLiteral("Text"));
    EXPECT_EQ(text.HighValue, 10);
    EXPECT_EQ(text.BackColor, static_cast<int32_t>(0x8000000F));
    EXPECT_EQ(text.FontName.Trimmed(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.state.WorkingControls(4).Description.Trimmed(), QStringLiteral("10000"));
    const ControlInfo& button = f.state.WorkingControls(5);
    EXPECT_EQ(button.Description.Trimmed(), QStringLiteral("Control"));
    EXPECT_EQ(button.OnColor, 0x80);
    EXPECT_TRUE(button.PictureState2.Trimmed().endsWith(QStringLiteral("pb1d.bmp")));
    const ControlInfo& strip = f.state.WorkingControls(6);
    EXPECT_EQ(strip.DataSetDescription(14).Trimmed(), QStringLiteral("Signal 14"));
    // Signals count from 0 and their descriptions from 1, so data set 14 pairs "Signal 14" with
    // signal 13.
    EXPECT_EQ(strip.DataSetSignal(14), 13);
    EXPECT_EQ(strip.DataSetHigh(3), 10.0f);
    // Raw is used because a field never written still holds 100 null characters, which a trimmed
    // comparison might not tell from an empty text.
    EXPECT_EQ(strip.DataSetDescription(15).Raw(), QString(100, QChar(0)));  // untouched
    const ControlInfo& graph = f.state.WorkingControls(7);
    // The axis ends come from the fixture's environment: 12 steps across and 9000 as the highest
    // RPM. A change there has to be followed here.
    EXPECT_EQ(graph.XMax, 12);
    EXPECT_EQ(graph.YMax, 9000);
    EXPECT_EQ(graph.NumDataPoints, 12);
    EXPECT_EQ(f.state.WorkingControls(8).Description.Trimmed(), QStringLiteral("RPM"));
    EXPECT_EQ(f.state.WorkingControls(8).Unit.Trimmed(), QStringLiteral("x 100"));
}

TEST(AddItem, RefusedAddsLeaveNothingBehind) {
    AddItemFixture f;
    // Fills the kind to its limit of 20. AddControl reports only through its result, while
    // DropKind below also tells the user, so the refusal is tried with the latter.
    for (int n = 0; n < 20; ++n) ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Label"), 1000, 1000));
    f.adder.DropKind(QStringLiteral("Label"), 1000, 1000);
    EXPECT_EQ(f.script.MessageTexts(),
              QStringList{QStringLiteral("Error Load Control!\r\nA screen holds at most 20 items of the kind Label.")});
    EXPECT_EQ(f.script.MessageBoxes()[0].icon, QStringLiteral("critical"));
    EXPECT_EQ(f.state.ControlCount, 20);
    // Index 21 is the one the refused Label would have had. Neither a container nor a used slot
    // may remain there, or the next add would collide with it.
    EXPECT_EQ(f.items.Container(21), nullptr);
    EXPECT_FALSE(f.items.ContainerSlotUsed(21));

    // A second RPM graph from the tool box is refused silently; the screen counts as changed.
    f.adder.DropKind(QStringLiteral("RPM Graph"), 1000, 1000);
    // Cleared after the first graph, so that the flag checked below can only come from the refused
    // second one.
    f.state.ScreenSetupChanged = false;
    f.adder.DropKind(QStringLiteral("RPM Graph"), 1000, 1000);
    EXPECT_TRUE(f.state.ScreenSetupChanged);
    EXPECT_EQ(f.state.ControlCount, 21);

    // The 401st add (deleted items counted) is refused.
    while (f.state.ControlCount < kMaxControls) {
        // Each light is deleted at once, so the kind never reaches its own limit of 20, yet
        // ControlCount goes on rising from 21 because deleted items still count. The loop relies
        // on that to end at kMaxControls.
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("PilotLight"), 1000, 1000));
        f.commands.DeleteControl(f.state.ControlCount);
    }
    // Drops the Label message from the list, which is compared as a whole below.
    f.script.Clear();
    f.adder.DropKind(QStringLiteral("Toggle"), 1000, 1000);
    EXPECT_EQ(f.script.MessageTexts(),
              QStringList{QStringLiteral("Error Load Control!\r\nA screen holds at most 400 items (deleted ones count "
                                         "until the screen is saved).")});
    EXPECT_EQ(f.state.ControlCount, kMaxControls);
}

TEST(AddItem, PastesCopyTheSourceRecordAndSize) {
    AddItemFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 3000, 3000));
    // Values set by hand after the drop, so that a paste which merely made a new default Car would
    // show up in the comparison below.
    f.state.WorkingControls(1).GaugeType = 1;
    f.state.WorkingControls(1).LowAlarm = 60;
    f.state.WorkingControls(1).HighAlarm = 80;
    f.state.WorkingControls(1).Signal = 3;
    // A copy, not a reference: the comparison needs the record as it stood before the width change
    // and the pastes.
    const ControlInfo src = f.state.WorkingControls(1);
    // Changes the container only, after the record was copied. The pasted items must show 4000,
    // which proves that their size is taken from the source's container as it stands.
    f.items.Container(1)->setWidth(4000);
    // Names the source by kind and index alone; the copied snapshot that Designer::TakeCopy would
    // add is not given here.
    f.paste = {true, QStringLiteral("Car"), 1};
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 100, 100));
    for (int i = 2; i <= 4; ++i) {
        // Again a copy, so that the fields can be overwritten for the comparison without touching
        // the screen.
        ControlInfo r = f.state.WorkingControls(i);
        EXPECT_EQ(r.ChildIndex, i);
        EXPECT_EQ(r.ContainerIndex, i);
        EXPECT_FLOAT_EQ(r.Left, 100);
        EXPECT_FLOAT_EQ(r.Width, 4000);
        EXPECT_EQ(r.HighAlarm, 80);
        // The fields that may differ between a paste and its source are set back to the source's.
        // Height is left as it is and therefore has to match already.
        r.ChildIndex = src.ChildIndex;
        r.ContainerIndex = src.ContainerIndex;
        r.Left = src.Left;
        r.Top = src.Top;
        r.Width = src.Width;
        records::RecordWriter a, b;
        records::WritePacked(a, r);
        records::WritePacked(b, src);
        // Walks to the first byte that differs. Reaching the full size means the packed records
        // are equal; otherwise the offset in the message helps to find the field.
        int at = 0;
        while (at < a.Size() && a.Data()[at] == b.Data()[at]) ++at;
        EXPECT_EQ(at, a.Size()) << "record " << i << " differs at packed offset " << at;
    }
    // The pasted element itself must show the copied settings: its tool tip names channel 3, the
    // Signal set above.
    EXPECT_TRUE(f.items.Element(ControlKind::Car, 2)->toolTip().startsWith(QStringLiteral("Channel: 3 - Low Value: ")));

    // A cut item's record is pasted into a container of the created size.
    f.paste = {true, QStringLiteral("Car"), 4};
    f.commands.DeleteControl(4);
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 100, 100));
    EXPECT_FLOAT_EQ(f.state.WorkingControls(4).Width, 1515);
    EXPECT_EQ(f.state.WorkingControls(4).HighAlarm, 80);
    EXPECT_TRUE(f.state.WorkingControls(4).ContainerInfoGood);
}

TEST(AddItem, ADroppedStripChartShowsWhatTheReopenedScreenShows) {
    AddItemFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("StripChart"), 6000, 6000));
    auto* dropped = qobject_cast<StripChartFrame*>(f.items.Element(ControlKind::StripChart, 1));
    ASSERT_TRUE(dropped);

    // The same record saved and built again on another surface.
    AddItemFixture reopened;
    // Hands over just the one record, so whatever the second chart shows must have come from it
    // and not from the act of dropping.
    BuildScreen(reopened.state, reopened.items, {f.state.WorkingControls(1)});
    auto* built = qobject_cast<StripChartFrame*>(reopened.items.Element(ControlKind::StripChart, 1));
    ASSERT_TRUE(built);

    EXPECT_EQ(dropped->Chart()->Caption(), QStringLiteral("Signal 1"));
    EXPECT_EQ(dropped->Chart()->Caption(), built->Chart()->Caption());
    EXPECT_EQ(dropped->Chart()->CaptionColor(), built->Chart()->CaptionColor());
    for (int i = 0; i < 6; ++i) {
        // Without this check two charts with blank tics would pass as equal.
        EXPECT_FALSE(dropped->Tic(i)->text().isEmpty()) << i;
        EXPECT_EQ(dropped->Tic(i)->text(), built->Tic(i)->text()) << i;
    }
    EXPECT_EQ(dropped->Tic(5)->text(), QStringLiteral("10"));
}

TEST(AddItem, ADroppedBarShowsWhatTheSavedScreenBringsBack) {
    for (const char* kind : {"Prog1", "Prog2", "Prog3"}) {
        SCOPED_TRACE(kind);
        AddItemFixture f;
        ASSERT_TRUE(f.adder.AddControl(QLatin1String(kind), 6000, 6000));
        // Both screens hold a single item, so the bar is child 1 of its kind on each, whichever of
        // the three kinds it is.
        const ControlKind k = records::KindOf(QLatin1String(kind));
        auto* dropped = qobject_cast<display::GTProgress*>(f.items.Element(k, 1));
        ASSERT_TRUE(dropped);

        // Saved and read back as a restart does.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("screen.dat"));
        // The last argument is the number of records to write; the read below must give back the
        // same count.
        ASSERT_TRUE(WriteControlsINI(path, f.state.WorkingControls, 1));
        AddItemFixture reopened;
        records::ControlArray read;
        int count = 0;
        ReadControlsINI(path, read, count);
        ASSERT_EQ(count, 1);
        BuildScreen(reopened.state, reopened.items, {read(1)});
        auto* built = qobject_cast<display::GTProgress*>(reopened.items.Element(k, 1));
        ASSERT_TRUE(built);

        EXPECT_EQ(dropped->BackColor(), common::SysButtonFace);
        // The record keeps the colour as a signed number while the bar gives it unsigned, hence a
        // cast here and none above.
        EXPECT_EQ(read(1).BackColor, static_cast<int32_t>(common::SysButtonFace));
        EXPECT_EQ(built->BackColor(), dropped->BackColor());
        EXPECT_EQ(built->FloodColor(), dropped->FloodColor());
        EXPECT_EQ(built->Caption(), dropped->Caption());
        EXPECT_EQ(built->Style(), dropped->Style());
    }
}

TEST(AddItem, ItemsDroppedNearAnEdgeStayOnTheDesignSurface) {
    // The surface is 1200 x 900 px: 18000 x 13500 twips.
    struct Case {
        const char* kind;
        float x, y;
    };
    const Case cases[] = {
        {"Car", 17900, 13400},      {"StripChart", 17000, 6000}, {"LCD", 6000, 13490},
        {"PilotLight", 17990, 50}, {"Label", 18000, 13500},     {"StripChart", 100, 13000},
    };
    // A new fixture for each row keeps the item at index 1 and lets no earlier item influence the
    // place.
    for (const Case& c : cases) {
        AddItemFixture f;
        ASSERT_TRUE(f.adder.AddControl(QString::fromLatin1(c.kind), c.x, c.y)) << c.kind;
        const ControlInfo& r = f.state.WorkingControls(1);
        EXPECT_GE(r.Left, 0) << c.kind;
        EXPECT_GE(r.Top, 0) << c.kind;
        EXPECT_LE(r.Left + r.Width, 18000) << c.kind << " at " << c.x;
        EXPECT_LE(r.Top + r.Height, 13500) << c.kind << " at " << c.y;
        // The record is checked in twips above and the real widget in pixels here, so a slip in
        // converting between them would show.
        const QRect placed = f.items.Container(1)->geometry();
        EXPECT_TRUE(f.design.rect().contains(placed)) << c.kind;
    }
}

// The place an added item takes: where it was wanted when it covers nothing there, else the nearest
// place that covers nothing and stays on the surface; items may touch.
TEST(AddItem, FreePlaceIsTheNearestPlaceThatCoversNoOther) {
    const QSizeF room(12000, 9000);
    struct Case {
        const char* name;
        std::vector<QRectF> others;
        QPointF wanted;
        QSizeF size, room;
        QPointF placed;
    };
    // Below or right: 3000 x 2000 is covered, so from 100, 100 the way down to y 2000 is 1900 and
    // the way right to x 3000 is 2900; down wins. The gap runs from 1000 to 2500, exactly the
    // item's 1500. With 8700 of 9000 covered only 300 remain for a height of 500, so the wanted
    // point comes back even though it covers.
    const Case cases[] = {
        {"an empty surface", {}, {100, 100}, {1000, 500}, room, {100, 100}},
        {"free where wanted", {{2000, 2000, 1000, 1000}}, {100, 100}, {1000, 500}, room, {100, 100}},
        {"touching is free", {{1100, 100, 500, 500}}, {100, 100}, {1000, 500}, room, {100, 100}},
        {"below the one it covers, the nearer side", {{0, 0, 3000, 2000}}, {100, 100}, {1000, 500}, room, {100, 2000}},
        {"left of the one it covers", {{9000, 0, 3000, 3000}}, {10500, 100}, {1000, 500}, room, {8000, 100}},
        {"into a gap just wide enough",
         {{0, 0, 1000, 9000}, {2500, 0, 1000, 9000}}, {900, 4000}, {1500, 500}, room, {1000, 4000}},
        {"no free place: where wanted", {{0, 0, 12000, 8700}}, {100, 100}, {1000, 500}, room, {100, 100}},
        {"wider than the surface: where wanted", {{0, 0, 100, 100}}, {0, 0}, {13000, 500}, room, {0, 0}},
        {"no surface size: no right or bottom bound", {{0, 0, 12000, 9000}}, {100, 100}, {1000, 500}, {}, {100, 9000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreePlace(c.wanted, c.size, c.others, c.room), c.placed) << c.name;

    // Against every free place on a fine grid: none nearer than the one found.
    const std::vector<std::vector<QRectF>> screens = {
        {{385, 192, 3030, 2415}, {3905, 265, 2190, 870}, {5785, 4400, 5430, 4200}, {1220, 6107, 1560, 1785}},
        {{0, 0, 4000, 3000}, {4000, 0, 4000, 3000}, {8000, 0, 4000, 3000}, {0, 3000, 6000, 3000}},
    };
    const QSizeF sizes[] = {{5430, 4200}, {1560, 1785}, {2190, 870}};
    for (const auto& others : screens)
        for (const QSizeF& size : sizes)
            for (const QPointF wanted : {QPointF(100, 100), QPointF(5000, 4000), QPointF(9000, 7000)}) {
                const QPointF at = FreePlace(wanted, size, others, room);
                // Rectangles that merely share an edge do not intersect in Qt, which agrees with
                // the rule that items may touch.
                const auto covers = [&](QPointF p) {
                    const QRectF r(p, size);
                    return std::any_of(others.begin(), others.end(), [&](const QRectF& o) { return r.intersects(o); });
                };
                ASSERT_FALSE(covers(at)) << at.x() << ", " << at.y();
                EXPECT_TRUE(QRectF(QPointF(0, 0), room).contains(QRectF(at, size))) << at.x() << ", " << at.y();
                // The grid steps by 50 twips, so the place found may well be nearer than the best
                // grid point but must not be farther. The 1e-6 allows for rounding.
                const double found = std::hypot(at.x() - wanted.x(), at.y() - wanted.y());
                for (double x = 0; x + size.width() <= room.width(); x += 50)
                    for (double y = 0; y + size.height() <= room.height(); y += 50)
                        if (!covers({x, y}))
                            ASSERT_LE(found, std::hypot(x - wanted.x(), y - wanted.y()) + 1e-6)
                                << "a nearer free place at " << x << ", " << y;
            }
}

// The item the last add made is named only while it stands: once it is unloaded (cut or deleted, and
// freed once its events are done) the adder names none, never the freed item.
TEST(AddItem, TheItemAddedIsNoneOnceItIsGone) {
    AddItemFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 3000, 2000));
    ContainerDragSize* box = f.adder.Added();
    ASSERT_NE(box, nullptr);
    // Compared while the item stands; after the unload the local pointer must no longer be
    // followed.
    EXPECT_EQ(box, f.items.Container(f.state.ControlCount));
    ASSERT_TRUE(f.items.UnloadItem(f.state.ControlCount));
    // No event loop runs in a test, so the deferred delete has to be carried out by hand before
    // the adder is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.adder.Added(), nullptr);
}
