#pragma once
// DriveControl: the drive link control. It owns the serial line to the frequency converter and
// speaks the FC telegram protocol: speed references, stop with confirmation and stop watch,
// parameter reads and writes, status flags and readings. Its properties and flags live in one
// library-wide link state, shared by every instance.
//
// Errors of the serial line and conversion errors (RPM not a number, MaxRPM 0) leave the members
// that exchange with the drive as common::VbError; callers catch them.
#include "common/stopkey.h"
#include "controls/velocor/drivelinkstate.h"
#include "controls/velocor/velocor_export.h"

#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace common {
class PropertyBag;
}
namespace serial {
class SerialLink;
}

class VELOCOR_EXPORT DriveControl : public QWidget {
    Q_OBJECT
    // Members the control announces through propertyChanged carry NOTIFY; results, status flags and
    // readings (written by the drive, not by the host) carry none.
    Q_PROPERTY(QString CommPort READ CommPort WRITE setCommPort NOTIFY propertyChanged)
    Q_PROPERTY(QString DriveAddress READ DriveAddress WRITE setDriveAddress NOTIFY propertyChanged)
    Q_PROPERTY(bool DriveConnected READ DriveConnected WRITE setDriveConnected NOTIFY propertyChanged)
    Q_PROPERTY(QString Value READ Value WRITE setValue)
    Q_PROPERTY(QString ReturnWriteValue READ ReturnWriteValue WRITE setReturnWriteValue)
    Q_PROPERTY(QString RPM READ RPM WRITE setRPM NOTIFY propertyChanged)
    Q_PROPERTY(DriveType DriveType READ driveType WRITE setDriveType NOTIFY propertyChanged)
    Q_PROPERTY(bool DriveStatus READ DriveStatus WRITE setDriveStatus)
    Q_PROPERTY(bool Stopped READ Stopped)
    Q_PROPERTY(QString WriteValue READ WriteValue WRITE setWriteValue NOTIFY propertyChanged)
    Q_PROPERTY(QString Parameter READ Parameter WRITE setParameter NOTIFY propertyChanged)
    Q_PROPERTY(bool TimerOk READ TimerOk WRITE setTimerOk)
    Q_PROPERTY(bool TorqueOk READ TorqueOk WRITE setTorqueOk)
    Q_PROPERTY(bool VoltageOk READ VoltageOk WRITE setVoltageOk)
    Q_PROPERTY(bool TemperatureOk READ TemperatureOk WRITE setTemperatureOk)
    Q_PROPERTY(bool Running READ Running WRITE setRunning)
    Q_PROPERTY(bool RotateClockwise READ RotateClockwise WRITE setRotateClockwise NOTIFY propertyChanged)
    Q_PROPERTY(bool BusControl READ BusControl WRITE setBusControl)
    Q_PROPERTY(int AtReferenceValue READ AtReferenceValue WRITE setAtReferenceValue)
    Q_PROPERTY(float Frequency READ Frequency WRITE setFrequency)
    Q_PROPERTY(bool AtReference READ AtReference WRITE setAtReference NOTIFY propertyChanged)
    Q_PROPERTY(bool Warning READ Warning WRITE setWarning)
    Q_PROPERTY(bool Fault READ Fault WRITE setFault)
    Q_PROPERTY(bool VLTReady READ VLTReady WRITE setVLTReady)
    Q_PROPERTY(bool ControlReady READ ControlReady WRITE setControlReady)
    Q_PROPERTY(bool FrequencyOk READ FrequencyOk WRITE setFrequencyOk)
    Q_PROPERTY(float RampUpValue READ RampUpValue WRITE setRampUpValue NOTIFY propertyChanged)
    Q_PROPERTY(float RampDownValue READ RampDownValue WRITE setRampDownValue NOTIFY propertyChanged)
    Q_PROPERTY(bool FeedBackOn READ FeedBackOn WRITE setFeedBackOn NOTIFY propertyChanged)
    Q_PROPERTY(int RPMNow READ ReadRPMNow WRITE setRPMNow)
    Q_PROPERTY(short MaxRPM READ MaxRPM WRITE setMaxRPM NOTIFY propertyChanged)
    Q_PROPERTY(float MotorAmps READ MotorAmps WRITE setMotorAmps)
    Q_PROPERTY(float HeatSinkTemp READ HeatSinkTemp WRITE setHeatSinkTemp)
    Q_PROPERTY(float HorsePower READ HorsePower WRITE setHorsePower)
    Q_PROPERTY(float Voltage READ Voltage WRITE setVoltage)
    Q_PROPERTY(float SpeedRPMdelta READ SpeedRPMdelta WRITE setSpeedRPMdelta NOTIFY propertyChanged)
    Q_PROPERTY(bool DriveReady READ DriveReady WRITE setDriveReady)
    Q_PROPERTY(bool HighPriorityRequest READ HighPriorityRequest WRITE setHighPriorityRequest NOTIFY propertyChanged)
    Q_PROPERTY(bool StopDriveRequest READ StopDriveRequest WRITE setStopDriveRequest NOTIFY propertyChanged)
    Q_PROPERTY(bool NotResponding READ NotResponding WRITE setNotResponding NOTIFY propertyChanged)
    // False after a verified write (ramp times, feedback switch) that the drive did not confirm.
    Q_PROPERTY(bool WriteVerified READ WriteVerified)

public:
    enum DriveType { VLT_3000 = 0, VLT_5000 = 1, Allen_Bradley = 2 };
    Q_ENUM(DriveType)

