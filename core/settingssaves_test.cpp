// How often the settings file and the registry store are saved: a first read on an empty folder
// leaves every default in each file with one save per file, a second read saves nothing, and a
// write of all the values is one save whose failure is reported.
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"

#include "common/backupkeeper.h"
#include "common/fulldisk_testing.h"
#include "common/testing.h"
#include "common/writebatch.h"
#include "controls/cordalis/cordalis.h"
#include "controls/vantrel/regedit.h"
#include "platform/profile/profile.h"
#include "platform/registry/registrystore.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

class SettingsSavesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        AppPath = dir.path();
        settingsFile = dir.filePath(kSettingsFileName);
        const auto count = [this](const QString& path) { ++saves[QFileInfo(path).fileName()]; };
        profile::SetSaveObserver(count);
        registry::SetSaveObserver(count);
    }
    void TearDown() override {
        profile::SetSaveObserver({});
        registry::SetSaveObserver({});
    }
    void ReadAll() {
        ReadRegistryInfo(reg);
        ReadMorvanelRegistryFile(ini, settingsFile);
    }
    int StoredValues() {
        registry::Store store;
        int n = 0;
        for (const RegistrySetting& s : kRegistrySettings) {
            registry::Value v;
            if (store.QueryValue(registry::LocalMachine, RegistrySettingsKey(), QString::fromLatin1(s.name), &v) == 0 &&
                v.text == RegistryDefaultText(s))
                ++n;
        }
        return n;
    }

    QTemporaryDir dir;
    QString settingsFile;
    QMap<QString, int> saves;
    RegEdit reg;
    Cordalis ini;
};

}  // namespace

TEST_F(SettingsSavesTest, AFirstReadSavesEachFileOnceWithEveryDefaultAndASecondReadNothing) {
    ReadAll();
    EXPECT_EQ(saves, (QMap<QString, int>{{"registry.txt", 1}, {"MORVANEL.REG", 1}}));
    EXPECT_EQ(StoredValues(), 39);
    for (const SettingsKey& k : kSettingsKeys)
        EXPECT_EQ(profile::ProfileKeys(kSettingsSection, settingsFile).count(QString::fromLatin1(k.key)), 1) << k.key;

    saves.clear();
    ReadAll();
    WriteRegistryInfo(reg);  // the values as read: the store holds them already
    EXPECT_TRUE(saves.isEmpty()) << saves.firstKey().toStdString();

    // Every value written at once: one save per file.
    FormWidth = 9000;
    FormLeft = 15;
    WriteRegistryInfo(reg);
    SavedRegistryInfo.MaxRPM = 8000;
    SavedRegistryInfo.StopRampTime = 4;
    EXPECT_TRUE(WriteMorvanelRegistryFile(ini, settingsFile));
    EXPECT_EQ(saves, (QMap<QString, int>{{"registry.txt", 1}, {"MORVANEL.REG", 1}}));
}

TEST_F(SettingsSavesTest, AWriteOfAllSettingsThatCannotBeSavedIsReportedAndTheFileStays) {
    ReadAll();
    SavedRegistryInfo.MaxRPM = 8123;
    SavedRegistryInfo.DriveType = QStringLiteral("02");
    const auto r = testing_support::CheckFullDiskWrite(settingsFile, [&] { return WriteMorvanelRegistryFile(ini, settingsFile); });
    EXPECT_TRUE(r.ProbeSucceeded()) << r.Describe().toStdString();
    EXPECT_TRUE(r.Held()) << r.Describe().toStdString();
}

