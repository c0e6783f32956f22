// The shipped pictures that the display controls show by default.
#include <QColor>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The strip chart's default background (also the start-up picture) is a plain grid: one background
// colour and one line colour close to it, every line drawn across the whole picture, so a live trace
// is the only thing that stands out on it.
TEST(ShippedImages, StripChartBackgroundIsAPlainQuietGrid) {
    const QImage img = QImage(QStringLiteral(DISPLAY_IMAGES_DIR "/MorvanelStripChart.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) colours.insert(img.pixel(x, y));
    ASSERT_EQ(colours.size(), 2);

    // The background is the colour of the centre of the first cell.
    const QRgb back = img.pixel(img.width() / 20, img.height() / 20);
    const QRgb line = *std::find_if(colours.begin(), colours.end(), [&](QRgb c) { return c != back; });
    EXPECT_LT(std::abs(QColor(line).lightness() - QColor(back).lightness()), 48);

    // Every pixel of the line colour lies on a full row or a full column of it.
    auto fullColumn = [&](int x) {
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != line) return false;
        return true;
    };
    auto fullRow = [&](int y) {
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != line) return false;
        return true;
    };
    int columns = 0, rows = 0;
    for (int x = 0; x < img.width(); ++x) columns += fullColumn(x);
    for (int y = 0; y < img.height(); ++y) rows += fullRow(y);
    EXPECT_GE(columns, 5);
    EXPECT_GE(rows, 5);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == line) ASSERT_TRUE(fullColumn(x) || fullRow(y)) << x << "," << y;
}

}  // namespace
