/*
 * Checks how a store lays typed fields out in one flat record buffer and how values pass into and
 * out of it. A test builds a TestStore from field definitions, wraps a record in a Buffer, writes
 * through the variant, external or blob calls and reads the result back. Strings, variants and
 * blobs live outside the record, which holds pointers to them, so those tests call
 * CreateComplexFields before writing and release the references at the end. The rest covers field
 * name lookup, reference counts, edit and cancel, bookmark order and the decimal text helpers that
 * the values rely on.
 */
#include "dataaccess/MemDataTesting.h"
#include "dataaccess/Owned.h"

#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uMarshal.h"
#include "dataaccess/store/uSharedObject.h"
#include "dataaccess/store/uStringHeap.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dataaccess {
namespace {

using testing::Buffer;
using testing::Calculated;
using testing::FieldDef;
using ::testing::HasSubstr;
using testing::TestStore;

// Fetches the pointer stored in the record at the field's offset, without touching its reference
// count. The cast is unchecked, so T must match the field: char for ANSI strings and bytes,
// char16_t for wide strings, TVariantObject or TBlob for the shared objects. An empty slot gives
// null.
template <class T>
T* Slot(TData& data, void* record, int fieldNo) {
    return static_cast<T*>(
        Marshal::LoadPointer(static_cast<uint8_t*>(record) + data.FieldByNo(fieldNo).RecordOffset));
}

// ---- Layout

TEST(RecordLayoutTest, OffsetsNullBytesAndOddRecordSize) {
    // A takes bytes 0..3. W needs (2 + 1) * 2 = 6 bytes with its terminator, so B lands at 10 and
    // the data ends at 11. Three null bytes make 14, which is raised to the odd size 15.
    TestStore store({{"A", dtInt32}, {"W", dtWideString, 2}, {"B", dtInt8}});
    EXPECT_EQ(store.FieldByNo(1).RecordOffset, 0);
    EXPECT_EQ(store.FieldByNo(2).RecordOffset, 4);
    EXPECT_EQ(store.FieldByNo(2).ByteSize, 6u);
    EXPECT_EQ(store.FieldByNo(3).RecordOffset, 10);
    EXPECT_EQ(store.DataSize(), 11);
    EXPECT_EQ(store.RecordSize(), 15);
    Buffer record(store);
    for (int fieldNo = 1; fieldNo <= 3; ++fieldNo) {
        // The null byte of field n sits at DataSize() + n - 1, here 10 + n. The value 1 means
        // null, and a new buffer starts with the fields null.
        EXPECT_EQ(static_cast<uint8_t*>(record.get())[10 + fieldNo], 1) << fieldNo; // bytes 11..13
        store.SetFieldNull(fieldNo, record, false);
        EXPECT_EQ(static_cast<uint8_t*>(record.get())[10 + fieldNo], 0) << fieldNo;
    }

    // An ANSI string of length 4 takes 5 bytes with its terminator, so the data size is 4 + 5 = 9.
    TestStore second({{"A", dtInt32}, {"S", dtString, 4}});
    EXPECT_EQ(second.FieldByNo(2).ByteSize, 5u);
    EXPECT_EQ(second.DataSize(), 9);
    EXPECT_EQ(second.RecordSize(), 11); // 9 + 2 null bytes is already odd
}

TEST(RecordLayoutTest, WideStringsStartAtEvenOffsets) {
    // B ends at offset 1, so one padding byte moves W to 2. W takes (3 + 1) * 2 = 8 bytes, the
    // data ends at 10, and two null bytes give 12, made odd as 13.
    TestStore store({{"B", dtInt8}, {"W", dtWideString, 3}});
    EXPECT_EQ(store.FieldByNo(2).RecordOffset, 2);
    EXPECT_EQ(store.DataSize(), 10);
    EXPECT_EQ(store.RecordSize(), 13);
}

TEST(RecordLayoutTest, CalculatedFieldsLandAfterTheRecord) {
    // Calculated fields are skipped when the data part is laid out, so B follows A directly
    // although C is defined between them. They still get null bytes in the main record, which is
    // why four are counted.
    TestStore store(
        {{"A", dtInt32}, Calculated("C", dtInt32), {"B", dtInt16}, Calculated("W", dtWideString, 1)});
    EXPECT_EQ(store.FieldByNo(1).RecordOffset, 0);
    EXPECT_EQ(store.FieldByNo(3).RecordOffset, 4);
    EXPECT_EQ(store.DataSize(), 6);
    EXPECT_EQ(store.RecordSize(), 11); // 6 + 4 null bytes, made odd
    EXPECT_EQ(store.FieldByNo(2).RecordOffset, store.RecordSize());
    // The wide field would start at 15, an odd absolute offset.
    EXPECT_EQ(store.FieldByNo(4).RecordOffset, 16);
    // C fills 11..14, byte 15 is padding and W takes 16..19. The calculated part therefore runs
    // from 11 to 20, which is 9 bytes with the padding included.
    EXPECT_EQ(store.CalcDataSize(), 9);
    EXPECT_EQ(store.CalcRecordSize(), 9);
}

TEST(RecordLayoutTest, ComplexSlotsAreReferences) {
    // Whatever the length of its value, a memo or heap string takes one reference in the record,
    // so the offsets are plain multiples of kReferenceSize.
    TestStore store({{"M", dtMemo}, {"S", dtExtString}, {"I", dtInt32}});
    EXPECT_EQ(store.FieldByNo(2).RecordOffset, static_cast<int>(kReferenceSize));
    EXPECT_EQ(store.FieldByNo(3).RecordOffset, static_cast<int>(2 * kReferenceSize));
    EXPECT_TRUE(store.HasComplexFields());
}

TEST(RecordLayoutTest, SizesAreNotLimitedTo16Bits) {
    // With the terminator the string takes 65536 bytes, a size that would wrap to 0 in a 16-bit
    // variable and put both fields at offset 0.
    TestStore store({{"S", dtString, 65535}, {"I", dtInt32}});
    EXPECT_EQ(store.FieldByNo(1).ByteSize, 65536u);
    EXPECT_EQ(store.FieldByNo(2).RecordOffset, 65536);
    Buffer record(store);
    // The integer is written first on purpose: if the 70000 characters were not cut to 65535, they
    // would run over the neighbour and the 7 would not survive.
    store.WriteFieldAsVariant(2, record, 7);
    store.WriteFieldAsVariant(1, record, std::string(70000, 'x'));
    EXPECT_EQ(store.ReadFieldAsVariant(1, record).AsString().size(), 65535u);
    EXPECT_EQ(store.ReadFieldAsVariant(2, record), rtl::Variant(7));
}

TEST(RecordLayoutTest, NamesBecomeUnique) {
    // Names are settled in field order. The second and third ID become ID_1 and ID_2, so the field
    // that was defined as ID_1 finds its name taken and gets a suffix of its own, ID_1_1.
    TestStore store({{"ID", dtInt32}, {"ID", dtInt32}, {"ID", dtInt32}, {"ID_1", dtInt32}});
    std::vector<std::string> names;
    for (const auto& field : store.Fields())
        names.push_back(field->FieldName);
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "ID_1", "ID_2", "ID_1_1"}));

    // Names that differ in case alone count as duplicates, yet the renamed field keeps its own
    // spelling: NAME becomes NAME_1, not name_1.
    TestStore mixed({{"name", dtInt32}, {"X", dtInt32}, {"NAME", dtInt32}, {"x", dtInt32}});
    names.clear();
    for (const auto& field : mixed.Fields())
        names.push_back(field->FieldName);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "X", "NAME_1", "x_1"}));
}

