#include "drive/motorstate.h"

#include "drive/drivetransfer.h"
#include "drive/speedscale.h"

#include "common/clock.h"
#include "core/basmorvanel.h"

#include <QTimer>
#include <cmath>

namespace drive {

namespace {
constexpr uint16_t kRunningBit = 0x0800;  // bit 11
constexpr uint16_t kTripBit = 0x0008;     // bit 3
constexpr uint16_t kAtReferenceBit = 0x0100;  // bit 8
constexpr double kFullReference = 16384.0;
}  // namespace

MotorState::MotorState(DriveLink& link, const SpeedScale& scale, QObject* parent)
    : QObject(parent), link_(link), scale_(scale), timer_(new QTimer(this)) {
    lineHeld = [] { return DriveTransfer::AnyRunning(); };
    timer_->setInterval(static_cast<int>(kBeatMs));
    connect(timer_, &QTimer::timeout, this, &MotorState::Tick);
}

MotorReading MotorState::Latest() const {
    const DriveLink::StatusReply reply = link_.LastStatusReply();
    MotorReading m;
    if (reply.tick < 0) return m;
    m.tick = reply.tick;
    m.running = (reply.status & kRunningBit) != 0;
    m.fault = (reply.status & kTripBit) != 0;
    m.atReference = (reply.status & kAtReferenceBit) != 0;
    // The actual value is a share of the maximum reference the drive holds (the link's scale until
    // a reply told it); a turn the other way comes as its two's complement.
    const double held = scale_.ReadingScale();
    const double share = std::abs(static_cast<double>(static_cast<int16_t>(reply.mainActual))) / kFullReference;
    // In whole RPM, as a read of the speed gives it: the replies between two reads tell the same
    // speed, not one a fraction under it that would flip the items across a band's edge and back.
    // Under one RPM is a count's jitter of a drive at rest, no turn.
    const double rpm = share * held;
    m.rpm = rpm < 1.0 ? 0.0 : std::round(rpm);
    // A read of the speed that is the freshest reply gives it to the RPM.
    if (link_.AnsweredTick(517) >= reply.tick) m.rpm = std::abs(static_cast<double>(link_.MeasuredRPM()));
    return m;
}

void MotorState::Start() {
    started_ = true;
    if (!manual_) timer_->start();
}

void MotorState::Stop() {
    started_ = false;
    timer_->stop();
}

bool MotorState::Beating() const { return started_; }

void MotorState::SetManualBeat(bool on) {
    manual_ = on;
    if (on) timer_->stop();
    else if (started_) timer_->start();
}

bool MotorState::AskDue() const {
    const qint64 now = common::TickCount();
    const MotorReading m = Latest();
    if (m.Known() && now - m.tick < kAskAfterMs && now >= m.tick) return false;
    return silentSince_ < 0 || now - silentSince_ >= kSilentAgainMs || now < silentSince_;
}

bool MotorState::Ask() {
    if (!link_.DriveConnected() || !link_.DriveReady()) return false;
    // A stop holds the line until the drive confirms it, and then until the run says its motor is at
    // rest (the pump's run-on, the save question).
    if (link_.StopHoldsLine() && !(link_.Stopped() && atRest_ && atRest_())) return false;
    if (lineHeld && lineHeld()) return false;
    const bool answered = link_.PollStatus();
    Announce();
    // Only a poll that went out and got nothing counts as silence: one held off by the line is none.
    if (answered) silentSince_ = -1;
    else if (link_.LastSilenceTick() >= link_.LastAnswerTick()) silentSince_ = common::TickCount();
    return answered;
}

void MotorState::Tick() {
    if (!started_ || basMorvanel::FormUnloading) return;
    if (AskDue()) Ask();
    Announce();
    if (beat_) beat_();
}

void MotorState::Announce() {
    const MotorReading m = Latest();
    // Unknown is as nothing announced yet; a read of the speed answered at the reply's own tick
    // refines that reply's reading.
    if (m.tick == announced_.tick && m.rpm == announced_.rpm && m.running == announced_.running && m.fault == announced_.fault)
        return;
    announced_ = m;
    if (reading_) reading_(m);
}

}  // namespace drive
