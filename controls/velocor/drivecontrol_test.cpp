/*
 * Drives a DriveControl against a simulated drive and a fake serial line, and checks the values it
 * returns, the telegrams it sends and the signals it emits. The tests script the drive by raw
 * parameter values, by silence or by a read hook, call the control, then compare its getters, the
 * shared link state and the count of sent telegrams. Because that state outlives a single call and
 * is not held per control, tests write it directly where a setter drops its value, and reset it
 * between scripted cases. The order of calls matters throughout: counts, spies and ticks are
 * compared with what earlier steps left.
 */
#include "controls/velocor/testdrive.h"

#include "common/clock.h"
#include "common/propertybag.h"
#include "common/vberror.h"
#include "platform/serial/seriallink.h"

#include <QSignalSpy>

namespace {

using testdrive::DriveFixture;
using basMorvanelSerial::LinkState;

// Gives the tests their own suite name; the control, link, drive, clock and SentCount used below
// come from DriveFixture.
class Control : public DriveFixture {};

TEST_F(Control, ParameterReadAndWriteThroughTheMembers) {
    // Raw drive values are integers with a scale that depends on the parameter: 1500000 in 517
    // reads as 1500 (divided by 1000), while 5.5 written to 207 arrives as 550 (times 100).
    drive.values[517] = 1500000;
    control->setParameter(QStringLiteral("517"));
    EXPECT_EQ(control->ReadParameter(), QStringLiteral("1500"));
    EXPECT_EQ(control->Value(), QStringLiteral("1500"));
    control->setParameter(QStringLiteral("207"));
    control->setWriteValue(QStringLiteral("5.5"));
    // The write's return value is empty even when the drive took it; the echoed value has to be
    // fetched from ReturnWriteValue.
    EXPECT_EQ(control->WriteParameter(), QString());
    EXPECT_EQ(control->ReturnWriteValue(), QStringLiteral("5.5"));
    EXPECT_EQ(drive.values[207], 550);

    // Silence affects the two results differently: a failed read leaves the previous Value
    // standing, but a failed write empties ReturnWriteValue, so an old echo cannot pass for a new
    // one. Neither one raises NotResponding.
    drive.silent = true;
    control->setParameter(QStringLiteral("517"));
    EXPECT_EQ(control->ReadParameter(), QString());
    EXPECT_EQ(control->Value(), QStringLiteral("1500"));  // kept
    control->WriteParameter();
    EXPECT_EQ(control->ReturnWriteValue(), QString());
    EXPECT_FALSE(control->NotResponding());
}

// The reference of the last speed telegram sent.
int LastReference(const serial::FakeSerialLink& link) {
    // Searches from the newest telegram backwards, taking a length of 8 bytes as the mark of a
    // speed telegram. Bytes 5 and 6 hold the reference, high byte first: 51 and 51 give 51 * 256 +
    // 51 = 13107. The casts keep bytes of 128 and more from turning negative where char is signed.
    for (auto t = link.Sent().crbegin(); t != link.Sent().crend(); ++t)
        if (t->size() == 8) return static_cast<uint8_t>(t->at(5)) * 256 + static_cast<uint8_t>(t->at(6));
    // No speed telegram was sent; a real reference is built from two unsigned bytes and cannot be
    // below 0.
    return -1;
}

// Every reply that gives the drive's maximum reference (205) is announced: a read, a write's echo and
// the feedback switch's checks, whatever number text names it; a missing reply and other parameters
// are not. The control never takes 205 as its MaxRPM itself (nor what the feedback switch wrote):
// speeds go out in the host's MaxRPM until the host's keeper of the speed scale sets it.
TEST_F(Control, AnnouncesThe205EveryReplyGivesAndLeavesItsScaleToTheHost) {
    QSignalSpy replied(control.get(), &DriveControl::maximumReferenceReplied);
    // Returns the announced values and empties the spy, so each check sees just the signals since
    // the previous one. Calling it twice for the same step would give an empty list the second
    // time.
    const auto announced = [&] {
        QStringList values;
        for (const QList<QVariant>& args : replied) values << args.at(0).toString();
        replied.clear();
        return values;
    };
    // The host's scale is deliberately unlike the 205 values used below (10000, 4000, 40000), so a
    // control that adopted one of them would show it in MaxRPM and in the final reference.
    control->setMaxRPM(5000);
    control->setRPM(QStringLiteral("4000"));
    control->setParameter(QStringLiteral("205"));
    control->setWriteValue(QStringLiteral("10000"));
    control->WriteParameter();
    EXPECT_EQ(announced(), QStringList({"10000"}));
    drive.values[205] = 4000000;
    // The leading zero shows that the parameter is matched by its number and not by its text; one
    // announcement is expected for each spelling.
    for (const char* number : {"205", "0205"}) {
        control->setParameter(QLatin1String(number));
        control->ReadParameter();
    }
    EXPECT_EQ(announced(), QStringList({"4000", "4000"}));
    // MaxRPM is a short and ends at 32767, so 40000 could not be stored there; the signal carries
    // text and has no such limit.
    drive.values[205] = 40000000;  // past what a scale carries: announced all the same
    control->setParameter(QStringLiteral("205"));
    control->ReadParameter();
    EXPECT_EQ(announced(), QStringList({"40000"}));
    control->setParameter(QStringLiteral("517"));
    control->ReadParameter();
    EXPECT_TRUE(announced().isEmpty());
    control->setFeedbackRPM(4000);  // the switch writes and checks 415, 327, 328 and 205 with it
    control->setFeedBackOn(true);
    EXPECT_TRUE(control->WriteVerified());
    EXPECT_EQ(drive.values[205], 4000000);
    // How many checks the switch makes is left open: at least one must be announced, and whatever
    // is announced must be the 4000 just written.
    const QStringList checks = announced();
    EXPECT_FALSE(checks.isEmpty());
    for (const QString& value : checks) EXPECT_EQ(value, "4000");
    // Both a read and a write of 205 are tried, since a write's announcement depends on the echo
    // and not on the value that was sent.
    drive.silent = true;
    control->setParameter(QStringLiteral("205"));
    control->ReadParameter();
    control->WriteParameter();
    EXPECT_TRUE(announced().isEmpty());

    EXPECT_EQ(control->MaxRPM(), 5000);
    drive.silent = false;
    control->ChangeRPM();
    // 4000 of 5000 is 80 %, and 0.8 * 16384 = 13107.2, sent as 13107. Had the control taken over
    // the drive's 4000 as its scale, the reference would be the full 16384.
    EXPECT_EQ(LastReference(*link), 13107);  // 80 % of the host's MaxRPM
}

TEST_F(Control, RequestFlagsHoldOffExchangesWithoutSending) {
    control->setParameter(QStringLiteral("517"));
    // Seeded in the link state because setValue drops what it is given; the text must survive the
    // read that is held off.
    LinkState().Value = QStringLiteral("old");
    control->setHighPriorityRequest(true);
    EXPECT_EQ(control->ReadParameter(), QString());
    EXPECT_EQ(control->Value(), QStringLiteral("old"));
    // A held-off read must not leave its busy flag set, or later exchanges would be blocked.
    EXPECT_TRUE(control->DriveReady());
    EXPECT_EQ(SentCount(), 0);
    // A speed change still goes out under HighPriorityRequest.
    LinkState().Stopped = true;
    control->setRPM(QStringLiteral("10000"));
    control->ChangeRPM();
    EXPECT_EQ(SentCount(), 1);
    // Sending a speed clears Stopped, which is why the flag is set beforehand here and again
    // below, where the speed must not go out.
    EXPECT_FALSE(control->Stopped());
    control->setHighPriorityRequest(false);

    // A stop request is stricter than the priority request: it holds off speed changes as well as
    // reads and writes. The count therefore stays at the 1 from the speed sent earlier, and
    // Stopped keeps its seeded value.
    control->setStopDriveRequest(true);
    LinkState().Stopped = true;
    control->ChangeRPM();
    // ReadDrive and WriteDrive take their texts by non-const reference, so named variables are
    // needed.
    QString p = QStringLiteral("517");
    EXPECT_EQ(control->ReadDrive(p).toString(), QString());
    QString v = QStringLiteral("1");
    EXPECT_EQ(control->WriteDrive(p, v).toString(), QString());
    EXPECT_EQ(SentCount(), 1);
    EXPECT_TRUE(control->Stopped());
}

// The host's installed answer holds the line as the member does, either alone enough; the member
// keeps its own value.
TEST_F(Control, TheHostsAnswerHoldsTheLineAsTheMemberDoes) {
    // Captured by reference, so the loop below changes the host's answer without installing the
    // function again.
    bool hostHolds = false;
    control->SetStopHoldsLine([&hostHolds] { return hostHolds; });
    // Runs the four combinations of member and host; the line is free in just one of them, when
    // both are false.
    for (const bool member : {false, true})
        for (const bool host : {false, true}) {
            SCOPED_TRACE(QStringLiteral("member %1, host %2").arg(member).arg(host).toStdString());
            control->setStopDriveRequest(member);
            hostHolds = host;
            const bool held = member || host;
            EXPECT_EQ(control->StopHoldsLine(), held);
            EXPECT_EQ(control->StopDriveRequest(), member);
            LinkState().Stopped = false;
            // Counts are taken as differences from this point, because telegrams from earlier
            // combinations stay in the total.
            const int before = SentCount();
            control->setRPM(QStringLiteral("100"));
            control->ChangeRPM();
            const int speed = SentCount() - before;
            QString p = QStringLiteral("517");
            control->ReadDrive(p);
            const int read = SentCount() - before - speed;
            const bool polled = control->PollStatus();
            EXPECT_EQ(speed, held ? 0 : 1);
            // A speed is one telegram exactly, but for a read the test asks only whether anything
            // went out, not how many telegrams it took.
            EXPECT_EQ(read > 0, !held);
            EXPECT_EQ(polled, !held);
        }
}

TEST_F(Control, PortReadyNeedsAnAddressAndAPortNumberAboveZero) {
    // Address "00" counts as no address, although the port itself is usable; both a read and a
    // speed must be held off without an error.
    control->setDriveAddress(QStringLiteral("00"));
    control->setParameter(QStringLiteral("517"));
    EXPECT_EQ(control->ReadParameter(), QString());
    control->setRPM(QStringLiteral("100"));
    control->ChangeRPM();
    EXPECT_EQ(SentCount(), 0);

    control->setDriveAddress(QStringLiteral("01"));
    control->setCommPort(QStringLiteral("COM1"));  // not a number above 0
    EXPECT_EQ(control->ReadParameter(), QString());
    EXPECT_EQ(SentCount(), 0);

    // OpenSerialPort leaves the line alone for port "0", a non-number, or no drive.
    control->CloseSerialPort();
    // Cleared after the close, so that whatever appears in the list comes from the open attempts
    // below.
    link->calls.clear();
    for (const char* port : {"0", "COM1", "-1"}) {
        control->setCommPort(QString::fromLatin1(port));
        EXPECT_FALSE(control->OpenSerialPort()) << port;
    }
    control->setCommPort(QStringLiteral("1"));
    // The port number is valid again here, so the refusal can come only from DriveConnected.
    control->setDriveConnected(false);
    EXPECT_FALSE(control->OpenSerialPort());
    EXPECT_TRUE(link->calls.isEmpty());
    control->setDriveConnected(true);
    // A line that fails to open is reported by a false return, not by an exception as in the
    // exchanges.
    link->openError = serial::PortAlreadyOpen;
    EXPECT_FALSE(control->OpenSerialPort());
    EXPECT_FALSE(link->PortOpen());
}

TEST_F(Control, BusyFlagIsClearedWhenTheLineFailsAndWhileAnExchangeRunsItIsFalse) {
    // Starts true and can only drop to false. If the hook never ran during the read, it would stay
    // true and the test would fail, so the check also proves that the exchange waited on the
    // clock.
    bool readySeen = true;
    clock.onIdle = [&](qint64) { readySeen = readySeen && control->DriveReady(); };
    control->setParameter(QStringLiteral("517"));
    control->ReadParameter();
    // Removes the hook so that later waits in this test do not run it; it refers to a local
    // variable.
    clock.onIdle = nullptr;
    EXPECT_FALSE(readySeen);
    EXPECT_TRUE(control->DriveReady());

    // With the port closed, the exchange throws after the busy flag was taken. DriveReady is
    // checked after each throw because a flag left set would hold off later reads and writes.
    control->CloseSerialPort();
    EXPECT_THROW(control->ReadParameter(), common::VbError);
    EXPECT_TRUE(control->DriveReady());
    EXPECT_THROW(control->WriteParameter(), common::VbError);
    EXPECT_TRUE(control->DriveReady());
    // Closing a port that is already closed raises too, so callers cannot treat a second close as
    // harmless.
    EXPECT_THROW(control->CloseSerialPort(), common::VbError);
}

TEST_F(Control, ReadingsKeepTheirLastGoodValues) {
    // Zero before and after the first silence: with no earlier good value, the reading stays at
    // its initial 0.
    EXPECT_EQ(control->ReadRPMNow(), 0);
    drive.silent = true;
    EXPECT_EQ(control->ReadRPMNow(), 0);
    drive.silent = false;
    // Dropping the fraction instead would give 2999.
    drive.values[517] = 2999500;  // 2999.5 rounds to even
    // Each reading has its own scale: 1234 / 100 = 12.34 for 520, 250 / 100 = 2.5 for 523, 4000 /
    // 10 = 400 for 524, and 40 * 9 / 5 + 32 = 104 for 537.
    drive.values[520] = 1234;
    drive.values[523] = 250;
    drive.values[524] = 4000;
    drive.values[537] = 40;
    EXPECT_EQ(control->ReadRPMNow(), 3000);
    EXPECT_FLOAT_EQ(control->MotorAmps(), 12.34f);
    EXPECT_FLOAT_EQ(control->HorsePower(), 2.5f);
    EXPECT_FLOAT_EQ(control->Voltage(), 400.0f);
    EXPECT_FLOAT_EQ(control->HeatSinkTemp(), 104.0f);
    drive.silent = true;
    EXPECT_EQ(control->ReadRPMNow(), 3000);
    EXPECT_FLOAT_EQ(control->MotorAmps(), 12.34f);
    EXPECT_FLOAT_EQ(control->HeatSinkTemp(), 104.0f);
}

// The time of each reading's answer is kept apart from the value: a read left unanswered leaves it and
// counts as the drive's silence until an answer comes.
TEST_F(Control, EachReadingKeepsTheTimeOfItsAnswer) {
    // This clock hides the fixture's member of the same name, and ScopedClock makes it the common
    // clock for this test, so the ticks compared below come from it.
    common::FakeClock clock(5000, 1);
    common::ScopedClock scoped(clock);
    EXPECT_EQ(control->AnsweredTick(517), -1);
    drive.values[517] = 1500000;
    const qint64 before = clock.NowMs();
    EXPECT_EQ(control->ReadRPMNow(), 1500);
    const qint64 answered = control->AnsweredTick(517);
    // The exchange itself may take clock time, so the answer's tick is bounded from both sides and
    // not fixed to a number.
    EXPECT_GE(answered, before);
    EXPECT_LE(answered, clock.NowMs());
    EXPECT_EQ(control->LastAnswerTick(), answered);
    EXPECT_EQ(control->AnsweredTick(520), -1);
    clock.Advance(2000);
    drive.silent = true;
    EXPECT_EQ(control->ReadRPMNow(), 1500);
    EXPECT_EQ(control->AnsweredTick(517), answered);
    // Comparing the two ticks is how a caller sees that the latest telegram went unanswered; the
    // value alone, still 1500, does not tell.
    EXPECT_GT(control->LastSilenceTick(), control->LastAnswerTick());
    // A read the request flags hold off sends nothing: no silence of the drive.
    const qint64 silence = control->LastSilenceTick();
    clock.Advance(500);
    control->setHighPriorityRequest(true);
    control->ReadRPMNow();
    control->setHighPriorityRequest(false);
    EXPECT_EQ(control->LastSilenceTick(), silence);
    drive.silent = false;
    // An answer to another parameter moves the common answer tick and the tick of 520, but leaves
    // that of 517, so a stale speed cannot look fresh because the amps were read.
    control->MotorAmps();
    EXPECT_GT(control->LastAnswerTick(), silence);
    EXPECT_EQ(control->AnsweredTick(517), answered);
    EXPECT_EQ(control->AnsweredTick(520), control->LastAnswerTick());
}

// Whether the drive answers, as the link's record tells it after each telegram: a drive that leaves
// reads unanswered but answered a control telegram since (a status poll, a speed) answers, without
// values; nothing coming back since reads went unanswered, or a control telegram unanswered after
// them, is silence.
TEST_F(Control, TheDriveIsSilentOnlyWhenNothingComesBack) {
    struct Case {
        const char* what;
        const char* telegrams;  // r read, p status poll, s speed; '-' after it: unanswered
        bool silent;
        bool withoutValues;
    };
    // In "r- p r-" the poll is answered after reads began to fail, so the drive answers without
    // values. In "r- p r r-" the answered read ends that first run of failures; the last read
    // starts a new one, which no control telegram has followed, so the drive counts as silent.
    const Case cases[] = {
        {"everything answered", "r p s r", false, false},
        {"reads unanswered, no control telegram since", "p r r- r-", true, false},
        {"reads unanswered, a poll answered since", "r- p r-", false, true},
        {"reads unanswered, a speed answered since", "r- s r-", false, true},
        {"then the poll unanswered too", "r- p r- p-", true, false},
        {"a read answered, then reads unanswered after the poll", "r- p r r-", true, false},
        {"a poll unanswered, then answered", "p- p", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The link state outlives a case, so ticks from the previous one would decide the next.
        // The reset also drops the port settings, which is why they are set again before opening.
        basMorvanelSerial::ResetLinkState();
        control->setDriveConnected(true);
        control->setCommPort(QStringLiteral("1"));
        control->setDriveAddress(QStringLiteral("01"));
        control->setMaxRPM(10000);
        ASSERT_TRUE(control->OpenSerialPort());
        // With nothing sent yet there is no silence to report.
        EXPECT_FALSE(control->DriveSilent());
        drive.values[517] = 1500000;
        control->setRPM(QStringLiteral("1000"));
        for (const QString& t : QString::fromLatin1(c.telegrams).split(' ')) {
            // Moves time on so that successive telegrams fall on different ticks.
            clock.Advance(100);
            const bool unanswered = t.endsWith('-');
            bool readsUnanswered = false;
            // Full silence is used for polls and speeds only; an unanswered read is produced by
            // the hook below, which also records that the read really reached the drive.
            drive.silent = unanswered && t[0] != 'r';
            drive.onRead = [&](int) -> std::optional<int32_t> {
                if (unanswered) readsUnanswered = true;
                if (unanswered) return std::nullopt;
                return drive.values.value(517);
            };
            if (t[0] == 'r') control->ReadRPMNow();
            else if (t[0] == 'p') EXPECT_EQ(control->PollStatus(), !unanswered);
            else control->ChangeRPM();
            // Guards the script itself: if a read were held off and never sent, the hook would not
            // run and the case would prove nothing.
            if (t[0] == 'r') EXPECT_EQ(readsUnanswered, unanswered) << t.toStdString();
        }
        drive.silent = false;
        // The hook refers to variables of the loop above, which no longer exist here.
        drive.onRead = {};
        EXPECT_EQ(control->DriveSilent(), c.silent) << c.telegrams;
        EXPECT_EQ(control->AnswersWithoutValues(), c.withoutValues) << c.telegrams;
    }
}

TEST_F(Control, SpeedCommandRaisesForMaxRpmZeroAndSendsNothing) {
    // The reference is a share of MaxRPM, so 0 cannot be converted; the error comes before any
    // telegram is sent.
    control->setMaxRPM(0);
    control->setRPM(QStringLiteral("1000"));
    EXPECT_THROW(control->ChangeRPM(), common::VbError);
    EXPECT_EQ(SentCount(), 0);
}

TEST_F(Control, IgnoredWritesChangeNothingAndStoredOnesAnnounce) {
    QSignalSpy spy(control.get(), &DriveControl::propertyChanged);
    LinkState().Value = QStringLiteral("v");
    // Goes through the Qt property system, so the WRITE setters named in the Q_PROPERTY lines are
    // tested, including those that drop their value.
    control->setProperty("Value", QStringLiteral("x"));
    control->setProperty("DriveStatus", true);
    control->setProperty("DriveReady", false);
    control->setProperty("Fault", true);
    control->setProperty("Frequency", 12.5f);
    control->setProperty("AtReferenceValue", 7);
    control->setProperty("HeatSinkTemp", 99.0f);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(control->Value(), QStringLiteral("v"));
    EXPECT_FALSE(control->property("DriveStatus").toBool());
    EXPECT_FALSE(control->Fault());
    EXPECT_EQ(control->AtReferenceValue(), 0);
    EXPECT_EQ(SentCount(), 0);

    control->setProperty("MaxRPM", QVariant::fromValue<short>(32767));
    // Text that is no number is stored and announced like any other; it is not checked when it is
    // set.
    control->setProperty("RPM", QStringLiteral("abc"));
    // An assertion that ends the test, because the next line indexes the spy and needs its
    // entries.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("MaxRPM"));
    EXPECT_EQ(control->MaxRPM(), 32767);
    EXPECT_EQ(control->RPM(), QStringLiteral("abc"));

    // The same values again announce nothing; every stored member announces under its own name.
    control->setProperty("MaxRPM", QVariant::fromValue<short>(32767));
    control->setProperty("RPM", QStringLiteral("abc"));
    EXPECT_EQ(spy.count(), 2);
    // The names stand in the order of the setter calls below, since the lists are compared element
    // by element. Each call must also change the current value, or its announcement would be
    // missing.
    const QStringList stored = {"CommPort", "DriveAddress", "DriveConnected", "RPM", "DriveType", "WriteValue",
                                "Parameter", "RotateClockwise", "MaxRPM", "SpeedRPMdelta", "HighPriorityRequest",
                                "StopDriveRequest", "NotResponding", "AtReference"};
    spy.clear();
    control->setCommPort(QStringLiteral("7"));
    control->setDriveAddress(QStringLiteral("09"));
    control->setDriveConnected(false);
    control->setRPM(QStringLiteral("99"));
    control->setDriveType(DriveControl::VLT_3000);
    control->setWriteValue(QStringLiteral("w"));
    control->setParameter(QStringLiteral("100"));
    control->setRotateClockwise(false);
    control->setMaxRPM(1000);
    control->setSpeedRPMdelta(9);
    control->setHighPriorityRequest(true);
    control->setStopDriveRequest(true);
    control->setNotResponding(true);
    control->setAtReference(true);
    QStringList names;
    for (const auto& args : spy) names << args.at(0).toString();
    EXPECT_EQ(names, stored);
}

TEST_F(Control, PersistedPropertiesRoundTripWithoutStatusFlags) {
    control->setCommPort(QStringLiteral("3"));
    control->setDriveAddress(QStringLiteral("05"));
    control->setParameter(QStringLiteral("207"));
    control->setRPM(QStringLiteral("1500"));
    control->setDriveType(DriveControl::Allen_Bradley);
    control->setMaxRPM(30000);
    control->setSpeedRPMdelta(2.5f);
    control->setRotateClockwise(false);
    // Set directly, since setFault drops its value; it makes sure that a raised flag is left out
    // of the bag.
    LinkState().Fault = true;
    common::MemoryPropertyBag bag;
    control->WriteProperties(bag);
    // The nine are the members read back further down, DriveConnected among them. A newly
    // persisted property changes this count.
    EXPECT_EQ(bag.Count(), 9);
    EXPECT_FALSE(bag.Contains(QStringLiteral("Fault")));

    // Puts defaults in place first, so that the values checked after ReadProperties can only have
    // come from the bag.
    control->InitProperties();
    EXPECT_EQ(control->CommPort(), QStringLiteral("0"));
    EXPECT_EQ(control->MaxRPM(), 20000);
    EXPECT_FALSE(control->Fault());
    control->ReadProperties(bag);
    EXPECT_EQ(control->CommPort(), QStringLiteral("3"));
    EXPECT_EQ(control->DriveAddress(), QStringLiteral("05"));
    EXPECT_TRUE(control->DriveConnected());
    EXPECT_EQ(control->Parameter(), QStringLiteral("207"));
    EXPECT_EQ(control->RPM(), QStringLiteral("1500"));
    EXPECT_EQ(control->driveType(), DriveControl::Allen_Bradley);
    EXPECT_EQ(control->MaxRPM(), 30000);
    EXPECT_FLOAT_EQ(control->SpeedRPMdelta(), 2.5f);
    EXPECT_FALSE(control->RotateClockwise());
    EXPECT_FALSE(control->Fault());

    bag.WriteBool(QStringLiteral("Fault"), true, false);
    control->ReadProperties(bag);
    EXPECT_TRUE(control->Fault());  // read back when present
}

TEST_F(Control, StateIsSharedByEveryInstance) {
    // The second control is given no settings of its own; the speed set through it must show in
    // the fixture's control.
    DriveControl other;
    other.setRPM(QStringLiteral("4321"));
    EXPECT_EQ(control->RPM(), QStringLiteral("4321"));
    // Integer division: 500 / 15 is 33.
    EXPECT_EQ(other.width(), 500 / 15 + 0);
}

}  // namespace
