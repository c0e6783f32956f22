#pragma once
// Building blocks of the properties pages: widgets placed in twips, colour boxes, and the number
// conversions the pages share.
#include "records/controlinfo.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace screens::properties {

// Moves and sizes a widget by twips within its parent.
void PlaceTwips(QWidget* w, double left, double top, double width, double height);
// A right-aligned caption.
QLabel* AddCaption(QWidget* parent, const QString& text, double left, double top, double width, double height = 225);
QLineEdit* AddTextBox(QWidget* parent, double left, double top, double width, double height = 285);
// The line beside an item's alarm bands: what the bands' actions leave alone.
QLabel* AddAlarmNote(QWidget* parent, double left, double top, double width);
// A text box for a text field of the record: it takes no more characters than the field stores, so
// nothing typed is cut at Apply.
QLineEdit* AddFieldBox(QWidget* parent, const records::FixedField& field, double left, double top, double width,
                       double height = 285);
// A record as made, for the widths of its text fields.
const records::ControlInfo& BlankRecord();
// A drop-down list holding the texts; nothing selected.
QComboBox* AddList(QWidget* parent, const QStringList& items, double left, double top, double width, double height = 315);
QPushButton* AddButton(QWidget* parent, const QString& caption, double left, double top, double width, double height);
// Refills a list with the texts and selects the first.
void RefillList(QComboBox* list, const QStringList& items);

// A small box showing a colour (an OLE colour) as its background; it reports clicks and double-clicks.
class ColorBox : public QFrame {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent, double left = 0, double top = 0, double size = 330);
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t ole);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    uint32_t color_ = 0xFFFFFF;
};

// The common colour dialog, opened on the box's colour: the colour chosen, or nothing when it was
// cancelled or gave the box's own colour back.
std::optional<uint32_t> ChooseColour(const ColorBox& box);

// The number a text begins with (0 when none), rounded half to even; nothing when it does not fit a Long.
std::optional<int32_t> LeadingLong(const QString& text);
// The whole text as a number (blanks around it allowed), rounded half to even to a Long; nothing when the
// text is not a number or the number does not fit.
std::optional<int32_t> WholeLong(const QString& text);
// The whole text as a number, rounded half to even to an Integer; nothing when the text is not a number
// or the number does not fit.
std::optional<int16_t> WholeInteger(const QString& text);
// The whole text as a number a Single holds; nothing when the text is not a number or lies beyond a Single.
std::optional<float> WholeSingle(const QString& text);
// The message shown when a field holds a value Apply cannot store.
QString InvalidValueMessage(const QString& field, const QString& text);
// The message shown when the limits of the record as the page would store it leave a band that can
// never be reached (the live display takes a value into the highest band whose lower edge it reaches):
// the alarms must lie from the low value to the high value, the low alarm not above the high alarm,
// and a band with an action must hold a value. Empty when every band can be reached.
QString UnreachableBandMessage(const records::ControlInfo& r);

}  // namespace screens::properties
