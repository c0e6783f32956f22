/*
 * Tests the drive model and the rig's option parsing. The model tests build telegrams with the
 * controller's own serial code, pass them to Handle and judge the answers with CheckReply and
 * DecodeValue, so both ends of the protocol are held against each other. Time is just the number
 * passed in, so ramps of seconds are checked exactly and without waiting. Within one model the
 * times must not run backwards, since the motor ignores an earlier time.
 */
#include "sim/drivemodel.h"
#include "sim/driveparams.h"
#include "sim/rigoptions.h"

#include "controls/velocor/telegram.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace basMorvanelSerial;
using rigsim::DriveModel;

// Address 1 is the model's default; a telegram for another address gets no answer.
QByteArray Read(int p) { return BuildLongTelegram(1, kTaskRead + p, 0, 0, 0, 0); }
QByteArray Write(int p, int32_t v) { return BuildLongTelegram(1, kTaskWrite + p, 0, v, 0, 0); }
QByteArray RunAt(int ref, bool reverse = false) {
    return BuildShortTelegram(1, reverse ? kRunCounterClockwise : kRunClockwise, ref);
}
QByteArray Stop() { return BuildShortTelegram(1, kStopWord, 0); }

TEST(DriveModel, ParameterStoreHoldsEveryParameterAtItsResolution) {
    EXPECT_EQ(rigsim::ParameterDefaults().size(), 176u);
    DriveModel m;
    const struct {
        int p;
        int32_t raw;
    } cases[] = {{1, 0}, {102, 4500}, {108, 397}, {109, 926}, {111, 10}, {205, 10000000}, {207, 100},
                 {221, 1276}, {415, 10000000}, {417, 30}, {444, 100}, {450, 342}, {500, 1}, {514, 0}};
    // Raw values are counts of the parameter's own step: 205 is held in thousandths, so 10000000
    // means 10000.
    for (const auto& c : cases) EXPECT_EQ(m.RawValue(c.p), c.raw) << c.p;
    // 112 is a gap in the numbering. 537 is not in the store but counts as known because it is a
    // reading.
    EXPECT_FALSE(m.IsParameter(112));
    EXPECT_TRUE(m.IsParameter(537));
    // Every factory default is a whole number of the drive's steps, so it reads back exactly.
    for (const rigsim::ParameterDefault& d : rigsim::ParameterDefaults())
        EXPECT_NEAR(m.RawValue(d.number) * rigsim::Resolution(d.number), d.value, 1e-9 * std::max(1.0, d.value)) << d.number;
}

TEST(DriveModel, AnswersReadsWritesAndRefusesUnknownParameters) {
    DriveModel m;
    QByteArray r = m.Handle(Read(102), 0);
    ASSERT_EQ(CheckReply(r, kLongLength), ReplyCheck::Ok);
    EXPECT_EQ(DecodeValue(r), 4500);
    r = m.Handle(Write(207, 550), 0);
    EXPECT_EQ(DecodeValue(r), 550);
    EXPECT_EQ(m.RawValue(207), 550);
    EXPECT_EQ(CheckReply(m.Handle(Read(112), 0), kLongLength), ReplyCheck::ErrorResponse);
    // 517 can be read but is computed from the motor, so a write to it is refused.
    EXPECT_EQ(CheckReply(m.Handle(Write(517, 5), 0), kLongLength), ReplyCheck::ErrorResponse);
    EXPECT_TRUE(m.Handle(BuildLongTelegram(2, kTaskRead + 102, 0, 0, 0, 0), 0).isEmpty());  // other address
    QByteArray damaged = Read(102);
    // Byte 15 is the check byte, so the rest of the telegram stays intact and only the check can
    // reject it.
    damaged[15] = static_cast<char>(damaged[15] ^ 1);
    EXPECT_TRUE(m.Handle(damaged, 0).isEmpty());
}

TEST(DriveModel, ANegativeRampTimeIsAnsweredWithAnErrorReply) {
    for (int p : {207, 208, 209, 210, 211, 212}) {
        // A fresh model for each number, so that one write can't affect the next case.
        DriveModel m;
        const int32_t before = m.RawValue(p);
        const QByteArray r = m.Handle(Write(p, -200), 0);
        EXPECT_EQ(CheckReply(r, kLongLength), ReplyCheck::ErrorResponse) << p;
        EXPECT_EQ(DecodeValue(r), 2) << p;  // limit exceeded
        EXPECT_EQ(m.RawValue(p), before) << p;
        // Zero is the lowest time accepted; the model takes it as a ramp without delay.
        EXPECT_EQ(CheckReply(m.Handle(Write(p, 0), 0), kLongLength), ReplyCheck::Ok) << p;
    }
    DriveModel m;  // other parameters take negative values
    EXPECT_EQ(CheckReply(m.Handle(Write(309, -250), 0), kLongLength), ReplyCheck::Ok);
    EXPECT_EQ(m.RawValue(309), -250);
}

