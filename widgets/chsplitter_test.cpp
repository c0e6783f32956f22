/*
 * Drives the splitters through a fake container and fake panes, then through real widgets behind a
 * SplitterBarHost. Layout starts with Create, so the tests call it before sending press, move and
 * release and reading back the panes' sizes. The fakes measure in twips, 15 to the pixel, which
 * makes a 4-pixel bar 60 thick; the widget tests measure in pixels. The fake container also
 * records its drawing state, since a finished drag must leave that as it was.
 */
#include "widgets/chsplitter.h"
#include "widgets/cvsplitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Plain fields hold the container's state, so a test can set a condition such as clip or minimized
// and read what the splitter changed.
struct FakeContainer : SplitterContainer {
    float scaleWidth = 6000, scaleHeight = 6000, scaleTop = 0;
    bool clip = false, autoRedraw = false, minimized = false, icon = false;
    int16_t drawStyle = 0, drawMode = 13, pointer = 0;
    std::vector<QRectF> shown;  // boxes now drawn
    int inverts = 0;

    float ScaleWidth() const override { return scaleWidth; }
    float ScaleHeight() const override { return scaleHeight; }
    float ScaleTop() const override { return scaleTop; }
    float PixelX() const override { return 15; }
    float PixelY() const override { return 15; }
    bool ClipControls() const override { return clip; }
    bool AutoRedraw() const override { return autoRedraw; }
    void SetAutoRedraw(bool on) override { autoRedraw = on; }
    int16_t DrawStyle() const override { return drawStyle; }
    void SetDrawStyle(int16_t s) override { drawStyle = s; }
    int16_t DrawMode() const override { return drawMode; }
    void SetDrawMode(int16_t m) override { drawMode = m; }
    int16_t MousePointer() const override { return pointer; }
    void SetMousePointer(int16_t p) override { pointer = p; }
    bool HasMouseIcon() const override { return icon; }
    bool IsMinimizedWindow() const override { return minimized; }
    // Works like inverted drawing: the same box given a second time disappears. Erasing the bar
    // therefore needs the very rectangle it was drawn with; a different one would be left in shown
    // beside the old.
    void InvertBox(const QRectF& box) override {
        ++inverts;
        auto it = std::find(shown.begin(), shown.end(), box);
        if (it != shown.end())
            shown.erase(it);
        else
            shown.push_back(box);
    }
};

// The setters store values without limiting them, so a negative size from the layout would reach
// the test's checks.
struct FakePane : SplitterPane {
    SplitterContainer* container = nullptr;
    float left = 0, top = 0, width = 0, height = 0;
    FakePane(SplitterContainer* c, float l, float t, float w, float h) : container(c), left(l), top(t), width(w), height(h) {}
    SplitterContainer* Container() const override { return container; }
    float Left() const override { return left; }
    float Top() const override { return top; }
    float Width() const override { return width; }
    float Height() const override { return height; }
    void SetLeft(float v) override { left = v; }
    void SetTop(float v) override { top = v; }
    void SetWidth(float v) override { width = v; }
    void SetHeight(float v) override { height = v; }
};

// The panes start 40 twips apart (2060 to 2100), less than the bar's 60, so a layout shows as a
// move of the lower pane to 2120. split is declared last and is thus destroyed before the panes
// and container it was given.
class HSplitterTest : public ::testing::Test {
protected:
    FakeContainer box;
    FakePane top{&box, 60, 60, 5000, 2000};
    FakePane bottom{&box, 60, 2100, 5000, 3000};
    CHSplitter split;
};

}  // namespace

TEST_F(HSplitterTest, CreateWithDefaultsUsesAFourPixelBarAndTheFirstControlsPosition) {
    ASSERT_TRUE(split.Create(&top, &bottom));
    EXPECT_TRUE(box.autoRedraw);
    EXPECT_FLOAT_EQ(split.BarThickness(), 60);
    EXPECT_FLOAT_EQ(top.left, 60);
    EXPECT_FLOAT_EQ(top.top, 60);
    // The width is 6000 less a margin of 60 on both sides. The lower pane starts at 60 + 2000 + 60
    // = 2120 and is 6000 - 2120 - 60 = 3820 high.
    EXPECT_FLOAT_EQ(top.width, 5880);
    EXPECT_FLOAT_EQ(top.height, 2000);
    EXPECT_FLOAT_EQ(bottom.left, 60);
    EXPECT_FLOAT_EQ(bottom.top, 2120);
    EXPECT_FLOAT_EQ(bottom.width, 5880);
    EXPECT_FLOAT_EQ(bottom.height, 3820);
}

