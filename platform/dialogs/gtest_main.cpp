// The one main of every test program: a QApplication, scripted dialogs, and a guard that fails the
// test when a modal window appears that no script answered (unless the test answers real windows
// itself and says so with the application's property "realModalWindows").
#include "common/programfont.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
class ModalGuard : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        timer_ = new QTimer;
        QObject::connect(timer_, &QTimer::timeout, [] {
            // A test that works real windows (and answers them itself) sets "realModalWindows" on the
            // application.
            if (qApp->property("realModalWindows").toBool()) return;
            if (QWidget* w = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "An unscripted modal window appeared: " << w->metaObject()->className() << " \""
                              << w->windowTitle().toStdString() << "\"";
                w->close();
            }
        });
        timer_->start(50);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        delete timer_;
        timer_ = nullptr;
    }

private:
    QTimer* timer_ = nullptr;
};
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    common::UseProgramFont();
    ::testing::InitGoogleTest(&argc, argv);
    dialogs::ScopedScriptedDialogs scripted;
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalGuard);
    return RUN_ALL_TESTS();
}