TEST(DriveModel, MotorRampsByItsRampTimesAndStopsByTheStopRamp) {
    DriveModel m;
    m.SetRawValue(207, 200);  // 2 s for 100 %
    m.SetRawValue(210, 50);   // 0.5 s
    m.SetRawValue(205, 20000000);  // the motor turns at its percent of the maximum reference
    // 8192 of 16384 asks for 50 %. This first call also starts the motor's clock at 0.
    const QByteArray r = m.Handle(RunAt(8192), 0);
    ASSERT_EQ(CheckReply(r, kShortLength), ReplyCheck::Ok);
    // 500 ms of a 2 s ramp covers a quarter of the full range.
    EXPECT_NEAR(m.SpeedPercent(500), 25.0, 1e-9);
    EXPECT_EQ(m.StatusWord(500) & 0x0900, 0x0800);  // running, not yet at reference
    // At 1000 ms the ramp has just reached 50 %, and half of 20000 is 10000 RPM.
    EXPECT_NEAR(m.MotorRPM(1000), 10000.0, 1e-6);
    // 0x0903 is the two ready bits, at reference and running. The mask also takes in bit 3 and
    // bits 12 to 15, which must be clear, and leaves out 0x0200 and 0x0400.
    EXPECT_EQ(m.StatusWord(1000) & 0xF90B, 0x0903);
    EXPECT_EQ(DecodeValue(m.Handle(Read(517), 1000)), 10000000);
    // 515 is held in tenths of a percent, so 500 is 50.0 %.
    EXPECT_EQ(DecodeValue(m.Handle(Read(515), 1000)), 500);
    EXPECT_EQ(DecodeValue(m.Handle(Read(518), 1000)), 660);  // 66.0 Hz of 132

    m.Handle(Stop(), 1000);
    // The commanded reference reads 0 straight after the stop, while the motor still turns at 50
    // %.
    EXPECT_EQ(DecodeValue(m.Handle(Read(515), 1000)), 0);
    // 100 ms of the 0.5 s stop ramp takes off 20 points, 50 to 30. This needs the stop word to
    // select the second ramp pair; otherwise 208 would apply.
    EXPECT_NEAR(m.SpeedPercent(1100), 30.0, 1e-9);
    // 300 ms would take off 60 points, but the speed is clamped at its goal, so comparing with
    // exactly 0 holds.
    EXPECT_EQ(m.SpeedPercent(1300), 0.0);
    EXPECT_EQ(m.StatusWord(1300) & 0x0800, 0);
    m.Handle(RunAt(8192, true), 1300);
    // Only the sign matters here: the reverse bit turns the reported speed negative.
    EXPECT_LT(m.SpeedPercent(1800), 0.0);
}

TEST(DriveModel, FaultsDamageOrWithholdReplies) {
    const struct {
        rigsim::Faults f;
        ReplyCheck check;
        bool empty;
    } cases[] = {
        {{.silent = true}, ReplyCheck::TooShort, true},
        {{.shortReply = true}, ReplyCheck::TooShort, false},
        {{.wrongStart = true}, ReplyCheck::WrongStart, false},
        {{.badCheck = true}, ReplyCheck::WrongCheckByte, false},
        {{.errorResponse = true}, ReplyCheck::ErrorResponse, false},
    };
    // One fault at a time on a new model, so each verdict comes from that fault alone.
    for (const auto& c : cases) {
        DriveModel m;
        m.SetFaults(c.f);
        const QByteArray r = m.Handle(Read(102), 0);
        EXPECT_EQ(r.isEmpty(), c.empty);
        EXPECT_EQ(CheckReply(r, kLongLength), c.check);
    }
}

TEST(DriveModel, NeverReachingAndSilentDuringTheStopWatch) {
    DriveModel m;
    // Designated initializers must follow the order in which Faults declares its members.
    m.SetFaults({.neverReachReference = true, .silentDuringStopWatch = true});
    m.SetRawValue(207, 10);
    m.Handle(RunAt(16384), 0);
    // The ramp takes 0.1 s, so by 5000 the motor has settled at 90 % of the 100 % asked for.
    EXPECT_NEAR(m.SpeedPercent(5000), 90.0, 1e-9);
    EXPECT_EQ(m.StatusWord(5000) & 0x0100, 0);
    m.Handle(Stop(), 5000);
    EXPECT_EQ(DecodeValue(m.Handle(Read(515), 5000)), 0);  // confirms the stop
    EXPECT_TRUE(m.Handle(Read(518), 5100).isEmpty());       // then falls silent
    // Repeating the stop doesn't lift the silence, because only the run bit clears the confirmed
    // state.
    EXPECT_TRUE(m.Handle(Stop(), 5150).isEmpty());
    // A reference of 100 is about 0.6 %; the run bit ends the silence, whatever the speed.
    EXPECT_FALSE(m.Handle(RunAt(100), 5200).isEmpty());      // until a run ends the stop
}

