// The provider interface of the query data sets, against the test server.

#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "ComponentsTestSupport.h"
#include "dataaccess/store/uXMLWriter.h"
#include "platform/data/Params.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace components {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The names run against the ids, 'b' for 1 and 'a' for 2, so an order by name cannot be mistaken
// for an order by key.
class ProviderInterfaceTest : public testing::TableQueryTest {
protected:
    void SetUp() override {
        CreateTable("Provider_", "id INT PRIMARY KEY, name VARCHAR(20)", "VALUES (1, 'b'), (2, 'a')", 24);
    }
};

TEST_F(ProviderInterfaceTest, QuestionMarksBecomeNumberedParametersButQuotedOnesStay) {
    data::TParams params;
    params.CreateParam(data::ftInteger, "id", data::ptUnknown)->SetValue(3);
    // The value has a question mark of its own. It must arrive as data, so CONCAT gives "x?y" plus
    // "?", which is "x?y?".
    params.CreateParam(data::ftString, "name", data::ptInput)->SetValue("x?y");
    EXPECT_EQ(
        query->PSExecuteStatement("INSERT INTO " + table + " (id, name) VALUES (?, CONCAT(?, '?'))", params),
        1);
    EXPECT_EQ(raw->Scalar("SELECT name FROM " + table + " WHERE id = 3"), "x?y?");

    std::unique_ptr<TCustomDADataSet> rows;
    data::TParams one;
    // Parameters are matched by position: the name "whatever" is replaced by "1", and the unknown
    // type becomes input. The marks in the literal and in the trailing comment are not counted.
    one.CreateParam(data::ftInteger, "whatever", data::ptUnknown)->SetValue(3);
    query->PSExecuteStatement("SELECT name, '?' AS mark FROM " + table + " WHERE id = ? -- why?", one, &rows);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->SQLText(), "SELECT name, '?' AS mark FROM " + table + " WHERE id = :1 -- why?");
    ASSERT_EQ(rows->Params().Count(), 1);
    EXPECT_EQ(rows->Params()[0]->Name(), "1");
    EXPECT_EQ(rows->Params()[0]->ParamType(), data::ptInput);
    // The data set handed out through the third argument is already open.
    ASSERT_TRUE(rows->Active());
    EXPECT_EQ(rows->Fields()[0]->AsString(), "x?y?");
    EXPECT_EQ(rows->Fields()[1]->AsString(), "?");
}

TEST_F(ProviderInterfaceTest, TableOrderKeyAndQuotingComeFromTheStatement) {
    EXPECT_EQ(query->PSGetQuoteChar(), "`");
    EXPECT_TRUE(query->PSIsSQLBased());
    // The 1 is a column position and stands for id, so the default order reads "name;id", with
    // only name descending.
    query->SetSQL("SELECT id, name FROM " + table + " ORDER BY name DESC, 1");
    EXPECT_EQ(query->PSGetTableName(), table); // closed: the table the statement names
    // An empty command text leaves the statement as it is; a non-empty one, as further down,
    // replaces it.
    query->PSSetCommandText("");
    EXPECT_EQ(query->SQLText(), "SELECT id, name FROM " + table + " ORDER BY name DESC, 1");
    query->Open();
    const auto order = query->PSGetDefaultOrder();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->Fields, "name;id");
    EXPECT_EQ(order->DescFields, "name");
    EXPECT_EQ(query->PSGetKeyFields(), "id");
    query->PSReset();
    EXPECT_TRUE(query->Active());
    query->Close();
    query->PSSetCommandText("SELECT id FROM " + table);
    EXPECT_FALSE(query->PSGetDefaultOrder());
}

TEST_F(ProviderInterfaceTest, AClosedDataSetRunsItsStatementForOneRowToLearnItsKey) {
    query->SetSQL("SELECT name, id FROM " + table);
    // Debug and the fetch size are given values of their own here, so the checks below show that
    // the run for the key puts both back.
    query->SetDebug(true);
    query->SetFetchRows(7);
    EXPECT_EQ(query->PSGetKeyFields(), "id");
    EXPECT_FALSE(query->Active()); // left as it was
    EXPECT_TRUE(query->Debug());
    EXPECT_EQ(query->FetchRows(), 7);
    // With the table dropped, running the statement again would fail, so the second answer can
    // only be the remembered one.
    raw->Execute("DROP TABLE " + table);
    EXPECT_EQ(query->PSGetKeyFields(), "id"); // kept until the next open

    // A new query has no remembered key and has to run its statement. The server's error ends as
    // an empty key.
    TMyQuery failing;
    failing.SetConnection(connection.get());
    failing.SetSQL("SELECT id FROM " + table); // the table is gone: no key, no error
    EXPECT_EQ(failing.PSGetKeyFields(), "");
    EXPECT_FALSE(failing.Active());
}

