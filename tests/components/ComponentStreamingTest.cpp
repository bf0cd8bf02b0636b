#include "components/uDAParams.h"
#include "components/uMacros.h"
#include "components/uMyCommand.h"
#include "components/uMyQuery.h"
#include "components/uMyScript.h"
#include "platform/data/StoredForm.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "support/ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    TDAParam* param = params.FindParam(name);
    if (!param) param = params.CreateParam(type, name, kind);
    param->SetDataType(type);
    param->SetParamType(kind);
    return param;
}

// Every kind of value a parameter stores, with the types beyond the framework's.
void FillParams(TDAParams& params) {
    Param(params, data::ftInteger, "id", data::ptInput)->SetValue(42);
    Param(params, data::ftLargeint, "big", data::ptInput)->SetAsLargeInt(int64_t{1} << 40);
    Param(params, data::ftFloat, "ratio", data::ptInputOutput)->SetValue(1.5);
    Param(params, data::ftDateTime, "at", data::ptInput)
        ->SetValue(rtl::Variant::FromDateTime(rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(8, 1, 2, 0)));
    Param(params, data::ftString, "name", data::ptInput)->SetValue("caf\xC3\xA9 \xF0\x9F\x98\x80");
    Param(params, data::ftWideString, "wide", data::ptInput)->SetAsWideString(u"\u0416\U0001F600");
    TDAParam* fixed = Param(params, data::ftFixedWideChar, "code", data::ptInput);
    fixed->SetAsWideString(u"\u00E9t\u00E9");
    fixed->SetSize(8);
    Param(params, data::ftBlob, "bytes", data::ptInput)->SetAsBlob(std::string("a\0\xFF", 3));
    Param(params, data::ftMemo, "memo", data::ptInput)->SetAsMemo("line 1\r\nline 2");
    Param(params, data::ftString, "none", data::ptInput)->Clear(); // bound, NULL
    Param(params, data::ftInteger, "result", data::ptOutput);      // unbound: no value stored
}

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
    written.Macros().MacroByName("tail")->SetActive(false);
    written.SetStoredProcName("add_order");
    const std::string stored = data::Stored(written);

    TMyCommand read(nullptr);
    read.SetSQL(kSQL);
    data::Load(read, stored);
    EXPECT_EQ(Described(read.Params()), Described(written.Params()));
    EXPECT_TRUE(read.Params().IsEqual(written.Params()));
    EXPECT_TRUE(read.Macros().IsEqual(written.Macros()));
    EXPECT_FALSE(read.Macros()[1]->Active());
    EXPECT_EQ(read.StoredProcName(), "add_order");
    EXPECT_EQ(read.Params().ParamByName("bytes")->Value().AsString(), std::string("a\0\xFF", 3));
    // Written back, the same bytes: nothing was lost or added on the way.
    EXPECT_EQ(data::Stored(read), stored);
}

TEST(ComponentStreamingTest, ALayerTypeIsStoredAsExtDataTypeInPlaceOfDataType) {
    const auto storedOne = [](data::TFieldType type) {
        TDAParams params;
        params.CreateParam(type, "p", data::ptInput);
        return data::Stored(*params[0]);
    };
    const std::string wide = storedOne(data::ftFixedWideChar);
    EXPECT_NE(wide.find("ExtDataType"), std::string::npos);
    EXPECT_EQ(wide.find("DataType\x03"), std::string::npos); // no DataType with its enumeration value
    const std::string plain = storedOne(data::ftFixedChar);
    EXPECT_EQ(plain.find("ExtDataType"), std::string::npos);
    EXPECT_NE(plain.find("DataType"), std::string::npos);

    TDAParams back;
    data::Load(*static_cast<TDAParam*>(back.Add()), wide);
    EXPECT_EQ(back[0]->DataType(), data::ftFixedWideChar);
}

TEST(ComponentStreamingTest, NothingIsWrittenThatEqualsTheAncestorOrIsUnset) {
    TMyCommand empty(nullptr);
    EXPECT_EQ(data::Stored(empty), std::string(1, '\0')); // the end of the list alone

    TMyCommand ancestor(nullptr), command(nullptr);
    for (TMyCommand* each : {&ancestor, &command}) {
        each->SetSQL(kSQL);
        FillParams(each->Params());
    }
    EXPECT_EQ(data::Stored(command, &ancestor), std::string(1, '\0'));
    command.Params().ParamByName("id")->SetValue(43);
    EXPECT_NE(data::Stored(command, &ancestor).find("ParamData"), std::string::npos);
}

TEST(ComponentStreamingTest, StoredProcIsQueryIsWrittenOnlyWhenSet) {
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
    readQuery.SetSQL(kSQL);
    data::Load(readQuery, data::Stored(query));
    EXPECT_EQ(Described(readQuery.Params()), Described(query.Params()));

    TMyScript script;
    script.SetSQL("SELECT &what FROM t");
    script.Macros()[0]->SetValue("1");
    TMyScript readScript;
    data::Load(readScript, data::Stored(script));
    ASSERT_EQ(readScript.Macros().Count(), 1);
    EXPECT_EQ(readScript.Macros()[0]->Name(), "what");
    EXPECT_EQ(readScript.Macros()[0]->Value(), "1");
}

// The older macro form: a format byte, then name and value of each macro the collection holds.
std::string LegacyData(int format, const std::vector<std::tuple<std::string, std::string, bool>>& macros) {
    std::string bytes(1, static_cast<char>(format));
    if (format == 100) bytes += '\x07';
    for (const auto& [name, value, active] : macros) {
        bytes += static_cast<char>(name.size());
        bytes += name;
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
    data::Load(macros, LegacyData(100, {{"A", "1", false}, {"where", longValue, true}}));
    EXPECT_EQ(macros[0]->Value(), "1");
    EXPECT_FALSE(macros[0]->Active());
    EXPECT_EQ(macros[1]->Value(), longValue);

    TMacros none;
    data::Load(none, LegacyData(0, {})); // nothing is read after the format byte
    EXPECT_EQ(none.Count(), 0);

    data::Load(macros, LegacyData(0, {{"a", "2", false}, {"where", "x > 0", false}}));
    EXPECT_EQ(macros[0]->Value(), "2");
    EXPECT_FALSE(macros[0]->Active()); // format 0 carries no flag
}

TEST_F(LegacyMacroDataTest, AnUnknownNameOrAShortBlockIsAnError) {
    EXPECT_EQ(ErrorOf([&] {
                  data::Load(macros, LegacyData(0, {{"a", "1", true}, {"other", "2", true}}));
              }),
              "EDatabaseError: Macro other not found");
    std::string cut = LegacyData(0, {{"a", "1", true}, {"where", "long enough", true}});
    // The block's length says 3 bytes fewer than the entries need.
    const size_t lengthAt = cut.find('\x0A') + 1;
    cut[lengthAt] = static_cast<char>(cut[lengthAt] - 3);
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
    for (size_t length = 0; length < stored.size(); ++length) {
        TMyCommand read(nullptr);
        EXPECT_THAT(
            ErrorOf([&] { data::Load(read, stored.substr(0, length)); }),
            ::testing::AnyOf(::testing::StartsWith("EStreamError"), ::testing::StartsWith("EReadError")))
            << "cut at " << length;
    }
    // Type codes that are not what their property holds.
    const auto paramForm = [](const char* name, int code) {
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

} // namespace
} // namespace components
