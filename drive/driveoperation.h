#pragma once
// The main window's drive procedures: the drive link's set-up at start-up, the stop ramp and ramp
// times written before a cycle test, the oil pump, and the drive page's transfer commands.
#include "core/ports/drivelink.h"
#include "drive/drivetransfer.h"
#include "drive/motorstate.h"
#include "drive/speedscale.h"

#include <cstdint>
#include <functional>
#include <memory>

class Cordalis;
class DriveControl;

namespace drive {

class DriveOperation {
public:
    struct Hooks {
        // Closes the start-up splash window when it is still shown.
        std::function<void()> UnloadSplash;
        // Switches a board output (index 0..3; state 0 on, -1 off). Default: the board module.
        std::function<void(int16_t index, int16_t state)> SetDigitalOutput;
        // The drive page's tree and list.
        DriveTransfer::Hooks page;
    };

    // Binds the main window's drive link and INI control (kept as basMorvanel::DriveParamsIniControl).
    DriveOperation(DriveControl& drive, Cordalis& ini, Hooks hooks = {});
    // Over any drive link (tests).
    DriveOperation(DriveLink& link, Hooks hooks = {});
    ~DriveOperation();
    DriveOperation(const DriveOperation&) = delete;
    DriveOperation& operator=(const DriveOperation&) = delete;

    // Start-up: hands the settings to the drive link, opens the port, reads the feedback switch,
    // parameter 202 and the maximum reference 205. Leaves DriveHookedUp and the link's DriveConnected
    // true only when the port opened and the drive gave a value for 202; without a usable 205 the drive
    // is connected but not usable (its motor read and stopped, no speed commanded). Speeds go out
    // in the drive's scale (205 is 100 %); a 205 below MaxRPM lowers the working MaxRPM to it, told.
    void SetupDrive();
    // Before a cycle test: StopRampTime into parameter 210, then the ramp times of the cycle
    // configuration in force (verified writes of 207 and 208); nothing more once a stop is asked.
    void InitializeDrive(float rampUpTime, float rampDownTime, const std::function<bool()>& stopAsked = {});
    // Output 1: on then wait, or wait then off. Window events run during the wait, which ends early
    // when the program unloads (FormUnloading). Off: the wait ends too as soon as `keepOn` holds (a
    // motor found turning meanwhile), and the pump then stays on, held: false. True when the pump
    // was switched as asked.
    bool OilPump(bool StateOfPump, float TimeOnBeforeReturn, const std::function<bool()>& keepOn = {});

    // The keeper of the drive's speed scale and the working MaxRPM.
    SpeedScale& Scale() { return scale_; }
    // The owner of the motor's state as the drive tells it; its beat runs once the drive is set up.
    MotorState& Motor() { return motor_; }
    // The start's gate, before a test moves the motor: the motor at rest as the drive tells it now
    // (asked, and waited for up to kRestReadingMs while the line is held), then the speed scale
    // checked (SpeedScale::CheckBeforeMotion). False, told, when the test must not start: the drive
    // says the motor turns, or does not say; false, untold, when `stopAsked` became true meanwhile.
    bool CheckBeforeMotion(const std::function<bool()>& stopAsked = {});
    static constexpr qint64 kRestReadingMs = 1500;

    // The drive page's transfer commands.
    DriveTransfer& Transfer() { return transfer_; }
    void DownloadAllGroupParameters() { transfer_.DownloadAllGroupParameters(); }
    void DownloadGroupParameters() { transfer_.DownloadGroupParameters(); }
    void UploadAllGroupParameters() { transfer_.UploadAllGroupParameters(); }
    void UploadGroupParameters() { transfer_.UploadGroupParameters(); }

private:
    void ShowCritical(const QString& text);
    void ShowMessage(const QString& text, int icon);
    // Parameter 205 read and made the link's scale (see SetupDrive).
    void TakeMaximumReference();
    // The first half of the start's gate: true when the drive says the motor is at rest.
    bool MotorAtRestBeforeMotion(const std::function<bool()>& stopAsked);

    std::unique_ptr<DriveLink> owned_;
    DriveLink& link_;
    Hooks hooks_;
    SpeedScale scale_;
    DriveTransfer transfer_;
    MotorState motor_;
};

}  // namespace drive
