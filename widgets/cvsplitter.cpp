/*
 * Hands the left and right control to the shared bar as first and second pane, returning its
 * result.
 */
#include "widgets/cvsplitter.h"

bool CVSplitter::Create(SplitterPane* vLeftControl, SplitterPane* vRightControl, std::optional<int16_t> vBorderPixels,
                        std::optional<bool> vAutoBorder, std::optional<bool> vResizeable) {
    return CreateBar(vLeftControl, vRightControl, vBorderPixels, vAutoBorder, vResizeable);
}
