#include "checkinfo/textlimit.h"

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
    // Where the last change put its text: what does not fit is dropped from its end.
    struct Change {
        int pos = 0;
        int added = 0;
        bool trimming = false;
    };
    auto change = std::make_shared<Change>();
    QPointer<QPlainTextEdit> guarded(box);
    QObject::connect(box->document(), &QTextDocument::contentsChange, box, [change](int pos, int, int added) {
        change->pos = pos;
        change->added = added;
    });
    auto trim = [guarded, width, change] {
        QPlainTextEdit* b = guarded.data();
        if (!b || change->trimming)
            return;
        const QString t = b->toPlainText();
        int over = StoredLength(t) - width;
        if (over <= 0)
            return;
        change->trimming = true;
        const int end = std::clamp(change->pos + change->added, 0, static_cast<int>(t.size()));
        const int start = std::clamp(change->pos, 0, end);
        const int from = CutFrom(t, start, end, over);
        Remove(b, from, end);
        if (over > 0) {
            // More than the change brought (a narrower limit, text set before): the end goes.
            const QString rest = b->toPlainText();
            const int size = static_cast<int>(rest.size());
            Remove(b, CutFrom(rest, 0, size, over), size);
        }
        change->trimming = false;
    };
    QObject::connect(box, &QPlainTextEdit::textChanged, box, trim);
    change->pos = 0;
    change->added = static_cast<int>(box->toPlainText().size());
    trim();
}

}  // namespace checkinfo
