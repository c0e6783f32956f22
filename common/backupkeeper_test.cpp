#include "common/atomicwrite.h"
#include "common/backupkeeper.h"
#include "common/damagedfile.h"
#include "common/fulldisk_testing.h"
#include "common/testing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {
// The names a plain INI reader reads values by: each section with its keys; a last line without its
// line end is no key.
QList<std::pair<QString, QStringList>> IniNamesOf(const QByteArray& bytes) {
    QList<std::pair<QString, QStringList>> names;
    const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r')) + 1;
    for (const QByteArray& raw : bytes.left(end).split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('['))) names.append({line.mid(1, line.indexOf(QLatin1Char(']')) - 1), {}});
        else if (!names.isEmpty() && eq >= 0 && !line.startsWith(QLatin1Char(';'))) names.last().second << line.left(eq).trimmed();
    }
    return names;
}

// An INI reader whose judge is `damage`.
common::KindReader Judged(std::function<QString(const QByteArray&)> damage) {
    return [damage = std::move(damage)](const QByteArray& bytes) { return common::ReadVerdict{damage(bytes), IniNamesOf(bytes)}; };
}
const common::KindReader DriveLike = Judged([](const QByteArray&) { return QString(); });

constexpr common::WriteNote kWholeSettings = common::WholeSaveBy(common::FileKind::Settings);

// A settings file and its backup in a new folder, kept with `judge`; the file read whole.
struct KeptSettings {
    QTemporaryDir dir;
    QString file = dir.filePath("Settings.ini");
    QString backup = dir.filePath("Backup/Settings.ini");
    KeptSettings(const QByteArray& bytes, const QByteArray& backedUp, common::KindReader read) {
        EXPECT_TRUE(testing_support::WriteBytes(file, bytes));
        EXPECT_TRUE(QDir().mkpath(dir.filePath("Backup")));
        EXPECT_TRUE(testing_support::WriteBytes(backup, backedUp));
        common::KeepBackups(dir.filePath("Backup"), {{file, "Settings.ini", "settings", std::move(read), common::FileKind::Settings}});
        common::NoteFileAsRead(file);
    }
};
}  // namespace

// A whole save by the file's own kind ends a save dialog's choice of it: a section written after it
// in the same command is the program's, and Exit backs the file up without a hold.
TEST(BackupKeeper, AWholeSaveEndsTheChoiceOfASaveDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Settings.ini");
    ASSERT_TRUE(testing_support::WriteBytes(file, "[Main]\r\nA=1\r\n"));
    common::KeepBackups(dir.filePath("Backup"), {{file, "Settings.ini", "settings", DriveLike, common::FileKind::Settings}});
    common::NoteFileAsRead(file);
    common::SetSavesEndHolds(true);
    common::NoteFileChosenToWrite(file);
    ASSERT_TRUE(common::ChosenToWrite(file));
    ASSERT_TRUE(common::WriteFileAtomically(file, "[Main]\r\nA=2\r\n", nullptr, kWholeSettings));
    EXPECT_FALSE(common::ChosenToWrite(file));
    // A section written by the same command, as the settings-file layer writes it.
    ASSERT_TRUE(common::WriteFileAtomically(file, "[Main]\r\nA=2\r\n[Check]\r\nB=3\r\n", nullptr, common::kPartWritten));
    EXPECT_TRUE(common::FileAsNoted(file));
    common::BeginUnload();
    EXPECT_TRUE(common::BackUpAll().isEmpty());
    EXPECT_EQ(testing_support::ReadBytes(dir.filePath("Backup/Settings.ini")), testing_support::ReadBytes(file));
    EXPECT_FALSE(common::BackupHeld(file));
}

