/*
 * Checks that components survive being written to a binary form stream and read back. data::Stored
 * and data::Load handle the property list of a single object, while CopyForm writes a whole form
 * and reads it into another, which also resolves references by name and applies values held back
 * until loading ends. ExpectRoundTrips uses the second route to run tables of property cases.
 * data::Form lets a test write a stream by hand, for old formats, exact bytes and damaged input.
 * An object with nothing to store gives a single zero byte, which several tests compare with. The
 * last two tests need a database server.
 */
#include "components/uDAParams.h"
#include "components/uDASQLMonitor.h"
#include "components/uMacros.h"
#include "components/uMyCommand.h"
#include "components/uMyConnection.h"
#include "components/uMyMetaData.h"
#include "components/uMyQuery.h"
#include "components/uMyScript.h"
#include "components/uMyUpdateSQL.h"
#include "ComponentsTestSupport.h"
#include "platform/data/DataLink.h"
#include "platform/data/Published.h"
#include "platform/data/StoredForm.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "support/ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace components {
namespace {

using testsupport::ErrorOf;

// A statement that names every parameter below and two macros.
constexpr const char* kSQL =
    "SELECT :id, :big, :ratio, :at, :name, :wide, :code, :bytes, :memo, :none, :result FROM t &cond &tail";

// The parameter of that name, made when the text did not name it, with its type and direction.
TDAParam* Param(TDAParams& params, data::TFieldType type, const std::string& name, data::TParamType kind) {
    // The SQL text gives a parameter its name only, so type and direction are set here whether the
    // parameter was found or has just been made.
    TDAParam* param = params.FindParam(name);
    if (!param) param = params.CreateParam(type, name, kind);
    param->SetDataType(type);
    param->SetParamType(kind);
    return param;
}

// Every kind of value a parameter stores, with the types beyond the framework's.
void FillParams(TDAParams& params) {
    Param(params, data::ftInteger, "id", data::ptInput)->SetValue(42);
    // 2 to the power of 40 is 1099511627776, too large for 32 bits, so a reader that cut the value
    // to an int would be noticed.
    Param(params, data::ftLargeint, "big", data::ptInput)->SetAsLargeInt(int64_t{1} << 40);
    Param(params, data::ftFloat, "ratio", data::ptInputOutput)->SetValue(1.5);
    Param(params, data::ftDateTime, "at", data::ptInput)
        ->SetValue(rtl::Variant::FromDateTime(rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(8, 1, 2, 0)));
    // One two-byte and one four-byte UTF-8 character, so the stored length in bytes differs from
    // the number of characters.
    Param(params, data::ftString, "name", data::ptInput)->SetValue("caf\xC3\xA9 \xF0\x9F\x98\x80");
    // The second character lies outside the basic plane and takes two UTF-16 units, which must
    // stay together.
    Param(params, data::ftWideString, "wide", data::ptInput)->SetAsWideString(u"\u0416\U0001F600");
    TDAParam* fixed = Param(params, data::ftFixedWideChar, "code", data::ptInput);
    fixed->SetAsWideString(u"\u00E9t\u00E9");
    // The size is larger than the three characters of the value, so it has to be stored in its own
    // right and cannot be derived from the text.
    fixed->SetSize(8);
    // The length is passed explicitly because the value holds a zero byte; taken as a C string it
    // would end after "a".
    Param(params, data::ftBlob, "bytes", data::ptInput)->SetAsBlob(std::string("a\0\xFF", 3));
    Param(params, data::ftMemo, "memo", data::ptInput)->SetAsMemo("line 1\r\nline 2");
    Param(params, data::ftString, "none", data::ptInput)->Clear(); // bound, NULL
    Param(params, data::ftInteger, "result", data::ptOutput);      // unbound: no value stored
}

// Puts the state of each parameter on a line of its own, so that a failed comparison shows which
// parameter and which part differ. NULL is written as "null", which keeps it apart from an empty
// string, and bound is listed separately because a parameter can be bound and NULL at once.
std::string Described(const TDAParams& params) {
    std::string text;
    for (int i = 0; i < params.Count(); ++i) {
        const TDAParam& p = *params[i];
        text += p.Name() + ":" + std::to_string(p.DataType()) + ":" + std::to_string(p.ParamType()) + ":" +
                std::to_string(p.Size()) + ":" + (p.Bound() ? "bound" : "unbound") + ":" +
                (p.IsNull() ? "null" : p.Value().AsString()) + "\n";
    }
    return text;
}

TEST(ComponentStreamingTest, ACommandReadsBackEveryParameterMacroAndItsProcedure) {
    TMyCommand written(nullptr);
    written.SetSQL(kSQL);
    FillParams(written.Params());
    written.Macros().MacroByName("cond")->SetValue("a = '\xC3\xA9'");
    written.Macros().MacroByName("tail")->SetValue("LIMIT 1");
    // The inactive macro keeps its value: value and flag are stored independently, and both must
    // come back.
    written.Macros().MacroByName("tail")->SetActive(false);
    written.SetStoredProcName("add_order");
    const std::string stored = data::Stored(written);

    TMyCommand read(nullptr);
    // The reading command starts from the same text, so both sides name the same parameters and
    // macros in the same order.
    read.SetSQL(kSQL);
    data::Load(read, stored);
    EXPECT_EQ(Described(read.Params()), Described(written.Params()));
    EXPECT_TRUE(read.Params().IsEqual(written.Params()));
    EXPECT_TRUE(read.Macros().IsEqual(written.Macros()));
    // Index 1 is "tail", because the macros stand in the order in which the text names them.
    EXPECT_FALSE(read.Macros()[1]->Active());
    EXPECT_EQ(read.StoredProcName(), "add_order");
    // Compared by length as well as content, so the zero byte inside the blob cannot hide a cut
    // value.
    EXPECT_EQ(read.Params().ParamByName("bytes")->Value().AsString(), std::string("a\0\xFF", 3));
    // Written back, the same bytes: nothing was lost or added on the way.
    EXPECT_EQ(data::Stored(read), stored);
}

TEST(ComponentStreamingTest, ALayerTypeIsStoredAsExtDataTypeInPlaceOfDataType) {
    // Stores one parameter outside any command, so the bytes hold its own properties and nothing
    // else.
    const auto storedOne = [](data::TFieldType type) {
        TDAParams params;
        params.CreateParam(type, "p", data::ptInput);
        return data::Stored(*params[0]);
    };
    const std::string wide = storedOne(data::ftFixedWideChar);
    EXPECT_NE(wide.find("ExtDataType"), std::string::npos);
    // "ExtDataType" ends with "DataType", so a search for the short name alone would also hit the
    // long one. The byte that follows the name is therefore part of the search.
    EXPECT_EQ(wide.find("DataType\x03"), std::string::npos); // no DataType with its enumeration value
    const std::string plain = storedOne(data::ftFixedChar);
    EXPECT_EQ(plain.find("ExtDataType"), std::string::npos);
    // The check above ruled out the longer name, so this hit can only be the plain property.
    EXPECT_NE(plain.find("DataType"), std::string::npos);

    TDAParams back;
    // The new parameter is added without a type, so the type checked below can only come from the
    // stored bytes.
    data::Load(*static_cast<TDAParam*>(back.Add()), wide);
    EXPECT_EQ(back[0]->DataType(), data::ftFixedWideChar);
}

TEST(ComponentStreamingTest, NothingIsWrittenThatEqualsTheAncestorOrIsUnset) {
    TMyCommand empty(nullptr);
    EXPECT_EQ(data::Stored(empty), std::string(1, '\0')); // the end of the list alone

    TMyCommand ancestor(nullptr), command(nullptr);
    // Both commands get the same text and parameters, so that comparing one with the other finds
    // no difference to write.
    for (TMyCommand* each : {&ancestor, &command}) {
        each->SetSQL(kSQL);
        FillParams(each->Params());
    }
    EXPECT_EQ(data::Stored(command, &ancestor), std::string(1, '\0'));
    // One changed value, 42 to 43, is enough for the parameters to appear in the output again.
    command.Params().ParamByName("id")->SetValue(43);
    EXPECT_NE(data::Stored(command, &ancestor).find("ParamData"), std::string::npos);
}

TEST(ComponentStreamingTest, StoredProcIsQueryIsWrittenOnlyWhenSet) {
    // Written by hand and compared byte for byte after the round trip, which also fixes the
    // property names and their order: the procedure name comes before the flag.
    const std::string form = data::Form([](data::TWriter& w) {
        w.WritePropName("CommandStoredProcName");
        w.WriteString("report");
        w.WritePropName("StoredProcIsQuery");
        w.WriteBoolean(true);
    });
    TMyCommand command(nullptr);
    data::Load(command, form);
    EXPECT_TRUE(command.StoredProcIsQuery());
    EXPECT_EQ(data::Stored(command), form);
}

TEST(ComponentStreamingTest, AQueryAndAScriptStoreWhatTheirCommandHolds) {
    TMyQuery query;
    query.SetSQL(kSQL);
    FillParams(query.Params());
    TMyQuery readQuery;
    // As with a command, the text is set first so that the parameters exist on both sides.
    readQuery.SetSQL(kSQL);
    data::Load(readQuery, data::Stored(query));
    EXPECT_EQ(Described(readQuery.Params()), Described(query.Params()));

    TMyScript script;
    script.SetSQL("SELECT &what FROM t");
    script.Macros()[0]->SetValue("1");
    TMyScript readScript;
    // This script is given no text beforehand, so the macro, its name and its value all come from
    // the stored form.
    data::Load(readScript, data::Stored(script));
    ASSERT_EQ(readScript.Macros().Count(), 1);
    EXPECT_EQ(readScript.Macros()[0]->Name(), "what");
    EXPECT_EQ(readScript.Macros()[0]->Value(), "1");
}

// The older macro form: a format byte, then name and value of each macro the collection holds.
std::string LegacyData(int format, const std::vector<std::tuple<std::string, std::string, bool>>& macros) {
    // Format 100 differs from format 0 in two places: one further byte follows the format byte,
    // and a flag byte follows every value. Format 0 has neither, so the `active` part of a tuple
    // is then left out of the bytes.
    std::string bytes(1, static_cast<char>(format));
    if (format == 100) bytes += '\x07';
    for (const auto& [name, value, active] : macros) {
        // The name's length takes one byte, so the names passed in must be shorter than 256 bytes.
        bytes += static_cast<char>(name.size());
        bytes += name;
        // The value's length takes two bytes, low byte first: 1500 is 0x05DC and is written as DC,
        // then 05. Values must therefore stay below 65536 bytes.
        bytes += static_cast<char>(value.size() & 0xFF);
        bytes += static_cast<char>(value.size() >> 8);
        bytes += value;
        if (format == 100) bytes += active ? '\x01' : '\x00';
    }
    return data::Form([&](data::TWriter& w) {
        w.WritePropName("Data");
        w.WriteBinary(bytes);
    });
}

// The old form supplies values for macros by name and does not create them, so the fixture adds
// the two macros the data refers to. They keep this order: index 0 is "a" and index 1 is "where".
class LegacyMacroDataTest : public ::testing::Test {
protected:
    LegacyMacroDataTest() {
        for (const char* name : {"a", "where"})
            static_cast<TMacro*>(macros.Add())->SetName(name);
    }
    TMacros macros;
};

TEST_F(LegacyMacroDataTest, ValuesAndActiveFlagsOfTheMacrosPresent) {
    const std::string longValue(1500, 'x'); // longer than the old reader's buffer: read whole
    // The data says "A" while the collection holds "a", so the name must be matched without regard
    // to case.
    data::Load(macros, LegacyData(100, {{"A", "1", false}, {"where", longValue, true}}));
    EXPECT_EQ(macros[0]->Value(), "1");
    EXPECT_FALSE(macros[0]->Active());
    EXPECT_EQ(macros[1]->Value(), longValue);

    TMacros none;
    data::Load(none, LegacyData(0, {})); // nothing is read after the format byte
    EXPECT_EQ(none.Count(), 0);

    // Loaded over the result of the first load: the values are replaced, while "a" is still
    // inactive from before.
    data::Load(macros, LegacyData(0, {{"a", "2", false}, {"where", "x > 0", false}}));
    EXPECT_EQ(macros[0]->Value(), "2");
    EXPECT_FALSE(macros[0]->Active()); // format 0 carries no flag
}

TEST_F(LegacyMacroDataTest, AnUnknownNameOrAShortBlockIsAnError) {
    EXPECT_EQ(ErrorOf([&] {
                  // The first entry is known, so the error has to come from the second one and
                  // name it.
                  data::Load(macros, LegacyData(0, {{"a", "1", true}, {"other", "2", true}}));
              }),
              "EDatabaseError: Macro other not found");
    // The entries need 25 bytes: 1 for the format, 1 + 1 + 2 + 1 = 5 for "a" and 1 + 5 + 2 + 11 =
    // 19 for "where".
    std::string cut = LegacyData(0, {{"a", "1", true}, {"where", "long enough", true}});
    // The block's length says 3 bytes fewer than the entries need.
    const size_t lengthAt = cut.find('\x0A') + 1;
    // The search above finds the type byte of the binary block, and its length begins at the next
    // byte: 25 becomes 22.
    cut[lengthAt] = static_cast<char>(cut[lengthAt] - 3);
    // Removes the three bytes before the last one, since the last byte ends the property list. The
    // stream around the block stays well formed, and only the reading of the final value runs
    // short.
    cut.erase(cut.size() - 4, 3);
    EXPECT_EQ(ErrorOf([&] { data::Load(macros, cut); }), "EReadError: Stream read error");
}

TEST(ComponentStreamingTest, ADamagedFormRaisesAReadErrorAndNothingElse) {
    TMyCommand written(nullptr);
    written.SetSQL(kSQL);
    FillParams(written.Params());
    written.Macros()[0]->SetValue("x");
    written.SetStoredProcName("p");
    const std::string stored = data::Stored(written);
    // Tries every proper prefix, from the empty stream to one byte short of the whole. The full
    // length is left out because it would load without an error.
    for (size_t length = 0; length < stored.size(); ++length) {
        // A new command for each length, so nothing read from one prefix can influence the next.
        TMyCommand read(nullptr);
        // Which of the two classes is raised depends on where the cut falls, so either is
        // accepted. Any other exception, or none at all, fails and reports the length.
        EXPECT_THAT(
            ErrorOf([&] { data::Load(read, stored.substr(0, length)); }),
            ::testing::AnyOf(::testing::StartsWith("EStreamError"), ::testing::StartsWith("EReadError")))
            << "cut at " << length;
    }
    // Type codes that are not what their property holds.
    const auto paramForm = [](const char* name, int code) {
        // Builds a collection with one item that holds one property. The first list end closes the
        // item, the second closes the collection.
        return data::Form([&](data::TWriter& w) {
            w.WritePropName("ParamData");
            w.WriteValue(data::vaCollection);
            w.WriteListBegin();
            w.WritePropName(name);
            w.WriteInteger(code);
            w.WriteListEnd();
            w.WriteListEnd();
        });
    };
    // The codes are refused for different reasons of range: -1 is negative and 70000 does not fit
    // in 16 bits, while 5 is a small number that is still no valid ExtDataType.
    for (const auto& [name, code] : std::vector<std::pair<const char*, int>>{{"DataType", 52},
                                                                             {"DataType", -1},
                                                                             {"ExtDataType", 5},
                                                                             {"ExtDataType", 70000},
                                                                             {"ParamType", 9}}) {
        TMyCommand read(nullptr);
        EXPECT_EQ(ErrorOf([&] { data::Load(read, paramForm(name, code)); }),
                  "EReadError: Invalid property value")
            << name << " " << code;
    }
}

// `from` written with the writer, read with the reader into `into`.
void CopyForm(data::TComponent& from, data::TComponent& into) {
    // The writer is a temporary and is gone before the stream is rewound. Without the rewind the
    // reader would start at the end, behind everything that was written.
    rtl::TMemoryStream stream;
    data::TWriter(stream).WriteComponent(from);
    stream.SetPosition(0);
    data::TReader(stream).ReadComponent(into);
}

// A form of the kind a program stores: a connection, a command, a query, a script and a metadata set
// on it, and what they refer to, each with the name the stored form finds it by.
struct StoredComponents {
    // The names are the same in every instance, so a stream written from one finds its
    // counterparts in another.
    StoredComponents() {
        form.SetName("Form1");
        connection->SetName("Conn");
        command->SetName("Cmd");
        query->SetName("Query");
        updateSQL->SetName("Updates");
        master->SetName("MasterSource");
        script->SetName("Script");
        metaData->SetName("MetaData");
    }
    // The target already owns components with these names, so reading fills those and the pointers
    // held in `into` stay the ones to check.
    void CopyTo(StoredComponents& into) { CopyForm(form, into.form); }

