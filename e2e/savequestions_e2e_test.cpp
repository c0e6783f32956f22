// Every save question of the program against every action that asks it, with the disk full: the save
// fails, the action does not go ahead, the edits stay where they were and the next action asks again.
// At the exit the operator may leave anyway.
#include "screens_fixture.h"

#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "app/settingspage.h"
#include "checkinfo/checkinfosubsystem.h"
#include "common/fulldisk_testing.h"
#include "core/basmorvanel.h"
#include "core/defaults.h"
#include "core/registryinfo.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "drive/driveparameters.h"
#include "drive/page/drivepage.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "records/datafolder_fixtures.h"
#include "records/valvetrainfile.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using screens_e2e::CopyDir;
using screens_e2e::WaitFor;

namespace {

const QString kSaveQuestion = QStringLiteral("Do you want to save the changes you\r\nmade to the %1?");

// Answers Yes to every save question and `leave` to the question whether to exit anyway; every other
// box takes its first button.
class Answers : public dialogs::ScopedScriptedDialogs {
public:
    int leave = dialogs::vbNo;
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        if (prompt.startsWith(QLatin1String("Do you want to save"))) QueueAnswer(dialogs::vbYes);
        else if (prompt.contains(QLatin1String("Exit anyway"))) QueueAnswer(leave);
        return ScriptedDialogs::MsgBox(prompt, style, title);
    }
};

// The program loaded from a fresh copy of its data folder.
struct Program {
    QTemporaryDir dir;
    std::unique_ptr<frmMorvanel> f;
    std::unique_ptr<Subsystems> subsystems;
    QString dataFolder;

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

// One kind of unsaved edit: how it is made, and whether it is still there.
struct Edit {
    const char* subject;  // the question's "made to the <subject>?"
    std::function<void(Program&)> make;
    std::function<bool(Program&)> shown;
};

Edit ScreenEdit() {
    return {"screen",
            [](Program& p) {
                p.ClickUntil("Configuration", "Screen Setup");
                p.Screens().Adder().DropKind(records::KindText(records::ControlKind::Label), 600, 600);
            },
            [](Program& p) {
                const int n = p.Screens().State().ControlCount;
                return n >= 1 && p.Screens().Items().Container(n) != nullptr && p.Screens().State().ScreenSetupChanged &&
                       p.f->windowTitle().endsWith(QLatin1String("Screen Setup"));
            }};
}

Edit ParameterEdit() {
    return {"Parameters",
            [](Program& p) {
                p.Click("Drive");
                basMorvanel::CurrentDriveParameters.SetByNumber(202, 90);
                basMorvanel::DriveParamsChanged = true;
            },
            [](Program& p) {
                return basMorvanel::CurrentDriveParameters.ByNumber(202) == 90 && basMorvanel::DriveParamsChanged &&
                       basMorvanel::SavedDriveParameters.ByNumber(202) != 90 && p.f->windowTitle().endsWith(QLatin1String("Drive"));
            }};
}

Edit DataFileEdit() {
    return {"File V.VLT",
            [](Program& p) {
                p.Click("Database");
                DatabasePage& page = p.Database();
                page.ShowFolder(p.dataFolder);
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
            }};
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
            }};
}

// An action that asks: a page change, a menu command, a row click or the exit.
struct Action {
    const char* name;
    std::function<void(Program&)> run;
    bool exit = false;
};

Action Page(const char* item) {
    return {item, [item](Program& p) { p.Click(item); }};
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
    add(ScreenEdit(), {{"New Screen", [](Program& p) { emit p.Screens().Design().fileCommand(0); }},
                       {"Open Screen",
                        [](Program& p) {
                            static_cast<dialogs::ScriptedDialogs&>(dialogs::CurrentProvider())
                                .QueueText(p.dir.filePath(QStringLiteral("Other.MSF")));
                            emit p.Screens().Design().fileCommand(1);
                        }},
                       {"screen menu Exit", [](Program& p) { emit p.Screens().Design().fileCommand(11); }, true},
                       Page("Cycle"), NavExit(), CloseBox()});
    add(ParameterEdit(), {Page("Edit Reg"), NavExit(), CloseBox(),
                          {"Download Group", [](Program& p) { p.Drive().mnuDriveInfoFile_Click(12); }},
                          {"Download All Groups", [](Program& p) { p.Drive().mnuDriveInfoFile_Click(13); }}});
    add(DataFileEdit(), {Page("Cycle"), NavExit(), CloseBox(),
                         {"another file", [](Program& p) { p.Database().lvDatabaseItemClick(p.DataRow("C.CYC")); }}});
    add(SettingsEdit(), {Page("Drive"), NavExit(), CloseBox()});
    add(CheckInfoEdit(), {Page("Cycle"), NavExit(), CloseBox()});
    add(OptionsEdit(true), {Page("Cycle"), NavExit(), CloseBox()});
    add(OptionsEdit(false), {Page("Valve Train"), NavExit(), CloseBox()});
    return out;
}

}  // namespace

TEST(SaveQuestions, AFailedSaveStopsTheActionKeepsTheEditsAndAsksAgain) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.edit.subject) + " / " + c.action.name);
        Answers answers;
        Program p;
        ASSERT_TRUE(p.Load());
        // A screen file to open, for "Open Screen".
        records::ControlArray other;
        other.Resize(1);
        other(1).ContainerInfoGood = true;
        other(1).ChildType = records::KindText(records::ControlKind::Label);
        ASSERT_TRUE(screens::WriteControlsINI(p.dir.filePath(QStringLiteral("Other.MSF")), other, 1));

        c.edit.make(p);
        ASSERT_TRUE(c.edit.shown(p));
        const QString title = p.f->windowTitle();
        const QString question = kSaveQuestion.arg(QString::fromLatin1(c.edit.subject));
        testing_support::ScopedFullDisk full;
        ASSERT_TRUE(full.Active());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            answers.Clear();
            c.action.run(p);
            const QList<dialogs::Record> boxes = answers.MessageBoxes();
            ASSERT_GE(boxes.size(), 2) << answers.MessageTexts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(boxes[0].text, question);
            EXPECT_EQ(boxes[1].icon, QStringLiteral("critical")) << "the failure is told";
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
