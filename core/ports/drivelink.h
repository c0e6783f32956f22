#pragma once
// The drive as every subsystem uses it: set-up, parameter exchange, speed and stop. The main window's
// DriveControl is bound through drive::DriveControlLink (core/drivecontrollink.h); tests may put a
// scripted link (drive/fakedrivelink.h) in its place. Nobody outside drive/ needs DriveControl's text
// properties.
#include "common/stopkey.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace drive {

// The motor as the drive last told it: its actual speed and what its status word says. Composed by
// the one owner of it, drive::MotorState, from every reply the drive gives; the others ask it there
// (ports::DriveOperation::Motor) and keep no copy.
struct MotorReading {
    int64_t tick = -1;     // when the drive told it (common clock); -1: it never did
    double rpm = 0;        // the actual speed, RPM
    bool running = false;  // the status word's running bit
    bool fault = false;    // the status word's trip bit
    bool atReference = false;  // the status word's speed-equals-reference bit
    bool Known() const { return tick >= 0; }
    // The drive says the motor turns: its running bit, or an actual speed of a whole RPM or more.
    bool Turning() const { return Known() && (running || rpm >= 1.0); }
};

class DriveLink {
public:
    virtual ~DriveLink() = default;

    // Set-up (values as the control's properties take them).
    virtual void SetDriveType(int type) = 0;  // 0 VLT_3000, 1 VLT_5000, 2 Allen_Bradley
    virtual void SetCommPort(const QString& port) = 0;
    virtual void SetDriveAddress(const QString& address) = 0;
    virtual bool DriveConnected() const = 0;
    virtual void SetDriveConnected(bool on) = 0;
    virtual void SetSpeedRPMdelta(float delta) = 0;
    virtual void SetMaxRPM(int16_t rpm) = 0;
    // What the feedback switch writes into 415, 327, 328 and 205 (0: MaxRPM).
    virtual void SetFeedbackRPM(int16_t rpm) = 0;
    virtual void SetRotateClockwise(bool on) = 0;
    virtual bool OpenSerialPort() = 0;
    // Replies taken as soon as they are whole rather than at the end of the protocol's 50 ms
    // attempt: for reads that no poll paces (the start-up's). The stop keeps its pace.
    virtual void SetPromptReplies(bool) {}
    // Reads parameter 100: true when it is 1.
    virtual bool FeedBackOn() = 0;
    // Switches the speed feedback (parameter 100 and those that go with it), verified.
    virtual void SetFeedBackOn(bool on) = 0;
    // The drive confirmed the last verified write (the feedback switch, a ramp time).
    virtual bool WriteVerified() const { return true; }

    // Parameter exchange: Parameter is a three-digit text, values are decimal texts.
    virtual void SetParameter(const QString& number) = 0;
    virtual void SetWriteValue(const QString& value) = 0;
    // The drive's echo of the value written; empty when the write was held off or got no answer.
    virtual QString WriteParameter() = 0;
    // The drive's error number when it refused the last WriteParameter (an error reply); -1 otherwise.
    virtual int WriteRefusal() const { return -1; }
    // The value read, empty when none was obtained.
    virtual QString ReadParameter() = 0;
    // The last non-empty result of ReadParameter.
    virtual QString Value() const = 0;
    // Every value of the drive's maximum reference (parameter 205) a reply gives (a read, a write's
    // echo, the feedback switch's checks) goes to `replied`: the keeper of the speed scale, the only
    // one that sets MaxRPM. A link that never reads 205 may drop it.
    using MaximumReferenceReplied = std::function<void(const QString& value)>;
    virtual void OnMaximumReference(MaximumReferenceReplied replied) = 0;
    // The same for the drive's configuration (parameter 100, speed feedback on when 1): every value a
    // reply gives goes to `replied`, the keeper of the feedback state.
    using ConfigurationReplied = std::function<void(const QString& value)>;
    virtual void OnConfiguration(ConfigurationReplied) {}
    // The link's own feedback state (how it judges the speed reached and the motor running), set by
    // the keeper from the drive's 100.
    virtual void SetFeedbackState(bool) {}

    // Verified writes of parameters 207 and 208.
    virtual void SetRampUpValue(float seconds) = 0;
    virtual void SetRampDownValue(float seconds) = 0;

