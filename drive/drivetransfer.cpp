#include "drive/drivetransfer.h"

#include "core/basmorvanel.h"
#include "core/frmsplashmessage.h"
#include "core/leftuntold.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"
#include "drive/speedscale.h"

#include "common/clock.h"
#include "common/heldinput.h"
#include "common/operation.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <array>
#include <cfloat>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

namespace drive {

namespace {

// The hourglass for the length of a command.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

int& RunningTransfers() {
    static int n = 0;
    return n;
}

// Marks a transfer as running; a second one finds the flag set and is refused.
class BusyGuard {
public:
    explicit BusyGuard(bool& flag) : running_(flag) {}
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    // Counted before the operation is in hand and after it has ended: what the bar shows as the
    // operation begins (Exit, which asks during a transfer) finds the transfer running.
    struct Running {
        explicit Running(bool& f) : flag(f) {
            flag = true;
            ++RunningTransfers();
        }
        ~Running() {
            flag = false;
            --RunningTransfers();
        }
        bool& flag;
    } running_;
    const common::Operation inHand_{common::OperationKind::Transfer};
};

// Whether a read-back text matches the value of a field, compared as the field's type holds it. No
// reply is no match, whatever the value.
bool ReadBackMatches(int row, const QString& text) {
    if (text.trimmed().isEmpty()) return false;
    const double number = vb::Val(text);
    const double field = basMorvanel::WorkingDriveParameters.Value(row);
    if (kDriveParameterTable[row].type == ParType::Single) {
        if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) return false;
        return static_cast<float>(number) == static_cast<float>(field);
    }
    return number == field;
}

// What BeginDownload is given for a command that sends every group, and for one that sends none (no
// group selected): the questions about what is sent ask only about what goes.
constexpr int kAllGroups = -1;
constexpr int kNoGroup = -2;

void ShowCritical(const QString& text) {
    dialogs::MsgBox(text, dialogs::vbOKOnly + dialogs::vbCritical, basMorvanel::AppTitle);
}

// The keys of an outcome box, one a line: the first few of a long list.
QString NamedKeys(const QStringList& keys) {
    constexpr int kNamed = 8;
    QString list = keys.mid(0, kNamed).join(QStringLiteral("\r\n"));
    if (keys.size() > kNamed) list += QStringLiteral("\r\nand %1 more").arg(keys.size() - kNamed);
    return list;
}

}  // namespace

bool DriveTransfer::AnyRunning() { return RunningTransfers() > 0; }

namespace {
bool& ExitAskedFlag() {
    static bool asked = false;
    return asked;
}
}  // namespace

namespace {
// The record a download keeps in the data folder while it runs.
const QString kDownloadRecord = QStringLiteral("Download");

bool& LeaveFlag() {
    static bool leaving = false;
    return leaving;
}

// Input kept during the exchanges (the bar's Exit, a close that waits for the line, a stop gesture)
// reaches the window between two parameters, when no exchange holds the line: a leave asked for is
// answered there, not after the transfer. The input gate lets through only what may act now.
void HandOutKeptInput() {
    common::DoEvents();
    for (int i = 0; i < 8 && common::KeptInputCount() > 0; ++i) common::DoEvents();
}
}  // namespace

void DriveTransfer::ExitAsked() {
    if (AnyRunning()) ExitAskedFlag() = true;
}

void DriveTransfer::Leave() {
    if (AnyRunning()) LeaveFlag() = true;
}

void DriveTransfer::Stay() { LeaveFlag() = false; }

// The operator chose to leave the program during the transfer (after its question), or the program
// unloads: nothing more is moved or reported.
bool DriveTransfer::Abandoned() { return basMorvanel::FormUnloading || LeaveFlag(); }

DriveTransfer::DriveTransfer(DriveLink& link, Hooks hooks, SpeedScale* scale)
    : link_(link), hooks_(std::move(hooks)), scale_(scale) {}

int DriveTransfer::GroupOfNodeText(const QString& text) {
    for (int g = 0; g < kDriveGroupCount; ++g)
        if (text == GroupCaption(g)) return g;
    return -1;
}

