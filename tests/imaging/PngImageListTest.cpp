// The PNG image list: its items, the framework's operations reaching it through the base class, the
// system images it rebuilds, and drawing.

#include "imaging/PngFixture.h"
#include "imaging/uPngErrors.h"
#include "imaging/uPngImageList.h"
#include "platform/data/Published.h"
#include "platform/data/StoredForm.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Icon.h"
#include "support/ErrorText.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace imaging {
namespace {

using namespace testing;
using ui::TBitmap;

// The list under test holds its images twice, as PNG items and as system images made from them,
// and the tests check that the two stay in step. A test changes the list through its items, its
// settings or the framework's calls, then reads the PNG side with PixelColor and AlphaRow and the
// system side by turning an entry into an icon in SystemPixel. The last two tests load lists from
// a stored form and compare them as text through Described.
class PngImageList : public uitest::UiTest {
protected:
    // A 16 x 16 opaque red picture with its left half half-transparent.
    static std::unique_ptr<TPNGObject> RedPicture() {
        SampleImage image{16, 16, 8, COLOR_RGBALPHA, {}};
        for (uint32_t y = 0; y < 16; ++y) {
            std::vector<uint16_t> row;
            for (uint32_t x = 0; x < 16; ++x)
                row.insert(row.end(), {255, 0, 0, uint16_t(x < 8 ? 128 : 255)});
            image.samples.push_back(row);
        }
        auto png = std::make_unique<TPNGObject>();
        LoadPng(*png, PngFile(image, false));
        return png;
    }

    // The colour and alpha of a system image's pixel.
    static std::pair<TColor, int> SystemPixel(const ui::TCustomImageList& list, int index, int x, int y) {
        ui::TIcon icon;
        list.GetIcon(index, &icon);
        TBitmap colour, mask;
        icon.GetBitmaps(colour, mask);
        // The cast takes the row as 32-bit pixels stored blue, green, red, alpha; x = 12 starts at
        // byte 48. p[2] is therefore red and goes first into PngRGB.
        const auto* p = static_cast<const uint8_t*>(colour.ScanLine(y)) + 4 * x;
        return {PngRGB(p[2], p[1], p[0]), p[3]};
    }
};

TEST_F(PngImageList, ItemsAreNamedByTheirIndexAndDeleteOutsideDoesNothing) {
    TPngImageList list;
    TBitmap bitmap(16, 16, ui::pf24bit);
    ui::TCustomImageList& base = list; // the framework's operations reach the PNG list
    EXPECT_EQ(base.Add(&bitmap, nullptr), 0);
    EXPECT_EQ(base.AddMasked(&bitmap, PngRGB(1, 2, 3)), 1);
    EXPECT_EQ(list.PngImages()->Count(), 2);
    EXPECT_EQ(list.PngImages()->Items(0)->Name(), "PngImage0");
    EXPECT_EQ(list.PngImages()->Items(1)->Name(), "PngImage1");
    EXPECT_EQ(list.PngImages()->Items(1)->DisplayName(), "PngImage1");
    EXPECT_EQ(list.PngImages()->Items(0)->Background(), ui::clBtnFace);
    EXPECT_EQ(list.PngImages()->Items(2), nullptr);
    EXPECT_EQ(list.Count(), 2);

    // -1 and 2 are the nearest indices outside the valid 0 to 1.
    base.Delete(-1);
    base.Delete(2);
    EXPECT_EQ(list.Count(), 2);
    base.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.PngImages()->Count(), 1);
    EXPECT_EQ(list.PngImages()->Items(0)->Name(), "PngImage1") << "names stay as they were given";
    // With no bitmap nothing is added, and -1 says so in place of an index.
    EXPECT_EQ(base.Add(nullptr, nullptr), -1);
}

TEST_F(PngImageList, NewSizeEmptiesTheListAndTheSameSizeKeepsIt) {
    TPngImageList list;
    list.PngImages()->Add()->SetPicture(RedPicture().get());
    EXPECT_EQ(list.Count(), 1) << "an item change rebuilds the system images";
    list.SetWidth(16);
    EXPECT_EQ(list.Count(), 1);
    // A changed width drops the PNG items as well as the system images, so a caller has to set the
    // size before adding pictures.
    list.SetWidth(24);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.PngImages()->Count(), 0);
}

