#include "screens/screencommands.h"

#include "common/paths.h"
#include "platform/dialogs/dialogs.h"

namespace screens {

namespace {

dialogs::FileRequest ScreenFileRequest(const QString& appPath, const QString& title) {
    dialogs::FileRequest r;
    r.title = title;
    r.folder = common::ResolvePath(appPath, QStringLiteral("\\Configurations"));
    r.filter = dialogs::QtFilter(QStringLiteral("Morvanel Screen Files (*.MSF)|*.MSF|All Files (*.*)|*.*"));
    r.filterIndex = 1;
    r.defaultExt = QStringLiteral("MSF");
    return r;
}

// Sets a flag for the lifetime of the guard.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

QString ScreenCommands::DefaultScreenFile() const {
    return common::ResolvePath(items_.Env().appPath, QStringLiteral("\\Morvanel Controls Settings.dat"));
}

void ScreenCommands::ReadControlsINI(const QString& path) {
    const ScreenReadResult result = screens::ReadControlsINI(path, state_.ActiveControls, state_.NumberControls, progress_);
    if (result.badValues > 0 && log_)
        log_(QStringLiteral("Screen file %1: %2 value(s) did not fit their field and took the default (first: %3)")
                 .arg(path)
                 .arg(result.badValues)
                 .arg(result.firstBadValue));
}

void ScreenCommands::RemoveAllItems() {
    for (int i = 1; i <= kMaxControls; ++i) items_.UnloadItem(i);
}

void ScreenCommands::BuildItems(int count) {
    for (int i = 1; i <= count; ++i) items_.SetupScreenAddControl(i);
}

void ScreenCommands::NewScreen() {
    ClearScreen();
    state_.ControlCount = 0;
    state_.NumberControls = 0;
    state_.ScreenSetupChanged = false;
}

void ScreenCommands::DeleteControl(int i) {
    items_.UnloadItem(i);
    if (i >= 1 && i <= state_.WorkingControls.Count()) state_.WorkingControls(i).ContainerInfoGood = false;
    state_.ScreenSetupChanged = true;
}

void ScreenCommands::ClearScreen() {
    CheckForChangesToScreen();
    for (int i = 1; i <= state_.ControlCount; ++i)
        if (items_.Container(i)) DeleteControl(i);
}

void ScreenCommands::ResequenceControlInfo() {
    state_.ActiveControls = state_.WorkingControls;
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    int inUse = 0;
    for (int k = 1; k <= count; ++k) inUse += state_.ActiveControls(k).ContainerInfoGood ? 1 : 0;
    if (inUse == state_.ControlCount) {
        state_.ControlsResequenced = false;
    } else {
        state_.ControlsResequenced = true;
        int next = 0;
        for (int k = 1; k <= count; ++k)
            if (state_.ActiveControls(k).ContainerInfoGood) state_.WorkingControls(++next) = state_.ActiveControls(k);
        state_.ControlCount = inUse;
    }
    state_.ActiveControls = state_.WorkingControls;
}

void ScreenCommands::SaveControlScreen(const QString& file, bool useOriginalData) {
    if (state_.ControlCount == 0) return;
    if (!useOriginalData) {
        ResequenceControlInfo();
        if (state_.ControlsResequenced) {
            FlagGuard loading(state_.LoadingControls);
            RemoveAllItems();
            FlagGuard rebuilding(state_.RebuildingScreen);
            BuildItems(state_.ControlCount);
            state_.NumberControls = state_.ControlCount;
        }
        // Records past the count are no longer used: the screen in use holds exactly its items.
        state_.ActiveControls.Resize(state_.ControlCount);
        state_.WorkingControls = state_.ActiveControls;
        state_.NumberControls = state_.ControlCount;
    } else {
        state_.ActiveControls.Resize(std::max(state_.ActiveControls.Count(), state_.ControlCount));
    }
    WriteControlsINI(file, state_.ActiveControls, std::min(state_.NumberControls, state_.ActiveControls.Count()), progress_);
    state_.ScreenFileOpened = false;
    state_.ScreenSetupChanged = false;
}

bool ScreenCommands::GetControlFileToSave(QString& fileName) {
    ToolBox(false);
    fileName = dialogs::SaveFile(ScreenFileRequest(items_.Env().appPath, QStringLiteral("Save File")));
    ToolBox(true);
    return !fileName.isEmpty();
}

void ScreenCommands::SaveScreenAs() {
    QString name;
    if (GetControlFileToSave(name)) SaveControlScreen(name, false);
}

void ScreenCommands::FileOpenScreen() {
    ToolBox(false);
    const QString name = dialogs::OpenFile(ScreenFileRequest(items_.Env().appPath, QStringLiteral("Open File")));
    if (!name.isEmpty() && MorvanelControlFile(name)) {
        {
            FlagGuard opening(state_.OpeningScreenFile);
            ClearScreen();
            state_.ControlCount = 0;
            state_.NumberControls = 0;
            ReadControlsINI(name);
            state_.WorkingControls = state_.ActiveControls;
            state_.ControlCount = state_.NumberControls;
            FlagGuard loading(state_.LoadingControls);
            FlagGuard rebuilding(state_.RebuildingScreen);
            BuildItems(state_.ControlCount);
            state_.NumberControls = state_.ControlCount;
        }
        state_.ScreenSetupChanged = true;
        state_.ScreenFileOpened = true;
    }
    ToolBox(true);
}

void ScreenCommands::CheckForChangesToScreen(bool exiting) {
    if (!state_.ScreenSetupChanged) return;
    const int answer = dialogs::MsgBox(QStringLiteral("Do you want to save the changes you\r\nmade to the screen?"),
                                       dialogs::vbYesNo + dialogs::vbQuestion, dialogs::AppTitle());
    if (answer == dialogs::vbYes) {
        SaveControlScreen(DefaultScreenFile(), false);
    } else if (!exiting && !state_.OpeningScreenFile) {
        // Back to the saved screen: the default screen file read again, so the records, the counts
        // and the items on the surface agree (an empty file gives an empty screen).
        const int saved = ReadNumberControls(DefaultScreenFile());
        FlagGuard loading(state_.LoadingControls);
        RemoveAllItems();
        FlagGuard rebuilding(state_.RebuildingScreen);
        ReadControlsINI(DefaultScreenFile());
        if (saved == 0) state_.NumberControls = 0;
        state_.NumberControls = std::min(state_.NumberControls, state_.ActiveControls.Count());
        state_.WorkingControls = state_.ActiveControls;
        BuildItems(state_.NumberControls);
        state_.ControlCount = state_.NumberControls;
        state_.ScreenFileOpened = false;
    }
    state_.ScreenSetupChanged = false;
}

void ScreenCommands::SetupConfiguration() {
    if (state_.ControlCount == 0) return;
    items_.TransferControls(false);
    state_.WorkingControls = state_.ActiveControls;
}

}  // namespace screens
