/*
 * Tests an in-memory data set from opening to editing, on top of a store whose columns and rows
 * the test writes down itself. A test hands both to the fixture's Use, which gives the store to
 * the data set; the rows are loaded only when the data set opens. From then on the test works
 * through fields, bookmarks and blob streams, and sometimes looks at the store to see that a
 * change arrived. Settings that shape the fields, such as the number range or hand-made fields,
 * come before Open.
 */
#include "components/uMemDataSet.h"
#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uFieldDesc.h"
#include "dataaccess/store/uMemData.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldClassTable.h"
#include "platform/rtl/DateTime.h"
#include "support/ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace components {
namespace {

using namespace data;
using namespace dataaccess;
using testsupport::ErrorMessageOf;

// The length counts characters for text and digits for numbers; the scale is the number of those
// digits after the decimal point.
struct Column {
    std::string name;
    uint16_t type;
    uint32_t length = 0;
    uint16_t scale = 0;
};

// Gives the room a value takes inside the record. Text includes a terminator, so a wide string of
// 5 takes (5 + 1) * 2 = 12 bytes. Blobs, memos and the dtExt types hold just a reference there,
// whatever the declared length, which is why their values may outgrow it.
uint32_t ByteSizeOf(uint16_t type, uint32_t length) {
    switch (type) {
    case dtString:
        return length + 1;
    case dtWideString:
        return (length + 1) * 2;
    case dtInt32:
        return 4;
    case dtBlob:
    case dtMemo:
    case dtExtString:
    case dtExtWideString:
    case dtExtVarBytes:
        return kReferenceSize;
    default:
        return 8;
    }
}

// A record store with hand-made descriptors; it lays out its fields and adds its rows when it opens.
class HandMadeStore : public TMemData {
public:
    HandMadeStore(std::vector<Column> columns, std::vector<std::vector<rtl::Variant>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

    std::vector<std::vector<rtl::Variant>>& Rows() { return rows_; }

protected:
    void InternalInitFields() override {
        for (const Column& column : columns_) {
            auto field = GetFieldDescClass()();
            field->FieldName = field->ServerName = column.name;
            field->TypeCode = column.type;
            field->ValueLength = column.length;
            field->DecimalPlaces = column.scale;
            field->ByteSize = ByteSizeOf(column.type, column.length);
            Fields().Add(std::move(field));
        }
    }

    void InternalOpen() override {
        // The fields must exist before the first record buffer is made.
        InitFields();
        for (const auto& row : rows_) {
            void* record = NewRecordBuffer();
            InitRecord(record);
            // Columns held by reference need the object they refer to before a value can be
            // written into them.
            CreateComplexFields(record, true);
            // Field numbers start at 1, and a null is left as the new record has it.
            for (size_t i = 0; i < row.size(); ++i)
                if (!row[i].IsNull()) WriteFieldAsVariant(static_cast<int>(i + 1), record, row[i]);
            AppendRecord(record);
            DisposeRecordBuffer(record);
        }
    }

private:
    std::vector<Column> columns_;
    std::vector<std::vector<rtl::Variant>> rows_;
};

// A data set that may be made read-only.
class TestDataSet : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    bool canModify = true;

protected:
    // The flag is read at each call, so a test can turn the data set read-only while it is open.
    bool GetCanModify() const override { return canModify; }
};

class MemDataSetTest : public ::testing::Test {
protected:
    MemDataSetTest() : ds(nullptr) {}

    // The data set takes over the store; the reference returned is good only as long as it keeps
    // it.
    HandMadeStore& Use(std::vector<Column> columns, std::vector<std::vector<rtl::Variant>> rows) {
        auto store = std::make_unique<HandMadeStore>(std::move(columns), std::move(rows));
        HandMadeStore& result = *store;
        ds.SetRecordStore(std::move(store));
        return result;
    }

    // ID integer, NAME heap string, MEMO memo; three rows.
    HandMadeStore& UsePeople() {
        return Use({{"ID", dtInt32}, {"NAME", dtExtString, 20}, {"MEMO", dtMemo}},
                   {{1, "ann", "first"}, {2, "bob", rtl::Variant::Null()}, {3, "cy", "third"}});
    }

