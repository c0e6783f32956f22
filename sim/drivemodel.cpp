/*
 * Simulates the drive without a timer: a telegram or speed query first moves the motor from the
 * last seen time to nowMs, then acts on the result. Handle filters a telegram, sends the 16-byte
 * form to the parameter code and other lengths to the control word code, and damages the finished
 * reply last. Methods ending in Locked expect mutex_ to be held already, because one thread can't
 * lock a std::mutex twice. Readings are worked out from speed_, reference_ and the store when
 * asked for, not kept.
 */
#include "sim/drivemodel.h"

#include "sim/driveparams.h"

#include <algorithm>
#include <cmath>

namespace rigsim {
namespace {

constexpr int kFirstReading = 515;
constexpr int kLastReading = 537;
constexpr int kFirstRampTime = 207;  // 207 .. 212: ramp times, seconds
constexpr int kLastRampTime = 212;
constexpr uint16_t kRunBit = 0x0040;    // 0: ramp to stop
constexpr uint16_t kRamp2Bit = 0x0200;  // second ramp pair
constexpr uint16_t kValidBit = 0x0400;  // data valid
constexpr uint16_t kReverseBit = 0x8000;

// XOR of the first n bytes. For a received frame n leaves out the last byte, which is the check
// byte itself.
uint8_t Bcc(const QByteArray& b, int n) {
    uint8_t x = 0;
    for (int i = 0; i < n; ++i) x ^= static_cast<uint8_t>(b.at(i));
    return x;
}
int Byte(const QByteArray& b, int i) { return static_cast<uint8_t>(b.at(i)); }
// High byte first. Byte goes through uint8_t because a signed char would turn 0x80 into -128.
int Word(const QByteArray& b, int i) { return Byte(b, i) * 256 + Byte(b, i + 1); }
void PutWord(QByteArray& b, int v) {
    b.append(static_cast<char>((v >> 8) & 0xFF));
    b.append(static_cast<char>(v & 0xFF));
}
// Shifting an unsigned copy sends a negative value as two's complement: -250 goes out as FF FF FF
// 06.
void PutLong(QByteArray& b, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int s = 24; s >= 0; s -= 8) b.append(static_cast<char>((u >> s) & 0xFF));
}
QByteArray Frame(const QByteArray& body) {
    QByteArray t = body;
    t.append(static_cast<char>(Bcc(t, t.size())));
    return t;
}
double ReadFactor(int p) { return Resolution(p); }
// Rounds, because a division by a decimal step can land just under the whole number and truncation
// would lose a step.
int32_t ToRaw(int p, double engineering) { return static_cast<int32_t>(std::llround(engineering / ReadFactor(p))); }

}  // namespace

DriveModel::DriveModel(int address) : address_(address) {
    // The keys also serve as the list of parameters that exist: a telegram for a number outside
    // the store and the readings gets an error reply.
    for (const ParameterDefault& d : ParameterDefaults()) store_.insert(d.number, ToRaw(d.number, d.value));
    store_[500] = address;
}

void DriveModel::SetFaults(const Faults& f) {
    std::lock_guard lock(mutex_);
    faults_ = f;
}
Faults DriveModel::GetFaults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}
int32_t DriveModel::RawValue(int p) const {
    std::lock_guard lock(mutex_);
    return p >= kFirstReading && p <= kLastReading ? ReadingLocked(p) : store_.value(p);
}
void DriveModel::SetRawValue(int p, int32_t raw) {
    std::lock_guard lock(mutex_);
    store_[p] = raw;
}
void DriveModel::SetValue(int p, double value) {
    SetRawValue(p, static_cast<int32_t>(std::llround(value / Resolution(p))));
}
bool DriveModel::IsParameter(int p) const {
    std::lock_guard lock(mutex_);
    return store_.contains(p) || (p >= kFirstReading && p <= kLastReading);
}

double DriveModel::SpeedPercent(qint64 nowMs) {
    std::lock_guard lock(mutex_);
    AdvanceLocked(nowMs);
    // speed_ is a magnitude, so direction shows only here; MotorRPM and the readings carry no
    // sign.
    return reverse_ ? -speed_ : speed_;
}

double DriveModel::MotorRPM(qint64 nowMs) {
    std::lock_guard lock(mutex_);
    AdvanceLocked(nowMs);
    // The reference's percent is of the maximum reference (205), and the motor turns at that speed.
    return speed_ / 100.0 * store_.value(205) * ReadFactor(205);
}

