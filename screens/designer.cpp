/*
 * Turns mouse, keyboard, drag and menu input on the design surface into changes of the screen's
 * items. Container signals and an event filter on the elements both end in the same press, move
 * and release steps, which work on the container found by climbing from the widget touched. Two
 * pieces of state decide what a command acts on: selected_, the widget last released on, and each
 * container's Draggable flag, which is its mark. A container moves first and its record in
 * WorkingControls follows, on release or after a key step. The paste state is shared with the
 * ItemAdder that makes the new items.
 */
#include "screens/designer.h"
#include "widgets/windowkeys.h"

#include "screens/stripchartitem.h"

#include "common/olecolor.h"
#include "common/vbinput.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/instrument.h"
#include "widgets/menukeys.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace screens {

using records::ControlInfo;
using records::ControlKind;

namespace {
// Set on the top widget of each element. The event filter also sits on the widgets inside, and
// climbs to this property to find the element they belong to.
const char* const kElementRoot = "screensElement";
// Set on the grab handles of a container, which the event filter treats by other rules than the
// elements.
const char* const kMarker = "screensMarker";
// The format a dragged tool must carry; its data is the name of the kind in UTF-8.
const char* const kKindMime = "application/x-morvanel-kind";

// Gives 0 for a null box or one without the property. Records count from 1, so the range checks of
// the callers turn 0 away.
int IndexOf(const QWidget* box) { return box ? box->property("Index").toInt() : 0; }
QString TagOf(const QWidget* box) { return box ? box->property("Tag").toString() : QString(); }
float Tw(double px) { return static_cast<float>(common::PixelsToTwips(px)); }
}  // namespace

// Items are wired up as ScreenItems announces them; those loaded before this constructor runs are
// not looked for. The objects passed in are used throughout and must outlive the designer.
Designer::Designer(ScreenState& state, ScreenItems& items, ScreenCommands& commands, ItemAdder& adder,
                   PasteState& paste, QObject* parent)
    : QObject(parent), state_(state), items_(items), commands_(commands), adder_(adder), paste_(paste) {
    connect(&items_, &ScreenItems::containerLoaded, this, &Designer::Attach);
    connect(&items_, &ScreenItems::elementLoaded, this,
            [this](ControlKind kind, int c, QWidget* w) {
                AttachElement(w);
                if (kind == ControlKind::StripChart) {
                    auto* frame = qobject_cast<StripChartFrame*>(w);
                    // The container's index is looked up at the double click, from wherever the
                    // frame sits by then, while c is kept from the loading.
                    connect(frame, &StripChartFrame::DblClick, this, [this, frame, c] {
                        if (stepScale_) stepScale_(IndexOf(ContainerOf(frame)), c);
                    });
                }
            });
    menuKeys_ = new widgets::MenuKeys(this, [this](QWidget* c, QPoint at) { MenuFromKeyboard(c, at); });
    // Without a design surface there are no drops and no surface keys, but the menus are still
    // built.
    if (QWidget* surface = items_.DesignSurface()) {
        menuKeys_->Watch(surface);
        surface->setAcceptDrops(true);
        surface->setFocusPolicy(Qt::ClickFocus);  // the designer's keys on the empty surface
        surface->installEventFilter(this);
    }
    BuildMenus();
}

// The two menus were made without a parent, so nothing else frees them. The border submenu and the
// actions go with the menu that holds them.
Designer::~Designer() {
    delete contextMenu_;
    delete fileMenu_;
}

