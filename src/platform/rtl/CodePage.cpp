/*
 * Converts text between numbered code pages and UTF-16 or UTF-8, using iconv with UTF-32 as the
 * form in between. The raw-bytes and UTF-8 code pages are answered before iconv is involved;
 * another page has its charset name looked up and a Converter opened for that one call. The
 * conversion loops share a pattern: Run goes as far as it can, the caller writes a replacement for
 * what stopped it, steps over it and calls Run again. The UTF-8 functions are built on the UTF-16
 * ones. The stored ANSI code page is separate state that no conversion here reads.
 */
#include "platform/rtl/CodePage.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace rtl {

namespace {

std::atomic<int> ansiCodePage{kCodePageUtf8};

struct CodePageName {
    int codePage;
    const char* charset;
};

// Searched from the front by CodePageCharset. The names are string literals, and CharsetOrThrow
// relies on that to pass them on as C strings.
constexpr CodePageName kCodePages[] = {
    {850, "CP850"},        {852, "CP852"},         {866, "CP866"},
    {874, "CP874"},        {932, "CP932"},         {936, "GBK"},
    {949, "CP949"},        {950, "CP950"}, // Big5 with the vendor's additions
    {1200, "UTF-16LE"},    {1201, "UTF-16BE"},     {1250, "CP1250"},
    {1251, "CP1251"},      {1252, "CP1252"},       {1253, "CP1253"},
    {1254, "CP1254"},      {1255, "CP1255"},       {1256, "CP1256"},
    {1257, "CP1257"},      {1258, "CP1258"},       {10000, "MACINTOSH"},
    {10001, "SHIFT_JIS"},  {10008, "GB2312"},      {10029, "MAC-CENTRALEUROPE"},
    {12000, "UTF-32LE"},   {12001, "UTF-32BE"},    {20107, "ISO646-SE"},
    {20127, "ASCII"},      {20866, "KOI8-R"},      {20932, "EUC-JP"},
    {21866, "KOI8-U"},     {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {65001, "UTF-8"},
};

// Code points travel through iconv as UTF-32 in the machine's byte order: one fixed-size unit per
// character makes skipping an unconvertible one trivial.
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
// Size of one output round, not a limit on the text: a full buffer is handed to the sink and the
// conversion goes on.
constexpr size_t kChunk = 4096;

// Owns one iconv descriptor. Copying is deleted because two owners would close the same descriptor
// twice.
class Converter {
public:
    Converter(const char* to, const char* from, int codePage) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EOSError(Format("Code page %d is not available: %s", codePage, std::strerror(errno)));
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible; returns 0 when all input was taken, else the errno that stopped it.
    // Output goes to `out` chunk by chunk.
    template <class Sink>
    int Run(const char*& in, size_t& inLeft, Sink&& out) {
        // iconv moves `in` and `inLeft` forward itself, so after an error they stand at the input
        // that stopped it and the caller can skip it and resume.
        char buf[kChunk];
        for (;;) {
            char* outPtr = buf;
            size_t outLeft = sizeof buf;
            const size_t r = in ? iconv(cd_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft)
                                : iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
            // errno is saved before the sink runs, since the sink may allocate and change it.
            const int err = r == static_cast<size_t>(-1) ? errno : 0;
            out(buf, static_cast<size_t>(outPtr - buf));
            // E2BIG means that the buffer is full, so the loop continues with an empty one; other
            // results go back to the caller.
            if (err != E2BIG) return err;
        }
    }

private:
    iconv_t cd_;
};

// The view's data() ends in a zero because CodePageCharset builds it from a literal in the table.
const char* CharsetOrThrow(int codePage) {
    const std::string_view charset = CodePageCharset(codePage);
    if (charset.empty()) throw EOSError(Format("Unsupported code page %d", codePage));
    return charset.data();
}

} // namespace

int AnsiCodePage() {
    return ansiCodePage.load();
}

void SetAnsiCodePage(int codePage) {
    ansiCodePage.store(codePage);
}

std::string_view CodePageCharset(int codePage) {
    for (const auto& entry : kCodePages)
        if (entry.codePage == codePage) return entry.charset;
    return {};
}

std::u16string CodePageToUtf16(std::string_view bytes, int codePage) {
    if (codePage == kCodePageBinary) {
        std::u16string out;
        out.reserve(bytes.size());
        // Reading as unsigned char keeps bytes from 0x80 up in the range 0x80..0xFF instead of
        // sign-extending them.
        for (unsigned char b : bytes)
            out += static_cast<char16_t>(b);
        return out;
    }
    if (codePage == kCodePageUtf8) return Utf8ToUtf16(bytes);

    Converter cd(kUtf32, CharsetOrThrow(codePage), codePage);
    std::u32string codePoints;
    // Appends the converted bytes as whole code points; memcpy avoids reading the char buffer
    // through a char32_t pointer, which its alignment may not allow.
    const auto sink = [&](const char* data, size_t size) {
        const size_t old = codePoints.size();
        codePoints.resize(old + size / sizeof(char32_t));
        std::memcpy(codePoints.data() + old, data, size);
    };
    const char* in = bytes.data();
    size_t inLeft = bytes.size();
    // With one undefined byte between "A" and "B", the first Run delivers "A" and stops, U+FFFD is
    // added and the byte skipped, and the second Run delivers "B".
    while (inLeft > 0) {
        const int err = cd.Run(in, inLeft, sink);
        if (err == 0) break;
        // A byte the code page does not define (EILSEQ), or a sequence cut off at the end (EINVAL).
        codePoints += U'\uFFFD';
        ++in;
        --inLeft;
        // A cut-off sequence has no more text after it, so one U+FFFD stands for the whole
        // remainder.
        if (err == EINVAL) break;
    }
    return Utf32ToUtf16(codePoints);
}

std::string Utf16ToCodePage(std::u16string_view text, int codePage) {
    if (codePage == kCodePageBinary) {
        std::string out;
        out.reserve(text.size());
        for (char16_t c : text)
            out += c <= 0xFF ? static_cast<char>(c) : '?';
        return out;
    }
    if (codePage == kCodePageUtf8) return Utf16ToUtf8(text);

    Converter cd(CharsetOrThrow(codePage), kUtf32, codePage);
    const std::u32string codePoints = Utf16ToUtf32(text);
    std::string out;
    const auto sink = [&](const char* data, size_t size) { out.append(data, size); };
    const char* in = reinterpret_cast<const char*>(codePoints.data());
    size_t inLeft = codePoints.size() * sizeof(char32_t);
    while (inLeft > 0 && cd.Run(in, inLeft, sink) != 0) {
        // A character the code page lacks: its default character instead.
        out += '?';
        in += sizeof(char32_t);
        inLeft -= sizeof(char32_t);
    }
    // A null input makes Run call iconv in its reset form, so this has to follow the last
    // character.
    const char* flush = nullptr; // ends a shift sequence of a stateful code page
    cd.Run(flush, inLeft, sink);
    return out;
}

// UTF-8 input is not passed through: it is decoded to UTF-16 and encoded again.
std::string CodePageToUtf8(std::string_view bytes, int codePage) {
    if (codePage == kCodePageBinary) return std::string(bytes);
    return Utf16ToUtf8(CodePageToUtf16(bytes, codePage));
}

std::string Utf8ToCodePage(std::string_view text, int codePage) {
    // Needed because Utf16ToCodePage treats -1 as one byte per unit: the two UTF-8 bytes of U+00E9
    // would come out as the single byte 0xE9.
    if (codePage == kCodePageBinary) return std::string(text);
    return Utf16ToCodePage(Utf8ToUtf16(text), codePage);
}

} // namespace rtl
