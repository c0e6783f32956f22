#include "platform/display/gtgrouplist.h"

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using display::GTGroupList;

TEST(GTGroupList, ItemsByCaptionAndTestLock) {
    GTGroupList bar;
    bar.AddGroup("Test");
    for (const char* c : {"Cycle", "Start", "Pause", "Stop", "Exit"}) bar.AddItem(c, 0, 1);
    QSignalSpy spy(&bar, &GTGroupList::ItemClick);
    EXPECT_TRUE(bar.ClickItem("Cycle"));
    EXPECT_FALSE(bar.ClickItem("Nope"));
    bar.SetTestLock(true);
    EXPECT_FALSE(bar.ClickItem("Cycle"));
    EXPECT_FALSE(bar.ClickItem("Start"));
    EXPECT_TRUE(bar.ClickItem("Pause"));
    EXPECT_TRUE(bar.ClickItem("Stop"));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toString(), "Stop");
    // The program's pass lets an item through the lock while it says so, and no other.
    bool exitPasses = false;
    bar.SetLockPass([&](const QString& c) { return c == "Exit" && exitPasses; });
    EXPECT_FALSE(bar.ClickItem("Exit"));
    exitPasses = true;
    EXPECT_TRUE(bar.ClickItem("Exit"));
    EXPECT_FALSE(bar.ClickItem("Cycle"));
    ASSERT_EQ(spy.count(), 4);
    bar.RemoveGroup(0);
    EXPECT_TRUE(bar.ItemCaptions().isEmpty());
}

// The edit lock holds every item but Stop, and the program's gate has the last word: an item is shown
// enabled as a click on it would act, and a click it refuses does nothing.
TEST(GTGroupList, EditLockAndTheProgramsGateHoldItems) {
    GTGroupList bar;
    bar.AddGroup("Test");
    for (const char* c : {"Cycle", "Start", "Pause", "Stop", "Exit"}) bar.AddItem(c, 0, 1);
    QSignalSpy spy(&bar, &GTGroupList::ItemClick);
    auto button = [&](const char* c) { return bar.findChild<QToolButton*>(c); };
    bar.SetEditLock(true);
    for (const char* c : {"Cycle", "Start", "Pause", "Exit"}) {
        EXPECT_FALSE(bar.ClickItem(c)) << c;
        EXPECT_FALSE(button(c)->isEnabled()) << c;
    }
    EXPECT_TRUE(button("Stop")->isEnabled());
    EXPECT_TRUE(bar.ClickItem("Stop"));
    bar.SetEditLock(false);
    EXPECT_TRUE(button("Cycle")->isEnabled());

    bool busy = true;  // work in hand: shown locked; a wait on the stack: refused when clicked only
    bool waiting = false;
    bar.SetItemGate([&](const QString& c, bool clicking) {
        if (c == QLatin1String("Stop")) return true;
        return !busy && !(clicking && waiting);
    });
    EXPECT_FALSE(button("Cycle")->isEnabled());
    EXPECT_FALSE(bar.ClickItem("Cycle"));
    busy = false;
    waiting = true;
    bar.RefreshEnabled();
    EXPECT_TRUE(button("Cycle")->isEnabled());
    EXPECT_FALSE(bar.ClickItem("Cycle"));
    waiting = false;
    EXPECT_TRUE(bar.ClickItem("Cycle"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), "Cycle");
}

