// The nodes at the client area's edges, read and set.
#include "StringTreeFixture.h"

namespace lazytree {
namespace {

using test::kRow;

class TopBottomNodeTest : public test::StringTreeWidgetTest {};

TEST_F(TopBottomNodeTest, SettingAnEdgeNodeExpandsItsAncestorsAndScrollsItThere) {
    Fill(30, 2);
    EXPECT_EQ(tree.TopNode(), Top(0));
    // The node under the last pixel line, even if its row is cut off. Less one, because a client
    // area of 180 with rows of 18 would otherwise give row 10, which starts just below it.
    EXPECT_EQ(tree.BottomNode(), Top((tree.ClientHeight() - 1) / kRow));

    PLazyNode child = model().GetLastChild(Top(5)); // made, but collapsed
    ASSERT_FALSE(Top(5)->States.Contains(nsExpanded));
    tree.SetTopNode(child);
    EXPECT_TRUE(Top(5)->States.Contains(nsExpanded));
    EXPECT_EQ(tree.TopNode(), child);
    EXPECT_EQ(model().OffsetY(), -7 * kRow) << "six rows and the first child above it";

    // Top(5) is still open, so its two children count among the rows above this node.
    tree.SetBottomNode(Top(20));
    EXPECT_EQ(tree.BottomNode(), Top(20));
    EXPECT_EQ(model().GetDisplayRect(Top(20), NoColumn, false).Bottom, tree.ClientHeight());
    tree.SetTopNode(nullptr);
    EXPECT_EQ(tree.BottomNode(), Top(20)) << "nothing for no node";
}

} // namespace
} // namespace lazytree
