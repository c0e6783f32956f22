#pragma once
// Both options pages over a temporary data folder, for the options pages' tests.
#include "common/backupkeeper.h"
#include "common/testing.h"
#include "core/basmorvanel.h"
#include "core/defaults.h"
#include "core/ports/testscreens.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "platform/dialogs/scripteddialogs.h"
#include "testruns/runs_testing.h"
#include "testruns/configurations.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/valvetrainoptionspage.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testruns::testing {

using testing_support::WriteBytes;

// The test screens' refresh after a cycle options save, counted.
struct CountedScreens : ports::TestScreens {
    int refreshes = 0;
    void UpdateControls(bool, int, int) override { ++refreshes; }
};

// What the program finds at its start.
struct Start {
    ports::TestScreens* screens = nullptr;
    // The configuration files' bytes; unset, a new file of its kind. A file its reader refuses is noted
    // as not read, as the load notes it.
    std::optional<QByteArray> cycleFile, valveTrainFile;
    // The backup keeper's session over both files, their good copies in the folder "Backup".
    bool backups = false;
    // The main window the pages ask (their edit lock); none when unset.
    core::Shell* shell = nullptr;
};

// Both options pages in a window, the configuration files in a temporary data folder.
struct Pages {
    QTemporaryDir dir;
    QWidget window;
    QWidget* cycleHost = new QWidget(&window);
    QWidget* vtHost = new QWidget(&window);
    dialogs::ScopedScriptedDialogs scripted;
    std::unique_ptr<Configurations> cfg;
    bool backups = false;

    explicit Pages(ports::TestScreens* screens = nullptr) : Pages(Start{screens, std::nullopt, std::nullopt, false}) {}
    explicit Pages(const Start& start) : backups(start.backups)
    {
        basMorvanel::AppPath = dir.path();
        QDir().mkpath(dir.filePath("Configurations"));
        WriteBytes(dir.filePath("Configurations/CCBackup.xml"), "<CycleConfigData>\r\n</CycleConfigData>\r\n");
        basMorvanel::CycleConfigurationsFile = dir.filePath("Configurations/Cycle Configurations.xml");
        basMorvanel::ValveTrainConfigurationsFile = dir.filePath("Configurations/ValveTrain Configurations.dat");
        WriteBytes(basMorvanel::CycleConfigurationsFile, start.cycleFile.value_or("<CycleConfigData>\r\n</CycleConfigData>\r\n"));
        WriteBytes(basMorvanel::ValveTrainConfigurationsFile, start.valveTrainFile.value_or("[ValveTrain Configurations]\r\n"));
        if (backups) {
            QDir().mkpath(dir.filePath("Backup"));
            WriteBytes(dir.filePath("Backup/Cycle Configurations.xml"), "<CycleConfigData>\r\n</CycleConfigData>\r\n");
            WriteBytes(dir.filePath("Backup/ValveTrain Configurations.dat"), "[ValveTrain Configurations]\r\n");
            common::KeepBackups(dir.filePath("Backup"),
                                {{basMorvanel::CycleConfigurationsFile, "Cycle Configurations.xml", "cycle configuration", nullptr,
                                  common::FileKind::CycleConfiguration},
                                 {basMorvanel::ValveTrainConfigurationsFile, "ValveTrain Configurations.dat",
                                  "valve-train configuration", nullptr, common::FileKind::ValveTrainConfiguration}});
        }
        basMorvanel::SetDefaultRPMSteps();
        basMorvanel::MaxRPM = 10000;
        basMorvanel::MaxFrequency = 75.1f;
        basMorvanel::RatedMotorSpeed = 3550;
        basMorvanel::EnableCycleNumberSeconds = true;
        basMorvanel::EnableLaserVelocityFeatures = true;
        basMorvanel::Exiting = false;
        window.resize(1000, 700);
        cycleHost->setGeometry(0, 0, 1000, 700);
        vtHost->setGeometry(0, 0, 1000, 700);
        ConfigurationsContext ctx;
        ctx.cycleHost = cycleHost;
        ctx.valveTrainHost = vtHost;
        ctx.screens = start.screens;
        ctx.shell = start.shell;
        cfg = std::make_unique<Configurations>(ctx);
        const bool cycleRead = cfg->ReadCycleInfo(basMorvanel::CycleConfigurationsFile);
        const bool valveTrainRead = cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile);
        if (!cycleRead)
            common::NoteFileNotRead(basMorvanel::CycleConfigurationsFile);
        if (!valveTrainRead)
            common::NoteFileNotRead(basMorvanel::ValveTrainConfigurationsFile);
        EXPECT_TRUE(cycleRead || start.cycleFile);
        EXPECT_TRUE(valveTrainRead || start.valveTrainFile);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    ~Pages()
    {
        if (backups)
            common::KeepBackups(QString(), {});  // the keeper forgets this folder
    }
    void ShowCycle()
    {
        vtHost->hide();
        cycleHost->show();
        cfg->SetupCycleConfigurations(false);
    }
    void ShowValveTrain()
    {
        cycleHost->hide();
        vtHost->show();
        cfg->SetupValveTrainConfigurations(false);
    }
    // One of the two pages, shown with New Options.
    void ShowNewOptions(bool valveTrain)
    {
        if (valveTrain)
            ShowValveTrain();
        else
            ShowCycle();
        cfg->mnuOptionFile_Click(0);
    }
    CycleOptionsPage& cp() { return cfg->CyclePage(); }
    ValveTrainOptionsPage& vp() { return cfg->ValveTrainPage(); }
    QString CycleCell(int row, int col) { return Cell(cp().StepParts().List(), row, col); }

    // What step `row` (from 1) shows in `column`.
    static QString Cell(const StepListView* list, int row, int column)
    {
        return list->model()->index(row - 1, column).data().toString();
    }
    // The speeds a step list shows.
    static std::vector<int> Column(const StepListView* list)
    {
        std::vector<int> rpm;
        for (int r = 1; r <= list->model()->rowCount(); ++r)
            rpm.push_back(Cell(list, r, StepListModel::RpmColumn).toInt());
        return rpm;
    }
    // The focus leaves the step editor open on a list, as when the operator clicks elsewhere.
    static void LeaveEditor(StepListView* list)
    {
        if (QLineEdit* editor = list->OpenEditor()) {
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(editor, &out);
        }
    }
    // Enter on step k of a list, the value typed into the editor it opens and the editor left.
    static void TypeStep(StepListView* list, int k, const QString& value)
    {
        list->SetCurrentStep(k);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_NE(list->OpenEditor(), nullptr);
        list->OpenEditor()->setText(value);
        LeaveEditor(list);
    }
};

}  // namespace testruns::testing
