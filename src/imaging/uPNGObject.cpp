/*
 * Keeps a PNG picture as an ordered list of chunks, with the decoded pixels in the image of the
 * header chunk, and loads, saves, converts, edits and draws it. Loading and AssignPixels both
 * start from an empty list and put the header first, which HasHeaderChunk and all pixel access
 * rely on. Transparency comes either from a tRNS chunk or from an alpha plane in the image;
 * TransparencyStyle decides which case applies, and PixelAlpha and Draw follow it. The two gamma
 * tables belong to the loaded pixels and must be reset or copied together with the chunks.
 */
#include "imaging/uPNGObject.h"

#include "imaging/uPngZlib.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/Picture.h"
#include "platform/ui/dragdrop/Clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Pictures of the framework open ".png" files as PNG pictures while the program runs.
struct TFileFormatRegistration {
    TFileFormatRegistration() {
        ui::TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", ui::GraphicClassOf<TPNGObject>);
    }
    ~TFileFormatRegistration() { ui::TPicture::UnregisterGraphicClass(ui::GraphicClassOf<TPNGObject>); }
} fileFormatRegistration;

} // namespace

// ---- TPNGObject ----

TPNGObject::TPNGObject() : chunks_(this) {
    // Sets the gamma tables to identity, so that colours pass unchanged in a picture that was
    // never loaded.
    ResetChunks();
}

TPNGObject::~TPNGObject() = default;

