/*
 * Keeps one implementation for each service interface and gives the default bodies that do real
 * work. An accessor such as Runs() returns what its slot holds and makes a base class object there
 * when the slot is empty; Install replaces the content, so later calls reach the new object. The
 * defaults act on the main form passed in and on flags shared through basMorvanel.
 */
#include "app/services.h"

#include "app/basmorvanel.h"
#include "app/registrysettings.h"
#include "app/frmmorvanel.h"
#include "controls/velocor/drivecontrol.h"
#include "app/signalscan.h"
#include "platform/display/gtgrouplist.h"

#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace services {
namespace {
// The static belongs to the template instance, so each T has a slot of its own, created at first
// use.
template <class T>
std::unique_ptr<T>& Slot() {
    static std::unique_ptr<T> slot;
    return slot;
}
template <class T>
T& Get() {
    auto& s = Slot<T>();
    if (!s) s = std::make_unique<T>();
    return *s;
}
}  // namespace

void TestScreens::UpdateCycleScreen(frmMorvanel& f) {
    using namespace basMorvanel;
    if (!AnalogDriversReady) return;
    // No screen items here: no requests, so the timed outputs go (or stay) off.
    f.Scan->AlarmStopRequest = false;
    f.Scan->Output1Request = false;
    f.Scan->Output2Request = false;
    f.Scan->Output3Request = false;
    const bool stopping = f.Drive && f.Drive->stopDriveRequest();
    // With no stop pending, the outputs are updated while the drive is commanded, and otherwise
    // only if EnableOutputsWithDriveNotRunning is set.
    if (!stopping && (DriveCommanded || EnableOutputsWithDriveNotRunning)) f.Scan->UpdateOutputStates();
}

void TestRuns::StopDrive(frmMorvanel& f) {
    using namespace basMorvanel;
    // A tick that comes while the stop command's own waits run is passed over.
    static bool busy = false;
    if (busy) return;
    busy = true;
    struct Release {
        // Clears busy on each way out, the early return below included; otherwise later ticks
        // would all be passed over.
        ~Release() { busy = false; }
    } release;
    // Stays true without a connected drive, so the test then ends on the first tick.
    bool stopped = true;
    if (f.Drive && f.Drive->driveConnected()) {
        f.Drive->setStopDriveRequest(true);
        f.Drive->StopDrive();
        stopped = f.Drive->stopped();
    }
    // The timer has not been stopped here, so the next tick can send the stop command again.
    if (!stopped) return;
    f.tmrStopDrive->stop();
    DriveCommanded = false;
    if (f.Drive) f.Drive->setStopDriveRequest(false);
    f.Scan->AlarmStopRequest = false;
    f.GTList->SetTestLock(false);
    TestStopped = true;
}

void DriveScreens::LoadDriveFolders(frmMorvanel&, QTreeWidgetItem* root) {
    for (const QString& g : DriveGroupCaptions()) {
        auto* node = new QTreeWidgetItem(root, {g});
        node->setData(0, Qt::UserRole, QStringLiteral("closed"));
    }
}

QStringList DriveGroupCaptions() {
    return {QStringLiteral("Group 0 Operation & Display"), QStringLiteral("Group 1 Load & Motor"),
            QStringLiteral("Group 2 References & Limits"), QStringLiteral("Group 3 Inputs & Outputs"),
            QStringLiteral("Group 4 Special Functions"),   QStringLiteral("Group 5 Serial Communications")};
}

DriveOperation& Drive() { return Get<DriveOperation>(); }
TestScreens& Screens() { return Get<TestScreens>(); }
CheckInfo& Checks() { return Get<CheckInfo>(); }
TestRuns& Runs() { return Get<TestRuns>(); }
Database& Db() { return Get<Database>(); }
DriveScreens& DrivePage() { return Get<DriveScreens>(); }
Printing& Print() { return Get<Printing>(); }

// reset deletes the object held before, so a reference taken from an accessor must not be used
// after an Install for the same interface.
void Install(DriveOperation* s) { Slot<DriveOperation>().reset(s); }
void Install(TestScreens* s) { Slot<TestScreens>().reset(s); }
void Install(CheckInfo* s) { Slot<CheckInfo>().reset(s); }
void Install(TestRuns* s) { Slot<TestRuns>().reset(s); }
void Install(Database* s) { Slot<Database>().reset(s); }
void Install(DriveScreens* s) { Slot<DriveScreens>().reset(s); }
void Install(Printing* s) { Slot<Printing>().reset(s); }

}  // namespace services
