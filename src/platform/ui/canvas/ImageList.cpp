/*
 * Keeps same-sized ARGB32 images and draws them by index, optionally blended, embossed as
 * disabled, as a mask or with an overlay on top. Bitmaps enter through Slices, which cuts a strip
 * into icons and turns a key colour or mask into alpha; TImageListImages then scales what it
 * stores to the list's current size. Changes to the images end in Change, which tells OnChange and
 * the registered links. Links and lists hold raw pointers to each other, so both destructors clear
 * the other side.
 */
#include "platform/ui/canvas/ImageList.h"

#include "platform/ui/canvas/QtBridge.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

[[noreturn]] void IndexError() {
    throw EInvalidOperation("Invalid ImageList Index");
}

// Opaque pixels mixed with `color`: `percent` of the colour over the image.
QImage Blended(const QImage& image, TColor color, int percent) {
    const TColor rgb = ColorToRGB(color);
    QImage result = image;
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Alpha is left alone, so the shape stays the same. A channel of 200 mixed with 100 at
            // 25 percent becomes 200 - 100 * 25 / 100 = 175.
            auto mix = [&](int a, int b) { return a + (b - a) * percent / 100; };
            row[x] = qRgba(mix(qRed(row[x]), GetRValue(rgb)), mix(qGreen(row[x]), GetGValue(rgb)),
                           mix(qBlue(row[x]), GetBValue(rgb)), qAlpha(row[x]));
        }
    }
    return result;
}

// Every visible pixel in one colour.
QImage Silhouette(const QImage& image, const QColor& color) {
    // Half-transparent edges become hard: alpha 128 turns into the full opaque colour, alpha 127
    // into nothing.
    QImage result = image;
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            row[x] = qAlpha(row[x]) > 127 ? color.rgb() : 0;
    }
    return result;
}

} // namespace

// ---- TChangeLink ----

TChangeLink::~TChangeLink() {
    if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange) OnChange(sender_);
}

// ---- TImageListImages ----

struct TImageListImages::Impl {
    std::vector<QImage> images; // ARGB32, list-sized
};

TImageListImages::TImageListImages(const TCustomImageList& list)
    : list_(list), impl_(std::make_unique<Impl>()) {}
TImageListImages::~TImageListImages() = default;

int TImageListImages::Count() const {
    return static_cast<int>(impl_->images.size());
}

namespace {

// Nearest-neighbour scaling that ignores proportions: a 32 x 16 icon is squeezed into a 16 x 16
// list. ARGB32 is required because the pixel loops read rows as QRgb values.
QImage ListSized(const QImage& image, int width, int height) {
    if (image.width() == width && image.height() == height)
        return image.convertToFormat(QImage::Format_ARGB32);
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int TImageListImages::Insert(int index, const TIcon& icon) {
    auto& images = impl_->images;
    // Out of range means append, which is how -1 from the Add methods works; callers that want a
    // strict index check it first.
    if (index < 0 || index > Count()) index = Count();
    images.insert(images.begin() + index, ListSized(icon.Image(), list_.Width(), list_.Height()));
    return index;
}

void TImageListImages::Replace(int index, const TIcon& icon) {
    if (index < 0 || index >= Count()) IndexError();
    impl_->images[static_cast<size_t>(index)] = ListSized(icon.Image(), list_.Width(), list_.Height());
}

void TImageListImages::Remove(int index) {
    if (index == -1) {
        impl_->images.clear();
        return;
    }
    if (index < 0 || index >= Count()) IndexError();
    impl_->images.erase(impl_->images.begin() + index);
}

// The target is the final position, as the image is taken out before it is inserted: moving 0 to 2
// in A B C D gives B C A D.
void TImageListImages::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count()) IndexError();
    QImage image = impl_->images[static_cast<size_t>(from)];
    impl_->images.erase(impl_->images.begin() + from);
    impl_->images.insert(impl_->images.begin() + to, image);
}