// Each table entry maps to itself until SetGamma changes it, and with no chunks the picture has no
// header and a size of 0 by 0.
void TPNGObject::ResetChunks() {
    for (int i = 0; i < 256; ++i)
        gamma_[static_cast<size_t>(i)] = inverseGamma_[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    chunks_.Clear();
}

// `value` is the gamma times 100000. For 45455 the exponent is about 1 and the levels hardly
// change; for 100000 it is 1 / 2.2, and level 128 becomes 186.
void TPNGObject::SetGamma(uint32_t value) {
    const long double exponent = 1.0L / (static_cast<long double>(value) / 100000.0L * 2.2L);
    for (int i = 0; i < 256; ++i) {
        const long double level = 255.0L * std::pow(static_cast<long double>(i) / 255.0L, exponent);
        gamma_[static_cast<size_t>(i)] =
            i == 0 ? 0 : static_cast<uint8_t>(std::clamp(std::nearbyint(level), 0.0L, 255.0L));
        // Where several levels share one result, the highest wins. Results that no level reaches
        // keep their former entry: for 100000, level 1 maps to 21, so entries 1 to 20 are not
        // written.
        inverseGamma_[gamma_[static_cast<size_t>(i)]] = static_cast<uint8_t>(i);
    }
}

// The old picture is dropped before the first read, so an exception leaves it empty or incomplete.
// Callers that must keep the old picture load into a temporary object, as DefineProperties does.
void TPNGObject::LoadFromStream(rtl::TStream& stream) {
    ResetChunks();
    uint8_t signature[8];
    if (stream.Read(signature, 8) != 8 || !std::equal(signature, signature + 8, kSignature))
        RaisePngError<EPNGInvalidFileHeader>(EPNGInvalidFileHeaderText);
    bool haveImageData = false;
    for (;;) {
        // Four bytes of big-endian data length, then the four letters of the chunk type.
        uint8_t head[8];
        ReadExactly(stream, head, 8);
        const uint32_t size = ReadBigEndian32(head);
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        // Only the first chunk is tested, when the list is still empty. Later code takes the
        // header from position 0 without searching for it.
        if (chunks_.Count() == 0 && type != TChunkIHDR::kName)
            RaisePngError<EPNGIHDRNotFirst>(EPNGIHDRNotFirstText);
        if (size > kMaxChunkSize) RaisePngError<EPngUnexpectedEnd>(EPNGUnexpectedEndText);
        // Chromaticities are not used; image data after the first run was read with it.
        if (type == "cHRM" || (type == TChunkIDAT::kName && haveImageData)) {
            // Passes over the data and the 4-byte checksum behind it; the sum is made in 64 bits
            // so that it cannot wrap. Skipped chunks never enter the list, so a saved picture has
            // no cHRM chunk.
            stream.Seek(int64_t{size} + 4, rtl::soCurrent);
            continue;
        }
        std::unique_ptr<TChunk> created = CreateChunkForType(this, type);
        // Taken before the move below, which leaves `created` empty; the list then owns the chunk.
        TChunk* chunk = created.get();
        // Exactly TChunk, not a class derived from it, means that the type has no class of its
        // own.
        const bool unknown = typeid(*chunk) == typeid(TChunk);
        chunks_.Append(std::move(created));
        // Bit 32 makes an ASCII letter lower case. A capital first letter, such as I (73, bit
        // clear), marks a chunk that a reader must understand; a small one, such as t (116, bit
        // set), marks one that may be ignored, and it stays in the list as a plain TChunk.
        if (unknown && (head[4] & 32) == 0)
            RaisePngError<EPNGUnknownCriticalChunk>(EPNGUnknownCriticalChunkText);
        const bool more = chunk->LoadFromStream(stream, type, size);
        if (type == TChunkIDAT::kName) haveImageData = true;
        // Bytes after IEND are left unread in the stream. A chunk that reports no more data also
        // ends the loop, and the picture is then accepted without IEND if image data was seen.
        if (!more || type == TChunkIEND::kName) break;
    }
    if (!haveImageData) RaisePngError<EPNGNoImageData>(EPNGNoImageDataText);
}

// Chunks are written in list order, so whoever appends to the list decides the order in the file.
void TPNGObject::SaveToStream(rtl::TStream& stream) const {
    stream.WriteBuffer(kSignature, 8);
    for (int i = 0; i < chunks_.Count(); ++i)
        chunks_.Item(i)->SaveToStream(stream);
}

namespace {

std::string StoredBytes(const TPNGObject& png) {
    // An empty picture would otherwise yield the bare signature.
    if (png.Empty()) return {};
    rtl::TMemoryStream stream;
    png.SaveToStream(stream);
    return stream.Bytes();
}

} // namespace

// With a PNG ancestor, the data is written only if its stored bytes differ from the ancestor's;
// otherwise whenever there is a picture.
void TPNGObject::DefineProperties(data::TFiler& filer) {
    const auto* ancestor = dynamic_cast<const TPNGObject*>(filer.Ancestor());
    filer.DefineProperty(
        "Data",
        [this](data::TReader& reader) {
            rtl::TMemoryStream stream;
            reader.ReadBinary(stream);
            // A damaged stream leaves the picture as it was.
            TPNGObject read;
            read.LoadFromStream(stream);
            Assign(read);
        },
        [this](data::TWriter& writer) { writer.WriteBinary(StoredBytes(*this)); },
        ancestor ? StoredBytes(*ancestor) != StoredBytes(*this) : !Empty());
}

void TPNGObject::Assign(const ui::TPersistent* source) {
    if (const auto* png = dynamic_cast<const TPNGObject*>(source))
        Assign(*png);
    else if (const auto* bitmap = dynamic_cast<const ui::TBitmap*>(source))
        AssignBitmap(*bitmap);
    else
        ui::TGraphic::Assign(source);
}

void TPNGObject::AssignTo(ui::TPersistent* dest) const {
    if (auto* png = dynamic_cast<TPNGObject*>(dest)) {
        png->Assign(*this);
        return;
    }
    // The base class handles other targets, and also an empty picture, which has no image to copy.
    auto* bitmap = dynamic_cast<ui::TBitmap*>(dest);
    if (!bitmap || !HasHeaderChunk()) {
        ui::TGraphic::AssignTo(dest);
        return;
    }
    const TPixelImage& image = HeaderChunk().Image;
    // Grey with alpha counts as 8 bits here: its grey bytes become indices into the colour table.
    // The alpha plane is not copied.
    const int bits = image.BitsPerPixel();
    bitmap->SetPixelFormat(bits == 1   ? ui::pf1bit
                           : bits == 4 ? ui::pf4bit
                           : bits == 8 ? ui::pf8bit
                                       : ui::pf24bit);
    bitmap->SetSize(Width(), Height());
    if (bits <= 8) {
        ui::TPaletteEntries entries;
        for (int i = 0; i < 1 << bits; ++i) {
            const TRGBQuad& q = image.ColorTable()[static_cast<size_t>(i)];
            entries.push_back(PngRGB(q.red, q.green, q.blue));
        }
        bitmap->SetPaletteEntries(entries);
    }
    // Rounds a row up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, and 3 pixels
    // of 24 bits take 9. Any padding behind them is left alone, as the two sides may pad
    // differently.
    const size_t rowBytes = (size_t{image.Width()} * static_cast<size_t>(bits) + 7) / 8;
    for (uint32_t y = 0; y < image.Height(); ++y)
        std::memcpy(bitmap->ScanLine(static_cast<int>(y)), image.Row(y), rowBytes);
    // A bitmap can carry a single transparent colour but no graded alpha, so tsPartial pictures
    // arrive opaque.
    const bool keyed = TransparencyStyle() == tsBitmask;
    if (keyed) {
        bitmap->SetTransparentMode(ui::tmFixed);
        bitmap->SetTransparentColor(TransparentKeyColor());
    }
    bitmap->SetTransparent(keyed);
}

void TPNGObject::AssignBitmap(const ui::TBitmap& bitmap) {
    const ui::TPixelFormat format = bitmap.PixelFormat();
    const int bits = format == ui::pf1bit ? 1 : format == ui::pf4bit ? 4 : format == ui::pf8bit ? 8 : 24;
    // Formats other than the indexed ones and 24 bits are read through a 24-bit copy.
    ui::TBitmap converted;
    // Only pixels and palette come from the copy; the transparency settings are read from `bitmap`
    // itself below.
    const ui::TBitmap* source = &bitmap;
    if (bits == 24 && format != ui::pf24bit) {
        converted.Assign(&bitmap);
        converted.SetPixelFormat(ui::pf24bit);
        source = &converted;
    }
    // Zero-filled, so indices beyond a short palette become black.
    std::array<TRGBQuad, 256> table{};
    const ui::TPaletteEntries& entries = source->PaletteEntries();
    for (size_t i = 0; i < entries.size() && i < table.size(); ++i)
        table[i] = {PngBlue(entries[i]), PngGreen(entries[i]), PngRed(entries[i]), 0};
    // Row pointers are fetched one by one, so the order in which the bitmap stores its rows does
    // not matter. They point into `source`, which outlives the call below.
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < source->Height(); ++y)
        rows.push_back(static_cast<const uint8_t*>(source->ScanLine(y)));
    AssignPixels(static_cast<uint32_t>(source->Width()), static_cast<uint32_t>(source->Height()), bits,
                 table.data(), rows.data(), bitmap.Transparent(), ui::ColorToRGB(bitmap.TransparentColor()));
}