void Designer::BuildMenus() {
    contextMenu_ = new QMenu;
    contextMenu_->addAction(QStringLiteral("Cu&t"), this, &Designer::Cut);
    contextMenu_->addAction(QStringLiteral("&Copy"), this, &Designer::Copy);
    pasteAction_ = contextMenu_->addAction(QStringLiteral("&Paste"), this, &Designer::Paste);
    contextMenu_->addAction(QStringLiteral("&Delete"), this, &Designer::Delete);
    contextMenu_->addSeparator();
    borderMenu_ = contextMenu_->addMenu(QStringLiteral("&Border Style"));
    const char* const borders[] = {"&None", "&Flat", "3&D"};
    // The position in this list is the appearance value itself: 0 none, 1 flat, 2 3D. SetBorder
    // stores it and CheckPopUpMenu compares it with the box to place the tick, so the order must
    // not change.
    for (int b = 0; b < 3; ++b) {
        borderActions_[static_cast<size_t>(b)] = borderMenu_->addAction(QLatin1String(borders[b]), this, [this, b] { SetBorder(b); });
        borderActions_[static_cast<size_t>(b)]->setCheckable(true);
    }
    lockAction_ = contextMenu_->addAction(QStringLiteral("&Lock Control"), this, &Designer::ToggleLock);
    contextMenu_->addSeparator();
    contextMenu_->addAction(QStringLiteral("Prope&rties"), this, &Designer::Properties);

    fileMenu_ = new QMenu;
    // The number sent is the entry's place in the menu with separators counted: Save is 3 because
    // a separator stands at 2, and Exit is 11. Receivers know an entry only by this number, so it
    // has to be kept when entries are moved.
    const auto file = [this](const QString& caption, int index) {
        fileMenu_->addAction(caption, this, [this, index] { emit fileCommand(index); });
    };
    file(QStringLiteral("&New Screen"), 0);
    file(QStringLiteral("&Open Screen..."), 1);
    fileMenu_->addSeparator();
    file(QStringLiteral("&Save Screen"), 3);
    file(QStringLiteral("Sav&e Screen As..."), 4);
    fileMenu_->addSeparator();
    // The designer prints nothing: its Print... is not offered.
    fileMenu_->addAction(QStringLiteral("&Print..."))->setEnabled(false);
    file(QStringLiteral("Print Set&up..."), 7);
    fileMenu_->addSeparator();
    filePasteAction_ = fileMenu_->addAction(QStringLiteral("P&aste"), this, &Designer::Paste);
    fileMenu_->addSeparator();
    file(QStringLiteral("E&xit"), 11);
}

// Connects one new container. The index is captured by value, and the connections end with the box
// that sends the signals.
void Designer::Attach(int index, ContainerDragSize* box) {
    menuKeys_->Watch(box);
    connect(box, &ContainerDragSize::Resize, this, [this, box, index] {
        // While a screen loads, sizes are being set from the records, so nothing is written back
        // and the read-outs stay quiet.
        if (state_.LoadingControls) return;
        if (index <= state_.WorkingControls.Count()) {
            state_.WorkingControls(index).Width = box->Width();
            state_.WorkingControls(index).Height = box->Height();
        }
        ReadOut(box);
    });
    connect(box, &ContainerDragSize::ControlChanged, this, [this] {
        // Loading changes containers as well, and that must not count as an edit.
        if (!state_.LoadingControls) state_.ScreenSetupChanged = true;
    });
    // A press on the frame clears the marks but does not set dragging_, so moving the pointer from
    // there does not shift the item. The release marks it again.
    connect(box, &ContainerDragSize::MouseDown, this, [this, box](short&, short&, float&, float&) {
        ClearAllContainerFocus();
        ReadOut(box);
    });
    connect(box, &ContainerDragSize::MouseUp, this,
            [this, box](short& b, short& s, float& x, float& y) { Release(box, b, s, x, y); });
    connect(box, &ContainerDragSize::PicMouseDown, this, [this, box](short& b, short&, float& x, float& y) {
        // A locked box keeps the marks as they are and starts no drag. The press still goes on to
        // SwitchPress, which decides for itself whether the running screen wants it.
        if (!box->Locked()) {
            ClearAllContainerFocus();
            if (b == 1) {
                dragging_ = true;
                downX_ = x;
                downY_ = y;
                ReadOut(box);
            }
        }
        SwitchPress(box, b, true);
    });
    connect(box, &ContainerDragSize::PicMouseMove, this,
            [this, box](short& b, short& s, float& x, float& y) { MouseMove(box, b, s, x, y); });
    connect(box, &ContainerDragSize::PicMouseUp, this, [this, box](short& b, short& s, float& x, float& y) {
        Release(box, b, s, x, y);
        SwitchPress(box, b, false);
    });
    connect(box, &ContainerDragSize::PicDblClick, this, [this, box] { SwitchDoubleClick(box); });
    // The grab handles of a marked item are part of its frame to the right button: a right click on
    // one opens the item's menu (the left button sizes with them).
    for (QWidget* part : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The handles are known only by their object names, so these have to stay the same as in
        // the container control.
        const QString name = part->objectName();
        if (name.startsWith(QLatin1String("AnchorBox")) || name == QLatin1String("RMiddle") ||
            name == QLatin1String("BotMiddle") || name == QLatin1String("RBotCorner")) {
            part->setProperty(kMarker, true);
            part->installEventFilter(this);
        }
    }
    connect(box, &ContainerDragSize::KeyDown, this, [this](short& k, short& s) { KeyDown(k, s); });
    connect(box, &ContainerDragSize::KeyUp, this, [this](short& k, short& s) {
        if (formKeyHandler_) formKeyHandler_(k, s);
    });
}

