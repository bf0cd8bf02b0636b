/*
 * Keeps PNG pictures in a collection and, beside them, a system image list of icons made from
 * those pictures. The public operations convert bitmaps, icons or entries of other lists to PNG,
 * store the result in an item and update the matching icon. A change made to an item directly
 * reaches the list through the collection's Update, which makes the icons again. Operations that
 * touch both sides hold a TUpdate, whose counter updateCount_ silences that path meanwhile.
 * Drawing reads the pictures, not the icons.
 */
#include "imaging/uPngImageList.h"

#include "platform/data/Published.h"
#include "platform/rtl/Format.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Icon.h"

#include <exception>

namespace imaging {

// ---- items ----

TPngImageCollectionItem::TPngImageCollectionItem(ui::TCollection* collection, bool createPng)
    : ui::TCollectionItem(collection), name_(rtl::Format("PngImage%d", Index())) {
    if (createPng) png_ = std::make_unique<TPNGObject>();
}

TPngImageCollectionItem::~TPngImageCollectionItem() = default;

// Reuses the existing picture object, so a pointer from Picture() stays valid here; the overload
// that takes ownership destroys the old object instead.
void TPngImageCollectionItem::SetPicture(const TPNGObject* png) {
    if (!png_) png_ = std::make_unique<TPNGObject>();
    png_->Assign(png);
    Changed(false);
}

void TPngImageCollectionItem::SetPicture(std::unique_ptr<TPNGObject> png) {
    png_ = std::move(png);
    Changed(false);
}

void TPngImageCollectionItem::SetBackground(TColor color) {
    if (color == background_) return;
    background_ = color;
    Changed(false);
}

void TPngImageCollectionItem::Assign(const ui::TPersistent* source) {
    const auto* item = dynamic_cast<const TPngImageCollectionItem*>(source);
    if (!item) {
        ui::TCollectionItem::Assign(source);
        return;
    }
    if (item->png_) SetPicture(item->png_.get());
    SetBackground(item->background_);
    name_ = item->name_;
}

namespace {

// An owned picture, stored with its data under the item's picture property; an item a conversion has
// not filled yet has none.
data::TPropInfo PictureProperty() {
    data::TPropInfo info;
    info.name = "PngImage";
    info.kind = data::tkClass;
    info.object = [](const data::TPersistent& item) -> data::TPersistent* {
        return static_cast<const TPngImageCollectionItem&>(item).Picture();
    };
    return info;
}

} // namespace

const data::TPropInfos& TPngImageCollectionItem::PropInfos() const {
    using C = TPngImageCollectionItem;
    static const data::TPropInfos props{
        PictureProperty(),
        data::Published<C>("Name", &C::Name, &C::SetName),
        data::Published<C>("Background", &C::Background, &C::SetBackground, ui::clBtnFace),
    };
    return props;
}

std::string TPngImageCollectionItem::GetDisplayName() const {
    return name_.empty() ? ui::TCollectionItem::GetDisplayName() : name_;
}

namespace {

// The collection hears of a new item from the item's base constructor, before the item is complete:
// the news waits until it is.
TPngImageCollectionItem* NewItem(ui::TCollection* collection, bool createPng) {
    collection->BeginUpdate();
    // A destructor ends the update because it runs after the return expression: the item is
    // complete by then, and the update also ends if the constructor throws.
    struct EndUpdate {
        ui::TCollection* collection;
        ~EndUpdate() { collection->EndUpdate(); }
    } end{collection};
    return new TPngImageCollectionItem(collection, createPng);
}

} // namespace

TPngImageCollectionItems::TPngImageCollectionItems(TPngImageList* owner)
    : ui::TCollection([](ui::TCollection* c) -> ui::TCollectionItem* { return NewItem(c, true); }, owner),
      list_(owner) {}

TPngImageCollectionItem* TPngImageCollectionItems::Add(bool createPng) {
    return NewItem(this, createPng);
}

TPngImageCollectionItem* TPngImageCollectionItems::Insert(int index, bool createPng) {
    TPngImageCollectionItem* item = Add(createPng);
    item->SetIndex(index);
    return item;
}

TPngImageCollectionItem* TPngImageCollectionItems::Items(int index) const {
    return index >= 0 && index < Count()
               ? static_cast<TPngImageCollectionItem*>(ui::TCollection::Items(index))
               : nullptr;
}

void TPngImageCollectionItems::Assign(const ui::TPersistent* source) {
    ui::TCollection::Assign(source);
    Update(nullptr);
}

// Rebuilds everything even when only one item changed. The list ignores the call while its
// updateCount_ is above zero, and a collection without a list stops after the base call.
void TPngImageCollectionItems::Update(ui::TCollectionItem* item) {
    ui::TCollection::Update(item);
    if (list_) list_->RebuildImages();
}

// ---- the list ----

// Holds back rebuilding while an operation runs; an operation that adds rebuilds when it ends, unless
// it ends by an exception.
class TPngImageList::TUpdate {
public:
    TUpdate(TPngImageList& list, bool rebuild) : list_(list), rebuild_(rebuild) { ++list_.updateCount_; }
    ~TUpdate() {
        // The count drops in every case because it is the first operand. In AddImages the outer
        // guard makes it 1 and each AddImage 2; the inner guards return it to 1 and do nothing
        // more, and the outer one reaches 0 and rebuilds once. Comparing exception counts, rather
        // than testing for zero, lets a guard made during unwinding still rebuild when its own
        // operation succeeds.
        if (--list_.updateCount_ == 0 && rebuild_ && std::uncaught_exceptions() == exceptions_)
            list_.RebuildImages();
    }
    TUpdate(const TUpdate&) = delete;
    TUpdate& operator=(const TUpdate&) = delete;

private:
    TPngImageList& list_;
    bool rebuild_;
    int exceptions_ = std::uncaught_exceptions();
};

std::unique_ptr<ui::TIcon> MakeListIcon(const TPNGObject& png) {
    // A 32-bit colour bitmap with the picture's alpha, and a mask for the case where no pixel is
    // partly visible (the icon then goes by the mask).
    const int width = png.Width(), height = png.Height();
    ui::TBitmap colour(width, height, ui::pf32bit), mask(width, height, ui::pf24bit);
    for (int y = 0; y < height; ++y) {
        auto* c = static_cast<uint8_t*>(colour.ScanLine(y));
        auto* m = static_cast<uint8_t*>(mask.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const TColor color = png.PixelColor(x, y);
            const uint8_t alpha = png.PixelAlpha(x, y);
            c[4 * x] = PngBlue(color);
            c[4 * x + 1] = PngGreen(color);
            c[4 * x + 2] = PngRed(color);
            c[4 * x + 3] = alpha;
            // Only alpha 0 is white, meaning transparent; alpha 1 already gives black, so faint
            // pixels stay visible if the mask decides.
            m[3 * x] = m[3 * x + 1] = m[3 * x + 2] = alpha == 0 ? 255 : 0;
        }
    }
    auto icon = std::make_unique<ui::TIcon>();
    icon->SetBitmaps(colour, &mask);
    return icon;
}

// The collection gets a pointer to a list still under construction: updateCount_ and the options
// are declared after pngImages_ and have no value yet, so the collection's constructor must not
// trigger a rebuild.
TPngImageList::TPngImageList(ui::TComponent* owner)
    : ui::TCustomImageList(owner), pngImages_(std::make_unique<TPngImageCollectionItems>(this)) {}

TPngImageList::~TPngImageList() {
    // The items' notifications must not reach a list that is going away.
    ++updateCount_;
    // Released by hand while updateCount_ still exists; members go in reverse order of
    // declaration, so the collection would otherwise outlive the counter it depends on.
    pngImages_.reset();
}

const data::TPropInfos& TPngImageList::PropInfos() const {
    using C = TPngImageList;
    using data::Published;
    static const data::TPropInfos props{
        Published<C>("EnabledImages", &C::EnabledImages, &C::SetEnabledImages, true),
        Published<C>("Width", &C::Width, &C::SetWidth, kDefaultSize),
        Published<C>("Height", &C::Height, &C::SetHeight, kDefaultSize),
        Published<C>("PngOptions", &C::PngOptions, &C::SetPngOptions, data::published::Mask(kDefaultOptions)),
    };
    return props;
}

namespace {

std::string StoredItems(const TPngImageCollectionItems& images) {
    rtl::TMemoryStream stream;
    data::TWriter(stream).WriteCollection(images);
    return stream.Bytes();
}

} // namespace

void TPngImageList::DefineProperties(data::TFiler& filer) {
    // Null both without an ancestor and with one of another type. The images are then stored when
    // there are any; with an ancestor, only if their stored bytes differ.
    const auto* ancestor = dynamic_cast<const TPngImageList*>(filer.Ancestor());
    filer.DefineProperty(
        "PngImages",
        [this](data::TReader& reader) {
            // Read aside first, so that a damaged item leaves the images as they were.
            TPngImageCollectionItems read(nullptr);
            reader.ReadCollection(read);
            SetPngImages(&read);
        },
        [this](data::TWriter& writer) { writer.WriteCollection(*pngImages_); },
        ancestor ? StoredItems(*ancestor->pngImages_) != StoredItems(*pngImages_) : pngImages_->Count() > 0);
}

void TPngImageList::SetPngImages(const TPngImageCollectionItems* images) {
    if (images == pngImages_.get()) return;
    pngImages_->Assign(images);
    Change();
}

void TPngImageList::SetEnabledImages(bool value) {
    if (value == enabledImages_) return;
    enabledImages_ = value;
    RebuildImages();
}

void TPngImageList::SetPngOptions(TPngOptions value) {
    if (value == pngOptions_) return;
    pngOptions_ = value;
    RebuildImages();
}

// Clears the pictures as well as the icons, once the base class has the new size. At width 16,
// SetWidth(16) returns early and keeps them, while SetWidth(24) empties the list.
void TPngImageList::SetWidth(int width) {
    if (width == Width()) return;
    ui::TCustomImageList::SetWidth(width);
    Clear();
}

void TPngImageList::SetHeight(int height) {
    if (height == Height()) return;
    ui::TCustomImageList::SetHeight(height);
    Clear();
}

// Empties the system images, since -1 means all of them, and makes one icon per picture in item
// order. Does nothing while a TUpdate is alive; that operation updates the icons itself or
// rebuilds at its end.
void TPngImageList::RebuildImages() {
    if (updateCount_ > 0) return;
    Images().Remove(-1);
    const bool disabledLook = !enabledImages_ && !pngOptions_.Empty();
    for (int i = 0; i < pngImages_->Count(); ++i) {
        const TPNGObject* png = pngImages_->Items(i)->Picture();
        if (!png) continue;
        if (!disabledLook || png->Empty()) { // an empty picture has nothing to fade
            Images().Insert(-1, *MakeListIcon(*png));
            continue;
        }
        // The effects work on a copy; applied to the stored picture they would add up with each
        // rebuild and spoil the enabled look.
        TPNGObject scratch;
        scratch.Assign(*png);
        if (pngOptions_.Contains(pngBlendOnDisabled)) FadePng(scratch, 127);
        if (pngOptions_.Contains(pngGrayscaleOnDisabled)) GreyPng(scratch, 255);
        Images().Insert(-1, *MakeListIcon(scratch));
    }
}

void TPngImageList::Assign(const ui::TPersistent* source) {
    const auto* other = dynamic_cast<const TPngImageList*>(source);
    if (!other) {
        ui::TCustomImageList::Assign(source);
        return;
    }
    // The size goes first because a change of it clears the list. The options are then set as
    // plain fields, without rebuilding, so that SetPngImages makes the icons with them already in
    // place.
    SetWidth(other->Width());
    SetHeight(other->Height());
    pngOptions_ = other->pngOptions_;
    enabledImages_ = other->enabledImages_;
    SetPngImages(other->PngImages());
}

void TPngImageList::DoDraw(int index, ui::TCanvas& canvas, int x, int y, ui::TImageDrawStyle, bool enabled) {
    const TPngImageCollectionItem* item = pngImages_->Items(index);
    if (!item || !item->Picture()) return;
    DrawPngStyled(*item->Picture(), canvas, {x, y, x + Width(), y + Height()},
                  enabled ? TPngOptions{} : pngOptions_);
}

// Needs a live TUpdate in the caller: SetPicture notifies, and an unguarded rebuild would make
// this icon before the Insert below adds it again. The picture must not be null, as it is
// dereferenced for the icon. A negative index appends on both sides, and the result is the item's
// real position.
int TPngImageList::AddPicture(int index, std::unique_ptr<TPNGObject> png) {
    TPngImageCollectionItem* item = index < 0 ? pngImages_->Add(false) : pngImages_->Insert(index, false);
    item->SetPicture(std::move(png));
    Images().Insert(index, *MakeListIcon(*item->Picture()));
    Change();
    return item->Index();
}

void TPngImageList::ReplacePicture(int index, std::unique_ptr<TPNGObject> png) {
    // Must come before the lookup, because Items gives null for an index out of range and the item
    // is used at once.
    CheckIndex(index);
    TPngImageCollectionItem* item = pngImages_->Items(index);
    item->SetPicture(std::move(png));
    Images().Replace(index, *MakeListIcon(*item->Picture()));
    Change();
}

int TPngImageList::Add(const ui::TBitmap* image, const ui::TBitmap* mask) {
    if (!image) return -1;
    TUpdate update(*this, true);
    // The framework's masks are white where the image is transparent.
    return AddPicture(-1, BitmapAndMaskToPng(*image, mask, true));
}

int TPngImageList::AddIcon(const ui::TIcon* icon) {
    if (!icon) return -1;
    TUpdate update(*this, true);
    return AddPicture(-1, GraphicToPng(*icon));
}

int TPngImageList::AddImage(const ui::TCustomImageList* list, int index) {
    TUpdate update(*this, true);
    // A null list still adds an item, with an empty picture, and returns its index; Add, AddIcon
    // and AddMasked return -1 for null input.
    auto png = std::make_unique<TPNGObject>();
    if (list) ImageListEntryToPng(*png, *list, index);
    return AddPicture(-1, std::move(png));
}

void TPngImageList::AddImages(const ui::TCustomImageList* list) {
    if (!list) return;
    TUpdate update(*this, true);
    for (int i = 0; i < list->Count(); ++i)
        AddImage(list, i);
}

int TPngImageList::AddMasked(const ui::TBitmap* image, TColor maskColor) {
    if (!image) return -1;
    TUpdate update(*this, true);
    return AddPicture(-1, BitmapKeyedToPng(*image, maskColor));
}

void TPngImageList::Clear() {
    TUpdate update(*this, false);
    pngImages_->Clear();
    Images().Remove(-1);
    Change();
}

void TPngImageList::Delete(int index) {
    // Besides guarding the item lookup, this keeps -1 from reaching Remove, where it would delete
    // every icon.
    if (index < 0 || index >= pngImages_->Count()) return;
    TUpdate update(*this, false);
    pngImages_->Delete(index);
    Images().Remove(index);
    Change();
}

void TPngImageList::Insert(int index, const ui::TBitmap* image, const ui::TBitmap* mask) {
    if (!image) return;
    // Unlike adding, inserting ends without a rebuild: AddPicture places the one new icon at the
    // same index as its item.
    TUpdate update(*this, false);
    AddPicture(index, BitmapAndMaskToPng(*image, mask, true));
}

void TPngImageList::InsertIcon(int index, const ui::TIcon* icon) {
    if (!icon) return;
    TUpdate update(*this, false);
    AddPicture(index, GraphicToPng(*icon));
}

void TPngImageList::InsertMasked(int index, const ui::TBitmap* image, TColor maskColor) {
    if (!image) return;
    TUpdate update(*this, false);
    AddPicture(index, BitmapKeyedToPng(*image, maskColor));
}

// Both sides must move alike or icons and pictures part: with A, B, C a move from 0 to 2 gives B,
// C, A in each. The item is dereferenced, so from must be an existing index.
void TPngImageList::Move(int from, int to) {
    TUpdate update(*this, false);
    Images().Move(from, to);
    pngImages_->Items(from)->SetIndex(to);
    Change();
}

void TPngImageList::Replace(int index, const ui::TBitmap* image, const ui::TBitmap* mask) {
    if (!image) return;
    TUpdate update(*this, false);
    ReplacePicture(index, BitmapAndMaskToPng(*image, mask, true));
}

void TPngImageList::ReplaceIcon(int index, const ui::TIcon* icon) {
    if (!icon) return;
    TUpdate update(*this, false);
    ReplacePicture(index, GraphicToPng(*icon));
}

void TPngImageList::ReplaceMasked(int index, const ui::TBitmap* image, TColor maskColor) {
    if (!image) return;
    TUpdate update(*this, false);
    ReplacePicture(index, BitmapKeyedToPng(*image, maskColor));
}

} // namespace imaging
