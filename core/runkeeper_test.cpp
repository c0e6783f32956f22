/*
 * Drives the keeper through its own transitions and checks the value left behind, the predicates
 * read from it and the signal sent on a change. RunStates brings the run to a starting point, the
 * transitions under test follow, and RunKeeper::State() is compared with a table row. The value is
 * a static member, so it outlives a keeper and is shared by the tests. For that reason the paths
 * begin with a RunStates call, which resets the value first, and the tests end by setting it to
 * idle. The table of reachable states serves two tests: one checks their predicates, the other
 * uses them as starting points for the transitions.
 */
#include "core/runkeeper.h"

#include "core/basmorvanel.h"
#include "core/runkeeper_testing.h"

#include <QList>
#include <functional>

#include <gtest/gtest.h>

namespace {

using core::RunKeeper;
using core::RunStates;
using ports::PauseKind;
using ports::RunPhase;
using ports::RunStatus;
using ports::StopStage;

using Path = std::function<void(RunKeeper&, RunStates&)>;

// The states the program reaches, each by the keeper's own transitions.
struct Reached {
    const char* name;
    // Takes both objects because the helpers of RunStates do not cover some states, which need
    // further transitions called on the keeper. Both must work on the same keeper, or signals
    // would come from another one than the test listens to.
    Path path;
};

// The order matters: the predicate test pairs this table with its rows by index. A state added
// here needs a row at the same place there, and is then also a starting point for the transition
// test.
const Reached kReached[] = {
    {"idle", [](RunKeeper&, RunStates& s) { s.Idle(); }},
    {"starting", [](RunKeeper&, RunStates& s) { s.Starting(); }},
    {"running", [](RunKeeper&, RunStates& s) { s.Running(); }},
    {"steps held", [](RunKeeper&, RunStates& s) { s.StepsHeld(); }},
    {"stop asked", [](RunKeeper& k, RunStates& s) {
         // Stops short of StopUnderWay, so the stage stays at Asked. That is the moment between
         // the operator's stop and the sequence's first pass, and it sets this state apart from
         // "stopping".
         s.Running();
         k.StopArmed();
         k.StopAsked(true);
     }},
    {"stopping", [](RunKeeper&, RunStates& s) { s.Stopping(); }},
    {"stopping before a speed", [](RunKeeper&, RunStates& s) { s.Stopping(false); }},
    {"confirmed, its end running", [](RunKeeper& k, RunStates& s) {
         s.Stopping();
         k.StopConfirmed();
         // The end is left running on purpose: without the matching EndRuns(false) and End, the
         // state is held in the middle of the stop's end.
         k.EndRuns(true);
     }},
    {"running on", [](RunKeeper& k, RunStates& s) {
         s.Stopping();
         k.StopConfirmed();
         k.EndRuns(true);
         k.RunOn();
     }},
    {"paused, its drive stopping", [](RunKeeper& k, RunStates& s) {
         // The pause comes before the stop is asked, so the phase stays Paused while the stop goes
         // on. With no pause in force the same three stop calls would leave Stopping.
         s.Running();
         k.PauseWithStop();
         k.StopArmed();
         k.StopAsked(true);
         k.StopUnderWay();
     }},
    {"paused at rest", [](RunKeeper&, RunStates& s) { s.PausedAtRest(); }},
    {"ended", [](RunKeeper&, RunStates& s) { s.Ended(); }},
};

// What every reader asks, for each reachable state.
TEST(RunKeeper, ThePredicatesOfEachReachableState) {
    struct Row {
        const char* name;
        RunPhase phase;
        // The rows fill these flags by position, so a flag inserted or moved here shifts the
        // meaning of the columns after it. The two pauses show why the flags are separate: with
        // the steps held, the phase is Paused and showsPaused is true, yet running is true and
        // paused is false. Under the pause that stops the drive, running is false and paused is
        // true.
        bool running, paused, stopped, stopRequested, showsPaused, stopInHand, motorMayTurn, commanded, stopAsked;
    };
    // Neighbouring rows differ in few flags, and those are the point of the row. From "stopping"
    // to "confirmed, its end running", motorMayTurn and commanded fall while stopInHand stays
    // true, since the sequence is not over. In "ended" stopRequested is false but stopAsked is
    // still true: that a stop was asked is remembered until a start clears it.
    const Row rows[] = {
        // name                          phase               run    paused stopped req    shows  inHand mayTurn cmd    asked
        {"idle", RunPhase::Idle, false, false, true, false, false, false, false, false, false},
        {"starting", RunPhase::Starting, true, false, false, false, false, false, false, false, false},
        {"running", RunPhase::Running, true, false, false, false, false, false, false, true, false},
        {"steps held", RunPhase::Paused, true, false, false, false, true, false, false, true, false},
        {"stop asked", RunPhase::Stopping, false, false, false, true, false, true, true, true, true},
        {"stopping", RunPhase::Stopping, false, false, false, true, false, true, true, true, true},
        {"stopping before a speed", RunPhase::Stopping, false, false, false, true, false, true, true, false, true},
        {"confirmed, its end running", RunPhase::Stopping, false, false, false, true, false, true, false, false, true},
        {"running on", RunPhase::RunningOn, false, false, false, true, false, true, false, false, true},
        {"paused, its drive stopping", RunPhase::Paused, false, true, false, true, true, true, true, true, true},
        {"paused at rest", RunPhase::Paused, false, true, false, true, true, false, false, false, true},
        {"ended", RunPhase::Ended, false, false, true, false, false, false, false, false, true},
    };
    // An ASSERT and not an EXPECT, because the loop below indexes both tables with the same i and
    // would read past the end of the shorter one.
    ASSERT_EQ(std::size(rows), std::size(kReached));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        // Equal sizes do not prove equal order. The name check stops the test before a row is
        // compared with another state's value.
        ASSERT_STREQ(r.name, kReached[i].name);
        RunKeeper k;
        RunStates s(k);
        kReached[i].path(k, s);
        // A reference to the shared value is enough here, because nothing changes the run between
        // this line and the last check of the row.
        const RunStatus& v = RunKeeper::State();
        EXPECT_EQ(v.phase, r.phase);
        EXPECT_EQ(basMorvanel::TestRunning(), r.running);
        EXPECT_EQ(basMorvanel::TestPaused(), r.paused);
        EXPECT_EQ(basMorvanel::TestStopped(), r.stopped);
        EXPECT_EQ(basMorvanel::StopRequested(), r.stopRequested);
        EXPECT_EQ(v.ShowsPaused(), r.showsPaused);
        EXPECT_EQ(v.StopInHand(), r.stopInHand);
        EXPECT_EQ(v.MotorMayTurn(), r.motorMayTurn);
        EXPECT_EQ(basMorvanel::DriveCommanded(), r.commanded);
        EXPECT_EQ(v.StopAskedInTest(), r.stopAsked);
    }
    // Puts the shared value back for whatever runs next in this process. A failed ASSERT leaves
    // the test before this line, which the tests here survive because their paths start from idle
    // themselves.
    RunStates().Idle();
}

