/*
 * Drives the splash window through its public members and checks which progress writes it takes,
 * when a write runs waiting events, and when and where it shows. Each test makes its own window,
 * so no range, count or hidden state carries over. A QApplication must exist before they run,
 * since they create widgets and queue calls on the application object.
 */
#include "core/frmsplashmessage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QMouseEvent>
#include <QDialog>
#include <QScreen>
#include <gtest/gtest.h>

TEST(SplashMessageTest, OutOfRangeWritesKeepTheLastValue) {
    frmSplashMessage f;
    f.setProgressMax(10);
    f.setProgressMin(0);
    f.setProgressDone(4);
    // Writes outside 0 to 10 are dropped, not clamped: 11 and then -1 leave 4 in place, while the
    // bound 10 itself is taken.
    f.setProgressDone(11);
    EXPECT_EQ(f.ProgressDone(), 4);
    EXPECT_EQ(f.Progress->value(), 4);
    f.setProgressDone(-1);
    EXPECT_EQ(f.Progress->value(), 4);
    f.setProgressDone(10);
    EXPECT_EQ(f.Progress->value(), 10);
}

TEST(SplashMessageTest, EventsRunOnEverySixthWrite) {
    frmSplashMessage f;
    int ran = 0;
    std::vector<int> pumpedAt;
    for (int write = 1; write <= 12; ++write) {
        // A queued call runs only when events are processed, so a higher count after the write
        // shows that this write ran them. Calls pile up in between: the count goes from 0 to 6 at
        // write 6 and from 6 to 12 at write 12.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
        const int before = ran;
        f.setProgressDone(write);
        if (ran > before) pumpedAt.push_back(write);
    }
    EXPECT_EQ(pumpedAt, std::vector<int>({6, 12}));
    // Runs calls still queued after a failed expectation while the counter they refer to is alive.
    QCoreApplication::processEvents();
}

TEST(SplashMessageTest, ShownAtItsPlaceOnTopWithItsText) {
    frmSplashMessage f;
    EXPECT_EQ(f.size(), QSize(418, 155));
    f.setMessage("Loading Cycle Data...");
    f.setProgressMax(5);
    f.setProgressMin(0);
    f.setProgressVisible(true);
    f.CenterSplashForm = false;
    f.move(1500 / 15, 525 / 15);
    f.ShowSplashMessage();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.pos(), QPoint(100, 35));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.lblMessage->text(), "Loading Cycle Data...");
    // Sent to the frame rather than the window: a press on the child must hide the whole window.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(f.Frame1, &press);
    EXPECT_FALSE(f.isVisible());
}

TEST(SplashMessageTest, WritesAfterCloseAndAnEmptyRangeAreHarmless) {
    frmSplashMessage f;
    // QProgressBar turns into a busy indicator when both its bounds are 0, so the bar needs a
    // wider range than the one set here.
    f.setProgressMax(0);
    f.setProgressMin(0);
    f.setProgressDone(0);
    EXPECT_EQ(f.ProgressDone(), 0);
    EXPECT_EQ(f.Progress->value(), 0);
    EXPECT_GT(f.Progress->maximum(), f.Progress->minimum());  // not a busy indicator
    f.ShowSplashMessage();
    f.UnloadSplashMessage();
    // Seven writes in a row include a sixth one whatever the count before, so events also run
    // while the window is closed.
    for (int i = 0; i < 7; ++i) f.setProgressDone(0);
    f.setMessage("late");
    EXPECT_FALSE(f.isVisible());
}

// A question shown while the window is up is never covered: the window steps aside while any modal
// window is up and comes back when the last has gone; an unloaded window stays away.
TEST(SplashMessageTest, GivesWayToAModalWindowAndComesBackAfterIt) {
    frmSplashMessage splash;
    splash.setMessage(QStringLiteral("Transferring..."));
    splash.ShowSplashMessage();
    ASSERT_TRUE(splash.isVisible());
    QDialog question, second;
    question.setModal(true);
    second.setModal(true);
    QWidget plain;  // a window that is not modal changes nothing
    plain.show();
    EXPECT_TRUE(splash.isVisible());
    question.show();
    EXPECT_FALSE(splash.isVisible());
    // The two questions overlap, so hiding the first must not bring the window back.
    second.show();
    question.hide();
    EXPECT_FALSE(splash.isVisible());
    second.hide();
    EXPECT_TRUE(splash.isVisible());
    question.show();
    EXPECT_FALSE(splash.isVisible());
    // The window is already hidden here, so unloading must also cancel its return.
    splash.UnloadSplashMessage();
    question.hide();
    EXPECT_FALSE(splash.isVisible());
}

// Centred, the window stands over its main window, whole on the work area, wherever that window is.
TEST(SplashMessageTest, CentredOverItsMainWindowOnTheWorkArea) {
    QWidget probe;
    const QRect work = probe.screen()->availableGeometry();
    struct Case {
        const char* what;
        QRect main;
    };
    // In the last case only about 201 columns of the main window are on the work area; a 418 wide
    // window centred on them would pass the right edge by some 109 pixels, so it has to shift
    // left.
    const Case cases[] = {
        {"a main window at the work area's top left, narrower than half of it", QRect(work.topLeft(), QSize(460, 300))},
        {"one at the bottom right", QRect(work.bottomRight() - QPoint(459, 299), QSize(460, 300))},
        {"one reaching past the work area's right edge", QRect(work.right() - 200, work.top() + 40, 600, 300)},
    };
    for (const Case& c : cases) {
        QWidget main;
        main.setGeometry(c.main);
        main.show();
        // Declared after its parent and so destroyed first, which keeps the parent from deleting
        // it.
        frmSplashMessage f(&main);
        f.setMessage("Downloading Group 3...");
        f.CenterSplashForm = true;
        f.ShowSplashMessage();
        const QRect at = f.frameGeometry();
        const QRect over = main.frameGeometry().intersected(work);
        EXPECT_TRUE(work.contains(at)) << c.what;
        // Within the main window where that fits, else over its middle.
        if (over.width() >= at.width()) {
            EXPECT_TRUE(at.left() >= over.left() && at.right() <= over.right()) << c.what;
        }
        if (over.height() >= at.height()) {
            EXPECT_TRUE(at.top() >= over.top() && at.bottom() <= over.bottom()) << c.what;
        }
        // One pixel of rounding is allowed between odd and even heights.
        EXPECT_LE(std::abs(at.center().y() - over.center().y()), 1) << c.what;
        f.UnloadSplashMessage();
    }
}
