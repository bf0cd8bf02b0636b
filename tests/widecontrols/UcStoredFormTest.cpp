// A form of every wide component, stored and read back into a form built the same way.

#include "platform/data/StoredForm.h"
#include "widecontrols/uUcActions.h"
#include "widecontrols/uUcComCtrls.h"
#include "widecontrols/uUcDBGrids.h"
#include "widecontrols/uUcForms.h"
#include "widecontrols/uUcMenus.h"
#include "widecontrols/uUcStdCtrls.h"

#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace widecontrols {
namespace {

// Texts outside Latin-1, with surrogate pairs (U+1D11E, U+1F600).
const WideString kGreek = u"\u0391\u03B8\u03AE\u03BD\u03B1";
const WideString kClef = u"\U0001D11E clef";
// The bar divides a hint into its short and long part, so storing must keep both parts and the
// bar.
const WideString kSmile = u"\U0001F600 \u263A|\u65E5\u672C\u8A9E hint";

// The form owns the components made with it and frees them, so the plain pointers here must not be
// used once it is gone. It has to stay the first member, because members are initialised in the
// order of declaration and the others pass form.get() to their constructors.
struct TWideForm {
    std::unique_ptr<TUcForm> form = std::make_unique<TUcForm>(nullptr);
    TUcAction* action = Named(new TUcAction(form.get()), "aRun");
    TUcHintAction* hintAction = Named(new TUcHintAction(form.get()), "aHint");
    TUcMenuItem* menuItem = Named(new TUcMenuItem(form.get()), "miRun");
    TUcEdit* edit = Named(new TUcEdit(form.get()), "edName");
    TUcMemo* memo = Named(new TUcMemo(form.get()), "mmText");
    TUcLabel* label = Named(new TUcLabel(form.get()), "lbName");
    TUcButton* button = Named(new TUcButton(form.get()), "btOK");
    TUcListView* listView = Named(new TUcListView(form.get()), "lvItems");
    TUcDBGrid* grid = Named(new TUcDBGrid(form.get()), "dbgRows");

    TWideForm() { form->SetName("fmWide"); }

    // Gives a component the name under which the stored form refers to it, and passes the pointer
    // on so that a member can be initialised in one expression. Both forms need the same names, or
    // the reader finds no match.
    template <class T>
    static T* Named(T* component, const char* name) {
        component->SetName(name);
        return component;
    }

    // Every wide text of the form, one a line.
    WideString Dump() {
        // Two forms are compared through this one string, so a text that is left out here is not
        // covered by the comparison. The order must be fixed, but it has no other meaning.
        WideString dump = form->WideCaption() + u"\n" + form->WideHint() + u"\n";
        dump += action->WideCaption() + u"\n" + action->WideHint() + u"\n" + hintAction->WideHint() + u"\n";
        dump += menuItem->WideCaption() + u"\n" + menuItem->WideHint() + u"\n";
        dump +=
            edit->WideText() + u"\n" + edit->WideHint() + u"\n" + WideString(1, edit->PasswordChar()) + u"\n";
        dump += memo->WideText() + u"\n" + label->WideCaption() + u"\n" + button->WideCaption() + u"\n";
        dump += listView->WideHint() + u"\n";
        for (int i = 0; i < listView->WideColumns().Count(); ++i)
            dump += listView->WideColumns()[i]->Caption() + u"\n";
        dump += grid->WideHint() + u"\n";
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            dump += grid->Columns()->Items(i)->Title()->Caption() + u"\n";
            // GetTextStr ends its lines itself, so no line feed is added here.
            dump += grid->Columns()->Items(i)->WidePickList().GetTextStr();
        }
        return dump;
    }
};

class WideStoredFormTest : public uitest::UiTest {};