TEST(RecordLayoutTest, FindingFields) {
    TestStore store({{"Name", dtInt32}});
    // There are two ways to look up a name. FindFieldDesc ignores case and reports a missing field
    // with null, while FieldDescByName throws, for callers that can't go on without the field.
    EXPECT_EQ(store.FindFieldDesc("NAME"), &store.FieldByNo(1));
    EXPECT_EQ(store.FindFieldDesc("X"), nullptr);
    try {
        store.FieldDescByName("X");
        FAIL();
    } catch (const data::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field X not found");
    }
}

TEST(RecordLayoutTest, ChildFieldsAreFoundAfterTopLevelOnes) {
    TFieldDescs fields;
    // Adds a descriptor to the list and hands back a reference to it. These references are
    // compared after later additions, so descriptors must keep their address while the list grows.
    const auto add = [&](const char* name, const char* serverName, TFieldDesc* owner) -> TFieldDesc& {
        TFieldDesc& field = fields.Add(TFieldDesc::Create());
        field.FieldName = name;
        field.ServerName = serverName;
        field.OwnerField = owner;
        return field;
    };
    TFieldDesc& address = add("ADDR", "ADDR", nullptr);
    TFieldDesc& city = add("CITY", "ADDR.CITY", &address);
    // With no top-level field of that name, a child is found by its short name as well as by its
    // full server name, in both cases without regard to case.
    EXPECT_EQ(fields.FindField("city"), &city);
    EXPECT_EQ(fields.FindField("addr.city"), &city);
    // The top-level field is added last and still wins for the short name, so list order does not
    // decide between it and a child. The child stays reachable through its full name.
    TFieldDesc& topCity = add("City", "CITY", nullptr);
    EXPECT_EQ(fields.FindField("CITY"), &topCity);
    EXPECT_EQ(fields.FindField("ADDR.CITY"), &city);
    EXPECT_EQ(fields.FindField("ADDR.STREET"), nullptr);
    // Three fields were added and Items counts from zero, so 3 is the first index out of range.
    // Field numbers, in contrast, start at one.
    EXPECT_THROW(fields.Items(3), rtl::EListError);
}

// ---- Values

// The field's type and length, not a whole definition: a static table of strings here trips a
// false warning of the optimizer.
struct RoundTrip {
    const char* name;
    uint16_t type;
    // The length passed to the field definition, counted in characters for text. It is 0 in rows
    // whose type is used without a declared length.
    uint32_t length;
    rtl::Variant value;
};

// Builds the array of small integers in which byte fields take and return their value as a
// variant, one element for each byte.
rtl::Variant Bytes(std::initializer_list<int> bytes) {
    rtl::VariantArray items;
    for (int b : bytes)
        items.emplace_back(b);
    return rtl::Variant(items);
}

// Must stay above kRoundTrips: both are set up at run time in the order of their definition, and
// two rows of the table copy this value. The leap day and the 250 milliseconds make lost days or
// fractions show.
const rtl::TDateTime kStamp = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 30, 250);

