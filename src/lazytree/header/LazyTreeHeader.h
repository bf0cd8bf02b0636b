// The header of a lazy tree: its options, fixed area and columns.
#pragma once

#include "lazytree/header/LazyTreeColumns.h"
#include "lazytree/model/LazyTreeTypes.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/canvas/Graphics.h"

#include <cstdint>
#include <functional>

namespace ui {
class TPopupMenu;
}

namespace lazytree {

class TLazyTreeModel;

enum TVTHeaderOption : uint8_t {
    hoAutoResize,
    hoColumnResize,
    hoDblClickResize,
    hoDrag,
    hoHotTrack,
    hoOwnerDraw,
    hoRestrictDrag,
    hoShowHint,
    hoShowImages,
    hoShowSortGlyphs,
    hoVisible,
    hoAutoSpring,
    hoFullRepaintOnResize,
    hoDisableAnimatedResize,
    hoHeightResize,
    hoHeightDblClickResize,
};
using TVTHeaderOptions = rtl::Set<TVTHeaderOption, 16>;

enum TVTHeaderStyle : uint8_t { hsThickButtons, hsFlatButtons, hsPlates, hsXPStyle };

// Limits of the header's height and of the fixed columns' width, in percent of the tree (0: none,
// else 1 to 100). A maximum below its minimum lowers the minimum, a minimum above its maximum raises
// the maximum; the header re-scales after every change.
class TVTFixedAreaConstraints {
public:
    int MaxHeightPercent() const { return maxHeight_; }
    void SetMaxHeightPercent(int value) { SetMax(maxHeight_, minHeight_, value); }
    int MaxWidthPercent() const { return maxWidth_; }
    void SetMaxWidthPercent(int value) { SetMax(maxWidth_, minWidth_, value); }
    int MinHeightPercent() const { return minHeight_; }
    void SetMinHeightPercent(int value) { SetMin(minHeight_, maxHeight_, value); }
    int MinWidthPercent() const { return minWidth_; }
    void SetMinWidthPercent(int value) { SetMin(minWidth_, maxWidth_, value); }
    void Assign(const TVTFixedAreaConstraints& source);
    std::function<void()> OnChange;

private:
    void SetMax(int& max, int& min, int value);
    void SetMin(int& min, int& max, int value);
    void Changed() {
        if (OnChange) OnChange();
    }
    int maxHeight_ = 0;
    int maxWidth_ = 0;
    int minHeight_ = 0;
    int minWidth_ = 0;
};

// The sizing logic of a tree's column header: its height within its limits, the auto-sized column that
// fills the tree's width, and the spring columns that share every change of it.
class TVTHeader {
public:
    explicit TVTHeader(TLazyTreeModel& tree);
    TVTHeader(const TVTHeader&) = delete;
    TVTHeader& operator=(const TVTHeader&) = delete;

    TLazyTreeColumns& Columns() { return columns_; }
    const TLazyTreeColumns& Columns() const { return columns_; }
    const TVTHeaderOptions& Options() const { return options_; }
    void SetOptions(TVTHeaderOptions value);
    TColumnIndex AutoSizeIndex() const { return autoSizeIndex_; }
    void SetAutoSizeIndex(TColumnIndex value);
    // No column without columns; otherwise clamped to an existing one.
    TColumnIndex MainColumn() const { return columns_.Count() > 0 ? columns_.MainColumn() : NoColumn; }
    void SetMainColumn(TColumnIndex value);
    TColumnIndex SortColumn() const { return columns_.SortColumn(); }
    // Clamped to the columns, or no column.
    void SetSortColumn(TColumnIndex value);
    // Whether a column's width is the auto-size rule's alone.
    bool IsAutoSized(TColumnIndex index) const;

    // The look; painting is the tree's.
    TVTHeaderStyle Style() const { return style_; }
    void SetStyle(TVTHeaderStyle value) { SetLook(style_, value); }
    ui::TColor Background() const { return background_; }
    void SetBackground(ui::TColor value) { SetLook(background_, value); }
    TSortDirection SortDirection() const { return sortDirection_; }
    void SetSortDirection(TSortDirection value);
    // The sections under the mouse and pressed (NoColumn: none).
    TColumnIndex HoverColumn() const { return hoverColumn_; }
    void SetHoverColumn(TColumnIndex value) { SetLook(hoverColumn_, value); }
    TColumnIndex DownColumn() const { return downColumn_; }
    void SetDownColumn(TColumnIndex value) { SetLook(downColumn_, value); }
    // Where a dragged column would land: before or after this one (NoColumn: nowhere).
    TColumnIndex DropTargetColumn() const { return dropTarget_; }
    bool DropBefore() const { return dropBefore_; }
    void SetDropTarget(TColumnIndex column, bool before) {
        SetLook(dropTarget_, column);
        SetLook(dropBefore_, before);
    }
    // Told when the header must be painted again; with layout its room in the tree changed as well.
    std::function<void(bool layout)> OnChange;
    // Told when a column's width changed, for the tree to lay out and paint what depends on it.
    std::function<void(TColumnIndex column)> OnColumnResized;
    void ColumnResized(TColumnIndex column) {
        if (OnColumnResized) OnColumnResized(column);
    }
    // Told when another column became the main one.
    std::function<void()> OnMainColumnChanged;
    // Told before a column moves to another position: an editor open in a cell would stand over
    // another one.
    std::function<void()> OnColumnMoving;
    // Told when a column went: the indexes of the columns after it are one less now.
    std::function<void(TColumnIndex column)> OnColumnDeleted;
    // While a column's width is animated: that column, and how far what lies beyond it has slid.
    TColumnIndex SlidingColumn() const { return slidingColumn_; }
    int SlideAmount() const { return slideAmount_; }

