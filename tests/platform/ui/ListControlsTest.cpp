/*
 * Drives the combo box and list box wrappers, and to a lesser degree list views, trees, edits and
 * buttons, from both sides: through their own methods and through the Qt widgets beneath them. A
 * typical test sets state on the control, fetches the widget with Handle() or Widget(), and
 * compares the two. Several then call RecreateWnd() and compare again, so a widget pointer taken
 * before that call must be fetched anew. User input is played with QTest or by emitting a Qt
 * signal. Text positions count UTF-16 units, while the strings are UTF-8.
 */
#include "platform/ui/widgets/ListControls.h"

#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/widgets/TreeViews.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

using ::testing::ElementsAre;

// Four UTF-8 bytes that become two UTF-16 units, a surrogate pair, in a QString. Text that is cut
// or counted by the wrong unit would break on it.
const std::string kEmoji = "\xF0\x9F\x98\x80";

// The form is a fixture member, so it outlives the controls that the test bodies declare as locals
// and hang on it.
class ListControlsTest : public uitest::UiTest {
protected:
    TForm form{nullptr};
};

// Reads the widget's own items rather than the control's Items(), so a list that was not passed on
// to Qt shows up as a difference.
std::vector<std::string> WidgetItems(QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// The state is set before the test first asks for Handle(). The first round checks the widget made
// from that state, the second the one made by RecreateWnd(), and the checks after the loop run on
// a further one.
TEST_F(ListControlsTest, ComboItemsAndIndexSetBeforeTheWindowShowAndSurviveRecreation) {
    for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
        TComboBox combo(&form);
        combo.SetParent(&form);
        combo.SetStyle(style);
        combo.Items().Add("one");
        combo.Items().AddObject("two " + kEmoji, reinterpret_cast<void*>(2));
        combo.SetItemIndex(1);
        combo.SetDropDownCount(3);
        EXPECT_EQ(combo.Text(), "two " + kEmoji);
        for (int round = 0; round < 2; ++round) {
            auto* widget = qobject_cast<QComboBox*>(combo.Handle());
            EXPECT_THAT(WidgetItems(widget), ElementsAre("one", "two " + kEmoji)) << style;
            EXPECT_EQ(widget->currentIndex(), 1);
            EXPECT_EQ(widget->maxVisibleItems(), 3);
            EXPECT_EQ(widget->isEditable(), style == csDropDown);
            // Qt gives an editable combo a completer by default. It would extend typed text,
            // turning a typed "a" into "alpha" in a list that has it, so none may be left on the
            // widget.
            EXPECT_EQ(widget->completer(), nullptr);
            EXPECT_EQ(combo.Text(), "two " + kEmoji);
            combo.RecreateWnd();
        }
        EXPECT_EQ(combo.Items().Objects(combo.ItemIndex()), reinterpret_cast<void*>(2));
        // The live list: a change shows at once, the index stays on its item while it exists.
        combo.Items().Insert(2, "three");
        EXPECT_THAT(WidgetItems(qobject_cast<QComboBox*>(combo.Widget())),
                    ElementsAre("one", "two " + kEmoji, "three"));
        EXPECT_EQ(combo.ItemIndex(), 1);
        combo.Items().Clear();
        EXPECT_EQ(combo.ItemIndex(), -1);
    }
}

TEST_F(ListControlsTest, ComboTextOfADropDownListIsTheChosenItem) {
    TComboBox combo(&form);
    combo.SetParent(&form);
    combo.SetStyle(csDropDownList);
    combo.Items().SetCommaText("red,green,blue");
    // In this style the text can only be one of the items, so setting it is a search: "green" is
    // found at 1, while "purple" below is not found and leaves index -1 and an empty text.
    combo.SetText("green");
    EXPECT_EQ(combo.ItemIndex(), 1);
    combo.SetText("purple");
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Text(), "");

    // With an edit part the text is free: "purple" stays although no item matches. The index still
    // follows the text, so "blue" moves it to 2.
    combo.SetStyle(csDropDown);
    combo.SetText("purple");
    EXPECT_EQ(combo.Text(), "purple");
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetText("blue");
    EXPECT_EQ(combo.ItemIndex(), 2);
}

