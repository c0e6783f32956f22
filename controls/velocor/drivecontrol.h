#pragma once
// DriveControl: the drive link control. It owns the serial line to the frequency converter and
// speaks the FC telegram protocol: speed references, stop with confirmation and stop watch,
// parameter reads and writes, status flags and readings. Its properties and flags live in one
// library-wide link state, shared by every instance.
//
// Errors of the serial line and conversion errors (RPM not a number, MaxRPM 0) leave the members
// that exchange with the drive as common::VbError; callers catch them.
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

class DriveControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString CommPort READ commPort WRITE setCommPort)
    Q_PROPERTY(QString DriveAddress READ driveAddress WRITE setDriveAddress)
    Q_PROPERTY(bool DriveConnected READ driveConnected WRITE setDriveConnected)
    Q_PROPERTY(QString Value READ value WRITE setValue)
    Q_PROPERTY(QString ReturnWriteValue READ returnWriteValue WRITE setReturnWriteValue)
    Q_PROPERTY(QString RPM READ rpm WRITE setRPM)
    Q_PROPERTY(DriveType DriveType READ driveType WRITE setDriveType)
    Q_PROPERTY(bool DriveStatus READ driveStatus WRITE setDriveStatus)
    Q_PROPERTY(bool Stopped READ stopped)
    Q_PROPERTY(QString WriteValue READ writeValue WRITE setWriteValue)
    Q_PROPERTY(QString Parameter READ parameter WRITE setParameter)
    Q_PROPERTY(bool TimerOk READ timerOk WRITE setTimerOk)
    Q_PROPERTY(bool TorqueOk READ torqueOk WRITE setTorqueOk)
    Q_PROPERTY(bool VoltageOk READ voltageOk WRITE setVoltageOk)
    Q_PROPERTY(bool TemperatureOk READ temperatureOk WRITE setTemperatureOk)
    Q_PROPERTY(bool Running READ running WRITE setRunning)
    Q_PROPERTY(bool RotateClockwise READ rotateClockwise WRITE setRotateClockwise)
    Q_PROPERTY(bool BusControl READ busControl WRITE setBusControl)
    Q_PROPERTY(int AtReferenceValue READ atReferenceValue WRITE setAtReferenceValue)
    Q_PROPERTY(float Frequency READ frequency WRITE setFrequency)
    Q_PROPERTY(bool AtReference READ atReference WRITE setAtReference)
    Q_PROPERTY(bool Warning READ warning WRITE setWarning)
    Q_PROPERTY(bool Fault READ fault WRITE setFault)
    Q_PROPERTY(bool VLTReady READ vltReady WRITE setVLTReady)
    Q_PROPERTY(bool ControlReady READ controlReady WRITE setControlReady)
    Q_PROPERTY(bool FrequencyOk READ frequencyOk WRITE setFrequencyOk)
    Q_PROPERTY(float RampUpValue READ rampUpValue WRITE setRampUpValue)
    Q_PROPERTY(float RampDownValue READ rampDownValue WRITE setRampDownValue)
    Q_PROPERTY(bool FeedBackOn READ feedBackOn WRITE setFeedBackOn)
    Q_PROPERTY(int CurrentRPM READ currentRPM WRITE setCurrentRPM)
    Q_PROPERTY(short MaxRPM READ maxRPM WRITE setMaxRPM)
    Q_PROPERTY(float Current READ current WRITE setCurrent)
    Q_PROPERTY(float HeatSinkTemp READ heatSinkTemp WRITE setHeatSinkTemp)
    Q_PROPERTY(float HorsePower READ horsePower WRITE setHorsePower)
    Q_PROPERTY(float Voltage READ voltage WRITE setVoltage)
    Q_PROPERTY(float SpeedRPMdelta READ speedRPMdelta WRITE setSpeedRPMdelta)
    Q_PROPERTY(bool DriveReady READ driveReady WRITE setDriveReady)
    Q_PROPERTY(bool HighPriorityRequest READ highPriorityRequest WRITE setHighPriorityRequest)
    Q_PROPERTY(bool StopDriveRequest READ stopDriveRequest WRITE setStopDriveRequest)
    Q_PROPERTY(bool NotResponding READ notResponding WRITE setNotResponding)
    // False after a verified write (ramp times, feedback switch) that the drive did not confirm.
    Q_PROPERTY(bool WriteVerified READ writeVerified)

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
    Q_INVOKABLE void GetCurrentRPM();
    Q_INVOKABLE QVariant ReadDrive(QString& sParameter);
    Q_INVOKABLE void ReadDriveStatus();
    Q_INVOKABLE QString ReadParameter();
    Q_INVOKABLE QVariant WriteDrive(QString& sParameter, QString& sWriteValue);
    Q_INVOKABLE QString WriteParameter();
    Q_INVOKABLE QString ChangeRPM();
    Q_INVOKABLE QString StopDrive();
    Q_INVOKABLE bool OpenSerialPort();
    Q_INVOKABLE bool CloseSerialPort();

    // Properties (getters lower-case, setters set...; the property names are the members').
    QString commPort() const;
    void setCommPort(const QString& v);
    QString driveAddress() const;
    void setDriveAddress(const QString& v);
    bool driveConnected() const;
    void setDriveConnected(bool v);
    QString value() const;
    void setValue(const QString&) {}
    QString returnWriteValue() const;
    void setReturnWriteValue(const QString&) {}
    QString rpm() const;
    void setRPM(const QString& v);
    DriveType driveType() const;
    void setDriveType(DriveType v);
    bool driveStatus() const { return false; }
    void setDriveStatus(bool) {}
    bool stopped() const;
    QString writeValue() const;
    void setWriteValue(const QString& v);
    QString parameter() const;
    void setParameter(const QString& v);
    bool timerOk() const;
    void setTimerOk(bool) {}
    bool torqueOk() const;
    void setTorqueOk(bool) {}
    bool voltageOk() const;
    void setVoltageOk(bool) {}
    bool temperatureOk() const;
    void setTemperatureOk(bool) {}
    bool running() const;
    void setRunning(bool) {}
    bool rotateClockwise() const;
    void setRotateClockwise(bool v);
    bool busControl() const;
    void setBusControl(bool) {}
    int atReferenceValue() const { return atReferenceValue_; }
    void setAtReferenceValue(int) {}
    float frequency() const;
    void setFrequency(float) {}
    bool atReference();  // runs the at-reference test
    void setAtReference(bool v);
    bool warning() const;
    void setWarning(bool) {}
    bool fault() const;
    void setFault(bool) {}
    bool vltReady() const;
    void setVLTReady(bool) {}
    bool controlReady() const;
    void setControlReady(bool) {}
    bool frequencyOk() const;
    void setFrequencyOk(bool) {}
    float rampUpValue() const { return 0; }
    void setRampUpValue(float v);  // verified write of parameter 207
    float rampDownValue() const { return 0; }
    void setRampDownValue(float v);  // verified write of parameter 208
    bool feedBackOn();  // reads parameter 100
    void setFeedBackOn(bool v);  // verified switch of parameter 100 (and 415, 327, 328, 205)
    int currentRPM();
    void setCurrentRPM(int) {}
    short maxRPM() const;
    void setMaxRPM(short v);
    float current();
    void setCurrent(float) {}
    float heatSinkTemp();
    void setHeatSinkTemp(float) {}
    float horsePower();
    void setHorsePower(float) {}
    float voltage();
    void setVoltage(float) {}
    float speedRPMdelta() const;
    void setSpeedRPMdelta(float v);
    bool driveReady() const;
    void setDriveReady(bool) {}
    bool highPriorityRequest() const;
    void setHighPriorityRequest(bool v);
    bool stopDriveRequest() const;
    void setStopDriveRequest(bool v);
    bool notResponding() const;
    void setNotResponding(bool v);
    bool writeVerified() const;

    // The constituent serial control.
    serial::SerialLink& SerialPort() { return *serialPort_; }
    // The stop watch: its timer, whether it runs, and one tick. With a manual watch the timer never
    // starts by itself; the caller (a test on a fake clock) calls the tick.
    QTimer& tmrStopDrive() { return tmrStopDrive_; }
    bool StopWatchRunning() const { return watchEnabled_; }
    void SetManualStopWatch(bool manual) { manualWatch_ = manual; }
    void tmrStopDrive_Timer();

signals:
    void propertyChanged(const QString& member);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool PortReady() const;
    void Store(const QString& member);
    QString ReadText(const QString& parameter);
    QString WriteText(const QString& parameter, const QString& value);
    bool VerifyLoop(const QString& parameter, const QString& text, const std::function<bool(const QString&)>& equal);
    bool VerifiedRampWrite(const QString& parameter, float v, const QString& member);
    void EnableWatch(bool on);

    std::shared_ptr<serial::SerialLink> serialPort_;
    QTimer tmrStopDrive_;
    bool watchEnabled_ = false;
    bool manualWatch_ = false;
    int atReferenceValue_ = 0;
    qint64 stopStartTick_ = 0;
    qint64 lowSinceTick_ = 0;
    float lowTime_ = 0;
};
