/*
 * Exercises a splitter's pane layout, sash dragging, persistence and change signals by placing
 * tagged child widgets in it and comparing pixel geometry. Tests that call SetUserMode(false) and
 * check a layout add their panes through AddPane first and then ask for an arrangement with
 * setLoadControls(true), since tags and starting sizes feed that layout. The user-mode tests show
 * the widget and run the event loop instead. With a sash of 45 twips, or 3 px, a second pane
 * starts 3 px after the first one ends and takes the rest.
 */
#include "controls/splitter/splitter.h"

#include "common/propertybag.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Pixel sizes: 15 twips per pixel. A surface 200 px high is 3000 twips.
QWidget* AddPane(Splitter& s, const QString& tag, int heightPx, int widthPx = 100) {
    // The splitter owns the pane through the parent link. The pane is already a child before its
    // tag and size are set, so a layout has to be requested after this helper returns.
    auto* w = new QWidget(&s);
    w->setProperty(Splitter::TagProperty, tag);
    w->resize(widthPx, heightPx);
    return w;
}

void Mouse(QWidget& w, QEvent::Type type, int x, int y) {
    const QPointF p(x, y);
    // A move names no changed button but holds the left one; a release names the left button and
    // holds none. Qt reports a real drag the same way.
    QMouseEvent e(type, p, w.mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Delivery is synchronous and goes straight to the given widget, even where a child pane
    // covers the point, so checks can follow without running the event loop.
    QApplication::sendEvent(&w, &e);
}

}  // namespace

TEST(Splitter, LoadControlsArrangesFromTheTagsAndReadsBackFalse) {
    Splitter s;
    s.SetUserMode(false);
    s.resize(100, 200);
    s.setSashSize(45);
    QWidget* a = AddPane(s, QStringLiteral("PaneNum=1;"), 100);
    QWidget* b = AddPane(s, QStringLiteral("paneNUM=2;"), 40);
    QWidget* c = AddPane(s, QStringLiteral("PaneNum=3;"), 40);
    // The splitter is never shown here, so none of the panes is visible on screen. What sets this
    // one apart is that it was hidden explicitly.
    c->setVisible(false);
    s.setLoadControls(true);
    EXPECT_FALSE(s.LoadControls());
    EXPECT_EQ(s.PaneCount(), 3);
    // 3000 - 45 = 2955: pane 1 keeps 1500, pane 2 takes the rest; the hidden pane adds no sash.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(b->geometry(), QRect(0, 103, 100, 97));
    // The hidden pane counts in PaneCount but keeps its own 40 px.
    EXPECT_EQ(c->height(), 40);
    EXPECT_EQ(s.MousePointer(), 7);
}

TEST(Splitter, SideBySideUsesTheWidthAndTheWestEastPointer) {
    Splitter s;
    s.SetUserMode(false);
    s.resize(200, 80);
    s.setSashSize(45);
    QWidget* a = AddPane(s, QStringLiteral("PaneNum=1;"), 10, 100);
    QWidget* b = AddPane(s, QStringLiteral("PaneNum=2;"), 10, 40);
    s.setLoadControls(true);
    ASSERT_EQ(s.MousePointer(), 7);
    QSignalSpy spy(&s, &Splitter::propertyChanged);
    s.setVertical(false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Vertical"));
    EXPECT_EQ(s.MousePointer(), 9);
    EXPECT_EQ(a->height(), 80);
    EXPECT_EQ(b->height(), 80);
    EXPECT_EQ(b->x(), a->width() + 3);
    // Only the sum is checked after the switch, not how the two panes share it.
    EXPECT_EQ(a->width() + 3 + b->width(), 200);

    // Known widths give an exact result: 200 - 100 - 3 leaves 97 px for pane 2. User mode is off,
    // so the test calls ArrangePanes itself.
    a->resize(100, 80);
    b->resize(40, 80);
    s.ArrangePanes();
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 80));
    EXPECT_EQ(b->geometry(), QRect(103, 0, 97, 80));
}

