#pragma once
// A frequency converter as seen from its serial line: a parameter store, the readings 515 to 537,
// control word and speed reference, a motor that ramps by parameters 207/208 and the stop ramp 210,
// the status word, and fault injection. Thread-safe: the line thread answers telegrams while other
// threads read the motor speed.
#include <QByteArray>
#include <QMap>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <mutex>

namespace rigsim {

struct Faults {
    bool silent = false;               // no reply at all
    int lateMs = 0;                    // every reply this much later (applied by the line)
    bool shortReply = false;           // replies cut short
    bool wrongStart = false;           // replies start with 0x03
    bool badCheck = false;             // replies carry a wrong check byte
    bool errorResponse = false;        // parameter replies are error responses
    bool neverReachReference = false;  // the motor settles 10 % short of its reference
    bool silentDuringStopWatch = false;  // silent after the stop is confirmed, until the next run
    bool silentReads = false;          // parameter reads unanswered; commands and writes answered
    bool lineCut = false;              // the line cut both ways: no telegram reaches the drive, no reply comes
};

class DriveModel {
public:
    explicit DriveModel(int address = 1);

    // Answers one whole telegram at nowMs; empty when the drive stays silent.
    QByteArray Handle(const QByteArray& telegram, qint64 nowMs);

    // The motor at nowMs: speed in percent of the maximum (signed by direction) and in RPM
    // (percent of parameter 205, the maximum reference: the drive runs the motor at its reference).
    double SpeedPercent(qint64 nowMs);
    double MotorRPM(qint64 nowMs);
    uint16_t StatusWord(qint64 nowMs);

    // The drive integer of a parameter (engineering value / its Resolution); 0 for an unknown one.
    int32_t RawValue(int parameter) const;
    void SetRawValue(int parameter, int32_t raw);
    // Sets a parameter in its engineering value, as from the drive's keypad.
    void SetValue(int parameter, double value);
    bool IsParameter(int parameter) const;

    void SetFaults(const Faults& f);
    Faults GetFaults() const;
    int Address() const { return address_; }

private:
    void AdvanceLocked(qint64 nowMs);
    uint16_t StatusLocked() const;
    int32_t ReadingLocked(int parameter) const;
    QByteArray LongReplyLocked(const QByteArray& t);
    QByteArray ShortReplyLocked(const QByteArray& t);
    QByteArray Damage(QByteArray reply) const;

    mutable std::mutex mutex_;
    int address_;
    QMap<int, int32_t> store_;
    Faults faults_;
    // Motor.
    double speed_ = 0;      // percent, magnitude
    double target_ = 0;     // percent, magnitude
    double reference_ = 0;  // commanded percent (515)
    bool reverse_ = false;
    bool stopping_ = false;
    bool stopConfirmed_ = false;
    qint64 lastMs_ = -1;
};

}  // namespace rigsim