    using LinkFactory = std::function<std::shared_ptr<serial::SerialLink>()>;
    // The serial line each new instance gets (default: a QSerialPort link); nullptr restores it.
    static void SetLinkFactory(LinkFactory factory);

    explicit DriveControl(QWidget* parent = nullptr);
    ~DriveControl() override;

    // Persisted properties.
    void InitProperties();
    void ReadProperties(const common::PropertyBag& bag);
    void WriteProperties(common::PropertyBag& bag) const;

    // Methods.
    Q_INVOKABLE void CheckFeedBack();
    // Reads the speed (parameter 517) now into MeasuredRPM; the last one stays when the drive gives none.
    Q_INVOKABLE void RefreshMeasuredRPM();
    Q_INVOKABLE QVariant ReadDrive(QString& sParameter);
    Q_INVOKABLE void ReadDriveStatus();
    // A telegram that commands nothing (see basMorvanelSerial::SendStatusPoll), for the status word and
    // actual value every reply carries. Not sent while the line is held, a busy flag, the priority
    // request or a stop request the drive has not confirmed is set, or the port is not ready. True
    // when the drive answered.
    bool PollStatus();
    // What the last reply of any kind carried, and when (-1: none).
    quint16 LastStatusWord() const { return basMorvanelSerial::LinkState().StatusWord; }
    quint16 LastMainActual() const { return basMorvanelSerial::LinkState().MainActual; }
    // When the drive's reply to a stop command last showed the stop taken (-1: never).
    qint64 StopTakenTick() const { return basMorvanelSerial::LinkState().StopTakenTick; }
    qint64 LastStatusTick() const { return basMorvanelSerial::LinkState().StatusTick; }
    Q_INVOKABLE QString ReadParameter();
    Q_INVOKABLE QVariant WriteDrive(QString& sParameter, QString& sWriteValue);
    Q_INVOKABLE QString WriteParameter();
    // The drive's error number when it refused the last gated read or write (an error reply, which
    // gives no value and is not sent again); -1 when it did not.
    int Refusal() const { return refusal_; }
    Q_INVOKABLE QString ChangeRPM();
    // The drive answered the last ChangeRPM; false when it was not sent (a stop requested, the port
    // not ready, the line held) or got no answer.
    bool SpeedAnswered() const { return speedAnswered_; }
    // Asked while another exchange holds the line, the stop is remembered and its pass runs as soon
    // as that exchange ends, its stop command the very next telegram. While the operator leaves, the
    // pass ends at the first of its telegrams the drive does not answer (NotResponding then). Only the
    // stop sequence holds a key, and the stop is no invokable method: nothing reaches it by name.
    QString StopDrive(common::StopKey key) { return SendStop(key); }
    // The operator leaves (Exit, the close box, the program's end), or no longer does.
    void SetLeaving(bool on) { basMorvanelSerial::LinkState().Leaving = on; }
    bool Leaving() const { return basMorvanelSerial::LinkState().Leaving; }
    Q_INVOKABLE bool OpenSerialPort();
    // Reads, writes and speed commands take the drive's reply as soon as it is whole (the stop keeps
    // its pace); see basMorvanelSerial::SetPromptReplies.
    void SetPromptReplies(bool on);
    // With a stop waiting for the line or under way, the port closes right after that stop's pass.
    Q_INVOKABLE bool CloseSerialPort();
    // The program ends where it stands (its window system went away): an exchange or stop pass on
    // the stack never returns, so the line is freed for the last stop (basMorvanelSerial::ReleaseLine).
    void ReleaseLine();

