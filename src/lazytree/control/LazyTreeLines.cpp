/*
 * Works out the drawing geometry of a node: the line piece for each indentation cell, the band
 * frames derived from those pieces, and the positions of lines, button and images.
 * DetermineLineImage walks from the node up to the root and fills one entry per level, and
 * BandImage turns such an image into frame pieces. The placement functions are plain arithmetic on
 * their arguments. No state is kept between calls.
 */
#include "lazytree/control/LazyTreeLines.h"

#include "lazytree/model/LazyTreeModel.h"

#include <cmath>

namespace lazytree {

namespace {

bool VisibleSibling(const TLazyTreeModel& tree, PLazyNode node, PLazyNode TLazyNode::*step) {
    for (PLazyNode run = node->*step; run; run = run->*step)
        if (tree.IsEffectivelyVisible(run)) return true;
    return false;
}

int RoundedMulDiv(int value, int numerator, int denominator) {
    // Rounds to nearest with halves away from zero: 25 * 50 / 100 gives 13, where integer division
    // would give 12.
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

} // namespace

bool HasVisibleNextSibling(const TLazyTreeModel& tree, PLazyNode node) {
    return VisibleSibling(tree, node, &TLazyNode::NextSibling);
}

bool HasVisiblePreviousSibling(const TLazyTreeModel& tree, PLazyNode node) {
    return VisibleSibling(tree, node, &TLazyNode::PrevSibling);
}

int DetermineLineImage(const TLazyTreeModel& tree, PLazyNode node, TLineImage& image, bool linesHidden) {
    const PLazyNode root = tree.RootNode();
    const auto& paint = tree.Options().PaintOptions;
    const bool showRoot = paint.Contains(toShowRoot);
    int selectedAncestors = 0;
    int levels = 0;
    // The walk ends only at the root, so node must be linked somewhere below it.
    for (PLazyNode run = node->Parent; run != root; run = run->Parent) {
        ++levels;
        if (run->States.Contains(nsSelected)) ++selectedAncestors;
    }
    const int count = levels + (showRoot ? 1 : 0);
    image.assign(static_cast<std::size_t>(count), ltNone);
    // The ancestors are counted before this exit, so the result is right even when no lines are
    // drawn.
    if (count == 0 || !paint.Contains(toShowTreeLines) || linesHidden) return selectedAncestors;

    const bool topLevel = node->Parent == root;
    // The entry of a node at a level: the top level owns entry 0 only with toShowRoot.
    const auto entry = [&](int nodeLevel) -> TVTLineType& {
        // Levels count from 0 at the top. A node at level 2 owns entry 2 with toShowRoot and entry
        // 1 without; level 0 must not be asked for without it, as the index would be -1.
        return image[static_cast<std::size_t>(nodeLevel - (showRoot ? 0 : 1))];
    };
    int level = levels;
    if (paint.Contains(toChildrenAbove)) {
        const bool previous = HasVisiblePreviousSibling(tree, node);
        // Parents lie below their children in this mode, so a node under a parent has a line going
        // down even as the last sibling.
        const bool below = !topLevel || HasVisibleNextSibling(tree, node);
        image.back() = previous ? (below ? ltTopDownRight : ltTopRight) : (below ? ltBottomRight : ltRight);
        for (PLazyNode run = node->Parent; run != root; run = run->Parent) {
            --level;
            if ((showRoot || level > 0) && HasVisiblePreviousSibling(tree, run)) entry(level) = ltTopDown;
        }
        return selectedAncestors;
    }

    // For the last child of a top-level node that has a later visible sibling, toShowRoot gives
    // ltTopDown followed by ltTopRight.
    if (!topLevel) image.back() = HasVisibleNextSibling(tree, node) ? ltTopDownRight : ltTopRight;
    PLazyNode topAncestor = node;
    for (PLazyNode run = node->Parent; run != root; run = run->Parent) {
        --level;
        topAncestor = run;
        // Level 0 is left out here because the toShowRoot block below fills it from topAncestor.
        if (level > 0 && HasVisibleNextSibling(tree, run)) entry(level) = ltTopDown;
    }
    if (showRoot) {
        if (topLevel) {
            const bool first = !HasVisiblePreviousSibling(tree, node);
            const bool last = !HasVisibleNextSibling(tree, node);
            image[0] = first && last ? ltRight : last ? ltTopRight : first ? ltBottomRight : ltTopDownRight;
        } else if (HasVisibleNextSibling(tree, topAncestor)) {
            image[0] = ltTopDown;
        }
    }
    return selectedAncestors;
}

TLineImage BandImage(const TLineImage& lineImage, bool expandedWithVisibleChild) {
    TLineImage bands(lineImage.size(), ltNone);
    if (expandedWithVisibleChild) {
        bands.assign(lineImage.size(), ltLeft);
        return bands;
    }
    // Runs from the innermost level outwards, since an entry may take over the band piece of the
    // one to its right.
    for (std::size_t i = lineImage.size(); i-- > 0;) {
        switch (lineImage[i]) {
        case ltNone:
        case ltTopDown: {
            const TVTLineType next = i + 1 < lineImage.size() ? lineImage[i + 1] : ltNone;
            const TVTLineType carried = i + 1 < bands.size() ? bands[i + 1] : ltNone;
            // An image of ltTopDown, ltTopRight becomes ltLeftBottom twice, because the last
            // child's bottom edge carries outwards. With ltTopDownRight as the second piece, the
            // first becomes ltLeft.
            bands[i] = next == ltNone || next == ltTopRight ? carried : ltLeft;
            break;
        }
        case ltBottomRight:
        case ltTopDownRight:
        case ltRight:
        case ltTopRight:
            bands[i] = ltLeftBottom;
            break;
        default:
            break;
        }
    }
    return bands;
}

TVerticalAlignment ComputeVerticalAlignment(TVTNodeAlignment mode, int nodeHeight, int alignValue,
                                            int imageHeight, bool showButtons, int buttonHeight) {
    TVerticalAlignment result;
    switch (mode) {
    case naFromBottom:
        result.Lines = nodeHeight - alignValue;
        break;
    case naFromTop:
        result.Lines = alignValue;
        break;
    case naProportional: {
        const int object = imageHeight > 0 ? imageHeight : showButtons ? buttonHeight : 0;
        // The percentage applies to the room left over by the object, and half the object leads to
        // its centre: a height of 40, an image of 16 and a value of 50 give 12 + 8 = 20.
        result.Lines = RoundedMulDiv(nodeHeight - object, alignValue, 100) + object / 2;
        break;
    }
    }
    result.Button = result.Lines - buttonHeight / 2;
    return result;
}

ui::TPoint PlaceImage(ui::TRect& rect, ui::TSize imageSize, bool rightToLeft, int alignment) {
    ui::TPoint p;
    if (rightToLeft) {
        p.X = rect.Right - imageSize.cx;
        rect.Right -= imageSize.cx + 2;
    } else {
        p.X = rect.Left;
        rect.Left += imageSize.cx + 2;
    }
    // The alignment marks the image's vertical centre, so half its height is taken off to reach
    // the top.
    p.Y = rect.Top + alignment - imageSize.cy / 2;
    return p;
}

} // namespace lazytree
