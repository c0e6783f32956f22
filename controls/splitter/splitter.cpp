/*
 * Keeps the direct child widgets arranged along one axis and turns mouse drags on the gaps between
 * them into new sizes. Events on the splitter or its children lead to a relayout, which rebuilds
 * the slot table from the Tags and then sizes and places the visible panes. A drag remembers the
 * two slots beside the sash and the last mouse position, and relayouts are skipped while it lasts.
 * Sizes are computed in twips and become pixels when a widget is placed. The widgets' own geometry
 * records the current sizes, so a dragged size is where the next arrangement starts.
 */
#include "controls/splitter/splitter.h"

#include "common/aboutdialog.h"
#include "common/controlmember.h"
#include "common/olecolor.h"
#include "common/propertybag.h"
#include "controls/splitter/panelayout.h"

#include <QChildEvent>
#include <QDynamicPropertyChangeEvent>
#include <QMouseEvent>
#include <QPainter>
#include <array>

namespace {

// Classic mouse-pointer numbers and the cursor each stands for (0 is the default cursor).
struct PointerShape {
    int number;
    Qt::CursorShape shape;
};
constexpr std::array<PointerShape, 15> kPointerShapes{{
    {1, Qt::ArrowCursor}, {2, Qt::CrossCursor}, {3, Qt::IBeamCursor}, {4, Qt::ArrowCursor},
    {5, Qt::SizeAllCursor}, {6, Qt::SizeBDiagCursor}, {7, Qt::SizeVerCursor}, {8, Qt::SizeFDiagCursor},
    {9, Qt::SizeHorCursor}, {10, Qt::UpArrowCursor}, {11, Qt::WaitCursor}, {12, Qt::ForbiddenCursor},
    {13, Qt::BusyCursor}, {14, Qt::WhatsThisCursor}, {15, Qt::SizeAllCursor},
}};

// A number without an entry, 0 included, removes the widget's own cursor, so it shows its parent's
// again.
void ApplyPointer(QWidget* w, int number) {
    for (const auto& p : kPointerShapes) {
        if (p.number == number) {
            w->setCursor(p.shape);
            return;
        }
    }
    w->unsetCursor();
}

float Twips(int pixels) { return static_cast<float>(common::PixelsToTwips(pixels)); }

// Member names; the persisted ones are also the store's keys.
const QString kBackColor = QStringLiteral("BackColor");
const QString kBorderStyle = QStringLiteral("BorderStyle");
const QString kSashSize = QStringLiteral("SashSize");
const QString kVertical = QStringLiteral("Vertical");
const QString kMousePointer = QStringLiteral("MousePointer");
const QString kLoadControls = QStringLiteral("LoadControls");
const QString kPane1Width = QStringLiteral("Pane1Width");
const QString kPane2Width = QStringLiteral("Pane2Width");
const QString kPane1Height = QStringLiteral("Pane1Height");
const QString kPane2Height = QStringLiteral("Pane2Height");
// Must equal the initial value of backColor_ in the class, so that a new control and one read from
// an empty store agree.
constexpr quint32 kDefaultBackColor = 0x8000000F;

}  // namespace

// Slot 0 exists from the start, which keeps the table at PaneCount + 1 entries even before the
// first load.
Splitter::Splitter(QWidget* parent) : QWidget(parent), Panes(1) {
    setMouseTracking(false);
    ApplyBorder();
}

// --- properties -----------------------------------------------------------------------------

// Setters announce a member only when its value changes; the arranging ones arrange on every set.
template <typename T>
void Splitter::Assign(T& field, const T& v, const QString& member) {
    if (common::StoreChanged(field, v)) emit propertyChanged(member);
}

void Splitter::setBackColor(quint32 ole) {
    Assign(backColor_, ole, kBackColor);
    update();
}

void Splitter::setBorderStyle(pw_BorderStyle s) {
    Assign(borderStyle_, s, kBorderStyle);
    // The border sets the contents margins, and these define the area the panes share, so it has
    // to be applied before arranging.
    ApplyBorder();
    ArrangePanes();
}

