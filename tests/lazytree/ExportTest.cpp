/*
 * Checks the string tree's exports to separated text, HTML, RTF and the HTML clipboard format,
 * mostly by comparing exact output. Each test fills a table of texts, builds the nodes and calls
 * an export; the tree then asks the fixture's OnGetText for each cell, which finds the text by
 * node path and column. Font, size and colours are fixed in the set-up because they appear
 * literally in the expected markup.
 */
#include "lazytree/trees/LazyStringTree.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lazytree {
namespace {

// A string tree whose texts come from a table keyed by node index path ("0", "0.1") and column.
class ExportTest : public uitest::UiTest {
protected:
    void SetUp() override {
        tree.Font()->SetName("Tahoma");
        tree.Font()->SetSize(8);
        // A TColor holds blue, green, red from the high byte down, so this is red 0x30, green
        // 0x20, blue 0x10. HTML shows it as #302010 and RTF as red48, green32, blue16.
        tree.Font()->SetColor(0x102030);
        tree.SetColor(0xFFFFFF);
        tree.OnGetText = [this](TCustomLazyStringTree&, PLazyNode node, TColumnIndex column, TVSTTextType,
                                std::u16string& text) {
            // A missing key gives an empty text, since the map's operator[] inserts one.
            text = texts[{Path(node), column}];
        };
    }
    std::string Path(PLazyNode node) {
        std::string path = std::to_string(node->Index);
        // Walks up to the hidden root and puts each parent's index in front: the first child of
        // node 0 starts as "0" and becomes "0.0".
        for (PLazyNode run = node->Parent; run != tree.Tree().RootNode(); run = run->Parent)
            path = std::to_string(run->Index) + "." + path;
        return path;
    }
    // Two top-level nodes, the first with one child, expanded.
    void Fill() {
        tree.Tree().SetRootNodeCount(2);
        PLazyNode first = tree.Tree().GetFirst();
        tree.Tree().SetChildCount(first, 1);
        tree.Tree().InitializeChildren(nullptr, true);
        tree.Tree().SetExpanded(first, true);
    }
    void AddColumns() {
        for (const char16_t* caption : {u"Name", u"Value"}) {
            TLazyTreeColumn& column = tree.Header().Columns().Add();
            column.SetText(caption);
            // At 96 pixels to the inch this is one inch, or 1440 of RTF's units, which gives round
            // cell positions.
            column.SetWidth(96);
        }
    }
    // Searches the nodes in tree order and returns null when no path matches.
    PLazyNode Node(const std::string& path) {
        for (PLazyNode node = tree.Tree().GetFirst(); node; node = tree.Tree().GetNext(node))
            if (Path(node) == path) return node;
        return nullptr;
    }

