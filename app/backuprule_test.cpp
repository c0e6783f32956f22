// What a start-up and an Exit do to the files on disk between sessions: a good backup gives way only
// to a file read whole or saved, whatever befell the file in use (cut, emptied, garbage, missing) or the hold
// that keeps the copy (its marker damaged or gone); working copies that killed saves left in the test
// folders are cleared.
#include "app/backuprule_testing.h"

#include "records/valvetraininfo.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <random>

using namespace basMorvanel;
using namespace backup_testing;

// Each file Exit backs up, crossed with what can befall it or its hold: what the first run tells, and
// that the last good copy is still the backup after that run and two more.
TEST_F(BackupRule, AGoodCopyGivesWayOnlyToAFileReadWhole) {
    const QByteArray garbage("\x01\xff garbage\0\x7f", 13);
    const QString heldList = Path("Morvanel Backup/Held backups.txt");
    struct State {
        const char* what;
        std::function<void(const QString& file, const QString& marker)> befall;
        bool holdFirst;  // the file is damaged in a run before, so that its backup is held
        bool told;
        bool duringRun = false;  // befalls the file while the program runs, told by the next start
    };
    const State states[] = {
        {"whole", [](const QString&, const QString&) {}, false, false},
        {"cut at a line end", [](const QString& f, const QString&) { PutBytes(f, CutAtALineEnd(FileBytes(f))); }, false, true},
        {"written over by an export",
         [](const QString& f, const QString&) { PutBytes(f, "\"Test\",\"Step\",\"RPM\"\r\n\"T1\",1,1200\r\n"); }, false, true, true},
        {"changed by other means while the program runs",
         [](const QString& f, const QString&) { PutBytes(f, FileBytes(f) + "[Other]\r\nBay=5\r\n"); }, false, true, true},
        {"marker zeroed", [](const QString&, const QString& m) { PutBytes(m, QByteArray(64, '0')); }, true, true},
        {"marker and list gone",
         [&](const QString&, const QString& m) {
             QFile::remove(m);
             QFile::remove(heldList);
         },
         true, true},
        {"cut in a key", [](const QString& f, const QString&) { PutBytes(f, CutInKey(FileBytes(f))); }, false, true},
        {"cut in a value", [](const QString& f, const QString&) { PutBytes(f, CutInValue(FileBytes(f))); }, false, true},
        {"garbage", [&](const QString& f, const QString&) { PutBytes(f, garbage); }, false, true},
        {"emptied", [](const QString& f, const QString&) { PutBytes(f, QByteArray()); }, false, true},
        {"missing", [](const QString& f, const QString&) { QFile::remove(f); }, false, true},
        {"marker damaged", [](const QString&, const QString& m) { PutBytes(m, "3fa9c0"); }, true, true},
        {"marker missing", [](const QString&, const QString& m) { QFile::remove(m); }, true, true},
    };
    for (const State& s : states) {
        for (const File& f : kFiles) {
            SCOPED_TRACE(testing::Message() << s.what << ", " << f.what);
            const QString file = Path(f.file);
            const QString backup = Path("Morvanel Backup/" + f.backup);
            const QString marker = backup + ".held";
            // A clean start: the first run writes the files; a line of the rig's own is added to each,
            // so that no refill can give the good copy's bytes again.
            QDir(Path("Morvanel Backup")).removeRecursively();
            for (const File& other : kFiles) QFile::remove(Path(other.file));
            PutBytes(Path("MORVANEL.REG"), "[Configurations]\r\nAlarmStopTime=5000\r\nEnableOutput1=True\r\n"
                                      "RatedMotorSpeed=1750\r\nTurnOnTime2=500\r\n");
            Run();
            PutBytes(Path(kFiles[0].file), "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\n"
                                      "ContainerInfoGood=True\r\nWidth=1275\r\nHeight=600\r\n");
            PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\n");
            Run();
            const QByteArray good = FileBytes(backup);
            ASSERT_TRUE(good.endsWith("Name=Bench 7\r\n")) << good.right(300).constData();
            if (s.holdFirst) {
                PutBytes(file, garbage);
                Run();
                ASSERT_TRUE(QFile::exists(marker));
            }
            QStringList told;
            if (s.duringRun) {
                told = Run([&] { s.befall(file, marker); });
                told += Run();
            }
            else {
                s.befall(file, marker);
                told = Run();
            }
            const QString name = QDir::toNativeSeparators(file), kept = QDir::toNativeSeparators(backup);
            bool named = false;
            for (const QString& text : told) named = named || (text.contains(name) && text.contains(kept));
            EXPECT_EQ(named, s.told) << told.join("\n---\n").toStdString();
            // No line cut in its key or value is left to be read as a value.
            if (QFile::exists(file)) EXPECT_TRUE(FileBytes(file).endsWith('\n')) << FileBytes(file).right(80).constData();
            for (int run = 0; run < 2; ++run) {
                const QStringList later = Run();
                if (s.told) EXPECT_EQ(FileBytes(backup), good) << "run " << run;
                else EXPECT_EQ(FileBytes(backup), FileBytes(file)) << "run " << run;
                EXPECT_TRUE(later.filter(name).isEmpty() || s.told) << later.join("\n---\n").toStdString();
            }
            if (s.told) {
                EXPECT_TRUE(QFile::exists(marker));
                EXPECT_TRUE(QString::fromUtf8(FileBytes(heldList)).contains(f.backup, Qt::CaseInsensitive));
            }
        }
    }
}


