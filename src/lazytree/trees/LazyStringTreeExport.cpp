/*
 * Renders the tree's text as HTML, RTF or separated text, and hands those renderings to the
 * clipboard and to drag and drop. Each export first collects its nodes and visible columns into
 * lists, then writes a header row if there are columns, then one row per accepted node, asking
 * GetText for the cells. The deepest node level fixes how many extra cells or separators the main
 * column takes in HTML and separated text, so rows of different depth stay aligned. Because the
 * node list is built before handlers run, its pointers must stay valid until the export ends.
 * RenderOLEData picks the source and ContentToClipboard picks the renderer.
 */
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Color.h"
#include "platform/ui/dragdrop/Clipboard.h"

#include <algorithm>
#include <clocale>
#include <cmath>

namespace lazytree {

namespace {

constexpr const char* kLineBreak = "\r\n";
// The 8-bit text the exports write: the Western code page their RTF header names too.
constexpr int kExportCodePage = 1252;

// Text as UTF-8 inside HTML markup, its markup characters escaped.
std::string HtmlText(const std::u16string& text) {
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above, so none can be mistaken for one of the four ASCII characters escaped here.
    std::string result;
    for (char c : rtl::Utf16ToUtf8(text)) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// The leading space lets callers append the result directly after a tag name or another attribute.
// Values other than right and centre fall back to left.
std::string AlignmentAttribute(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return " align=right";
    case taCenter:
        return " align=center";
    default:
        return " align=left";
    }
}

// The CSS font shorthand's parts, up to the colour.
std::string CssFont(const ui::TFont& font) {
    // The result begins with a space and has no closing semicolon, as callers write "font:" before
    // it and ";}" after it. A bold 10-point Arial in black gives: bold 10pt "Arial";color:#000000.
    std::string css;
    if (font.Style().Contains(ui::fsUnderline)) css += " underline";
    if (font.Style().Contains(ui::fsItalic)) css += " italic";
    if (font.Style().Contains(ui::fsBold)) css += " bold";
    // A negative size counts pixels and a positive one points, so -13 becomes 13px and 10 becomes
    // 10pt.
    if (font.Size() < 0)
        css += rtl::Format(" %dpx \"%s\";", -font.Size(), font.Name());
    else
        css += rtl::Format(" %dpt \"%s\";", font.Size(), font.Name());
    css += "color:";
    TCustomLazyStringTree::AppendColorHex(css, font.Color());
    return css;
}

// A count of zero gives an empty string, which is how top-level nodes get no indentation.
std::u16string Repeated(const std::u16string& text, int count) {
    std::u16string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// The RTF document's tables and running state: fonts and colours are numbered as they first appear.
class TRtfWriter {
public:
    // Callers add table and paragraph control words here directly, between calls to Run. Control
    // words for font, colour or size must go through Run, or the remembered state no longer
    // matches the text.
    std::string body;

    // A text run: styles, font, colour and size where they change, then every character escaped.
    void Run(const std::u16string& text, const ui::TFont& font) {
        // Leaving before anything is written keeps empty cells from adding fonts or colours to the
        // tables.
        if (text.empty()) return;
        const bool underline = font.Style().Contains(ui::fsUnderline);
        const bool italic = font.Style().Contains(ui::fsItalic);
        const bool bold = font.Style().Contains(ui::fsBold);
        // Styles are switched on here and off again at the end of the same run, so unlike font,
        // colour and size they need no remembered state.
        if (underline) body += "\\ul";
        if (italic) body += "\\i";
        if (bold) body += "\\b";
        const int fontIndex = IndexOf(fonts_, font.Name());
        if (fontIndex != font_) body += "\\f" + std::to_string(font_ = fontIndex);
        const int colorIndex = IndexOf(colors_, ui::ColorToRGB(font.Color()));
        // The colour table opens with an empty entry, the automatic colour, so list index 0 is
        // written as \cf1.
        if (colorIndex != color_) body += "\\cf" + std::to_string((color_ = colorIndex) + 1);
        // RTF counts font sizes in half points: size 10 is written as \fs20.
        if (font.Size() != size_) body += "\\fs" + std::to_string(2 * (size_ = font.Size()));
        // This space ends the last control word and is not shown as text.
        body += ' ';
        // A CR LF pair gives one paragraph break, since only the LF writes anything.
        for (char16_t c : text) {
            if (c == u'\n')
                body += "{\\par}";
            else if (c != u'\r')
                body += rtl::Format("\\u%d\\'3f", static_cast<int16_t>(c));
        }
        if (underline) body += "\\ul0";
        if (italic) body += "\\i0";
        if (bold) body += "\\b0";
    }

    std::string Document() const {
        // The tables stand before the body in the document but are filled by Run, so this may be
        // called only after the last run has been written.
        std::string result = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl";
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            result += rtl::Format("{\\f%d %s;}", static_cast<int>(i), fonts_[i]);
        result += "}{\\colortbl;";
        // The lowest byte of a colour is red, then green, then blue. Entries must keep their
        // order, because the body already refers to them by position.
        for (ui::TColor color : colors_)
            result +=
                rtl::Format("\\red%d\\green%d\\blue%d;", static_cast<int>(color & 0xFF),
                            static_cast<int>((color >> 8) & 0xFF), static_cast<int>((color >> 16) & 0xFF));
        return result + "}" + body + "}";
    }

private:
    template <class T>
    static int IndexOf(std::vector<T>& list, const T& value) {
        // New values go to the end and none are removed, so an index already written into the body
        // stays right. The search is linear, which suits the few fonts and colours of a tree.
        auto found = std::find(list.begin(), list.end(), value);
        if (found == list.end()) found = list.insert(list.end(), value);
        return static_cast<int>(found - list.begin());
    }

    std::vector<std::string> fonts_;
    std::vector<ui::TColor> colors_;
    // The -1 in these three fields matches no index, so the first run writes its font and colour.
    int font_ = -1;
    int color_ = -1;
    int size_ = -1;
};

int Twips(int pixels) {
    // A twip is 1/1440 inch: at 96 pixels per inch, 100 pixels become 1500 twips.
    return static_cast<int>(std::lround(pixels * 1440.0 / ui::kScreenPixelsPerInch));
}

} // namespace

void TCustomLazyStringTree::AppendColorHex(std::string& text, ui::TColor color) {
    const ui::TColor rgb = ui::ColorToRGB(color);
    // The colour keeps red in its lowest byte while the text wants red first, so 0x0000FF becomes
    // #FF0000. Two digits per part keep the length fixed.
    text += rtl::Format("#%.2X%.2X%.2X", static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                        static_cast<int>((rgb >> 16) & 0xFF));
}

bool TCustomLazyStringTree::MatchesExportMode(PLazyNode node) const {
    switch (exportMode_) {
    case emChecked:
        // Only the plain checked state counts, as only the plain unchecked state does below. A
        // node in some other state, such as mixed, is left out by both modes.
        return node->CheckState == csCheckedNormal;
    case emUnchecked:
        return node->CheckState == csUncheckedNormal;
    default:
        return true;
    }
}

std::vector<PLazyNode> TCustomLazyStringTree::RenderNodes(TVTTextSource source) {
    TLazyTreeModel& tree = Tree();
    std::vector<PLazyNode> nodes;
    const auto walk = [&](PLazyNode first, auto next) {
        // A null node ends the walk, and a source without nodes gives an empty list. The callers
        // then still write their header row.
        for (PLazyNode node = first; node; node = next(node))
            nodes.push_back(node);
    };
    switch (source) {
    case tsrcInitialized:
        walk(tree.GetFirstInitialized(), [&](PLazyNode n) { return tree.GetNextInitialized(n); });
        break;
    case tsrcSelected:
        walk(tree.GetFirstSelected(), [&](PLazyNode n) { return tree.GetNextSelected(n); });
        break;
    case tsrcCutCopySet:
        walk(tree.GetFirstCutCopy(), [&](PLazyNode n) { return tree.GetNextCutCopy(n); });
        break;
    case tsrcVisible:
        walk(tree.GetFirstVisible(), [&](PLazyNode n) { return tree.GetNextVisible(n); });
        break;
    default:
        walk(tree.GetFirst(), [&](PLazyNode n) { return tree.GetNext(n); });
    }
    return nodes;
}

std::vector<TColumnIndex> TCustomLazyStringTree::ExportColumns() const {
    const TLazyTreeColumns& columns = Header().Columns();
    std::vector<TColumnIndex> result;
    // Walking by position rather than by index makes the export follow the column order the user
    // has arranged. Hidden columns are skipped.
    for (int position = 0; position < columns.Count(); ++position) {
        const TColumnIndex column = columns.ColumnFromPosition(static_cast<uint32_t>(position));
        if (columns.IsValidColumn(column) && columns[column].Visible()) result.push_back(column);
    }
    if (columns.Count() == 0) result.push_back(NoColumn);
    return result;
}

bool TCustomLazyStringTree::AcceptsForExport(TVTExportType exportType, PLazyNode node) {
    // The check state is tested first, so the handler is not asked about nodes the export mode
    // drops. Without a handler the mode alone decides.
    return MatchesExportMode(node) && (!OnBeforeNodeExport || OnBeforeNodeExport(*this, exportType, node));
}

void TCustomLazyStringTree::AfterNodeExport(TVTExportType exportType, PLazyNode node) {
    // The handler's return value is ignored; the node has already been written.
    if (OnAfterNodeExport) OnAfterNodeExport(*this, exportType, node);
}

void TCustomLazyStringTree::ColumnEvent(const TColumnExportEvent& event, TVTExportType exportType,
                                        TColumnIndex column) {
    // The column must be a real index, so callers use this only when the header has columns.
    if (event) event(*this, exportType, Header().Columns()[column]);
}

bool TCustomLazyStringTree::ExportFont(PLazyNode node, TColumnIndex column, ui::TFont& font) {
    ui::TCanvas& canvas = MeasureCanvas();
    // This runs OnPaintText on the shared measuring canvas, and the font has to be copied before
    // that canvas is used for another cell. The copy is made even when nothing changed: RTF needs
    // the font for each cell, while HTML writes it only on a true result.
    const bool changed = PaintTextChangedFont(canvas, node, column, ttNormal);
    font.Assign(canvas.Font());
    return changed;
}

TAlignment TCustomLazyStringTree::ExportAlignment(TColumnIndex column, bool caption,
                                                  bool& rightToLeft) const {
    // Set on each path, because callers reuse one variable for all columns.
    rightToLeft = false;
    if (column < 0) return Tree().Alignment();
    const TLazyTreeColumn& c = Header().Columns()[column];
    const bool ownCaptionAlignment = caption && c.Options().Contains(coUseCaptionAlignment);
    auto alignment =
        static_cast<TAlignment>(ownCaptionAlignment ? c.Look().CaptionAlignment : c.Look().Alignment);
    // In a right-to-left column the stored alignment is mirrored, so the result is the side on
    // which the text really appears.
    rightToLeft = c.Look().BiDiMode != bdLeftToRight;
    return rightToLeft ? MirroredAlignment(alignment) : alignment;
}

// ---- Text ----

std::u16string TCustomLazyStringTree::RenderText(TVTTextSource source, const std::u16string& separator,
                                                 bool ansiRules) {
    const std::vector<PLazyNode> nodes = RenderNodes(source);
    const std::vector<TColumnIndex> columns = ExportColumns();
    // A leading NoColumn means the header has no columns: the output then has no header line, and
    // each node is one cell.
    const bool hasColumns = columns.front() != NoColumn;
    const TColumnIndex mainColumn = Header().MainColumn();
    int maxLevel = 0;
    // Nodes that the export mode or a handler drops later still count here, so they can widen the
    // main column.
    for (PLazyNode node : nodes)
        maxLevel = std::max(maxLevel, Tree().GetNodeLevel(node));
    const std::u16string lineBreak = u"\r\n";

    std::u16string result;
    if (hasColumns) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            result += Header().Columns()[columns[i]].Look().Text;
            if (i + 1 == columns.size()) break;
            // Reserves the indentation positions below the main column's caption. With maxLevel 2
            // and another column following, the caption is followed by 2 + 1 separators, as many
            // as surround the main cell in each node row.
            if (columns[i] == mainColumn) result += Repeated(separator, maxLevel);
            result += separator;
        }
        result += lineBreak;
    }
    for (PLazyNode node : nodes) {
        if (ansiRules && !AcceptsForExport(etText, node)) continue;
        const int level = Tree().GetNodeLevel(node);
        if (!hasColumns) {
            result += Repeated(separator, level) + GetText(node, NoColumn) + lineBreak;
            if (ansiRules) AfterNodeExport(etText, node);
            continue;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::u16string text = GetText(node, columns[i]);
            const bool hasQuote = text.find(u'"') != std::u16string::npos;
            // Under the plain rules a quote alone does not cause quoting, and quotes inside a
            // quoted cell stay single.
            if (text.find(separator) != std::u16string::npos || (ansiRules && hasQuote)) {
                if (ansiRules)
                    for (std::size_t at = 0; (at = text.find(u'"', at)) != std::u16string::npos; at += 2)
                        text.insert(at, 1, u'"');
                text = u'"' + text + u'"';
            }
            // Indentation is added after quoting so that its separators stay outside the quotes.
            // The counts before and after the text add up to maxLevel: at maxLevel 3, a level 1
            // node gets one before and two after.
            if (columns[i] == mainColumn)
                text = Repeated(separator, level) + text + Repeated(separator, maxLevel - level);
            result += text;
            if (i + 1 < columns.size()) result += separator;
        }
        if (ansiRules) AfterNodeExport(etText, node);
        result += lineBreak;
    }
    return result;
}

