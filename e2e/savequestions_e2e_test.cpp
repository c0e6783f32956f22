// Every save question of the program against every action that asks it (New and Open included) and
// every answer: Yes saves and the action goes ahead; No drops the edits for good (the page's values
// return to the saved ones, while what the program learned while running stays) and the action goes
// ahead; Esc or the question's close button stops the action with the edits kept
// and marked, as a save that fails does (the disk full). At the exit the operator may leave anyway
// after a failed save. With two pages edited and the second page's save failing, the first page's
// answer stands even though the action stops.
#include "screens_fixture.h"

#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "app/settingspage.h"
#include "checkinfo/checkinfosubsystem.h"
#include "common/fulldisk_testing.h"
#include "common/testing.h"
#include "core/basmorvanel.h"
#include "core/defaults.h"
#include "core/registryinfo.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "drive/driveparameters.h"
#include "drive/page/drivepage.h"
#include "platform/dialogs/nextbox_testing.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "records/datafolder_fixtures.h"
#include "records/valvetrainfile.h"
#include "screens/screencommands.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QCursor>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using screens_e2e::CopyDir;
using screens_e2e::WaitFor;

namespace {

const QString kSaveQuestion = QStringLiteral("Do you want to save the changes you\r\nmade to the %1?");

// How the operator answers a save question.
enum class Way { Yes, No, Esc, CloseButton };
const char* WayName(Way w) {
    switch (w) {
        case Way::Yes: return "Yes";
        case Way::No: return "No";
        case Way::Esc: return "Esc";
        case Way::CloseButton: return "close button";
    }
    return "";
}

// Answers the save questions by `ways`, in order (Yes once none is left), and `leave` to the question
// whether to exit anyway; every other box takes its first button. Esc and the close button act on the
// real box, as the operator would.
class Answers : public dialogs::ScopedScriptedDialogs {
public:
    int leave = dialogs::vbNo;
    QList<Way> ways;
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        if (prompt.startsWith(QLatin1String("Do you want to save")))
            QueueAnswer(Answer(ways.isEmpty() ? Way::Yes : ways.takeFirst(), prompt, style, title));
        else if (prompt.contains(QLatin1String("Exit anyway")))
            QueueAnswer(leave);
        return ScriptedDialogs::MsgBox(prompt, style, title);
    }

private:
    int Answer(Way way, const QString& prompt, int style, const QString& title) {
        if (way == Way::Yes) return dialogs::vbYes;
        if (way == Way::No) return dialogs::vbNo;
        dialogs::SetProvider(nullptr);  // the real box
        const testing_support::RealModalWindows real;
        dialogs::NextBoxAction action([way](QMessageBox& box) {
            if (way == Way::CloseButton) {
                box.close();
                return;
            }
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&box, &esc);
        });
        const int answer = dialogs::InstalledProvider().MsgBox(prompt, style, title);
        dialogs::SetProvider(this);
        EXPECT_TRUE(action.Seen());
        return answer;
    }
};

// The program loaded from a fresh copy of its data folder.
struct Program {
    QTemporaryDir dir;
    std::unique_ptr<frmMorvanel> f;
    std::unique_ptr<Subsystems> subsystems;
    QString dataFolder;
    int savedScreenItems = -1;  // the screen's items before the edit

