/*
 * Keeps a bitmap's pixels in a QImage and, for palette formats, also as packed indices. Drawing
 * works on the image and ScanLine on the indices; a marker tells which copy is newer, and the
 * stale one is rebuilt when it is next needed. The canvas may hold an open painter on the image,
 * so methods flush it before they read or replace pixels. Changes of size, format or content mark
 * the image as newer and then call Changed(). Loading and saving go through the BMP codec, row by
 * row.
 */
#include "platform/ui/canvas/Bitmap.h"

#include "platform/ui/canvas/BmpCodec.h"
#include "platform/ui/canvas/QtBridge.h"

#include <QImage>
#include <QPainter>

#include <cstring>
#include <unordered_map>

namespace ui {

namespace {

// Storage bits, not colour bits: pf15bit takes 16, and pfDevice shares the default of 32 with
// pf32bit.
int BitsPerPixel(TPixelFormat format) {
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    default:
        return 32;
    }
}

// The format that holds a BMP file's pixels as they are.
TPixelFormat FormatOf(const TBmpImage& image) {
    switch (image.bits) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        return image.masks565 ? pf16bit : pf15bit;
    case 24:
        return pf24bit;
    default:
        return pf32bit;
    }
}

bool IsIndexed(TPixelFormat format) {
    return format == pf1bit || format == pf4bit || format == pf8bit;
}

// The QImage format that holds a direct format's pixels in the same byte layout; indexed formats
// are drawn from a 32-bit image.
QImage::Format QtFormat(TPixelFormat format) {
    switch (format) {
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    default:
        return QImage::Format_ARGB32;
    }
}

// Rounds a row up to whole 32-bit words. Five pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4
// words, so 16 bytes, of which 15 hold pixels.
int Stride(int width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The leftmost pixel sits in the highest bits of its byte. At 1 bit, x = 10 is byte 1 shifted
// right by 5; at 4 bits, x = 3 is the low half of byte 1.
int IndexAt(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    default:
        return row[x];
    }
}

// The inverse of IndexAt. Pixels sharing the byte keep their values; at 1 bit a nonzero index sets
// the bit, and at 4 bits just the low four bits of the index are stored.
void SetIndexAt(uint8_t* row, int x, int bits, int index) {
    switch (bits) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<uint8_t>(index ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case 4: {
        const int shift = x % 2 ? 0 : 4;
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
        break;
    }
    default:
        row[x] = static_cast<uint8_t>(index);
    }
}

} // namespace

// The bitmap's own canvas: drawing on it brings the image up to date first.
class TBitmap::BitmapCanvas : public TCanvas {
public:
    explicit BitmapCanvas(const TBitmap& bitmap) : bitmap_(bitmap) {}

protected:
    void PrepareImage(bool writing) override;

private:
    const TBitmap& bitmap_;
};

// Indexed formats live twice: as the stored indices (what ScanLine gives) and as 32-bit colour (what
// the canvas draws on). `current` says which is newer; the other is rebuilt when asked for.
struct TBitmap::Impl {
    enum class Current { Both, Image, Indices };

    explicit Impl(const TBitmap& bitmap) : canvas(bitmap) {}

    QImage image;
    std::vector<uint8_t> indices;
    TPaletteEntries palette;
    Current current = Current::Both;
    // Holds a pointer to `image` above, so new pixels are assigned into that member and its
    // address stays the same for the bitmap's whole life.
    BitmapCanvas canvas;

    int Width() const { return image.width(); }
    int Height() const { return image.height(); }

    // Rebuilds the colours if the indices are newer. With `writing`, the image is marked newer
    // before the caller has drawn anything, so the next request for indices converts whatever was
    // drawn by then.
    void ImageUpToDate(int bits, bool writing) {
        if (current == Current::Indices) {
            const int stride = Stride(Width(), bits);
            for (int y = 0; y < Height(); ++y) {
                const uint8_t* row = indices.data() + static_cast<size_t>(y) * stride;
                // Indexed formats keep their image as ARGB32, which is why a row can be treated as
                // an array of QRgb.
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < Width(); ++x) {
                    const size_t index = static_cast<size_t>(IndexAt(row, x, bits));
                    // A stored index may lie beyond a short palette; such a pixel shows as black.
                    const TColor c = index < palette.size() ? palette[index] : clBlack;
                    out[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
                }
            }
            current = Current::Both;
        }
        if (writing) current = Current::Image;
    }

