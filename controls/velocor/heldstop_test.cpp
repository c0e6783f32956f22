// A Stop gesture that comes while a run of readings holds input against a silent drive: the stop
// request set at once makes the exchange give way, so the stop telegram follows within one attempt.
#include "controls/velocor/testdrive.h"

#include "common/heldinput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <random>

namespace {

using basMorvanelSerial::kAttemptMs;
using testdrive::DriveFixture;

constexpr int kReadings = 5;
// Each silent reading waits out its ten attempts.
constexpr qint64 kRunMs = kReadings * basMorvanelSerial::kMaxResends * kAttemptMs;

// The operator's window: Esc released there stops the drive (the full handler, once input is free).
class OperatorWindow : public QWindow {
public:
    std::function<void()> onEsc;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            if (onEsc) onEsc();
            return true;
        }
        return QWindow::event(e);
    }
};

class HeldStop : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        drive.silent = true;
        link->SetResponder([this](const QByteArray& t) {
            sent.push_back({clock.NowMs(), t});
            return drive.Answer(t);
        });
        // As the program's hook: the gesture only asks for the stop.
        common::SetStopGestureHook([this](QObject*, const QEvent& e) {
            const bool esc = e.type() == QEvent::KeyRelease && static_cast<const QKeyEvent&>(e).key() == Qt::Key_Escape;
            if (esc) control->setStopDriveRequest(true);
            return esc;
        });
        window.onEsc = [this] {
            ++handled;
            control->StopDrive(common::TestStopKey());
        };
    }
    void TearDown() override {
        common::SetStopGestureHook({});
        clock.onIdle = nullptr;
        DriveFixture::TearDown();
    }
    bool IsStop(const QByteArray& t) const { return t.size() == 8 && static_cast<uint8_t>(t.at(3)) == 0x06; }
    // The program's turn of its event loop after the readings: the kept input is handed out.
    void EventLoopTurns() {
        for (int i = 0; i < 50 && handled == 0; ++i) QCoreApplication::processEvents();
    }

    struct Sent {
        qint64 at;
        QByteArray telegram;
    };
    std::vector<Sent> sent;
    OperatorWindow window;
    int handled = 0;
};

TEST_F(HeldStop, EscDuringARunOfReadingsPutsTheStopOnTheLineWithinOneAttempt) {
    std::mt19937 rng(45);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        sent.clear();
        handled = 0;
        control->setStopDriveRequest(false);
        const qint64 start = clock.NowMs();
        const qint64 gesture = start + 1 + static_cast<qint64>(rng() % (kRunMs - 2));
        clock.onIdle = [&](qint64 now) {
            if (now == gesture) QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        };
        for (int i = 0; i < kReadings; ++i) control->ReadRPMNow();
        EventLoopTurns();
        clock.onIdle = nullptr;
        ASSERT_EQ(handled, 1);
        const auto stop = std::find_if(sent.begin(), sent.end(), [&](const Sent& s) { return IsStop(s.telegram); });
        ASSERT_NE(stop, sent.end());
        EXPECT_GE(stop->at, gesture);
        EXPECT_LE(stop->at - gesture, kAttemptMs + 2);
        // No reading went out after the gesture, before the stop.
        for (auto it = sent.begin(); it != stop; ++it) EXPECT_LE(it->at, gesture);
    }
}

}  // namespace
