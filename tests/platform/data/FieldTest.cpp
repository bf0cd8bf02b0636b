/*
 * Checks the field classes: which class is made for a column type, how each one reads, converts,
 * rounds, limits and prints values, and how events, blobs and assignment behave. Values are mostly
 * tested from tables, each row giving an input and the text, type or error expected. Reading tests
 * walk over six stored rows; writing tests use a fixture with one row of nulls and a column for
 * nearly every type, which is kept in edit mode throughout. The same message texts are compared in
 * full, since they name the field and the allowed range.
 */
#include "ToyDataSet.h"

#include "platform/data/FieldClasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace data;
using datatest::SixRowColumns;
using datatest::SixRows;
using datatest::ToyColumn;
using datatest::ToyDataSet;

// A replacement text class, as the wide-text layer installs.
class ReplacementStringField : public TStringField {
public:
    using TStringField::TStringField;
};

TEST(FieldClassTest, DefaultFieldsComeFromTheFieldClassTable) {
    ToyDataSet ds(nullptr, SixRowColumns(), SixRows());
    ds.Open();
    // The exact class is expected, not just an ancestor: typeid on the object behind the pointer
    // gives its real class, so a TMemoField would not pass for some other blob class.
    const std::vector<std::pair<const char*, const std::type_info*>> expected = {
        {"id", &typeid(TIntegerField)},   {"name", &typeid(TStringField)}, {"amount", &typeid(TFloatField)},
        {"flag", &typeid(TBooleanField)}, {"day", &typeid(TDateField)},    {"note", &typeid(TMemoField)},
    };
    for (const auto& [name, type] : expected) {
        SCOPED_TRACE(name);
        TField* field = ds.FieldByName(name);
        EXPECT_EQ(typeid(*field), *type);
        // Being owned by the data set means that these fields are destroyed by it and must not be
        // deleted here.
        EXPECT_EQ(field->Owner(), &ds);
        EXPECT_EQ(field->DataSet(), &ds);
    }
    EXPECT_EQ(ds.FieldByName("ID")->FieldNo(), 1);
    EXPECT_EQ(ds.FieldByName("id")->MySQLType(), 3);
    EXPECT_EQ(ds.FieldByName("name")->MySQLType(), -1);
    EXPECT_EQ(ds.FindField("missing"), nullptr);
    // Numbers count from 1 and follow the columns; indexes count from 0. So number 3 is "amount",
    // while index 3 is "flag".
    EXPECT_EQ(ds.FieldByNumber(3)->FieldName(), "amount");
    EXPECT_EQ(ds.Fields()[3]->FieldName(), "flag");
    EXPECT_EQ(ds.Fields()[3]->Index(), 3);
    // The raw read copies the field's bytes without converting them, so the variable must have
    // exactly the size of an integer field, 4 bytes.
    int32_t raw = 0;
    EXPECT_TRUE(ds.GetFieldData(1, &raw)); // by field number
    EXPECT_EQ(raw, 1);

    TField* name = ds.FieldByName("name");
    EXPECT_EQ(name->DisplayLabel(), "name");
    // The label is for display only. The field is still found under its field name.
    name->SetDisplayLabel("Name of the row");
    EXPECT_EQ(name->DisplayName(), "Name of the row");
    EXPECT_EQ(name->FieldName(), "name");
    // Moving a field to the front pushes the others back by one, so "id" goes from 0 to 1.
    name->SetIndex(0);
    EXPECT_EQ(ds.Fields()[0], name);
    EXPECT_EQ(ds.FieldByName("id")->Index(), 1);
}