    // Moves the cursor through the rows and leaves it on the last one.
    std::vector<std::string> Names(const std::string& field = "NAME") {
        std::vector<std::string> names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names.push_back(ds.FieldByName(field)->AsString());
        return names;
    }

    TestDataSet ds;
};

TEST_F(MemDataSetTest, InactiveDataSetHasNoRecords) {
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
    // Setting a store does not open the data set, so both counts stay at zero.
    UsePeople();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
}

TEST_F(MemDataSetTest, OpenBuildsFieldDefsWithMappedTypes) {
    struct Case {
        Column column;
        TFieldType type;
        int size;
    };
    const std::vector<Case> cases = {
        {{"S", dtString, 10}, ftString, 10},
        {{"EMPTY", dtString, 0}, ftString, 1},
        {{"I", dtInt32, 11}, ftInteger, 0},
        {{"F", dtFloat, 10, 2}, ftFloat, 0},
        {{"DT", dtDateTime}, ftDateTime, 0},
        {{"L", dtInt64, 20}, ftLargeint, 0},
        {{"B", dtBlob}, ftBlob, 0},
        {{"M", dtMemo}, ftMemo, 0},
        {{"H", dtExtString, 30}, ftString, 30},
        {{"W", dtWideString, 5}, ftWideString, 5},
    };
    std::vector<Column> columns;
    for (const Case& c : cases)
        columns.push_back(c.column);
    Use(columns, {});
    ds.Open();
    ASSERT_EQ(ds.FieldDefs().Count(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].column.name);
        const TFieldDef* def = ds.FieldDefs()[static_cast<int>(i)];
        EXPECT_EQ(def->Name(), cases[i].column.name);
        EXPECT_EQ(def->FieldNo(), static_cast<int>(i + 1));
        EXPECT_EQ(def->DataType(), cases[i].type);
        EXPECT_EQ(def->Size(), cases[i].size);
    }
    EXPECT_EQ(ds.FieldDefs()[2]->Precision(), 11);
    EXPECT_EQ(ds.FieldCount(), static_cast<int>(cases.size()));
    EXPECT_EQ(ds.FieldByName("W")->DataType(), ftWideString);
}

TEST_F(MemDataSetTest, FieldDefsWithoutOpening) {
    UsePeople();
    // Update reads the definitions from the store without opening the data set.
    ds.FieldDefs().Update();
    EXPECT_FALSE(ds.Active());
    ASSERT_EQ(ds.FieldDefs().Count(), 3);
    EXPECT_EQ(ds.FieldDefs()[2]->DataType(), ftMemo);
    ds.Prepare();
    EXPECT_TRUE(ds.Prepared());
    ds.Open();
    EXPECT_EQ(ds.GetFieldDesc(ds.FieldByName("NAME"))->TypeCode, dtExtString);
    // Unpreparing also closes the data set and marks the definitions as out of date.
    ds.UnPrepare();
    EXPECT_FALSE(ds.Active());
    EXPECT_FALSE(ds.FieldDefs().Updated());
}

TEST_F(MemDataSetTest, ColumnWithoutTypeIsNotSupported) {
    Use({{"ID", dtInt32}, {"X", dtUnknown}}, {});
    // The unsupported column stops the opening, and the data set has to end up closed, not half
    // open.
    EXPECT_EQ(ErrorMessageOf([&] { ds.Open(); }), "Data type is not supported");
    EXPECT_FALSE(ds.Active());
}

TEST_F(MemDataSetTest, TypeMapRoundTripsAndRejectsUnknownCodes) {
    const TDataTypesMap& map = TDataTypesMap::Instance();
    for (uint16_t code : {dtString, dtInt32, dtFloat, dtDateTime, dtInt64, dtBlob, dtMemo, dtWideString})
        EXPECT_EQ(map.GetDataType(map.GetFieldType(code)), code) << code;
    // The heap string maps one way only: it becomes ftString, while ftString maps back to dtString
    // as the loop above shows.
    EXPECT_EQ(map.GetFieldType(dtExtString), ftString);
    EXPECT_EQ(map.GetDataType(ftAutoInc), dtInt32);
    // A field type without a column type answers dtUnknown, whereas an unknown column code raises
    // an error.
    EXPECT_EQ(map.GetDataType(ftGraphic), dtUnknown);
    EXPECT_EQ(ErrorMessageOf([&] { map.GetFieldType(99); }).find("Unknown data type") != std::string::npos,
              true);
}

