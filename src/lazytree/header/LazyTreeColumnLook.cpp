/*
 * Changes, copies and compares how a header column looks. Setters such as SetText go through
 * ChangeLook, which ignores an equal value, stores a new one and calls the owner's ColumnChanged;
 * that tells the header and, where cells are affected too, invalidates the tree's host. Some
 * setters also switch an option that says where a value comes from, so Assign puts the options
 * aside while it runs them and applies the source's options near the end.
 */
#include "lazytree/header/LazyTreeColumns.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <string>

namespace lazytree {

// T is deduced from both the field and the value, so their types must match exactly; SetLayout
// casts its enum for that reason. The value is stored before the notice, so a repaint it causes
// reads the new one.
template <class T>
void TLazyTreeColumn::ChangeLook(T& field, T value, bool cellsToo) {
    if (field == value) return;
    field = value;
    owner_.ColumnChanged(cellsToo);
}

void TLazyTreeColumns::ColumnChanged(bool cellsToo) {
    if (header_) header_->Changed(false);
    if (!cellsToo) return;
    // A tree without a host, or a host without a window handle, has nothing to repaint.
    if (ITreeHost* host = tree_.Host(); host && host->HandleAllocated()) host->Invalidate(nullptr);
}

// Calls ChangeLook directly, because SetBiDiMode would exclude coParentBidiMode and the column
// would stop following the tree after the first change.
void TLazyTreeColumns::AdoptParentBiDiMode() {
    for (const auto& column : items_)
        if (column->options_.Contains(coParentBidiMode))
            column->ChangeLook(column->look_.BiDiMode, static_cast<int>(tree_.BiDiMode()), true);
}

void TLazyTreeColumn::SetText(const std::u16string& value) {
    ChangeLook(look_.Text, value);
}

void TLazyTreeColumn::SetHint(const std::u16string& value) {
    look_.Hint = value; // shown only when the hint comes up next
}

void TLazyTreeColumn::SetStyle(int value) {
    ChangeLook(look_.Style, value);
}

void TLazyTreeColumn::SetImageIndex(int value) {
    ChangeLook(look_.ImageIndex, value);
}

void TLazyTreeColumn::SetLayout(TVTHeaderColumnLayout value) {
    ChangeLook(look_.Layout, static_cast<int>(value));
}

void TLazyTreeColumn::SetMargin(int value) {
    // The substitution comes before the comparison: -1 on a column with margin 4 changes nothing,
    // while 0 is kept as 0.
    ChangeLook(look_.Margin, value < 0 ? 4 : value);
}

void TLazyTreeColumn::SetSpacing(int value) {
    ChangeLook(look_.Spacing, value);
}

void TLazyTreeColumn::SetBiDiMode(int value) {
    // An explicit mode ends following the parent, even when it equals the current one and
    // ChangeLook returns early.
    options_.Exclude(coParentBidiMode);
    ChangeLook(look_.BiDiMode, value, true);
}

void TLazyTreeColumn::SetTag(int value) {
    look_.Tag = value;
}

void TLazyTreeColumn::SetAlignment(int value) {
    ChangeLook(look_.Alignment, value, true);
}

void TLazyTreeColumn::SetColor(ui::TColor value) {
    // As with the BiDi mode, setting a colour detaches the column from its parent's, whether or
    // not the value differs.
    options_.Exclude(coParentColor);
    ChangeLook(look_.Color, value, true);
}

void TLazyTreeColumn::SetCaptionAlignment(int value) {
    // Both tests are needed: with the option off, the stored value may already match while
    // CaptionAlignment still answers with Alignment.
    if (options_.Contains(coUseCaptionAlignment) && look_.CaptionAlignment == value) return;
    look_.CaptionAlignment = value;
    options_.Include(coUseCaptionAlignment);
    owner_.ColumnChanged(false);
}

int TLazyTreeColumn::CaptionAlignment() const {
    return options_.Contains(coUseCaptionAlignment) ? look_.CaptionAlignment : look_.Alignment;
}

void TLazyTreeColumn::SetCheckBox(bool value) {
    ChangeLook(look_.CheckBox, value);
}

void TLazyTreeColumn::SetCheckType(TCheckType value) {
    ChangeLook(look_.CheckType, value);
}

void TLazyTreeColumn::SetCheckState(TCheckState value) {
    ChangeLook(look_.CheckState, value);
}

void TLazyTreeColumn::Assign(const TLazyTreeColumn& source) {
    const TVTColumnOptions ownOptions = options_;
    options_ = {};
    const TColumnLook& from = source.look_;
    SetBiDiMode(from.BiDiMode);
    SetImageIndex(from.ImageIndex);
    SetLayout(static_cast<TVTHeaderColumnLayout>(from.Layout));
    SetMargin(from.Margin);
    SetMaxWidth(source.maxWidth_);
    SetMinWidth(source.minWidth_);
    SetPosition(source.position_);
    SetSpacing(from.Spacing);
    SetStyle(from.Style);
    SetText(from.Text);
    SetHint(from.Hint);
    SetWidth(source.width_);
    SetAlignment(from.Alignment);
    // Passes the alignment in effect, not the stored field. The setter also includes
    // coUseCaptionAlignment, which restoring the options below undoes.
    SetCaptionAlignment(source.CaptionAlignment());
    SetColor(from.Color);
    SetCheckBox(from.CheckBox);
    SetCheckType(from.CheckType);
    SetCheckState(from.CheckState);
    look_.Tag = from.Tag;
    // Restored first, so that SetOptions starts from the column's own former options and not from
    // what the setters left behind.
    options_ = ownOptions;
    SetOptions(source.options_);
    owner_.ColumnChanged(false);
}

// Caption alignments are compared as they take effect, so a stored value that
// coUseCaptionAlignment leaves unused makes no difference.
bool TLazyTreeColumn::operator==(const TLazyTreeColumn& other) const {
    const TColumnLook& a = look_;
    const TColumnLook& b = other.look_;
    return a.BiDiMode == b.BiDiMode && a.ImageIndex == b.ImageIndex && a.Layout == b.Layout &&
           a.Margin == b.Margin && maxWidth_ == other.maxWidth_ && minWidth_ == other.minWidth_ &&
           position_ == other.position_ && a.Spacing == b.Spacing && a.Style == b.Style && a.Text == b.Text &&
           a.Hint == b.Hint && width_ == other.width_ && a.Alignment == b.Alignment &&
           CaptionAlignment() == other.CaptionAlignment() && a.Color == b.Color && a.Tag == b.Tag &&
           options_ == other.options_;
}

std::u16string TLazyTreeColumn::DisplayName() const {
    // An empty text passes this test and is returned empty. A single character from 256 up
    // replaces the whole name, giving "Column 2" for index 2.
    if (std::all_of(look_.Text.begin(), look_.Text.end(), [](char16_t c) { return c < 256; }))
        return look_.Text;
    return rtl::Utf8ToUtf16("Column " + std::to_string(index_));
}

} // namespace lazytree
