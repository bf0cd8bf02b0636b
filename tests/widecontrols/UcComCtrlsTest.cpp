/*
 * Checks a list view whose texts are UTF-16 on the outside while the framework beneath keeps them
 * as UTF-8. The tests write a text through one side and read it back through the other, or through
 * the Qt model that feeds the tree on screen. One fixture supplies a shown form with a four-column
 * report view, and gtest builds it anew for each test, so rows and handlers do not carry over.
 * Handlers for comparing, creating, filling, editing and searching are set before the call that
 * triggers them, and the result is then read from the items.
 */
#include "widecontrols/uUcComCtrls.h"

#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace widecontrols {
namespace {

class UcListViewTest : public uitest::UiTest {
protected:
    UcListViewTest() {
        form.SetBounds(0, 0, 400, 200);
        view.SetParent(&form);
        view.SetAlign(ui::alClient);
        view.SetViewStyle(ui::vsReport);
        view.SetCheckboxes(true);
        view.SetRowSelect(true);
        for (const char16_t* caption : {u"Expression", u"Value", u"\u503C", u"Fourth"}) {
            TUcListColumn* column = view.WideColumns().Add();
            column->SetCaption(caption);
            column->SetWidth(90);
        }
        form.Show();
    }
    TUcListItem* Add(std::u16string_view caption, std::initializer_list<const char16_t*> subItems = {}) {
        TUcListItem* item = view.WideItems().Add();
        item->SetCaption(caption);
        for (const char16_t* text : subItems)
            item->SubItems().Add(text);
        return item;
    }
    // Looked up on each call rather than kept, so that the helpers below still work after a test
    // has called RecreateWnd.
    QTreeView* Tree() { return qobject_cast<QTreeView*>(view.Handle()); }
    // Goes through the Qt model instead of the item, so it tells what the tree is given to display
    // and not merely what the item remembers.
    std::u16string Shown(int row, int column) {
        return Tree()->model()->index(row, column).data().toString().toStdU16String();
    }
    std::u16string Header(int column) {
        return Tree()->model()->headerData(column, Qt::Horizontal).toString().toStdU16String();
    }
    std::vector<std::u16string> Captions() {
        std::vector<std::u16string> captions;
        for (int i = 0; i < view.WideItems().Count(); ++i)
            captions.push_back(view.WideItems()[i]->Caption());
        return captions;
    }

