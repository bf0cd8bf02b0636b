/*
 * Drives in-place cell editing with simulated key presses, first in a draw grid whose texts live
 * in a map, then in a data grid bound to a small in-memory data set. Each fixture shows and
 * focuses its grid, and its key helpers pick the receiving widget anew on every call: the editor
 * while one is open, otherwise the grid. Text travels from the cell or field into the editor, and
 * goes back when the editor is accepted or the cell is left. In the data grid there is a second
 * stage, since the field's new value stays pending until the record is posted or cancelled.
 */
#include "../data/ToyDataSet.h"

#include "platform/data/DataLink.h"
#include "platform/data/Field.h"
#include "platform/ui/widgets/DBGrids.h"
#include "platform/ui/widgets/ListControls.h"
#include "support/UiTest.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ui {
namespace {

// A grid that keeps its cells' texts and writes down what the editor hands back.
class TextGrid : public TDrawGrid {
public:
    using TDrawGrid::TDrawGrid;

    std::map<std::pair<int, int>, std::string> cells;
    std::vector<std::string> handedBack;
    bool modifiable = true;

protected:
    // Supplies the text the editor opens with. A cell never written yields an empty string,
    // because the map's operator[] inserts one.
    std::string GetEditText(int col, int row) override { return cells[{col, row}]; }
    void SetEditText(int col, int row, const std::string& value) override {
        cells[{col, row}] = value;
        handedBack.push_back(value);
    }
    // Read through a field so that a test can refuse changes while the editor itself may still
    // open.
    bool CanEditModify() override { return modifiable; }
};

class GridEditingTest : public uitest::UiTest {
protected:
    GridEditingTest() : grid(nullptr) {
        grid.SetBounds(0, 0, 300, 120);
        TGridOptions options = grid.Options();
        options.Include(goEditing);
        grid.SetOptions(options);
        grid.cells[{1, 1}] = "old";
        grid.Show();
        grid.Widget()->activateWindow();
        // Key events depend on the focus, so the window has to be active before SetFocus is
        // called.
        EXPECT_TRUE(QTest::qWaitForWindowActive(grid.Widget()));
        grid.SetFocus();
    }
    // InplaceEditor() may be null before an editor has opened, hence the test before EditorMode().
    // The choice is made once per helper call, so one Type() sends its whole string to the same
    // widget.
    QWidget* Target() { return grid.InplaceEditor() && grid.EditorMode() ? grid.InplaceEditor()->Widget() : grid.Widget(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Target(), key, modifiers); }
    void Type(const QString& text) { QTest::keyClicks(Target(), text); }

    TextGrid grid;
};

TEST_F(GridEditingTest, TypingOpensTheEditorOverTheCellWithTheTypedText) {
    // The first letter goes to the grid and opens the editor, replacing "old". The rest needs a
    // second Type() call so that it reaches the editor.
    Type("n");
    ASSERT_TRUE(grid.EditorMode());
    TInplaceEdit* editor = grid.InplaceEditor();
    EXPECT_TRUE(editor->Visible());
    EXPECT_EQ(editor->BoundsRect(), grid.CellRect(1, 1));
    Type("ew");
    EXPECT_EQ(editor->Text(), "new");
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ((grid.cells[{1, 1}]), "new");
    EXPECT_TRUE(grid.Focused());
}

TEST_F(GridEditingTest, KeysThatLeaveTheCellGoToTheGrid) {
    // F2 differs from typing: "old" stays and "!" is appended to it.
    Key(Qt::Key_F2); // the text kept, the caret after it
    ASSERT_TRUE(grid.EditorMode());
    Type("!");
    EXPECT_EQ(grid.InplaceEditor()->Text(), "old!");
    // Down is sent to the editor's widget, yet it moves the grid's current cell, and the edited
    // text is stored on the way out.
    Key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ((grid.cells[{1, 1}]), "old!");
    // Left inside the text moves the caret; at its start it moves the cell.
    grid.cells[{1, 2}] = "ab";
    Key(Qt::Key_F2);
    // The caret starts at 2, after "ab". Two Lefts bring it to 0 without leaving the cell.
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_EQ(grid.Col(), 1);
    Key(Qt::Key_Left);
    EXPECT_EQ(grid.Col(), 1); // the fixed column is never current
    // The editor is still open with its caret at 0, so two Rights pass "ab" and only the third
    // moves to column 2.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 2);
}

TEST_F(GridEditingTest, AGridThatRefusesChangesKeepsTheText) {
    grid.modifiable = false;
    // The editor opens even though changes are refused; typing and Backspace then leave its text
    // alone.
    Key(Qt::Key_F2);
    Type("xyz");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(grid.InplaceEditor()->Text(), "old");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorMode());
}

