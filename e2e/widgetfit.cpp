#include "e2e/widgetfit.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace widgetfit {

namespace {

// The widest line of a text as drawn in the font; '&' marks a mnemonic where `mnemonic` is set.
int TextWidth(const QFontMetrics& fm, QString text, bool mnemonic) {
    if (mnemonic) text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The height a text of one or more lines takes in the font, from the top of its first line's
// ascent to the bottom of its last line's descenders.
int TextHeight(const QFontMetrics& fm, const QString& text) {
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    return fm.ascent() + fm.descent() + (lines - 1) * fm.lineSpacing();
}

QString Name(const QWidget* w) {
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) n += QLatin1Char(' ') + w->objectName();
    return n;
}

class Checker {
public:
    Checker(QWidget* window, QString windowName) : window_(window), windowName_(std::move(windowName)) {}

    void CheckShown() {
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            if (w->window() != window_ || !w->isVisibleTo(window_)) continue;
            if (auto* l = qobject_cast<QLabel*>(w)) Label(l);
            else if (auto* b = qobject_cast<QPushButton*>(w)) Button(b, QStyle::SE_PushButtonContents);
            else if (auto* c = qobject_cast<QCheckBox*>(w)) Button(c, QStyle::SE_CheckBoxContents);
            else if (auto* r = qobject_cast<QRadioButton*>(w)) Button(r, QStyle::SE_RadioButtonContents);
            else if (auto* t = qobject_cast<QToolButton*>(w)) Tool(t);
            else if (auto* g = qobject_cast<QGroupBox*>(w)) Group(g);
            else if (auto* h = qobject_cast<QHeaderView*>(w)) Header(h);
            else if (auto* b = qobject_cast<QComboBox*>(w)) Combo(b);
            // Every box the operator types into, whatever holds it (a spin box, an editable list).
            if (auto* e = qobject_cast<QLineEdit*>(w)) Input(e);
            else if (auto* a = qobject_cast<QAbstractScrollArea*>(w); a && (qobject_cast<QTextEdit*>(a) || qobject_cast<QPlainTextEdit*>(a)))
                TextArea(a);
            else if (w->testAttribute(Qt::WA_InputMethodEnabled) && !Measured(w)) Unchecked(w);
            // Folder names are the file system's, scrolled sideways in their tree.
            if (auto* v = qobject_cast<QTreeView*>(w); v && !w->inherits("display::FolderTreeview")) Rows(v);
        }
    }
    QStringList Found() const { return found_; }

private:
    void Report(const QWidget* w, const QString& text, int need, int space, const QString& what = QStringLiteral("text")) {
        QString line = need < 0 ? QStringLiteral("%1: %2 \"%3\": %4").arg(windowName_, Name(w), text, what)
                                : QStringLiteral("%1: %2 \"%3\": %4 %5 px").arg(windowName_, Name(w), text, what).arg(need);
        if (space >= 0) line += QStringLiteral(", space %1 px").arg(space);
        if (!found_.contains(line)) found_.append(line);
    }