// Several rows sit at an edge. 200 doesn't fit a signed byte, so Int8 with length 2 has to use
// both bytes. -9007199254740993 is -(2^53 + 1), which a double can't hold, so Int64 must not pass
// through one. The blob has a zero byte inside, 4000000000 is beyond a signed 32-bit integer, and
// the decimal text must keep its trailing zeros.
const RoundTrip kRoundTrips[] = {
    {"String", dtString, 10, rtl::Variant("abc")},
    {"Int8", dtInt8, 1, rtl::Variant(-5)},
    {"Int8InTwoBytes", dtInt8, 2, rtl::Variant(200)},
    {"Int16", dtInt16, 0, rtl::Variant(-300)},
    {"Int32", dtInt32, 0, rtl::Variant(-123456)},
    {"Float", dtFloat, 0, rtl::Variant(1.25)},
    {"Date", dtDate, 0, rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 2, 29))},
    {"Time", dtTime, 0, rtl::Variant::FromDateTime(rtl::EncodeTime(13, 45, 30, 500))},
    {"DateTime", dtDateTime, 0, rtl::Variant::FromDateTime(kStamp)},
    {"UInt16", dtUInt16, 0, rtl::Variant(65535)},
    {"Boolean", dtBoolean, 0, rtl::Variant(true)},
    {"Int64", dtInt64, 0, rtl::Variant(int64_t{-9007199254740993})},
    {"Currency", dtCurrency, 0, rtl::Variant(2.5)},
    {"Blob", dtBlob, 0, rtl::Variant(std::string("bin\0ary", 7))},
    {"Memo", dtMemo, 0, rtl::Variant("memo text")},
    {"Variant", dtVariant, 0, rtl::Variant(u"any")},
    {"ExtString", dtExtString, 0, rtl::Variant("on the heap")},
    {"Bytes", dtBytes, 3, Bytes({1, 2, 255})},
    {"VarBytes", dtVarBytes, 5, Bytes({4, 5})},
    {"ExtVarBytes", dtExtVarBytes, 0, Bytes({6, 7, 8, 9})},
    {"UInt32", dtUInt32, 0, rtl::Variant(uint32_t{4000000000u})},
    {"WideString", dtWideString, 10, rtl::Variant(u"wide é")},
    {"ExtWideString", dtExtWideString, 0, rtl::Variant(u"heap 😀")},
    {"BCD", dtBCD, 0, rtl::Variant(12.3456)},
    {"FMTBCD", dtFMTBCD, 0, rtl::Variant("-123.4500")},
    {"Guid", dtGuid, 38, rtl::Variant("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
    {"WideMemo", dtWideMemo, 0, rtl::Variant(u"wide memo 😀")},
    {"SQLTimeStamp", dtSQLTimeStamp, 0, rtl::Variant::FromDateTime(kStamp)},
};

class ValueRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ValueRoundTripTest, WritesAndReadsBack) {
    const RoundTrip& c = GetParam();
    // ID comes first so that the tested field has neither offset 0 nor number 1, and a mix-up of
    // fields would be noticed.
    TestStore store({{"ID", dtInt32}, {"F", c.type, c.length}});
    Buffer record(store);
    // Needed before the write, because blob and variant fields store into an object that their
    // slot must already point to. Rows whose value lies in the record itself go through the same
    // call, which lets one body serve the whole table.
    store.CreateComplexFields(record, true);
    EXPECT_TRUE(store.IsFieldNull(2, record));
    EXPECT_TRUE(store.ReadFieldAsVariant(2, record).IsNull());
    store.WriteFieldAsVariant(2, record, c.value);
    EXPECT_FALSE(store.IsFieldNull(2, record));
    EXPECT_EQ(store.ReadFieldAsVariant(2, record), c.value);
    // Writing a null variant has to set the null byte again after a real value was stored.
    store.WriteFieldAsVariant(2, record, rtl::Variant::Null());
    EXPECT_TRUE(store.IsFieldNull(2, record));
    store.FreeComplexFields(record, true);
}

// The lambda turns the row name into part of the test name, so row names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, ValueRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldValueTest, ExternalFormsRoundTrip) {
    TestStore store({{"S", dtString, 5},
                     {"W", dtWideString, 3},
                     {"D", dtDate},
                     {"T", dtTime},
                     {"DT", dtDateTime},
                     {"U", dtUInt32},
                     {"H", dtExtString},
                     {"B", dtExtVarBytes}});
    Buffer record(store);
    store.CreateComplexFields(record, true);
    // Both texts are one or two characters too long for their fields and are cut to the declared
    // length, 5 characters and 3 wide characters, without an error.
    store.WriteFieldByNo(1, record, "toolong");
    store.WriteFieldByNo(2, record, u"abcd");
    const int32_t day = 738945; // 2024-02-29
    store.WriteFieldByNo(3, record, &day);
    // A time is a signed duration in days, past 24 hours too.
    const double duration = -(838.0 + 59.0 / 60 + 59.0 / 3600) / 24;
    store.WriteFieldByNo(4, record, &duration);
    // The external form of a date and time is a double with milliseconds: whole days times
    // 86400000 plus the time of day. 43200000 is half a day, hence the + 0.5 when the value is
    // read back.
    const double stamp = 738945.0 * 86400000 + 43200000;
    store.WriteFieldByNo(5, record, &stamp);
    // The value is above 2147483647, so it would come back negative if it passed through a signed
    // 32-bit integer.
    const uint64_t big = 4000000000u;
    store.WriteFieldByNo(6, record, &big);
    store.WriteFieldByNo(7, record, "heap");
    // Variable byte fields start with a two-byte length, low byte first. Here 3, 0 announces three
    // data bytes, and the same five bytes must come back on reading.
    const uint8_t bytes[] = {3, 0, 'a', 'b', 'c'};
    store.WriteFieldByNo(8, record, bytes);

    EXPECT_EQ(store.ReadFieldAsVariant(1, record), rtl::Variant("toolo"));
    EXPECT_EQ(store.ReadFieldAsVariant(2, record), rtl::Variant(u"abc"));
    EXPECT_EQ(store.ReadFieldAsVariant(3, record).AsDateTime(), rtl::EncodeDate(2024, 2, 29));
    EXPECT_EQ(store.ReadFieldAsVariant(4, record).AsDateTime(), duration);
    EXPECT_EQ(store.ReadFieldAsVariant(5, record).AsDateTime(), rtl::EncodeDate(2024, 2, 29) + 0.5);
    EXPECT_EQ(store.ReadFieldAsVariant(6, record), rtl::Variant(big));

    // Starts as true so that the check after the first read proves that the call sets it.
    bool isNull = true;
    char text[8] = {};
    store.ReadFieldByNo(1, record, isNull, text, sizeof text);
    EXPECT_FALSE(isNull);
    EXPECT_STREQ(text, "toolo");
    int32_t dayOut = 0;
    store.ReadFieldByNo(3, record, isNull, &dayOut, sizeof dayOut);
    EXPECT_EQ(dayOut, day);
    double durationOut = 0;
    store.ReadFieldByNo(4, record, isNull, &durationOut, sizeof durationOut);
    EXPECT_EQ(durationOut, duration);
    double stampOut = 0;
    store.ReadFieldByNo(5, record, isNull, &stampOut, sizeof stampOut);
    EXPECT_EQ(stampOut, stamp);
    uint64_t bigOut = 0;
    store.ReadFieldByNo(6, record, isNull, &bigOut, sizeof bigOut);
    EXPECT_EQ(bigOut, big);
    char heap[8] = {};
    store.ReadFieldByNo(7, record, isNull, heap, sizeof heap);
    EXPECT_STREQ(heap, "heap");
    uint8_t bytesOut[5] = {};
    store.ReadFieldByNo(8, record, isNull, bytesOut, sizeof bytesOut);
    EXPECT_EQ(std::memcmp(bytesOut, bytes, 5), 0);

    // A null source pointer stores null. The read that follows may then pass no buffer at all,
    // because the null state is the one result it wants.
    store.WriteFieldByNo(7, record, nullptr);
    store.ReadFieldByNo(7, record, isNull, nullptr, 0);
    EXPECT_TRUE(isNull);
    store.FreeComplexFields(record, true);
}

