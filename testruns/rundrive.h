#pragma once
// The drive link members the test runs use, and their binding to the main window's DriveControl. The
// runs talk to the drive only through RunDrive, so tests put a scripted drive in its place.
#include <QPointer>
#include <QString>
#include <cstdint>

class DriveControl;

namespace testruns {

class RunDrive {
public:
    virtual ~RunDrive() = default;
    virtual bool DriveConnected() = 0;
    // No exchange on the serial line is in progress.
    virtual bool DriveReady() = 0;
    virtual void SetHighPriorityRequest(bool on) = 0;
    virtual bool StopDriveRequest() = 0;
    virtual void SetStopDriveRequest(bool on) = 0;
    virtual void SetRPM(const QString& rpm) = 0;
    virtual void ChangeRPM() = 0;
    // Each read asks the drive.
    virtual bool AtReference() = 0;
    virtual void SetAtReference(bool on) = 0;
    // Sends the stop command; the drive's stop watch then sets Stopped or NotResponding.
    virtual void StopDrive() = 0;
    virtual bool Stopped() = 0;
    virtual bool NotResponding() = 0;
    virtual void SetNotResponding(bool on) = 0;
    // Verified writes of the ramp times (seconds).
    virtual void SetRampUpValue(float seconds) = 0;
    virtual void SetRampDownValue(float seconds) = 0;
    // The drive's actual speed in whole RPM (0 when it gave none).
    virtual int32_t CurrentRPM() = 0;
    // Writes a drive parameter ("210", "10"); the reply is not used.
    virtual void WriteParameter(const QString& number, const QString& value) = 0;
};

// The window's DriveControl. A member that fails on the serial line counts as no answer (false, 0);
// a deleted control reads as not connected.
class DriveControlRunDrive : public RunDrive {
public:
    explicit DriveControlRunDrive(DriveControl* drive);

    bool DriveConnected() override;
    bool DriveReady() override;
    void SetHighPriorityRequest(bool on) override;
    bool StopDriveRequest() override;
    void SetStopDriveRequest(bool on) override;
    void SetRPM(const QString& rpm) override;
    void ChangeRPM() override;
    bool AtReference() override;
    void SetAtReference(bool on) override;
    void StopDrive() override;
    bool Stopped() override;
    bool NotResponding() override;
    void SetNotResponding(bool on) override;
    void SetRampUpValue(float seconds) override;
    void SetRampDownValue(float seconds) override;
    int32_t CurrentRPM() override;
    void WriteParameter(const QString& number, const QString& value) override;

private:
    QPointer<DriveControl> drive_;
};

}  // namespace testruns
