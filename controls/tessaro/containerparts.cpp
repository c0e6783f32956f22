/*
 * Paints the container's filled marker boxes and its stretched picture from state held in each
 * widget, with a repaint requested whenever the picture is loaded or cleared.
 */
#include "controls/tessaro/containerparts.h"

#include "common/olecolor.h"
#include "common/paths.h"

#include <QPainter>

namespace tessaro {

MarkerBox::MarkerBox(QWidget* parent, uint32_t fillOle, bool border) : QWidget(parent), fill_(fillOle), border_(border) {}

void MarkerBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), common::OleToQColor(fill_));
    if (border_ && width() > 0 && height() > 0) {
        p.setPen(Qt::black);
        // A one-pixel outline reaches one pixel past its rectangle at the right and bottom, so the
        // rectangle is shrunk to keep it inside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Tracking delivers moves even with no button held.
PictureImage::PictureImage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

bool PictureImage::Load(const QString& path) {
    image_ = QImage();
    bool ok = true;
    if (!path.isEmpty()) ok = image_.load(common::ResolvePath(path));
    if (!ok) image_ = QImage();
    update();
    return ok;
}

void PictureImage::Clear() {
    image_ = QImage();
    update();
}

void PictureImage::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.drawImage(rect(), image_);
}

}  // namespace tessaro
