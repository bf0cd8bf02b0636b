/*
 * Breaks text into measured lines, following the DT_ format flags. LayoutText splits the text into
 * paragraphs, strips the "&" prefixes, wraps at spaces and shortens lines that are too wide, in
 * that order, so that widths are taken from the characters finally shown. Measurements there go
 * through Measure, which applies one tab rule throughout. The position of the mnemonic is carried
 * along and becomes -1 when its character is cut away.
 */
#include "platform/ui/canvas/TextLayout.h"

#include <algorithm>

namespace ui {

namespace {

constexpr std::u16string_view kEllipsis = u"...";
constexpr int kTabChars = 8;

// A "\r\n" pair counts as one break. Text ending in a break gives a last empty paragraph, and
// empty text gives one empty paragraph. The results are views into the caller's text.
std::vector<std::u16string_view> Paragraphs(std::u16string_view text, bool singleLine) {
    std::vector<std::u16string_view> result;
    if (singleLine) {
        result.push_back(text);
        return result;
    }
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        result.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    result.push_back(text.substr(start));
    return result;
}

// At least 1, because TabSegments divides by it.
int TabWidth(const TTextMeasurer& measurer) {
    return std::max(1, kTabChars * measurer.AverageCharWidth());
}

// Measures with the layout's tab rule.
class Measure {
public:
    Measure(const TTextMeasurer& measurer, bool expandTabs) : measurer_(measurer), expandTabs_(expandTabs) {}
    int operator()(std::u16string_view text) const { return MeasureText(text, measurer_, expandTabs_); }

private:
    // Held by reference, so the measurer must outlive this object.
    const TTextMeasurer& measurer_;
    bool expandTabs_;
};

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The longest prefix of `text` (at least one character) whose width fits.
size_t CharacterFit(std::u16string_view text, int width, const Measure& measure) {
    // Starting at 1 even if that character is too wide makes Wrap advance on every pass.
    size_t count = 1;
    while (count < text.size() && measure(text.substr(0, count + 1)) <= width)
        ++count;
    return count;
}

// Splits a paragraph into lines no wider than `width` where it can, breaking after spaces.
std::vector<std::pair<size_t, size_t>> Wrap(std::u16string_view text, int width, bool breakWords,
                                            const Measure& measure) {
    std::vector<std::pair<size_t, size_t>> lines; // start, length
    size_t pos = 0;
    // Runs at least once, so an empty paragraph still takes up a line. With characters one unit
    // wide and a width of 5, "aa bb cc" gives (0, 5) and (6, 2): "aa bb" and "cc".
    do {
        size_t best = 0; // length of the longest fitting run of whole words
        size_t i = pos;
        while (i < text.size()) {
            size_t end = i;
            while (end < text.size() && !IsSpace(text[end]))
                ++end;
            if (measure(text.substr(pos, end - pos)) > width) break;
            // Ends before the spaces, so spaces at a break count towards neither line's width.
            best = end - pos;
            while (end < text.size() && IsSpace(text[end]))
                ++end;
            i = end;
        }
        if (best == 0 && pos < text.size()) {
            // The first word is too wide on its own.
            size_t end = pos;
            while (end < text.size() && !IsSpace(text[end]))
                ++end;
            // Without breakWords the word stays whole and may exceed the width; LayoutText then
            // shortens it with an ellipsis.
            best = breakWords ? CharacterFit(text.substr(pos, end - pos), width, measure) : end - pos;
        }
        lines.emplace_back(pos, best);
        pos += best;
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
    } while (pos < text.size());
    return lines;
}

// Drops characters from the end until the rest fits together with the dots: at one unit each and a
// width of 7, "Filename" becomes "File...". If nothing fits, the dots remain alone, even when
// wider than the line.
void EndEllipsis(TTextLine& line, int width, const Measure& measure) {
    size_t keep = line.text.size();
    while (keep > 0 && measure(line.text.substr(0, keep) + std::u16string(kEllipsis)) > width)
        --keep;
    line.text = line.text.substr(0, keep) + std::u16string(kEllipsis);
    if (line.mnemonic >= static_cast<int>(keep)) line.mnemonic = -1;
}

// Keeps the last path element and as much of the start as fits: "C:\...\file.txt".
void PathEllipsis(TTextLine& line, int width, const Measure& measure) {
    // Without a separator, or with one only at the very start, there is no folder part to shorten.
    const size_t slash = line.text.find_last_of(u"\\/");
    if (slash == std::u16string::npos || slash == 0) {
        EndEllipsis(line, width, measure);
        return;
    }
    const std::u16string tail = line.text.substr(slash);
    size_t keep = slash;
    // With characters one unit wide and a width of 16, "C:\work\data\file.txt" keeps 4 characters
    // of the start and becomes "C:\w...\file.txt".
    while (keep > 0 && measure(line.text.substr(0, keep) + std::u16string(kEllipsis) + tail) > width)
        --keep;
    // Even the dots and the last element are too wide together, so the folders are given up and
    // the bare name is shortened from its end.
    if (keep == 0 && measure(std::u16string(kEllipsis) + tail) > width) {
        line.text = line.text.substr(slash + 1);
        line.mnemonic = -1;
        EndEllipsis(line, width, measure);
        return;
    }
    line.text = line.text.substr(0, keep) + std::u16string(kEllipsis) + tail;
    line.mnemonic = -1;
}

} // namespace

// Pairs each run between tabs with its x offset. The run after the last tab is added even when
// empty, so the result has at least one element.
std::vector<std::pair<int, std::u16string_view>> TabSegments(std::u16string_view text,
                                                             const TTextMeasurer& measurer) {
    std::vector<std::pair<int, std::u16string_view>> segments;
    const int tabWidth = TabWidth(measurer);
    int x = 0;
    size_t start = 0;
    for (size_t tab = text.find(u'\t'); tab != std::u16string_view::npos; tab = text.find(u'\t', start)) {
        segments.emplace_back(x, text.substr(start, tab - start));
        x += measurer.Width(text.substr(start, tab - start));
        // Moves to the next stop strictly to the right: with stops 40 apart, 35 goes to 40 and 40
        // goes to 80.
        x = (x / tabWidth + 1) * tabWidth;
        start = tab + 1;
    }
    segments.emplace_back(x, text.substr(start));
    return segments;
}

int MeasureText(std::u16string_view text, const TTextMeasurer& measurer, bool expandTabs) {
    if (!expandTabs) return measurer.Width(text);
    const auto segments = TabSegments(text, measurer);
    // The last segment's offset already includes everything before it.
    return segments.back().first + measurer.Width(segments.back().second);
}

// "&File" gives "File" with mnemonic 0, and "A && B" gives "A & B" with -1. If several characters
// are marked, the last one wins. The mnemonic pointer may be null.
std::u16string StripPrefixes(std::u16string_view text, int* mnemonic) {
    std::u16string result;
    int marked = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&') marked = static_cast<int>(result.size());
        } else if (text[i] == u'&') {
            continue; // a lone "&" at the end shows nothing
        }
        result += text[i];
    }
    if (mnemonic) *mnemonic = marked;
    return result;
}

