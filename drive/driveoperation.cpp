#include "drive/driveoperation.h"

#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/drivecontrollink.h"
#include "core/driveinitialize.h"
#include "drive/driveparameters.h"

#include "common/clock.h"
#include "common/eventwait.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <cmath>

namespace drive {

namespace {

// DriveDescription 0, 1, 2 -> Allen_Bradley, VLT_3000, VLT_5000; -1 for any other value.
int DriveTypeOfDescription(int16_t description) {
    static constexpr int kTypes[] = {2, 0, 1};
    return description >= 0 && description <= 2 ? kTypes[description] : -1;
}

}  // namespace

DriveOperation::DriveOperation(DriveControl& drive, Cordalis& ini, Hooks hooks)
    : owned_(std::make_unique<DriveControlLink>(drive)), link_(*owned_), hooks_(std::move(hooks)), scale_(link_),
      transfer_(link_, hooks_.page, &scale_), motor_(link_, scale_) {
    basMorvanel::DriveParamsIniControl = &ini;
    scale_.tell = [this](const QString& text, int icon) { ShowMessage(text, icon); };
}

DriveOperation::DriveOperation(DriveLink& link, Hooks hooks)
    : link_(link), hooks_(std::move(hooks)), scale_(link_), transfer_(link_, hooks_.page, &scale_), motor_(link_, scale_) {
    scale_.tell = [this](const QString& text, int icon) { ShowMessage(text, icon); };
}

DriveOperation::~DriveOperation() = default;

void DriveOperation::ShowCritical(const QString& text) { ShowMessage(text, dialogs::vbCritical); }

void DriveOperation::ShowMessage(const QString& text, int icon) {
    if (hooks_.UnloadSplash) hooks_.UnloadSplash();
    dialogs::MsgBox(text, dialogs::vbOKOnly + icon, basMorvanel::AppTitle);
}

void DriveOperation::SetupDrive() {
    using namespace basMorvanel;
    if (!DriveHookedUp) return;
    const int type = DriveTypeOfDescription(DriveDescription);
    if (type >= 0) link_.SetDriveType(type);
    link_.SetCommPort(CommPort);
    link_.SetDriveAddress(DriveType);
    link_.SetDriveConnected(DriveHookedUp);
    link_.SetSpeedRPMdelta(SpeedRPMDelta);
    scale_.Begin(MaxRPM);
    link_.SetRotateClockwise(!ReverseDriveDirection);
    if (!link_.DriveConnected()) return;
    // The start-up's reads take each reply as it comes: nothing here is paced by the exchanges.
    struct Prompt {
        DriveLink& link;
        explicit Prompt(DriveLink& l) : link(l) { link.SetPromptReplies(true); }
        ~Prompt() { link.SetPromptReplies(false); }
    } prompt(link_);

    if (!link_.OpenSerialPort()) {
        DriveHookedUp = false;
        link_.SetDriveConnected(false);
        ShowCritical(QStringLiteral("Comm Port invalid or in use by another device!\r\nPlease check and run software again."));
        return;
    }
    // From here on the motor is read whatever runs, the set-up's own boxes included: a motor left
    // turning is seen, told and stopped at once.
    motor_.Start();

    scale_.FeedbackConfirmed(link_.FeedBackOn());
    if (!scale_.FeedbackOn())
        ShowCritical(QStringLiteral("Drive Feedback is turned off or drive\r\ncommunication is down."));

    // Parameter 202 from this read only: Value would still hold an earlier reply when this one fails.
    link_.SetParameter(QStringLiteral("202"));
    const QString maxFrequency = link_.ReadParameter();
    if (!maxFrequency.isEmpty()) {
        scale_.FrequencyConfirmed(maxFrequency);
    } else {
        DriveHookedUp = false;
        link_.SetDriveConnected(false);
        return;
    }
    TakeMaximumReference();
}

void DriveOperation::TakeMaximumReference() {
    // Speeds go out in the drive's scale (a reference of 100 % is its 205), whatever MaxRPM says: the
    // reply reaches the keeper through the link. No answer: the drive may hold any scale, so it is not used.
    const int before = scale_.Replies();
    link_.SetParameter(QStringLiteral("205"));
    link_.ReadParameter();
    if (scale_.Replies() == before && link_.DriveConnected()) scale_.NotTold();
}

bool DriveOperation::CheckBeforeMotion(const std::function<bool()>& stopAsked) {
    if (!MotorAtRestBeforeMotion(stopAsked)) return false;
    return scale_.CheckBeforeMotion(stopAsked);
}

bool DriveOperation::MotorAtRestBeforeMotion(const std::function<bool()>& stopAsked) {
    // Only what the drive says from now on counts: the motor may have been started at its keypad
    // since the last reading.
    const qint64 since = common::TickCount();
    bool told = motor_.Ask();
    // A line held by another exchange: the reading's beat asks again meanwhile.
    if (!told) {
        const auto newer = [&] { return motor_.Latest().tick > since; };
        common::WaitForEvents(kRestReadingMs, [&] { return newer() || (stopAsked && stopAsked()); });
        told = newer();
    }
    if (stopAsked && stopAsked()) return false;
    const MotorReading m = motor_.Latest();
    if (!told) {
        ShowMessage(QStringLiteral("The drive does not tell whether the motor turns: no test starts until it does.") +
                        QStringLiteral("\r\n") + QStringLiteral("Check the line to the drive, then start again."),
                    dialogs::vbCritical);
        return false;
    }
    if (m.Turning()) {
        ShowMessage(QStringLiteral("The drive reports the motor turning at %1 RPM: no test starts until it is at rest.")
                            .arg(std::lround(m.rpm)) +
                        QStringLiteral("\r\n") + QStringLiteral("It is being stopped; start again once it is at rest."),
                    dialogs::vbExclamation);
        return false;
    }
    return true;
}

void DriveOperation::InitializeDrive(float rampUpTime, float rampDownTime, const std::function<bool()>& stopAsked) {
    drive::InitializeDrive(link_, rampUpTime, rampDownTime, stopAsked);
}

bool DriveOperation::OilPump(bool StateOfPump, float TimeOnBeforeReturn, const std::function<bool()>& keepOn) {
    const auto setOutput = [this](int16_t state) {
        if (hooks_.SetDigitalOutput) hooks_.SetDigitalOutput(1, state);
        else basAnalogDriver::SetDigitalOutput(1, state);
    };
    // The run holds the pump from its start to the end of its run-on: no output's timing takes it.
    if (StateOfPump) {
        basAnalogDriver::HoldOilPump(true);
        setOutput(basAnalogDriver::kOutputOn);
    }
    // The run-on ends at once when the program unloads: the pump goes off before the board closes.
    // A motor found turning meanwhile ends it too, with the pump left on: it is not switched off
    // for a moment under that motor.
    const auto keptOn = [&] { return !StateOfPump && keepOn && keepOn(); };
    if (TimeOnBeforeReturn > 0)
        common::WaitForEvents(static_cast<qint64>(std::ceil(TimeOnBeforeReturn * 1000.0)),
                              [&] { return basMorvanel::FormUnloading || keptOn(); });
    if (StateOfPump) return true;
    if (keptOn()) return false;
    basAnalogDriver::HoldOilPump(false);
    setOutput(basAnalogDriver::kOutputOff);
    return true;
}

}  // namespace drive