std::vector<int> DriveTransfer::DownloadOrder(int group) {
    std::vector<int> rows = GroupRows(group);
    if (group == 0) {
        // 002 Operation Site goes last, after 019.
        const int row002 = RowOfNumber(2);
        std::erase(rows, row002);
        rows.push_back(row002);
    }
    return rows;
}

// One write or read exchange; an error raised inside the link counts as no value.
QString DriveTransfer::Exchange(bool write) {
    try {
        if (write) return link_.WriteParameter();
        return link_.ReadParameter();
    } catch (const std::exception&) {
        return QString();
    }
}

frmSplashMessage* DriveTransfer::ProgressWindow() const { return progress_.data(); }

void DriveTransfer::BeginProgress(int total) {
    ExitAskedFlag() = false;  // of an earlier command
    LeaveFlag() = false;      // a leave that did not happen (a save failed)
    if (progress_) progress_->close();
    total_ = total;
    good_ = 0;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    progress_ = new frmSplashMessage(QApplication::activeWindow());
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    // It only reports: the window the operator works in keeps the focus.
    progress_->setAttribute(Qt::WA_ShowWithoutActivating);
    progress_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    progress_->CenterSplashForm = true;
    progress_->Progress->setTextVisible(true);
}

void DriveTransfer::ShowText(const QString& text) {
    progress_->setMessage(text);
    if (progress_->isVisible()) {
        progress_->ShowMessageText();
    } else {
        QWidget* active = QApplication::activeWindow();
        progress_->ShowSplashMessage();
        // Platforms that activate every window they show: the activation goes back after it.
        if (active && active != progress_) active->activateWindow();
    }
}

void DriveTransfer::ShowGroupProgress(bool write, int group, int done, int count) {
    if (!progress_) return;
    if (done == 0) {
        progress_->Progress->setFormat(QStringLiteral("%v of %m"));
        progress_->setProgressMin(0);
        progress_->setProgressMax(count);
        progress_->setProgressVisible(true);
        ShowText((write ? QStringLiteral("Downloading Group %1...") : QStringLiteral("Uploading Group %1...")).arg(group));
    }
    // Shown until the next group's text, by when the question has usually come.
    if (std::exchange(ExitAskedFlag(), false)) ShowText(kExitAskedText);
    progress_->setProgressDone(done);
}

void DriveTransfer::EndProgress(bool write, bool ok) {
    if (!progress_) return;
    if (Abandoned()) {
        progress_->close();
        return;
    }
    if (total_ == 0) {  // no group selected: nothing was moved
        if (!write) {
            progress_->close();
            return;
        }
        // The tree's root is no group: a download of it would send nothing without a word.
        progress_->setProgressVisible(false);
        ShowText(QStringLiteral("Nothing was downloaded: choose a group in the tree, or use Download All Groups."));
        QTimer::singleShot(kOutcomeShownMs, progress_.data(), &QWidget::close);
        return;
    }
    QString text = QStringLiteral("Drive not connected.");
    if (!link_.DriveConnected()) {
        progress_->setProgressVisible(false);
    } else {
        text = (write ? QStringLiteral("Download") : QStringLiteral("Upload")) +
               (ok ? QStringLiteral(" finished.") : QStringLiteral(" failed!"));
        progress_->Progress->setFormat(write ? QStringLiteral("%v of %m written") : QStringLiteral("%v of %m read"));
        progress_->setProgressMin(0);
        progress_->setProgressMax(total_);
        progress_->setProgressDone(good_);
        progress_->setProgressVisible(true);
    }
    ShowText(text);
    QTimer::singleShot(kOutcomeShownMs, progress_.data(), &QWidget::close);
}

