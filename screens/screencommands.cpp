/*
 * Moves screens between files, the record arrays and the items on the surfaces. A load puts the
 * records into ActiveControls, sets aside in HeldControls those that cannot be shown, copies the
 * rest to WorkingControls and builds an item for each. A save goes the other way: it closes the
 * gaps of deleted items, rebuilds what was renumbered and writes the held records after the
 * screen's own. Throughout, record k has to describe Container(k), so counts, records and items
 * are changed together. ScreenSetupChanged decides whether leaving a screen asks first, and a
 * failed save leaves it set.
 */
#include "screens/screencommands.h"
#include "screens/livedisplay.h"

#include "common/operation.h"

#include "common/paths.h"
#include "core/savequestion.h"
#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QScopedValueRollback>
#include <array>
#include <map>

namespace screens {

namespace {

// Shared by the open and save dialogs, so both start in the same folder with the same filter.
dialogs::FileRequest ScreenFileRequest(const QString& appPath, const QString& title) {
    dialogs::FileRequest r;
    r.title = title;
    r.folder = common::ResolvePath(appPath, QStringLiteral("\\Configurations"));
    r.filter = dialogs::QtFilter(QStringLiteral("Morvanel Screen Files (*.MSF)|*.MSF|All Files (*.*)|*.*"));
    r.filterIndex = 1;
    r.defaultExt = QStringLiteral("MSF");
    return r;
}

}  // namespace

QString ScreenCommands::DefaultScreenFile() const {
    return common::ResolvePath(items_.Env().appPath, QStringLiteral("\\Morvanel Controls Settings.dat"));
}

void ScreenCommands::ReadControlsINI(const QString& path, bool tell) {
    const common::Operation work(common::OperationKind::FileWork);
    // The screens:: prefix picks the free reader; without it the name would mean this method. The
    // reader fills the state directly, which TakeScreenRead relies on.
    TakeScreenRead(path, screens::ReadControlsINI(path, state_.ActiveControls, state_.NumberControls, progress_), tell);
}

// Works on ActiveControls and NumberControls as well as on the result, so the records read have to
// be in the state before the call. The log is written whether or not the operator is told.
void ScreenCommands::TakeScreenRead(const QString& path, ScreenReadResult result, bool tell) {
    if (result.badValues > 0 && log_)
        log_(QStringLiteral("Screen file %1: %2 value(s) did not fit their field and took the default (first: %3)")
                 .arg(path)
                 .arg(result.badValues)
                 .arg(result.firstBadValue));
    state_.HeldControls.clear();
    // When the read replaced nothing, ActiveControls does not hold records of this file, and there
    // is nothing to sort out.
    if (result.replaced) HoldUnshownRecords();
    // These come after the records held for want of a display element.
    for (records::ControlInfo& r : result.beyond) state_.HeldControls.push_back(std::move(r));
    const int held = static_cast<int>(state_.HeldControls.size());
    // Items kept as stored whose alarm action no value can take: told, left for the operator to mend.
    int dead = 0;
    QString firstDead;
    // Runs after the holding back, so k is the item's number on the screen. If the 21st of 22
    // records was held, the last one is named as item 21.
    for (int k = 1; k <= std::min(state_.NumberControls, state_.ActiveControls.Count()); ++k) {
        const records::ControlInfo& r = state_.ActiveControls(k);
        const auto band = DeadActionBand(r);
        if (!band) continue;
        if (dead++ == 0)
            firstDead = QStringLiteral("item %1 \"%2\": %3").arg(k).arg(r.Description.Trimmed().trimmed(), DeadBandText(*band));
    }
    if (dead > 0 && log_)
        log_(QStringLiteral("Screen file %1: %2 item(s) with an alarm action that is never taken (first: %3)")
                 .arg(path)
                 .arg(dead)
                 .arg(firstDead));
    if ((held == 0 && result.badValues == 0 && dead == 0) || !tell) return;
    if (beforeMessage_) beforeMessage_();
    // Up to three findings are joined into one message box, so a file with several troubles
    // interrupts only once.
    QStringList parts;
    if (result.badValues > 0)
        parts << QStringLiteral("The screen file\r\n%1\r\nholds %2 value(s) that do not fit their field; they took their "
                                "defaults (the first: %3).")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(result.badValues)
                     .arg(result.firstBadValue);
    if (held > 0)
        parts << QStringLiteral("%1 item(s) of the screen file\r\n%2\r\ncannot be shown: a screen has room for %3 items and "
                                "%4 of each kind with a display.\r\nThey are kept in the file when the screen is saved.")
                     .arg(held)
                     .arg(QDir::toNativeSeparators(path))
                     .arg(kMaxControls)
                     .arg(kMaxElements);
    if (dead > 0)
        parts << QStringLiteral("%1 item(s) of the screen file\r\n%2\r\nhave an alarm band that holds no value (the first: "
                                "%3)\r\nThey are kept as they are; set their limits in Properties.")
                     .arg(dead)
                     .arg(QDir::toNativeSeparators(path))
                     .arg(firstDead);
    dialogs::MsgBox(parts.join(QStringLiteral("\r\n\r\n")), dialogs::vbExclamation, dialogs::AppTitle());
}

void ScreenCommands::HoldUnshownRecords() {
    // The build gives each item its own display element: the number it names when that one is free,
    // else the lowest free one. An item that finds none left is held back, so that record k still
    // describes Container(k).
    std::map<records::ControlKind, std::array<bool, kMaxElements>> used;
    records::ControlArray shown;
    // Sized for the case that every record fits, and cut to n at the end.
    shown.Resize(state_.NumberControls);
    int n = 0;
    for (int k = 1; k <= state_.NumberControls; ++k) {
        const records::ControlInfo& r = state_.ActiveControls(k);
        const records::ControlKind kind = records::KindOf(r);
        bool fits = true;
        // Kinds without a display element need no number and always fit.
        if (records::HasDisplayElement(kind)) {
            std::array<bool, kMaxElements>& taken = used[kind];
            int c = r.ChildIndex;
            // A number that is out of range or already taken sends the search to the lowest free
            // one. If two gauges both name 3, the first gets 3 and the second 1; a later gauge
            // naming 1 then gets 2. The number is only worked out here, and the record keeps its
            // ChildIndex.
            if (c < 1 || c > kMaxElements || taken[static_cast<size_t>(c - 1)]) {
                c = 0;
                for (int e = 1; e <= kMaxElements && c == 0; ++e)
                    if (!taken[static_cast<size_t>(e - 1)]) c = e;
            }
            fits = c != 0;
            if (fits) taken[static_cast<size_t>(c - 1)] = true;
        }
        if (fits) shown(++n) = r;
        else state_.HeldControls.push_back(r);
    }
    // Nothing was held back, so the records already stand as they should.
    if (n == state_.NumberControls) return;
    shown.Resize(n);
    state_.ActiveControls = std::move(shown);
    state_.NumberControls = n;
}

// Goes through every container and not just up to ControlCount, because a save lowers that count
// first: with items 2 and 3 of four deleted the count is 2, while container 4 still has its item.
void ScreenCommands::RemoveAllItems() {
    for (int i = 1; i <= kMaxControls; ++i) items_.UnloadItem(i);
}

// Callers put the records in place first and hold RebuildingScreen set while this runs.
void ScreenCommands::BuildItems(int count) {
    for (int i = 1; i <= count; ++i) items_.SetupScreenAddControl(i);
}

void ScreenCommands::NewScreen() {
    if (!ClearScreen()) return;
    // The counts can be zeroed only now, as ClearScreen walks up to ControlCount. The changed mark
    // goes last, since each deletion sets it. With a count of 0 a following save writes no file.
    state_.ControlCount = 0;
    state_.NumberControls = 0;
    state_.HeldControls.clear();
    state_.ScreenSetupChanged = false;
}

// Leaves a gap: the record stays in its place and ControlCount is unchanged until
// ResequenceControlInfo closes it on the next save.
void ScreenCommands::DeleteControl(int i) {
    items_.UnloadItem(i);
    if (i >= 1 && i <= state_.WorkingControls.Count()) state_.WorkingControls(i).ContainerInfoGood = false;
    state_.ScreenSetupChanged = true;
}

bool ScreenCommands::ClearScreen() {
    if (!CheckForChangesToScreen()) return false;
    // The count is read after the question, because discarding changes may have rebuilt the screen
    // with another number of items.
    for (int i = 1; i <= state_.ControlCount; ++i)
        if (items_.Container(i)) DeleteControl(i);
    return true;
}

// Closes the gaps in the designer's records and makes them the screen in use. With records 2 and 3
// of four deleted, record 4 moves to place 2 and ControlCount becomes 2. ControlsResequenced tells
// the save that item numbers moved and the items have to be built again.
void ScreenCommands::ResequenceControlInfo() {
    // ActiveControls serves as the source while WorkingControls is packed from the front.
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
    // Both copies may still carry old records past the new count; SaveControlScreen cuts them off.
    state_.ActiveControls = state_.WorkingControls;
}

bool ScreenCommands::SaveControlScreen(const QString& file, bool useOriginalData) {
    // A screen without items counts as saved and leaves the file untouched. One whose items were
    // all just deleted still has its old count here, so it is written.
    if (state_.ControlCount == 0) return true;
    const common::Operation work(common::OperationKind::FileWork);
    // The designer's copy is saved in the normal case; useOriginalData writes ActiveControls
    // without taking over the designer's edits.
    if (!useOriginalData) {
        ResequenceControlInfo();
        if (state_.ControlsResequenced) {
            // The old items go before the new ones are built, since they still sit under their
            // former numbers.
            RemoveAllItems();
            const QScopedValueRollback<bool> rebuilding(state_.RebuildingScreen, true);
            BuildItems(state_.ControlCount);
            state_.NumberControls = state_.ControlCount;
        }
        // Records past the count are no longer used: the screen in use holds exactly its items.
        state_.ActiveControls.Resize(state_.ControlCount);
        state_.WorkingControls = state_.ActiveControls;
        state_.NumberControls = state_.ControlCount;
    } else {
        // Only ever grows the array, so that each counted item has a record.
        state_.ActiveControls.Resize(std::max(state_.ActiveControls.Count(), state_.ControlCount));
    }
    // The items the screen could not show follow its own, as they were read.
    const int own = std::min(state_.NumberControls, state_.ActiveControls.Count());
    const records::ControlArray* records = &state_.ActiveControls;
    records::ControlArray withHeld;
    // Held records are added to a copy, so ActiveControls keeps just the items on the screen. With
    // 21 own records and one held, the held one is written as record 22.
    if (!state_.HeldControls.empty()) {
        withHeld = state_.ActiveControls;
        withHeld.Resize(own + static_cast<int>(state_.HeldControls.size()));
        for (size_t h = 0; h < state_.HeldControls.size(); ++h) withHeld(own + 1 + static_cast<int>(h)) = state_.HeldControls[h];
        records = &withHeld;
    }
    QString error;
    if (!WriteControlsINI(file, *records, own + static_cast<int>(state_.HeldControls.size()), progress_, &error)) {
        // The screen stays marked as changed (and as opened), so leaving asks again and nothing is lost.
        dialogs::MsgBox(QStringLiteral("The screen could not be saved.\r\n") + error, dialogs::vbCritical, dialogs::AppTitle());
        return false;
    }
    // Reached only after a successful write, to whichever file was named, so Save As clears the
    // marks too.
    state_.ScreenFileOpened = false;
    state_.ScreenSetupChanged = false;
    return true;
}

bool ScreenCommands::GetControlFileToSave(QString& fileName) {
    ToolBox(false);
    fileName = dialogs::SaveFile(ScreenFileRequest(items_.Env().appPath, QStringLiteral("Save File")));
    ToolBox(true);
    // An empty name means that the dialog was cancelled.
    return !fileName.isEmpty();
}

void ScreenCommands::SaveScreenAs() {
    QString name;
    if (GetControlFileToSave(name)) SaveControlScreen(name, false);
}

// The file is read into local variables and checked before the save question, and the state is
// replaced only when the old screen may go. Each way out shows the tool box again.
void ScreenCommands::FileOpenScreen() {
    ToolBox(false);
    const QString name = dialogs::OpenFile(ScreenFileRequest(items_.Env().appPath, QStringLiteral("Open File")));
    if (!name.isEmpty() && MorvanelControlFile(name)) {
        const common::Operation work(common::OperationKind::FileWork);
        // Read whole first, the file only read: a damaged file opens nothing and asks nothing.
        records::ControlArray read;
        int number = 0;
        ScreenReadResult result = screens::ReadControlsINI(name, read, number, progress_, records::FileUse::Opened);
        // Missing values end the command with the present screen, its edits and its marks as they
        // were.
        if (!result.missing.isEmpty()) {
            if (beforeMessage_) beforeMessage_();
            dialogs::MsgBox(QStringLiteral("Cannot read the screen of %1\r\n").arg(QDir::toNativeSeparators(name)) +
                                records::MissingValuesText(result.missing),
                            dialogs::vbCritical, dialogs::AppTitle());
            ToolBox(true);
            return;
        }
        {
            // Tells CheckForChangesToScreen that another screen is about to take over, so a
            // discard does not read and build the default one first.
            const QScopedValueRollback<bool> opening(state_.OpeningScreenFile, true);
            if (!ClearScreen()) {
                ToolBox(true);
                return;
            }
            state_.ControlCount = 0;
            // Has to come before TakeScreenRead, which sorts the records in the state, and before
            // result is moved away.
            if (result.replaced) state_.ActiveControls = std::move(read);
            state_.NumberControls = number;
            TakeScreenRead(name, std::move(result), true);
            // Copied after the records that cannot be shown were taken out, so both copies and the
            // items have the same numbering.
            state_.WorkingControls = state_.ActiveControls;
            state_.ControlCount = state_.NumberControls;
            // Held while the items are built, so that laying them out is not taken for an edit by
            // the designer.
            const common::Filling::Scope loading(state_.LoadingControls);
            const QScopedValueRollback<bool> rebuilding(state_.RebuildingScreen, true);
            BuildItems(state_.ControlCount);
            state_.NumberControls = state_.ControlCount;
        }
        // The opened screen is not yet in the default file, so it counts as changed and leaving it
        // asks whether to save it there.
        state_.ScreenSetupChanged = true;
        state_.ScreenFileOpened = true;
    }
    ToolBox(true);
}

bool ScreenCommands::CheckForChangesToScreen(bool exiting) {
    if (!state_.ScreenSetupChanged) return true;
    // Yes writes the default screen file, even when the screen came from another one.
    const core::SaveAnswer answer = core::AskToSave(
        {QStringLiteral("screen"), [this] { return core::WrittenIf(SaveControlScreen(DefaultScreenFile(), false)); }, exiting, {}});
    if (answer == core::SaveAnswer::Discarded && !state_.OpeningScreenFile) {
        // Back to the saved screen, also at an exit that may yet be called off: the default screen
        // file read again, so the records, the counts and the items on the surface agree (an empty
        // file gives an empty screen).
        const int saved = ReadNumberControls(DefaultScreenFile());
        const common::Filling::Scope loading(state_.LoadingControls);
        // All items go before the records change, since the saved screen may have fewer items than
        // the one being left.
        RemoveAllItems();
        const QScopedValueRollback<bool> rebuilding(state_.RebuildingScreen, true);
        ReadControlsINI(DefaultScreenFile(), false);  // told when it was loaded
        // A file without items gives a count of 0 here, whatever number the discarded screen had
        // left.
        if (saved == 0) state_.NumberControls = 0;
        state_.NumberControls = std::min(state_.NumberControls, state_.ActiveControls.Count());
        // The designer's copy is set before the items are built, and ControlCount follows, which
        // drops records that were added but never saved.
        state_.WorkingControls = state_.ActiveControls;
        BuildItems(state_.NumberControls);
        state_.ControlCount = state_.NumberControls;
        state_.ScreenFileOpened = false;
    }
    if (core::Settled(answer)) state_.ScreenSetupChanged = false;
    return core::GoesAhead(answer);
}

void ScreenCommands::SetupConfiguration() {
    if (state_.ControlCount == 0) return;
    items_.TransferControls(false);
    // Copied after the transfer, so the designer starts from the records as the transfer leaves
    // them.
    state_.WorkingControls = state_.ActiveControls;
}

}  // namespace screens
