// A context menu asked for from the keyboard (Shift+F10, the menu key) opens at the selected row of
// a list, as the tool windows' lists show them, not at the list's top left.

#include <gtest/gtest.h>

#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/ListControls.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

#include <string>

namespace app {
namespace {

class KeyboardContextMenuTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 300, 400);
        menu = new ui::TPopupMenu(&form);
        auto* item = new ui::TMenuItem(&form);
        item->SetCaption("Copy");
        menu->Items()->Add(item);
    }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        uitest::ProcessEvents();
    }

    // The top of the menu the keyboard opens over the list, relative to the list; -1 for none.
    int KeyboardMenuTop(ui::TWinControl& list) {
        form.Show();
        uitest::ProcessEvents();
        QWidget* widget = list.Widget();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), widget->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(widget, &event);
        uitest::ProcessEvents();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return -1;
        const int top = popup->pos().y() - widget->mapToGlobal(QPoint(0, 0)).y();
        popup->close();
        uitest::ProcessEvents();
        return top;
    }

    ui::TForm form{nullptr};
    ui::TPopupMenu* menu = nullptr;
};

TEST_F(KeyboardContextMenuTest, AListViewOpensItAtTheSelectedRow) {
    auto* list = new ui::TListView(&form);
    list->SetParent(&form);
    list->SetAlign(ui::alClient);
    list->Columns().Add()->SetCaption("Message");
    for (int i = 0; i < 12; ++i)
        list->Items().Add()->SetCaption("line " + std::to_string(i));
    list->SetPopupMenu(menu);
    list->SetItemIndex(0);
    const int first = KeyboardMenuTop(*list);
    list->SetItemIndex(8);
    const int ninth = KeyboardMenuTop(*list);
    ASSERT_GT(first, 0) << "below the first row, under the column headings";
    EXPECT_GT(ninth, first + 7 * 10) << "eight rows further down";
}

TEST_F(KeyboardContextMenuTest, AListBoxOpensItAtTheSelectedRow) {
    auto* list = new ui::TListBox(&form);
    list->SetParent(&form);
    list->SetAlign(ui::alClient);
    for (int i = 0; i < 12; ++i)
        list->Items().Add("entry " + std::to_string(i));
    list->SetPopupMenu(menu);
    list->SetItemIndex(8);
    EXPECT_GT(KeyboardMenuTop(*list), 8 * 10);
}

} // namespace
} // namespace app