uint16_t DriveModel::StatusWord(qint64 nowMs) {
    std::lock_guard lock(mutex_);
    AdvanceLocked(nowMs);
    return StatusLocked();
}

// Moves the motor towards its target: 100 % per ramp time (207 up, 208 down, 210 when stopping
// on the second ramp pair).
void DriveModel::AdvanceLocked(qint64 nowMs) {
    // The first call only starts the clock, so the caller may count time from any non-negative
    // origin.
    if (lastMs_ < 0) lastMs_ = nowMs;
    // A time earlier than the last one counts as no time passed, and lastMs_ doesn't go back, so
    // no interval is counted twice.
    const double dt = std::max<qint64>(0, nowMs - lastMs_) / 1000.0;
    lastMs_ = std::max(lastMs_, nowMs);
    // With the fault a target of 100 settles at 90, and the at-reference bit stays clear because
    // it compares with target_. A target of 0 is still reached.
    const double goal = faults_.neverReachReference ? target_ * 0.9 : target_;
    const bool up = goal > speed_;
    const int rampParameter = up ? 207 : (stopping_ ? 210 : 208);
    const double rampSeconds = store_.value(rampParameter) * ReadFactor(rampParameter);
    // A 2 s ramp over 500 ms gives 0.5 * 100 / 2 = 25 points. A ramp time of zero gives a step
    // large enough to reach the goal at once.
    const double step = rampSeconds > 0 ? dt * 100.0 / rampSeconds : 1e9;
    speed_ = up ? std::min(goal, speed_ + step) : std::max(goal, speed_ - step);
}

uint16_t DriveModel::StatusLocked() const {
    uint16_t w = 0x0001 | 0x0002 | 0x0200 | 0x0400;  // control ready, drive ready, bus control, in range
    if (!stopping_ && std::abs(speed_ - target_) < 0.05) w |= 0x0100;  // at reference
    if (speed_ > 0.01) w |= 0x0800;                                     // running
    return w;  // bits 12 to 15 clear: temperature, voltage, torque and timer OK
}

int32_t DriveModel::ReadingLocked(int p) const {
    const double pct = speed_;
    const double frac = pct / 100.0;
    double v = 0;
    switch (p) {
    case 515: v = reference_; break;
    // 516 follows the command and jumps with it; 517 follows speed_ and ramps.
    case 516: v = reference_ / 100.0 * store_.value(205) * ReadFactor(205); break;
    case 517: v = frac * store_.value(205) * ReadFactor(205); break;  // feedback scaled to RPM
    case 518: v = frac * store_.value(202) * ReadFactor(202); break;
    case 519: v = pct; break;
    case 520: v = pct > 0.01 ? 2.0 + 8.0 * frac : 0; break;
    case 521: v = pct > 0.01 ? 30 : 0; break;
    case 522: v = 3.3 * frac; break;
    case 523: v = 3.3 * frac * 1.341; break;
    case 524: v = 400.0 * frac; break;
    case 525: v = 565; break;
    case 526: v = 10; break;
    case 527: v = 5; break;
    case 537: v = 30 + 15 * frac; break;
    // Other numbers in the range read as 0 and not as an error, since the whole range counts as
    // known.
    default: v = 0; break;
    }
    return ToRaw(p, v);
}

QByteArray DriveModel::Handle(const QByteArray& t, qint64 nowMs) {
    std::lock_guard lock(mutex_);
    // Comes before any return or command, so the time up to nowMs runs under the old target and a
    // new command acts only from now on.
    AdvanceLocked(nowMs);
    if (faults_.lineCut) return {};  // the motor goes on as last commanded
    if (t.size() < 8 || Byte(t, 2) != address_) return {};
    if (Bcc(t, t.size() - 1) != Byte(t, t.size() - 1)) return {};  // a real drive drops a damaged telegram
    // Returns before the telegram is carried out, so the command is lost too. The stop watch fault
    // below carries it out and withholds only the reply.
    if (faults_.silent) return {};
    if (faults_.silentReads && t.size() == 16 && (Word(t, 3) >> 12) == 1) return {};
    // Taken before processing, so the read that confirms the stop is still answered and silence
    // begins with the next telegram.
    const bool watching = stopConfirmed_;
    QByteArray reply = t.size() == 16 ? LongReplyLocked(t) : ShortReplyLocked(t);
    // Silent from the stop confirmation on, until a run command ends the stop.
    if (faults_.silentDuringStopWatch && watching && stopConfirmed_) return {};
    return Damage(reply);
}

