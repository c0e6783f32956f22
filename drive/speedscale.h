#pragma once
// The one keeper of the drive's speed scale. The drive takes a speed reference of 100 % as its
// maximum reference (parameter 205), so the link's scale must be the 205 the drive holds, and no
// speed may be commanded above it: the working MaxRPM (entries, steps, graphs, the tool box's limit)
// is the smaller of the settings' MaxRPM and that 205. The keeper alone sets the link's MaxRPM: every
// 205 a reply gives (start-up, a download's echo and read-back, an upload, the feedback switch's
// checks, a test's start) reaches it through the link; every path that would send a 205 asks Refusal
// first. It also keeps what else turns a number of the drive into a speed: its maximum frequency
// (parameter 202, the output frequency at a reference of 100 %) and whether its speed feedback is on
// (parameter 100). The working maximum is its own value, asked through basMorvanel::WorkingMaxRPM
// from its start-up on (the settings' MaxRPM stays what the file holds); MaxFrequency and
// DriveFeedbackOn are its published values: nothing else writes them once the drive is set up.
#include "core/ports/drivelink.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class DriveParameters;

namespace drive {

class SpeedScale : public QObject {
    Q_OBJECT

public:
    static constexpr int kNumber = 205;
    static constexpr int kConfiguration = 100;  // speed feedback on when 1
    static constexpr int kLowest = 1;
    // The highest 205 a speed can be commanded in: what a 16-bit RPM holds, and no more than the
    // settings let MaxRPM be.
    static int Highest();
    // Why `value` cannot be the drive's maximum reference ("205 Maximum Reference takes values from 1
    // to 30000."); empty when it can. Only whole numbers can: a scale rounded either way turns the
    // motor at another speed than shown.
    static QString Refusal(double value);

    // Takes every 205 the link's replies give.
    explicit SpeedScale(DriveLink& link, QObject* parent = nullptr);
    ~SpeedScale() override;

    // Shows a box; defaults to the dialog seam. The start-up sets its own (it closes the splash first).
    std::function<void(const QString& text, int icon)> tell;

    // Start-up, before the drive is asked: the settings' MaxRPM is the ceiling, the scale and the
    // working maximum until the drive tells its 205.
    void Begin(int32_t settingsMaxRPM);
    // The drive holds `text` in 205 (a reply gave it). A value the scale can carry becomes the link's
    // scale and sets the working maximum (told when it falls below the settings' MaxRPM) and makes the
    // drive usable; one it cannot carry makes it not usable, told. False then.
    bool Confirmed(const QString& text);
    // A 205 of `written` may have gone into the drive, and no reply since tells what it holds: until
    // one does, the link commands in the larger of the two and speeds are held to the smaller, so the
    // motor may turn slower than shown, never faster. Told.
    void Unsettled(int32_t written);
    // Start-up asked the drive for its 205 and got no value: speeds cannot be scaled to a maximum
    // that is not known, so the drive is not usable, told.
    void NotTold();
    // Usable for commanding: the last 205 the drive told can be the link's scale. Not usable, the drive
    // is still connected (its motor read, shown and stopped); only new speeds are refused, and
    // NotUsable() says why (the box told; empty while usable).
    bool Usable() const { return notUsable_.isEmpty(); }
    const QString& NotUsable() const { return notUsable_; }
    // The replies for 205 taken so far: a caller that wrote 205 sees whether one came after.
    int Replies() const { return replies_; }
    // The feedback switch: on, it writes the working MaxRPM into 415, 327, 328 and 205; whatever the
    // drive then holds in 205 is read and followed (unsettled when nothing tells it). The switch's
    // result is the feedback state at once.
    void SwitchFeedback(bool on);