void TImageListImages::GetIcon(int index, TIcon& icon) const {
    if (index < 0 || index >= Count()) IndexError();
    icon.SetImage(impl_->images[static_cast<size_t>(index)]);
}

// ---- TCustomImageList ----

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner), images_(*this) {}

// The fields are set directly, so no change is announced. At least 1 is enforced because Slices
// divides by the width.
TCustomImageList::TCustomImageList(int width, int height, TComponent* owner) : TCustomImageList(owner) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

TCustomImageList::~TCustomImageList() {
    for (TChangeLink* link : links_)
        link->sender_ = nullptr;
}

// Stored images have the old width and are dropped, not rescaled. An unchanged width or one below
// 1 is ignored without notification.
void TCustomImageList::SetWidth(int width) {
    if (width == width_ || width < 1) return;
    width_ = width;
    images_.Remove(-1);
    Change();
}

void TCustomImageList::SetHeight(int height) {
    if (height == height_ || height < 1) return;
    height_ = height;
    images_.Remove(-1);
    Change();
}

void TCustomImageList::SetBkColor(TColor color) {
    if (color == bkColor_) return;
    bkColor_ = color;
    Change();
}

void TCustomImageList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) IndexError();
}

// Works from left to right and returns at least one icon, which the Replace methods rely on when
// they take front(). Source alpha is ignored; transparency comes from the key colour or the mask.
std::vector<std::unique_ptr<TIcon>> TCustomImageList::Slices(const TBitmap& image, const TBitmap* mask,
                                                             TColor maskColor, bool keyed) const {
    std::vector<std::unique_ptr<TIcon>> icons;
    const QImage& pixels = image.Image();
    const QImage maskPixels = mask && masked_ ? mask->Image() : QImage();
    const TColor key =
        keyed ? ColorToRGB(maskColor == clDefault ? image.TransparentColor() : maskColor) : clNone;
    // Whole widths only: a 40 pixel strip at width 16 gives 2 images, and the last 8 columns are
    // left out.
    const int count = std::max(1, image.Width() / width_);
    for (int i = 0; i < count; ++i) {
        QImage slice = pixels.copy(i * width_, 0, width_, std::min(height_, image.Height()))
                           .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < slice.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(slice.scanLine(y));
            for (int x = 0; x < slice.width(); ++x) {
                const QRgb rgb = row[x] | 0xFF000000u;
                bool transparent = false;
                if (keyed) transparent = FromQColor(QColor(rgb)) == key;
                // Where the mask covers the pixel it overrides the key's result, with grey levels
                // above 127 transparent. The bounds test allows a mask smaller than the bitmap.
                if (!maskPixels.isNull() && maskPixels.valid(i * width_ + x, y))
                    transparent = qGray(maskPixels.pixel(i * width_ + x, y)) > 127;
                row[x] = transparent ? 0 : rgb;
            }
        }
        auto icon = std::make_unique<TIcon>();
        // A slice shorter than the list is placed at the top, and the rows below it stay
        // transparent.
        QImage sized(width_, height_, QImage::Format_ARGB32);
        sized.fill(Qt::transparent);
        // The temporary painter is destroyed at the end of this statement, so painting has
        // finished before the icon receives the image.
        QPainter(&sized).drawImage(0, 0, slice);
        icon->SetImage(sized);
        icons.push_back(std::move(icon));
    }
    return icons;
}

// With index -1 each slice is appended; otherwise the index advances to keep their order: three
// slices inserted at 2 land at 2, 3 and 4, and 2 is returned. A null or empty bitmap gives -1
// without notification, and a whole strip notifies once.
int TCustomImageList::AddIcons(int index, const TBitmap* image, const TBitmap* mask, TColor maskColor,
                               bool keyed) {
    if (!image || image->Empty()) return -1;
    int first = -1;
    for (const auto& icon : Slices(*image, mask, maskColor, keyed)) {
        const int at = images_.Insert(index, *icon);
        if (first < 0) first = at;
        if (index >= 0) ++index;
    }
    Change();
    return first;
}