TEST_F(HSplitterTest, CreateRefusals) {
    box.clip = true;
    EXPECT_FALSE(split.Create(&top, &bottom));
    // AutoRedraw is switched on even though the split is refused, so a refusal can still change
    // the container.
    EXPECT_TRUE(box.autoRedraw);
    EXPECT_FLOAT_EQ(top.width, 5000);  // no layout

    box.clip = false;
    // Starts at 10, above the first control's 60, so the order is wrong.
    FakePane above{&box, 60, 10, 5000, 30};
    EXPECT_FALSE(split.Create(&top, &above));
    FakePane inside{&box, 60, 100, 5000, 30};  // ends above the first control's bottom
    EXPECT_FALSE(split.Create(&top, &inside));
    FakePane orphan{nullptr, 0, 0, 10, 10};
    EXPECT_FALSE(split.Create(&orphan, &bottom));

    // A refused instance ignores every forwarded event.
    split.HSplitter_MouseMove(0, 0, 100, 2080);
    split.HSplitter_MouseDown(1, 0, 100, 2080);
    split.HSplitter_MouseUp(1, 0, 100, 3000);
    split.HSplitter_Resize();
    EXPECT_FALSE(split.IsDragging());
    EXPECT_EQ(box.pointer, 0);
    EXPECT_EQ(box.inverts, 0);
    EXPECT_FLOAT_EQ(top.height, 2000);
}

TEST_F(HSplitterTest, ReleaseSetsTheSplitAtTheReleasePoint) {
    ASSERT_TRUE(split.Create(&top, &bottom, 4, false, true));
    box.drawStyle = 2;
    box.drawMode = 13;
    // The press falls in the gap from 2060 to 2120. The bar appears at its resting place, 2060 +
    // 60 / 3 = 2080, not under the pointer at 2090.
    split.HSplitter_MouseDown(1, 0, 100, 2090);
    ASSERT_TRUE(split.IsDragging());
    EXPECT_EQ(box.drawMode, 6);
    EXPECT_FALSE(box.autoRedraw);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], QRectF(QPointF(60, 2080 - 15), QPointF(5880, 2080 + 15)));  // bottom + margin / 3

    split.HSplitter_MouseMove(1, 0, 100, 2500);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_FLOAT_EQ(box.shown[0].center().y(), 2500);

    split.HSplitter_MouseUp(1, 0, 100, 3000);
    EXPECT_FALSE(split.IsDragging());
    EXPECT_TRUE(box.shown.empty());
    // Half the bar lies on either side of the release point: the upper height is 3000 - 30 - 60 =
    // 2910 and the lower pane starts at 3000 + 30 = 3030.
    EXPECT_FLOAT_EQ(top.height, 2910);
    EXPECT_FLOAT_EQ(bottom.top, 3030);
    EXPECT_FLOAT_EQ(bottom.height, 6000 - 3030 - 60);
    EXPECT_EQ(box.drawStyle, 2);
    EXPECT_EQ(box.drawMode, 13);
    // Returns to the true that Create set, not to the false the fake began with.
    EXPECT_TRUE(box.autoRedraw);
}

TEST_F(HSplitterTest, ReleaseNearTheEdgesChangesNothingButErasesTheBar) {
    ASSERT_TRUE(split.Create(&top, &bottom, 4, false, true));
    // 300 and 5700 are exactly 20 pixels (20 x 15) from an edge and are still refused, so the
    // limit itself is excluded. As nothing changes, each round starts from the same gap.
    for (float y : {300.0f, 10.0f, 5700.0f, 5999.0f}) {
        split.HSplitter_MouseDown(1, 0, 100, 2090);
        // Moves the drawn bar off its first place, so the release has to erase the moved one.
        split.HSplitter_MouseMove(1, 0, 100, 2600);
        split.HSplitter_MouseUp(1, 0, 100, y);
        EXPECT_FLOAT_EQ(top.height, 2000) << y;
        EXPECT_FLOAT_EQ(bottom.top, 2120) << y;
        EXPECT_TRUE(box.shown.empty()) << y;
        EXPECT_EQ(box.drawMode, 13) << y;
        EXPECT_TRUE(box.autoRedraw) << y;
    }
    // Within 40 pixels of the bottom the drawn bar stays where it was.
    split.HSplitter_MouseDown(1, 0, 100, 2090);
    // 5500 is 500 twips from the bottom, inside the 600 that 40 pixels make.
    split.HSplitter_MouseMove(1, 0, 100, 5500);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_FLOAT_EQ(box.shown[0].center().y(), 2080);
    // ... but a release there, 20 pixels clear of the bottom, is accepted.
    split.HSplitter_MouseUp(1, 0, 100, 5500);
    EXPECT_FLOAT_EQ(top.height, 5500 - 60 - 30);
}

