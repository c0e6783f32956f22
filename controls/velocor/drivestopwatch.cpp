// DriveControl: the stop command with its stop watch, the at-reference test, Running under speed
// feedback, and the verified writes of the ramp times and the feedback mode.
#include "controls/velocor/drivecontrol.h"

#include "controls/velocor/basmorvanelserial.h"

#include "common/clock.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/serial/seriallink.h"

#include <QPointer>

using basMorvanelSerial::LinkState;

namespace {

constexpr int kWatchIntervalMs = 100;
constexpr qint64 kTurningLimitMs = 40000;  // from the stop confirmation
constexpr float kRestTimeMs = 2000;        // parameter 518 below 2 for longer than this
constexpr int kMaxPolls = 10;              // polls of 515 that may confirm the stop
constexpr qint64 kStopResendMs = 1000;     // the stop goes again at least this often while its polls last
constexpr int kMaxFailures = 10;           // a match after this many misses does not count; one more ends the loop
constexpr float kVerifyDelay = 0.1f;

// A reply's number to the nearest whole number (halves to even).
double WholeOf(const QString& reply) { return vb::RoundHalfEven(vb::Val(reply)); }

// A reply equal to a 16-bit target; a number that does not fit 16 bits is a mismatch.
bool Equals16(const QString& reply, int target) {
    if (reply.isEmpty()) return false;
    const double v = WholeOf(reply);
    return v >= -32768 && v <= 32767 && static_cast<int>(v) == target;
}

}  // namespace

void DriveControl::EnableWatch(bool on) {
    watchEnabled_ = on;
    if (on && !manualWatch_) tmrStopDrive_.start();
    else tmrStopDrive_.stop();
}

QString DriveControl::SendStop(common::StopKey key) {
    using namespace basMorvanelSerial;
    auto& s = LinkState();
    // Cleared also when the stop is refused below, so an earlier stop's True never stands for this one.
    s.Stopped = false;
    // A new stop has read no frequency yet; one re-sent while the watch runs keeps the last.
    if (!watchEnabled_) watchFrequency_ = -1;
    // Another exchange holds the line: the stop goes out as the next telegram when it ends (inside
    // this control's own stop pass it is going out already).
    if (ExchangeInProgress()) {
        if (!stopPassRunning_) QueueStop(key);
        return {};
    }
    // A port close asked during the pass waits for its end.
    struct PassScope {
        DriveControl& c;
        explicit PassScope(DriveControl& control) : c(control) { c.stopPassRunning_ = true; }
        ~PassScope() {
            c.stopPassRunning_ = false;
            c.CloseAfterStop();
        }
    } pass(*this);
    const bool watching = watchEnabled_;
    auto noConfirmation = [&] {
        s.NotResponding = true;
        EnableWatch(false);
        return QString();
    };
    if (!serialPort_->PortOpen()) return noConfirmation();
    try {
        // Each telegram of the stop tells whether the drive answered it, the command's too: a cut line
        // is told after two of them, not after two whole polls. While the operator leaves, the first
        // one unanswered ends the pass: the command went out, and no poll of a silent drive holds him.
        const auto ended = [&](bool answered) {
            emit stopReadReplied(answered);
            return !answered && s.Leaving;
        };
        bool answered = false;
        SendStopCommand(*serialPort_, key, &answered);
        NoteReply(QString(), answered);
        if (ended(answered)) return noConfirmation();
        double reading = 100;
        int polls = 0;
        qint64 stopSentAt = common::TickCount();
        while (reading != 0) {
            if (polls > kMaxPolls) return noConfirmation();
            const QString reply = ReadDriveParameter(*serialPort_, QStringLiteral("515"));
            const bool answered = reply != kNoResponse;
            NoteReply(QStringLiteral("515"), answered);
            if (answered) reading = WholeOf(reply);
            ++polls;
            if (ended(answered)) return noConfirmation();
            // Polls that took several sends (replies lost after a cut line) must not hold the stop back.
            if (!answered || (reading != 0 && common::TickCount() - stopSentAt >= kStopResendMs)) {
                bool resent = false;
                SendStopCommand(*serialPort_, key, &resent);
                stopSentAt = common::TickCount();
                if (ended(resent)) return noConfirmation();
            }
        }
        if (polls > kMaxPolls) return noConfirmation();
    } catch (const common::VbError&) {
        NoteReply(QString(), false);
        return noConfirmation();
    }
    const qint64 now = common::TickCount();
    stopStartTick_ = now;
    // A new stop counts its rest time afresh; a stop re-sent while the watch runs keeps the rest the
    // watch has already seen, so a host that re-sends still gets Stopped.
    if (!watching) {
        lowSinceTick_ = now - kWatchIntervalMs;
        lowTime_ = 0;
    }
    EnableWatch(true);
    return {};
}

void DriveControl::QueueStop(common::StopKey key) {
    if (stopPending_) return;
    stopPending_ = true;
    basMorvanelSerial::AfterExchange([self = QPointer<DriveControl>(this), port = serialPort_, key] {
        if (self) self->SendPendingStop(key);
        else if (port->PortOpen()) basMorvanelSerial::SendStopCommand(*port, key);  // the control went meanwhile
    });
}

void DriveControl::SendPendingStop(common::StopKey key) {
    stopPending_ = false;
    SendStop(key);
}

void DriveControl::CloseAfterStop() {
    if (!closeAfterStop_ || stopPending_ || stopPassRunning_) return;
    closeAfterStop_ = false;
    try {
        basMorvanelSerial::ClosePort(*serialPort_);
    } catch (const common::VbError&) {
    }
}