// A kill at any rename of a start-up that finds a file damaged, or of its Exit, or with any box of
// the start-up open: the disk as the kill leaves it, then two more runs. The good copy's bytes stay
// the backup, and the operator is told, before the kill or by a later start. With the damaged file's
// kept copy cleared away before the next start, the hold alone keeps the good copy.
//
// One run per damage and kind of kill: each walks every moment of its start-up.
class BackupRuleKill : public BackupRule, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(BackupRuleKill, AKillAtAnyRenameOrBoxKeepsTheGoodCopyAndItsWord) {
    // The settings and the valve-train configuration: the ways a damaged file is kept (beside the
    // start-up, which writes a new settings file in place of one it cannot read, and in its reading
    // step).
    const struct {
        File f;
        const char* damage;
    } cases[] = {{kFiles[1], "lacking a key"}, {kFiles[1], "garbage"}, {kFiles[3], "cut in a value"}};
    const auto& c = cases[std::get<0>(GetParam())];
    const File& f = c.f;
    SCOPED_TRACE(testing::Message() << f.what << ", " << c.damage);
    const QString file = Path(f.file);
    const QString backup = Path("Morvanel Backup/" + f.backup);
    QDir(Path("Morvanel Backup")).removeRecursively();
    const bool settings = f.backup == kFiles[1].backup;
    // The settings lose a key whose value is not its default: the refill makes the file whole
    // again, and only the hold knows it is not the good copy.
    if (settings) PutBytes(file, "[Configurations]\r\nAlarmStopTime=5000\r\nRatedMotorSpeed=1750\r\nTurnOnTime2=500\r\n");
    Run();
    if (!settings) PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\nBay=4\r\n");
    Run();
    const QByteArray good = FileBytes(backup);
    ASSERT_TRUE(good.contains(settings ? "\nRatedMotorSpeed=1750\r\n" : "Bay=4\r\n"));
    if (!settings) PutBytes(file, CutInValue(FileBytes(file)));
    else if (QByteArray(c.damage) == "garbage") PutBytes(file, QByteArray("\x01\xff garbage\0\x7f", 13));
    else PutBytes(file, QByteArray(good).replace("RatedMotorSpeed=1750\r\n", ""));
    QTemporaryDir before, killed;
    ASSERT_TRUE(before.isValid() && killed.isValid());
    CopyTree(dir.path(), before.path());
    const QString name = QDir::toNativeSeparators(file), kept = QDir::toNativeSeparators(backup);
    auto toldOf = [&](const QStringList& texts) {
        return std::count_if(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(name) && t.contains(kept); });
    };
    // A kill at a rename also with the damaged file's kept copy cleared away (the start-up writes
    // into a damaged file only after its box).
    const struct {
        bool atBox, keptCopyCleared;
    } kills[] = {{false, false}, {false, true}, {true, false}};
    const auto [atBox, keptCopyCleared] = kills[std::get<1>(GetParam())];
    for (int at = 1;; ++at) {
        SCOPED_TRACE(testing::Message() << (atBox ? "killed at box " : "killed at rename ") << at
                                        << (keptCopyCleared ? ", kept copy cleared" : ""));
        ReplaceTree(dir.path(), before.path());
        ReplaceTree(killed.path(), before.path());
        int moments = 0;
        qsizetype toldBeforeKill = 0;
        const auto kill = [&] {
            if (++moments != at) return;
            ReplaceTree(killed.path(), dir.path());
            // A box open at the kill may not have been read: the next start tells it.
            if (!atBox) toldBeforeKill = toldOf(dialogs.MessageTexts());
        };
        if (!atBox) common::SetRenameObserver([&](const QString&) { kill(); });
        else dialogs.onBox = [&](const QString&) { kill(); };
        Run();
        common::SetRenameObserver({});
        dialogs.onBox = nullptr;
        if (moments < at) break;  // the run had fewer moments: every one was tried
        ReplaceTree(dir.path(), killed.path());
        if (keptCopyCleared) {
            const QFileInfo info(file);
            for (const QString& copy : QDir(info.absolutePath()).entryList({info.fileName() + ".damaged*"}, QDir::Files))
                QFile::remove(info.absoluteDir().filePath(copy));
        }
        const QStringList later = Run() + Run();
        EXPECT_EQ(FileBytes(backup), good);
        EXPECT_GE(toldBeforeKill + toldOf(later), 1) << later.join("\n---\n").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DamageAndKill, BackupRuleKill,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 3)));