    // Must stay the first member: the initialisers below pass its address as owner, and the form
    // is what frees the components.
    data::TComponent form{nullptr};
    TMyConnection* connection = new TMyConnection(&form);
    TMyCommand* command = new TMyCommand(&form);
    TMyQuery* query = new TMyQuery(&form);
    TMyUpdateSQL* updateSQL = new TMyUpdateSQL(&form);
    data::TDataSource* master = new data::TDataSource(&form);
    TMyScript* script = new TMyScript(&form);
    TMyMetaData* metaData = new TMyMetaData(&form);
};

// One published property of a component: a change from its default, and the value it reads back as.
template <class Form, class C>
struct StoredCase {
    std::string property; // as the stored form names it
    // Receives the whole form as well as the component, so that a change can point at another
    // component of the same form.
    std::function<void(Form&, C&)> change;
    // Returns text, so that flags, numbers, lists and references can all be compared in the same
    // way.
    std::function<std::string(const C&)> value;
};

// Each change alone is written under its property and read back the same; all of them together
// read back into a form that writes the same bytes; a component at its defaults writes nothing.
template <class Form, class C>
void ExpectRoundTrips(C* Form::*component, const std::vector<StoredCase<Form, C>>& cases) {
    // Collects the changes of all the cases, so it is declared outside the loop, while each case
    // gets a fresh pair of forms of its own.
    Form all;
    for (const auto& [property, change, value] : cases) {
        Form written, read;
        change(written, *(written.*component));
        change(all, *(all.*component));
        // Guards the table itself: a change that equals the default would read back equal even if
        // nothing had been stored.
        EXPECT_NE(value(*(written.*component)), value(*(read.*component))) << property << " is no change";
        // Looks for the name alone; the value is checked by the round trip below.
        EXPECT_NE(data::Stored(*(written.*component)).find(property), std::string::npos) << property;
        written.CopyTo(read);
        EXPECT_EQ(value(*(read.*component)), value(*(written.*component))) << property;
    }
    // `fresh` is never changed and shows that a component at its defaults stores nothing. `read`
    // takes all the changes at once, which reveals properties that disturb each other when read
    // one after another.
    Form read, fresh;
    all.CopyTo(read);
    EXPECT_EQ(data::Stored(*(read.*component)), data::Stored(*(all.*component)));
    EXPECT_EQ(data::Stored(*(fresh.*component)), std::string(1, '\0'));
}

// References are compared by name because the written and the read component live in different
// forms and never share a pointer. A missing reference gets a text of its own, so it can be
// compared as well.
std::string NameOf(const data::TComponent* component) {
    return component ? component->Name() : "(none)";
}

std::string Flag(bool value) {
    return value ? "true" : "false";
}

TEST(ComponentStreamingTest, ACommandKeepsItsPublishedPropertiesAndItsConnection) {
    StoredComponents written;
    TMyCommand& command = *written.command;
    command.SetConnection(written.connection);
    command.SetCommandTimeout(30);
    command.SetParamCheck(false);
    command.SetDebug(true);
    command.SQL().SetText("UPDATE t SET a = :a\r\nWHERE b = 1\r\n");

    StoredComponents read;
    written.CopyTo(read);
    // The reference must lead to the connection of the form being read, not to the one it was
    // written from.
    EXPECT_EQ(read.command->Connection(), read.connection);
    EXPECT_EQ(read.command->CommandTimeout(), 30);
    EXPECT_FALSE(read.command->ParamCheck());
    EXPECT_TRUE(read.command->Debug());
    EXPECT_EQ(read.command->SQLText(), "UPDATE t SET a = :a\r\nWHERE b = 1\r\n");
    EXPECT_EQ(read.command->ParamCount(), 0); // ParamCheck off: ":a" is text
    // The second writing must give the same bytes, which also covers properties that are not
    // checked one by one above.
    EXPECT_EQ(data::Stored(*read.command), data::Stored(command));
}

TEST(ComponentStreamingTest, AQueryKeepsItsPublishedPropertiesOptionsAndReferences) {
    StoredComponents written;
    TMyQuery& query = *written.query;
    query.SetTag(7);
    query.SetConnection(written.connection);
    query.SetSQL("SELECT * FROM orders WHERE id = :id");
    // Two of the update texts are filled and the others left alone, so the checks can tell a
    // stored text from one that stays empty.
    query.GetUpdateSQL(stInsert)->SetText("INSERT INTO orders VALUES (:id)");
    query.GetUpdateSQL(stRefresh)->SetText("SELECT * FROM orders\r\nWHERE id = :id");
    query.SetUpdateObject(written.updateSQL);
    query.SetMasterSource(written.master);
    query.SetMasterFields("id");
    query.SetDetailFields("order_id");
    query.SetFetchRows(100);
    query.SetReadOnly(true);
    query.SetUniDirectional(true);
    // A set with more than one member, so that losing or adding a single member would show in the
    // comparison.
    query.SetRefreshOptions({roAfterInsert, roBeforeEdit});
    query.SetFilterText("amount > 10");
    query.SetFiltered(true);
    query.SetFilterOptions({data::foCaseInsensitive});
    query.SetFilterSQL("amount > 5");
    query.SetUpdatingTable("orders");
    query.SetLockMode(lmOptimistic);
    query.SetKeyFields("id");
    query.SetCommandTimeout(9);
    query.Options().SetFieldsAsString(true);
    query.Options().SetNullForZeroDate(false);
    query.Options().SetAutoRefreshInterval(5);
    query.Options().SetQuoteNames(true);
    query.Options().SetTrimFixedChar(false); // never stored: read back at its default

    StoredComponents read;
    written.CopyTo(read);
    const TMyQuery& back = *read.query;
    EXPECT_EQ(back.Tag(), 7);
    // All three references are compared with the components of the new form, which proves that
    // they were resolved by name there.
    EXPECT_EQ(back.Connection(), read.connection);
    EXPECT_EQ(back.UpdateObject(), read.updateSQL);
    EXPECT_EQ(back.MasterSource(), read.master);
    // The text was set without a line end and comes back with one, because it is kept as a list of
    // lines and each line is closed with CR LF.
    EXPECT_EQ(back.SQL().Text(), "SELECT * FROM orders WHERE id = :id\r\n");
    // The parameter is not set explicitly here; it exists because the SQL text names it.
    ASSERT_NE(back.Params().FindParam("id"), nullptr);
    EXPECT_EQ(back.GetUpdateSQL(stInsert)->Text(), "INSERT INTO orders VALUES (:id)\r\n");
    // The text with one CR LF inside comes back as two lines.
    EXPECT_EQ(back.GetUpdateSQL(stRefresh)->Count(), 2);
    EXPECT_EQ(back.GetUpdateSQL(stUpdate)->Count(), 0);
    EXPECT_EQ(back.MasterFields(), "id");
    EXPECT_EQ(back.DetailFields(), "order_id");
    EXPECT_EQ(back.FetchRows(), 100);
    EXPECT_TRUE(back.ReadOnly());
    EXPECT_TRUE(back.UniDirectional());
    EXPECT_EQ(back.RefreshOptions(), (TRefreshOptions{roAfterInsert, roBeforeEdit}));
    EXPECT_EQ(back.Filter(), "amount > 10");
    EXPECT_TRUE(back.Filtered());
    EXPECT_EQ(back.FilterOptions(), data::TFilterOptions{data::foCaseInsensitive});
    EXPECT_EQ(back.FilterSQL(), "amount > 5");
    EXPECT_EQ(back.UpdatingTable(), "orders");
    EXPECT_EQ(back.LockMode(), lmOptimistic);
    EXPECT_EQ(back.KeyFields(), "id");
    EXPECT_EQ(back.CommandTimeout(), 9);
    EXPECT_TRUE(back.Options().FieldsAsString());
    EXPECT_FALSE(back.Options().NullForZeroDate());
    EXPECT_EQ(back.Options().AutoRefreshInterval(), 5);
    EXPECT_TRUE(back.Options().QuoteNames());
    // True again although it was set to false before writing, since this option does not travel
    // with the form.
    EXPECT_TRUE(back.Options().TrimFixedChar());
}

TEST(ComponentStreamingTest, AConnectionKeepsItsPublishedPropertiesAndOptions) {
    StoredComponents written;
    TMyConnection& connection = *written.connection;
    connection.SetServer("db.example");
    connection.SetUsername("ada");
    connection.SetPassword("s3cret");
    connection.SetDatabase("shop");
    connection.SetPort(3307);
    connection.SetConnectionTimeout(4);
    connection.SetIsolationLevel(dataaccess::ilSerializable);
    connection.SetLoginPrompt(false);
    connection.SetPooling(true);
    // The pooling options are plain fields, unlike the other option groups, which go through
    // setters; both kinds have to be stored.
    connection.PoolingOptions().MaxPoolSize = 7;
    connection.PoolingOptions().Validate = true;
    connection.Options().SetDirect(false);
    connection.Options().SetCharset("latin1");
    connection.Options().SetProtocol(dataaccess::mpTCP);
    connection.Options().SetKeepDesignConnected(false);
    connection.SSLOptions().SetCACert("/etc/ca.pem");

    StoredComponents read;
    written.CopyTo(read);
    const TMyConnection& back = *read.connection;
    EXPECT_EQ(back.Server(), "db.example");
    EXPECT_EQ(back.Username(), "ada");
    EXPECT_EQ(back.Password(), "s3cret");
    EXPECT_EQ(back.Database(), "shop");
    EXPECT_EQ(back.Port(), 3307);
    EXPECT_EQ(back.ConnectionTimeout(), 4);
    EXPECT_EQ(back.IsolationLevel(), dataaccess::ilSerializable);
    EXPECT_FALSE(back.LoginPrompt());
    EXPECT_TRUE(back.Pooling());
    EXPECT_EQ(back.PoolingOptions().MaxPoolSize, 7);
    EXPECT_TRUE(back.PoolingOptions().Validate);
    EXPECT_FALSE(back.Options().Direct());
    EXPECT_EQ(back.Options().Charset(), "latin1");
    EXPECT_EQ(back.Options().Protocol(), dataaccess::mpTCP);
    EXPECT_FALSE(back.Options().KeepDesignConnected());
    EXPECT_EQ(back.SSLOptions().CACert(), "/etc/ca.pem");
    // Setting the properties never connected the written one, so reading them back must not open a
    // connection either.
    EXPECT_FALSE(back.Connected());
}

// A property set to anything but its default is written, under its path, and nothing else is.
TEST(ComponentStreamingTest, APropertyAtItsDefaultIsNotWritten) {
    // Builds the expected bytes for exactly one property. Comparing them with the whole output
    // shows both that the property is written and that nothing else is.
    const auto form = [](const std::string& path, const std::function<void(data::TWriter&)>& value) {
        return data::Form([&](data::TWriter& w) {
            w.WritePropName(path);
            value(w);
        });
    };
    // The inner lambda copies the argument, because it runs after the outer call has returned.
    const auto boolean = [](bool b) { return [b](data::TWriter& w) { w.WriteBoolean(b); }; };
    const auto integer = [](int64_t i) { return [i](data::TWriter& w) { w.WriteInteger(i); }; };
    struct Case {
        std::function<void(TMyQuery&)> change;
        std::string expected;
    };
    // The first two entries expect an empty list: one changes nothing, the other changes an option
    // that is not stored. In the rest, an option of a nested object appears under a dotted path
    // such as "Options.LongStrings", and an enumeration is written as its integer.
    const std::vector<Case> queryCases{
        {[](TMyQuery&) {}, std::string(1, '\0')},
        {[](TMyQuery& q) { q.Options().SetTrimFixedChar(false); }, std::string(1, '\0')},
        {[](TMyQuery& q) { q.SetFetchRows(26); }, form("FetchRows", integer(26))},
        {[](TMyQuery& q) { q.SetFetchAll(false); }, form("FetchAll", boolean(false))},
        {[](TMyQuery& q) { q.SetParamCheck(false); }, form("ParamCheck", boolean(false))},
        {[](TMyQuery& q) { q.SetAutoCalcFields(false); }, form("AutoCalcFields", boolean(false))},
        {[](TMyQuery& q) { q.SetLockMode(lmPessimistic); }, form("LockMode", integer(lmPessimistic))},
        {[](TMyQuery& q) { q.Options().SetLongStrings(false); }, form("Options.LongStrings", boolean(false))},
        {[](TMyQuery& q) { q.Options().SetCreateConnection(false); },
         form("Options.CreateConnection", boolean(false))},
        {[](TMyQuery& q) { q.Options().SetUpdateBatchSize(2); }, form("Options.UpdateBatchSize", integer(2))},
        {[](TMyQuery& q) { q.Options().SetRemoveOnRefresh(false); },
         form("Options.RemoveOnRefresh", boolean(false))},
    };
    for (size_t i = 0; i < queryCases.size(); ++i) {
        // A new query for each case, so that every output holds one change only.
        TMyQuery query;
        queryCases[i].change(query);
        // The changes are functions without a printable name, so the index tells which entry
        // failed.
        EXPECT_EQ(data::Stored(query), queryCases[i].expected) << "query case " << i;
    }
    // A connection timeout of 0 counts as a value like any other: it differs from the default and
    // is therefore written.
    const std::vector<std::pair<std::function<void(TMyConnection&)>, std::string>> connectionCases{
        {[](TMyConnection&) {}, std::string(1, '\0')},
        {[](TMyConnection& c) { c.SetPort(3307); }, form("Port", integer(3307))},
        {[](TMyConnection& c) { c.SetConnectionTimeout(0); }, form("ConnectionTimeout", integer(0))},
        {[](TMyConnection& c) { c.SetLoginPrompt(false); }, form("LoginPrompt", boolean(false))},
        {[](TMyConnection& c) { c.Options().SetDirect(false); }, form("Options.Direct", boolean(false))},
        {[](TMyConnection& c) { c.PoolingOptions().MaxPoolSize = 99; },
         form("PoolingOptions.MaxPoolSize", integer(99))},
        {[](TMyConnection& c) { c.PoolingOptions().MinPoolSize = 1; },
         form("PoolingOptions.MinPoolSize", integer(1))},
    };
    for (size_t i = 0; i < connectionCases.size(); ++i) {
        TMyConnection connection;
        connectionCases[i].first(connection);
        EXPECT_EQ(data::Stored(connection), connectionCases[i].second) << "connection case " << i;
    }
    TMyCommand command;
    command.SetCommandTimeout(5);
    EXPECT_EQ(data::Stored(command), form("CommandTimeout", integer(5)));
}

TEST(ComponentStreamingTest, AScriptKeepsItsTextMacrosPublishedPropertiesAndReferences) {
    using Case = StoredCase<StoredComponents, TMyScript>;
    // All the cases also run together on one form, so they must not contradict each other; each
    // one changes a property of its own.
    ExpectRoundTrips<StoredComponents, TMyScript>(
        &StoredComponents::script,
        {
            Case{"SQL.Strings",
                 [](StoredComponents&, TMyScript& s) {
                     // The text comes first because it creates the macro "cond", whose value the
                     // next line sets.
                     s.SetSQL("DELETE FROM t\r\nWHERE &cond;");
                     s.Macros().MacroByName("cond")->SetValue("id > 1");
                 },
                 [](const TMyScript& s) {
                     // The component at its defaults has no macro at all, so the count is checked
                     // before the first one is read. Its result is then just "|".
                     return s.SQL().Text() + "|" + (s.Macros().Count() > 0 ? s.Macros()[0]->Value() : "");
                 }},
            Case{"Debug", [](StoredComponents&, TMyScript& s) { s.SetDebug(true); },
                 [](const TMyScript& s) { return Flag(s.Debug()); }},
            Case{"Delimiter", [](StoredComponents&, TMyScript& s) { s.SetDelimiter("$$"); },
                 [](const TMyScript& s) { return s.Delimiter(); }},
            Case{"NoPreconnect", [](StoredComponents&, TMyScript& s) { s.SetNoPreconnect(true); },
                 [](const TMyScript& s) { return Flag(s.NoPreconnect()); }},
            Case{"Connection", [](StoredComponents& f, TMyScript& s) { s.SetConnection(f.connection); },
                 [](const TMyScript& s) { return NameOf(s.Connection()); }},
            Case{"DataSet", [](StoredComponents& f, TMyScript& s) { s.SetDataSet(f.query); },
                 [](const TMyScript& s) { return NameOf(s.DataSet()); }},
            Case{"UseOptimization", [](StoredComponents&, TMyScript& s) { s.SetUseOptimization(true); },
                 [](const TMyScript& s) { return Flag(s.UseOptimization()); }},
        });
}

TEST(ComponentStreamingTest, AnUpdateObjectKeepsItsTextsAndItsObjects) {
    using Case = StoredCase<StoredComponents, TMyUpdateSQL>;
    std::vector<Case> cases;
    // Generates one case for each of the five statement texts, since they differ only in statement
    // type and property name.
    for (const auto& [type, name] :
         std::vector<std::pair<TStatementType, std::string>>{{stInsert, "InsertSQL"},
                                                             {stDelete, "DeleteSQL"},
                                                             {stUpdate, "ModifySQL"},
                                                             {stRefresh, "RefreshSQL"},
                                                             {stLock, "LockSQL"}}) {
        cases.push_back({name + ".Strings",
                         [type, name](StoredComponents&, TMyUpdateSQL& u) {
                             // Each text contains its own property name, for example "--
                             // InsertSQL", so two texts exchanged on the way would not compare
                             // equal.
                             u.SQL(type)->SetText("-- " + name + "\r\nSELECT :id");
                         },
                         [type](const TMyUpdateSQL& u) { return u.SQL(type)->Text(); }});
    }
    // Makes a case for one object slot from its setter and getter. The flag chooses between the
    // form's command and its query, and both go through the same setter.
    const auto object = [](const std::string& name, auto set, auto get, bool command) {
        return Case{name,
                    [=](StoredComponents& f, TMyUpdateSQL& u) {
                        (u.*set)(command ? static_cast<data::TComponent*>(f.command) : f.query);
                    },
                    [=](const TMyUpdateSQL& u) { return NameOf((u.*get)()); }};
    };
    // The slots take turns: insert, modify and lock get the command, delete and refresh get the
    // query. Both kinds of object are thereby stored and found again.
    cases.push_back(
        object("InsertObject", &TMyUpdateSQL::SetInsertObject, &TMyUpdateSQL::InsertObject, true));
    cases.push_back(
        object("DeleteObject", &TMyUpdateSQL::SetDeleteObject, &TMyUpdateSQL::DeleteObject, false));
    cases.push_back(
        object("ModifyObject", &TMyUpdateSQL::SetModifyObject, &TMyUpdateSQL::ModifyObject, true));
    cases.push_back(
        object("RefreshObject", &TMyUpdateSQL::SetRefreshObject, &TMyUpdateSQL::RefreshObject, false));
    cases.push_back(object("LockObject", &TMyUpdateSQL::SetLockObject, &TMyUpdateSQL::LockObject, true));
    ExpectRoundTrips(&StoredComponents::updateSQL, cases);
}

TEST(ComponentStreamingTest, AMetaDataSetKeepsItsKindRestrictionsFilterAndConnection) {
    using Case = StoredCase<StoredComponents, TMyMetaData>;
    // None of the cases opens the set, so no server is needed although the kind, the restrictions
    // and the connection are all set.
    ExpectRoundTrips<StoredComponents, TMyMetaData>(
        &StoredComponents::metaData,
        {
            Case{"Filtered", [](StoredComponents&, TMyMetaData& m) { m.SetFiltered(true); },
                 [](const TMyMetaData& m) { return Flag(m.Filtered()); }},
            Case{"Filter", [](StoredComponents&, TMyMetaData& m) { m.SetFilterText("TABLE_TYPE = 'VIEW'"); },
                 [](const TMyMetaData& m) { return m.Filter(); }},
            Case{"FilterOptions",
                 [](StoredComponents&, TMyMetaData& m) { m.SetFilterOptions({data::foCaseInsensitive}); },
                 [](const TMyMetaData& m) {
                     // Reduces the set to its one interesting member, because the comparison works
                     // on text.
                     return Flag(m.FilterOptions().Contains(data::foCaseInsensitive));
                 }},
            Case{"IndexFieldNames",
                 [](StoredComponents&, TMyMetaData& m) { m.SetIndexFieldNames("TABLE_NAME"); },
                 [](const TMyMetaData& m) { return m.IndexFieldNames(); }},
            Case{"MetaDataKind", [](StoredComponents&, TMyMetaData& m) { m.SetMetaDataKind("columns"); },
                 [](const TMyMetaData& m) { return m.MetaDataKind(); }},
            Case{"Restrictions.Strings",
                 [](StoredComponents&, TMyMetaData& m) {
                     // Two lines, so that the order of the list and the line ends between its
                     // entries are checked as well.
                     m.Restrictions().SetText("table_schema=shop\r\nunique=1");
                 },
                 [](const TMyMetaData& m) { return m.Restrictions().Text(); }},
            Case{"Connection", [](StoredComponents& f, TMyMetaData& m) { m.SetConnection(f.connection); },
                 [](const TMyMetaData& m) { return NameOf(m.Connection()); }},
        });
}

// A monitor alone in its form: the first one made hears every component's events.
struct StoredMonitor {
    StoredMonitor() {
        form.SetName("Form1");
        monitor->SetName("Monitor");
    }
    void CopyTo(StoredMonitor& into) { CopyForm(form, into.form); }