void DriveControl::tmrStopDrive_Timer() {
    using namespace basMorvanelSerial;
    if (!watchEnabled_) return;
    EnableWatch(false);
    // The line is busy with another exchange: try again on the next tick.
    if (ExchangeInProgress()) {
        EnableWatch(true);
        return;
    }
    auto& s = LinkState();
    double reading = 2;  // no reply counts as still turning
    try {
        const QString reply = ReadDriveParameter(*serialPort_, QStringLiteral("518"));
        NoteReply(QStringLiteral("518"), reply != kNoResponse);
        if (reply != kNoResponse) {
            reading = WholeOf(reply);
            watchFrequency_ = static_cast<float>(vb::Val(reply));
        }
        emit stopReadReplied(reply != kNoResponse);
    } catch (const common::VbError&) {
        NoteReply(QStringLiteral("518"), false);
    }
    const qint64 now = common::TickCount();
    const qint64 elapsed = now - stopStartTick_;
    if (reading >= 2) {
        if (elapsed > kTurningLimitMs) {
            s.NotResponding = true;
            return;
        }
        lowSinceTick_ = now - kWatchIntervalMs;
        lowTime_ = 0;
        EnableWatch(true);
    } else {
        if (lowTime_ > kRestTimeMs) {
            s.Stopped = true;
            return;
        }
        lowTime_ = static_cast<float>(now - lowSinceTick_);
        EnableWatch(true);
    }
}

bool DriveControl::AtReference() {
    auto& s = LinkState();
    if (s.FeedbackOn) {
        RefreshMeasuredRPM();
        if (s.MeasuredRPM > 0) {
            s.RunningRPM = s.MeasuredRPM;
            const double target = basMorvanelSerial::NumberOf(s.RPM);
            const double m = s.MeasuredRPM;
            if (target - s.SpeedRPMdelta <= m && m <= target + s.SpeedRPMdelta) {
                s.AtReference = true;
                atReferenceValue_ = s.MeasuredRPM;
            } else {
                s.AtReference = false;
            }
        }
    } else {
        ReadText(QStringLiteral("512"));
    }
    return s.AtReference;
}

bool DriveControl::Running() const {
    const auto& s = LinkState();
    return s.FeedbackOn ? s.RunningRPM > 50 : s.Running;
}

// Reads the parameter back until it equals the value, writing it again after every miss (at most
// 11 misses); true only when a read-back matched with fewer than 10 misses before it.
bool DriveControl::VerifyLoop(const QString& parameter, const QString& text,
                              const std::function<bool(const QString&)>& equal) {
    int failures = 0;
    for (;;) {
        if (failures > kMaxFailures) return false;
        basMorvanelSerial::SerialDelay(kVerifyDelay);
        if (equal(ReadText(parameter))) return failures < kMaxFailures;
        ++failures;
        WriteText(parameter, text);
        basMorvanelSerial::SerialDelay(kVerifyDelay);
    }
}

bool DriveControl::VerifiedRampWrite(const QString& parameter, float v, const QString& member) {
    const QString text = vb::SingleText(v);
    WriteText(parameter, text);
    const bool ok = VerifyLoop(parameter, text, [v](const QString& reply) {
        return !reply.isEmpty() && static_cast<float>(vb::Val(reply)) == v;
    });
    LinkState().WriteVerified = ok;
    if (ok) emit propertyChanged(member);
    return ok;
}

void DriveControl::setRampUpValue(float v) { VerifiedRampWrite(QStringLiteral("207"), v, QStringLiteral("RampUpValue")); }

void DriveControl::setRampDownValue(float v) {
    VerifiedRampWrite(QStringLiteral("208"), v, QStringLiteral("RampDownValue"));
}

void DriveControl::setFeedBackOn(bool b) {
    auto& s = LinkState();
    const int target = b ? 1 : 0;
    const QString text = b ? QStringLiteral("1") : QStringLiteral("0");
    s.WriteVerified = false;
    WriteText(QStringLiteral("100"), text);
    if (!VerifyLoop(QStringLiteral("100"), text, [target](const QString& r) { return Equals16(r, target); })) return;
    if (b) {
        const int maxRpm = s.FeedbackRPM > 0 ? s.FeedbackRPM : s.MaxRPM;
        const QString maxText = QString::number(maxRpm);
        for (const char* p : {"415", "327", "328", "205"}) {
            const QString parameter = QString::fromLatin1(p);
            WriteText(parameter, maxText);
            basMorvanelSerial::SerialDelay(kVerifyDelay);
            if (!VerifyLoop(parameter, maxText, [maxRpm](const QString& r) { return Equals16(r, maxRpm); })) return;
        }
    }
    s.FeedbackOn = b;
    s.WriteVerified = true;
    Announce(&basMorvanelSerial::DriveLinkState::FeedbackOn);
}

void DriveControl::CheckFeedBack() { FeedBackOn(); }

void DriveControl::setFeedbackState(bool on) {
    auto& s = LinkState();
    if (s.FeedbackOn == on) return;
    s.FeedbackOn = on;
    Announce(&basMorvanelSerial::DriveLinkState::FeedbackOn);
}

bool DriveControl::FeedBackOn() {
    // Unanswered reads as off, but sets nothing: the state follows what the drive tells.
    const QString r = ReadText(QStringLiteral("100"));
    if (r.trimmed().isEmpty()) return false;
    LinkState().FeedbackOn = Equals16(r, 1);
    return LinkState().FeedbackOn;
}