TTextLayout LayoutText(std::u16string_view text, int width, TTextFormat format,
                       const TTextMeasurer& measurer) {
    const bool singleLine = format & DT_SINGLELINE;
    const bool expandTabs = format & DT_EXPANDTABS;
    const Measure measure(measurer, expandTabs);
    const bool ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    TTextLayout layout;
    layout.lineHeight =
        measurer.LineHeight() + (format & DT_EXTERNALLEADING ? measurer.ExternalLeading() : 0);

    for (std::u16string_view paragraph : Paragraphs(text, singleLine)) {
        int mnemonic = -1;
        std::u16string plain =
            format & DT_NOPREFIX ? std::u16string(paragraph) : StripPrefixes(paragraph, &mnemonic);
        if (singleLine) std::erase_if(plain, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        // One character replaces one, so the mnemonic index stays right.
        if (!expandTabs) std::replace(plain.begin(), plain.end(), u'\t', u' ');

        std::vector<std::pair<size_t, size_t>> pieces{{0, plain.size()}};
        // With an ellipsis flag, words are not split, which leaves wide ones for the shortening
        // below.
        if ((format & DT_WORDBREAK) && !singleLine) pieces = Wrap(plain, width, !ellipsis, measure);
        for (const auto& [start, length] : pieces) {
            TTextLine line;
            line.text = plain.substr(start, length);
            // Makes the index relative to the line: a mnemonic at 6 in a piece starting at 6
            // becomes 0. One that falls in skipped spaces belongs to no line.
            if (mnemonic >= static_cast<int>(start) && mnemonic < static_cast<int>(start + length))
                line.mnemonic = mnemonic - static_cast<int>(start);
            if (ellipsis && measure(line.text) > width) {
                if (format & DT_PATH_ELLIPSIS) {
                    PathEllipsis(line, width, measure);
                } else {
                    EndEllipsis(line, width, measure);
                }
            }
            // Measured after shortening. Without wrapping or an ellipsis flag, nothing limits it
            // to the requested width.
            line.width = measure(line.text);
            layout.width = std::max(layout.width, line.width);
            layout.lines.push_back(std::move(line));
        }
    }
    return layout;
}

} // namespace ui
