#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "toolkit/color.h"

// An image to copy onto a device context. Keeps, next to the image, a copy in
// which every pixel of the top-left pixel's colour is see-through, so a
// transparent copy is one blit.
class TBitmap {
public:
    explicit TBitmap(const QImage& image);

    // Decodes stored BMP file bytes (file header included); nullptr when the
    // bytes are not a readable BMP image.
    static std::shared_ptr<TBitmap> FromBmp(std::span<const std::uint8_t> bytes);

    int nWidth() const { return image_.width(); }
    int nHeight() const { return image_.height(); }
    // Colour of a pixel as red + green * 256 + blue * 65536.
    int Pixel(int nRow, int nCol) const;
    // The colour left out by a transparent copy.
    int TransparentColor() const { return nKey_; }

    const QImage& image() const { return image_; }
    const QImage& keyed() const { return keyed_; }

private:
    QImage image_;  // RGB32
    QImage keyed_;  // ARGB32 premultiplied, key colour see-through
    int nKey_ = 0;
};

using TBitmapRef = std::shared_ptr<TBitmap>;
