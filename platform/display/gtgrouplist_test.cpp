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

// The keyboard never lands on an item, so Space or Enter cannot start anything unseen; the mouse
// still clicks every item and leaves the focus where it was.
TEST(GTGroupList, ItemsTakeNoKeyboardFocus) {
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
    for (int tab = 1; tab <= 8; ++tab) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << tab;
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        EXPECT_TRUE(bar->CaptionOf(focus).isEmpty()) << "Tab " << tab << " on " << bar->CaptionOf(focus).toStdString();
        QTest::keyClick(focus, Qt::Key_Space);
        QTest::keyClick(focus, Qt::Key_Return);
    }
    EXPECT_EQ(spy.count(), 0) << "a key acted on an item";
    for (QToolButton* b : bar->findChildren<QToolButton*>()) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);

    before->setFocus();
    QTest::mouseClick(bar->findChild<QToolButton*>("Start"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Start");
    EXPECT_EQ(QApplication::focusWidget(), before);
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
