// The reader is the judge: a configuration is backed up exactly when the program's own reader takes it
// whole, and one it refuses is held, told with its good copy, and never becomes the backup.
#include "app/backuprule_testing.h"

#include "controls/cordalis/cordalis.h"

#include "core/registryinfo.h"
#include "drive/driveinfofile.h"
#include "records/valvetraininfo.h"
#include "testruns/cycleconfigfile.h"

#include <QCryptographicHash>

using namespace basMorvanel;
using namespace backup_testing;

namespace {

struct Variant {
    const char* what;
    std::function<QByteArray(const QByteArray&)> make;
    bool taken;  // the reader takes it whole, and it lacks no key its good copy holds
};

QByteArray Lf(QByteArray b) { return b.replace("\r\n", "\n"); }

// Section names in upper case and keys in lower case.
QByteArray Recased(const QByteArray& b) {
    QByteArray out;
    for (const QByteArray& line : b.split('\n')) {
        if (line.startsWith('[')) out += line.toUpper();
        else if (const qsizetype eq = line.indexOf('='); eq > 0) out += line.left(eq).toLower() + line.mid(eq);
        else out += line;
        out += '\n';
    }
    out.chop(1);
    return out;
}

// Blanks around every "=" of a key line.
QByteArray SpacedEquals(const QByteArray& b) {
    QByteArray out;
    for (const QByteArray& line : b.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        out += (eq > 0 && !line.startsWith('[') && !line.startsWith(';')) ? line.left(eq) + " = " + line.mid(eq + 1) : line;
        out += '\n';
    }
    out.chop(1);
    return out;
}

// The names of these elements (and their closing tags) in lower case.
QByteArray LowerCased(QByteArray b, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const QByteArray name(n);
        b.replace("<" + name + ">", "<" + name.toLower() + ">").replace("</" + name + ">", "</" + name.toLower() + ">");
    }
    return b;
}

// The first section moved to the end of the file.
QByteArray FirstSectionLast(const QByteArray& b) {
    const qsizetype second = b.indexOf("\r\n[") + 2;
    return b.mid(second) + b.left(second);
}

// The first key line after the first section (an INI file) lost.
QByteArray AKeyRemoved(const QByteArray& b) {
    const qsizetype key = b.indexOf('=', b.indexOf('['));
    const qsizetype from = b.lastIndexOf('\n', key) + 1, to = b.indexOf('\n', key) + 1;
    return b.left(from) + b.mid(to);
}

// The element of that name, with its value, gone.
QByteArray Without(const QByteArray& b, const QByteArray& name) {
    const qsizetype from = b.indexOf("<" + name + ">"), to = b.indexOf("</" + name + ">");
    return from < 0 || to < 0 ? b : b.left(from) + b.mid(to + name.size() + 3);
}

// Whether a box names the file and its good copy.
bool Told(const QStringList& told, const QString& file, const QString& backup) {
    for (const QString& t : told)
        if (t.contains(QDir::toNativeSeparators(file)) && t.contains(QDir::toNativeSeparators(backup))) return true;
    return false;
}

}  // namespace