// A value held outside the record is as long as it arrived, whatever its column declared: its
// external size says so, and a reader's shorter buffer gets a cut, terminated value, never more.
TEST(FieldValueTest, HeapValuesLongerThanTheReadersBufferAreCut) {
    TestStore store({{"H", dtExtString, 4}, {"W", dtExtWideString, 4}, {"B", dtExtVarBytes, 4}});
    Buffer record(store);
    store.CreateComplexFields(record, true);
    store.WriteFieldByNo(1, record,
                         "abcd\xC3\xA9"
                         "fgh"); // "é" straddles the cut below
    store.WriteFieldByNo(2, record, u"ab\U0001F600cd");
    const uint8_t bytes[] = {6, 0, 1, 2, 3, 4, 5, 6};
    store.WriteFieldByNo(3, record, bytes);
    // External sizes include what surrounds the data: 4 + 2 + 3 text bytes and a terminator make
    // 10, six UTF-16 units and a terminator make 14 bytes, and six data bytes after the two-byte
    // length make 8.
    EXPECT_EQ(store.ExternalSize(1, record), 10u);
    EXPECT_EQ(store.ExternalSize(2, record), 14u);
    EXPECT_EQ(store.ExternalSize(3, record), 8u);

    bool isNull = true;
    std::vector<char> text(7, 'x');
    text.push_back('!'); // past the capacity given: never written
    // Six bytes leave room for five and the terminator. The fifth would be the first half of é, so
    // the cut moves back to "abcd".
    store.ReadFieldByNo(1, record, isNull, text.data(), 6);
    EXPECT_STREQ(text.data(), "abcd");
    EXPECT_EQ(text.back(), '!');
    char16_t wide[5] = {u'x', u'x', u'x', u'x', u'!'};
    // Room for three units and the terminator. The third unit would be the first half of the
    // surrogate pair, so two remain.
    store.ReadFieldByNo(2, record, isNull, wide, 4 * sizeof(char16_t));
    EXPECT_EQ(std::u16string(wide), u"ab"); // the pair is not split
    EXPECT_EQ(wide[4], u'!');
    uint8_t bytesOut[7] = {0, 0, 0, 0, 0, 0, 0xEE};
    // Two of the six bytes go to the length, which leaves four for data. The length is rewritten
    // to 4 so that it describes what was delivered, not the stored 6.
    store.ReadFieldByNo(3, record, isNull, bytesOut, 6);
    EXPECT_EQ(std::vector<uint8_t>(bytesOut, bytesOut + 7), (std::vector<uint8_t>{4, 0, 1, 2, 3, 4, 0xEE}));

    // A buffer of ExternalSize bytes is enough for the whole value, so a reader can ask for the
    // size first and then read without a cut.
    std::vector<char> whole(store.ExternalSize(1, record));
    store.ReadFieldByNo(1, record, isNull, whole.data(), whole.size());
    EXPECT_STREQ(whole.data(), "abcd\xC3\xA9"
                               "fgh");
    store.FreeComplexFields(record, true);
}

TEST(FieldValueTest, EmptyStringsAreNullUnlessEnabled) {
    TestStore store({{"H", dtExtString}, {"S", dtString, 4}, {"W", dtExtWideString}});
    Buffer record(store);
    store.CreateComplexFields(record, true);
    store.WriteFieldByNo(1, record, "");
    store.WriteFieldByNo(2, record, "");
    store.WriteFieldByNo(3, record, u"");
    EXPECT_TRUE(store.IsFieldNull(1, record));
    EXPECT_TRUE(store.IsFieldNull(2, record));
    EXPECT_TRUE(store.IsFieldNull(3, record));
    // Fields 1 and 3 are written again after the switch, and now an empty text is kept as a value
    // distinct from null.
    store.SetEnableEmptyStrings(true);
    store.WriteFieldByNo(1, record, "");
    store.WriteFieldByNo(3, record, u"");
    EXPECT_EQ(store.ReadFieldAsVariant(1, record), rtl::Variant(""));
    EXPECT_EQ(store.ReadFieldAsVariant(3, record), rtl::Variant(u""));
    store.FreeComplexFields(record, true);
}

