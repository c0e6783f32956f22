#pragma once
// The one owner of the motor as the drive tells it: its actual speed and its status, at every moment
// the program runs. Every reply the drive gives carries its status word and main actual value (a
// parameter read's, a write's, a speed command's, the stop's), so the freshest of them is the motor's
// state; a read of the speed (517) that is that freshest reply gives the speed to the RPM. Nothing
// here is copied: Latest() composes it from the link and the speed scale each time it is asked.
//
// Its beat keeps the reading current: when no reply came for a while it asks the drive with a
// telegram that commands nothing, but only when the line is free (no exchange holds it, no stop or
// priority command is asked, no transfer of parameters runs: a transfer's own replies keep the
// reading current); a stop the drive confirmed frees it where the listener says the run's motor is at
// rest (the stop's end: the pump's run-on, the save question). Each reading newer than the one last
// announced goes to the reading's listener (at each beat, and after each poll of its own); after each
// beat the beat's listener is told, whatever the beat did.
#include "core/ports/drivelink.h"

#include <QObject>
#include <QtGlobal>
#include <functional>

class QTimer;

namespace drive {

class SpeedScale;

class MotorState : public QObject {
    Q_OBJECT
public:
    MotorState(DriveLink& link, const SpeedScale& scale, QObject* parent = nullptr);

    static constexpr qint64 kBeatMs = 250;
    // The drive is asked when its last reply is older than this ...
    static constexpr qint64 kAskAfterMs = 400;
    // ... and, after a poll it left unanswered, not before this much more has passed.
    static constexpr qint64 kSilentAgainMs = 1000;

    // The motor as the drive last told it (unknown before any reply).
    MotorReading Latest() const;

    // The beat runs from the drive's set-up to the program's end; Stop ends it.
    void Start();
    void Stop();
    bool Beating() const;
    // Tests drive the beat themselves (Tick) and the timer stays off.
    void SetManualBeat(bool on);
    // One beat: the drive asked when due and the line is free, then the listener told.
    void Tick();
    // Asks the drive now, unless the line's owner holds it; true when it answered.
    bool Ask();
    // A transfer of parameters holds the line between its telegrams (default: any transfer runs).
    std::function<bool()> lineHeld;
    // Told after each beat (one listener; empty: none). atRest: a stop's request holds the line, but
    // where the listener says its motor is at rest (its stop confirmed, the run in its end).
    void OnBeat(std::function<void()> beat, std::function<bool()> atRest = {}) {
        beat_ = std::move(beat);
        atRest_ = std::move(atRest);
    }
    // Told each new reading (one listener; empty: none).
    void OnReading(std::function<void(const MotorReading&)> reading) { reading_ = std::move(reading); }
    // The reading's listener is told the motor as the drive last told it, when that is newer than
    // what it was told last (a reply just came: it need not wait for the beat).
    void Announce();

private:
    bool AskDue() const;

    DriveLink& link_;
    const SpeedScale& scale_;
    QTimer* timer_ = nullptr;
    bool manual_ = false;
    bool started_ = false;
    qint64 silentSince_ = -1;  // the last poll left unanswered (-1: none since an answer)
    std::function<void()> beat_;
    std::function<bool()> atRest_;
    std::function<void(const MotorReading&)> reading_;
    MotorReading announced_;  // what the reading's listener was told last
};

}  // namespace drive