TEST_F(PngImageList, MaskWhiteWhereTransparentBecomesAlphaZero) {
    TPngImageList list;
    TBitmap image(16, 16, ui::pf24bit), mask(16, 16, ui::pf24bit);
    image.Canvas()->Brush()->SetColor(PngRGB(0, 0, 255));
    image.Canvas()->FillRect({0, 0, 16, 16});
    mask.Canvas()->Brush()->SetColor(ui::clBlack);
    mask.Canvas()->FillRect({0, 0, 16, 16});
    // White means transparent here, while BitmapAndMaskToPng without inversion reads black as
    // transparent. One white pixel at x = 3, y = 4 tells the two apart and also catches swapped
    // coordinates.
    mask.Canvas()->SetPixel(3, 4, ui::clWhite);
    list.Add(&image, &mask);
    const TPNGObject* png = list.PngImages()->Items(0)->Picture();
    EXPECT_EQ(png->AlphaRow(4)[3], 0);
    EXPECT_EQ(png->AlphaRow(4)[4], 255);
    EXPECT_EQ(SystemPixel(list, 0, 3, 4).second, 0);
    EXPECT_EQ(SystemPixel(list, 0, 4, 4), std::pair(PngRGB(0, 0, 255), 255));
}

TEST_F(PngImageList, DisabledSystemImagesAreFadedGreyWhileDrawingEnabledShowsTheOriginal) {
    TPngImageList list;
    // The temporary picture is gone once this statement ends, so the rebuilds below can draw only
    // on what the item keeps.
    list.PngImages()->Add()->SetPicture(RedPicture().get());
    EXPECT_EQ(SystemPixel(list, 0, 12, 3), std::pair(PngRGB(255, 0, 0), 255));
    list.SetPngOptions({pngBlendOnDisabled, pngGrayscaleOnDisabled});
    list.SetEnabledImages(false);
    // Red greys to 76, and alpha 255 fades to 127.5, rounded to 128; the half-transparent side
    // goes from 128 to 64.
    EXPECT_EQ(SystemPixel(list, 0, 12, 3), std::pair(PngRGB(76, 76, 76), 128));
    EXPECT_EQ(SystemPixel(list, 0, 2, 3), std::pair(PngRGB(76, 76, 76), 64));

    TBitmap surface(16, 16, ui::pf32bit);
    surface.Canvas()->Brush()->SetColor(ui::clWhite);
    surface.Canvas()->FillRect({0, 0, 16, 16});
    // EnabledImages is still false: Draw goes by its own last argument and shows the item's
    // unfaded picture.
    list.Draw(*surface.Canvas(), 0, 0, 0, true);
    EXPECT_EQ(surface.Canvas()->Pixel(12, 3), PngRGB(255, 0, 0));
    // Repainted white, or the second drawing would blend over the red of the first.
    surface.Canvas()->FillRect({0, 0, 16, 16});
    list.Draw(*surface.Canvas(), 0, 0, 0, false);
    const int v = (76 * 128 + 127 * 255 + 255) / 256;
    EXPECT_EQ(surface.Canvas()->Pixel(12, 3), PngRGB(v, v, v))
        << "disabled drawing fades over the background";

    list.SetEnabledImages(true);
    EXPECT_EQ(SystemPixel(list, 0, 12, 3), std::pair(PngRGB(255, 0, 0), 255));
}