TEST_F(MemDataSetTest, ReadsAndNavigatesRows) {
    UsePeople();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("MEMO")->AsString(), "first");
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_TRUE(ds.FieldByName("MEMO")->IsNull());
    const TBookmark second = ds.GetBookmark();
    EXPECT_EQ(second.size(), kBookmarkSize);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "cy");
    // The third row lies after the bookmarked second one, so the comparison is positive.
    EXPECT_GT(ds.CompareBookmarks(ds.GetBookmark(), second), 0);
    ds.GotoBookmark(second);
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "bob");
    EXPECT_TRUE(ds.BookmarkValid(second));
    // Record numbers start at 1, so this is the last of the three rows.
    ds.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ann", "bob", "cy"}));
}

// A server may send a text longer than its column declared: the field reads it whole, and a raw
// read into a buffer of the field's size gets it cut, never written past the buffer.
TEST_F(MemDataSetTest, ValuesLongerThanTheirColumnDeclaresAreReadWhole) {
    const std::string longText(300, 'j');
    // The columns declare 4, 3 and 2, and each value is longer than that.
    Use({{"S", dtExtString, 4}, {"W", dtExtWideString, 3}, {"B", dtExtVarBytes, 2}},
        {{longText, u"\u00e9t\u00e9 \U0001F600 long", rtl::Variant(std::string("bytes"))}});
    ds.Open();
    TField* text = ds.FieldByName("S");
    EXPECT_EQ(text->AsString(), longText);
    EXPECT_EQ(text->Value(), rtl::Variant(longText));
    EXPECT_EQ(ds.FieldByName("W")->Value().AsWideString(), u"\u00e9t\u00e9 \U0001F600 long");
    // The same text in UTF-8: the accented letter takes two bytes and the emoji four.
    EXPECT_EQ(ds.FieldByName("W")->AsString(), "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 long");
    EXPECT_EQ(ds.FieldByName("B")->AsString(), "bytes");

    // The buffer is one byte larger than the field's data size. The extra byte holds a mark that
    // would be overwritten if the read went too far.
    std::vector<char> raw(static_cast<size_t>(text->DataSize()) + 1, '!');
    ASSERT_TRUE(text->GetData(raw.data()));
    // The declared length of 4 leaves room for four characters and the terminator.
    EXPECT_STREQ(raw.data(), "jjjj");
    EXPECT_EQ(raw.back(), '!');
    // Reading into a vector is not bound to the declared size; it grows to all 300 characters and
    // the terminator.
    std::vector<char> whole;
    ASSERT_TRUE(text->GetData(whole));
    EXPECT_EQ(whole.size(), longText.size() + 1);
}

TEST_F(MemDataSetTest, DateTimeValuesKeepDateAndTime) {
    const rtl::TDateTime moment = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 30, 0);
    Use({{"ID", dtInt32}, {"AT", dtDateTime}}, {{1, rtl::Variant::FromDateTime(moment)}});
    ds.Open();
    EXPECT_DOUBLE_EQ(ds.FieldByName("AT")->AsDateTime(), moment);
    const rtl::TDateTime later = rtl::EncodeDate(2001, 1, 2) + rtl::EncodeTime(3, 4, 5, 0);
    ds.Edit();
    ds.FieldByName("AT")->SetAsDateTime(later);
    ds.Post();
    EXPECT_DOUBLE_EQ(ds.FieldByName("AT")->AsDateTime(), later);
}

TEST_F(MemDataSetTest, EmptyDataSetReadsNull) {
    Use({{"ID", dtInt32}}, {});
    ds.Open();
    EXPECT_TRUE(ds.IsEmpty());
    // Without a current record the number is 0, and fields read as null instead of raising an
    // error.
    EXPECT_TRUE(ds.FieldByName("ID")->IsNull());
    EXPECT_EQ(ds.RecNo(), 0);
}