// Each input the reader takes and each it refuses, through a start (its load) and two Exits: a file
// told of nothing is backed up as it is; one told keeps its good copy, held, and each later start
// names it; the backup is always a file the reader takes.
TEST_F(BackupRule, TheLoadAndExitsJudgementAgreeOnEveryInput) {
    const QByteArray garbage("\x01\xff garbage\0\x7f", 13);
    struct Kind {
        const char* what;
        QString file, backup;
        std::function<QString(const QString&)> damage;
        std::function<bool(const QString&)> recognised;
        std::function<QByteArray(const QByteArray&)> edit;  // the operator's own value, so that a copy shows it
        std::vector<Variant> variants;
    };
    // The INI files every reader takes alike, and what each refuses.
    const auto ini = [&] {
        return std::vector<Variant>{
            {"as written", [](const QByteArray& b) { return b; }, true},
            {"a blank first line", [](const QByteArray& b) { return "\r\n" + b; }, true},
            {"a comment first line", [](const QByteArray& b) { return "; kept by hand\r\n" + b; }, true},
            {"a byte-order mark", [](const QByteArray& b) { return "\xEF\xBB\xBF" + b; }, true},
            {"LF line ends", Lf, true},
            {"names in other case", Recased, true},
            {"blanks around every =", SpacedEquals, true},
            {"CR line ends", [](QByteArray b) { return b.replace("\r\n", "\r"); }, false},
            {"its first section given again at the end", [](const QByteArray& b) { return b + b.left(b.indexOf('\n') + 1) + "Z=1\r\n"; }, true},
            {"cut in a value", CutInValue, false},
            {"cut in a section's header", [](const QByteArray& b) { return b + "[Ri"; }, false},
            {"garbage", [&](const QByteArray&) { return garbage; }, false},
            {"emptied", [](const QByteArray&) { return QByteArray(); }, false},
            {"zeroed", [](const QByteArray& b) { return QByteArray(b.size(), '\0'); }, false},
            {"a key lost", AKeyRemoved, false},
        };
    };
    const auto appended = [](const QByteArray& b) { return b + "[Rig]\r\nName=Bench 7\r\n"; };
    // The valve-train configuration's reader also asks for its first section first, and its judge for
    // every section.
    std::vector<Variant> valveTrain = ini();
    valveTrain.push_back({"its first section moved to the end", FirstSectionLast, false});
    valveTrain.push_back({"cut at a line end", CutAtALineEnd, false});
    valveTrain.push_back({"a byte-order mark before a comment line",
                          [](const QByteArray& b) { return "\xEF\xBB\xBF; kept by hand\r\n" + b; }, true});
    valveTrain.push_back({"300 blank lines first", [](const QByteArray& b) { return QByteArray(300, '\n') + b; }, true});
    valveTrain.push_back({"a comment of 300 lines first",
                          [](const QByteArray& b) { return QByteArray("; kept by hand\r\n").repeated(300) + b; }, true});
    valveTrain.push_back({"a comment naming it before another first section",
                          [](const QByteArray& b) { return "; [ValveTrain Configurations]\r\n" + FirstSectionLast(b); }, false});
    valveTrain.push_back({"its name without brackets first",
                          [](const QByteArray& b) { return "ValveTrain Configurations\r\n" + b; }, true});
    valveTrain.push_back({"only blank lines", [](const QByteArray&) { return QByteArray("\r\n").repeated(40); }, false});
    const auto settingsDamage = [](const QString& f) {
        return SettingsFileUnreadable(f) ? QStringLiteral("it holds no settings") : SettingsFileDamage(f);
    };
    const Kind kinds[] = {
        {"cycle configuration", "Configurations/Cycle Configurations.xml", "Cycle Configurations.xml",
         testruns::CycleFileDamage, [](const QString& f) { return records::XmlRootIs(f, "CycleConfigData"); },
         [](QByteArray b) { return b.replace("<Description>", "<Description>Bench 7 "); },
         {
             {"as written", [](const QByteArray& b) { return b; }, true},
             {"an XML declaration before the root",
              [](const QByteArray& b) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + b; }, true},
             {"a blank line before the root", [](const QByteArray& b) { return "\r\n" + b; }, true},
             {"a comment before the root", [](const QByteArray& b) { return "<!-- kept by hand -->\r\n" + b; }, true},
             {"a byte-order mark", [](const QByteArray& b) { return "\xEF\xBB\xBF" + b; }, true},
             {"LF line ends", Lf, true},
             {"a group given twice",
              [](QByteArray b) { return b.replace("</CycleConfigData>", "<CycleOptions><RampUpTime>3</RampUpTime></CycleOptions>\r\n</CycleConfigData>"); },
              true},
             {"the root in other case", [](QByteArray b) { return b.replace("CycleConfigData", "cycleconfigdata"); }, false},
             {"values in lower case", [](const QByteArray& b) { return LowerCased(b, {"RampUpTime", "Description"}); }, true},
             {"groups in lower case",
              [](const QByteArray& b) { return LowerCased(b, {"CycleConfigurations", "CycleOptions"}); }, true},
             {"another root", [](QByteArray b) { return b.replace("CycleConfigData", "ValveTrainConfigData"); }, false},
             {"cut short", [](const QByteArray& b) { return b.left(b.size() / 2); }, false},
             {"garbage", [&](const QByteArray&) { return garbage; }, false},
             {"a byte-order mark, an XML declaration and CRLF",
              [](const QByteArray& b) { return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + b; }, true},
             {"a document type", [](const QByteArray& b) { return "<!DOCTYPE CycleConfigData>\r\n" + b; }, true},
             {"a processing instruction", [](const QByteArray& b) { return "<?editor kept-by=\"hand\"?>\r\n" + b; }, true},
             {"a comment naming the root before another root",
              [](QByteArray b) { return "<!-- <CycleConfigData> -->\r\n" + b.replace("CycleConfigData", "CycleConfigDatum"); }, false},
             {"a leading comment of 100 KB",
              [](const QByteArray& b) { return "<!-- " + QByteArray(100 * 1024, 'x') + " -->\r\n" + b; }, true},
             {"CR line ends", [](QByteArray b) { return b.replace("\r\n", "\r"); }, true},
             {"emptied", [](const QByteArray&) { return QByteArray(); }, false},
             {"zeroed", [](const QByteArray& b) { return QByteArray(b.size(), '\0'); }, false},
             {"NUL bytes in a value", [](QByteArray b) { return b.replace(QByteArray("<Description>"), QByteArray("<Description>\0\0", 15)); }, false},
             {"a value lost", [](const QByteArray& b) { return Without(b, "RampUpTime"); }, false},
             {"a value lost and its name in other case",
              [](const QByteArray& b) { return LowerCased(Without(b, "RampUpTime"), {"Description"}); }, false},
         }},
        {"valve-train configuration", "Configurations/ValveTrain Configurations.dat", "ValveTrain Configurations.dat",
         records::ValveTrainFileDamage, records::IsValveTrainConfigurationFile,
         appended, valveTrain},
        {"settings", "MORVANEL.REG", "Morvanel.reg", settingsDamage, [](const QString&) { return true; }, appended,
         ini()},
        {"screen", "Morvanel Controls Settings.dat", "Morvanel Controls Settings.dat", screens::ScreenFileDamage,
         [](const QString&) { return true; }, appended, ini()},
        {"drive parameters", "Configurations/DriveParametersInfo.dat", "DriveParametersInfo.dat", DriveInfoFileDamage,
         [](const QString&) { return true; }, appended, ini()},
    };
    for (const Kind& k : kinds) {
        const QString file = Path(k.file), backup = Path("Morvanel Backup/" + k.backup);
        for (const Variant& v : k.variants) {
            SCOPED_TRACE(testing::Message() << k.what << ", " << v.what);
            QDir(Path("Morvanel Backup")).removeRecursively();
            QFile::remove(file);
            // A first run writes the file with its defaults, without a word of it.
            const QStringList firstRun = Run();
            EXPECT_FALSE(firstRun.join("\n").contains(QDir::toNativeSeparators(file))) << firstRun.join("\n---\n").toStdString();
            PutBytes(file, k.edit(FileBytes(file)));
            Run();
            const QByteArray good = FileBytes(backup);
            ASSERT_TRUE(good.contains("Bench 7")) << good.left(200).toStdString();
            const QByteArray input = v.make(FileBytes(file));
            PutBytes(file, input);
            // The judge says what the reader does (keys lost since the good copy count as damage).
            EXPECT_EQ(k.damage(file).isEmpty() && common::KeysLostSinceBackup(file).isEmpty(), v.taken)
                << k.damage(file).toStdString();
            const QStringList first = Run();
            for (int run = 0; run < 3; ++run) {
                const QStringList told = run == 0 ? first : Run();
                SCOPED_TRACE(testing::Message() << "run " << run);
                // Whatever the verdict, the backup is a file the reader takes.
                EXPECT_TRUE(k.damage(backup).isEmpty()) << k.damage(backup).toStdString();
                EXPECT_TRUE(k.recognised(backup));
                if (v.taken) {
                    EXPECT_FALSE(Told(told, file, backup)) << told.join("\n---\n").toStdString();
                    EXPECT_EQ(FileBytes(backup), FileBytes(file));
                    EXPECT_EQ(FileBytes(file), input);
                } else {
                    EXPECT_TRUE(Told(told, file, backup)) << told.join("\n---\n").toStdString();
                    EXPECT_EQ(FileBytes(backup), good);
                    EXPECT_TRUE(common::BackupHeld(file));
                }
            }
        }
    }
}

