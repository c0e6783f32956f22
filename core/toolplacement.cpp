#include "core/toolplacement.h"

#include "common/aboutdialog.h"
#include "common/olecolor.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace core {

namespace {
// Moves r inside bounds along one axis; a window larger than the bounds keeps its top left inside.
int Limit(int pos, int length, int lo, int hi) { return std::max(lo, std::min(pos, hi - length + 1)); }
}  // namespace

QPoint ToolWindowPosition(QPoint wanted, QSize size, const QRect& bar, const QRect& pageArea, const QRect& screen) {
    QRect r(wanted, size);
    if (screen.isValid()) {
        r.moveLeft(Limit(r.left(), r.width(), screen.left(), screen.right()));
        r.moveTop(Limit(r.top(), r.height(), screen.top(), screen.bottom()));
    }
    if (bar.isValid() && r.intersects(bar)) {
        const QRect area = pageArea.isValid() ? pageArea : QRect(bar.right() + 1, bar.top(), 0, bar.height());
        r.moveLeft(std::max(area.left(), bar.right() + 1));
        r.moveTop(std::max(r.top(), area.top()));
        if (screen.isValid()) {
            // Kept on the screen, but never pushed back over the bar.
            r.moveLeft(std::max(bar.right() + 1, Limit(r.left(), r.width(), screen.left(), screen.right())));
            r.moveTop(Limit(r.top(), r.height(), screen.top(), screen.bottom()));
        }
    }
    return r.topLeft();
}

namespace {
const QWidget* MainWindowOf(const QWidget* tool, const QWidget* owner) {
    return owner ? owner->window() : tool->parentWidget() ? tool->parentWidget()->window() : nullptr;
}

QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// A widget counts whole; a plain pane (a QWidget itself) by the widgets it holds.
void AddContent(const QWidget* w, const QList<const QWidget*>& mayCover, QList<QRect>& out) {
    if (mayCover.contains(w)) return;
    if (w->metaObject() != &QWidget::staticMetaObject) {
        out.append(OnScreen(w));
        return;
    }
    for (const QObject* o : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        if (child && !child->isWindow() && child->isVisibleTo(w)) AddContent(child, mayCover, out);
    }
}

// The frames of the other tool windows that are open: a tool window opens clear of them.
QList<QRect> OpenToolWindows(const QWidget* tool) {
    QList<QRect> frames;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != tool && w->windowType() == Qt::Tool && w->isVisible() && !w->isMinimized()) frames.append(w->frameGeometry());
    return frames;
}

// Once the window manager has framed a tool window just placed, its frame is brought whole onto the
// screen: the frame it gets can be wider than the one it was placed for. Then it leaves the window.
class FramedOnScreen : public QObject {
public:
    explicit FramedOnScreen(QWidget* tool) : QObject(tool), tool_(tool) { tool->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != tool_ || (e->type() != QEvent::Move && e->type() != QEvent::Resize && e->type() != QEvent::Show))
            return false;
        if (!tool_->isVisible() || tool_->frameGeometry() == tool_->geometry() || !tool_->screen()) return false;
        const QRect frame = tool_->frameGeometry();
        const QRect screen = tool_->screen()->availableGeometry();
        QPoint at = frame.topLeft();
        at.setX(Limit(at.x(), frame.width(), screen.left(), screen.right()));
        at.setY(Limit(at.y(), frame.height(), screen.top(), screen.bottom()));
        tool_->removeEventFilter(this);
        deleteLater();
        if (at != frame.topLeft()) tool_->move(at);
        return false;
    }

private:
    QWidget* tool_;
};

void KeepFrameOnScreen(QWidget* tool) {
    for (QObject* child : tool->children())
        if (dynamic_cast<FramedOnScreen*>(child)) return;
    new FramedOnScreen(tool);
}

qint64 Overlap(const QRect& r, const QList<QRect>& rects) {
    qint64 sum = 0;
    for (const QRect& c : rects) {
        const QRect i = r.intersected(c);
        if (!i.isEmpty()) sum += qint64(i.width()) * i.height();
    }
    return sum;
}
}  // namespace

ToolWindowRoom PageRoom(const QWidget* page, const QWidget* beside, const QList<const QWidget*>& mayCover) {
    ToolWindowRoom room;
    if (!page) return room;
    for (const QObject* o : page->children())
        if (const auto* child = qobject_cast<const QWidget*>(o); child && !child->isWindow() && child->isVisibleTo(page))
            AddContent(child, mayCover, room.keepClear);
    if (beside) {
        room.beside = OnScreen(beside);
    } else {
        for (const QRect& r : room.keepClear) room.beside |= r;
    }
    return room;
}