TEST(Splitter, ControlsWithoutAUsablePaneNumberAreSkipped) {
    Splitter s;
    s.SetUserMode(false);
    s.resize(100, 200);
    s.setSashSize(45);
    QWidget* a = AddPane(s, QStringLiteral("PaneNum=1;"), 100);
    QWidget* noNum = AddPane(s, QStringLiteral("caption only"), 30);
    QWidget* outOfRange = AddPane(s, QStringLiteral("PaneNum=9;"), 30);
    QWidget* b = AddPane(s, QStringLiteral("PaneNum=2;"), 40);
    // Positions away from the origin would reveal a layout that touched these two widgets.
    noNum->move(7, 7);
    outOfRange->move(9, 9);
    s.setLoadControls(true);
    EXPECT_EQ(s.PaneControl(1), a);
    // This widget was added fourth but takes slot 2: the tag decides the slot, not the child
    // order.
    EXPECT_EQ(s.PaneControl(2), b);
    EXPECT_EQ(s.PaneControl(3), nullptr);  // slots nobody claims are left empty
    EXPECT_EQ(s.PaneControl(4), nullptr);
    EXPECT_EQ(b->geometry(), QRect(0, 103, 100, 97));
    EXPECT_EQ(noNum->geometry(), QRect(7, 7, 100, 30));
    EXPECT_EQ(outOfRange->geometry(), QRect(9, 9, 100, 30));
}

TEST(Splitter, DraggingTheSashMovesSpaceWithinTheMinimums) {
    Splitter s;
    s.SetUserMode(false);
    s.resize(100, 200);
    s.setSashSize(45);
    // Pane 1 800 twips... in pixels: minimum 600 twips = 40 px.
    QWidget* a = AddPane(s, QStringLiteral("PaneNum=1;PaneMin=600;"), 60);
    QWidget* b = AddPane(s, QStringLiteral("PaneNum=2;PaneMin=600;"), 60);
    s.setLoadControls(true);
    ASSERT_EQ(a->geometry(), QRect(0, 0, 100, 60));
    ASSERT_EQ(b->geometry(), QRect(0, 63, 100, 137));

    // Pane 1 covers rows 0 to 59 and pane 2 starts at 63, so row 61 lies in the sash.
    Mouse(s, QEvent::MouseButtonPress, 50, 61);
    EXPECT_TRUE(s.Dragging());
    Mouse(s, QEvent::MouseMove, 50, 31);  // 30 px up, pane 1 can give 20
    EXPECT_EQ(a->height(), 40);
    EXPECT_EQ(b->geometry(), QRect(0, 43, 100, 157));
    Mouse(s, QEvent::MouseMove, 50, 11);  // at the minimum: nothing
    EXPECT_EQ(a->height(), 40);
    // The release moves the sash too. Pane 2 can give 157 - 40 = 117 px, so pane 1 ends at 40 +
    // 117 = 157.
    Mouse(s, QEvent::MouseButtonRelease, 50, 200);  // measured from the last applied position
    EXPECT_FALSE(s.Dragging());
    EXPECT_EQ(b->height(), 40);
    EXPECT_EQ(a->height(), 157);
}

TEST(Splitter, MouseDownOffAnySashStartsNoDrag) {
    Splitter s;
    s.SetUserMode(false);
    s.resize(100, 200);
    AddPane(s, QStringLiteral("PaneNum=1;"), 60);
    AddPane(s, QStringLiteral("PaneNum=2;"), 60);
    s.setLoadControls(true);
    Mouse(s, QEvent::MouseButtonPress, 50, 199);  // behind the last pane's start
    EXPECT_FALSE(s.Dragging());
    Mouse(s, QEvent::MouseButtonPress, 50, 0);  // at the first pane's start
    EXPECT_FALSE(s.Dragging());
}

TEST(Splitter, PersistedPropertiesOmitDefaultsAndLoadingArrangesNothing) {
    common::MemoryPropertyBag bag;
    Splitter s;
    s.WriteProperties(bag);
    EXPECT_EQ(bag.Count(), 0);

    s.setSashSize(60);
    s.setVertical(false);
    s.setBorderStyle(Splitter::Fixed_Single_pw_BorderStyle);
    s.setMousePointer(3);
    s.WriteProperties(bag);
    EXPECT_EQ(bag.Count(), 3);
    // Four values were changed but three are stored; the pointer is not persisted.
    EXPECT_FALSE(bag.Contains(QStringLiteral("MousePointer")));

    Splitter t;
    t.SetUserMode(false);
    t.resize(100, 200);
    QWidget* a = AddPane(t, QStringLiteral("PaneNum=1;"), 60);
    // An arrangement would pull the pane to the inner edge, so an unchanged position shows that
    // loading ran none.
    a->move(5, 5);
    t.ReadProperties(bag);
    EXPECT_EQ(t.SashSize(), 60);
    EXPECT_FALSE(t.Vertical());
    EXPECT_EQ(t.BorderStyle(), Splitter::Fixed_Single_pw_BorderStyle);
    // The single border takes 1 px on each side: 100 - 2 by 200 - 2.
    EXPECT_EQ(t.InnerRect(), QRect(1, 1, 98, 198));
    EXPECT_EQ(a->pos(), QPoint(5, 5));
}