// A whole save of a held file whose Exit does not finish (killed at any rename of it), and the Exit of
// the next run killed too, after the program's own writes into the saved file (its refill at the read,
// a section, the lap time at Exit): the save's record on disk follows them, and a later Exit backs up what was
// saved without a word of the hold.
TEST_F(BackupRule, ASaveWhoseExitDidNotFinishEndsTheHoldLater) {
    const struct {
        const char* what;
        QString file, backup;
        QByteArray lose;  // the key removed to damage it
        std::function<void(const QString&)> save;
    } kinds[] = {
        {"valve-train configuration", "Configurations/ValveTrain Configurations.dat", "ValveTrain Configurations.dat",
         "RampDownTime=",
         [](const QString& file) {
             records::ValveTrainConfiguration cfg;
             ASSERT_EQ(records::ReadValveTrainInformation(file, cfg, {}, 9000), records::ConfigRead::Read);
             cfg.info.RampUpTime = 7;
             ASSERT_TRUE(records::WriteValveTrainInformation(file, cfg, records::CheckInfo()));
         }},
        {"settings", "MORVANEL.REG", "Morvanel.reg", "AlarmStopTime=",
         [](const QString& file) {
             Cordalis ini;
             ASSERT_TRUE(WriteMorvanelRegistryFile(ini, file));
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        const QString file = Path(k.file), backup = Path("Morvanel Backup/" + k.backup);
        QDir(Path("Morvanel Backup")).removeRecursively();
        Run();
        PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\n");
        Run();
        ASSERT_TRUE(FileBytes(backup).contains("Bench 7"));
        PutBytes(file, QByteArray(FileBytes(file)).replace(k.lose, "Lost="));
        ASSERT_TRUE(Told(Run(), file, backup));
        ASSERT_TRUE(common::BackupHeld(file));
        // The hold alone keeps the good copy: the damaged file's kept copy goes (the tree copies below
        // give it a new date, which a copy kept since the backup would tell).
        const QFileInfo info(file);
        for (const QString& copy : QDir(info.absolutePath()).entryList({info.fileName() + ".damaged*"}, QDir::Files))
            QFile::remove(info.absoluteDir().filePath(copy));
        QTemporaryDir before, killed;
        ASSERT_TRUE(before.isValid() && killed.isValid());
        CopyTree(dir.path(), before.path());
        const auto killAt = [&](int at, int* moments) {
            common::SetRenameObserver([&, at, moments](const QString&) {
                if (++*moments == at) ReplaceTree(killed.path(), dir.path());
            });
        };
        for (int at = 1;; ++at) {
            SCOPED_TRACE(testing::Message() << "killed at rename " << at << " after the save");
            ReplaceTree(dir.path(), before.path());
            int moments = 0;
            Run([&] {
                k.save(file);
                killAt(at, &moments);
            });
            common::SetRenameObserver({});
            if (moments < at) break;  // every rename of the Exit was tried
            ReplaceTree(dir.path(), killed.path());
            // The next run's Exit killed as it renames the copy into place, after its own writes.
            QTemporaryDir mid;
            ASSERT_TRUE(mid.isValid());
            CopyTree(dir.path(), mid.path());
            bool cut = false;
            Run([&] {
                // A section the program writes (as a check info's save does).
                ASSERT_TRUE(profile::WritePrivateProfileString("Rig", "Name", "Bench 9", file));
                common::SetRenameObserver([&](const QString& path) {
                    if (!cut && QFileInfo(path) == QFileInfo(backup)) {
                        cut = true;
                        ReplaceTree(killed.path(), dir.path());
                    }
                });
            });
            common::SetRenameObserver({});
            if (cut) {
                ReplaceTree(dir.path(), killed.path());
                // The rename was made before the kill: the copy as it stood.
                QFile::remove(backup);
                QFile::copy(mid.path() + "/Morvanel Backup/" + k.backup, backup);
            }
            for (int run = 0; run < 2; ++run) {
                const QStringList told = Run();
                EXPECT_FALSE(Told(told, file, backup)) << "run " << run << "\n" << told.join("\n---\n").toStdString();
            }
            EXPECT_EQ(FileBytes(backup), FileBytes(file));
            EXPECT_TRUE(FileBytes(backup).contains("\n" + k.lose));
            EXPECT_FALSE(common::BackupHeld(file));
        }
    }
}

// A whole file written by one kind's save over another kind's file is no save of that file: its hold
// stands and its good copy stays.
TEST_F(BackupRule, AnotherKindsSaveEndsNoHold) {
    const QString file = Path("Configurations/ValveTrain Configurations.dat");
    const QString backup = Path("Morvanel Backup/ValveTrain Configurations.dat");
    Run();
    PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\n");
    Run();
    const QByteArray good = FileBytes(backup);
    PutBytes(file, CutAtALineEnd(FileBytes(file)));
    ASSERT_TRUE(Told(Run(), file, backup));
    for (const common::FileKind other : {common::FileKind::Screen, common::FileKind::Settings, common::FileKind::None}) {
        Run([&] {
            ASSERT_TRUE(common::WriteFileAtomically(file, FileBytes(file) + "[Other]\r\nA=1\r\n", nullptr,
                                                    common::WholeSaveBy(other)));
        });
        EXPECT_EQ(FileBytes(backup), good);
        EXPECT_TRUE(common::BackupHeld(file));
    }
}

// A hold's marker edited by hand so that its "saved" line names the bytes the file holds at the next
// start (the file since deleted and the line "saved missing", or the held fingerprint copied into
// it): the start finds the file damaged and holds it anew, and that is no save of the operator's; its
// good copy stays, and every start names it.
TEST_F(BackupRule, AHandEditedSaveLineEndsNoHold) {
    const struct {
        const char* what;
        bool deleted;  // the file deleted, the line "saved missing"
    } edits[] = {{"saved missing, the file deleted", true}, {"saved naming the file's bytes", false}};
    for (const File& f : kFiles) {
        for (const auto& e : edits) {
            SCOPED_TRACE(testing::Message() << f.what << ", " << e.what);
            const QString file = Path(f.file), backup = Path("Morvanel Backup/" + f.backup);
            QDir(Path("Morvanel Backup")).removeRecursively();
            QFile::remove(file);
            Run();
            PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\n");
            Run();
            const QByteArray good = FileBytes(backup);
            ASSERT_TRUE(good.contains("Bench 7"));
            PutBytes(file, CutInValue(FileBytes(file)));
            ASSERT_TRUE(Told(Run(), file, backup));
            ASSERT_TRUE(common::BackupHeld(file));
            const QByteArray marker = FileBytes(backup + ".held");
            if (e.deleted) QFile::remove(file);
            const QByteArray named =
                e.deleted ? QByteArray("missing") : QCryptographicHash::hash(FileBytes(file), QCryptographicHash::Sha256).toHex();
            PutBytes(backup + ".held", marker + "saved " + named + "\nwhy a\nb\n");
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(testing::Message() << "run " << run);
                const QStringList told = Run();
                EXPECT_TRUE(Told(told, file, backup)) << told.join("\n---\n").toStdString();
                EXPECT_EQ(FileBytes(backup), good);
                EXPECT_TRUE(common::BackupHeld(file));
            }
        }
    }
}

// What a start tells of a held copy is true run after run: the program's own new file in place of one
// kept aside is no new damage, even measured by an older save's record; and a save of a held file
// written over by other means before Exit is told as such, not as a file never saved.
TEST_F(BackupRule, AHeldCopysWordStaysTrue) {
    const QString file = Path("Configurations/ValveTrain Configurations.dat");
    const QString backup = Path("Morvanel Backup/ValveTrain Configurations.dat");
    const QString name = QDir::toNativeSeparators(file);
    Run();
    const auto save = [&] {
        records::ValveTrainConfiguration cfg;
        ASSERT_EQ(records::ReadValveTrainInformation(file, cfg, {}, 9000), records::ConfigRead::Read);
        records::CheckInfo info;
        info.Comments = QStringLiteral("Bench 7");
        ASSERT_TRUE(records::WriteValveTrainInformation(file, cfg, info));
    };
    Run(save);  // a save leaves its record of keys until an Exit backs the file up
    const QByteArray good = FileBytes(backup);
    ASSERT_TRUE(good.contains("Bench 7"));
    // Its first section moved to the end, then a save whose record outlives the Exit that holds it.
    Run([&] {
        save();
        PutBytes(file, FirstSectionLast(FileBytes(file)));
    });
    const QStringList first = Run();  // told, kept aside, a new file written
    ASSERT_TRUE(Told(first, file, backup)) << first.join("\n---\n").toStdString();
    const QFileInfo info(file);
    const auto keptCopies = [&] { return QDir(info.absolutePath()).entryList({info.fileName() + ".damaged*"}, QDir::Files).size(); };
    const qsizetype kept = keptCopies();
    for (int run = 0; run < 2; ++run) {
        const QStringList told = Run();
        SCOPED_TRACE(testing::Message() << "run " << run << "\n" << told.join("\n---\n").toStdString());
        EXPECT_TRUE(Told(told, file, backup));
        for (const QString& t : told) {
            if (!t.contains(name)) continue;
            EXPECT_FALSE(t.contains("is damaged"));
            EXPECT_TRUE(t.contains("has not been saved since"));
            EXPECT_TRUE(t.contains("not read as a valve-train configuration"));
        }
        EXPECT_EQ(keptCopies(), kept);
        EXPECT_EQ(FileBytes(backup), good);
    }
    // Saved while held, then written over by other means before Exit.
    Run([&] {
        save();
        PutBytes(file, FileBytes(file).replace("Bench 7", "Bench 9"));
    });
    const QStringList told = Run();
    bool named = false;
    for (const QString& t : told) {
        if (!t.contains(name)) continue;
        named = true;
        EXPECT_FALSE(t.contains("has not been saved since")) << t.toStdString();
        EXPECT_TRUE(t.contains("It was held because it was changed outside the program")) << t.toStdString();
    }
    EXPECT_TRUE(named) << told.join("\n---\n").toStdString();
    EXPECT_EQ(FileBytes(backup), good);
}

// A folder in a data file's place is told at the start in one wording for every kind, naming the good
// copy, which stays held while later starts name it.
TEST_F(BackupRule, AFolderInAFilesPlaceIsToldAndHeldForEveryKind) {
    const char* const kinds[][2] = {
        {"MORVANEL.REG", "Morvanel.reg"},
        {"Configurations/Cycle Configurations.xml", "Cycle Configurations.xml"},
        {"Configurations/ValveTrain Configurations.dat", "ValveTrain Configurations.dat"},
        {"Morvanel Controls Settings.dat", "Morvanel Controls Settings.dat"},
        {"Configurations/DriveParametersInfo.dat", "DriveParametersInfo.dat"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k[0]);
        const QString file = Path(k[0]), backup = Path(QStringLiteral("Morvanel Backup/") + k[1]);
        QDir(Path("Morvanel Backup")).removeRecursively();
        Run();
        Run();
        const QByteArray good = FileBytes(backup);
        ASSERT_FALSE(good.isEmpty());
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file));
        const QStringList told = Run();
        EXPECT_TRUE(Told(told, file, backup)) << told.join("\n---\n").toStdString();
        EXPECT_TRUE(told.join("\n").contains("it cannot be read (it is a folder)")) << told.join("\n---\n").toStdString();
        EXPECT_TRUE(common::BackupHeld(file));
        for (int run = 0; run < 2; ++run) {
            const QStringList later = Run();
            EXPECT_TRUE(Told(later, file, backup)) << "run " << run << "\n" << later.join("\n---\n").toStdString();
        }
        EXPECT_EQ(FileBytes(backup), good);
        // What the start moved aside goes, for the next kind's run.
        const QFileInfo info(file);
        for (const QString& aside : QDir(info.absolutePath()).entryList({info.fileName() + ".damaged*"}, QDir::Dirs | QDir::Files))
            QDir(info.absoluteDir().filePath(aside)).removeRecursively(), QFile::remove(info.absoluteDir().filePath(aside));
        if (QFileInfo(file).isDir()) QDir(file).removeRecursively();
    }
}

