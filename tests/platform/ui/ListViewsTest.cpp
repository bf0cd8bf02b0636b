/*
 * Checks the list view against the QTreeView that draws it. The fixture builds a report view with
 * two columns; the tests fill it, then read order and selection from the view's items and the same
 * facts from the tree's model and selection model. Much is done before the form is shown, and some
 * is checked again after RecreateWnd(), so the state must live in the view and not in the widget.
 * With owner data the texts come from a handler that is asked by index.
 */
#include "platform/ui/widgets/ListViews.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace ui {
namespace {

using ::testing::ElementsAre;

const std::string kEmoji = "\xF0\x9F\x98\x80";

// The view is declared after the form, so it is constructed on a living form and destroyed before
// it.
class ListViewsTest : public uitest::UiTest {
protected:
    ListViewsTest() {
        form.SetBounds(0, 0, 400, 300);
        view.SetParent(&form);
        view.SetAlign(alClient);
        view.SetViewStyle(vsReport);
        for (const char* caption : {"Name", "Value"}) {
            TListColumn* column = view.Columns().Add();
            column->SetCaption(caption);
            column->SetWidth(120);
        }
    }
    // The caption is column 0, so the first sub-item, index 0, shows in column 1.
    TListItem* Add(const std::string& name, const std::string& value) {
        TListItem* item = view.Items().Add();
        item->SetCaption(name);
        item->SubItems().Add(value);
        return item;
    }
    // Asks for the handle at each call, so the tests get the present widget even after
    // RecreateWnd().
    QTreeView* Tree() { return qobject_cast<QTreeView*>(view.Handle()); }
    std::string Shown(int row, int column) {
        return Tree()->model()->index(row, column).data().toString().toStdString();
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (int i = 0; i < view.Items().Count(); ++i)
            captions.push_back(view.Items()[i]->Caption());
        return captions;
    }

    TForm form{nullptr};
    TListView view{&form};
};

TEST_F(ListViewsTest, ReportShowsColumnsAndSubItemsBeforeAndAfterRecreation) {
    Add("x", "1");
    Add("text " + kEmoji, "two");
    view.Columns()[1]->SetAlignment(taRightJustify);
    for (int round = 0; round < 2; ++round) {
        QTreeView* tree = Tree();
        EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Value");
        EXPECT_EQ(tree->header()->sectionSize(0), 120);
        EXPECT_EQ(Shown(1, 0), "text " + kEmoji) << round;
        EXPECT_EQ(Shown(1, 1), "two");
        EXPECT_TRUE(tree->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                    Qt::AlignRight);
        view.RecreateWnd();
    }
    view.Items()[0]->SubItems().SetString(0, "changed");
    EXPECT_EQ(Shown(0, 1), "changed");
    // The items behind a deleted one move up and renumber themselves: the former item 1 answers 0
    // and shows in row 0.
    view.Items()[0]->Delete();
    EXPECT_EQ(view.Items().Count(), 1);
    EXPECT_EQ(view.Items()[0]->Index(), 0);
    EXPECT_EQ(Shown(0, 0), "text " + kEmoji);
}

TEST_F(ListViewsTest, AutoSizedColumnsShareWhatTheFixedOnesLeave) {
    view.Columns()[1]->SetAutoSize(true);
    TListColumn* third = view.Columns().Add();
    third->SetAutoSize(true);
    form.Show();
    const int client = Tree()->viewport()->width();
    EXPECT_EQ(view.Columns()[0]->Width(), 120);
    // An odd remainder cannot be halved evenly, hence the tolerance of 1: with a client width of
    // 381, say, 261 are left and split into 130 and 131. The sum on the next line is exact, so no
    // pixel may be lost.
    EXPECT_NEAR(view.Columns()[1]->Width(), (client - 120) / 2, 1);
    EXPECT_EQ(view.Columns()[0]->Width() + view.Columns()[1]->Width() + third->Width(), client);
    form.SetWidth(form.Width() + 100);
    EXPECT_NEAR(third->Width(), (client + 100 - 120) / 2, 1) << "they follow the view's width";
    view.RecreateWnd();
    EXPECT_EQ(view.Columns()[0]->Width(), 120);
    EXPECT_NEAR(third->Width(), (client + 100 - 120) / 2, 1);
}

TEST_F(ListViewsTest, SelectionFromCodeAndFromTheUserTellsOnSelectItem) {
    for (int i = 0; i < 5; ++i)
        Add("item " + std::to_string(i), "");
    std::vector<std::string> events;
    view.OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
        events.push_back(item->Caption() + (selected ? " on" : " off"));
    };
    view.Items()[1]->SetSelected(true); // before the window
    form.Show();
    EXPECT_TRUE(Tree()->selectionModel()->isRowSelected(1, {}));
    view.SetItemIndex(3);
    EXPECT_EQ(view.Selected()->Caption(), "item 3");
    const QRect row4 = Tree()->visualRect(Tree()->model()->index(4, 0));
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, row4.center());
    EXPECT_EQ(view.ItemIndex(), 4);
    EXPECT_EQ(view.SelCount(), 1);
    // In single selection the old item is reported off before the new one is reported on, whether
    // code or a click made the change.
    EXPECT_THAT(events, ElementsAre("item 1 on", "item 1 off", "item 3 on", "item 3 off", "item 4 on"));

    view.SetMultiSelect(true);
    // Row 4 stays selected when multi-selection is turned on, so the Ctrl click on row 0 makes
    // two.
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      Tree()->visualRect(Tree()->model()->index(0, 0)).center());
    EXPECT_EQ(view.SelCount(), 2);
    // visualRect() is in viewport coordinates, but GetItemAt() takes the view's, which start above
    // the header, so the point is mapped before the lookup.
    const TPoint at = FromQPoint(Tree()->viewport()->mapTo(Tree(), row4.center()));
    EXPECT_EQ(view.GetItemAt(at.X, at.Y), view.Items()[4]);
}