// A file the program never reads: whatever befalls it, the copies before a change stay beside its
// backup, dated, so its good bytes are on disk after two more Exits; and after as many as five bad
// changes, each backed up by an Exit, the good copy is still one of them.
TEST_F(BackupRule, AFileNeverReadKeepsItsGoodCopyBesideTheNewOne) {
    const QByteArray garbage("\x01\xff garbage\0\x7f", 13);
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray&)> befall;
    } cases[] = {
        {"cut at a line end", CutAtALineEnd},
        {"cut mid-line", CutInKey},
        {"garbage", [&](const QByteArray&) { return garbage; }},
        {"emptied", [](const QByteArray&) { return QByteArray(); }},
    };
    for (const char* name : {"ANALOG.CFG", "Configurations/Cycle Configurations.dat"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << name << ", " << c.what);
            const QString file = Path(name);
            const QString backup = Path("Morvanel Backup/" + QFileInfo(file).fileName());
            QDir(Path("Morvanel Backup")).removeRecursively();
            const QByteArray good = "[Board]\r\nChannels=8\r\nGain=2\r\n";
            PutBytes(file, good);
            Run();
            ASSERT_EQ(FileBytes(backup), good);
            const auto kept = [&] {
                QList<QByteArray> copies{FileBytes(backup)};
                for (const QString& version : common::KeptVersions(backup)) copies << FileBytes(version);
                return copies;
            };
            PutBytes(file, c.befall(good));
            for (int run = 0; run < 3; ++run) {
                Run();
                EXPECT_TRUE(kept().contains(good)) << "run " << run;
            }
            for (int change = 0; change < 4; ++change) {
                PutBytes(file, c.befall(good) + QByteArray("Change=") + QByteArray::number(change) + "\r\n");
                Run();
            }
            EXPECT_TRUE(kept().contains(good));
            EXPECT_EQ(common::KeptVersions(backup).size(), common::kVersionsKept);
            for (const QString& version : common::KeptVersions(backup))
                EXPECT_TRUE(QFileInfo(version).fileName().contains(QRegularExpression("\\.\\d{4}-\\d\\d-\\d\\d-\\d{6}")))
                    << version.toStdString();
        }
    }
}

// A hold ends with the operator's save of the file, whatever became of its marker before; the next
// Exit backs up the saved file. Bytes put into the file by other means end no hold.
TEST_F(BackupRule, ASaveEndsAHoldWhoseMarkerWasLost) {
    const QString file = Path("Morvanel Controls Settings.dat");
    const QString backup = Path("Morvanel Backup/Morvanel Controls Settings.dat");
    PutBytes(file, "[Controls Information]\r\nNumberControls=0\r\n[Rig]\r\nName=Bench 7\r\n");
    Run();
    PutBytes(file, QByteArray("\x01\xff garbage\0\x7f", 13));
    Run();
    QFile::remove(backup + ".held");
    Run();  // told, and held anew
    const QByteArray good = FileBytes(backup);
    ASSERT_TRUE(good.endsWith("Name=Bench 7\r\n"));
    PutBytes(file, "[Controls Information]\r\nNumberControls=0\r\n[Not saved]\r\nName=Bench 7\r\n");
    Run();
    EXPECT_EQ(FileBytes(backup), good);
    EXPECT_TRUE(QFile::exists(backup + ".held"));
    // The start names the copy still held; the save ends the hold.
    const QStringList told = Run([&] { ASSERT_TRUE(screens::WriteControlsINI(file, records::ControlArray(), 0)); });
    ASSERT_EQ(told.size(), 1) << told.join("\n---\n").toStdString();
    EXPECT_TRUE(told[0].contains("has not been saved since")) << told[0].toStdString();
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_EQ(FileBytes(backup), FileBytes(file));
    EXPECT_FALSE(QFile::exists(backup + ".held"));
}