std::string TCustomLazyStringTree::ContentToText(TVTTextSource source, const std::string& separator) {
    // The layout is done in UTF-16 and converted at the end, so the separator must be widened
    // first. Characters that the code page lacks cannot survive the conversion back;
    // ContentToUnicode keeps them.
    const std::u16string wideSeparator = rtl::CodePageToUtf16(separator, kExportCodePage);
    return rtl::Utf16ToCodePage(RenderText(source, wideSeparator, true), kExportCodePage);
}

std::u16string TCustomLazyStringTree::ContentToUnicode(TVTTextSource source,
                                                       const std::u16string& separator) {
    return RenderText(source, separator, false);
}

// ---- HTML ----

std::string TCustomLazyStringTree::ContentToHTML(TVTTextSource source, const std::u16string& caption) {
    const std::vector<PLazyNode> nodes = RenderNodes(source);
    const std::vector<TColumnIndex> columns = ExportColumns();
    const bool hasColumns = columns.front() != NoColumn;
    const TColumnIndex mainColumn = Header().MainColumn();
    const TVTPaintOptions& paint = Tree().Options().PaintOptions;
    const bool horizontalLines = paint.Contains(toShowHorzGridLines);
    const bool verticalLines = paint.Contains(toShowVertGridLines);
    // The semicolon belongs to the value, so the style rules below add none after it.
    const std::string lineStyle = LineStyle() == lsSolid ? "solid;" : "dotted;";
    const std::string padding =
        rtl::Format("padding-left:%dpx;padding-right:%dpx;", Tree().Margin(), Tree().Margin());

    std::string html = "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    html += "<style type=\"text/css\">";
    html += kLineBreak;
    for (const char* fontClass : {"default", "header"})
        html += std::string(".") + fontClass + "{font:" + CssFont(*Font()) + ";}" + kLineBreak;
    if (horizontalLines)
        html += ".noborder{border-style:" + lineStyle +
                " border-bottom:1;border-left:0;border-right:0; border-top:0;";
    else
        html += ".noborder{border-style:none;";
    html += padding + "}" + kLineBreak;
    html += ".normalborder {border-top:none; border-left:none; vertical-align:top;";
    html += verticalLines ? "border-right:1 " + lineStyle : "border-right:none;";
    html += horizontalLines ? "border-bottom:1 " + lineStyle : "border-bottom:none;";
    html += padding + "}" + kLineBreak + "</style>" + kLineBreak;
    html += "<table class=\"default\" bgcolor=";
    AppendColorHex(html, Color());
    html += " ";
    if (!caption.empty()) html += "caption=\"" + HtmlText(caption) + "\"";
    if (BorderStyle() != ui::bsNone) html += " border=\"1\" frame=box";
    html += rtl::Format(" cellspacing=\"0\" cellpadding=%d>", Tree().Margin()) + kLineBreak;

    int maxLevel = 0;
    // Only the export mode is tested here. Calling AcceptsForExport would fire OnBeforeNodeExport
    // twice per node, so a node the handler drops later can still widen the main column.
    for (PLazyNode node : nodes)
        if (MatchesExportMode(node)) maxLevel = std::max(maxLevel, Tree().GetNodeLevel(node));

    bool rightToLeft = false;
    const auto direction = [&](TColumnIndex column, bool forCaption) {
        // ExportAlignment must run before rightToLeft is read, since it sets that flag for this
        // column.
        const TAlignment alignment = ExportAlignment(column, forCaption, rightToLeft);
        return (rightToLeft ? std::string(" dir=\"rtl\"") : std::string()) + AlignmentAttribute(alignment);
    };
    if (hasColumns) {
        if (OnBeforeHeaderExport) OnBeforeHeaderExport(*this, etHTML);
        html += "<tr class=\"header\" style=\"" + padding + "\">" + kLineBreak;
        for (TColumnIndex column : columns) {
            ColumnEvent(OnBeforeColumnExport, etHTML, column);
            const TLazyTreeColumn& c = Header().Columns()[column];
            html += rtl::Format("<th height=\"%dpx\"", Header().Height()) + direction(column, true);
            // The main column spans one grid column per level plus one for the text: with maxLevel
            // 3 that is 4.
            if (column == mainColumn && maxLevel > 0) html += rtl::Format(" colspan=\"%d\"", maxLevel + 1);
            html += " bgcolor=";
            AppendColorHex(html, ui::clBtnFace);
            html += rtl::Format(" width=\"%dpx\">", c.Width()) + HtmlText(c.Look().Text) + "</th>";
            ColumnEvent(OnAfterColumnExport, etHTML, column);
        }
        html += std::string("</tr>") + kLineBreak;
        if (OnAfterHeaderExport) OnAfterHeaderExport(*this, etHTML);
    }

    ui::TFont font;
    for (PLazyNode node : nodes) {
        if (!AcceptsForExport(etHTML, node)) continue;
        const int level = Tree().GetNodeLevel(node);
        const int height = node->NodeHeight;
        html += std::string(" <tr class=\"default\">") + kLineBreak;
        for (TColumnIndex column : columns) {
            // Testing hasColumns first keeps NoColumn from being used as an index into the
            // columns.
            const bool parentColor =
                !hasColumns || Header().Columns()[column].Options().Contains(coParentColor);
            const ui::TColor columnColor = hasColumns ? Header().Columns()[column].Look().Color : Color();
            if (column == mainColumn) {
                // One empty cell per level forms the indentation. If the column has a colour of
                // its own, these cells carry it too, so the column's background has no gaps on the
                // left.
                for (int i = 0; i < level; ++i) {
                    if (parentColor) {
                        html += i == 0 ? rtl::Format(" <td height=\"%dpx\">&nbsp;</td>", height)
                                       : " <td>&nbsp;</td>";
                    } else {
                        html += rtl::Format("<td class=\"noborder\" width=\"%d\" height=\"%dpx\" bgcolor=",
                                            Tree().Indent(), height);
                        AppendColorHex(html, columnColor);
                        html += ">&nbsp;</td>";
                    }
                }
            }
            // A cell gets its own style only if OnPaintText changed the font; otherwise the
            // table's default class applies.
            if (ExportFont(node, column, font))
                html += " <td class=\"normalborder\"  style=\"{font:" + CssFont(font) + ";}\" height=\"";
            else
                html += " <td class=\"normalborder\"  height=\"";
            html += std::to_string(height) + "px\"" + direction(column, false);
            // The text cell takes the grid columns its indentation left over. At maxLevel 3, a
            // level 1 node has one empty cell and a span of 3, which matches the caption's 4. The
            // deepest nodes need no span.
            if (column == mainColumn && maxLevel > 0 && level < maxLevel)
                html += rtl::Format(" colspan=\"%d\"", maxLevel - level + 1);
            if (hasColumns && !parentColor) {
                html += " bgcolor=";
                AppendColorHex(html, columnColor);
            }
            html += ">" + HtmlText(GetText(node, column)) + "</td>";
        }
        AfterNodeExport(etHTML, node);
        html += std::string(" </tr>") + kLineBreak;
    }
    return html + "</table>";
}