DriveTransfer::Sent DriveTransfer::SendOne(int row) {
    const int number = kDriveParameterTable[row].number;
    const double value = basMorvanel::WorkingDriveParameters.Value(row);
    // A stop asked holds the link: nothing more goes out. A 205 the scale cannot carry never does.
    if (link_.StopHoldsLine() || !link_.DriveConnected() ||
        (number == SpeedScale::kNumber && !SpeedScale::Refusal(value).isEmpty()))
        return Sent::No;
    link_.SetParameter(NumberText(number));
    link_.SetWriteValue(basMorvanel::WorkingDriveParameters.ValueText(row));
    // What the drive answers for 205 reaches the keeper of the speed scale through the link; with no
    // answer at all it may or may not hold the value sent.
    const int heard = scale_ ? scale_->Replies() : 0;
    const QString echo = Exchange(true);
    refusal_ = echo.trimmed().isEmpty() ? link_.WriteRefusal() : -1;
    std::this_thread::yield();
    const QString readBack = Exchange(false);
    if (number == SpeedScale::kNumber && scale_ && scale_->Replies() == heard && refusal_ < 0)
        scale_->Unsettled(static_cast<int32_t>(vb::RoundHalfEven(value)));
    // Refused by the drive with an error reply, it did not take it, whatever it holds.
    if (refusal_ >= 0) return Sent::RefusedByDrive;
    // Read back with another value, the drive was seen not to take it; unanswered, it was not seen to.
    if (!readBack.trimmed().isEmpty() && !ReadBackMatches(row, readBack)) return Sent::Refused;
    return echo.trimmed().isEmpty() || readBack.trimmed().isEmpty() ? Sent::Unconfirmed : Sent::Written;
}

void DriveTransfer::DownloadGroup(int group) {
    if (!link_.DriveConnected()) return;
    const std::vector<int> rows = DownloadOrder(group);
    int done = 0;
    ShowGroupProgress(true, group, done, static_cast<int>(rows.size()));
    for (int row : rows) {
        HandOutKeptInput();
        if (Abandoned()) return;
        const Sent sent = SendOne(row);
        if (sent == Sent::Written) {
            ++good_;
            unwritten_.removeOne(KeyText(row));
            basMorvanel::DriveParamsNotRead.removeAll(row);  // the drive holds the page's value now
            // The record says what is written up to this parameter, whenever the program ends.
            KeepDownloadRecord(false);
        } else {
            writeOK_ = false;
        }
        if (sent == Sent::No) notSent_ << KeyText(row);
        if (sent == Sent::Unconfirmed) {
            notConfirmed_ << KeyText(row);
            // Sent, its answer lost: the record says so, not that it was never written.
            KeepDownloadRecord(false);
        }
        if (sent == Sent::Refused) notWritten_ << KeyText(row);
        if (sent == Sent::RefusedByDrive) refused_ << QStringLiteral("%1 (error %2)").arg(KeyText(row)).arg(refusal_);
        ShowGroupProgress(true, group, ++done, static_cast<int>(rows.size()));
    }
}

void DriveTransfer::UploadGroup(int group) {
    if (!link_.DriveConnected()) return;
    const std::vector<int> rows = GroupRows(group);
    int done = 0;
    ShowGroupProgress(false, group, done, static_cast<int>(rows.size()));
    for (int row : rows) {
        HandOutKeptInput();
        if (Abandoned()) return;
        link_.SetParameter(NumberText(kDriveParameterTable[row].number));
        const QString text = Exchange(false);
        ShowGroupProgress(false, group, ++done, static_cast<int>(rows.size()));
        if (text.isEmpty()) {
            NotReadRow(row);
            continue;
        }
        if (kDriveParameterTable[row].number == SpeedScale::kNumber && !SpeedScale::Refusal(vb::Val(text)).isEmpty()) {
            // A 205 the scale cannot carry is not taken (the keeper makes the drive not usable; it stays
            // connected, and the rest is read).
            NotReadRow(row);
            if (!link_.DriveConnected()) return;
            continue;
        }
        try {
            basMorvanel::WorkingDriveParameters.StoreText(row, text);
            basMorvanel::DriveParamsRefilled.removeAll(row);  // the drive's own value now
            basMorvanel::DriveParamsNotRead.removeAll(row);
            ++good_;
        } catch (const common::VbError&) {
            // A value outside its field's range counts as a failed read; the field keeps its value.
            NotReadRow(row);
        }
    }
}

bool DriveTransfer::BeginDownload(int group) {
    if (!basMorvanel::CheckForChangesToDriveDatabase()) return false;  // the edits could not be saved
    if (!ConfirmRefilled(group)) return false;
    if (!ConfirmChangeBack(group)) return false;
    writeOK_ = true;
    notWritten_.clear();
    refused_.clear();
    notSent_.clear();
    notConfirmed_.clear();
    unwritten_.clear();
    return true;
}