// The picture is drawn over a new 24-bit bitmap, so its transparency is not passed on.
void TPNGObject::SaveToClipboard(ui::TClipboard& clipboard) const {
    ui::TBitmap bitmap(Width(), Height(), ui::pf24bit);
    bitmap.Canvas()->StretchDraw({0, 0, Width(), Height()}, this);
    clipboard.SetBitmap(bitmap);
}

void TPNGObject::LoadFromClipboard(const ui::TClipboard& clipboard) {
    ui::TBitmap bitmap;
    // Without a bitmap on the clipboard the picture stays as it is.
    if (!clipboard.GetBitmap(bitmap)) return;
    // Keeps AssignBitmap from making one of the pasted colours transparent.
    bitmap.SetTransparent(false);
    AssignBitmap(bitmap);
}

void TPNGObject::Assign(const TPNGObject& source) {
    // ResetChunks below would otherwise destroy the very chunks to be copied.
    if (&source == this) return;
    interlacing_ = source.interlacing_;
    SetIdatChunkSize(source.idatChunkSize_);
    deflateLevel_ = source.deflateLevel_;
    rowFilters_ = source.rowFilters_;
    ResetChunks();
    // The copied pixels carry the source's gamma correction, so saving must undo the same one.
    gamma_ = source.gamma_;
    // Has to follow ResetChunks, which sets both tables back to identity.
    inverseGamma_ = source.inverseGamma_;
    for (int i = 0; i < source.chunks_.Count(); ++i) {
        const TChunk* from = source.chunks_.Item(i);
        // The new chunk is created with this picture as its owner and then takes over the content,
        // so no chunk refers back to `source`.
        std::unique_ptr<TChunk> chunk = from->NewOfSameClass(this);
        chunk->Assign(*from);
        chunks_.Append(std::move(chunk));
    }
}