    TLazyStringTree tree{nullptr};
    std::map<std::pair<std::string, TColumnIndex>, std::u16string> texts;
};

TEST_F(ExportTest, TextWithoutColumnsIndentsBySeparators) {
    texts = {{{"0", NoColumn}, u"a"}, {{"0.0", NoColumn}, u"b"}, {{"1", NoColumn}, u"c\u00e9"}};
    Fill();
    // A child gets one separator per level in front. The accented letter becomes the single byte
    // E9 here and stays a UTF-16 unit in the Unicode text.
    EXPECT_EQ(tree.ContentToAnsiText(tsrcAll, '\t'), "a\r\n\tb\r\nc\xe9\r\n");
    EXPECT_EQ(tree.ContentToUnicode(tsrcAll, u";"), u"a\r\n;b\r\nc\u00e9\r\n");
}

TEST_F(ExportTest, TextWithColumnsPadsTheMainColumnAndQuotesByItsRules) {
    AddColumns();
    texts = {{{"0", 0}, u"a"}, {{"0", 1}, u"x,y"}, {{"0.0", 0}, u"b"}, {{"0.0", 1}, u"say \"hi\""},
             {{"1", 0}, u"c"}, {{"1", 1}, u""}};
    Fill();
    // The tree is two levels deep, so the main column takes two fields: "a" is followed by an
    // empty one and "b" is preceded by one. A text with a separator or a quote is quoted and its
    // inner quotes are doubled.
    EXPECT_EQ(tree.ContentToText(tsrcAll, ","), "Name,,Value\r\n"
                                                "a,,\"x,y\"\r\n"
                                                ",b,\"say \"\"hi\"\"\"\r\n"
                                                "c,,\r\n");
    // The Unicode text quotes for the separator, but leaves a text that merely contains quotes as
    // it is.
    EXPECT_EQ(tree.ContentToUnicode(tsrcAll, u","), u"Name,,Value\r\n"
                                                    u"a,,\"x,y\"\r\n"
                                                    u",b,say \"hi\"\r\n"
                                                    u"c,,\r\n");
}

TEST_F(ExportTest, ExportModeAndNodeEventsFilterAllButTheUnicodeText) {
    texts = {{{"0", NoColumn}, u"a"}, {{"0.0", NoColumn}, u"b"}, {{"1", NoColumn}, u"c"}};
    Fill();
    Node("0")->CheckState = csCheckedNormal;
    Node("0.0")->CheckState = csCheckedNormal;
    tree.SetExportMode(emChecked);
    EXPECT_EQ(tree.ContentToAnsiText(tsrcAll, '\t'), "a\r\n\tb\r\n");
    EXPECT_EQ(tree.ContentToUnicode(tsrcAll, u"\t"), u"a\r\n\tb\r\nc\r\n");
    EXPECT_EQ(tree.ContentToHTML(tsrcAll).find(">c</td>"), std::string::npos);
    // 99 is the character code of "c", the unchecked node's text.
    EXPECT_EQ(tree.ContentToRTF(tsrcAll).find("\\u99\\'3f"), std::string::npos);

    tree.SetExportMode(emAll);
    int after = 0;
    tree.OnBeforeNodeExport = [this](TCustomLazyStringTree&, TVTExportType, PLazyNode node) {
        // Refusing node 0 leaves out that node alone; its child is still written, with its indent.
        return Path(node) != "0";
    };
    tree.OnAfterNodeExport = [&](TCustomLazyStringTree&, TVTExportType, PLazyNode) { return ++after > 0; };
    EXPECT_EQ(tree.ContentToAnsiText(tsrcAll, '\t'), "\tb\r\nc\r\n");
    const std::string html = tree.ContentToHTML(tsrcAll);
    EXPECT_EQ(html.find(">a</td>"), std::string::npos);
    EXPECT_NE(html.find(">b</td>"), std::string::npos);
    // Two exports with two written nodes each; the refused node has no after event.
    EXPECT_EQ(after, 4);
}

TEST_F(ExportTest, HtmlEscapesMarkupAndWritesUtf8WithReplacedLoneSurrogates) {
    texts = {{{"0", NoColumn}, u"<b>&\"\U0001F600\xD800x"}};
    tree.Tree().SetRootNodeCount(1);
    const std::string html = tree.ContentToHTML(tsrcAll, u"a<b");
    // The surrogate pair becomes one four-byte UTF-8 sequence, while the lone half becomes EF BF
    // BD, the replacement character. The caption is escaped in the same way.
    EXPECT_NE(html.find(">&lt;b&gt;&amp;&quot;\xF0\x9F\x98\x80\xEF\xBF\xBDx</td>"), std::string::npos)
        << html;
    EXPECT_NE(html.find("caption=\"a&lt;b\""), std::string::npos);
}

// A tree has its border unless told otherwise, and the table shows it.
TEST_F(ExportTest, HtmlOfATreeWithoutColumns) {
    texts = {{{"0", NoColumn}, u"a"}, {{"0.0", NoColumn}, u"b"}, {{"1", NoColumn}, u"c"}};
    Fill();
    tree.Tree().Options().PaintOptions.Exclude(toShowHorzGridLines);
    tree.Tree().Options().PaintOptions.Exclude(toShowVertGridLines);
    tree.Tree().ChangeNodeHeight(Node("1"), 20);
    // Two levels make two table columns: top-level cells span both, and the child's row starts
    // with a blank cell as its indent. The changed height of node 1 shows as 20px in the last row.
    EXPECT_EQ(tree.ContentToHTML(tsrcAll),
              "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
              "<style type=\"text/css\">\r\n"
              ".default{font: 8pt \"Tahoma\";color:#302010;}\r\n"
              ".header{font: 8pt \"Tahoma\";color:#302010;}\r\n"
              ".noborder{border-style:none;padding-left:4px;padding-right:4px;}\r\n"
              ".normalborder {border-top:none; border-left:none; vertical-align:top;border-right:none;"
              "border-bottom:none;padding-left:4px;padding-right:4px;}\r\n"
              "</style>\r\n"
              "<table class=\"default\" bgcolor=#FFFFFF  border=\"1\" frame=box cellspacing=\"0\" "
              "cellpadding=4>\r\n"
              " <tr class=\"default\">\r\n"
              " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\">a</td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td height=\"18px\">&nbsp;</td> <td class=\"normalborder\"  height=\"18px\" "
              "align=left>b</td> </tr>\r\n"
              " <tr class=\"default\">\r\n"
              " <td class=\"normalborder\"  height=\"20px\" align=left colspan=\"2\">c</td> </tr>\r\n"
              "</table>");
}

TEST_F(ExportTest, HtmlClipboardHeaderIs97BytesAndItsOffsetsPointAtTheFragment) {
    const std::string fragment = "<table>x</table>";
    const std::string wrapped = TCustomLazyStringTree::WrapHTMLClipboard(fragment);
    EXPECT_EQ(wrapped.find("<!DOCTYPE"), 97u);
    const auto offset = [&](const std::string& name) {
        // Skips the name and its colon and reads the eight digits after them. The header comes
        // first in the text, so the first match is the header field.
        const std::size_t at = wrapped.find(name + ":") + name.size() + 1;
        return static_cast<std::size_t>(std::stoul(wrapped.substr(at, 8)));
    };
    EXPECT_EQ(offset("StartHTML"), 97u);
    EXPECT_EQ(wrapped.substr(offset("StartFragment"), fragment.size()), fragment);
    // 18 is the length of the end marker, which must follow the fragment directly.
    EXPECT_EQ(wrapped.substr(offset("EndFragment"), 18), "<!--EndFragment-->");
    EXPECT_EQ(offset("EndHTML"), wrapped.size());
    EXPECT_EQ(offset("StartFragment"), 269u);
}

TEST_F(ExportTest, RtfEscapesEveryCharacterAndIndentsByTabs) {
    texts = {{{"0", NoColumn}, u"A\n\r"}, {{"0.0", NoColumn}, u"\uFFFD"}};
    tree.Tree().SetRootNodeCount(1);
    tree.Tree().SetChildCount(tree.Tree().GetFirst(), 1);
    tree.SetBounds(0, 0, 200, 100);
    // Without columns the one cell is as wide as the tree: 200 * 1440 / 96 = 3000.
    const int cellx = 200 * 1440 / 96;
    // The line feed becomes a paragraph mark and the carriage return vanishes. RTF writes
    // character codes as signed 16-bit numbers, so 65533 appears as -3, and font sizes in half
    // points, so 8 becomes 16. The child is indented by a tab.
    EXPECT_EQ(tree.ContentToRTF(tsrcAll),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Tahoma;}}"
              "{\\colortbl;\\red48\\green32\\blue16;}"
              "\\uc1\\trowd\\trgaph70\\cellx" +
                  std::to_string(cellx) +
                  "\\pard\\intbl\\f0\\cf1\\fs16 \\u65\\'3f{\\par}\\cell\\row"
                  "\\pard\\intbl\\tab  \\u-3\\'3f\\cell\\row"
                  "\\pard\\par}");
}