    void Label(QLabel* l) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return;
        // A file path can be longer than any box; such a label shows it whole in its tool tip.
        if (l->toolTip() == l->text()) return;
        const int space = l->contentsRect().width() - 2 * l->margin();
        const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            if (need > l->height()) Report(l, l->text(), need, l->height(), QStringLiteral("text height"));
            return;
        }
        int need = 0;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            need = static_cast<int>(std::ceil(doc.idealWidth()));
        } else {
            need = TextWidth(l->fontMetrics(), l->text(), l->buddy() != nullptr);
        }
        if (need > space) Report(l, l->text(), need, space);
        else OverSibling(l, need);
        const int needHeight = rich ? 0 : TextHeight(l->fontMetrics(), l->text());
        const int spaceHeight = l->contentsRect().height() - 2 * l->margin();
        if (needHeight > spaceHeight) Report(l, l->text(), needHeight, spaceHeight, QStringLiteral("text height"));
    }

    // A text that fits its label but is drawn over a control beside it (a label wider than its place
    // reaching under the next control).
    void OverSibling(QLabel* l, int need) {
        const QRect box = l->contentsRect();
        const Qt::Alignment h = QStyle::visualAlignment(l->layoutDirection(), l->alignment()) & Qt::AlignHorizontal_Mask;
        const int left = h & Qt::AlignRight ? box.right() + 1 - need : h & Qt::AlignHCenter ? box.center().x() - need / 2 : box.left();
        const int lines = static_cast<int>(l->text().count(QLatin1Char('\n'))) + 1;
        const int height = std::min(box.height(), l->fontMetrics().height() * lines);
        const int top = l->alignment() & Qt::AlignTop ? box.top() : l->alignment() & Qt::AlignBottom ? box.bottom() + 1 - height : box.center().y() - height / 2;
        const QRect text = QRect(left, top, need, height).translated(l->pos());
        if (!l->parentWidget()) return;
        // A text reaching past its parent's edge is cut there.
        const QRect parent = l->parentWidget()->rect();
        const int cut = std::max(parent.left() - text.left(), text.right() - parent.right());
        if (cut > 1) Report(l, l->text(), cut, -1, QStringLiteral("text cut at its parent's edge by"));
        for (QWidget* other : l->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == l || !other->isVisibleTo(window_) || other->isWindow() || qobject_cast<QLabel*>(other)) continue;
            const QRect overlap = text.intersected(other->geometry());
            // A pixel of glyph bearing is no overlap.
            if (overlap.width() > 1 && overlap.height() > 1)
                Report(l, l->text(), overlap.width(), -1, QStringLiteral("text over ") + Name(other) + QStringLiteral(" by"));
        }
    }

    // The height a box gives its line of text, inside its frame and text margins and inside what its
    // parents leave visible, against the line with its descenders.
    void Input(QLineEdit* e) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        QRect box = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        box = box.marginsRemoved(e->textMargins());
        const int space = std::min(box.height(), VisibleHeight(e));
        const int need = TextHeight(e->fontMetrics(), QStringLiteral("0"));
        const QString shown = e->text().isEmpty() ? e->placeholderText() : e->text();
        if (need > space) Report(e, shown, need, space, QStringLiteral("text height"));
    }

    // A text area shows at least one whole line.
    void TextArea(QAbstractScrollArea* a) {
        const int space = std::min(a->viewport()->height(), VisibleHeight(a));
        const int need = TextHeight(a->fontMetrics(), QStringLiteral("0"));
        if (need > space) Report(a, QString(), need, space, QStringLiteral("text height"));
    }

    // Held by a box measured through its parts: a spin box or a list by its line edit, a text
    // area's viewport by the area.
    static bool Measured(const QWidget* w) {
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)) return true;
        // Lists and their headers by their rows and columns; a cell's editor is a line edit.
        if (qobject_cast<const QAbstractItemView*>(w)) return true;
        const QWidget* p = w->parentWidget();
        return p && (qobject_cast<const QTextEdit*>(p) || qobject_cast<const QPlainTextEdit*>(p) ||
                     qobject_cast<const QAbstractItemView*>(p));
    }

    // A kind of input box this walk has no measure for is told, not passed over.
    void Unchecked(const QWidget* w) { Report(w, QString(), -1, -1, QStringLiteral("input not measured:")); }

    // The height of w that its parents up to the window leave on view.
    int VisibleHeight(const QWidget* w) const {
        QRect r(w->mapTo(window_, QPoint(0, 0)), w->size());
        for (const QWidget* p = w->parentWidget(); p && p != window_; p = p->parentWidget())
            r = r.intersected(QRect(p->mapTo(window_, QPoint(0, 0)), p->size()));
        return std::max(0, r.height());
    }

    void Button(QAbstractButton* b, QStyle::SubElement contents) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QRect box = b->style()->subElementRect(contents, &opt, b);
        const int space = box.width();
        int need = TextWidth(b->fontMetrics(), b->text(), true);
        if (!b->icon().isNull()) need += b->iconSize().width() + 4;
        if (need > space) Report(b, b->text(), need, space);
        const int needHeight = TextHeight(b->fontMetrics(), b->text());
        if (needHeight > box.height()) Report(b, b->text(), needHeight, box.height(), QStringLiteral("text height"));
    }

    void Tool(QToolButton* t) {
        if (t->text().isEmpty() || t->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
        const int frame = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t) + 1;
        const int space = t->width() - 2 * frame;
        const int need = TextWidth(t->fontMetrics(), t->text(), true);
        if (need > space) Report(t, t->text(), need, space);
        // Its text under its picture, or alone: what the style asks for the two, against the height
        // the button was given.
        const bool under = t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !t->icon().isNull();
        const int needHeight = under ? t->sizeHint().height() : TextHeight(t->fontMetrics(), t->text()) + 2 * frame;
        if (needHeight > t->height()) Report(t, t->text(), needHeight, t->height(), QStringLiteral("text height"));
    }

    void Group(QGroupBox* g) {
        if (g->title().isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int need = TextWidth(g->fontMetrics(), g->title(), true);
        const int space = g->width() - std::max(0, label.left()) - 2;
        if (need > space || label.right() >= g->width()) Report(g, g->title(), need, space);
        // The controls it holds stand inside its frame, below its title and its top line (a pixel of
        // a label's leading is no overlap).
        const QRect inside = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, g);
        for (QWidget* c : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isWindow() || !c->isVisibleTo(window_)) continue;
            const int over = inside.top() - c->geometry().top();
            if (over > 1) Report(c, TextOf(c), over, -1, QStringLiteral("over the frame of ") + Name(g) + QStringLiteral(" by"));
        }
    }

    static QString TextOf(const QWidget* w) {
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
        if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
        return QString();
    }

    // Every entry of a drop-down list, as it shows when chosen; a box the operator types into scrolls.
    void Combo(QComboBox* b) {
        if (b->isEditable()) return;
        QStyleOptionComboBox opt;
        opt.initFrom(b);
        opt.frame = b->hasFrame();
        const int space = b->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, b).width();
        for (int i = 0; i < b->count(); ++i) {
            int need = TextWidth(b->fontMetrics(), b->itemText(i), false);
            if (!b->itemIcon(i).isNull()) need += b->iconSize().width() + 4;
            if (need > space) Report(b, b->itemText(i), need, space);
        }
    }

    void Header(QHeaderView* h) {
        if (h->orientation() != Qt::Horizontal || !h->model()) return;
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const int viewWidth = h->viewport()->width();
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
            const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
            const int need = TextWidth(h->fontMetrics(), text, false) + 2 * margin;
            if (need > h->sectionSize(i)) Report(h, text, need, h->sectionSize(i));
            // Columns past the list's edge, unless the list is a table that always shows its sideways scroll bar.
            const auto* view = qobject_cast<const QAbstractScrollArea*>(h->parentWidget());
            const bool scrolls = view && view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
            const int end = h->sectionViewportPosition(i) + h->sectionSize(i);
            if (!scrolls && end > viewWidth + 1) Report(h, text, end, viewWidth, QStringLiteral("column ends at"));
        }
    }

    // The rows shown (expanded) against their column's width.
    void Rows(QTreeView* v) {
        QAbstractItemModel* m = v->model();
        if (!m || !v->itemDelegate()) return;
        QStyleOptionViewItem opt;
        opt.initFrom(v);
        opt.font = v->font();
        // As the view draws its rows: icons at the view's icon size.
        const int small = v->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, v);
        opt.decorationSize = v->iconSize().isValid() ? v->iconSize() : QSize(small, small);
        const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                // The last column of a list holds values (typed data), which run on to the list's edge.
                const int columns = m->columnCount(parent) > 1 ? m->columnCount(parent) - 1 : 1;
                for (int c = 0; c < columns; ++c) {
                    if (v->isColumnHidden(c)) continue;
                    const QModelIndex idx = m->index(r, c, parent);
                    const QString text = idx.data().toString();
                    if (text.isEmpty()) continue;
                    int need = v->itemDelegateForIndex(idx)->sizeHint(opt, idx).width();
                    // A column wider than the list shows only its part inside the list; one that starts
                    // past the list's right edge shows whole once the list is scrolled to it.
                    const int start = v->columnViewportPosition(c);
                    int space = start >= v->viewport()->width() ? v->columnWidth(c)
                                                                : std::min(v->columnWidth(c), v->viewport()->width() - start);
                    if (c == 0) space -= v->indentation() * (depth + (v->rootIsDecorated() ? 1 : 0));
                    if (need > space) Report(v, text, need, space, QStringLiteral("row"));
                }
                const QModelIndex first = m->index(r, 0, parent);
                if (v->isExpanded(first)) walk(first, depth + 1);
            }
        };
        walk(v->rootIndex(), 0);
    }

    QWidget* window_;
    QString windowName_;
    QStringList found_;
};

}  // namespace

QStringList Misfits(QWidget* window, const QString& windowName) {
    Checker checker(window, windowName);
    checker.CheckShown();
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) && !tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            checker.CheckShown();
        }
        tabs->setCurrentIndex(current);
    }
    return checker.Found();
}

}  // namespace widgetfit
