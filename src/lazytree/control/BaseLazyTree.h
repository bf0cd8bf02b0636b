// The lazy tree control: nodes made on demand, painting, header, scrolling, editing and drag and drop.
#pragma once

#include "lazytree/control/LazyTreeCheckImages.h"
#include "lazytree/control/LazyTreeEditLink.h"
#include "lazytree/control/LazyTreeHintWindow.h"
#include "lazytree/control/LazyTreeLines.h"
#include "lazytree/exchange/LazyTreeDataObject.h"
#include "lazytree/exchange/LazyTreeDragDrop.h"
#include "lazytree/exchange/LazyTreeDragManager.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/TreeHost.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Picture.h"
#include "platform/ui/controls/Accessibility.h"
#include "platform/ui/controls/Controls.h"
#include "platform/ui/dragdrop/DropTarget.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/widgets/Themes.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ui {
class TCustomImageList;
class TPopupMenu;
} // namespace ui

namespace lazytree {

enum TVTLineMode : uint8_t { lmNormal, lmBands };
enum TVTLineStyle : uint8_t { lsCustomStyle, lsDotted, lsSolid };
enum TVTButtonStyle : uint8_t { bsRectangle, bsTriangle };
enum TVTButtonFillMode : uint8_t { fmTreeColor, fmWindowColor, fmShaded, fmTransparent };
enum TVTImageKind : uint8_t { ikNormal, ikSelected, ikState, ikOverlay };
enum TItemEraseAction : uint8_t { eaColor, eaDefault, eaNone };
enum TVTCellPaintMode : uint8_t { cpmPaint, cpmGetContentMargin };
// Which of a cell's content margins a query gives: the sums of both sides, or one corner's.
enum TVTCellContentMarginType : uint8_t { ccmtAllSides, ccmtTopLeftOnly, ccmtBottomRightOnly };
enum TVTHintMode : uint8_t { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
enum TVTDrawSelectionMode : uint8_t { smDottedRectangle, smBlendedRectangle };
// How a drag runs: through the tree's drag manager, or as the framework's plain control drag.
enum TVTDragType : uint8_t { dtOLE, dtVCL };
// What the drag image shows of the dragged rows.
enum TVTDragImageKind : uint8_t { diComplete, diMainColumnOnly, diNoImage };
// How a node hint appears; the system default fades.
enum THintAnimationType : uint8_t { hatNone, hatFade, hatSlide, hatSystemDefault };
// The bevels inside the window's border: their look and the sides they are on.
enum TBevelKind : uint8_t { bkNone, bkTile, bkSoft, bkFlat };
enum TBevelEdge : uint8_t { beLeft, beTop, beRight, beBottom };
using TBevelEdges = rtl::Set<TBevelEdge, 4>;

// What one paint call draws.
enum TVTPaintCallOption : uint8_t {
    pcBackground,
    pcColumnColor,
    pcFocusRect,
    pcSelection,
    pcDropMark,
    pcGridLines,
    pcMainColumnOnly,
    pcSelectedOnly,
};
using TVTPaintCallOptions = rtl::Set<TVTPaintCallOption, 8>;
// What the screen paint asks for.
inline const TVTPaintCallOptions kScreenPaintOptions{pcBackground, pcColumnColor, pcFocusRect,
                                                     pcSelection,  pcDropMark,    pcGridLines};

// One image of a cell: which, from which list, and where in the row's bitmap.
struct TVTImageSlot {
    int Index = -1;
    int XPos = 0;
    int YPos = 0;
    bool Ghosted = false;
    ui::TCustomImageList* Images = nullptr;
};
enum TVTImageSlotIndex : uint8_t { isNormal, isState, isCheck, isOverlay };

// Everything the steps of painting one cell share. Rectangles are in the row bitmap: x in tree
// coordinates, y from the node's top.
struct TVTCellPaintInfo {
    ui::TCanvas* Canvas = nullptr;
    TVTPaintCallOptions PaintOptions;
    PLazyNode Node = nullptr;
    TColumnIndex Column = NoColumn;
    int Position = 0;
    ui::TRect CellRect;
    ui::TRect ContentRect;
    int NodeWidth = 0;
    TAlignment Alignment = taLeftJustify;
    bool RightToLeft = false;
    ui::TPoint BrushOrigin;
    std::array<TVTImageSlot, 4> ImageSlots;
};

enum TVTNodeHitPosition : uint8_t {
    nhAbove,
    nhBelow,
    nhNowhere,
    nhOnButton,
    nhOnButtonArea,
    nhOnCheckBox,
    nhOnNode,
    nhOnNormalImage,
    nhOnStateImage,
    nhOnText,
    nhLeftOfText,
    nhRightOfText,
    nhLeft,
    nhRight,
    nhUpperEdge,
    nhLowerEdge,
};
using TVTNodeHitPositions = rtl::Set<TVTNodeHitPosition, 16>;

// What a header click hit, as bits: nowhere 1, on a column 2, on its image 4, on its check box 8.
enum TVTHeaderHitPosition : uint8_t { hhiNoWhere, hhiOnColumn, hhiOnIcon, hhiOnCheckbox };
using TVTHeaderHitPositions = rtl::Set<TVTHeaderHitPosition, 8>;

struct TVTHeaderHitInfo {
    int X = 0;
    int Y = 0;
    ui::TMouseButton Button = ui::mbLeft;
    ui::TShiftState Shift;
    TColumnIndex Column = NoColumn;
    TVTHeaderHitPositions HitPosition;
};

struct TVTNodeHitInfo {
    PLazyNode HitNode = nullptr;
    TVTNodeHitPositions HitPositions;
    TColumnIndex HitColumn = NoColumn;
};

// Which columns an auto-fit measures smartly (the visible rows only).
enum TSmartAutoFitType : uint8_t { smaAllColumns, smaNoColumn, smaUseColumnOption };

// What a header section shows while a column is dragged over it.
enum TVTDropMarkMode : uint8_t { dmmNone, dmmLeft, dmmRight };
// The parts of the header an advanced owner draw takes over.
enum THeaderPaintElement : uint8_t { hpeBackground, hpeDropMark, hpeHeaderGlyph, hpeSortGlyph, hpeText };
using THeaderPaintElements = rtl::Set<THeaderPaintElement, 8>;
// A column whose section the application draws (its look's Style).
inline constexpr int kOwnerDrawColumn = 1;

// One header section being painted (Column NoColumn: the background).
struct THeaderPaintInfo {
    ui::TCanvas* TargetCanvas = nullptr;
    TColumnIndex Column = NoColumn;
    ui::TRect PaintRectangle;
    ui::TRect TextRectangle;
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool IsEnabled = true;
    bool ShowHeaderGlyph = false;
    bool ShowSortGlyph = false;
    bool ShowRightBorder = true;
    TVTDropMarkMode DropMark = dmmNone;
    ui::TPoint GlyphPos;
    ui::TPoint SortGlyphPos;
};

// The lazy tree control: a custom-painted window over a TLazyTreeModel. It paints the rows the model
// positions, turns mouse and keys into model calls and gives the model what a window has; the model
// decides what is where.
class TBaseLazyTree : public ui::TCustomControl {
public:
    using TGetImageIndexEvent = std::function<void(TBaseLazyTree& sender, PLazyNode node, TVTImageKind kind,
                                                   TColumnIndex column, bool& ghosted, int& imageIndex)>;
    using TGetImageIndexExEvent =
        std::function<void(TBaseLazyTree& sender, PLazyNode node, TVTImageKind kind, TColumnIndex column,
                           bool& ghosted, int& imageIndex, ui::TCustomImageList*& imageList)>;
    using TGetLineStyleEvent = std::function<void(TBaseLazyTree& sender, const uint8_t*& bits)>;
    using TItemEraseEvent =
        std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas, PLazyNode node,
                           const ui::TRect& itemRect, ui::TColor& itemColor, TItemEraseAction& eraseAction)>;
    using TItemEvent = std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas, PLazyNode node,
                                          const ui::TRect& itemRect)>;
    using TBeforeItemPaintEvent =
        std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas, PLazyNode node,
                           const ui::TRect& itemRect, bool& customDraw)>;
    using TBeforeCellPaintEvent =
        std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas, PLazyNode node, TColumnIndex column,
                           TVTCellPaintMode mode, const ui::TRect& cellRect, ui::TRect& contentRect)>;
    using TAfterCellPaintEvent =
        std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas, PLazyNode node, TColumnIndex column,
                           const ui::TRect& cellRect)>;
    using TPaintEvent = std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas)>;
    using TBackgroundPaintEvent =
        std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas, const ui::TRect& r, bool& handled)>;
    using TGetCellIsEmptyEvent =
        std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column, bool& isEmpty)>;
    using TGetHelpContextEvent =
        std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column, int& helpContext)>;
    using TGetPopupMenuEvent = std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column,
                                                  ui::TPoint p, bool& askParent, ui::TPopupMenu*& menu)>;
    using THotChangeEvent = std::function<void(TBaseLazyTree& sender, PLazyNode oldNode, PLazyNode newNode)>;
    using TGetCursorEvent = std::function<void(TBaseLazyTree& sender, ui::TCursor& cursor)>;
    using TColumnClickEvent =
        std::function<void(TBaseLazyTree& sender, TColumnIndex column, ui::TShiftState shift)>;
    using TKeyActionEvent =
        std::function<void(TBaseLazyTree& sender, uint16_t& key, ui::TShiftState& shift, bool& doDefault)>;
    using TEditingEvent =
        std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column, bool& allowed)>;
    using TCreateEditorEvent = std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column,
                                                  PVTEditLink& editLink)>;
    using TEditedEvent = std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column)>;
    using TEditCancelEvent = std::function<void(TBaseLazyTree& sender, TColumnIndex column)>;
    using THeaderDrawEvent =
        std::function<void(TBaseLazyTree& sender, ui::TCanvas& canvas, TColumnIndex column,
                           const ui::TRect& r, bool hover, bool pressed, TVTDropMarkMode dropMark)>;
    using THeaderDrawQueryElementsEvent =
        std::function<void(TBaseLazyTree& sender, THeaderPaintInfo& info, THeaderPaintElements& elements)>;
    using TAdvancedHeaderDrawEvent =
        std::function<void(TBaseLazyTree& sender, THeaderPaintInfo& info, THeaderPaintElements elements)>;
    // A drag over the tree: `source` is the tree the nodes come from (or the framework's source);
    // clear accept to refuse, or change the proposed effect.
    using TNodeDragOverEvent = std::function<void(TBaseLazyTree& sender, ui::TObject* source,
                                                  ui::TShiftState shift, ui::TDragState state, ui::TPoint p,
                                                  TDropMode mode, uint32_t& effect, bool& accept)>;
    // A drop: the handler inserts what it wants (ProcessDrop) and says what it did in effect.
    using TNodeDragDropEvent =
        std::function<void(TBaseLazyTree& sender, ui::TObject* source, ui::TShiftState shift, ui::TPoint p,
                           uint32_t& effect, TDropMode mode)>;
    using THeaderClickEvent = std::function<void(TVTHeader& sender, const TVTHeaderHitInfo& hitInfo)>;
    using THeaderDraggedEvent =
        std::function<void(TVTHeader& sender, TColumnIndex column, uint32_t oldPosition)>;
    using TColumnEvent = std::function<void(TVTHeader& sender, TColumnIndex column)>;
    using THeaderMouseEvent =
        std::function<void(TVTHeader& sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y)>;
    using THeaderMouseMoveEvent = std::function<void(TVTHeader& sender, ui::TShiftState shift, int x, int y)>;
    using THeaderDraggingEvent = std::function<void(TVTHeader& sender, TColumnIndex column, bool& allowed)>;
    using THeaderDraggedOutEvent =
        std::function<void(TVTHeader& sender, TColumnIndex column, ui::TPoint dropPosition)>;
    using THeaderCursorEvent = std::function<void(TVTHeader& sender, ui::TCursor& cursor)>;
    using THeaderNotifyEvent = std::function<void(TVTHeader& sender)>;
    using TBeforeAutoFitColumnsEvent = std::function<void(TVTHeader& sender, TSmartAutoFitType& type)>;
    using TColumnWidthTrackingEvent =
        std::function<void(TVTHeader& sender, TColumnIndex column, ui::TShiftState shift,
                           ui::TPoint& trackPoint, ui::TPoint p, bool& allowed)>;
    using TBeforeColumnWidthTrackingEvent =
        std::function<void(TVTHeader& sender, TColumnIndex column, ui::TShiftState shift)>;
    using TDragAllowedEvent =
        std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column, bool& allowed)>;
    using TNodeHeightTrackingEvent =
        std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column, ui::TShiftState shift,
                           ui::TPoint& trackPoint, ui::TPoint p, bool& allowed)>;
    using TNodeHeightDblClickResizeEvent =
        std::function<void(TBaseLazyTree& sender, PLazyNode node, TColumnIndex column, ui::TShiftState shift,
                           ui::TPoint p, bool& allowed)>;
    using TBeforeGetMaxColumnWidthEvent =
        std::function<void(TVTHeader& sender, TColumnIndex column, bool& useSmartColumnWidth)>;
    using TAfterGetMaxColumnWidthEvent =
        std::function<void(TVTHeader& sender, TColumnIndex column, int& maxWidth)>;
    using TCanSplitterResizeColumnEvent =
        std::function<void(TVTHeader& sender, ui::TPoint p, TColumnIndex column, bool& allowed)>;
    using THeaderHeightEvent =
        std::function<void(TVTHeader& sender, ui::TPoint p, ui::TShiftState shift, bool& allowed)>;
    using TBeforeHeaderHeightTrackingEvent = std::function<void(TVTHeader& sender, ui::TShiftState shift)>;
    using TColumnWidthDblClickResizeEvent = std::function<void(
        TVTHeader& sender, TColumnIndex column, ui::TShiftState shift, ui::TPoint p, bool& allowed)>;
    using TBeforeAutoFitColumnEvent =
        std::function<void(TVTHeader& sender, TColumnIndex column, TSmartAutoFitType& type, bool& allowed)>;
    using TGetImageTextEvent = std::function<void(TBaseLazyTree& sender, PLazyNode node, TVTImageKind kind,
                                                  TColumnIndex column, std::u16string& imageText)>;

    static constexpr int kDefaultButtonSize = 9;
    static constexpr uint32_t kDefaultEditDelay = 1000;

    explicit TBaseLazyTree(ui::TComponent* owner);
    ~TBaseLazyTree() override;

    // From another tree: its published settings, through their setters (not its nodes beyond their
    // count). A read-only tree, or a source that is no tree, takes the framework's assignment.
    void Assign(const data::TPersistent* source) override;

    TLazyTreeModel& Tree() { return tree_; }
    const TLazyTreeModel& Tree() const { return tree_; }
    TVTHeader& Header() { return header_; }
    const TVTHeader& Header() const { return header_; }

    // --- Accessibility ------------------------------------------------------------------------------
    // The objects readers got of the tree and of its focused item; none until one asked.
    const ui::IAccessiblePtr& Accessible() const { return accessible_; }
    const ui::IAccessiblePtr& AccessibleItem() const { return accessibleItem_; }
    // Points at the tree while it lives, then at nothing: accessible objects may outlive the tree.
    std::shared_ptr<TBaseLazyTree*> LifeCell() const { return life_; }

    // --- Look ---------------------------------------------------------------------------------------
    ui::TCustomImageList* Images() const { return images_; }
    void SetImages(ui::TCustomImageList* list);
    ui::TCustomImageList* StateImages() const { return stateImages_; }
    void SetStateImages(ui::TCustomImageList* list);
    // The check images in use: the shared list of CheckImageKind, or CustomCheckImages for ckCustom.
    ui::TCustomImageList* CheckImages() const { return checkImages_; }
    TCheckImageKind CheckImageKind() const { return checkImageKind_; }
    void SetCheckImageKind(TCheckImageKind value);
    ui::TCustomImageList* CustomCheckImages() const { return customCheckImages_; }
    void SetCustomCheckImages(ui::TCustomImageList* list);
    virtual ui::TCustomImageList* GetCheckImageListFor(TCheckImageKind kind);
    // A header column's check box takes its next state, as a node's does on a click.
    void UpdateColumnCheckState(TColumnIndex column);
    TVTLineMode LineMode() const { return lineMode_; }
    void SetLineMode(TVTLineMode value);
    TVTLineStyle LineStyle() const { return lineStyle_; }
    void SetLineStyle(TVTLineStyle value);
    TVTButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TVTButtonStyle value);
    TVTButtonFillMode ButtonFillMode() const { return buttonFillMode_; }
    void SetButtonFillMode(TVTButtonFillMode value);
    TVTNodeAlignment NodeAlignment() const { return nodeAlignment_; }
    void SetNodeAlignment(TVTNodeAlignment value);
    int SelectionCurveRadius() const { return selectionCurveRadius_; }
    void SetSelectionCurveRadius(int value);
    // How the rubber band shows (themes always blend it), and how strongly blending colours.
    TVTDrawSelectionMode DrawSelectionMode() const { return drawSelectionMode_; }
    void SetDrawSelectionMode(TVTDrawSelectionMode value);
    uint8_t SelectionBlendFactor() const { return selectionBlendFactor_; }
    void SetSelectionBlendFactor(uint8_t value);
    TVTHintMode HintMode() const { return hintMode_; }
    void SetHintMode(TVTHintMode value) { hintMode_ = value; }
    THintAnimationType HintAnimation() const { return hintAnimation_; }
    void SetHintAnimation(THintAnimationType value) { hintAnimation_ = value; }
    // The cursor over the hot node with toHotTrack; crDefault keeps the tree's own.
    ui::TCursor HotCursor() const { return hotCursor_; }
    void SetHotCursor(ui::TCursor value) { hotCursor_ = value; }
    // Tab stays in the tree (moving between cells with toExtendedFocus) instead of leaving it.
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }
    // Bevels inside the window's border, then a ring of BorderWidth pixels in the BorderColor.
    TBevelKind BevelKind() const { return bevelKind_; }
    void SetBevelKind(TBevelKind value);
    ui::TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(ui::TBevelCut value);
    ui::TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(ui::TBevelCut value);
    TBevelEdges BevelEdges() const { return bevelEdges_; }
    void SetBevelEdges(TBevelEdges value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    uint32_t EditDelay() const { return editDelay_; }
    void SetEditDelay(uint32_t value) { editDelay_ = value; }
    // The bitmaps of the expand buttons: collapsed, expanded, hot collapsed, hot expanded.
    const ui::TBitmap& ButtonBitmap(bool expanded, bool hot);
    // Right-to-left layout (bdRightToLeft) keeps the columns to the right; any mode but bdLeftToRight
    // lays its cells out from the right. Columns with coParentBidiMode follow the tree.
    TBiDiMode BiDiMode() const { return tree_.BiDiMode(); }
    void SetBiDiMode(TBiDiMode value);
    // How far right-to-left layout moves the columns right, so that they end at the client's edge.
    int RTLOffset() const;

    // The header's own images, and the strip of drop marks (0, 1), sort glyphs (2-5) and the hot
    // underline's pieces (6-8) it draws with.
    ui::TCustomImageList* HeaderImages() const { return headerImages_; }
    void SetHeaderImages(ui::TCustomImageList* list);
    ui::TCustomImageList& UtilityImages();

    // The picture behind the nodes with toShowBackground, tiled or (toStaticBackground) once, at an
    // offset from the client area's top left corner; it does not scroll.
    ui::TPicture& Background() { return background_; }
    void SetBackground(const ui::TPicture* picture);
    int BackgroundOffsetX() const { return backgroundOffsetX_; }
    void SetBackgroundOffsetX(int value);
    int BackgroundOffsetY() const { return backgroundOffsetY_; }
    void SetBackgroundOffsetY(int value);

    // The node at the client area's top (bottom) row; setting one expands its ancestors and scrolls it
    // there.
    PLazyNode TopNode();
    void SetTopNode(PLazyNode node);
    PLazyNode BottomNode();
    void SetBottomNode(PLazyNode node);

    // --- Painting -----------------------------------------------------------------------------------
    // Paints the part `target` (header coordinates) of the visible header onto canvas at `at`.
    void PaintHeader(ui::TCanvas& canvas, const ui::TRect& target, ui::TPoint at);
    // Paints the tree area `window` (tree coordinates) onto canvas at target.
    void PaintTree(ui::TCanvas& canvas, const ui::TRect& window, ui::TPoint target,
                   TVTPaintCallOptions options);
    TColumnIndex HotColumn() const { return hotColumn_; }
    bool HotButton() const { return hotButton_; }

    // --- Hit testing and mouse --------------------------------------------------------------------------
    // What lies under a point: client coordinates when relative, else tree coordinates.
    TVTNodeHitInfo HitTestAt(int x, int y, bool relative = true);
    void HandleMouseDown(ui::TMouseButton button, ui::TShiftState shift, ui::TPoint p, TVTNodeHitInfo hit);
    void HandleMouseUp(ui::TShiftState shift, ui::TPoint p, const TVTNodeHitInfo& hit);
    void HandleMouseDblClick(ui::TShiftState shift, ui::TPoint p, const TVTNodeHitInfo& hit);
    void HandleHotTrack(int x, int y);
    ui::TPopupMenu* DoGetPopupMenu(PLazyNode node, TColumnIndex column, ui::TPoint p);
    // The focused node's menu at the node's middle (the Menu key, Shift+F10).
    void PopupFocusedNodeMenu();

    // --- Keyboard -----------------------------------------------------------------------------------
    // The tree's reaction to a pressed key; false when the key meant nothing to it.
    bool HandleKeyDown(uint16_t key, ui::TShiftState shift);
    void HandleKeyUp(uint16_t key);

    // --- Hints --------------------------------------------------------------------------------------
    struct TNodeHint {
        ui::TRect Rect; // client coordinates
        std::u16string Text;
        TVTTooltipLineBreakStyle LineBreakStyle = hlbDefault;
    };
    // The hint for a client point by the hint mode; empty text when none shows there.
    TNodeHint HintAt(int x, int y);
    // The margins a cell keeps around its content (OnBeforeCellPaint in the margin mode).
    virtual ui::TPoint DoGetCellContentMargin(PLazyNode node, TColumnIndex column,
                                              TVTCellContentMarginType kind = ccmtAllSides);

    // Fits the visible resizable columns at the positions first to last (negative: the last one) to
    // the widest content they show: smartly (the nodes in view only) by type, which OnBeforeAutoFitColumns
    // and OnBeforeAutoFitColumn may change.
    void AutoFitColumns(bool animated = true, TSmartAutoFitType type = smaUseColumnOption,
                        int firstPosition = 0, int lastPosition = -1);
    // The widest content of a column: of the nodes in view when smart, else of every visible node.
    int GetMaxColumnWidth(TColumnIndex column, bool useSmartColumnWidth);
    // Scrolls horizontally until the column shows (centred on request); false for no such column.
    bool ScrollColumnIntoView(TColumnIndex column, bool center);

    // --- Dragging nodes -------------------------------------------------------------------------------
    TDragOperations DragOperations() const { return dragOperations_; }
    void SetDragOperations(TDragOperations value) { dragOperations_ = value; }
    TVTDragType DragType() const { return dragType_; }
    void SetDragType(TVTDragType value) { dragType_ = value; }
    // The drag image: which rows' cells, in a DragWidth x DragHeight area around the mouse.
    TVTDragImageKind DragImageKind() const { return dragImageKind_; }
    void SetDragImageKind(TVTDragImageKind value) { dragImageKind_ = value; }
    // Where the picture of a dragged header column shows, in client coordinates (the header lies
    // above 0); empty while no column is dragged.
    ui::TRect HeaderDragImageRect() const;
    // The picture of a dragged header column while one is dragged.
    const TVTDragImage& HeaderDragImage() const { return headerDragImage_; }
    int DragWidth() const { return dragWidth_; }
    void SetDragWidth(int value) { dragWidth_ = value; }
    int DragHeight() const { return dragHeight_; }
    void SetDragHeight(int value) { dragHeight_ = value; }
    // The picture of the dragged nodes while this tree's nodes are dragged.
    const TVTDragImage& DragImage() const { return dragImage_; }
    uint32_t AutoExpandDelay() const { return autoExpandDelay_; }
    void SetAutoExpandDelay(uint32_t value) { autoExpandDelay_ = value; }
    // Drags the selection: at once, or once the mouse moved `threshold` pixels from the last press
    // (negative: the system's drag distance).
    void BeginDragging(bool immediate, int threshold = -1);
    bool IsDragInProgress() const;
    // The nodes of the running drag, in tree order without nodes below dragged ones.
    const std::vector<PLazyNode>& DragSelection() const { return dragSelection_; }
    PLazyNode DropTargetNode() const { return dropTargetNode_; }
    TDropMode LastDropMode() const { return lastDropMode_; }
    // For a drop handler: the nodes dragged from source arrive at target by mode. A move from a tree
    // of this program relinks them (and they are gone from the source's drag); anything else copies
    // them. False for a source that is no tree or a read-only tree.
    bool ProcessDrop(ui::TObject* source, PLazyNode target, uint32_t effect, TVTNodeAttachMode mode);
    // During OnDragDrop and OnDragOver of the desktop's drag (from another program, or from a tree of
    // this one that is then the source): its data.
    const ui::TFormatData* DropData() const { return dropData_; }
    // What a drag of the selection offers other programs: every format the tree renders, and which
    // tree the nodes come from.
    ui::TFormatData DragData();
    // The desktop's drag and drop of this tree: OnCreateDragManager's, else the tree's own; made on
    // first use.
    IVTDragManager& DragManager();
    using TCreateDragManagerEvent =
        std::function<void(TBaseLazyTree& sender, std::unique_ptr<IVTDragManager>& manager)>;
    TCreateDragManagerEvent OnCreateDragManager;

    // --- In-place editing ---------------------------------------------------------------------------
    // Whether the node's cell may be edited (toEditable, then OnEditing).
    bool CanEdit(PLazyNode node, TColumnIndex column);
    // Focuses the node and edits the cell; true when an editor runs.
    bool EditNode(PLazyNode node, TColumnIndex column);
    // Accept or drop a running (or pending) edit; true when none is left.
    bool EndEditNode();
    bool CancelEditNode();
    bool IsEditing() const { return tree_.TreeStates().Contains(tsEditing); }
    TColumnIndex EditColumn() const { return editColumn_; }
    // Moves the editor over its cell again, after scrolling or a change of the cell's size.
    void UpdateEditBounds();
    // The text of a node's image for screen readers: OnGetImageText's, empty without it.
    virtual std::u16string DoGetImageText(PLazyNode node, TVTImageKind kind, TColumnIndex column);

    void WndProc(ui::TMessage& message) override;

    TGetImageIndexEvent OnGetImageIndex;
    TGetImageIndexExEvent OnGetImageIndexEx;
    TGetLineStyleEvent OnGetLineStyle;
    TItemEraseEvent OnBeforeItemErase;
    TItemEvent OnAfterItemErase;
    TBeforeItemPaintEvent OnBeforeItemPaint;
    TItemEvent OnAfterItemPaint;
    TBeforeCellPaintEvent OnBeforeCellPaint;
    TAfterCellPaintEvent OnAfterCellPaint;
    TPaintEvent OnBeforePaint;
    TPaintEvent OnAfterPaint;
    TBackgroundPaintEvent OnPaintBackground;
    TGetCellIsEmptyEvent OnGetCellIsEmpty;
    TGetPopupMenuEvent OnGetPopupMenu;
    // F1: the help context of a node; the focused node's ancestors are asked until one answers.
    TGetHelpContextEvent OnGetHelpContext;
    THotChangeEvent OnHotChange;
    // The pointer over the nodes, as the tree chose it; the handler may change it.
    TGetCursorEvent OnGetCursor;
    TColumnClickEvent OnColumnClick;
    TColumnClickEvent OnColumnDblClick;
    TKeyActionEvent OnKeyAction;
    TEditingEvent OnEditing;
    TCreateEditorEvent OnCreateEditor;
    TEditedEvent OnEdited;
    TEditCancelEvent OnEditCancelled;
    TDragAllowedEvent OnDragAllowed;
    // The tree's own drag events; they take the place of the framework's.
    TNodeDragOverEvent OnDragOver;
    TNodeDragDropEvent OnDragDrop;
    THeaderClickEvent OnHeaderClick;
    THeaderClickEvent OnHeaderDblClick;
    // A column was dragged to another position.
    THeaderDraggedEvent OnHeaderDragged;
    // The mouse let go of (or Escape ended) a column's width.
    TColumnEvent OnAfterColumnWidthTracking;
    THeaderDrawEvent OnHeaderDraw;
    THeaderDrawQueryElementsEvent OnHeaderDrawQueryElements;
    TAdvancedHeaderDrawEvent OnAdvancedHeaderDraw;
    // Dragging a row's lower edge in a fixed column (toNodeHeightResize), and the double click on it
    // that resets the height (toNodeHeightDblClickResize).
    TNodeHeightTrackingEvent OnNodeHeightTracking;
    TNodeHeightDblClickResizeEvent OnNodeHeightDblClickResize;
    TBeforeGetMaxColumnWidthEvent OnBeforeGetMaxColumnWidth;
    TAfterGetMaxColumnWidthEvent OnAfterGetMaxColumnWidth;

    // The mouse in the header; y counts from the header's top.
    THeaderMouseEvent OnHeaderMouseDown;
    THeaderMouseEvent OnHeaderMouseUp;
    THeaderMouseMoveEvent OnHeaderMouseMove;
    // A column is about to be dragged; clear allowed to keep it where it is.
    THeaderDraggingEvent OnHeaderDragging;
    // A column was dropped outside the tree, at a screen point.
    THeaderDraggedOutEvent OnHeaderDraggedOut;
    THeaderCursorEvent OnGetHeaderCursor;
    TBeforeAutoFitColumnsEvent OnBeforeAutoFitColumns;
    THeaderNotifyEvent OnAfterAutoFitColumns;
    // Before and while the mouse sizes a column; a refusal leaves the width as it is.
    TColumnWidthTrackingEvent OnColumnWidthTracking;
    TBeforeColumnWidthTrackingEvent OnBeforeColumnWidthTracking;
    // Whether the mouse may size a column at its edge; coResizable and coVisible say so first.
    TCanSplitterResizeColumnEvent OnCanSplitterResizeColumn;
    // Before, while and after the mouse sizes the header's height; a refusal leaves it as it is.
    TBeforeHeaderHeightTrackingEvent OnBeforeHeaderHeightTracking;
    THeaderHeightEvent OnHeaderHeightTracking;
    THeaderNotifyEvent OnAfterHeaderHeightTracking;
    // A double click on the header's bottom edge, or on a column's edge; a refusal changes nothing.
    THeaderHeightEvent OnHeaderHeightDblClickResize;
    TColumnWidthDblClickResizeEvent OnColumnWidthDblClickResize;
    TBeforeAutoFitColumnEvent OnBeforeAutoFitColumn;
    TColumnEvent OnAfterAutoFitColumn;
    // A column's width changed.
    TColumnEvent OnColumnResize;
    // A text for a node's image, for screen readers.
    TGetImageTextEvent OnGetImageText;

    // --- Data exchange: what a copy or a drag offers ----------------------------------------------------
    using TGetUserClipboardFormatsEvent =
        std::function<void(TBaseLazyTree& sender, TFormatEtcArray& formats)>;
    // Renders a format the tree does not: set result to S_OK when the medium holds it.
    using TRenderOLEDataEvent =
        std::function<void(TBaseLazyTree& sender, const TFormatEtc& format, TStgMedium& medium,
                           bool forClipboard, TDataResult& result)>;
    // The names of the registered formats this tree's data objects may offer.
    TClipboardFormats& ClipboardFormats() { return clipboardFormats_; }
    void SetClipboardFormats(const std::vector<std::string>& names);
    // The registered formats of this tree's class that ClipboardFormats lists, then the user's.
    TFormatEtcArray GetNativeClipboardFormats();
    // The data object of a copy (the cut/copy set) or of a drag (the selection).
    TVTDataObject CreateDataObject(bool forClipboard);
    // The node chunks in a memory block; other formats are the handler's.
    virtual TDataResult RenderOLEData(const TFormatEtc& format, TStgMedium& medium, bool forClipboard);
    // A drag's data object of the handler's own; left empty, the tree makes its own.
    using TCreateDataObjectEvent =
        std::function<void(TBaseLazyTree& sender, std::unique_ptr<TVTDataObject>& object)>;
    TGetUserClipboardFormatsEvent OnGetUserClipboardFormats;
    TRenderOLEDataEvent OnRenderOLEData;
    TCreateDataObjectEvent OnCreateDataObject;

protected:
    // The options of another tree through their setters (a string tree takes its string options first).
    virtual void AssignOptions(const TBaseLazyTree& from);
    // The canvas for measuring outside painting, with the tree's font.
    ui::TCanvas& MeasureCanvas();
    // Hooks of a derived tree.
    virtual int DoGetNodeWidth(PLazyNode node, TColumnIndex column);
    virtual void DoPaintNode(TVTCellPaintInfo& info) {}
    virtual bool ColumnIsEmpty(PLazyNode node, TColumnIndex column);
    // Widens the cell over what a derived tree spans; returns the next column to paint.
    virtual TColumnIndex AdjustPaintCellRect(TVTCellPaintInfo& info);
    virtual void DoNodeInitialized(PLazyNode node) {}
    virtual void DoNodeInvalidated(PLazyNode node) {}
    // A node's hint: the control's own here, in the default line-break style; a tooltip repeats
    // the node's text. Either may choose the style its hint window wraps the text in.
    virtual std::u16string GetNodeHint(PLazyNode node, TColumnIndex column,
                                       TVTTooltipLineBreakStyle& lineBreakStyle);
    virtual std::u16string GetNodeToolTip(PLazyNode node, TColumnIndex column,
                                          TVTTooltipLineBreakStyle& lineBreakStyle) {
        return GetNodeHint(node, column, lineBreakStyle);
    }

public:
    // The font a node's text in a column shows in (its tooltip too): the tree's here.
    virtual void NodeTextFont(PLazyNode node, TColumnIndex column, ui::TFont& font) { font.Assign(Font()); }
    // A tree that measures and draws its nodes' hints itself (the hint window asks it); false here.
    virtual bool DrawsOwnHints() const { return false; }
    virtual void DoGetHintSize(PLazyNode node, TColumnIndex column, ui::TRect& r) {}
    virtual void DoDrawHint(ui::TCanvas& canvas, PLazyNode node, const ui::TRect& r, TColumnIndex column) {}

protected:
    virtual void FontChanged() {}
    // What a derived tree adds to a node's stream chunk, and reads back (true: a chunk of its own).
    virtual void WriteNodeExtras(rtl::TStream& stream, PLazyNode node) {}
    virtual bool ReadExtraChunk(rtl::TStream& stream, int chunkType, int chunkSize, PLazyNode node) {
        return false;
    }
    // The editor of a cell: OnCreateEditor's, which must give one; none without a handler.
    virtual PVTEditLink DoCreateEditor(PLazyNode node, TColumnIndex column);
    // Whether a node's text starts with the search text (0); OnIncrementalSearch decides here.
    virtual int DoIncrementalSearch(PLazyNode node, const std::u16string& searchText) {
        return tree_.IncrementalSearchEvent(node, searchText);
    }
    bool DoEndEdit();
    bool DoCancelEdit();
    // A column's width changed: multiline rows are measured again, the range and the cells right of
    // the column follow, and a running editor moves with its cell.
    virtual void DoColumnResize(TColumnIndex column);
    // Another column became the main one: a running edit ends, and readers hear of the new name.
    virtual void MainColumnChanged();
    // The cell a tooltip stands for, in client coordinates: its column's (the row without columns),
    // widened over the empty columns its text runs on into, as the paint widens it.
    ui::TRect HintCellRect(PLazyNode node, TColumnIndex column);
    // The text area's bounds for a tooltip: that cell's content rectangle.
    ui::TRect ContentRectInClient(PLazyNode node, TColumnIndex column);

    ui::TColor TreeColor() const;
    bool HasFocus() const;
    void GetImageIndex(TVTCellPaintInfo& info, TVTImageKind kind, TVTImageSlotIndex slot,
                       ui::TCustomImageList* defaultImages);
    bool HasImage(PLazyNode node, TVTImageKind kind, TColumnIndex column);
    // The indentation of a node's content in a column.
    int NodeIndent(PLazyNode node, TColumnIndex column) const;

    void Paint() override;
    ui::TRect NonClientInsets() const override;
    // The bevels and the border ring on each side, inside the window's border.
    ui::TRect BevelInsets() const;
    void PaintBorder(ui::TCanvas& canvas);
    void Resize() override;
    void CreateWnd() override;
    void ApplyEnabled() override;
    void ApplyFont() override;
    void ApplyColor() override;
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    bool DoMouseWheel(ui::TShiftState shift, int wheelDelta, ui::TPoint mousePos) override;
    void KeyDown(uint16_t& key, ui::TShiftState shift) override;
    void KeyUp(uint16_t& key, ui::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void DoExit() override;
    void DoStartDrag(ui::TDragObject*& dragObject) override;
    bool DragOver(ui::TObject* source, int x, int y, ui::TDragState state) override;
    void DragDrop(ui::TObject* source, int x, int y) override;
    void DoEndDrag(ui::TObject* target, int x, int y) override;

private:
    ui::TBitmap measureBitmap_;
    // The window side of the model.
    class THost : public ITreeHost {
    public:
        explicit THost(TBaseLazyTree& control) : control_(control) {}
        bool HandleAllocated() const override { return control_.HandleAllocated(); }
        int ClientWidth() const override { return control_.ClientWidth(); }
        int ClientHeight() const override { return control_.ClientHeight(); }
        void SetRedraw(bool on) override;
        void Invalidate(const TTreeRect* rect) override;
        void ScrollContent(int dx, int dy, const TTreeRect& clip) override;
        void SetScrollBar(bool horizontal, const TScrollBarState& state) override;
        TTreePoint CursorPos() const override;
        void UpdateWindow() override { control_.Update(); }
        void FocusChanged() override;
        void ExpansionChanged() override;
        void SetBlankArea(const TTreeRect& rect) override;

    private:
        TBaseLazyTree& control_;
    };
    // The model with the derived tree's say in node widths and node life.
    class TModel : public TLazyTreeModel {
    public:
        TModel(TBaseLazyTree& control, ITreeHost* host) : TLazyTreeModel(host), control_(control) {}
        TBaseLazyTree& Control() const { return control_; }

    protected:
        int DoGetNodeWidth(PLazyNode node, int column) override {
            return control_.DoGetNodeWidth(node, column);
        }
        void DoInitNode(PLazyNode parent, PLazyNode node, TLazyNodeInitStates& initialStates) override;
        void NodeInvalidated(PLazyNode node) override;
        void DoFreeNode(PLazyNode node) override {
            control_.NodeFreed(node);
            TLazyTreeModel::DoFreeNode(node);
        }
        int ContentWidth() override;
        // The editor follows its cell.
        void DoScroll(int deltaX, int deltaY) override {
            TLazyTreeModel::DoScroll(deltaX, deltaY);
            control_.UpdateEditBounds();
        }
        void NodeHeightChanged(PLazyNode node) override { control_.UpdateEditBounds(); }
        int DoIncrementalSearch(PLazyNode node, const std::u16string& searchText) override {
            return control_.DoIncrementalSearch(node, searchText);
        }
        bool EndEditBeforeSort() override { return control_.EndEditBeforeSort(); }
        bool AutoSortKey(int& column, TSortDirection& direction) override {
            column = control_.header_.SortColumn();
            direction = control_.header_.SortDirection();
            return true;
        }
        TCellLayout DoGetCellLayout(PLazyNode node, int column) override {
            return control_.CellLayout(node, column);
        }
        void DoGetCellContentMargin(PLazyNode node, int column, const TTreeRect& cell,
                                    TTreeRect& content) override {
            control_.CellContentMargin(node, column, cell, content);
        }
        void WriteNodeExtras(rtl::TStream& stream, PLazyNode node) override {
            control_.WriteNodeExtras(stream, node);
        }
        bool ReadExtraChunk(rtl::TStream& stream, int chunkType, int chunkSize, PLazyNode node) override {
            return control_.ReadExtraChunk(stream, chunkType, chunkSize, node);
        }
        void AddClipboardFormats(ui::TClipboard& clipboard) override {
            control_.AddClipboardFormats(clipboard);
        }

    private:
        TBaseLazyTree& control_;
    };

    // Node-height tracking by the row edges of a fixed column.
    PLazyNode HeightSplitterNode(const TVTNodeHitInfo& hit) const;
    bool StartNodeHeightTracking(ui::TMouseButton button, const TVTNodeHitInfo& hit);
    bool TrackNodeHeight(ui::TShiftState shift, int x, int y);
    bool ResetNodeHeight(ui::TShiftState shift, ui::TPoint p, const TVTNodeHitInfo& hit);
    PLazyNode heightTrackNode_ = nullptr;
    TColumnIndex heightTrackColumn_ = NoColumn;
    ui::TPoint heightTrackPoint_; // the client top-left of the tracked node's cell at the press

    // Display rectangles: where a cell lies and the room its check box and images take.
    TLazyTreeModel::TCellLayout CellLayout(PLazyNode node, TColumnIndex column);
    void CellContentMargin(PLazyNode node, TColumnIndex column, const ui::TRect& cell, ui::TRect& content);
    int CheckImageRoom(PLazyNode node, TColumnIndex column) const;

    void Scroll(int bar, int code);
    void InvalidateGlyphs();
    // Whether a column's cells (the tree's without columns) are laid out from the right.
    bool CellRightToLeft(TColumnIndex column) const;
    // The main column's colour, the tree's when the column follows it.
    ui::TColor MainColumnColor() const;
    void PrepareButtons();
    // The 8 x 8 tree-line pattern in two colours: 0 bits in fore, 1 bits in back.
    const ui::TBitmap& LinePattern(ui::TColor fore, ui::TColor back);

    // Paint steps.
    void PaintRow(ui::TCanvas& canvas, TVTCellPaintInfo& info, const ui::TRect& window, int nodeTop,
                  TVTPaintCallOptions options, bool useColumns, const TLineImage& lineImage);
    // nodeTop: the row's top in tree coordinates, where the background picture is placed from.
    void EraseItem(ui::TCanvas& canvas, PLazyNode node, ui::TRect r, TVTPaintCallOptions options,
                   int nodeTop);
    bool UseBackground(TVTPaintCallOptions options) const;
    // Fills r with the tree's colour and the background picture, which stands at its offsets in the
    // client area; the canvas shows tree x from originX and tree y from originY.
    void PaintBackground(ui::TCanvas& canvas, const ui::TRect& r, int originX, int originY);
    // windowOrgX: the tree x of the row bitmap's left edge.
    void PaintCellSelection(TVTCellPaintInfo& info, int windowOrgX);
    // Blends r (tree x, moved by -originX onto the bitmap) with a colour by the blend factor.
    void BlendRect(ui::TBitmap& bitmap, ui::TRect r, int originX, ui::TColor color);
    // The rubber band over a bitmap whose canvas shows tree x from originX.
    void PaintSelectionRectangle(ui::TBitmap& bitmap, int originX, const ui::TRect& band);
    void PaintTreeLines(TVTCellPaintInfo& info, int vAlign, const TLineImage& lineImage);
    void DrawLineImage(TVTCellPaintInfo& info, int x, int y, int height, int vAlign, TVTLineType type);
    void PaintNodeButton(TVTCellPaintInfo& info, int buttonX, int buttonY);
    // The themed item under a selected or hot cell in the explorer look.
    void PaintExplorerItem(TVTCellPaintInfo& info, const ui::TRect& r, bool clipToCell,
                           ui::TThemedTreeItem state);
    void PaintImage(TVTCellPaintInfo& info, TVTImageSlotIndex slot, bool doOverlay);
    // A check image from the list, or the theme's button for the system kind.
    void PaintCheckImage(ui::TCanvas& canvas, const TVTImageSlot& check);
    // The space below the last row; treeTop is its top in tree coordinates.
    void PaintRemainingArea(ui::TCanvas& canvas, ui::TPoint target, int height, const ui::TRect& window,
                            int treeTop, TVTPaintCallOptions options, bool useColumns);
    void DrawDottedHLine(TVTCellPaintInfo& info, int left, int right, int top);
    void DrawDottedVLine(TVTCellPaintInfo& info, int top, int bottom, int left);
    void FillLine(ui::TCanvas& canvas, const ui::TRect& band);
    int EffectiveOffsetX() const { return tree_.EffectiveOffsetX(); }
    bool Focusable(TColumnIndex column) const;

    // Header.
    bool HeaderVisible() const { return header_.Options().Contains(hoVisible); }
    // What the mouse does in the header: sizing, dragging and clicking columns.
    enum THeaderTrack : uint8_t {
        htNone,
        htPressed,
        htWidthPending,
        htWidth,
        htDragPending,
        htDragging,
        htHeightPending,
        htHeight
    };
    // The header's turn at a message before the tree's; true when it took it.
    bool HeaderMessage(ui::TMessage& message);
    // The tree-view queries about nodes; false for other messages.
    bool TreeViewMessage(ui::TMessage& message);
    void FillTreeViewItem(ui::TTVItemA& item);
    // WM_GETOBJECT: the objects are made through the factory's providers and kept.
    void AccessibilityRequest(ui::TMessage& message);
    bool HeaderMouseDown(ui::TPoint p, bool doubleClick);
    void EndTreeWorkForHeaderPress();
    bool HeaderMouseMove(ui::TPoint p);
    bool HeaderMouseUp(ui::TPoint p);
    bool CancelHeaderTracking();
    // The clicked and tracked columns follow a deleted column; sizing or dragging it ends.
    void ColumnDeleted(TColumnIndex column);
    bool InHeader(ui::TPoint p) const;
    TColumnIndex HeaderColumnAt(ui::TPoint p) const;
    // The column whose right edge lies near p, and its left edge in client coordinates.
    TColumnIndex SplitterAt(ui::TPoint p, int& left) const;
    // A fixed column whose next visible column is not fixed: its edge sizes it from the rows too.
    bool LastFixedColumn(TColumnIndex index) const;
    void HeaderClick(ui::TPoint p, bool doubleClick, ui::TMouseButton button);
    // The split cursors over the header's edges, as OnGetHeaderCursor leaves them.
    void UpdateHeaderCursor(ui::TPoint p);
    // Where the header's bottom edge may be pulled (client coordinates).
    bool InHeightSplitter(ui::TPoint p) const;
    bool HeaderButtonMessage(ui::TMouseButton button, bool down, ui::TPoint p);
    void HeaderChanged(bool layout);
    void PaintHeaderSection(THeaderPaintInfo& info, THeaderPaintElements ownerDrawn, bool simpleOwnerDraw);
    void PaintSectionBackground(THeaderPaintInfo& info);
    void DrawButtonText(ui::TCanvas& canvas, const std::u16string& caption, ui::TRect bounds, bool enabled,
                        bool hot, ui::TTextFormat format, bool wrapped = false);
    // Places a section's image, caption and sort glyph in client (the section less 2 pixels); returns
    // the caption to draw (wrapped with coWrapCaption).
    std::u16string LayoutCaption(ui::TCanvas& canvas, const TLazyTreeColumn& column, const ui::TRect& client,
                                 TAlignment alignment, bool rightToLeft, ui::TCustomImageList* glyphs,
                                 THeaderPaintInfo& info);
    void DrawXPSection(ui::TCanvas& canvas, const ui::TRect& r, bool hot, bool pressed, bool rightBorder);
    // The translucent picture of a dragged column's section that follows the mouse from hotSpot on.
    void ShowHeaderDragImage(TColumnIndex column, ui::TPoint hotSpot);
    void MoveHeaderDragImage(ui::TPoint p);
    void EndHeaderDragImage();
    // The header band under it was painted anew.
    void RecaptureHeaderDragImage();

    // Hit classification inside a cell (offset from its left, width right).
    void ClassifyHit(TVTNodeHitInfo& hit, int offset, int right, TAlignment alignment);
    // The same, measured from the cell's right edge.
    void ClassifyHitRTL(TVTNodeHitInfo& hit, int offset, int right, TAlignment alignment);
    // The room images take before the content of a node's cell.
    int ImagesWidth(PLazyNode node, TColumnIndex column);
    // Whether a single-line text (client coordinates) shows only in part: its cell or one of the
    // window's edges cuts it.
    bool TextCut(PLazyNode node, TColumnIndex column, const ui::TRect& text);
    // Answers CM_HINTSHOW by the hint mode; the node's hint it answered with, if any.
    TNodeHint ShowHint(ui::TMessage& message);
    void HintRequest(ui::TMessage& message);
    void HintPause(ui::TMessage& message);
    bool HintWelcome(ui::TPoint p);
    void MouseLeft();
    void ChooseCursor(ui::TMessage& message);

    // Mouse.
    bool HasPopupMenu(PLazyNode node, TColumnIndex column, ui::TPoint p);
    void DoPopupMenu(PLazyNode node, TColumnIndex column, ui::TPoint p);
    void ClearPendingMouseStates();
    void StartEditTimer();
    // Editing of the focused node's edit column begins.
    void DoEdit();
    void StopEditTimer();
    bool EndEditBeforeSort();
    void SetMouseCaptured(bool on);
    bool OtherButtonEndsTracking(const ui::TMessage& message);

    // Dragging nodes.
    void DoDragging();
    // The drop target and mode under a client point, and the effect a drop there would have.
    // The keys are the drag's: the mouse buttons and modifiers where the drag is now.
    uint32_t DragOverNodes(ui::TObject* source, ui::TDragState state, ui::TPoint p, ui::TShiftState shift);
    void SetDropTarget(PLazyNode node, TDropMode mode);
    void ForgetDropTarget();
    // A node going is no longer dragged or a drop target.
    void NodeFreed(PLazyNode node);
    void DoDragExpand();
    void PaintDropMark(ui::TCanvas& canvas, const ui::TRect& r);

    // Keyboard.
    bool HandleNavigationKey(uint16_t key, ui::TShiftState shift);
    void FocusNodeByKey(PLazyNode node);
    TColumnIndex FocusableColumn(TColumnIndex from, int step) const;
    void StepFocusedColumn(int step);
    void PageFocusedColumn(int step);
    void TabToCell(bool back);
    // F1: the program's help at the context of the focused node, else of the tree or its parents.
    void ShowHelp();

    ui::TPoint mouse_;                      // where the mouse last moved over the window
    ui::TPoint lastClick_;                  // where the last button went down
    ui::TCursor ownCursor_ = ui::crDefault; // the cursor to restore after wheel panning
    bool resizing_ = false;
    THost host_;
    TModel tree_; // after host_, which it uses
    TVTHeader header_{tree_};

    ui::TCustomImageList* images_ = nullptr;
    ui::TCustomImageList* stateImages_ = nullptr;
    ui::TCustomImageList* checkImages_ = CheckImageListFor(ckLightCheck);
    ui::TCustomImageList* customCheckImages_ = nullptr;
    TCheckImageKind checkImageKind_ = ckSystemDefault;
    ui::TCustomImageList* headerImages_ = nullptr;
    std::unique_ptr<ui::TCustomImageList> utilityImages_;
    ui::TBitmap headerBuffer_;
    ui::TPicture background_;
    TVTHintData hintData_; // what the hint window showing this tree's hint reads
    int backgroundOffsetX_ = 0;
    int backgroundOffsetY_ = 0;
    TVTLineMode lineMode_ = lmNormal;
    TVTLineStyle lineStyle_ = lsDotted;
    TVTButtonStyle buttonStyle_ = bsRectangle;
    TVTButtonFillMode buttonFillMode_ = fmTreeColor;
    TVTNodeAlignment nodeAlignment_ = naProportional;
    int selectionCurveRadius_ = 0;
    TVTDrawSelectionMode drawSelectionMode_ = smDottedRectangle;
    uint8_t selectionBlendFactor_ = 128;
    TVTHintMode hintMode_ = hmDefault;
    THintAnimationType hintAnimation_ = hatSystemDefault;
    ui::TCursor hotCursor_ = ui::crDefault;
    bool wantTabs_ = false;
    TBevelKind bevelKind_ = bkNone;
    ui::TBevelCut bevelInner_ = ui::bvRaised;
    ui::TBevelCut bevelOuter_ = ui::bvLowered;
    TBevelEdges bevelEdges_{beLeft, beTop, beRight, beBottom};
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    uint32_t editDelay_ = kDefaultEditDelay;

    bool buttonsValid_ = false;
    bool buttonsThemed_ = false; // the look the buttons were built for
    bool buttonsExplorer_ = false;
    std::array<ui::TBitmap, 4> buttons_; // collapsed, expanded, hot collapsed, hot expanded
    std::map<std::pair<ui::TColor, ui::TColor>, ui::TBitmap> linePatterns_;
    ui::TBitmap rowBitmap_;
    ui::TRect blankArea_; // shown in the tree's colour (client coordinates)

    TColumnIndex hotColumn_ = NoColumn;
    bool hotButton_ = false;
    TColumnIndex clickColumn_ = NoColumn; // the column of the last press
    TColumnIndex editColumn_ = NoColumn;
    PVTEditLink editLink_;        // while editing
    bool editorPrepared_ = false; // the link prepared its editor: it may be placed
    bool destroying_ = false;
    TClipboardFormats clipboardFormats_{*this};
    // The rendered formats of a copy, beside the node chunks the model puts there.
    void AddClipboardFormats(ui::TClipboard& clipboard);
    ui::TFormatData RenderedFormats(bool forClipboard);
    // A mouse move of this tree's drag outside the program's windows hands it to the desktop's drag.
    bool DragLeftProgram(const ui::TMessage& message);
    void PrepareDragImage(ui::TPoint hotSpot);
    // The rows of the client rectangle `area`, painted with its top left at `target`.
    void PaintRows(ui::TCanvas& canvas, const ui::TRect& area, ui::TPoint target);
    void RecaptureDragImage(const ui::TRect& update);
    // A drag image blends what lies under it: `paint` draws the part of `area` (client coordinates)
    // beneath it, with that part's top left at the canvas's origin.
    void RecaptureUnder(TVTDragImage& image, const ui::TRect& area,
                        const std::function<void(ui::TCanvas&, const ui::TRect&)>& paint);
    void MoveDragImage(const ui::TMessage& message);
    void DragToDesktop();
    // A drop at a client point: OnDragDrop with the effect, which is answered.
    uint32_t DropNodes(ui::TObject* source, ui::TPoint p, ui::TShiftState shift);
    // Removes the dragged nodes after a move, with toAutoDeleteMovedNodes.
    void RemoveMovedNodes();
    class TDesktopDropTarget;
    void RegisterDropTarget();
    // The tree's drop source answers at a button change or Escape of its own drag.
    bool DragContinueMessage(const ui::TMessage& message);
    friend class TVTDragManager;
    // The tree of this process the desktop's dragged data names, when it is still alive.
    static TBaseLazyTree* TreeOfData(const ui::TFormatData& data);
    std::unique_ptr<IVTDragManager> dragManager_;
    std::unique_ptr<ui::IDropTarget> dropTarget_; // hands the desktop's drags to the drag manager
    const ui::TFormatData* dropData_ = nullptr;
    ui::TShiftState drawShift_;        // the modifiers when the rubber band was armed
    PLazyNode pressToggled_ = nullptr; // what the press being held toggled by its button

    THeaderTrack headerTrack_ = htNone;
    TColumnIndex trackColumn_ = NoColumn; // the column sized or dragged
    int trackLeft_ = 0;                   // its left edge while sized
    ui::TPoint headerPress_;              // where the header was pressed
    TColumnIndex clickedColumn_ = NoColumn;
    bool headerCursor_ = false; // the header chose the cursor
    ui::TCursor cursorBeforeHeader_ = ui::crDefault;
    // The dragged column's section, darkened, laid over the screen at 140/255.
    TVTDragImage headerDragImage_{140, -50, false};

    TDragOperations dragOperations_{doCopy, doMove};
    TVTDragType dragType_ = dtOLE;
    TVTDragImageKind dragImageKind_ = diComplete;
    int dragWidth_ = 200;
    int dragHeight_ = 350;
    uint32_t autoExpandDelay_ = 1000;
    int dragThreshold_ = -1;
    std::unique_ptr<TNodeDragObject> dragObject_; // while this tree's nodes are dragged
    TVTDragImage dragImage_{200, 0, true};
    std::vector<PLazyNode> dragSelection_;
    PLazyNode dropTargetNode_ = nullptr;
    TDropMode lastDropMode_ = dmNowhere;

    ui::IAccessiblePtr accessible_;
    ui::IAccessiblePtr accessibleItem_;
    std::shared_ptr<TBaseLazyTree*> life_ = std::make_shared<TBaseLazyTree*>(this);
};

} // namespace lazytree