bool DriveTransfer::ConfirmRefilled(int group) {
    // The rows still holding the factory value they were given for a damaged file.
    QList<int>& refilled = basMorvanel::DriveParamsRefilled;
    const DriveParameters factory = FactoryDefaults();
    QList<int> sent;
    for (int row : refilled)
        if ((group == kAllGroups || kDriveParameterTable[row].group == group) &&
            basMorvanel::WorkingDriveParameters.Value(row) == factory.Value(row))
            sent << row;
    if (sent.isEmpty()) return true;
    QStringList numbers;
    for (int row : sent) numbers << NumberText(kDriveParameterTable[row].number);
    const int answer = dialogs::MsgBox(
        QStringLiteral("%1 parameter(s) to be sent hold the factory values they were given because the parameter "
                       "file\r\n%2\r\nwas damaged at start-up:\r\n%3\r\n\r\nSend them to the drive?")
            .arg(sent.size())
            .arg(QDir::toNativeSeparators(basMorvanel::DriveParametersFile), numbers.join(QStringLiteral(", "))),
        dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, basMorvanel::AppTitle);
    if (answer != dialogs::vbYes) return false;
    for (int row : sent) refilled.removeAll(row);  // seen and confirmed
    return true;
}

bool DriveTransfer::ConfirmChangeBack(int group) {
    if (!scale_ || !link_.DriveConnected()) return true;
    QStringList changes;
    for (int row = 0; row < kDriveParameterCount; ++row) {
        const int number = kDriveParameterTable[row].number;
        if (!SpeedScale::DownloadAsks(number) || (group != kAllGroups && kDriveParameterTable[row].group != group)) continue;
        const auto named = [&](double value) {
            return hooks_.ValueName ? hooks_.ValueName(number, value) : vb::DoubleText(value);
        };
        const double sent = basMorvanel::WorkingDriveParameters.Value(row);
        const QString note = scale_->HeldNote(number, sent, named);
        if (!note.isEmpty())
            changes << QStringLiteral("%1 is %2 in the parameter file; %3.").arg(KeyText(row), named(sent), note);
    }
    if (changes.isEmpty()) return true;
    const int answer = dialogs::MsgBox(
        changes.join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\nThe download sends the file's value and changes what the drive holds.\r\n\r\n"
                           "Send the parameters to the drive?"),
        dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, basMorvanel::AppTitle);
    return answer == dialogs::vbYes;
}

// One box for the whole command: how many went in when not all were sent, and the parameters that
// did not go in (the first few of a long list), sent or not.
void DriveTransfer::KeepDownloadRecord(bool ended) {
    // A download that ended in the program is told by its own box (none shows at the session's end).
    if (ended && !Abandoned() && (writeOK_ || !dialogs::SessionEnding())) {
        core::DropUntold(kDownloadRecord);
        return;
    }
    constexpr int kNamed = 12;
    const auto named = [](const QStringList& keys) {
        QString list = keys.mid(0, kNamed).join(QStringLiteral(", "));
        if (keys.size() > kNamed) list += QStringLiteral(" and %1 more").arg(keys.size() - kNamed);
        return list;
    };
    QStringList unwritten = unwritten_;
    for (const QString& key : notConfirmed_) unwritten.removeOne(key);
    const QString what = ended ? QStringLiteral("The program ended during a download of the drive's parameters: the "
                                                "drive is partly written.")
                               : QStringLiteral("A download of the drive's parameters did not finish: the drive may be "
                                                "partly written.");
    core::KeepUntold(kDownloadRecord,
                     what + QStringLiteral("\r\n%1 of %2 written; not written: %3.").arg(good_).arg(total_).arg(named(unwritten)) +
                         (notConfirmed_.isEmpty() ? QString()
                                                  : QStringLiteral("\r\nSent, but the drive's answer was lost: %1.").arg(named(notConfirmed_))) +
                         QStringLiteral("\r\nDownload the parameters again."));
}