TEST(FieldValueTest, FloatsAreRoundedToTheScaleAsTheServerRoundsDecimals) {
    // MariaDB: CAST(1.005e0 AS DECIMAL(10,2)) is 1.01, CAST(2.675e0 ...) is 2.68.
    TestStore store({{"F", dtFloat, 10, 2}});
    Buffer record(store);
    // As a double, 1.005 is slightly below 1.005 and 2.675 slightly below 2.675, so rounding the
    // binary value would give 1.0 and 2.67. The expected results follow the decimal digits
    // instead, with halves going away from zero, as -1.005 shows. Each number goes through both
    // write paths, since both must round.
    for (const auto& [in, out] : std::vector<std::pair<double, double>>{
             {1.005, 1.01}, {2.675, 2.68}, {-1.005, -1.01}, {1.004, 1.0}, {0.125, 0.13}}) {
        store.WriteFieldAsVariant(1, record, in);
        EXPECT_EQ(store.ReadFieldAsVariant(1, record).AsDouble(), out) << in;
        store.WriteFieldByNo(1, record, &in);
        EXPECT_EQ(store.ReadFieldAsVariant(1, record).AsDouble(), out) << in;
    }
    // Text is converted to a number first and then rounded to the scale in the same way.
    store.WriteFieldAsVariant(1, record, "3.14159");
    EXPECT_EQ(store.ReadFieldAsVariant(1, record).AsDouble(), 3.14);
}

// Switches line break conversion on by overriding the getter. The inherited constructors let it
// take the same field lists as TestStore.
class LineBreakStore : public TestStore {
public:
    using TestStore::TestStore;
    bool GetConvertLineBreaks() const override { return true; }
};

TEST(FieldValueTest, LineBreaksBecomeCrLf) {
    LineBreakStore store(
        {{"S", dtString, 20}, {"H", dtExtString}, {"W", dtWideString, 20}, {"X", dtExtWideString}});
    Buffer record(store);
    store.CreateComplexFields(record, true);
    // A lone line feed gets a carriage return, while an existing pair must not get a second one.
    // The six characters become seven, so the length has to be worked out after conversion. The
    // next value puts line feeds at both ends, where there is no character before the first.
    store.WriteFieldByNo(1, record, "a\nb\r\nc");
    store.WriteFieldByNo(2, record, "\nx\n");
    store.WriteFieldByNo(3, record, u"a\nb");
    store.WriteFieldByNo(4, record, u"a\r\nb\n");
    EXPECT_EQ(store.ReadFieldAsVariant(1, record), rtl::Variant("a\r\nb\r\nc"));
    EXPECT_EQ(store.ReadFieldAsVariant(2, record), rtl::Variant("\r\nx\r\n"));
    EXPECT_EQ(store.ReadFieldAsVariant(3, record), rtl::Variant(u"a\r\nb"));
    EXPECT_EQ(store.ReadFieldAsVariant(4, record), rtl::Variant(u"a\r\nb\r\n"));
    store.FreeComplexFields(record, true);
}

TEST(FieldValueTest, TextIsCutAtCharacterBoundariesAndTrimmed) {
    // The last argument marks S as a fixed-length column; V has no such mark. The two trim
    // settings below depend on this difference.
    TestStore store({{"S", dtString, 4, 0, true}, {"V", dtString, 6}, {"W", dtWideString, 2}});
    Buffer record(store);
    store.WriteFieldAsVariant(1, record, "abé"); // 4 bytes fit
    EXPECT_EQ(store.ReadFieldAsVariant(1, record), rtl::Variant("abé"));
    // The text has five bytes and the field takes four. Cutting there would keep the first byte of
    // é, so the whole character is dropped.
    store.WriteFieldAsVariant(1, record, "abcé"); // é would be split
    EXPECT_EQ(store.ReadFieldAsVariant(1, record), rtl::Variant("abc"));
    // The emoji needs two UTF-16 units and one is left after the a, so it is dropped rather than
    // halved.
    store.WriteFieldAsVariant(3, record, u"a😀");
    EXPECT_EQ(store.ReadFieldAsVariant(3, record), rtl::Variant(u"a"));

    store.WriteFieldAsVariant(1, record, "ab  ");
    store.WriteFieldAsVariant(2, record, "cd  ");
    EXPECT_EQ(store.ReadFieldAsVariant(1, record), rtl::Variant("ab  "));
    // Trimming happens on reading: the stored value is not written again, yet the same field now
    // comes back without its spaces. V is untouched until the setting for variable-length text is
    // on too.
    store.SetTrimFixedChar(true);
    EXPECT_EQ(store.ReadFieldAsVariant(1, record), rtl::Variant("ab"));
    EXPECT_EQ(store.ReadFieldAsVariant(2, record), rtl::Variant("cd  "));
    store.SetTrimVarChar(true);
    char text[8] = {};
    bool isNull = true;
    store.ReadFieldByNo(2, record, isNull, text, sizeof text);
    EXPECT_STREQ(text, "cd");
    store.ReadFieldByNo(1, record, isNull, text, sizeof text);
    EXPECT_STREQ(text, "ab");
}

