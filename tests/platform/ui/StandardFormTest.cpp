/*
 * Builds one form with a menu, a tool bar, a status bar and two pages of controls, shows it, and
 * compares single pixels of the grabbed picture with the places the controls report. The first
 * picture is taken with the general page in front; the list view is then added to the advanced
 * page, which is made active for the second. Controls give their positions in client coordinates
 * while the picture includes the menu, so the menu's height is added to each vertical position.
 * The checks look for a few telling colours and do not compare whole pictures, which keeps them
 * independent of fonts.
 */
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/ListControls.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/widgets/StatusBars.h"
#include "platform/ui/widgets/ToolBars.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ui {
namespace {

class StandardFormTest : public uitest::UiTest {};

// A small form with every standard control, grabbed whole: each control shows where it stands.
// With VELTRANE_SHOTS set, the picture is saved there to be looked at.
TEST_F(StandardFormTest, EveryControlShowsOnOneForm) {
    // Declared first and so destroyed last: the controls below are locals that name it as their
    // owner and must go before it.
    TForm form(nullptr);
    form.SetBounds(0, 0, 480, 360);
    form.SetCaption("Connection");
    TMainMenu menu(&form);
    for (const char* caption : {"&File", "&Edit", "&Help"}) {
        auto* item = new TMenuItem(&form);
        item->SetCaption(caption);
        menu.Items()->Add(item);
    }
    form.SetMenu(&menu);

    TImageList images(16, 16);
    for (TColor color : {clGreen, clRed, clBlue}) {
        TBitmap bitmap;
        bitmap.SetSize(16, 16);
        bitmap.Canvas()->Brush()->SetColor(color);
        // The square covers pixels 3 to 12 both ways and leaves a margin of three around it; the
        // checks below rely on this when they pick a pixel.
        bitmap.Canvas()->FillRect(Rect(3, 3, 13, 13));
        images.AddMasked(&bitmap, clBlack);
    }
    TToolBar tools(&form);
    tools.SetParent(&form);
    tools.SetImages(&images);
    tools.SetFlat(true);
    // A number from 0 up is an image index and -1 asks for a divider, so the first button carries
    // the green image that is looked for later.
    for (int i : {0, -1, 1, 2}) {
        auto* button = new TToolButton(&form);
        button->SetParent(&tools);
        if (i < 0)
            button->SetStyle(tbsDivider);
        else
            button->SetImageIndex(i);
    }
    TStatusBar status(&form);
    status.SetParent(&form);
    status.Panels().Add()->SetText("Connected");
    status.Panels()[0]->SetWidth(120);
    // The emoji lies outside the basic plane and takes two UTF-16 units, so the text also
    // exercises surrogate pairs.
    status.Panels().Add()->SetText("utf8mb4 😀");

    TPageControl pages(&form);
    pages.SetParent(&form);
    pages.SetAlign(alClient);
    pages.SetImages(&images);
    auto* general = new TTabSheet(&form);
    general->SetCaption("General");
    general->SetImageIndex(0);
    // The order in which the sheets join matters: no page is chosen before the first picture, and
    // its checks need this one to be in front.
    general->SetPageControl(&pages);
    auto* advanced = new TTabSheet(&form);
    advanced->SetCaption("Advanced");
    advanced->SetPageControl(&pages);

    TLabel hostLabel(&form);
    hostLabel.SetParent(general);
    hostLabel.SetBounds(8, 12, 0, 0);
    hostLabel.SetCaption("&Host:");
    TEdit host(&form);
    host.SetParent(general);
    host.SetBounds(80, 8, 150, 22);
    host.SetText("127.0.0.1");
    // Links the label's mnemonic to the edit, which is why it waits until the edit exists.
    hostLabel.SetFocusControl(&host);
    TEdit password(&form);
    password.SetParent(general);
    password.SetBounds(80, 36, 150, 22);
    password.SetPasswordChar(u'*');
    password.SetText("secret");
    TComboBox charset(&form);
    charset.SetParent(general);
    charset.SetBounds(80, 64, 150, 22);
    charset.SetStyle(csDropDownList);
    charset.Items().SetCommaText("latin1,utf8mb4");
    // Picks "utf8mb4", the second entry; the items have to be there before an index can refer to
    // them.
    charset.SetItemIndex(1);
    TCheckBox compress(&form);
    compress.SetParent(general);
    compress.SetBounds(250, 8, 120, 20);
    compress.SetCaption("&Compress");
    compress.SetChecked(true);
    // Both get the same parent below, which makes them one group in which a single button is
    // checked.
    TRadioButton tcp(&form), socket(&form);
    tcp.SetParent(general);
    tcp.SetBounds(250, 32, 120, 20);
    tcp.SetCaption("TCP/IP");
    tcp.SetChecked(true);
    socket.SetParent(general);
    socket.SetBounds(250, 56, 120, 20);
    socket.SetCaption("Socket");
    TListBox databases(&form);
    databases.SetParent(general);
    databases.SetBounds(8, 96, 120, 90);
    databases.Items().SetCommaText("mysql,test,veltrane");
    // Selects the third entry, whose row is searched for the highlight colour below.
    databases.SetItemIndex(2);
    TMemo notes(&form);
    notes.SetParent(general);
    notes.SetBounds(136, 96, 150, 90);
    notes.Lines().Add("Notes");
    notes.Lines().Add("ünïcödé ✓");
    TPanel panel(&form);
    panel.SetParent(general);
    panel.SetBounds(296, 96, 140, 50);
    panel.SetCaption("Panel");
    TButton ok(&form);
    ok.SetParent(general);
    ok.SetBounds(296, 156, 70, 26);
    ok.SetCaption("OK");
    ok.SetDefault(true);

    form.Show();
    const QImage shot = form.Widget()->grab().toImage();
    if (const char* dir = std::getenv("VELTRANE_SHOTS")) shot.save(QString(dir) + "/standard-form.png");

    // Goes through screen coordinates, so it gives the place within the form's client area however
    // deeply the control is nested.
    const auto origin = [&](TControl& c) { return form.ScreenToClient(c.ClientToScreen({0, 0})); };
    // What the client area lacks in height is the menu's share, and the picture's rows start above
    // it.
    const int menuHeight = form.Height() - form.ClientHeight();
    EXPECT_GT(menuHeight, 10);
    EXPECT_EQ(tools.Top(), 0);
    EXPECT_EQ(status.Top() + status.Height(), form.ClientHeight());
    EXPECT_EQ(pages.Top(), tools.Height());
    // The first tool button's image and the panel's face are where their controls are.
    const TPoint image = origin(*tools.Buttons(0));
    // Pixel 11 is inside the coloured square as long as the image starts between -1 and 8 pixels
    // into the button, so the exact padding does not matter.
    EXPECT_EQ(FromQColor(shot.pixelColor(image.X + 11, menuHeight + image.Y + 11)), clGreen);
    const TPoint face = origin(panel);
    // Five pixels in is past the bevel and still far from the centred caption.
    EXPECT_EQ(FromQColor(shot.pixelColor(face.X + 5, menuHeight + face.Y + 5)),
              FromQColor(ToQColor(clBtnFace)));
    // The list box shows its selected item in the highlight colour.
    const TRect selected = databases.ItemRect(2);
    const TPoint list = origin(databases);
    // One matching pixel is enough, since the item's text covers part of the row; the whole width
    // is scanned for it.
    bool highlight = false;
    for (int x = selected.Left; x < selected.Right; ++x)
        highlight |= FromQColor(shot.pixelColor(list.X + x + 2, menuHeight + list.Y + selected.Top + 2 +
                                                                    selected.Height() / 2)) ==
                     FromQColor(ToQColor(clHighlight));
    EXPECT_TRUE(highlight);

    // The other page: a list view in report style with images and check boxes.
    TListView variables(&form);
    variables.SetParent(advanced);
    variables.SetAlign(alClient);
    variables.SetViewStyle(vsReport);
    variables.SetCheckboxes(true);
    variables.SetSmallImages(&images);
    for (const char* caption : {"Variable", "Value"})
        variables.Columns().Add()->SetCaption(caption);
    variables.Columns()[0]->SetWidth(150);
    for (int i = 0; i < 3; ++i) {
        TListItem* item = variables.Items().Add();
        item->SetCaption("v_" + std::to_string(i));
        // Gives the value column "0", "NULL" and "84".
        item->SubItems().Add(i == 1 ? "NULL" : std::to_string(i * 42));
        item->SetImageIndex(i);
        item->SetChecked(i != 1);
    }
    // Selects the third row, so that the highlight stays off the second one, whose red image is
    // looked for.
    variables.SetItemIndex(2);
    // Has to come before the second grab, as only the active page is painted.
    pages.SetActivePage(advanced);
    const QImage other = form.Widget()->grab().toImage();
    if (const char* dir = std::getenv("VELTRANE_SHOTS")) other.save(QString(dir) + "/standard-form-2.png");
    const TPoint tree = origin(variables);
    bool red = false;
    // Header height, check box and indentation decide where the image lands, so an area of 60 by
    // 80 is searched instead of one point.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x)
            red |= FromQColor(other.pixelColor(tree.X + x, menuHeight + tree.Y + y)) == clRed;
    EXPECT_TRUE(red) << "the second item's image";
}

} // namespace
} // namespace ui
