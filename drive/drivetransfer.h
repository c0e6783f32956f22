#pragma once
// Download of WorkingDriveParameters to the drive (each parameter read back at once) and upload from
// the drive into WorkingDriveParameters, by group or all groups, from the drive page's menu. Each
// command shows its group and parameter count in a progress window and ends it with the outcome.
#include "core/ports/drivelink.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class frmSplashMessage;

namespace drive {

class SpeedScale;

class DriveTransfer {
public:
    struct Hooks {
        // Text of the node selected in the drive page's tree.
        std::function<QString()> SelectedNodeText;
        // Rebuilds the drive page's parameter list for a node text.
        std::function<void(const QString&)> LoadDriveInfo;
        // A parameter's value as the page names it ("[1] Speed Closed Loop"); the number when empty.
        std::function<QString(int number, double value)> ValueName;
    };

    // A 205 the scale cannot carry is never sent; one sent that no reply settles is told to the scale
    // (none without a scale: tests of the transfer alone). Replies for 205 reach it through the link.
    explicit DriveTransfer(DriveLink& link, Hooks hooks = {}, SpeedScale* scale = nullptr);

    void UseScale(SpeedScale* scale) { scale_ = scale; }

    // One group each; nothing happens while the drive is not connected.
    void DownloadGroup(int group);
    void UploadGroup(int group);

    // The menu commands. Each ends with at most one error box. A command asked for while another
    // transfer runs (its waits process events) is refused and does nothing. A download first asks
    // about unsaved parameter edits and sends nothing when they could not be saved, and asks before it
    // changes the drive's 100 back to the file's (No: nothing is sent).
    void DownloadAllGroupParameters();
    void DownloadGroupParameters();
    void UploadAllGroupParameters();
    void UploadGroupParameters();

    bool DriveParamsWriteOK() const { return writeOK_; }
    // A parameter counts as written only when the drive answered its write and read it back with the
    // value. The file keys of the parameters of the last download that the drive read back with
    // another value (it limited or rounded it), that it refused with an error reply (each followed by
    // " (error N)", the drive's error number), that were sent but not confirmed (no echo or no
    // read-back), and that were not sent (a value the drive's speed scale cannot carry, or a stop
    // asked meanwhile: nothing more is sent after it).
    const QStringList& NotWritten() const { return notWritten_; }
    const QStringList& Refused() const { return refused_; }
    const QStringList& NotConfirmed() const { return notConfirmed_; }
    const QStringList& NotSent() const { return notSent_; }
    int Written() const { return good_; }
    bool DriveParamsReadOK() const { return readOK_; }
    // The file keys of the parameters the last upload got no value for (the page keeps and marks them).
    const QStringList& NotRead() const { return notRead_; }
    // What the drive page shows beside a value of a row the last upload could not read.
    static inline const QString kNotReadNote = QStringLiteral("not read from the drive");
    bool Busy() const { return busy_; }
    // Some transfer (of any instance) is under way.
    static bool AnyRunning();
    // The operator asked to exit while a transfer runs (the click waits for the exchange under way):
    // the progress window says at its next parameter that the Exit was seen. Only sets a flag.
    static void ExitAsked();
    static inline const QString kExitAskedText = QStringLiteral("Exit asked: please wait...");
    // The operator chose to leave the program during the transfer (Yes to its question): nothing more
    // is moved or reported; the download's record stays for the next start.
    static void Leave();
    // A leave called off after its Yes (the window stays): the transfer goes on.
    static void Stay();
    // The progress window of the last command; it stays a few seconds after the command with its
    // outcome, and a click closes it. nullptr once closed.
    frmSplashMessage* ProgressWindow() const;
    // How long the outcome stays shown.
    static constexpr int kOutcomeShownMs = 4000;

    // The group a tree node text selects ("Group 0 Operation & Display" ..), -1 for any other text.
    static int GroupOfNodeText(const QString& text);
    // Table rows in the order a download writes them (group 0 sends 002 last).
    static std::vector<int> DownloadOrder(int group);

private:
    static bool Abandoned();
    QString Exchange(bool write);
    enum class Sent { Written, Refused, RefusedByDrive, Unconfirmed, No };
    Sent SendOne(int row);
    void Rebuild();
    // The progress window: opened for a command moving `total` parameters, advanced per group and
    // parameter, and left showing how many of them went right.
    void BeginProgress(int total);
    void ShowGroupProgress(bool write, int group, int done, int count);
    void EndProgress(bool write, bool ok);
    void ShowText(const QString& text);
    // False when the edits could not be saved first, or the operator declined to send values refilled
    // for a damaged parameter file (group -1: all groups).
    bool BeginDownload(int group);
    bool ConfirmRefilled(int group);
    // A download that would change back what the drive holds in a parameter the speed scale's keeper
    // follows and asks about (100, switched by Turn Off Feedback) asks first; No sends nothing.
    bool ConfirmChangeBack(int group);
    void EndDownload();
    // While a download runs its record in the data folder says what is not yet written, so that the
    // next start tells a download the program's end (or a kill) cut short; a download that ends in
    // the program drops it, and one the program's end abandoned leaves what was and was not written.
    void KeepDownloadRecord(bool ended);

    DriveLink& link_;
    Hooks hooks_;
    bool writeOK_ = true;
    QStringList notWritten_;
    QStringList refused_;
    int refusal_ = -1;  // of the parameter being sent
    QStringList notSent_;
    QStringList notConfirmed_;
    SpeedScale* scale_ = nullptr;
    bool readOK_ = true;
    QStringList notRead_;
    // The upload got no value for the row: named at its end and marked on the page.
    void NotReadRow(int row);
    void BeginUpload();
    void EndUpload();
    bool busy_ = false;
    QPointer<frmSplashMessage> progress_;
    int total_ = 0;
    int good_ = 0;
    QStringList unwritten_;  // the file keys of the download in hand not yet written
};

}  // namespace drive