    void IndicesUpToDate(int bits, bool writing) {
        // Closes an open painter first, so that the conversion sees finished drawing.
        canvas.Flush();
        if (current == Current::Image) {
            const int stride = Stride(Width(), bits);
            indices.assign(static_cast<size_t>(stride) * Height(), 0);
            // Remembers the palette entry found for each distinct colour, so the palette is
            // searched once per colour and not once per pixel.
            std::unordered_map<QRgb, int> nearest;
            for (int y = 0; y < Height(); ++y) {
                uint8_t* row = indices.data() + static_cast<size_t>(y) * stride;
                const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < Width(); ++x) {
                    // Alpha is forced to opaque, so pixels that differ just in alpha share one
                    // cache entry and one index.
                    const QRgb rgb = in[x] | 0xFF000000u;
                    auto found = nearest.find(rgb);
                    if (found == nearest.end())
                        found =
                            nearest.emplace(rgb, NearestPaletteIndex(palette, FromQColor(QColor(rgb)))).first;
                    // A negative search result is stored as index 0.
                    SetIndexAt(row, x, bits, std::max(found->second, 0));
                }
            }
            current = Current::Both;
        }
        if (writing) current = Current::Indices;
    }
};

// TCanvas calls this before it opens a painter (writing) or hands out the image (reading). Direct
// formats have a single copy of their pixels and need nothing.
void TBitmap::BitmapCanvas::PrepareImage(bool writing) {
    if (IsIndexed(bitmap_.format_)) bitmap_.impl_->ImageUpToDate(BitsPerPixel(bitmap_.format_), writing);
}

TBitmap::TBitmap() : impl_(std::make_unique<Impl>(*this)) {
    impl_->canvas.SetImage(&impl_->image);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap() {
    // The format comes first, so SetSize creates the image in its final layout.
    SetPixelFormat(format);
    SetSize(width, height);
}

TBitmap::~TBitmap() {
    // Unbinding ends an open painter while the image it draws on still exists.
    impl_->canvas.SetImage(nullptr);
}

int TBitmap::Width() const {
    return impl_->Width();
}

int TBitmap::Height() const {
    return impl_->Height();
}

void TBitmap::SetWidth(int width) {
    SetSize(width, Height());
}

void TBitmap::SetHeight(int height) {
    SetSize(Width(), height);
}

// Negative sizes count as 0, and an unchanged size returns without calling Changed(). The old
// pixels are drawn at the top left of a white image, so a smaller size crops them at the right and
// bottom.
void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    const QImage& old = Image();
    QImage resized(width, height, IsIndexed(format_) ? QImage::Format_ARGB32 : QtFormat(format_));
    resized.fill(Qt::white);
    if (!old.isNull() && !resized.isNull()) {
        QPainter painter(&resized);
        // Copies pixels with their alpha; blending would mix translucent ones with the white fill.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, old);
    }
    impl_->canvas.Flush();
    impl_->image = resized;
    // The indices still have the old row length, so they must be rebuilt from the new image.
    impl_->current = Impl::Current::Image;
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) format = pfDevice;
    if (format == format_) return;
    // Fetched while format_ still names the old format, because the indices have to be unpacked
    // with the old number of bits.
    const QImage& old = Image();
    impl_->canvas.Flush();
    if (IsIndexed(format)) {
        impl_->image = old.convertToFormat(QImage::Format_ARGB32);
        const int bits = BitsPerPixel(format);
        // A palette that fits is kept between indexed formats: 16 entries survive a change from
        // pf4bit to pf8bit, while 256 entries exceed the 16 of pf4bit and give way to the default
        // palette.
        if (!IsIndexed(format_) || impl_->palette.size() > (1u << bits))
            impl_->palette = DefaultPalette(bits);
    } else {
        impl_->image = old.convertToFormat(QtFormat(format));
        impl_->palette.clear();
        impl_->indices.clear();
    }
    format_ = format;
    impl_->current = Impl::Current::Image;
    Changed();
}

