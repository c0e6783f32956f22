#include "widgets/typedtext.h"

#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolTip>
#include <QValidator>

#include <utility>

namespace widgets {

namespace {

constexpr char kKept[] = "morvanelStorableKept";

int Unstorable(const QString& text) {
    int n = 0;
    for (const QChar c : text)
        if (!vb::InCp1252(c)) ++n;
    return n;
}

// The characters of the text that the files cannot hold, each once, in order (a surrogate pair whole).
QString UnstorableOf(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (vb::InCp1252(text[i])) continue;
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString one = text.mid(i, len);
        if (!out.contains(one)) out += one;
        i += len - 1;
    }
    return out;
}

// Refuses an edit that brings characters the files cannot hold. A text the box was given that holds
// some already stays acceptable, so that the box still answers Enter.
class StorableValidator : public QValidator {
public:
    explicit StorableValidator(QLineEdit* box) : QValidator(box), box_(box) {
        held_ = box->text();
        connect(box, &QLineEdit::textChanged, this, [this](const QString& t) {
            const bool given = Unstorable(t) > Unstorable(held_);
            held_ = t;
            refused_.clear();
            if (!given || !box_) return;
            // A text the program gave was judged before it was held, and the box would let the next
            // edit through unjudged: judged again as held.
            const QSignalBlocker quiet(box_.data());
            const int at = box_->cursorPosition();
            box_->setText(QString());
            box_->setText(t);
            box_->setCursorPosition(at);
        });
    }
    State validate(QString& input, int&) const override {
        if (Unstorable(input) <= Unstorable(held_)) return Acceptable;
        // Named: what came in, not what the box held already.
        const QString all = UnstorableOf(input);
        refused_.clear();
        for (qsizetype i = 0; i < all.size(); ++i) {
            const qsizetype len = all[i].isHighSurrogate() && i + 1 < all.size() ? 2 : 1;
            if (!held_.contains(all.mid(i, len))) refused_ += all.mid(i, len);
            i += len - 1;
        }
        if (refused_.isEmpty()) refused_ = all;
        return Invalid;
    }
    // What the last refusal was for; empty when it was not this validator's.
    QString TakeRefused() const { return std::exchange(refused_, QString()); }

private:
    QPointer<QLineEdit> box_;
    QString held_;
    mutable QString refused_;
};

}  // namespace

QString CodePageWord(const QString& refused) {
    return QStringLiteral("\"%1\" cannot be stored: the files hold Western European characters only.").arg(refused);
}

QString LengthWord(int width) { return QStringLiteral("At most %1 characters are kept here.").arg(width); }

void TellNotTaken(QWidget* box, const QString& word) {
    if (!box) return;
    box->setProperty("morvanelNotTaken", word);
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), word, box);
}

void KeepStorable(QLineEdit* box) {
    if (!box || box->property(kKept).toBool()) return;
    box->setProperty(kKept, true);
    if (box->validator() || qobject_cast<QAbstractSpinBox*>(box->parentWidget())) return;
    auto* validator = new StorableValidator(box);
    box->setValidator(validator);
    QObject::connect(box, &QLineEdit::inputRejected, box, [box, validator] {
        const QString refused = validator->TakeRefused();
        if (!refused.isEmpty()) TellNotTaken(box, CodePageWord(refused));
        else if (box->text().size() >= box->maxLength()) TellNotTaken(box, LengthWord(box->maxLength()));
    });
}

void KeepStorable(QPlainTextEdit* box) {
    if (!box || box->property(kKept).toBool()) return;
    box->setProperty(kKept, true);
    box->setTabChangesFocus(true);
    QPointer<QPlainTextEdit> guarded(box);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [guarded] {
        QPlainTextEdit* b = guarded.data();
        if (!b || b->isReadOnly()) return;
        const QString text = b->toPlainText();
        const QString refused = UnstorableOf(text);
        if (refused.isEmpty()) return;
        // Out within the undo step of the change that brought them, the last first.
        QTextCursor c(b->document());
        c.joinPreviousEditBlock();
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            if (vb::InCp1252(text[i])) continue;
            c.setPosition(static_cast<int>(i));
            c.setPosition(static_cast<int>(i + 1), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        c.endEditBlock();
        TellNotTaken(b, CodePageWord(refused));
    });
}

TypedTextGuard::TypedTextGuard() { qApp->installEventFilter(this); }

TypedTextGuard::~TypedTextGuard() {
    if (qApp) qApp->removeEventFilter(this);
}

bool TypedTextGuard::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress: case QEvent::InputMethod: case QEvent::FocusIn: case QEvent::ContextMenu:
    case QEvent::DragEnter: case QEvent::Drop: case QEvent::ShortcutOverride: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) break;
        // A multi-line box takes its keys itself and its menu and drops on its viewport.
        auto* plain = qobject_cast<QPlainTextEdit*>(w);
        if (!plain) {
            plain = qobject_cast<QPlainTextEdit*>(w->parentWidget());
            if (plain && plain->viewport() != w) plain = nullptr;
        }
        auto* line = qobject_cast<QLineEdit*>(w);
        if ((plain && !plain->property(kKept).toBool()) || (line && !line->property(kKept).toBool())) {
            if (dialogs::InPlatformDialog(w)) break;
            if (plain) KeepStorable(plain);
            if (line) KeepStorable(line);
        }
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace widgets