TEST_F(GridEditingTest, WithoutTheOptionNothingOpens) {
    TGridOptions options = grid.Options();
    options.Exclude(goEditing);
    grid.SetOptions(options);
    Type("a");
    Key(Qt::Key_F2);
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    // Null here also shows that the editor is created on first use, since the fixture had
    // goEditing set.
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
}

TEST_F(GridEditingTest, AlwaysShowEditorFollowsTheCurrentCellAndScrolling) {
    grid.SetRowCount(30);
    TGridOptions options = grid.Options();
    options.Include(goAlwaysShowEditor);
    grid.SetOptions(options);
    grid.ShowEditor();
    ASSERT_TRUE(grid.EditorMode());
    Key(Qt::Key_Return); // Return does not close an editor that is always shown
    EXPECT_TRUE(grid.EditorMode());
    // The text must be in place before SetRow, which loads the editor from the new current cell.
    grid.cells[{1, 20}] = "far";
    grid.SetRow(20);
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(grid.InplaceEditor()->Text(), "far");
    EXPECT_EQ(grid.InplaceEditor()->BoundsRect(), grid.CellRect(1, 20));
    grid.SetTopRow(1); // the current cell scrolled out of sight hides the editor
    EXPECT_FALSE(grid.InplaceEditor()->Visible());
    // Editor mode and visibility are separate states: scrolling hides the editor without ending
    // the mode.
    EXPECT_TRUE(grid.EditorMode());
}

// ---- The data grid edits through its data link.

class DBGridEditingTest : public uitest::UiTest {
protected:
    DBGridEditingTest()
        : ds(nullptr, {{"name", data::ftString, 10}, {"kind", data::ftString, 10}},
             {{"apple", "fruit"}, {"leek", "vegetable"}, {"plum", "fruit"}}),
          source(nullptr), grid(nullptr) {
        source.SetDataSet(&ds);
        ds.Open();
        grid.SetDataSource(&source);
        grid.SetBounds(0, 0, 300, 120);
        grid.Show();
        grid.SetFocus();
    }
    QWidget* Target() { return grid.EditorMode() ? grid.InplaceEditor()->Widget() : grid.Widget(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Target(), key, modifiers); }
    void Type(const QString& text) { QTest::keyClicks(Target(), text); }
    // Reads the current record, so tests that have moved away call First() before checking it.
    std::string Name() { return ds.FieldByName("name")->AsString(); }

    // Members are destroyed in reverse order, so the grid goes before the source it uses, and the
    // source before its data set.
    datatest::ToyDataSet ds;
    data::TDataSource source;
    TDBGrid grid;
};