// Sets the filter on the element and on every widget it holds at this moment, since a click lands
// on the innermost one. Widgets added to the element later are not covered.
void Designer::AttachElement(QWidget* element) {
    menuKeys_->Watch(element);
    element->setProperty(kElementRoot, true);
    element->installEventFilter(this);
    QList<QWidget*> parts = element->findChildren<QWidget*>();
    parts.prepend(element);
    for (QWidget* part : parts) {
        // The root is in this list too and already has the filter. Installing it again only moves
        // it to the front; Qt does not call it twice.
        part->installEventFilter(this);
        // Keys of the instruments: the designer's keys down, the window's key handler up (Esc).
        if (auto* instrument = qobject_cast<display::Instrument*>(part)) {
            connect(instrument, &display::Instrument::KeyDown, this, [this](short& k, short& s) { KeyDown(k, s); });
            connect(instrument, &display::Instrument::KeyUp, this, [this](short& k, short& s) {
                if (formKeyHandler_) formKeyHandler_(k, s);
            });
        }
    }
}

// Climbs from the widget, itself included, to the nearest container. Null means the widget is null
// or in no container, as with the bare surface, and callers use that to tell surface from item.
ContainerDragSize* Designer::ContainerOf(QWidget* ctrl) const {
    for (QWidget* w = ctrl; w; w = w->parentWidget())
        if (auto* box = qobject_cast<ContainerDragSize*>(w)) return box;
    return nullptr;
}

// The container of the widget last released on. Clearing the marks does not reset selected_, so
// code that needs a marked item has to test Draggable as well.
ContainerDragSize* Designer::SelectedContainer() const { return ContainerOf(selected_); }

void Designer::ReadOut(QWidget* ctrl) {
    if (ContainerDragSize* box = ContainerOf(ctrl); box && readOut_) readOut_(*box);
}

