/*
 * Holds a whole GIF picture: it loads, saves, copies, draws and exchanges it with the clipboard.
 * Streams pass through the header, the frame list and the trailer in that order, with progress
 * reported around the work. Two pictures are derived from the frames: bitmap_, a still of the
 * first frame built on demand, and animation_, an off-screen bitmap that a painter keeps up to
 * date. Changes to the size or the frame list must drop the still through FreeImageBitmap, and
 * painters must be stopped before the frames they show are cleared.
 */
#include "imaging/uGIFImage.h"

#include "imaging/uGIFOptimize.h"
#include "imaging/uGIFPainter.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/Picture.h"
#include "platform/ui/dragdrop/Clipboard.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace imaging {

// Read by TGIFSubImage::LoadFromStream: frames are rendered while loading rather than on first
// use.
bool RenderFramesOnLoad = false;
// Read by WriteData; SaveToStream and SaveToFile write the frames as they are.
bool OptimizeBeforeStreaming = false;

TGIFImage::TGIFImage() : header_(this), images_(this) {
    ClearImage();
}

TGIFImage::~TGIFImage() {
    StopAllPainters();
    // Painters their users still hold find the image gone.
    for (TGIFPainter* painter : painters_)
        painter->image_ = nullptr;
    // Done while header and list are both alive, because a frame's destructor leaves the list and
    // resizes itself, which reaches the header.
    images_.Clear();
}

void TGIFImage::ReportWarning(const data::TPersistent* sender, int severity, const std::string& message) {
    if (OnCodecWarning) OnCodecWarning(sender, severity, message);
}

TGIFProgressScope::TGIFProgressScope(const TGIFImage* image, const data::TPersistent* sender,
                                     const char* message, bool redrawAtEnd)
    : image_(image), sender_(sender), message_(message), redrawAtEnd_(redrawAtEnd),
      uncaught_(std::uncaught_exceptions()) {
    // If the handler throws here, the object was never built, so its destructor does not run and
    // no psEnding follows.
    if (image_) image_->Progress(sender_, psStarting, 0, false, message_);
}

TGIFProgressScope::~TGIFProgressScope() {
    // Compared with the count at the start, not with zero, so a scope opened during unwinding
    // judges only its own work: 1 then 1 is success and reports 100, 1 then 2 is failure and
    // reports 0.
    const bool failed = std::uncaught_exceptions() > uncaught_;
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        if (image_) image_->Progress(sender_, psEnding, failed ? 0 : 100, redrawAtEnd_, message_);
    } catch (...) {
        // Too late to stop what is done.
    }
}

void TGIFImage::Progress(const data::TPersistent* sender, TProgressStage stage, int percent, bool redraw,
                         const std::string& message) const {
    if (OnProgress) OnProgress(sender, stage, percent, redraw, message);
}

bool TGIFImage::ShouldDither() const {
    // pntAutoDither has an effect only together with pntDither; it then leaves the choice to
    // DisplayNeedsDither.
    if (!PaintOptions.Contains(pntDither)) return false;
    return PaintOptions.Contains(pntAutoDither) ? DisplayNeedsDither : true;
}

int TGIFImage::BitsPerPixel() const {
    // The widest table decides, global or local, so one frame with a large local table raises the
    // value for the whole image.
    int bits = header_.ColorMap().IndexBits();
    for (int i = 0; i < images_.Count(); ++i)
        bits = std::max(bits, images_.Frame(i)->BitsPerPixel());
    return bits;
}

int TGIFImage::ColorResolution() const {
    return std::max(BitsPerPixel() - 1, 0);
}

TGIFVersion TGIFImage::Version() const {
    // This value makes the header refuse to save an image without frames.
    if (images_.Count() == 0) return gvUnknown;
    // A sorted global table and an aspect ratio exist only in the later version.
    TGIFVersion version = header_.RequiredVersion();
    // Taking the maximum relies on gv87a ordering below gv89a; one frame that needs the later
    // version is enough.
    for (int i = 0; i < images_.Count(); ++i)
        version = std::max(version, images_.Frame(i)->RequiredVersion());
    return version;
}

void TGIFImage::LoadFromStream(rtl::TStream& stream) {
    TGIFProgressScope progress(this, this, gif_text::Loading, true);
    // The old picture goes before anything is read, so a failed load does not bring it back.
    ClearImage();
    int64_t start = stream.Position();
    try {
        // The order matters: frames may take their size and colours from the header, and the list
        // leaves the trailer byte for the last reader.
        header_.LoadFromStream(stream);
        images_.LoadFromStream(stream);
        TGIFTrailer(this).LoadFromStream(stream);
    } catch (...) {
        stream.SetPosition(start); // the caller may try another format from where it was
        throw;
    }
}

