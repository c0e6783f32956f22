#pragma once
// The drive operation as the main window calls it at start-up, on page changes and at exit: the
// drive subsystem bound to the window's drive link, INI control and drive tree.
#include "core/ports/driveoperation.h"
#include "drive/driveoperation.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class Cordalis;
class DriveControl;

class DrivePort : public ports::DriveOperation {
public:
    // selectedNodeText: text of the node selected in the drive page's tree.
    DrivePort(DriveControl& drive, Cordalis& ini, std::function<QString()> selectedNodeText);

    void SetupDrive() override;
    void ReadDriveInfoFile(const QString& path) override;
    bool CheckForChangesToDriveDatabase() override;
    void CopySavedToWorking() override;
    void InitializeDrive(float rampUp, float rampDown, const std::function<bool()>& stopAsked) override {
        Operation().InitializeDrive(rampUp, rampDown, stopAsked);
    }
    bool OilPump(bool on, float seconds, const std::function<bool()>& keepOn = {}) override {
        return Operation().OilPump(on, seconds, keepOn);
    }
    bool ScaleCheckedBeforeMotion(const std::function<bool()>& stopAsked) override {
        return Operation().CheckBeforeMotion(stopAsked);
    }
    QString ScaleMovedDuringRun() override { return Operation().Scale().CheckDuringRun(); }
    double SpeedOfOutputFrequency(double hz) const override { return op_ ? op_->Scale().SpeedOfFrequency(hz) : -1; }
    QString NotUsable() const override { return op_ ? op_->Scale().NotUsable() : QString(); }
    drive::MotorReading Motor() const override { return op_ ? op_->Motor().Latest() : drive::MotorReading{}; }
    // Kept until the operation is made, then handed to its motor state.
    void OnMotorBeat(std::function<void()> beat, std::function<bool()> atRest = {}) override;
    void OnMotorReading(std::function<void(const drive::MotorReading&)> reading) override;
    void AnnounceMotor() override {
        if (op_) op_->Motor().Announce();
    }
    bool TransferRunning() const override { return drive::DriveTransfer::AnyRunning(); }
    void ExitAskedDuringTransfer() override { drive::DriveTransfer::ExitAsked(); }
    void LeaveDuringTransfer() override { drive::DriveTransfer::Leave(); }
    void StayDuringTransfer() override { drive::DriveTransfer::Stay(); }

    // The operation over the drive link and INI control, made at its first use.
    drive::DriveOperation& Operation();
    // The start-up's words for a parameter file's 205 that is not the one the drive holds.
    static QString HeldNoteText(double file205, const QString& note);

private:
    QPointer<DriveControl> drive_;
    QPointer<Cordalis> ini_;
    std::function<QString()> selectedNodeText_;
    std::unique_ptr<drive::DriveOperation> op_;
    std::function<void()> motorBeat_;
    std::function<bool()> motorAtRest_;
    std::function<void(const drive::MotorReading&)> motorReading_;
};