void TBitmap::SetAlphaFormat(TAlphaFormat format) {
    if (format == alphaFormat_) return;
    alphaFormat_ = format;
    Changed();
}

int TBitmap::BytesPerScanLine() const {
    return Stride(Width(), BitsPerPixel(format_));
}

void* TBitmap::ScanLine(int row) {
    if (row < 0 || row >= Height()) rtl::ListIndexError(row);
    if (IsIndexed(format_)) {
        // Asking for a writable row already marks the indices as newer, since writes through the
        // pointer can't be noticed. The canvas or Image() then rebuilds the colours from them.
        impl_->IndicesUpToDate(BitsPerPixel(format_), true);
        return impl_->indices.data() + static_cast<size_t>(row) * BytesPerScanLine();
    }
    impl_->canvas.Flush();
    // The non-const scanLine detaches pixels shared with another QImage, so writing here leaves a
    // bitmap that was assigned from this one unchanged.
    return impl_->image.scanLine(row);
}

const void* TBitmap::ScanLine(int row) const {
    if (row < 0 || row >= Height()) rtl::ListIndexError(row);
    if (IsIndexed(format_)) {
        // Reading may still rebuild the indices behind impl_, but leaves both copies marked as
        // equal when it does.
        impl_->IndicesUpToDate(BitsPerPixel(format_), false);
        return impl_->indices.data() + static_cast<size_t>(row) * BytesPerScanLine();
    }
    impl_->canvas.Flush();
    return impl_->image.constScanLine(row);
}

TCanvas* TBitmap::Canvas() {
    return &impl_->canvas;
}

const TPaletteEntries& TBitmap::PaletteEntries() const {
    return impl_->palette;
}

void TBitmap::SetPaletteEntries(const TPaletteEntries& entries) {
    if (!IsIndexed(format_)) return;
    const int bits = BitsPerPixel(format_);
    // The indices must be settled under the old palette before it is replaced. A pixel with index
    // 3 then keeps 3 and takes on the colour of the new entry 3.
    impl_->IndicesUpToDate(bits, false);
    impl_->palette = entries;
    // Entries beyond what the format can address are dropped, so pf4bit keeps at most 16.
    impl_->palette.resize(std::min<size_t>(entries.size(), 1u << bits));
    impl_->current = Impl::Current::Indices;
    Changed();
}

TColor TBitmap::TransparentColor() const {
    // Fixed mode without a set colour falls through to the bottom-left pixel; an empty bitmap has
    // no such pixel and gives clDefault.
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
    if (Empty()) return clDefault;
    return FromQColor(QColor(Image().pixel(0, Height() - 1)));
}

void TBitmap::SetTransparentColor(TColor color) {
    transparentColor_ = color;
    // The colour decides the mode: clDefault returns to auto, any other value makes it fixed.
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode == transparentMode_) return;
    transparentMode_ = mode;
    // The set colour is forgotten, so switching back to tmFixed still uses the corner pixel until
    // a colour is set again.
    if (mode == tmAuto) transparentColor_ = clDefault;
    Changed();
}

const QImage& TBitmap::Image() const {
    impl_->canvas.Flush();
    if (IsIndexed(format_)) impl_->ImageUpToDate(BitsPerPixel(format_), false);
    return impl_->image;
}

void TBitmap::SetImage(const QImage& image) {
    impl_->canvas.Flush();
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        format_ = image.format() == QImage::Format_Indexed8 ? pf8bit : pf1bit;
        impl_->palette.clear();
        for (QRgb rgb : image.colorTable())
            impl_->palette.push_back(RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)));
        // Indices are not taken over. They are found again by colour when asked for, so two table
        // entries of equal colour are no longer told apart.
        impl_->image = image.convertToFormat(QImage::Format_ARGB32);
        break;
    }
    case QImage::Format_RGB555:
        format_ = pf15bit;
        impl_->image = image;
        break;
    case QImage::Format_RGB16:
        format_ = pf16bit;
        impl_->image = image;
        break;
    case QImage::Format_BGR888:
    case QImage::Format_RGB888:
        format_ = pf24bit;
        impl_->image = image.convertToFormat(QImage::Format_BGR888);
        break;
    default:
        format_ = pf32bit;
        impl_->image = image.convertToFormat(QImage::Format_ARGB32);
    }
    impl_->current = Impl::Current::Image;
    Changed();
}

