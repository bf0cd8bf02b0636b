/*
 * Turns the 8-bit text stored in a field into UTF-16 and back, in the encoding chosen for that
 * field. Reads go from the base class's string through Decode, and writes through Encode back to
 * it. The string, variant and edit accessors of TUcTextField build on that pair, except where
 * emNone, raw access or a text event takes another path. The free functions choose a route by the
 * class of the field they get. Mode and code page are read at each conversion, so changing them
 * reinterprets the stored bytes without rewriting them.
 */
#include "widecontrols/uUcDB.h"

#include "core/uUnicode.h"
#include "platform/rtl/Utf.h"

#include <array>
#include <vector>

namespace widecontrols {

namespace {

// Indexed by TUcStringFieldCodePageEnum, so the rows must keep the enum's order: fcpKorean is 5
// and finds 949. Row 0 belongs to fcpOther.
constexpr std::array<uint16_t, fcpVietnamese + 1> kFixedCodePages = {
    0, 874, 932, 936, 950, 949, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

constexpr unsigned char kEscape = 0x80;

[[noreturn]] void UnexpectedEncodingMode() {
    throw EUcInternalError("Internal Error: Unexpected EncodingMode");
}

WideString Decode(const std::string& stored, TUcStringFieldEncodingMode mode, int codePage) {
    switch (mode) {
    case emNone:
        return AnsiToWide(stored);
    case emUTF8:
        return Utf8ToWide(stored);
    case emUTF7:
        try {
            return Utf7ToWide(stored);
        } catch (const EUcGeneralError&) {
            // Stored data never makes a read fail: bytes that are not UTF-7 show as they are.
            return AnsiToWide(stored);
        }
    case emFixedCodePage:
        return StringToWideWithCodePage(stored, codePage);
    case emFixedCodePage_Safe:
        return DecodeSafeCodePageText(stored, codePage);
    }
    // Reached by a mode without a case above: the EncodingMode property casts an integer into the
    // enum, so other values can arrive.
    UnexpectedEncodingMode();
}

std::string Encode(const WideString& text, TUcStringFieldEncodingMode mode, int codePage) {
    switch (mode) {
    case emNone:
        return WideToAnsi(text);
    case emUTF8:
        return WideToUtf8(text);
    case emUTF7:
        return WideToUtf7(text);
    case emFixedCodePage:
        return WideToStringWithCodePage(text, codePage);
    case emFixedCodePage_Safe:
        return EncodeSafeCodePageText(text, codePage);
    }
    UnexpectedEncodingMode();
}

} // namespace

std::string EncodeSafeCodePageText(std::u16string_view text, int codePage) {
    std::string out;
    for (const char c : WideToStringWithCodePage(text, codePage)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < kEscape) {
            out += c;
        } else {
            out += static_cast<char>(kEscape);
            // 0xE9 becomes 80 69. 0x80 needs its own form, since subtracting would give a zero
            // byte.
            out += static_cast<char>(b == kEscape ? kEscape : b - kEscape);
        }
    }
    return out;
}

WideString DecodeSafeCodePageText(std::string_view bytes, int codePage) {
    std::string raw;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b != kEscape) {
            raw += static_cast<char>(b);
            continue;
        }
        const unsigned next = ++i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        // 80 69 gives 0xE9, and 80 80 gives 0x80, where the addition would wrap to 0.
        raw += static_cast<char>(next == kEscape ? kEscape : (next + kEscape) & 0xFF);
    }
    // Converted only once all bytes are restored, because one character of a multi-byte code page
    // can span several escapes.
    return StringToWideWithCodePage(raw, codePage);
}

template <class Base>
TUcStringFieldCodePageEnum TUcTextField<Base>::FixedCodePageEnum() const {
    for (size_t i = 0; i < kFixedCodePages.size(); ++i)
        if (kFixedCodePages[i] == fixedCodePage_) return static_cast<TUcStringFieldCodePageEnum>(i);
    return fcpOther;
}