TEST_F(ListControlsTest, ComboEventsComeFromTheUserNotFromCode) {
    TComboBox combo(&form);
    combo.SetParent(&form);
    combo.Items().SetCommaText("alpha,beta");
    std::vector<std::string> events;
    combo.OnChange = [&](TObject*) { events.push_back("change " + combo.Text()); };
    combo.OnClick = [&](TObject*) { events.push_back("click"); };
    combo.OnDropDown = [&](TObject*) {
        events.push_back("dropdown");
        combo.Items().Add("gamma"); // filled as it opens
    };
    combo.SetItemIndex(0);
    combo.SetText("code");
    form.Show();
    auto* widget = qobject_cast<QComboBox*>(combo.Widget());
    widget->lineEdit()->selectAll();
    QTest::keyClicks(widget->lineEdit(), "ab");
    EXPECT_EQ(combo.Text(), "ab");
    combo.SetDroppedDown(true);
    EXPECT_TRUE(combo.DroppedDown());
    EXPECT_EQ(widget->count(), 3);
    // Emitting the signal does not move the widget's current index by itself, so the control has
    // to take index 2 from the argument. "gamma" is there to pick only because the drop-down
    // handler added it.
    widget->activated(2); // the user picks "gamma"
    combo.SetDroppedDown(false);
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(combo.Text(), "gamma");
    combo.OnSelect = [&](TObject*) { events.push_back("select"); };
    widget->activated(0);
    // A pick reports the click first and then the change, by which time Text() is already "gamma".
    // Once OnSelect is set, the second pick reports it in place of the change.
    EXPECT_THAT(events,
                ElementsAre("change a", "change ab", "dropdown", "click", "change gamma", "click", "select"));
}

// The list filled as it opens shows the item the text names: the text is what the list offers.
TEST_F(ListControlsTest, ComboListOpensOnTheItemItsTextNames) {
    TComboBox combo(&form);
    combo.SetParent(&form);
    // The handler replaces the whole list during opening, so the match must be made after it has
    // run: "sample" becomes index 2, and the text has to outlive the refill.
    combo.OnDropDown = [&](TObject*) { combo.Items().SetCommaText("information_schema,mysql,sample"); };
    combo.SetText("sample");
    form.Show();
    auto* widget = qobject_cast<QComboBox*>(combo.Widget());
    combo.SetDroppedDown(true);
    EXPECT_EQ(widget->currentIndex(), 2);
    EXPECT_EQ(combo.Text(), "sample");
    combo.SetDroppedDown(false);

    combo.SetText("other");
    combo.SetDroppedDown(true);
    EXPECT_EQ(widget->currentIndex(), -1);
    EXPECT_EQ(combo.Text(), "other");
    combo.SetDroppedDown(false);
}

TEST_F(ListControlsTest, ComboEditSelection) {
    TComboBox combo(&form);
    combo.SetParent(&form);
    combo.SetText("x" + kEmoji + "y");
    // In UTF-16 units the text is 1 + 2 + 1 = 4 long. Start 1 and length 2 therefore cover the
    // whole surrogate pair, and selecting all gives 4.
    combo.SetSelStart(1);
    combo.SetSelLength(2);
    EXPECT_EQ(combo.SelText(), kEmoji);
    combo.SelectAll();
    EXPECT_EQ(combo.SelLength(), 4);

    // The clipboard messages act on the selected text, as an edit's do.
    combo.SetSelStart(1);
    combo.SetSelLength(2);
    combo.Perform(WM_CUT, 0, 0);
    EXPECT_EQ(Clipboard().AsText(), kEmoji);
    EXPECT_EQ(combo.Text(), "xy");
    combo.SelectAll();
    combo.Perform(WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard().AsText(), "xy");
    // The caret goes to the end with nothing selected, so the paste inserts instead of replacing:
    // "xy" becomes "xyxy".
    combo.SetSelStart(2);
    combo.SetSelLength(0);
    combo.Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(combo.Text(), "xyxy");
}

