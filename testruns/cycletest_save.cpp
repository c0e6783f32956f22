// Storing a finished cycle test: the store rule, the save-test dialog and the cycle data file.
#include "testruns/testrunsubsystem.h"

#include "core/basmorvanel.h"
#include "core/cerrhandler.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "records/cyclefile.h"

#include <QDateTime>
#include <QDir>

namespace testruns {

using namespace basMorvanel;

bool TestRunSubsystem::SaveCycleTest() {
    const bool stored = CycleTestToBeStored();
    // The alarm's box only when the alarm made the stop: a band still held at the end of a test that
    // ended otherwise (its last step run, Stop, a pause's abort) is no cause. A test that keeps no
    // data says why, under the alarm's line or on its own; a manual test, which never keeps data
    // and said so at its start, says it under the alarm's line and in the window.
    const QString lost = stored ? QString() : DataNotKeptText(CycleDataNotKept());
    if (AlarmMadeTheStop()) {
        dialogs::MsgBox(QStringLiteral("Test STOPPED because of Alarm Action of a Control!") +
                            (lost.isEmpty() ? QString() : QStringLiteral("\r\n") + lost),
                        dialogs::vbCritical, AppTitle);
        if (!lost.isEmpty()) TellDataAtEnd(lost);
    } else if (!lost.isEmpty() && configs_.cycle->info.CycleType != records::ManualStep) {
        TellTestEndedWithoutData(lost);
    } else if (!lost.isEmpty()) {
        TellDataAtEnd(lost);
    }
    if (!stored) return false;
    const bool written = SaveTestUntilSettled(true);
    ShowPosition(0, 0);
    return written;
}

QString TestRunSubsystem::DataNotKeptText(const QString& why) {
    return QStringLiteral("Its data is not kept: %1.").arg(why);
}

void TestRunSubsystem::TellTestEndedWithoutData(const QString& lost) {
    TellDataAtEnd(lost);
    dialogs::MsgBox(QStringLiteral("The test has ended.\r\n") + lost, dialogs::vbInformation, AppTitle);
}

void TestRunSubsystem::TellDataAtStart(bool cycleTest) {
    const QString never = cycleTest ? CycleDataNeverKept() : QString();
    shell_.ShowMessage(never.isEmpty() ? QString() : DataNotKeptText(never));
}

void TestRunSubsystem::TellDataAtEnd(const QString& outcome) {
    shell_.ShowMessage(QStringLiteral("The test has ended. ") + outcome);
}

QString TestRunSubsystem::CycleDataNeverKept() const {
    const auto& info = configs_.cycle->info;
    const auto& steps = configs_.cycle->steps;
    if (info.CycleType == records::ManualStep) return QStringLiteral("a manual test stores no steps");
    if (!screens_.StripChartOnScreen()) return QStringLiteral("no strip chart is on the test screen");
    for (int i = 1; i <= info.NumberOfSteps && i <= steps.Count(); ++i)
        if (steps.CollectData[static_cast<size_t>(i)]) return QString();
    return QStringLiteral("none of its steps is set to collect data");
}

QString TestRunSubsystem::CycleDataNotKept() const {
    const auto& info = configs_.cycle->info;
    if (const QString never = CycleDataNeverKept(); !never.isEmpty()) return never;
    if (!CycleStepDataStored()) return QStringLiteral("it stopped before any step was stored");
    if (info.CycleType == records::AutomaticStep && info.NumberStepsComplete < info.NumberOfSteps && !AlarmMadeTheStop())
        return QStringLiteral("it stopped before its last step");
    return QString();
}

bool TestRunSubsystem::AlarmMadeTheStop() const { return live_.AlarmMadeTheStop(); }

bool TestRunSubsystem::CycleStepDataStored() const {
    const auto& info = configs_.cycle->info;
    // The counts name only steps whose dwell ran out and whose values were stored.
    return info.CycleType != records::ManualStep && screens_.StripChartOnScreen() &&
           (info.NumberStepsComplete > 0 || info.NumberCyclesComplete > 0);
}

bool TestRunSubsystem::CycleTestToBeStored() const {
    // Kept unless a reason says otherwise: a manual test, no strip chart, no step to collect, no step
    // data stored (stopped before a step's dwell ran out), an automatic test short of its last step
    // (stopped by an alarm it keeps the steps it stored before, as a real-time test does).
    return CycleDataNotKept().isEmpty();
}

QString TestRunSubsystem::TestFilePath(bool cycleTest) {
    return QDir::toNativeSeparators(
        QDir(cycleTest ? LastCycleDataDirectory : LastValveTrainDataDirectory).filePath(TestFileName));
}

bool TestRunSubsystem::SaveTestUntilSettled(bool cycleTest) {
    const bool written = OfferSaveUntilSettled(cycleTest);
    // The session's end tells it in the error log; the window goes.
    if (!dialogs::SessionEnding())
        TellDataAtEnd(written ? QStringLiteral("Its data is saved in %1.").arg(TestFilePath(cycleTest))
                              : QStringLiteral("Its data is not saved."));
    return written;
}

bool TestRunSubsystem::OfferSaveUntilSettled(bool cycleTest) {
    bool failed = false;
    // The program unloading ends the offer: the test goes with the window.
    while (!FormUnloading) {
        if (checks_.ShowSaveTestInfo(cycleTest)) {
            const bool written = cycleTest ? SaveCycleFile() : SaveValveTrainFile();
            // The end of the session closed the dialog: nobody saw the name, the error log tells it.
            if (dialogs::SessionEnding()) {
                LogSaveAtSessionEnd(cycleTest, written);
                return written;
            }
            if (written) return true;
            if (saveError_.isEmpty()) return false;  // nothing to write (no folder or name given)
            failed = true;  // the failure was told; the dialog comes back for another folder or name
            continue;
        }
        if (!failed || dialogs::SessionEnding()) return false;  // not to be stored
        const int answer = dialogs::MsgBox(
            QStringLiteral("The test has not been saved.") + QStringLiteral("\r\n") +
                QStringLiteral("Do you want to discard its data?"),
            dialogs::vbYesNo + dialogs::vbExclamation + dialogs::vbDefaultButton2, AppTitle);
        if (answer == dialogs::vbYes) return false;
    }
    return false;
}

void TestRunSubsystem::LogSaveAtSessionEnd(bool cycleTest, bool written) {
    const QString path = TestFilePath(cycleTest);
    const QString text = written ? QStringLiteral("The session ended with \"Save Test Information\" open: the test "
                                                  "was saved as %1")
                                       .arg(path)
                                 : QStringLiteral("The session ended with \"Save Test Information\" open: the test "
                                                  "could not be saved as %1: %2")
                                       .arg(path, saveError_);
    if (CErrHandler* log = shell_.ErrorHandler()) log->LogUntold(QStringLiteral("LogSaveAtSessionEnd"), text);
    else qWarning("%s", qPrintable(text));
}

bool TestRunSubsystem::SaveCycleFile() {
    saveError_.clear();
    if (LastCycleDataDirectory.isEmpty() || TestFileName.isEmpty()) return false;
    auto& info = Cycle().info;
    const auto& steps = Cycle().steps;
    records::CycleFile file;
    // The screen in use: its items 1 to ControlCount.
    std::vector<records::ControlInfo> items;
    const records::ControlArray* a = screens_.ActiveControls();
    for (int k = 1; a && k <= screens_.ControlCount() && k <= a->Count(); ++k) items.push_back((*a)(k));
    info.NumberOfControls = static_cast<int16_t>(items.size());
    records::StampCycleHeader(info, QDateTime::currentDateTime());
    file.info = info;
    file.checkInfo = CheckRecord(true);
    file.controls = std::move(items);
    for (int i = 1; i <= info.NumberOfSteps; ++i) {
        const bool inside = i <= steps.Count();
        file.stepRPM.push_back(StoredStepRPM(steps.RPM, i));
        file.collectData.push_back(inside && steps.CollectData[static_cast<size_t>(i)]);
    }
    // The data block always has the header's shape: a test that collected nothing stores zeros.
    if (st_.CycleTestData.Steps() == info.NumberOfSteps && st_.CycleTestData.Cycles() == info.NumberOfCycles)
        file.data = st_.CycleTestData;
    else
        file.data.Dimension(info.NumberOfSteps, info.NumberOfCycles);
    const QString path = QDir(LastCycleDataDirectory).filePath(TestFileName);
    QString error;
    if (!records::WriteCycleFile(path, file, &error)) {
        ReportSaveFailure(error);
        return false;
    }
    database_.ShowDataFolder(LastCycleDataDirectory);
    return true;
}

void TestRunSubsystem::ReportSaveFailure(const QString& message) {
    saveError_ = message;
    dialogs::MsgBox(QStringLiteral("The test was not saved!") + QStringLiteral("\r\n") + message +
                        QStringLiteral("\r\n\r\n") + QStringLiteral("Choose another folder or name to keep its data."),
                    dialogs::vbCritical, AppTitle);
}

void TestRunSubsystem::ShowPosition(int cycle, int step) {
    st_.CurrentCycle = cycle;
    st_.CurrentStep = step;
    Form.CurrentCycle = static_cast<int16_t>(cycle);
    Form.CurrentStep = static_cast<int16_t>(step);
}

records::CheckInfo TestRunSubsystem::CheckRecord(bool cycleTest) const {
    using R = ports::CheckInfo::Record;
    const records::CheckInfo* r = checks_.RecordOf(cycleTest ? R::Cycle : R::ValveTrain);
    return r ? *r : records::CheckInfo{};
}

}  // namespace testruns
