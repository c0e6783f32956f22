#include "checkinfo/textlimit.h"

#include "widgets/typedtext.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace checkinfo {

namespace {
int StoredUnits(QChar c) { return c == QLatin1Char('\n') ? 2 : 1; }

// Removes [from, to) of the box's text, within the undo step of the change that made it too long.
void Remove(QPlainTextEdit* box, int from, int to)
{
    if (to <= from)
        return;
    QTextCursor c(box->document());
    c.joinPreviousEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.endEditBlock();
}

// How far back from `to` (not before `floor`) the text must be cut to shed `over` stored characters;
// never between the halves of a surrogate pair.
int CutFrom(const QString& t, int floor, int to, int& over)
{
    int from = to;
    while (over > 0 && from > floor) {
        --from;
        over -= StoredUnits(t[from]);
    }
    if (from > 0 && from < t.size() && t[from].isLowSurrogate() && t[from - 1].isHighSurrogate())
        over -= StoredUnits(t[--from]);
    return from;
}
}  // namespace

int StoredLength(const QString& text)
{
    int n = 0;
    for (const QChar c : text)
        n += StoredUnits(c);
    return n;
}

void LimitStoredLength(QPlainTextEdit* box, int width)
{
    if (!box)
        return;
    // What came in is told by the text before the change and after it: the document's own report of
    // a change can be wider than the insertion (at the start of the text it spans the whole first
    // block), and what does not fit must come out of what came in, never out of what was there.
    struct Change {
        QString before;
        bool trimming = false;
    };
    auto change = std::make_shared<Change>();
    QPointer<QPlainTextEdit> guarded(box);
    auto trim = [guarded, width, change] {
        QPlainTextEdit* b = guarded.data();
        if (!b || change->trimming)
            return;
        const QString t = b->toPlainText();
        int over = StoredLength(t) - width;
        if (over > 0) {
            change->trimming = true;
            const QString& was = change->before;
            const int common = static_cast<int>(std::min(was.size(), t.size()));
            int start = 0;
            while (start < common && was[start] == t[start])
                ++start;
            if (start > 0 && start < t.size() && t[start].isLowSurrogate())
                --start;  // a pair is cut whole
            int tail = 0;
            while (tail < common - start && was[was.size() - 1 - tail] == t[t.size() - 1 - tail])
                ++tail;
            const int end = static_cast<int>(t.size()) - tail;
            Remove(b, CutFrom(t, start, end, over), end);
            widgets::TellNotTaken(b, widgets::LengthWord(width));
            if (over > 0) {
                // More than the change brought (a narrower limit, text set before): the end goes.
                const QString rest = b->toPlainText();
                const int size = static_cast<int>(rest.size());
                Remove(b, CutFrom(rest, 0, size, over), size);
            }
            change->trimming = false;
        }
        change->before = b->toPlainText();
    };
    QObject::connect(box, &QPlainTextEdit::textChanged, box, trim);
    trim();
}

}  // namespace checkinfo
