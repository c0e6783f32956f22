#pragma once
// Small helpers shared by the unit tests.
#include "common/backupkeeper.h"
#include "common/vberror.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>

namespace testing_support {

// The number of the error the call raises, 0 when it raises none.
inline int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const common::VbError& e) {
        return e.Number();
    }
    return 0;
}

// The test shows real modal windows and ends them itself: the test main's guard, which closes an
// unanswered modal window after a moment, leaves them (a loaded machine would otherwise see the
// guard close them under the test).
struct RealModalWindows {
    RealModalWindows() { QCoreApplication::instance()->setProperty("realModalWindows", true); }
    ~RealModalWindows() { QCoreApplication::instance()->setProperty("realModalWindows", false); }
    RealModalWindows(const RealModalWindows&) = delete;
    RealModalWindows& operator=(const RealModalWindows&) = delete;
};

// A file's bytes (empty when it cannot be read), and a file written whole.
inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A copy of a folder tree (a data folder for a test).
inline void CopyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) CopyTree(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        else QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    }
}

// The backup keeper's session over one file in use, as the load leaves a file its reader refused:
// noted as not read, its good copy (the bytes given) in a folder "Backup" beside it. The keeper forgets
// the session with the object.
struct FileNotReadThisRun {
    FileNotReadThisRun(const QString& path, const QString& name, const QByteArray& goodCopy,
                       common::FileKind kind = common::FileKind::ValveTrainConfiguration) {
        const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/Backup");
        QDir().mkpath(folder);
        WriteBytes(folder + QLatin1Char('/') + name, goodCopy);
        common::KeepBackups(folder, {{path, name, QStringLiteral("configuration"), nullptr, kind}});
        common::NoteFileNotRead(path);
    }
    ~FileNotReadThisRun() { common::KeepBackups(QString(), {}); }
    FileNotReadThisRun(const FileNotReadThisRun&) = delete;
    FileNotReadThisRun& operator=(const FileNotReadThisRun&) = delete;
};

}  // namespace testing_support
