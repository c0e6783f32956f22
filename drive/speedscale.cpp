#include "drive/speedscale.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "drive/driveparameters.h"

#include "common/clock.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace drive {

namespace {
// The headline of a drive that cannot be used because of its speed scale.
constexpr const char* kDriveNotUsedText = "The drive is not used: speeds cannot be commanded in its scale.";
}  // namespace

int SpeedScale::Highest() {
    static const int highest = [] {
        int top = 32767;
        for (const basMorvanel::SettingsKey& k : basMorvanel::kSettingsKeys)
            if (std::strcmp(k.key, "MaxRPM") == 0) top = std::min(top, static_cast<int>(k.max));
        return top;
    }();
    return highest;
}

namespace {
// The drive keeps 205 to three decimals: within half of its last place a value is that whole number.
constexpr double kWholeTolerance = 0.0005;

bool Whole(double value) { return std::isfinite(value) && std::abs(value - std::round(value)) < kWholeTolerance; }
}  // namespace

QString SpeedScale::Refusal(double value) {
    if (Whole(value) && std::round(value) >= kLowest && std::round(value) <= Highest()) return QString();
    return QStringLiteral("%1 takes values from %2 to %3.").arg(KeyText(RowOfNumber(kNumber))).arg(kLowest).arg(Highest());
}

SpeedScale::SpeedScale(DriveLink& link, QObject* parent) : QObject(parent), link_(link) {
    link_.OnMaximumReference([this](const QString& value) { Confirmed(value); });
    // Every 100 a reply gives (the page's read, an upload, a download's echo, a test's start) sets the
    // feedback state, the link's included.
    link_.OnConfiguration([this](const QString& value) {
        if (!value.trimmed().isEmpty()) ConfigurationTold(vb::Val(value));
    });
}

SpeedScale::~SpeedScale() {
    basMorvanel::SetWorkingMaxRPMSource({});
    link_.OnMaximumReference({});
    link_.OnConfiguration({});
}

void SpeedScale::Tell(const QString& text, int icon) {
    if (holding_) {
        held_ << text;
        return;
    }
    if (tell) tell(text, icon);
    else dialogs::MsgBox(text, dialogs::vbOKOnly + icon, basMorvanel::AppTitle);
}

int32_t SpeedScale::WorkingMaximum() const { return std::min(ceiling_, low_ != 0 ? low_ : scale_); }

void SpeedScale::Apply(int32_t scale, int32_t low) {
    const int32_t before = applied_;
    const bool moved = scale != scale_ || low != low_;
    scale_ = scale;
    low_ = low;
    link_.SetMaxRPM(static_cast<int16_t>(scale_));
    applied_ = WorkingMaximum();
    if (applied_ < before) fell_ = true;
    if (applied_ > before) rose_ = true;
    if (moved || applied_ != before) emit changed();
}

void SpeedScale::AnnounceFall() {
    if (checking_) return;
    // Both may have moved since the last announcement: each goes with the maximum as it stands now.
    const bool fell = std::exchange(fell_, false);
    const bool rose = std::exchange(rose_, false);
    if (fell) emit this->fell(WorkingMaximum());
    if (rose) emit this->rose(WorkingMaximum());
}

void SpeedScale::Begin(int32_t settingsMaxRPM) {
    // The maximum worked with until now (the settings', or a scale's before), then this scale's.
    applied_ = basMorvanel::WorkingMaxRPM();
    basMorvanel::SetWorkingMaxRPMSource([this] { return WorkingMaximum(); });
    ceiling_ = settingsMaxRPM;
    scale_ = settingsMaxRPM;
    low_ = 0;
    told_ = 0;
    maxFrequency_ = 0;
    notUsable_.clear();
    refused_ = 0;
    Apply(settingsMaxRPM);
    AnnounceFall();
}