// One batch holds the settings file and the registry store alike, each saved once at its end; the
// settings page's whole save made inside it is the file's save when the batch writes it, so it ends
// the file's hold at Exit.
TEST_F(SettingsSavesTest, OneBatchServesBothFilesAndAWholeSaveInItCountsWhenWritten) {
    ReadAll();
    saves.clear();
    const QString backups = dir.filePath("Backup");
    common::KeepBackups(backups, {{settingsFile, kSettingsFileName, "settings", [](const QByteArray&) { return common::ReadVerdict{}; },
                                   common::FileKind::Settings}});
    const auto forget = qScopeGuard([] { common::KeepBackups(QString(), {}); });
    common::HoldBackup(settingsFile);
    common::NoteFileAsRead(settingsFile);
    common::SetSavesEndHolds(true);
    {
        common::WriteBatch batch;
        FormWidth = 9100;
        WriteRegistryInfo(reg);
        SavedRegistryInfo.MaxRPM = 8200;
        EXPECT_TRUE(WriteMorvanelRegistryFile(ini, settingsFile));
        EXPECT_TRUE(saves.isEmpty());
        EXPECT_FALSE(common::SavedThisSession(settingsFile)) << "noted before it was written";
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(saves, (QMap<QString, int>{{"registry.txt", 1}, {"MORVANEL.REG", 1}}));
    EXPECT_TRUE(common::SavedThisSession(settingsFile));
    common::BeginUnload();
    EXPECT_TRUE(common::BackUpAll().isEmpty());
    EXPECT_EQ(testing_support::ReadBytes(backups + "/" + kSettingsFileName), testing_support::ReadBytes(settingsFile));
    EXPECT_FALSE(common::BackupHeld(settingsFile));
}

// The settings page's save of values the file holds already is still the operator's whole save: it
// ends the file's hold, and the file keeps its bytes.
TEST_F(SettingsSavesTest, AWholeSaveOfTheValuesTheFileHoldsEndsItsHold) {
    ReadAll();
    ASSERT_TRUE(WriteMorvanelRegistryFile(ini, settingsFile));
    const QByteArray before = testing_support::ReadBytes(settingsFile);
    const QString backups = dir.filePath("Backup");
    common::KeepBackups(backups, {{settingsFile, kSettingsFileName, "settings", [](const QByteArray&) { return common::ReadVerdict{}; },
                                   common::FileKind::Settings}});
    const auto forget = qScopeGuard([] { common::KeepBackups(QString(), {}); });
    ASSERT_TRUE(QDir().mkpath(backups));
    ASSERT_TRUE(testing_support::WriteBytes(backups + "/" + kSettingsFileName, "[Configurations]\r\nMaxRPM=7000\r\n"));
    common::HoldBackup(settingsFile);
    common::NoteFileAsRead(settingsFile);
    common::SetSavesEndHolds(true);
    EXPECT_TRUE(WriteMorvanelRegistryFile(ini, settingsFile));
    EXPECT_EQ(testing_support::ReadBytes(settingsFile), before);
    EXPECT_TRUE(common::SavedThisSession(settingsFile));
    common::BeginUnload();
    EXPECT_TRUE(common::BackUpAll().isEmpty());
    EXPECT_EQ(testing_support::ReadBytes(backups + "/" + kSettingsFileName), before);
    EXPECT_FALSE(common::BackupHeld(settingsFile));
}

// A settings save with a value that cannot be written (a line break) writes the rest as a part of the
// file: it fails, and it is no whole save, so the file's hold stands.
TEST_F(SettingsSavesTest, ASaveWithAValueThatCannotBeWrittenEndsNoHold) {
    ReadAll();
    common::KeepBackups(dir.filePath("Backup"), {{settingsFile, kSettingsFileName, "settings",
                                                  [](const QByteArray&) { return common::ReadVerdict{}; }, common::FileKind::Settings}});
    const auto forget = qScopeGuard([] { common::KeepBackups(QString(), {}); });
    const QString backup = dir.filePath("Backup/") + kSettingsFileName;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Backup")));
    ASSERT_TRUE(testing_support::WriteBytes(backup, "[Configurations]\r\nMaxRPM=7000\r\n"));
    common::HoldBackup(settingsFile);
    common::NoteFileAsRead(settingsFile);
    common::SetSavesEndHolds(true);
    SavedRegistryInfo.MaxRPM = 8300;
    SavedRegistryInfo.DriveType = QStringLiteral("0\n2");
    EXPECT_FALSE(WriteMorvanelRegistryFile(ini, settingsFile));
    EXPECT_EQ(profile::ProfileSnapshot(settingsFile).Value(kSettingsSection, "MaxRPM"), QString("8300"));
    EXPECT_FALSE(common::SavedThisSession(settingsFile));
    common::BeginUnload();
    common::BackUpAll();
    EXPECT_TRUE(common::BackupHeld(settingsFile));
    EXPECT_EQ(testing_support::ReadBytes(backup), "[Configurations]\r\nMaxRPM=7000\r\n");
}
