/*
 * Builds TBitmap from a QImage or from BMP file bytes. The image is kept as RGB32, and a
 * premultiplied ARGB copy has every pixel of the top-left colour zeroed, making it fully
 * transparent. The key colour is also kept as a packed int.
 */
#include "toolkit/bitmap.h"

#include "toolkit/color.h"

TBitmap::TBitmap(const QImage& image) : image_(image.convertToFormat(QImage::Format_RGB32)) {
    if (image_.isNull()) return;
    // Alpha is forced opaque so the key compares on colour alone.
    const QRgb key = image_.pixel(0, 0) | 0xff000000u;
    nKey_ = fromQColor(QColor::fromRgb(key));
    keyed_ = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < keyed_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed_.scanLine(y));
        for (int x = 0; x < keyed_.width(); ++x)
            if ((line[x] | 0xff000000u) == key) line[x] = 0;
    }
}

std::shared_ptr<TBitmap> TBitmap::FromBmp(std::span<const std::uint8_t> bytes) {
    // Only BMP is accepted: the stored images are BMP files and nothing else may pass as one.
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
    if (image.isNull()) return nullptr;
    return std::make_shared<TBitmap>(image);
}

int TBitmap::Pixel(int nRow, int nCol) const {
    // A pixel outside the image reads as 0, the same value as black.
    if (!image_.valid(nCol, nRow)) return 0;
    return fromQColor(QColor::fromRgb(image_.pixel(nCol, nRow)));
}
