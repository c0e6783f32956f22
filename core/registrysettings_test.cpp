/*
 * Checks the settings code against a real store file in a temporary folder. The fixture redirects
 * the store there and clears the variables; the tests then put texts into the store, run a read or
 * write through RegEdit, and compare both the variables and the stored texts. They cover defaults,
 * conversion by kind, failing texts, a store that cannot be used, and the order of writing.
 */
#include "core/registrysettings.h"

#include "core/basmorvanel.h"
#include "common/vberror.h"
#include "controls/vantrel/regedit.h"
#include "platform/registry/registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

// Put and Get go to the store directly, without RegEdit, so a test can prepare or inspect the file
// independently of the code it checks.
class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The store's path has to lead into the temporary folder before the first Store is made,
        // or the tests would work on the user's own settings.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        AppPath = dir.path() + QStringLiteral("/app");
        // The variables are global and outlive a test, so they are zeroed here; otherwise a value
        // left by an earlier test could pass for one just read.
        for (const RegistrySetting& s : kRegistrySettings)
            std::visit([](auto* v) { *v = {}; }, s.variable);
    }
    void Put(const QString& name, const QString& text) {
        registry::Value v;
        v.type = registry::REG_SZ;
        v.text = text;
        ASSERT_EQ(registry::Store().SetValue(registry::LocalMachine, RegistrySettingsKey(), name, v), 0);
    }
    QString Get(const QString& name) {
        registry::Value v;
        // The marker keeps a value that is absent apart from one stored as an empty text.
        if (registry::Store().QueryValue(registry::LocalMachine, RegistrySettingsKey(), name, &v) != 0) return QStringLiteral("<missing>");
        return v.text;
    }
    QTemporaryDir dir;
    RegEdit reg;
};

}  // namespace

TEST_F(RegistrySettingsTest, AFreshStoreGetsAllDefaultsAsText) {
    ReadRegistryInfo(reg);
    EXPECT_EQ(RegistrySettingsKey(), "Software\\Morvanel\\Settings");
    // Texts are compared as written, so "FALSE", "False" and "false" count as different. The "@"
    // stands for AppPath, which is known only at run time.
    const char* expected[39][2] = {
        {"FormWidth", "12000"}, {"FormHeight", "9000"}, {"FormTop", "0"}, {"FormLeft", "0"},
        {"frmCycleToolBoxLeft", "0"}, {"frmCycleToolBoxTop", "0"}, {"frmDatabaseInfoLeft", "0"},
        {"frmDatabaseInfoTop", "0"}, {"frmDynamicDurationLeft", "0"}, {"frmDynamicDurationTop", "0"},
        {"ShowingDynamicDurationBox", "False"}, {"frmToolBoxLeft", "0"}, {"frmToolBoxTop", "0"},
        {"frmValveTrainToolBoxLeft", "0"}, {"frmValveTrainToolBoxTop", "0"},
        {"Last Cycle Data Directory", "@"}, {"Last ValveTrain Data Directory", "@"}, {"Database Last Directory", "@"},
        {"Enable Sweep Box", "False"}, {"Enable Laser Velocity Features", "False"}, {"Database Version Number", "5"},
        {"Enable Cycle Number Seconds", "FALSE"}, {"Enable ValveTrain Overlay", "FALSE"},
        {"Enable ValveTrain Dynamic Duration", "FALSE"}, {"Enable Extra Pause Cycle Test", "FALSE"},
        {"Num To Avg For Dwell Between RPMs", "4"}, {"Milliseconds Before Retry Stop Drive", "5000"},
        {"MilliSec Btwn Read Sig For Enable Cycle Num Sec", "1000"}, {"ValveTrainOnlyNoDrive", "false"},
        {"frmValveTrainInfoLeft", "0"}, {"frmValveTrainInfoTop", "0"}, {"frmValveTrainInfoHeight", "7200"},
        {"frmValveTrainInfoWidth", "5670"}, {"ShowValveTrainExtraInfo", "false"}, {"EnableEscapeKeyStop", "True"},
        {"UseDefaultCheckInfo", "True"}, {"ShowDebugMessageBox", "True"}, {"ValveTrainDatabaseShiftYAxisValue", "1"},
        {"EnableOutputsWithDriveNotRunning", "False"},
    };
    for (const auto& e : expected) {
        const QString want = QString::fromLatin1(e[1]) == "@" ? AppPath : QString::fromLatin1(e[1]);
        // The read alone must have put these texts into the store, since nothing else in this test
        // writes.
        EXPECT_EQ(Get(e[0]), want) << e[0];
    }
    EXPECT_EQ(FormWidth, 12000);
    EXPECT_EQ(FormHeight, 9000);
    EXPECT_FLOAT_EQ(ValveTrainInfoWidth, 5670);
    EXPECT_EQ(LastCycleDataDirectory, AppPath);
    EXPECT_FALSE(ValveTrainOnlyNoDrive);
    EXPECT_TRUE(EnableEscapeKeyStop);
    EXPECT_TRUE(ShowDebugMessageBox);
    EXPECT_EQ(NumToAvgForDwellBetweenRPMs, 4);
}

