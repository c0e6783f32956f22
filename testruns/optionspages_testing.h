#pragma once
// Both options pages over a temporary data folder, for the options pages' tests.
#include "common/testing.h"
#include "core/basmorvanel.h"
#include "core/defaults.h"
#include "core/ports/testscreens.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "platform/dialogs/scripteddialogs.h"
#include "testruns/configurations.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/valvetrainoptionspage.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace testruns::testing {

using testing_support::WriteBytes;

// The test screens' refresh after a cycle options save, counted.
struct CountedScreens : ports::TestScreens {
    int refreshes = 0;
    void UpdateControls(bool, int, int) override { ++refreshes; }
};

// Both options pages in a window, the configuration files in a temporary data folder.
struct Pages {
    QTemporaryDir dir;
    QWidget window;
    QWidget* cycleHost = new QWidget(&window);
    QWidget* vtHost = new QWidget(&window);
    dialogs::ScopedScriptedDialogs scripted;
    std::unique_ptr<Configurations> cfg;

    explicit Pages(ports::TestScreens* screens = nullptr)
    {
        basMorvanel::AppPath = dir.path();
        QDir().mkpath(dir.filePath("Configurations"));
        WriteBytes(dir.filePath("Configurations/CCBackup.xml"), "<CycleConfigData>\r\n</CycleConfigData>\r\n");
        basMorvanel::CycleConfigurationsFile = dir.filePath("Configurations/Cycle Configurations.xml");
        basMorvanel::ValveTrainConfigurationsFile = dir.filePath("Configurations/ValveTrain Configurations.dat");
        WriteBytes(basMorvanel::CycleConfigurationsFile, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
        WriteBytes(basMorvanel::ValveTrainConfigurationsFile, "[ValveTrain Configurations]\r\n");
        basMorvanel::SetDefaultRPMSteps();
        basMorvanel::MaxRPM = 10000;
        basMorvanel::MaxFrequency = 75.1f;
        basMorvanel::RatedMotorSpeed = 3550;
        basMorvanel::EnableCycleNumberSeconds = true;
        basMorvanel::EnableLaserVelocityFeatures = true;
        basMorvanel::LoadingControls = false;
        basMorvanel::Exiting = false;
        window.resize(1000, 700);
        cycleHost->setGeometry(0, 0, 1000, 700);
        vtHost->setGeometry(0, 0, 1000, 700);
        ConfigurationsContext ctx;
        ctx.cycleHost = cycleHost;
        ctx.valveTrainHost = vtHost;
        ctx.screens = screens;
        cfg = std::make_unique<Configurations>(ctx);
        EXPECT_TRUE(cfg->ReadCycleInfo(basMorvanel::CycleConfigurationsFile));
        EXPECT_TRUE(cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile));
        window.show();
        QApplication::setActiveWindow(&window);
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
    QString CycleCell(int row, int col) { return cp().lvCycleRPMSteps->topLevelItem(row - 1)->text(col); }
};

}  // namespace testruns::testing