int TCustomImageList::Add(const TBitmap* image, const TBitmap* mask) {
    return AddIcons(-1, image, mask, clNone, false);
}

int TCustomImageList::AddIcon(const TIcon* icon) {
    if (!icon || icon->Empty()) return -1;
    const int index = images_.Insert(-1, *icon);
    Change();
    return index;
}

// The image travels as a temporary icon and is rescaled if the lists differ in size. A bad index
// raises from GetIcon.
int TCustomImageList::AddImage(const TCustomImageList* list, int index) {
    if (!list) return -1;
    TIcon icon;
    list->GetIcon(index, &icon);
    return AddIcon(&icon);
}

void TCustomImageList::AddImages(const TCustomImageList* list) {
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i)
        AddImage(list, i);
}

int TCustomImageList::AddMasked(const TBitmap* image, TColor maskColor) {
    return AddIcons(-1, image, nullptr, maskColor, true);
}

void TCustomImageList::Clear() {
    images_.Remove(-1);
    Change();
}

void TCustomImageList::Delete(int index) {
    CheckIndex(index);
    images_.Remove(index);
    Change();
}

// The index is checked here because AddIcons would append for a bad one. Count itself is accepted
// and appends.
void TCustomImageList::Insert(int index, const TBitmap* image, const TBitmap* mask) {
    if (index < 0 || index > Count()) IndexError();
    AddIcons(index, image, mask, clNone, false);
}

void TCustomImageList::InsertIcon(int index, const TIcon* icon) {
    if (index < 0 || index > Count()) IndexError();
    if (!icon) return;
    images_.Insert(index, *icon);
    Change();
}

void TCustomImageList::InsertMasked(int index, const TBitmap* image, TColor maskColor) {
    if (index < 0 || index > Count()) IndexError();
    AddIcons(index, image, nullptr, maskColor, true);
}

void TCustomImageList::Move(int from, int to) {
    if (from == to) return;
    images_.Move(from, to);
    Change();
}

void TCustomImageList::Replace(int index, const TBitmap* image, const TBitmap* mask) {
    CheckIndex(index);
    if (!image) return;
    // Only the first slice is used, however wide the strip. The temporary vector lives until the
    // call returns, so the reference stays valid.
    images_.Replace(index, *Slices(*image, mask, clNone, false).front());
    Change();
}

void TCustomImageList::ReplaceIcon(int index, const TIcon* icon) {
    CheckIndex(index);
    if (!icon) return;
    images_.Replace(index, *icon);
    Change();
}

void TCustomImageList::ReplaceMasked(int index, const TBitmap* image, TColor maskColor) {
    CheckIndex(index);
    if (!image) return;
    images_.Replace(index, *Slices(*image, nullptr, maskColor, true).front());
    Change();
}

bool TCustomImageList::Overlay(int imageIndex, TOverlay overlay) {
    if (imageIndex < 0 || imageIndex >= Count() || overlay < 0 || overlay >= kMaxOverlays) return false;
    overlays_[static_cast<size_t>(overlay)] = imageIndex;
    return true;
}

void TCustomImageList::GetIcon(int index, TIcon* icon) const {
    if (icon) images_.GetIcon(index, *icon);
}

void TCustomImageList::GetBitmap(int index, TBitmap* image) const {
    if (!image) return;
    TIcon icon;
    GetIcon(index, &icon);
    image->SetImage(icon.Image());
    image->SetAlphaFormat(afDefined);
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) {
    Draw(canvas, x, y, index, drawingStyle_, imageType_, enabled);
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
                            bool enabled) {
    // Indexed by TDrawingStyle, so the order must match the enum: dsSelected gives ILD_SELECTED,
    // the 50 percent blend.
    static constexpr TImageDrawStyle kStyles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    DoDraw(index, canvas, x, y, kStyles[style] | (type == itMask ? ILD_MASK : 0), enabled);
}

