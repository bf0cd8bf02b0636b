/*
 * Drives a small in-memory data set through its whole life: opening, moving, editing, posting,
 * deleting, bookmarks, calculated and lookup fields, failed opens and block reads. Most tests
 * share a fixture with six records whose ids run from 1 to 6, so an id tells at once where the
 * cursor stands. The navigation tests add a source and a link and run once for each window size,
 * because a result must not depend on how many records are buffered. Steps within a test build on
 * each other: every expectation assumes the cursor and state left by the calls before it.
 */
#include "ToyDataSet.h"

#include "platform/data/DataLink.h"
#include "platform/data/FieldClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace data;
using datatest::SixRowColumns;
using datatest::SixRows;
using datatest::ToyDataSet;

// A link that only sets the window size.
class WindowLink : public TDataLink {};

// The data set starts closed, so each test decides when it opens. The name is set because error
// messages begin with it, as in "Toy: Cannot modify a read-only dataset".
class DataSetTest : public ::testing::Test {
protected:
    DataSetTest() { ds.SetName("Toy"); }

    // Looks the field up on every call instead of keeping a pointer, since default fields are
    // destroyed when the data set closes.
    int Id() const { return ds.FieldByName("id")->AsInteger(); }
    TField* Field(const char* name) const { return ds.FieldByName(name); }

    // The ids of every record in the window of `link`, read the way a grid paints its rows.
    static std::vector<int> VisibleIds(TDataLink& link) {
        // Field reads follow the link's active row, so the loop sets it for each row and restores
        // it at the end. Without the restore the data set's fields would go on showing the last
        // row instead of the current record.
        std::vector<int> ids;
        const int active = link.ActiveRecord();
        for (int row = 0; row < link.RecordCount(); ++row) {
            link.SetActiveRecord(row);
            ids.push_back(link.DataSet()->FieldByName("id")->AsInteger());
        }
        link.SetActiveRecord(active);
        return ids;
    }

    ToyDataSet ds{nullptr, SixRowColumns(), SixRows()};
};

TEST_F(DataSetTest, StateFollowsOpenEditPostCancelAndClose) {
    EXPECT_EQ(ds.State(), dsInactive);
    ds.Open();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.DefaultFields());
    ASSERT_EQ(ds.FieldCount(), 6);

    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    Field("name")->SetAsString("changed");
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_FALSE(ds.Modified());
    EXPECT_EQ(Field("name")->AsString(), "changed");

    // Two fields are changed so that Cancel has to restore the entire record, one of them from
    // null back to 1.5. The name returns to "changed", the value posted above, and not to the one
    // first loaded.
    ds.Edit();
    Field("name")->SetAsString("discarded");
    Field("amount")->Clear();
    EXPECT_EQ(Field("name")->AsString(), "discarded");
    ds.Cancel();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Field("name")->AsString(), "changed");
    EXPECT_DOUBLE_EQ(Field("amount")->AsFloat(), 1.5);

    // The cancelled insert leaves no trace: still six records, and the cursor is back on the
    // record it stood on before.
    ds.Insert();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_TRUE(Field("id")->IsNull());
    ds.Cancel();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(Id(), 1);

    ds.Close();
    EXPECT_EQ(ds.State(), dsInactive);
    EXPECT_EQ(ds.FieldCount(), 0); // default fields go with the cursor
}