std::string TCustomLazyStringTree::WrapHTMLClipboard(const std::string& fragment) {
    static const std::string kDocType = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    static const std::string kHead = "<html><head><META http-equiv=Content-Type content=\"text/html; "
                                     "charset=utf-8\"></head><body><!--StartFragment-->";
    static const std::string kTail = "<!--EndFragment--></body></html>";
    // Must equal the length of the five header lines below: 13 + 20 + 18 + 24 + 22 bytes. The
    // offsets are padded to eight digits to keep it constant, so any change to a field name or
    // width has to be repeated here.
    constexpr int kHeaderSize = 97;
    // Offsets count bytes from the start of the result, so the fragment must already be UTF-8.
    // With these constants a 10-byte fragment starts at 269 and ends at 279, and the document ends
    // at 311.
    const int start = kHeaderSize + static_cast<int>(kDocType.size() + kHead.size());
    const int length = static_cast<int>(fragment.size());
    std::string result = "Version:1.0\r\n";
    result += rtl::Format("StartHTML:%.8d\r\n", kHeaderSize);
    result += rtl::Format("EndHTML:%.8d\r\n", start + length + static_cast<int>(kTail.size()));
    result += rtl::Format("StartFragment:%.8d\r\n", start);
    result += rtl::Format("EndFragment:%.8d\r\n", start + length);
    return result + kDocType + kHead + fragment + kTail;
}