void TGIFImage::SaveToStream(rtl::TStream& stream) const {
    TGIFProgressScope progress(this, this, gif_text::Saving, true);
    // Writing packs the header's fields again; the picture itself stays as it is.
    auto& self = const_cast<TGIFImage&>(*this);
    self.header_.SaveToStream(stream);
    for (int i = 0; i < images_.Count(); ++i) {
        images_.Frame(i)->SaveToStream(stream);
        // Counts finished frames: three frames report 33, 66 and 100.
        Progress(&images_, psRunning, (i + 1) * 100 / images_.Count(), false, gif_text::Saving);
    }
    TGIFTrailer(&self).SaveToStream(stream);
}

void TGIFImage::LoadFromFile(const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGIFImage::SaveToFile(const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmCreate);
    SaveToStream(stream);
}

void TGIFImage::WriteData(rtl::TStream& stream) {
    // The optimiser is handed this image itself, not a copy made for writing.
    if (OptimizeBeforeStreaming)
        OptimizeFrames(*this, {optCrop, optMerge, optCleanup, optSortColorMaps, optReduceColors}, redNone, 8,
                       ditNearest);
    SaveToStream(stream);
}

void TGIFImage::ClearImage() {
    // Painters stop first, while the frames they show still exist.
    StopAllPainters();
    FreeImageBitmap();
    // Frames go before the header. A dying 100 by 50 frame sets its height to 0 through
    // PlaceFrame, which would raise an already cleared screen width back to 100.
    images_.Clear();
    header_.Clear();
}

void TGIFImage::SetWidth(int width) {
    // All frames are checked before anything changes. A frame at left 80 with width 50 refuses any
    // screen narrower than 130; frames are never cut to fit.
    for (int i = 0; i < images_.Count(); ++i)
        if (images_.Frame(i)->Left() + images_.Frame(i)->Width() > width)
            throw GIFException(gif_text::WidthTooSmall);
    if (width == Width()) return;
    header_.SetWidth(width);
    FreeImageBitmap();
    Changed();
}

void TGIFImage::SetHeight(int height) {
    for (int i = 0; i < images_.Count(); ++i)
        if (images_.Frame(i)->Top() + images_.Frame(i)->Height() > height)
            throw GIFException(gif_text::HeightTooSmall);
    if (height == Height()) return;
    header_.SetHeight(height);
    FreeImageBitmap();
    Changed();
}

int TGIFImage::AddFrame(data::TPersistent* source) {
    std::unique_ptr<TGIFSubImage> frame;
    if (auto* given = dynamic_cast<TGIFSubImage*>(source)) {
        // A given frame now belongs to the image, so it must come from new and the caller must not
        // delete it. Another graphic is copied into a new frame and stays the caller's.
        frame.reset(given);
    } else if (dynamic_cast<ui::TGraphic*>(source)) {
        frame = std::make_unique<TGIFSubImage>(this);
        frame->Assign(source);
    } else {
        // A null source ends here too, as both casts give null.
        throw GIFException(gif_text::UnsupportedObject);
    }
    const int index = images_.Add(std::move(frame));
    FreeImageBitmap();
    Changed();
    return index;
}

ui::TBitmap* TGIFImage::ImageBitmap() {
    // The image owns the result, which lasts until FreeImageBitmap; an image without frames gives
    // null.
    if (bitmap_ || Empty()) return bitmap_.get();
    TGIFSubImage& first = *images_.Frame(0);
    ui::TBitmap* rendered = first.RenderBitmap();
    bitmap_ = std::make_unique<ui::TBitmap>();
    // A first frame that fills the screen is copied as it is. A smaller one is drawn at its offset
    // on a 24-bit bitmap of the screen's size, and a blank one leaves that bitmap undrawn.
    if (rendered && first.Width() == Width() && first.Height() == Height()) {
        bitmap_->Assign(rendered);
    } else {
        bitmap_->SetPixelFormat(ui::pf24bit);
        bitmap_->SetSize(Width(), Height());
        if (rendered) bitmap_->Canvas()->Draw(first.Left(), first.Top(), rendered);
    }
    return bitmap_.get();
}