TEST_F(MemDataSetTest, EditingReachesTheStore) {
    HandMadeStore& store = UsePeople();
    ds.Open();
    ds.Next();
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("bea");
    ds.Post();
    ds.Insert();
    // A record being inserted has no number until it is posted.
    EXPECT_EQ(ds.RecNo(), 0);
    ds.FieldByName("ID")->SetAsInteger(9);
    ds.FieldByName("NAME")->SetAsString("new");
    ds.Post();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(10);
    ds.FieldByName("NAME")->SetAsString("last");
    ds.Post();
    EXPECT_EQ(store.GetRecordCount(), 5);
    // Insert puts the new row before the current one, which was bea, and Append puts its row at
    // the end.
    EXPECT_EQ(Names(), (std::vector<std::string>{"ann", "new", "bea", "cy", "last"}));

    ds.First();
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("changed");
    EXPECT_EQ(ds.FieldByName("NAME")->OldValue().AsString(), "ann");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "ann");
    ds.Insert();
    // A new record has no earlier state, so its old value is null.
    EXPECT_TRUE(ds.FieldByName("NAME")->OldValue().IsNull());
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 5);
    // Cancelling the insert brings the cursor back to ann, so ann is the row deleted.
    ds.Delete();
    EXPECT_EQ(store.GetRecordCount(), 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new", "bea", "cy", "last"}));
}

TEST_F(MemDataSetTest, AssignCopiesUpdateOptions) {
    ds.SetRequiredFields(false);
    ds.SetLocalUpdate(true);
    TestDataSet other(nullptr);
    other.Assign(&ds);
    EXPECT_FALSE(other.RequiredFields());
    EXPECT_TRUE(other.LocalUpdate());
}