TEST_F(RegistrySettingsTest, AStoreThatCannotBeOpenedIsToldOnce) {
    EXPECT_EQ(SetSkippedRegistryLinesAside(), QString());  // no store yet: nothing to tell
    // A folder where the store file belongs.
    ASSERT_TRUE(QDir().mkpath(registry::Store::DefaultPath()));
    const QString told = SetSkippedRegistryLinesAside();
    EXPECT_TRUE(told.startsWith("The registry store\r\n" + QDir::toNativeSeparators(registry::Store::DefaultPath()) +
                                "\r\ncannot be opened: it is a folder."))
        << told.toStdString();
    EXPECT_TRUE(told.contains("cannot be kept")) << told.toStdString();
    // Telling about the folder must not remove or replace it.
    EXPECT_TRUE(QFileInfo(registry::Store::DefaultPath()).isDir());
}

// Negative positions end as 0. In LeadingNumber rows "6.6" rounds to 7 for an integer variable,
// "abc" gives 0, "4.5x" gives 4.5 and " 12 ab" gives 12 despite the leading blank. Flags take
// "TRUE" in capitals as well as the number "1".
TEST_F(RegistrySettingsTest, StoredTextsConvertByTheirKind) {
    Put("FormLeft", "-60");
    Put("FormTop", "-1");
    Put("Num To Avg For Dwell Between RPMs", "6.6");
    Put("Milliseconds Before Retry Stop Drive", "abc");
    Put("Database Version Number", "4.5x");
    Put("ValveTrainOnlyNoDrive", "TRUE");
    Put("Enable Sweep Box", "1");
    Put("frmCycleToolBoxLeft", "1234.5");
    Put("frmValveTrainInfoTop", " 12 ab");
    ReadRegistryInfo(reg);
    EXPECT_EQ(FormLeft, 0);
    EXPECT_EQ(FormTop, 0);
    EXPECT_EQ(NumToAvgForDwellBetweenRPMs, 7);
    EXPECT_EQ(MillisecondsBeforeRetryStopDrive, 0);
    EXPECT_FLOAT_EQ(DatabaseVersionNumber, 4.5f);
    EXPECT_TRUE(ValveTrainOnlyNoDrive);
    EXPECT_TRUE(EnableSweepBox);
    EXPECT_FLOAT_EQ(CycleToolBoxLeft, 1234.5f);
    EXPECT_FLOAT_EQ(ValveTrainInfoTop, 12);
}