TEST(DriveModel, SilentReadsWithholdOnlyParameterReads) {
    DriveModel m;
    m.SetFaults({.silentReads = true});
    m.SetRawValue(207, 10);
    EXPECT_TRUE(m.Handle(Read(517), 0).isEmpty());
    // The fault looks at the task number, so a write of the same length is still answered.
    EXPECT_FALSE(m.Handle(Write(207, 20), 0).isEmpty());
    EXPECT_FALSE(m.Handle(RunAt(16384), 0).isEmpty());
    EXPECT_FALSE(m.Handle(Stop(), 1000).isEmpty());  // the stop is obeyed
    EXPECT_LT(m.SpeedPercent(60000), 1e-9);
}

// A cut line: the drive neither hears nor answers, and the motor keeps what it was last told until
// the line is given back.
TEST(DriveModel, ACutLineCarriesNothingEitherWay) {
    DriveModel m;
    m.SetRawValue(207, 10);
    m.Handle(RunAt(16384), 0);
    m.SetFaults({.lineCut = true});
    EXPECT_TRUE(m.Handle(Stop(), 2000).isEmpty());
    EXPECT_TRUE(m.Handle(Read(518), 2000).isEmpty());
    EXPECT_NEAR(m.SpeedPercent(5000), 100.0, 1e-9);  // the stop never reached the drive
    m.SetFaults({});
    // The time matches the last query, so the ramp down starts from full speed here.
    EXPECT_FALSE(m.Handle(Stop(), 5000).isEmpty());
    EXPECT_LT(m.SpeedPercent(60000), 1e-9);
}

TEST(RigOptions, ParsesFaultsAndRefusesUnknownOptions) {
    const char* argv[] = {"rig", "--address", "5", "--pace", "--late", "80", "--bad-check", "--log", "/tmp/x.log"};
    rigsim::RigOptions o;
    QString error;
    // The count of 9 includes the program name; --pace and --bad-check take no value.
    ASSERT_TRUE(rigsim::ParseRigOptions(9, const_cast<char**>(argv), &o, &error)) << error.toStdString();
    EXPECT_EQ(o.address, 5);
    EXPECT_TRUE(o.pacing);
    EXPECT_EQ(o.faults.lateMs, 80);
    EXPECT_TRUE(o.faults.badCheck);
    EXPECT_EQ(o.logFile, QStringLiteral("/tmp/x.log"));
    const char* bad[] = {"rig", "--bogus"};
    EXPECT_FALSE(rigsim::ParseRigOptions(2, const_cast<char**>(bad), &o, &error));
    const char* badValue[] = {"rig", "--address", "x"};
    EXPECT_FALSE(rigsim::ParseRigOptions(3, const_cast<char**>(badValue), &o, &error));
}

TEST(RigOptions, SetsParametersInEngineeringValues) {
    const char* argv[] = {"rig", "--set", "205=20000", "--set", "202=66", "--set-file", "/tmp/p.txt"};
    rigsim::RigOptions o;
    QString error;
    // A repeated --set adds to the settings and doesn't replace the earlier one.
    ASSERT_TRUE(rigsim::ParseRigOptions(7, const_cast<char**>(argv), &o, &error)) << error.toStdString();
    EXPECT_EQ(o.settingsFile, QStringLiteral("/tmp/p.txt"));
    // The constructor already applies the settings to the model, so no terminal has to be opened.
    rigsim::PtyRig rig(o);
    EXPECT_EQ(rig.Model().RawValue(205), 20000000);
    EXPECT_EQ(rig.Model().RawValue(202), 660);
    // No equals sign, a parameter that is no number, and a value that is no number.
    for (const char* bad : {"205", "x=3", "205=y"}) {
        const char* args[] = {"rig", "--set", bad};
        EXPECT_FALSE(rigsim::ParseRigOptions(3, const_cast<char**>(args), &o, &error)) << bad;
    }
}

TEST(RigOptions, AKeypadRunLineIsTakenApartFromTheParameters) {
    // 0 and 100 are both accepted and the values just outside are not; spaces, capitals and a line
    // end are tolerated.
    const struct {
        const char* line;
        bool run;
        double percent;
    } cases[] = {{"run=25", true, 25}, {" RUN = 12.5\n", true, 12.5}, {"run=0", true, 0}, {"run=100", true, 100},
                 {"run=101", false, 0}, {"run=-1", false, 0}, {"run=x", false, 0}, {"205=20000", false, 0},
                 {"run", false, 0}, {"speed=25", false, 0}, {"205=50", false, 0}};
    for (const auto& c : cases) {
        // -7 can't come from an accepted line, so it shows that a refused line leaves the output
        // alone. The settings file reader in main depends on this, as it reuses one variable for
        // all lines.
        double percent = -7;
        EXPECT_EQ(rigsim::ParseKeypadRun(QString::fromLatin1(c.line), &percent), c.run) << c.line;
        EXPECT_EQ(percent, c.run ? c.percent : -7) << c.line;
    }
}

}  // namespace