    // Properties: getters named as the members, setters set<Member>. A setter of a stored member
    // announces the member only when the value changes; "write ignored" members accept and drop.
    QString CommPort() const;
    void setCommPort(const QString& v);
    QString DriveAddress() const;
    void setDriveAddress(const QString& v);
    bool DriveConnected() const;
    void setDriveConnected(bool v);
    QString Value() const;
    void setValue(const QString&) {}
    QString ReturnWriteValue() const;
    void setReturnWriteValue(const QString&) {}
    QString RPM() const;
    void setRPM(const QString& v);
    // The enumeration holds the member's name in this class, so its getter keeps the lower-case form.
    DriveType driveType() const;
    void setDriveType(DriveType v);
    bool DriveStatus() const { return false; }
    void setDriveStatus(bool) {}
    bool Stopped() const;
    QString WriteValue() const;
    void setWriteValue(const QString& v);
    QString Parameter() const;
    void setParameter(const QString& v);
    bool TimerOk() const;
    void setTimerOk(bool) {}
    bool TorqueOk() const;
    void setTorqueOk(bool) {}
    bool VoltageOk() const;
    void setVoltageOk(bool) {}
    bool TemperatureOk() const;
    void setTemperatureOk(bool) {}
    bool Running() const;
    void setRunning(bool) {}
    bool RotateClockwise() const;
    void setRotateClockwise(bool v);
    bool BusControl() const;
    void setBusControl(bool) {}
    int AtReferenceValue() const { return atReferenceValue_; }
    void setAtReferenceValue(int) {}
    float Frequency() const;
    void setFrequency(float) {}
    bool AtReference();  // runs the at-reference test
    void setAtReference(bool v);
    bool Warning() const;
    void setWarning(bool) {}
    bool Fault() const;
    void setFault(bool) {}
    bool VLTReady() const;
    void setVLTReady(bool) {}
    bool ControlReady() const;
    void setControlReady(bool) {}
    bool FrequencyOk() const;
    void setFrequencyOk(bool) {}
    float RampUpValue() const { return 0; }
    void setRampUpValue(float v);  // verified write of parameter 207
    float RampDownValue() const { return 0; }
    void setRampDownValue(float v);  // verified write of parameter 208
    bool FeedBackOn();  // reads parameter 100
    // The feedback state the link judges speeds by, as the host's keeper read it from the drive's 100.
    void setFeedbackState(bool on);
    void setFeedBackOn(bool v);  // verified switch of parameter 100 (and 415, 327, 328, 205)
    // Reads the speed (parameter 517) now, for MeasuredRPM and RunningRPM; the last one when the drive
    // gives none.
    int ReadRPMNow();
    // The speed the last reading of parameter 517 gave, without an exchange.
    int MeasuredRPM() const;
    void setRPMNow(int) {}
    short MaxRPM() const;
    void setMaxRPM(short v);
    // The speed the feedback switch writes into 415, 327, 328 and 205 (0, the default: MaxRPM). The
    // host's scale need not move to it before the drive holds it.
    void setFeedbackRPM(short v) { basMorvanelSerial::LinkState().FeedbackRPM = v; }
    // Reads the motor's amps (parameter 520) now; the last good value when the drive gives none.
    float MotorAmps();
    void setMotorAmps(float) {}
    float HeatSinkTemp();
    void setHeatSinkTemp(float) {}
    float HorsePower();
    void setHorsePower(float) {}
    float Voltage();
    void setVoltage(float) {}
    float SpeedRPMdelta() const;
    void setSpeedRPMdelta(float v);
    bool DriveReady() const;
    void setDriveReady(bool) {}
    bool HighPriorityRequest() const;
    void setHighPriorityRequest(bool v);
    bool StopDriveRequest() const;
    void setStopDriveRequest(bool v);
    // A stop holds the line: StopDriveRequest, or the host's answer once it installed one (the gates
    // ask both; the host then leaves StopDriveRequest alone).
    bool StopHoldsLine() const;
    void SetStopHoldsLine(std::function<bool()> holds);
    bool NotResponding() const;
    void setNotResponding(bool v);
    bool WriteVerified() const;

