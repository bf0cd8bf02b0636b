/*
 * Reads and writes the parts of a GIF stream and lets each colour table count and renumber the
 * pixels that use it. Loading runs header, frames, trailer: the frame list looks at one byte to
 * choose what comes next, puts it back, and the reader it picks consumes it again. Header and
 * frames keep their descriptors as raw file bytes, so sizes and flags are decoded on each access
 * and the packed byte is rebuilt on saving. A frame without a local table draws with the header's
 * table, so frames and header reach each other through the image that owns both.
 */
#include "imaging/uGIFFrames.h"

#include "imaging/uGIFCoding.h"
#include "imaging/uGIFImage.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace imaging {

namespace {

constexpr uint8_t ColorTableFlag = 0x80;
// The sorted flag sits at a different bit in the two packed fields, so the header's and the
// frame's constants cannot be swapped.
constexpr uint8_t HeaderSortFlag = 0x08;
constexpr uint8_t FrameSortFlag = 0x20;
constexpr uint8_t TableSizeBits = 0x07;

// The low three bits hold n for a table of 2^(n+1) entries: 0 gives 2, 7 gives 256.
int TableEntries(uint8_t packedFields) {
    return 2 << (packedFields & TableSizeBits);
}

// The next byte that is not 0, or -1 at the end of the stream.
int ReadNonZero(rtl::TStream& stream) {
    int byte = 0;
    do
        byte = ReadByteOrEnd(stream);
    while (byte == 0);
    return byte;
}

// Adds to the counts already there, so the global table can sum over several frames. StartUsage
// must have run first, and the array must still be in index order.
void CountFramePixels(const TGIFSubImage& frame, TGIFColorMap::TUsage& usage) {
    if (frame.IsBlank()) return;
    for (uint8_t pixel : frame.Pixels())
        ++usage[pixel].first;
}

// The map goes from old index to new. The control extension's transparent index goes through the
// same map, or other pixels would turn transparent after a reorder.
void RemapFramePixels(TGIFSubImage& frame, const std::array<uint8_t, TGIFColorMap::MaxColors>& map) {
    for (uint8_t& pixel : frame.Pixels())
        pixel = map[pixel];
    if (frame.Transparent() && frame.GraphicControlExtension()) {
        TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
        control->SetTransparentColorIndex(map[control->TransparentColorIndex()]);
    }
}

// Pairs a zero count with the entry's own index, so a pair still names its entry once it has been
// moved.
void StartUsage(TGIFColorMap::TUsage& usage) {
    for (int i = 0; i < TGIFColorMap::MaxColors; ++i)
        usage[i] = {0, i};
}

} // namespace

void TGIFGlobalColorMap::ReportWarning(const std::string& message) const {
    if (header_->Image()) header_->Image()->ReportWarning(this, GIFWarningSeverity, message);
}

void TGIFGlobalColorMap::CountUsage(TUsage& usage) const {
    StartUsage(usage);
    // Tables are compared by address: frames with entries in a local table are passed over, since
    // their indexes mean other colours.
    const TGIFImageList& frames = header_->Image()->Images();
    for (int i = 0; i < frames.Count(); ++i)
        if (&frames.Frame(i)->ActiveColorMap() == this) CountFramePixels(*frames.Frame(i), usage);
}

void TGIFGlobalColorMap::RemapPixels(const std::array<uint8_t, MaxColors>& map) {
    TGIFImageList& frames = header_->Image()->Images();
    for (int i = 0; i < frames.Count(); ++i)
        if (&frames.Frame(i)->ActiveColorMap() == this) RemapFramePixels(*frames.Frame(i), map);
}

bool TGIFGlobalColorMap::SortByUsage() {
    // Without frames there are no pixels to rank the entries by.
    if (header_->Image()->Images().Count() == 0) return false;
    return TGIFColorMap::SortByUsage();
}

