/*
 * Adds a replacement row and a third button to the find dialog, and moves the replacement text
 * between its field and the last search.
 */
#include "app/editors/fuReplaceText.h"

#include "platform/ui/controls/Actions.h"
#include "platform/ui/widgets/Buttons.h"
#include "widecontrols/uUcStdCtrls.h"

namespace app {

TfmReplaceText::TfmReplaceText(ui::TComponent* owner) : TfmFindText(owner) {
    SetName("fmReplaceText");
    SetCaption("Replace");
    SetClientSize(ClientWidth(), 113);
    edReplace = AddField("Replace w&ith:", "edReplace", kMargin + 32);
    aReplaceAll = AddAction("aReplaceAll", "Replace &all", [this] {
        StoreSearch();
        // Comes after StoreSearch, whose base part sets the flag to false.
        LastSearch().ReplaceAll = true;
        SetModalResult(ui::mrOk);
    });
    // Tab goes from the search text to the replacement, then along the buttons from the left.
    edReplace->SetTabOrder(edFind->TabOrder() + 1);
    AddButton(aReplaceAll, 233 - kButtonWidth - 6)->SetTabOrder(edReplace->TabOrder() + 1);
}

void TfmReplaceText::StoreSearch() {
    // The base call resets Replace, so it has to run before the flag is set here.
    TfmFindText::StoreSearch();
    LastSearch().Replacement = edReplace->WideText();
    LastSearch().Replace = true;
}

void TfmReplaceText::LoadSearch() {
    edReplace->SetWideText(LastSearch().Replacement);
}

} // namespace app
