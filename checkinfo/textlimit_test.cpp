#include "checkinfo/textlimit.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <gtest/gtest.h>

using checkinfo::LimitStoredLength;

// What does not fit is cut from what came in, wherever it goes in, and one undo takes it back.
TEST(TextLimit, APasteThatDoesNotFitLosesItsOwnEndNeverTheTextThatWasThere)
{
    const QString a25(25, QLatin1Char('a'));
    struct Case {
        const char* what;
        QString text;
        int from, to;  // the selection the paste replaces (a cursor when equal)
        QString paste;
        QString expected;
    };
    const Case cases[] = {
        {"at the start", a25, 0, 0, QString(10, 'P'), QString(5, 'P') + a25},
        {"in the middle", a25, 10, 10, QString(10, 'P'), QString(10, 'a') + QString(5, 'P') + QString(15, 'a')},
        {"at the end", a25, 25, 25, QString(10, 'P'), a25 + QString(5, 'P')},
        {"at the start, a line break counting two", a25, 0, 0, "P\nPPP", "P\nPP" + a25},
        {"at the start, over a line break", "a\n" + QString(22, 'a'), 0, 0, QString(10, 'P'), QString(5, 'P') + "a\n" + QString(22, 'a')},
        {"over a selection at the start", "b" + QString(24, 'a'), 0, 1, QString(10, 'P'), QString(6, 'P') + QString(24, 'a')},
        {"over the whole text", a25, 0, 25, QString(40, 'P'), QString(30, 'P')},
        {"the same letters at the start", a25, 0, 0, QString(10, 'a'), QString(30, 'a')},
    };
    for (const Case& c : cases) {
        QPlainTextEdit box;
        LimitStoredLength(&box, 30);
        box.setPlainText(c.text);
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        box.setTextCursor(cursor);
        QApplication::clipboard()->setText(c.paste);
        box.paste();
        EXPECT_EQ(box.toPlainText(), c.expected) << c.what;
        box.undo();
        EXPECT_EQ(box.toPlainText(), c.text) << c.what << ": undo";
    }
}

// A character outside the basic plane takes two units; a cut that would fall between them takes the
// whole character, so no half of it stays in the text.
TEST(TextLimit, ACutNeverSplitsACharacterOutsideTheBasicPlane)
{
    const QString a25(25, QLatin1Char('a'));
    const QString face = QString::fromUcs4(U"\U0001F600");
    ASSERT_EQ(face.size(), 2);
    struct Case {
        const char* what;
        int at;
        QString expected;
    };
    // "PPPP" and the face bring 6 units to 25: one too many, and the cut would fall inside the face.
    const Case cases[] = {
        {"at the end", 25, a25 + "PPPP"},
        {"in the middle", 10, QString(10, 'a') + "PPPP" + QString(15, 'a')},
    };
    for (const Case& c : cases) {
        QPlainTextEdit box;
        LimitStoredLength(&box, 30);
        box.setPlainText(a25);
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(c.at);
        box.setTextCursor(cursor);
        QApplication::clipboard()->setText("PPPP" + face);
        box.paste();
        const QString t = box.toPlainText();
        EXPECT_EQ(t, c.expected) << c.what;
        for (const QChar ch : t)
            EXPECT_FALSE(ch.isSurrogate()) << c.what << ": half a character left";
    }
}