QPoint OpeningToolWindowPosition(QSize size, const QRect& area, const ToolWindowRoom& room) {
    const int w = size.width(), h = size.height();
    QList<QPoint> tries;
    if (room.beside.isValid()) {
        tries << QPoint(room.beside.right() + 1, room.beside.top()) << QPoint(room.beside.left(), room.beside.bottom() + 1);
    }
    tries << QPoint(area.right() - w + 1, area.top()) << QPoint(area.right() - w + 1, area.bottom() - h + 1)
          << QPoint(area.left(), area.bottom() - h + 1) << area.topLeft();
    // Then against each thing to keep clear: below it, right of it, left of it, above it.
    for (const QRect& r : room.keepClear)
        tries << QPoint(r.left(), r.bottom() + 1) << QPoint(r.right() + 1, r.top()) << QPoint(r.left() - w, r.top())
              << QPoint(r.left(), r.top() - h) << QPoint(r.right() - w + 1, r.bottom() + 1);
    QPoint best;
    qint64 least = -1;
    for (const QPoint& t : tries) {
        // Inside the area; one larger than it keeps its top left inside.
        const QPoint p(Limit(t.x(), w, area.left(), area.right()), Limit(t.y(), h, area.top(), area.bottom()));
        const qint64 covered = Overlap(QRect(p, size), room.keepClear);
        if (least < 0 || covered < least) {
            least = covered;
            best = p;
        }
        if (covered == 0) break;
    }
    return best;
}

void PlaceToolWindow(QWidget* tool, const QWidget* owner, double leftTwips, double topTwips, const ToolWindowRoom& room) {
    if (!tool) return;
    const QWidget* main = MainWindowOf(tool, owner);
    const bool remembered = leftTwips != 0 || topTwips != 0;
    if (remembered || !main) PlaceToolWindow(tool, owner, leftTwips, topTwips);
    if (!main) return;
    ToolWindowRoom clear = room;
    clear.keepClear += OpenToolWindows(tool);
    // A place remembered on another screen can cover the page's content on this one: it stays only
    // where it covers nothing, or where no free place covers less.
    const QPoint rememberedAt = tool->pos();
    const qint64 rememberedCovers = remembered ? Overlap(QRect(rememberedAt, common::FrameSize(tool, main)), clear.keepClear) : 0;
    if (remembered && rememberedCovers == 0) return;
    KeepFrameOnScreen(tool);
    const auto* host = dynamic_cast<const ToolWindowHost*>(main);
    QRect area = host && host->PageAreaRect().isValid() ? host->PageAreaRect() : main->frameGeometry();
    // What of it the screen shows.
    if (main->screen() && area.intersects(main->screen()->availableGeometry())) area &= main->screen()->availableGeometry();
    if (!tool->testAttribute(Qt::WA_Resized)) tool->adjustSize();  // the size it will show at
    // Its frame counts: a window not shown yet has none, and gets the main window's.
    const QSize frame = common::FrameSize(tool, main);
    if (room.besideMainWindow && main->screen()) {
        // Against the main window's right edge at its top (else below it), covering nothing of it, with
        // its frame whole on the screen.
        const QRect mainFrame = main->frameGeometry();
        const ToolWindowRoom outside{mainFrame, QList<QRect>{mainFrame} + OpenToolWindows(tool), false};
        const QPoint onScreen = OpeningToolWindowPosition(frame, main->screen()->availableGeometry(), outside);
        if (Overlap(QRect(onScreen, frame), outside.keepClear) == 0) {
            tool->move(onScreen);
            return;
        }
    }
    const QPoint free = OpeningToolWindowPosition(frame, area, clear);
    if (remembered && Overlap(QRect(free, frame), clear.keepClear) >= rememberedCovers) {
        tool->move(rememberedAt);
        return;
    }
    tool->move(free);
}

void PlaceToolWindow(QWidget* tool, const QWidget* owner, double leftTwips, double topTwips) {
    if (!tool) return;
    const QPoint wanted(common::TwipsToPixels(leftTwips), common::TwipsToPixels(topTwips));
    QRect bar, area;
    const QWidget* main = MainWindowOf(tool, owner);
    if (const auto* host = dynamic_cast<const ToolWindowHost*>(main)) {
        bar = host->NavigationBarRect();
        area = host->PageAreaRect();
    }
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen && main) screen = main->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Sized before it is placed: a window never shown has no size of its own yet, and one that the
    // showing sizes takes the place for its inner area, not for its frame.
    if (!tool->testAttribute(Qt::WA_Resized)) tool->adjustSize();
    KeepFrameOnScreen(tool);
    tool->move(ToolWindowPosition(wanted, common::FrameSize(tool, main), bar, area, screen ? screen->availableGeometry() : QRect()));
}

int TitleBarWidth(const QString& title) {
    QFont font(QStringLiteral("Sans"));
    font.setPointSizeF(8);
    font.setBold(true);
    // Openbox's bar: the icon, three buttons and the paddings take 120 px; the rest is room to spare.
    constexpr int kIconButtonsAndPaddings = 132;
    return QFontMetrics(font).horizontalAdvance(title) + kIconButtonsAndPaddings;
}

void FitTitle(QWidget* window, const QString& title) {
    if (!window) return;
    const int need = TitleBarWidth(title);
    const bool fixed = window->minimumWidth() == window->maximumWidth();
    if (!fixed) {
        window->setMinimumWidth(std::max(window->minimumWidth(), need));
        return;
    }
    const int extra = need - window->minimumWidth();
    if (extra <= 0) return;
    if (!window->layout()) {
        for (QObject* o : window->children())
            if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow()) child->move(child->x() + extra / 2, child->y());
    }
    window->setFixedWidth(need);
}

}  // namespace core
