/*
 * Tests TBitmap::FromBmp on BMP bytes built by hand and on a BMP written by Qt, and its refusal of
 * cut, mislabelled, empty and PNG input. The hand-built file fixes the layout byte by byte, so
 * each expected pixel colour can be traced back to the bytes written.
 */
#include "toolkit/bitmap.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cstdint>
#include <vector>

namespace {

// Writes n as two little-endian bytes at position at; higher bits are dropped.
void put16(std::vector<std::uint8_t>& v, int at, int n) {
    v[at] = n & 0xff;
    v[at + 1] = (n >> 8) & 0xff;
}
void put32(std::vector<std::uint8_t>& v, int at, int n) {
    put16(v, at, n & 0xffff);
    put16(v, at + 2, (n >> 16) & 0xffff);
}

// An uncompressed 24-bit bottom-up BMP file as the program stores its images:
// background everywhere, one black pixel at row 1, column 2 (from the top).
std::vector<std::uint8_t> storedBmp(int w, int h) {
    // Each stored row is padded to a multiple of 4 bytes: for w = 8, 24 bytes stay 24; for w = 5,
    // 15 would become 16.
    const int stride = (w * 3 + 3) / 4 * 4;
    // 54 bytes of file and info header, the pixel rows, and 2 spare bytes: for 8 by 11 that is 54
    // + 264 + 2 = 320, which the first test asserts.
    const int size = 54 + stride * h + 2;
    std::vector<std::uint8_t> v(size, 0);
    v[0] = 'B';
    v[1] = 'M';
    put32(v, 2, size);
    // Pixels start at byte 54 after a 40-byte info header; a positive height means the rows are
    // stored bottom-up, and the compression field at byte 30 stays 0.
    put32(v, 10, 54);
    put32(v, 14, 40);
    put32(v, 18, w);
    put32(v, 22, h);
    put16(v, 26, 1);
    put16(v, 28, 24);
    put32(v, 34, stride * h);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // Stored bottom-up, so the row counted from the top lands at stored row h - 1 - row.
            const int at = 54 + (h - 1 - row) * stride + x * 3;
            const bool ink = row == 1 && x == 2;
            // The bytes go blue, green, red, so the background reads back as RGB(250, 0, 230).
            v[at] = ink ? 0 : 230;      // blue
            v[at + 1] = 0;              // green
            v[at + 2] = ink ? 0 : 250;  // red
        }
    return v;
}

TEST(BitmapTest, DecodesStoredBmpBytes) {
    const std::vector<std::uint8_t> bytes = storedBmp(8, 11);
    ASSERT_EQ(bytes.size(), 320u);
    TBitmapRef bmp = TBitmap::FromBmp(bytes);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->nWidth(), 8);
    EXPECT_EQ(bmp->nHeight(), 11);
    // Pixel takes row, then column: (1, 2) is the inked pixel, while (2, 1) is background.
    EXPECT_EQ(bmp->Pixel(0, 0), RGB(250, 0, 230));
    EXPECT_EQ(bmp->Pixel(1, 2), RGB(0, 0, 0));
    EXPECT_EQ(bmp->Pixel(2, 1), RGB(250, 0, 230));
    // The transparent colour equals the background here, which is also the top-left pixel.
    EXPECT_EQ(bmp->TransparentColor(), RGB(250, 0, 230));
}

TEST(BitmapTest, RoundTripsAnImageQtWrote) {
    QImage src(5, 4, QImage::Format_RGB32);
    src.fill(QColor(10, 20, 30));
    src.setPixel(4, 3, qRgb(200, 100, 50));
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src.save(&buf, "BMP"));
    TBitmapRef bmp = TBitmap::FromBmp(
        std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), size_t(data.size())));
    ASSERT_TRUE(bmp);
    // Qt's setPixel takes x then y, so its (4, 3) is row 3, column 4 here.
    EXPECT_EQ(bmp->Pixel(3, 4), RGB(200, 100, 50));
    EXPECT_EQ(bmp->Pixel(0, 0), RGB(10, 20, 30));
}

TEST(BitmapTest, RefusesWhatIsNotABmp) {
    std::vector<std::uint8_t> bytes = storedBmp(8, 11);
    // 40 bytes end inside the 54-byte header.
    EXPECT_FALSE(TBitmap::FromBmp(std::span(bytes.data(), 40)));  // cut short
    bytes[0] = 'X';
    EXPECT_FALSE(TBitmap::FromBmp(bytes));
    // An empty span gives no bitmap either.
    EXPECT_FALSE(TBitmap::FromBmp({}));
    // A PNG is a fine image but not a stored bitmap.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buf, "PNG");
    EXPECT_FALSE(TBitmap::FromBmp(
        std::span(reinterpret_cast<const std::uint8_t*>(png.constData()), size_t(png.size()))));
}

}  // namespace
