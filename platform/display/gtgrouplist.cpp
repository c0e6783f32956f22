/*
 * Builds a vertical bar of groups whose items are buttons known to the caller by caption. Mouse
 * clicks, Enter, Space, item shortcuts and direct calls all end in ClickItem, which asks
 * Deliverable and then emits ItemClick. Deliverable combines two locks, a pass and a gate, and
 * UpdateEnabled shows its answer on the buttons after each change of these. Keyboard focus rests
 * on a remembered caption, current_, not on a pointer, so it outlives the button. Pictures must be
 * added before the items that use them, because an item takes its icon when it is made.
 */
#include "platform/display/gtgrouplist.h"

#include "common/vbinput.h"
#include <QApplication>
#include <QCursor>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace display {
namespace {

// Item buttons: a translucent lift on hover and a darker press, so the white caption stays readable.
const char kButtonStyle[] =
    "QToolButton { color: white; padding: 1px 2px 1px 2px; border: 1px solid transparent; border-radius: 3px; }"
    "QToolButton:hover { background: rgba(255, 255, 255, 36); border-color: rgba(255, 255, 255, 70); }"
    "QToolButton:pressed { background: rgba(0, 0, 0, 60); border-color: rgba(0, 0, 0, 90); }"
    "QToolButton:focus { border: 1px dotted white; }"
    "QToolButton:disabled { color: #8a8a92; background: transparent; border-color: transparent; }";

// A bar picture as an icon: the colour of its corner pixel is its background and becomes
// transparent; the disabled look is the picture in faded grey on that transparent background.
QIcon BarIcon(const QImage& picture) {
    // The conversion gives four bytes a pixel, which the QRgb row access below relies on, and an
    // alpha byte to clear. A picture that already has alpha keeps its own transparency.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    if (!picture.hasAlphaChannel()) {
        const QRgb back = img.pixel(0, 0);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (back & 0xFFFFFF)) row[x] = 0;
        }
    }
    QImage faded = img;
    for (int y = 0; y < faded.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x) {
            // Black becomes 90 and white 90 + 127 = 217, so the mark stays lighter than the dark
            // bar. Opaque alpha 255 drops to 114; a cleared background pixel has alpha 0 and stays
            // invisible.
            const int grey = 90 + qGray(row[x]) / 2;
            row[x] = qRgba(grey, grey, grey, qAlpha(row[x]) * 45 / 100);
        }
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(img), QIcon::Active);
    icon.addPixmap(QPixmap::fromImage(faded), QIcon::Disabled);
    return icon;
}

}  // namespace

GTGroupList::GTGroupList(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(0);
    // This stretch stays the last entry of the layout: headers and buttons are inserted at count()
    // - 1, just above it, which keeps them packed at the top.
    layout_->addStretch(1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x40, 0x40, 0x48));
    setPalette(p);
    auto* reach = new QShortcut(QKeySequence(kReachKey), this);
    reach->setContext(Qt::WindowShortcut);
    connect(reach, &QShortcut::activated, this, [this] { FocusItems(); });
}

void GTGroupList::SetItemKey(const QString& caption, const QKeySequence& key) {
    // A caption seen for the first time gets a null entry here, filled below through the
    // reference. Buttons are looked up at each press, so a key may be set before its item exists
    // and still works after the item is removed and added again.
    QShortcut*& shortcut = itemKeys_[caption];
    if (!shortcut) {
        shortcut = new QShortcut(this);
        shortcut->setContext(Qt::WindowShortcut);
        // One press, one click: a held key's repeats would toggle the item again and again.
        shortcut->setAutoRepeat(false);
        // As a click: an item shown disabled takes none.
        connect(shortcut, &QShortcut::activated, this, [this, caption] {
            for (QToolButton* b : Buttons())
                if (CaptionOf(b) == caption && b->isEnabled()) b->click();
        });
    }
    shortcut->setKey(key);
}

bool GTGroupList::AddPicture(const QString& path) {
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull()) return false;
    pictures_.append(BarIcon(img));
    return true;
}

void GTGroupList::RemoveGroup(int index) {
    if (index < 0 || index >= groups_.size()) return;
    // The group leaves groups_ before its widgets are deleted, so an event sent during deletion
    // cannot make CaptionOf or Buttons touch a dead button.
    Group g = groups_.takeAt(index);
    for (Item& it : g.items) delete it.button;
    delete g.header;
}