    data::TComponent form{nullptr};
    TMySQLMonitor* monitor = new TMySQLMonitor(&form);
};

TEST(ComponentStreamingTest, AMonitorKeepsItsActiveOptionsAndTraceFlags) {
    using Case = StoredCase<StoredMonitor, TMySQLMonitor>;
    // Active is switched off here because a monitor made outside loading starts active, and a case
    // must differ from the default. The two sets are compared through the number of their mask.
    ExpectRoundTrips<StoredMonitor, TMySQLMonitor>(
        &StoredMonitor::monitor,
        {
            Case{"Active", [](StoredMonitor&, TMySQLMonitor& m) { m.SetActive(false); },
                 [](const TMySQLMonitor& m) { return Flag(m.Active()); }},
            Case{"Options", [](StoredMonitor&, TMySQLMonitor& m) { m.SetOptions({moHandled}); },
                 [](const TMySQLMonitor& m) { return std::to_string(data::published::Mask(m.Options())); }},
            Case{
                "TraceFlags",
                [](StoredMonitor&, TMySQLMonitor& m) {
                    m.SetTraceFlags({tfError, tfBlob});
                },
                [](const TMySQLMonitor& m) { return std::to_string(data::published::Mask(m.TraceFlags())); }},
        });
}

TEST(ComponentStreamingTest, AMonitorTakesItsStoredActiveWhenTheFormIsLoaded) {
    {
        // The inner block destroys this monitor before the second part makes another.
        StoredMonitor read;
        std::vector<std::string> lines;
        read.monitor->OnSQL = [&](const data::TComponent*, const std::string& text, TDATraceFlag) {
            lines.push_back(text);
        };
        // Loading is started and ended by hand, so that the state between reading a property and
        // applying it can be inspected.
        read.form.BeginLoading();
        data::Load(*read.monitor, data::Form([](data::TWriter& w) {
            w.WritePropName("Active");
            w.WriteBoolean(false);
        }));
        // Read, not yet applied: the monitor still works while the rest of the form is read.
        EXPECT_TRUE(read.monitor->Active());
        read.form.EndLoading();
        EXPECT_FALSE(read.monitor->Active());
        // The event is raised after Active was applied, so the handler must not be called and the
        // list stays empty.
        TCustomDASQLMonitor::TraceError(rtl::Exception("lost"));
        EXPECT_TRUE(lines.empty());
    }
    // Made while its owner is read, a monitor waits for the stored Active, or for its first event.
    data::TComponent owner(nullptr);
    // The owner is already loading when the monitor is made, which is what makes it wait instead
    // of starting at once.
    owner.BeginLoading();
    const auto* waiting = new TMySQLMonitor(&owner);
    EXPECT_FALSE(waiting->Active());
    // No stored Active has arrived, so this first event is what switches the monitor on.
    TCustomDASQLMonitor::TraceError(rtl::Exception("lost"));
    EXPECT_TRUE(waiting->Active());
    owner.CancelLoading();
}

// A component's stored form written by hand inside a form: its class, its name and its properties.
std::string ComponentForm(const char* className, const char* name,
                          const std::function<void(data::TWriter&)>& write) {
    // Writes the form's class and name, closes its empty property list, then adds one child. The
    // list end written after the child's properties closes that child, and data::Form adds the
    // last one, which closes the list of children.
    return data::Form([&](data::TWriter& w) {
        w.WriteString("TComponent");
        w.WriteString("Form1");
        w.WriteListEnd(); // the form's own properties
        w.WriteString(className);
        w.WriteString(name);
        write(w);
        w.WriteListEnd();
    });
}

TEST(ComponentStreamingTest, AMalformedPropertyIsRefusedAndWhatWasHeldBackIsNotApplied) {
    // Writes a list whose first entry is valid and whose second is not, to show what becomes of
    // lines that were already read.
    const auto strings = [](data::TWriter& w, const std::string& path) {
        w.WritePropName(path);
        w.WriteListBegin();
        w.WriteString("SELECT 1");
        w.WriteInteger(2); // not a line
        w.WriteListEnd();
    };
    struct Case {
        const char* className;
        const char* name;
        std::function<void(data::TWriter&)> write;
        std::string error;
        std::function<void(const StoredComponents&)> check; // what the failed read left
    };
    // In these cases the error comes after something valid or stands alone. Properties read before
    // it keep their new values, the faulty one stays as it was, and values held back for the end
    // of loading are dropped.
    const std::vector<Case> cases{
        {"TMyScript", "Script",
         [&](data::TWriter& w) {
             // Read before the faulty list, so the new delimiter must still be there after the
             // error.
             w.WritePropName("Delimiter");
             w.WriteString("//");
             strings(w, "SQL.Strings");
         },
         "EReadError: Invalid property value",
         [](const StoredComponents& f) {
             EXPECT_EQ(f.script->Delimiter(), "//");
             // Not even the valid first line is kept: the list is taken over whole or not at all.
             EXPECT_EQ(f.script->SQL().Count(), 0);
         }},
        {"TMyScript", "Script",
         [](data::TWriter& w) {
             w.WritePropName("Debug");
             // A string where a boolean is expected is refused, not converted.
             w.WriteString("yes");
         },
         "EReadError: Invalid property value",
         [](const StoredComponents& f) { EXPECT_FALSE(f.script->Debug()); }},
        {"TMyUpdateSQL", "Updates", [&](data::TWriter& w) { strings(w, "ModifySQL.Strings"); },
         "EReadError: Invalid property value",
         [](const StoredComponents& f) { EXPECT_EQ(f.updateSQL->ModifySQL().Count(), 0); }},
        {"TMyUpdateSQL", "Updates",
         [](data::TWriter& w) {
             // The texts have names such as ModifySQL, so this path leads nowhere, and the error
             // gives it in full.
             w.WritePropName("UpdateSQL.Strings");
             w.WriteListBegin();
             w.WriteListEnd();
         },
         "EReadError: Property UpdateSQL.Strings does not exist", [](const StoredComponents&) {}},
        {"TMyMetaData", "MetaData",
         [&](data::TWriter& w) {
             // Comes first in the stream, but opening has to wait for the end of loading, which
             // the faulty list below prevents. The set has no connection, so applying it would
             // raise a different error.
             w.WritePropName("Active");
             w.WriteBoolean(true);
             w.WritePropName("MetaDataKind");
             w.WriteString("tables");
             strings(w, "Restrictions.Strings");
         },
         "EReadError: Invalid property value",
         [](const StoredComponents& f) {
             EXPECT_EQ(f.metaData->MetaDataKind(), "tables");
             EXPECT_EQ(f.metaData->Restrictions().Count(), 0);
             EXPECT_FALSE(f.metaData->Active()); // held back, not applied: no "Connection is not defined"
         }},
        {"TMyMetaData", "MetaData",
         [](data::TWriter& w) {
             w.WritePropName("Restriction");
             w.WriteString("x=1");
         },
         "EReadError: Property Restriction does not exist", [](const StoredComponents&) {}},
    };
    for (const Case& c : cases) {
        // Each case reads into new components, so the checks see only what this one failed read
        // left behind.
        StoredComponents read;
        rtl::TMemoryStream stream;
        stream.WriteString(ComponentForm(c.className, c.name, c.write));
        stream.SetPosition(0);
        EXPECT_EQ(ErrorOf([&] { data::TReader(stream).ReadComponent(read.form); }), c.error) << c.name;
        c.check(read);
        // The failed read must take every component out of the loading state, not only the one
        // that caused the error.
        for (int i = 0; i < read.form.ComponentCount(); ++i)
            EXPECT_FALSE(read.form.Components(i)->ComponentState().Contains(data::csLoading)) << c.name;
    }
    // A monitor read up to an error keeps working as it did: the Active it read is not applied later.
    StoredMonitor monitorForm;
    rtl::TMemoryStream monitorStream;
    monitorStream.WriteString(ComponentForm("TMySQLMonitor", "Monitor", [](data::TWriter& w) {
        // A valid Active comes before an unknown property, so the value has been read but not
        // applied when the error strikes.
        w.WritePropName("Active");
        w.WriteBoolean(false);
        w.WritePropName("Bogus");
        w.WriteBoolean(false);
    }));
    monitorStream.SetPosition(0);
    EXPECT_EQ(ErrorOf([&] { data::TReader(monitorStream).ReadComponent(monitorForm.form); }),
              "EReadError: Property Bogus does not exist");
    EXPECT_TRUE(monitorForm.monitor->Active());
    // An event is the other moment at which a waiting monitor could change its state, so Active is
    // checked once more after it.
    TCustomDASQLMonitor::TraceError(rtl::Exception("lost"));
    EXPECT_TRUE(monitorForm.monitor->Active());

    // A name that finds a component of a class the slot does not take is the update object's own error.
    StoredComponents written, read;
    written.updateSQL->SetModifyObject(written.command);
    // Swaps the names in the target: "Cmd" now finds a data source instead of a command. The name
    // resolves, but the slot refuses the class.
    read.command->SetName("Other");
    read.master->SetName("Cmd");
    EXPECT_EQ(ErrorOf([&] { data::Load(*read.updateSQL, data::Stored(*written.updateSQL)); }),
              "Exception: Only TCustomMyDataSet and TMyCommand objects are allowed in update properties");
    // The refused object must not stay in the slot.
    EXPECT_EQ(read.updateSQL->ModifyObject(), nullptr);
}

TEST(ComponentStreamingTest, AnUnknownPropertyIsTheFilersErrorAndWhatWasReadStays) {
    const std::string stored = data::Form([](data::TWriter& w) {
        w.WriteString("TComponent");
        w.WriteString("Form1");
        w.WriteListEnd(); // the form's own properties
        w.WriteString("TMyQuery");
        w.WriteString("Query");
        // The order carries the test: FetchRows is applied at once, Active is held back, the
        // unknown option fails, and ReadOnly behind it is never reached.
        w.WritePropName("FetchRows");
        w.WriteInteger(40);
        w.WritePropName("Active");
        w.WriteBoolean(true);
        w.WritePropName("Options.Bogus");
        w.WriteBoolean(true);
        w.WritePropName("ReadOnly");
        w.WriteBoolean(true);
        w.WriteListEnd();
    });
    StoredComponents read;
    rtl::TMemoryStream stream;
    stream.WriteString(stored);
    stream.SetPosition(0);
    // The message names only the last part of the path, "Bogus", because "Options" itself was
    // found.
    EXPECT_EQ(ErrorOf([&] { data::TReader(stream).ReadComponent(read.form); }),
              "EReadError: Property Bogus does not exist");
    EXPECT_EQ(read.query->FetchRows(), 40);
    EXPECT_FALSE(read.query->ReadOnly());
    // Not left loading, and the Active held back for the end of loading is not applied.
    EXPECT_FALSE(read.query->ComponentState().Contains(data::csLoading));
    EXPECT_FALSE(read.query->Active());
}

TEST(ComponentStreamingTest, AStoredConnectedConnectionConnectsWhenTheFormIsRead) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    StoredComponents written;
    testing::SetUpConnection(*written.connection, settings);
    written.query->SetConnection(written.connection);
    written.query->SetSQL("SELECT 42 AS answer");
    // Connected and opened before writing, so that both states are part of the stored form.
    written.connection->Connect();
    written.query->Open();

