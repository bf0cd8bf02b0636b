/*
 * Exercises TSettings, a registry-like store of keys and typed values kept in a file. Tests write
 * through one object and often read through a second one on the same path, which proves that the
 * data reached the file and not just memory. The fixture gives every test its own path; the last
 * two tests put something unusable there and check that the error names the store.
 */
#include "platform/rtl/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rtl {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        // Clears what an earlier run may have left; removing a path that does not exist is no
        // error.
        std::filesystem::remove(path);
    }
    // Removes a link itself rather than its target, and an empty folder too, so it also cleans up
    // after the unreadable-store test.
    void TearDown() override { std::filesystem::remove(path); }

    std::string path;
};

TEST_F(SettingsTest, DeleteKeyTakesItsSubkeysAndNoSiblingSharingThePrefix) {
    TSettings settings(path);
    // Key paths count from the root, not from the key that is open. S\ab begins with the text S\a
    // but is its sibling, so a plain prefix comparison would delete it as well.
    for (const char* key : {"S\\a", "S\\a\\Modules\\0", "S\\a\\Modules\\1", "S\\ab", "S\\b"}) {
        ASSERT_TRUE(settings.OpenKey(key, true));
        settings.WriteString("v", key);
    }
    // Opens a key inside the branch about to be deleted, so that the deletion has to reset
    // CurrentKey.
    ASSERT_TRUE(settings.OpenKey("S\\a\\Modules\\0", false));
    // The other letter case is deliberate: key names match without regard to it.
    EXPECT_TRUE(settings.DeleteKey("s\\A"));
    EXPECT_EQ(settings.CurrentKey(), "") << "the open key went with it";

    TSettings reread(path);
    EXPECT_FALSE(reread.KeyExists("S\\a"));
    EXPECT_FALSE(reread.KeyExists("S\\a\\Modules\\1"));
    EXPECT_TRUE(reread.KeyExists("S\\ab"));
    EXPECT_TRUE(reread.KeyExists("S\\b"));
    EXPECT_FALSE(reread.DeleteKey("S\\a"));
}

TEST_F(SettingsTest, BinaryValuesKeepEveryByteAndAreAKindOfTheirOwn) {
    // The explicit length keeps the bytes after the embedded zero. The line break, equals sign and
    // backslash are there because a text format could mistake them for its own syntax.
    const std::string bytes("VZ\0\n=\\\xff", 7);
    TSettings settings(path);
    ASSERT_TRUE(settings.OpenKey("S\\Layout", true));
    settings.WriteBinary("Docking", bytes);
    settings.WriteString("Text", "VZ");

    TSettings reread(path);
    ASSERT_TRUE(reread.OpenKey("S\\Layout", false));
    std::string read;
    ASSERT_TRUE(reread.ReadBinary("Docking", read));
    EXPECT_EQ(read, bytes);
    // ReadBinary answers false both for a value of another kind and for a missing one, while
    // ReadString raises on binary data.
    EXPECT_FALSE(reread.ReadBinary("Text", read));
    EXPECT_FALSE(reread.ReadBinary("Missing", read));
    EXPECT_THROW(reread.ReadString("Docking"), ERegistryException);
}

// A value of another kind is an error, not an empty text or a 0; a missing one reads as either.
TEST_F(SettingsTest, ReadingAValueOfAnotherKindRaises) {
    TSettings settings(path);
    ASSERT_TRUE(settings.OpenKey("S", true));
    settings.WriteInteger("Line", 7);
    settings.WriteString("Name", "x");
    EXPECT_TRUE(settings.ValueIsInteger("Line"));
    EXPECT_FALSE(settings.ValueIsInteger("Name"));
    EXPECT_EQ(settings.ReadInteger("Line"), 7);
    try {
        settings.ReadString("Line");
        FAIL() << "an integer read as text";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Invalid data type for 'Line'");
    }
    EXPECT_THROW(settings.ReadInteger("Name"), ERegistryException);
    EXPECT_EQ(settings.ReadString("Missing"), "");
    EXPECT_EQ(settings.ReadInteger("Missing"), 0);
}

// A store that is there but cannot be read (a link that leads nowhere but to itself, which even the
// superuser cannot open, or a folder) is never taken for an empty one and written over.
TEST_F(SettingsTest, AStoreThatCannotBeReadIsNotWrittenOver) {
    for (const bool folder : {false, true}) {
        // On the second pass this takes away the link left by the first, making room for the
        // folder.
        std::filesystem::remove(path);
        if (folder)
            std::filesystem::create_directory(path);
        else
            std::filesystem::create_symlink(path, path);
        // Stands outside the try block: constructing the object must succeed, and the error is
        // expected from OpenKey.
        TSettings settings(path);
        try {
            settings.OpenKey("S", true);
            // Unlike FAIL, this does not leave the test, so the checks on the store below still
            // run.
            ADD_FAILURE() << "the store was opened";
        } catch (const EOSError& error) {
            EXPECT_EQ(error.Message().rfind("Cannot read the settings file \"" + path + "\". ", 0), 0u)
                << error.Message();
        }
        EXPECT_EQ(std::filesystem::is_symlink(path), !folder) << "the store was replaced";
        // symlink_status looks at the entry itself; following the link would only lead back to it.
        EXPECT_EQ(std::filesystem::is_directory(std::filesystem::symlink_status(path)), folder);
    }
}

// A failed write names the store and the reason, never the temporary file it writes first.
TEST_F(SettingsTest, AFailedWriteNamesTheStoreAndWhy) {
    // The temporary stream is closed at the end of this statement, leaving a regular file where
    // the next path needs a folder.
    std::ofstream(path) << "[S]\n";
    const std::string inside = path + "/registry";
    TSettings settings(inside);
    try {
        settings.OpenKey("S", true);
        FAIL() << "the store was written";
    } catch (const EOSError& error) {
        // Comparing the whole message leaves no room for a temporary file's name.
        EXPECT_EQ(error.Message(), "Cannot write the settings file \"" + inside + "\". Not a directory");
    }
}

} // namespace
} // namespace rtl