    bool Load() {
        if (!dir.isValid()) return false;
        CopyDir(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        basMorvanel::ResetRunState();
        basMorvanel::DriveParamsChanged = false;  // an earlier program's edits
        basMorvanel::AppPath = dir.path();
        basMorvanel::SetupColorPalette();
        dataFolder = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(dataFolder);
        QDir().mkpath(dir.filePath(QStringLiteral("moved")));  // where a Move takes the data file
        const auto lift = [](int c, int d) { return 500 + 2000 * (360 - std::abs(360 - d)) / 360 - 10 * c; };
        if (!records::fixtures::WriteFile(QDir(dataFolder).filePath(QStringLiteral("V.VLT")),
                                          records::fixtures::ValveTrainFile(4, 3, 720, false, lift)) ||
            !records::fixtures::WriteFile(QDir(dataFolder).filePath(QStringLiteral("C.CYC")),
                                          records::fixtures::CycleFile(1, 4, 3, "3.3", "11-30-2026")))
            return false;
        f = std::make_unique<frmMorvanel>();
        subsystems = std::make_unique<Subsystems>(*f);
        f->resize(1400, 1000);
        f->show();
        f->Form_Load();
        return f->Fields().LoadCompleted;
    }
    ~Program() {
        f.reset();
        subsystems.reset();
    }
    void Click(const char* item) { f->Ui().GTList->ClickItem(QString::fromLatin1(item)); }
    void ClickUntil(const char* item, const char* titleEnd) {
        for (int i = 0; i < 3 && !f->windowTitle().endsWith(QLatin1String(titleEnd)); ++i) Click(item);
    }
    screens::TestScreen& Screens() { return *dynamic_cast<screens::TestScreen*>(f->Ports().screens); }
    DatabasePage& Database() { return dynamic_cast<DatabasePort*>(f->Ports().db)->Page(); }
    checkinfo::CheckInfoPage& CheckInfo() { return dynamic_cast<checkinfo::CheckInfoSubsystem*>(f->Ports().checks)->Page(); }
    drivepage::DrivePage& Drive() { return *dynamic_cast<drivepage::DrivePage*>(f->Ports().drivePage); }
    QLineEdit* Line(QWidget* host, const char* name) { return host->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QTreeWidgetItem* DataRow(const char* file) {
        QTreeWidget* list = Database().lvDatabase;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(5) == QLatin1String(file)) return list->topLevelItem(i);
        return nullptr;
    }
};

// One kind of unsaved edit: how it is made, whether it is still there, and whether it is gone for
// good (the values in force and on the page are the file's).
struct Edit {
    const char* subject;  // the question's "made to the <subject>?"
    std::function<void(Program&)> make;
    std::function<bool(Program&)> shown;
    std::function<bool(Program&)> dropped;
};

Edit ScreenEdit() {
    return {"screen",
            [](Program& p) {
                p.ClickUntil("Configuration", "Screen Setup");
                p.savedScreenItems = p.Screens().State().ControlCount;
                p.Screens().Adder().DropKind(records::KindText(records::ControlKind::Label), 600, 600);
            },
            [](Program& p) {
                const int n = p.Screens().State().ControlCount;
                return n >= 1 && p.Screens().Items().Container(n) != nullptr && p.Screens().State().ScreenSetupChanged &&
                       p.f->windowTitle().endsWith(QLatin1String("Screen Setup"));
            },
            [](Program& p) {
                return p.Screens().State().ControlCount == p.savedScreenItems && !p.Screens().State().ScreenSetupChanged &&
                       screens::ReadNumberControls(p.Screens().Commands().DefaultScreenFile()) == p.savedScreenItems;
            }};
}

Edit ParameterEdit() {
    return {"Parameters",
            [](Program& p) {
                p.Click("Drive");
                basMorvanel::WorkingDriveParameters.SetByNumber(202, 90);
                basMorvanel::DriveParamsChanged = true;
            },
            [](Program& p) {
                return basMorvanel::WorkingDriveParameters.ByNumber(202) == 90 && basMorvanel::DriveParamsChanged &&
                       basMorvanel::SavedDriveParameters.ByNumber(202) != 90 && p.f->windowTitle().endsWith(QLatin1String("Drive"));
            },
            [](Program&) {
                return basMorvanel::WorkingDriveParameters.ByNumber(202) != 90 &&
                       basMorvanel::SavedDriveParameters.ByNumber(202) != 90 && !basMorvanel::DriveParamsChanged;
            }};
}

Edit DataFileEdit() {
    return {"File V.VLT",
            [](Program& p) {
                p.Click("Database");
                DatabasePage& page = p.Database();
                // As when a test is saved: the folder shown at once, in place of the last one the
                // start-up would show.
                dynamic_cast<DatabasePort*>(p.f->Ports().db)->ShowDataFolder(p.dataFolder);
                page.lvDatabaseItemClick(p.DataRow("V.VLT"));
                page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
                page.txtVTdbCheckInfoData->setText(QStringLiteral("Renamed"));
                page.CheckInfoTextChanged(QStringLiteral("Renamed"));
            },
            [](Program& p) {
                DatabasePage& page = p.Database();
                return page.VTdbFileOpen() && page.DatabaseFileChanged() && page.lvdbCheckInfo->topLevelItemCount() > 0 &&
                       page.lvdbCheckInfo->topLevelItem(0)->text(1) == QLatin1String("Renamed") &&
                       basMorvanel::DatabaseItemIndex >= 1 && p.f->windowTitle().endsWith(QLatin1String("Database"));
            },
            [](Program& p) {
                const records::TestDocument& doc = p.Database().Document();
                const QString first = doc.ValveTrainOpen() ? records::FieldText(doc.ValveTrain().checkInfo, records::kCheckInfoFields[0])
                                                           : QString();
                return !doc.Changed() && !first.contains(QLatin1String("Renamed")) &&
                       !testing_support::ReadBytes(QDir(p.dataFolder).filePath(QStringLiteral("V.VLT"))).contains("Renamed");
            }};
}

Edit SettingsEdit() {
    return {"Registry",
            [](Program& p) {
                p.Click("Edit Reg");
                basMorvanel::EditRegistryInfo.MaxRPM = 7000;
                p.f->Ui().picRegistry->RegInfoChanged = true;
            },
            [](Program& p) {
                return basMorvanel::EditRegistryInfo.MaxRPM == 7000 && p.f->Ui().picRegistry->RegInfoChanged &&
                       p.f->windowTitle().endsWith(QLatin1String("Edit Registry"));
            },
            [](Program& p) {
                return basMorvanel::EditRegistryInfo.MaxRPM != 7000 && basMorvanel::SavedRegistryInfo.MaxRPM != 7000 &&
                       basMorvanel::MaxRPM != 7000 && !p.f->Ui().picRegistry->RegInfoChanged &&
                       !testing_support::ReadBytes(p.f->Ui().picRegistry->RegFileName).contains("MaxRPM=7000");
            }};
}

// The settings edited after the program changed values while running: the drive did not answer at
// start-up (DriveHookedUp cleared, MaxFrequency its own), and a real-time test learned its lap time.
// Dropping the edits keeps those, and the unload writes the learned lap time.
Edit SettingsEditAfterARun() {
    Edit e = SettingsEdit();
    const auto make = e.make;
    const auto dropped = e.dropped;
    e.make = [make](Program& p) {
        basMorvanel::DriveHookedUp = false;
        basMorvanel::MaxFrequency = 50;
        basMorvanel::LapTimeBetweenRPMs = basMorvanel::SavedRegistryInfo.LapTimeBetweenRPMs = 1.25f;
        make(p);
    };
    e.dropped = [dropped](Program& p) {
        const bool learned = !basMorvanel::DriveHookedUp && basMorvanel::MaxFrequency == 50 &&
                             basMorvanel::LapTimeBetweenRPMs == 1.25f && basMorvanel::SavedRegistryInfo.LapTimeBetweenRPMs == 1.25f;
        const bool written = !p.f->IsUnloaded() ||
                             testing_support::ReadBytes(p.f->Ui().picRegistry->RegFileName).contains("\r\nLapTimeBetweenRPMs=1.25\r\n");
        return dropped(p) && learned && written;
    };
    return e;
}

Edit CheckInfoEdit() {
    return {"Check Info",
            [](Program& p) {
                p.Click("Check Info");
                checkinfo::CheckInfoPage& page = p.CheckInfo();
                const auto general = p.f->Ui().tvCheckInfo->findItems(QStringLiteral("General Information"),
                                                                      Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_FALSE(general.isEmpty());
                p.f->Ui().tvCheckInfo->setCurrentItem(general.first());
                page.NodeClick(general.first());
                records::SetField(page.PageRecord(), records::kCheckInfoFields[0], QStringLiteral("Edited"));
                page.LoadCheckInfo(general.first()->text(0));
                page.CheckInfoChanged = true;
            },
            [](Program& p) {
                checkinfo::CheckInfoPage& page = p.CheckInfo();
                return page.CheckInfoChanged && page.lvCheckInfo->topLevelItemCount() > 0 &&
                       page.lvCheckInfo->topLevelItem(0)->text(1) == QLatin1String("Edited") &&
                       p.f->windowTitle().contains(QLatin1String("Check Info"));
            },
            [](Program& p) {
                using R = ports::CheckInfo::Record;
                const auto edited = [](const records::CheckInfo* ci) {
                    return ci && records::FieldText(*ci, records::kCheckInfoFields[0]).contains(QLatin1String("Edited"));
                };
                checkinfo::CheckInfoPage& page = p.CheckInfo();
                return !page.CheckInfoChanged && !edited(&page.PageRecord()) && !edited(p.f->Ports().checks->RecordOf(R::ValveTrain)) &&
                       !edited(p.f->Ports().checks->RecordOf(R::Cycle));
            }};
}

Edit OptionsEdit(bool cycle) {
    const char* page = cycle ? "Cycle" : "ValveTrain";
    const char* box = cycle ? "txtCycleTestDescription" : "txtVTDescription";
    const auto host = [cycle](Program& p) {
        return cycle ? p.f->Ui().picCycleConfiguration : p.f->Ui().picValveTrainConfiguration;
    };
    return {"options",
            [=](Program& p) {
                p.ClickUntil("Configuration", page);
                p.Line(host(p), box)->setText(QStringLiteral("Edited"));
            },
            [=](Program& p) {
                return p.Line(host(p), box)->text() == QLatin1String("Edited") && p.f->windowTitle().endsWith(QLatin1String(page));
            },
            [=](Program& p) { return p.Line(host(p), box)->text() != QLatin1String("Edited"); }};
}

// The file an Open command is given, as the operator picks it in the open dialog.
void QueueFile(Program& p, const char* name) {
    static_cast<dialogs::ScriptedDialogs&>(dialogs::InstalledProvider()).QueueText(p.dir.filePath(QString::fromLatin1(name)));
}

// An action that asks: a page change, a menu command, a row click or the exit.
struct Action {
    const char* name;
    std::function<void(Program&)> run;
    bool exit = false;
    bool page = false;      // a page change: the caption changes when it goes ahead
    bool replaces = false;  // the action itself replaces what was edited (a new or another file)
};

Action Page(const char* item) {
    return {item, [item](Program& p) { p.Click(item); }, false, true};
}
Action NavExit() { return {"Exit", [](Program& p) { p.Click("Exit"); }, true}; }
// The window's close box (a close as the window system sends it).
Action CloseBox() { return {"close box", [](Program& p) { p.f->close(); }, true}; }

struct Case {
    Edit edit;
    Action action;
};

std::vector<Case> Cases() {
    std::vector<Case> out;
    const auto add = [&](const Edit& e, std::initializer_list<Action> actions) {
        for (const Action& a : actions) out.push_back({e, a});
    };
    add(ScreenEdit(), {{"New Screen", [](Program& p) { emit p.Screens().Design().fileCommand(0); }, false, false, true},
                       {"Open Screen",
                        [](Program& p) {
                            static_cast<dialogs::ScriptedDialogs&>(dialogs::InstalledProvider())
                                .QueueText(p.dir.filePath(QStringLiteral("Other.MSF")));
                            emit p.Screens().Design().fileCommand(1);
                        }, false, false, true},
                       {"screen menu Exit", [](Program& p) { emit p.Screens().Design().fileCommand(11); }, true},
                       Page("Cycle"), NavExit(), CloseBox()});
    add(ParameterEdit(), {Page("Edit Reg"), NavExit(), CloseBox(),
                          {"Download Group", [](Program& p) { p.Drive().mnuDriveInfoFile_Click(12); }},
                          {"Download All Groups", [](Program& p) { p.Drive().mnuDriveInfoFile_Click(13); }},
                          {"New Drive Parameters", [](Program& p) { p.Drive().mnuDriveInfoFile_Click(0); }, false, false, true},
                          {"Open Drive Parameters",
                           [](Program& p) {
                               QueueFile(p, "Other.DPF");
                               p.Drive().mnuDriveInfoFile_Click(1);
                           },
                           false, false, true}});
    add(DataFileEdit(), {Page("Cycle"), NavExit(), CloseBox(),
                         {"another file", [](Program& p) { p.Database().lvDatabaseItemClick(p.DataRow("C.CYC")); }, false,
                          false, true},
                         {"Move File To Folder", [](Program& p) {
                              static_cast<dialogs::ScriptedDialogs&>(dialogs::InstalledProvider()).QueueText(p.dir.filePath(QStringLiteral("moved")));
                              p.Database().MoveFileToFolder();
                          }, false, false, true}});
    add(SettingsEdit(), {Page("Drive"), NavExit(), CloseBox(),
                         {"settings menu Exit", [](Program& p) { p.f->Ui().picRegistry->mnuRegInfoFile_Click(11); }, true}});
    add(SettingsEditAfterARun(), {Page("Drive"), NavExit()});
    add(CheckInfoEdit(), {Page("Cycle"), NavExit(), CloseBox(),
                          {"check info menu Exit", [](Program& p) { p.CheckInfo().mnuCheckInfoFile_Click(11); }, true},
                          {"New Check Info", [](Program& p) { p.CheckInfo().mnuCheckInfoFile_Click(0); }, false, false, true},
                          {"Open Check Info",
                           [](Program& p) {
                               QueueFile(p, "Other.CHK");
                               p.CheckInfo().mnuCheckInfoFile_Click(1);
                           },
                           false, false, true}});
    const auto optionsFile = [](bool cycle, int index) {
        return [cycle, index](Program& p) {
            ASSERT_EQ(p.f->windowTitle().endsWith(QLatin1String("ValveTrain")), !cycle);
            if (index == 1) QueueFile(p, cycle ? "Cycle.MOF" : "ValveTrain.MOF");
            // One menu serves both pages: the page shown decides.
            p.f->Ui().picCycleConfiguration->findChild<QMenu*>(QStringLiteral("mnuOption"))->actions().at(index)->trigger();
        };
    };
    add(OptionsEdit(true), {Page("Cycle"), NavExit(), CloseBox(), {"options menu Exit", optionsFile(true, 13), true},
                            {"New Options", optionsFile(true, 0), false, false, true},
                            {"Open Options", optionsFile(true, 1), false, false, true}});
    add(OptionsEdit(false), {Page("Valve Train"), NavExit(), CloseBox(), {"New Options", optionsFile(false, 0), false, false, true},
                             {"Open Options", optionsFile(false, 1), false, false, true}});
    return out;
}

// The files the Open commands are given: a screen, a parameter set, a check-info file and options.
void WriteOtherFiles(Program& p) {
    records::ControlArray other;
    other.Resize(1);
    other(1).ContainerInfoGood = true;
    other(1).ChildType = records::KindText(records::ControlKind::Label);
    ASSERT_TRUE(screens::WriteControlsINI(p.dir.filePath(QStringLiteral("Other.MSF")), other, 1));
    ASSERT_TRUE(QFile::copy(basMorvanel::DriveParametersFile, p.dir.filePath(QStringLiteral("Other.DPF"))));
    {
        records::CheckInfo other;
        for (const auto& f : records::kCheckInfoFields)
            if (qstrcmp(f.key, "TestNumber") == 0) records::SetField(other, f, QStringLiteral("Other"));
        ASSERT_TRUE(records::WriteCheckInfoIni(p.dir.filePath(QStringLiteral("Other.CHK")), other));
    }
    ASSERT_TRUE(QFile::copy(basMorvanel::CycleConfigurationsFile, p.dir.filePath(QStringLiteral("Cycle.MOF"))));
    ASSERT_TRUE(QFile::copy(basMorvanel::ValveTrainConfigurationsFile, p.dir.filePath(QStringLiteral("ValveTrain.MOF"))));
}

}  // namespace

TEST(SaveQuestions, AFailedSaveStopsTheActionKeepsTheEditsAndAsksAgain) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.edit.subject) + " / " + c.action.name);
        Answers answers;
        Program p;
        ASSERT_TRUE(p.Load());
        WriteOtherFiles(p);

        c.edit.make(p);
        ASSERT_TRUE(c.edit.shown(p));
        const QString title = p.f->windowTitle();
        const QString question = kSaveQuestion.arg(QString::fromLatin1(c.edit.subject));
        testing_support::ScopedFullDisk full;
        ASSERT_TRUE(full.Active());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            answers.Clear();
            // A bar item clicked: the pointer was on it, and is on the failure box's button at its end.
            QToolButton* item = c.action.page ? p.f->Ui().GTList->findChild<QToolButton*>(QLatin1String(c.action.name)) : nullptr;
            if (item) {
                item->setAttribute(Qt::WA_UnderMouse, true);
                QCursor::setPos(p.f->mapToGlobal(p.f->rect().center()));
            }
            c.action.run(p);
            if (item) EXPECT_FALSE(item->testAttribute(Qt::WA_UnderMouse)) << "the bar marks the item clicked";
            const QList<dialogs::Record> boxes = answers.MessageBoxes();
            const qsizetype asked = answers.MessageTexts().indexOf(question);  // a Move confirms first
            ASSERT_GE(asked, 0) << answers.MessageTexts().join(QStringLiteral(" | ")).toStdString();
            ASSERT_GT(boxes.size(), asked + 1);
            EXPECT_EQ(boxes[asked + 1].icon, QStringLiteral("critical")) << "the failure is told";
            if (c.action.exit) {
                EXPECT_TRUE(boxes.last().text.contains(QLatin1String("will be lost")));
                EXPECT_EQ(boxes.last().style, dialogs::vbYesNo + dialogs::vbExclamation + dialogs::vbDefaultButton2);
            } else {
                EXPECT_FALSE(answers.MessageTexts().join(QChar('|')).contains(QLatin1String("Exit anyway")));
            }
            // The action did not go ahead: the page and its edits as they were, still marked.
            EXPECT_TRUE(c.edit.shown(p));
            EXPECT_EQ(p.f->windowTitle(), title);
            EXPECT_FALSE(basMorvanel::Exiting);
            EXPECT_FALSE(p.f->Ui().tmrUnloadForm->isActive());
            EXPECT_FALSE(p.f->IsUnloaded());
        }
    }
}