std::vector<int> SelectedRows(QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

TEST_F(ListControlsTest, ListBoxSelectionBeforeAndAfterTheWindow) {
    TListBox box(&form);
    box.SetParent(&form);
    box.Items().SetCommaText("a,b,c,d");
    box.SetItemIndex(2);
    EXPECT_TRUE(box.Selected(2));
    auto* list = qobject_cast<QListWidget*>(box.Handle());
    EXPECT_THAT(SelectedRows(list), ElementsAre(2));
    EXPECT_EQ(list->currentRow(), 2);

    // Row 2, chosen in single mode, does not carry over: after rows 0 and 3 are added the count is
    // 2, not 3.
    box.SetMultiSelect(true);
    box.SetSelected(0, true);
    box.SetSelected(3, true);
    EXPECT_EQ(box.SelCount(), 2);
    box.RecreateWnd();
    list = qobject_cast<QListWidget*>(box.Widget());
    EXPECT_THAT(SelectedRows(list), ElementsAre(0, 3));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    box.SelectAll();
    EXPECT_EQ(box.SelCount(), 4);
    box.ClearSelection();
    EXPECT_EQ(box.SelCount(), 0);
    EXPECT_THROW(box.Selected(4), rtl::EListError);
}

// A long item scrolls into view across the scroll width instead of ending in an ellipsis, also
// after the items change and the window is made again.
TEST_F(ListControlsTest, ListBoxItemsScrollAcrossTheScrollWidth) {
    form.SetBounds(0, 0, 200, 150);
    TListBox box(&form);
    box.SetParent(&form);
    box.SetBounds(0, 0, 150, 100);
    box.Items().SetCommaText(std::string(200, 'x') + ",a");
    form.Show();
    box.SetScrollWidth(1000);
    uitest::ProcessEvents();
    auto* list = qobject_cast<QListWidget*>(box.Handle());
    // The bar's range is the scroll width less the visible width. The box is 150 wide, so roughly
    // 850 remains, and the bound of 800 leaves some room.
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 800);

    box.Items().Add("y");
    box.RecreateWnd();
    list = qobject_cast<QListWidget*>(box.Handle());
    uitest::ProcessEvents();
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 800);
    // A width of 100 fits into the box, so nothing is left to scroll even though the item of 200
    // letters is still there: the range follows the set width, not the text.
    box.SetScrollWidth(100);
    uitest::ProcessEvents();
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ListControlsTest, ListBoxOnClickFollowsTheUser) {
    TListBox box(&form);
    box.SetParent(&form);
    box.SetBounds(0, 0, 100, 100);
    // Thirty items are far more than 100 pixels can show, so the list can scroll and row 10 can
    // become the top row further down.
    for (int i = 0; i < 30; ++i)
        box.Items().Add("item " + std::to_string(i));
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    box.SetItemIndex(1);
    form.Show();
    EXPECT_EQ(clicks, 0);
    const TRect third = box.ItemRect(2);
    auto* list = qobject_cast<QListWidget*>(box.Widget());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(third.Left + 3, third.Top + 3));
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_GE(clicks, 1);
    EXPECT_EQ(box.ItemAtPos({third.Left + 3, third.Top + 3}), 2);
    clicks = 0;
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(box.ItemIndex(), 3);
    EXPECT_GE(clicks, 1);

    box.SetTopIndex(10);
    EXPECT_EQ(box.TopIndex(), 10);
    box.RecreateWnd();
    EXPECT_EQ(box.TopIndex(), 10);
    EXPECT_EQ(box.ItemIndex(), 3);
}

// The views take their mouse input in a viewport of their own: a double click there reaches OnDblClick,
// and the view still does its own part of it.
TEST_F(ListControlsTest, ADoubleClickInsideAScrollingListReachesOnDblClick) {
    TListBox box(&form);
    box.Items().Add("item");
    TListView view(&form);
    view.Items().Add()->SetCaption("item");
    TTreeView tree(&form);
    for (TWinControl* control : std::initializer_list<TWinControl*>{&box, &view, &tree}) {
        control->SetParent(&form);
        control->SetBounds(0, 0, 150, 100);
        int doubleClicks = 0;
        control->OnDblClick = [&](TObject*) { ++doubleClicks; };
        form.Show();
        auto* area = qobject_cast<QAbstractScrollArea*>(control->Widget());
        ASSERT_TRUE(area);
        QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        EXPECT_EQ(doubleClicks, 1) << control->ClassName();
        QTest::mouseDClick(area->viewport(), Qt::RightButton, {}, QPoint(10, 5));
        EXPECT_EQ(doubleClicks, 1) << "the left button's only";
        // The three controls use the same bounds, so each leaves the form before the next comes
        // in. The list box's index is read after that, without a parent.
        control->SetParent(nullptr);
    }
    EXPECT_EQ(box.ItemIndex(), 0) << "the list box selected its item as ever";
}

// A click gives the keyboard to a standard control, with or without a tab stop, as the window system's
// own controls take it; a control that paints itself takes it only when it asks for it.
TEST_F(ListControlsTest, AClickFocusesAStandardControlButNotOneThatPaintsItself) {
    TEdit edit(&form), untabbed(&form);
    untabbed.SetTabStop(false);
    TListBox box(&form);
    TListView view(&form);
    TButton button(&form);
    TCustomControl painted(&form);
    TEdit elsewhere(&form);
    int top = 0;
    for (TWinControl* control :
         std::initializer_list<TWinControl*>{&edit, &untabbed, &box, &view, &button, &painted, &elsewhere}) {
        control->SetParent(&form);
        control->SetBounds(0, top, 120, 24);
        top += 26;
    }
    form.SetBounds(0, 0, 200, top + 10);
    form.Show();
    // Focus is only given within an active window, so the checks would fail for the wrong reason
    // if the clicks came earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    for (TWinControl* control : std::initializer_list<TWinControl*>{&edit, &untabbed, &box, &view, &button}) {
        // The focus is moved away first, so that a true Focused() can come only from the click.
        elsewhere.SetFocus();
        QWidget* target = control->Widget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(control->Focused())
            << control->ClassName() << (control == &untabbed ? " without a tab stop" : "");
    }
    elsewhere.SetFocus();
    QTest::mouseClick(painted.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(elsewhere.Focused()) << "a control that paints itself sets the focus itself when it wants it";
}

} // namespace
} // namespace ui