    // The constituent serial control.
    serial::SerialLink& SerialPort() { return *serialPort_; }
    // The stop watch: its timer, whether it runs, and one tick. With a manual watch the timer never
    // starts by itself; the caller (a test on a fake clock) calls the tick.
    QTimer& tmrStopDrive() { return tmrStopDrive_; }
    bool StopWatchRunning() const { return watchEnabled_; }
    // The output frequency (parameter 518) the watch read last since the stop began; below 0 until
    // its first reply.
    float StopWatchFrequency() const { return watchFrequency_; }
    // When the drive last answered a read of the parameter (517 the speed, 518 the output frequency
    // the stop watch reads), on the common clock; -1 never.
    qint64 AnsweredTick(int parameter) const;
    // When the drive last answered a telegram (a read, the speed, the stop), and when one last went
    // out unanswered (-1: never).
    qint64 LastAnswerTick() const { return basMorvanelSerial::LinkState().LastAnswerTick; }
    qint64 LastSilenceTick() const { return basMorvanelSerial::LinkState().LastSilenceTick; }
    // Nothing comes back from the drive: the last telegram went unanswered, and no control telegram
    // was answered since reads went unanswered (a drive that answers its control telegrams but not
    // reads is not silent: it answers).
    bool DriveSilent() const;
    // The drive answers its control telegrams but leaves reads unanswered: it gives no values.
    bool AnswersWithoutValues() const;
    // A stop asked during an exchange that has not gone out yet.
    bool StopPending() const { return stopPending_; }
    void SetManualStopWatch(bool manual) { manualWatch_ = manual; }
    void tmrStopDrive_Timer();

    // The drive's maximum reference: a speed reference of 100 % turns the motor at it.
    static constexpr int kMaximumReference = 205;
    // The drive's configuration: speed feedback is on when it is 1.
    static constexpr int kConfiguration = 100;

signals:
    void propertyChanged(const QString& member);
    // A reply gave the value the drive holds in its maximum reference (parameter 205): a read, a
    // write's echo, or a check of the feedback switch. The control never takes it as its MaxRPM
    // itself: the host's keeper of the speed scale does.
    void maximumReferenceReplied(const QString& value);
    // A reply gave the value the drive holds in its configuration (parameter 100): the host's keeper
    // of the feedback state follows it and sets the link's (setFeedbackState).
    void configurationReplied(const QString& value);
    // A telegram of the stop's own (its command, the confirmation's 515, the watch's 518) ended:
    // answered or not.
    void stopReadReplied(bool answered);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool PortReady() const;
    // Notes a telegram that went out on the line asking a reply (a read of `parameter`, or a command
    // when it is empty): answered or not.
    static void NoteReply(const QString& parameter, bool answered);
    // Stores v in the link-state field and announces the member when the value changed.
    template <typename T, typename V>
    void Assign(T basMorvanelSerial::DriveLinkState::*field, const V& v);
    // Announces a member kept in the link state.
    void Announce(bool basMorvanelSerial::DriveLinkState::*field);
    QString ReadText(const QString& parameter);
    QString WriteText(const QString& parameter, const QString& value);
    // One gated exchange of `parameter` under a busy flag: none while a request flag is set or the
    // port is not ready. The reply as the members give it (empty for none); one for 205 or 100 is announced.
    QString Gated(bool& busyFlag, const QString& parameter, const std::function<QString()>& exchange);
    bool VerifyLoop(const QString& parameter, const QString& text, const std::function<bool(const QString&)>& equal);
    bool VerifiedRampWrite(const QString& parameter, float v, const QString& member);
    void EnableWatch(bool on);
    // The stop's pass: the command, its confirmation, and the watch started.
    QString SendStop(common::StopKey key);
    void QueueStop(common::StopKey key);
    void SendPendingStop(common::StopKey key);
    // Closes the port a close was asked for once no stop waits or runs.
    void CloseAfterStop();

    std::shared_ptr<serial::SerialLink> serialPort_;
    QTimer tmrStopDrive_;
    bool watchEnabled_ = false;
    bool manualWatch_ = false;
    bool stopPending_ = false;
    bool stopPassRunning_ = false;
    bool closeAfterStop_ = false;
    int atReferenceValue_ = 0;
    qint64 stopStartTick_ = 0;
    qint64 lowSinceTick_ = 0;
    float lowTime_ = 0;
    float watchFrequency_ = -1;
    bool speedAnswered_ = false;
    int refusal_ = -1;
};
