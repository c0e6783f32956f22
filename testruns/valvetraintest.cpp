// The valve-train test: the starter, one step (speed, reference, collection), the encoder-clocked
// collection and its processing, the baseline's range check and the valve-train data file.
#include "testruns/testrunsubsystem.h"

#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "records/valvetrainfile.h"
#include "testruns/valvetraintoolbox.h"
#include "testruns/vttrace.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>

namespace testruns {

using namespace basMorvanel;

namespace {
constexpr int kMinimumSamples = 3600;

records::SampleProcessor::Settings ProcessingOf(const records::ValveTrainInfo& info) {
    records::SampleProcessor::Settings s;
    s.encoderResolution = info.EncoderResolution;
    s.pointsDrop = info.NumberPointsDrop;
    s.cyclesToAverage = info.NumberCyclesToAverage;
    s.smoothingNumber = info.SmoothingNumber;
    s.type = info.Type;
    s.invertSignal = info.InvertSignal;
    return s;
}

int16_t StepRPM(const records::ValveTrainConfiguration& cfg, int i) {
    return i >= 1 && i < static_cast<int>(cfg.stepRPM.size()) ? cfg.stepRPM[static_cast<size_t>(i)] : 0;
}
}  // namespace

void TestRunSubsystem::ValveTrainTest() {
    if (!drive_.DriveConnected() && !ValveTrainOnlyNoDrive) return;
    const RunScope scope(runDepth_);
    BeginRun();
    if (!ScaleCheckedAtStart()) return;
    TellDataAtStart(false);
    // Stop is offered from the start; the steps once the first one has run.
    if (vtToolbox_) vtToolbox_->TestStarting();
    auto& info = ValveTrain().info;
    // A fresh test: no step done, no samples of an earlier test left in the columns.
    info.NumberStepsComplete = 0;
    st_.ValveTrainData.Clear();
    st_.ValveTrainVelocityData.Clear();
    bool pumpWaited = true;
    if (!ValveTrainOnlyNoDrive) {
        // The first drive call of the test.
        drive_.SetParameter(QStringLiteral("210"));
        drive_.SetWriteValue(QString::number(StopRampTime));
        drive_.WriteParameter();
        SetRamps(info.RampUpTime, info.RampDownTime);
        if (!StopAsked()) drive_.SetHighPriorityRequest(true);
        pumpWaited = PumpOnAndWait();
    }
    st_.ValveTrainStepIndex = 1;
    st_.Processor.StartBaseline();
    st_.RangeCheckOn = true;
    if (pumpWaited) ChangeDriveSpeed();
    DebugMessage(QStringLiteral("Changed Drive Speed"), 2);
    if (vtToolbox_ && !StopAsked()) vtToolbox_->InitializeToolBox();
    DebugMessage(QStringLiteral("Initialize Tool box"), 2);
}

void TestRunSubsystem::NormalValveTrainChangeDriveSpeed() {
    DebugMessage(QStringLiteral("Start Change Speed"), 2);
    shell_.StopTimer(core::ShellTimer::ChangeRPM);
    auto& info = ValveTrain().info;
    if (st_.ValveTrainStepIndex == info.NumberOfSteps + 1) return;
    if (!ValveTrainOnlyNoDrive) {
        // The stepping pass looked at the stop; nothing has run since.
        drive_.SetReferenceRPM(QString::number(StepRPM(ValveTrain(), st_.ValveTrainStepIndex)));
        drive_.ChangeRPM();
        MotorCommanded();
        StepSent(st_.ValveTrainStepIndex);
        NoteCommand();
        DebugMessage(QStringLiteral("Changed RPM Value"), 2);
        drive_.SetHighPriorityRequest(false);
        if (!WaitForReference(std::max(info.RampUpTime, info.RampDownTime))) return;
        DebugMessage(QStringLiteral("Drive At reference"), 2);
    }
    if (StopAsked()) return;
    const bool collected = CollectValveTrainData(false) && (!info.DoVelocity || CollectValveTrainData(true));
    DebugMessage(QStringLiteral("Collected Data"), 2);
    live_.ReadInputs();
    DebugMessage(QStringLiteral("Read Digital Inputs"), 2);
    // A step whose collection was not taken does not count as done.
    if (!collected || StopAsked()) return;
    if (vtToolbox_) vtToolbox_->StepReached();
    DebugMessage(QStringLiteral("Enabled Tool Box"), 2);
    // The steps collected, not the step in hand: the test moves one step at a time, so steps 1 to the
    // highest collected each hold a column, also after Prev took the test back down.
    info.NumberStepsComplete = static_cast<int16_t>(std::max<int>(info.NumberStepsComplete, st_.ValveTrainStepIndex));
}

bool TestRunSubsystem::CollectDataAgain() {
    if (!StepMayBeAsked() || StopAsked()) return false;
    const RunScope scope(runDepth_);
    const StepScope collecting(*this);
    if (st_.ValveTrainStepIndex == 1) st_.Processor.StartBaseline();
    if (CollectValveTrainData(false) && ValveTrain().info.DoVelocity) CollectValveTrainData(true);
    return TestRunning() && !StopAsked();
}

bool TestRunSubsystem::CollectValveTrainData(bool useVelocityChannel) {
    if (!AnalogDriversReady) return !StopAsked();
    const auto& info = ValveTrain().info;
    const int16_t channel = useVelocityChannel ? info.VelSignal : info.Signal;
    const int32_t count = std::max<int32_t>(0, info.NumberOfSamplesToCollect);
    const std::vector<int16_t> raw =
        live_.EncoderSamples(count, channel);
    st_.AnalogValues.assign(static_cast<size_t>(count) + 1, 0.0f);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(raw.size()); ++i)
        st_.AnalogValues[static_cast<size_t>(i)] = records::CountFromRawWord(raw[static_cast<size_t>(i)]);
    // An acquisition cut short (a board time-out, a stop meanwhile) is never averaged, kept or drawn.
    if (static_cast<int32_t>(raw.size()) < count || StopAsked()) return false;
    const auto s = ProcessingOf(info);
    if (count >= kMinimumSamples) {
        st_.Processor.SetupAverages(st_.AnalogValues, count, s);
        st_.Processor.CenterHighPoint(s, st_.ValveTrainStepIndex, st_.ValveTrainData,
                                      useVelocityChannel ? st_.ValveTrainVelocityData : st_.ValveTrainData);
    }
    if (useVelocityChannel) return true;
    if (st_.ValveTrainStepIndex == 1 && count >= kMinimumSamples && st_.RangeCheckOn) FindShiftValue();
    if (StopAsked()) return false;
    DrawValveTrainTrace(st_.ValveTrainStepIndex == 1);
    return true;
}

