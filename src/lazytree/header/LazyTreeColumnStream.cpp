/*
 * Saves the header with its columns to a stream and reads it back, including older layouts. The
 * data is a plain run of 32-bit fields and raw text without tags, so reading must follow the order
 * of writing exactly, and version checks decide which fields are there. The header's methods call
 * those of the columns in the middle of their own work. Loading fills most fields directly while
 * loading_ is set; sizes and notifications follow once everything has been read.
 */
#include "lazytree/header/LazyTreeColumns.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace lazytree {

namespace {

void WriteInt(rtl::TStream& stream, int32_t value) {
    stream.WriteBuffer(&value, sizeof value); // little-endian on every target
}

int32_t ReadInt(rtl::TStream& stream) {
    int32_t value = 0;
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

// Enumerations take a whole field, of which only the low byte counts.
int ReadEnum(rtl::TStream& stream) {
    return ReadInt(stream) & 0xFF;
}

int64_t Remaining(rtl::TStream& stream) {
    return stream.Size() - stream.Position();
}

// A count read from the stream that cannot be more than the stream still holds of `unit` bytes each.
int32_t ReadCount(rtl::TStream& stream, int64_t unit) {
    const int32_t count = ReadInt(stream);
    // The check comes before memory is reserved for the count. With 100 bytes left and units of 2,
    // at most 50 passes; a negative count would turn into a huge size when converted.
    if (count < 0 || count > Remaining(stream) / unit) throw rtl::EStreamError("Stream read error");
    return count;
}

// The length counts UTF-16 units, not bytes, and no terminator is written: a text of two units
// takes 4 + 4 = 8 bytes.
void WriteText(rtl::TStream& stream, const std::u16string& text) {
    WriteInt(stream, static_cast<int32_t>(text.size()));
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size() * sizeof(char16_t)));
}

std::u16string ReadText(rtl::TStream& stream) {
    std::u16string text(static_cast<std::size_t>(ReadCount(stream, sizeof(char16_t))), u'\0');
    stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size() * sizeof(char16_t)));
    return text;
}

// Option bits of older streams: version 2 had no bits 8-15; versions 0 and 1 lacked bit 4 and had
// the bits from 15 one place lower.
uint32_t ConvertOptions(uint32_t value, int version) {
    if (version == 2) return value & 0xFFFF00FFu;
    // Bits 0-3 stay, bits 4-6 move up one place, bits 7-14 are dropped and those from 15 move up
    // one: 0x8011 becomes 0x10021. Streams without a version arrive here as -1 and are treated the
    // same way.
    if (version <= 1) return (((value >> 4) << 5) & 0xFF) | (value & 0xF) | ((value >> 15) << 16);
    return value;
}

template <class E, std::size_t Size>
uint32_t OptionBits(const rtl::Set<E, Size>& options, E last) {
    // An option's ordinal is its bit in the stream, so reordering the enumeration would change the
    // meaning of saved data. The last ordinal must stay below 32.
    uint32_t bits = 0;
    for (int bit = 0; bit <= last; ++bit)
        if (options.Contains(static_cast<E>(bit))) bits |= 1u << bit;
    return bits;
}

template <class TOptions, class E>
TOptions OptionsFromBits(uint32_t bits, E last) {
    // Bits above the last known option are ignored.
    TOptions options;
    for (int bit = 0; bit <= last; ++bit)
        if (bits & (1u << bit)) options.Include(static_cast<E>(bit));
    return options;
}

// The smallest column record: the two empty texts and ten more fields.
constexpr int64_t kMinimumRecord = 12 * 4;

} // namespace

// Writes the count, one record for each column, the display order as column indexes, and the
// default width. The last width is not saved; loading sets it equal to the width.
void TLazyTreeColumns::SaveToStream(rtl::TStream& stream) const {
    WriteInt(stream, Count());
    for (const auto& column : items_) {
        const TColumnLook& look = column->look_;
        WriteText(stream, look.Text);
        WriteText(stream, look.Hint);
        for (int32_t value : {column->width_, column->minWidth_, column->maxWidth_, look.Style,
                              look.ImageIndex, look.Layout, look.Margin, look.Spacing, look.BiDiMode})
            WriteInt(stream, value);
        WriteInt(stream, static_cast<int32_t>(OptionBits(column->options_, coUseCaptionAlignment)));
        WriteInt(stream, look.Tag);
        WriteInt(stream, look.Alignment);
        WriteInt(stream, look.Color);
        // This field exists only with the option, so a reader must have the options before it
        // knows whether to expect it.
        if (column->options_.Contains(coUseCaptionAlignment)) WriteInt(stream, look.CaptionAlignment);
    }
    for (TColumnIndex index : positions_)
        WriteInt(stream, index);
    WriteInt(stream, kDefaultWidth);
}

