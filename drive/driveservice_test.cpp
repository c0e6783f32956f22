#include "drive/driveservice.h"

#include "app/basmorvanel.h"
#include "app/frmmorvanel.h"
#include "app/registryinfo.h"
#include "controls/velocor/drivecontrol.h"
#include "drive/driveparameters.h"
#include "platform/dialogs/scripteddialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace basMorvanel;

// The service binds the drive operation to the window it is called for, also when a later window
// takes the place of an earlier one.
TEST(DriveService, BindsTheWindowItIsCalledFor) {
    dialogs::ScopedScriptedDialogs boxes;
    DriveHookedUp = true;
    DriveDescription = 1;
    CommPort = "0";  // the port fails at once: no exchange
    drive::DriveService service;
    auto first = std::make_unique<frmMorvanel>();
    auto second = std::make_unique<frmMorvanel>();

    DriveType = "03";
    service.SetupDrive(*first);
    EXPECT_EQ(first->Drive->driveAddress(), "03");
    EXPECT_EQ(DriveParamsIniControl, first->CordalisCtl);

    DriveHookedUp = true;
    DriveType = "07";
    service.SetupDrive(*second);
    EXPECT_EQ(second->Drive->driveAddress(), "07");
    EXPECT_EQ(DriveParamsIniControl, second->CordalisCtl);

    first.reset();
    auto third = std::make_unique<frmMorvanel>();
    DriveHookedUp = true;
    DriveType = "09";
    service.SetupDrive(*third);
    EXPECT_EQ(third->Drive->driveAddress(), "09");
    EXPECT_EQ(DriveParamsIniControl, third->CordalisCtl);
    EXPECT_EQ(boxes.MessageBoxes().size(), 3);  // one port box per set-up

    DriveParamsIniControl = nullptr;
    DriveHookedUp = false;
    CommPort = "1";
    DriveType = "01";
}

}  // namespace