void Splitter::setMousePointer(int pointer) {
    Assign(mousePointer_, pointer, kMousePointer);
    // The choice lasts until the next arrangement with a visible pane, which sets the resize
    // pointer for the axis.
    ApplyPointer(this, pointer);
}

void Splitter::setSashSize(int twips) {
    Assign(sashSize_, twips, kSashSize);
    ArrangePanes();
}

void Splitter::setVertical(bool v) {
    Assign(vertical_, v, kVertical);
    ArrangePanes();
}

// A command: True loads and arranges (and reads back False at once), so True always announces.
void Splitter::setLoadControls(bool load) {
    if (!load) return;
    LoadPanes();
    ArrangePanes();
    emit propertyChanged(kLoadControls);
}

void Splitter::setPane1Width(qint32 v) { Assign(pane1Width_, v, kPane1Width); }
void Splitter::setPane2Width(qint32 v) { Assign(pane2Width_, v, kPane2Width); }
void Splitter::setPane1Height(qint32 v) { Assign(pane1Height_, v, kPane1Height); }
void Splitter::setPane2Height(qint32 v) { Assign(pane2Height_, v, kPane2Height); }

void Splitter::ShowAbout() { common::ShowAbout(QStringLiteral("Splitter "), 1, 0); }

void Splitter::InitProperties() {
    Loading = true;
    sashSize_ = 40;
    vertical_ = true;
    Loading = false;
}

void Splitter::ReadProperties(const common::PropertyBag& bag) {
    // While this is set, ArrangePanes returns at once. The fields are written directly, so reading
    // the store announces no member.
    Loading = true;
    backColor_ = bag.ReadColor(kBackColor, kDefaultBackColor);
    borderStyle_ = bag.ReadInt(kBorderStyle, 0) == 1 ? Fixed_Single_pw_BorderStyle : None_pw_BorderStyle;
    sashSize_ = bag.ReadInt(kSashSize, 40);
    vertical_ = bag.ReadBool(kVertical, true);
    ApplyBorder();
    update();
    Loading = false;
}

void Splitter::WriteProperties(common::PropertyBag& bag) const {
    // The defaults here repeat those in ReadProperties. Change them together, or a value left out
    // as a default could read back as a different one.
    bag.WriteColor(kBackColor, backColor_, kDefaultBackColor);
    bag.WriteInt(kBorderStyle, static_cast<int16_t>(borderStyle_), 0);
    bag.WriteInt(kSashSize, static_cast<int16_t>(sashSize_), 40);
    bag.WriteBool(kVertical, vertical_, true);
}

void Splitter::SetUserMode(bool on) {
    userMode_ = on;
    // Does nothing when user mode was just switched off; the panes then stay where they are.
    ScheduleRelayout();
}

QWidget* Splitter::PaneControl(int index) const {
    if (index < 0 || index >= static_cast<int>(Panes.size())) return nullptr;
    return Panes[static_cast<size_t>(index)].PaneControl.data();
}

QRect Splitter::InnerRect() const { return contentsRect(); }

// --- loading and arranging ------------------------------------------------------------------

void Splitter::LoadPanes() {
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Children without a usable Tag count too. With three children the numbers 0 to 3 are accepted
    // and 4 is ignored, even if only one child declares itself.
    paneCount_ = static_cast<int>(children.size());
    Panes.assign(static_cast<size_t>(paneCount_) + 1, Pane{});
    for (QWidget* w : children) {
        const auto decl = splitter::ParsePaneTag(w->property(TagProperty).toString());
        // A control without a usable pane number, or with one outside 0 .. PaneCount, is no pane.
        if (!decl.paneNum || *decl.paneNum < 0 || *decl.paneNum > paneCount_) continue;
        // If two children claim the same number, the later one in the child list takes the slot.
        // Slot 0 can be claimed but is not arranged, since the loops over the panes start at 1.
        Pane& p = Panes[static_cast<size_t>(*decl.paneNum)];
        p.PaneControl = w;
        p.PaneMin = decl.paneMin;
        p.PaneMax = decl.paneMax;
    }
}