bool TPNGObject::HasHeaderChunk() const {
    return chunks_.Count() > 0 && dynamic_cast<TChunkIHDR*>(chunks_.Item(0)) != nullptr;
}

// Raises on an empty picture, and so does every method that calls it without asking HasHeaderChunk
// first.
TChunkIHDR& TPNGObject::HeaderChunk() const {
    if (!HasHeaderChunk()) RaisePngError<EPNGHeaderNotPresent>(EPNGHeaderNotPresentText);
    return *static_cast<TChunkIHDR*>(chunks_.Item(0));
}

int TPNGObject::Width() const {
    return HasHeaderChunk() ? static_cast<int>(HeaderChunk().IHDRData.Width) : 0;
}

int TPNGObject::Height() const {
    return HasHeaderChunk() ? static_cast<int>(HeaderChunk().IHDRData.Height) : 0;
}

void TPNGObject::SetWidth(int) {
    RaisePngError<EPngError>(EPNGCannotChangeSizeText);
}

void TPNGObject::SetHeight(int) {
    RaisePngError<EPngError>(EPNGCannotChangeSizeText);
}

TRowGeometry TPNGObject::RowGeometry() const {
    // An empty picture gets a zeroed geometry instead of the exception from HeaderChunk.
    if (!HasHeaderChunk()) return {};
    const TIHDRData& h = HeaderChunk().IHDRData;
    return {static_cast<uint32_t>(BytesForPixels(h.Width, h.ColorType, h.BitDepth)),
            FilterOffset(h.ColorType, h.BitDepth)};
}

// ---- pixels ----

namespace {

bool Inside(const TPNGObject& png, int x, int y) {
    return png.HasHeaderChunk() && x >= 0 && y >= 0 && x < png.Width() && y < png.Height();
}

} // namespace

// A row outside the picture gives null, but an empty picture raises. 24-bit rows hold blue, green,
// red.
uint8_t* TPNGObject::PixelRow(int y) {
    TChunkIHDR& header = HeaderChunk();
    return y >= 0 && y < Height() ? header.Image.Row(static_cast<uint32_t>(y)) : nullptr;
}

uint8_t* TPNGObject::AlphaRow(int y) {
    TChunkIHDR& header = HeaderChunk();
    return y >= 0 && y < Height() ? header.Image.AlphaRow(static_cast<uint32_t>(y)) : nullptr;
}

// Points outside the picture, and all points of an empty one, read as 0. Greyscale and palette
// colours go through the gamma table here; the other types return the stored bytes.
TColor TPNGObject::PixelColor(int x, int y) const {
    if (!Inside(*this, x, y)) return 0;
    const TChunkIHDR& header = HeaderChunk();
    const TPixelImage& image = header.Image;
    const uint8_t* row = image.Row(static_cast<uint32_t>(y));
    const auto ux = static_cast<uint32_t>(x);
    switch (header.IHDRData.ColorType) {
    case COLOR_GRAYSCALE: {
        const int b = image.BitsPerPixel();
        const int v = image.IndexAt(row, ux);
        // Spreads a sample over 0 to 255. With 4 bits the factor is 17, so 15 becomes 255; with 8
        // bits it is 257, which modulo 256 leaves the value as it is. One bit needs its own case,
        // since the factor 3 would turn 1 into 3.
        const uint8_t grey = gamma_[static_cast<size_t>(b == 1 ? v * 255 : (v * ((1 << b) + 1)) % 256)];
        return PngRGB(grey, grey, grey);
    }
    case COLOR_PALETTE: {
        // Indices past the palette find zeroed entries: black.
        const TRGBQuad& q = image.ColorTable()[image.IndexAt(row, ux)];
        return PngRGB(gamma_[q.red], gamma_[q.green], gamma_[q.blue]);
    }
    case COLOR_GRAYSCALEALPHA:
        return PngRGB(row[ux], row[ux], row[ux]);
    default: {
        const uint8_t* p = row + size_t{ux} * 3;
        return PngRGB(p[2], p[1], p[0]);
    }
    }
}