TEST_F(HSplitterTest, SizesStayAtZeroOrAboveNearTheLimits) {
    FakePane lowTop{&box, 2000, 2000, 1000, 500};
    FakePane lowBottom{&box, 2000, 2600, 1000, 500};
    ASSERT_TRUE(split.Create(&lowTop, &lowBottom));  // margins 2000 from the first control
    split.HSplitter_MouseDown(1, 0, 100, 2550);
    // 400 is past the 300 limit, so the release counts, but 400 - 30 - 2000 = -1630 must be cut to
    // 0.
    split.HSplitter_MouseUp(1, 0, 100, 400);
    EXPECT_FLOAT_EQ(lowTop.height, 0);
    EXPECT_GE(lowBottom.height, 0);
    // The upper pane now ends at 2000, so the press moves up to 2050. The release at 5600 would
    // leave the lower pane 6000 - 5630 - 2000 = -1630, again cut to 0.
    split.HSplitter_MouseDown(1, 0, 100, 2050);
    split.HSplitter_MouseUp(1, 0, 100, 5600);
    EXPECT_FLOAT_EQ(lowBottom.height, 0);
}

TEST_F(HSplitterTest, PointerOverTheBarAndOtherButtons) {
    ASSERT_TRUE(split.Create(&top, &bottom, 4, false, true));
    box.pointer = 3;
    split.HSplitter_MouseDown(2, 0, 100, 2090);  // right button in the gap
    EXPECT_FALSE(split.IsDragging());
    EXPECT_EQ(box.pointer, 3);

    split.HSplitter_MouseMove(0, 0, 100, 2060);  // on the bar's edge
    EXPECT_EQ(box.pointer, 7);
    // Leaving the bar restores the pointer only when no button is held, and then to the 3 found
    // before, not to 0.
    split.HSplitter_MouseMove(1, 0, 100, 1000);  // off it with the left button held
    EXPECT_EQ(box.pointer, 7);
    split.HSplitter_MouseMove(0, 0, 100, 1000);
    EXPECT_EQ(box.pointer, 3);

    // With an icon on the container, the pointer over the bar is 99 instead of 7.
    box.icon = true;
    split.HSplitter_MouseMove(0, 0, 100, 2100);
    EXPECT_EQ(box.pointer, 99);
    split.HSplitter_MouseOff();
    EXPECT_EQ(box.pointer, 3);
}

TEST_F(HSplitterTest, ResizeFollowsResizeableAndTheWindowState) {
    ASSERT_TRUE(split.Create(&top, &bottom, 4, false, false));
    box.scaleHeight = 8000;
    split.HSplitter_Resize();
    // Without vResizeable the lower pane keeps its 3820, although the container has grown to 8000.
    EXPECT_FLOAT_EQ(bottom.height, 6000 - 2120 - 60);

    // A second Create lays out for the present height of 8000, giving 5820. The later 9000 is
    // ignored while minimized and gives 6820 once the window is back.
    ASSERT_TRUE(split.Create(&top, &bottom, 4, false, true));
    box.minimized = true;
    box.scaleHeight = 9000;
    split.HSplitter_Resize();
    EXPECT_FLOAT_EQ(bottom.height, 8000 - 2120 - 60);
    box.minimized = false;
    split.HSplitter_Resize();
    EXPECT_FLOAT_EQ(bottom.height, 9000 - 2120 - 60);
}