void TGIFGlobalColorMap::NotifyChanged() {
    // The image keeps no palette of its own yet: nothing is cached from this table.
}

void TGIFLocalColorMap::ReportWarning(const std::string& message) const {
    if (frame_->Image()) frame_->Image()->ReportWarning(this, GIFWarningSeverity, message);
}

void TGIFLocalColorMap::CountUsage(TUsage& usage) const {
    StartUsage(usage);
    CountFramePixels(*frame_, usage);
}

void TGIFLocalColorMap::RemapPixels(const std::array<uint8_t, MaxColors>& map) {
    RemapFramePixels(*frame_, map);
}

void TGIFLocalColorMap::NotifyChanged() {
    // The frame keeps no palette of its own yet: nothing is cached from this table.
}

TGIFVersion TGIFHeader::RequiredVersion() const {
    return colorMap_.Optimized() || AspectRatio() != 0 ? gv89a : gv87a;
}

void TGIFHeader::Clear() {
    // Width and height become 0, which PlaceFrame takes as a screen not sized yet and enlarges
    // without a warning.
    colorMap_.Clear();
    screen_.fill(0);
}

void TGIFHeader::LoadFromStream(rtl::TStream& stream) {
    int64_t start = stream.Position();
    char signature[6];
    ReadGIFBytes(stream, signature, 6);
    auto isGif = [&] {
        return std::toupper(signature[0]) == 'G' && std::toupper(signature[1]) == 'I' &&
               std::toupper(signature[2]) == 'F';
    };
    if (!isGif()) {
        // Some files carry four bytes before the signature.
        stream.SetPosition(start + 4);
        // With a stream starting at 0, the second try reads bytes 4 to 9, and the screen
        // descriptor then follows from byte 10.
        ReadGIFBytes(stream, signature, 6);
        if (!isGif()) throw GIFException(gif_text::BadSignature);
    }
    ReadGIFBytes(stream, screen_.data(), screen_.size());
    if (PackedFields() & ColorTableFlag)
        colorMap_.LoadFromStream(stream, TableEntries(PackedFields()));
    else
        colorMap_.Clear();
}

void TGIFHeader::SaveToStream(rtl::TStream& stream) {
    // The version depends on all frames, so it is asked of the image. An image without frames
    // gives gvUnknown and throws here, before anything is written.
    TGIFVersion version = Image()->Version();
    if (version == gvUnknown) throw GIFException(gif_text::UnsupportedVersion);
    stream.WriteString(version == gv87a ? "GIF87a" : "GIF89a");

    uint8_t packed = 0;
    if (colorMap_.Count() > 0) {
        packed |= ColorTableFlag;
        if (colorMap_.Optimized()) packed |= HeaderSortFlag;
    }
    // Colour resolution goes to bits 4 to 6, table size to bits 0 to 2. An unsorted table with 8
    // index bits and a resolution of 7 gives 0x80 + 0x70 + 0x07 = 0xF7.
    packed |= static_cast<uint8_t>((Image()->ColorResolution() & 7) << 4);
    packed |= static_cast<uint8_t>((colorMap_.IndexBits() - 1) & TableSizeBits);
    screen_[4] = packed;
    stream.WriteBuffer(screen_.data(), screen_.size());
    if (packed & ColorTableFlag) colorMap_.SaveToStream(stream);
}

TGIFSubImage::TGIFSubImage(TGIFImage* image) : TGIFItem(image), colorMap_(this), extensions_(image) {}

TGIFSubImage::~TGIFSubImage() {
    // Leaves the list while the frame is still whole; Clear then empties it.
    if (Image()) Image()->Images().Remove(this);
    Clear();
}

const TGIFColorMap& TGIFSubImage::ActiveColorMap() const {
    if (colorMap_.Count() > 0) return colorMap_;
    if (Image() && Image()->Header().ColorMap().Count() > 0) return Image()->Header().ColorMap();
    return colorMap_;
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
    // The const view selects the other overload; without it this method would call itself forever.
    return const_cast<TGIFColorMap&>(std::as_const(*this).ActiveColorMap());
}

