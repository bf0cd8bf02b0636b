/*
 * Checks the line of text made from one server warning, in UTF-8 and in UTF-16. The single test
 * walks the table in order and gives each row to both functions. Most neighbouring rows differ in
 * one part only, so a text carried over from the row before would show up as a mismatch.
 */
#include "engine/server/uDBAInterpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Utf.h"

namespace engine {
namespace {

// The fourth value of a warning turns the leading word into Note and the fifth into Error; with
// neither set it is Warning.
struct TWarningTextCase {
    const char* name;
    TStoreProblem warning;
    std::string text;
};

// In order: each row's text is made right after the row before it, as a loop's warnings come.
const std::vector<TWarningTextCase> kWarningTexts = {
    {"Warning",
     {1365, "22012", "Division by 0"},
     "Warning code: 1365, SQLState: 22012, Message: Division by 0"},
    {"TheSameWarningAgain",
     {1365, "22012", "Division by 0"},
     "Warning code: 1365, SQLState: 22012, Message: Division by 0"},
    {"ANoteOfTheSameCode",
     {1365, "22012", "Division by 0", true},
     "Note code: 1365, SQLState: 22012, Message: Division by 0"},
    {"AnotherCode",
     {1366, "22012", "Division by 0", true},
     "Note code: 1366, SQLState: 22012, Message: Division by 0"},
    {"AnotherState",
     {1366, "HY000", "Division by 0", true},
     "Note code: 1366, SQLState: HY000, Message: Division by 0"},
    {"AnotherMessage",
     {1366, "HY000", "Division by 1", true},
     "Note code: 1366, SQLState: HY000, Message: Division by 1"},
    {"AnErrorRowOfTheSameCondition",
     {1366, "HY000", "Division by 1", false, true},
     "Error code: 1366, SQLState: HY000, Message: Division by 1"},
    {"ANonAsciiMessage",
     {1366, "HY000", "Incorrect integer value: '\xc3\xa9t\xc3\xa9' for column `x`"},
     "Warning code: 1366, SQLState: HY000, Message: Incorrect integer value: '\xc3\xa9t\xc3\xa9' for column "
     "`x`"},
    {"TheAsciiWarningAfterIt",
     {1365, "22012", "Division by 0"},
     "Warning code: 1365, SQLState: 22012, Message: Division by 0"},
    {"ANegativeCode", {-1, "01000", ""}, "Warning code: -1, SQLState: 01000, Message: "},
};

TEST(WarningTextTest, TheOutputsTextIsTheWarningsTextInUtf16) {
    for (const TWarningTextCase& c : kWarningTexts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WarningText(c.warning), c.text);
        // The UTF-16 text is checked against the same expected UTF-8 text after conversion, so
        // both forms must agree even for the é row.
        EXPECT_EQ(*WideWarningText(c.warning), rtl::Utf8ToUtf16(c.text));
    }
}

} // namespace
} // namespace engine
