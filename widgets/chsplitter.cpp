/*
 * Hands the upper and lower control to the shared bar as first and second pane, returning its
 * result.
 */
#include "widgets/chsplitter.h"

bool CHSplitter::Create(SplitterPane* vTopControl, SplitterPane* vBottomControl, std::optional<int16_t> vBorderPixels,
                        std::optional<bool> vAutoBorder, std::optional<bool> vResizeable) {
    return CreateBar(vTopControl, vBottomControl, vBorderPixels, vAutoBorder, vResizeable);
}
