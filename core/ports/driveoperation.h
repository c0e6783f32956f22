#pragma once
// Port of the drive operation (drive/): set-up at start-up, the parameter file, unsaved parameter
// changes, and what the test runs ask around a test. The defaults do nothing.
#include "core/ports/drivelink.h"

#include <QString>

#include <functional>

namespace ports {

class DriveOperation {
public:
    virtual ~DriveOperation() = default;
    virtual void SetupDrive() {}
    virtual void ReadDriveInfoFile(const QString& /*path*/) {}
    // The parameters' save question; false when the save failed (the action that asked stops).
    virtual bool CheckForChangesToDriveDatabase() { return true; }
    // WorkingDriveParameters = SavedDriveParameters (the drive page starts from the file values).
    virtual void CopySavedToWorking() {}
    // Stop ramp (parameter 210) and the ramp times before a test; nothing more is written once
    // `stopAsked` says a stop was asked.
    virtual void InitializeDrive(float /*rampUp*/, float /*rampDown*/, const std::function<bool()>& /*stopAsked*/) {}
    // Before a test moves the motor: the drive's speed scale (205, 202, speed feedback) read again from
    // the drive and kept; what moved is told. False, told, when the test must not start; false, untold,
    // when `stopAsked` became true during the reads.
    virtual bool ScaleCheckedBeforeMotion(const std::function<bool()>& /*stopAsked*/) { return true; }
    // While a test runs: the drive's speed scale (205, 202 and speed feedback) read again and followed
    // by its keeper. What moved, a line each ("205 Maximum Reference: 10000 RPM, was 4000 RPM"); empty
    // when nothing did or the drive gave no value. Opens no box (what the keeper tells goes after the
    // handlers and waits).
    virtual QString ScaleMovedDuringRun() { return {}; }
    // The motor's speed at an output frequency (Hz) of the drive, in the drive's own scale; below 0
    // while it cannot be told.
    virtual double SpeedOfOutputFrequency(double /*hz*/) const { return -1; }
    // Why no new speed can be commanded: the drive's speed scale cannot be used (the reason as its
    // keeper told it); empty while it can. A drive not usable is still connected: its motor is read,
    // shown and stopped.
    virtual QString NotUsable() const { return {}; }
    // The motor as the drive last told it (its one owner, drive::MotorState): unknown without a drive.
    virtual drive::MotorReading Motor() const { return {}; }
    // Told after each beat of the motor's reading (about four a second once the drive is set up, tests
    // or none): `beat` asks Motor() what the drive said. One listener; empty: none. `atRest`, asked
    // before the beat's poll: a stop's request holds the line, but where it says the run's motor is at
    // rest (the drive confirmed the stop, and the run is in its end).
    virtual void OnMotorBeat(std::function<void()> /*beat*/, std::function<bool()> /*atRest*/ = {}) {}
    // Told each new reading of the motor, as Motor() gives it (at the beat, or when announced at once
    // below): what shows, stores and judges the motor's speed takes it from here. One listener; empty: none.
    virtual void OnMotorReading(std::function<void(const drive::MotorReading&)> /*reading*/) {}
    // A reply just came (the stop's own poll): its reading is announced now, not at the next beat.
    virtual void AnnounceMotor() {}
    // The oil pump on output 1: on then wait, or wait then off (window events run during the wait).
    // Off: the wait ends as soon as `keepOn` holds, and the pump then stays on. True when the pump
    // was switched as asked.
    virtual bool OilPump(bool /*on*/, float /*seconds*/, const std::function<bool()>& /*keepOn*/ = {}) { return true; }
    // A download or upload of the drive's parameters is under way.
    virtual bool TransferRunning() const { return false; }
    // Exit was clicked while a transfer runs: the transfer shows at once that it was seen (sets a flag).
    virtual void ExitAskedDuringTransfer() {}
    // The operator answered Yes to leaving during the transfer: it stops before its next parameter.
    virtual void LeaveDuringTransfer() {}
    // The leave was called off after that Yes (a save question answered Cancel): the transfer goes on.
    virtual void StayDuringTransfer() {}
};

}  // namespace ports
