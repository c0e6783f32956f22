#pragma once
// A scripted drive link for tests: a parameter store that echoes what was written, a log of every
// exchange, and overrides for what a read returns.
#include "core/ports/drivelink.h"

#include "common/clock.h"

#include <QMap>
#include <QStringList>
#include <functional>

namespace drive {

class FakeDriveLink : public DriveLink {
public:
    void SetDriveType(int type) override { driveType = type; Log("type"); }
    void SetCommPort(const QString& port) override { commPort = port; Log("port"); }
    void SetDriveAddress(const QString& address) override { driveAddress = address; Log("address"); }
    bool DriveConnected() const override { return connected; }
    void SetDriveConnected(bool on) override { connected = on; Log("connected"); }
    void SetSpeedRPMdelta(float delta) override { speedDelta = delta; Log("delta"); }
    void SetMaxRPM(int16_t rpm) override { maxRPM = rpm; Log("maxrpm"); }
    void SetFeedbackRPM(int16_t rpm) override { feedbackRPM = rpm; }
    void SetRotateClockwise(bool on) override { clockwise = on; Log("clockwise"); }
    bool OpenSerialPort() override { Log("open"); return portOpens; }
    void SetPromptReplies(bool on) override { Log(on ? "prompt=on" : "prompt=off"); }
    bool FeedBackOn() override {
        Log("feedback");
        return Replied("100", ReadText("100")) == "1";
    }
    // As the drive link: on, FeedbackRPM (or MaxRPM) goes into 415, 327, 328 and 205 after 100.
    void SetFeedBackOn(bool on) override {
        Log(on ? "feedback=on" : "feedback=off");
        verified = !feedbackRefused;
        if (!verified) return;
        store["100"] = on ? "1" : "0";
        Replied("100", store["100"]);
        if (on)
            for (const char* p : {"415", "327", "328", "205"}) store[p] = QString::number(feedbackRPM > 0 ? feedbackRPM : maxRPM);
        if (on) Replied("205", store["205"]);  // as the control's checks of the switch read it
    }
    bool WriteVerified() const override { return verified; }

    void SetParameter(const QString& number) override { parameter = number; }
    void SetWriteValue(const QString& value) override { writeValue = value; }
    // The drive's echo of the value written; empty for an error reply or no reply.
    QString WriteParameter() override {
        Log("W" + parameter + "=" + writeValue);
        refusal = -1;
        if (StopHoldsLine() || silent) return QString();  // held by a stop, or unanswered: nothing went in
        if (refuses && refuses(parameter, writeValue)) {  // an error reply: the store keeps its value
            refusal = refusalNumber;
            return QString();
        }
        store[parameter] = writeValue;
        return Replied(parameter, writeValue);
    }
    int WriteRefusal() const override { return refusal; }
    QString ReadParameter() override {
        Log("R" + parameter);
        if (StopHoldsLine()) return QString();
        if (duringRead) duringRead(parameter);
        const QString text = ReadText(parameter);
        if (!text.isEmpty()) value = text;
        return Replied(parameter, text);
    }
    QString Value() const override { return value; }
    void OnMaximumReference(MaximumReferenceReplied r) override { replied = std::move(r); }
    void OnConfiguration(ConfigurationReplied r) override { configurationReplied = std::move(r); }
    void SetFeedbackState(bool on) override { feedbackState = on; }
    void SetRampUpValue(float seconds) override { Log("ramp207=" + QString::number(seconds)); }
    void SetRampDownValue(float seconds) override { Log("ramp208=" + QString::number(seconds)); }

    void SetSpeed(int32_t rpm) override {
        if (StopHoldsLine()) return;
        speed = rpm;
        stopped = false;
        Log("speed=" + QString::number(rpm));
    }
    int32_t Speed() override { return speed; }
    int32_t MeasuredRPM() const override { return speed; }
    int64_t AnsweredTick(int parameter) const override { return parameter == 517 ? speedReadTick : -1; }
    int64_t LastAnswerTick() const override { return answerTick; }
    int64_t LastSilenceTick() const override { return silenceTick; }
    StatusReply LastStatusReply() const override { return statusReply; }
    // A poll gives statusReply anew, stamped now; a silent drive leaves it as it was.
    bool PollStatus() override {
        Log("poll");
        const int64_t now = common::TickCount();
        if (silent) {
            silenceTick = now;
            return false;
        }
        statusReply.tick = answerTick = now;
        return true;
    }
    void SetReferenceRPM(const QString& rpm) override { reference = rpm; }
    void ChangeRPM() override { SetSpeed(reference.toInt()); }
    bool DriveReady() override { return ready; }
    void SetHighPriorityRequest(bool on) override { highPriority = on; }
    QString ReferenceRPM() const override { return QString::number(speed); }
    bool AtReference() override { return atReference; }
    void SetAtReference(bool on) override { atReference = on; }
    void Stop(common::StopKey) override {
        speed = 0;
        stopped = stopsAtOnce;
        if (!silent) stopTakenTick = common::TickCount();
        Log("stop");
    }
    int64_t StopTakenTick() const override { return stopTakenTick; }
    bool Stopped() const override { return stopped; }
    // No stop watch runs here: it has read nothing.
    float StopWatchFrequency() const override { return -1; }
    bool NotResponding() const override { return notResponding; }
    void SetNotResponding(bool on) override { notResponding = on; }
    // The stop sequence's answer, as the test runs install it (none: no stop holds the line).
    bool StopHoldsLine() const override { return holdsLine && holdsLine(); }
    void AskStopHoldsLine(std::function<bool()> holds) override { holdsLine = std::move(holds); }

    QString ReadText(const QString& number) const {
        if (readOverride.contains(number)) return readOverride.value(number);
        return silent ? QString() : store.value(number);
    }
    void Log(const QString& s) { log << s; }
    // A reply for 205 or 100 is announced, as the control does.
    QString Replied(const QString& number, const QString& text) {
        if (replied && !text.isEmpty() && number.toInt() == 205) replied(text);
        if (configurationReplied && !text.isEmpty() && number.toInt() == 100) configurationReplied(text);
        return text;
    }

    int driveType = 1;
    QString commPort = "0", driveAddress = "00", parameter, writeValue, value, reference;
    bool connected = false, portOpens = true, clockwise = true, silent = false;
    float speedDelta = 5;
    int32_t speed = 0;
    bool atReference = false, stopped = false, stopsAtOnce = true;
    std::function<bool()> holdsLine;
    bool ready = true, highPriority = false, notResponding = false;
    bool verified = true, feedbackRefused = false;  // the feedback switch: whether the drive confirms it
    int16_t maxRPM = 20000;
    int16_t feedbackRPM = 0;
    StatusReply statusReply;
    int64_t answerTick = -1, silenceTick = -1, speedReadTick = -1, stopTakenTick = -1;
    QMap<QString, QString> store, readOverride;
    QStringList log;
    std::function<void(const QString&)> duringRead;
    MaximumReferenceReplied replied;
    ConfigurationReplied configurationReplied;
    bool feedbackState = false;  // as the keeper set it
    // Values the drive answers with an error reply (number, value text), and the error number it gives.
    std::function<bool(const QString&, const QString&)> refuses;
    int refusalNumber = 2;
    int refusal = -1;
};

}  // namespace drive