ui::TPaletteEntries TGIFImage::Palette() {
    // Guards against a request for the palette arriving while it is being worked out; the scope
    // exit lowers the flag on exceptions too.
    if (inPalette_) throw GIFException(gif_text::NoColorTable);
    inPalette_ = true;
    rtl::ScopeExit leave([this] { inPalette_ = false; });
    if (bitmap_ && !bitmap_->PaletteEntries().empty()) return bitmap_->PaletteEntries();
    if (ShouldDither()) return PaletteOf216();
    if (header_.ColorMap().Count() == 0)
        return Empty() ? ui::TPaletteEntries() : images_.Frame(0)->FramePalette();
    return header_.ColorMap().CreatePaletteHandle();
}

void TGIFImage::Assign(const data::TPersistent* source) {
    // Must come before ClearImage, which would otherwise wipe the source.
    if (source == this) return;
    ClearImage();
    if (!source) return;
    if (const auto* other = dynamic_cast<const TGIFImage*>(source)) {
        // The copy reports to the source's handlers; afterwards this image has none.
        OnProgress = other->OnProgress;
        OnCodecWarning = other->OnCodecWarning;
        // Declared before progress and so destroyed after it: psEnding still reaches the handlers,
        // and they are dropped even when copying throws.
        rtl::ScopeExit forget([this] {
            OnProgress = nullptr;
            OnCodecWarning = nullptr;
        });
        TGIFProgressScope progress(this, this, gif_text::Copying, false);
        // Size and global table come before the frames, so frames that fit this screen do not have
        // to enlarge it.
        header_.SetWidth(other->Width());
        header_.SetHeight(other->Height());
        header_.SetBackgroundColorIndex(other->header_.BackgroundColorIndex());
        header_.SetAspectRatio(other->header_.AspectRatio());
        header_.ColorMap().Assign(&other->header_.ColorMap());
        PaintOptions = other->PaintOptions;
        BackdropColor = other->BackdropColor;
        ReductionMethod = other->ReductionMethod;
        DitherMode = other->DitherMode;
        for (int i = 0; i < other->images_.Count(); ++i) {
            auto frame = std::make_unique<TGIFSubImage>(this);
            frame->Assign(other->images_.Frame(i));
            // AddFrame takes over the raw pointer, hence the release.
            AddFrame(frame.release());
            Progress(this, psRunning, (i + 1) * 100 / other->images_.Count(), false, gif_text::Copying);
        }
        return;
    }
    auto frame = std::make_unique<TGIFSubImage>(this);
    try {
        frame->Assign(source);
    } catch (const rtl::EConversionError&) {
        // The half-built frame is destroyed before the base class tries its own conversion; the
        // image has already been cleared.
        frame.reset();
        TGraphic::Assign(source);
        return;
    }
    AddFrame(frame.release());
}

void TGIFImage::AssignTo(data::TPersistent* dest) const {
    if (auto* bitmap = dynamic_cast<ui::TBitmap*>(dest)) {
        bitmap->Assign(const_cast<TGIFImage*>(this)->ImageBitmap());
        return;
    }
    TGraphic::AssignTo(dest);
}

void TGIFImage::DetachPainter(TGIFPainter* painter) {
    // Only forgets the pointer; the painter itself is not deleted.
    std::erase(painters_, painter);
}

void TGIFImage::StopAllPainters() {
    // Stopping runs handlers that may end painters, so work from a copy, the last first.
    const std::vector<TGIFPainter*> painters = painters_;
    for (auto painter = painters.rbegin(); painter != painters.rend(); ++painter)
        if (std::find(painters_.begin(), painters_.end(), *painter) != painters_.end())
            (*painter)->StopPainting();
    StopDrawPainter();
}

void TGIFImage::StopDrawPainter() {
    // The painter may be drawing on animation_, so it is stopped and destroyed before that bitmap.
    if (drawPainter_) drawPainter_->StopPainting();
    drawPainter_.reset();
    animation_.reset();
}

