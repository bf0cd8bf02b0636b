/*
 * Converts typed text strictly: text that is not read to its end throws. StrToBool tries the two
 * words first and leaves the rest to StrToInt.
 */
#include "app/common/uUserInput.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace app {

int StrToInt(std::string_view text) {
    int value = 0;
    // from_chars takes a minus but no plus, so a leading plus is skipped; a lone "+" stays and
    // fails.
    const char* first = text.data() + (text.starts_with('+') && text.size() > 1 ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // "12a" stops at the "a", short of the end, and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw rtl::EConversionError(rtl::Format("'%s' is not a valid integer value", text));
    return value;
}

bool StrToBool(std::string_view text) {
    const auto isWord = [text](std::string_view word) {
        return std::ranges::equal(
            text, word, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (isWord("true")) return true;
    if (isWord("false")) return false;
    try {
        return StrToInt(text) != 0;
    } catch (const rtl::EConversionError&) {
        throw rtl::EConversionError(rtl::Format("'%s' is not a valid boolean value", text));
    }
}

} // namespace app
