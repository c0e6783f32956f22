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
// The drive's maximum reference, the scale of every speed.
constexpr int kScaleParameter = 205;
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
    taken_ = -1;
    pending_ = false;
    sentAt_ = -1;
    overSince_ = -1;
    overDue_ = false;
    scaleDue_ = false;
    // The start's own check has just read it (or is about to).
    scaleReadAt_ = common::TickCount();
    lineReadAt_ = -1;
    readsLostAt_ = aliveAt_ = readTriedAt_ = -1;
    lostAfterAlive_ = false;
    ReleasePriority();
    if (!manual_ && !beat_->isActive()) beat_->start();
}

void RunWatch::Commanded(int32_t rpm, qint64 sentAt, float rampSeconds, bool taken) {
    rpm = std::max<int32_t>(0, rpm);
    commanded_ = rpm;
    sentAt_ = sentAt;
    scaleDue_ = true;
    pending_ = !taken;
    pendingAnswerAt_ = -1;
    pendingRampMs_ = static_cast<qint64>(std::ceil(std::max(0.0f, rampSeconds) * 1000.0f));
    if (!taken) return;
    // Only a slower speed taken lets the motor be faster than it, while the ramp brings it down from
    // when the drive took it; after the same or a faster one a motor already too fast stays so.
    if (taken_ < 0 || rpm < taken_) {
        const qint64 rampMs = static_cast<qint64>(std::ceil(std::max(0.0f, rampSeconds) * 1000.0f));
        allowedUntil_ = sentAt + rampMs + kSettleMs;
        overSince_ = -1;
        overDue_ = false;
    }
    taken_ = rpm;
}

bool RunWatch::LineFree() { return !drive_.StopHoldsLine() && drive_.DriveReady(); }

// The drive answered last: a read of the scale into a silent line would only hold the line.
bool RunWatch::DriveAnswers() const { return drive_.LastAnswerTick() >= drive_.LastSilenceTick(); }

void RunWatch::Stop(const QString& why) {
    ReleasePriority();
    if (std::exchange(stopped_, true)) return;
    if (hooks_.stop) hooks_.stop(why);
}

bool RunWatch::JudgeSpeed() {
    if (commanded_ < 0) return false;
    if (overDue_) return StopFaster();
    // The motor as its owner tells it, only a reading taken after the command.
    const drive::MotorReading motor = operation_.Motor();
    const qint64 tick = motor.tick;
    const double rpm = motor.rpm;
    if (tick < sentAt_) return false;
    // A speed the drive did not take, not sent again by its ramp's end once the drive answers again:
    // the motor is to turn at the speed shown from then.
    if (pending_) {
        if (pendingAnswerAt_ < 0 && drive_.LastAnswerTick() > sentAt_) pendingAnswerAt_ = drive_.LastAnswerTick();
        if (pendingAnswerAt_ >= 0 && tick >= pendingAnswerAt_ + pendingRampMs_ + kSettleMs) {
            pending_ = false;
            taken_ = commanded_;
        }
    }
    // Until the drive is known to have taken the last speed, the motor may turn at it or at the one
    // it took before.
    const int32_t against = taken_ < 0 ? commanded_ : pending_ ? std::max(taken_, commanded_) : taken_;
    const double limit = std::max(against * (1.0 + kOverspeedShare), static_cast<double>(against + kLeastOverspeedRPM));
    if (rpm <= limit) {
        overSince_ = -1;
        return false;
    }
    // The ramp from a faster speed before may still bring it down.
    if (tick < allowedUntil_) return false;
    if (overSince_ < 0) overSince_ = tick;
    overRpm_ = rpm;
    overAgainst_ = against;
    if (tick - overSince_ < kOverspeedHoldMs) return false;
    overDue_ = true;
    return StopFaster();
}

bool RunWatch::StopFaster() {
    // A scale changed at the drive is the truer reason of a faster motor: it is read first, once the
    // line is free, unless it was read since the motor was first too fast or the drive does not answer.
    if (scaleReadAt_ < overSince_ && DriveAnswers()) {
        if (!LineFree()) {
            Pace(true);
            return false;
        }
        if (CheckScale(common::TickCount())) return true;
    }
    Stop(FasterText());
    return true;
}

QString RunWatch::FasterText() const {
    return QStringLiteral("The motor turns at %1 RPM, faster than the %2 RPM commanded!").arg(std::lround(overRpm_)).arg(overAgainst_);
}

bool RunWatch::CheckScale(qint64 now) {
    scaleDue_ = false;
    scaleReadAt_ = now;
    const QString moved = operation_.ScaleMovedDuringRun();
    // A stop asked meanwhile ends the test anyway; a move is told with the stop it makes.
    if (!moved.isEmpty()) {
        Stop(QStringLiteral("The drive's settings that scale its speed were changed during the test:\r\n%1\r\n"
                            "The motor may turn at another speed than the one shown.")
                 .arg(moved));
        return true;
    }
    return false;
}

