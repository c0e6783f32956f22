/*
 * Supplies fallback ports as members of one ShellPorts object and hands out plain pointers to
 * them, so a filled Ports must not outlive that object.
 */
#include "app/shellports.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "core/signalscan.h"
#include "controls/velocor/drivecontrol.h"
#include "drive/driveparameters.h"

#include <QTreeWidget>

void frmMorvanel::ShellPorts::Screens::UpdateCycleScreen() {
    using namespace basMorvanel;
    if (!AnalogDriversReady) return;
    f.Scan->AlarmStopRequest = false;
    f.Scan->Output1Request = false;
    f.Scan->Output2Request = false;
    f.Scan->Output3Request = false;
    // With no drive this is false, and the update rests on the two conditions below.
    const bool stopping = f.Drive && f.Drive->StopHoldsLine();
    // While a stop holds the line, the requests stay cleared but the output states are not
    // updated.
    if (!stopping && (DriveCommanded() || EnableOutputsWithDriveNotRunning)) f.Scan->UpdateOutputStates();
}

void frmMorvanel::ShellPorts::DrivePage::LoadDriveFolders(QTreeWidgetItem* root) {
    for (int g = 0; g < drive::kDriveGroupCount; ++g) {
        // The root item owns the node and deletes it.
        auto* node = new QTreeWidgetItem(root, {drive::GroupCaption(g)});
        node->setData(0, Qt::UserRole, QStringLiteral("closed"));
    }
}

void frmMorvanel::ShellPorts::Fill(ports::Ports& p) {
    // A port the caller has already set is kept.
    if (!p.drive) p.drive = &drive;
    if (!p.screens) p.screens = &screens;
    if (!p.checks) p.checks = &checks;
    if (!p.runs) p.runs = &runs;
    if (!p.db) p.db = &db;
    if (!p.drivePage) p.drivePage = &drivePage;
    if (!p.print) p.print = &print;
}

ports::Ports frmMorvanel::DefaultPorts() const {
    ports::Ports p;
    defaults_->Fill(p);
    return p;
}
