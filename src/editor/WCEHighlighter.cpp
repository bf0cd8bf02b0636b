/*
 * Holds the colours of token classes, stores and loads them through the settings, and links a
 * highlighter to the editors that show it. A derived highlighter supplies its attributes through
 * GetAttribute, and the copying, saving and loading here walk them by index and identify them by
 * name. The attribute setters report a change through OnChange, while bulk loading and copying
 * stay silent. The editor list is not owned: it serves repainting and the notice sent on
 * destruction.
 */
#include "editor/WCEHighlighter.h"

#include "core/uUnicode.h"
#include "editor/WideCodeEditModel.h"
#include "platform/rtl/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <strings.h>

namespace editor {

namespace {

// The registry stand-in keeps strings and integers only, so the 12 bytes of an "Attributes" value
// (foreground, background, style byte, three zero bytes) are kept as 24 hexadecimal digits.
constexpr std::size_t kAttributesBytes = 12;

// Writes the two colours with the low byte first, so a foreground of 0x00FF8000 starts the text
// with "0080FF00". Style bits 0 and 2 together give the style byte "05". Bytes 9 to 11 keep their
// initial zero.
std::string EncodeAttributes(const THighlightAttributes& a) {
    std::array<uint8_t, kAttributesBytes> bytes{};
    auto put32 = [&](std::size_t at, TColor value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    };
    put32(0, a.Foreground());
    put32(4, a.Background());
    uint8_t style = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (a.Style().Contains(ui::TFontStyle(bit))) style |= uint8_t(1 << bit);
    bytes[8] = style;
    std::string hex;
    for (uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        hex += digits;
    }
    return hex;
}

// False for a value shorter than 12 bytes or not hexadecimal.
bool DecodeAttributes(const std::string& hex, TColor& foreground, TColor& background, TFontStyles& style) {
    // Longer text passes, and the digits after the 24th are ignored.
    if (hex.size() < 2 * kAttributesBytes) return false;
    std::array<uint8_t, kAttributesBytes> bytes{};
    for (std::size_t i = 0; i < kAttributesBytes; ++i) {
        unsigned value;
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return false;
        bytes[i] = uint8_t(value);
    }
    auto get32 = [&](std::size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(bytes[at + std::size_t(i)]) << (8 * i);
        return TColor(v);
    };
    // The outputs are written only after all twelve bytes have parsed, so a failure leaves the
    // caller's variables untouched.
    foreground = get32(0);
    background = get32(4);
    style.Clear();
    for (int bit = 0; bit < 4; ++bit)
        if (bytes[8] & (1 << bit)) style.Include(ui::TFontStyle(bit));
    return true;
}

// A value of the legacy layout: text or integer.
std::string ReadText(const rtl::TSettings& settings, const std::string& name) {
    // Integers become decimal text, so the callers need one parser for both kinds of value.
    return settings.ValueIsInteger(name) ? std::to_string(settings.ReadInteger(name))
                                         : settings.ReadString(name);
}

// True for "true" in any case and for text that starts with a digit, except exactly "0": "1" is
// true, "yes" and empty text are false.
bool ReadBoolean(const rtl::TSettings& settings, const std::string& name) {
    const std::string text = ReadText(settings, name);
    return strcasecmp(text.c_str(), "true") == 0 || (!text.empty() && text != "0" && std::isdigit(text[0]));
}

// A colour of the legacy layout, or nothing to leave the colour as it is.
std::optional<TColor> ReadLegacyColor(const rtl::TSettings& settings, std::string name, int version) {
    static constexpr TColor kPalette[16] = {ui::clBlack,  ui::clMaroon,  ui::clGreen, ui::clOlive,
                                            ui::clNavy,   ui::clPurple,  ui::clTeal,  ui::clGray,
                                            ui::clSilver, ui::clRed,     ui::clLime,  ui::clYellow,
                                            ui::clBlue,   ui::clFuchsia, ui::clAqua,  ui::clWhite};
    // From version 7 on the colour sits in a separate value, "Foreground Color New" for instance,
    // so the old index is not read there.
    if (version >= 7) name += " New";
    if (!settings.ValueExists(name)) return std::nullopt;
    const std::string text = ReadText(settings, name);
    if (version >= 7) return ui::StringToColor(text);
    char* end = nullptr;
    const long index = std::strtol(text.c_str(), &end, 10);
    // Text without a leading number and indexes outside the palette leave the colour alone: "9"
    // gives clRed, "16" gives nothing.
    if (end == text.c_str() || index < 0 || index > 15) return std::nullopt;
    return kPalette[index];
}

} // namespace

// ---- THighlightAttributes

bool THighlightAttributes::LoadFromLegacyKey(rtl::TSettings& settings, const std::string& key, int version) {
    // A colour whose "Default" flag is true, or whose value is missing, keeps what the attribute
    // already had. The style is different: it is cleared and rebuilt from its three flags. The
    // fields are written directly, so OnChange does not fire.
    if (!settings.OpenKey(key, false)) return false;
    if (!ReadBoolean(settings, "Default Foreground"))
        if (auto color = ReadLegacyColor(settings, "Foreground Color", version)) foreground_ = *color;
    if (!ReadBoolean(settings, "Default Background"))
        if (auto color = ReadLegacyColor(settings, "Background Color", version)) background_ = *color;
    style_.Clear();
    if (ReadBoolean(settings, "Bold")) style_.Include(ui::fsBold);
    if (ReadBoolean(settings, "Italic")) style_.Include(ui::fsItalic);
    if (ReadBoolean(settings, "Underline")) style_.Include(ui::fsUnderline);
    return true;
}

void THighlightAttributes::Changed() {
    if (OnChange) OnChange(*this);
}

// This setter and the two below return early on an equal value, so setting the same value again
// causes no notification and no repaint.
void THighlightAttributes::SetForeground(TColor value) {
    if (value == foreground_) return;
    foreground_ = value;
    Changed();
}

void THighlightAttributes::SetBackground(TColor value) {
    if (value == background_) return;
    background_ = value;
    Changed();
}

void THighlightAttributes::SetStyle(TFontStyles value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

// OnChange is left out of the copy: the target keeps its own handler, which may be bound to
// another highlighter than the source's.
void THighlightAttributes::Assign(const THighlightAttributes& source) {
    SetValues(source.foreground_, source.background_, source.style_);
    name_ = source.name_;
}

void THighlightAttributes::SetValues(TColor foreground, TColor background, TFontStyles style) {
    foreground_ = foreground;
    background_ = background;
    style_ = style;
}

// ---- TWCEHighlighter

TWCEHighlighter::~TWCEHighlighter() {
    // Iterates over a copy, so an editor may call RemoveEditor from HighlighterFreed without
    // disturbing the loop. The derived part of the object is already destroyed here, so the
    // callback must not use its attributes or scanner.
    const auto editors = editors_;
    for (TWideCodeEditModel* editor : editors)
        editor->HighlighterFreed(this);
}

void TWCEHighlighter::GetIdentChars(TIdentChars& chars) const {
    chars.reset();
    for (int c = 33; c <= 255; ++c)
        chars.set(std::size_t(c));
}

bool TWCEHighlighter::IsIdentChar(char16_t c) const {
    // The set is fixed for a highlighter class, so it is taken once and never dropped.
    if (!identCharsKnown_) {
        // A virtual call, which in the base constructor would not reach the derived class's set;
        // hence the filling on first use.
        GetIdentChars(identChars_);
        identCharsKnown_ = true;
    }
    if (c < 256) return identChars_.test(c);
    return core::UnicodeIsIdentifierPart(c);
}

// The two highlighters may be of different classes; an attribute without a namesake in the source
// keeps its values. Assign is silent, so one repaint at the end covers all the copies.
void TWCEHighlighter::AssignAttributes(const TWCEHighlighter& source) {
    for (int i = 0; i < source.GetAttribCount(); ++i) {
        const THighlightAttributes& from = *source.GetAttribute(i);
        for (int j = 0; j < GetAttribCount(); ++j) {
            THighlightAttributes& to = *GetAttribute(j);
            if (strcasecmp(from.Name().c_str(), to.Name().c_str()) == 0) to.Assign(from);
        }
    }
    RepaintEditors();
}

// Stops at the first key that cannot be opened; attributes written before that stay in the
// settings.
bool TWCEHighlighter::SaveToRegistry(rtl::TSettings& settings, const std::string& key) const {
    if (!settings.OpenKey(key, true)) return false;
    for (int i = 0; i < GetAttribCount(); ++i) {
        const THighlightAttributes& a = *GetAttribute(i);
        if (!settings.OpenKey(key + "\\" + a.Name(), true)) return false;
        settings.WriteString("Attributes", EncodeAttributes(a));
        settings.OpenKey(key, false);
    }
    return true;
}

// A missing or unreadable "Attributes" value leaves that attribute as it is and loading goes on.
// After a false result the attributes before the missing subkey have already changed. Nothing is
// repainted here, because SetValues is silent.
bool TWCEHighlighter::LoadFromRegistry(rtl::TSettings& settings, const std::string& key) {
    if (!settings.OpenKey(key, false)) return false;
    for (int i = 0; i < GetAttribCount(); ++i) {
        THighlightAttributes& a = *GetAttribute(i);
        if (!settings.OpenKey(key + "\\" + a.Name(), false)) return false;
        TColor foreground, background;
        TFontStyles style;
        // The colours have no initial value, so SetValues may run only after DecodeAttributes has
        // returned true.
        if (settings.ValueExists("Attributes") &&
            DecodeAttributes(settings.ReadString("Attributes"), foreground, background, style))
            a.SetValues(foreground, background, style);
        settings.OpenKey(key, false);
    }
    return true;
}

// Adding an editor twice keeps one entry, so it is repainted once. The pointer is stored as it is,
// so an editor must be removed before it is destroyed.
void TWCEHighlighter::AddEditor(TWideCodeEditModel* editor) {
    if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end()) editors_.push_back(editor);
}

void TWCEHighlighter::RemoveEditor(TWideCodeEditModel* editor) {
    std::erase(editors_, editor);
}

// Walks the live list, so Repaint must not add or remove editors of this highlighter.
void TWCEHighlighter::RepaintEditors() {
    for (TWideCodeEditModel* editor : editors_)
        editor->Repaint();
}

} // namespace editor
