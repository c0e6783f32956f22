/*
 * Checks how a container loads its members from a property bag and writes them back. Each test
 * fills a bag in memory, either raw or by saving another container, and compares the getters, the
 * layout and the raised events with it. Sizes lie in the bag in twips, while some getters answer
 * in pixels or in the parent's scale, so the expected numbers differ by a factor of 15 between the
 * two sides. Containers made with new belong to the parent widget and go with it.
 */
#include "controls/tessaro/containerdragsize.h"

#include "common/propertybag.h"
#include "controls/tessaro/containertest_util.h"

#include <gtest/gtest.h>

using namespace tessaro;
using tessaro_test::EventLog;
using tessaro_test::MarkersShown;

// With no key present every read falls back to its default. The handle size of 90 twips reads back
// as 90 / 15 = 6 pixels, while the limits stay in twips because the parent sets no ScaleMode.
TEST(ContainerProperties, EmptyStoreReadsDefaultsAndLaysOut) {
    QWidget parent;
    auto* c = new ContainerDragSize(&parent);
    c->SetExtent(1500, 1200);
    common::MemoryPropertyBag bag;
    EventLog log(*c);
    c->ReadProperties(bag);
    EXPECT_TRUE(c->Enabled());
    EXPECT_EQ(c->HandleSize(), 6);
    EXPECT_EQ(c->MinWidth(), 1000);
    EXPECT_EQ(c->MaxWidth(), 100000);
    EXPECT_EQ(c->MinHeight(), 500);
    EXPECT_EQ(c->MaxHeight(), 100000);
    EXPECT_FALSE(c->Draggable());
    EXPECT_EQ(c->BoarderSize(), 60);
    EXPECT_EQ(c->BoarderBackColor(), QVariant(static_cast<int32_t>(0x8000000F)));
    EXPECT_EQ(c->BackColor(), 0x8000000Bu);  // the colour itself is not applied
    EXPECT_FALSE(c->ResizeChild());
    EXPECT_EQ(c->Appearance(), 1);
    EXPECT_FALSE(c->PicVisible());
    EXPECT_FALSE(c->Locked());
    // The list is compared whole, so a second layout during the read would fail here as well as a
    // missing one.
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged"}));
    EXPECT_TRUE(log.changed.isEmpty());  // Draggable goes through its writer, which announces only a change
    // The frame leaves the handle size plus 20 twips free on each side: 90 + 20 = 110, so 1500 -
    // 220 = 1280 and 1200 - 220 = 980.
    EXPECT_EQ(c->Frame(), (FrameRect{110, 110, 1280, 980}));
}

TEST(ContainerProperties, DefaultsAreOmittedOnWriting) {
    ContainerDragSize c;
    // A new container holds an invalid colour, which is not the default and would be written. Only
    // after this set does every member equal its default.
    c.setBoarderBackColor(static_cast<int32_t>(0x8000000F));
    common::MemoryPropertyBag bag;
    c.WriteProperties(bag);
    EXPECT_EQ(bag.Count(), 0);
    // A colour never set is written as an empty value and read back empty.
    ContainerDragSize fresh;
    fresh.WriteProperties(bag);
    EXPECT_EQ(bag.Count(), 1);
    // An empty value and a missing key mean different things: the first reads back as no colour,
    // the second as the default colour.
    EXPECT_EQ(bag.RawValue("BoarderBackColor"), QString());
    ContainerDragSize back;
    back.ReadProperties(bag);
    EXPECT_FALSE(back.BoarderBackColor().isValid());
}

TEST(ContainerProperties, ValuesRoundTripInTwips) {
    QWidget parent;
    // Mode 3 makes the limits count in pixels, so 100 is stored as 100 * 15 = 1500. The border
    // size is not scaled and stays 100 on both sides.
    parent.setProperty("ScaleMode", 3);
    auto* c = new ContainerDragSize(&parent);
    c->SetExtent(3000, 3000);
    c->setEnabled(false);
    c->setHandleSize(8);
    c->setMinWidth(100);
    c->setMaxWidth(400);
    c->setMinHeight(50);
    c->setMaxHeight(300);
    c->setDraggable(true);
    c->setBoarderSize(100);
    // A text colour is never turned into a number on writing, and on reading this text parses
    // neither as an integer nor as a double, so it comes back as it was.
    c->setBoarderBackColor(QStringLiteral("&HFF"));
    c->setAppearance(2);
    c->setPicVisible(true);
    c->setLocked(true);
    common::MemoryPropertyBag bag;
    c->WriteProperties(bag);
    EXPECT_EQ(bag.RawValue("HandleSize"), "120");
    EXPECT_EQ(bag.RawValue("MinWidth"), "1500");
    EXPECT_EQ(bag.RawValue("MaxHeight"), "4500");
    EXPECT_EQ(bag.RawValue("BoarderBackColor"), "&HFF");
    EXPECT_FALSE(bag.Contains("ResizeChild"));
    // Thirteen members are persisted and only ResizeChild still has its default, which leaves 12.
    EXPECT_EQ(bag.Count(), 12);

    auto* d = new ContainerDragSize(&parent);
    d->SetExtent(3000, 3000);
    d->ReadProperties(bag);
    EXPECT_FALSE(d->Enabled());
    EXPECT_EQ(d->HandleSize(), 8);
    EXPECT_EQ(d->MinWidth(), 100);
    EXPECT_EQ(d->MaxWidth(), 400);
    EXPECT_EQ(d->MinHeight(), 50);
    EXPECT_EQ(d->MaxHeight(), 300);
    EXPECT_TRUE(d->Draggable());
    EXPECT_EQ(d->BoarderSize(), 100);
    EXPECT_EQ(d->BoarderBackColor().toString(), "&HFF");
    EXPECT_EQ(d->Appearance(), 2);
    EXPECT_TRUE(d->Locked());
    EXPECT_TRUE(d->PicVisible());
    // Fields only: the picture stays hidden, the background keeps its colour, the markers stay shown.
    EXPECT_TRUE(d->imgPicture()->isHidden());
    EXPECT_EQ(d->BackColor(), 0x8000000Bu);
    EXPECT_EQ(MarkersShown(*d), 8);
    EXPECT_TRUE(d->LineVisible(LineTopInner));
    // The marker is laid out with the size just read: 8 pixels * 15 = 120 twips.
    EXPECT_EQ(d->AnchorRect(2).width, 120.0f);
}