// By keys the bar is one Tab stop whose item shows the focus; F10 reaches it from anywhere in the
// window, the arrows, Home and End walk the items that act, Enter and Space act on the focused one.
// A click acts without taking the focus, so a Space after it starts nothing again.
TEST(GTGroupList, ItemsAreReachedByKeysAndAClickLeavesTheFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* bar = new GTGroupList(&window);
    auto* after = new QPushButton("After", &window);
    layout->addWidget(before);
    layout->addWidget(bar);
    layout->addWidget(after);
    bar->AddGroup("Test");
    for (const char* c : {"Cycle", "Valve Train", "Start", "Stop", "Exit"}) bar->AddItem(c, 0, 1);
    QSignalSpy spy(bar, &GTGroupList::ItemClick);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto on = [&] { return bar->CaptionOf(focused()); };

    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(on(), "Cycle");
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), after) << "one stop for the whole bar";
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(on(), "Cycle");
    const struct {
        Qt::Key key;
        const char* then;
    } walk[] = {{Qt::Key_Up, "Cycle"}, {Qt::Key_Down, "Valve Train"}, {Qt::Key_Right, "Start"}, {Qt::Key_End, "Exit"},
                {Qt::Key_Down, "Exit"}, {Qt::Key_Left, "Stop"}, {Qt::Key_Home, "Cycle"}, {Qt::Key_Down, "Valve Train"}};
    for (const auto& w : walk) {
        QTest::keyClick(focused(), w.key);
        EXPECT_EQ(on(), w.then) << w.then;
    }
    EXPECT_EQ(spy.count(), 0) << "walking acts on nothing";
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), "Valve Train");
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(focused(), &held);
    EXPECT_EQ(spy.count(), 2) << "a held Enter acts once";

    // F10 from the field comes back to the item last focused; while only Stop acts, to Stop.
    before->setFocus();
    QTest::keyClick(before, GTGroupList::kReachKey);
    EXPECT_EQ(on(), "Valve Train");
    bar->SetTestLock(true);
    before->setFocus();
    QTest::keyClick(before, GTGroupList::kReachKey);
    EXPECT_EQ(on(), "Stop");
    QTest::keyClick(focused(), Qt::Key_Up);
    EXPECT_EQ(on(), "Stop") << "the arrows pass over items that do not act";
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(on(), "Stop") << "the Tab stop is on an item that acts";
    bar->SetTestLock(false);
    before->setFocus();
    QTest::keyClick(before, GTGroupList::kReachKey);
    EXPECT_EQ(on(), "Stop");

    spy.clear();
    before->setFocus();
    QTest::mouseClick(bar->findChild<QToolButton*>("Start"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Start");
    EXPECT_EQ(focused(), before);
}

// An item's own key acts as a click on it from anywhere in the bar's window: once for a press however
// long the key is held (the pause's toggle would flip with each repeat), and not while the item does
// not act.
TEST(GTGroupList, AnItemsKeyActsOnceForAPress) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* bar = new GTGroupList(&window);
    layout->addWidget(field);
    layout->addWidget(bar);
    bar->AddGroup("Test");
    for (const char* c : {"Start", "Pause", "Stop"}) bar->AddItem(c, 0, 1);
    bar->SetItemKey("Pause", QKeySequence(Qt::Key_Pause));
    QSignalSpy spy(bar, &GTGroupList::ItemClick);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Pause, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Pause");
    for (int i = 0; i < 4; ++i) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Pause, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(field, &held);
    }
    EXPECT_EQ(spy.count(), 1) << "a held key acts once";
    QTest::keyClick(field, Qt::Key_Pause);
    EXPECT_EQ(spy.count(), 2) << "the next press acts again";
    bar->SetEditLock(true);  // Pause does not act
    QTest::keyClick(field, Qt::Key_Pause);
    EXPECT_EQ(spy.count(), 2);
}

TEST(GTGroupList, MissingPictureIsRefused) {
    GTGroupList bar;
    EXPECT_FALSE(bar.AddPicture("/nonexistent/cycle.bmp"));
    EXPECT_EQ(bar.PictureCount(), 0);
}

namespace {

// A bar picture as the shipped ones are drawn: a plain background with a small white mark.
QString WritePicture(const QTemporaryDir& dir) {
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(QColor(0x40, 0x40, 0x48));
    for (int y = 14; y < 18; ++y)
        for (int x = 14; x < 18; ++x) img.setPixelColor(x, y, Qt::white);
    const QString path = dir.filePath("mark.bmp");
    img.save(path);
    return path;
}

int Luminance(const QColor& c) { return qGray(c.rgb()); }

}  // namespace

// A hovered item keeps a dark background under its white caption; a disabled item's picture is
// faded on the bar's own background, not drawn as a grey square.
TEST(GTGroupList, HoveredCaptionReadableDisabledPictureWithoutBox) {
    QTemporaryDir dir;
    GTGroupList bar;
    ASSERT_TRUE(bar.AddPicture(WritePicture(dir)));
    bar.AddGroup("Test");
    bar.AddItem("Cycle", 1, 1);
    bar.AddItem("Pause", 1, 2);
    bar.resize(110, 200);
    bar.show();
    QCoreApplication::processEvents();
    QToolButton* cycle = bar.findChild<QToolButton*>("Cycle");
    QToolButton* pause = bar.findChild<QToolButton*>("Pause");
    ASSERT_TRUE(cycle && pause);

    pause->setAttribute(Qt::WA_UnderMouse, true);
    bar.SetTestLock(true);  // Cycle disabled, Pause still usable
    const QImage img = bar.grab().toImage();
    const QColor barColour = img.pixelColor(2, img.height() - 3);

    const QRect hovered = pause->geometry();
    long sum = 0, n = 0;
    int brightest = 0;
    for (int y = hovered.top(); y <= hovered.bottom(); ++y)
        for (int x = hovered.left(); x <= hovered.right(); ++x) {
            const int l = Luminance(img.pixelColor(x, y));
            sum += l, ++n;
            if (y > hovered.top() + hovered.height() * 2 / 3) brightest = std::max(brightest, l);
        }
    EXPECT_LT(sum / n, 110) << "hovered background is dark";
    EXPECT_GT(brightest, 200) << "caption is white";

    const QRect disabled = cycle->geometry();
    int boxPixels = 0;
    for (int y = disabled.top(); y < disabled.top() + 28; ++y)
        for (int x = disabled.left(); x <= disabled.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(Luminance(c) - Luminance(barColour)) > 25) ++boxPixels;
        }
    EXPECT_LT(boxPixels, 40) << "only the faded mark differs from the bar's background";
}