void TBitmap::GetMask(TBitmap& mask, TColor color) const {
    // Resolved before `mask` is touched, and reduced to plain RGB so it can be compared with pixel
    // colours; alpha plays no part in the match.
    const TColor key = ColorToRGB(color == clDefault ? TransparentColor() : color);
    const QImage& image = Image();
    QImage bits(image.size(), QImage::Format_Mono);
    bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bits.setPixel(x, y, FromQColor(QColor(image.pixel(x, y))) == key ? 1 : 0);
    mask.SetImage(bits);
}

void TBitmap::Assign(const TPersistent* source) {
    if (!source) {
        SetSize(0, 0);
        return;
    }
    auto other = dynamic_cast<const TBitmap*>(source);
    if (!other) {
        TGraphic::Assign(source);
        return;
    }
    if (other == this) return;
    // Reading through Image() closes the other bitmap's painter and folds in its newer indices.
    // The QImage assigned below shares its pixels until one side writes.
    const QImage& image = other->Image();
    impl_->canvas.Flush();
    format_ = other->format_;
    alphaFormat_ = other->alphaFormat_;
    impl_->image = image;
    impl_->palette = other->impl_->palette;
    impl_->indices.clear();
    impl_->current = Impl::Current::Image;
    transparentColor_ = other->transparentColor_;
    transparentMode_ = other->transparentMode_;
    SetTransparent(other->Transparent());
    Changed();
}

void TBitmap::LoadFromStream(rtl::TStream& stream) {
    std::string rows;
    const TBmpImage image = ReadBmp(stream, rows);
    // Built in a separate bitmap, so a stream that ReadBmp refuses leaves this one as it was. The
    // final Assign also brings over the new bitmap's default alpha and transparency settings.
    TBitmap result;
    result.SetPixelFormat(FormatOf(image));
    result.SetSize(image.width, image.height);
    // Leaves the indices marked as newer, so the ScanLine calls below take the file's rows as they
    // are, without a colour search.
    if (!image.palette.empty()) result.SetPaletteEntries(image.palette);
    const int64_t stride = BytesPerRow(image);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(result.ScanLine(y), rows.data() + y * stride, static_cast<size_t>(stride));
    Assign(&result);
}

void TBitmap::SaveToStream(rtl::TStream& stream) const {
    TBmpImage image;
    image.width = Width();
    image.height = Height();
    image.bits = static_cast<uint32_t>(BitsPerPixel(PixelFormat()));
    image.masks565 = PixelFormat() == pf16bit;
    image.palette = PaletteEntries();
    WriteBmp(stream, image, [this](int y) { return static_cast<const void*>(ScanLine(y)); });
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
    QPainter* painter = canvas.Painter();
    if (!painter) return;
    const QImage& image = Image();
    QImage drawn;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // Transparency is tried first and rules out the alpha format; the canvas's copy mode counts
    // just for bitmaps drawn opaque.
    if (Transparent()) {
        // The transparent colour's pixels become fully transparent.
        const TColor key = ColorToRGB(TransparentColor());
        const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
        drawn = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < drawn.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(drawn.scanLine(y));
            for (int x = 0; x < drawn.width(); ++x)
                row[x] = (row[x] | 0xFF000000u) == keyRgb ? 0 : row[x] | 0xFF000000u;
        }
    } else if ((format_ == pf32bit || format_ == pfDevice) && alphaFormat_ != afIgnored) {
        drawn = image;
        // Relabels the bytes without converting them, because the colours are already multiplied
        // by alpha.
        if (alphaFormat_ == afPremultiplied) drawn.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        // Drops the fourth byte, so whatever it holds can't make the bitmap translucent.
        drawn = image.convertToFormat(QImage::Format_RGB32);
        mode = CopyModeComposition(canvas.CopyMode());
    }
    painter->save();
    painter->setCompositionMode(mode);
    painter->drawImage(ToQRect(rect), drawn);
    painter->restore();
}

} // namespace ui