    // Speed: sends the reference in RPM (the motor starts or changes speed); refused while a stop is
    // requested. Speed() reads the motor's measured RPM from the drive.
    virtual void SetSpeed(int32_t rpm) = 0;
    virtual int32_t Speed() = 0;
    // The speed the last reading gave (Speed, or AtReference under feedback), without an exchange.
    virtual int32_t MeasuredRPM() const = 0;
    // When the drive last answered a read of the parameter (517 the speed, 518 the output frequency
    // the stop watch reads), on the common clock; -1 never.
    virtual int64_t AnsweredTick(int /*parameter*/) const { return -1; }
    // When the drive last answered a telegram (a read, the speed, the stop), and when one last went
    // unanswered (-1: never).
    virtual int64_t LastAnswerTick() const { return -1; }
    virtual int64_t LastSilenceTick() const { return -1; }
    // Nothing comes back from the drive now, as the link's own record tells it: the one answer to
    // "does the drive answer". A drive that answers its control telegrams but leaves reads unanswered
    // answers. (A link that keeps no kinds apart: the last telegram went unanswered.)
    virtual bool DriveSilent() const { return LastSilenceTick() > LastAnswerTick(); }
    // The drive answers its control telegrams but leaves reads unanswered: it gives no values.
    virtual bool AnswersWithoutValues() const { return false; }
    // What the drive's last reply of any kind carried (a read's, a write's, a speed command's, the
    // stop's, a status poll's): its status word and its main actual value, the speed in 1/16384 of
    // its maximum reference (205), and when it came (common clock; -1: no reply yet).
    struct StatusReply {
        int64_t tick = -1;
        uint16_t status = 0;
        uint16_t mainActual = 0;
    };
    virtual StatusReply LastStatusReply() const { return {}; }
    // A telegram that commands nothing, for that status word and actual value. Not sent while the
    // line is held, a priority command or a stop the drive has not confirmed is asked, or the port is
    // not ready; true when the drive answered.
    virtual bool PollStatus() { return false; }
    // SetSpeed in two halves, as the test runs step: the reference set without an exchange, then
    // sent (refused while a stop is requested).
    virtual void SetReferenceRPM(const QString& rpm) = 0;
    virtual void ChangeRPM() = 0;
    // The drive answered the last ChangeRPM: false when the speed was not sent or got no answer.
    virtual bool SpeedAnswered() const { return true; }
    // The control is free and no exchange holds the serial line (a command given now is not dropped).
    virtual bool DriveReady() = 0;
    // The next command goes before the control's own polls.
    virtual void SetHighPriorityRequest(bool on) = 0;
    virtual bool HighPriorityRequest() const { return false; }
    // The speed reference last set, as the drive holds it (decimal text; read without an exchange).
    virtual QString ReferenceRPM() const = 0;
    // The measured speed is within SpeedRPMdelta of the reference (reads the drive).
    virtual bool AtReference() = 0;
    virtual void SetAtReference(bool on) = 0;
    // Sends the stop command and starts the watch that reports Stopped once the motor has rested.
    // Only the stop sequence holds the key.
    virtual void Stop(common::StopKey) = 0;
    virtual bool Stopped() const = 0;
    // The output frequency (Hz) the stop watch read last since the stop began; below 0 until then.
    virtual float StopWatchFrequency() const = 0;
    // The stop watch found the drive silent after a stop command.
    virtual bool NotResponding() const = 0;
    // When the drive's reply to a stop command last showed the stop taken (common clock; -1: never):
    // the drive takes its commands from the line and does not run at a reference. Until then a drive
    // that ends a ramp at the reference it had has not been started again.
    virtual int64_t StopTakenTick() const { return -1; }
    // Told after each telegram of the stop's own (its command, the confirmation's polls and the
    // watch's): whether the drive answered it. Empty: nobody.
    using StopReadReplied = std::function<void(bool answered)>;
    virtual void OnStopRead(StopReadReplied) {}
    virtual void SetNotResponding(bool on) = 0;
    // A stop holds the line: speed changes, reads and writes are refused. The answer is the stop
    // sequence's, asked through the query the test runs install when they are made (none: false).
    virtual bool StopHoldsLine() const = 0;
    virtual void AskStopHoldsLine(std::function<bool()> holds) = 0;
};

}  // namespace drive