TEST(SaveQuestions, AtTheExitTheOperatorMayLeaveAnyway) {
    Answers answers;
    answers.leave = dialogs::vbYes;
    Program p;
    ASSERT_TRUE(p.Load());
    ParameterEdit().make(p);
    answers.Clear();
    const QByteArray before = testing_support::ReadBytes(basMorvanel::DriveParametersFile);
    {
        testing_support::ScopedFullDisk full;
        p.Click("Exit");
    }
    const QStringList texts = answers.MessageTexts();
    ASSERT_GE(texts.size(), 3) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(texts.first(), kSaveQuestion.arg(QStringLiteral("Parameters")));
    EXPECT_TRUE(texts.last().contains(QLatin1String("Exit anyway")));
    EXPECT_TRUE(WaitFor([&] { return p.f->IsUnloaded(); }, 20000));
    EXPECT_EQ(testing_support::ReadBytes(basMorvanel::DriveParametersFile), before);
}

namespace {

bool Cancels(Way w) { return w == Way::Esc || w == Way::CloseButton; }

}  // namespace

// Every question, every action that asks it, and every answer. Yes and No let the action go ahead
// (No with the values back to the file's); Esc and the close button stop it with the edits kept and
// marked, and the next action asks again.
class EveryAnswer : public ::testing::TestWithParam<Way> {};