void Splitter::ArrangePanes() {
    if (Loading) return;
    std::vector<splitter::PaneExtent> extents(static_cast<size_t>(paneCount_));
    bool any = false;
    for (int k = 1; k <= paneCount_; ++k) {
        const Pane& p = Panes[static_cast<size_t>(k)];
        auto& e = extents[static_cast<size_t>(k - 1)];
        QWidget* w = p.PaneControl.data();
        // Asks whether the pane would show if the splitter did, so panes can be arranged before
        // the splitter itself is on screen. The pointer is null for an unclaimed slot or a
        // destroyed widget.
        e.visible = w && w->isVisibleTo(this);
        e.paneMin = p.PaneMin;
        e.paneMax = p.PaneMax;
        e.size = p.PaneSize;
        if (!e.visible) continue;
        any = true;
        // Without a cursor of its own the pane would inherit the splitter's resize cursor set
        // below.
        w->setCursor(Qt::ArrowCursor);
        e.current = PaneExtent(w);
    }
    if (!any) return;

    const QRect inner = InnerRect();
    // Vertical stacks the panes, so the sash moves up and down and takes the vertical resize
    // cursor; side by side it takes the horizontal one.
    mousePointer_ = vertical_ ? 7 : 9;
    ApplyPointer(this, mousePointer_);
    splitter::ArrangePaneExtents(extents, Twips(vertical_ ? inner.height() : inner.width()),
                                 static_cast<float>(sashSize_));
    for (int k = 1; k <= paneCount_; ++k) {
        Pane& p = Panes[static_cast<size_t>(k)];
        const auto& e = extents[static_cast<size_t>(k - 1)];
        if (!e.visible) continue;
        p.PaneSize = e.size;
        SetPaneStartExtent(p.PaneControl.data(), e.start, e.size);
    }
}

void Splitter::ScheduleRelayout() {
    // Requests made before the event loop runs share one relayout: three panes added in a row are
    // loaded and arranged once. The delay also lets a newly added child receive its Tag first.
    if (!userMode_ || relayoutPending_) return;
    relayoutPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the work, so that a request raised during the relayout can queue another
        // one.
        relayoutPending_ = false;
        Relayout();
    }, Qt::QueuedConnection);
}

void Splitter::Relayout() {
    // Loading during a drag could give the slot numbers held in SashBefore and SashAfter to other
    // widgets.
    if (!userMode_ || dragging_) return;
    LoadPanes();
    ArrangePanes();
}

float Splitter::AxisPos(const QPoint& p) const {
    const QPoint local = p - InnerRect().topLeft();
    return Twips(vertical_ ? local.y() : local.x());
}

float Splitter::PaneStart(const QWidget* w) const {
    // Child positions count from the splitter's outer corner, so the border is taken off here and
    // added back in SetPaneStartExtent.
    const QPoint local = w->pos() - InnerRect().topLeft();
    return Twips(vertical_ ? local.y() : local.x());
}

float Splitter::PaneExtent(const QWidget* w) const { return Twips(vertical_ ? w->height() : w->width()); }

void Splitter::SetPaneStartExtent(QWidget* w, float start, float extent) {
    const QRect inner = InnerRect();
    const int s = common::TwipsToPixels(start);
    const int x = std::max(0, common::TwipsToPixels(extent));
    // setGeometry on a shown pane delivers Resize and Move before it returns. The flag tells
    // eventFilter that these are the splitter's own doing; otherwise each placement would ask for
    // another relayout.
    placing_ = true;
    if (vertical_)
        w->setGeometry(inner.left(), inner.top() + s, inner.width(), x);
    else
        w->setGeometry(inner.left() + s, inner.top(), x, inner.height());
    placing_ = false;
}

void Splitter::ApplyBorder() {
    // One pixel keeps the panes off the frame that paintEvent draws along the edge.
    const int m = borderStyle_ == Fixed_Single_pw_BorderStyle ? 1 : 0;
    setContentsMargins(m, m, m, m);
    update();
}

// --- sash drag --------------------------------------------------------------------------------

