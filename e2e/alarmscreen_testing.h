#pragma once
// What the alarm-stop trials on the simulated rig share: a data folder whose test screen stops a test
// from 1800 RPM on Actual RPM and collects, and a cycle configuration of given steps.
#include "records/controlinfo.h"
#include "records/cyclefile.h"
#include "records/cycleinfo.h"
#include "screens/screenfile.h"
#include "testruns/runs_testing.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

namespace alarmtrial {

// A read-out on Actual RPM whose high band (from 1800) stops the test, and a strip chart on it (the
// test collects); AlarmStopTime as given.
inline void AlarmScreen(const QString& folder, int stopTimeMs = 2000) {
    records::ControlArray a;
    a.Resize(2);
    records::ControlInfo& lcd = a(1);
    lcd.ContainerInfoGood = true;
    lcd.ChildType = records::KindText(records::ControlKind::LCD);
    lcd.ChildIndex = 1;
    lcd.Signal = 10;
    lcd.LowValue = 0;
    lcd.LowAlarm = 1700;
    lcd.HighAlarm = 1800;
    lcd.HighValue = 10000;
    lcd.HighAlarmAction = 1;  // STOP
    lcd.NormalColor = 65280;
    lcd.HighAlarmColor = 255;
    lcd.Left = lcd.Top = 100;
    lcd.Width = 2500;
    lcd.Height = 900;
    records::ControlInfo& strip = a(2);
    strip.ContainerInfoGood = true;
    strip.ChildType = records::KindText(records::ControlKind::StripChart);
    strip.ChildIndex = 1;
    strip.NumSignals = 1;
    strip.DataSetSignal(1) = 8;  // Actual RPM
    strip.DataSetLow(1) = 0;
    strip.DataSetHigh(1) = 10000;
    strip.Left = 100;
    strip.Top = 1200;
    strip.Width = 6000;
    strip.Height = 3000;
    screens::WriteControlsINI(QDir(folder).filePath(QStringLiteral("Morvanel Controls Settings.dat")), a, 2);
    QFile reg(QDir(folder).filePath(QStringLiteral("MORVANEL.REG")));
    if (reg.open(QIODevice::Append)) reg.write("AlarmStopTime=" + QByteArray::number(stopTimeMs) + "\r\n");
}

// One cycle of these steps in the mode, 1 s dwells and 2 s ramps, every step collected.
inline void Steps(records::CycleConfiguration& c, int16_t mode, std::initializer_list<int16_t> rpm) {
    testruns::testing::SetCycleSteps(c, mode, rpm);
    c.info.NumberToAverage = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.CycleInitialRamp = 2;
}

// An automatic test of the steps 500, 1000, 1500 and 2500 RPM that the alarm stopped in its fourth step:
// the alarm's box alone was shown, and the folder holds the one test stored, with the three steps read.
inline void ExpectThreeStepsOfFourStored(const QStringList& boxes, const QString& folder) {
    EXPECT_EQ(boxes.join('|').toStdString(), "Test STOPPED because of Alarm Action of a Control!");
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.CYC")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << "not offered: " << boxes.join('|').toStdString();
    records::CycleFile stored;
    QString error;
    ASSERT_TRUE(records::ReadCycleFile(QDir(folder).filePath(files.first()), stored, &error)) << error.toStdString();
    EXPECT_EQ(stored.info.NumberStepsComplete, 3);
    EXPECT_EQ(stored.info.NumberCyclesComplete, 0);
    const float rpm[] = {500, 1000, 1500};
    for (int step = 1; step <= 3; ++step) {
        EXPECT_EQ(stored.data.At(9, step, 1), static_cast<float>(step));
        EXPECT_EQ(stored.data.At(15, step, 1), rpm[step - 1]);
    }
    EXPECT_EQ(stored.data.At(9, 4, 1), 0.0f) << "the fourth step was never read";
}

}  // namespace alarmtrial
