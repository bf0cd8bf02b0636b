/*
 * Translates between nodes and vertical positions, and derives display rectangles and scroll
 * ranges from them. The cache holds spaced-out visible nodes with their absolute tops in display
 * order, so a lookup walks from a nearby entry instead of from the first node. InvalidateCache
 * cuts it where the tree changed and sets tsValidationNeeded; ValidateCache rebuilds the tail,
 * inline for small trees and through a worker job for larger ones. Lookups go through
 * WalkPositions, which can also extend the cache as it passes. Adding offsetY_ turns an absolute
 * top into a window position.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/LazyTreeWorker.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace lazytree {

void TLazyTreeModel::InvalidateCache(PLazyNode node) {
    // A running job works on a copy of the entries taken before this change, so it has to be
    // dropped first.
    InterruptValidation();
    PLazyNode parent = node ? node->Parent : nullptr;
    if (!node || node == root_ || !parent) {
        cache_.Clear();
    } else if (parent != root_ && !(IsFullyShown(parent) && parent->States.Contains(nsExpanded))) {
        // Returns with the validation state untouched, apart from a job interrupted above.
        return; // nothing on display moves: the cache holds only shown nodes
    } else {
        // Entries are in display order: from the back, the ones after node, node itself and its
        // descendants (before it when children are shown above) go.
        cache_.TruncateWhile([this, node](PLazyNode entry) {
            return entry == node || HasAsParent(entry, node) || CompareTreeOrder(entry, node, true) > 0;
        });
    }
    // Entries before the cut are still right, so tsUseCache is left only when none remain.
    DoStateChange({tsValidationNeeded}, cache_.Empty() ? TLazyTreeStates{tsUseCache} : TLazyTreeStates{});
}

void TLazyTreeModel::ValidateCache() {
    InterruptValidation();
    if (!states_.Contains(tsValidationNeeded)) return;
    if (visibleCount_ <= kInlineValidation) {
        // Well under a millisecond here: quicker than the thread's round trip.
        int64_t top = 0;
        // Starting at the last entry lets the walk append to the cache. The callback never stops
        // it, so it reaches the end, which clears tsValidationNeeded.
        const auto& entries = cache_.Entries();
        WalkPositions(entries.empty() ? TPositionCache::TEntry{} : entries.back(), top,
                      [](PLazyNode, int64_t) { return false; });
        return;
    }
    validation_ = std::make_shared<TValidationJob>();
    validation_->Tree = this;
    // The job gets its own copy, so its walk never writes to cache_.
    validation_->Entries = cache_.Entries();
    // Entered before the job is handed over, so the state is already set when the worker picks it
    // up.
    DoStateChange({tsValidating});
    TWorkerThread::Instance()->AddTree(validation_);
}

void TLazyTreeModel::InterruptValidation() {
    if (!validation_) return;
    validation_->Stop = true;
    TWorkerThread::Instance()->Interrupt(*validation_);
    validation_.reset();
    // The interrupted work still has to be done, so the tree goes back to needing validation.
    if (states_.Contains(tsValidating)) DoStateChange({tsValidationNeeded}, {tsValidating});
}

// Extends the job's entries to the end of the visible nodes, and returns true only if it got there
// without being stopped. Were kSpacing 4 and the rows 20 high, an empty list would gain entries
// with tops 80 and 160.
bool TLazyTreeModel::DoValidateCache(TValidationJob& job) const {
    auto& entries = job.Entries;
    PLazyNode node = entries.empty() ? GetFirstVisibleNoInit() : entries.back().Node;
    int64_t top = entries.empty() ? 0 : entries.back().Top;
    // The walk resumes on the last entry's own node; counting from zero keeps it from being added
    // twice.
    uint32_t sinceEntry = 0;
    for (; node; node = GetNextVisibleNoInit(node), ++sinceEntry) {
        if (job.Stop.load(std::memory_order_relaxed)) return false;
        if (sinceEntry == TPositionCache::kSpacing) {
            entries.push_back({node, top});
            sinceEntry = 0;
        }
        top += node->NodeHeight;
    }
    return true;
}

void TLazyTreeModel::CacheValidated(TValidationJob& job) {
    cache_.Assign(std::move(job.Entries));
    validation_.reset();
    // Too few rows for a single entry leave the cache empty; validation is still complete, but
    // there is nothing to use.
    DoStateChange(cache_.Empty() ? TLazyTreeStates{} : TLazyTreeStates{tsUseCache},
                  {tsValidating, tsValidationNeeded});
}

PLazyNode TLazyTreeModel::WalkPositions(TPositionCache::TEntry start, int64_t& top,
                                        const std::function<bool(PLazyNode, int64_t)>& arrived) {
    // Appending is allowed only from the tail of the cache; from an earlier entry it would add
    // nodes out of order or twice.
    const bool extend = start.Node == nullptr ? cache_.Empty() : cache_.IsLast(start.Node);
    PLazyNode node = start.Node ? start.Node : GetFirstVisibleNoInit();
    top = start.Top;
    uint32_t sinceEntry = 0;
    for (; node; node = GetNextVisibleNoInit(node), ++sinceEntry) {
        if (extend && sinceEntry == TPositionCache::kSpacing) {
            cache_.Append(node, top);
            sinceEntry = 0;
        }
        // Tested before the height is added, so top is the arriving node's own top. If no node
        // arrives, the result is null and top is the bottom of the last row.
        if (arrived(node, top)) break;
        top += node->NodeHeight;
    }
    if (extend && node == nullptr) DoStateChange({}, {tsValidationNeeded}); // walked to the end
    if (!cache_.Empty()) DoStateChange({tsUseCache});
    return node;
}

int TLazyTreeModel::NodeHeight(PLazyNode node) {
    if (options_.MiscOptions.Contains(toVariableNodeHeight)) MeasureItemHeight(node);
    return node->NodeHeight;
}

void TLazyTreeModel::MeasureItemHeight(PLazyNode node) {
    if (node->States.Contains(nsHeightMeasured)) return;
    // Set before the handler runs, so a height query from inside it does not measure again.
    node->States.Include(nsHeightMeasured);
    int height = node->NodeHeight;
    DoMeasureItem(node, height);
    if (height != node->NodeHeight) ChangeNodeHeight(node, height);
}

// The absolute top of a visible node: summed from the nearest cache entry, or from the first node.
int TLazyTreeModel::NodeTop(PLazyNode node) {
    int64_t top = 0;
    // A node outside the visible sequence is never met and yields the bottom of the tree, so
    // GetDisplayRect checks visibility first.
    WalkPositions(
        cache_.EntryForNode(node, [this](PLazyNode a, PLazyNode b) { return CompareTreeOrder(a, b, true); }),
        top, [node](PLazyNode run, int64_t) { return run == node; });
    return static_cast<int>(top);
}

PLazyNode TLazyTreeModel::GetNodeAt(int /*x*/, int y, bool relative, int* nodeTop) {
    if (y < 0) y = 0;
    // With offsetY_ at -200, a relative y of 30 is absolute 230. In rows of 20 that hits the node
    // at 220, and nodeTop becomes 20.
    const int64_t absoluteY = relative ? int64_t{y} - offsetY_ : y;
    int64_t top = 0;
    PLazyNode node =
        WalkPositions(cache_.EntryForY(absoluteY), top, [absoluteY](PLazyNode run, int64_t runTop) {
            // The comparison is strict, so a position on the border between two rows belongs to
            // the lower one.
            return runTop + run->NodeHeight > absoluteY;
        });
    // Below the last node the result is null and nodeTop is not written.
    if (!node) return nullptr;
    if (nodeTop) *nodeTop = static_cast<int>(top + (relative ? offsetY_ : 0));
    return node;
}

