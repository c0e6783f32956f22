/*
 * Forwards the test runs' drive requests to the window's DriveControl. Each member first checks
 * that the control still exists, and without one a query gives false or 0 and a command does
 * nothing. Calls wrapped in Guard also turn a common::VbError into that same quiet result, while
 * the unwrapped ones let an exception through to the run.
 */
#include "testruns/rundrive.h"

#include "common/vberror.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"

namespace testruns {

namespace {
// Runs an exchange; a failure of the serial line leaves the fallback.
template <typename F, typename T>
T Guard(F&& f, T fallback) {
    try {
        return f();
    } catch (const common::VbError&) {
        // Other exception types are not caught here and pass on to the caller.
        return fallback;
    }
}
template <typename F>
void Guard(F&& f) {
    try {
        f();
    } catch (const common::VbError&) {
    }
}
}  // namespace

// Not owned: the QPointer turns null when the control is destroyed, hence the test in every
// member.
DriveControlRunDrive::DriveControlRunDrive(DriveControl* drive) : drive_(drive) {}

bool DriveControlRunDrive::DriveConnected() { return drive_ && drive_->DriveConnected(); }
// Ready also means no exchange holds the line (the stop watch's polls among them): a stop command
// given then would be dropped by the control.
bool DriveControlRunDrive::DriveReady() {
    return drive_ && drive_->DriveReady() && !basMorvanelSerial::ExchangeInProgress();
}
void DriveControlRunDrive::SetHighPriorityRequest(bool on) {
    if (drive_) drive_->setHighPriorityRequest(on);
}
bool DriveControlRunDrive::StopDriveRequest() { return drive_ && drive_->StopDriveRequest(); }
void DriveControlRunDrive::SetStopDriveRequest(bool on) {
    if (drive_) drive_->setStopDriveRequest(on);
}
void DriveControlRunDrive::SetRPM(const QString& rpm) {
    if (drive_) Guard([&] { drive_->setRPM(rpm); });
}
void DriveControlRunDrive::ChangeRPM() {
    if (drive_) Guard([&] { drive_->ChangeRPM(); });
}
bool DriveControlRunDrive::AtReference() {
    // False can mean not at reference, no control or a failed read; the caller cannot tell which.
    return drive_ && Guard([&] { return drive_->AtReference(); }, false);
}
void DriveControlRunDrive::SetAtReference(bool on) {
    if (drive_) drive_->setAtReference(on);
}
void DriveControlRunDrive::StopDrive() {
    // A failed send is swallowed, so returning from here does not prove that the command went out.
    if (drive_) Guard([&] { drive_->StopDrive(); });
}
bool DriveControlRunDrive::Stopped() { return drive_ && drive_->Stopped(); }
bool DriveControlRunDrive::NotResponding() { return drive_ && drive_->NotResponding(); }
void DriveControlRunDrive::SetNotResponding(bool on) {
    if (drive_) drive_->setNotResponding(on);
}
void DriveControlRunDrive::SetRampUpValue(float seconds) {
    if (drive_) Guard([&] { drive_->setRampUpValue(seconds); });
}
void DriveControlRunDrive::SetRampDownValue(float seconds) {
    if (drive_) Guard([&] { drive_->setRampDownValue(seconds); });
}
int32_t DriveControlRunDrive::CurrentRPM() {
    // 0 is also the result without a control or after a failed read, so it alone does not prove
    // the motor is at rest.
    return drive_ ? Guard([&] { return static_cast<int32_t>(drive_->CurrentRPM()); }, 0) : 0;
}
void DriveControlRunDrive::WriteParameter(const QString& number, const QString& value) {
    if (!drive_) return;
    // One Guard spans all three calls: if setting the number or the value throws, the write is
    // skipped and no half-set parameter goes out.
    Guard([&] {
        drive_->setParameter(number);
        drive_->setWriteValue(value);
        drive_->WriteParameter();
    });
}

}  // namespace testruns
