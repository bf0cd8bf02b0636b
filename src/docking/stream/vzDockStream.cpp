/*
 * Writes and reads a docking layout as a little-endian binary stream: a header of magic bytes and
 * version, then fields without names or type marks, so a reader must ask for them in exactly the
 * order they were written. Sites and controls are blocks led by a 4-byte length, which the writer
 * reserves first and patches once the block ends. The reader checks each length against what the
 * stream still holds before it descends, and can jump over a block it does not want. A length of 0
 * ends a run of blocks. The base classes only check that brackets are paired.
 */
#include "docking/stream/vzDockStream.h"

#include "docking/stream/vzDockTexts.h"

#include <array>
#include <cstring>

namespace docking {

namespace {

constexpr char kMagic[] = "VZDOCK";
// Leaves out the terminating null of the literal, which is not written to the stream.
constexpr int kMagicSize = 6;

// Stores the lowest byte first on any machine: 258 becomes 02 01 00 00. The shifts work on the
// unsigned bits, so negative values keep their pattern and -1 becomes four FF bytes.
void PutInt(rtl::TStream& stream, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    stream.WriteBuffer(bytes, 4);
}

// The inverse of PutInt. Each byte is widened to unsigned before its shift, so a top byte of 0x80
// or more does not shift into the sign of an int.
int32_t IntOf(const uint8_t* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

// Being noreturn, it lets callers use it as a plain guard: the code after the check runs only with
// a good length.
[[noreturn]] void Corrupt() {
    throw EvzDocking(texts::sCorruptLayout);
}

} // namespace

// ---- Bracket checks ----

void TvzCustomDockingWriter::Open(uint8_t bracket) {
    // Each bracket is one bit, so different kinds may be open together, but the same kind cannot
    // nest. The order in which different kinds close is not checked.
    if (open_ & bracket) throw rtl::EAssertionFailed("Docking writer bracket already open");
    open_ |= bracket;
}

void TvzCustomDockingWriter::Close(uint8_t bracket) {
    if (!(open_ & bracket)) throw rtl::EAssertionFailed("Docking writer bracket not open");
    // The complement is computed as an int, hence the cast back to the width of the mask.
    open_ &= static_cast<uint8_t>(~bracket);
}

void TvzCustomDockingWriter::BeginList() {
    Open(bList);
}
void TvzCustomDockingWriter::EndList() {
    Close(bList);
}
void TvzCustomDockingWriter::BeginSites() {
    Open(bSites);
}
void TvzCustomDockingWriter::EndSites() {
    Close(bSites);
}
void TvzCustomDockingWriter::BeginSite() {
    Open(bSite);
}
void TvzCustomDockingWriter::EndSite() {
    Close(bSite);
}
void TvzCustomDockingWriter::BeginControls() {
    Open(bControls);
}
void TvzCustomDockingWriter::EndControls() {
    Close(bControls);
}
// The section name is not used here; only the pairing is recorded, and nothing goes to the stream.
void TvzCustomDockingWriter::BeginSection(const std::string&) {
    Open(bSection);
}
void TvzCustomDockingWriter::EndSection() {
    Close(bSection);
}

void TvzCustomDockingReader::Open(uint8_t bracket) {
    if (open_ & bracket) throw rtl::EAssertionFailed("Docking reader bracket already open");
    open_ |= bracket;
}

void TvzCustomDockingReader::Close(uint8_t bracket) {
    if (!(open_ & bracket)) throw rtl::EAssertionFailed("Docking reader bracket not open");
    open_ &= static_cast<uint8_t>(~bracket);
}

void TvzCustomDockingReader::BeginList() {
    Open(bList);
}
void TvzCustomDockingReader::EndList() {
    Close(bList);
}
void TvzCustomDockingReader::BeginSites() {
    Open(bSites);
}
void TvzCustomDockingReader::EndSites() {
    Close(bSites);
}
void TvzCustomDockingReader::BeginControls() {
    Open(bControls);
}
void TvzCustomDockingReader::EndControls() {
    Close(bControls);
}
void TvzCustomDockingReader::BeginSection(const std::string&) {
    Open(bSection);
}
void TvzCustomDockingReader::EndSection() {
    Close(bSection);
}

// ---- TvzBinaryDockingWriter ----

TvzBinaryDockingWriter::TvzBinaryDockingWriter(rtl::TStream& stream) : stream_(stream) {
    stream_.WriteBuffer(kMagic, kMagicSize);
    // With the magic bytes this makes a header of 10 bytes, so the first block length stands 10
    // bytes after the start.
    PutInt(stream_, kLayoutVersion);
}

void TvzBinaryDockingWriter::ReserveLength() {
    PutInt(stream_, 0);
}

// Goes back to the reserved length at `at`, fills it in and returns to the end, so the stream must
// be seekable. The length excludes its own 4 bytes: with `at` 10 and the end at 34 it is 20.
void TvzBinaryDockingWriter::PatchLength(int64_t at) {
    const int64_t end = stream_.Position();
    stream_.SetPosition(at);
    PutInt(stream_, static_cast<int32_t>(end - at - 4));
    stream_.SetPosition(end);
}

void TvzBinaryDockingWriter::EndList() {
    // The bracket check comes first, so an unmatched end throws before anything is written.
    TvzCustomDockingWriter::EndList();
    PutInt(stream_, 0);
}

void TvzBinaryDockingWriter::EndSites() {
    TvzCustomDockingWriter::EndSites();
    // Where the next site would have its length, this 0 makes the reader's BeginSite answer false.
    PutInt(stream_, 0);
}

void TvzBinaryDockingWriter::BeginSite() {
    // Throws when a site is already open, before sitePosition_ is overwritten; one position is
    // enough because sites do not nest.
    TvzCustomDockingWriter::BeginSite();
    sitePosition_ = stream_.Position();
    ReserveLength();
}

void TvzBinaryDockingWriter::EndSite() {
    TvzCustomDockingWriter::EndSite();
    PatchLength(sitePosition_);
}

void TvzBinaryDockingWriter::EndControls() {
    // An open block would otherwise count the end mark as its own content once it is patched.
    if (!blocks_.empty()) throw rtl::EAssertionFailed("Control blocks are still open");
    TvzCustomDockingWriter::EndControls();
    PutInt(stream_, 0);
}

void TvzBinaryDockingWriter::BeginControl() {
    // Control blocks may nest, so their positions form a stack and EndControl patches the
    // innermost. A block needs at least one byte of content, because a length of 0 reads as the
    // end mark.
    blocks_.push_back(stream_.Position());
    ReserveLength();
}

void TvzBinaryDockingWriter::EndControl() {
    if (blocks_.empty()) throw rtl::EAssertionFailed("No control block is open");
    const int64_t at = blocks_.back();
    blocks_.pop_back();
    PatchLength(at);
}

void TvzBinaryDockingWriter::WriteBoolean(const char*, bool value) {
    const uint8_t byte = value ? 1 : 0;
    stream_.WriteBuffer(&byte, 1);
}

void TvzBinaryDockingWriter::WriteByte(const char*, uint8_t value) {
    stream_.WriteBuffer(&value, 1);
}

void TvzBinaryDockingWriter::WriteInteger(const char*, int32_t value) {
    PutInt(stream_, value);
}

void TvzBinaryDockingWriter::WriteString(const char*, const std::string& value) {
    // The length counts bytes, not characters, and goes before the text because ReadString needs
    // it to size its buffer.
    PutInt(stream_, static_cast<int32_t>(value.size()));
    stream_.WriteString(value);
}

void TvzBinaryDockingWriter::WritePoint(const char*, ui::TPoint value) {
    PutInt(stream_, value.X);
    PutInt(stream_, value.Y);
}

void TvzBinaryDockingWriter::WriteRect(const char*, const ui::TRect& value) {
    for (int edge : {value.Left, value.Top, value.Right, value.Bottom})
        PutInt(stream_, edge);
}

void TvzBinaryDockingWriter::WriteGUID(const char*, const TGuid& value) {
    WriteGuid(stream_, value);
}

// ---- TvzBinaryDockingReader ----

TvzBinaryDockingReader::TvzBinaryDockingReader(rtl::TStream& stream) : stream_(stream) {
    char magic[kMagicSize] = {};
    if (stream_.Read(magic, kMagicSize) != kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0)
        throw EvzDocking(texts::sInvalidLayoutHeader);
    // A stream that stops inside the version gives 0 here, which the range check below refuses.
    version_ = static_cast<int>(ReadLength());
    if (version_ < 1 || version_ > kLayoutVersion) throw EvzDocking(texts::sInvalidLayoutVersion);
}

int64_t TvzBinaryDockingReader::Remaining() {
    return stream_.Size() - stream_.Position();
}

int64_t TvzBinaryDockingReader::ReadLength() {
    uint8_t bytes[4] = {};
    if (Remaining() < 4) {
        // A tail too short for a length counts as the end of the blocks. Moving to the end keeps
        // later reads from taking the leftover bytes as data.
        stream_.Seek(0, rtl::soEnd);
        return 0;
    }
    stream_.ReadBuffer(bytes, 4);
    return IntOf(bytes);
}

void TvzBinaryDockingReader::ReadExact(void* buffer, int64_t count) {
    if (count > Remaining()) Corrupt();
    stream_.ReadBuffer(buffer, count);
}

bool TvzBinaryDockingReader::BeginSite() {
    // Taken before the length is read, so SkipSite can work out the end of the block from wherever
    // reading has stopped.
    site_.position = stream_.Position();
    site_.length = ReadLength();
    if (site_.length < 0 || site_.length > Remaining()) Corrupt();
    return site_.length != 0;
}

void TvzBinaryDockingReader::SkipSite() {
    const int64_t end = site_.position + 4 + site_.length;
    // After a cut-off length the computed end lies past the stream: with 2 bytes left at 98 it is
    // 102 of 100. The stream then stays where it is.
    if (end <= stream_.Size()) stream_.SetPosition(end);
}

void TvzBinaryDockingReader::EndControls() {
    if (!blocks_.empty()) throw rtl::EAssertionFailed("Control blocks are still open");
    TvzCustomDockingReader::EndControls();
}

bool TvzBinaryDockingReader::BeginControl() {
    const int64_t position = stream_.Position();
    const int64_t length = ReadLength();
    if (length < 0 || length > Remaining()) Corrupt();
    if (!blocks_.empty()) {
        const Block& outer = blocks_.back();
        // A nested block must end within the one around it. With an outer block at 10 of length
        // 20, ending at 34, an inner one at 14 may have length 16 but not 17. An end mark must fit
        // inside too.
        if (position + 4 + length > outer.position + 4 + outer.length) Corrupt();
    }
    // Nothing is pushed for an end mark, so neither EndControl nor SkipControl may follow a false
    // answer.
    if (length == 0) return false;
    blocks_.push_back({position, length});
    return true;
}

void TvzBinaryDockingReader::SkipControl() {
    if (blocks_.empty()) throw rtl::EAssertionFailed("No control block is open");
    const Block block = blocks_.back();
    blocks_.pop_back();
    // The target was checked in BeginControl, and it holds however much of the block has been
    // read.
    stream_.SetPosition(block.position + 4 + block.length);
}

void TvzBinaryDockingReader::EndControl() {
    if (blocks_.empty()) throw rtl::EAssertionFailed("No control block is open");
    // Does not move the stream: content left unread would be taken as the next length, so such a
    // block needs SkipControl instead.
    blocks_.pop_back();
}

bool TvzBinaryDockingReader::ReadBoolean(const char* name) {
    return ReadByte(name) != 0;
}

uint8_t TvzBinaryDockingReader::ReadByte(const char*) {
    uint8_t value = 0;
    ReadExact(&value, 1);
    return value;
}

int32_t TvzBinaryDockingReader::ReadInteger(const char*) {
    uint8_t bytes[4] = {};
    ReadExact(bytes, 4);
    return IntOf(bytes);
}

std::string TvzBinaryDockingReader::ReadString(const char* name) {
    const int32_t length = ReadInteger(name);
    if (length <= 0) return {};
    // Checked before the string is allocated, so a damaged length cannot ask for more memory than
    // the stream has bytes.
    if (length > Remaining()) Corrupt();
    std::string text(static_cast<std::size_t>(length), '\0');
    stream_.ReadBuffer(text.data(), length);
    return text;
}

ui::TPoint TvzBinaryDockingReader::ReadPoint(const char* name) {
    // X is read on its own first, to match the order of WritePoint.
    const int x = ReadInteger(name);
    return {x, ReadInteger(name)};
}

ui::TRect TvzBinaryDockingReader::ReadRect(const char* name) {
    ui::TRect rect;
    rect.Left = ReadInteger(name);
    rect.Top = ReadInteger(name);
    rect.Right = ReadInteger(name);
    rect.Bottom = ReadInteger(name);
    return rect;
}

TGuid TvzBinaryDockingReader::ReadGUID(const char*) {
    TGuid guid{};
    ReadExact(guid.data(), 16);
    return guid;
}

void TvzBinaryDockingReader::Skip(int64_t count) {
    // Skipping exactly what remains is allowed and leaves the stream at its end.
    if (count > Remaining()) Corrupt();
    stream_.Seek(count, rtl::soCurrent);
}

} // namespace docking