TEST_F(DataSetTest, EventsFireInOrder) {
    std::vector<std::string> log;
    // Makes a handler that appends its own name. The log is captured by reference, so all handlers
    // write into one list and their order across events can be compared.
    const auto record = [&log](const char* name) { return [&log, name](TDataSet*) { log.push_back(name); }; };
    ds.BeforeOpen = record("BeforeOpen");
    ds.AfterOpen = record("AfterOpen");
    ds.BeforeScroll = record("BeforeScroll");
    ds.AfterScroll = record("AfterScroll");
    ds.BeforeEdit = record("BeforeEdit");
    ds.AfterEdit = record("AfterEdit");
    ds.BeforePost = record("BeforePost");
    ds.AfterPost = record("AfterPost");
    ds.BeforeInsert = record("BeforeInsert");
    ds.OnNewRecord = record("OnNewRecord");
    ds.AfterInsert = record("AfterInsert");
    ds.BeforeCancel = record("BeforeCancel");
    ds.AfterCancel = record("AfterCancel");
    ds.BeforeDelete = record("BeforeDelete");
    ds.AfterDelete = record("AfterDelete");
    ds.BeforeClose = record("BeforeClose");
    ds.AfterClose = record("AfterClose");

    // Each entry is an action and the events it alone must raise. The entries depend on their
    // order: Post ends the Edit before it, and Delete needs the record that Cancel returned to.
    // Insert, Cancel of an insert and Delete change the current record, so they raise scroll
    // events as well; Edit and Post do not.
    const std::vector<std::pair<std::function<void()>, std::vector<std::string>>> steps = {
        {[&] { ds.Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {[&] { ds.Next(); }, {"BeforeScroll", "AfterScroll"}},
        {[&] { ds.Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {[&] { ds.Post(); }, {"BeforePost", "AfterPost"}},
        {[&] { ds.Insert(); }, {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {[&] { ds.Cancel(); }, {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}},
        {[&] { ds.Delete(); }, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {[&] { ds.Close(); }, {"BeforeClose", "AfterClose"}},
    };
    for (const auto& [step, expected] : steps) {
        // Cleared before each step, so that one wrong step does not spoil the comparisons after
        // it.
        log.clear();
        step();
        EXPECT_EQ(log, expected);
    }
}

TEST_F(DataSetTest, ClosedAndOpenChecksRaiseTheirTexts) {
    const std::string closed = "Toy: Cannot perform this operation on a closed dataset";
    // Moves, changes, Refresh and the bare check must all fail with the same text while the data
    // set is closed, before they touch a buffer.
    const std::vector<std::pair<const char*, std::function<void()>>> onClosed = {
        {"First", [&] { ds.First(); }},     {"Last", [&] { ds.Last(); }},
        {"Next", [&] { ds.Next(); }},       {"MoveBy", [&] { ds.MoveBy(-2); }},
        {"Edit", [&] { ds.Edit(); }},       {"Insert", [&] { ds.Insert(); }},
        {"Append", [&] { ds.Append(); }},   {"Delete", [&] { ds.Delete(); }},
        {"Refresh", [&] { ds.Refresh(); }}, {"CheckActive", [&] { ds.CheckActive(); }},
    };
    for (const auto& [name, operation] : onClosed) {
        SCOPED_TRACE(name);
        try {
            operation();
            // Reached only when the operation returned normally. The trace above names the
            // operation, as the loop would otherwise report the same line for all of them.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), closed);
        }
    }

    ds.Open();
    // Taken after Open, because the default fields do not exist before it.
    TField* name = Field("name");
    const std::string open = "Toy: Cannot perform this operation on an open dataset";
    // The shape of an open data set is fixed: no field may join, leave, be renamed or be resized,
    // since the record buffers are laid out for the fields as they were at Open.
    const std::vector<std::pair<const char*, std::function<void()>>> onOpen = {
        {"CheckInactive", [&] { ds.CheckInactive(); }},
        {"field to other data set", [&] { name->SetDataSet(nullptr); }},
        {"new field", [&] { TIntegerField(nullptr).SetDataSet(&ds); }},
        {"rename field", [&] { name->SetFieldName("other"); }},
        {"resize field", [&] { name->SetSize(3); }},
    };
    for (const auto& [what, operation] : onOpen) {
        SCOPED_TRACE(what);
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), open);
        }
    }
    // The refused calls changed nothing; the field that tried to leave is still there and the new
    // one was not added.
    EXPECT_EQ(ds.FieldCount(), 6);
}

// Navigation with windows smaller than, equal to and larger than the six records.
class NavigationTest : public DataSetTest, public ::testing::WithParamInterface<int> {
protected:
    // The window size is set before the link joins the source, so the first Open already works
    // with the size under test.
    NavigationTest() {
        source.SetDataSet(&ds);
        link.SetBufferCount(GetParam());
        link.SetDataSource(&source);
    }
    // Runs before the members and the base class are destroyed, so the link lets go while both the
    // source and the data set still exist.
    ~NavigationTest() override { link.SetDataSource(nullptr); }

    TDataSource source{nullptr};
    WindowLink link;
};

TEST_P(NavigationTest, MovesThroughTheRecords) {
    // One move and the complete position expected after it. The position carries over to the next
    // step.
    struct Step {
        const char* what;
        std::function<int(TDataSet&)> move; // answers the records moved
        // The count has no sign: going back 10 from record 5 reaches record 1 and counts 4. Moves
        // that answer no count of their own give 0 here.
        int id, moved;
        bool bof, eof;
    };
    // Landing on the last record does not set Eof; only trying to go beyond it, or Last, does. So
    // "next to last" reaches 6 with Eof false, and the following step moves 0 records and turns it
    // true. Going back works alike with Bof: "back 10" overshoots and sets it. A plain SetRecNo(4)
    // leaves both false.
    const std::vector<Step> steps = {
        {"open", [](TDataSet& d) { return d.Open(), 0; }, 1, 0, true, false},
        {"next", [](TDataSet& d) { return d.MoveBy(1); }, 2, 1, false, false},
        {"by 3", [](TDataSet& d) { return d.MoveBy(3); }, 5, 3, false, false},
        {"next to last", [](TDataSet& d) { return d.MoveBy(1); }, 6, 1, false, false},
        {"past the end", [](TDataSet& d) { return d.MoveBy(1); }, 6, 0, false, true},
        {"prior", [](TDataSet& d) { return d.MoveBy(-1); }, 5, 1, false, false},
        {"back 10", [](TDataSet& d) { return d.MoveBy(-10); }, 1, 4, true, false},
        {"before the start", [](TDataSet& d) { return d.MoveBy(-1); }, 1, 0, true, false},
        {"last", [](TDataSet& d) { return d.Last(), 0; }, 6, 0, false, true},
        {"back 2", [](TDataSet& d) { return d.MoveBy(-2); }, 4, 2, false, false},
        {"forward 5", [](TDataSet& d) { return d.MoveBy(5); }, 6, 2, false, true},
        {"first", [](TDataSet& d) { return d.First(), 0; }, 1, 0, true, false},
        {"RecNo 4", [](TDataSet& d) { return d.SetRecNo(4), 0; }, 4, 0, false, false},
        {"Next", [](TDataSet& d) { return d.Next(), 0; }, 5, 0, false, false},
        {"Prior", [](TDataSet& d) { return d.Prior(), 0; }, 4, 0, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.move(ds), step.moved);
        EXPECT_EQ(Id(), step.id);
        // Ids and record numbers agree here because the six rows are stored in id order and none
        // is added or removed in this test.
        EXPECT_EQ(ds.RecNo(), step.id);
        EXPECT_EQ(ds.Bof(), step.bof);
        EXPECT_EQ(ds.Eof(), step.eof);
        EXPECT_EQ(ds.RecordCount(), 6);
        // The window holds consecutive records around the active one.
        EXPECT_EQ(ds.BufferCount(), GetParam());
        const std::vector<int> ids = VisibleIds(link);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(static_cast<int>(ids.size()), std::min(GetParam(), 6));
        for (size_t i = 1; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], ids[i - 1] + 1);
        // Ties the window to the cursor: the row the link calls active has to be the record the
        // fields show.
        EXPECT_EQ(ids.at(link.ActiveRecord()), step.id);
    }
}

// A bookmark marks a record and not a position, so it must survive moves and the deletion of other
// records.
TEST_P(NavigationTest, BookmarkReturnsToItsRecord) {
    ds.Open();
    ds.MoveBy(3);
    const TBookmark bookmark = ds.GetBookmark();
    ASSERT_EQ(static_cast<int>(bookmark.size()), ds.BookmarkSize());
    ds.First();
    ds.GotoBookmark(bookmark);
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(ds.RecNo(), 4);

    // It still finds the record when others went away, and orders against others.
    ds.First();
    // Removes id 1, so the marked record with id 4 keeps its id but becomes number 3.
    ds.Delete();
    ds.Last();
    ds.GotoBookmark(bookmark);
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_TRUE(ds.BookmarkValid(bookmark));
    ds.Next();
    // The cursor is on id 5 now, behind the marked record, so the marked one must compare as
    // smaller.
    EXPECT_LT(ds.CompareBookmarks(bookmark, ds.GetBookmark()), 0);
    ds.GotoBookmark(bookmark);
    // With its own record gone the bookmark is no longer valid, and the cursor falls on the next
    // record, id 5.
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(bookmark));
    EXPECT_EQ(Id(), 5);
}

TEST_P(NavigationTest, InsertAppendAndDeleteKeepTheWindowInStep) {
    ds.Open();
    ds.SetRecNo(3);
    // Insert puts the new record in front of the current one: 30 becomes number 3 and the old
    // number 3 follows it.
    ds.Insert();
    Field("id")->SetAsInteger(30);
    ds.Post();
    EXPECT_EQ(Id(), 30);
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Next();
    EXPECT_EQ(Id(), 3);

    // Append ignores the cursor and goes to the end: seven records by now, so the new one is
    // number 8.
    ds.Append();
    Field("id")->SetAsInteger(70);
    ds.Post();
    EXPECT_EQ(Id(), 70);
    EXPECT_EQ(ds.RecNo(), 8);
    EXPECT_EQ(ds.RecordCount(), 8);

    ds.First();
    std::vector<int> ids;
    // The loop ends when Next fails to leave the last record, so id 70 is still current and is the
    // one the next Delete removes.
    for (; !ds.Eof(); ds.Next())
        ids.push_back(Id());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 30, 3, 4, 5, 6, 70}));

    ds.Delete(); // the last one
    EXPECT_EQ(Id(), 6);
    // Deleting the last record stepped back to the one before it, while deleting number 2, id 2,
    // lets its successor 30 move up into the place.
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(Id(), 30);
    // Empties the data set from the middle, so both rules are used: successors move up until none
    // is left, then the cursor steps back. An empty data set is at both ends at once.
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(VisibleIds(link).empty());
}