// A negative count means that the count is still in the stream. The oldest layout begins with it,
// so there the header has already read it and passes it in.
void TLazyTreeColumns::LoadFromStream(rtl::TStream& stream, int version, int32_t count) {
    Clear();
    if (count < 0)
        count = ReadCount(stream, kMinimumRecord);
    else if (count > Remaining(stream) / kMinimumRecord)
        throw rtl::EStreamError("Stream read error");
    for (int32_t i = 0; i < count; ++i) {
        TLazyTreeColumn& column = Add();
        TColumnLook& look = column.look_;
        look.Text = ReadText(stream);
        look.Hint = ReadText(stream);
        // Set directly rather than through SetWidth, because the limits that belong to it are only
        // read next.
        column.width_ = column.lastWidth_ = ReadInt(stream);
        column.minWidth_ = ReadInt(stream);
        column.maxWidth_ = ReadInt(stream);
        look.Style = ReadEnum(stream);
        look.ImageIndex = ReadInt(stream);
        look.Layout = ReadEnum(stream);
        look.Margin = ReadInt(stream);
        look.Spacing = ReadInt(stream);
        look.BiDiMode = ReadEnum(stream);
        column.options_ = OptionsFromBits<TVTColumnOptions>(
            ConvertOptions(static_cast<uint32_t>(ReadInt(stream)), version), coUseCaptionAlignment);
        // Tag and alignment came with version 1, the colour with version 2 and the caption
        // alignment with version 6. In older streams the fields keep what Add gave them.
        if (version > 0) {
            look.Tag = ReadInt(stream);
            look.Alignment = ReadEnum(stream);
        }
        if (version > 1) look.Color = ReadInt(stream);
        if (version > 5 && column.options_.Contains(coUseCaptionAlignment))
            look.CaptionAlignment = ReadEnum(stream);
    }
    // The order is taken only when it is whole: a permutation of the columns read.
    std::vector<TColumnIndex> positions(static_cast<std::size_t>(count));
    std::vector<bool> seen(static_cast<std::size_t>(count));
    for (TColumnIndex& index : positions) {
        index = ReadInt(stream);
        // As many entries as columns, each valid and none repeated, must form a permutation: 2, 0,
        // 1 passes, while 0, 0, 1 fails. UpdatePositions relies on this when it looks columns up
        // by these entries.
        if (!IsValidColumn(index) || seen[static_cast<std::size_t>(index)])
            throw rtl::EStreamError("Stream read error");
        seen[static_cast<std::size_t>(index)] = true;
    }
    positions_ = std::move(positions);
    // The value is dropped, but it must be read so that the header's next field starts in the
    // right place.
    if (version > 4) ReadInt(stream); // the default width is fixed
    UpdatePositions();
}

// ---- The header ----

void TVTHeader::SaveToStream(rtl::TStream& stream) const {
    // No column count is negative, so the first field tells a versioned stream from one that
    // starts with the count.
    WriteInt(stream, -1); // a versioned stream
    WriteInt(stream, kStreamVersion);
    columns_.SaveToStream(stream);
    for (int32_t value :
         {autoSizeIndex_, static_cast<int32_t>(background_), height_,
          static_cast<int32_t>(OptionBits(options_, hoHeightDblClickResize)), static_cast<int32_t>(style_)})
        WriteInt(stream, value);
    WriteInt(stream, static_cast<int32_t>(font_.Color()));
    WriteInt(stream, font_.Height());
    // The font name is stored in single bytes, unlike the column texts, and is read back with a
    // unit of 1.
    WriteInt(stream, static_cast<int32_t>(font_.Name().size()));
    stream.WriteBuffer(font_.Name().data(), static_cast<int64_t>(font_.Name().size()));
    WriteInt(stream, font_.Pitch());
    WriteInt(stream, static_cast<int32_t>(OptionBits(font_.Style(), ui::fsStrikeOut)));
    for (int32_t value : {columns_.MainColumn(), columns_.SortColumn(), static_cast<int32_t>(sortDirection_),
                          static_cast<int32_t>(parentFont_), maxHeight_, minHeight_, defaultHeight_,
                          constraints_.MaxHeightPercent(), constraints_.MaxWidthPercent(),
                          constraints_.MinHeightPercent(), constraints_.MinWidthPercent()})
        WriteInt(stream, value);
}