TEST_F(RegistrySettingsTest, TextThatDoesNotConvertFailsTheReadAtThatValue) {
    // 40000 is above the 16-bit limit of 32767, so it overflows, while "abc" is no number at all.
    // "1x" fails because frmToolBoxTop is a Real row; a LeadingNumber row would take it as 1.
    struct Case {
        const char* name;
        const char* text;
        int error;
    } cases[] = {
        {"FormWidth", "40000", common::VbError::Overflow},
        {"FormWidth", "abc", common::VbError::TypeMismatch},
        {"EnableEscapeKeyStop", "yes", common::VbError::TypeMismatch},
        {"frmToolBoxTop", "1x", common::VbError::TypeMismatch},
    };
    for (const Case& c : cases) {
        // Zeroes the variables again, so each case starts with ShowDebugMessageBox false.
        SetUp();
        Put(c.name, c.text);
        try {
            ReadRegistryInfo(reg);
            ADD_FAILURE() << c.name << " read without error";
        } catch (const common::VbError& e) {
            EXPECT_EQ(e.Number(), c.error) << c.name;
        }
        // The default of this late row is "True", so false shows that the read stopped before
        // reaching it.
        EXPECT_EQ(ShowDebugMessageBox, false) << "values after the failing one are not read";
    }
}

TEST_F(RegistrySettingsTest, AStoreThatCannotAnswerGivesDefaultsNotSwitchesOn) {
    // Opening a QFile does not create missing folders, so the store's folder is made first.
    QDir().mkpath(dir.path() + "/morvanel");
    QFile f(registry::Store::DefaultPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a store\n");
    f.close();
    ReadRegistryInfo(reg);
    EXPECT_EQ(FormWidth, 12000);
    // An error code taken for the stored text would be a number other than 0 and turn the flags
    // on, so they must show their "False" defaults.
    EXPECT_FALSE(EnableSweepBox);
    EXPECT_FALSE(ValveTrainOnlyNoDrive);
    EXPECT_EQ(DatabaseLastDirectory, AppPath);
    EXPECT_FLOAT_EQ(DatabaseVersionNumber, 5);
}

TEST_F(RegistrySettingsTest, UnloadWritesOnlyTheSavedValuesInOrder) {
    // Stored as True and later set to false in memory, so a True at the end proves that the write
    // left it alone.
    Put("Enable Sweep Box", "True");
    ReadRegistryInfo(reg);
    CycleToolBoxLeft = 250.5f;
    CycleToolBoxTop = 90;
    FormWidth = 15000;
    ShowingDynamicDurationBox = true;
    DatabaseLastDirectory = QStringLiteral("/data/tests");
    EnableSweepBox = false;         // switches are never written
    DatabaseVersionNumber = 9;
    QStringList order;
    QObject::connect(&reg, &RegEdit::propertyChanged, [&](const QString& m) {
        // The name is set before the write starts, so ValueName already tells which value this
        // signal belongs to.
        if (m == "WriteRegistry") order << reg.ValueName();
    });
    WriteRegistryInfo(reg);
    EXPECT_EQ(order.size(), 22);
    EXPECT_EQ(order.first(), "FormWidth");
    // Width comes before height here, the reverse of the table's reading order.
    EXPECT_EQ(order.mid(18), QStringList({"frmValveTrainInfoLeft", "frmValveTrainInfoTop", "frmValveTrainInfoWidth",
                                          "frmValveTrainInfoHeight"}));
    EXPECT_EQ(Get("frmCycleToolBoxLeft"), "250.5");
    EXPECT_EQ(Get("frmCycleToolBoxTop"), "90");
    EXPECT_EQ(Get("FormWidth"), "15000");
    EXPECT_EQ(Get("ShowingDynamicDurationBox"), "True");
    EXPECT_EQ(Get("Database Last Directory"), "/data/tests");
    EXPECT_EQ(Get("Enable Sweep Box"), "True");
    // The 5 is the default that the read wrote back; the 9 in memory must not reach the store.
    EXPECT_EQ(Get("Database Version Number"), "5");
}