// Sorts events by the widget they were sent to: the design surface first, then grab handles, then
// parts of an element. Returning true ends the event here; false lets the widget handle it as
// usual.
bool Designer::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (widget == items_.DesignSurface()) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (e->mimeData()->hasFormat(QLatin1String(kKindMime))) e->acceptProposedAction();
            return true;
        }
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Only the surface itself takes a drop: one over an item (which reaches the surface, as the
            // items take none) adds nothing.
            auto* e = static_cast<QDropEvent*>(event);
            // Drag moves pass the same test as the drop, so the pointer already shows whether a
            // drop would be taken. The widget under the pointer is looked up because an item
            // leaves the event to the surface.
            if (!e->mimeData()->hasFormat(QLatin1String(kKindMime)) || ContainerOf(widget->childAt(e->position().toPoint()))) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            if (event->type() == QEvent::Drop) {
                adder_.DropKind(QString::fromUtf8(e->mimeData()->data(QLatin1String(kKindMime))), Tw(e->position().x()),
                                Tw(e->position().y()));
                // The read-outs show the new item where it stands (its sizing told them before its move).
                ReadOut(adder_.Added());
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton)
                CheckPopUpMenu(2, common::VbShift(e->modifiers()), Tw(e->position().x()), Tw(e->position().y()), nullptr);
            // The null control makes this the file menu. The event is not held back from the
            // surface.
            return false;
        }
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            KeyDown(common::VbKeyCode(e), common::VbShift(e->modifiers()));
            return false;
        }
        default:
            return false;
        }
    }
    const auto type = event->type();
    if (widget->property(kMarker).toBool()) {
        // Other events of a handle, such as painting and moving, go through untouched.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        // The left button has to reach the handle, which sizes the item with it.
        if (e->button() != Qt::RightButton) return false;
        ContainerDragSize* box = ContainerOf(widget);
        if (type == QEvent::MouseButtonRelease && box) {
            // As a right click on the frame: the marks cleared, the item marked again, its menu.
            const QPointF at = widget->mapTo(box, e->position().toPoint());
            ClearAllContainerFocus();
            ReadOut(box);
            Release(box, 2, common::VbShift(e->modifiers()), Tw(at.x()), Tw(at.y()));
        }
        // Press and double click of the right button are swallowed too, though only the release
        // opens the menu, so the handle never sees half of a click.
        return true;
    }
    // A double click is not listed, so it reaches the widget itself; the strip chart's step scale
    // depends on that.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    QWidget* root = widget;
    while (root && !root->property(kElementRoot).toBool()) root = root->parentWidget();
    if (!root) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // Positions are given relative to the element, whichever part was hit. A press at 5, 5 on a
    // label lying at 20, 10 in its element counts as 25, 15 pixels, or 375, 225 twips.
    const QPointF at = widget->mapTo(root, e->position().toPoint());
    // A move event names no single button, so the buttons held are used; press and release use the
    // one that changed.
    const short button = common::VbButtons(type == QEvent::MouseMove ? e->buttons() : Qt::MouseButtons(e->button()));
    const short shift = common::VbShift(e->modifiers());
    if (type == QEvent::MouseButtonPress) MouseDown(root, button, shift, Tw(at.x()), Tw(at.y()));
    else if (type == QEvent::MouseMove) MouseMove(root, button, shift, Tw(at.x()), Tw(at.y()));
    else MouseUp(root, button, shift, Tw(at.x()), Tw(at.y()));
    // Labels and the strip chart's frame take no mouse events of their own: the press ends here, or it
    // would go on to the design surface, which would then take the release and its file menu.
    if (qobject_cast<QLabel*>(widget) || qobject_cast<StripChartFrame*>(widget)) {
        e->accept();
        return true;
    }
    return false;
}

// Takes the mark off every container. Slots of deleted items can be empty, hence the test for
// null.
void Designer::ClearAllContainerFocus() {
    for (int i = 1; i <= state_.ControlCount && i <= kMaxControls; ++i)
        if (ContainerDragSize* box = items_.Container(i)) box->setDraggable(false);
}

// True when any item is marked; which item is then copied is decided by selected_.
bool Designer::CanCopyControl() const {
    for (int i = 1; i <= state_.ControlCount && i <= kMaxControls; ++i)
        if (ContainerDragSize* box = items_.Container(i); box && box->Draggable()) return true;
    return false;
}

// Every button clears the marks, but only the left one starts a drag. The lock is not tested here;
// MouseMove does that before it shifts anything.
void Designer::MouseDown(QWidget* ctrl, int button, int, float x, float y) {
    ClearAllContainerFocus();
    if (button == 1) {
        dragging_ = true;
        downX_ = x;
        downY_ = y;
        ReadOut(ctrl);
    }
}

void Designer::MouseMove(QWidget* ctrl, int, int, float x, float y) {
    ContainerDragSize* box = ContainerOf(ctrl);
    if (!dragging_ || !box || box->Locked()) return;
    // The press point is not updated during a drag, because the element moves along with its box.
    // Pressed at 300 and moved to 420, the box shifts by 120 and the pointer is back at 300 within
    // the element, so each event gives just the new part of the way.
    const float dx = x - downX_, dy = y - downY_;
    if (dx == 0 && dy == 0) return;
    float left = box->Left() + dx, top = box->Top() + dy;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (QWidget* pane = box->parentWidget()) {
        // The farthest left edge that keeps the item on the pane: with a pane of 18000 twips and a
        // box 3030 wide it is 14970.
        const float maxLeft = Tw(pane->width()) - box->Width();
        const float maxTop = Tw(pane->height()) - box->Height();
        if (maxLeft < left) left = maxLeft;
        if (maxTop < top) top = maxTop;
    }
    // Only the container moves here. The record gets its Left and Top in Release.
    box->Move(left, top);
    state_.ScreenSetupChanged = true;
    ReadOut(box);
}