void GTGroupList::AddGroup(const QString& caption, int, int) {
    Group g;
    g.caption = caption;
    g.header = new QLabel(caption, this);
    g.header->setAlignment(Qt::AlignCenter);
    g.header->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; background: #2a2a30; padding: 3px; }"));
    layout_->insertWidget(layout_->count() - 1, g.header);
    groups_.append(g);
}

void GTGroupList::AddItem(const QString& caption, int picture, int number) {
    if (groups_.isEmpty()) AddGroup(QString());
    Item it;
    it.caption = caption;
    it.picture = picture;
    it.number = number;
    it.button = new QToolButton(this);
    it.button->setObjectName(caption);
    it.button->setText(caption);
    it.button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    it.button->setAutoRaise(true);
    // Reached by Tab as one stop (MakeCurrent) or by F10, never by a click: Space after a click on
    // Start does not start again.
    it.button->setFocusPolicy(Qt::NoFocus);
    it.button->installEventFilter(this);
    // Eleven items, picture and caption whole, fit the bar of the smallest main window.
    it.button->setIconSize(QSize(kItemIconSize, kItemIconSize));
    it.button->setMinimumWidth(80);
    it.button->setStyleSheet(QLatin1String(kButtonStyle));
    // Picture 1 is pictures_[0]; 0 or a number past the end leaves the item without an icon.
    if (picture >= 1 && picture <= pictures_.size()) it.button->setIcon(pictures_.at(picture - 1));
    connect(it.button, &QToolButton::clicked, this, [this, caption] { ClickItem(caption); });
    layout_->insertWidget(layout_->count() - 1, it.button, 0, Qt::AlignHCenter);
    // In the Tab chain where the bar stands, in bar order, whenever the items are made (Qt orders only
    // widgets that take the focus: both do for the moment).
    const QList<QToolButton*> made = Buttons();
    QWidget* previous = made.isEmpty() ? static_cast<QWidget*>(this) : made.last();
    const Qt::FocusPolicy was = previous->focusPolicy();
    previous->setFocusPolicy(Qt::TabFocus);
    it.button->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(previous, it.button);
    previous->setFocusPolicy(was);
    it.button->setFocusPolicy(Qt::NoFocus);
    // The item must be in the group before UpdateEnabled runs, or the new button would miss its
    // enabled state and its chance to be the Tab stop.
    groups_.last().items.append(it);
    UpdateEnabled();
}

QList<QToolButton*> GTGroupList::Buttons() const {
    QList<QToolButton*> out;
    for (const Group& g : groups_)
        for (const Item& it : g.items) out << it.button;
    return out;
}

void GTGroupList::MakeCurrent(QToolButton* b) {
    current_ = b ? CaptionOf(b) : QString();
    SetTabStop(b);
}

// Leaves current_ alone, which lets UpdateEnabled lend the stop to another item for a while. Null
// leaves the bar with no Tab stop.
void GTGroupList::SetTabStop(QToolButton* b) {
    for (QToolButton* other : Buttons()) other->setFocusPolicy(other == b ? Qt::TabFocus : Qt::NoFocus);
}

bool GTGroupList::FocusItems() {
    QToolButton* to = nullptr;
    for (QToolButton* b : Buttons())
        if (b->isEnabled() && (!to || CaptionOf(b) == current_)) to = b;
    if (!to) return false;
    MakeCurrent(to);
    to->setFocus(Qt::ShortcutFocusReason);
    return true;
}

// Positions count enabled items only and stop at the ends: with three of them, Down at position 2
// gives min(3, 2) = 2. That still returns true, so the key is used up and the button's own arrow
// handling never sees it.
bool GTGroupList::MoveFocus(QToolButton* from, int key) {
    QList<QToolButton*> acting;
    for (QToolButton* b : Buttons())
        if (b->isEnabled()) acting << b;
    const qsizetype at = acting.indexOf(from);
    if (acting.isEmpty() || at < 0) return false;
    qsizetype to = at;
    if (key == Qt::Key_Up || key == Qt::Key_Left) to = std::max<qsizetype>(at - 1, 0);
    else if (key == Qt::Key_Down || key == Qt::Key_Right) to = std::min<qsizetype>(at + 1, acting.size() - 1);
    else if (key == Qt::Key_Home) to = 0;
    else if (key == Qt::Key_End) to = acting.size() - 1;
    else return false;
    MakeCurrent(acting[to]);
    acting[to]->setFocus(Qt::TabFocusReason);
    return true;
}

