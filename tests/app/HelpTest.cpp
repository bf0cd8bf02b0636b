/*
 * Checks the help from its making to its pages: files are generated from the server's help tables,
 * loaded into categories, topics and keywords, and formatted as HTML whose links are parsed back
 * into commands. Tests on a folder write small files of their own and need no server; the server
 * tests generate the files and compare them with the tables. A manager answers lookups only after
 * Load, and one that failed to load makes the pages answer with their error page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "app/help/fruHelpSystem.h"
#include "app/help/uHelpElements.h"
#include "app/help/uHelpGenerator.h"
#include "app/HelpFolderFixture.h"
#include "app/VeltraneServerFixture.h"
#include "support/ErrorText.h"

namespace app {
namespace {

// A category row holds parent, id and name, and a topic row holds category, id and name. Only the
// first two commas separate, so "1,12,Functions, Operators" keeps the comma in its name.
TEST_F(HelpFolderTest, CategoriesAndTopicsGoByTheirExactIdAndNamesMayHoldCommas) {
    WriteStandard();
    THelpManager help(folder);
    help.Load();
    ASSERT_TRUE(help.Loaded());
    EXPECT_EQ(help.Version(), "10.11.0-test");
    ASSERT_EQ(help.Root().ChildCount(), 1);
    THelpCategory& contents = help.Root().Child(0);
    ASSERT_EQ(contents.ChildCount(), 2);
    EXPECT_EQ(contents.Child(0).Name(), "Functions, Operators");
    EXPECT_EQ(contents.Child(0).Child(0).Name(), "Strings");
    // Matching ids as text prefixes would let category 1 also take the topic of 12.
    ASSERT_EQ(contents.TopicCount(), 1) << "category 12's topic is not category 1's";
    EXPECT_EQ(contents.Topic(0).Name(), "JOINED");
    // Names are found whatever their case, here and for topics and keywords.
    EXPECT_EQ(help.FindCategory("strings")->Id(), 5);
    EXPECT_EQ(help.FindTopic("joins, subqueries, and set")->Category().Name(), "Data Types");
    EXPECT_EQ(help.FindTopic(102)->Name(), "CONCAT");

    THelpTopics found;
    // The search matches whole words, so of the three names with these letters only "LEFT JOIN" is
    // found.
    help.Search("join", found);
    ASSERT_EQ(found.Count(), 1) << "JOINED and Joins, are other words";
    EXPECT_EQ(found.Item(0).Name(), "LEFT JOIN");

    THelpKeyword* join = help.FindKeyword("Join");
    ASSERT_TRUE(join);
    // Keyword 7 is related to topics 100 and 999, and there is no topic 999. The row "77,102"
    // belongs to another id, though it begins with the same digit.
    ASSERT_EQ(join->Topics().Count(), 1) << "a relation to a missing topic is skipped";
    EXPECT_EQ(join->Topics().Item(0).Id(), 100);
    // Keyword 8 has no relations and still counts.
    EXPECT_EQ(help.KeywordCount(), 2);
}

TEST_F(HelpFolderTest, MissingOrMalformedFilesLeaveTheHelpUnloaded) {
    THelpManager missing(folder + "/nowhere");
    missing.Load();
    EXPECT_FALSE(missing.Loaded());

    WriteStandard();
    // The row has no name field, and this one bad row is enough to leave the whole help unloaded.
    Write("topic", "1,101\r\n");
    THelpManager malformed(folder);
    malformed.Load();
    EXPECT_FALSE(malformed.Loaded());

    // Every file there and readable, but no topic to show: unloaded, so the window offers regeneration.
    const struct {
        const char* name;
        const char* category;
        const char* topic;
    } empty[] = {
        {"empty files", "", ""},
        {"categories without topics", "0,1,Contents\r\n", ""},
        {"topics in no category read", "", "1,101,JOINED\r\n"},
    };
    for (const auto& c : empty) {
        // Puts the whole set back first, so that only the two files written next differ from a
        // good folder.
        WriteStandard();
        Write("category", c.category);
        Write("topic", c.topic);
        THelpManager help(folder);
        help.Load();
        EXPECT_FALSE(help.Loaded()) << c.name;
    }

    WriteStandard();
    // The second row names category 1 as its own parent. Loading must end rather than follow it
    // round, and only Contents is kept.
    Write("category", "0,1,Contents\r\n1,1,Itself\r\n");
    THelpManager cyclic(folder);
    cyclic.Load();
    EXPECT_EQ(cyclic.Categories().Count(), 1);

    WriteStandard();
    // Load does not fail on a bad keyword file; the error comes with the first keyword lookup, so
    // topics stay readable without it.
    Write("keyword", "7\r\n");
    THelpManager keywords(folder);
    keywords.Load();
    EXPECT_TRUE(keywords.Loaded());
    EXPECT_EQ(testsupport::ErrorMessageOf([&] { keywords.FindKeyword("JOIN"); }),
              "Cannot read help structure");
}

// Adding "b" twice keeps one entry. "Z" sorts before "b" because capitals come first in ASCII;
// ignoring case, "b" would lead.
TEST(HelpTopicsTest, NoDuplicatesAndACaseSensitiveSort) {
    THelpCategory category(nullptr, 1, "c");
    THelpTopic& b = category.AddTopic(1, "b");
    THelpTopic& upper = category.AddTopic(2, "Z");
    THelpTopics topics;
    topics.Add(b);
    topics.Add(upper);
    topics.Add(b);
    topics.Sort();
    ASSERT_EQ(topics.Count(), 2);
    EXPECT_EQ(topics.Item(0).Name(), "Z");
}

// The help pages read their headings by CR LF; the server writes LF.
std::string WithCrLf(std::string_view text) {
    std::string converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A line feed that already follows a carriage return is left alone: "a\nb\r\n" becomes
        // "a\r\nb\r\n". The test for index 0 keeps the look back inside the text.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    return converted;
}

// True for an empty text as well, so a missing example and a blank one are treated alike.
bool OnlyBlanks(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

class HelpServerTest : public VeltraneServerTest {
protected:
    void TearDown() override {
        std::filesystem::remove_all(folder);
        VeltraneServerTest::TearDown();
    }
    // Named after the process and not the test, so tests in one process share it; that is why it
    // is removed before each generation and again in TearDown.
    std::string folder =
        (std::filesystem::temp_directory_path() / ("help-from-server-" + std::to_string(::getpid())))
            .string();

    // Generates the help and checks each topic file beside what the help table the connection sees
    // holds; answers how many topics had an example.
    int ExpectTopicFilesAsTheTableSays() {
        std::filesystem::remove_all(folder);
        GenerateHelpFiles(*connection, folder);
        // Read over the connection that generated the files, so a temporary table hiding the real
        // one is seen by both.
        const auto result =
            connection->Execute("SELECT help_topic_id, description, example FROM mysql.help_topic");
        int withExample = 0;
        for (const auto& row : connection->RowTexts(*result)) {
            // NULL columns are read as empty text.
            const std::string id = row[0].value_or("");
            std::string expected = row[1].value_or("");
            const std::string example = row[2].value_or("");
            if (!OnlyBlanks(example)) {
                expected += "\r\nExample:\r\n" + example;
                ++withExample;
            }
            // Converting after joining is harmless to the heading, whose breaks are CR LF already.
            EXPECT_EQ(ReadHelpFile(folder + "/topic_content/" + id), WithCrLf(expected)) << "topic " << id;
        }
        return withExample;
    }
};

// Every topic's file is the table's description with CR LF breaks (MariaDB's own help has no
// examples), and the structure read back holds every topic under names a reader would type.
TEST_F(HelpServerTest, TheServersHelpTablesComeBackWhole) {
    // Zero is the number of topics with an example, not of failures; mismatches are reported
    // inside the helper.
    EXPECT_EQ(ExpectTopicFilesAsTheTableSays(), 0);
    THelpManager help(folder);
    help.Load();
    ASSERT_TRUE(help.Loaded());
    EXPECT_EQ(help.Version(), session->Scalar("SELECT VERSION()"));
    // Compared as text, because the server's scalar comes back as a string.
    EXPECT_EQ(std::to_string(help.Topics().Count()),
              session->Scalar("SELECT COUNT(*) FROM mysql.help_topic"));
    THelpTopics found;
    help.Search("JOIN", found);
    ASSERT_GT(found.Count(), 0);
    EXPECT_NE(help.TopicContent(found.Item(0)).find("\r\n"), std::string::npos);
    EXPECT_GT(help.KeywordCount(), 0);
    // The server writes "AES\\_DECRYPT", a name a reader would not type.
    for (int i = 0; i < help.Topics().Count(); ++i)
        ASSERT_EQ(help.Topics().Item(i).Name().find("\\_"), std::string::npos)
            << help.Topics().Item(i).Name();
    // Emptied so that the count below comes from this search alone.
    found.Clear();
    help.Search("AES_DECRYPT", found);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.Item(0).Name(), "AES_DECRYPT");
}

// A topic's file is its description, then "Example:" on a line of its own and the example, unless the
// example holds nothing but blanks. A temporary table of this session stands in for the help table
// with some.
TEST_F(HelpServerTest, ATopicsFileIsItsDescriptionAndItsExampleUnderAHeading) {
    // LIMIT 0 copies the columns and no rows. A temporary table hides the real one of the same
    // name for this session, so the server's own help is not touched.
    connection->ExecSQL("CREATE TEMPORARY TABLE mysql.help_topic SELECT * FROM mysql.help_topic LIMIT 0");
    connection->ExecSQL("INSERT INTO mysql.help_topic (help_topic_id, name, help_category_id, description, "
                        "example, url) VALUES "
                        "(1, 'WITH EXAMPLE', 1, 'Does it.\\nTwice.', 'SELECT 1;\\nSELECT 2;', ''), "
                        "(2, 'BLANK EXAMPLE', 1, 'Only blanks.', ' \\n\\t ', ''), "
                        "(3, 'NO EXAMPLE', 1, 'Nothing.', '', ''), "
                        "(4, 'INDENTED', 1, '', '  x', '')");
    // Topics 1 and 4 have examples; the one with only blanks and the empty one do not count. Topic
    // 4 has no description, so its file starts with the break before the heading, and its example
    // keeps its indent.
    EXPECT_EQ(ExpectTopicFilesAsTheTableSays(), 2);
    EXPECT_EQ(ReadHelpFile(folder + "/topic_content/1"),
              "Does it.\r\nTwice.\r\nExample:\r\nSELECT 1;\r\nSELECT 2;");
}

TEST_F(HelpFolderTest, TopicPagesLinkKeywordsTopicsAndAddressesAndEscapeTheRest) {
    WriteStandard();
    // SELECT takes the place of the standard keyword 8, so that the page's text holds a keyword to
    // link.
    Write("keyword", "7,JOIN\r\n8,SELECT\r\n");
    // The file is named after topic 102, CONCAT, and holds one case of each kind: a heading line,
    // a keyword, characters to escape, links to another topic and to itself, a plain address and
    // the closing URL line.
    Write("topic_content/102",
          "  CONCAT(str1,str2)\r\nSyntax:\r\nSELECT CONCAT(a) FROM t;\r\n"
          "NOTE: a <b> tag & more. See [HELP LEFT JOIN] and [HELP CONCAT].\r\n"
          "Also https://example.org/a?b=1 here.\r\nURL: http://example.org/concat.html\r\n");
    THelpManager help(folder);
    help.Load();
    THelpPages pages(help);
    const std::string content = pages.FormatContent(*help.FindTopic("CONCAT"));
    EXPECT_NE(content.find("\r\n<h2>Syntax</h2>\r\n"), std::string::npos) << content;
    EXPECT_NE(content.find("<span id=\"keyword\"><a href=\"cmd://keyword_8\">SELECT</a></span>"),
              std::string::npos)
        << content;
    // The tag must come out as visible text; unescaped, the browser would read it as markup.
    EXPECT_NE(content.find("\r\nNOTE: a &lt;b&gt; tag &amp; more."), std::string::npos) << content;
    EXPECT_NE(content.find("<span id=\"internal_link\"><a href=\"cmd://topic_100\">LEFT JOIN</a></span>"),
              std::string::npos)
        << content;
    EXPECT_NE(content.find("and <b>CONCAT</b>."), std::string::npos)
        << "a topic does not link to itself: " << content;
    EXPECT_NE(content.find("<a href=\"https://example.org/a?b=1\">https://example.org/a?b=1</a>"),
              std::string::npos)
        << content;
    EXPECT_NE(content.find("<a href=\"http://example.org/concat.html\">Online documentation for CONCAT</a>"),
              std::string::npos)
        << content;

    // The path runs from the outermost category down to the topic's own: 1, then 12, then 5.
    const std::string page = pages.Topic(*help.FindTopic("CONCAT"));
    EXPECT_NE(
        page.find("<span id=\"navigation\"><a href=\"cmd://cat_1\">Contents</a> / <a href=\"cmd://cat_12\">"
                  "Functions, Operators</a> / <a href=\"cmd://cat_5\">Strings</a></span><pre>"),
        std::string::npos)
        << page;
}

TEST_F(HelpFolderTest, SearchOpensASingleTopicAndListsSeveral) {
    WriteStandard();
    Write("topic_content/100", "LEFT JOIN text");
    THelpManager help(folder);
    help.Load();
    THelpPages pages(help);
    // The blanks round the word are dropped, and the single hit opens as a topic page instead of a
    // list.
    EXPECT_NE(pages.Search(" join ").find("<h1>LEFT JOIN</h1>"), std::string::npos);
    // This matches a category, so the page lists its subcategories and its own topics under the
    // name in capitals.
    const std::string listed = pages.Search("Contents");
    EXPECT_NE(listed.find("<h1>CONTENTS</h1>"), std::string::npos);
    EXPECT_NE(listed.find("<li><a href=\"cmd://cat_12\">Functions, Operators</a></li>"), std::string::npos);
    EXPECT_NE(listed.find("<li><a href=\"cmd://topic_101\">JOINED</a></li>"), std::string::npos);
    EXPECT_EQ(pages.Search("nothing at all"), THelpPages::NotFound());
    EXPECT_NE(pages.Contents().find("<h1>Contents</h1>"), std::string::npos);

    // The folder does not exist, so Load leaves this manager without help, and both pages fall
    // back to the error page.
    THelpManager unloaded(folder + "/nowhere");
    unloaded.Load();
    EXPECT_EQ(THelpPages(unloaded).Contents(), THelpPages::Error());
    EXPECT_EQ(THelpPages(unloaded).Search("join"), THelpPages::Error())
        << "the page that offers to make help";
}

// Commands ignore case and a closing slash. A topic id that is no number makes the command
// unknown, and a file address ending in "#" means going back. Entries without an id expect the
// default one, so a failed parse must not leave a number behind.
TEST(HelpLinkTest, CommandsAreReadAndEverythingElseIsAPage) {
    const std::pair<const char*, THelpLink> cases[] = {
        {"cmd://regenerate", {THelpLink::hlRegenerate}},
        {"cmd://REGENERATE/", {THelpLink::hlRegenerate}},
        {"cmd://cat_12", {THelpLink::hlCategory, 12}},
        {"cmd://topic_7", {THelpLink::hlTopic, 7}},
        {"cmd://keyword_3", {THelpLink::hlKeyword, 3}},
        {"cmd://topic_x", {THelpLink::hlUnknown}},
        {"cmd://other", {THelpLink::hlUnknown}},
        {"http://example.org", {THelpLink::hlExternal}},
        {"https://example.org/a", {THelpLink::hlExternal}},
        {"ftp://example.org/a", {THelpLink::hlExternal}},
        {"file:///tmp/page.html", {THelpLink::hlPage}},
        {"file:///tmp/page.html#", {THelpLink::hlBack}},
    };
    for (const auto& [address, expected] : cases) {
        const THelpLink link = ParseHelpLink(address);
        EXPECT_EQ(link.kind, expected.kind) << address;
        EXPECT_EQ(link.id, expected.id) << address;
    }
}

} // namespace
} // namespace app