void TCustomImageList::DrawOverlay(TCanvas& canvas, int x, int y, int imageIndex, TOverlay overlay,
                                   bool enabled) {
    if (overlay < 0 || overlay >= kMaxOverlays) return;
    // The slot travels in bits 8-11 as slot + 1, so that 0 can mean no overlay: slot 2 becomes
    // 0x300, and DoDraw gets 2 back from (0x300 >> 8) - 1.
    DoDraw(imageIndex, canvas, x, y, ILD_TRANSPARENT | IndexToOverlayMask(overlay), enabled);
}

void TCustomImageList::DoDraw(int index, TCanvas& canvas, int x, int y, TImageDrawStyle style, bool enabled) {
    if (index < 0 || index >= Count()) return;
    QPainter* painter = canvas.Painter();
    if (!painter) return;
    TIcon icon;
    images_.GetIcon(index, icon);
    // QImage detaches on scanLine, so the mask loop changes this copy and not the stored image.
    QImage image = icon.Image();
    const QRect target(x, y, width_, height_);
    painter->save();
    if (style & ILD_MASK) {
        // The mask: black where the image is, white where it lets the background through.
        for (int py = 0; py < image.height(); ++py) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
            for (int px = 0; px < image.width(); ++px)
                row[px] = qAlpha(row[px]) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
        painter->drawImage(target, image);
        painter->restore();
        return;
    }
    if (!(style & ILD_TRANSPARENT) && bkColor_ != clNone) painter->fillRect(target, ToQColor(bkColor_));
    if (!enabled) {
        // The disabled look: the image's shape embossed in the button colours.
        painter->drawImage(target.translated(1, 1), Silhouette(image, ToQColor(clBtnHighlight)));
        // Drawn second, over the highlight that is shifted by one pixel, so the highlight shows
        // only along the lower right edges.
        painter->drawImage(target, Silhouette(image, ToQColor(clBtnShadow)));
    } else {
        if (style & (ILD_BLEND50 | ILD_BLEND25))
            image = Blended(image, blendColor_ == clDefault ? clHighlight : blendColor_,
                            style & ILD_BLEND50 ? 50 : 25);
        painter->drawImage(target, image);
    }
    painter->restore();
    // Slot bits of 0 give -1, no overlay. The overlay is drawn with ILD_TRANSPARENT alone: no
    // background fill covers the image beneath, and without slot bits the recursion stops after
    // one level.
    const int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8) - 1;
    if (overlay >= 0 && overlays_[static_cast<size_t>(overlay)] >= 0)
        DoDraw(overlays_[static_cast<size_t>(overlay)], canvas, x, y, ILD_TRANSPARENT, enabled);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    if (!link) return;
    // A link has one sender, so it leaves its former list first. Registering again with the same
    // list adds no second entry.
    if (link->sender_ && link->sender_ != this) link->sender_->UnRegisterChanges(link);
    link->sender_ = this;
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    if (!link) return;
    std::erase(links_, link);
    if (link->sender_ == this) link->sender_ = nullptr;
}

// Each link is looked up in the live list again before its call, since an earlier handler may have
// unregistered or destroyed it. Links added by another link's handler wait for the next change.
void TCustomImageList::Change() {
    if (OnChange) OnChange(this);
    // Copy: a link may unregister itself.
    const std::vector<TChangeLink*> links = links_;
    for (TChangeLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->Change();
}

// The old list releases the link and the user before the slot changes. Null images only detach;
// the same list returns early with its registrations untouched.
void SetImageListSlot(TCustomImageList*& slot, TCustomImageList* images, TChangeLink* link,
                      TComponent* user) {
    if (slot == images) return;
    if (slot) {
        if (link) slot->UnRegisterChanges(link);
        slot->RemoveFreeNotification(user);
    }
    slot = images;
    if (slot) {
        if (link) slot->RegisterChanges(link);
        slot->FreeNotification(user);
    }
}

} // namespace ui
