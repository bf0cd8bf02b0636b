/*
 * Sends key presses to a string tree and checks which node and column have the focus afterwards.
 * The fixture focuses the middle one of five nodes, so a move up or down would show, and Press
 * returns the focused column after the key was handled. Within a test the presses build on each
 * other, each starting where the last one ended.
 */
#include "StringTreeFixture.h"

#include "platform/ui/messages/KeyCodes.h"

namespace lazytree::test {
namespace {

// Six columns of 100 pixels in a client area of 300.
class ColumnKeyTest : public StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        Fill(5);
        AddColumns({u"0", u"1", u"2", u"3", u"4", u"5"}, 100);
        model().SetFocusedNodeAndColumn(Top(2), 0);
    }
    TColumnIndex Press(uint16_t key, ui::TShiftState shift) {
        tree.HandleKeyDown(key, shift);
        return model().FocusedColumn();
    }
};

TEST_F(ColumnKeyTest, ShiftPagingMovesTheFocusedColumnByAClientWidth) {
    const ui::TShiftState shift{ui::ssShift};
    EXPECT_EQ(Press(ui::VK_NEXT, shift), 2);
    // A page of 300 pixels moves two columns of 100 on: 0, 2, 4, then 5 as the last column.
    EXPECT_EQ(Press(ui::VK_NEXT, shift), 4);
    EXPECT_EQ(Press(ui::VK_NEXT, shift), 5);
    EXPECT_EQ(Press(ui::VK_PRIOR, shift), 3);
    EXPECT_EQ(model().FocusedNode(), Top(2)); // the node stays
    // A fixed column is never paged into, and takes its width off the page.
    auto& columns = tree.Header().Columns();
    // With 100 of the 300 pixels fixed, a page is 200 wide and moves one column, from 5 to 4; from
    // column 1 there is nowhere left to go.
    columns[0].SetOptions(columns[0].Options() + TVTColumnOptions{coFixed});
    model().SetFocusedColumn(5);
    EXPECT_EQ(Press(ui::VK_PRIOR, shift), 4);
    model().SetFocusedColumn(1);
    EXPECT_EQ(Press(ui::VK_PRIOR, shift), 1);
}

TEST_F(ColumnKeyTest, HomeAndEndInAGridTakeTheOuterFocusableCells) {
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toGridExtensions});
    model().OnFocusChanging = [](TLazyTreeModel&, PLazyNode, PLazyNode, int, int newColumn, bool& allowed) {
        // Refusing the two outermost columns makes End settle on 4 and Home on 1.
        allowed = newColumn != 0 && newColumn != 5;
    };
    Press(ui::VK_END, {});
    EXPECT_EQ(model().FocusedNode(), Top(4));
    EXPECT_EQ(model().FocusedColumn(), 4);
    Press(ui::VK_HOME, {});
    EXPECT_EQ(model().FocusedNode(), Top(0));
    EXPECT_EQ(model().FocusedColumn(), 1);
}

} // namespace
} // namespace lazytree::test
