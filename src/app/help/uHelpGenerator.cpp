/*
 * Copies the server's help tables into plain files and supplies the readers that parse them. Query
 * rows become lines of comma-joined fields; each topic gets a content file named by its id and a
 * line in an index. That index is written last, because HelpFilesCopied looks for it alone.
 * Reading runs the other way: ReadHelpLines cuts the text at CR LF and SplitHelpLine cuts a line
 * into as many fields as its query selected.
 */
#include "app/help/uHelpGenerator.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/uDataValues.h"
#include "core/uDBAConnection.h"
#include "core/uStringUtils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"

namespace app {
namespace {

void WriteHelpFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // One check covers both steps: writing to a stream that failed to open does nothing and leaves
    // it failed.
    if (!file) throw rtl::EOSError("Cannot write " + path.string());
}

// Every row's fields joined with commas, one line each; empty fields keep their place.
std::string RowsText(core::IDBAConnection& connection, const std::string& sql, int fieldCount) {
    const auto result = connection.Execute(sql);
    data::TDataSet& rows = *result->GetDataSet();
    std::string text;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        for (int i = 0; i < fieldCount; ++i) {
            if (i > 0) text += ',';
            text += rows.Fields()[i]->AsString();
        }
        text += "\r\n";
    }
    return text;
}

// The server's topic names escape punctuation for its own markup ("AES\\_DECRYPT"): a reader sees the
// name, and the pages link it where their text spells it plainly.
std::string PlainTopicName(std::string_view name) {
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A backslash goes when punctuation follows; before a letter or at the end of the name it
        // stays. The cast matters because std::ispunct is undefined for negative values, which
        // bytes of UTF-8 text can be.
        const bool escape =
            name[i] == '\\' && i + 1 < name.size() && std::ispunct(static_cast<unsigned char>(name[i + 1]));
        // Stepping over the backslash copies the next character untested, so two backslashes in a
        // row give one.
        plain += name[escape ? ++i : i];
    }
    return plain;
}

// The line-break helper works on UTF-16, hence the conversion there and back.
std::string CrLf(const std::string& text) {
    return rtl::Utf16ToUtf8(core::NormalizeLineBreaks(rtl::Utf8ToUtf16(text)));
}

} // namespace

// A set but empty XDG_DATA_HOME counts as unset. With HOME as "/home/u" the result is
// "/home/u/.local/share/veltrane/help".
std::string GetHelpFolder() {
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    return base + "/veltrane/help";
}

bool HelpFilesCopied(const std::string& folder) {
    // With an error code to fill, a folder that cannot be examined answers false instead of
    // throwing.
    std::error_code unreadable;
    return std::filesystem::exists(std::filesystem::path(folder) / "topic", unreadable);
}

void GenerateHelpFiles(core::IDBAConnection& connection, const std::string& folder,
                       const THelpProgress& progress) {
    const std::filesystem::path root(folder);
    // Creates the help folder itself along the way and accepts folders that already exist.
    std::filesystem::create_directories(root / "topic_content");
    WriteHelpFile(root / "keyword",
                  RowsText(connection, "select help_keyword_id, `name` from  mysql.help_keyword", 2));
    WriteHelpFile(root / "relation",
                  RowsText(connection, "select help_keyword_id, help_topic_id from  mysql.help_relation", 2));
    // The parent's id leads the line because the loader picks a category's children by that
    // prefix. Sorting by name here gives siblings their order in the tree.
    WriteHelpFile(
        root / "category",
        RowsText(connection,
                 "select parent_category_id, help_category_id, `name` from  mysql.help_category order by "
                 "`name`",
                 3));
    WriteHelpFile(root / "version",
                  connection.Evaluate(u"SHOW VARIABLES LIKE 'version'", false, 1)->AsString().AsString());

    const auto result = connection.Execute("select help_category_id, help_topic_id, `name`, `description`, "
                                           "example from  mysql.help_topic order by "
                                           "`name`");
    data::TDataSet& topics = *result->GetDataSet();
    const int count = static_cast<int>(result->RowCount());
    int written = 0;
    if (progress) progress(written, count);
    // Collected in memory and written after the loop, so an error in a topic's content leaves the
    // index unwritten.
    std::string topicLines;
    for (topics.First(); !topics.Eof(); topics.Next()) {
        const std::string id = topics.Fields()[1]->AsString();
        // The name goes last since it may hold commas: category 4, topic 17 and name "A,B" give
        // "4,17,A,B".
        topicLines += topics.Fields()[0]->AsString() + "," + id + "," +
                      PlainTopicName(topics.Fields()[2]->AsString()) + "\r\n";
        std::string content = topics.Fields()[3]->AsString();
        const std::string example = topics.Fields()[4]->AsString();
        // An example that is empty once its spaces are compressed adds no heading.
        if (!core::CompressSpaces(example).empty()) content += "\r\nExample:\r\n" + example;
        // The server's help uses LF; the viewer finds its headings by CR LF.
        WriteHelpFile(root / "topic_content" / id, CrLf(content));
        if (progress) progress(++written, count);
    }
    WriteHelpFile(root / "topic", topicLines);
}

std::string ReadHelpFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw rtl::EOSError("Cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A closing CR LF adds no empty line: "a\r\nb\r\n" gives "a" and "b". An empty line in between is
// kept, and a lone LF stays inside its line.
std::vector<std::string> ReadHelpLines(const std::string& path) {
    const std::string text = ReadHelpFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // The last line may lack its line end; the next start then lies beyond the text and ends
        // the loop.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> SplitHelpLine(std::string_view line, std::size_t count) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Stops one field short and leaves the rest uncut: with a count of 3, "4,17,A,B" gives "4",
    // "17" and "A,B".
    while (fields.size() + 1 < count) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) throw rtl::Exception("Cannot read help structure");
        fields.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.emplace_back(line.substr(start));
    return fields;
}

} // namespace app