    // The height a double click on the bottom edge restores; a header at the old default follows it.
    int DefaultHeight() const { return defaultHeight_; }
    void SetDefaultHeight(int value);
    // The menu a right click on the header shows (none: the tree's OnGetPopupMenu decides).
    ui::TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(ui::TPopupMenu* menu) { popupMenu_ = menu; }
    // The captions' font; with ParentFont the tree's font is used instead.
    ui::TFont& Font() { return font_; }
    const ui::TFont& Font() const { return font_; }
    // The header's own font from now on: leaves ParentFont.
    void SetFont(const ui::TFont& value);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value) { SetLook(parentFont_, value); }
    // The binary form of the header with its columns: the versioned layout on writing; reading also
    // takes the unversioned oldest one.
    static constexpr int kStreamVersion = 6;
    void SaveToStream(rtl::TStream& stream) const;
    void LoadFromStream(rtl::TStream& stream);
    // Set while a stream is read: the columns are not fitted to the tree meanwhile.
    bool Loading() const { return loading_; }
    int Height() const { return height_; }
    void SetHeight(int value);
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int value);
    int MaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int value);
    TVTFixedAreaConstraints& FixedAreaConstraints() { return constraints_; }

    // The width a visible fixed column may take: its own limits within the fixed area's percentages
    // of the tree's width.
    int FixedColumnWidth(const TLazyTreeColumn& column, int value) const;
    // Spreads a width change over the columns of an index range that have all `required` options,
    // each within its limits; returns the change applied.
    int ResizeColumns(int change, TColumnIndex first, TColumnIndex last, TVTColumnOptions required);
    // Gives every visible resizable column its last width back, from the last position to the first.
    void RestoreColumns();
    // Applies the height and, with a height percentage set, the width percentages of the fixed area.
    void RescaleHeader();
    bool Rescaling() const { return rescaling_; }
    bool ResizingColumns() const { return resizingColumns_; }
    // Takes over another header's settings and columns, then re-scales.
    void Assign(const TVTHeader& source);
    // Gives the auto-size column what the tree's width leaves, within its limits.
    void AutoSizeColumns();
    // The tree's size changed: the auto-size column follows, and spring columns share the change.
    void TreeResized();
    // Where a column dragged onto a target goes, dropped before or after it.
    uint32_t DropPosition(TColumnIndex dragged, TColumnIndex target, bool before) const;

private:
    friend class TLazyTreeColumns;
    void AutoSpring(int width);
    // The indexes the header keeps follow a deleted column, and the auto-size column takes what is
    // left of the tree's width.
    void ColumnDeleted(TColumnIndex index);
    void AutoSort();
    void Changed(bool layout);
    template <class T>
    void SetLook(T& field, T value) {
        if (field == value) return;
        field = value;
        Changed(false);
    }

    TLazyTreeModel& tree_;
    TLazyTreeColumns columns_;
    TVTHeaderOptions options_{hoColumnResize, hoDrag, hoShowSortGlyphs};
    TColumnIndex autoSizeIndex_ = 0;
    int height_ = 17;
    int defaultHeight_ = 17;
    ui::TFont font_;
    bool parentFont_ = false;
    bool loading_ = false;
    bool rescaling_ = false;
    bool resizingColumns_ = false;
    ui::TPopupMenu* popupMenu_ = nullptr;
    int minHeight_ = 10;
    int maxHeight_ = 10000;
    TVTFixedAreaConstraints constraints_;
    TVTHeaderStyle style_ = hsThickButtons;
    ui::TColor background_ = ui::clBtnFace;
    TSortDirection sortDirection_ = sdAscending;
    TColumnIndex hoverColumn_ = NoColumn;
    TColumnIndex downColumn_ = NoColumn;
    TColumnIndex dropTarget_ = NoColumn;
    bool dropBefore_ = false;
    TColumnIndex slidingColumn_ = NoColumn;
    int slideAmount_ = 0;
    int lastWidth_ = 0; // the tree's width at the last spring step
};

} // namespace lazytree