template <class Base>
void TUcTextField<Base>::SetFixedCodePageEnum(TUcStringFieldCodePageEnum value) {
    if (value != fcpOther) fixedCodePage_ = kFixedCodePages.at(value);
}

template <class Base>
void TUcTextField<Base>::SetOnGetText(TFieldGetWideTextEvent handler) {
    onGetText_ = std::move(handler);
    if (!onGetText_) {
        // Clearing the wide handler removes the 8-bit one too, even a handler that was set there
        // directly.
        data::TField::OnGetText = nullptr;
        return;
    }
    // The bridge captures `this`, so it must not be copied to another field. The handler starts
    // from the framework's text, and its result passes through the ANSI code page, which cannot
    // keep characters outside it.
    data::TField::OnGetText = [this](data::TField*, std::string& text, bool displayText) {
        WideString wide = AnsiToWide(text);
        onGetText_(this, wide, displayText);
        text = WideToAnsi(wide);
    };
}

template <class Base>
void TUcTextField<Base>::SetOnSetText(TFieldSetWideTextEvent handler) {
    onSetText_ = std::move(handler);
    if (!onSetText_) {
        data::TField::OnSetText = nullptr;
        return;
    }
    data::TField::OnSetText = [this](data::TField*, const std::string& text) {
        onSetText_(this, AnsiToWide(text));
    };
}

template <class Base>
WideString TUcTextField<Base>::GetWideValue() const {
    // The qualified call is needed: this class's GetAsString calls GetWideValue unless the mode is
    // emNone, so an unqualified call would recurse without end. SetWideValue calls the base setter
    // for the same reason.
    return Decode(Base::GetAsString(), encodingMode_, fixedCodePage_);
}

template <class Base>
void TUcTextField<Base>::SetWideValue(const WideString& text) {
    Base::SetAsString(Encode(text, encodingMode_, fixedCodePage_));
}

template <class Base>
WideString TUcTextField<Base>::WideText(bool display) const {
    WideString text;
    // Tested before the 8-bit event, because the bridge of SetOnGetText fills that one as well.
    // Called directly, the handler gets an empty `text`, and its result does not pass through the
    // ANSI code page.
    if (onGetText_) {
        onGetText_(const_cast<TUcTextField*>(this), text, display);
        return text;
    }
    // A handler on the 8-bit event that is not our bridge: the framework's text runs it.
    if (data::TField::OnGetText) return AnsiToWide(display ? this->GetDisplayText() : this->GetEditText());
    if (display && !this->EditMask().empty()) return FormatMaskText(this->EditMask(), GetWideValue());
    return GetWideValue();
}

template <class Base>
void TUcTextField<Base>::SetWideEditValue(const WideString& text) {
    if (onSetText_)
        onSetText_(this, text);
    else if (data::TField::OnSetText)
        this->SetEditText(WideToAnsi(text));
    else
        SetWideValue(text);
}

template <class Base>
std::string TUcTextField<Base>::GetAsString() const {
    // With emNone the stored bytes are already ANSI text. The other modes decode first: with
    // emUTF8 the stored bytes C3 A9 come out as the single byte E9 where the ANSI code page is
    // 1252.
    return encodingMode_ == emNone ? Base::GetAsString() : WideToAnsi(GetWideValue());
}

template <class Base>
void TUcTextField<Base>::SetAsString(const std::string& value) {
    if (encodingMode_ == emNone)
        Base::SetAsString(value);
    else
        SetWideValue(AnsiToWide(value));
}

template <class Base>
rtl::Variant TUcTextField<Base>::GetAsVariant() const {
    if (rawVariantAccess_) return Base::GetAsVariant();
    // Null stays a null variant, so a caller can tell it from an empty string.
    return this->IsNull() ? rtl::Variant::Null() : rtl::Variant(GetWideValue());
}

