#pragma once
// What the operator types is kept as typed or told: a box refuses the characters the program's files
// cannot hold (they are written in Windows-1252), a box that takes no more says so, and Tab moves the
// focus out of a multi-line box as it does everywhere else. The word is a tip beside the box, so the
// box keeps the focus and an edit in a list stays open.
#include <QObject>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace widgets {

// "\"Ω\" cannot be stored: the files hold Western European characters only."
QString CodePageWord(const QString& refused);
// "At most 30 characters are kept here."
QString LengthWord(int width);
// Tells beside the box what it did not take.
void TellNotTaken(QWidget* box, const QString& word);

// The box refuses characters outside Windows-1252 where they are typed, pasted or dropped, and tells
// what it refused; a line box also tells when its length limit refuses what comes. Once per box; a
// line box that checks its input otherwise already (a spin box's) is left as it is.
void KeepStorable(QLineEdit* box);
// The same for a multi-line box, whose Tab then moves the focus.
void KeepStorable(QPlainTextEdit* box);

// While it lives, every text box of the program gets KeepStorable at its first input (a key, a paste,
// a drop, a context menu), Qt's own file, font, colour and print dialogs apart.
class TypedTextGuard : public QObject {
public:
    TypedTextGuard();
    ~TypedTextGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace widgets