TLazyTreeModel::TCellLayout TLazyTreeModel::DoGetCellLayout(PLazyNode, int) {
    TCellLayout layout;
    layout.Alignment = alignment_;
    layout.RightToLeft = biDiMode_ != bdLeftToRight;
    return layout;
}

TTreeRect TLazyTreeModel::GetDisplayRect(PLazyNode node, int column, bool textOnly, bool unclipped,
                                         bool applyCellContentMargin) {
    RTL_ASSERT_MSG(node, "Node must not be nil.");
    RTL_ASSERT_MSG(node != root_, "Node must not be the hidden root node.");
    EnsureInitialized(node);
    if (!IsEffectivelyVisible(node)) return {};
    const TCellLayout layout = DoGetCellLayout(node, column);
    int indentation = 0;
    for (PLazyNode run = node->Parent; run != root_; run = run->Parent) {
        // One collapsed or invisible ancestor hides the node, so the result is empty. The same
        // climb adds one indent per parent below the root.
        if (!run->States.Contains(nsVisible) || !run->States.Contains(nsExpanded)) return {};
        if (layout.MainColumn) indentation += indent_;
    }
    const int top = NodeTop(node);
    const int left = -EffectiveOffsetX();
    // A row covers the wider of window and content: client width 800, range 1000 and offset 300
    // give -300 to 700.
    TTreeRect r{left, top + offsetY_, std::max(ClientWidth(), rangeX_) + left,
                top + offsetY_ + NodeHeight(node)};
    if (layout.HasBounds) {
        r.Left = layout.Left;
        r.Right = layout.Right - 1;
    }
    if (!textOnly) return r;

    const auto& paint = options_.PaintOptions;
    // Space taken before the text: the margin and images, plus the indentation in the main column.
    int offset = margin_ + layout.ImagesWidth;
    if (layout.MainColumn) {
        // As painted: a fixed indent is one step whatever the level.
        if (paint.Contains(toFixedIndent))
            offset += indent_;
        else
            offset += indentation + (paint.Contains(toShowRoot) ? indent_ : 0);
    }
    // Right to left the indentation is on the right and the alignment mirrored.
    TAlignment alignment = layout.Alignment;
    if (layout.RightToLeft) {
        r.Right -= offset;
        alignment = MirroredAlignment(alignment);
    } else {
        r.Left += offset;
    }
    const int textWidth = DoGetNodeWidth(node, column);
    if (applyCellContentMargin) DoGetCellContentMargin(node, column, r, r);
    // Unclipped text keeps its whole width (left-aligned when it is wider than the cell); clipped text
    // is only narrowed into the cell.
    const auto align = [&](int leftWidth) {
        switch (alignment) {
        case taRightJustify:
            r.Left = r.Right - textWidth;
            break;
        case taCenter:
            // Between 10 and 110, a text 40 wide gets left (10 + 110 - 40) / 2 = 40 and right 80.
            r.Left = (r.Left + r.Right - textWidth) / 2;
            r.Right = r.Left + textWidth;
            break;
        default:
            r.Right = r.Left + leftWidth;
            break;
        }
    };
    if (unclipped) {
        if (r.Width() < textWidth - 1) alignment = layout.RightToLeft ? taRightJustify : taLeftJustify;
        align(textWidth - 1);
    } else if (textWidth < r.Width()) {
        // Text at least as wide as the cell skips this and keeps the cell's full bounds.
        align(textWidth);
    }
    return r;
}