// Points outside are ignored. The alpha plane and the colour table are never changed, so an
// indexed picture may take a colour that only comes close.
void TPNGObject::SetPixelColor(int x, int y, TColor color) {
    if (!Inside(*this, x, y)) return;
    TChunkIHDR& header = HeaderChunk();
    TPixelImage& image = header.Image;
    uint8_t* row = image.Row(static_cast<uint32_t>(y));
    const auto ux = static_cast<uint32_t>(x);
    switch (header.IHDRData.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE: {
        // The nearest entry of the colour table.
        const int entries = 1 << image.BitsPerPixel();
        int best = 0, bestDistance = INT32_MAX;
        for (int i = 0; i < entries; ++i) {
            const TRGBQuad& q = image.ColorTable()[static_cast<size_t>(i)];
            const int dr = q.red - PngRed(color), dg = q.green - PngGreen(color),
                      db = q.blue - PngBlue(color);
            const int distance = dr * dr + dg * dg + db * db;
            // The strict comparison gives equal distances to the lowest index.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        image.SetIndexAt(row, ux, static_cast<uint8_t>(best));
        break;
    }
    case COLOR_GRAYSCALEALPHA:
        // Only the red part is kept, so `color` should be a grey.
        row[ux] = PngRed(color);
        break;
    default: {
        uint8_t* p = row + size_t{ux} * 3;
        p[0] = PngBlue(color);
        p[1] = PngGreen(color);
        p[2] = PngRed(color);
    }
    }
}

// Raises on an empty picture. In a palette picture the tRNS chunk can hold either a single key or
// graded alpha values, and KeyedTransparency tells them apart.
TPngTransparencyStyle TPNGObject::TransparencyStyle() const {
    const TChunkIHDR& header = HeaderChunk();
    const TChunktRNS* trns = chunks_.FindChunk<TChunktRNS>();
    switch (header.IHDRData.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_RGB:
        return trns ? tsBitmask : tsNone;
    case COLOR_PALETTE:
        if (!trns) return tsNone;
        return trns->KeyedTransparency ? tsBitmask : tsPartial;
    default:
        return tsPartial;
    }
}

TColor TPNGObject::TransparentKeyColor() const {
    const TChunktRNS* trns = chunks_.FindChunk<TChunktRNS>();
    // 0 is also black, so ask TransparencyStyle whether there is a key at all.
    return trns ? trns->TransparentKeyColor() : 0;
}

void TPNGObject::SetTransparentKeyColor(TColor color) {
    TChunktRNS* trns = chunks_.FindChunk<TChunktRNS>();
    if (!trns) trns = chunks_.AddChunk<TChunktRNS>();
    trns->SetTransparentKeyColor(color);
}

// Greyscale and palette pictures are compared by index, RGB ones by exact colour. Types with an
// alpha plane have no key and give false.
bool TPNGObject::IsKeyPixel(int x, int y) const {
    const TChunktRNS* trns = chunks_.FindChunk<TChunktRNS>();
    if (!trns || !Inside(*this, x, y)) return false;
    const TChunkIHDR& header = HeaderChunk();
    const TPixelImage& image = header.Image;
    const uint8_t* row = image.Row(static_cast<uint32_t>(y));
    const auto ux = static_cast<uint32_t>(x);
    switch (header.IHDRData.ColorType) {
    case COLOR_GRAYSCALE:
        return image.IndexAt(row, ux) == trns->KeyIndex();
    case COLOR_PALETTE: {
        const uint8_t index = image.IndexAt(row, ux);
        // The tRNS data may cover fewer entries than the palette; an index past its end is not
        // transparent.
        return index < trns->DataSize() && trns->AlphaValues[index] == 0;
    }
    case COLOR_RGB: {
        const uint8_t* p = row + size_t{ux} * 3;
        const TRGBQuad key = trns->KeyRGB();
        return p[0] == key.blue && p[1] == key.green && p[2] == key.red;
    }
    default:
        return false;
    }
}

uint8_t TPNGObject::PixelAlpha(int x, int y) const {
    // Also guards the call below, since TransparencyStyle raises without a header.
    if (!Inside(*this, x, y)) return 0;
    switch (TransparencyStyle()) {
    case tsNone:
        return 255;
    case tsBitmask:
        return IsKeyPixel(x, y) ? 0 : 255;
    default:
        break;
    }
    const TChunkIHDR& header = HeaderChunk();
    const TPixelImage& image = header.Image;
    if (image.HasAlpha()) return image.AlphaRow(static_cast<uint32_t>(y))[x];
    // A palette image with partial transparency; an index past the palette shows nothing.
    const uint8_t index = image.IndexAt(image.Row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x));
    const TChunkPLTE* palette = chunks_.FindChunk<TChunkPLTE>();
    if (!palette || index >= palette->EntryCount) return 0;
    // The chunk is sure to exist: a palette picture is tsPartial only when it has one.
    return chunks_.FindChunk<TChunktRNS>()->AlphaValues[index];
}

