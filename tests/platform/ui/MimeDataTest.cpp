/*
 * Checks that clipboard data survives a trip through Qt's QMimeData, and that a system drag
 * reports no drop when it has no window or no allowed effect. ToMimeData builds a new QMimeData
 * from a map of formats, which the tests own through a unique_ptr, and FromMimeData turns it back
 * into a map. Text returns as UTF-16 even if it went in as 8-bit text.
 */
#include "platform/ui/dragdrop/MimeData.h"

#include "platform/ui/widgets/Panels.h"
#include "support/UiTest.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace ui {
namespace {

// The length is in bytes, two per char16_t, with no terminating zero: u"x" gives 2 bytes.
std::string Utf16Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

TEST(MimeDataTest, TextAndRegisteredFormatsTravelAndComeBack) {
    const TClipboardFormat rows = RegisterClipboardFormat("Mime test rows");
    const std::u16string wide = u"Gr\u00FC\u00DFe \U0001D11E \u4E2D";
    struct Case {
        const char* name;
        TFormatData data;
        QString text;
    } cases[] = {
        {"UTF-16 text", {{CF_UNICODETEXT, Utf16Bytes(wide)}}, QString::fromStdU16String(wide)},
        {"8-bit text alone", {{CF_TEXT, "caf\xC3\xA9"}}, QStringLiteral("caf\u00E9")},
        {"UTF-16 wins over 8-bit", {{CF_TEXT, "other"}, {CF_UNICODETEXT, Utf16Bytes(u"mine")}}, "mine"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QMimeData> mime(ToMimeData(c.data));
        EXPECT_EQ(mime->text(), c.text) << c.name;
        EXPECT_EQ(FromMimeData(*mime).at(CF_UNICODETEXT), Utf16Bytes(c.text.toStdU16String())) << c.name;
    }

    // The explicit length keeps the leading zero byte, which would otherwise end the string: 3 raw
    // bytes and the 4 of " row" make 7.
    const std::string bytes("\x00\x01\xFF row", 7);
    const std::unique_ptr<QMimeData> mime(ToMimeData({{rows, bytes}, {CF_DIB, "picture bytes"}}));
    EXPECT_FALSE(mime->hasText());
    const TFormatData back = FromMimeData(*mime);
    EXPECT_EQ(back.size(), 1u) << "a standard format other than text stays in the program";
    EXPECT_EQ(back.at(rows), bytes);
}

class SystemDragTest : public uitest::UiTest {};

TEST_F(SystemDragTest, ADragWithoutAWindowOrAnEffectDropsNothing) {
    TPanel panel(nullptr);
    const TFormatData text{{CF_UNICODETEXT, Utf16Bytes(u"x")}};
    EXPECT_EQ(DoSystemDrag(panel, text, DROPEFFECT_COPY), DROPEFFECT_NONE) << "no window";
    // With a window in place, only the empty effect mask is left to stop the drag.
    panel.HandleNeeded();
    EXPECT_EQ(DoSystemDrag(panel, text, DROPEFFECT_NONE), DROPEFFECT_NONE) << "nothing allowed";
}

} // namespace
} // namespace ui
