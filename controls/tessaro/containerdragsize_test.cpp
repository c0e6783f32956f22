/*
 * Checks the drag-and-size container through its public setters and getters, without simulating
 * any mouse input. A setter takes a value in twips, pixels or the parent's units. The tests then
 * read back the twip layout (anchors, handles, frame, content area) and the pixel geometry derived
 * from it at 15 twips per pixel. EventLog holds two lists, raised events and names of changed
 * properties, so a test can tell a silent refusal from an accepted change. The picture tests go
 * one step further and grab the painted control to compare single pixels.
 */
#include "controls/tessaro/containerdragsize.h"

#include "common/vberror.h"
#include "controls/tessaro/containertest_util.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace tessaro;
using tessaro_test::EventLog;
using tessaro_test::MarkersShown;

namespace {
// The container is created with the parent widget as its Qt parent, so it is deleted together with
// that member and must not be deleted by a test. The parent starts hidden, which lets layout tests
// run without a visible window.
struct Host {
    QWidget parent;
    ContainerDragSize* c;
    Host() : c(new ContainerDragSize(&parent)) { parent.resize(800, 600); }
};
}  // namespace

TEST(ContainerDragSize, NewInstanceState) {
    ContainerDragSize c;
    // A new control is 104 by 96 pixels, and at 15 twips per pixel that is 1560 by 1440.
    EXPECT_EQ(c.ScaleWidth(), 1560.0f);
    EXPECT_EQ(c.ScaleHeight(), 1440.0f);
    EXPECT_EQ(c.size(), QSize(104, 96));
    EXPECT_FALSE(c.Draggable());
    EXPECT_FALSE(c.Locked());
    EXPECT_EQ(c.HandleSize(), 6);
    EXPECT_EQ(c.MinWidth(), 1000);
    EXPECT_EQ(c.MaxWidth(), 100000);
    EXPECT_EQ(c.MinHeight(), 500);
    EXPECT_EQ(c.MaxHeight(), 100000);
    EXPECT_EQ(c.BoarderSize(), 60);
    EXPECT_EQ(c.Appearance(), ContainerDragSize::Flat);
    EXPECT_EQ(c.ChildIndex(), 0);
    EXPECT_FALSE(c.BoarderBackColor().isValid());
    EXPECT_EQ(c.BackColor(), 0x8000000Bu);
    // Markers start hidden because Draggable starts False; the handle cursors below are set up all
    // the same.
    EXPECT_EQ(MarkersShown(c), 0);
    EXPECT_TRUE(c.imgPicture()->isHidden());
    EXPECT_FALSE(c.testAttribute(Qt::WA_SetCursor));  // platform default pointer
    // The frame stays all zero until the first layout, and the border size check relies on this:
    // such a frame has no room for any border.
    EXPECT_EQ(c.Frame(), FrameRect{});
    // Marker looks.
    EXPECT_EQ(c.AnchorBox(0)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(c.HandleBox(Handle::RMiddle)->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(c.HandleBox(Handle::BotMiddle)->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(c.HandleBox(Handle::RBotCorner)->cursor().shape(), Qt::SizeFDiagCursor);
}

// Works one complete layout through by hand. The default handle size of 6 pixels is 90 twips, and
// the other offsets follow from it and from the border size of 60.
TEST(ContainerDragSize, ExtentSetterLaysOutEvenHiddenAndAtTheSamePixelSize) {
    Host h;
    auto* child = new QLabel(h.c);
    EventLog log(*h.c);
    ASSERT_FALSE(h.c->isVisible());
    h.c->SetExtent(1500, 1200);
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged"}));
    // The right anchor starts at 1500 - 90 = 1410. The middle one below starts at (1200 - 90) / 2
    // = 555.
    EXPECT_EQ(h.c->AnchorRect(4), (RectTw{1410, 0, 90, 90}));
    EXPECT_EQ(h.c->AnchorRect(1), (RectTw{0, 555, 90, 90}));
    // Handles share the anchors' origins but are 10 twips smaller: 90 - 10 = 80.
    EXPECT_EQ(h.c->HandleRect(Handle::RMiddle), (RectTw{1410, 555, 80, 80}));
    EXPECT_EQ(h.c->HandleRect(Handle::BotMiddle), (RectTw{705, 1110, 80, 80}));
    EXPECT_EQ(h.c->HandleRect(Handle::RBotCorner), (RectTw{1410, 1110, 80, 80}));
    // The frame is inset by the handle size plus 20 on each side: 90 + 20 = 110, which leaves 1500
    // - 220 = 1280 by 1200 - 220 = 980.
    EXPECT_EQ(h.c->Frame(), (FrameRect{110, 110, 1280, 980}));
    EXPECT_EQ(h.c->Line(LineRight), (LineTw{1390, 110, 1390, 1110}));
    // The border of 60 is taken off the frame on both sides: 110 + 60 = 170, 1280 - 120 = 1160 and
    // 980 - 120 = 860.
    EXPECT_EQ(h.c->ContentRect(), (RectTw{170, 170, 1160, 860}));
    // The child's pixel rectangle is derived from the inner area: 170/15, 1160/15, 860/15.
    EXPECT_EQ(child->geometry(), QRect(11, 11, 77, 57));
    // Pixel values are rounded from twips: 1410 / 15 = 94, 555 / 15 = 37 and 80 / 15 = 5.33, which
    // gives 5.
    EXPECT_EQ(h.c->HandleBox(Handle::RMiddle)->geometry(), QRect(94, 37, 5, 5));

    // 1507 twips is still 100 pixels wide, yet the layout follows the exact extent.
    log.Clear();
    h.c->SetExtent(1507, 1200);
    EXPECT_EQ(h.c->size(), QSize(100, 80));
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged"}));
    // 1507 - 220 = 1287. A layout driven by the widget's pixel size would have stayed at 1280, so
    // the change test has to compare twip extents.
    EXPECT_EQ(h.c->Frame().width, 1287.0f);
    // The same extent again is no change.
    log.Clear();
    h.c->SetExtent(1507, 1200);
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(ContainerDragSize, SeveralChildrenShareTheInnerAreaAndTheLayoutKeepsMarkerVisibility) {
    Host h;
    auto* a = new QLabel(h.c);
    auto* b = new QLabel(h.c);
    h.c->SetExtent(3000, 1500);
    // Children are not tiled or stacked by the layout; each one gets the full inner area.
    EXPECT_EQ(a->geometry(), b->geometry());
    EXPECT_EQ(h.c->ContainedControls(), (QList<QWidget*>{a, b}));
    EXPECT_EQ(MarkersShown(*h.c), 0);
    h.c->setDraggable(true);
    // A second layout while the markers are shown must leave them shown, just as the first one
    // left them hidden.
    h.c->SetExtent(2000, 1500);
    EXPECT_EQ(MarkersShown(*h.c), 8);
}

// At 200 by 150 twips the insets are larger than the control: the frame becomes 200 - 220 = -20 by
// 150 - 220 = -70. Only the content area is clamped to zero; the frame keeps its negative size.
TEST(ContainerDragSize, NegativeInnerAreaIsClampedAndEventsStillRaised) {
    Host h;
    auto* child = new QLabel(h.c);
    EventLog log(*h.c);
    h.c->SetExtent(200, 150);
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged"}));
    EXPECT_EQ(h.c->ContentRect().width, 0.0f);
    EXPECT_EQ(h.c->ContentRect().height, 0.0f);
    EXPECT_EQ(child->size(), QSize(0, 0));
    // A frame with a negative extent refuses every border size.
    h.c->setBoarderSize(1);
    EXPECT_EQ(h.c->BoarderSize(), 60);
}

// With a handle size of 0 the anchors shrink to nothing at the edge and the frame inset drops to
// 20, giving 1500 - 40 = 1460. The handles are skipped by this layout and keep the rectangles of
// the previous one.
TEST(ContainerDragSize, HandleSizeZeroKeepsHandlesWhereTheyWere) {
    Host h;
    h.c->SetExtent(1500, 1200);
    h.c->setHandleSize(0);
    EXPECT_EQ(h.c->AnchorRect(4), (RectTw{1500, 0, 0, 0}));
    EXPECT_EQ(h.c->HandleRect(Handle::RMiddle), (RectTw{1410, 555, 80, 80}));
    EXPECT_EQ(h.c->Frame(), (FrameRect{20, 20, 1460, 1160}));
}

TEST(ContainerDragSize, HandleSizeConvertsPixelsAndRefusesOverflow) {
    Host h;
    EventLog log(*h.c);
    h.c->setHandleSize(-3);
    // A negative size is stored as 0 rather than refused, so it counts as a change from 6 and is
    // announced.
    EXPECT_EQ(h.c->HandleSize(), 0);
    h.c->setHandleSize(7);
    EXPECT_EQ(h.c->HandleSize(), 7);
    // 7 pixels are 7 * 15 = 105 twips.
    EXPECT_EQ(h.c->AnchorRect(2).width, 105.0f);
    EXPECT_EQ(log.changed, (QStringList{"HandleSize", "HandleSize"}));
    // Each accepted handle size runs a layout of its own, hence one Resize for -3 and one for 7.
    EXPECT_EQ(log.events.count("Resize"), 2);
    // Twips beyond 32 bits, or a frame inset beyond 32 bits: refused with an overflow, nothing stored.
    for (int px : {200000000, 71582787}) {
        try {
            h.c->setHandleSize(px);
            ADD_FAILURE() << px << " was accepted";
        } catch (const common::VbError& e) {
            EXPECT_EQ(e.Number(), common::VbError::Overflow);
        }
        // The range check has to come before the store, so a failed set leaves the previous size
        // in force.
        EXPECT_EQ(h.c->HandleSize(), 7);
    }
    h.c->setHandleSize(71582786);  // 1073741790 twips: 2 * HS + 40 still fits
    EXPECT_EQ(h.c->HandleSize(), 71582786);
}

// Limits are held in twips and converted on each read and write by the parent's ScaleMode, so
// changing the mode changes what the getters return without touching the stored limit.
TEST(ContainerDragSize, SizeLimitsConvertToTheParentsUnits) {
    Host h;
    EventLog log(*h.c);
    h.c->setMinWidth(2500);
    EXPECT_EQ(h.c->MinWidth(), 2500);
    EXPECT_TRUE(log.events.isEmpty());  // no re-layout
    h.parent.setProperty("ScaleMode", 3);
    // The default maximum of 100000 twips reads as 100000 / 15 = 6666.67 pixels, rounded to 6667.
    EXPECT_EQ(h.c->MaxHeight(), 6667);
    EXPECT_EQ(h.c->MinHeight(), 33);  // 500 / 15 = 33.3
    h.c->setMinWidth(100);
    EXPECT_EQ(h.c->MinWidth(), 100);
    h.c->setMaxWidth(50);  // below the minimum: stored without a check
    EXPECT_EQ(h.c->MaxWidth(), 50);
    h.parent.setProperty("ScaleMode", 1);
    // The 100 and 50 set in pixels were stored as 1500 and 750 twips, which is what they read as
    // once the parent counts in twips again.
    EXPECT_EQ(h.c->MinWidth(), 1500);
    EXPECT_EQ(h.c->MaxWidth(), 750);
    EXPECT_EQ(log.changed, (QStringList{"MinWidth", "MinWidth", "MaxWidth"}));
    h.parent.setProperty("ScaleMode", 3);
    // 200000000 pixels would be 3000000000 twips, beyond 32 bits, so the set throws and the old
    // minimum remains.
    EXPECT_THROW(h.c->setMinHeight(200000000), common::VbError);
    EXPECT_EQ(h.c->MinHeight(), 33);
}

TEST(ContainerDragSize, ChildIndexRange) {
    ContainerDragSize c;
    c.setChildIndex(100);
    EXPECT_EQ(c.ChildIndex(), 100);
    // Values outside 0 to 100 are dropped without an exception, unlike the overflow cases of the
    // other setters.
    c.setChildIndex(101);
    c.setChildIndex(-1);
    EXPECT_EQ(c.ChildIndex(), 100);
}

// A border fits only if twice its size is no larger than the frame's width and height. Too large a
// value is dropped quietly, while one that overflows throws, so callers see two kinds of refusal.
TEST(ContainerDragSize, BoarderSizeChecksTheKeptFrame) {
    Host h;
    // A frame that was never drawn refuses every value.
    h.c->setBoarderSize(1);
    EXPECT_EQ(h.c->BoarderSize(), 60);
    h.c->SetExtent(1220, 620);  // frame 1000 x 400
    auto* child = new QLabel(h.c);
    EventLog log(*h.c);
    // The frame is 400 high, so 200 is the largest border that fits: 2 * 201 = 402 is too much.
    h.c->setBoarderSize(201);
    EXPECT_EQ(h.c->BoarderSize(), 60);
    h.c->setBoarderSize(200);
    EXPECT_EQ(h.c->BoarderSize(), 200);
    EXPECT_EQ(log.changed, QStringList{"BoarderSize"});
    // 110 + 200 = 310, the width is 1000 - 400 = 600 and the height is 400 - 400 = 0. An inner
    // area of zero height is accepted.
    EXPECT_EQ(h.c->ContentRect(), (RectTw{310, 310, 600, 0}));
    // An accepted border size also lays the child out again: 310 / 15 = 20.67 rounds to 21, and
    // 600 / 15 = 40.
    EXPECT_EQ(child->geometry(), QRect(21, 21, 40, 0));
    // 16384 doubled is 32768, one past the signed 16-bit range; 40000 is past it even before
    // doubling.
    EXPECT_THROW(h.c->setBoarderSize(16384), common::VbError);
    EXPECT_THROW(h.c->setBoarderSize(40000), common::VbError);
    EXPECT_EQ(h.c->BoarderSize(), 200);
}

TEST(ContainerDragSize, AppearanceSwitchesFrameLines) {
    Host h;
    h.c->SetExtent(1500, 1200);
    // Pairs visibility with colour so that one comparison checks both. Colours with the high bit
    // set name a system colour by index rather than an RGB value.
    auto outer = [&](FrameLineId id) { return std::pair(h.c->LineVisible(id), h.c->LineColor(id)); };
    EXPECT_EQ(outer(LineTop), std::pair(true, 0x80000006u));
    EXPECT_EQ(outer(LineBottom), std::pair(true, 0x80000006u));
    EXPECT_FALSE(h.c->LineVisible(LineTopInner));
    h.c->setAppearance(ContainerDragSize::ThreeD);
    EXPECT_EQ(outer(LineTop), std::pair(true, 0x80000003u));
    EXPECT_EQ(outer(LineLeft), std::pair(true, 0x80000003u));
    EXPECT_EQ(outer(LineRight), std::pair(true, 0x80000005u));
    EXPECT_EQ(outer(LineBottom), std::pair(true, 0x80000005u));
    EXPECT_EQ(outer(LineTopInner), std::pair(true, 0x80000006u));
    EXPECT_EQ(outer(LineBottomInner), std::pair(true, 0x80000016u));
    // Another value keeps the look, the positions follow the extent.
    h.c->setAppearance(3);
    EXPECT_EQ(h.c->Appearance(), 3);
    h.c->SetExtent(2000, 1200);
    EXPECT_EQ(outer(LineRight), std::pair(true, 0x80000005u));
    EXPECT_TRUE(h.c->LineVisible(LineTopInner));
    // The right frame line moves to 2000 - 110 = 1890.
    EXPECT_EQ(h.c->Line(LineRight).x1, 1890.0f);
    h.c->setAppearance(ContainerDragSize::Flat);
    EXPECT_EQ(outer(LineRight), std::pair(true, 0x80000006u));
    EXPECT_FALSE(h.c->LineVisible(LineRightInner));
    h.c->setAppearance(ContainerDragSize::None);
    for (int i = 0; i < FrameLineCount; ++i) EXPECT_FALSE(h.c->LineVisible(static_cast<FrameLineId>(i)));
    // 40000 does not fit in 16 bits, so it throws and keeps the old value, whereas the unknown but
    // representable 5 below is stored.
    EXPECT_THROW(h.c->setAppearance(40000), common::VbError);
    EXPECT_EQ(h.c->Appearance(), ContainerDragSize::None);
    h.c->setAppearance(5);
    EXPECT_EQ(h.c->Appearance(), 5);
}

// Setting ResizeChild to True works as a command: it places the children once and the property
// reads False again afterwards. The property change is announced, but Resize and ControlChanged
// are not raised because the extent is the same.
TEST(ContainerDragSize, ResizeChildIsOneShot) {
    Host h;
    h.c->SetExtent(1500, 1200);
    auto* child = new QLabel(h.c);
    child->setGeometry(0, 0, 5, 5);
    EventLog log(*h.c);
    h.c->setResizeChild(true);
    EXPECT_FALSE(h.c->ResizeChild());
    EXPECT_EQ(child->geometry(), QRect(11, 11, 77, 57));
    EXPECT_EQ(log.changed, QStringList{"ResizeChild"});
    EXPECT_TRUE(log.events.isEmpty());
}

// One row of the marker table. Each row starts from a draggable control, locked first if
// lockedBefore is set, and then makes a single call. The lambdas capture nothing, which is what
// lets them convert to the plain function pointer.
struct MarkerRow {
    const char* call;
    bool lockedBefore;
    void (*apply)(ContainerDragSize&);
    int markersShown;
    Qt::CursorShape pointer;
    bool draggableAfter;
};

// Locking hides the markers and restores the arrow but leaves Draggable True. Unlocking does not
// bring the markers back; a new set of Draggable is needed for that.
TEST(ContainerDragSize, MarkersAndPointerByMember) {
    const MarkerRow rows[] = {
        {"Draggable True", false, [](ContainerDragSize& c) { c.setDraggable(true); }, 8, Qt::SizeAllCursor, true},
        {"Draggable False", false, [](ContainerDragSize& c) { c.setDraggable(false); }, 0, Qt::ArrowCursor, false},
        {"Locked True", false, [](ContainerDragSize& c) { c.setLocked(true); }, 0, Qt::ArrowCursor, true},
        {"Locked False", true, [](ContainerDragSize& c) { c.setLocked(false); }, 0, Qt::ArrowCursor, true},
        {"Locked True again", true, [](ContainerDragSize& c) { c.setLocked(true); }, 0, Qt::ArrowCursor, true},
    };
    for (const MarkerRow& r : rows) {
        // A fresh control for each row keeps the state of one call from leaking into the next.
        ContainerDragSize c;
        c.setDraggable(true);
        if (r.lockedBefore) c.setLocked(true);
        r.apply(c);
        EXPECT_EQ(MarkersShown(c), r.markersShown) << r.call;
        EXPECT_EQ(c.cursor().shape(), r.pointer) << r.call;
        EXPECT_EQ(c.Draggable(), r.draggableAfter) << r.call;
    }
    // While locked, Draggable is ignored entirely.
    ContainerDragSize c;
    c.setLocked(true);
    EventLog log(c);
    c.setDraggable(true);
    EXPECT_FALSE(c.Draggable());
    EXPECT_EQ(MarkersShown(c), 0);
    EXPECT_TRUE(log.changed.isEmpty());
    c.setLocked(false);
    c.setDraggable(true);
    EXPECT_EQ(MarkersShown(c), 8);
}

// Runs the same batch of sets twice. The first pass must announce each changed property in call
// order, the second none, although a setter may still do its work.
TEST(ContainerDragSize, ASetThatChangesNothingAnnouncesNothingButStillActs) {
    ContainerDragSize c;
    c.SetExtent(3000, 3000);
    const auto setAll = [&c] {
        c.setEnabled(false);
        c.setHandleSize(8);
        c.setMinWidth(90);
        c.setMaxWidth(900);
        c.setMinHeight(80);
        c.setMaxHeight(800);
        c.setAppearance(2);
        c.setChildIndex(7);
        c.setBoarderSize(100);
        c.setPicVisible(true);
        c.setPictureState2(QStringLiteral("b.bmp"));
        c.setBoarderBackColor(QStringLiteral("&HFF"));
        c.setDraggable(true);
        // Setting ResizeChild to False requests nothing, so the name is absent from the expected
        // list.
        c.setResizeChild(false);
    };
    EventLog log(c);
    setAll();
    EXPECT_EQ(log.changed, (QStringList{"Enabled", "HandleSize", "MinWidth", "MaxWidth", "MinHeight", "MaxHeight",
                                        "Appearance", "ChildIndex", "BoarderSize", "PicVisible", "PictureState2",
                                        "BoarderBackColor", "Draggable"}));
    log.Clear();
    setAll();
    EXPECT_TRUE(log.changed.isEmpty());
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged"}));  // HandleSize still lays out
    c.setResizeChild(true);  // a one-shot request: announced each time it is made
    c.setResizeChild(true);
    EXPECT_EQ(log.changed, (QStringList{"ResizeChild", "ResizeChild"}));
}

// Text is read by its leading number: "  12abc" gives 12 and "red" gives 0. Fractions round half
// to even, so 2.5 becomes 2 and 3.5 becomes 4. The control keeps the caller's original value in
// BoarderBackColor and the converted colour in BackColor.
TEST(ContainerDragSize, BoarderBackColorFromText) {
    struct Row {
        QVariant value;
        uint32_t color;
    };
    const Row rows[] = {
        {QVariant(QStringLiteral("&H8000000F")), 0x8000000Fu},
        {QVariant(255), 255u},
        {QVariant(QStringLiteral("  12abc")), 12u},
        {QVariant(QStringLiteral("red")), 0u},
        {QVariant(QStringLiteral("2.5")), 2u},
        {QVariant(3.5), 4u},
        // A system colour in every form the kit holds it: unsigned, signed, 64-bit, as decimal text.
        {QVariant(0x8000000Fu), 0x8000000Fu},
        {QVariant(static_cast<int32_t>(0x8000000Fu)), 0x8000000Fu},
        {QVariant(static_cast<qlonglong>(0x8000000Fu)), 0x8000000Fu},
        {QVariant(static_cast<double>(0x8000000Fu)), 0x8000000Fu},
        {QVariant(QStringLiteral("2147483663")), 0x8000000Fu},
        {QVariant(0xFFFFFFFFu), 0xFFFFFFFFu},
    };
    for (const Row& r : rows) {
        ContainerDragSize c;
        EventLog log(c);
        c.setBoarderBackColor(r.value);
        EXPECT_EQ(c.BackColor(), r.color) << r.value.toString().toStdString();
        EXPECT_EQ(c.BoarderBackColor(), r.value);
        EXPECT_EQ(log.changed, QStringList{"BoarderBackColor"});
    }
    ContainerDragSize c;
    EXPECT_THROW(c.setBoarderBackColor(QStringLiteral("1E20")), common::VbError);
    // The accepted range runs from the lowest signed 32-bit value to the highest unsigned one.
    // This is one above the top, the next line one below the bottom, and neither may replace the
    // stored value.
    EXPECT_THROW(c.setBoarderBackColor(static_cast<qlonglong>(0x100000000)), common::VbError);
    EXPECT_THROW(c.setBoarderBackColor(static_cast<qlonglong>(INT32_MIN) - 1), common::VbError);
    EXPECT_FALSE(c.BoarderBackColor().isValid());
}

// ---- pictures ----

namespace {
// Shared setup for tests that look at painted pixels. It writes a red and a blue bitmap to a
// temporary folder, then shows a 100 by 80 pixel container with a white background, so white in a
// grab means that no picture was painted there.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        red = WriteBmp("red.bmp", Qt::red);
        blue = WriteBmp("Blue.BMP", Qt::blue);
        host.c->SetExtent(1500, 1200);
        host.c->setBoarderBackColor(0xFFFFFF);
        host.parent.show();
    }
    QString WriteBmp(const QString& name, QColor colour) {
        // The bitmap is far smaller than the inner area, so filling that area proves stretching.
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = dir.filePath(name);
        // A fatal assertion cannot be used in a function that returns a value, so a failed save is
        // only recorded here.
        EXPECT_TRUE(img.save(path, "BMP"));
        return path;
    }
    // The colour in the middle of the inner area.
    QColor Probe() { return host.c->grab().toImage().pixelColor(50, 40); }

    QTemporaryDir dir;
    QString red, blue;
    Host host;
};
}  // namespace

// StateOfPicture chooses the file: True shows PictureState1, False shows PictureState2.
TEST_F(PictureTest, StatesSwitchBetweenTwoFilesStretched) {
    ContainerDragSize& c = *host.c;
    EventLog log(c);
    c.setPicVisible(true);
    c.setPictureState1(red);
    EXPECT_EQ(Probe(), QColor(Qt::red));
    EXPECT_EQ(c.imgPicture()->geometry(), QRect(11, 11, 77, 57));
    c.setPictureState2(blue);
    c.setStateOfPicture(false);
    // False was already the stored state, yet setting it again loads the second file, so the
    // setter must not return early on an equal value.
    EXPECT_EQ(Probe(), QColor(Qt::blue));
    c.setStateOfPicture(true);
    EXPECT_EQ(Probe(), QColor(Qt::red));
    EXPECT_TRUE(c.StateOfPicture());
    // StateOfPicture False was already held: only the switch to True announces.
    EXPECT_EQ(log.changed, (QStringList{"PicVisible", "PictureState1", "PictureState2", "StateOfPicture"}));
    // Stretched: the corners of the inner area show the picture as well.
    const QImage shot = c.grab().toImage();
    EXPECT_EQ(shot.pixelColor(12, 12), QColor(Qt::red));
    // The area ends at pixel 87 across and 67 down, so this probe sits just inside the far corner.
    // The next one, at column 5, lies outside the frame and must stay white.
    EXPECT_EQ(shot.pixelColor(86, 66), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(5, 40), QColor(Qt::white));
    c.setPicVisible(false);
    EXPECT_EQ(Probe(), QColor(Qt::white));
}

// A file that cannot be loaded clears the picture instead of throwing or leaving the old one up.
// The path and the state are still stored, and switching back loads the good file again.
TEST_F(PictureTest, MissingFileEmptiesThePictureQuietly) {
    ContainerDragSize& c = *host.c;
    c.setPicVisible(true);
    c.setPictureState1(red);
    c.setPictureState2(dir.filePath("missing.bmp"));
    c.setStateOfPicture(false);
    EXPECT_EQ(Probe(), QColor(Qt::white));
    EXPECT_FALSE(c.StateOfPicture());
    EXPECT_EQ(c.PictureState2().toString(), dir.filePath("missing.bmp"));
    c.setStateOfPicture(true);
    EXPECT_EQ(Probe(), QColor(Qt::red));
    c.setPictureState1(QString());  // an empty path is an empty picture
    EXPECT_EQ(Probe(), QColor(Qt::white));
}

// Covers calls that are dropped because a precondition is missing: PictureState1 needs a visible
// picture, and StateOfPicture needs both paths.
TEST_F(PictureTest, IgnoredCalls) {
    ContainerDragSize& c = *host.c;
    // PictureState1 while the picture is hidden keeps the old path and loads nothing.
    c.setPictureState1(red);
    EXPECT_FALSE(c.PictureState1().isValid());
    c.setPicVisible(true);
    EXPECT_EQ(Probe(), QColor(Qt::white));
    c.setPictureState1(red);
    EXPECT_EQ(Probe(), QColor(Qt::red));
    // StateOfPicture with only one path: nothing stored, nothing loaded.
    EventLog log(c);
    c.setStateOfPicture(true);
    EXPECT_FALSE(c.StateOfPicture());
    EXPECT_TRUE(log.changed.isEmpty());
    // StateOfPicture loads while the picture is hidden all the same.
    c.setPictureState2(blue);
    c.setPicVisible(false);
    c.setStateOfPicture(false);
    c.setPicVisible(true);
    EXPECT_EQ(Probe(), QColor(Qt::blue));
}

// While the picture is visible, a layout resizes the picture and leaves the children alone. For
// 3000 by 2400 the inner area is 2660 by 2060 twips, or 177 by 137 pixels.
TEST_F(PictureTest, VisiblePictureLeavesTheChildrenWhereTheyWere) {
    ContainerDragSize& c = *host.c;
    auto* child = new QLabel(&c);
    c.setResizeChild(true);
    const QRect before = child->geometry();
    c.setPicVisible(true);
    c.setPictureState1(red);
    c.SetExtent(3000, 2400);
    EXPECT_EQ(child->geometry(), before);
    EXPECT_EQ(c.imgPicture()->geometry(), QRect(11, 11, 177, 137));
}

TEST_F(PictureTest, FrameLinesAreDrawnByAppearance) {
    ContainerDragSize& c = *host.c;
    // Flat: window-frame black at 110 twips (pixel 7) from the edges.
    QImage shot = c.grab().toImage();
    EXPECT_EQ(shot.pixelColor(7, 40), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(40, 7), QColor(Qt::black));
    // The line is one pixel thick, so the column right after it already shows the background.
    EXPECT_EQ(shot.pixelColor(8, 40), QColor(Qt::white));
    c.setAppearance(ContainerDragSize::None);
    shot = c.grab().toImage();
    EXPECT_EQ(shot.pixelColor(7, 40), QColor(Qt::white));
}

TEST(ContainerDragSize, ExtentsBeyondAWidgetAreHeldAndNonNumbersIgnored) {
    Host h;
    h.c->SetExtent(1500, 1200);
    // One value that is not a number makes the whole call a no-op, even though the height passed
    // with it is valid.
    h.c->SetExtent(std::numeric_limits<float>::quiet_NaN(), 1200);
    h.c->Move(std::numeric_limits<float>::infinity(), 0);
    EXPECT_EQ(h.c->ScaleWidth(), 1500.0f);
    EXPECT_EQ(h.c->Left(), 0.0f);
    h.c->SetExtent(1e30f, 1200);
    EXPECT_EQ(h.c->ScaleWidth(), 1e30f);
    // The twip extent is kept as given, while the widget's pixel width is capped at the largest
    // size Qt allows.
    EXPECT_EQ(h.c->width(), QWIDGETSIZE_MAX);
}
