#include "platform/display/gtgrouplist.h"

#include "common/vbinput.h"
#include <QApplication>
#include <QCursor>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace display {
namespace {

// Item buttons: a translucent lift on hover and a darker press, so the white caption stays readable.
const char kButtonStyle[] =
    "QToolButton { color: white; padding: 1px 2px 1px 2px; border: 1px solid transparent; border-radius: 3px; }"
    "QToolButton:hover { background: rgba(255, 255, 255, 36); border-color: rgba(255, 255, 255, 70); }"
    "QToolButton:pressed { background: rgba(0, 0, 0, 60); border-color: rgba(0, 0, 0, 90); }"
    "QToolButton:disabled { color: #8a8a92; background: transparent; border-color: transparent; }";

// A bar picture as an icon: the colour of its corner pixel is its background and becomes
// transparent; the disabled look is the picture in faded grey on that transparent background.
QIcon BarIcon(const QImage& picture) {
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
    layout_->addStretch(1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x40, 0x40, 0x48));
    setPalette(p);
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
    // The items are clicked, never reached by the keyboard: Space or Enter could otherwise act on an
    // item (Start, Exit) that shows no focus.
    it.button->setFocusPolicy(Qt::NoFocus);
    // Eleven items, picture and caption whole, fit the bar of the smallest main window.
    it.button->setIconSize(QSize(kItemIconSize, kItemIconSize));
    it.button->setMinimumWidth(80);
    it.button->setStyleSheet(QLatin1String(kButtonStyle));
    if (picture >= 1 && picture <= pictures_.size()) it.button->setIcon(pictures_.at(picture - 1));
    connect(it.button, &QToolButton::clicked, this, [this, caption] { ClickItem(caption); });
    layout_->insertWidget(layout_->count() - 1, it.button, 0, Qt::AlignHCenter);
    groups_.last().items.append(it);
    UpdateEnabled();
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

bool GTGroupList::Deliverable(const QString& caption, bool clicking) const {
    const bool stop = caption == QLatin1String("Stop");
    if (editLock_ && !stop) return false;
    if (testLock_ && !stop && caption != QLatin1String("Pause")) return false;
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

void GTGroupList::SetItemGate(ItemGate gate) {
    gate_ = std::move(gate);
    UpdateEnabled();
}

void GTGroupList::UpdateEnabled() {
    for (Group& g : groups_)
        for (Item& it : g.items) {
            const bool on = Deliverable(it.caption);
            if (it.button->isEnabled() != on) it.button->setEnabled(on);
        }
}

void GTGroupList::ForgetPointer() {
    for (Group& g : groups_)
        for (Item& it : g.items) {
            QToolButton* b = it.button;
            if (!b->testAttribute(Qt::WA_UnderMouse) || b->rect().contains(b->mapFromGlobal(QCursor::pos()))) continue;
            b->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(b, &leave);
            b->update();
        }
}

bool GTGroupList::ClickItem(const QString& caption) {
    if (!HasItem(caption) || !Deliverable(caption, true)) return false;
    emit ItemClick(caption);
    return true;
}

void GTGroupList::keyReleaseEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat()) emit KeyUp(e->key() == Qt::Key_Escape ? 27 : e->key(), common::VbShift(e->modifiers()));
    QWidget::keyReleaseEvent(e);
}

}  // namespace display