bool SpeedScale::Confirmed(const QString& text) {
    ++replies_;
    const double value = vb::Val(text);
    const QString both = QStringLiteral("The drive's maximum reference (parameter 205) is %1 RPM; MaxRPM in the settings is %2 RPM.\r\n")
                             .arg(vb::DoubleText(value))
                             .arg(ceiling_);
    if (!Refusal(value).isEmpty()) {
        // No speed can be commanded in a scale the link cannot carry: new commands are refused. The
        // drive stays connected: its motor is still read, shown and stopped.
        notUsable_ = dialogs::FailureText(
            QString::fromLatin1(kDriveNotUsedText),
            both + QStringLiteral("Set parameter 205 to %1 on the drive page and download it, or at the drive's keypad: "
                                  "the drive is used again as soon as it gives a 205 that can be used (every test's "
                                  "start reads it).")
                       .arg(ceiling_));
        // Still the drive's own reference: the motor's speed is read in it.
        refused_ = value;
        Tell(notUsable_, dialogs::vbCritical);
        return false;
    }
    notUsable_.clear();
    refused_ = 0;
    const int32_t before = WorkingMaximum();
    told_ = static_cast<int32_t>(std::round(value));
    Apply(told_);
    if (WorkingMaximum() < ceiling_ && WorkingMaximum() != before)
        Tell(both + QStringLiteral("Speeds are held to %1 RPM until the two agree.\r\n"
                                   "To make them agree, set parameter 205 to %2 on the drive page and download it, or set "
                                   "MaxRPM to %1 on the Edit Reg page and start the program again.")
                        .arg(WorkingMaximum())
                        .arg(ceiling_),
             dialogs::vbExclamation);
    AnnounceFall();
    return true;
}

void SpeedScale::NotTold() {
    notUsable_ = dialogs::FailureText(QString::fromLatin1(kDriveNotUsedText),
                                      QStringLiteral("The drive gave no value for its maximum reference (parameter 205).\r\n"
                                                     "Check the drive's connection: every test's start reads 205 again."));
    Tell(notUsable_, dialogs::vbCritical);
}

void SpeedScale::Unsettled(int32_t written) {
    const int32_t low = std::min(low_ != 0 ? low_ : scale_, written);
    const int32_t high = std::max(scale_, written);
    if (low == high) return;  // the drive holds the scale either way
    // The drive holds one of them: commanded in the larger, a speed turns the motor at most as fast as
    // shown; held to the smaller, none goes past the drive's maximum.
    Apply(high, low);
    Tell(QStringLiteral("The drive did not answer whether it took %1 RPM into parameter 205, so until 205 is read again "
                        "(Upload Group, or a restart) speeds are held to %2 RPM and may turn slower than shown.")
             .arg(written)
             .arg(WorkingMaximum()),
         dialogs::vbExclamation);
    AnnounceFall();
}

void SpeedScale::SwitchFeedback(bool on) {
    // The switch writes the working maximum; the link's scale stays the 205 the drive holds until a
    // reply tells it took the new one (a speed sent meanwhile turns the motor as shown).
    const int32_t written = WorkingMaximum();
    const int heard = replies_;
    link_.SetFeedbackRPM(static_cast<int16_t>(written));
    const bool verified = [&] {
        try {
            link_.SetFeedBackOn(on);
            return link_.WriteVerified();
        } catch (const common::VbError&) {
            return false;
        }
    }();
    if (verified) ConfigurationTold(on ? 1 : 0);
    if (!on) return;
    // 205 is read again: its reply reaches the keeper through the link, and the page says what the
    // drive holds beside its own value. The page's values are the operator's and stay as they are.
    link_.SetParameter(NumberText(kNumber));
    try {
        link_.ReadParameter();
    } catch (const common::VbError&) {
    }
    // Not confirmed and no reply for 205 since: the switch may or may not have written it.
    if (!verified && replies_ == heard) Unsettled(written);
}