TEST_F(DBGridEditingTest, TypedTextReachesTheFieldOnReturnAndIsPostedOnLeavingTheRecord) {
    Type("p"); // the editor opens and takes the focus
    Type("ear");
    // Typing alone puts the data set into edit state, while the field keeps "apple" until the
    // editor is accepted.
    EXPECT_EQ(ds.State(), data::dsEdit);
    EXPECT_EQ(grid.InplaceEditor()->Text(), "pear");
    EXPECT_EQ(Name(), "apple");
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(Name(), "pear");
    EXPECT_EQ(ds.State(), data::dsEdit);
    // With the editor closed, Return has only filled the field. Moving to record 2 is what posts
    // it.
    Key(Qt::Key_Down);
    EXPECT_EQ(ds.State(), data::dsBrowse);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    EXPECT_EQ(Name(), "pear");
}

TEST_F(DBGridEditingTest, LeavingTheRecordWhileTheEditorIsOpenPostsItsText) {
    Key(Qt::Key_F2);
    Type("s");
    // No Return first: the move itself must carry "apples" from the editor to the field and then
    // post the record.
    Key(Qt::Key_Down);
    EXPECT_EQ(ds.State(), data::dsBrowse);
    ds.First();
    EXPECT_EQ(Name(), "apples");
}

TEST_F(DBGridEditingTest, EscapeTakesTheTextBackThenCancelsTheRecord) {
    Key(Qt::Key_F2);
    Type("x");
    Key(Qt::Key_Tab); // into the next column: the first one's text reaches the field
    EXPECT_EQ(Name(), "applex");
    Key(Qt::Key_F2);
    Type("y");
    // The first Escape drops only the editor's "fruity". The record stays in edit state with
    // "applex" pending in the other column.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(ds.FieldByName("kind")->AsString(), "fruit");
    EXPECT_EQ(ds.State(), data::dsEdit);
    // With the editor closed this Escape reaches the grid and cancels the whole record, undoing
    // "applex" too.
    Key(Qt::Key_Escape);
    EXPECT_EQ(ds.State(), data::dsBrowse);
    EXPECT_EQ(Name(), "apple");
}

TEST_F(DBGridEditingTest, AReadOnlyGridShowsTheTextButChangesNothing) {
    grid.SetReadOnly(true);
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    Type("zz");
    EXPECT_EQ(grid.InplaceEditor()->Text(), "apple");
    // Refused typing must not start an edit of the record either.
    EXPECT_EQ(ds.State(), data::dsBrowse);
}

TEST_F(DBGridEditingTest, TheEditorIsLimitedToTheFieldSize) {
    Key(Qt::Key_F2);
    Type("-and-more");
    // The field holds 10 characters: "apple" takes 5, so "-and-" fits and "more" is dropped.
    EXPECT_EQ(grid.InplaceEditor()->Text(), "apple-and-");
}

TEST_F(DBGridEditingTest, APickListDropsDownBelowTheCellAndChoosesTheValue) {
    grid.Columns()->Items(1)->PickList().SetText("fruit\nnut\nvegetable\n");
    grid.Columns()->Items(1)->SetDropDownRows(2);
    // Moves to the second column, the one given the pick list.
    Key(Qt::Key_Right);
    Key(Qt::Key_F2);
    auto* editor = dynamic_cast<TInplaceEditList*>(grid.InplaceEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EditStyle(), esPickList);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    TCustomListBox* list = editor->PickList();
    EXPECT_TRUE(list->Visible());
    EXPECT_EQ(list->Top(), editor->Top() + editor->Height());
    EXPECT_EQ(list->ItemIndex(), 0); // the cell's value
    // The keys still go to the editor's widget, which passes them to the open list. Down moves
    // from item 0 to 1, and Return takes "nut" into the editor and closes just the list.
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(editor->Text(), "nut");
    // A second Return is needed to close the editor and write its text to the field.
    Key(Qt::Key_Return);
    EXPECT_EQ(ds.FieldByName("kind")->AsString(), "nut");
    // Escape closes the list without its value.
    Key(Qt::Key_F2);
    Key(Qt::Key_F4);
    // Highlights "vegetable", so that a text still reading "nut" proves Escape discarded the
    // choice.
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(editor->Text(), "nut");
}

} // namespace
} // namespace ui