// A palette picture gets one alpha value per index, greyscale and RGB get an alpha plane, and
// types that have a plane already stay unchanged. `h` refers to the header itself, so the steps
// below must change its fields in this order.
void TPNGObject::AddAlphaChannel() {
    TChunkIHDR& header = HeaderChunk();
    TIHDRData& h = header.IHDRData;
    if (h.ColorType == COLOR_PALETTE) {
        TChunktRNS* trns = chunks_.FindChunk<TChunktRNS>();
        if (!trns) trns = chunks_.AddChunk<TChunktRNS>();
        // Earlier transparency of the palette is overwritten: every entry starts opaque.
        trns->AlphaValues.fill(255);
        trns->ResizeData(1u << h.BitDepth);
        trns->KeyedTransparency = false;
        return;
    }
    if (h.ColorType != COLOR_GRAYSCALE && h.ColorType != COLOR_RGB) return;
    // The key's pixels are transparent in the new plane; the image with alpha has no key.
    std::vector<uint8_t> alpha(size_t{h.Width} * h.Height);
    for (uint32_t y = 0; y < h.Height; ++y)
        for (uint32_t x = 0; x < h.Width; ++x)
            alpha[size_t{y} * h.Width + x] = IsKeyPixel(static_cast<int>(x), static_cast<int>(y)) ? 0 : 255;
    // Only now may the key go, because IsKeyPixel needed both the tRNS chunk and the old colour
    // type to fill `alpha`.
    chunks_.Remove(chunks_.FindChunk<TChunktRNS>());
    if (h.ColorType == COLOR_GRAYSCALE && h.BitDepth < 8) {
        // Grey with alpha has 8 or 16 bits: spread the levels over a byte.
        const TPixelImage old = header.Image;
        const int scale = 255 / MaxSample(old.BitsPerPixel());
        h.BitDepth = 8;
        header.BuildImage();
        for (uint32_t y = 0; y < h.Height; ++y)
            for (uint32_t x = 0; x < h.Width; ++x)
                header.Image.Row(y)[x] = static_cast<uint8_t>(old.IndexAt(old.Row(y), x) * scale);
        for (size_t i = 0; i < 256; ++i)
            header.Image.ColorTable()[i] = {gamma_[i], gamma_[i], gamma_[i], 0};
    }
    // Changed last, since the code above still depends on the type without alpha.
    h.ColorType = h.ColorType == COLOR_GRAYSCALE ? COLOR_GRAYSCALEALPHA : COLOR_RGBALPHA;
    header.Image.AddAlpha();
    for (uint32_t y = 0; y < h.Height; ++y)
        std::copy_n(alpha.begin() + static_cast<std::ptrdiff_t>(size_t{y} * h.Width), h.Width,
                    header.Image.AlphaRow(y));
}

std::vector<TRGBQuad> TPNGObject::Palette() const {
    const TChunkIHDR& header = HeaderChunk();
    const uint8_t type = header.IHDRData.ColorType;
    if (type != COLOR_GRAYSCALE && type != COLOR_PALETTE) return {};
    return {header.Image.ColorTable().begin(), header.Image.ColorTable().end()};
}