TEST(FieldClassTest, ReplacedStringClassMakesTheReplacement) {
    // A table of the data set's own leaves every other data set alone.
    auto table = std::make_shared<TFieldClassTable>(TFieldClassTable::Standard());
    table->Set(ftString, &FieldClassOf<ReplacementStringField>);
    ToyDataSet own(nullptr, SixRowColumns(), SixRows());
    ToyDataSet other(nullptr, SixRowColumns(), SixRows());
    // Must come before Open, because that is when the default fields are made.
    own.SetFieldClasses(table);
    own.Open();
    other.Open();
    EXPECT_NE(dynamic_cast<ReplacementStringField*>(own.FieldByName("name")), nullptr);
    EXPECT_EQ(own.FieldByName("name")->AsString(), "alpha");
    EXPECT_EQ(typeid(*other.FieldByName("name")), typeid(TStringField));
    EXPECT_EQ(typeid(*own.FieldByName("id")), typeid(TIntegerField));

    // The process-wide table serves data sets without a table of their own.
    SetDefaultFieldClass(ftString, &FieldClassOf<ReplacementStringField>);
    ToyDataSet later(nullptr, SixRowColumns(), SixRows());
    later.Open();
    // Put back right after Open: the field has been made by then, and later tests in the same
    // process would otherwise get the replacement too.
    SetDefaultFieldClass(ftString, &FieldClassOf<TStringField>);
    EXPECT_NE(dynamic_cast<ReplacementStringField*>(later.FieldByName("name")), nullptr);
}

TEST(FieldClassTest, TypeWithoutClassCannotMakeAField) {
    // No rows are needed, as the open already fails while it makes the field for this column. It
    // must then leave the data set closed.
    ToyDataSet ds(nullptr, {{"cursor", ftCursor}}, {});
    ds.SetName("Toy");
    try {
        ds.Open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Toy: Field 'cursor' is of an unknown type");
    }
    EXPECT_FALSE(ds.Active());
}

TEST(FieldValueTest, ValuesOfTheSixRows) {
    ToyDataSet ds(nullptr, SixRowColumns(), SixRows());
    ds.Open();
    struct Case {
        int recNo;
        const char* field;
        const char* asString;
        bool isNull;
        rtl::VarType varType;
        const char* displayText;
    };
    // Null and empty are kept apart: the note of row 4 is an empty text and not null, while that
    // of row 2 is null, though both read as "". A memo displays a mark in place of its text, in
    // capitals when it has a value. An integer field hands out its value as a 64-bit variant.
    const std::vector<Case> cases = {
        {1, "id", "1", false, rtl::varInt64, "1"},
        {1, "name", "alpha", false, rtl::varString, "alpha"},
        {1, "amount", "1.5", false, rtl::varDouble, "1.5"},
        {1, "flag", "True", false, rtl::varBoolean, "True"},
        {1, "day", "2024-01-01", false, rtl::varDate, "2024-01-01"},
        {1, "note", "first", false, rtl::varString, "(MEMO)"},
        {2, "note", "", true, rtl::varNull, "(Memo)"},
        {3, "amount", "", true, rtl::varNull, ""},
        {3, "day", "", true, rtl::varNull, ""},
        {4, "amount", "-4", false, rtl::varDouble, "-4"},
        {4, "note", "", false, rtl::varString, "(MEMO)"},
        {5, "name", "", true, rtl::varNull, ""},
        {5, "amount", "50000000000", false, rtl::varDouble, "50000000000"},
        {5, "flag", "", true, rtl::varNull, ""},
        {6, "flag", "True", false, rtl::varBoolean, "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.recNo) + " " + c.field);
        // Jumps straight to the record, so the cases do not depend on one another. The fields are
        // the same objects for all of them and simply show the new record.
        ds.SetRecNo(c.recNo);
        TField* field = ds.FieldByName(c.field);
        EXPECT_EQ(field->AsString(), c.asString);
        EXPECT_EQ(field->IsNull(), c.isNull);
        EXPECT_EQ(field->Value().Type(), c.varType);
        EXPECT_EQ(field->DisplayText(), c.displayText);
    }
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(ds.FieldByName("amount")->AsFloat(), 1.5);
    // 1.5 lies halfway between 1 and 2, and the even one is taken.
    EXPECT_EQ(ds.FieldByName("amount")->AsInteger(), 2); // half to even
    EXPECT_TRUE(ds.FieldByName("flag")->AsBoolean());
    EXPECT_DOUBLE_EQ(ds.FieldByName("day")->AsDateTime(), rtl::EncodeDate(2024, 1, 1));
}

// A time is the server's duration: negative and past 24 hours it reads as the server writes it.
TEST(FieldValueTest, ATimeReadsAsADurationWithItsSignAndAllItsHours) {
    // Turns a duration into the fraction of a day in which times are stored: 36 hours become 1.5,
    // and 12:30:00 about 0.5208.
    const auto days = [](double hours, double minutes, double seconds) {
        return (hours + minutes / 60 + seconds / 3600) / 24;
    };
    // The hours are not wrapped at 24, and the sign stands in front of the whole text.
    // Milliseconds appear only when there are some, as with 1.25 seconds. 23:59:59.9996 rounds up
    // in the milliseconds and carries all the way to 24:00:00. A negative zero shows no minus.
    const std::pair<double, const char*> cases[] = {
        {days(12, 30, 0), "12:30:00"},       {-days(12, 30, 0), "-12:30:00"},    {days(36, 0, 0), "36:00:00"},
        {-days(838, 59, 59), "-838:59:59"},  {days(0, 0, 1.25), "00:00:01.250"}, {-0.0, "00:00:00"},
        {days(23, 59, 59.9996), "24:00:00"},
    };
    std::vector<std::vector<rtl::Variant>> rows;
    for (const auto& [value, text] : cases)
        rows.push_back({rtl::Variant::FromDateTime(value)});
    ToyDataSet ds{nullptr, {{"time", ftTime}}, rows};
    ds.Open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Record numbers start at 1 and the table at 0.
        ds.SetRecNo(static_cast<int>(i) + 1);
        EXPECT_EQ(ds.FieldByName("time")->AsString(), cases[i].second) << cases[i].first;
    }
}