bool SpeedScale::FrequencyConfirmed(const QString& text) {
    const double hz = vb::Val(text);
    if (text.trimmed().isEmpty() || !std::isfinite(hz) || hz <= 0) return false;
    const float before = maxFrequency_;
    maxFrequency_ = vb::ToSingle(hz);
    basMorvanel::MaxFrequency = maxFrequency_;
    if (maxFrequency_ != before) emit changed();
    return true;
}

void SpeedScale::FeedbackConfirmed(bool on) {
    const bool moved = on != feedbackOn_;
    feedbackOn_ = on;
    basMorvanel::DriveFeedbackOn = on;
    link_.SetFeedbackState(on);
    if (moved) emit changed();
}

void SpeedScale::ConfigurationTold(double value) {
    const bool moved = configuration_ != value;
    const bool switched = (value == 1) != feedbackOn_;
    configuration_ = value;
    FeedbackConfirmed(value == 1);
    // Another value of 100 with the feedback as it was (3 after 0): the page shows it all the same.
    if (moved && !switched) emit changed();
}

std::optional<double> SpeedScale::HeldOtherThan(int number, double fileValue) const {
    std::optional<double> held;
    if (number == kNumber && told_ > 0 && Settled()) held = static_cast<double>(told_);
    if (number == kConfiguration) held = configuration_;
    if (held && *held == fileValue) held.reset();
    return held;
}

QString SpeedScale::HeldNote(int number, double fileValue, const std::function<QString(double)>& named) const {
    const std::optional<double> held = HeldOtherThan(number, fileValue);
    if (!held) return QString();
    return QStringLiteral("the drive holds %1").arg(named ? named(*held) : vb::DoubleText(*held));
}

double SpeedScale::SpeedOfFrequency(double hz) const {
    const double scale = refused_ > 0 ? refused_ : static_cast<double>(scale_);
    if (maxFrequency_ <= 0 || scale <= 0 || !std::isfinite(hz)) return -1;
    return hz / static_cast<double>(maxFrequency_) * scale;
}

QString SpeedScale::Read(int number) {
    link_.SetParameter(NumberText(number));
    try {
        return link_.ReadParameter().trimmed();
    } catch (const common::VbError&) {
        return QString();
    }
}

