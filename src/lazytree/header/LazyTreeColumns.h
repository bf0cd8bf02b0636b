// The columns of a lazy tree's header: their options, sizes, order and look.
#pragma once

#include "lazytree/model/LazyNode.h"
#include "lazytree/model/TreeHost.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/canvas/Color.h"

#include <string>

#include <cstdint>
#include <memory>
#include <vector>

namespace lazytree {

class TLazyTreeModel;
class TLazyTreeColumns;
class TVTHeader;
class TBaseLazyTree;

using TColumnIndex = int;
inline constexpr TColumnIndex NoColumn = -1;      // no column, or the implicit whole-width one
inline constexpr TColumnIndex InvalidColumn = -2; // nothing found

// An index kept across the deletion of a column: none when it named that column, one less when it
// named a later one.
constexpr void FollowDeletedColumn(TColumnIndex& column, TColumnIndex deleted) {
    if (column == deleted)
        column = NoColumn;
    else if (column > deleted)
        --column;
}

enum TVTColumnOption : uint8_t {
    coAllowClick,
    coDraggable,
    coEnabled,
    coParentBidiMode,
    coParentColor,
    coResizable,
    coShowDropMark,
    coVisible,
    coAutoSpring,
    coFixed,
    coSmartResize,
    coAllowFocus,
    coDisableAnimatedResize,
    coWrapCaption,
    coUseCaptionAlignment,
};
using TVTColumnOptions = rtl::Set<TVTColumnOption, 16>;

// Where a header image stands by the caption.
enum TVTHeaderColumnLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// What a column shows and how; painting reads it, the stream keeps it. The column's setters change
// it, so that the header and the tree hear of every change.
struct TColumnLook {
    std::u16string Text;
    std::u16string Hint;
    int Style = 0; // text or owner-drawn
    int ImageIndex = -1;
    int Layout = 0; // where the image stands by the text
    int Margin = 4;
    int Spacing = 4;
    int BiDiMode = 0;
    int Tag = 0;
    int Alignment = 0; // of the cells
    ui::TColor Color = ui::clWindow;
    int CaptionAlignment = 0; // only with coUseCaptionAlignment
    bool CheckBox = false;    // a check box in the header section
    TCheckType CheckType = ctCheckBox;
    TCheckState CheckState = csUncheckedNormal;
    friend bool operator==(const TColumnLook&, const TColumnLook&) = default;
};

// One column of a tree. Its collection index is its identity; its position is its place from the
// left, which the collection's position array keeps.
class TLazyTreeColumn {
public:
    TColumnIndex Index() const { return index_; }
    uint32_t Position() const { return position_; }
    // Moves the column; it takes on the fixedness of its new neighbour.
    void SetPosition(uint32_t value);
    int Width() const { return width_; }
    void SetWidth(int value);
    int LastWidth() const { return lastWidth_; }
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);
    const TVTColumnOptions& Options() const { return options_; }
    // A new spring column starts without a remainder.
    void SetOptions(TVTColumnOptions value);
    bool Visible() const { return options_.Contains(coVisible); }
    bool Fixed() const { return options_.Contains(coFixed); }
    const TColumnLook& Look() const { return look_; }
    // Each writer tells the header (and, for what the cells show, the tree) when the value changes.
    void SetText(const std::u16string& value);
    void SetHint(const std::u16string& value);
    void SetStyle(int value);
    void SetImageIndex(int value);
    void SetLayout(TVTHeaderColumnLayout value);
    // A negative margin is the default 4.
    void SetMargin(int value);
    void SetSpacing(int value);
    // Leaves coParentBidiMode.
    void SetBiDiMode(int value);
    void SetTag(int value);
    void SetAlignment(int value);
    // Leaves coParentColor.
    void SetColor(ui::TColor value);
    // Makes the caption alignment the caption's own (coUseCaptionAlignment).
    void SetCaptionAlignment(int value);
    // The caption's alignment: its own, else the cells'.
    int CaptionAlignment() const;
    void SetCheckBox(bool value);
    void SetCheckType(TCheckType value);
    void SetCheckState(TCheckState value);
    // Takes over every setting of another column (its effective caption alignment).
    void Assign(const TLazyTreeColumn& source);
    bool operator==(const TLazyTreeColumn& other) const;
    // The caption, or "Column %d" for one with characters beyond 8 bits.
    std::u16string DisplayName() const;
    // Where the last paint put the header image or check box (header coordinates), for clicks.
    bool ImageShown() const { return imageShown_; }
    const TTreeRect& ImageRect() const { return imageRect_; }
    // The left edge without scrolling.
    int Left() const { return left_; }
    // Sizes the column to its width before the last change, animated.
    void RestoreLastWidth();

private:
    friend class TLazyTreeColumns;
    friend class TVTHeader;
    friend class TBaseLazyTree; // paints the header and records where the image went
    TLazyTreeColumn(TLazyTreeColumns& owner, TColumnIndex index, int width);
    template <class T>
    void ChangeLook(T& field, T value, bool cellsToo = false);

