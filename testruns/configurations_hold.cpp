// The steps held to the working maximum: at a read of a configuration file and when it falls during a
// session, in force and on the options pages, named and told; given back, told, when it rises; and
// written as set.
#include "testruns/configurations.h"

#include "core/basmorvanel.h"
#include "core/ports/testscreens.h"
#include "core/registryinfo.h"
#include "platform/dialogs/dialogs.h"
#include "records/cycleinfo.h"
#include "records/valvetraininfo.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/steplistmodel.h"
#include "testruns/valvetrainoptionspage.h"

#include <QDir>

#include <functional>

namespace testruns {

// Notes kept for the configuration read before are dropped first, so a later rise cannot give its
// steps back into this one. The limit is the working maximum at the time of the call.
QStringList Configurations::HoldRead(std::vector<int16_t>& rpm, int count, StepsHeldToMaximum& held,
                                     const StepsHeldToMaximum::StepName& name)
{
    held.Clear();
    return held.HoldTo(rpm, count, basMorvanel::WorkingMaxRPM(), name);
}

QString Configurations::CycleStepName(int n)
{
    const records::CycleStepValue& v = records::kCycleStepValues[0];  // the steps' RPMs
    return QLatin1String(v.xmlGroup) + QLatin1Char('/') + records::CycleStepXmlName(v, n);
}

QString Configurations::ValveTrainStepName(int n)
{
    return QStringLiteral("[%1] %2").arg(QLatin1String(records::kValveTrainStepSection), records::ValveTrainStepKey(n));
}

// One pass over four step lists: the two in force and the two pages' models. Each list is changed
// here and nothing is told; the callers word the messages from the returned lines.
Configurations::StepLines Configurations::PassSteps(StepPass pass, int32_t maxRPM)
{
    const bool hold = pass == StepPass::Hold;
    const auto inForce = [&](std::vector<int16_t>& rpm, int count, StepsHeldToMaximum& held,
                             const StepsHeldToMaximum::StepName& name) {
        return hold ? held.HoldTo(rpm, count, maxRPM, name) : held.GiveBack(rpm, maxRPM, name);
    };
    // A page's model keeps its own record of what was set, so no count or record is handed in.
    const auto page = [&](StepListModel& steps, const StepsHeldToMaximum::StepName& name) {
        return hold ? steps.HoldTo(maxRPM, name) : steps.GiveBack(maxRPM, name);
    };
    StepLines lines;
    lines.cycle = inForce(cycle_.steps.RPM, cycle_.info.NumberOfSteps, cycleHeld_, CycleStepName);
    lines.valveTrain = inForce(valveTrain_.stepRPM, valveTrain_.info.NumberOfSteps, valveTrainHeld_, ValveTrainStepName);
    // Both flags are read before the pages' models are touched, so they speak of edits made before
    // this pass.
    const bool cycleEdited = cyclePage_->CycleOptionsChanged;
    const bool valveTrainEdited = vtPage_->ValveTrainOptionsChanged;
    const QStringList cyclePage = page(cyclePage_->Steps(), CycleStepName);
    const QStringList valveTrainPage = page(vtPage_->Steps(), ValveTrainStepName);
    // The graphs follow the cycle in force alone; edits still on the page do not reach them.
    if (!lines.cycle.isEmpty() && ctx_.screens)
        ctx_.screens->UpdateRPMGraphs(cycle_.info.NumberOfSteps, cycle_.steps.RPM, cycle_.info.NumberOfCycles > 1);
    // The models are passed over either way, but a page without edits shows the configuration in
    // force, and its lines would tell the same steps twice.
    if (cycleEdited)
        lines.cyclePage = cyclePage;
    if (valveTrainEdited)
        lines.valveTrainPage = valveTrainPage;
    return lines;
}

// AdjustedText names basMorvanel's working maximum, not maxRPM, so that must already be the new
// value when this is called. All lists are held before the first message opens.
void Configurations::HoldStepsToMaximum(int32_t maxRPM)
{
    const StepLines lines = PassSteps(StepPass::Hold, maxRPM);
    const auto tell = [](const QString& path, const QStringList& inForce, const QStringList& unsaved) {
        // Before the files are read (the drive is set up first) the steps in force are the defaults:
        // the read that follows holds the file's own steps and tells them with its name.
        if (path.isEmpty())
            return;
        // At most one message for each file. AdjustedText names twelve lines of a list and counts
        // the rest: fifteen held steps give twelve lines and "... and 3 more".
        if (!inForce.isEmpty() || !unsaved.isEmpty())
            dialogs::MsgBox(AdjustedText(path, {}, unsaved, inForce), dialogs::vbExclamation, dialogs::AppTitle());
    };
    tell(basMorvanel::CycleConfigurationsFile, lines.cycle, lines.cyclePage);
    tell(basMorvanel::ValveTrainConfigurationsFile, lines.valveTrain, lines.valveTrainPage);
}

// A step set to 8000 and held to 6000 goes to 7000 when the maximum rises to 7000, and back to
// 8000 when it rises to 9000.
void Configurations::GiveBackSteps(int32_t maxRPM)
{
    const StepLines lines = PassSteps(StepPass::GiveBack, maxRPM);
    const auto tell = [maxRPM](const QString& path, const QStringList& inForce, const QStringList& unsaved) {
        QStringList parts;
        // Path and lines go in by one arg call, so a percent sign with a digit in the path is not
        // taken for a place marker.
        if (!inForce.isEmpty())
            parts << QStringLiteral("The working maximum rose to %1 RPM: the steps of the configuration file\r\n%2\r\n"
                                    "held below what was set are given back:\r\n%3")
                         .arg(maxRPM)
                         .arg(QDir::toNativeSeparators(path), inForce.join(QStringLiteral("\r\n")));
        if (!unsaved.isEmpty())
            parts << QStringLiteral("The options page's unsaved steps held below what was set are given back as well:\r\n%1")
                         .arg(unsaved.join(QStringLiteral("\r\n")));
        // A file with nothing given back, in force or on its page, gets no message.
        if (!parts.isEmpty())
            dialogs::MsgBox(parts.join(QStringLiteral("\r\n\r\n")), dialogs::vbExclamation, dialogs::AppTitle());
    };
    tell(basMorvanel::CycleConfigurationsFile, lines.cycle, lines.cyclePage);
    tell(basMorvanel::ValveTrainConfigurationsFile, lines.valveTrain, lines.valveTrainPage);
}

}  // namespace testruns
