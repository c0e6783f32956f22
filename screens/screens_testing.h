#pragma once
// Shared by the test screens' tests: a screen built on its design surface from a list of records.
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include <QList>

namespace screens {

// The records become ActiveControls 1 to n and are built as at start-up; the designer's copy
// starts equal.
inline void BuildScreen(ScreenState& state, ScreenItems& items, const QList<records::ControlInfo>& records) {
    state.ActiveControls.Resize(static_cast<int>(records.size()));
    for (int i = 0; i < records.size(); ++i) state.ActiveControls(i + 1) = records[i];
    state.NumberControls = static_cast<int>(records.size());
    items.SetupDesignScreen();
    state.WorkingControls = state.ActiveControls;
}

}  // namespace screens