void Splitter::ApplyMove(float q) {
    // The panes may have been reloaded since the press. SashBefore is always the smaller number,
    // so checking SashAfter against the count covers both; the null check below handles a pane
    // destroyed meanwhile.
    if (SashBefore < 1 || SashAfter > paneCount_) return;
    QWidget* wa = Panes[static_cast<size_t>(SashBefore)].PaneControl.data();
    QWidget* wb = Panes[static_cast<size_t>(SashAfter)].PaneControl.data();
    if (!wa || !wb) return;
    // Start and extent come from the widgets as they stand now, not from PaneSize, which a drag
    // does not update.
    splitter::SashPane a{PaneStart(wa), PaneExtent(wa), Panes[static_cast<size_t>(SashBefore)].PaneMin,
                         Panes[static_cast<size_t>(SashBefore)].PaneMax};
    splitter::SashPane b{PaneStart(wb), PaneExtent(wb), Panes[static_cast<size_t>(SashAfter)].PaneMin,
                         Panes[static_cast<size_t>(SashAfter)].PaneMax};
    if (splitter::ApplySashMove(a, b, LastSashPosition, q) == 0.0f) return;
    SetPaneStartExtent(wa, a.start, a.extent);
    SetPaneStartExtent(wb, b.start, b.extent);
}

void Splitter::mousePressEvent(QMouseEvent* e) {
    const float pos = AxisPos(e->position().toPoint());
    std::vector<splitter::PaneSpan> spans(static_cast<size_t>(paneCount_));
    for (int k = 1; k <= paneCount_; ++k) {
        QWidget* w = Panes[static_cast<size_t>(k)].PaneControl.data();
        // Entry k - 1 describes slot k, and FindSash counts from 1, so its results index Panes
        // directly. A hidden pane keeps start 0, which FindSash ignores.
        auto& s = spans[static_cast<size_t>(k - 1)];
        s.visible = w && w->isVisibleTo(this);
        if (s.visible) s.start = PaneStart(w);
    }
    const auto sash = splitter::FindSash(spans, pos);
    if (!sash) return;
    SashBefore = sash->first;
    SashAfter = sash->second;
    dragging_ = true;
    LastSashPosition = pos;
    ApplyMove(pos);
}

void Splitter::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_) ApplyMove(AxisPos(e->position().toPoint()));
}

void Splitter::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_) return;
    dragging_ = false;
    // The release position counts as a last step, which covers any distance since the last move
    // event.
    ApplyMove(AxisPos(e->position().toPoint()));
}

// --- surface events ---------------------------------------------------------------------------

void Splitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), common::OleToQColor(backColor_));
    if (borderStyle_ == Fixed_Single_pw_BorderStyle) {
        painter.setPen(common::OleToQColor(common::SysWindowFrame));
        // A one pixel outline reaches one pixel past the rectangle's width and height, so a
        // surface 100 wide needs 99 here to keep its right edge visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Splitter::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Runs at once rather than queued, so the panes follow the new size within the same event.
    if (userMode_ && !dragging_) Relayout();
}

void Splitter::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    ScheduleRelayout();
}

void Splitter::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    if (!e->child()->isWidgetType()) return;
    // The filter is how the splitter learns that a child was shown, hidden, moved or given another
    // Tag.
    if (e->added()) e->child()->installEventFilter(this);
    if (e->added() || e->removed()) ScheduleRelayout();
}

bool Splitter::eventFilter(QObject* watched, QEvent* e) {
    // The filter is not removed when a child leaves, so events of a widget that now has another
    // parent are passed over here.
    if (watched->parent() == this) {
        switch (e->type()) {
        // These two report a change of the pane's own visibility within its parent, which matches
        // the isVisibleTo test used for arranging.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            ScheduleRelayout();
            break;
        case QEvent::Resize:
        case QEvent::Move:
            // The host sized or moved a pane: arrange again so it does not overlap its neighbours.
            if (!placing_) ScheduleRelayout();
            break;
        case QEvent::DynamicPropertyChange:
            if (static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == TagProperty) ScheduleRelayout();
            break;
        default:
            break;
        }
    }
    // The events are only observed; the pane still receives them.
    return QWidget::eventFilter(watched, e);
}
