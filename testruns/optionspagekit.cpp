/*
 * Builds and wires widgets for the options pages: labels and the not-read note, number boxes, the
 * step graph and the right-button menu. Step speeds are read from index 1, matching the graph's
 * point numbers, so element 0 of an rpm vector is not drawn. The note's visibility is set first
 * and the graph placed afterwards, because the graph's height depends on whether the note stands
 * below it.
 */
#include "testruns/optionspagekit.h"

#include "common/backupkeeper.h"
#include "common/olecolor.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "platform/dialogs/dialogs.h"
#include "widgets/menukeys.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace testruns {

QRect TwipsRect(int left, int top, int width, int height)
{
    // Each of the four values is converted on its own, so the right edge comes from the converted
    // left and width, not from converting their sum in twips.
    return QRect(common::TwipsToPixels(left), common::TwipsToPixels(top), common::TwipsToPixels(width),
                 common::TwipsToPixels(height));
}

QLabel* MakeLabel(const QString& text, QWidget* parent, const QRect& place, bool rightAligned)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    if (rightAligned)
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* MakeNotReadNote(QWidget* page, const QString& name)
{
    auto* note = new QLabel(page);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->hide();
    return note;
}

void ShowNotReadNote(QLabel* note, const QString& path)
{
    const bool notRead = common::FileNotRead(path);
    if (notRead)
        note->setText(QStringLiteral("%1 was not read: the page shows the defaults.").arg(QFileInfo(path).fileName()));
    note->setVisible(notRead);
}

void PlaceGraphAtFoot(QWidget* graph, QLabel* note, int minHeight)
{
    const int foot = graph->parentWidget()->height() - common::TwipsToPixels(100);
    int bottom = foot;
    // isHidden tells whether the note itself was hidden, so the layout is also right before the
    // page is on screen, when isVisible would be false for either state.
    if (!note->isHidden()) {
        // The text wraps, so the note's height follows from the graph's width; a narrower graph
        // can mean a taller note and a shorter graph.
        const int height = note->heightForWidth(graph->width());
        note->setGeometry(graph->x(), foot - height, graph->width(), height);
        bottom = note->y() - common::TwipsToPixels(45);
    }
    // The minimum height wins when the page is too low, and the graph then reaches past the limit:
    // with minHeight 100, a top at 300 and a bottom at 350 it is still 100 high.
    graph->resize(graph->width(), std::max(minHeight, bottom - graph->y()));
}

void OnClick(QComboBox* box, std::function<void()> click)
{
    // Both handlers share this mark, which lives as long as either connection holds it.
    auto changed = std::make_shared<bool>(false);
    // The operator's choice of another item gives currentIndexChanged and then, in the same call,
    // activated; a change by code gives only the first. The mark lives until the event loop turns.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, changed, click] {
        *changed = true;
        // Without this reset, a change by code would leave the mark set, and the operator's next
        // choice of the item already shown would be swallowed. With the box as context, the timer
        // does nothing once the box is gone.
        QTimer::singleShot(0, box, [changed] { *changed = false; });
        click();
    });
    // Unmarked, this is the operator choosing the item already shown, so click runs here; marked,
    // currentIndexChanged has already run it.
    QObject::connect(box, &QComboBox::activated, box, [changed, click] {
        if (!*changed)
            click();
        *changed = false;
    });
}

void FillNumbers(QComboBox* box, int first, int last)
{
    if (box->count() > 0)
        return;
    // Adding the first item to an empty combo box selects it; the blocker keeps that, and the
    // return to no selection, from reaching the OnClick handlers.
    QSignalBlocker block(box);
    for (int i = first; i <= last; ++i)
        box->addItem(QString::number(i), i);
    box->setCurrentIndex(-1);
}

void SelectNumber(QComboBox* box, long long number)
{
    // Signals are not blocked here, so a selection that differs from the present one runs the
    // box's OnClick handler.
    box->setCurrentIndex(box->findText(QString::number(number)));
}