// The start-up clears the working copies a save killed half-way left in the test folders the program
// writes (the last cycle, valve-train and database folders), and nothing else there.
TEST_F(BackupRule, TheStartClearsWorkingCopiesLeftInTheTestFolders) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const QString gone = QString::number(pid);
    QTemporaryDir cycles, valveTrains, database;
    const struct {
        const char* key;
        QString folder;
    } folders[] = {{"Last Cycle Data Directory", cycles.path()},
                   {"Last ValveTrain Data Directory", valveTrains.path()},
                   {"Database Last Directory", database.path()}};
    registry::Store store;
    QStringList left, kept;
    for (const auto& f : folders) {
        registry::Value v;
        v.type = registry::REG_SZ;
        v.text = f.folder;
        ASSERT_EQ(store.SetValue(registry::LocalMachine, RegistrySettingsKey(), QString::fromLatin1(f.key), v), registry::Success);
        left << f.folder + "/.T1.CYC." + gone + ".a1b2c3";
        kept << f.folder + "/T1.CYC" << f.folder + "/.hidden" << f.folder + "/Sub/.T2.VLT." + gone + ".d4e5f6";
    }
    QDir().mkpath(cycles.path() + "/Sub");
    QDir().mkpath(valveTrains.path() + "/Sub");
    QDir().mkpath(database.path() + "/Sub");
    for (const QString& file : left + kept) PutBytes(file, "x");
    Run();
    for (const QString& file : left) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    for (const QString& file : kept) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

// A settings file cut inside its last value is told as damaged, kept as it was, and the cut value is
// not used: its key takes its default, as the keys after the cut do; a short file that ends whole is
// read as it stands.
TEST_F(BackupRule, ASettingsFileCutInItsLastValueIsToldAndTheCutValueNotUsed) {
    const QString settings = Path("MORVANEL.REG");
    const QByteArray cut = "[Configurations]\r\nAlarmStopTime=5000\r\nEnableOutput1=True\r\nRatedMotorSpeed=17";
    PutBytes(settings, cut);
    const QStringList told = Run();
    ASSERT_EQ(told.size(), 1) << told.join("\n---\n").toStdString();
    EXPECT_TRUE(told[0].startsWith("The settings file\r\n" + QDir::toNativeSeparators(settings) +
                                   "\r\nis damaged: it is cut short: its last line stops in the middle."))
        << told[0].toStdString();
    EXPECT_EQ(FileBytes(settings + ".damaged"), cut);
    EXPECT_EQ(AlarmStopTime, 5000.0f);
    EXPECT_EQ(RatedMotorSpeed, 3550.0f);
    EXPECT_TRUE(FileBytes(settings).contains("\r\nRatedMotorSpeed=3550\r\n"));

    // With no good copy holding more keys.
    QDir(Path("Morvanel Backup")).removeRecursively();
    PutBytes(settings, "[Configurations]\r\nAlarmStopTime=5000\r\nRatedMotorSpeed=1750\r\n");
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_EQ(RatedMotorSpeed, 1750.0f);
}