TEST(FieldValueTest, DataSizeAndDisplayWidthOfEachClass) {
    struct Case {
        TFieldType type;
        int size;
        int dataSize;
        int displayWidth;
    };
    // The data size is what a value takes in the record buffer. A string of 12 takes 13 bytes, one
    // more than its size; a wide string of 5 takes (5 + 1) * 2 = 12; variable bytes take their
    // size plus 2. Blobs take 0, as their size is not part of the record. Widths of whole numbers
    // fit their longest text: "-32768" has 6 characters and "65535" has 5.
    const std::vector<Case> cases = {
        {ftString, 12, 13, 12}, {ftWideString, 5, 12, 5}, {ftSmallint, 0, 2, 6},  {ftInteger, 0, 4, 11},
        {ftWord, 0, 2, 5},      {ftAutoInc, 0, 4, 11},    {ftLargeint, 0, 8, 20}, {ftFloat, 0, 8, 24},
        {ftCurrency, 0, 8, 24}, {ftBCD, 4, 8, 10},        {ftBoolean, 0, 2, 5},   {ftDate, 0, 8, 10},
        {ftTime, 0, 8, 10},     {ftDateTime, 0, 8, 19},   {ftBytes, 3, 3, 10},    {ftVarBytes, 4, 6, 10},
        {ftMemo, 0, 0, 10},     {ftBlob, 0, 0, 10},       {ftGuid, 38, 39, 38},   {ftFMTBcd, 8, 34, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FieldTypeName(c.type));
        // Made without an owner, so the test has to delete it, which the smart pointer does.
        std::unique_ptr<TField> field(DefaultFieldClass(c.type)(nullptr));
        // A size of 0 is accepted by classes that have no size; the integer field at the end of
        // this test refuses 4.
        field->SetSize(c.size);
        EXPECT_EQ(field->DataType(), c.type);
        EXPECT_EQ(field->DataSize(), c.dataSize);
        EXPECT_EQ(field->DisplayWidth(), c.displayWidth);
    }
    TStringField text(nullptr);
    // A width set by hand takes precedence over the one derived from the type.
    text.SetDisplayWidth(50);
    EXPECT_EQ(text.DisplayWidth(), 50);
    EXPECT_THROW(TIntegerField(nullptr).SetSize(4), EDatabaseError);
}