// Every transition, from every reachable state: one signal when the value changed, carrying the
// old and the new value, and none when it did not.
TEST(RunKeeper, EveryTransitionEmitsOnceForAChangeAndNeverForNone) {
    // No expected result is listed per transition, since the test below derives it by comparing
    // the value before and after. What a transition should leave is checked in the rules test. A
    // transition added to the keeper is covered from all starting points by one more line here.
    const struct {
        const char* name;
        std::function<void(RunKeeper&)> go;
    } transitions[] = {
        {"Start", [](RunKeeper& k) { k.Start(false); }},
        {"Start resumed", [](RunKeeper& k) { k.Start(true); }},
        {"RefuseStart", [](RunKeeper& k) { k.RefuseStart(); }},
        {"ResumeAfresh", [](RunKeeper& k) { k.ResumeAfresh(); }},
        {"Commanded", [](RunKeeper& k) { k.Commanded(); }},
        {"SpeedTyped", [](RunKeeper& k) { k.SpeedTyped(true); }},
        {"PauseStep", [](RunKeeper& k) { k.PauseStep(); }},
        {"ResumeStep", [](RunKeeper& k) { k.ResumeStep(false); }},
        {"DropStepHold", [](RunKeeper& k) { k.DropStepHold(); }},
        {"PauseWithStop", [](RunKeeper& k) { k.PauseWithStop(); }},
        {"Resume", [](RunKeeper& k) { k.Resume(); }},
        {"AbortPaused", [](RunKeeper& k) { k.AbortPaused(); }},
        {"PauseBecomesStop", [](RunKeeper& k) { k.PauseBecomesStop(); }},
        {"StopArmed", [](RunKeeper& k) { k.StopArmed(); }},
        {"StopAsked", [](RunKeeper& k) { k.StopAsked(true); }},
        {"StopSeen", [](RunKeeper& k) { k.StopSeen(); }},
        {"StopUnderWay", [](RunKeeper& k) { k.StopUnderWay(); }},
        {"StopAgain", [](RunKeeper& k) { k.StopAgain(); }},
        {"StopConfirmed", [](RunKeeper& k) { k.StopConfirmed(); }},
        {"DriveAtRest", [](RunKeeper& k) { k.DriveAtRest(); }},
        {"EndRuns", [](RunKeeper& k) { k.EndRuns(true); }},
        {"RunOn", [](RunKeeper& k) { k.RunOn(); }},
        {"RunOnEnded", [](RunKeeper& k) { k.RunOnEnded(); }},
        {"StopEndedBetweenTests", [](RunKeeper& k) { k.StopEndedBetweenTests(); }},
        {"StopGoesOnBetweenTests", [](RunKeeper& k) { k.StopGoesOnBetweenTests(); }},
        {"End", [](RunKeeper& k) { k.End(); }},
    };
    // Runs 26 transitions from 12 states, 312 pairs, including ones the program would not ask for,
    // such as End from idle. Such a call may change nothing, but must then stay silent.
    for (const Reached& from : kReached) {
        for (const auto& t : transitions) {
            SCOPED_TRACE(::testing::Message() << t.name << " from " << from.name);
            RunKeeper k;
            RunStates s(k);
            from.path(k, s);
            // A copy, not a reference: State() refers to the value the transition is about to
            // change, so a reference would equal the new value and hide the change.
            const RunStatus before = RunKeeper::State();
            QList<std::pair<RunStatus, RunStatus>> told;
            // Connected only after the path has run, so that the signals sent on the way to the
            // starting state are not counted.
            QObject::connect(&k, &RunKeeper::Changed, [&](const RunStatus& now, const RunStatus& was) { told.append({now, was}); });
            t.go(k);
            const RunStatus after = RunKeeper::State();
            // An ASSERT, because told[0] below stands for the one change only when there is
            // exactly one. Two signals for one transition would show listeners a value between the
            // old and the new.
            ASSERT_EQ(told.size(), after == before ? 0 : 1);
            if (!told.isEmpty()) {
                EXPECT_TRUE(told[0].first == after);
                EXPECT_TRUE(told[0].second == before);
            }
            // The same transition again changes nothing more, or is told again.
            told.clear();
            // The second call need not be without effect. Its expected count comes from comparing
            // the new value with the first call's result, so a transition that changes something
            // again must be told again.
            t.go(k);
            EXPECT_EQ(told.size(), RunKeeper::State() == after ? 0 : 1);
        }
    }
    RunStates().Idle();
}