template <class Base>
void TUcTextField<Base>::SetVarValue(const rtl::Variant& value) {
    if (rawVariantAccess_)
        Base::SetVarValue(value);
    else
        SetWideValue(value.AsWideString());
}

template <class Base>
const data::TPropInfos& TUcTextField<Base>::PropInfos() const {
    const auto self = [](const data::TPersistent& o) -> const TUcTextField& {
        return static_cast<const TUcTextField&>(o);
    };
    const auto mutableSelf = [](data::TPersistent& o) -> TUcTextField& {
        return static_cast<TUcTextField&>(o);
    };
    // Built once for each instantiation and shared by its fields, so the accessors take the object
    // as a parameter. They outlive this call, which is why they capture the two helpers by copy.
    static const data::TPropInfos props = {
        {"EncodingMode", data::tkInteger,
         [=](const data::TPersistent& o) { return rtl::Variant(int64_t{self(o).encodingMode_}); },
         [=](data::TPersistent& o, const rtl::Variant& v) {
             mutableSelf(o).encodingMode_ = static_cast<TUcStringFieldEncodingMode>(v.AsInt64());
         },
         nullptr, emUTF8},
        {"FixedCodePage", data::tkInteger,
         [=](const data::TPersistent& o) { return rtl::Variant(int64_t{self(o).fixedCodePage_}); },
         [=](data::TPersistent& o, const rtl::Variant& v) {
             mutableSelf(o).fixedCodePage_ = static_cast<uint16_t>(v.AsInt64());
         },
         [=](const data::TPersistent& o) { return self(o).encodingMode_ == emFixedCodePage; },
         data::TPropInfo::kNoDefault},
        {"RawVariantAccess", data::tkInteger,
         [=](const data::TPersistent& o) { return rtl::Variant(int64_t{self(o).rawVariantAccess_}); },
         [=](data::TPersistent& o, const rtl::Variant& v) {
             mutableSelf(o).rawVariantAccess_ = v.AsInt64() != 0;
         },
         nullptr, 0},
    };
    return props;
}

// The member templates are defined in this source, so another base class needs its own
// instantiation here and an `extern template` in the header.
template class TUcTextField<data::TStringField>;
template class TUcTextField<data::TMemoField>;

WideString GetFieldWideValue(data::TField* field) {
    // Must come first: a TUcMemoField is also a TMemoField and would otherwise be read through its
    // variant, which depends on RawVariantAccess.
    if (auto* wide = dynamic_cast<IWideTextField*>(field)) return wide->GetWideValue();
    if (auto* wide = dynamic_cast<data::TWideStringField*>(field)) return wide->AsWideString();
    if (dynamic_cast<data::TMemoField*>(field)) {
        const rtl::Variant value = field->Value();
        return value.IsNull() ? WideString() : value.AsWideString();
    }
    return AnsiToWide(field->AsString());
}

void SetFieldWideValue(data::TField* field, const WideString& text) {
    if (auto* wide = dynamic_cast<IWideTextField*>(field))
        wide->SetWideValue(text);
    else if (auto* wide = dynamic_cast<data::TWideStringField*>(field))
        wide->SetAsWideString(text);
    else if (dynamic_cast<data::TMemoField*>(field))
        field->SetValue(rtl::Variant(text));
    else
        field->SetAsString(WideToAnsi(text));
}

WideString GetFieldWideDisplayValue(data::TField* field) {
    if (auto* wide = dynamic_cast<IWideTextField*>(field)) return wide->GetWideDisplayValue();
    // A handler on the 8-bit event has to run, so its presence forces the ANSI route; without one
    // the value skips the code page.
    if (dynamic_cast<data::TWideStringField*>(field) && !field->OnGetText) return GetFieldWideValue(field);
    return AnsiToWide(field->DisplayText());
}

WideString GetFieldWideEditValue(data::TField* field) {
    if (auto* wide = dynamic_cast<IWideTextField*>(field)) return wide->GetWideEditValue();
    if (dynamic_cast<data::TWideStringField*>(field) && !field->OnGetText) return GetFieldWideValue(field);
    return AnsiToWide(field->Text());
}