TEST(FieldValueTest, DateTimeExternalModes) {
    TestStore store({{"D", dtDateTime}});
    const rtl::TDateTime value = rtl::EncodeDate(2024, 3, 15) + 0.25;
    // Moves the TDateTime day number 45366 to the external day count, which starts kDateDelta days
    // earlier.
    const int32_t day = 45366 + kDateDelta;
    const double milliseconds = static_cast<double>(day) * kMSecsPerDay + 21600000;
    double asDouble = 0;
    // The first argument selects the external form: 0 is a double with milliseconds, 1 the
    // TDateTime itself, 2 the milliseconds since midnight and 3 the day number, both as 32-bit
    // integers. A quarter of a day is 21600000 milliseconds. The target must have the matching
    // type, because it is passed as an untyped pointer.
    store.DateTimeToExternal(0, value, &asDouble);
    EXPECT_EQ(asDouble, milliseconds);
    store.DateTimeToExternal(1, value, &asDouble);
    EXPECT_EQ(asDouble, value);
    int32_t asInt = 0;
    store.DateTimeToExternal(2, value, &asInt);
    EXPECT_EQ(asInt, 21600000);
    store.DateTimeToExternal(3, value, &asInt);
    EXPECT_EQ(asInt, day);

    EXPECT_EQ(store.DateTimeToInternal(0, &milliseconds), value);
    EXPECT_EQ(store.DateTimeToInternal(1, &value), value);
    const int32_t time = 21600000;
    EXPECT_EQ(store.DateTimeToInternal(2, &time), 0.25);
    EXPECT_EQ(store.DateTimeToInternal(3, &day), rtl::EncodeDate(2024, 3, 15));
    // A mode outside the four known ones gives 0.0 instead of an error.
    EXPECT_EQ(store.DateTimeToInternal(7, &day), 0.0);

    // Before day 0 the time still counts forward from midnight.
    const rtl::TDateTime early = -1.25;
    store.DateTimeToExternal(0, early, &asDouble);
    EXPECT_EQ(store.DateTimeToInternal(0, &asDouble), early);
}

// ---- Failures

TEST(FieldValueTest, ConversionFailures) {
    TestStore store({{"O", 15}, {"B", dtBytes, 3}, {"I", dtInt64}, {"L", dtBoolean}, {"V", dtVarBytes, 2}});
    Buffer record(store);
    // A null field reads as a null variant, so the flag is cleared to make the read reach the type
    // conversion.
    store.SetFieldNull(1, record, false);
    try {
        store.ReadFieldAsVariant(1, record);
        FAIL();
    } catch (const rtl::EConversionError& e) {
        EXPECT_EQ(e.Message(), "Cannot convert type 15");
    }
    // A fixed byte field of 3 needs exactly three bytes, so two are refused. The variable field
    // below has an upper limit instead, so there three bytes are refused for a length of 2.
    EXPECT_THAT(
        [&] {
            store.WriteFieldAsVariant(2, record, Bytes({1, 2}));
        },
        ::testing::ThrowsMessage<rtl::EAssertionFailed>(HasSubstr("Invalid data size")));
    EXPECT_THAT(
        [&] {
            store.WriteFieldAsVariant(5, record, Bytes({1, 2, 3}));
        },
        ::testing::ThrowsMessage<rtl::EAssertionFailed>(HasSubstr("Invalid data size")));
    // The array also has the wrong length, yet the element type is what gets reported, so elements
    // are checked before the size.
    EXPECT_THAT(
        [&] { store.WriteFieldAsVariant(2, record, rtl::Variant(rtl::VariantArray{rtl::Variant("x")})); },
        ::testing::ThrowsMessage<rtl::EAssertionFailed>(HasSubstr("Invalid VType")));
    // Values are not bent to fit: a fraction is not truncated into an Int64, and below, an integer
    // is not taken for a boolean.
    EXPECT_THAT([&] { store.WriteFieldAsVariant(3, record, 1.5); },
                ::testing::ThrowsMessage<rtl::EConversionError>("Cannot convert type 11"));
    EXPECT_THAT([&] { store.WriteFieldAsVariant(4, record, 1); },
                ::testing::ThrowsMessage<rtl::EConversionError>("Cannot convert type 10"));
    // Field numbers start at 1, so 0 names no field and fails an assertion.
    EXPECT_THROW(store.ReadFieldAsVariant(0, record), rtl::EAssertionFailed);
}

// ---- Complex fields

TEST(ComplexFieldTest, CreateCopyAddRefAndFreeKeepTheCounts) {
    TestStore store(
        {{"H", dtExtString}, {"V", dtVariant}, {"M", dtMemo}, {"W", dtExtWideString}, {"B", dtExtVarBytes}});
    Buffer record(store);
    // Passing true fills the blob slots with new objects, and the variant slot has one as well.
    // Heap string slots stay null until a value is written.
    store.CreateComplexFields(record, true);
    EXPECT_EQ(Slot<char>(store, record, 1), nullptr);
    ASSERT_NE(Slot<TVariantObject>(store, record, 2), nullptr);
    ASSERT_NE(Slot<TBlob>(store, record, 3), nullptr);
    store.WriteFieldAsVariant(1, record, "text");
    store.WriteFieldAsVariant(2, record, 42);
    store.WriteFieldAsVariant(3, record, "memo");
    store.WriteFieldAsVariant(4, record, u"wide");
    store.WriteFieldAsVariant(5, record, Bytes({1, 2}));
    char* heap = Slot<char>(store, record, 1);
    auto* variant = Slot<TVariantObject>(store, record, 2);
    TBlob* blob = Slot<TBlob>(store, record, 3);
    // Heap buffers count from kRefCountOne and shared objects from 1, so the two kinds can't be
    // compared with the same number.
    EXPECT_EQ(TStringHeap::BufRefCount(heap), kRefCountOne);
    EXPECT_EQ(blob->RefCount(), 1);

    // Takes one more reference on each value and leaves the slots as they are, as is needed when a
    // second holder is to share the record's values.
    store.AddRefComplexFields(record);
    EXPECT_EQ(TStringHeap::BufRefCount(heap), kRefCountOne + 1);
    EXPECT_EQ(TStringHeap::BufRefCount(Slot<char>(store, record, 5)), kRefCountOne + 1);
    EXPECT_EQ(variant->RefCount(), 2);
    EXPECT_EQ(blob->RefCount(), 2);

    Buffer copy(store);
    store.CreateComplexFields(copy, false);
    // The copy gets buffers and a variant object of its own, so later changes to one record don't
    // reach the other. The false passed above left its blob slot empty, and copying doesn't fill
    // it.
    store.CopyComplexFields(record, copy);
    EXPECT_NE(Slot<char>(store, copy, 1), heap);
    EXPECT_STREQ(Slot<char>(store, copy, 1), "text");
    EXPECT_NE(Slot<TVariantObject>(store, copy, 2), variant);
    EXPECT_EQ(Slot<TVariantObject>(store, copy, 2)->Value, rtl::Variant(42));
    EXPECT_EQ(Slot<TBlob>(store, copy, 3), nullptr); // blobs are not copied
    EXPECT_EQ(std::u16string(Slot<char16_t>(store, copy, 4)), u"wide");

    // Drops the extra reference. Because the values are still in use, the slots must keep pointing
    // at them, or the next call could not find them.
    store.FreeComplexFields(record, true);
    EXPECT_EQ(TStringHeap::BufRefCount(heap), kRefCountOne);
    EXPECT_EQ(variant->RefCount(), 1);
    EXPECT_EQ(blob->RefCount(), 1);
    EXPECT_EQ(Slot<char>(store, record, 1), heap); // slots keep shared values
    // Releases the last references and clears the slots. From here on heap, variant and blob may
    // no longer be used.
    store.FreeComplexFields(record, true);
    EXPECT_EQ(Slot<char>(store, record, 1), nullptr);
    EXPECT_EQ(Slot<TVariantObject>(store, record, 2), nullptr);
    EXPECT_EQ(Slot<TBlob>(store, record, 3), nullptr);
    store.FreeComplexFields(copy, true);
}

