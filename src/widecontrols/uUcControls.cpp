/*
 * Converts between the UTF-8 text and hints of controls and UTF-16, and splits hints at their
 * first bar.
 */
#include "widecontrols/uUcControls.h"

#include "platform/ui/controls/Controls.h"

namespace widecontrols {

WideString GetControlWideText(const ui::TControl& control) {
    return GetWindowTextWide(control);
}

void SetControlWideText(ui::TControl& control, std::u16string_view text) {
    SetWindowTextWide(control, text);
}

WideString GetControlWideHint(const ui::TControl& control) {
    return Utf8ToWide(control.Hint());
}

void SetControlWideHint(ui::TControl& control, std::u16string_view hint) {
    control.SetHint(WideToUtf8(hint));
}

WideString GetControlOrParentWideHint(const ui::TControl& control) {
    // Starts with the control itself, so its own hint hides those of its parents.
    for (const ui::TControl* c = &control; c; c = c->Parent())
        if (!c->Hint().empty()) return GetControlWideHint(*c);
    return {};
}

WideString GetShortHintWide(std::u16string_view hint) {
    // Without a bar, `find` gives npos and `substr` takes the whole hint; "Open|Opens a file"
    // gives "Open".
    return WideString(hint.substr(0, hint.find(u'|')));
}

WideString GetLongHintWide(std::u16string_view hint) {
    const size_t bar = hint.find(u'|');
    return WideString(bar == std::u16string_view::npos ? hint : hint.substr(bar + 1));
}

} // namespace widecontrols