void SetFieldWideEditValue(data::TField* field, const WideString& text) {
    if (auto* wide = dynamic_cast<IWideTextField*>(field))
        wide->SetWideEditValue(text);
    else if (dynamic_cast<data::TWideStringField*>(field) && !field->OnSetText)
        SetFieldWideValue(field, text);
    else
        field->SetEditText(WideToAnsi(text));
}

WideString FormatMaskText(std::string_view editMask, std::u16string_view text) {
    // "mask;save literals;blank"; a ";" quoted by "\\" belongs to the mask.
    std::vector<std::u32string> parts(1);
    const std::u32string whole = rtl::Utf16ToUtf32(Utf8ToWide(editMask));
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] == U';') {
            parts.emplace_back();
            continue;
        }
        // The backslash stays with the character it quotes: "\;" does not split here, and the loop
        // below writes ";".
        if (whole[i] == U'\\' && i + 1 < whole.size()) parts.back() += whole[i++];
        parts.back() += whole[i];
    }
    const std::u32string& mask = parts[0];
    const bool textHoldsLiterals = parts.size() < 2 || parts[1] != U"0";
    const char32_t blank = parts.size() >= 3 && !parts[2].empty() ? parts[2].front() : U'_';
    // In UTF-32 one element is one code point, so a surrogate pair in the text fills a single mask
    // position.
    const std::u32string value = rtl::Utf16ToUtf32(text);
    std::u32string result;
    size_t next = 0;
    enum { keep, upper, lower } caseMode = keep;
    for (size_t i = 0; i < mask.size(); ++i) {
        char32_t c = mask[i];
        // `continue` finishes a mask character here, while `break` goes on to write `c` as a
        // literal. The mask "(000) 00;1;_" with the text "(12" gives "(12_) __".
        switch (c) {
        case U'!':
            continue;
        case U'>':
            caseMode = upper;
            continue;
        case U'<':
            // "<>" ends the change of case.
            caseMode = i + 1 < mask.size() && mask[i + 1] == U'>' ? (++i, keep) : lower;
            continue;
        case U'L':
        case U'l':
        case U'A':
        case U'a':
        case U'C':
        case U'c':
        case U'0':
        case U'9':
        case U'#': {
            if (next >= value.size()) {
                result += blank;
                continue;
            }
            // Takes whatever comes next: letter and digit positions are not told apart, and text
            // left over after the mask ends is dropped.
            const char32_t ch = value[next++];
            result += caseMode == upper   ? core::UnicodeToUpper(ch)
                      : caseMode == lower ? core::UnicodeToLower(ch)
                                          : std::u32string(1, ch);
            continue;
        }
        case U'\\':
            if (i + 1 < mask.size()) c = mask[++i];
            break;
        case U'_':
            c = U' ';
            break;
        default:
            break;
        }
        result += c;
        // `next` moves only on an equal character, so the mask "00-00;1" gives "12-34" for "12-34"
        // and for "1234" alike.
        if (textHoldsLiterals && next < value.size() && value[next] == c) ++next;
    }
    return rtl::Utf32ToUtf16(result);
}

std::shared_ptr<const data::TFieldClassTable> UcFieldClasses() {
    static const auto table = [] {
        // The replacements go into a table of its own, made from the standard one; the static
        // builds it once and callers share it read-only.
        auto classes = std::make_shared<data::TFieldClassTable>(data::TFieldClassTable::Standard());
        classes->Set(data::ftString, &data::FieldClassOf<TUcStringField>);
        classes->Set(data::ftFixedChar, &data::FieldClassOf<TUcStringField>);
        classes->Set(data::ftMemo, &data::FieldClassOf<TUcMemoField>);
        return std::shared_ptr<const data::TFieldClassTable>(std::move(classes));
    }();
    return table;
}

} // namespace widecontrols
