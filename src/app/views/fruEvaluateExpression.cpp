/*
 * Lets the user type an expression, has the debugger evaluate it and shows the answer below it.
 * The toolbar action, Enter in either box and SetExpression all end in Evaluate, which reads the
 * expression box and replaces the result. The watch action passes the same text to the callback
 * instead and leaves the result alone. The update handler keeps both actions in step with the text
 * and the session's state.
 */
#include "app/views/fruEvaluateExpression.h"

#include "app/common/uArtworkImages.h"
#include "app/common/uFrameActions.h"
#include "app/common/uWindowFileHelpers.h"
#include "app/editors/fruTextEditor.h"
#include "core/uStringUtils.h"
#include "engine/debugger/uVeltrane.h"
#include "imaging/uPngImageList.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/ToolBars.h"
#include "widecontrols/uUcStdCtrls.h"

namespace app {

TfrmEvaluateExpression::TfrmEvaluateExpression(ui::TComponent* owner, engine::TVeltrane* veltrane,
                                               TWatchCallback watch)
    : ui::TFrame(owner), edExpression(new widecontrols::TUcComboBox(this)),
      edResult(new widecontrols::TUcMemo(this)), tbEvaluate(new ui::TToolBar(this)),
      ilNormal(new imaging::TPngImageList(this)), alFrame(new ui::TActionList(this)), veltrane_(veltrane),
      watch_(std::move(watch)) {
    RTL_ASSERT(veltrane_);
    RTL_ASSERT(watch_);
    SetName("frmEvaluateExpression");
    SetBounds(0, 0, 400, 260);

    ilNormal->SetName("ilNormal");
    // The order gives the image indexes used below: 0 for evaluate, 1 for watch.
    AddArtworkImages(*ilNormal, {"EVALUATE_EVALUATE", "EVALUATE_WATCH"});
    alFrame->SetName("alFrame");
    alFrame->SetImages(ilNormal);
    aEvaluate = AddFrameAction(*alFrame, "aEvaluate", "E&valuate", [this] {
        // Lives until the action ends, so it covers the whole evaluation.
        const THourGlass hourGlass;
        Evaluate();
    });
    aEvaluate->SetImageIndex(0);
    // The text goes out as typed, spaces included; alFrameUpdate disables the action for a blank
    // one.
    aWatch = AddFrameAction(*alFrame, "aWatch", "&Watch",
                            [this] { watch_(rtl::Utf16ToUtf8(edExpression->WideText())); });
    aWatch->SetImageIndex(1);
    SetFrameUpdate(*alFrame, [this] { alFrameUpdate(); });

    tbEvaluate->SetName("tbEvaluate");
    tbEvaluate->SetParent(this);
    tbEvaluate->SetAlign(ui::alTop);
    tbEvaluate->SetFlat(true);
    tbEvaluate->SetShowCaptions(true);
    tbEvaluate->SetImages(ilNormal);
    tbEvaluate->SetButtonWidth(60);
    tbEvaluate->SetButtonHeight(38);
    tbEvaluate->SetHeight(40);
    // The null entry stands for the separator between the two buttons. The cast gives the list one
    // element type, without which the loop would not compile.
    for (ui::TAction* action : {aEvaluate, static_cast<ui::TAction*>(nullptr), aWatch}) {
        auto* button = new ui::TToolButton(this);
        if (!action) button->SetStyle(ui::tbsSeparator);
        button->SetParent(tbEvaluate);
        if (action) button->SetAction(action);
    }
    tbEvaluate->OnCustomDraw = [this](ui::TToolBar*, const ui::TRect&) { PaintThemedToolBar(tbEvaluate); };

    AddLabel("&Expression", edExpression, 44);
    edExpression->SetName("edExpression");
    edExpression->SetParent(this);
    edExpression->SetBounds(6, 62, 388, 21);
    edExpression->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
    edExpression->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState) { EditKeyDown(key); };

    AddLabel("&Result", edResult, 90);
    edResult->SetName("edResult");
    edResult->SetParent(this);
    edResult->SetBounds(6, 108, 388, 146);
    edResult->SetAnchors({ui::akLeft, ui::akTop, ui::akRight, ui::akBottom});
    edResult->SetReadOnly(true);
    edResult->SetScrollBars(ui::ssVertical);
    // The result box shares the handler, so Enter evaluates again and Esc hides the window from
    // there too.
    edResult->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState) { EditKeyDown(key); };
}

ui::TLabel* TfrmEvaluateExpression::AddLabel(const char* caption, ui::TWinControl* focusControl, int top) {
    auto* label = new ui::TLabel(this);
    label->SetParent(this);
    label->SetCaption(caption);
    label->SetFocusControl(focusControl);
    label->SetBounds(6, top, 200, 16);
    return label;
}

void TfrmEvaluateExpression::SetExpression(std::u16string_view text) {
    edExpression->SetWideText(text);
    // Nothing at the caret is nothing to evaluate: the server would only answer a syntax error.
    if (!core::WideTrimSpaces(text).empty()) return Evaluate();
    // Removes the answer to an earlier expression, which would otherwise stand under an empty box.
    edResult->SetWideText(u"");
    if (edExpression->CanFocus()) edExpression->SetFocus();
}

// Puts the focus back into the expression box with all its text selected, so that typing replaces
// the expression and Enter repeats it.
void TfrmEvaluateExpression::Evaluate() {
    edResult->SetWideText(veltrane_->EvaluateForDisplay(edExpression->WideText(), true));
    if (edExpression->CanFocus()) edExpression->SetFocus();
    edExpression->SelectAll();
}

// Takes the key by reference: setting it to 0 stops further handling of Enter and Esc, while other
// keys pass through unchanged.
void TfrmEvaluateExpression::EditKeyDown(uint16_t& key) {
    if (key == ui::VK_RETURN) {
        key = 0;
        Evaluate();
    } else if (key == ui::VK_ESCAPE) {
        key = 0;
        // Hiding keeps the frame, with its expression and result, for the next time the window is
        // shown.
        if (ui::TCustomForm* form = ui::GetParentForm(this)) form->Hide();
    }
}

void TfrmEvaluateExpression::alFrameUpdate() {
    // Must come first, as the next line reads this action's state for "there is text". With "x"
    // typed while the session is busy, watch is enabled and evaluate is not; with only spaces both
    // are disabled.
    aWatch->SetEnabled(!core::WideTrimSpaces(edExpression->WideText()).empty());
    aEvaluate->SetEnabled(aWatch->Enabled() && veltrane_->IsRunning() && !veltrane_->Busy());
}

} // namespace app