void TestRunSubsystem::FindShiftValue() {
    const auto s = ProcessingOf(ValveTrain().info);
    if (!st_.Processor.LiveRangeSearchFails(s) || stop_.HoldsLine()) return;
    const QString text = QStringLiteral("The Data Failed Range Checking! Do you wish") + QStringLiteral("\r\n") +
                         QStringLiteral("to shut off Range Checking for this test?") + QStringLiteral("\r\n") +
                         QStringLiteral(" It will be turned back on for the next test.");
    if (dialogs::MsgBox(text, dialogs::vbYesNoCancel | dialogs::vbQuestion, AppTitle) == dialogs::vbYes)
        st_.RangeCheckOn = false;
}

bool TestRunSubsystem::SaveValveTrainFile() {
    saveError_.clear();
    DebugMessage(QStringLiteral("Start Save ValveTrain"), 2);
    if (LastValveTrainDataDirectory.isEmpty() || TestFileName.isEmpty()) {
        DebugMessage(QStringLiteral("End Save ValveTrain"), 2);
        return false;
    }
    const records::CheckInfo check = CheckRecord(false);
    // The header as the file takes it (stamped, the last column's index) goes into force only once
    // written: a write that failed leaves the count whole for the next try.
    records::ValveTrainInfo header = ValveTrain().info;
    const std::vector<int16_t>& table = ValveTrain().stepRPM;
    records::ValveTrainFile file =
        records::ValveTrainFileOfTest(header, check, StoredStepRPMs(table, static_cast<int>(table.size()) - 1), st_.ValveTrainData,
                                       st_.ValveTrainVelocityData, QDateTime::currentDateTime());
    DebugMessage(QStringLiteral("2"), 2);
    const QString path = QDir(LastValveTrainDataDirectory).filePath(TestFileName);
    QString error;
    const bool written = records::WriteValveTrainFile(path, file, &error);
    DebugMessage(QStringLiteral("5"), 2);
    if (written) {
        ValveTrain().info = header;
        database_.ShowDataFolder(LastValveTrainDataDirectory);
    } else {
        ReportSaveFailure(error);
    }
    DebugMessage(QStringLiteral("End Save ValveTrain"), 2);
    return written;
}

}  // namespace testruns