void TGIFSubImage::SetInterlaced(bool interlaced) {
    descriptor_[9] =
        static_cast<uint8_t>(interlaced ? descriptor_[9] | InterlaceBit : descriptor_[9] & ~InterlaceBit);
}

void TGIFSubImage::PlaceFrame(int left, int top, int width, int height) {
    // Compared before the descriptor is overwritten. A pure move keeps the pixels; a new width or
    // height replaces them with zeros.
    bool resized = width != Width() || height != Height();
    PutLittleEndian16(&descriptor_[1], static_cast<uint16_t>(left));
    PutLittleEndian16(&descriptor_[3], static_cast<uint16_t>(top));
    PutLittleEndian16(&descriptor_[5], static_cast<uint16_t>(width));
    PutLittleEndian16(&descriptor_[7], static_cast<uint16_t>(height));
    if (resized) AllocatePixels();

    if (!Image()) return;
    TGIFHeader& header = Image()->Header();
    bool warned = false;
    // The screen grows to hold the frame and is not shrunk here. A screen 100 wide with a frame at
    // left 80, width 50 becomes 130 and warns; a screen of width 0 is just being sized and does
    // not.
    if (header.Width() < left + width) {
        if (header.Width() > 0) {
            ReportWarning(gif_text::WidthTooSmall);
            warned = true;
        }
        header.SetWidth(left + width);
    }
    if (header.Height() < top + height) {
        if (header.Height() > 0) {
            ReportWarning(gif_text::HeightTooSmall);
            warned = true;
        }
        header.SetHeight(top + height);
    }
    if (warned) ReportWarning(gif_text::ExceedsScreen);
}

void TGIFSubImage::AllocatePixels() {
    pixels_.clear();
    // Multiplied in 64 bits, as 65535 by 65535 overflows an int. A 4096 by 4096 frame just reaches
    // the limit and passes. When this throws, the old pixels are already gone and the frame counts
    // as blank.
    int64_t size = static_cast<int64_t>(Width()) * Height();
    if (size > MaxPixels) throw GIFException(gif_text::TooLarge);
    pixels_.assign(static_cast<size_t>(size), 0);
    pixels_.shrink_to_fit();
}

void TGIFSubImage::EnsurePixels() {
    if (pixels_.empty()) AllocatePixels();
    // A zero width or height allocates nothing, so the frame can still be empty here.
    if (pixels_.empty()) throw GIFException(gif_text::EmptyImage);
}

uint8_t TGIFSubImage::PixelAt(int x, int y) {
    if (x < 0 || x >= Width()) throw GIFException(gif_text::BadPixel);
    return RowPointer(y)[x];
}

uint8_t* TGIFSubImage::RowPointer(int y) {
    if (y < 0 || y >= Height()) throw GIFException(gif_text::BadPixel);
    EnsurePixels();
    // The pointer holds until the pixels are reallocated, for example by a resize.
    return pixels_.data() + static_cast<size_t>(y) * Width();
}

int TGIFSubImage::TransparentIndex() const {
    // 0 is also a real colour index, so callers must ask Transparent() before relying on it.
    return graphicControl_ ? graphicControl_->TransparentColorIndex() : 0;
}

TGIFVersion TGIFSubImage::RequiredVersion() const {
    return colorMap_.Optimized() || extensions_.Count() > 0 ? gv89a : gv87a;
}

void TGIFSubImage::Clear() {
    extensions_.Clear();
    colorMap_.Clear();
    // Resizing to zero goes through PlaceFrame, which empties the pixels but can also enlarge the
    // header's screen.
    SetHeight(0);
    SetWidth(0);
    transparent_ = false;
    // The extension it pointed to went with extensions_ above.
    graphicControl_ = nullptr;
    DiscardBitmap();
    DiscardMask();
}