// Every command that can write over a file Exit backs up, aimed at each such file by its save dialog
// (a rename by the file dialog moves another file onto the name): the run tells it, or the next
// start does, and the good copy stays the backup over that run and two more. A Save As of a file's
// own kind onto it is its save: its backup then follows it.
TEST_F(BackupRule, ACommandWritingOverABackedUpFileLeavesItsGoodCopy) {
    const auto menuAction = [&](const char* page, int index) {
        running->Ui().GTList->ClickItem(QString::fromLatin1(page));
        running->Ui().GTList->ClickItem(QStringLiteral("Configuration"));
        QMenu* options = running->Ui().picCycleConfiguration->findChild<QMenu*>(QStringLiteral("mnuOption"));
        ASSERT_NE(options, nullptr);
        options->actions().value(index)->trigger();
    };
    // The check info of the test page shown, saved as the target.
    const auto checkInfoSaveAs = [&](const char* page, const QString& target) {
        dialogs.QueueText(target);
        running->Ui().GTList->ClickItem(QString::fromLatin1(page));
        dynamic_cast<checkinfo::CheckInfoSubsystem*>(running->Ports().checks)->Page().SaveCheckInfoAs();
    };
    const struct {
        const char* what;
        std::function<void(const QString& target)> write;
        const char* ownKind;  // the backup name of the file this command saves as its own, if any
    } commands[] = {
        {"an export of a stored test",
         [&](const QString& target) {
             auto* db = dynamic_cast<DatabasePort*>(running->Ports().db);
             ASSERT_NE(db, nullptr);
             db->ShowDataFolder(Path("tests"));
             QTreeWidget* list = db->Page().lvDatabase;
             ASSERT_EQ(list->topLevelItemCount(), 1);
             db->Page().lvDatabaseItemClick(list->topLevelItem(0));
             dialogs.QueueText(target);
             db->Page().ExportData();
         },
         nullptr},
        {"Print to File of the options",
         [&](const QString& target) {
             dialogs.QueueText(target);
             menuAction("Cycle", 6);
         },
         nullptr},
        {"Save As of the cycle options",
         [&](const QString& target) {
             dialogs.QueueText(target);
             menuAction("Cycle", 4);
         },
         nullptr},
        {"Save As of the valve-train options",
         [&](const QString& target) {
             dialogs.QueueText(target);
             menuAction("Valve Train", 4);
         },
         "ValveTrain Configurations.dat"},
        {"Save As of the cycle check info", [&](const QString& target) { checkInfoSaveAs("Cycle", target); }, nullptr},
        {"Save As of the valve-train check info", [&](const QString& target) { checkInfoSaveAs("Valve Train", target); },
         nullptr},
        {"Save As of the screen",
         [&](const QString& target) {
             dialogs.QueueText(target);
             dynamic_cast<screens::TestScreen*>(running->Ports().screens)->Commands().SaveScreenAs();
         },
         "Morvanel Controls Settings.dat"},
        {"a rename in a file dialog",
         [&](const QString& target) {
             ASSERT_TRUE(QFile::rename(target, target + ".old"));
             PutBytes(Path("tests/notes.txt"), "Bench 7 notes\r\n");
             ASSERT_TRUE(QFile::rename(Path("tests/notes.txt"), target));
         },
         nullptr},
    };
    for (const auto& c : commands) {
        for (const File& f : kFiles) {
            SCOPED_TRACE(testing::Message() << c.what << " over the " << f.what);
            const QString file = Path(f.file);
            const QString backup = Path("Morvanel Backup/" + f.backup);
            QDir(Path("Morvanel Backup")).removeRecursively();
            QDir(Path("tests")).removeRecursively();
            for (const File& other : kFiles) QFile::remove(Path(other.file));
            PutBytes(Path("MORVANEL.REG"), "[Configurations]\r\nAlarmStopTime=5000\r\nRatedMotorSpeed=1750\r\n");
            Run();
            // A screen of one item, so that the screen's Save As writes it.
            PutBytes(Path(kFiles[0].file), "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\n"
                                      "ContainerInfoGood=True\r\nWidth=1275\r\nHeight=600\r\n");
            PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\n");
            Run();
            const QByteArray good = FileBytes(backup);
            ASSERT_TRUE(good.endsWith("Name=Bench 7\r\n")) << good.right(300).constData();
            QDir().mkpath(Path("tests"));
            ASSERT_TRUE(records::fixtures::WriteFile(Path("tests/V.VLT"), records::fixtures::ValveTrainFile(4, 3, 720, false, [](int c, int d) {
                return 500 + 2000 * (360 - std::abs(360 - d)) / 360 - 10 * c;
            })));
            QStringList told = Run([&] { c.write(file); });
            // A command may refuse the file (the check info's XML form refuses a file it cannot parse).
            const bool wrote = FileBytes(file) != good;
            told += Run();
            const bool own = c.ownKind && f.backup == QLatin1String(c.ownKind);
            const QString name = QDir::toNativeSeparators(file), kept = QDir::toNativeSeparators(backup);
            bool named = false;
            for (const QString& text : told) named = named || (text.contains(name) && text.contains(kept));
            EXPECT_EQ(named, wrote && !own) << told.join("\n---\n").toStdString();
            for (int run = 0; run < 2; ++run) {
                Run();
                if (own) EXPECT_EQ(FileBytes(backup), FileBytes(file)) << "run " << run;
                else EXPECT_EQ(FileBytes(backup), good) << "run " << run;
            }
        }
    }
}

// An edit through the settings-file layer is the program's own write, yet no proof of a good file:
// one that leaves the file its reader refuses (a section the reader needs deleted) makes Exit keep
// the good backup and hold it, and the next start tells it.
TEST_F(BackupRule, AnEditThatLeavesTheFileDamagedNeverReplacesItsBackup) {
    const struct {
        const File& file;
        const char* section;
    } cases[] = {{kFiles[0], "Control 1"}, {kFiles[3], "ValveTrain Options"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.what);
        const QString file = Path(c.file.file);
        const QString backup = Path("Morvanel Backup/" + c.file.backup);
        QDir(Path("Morvanel Backup")).removeRecursively();
        for (const File& other : kFiles) QFile::remove(Path(other.file));
        PutBytes(Path("MORVANEL.REG"), "[Configurations]\r\nAlarmStopTime=5000\r\nRatedMotorSpeed=1750\r\n");
        Run();
        PutBytes(Path(kFiles[0].file), "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\n"
                                  "ContainerInfoGood=True\r\nWidth=1275\r\nHeight=600\r\n");
        Run();
        const QByteArray good = FileBytes(backup);
        ASSERT_TRUE(good.contains(QByteArray("[") + c.section + "]")) << good.left(300).constData();
        const QStringList told = Run([&] {
            ASSERT_TRUE(profile::DeleteProfileSection(QString::fromLatin1(c.section), file));
            ASSERT_TRUE(common::FileAsNoted(file)) << "the edit is not the program's own";
        });
        EXPECT_TRUE(told.isEmpty()) << told.join("\n---\n").toStdString();
        EXPECT_EQ(FileBytes(backup), good);
        EXPECT_TRUE(QFile::exists(backup + ".held"));
        const QString name = QDir::toNativeSeparators(file);
        EXPECT_FALSE(Run().filter(name).isEmpty()) << "the next start does not tell the damaged file";
        EXPECT_EQ(FileBytes(backup), good);
    }
}