// Size 1 has to shift its buffer on every move, 2 and 3 shift at their edges, 6 holds all records
// exactly and 10 leaves buffers unused.
INSTANTIATE_TEST_SUITE_P(Windows, NavigationTest, ::testing::Values(1, 2, 3, 6, 10));

TEST_F(DataSetTest, ResyncAndRefreshReadTheStoreAgain) {
    ds.Open();
    ds.SetRecNo(3);
    // Writes past the buffers into the store. The row index counts from 0, so 2 is record number
    // 3, while field numbers count from 1.
    ds.ChangeStoredValue(2, Field("name")->FieldNo(), "GAMMA");
    EXPECT_EQ(Field("name")->AsString(), "gamma"); // the buffer still holds the old value
    // An empty option set is enough to read the current record again, and the cursor keeps its
    // place.
    ds.Resync({});
    EXPECT_EQ(Field("name")->AsString(), "GAMMA");
    EXPECT_EQ(ds.RecNo(), 3);
    ds.ChangeStoredValue(2, Field("name")->FieldNo(), rtl::Variant::Null());
    ds.Refresh();
    EXPECT_TRUE(Field("name")->IsNull());
}

// With no record, reading gives null, an empty text and an empty bookmark without an error; only
// an action that needs a record, such as Delete, raises one.
TEST_F(DataSetTest, EmptyDataSetHasNoRecordToReadOrDelete) {
    ToyDataSet empty(nullptr, SixRowColumns(), {});
    empty.SetName("Empty");
    EXPECT_EQ(empty.RecordCount(), 0); // also while inactive
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.FieldByName("name")->IsNull());
    EXPECT_EQ(empty.FieldByName("name")->AsString(), "");
    EXPECT_TRUE(empty.GetBookmark().empty());
    try {
        empty.Delete();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Empty: Cannot perform this operation on an empty dataset");
    }
    empty.Edit(); // nothing to edit: inserts
    EXPECT_EQ(empty.State(), dsInsert);
    // The id is a required field, so the new record could not be posted without it.
    empty.FieldByName("id")->SetAsInteger(1);
    empty.Post();
    EXPECT_EQ(empty.RecordCount(), 1);
    EXPECT_FALSE(empty.IsEmpty());
}