// A part written at the atomic commit keeps the file the program's only when it was the program's
// before: not once other means changed it, nor while a save dialog chose it for another command; and
// a write that fails, or one with no note, is nothing to the keeper.
TEST(BackupKeeper, APartWrittenKeepsTheFileTheProgramsOnlyWhenItWasBefore) {
    enum class Before { Ours, ChangedByOthers, Chosen, WriteFails, NoNote };
    for (const Before before : {Before::Ours, Before::ChangedByOthers, Before::Chosen, Before::WriteFails, Before::NoNote}) {
        SCOPED_TRACE(static_cast<int>(before));
        const KeptSettings kept("[Main]\r\nA=1\r\n", "[Main]\r\nA=7\r\n", DriveLike);
        const QString& file = kept.file;
        if (before == Before::ChangedByOthers) ASSERT_TRUE(testing_support::WriteBytes(file, "[Main]\r\nA=5\r\n"));
        if (before == Before::Chosen) common::NoteFileChosenToWrite(file);
        if (before == Before::WriteFails) ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
        const QByteArray part = "[Main]\r\nA=1\r\n[Check]\r\nB=3\r\n";
        const bool written = common::WriteFileAtomically(file, part, nullptr,
                                                         before == Before::NoNote ? common::WriteNote{} : common::kPartWritten);
        EXPECT_EQ(written, before != Before::WriteFails);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        // A failed write leaves the file as the program read it.
        const bool ours = before == Before::Ours || before == Before::WriteFails;
        EXPECT_EQ(common::FileAsNoted(file), ours);
        common::BeginUnload();
        EXPECT_TRUE(common::BackUpAll().isEmpty());
        EXPECT_EQ(testing_support::ReadBytes(kept.backup), !ours                          ? QByteArray("[Main]\r\nA=7\r\n")
                                                           : before == Before::WriteFails ? QByteArray("[Main]\r\nA=1\r\n")
                                                                                          : part);
    }
}

// A section written into a file whose backup is held keeps the hold, and the file's bytes never reach
// the backup; the kind's whole save ends it.
TEST(BackupKeeper, OnlyAWholeSaveEndsAHold) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Settings.ini");
    const QString backup = dir.filePath("Backup/Settings.ini");
    ASSERT_TRUE(testing_support::WriteBytes(file, "[Main]\r\nA=1\r\n"));
    for (const common::WriteNote wrote : {common::kPartWritten, kWholeSettings}) {
        QDir(dir.filePath("Backup")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Backup")));
        ASSERT_TRUE(testing_support::WriteBytes(backup, "[Main]\r\nA=7123\r\n"));
        common::KeepBackups(dir.filePath("Backup"), {{file, "Settings.ini", "settings", DriveLike, common::FileKind::Settings}});
        common::HoldBackup(file);
        common::NoteFileAsRead(file);
        common::SetSavesEndHolds(true);
        ASSERT_TRUE(common::WriteFileAtomically(file, "[Main]\r\nA=1\r\n[Check]\r\nB=3\r\n", nullptr, wrote));
        common::BeginUnload();
        EXPECT_TRUE(common::BackUpAll().isEmpty());
        if (wrote.what == common::WriteNote::Part) {
            EXPECT_EQ(testing_support::ReadBytes(backup), QByteArray("[Main]\r\nA=7123\r\n"));
            EXPECT_TRUE(common::BackupHeld(file));
        } else {
            EXPECT_EQ(testing_support::ReadBytes(backup), testing_support::ReadBytes(file));
            EXPECT_FALSE(common::BackupHeld(file));
        }
    }
}

