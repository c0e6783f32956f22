/*
 * Runs WrapText over a table of texts and widths, with a character count standing in for the
 * measuring of real print.
 */
#include "reports/textwrap.h"

#include <gtest/gtest.h>

using reports::WrapText;

// Lines of at most `width` characters, as a column `width` characters wide measures them.
TEST(WrapText, BreaksWhereTheNextWordWouldNotFit) {
    struct Case {
        const char* name;
        QString text;
        int width;
        QStringList lines;
    };
    // The count is taken on the trimmed line: "abc def " has 8 characters but measures 7, so it
    // fills a width of 7 and keeps its blank.
    const Case cases[] = {
        {"fits exactly, blanks after it", "abc def ", 7, {"abc def "}},
        {"two words fill the line exactly", "abc def ghi", 7, {"abc def ", "ghi"}},
        {"one more character wraps", "abc defg hi", 7, {"abc ", "defg hi"}},
        {"blanks stay with the word before them", "ab   cd", 4, {"ab   ", "cd"}},
        {"a word wider than the line is broken at the edge", "abcdefghij xy", 4, {"abcd", "efgh", "ij ", "xy"}},
        {"line breaks of every kind", "a\r\nb\rc\nd", 10, {"a", "b", "c", "d"}},
        {"a NUL reads as a blank", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), 2, {"ab ", "cd"}},
        {"empty text", "", 5, {""}},
    };
    for (const Case& c : cases) {
        const int width = c.width;
        const QStringList lines = WrapText(c.text, [width](const QString& line) { return line.size() <= width; });
        // The bars in the message mark where each line ends, so a blank kept or lost there can be
        // seen.
        EXPECT_EQ(lines, c.lines) << c.name << ": " << lines.join('|').toStdString();
    }
}
