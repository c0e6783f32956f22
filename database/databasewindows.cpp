// The tool windows of the database page's valve-train view: the cursor read-out, the dynamic
// durations and their setup, and the valve-train file data; and the cycle chart's first cursor event.
#include "database/databasepage.h"

#include "common/modal.h"
#include "common/olecolor.h"
#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registrysettings.h"
#include "core/savequestion.h"
#include "core/toolplacement.h"
#include "database/frmdebug.h"
#include "database/frmdynamicduration.h"
#include "database/frmdynamicdurationsetup.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/strip.h"
#include "platform/profile/profile.h"
#include "records/valvetraininfo.h"

#include <QLabel>

using common::PixelsToTwips;
using common::TwipsToPixels;

frmDynamicDuration* DatabasePage::DynamicDurationWindow() const { return dynamicDuration_; }
frmDebug* DatabasePage::ValveTrainDataWindow() const { return debug_; }

void DatabasePage::ShowValveTrainToolBoxes(bool show)
{
    if (!show && frmDatabaseInfo->isVisible()) {
        basMorvanel::DatabaseInfoLeft = static_cast<float>(PixelsToTwips(frmDatabaseInfo->x()));
        basMorvanel::DatabaseInfoTop = static_cast<float>(PixelsToTwips(frmDatabaseInfo->y()));
    }
    // The valve-train read-out only beside the valve-train view: with the cycle view (or no file)
    // it would stand over the cycle chart's read-out line.
    const bool valveTrainView = ValveTraindb->isVisibleTo(picGraphBox);
    if (show && valveTrainView)
        PlaceDatabaseInfo();
    frmDatabaseInfo->setVisible(show && valveTrainView);
    // The other two only while they are open, and beside the valve-train view too: hiding keeps
    // them, showing brings them back.
    if (dynamicDuration_ && basMorvanel::EnableValveTrainDynamicDuration && basMorvanel::ShowingDynamicDurationBox) {
        if (show && valveTrainView)
            dynamicDuration_->PlaceAtSavedPosition(this, ToolWindowRoom(true));
        dynamicDuration_->setVisible(show && valveTrainView);
    }
    if (ShowingValveTrainInfo())
        debug_->setVisible(show && valveTrainView);
}

void DatabasePage::PlaceDatabaseInfo()
{
    // Nothing remembered: beside the graph, over a corner of its plot, clear of the lists, the
    // properties and the scale labels (and of the page's other tool windows).
    core::PlaceToolWindow(frmDatabaseInfo, this, basMorvanel::DatabaseInfoLeft, basMorvanel::DatabaseInfoTop, ToolWindowRoom());
}

core::ToolWindowRoom DatabasePage::ToolWindowRoom(bool besideMainWindow) const
{
    core::ToolWindowRoom room = core::PageRoom(this, picGraphBox, {vtStripChartdb, StrStripChartdb});
    room.besideMainWindow = besideMainWindow;
    return room;
}

void DatabasePage::UnloadToolWindows()
{
    ShowValveTrainToolBoxes(false);
    if (dynamicDuration_) {
        dynamicDuration_->hide();  // keeps its place
        delete dynamicDuration_.data();
    }
    DynamicDurationShown = false;
    if (debug_)
        debug_->close();
}

// ---- Dynamic duration ----

DatabasePage::DurationLevels& DatabasePage::DynamicDurationLift()
{
    if (levelsOf_)
        if (DurationLevels* levels = levelsOf_())
            return *levels;
    return ownLevels_;
}

void DatabasePage::UpdateDynamicDuration()
{
    durations_ = records::DynamicDurations(DynamicDurationLift(), doc_.Working(), doc_.CurrentStep(),
                                           doc_.ValveTrain().info.EncoderResolution, doc_.Scaling());
    if (dynamicDuration_)
        dynamicDuration_->ShowRows(durations_);
}

void DatabasePage::ShowDynamicDuration(bool show)
{
    if (!show) {
        if (dynamicDuration_) {
            dynamicDuration_->hide();
            delete dynamicDuration_.data();
        }
        DynamicDurationShown = false;
        basMorvanel::ShowingDynamicDurationBox = false;
        return;
    }
    if (!dynamicDuration_) {
        dynamicDuration_ = new frmDynamicDuration(nullptr);
        dynamicDuration_->ClearFields(DynamicDurationLift());
    }
    dynamicDuration_->PlaceAtSavedPosition(this, ToolWindowRoom(true));
    dynamicDuration_->show();
    basMorvanel::SetTopMost(dynamicDuration_, true);
    DynamicDurationShown = true;
    basMorvanel::ShowingDynamicDurationBox = true;
    if (VTdbFileOpen())
        UpdateDynamicDuration();
}

void DatabasePage::DynamicDurationSetup()
{
    frmDynamicDurationSetup dialog(DynamicDurationLift(), this);
    if (common::ExecModal(dialog) != QDialog::Accepted)
        return;
    const DurationLevels levels = dialog.TypedLevels();
    DynamicDurationLift() = levels;
    QList<profile::ProfileWrite> writes;
    for (int i = 0; i < records::kDurationLevels; ++i)
        writes.append({QString::fromLatin1(records::kDynamicDurationSection), QStringLiteral("Duration %1").arg(i),
                       vb::SingleText(levels[i])});
    const QString file = basMorvanel::ValveTrainConfigurationsFile;
    // A configuration file not read takes them only on the operator's Yes; they are in force either way.
    if (core::MayWriteOverUnread(file, QStringLiteral("the dynamic duration levels")) &&
        !profile::WritePrivateProfileStrings(writes, file))
        dialogs::MsgBox(QStringLiteral("The dynamic duration levels could not be written to\r\n") + file, dialogs::vbCritical,
                        dialogs::AppTitle());
    UpdateDynamicDuration();
}

// ---- Valve-train file data ----

bool DatabasePage::ShowingValveTrainInfo() const { return debug_ && debug_->ShowingValveTrainInfo(); }

void DatabasePage::OpenValveTrainDataWindow()
{
    if (!basMorvanel::ShowValveTrainExtraInfo)
        return;
    if (!debug_) {
        debug_ = new frmDebug([this] {
            ValveTrainFileData d;
            d.database = true;
            d.info = doc_.ValveTrain().info;
            d.lastColumn = doc_.ValveTrainOpen() ? doc_.LastColumn() : -1;
            d.columnRpm = doc_.ValveTrain().rpm;
            d.raw = [this](int column, int degree) { return doc_.ValveTrain().data.At(column, degree); };
            d.lift = [this](int column, int degree) { return records::LiftValue(doc_.Working().At(column, degree), doc_.Scaling()); };
            return d;
        });
        debug_->onDegreeClicked = [this](double degree) {
            if (VTdbFileOpen())
                UpdateVTStripValues(degree, true);
        };
    }
    const core::ToolWindowRoom room = ToolWindowRoom(true);
    debug_->Open(this, &room);
}

// ---- Cycle chart ----

void DatabasePage::CycleCursorMoved(double x)
{
    if (!CycledbChartNarrowed) {
        CycledbChartNarrowed = true;
        StrStripChartdb->resize(TwipsToPixels(PixelsToTwips(StrStripChartdb->width()) - 20), StrStripChartdb->height());
    }
    // A click reads the step nearest to it, not the one at or left of it.
    UpdateStripValues(std::floor(x + 0.5));
}
