/*
 * Moves and copies nodes between tree models through the clipboard. NumberedTree builds trees
 * whose nodes carry a number as user data, and Numbers lists those numbers in tree order, so one
 * string shows which nodes arrived and where. Cut and copy mark the selected nodes as pending and
 * put their data on the clipboard; a paste reads that data back, and after a cut it also takes the
 * nodes out of a source that still exists.
 */
#include "platform/ui/dragdrop/Clipboard.h"
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/LazyTreeModel.h"
#include "support/UiTest.h"
#include "TreeChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lazytree {
namespace {

using test::CheckTree;
using test::ChildAt;

// Trees of numbered nodes: the number is the user data, saved and loaded with the nodes.
class ClipboardTest : public uitest::UiTest {
protected:
    // The handlers stay with the returned tree, so first is captured by value. Numbers follow the
    // index: first 10 and count 4 give 10, 11, 12 and 13.
    static std::unique_ptr<TLazyTreeModel> NumberedTree(uint32_t first, uint32_t count) {
        auto tree = std::make_unique<TLazyTreeModel>();
        // Room for one uint32_t, set before any node is created.
        tree->SetNodeDataSize(4);
        tree->OnInitNode = [first](TLazyTreeModel& sender, PLazyNode, PLazyNode node, TLazyNodeInitStates&) {
            *sender.GetNodeData<uint32_t>(node) = first + node->Index;
        };
        tree->OnSaveNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.WriteBuffer(sender.GetNodeData(node), 4);
        };
        tree->OnLoadNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.ReadBuffer(sender.GetNodeData(node), 4);
        };
        tree->Options().SelectionOptions.Include(toMultiSelect);
        tree->SetRootNodeCount(count);
        // Initializes the nodes at once, since OnInitNode writes the numbers and Numbers walks the
        // tree without initializing; otherwise it would read data nobody had set.
        tree->InitializeChildren(nullptr, true);
        return tree;
    }
    // Children follow their parent in the result, which shows the order but not the depth.
    static std::string Numbers(TLazyTreeModel& tree) {
        std::string numbers;
        for (PLazyNode node = tree.GetFirstNoInit(); node; node = tree.GetNextNoInit(node))
            numbers += std::to_string(*tree.GetNodeData<uint32_t>(node)) + " ";
        return numbers;
    }
};

TEST_F(ClipboardTest, CutAndPasteIntoAnotherTreeMovesTheNodes) {
    auto source = NumberedTree(10, 4);
    auto target = NumberedTree(1, 2);
    source->AddToSelection(ChildAt(source->RootNode(), 1));
    source->AddToSelection(ChildAt(source->RootNode(), 3));
    // Cutting only marks nodes 11 and 13; they leave the source when the paste succeeds.
    source->CutToClipboard();
    EXPECT_TRUE(source->TreeStates().Contains(tsCutPending));
    EXPECT_TRUE(ChildAt(source->RootNode(), 1)->States.Contains(nsCutOrCopy));

    // The focused node is the place the paste mode refers to: both nodes go after 1, in their old
    // order.
    target->SetFocusedNode(target->GetFirst());
    target->SetDefaultPasteMode(amInsertAfter);
    EXPECT_TRUE(target->PasteFromClipboard());
    EXPECT_EQ(Numbers(*target), "1 11 13 2 ");
    EXPECT_EQ(Numbers(*source), "10 12 ");
    EXPECT_FALSE(source->TreeStates().Contains(tsCutPending));
    EXPECT_EQ(CheckTree(*source), "");
    EXPECT_EQ(CheckTree(*target), "");
}

TEST_F(ClipboardTest, CopyKeepsTheSourceAndCutInOneTreeMoves) {
    auto tree = NumberedTree(10, 3);
    tree->AddToSelection(tree->GetFirst());
    tree->CopyToClipboard();
    EXPECT_TRUE(tree->PasteFromClipboard()); // no focus: at the end of the top level
    EXPECT_EQ(Numbers(*tree), "10 11 12 10 ");
    EXPECT_TRUE(tree->TreeStates().Contains(tsCopyPending));
    tree->CancelCutOrCopy();
    EXPECT_EQ(tree->GetFirstCutCopy(), nullptr);

    // Leaves only the first node selected, so the cut takes just that one.
    tree->UnselectAll();
    tree->AddToSelection(tree->GetFirst());
    tree->CutToClipboard();
    // The tree now reads 10 11 12 10, so index 2 is node 12. After the move the first 10 in the
    // string is its child and the second the earlier copy.
    tree->SetFocusedNode(ChildAt(tree->RootNode(), 2));
    EXPECT_TRUE(tree->PasteFromClipboard()); // as the last child of the focused node
    EXPECT_EQ(Numbers(*tree), "11 12 10 10 ");
    // Four nodes and the hidden root.
    EXPECT_EQ(tree->TotalCount(), 5u);
    EXPECT_EQ(ChildAt(tree->RootNode(), 1)->ChildCount, 1u);
    EXPECT_EQ(CheckTree(*tree), "");
}

// Shows that a paste can do without its source tree, and what it does with text or with data of
// its own format that holds no nodes.
TEST_F(ClipboardTest, ASourceDestroyedAfterCuttingIsNeverReachedAndForeignDataIsRefused) {
    auto target = NumberedTree(1, 1);
    {
        auto source = NumberedTree(10, 2);
        source->AddToSelection(source->GetFirst());
        source->CutToClipboard();
    }
    EXPECT_TRUE(target->PasteFromClipboard()); // copied from the chunks alone
    EXPECT_EQ(Numbers(*target), "1 10 ");

    ui::TClipboard clipboard;
    clipboard.SetAsText("not nodes");
    EXPECT_FALSE(target->PasteFromClipboard());
    // A size before the chunks larger than the data is bounded by it.
    std::string data(4, '\0');
    // The size field claims far more bytes than the four present. The paste still returns true, as
    // the format is right, but adds nothing.
    data[3] = 0x7F;
    clipboard.SetData(ui::RegisterClipboardFormat("Lazy Tree Data"), data);
    EXPECT_TRUE(target->PasteFromClipboard());
    EXPECT_EQ(Numbers(*target), "1 10 ");
}

TEST_F(ClipboardTest, PastingWithoutTheDesktopsClipboardFailsWithItsError) {
    auto source = NumberedTree(10, 1);
    source->AddToSelection(source->GetFirst());
    source->CopyToClipboard();
    auto target = NumberedTree(1, 1);
    // Makes the clipboard fail for the whole program, not for one tree, so it is switched back
    // before the last checks. The paste after that shows the copied data is still there.
    ui::SetClipboardUnavailable(true);
    try {
        target->PasteFromClipboard();
        ADD_FAILURE() << "pasted without a clipboard";
    } catch (const ELazyTreeError& error) {
        EXPECT_STREQ(error.what(), "Clipboard operation failed.");
        EXPECT_EQ(error.HelpContext(), 2007);
    }
    ui::SetClipboardUnavailable(false);
    EXPECT_EQ(Numbers(*target), "1 ");
    EXPECT_TRUE(target->PasteFromClipboard());
    EXPECT_EQ(Numbers(*target), "1 10 ");
}

} // namespace
} // namespace lazytree