// A save dialog's choice of a file that the command then refuses to write (the check info's XML form
// cannot parse it) leaves the file the program's: an edit through the settings-file layer after it,
// or the kind's own save before it ending the file's hold, reaches the backup at Exit, and nothing is
// told.
TEST_F(BackupRule, AChoiceThatWritesNothingLeavesTheFileTheProgramsOwn) {
    const auto refusedSaveAs = [&](const QString& target) {
        dialogs.QueueText(target);
        running->Ui().GTList->ClickItem(QStringLiteral("Cycle"));
        dynamic_cast<checkinfo::CheckInfoSubsystem*>(running->Ports().checks)->Page().SaveCheckInfoAs();
        QCoreApplication::processEvents();  // back in the event loop, which starts the next command
    };
    for (const bool held : {false, true}) {
        for (const File& f : kFiles) {
            SCOPED_TRACE(testing::Message() << f.what << (held ? ", held" : ""));
            const QString file = Path(f.file);
            const QString backup = Path("Morvanel Backup/" + f.backup);
            QDir(Path("Morvanel Backup")).removeRecursively();
            for (const File& other : kFiles) QFile::remove(Path(other.file));
            PutBytes(Path("MORVANEL.REG"), "[Configurations]\r\nAlarmStopTime=5000\r\nRatedMotorSpeed=1750\r\n");
            Run();
            PutBytes(Path(kFiles[0].file), "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\n"
                                      "ContainerInfoGood=True\r\nWidth=1275\r\nHeight=600\r\n");
            PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\n");
            Run();
            ASSERT_TRUE(FileBytes(backup).endsWith("Name=Bench 7\r\n"));
            // Written over by other means while the program runs: held at its Exit, told by the next start.
            if (held) Run([&] { PutBytes(file, FileBytes(file) + "[Other]\r\nBay=5\r\n"); });
            // Held, the edit is the kind's own save of the whole file, which alone ends a hold.
            const auto edit = [&] {
                ASSERT_TRUE(profile::WritePrivateProfileStrings({{"Rig", "Name", "Bench 8"}}, file, nullptr,
                                                                held ? common::WholeSaveBy(f.kind) : common::kPartWritten));
            };
            QStringList told = Run([&] {
                const QByteArray before = FileBytes(file);
                if (held) edit();
                refusedSaveAs(file);
                if (held) ASSERT_NE(FileBytes(file), before);
                else ASSERT_EQ(FileBytes(file), before);
                if (!held) edit();
            });
            if (held) told.clear();  // the start told the hold
            told += Run();
            const QString name = QDir::toNativeSeparators(file), kept = QDir::toNativeSeparators(backup);
            bool named = false;
            for (const QString& text : told) named = named || (text.contains(name) && text.contains(kept));
            EXPECT_FALSE(named) << told.join("\n---\n").toStdString();
            ASSERT_TRUE(FileBytes(file).contains("Name=Bench 8\r\n"));
            for (int run = 0; run < 2; ++run) {
                Run();
                EXPECT_EQ(FileBytes(backup), FileBytes(file)) << "run " << run;
            }
            EXPECT_FALSE(QFile::exists(backup + ".held"));
        }
    }
}

