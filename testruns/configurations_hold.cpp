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
#include "testruns/valvetrainoptionspage.h"

#include <QDir>

#include <functional>

namespace testruns {

QStringList Configurations::HoldTo(std::vector<int16_t>& rpm, Holds& holds, int32_t maxRPM,
                                   const std::function<QString(int)>& name)
{
    QStringList lines;
    for (size_t n = 1; n < rpm.size(); ++n) {
        if (rpm[n] <= maxRPM)
            continue;
        const int step = static_cast<int>(n);
        auto held = holds.find(step);
        // A step still at the value it is held to was set higher still.
        const int16_t set = held != holds.end() && held->second.used == rpm[n] ? held->second.set : rpm[n];
        lines << QStringLiteral("%1=%2: used as %3").arg(name(step)).arg(set).arg(maxRPM);
        rpm[n] = static_cast<int16_t>(maxRPM);
        holds[step] = {set, rpm[n]};
    }
    return lines;
}

QStringList Configurations::GiveBackTo(std::vector<int16_t>& rpm, Holds& holds, int32_t maxRPM,
                                       const std::function<QString(int)>& name)
{
    QStringList lines;
    for (auto held = holds.begin(); held != holds.end();) {
        const size_t n = static_cast<size_t>(held->first);
        // A step edited since is what the operator set now.
        if (n >= rpm.size() || rpm[n] != held->second.used) {
            held = holds.erase(held);
            continue;
        }
        const int16_t back = static_cast<int16_t>(std::min<int32_t>(held->second.set, maxRPM));
        if (back != rpm[n]) {
            lines << (back == held->second.set
                          ? QStringLiteral("%1=%2: used as set").arg(name(held->first)).arg(held->second.set)
                          : QStringLiteral("%1=%2: used as %3").arg(name(held->first)).arg(held->second.set).arg(back));
            rpm[n] = back;
            held->second.used = back;
        }
        held = back == held->second.set ? holds.erase(held) : std::next(held);
    }
    return lines;
}

void Configurations::FollowEdit(Holds& holds, StepEdit edit, int k)
{
    Holds moved;
    for (const auto& [n, held] : holds) {
        switch (edit) {
        case StepEdit::Typed:
            if (n != k)
                moved[n] = held;
            break;
        case StepEdit::Inserted:  // the copy after step k takes the speed shown
            moved[n > k ? n + 1 : n] = held;
            break;
        case StepEdit::Deleted:
            if (n != k)
                moved[n > k ? n - 1 : n] = held;
            break;
        case StepEdit::Counted:
            if (n <= k)
                moved[n] = held;
            break;
        case StepEdit::Cleared:
            break;
        }
    }
    holds = std::move(moved);
}

std::vector<int16_t> Configurations::AsSet(const std::vector<int16_t>& rpm, const Holds& holds)
{
    std::vector<int16_t> set = rpm;
    for (const auto& [n, held] : holds)
        if (static_cast<size_t>(n) < set.size() && set[static_cast<size_t>(n)] == held.used)
            set[static_cast<size_t>(n)] = held.set;
    return set;
}

std::vector<int16_t> Configurations::CycleStepsAsSet(const std::vector<int16_t>& rpm, bool inForce) const
{
    return AsSet(rpm, inForce ? cycleHeld_.inForce : cycleHeld_.page);
}

std::vector<int16_t> Configurations::ValveTrainStepsAsSet(const std::vector<int16_t>& rpm, bool inForce) const
{
    return AsSet(rpm, inForce ? valveTrainHeld_.inForce : valveTrainHeld_.page);
}

QStringList Configurations::HoldRead(std::vector<int16_t>& rpm, StepHolds& holds, const std::function<QString(int)>& name)
{
    holds.inForce.clear();
    return HoldTo(rpm, holds.inForce, basMorvanel::MaxRPM, name);
}

void Configurations::SetupCyclePage(bool clearList)
{
    cycleHeld_.page = cycleHeld_.inForce;
    cyclePage_->SetupCycleConfigurations(clearList);
}

void Configurations::SetupValveTrainPage(bool clearList)
{
    valveTrainHeld_.page = valveTrainHeld_.inForce;
    vtPage_->SetupValveTrainConfigurations(clearList);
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

Configurations::StepLines Configurations::PassSteps(StepPass pass, int32_t maxRPM)
{
    StepLines lines;
    lines.cycle = pass(cycle_.steps.RPM, cycleHeld_.inForce, maxRPM, CycleStepName);
    lines.valveTrain = pass(valveTrain_.stepRPM, valveTrainHeld_.inForce, maxRPM, ValveTrainStepName);
    const bool cycleEdited = cyclePage_->CycleOptionsChanged;
    const bool valveTrainEdited = vtPage_->ValveTrainOptionsChanged;
    const QStringList cyclePage = pass(cyclePage_->Edit.steps.RPM, cycleHeld_.page, maxRPM, CycleStepName);
    const QStringList valveTrainPage = pass(vtPage_->VTdbRPM, valveTrainHeld_.page, maxRPM, ValveTrainStepName);
    if (!lines.cycle.isEmpty() || !cyclePage.isEmpty())
        cyclePage_->ShowSteps();
    if (!lines.valveTrain.isEmpty() || !valveTrainPage.isEmpty())
        vtPage_->ShowSteps();
    if (!lines.cycle.isEmpty() && ctx_.screens)
        ctx_.screens->UpdateRPMGraphs(cycle_.info.NumberOfSteps, cycle_.steps.RPM, cycle_.info.NumberOfCycles > 1);
    if (cycleEdited)
        lines.cyclePage = cyclePage;
    if (valveTrainEdited)
        lines.valveTrainPage = valveTrainPage;
    return lines;
}

void Configurations::HoldSteps(int32_t maxRPM)
{
    const StepLines lines = PassSteps(HoldTo, maxRPM);
    const auto tell = [](const QString& path, const QStringList& inForce, const QStringList& unsaved) {
        if (!inForce.isEmpty() || !unsaved.isEmpty())
            dialogs::MsgBox(AdjustedText(path, {}, unsaved, inForce), dialogs::vbExclamation, dialogs::AppTitle());
    };
    tell(basMorvanel::CycleConfigurationsFile, lines.cycle, lines.cyclePage);
    tell(basMorvanel::ValveTrainConfigurationsFile, lines.valveTrain, lines.valveTrainPage);
}

void Configurations::GiveBackSteps(int32_t maxRPM)
{
    const StepLines lines = PassSteps(GiveBackTo, maxRPM);
    const auto tell = [maxRPM](const QString& path, const QStringList& inForce, const QStringList& unsaved) {
        QStringList parts;
        if (!inForce.isEmpty())
            parts << QStringLiteral("The working maximum rose to %1 RPM: the steps of the configuration file\r\n%2\r\n"
                                    "held below what was set are given back:\r\n%3")
                         .arg(maxRPM)
                         .arg(QDir::toNativeSeparators(path), inForce.join(QStringLiteral("\r\n")));
        if (!unsaved.isEmpty())
            parts << QStringLiteral("The options page's unsaved steps held below what was set are given back as well:\r\n%1")
                         .arg(unsaved.join(QStringLiteral("\r\n")));
        if (!parts.isEmpty())
            dialogs::MsgBox(parts.join(QStringLiteral("\r\n\r\n")), dialogs::vbExclamation, dialogs::AppTitle());
    };
    tell(basMorvanel::CycleConfigurationsFile, lines.cycle, lines.cyclePage);
    tell(basMorvanel::ValveTrainConfigurationsFile, lines.valveTrain, lines.valveTrainPage);
}

}  // namespace testruns