// Entries beyond 256 are dropped, and a shorter list leaves the rest of the table as it was. The
// EntryCount of the palette chunk does not change.
void TPNGObject::SetPalette(const std::vector<TRGBQuad>& entries) {
    TChunkIHDR& header = HeaderChunk();
    const uint8_t type = header.IHDRData.ColorType;
    if (type != COLOR_GRAYSCALE && type != COLOR_PALETTE) return;
    std::copy_n(entries.begin(), std::min<size_t>(entries.size(), 256), header.Image.ColorTable().begin());
}

void TPNGObject::AssignPixels(uint32_t width, uint32_t height, int bitsPerPixel, const TRGBQuad* colorTable,
                              const uint8_t* const* rows, bool transparent, TColor keyColor) {
    // Tested before anything is cleared, so a size that is too large leaves the old picture
    // intact.
    if (width > kMaxPngDimension || height > kMaxPngDimension)
        RaisePngError<EPNGSizeExceeds>(EPNGSizeExceedsText);
    // `rows` and `colorTable` must not point into this picture, whose image is destroyed here.
    ResetChunks();
    const bool indexed = bitsPerPixel < 16;
    auto header = std::make_unique<TChunkIHDR>(this);
    header->IHDRData = {width,
                        height,
                        static_cast<uint8_t>(indexed ? bitsPerPixel : 8),
                        indexed ? COLOR_PALETTE : COLOR_RGB,
                        0,
                        0,
                        0};
    header->BuildImage();
    // The reference outlives the move of `header` below, because only the owning pointer moves and
    // the chunk stays where it is.
    TPixelImage& image = header->Image;
    const size_t rowBytes = (size_t{width} * static_cast<size_t>(image.BitsPerPixel()) + 7) / 8;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.Row(y), rows[y], rowBytes);
    chunks_.Append(std::move(header));
    if (indexed) {
        // `colorTable` must hold 2, 16 or 256 entries for 1, 4 or 8 bits; for 24 bits it is not
        // read.
        std::copy_n(colorTable, 1 << bitsPerPixel, image.ColorTable().begin());
        auto palette = std::make_unique<TChunkPLTE>(this);
        palette->EntryCount = 1 << bitsPerPixel;
        chunks_.Append(std::move(palette));
    }
    // PNG wants tRNS after the palette and before the image data, and SaveToStream keeps the order
    // of the list.
    if (transparent) chunks_.Append(std::make_unique<TChunktRNS>(this));
    // The chunk receives no pixels here; they stay in the header chunk's image.
    chunks_.Append(std::make_unique<TChunkIDAT>(this));
    chunks_.Append(std::make_unique<TChunkIEND>(this));
    if (transparent) chunks_.FindChunk<TChunktRNS>()->SetTransparentKeyColor(keyColor);
}

// ---- drawing ----

TColor TPNGObject::DrawnColor(uint32_t x, uint32_t y) const {
    // Unlike PixelColor, this neither checks the position nor applies the gamma table, so callers
    // must stay inside the picture.
    const TChunkIHDR& header = HeaderChunk();
    const TPixelImage& image = header.Image;
    const uint8_t* row = image.Row(y);
    // Has to come before the table lookup, because grey with alpha stores the level itself in each
    // byte, not an index.
    if (header.IHDRData.ColorType == COLOR_GRAYSCALEALPHA) return PngRGB(row[x], row[x], row[x]);
    if (image.BitsPerPixel() == 24) return PngRGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    const TRGBQuad& q = image.ColorTable()[image.IndexAt(row, x)];
    return PngRGB(q.red, q.green, q.blue);
}

namespace {

// A 32-bit pixel of a bitmap's scan line: blue, green, red, alpha.
void PutPixel(uint8_t* p, TColor color, uint8_t alpha) {
    p[0] = PngBlue(color);
    p[1] = PngGreen(color);
    p[2] = PngRed(color);
    p[3] = alpha;
}

} // namespace