// A copy Exit cannot make on a full disk is reported with the system's reason, and the copy before
// stays whole.
TEST(BackupKeeper, ACopyThatCannotBeMadeIsReportedWithItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("ANALOG.CFG");
    const QString backup = dir.filePath("Backup/ANALOG.CFG");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Backup")));
    ASSERT_TRUE(testing_support::WriteBytes(backup, "[Board]\r\nChannels=8\r\n"));
    ASSERT_TRUE(testing_support::WriteBytes(file, QByteArray(4000, 'x')));
    const testing_support::ChildWrite child = testing_support::RunWriteInChild(
        1000,
        [&] {
            common::KeepBackups(dir.filePath("Backup"), {{file, "ANALOG.CFG", QString(), nullptr}});
            return common::BackUpAll().isEmpty();
        },
        [&] {
            common::KeepBackups(dir.filePath("Backup"), {{file, "ANALOG.CFG", QString(), nullptr}});
            return common::BackUpAll().join('\n').toUtf8();
        });
    ASSERT_TRUE(child.exited);
    EXPECT_FALSE(child.succeeded);
    EXPECT_TRUE(child.note.startsWith(QDir::toNativeSeparators(file).toUtf8() + " (")) << child.note.constData();
    EXPECT_TRUE(child.note.contains("too large") || child.note.contains("space")) << child.note.constData();
    EXPECT_EQ(testing_support::ReadBytes(backup), QByteArray("[Board]\r\nChannels=8\r\n"));
}

// Exit reads a file once: the bytes its reader's check judges are the bytes written to the backup,
// whatever lands in the file meanwhile.
TEST(BackupKeeper, ExitWritesTheVeryBytesItJudged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Settings.ini");
    const QByteArray read = "[Main]\r\nA=1\r\n";
    ASSERT_TRUE(testing_support::WriteBytes(file, read));
    QByteArray judged;
    const auto judge = [&](const QByteArray& bytes) {
        judged = bytes;
        // Another program writes over the file while Exit judges it.
        testing_support::WriteBytes(file, "[Main]\r\nA=\x01\xff garbage\r\n");
        return QString();
    };
    common::KeepBackups(dir.filePath("Backup"), {{file, "Settings.ini", "settings", Judged(judge)}});
    common::NoteFileAsRead(file);
    common::BeginUnload();
    EXPECT_TRUE(common::BackUpAll().isEmpty());
    EXPECT_EQ(judged, read);
    EXPECT_EQ(testing_support::ReadBytes(dir.filePath("Backup/Settings.ini")), read);
}

// What the program read whole or saved itself in this session gives way to its judge: bytes the judge
// refuses never replace the backup, which is held with the judge's word.
TEST(BackupKeeper, BytesTheProgramReadOrSavedStillAnswerToTheirJudge) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "read");
        const KeptSettings kept("[Main]\r\nA=1\r\n", "[Main]\r\nA=7\r\n",
                                Judged([](const QByteArray&) { return QStringLiteral("it is cut in a value"); }));
        const QString& file = kept.file;
        if (saved) {
            common::SetSavesEndHolds(true);
            ASSERT_TRUE(common::WriteFileAtomically(file, "[Main]\r\nA=2\r\n", nullptr, kWholeSettings));
            ASSERT_TRUE(common::SavedThisSession(file));
        }
        common::BeginUnload();
        EXPECT_TRUE(common::BackUpAll().isEmpty());
        EXPECT_EQ(testing_support::ReadBytes(kept.backup), QByteArray("[Main]\r\nA=7\r\n"));
        EXPECT_TRUE(common::BackupHeld(file));
        EXPECT_EQ(common::HoldReason(file), QStringLiteral("it is cut in a value"));
    }
}

