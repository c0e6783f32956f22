#pragma once
// The rule of every Line Width box: the graphs draw whole pixels from 1 to kMaxLineWidth. Anything
// else typed is refused with one message, and the box shows the stored width again.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;

namespace widgets {

inline constexpr int kMaxLineWidth = 10;

// The width a box's text names, or nothing when it names none the graphs draw.
std::optional<int16_t> LineWidthOf(const QString& text);

// "Line Width takes a whole number of pixels from 1 to 10."
QString LineWidthRefusal();

// Puts the stored width back into the box and tells the operator why the text was refused.
void RefuseLineWidth(QLineEdit* box, int16_t stored);

// Wires a Line Width box whose width is taken when the entry ends. stored() gives the width in force,
// or nothing while the box stands for no width (no file open): the box is then left alone. Only the
// operator's keys and the end of an entry are heard, so the program's own writes pass. A keystroke
// that leaves a text naming no width (letters, 0, 11, 2.5) is refused at once. Enter or the focus
// leaving hands a changed width to take(); any other text left in the box (an empty one) is refused
// at Enter and quietly replaced by the width in force when the focus leaves, so a click elsewhere (a
// page change) is never held up by a message.
void ConnectLineWidthBox(QLineEdit* box, std::function<std::optional<int16_t>()> stored,
                         std::function<void(int16_t)> take);

}  // namespace widgets