void Designer::MouseUp(QWidget* ctrl, int button, int shift, float x, float y) { Release(ctrl, button, shift, x, y); }

// The common end of every click on an item, whether on its frame, its picture, a handle or its
// element, and of the menu key on an item.
void Designer::Release(QWidget* ctrl, int button, int shift, float x, float y) {
    dragging_ = false;
    ContainerDragSize* box = ContainerOf(ctrl);
    // A locked item is neither marked nor recorded, but it still becomes selected_ below. Its menu
    // could not unlock it otherwise.
    if (box && !box->Locked()) {
        box->setDraggable(true);
        const int i = IndexOf(box);
        if (i >= 1 && i <= state_.WorkingControls.Count()) {
            state_.WorkingControls(i).Left = box->Left();
            state_.WorkingControls(i).Top = box->Top();
        }
        ReadOut(box);
    }
    if (!DesignShown()) return;
    // Set before the menu opens, since the menu's commands find their item through it.
    selected_ = ctrl;
    if (ctrl) ctrl->raise();
    if (button == 2) CheckPopUpMenu(button, shift, x, y, ctrl);
}

// Works out the menu's place in twips within the window, refreshes the entries and opens the
// item's menu or, without a container, the file menu.
void Designer::CheckPopUpMenu(int button, int, float x, float y, QWidget* newControl) {
    const int offset = menuOffset_ ? menuOffset_() : 0;
    ContainerDragSize* box = ContainerOf(newControl);
    QPointF at(offset + x, y - 20);
    if (box && newControl == box) {
        at = QPointF(x + box->Left() + offset + 100, y + box->Top() + 100);
    } else if (box) {
        // Every element's positions reach the designer in twips (the bars' too).
        at = QPointF(x + Tw(newControl->x()) + box->Left() + offset, y + Tw(newControl->y()) + box->Top());
    }
    lastMenuAt_ = at;
    if (button != 2) return;
    QWidget* window = items_.DesignSurface() ? items_.DesignSurface()->window() : nullptr;
    const QPoint global = window ? window->mapToGlobal(QPoint(common::TwipsToPixels(at.x()), common::TwipsToPixels(at.y())))
                                 : QPoint();
    if (box) {
        // What can be pasted, the lock and the border may all have changed since the last time, so
        // the entries are set at each opening.
        pasteAction_->setEnabled(paste_.PasteAvailable);
        lockAction_->setText(box->Locked() ? QStringLiteral("Unlock Control") : QStringLiteral("Lock Control"));
        for (int b = 0; b < 3; ++b) borderActions_[static_cast<size_t>(b)]->setChecked(b == box->Appearance());
        // popup returns at once and the chosen action runs later, so nothing after this call can
        // rely on a choice having been made.
        contextMenu_->popup(global);
    } else {
        filePasteAction_->setEnabled(paste_.PasteAvailable);
        fileMenu_->popup(global);
    }
}

void Designer::MenuFromKeyboard(QWidget* control, QPoint at) {
    if (!DesignShown()) return;
    // On an item its menu, as a right click there; on the surface the marked item's menu, else the file menu.
    QWidget* on = ContainerOf(control) ? control : nullptr;
    if (!on && SelectedContainer() && SelectedContainer()->Draggable()) {
        on = SelectedContainer();
        at = QPoint(0, 0);
    }
    if (!on) {
        CheckPopUpMenu(2, 0, Tw(at.x()), Tw(at.y()), nullptr);
        return;
    }
    // The marks go first because Release adds one without removing others.
    ClearAllContainerFocus();
    Release(on, 2, 0, Tw(at.x()), Tw(at.y()));
}

void Designer::Cut() {
    ContainerDragSize* box = SelectedContainer();
    if (!box || !CanDeleteControl()) return;
    // The copy has to come before the delete, which takes away the record and container it reads.
    TakeCopy(box);
    Delete();
    paste_.PasteAvailable = true;
}