TEST(Splitter, UserModeRearrangesAfterResizeAndChildChanges) {
    Splitter s;
    s.resize(100, 200);
    s.setSashSize(45);
    QWidget* a = AddPane(s, QStringLiteral("PaneNum=1;"), 100);
    QWidget* b = AddPane(s, QStringLiteral("PaneNum=2;"), 40);
    // User mode was not switched off, so showing the splitter arranges the panes without
    // setLoadControls.
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(b->geometry(), QRect(0, 103, 100, 97));
    s.resize(100, 300);
    // No event loop runs in between: a visible widget gets its resize event inside resize(), and
    // 300 - 103 leaves 197.
    EXPECT_EQ(b->geometry(), QRect(0, 103, 100, 197));
    a->hide();
    QApplication::processEvents();
    // Hiding pane 1 frees both its height and the sash, so pane 2 fills all 300 px.
    EXPECT_EQ(b->geometry(), QRect(0, 0, 100, 300));
    s.repaint();  // painting leaves the layout alone
    QApplication::processEvents();
    EXPECT_EQ(b->geometry(), QRect(0, 0, 100, 300));
}

TEST(Splitter, UserModeRearrangesAPaneTheHostSizedOrMoved) {
    const struct {
        const char* what;
        std::function<void(QWidget& a, QWidget& b)> change;
        QRect a, b;
    } cases[] = {
        // Pane 1 grown from 67 to 100 px keeps its height; pane 2 moves below it and takes the rest.
        {"pane 1 grown", [](QWidget& a, QWidget&) { a.resize(100, 100); }, QRect(0, 0, 100, 100), QRect(0, 103, 100, 97)},
        {"pane 1 shrunk", [](QWidget& a, QWidget&) { a.resize(100, 20); }, QRect(0, 0, 100, 20), QRect(0, 23, 100, 177)},
        {"pane 2 moved", [](QWidget&, QWidget& b) { b.move(0, 150); }, QRect(0, 0, 100, 67), QRect(0, 70, 100, 130)},
    };
    for (const auto& c : cases) {
        Splitter s;
        s.resize(100, 200);
        s.setSashSize(45);
        QWidget* a = AddPane(s, QStringLiteral("PaneNum=1;"), 67);
        QWidget* b = AddPane(s, QStringLiteral("PaneNum=2;"), 40);
        s.show();
        QApplication::processEvents();
        // Common starting point: 67 + 3 = 70, and 200 - 70 = 130. A wrong start would make the
        // later checks meaningless, hence ASSERT.
        ASSERT_EQ(b->geometry(), QRect(0, 70, 100, 130)) << c.what;
        c.change(*a, *b);
        QApplication::processEvents();
        EXPECT_EQ(a->geometry(), c.a) << c.what;
        EXPECT_EQ(b->geometry(), c.b) << c.what;
    }
}

TEST(Splitter, ShowAboutRunsTheModalAboutDialog) {
    dialogs::ScopedScriptedDialogs script;
    QString title;
    // The script has to be queued before ShowAbout, which runs a modal dialog that would otherwise
    // wait for a user.
    script.QueueModal([&](QDialog& d) {
        title = d.metaObject()->className();
        return 1;
    });
    Splitter s;
    s.ShowAbout();
    EXPECT_FALSE(title.isEmpty());
}

TEST(Splitter, EveryChangeTellsTheHost) {
    Splitter s;
    s.SetUserMode(false);
    QSignalSpy spy(&s, &Splitter::propertyChanged);
    s.setBackColor(0xFF);
    s.setBorderStyle(Splitter::Fixed_Single_pw_BorderStyle);
    s.setPane1Width(1);
    s.setMousePointer(3);
    s.setSashSize(60);
    s.setVertical(false);
    // Setting True is announced once, although the property reads back False.
    s.setLoadControls(true);
    s.setPane2Width(2);
    s.setPane1Height(3);
    s.setPane2Height(4);
    QStringList names;
    for (const auto& args : spy) names << args.at(0).toString();
    const QStringList members = {"BackColor", "BorderStyle", "Pane1Width", "MousePointer", "SashSize", "Vertical",
                                 "LoadControls", "Pane2Width", "Pane1Height", "Pane2Height"};
    EXPECT_EQ(names, members);

    // The same values again (and LoadControls False) announce nothing.
    spy.clear();
    for (const QString& m : members) s.setProperty(m.toLatin1(), s.property(m.toLatin1()));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(s.property("Pane2Height").toInt(), 4);
    // QObject::setProperty returns true only for a declared property that took the value; a
    // dynamic one would return false.
    EXPECT_TRUE(s.setProperty("SashSize", 90));
    EXPECT_EQ(s.SashSize(), 90);
}
