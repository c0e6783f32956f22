#pragma once
// Texts that do not fit their controls: every shown label, button, check box, radio button, group box
// title, list column header, tree row and tool button of a window, measured with the control's own
// font against the space its style gives the text, in width and (labels, buttons, tool buttons) in
// height down to the descenders; label texts drawn over a control beside them; and the height every
// input box (line edits, also inside spin and combo boxes, and text areas) gives a line of text
// inside its frame and its parents. An input box of a kind it cannot measure is reported too.
#include <QString>
#include <QStringList>

class QWidget;

namespace widgetfit {

// One line per text that does not fit: "<window>: <class> <objectName> \"<text>\": text W px, space S px"
// (or "... text height H px, space S px", "... text over <control> by N px", "... input not measured:").
// Tab pages are looked at one by one.
QStringList Misfits(QWidget* window, const QString& windowName);

}  // namespace widgetfit
