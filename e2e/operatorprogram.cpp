// The program as main.cpp starts it, telling on its standard output where an operator's targets
// are, for whole-program tests that press keys and buttons through the X server: the main window's
// X id, the other shown windows' X ids, whether each is exposed, every shown and enabled tool button and text entry of the
// program's windows with its caption and centre on the screen, what has each window's focus, whether
// the start-up ended, the test state and the input it keeps; each read-out of a drive reading with whether it is marked stale, the tool box's
// ACT RPM and a strip chart's newest point. A block of lines between
// "report" and "end" at each change.
#include "app/frmmorvanel.h"
#include "app/startup.h"
#include "common/clock.h"
#include "common/heldinput.h"
#include "core/basmorvanel.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTreeWidget>
#include <QWindow>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QVariant>
#include <cmath>
#include <cstdio>

namespace {

QString Report() {
    QStringList lines;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        const QString cls = QString::fromLatin1(top->metaObject()->className());
        if (qobject_cast<QMainWindow*>(top)) lines << QStringLiteral("window %1").arg(top->winId());
        else lines << QStringLiteral("other %1 %2").arg(cls).arg(top->winId());
        // A box's words, read through its text property: nothing here opens or names a dialog.
        if (const QVariant t = top->property("text"); t.isValid()) {
            lines << QStringLiteral("text ") + t.toString().simplified();
            // A window with words of its own: a box to answer, or a notice that waits on nothing.
            if (top->windowType() != Qt::ToolTip) lines << QStringLiteral("box %1").arg(top->winId());
        }
        lines << QStringLiteral("exposed %1 %2").arg(cls).arg(top->windowHandle() && top->windowHandle()->isExposed() ? 1 : 0);
        if (QWidget* f = top->focusWidget()) {
            auto* b = qobject_cast<QAbstractButton*>(f);
            lines << QStringLiteral("focus %1 %2").arg(cls, b ? b->text().simplified().replace(QLatin1Char(' '), QLatin1Char('_'))
                                                            : QString::fromLatin1(f->metaObject()->className()));
        }
        for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
            if (!e->isVisible() || !e->isEnabled() || e->window() != top) continue;
            const QPoint c = e->mapToGlobal(e->rect().center());
            lines << QStringLiteral("button %1 entry %2 %3").arg(cls).arg(c.x()).arg(c.y());
        }
        // The drive page's parameter list (its menu opens on a right click), and a shown menu's entries.
        for (QTreeWidget* t : top->findChildren<QTreeWidget*>(QStringLiteral("lvDrive"))) {
            if (!t->isVisible()) continue;
            const QPoint c = t->viewport()->mapToGlobal(t->viewport()->rect().center());
            lines << QStringLiteral("button %1 list_lvDrive %2 %3").arg(cls).arg(c.x()).arg(c.y());
            // Each row's value cell where it shows ("cell_003"), and the value it shows.
            for (int i = 0; i < t->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = t->topLevelItem(i);
                const QRect cell = t->visualItemRect(row).intersected(t->viewport()->rect());
                if (cell.height() < 4) continue;
                const QString number = row->text(0).left(3);
                const QPoint at = t->viewport()->mapToGlobal(
                    QPoint(t->columnViewportPosition(1) + 12, cell.center().y()));
                lines << QStringLiteral("button %1 cell_%2 %3 %4").arg(cls, number).arg(at.x()).arg(at.y());
                lines << QStringLiteral("value %1 %2").arg(number, row->text(1).simplified().replace(QLatin1Char(' '), QLatin1Char('_')));
            }
        }
        // The drive tree's groups ("tree_Group_0").
        for (QTreeWidget* t : top->findChildren<QTreeWidget*>(QStringLiteral("tvDrive"))) {
            if (!t->isVisible() || !t->topLevelItem(0)) continue;
            QTreeWidgetItem* root = t->topLevelItem(0);
            for (int i = 0; i < root->childCount(); ++i) {
                const QRect r = t->visualItemRect(root->child(i));
                if (r.height() < 4) continue;
                const QPoint at = t->viewport()->mapToGlobal(QPoint(r.left() + 20, r.center().y()));
                lines << QStringLiteral("button %1 tree_%2 %3 %4")
                             .arg(cls, root->child(i)->text(0).section(QLatin1Char(' '), 0, 1).replace(QLatin1Char(' '), QLatin1Char('_')))
                             .arg(at.x())
                             .arg(at.y());
            }
        }
        if (auto* menu = qobject_cast<QMenu*>(top)) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isEnabled() || !a->isVisible()) continue;
                const QPoint c = menu->mapToGlobal(menu->actionGeometry(a).center());
                lines << QStringLiteral("button QMenu %1 %2 %3")
                             .arg(a->text().simplified().remove(QLatin1Char('&')).replace(QLatin1Char(' '), QLatin1Char('_')))
                             .arg(c.x())
                             .arg(c.y());
            }
        }
        for (QToolButton* b : top->findChildren<QToolButton*>()) {
            if (!b->isVisible() || !b->isEnabled() || b->text().isEmpty() || b->window() != top) continue;
            const QPoint c = b->mapToGlobal(b->rect().center());
            lines << QStringLiteral("button %1 %2 %3 %4")
                         .arg(QString::fromLatin1(top->metaObject()->className()), b->text().simplified().remove(QLatin1Char('&')).replace(QLatin1Char(' '), QLatin1Char('_')))
                         .arg(c.x())
                         .arg(c.y());
        }
    }
    // The read-outs that show a reading ("readout <window> <kind>_<n> <marked>"), the tool box's
    // ACT RPM ("actrpm <value>") and each strip chart's newest point ("strip <n> none|current|old <x>").
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        const QString cls = QString::fromLatin1(top->metaObject()->className());
        int n = 0;
        for (QWidget* mark : top->findChildren<QWidget*>(QStringLiteral("staleMark"))) {
            QWidget* readout = mark->parentWidget();
            if (!readout || !readout->isVisible()) continue;
            lines << QStringLiteral("readout %1 %2_%3 %4")
                         .arg(cls, QString::fromLatin1(readout->metaObject()->className()).section(QLatin1String("::"), -1))
                         .arg(n++)
                         .arg(mark->isHidden() ? 0 : 1);
        }
        for (auto* led : top->findChildren<display::NumLED*>())
            if (led->isVisible() && led->parentWidget() && led->parentWidget()->toolTip() == QLatin1String("Baseline RPM"))
                lines << QStringLiteral("actrpm %1").arg(led->Value());
        int k = 0;
        for (auto* strip : top->findChildren<display::Strip*>()) {
            if (!strip->isVisible()) continue;
            const QList<QPointF> points = strip->Points(0);
            lines << QStringLiteral("strip %1 %2 %3").arg(k++).arg(points.isEmpty()                 ? QStringLiteral("none")
                                                                   : std::isnan(points.last().y()) ? QStringLiteral("old")
                                                                                                    : QStringLiteral("current")).arg(points.isEmpty() ? 0 : points.last().x());
        }
    }
    // The start-up ran to its end: a click before that may meet its file work, which takes no input.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<frmMorvanel*>(top)) lines << QStringLiteral("loaded %1").arg(w->Fields().LoadCompleted ? 1 : 0);
    lines << QStringLiteral("state %1 %2").arg(basMorvanel::TestRunning()).arg(basMorvanel::TestStopped());
    lines << QStringLiteral("kept %1").arg(common::KeptInputCount() + (common::UserInputHeld() ? 1 : 0));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString last;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&last] {
        const QString now = Report();
        if (now == last) return;
        last = now;
        std::printf("report\n%s\nend\n", now.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    report.start(50);
    return basMorvanel::RunProgram();
}
