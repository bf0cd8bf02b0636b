// The owner-draw tree: cells, widths and margins come from its events.
#include "lazytree/control/LazyDrawTree.h"
#include "lazytree/control/LazyTreeHintWindow.h"
#include "platform/ui/canvas/QtBridge.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QWidget>

namespace lazytree {
namespace {

constexpr ui::TColor kBack = 0xF0F0F0;
constexpr ui::TColor kInk = 0x3060C0;

// The tree fills the form from the origin and has no border, so a pixel of the grabbed image has
// the same coordinates as a point in the tree's client area.
class DrawTreeTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 200, 100);
        tree.SetParent(&form);
        tree.SetBounds(0, 0, 200, 100);
        tree.SetBorderStyle(ui::bsNone);
        tree.SetColor(kBack);
        form.Show();
        form.HandleNeeded();
        tree.Tree().SetRootNodeCount(2);
    }
    QImage Grab() { return tree.Widget()->grab().toImage(); }
    ui::TColor Pixel(const QImage& image, int x, int y) { return ui::FromQColor(image.pixelColor(x, y)); }

    // Members are destroyed in reverse order, so the tree goes before the form that is its parent.
    // Keep the form declared first.
    ui::TWinControl form{nullptr};
    TCustomLazyDrawTree tree{nullptr};
};

TEST_F(DrawTreeTest, TheOwnerDrawsEachCellInItsContentRectangle) {
    std::vector<PLazyNode> drawn;
    tree.OnDrawNode = [&drawn](TCustomLazyDrawTree&, const TVTCellPaintInfo& info) {
        drawn.push_back(info.Node);
        info.Canvas->Brush()->SetColor(kInk);
        // The patch is 20 pixels wide from the content's left edge and covers y 2 to 7, so the
        // samples at y 5 cross it: one pixel past the edge is ink, two pixels before it is
        // background.
        info.Canvas->FillRect({info.ContentRect.Left, 2, info.ContentRect.Left + 20, 8});
    };
    const QImage image = Grab();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], tree.Tree().GetFirst());
    // The content starts after the margin and one indent (the root's children show their buttons' room).
    const int left = tree.Tree().Margin() + tree.Tree().Indent();
    EXPECT_EQ(Pixel(image, left + 1, 5), kInk);
    EXPECT_EQ(Pixel(image, left - 2, 5), kBack);
}

TEST_F(DrawTreeTest, WidthsAndMarginsAreTheHandlersOrTheDefaults) {
    PLazyNode node = tree.Tree().GetFirst();
    // Without a handler the width is the text margin on both sides and nothing between them. A
    // handler's answer is the full width: 57 comes back as 57, with no margin added.
    EXPECT_EQ(tree.Tree().GetDisplayRect(node, NoColumn, true).Width(),
              2 * TCustomLazyDrawTree::kDefaultTextMargin);
    tree.OnGetNodeWidth = [](TCustomLazyDrawTree&, ui::TCanvas&, PLazyNode, TColumnIndex, int& width) {
        width = 57;
    };
    tree.Tree().InvalidateNode(node);
    EXPECT_EQ(tree.Tree().GetDisplayRect(node, NoColumn, true).Width(), 57);

    EXPECT_EQ(tree.DoGetCellContentMargin(node, NoColumn, ccmtAllSides), (ui::TPoint{0, 0}));
    tree.OnGetCellContentMargin = [](TCustomLazyDrawTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                                     TVTCellContentMarginType kind, ui::TPoint& margin) {
        // Different answers for the two kinds show that the requested kind reaches the handler.
        margin = kind == ccmtAllSides ? ui::TPoint{6, 2} : ui::TPoint{3, 1};
    };
    EXPECT_EQ(tree.DoGetCellContentMargin(node, NoColumn, ccmtAllSides), (ui::TPoint{6, 2}));
    EXPECT_EQ(tree.DoGetCellContentMargin(node, NoColumn, ccmtTopLeftOnly), (ui::TPoint{3, 1}));
}

TEST_F(DrawTreeTest, ABaseTreeAsksTheCellPaintEventForItsMargins) {
    tree.OnBeforeCellPaint = [](TBaseLazyTree&, ui::TCanvas&, PLazyNode, TColumnIndex, TVTCellPaintMode mode,
                                const ui::TRect&, ui::TRect& content) {
        // The rectangle is changed for the margin query alone; calls in another mode leave the
        // content as it is.
        if (mode != cpmGetContentMargin) return;
        content.Left += 5;
        content.Top += 1;
        content.Right -= 2;
    };
    // The draw tree answers from its own event; a plain tree asks the cell paint event.
    TBaseLazyTree plain{nullptr};
    plain.SetParent(&form);
    plain.Tree().SetRootNodeCount(1);
    plain.OnBeforeCellPaint = tree.OnBeforeCellPaint;
    PLazyNode first = plain.Tree().GetFirst();
    // The margins are what the handler took off the content rectangle: 5 left and 2 right make 7
    // across, 1 top and 0 bottom make 1 down. The one-sided kinds return just their own pair, (5,
    // 1) and (2, 0).
    EXPECT_EQ(plain.DoGetCellContentMargin(first, NoColumn, ccmtAllSides), (ui::TPoint{7, 1}));
    EXPECT_EQ(plain.DoGetCellContentMargin(first, NoColumn, ccmtTopLeftOnly), (ui::TPoint{5, 1}));
    EXPECT_EQ(plain.DoGetCellContentMargin(first, NoColumn, ccmtBottomRightOnly), (ui::TPoint{2, 0}));
}

TEST_F(DrawTreeTest, TheOwnerSizesAndDrawsANodesHint) {
    PLazyNode second = tree.Tree().GetFirst()->NextSibling;
    tree.OnGetHintSize = [second](TCustomLazyDrawTree&, PLazyNode node, TColumnIndex, ui::TRect& r) {
        // For another node r stays as it came, and the first CalcHintRect below then yields an
        // empty rectangle.
        if (node == second) r = {0, 0, 40, 20};
    };
    tree.OnDrawHint = [](TCustomLazyDrawTree&, ui::TCanvas& canvas, PLazyNode, const ui::TRect& r,
                         TColumnIndex) {
        canvas.Brush()->SetColor(kInk);
        canvas.FillRect(r);
    };
    TLazyTreeHintWindow window(nullptr);
    TVTHintData data{.Tree = &tree, .Node = tree.Tree().GetFirst(), .Column = NoColumn, .HintRect = {}};
    EXPECT_TRUE(window.CalcHintRect(300, "hint", &data).IsEmpty()) << "no size: no hint";
    data.Node = second;
    const ui::TRect r = window.CalcHintRect(300, "hint", &data);
    // One pixel of frame goes on each side: 0 to 40 becomes -1 to 41, and 0 to 20 becomes -1 to
    // 21.
    EXPECT_EQ(r, (ui::TRect{-1, -1, 41, 21})) << "the owner's size in the frame";
    // The sample at (20, 10) is in the window's own coordinates, near the middle of its 42 by 22
    // pixels and so clear of the frame.
    window.ActivateHintData(ui::OffsetRect(r, 10, 10), "hint", &data);
    const QImage image = window.Widget()->grab().toImage();
    EXPECT_EQ(Pixel(image, 20, 10), kInk) << "the owner's picture";
    window.ReleaseHandle();
}

} // namespace
} // namespace lazytree