// Gives the texts distinct enough values to notice a loss, writes the form to memory and reads it
// into a second form that starts without them.
TEST_F(WideStoredFormTest, AStoredFormKeepsEveryWideText) {
    TWideForm original;
    original.form->SetWideCaption(kGreek);
    original.form->SetWideHint(kSmile);
    original.action->SetWideCaption(kClef);
    original.action->SetWideHint(kSmile);
    original.hintAction->SetWideHint(kGreek);
    original.menuItem->SetWideCaption(u"&" + kGreek);
    original.menuItem->SetWideHint(kClef);
    original.edit->SetWideText(kClef);
    original.edit->SetWideHint(kGreek);
    original.edit->SetPasswordChar(u'\u25CF');
    original.memo->SetWideText(kGreek + u"\r\n" + kSmile);
    original.label->SetWideCaption(kSmile);
    original.button->SetWideCaption(kClef);
    original.listView->SetWideHint(kClef);
    original.listView->WideColumns().Add()->SetCaption(kGreek);
    original.listView->WideColumns().Add()->SetCaption(kSmile);
    original.grid->SetWideHint(kGreek);
    // The title and the pick list belong to a column, so the column has to exist before they can
    // be filled.
    original.grid->Columns()->Add();
    original.grid->Columns()->Items(0)->Title()->SetCaption(kClef);
    original.grid->Columns()->Items(0)->WidePickList().Add(kGreek);
    original.grid->Columns()->Items(0)->WidePickList().Add(kSmile);

    rtl::TMemoryStream stream;
    data::TWriter writer(stream);
    writer.WriteComponent(*original.form);
    // The writer leaves the position at the end of the data, and the reader has to start at the
    // beginning.
    stream.SetPosition(0);
    TWideForm back;
    data::TReader reader(stream);
    reader.ReadComponent(*back.form);

    EXPECT_EQ(back.Dump(), original.Dump());
    // The columns must arrive exactly once: the new form begins with none, and the reader creates
    // the two stored ones.
    EXPECT_EQ(back.listView->WideColumns().Count(), 2);
    EXPECT_EQ(back.edit->PasswordChar(), u'\u25CF');
    // Reading must stop exactly where writing stopped; bytes left over would mean that the two
    // disagree about the format.
    EXPECT_EQ(stream.Position(), stream.Size());
}

// The edit has the same text as the ancestor's and is left out, while the label's caption differs
// and is written.
TEST_F(WideStoredFormTest, AnInheritedFormStoresOnlyWhatDiffers) {
    TWideForm ancestor;
    ancestor.edit->SetWideText(kClef);
    ancestor.label->SetWideCaption(kGreek);
    TWideForm inherited;
    inherited.edit->SetWideText(kClef);
    inherited.label->SetWideCaption(kSmile);

    // A null ancestor makes the writer store the form in full, which gives the size to compare
    // with.
    const auto stored = [](TWideForm& form, TWideForm* from) {
        rtl::TMemoryStream stream;
        data::TWriter writer(stream);
        writer.SetAncestor(from ? from->form.get() : nullptr);
        writer.WriteComponent(*form.form);
        return stream.Bytes();
    };
    const std::string bytes = stored(inherited, &ancestor);
    // A property name is stored behind its length, so the search for the byte 4 and "Text" does
    // not hit longer names that merely end in it.
    EXPECT_EQ(bytes.find("\x04Text"), std::string::npos);
    // The literal is split because C and a are hexadecimal digits and would otherwise be read as
    // part of the escape.
    EXPECT_NE(bytes.find("\x07"
                         "Caption"),
              std::string::npos);
    EXPECT_LT(bytes.size(), stored(inherited, nullptr).size());
}

TEST_F(WideStoredFormTest, AStoredComponentTheFormLacksIsAnError) {
    TWideForm original;
    rtl::TMemoryStream stream;
    data::TWriter writer(stream);
    writer.WriteComponent(*original.form);
    stream.SetPosition(0);
    TWideForm back;
    // Deleting the label takes it away from its owner, so the form does not free it again. The
    // pointer in back is dangling from here on, and Dump must not be called.
    delete back.label;
    data::TReader reader(stream);
    try {
        reader.ReadComponent(*back.form);
        // Reached when nothing was thrown. FAIL returns from the test and does not throw, so the
        // handler below never sees it.
        FAIL() << "read";
    } catch (const data::EReadError& e) {
        EXPECT_STREQ(e.what(), "Component lbName not found");
    }
}

} // namespace
} // namespace widecontrols