TEST_F(ExportTest, RtfAndHtmlWithColumnsWriteAHeaderRow) {
    AddColumns();
    tree.Header().Columns()[1].SetAlignment(taRightJustify);
    texts = {{{"0", 0}, u"a"}, {{"0", 1}, u"1"}};
    tree.Tree().SetRootNodeCount(1);
    std::vector<std::string> events;
    tree.OnBeforeColumnExport = [&](TCustomLazyStringTree&, TVTExportType, const TLazyTreeColumn& column) {
        events.push_back("column " + std::to_string(column.Index()));
    };
    const std::string rtf = tree.ContentToRTF(tsrcAll);
    // Cell positions are right edges and add up: 1440, then 2880. The right-aligned column is
    // marked with \qr in the header as well as in the row.
    EXPECT_NE(rtf.find("\\cellx1440\\cellx2880\\pard\\intbl\\f0\\cf1\\fs16 "
                       "\\u78\\'3f\\u97\\'3f\\u109\\'3f\\u101\\'3f\\cell\\qr \\u86"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\pard\\intbl\\qr \\u49\\'3f\\cell\\row"), std::string::npos) << rtf;
    const std::string html = tree.ContentToHTML(tsrcAll);
    EXPECT_NE(
        html.find("<th height=\"" + std::to_string(tree.Header().Height()) + "px\" align=left bgcolor=#"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find(" width=\"96px\">Value</th></tr>\r\n"), std::string::npos) << html;
    EXPECT_NE(html.find("height=\"18px\" align=right>1</td>"), std::string::npos) << html;
    // Each of the two exports reports both columns once. The check stands before the next export,
    // which would add to the list.
    EXPECT_EQ(events, (std::vector<std::string>{"column 0", "column 1", "column 0", "column 1"}));
    TLazyTreeColumn& value = tree.Header().Columns()[1];
    // The column's own colour counts once it stops following the parent's. 0x0000FF is red in a
    // TColor and so #FF0000 in HTML.
    value.SetOptions(TVTColumnOptions(value.Options()).Exclude(coParentColor));
    value.SetColor(0x0000FF);
    EXPECT_NE(tree.ContentToHTML(tsrcAll).find("height=\"18px\" align=right bgcolor=#FF0000>1</td>"),
              std::string::npos);
}

} // namespace
} // namespace lazytree
