#pragma once
// CVSplitter: a left and a right control with an upright bar, dragged left and right. The
// container's owner forwards the container's mouse and resize events to the handlers below.
#include "widgets/splitterbar.h"

class CVSplitter : public PaneSplitterBar {
public:
    CVSplitter() : PaneSplitterBar(Axis::Vertical) {}

    // Binds the two controls and lays them out. Without vBorderPixels the bar is 4 pixels and the
    // margins come from the first control's position. False when the container clips its controls,
    // the controls are in the wrong order, or the first control has no container.
    bool Create(SplitterPane* vLeftControl, SplitterPane* vRightControl, std::optional<int16_t> vBorderPixels = std::nullopt,
                std::optional<bool> vAutoBorder = std::nullopt, std::optional<bool> vResizeable = std::nullopt);
    void Resize() { Layout(); }

    void VSplitter_MouseDown(int16_t Button, int16_t Shift, float X, float Y) { MouseDown(Button, Shift, X, Y); }
    void VSplitter_MouseMove(int16_t Button, int16_t Shift, float X, float Y) { MouseMove(Button, Shift, X, Y); }
    void VSplitter_MouseUp(int16_t Button, int16_t Shift, float X, float Y) { MouseUp(Button, Shift, X, Y); }
    void VSplitter_Resize() { ContainerResized(); }
    void VSplitter_MouseOff() { MouseOff(); }
};