void TGIFImage::Draw(ui::TCanvas& canvas, const ui::TRect& rect) const {
    // Painting a frame can raise Changed, which may lead back here; the nested call returns
    // without drawing.
    if (Empty() || inDraw_) return;
    inDraw_ = true;
    rtl::ScopeExit leave([this] { inDraw_ = false; });
    auto& self = const_cast<TGIFImage&>(*this);
    const bool tile = PaintOptions.Contains(pntTile);
    if (images_.Count() == 1 || !PaintOptions.Contains(pntAnimate)) {
        DrawFrame(*images_.Frame(0), canvas, rect, tile, PaintOptions.Contains(pntTransparent));
        return;
    }
    // Direct painting animates on the caller's canvas. Otherwise the painter works on animation_,
    // and each Draw copies that bitmap to the canvas.
    const bool direct = PaintOptions.Contains(pntDirect);
    if (!animation_ || direct) {
        if (drawPainter_ && drawPainter_->Painting() &&
            drawPainter_->DrawsOn(direct ? canvas : *animation_->Canvas(),
                                  direct ? rect : ui::TRect{0, 0, Width(), Height()}))
            return;
        self.StopDrawPainter();
        ui::TCanvas* target = &canvas;
        ui::TRect area = rect;
        if (!direct) {
            animation_ = std::make_unique<ui::TBitmap>(Width(), Height(), ui::pf24bit);
            // The canvas content is taken as the backdrop once, when the bitmap is made, scaled
            // from rect to the image's size.
            animation_->Canvas()->CopyRect({0, 0, Width(), Height()}, canvas, rect);
            target = animation_->Canvas();
            area = {0, 0, Width(), Height()};
        }
        drawPainter_ = std::make_unique<TGIFPainter>(self, *target, area, PaintOptions);
        // Off-screen frames reach the display only through another Draw, so each shown frame
        // raises Changed. By then animation_ exists and the call goes straight to the copying
        // below.
        if (!direct) drawPainter_->OnFrameShown = [&self](ui::TObject*) { self.Changed(); };
        // The first frame is drawn before BeginPainting returns.
        drawPainter_->BeginPainting();
        if (direct) return;
    }
    if (!tile) {
        canvas.StretchDraw(rect, animation_.get());
        return;
    }
    // Tiles keep the image's own size and may run past the far edges: a width of 100 across 0 to
    // 250 draws at 0, 100 and 200.
    for (int top = rect.Top; top < rect.Bottom; top += Height())
        for (int left = rect.Left; left < rect.Right; left += Width())
            canvas.Draw(left, top, animation_.get());
}

void TGIFImage::SaveToClipboard() const {
    if (Empty()) return;
    rtl::TMemoryStream stream;
    // Written before the clipboard is opened, so a failing save leaves the clipboard's content
    // alone.
    SaveToStream(stream);
    ui::TClipboard& clipboard = ui::Clipboard();
    clipboard.Open();
    rtl::ScopeExit close([&clipboard] { clipboard.Close(); });
    // The still serves programs that take only bitmaps; the GIF bytes keep all the frames.
    clipboard.SetBitmap(*const_cast<TGIFImage*>(this)->ImageBitmap());
    try {
        clipboard.SetData(GIFClipboardFormat(), stream.Bytes());
    } catch (const std::exception&) {
        throw GIFException(gif_text::ClipboardFailed);
    }
}

void TGIFImage::LoadFromClipboardFormat(uint32_t format) {
    if (format == GIFClipboardFormat()) {
        const std::optional<std::string> bytes = ui::Clipboard().GetData(format);
        if (!bytes) throw GIFException(gif_text::UnsupportedClipboard);
        rtl::TMemoryStream stream;
        stream.WriteString(*bytes);
        // Writing left the position at the end, where the header would find nothing to read.
        stream.SetPosition(0);
        LoadFromStream(stream);
    } else if (format == ui::CF_BITMAP) {
        ui::TBitmap bitmap;
        ui::Clipboard().GetBitmap(bitmap);
        // Replaces the picture with a single frame made from the bitmap.
        Assign(&bitmap);
    } else {
        throw GIFException(gif_text::UnsupportedClipboard);
    }
}

uint32_t GIFClipboardFormat() {
    // Registered on the first call; later calls return the same number.
    static const uint32_t format = ui::RegisterClipboardFormat(gif_text::ClipboardFormatName);
    return format;
}

namespace {
// Counts RegisterGIFImage calls not yet undone, so independent users can pair their calls.
int registrations = 0;
}

void RegisterGIFImage() {
    // After two registrations, the first unregister brings the count to 1 and changes nothing; the
    // second brings it to 0 and removes the class.
    if (registrations++ > 0) return;
    ui::TPicture::RegisterFileFormat("GIF", gif_text::ClipboardFormatName, &ui::GraphicClassOf<TGIFImage>);
    GIFClipboardFormat();
}

void UnregisterGIFImage() {
    // A surplus call finds 0 and returns before the decrement, so the count cannot go negative.
    if (registrations == 0 || --registrations > 0) return;
    ui::TPicture::UnregisterGraphicClass(&ui::GraphicClassOf<TGIFImage>);
}

} // namespace imaging
