#include "drive/speedscale.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "drive/driveparameters.h"

#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

QString SpeedScale::Refusal(double value) {
    if (std::isfinite(value) && vb::RoundHalfEven(value) >= kLowest && vb::RoundHalfEven(value) <= Highest())
        return QString();
    return QStringLiteral("%1 takes values from %2 to %3.").arg(KeyText(RowOfNumber(kNumber))).arg(kLowest).arg(Highest());
}

SpeedScale::SpeedScale(DriveLink& link, QObject* parent) : QObject(parent), link_(link) {
    link_.OnMaximumReference([this](const QString& value) { Confirmed(value); });
}

SpeedScale::~SpeedScale() { link_.OnMaximumReference({}); }

void SpeedScale::Tell(const QString& text, int icon) {
    if (tell) tell(text, icon);
    else dialogs::MsgBox(text, dialogs::vbOKOnly + icon, basMorvanel::AppTitle);
}

int32_t SpeedScale::WorkingMaximum() const { return std::min(ceiling_, low_ != 0 ? low_ : scale_); }

void SpeedScale::Apply(int32_t scale, int32_t low) {
    const int32_t before = basMorvanel::MaxRPM;
    const bool moved = scale != scale_ || low != low_;
    scale_ = scale;
    low_ = low;
    link_.SetMaxRPM(static_cast<int16_t>(scale_));
    basMorvanel::MaxRPM = WorkingMaximum();
    if (moved || basMorvanel::MaxRPM != before) emit changed();
}

void SpeedScale::Begin(int32_t settingsMaxRPM) {
    ceiling_ = settingsMaxRPM;
    scale_ = settingsMaxRPM;
    low_ = 0;
    Apply(settingsMaxRPM);
}

bool SpeedScale::Confirmed(const QString& text) {
    ++replies_;
    const double value = vb::RoundHalfEven(vb::Val(text));
    const QString both = QStringLiteral("The drive's maximum reference (parameter 205) is %1 RPM; MaxRPM in the settings is %2 RPM.\r\n")
                             .arg(vb::DoubleText(value))
                             .arg(ceiling_);
    if (!Refusal(value).isEmpty()) {
        // No speed can be commanded in a scale the link cannot carry: the drive is not used.
        basMorvanel::DriveHookedUp = false;
        link_.SetDriveConnected(false);
        Tell(dialogs::FailureText(QString::fromLatin1(kDriveNotUsedText),
                                  both + QStringLiteral("Set parameter 205 at the drive to %1, then start the program again.").arg(ceiling_)),
             dialogs::vbCritical);
        return false;
    }
    const int32_t before = basMorvanel::MaxRPM;
    Apply(static_cast<int32_t>(value));
    if (basMorvanel::MaxRPM < ceiling_ && basMorvanel::MaxRPM != before)
        Tell(both + QStringLiteral("Speeds are held to %1 RPM until the two agree.\r\n"
                                   "To make them agree, set parameter 205 to %2 on the drive page and download it, or set "
                                   "MaxRPM to %1 on the Edit Reg page and start the program again.")
                        .arg(basMorvanel::MaxRPM)
                        .arg(ceiling_),
             dialogs::vbExclamation);
    return true;
}

void SpeedScale::NotTold() {
    basMorvanel::DriveHookedUp = false;
    link_.SetDriveConnected(false);
    Tell(dialogs::FailureText(QString::fromLatin1(kDriveNotUsedText),
                              QStringLiteral("The drive gave no value for its maximum reference (parameter 205).\r\n"
                                             "Check the drive's connection, then start the program again.")),
         dialogs::vbCritical);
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
    if (!on) return;
    // The page shows what the drive holds now; the read of 205 reaches the keeper through the link.
    bool moved = false;
    for (int number : {415, 327, 328, kNumber}) {
        link_.SetParameter(NumberText(number));
        QString text;
        try {
            text = link_.ReadParameter();
        } catch (const common::VbError&) {
        }
        if (text.isEmpty()) continue;
        const int row = RowOfNumber(number);
        const double before = basMorvanel::CurrentDriveParameters.Value(row);
        try {
            if (number != kNumber || Refusal(vb::Val(text)).isEmpty()) basMorvanel::CurrentDriveParameters.StoreText(row, text);
        } catch (const common::VbError&) {
        }
        moved = moved || basMorvanel::CurrentDriveParameters.Value(row) != before;
    }
    if (moved) basMorvanel::DriveParamsChanged = true;
    // Not confirmed and no reply for 205 since: the switch may or may not have written it.
    if (!verified && replies_ == heard) Unsettled(written);
    if (moved) emit changed();
}

}  // namespace drive