// A failing Post is tried three ways: with no handler the error reaches the caller, with daAbort
// it becomes a silent EAbort, and with daRetry the post runs again.
TEST_F(DataSetTest, PostChecksRequiredFieldsAndErrorHandlersDecide) {
    ds.Open();
    ds.Insert();
    Field("name")->SetAsString("no id");
    try {
        ds.Post();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'id' must have a value");
    }
    // A failed Post keeps the insert open with its values, which is what lets the same record be
    // posted again below.
    EXPECT_EQ(ds.State(), dsInsert);

    ds.OnPostError = [](TDataSet*, EDatabaseError&, TDataAction& action) { action = daAbort; };
    EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.State(), dsInsert);

    int calls = 0;
    // The handler has to mend the cause before it asks for a retry. It fills in the missing id, so
    // the second attempt succeeds and one call is enough.
    ds.OnPostError = [&](TDataSet* d, EDatabaseError&, TDataAction& action) {
        ++calls;
        d->FieldByName("id")->SetAsInteger(42);
        action = daRetry;
    };
    ds.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Id(), 42);
    EXPECT_EQ(ds.RecordCount(), 7);
}

TEST_F(DataSetTest, FailingNewRecordHandlerCancelsTheInsert) {
    ds.Open();
    ds.SetRecNo(2);
    // The handler runs in the middle of Insert, when the data set has already left the browse
    // state. Its error must undo the insert and bring the cursor back to record 2.
    ds.OnNewRecord = [](TDataSet*) { DatabaseError("no new records"); };
    EXPECT_THROW(ds.Insert(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(DataSetTest, ReadOnlyDataSetAndReadOnlyFieldRefuseChanges) {
    ds.Open();
    ds.ReadOnlyDataSet = true;
    try {
        ds.Edit();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Toy: Cannot modify a read-only dataset");
    }
    EXPECT_EQ(ds.State(), dsBrowse);
    // A field can't be changed when its data set is read-only, even if the field itself is not.
    EXPECT_FALSE(Field("id")->CanModify());

    ds.ReadOnlyDataSet = false;
    // Now just one field is locked, so Edit succeeds and the refusal comes from the field on
    // writing.
    Field("name")->SetReadOnly(true);
    ds.Edit();
    EXPECT_THROW(Field("name")->SetAsString("x"), EDatabaseError);
    try {
        // This write is legal, as only "name" is read-only. The second one comes after Cancel has
        // ended the edit and must be the one that raises.
        Field("amount")->SetAsFloat(1);
        ds.Cancel();
        Field("amount")->SetAsFloat(2); // browsing again
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Toy: Dataset not in edit or insert mode");
    }
}

TEST_F(DataSetTest, OldValueIsTheStoredRecord) {
    ds.Open();
    ds.Edit();
    Field("name")->SetAsString("new");
    // While editing, the old value comes from the stored record and the current value from the
    // edit buffer. An inserted record has nothing stored yet, so its old value is null.
    EXPECT_EQ(Field("name")->OldValue().AsString(), "alpha");
    EXPECT_EQ(Field("name")->Value().AsString(), "new");
    ds.Cancel();
    ds.Insert();
    EXPECT_TRUE(Field("name")->OldValue().IsNull());
}

TEST_F(DataSetTest, CalculatedFieldsFollowTheRecord) {
    // Persistent fields: the data set makes none of its own.
    for (const auto& column : SixRowColumns()) {
        // The lookup by column type answers a function that makes the field; ds becomes its owner.
        // Name and size are set before the field joins the data set, and all of this must happen
        // while it is closed.
        TField* field = DefaultFieldClass(column.type)(&ds);
        field->SetFieldName(column.name);
        if (column.size) field->SetSize(column.size);
        field->SetDataSet(&ds);
    }
    auto* label = new TStringField(&ds);
    label->SetFieldName("label");
    // Marks the field as computed, so no column has to stand behind it and its field number stays
    // 0.
    label->SetFieldKind(fkCalculated);
    label->SetDataSet(&ds);
    // Writes the field during the calculation although the data set may only be browsing, which an
    // ordinary field would refuse.
    ds.OnCalcFields = [](TDataSet* d) {
        d->FieldByName("label")->SetAsString(d->FieldByName("name")->AsString() + "#" +
                                             d->FieldByName("id")->AsString());
    };
    ds.Open();
    EXPECT_FALSE(ds.DefaultFields());
    EXPECT_EQ(label->AsString(), "alpha#1");
    EXPECT_EQ(label->FieldNo(), 0);
    ds.Last();
    EXPECT_EQ(label->AsString(), "zeta#6");
    ds.Edit();
    // The label changes before Post, so the calculation reads the edit buffer and not the stored
    // record.
    ds.FieldByName("name")->SetAsString("omega");
    EXPECT_EQ(label->AsString(), "omega#6"); // recalculated on every change
    ds.Cancel();
    EXPECT_EQ(label->AsString(), "zeta#6");
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 7); // persistent fields stay
}

// A lookup data set that answers from a table by the key's text and writes down what it was asked.
class LookupAnswers : public ToyDataSet {
public:
    // One column and one row are enough: Lookup is replaced below, so the rows are not read for an
    // answer. The set just has to be able to open.
    LookupAnswers() : ToyDataSet(nullptr, {{"code", ftString, 4}}, {{"x"}}) {}
    std::map<std::string, std::string> names;
    std::vector<std::string> asked;

    rtl::Variant Lookup(const std::string& keyFields, const rtl::Variant& keyValues,
                        const std::string& resultFields) override {
        std::string key;
        // A single key arrives as a plain value and several as an array, so a single one is
        // wrapped to let one loop serve both. The values are joined with a plus: 1 and "alpha"
        // give "1+alpha".
        for (const rtl::Variant& value :
             keyValues.Type() == rtl::varArray ? keyValues.AsArray() : rtl::VariantArray{keyValues})
            key += (key.empty() ? "" : "+") + value.AsString();
        asked.push_back(keyFields + "=" + key + "->" + resultFields);
        // An unknown key answers null, which the lookup field then shows as its own value.
        const auto found = names.find(key);
        return found == names.end() ? rtl::Variant::Null() : rtl::Variant(found->second);
    }
};

// Two lookup fields share one lookup set, one with a single key and one with two. The test follows
// them through a closed lookup set, an open one, a changed key and a deleted set.
TEST_F(DataSetTest, ALookupFieldReadsTheLookupSetAtItsKeyFields) {
    for (const auto& column : SixRowColumns()) {
        TField* field = DefaultFieldClass(column.type)(&ds);
        field->SetFieldName(column.name);
        if (column.size) field->SetSize(column.size);
        field->SetDataSet(&ds);
    }
    // Held by a pointer so that it can be destroyed in the middle of the test while the fields
    // that refer to it live on.
    auto lookups = std::make_unique<LookupAnswers>();
    lookups->names = {{"1", "one"}, {"3", "three"}, {"6+zeta", "six z"}};
    auto* single = new TStringField(&ds);
    single->SetFieldName("single");
    single->SetFieldKind(fkLookup);
    single->SetLookupDataSet(lookups.get());
    single->SetLookupKeyFields("code");
    single->SetLookupResultField("title");
    single->SetKeyFields("id");
    single->SetDataSet(&ds);
    auto* pair = new TStringField(&ds);
    pair->SetFieldName("pair");
    pair->SetFieldKind(fkLookup);
    pair->SetLookupDataSet(lookups.get());
    pair->SetLookupKeyFields("a;b");
    pair->SetLookupResultField("title");
    // The key names pair up by position with the names on the lookup side, id with a and name with
    // b. The blank after the semicolon is not part of a name.
    pair->SetKeyFields("id; name");
    pair->SetDataSet(&ds);
    ds.Open();
    EXPECT_TRUE(single->IsNull()) << "an inactive lookup set is not asked";
    EXPECT_TRUE(lookups->asked.empty());
    lookups->Open();
    // The values computed while the lookup set was closed are null; reading the records again
    // computes them with the set now open.
    ds.Refresh();
    EXPECT_EQ(single->AsString(), "one");
    EXPECT_TRUE(pair->IsNull()) << "no such key";
    // A lower bound, because a refresh may compute a record more than once. The first two
    // questions are for the first record, in the order the fields were added.
    ASSERT_GE(lookups->asked.size(), 2u);
    EXPECT_EQ(lookups->asked[0], "code=1->title");
    EXPECT_EQ(lookups->asked[1], "a;b=1+alpha->title") << "several key fields ask with an array";
    EXPECT_FALSE(single->CanModify()) << "its key fields change it";
    ds.Last();
    EXPECT_EQ(pair->AsString(), "six z");
    ds.Edit();
    // The key changes only in the edit buffer, yet the lookup already answers for 3 and not for
    // the stored 6.
    Field("id")->SetAsInteger(3);
    EXPECT_EQ(single->AsString(), "three") << "it follows its key";
    ds.Cancel();
    EXPECT_THROW(single->SetLookupKeyFields("other"), EDatabaseError) << "only while closed";
    lookups.reset();
    EXPECT_EQ(single->LookupDataSet(), nullptr) << "a freed lookup set is forgotten";
    // With no lookup set left there is nothing to ask, and the field reads as null instead of
    // failing.
    ds.Refresh();
    EXPECT_TRUE(single->IsNull());
}

TEST_F(DataSetTest, FieldDefsWithoutOpening) {
    EXPECT_EQ(ds.FieldDefs().Count(), 0);
    // Reads the column definitions by itself and leaves the data set closed, so they are known
    // before any field exists.
    ds.FieldDefs().Update();
    EXPECT_FALSE(ds.Active());
    ASSERT_EQ(ds.FieldDefs().Count(), 6);
    EXPECT_EQ(ds.FieldDefs()[1]->Name(), "name");
    // The list index counts from 0 and the field number from 1, so item 1 has number 2.
    EXPECT_EQ(ds.FieldDefs()[1]->FieldNo(), 2);
    EXPECT_EQ(ds.FieldDefs()[1]->Size(), 12);
    EXPECT_TRUE(ds.FieldDefs()[0]->Required());
    // Names are found without regard to case. A missing name raises an error here, where FindField
    // on the data set gives null.
    EXPECT_EQ(ds.FieldDefs().Find("AMOUNT")->DataType(), ftFloat);
    try {
        ds.FieldDefs().Find("nope");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Toy: Field 'nope' not found");
    }
}

// A toy whose open, field-def read and close fail on request.
class FailingToyDataSet : public ToyDataSet {
public:
    FailingToyDataSet() : ToyDataSet(nullptr, SixRowColumns(), SixRows()) {}
    // Each flag makes one override raise before it calls the inherited step, so that step's work
    // is not done at all while the flag is set.
    bool FailOpen = false;
    bool FailDefs = false;
    bool FailClose = false;

protected:
    void InternalOpen() override {
        if (FailOpen) DatabaseError("open failed");
        ToyDataSet::InternalOpen();
    }
    void InternalInitFieldDefs() override {
        if (FailDefs) DatabaseError("field defs failed");
        ToyDataSet::InternalInitFieldDefs();
    }
    void InternalClose() override {
        if (FailClose) DatabaseError("close failed");
        ToyDataSet::InternalClose();
    }
};

// Lets opening or reading the definitions fail, with the clean-up failing too, then repeats the
// same action with the flags off to show that nothing half done was left behind.
TEST(DataSetCleanUpTest, AFailedOpenReportsItsOwnErrorAndLeavesTheDataSetReusable) {
    struct Case {
        const char* name;
        // A pointer to the flag to set, so the loop can switch the fault of each case on and off
        // in the same way.
        bool FailingToyDataSet::*step;
        std::function<void(FailingToyDataSet&)> run;
        const char* error;
    };
    const Case cases[] = {
        {"open", &FailingToyDataSet::FailOpen, [](FailingToyDataSet& d) { d.Open(); }, "open failed"},
        {"field defs", &FailingToyDataSet::FailDefs, [](FailingToyDataSet& d) { d.FieldDefs().Update(); },
         "field defs failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingToyDataSet ds;
        ds.*c.step = true;
        // The close that undoes the half-done step fails as well; the step's error is the one to see.
        ds.FailClose = true;
        try {
            c.run(ds);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        // Even though closing raised an error, the state must go back to inactive, or the second
        // attempt would find the data set still open.
        EXPECT_EQ(ds.State(), dsInactive);
        ds.*c.step = false;
        ds.FailClose = false;
        c.run(ds);
        EXPECT_EQ(ds.FieldDefs().Count(), 6);
    }
}

TEST_F(DataSetTest, BlockReadMovesWithoutTellingTheLinks) {
    // Counts just the two notices that moves and reloads give. Opening reaches a link as an
    // activation, so the count is still 0 when the block read begins.
    class CountingLink : public TDataLink {
    public:
        int events = 0;

    protected:
        void DataSetChanged() override { ++events; }
        void DataSetScrolled(int) override { ++events; }
    } link;
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    link.SetDataSource(&source);
    ds.Open();
    ds.SetBlockReadSize(10);
    EXPECT_EQ(ds.State(), dsBlockRead);
    int ids = 0;
    // The fields must still follow the cursor in block reading: 1 + 2 + 3 + 4 + 5 + 6 = 21.
    for (; !ds.Eof(); ds.Next())
        ids += Id();
    EXPECT_EQ(ids, 21);
    EXPECT_EQ(link.events, 0);
    // A size of 0 ends the block read. The link then gets one change notice for all the moves it
    // missed, and the cursor stays on the last record.
    ds.SetBlockReadSize(0);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(link.events, 1);
    EXPECT_EQ(Id(), 6);
    // The source is declared after the link and so destroyed before it; the link is detached while
    // both exist.
    link.SetDataSource(nullptr);
}

TEST_F(DataSetTest, FieldDefsCopyIntoAnotherList) {
    ds.FieldDefs().Update();
    ToyDataSet other(nullptr, {}, {});
    // Copies every definition with its type and extra attributes into a list that was empty,
    // without opening either data set.
    other.FieldDefs().Assign(&ds.FieldDefs());
    ASSERT_EQ(other.FieldDefs().Count(), 6);
    EXPECT_EQ(other.FieldDefs()[5]->Name(), "note");
    EXPECT_EQ(other.FieldDefs()[5]->DataType(), ftMemo);
    EXPECT_EQ(other.FieldDefs()[0]->MySQLType(), 3);
    EXPECT_FALSE(other.FieldDefs().Updated()); // a change
}

TEST_F(DataSetTest, AbortIsSilentWhereOtherErrorsReachTheApplication) {
    std::vector<std::string> shown;
    // Collects the message of every error that reaches the application level, in place of showing
    // it.
    SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            shown.push_back(e.what());
        }
    });
    const auto raiseAndHandle = [&](const std::function<void()>& raise) {
        try {
            raise();
        } catch (...) {
            // The call takes no argument and works on the exception being handled, so it has to be
            // made inside the catch block.
            ds.InternalHandleException();
        }
    };
    raiseAndHandle([] { Abort(); });
    raiseAndHandle([&] { ds.CheckActive(); });
    // Removed before the local list that it writes to goes out of scope, and so that the second
    // half runs with no handler set.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"Toy: Cannot perform this operation on a closed dataset"}));

    // Without a handler the message goes to standard error, an abort still nowhere.
    testing::internal::CaptureStderr();
    raiseAndHandle([] { Abort(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    raiseAndHandle([] { DatabaseError("shown"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
}

} // namespace
