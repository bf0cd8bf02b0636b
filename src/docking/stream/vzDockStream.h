// The binary layout stream: writer and reader of its brackets, blocks and fields.
#pragma once

#include "docking/stream/vzDockKeys.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/messages/Types.h"

#include <cstdint>
#include <string>
#include <vector>

// The binary layout stream "VZDOCK": brackets, blocks with back-patched lengths, and the fields.
namespace docking {

// Stamped into each header by the writer. The reader accepts 1 up to this number and hands it out
// through Version(), so raising it keeps earlier streams readable while a reader built with a
// lower number refuses the new ones.
inline constexpr int kLayoutVersion = 8;

// The format-neutral side of writing: callers give each field a name, which a format may store or,
// like the binary one, ignore. An override of a bracket method has to call the base version, or
// the pairing is no longer checked.
class TvzCustomDockingWriter {
public:
    virtual ~TvzCustomDockingWriter() = default;
    void BeginList();
    virtual void EndList();
    void BeginSites();
    virtual void EndSites();
    virtual void BeginSite();
    virtual void EndSite();
    void BeginControls();
    virtual void EndControls();
    virtual void BeginControl() = 0;
    virtual void EndControl() = 0;
    void BeginSection(const std::string& name);
    void EndSection();
    virtual void WriteBoolean(const char* name, bool value) = 0;
    virtual void WriteByte(const char* name, uint8_t value) = 0;
    virtual void WriteInteger(const char* name, int32_t value) = 0;
    virtual void WriteString(const char* name, const std::string& value) = 0;
    virtual void WritePoint(const char* name, ui::TPoint value) = 0;
    virtual void WriteRect(const char* name, const ui::TRect& value) = 0;
    virtual void WriteGUID(const char* name, const TGuid& value) = 0;

protected:
    // These bits live only in open_ and are not written out, so they need not match the reader's,
    // where bControls has another value. Each must stay a single bit that fits a uint8_t.
    enum : uint8_t { bList = 1, bSites = 2, bSite = 4, bControls = 8, bSection = 16 };
    void Open(uint8_t bracket);
    void Close(uint8_t bracket);

private:
    // The brackets now open, as a union of the bits above; 0 when all are closed. Nothing checks
    // this on destruction.
    uint8_t open_ = 0;
};

// Mirrors the writer, except that a site has no end call: the caller either reads it through or
// calls SkipSite.
class TvzCustomDockingReader {
public:
    virtual ~TvzCustomDockingReader() = default;
    virtual int Version() const = 0;
    void BeginList();
    void EndList();
    void BeginSites();
    void EndSites();
    // False at the end of the sites. Sites take no part in the bracket check, so there is no bit
    // for them below.
    virtual bool BeginSite() = 0;
    virtual void SkipSite() = 0;
    void BeginControls();
    virtual void EndControls();
    virtual bool BeginControl() = 0;
    // Ends the block as EndControl does, but also moves to its end; call one of the two for each
    // BeginControl that answered true.
    virtual void SkipControl() = 0;
    virtual void EndControl() = 0;
    void BeginSection(const std::string& name);
    void EndSection();
    virtual bool ReadBoolean(const char* name) = 0;
    virtual uint8_t ReadByte(const char* name) = 0;
    virtual int32_t ReadInteger(const char* name) = 0;
    virtual std::string ReadString(const char* name) = 0;
    virtual ui::TPoint ReadPoint(const char* name) = 0;
    virtual ui::TRect ReadRect(const char* name) = 0;
    virtual TGuid ReadGUID(const char* name) = 0;
    virtual void Skip(int64_t count) = 0;

protected:
    enum : uint8_t { bList = 1, bSites = 2, bControls = 4, bSection = 8 };
    void Open(uint8_t bracket);
    void Close(uint8_t bracket);

private:
    uint8_t open_ = 0;
};

// Writes the header where the stream stands, then the fields little-endian.
class TvzBinaryDockingWriter : public TvzCustomDockingWriter {
public:
    // Keeps a reference and does not own the stream, which must outlive the writer. Writing starts
    // at once with the header.
    explicit TvzBinaryDockingWriter(rtl::TStream& stream);
    void EndList() override;
    void EndSites() override;
    void BeginSite() override;
    void EndSite() override;
    void EndControls() override;
    void BeginControl() override;
    void EndControl() override;
    void WriteBoolean(const char* name, bool value) override;
    void WriteByte(const char* name, uint8_t value) override;
    void WriteInteger(const char* name, int32_t value) override;
    void WriteString(const char* name, const std::string& value) override;
    void WritePoint(const char* name, ui::TPoint value) override;
    void WriteRect(const char* name, const ui::TRect& value) override;
    void WriteGUID(const char* name, const TGuid& value) override;

private:
    void ReserveLength();
    void PatchLength(int64_t at);

    rtl::TStream& stream_;
    // Where the length of the open site is reserved; -1 until the first site begins.
    int64_t sitePosition_ = -1;
    // Reserved length positions of the open control blocks, innermost last.
    std::vector<int64_t> blocks_;
};

// Checks the header where the stream stands. A block or string whose length is negative or runs past
// what the stream holds is a corrupt stream (EvzDocking), never a jump or a huge allocation.
class TvzBinaryDockingReader : public TvzCustomDockingReader {
public:
    // Throws EvzDocking on a wrong header, so a constructed reader always has a version in the
    // accepted range.
    explicit TvzBinaryDockingReader(rtl::TStream& stream);
    int Version() const override { return version_; }
    bool BeginSite() override;
    void SkipSite() override;
    void EndControls() override;
    bool BeginControl() override;
    void SkipControl() override;
    void EndControl() override;
    bool ReadBoolean(const char* name) override;
    uint8_t ReadByte(const char* name) override;
    int32_t ReadInteger(const char* name) override;
    std::string ReadString(const char* name) override;
    ui::TPoint ReadPoint(const char* name) override;
    ui::TRect ReadRect(const char* name) override;
    TGuid ReadGUID(const char* name) override;
    void Skip(int64_t count) override;

private:
    // `position` is that of the length field, not of the content, so a block ends at position + 4
    // + length.
    struct Block {
        int64_t position;
        int64_t length;
    };
    int64_t Remaining();
    // A block length read where the stream stands; 0 when fewer than 4 bytes remain.
    int64_t ReadLength();
    // Throws EvzDocking rather than returning fewer bytes than asked for.
    void ReadExact(void* buffer, int64_t count);

    rtl::TStream& stream_;
    int version_ = 0;
    // The site last begun, kept for SkipSite; the next BeginSite replaces it.
    Block site_{-1, 0};
    // The control blocks being read, innermost last; the last one bounds any block begun inside
    // it.
    std::vector<Block> blocks_;
};

} // namespace docking