// The selection stays with the item wherever inserts, deletes and sorts move it, in the widget too.
TEST_F(ListViewsTest, TheSelectedItemStaysSelectedWhereverItMoves) {
    // Traced with "a" selected: c a d has it at 1, b inserted in front gives b c a d and 2,
    // deleting c gives b a d and 1, and sorting gives a b d and 0.
    for (const char* name : {"c", "a", "d"})
        Add(name, "");
    form.Show();
    view.Items()[1]->SetSelected(true);
    const auto expectSelected = [&](int row) {
        EXPECT_EQ(view.ItemIndex(), row);
        EXPECT_EQ(view.SelCount(), 1);
        EXPECT_EQ(view.Selected()->Caption(), "a");
        EXPECT_TRUE(Tree()->selectionModel()->isRowSelected(row, {}));
    };
    view.Items().Insert(0)->SetCaption("b");
    expectSelected(2);
    view.Items().Delete(1);
    expectSelected(1);
    view.AlphaSort();
    EXPECT_THAT(Captions(), ElementsAre("a", "b", "d"));
    expectSelected(0);
    view.Items()[2]->SetSelected(true);
    EXPECT_EQ(view.Selected()->Caption(), "d") << "a single selection lets the old item go";
    EXPECT_FALSE(view.Items()[0]->Selected());
    // Deleting the selected item leaves nothing selected; a neighbour must not inherit the
    // selection.
    view.Items().Delete(2);
    EXPECT_EQ(view.Selected(), nullptr);
    EXPECT_EQ(view.SelCount(), 0);
}