void SetStepGraphPoints(Graph* graph, int n, const std::vector<int16_t>& rpm)
{
    for (int i = 1; i <= n; ++i) {
        graph->setDataPointNumber(i);
        graph->setXValue(static_cast<float>(i));
        // A point past the end of the vector is drawn at 0: a vector of 6 elements holds steps 1
        // to 5, so point 6 gets 0.
        graph->setYValue(i < static_cast<int>(rpm.size()) ? rpm[i] : 0);
    }
}

void SetupStepGraph(Graph* graph, int n, const std::vector<int16_t>& rpm, int32_t maxRPM, bool loop)
{
    graph->setDataSetNumber(1);
    graph->setBackColor(0);
    graph->setAppearance(0);
    graph->setStyle(0);
    graph->setNumDataPoints(n);
    graph->setNumDataSets(1);
    graph->setDataRevColor(16777215);
    graph->setDataSetColor(255);
    graph->setDataSetLineWidth(2);
    graph->setDataSetLineStyle(0);
    graph->setDataSetStyle(0);
    graph->setDrawXGrid(false);
    graph->setDrawYGrid(true);
    graph->setNumXGridLines(n);
    graph->setNumYGridLines(kStepGraphGridLines);
    graph->setXGridColor(16777215);
    graph->setYGridColor(16777215);
    graph->setYmin(0);
    graph->setXmin(0);
    // With maxRPM 10000 the top is 10000 * 11 / 10 = 11000, which puts the ten grid lines at 1000,
    // 2000 and so on up to 10000. The cast comes first so that the product is not formed in 32-bit
    // integers.
    graph->setYmax(static_cast<float>(maxRPM) * (kStepGraphGridLines + 1) / kStepGraphGridLines);
    graph->setXmax(static_cast<float>(n));
    graph->setLoopGraph(loop);
    SetStepGraphPoints(graph, n, rpm);
    graph->DrawGraph();
}

namespace {
// Turns a right-button release on a watched widget into one menu call for the control that widget
// belongs to. Its owner is its QObject parent and deletes it.
class RightReleaseFilter : public QObject {
public:
    RightReleaseFilter(QObject* owner, std::function<void(QWidget*, QPoint)> menu) : QObject(owner), menu_(std::move(menu)) {}
    // Maps each watched widget, which may be a viewport or header, to its control. The QPointer
    // turns null when the control is destroyed, and eventFilter then lets the event pass.
    QHash<QObject*, QPointer<QWidget>> controls;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            const QPointer<QWidget> control = controls.value(watched);
            if (control) {
                // The position is given in the control's coordinates: 5 pixels down a viewport
                // that starts 20 pixels below the list's top becomes 25. mapTo needs the control
                // to be the watched widget or one of its ancestors.
                const QPoint at = static_cast<QWidget*>(watched)->mapTo(control, static_cast<QMouseEvent*>(e)->position().toPoint());
                menu_(control, at);
                // The release is consumed, so the widget's own handling does not follow the menu.
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(QWidget*, QPoint)> menu_;
};
}  // namespace

void OnRightRelease(QObject* owner, const QList<QWidget*>& controls, std::function<void(QWidget*, QPoint)> menu)
{
    // The key hook takes a copy of menu and must come before the next line, which moves it away.
    widgets::OnMenuKeys(owner, controls, menu);
    auto* filter = new RightReleaseFilter(owner, std::move(menu));
    for (QWidget* c : controls) {
        // Keeps the control from answering the same click with a context menu of its own.
        c->setContextMenuPolicy(Qt::NoContextMenu);
        c->installEventFilter(filter);
        filter->controls.insert(c, c);
        // A scroll area receives its mouse events on the viewport, so a filter on the area alone
        // would miss them.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(c)) {
            area->viewport()->installEventFilter(filter);
            filter->controls.insert(area->viewport(), c);
        }
        // A list's column headers are the list's too; they take the clicks on their own viewport.
        if (auto* tree = qobject_cast<QTreeView*>(c)) {
            for (QWidget* part : {static_cast<QWidget*>(tree->header()), tree->header()->viewport()}) {
                part->setContextMenuPolicy(Qt::NoContextMenu);
                part->installEventFilter(filter);
                filter->controls.insert(part, c);
            }
        }
    }
}

}  // namespace testruns