// A Save As of a file's own kind aimed at that file by another spelling of its path (its name in
// other case, a path through "..", a relative path, a link to it from another folder): whichever file
// it wrote, nothing is told of the file in use, and its backup follows it.
TEST_F(BackupRule, ASaveAsOntoTheFileByAnotherSpellingIsItsSave) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const struct {
        const char* what;
        std::function<void(const QString& target)> saveAs;
        File f;
    } kinds[] = {
        {"the valve-train options",
         [&](const QString& target) {
             dialogs.QueueText(target);
             running->Ui().GTList->ClickItem(QStringLiteral("Valve Train"));
             running->Ui().GTList->ClickItem(QStringLiteral("Configuration"));
             QMenu* options = running->Ui().picCycleConfiguration->findChild<QMenu*>(QStringLiteral("mnuOption"));
             ASSERT_NE(options, nullptr);
             options->actions().value(4)->trigger();
         },
         kFiles[3]},
        {"the screen",
         [&](const QString& target) {
             dialogs.QueueText(target);
             dynamic_cast<screens::TestScreen*>(running->Ports().screens)->Commands().SaveScreenAs();
         },
         kFiles[0]},
    };
    const struct {
        const char* what;
        std::function<QString(const QString& file)> spell;
    } spellings[] = {
        {"its name in other case",
         [](const QString& file) {
             const QFileInfo info(file);
             return info.absolutePath() + '/' + info.fileName().toLower();
         }},
        {"through ..",
         [&](const QString& file) {
             const QFileInfo info(file);
             return info.absolutePath() + "/../" + info.absoluteDir().dirName() + '/' + info.fileName();
         }},
        {"relative", [](const QString& file) { return QDir::current().relativeFilePath(file); }},
        {"a link from another folder",
         [&](const QString& file) {
             const QString link = elsewhere.filePath(QFileInfo(file).fileName());
             QFile::remove(link);
             EXPECT_TRUE(QFile::link(file, link));
             return link;
         }},
        {"a link to its folder",
         [&](const QString& file) {
             const QFileInfo info(file);
             const QString link = elsewhere.filePath(QStringLiteral("data"));
             QFile::remove(link);
             EXPECT_TRUE(QFile::link(info.absolutePath(), link));
             return link + '/' + info.fileName();
         }},
    };
    for (const auto& k : kinds) {
        for (const auto& s : spellings) {
            SCOPED_TRACE(testing::Message() << k.what << ", " << s.what);
            const QString file = Path(k.f.file);
            const QString backup = Path("Morvanel Backup/" + k.f.backup);
            QDir(Path("Morvanel Backup")).removeRecursively();
            for (const File& other : kFiles) QFile::remove(Path(other.file));
            PutBytes(Path("MORVANEL.REG"), "[Configurations]\r\nAlarmStopTime=5000\r\nRatedMotorSpeed=1750\r\n");
            Run();
            PutBytes(Path(kFiles[0].file), "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\n"
                                      "ContainerInfoGood=True\r\nWidth=1275\r\nHeight=600\r\n");
            PutBytes(file, FileBytes(file) + "[Rig]\r\nName=Bench 7\r\n");
            Run();
            ASSERT_TRUE(FileBytes(backup).endsWith("Name=Bench 7\r\n"));
            const QString target = s.spell(file);
            QStringList told = Run([&] { k.saveAs(target); });
            told += Run();
            const QString name = QDir::toNativeSeparators(file), kept = QDir::toNativeSeparators(backup);
            bool named = false;
            for (const QString& text : told) named = named || (text.contains(name) && text.contains(kept));
            EXPECT_FALSE(named) << told.join("\n---\n").toStdString();
            for (int run = 0; run < 2; ++run) {
                Run();
                EXPECT_EQ(FileBytes(backup), FileBytes(file)) << "run " << run;
            }
            QFile::remove(QFileInfo(file).absolutePath() + '/' + QFileInfo(file).fileName().toLower());
        }
    }
}