bool RunWatch::ScaleLost(qint64 now) {
    // The last read the drive answered: the speed (everyone reads it) or the scale.
    const qint64 lastRead = std::max(drive_.AnsweredTick(kSpeedParameter), drive_.AnsweredTick(kScaleParameter));
    if (lastRead >= readsLostAt_) {
        readsLostAt_ = aliveAt_ = -1;
        lostAfterAlive_ = false;
    }
    const qint64 silence = drive_.LastSilenceTick();
    if (readsLostAt_ < 0 && silence > lastRead) readsLostAt_ = silence;
    if (readsLostAt_ < 0) return false;
    // Reads unanswered, yet the drive answered a control telegram since, and a read went unanswered
    // after that answer: not a line cut, but a drive whose scale cannot be read.
    // Counted from the drive's first answer since: a line cut and given back is no such drive. The
    // drive answers a control telegram after that read, too: a read into a line cut again is none.
    const qint64 reply = operation_.Motor().tick;
    if (reply > readsLostAt_ && aliveAt_ < 0) aliveAt_ = reply;
    if (aliveAt_ >= 0 && silence > aliveAt_ && reply >= silence) lostAfterAlive_ = true;
    return lostAfterAlive_ && now - aliveAt_ >= kScaleLostMs && now - reply <= kScaleLostMs;
}

void RunWatch::ReadMotor(qint64 now) {
    lineReadAt_ = now;
    // Reads that go unanswered: the drive's status by a control telegram, which it may still answer;
    // the read is tried again now and then.
    if (readsLostAt_ < 0 || now - readTriedAt_ >= kScaleEveryMs) {
        readTriedAt_ = now;
        drive_.Speed();
        if (drive_.AnsweredTick(kSpeedParameter) >= now || !LineFree()) return;
    }
    Poll();
}

void RunWatch::Poll() {
    // The priority kept the readers off the line until now; the poll goes before any of them.
    ReleasePriority();
    drive_.PollStatus();
}

void RunWatch::ReleasePriority() {
    if (std::exchange(priorityMine_, false)) drive_.SetHighPriorityRequest(false);
}

void RunWatch::Tick() {
    if (busy_) return;
    const bool running = hooks_.running && hooks_.running();
    const bool paused = !running && hooks_.pausedAtRest && hooks_.pausedAtRest();
    Pace(false);
    if (!running) ReleasePriority();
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
        if (ScaleLost(now)) {
            // A motor the drive's replies already tell faster than the speed it took is the truer reason.
            if (overSince_ >= 0) Stop(FasterText());
            else Stop(QStringLiteral("The drive answers, but gives no value for its maximum reference (parameter 205) for %1 s: "
                                "the speed the motor turns at cannot be known.")
                     .arg((now - readsLostAt_) / 1000));
            return;
        }
        const bool scaleDue = (scaleDue_ || now - scaleReadAt_ >= kScaleEveryMs) && DriveAnswers() && !priorityMine_;
        const qint64 lastReading = std::max<qint64>({drive_.AnsweredTick(kSpeedParameter), operation_.Motor().tick, lineReadAt_});
        const bool speedDue = priorityMine_ || now - lastReading >= kReadAfterMs;
        if ((scaleDue || speedDue) && !LineFree()) {
            // Another exchange holds the line: the read goes as soon as it is free. While reads go
            // unanswered the readers' own would hold it for good: the status poll goes before them.
            if (speedDue && readsLostAt_ >= 0 && !priorityMine_ && !drive_.StopHoldsLine() &&
                !drive_.HighPriorityRequest()) {
                priorityMine_ = true;
                drive_.SetHighPriorityRequest(true);
            }
            Pace(!drive_.StopHoldsLine());
        } else if (scaleDue && !speedDue) {
            read = true;
            if (CheckScale(now)) return;
        } else if (speedDue) {
            read = true;
            ReadMotor(now);
            if (hooks_.running() && JudgeSpeed()) return;
        } else if (scaleDue) {
            read = true;
            if (CheckScale(now)) return;
        }
    } else if (now - std::max<qint64>(drive_.LastAnswerTick(), lineReadAt_) >= kReadAfterMs) {
        // Paused at rest: the line alone is watched.
        if (LineFree()) {
            lineReadAt_ = now;
            read = true;
            drive_.Speed();
        } else {
            Pace(!drive_.StopHoldsLine());
        }
    }
    if (read && hooks_.judged) hooks_.judged();
}

void RunWatch::Pace(bool soon) {
    retrySoon_ = soon;
    beat_->setInterval(static_cast<int>(NextBeatMs()));
}

}  // namespace testruns
