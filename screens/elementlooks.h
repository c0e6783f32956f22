#pragma once
// The look each kind of display element is built with: one table that the pool's elements are made
// from and a new item's record takes its values from, so nothing is built to be read.
#include "common/olecolor.h"
#include "platform/display/car.h"
#include "platform/display/strip.h"
#include "records/controlinfo.h"

#include <QString>

#include <cstdint>

namespace screens::looks {

// A gauge: its caption and unit, its scale with the warning and danger limits, its tick step.
struct Gauge {
    QString caption, unit;
    int scaleMin, warning, danger, scaleMax, tickStep;
    uint32_t back;
    int gaugeType;
    bool showWarning, showDanger;
};
inline const Gauge kGauge{QStringLiteral("RPM"), QStringLiteral("x 100"), 0, 70, 90, 100, 10, common::SysButtonFace,
                          display::Car::kDefaultGaugeType, display::Car::kDefaultShowWarning,
                          display::Car::kDefaultShowDanger};

// A value (Text) and a label: their words, font and colours.
struct Words {
    QString caption, font;
    double pointSize;
    uint32_t fore, back;
};
inline const Words kText{QStringLiteral("0"), QStringLiteral("Courier New"), 15.75, common::SysButtonText, common::SysButtonFace};
inline const Words kLabel{QStringLiteral("10000"), QStringLiteral("Courier New"), 15.75, common::SysButtonText,
                          common::SysButtonFace};
// The tag a value carries, which a new value's description is.
inline const QString kTextTag = QStringLiteral("Text");

// A read-out: its digits' colour on black.
struct Readout {
    uint32_t digits, back;
    int digitCount;
};
inline constexpr Readout kLCD{0x00FF00, 0x000000, 5};
inline constexpr Readout kLED{0x0000FF, 0x000000, 5};
inline const Readout& ReadoutOf(records::ControlKind kind) { return kind == records::ControlKind::LED ? kLED : kLCD; }

// A bar: its colours, its orientation and its style by kind (Prog1, Prog2, Prog3).
struct Bar {
    int appearance;
    uint32_t back, flood, fore;
    int orientation;
};
inline constexpr Bar kBar{1, common::SysButtonFace, common::SysHighlight, common::SysHighlightText, 0};
inline int BarStyle(records::ControlKind kind) {
    return kind == records::ControlKind::Prog1 ? 1 : (kind == records::ControlKind::Prog3 ? 2 : 0);
}

// A strip chart: its caption; its grid and tics are the chart's own defaults.
inline const QString kStripCaption = QStringLiteral("Morvanel Strip Chart");

}  // namespace screens::looks
