/*
 * Reads, converts, writes and draws icons, held as one ARGB32 image plus a hot spot.
 * LoadFromStream picks one entry of the file and decodes it as PNG or through DecodeDib, which
 * rewraps the data as a BMP for TBitmap to read. Mask bits become alpha 0 on the way in, and alpha
 * 0 becomes mask bits on the way out. New pictures are stored through SetImage, which fixes the
 * pixel format and notifies.
 */
#include "platform/ui/canvas/Icon.h"

#include "platform/ui/canvas/QtBridge.h"

#include <QImage>
#include <QPainter>

#include <cstring>

namespace ui {

namespace {

constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr size_t kIconDirSize = 6;
constexpr size_t kIconEntrySize = 16;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

[[noreturn]] void InvalidIcon() {
    throw EInvalidGraphic("Icon image is not valid");
}

// Reads a little-endian number of up to 4 bytes: 28 00 00 00 in hex gives 40. Reading past the end
// throws, so callers need no length checks of their own. `pos` is compared first because the
// unsigned subtraction would otherwise wrap.
uint32_t Le(const std::string& bytes, size_t pos, size_t count) {
    if (pos > bytes.size() || bytes.size() - pos < count) InvalidIcon();
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + i])) << (8 * i);
    return value;
}

// Appends the low `count` bytes, lowest first: 0x0128 with a count of 2 becomes 28 01 in hex.
void PutLe(std::string& out, uint32_t value, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An icon's image is a DIB whose height counts the colour rows and the 1-bit mask rows after them.
QImage DecodeDib(const std::string& dib) {
    const uint32_t headerSize = Le(dib, 0, 4);
    if (headerSize < kInfoHeaderSize) InvalidIcon();
    const int width = static_cast<int32_t>(Le(dib, 4, 4));
    // A 32x32 icon stores a height of 64 here.
    const int height = static_cast<int32_t>(Le(dib, 8, 4)) / 2;
    const uint32_t bits = Le(dib, 14, 2);
    const uint32_t colorsUsed = Le(dib, 32, 4);
    // Bounding the size first keeps the stride and offset products below small.
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) InvalidIcon();
    // Zero colours used means a full palette, so 4 bits give 16 entries. Depths above 8 bits have
    // none.
    const uint32_t paletteEntries = bits <= 8 ? (colorsUsed ? colorsUsed : 1u << bits) : 0;
    if (paletteEntries > 256) InvalidIcon();
    const size_t colorOffset = headerSize + paletteEntries * 4;
    // Rows are padded to 32 bits: 17 pixels at 24 bits take 52 bytes, and their mask row takes 4.
    const size_t colorStride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    const size_t maskOffset = colorOffset + colorStride * height;
    const size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;

    // The colour part read as a BMP file of half the height.
    std::string file = "BM";
    // The BMP file header is 14 bytes: the two letters, the file size, a reserved field and the
    // offset of the pixels.
    PutLe(file, static_cast<uint32_t>(14 + maskOffset), 4);
    PutLe(file, 0, 4);
    PutLe(file, static_cast<uint32_t>(14 + colorOffset), 4);
    // Leaves the mask out, so that only header, palette and colour rows reach the BMP reader.
    std::string header = dib.substr(0, std::min<size_t>(dib.size(), maskOffset));
    if (header.size() < kInfoHeaderSize) InvalidIcon();
    // Replaces the doubled height at offset 8, otherwise the reader would expect twice the colour
    // rows.
    for (int i = 0; i < 4; ++i)
        header[8 + i] = static_cast<char>((static_cast<uint32_t>(height) >> (8 * i)) & 0xFF);
    file += header;
    rtl::TMemoryStream stream;
    stream.WriteString(file);
    stream.SetPosition(0);
    TBitmap color;
    try {
        color.LoadFromStream(stream);
    } catch (const EInvalidGraphic&) {
        InvalidIcon();
    }
    QImage image = color.Image().convertToFormat(QImage::Format_ARGB32);
    // A 32-bit image whose alpha is zero everywhere counts as having none. Taken literally it
    // would be invisible, so the mask decides instead.
    const bool hasAlpha = bits == 32 && [&] {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (qAlpha(image.pixel(x, y)) != 0) return true;
        return false;
    }();
    // Data that ends before the mask is complete is accepted, and without alpha the image is then
    // fully opaque.
    const bool hasMask = dib.size() >= maskOffset + maskStride * height;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Mask rows are stored bottom up: in a 32 pixel high icon, image row 0 uses mask row 31.
        const char* mask = hasMask ? dib.data() + maskOffset + maskStride * (height - 1 - y) : nullptr;
        for (int x = 0; x < width; ++x) {
            if (hasAlpha) continue;
            // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1.
            const bool transparent = mask && (static_cast<uint8_t>(mask[x / 8]) & (0x80 >> (x % 8)));
            row[x] = transparent ? 0 : row[x] | 0xFF000000u;
        }
    }
    return image;
}

} // namespace