// ---- RTF ----

std::string TCustomLazyStringTree::ContentToRTF(TVTTextSource source) {
    const std::vector<PLazyNode> nodes = RenderNodes(source);
    const std::vector<TColumnIndex> columns = ExportColumns();
    const bool hasColumns = columns.front() != NoColumn;
    const TColumnIndex mainColumn = Header().MainColumn();
    TRtfWriter rtf;
    rtf.body = "\\uc1\\trowd\\trgaph70";
    int right = 0;
    for (TColumnIndex column : columns) {
        // Cell positions are right edges measured from the row's start, not widths. Columns of 100
        // and 50 pixels end at 100 and 150, or 1500 and 2250 twips at 96 pixels per inch.
        // Converting the running sum keeps rounding errors from adding up.
        right += hasColumns ? Header().Columns()[column].Width() : ClientWidth();
        rtf.body += "\\cellx" + std::to_string(Twips(right));
    }
    bool rightToLeft = false;
    const auto alignment = [&](TColumnIndex column, bool forCaption) {
        switch (ExportAlignment(column, forCaption, rightToLeft)) {
        case taRightJustify:
            return "\\qr";
        case taCenter:
            return "\\qc";
        default:
            return "";
        }
    };
    if (hasColumns) {
        if (OnBeforeHeaderExport) OnBeforeHeaderExport(*this, etRTF);
        rtf.body += "\\pard\\intbl";
        for (TColumnIndex column : columns) {
            ColumnEvent(OnBeforeColumnExport, etRTF, column);
            rtf.body += alignment(column, true);
            rtf.Run(Header().Columns()[column].Look().Text, *Font());
            rtf.body += "\\cell";
            ColumnEvent(OnAfterColumnExport, etRTF, column);
        }
        rtf.body += "\\row";
        if (OnAfterHeaderExport) OnAfterHeaderExport(*this, etRTF);
    }
    ui::TFont font;
    for (PLazyNode node : nodes) {
        if (!AcceptsForExport(etRTF, node)) continue;
        const int level = Tree().GetNodeLevel(node);
        for (TColumnIndex column : columns) {
            // Resets the paragraph for each cell. Left alignment writes no control word, so a \qr
            // or \qc from the cell before would otherwise carry over.
            rtf.body += "\\pard\\intbl";
            rtf.body += alignment(column, false);
            ExportFont(node, column, font);
            if (column == mainColumn && level >= 1) {
                for (int i = 0; i < level; ++i)
                    rtf.body += "\\tab";
                rtf.body += ' ';
            }
            rtf.Run(GetText(node, column), font);
            rtf.body += "\\cell";
        }
        rtf.body += "\\row";
        AfterNodeExport(etRTF, node);
    }
    // A paragraph without \intbl ends the table.
    rtf.body += "\\pard\\par";
    return rtf.Document();
}