void TGIFSubImage::LoadFromStream(rtl::TStream& stream) {
    Clear();
    extensions_.LoadFromStream(stream, this);
    int next = ReadByteOrEnd(stream);
    if (next < 0) return;
    stream.Seek(-1, rtl::soCurrent);
    // Extensions with no image after them leave a blank frame that still holds those extensions.
    if (next == GIFTrailer || next == 0) return;

    ReadGIFBytes(stream, descriptor_.data(), descriptor_.size());
    if (Width() == 0 || Height() == 0) {
        // A missing width or height makes the frame take both from the logical screen, so the
        // header must be loaded before the frames.
        PutLittleEndian16(&descriptor_[5], static_cast<uint16_t>(Image()->Header().Width()));
        PutLittleEndian16(&descriptor_[7], static_cast<uint16_t>(Image()->Header().Height()));
        ReportWarning(gif_text::ExceedsScreen);
    }
    if (PackedFields() & ColorTableFlag) colorMap_.LoadFromStream(stream, TableEntries(PackedFields()));
    DecodeRaster(*this, stream);
    if (RenderFramesOnLoad) RenderBitmap();
}

void TGIFSubImage::SaveToStream(rtl::TStream& stream) {
    extensions_.SaveToStream(stream);
    // A blank frame writes its extensions and no descriptor, the counterpart of the early return
    // on loading.
    if (IsBlank()) return;

    uint8_t& packed = descriptor_[9];
    if (colorMap_.Count() > 0) {
        // Only the interlace bit survives from the old value. An interlaced frame with 8 index
        // bits gives 0x40 + 0x80 + 0x07 = 0xC7, or 0xE7 when sorted.
        packed = static_cast<uint8_t>((packed & InterlaceBit) | ColorTableFlag |
                                      ((colorMap_.IndexBits() - 1) & TableSizeBits));
        if (colorMap_.Optimized()) packed |= FrameSortFlag;
    } else {
        // Drops the table, sort and size bits, so a local table removed since loading is not
        // announced to readers.
        packed &= InterlaceBit | 0x18;
    }
    descriptor_[0] = ImageSeparator;
    stream.WriteBuffer(descriptor_.data(), descriptor_.size());
    colorMap_.SaveToStream(stream);
    EncodeRaster(*this, stream);
}

void TGIFTrailer::LoadFromStream(rtl::TStream& stream) {
    int byte = ReadByteOrEnd(stream);
    // A wrong byte only warns and a stream that simply ends passes silently, so the frames already
    // read are kept.
    if (byte >= 0 && byte != GIFTrailer) ReportWarning(gif_text::BadTrailer);
}

void TGIFTrailer::SaveToStream(rtl::TStream& stream) {
    stream.WriteBuffer(&GIFTrailer, 1);
}

void TGIFImageList::LoadFromStream(rtl::TStream& stream) {
    int byte = ReadNonZero(stream);
    while (byte >= 0 && byte != GIFTrailer) {
        // The frame reads its own introducer, so the byte goes back first.
        stream.Seek(-1, rtl::soCurrent);
        if (byte != ExtensionIntroducer && byte != ImageSeparator) {
            ReportWarning(gif_text::UnknownBlock);
            // Frames read so far stay. The odd byte is still in the stream, so the trailer reads
            // it next and warns as well.
            return;
        }
        auto frame = std::make_unique<TGIFSubImage>(Image());
        frame->LoadFromStream(stream);
        // Added only once loaded, so a frame whose loading throws is not in the list.
        Add(std::move(frame));
        if (Image())
            Image()->Progress(this, psRunning,
                              stream.Size() ? static_cast<int>(stream.Position() * 100 / stream.Size()) : 0,
                              RenderFramesOnLoad, gif_text::Loading);
        byte = ReadNonZero(stream);
    }
    if (byte == GIFTrailer) stream.Seek(-1, rtl::soCurrent);
}

} // namespace imaging