// Saves, section writes, writes by other means, damage and kills at Exit's renames, drawn from fixed
// seeds over runs of the program: the backup is always a file its reader takes; a held copy is named
// by every start until the operator's whole save; and the operator's last whole save is in the file or
// the backup, unless the disk or another program destroyed the file before a backup held it.
TEST_F(BackupRule, RandomFaultsKeepTheBackupsWord) {
    const QString file = Path("Configurations/ValveTrain Configurations.dat");
    const QString backup = Path("Morvanel Backup/ValveTrain Configurations.dat");
    Run();
    Run();
    QTemporaryDir start, killed;
    ASSERT_TRUE(start.isValid() && killed.isValid());
    CopyTree(dir.path(), start.path());
    const auto told = [&](const QStringList& texts) {
        return std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t.contains(QDir::toNativeSeparators(file)) && t.contains(QDir::toNativeSeparators(backup));
        });
    };
    // What the draws gave, so that the seeds are seen to reach each invariant.
    int heldStarts = 0, kills = 0, savesFound = 0, savesBackedUp = 0, outsideExits = 0, savesLeftToALaterExit = 0;
    for (const unsigned seed : {11u, 23u, 37u, 41u, 53u, 67u}) {
        ReplaceTree(dir.path(), start.path());
        std::mt19937 rng(seed);
        const auto draw = [&](unsigned n) { return unsigned(rng() % n); };
        QByteArray saved;  // the line of the operator's last whole save
        bool destroyed = false;
        bool touched = false;  // the file damaged or written by other means since the save
        bool inRun = false, savedInRun = false;
        QByteArray outside;  // what another program wrote into the file while this run ran, after its last save
        int count = 0;
        // What the disk or another program does to the file: nothing, cut, garbage, or an edit.
        const auto befall = [&](unsigned what) {
            const QByteArray bytes = FileBytes(file);
            if (what == 0) PutBytes(file, CutInValue(bytes));
            else if (what == 1) PutBytes(file, CutAtALineEnd(bytes));
            else if (what == 2) PutBytes(file, QByteArray("\x01\xff garbage\0\x7f", 13));
            else {
                // Another program's own values.
                static const QRegularExpression steps("\r\nMaxNumberSteps=\\d*\r\n");
                PutBytes(file, QString::fromLatin1(bytes).replace(steps, "\r\nMaxNumberSteps=7\r\n").toLatin1() + "[Rig]\r\nNote=" +
                                   QByteArray::number(++count) + "\r\n");
            }
            touched = true;
            // Garbage destroys a save no backup holds yet; another program's values, once the program reads
            // them or the operator is told, stand in its place.
            if (what == 3 || (what == 2 && !saved.isEmpty() && !FileBytes(backup).contains(saved))) destroyed = true;
            if (what == 3 && inRun) outside = FileBytes(file);
        };
        for (int run = 0; run < 8; ++run) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", run " << run);
            if (const unsigned what = draw(8); what < 4) befall(what);
            const bool held = common::BackupHeld(file);
            const QByteArray backupBefore = FileBytes(backup);
            inRun = true;
            savedInRun = false;
            outside.clear();
            const unsigned killAt = draw(2) == 0 ? draw(12) + 1 : 0;
            int renames = 0;
            const QStringList texts = Run([&] {
                for (unsigned n = draw(4); n > 0; --n) {
                    const unsigned what = draw(10);
                    if (what < 4) {
                        // The valve-train options' save of the values the page holds.
                        records::ValveTrainConfiguration cfg;
                        records::ReadValveTrainInformation(file, cfg, {}, 9000);
                        cfg.info.MaxNumberSteps = 1000 + ++count;
                        records::CheckInfo info;
                        ASSERT_TRUE(records::WriteValveTrainInformation(file, cfg, info));
                        saved = "\r\nMaxNumberSteps=" + QByteArray::number(cfg.info.MaxNumberSteps) + "\r\n";
                        ASSERT_TRUE(FileBytes(file).contains(saved));
                        destroyed = touched = false;
                        savedInRun = true;
                        outside.clear();
                    } else if (what < 7) {
                        profile::WritePrivateProfileString("Check Info", "Operator", QString::number(++count), file);
                    } else {
                        befall(what == 7 ? 1 : 3);
                    }
                }
                if (killAt)
                    common::SetRenameObserver([&](const QString&) {
                        if (++renames == int(killAt)) ReplaceTree(killed.path(), dir.path());
                    });
            });
            common::SetRenameObserver({});
            inRun = false;
            const bool killedAtExit = killAt && renames >= int(killAt);
            if (killedAtExit) {
                ReplaceTree(dir.path(), killed.path());
                ++kills;
                // A save whose Exit was killed before the copy: a later Exit backs it up.
                if (savedInRun && !touched && !FileBytes(backup).contains(saved)) ++savesLeftToALaterExit;
            }
            if (QFileInfo::exists(backup)) {
                EXPECT_EQ(records::ValveTrainFileDamage(backup), QString());
                EXPECT_TRUE(records::IsValveTrainConfigurationFile(backup));
            }
            if (held) {
                ++heldStarts;
                EXPECT_TRUE(told(texts)) << texts.join("\n---\n").toStdString();
                // A held copy gives way only to the operator's whole save.
                if (!savedInRun) EXPECT_EQ(FileBytes(backup), backupBefore);
            }
            // What another program wrote while the program ran is never backed up; its Exit holds the copy.
            if (!outside.isEmpty() && !killedAtExit) {
                ++outsideExits;
                EXPECT_NE(FileBytes(backup), outside);
                EXPECT_TRUE(common::BackupHeld(file));
            }
            if (!saved.isEmpty() && !destroyed) {
                ++savesFound;
                EXPECT_TRUE(FileBytes(file).contains(saved) || FileBytes(backup).contains(saved))
                    << saved.toStdString() << "\n" << FileBytes(file).left(300).toStdString();
            }
            // An Exit that finished, with nothing but the program's own writes since the save, backs
            // the save up.
            if (!saved.isEmpty() && !touched && !killedAtExit) {
                ++savesBackedUp;
                EXPECT_TRUE(FileBytes(backup).contains(saved)) << saved.toStdString();
                EXPECT_FALSE(common::BackupHeld(file));
            }
        }
    }
    EXPECT_GE(heldStarts, 5);
    EXPECT_GE(kills, 5);
    EXPECT_GE(savesFound, 5);
    EXPECT_GE(savesBackedUp, 5);
    EXPECT_GE(outsideExits, 3);
    EXPECT_GE(savesLeftToALaterExit, 2);
}
