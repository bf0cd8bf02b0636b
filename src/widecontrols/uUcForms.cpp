/*
 * Gives forms their font and the application object a UTF-16 hint and title, converted to and from
 * UTF-8. Without an application object, hints read as empty and are dropped when set, while a
 * title is kept until a later call finds the object.
 */
#include "widecontrols/uUcForms.h"

#include "widecontrols/uUcMenus.h"

#include "core/uUnicode.h"
#include "platform/ui/windows/Application.h"

namespace widecontrols {

TUcForm::TUcForm(ui::TComponent* owner) : TWideTextControl(owner) {
    Font()->SetName("Tahoma");
}

WideString TUcApplication::Hint() const {
    return ui::Application ? Utf8ToWide(ui::Application->Hint()) : WideString();
}

void TUcApplication::SetHint(std::u16string_view hint) {
    if (ui::Application) ui::Application->SetHint(WideToUtf8(hint));
}

WideString TUcApplication::Title() {
    // A waiting title goes out first; otherwise the line below would replace it with the
    // application's old one.
    ApplyPendingTitle();
    if (ui::Application) title_ = Utf8ToWide(ui::Application->Title());
    return title_;
}

void TUcApplication::SetTitle(std::u16string_view title) {
    title_ = title;
    titlePending_ = true;
    ApplyPendingTitle();
}

void TUcApplication::ApplyPendingTitle() {
    if (!titlePending_ || !ui::Application) return;
    ui::Application->SetTitle(WideToUtf8(title_));
    titlePending_ = false;
}

TUcApplication& WideApplication() {
    static TUcApplication application;
    return application;
}

bool IsWideAccelerator(uint32_t characterCode, std::u16string_view caption) {
    // A caption without a hot key matches no character.
    const WideString hotKey = WideGetHotKey(caption);
    return !hotKey.empty() && core::WideCompareTextLocale(WideString(1, KeyCodeToWideChar(characterCode)),
                                                          hotKey, core::kUserDefaultLocale) == 0;
}

} // namespace widecontrols
