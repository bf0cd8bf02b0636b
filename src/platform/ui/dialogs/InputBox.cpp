/*
 * Builds a small modal form in code, with a prompt, an edit field and two buttons, and returns the
 * text the user entered. The buttons end ShowModal through their modal results, and value is
 * written only when that result is mrOk.
 */
#include "platform/ui/dialogs/InputBox.h"

#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/windows/Forms.h"

namespace ui {

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    TForm form(nullptr);
    form.SetName("InputQuery");
    form.SetCaption(caption);
    form.SetFormBorderStyle(bsDialog);
    form.SetPosition(poScreenCenter);
    form.SetClientSize(300, 92);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption(prompt);
    label->SetBounds(8, 8, 284, 16);
    auto* edit = new TEdit(&form);
    edit->SetName("edValue");
    edit->SetParent(&form);
    edit->SetBounds(8, 28, 284, 24);
    edit->SetText(value);
    const auto addButton = [&](const char* name, const char* text, int left, TModalResult result) {
        auto* button = new TButton(&form);
        button->SetName(name);
        button->SetParent(&form);
        button->SetCaption(text);
        button->SetBounds(left, 60, 75, 25);
        button->SetModalResult(result);
        return button;
    };
    // The buttons line up with the edit's right edge: 136 + 75 = 211 leaves a gap of 6, and 217 +
    // 75 = 292 equals 8 + 284.
    addButton("btnOK", "OK", 136, mrOk)->SetDefault(true);
    addButton("btnCancel", "Cancel", 217, mrCancel)->SetCancel(true);
    form.SetActiveControl(edit);
    if (form.ShowModal() != mrOk) return false;
    // An empty text confirmed with OK still returns true, so a caller that needs content must
    // check for it.
    value = edit->Text();
    return true;
}

} // namespace ui