bool SpeedScale::CheckBeforeMotion(const std::function<bool()>& stopAsked) {
    const auto stopped = [&] { return stopAsked && stopAsked(); };
    const int32_t scaleBefore = told_;
    const float frequencyBefore = maxFrequency_;
    const bool feedbackBefore = feedbackOn_;
    const QString key205 = KeyText(RowOfNumber(kNumber));
    const QString key202 = KeyText(RowOfNumber(202));
    const QString key100 = KeyText(RowOfNumber(100));
    // The boxes of the replies wait for this one: the operator reads one box before the motor moves.
    held_.clear();
    holding_ = true;
    checking_ = true;
    // A fall read here is announced after the check's own box: what follows it (steps held) comes
    // after the reason.
    struct Release {
        SpeedScale& s;
        ~Release() {
            s.holding_ = false;
            s.checking_ = false;
            s.AnnounceFall();
        }
    } release{*this};
    QString missing;
    const int heard = replies_;
    Read(kNumber);
    if (stopped()) return false;
    if (replies_ == heard) missing = key205;
    QString frequency;
    if (missing.isEmpty() && link_.DriveConnected()) {
        frequency = Read(202);
        if (stopped()) return false;
        if (!FrequencyConfirmed(frequency)) missing = key202;
    }
    QString configuration;
    if (missing.isEmpty() && link_.DriveConnected()) {
        configuration = Read(100);
        if (stopped()) return false;
        if (configuration.isEmpty()) missing = key100;
        else FeedbackConfirmed(vb::Val(configuration) == 1);
    }
    holding_ = false;
    const bool go = missing.isEmpty() && link_.DriveConnected() && Usable() && feedbackOn_;
    QStringList lines;
    if (!missing.isEmpty()) {
        lines << QStringLiteral("The drive gave no value for %1, so the speeds cannot be scaled as the drive scales them "
                                "and the test does not start.\r\nCheck the drive's connection, then start the test again.")
                     .arg(missing);
    } else if (link_.DriveConnected()) {
        QStringList moved;
        if (told_ != scaleBefore)
            moved << QStringLiteral("%1: %2 RPM, was %3 RPM").arg(key205).arg(told_).arg(scaleBefore);
        if (maxFrequency_ != frequencyBefore)
            moved << QStringLiteral("%1: %2 Hz, was %3 Hz").arg(key202, vb::SingleText(maxFrequency_), vb::SingleText(frequencyBefore));
        if (feedbackOn_ != feedbackBefore)
            moved << QStringLiteral("%1: %2, was %3").arg(key100, configuration, feedbackBefore ? QStringLiteral("1") : QStringLiteral("0"));
        // A test that does not start says only that, and why.
        if (!moved.isEmpty())
            lines << QStringLiteral("The drive's settings changed since they were last read:\r\n%1")
                             .arg(moved.join(QStringLiteral("\r\n"))) +
                         (go ? QStringLiteral("\r\nSpeeds are commanded and shown as the drive now holds them; the "
                                              "working maximum is %1 RPM.")
                                   .arg(WorkingMaximum())
                             : QString());
        if (!feedbackOn_)
            lines << QStringLiteral("The drive's speed feedback is off (%1 is %2): its maximum reference is then in Hz, not "
                                    "RPM, so no speed can be commanded in RPM and the test does not start.\r\nSwitch the "
                                    "drive's feedback on on the drive page, then start the test again.")
                         .arg(key100, configuration);
    }
    lines << held_;
    held_.clear();
    if (!lines.isEmpty()) Tell(lines.join(QStringLiteral("\r\n\r\n")), go ? dialogs::vbExclamation : dialogs::vbCritical);
    return go;
}

QString SpeedScale::CheckDuringRun() {
    const int32_t before = told_;
    const float frequencyBefore = maxFrequency_;
    const bool feedbackBefore = feedbackOn_;
    held_.clear();
    holding_ = true;
    checking_ = true;
    QStringList moved;
    const QString scale = Read(kNumber);
    QString frequency;
    QString configuration;
    if (!scale.isEmpty()) frequency = Read(202);
    if (!frequency.isEmpty()) {
        FrequencyConfirmed(frequency);
        configuration = Read(kConfiguration);
    }
    holding_ = false;
    checking_ = false;
    // What the replies told goes once the watch's handler and every wait have returned.
    const QStringList boxes = std::exchange(held_, {});
    if (!boxes.isEmpty() || fell_ || rose_)
        common::AfterWaits(this, [this, boxes] {
            for (const QString& box : boxes) Tell(box, dialogs::vbExclamation);
            AnnounceFall();
        });
    if (!scale.isEmpty()) {
        const double value = vb::Val(scale);
        if (!Whole(value) || std::round(value) != before)
            moved << QStringLiteral("%1: %2 RPM, was %3 RPM").arg(KeyText(RowOfNumber(kNumber)), vb::DoubleText(value)).arg(before);
    }
    if (!frequency.isEmpty() && maxFrequency_ != frequencyBefore)
        moved << QStringLiteral("%1: %2 Hz, was %3 Hz")
                     .arg(KeyText(RowOfNumber(202)), vb::SingleText(maxFrequency_), vb::SingleText(frequencyBefore));
    if (!configuration.isEmpty() && feedbackOn_ != feedbackBefore)
        moved << QStringLiteral("%1: %2, was %3")
                     .arg(KeyText(RowOfNumber(kConfiguration)), configuration, feedbackBefore ? QStringLiteral("1") : QStringLiteral("0"));
    return moved.join(QStringLiteral("\r\n"));
}

}  // namespace drive
