/*
 * Creates and places the widgets of the property pages and turns typed text into numbers. The Add
 * helpers give each widget a parent, which then owns it, and place it through PlaceTwips. Number
 * parsing runs in two stages: the text becomes a double, then a range check narrows it to the
 * target type, and an empty optional reports failure, so callers must test the result before using
 * it.
 */
#include "screens/properties/pagekit.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"
#include "screens/livedisplay.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <limits>

namespace screens::properties {

namespace {
using common::Px;

// For integer types only: numeric_limits<T>::min() is the lowest value of an integer but the
// smallest positive value of a float.
template <typename T>
std::optional<T> Fit(double v) {
    // Rounding comes before the range check: for a 16-bit target 32767.4 becomes 32767 and fits,
    // while 32767.5 becomes 32768 and is refused.
    const double r = vb::RoundHalfEven(v);
    // The check must precede the cast, which is undefined for values out of range. NaN would pass
    // both comparisons, hence isfinite.
    if (!std::isfinite(r) || r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(r);
}
}  // namespace

// Position and size are converted separately, so equal widths in twips give equal widths in pixels
// wherever the widget stands.
void PlaceTwips(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

QLabel* AddCaption(QWidget* parent, const QString& text, double left, double top, double width, double height) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTwips(l, left, top, width, height);
    return l;
}

QLabel* AddAlarmNote(QWidget* parent, double left, double top, double width) {
    auto* l = new QLabel(QStringLiteral("Alarm actions do not act during a valve-train test."), parent);
    l->setObjectName(QStringLiteral("lblAlarmNote"));
    PlaceTwips(l, left, top, width, 225);
    return l;
}

QLineEdit* AddTextBox(QWidget* parent, double left, double top, double width, double height) {
    auto* e = new QLineEdit(parent);
    PlaceTwips(e, left, top, width, height);
    return e;
}

QLineEdit* AddFieldBox(QWidget* parent, const records::FixedField& field, double left, double top, double width,
                       double height) {
    QLineEdit* e = AddTextBox(parent, left, top, width, height);
    // The limit holds for setText as well: 120 characters set on a field of 100 leave the first
    // 100.
    e->setMaxLength(field.Width());
    return e;
}

const records::ControlInfo& BlankRecord() {
    // Built on the first call and kept until the program ends, so references to its fields stay
    // valid.
    static const records::ControlInfo blank;
    return blank;
}

QComboBox* AddList(QWidget* parent, const QStringList& items, double left, double top, double width, double height) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    // A combo box selects its first entry when items are added to an empty list; this undoes that.
    c->setCurrentIndex(-1);
    PlaceTwips(c, left, top, width, height);
    return c;
}

QPushButton* AddButton(QWidget* parent, const QString& caption, double left, double top, double width, double height) {
    auto* b = new QPushButton(caption, parent);
    // Push buttons in a dialog are auto-default, so Enter in a text box could otherwise click one
    // of them.
    b->setAutoDefault(false);
    b->setDefault(false);
    PlaceTwips(b, left, top, width, height);
    return b;
}

void RefillList(QComboBox* list, const QStringList& items) {
    // Clearing drops the selection, so listeners to currentIndexChanged may see -1 before the new
    // first entry. With no items the index stays -1.
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(0);
}

ColorBox::ColorBox(QWidget* parent, double left, double top, double size) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    // Without this a child widget does not paint the palette's Window colour, and SetColor would
    // show nothing.
    setAutoFillBackground(true);
    PlaceTwips(this, left, top, size, size);
    SetColor(color_);
}

// Emits no signal, so the caller has to refresh whatever depends on the colour.
void ColorBox::SetColor(uint32_t ole) {
    color_ = ole;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, common::OleToQColor(ole));
    setPalette(pal);
}

// Reports on the press, not on the release.
void ColorBox::mousePressEvent(QMouseEvent* e) {
    QFrame::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) emit clicked();
}

void ColorBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt's default handler passes a double-click on to mousePressEvent, so clicked is emitted
    // again before doubleClicked.
    QFrame::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

std::optional<uint32_t> ChooseColour(const ColorBox& box) {
    uint32_t ole = box.Color();
    // ole goes in as the starting colour and comes back as the choice, so it is compared with the
    // box only after the dialog has run.
    if (!dialogs::ChooseColor(ole) || ole == box.Color()) return std::nullopt;
    return ole;
}

// Text after the number is ignored: "12 psi" gives 12, where WholeLong gives nothing. "2.5" gives
// 2 and "3.5" gives 4.
std::optional<int32_t> LeadingLong(const QString& text) { return Fit<int32_t>(vb::Val(text)); }

namespace {
// Digits with an optional sign, point and exponent, blanks around them allowed: no word ("True"), no
// hexadecimal ("&H10") is a number to type into a field.
std::optional<double> WholeNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // C locale: "." only
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

std::optional<int32_t> WholeLong(const QString& text) {
    const auto v = WholeNumber(text);
    return v ? Fit<int32_t>(*v) : std::nullopt;
}

std::optional<int16_t> WholeInteger(const QString& text) {
    const auto v = WholeNumber(text);
    return v ? Fit<int16_t>(*v) : std::nullopt;
}

std::optional<float> WholeSingle(const QString& text) {
    const auto v = WholeNumber(text);
    // The limits of a float are symmetric, so one test on the absolute value covers both ends. The
    // fraction is kept, unlike in the integer readers.
    if (!v || std::abs(*v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*v);
}

QString InvalidValueMessage(const QString& field, const QString& text) {
    // The two-argument arg fills both places in one pass, so a "%1" typed by the user stays as
    // typed.
    return QStringLiteral("%1 \"%2\" is not a valid value.").arg(field, text);
}

// Reports the first problem found. With Low Value 0, Low Alarm 20 and High Alarm 10 the second
// test answers. DeadActionBand is asked only once the limits are in order; equal neighbours get
// that far.
QString UnreachableBandMessage(const records::ControlInfo& r) {
    QString wrong;
    if (r.LowAlarm < r.LowValue)
        wrong = QStringLiteral("Low Alarm %1 is below Low Value %2.").arg(r.LowAlarm).arg(r.LowValue);
    else if (r.LowAlarm > r.HighAlarm)
        wrong = QStringLiteral("Low Alarm %1 is above High Alarm %2.").arg(r.LowAlarm).arg(r.HighAlarm);
    else if (r.HighAlarm > r.HighValue)
        wrong = QStringLiteral("High Alarm %1 is above High Value %2.").arg(r.HighAlarm).arg(r.HighValue);
    else if (const auto band = DeadActionBand(r))
        wrong = DeadBandText(*band);
    if (wrong.isEmpty()) return wrong;
    return wrong + QStringLiteral("\r\nA band could never be reached, nor its action taken. The alarms must lie from Low Value "
                                  "to High Value, Low Alarm not above High Alarm, and a band with an action must hold a value.");
}

}  // namespace screens::properties
