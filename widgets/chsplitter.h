#pragma once
// CHSplitter: a top and a bottom control with a bar across, dragged up and down. The
// container's owner forwards the container's mouse and resize events to the handlers below.
#include "widgets/splitterbar.h"

class CHSplitter : public PaneSplitterBar {
public:
    CHSplitter() : PaneSplitterBar(Axis::Horizontal) {}

    // Binds the two controls and lays them out. Without vBorderPixels the bar is 4 pixels and the
    // margins come from the first control's position. False when the container clips its controls,
    // the controls are in the wrong order, or the first control has no container.
    bool Create(SplitterPane* vTopControl, SplitterPane* vBottomControl, std::optional<int16_t> vBorderPixels = std::nullopt,
                std::optional<bool> vAutoBorder = std::nullopt, std::optional<bool> vResizeable = std::nullopt);
    void Resize() { Layout(); }

    void HSplitter_MouseDown(int16_t Button, int16_t Shift, float X, float Y) { MouseDown(Button, Shift, X, Y); }
    void HSplitter_MouseMove(int16_t Button, int16_t Shift, float X, float Y) { MouseMove(Button, Shift, X, Y); }
    void HSplitter_MouseUp(int16_t Button, int16_t Shift, float X, float Y) { MouseUp(Button, Shift, X, Y); }
    void HSplitter_Resize() { ContainerResized(); }
    void HSplitter_MouseOff() { MouseOff(); }
};
