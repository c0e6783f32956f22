#pragma once
// Port of the test screens (screens/): the current screen, the designer, the live display pass.
// The defaults do nothing, but for the live display pass, whose default the shell gives.
#include <QString>

class QWidget;

namespace ports {

class TestScreens {
public:
    virtual ~TestScreens() = default;
    virtual void ReadControlsINI(const QString& /*path*/) {}
    virtual void SetupDesignScreen() {}
    virtual void SetupConfiguration() {}
    virtual void TransferControls(bool /*passToCycle*/) {}
    virtual void ResetCycleScreenValues() {}
    virtual void SetupToolTipForConfig() {}
    virtual void CheckForChangesToScreen() {}
    // CheckDriveSignalsTurnedOn and CheckBehaviorTimer of the signal scan over the screen's items.
    virtual void CheckSignals() {}
    // One live display pass; sets the signal scan's request flags.
    virtual void UpdateCycleScreen() {}
    // The designer's tool window, when loaded.
    virtual QWidget* ToolBox() { return nullptr; }
    virtual void UnloadToolBox() {}
};

}  // namespace ports
