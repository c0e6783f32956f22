// The steps held to the working maximum when it falls during a session: in force and on the options
// pages, named and told as the read of a configuration file names and tells the steps it holds.
#include "testruns/configurations.h"

#include "core/basmorvanel.h"
#include "core/ports/testscreens.h"
#include "platform/dialogs/dialogs.h"
#include "records/cycleinfo.h"
#include "records/valvetraininfo.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/valvetrainoptionspage.h"

#include <functional>

namespace testruns {

namespace {

// Holds the steps of rpm (index 0 no step) to maxRPM; a line for each step held, named by name(n).
QStringList HoldTo(std::vector<int16_t>& rpm, int32_t maxRPM, const std::function<QString(int)>& name)
{
    QStringList lines;
    for (size_t n = 1; n < rpm.size(); ++n) {
        if (rpm[n] <= maxRPM)
            continue;
        lines << QStringLiteral("%1=%2: used as %3").arg(name(static_cast<int>(n))).arg(rpm[n]).arg(maxRPM);
        rpm[n] = static_cast<int16_t>(maxRPM);
    }
    return lines;
}

QString CycleStepName(int n)
{
    const records::CycleStepValue& v = records::kCycleStepValues[0];  // the steps' RPMs
    return QLatin1String(v.xmlGroup) + QLatin1Char('/') + records::CycleStepXmlName(v, n);
}

QString ValveTrainStepName(int n)
{
    return QStringLiteral("[%1] %2").arg(QLatin1String(records::kValveTrainStepSection), records::ValveTrainStepKey(n));
}

}  // namespace

void Configurations::HoldSteps(int32_t maxRPM)
{
    const QStringList cycle = HoldTo(cycle_.steps.RPM, maxRPM, CycleStepName);
    const QStringList valveTrain = HoldTo(valveTrain_.stepRPM, maxRPM, ValveTrainStepName);
    // A page with no edits of its own shows the configuration in force: its lines are those above.
    const bool cycleEdited = cyclePage_->CycleOptionsChanged;
    const bool valveTrainEdited = vtPage_->ValveTrainOptionsChanged;
    const QStringList cyclePage = HoldTo(cyclePage_->Edit.steps.RPM, maxRPM, CycleStepName);
    const QStringList valveTrainPage = HoldTo(vtPage_->VTdbRPM, maxRPM, ValveTrainStepName);
    if (!cycle.isEmpty() || !cyclePage.isEmpty())
        cyclePage_->ShowSteps();
    if (!valveTrain.isEmpty() || !valveTrainPage.isEmpty())
        vtPage_->ShowSteps();
    if (!cycle.isEmpty() && ctx_.screens)
        ctx_.screens->UpdateRPMGraphs(cycle_.info.NumberOfSteps, cycle_.steps.RPM, cycle_.info.NumberOfCycles > 1);

    const auto tell = [](const QString& path, const QStringList& inForce, const QStringList& unsaved) {
        if (!inForce.isEmpty() || !unsaved.isEmpty())
            dialogs::MsgBox(AdjustedText(path, inForce, unsaved), dialogs::vbExclamation, dialogs::AppTitle());
    };
    tell(basMorvanel::CycleConfigurationsFile, cycle, cycleEdited ? cyclePage : QStringList());
    tell(basMorvanel::ValveTrainConfigurationsFile, valveTrain, valveTrainEdited ? valveTrainPage : QStringList());
}

}  // namespace testruns
