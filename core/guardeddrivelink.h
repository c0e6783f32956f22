#pragma once
// A drive link for a caller that must not fail on the serial line (the test runs between their
// steps): an exchange that raises a serial-line error counts as no answer (false, 0, empty) and the
// caller goes on. No speed goes out above the working MaxRPM: the drive's maximum reference may have
// fallen below a step read before, and such a step is held to it as the steps read at start-up are.
// No speed goes out at all while the drive is not usable for commanding (its scale cannot be used);
// the stop and every read still do. Everything else passes to the link below.
#include "common/vberror.h"
#include "common/vbtext.h"
#include "core/ports/drivelink.h"
#include "core/registryinfo.h"

#include <algorithm>
#include <functional>

namespace drive {

class GuardedDriveLink : public DriveLink {
public:
    explicit GuardedDriveLink(DriveLink& link) : link_(link) {}

    // The speed that goes out for rpm: held to the working MaxRPM.
    static int32_t HeldRPM(int32_t rpm) { return std::min(rpm, basMorvanel::WorkingMaxRPM()); }
    // Whether the drive is usable for commanding, as the keeper of its scale says (empty: it is).
    std::function<bool()> usable;

    void SetDriveType(int type) override { link_.SetDriveType(type); }
    void SetCommPort(const QString& port) override { link_.SetCommPort(port); }
    void SetDriveAddress(const QString& address) override { link_.SetDriveAddress(address); }
    bool DriveConnected() const override { return link_.DriveConnected(); }
    void SetDriveConnected(bool on) override { link_.SetDriveConnected(on); }
    void SetSpeedRPMdelta(float delta) override { link_.SetSpeedRPMdelta(delta); }
    void SetMaxRPM(int16_t rpm) override { link_.SetMaxRPM(rpm); }
    void SetFeedbackRPM(int16_t rpm) override { link_.SetFeedbackRPM(rpm); }
    void SetRotateClockwise(bool on) override { link_.SetRotateClockwise(on); }
    bool OpenSerialPort() override { return Guard([&] { return link_.OpenSerialPort(); }, false); }
    bool FeedBackOn() override { return Guard([&] { return link_.FeedBackOn(); }, false); }
    void SetFeedBackOn(bool on) override { Guard([&] { link_.SetFeedBackOn(on); }); }
    bool WriteVerified() const override { return link_.WriteVerified(); }
    void SetParameter(const QString& number) override { link_.SetParameter(number); }
    void SetWriteValue(const QString& value) override { link_.SetWriteValue(value); }
    QString WriteParameter() override { return Guard([&] { return link_.WriteParameter(); }, QString()); }
    int WriteRefusal() const override { return link_.WriteRefusal(); }
    QString ReadParameter() override { return Guard([&] { return link_.ReadParameter(); }, QString()); }
    QString Value() const override { return link_.Value(); }
    void OnMaximumReference(MaximumReferenceReplied replied) override { link_.OnMaximumReference(std::move(replied)); }
    void OnConfiguration(ConfigurationReplied replied) override { link_.OnConfiguration(std::move(replied)); }
    void SetFeedbackState(bool on) override { link_.SetFeedbackState(on); }
    void SetRampUpValue(float seconds) override { Guard([&] { link_.SetRampUpValue(seconds); }); }
    void SetRampDownValue(float seconds) override { Guard([&] { link_.SetRampDownValue(seconds); }); }
    void SetSpeed(int32_t rpm) override {
        if (Usable()) Guard([&] { link_.SetSpeed(HeldRPM(rpm)); });
    }
    int32_t Speed() override { return Guard([&] { return link_.Speed(); }, int32_t{0}); }
    int32_t MeasuredRPM() const override { return link_.MeasuredRPM(); }
    int64_t AnsweredTick(int parameter) const override { return link_.AnsweredTick(parameter); }
    int64_t LastAnswerTick() const override { return link_.LastAnswerTick(); }
    int64_t LastSilenceTick() const override { return link_.LastSilenceTick(); }
    bool DriveSilent() const override { return link_.DriveSilent(); }
    bool AnswersWithoutValues() const override { return link_.AnswersWithoutValues(); }
    StatusReply LastStatusReply() const override { return link_.LastStatusReply(); }
    bool PollStatus() override { return Guard([&] { return link_.PollStatus(); }, false); }
    void SetReferenceRPM(const QString& rpm) override {
        Guard([&] {
            link_.SetReferenceRPM(vb::Val(rpm) > basMorvanel::WorkingMaxRPM() ? QString::number(basMorvanel::WorkingMaxRPM()) : rpm);
        });
    }
    void ChangeRPM() override {
        answered_ = false;
        if (!Usable()) return;
        Guard([&] {
            link_.ChangeRPM();
            answered_ = link_.SpeedAnswered();
        });
    }
    bool SpeedAnswered() const override { return answered_; }
    bool DriveReady() override { return link_.DriveReady(); }
    void SetHighPriorityRequest(bool on) override { link_.SetHighPriorityRequest(on); }
    bool HighPriorityRequest() const override { return link_.HighPriorityRequest(); }
    QString ReferenceRPM() const override { return link_.ReferenceRPM(); }
    bool AtReference() override { return Guard([&] { return link_.AtReference(); }, false); }
    void SetAtReference(bool on) override { link_.SetAtReference(on); }
    void Stop(common::StopKey key) override { Guard([&] { link_.Stop(key); }); }
    bool Stopped() const override { return link_.Stopped(); }
    float StopWatchFrequency() const override { return link_.StopWatchFrequency(); }
    bool NotResponding() const override { return link_.NotResponding(); }
    int64_t StopTakenTick() const override { return link_.StopTakenTick(); }
    void OnStopRead(StopReadReplied replied) override { link_.OnStopRead(std::move(replied)); }
    void SetNotResponding(bool on) override { link_.SetNotResponding(on); }
    bool StopHoldsLine() const override { return link_.StopHoldsLine(); }
    void AskStopHoldsLine(std::function<bool()> holds) override { link_.AskStopHoldsLine(std::move(holds)); }

private:
    bool Usable() const { return !usable || usable(); }
    template <typename F, typename T>
    static T Guard(F&& f, T fallback) {
        try {
            return f();
        } catch (const common::VbError&) {
            return fallback;
        }
    }
    template <typename F>
    static void Guard(F&& f) {
        try {
            f();
        } catch (const common::VbError&) {
        }
    }

    DriveLink& link_;
    bool answered_ = false;
};

}  // namespace drive