int TLazyTreeModel::GetMaxRightExtend() {
    PLazyNode node = GetNodeAt(0, 0);
    if (!node) return margin_;
    const int rootLevel = options_.PaintOptions.Contains(toShowRoot) ? 1 : 0;
    // For level 2 with the root shown and an indent of 18 this is 54; later rows only add their
    // level difference.
    int indentation = (GetNodeLevel(node) + rootLevel) * indent_;
    int result = 0;
    int64_t heights = 0;
    // Only the nodes in view: the range follows what the user can see.
    while (node) {
        // The check box and images stand between the indentation and the content.
        const int images = DoGetCellLayout(node, kNoColumn).ImagesWidth;
        result = std::max(result, indentation + images + DoGetNodeWidth(node, kNoColumn));
        heights += node->NodeHeight;
        // With a client height of 100 and rows of 20, the fifth row reaches 100 exactly, so a
        // sixth is still measured; this covers a partly scrolled first row.
        PLazyNode next = heights > ClientHeight() ? nullptr : GetNextVisible(node);
        if (next) indentation += CountLevelDifference(node, next) * indent_;
        node = next;
    }
    return result + margin_;
}

void TLazyTreeModel::UpdateRanges() {
    if (root_->TotalHeight < static_cast<uint32_t>(defaultNodeHeight_))
        root_->TotalHeight = static_cast<uint32_t>(defaultNodeHeight_);
    // The total includes the hidden root's own height, which takes no space on display: 500 in
    // total, 18 for the root and no bottom space give 482.
    rangeY_ = static_cast<int>(root_->TotalHeight) + bottomSpace_ - root_->NodeHeight;
    rangeX_ = ContentWidth();
}

} // namespace lazytree