// The horizontal numbers return with x and y exchanged. The refused Create does not stop a later
// one on the same object.
TEST(CVSplitter, TwinAlongX) {
    FakeContainer box;
    FakePane left{&box, 60, 60, 2000, 5000};
    FakePane right{&box, 2100, 60, 3000, 5000};
    FakePane leftOfLeft{&box, 10, 60, 30, 5000};
    CVSplitter split;
    EXPECT_FALSE(split.Create(&left, &leftOfLeft));
    ASSERT_TRUE(split.Create(&left, &right));
    EXPECT_FLOAT_EQ(left.height, 5880);
    EXPECT_FLOAT_EQ(right.left, 2120);
    EXPECT_FLOAT_EQ(right.top, 60);
    EXPECT_FLOAT_EQ(right.width, 6000 - 2120 - 60);
    EXPECT_FLOAT_EQ(right.height, 5880);

    split.VSplitter_MouseMove(0, 0, 2070, 100);
    EXPECT_EQ(box.pointer, 9);
    split.VSplitter_MouseDown(1, 0, 2090, 100);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], QRectF(QPointF(2080 - 15, 60), QPointF(2080 + 15, 5940)));
    split.VSplitter_MouseUp(1, 0, 3000, 100);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FLOAT_EQ(left.width, 2910);
    EXPECT_FLOAT_EQ(right.left, 3030);
    EXPECT_FLOAT_EQ(right.width, 6000 - 3030 - 60);
}

TEST(SplitterBarHost, DragsTwoWidgetsOfAContainer) {
    QWidget container;
    container.resize(400, 400);
    // The container owns both widgets and deletes them with itself, after host and split are gone.
    auto* a = new QWidget(&container);
    auto* b = new QWidget(&container);
    a->setGeometry(4, 4, 392, 100);
    b->setGeometry(4, 110, 392, 200);
    container.show();
    SplitterBarHost host(&container);
    CHSplitter split;
    host.Bind(&split);
    ASSERT_TRUE(split.Create(host.Pane(a), host.Pane(b), 4, false, true));
    EXPECT_EQ(b->geometry(), QRect(4, 108, 392, 288));

    // sendEvent returns after delivery, so state can be checked at once. A release reports the
    // buttons still held, hence NoButton.
    auto send = [&](QEvent::Type type, int y) {
        const QPointF p(50, y);
        QMouseEvent e(type, p, container.mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&container, &e);
    };
    send(QEvent::MouseButtonPress, 106);
    EXPECT_TRUE(split.IsDragging());
    EXPECT_EQ(host.DrawnBoxes().size(), 1u);
    send(QEvent::MouseMove, 200);
    send(QEvent::MouseButtonRelease, 200);
    EXPECT_TRUE(host.DrawnBoxes().empty());
    // 200 less half the 4-pixel bar and the margin is 194; the lower pane starts at 202.
    EXPECT_EQ(a->geometry(), QRect(4, 4, 392, 194));
    EXPECT_EQ(b->geometry(), QRect(4, 202, 392, 194));

    container.resize(400, 600);
    // Lets a resize still waiting in the event queue arrive before the geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(b->geometry(), QRect(4, 202, 392, 394));
}

TEST(SplitterBarHost, PointerChangesOverTheBarWithoutAButtonHeld) {
    QWidget container;
    container.resize(400, 400);
    auto* a = new QWidget(&container);
    auto* b = new QWidget(&container);
    a->setGeometry(4, 4, 392, 100);
    b->setGeometry(4, 110, 392, 200);
    SplitterBarHost host(&container);
    CHSplitter split;
    host.Bind(&split);
    ASSERT_TRUE(split.Create(host.Pane(a), host.Pane(b), 4, false, true));
    // Without tracking the container would hear of the mouse only while a button is held.
    EXPECT_TRUE(container.hasMouseTracking());

    // QApplication drops a move without buttons when the widget does not track the mouse, so these
    // events depend on the tracking checked above.
    auto hover = [&](int y) {
        const QPointF p(50, y);
        QMouseEvent e(QEvent::MouseMove, p, container.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&container, &e);
    };
    hover(106);
    EXPECT_EQ(host.MousePointer(), kPointerSizeNS);
    EXPECT_EQ(container.cursor().shape(), Qt::SizeVerCursor);
    hover(300);
    EXPECT_EQ(host.MousePointer(), 0);
}
