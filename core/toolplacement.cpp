#include "core/toolplacement.h"

#include "common/olecolor.h"

#include <QGuiApplication>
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

void PlaceToolWindow(QWidget* tool, const QWidget* owner, double leftTwips, double topTwips) {
    if (!tool) return;
    const QPoint wanted(common::TwipsToPixels(leftTwips), common::TwipsToPixels(topTwips));
    QRect bar, area;
    const QWidget* main = owner ? owner->window() : tool->parentWidget() ? tool->parentWidget()->window() : nullptr;
    if (const auto* host = dynamic_cast<const ToolWindowHost*>(main)) {
        bar = host->NavigationBarRect();
        area = host->PageAreaRect();
    }
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen && main) screen = main->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize size = tool->isVisible() ? tool->frameGeometry().size() : tool->size();
    tool->move(ToolWindowPosition(wanted, size, bar, area, screen ? screen->availableGeometry() : QRect()));
}

}  // namespace core
