#include "MainFormFixture.h"

#include "docking/docks/vzDockActions.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/ImageList.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>

#include <map>
#include <string>

namespace docking::testing {
namespace {

class DockMenuImagesTest : public MainFormFixture {
protected:
    // The pop-up menu shown now, or null.
    static QMenu* ShownMenu() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) return menu;
        return nullptr;
    }
    // The colour in the middle of each item's picture, by caption; items without one are left out.
    static std::map<std::string, QColor> IconColours(QMenu& menu) {
        std::map<std::string, QColor> colours;
        for (QAction* action : menu.actions()) {
            if (action->icon().isNull()) continue;
            const QImage image = action->icon().pixmap(8, 8).toImage();
            colours[action->text().toStdString()] = image.pixelColor(4, 4);
        }
        return colours;
    }
};

// The dock menu shows each command's image from the manager's MenuImages; a menu without them, or
// after the list is freed, shows none.
TEST_F(DockMenuImagesTest, TheDockMenuShowsTheCommandsImagesFromMenuImages) {
    form->Show();
    ui::Application->ProcessMessages();
    auto* images = new ui::TImageList(form.get());
    images->SetWidth(8);
    images->SetHeight(8);
    const ui::TColor colours[] = {ui::clRed, ui::clLime, ui::clBlue, ui::clYellow, ui::clFuchsia, ui::clAqua};
    for (ui::TColor colour : colours) {
        ui::TBitmap picture(8, 8, ui::pf24bit);
        picture.Canvas()->Brush()->SetColor(colour);
        picture.Canvas()->FillRect(ui::Rect(0, 0, 8, 8));
        images->Add(&picture, nullptr);
    }
    TvzDockingControl* output = panels["Output"];
    const auto popup = [&] {
        output->PopupDockMenu({100, 100});
        ui::Application->ProcessMessages();
        QMenu* menu = ShownMenu();
        std::map<std::string, QColor> shown;
        if (menu) {
            shown = IconColours(*menu);
            menu->close();
            ui::Application->ProcessMessages();
        }
        return shown;
    };
    EXPECT_TRUE(popup().empty()) << "no MenuImages";

    manager->SetMenuImages(images);
    const std::map<std::string, QColor> shown = popup();
    EXPECT_EQ(output->PopupMenu()->Images(), images);
    // Hide 0, Undock 1, Maximize 4 (Restore 5 is disabled and hidden only when it cannot run).
    ASSERT_TRUE(shown.contains("Hi&de"));
    EXPECT_EQ(shown.at("Hi&de"), QColor(Qt::red));
    EXPECT_EQ(shown.at("&Undock"), QColor(Qt::green));
    EXPECT_EQ(shown.at("Ma&ximize"), QColor(Qt::magenta));
    EXPECT_FALSE(shown.contains("&Rename...")) << "no image index";

    delete images;
    EXPECT_EQ(manager->MenuImages(), nullptr);
    EXPECT_EQ(output->PopupMenu()->Images(), nullptr);
    EXPECT_TRUE(popup().empty());
}

// The tab list shows the tabs' images from the manager's Images while tabs show images, and then checks
// no item; without them the current tab is checked.
TEST_F(DockMenuImagesTest, TheTabListShowsTheTabsImagesInsteadOfTheCheck) {
    auto* images = new ui::TImageList(form.get());
    ui::TBitmap picture(16, 16, ui::pf24bit);
    for (int i = 0; i < 4; ++i)
        images->Add(&picture, nullptr);
    manager->SetImages(images);
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    for (int i = 0; i < tabs->ChildCount(); ++i)
        tabs->Children(i)->SetImageIndex(i);
    const auto list = [&] {
        std::map<std::string, std::pair<int, bool>> items; // caption: image, checked
        tabs->FillTabList(tabs->TabListMenu()->Items());
        for (int i = 0; i < tabs->TabListMenu()->Items()->Count(); ++i) {
            const ui::TMenuItem* item = tabs->TabListMenu()->Items()->Items(i);
            items[item->Caption()] = {item->ImageIndex(), item->Checked()};
        }
        return items;
    };
    const std::string current = tabs->CurrentPanel()->Caption();
    auto shown = list();
    EXPECT_EQ(tabs->TabListMenu()->Images(), images);
    EXPECT_EQ(shown["Call stack"], std::make_pair(tabs->IndexOfChild(panels["Call stack"]), false));
    EXPECT_EQ(shown[current].second, false);

    manager->SetShowImages({ctCaption});
    shown = list();
    EXPECT_EQ(tabs->TabListMenu()->Images(), nullptr);
    EXPECT_EQ(shown["Call stack"].first, -1);
    EXPECT_EQ(shown[current].second, true);
}

} // namespace
} // namespace docking::testing