void DriveTransfer::EndDownload() {
    KeepDownloadRecord(true);
    EndProgress(true, writeOK_);
    if (writeOK_ || Abandoned()) return;
    const auto named = [](const QStringList& keys) { return NamedKeys(keys); };
    QString text = QStringLiteral("Error Writing some Parameters!");
    if (!notSent_.isEmpty() || !notConfirmed_.isEmpty() || !refused_.isEmpty())
        text += QStringLiteral("\r\n\r\n%1 of %2 written.").arg(good_).arg(total_);
    if (!notWritten_.isEmpty()) text += QStringLiteral("\r\n\r\nNot written:\r\n") + named(notWritten_);
    if (!refused_.isEmpty()) text += QStringLiteral("\r\n\r\nRefused by the drive:\r\n") + named(refused_);
    if (!notConfirmed_.isEmpty()) text += QStringLiteral("\r\n\r\nSent but not confirmed:\r\n") + named(notConfirmed_);
    if (!notSent_.isEmpty()) text += QStringLiteral("\r\n\r\nNot sent:\r\n") + named(notSent_);
    ShowCritical(text);
}

void DriveTransfer::DownloadAllGroupParameters() {
    if (busy_) return;
    BusyGuard busy(busy_);
    {
        WaitCursor cursor;
        if (!BeginDownload(kAllGroups)) return;
        BeginProgress(kDriveParameterCount);
        for (int g : {1, 2, 3, 4, 5, 0})
            for (int row : DownloadOrder(g)) unwritten_ << KeyText(row);
        KeepDownloadRecord(false);
        for (int g : {1, 2, 3, 4, 5, 0}) DownloadGroup(g);
    }
    EndDownload();
}

void DriveTransfer::DownloadGroupParameters() {
    if (busy_) return;
    BusyGuard busy(busy_);
    {
        WaitCursor cursor;
        const QString node = hooks_.SelectedNodeText ? hooks_.SelectedNodeText() : QString();
        const int group = GroupOfNodeText(node);
        if (!BeginDownload(group >= 0 ? group : kNoGroup)) return;
        BeginProgress(group >= 0 ? static_cast<int>(GroupRows(group).size()) : 0);
        if (group >= 0) {
            for (int row : DownloadOrder(group)) unwritten_ << KeyText(row);
            KeepDownloadRecord(false);
            DownloadGroup(group);
        }
    }
    EndDownload();
}

void DriveTransfer::Rebuild() {
    const QString node = hooks_.SelectedNodeText ? hooks_.SelectedNodeText() : QString();
    if (hooks_.LoadDriveInfo) hooks_.LoadDriveInfo(node);
    basMorvanel::DriveParamsChanged = true;
}

void DriveTransfer::NotReadRow(int row) {
    readOK_ = false;
    notRead_ << KeyText(row);
    if (!basMorvanel::DriveParamsNotRead.contains(row)) basMorvanel::DriveParamsNotRead << row;
}

void DriveTransfer::BeginUpload() {
    readOK_ = true;
    notRead_.clear();
}

// One box for the whole command: the parameters it got no value for, which the page marks.
void DriveTransfer::EndUpload() {
    EndProgress(false, readOK_);
    if (readOK_ || Abandoned()) return;
    ShowCritical(QStringLiteral("Error Reading some Parameters!") +
                 QStringLiteral("\r\n\r\nNot read (the page keeps the values it showed, marked \"%1\"):\r\n").arg(kNotReadNote) +
                 NamedKeys(notRead_));
}

void DriveTransfer::UploadAllGroupParameters() {
    if (busy_) return;
    BusyGuard busy(busy_);
    {
        WaitCursor cursor;
        BeginUpload();
        BeginProgress(kDriveParameterCount);
        for (int g = 0; g < kDriveGroupCount; ++g) UploadGroup(g);
        Rebuild();
    }
    EndUpload();
}

void DriveTransfer::UploadGroupParameters() {
    if (busy_) return;
    BusyGuard busy(busy_);
    {
        WaitCursor cursor;
        const QString node = hooks_.SelectedNodeText ? hooks_.SelectedNodeText() : QString();
        BeginUpload();
        const int group = GroupOfNodeText(node);
        BeginProgress(group >= 0 ? static_cast<int>(GroupRows(group).size()) : 0);
        if (group >= 0) UploadGroup(group);
        Rebuild();
    }
    EndUpload();
}

}  // namespace drive