TIcon::TIcon() : image_(std::make_unique<QImage>()) {}
TIcon::~TIcon() = default;

int TIcon::Width() const {
    return image_->width();
}

int TIcon::Height() const {
    return image_->height();
}

// Resizing does not scale: the old picture is replaced by a fully transparent one. SetHeight does
// the same.
void TIcon::SetWidth(int width) {
    if (width == Width()) return;
    QImage image(std::max(width, 0), Height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    SetImage(image);
}

void TIcon::SetHeight(int height) {
    if (height == Height()) return;
    QImage image(Width(), std::max(height, 0), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    SetImage(image);
}

const QImage& TIcon::Image() const {
    return *image_;
}

void TIcon::SetImage(const QImage& image) {
    *image_ = image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TIcon::SetBitmaps(const TBitmap& color, const TBitmap* mask) {
    QImage image = color.Image().convertToFormat(QImage::Format_ARGB32);
    // Alpha counts when it says something: not all zero (never written) and not all opaque (painted).
    bool anyVisible = false;
    bool anyTransparent = false;
    // Other pixel formats skip the scan, which leaves both flags false and sends them to the mask
    // branch.
    if (color.PixelFormat() == pf32bit || color.PixelFormat() == pfDevice)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                anyVisible = anyVisible || qAlpha(image.pixel(x, y)) != 0;
                anyTransparent = anyTransparent || qAlpha(image.pixel(x, y)) != 255;
            }
    // When the alpha is meaningful it is kept as it is and `mask` is ignored.
    if (!(anyVisible && anyTransparent)) {
        const QImage maskImage = mask ? mask->Image() : QImage();
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Light mask pixels are transparent. Where there is no mask, or it is smaller than
                // the image, valid() is false and the pixel becomes opaque.
                const bool transparent = maskImage.valid(x, y) && qGray(maskImage.pixel(x, y)) > 127;
                row[x] = transparent ? 0 : row[x] | 0xFF000000u;
            }
        }
    }
    SetImage(image);
}

void TIcon::GetBitmaps(TBitmap& color, TBitmap& mask) const {
    QImage colour = *image_;
    for (int y = 0; y < colour.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(colour.scanLine(y));
        // Fully transparent pixels also lose their colour, so no hidden colour is handed out.
        for (int x = 0; x < colour.width(); ++x)
            if (qAlpha(row[x]) == 0) row[x] = 0;
    }
    color.SetImage(colour);
    color.SetAlphaFormat(afDefined);
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(Width(), Height());
    QImage maskImage(Width(), Height(), QImage::Format_ARGB32);
    // The mask is white only where alpha is exactly 0; a partly transparent pixel counts as
    // opaque.
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x)
            maskImage.setPixel(x, y, qAlpha(image_->pixel(x, y)) == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    mask.SetImage(maskImage);
    mask.SetPixelFormat(pf1bit);
}

void TIcon::Assign(const TPersistent* source) {
    if (auto icon = dynamic_cast<const TIcon*>(source)) {
        if (icon == this) return;
        // Copied before SetImage, whose notification should find the new hot spot in place.
        hotSpot_ = icon->hotSpot_;
        SetImage(*icon->image_);
        return;
    }
    if (auto bitmap = dynamic_cast<const TBitmap*>(source)) {
        // A bitmap carries no hot spot, so the present one stays.
        SetBitmaps(*bitmap, nullptr);
        return;
    }
    TGraphic::Assign(source);
}

