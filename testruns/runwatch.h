#pragma once
// The watch over a running test. While the motor is commanded it reads the drive's maximum reference
// (parameter 205) again every few seconds and after each speed command, and holds the actual speed
// the drive reports against the speed commanded: a 205 that moved, or a motor faster than commanded
// by more than 5 % for longer than the ramp allows, stops the test with the reason. While a test is
// paused at rest it keeps the line watched: the speed is read when nothing else has asked the drive
// for a while, so that a line cut during the pause is told then, not after Continue.
//
// It adds no telegram while the line is held or a stop is asked (the drive's reads give way to both),
// reads 205 only from a drive that answers, and reads the speed only when no other reading is fresh.
// Its beat is a timer; it opens no box itself (the stop it asks tells after the handlers and waits).
#include "core/ports/drivelink.h"
#include "core/ports/driveoperation.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

class QTimer;

namespace testruns {

class RunWatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The motor is commanded in a test that runs (no stop asked).
        std::function<bool()> running;
        // A test is paused with the motor at rest and no stop under way.
        std::function<bool()> pausedAtRest;
        // A test is in hand: from its start until it is at rest, paused included (the beat runs).
        std::function<bool()> inHand;
        // Stops the test through the stop sequence; `why` says the reason to the operator.
        std::function<void(const QString& why)> stop;
        // After each beat that read the drive: the caption's word of a silent drive is judged.
        std::function<void()> judged;
    };

    RunWatch(drive::DriveLink& drive, ports::DriveOperation& operation, Hooks hooks, QObject* parent = nullptr);

    static constexpr qint64 kBeatMs = 250;
    // A read that was due found the line held by another exchange: it is tried again this soon.
    static constexpr qint64 kBusyRetryMs = 20;
    // 205 is read again this often while the motor is commanded (and after each speed command).
    static constexpr qint64 kScaleEveryMs = 2000;
    // The speed is read by the watch itself when no reading came for this long.
    static constexpr qint64 kReadAfterMs = 1000;
    // Above the speed commanded by more than this share, once the ramp's time has passed ...
    static constexpr double kOverspeedShare = 0.05;
    // ... plus this much for the readings' age and the drive's own settling ...
    static constexpr qint64 kSettleMs = 1000;
    // ... on readings this far apart: the test stops.
    static constexpr qint64 kOverspeedHoldMs = 500;

    // A test starts or resumes: nothing commanded yet; the beat runs until the test is at rest.
    void Begin();
    // A speed went to the drive at `sentAt` (common clock); the motor may take rampSeconds to come
    // down to it from a faster one. 205 is read again at the next beat.
    void Commanded(int32_t rpm, qint64 sentAt, float rampSeconds);
    // One beat (the timer's; tests on the fake clock call it themselves after SetManualBeat).
    void Tick();
    // Tests drive the beat themselves: the timer stays off (so it is from the start under the fake clock).
    void SetManualBeat(bool on);
    bool Beating() const;
    // When the next beat is due after this one (a read found the line held: soon).
    qint64 NextBeatMs() const { return retrySoon_ ? kBusyRetryMs : kBeatMs; }

private:
    // Holds the latest speed reading against the command; true when it stopped the test.
    bool JudgeSpeed();
    void Stop(const QString& why);
    bool LineFree();
    // The beat's pace: soon while a due read waits for the line, else the beat.
    void Pace(bool soon);
    bool DriveAnswers() const;

    drive::DriveLink& drive_;
    ports::DriveOperation& operation_;
    Hooks hooks_;
    QTimer* beat_ = nullptr;
    bool manual_ = false;
    bool busy_ = false;
    bool stopped_ = false;      // this watch stopped the test in hand
    int32_t commanded_ = -1;     // the speed last commanded (-1: none yet)
    qint64 sentAt_ = -1;
    qint64 allowedUntil_ = -1;   // a motor faster than commanded is let be until then
    qint64 judgedTick_ = -1;     // the speed reading last judged
    qint64 overSince_ = -1;      // the first reading too fast (-1: none)
    qint64 scaleReadAt_ = -1;    // the last read of 205
    bool scaleDue_ = false;      // a speed went out: 205 is read at the next beat
    qint64 lineReadAt_ = -1;     // the watch's own last read of the speed
    bool retrySoon_ = false;     // a read was due and the line held
};

}  // namespace testruns