TEST_F(ProviderInterfaceTest, ARecordOfChangesIsAppliedThroughTheUpdateStatementOfItsKind) {
    // The changes: a row of the table being edited, not posted.
    TMyQuery delta;
    delta.SetConnection(connection.get());
    delta.SetSQL("SELECT id, name FROM " + table + " WHERE id = 1");
    delta.Open();
    delta.Edit();
    // The delta now holds both versions of the row: the old name 'b' and the new name 'z'.
    delta.FieldByName("name")->SetAsString("z");

    query->SetSQL("SELECT id, name FROM " + table);
    EXPECT_FALSE(query->PSUpdateRecord(data::ukModify, &delta)); // no statement of that kind
    rtl::TStringList update;
    // The prefix for old values works in either case. Here :name gives 'z', :OLD_id gives 1 and
    // :old_name gives 'b', so the row matches only by its values from before the edit.
    update.SetText("UPDATE " + table + " SET name = :name WHERE id = :OLD_id AND name = :old_name");
    query->SetUpdateSQL(stUpdate, update);
    EXPECT_TRUE(query->PSUpdateRecord(data::ukModify, &delta));
    EXPECT_EQ(raw->Scalar("SELECT name FROM " + table + " WHERE id = 1"), "z");

    // A handler that answers takes the place of the statement.
    data::TUpdateKind seen = data::ukInsert;
    query->OnUpdateRecord = [&](data::TDataSet*, data::TUpdateKind kind,
                                dataaccess::TUpdateRecAction& action) {
        seen = kind;
        action = dataaccess::urApplied;
    };
    delta.FieldByName("name")->SetAsString("y");
    // No delete statement was set, so the true result comes from the handler's urApplied. The
    // table keeps 'z' although the delta now says "y", which shows that no SQL ran.
    EXPECT_TRUE(query->PSUpdateRecord(data::ukDelete, &delta));
    EXPECT_EQ(seen, data::ukDelete);
    EXPECT_EQ(raw->Scalar("SELECT name FROM " + table + " WHERE id = 1"), "z");
    // Drops the pending edit, which was never meant to be posted.
    delta.Cancel();
}

TEST_F(ProviderInterfaceTest, TheUpdatesTransactionStartsAndEndsOnlyWhileCommittingOnTheirOwn) {
    connection->Connect();
    query->PSStartTransaction();
    EXPECT_TRUE(query->PSInTransaction());
    data::TParams none;
    query->PSExecuteStatement("DELETE FROM " + table, none);
    // False rolls back, so both deleted rows are there again.
    query->PSEndTransaction(false);
    EXPECT_FALSE(query->PSInTransaction());
    EXPECT_EQ(raw->Scalar("SELECT COUNT(*) FROM " + table), "2");

    // Without auto commit the transaction is left to the caller, and the start call does nothing.
    query->SetAutoCommit(false);
    query->PSStartTransaction();
    EXPECT_FALSE(query->PSInTransaction());
}

TEST_F(ProviderInterfaceTest, XMLNamesTheBaseTableAndTheRowVersion) {
    // The fixture's table has no timestamp column, so this test makes and drops one of its own.
    const std::string versioned = table + "_v";
    raw->Execute("DROP TABLE IF EXISTS " + versioned);
    raw->Execute("CREATE TABLE " + versioned +
                 " (id INT AUTO_INCREMENT PRIMARY KEY, ts TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
    raw->Execute("INSERT INTO " + versioned + " () VALUES ()");
    query->SetSQL("SELECT id, ts, 1 AS one FROM " + versioned);
    query->Open();
    // Both calls write attributes into the element that is open, so one is started by hand. The
    // text is read without closing it, since only substrings are looked for.
    const auto attributes = [&](const char* name) {
        data::TField* field = query->FieldByName(name);
        dataaccess::TXmlTextWriter writer;
        writer.WriteStartElement(u"s:AttributeType");
        query->WriteFieldXMLAttributeType(field, *query->GetFieldDesc(field), writer, "");
        query->WriteFieldXMLDataType(field, *query->GetFieldDesc(field), writer);
        return rtl::Utf16ToUtf8(writer.Text());
    };
    const std::string ts = attributes("ts");
    // The pattern has no closing quote, so it checks only how the base table's name begins.
    EXPECT_THAT(ts, HasSubstr("rs:basetable=\"" + versioned));
    EXPECT_THAT(ts, HasSubstr("rs:rowver=\"true\""));
    const std::string id = attributes("id");
    EXPECT_THAT(id, HasSubstr("rs:basetable=\"" + versioned));
    EXPECT_THAT(id, Not(HasSubstr("rs:rowver")));
    EXPECT_THAT(id, HasSubstr("rs:maybenull=\"false\""));
    // A computed column comes from no table and gets no base table attribute.
    EXPECT_THAT(attributes("one"), Not(HasSubstr("rs:basetable")));
    query->Close();
    raw->Execute("DROP TABLE " + versioned);
}

} // namespace
} // namespace components