// ---- Clipboard and drag ----

namespace {

// The locale's list separator: a semicolon where numbers take a decimal comma.
char ListSeparator() {
    // Follows the C locale of the process, so the result depends on what setlocale last chose. In
    // the default "C" locale the separator is a comma.
    const std::lconv* conventions = std::localeconv();
    return conventions && conventions->decimal_point && conventions->decimal_point[0] == ',' ? ';' : ',';
}

} // namespace

std::optional<std::string> TCustomLazyStringTree::ContentToClipboard(uint16_t format, TVTTextSource source) {
    std::string text;
    if (format == ui::CF_TEXT) {
        text = ContentToAnsiText(source, '\t');
    } else if (format == ui::CF_UNICODETEXT) {
        const std::u16string wide = ContentToUnicode(source, u"\t");
        // The clipboard wants the raw UTF-16 bytes in memory order. Two characters give four
        // bytes, then one zero byte from the next line and one from the common end. Empty text
        // gets no zero here, so the emptiness test below still works.
        text.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
        if (!text.empty()) text.push_back('\0'); // the second byte of the terminating zero
    } else if (format == ui::RegisterClipboardFormat("CSV")) {
        text = ContentToAnsiText(source, ListSeparator());
    } else if (format == ui::RegisterClipboardFormat("Rich Text Format") ||
               format == ui::RegisterClipboardFormat("Rich Text Format Without Objects")) {
        text = ContentToRTF(source);
    } else if (format == ui::RegisterClipboardFormat("HTML Format")) {
        text = WrapHTMLClipboard(ContentToHTML(source));
    }
    // Reached with empty text for an unknown format, or for separated text with neither columns
    // nor nodes. HTML and RTF always hold at least their frame.
    if (text.empty()) return std::nullopt;
    text.push_back('\0');
    return text;
}

TDataResult TCustomLazyStringTree::RenderOLEData(const TFormatEtc& format, TStgMedium& medium,
                                                 bool forClipboard) {
    // The base class goes first, and its result is also what the caller gets when no text format
    // applies.
    const TDataResult result = TBaseLazyTree::RenderOLEData(format, medium, forClipboard);
    if (result == S_OK) return result;
    try {
        // A clipboard request takes the nodes marked for cut or copy, a drag takes the selection.
        std::optional<std::string> text =
            ContentToClipboard(format.Format, forClipboard ? tsrcCutCopySet : tsrcSelected);
        if (!text) return result;
        medium = {TYMED_HGLOBAL, std::move(*text)};
        return S_OK;
    } catch (const std::exception&) {
        // An exception, including one from an application's export handler, becomes an error code
        // here, and the medium is emptied so that no partial data is handed over.
        medium = {};
        return E_FAIL;
    }
}

} // namespace lazytree