    StoredComponents read;
    written.CopyTo(read);
    // Nothing connects the second form explicitly; the stored state does so when loading ends.
    EXPECT_TRUE(read.connection->Connected());
    ASSERT_TRUE(read.query->Active());
    // The row is fetched by the query that was read, over its own connection, since a form stores
    // the statement and not its result.
    EXPECT_EQ(read.query->FieldByName("answer")->AsInteger(), 42);

    // In the disconnected mode a connection is not stored as connected.
    written.query->Close();
    written.connection->Options().SetDisconnectedMode(true);
    EXPECT_EQ(data::Stored(*written.connection).find("Connected"), std::string::npos);
}

TEST(ComponentStreamingTest, AStoredOpenMetaDataSetOpensWithItsKindAndRestrictionsWhenTheFormIsRead) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    StoredComponents written;
    testing::SetUpConnection(*written.connection, settings);
    TMyMetaData& metaData = *written.metaData;
    metaData.SetConnection(written.connection);
    metaData.SetMetaDataKind("tables");
    // Both restrictions together leave exactly one table, so the record count below shows that
    // each of them was applied.
    metaData.Restrictions().SetText("table_schema=information_schema\r\ntable_name=TABLES");
    metaData.Open();
    // Kind and restrictions are read after Active: neither may drop the Active held for the end.
    const std::string stored = data::Stored(metaData);
    // Fixes the order that the test depends on: Active first, then the kind, then the
    // restrictions. In another order the values read later could not disturb the one held back.
    EXPECT_LT(stored.find("Active"), stored.find("MetaDataKind"));
    EXPECT_LT(stored.find("MetaDataKind"), stored.find("Restrictions"));

    StoredComponents read;
    written.CopyTo(read);
    ASSERT_TRUE(read.metaData->Active());
    // One row, and the right one, means that the set opened only after its kind and restrictions
    // had been read; opened earlier, it would have listed something else.
    EXPECT_EQ(read.metaData->RecordCount(), 1);
    EXPECT_EQ(read.metaData->FieldByName("TABLE_NAME")->AsString(), "TABLES");
    // Once read, a change of either closes it again.
    read.metaData->Restrictions().Add("table_type=VIEW");
    EXPECT_FALSE(read.metaData->Active());
}

} // namespace
} // namespace components