void TPNGObject::Draw(ui::TCanvas& canvas, const ui::TRect& rect) const {
    // An empty picture draws nothing; without this test TransparencyStyle would raise.
    if (!HasHeaderChunk() || Width() == 0) return;
    switch (TransparencyStyle()) {
    case tsNone:
        DrawStretched(canvas, rect, false);
        break;
    case tsBitmask:
        DrawStretched(canvas, rect, true);
        break;
    case tsPartial:
        // Only the corner is passed on: a picture with graded alpha is drawn in its own size,
        // whatever the size of `rect`.
        DrawBlended(canvas, rect.Left, rect.Top);
        break;
    }
}

void TPNGObject::DrawStretched(ui::TCanvas& canvas, const ui::TRect& rect, bool masked) const {
    // Also keeps the divisions by `w` and `h` below from dividing by zero.
    if (rect.IsEmpty()) return;
    // Nearest-neighbour stretch; a masked picture lets the background show where the key is.
    const auto width = static_cast<uint32_t>(Width()), height = static_cast<uint32_t>(Height());
    const auto w = static_cast<uint32_t>(rect.Width()), h = static_cast<uint32_t>(rect.Height());
    ui::TBitmap stretched(rect.Width(), rect.Height(), ui::pf32bit);
    for (uint32_t dy = 0; dy < h; ++dy) {
        // Since dy < h, the result stays below `height`: 2 rows stretched to 4 give 0, 0, 1, 1.
        // The 64-bit product cannot overflow.
        const uint32_t sy = static_cast<uint32_t>(uint64_t{dy} * height / h);
        auto* out = static_cast<uint8_t*>(stretched.ScanLine(static_cast<int>(dy)));
        for (uint32_t dx = 0; dx < w; ++dx) {
            // The same for columns: 10 shrunk to 4 take 0, 2, 5 and 7.
            const uint32_t sx = static_cast<uint32_t>(uint64_t{dx} * width / w);
            const bool key = masked && IsKeyPixel(static_cast<int>(sx), static_cast<int>(sy));
            PutPixel(out + 4 * dx, DrawnColor(sx, sy), key ? 0 : 255);
        }
    }
    // Tells the canvas to use the alpha bytes; without a key they are all 255 and not needed.
    if (masked) stretched.SetAlphaFormat(ui::afDefined);
    canvas.Draw(rect.Left, rect.Top, &stretched);
}

void TPNGObject::DrawBlended(ui::TCanvas& canvas, int left, int top) const {
    const int width = Width(), height = Height();
    ui::TBitmap blended(width, height, ui::pf32bit);
    // A surface that can be read is blended here, exactly; a window's paint event leaves it to the
    // painter's own alpha blending.
    const bool readable = canvas.Image() != nullptr;
    // Fetches the background that lies under the picture, so that `p` below already holds the
    // colour to blend with.
    if (readable)
        blended.Canvas()->CopyRect({0, 0, width, height}, canvas, {left, top, left + width, top + height});
    for (int y = 0; y < height; ++y) {
        auto* out = static_cast<uint8_t*>(blended.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const TColor source = DrawnColor(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            const int a = PixelAlpha(x, y);
            uint8_t* p = out + 4 * x;
            if (!readable) {
                // Colour and alpha are stored separately here, with no background mixed in.
                PutPixel(p, source, static_cast<uint8_t>(a));
                continue;
            }
            auto blend = [a](int s, int d) {
                // Adding 255 makes the ends exact although the divisor is 256: alpha 255 gives the
                // source and alpha 0 the background. Without it, 255 over 255 would come out as
                // 254. For source 200, background 100 and alpha 128 the result is 38555 / 256 =
                // 150.
                return static_cast<uint8_t>((s * a + (255 - a) * d + 255) / 256);
            };
            p[0] = blend(PngBlue(source), p[0]);
            p[1] = blend(PngGreen(source), p[1]);
            p[2] = blend(PngRed(source), p[2]);
            p[3] = 255;
        }
    }
    // A bitmap blended above already contains the background and is drawn as opaque.
    if (!readable) blended.SetAlphaFormat(ui::afDefined);
    canvas.Draw(left, top, &blended);
}

} // namespace imaging