    ui::TForm form{nullptr};
    // Declared after the form because members are destroyed in reverse order: the view goes first,
    // while the form it was given still exists.
    TUcListView view{&form};
};

TEST_F(UcListViewTest, WideTextsShowExactlyAndSurviveRecreation) {
    TUcListItem* item = Add(u"\u4E2D\u6587 \U0001F600", {u"\u03A9", u"\u6587"});
    Add(u"plain");
    ASSERT_EQ(view.WideItems().Count(), 2);
    // The framework's own text is the lossless 8-bit form.
    EXPECT_EQ(item->Item().Caption(), "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    // U+03A9 takes the two bytes CE A9 in UTF-8.
    EXPECT_EQ(item->Item().SubItems().Strings(0), "\xCE\xA9");
    // The second round repeats the checks on the window that RecreateWnd made at the end of the
    // first, so a text lost in the recreation fails there.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Shown(0, 0), u"\u4E2D\u6587 \U0001F600") << round;
        EXPECT_EQ(Shown(0, 1), u"\u03A9");
        EXPECT_EQ(Shown(0, 2), u"\u6587");
        // The sub-item the item does not have shows nothing.
        EXPECT_EQ(Shown(0, 3), u"");
        EXPECT_EQ(Header(2), u"\u503C");
        EXPECT_EQ(view.WideItems()[0]->Caption(), u"\u4E2D\u6587 \U0001F600");
        EXPECT_EQ(view.WideItems()[0]->SubItems().Get(1), u"\u6587");
        view.RecreateWnd();
    }
}

TEST_F(UcListViewTest, TextsTheFrameworkWritesReadBackWide) {
    TUcListItem* item = Add(u"a", {u"b"});
    // These three writes use the framework's 8-bit setters only. The wide getters must decode the
    // current UTF-8, here E4 B8 AD to U+4E2D, rather than return the "a" and "b" set earlier.
    item->Item().SetCaption("\xE4\xB8\xAD");
    item->Item().SubItems().SetString(0, "\xCE\xA9");
    view.Columns()[0]->SetCaption("\xE6\x96\x87");
    EXPECT_EQ(item->Caption(), u"\u4E2D");
    EXPECT_EQ(item->SubItems().Get(0), u"\u03A9");
    EXPECT_EQ(view.WideColumns()[0]->Caption(), u"\u6587");
    // The framework's item and the wide one stay one object each.
    EXPECT_EQ(view.WideItem(&item->Item()), item);
    EXPECT_EQ(view.WideItems()[0], item);
}

TEST_F(UcListViewTest, SortingWithoutAHandlerOrdersTheWideCaptions) {
    for (const char16_t* caption : {u"delta", u"Bravo", u"alpha", u"charlie"})
        Add(caption);
    ASSERT_TRUE(view.AlphaSort());
    // Without a handler the order ignores case: Bravo stands between alpha and charlie, although a
    // plain comparison of code units would put its capital B first.
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"alpha", u"Bravo", u"charlie", u"delta"}));
    EXPECT_EQ(Shown(0, 0), u"alpha");

    // The operands are swapped, which makes the order descending, and compare works on code units:
    // B (0x42) is below a (0x61), so Bravo now comes last. This differs from the default order
    // reversed, which shows that the handler decides.
    view.OnWideCompare = [](ui::TObject*, TUcListItem* a, TUcListItem* b, int, int& compare) {
        compare = b->Caption().compare(a->Caption());
    };
    view.AlphaSort();
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"delta", u"charlie", u"alpha", u"Bravo"}));
    // The framework's own sorting goes through the same comparison.
    view.SetSortType(ui::stData);
    view.WideItems().Add()->SetCaption(u"echo");
    view.AlphaSort();
    // Descending order puts "echo" before "delta". Ascending or unsorted, it would not be in
    // front.
    EXPECT_EQ(Captions().front(), u"echo");
}

TEST_F(UcListViewTest, AnItemClassMustMakeAWideItem) {
    struct TTaggedItem : TUcListItem {
        using TUcListItem::TUcListItem;
        int tag = 7;
    };
    view.OnCreateItemClass = [](ui::TObject*, TUcListItemClass& itemClass) {
        // The return type is written out because the lambda would otherwise deduce a pointer to
        // TTaggedItem. The second handler below already deduces the base type.
        itemClass = [](TUcListView& owner, ui::TListItem& item) -> std::unique_ptr<ui::TObject> {
            return std::make_unique<TTaggedItem>(owner, item);
        };
    };
    EXPECT_EQ(dynamic_cast<TTaggedItem*>(view.WideItems().Add())->tag, 7);

    // A plain TObject satisfies the signature of the factory but is no TUcListItem, so the mistake
    // can only show at run time, when Add calls it.
    view.OnCreateItemClass = [](ui::TObject*, TUcListItemClass& itemClass) {
        itemClass = [](TUcListView&, ui::TListItem&) { return std::make_unique<ui::TObject>(); };
    };
    try {
        view.WideItems().Add();
        FAIL() << "no error";
    } catch (const EUcInternalError& error) {
        EXPECT_STREQ(error.what(),
                     "Internal Error: OnCreateItemClass.ItemClass must inherit from TUcListItem.");
    }
    // The one item left is the tagged one from the first Add; the failed Add leaves no row behind.
    EXPECT_EQ(view.WideItems().Count(), 1);
}

