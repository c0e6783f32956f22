#pragma once
// The ports of the neighbouring subsystems as the shell holds them: one pointer each, never null
// once the shell is built (a port no subsystem provides keeps its default).
#include "core/ports/checkinfo.h"
#include "core/ports/database.h"
#include "core/ports/driveoperation.h"
#include "core/ports/drivepage.h"
#include "core/ports/printing.h"
#include "core/ports/testruns.h"
#include "core/ports/testscreens.h"

namespace ports {

struct Ports {
    DriveOperation* drive = nullptr;
    TestScreens* screens = nullptr;
    CheckInfo* checks = nullptr;
    TestRuns* runs = nullptr;
    Database* db = nullptr;
    DrivePage* drivePage = nullptr;
    Printing* print = nullptr;
};

}  // namespace ports