TEST_F(PngImageList, InsertMoveReplaceAndCopiesFromOtherLists) {
    TPngImageList list;
    auto tile = [](TColor colour) {
        auto bitmap = std::make_unique<TBitmap>(16, 16, ui::pf24bit);
        bitmap->Canvas()->Brush()->SetColor(colour);
        bitmap->Canvas()->FillRect({0, 0, 16, 16});
        return bitmap;
    };
    const auto red = tile(PngRGB(255, 0, 0)), green = tile(PngRGB(0, 255, 0)), blue = tile(PngRGB(0, 0, 255));
    list.Add(red.get(), nullptr);
    list.Add(green.get(), nullptr);
    list.Insert(1, blue.get(), nullptr); // red, blue, green
    // Insert and Move are checked on both sides, system image and item, because a change applied
    // to one alone would leave them out of step.
    EXPECT_EQ(SystemPixel(list, 1, 0, 0).first, PngRGB(0, 0, 255));
    EXPECT_EQ(list.PngImages()->Items(1)->Picture()->PixelColor(0, 0), PngRGB(0, 0, 255));
    list.Move(0, 2); // blue, green, red
    EXPECT_EQ(SystemPixel(list, 2, 0, 0).first, PngRGB(255, 0, 0));
    EXPECT_EQ(list.PngImages()->Items(2)->Picture()->PixelColor(0, 0), PngRGB(255, 0, 0));
    // The key is the tile's own colour, so the whole new entry is transparent.
    list.ReplaceMasked(0, green.get(), PngRGB(0, 255, 0));
    EXPECT_EQ(SystemPixel(list, 0, 5, 5).second, 0);

    // Entries of a plain image list come over with their mask as alpha.
    ui::TImageList plain(16, 16);
    // The red tile holds no black pixel, so the mask leaves the entry fully opaque.
    plain.AddMasked(red.get(), PngRGB(0, 0, 0));
    TPngImageList copy;
    copy.AddImages(&plain);
    // Index 2 of the list is red since the Move; it lands at index 1, behind the plain list's
    // entry.
    copy.AddImage(&list, 2);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.PngImages()->Items(0)->Picture()->PixelColor(3, 3), PngRGB(255, 0, 0));
    EXPECT_EQ(copy.PngImages()->Items(0)->Picture()->PixelAlpha(3, 3), 255);
    EXPECT_EQ(copy.PngImages()->Items(1)->Picture()->PixelColor(3, 3), PngRGB(255, 0, 0));

    // Assigning a list copies its pictures.
    TPngImageList assigned;
    assigned.Assign(&list);
    EXPECT_EQ(assigned.Count(), 3);
    EXPECT_EQ(SystemPixel(assigned, 2, 0, 0).first, PngRGB(255, 0, 0));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(assigned.Count(), 3);
}

TEST_F(PngImageList, IconsKeepTheirAlpha) {
    TBitmap colour(16, 16, ui::pf32bit);
    for (int y = 0; y < 16; ++y) {
        auto* row = static_cast<uint8_t*>(colour.ScanLine(y));
        for (int x = 0; x < 16; ++x) {
            // Bytes run blue, green, red, alpha, so this is blue 200, read back below as PngRGB(0,
            // 0, 200).
            row[4 * x] = 200;
            row[4 * x + 1] = row[4 * x + 2] = 0;
            row[4 * x + 3] = x < 8 ? 50 : 255;
        }
    }
    ui::TIcon icon;
    // Without a mask bitmap the opacity can come only from the fourth byte of each pixel.
    icon.SetBitmaps(colour, nullptr);
    TPngImageList list;
    list.AddIcon(&icon);
    const TPNGObject* png = list.PngImages()->Items(0)->Picture();
    EXPECT_EQ(png->AlphaRow(0)[2], 50);
    EXPECT_EQ(png->AlphaRow(0)[12], 255);
    EXPECT_EQ(png->PixelColor(12, 0), PngRGB(0, 0, 200));
}

// The images as a stored form holds them: each item's name, background and picture bytes.
std::string Described(const TPngImageList& list) {
    std::string text = std::to_string(list.Count()) + " system images\n";
    for (int i = 0; i < list.PngImages()->Count(); ++i) {
        const TPngImageCollectionItem& item = *list.PngImages()->Items(i);
        // The hash stands for the saved PNG bytes and keeps a failed comparison short. It is
        // compared only within one run, as std::hash promises no more. An empty picture has to
        // save too, since the stored-form test adds one.
        text += item.Name() + " " + std::to_string(item.Background()) + " " +
                std::to_string(std::hash<std::string>{}(SavePng(*item.Picture()))) + "\n";
    }
    return text;
}

