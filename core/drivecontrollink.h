/*
 * Lets code written against DriveLink work a real DriveControl, mostly by passing a call straight
 * on. A few methods do more: they join two calls into one, gather several values into one reply,
 * or add a condition about the serial line. Three replies come back through callbacks, each held
 * as one Qt connection that is replaced when a new callback is given and cut when the link goes.
 */
#pragma once
// The main window's DriveControl seen as the drive operation's DriveLink.
#include "core/ports/drivelink.h"

#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"

namespace drive {

// The link does not own the DriveControl, which must outlive it. Copying is ruled out because two
// links would hold the same connections, and the end of one would cut the callbacks of the other.
class DriveControlLink : public DriveLink {
public:
    explicit DriveControlLink(DriveControl& drive) : drive_(drive) {}
    // The callbacks may refer to objects that end with the link, while the DriveControl lives on.
    // Without these lines it would go on calling them. Disconnecting a connection that was not
    // made does nothing.
    ~DriveControlLink() override {
        QObject::disconnect(replied_);
        QObject::disconnect(configuration_);
        QObject::disconnect(stopRead_);
    }
    DriveControlLink(const DriveControlLink&) = delete;
    DriveControlLink& operator=(const DriveControlLink&) = delete;

    // The number is cast without a check, so the caller must pass a value of
    // DriveControl::DriveType.
    void SetDriveType(int type) override { drive_.setDriveType(static_cast<DriveControl::DriveType>(type)); }
    void SetCommPort(const QString& port) override { drive_.setCommPort(port); }
    void SetDriveAddress(const QString& address) override { drive_.setDriveAddress(address); }
    bool DriveConnected() const override { return drive_.DriveConnected(); }
    void SetDriveConnected(bool on) override { drive_.setDriveConnected(on); }
    void SetSpeedRPMdelta(float delta) override { drive_.setSpeedRPMdelta(delta); }
    void SetMaxRPM(int16_t rpm) override { drive_.setMaxRPM(rpm); }
    void SetFeedbackRPM(int16_t rpm) override { drive_.setFeedbackRPM(rpm); }
    void SetRotateClockwise(bool on) override { drive_.setRotateClockwise(on); }
    bool OpenSerialPort() override { return drive_.OpenSerialPort(); }
    void SetPromptReplies(bool on) override { drive_.SetPromptReplies(on); }
    bool FeedBackOn() override { return drive_.FeedBackOn(); }
    void SetFeedBackOn(bool on) override { drive_.setFeedBackOn(on); }
    bool WriteVerified() const override { return drive_.WriteVerified(); }
    // Selects the parameter that a following WriteParameter or ReadParameter works on; neither
    // takes a number of its own.
    void SetParameter(const QString& number) override { drive_.setParameter(number); }
    void SetWriteValue(const QString& value) override { drive_.setWriteValue(value); }
    // The drive's echo (empty when the write was held off or unanswered).
    QString WriteParameter() override {
        // The write has to come first, since the echo is fetched from the control afterwards.
        // SetParameter and SetWriteValue must have been called before.
        drive_.WriteParameter();
        return drive_.ReturnWriteValue();
    }
    int WriteRefusal() const override { return drive_.Refusal(); }
    QString ReadParameter() override { return drive_.ReadParameter(); }
    QString Value() const override { return drive_.Value(); }
    // At most one callback is connected at a time. The old one is cut first, or a reply would
    // reach both. An empty function just removes the current one. No receiver object is given, so
    // the callback runs directly in the thread that emits the signal.
    void OnMaximumReference(MaximumReferenceReplied replied) override {
        QObject::disconnect(replied_);
        if (replied) replied_ = QObject::connect(&drive_, &DriveControl::maximumReferenceReplied, std::move(replied));
    }
    // Follows the same rule as OnMaximumReference, with its own connection, so replacing one
    // callback leaves the others in place.
    void OnConfiguration(ConfigurationReplied replied) override {
        QObject::disconnect(configuration_);
        if (replied) configuration_ = QObject::connect(&drive_, &DriveControl::configurationReplied, std::move(replied));
    }
    void SetFeedbackState(bool on) override { drive_.setFeedbackState(on); }
    void SetRampUpValue(float seconds) override { drive_.setRampUpValue(seconds); }
    void SetRampDownValue(float seconds) override { drive_.setRampDownValue(seconds); }
    // Sets the reference and sends it in one call. SetReferenceRPM only sets it, and needs a
    // separate ChangeRPM.
    void SetSpeed(int32_t rpm) override {
        drive_.setRPM(QString::number(rpm));
        drive_.ChangeRPM();
    }
    int32_t Speed() override { return drive_.ReadRPMNow(); }
    int32_t MeasuredRPM() const override { return drive_.MeasuredRPM(); }
    int64_t AnsweredTick(int parameter) const override { return drive_.AnsweredTick(parameter); }
    int64_t LastAnswerTick() const override { return drive_.LastAnswerTick(); }
    int64_t LastSilenceTick() const override { return drive_.LastSilenceTick(); }
    bool DriveSilent() const override { return drive_.DriveSilent(); }
    bool AnswersWithoutValues() const override { return drive_.AnswersWithoutValues(); }
    StatusReply LastStatusReply() const override {
        // The order must match the fields of StatusReply: the tick, the status word, then the main
        // actual value.
        return {drive_.LastStatusTick(), drive_.LastStatusWord(), drive_.LastMainActual()};
    }
    bool PollStatus() override { return drive_.PollStatus(); }
    void SetReferenceRPM(const QString& rpm) override { drive_.setRPM(rpm); }
    void ChangeRPM() override { drive_.ChangeRPM(); }
    bool SpeedAnswered() const override { return drive_.SpeedAnswered(); }
    // The stop watch's polls hold the line too: a stop command given then would be dropped.
    bool DriveReady() override { return drive_.DriveReady() && !basMorvanelSerial::ExchangeInProgress(); }
    void SetHighPriorityRequest(bool on) override { drive_.setHighPriorityRequest(on); }
    bool HighPriorityRequest() const override { return drive_.HighPriorityRequest(); }
    QString ReferenceRPM() const override { return drive_.RPM(); }
    bool AtReference() override { return drive_.AtReference(); }
    void SetAtReference(bool on) override { drive_.setAtReference(on); }
    void Stop(common::StopKey key) override { drive_.StopDrive(key); }
    bool Stopped() const override { return drive_.Stopped(); }
    float StopWatchFrequency() const override { return drive_.StopWatchFrequency(); }
    bool NotResponding() const override { return drive_.NotResponding(); }
    int64_t StopTakenTick() const override { return drive_.StopTakenTick(); }
    // Replaces the earlier stop-read callback, or only removes it when the function is empty.
    void OnStopRead(StopReadReplied replied) override {
        QObject::disconnect(stopRead_);
        if (replied) stopRead_ = QObject::connect(&drive_, &DriveControl::stopReadReplied, std::move(replied));
    }
    void SetNotResponding(bool on) override { drive_.setNotResponding(on); }
    bool StopHoldsLine() const override { return drive_.StopHoldsLine(); }
    void AskStopHoldsLine(std::function<bool()> holds) override { drive_.SetStopHoldsLine(std::move(holds)); }

private:
    // Held by reference and not owned.
    DriveControl& drive_;
    // A default-made connection stands for no callback, so the first disconnect is harmless.
    QMetaObject::Connection replied_;
    QMetaObject::Connection configuration_;
    QMetaObject::Connection stopRead_;
};

}  // namespace drive