// A refused value leaves the field alone, so each row needs a new container; otherwise it would
// show what the row before had left. In the second row 2 * 1073741804 + 40 = 2147483648, one more
// than 32 signed bits hold. A border of 20000 doubles to 40000, above 32767, and 490 doubles to
// exactly the frame height of 980.
TEST(ContainerProperties, StoredSizesAreCheckedLikeTheSetters) {
    struct Row {
        const char* key;
        const char* raw;
        int handleSize;   // pixels read back
        int boarderSize;  // twips read back
    };
    const Row rows[] = {
        {"HandleSize", "-45", 0, 60},
        {"HandleSize", "1073741804", 6, 60},  // 2 * HS + 40 beyond 32 bits: refused
        {"HandleSize", "99999999999", 6, 60},
        {"BoarderSize", "20000", 6, 60},  // its double beyond 16 bits
        {"BoarderSize", "0", 6, 60},
        {"BoarderSize", "-5", 6, 60},
        {"BoarderSize", "641", 6, 641},  // more than the frame 1280 x 980 takes: kept, limited in the layout
        {"BoarderSize", "490", 6, 490},
    };
    for (const Row& r : rows) {
        QWidget parent;
        auto* c = new ContainerDragSize(&parent);
        c->SetExtent(1500, 1200);
        common::MemoryPropertyBag bag;
        bag.SetRawValue(r.key, r.raw);
        // Connected after SetExtent, so that only the events of the read are recorded.
        EventLog log(*c);
        c->ReadProperties(bag);
        EXPECT_EQ(c->HandleSize(), r.handleSize) << r.key << "=" << r.raw;
        EXPECT_EQ(c->BoarderSize(), r.boarderSize) << r.key << "=" << r.raw;
        EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged"})) << r.key << "=" << r.raw;
        EXPECT_GE(c->ContentRect().width, 0.0f);
        EXPECT_GE(c->ContentRect().height, 0.0f);
    }
}

TEST(ContainerProperties, ABorderSavedForALargeFrameSurvivesLoadingBeforeTheHostSizesTheControl) {
    QWidget parent;
    auto* saved = new ContainerDragSize(&parent);
    saved->SetExtent(6000, 6000);
    saved->setBoarderSize(1000);
    common::MemoryPropertyBag bag;
    saved->WriteProperties(bag);

    // Read back at the default extent, as a host does before it sizes the control.
    auto* c = new ContainerDragSize(&parent);
    c->ReadProperties(bag);
    EXPECT_EQ(c->BoarderSize(), 1000);
    const FrameRect small = c->Frame();
    const RectTw inside = c->ContentRect();  // the border held to the small frame: content within it
    EXPECT_GE(inside.left, small.left);
    EXPECT_GE(inside.top, small.top);
    EXPECT_LE(inside.left + inside.width, small.left + small.width);
    EXPECT_LE(inside.top + inside.height, small.top + small.height);

    c->SetExtent(6000, 6000);
    EXPECT_EQ(c->ContentRect(), saved->ContentRect());
    // In the large frame the border takes its full 1000 twips again, since the limit was applied
    // to the layout and not to the field.
    EXPECT_EQ(c->ContentRect().left, c->Frame().left + 1000);
    common::MemoryPropertyBag again;
    c->WriteProperties(again);
    EXPECT_EQ(again.RawValue("BoarderSize"), "1000");
}

TEST(ContainerProperties, RuntimeMembersAreNotPersisted) {
    ContainerDragSize c;
    c.setChildIndex(7);
    c.setPicVisible(true);
    c.setPictureState1(QStringLiteral("a.bmp"));
    c.setPictureState2(QStringLiteral("b.bmp"));
    common::MemoryPropertyBag bag;
    c.WriteProperties(bag);
    // PicVisible is persisted, but the pictures it would show are not, so a loaded container needs
    // them set again.
    for (const char* key : {"ChildIndex", "StateOfPicture", "PictureState1", "PictureState2"})
        EXPECT_FALSE(bag.Contains(key)) << key;
}