void TVTHeader::LoadFromStream(rtl::TStream& stream) {
    // While this is set, RescaleHeader returns at once and a column's SetWidth starts no
    // auto-sizing. The guard lowers it even when a read throws.
    loading_ = true;
    TScopeExit done([this] { loading_ = false; });
    // The old options are cleared so that they have no effect while the new columns are built.
    options_ = {};
    const int32_t first = ReadInt(stream);
    int version = -1;
    if (first < 0) {
        version = ReadInt(stream);
        // The layout of a newer version is unknown, so reading stops before any column is touched.
        if (version > kStreamVersion) throw rtl::EStreamError("Stream read error");
        columns_.LoadFromStream(stream, version);
    } else {
        columns_.LoadFromStream(stream, version, first);
    }
    autoSizeIndex_ = ReadInt(stream);
    background_ = static_cast<ui::TColor>(ReadInt(stream));
    // Height and options are only held here. They are applied at the end, after the height limits
    // and the columns have been read.
    const int height = ReadInt(stream);
    const uint32_t options = static_cast<uint32_t>(ReadInt(stream));
    // A value above hsXPStyle becomes hsXPStyle, so the cast gets nothing beyond it.
    style_ = static_cast<TVTHeaderStyle>(std::min(ReadEnum(stream), static_cast<int>(hsXPStyle)));
    font_.SetColor(static_cast<ui::TColor>(ReadInt(stream)));
    font_.SetHeight(ReadInt(stream));
    std::string name(static_cast<std::size_t>(ReadCount(stream, 1)), '\0');
    stream.ReadBuffer(name.data(), static_cast<int64_t>(name.size()));
    font_.SetName(name);
    font_.SetPitch(
        static_cast<ui::TFontPitch>(std::min(ReadInt(stream) & 0x7F, static_cast<int>(ui::fpFixed))));
    font_.SetStyle(
        OptionsFromBits<ui::TFontStyles>(static_cast<uint32_t>(ReadEnum(stream)), ui::fsStrikeOut));
    if (version > 0) {
        columns_.SetMainColumn(ReadInt(stream));
        columns_.SetSortColumn(ReadInt(stream));
        sortDirection_ = ReadEnum(stream) == sdDescending ? sdDescending : sdAscending;
    }
    // Streams before version 5 end here, and the header keeps its present limits and constraints.
    if (version > 4) {
        parentFont_ = ReadEnum(stream) != 0;
        maxHeight_ = ReadInt(stream);
        minHeight_ = ReadInt(stream);
        defaultHeight_ = ReadInt(stream);
        constraints_.SetMaxHeightPercent(ReadInt(stream));
        constraints_.SetMaxWidthPercent(ReadInt(stream));
        constraints_.SetMinHeightPercent(ReadInt(stream));
        constraints_.SetMinWidthPercent(ReadInt(stream));
    }
    // Indexes from the stream are trusted only within the columns read.
    const int last = columns_.Count() - 1;
    // With three columns, a main column of 5 falls back to 0, while a sort column of 5 becomes
    // NoColumn, because sorting can do without a column.
    if (columns_.MainColumn() > last || columns_.MainColumn() < NoColumn)
        columns_.SetMainColumn(last >= 0 ? 0 : NoColumn);
    if (columns_.SortColumn() > last || columns_.SortColumn() < NoColumn) columns_.SetSortColumn(NoColumn);
    SetOptions(OptionsFromBits<TVTHeaderOptions>(options, hoHeightDblClickResize));
    SetHeight(height);
    // Lowered by hand, since the guard would do so only after the calls below, which need the
    // header in its normal state.
    loading_ = false;
    if (options_.Contains(hoAutoResize)) AutoSizeColumns();
    Changed(true);
    // Every column came with a width of its own: what depends on the widths follows each.
    for (TColumnIndex column = 0; column < columns_.Count(); ++column)
        ColumnResized(column);
}

} // namespace lazytree