// Lines added, focused and selected in one update show at its end, the newest chosen in the widget.
TEST_F(ListViewsTest, AFocusAndSelectionMadeInAnUpdateShowAtItsEnd) {
    Add("first", "");
    form.Show();
    view.Items()[0]->SetSelected(true);
    view.Items().BeginUpdate();
    for (const char* name : {"second", "third"})
        Add(name, "");
    TListItem* newest = view.Items()[2];
    // Focus and selection are separate state: focus becomes the tree's current index, selection
    // its selected rows, and both are checked below.
    view.SetItemFocused(newest);
    view.SetSelected(newest);
    view.Items().EndUpdate();
    EXPECT_EQ(view.ItemIndex(), 2);
    EXPECT_EQ(view.SelCount(), 1);
    EXPECT_FALSE(Tree()->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(Tree()->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(Tree()->selectionModel()->currentIndex().row(), 2);
    EXPECT_EQ(Shown(2, 0), "third");
}

TEST_F(ListViewsTest, CheckBoxesFollowTheUserAndTheCode) {
    view.SetCheckboxes(true);
    TListItem* item = Add("check me", "");
    std::vector<TItemChange> changes;
    // The handler is set after the item was added, so the list holds just the two state changes:
    // one from SetChecked(), one from the model write that stands for the click.
    view.OnChange = [&](TObject*, TListItem*, TItemChange change) { changes.push_back(change); };
    item->SetChecked(true);
    EXPECT_EQ(Tree()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    form.Show();
    // The user's click on the box.
    Tree()->model()->setData(Tree()->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(item->Checked());
    EXPECT_THAT(changes, ElementsAre(ctState, ctState));
}

TEST_F(ListViewsTest, SortedListsKeepTheirOrderAndCustomSortUsesTheCompare) {
    for (const char* name : {"b", "C", "a"})
        Add(name, "");
    view.SetSortType(stText);
    // The text order ignores case; by character code "C" would come before "a".
    EXPECT_THAT(Captions(), ElementsAre("a", "b", "C"));
    Add("B2", "");
    EXPECT_THAT(Captions(), ElementsAre("a", "b", "B2", "C")) << "a new caption takes its place";
    EXPECT_EQ(Shown(2, 0), "B2");
    view.SetSortType(stNone);
    // A plain byte comparison turned round: lower-case letters have higher codes than capitals, so
    // b and a come first, then C, then B2.
    view.CustomSort([](TListItem* a, TListItem* b) { return b->Caption().compare(a->Caption()); });
    EXPECT_THAT(Captions(), ElementsAre("b", "a", "C", "B2"));
    view.SetSortType(stData);
    view.OnCompare = [](TObject*, TListItem* a, TListItem* b, int, int& compare) {
        compare = static_cast<int>(a->Caption().size()) - static_cast<int>(b->Caption().size());
    };
    view.AlphaSort();
    // By length the other three captions tie at 1, so only the place of "B2", with 2, is settled.
    EXPECT_EQ(Captions().back(), "B2");
}

TEST_F(ListViewsTest, OwnerDataAsksForTheItemsItShowsByIndex) {
    view.SetOwnerData(true);
    std::set<int> asked;
    view.OnData = [&](TObject*, TListItem* item) {
        asked.insert(item->Index());
        item->SetCaption("row " + std::to_string(item->Index()));
        item->SubItems().Add(std::to_string(item->Index() * 2));
    };
    view.Items().SetCount(1'000'000);
    form.Show();
    // Rendering the viewport into a pixmap makes the rows paint at once, so the handler has been
    // called before the set is checked.
    Tree()->viewport()->grab();
    EXPECT_FALSE(asked.empty());
    EXPECT_LT(asked.size(), 1000u) << "only the rows on the screen are asked for";
    // Reading an item far off the screen asks for it too: 999999 * 2 is 1999998.
    EXPECT_EQ(view.Items()[999'999]->SubItems()[0], "1999998");
    EXPECT_EQ(Shown(123'456, 0), "row 123456");
    view.Items()[500'000]->SetSelected(true);
    EXPECT_EQ(view.Selected()->Caption(), "row 500000");
    EXPECT_EQ(view.SelCount(), 1);
    // In this mode SetCount() decides the number of rows, and adding a single item is refused.
    EXPECT_THROW(view.Items().Add(), EInvalidOperation);
}

} // namespace
} // namespace ui
