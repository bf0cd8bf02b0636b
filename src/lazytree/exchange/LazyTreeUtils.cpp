/*
 * Fits text to a pixel width, puts rectangle edges in order, sorts ranges of integers and blends
 * bitmaps. The functions share no state. The text functions learn widths only through the caller's
 * measure function, which they call repeatedly for one text, and return new strings; SortIntegers
 * and AlphaBlend change the caller's data in place.
 */
#include "lazytree/exchange/LazyTreeUtils.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/canvas/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lazytree {

namespace {

constexpr std::u16string_view kEllipsis = u"...";

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The result is a view into the caller's characters, valid only as long as they are. Testing for
// empty first lets a text of blanks shrink to nothing.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::u16string ShortenString(const TTextMeasure& measure, std::u16string_view text, int width,
                             int ellipsisWidth) {
    if (text.empty() || width <= 0) return {};
    // A caller shortening many texts can measure the ellipsis once and pass its width.
    if (ellipsisWidth == 0) ellipsisWidth = measure(kEllipsis);
    if (ellipsisWidth > width) return {};
    // The longest prefix that fits: widths grow with the length, so a binary search finds it.
    std::size_t low = 0, high = text.size();
    while (low < high) {
        // Rounding up is needed for the loop to end: with low 3 and high 4, rounding down would
        // give 3 again and low = middle would change nothing. At 10 pixels a character, width 70
        // and an ellipsis of 30, eight characters try 4 (fits), 6 and 5 (too wide) and end at 4.
        const std::size_t middle = (low + high + 1) / 2;
        if (measure(text.substr(0, middle)) + ellipsisWidth <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // The ellipsis is added even if the whole text fitted beside it, so whether a text needs
    // shortening must be decided before the call.
    return std::u16string(text.substr(0, low)) + std::u16string(kEllipsis);
}

std::u16string WrapString(const TTextMeasure& measure, std::u16string_view text, int width,
                          bool rightToLeft) {
    text = Trim(text);
    std::vector<std::u16string> lines;
    std::u16string line;
    const auto fits = [&](std::u16string_view candidate) { return measure(candidate) <= width; };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u' ', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string word(text.substr(start, end - start));
        // After the last word this passes the end of the text, which ends the loop.
        start = end + 1;
        // Runs of spaces yield empty words; skipping them leaves one space between words.
        if (word.empty()) continue;
        const std::u16string joined = line.empty() ? word : line + u' ' + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        // A moved-from string has no guaranteed content, so it is cleared before reuse.
        line.clear();
        // A word that does not fit on an empty line is cut one character at a time.
        while (!fits(word) && word.size() > 1) {
            // The whole word is known not to fit, so the search starts one shorter. It stops at
            // one character even if that is too wide, so each pass shortens the word and the loop
            // ends.
            std::size_t keep = word.size() - 1;
            while (keep > 1 && !fits(rightToLeft ? std::u16string_view(word).substr(word.size() - keep)
                                                 : std::u16string_view(word).substr(0, keep)))
                --keep;
            // At 10 pixels a character and width 30, "abcdefgh" becomes abc, def, gh, or from
            // right to left fgh, cde, ab.
            if (rightToLeft) {
                lines.push_back(word.substr(word.size() - keep));
                word.erase(word.size() - keep);
            } else {
                lines.push_back(word.substr(0, keep));
                word.erase(0, keep);
            }
        }
        // The uncut word or its remainder opens the next line, and following words may still join
        // it.
        line = word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    std::u16string result;
    for (std::size_t i = 0; i < lines.size(); ++i)
        result += (i ? u"\n" : u"") + lines[i];
    return result;
}

ui::TRect NormalizeRect(ui::TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

void SortIntegers(std::vector<int>& values, int first, int last) {
    while (first < last) {
        // The pivot is a copy, so the swaps below cannot change it, and the midpoint formula
        // avoids overflowing first + last.
        const int pivot = values[static_cast<std::size_t>(first + (last - first) / 2)];
        int i = first, j = last;
        // Afterwards first..j holds nothing above the pivot and i..last nothing below it. Both
        // scans stop at values equal to the pivot, which keeps them inside the range. {3, 1, 2}
        // with pivot 1 becomes {1, 3, 2} with j = 0 and i = 1.
        while (i <= j) {
            while (values[static_cast<std::size_t>(i)] < pivot)
                ++i;
            while (values[static_cast<std::size_t>(j)] > pivot)
                --j;
            if (i <= j)
                std::swap(values[static_cast<std::size_t>(i++)], values[static_cast<std::size_t>(j--)]);
        }
        // Recurse into the smaller part, loop on the larger: the stack stays shallow.
        if (j - first < last - i) {
            SortIntegers(values, first, j);
            first = i;
        } else {
            SortIntegers(values, i, last);
            last = j;
        }
    }
}

void AlphaBlend(const ui::TBitmap& source, ui::TBitmap& destination, ui::TRect r, ui::TPoint target,
                TBlendMode mode, int constantAlpha, int bias) {
    if (r.IsEmpty()) return;
    RTL_ASSERT_MSG(source.PixelFormat() == ui::pf32bit && destination.PixelFormat() == ui::pf32bit,
                   "Alpha blending error: bitmap must use 32 bpp.");
    // A negative origin draws nothing; it is not clipped like the right and bottom edges.
    if (r.Left < 0 || r.Top < 0 || target.X < 0 || target.Y < 0) return;
    // Only the part that lies on both bitmaps.
    const int width = std::min({r.Width(), source.Width() - r.Left, destination.Width() - target.X});
    const int height = std::min({r.Height(), source.Height() - r.Top, destination.Height() - target.Y});
    // A rectangle starting beyond an edge gives a negative size here.
    if (width <= 0 || height <= 0) return;
    // The colour of bmConstantAlphaAndColor in the byte order of the pixels (B, G, R).
    const uint8_t color[3] = {static_cast<uint8_t>(bias >> 16), static_cast<uint8_t>(bias >> 8),
                              static_cast<uint8_t>(bias)};
    for (int row = 0; row < height; ++row) {
        const auto* s = static_cast<const uint8_t*>(source.ScanLine(r.Top + row)) + 4 * r.Left;
        auto* d = static_cast<uint8_t*>(destination.ScanLine(target.Y + row)) + 4 * target.X;
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            int alpha = constantAlpha;
            if (mode == bmPerPixelAlpha) alpha = s[3];
            // A constant alpha of 128 and a source alpha of 200 give 128 * 200 / 256 = 100.
            if (mode == bmMasterAlpha) alpha = constantAlpha * s[3] / 256;
            // The fourth byte is blended and biased like a colour, except in
            // bmConstantAlphaAndColor mode, which leaves it alone.
            for (int channel = 0; channel < 4; ++channel) {
                int value;
                if (mode == bmConstantAlphaAndColor)
                    value = channel < 3 ? (alpha * color[channel] + (256 - alpha) * d[channel]) / 256
                                        : d[channel];
                else
                    value = d[channel] + alpha * (s[channel] - d[channel]) / 256 + bias;
                // The bias can push a sum out of the byte range. With d = 100, s = 200, alpha 128
                // and bias 10 the value is 100 + 50 + 10 = 160.
                d[channel] = static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
        }
    }
}

} // namespace lazytree