    // The drive told its maximum frequency (parameter 202): false, and nothing kept, for a text that
    // is no frequency above 0.
    bool FrequencyConfirmed(const QString& text);
    // The drive told whether its speed feedback is on (parameter 100 is 1).
    void FeedbackConfirmed(bool on);
    // Before a test moves the motor: 205, 202 and 100 read from the drive, as it may have been changed
    // at its own keypad. A value that differs from the kept one moves the keeper and is told. False,
    // told, when the test must not start: a value not given, a 205 the scale cannot carry (the drive
    // is not usable), or speed feedback off (205 is then in Hz). A stop asked during the reads
    // (`stopAsked`) ends the check at once, untold.
    bool CheckBeforeMotion(const std::function<bool()>& stopAsked = {});
    // While a test runs: 205, 202 and 100 read again, as any of them may have been changed at the
    // drive's keypad. A value a reply gives moves the keeper as any reply does; whatever that tells (a
    // box, steps held or given back) goes after the handlers and waits, never from the watch that
    // asked. Returns what moved, a line each ("205 Maximum Reference: 10000 RPM, was 4000 RPM"); empty
    // when the drive holds the kept values or gave none (a value that did not come ends the reads).
    QString CheckDuringRun();
    // The motor's speed at an output frequency of the drive, in the drive's own scale (202 gives 205);
    // below 0 while 202 is not known.
    double SpeedOfFrequency(double hz) const;
    // The 205 the drive holds as its last reply told it (whole RPM); 0 before any. One the scale cannot
    // command in is not taken here.
    int32_t DriveHolds() const { return told_; }
    // The maximum reference the motor's speed is read in: the 205 the drive told last, also one the
    // scale cannot command in; else the link's scale.
    double ReadingScale() const { return refused_ > 0 ? refused_ : told_ > 0 ? told_ : scale_; }
    // The parameters whose value at the drive the keeper follows (205 and 100): the page shows it
    // beside the parameter file's, and a download that would change 100 back (switch the feedback on
    // or off again behind the feedback switch) asks first; a 205 sent is what makes the two agree.
    static bool Follows(int number) { return number == kNumber || number == kConfiguration; }
    static bool DownloadAsks(int number) { return number == kConfiguration; }
    // What the drive holds in a followed parameter as its last reply told it, when that is not
    // `fileValue`; none when they agree, the drive has not told it, or its 205 is not settled.
    std::optional<double> HeldOtherThan(int number, double fileValue) const;
    // What the page, the start-up and a download's question say beside a value of the parameter file
    // that is not the one the drive holds ("the drive holds 10000"), the drive's value in the words
    // `named` gives (its number when none); empty when HeldOtherThan gives none.
    QString HeldNote(int number, double fileValue, const std::function<QString(double)>& named = {}) const;

    int32_t Scale() const { return scale_; }
    float MaxFrequency() const { return maxFrequency_; }
    bool FeedbackOn() const { return feedbackOn_; }
    int32_t WorkingMaximum() const;
    int32_t SettingsMaximum() const { return ceiling_; }
    // The drive may hold a 205 below the link's scale (Unsettled), none once a reply told it.
    bool Settled() const { return low_ == 0; }

signals:
    // The scale or the working maximum moved.
    void changed();
    // The working maximum fell to `maximum`; sent once the fall was told, so that what follows it
    // (steps held to it) is told after.
    void fell(int32_t maximum);
    // The working maximum rose to `maximum`; sent as fell() is, so that what was held to a lower one
    // is given back after the rise was told.
    void rose(int32_t maximum);

private:
    void Tell(const QString& text, int icon);
    void Apply(int32_t scale, int32_t low = 0);
    // One read of a parameter through the link: its text, empty when none came.
    QString Read(int number);
    // Sends fell() or rose() for a move of the working maximum Apply saw, once.
    void AnnounceFall();
    // The drive told its 100 (a reply, or the switch it confirmed).
    void ConfigurationTold(double value);

    DriveLink& link_;
    int32_t ceiling_ = 0;
    int32_t scale_ = 0;
    int32_t low_ = 0;  // the smallest 205 the drive may hold, when unsettled
    int replies_ = 0;
    int32_t told_ = 0;
    float maxFrequency_ = 0;
    bool feedbackOn_ = false;
    std::optional<double> configuration_;  // the 100 the drive holds as its last reply told it
    QString notUsable_;  // why no speed can be commanded (empty: usable)
    double refused_ = 0;  // the 205 the drive told that the scale cannot command in (none above 0)
    // While a check runs, the boxes wait for its own, and go with it.
    QStringList held_;
    bool holding_ = false;
    bool fell_ = false;  // Apply lowered the working maximum; not yet announced
    bool rose_ = false;  // Apply raised it; not yet announced
    bool checking_ = false;  // a check before motion runs: a fall waits for its box
    int32_t applied_ = 0;  // the working maximum as the last move left it: a fall or rise is judged from it
};

}  // namespace drive