void TIcon::LoadFromStream(rtl::TStream& stream) {
    // Takes everything left in the stream, so nothing that follows the icon can be read from it
    // afterwards.
    const std::string bytes = stream.ReadToEnd();
    const uint32_t type = Le(bytes, 2, 2);
    if (Le(bytes, 0, 2) != 0 || (type != kIconType && type != kCursorType)) InvalidIcon();
    const uint32_t count = Le(bytes, 4, 2);
    if (count == 0) InvalidIcon();
    // The largest image of the file.
    size_t best = 0;
    int bestArea = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = kIconDirSize + i * kIconEntrySize;
        // A dimension is one byte, with 0 standing for 256.
        const int w = static_cast<int>(Le(bytes, entry, 1) ? Le(bytes, entry, 1) : 256);
        const int h = static_cast<int>(Le(bytes, entry + 1, 1) ? Le(bytes, entry + 1, 1) : 256);
        // The strict comparison keeps the first of equal sizes: among 16x16, 32x32 and 32x32 the
        // second entry is chosen. Colour depth plays no part.
        if (w * h > bestArea) {
            bestArea = w * h;
            best = entry;
        }
    }
    const uint32_t size = Le(bytes, best + 8, 4);
    const uint32_t offset = Le(bytes, best + 12, 4);
    if (offset > bytes.size() || bytes.size() - offset < size) InvalidIcon();
    const std::string data = bytes.substr(offset, size);
    QImage image;
    // Only the first 8 characters are compared, leaving out the literal's terminating zero.
    if (data.rfind(std::string(kPngSignature, 8), 0) == 0) {
        if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()),
                                "PNG"))
            InvalidIcon();
    } else {
        image = DecodeDib(data);
    }
    // A cursor file keeps its hot spot where an icon file has planes and bit count.
    hotSpot_ = type == kCursorType ? TPoint{static_cast<int>(Le(bytes, best + 4, 2)),
                                            static_cast<int>(Le(bytes, best + 6, 2))}
                                   : TPoint{};
    // Image and hot spot are replaced only once decoding has succeeded, so invalid data leaves the
    // icon as it was.
    SetImage(image);
}

// Writes one 32-bit image with its mask. For 32x32 the DIB is 40 + 4096 + 128 = 4264 bytes and
// starts at offset 22, after the file header and one directory entry.
void TIcon::SaveToStream(rtl::TStream& stream) const {
    const int w = Width();
    const int h = Height();
    const size_t maskStride = (static_cast<size_t>(w) + 31) / 32 * 4;
    std::string dib;
    PutLe(dib, kInfoHeaderSize, 4);
    PutLe(dib, static_cast<uint32_t>(w), 4);
    // Doubled to count the mask rows too, matching the halving in DecodeDib.
    PutLe(dib, static_cast<uint32_t>(2 * h), 4);
    PutLe(dib, 1, 2);
    PutLe(dib, 32, 2);
    dib.append(24, '\0'); // uncompressed, sizes and colour counts unused
    // Rows go out bottom up; at 4 bytes per pixel they need no padding.
    for (int y = h - 1; y >= 0; --y)
        dib.append(reinterpret_cast<const char*>(image_->constScanLine(y)), static_cast<size_t>(w) * 4);
    for (int y = h - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(image_->pixel(x, y)) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        dib += row;
    }
    std::string out;
    PutLe(out, 0, 2);
    PutLe(out, kIconType, 2);
    PutLe(out, 1, 2);
    // 256 does not fit in the byte and is written as 0, which LoadFromStream turns back into 256.
    PutLe(out, w >= 256 ? 0 : static_cast<uint32_t>(w), 1);
    PutLe(out, h >= 256 ? 0 : static_cast<uint32_t>(h), 1);
    PutLe(out, 0, 2); // colour count, reserved
    PutLe(out, 1, 2);
    PutLe(out, 32, 2);
    PutLe(out, static_cast<uint32_t>(dib.size()), 4);
    PutLe(out, static_cast<uint32_t>(kIconDirSize + kIconEntrySize), 4);
    out += dib;
    stream.WriteString(out);
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) const {
    QPainter* painter = canvas.Painter();
    if (!painter || image_->isNull()) return;
    painter->drawImage(ToQRect(rect), *image_);
}

} // namespace ui
