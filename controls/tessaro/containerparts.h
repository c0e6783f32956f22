#pragma once
// The container's constituent elements: the marker boxes and the stretched picture.
#include <QImage>
#include <QWidget>
#include <cstdint>

namespace tessaro {

// A small filled box, with or without a one-pixel border.
class MarkerBox : public QWidget {
public:
    MarkerBox(QWidget* parent, uint32_t fillOle, bool border);
    uint32_t Fill() const { return fill_; }
    bool HasBorder() const { return border_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    uint32_t fill_;
    bool border_;
};

// An image that stretches its picture to its own extent; empty shows nothing.
class PictureImage : public QWidget {
public:
    explicit PictureImage(QWidget* parent);
    // Loads a file; an empty path gives an empty picture. False (and an empty picture) on failure.
    bool Load(const QString& path);
    void Clear();
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
};

}  // namespace tessaro