    TLazyTreeColumns& owner_;
    TColumnIndex index_;
    uint32_t position_ = 0;
    int left_ = 0;
    int width_;
    int lastWidth_;
    int minWidth_ = 10;
    int maxWidth_ = 10000;
    TColumnLook look_;
    float springRest_ = 0;    // the fraction of a pixel a spring step left over
    bool extraPixel_ = false; // took a pixel of a remainder in the last spread (ResizeColumns)
    bool imageShown_ = false;
    TTreeRect imageRect_;
    TVTColumnOptions options_{coAllowClick, coDraggable,    coEnabled, coParentBidiMode, coParentColor,
                              coResizable,  coShowDropMark, coVisible, coAllowFocus};
};

// The columns of a tree's header and the order they stand in.
class TLazyTreeColumns {
public:
    static constexpr int kDefaultWidth = 50;

    explicit TLazyTreeColumns(TLazyTreeModel& tree) : tree_(tree) {}
    TLazyTreeColumns(const TLazyTreeColumns&) = delete;
    TLazyTreeColumns& operator=(const TLazyTreeColumns&) = delete;

    TLazyTreeColumn& Add();
    // Becomes a copy of another collection: its columns and their order.
    void Assign(const TLazyTreeColumns& source);
    // Removes a column; every index that names a later column moves down, and one that named it
    // names none (the main column passes to the first).
    void Delete(TColumnIndex index);
    int Count() const { return static_cast<int>(items_.size()); }
    bool IsValidColumn(TColumnIndex index) const { return index >= 0 && index < Count(); }
    TLazyTreeColumn& operator[](TColumnIndex index) const;

    TColumnIndex MainColumn() const { return mainColumn_; }
    void SetMainColumn(TColumnIndex index) { mainColumn_ = index; }
    TColumnIndex SortColumn() const { return sortColumn_; }
    void SetSortColumn(TColumnIndex index) { sortColumn_ = index; }

    TColumnIndex ColumnFromPosition(uint32_t position) const;
    // The column under a point of the tree (client coordinates when relative); InvalidColumn outside.
    TColumnIndex ColumnFromPoint(TTreePoint p, bool relative) const;
    TColumnIndex GetNextVisibleColumn(TColumnIndex index) const;
    TColumnIndex GetPreviousVisibleColumn(TColumnIndex index) const;
    int GetVisibleFixedWidth() const;
    // The mean width of the visible scrolling columns, halves to even; the indent without any.
    int GetScrollWidth() const;
    int TotalWidth() const;
    // Right to left, columns narrower than the tree keep to its right edge: the room left of them.
    int RTLOffset() const;
    // A column's left edge in the tree's client area: scrolled unless fixed.
    int ClientLeft(TColumnIndex index) const;
    // Columns with coParentBidiMode take the tree's mode again.
    void AdoptParentBiDiMode();
    // Right to left the columns stand in reverse index order, left to right in index order.
    void OrderForLayout(bool rightToLeft);
    // Sizes a column with a short sliding animation of what lies right of it (unless disabled).
    void AnimatedResize(TColumnIndex index, int width);
    // Recomputes every column's position and left edge from the position array.
    void UpdatePositions();
    // The binary form of the columns (the current version on writing); reading replaces them and
    // trusts no count or length beyond what the stream holds.
    static constexpr int kStreamVersion = 6;
    void SaveToStream(rtl::TStream& stream) const;
    // A count of -1 is read from the stream first; an oldest header stream has read it already.
    void LoadFromStream(rtl::TStream& stream, int version, int32_t count = -1);

private:
    friend class TLazyTreeColumn;
    friend class TVTHeader;
    // A column's look changed: its header section repaints, and with cellsToo the tree.
    void ColumnChanged(bool cellsToo);
    void MoveColumn(TLazyTreeColumn& column, uint32_t position);
    // Removes every column (before others take their place).
    void Clear();
    TColumnIndex VisibleStep(TColumnIndex index, int step) const;

    TLazyTreeModel& tree_;
    TVTHeader* header_ = nullptr; // the header that sizes the columns, if any
    std::vector<std::unique_ptr<TLazyTreeColumn>> items_;
    std::vector<TColumnIndex> positions_; // entry p: the index of the column at position p
    TColumnIndex mainColumn_ = NoColumn;
    TColumnIndex sortColumn_ = NoColumn;
    bool clearing_ = false;
};

} // namespace lazytree
