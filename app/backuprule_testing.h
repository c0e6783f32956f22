#pragma once
// Runs of the whole program in one data folder, between which a test does to the files on disk what
// can befall them, and the files Exit backs up.
#include "app/composition.h"
#include "app/frmmorvanel.h"

#include "common/atomicwrite.h"
#include "common/backupkeeper.h"
#include "common/damagedfile.h"
#include "common/testing.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "platform/profile/profile.h"
#include "platform/registry/registrystore.h"
#include "platform/dialogs/scripteddialogs.h"
#include "checkinfo/checkinfosubsystem.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "platform/display/gtgrouplist.h"
#include "records/datafolder_fixtures.h"
#include "screens/screencommands.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>


namespace backup_testing {

using namespace basMorvanel;


inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline void PutBytes(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(testing_support::WriteBytes(path, bytes)); }

inline void CopyData(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) CopyData(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        else QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    }
}

// Scripted boxes that tell a watcher of each box as it shows.
class WatchedDialogs : public dialogs::ScopedScriptedDialogs {
public:
    std::function<void(const QString& text)> onBox;

protected:
    void OnRecord(const dialogs::Record& r) override {
        if (onBox && r.kind == QLatin1String("msgbox")) onBox(r.text);
    }
};

// Runs of the whole program in one data folder, each ended by the window's close as Exit ends it.
class BackupRule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CopyData(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        ResetRunState();
        AppPath = dir.path();
        basMorvanelSerial::ResetLinkState();
    }
    // One run of the whole program: loaded, `during` done, then closed (unless `exit` is false: a power
    // cut, the window dropped without its unload); the texts it told.
    QStringList Run(const std::function<void()>& during = {}, bool exit = true);
    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir;
    WatchedDialogs dialogs;
    frmMorvanel* running = nullptr;  // the window of the run in hand
};

struct File {
    const char* what;
    QString file;    // in the data folder
    QString backup;  // in the backup folder
    common::FileKind kind;
};
inline const File kFiles[] = {
    {"screen", "Morvanel Controls Settings.dat", "Morvanel Controls Settings.dat", common::FileKind::Screen},
    {"settings", "MORVANEL.REG", "Morvanel.reg", common::FileKind::Settings},
    {"drive parameters", "Configurations/DriveParametersInfo.dat", "DriveParametersInfo.dat", common::FileKind::DriveParameters},
    {"valve-train configuration", "Configurations/ValveTrain Configurations.dat", "ValveTrain Configurations.dat",
     common::FileKind::ValveTrainConfiguration},
};

// The bytes cut inside the last line's key, or inside its value (after its first character).
inline QByteArray CutInKey(const QByteArray& whole) { return whole.left(whole.lastIndexOf('\n', whole.size() - 2) + 3); }
inline QByteArray CutInValue(const QByteArray& whole) { return whole.left(whole.lastIndexOf('=') + 2); }
// The bytes without their last line, cut after the line end before it.
inline QByteArray CutAtALineEnd(const QByteArray& whole) { return whole.left(whole.lastIndexOf('\n', whole.size() - 2) + 1); }

// The folder's whole tree, hidden files included.
inline void CopyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) CopyTree(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        else QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    }
}
inline void ReplaceTree(const QString& folder, const QString& with) {
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) QDir(fi.filePath()).removeRecursively();
        else QFile::remove(fi.filePath());
    }
    CopyTree(with, folder);
}

inline QStringList BackupRule::Run(const std::function<void()>& during, bool exit) {
    dialogs.Clear();
    {
        auto window = std::make_unique<frmMorvanel>();
        Subsystems subsystems(*window);
        window->Form_Load();
        running = window.get();
        if (during) during();
        running = nullptr;
        if (!exit) {
            // The disk as the power cut leaves it: the unload that follows is undone.
            QTemporaryDir cut;
            CopyTree(dir.path(), cut.path());
            window->close();
            window.reset();
            ReplaceTree(dir.path(), cut.path());
        } else {
            window->close();
        }
        window.reset();  // before the subsystems
    }
    return dialogs.MessageTexts();
}

}  // namespace backup_testing