TEST_F(PngImageList, AStoredFormKeepsTheImagesTheirNamesAndTheListsSettings) {
    // change moves the property away from its default, value reads it back, and property is the
    // name looked for in the stored bytes.
    struct Case {
        std::string property;
        std::function<void(TPngImageList&)> change;
        std::function<std::string(const TPngImageList&)> value;
    };
    // The order matters for the list that collects all changes: a new size empties it, so
    // PngImages comes last.
    const std::vector<Case> cases{
        {"EnabledImages", [](TPngImageList& l) { l.SetEnabledImages(false); },
         [](const TPngImageList& l) { return std::to_string(l.EnabledImages()); }},
        {"PngOptions", [](TPngImageList& l) { l.SetPngOptions({pngGrayscaleOnDisabled}); },
         [](const TPngImageList& l) { return std::to_string(data::published::Mask(l.PngOptions())); }},
        {"Width", [](TPngImageList& l) { l.SetWidth(24); },
         [](const TPngImageList& l) { return std::to_string(l.Width()); }},
        {"Height", [](TPngImageList& l) { l.SetHeight(32); },
         [](const TPngImageList& l) { return std::to_string(l.Height()); }},
        {"PngImages",
         [](TPngImageList& l) {
             // The items are named PngImage0 and PngImage1 here and stand in reverse after the
             // Move, so loading that named them by position would be caught.
             for (int i = 0; i < 2; ++i)
                 l.PngImages()->Add()->SetPicture(RedPicture().get());
             l.Move(0, 1); // the names go with their pictures: out of order
             l.PngImages()->Items(0)->SetBackground(ui::clRed);
             l.PngImages()->Add(); // an empty picture
         },
         Described},
    };
    TPngImageList all;
    for (const Case& c : cases) {
        TPngImageList written, read;
        c.change(written);
        c.change(all);
        // If the change equalled the default, the comparison after loading would prove nothing.
        EXPECT_NE(c.value(written), c.value(read)) << c.property << " is no change";
        const std::string stored = data::Stored(written);
        EXPECT_NE(stored.find(c.property), std::string::npos) << c.property;
        data::Load(read, stored);
        EXPECT_EQ(c.value(read), c.value(written)) << c.property;
    }
    TPngImageList read, fresh;
    // All settings together: the images have to survive being read from the same form as a new
    // width and height, although a new size empties a list.
    data::Load(read, data::Stored(all));
    EXPECT_EQ(data::Stored(read), data::Stored(all));
    EXPECT_EQ(Described(read), Described(all));
    EXPECT_EQ(read.PngImages()->Items(0)->Name(), "PngImage1");
    EXPECT_EQ(read.PngImages()->Items(1)->Name(), "PngImage0");
    // Properties at their defaults are not written; an untouched list leaves a single zero byte.
    EXPECT_EQ(data::Stored(fresh), std::string(1, '\0'));
}

TEST_F(PngImageList, AStoredItemThatCannotBeReadLeavesTheImagesAsTheyWere) {
    // Writes a collection of two items, the first valid and the second filled by the caller. The
    // failure thus comes after a good item, when a loader that changed the list as it read would
    // already have altered it.
    const auto form = [](const std::function<void(data::TWriter&)>& second) {
        return data::Form([&](data::TWriter& w) {
            w.WritePropName("PngImages");
            w.WriteValue(data::vaCollection);
            w.WriteListBegin();
            w.WritePropName("Name");
            w.WriteString("first");
            w.WriteListEnd();
            w.WriteListBegin();
            second(w);
            w.WriteListEnd();
            w.WriteListEnd();
        });
    };
    const std::vector<std::pair<std::function<void(data::TWriter&)>, std::string>> cases{
        {[](data::TWriter& w) {
             w.WritePropName("PngImage.Data");
             w.WriteBinary("not a picture");
         },
         "EPNGInvalidFileHeader: " + std::string(EPNGInvalidFileHeaderText)},
        {[](data::TWriter& w) {
             w.WritePropName("Background");
             w.WriteString("red");
         },
         "EReadError: Invalid property value"},
        {[](data::TWriter& w) {
             w.WritePropName("Colour");
             w.WriteInteger(0);
         },
         "EReadError: Property Colour does not exist"},
    };
    for (const auto& [second, error] : cases) {
        TPngImageList list;
        list.PngImages()->Add()->SetPicture(RedPicture().get());
        // The list starts with one picture, so both a lost old item and a kept new one would
        // change the text.
        const std::string before = Described(list);
        EXPECT_EQ(testsupport::ErrorOf([&] { data::Load(list, form(second)); }), error);
        EXPECT_EQ(Described(list), before);
    }
}

} // namespace
} // namespace imaging