// A screen file emptied: the screen starts empty, and neither that start nor the later ones, while its
// good copy is held, name keys of items that no longer exist as "at their defaults".
TEST_F(BackupRule, AnEmptiedScreenNamesNoKeysOfItemsThatAreGone) {
    const QString file = Path("Morvanel Controls Settings.dat"), backup = Path("Morvanel Backup/Morvanel Controls Settings.dat");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANEL_SOURCE_DIR "/sim/rigdata/Morvanel Controls Settings.dat"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    Run();
    Run();
    ASSERT_TRUE(FileBytes(backup).contains("[Control 1]"));
    PutBytes(file, QByteArray());
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        const QStringList told = Run();
        EXPECT_TRUE(Told(told, file, backup)) << told.join("\n---\n").toStdString();
        EXPECT_FALSE(told.join("\n").contains("in [Control ")) << told.join("\n---\n").toStdString();
    }
}

// A value of NUL bytes is named in the start's box with a readable mark, not the NULs themselves,
// whichever kind's reader tells it.
TEST_F(BackupRule, NulBytesInAValueAreShownAsAMark) {
    const char* const kinds[][2] = {
        {"MORVANEL.REG", "\nMaxRPM="},
        {"Configurations/ValveTrain Configurations.dat", "\nRampUpTime="},
        {"Configurations/DriveParametersInfo.dat", "]\r\n"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k[0]);
        const QString file = Path(k[0]);
        QDir(Path("Morvanel Backup")).removeRecursively();
        QFile::remove(file);
        Run();
        QByteArray bytes = FileBytes(file);
        const qsizetype eq = bytes.indexOf('=', bytes.indexOf(k[1]));
        ASSERT_GT(eq, 0);
        bytes = bytes.left(eq + 1) + QByteArray(198, '\0') + bytes.mid(bytes.indexOf('\r', eq));
        PutBytes(file, bytes);
        const QString told = Run().join("\n");
        EXPECT_TRUE(told.contains("=<198 NUL bytes>")) << told.toStdString();
        EXPECT_FALSE(told.contains(QChar(0)));
    }
}