TEST_F(MemDataSetTest, RefusedWrites) {
    UsePeople();
    ds.Open();
    EXPECT_EQ(ErrorMessageOf([&] { ds.FieldByName("NAME")->SetAsString("x"); }),
              "Dataset not in edit or insert mode");
    // In edit mode the data set no longer refuses the write, so the error has to come from the
    // field.
    ds.FieldByName("NAME")->SetReadOnly(true);
    ds.Edit();
    EXPECT_EQ(ErrorMessageOf([&] { ds.FieldByName("NAME")->SetAsString("x"); }),
              "Field 'NAME' cannot be modified");
    ds.Cancel();
    // The flag changes while the data set is open; the delete is refused and all three rows
    // remain.
    ds.canModify = false;
    EXPECT_EQ(ErrorMessageOf([&] { ds.Delete(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(MemDataSetTest, DefaultExpressionIsUnquoted) {
    UsePeople();
    ds.Open();
    ds.FieldByName("NAME")->SetDefaultExpression("'abc'");
    ds.FieldByName("ID")->SetDefaultExpression("7");
    // Insert fills the new record from the expressions: the SQL quotes are taken off the text, and
    // "7" is converted to the integer type.
    ds.Insert();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "abc");
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 7);
    ds.Cancel();
}

TEST_F(MemDataSetTest, FailingOnNewRecordCancelsTheInsert) {
    UsePeople();
    ds.Open();
    ds.Next();
    ds.OnNewRecord = [](TDataSet* dataSet) {
        // The handler writes to the new record before it throws, so giving up the insert has to
        // discard that value too.
        dataSet->FieldByName("MEMO")->SetAsString("leaked?");
        throw rtl::Exception("no new records");
    };
    EXPECT_EQ(ErrorMessageOf([&] { ds.Insert(); }), "no new records");
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    // The cursor is back on the row that was current before the failed insert.
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "bob");
    ds.OnNewRecord = nullptr;
    // With the handler gone an append must work normally, which shows that the failure left no
    // half-made record behind.
    ds.Append();
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(MemDataSetTest, BlobStreams) {
    UsePeople();
    ds.Open();
    auto* memo = ds.FieldByName("MEMO");
    ASSERT_TRUE(memo->IsBlob());
    {
        auto stream = ds.CreateBlobStream(memo, bmRead);
        char buffer[16] = {};
        EXPECT_EQ(stream->Size(), 5);
        // The memo "first" has 5 bytes, so a read of 3 leaves 2 for the next one and nothing after
        // that, however much is asked for.
        EXPECT_EQ(stream->Read(buffer, 3), 3);
        EXPECT_EQ(std::string(buffer, 3), "fir");
        EXPECT_EQ(stream->Read(buffer, 10), 2);
        EXPECT_EQ(stream->Read(buffer, 10), 0);
        // Moving past the end is allowed; only the read then comes back empty.
        stream->Seek(10, rtl::soBeginning);
        EXPECT_EQ(stream->Read(buffer, 4), 0) << "a read past the end reads nothing";
    }
    EXPECT_EQ(ErrorMessageOf([&] { ds.CreateBlobStream(memo, bmWrite); }),
              "Dataset not in edit or insert mode");

    ds.Edit();
    {
        auto stream = ds.CreateBlobStream(memo, bmReadWrite);
        // The stream opens with the existing text, so writing at its end appends. It is closed by
        // the end of the block, before the field is read.
        stream->Seek(0, rtl::soEnd);
        stream->WriteString(" and more");
    }
    EXPECT_EQ(memo->AsString(), "first and more");
    {
        auto stream = ds.CreateBlobStream(memo, bmReadWrite);
        stream->Seek(5, rtl::soBeginning);
        // Cuts everything from the current position on, so 5 characters remain.
        static_cast<TBlobStream&>(*stream).Truncate();
    }
    EXPECT_EQ(memo->AsString(), "first");
    ds.Post();
    EXPECT_TRUE(static_cast<TBlobField*>(memo)->Modified());
    EXPECT_EQ(ds.GetBlob(memo)->GetAsString(), "first");

    // The next row is bob, whose memo is null, so after the cancel the field must be null again.
    ds.Next();
    ds.Edit();
    memo->SetAsString("written");
    ds.Cancel();
    EXPECT_TRUE(memo->IsNull()) << "a cancelled edit leaves the blob as it was";
}

TEST_F(MemDataSetTest, ReadOnlyBlobOpensForReadingOnly) {
    UsePeople();
    ds.Open();
    auto* memo = static_cast<TBlobField*>(ds.FieldByName("MEMO"));
    memo->SetReadOnly(true);
    ds.Edit();
    // A read-only field still allows reading, even in edit mode; only a stream for writing is
    // refused.
    EXPECT_NE(ds.CreateBlobStream(memo, bmRead), nullptr);
    EXPECT_EQ(ErrorMessageOf([&] { ds.CreateBlobStream(memo, bmWrite); }), "Field 'MEMO' cannot be modified");
    ds.Cancel();
}

class CalcFieldsTest : public MemDataSetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CalcFieldsTest, CalculatedFieldsAreComputed) {
    UsePeople();
    ds.SetCacheCalcFields(GetParam());
    // The fields are made by hand because the calculated one has no column in the store to be
    // built from. Each gets its name, and the strings their size, before it joins the data set.
    auto* id = new TIntegerField(nullptr);
    id->SetFieldName("ID");
    id->SetDataSet(&ds);
    auto* name = new TStringField(nullptr);
    name->SetFieldName("NAME");
    name->SetSize(20);
    name->SetDataSet(&ds);
    auto* label = new TStringField(nullptr);
    label->SetFieldName("LABEL");
    label->SetSize(30);
    label->SetFieldKind(fkCalculated);
    label->SetDataSet(&ds);
    int calculations = 0;
    // Counts its runs, so the test can tell cached values from values computed again.
    ds.OnCalcFields = [&](TDataSet* dataSet) {
        ++calculations;
        dataSet->FieldByName("LABEL")->SetAsString(dataSet->FieldByName("NAME")->AsString() + "#" +
                                                   dataSet->FieldByName("ID")->AsString());
    };
    ds.Open();
    EXPECT_EQ(ds.FieldDefs().Count(), 3) << "calculated columns get no field definition";
    EXPECT_EQ(Names("LABEL"), (std::vector<std::string>{"ann#1", "bob#2", "cy#3"}));
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("bea");
    // The walk above left the cursor on the last row, whose ID is 3. The label follows the new
    // name before the record is posted.
    EXPECT_EQ(ds.FieldByName("LABEL")->AsString(), "bea#3");
    ds.Post();
    // Taken after the post, so that only the walk below adds to it.
    const int before = calculations;
    EXPECT_EQ(Names("LABEL"), (std::vector<std::string>{"ann#1", "bob#2", "bea#3"}));
    if (GetParam())
        EXPECT_EQ(calculations, before) << "cached values are not computed again";
    else
        EXPECT_GT(calculations, before);
    // The calculated field has a descriptor although it has no field definition.
    EXPECT_EQ(ds.GetFieldDesc(label)->FieldName, "LABEL");
}

INSTANTIATE_TEST_SUITE_P(CacheCalcFields, CalcFieldsTest, ::testing::Bool());

TEST_F(MemDataSetTest, IndexFieldNamesSort) {
    Use({{"A", dtInt32}, {"B", dtString, 5}}, {{1, "x"}, {2, "y"}, {3, "x"}, {4, "z"}});
    ds.Open();
    // Column names are matched without regard to case. The two rows with "x" tie on B, so A orders
    // them and x1 comes before x3.
    ds.SetIndexFieldNames("b DESC;a");
    std::vector<std::string> order;
    for (ds.First(); !ds.Eof(); ds.Next())
        order.push_back(ds.FieldByName("B")->AsString() + ds.FieldByName("A")->AsString());
    EXPECT_EQ(order, (std::vector<std::string>{"z4", "y2", "x1", "x3"}));
    EXPECT_EQ(ErrorMessageOf([&] { ds.SetIndexFieldNames("b DOWN"); }), "Invalid IndexFieldNames format!");
    EXPECT_EQ(ErrorMessageOf([&] { ds.SetIndexFieldNames("x"); }), "Field x not found");
    // Both refused settings leave the earlier sort in place.
    EXPECT_EQ(ds.IndexFieldNames(), "b DESC;a");
}

TEST_F(MemDataSetTest, NumberRangeFollowsColumnLength) {
    Use({{"I", dtInt32, 5}, {"WIDE", dtInt32, 10}, {"BIG", dtInt64, 20}, {"F", dtFloat, 5, 2}}, {});
    // Set before Open so that the range is known when the fields are built.
    ds.SetNumberRange(true);
    ds.Open();
    auto* i = static_cast<TIntegerField*>(ds.FieldByName("I"));
    // Five digits allow up to 99999. Ten digits would exceed the 32-bit type and twenty the 64-bit
    // type, so those two fields get the largest value of their type instead.
    EXPECT_EQ(i->MaxValue(), 99999);
    EXPECT_EQ(i->MinValue(), -99999);
    EXPECT_EQ(static_cast<TIntegerField*>(ds.FieldByName("WIDE"))->MaxValue(), 2147483647) << "clamped";
    EXPECT_EQ(static_cast<TIntegerField*>(ds.FieldByName("BIG"))->MaxValue(), INT64_MAX);
    auto* f = static_cast<TFloatField*>(ds.FieldByName("F"));
    EXPECT_EQ(f->Precision(), 5);
    // Two of the five digits come after the decimal point, which leaves three before it: 999.99.
    EXPECT_DOUBLE_EQ(f->MaxValue(), 999.99);
}

// Adds nothing to its base; the distinct type lets the test recognise the field by a cast.
class MarkedStringField : public TStringField {
public:
    using TStringField::TStringField;
};

TEST_F(MemDataSetTest, ReplacedDefaultStringClassIsUsed) {
    // The class table is shared by the whole program, so the standard class is put back whether
    // Open succeeds or throws. Otherwise later tests would get the marked class.
    const TFieldClass standard = DefaultFieldClass(ftString);
    SetDefaultFieldClass(ftString, &FieldClassOf<MarkedStringField>);
    UsePeople();
    try {
        ds.Open();
    } catch (...) {
        SetDefaultFieldClass(ftString, standard);
        throw;
    }
    SetDefaultFieldClass(ftString, standard);
    // The column is a heap string, which maps to ftString and so takes the replaced class.
    EXPECT_NE(dynamic_cast<MarkedStringField*>(ds.FieldByName("NAME")), nullptr);
}

} // namespace
} // namespace components