// Runs before the button sees the event; returning true keeps the event from it. Space is not
// handled here and reaches the button as usual.
bool GTGroupList::eventFilter(QObject* watched, QEvent* event) {
    auto* b = qobject_cast<QToolButton*>(watched);
    if (!b || CaptionOf(b).isEmpty()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) MakeCurrent(b);
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Shift is not in this mask, so Shift with Enter or an arrow acts like the plain key.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Once for a held key, as Space acts once.
        if (!k->isAutoRepeat() && b->isEnabled()) b->click();
        return true;
    }
    return MoveFocus(b, k->key());
}

QStringList GTGroupList::ItemCaptions() const {
    QStringList out;
    for (const Group& g : groups_)
        for (const Item& it : g.items) out << it.caption;
    return out;
}

QString GTGroupList::CaptionOf(const QWidget* w) const {
    for (const Group& g : groups_)
        for (const Item& it : g.items)
            if (w && (w == it.button || it.button->isAncestorOf(w))) return it.caption;
    return {};
}

bool GTGroupList::HasItem(const QString& caption) const { return ItemCaptions().contains(caption); }

// The edit lock is asked first, so with both locks on even Pause is held. The pass is consulted
// only for items the test lock would stop. Stop gets by both locks, but the gate can still refuse
// it.
bool GTGroupList::Deliverable(const QString& caption, bool clicking) const {
    const bool stop = caption == QLatin1String("Stop");
    if (editLock_ && !stop) return false;
    if (testLock_ && !stop && caption != QLatin1String("Pause") && !(lockPass_ && lockPass_(caption))) return false;
    return !gate_ || gate_(caption, clicking);
}

void GTGroupList::SetTestLock(bool on) {
    testLock_ = on;
    UpdateEnabled();
}

void GTGroupList::SetEditLock(bool on) {
    editLock_ = on;
    UpdateEnabled();
}

void GTGroupList::SetLockPass(LockPass pass) {
    lockPass_ = std::move(pass);
    UpdateEnabled();
}

// The gate is called from within this call for items the locks let by, so whatever it reads must
// be ready beforehand. When its answer changes later, the buttons follow only after a refresh.
void GTGroupList::SetItemGate(ItemGate gate) {
    gate_ = std::move(gate);
    UpdateEnabled();
}

// Asks with clicking false. If current_ is "Start" and a lock leaves only Stop enabled, the Tab
// stop moves to Stop, while current_ stays "Start" and gets the stop back after the lock.
void GTGroupList::UpdateEnabled() {
    QToolButton* current = nullptr;
    QToolButton* first = nullptr;
    for (Group& g : groups_)
        for (Item& it : g.items) {
            const bool on = Deliverable(it.caption);
            if (it.button->isEnabled() != on) it.button->setEnabled(on);
            if (on && !first) first = it.button;
            if (on && it.caption == current_) current = it.button;
        }
    // The Tab stop stays on an item that acts; the item last focused is kept for when it acts again.
    SetTabStop(current ? current : first);
}

void GTGroupList::ForgetPointer() {
    for (Group& g : groups_)
        for (Item& it : g.items) {
            QToolButton* b = it.button;
            // Passes over buttons not marked as hovered and the one the pointer is really on,
            // judged by the live cursor position.
            if (!b->testAttribute(Qt::WA_UnderMouse) || b->rect().contains(b->mapFromGlobal(QCursor::pos()))) continue;
            b->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(b, &leave);
            b->update();
        }
}

bool GTGroupList::ClickItem(const QString& caption) {
    // The gate is asked anew with clicking true, so an item shown enabled can still be refused
    // here.
    if (!HasItem(caption) || !Deliverable(caption, true)) return false;
    emit ItemClick(caption);
    return true;
}

void GTGroupList::keyReleaseEvent(QKeyEvent* e) {
    // A held key's repeated releases are dropped, so KeyUp comes once, at the real release. Escape
    // is sent as 27 in place of Qt's much larger value; other keys keep Qt's number.
    if (!e->isAutoRepeat()) emit KeyUp(e->key() == Qt::Key_Escape ? 27 : e->key(), common::VbShift(e->modifiers()));
    QWidget::keyReleaseEvent(e);
}

}  // namespace display
