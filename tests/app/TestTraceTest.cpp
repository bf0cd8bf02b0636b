/*
 * Checks that while a TTestTrace lives and VELTRANE_TRACE names a file, message boxes answer
 * themselves with mrOk or mrYes and leave one "kind: text" line each in that file.
 */
#include "app/shell/uTestTrace.h"

#include "platform/ui/windows/Dialogs.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {
namespace {

std::string Contents(const std::string& file) {
    std::ifstream in(file);
    return (std::stringstream() << in.rdbuf()).str();
}

class TestTraceTest : public uitest::UiTest {};

TEST_F(TestTraceTest, WritesEachMessageBoxAndPressesItsDefaultButton) {
    const std::string file = std::filesystem::temp_directory_path() / "veltrane-trace-test";
    // Starts without the file, so the text compared at the end can only come from this run.
    std::filesystem::remove(file);
    setenv("VELTRANE_TRACE", file.c_str(), 1);
    {
        // The inner scope destroys the trace before the file is read back.
        const TTestTrace trace;
        EXPECT_EQ(ui::MessageDlg("Connection succeeded!", ui::mtInformation, {ui::mbOK}), ui::mrOk);
        EXPECT_EQ(ui::MessageDlg("Store it?", ui::mtConfirmation, ui::mbYesNoCancel), ui::mrYes);
    }
    unsetenv("VELTRANE_TRACE");
    EXPECT_EQ(Contents(file), "Information: Connection succeeded!\nConfirm: Store it?\n");
    std::filesystem::remove(file);
}

} // namespace
} // namespace app
