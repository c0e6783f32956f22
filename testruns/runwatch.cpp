#include "testruns/runwatch.h"

#include "common/clock.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace testruns {

namespace {
// The speed's parameter: the drive's reading of the motor's RPM.
constexpr int kSpeedParameter = 517;
// Below this the share allows next to nothing: a motor this much faster than a slow command is not
// judged too fast yet.
constexpr int32_t kLeastOverspeedRPM = 20;
}  // namespace

RunWatch::RunWatch(drive::DriveLink& drive, ports::DriveOperation& operation, Hooks hooks, QObject* parent)
    : QObject(parent), drive_(drive), operation_(operation), hooks_(std::move(hooks)) {
    beat_ = new QTimer(this);
    beat_->setInterval(static_cast<int>(kBeatMs));
    connect(beat_, &QTimer::timeout, this, [this] { Tick(); });
    // Under a test's clock the test beats it, as the drive control's stop watch: a timer of real time
    // would read the drive at moments the test's time does not know.
    manual_ = dynamic_cast<common::FakeClock*>(&common::CurrentClock()) != nullptr;
}

void RunWatch::SetManualBeat(bool on) {
    manual_ = on;
    if (on) beat_->stop();
}

bool RunWatch::Beating() const { return beat_->isActive(); }

void RunWatch::Begin() {
    stopped_ = false;
    commanded_ = -1;
    sentAt_ = -1;
    judgedTick_ = -1;
    overSince_ = -1;
    scaleDue_ = false;
    // The start's own check has just read it (or is about to).
    scaleReadAt_ = common::TickCount();
    lineReadAt_ = -1;
    if (!manual_ && !beat_->isActive()) beat_->start();
}

void RunWatch::Commanded(int32_t rpm, qint64 sentAt, float rampSeconds) {
    rpm = std::max<int32_t>(0, rpm);
    // Only a slower command lets the motor be faster than it, while the ramp brings it down; after
    // the same or a faster one a motor already too fast stays so.
    if (commanded_ < 0 || rpm < commanded_) {
        const qint64 rampMs = static_cast<qint64>(std::ceil(std::max(0.0f, rampSeconds) * 1000.0f));
        allowedUntil_ = sentAt + rampMs + kSettleMs;
        overSince_ = -1;
    }
    commanded_ = rpm;
    sentAt_ = sentAt;
    scaleDue_ = true;
}

bool RunWatch::LineFree() { return !drive_.StopDriveRequest() && drive_.DriveReady(); }

// The drive answered last: a read of 205 into a silent line would only hold the line.
bool RunWatch::DriveAnswers() const { return drive_.LastAnswerTick() >= drive_.LastSilenceTick(); }

void RunWatch::Stop(const QString& why) {
    if (std::exchange(stopped_, true)) return;
    if (hooks_.stop) hooks_.stop(why);
}

bool RunWatch::JudgeSpeed() {
    if (commanded_ < 0) return false;
    const qint64 tick = drive_.AnsweredTick(kSpeedParameter);
    // Only a reading taken after the command, and each once.
    if (tick <= judgedTick_ || tick < sentAt_) return false;
    judgedTick_ = tick;
    const int32_t rpm = drive_.MeasuredRPM();
    const double limit = std::max(commanded_ * (1.0 + kOverspeedShare), static_cast<double>(commanded_ + kLeastOverspeedRPM));
    if (rpm <= limit) {
        overSince_ = -1;
        return false;
    }
    // The ramp from a faster speed before may still bring it down.
    if (tick < allowedUntil_) return false;
    if (overSince_ < 0) overSince_ = tick;
    if (tick - overSince_ < kOverspeedHoldMs) return false;
    Stop(QStringLiteral("The motor turns at %1 RPM, faster than the %2 RPM commanded!").arg(rpm).arg(commanded_));
    return true;
}

void RunWatch::Tick() {
    if (busy_) return;
    const bool running = hooks_.running && hooks_.running();
    const bool paused = !running && hooks_.pausedAtRest && hooks_.pausedAtRest();
    Pace(false);
    if (!running && !paused) {
        // Nothing in hand any more: the next test's start beats again.
        if (!hooks_.inHand || !hooks_.inHand()) beat_->stop();
        return;
    }
    busy_ = true;
    struct Release {
        bool& b;
        ~Release() { b = false; }
    } release{busy_};
    const qint64 now = common::TickCount();
    bool read = false;
    if (running) {
        if (JudgeSpeed()) return;
        const bool scaleDue = (scaleDue_ || now - scaleReadAt_ >= kScaleEveryMs) && DriveAnswers();
        const bool speedDue = now - std::max<qint64>(drive_.AnsweredTick(kSpeedParameter), lineReadAt_) >= kReadAfterMs;
        if ((scaleDue || speedDue) && !LineFree()) {
            // Another exchange holds the line: the read goes as soon as it is free.
            Pace(!drive_.StopDriveRequest());
        } else if (scaleDue) {
            scaleDue_ = false;
            scaleReadAt_ = now;
            read = true;
            const QString moved = operation_.ScaleMovedDuringRun();
            // A stop asked meanwhile ends the test anyway; the move is told with the stop it makes.
            if (!moved.isEmpty()) {
                Stop(QStringLiteral("The drive's maximum reference (parameter 205) was changed during the test:\r\n%1\r\n"
                                    "The motor may turn at another speed than the one shown.")
                         .arg(moved));
                return;
            }
        } else if (speedDue) {
            lineReadAt_ = now;
            read = true;
            drive_.Speed();
            if (hooks_.running() && JudgeSpeed()) return;
        }
    } else if (now - std::max<qint64>(drive_.LastAnswerTick(), lineReadAt_) >= kReadAfterMs) {
        // Paused at rest: the line alone is watched.
        if (LineFree()) {
            lineReadAt_ = now;
            read = true;
            drive_.Speed();
        } else {
            Pace(!drive_.StopDriveRequest());
        }
    }
    if (read && hooks_.judged) hooks_.judged();
}

void RunWatch::Pace(bool soon) {
    retrySoon_ = soon;
    beat_->setInterval(static_cast<int>(NextBeatMs()));
}

}  // namespace testruns
