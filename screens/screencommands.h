#pragma once
// The screen file commands: New, Open, Save, Save As, the question about unsaved screen changes, and
// clearing and deleting items. They move records between the designer's copy (WorkingControls) and
// the screen in use (ActiveControls) and keep the items on the surfaces in step.
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include <QString>
#include <functional>

namespace screens {

class ScreenCommands {
public:
    ScreenCommands(ScreenState& state, ScreenItems& items) : state_(state), items_(items) {}

    // Hides (false) and shows (true) the tool box around the file dialogs.
    void SetToolBoxShown(std::function<void(bool)> f) { showToolBox_ = std::move(f); }
    // The progress window of the screen-file reader and writer.
    void SetProgress(ScreenFileProgress* p) { progress_ = p; }
    // Where damaged screen files are logged.
    void SetLog(std::function<void(const QString&)> f) { log_ = std::move(f); }

    // AppPath + "\Morvanel Controls Settings.dat".
    QString DefaultScreenFile() const;

    // Runs before the message about items that cannot be shown (the start-up closes its splash).
    void SetBeforeMessage(std::function<void()> f) { beforeMessage_ = std::move(f); }

    // Reads a screen file into ActiveControls (the start-up step and the commands below). Items that
    // cannot be shown go to HeldControls; `tell`: the operator is told how many, once.
    void ReadControlsINI(const QString& path, bool tell = true);
    // What a read of path gave: the records held back, the log of bad values, told when asked.
    void TakeScreenRead(const QString& path, ScreenReadResult result, bool tell);

    void NewScreen();
    void FileOpenScreen();
    // False when the file could not be written: the operator was told (the file and the reason) and
    // the screen stays marked as changed.
    bool SaveControlScreen(const QString& file, bool useOriginalData);
    void SaveScreen() { SaveControlScreen(DefaultScreenFile(), false); }
    void SaveScreenAs();
    bool GetControlFileToSave(QString& fileName);
    void ResequenceControlInfo();
    // exiting: the program is ending (a "No" then rebuilds nothing). False when the save failed: the
    // screen stays as it is, still marked as changed, and the action that asked stops.
    bool CheckForChangesToScreen(bool exiting = false);
    // The save question, then every item off the surface; false (nothing removed) when the save failed.
    bool ClearScreen();
    // Removes item i from the surface and marks its design record not in use.
    void DeleteControl(int i);
    // Opens the screen-setup page: every item onto the design surface with a fresh designer's copy.
    void SetupConfiguration();

private:
    void HoldUnshownRecords();
    void RemoveAllItems();
    void BuildItems(int count);
    void ToolBox(bool shown) {
        if (showToolBox_) showToolBox_(shown);
    }

    ScreenState& state_;
    ScreenItems& items_;
    std::function<void(bool)> showToolBox_;
    std::function<void(const QString&)> log_;
    std::function<void()> beforeMessage_;
    ScreenFileProgress* progress_ = nullptr;
};

}  // namespace screens