// Every typed class over one row, written in edit mode.
class TypedFieldTest : public ::testing::Test {
protected:
    // The data set stays in edit mode for the whole test, so the fields can be written at once.
    // Nothing is posted, and every read gives back the edit buffer.
    TypedFieldTest() {
        ds.SetName("Typed");
        ds.Open();
        ds.Edit();
    }

    TField* Field(const char* name) { return ds.FieldByName(name); }

    // Static, because the member below needs the list while the fixture is still being built.
    static std::vector<ToyColumn> Columns() {
        return {{"small", ftSmallint}, {"word", ftWord},          {"int", ftInteger},
                {"big", ftLargeint},   {"real", ftFloat},         {"money", ftCurrency},
                {"dec", ftBCD, 4},     {"wide", ftWideString, 5}, {"text", ftString, 5},
                {"bytes", ftBytes, 3}, {"vbytes", ftVarBytes, 4}, {"yes", ftBoolean},
                {"time", ftTime},      {"stamp", ftDateTime},     {"day", ftDate},
                {"exact", ftFMTBcd, 2}};
    }

    // One row with a null for each column: the row has to be as long as the column list, and
    // taking the length from it keeps the two in step when a type is added.
    ToyDataSet ds{nullptr, Columns(), {std::vector<rtl::Variant>(Columns().size(), rtl::Variant::Null())}};
};