TEST_P(EveryAnswer, DecidesTheActionAndTheEdits) {
    const Way way = GetParam();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.edit.subject) + " / " + c.action.name + " / " + WayName(way));
        Answers answers;
        Program p;
        ASSERT_TRUE(p.Load());
        WriteOtherFiles(p);
        c.edit.make(p);
        ASSERT_TRUE(c.edit.shown(p));
        const QString title = p.f->windowTitle();
        const QString question = kSaveQuestion.arg(QString::fromLatin1(c.edit.subject));
        answers.Clear();
        answers.ways = {way};
        c.action.run(p);
        QStringList texts = answers.MessageTexts();
        EXPECT_EQ(texts.count(question), 1) << texts.join(QStringLiteral(" | ")).toStdString();
        if (Cancels(way)) {
            for (int again = 0; again < 2; ++again) {
                SCOPED_TRACE(again);
                EXPECT_TRUE(c.edit.shown(p));
                EXPECT_EQ(p.f->windowTitle(), title);
                EXPECT_FALSE(basMorvanel::Exiting);
                EXPECT_FALSE(p.f->Ui().tmrUnloadForm->isActive());
                EXPECT_FALSE(p.f->IsUnloaded());
                EXPECT_FALSE(texts.join(QChar('|')).contains(QLatin1String("Exit anyway")));
                // The next action asks again.
                answers.Clear();
                answers.ways = {way};
                c.action.run(p);
                texts = answers.MessageTexts();
                EXPECT_EQ(texts.count(question), 1) << texts.join(QStringLiteral(" | ")).toStdString();
            }
            continue;
        }
        if (c.action.exit) {
            EXPECT_TRUE(WaitFor([&] { return p.f->IsUnloaded(); }, 20000));
        } else if (c.action.page) {
            EXPECT_NE(p.f->windowTitle(), title);
        }
        if (way == Way::No && !c.action.replaces) EXPECT_TRUE(c.edit.dropped(p));
        if (c.action.exit || c.action.replaces) continue;  // an opened screen is a new unsaved one
        // Settled: the next action asks nothing about it.
        answers.Clear();
        p.Click("Valve Train");
        EXPECT_FALSE(answers.MessageTexts().contains(question)) << answers.MessageTexts().join(QStringLiteral(" | ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SaveQuestions, EveryAnswer, ::testing::Values(Way::Yes, Way::No, Way::Esc, Way::CloseButton),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             std::string n = WayName(info.param);
                             n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                             return n;
                         });