TEST_F(UcListViewTest, OwnerDataItemsAreFilledWide) {
    view.SetOwnerData(true);
    int fetched = 0;
    view.OnWideData = [&](ui::TObject*, TUcListItem* item) {
        ++fetched;
        // The item must arrive without sub-items at every request. Otherwise the Add below would
        // pile up texts when the same row is fetched again.
        EXPECT_EQ(item->SubItems().GetCount(), 0);
        // Builds the caption from the row number, so index 2 gives U+4E2D followed by "2". Adding
        // to the character '0' yields a digit for indexes 0 to 9 only.
        item->SetCaption(u"\u4E2D" + std::u16string(1, char16_t(u'0' + item->Index())));
        item->SubItems().Add(u"\u03A9");
    };
    view.WideItems().SetCount(3);
    EXPECT_EQ(view.WideItems()[2]->Caption(), u"\u4E2D"
                                              u"2");
    EXPECT_EQ(Shown(1, 0), u"\u4E2D"
                           u"1");
    EXPECT_EQ(Shown(1, 1), u"\u03A9");
    // Only requires that the handler ran, since how often the view asks for a row is not fixed
    // here.
    EXPECT_GT(fetched, 0);
}

TEST_F(UcListViewTest, SelectionIsCopiedWideWithItsData) {
    EXPECT_EQ(view.WideSelected(), nullptr);
    int first = 1, third = 3;
    view.AddWideItem(u"\u4E2D", &first);
    view.AddWideItem(u"b", nullptr);
    view.AddWideItem(u"\u6587", &third);
    // Needed before the two selections below, so that selecting row 0 leaves row 2 selected.
    view.SetMultiSelect(true);
    view.WideItems()[2]->SetSelected(true);
    view.WideItems()[0]->SetSelected(true);
    // Row 2 was selected first, yet row 0 is returned: the list order counts, not the order of
    // selecting. The copied selection below follows the same order.
    EXPECT_EQ(view.WideSelected(), view.WideItems()[0]);

    TUcListBox target(nullptr);
    view.CopySelection(target);
    ASSERT_EQ(target.WideItems().GetCount(), 2);
    EXPECT_EQ(target.WideItems().Get(0), u"\u4E2D");
    EXPECT_EQ(target.WideItems().GetObject(0), &first);
    EXPECT_EQ(target.WideItems().Get(1), u"\u6587");
    EXPECT_EQ(target.WideItems().GetObject(1), &third);

    // The new row is appended at index 3, so index 2 still means the third item added above.
    TUcListItem* copy = view.WideItems().Add();
    TUcListItem* source = view.WideItems()[2];
    source->SubItems().Add(u"\u03A9");
    source->SetChecked(true);
    // The image, indent, overlay and state numbers are all different, so an Assign that mixed up
    // two of them would fail.
    source->SetImageIndex(4);
    source->Item().SetIndent(2);
    source->Item().SetOverlayIndex(1);
    source->Item().SetStateIndex(3);
    copy->Assign(source);
    EXPECT_EQ(copy->Caption(), u"\u6587");
    EXPECT_EQ(copy->Data(), &third);
    EXPECT_EQ(copy->SubItems().Get(0), u"\u03A9");
    EXPECT_TRUE(copy->Checked());
    EXPECT_EQ(copy->ImageIndex(), 4);
    EXPECT_EQ(copy->Item().Indent(), 2);
    EXPECT_EQ(copy->Item().OverlayIndex(), 1);
    EXPECT_EQ(copy->Item().StateIndex(), 3);
}

