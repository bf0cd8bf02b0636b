// Reading and writing BMP files.
#pragma once

#include "platform/rtl/Streams.h"
#include "platform/ui/canvas/Palette.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// The pixels of a BMP file in their own layout: `bits` per pixel (16: 5-5-5, or 5-6-5 when
// `masks565`), indexed pixels through `palette`, rows padded to four bytes.
struct TBmpImage {
    int width = 0;
    int height = 0;
    uint32_t bits = 0;
    bool masks565 = false;
    TPaletteEntries palette;
};

// The BMP file format: a file header, an info header (core, info, V4 or V5), a colour table for
// indexed pixels and bottom-up (or top-down) rows padded to four bytes. Reading accepts 1, 4, 8,
// 16 (5-5-5 or 5-6-5), 24 and 32 bits per pixel uncompressed; anything else raises EInvalidGraphic.
// `rows` receives the image's rows top-down, ready for the image's pixels.
TBmpImage ReadBmp(rtl::TStream& stream, std::string& rows);
// Writes `image`; `row(y)` gives its row y (top-down), BytesPerRow(image) bytes long.
void WriteBmp(rtl::TStream& stream, const TBmpImage& image, const std::function<const void*(int y)>& row);
// The bytes of one row of `image`, padded to four.
int64_t BytesPerRow(const TBmpImage& image);

} // namespace ui