// Writes each text and reads it back. A text that is cut or rounded to fit is no error; one that
// can't be understood or lies outside the range is.
TEST_F(TypedFieldTest, TextIsReadBackOrRefusedWithTheFieldsMessage) {
    struct Case {
        const char* field;
        std::string text;
        std::string expected; // AsString after the write, or the error message
        bool error;
    };
    // Two kinds of refusal: text that is no number is quoted, a number that is too large is named
    // with the range. "dec" keeps 4 places and rounds halves to even, so 0.00015 and 0.00025 both
    // give 0.0002; "exact" keeps 2 and rounds halves away from zero, so -0.005 gives -0.01. "wide"
    // counts UTF-16 units and "text" bytes: "abcd" and a two-byte letter need 6 of 5, and the
    // whole letter goes.
    const std::vector<Case> cases = {
        {"small", "32767", "32767", false},
        {"small", " -32768 ", "-32768", false},
        {"small", "32768",
         "32768 is not a valid value for field 'small'. The allowed range is -32768 to 32767", true},
        {"small", "abc", "'abc' is not a valid integer value for field 'small'", true},
        {"word", "-1", "-1 is not a valid value for field 'word'. The allowed range is 0 to 65535", true},
        {"int", "1.5", "'1.5' is not a valid integer value for field 'int'", true},
        {"big", "9223372036854775807", "9223372036854775807", false},
        {"big", "9223372036854775808", "'9223372036854775808' is not a valid integer value for field 'big'",
         true},
        {"real", "1e3", "1000", false},
        {"real", "0.1", "0.1", false},
        {"real", "1,5", "'1,5' is not a valid floating point value for field 'real'", true},
        {"money", "1.25", "1.25", false},
        {"dec", "12.345678", "12.3457", false},
        {"dec", "0.00015", "0.0002", false},
        {"dec", "0.00025", "0.0002", false},
        {"dec", "-7", "-7", false},
        {"dec", "922337203685477.5807", "922337203685477.5807", false},
        {"dec", "922337203685477.5808",
         "922337203685477.5808 is not a valid value for field 'dec'. The allowed range is "
         "-922337203685477.5808 to "
         "922337203685477.5807",
         true},
        {"exact", "120.5", "120.50", false},
        {"exact", "-0.005", "-0.01", false}, // halves away from zero, as the server rounds
        {"exact", "-0.004", "0.00", false},
        {"exact", "12345678901234567890123456789.995", "12345678901234567890123456790.00", false},
        {"exact", "1e5", "'1e5' is not a valid BCD value for field 'exact'", true},
        {"exact", std::string(65, '9'),
         "'" + std::string(65, '9') + "' is not a valid BCD value for field 'exact'", true},
        {"wide", "h\xC3\xA9llo world", "h\xC3\xA9llo", false},
        {"wide", "abcd\xF0\x9F\x98\x80", "abcd", false}, // the emoji would need units 5 and 6
        {"text", "abcd\xC3\xA9", "abcd", false},         // no half character at the cut
        {"text", "abcdef", "abcde", false},
        {"bytes", "abcd", "abc", false},
        {"vbytes", "ab", "ab", false},
        {"yes", "true", "True", false},
        {"yes", "FALSE", "False", false},
        {"yes", "maybe", "'maybe' is not a valid boolean value for field 'yes'", true},
        {"time", "10:20:30", "10:20:30", false},
        {"stamp", "2024-02-29 23:59:59", "2024-02-29 23:59:59", false},
        {"stamp", "2024-01-02", "2024-01-02 00:00:00", false}, // the time shows at midnight too
        {"stamp", "2024-02-30", "'2024-02-30' is not a valid date and time for field 'stamp'", true},
        {"day", "2024-02-29 12:00", "2024-02-29", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        TField* field = Field(c.field);
        try {
            // The handler below also catches an unexpected error, so each case is judged either
            // way: by the text read back or by the message, and by whether an error was due at
            // all.
            field->SetAsString(c.text);
            EXPECT_FALSE(c.error) << "no error";
            EXPECT_EQ(field->AsString(), c.expected);
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(c.error) << e.what();
            EXPECT_EQ(e.Message(), c.expected);
        }
    }
}

TEST_F(TypedFieldTest, NumbersConvertBetweenAccessors) {
    // Reading whole numbers from this type rounds halves to even: 2.5 gives 2 and 3.5 gives 4. The
    // exact decimal further down goes away from zero, so -2.5 gives -3.
    Field("dec")->SetAsFloat(2.5);
    EXPECT_EQ(Field("dec")->AsLargeInt(), 2);
    Field("dec")->SetAsString("3.5");
    EXPECT_EQ(Field("dec")->AsLargeInt(), 4);
    EXPECT_DOUBLE_EQ(Field("dec")->AsFloat(), 3.5);
    // An exact decimal's value is its text, all its digits after the point.
    Field("exact")->SetAsFloat(0.1);
    // The value is a string variant and not a double, as a double could not hold all the digits.
    // The field has two places, so 0.1 reads "0.10".
    EXPECT_EQ(Field("exact")->Value(), rtl::Variant("0.10"));
    Field("exact")->SetAsString("-2.5");
    EXPECT_EQ(Field("exact")->AsLargeInt(), -3);
    EXPECT_DOUBLE_EQ(Field("exact")->AsFloat(), -2.5);
    // The largest unsigned number exceeds the signed 64-bit range. The exact field stores it
    // whole, and just the read as a large integer is held at the limit.
    Field("exact")->SetValue(rtl::Variant(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(Field("exact")->AsString(), "18446744073709551615.00");
    EXPECT_EQ(Field("exact")->AsLargeInt(), INT64_MAX) << "saturates";
    // Written floats are rounded to even as well: -2.5 is stored as -2.
    Field("small")->SetAsFloat(-2.5);
    EXPECT_EQ(Field("small")->AsInteger(), -2);
    // Writing and reading differ on purpose here: 3e9 is above the 32-bit limit of 2147483647 and
    // is refused on writing, whereas reading a stored value that is too large, as below, gives the
    // nearest limit.
    EXPECT_THROW(Field("int")->SetAsFloat(3e9), EDatabaseError);
    EXPECT_THROW(Field("big")->SetAsFloat(1e19), EDatabaseError); // would saturate
    Field("big")->SetAsLargeInt(-9000000000LL);
    EXPECT_EQ(Field("big")->AsInteger(), INT32_MIN); // saturates
    EXPECT_DOUBLE_EQ(Field("big")->AsFloat(), -9e9);
    Field("int")->SetValue(rtl::Variant("12"));
    EXPECT_EQ(Field("int")->Value(), rtl::Variant(12));
    Field("int")->SetValue(rtl::Variant::Null());
    EXPECT_TRUE(Field("int")->IsNull());
    // A null reads as 0, so IsNull is the way to tell it from a stored zero.
    EXPECT_EQ(Field("int")->AsInteger(), 0);
    // The variant holds UTF-16 and keeps that form as the field's value, while the plain text
    // access gives the same letters in UTF-8.
    Field("wide")->SetValue(rtl::Variant(u"\u00e9t\u00e9"));
    EXPECT_EQ(Field("wide")->Value(), rtl::Variant(u"\u00e9t\u00e9"));
    EXPECT_EQ(Field("wide")->AsString(), "\xC3\xA9t\xC3\xA9");
    // Any number other than 0 counts as true, but a float is not accepted for this type even when
    // it is exactly 1.
    Field("yes")->SetAsInteger(7);
    EXPECT_TRUE(Field("yes")->AsBoolean());
    try {
        Field("yes")->SetAsFloat(1.0);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot access field 'yes' as type Float");
    }
}

TEST_F(TypedFieldTest, LimitsAndDisplayValues) {
    auto* integer = static_cast<TIntegerField*>(Field("int"));
    // The limits narrow the range of the type and appear in the message in its place. Both ends
    // are allowed: 100 passes and 101 does not. The refused write leaves the former value.
    integer->SetMinValue(-100);
    integer->SetMaxValue(100);
    integer->SetAsInteger(100);
    try {
        integer->SetAsInteger(101);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "101 is not a valid value for field 'int'. The allowed range is -100 to 100");
    }
    EXPECT_EQ(integer->AsInteger(), 100);

    auto* yes = static_cast<TBooleanField*>(Field("yes"));
    // The text for true comes first and the one for false second, and both must be given. Input is
    // compared without regard to case and printed as declared. The width is that of the longer
    // text, 4 for "Nein".
    yes->SetDisplayValues("Ja;Nein");
    yes->SetAsString("nein");
    EXPECT_EQ(yes->AsString(), "Nein");
    EXPECT_EQ(yes->DisplayWidth(), 4);
    EXPECT_THROW(yes->SetDisplayValues("Ja"), EDatabaseError);

    // Without a precision of its own a float shows every digit the double needs, as a server writes it.
    auto* real = static_cast<TFloatField*>(Field("real"));
    // The sum is not quite 0.3 in binary, and 17 significant digits are needed to show it exactly
    // enough to read the same double back.
    real->SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(real->AsString(), "0.30000000000000004");
    // Counts significant digits and not decimal places: 3.14159 becomes 3.142.
    real->SetPrecision(4);
    real->SetAsFloat(3.14159);
    EXPECT_EQ(real->AsString(), "3.142");
}

TEST_F(TypedFieldTest, TextEventsAndValidation) {
    TField* text = Field("text");
    text->SetAsString("abc");
    // The flag tells whether the text is for display or for editing. The handler can call AsString
    // because that access does not go through this event.
    text->OnGetText = [](TField* f, std::string& out, bool display) {
        out = (display ? "[" : "<") + f->AsString() + (display ? "]" : ">");
    };
    EXPECT_EQ(text->DisplayText(), "[abc]");
    EXPECT_EQ(text->Text(), "<abc>");
    // Belongs to SetEditText, the way typed text comes in. The handler stores the result with
    // SetAsString, which does not call it again, so just one "!" is added.
    text->OnSetText = [](TField* f, const std::string& value) { f->SetAsString(value + "!"); };
    text->SetEditText("xy");
    EXPECT_EQ(text->AsString(), "xy!");

    // OnValidate sees the value about to be written and may refuse it.
    std::string seen;
    // While this handler runs the field reads as the new value, although it is not stored yet.
    // Raising an error drops it, and the field shows the former value again.
    text->OnValidate = [&seen](TField* f) {
        seen = f->AsString();
        if (seen == "bad") DatabaseError("refused");
    };
    text->SetAsString("good");
    EXPECT_EQ(seen, "good");
    EXPECT_THROW(text->SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(text->AsString(), "good");

    std::vector<std::string> changes;
    Field("int")->OnChange = [&changes](TField* f) { changes.push_back(f->AsString()); };
    Field("int")->SetAsInteger(5);
    // Clearing is a change too, and the handler then finds an empty text.
    Field("int")->Clear();
    EXPECT_EQ(changes, (std::vector<std::string>{"5", ""}));
}

TEST(BlobFieldTest, MemoIsWrittenInEditModeAndCancelRestoresIt) {
    ToyDataSet ds(nullptr, SixRowColumns(), SixRows());
    ds.Open();
    ds.SetRecNo(2);
    // The blob members used below, such as BlobSize and the stream calls, are not on TField, hence
    // the cast.
    auto* note = static_cast<TBlobField*>(ds.FieldByName("note"));
    EXPECT_TRUE(note->IsNull());
    ds.Edit();
    note->SetAsString("new note");
    EXPECT_TRUE(note->Modified());
    EXPECT_EQ(note->AsString(), "new note");
    // Counted in bytes: "new note" has 8.
    EXPECT_EQ(note->BlobSize(), 8);
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(note->AsString(), "new note");

    ds.Edit();
    // Loading from a stream counts as an edit like any other write, so the Cancel below undoes it
    // and brings back the posted text, not the null the record started with.
    rtl::TMemoryStream source;
    source.WriteString("from a stream");
    note->LoadFromStream(source);
    EXPECT_EQ(note->Value().AsString(), "from a stream");
    ds.Cancel();
    EXPECT_EQ(note->AsString(), "new note");
    rtl::TMemoryStream target;
    note->SaveToStream(target);
    EXPECT_EQ(target.Bytes(), "new note");
    // Cancel ended the edit, so the blob refuses writes just as other fields do.
    EXPECT_THROW(note->SetAsString("browsing"), EDatabaseError);
}

TEST(FieldAssignTest, AssignCopiesTheValueOrRaisesTheConversionError) {
    ToyDataSet a(nullptr, SixRowColumns(), SixRows());
    ToyDataSet b(nullptr, SixRowColumns(), SixRows());
    a.Open();
    b.Open();
    // The source stands on its last record and the target on its first, so a copied value can't be
    // mistaken for the one that was there.
    b.Last();
    a.Edit();
    a.FieldByName("name")->Assign(b.FieldByName("name"));
    EXPECT_EQ(a.FieldByName("name")->AsString(), "zeta");
    a.FieldByName("amount")->Assign(b.FieldByName("amount"));
    EXPECT_EQ(a.FieldByName("amount")->AsString(), "0");
    // Assigning nothing clears the field to null; it is not an error.
    a.FieldByName("flag")->Assign(nullptr);
    EXPECT_TRUE(a.FieldByName("flag")->IsNull());
    try {
        // A data set is no field and has no value to copy. The error is the general conversion
        // error and not a database error, and it names the classes of both objects.
        a.FieldByName("id")->Assign(&b);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConversionError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a ToyDataSet to a TIntegerField");
    }
}

} // namespace