// What each transition leaves where the run's rules differ by the state it comes from.
TEST(RunKeeper, TransitionsFollowTheRunsRules) {
    // Only phase, pause and stop stage are compared here. The other fields of the value are not,
    // so a rule about a flag belongs in the test below or among the predicates.
    const struct {
        const char* what;
        Path path;
        RunPhase phase;
        PauseKind pause;
        StopStage stop;
    } cases[] = {
        {"a first start refused goes back to idle", [](RunKeeper& k, RunStates& s) {
             s.Idle();
             k.Start(false);
             // The keeper has to remember the phase from before the start. Idle here and Ended in
             // the next case come from the same two calls, so a fixed phase after a refusal would
             // fail one of them.
             k.RefuseStart();
         }, RunPhase::Idle, PauseKind::None, StopStage::None},
        {"a start refused after a test goes back to ended", [](RunKeeper& k, RunStates& s) {
             s.Ended();
             k.Start(false);
             k.RefuseStart();
         }, RunPhase::Ended, PauseKind::None, StopStage::None},
        {"the steps' pause lifted before a speed: starting", [](RunKeeper& k, RunStates& s) {
             s.Starting();
             k.PauseStep();
             // No Commanded came before the hold, so lifting it returns to Starting. The next case
             // differs only in the argument: without a drive no speed will ever be sent, and the
             // test must count as running at once.
             k.ResumeStep(false);
         }, RunPhase::Starting, PauseKind::None, StopStage::None},
        {"the steps' pause lifted without a drive: running", [](RunKeeper& k, RunStates& s) {
             s.Starting();
             k.PauseStep();
             k.ResumeStep(true);
         }, RunPhase::Running, PauseKind::None, StopStage::None},
        {"the steps' pause lifted after a speed: running", [](RunKeeper& k, RunStates& s) {
             s.StepsHeld();
             k.ResumeStep(false);
         }, RunPhase::Running, PauseKind::None, StopStage::None},
        {"the pause with stop is no steps' pause", [](RunKeeper& k, RunStates& s) {
             s.Running();
             k.PauseWithStop();
             // These three calls belong to the steps' pause and must leave the other kind alone.
             // If ResumeStep lifted it, the test would read as running while its drive is being
             // stopped.
             k.PauseStep();
             k.ResumeStep(false);
             k.DropStepHold();
         }, RunPhase::Paused, PauseKind::WithStop, StopStage::None},
        {"a stop drops the steps' pause", [](RunKeeper& k, RunStates& s) {
             s.StepsHeld();
             k.StopArmed();
             // StopAsked is left out, which shows that the first pass alone drops the hold and
             // moves the phase to Stopping.
             k.StopUnderWay();
         }, RunPhase::Stopping, PauseKind::None, StopStage::UnderWay},
        {"a stop asked while its end runs leaves the phase", [](RunKeeper& k, RunStates& s) {
             s.Stopping();
             k.StopConfirmed();
             k.EndRuns(true);
             k.RunOn();
             // The late request must not set the phase back to Stopping or the stage back to
             // Asked, as the drive has already confirmed this stop.
             k.StopAsked(true);
         }, RunPhase::RunningOn, PauseKind::None, StopStage::Confirmed},
        {"a stop asked again once confirmed: under way again", [](RunKeeper& k, RunStates& s) {
             s.Stopping();
             k.StopConfirmed();
             k.StopArmed();
             // Works from a confirmed stop only. Compare the case further down, where the same
             // call after an ended test, with the stage at None, changes nothing.
             k.StopAgain();
         }, RunPhase::Stopping, PauseKind::None, StopStage::UnderWay},
        {"the stop between tests ends at idle", [](RunKeeper& k, RunStates& s) {
             s.Idle();
             k.StopArmed();
             k.StopAsked(true);
             k.StopUnderWay();
             k.StopConfirmed();
             // Takes the place of End when no test is in hand. This case and the two after it make
             // the same five calls from Idle, Ended and a pause at rest, and each comes back to
             // the phase it left, with the stage cleared to None.
             k.StopEndedBetweenTests();
         }, RunPhase::Idle, PauseKind::None, StopStage::None},
        {"the stop between tests after a test ends at ended", [](RunKeeper& k, RunStates& s) {
             s.Ended();
             k.StopArmed();
             k.StopAsked(true);
             k.StopUnderWay();
             k.StopConfirmed();
             k.StopEndedBetweenTests();
         }, RunPhase::Ended, PauseKind::None, StopStage::None},
        {"a stop between tests while paused at rest keeps the pause", [](RunKeeper& k, RunStates& s) {
             s.PausedAtRest();
             k.StopArmed();
             k.StopAsked(true);
             k.StopUnderWay();
             k.StopConfirmed();
             k.StopEndedBetweenTests();
         }, RunPhase::Paused, PauseKind::WithStop, StopStage::None},
        {"a motor found turning in the end goes on as a stop", [](RunKeeper& k, RunStates& s) {
             s.Stopping();
             k.StopConfirmed();
             k.EndRuns(true);
             k.RunOn();
             k.RunOnEnded();
             // StopAgain comes while the stop's end still runs, before EndRuns(false). The stage
             // is then UnderWay when StopGoesOnBetweenTests is called, and the sequence stays
             // alive where End would have closed it.
             k.StopAgain();
             k.EndRuns(false);
             k.StopGoesOnBetweenTests();
         }, RunPhase::Stopping, PauseKind::None, StopStage::UnderWay},
        {"the run-on of a paused test ends paused", [](RunKeeper& k, RunStates& s) {
             s.Running();
             k.PauseWithStop();
             k.StopArmed();
             k.StopUnderWay();
             k.StopConfirmed();
             k.EndRuns(true);
             k.RunOn();
             // The pause outlasts the run-on, so the phase returns to Paused and not to Stopping.
             // The stage is still Confirmed because neither EndRuns(false) nor End has been
             // called.
             k.RunOnEnded();
         }, RunPhase::Paused, PauseKind::WithStop, StopStage::Confirmed},
        {"Stop while the paused drive still stops", [](RunKeeper& k, RunStates& s) {
             s.Running();
             k.PauseWithStop();
             k.StopArmed();
             k.StopUnderWay();
             // Only the pause is given up. The stage stays UnderWay, so the stop already sent to
             // the drive carries on and is not started a second time.
             k.PauseBecomesStop();
         }, RunPhase::Stopping, PauseKind::None, StopStage::UnderWay},
        {"Abort Test of a test paused at rest", [](RunKeeper& k, RunStates& s) {
             s.PausedAtRest();
             k.AbortPaused();
         }, RunPhase::Ended, PauseKind::None, StopStage::None},
        {"a speed sent while the steps are held keeps the pause", [](RunKeeper& k, RunStates& s) {
             s.Starting();
             k.PauseStep();
             // The speed does not end the hold: the phase stays Paused until ResumeStep.
             k.Commanded();
         }, RunPhase::Paused, PauseKind::StepHeld, StopStage::None},
        {"no pause once the test stops", [](RunKeeper& k, RunStates& s) {
             s.Stopping();
             k.PauseWithStop();
             k.PauseStep();
         }, RunPhase::Stopping, PauseKind::None, StopStage::UnderWay},
        {"no stop again after none was confirmed", [](RunKeeper& k, RunStates& s) {
             s.Ended();
             k.StopAgain();
         }, RunPhase::Ended, PauseKind::None, StopStage::None},
        {"no confirmation before the stop's first pass", [](RunKeeper& k, RunStates& s) {
             s.Running();
             k.StopArmed();
             k.StopAsked(true);
             // A confirmation counts only from UnderWay. Here the stage is still Asked, so the
             // call is ignored.
             k.StopConfirmed();
         }, RunPhase::Stopping, PauseKind::None, StopStage::Asked},
        {"Continue: resumed", [](RunKeeper& k, RunStates& s) {
             s.PausedAtRest();
             // Continue takes two calls: Resume lifts the pause, then Start(true) begins the
             // resumed run, which waits in Starting until a speed goes out.
             k.Resume();
             k.Start(true);
         }, RunPhase::Starting, PauseKind::None, StopStage::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunKeeper k;
        RunStates s(k);
        c.path(k, s);
        const RunStatus& v = RunKeeper::State();
        EXPECT_EQ(v.phase, c.phase);
        EXPECT_EQ(v.pause, c.pause);
        EXPECT_EQ(v.stop, c.stop);
    }
    RunStates().Idle();
}

// What a start clears, and what a resume keeps: the stop seen and the typed speed go; the resume
// lasts until the next fresh start, or until the resumed run finds nothing to resume.
TEST(RunKeeper, AStartClearsTheLastTestsFlagsAndAResumeLastsItsRun) {
    RunKeeper k;
    RunStates s(k);
    s.Running();
    k.SpeedTyped(true);
    k.StopSeen();
    // Makes sure that the flag was really set, or the check after the start would pass without
    // proving that the start cleared it.
    ASSERT_TRUE(RunKeeper::State().stopAsked);
    k.Start(false);
    EXPECT_FALSE(RunKeeper::State().stopAsked);
    EXPECT_FALSE(RunKeeper::State().speedTyped);
    EXPECT_FALSE(RunKeeper::State().driveCommanded);
    EXPECT_EQ(RunKeeper::State().phase, RunPhase::Starting);

    // Begins from idle again, so nothing set in the first half reaches the resume checks.
    s.PausedAtRest();
    k.Resume();
    k.Start(true);
    EXPECT_TRUE(RunKeeper::State().resuming);
    k.ResumeAfresh();
    EXPECT_FALSE(RunKeeper::State().resuming);
    // Sets the resume flag again, so that the next check shows the pause clearing it and not the
    // earlier ResumeAfresh.
    k.Start(true);
    k.PauseWithStop();  // paused again: a later Continue says whether it resumes
    EXPECT_FALSE(RunKeeper::State().resuming);
    k.Start(true);
    k.Start(false);  // a fresh test after a resumed one resumes nothing
    EXPECT_FALSE(RunKeeper::State().resuming);
    RunStates().Idle();
}

}  // namespace