TEST(ComplexFieldTest, AddRefOfAnEmptyBlobSlotFails) {
    TestStore store({{"F", dtMemo}});
    Buffer record(store);
    // With false no blob object is made, so the slot is null. A reference can't be added to
    // nothing, and the assertion names the field concerned.
    store.CreateComplexFields(record, false);
    EXPECT_THAT([&] { store.AddRefComplexFields(record); },
                ::testing::ThrowsMessage<rtl::EAssertionFailed>(HasSubstr("Shared object for F=nil")));
}

TEST(ComplexFieldTest, EditAndCancelGiveTheBufferItsOwnValues) {
    TestStore store({{"H", dtExtString}, {"V", dtVariant}});
    Buffer record(store);
    store.CreateComplexFields(record, true);
    store.WriteFieldAsVariant(1, record, "old");
    store.WriteFieldAsVariant(2, record, "old");
    char* heap = Slot<char>(store, record, 1);
    auto* variant = Slot<TVariantObject>(store, record, 2);
    Buffer edit(store);
    // Copies the slots bit by bit, so both buffers point at the same values without a reference
    // having been taken for the second.
    std::memcpy(edit, record, static_cast<size_t>(store.RecordSize()));
    // Must come before any write to the copied buffer. It replaces the shared pointers with
    // separate values; without it, writing "new" would reach the "old" that the record still
    // holds.
    store.EditRecord(edit);
    store.WriteFieldAsVariant(1, edit, "new");
    store.WriteFieldAsVariant(2, edit, "new");
    EXPECT_STREQ(heap, "old");
    EXPECT_EQ(variant->Value, rtl::Variant("old"));
    EXPECT_EQ(store.ReadFieldAsVariant(1, edit), rtl::Variant("new"));
    // Releases the values that belong to the edit buffer, which is why FreeComplexFields is called
    // for the original record alone.
    store.CancelRecord(edit);
    store.FreeComplexFields(record, true);
}

// ---- Blobs through a record

TEST(BlobFieldTest, UnicodeBlobPositionsCountUtf8Bytes) {
    TestStore store({{"ID", dtInt32}, {"W", dtWideMemo}, {"I", dtInt32}});
    Buffer record(store);
    store.CreateComplexFields(record, true);
    const std::string text = "héllo";
    // The text has five characters but six bytes in UTF-8, as é takes two. Positions and lengths
    // are counted in those bytes although the blob holds UTF-16.
    store.WriteBlob(2, record, 0, static_cast<uint32_t>(text.size()), text.data());
    EXPECT_FALSE(store.IsFieldNull(2, record));
    EXPECT_EQ(store.GetBlobSize(2, record), 6u);
    // The last argument asks for the size as stored: five UTF-16 units, so 10 bytes.
    EXPECT_EQ(store.GetBlobSize(2, record, true), 10u);
    char part[4] = {};
    EXPECT_EQ(store.ReadBlob(2, record, 1, 2, part), 2u);
    EXPECT_EQ(std::string(part, 2), "é");
    // h and é occupy bytes 0..2, so position 3 is the first l, and the two bytes replace "ll" in
    // place.
    store.WriteBlob(2, record, 3, 2, "LL");
    EXPECT_EQ(store.BlobOfField(2, record)->ReadAsWide(), u"héLLo");
    char16_t units[5] = {};
    // In raw mode, position and length count UTF-16 bytes: four bytes from position 2 are the
    // second and third units.
    EXPECT_EQ(store.ReadBlob(2, record, 2, 4, units, true), 4u);
    EXPECT_EQ(std::u16string(units, 2), u"éL");
    char rest[8] = {};
    // A length of 0 means up to the end, here 6 - 3 = 3 bytes. A position past the end, as in the
    // last read, gives 0 bytes and no error.
    EXPECT_EQ(store.ReadBlob(2, record, 3, 0, rest), 3u);
    EXPECT_EQ(std::string(rest, 3), "LLo");
    EXPECT_EQ(store.ReadBlob(2, record, 9, 2, rest), 0u);

    // Three UTF-8 bytes are h and é, so two units remain. Cutting to 0 below makes the field null
    // as well as empty.
    store.TruncateBlob(2, record, 3);
    EXPECT_EQ(store.BlobOfField(2, record)->ReadAsWide(), u"hé");
    store.TruncateBlob(2, record, 0);
    EXPECT_TRUE(store.IsFieldNull(2, record));
    EXPECT_EQ(store.GetBlobSize(2, record), 0u);
    // Two different failures: a field of another type raises a database error, while a blob field
    // with an empty slot, as in the second record below, fails an assertion.
    EXPECT_THAT([&] { store.BlobOfField(3, record); },
                ::testing::ThrowsMessage<data::EDatabaseError>("Field is not BLOB"));
    store.FreeComplexFields(record, true);

    Buffer empty(store);
    store.CreateComplexFields(empty, false);
    EXPECT_THAT([&] { store.BlobOfField(2, empty); },
                ::testing::ThrowsMessage<rtl::EAssertionFailed>(HasSubstr("Object for field W(2) = nil")));
}