void Designer::Copy() {
    ContainerDragSize* box = SelectedContainer();
    if (!box || !CanCopyControl()) return;
    TakeCopy(box);
    paste_.PasteAvailable = true;
}

// Keeps the record by value together with the live size and border, so a paste can still work when
// the source has been changed or deleted since.
void Designer::TakeCopy(ContainerDragSize* box) {
    paste_.CopiedControlType = TagOf(box);
    paste_.CopiedControlIndex = IndexOf(box);
    const int i = paste_.CopiedControlIndex;
    // Emptied first, so that a box without a record does not leave the previous item's copy under
    // the new kind and index.
    paste_.copied.reset();
    if (i >= 1 && i <= state_.WorkingControls.Count())
        paste_.copied = CopiedItem{state_.WorkingControls(i), box->Width(), box->Height(), box->Appearance()};
}

void Designer::Paste() {
    // At the surface's top-left corner, or the free place nearest it.
    if (!adder_.AddClear(paste_.CopiedControlType, 100, 100)) {
        adder_.TellRefused(paste_.CopiedControlType);
        return;
    }
    ReadOut(adder_.Added());
}

void Designer::AddFromToolBox(const QString& kind) {
    if (!DesignShown()) return;
    // As a drop by the surface's top-left corner: the free place nearest it.
    adder_.DropKind(kind, 100, 100);
    ContainerDragSize* box = adder_.Added();
    if (!box) return;
    // The new item is the marked one, with the keys, so the arrow keys place and size it at once.
    ClearAllContainerFocus();
    box->setDraggable(true);
    // Mark and selection are both needed: MoveOrSizeByKey takes its box from selected_ and then
    // refuses it unless it is marked.
    selected_ = box;
    ReadOut(box);
    widgets::HandKeysTo(box);
}

// Gives the keys to the marked item if there is one, else to the surface, so that the designer's
// shortcuts work either way.
void Designer::FocusDesign() {
    if (!DesignShown()) return;
    ContainerDragSize* box = SelectedContainer();
    QWidget* to = box && box->Draggable() ? box : items_.DesignSurface();
    if (to) widgets::HandKeysTo(to);
}

// Key codes 37 to 40 are left, up, right and down. In shift, bit 1 is Shift and bit 2 is Ctrl.
void Designer::MoveOrSizeByKey(int keyCode, int shift) {
    ContainerDragSize* box = SelectedContainer();
    QWidget* pane = box ? box->parentWidget() : nullptr;
    if (!pane || !box->Draggable() || box->Locked()) return;
    // A step of eight pixels, or one with Ctrl; Shift moves the right or bottom edge instead.
    const float step = Tw(shift & 2 ? 1 : 8);
    const float dx = keyCode == 37 ? -step : keyCode == 39 ? step : 0;
    const float dy = keyCode == 38 ? -step : keyCode == 40 ? step : 0;
    const float paneWidth = Tw(pane->width()), paneHeight = Tw(pane->height());
    if (shift & 1) {
        // Within the item's own limits and the pane's right and bottom edges; the least size wins.
        const auto side = [](float now, float by, float room, float least, float most) {
            // With a width of 900, a step of 120 and 1000 left to the pane's edge, the result is
            // 1000. If the least width were 1200, the next line would give 1200 even though that
            // passes the edge.
            const float wanted = std::min(now + by, std::min(room, most));
            return std::max(wanted, least);
        };
        const float width = side(box->Width(), dx, paneWidth - box->Left(), static_cast<float>(box->MinWidth()),
                                 static_cast<float>(box->MaxWidth()));
        const float height = side(box->Height(), dy, paneHeight - box->Top(), static_cast<float>(box->MinHeight()),
                                  static_cast<float>(box->MaxHeight()));
        // At a limit nothing changes, and leaving here keeps the screen from being marked as
        // changed.
        if (width == box->Width() && height == box->Height()) return;
        // The container's Resize gives the record its size, and its change marks the screen.
        box->setWidth(width);
        box->setHeight(height);
    } else {
        // As a drag: not past the right and bottom, then not past the left and top (an item larger
        // than the surface keeps its left or top edge on it).
        const float left = std::max(std::min(box->Left() + dx, paneWidth - box->Width()), 0.0f);
        const float top = std::max(std::min(box->Top() + dy, paneHeight - box->Height()), 0.0f);
        if (left == box->Left() && top == box->Top()) return;
        box->Move(left, top);
        // No release follows a key press, so the record gets its new position here.
        const int i = IndexOf(box);
        if (i >= 1 && i <= state_.WorkingControls.Count()) {
            state_.WorkingControls(i).Left = box->Left();
            state_.WorkingControls(i).Top = box->Top();
        }
    }
    state_.ScreenSetupChanged = true;
    ReadOut(box);
}

