#include "widgets/typedtext.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace widgets;

namespace {
// Keys typed into the box, each character (a surrogate pair whole) a key of its own, as a keyboard
// layout or an input method gives them.
void Type(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, len), Qt::NoModifier);
        i += len - 1;
    }
}

// What the box told beside it; empty when it told nothing.
QString Told() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }

struct Window {
    QWidget window;
    QLineEdit* line = new QLineEdit(&window);
    QPlainTextEdit* plain = new QPlainTextEdit(&window);
    QLineEdit* after = new QLineEdit(&window);
    Window() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(plain), static_cast<QWidget*>(after)})
            layout->addWidget(w);
        window.show();
        QToolTip::hideText();
    }
};
}  // namespace

// What is typed or pasted is taken when the files can hold it; characters they cannot are refused
// where they are typed or pasted (a line box refuses the whole paste), with a word naming them, and so is what a
// line box's length does not take.
TEST(TypedText, BoxesRefuseWhatTheFilesCannotHoldWithAWord) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> input;
        int maxLength;
        QString line, plain;  // the texts afterwards
        QString word;         // told beside the box; empty: nothing told
    };
    const auto typed = [](const QString& text) { return [text](QWidget* w) { Type(w, text); }; };
    const auto pasted = [](const QString& text) {
        return [text](QWidget* w) {
            QApplication::clipboard()->setText(text);
            if (auto* l = qobject_cast<QLineEdit*>(w)) l->paste();
            if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->paste();
        };
    };
    const QString western = QString::fromUtf8("Grüße € ™ “x” µ°");
    const Case cases[] = {
        {"Western European text", typed(western), 32767, western, western, {}},
        {"a Greek letter typed", typed(QString::fromUtf8("abΩc")), 32767, "abc", "abc", CodePageWord(QString::fromUtf8("Ω"))},
        {"a paste with two characters outside", pasted(QString::fromUtf8("x€ЖyΩЖ")), 32767, "", QString::fromUtf8("x€y"),
         CodePageWord(QString::fromUtf8("ЖΩ"))},
        {"a character beyond the basic plane", typed(QString::fromUtf8("a😀")), 32767, "a", "a",
         CodePageWord(QString::fromUtf8("😀"))},
        {"typed past the length", typed("abcdefg"), 5, "abcde", "abcdefg", LengthWord(5)},
        {"pasted past the length", pasted("abcdefg"), 5, "abcde", "abcdefg", LengthWord(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        KeepStorable(w.line);
        KeepStorable(w.plain);
        w.line->setMaxLength(c.maxLength);
        c.input(w.line);
        EXPECT_EQ(w.line->text(), c.line);
        EXPECT_EQ(Told(), c.word);
        QToolTip::hideText();
        c.input(w.plain);
        EXPECT_EQ(w.plain->toPlainText(), c.plain);
        if (c.maxLength == 32767) {
            EXPECT_EQ(Told(), c.word);
        }
    }
}

// A box given a text that holds such a character, before it is kept or after, keeps it and still
// answers Enter; only what comes in after is refused, and told for what it is.
TEST(TypedText, ATextGivenToTheBoxStaysAcceptable) {
    for (const bool keptFirst : {false, true}) {
        SCOPED_TRACE(keptFirst ? "given after the box is kept" : "given before");
        Window w;
        if (keptFirst) KeepStorable(w.line);
        w.line->setText(QString::fromUtf8("Ω1"));
        KeepStorable(w.line);
        bool entered = false;
        QObject::connect(w.line, &QLineEdit::returnPressed, [&] { entered = true; });
        QToolTip::hideText();
        Type(w.line, QString::fromUtf8("Ж"));
        EXPECT_EQ(Told(), CodePageWord(QString::fromUtf8("Ж"))) << "the held character is not named";
        QTest::keyClicks(w.line, "2");
        QTest::keyClick(w.line, Qt::Key_Return);
        EXPECT_EQ(w.line->text(), QString::fromUtf8("Ω12"));
        EXPECT_TRUE(entered);
        w.line->setMaxLength(3);
        QToolTip::hideText();
        QTest::keyClicks(w.line, "3");
        EXPECT_EQ(Told(), LengthWord(3));
    }
}

// Tab in a multi-line box moves the focus on and types nothing, with the guard as with the box kept
// by itself; the guard keeps every box of the program at its first input.
TEST(TypedText, TabMovesOnFromAMultiLineBoxAndTheGuardKeepsEveryBox) {
    for (const bool guarded : {false, true}) {
        SCOPED_TRACE(guarded ? "the guard" : "the box kept by itself");
        std::unique_ptr<TypedTextGuard> guard = guarded ? std::make_unique<TypedTextGuard>() : nullptr;
        Window w;
        if (!guarded) KeepStorable(w.plain);
        QApplication::setActiveWindow(&w.window);
        w.plain->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.plain->hasFocus(); }, 5000));
        QTest::keyClicks(w.plain, "a");
        QTest::keyClick(w.plain, Qt::Key_Tab);
        EXPECT_EQ(w.plain->toPlainText(), "a");
        EXPECT_TRUE(w.after->hasFocus());
        if (guarded) {
            Type(w.line, QString::fromUtf8("aΩ"));
            EXPECT_EQ(w.line->text(), "a");
        }
    }
}