TEST(BlobFieldTest, RollbackCopyCanBeRead) {
    TestStore store({{"M", dtMemo}});
    Buffer record(store);
    store.CreateComplexFields(record, true);
    store.WriteBlob(1, record, 0, 3, "old");
    // Makes "old" the value to go back to. The write that follows changes the current value, and
    // "old" stays readable beside it.
    store.BlobOfField(1, record)->CommitRollback();
    store.WriteBlob(1, record, 0, 5, "newer");
    char text[8] = {};
    // The last argument selects the rollback copy, and the length 0 reads all of it. GetBlobSize
    // takes the same switch, which is why it reports 3 and then 5.
    EXPECT_EQ(store.ReadBlob(1, record, 0, 0, text, false, true), 3u);
    EXPECT_EQ(std::string(text, 3), "old");
    EXPECT_EQ(store.GetBlobSize(1, record, false, true), 3u);
    EXPECT_EQ(store.GetBlobSize(1, record), 5u);
    store.CancelRecord(record); // back to the rollback copy; blobs are kept
    EXPECT_EQ(store.BlobOfField(1, record)->ReadAsAnsi(), "old");
    store.FreeComplexFields(record, true);
}

TEST(BookmarkTest, BaseComparisonOfMissingBookmarks) {
    TestStore store({{"ID", dtInt32}});
    TRecBookmark present;
    present.RecordNo = 3;
    TRecBookmark later;
    later.RecordNo = 5;
    TData& base = store;
    // The qualified name calls the base version directly, even if the store overrides it. A
    // missing bookmark sorts after a present one, two missing ones are equal, and two present ones
    // compare by record number, 3 before 5.
    EXPECT_EQ(base.TData::CompareBookmarks(nullptr, &present), 1);
    EXPECT_EQ(base.TData::CompareBookmarks(&present, nullptr), -1);
    EXPECT_EQ(base.TData::CompareBookmarks(nullptr, nullptr), 0);
    EXPECT_EQ(base.TData::CompareBookmarks(&present, &later), -1);
    EXPECT_EQ(store.CompareBookmarks(nullptr, &present), 1);
}

// ---- Decimal stand-ins

TEST(BcdTest, TextRoundTripsAndComparison) {
    // The number of decimals is part of the value, so "-123.4500" keeps its zeros. The twenty-nine
    // digits of the longest text are more than a double can carry.
    for (const char* text : {"0", "-123.4500", "0.05", "99999999999999999999.123456789", "7"})
        EXPECT_EQ(rtl::BcdToText(rtl::BcdFromText(text)), text);
    // Spaces, the plus sign and leading zeros are dropped on parsing, but the scale stays. A zero
    // loses its minus sign.
    EXPECT_EQ(rtl::BcdToText(rtl::BcdFromText(" +001.50 ")), "1.50");
    EXPECT_EQ(rtl::BcdToText(rtl::BcdFromText("-0.00")), "0.00");
    // Comparison goes by value, not by scale. For negative numbers the larger magnitude is the
    // smaller value, and decimals are compared place by place, so 10.01 comes before 10.1.
    EXPECT_EQ(rtl::BcdCompare(rtl::BcdFromText("1.50"), rtl::BcdFromText("1.5")), 0);
    EXPECT_EQ(rtl::BcdCompare(rtl::BcdFromText("-2"), rtl::BcdFromText("1")), -1);
    EXPECT_EQ(rtl::BcdCompare(rtl::BcdFromText("-2"), rtl::BcdFromText("-10")), 1);
    EXPECT_EQ(rtl::BcdCompare(rtl::BcdFromText("10.01"), rtl::BcdFromText("10.1")), -1);
    // Exponents are not accepted, and neither is a number of 65 digits.
    EXPECT_THROW(rtl::BcdFromText("1e5"), rtl::EConversionError);
    EXPECT_THROW(rtl::BcdFromText(std::string(65, '9')), rtl::EConversionError);
    // The carry runs through to a new leading digit. In the next case the result rounds to zero,
    // so the sign goes too.
    EXPECT_EQ(rtl::RoundDecimalText("9.995", 2), "10.00");
    EXPECT_EQ(rtl::RoundDecimalText("-0.004", 2), "0.00");
    // Shifts by four places and rounds the half up: 123456.5 becomes 123457.
    EXPECT_EQ(rtl::ScaledInteger("12.34565", 4), 123457);
    // Four more places make 9223372036854780000, just above the 64-bit maximum of
    // 9223372036854775807, so the call must throw instead of wrapping.
    EXPECT_THROW(rtl::ScaledInteger("922337203685478", 4), rtl::EConversionError);
}

} // namespace
} // namespace dataaccess
