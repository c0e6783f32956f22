#pragma once
// The state of the test screen shared by its builder, its file commands, the designer and the live
// display: the record arrays, the counts and the flags.
#include "common/filling.h"
#include "records/controlinfo.h"

#include <vector>

namespace screens {

struct ScreenState {
    records::ControlArray ActiveControls;   // the screen in use
    records::ControlArray WorkingControls;  // the designer's copy
    // Items of the screen file that could not be shown (past the containers, or of a kind with no
    // element left): every save writes them after the screen's records, as they were read.
    std::vector<records::ControlInfo> HeldControls;
    int NumberControls = 0;                  // records of ActiveControls
    int ControlCount = 0;                    // records of the screen, deleted ones included
    bool StripChartOnScreen = false;
    common::Filling LoadingControls;  // the items are being built or placed by the program
    bool RebuildingScreen = false;
    bool ScreenSetupChanged = false;
    bool ScreenFileOpened = false;
    bool OpeningScreenFile = false;
    bool ControlsResequenced = false;
};

}  // namespace screens
