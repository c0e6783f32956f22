// The valve-train options page's steps: the shared step parts and the save of the options.
#include "testruns/valvetrainoptionspage.h"

#include "common/backupkeeper.h"
#include "core/basmorvanel.h"
#include "core/savequestion.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"

#include <QComboBox>

namespace testruns {

void ValveTrainOptionsPage::BuildSteps()
{
    QWidget* p = ctx_.host;
    steps_ = std::make_unique<StepListPart>(
        StepListModel::Kind::ValveTrain, p, cmbVTNumberSteps,
        StepEditPlaces{{75, 5085, 4440, 1425}, {555, 795}, 225, 1050, 330, {75, 6570, 4425, 1185}},
        StepPartNames{QStringLiteral("lvVTRPMSteps"), QStringLiteral("txtVTChangeAll"), QStringLiteral("ValveTrainGraph")},
        ctx_.shell);
    lblVTNotRead = MakeNotReadNote(p, QStringLiteral("lblVTNotRead"));
    steps_->onEdited = [this] { MarkChanged(); };
    // The count list ends at what the sample arrays hold.
    steps_->mostSteps = [this] { return std::min<int>(Edit.MaxNumberSteps, records::kValveTrainMaxSteps); };
    Layout();

    OnRightRelease(this, steps_->MenuControls(), [this](QWidget* c, QPoint at) {
        if (ctx_.optionsMenu)
            ctx_.optionsMenu(c, at);
    });
}

records::ValveTrainConfiguration ValveTrainOptionsPage::Shown() const
{
    records::ValveTrainConfiguration shown = *ctx_.current;
    shown.info = Edit;
    const int n = Steps().Count();
    shown.info.NumberOfSteps = static_cast<int16_t>(n);
    const std::vector<int16_t>& rpm = Steps().Rpm();
    shown.stepRPM.assign(rpm.begin(), rpm.begin() + std::min<size_t>(rpm.size(), static_cast<size_t>(n) + 1));
    return shown;
}

core::WriteResult ValveTrainOptionsPage::SaveValveTrainOptions()
{
    UpdateValveTrainSignalData();
    if (!CheckRevolutionsToAverage(Edit))
        return core::WriteResult::Failed;  // nothing stored or put in force; the page keeps the edit
    const QString path = basMorvanel::ValveTrainConfigurationsFile;
    if (!core::MayWriteOverUnread(path, QStringLiteral("the valve-train options")))
        return core::WriteResult::Declined;  // nothing written; the edits stay marked as unsaved
    records::ValveTrainConfiguration& current = *ctx_.current;
    const records::ValveTrainConfiguration previous = current;
    current = Shown();
    // The file gets the steps as set; those held stay held in force.
    records::ValveTrainConfiguration written = current;
    written.stepRPM = Steps().AsSet();
    written.stepRPM.resize(current.stepRPM.size());
    QString error;
    const bool ok = records::WriteValveTrainInformation(path, written, ctx_.checkInfo ? ctx_.checkInfo() : records::CheckInfo(),
                                                         &error);
    if (!ok) {
        current = previous;  // the options in force stay as saved; the edits stay marked as unsaved
        dialogs::MsgBox(dialogs::FailureText(QStringLiteral("The valve-train options were not saved."), error),
                        dialogs::vbCritical, dialogs::AppTitle());
        return core::WriteResult::Failed;
    }
    current.info = written.info;  // the sample counts the writer worked out
    if (ctx_.held)
        *ctx_.held = Steps().Held();
    ValveTrainOptionsChanged = false;
    ShowFileNote();
    return core::WriteResult::Written;
}

}  // namespace testruns
