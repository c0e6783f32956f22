#pragma once
// The watch over a running test. While the motor is commanded it judges the motor from every answer
// the drive gives: the speed read (parameter 517), and the motor as its owner tells it from the status
// and actual value every reply carries (a control reply as a parameter read's). It reads the drive's
// speed scale (205, 202 and 100) again every few seconds and after each speed command. A scale that
// moved, a motor faster than the speed the drive took by more than 5 % for longer than the ramp
// allows, or reads that go unanswered for a few seconds while the drive answers control telegrams
// stops the test with the reason. While a test is paused at rest it keeps the line watched: the speed
// is read when nothing else has asked the drive for a while, so that a line cut during the pause is
// told then, not after Continue.
//
// It adds no telegram while the line is held or a stop is asked (the drive's reads give way to both),
// reads the scale only from a drive that answers, and reads the speed only when no other reading is
// fresh; when reads go unanswered it asks the drive's status by a telegram that commands nothing, and
// keeps the readers' reads off the line until that poll has gone. Its beat is a timer; it opens no
// box itself (the stop it asks tells after the handlers and waits).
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
    // The scale is read again this often while the motor is commanded (and after each speed command).
    static constexpr qint64 kScaleEveryMs = 2000;
    // Reads unanswered this long while the drive answers control telegrams stop the test: its scale,
    // and so the speed the motor turns at, cannot be known.
    static constexpr qint64 kScaleLostMs = 2000;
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
    // A speed went to the drive at `sentAt` (common clock); `taken`: the drive answered it. The motor
    // may take rampSeconds to come down to a speed taken from a faster one it had taken, counted from
    // when the drive took it; while a speed is not known taken the motor may turn at it or at the one
    // before. The scale is read again at the next beat.
    void Commanded(int32_t rpm, qint64 sentAt, float rampSeconds, bool taken = true);
    // One beat (the timer's; tests on the fake clock call it themselves after SetManualBeat).
    void Tick();
    // Tests drive the beat themselves: the timer stays off (so it is from the start under the fake clock).
    void SetManualBeat(bool on);
    bool Beating() const;
    // When the next beat is due after this one (a read found the line held: soon).
    qint64 NextBeatMs() const { return retrySoon_ ? kBusyRetryMs : kBeatMs; }

private:
    // Holds the motor's reading not judged yet against the speed taken; true when it stopped the test.
    bool JudgeSpeed();
    // The scale read again; true when what it found stopped the test.
    bool CheckScale(qint64 now);
    // Reads go unanswered for kScaleLostMs since the drive answered a control telegram, and went on so
    // after that answer: not a line cut, a drive whose scale cannot be read.
    bool ScaleLost(qint64 now);
    // The motor read: the speed (517), and the drive's status by a control telegram when reads go
    // unanswered.
    void ReadMotor(qint64 now);
    void Poll();
    // The priority this watch asked for its status poll is given back.
    void ReleasePriority();
    void Stop(const QString& why);
    // The motor was too fast for long enough: the test stops, for the scale when a read of it finds
    // it changed, else for the faster motor; false while that read waits for the line.
    bool StopFaster();
    // The reason of a stop for the motor last read faster than the speed taken.
    QString FasterText() const;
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
    int32_t taken_ = -1;         // the speed the drive last took (-1: none yet)
    bool pending_ = false;       // the speed last commanded is not known taken
    qint64 pendingAnswerAt_ = -1;  // the drive's first answer since that speed went out
    qint64 pendingRampMs_ = 0;   // that speed's ramp
    qint64 sentAt_ = -1;
    qint64 allowedUntil_ = -1;   // a motor faster than the speed taken is let be until then
    qint64 overSince_ = -1;      // the first reading too fast (-1: none)
    bool overDue_ = false;       // too fast for long enough: the stop waits only for the scale's read
    double overRpm_ = 0;         // the last reading too fast, and the speed it was judged against
    int32_t overAgainst_ = 0;
    qint64 scaleReadAt_ = -1;    // the last read of the scale
    bool scaleDue_ = false;      // a speed went out: the scale is read at the next beat
    qint64 lineReadAt_ = -1;     // the watch's own last read of the motor
    qint64 readsLostAt_ = -1;    // reads unanswered since (-1: the last was answered)
    qint64 aliveAt_ = -1;        // the drive's first answer since reads went unanswered
    bool lostAfterAlive_ = false;  // and a read went unanswered after that answer
    qint64 readTriedAt_ = -1;    // the watch's own last read of the speed
    bool priorityMine_ = false;  // the watch asked the priority for its status poll
    bool retrySoon_ = false;     // a read was due and the line held
};

}  // namespace testruns
