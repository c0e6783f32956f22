#pragma once
// The rule of every Line Width box: the graphs draw whole pixels from 1 to kMaxLineWidth. Anything
// else typed is refused with one message, and the box shows the stored width again.
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace widgets {

inline constexpr int kMaxLineWidth = 10;

// The width a box's text names, or nothing when it names none the graphs draw.
std::optional<int16_t> LineWidthOf(const QString& text);

// "Line Width takes a whole number of pixels from 1 to 10."
QString LineWidthRefusal();

// Puts the stored width back into the box (while `filling` is set, so its own change handlers keep
// still) and tells the operator why the text was refused.
void RefuseLineWidth(QLineEdit* box, int16_t stored, bool& filling);

}  // namespace widgets
