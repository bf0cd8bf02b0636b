/*
 * Edits a breakpoint's line and condition in a modal dialog whose fields are filled once, in the
 * constructor. Closing with OK first passes through CloseQuery, which runs both checks and keeps
 * the dialog open when one throws. Only when ShowModal then returns OK does Apply write the texts
 * back, so the breakpoint stays untouched while the user types or cancels. The two checks are free
 * functions that report bad input by throwing.
 */
#include "app/dialogs/fuBreakpointProperties.h"

#include "core/uStringUtils.h"
#include "engine/debugger/uBreakPoints.h"
#include "engine/local/uCompiler.h"
#include "parser/uMySqlGrammar.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/windows/Application.h"
#include "widecontrols/uUcStdCtrls.h"
#include "widecontrols/uUcUtils.h"

#include <charconv>

namespace app {

int BreakpointLineOf(std::u16string_view text) {
    const std::string digits = widecontrols::WideToAnsi(text);
    int line = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
    // The whole text has to be consumed: "12x" stops at the x and " 12" fails at once, because
    // from_chars skips no blanks. A number too large for an int comes back as an error code and
    // raises the same message.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw rtl::EConversionError(rtl::Format("'%s' is not a valid integer value", digits));
    return line;
}

void CheckBreakpointCondition(std::u16string_view condition) {
    if (core::WideTrimSpaces(condition).empty()) return;
    try {
        // The expression is only parsed, not evaluated. Whatever the parser raises is wrapped
        // below together with the typed text, so the user sees which condition was refused.
        engine::CheckExpressionSyntax(condition, parser::TMySqlGrammar::StaticClass());
    } catch (const rtl::Exception& error) {
        throw rtl::Exception(rtl::Format("Invalid breakpoint condition: %s. Error message: %s",
                                         rtl::Utf16ToUtf8(condition), error.Message()));
    }
}

namespace {

// A labelled edit in the dialog's column, `top` pixels down.
widecontrols::TUcEdit* AddField(widecontrols::TUcForm& form, const char* name, std::u16string_view label,
                                int top) {
    auto* caption = new widecontrols::TUcLabel(&form);
    caption->SetParent(&form);
    caption->SetWideCaption(label);
    caption->SetBounds(8, top + 4, 80, 16);
    auto* edit = new widecontrols::TUcEdit(&form);
    edit->SetName(name);
    edit->SetParent(&form);
    edit->SetBounds(92, top, 220, 22);
    // Gives the label's & shortcut a target: Alt+L on "&Line number:" lands in the edit beside it.
    caption->SetFocusControl(edit);
    return edit;
}

widecontrols::TUcButton* AddButton(widecontrols::TUcForm& form, const char* name, const char* caption,
                                   ui::TModalResult result, int left) {
    auto* button = new widecontrols::TUcButton(&form);
    button->SetName(name);
    button->SetParent(&form);
    button->SetCaption(caption);
    button->SetModalResult(result);
    // With a width of 75, lefts of 156 and 237 leave a gap of 6 and end at 312, flush with the
    // edits (92 + 220) and 8 short of the client width of 320.
    button->SetBounds(left, 104, 75, 25);
    return button;
}

} // namespace

TfmBreakpointProperties::TfmBreakpointProperties(ui::TComponent* owner, engine::TBreakPoint* breakpoint)
    : widecontrols::TUcForm(owner), breakpoint_(breakpoint) {
    RTL_ASSERT(breakpoint_);
    SetName("fmBreakpointProperties");
    SetCaption("Breakpoint properties");
    SetFormBorderStyle(ui::bsDialog);
    SetPosition(ui::poOwnerFormCenter);
    edModuleIdentifier = AddField(*this, "edModuleIdentifier", u"&Module:", 8);
    edModuleIdentifier->SetEnabled(false);
    edModuleIdentifier->SetWideText(rtl::Utf8ToUtf16(breakpoint_->RoutineName()));
    edLineNumber = AddField(*this, "edLineNumber", u"&Line number:", 40);
    edLineNumber->SetWideText(rtl::Utf8ToUtf16(std::to_string(breakpoint_->Line())));
    edCondition = AddField(*this, "edCondition", u"Co&ndition:", 72);
    edCondition->SetWideText(breakpoint_->Condition());
    btnOK = AddButton(*this, "btnOK", "&OK", ui::mrOk, 156);
    btnOK->SetDefault(true);
    btnCancel = AddButton(*this, "btnCancel", "&Cancel", ui::mrCancel, 237);
    btnCancel->SetCancel(true);
    SetClientSize(320, 137);
}

void TfmBreakpointProperties::Apply() {
    // Parsed before anything is stored, so a throw here leaves both line and condition as they
    // were.
    breakpoint_->SetLine(BreakpointLineOf(edLineNumber->WideText()));
    breakpoint_->SetCondition(edCondition->WideText());
}

bool TfmBreakpointProperties::CloseQuery() {
    if (!widecontrols::TUcForm::CloseQuery()) return false;
    // Cancel and the window's close button skip the checks, so bad input can't trap the user in
    // the dialog.
    if (ModalResult() != ui::mrOk) return true;
    // Tracks which edit is being checked, so the handler can put the focus on the one that failed.
    ui::TWinControl* field = edLineNumber;
    try {
        BreakpointLineOf(edLineNumber->WideText());
        field = edCondition;
        CheckBreakpointCondition(edCondition->WideText());
    } catch (const rtl::Exception& error) {
        if (ui::Application) ui::Application->ShowException(error);
        SetActiveControl(field);
        return false;
    }
    return true;
}

void EditBreakpointProperties(ui::TComponent* owner, engine::TBreakPoint& breakpoint) {
    TfmBreakpointProperties dialog(owner, &breakpoint);
    if (dialog.ShowModal() == ui::mrOk) dialog.Apply();
}

} // namespace app