// A file only read, and not held, replaces its backup only when it lacks no key the backup holds: a
// file cut at a line end reads whole, but the values it lost are no defaults.
TEST(BackupKeeper, AFileReadWholeThatLostKeysKeepsTheBackupWithoutAHold) {
    const struct {
        const char* file;
        bool copied;
    } cases[] = {{"[Main]\r\nA=1\r\n", false}, {"[Main]\r\nA=1\r\nB=2\r\nC=3\r\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray good("[Main]\r\nA=1\r\nB=2\r\n");
        const KeptSettings kept(c.file, good, DriveLike);
        const QString& file = kept.file;
        ASSERT_FALSE(common::BackupHeld(file));
        common::BeginUnload();
        EXPECT_TRUE(common::BackUpAll().isEmpty());
        EXPECT_EQ(testing_support::ReadBytes(kept.backup), c.copied ? QByteArray(c.file) : good);
        EXPECT_EQ(common::BackupHeld(file), !c.copied);
        if (!c.copied) EXPECT_TRUE(common::HoldReason(file).contains(QLatin1String("B"))) << common::HoldReason(file).toStdString();
    }
}

// A file left unread in this run keeps its backup, held, whatever its judge makes of it: the hold
// says why, and waits to be told at the next start.
TEST(BackupKeeper, AFileLeftUnreadIsHeldWithItsReason) {
    const struct {
        const char* file;
        const char* why;
    } cases[] = {{"[Main]\r\nA=1\r\nB=2\r\n", "it was not read"}, {"[Main]\r\nA=1\r\nB=", "it is cut in a value"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray good("[Main]\r\nA=7\r\nB=8\r\n");
        const KeptSettings kept(c.file, good, Judged([](const QByteArray& bytes) {
            return bytes.endsWith("=") ? QStringLiteral("it is cut in a value") : QString();
        }));
        common::NoteFileNotRead(kept.file);
        common::BeginUnload();
        EXPECT_TRUE(common::BackUpAll().isEmpty());
        EXPECT_EQ(testing_support::ReadBytes(kept.backup), good);
        EXPECT_TRUE(common::BackupHeld(kept.file));
        EXPECT_TRUE(common::HoldUntold(kept.file));
        EXPECT_EQ(common::HoldReason(kept.file), QLatin1String(c.why));
    }
}

// A backup folder on a full disk: each copy's reason names the full disk as such. The disk is a small
// memory disk mounted over the backup folder in a child process (root only), filled to its last byte.
TEST(BackupKeeper, AFullDiskIsToldAsAFullDisk) {
    if (::geteuid() != 0) GTEST_SKIP() << "a disk can be mounted only by root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Settings.ini");
    const QString folder = dir.filePath("Backup");
    ASSERT_TRUE(testing_support::WriteBytes(file, "[Main]\r\nA=1\r\n"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList failed;
    const testing_support::ChildWrite child = testing_support::RunWriteInChild(
        -1,
        [&] {
            const QByteArray path = QFile::encodeName(folder);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") != 0)
                return false;
            QFile fill(folder + QStringLiteral("/fill"));
            if (!fill.open(QIODevice::WriteOnly)) return false;
            const QByteArray block(1024, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
            fill.close();
            common::KeepBackups(folder, {{file, "Settings.ini", "settings", DriveLike, common::FileKind::Settings}});
            common::NoteFileAsRead(file);
            common::BeginUnload();
            failed = common::BackUpAll();
            return true;
        },
        [&] { return failed.join('\n').toUtf8(); });
    ASSERT_TRUE(child.exited);
    if (!child.succeeded) GTEST_SKIP() << "no memory disk could be mounted here";
    EXPECT_TRUE(child.note.startsWith(QDir::toNativeSeparators(file).toUtf8() + " (the disk is full: ")) << child.note.constData();
    EXPECT_FALSE(child.note.contains('\n')) << child.note.constData();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Settings.ini")));  // all on the memory disk
}

// A copy whose name holds characters a name pattern reads as its own ([, ], *, ?) keeps its five
// newest dated versions, as any other: its versions are found by its name, letter for letter, and
// another file's are not taken for them. Changes within one second keep each version.
TEST(BackupKeeper, VersionsAreKeptByTheCopysNameLetterForLetter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("source");
    for (const QString& name : {QStringLiteral("ANALOG.CFG"), QStringLiteral("Rig [2] *.cfg"), QStringLiteral("Bench?.cfg")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = dir.filePath(name.left(3));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + "/" + name;
        // Another file whose versions the pattern could match.
        ASSERT_TRUE(testing_support::WriteBytes(folder + "/Rig 2 x.cfg.2026-01-01-000000", "other"));
        ASSERT_TRUE(testing_support::WriteBytes(folder + "/Benchy.cfg.2026-01-01-000000", "other"));
        for (int change = 0; change < 9; ++change) {
            ASSERT_TRUE(testing_support::WriteBytes(source, "Change=" + QByteArray::number(change) + "\r\n"));
            ASSERT_TRUE(common::CopyKeepingVersions(source, target));
        }
        const QStringList versions = common::KeptVersions(target);
        ASSERT_EQ(versions.size(), common::kVersionsKept);
        // The newest five before the copy in use (8), oldest first.
        for (int i = 0; i < versions.size(); ++i) {
            QFile f(versions[i]);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "Change=" + QByteArray::number(3 + i) + "\r\n") << versions[i].toStdString();
        }
        EXPECT_TRUE(QFile::exists(folder + "/Rig 2 x.cfg.2026-01-01-000000"));
        EXPECT_TRUE(QFile::exists(folder + "/Benchy.cfg.2026-01-01-000000"));
    }
}

namespace {
QByteArray Change(int n) { return "Change=" + QByteArray::number(n) + "\r\n"; }
// The copy dated as a clock set back or a restored folder leaves it.
void DateCopy(const QString& path, const QDateTime& when) {
    const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}
// The files' bytes, as text for a failure's message.
std::vector<std::string> BytesOf(const QStringList& paths) {
    std::vector<std::string> out;
    for (const QString& p : paths) out.push_back(testing_support::ReadBytes(p).toStdString());
    return out;
}
std::vector<std::string> Changes(int first, int last) {
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n) out.push_back(Change(n).toStdString());
    return out;
}
}  // namespace

// The versions kept are the last made, whatever dates the copy carried: a clock set back, or a folder
// restored with versions dated after the copy, never costs the newest version.
TEST(BackupKeeper, VersionsGoInTheOrderTheyWereMade) {
    const QDateTime day(QDate(2020, 6, 1), QTime(12, 0));
    const struct {
        const char* what;
        std::function<QDateTime(int change)> copyDated;  // the copy's date before the change
        QStringList restored;                            // versions of an older folder, dated after the copy
        bool listEdited = false;  // the list saved again by an editor that ends its lines with CR LF
    } cases[] = {
        {"the clock as it goes", [&](int change) { return day.addDays(change); }, {}},
        {"the clock set back", [&](int change) { return day.addDays(-change); }, {}},
        {"a folder restored", [&](int) { return day; }, {"2031-01-01-000000", "2031-01-01-000000-002", "2031-02-01-000000"}},
        {"the clock set back, the list edited", [&](int change) { return day.addDays(-change); }, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString source = dir.filePath("source");
        const QString target = dir.filePath("ANALOG.CFG");
        for (const QString& date : c.restored) ASSERT_TRUE(testing_support::WriteBytes(target + "." + date, "Restored " + date.toUtf8()));
        for (int change = 0; change < 7; ++change) {
            if (change > 0) DateCopy(target, c.copyDated(change));
            ASSERT_TRUE(testing_support::WriteBytes(source, Change(change)));
            ASSERT_TRUE(common::CopyKeepingVersions(source, target));
            if (c.listEdited)
                ASSERT_TRUE(testing_support::WriteBytes(target + ".versions",
                                                        testing_support::ReadBytes(target + ".versions").replace("\n", "\r\n")));
        }
        EXPECT_EQ(testing_support::ReadBytes(target), Change(6));
        // The five before the copy in use, oldest first.
        EXPECT_EQ(BytesOf(common::KeptVersions(target)), Changes(1, 5));
    }
}

// A run that ended between a version's write and the copy's leaves the copy holding the bytes the
// newest version holds: the next copy keeps them once.
TEST(BackupKeeper, ARunEndedBeforeTheCopyKeepsNoBytesTwice) {
    const QRegularExpression versionName("\\.\\d{4}-\\d\\d-\\d\\d-\\d{6}(-\\d{3,})?$");
    const struct {
        const char* what;
        std::function<void(const QString& source, const QString& target)> endRun;  // leaves the copy at Change 3
    } cases[] = {
        {"ended just after the version was written",
         [&](const QString& source, const QString& target) {
             for (int change = 0; change <= 3; ++change) {
                 ASSERT_TRUE(testing_support::WriteBytes(source, Change(change)));
                 ASSERT_TRUE(common::CopyKeepingVersions(source, target));
             }
             ASSERT_TRUE(testing_support::WriteBytes(source, Change(4)));
             const testing_support::ChildWrite child = testing_support::RunWriteInChild(-1, [&] {
                 common::SetRenameObserver([&](const QString& path) {
                     if (versionName.match(path).hasMatch()) ::_exit(9);
                 });
                 return common::CopyKeepingVersions(source, target);
             });
             EXPECT_FALSE(child.exited);
             ASSERT_EQ(testing_support::ReadBytes(target), Change(3));
             ASSERT_EQ(BytesOf(common::KeptVersions(target)).back(), Change(3).toStdString());
         }},
        {"a folder whose newest version was put there by hand",
         [&](const QString&, const QString& target) {
             for (int change = 0; change <= 2; ++change)
                 ASSERT_TRUE(testing_support::WriteBytes(target + ".2020-01-01-00000" + QString::number(change), Change(change)));
             ASSERT_TRUE(testing_support::WriteBytes(target, Change(3)));
             const QString stamp = QFileInfo(target).lastModified().toString("yyyy-MM-dd-hhmmss");
             ASSERT_TRUE(testing_support::WriteBytes(target + "." + stamp, Change(3)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString source = dir.filePath("source");
        const QString target = dir.filePath("ANALOG.CFG");
        c.endRun(source, target);
        if (testing::Test::HasFatalFailure()) return;
        for (int change = 4; change <= 6; ++change) {
            ASSERT_TRUE(testing_support::WriteBytes(source, Change(change)));
            ASSERT_TRUE(common::CopyKeepingVersions(source, target));
        }
        EXPECT_EQ(testing_support::ReadBytes(target), Change(6));
        EXPECT_EQ(BytesOf(common::KeptVersions(target)), Changes(1, 5));
    }
}

// A backup folder that cannot be made or written is each file's reason: none is told as missing.
TEST(BackupKeeper, ABackupFolderThatCannotBeWrittenIsTheReason) {
    const struct {
        const char* what;
        const char* folder;     // the backup folder, in the test's folder
        const char* readOnly;   // a folder made read-only, or none
        const char* plainFile;  // a plain file put there, or none
    } cases[] = {
        {"under a read-only folder", "Locked/Backup", "Locked", nullptr},
        {"read-only", "Backup", "Backup", nullptr},
        {"a plain file", "Backup", nullptr, "Backup"},
    };
    QStringList skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString settings = dir.filePath("Settings.ini");
        const QString analog = dir.filePath("ANALOG.CFG");
        ASSERT_TRUE(testing_support::WriteBytes(settings, "[Main]\r\nA=1\r\n"));
        ASSERT_TRUE(testing_support::WriteBytes(analog, "[Board]\r\nChannels=8\r\n"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Backup")));
        if (c.plainFile) {
            QDir(dir.filePath(c.plainFile)).removeRecursively();
            ASSERT_TRUE(testing_support::WriteBytes(dir.filePath(c.plainFile), "a file"));
        }
        struct Unlock {
            QString folder;
            ~Unlock() {
                if (!folder.isEmpty()) QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        } unlock;
        if (c.readOnly) {
            const QString locked = dir.filePath(c.readOnly);
            ASSERT_TRUE(QDir().mkpath(locked));
            ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                          QFile::ReadOther | QFile::ExeOther));
            unlock.folder = locked;
            // One whom permissions do not bind (root) writes there all the same.
            QFile probe(locked + "/probe");
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                skipped << c.what;
                continue;
            }
        }
        common::KeepBackups(dir.filePath(c.folder),
                            {{settings, "Settings.ini", "settings", DriveLike}, {analog, "ANALOG.CFG", QString(), nullptr}});
        common::NoteFileAsRead(settings);
        common::BeginUnload();
        const QStringList failed = common::BackUpAll();
        const QStringList expected{QDir::toNativeSeparators(settings), QDir::toNativeSeparators(analog)};
        ASSERT_EQ(failed.size(), expected.size()) << failed.join('\n').toStdString();
        for (int i = 0; i < failed.size(); ++i) {
            EXPECT_TRUE(failed[i].startsWith(expected[i] + " (the backup folder cannot be written: ")) << failed[i].toStdString();
            EXPECT_FALSE(failed[i].contains(qt_error_string(ENOENT))) << failed[i].toStdString();
        }
    }
    if (!skipped.isEmpty()) GTEST_SKIP() << "Permissions do not bind this user; not run: " << skipped.join(", ").toStdString();
}

// A file whose name differs from a backed-up file's only in letter case is another file where the
// disk tells case (a copy the operator keeps beside it): what is written into it is not the backed-up
// file's, and that file stays the program's.
TEST(BackupKeeper, AFileNamedInOtherCaseIsAnotherFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Settings.ini");
    const QString other = dir.filePath("settings.ini");
    const QByteArray bytes("[Main]\r\nA=1\r\n");
    ASSERT_TRUE(testing_support::WriteBytes(file, bytes));
    ASSERT_TRUE(testing_support::WriteBytes(other, bytes));
    if (testing_support::ReadBytes(file) != bytes || QFileInfo(file).canonicalFilePath() == QFileInfo(other).canonicalFilePath())
        GTEST_SKIP() << "The disk does not tell letter case";
    common::KeepBackups(dir.filePath("Backup"), {{file, "Settings.ini", "settings", DriveLike, common::FileKind::Settings}});
    common::NoteFileAsRead(file);
    common::SetSavesEndHolds(true);
    // A section written into the copy, as the settings-file layer writes it.
    ASSERT_TRUE(common::WriteFileAtomically(other, "[Main]\r\nA=1\r\n[Check]\r\nB=3\r\n", nullptr, common::kPartWritten));
    EXPECT_TRUE(common::FileAsNoted(file));
    EXPECT_FALSE(common::FileAsNoted(other));
    common::BeginUnload();
    EXPECT_TRUE(common::BackUpAll().isEmpty());
    EXPECT_EQ(testing_support::ReadBytes(dir.filePath("Backup/Settings.ini")), bytes);
    EXPECT_FALSE(common::BackupHeld(file));
    // With no other file there, another spelling still names the backed-up file.
    ASSERT_TRUE(QFile::remove(other));
    common::NoteFileNotRead(other);
    EXPECT_TRUE(common::FileNotRead(file));
}

namespace {
common::ReadVerdict EmptyIsDamage(const QByteArray& bytes) {
    return {bytes.isEmpty() ? QStringLiteral("it is empty") : QString(), IniNamesOf(bytes)};
}
common::ReadVerdict NothingIsDamage(const QByteArray& bytes) { return {QString(), IniNamesOf(bytes)}; }
}  // namespace

// A verdict asked again of the same bytes of a file is the one its reader gave them; new bytes, or
// another reader, are judged anew.
TEST(BackupKeeper, AVerdictIsOnTheBytesAndTheReaderAsked) {
    const QString file = QDir::temp().filePath(QStringLiteral("verdict.ini"));
    const QByteArray whole = "[Main]\r\nA=1\r\n";
    EXPECT_TRUE(common::VerdictOn(file, EmptyIsDamage, whole).damage.isEmpty());
    EXPECT_EQ(common::VerdictOn(file, EmptyIsDamage, QByteArray()).damage, "it is empty");
    EXPECT_TRUE(common::VerdictOn(file, NothingIsDamage, QByteArray()).damage.isEmpty());
    EXPECT_EQ(common::VerdictOn(file, EmptyIsDamage, QByteArray()).damage, "it is empty");
    const QList<std::pair<QString, QStringList>> names = {{"Main", {"A", "B"}}};
    EXPECT_EQ(common::VerdictOn(file, EmptyIsDamage, whole + "B=2\r\n").names, names);
}

