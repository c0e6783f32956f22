#include "app/driveport.h"

#include "app/frmmorvanel.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/testdrive.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace basMorvanel;

DrivePort PortOf(frmMorvanel& f) {
    QTreeWidget* tree = f.Ui().tvDrive;
    return DrivePort(*f.Ui().Drive, *f.Ui().CordalisCtl, [tree] { return tree->currentItem() ? tree->currentItem()->text(0) : QString(); });
}

// Each window's port sets up that window's drive link and binds its INI control, also when a later
// window takes the place of an earlier one.
TEST(DrivePort, BindsTheWindowItIsMadeFor) {
    dialogs::ScopedScriptedDialogs boxes;
    DriveHookedUp = true;
    DriveDescription = 1;
    CommPort = "0";  // the port fails at once: no exchange
    auto first = std::make_unique<frmMorvanel>();
    auto second = std::make_unique<frmMorvanel>();

    DriveType = "03";
    PortOf(*first).SetupDrive();
    EXPECT_EQ(first->Ui().Drive->DriveAddress(), "03");
    EXPECT_EQ(DriveParamsIniControl, first->Ui().CordalisCtl);

    DriveHookedUp = true;
    DriveType = "07";
    PortOf(*second).SetupDrive();
    EXPECT_EQ(second->Ui().Drive->DriveAddress(), "07");
    EXPECT_EQ(DriveParamsIniControl, second->Ui().CordalisCtl);

    first.reset();
    auto third = std::make_unique<frmMorvanel>();
    DriveHookedUp = true;
    DriveType = "09";
    PortOf(*third).SetupDrive();
    EXPECT_EQ(third->Ui().Drive->DriveAddress(), "09");
    EXPECT_EQ(DriveParamsIniControl, third->Ui().CordalisCtl);
    EXPECT_EQ(boxes.MessageBoxes().size(), 3);  // one port box per set-up

    DriveParamsIniControl = nullptr;
    DriveHookedUp = false;
    CommPort = "1";
    DriveType = "01";
}

// The program's parameter file read at start-up is held to the rule of typed values: a negative
// ramp time is named and not used, the factory default stands in.
TEST(DrivePort, StartUpReadKeepsValuesTheDriveDoesNotTakeOutOfUse) {
    dialogs::ScopedScriptedDialogs boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DriveParametersInfo.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Group 0]\r\n001 Language=3\r\n[Group 2]\r\n207 Ramp-up Time 1=-5\r\n208 Ramp-down Time 1=4\r\n");
    file.close();
    auto f = std::make_unique<frmMorvanel>();
    PortOf(*f).ReadDriveInfoFile(path);
    EXPECT_EQ(SavedDriveParameters.ByNumber(207), drive::FactoryDefaults().ByNumber(207));
    EXPECT_EQ(SavedDriveParameters.ByNumber(208), 4);
    ASSERT_EQ(boxes.MessageTexts().size(), 1);
    EXPECT_TRUE(boxes.MessageTexts().first().contains(QStringLiteral("207 Ramp-up Time 1 takes no value below 0 sec. (-5 read, 1 kept)")))
        << boxes.MessageTexts().first().toStdString();
    DriveParamsIniControl = nullptr;
}

// A parameter file whose 205 is not the drive's: the start-up says so, the page shows the file's
// (what a download sends), and nothing writes the drive's into the file; speeds stay in the drive's scale.
TEST(DrivePort, TheStartUpTellsTheDrives205AndThePageShowsTheFiles) {
    dialogs::ScopedScriptedDialogs boxes;
    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    basMorvanelSerial::ResetLinkState();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DriveParametersInfo.dat"));
    testdrive::ScriptedDrive drive;
    drive.values[100] = 1;
    drive.values[202] = 751;
    drive.values[205] = 10000 * 1000;
    auto line = std::make_shared<serial::FakeSerialLink>();
    line->SetResponder([&drive](const QByteArray& t) { return drive.Answer(t); });
    DriveControl::SetLinkFactory([line] { return line; });
    {
        auto f = std::make_unique<frmMorvanel>();
        DrivePort port = PortOf(*f);
        DriveHookedUp = true;
        DriveDescription = 2;
        CommPort = "1";
        DriveType = "01";
        MaxRPM = 10000;
        port.SetupDrive();
        ASSERT_TRUE(DriveHookedUp);
        SavedDriveParameters = drive::FactoryDefaults();
        SavedDriveParameters.SetByNumber(205, 6000);
        ASSERT_TRUE(WriteDriveInfoFile(path));
        SavedDriveParameters = drive::FactoryDefaults();
        boxes.Clear();
        port.ReadDriveInfoFile(path);
        ASSERT_EQ(boxes.MessageTexts().size(), 1);
        EXPECT_TRUE(boxes.MessageTexts()[0].startsWith(
            QStringLiteral("205 Maximum Reference is 6000 in the parameter file; the drive holds 10000.")))
            << boxes.MessageTexts()[0].toStdString();
        port.CopySavedToWorking();
        EXPECT_EQ(WorkingDriveParameters.ByNumber(205), 6000);
        EXPECT_EQ(SavedDriveParameters.ByNumber(205), 6000);
        EXPECT_EQ(f->Ui().Drive->MaxRPM(), 10000);
        EXPECT_EQ(WorkingMaxRPM(), 10000);
        QFile read(path);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_TRUE(read.readAll().contains("205 Maximum Reference=6000\r\n"));
        f->Ui().Drive->CloseSerialPort();
    }
    DriveControl::SetLinkFactory(nullptr);
    basMorvanelSerial::ResetLinkState();
    DriveParamsIniControl = nullptr;
    DriveHookedUp = false;
    MaxRPM = 10000;
}

}  // namespace