TEST_F(UcListViewTest, ACaptionEditedInPlacePassesTheWideHandler) {
    TUcListItem* item = Add(u"old");
    std::vector<std::u16string> edited;
    // The text comes by reference: the handler records what was typed, and what it leaves in the
    // string becomes the caption.
    view.OnWideEdited = [&](ui::TObject*, TUcListItem* which, WideString& s) {
        EXPECT_EQ(which, item);
        edited.push_back(s);
        s += u" \U0001F600";
    };
    // Replaces the text of the open editor and commits it with Return. A failed ASSERT_NE leaves
    // only this lambda, not the test, and it requires the lambda to return void.
    const auto typeAndCommit = [&](const QString& text) {
        auto* editor = qobject_cast<QLineEdit*>(Tree()->focusWidget()); // an open editor has the focus
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        uitest::ProcessEvents(); // the editor hands its text over in a queued call
    };
    ASSERT_TRUE(view.EditWideCaption(item));
    EXPECT_TRUE(view.IsEditing());
    typeAndCommit(QString::fromUtf16(u"\u03A9mega \u65E5"));
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(edited, std::vector<std::u16string>{u"\u03A9mega \u65E5"});
    EXPECT_EQ(item->Caption(), u"\u03A9mega \u65E5 \U0001F600");
    EXPECT_EQ(Shown(0, 0), u"\u03A9mega \u65E5 \U0001F600");

    // Without the wide handler the framework's sees the 8-bit text, and what it leaves is the caption.
    view.OnWideEdited = nullptr;
    // The handler appends one ASCII byte to the UTF-8 form of U+0436, and the result must decode
    // to both characters.
    view.OnEdited = [](ui::TObject*, ui::TListItem*, std::string& s) { s += "!"; };
    ASSERT_TRUE(view.EditWideCaption(item));
    typeAndCommit(QString::fromUtf16(u"\u0436"));
    EXPECT_EQ(item->Caption(), u"\u0436!");

    view.OnEditing = [](ui::TObject*, ui::TListItem*, bool& allow) { allow = false; };
    EXPECT_FALSE(view.EditWideCaption(item));
    // The handler is removed first, so that the refusal below can come only from the read-only
    // state.
    view.OnEditing = nullptr;
    view.SetReadOnly(true);
    EXPECT_FALSE(view.EditWideCaption(item));
}

TEST_F(UcListViewTest, OwnerDataIsSearchedWithTheWideText) {
    view.SetOwnerData(true);
    view.WideItems().SetCount(5);
    std::u16string searched;
    view.OnWideDataFind = [&](ui::TObject*, ui::TItemFind find, const WideString& text, int start, bool wrap,
                              int& index) {
        EXPECT_EQ(find, ui::ifPartialString);
        // The call below passes row 1 and false for including it, so the search starts at 1 + 1 =
        // 2.
        EXPECT_EQ(start, 2);
        EXPECT_TRUE(wrap);
        searched = text;
        // The row number the handler leaves here selects the item that FindWideCaption returns.
        index = 3;
    };
    EXPECT_EQ(view.FindWideCaption(1, u"\U0001F600\u03A9", true, false, true), view.WideItems()[3]);
    EXPECT_EQ(searched, u"\U0001F600\u03A9");
    view.OnWideDataFind = nullptr;
    EXPECT_EQ(view.FindWideCaption(1, u"x", true, false, true), nullptr); // nobody answers
}

TEST_F(UcListViewTest, CaptionsAreFoundIgnoringCaseFromTheStart) {
    // U+0391 and U+03B1 are the capital and the small alpha, so ignoring case has to work beyond
    // ASCII.
    Add(u"\u0391lpha");
    Add(u"beta");
    Add(u"\u03B1lps");
    // With the start row included, row 0 itself matches. The next call excludes it and goes on to
    // row 2.
    EXPECT_EQ(view.FindWideCaption(0, u"\u03B1LP", true, true, false), view.WideItems()[0]);
    EXPECT_EQ(view.FindWideCaption(0, u"\u03B1LP", true, false, false), view.WideItems()[2]);
    // The search starts after row 2, the last one, so it reaches row 1 only by wrapping round.
    // Without wrapping, the same search finds nothing.
    EXPECT_EQ(view.FindWideCaption(2, u"BETA", false, false, true), view.WideItems()[1]);
    EXPECT_EQ(view.FindWideCaption(2, u"BETA", false, false, false), nullptr);
}

} // namespace
} // namespace widecontrols
