#pragma once
// The members of the drive link control that the drive operation uses. The main window's DriveControl
// is bound through DriveControlLink (drivecontrollink.h); tests may put a scripted link in its place.
#include <QString>
#include <cstdint>

namespace drive {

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
    virtual void SetRotateClockwise(bool on) = 0;
    virtual bool OpenSerialPort() = 0;
    // Reads parameter 100: true when it is 1.
    virtual bool FeedBackOn() = 0;

    // Parameter exchange: Parameter is a three-digit text, values are decimal texts.
    virtual void SetParameter(const QString& number) = 0;
    virtual void SetWriteValue(const QString& value) = 0;
    virtual QString WriteParameter() = 0;
    // The value read, empty when none was obtained.
    virtual QString ReadParameter() = 0;
    // The last non-empty result of ReadParameter.
    virtual QString Value() const = 0;

    // Verified writes of parameters 207 and 208.
    virtual void SetRampUpValue(float seconds) = 0;
    virtual void SetRampDownValue(float seconds) = 0;
};

}  // namespace drive