QByteArray DriveModel::ShortReplyLocked(const QByteArray& t) {
    const int control = Word(t, 3);
    const int ref = Word(t, 5);
    // Without the valid bit the command is ignored, but the status reply still goes out.
    if (control & kValidBit) {
        if (control & kRunBit) {
            stopping_ = false;
            stopConfirmed_ = false;
            reverse_ = control & kReverseBit;
            // 16384 stands for 100 %, so 8192 gives 50 %.
            target_ = reference_ = ref / 16384.0 * 100.0;
        } else {
            stopping_ = (control & kRamp2Bit) != 0;
            // The commanded reference drops to 0 at once while speed_ still ramps down.
            target_ = reference_ = 0;
        }
    }
    QByteArray r;
    r.append(static_cast<char>(0x02));
    // Counts the bytes after itself: address 1, two words 4, check byte 1.
    r.append(static_cast<char>(6));
    r.append(static_cast<char>(address_));
    PutWord(r, StatusLocked());
    PutWord(r, static_cast<int>(std::lround(speed_ / 100.0 * 16384.0)) & 0xFFFF);
    return Frame(r);
}

QByteArray DriveModel::LongReplyLocked(const QByteArray& t) {
    const int pke = Word(t, 3);
    // Task in the top four bits, number in the low eleven: 0x1066 is task 1 on parameter 102.
    const int task = pke >> 12;
    const int pnu = pke & 0x07FF;
    const bool reading = pnu >= kFirstReading && pnu <= kLastReading;
    int responsePke = 0;
    int32_t value = 0;
    if (task == 1) {
        if (reading || store_.contains(pnu)) {
            value = reading ? ReadingLocked(pnu) : store_.value(pnu);
            responsePke = 0x2000 | pnu;
            if (pnu == 515 && stopping_ && value == 0) stopConfirmed_ = true;
        } else {
            responsePke = 0x7000 | pnu;  // error 0: illegal parameter number
        }
    } else if (task == 14 || task == 2 || task == 3) {
        const int32_t v = static_cast<int32_t>((static_cast<uint32_t>(Byte(t, 7)) << 24) |
                                               (static_cast<uint32_t>(Byte(t, 8)) << 16) |
                                               (static_cast<uint32_t>(Byte(t, 9)) << 8) | Byte(t, 10));
        // Checked before the store is touched. A negative time would fail the rampSeconds > 0 test
        // and make the motor jump.
        if (pnu >= kFirstRampTime && pnu <= kLastRampTime && v < 0) {
            responsePke = 0x7000 | pnu;
            value = 2;  // 2: lower or upper limit exceeded; the store keeps its value
        } else if (store_.contains(pnu)) {
            store_[pnu] = v;
            value = v;
            responsePke = 0x2000 | pnu;
        } else {
            responsePke = 0x7000 | pnu;
            value = reading ? 1 : 0;  // 1: parameter cannot be changed
        }
    }
    // Placed after the task code, so a write is stored even though its reply reports an error.
    if (faults_.errorResponse) {
        responsePke = 0x7000 | pnu;
        value = 2;
    }
    QByteArray r;
    r.append(static_cast<char>(0x02));
    // Address 1, task word 2, index 2, value 4, status 2, speed 2, check byte 1.
    r.append(static_cast<char>(14));
    r.append(static_cast<char>(address_));
    PutWord(r, responsePke);
    PutWord(r, 0);
    PutLong(r, value);
    PutWord(r, StatusLocked());
    PutWord(r, static_cast<int>(std::lround(speed_ / 100.0 * 16384.0)) & 0xFFFF);
    return Frame(r);
}

QByteArray DriveModel::Damage(QByteArray reply) const {
    if (faults_.wrongStart) {
        reply[0] = 0x03;
        // The check byte is worked out again so that the start byte is the only thing wrong.
        reply[reply.size() - 1] = static_cast<char>(Bcc(reply, reply.size() - 1));
    }
    if (faults_.badCheck) reply[reply.size() - 1] = static_cast<char>(reply.at(reply.size() - 1) ^ 0x5A);
    if (faults_.shortReply) reply.chop(3);
    return reply;
}

}  // namespace rigsim