void Designer::Delete() {
    ContainerDragSize* box = SelectedContainer();
    if (!box || !CanDeleteControl()) return;
    // The index is read and selected_ is cleared before the delete, so nothing here points to a
    // container that is going away.
    const int i = IndexOf(box);
    selected_ = nullptr;
    commands_.DeleteControl(i);
}

// Does not ask for a mark, because a locked item gets none in Release and could then never be
// unlocked.
void Designer::ToggleLock() {
    if (ContainerDragSize* box = SelectedContainer()) box->setLocked(!box->Locked());
}

// The appearance goes to the container for display and to the record for saving; a box without a
// record still changes on screen.
void Designer::SetBorder(int appearance) {
    ContainerDragSize* box = SelectedContainer();
    if (!box) return;
    box->setAppearance(appearance);
    const int i = IndexOf(box);
    if (i >= 1 && i <= state_.WorkingControls.Count()) state_.WorkingControls(i).ContainerBorderStyle = static_cast<int16_t>(appearance);
    state_.ScreenSetupChanged = true;
}

void Designer::Properties() {
    ContainerDragSize* box = SelectedContainer();
    if (!box) return;
    if (toolBoxShown_) toolBoxShown_(false);
    // Kept as members besides being sent, so the item being edited is known after the signal too.
    editType_ = TagOf(box);
    editIndex_ = IndexOf(box);
    emit propertiesRequested(editType_, editIndex_);
    // Comes back once the signal returns, which is after directly connected receivers have
    // finished.
    if (toolBoxShown_) toolBoxShown_(true);
}

// Takes the keys from containers, instruments and the surface alike. Arrows are tested before the
// Ctrl shortcuts because Ctrl with an arrow means a fine step.
void Designer::KeyDown(int keyCode, int shift) {
    if (!DesignShown()) return;
    if (keyCode >= 37 && keyCode <= 40) {
        // Bit 4 is Alt; an arrow pressed with it is left alone.
        if (!(shift & 4)) MoveOrSizeByKey(keyCode, shift);
    } else if (shift == 2) {
        if (keyCode == 88) Cut();
        else if (keyCode == 67) Copy();
        else if (keyCode == 86 && paste_.PasteAvailable) Paste();
    } else if (keyCode == 46) {
        Delete();
    } else if (keyCode == 117 && shift == 0) {  // F6: to the tool box
        emit toolBoxAsked();
    }
}

// Reads ActiveControls, not the WorkingControls that the design commands edit. Null for a missing
// box or an index out of range.
const ControlInfo* Designer::LiveRecord(ContainerDragSize* box) const {
    const int i = IndexOf(box);
    return i >= 1 && i <= state_.ActiveControls.Count() ? &state_.ActiveControls(i) : nullptr;
}

// For switches whose Behavior0 is 1, which act only while held: the picture state is false during
// the press and true again on release.
void Designer::SwitchPress(ContainerDragSize* box, int button, bool down) {
    if (!CycleShown() || button != 1) return;
    const ControlInfo* r = LiveRecord(box);
    if (!r || !records::IsSwitch(records::KindOf(*r)) || r->Behavior0 != 1) return;
    box->setStateOfPicture(!down);
}

// For switches whose Behavior0 is 0, which stay as they are put: each double click flips the
// state. The two handlers exclude each other by this value, so no switch answers to both.
void Designer::SwitchDoubleClick(ContainerDragSize* box) {
    if (!CycleShown()) return;
    const ControlInfo* r = LiveRecord(box);
    if (!r || !records::IsSwitch(records::KindOf(*r)) || r->Behavior0 != 0) return;
    box->setStateOfPicture(!box->StateOfPicture());
}

}  // namespace screens