namespace {

// A second edit made without leaving the page of the first, and the file whose save then fails.
struct QuietEdit {
    const char* subject;
    std::function<void(Program&)> make;
    std::function<QString(Program&)> file;
    std::function<bool(Program&)> kept;  // the edit is still there, marked
};

QuietEdit QuietParameters() {
    return {"Parameters",
            [](Program&) {
                basMorvanel::WorkingDriveParameters.SetByNumber(202, 90);
                basMorvanel::DriveParamsChanged = true;
            },
            [](Program&) { return basMorvanel::DriveParametersFile; },
            [](Program&) { return basMorvanel::WorkingDriveParameters.ByNumber(202) == 90 && basMorvanel::DriveParamsChanged; }};
}

QuietEdit QuietSettings() {
    return {"Registry",
            [](Program& p) {
                basMorvanel::EditRegistryInfo.MaxRPM = 7000;
                p.f->Ui().picRegistry->RegInfoChanged = true;
            },
            [](Program& p) { return p.f->Ui().picRegistry->RegFileName; },
            [](Program& p) { return basMorvanel::EditRegistryInfo.MaxRPM == 7000 && p.f->Ui().picRegistry->RegInfoChanged; }};
}

}  // namespace

// Two pages edited; the first question answered Yes, No or Esc, the second page's save failing. The
// action stops at the failure, and the first answer stands: Yes saved, No dropped the edits for good
// (the values in force are the file's, also when the action was the exit), Esc asked no further.
TEST(SaveQuestions, TwoPagesEditedAndTheSecondSaveFails) {
    struct Pair {
        Edit first;
        QuietEdit second;
    };
    const Pair pairs[] = {{CheckInfoEdit(), QuietSettings()}, {ScreenEdit(), QuietParameters()},
                          {SettingsEdit(), QuietParameters()}, {OptionsEdit(false), QuietParameters()},
                          {DataFileEdit(), QuietParameters()}};
    const Action actions[] = {Page("Valve Train"), NavExit(), CloseBox()};
    for (const Pair& pair : pairs) {
        for (const Action& action : actions) {
            for (Way way : {Way::Yes, Way::No, Way::Esc}) {
                SCOPED_TRACE(std::string(pair.first.subject) + " + " + pair.second.subject + " / " + action.name + " / " +
                             WayName(way));
                Answers answers;
                Program p;
                ASSERT_TRUE(p.Load());
                pair.first.make(p);
                pair.second.make(p);
                ASSERT_TRUE(pair.first.shown(p));
                const QString title = p.f->windowTitle();
                const QString firstQuestion = kSaveQuestion.arg(QString::fromLatin1(pair.first.subject));
                const QString secondQuestion = kSaveQuestion.arg(QString::fromLatin1(pair.second.subject));
                const QString file = pair.second.file(p);
                ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
                answers.Clear();
                answers.ways = {way, Way::Yes};
                action.run(p);
                QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                const QStringList texts = answers.MessageTexts();
                const std::string told = texts.join(QStringLiteral(" | ")).toStdString();
                ASSERT_FALSE(texts.isEmpty());
                EXPECT_EQ(texts.first(), firstQuestion) << told;
                EXPECT_EQ(texts.contains(secondQuestion), way != Way::Esc) << told;
                // The action stopped either way, with the second page's edit kept.
                EXPECT_EQ(p.f->windowTitle(), title);
                EXPECT_FALSE(basMorvanel::Exiting);
                EXPECT_FALSE(p.f->IsUnloaded());
                EXPECT_TRUE(pair.second.kept(p));
                if (way == Way::Esc) EXPECT_TRUE(pair.first.shown(p));
                if (way == Way::No) EXPECT_TRUE(pair.first.dropped(p));
                // The file writable again: the next action asks the first question only after Esc.
                answers.Clear();
                answers.ways = {Way::No, Way::No};
                p.Click("Valve Train");
                EXPECT_EQ(answers.MessageTexts().contains(firstQuestion), way == Way::Esc)
                    << answers.MessageTexts().join(QStringLiteral(" | ")).toStdString();
                EXPECT_TRUE(answers.MessageTexts().contains(secondQuestion));
            }
        }
    }
}
