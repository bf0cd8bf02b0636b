// One tree with most of its look at once: columns with check boxes in the header, a check image of
// every kind and state in the rows, and a tiled background picture. The whole window is the golden.
#include "GoldenImage.h"
#include "StringTreeFixture.h"

namespace lazytree {
namespace {

class ShowcaseTest : public test::StringTreeWidgetTest {};

TEST_F(ShowcaseTest, ColumnsHeaderChecksAndBackgroundTogether) {
    // Three columns of 140 fill the 420 pixels exactly, so no empty strip is left on the right.
    form.SetBounds(0, 0, 420, 300);
    tree.SetBounds(0, 0, 420, 300);
    AddColumns({u"Kind", u"State", u"Note"}, 140);
    TVTHeader& header = tree.Header();
    // The options are added to those already set, so the header keeps its defaults beside them.
    header.SetOptions(header.Options() + TVTHeaderOptions{hoVisible, hoShowSortGlyphs});
    header.SetStyle(hsXPStyle);
    header.SetSortColumn(2);
    header.Columns()[0].SetCheckBox(true);
    header.Columns()[0].SetCheckState(csCheckedNormal);
    header.Columns()[1].SetCheckBox(true);
    header.Columns()[1].SetCheckType(ctTriStateCheckBox);
    header.Columns()[1].SetCheckState(csMixedNormal);
    header.Columns()[1].SetCaptionAlignment(taCenter);
    header.Columns()[2].SetCheckBox(true);
    header.Columns()[2].SetCheckType(ctRadioButton);
    header.Columns()[2].SetCheckState(csCheckedNormal);
    header.Columns()[2].SetLayout(blGlyphRight);

    // A soft diagonal stripe, tiled.
    ui::TBitmap stripe(24, 24, ui::pf32bit);
    stripe.Canvas()->Brush()->SetColor(test::kBack);
    stripe.Canvas()->FillRect({0, 0, 24, 24});
    stripe.Canvas()->Pen()->SetColor(ui::RGB(200, 222, 230));
    for (int i = -24; i < 24; i += 8) {
        stripe.Canvas()->MoveTo(i, 24);
        stripe.Canvas()->LineTo(i + 24, 0);
    }
    // The drawing is flushed before the picture takes the bitmap.
    stripe.Canvas()->Flush();
    ui::TPicture picture;
    picture.SetGraphic(&stripe);
    tree.SetBackground(&picture);

    // The kind changes with each row and the state with every fourth: row 6 has 6 % 4 = 2, a radio
    // button, and 6 / 4 = 1, checked. With 14 rows the pressed state appears for the first two
    // kinds only.
    const TCheckType types[] = {ctCheckBox, ctTriStateCheckBox, ctRadioButton, ctButton};
    const TCheckState states[] = {csUncheckedNormal, csCheckedNormal, csMixedNormal, csCheckedPressed};
    tree.OnGetText = [](TCustomLazyStringTree&, PLazyNode node, TColumnIndex column, TVSTTextType,
                        std::u16string& text) {
        static const char16_t* const kinds[] = {u"check box", u"tri-state", u"radio", u"button"};
        static const char16_t* const names[] = {u"unchecked", u"checked", u"mixed", u"pressed"};
        const int i = static_cast<int>(node->Index);
        // Uses the same arithmetic as the loop below, so that each caption names what its row
        // shows; change both together.
        text = column == 0 ? kinds[i % 4] : column == 1 ? names[(i / 4) % 4] : u"disabled every 5th";
    };
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toCheckSupport});
    model().SetPaintOptions(model().Options().PaintOptions +
                            TVTPaintOptions{toShowBackground, toShowHorzGridLines, toShowVertGridLines});
    model().SetRootNodeCount(14);
    // The fields are written straight into the nodes, which exist once the root count is set.
    for (PLazyNode node = model().GetFirst(); node; node = node->NextSibling) {
        node->CheckType = types[node->Index % 4];
        node->CheckState = states[(node->Index / 4) % 4];
        // Among 14 rows this disables those with index 4 and 9.
        if (node->Index % 5 == 4) node->States.Include(nsDisabled);
    }
    const QImage image = Keep(widget()->grab().toImage());
    EXPECT_TRUE(test::MatchesGolden(image, "showcase"));
}

} // namespace
} // namespace lazytree
