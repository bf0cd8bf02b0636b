// Each topic's file in the help cache, against the server's own help table.
#include "app/help/uHelpGenerator.h"
#include "app/VeltraneServerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace app {
namespace {

// The help pages read their headings by CR LF; the server writes LF.
std::string WithCrLf(std::string_view text) {
    std::string converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    return converted;
}

bool OnlyBlanks(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

class HelpTopicFilesTest : public VeltraneServerTest {
protected:
    void TearDown() override {
        std::filesystem::remove_all(folder);
        VeltraneServerTest::TearDown();
    }
    std::string folder =
        (std::filesystem::temp_directory_path() / ("help-topic-files-" + std::to_string(::getpid())))
            .string();

    // Each topic file beside what the help table the connection sees holds; answers how many topics
    // had an example.
    int ExpectTopicFilesAsTheTableSays() {
        std::filesystem::remove_all(folder);
        GenerateHelpFiles(*connection, folder);
        const auto result =
            connection->Execute("SELECT help_topic_id, description, example FROM mysql.help_topic");
        int withExample = 0;
        for (const auto& row : connection->RowTexts(*result)) {
            const std::string id = row[0].value_or("");
            std::string expected = row[1].value_or("");
            const std::string example = row[2].value_or("");
            if (!OnlyBlanks(example)) {
                expected += "\r\nExample:\r\n" + example;
                ++withExample;
            }
            EXPECT_EQ(ReadHelpFile(folder + "/topic_content/" + id), WithCrLf(expected)) << "topic " << id;
        }
        return withExample;
    }
};

// A topic's file is its description, then "Example:" on a line of its own and the example, unless the
// example holds nothing but blanks. MariaDB's own help has no examples: a temporary table of this
// session stands in for the help table with some.
TEST_F(HelpTopicFilesTest, ATopicsFileIsItsDescriptionAndItsExampleUnderAHeading) {
    EXPECT_EQ(ExpectTopicFilesAsTheTableSays(), 0) << "the server's help";
    connection->ExecSQL("CREATE TEMPORARY TABLE mysql.help_topic SELECT * FROM mysql.help_topic LIMIT 0");
    connection->ExecSQL("INSERT INTO mysql.help_topic (help_topic_id, name, help_category_id, description, "
                        "example, url) VALUES "
                        "(1, 'WITH EXAMPLE', 1, 'Does it.\\nTwice.', 'SELECT 1;\\nSELECT 2;', ''), "
                        "(2, 'BLANK EXAMPLE', 1, 'Only blanks.', ' \\n\\t ', ''), "
                        "(3, 'NO EXAMPLE', 1, 'Nothing.', '', ''), "
                        "(4, 'INDENTED', 1, '', '  x', '')");
    EXPECT_EQ(ExpectTopicFilesAsTheTableSays(), 2);
    EXPECT_EQ(ReadHelpFile(folder + "/topic_content/1"),
              "Does it.\r\nTwice.\r\nExample:\r\nSELECT 1;\r\nSELECT 2;");
}

} // namespace
} // namespace app
