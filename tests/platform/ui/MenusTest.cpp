/*
 * Runs menus, their items and the actions behind them, first as plain objects and then as open Qt
 * menus. An open menu is mostly found through QApplication::activePopupWidget() and driven with
 * keys, hover signals or raw mouse events sent to the form's window. Popup() returns while the
 * menu is still up, which lets a test act on it, and an item chosen by key is clicked later, when
 * events are processed. The later tests cover where a control's menu appears, what menus do to the
 * application's hint, and how they treat a left button that was already down.
 */
#include "platform/ui/controls/Menus.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Grids.h"
#include "platform/ui/widgets/ListControls.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"
#include "support/WindowMouse.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace ui {
namespace {

using ::testing::ElementsAre;

// The item has no owner, so it is left to the parent to free it. An empty caption is passed where
// an action is to supply the text.
TMenuItem* NewItem(TMenuItem* parent, const std::string& caption) {
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

// A single & marks the letter after it, reported in upper case whatever the caption has; && stands
// for one literal ampersand; an & at the very end marks nothing and is dropped. Without a mark the
// hot key is 0.
TEST(Menus, HotkeysInCaptions) {
    struct Case {
        const char* caption;
        const char* stripped;
        char hotkey;
    } cases[] = {{"&File", "File", 'F'},
                 {"Save &as...", "Save as...", 'A'},
                 {"Fish && &Chips", "Fish & Chips", 'C'},
                 {"Plain", "Plain", 0},
                 {"End&", "End", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(StripHotkey(c.caption), c.stripped);
        EXPECT_EQ(GetHotkey(c.caption), c.hotkey) << c.caption;
    }
}

TEST(Menus, ItemShowsAndRunsItsAction) {
    TAction paste(nullptr);
    paste.SetCaption("&Paste");
    paste.SetShortCut(TextToShortCut("Ctrl+V"));
    int runs = 0;
    paste.OnExecute = [&](TObject*) { ++runs; };
    TMenu menu(nullptr);
    TMenuItem* item = NewItem(menu.Items(), "");
    item->SetAction(&paste);
    EXPECT_EQ(item->Caption(), "&Paste");
    // The short cut follows the caption after a tab; passing true leaves it out.
    EXPECT_EQ(MenuItemDisplayText(*item, false), "&Paste\tCtrl+V");
    EXPECT_EQ(MenuItemDisplayText(*item, true), "&Paste");

    paste.SetEnabled(false);
    EXPECT_FALSE(item->Enabled());
    paste.SetEnabled(true);
    // The link holds while the captions agree apart from the &, so the action's next caption still
    // arrives. Setting "Other" further down differs in the words and ends it, for the caption
    // only: the click still runs the action.
    item->SetCaption("Pa&ste"); // only the hot key moved: still linked
    paste.SetCaption("Paste here");
    EXPECT_EQ(item->Caption(), "Paste here");
    item->SetCaption("Other");
    paste.SetCaption("Paste");
    EXPECT_EQ(item->Caption(), "Other") << "an item with its own caption keeps it";

    item->Click();
    EXPECT_EQ(runs, 1);
    // IsShortCut() does more than answer: a match also runs the item, which takes runs from 1 to
    // 2.
    EXPECT_TRUE(menu.IsShortCut('V', {ssCtrl}));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(menu.IsShortCut('V', {ssAlt}));
}

TEST(Menus, RadioItemsOfAGroupCheckOneAtATime) {
    TMenu menu(nullptr);
    std::vector<TMenuItem*> items;
    for (const char* caption : {"Left", "Right", "Other group"}) {
        TMenuItem* item = NewItem(menu.Items(), caption);
        item->SetRadioItem(true);
        item->SetAutoCheck(true);
        items.push_back(item);
    }
    // A group index of its own keeps the third item out of the others' exclusion: clicking Left
    // and then Right unchecks Left alone.
    items[2]->SetGroupIndex(1);
    items[2]->SetChecked(true);
    items[0]->Click();
    items[1]->Click();
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_TRUE(items[1]->Checked());
    EXPECT_TRUE(items[2]->Checked());
}

TEST(Menus, FreeingAnItemTakesItOutAndFreesItsSubItems) {
    TMenu menu(nullptr);
    TMenuItem* edit = NewItem(menu.Items(), "&Edit");
    NewItem(edit, "Undo");
    TMenuItem* redo = NewItem(edit, "Redo");
    // An item that is deleted directly has to remove itself from its parent, or edit would keep a
    // dangling pointer and count 2.
    delete redo;
    EXPECT_EQ(edit->Count(), 1);
    // Find() ignores both case and the hot key mark, so "edit" finds "&Edit".
    EXPECT_EQ(menu.Items()->Find("edit"), edit);
    menu.Items()->Delete(0);
    EXPECT_EQ(menu.Items()->Count(), 0);
}

// These tests open real windows and so use the UI fixture; the ones above work on menu objects
// alone.
class PopupMenuTest : public uitest::UiTest {};

TEST_F(PopupMenuTest, PopupAtAPointRunsTheChosenItem) {
    TPopupMenu popup(nullptr);
    std::vector<std::string> clicked;
    bool popped = false;
    popup.OnPopup = [&](TObject*) { popped = true; };
    for (const char* caption : {"&Copy", "-", "Select &all"}) {
        TMenuItem* item = NewItem(popup.Items(), caption);
        // item is captured by value because the loop variable is gone when the click comes; the
        // list is shared by the handlers and captured by reference.
        item->OnClick = [&clicked, item](TObject*) { clicked.push_back(item->Caption()); };
    }
    popup.Items()->Items(0)->SetEnabled(false);
    popup.Popup(40, 30);
    EXPECT_TRUE(popped);

    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text().toStdString(), "Select &all");
    EXPECT_EQ(menu->pos(), QPoint(40, 30));

    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    // The click is held back until the menu has dealt with the key, so events must run before the
    // result is read.
    QCoreApplication::processEvents();
    EXPECT_THAT(clicked, ElementsAre("Select &all")) << "the disabled item is passed over";
}

// A chosen item is clicked once the menu has handled the choice. The click may open a modal form,
// and the form's loop frees the closed menu: the menu's event handler must have returned by then.
TEST_F(PopupMenuTest, AChosenItemIsClickedAfterTheMenuHasHandledTheChoice) {
    TPopupMenu popup(nullptr);
    bool choiceHandled = false;
    std::vector<bool> clicks;
    TMenuItem* open = NewItem(popup.Items(), "&Open");
    open->OnClick = [&](TObject*) { clicks.push_back(choiceHandled); };
    // An ASSERT in a lambda leaves only the lambda, not the test. choiceHandled is set after both
    // keys have been sent, so a click delivered from inside the key handling would record false.
    const auto choose = [&] {
        popup.Popup(40, 30);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        choiceHandled = true;
    };

    choose();
    QCoreApplication::processEvents();
    EXPECT_THAT(clicks, ElementsAre(true));

    choiceHandled = false;
    choose();
    // The item goes while its click is still waiting. The pending click must notice that, and the
    // list keeps its single entry from the first round.
    delete open;
    QCoreApplication::processEvents();
    EXPECT_THAT(clicks, ElementsAre(true)) << "an item freed before its click comes is not clicked";
}

// A menu that opens asks its actions for their state first, as no idle time may have come since it
// changed (the main window's wait for a run).
TEST_F(PopupMenuTest, AnOpeningMenuShowsItsActionsAsTheyStandNow) {
    TActionList list(nullptr);
    TAction pause(nullptr);
    pause.SetCaption("Pause");
    pause.SetActionList(&list);
    bool running = false;
    list.OnUpdate = [&](TBasicAction*, bool& handled) {
        pause.SetEnabled(running);
        handled = true;
    };
    TPopupMenu popup(nullptr);
    NewItem(popup.Items(), "")->SetAction(&pause);
    // Leaves the action disabled, since running is still false. The flag then changes without
    // another update, so the item can be enabled below only if opening the menu asks again.
    pause.Update();
    running = true;
    popup.Popup(40, 30);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    menu->close();
}

// A control's pop-up menu shows where the user asks for a context menu: at the mouse, or from the
// keyboard at the control's top left.
TEST_F(PopupMenuTest, AControlsPopupMenuShowsOnAContextMenuRequest) {
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    // The list, the menu and the edit are made with the form as their owner, which frees them at
    // the end; the menu alone is deleted earlier, by hand.
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 200, 100);
    form.Show();
    auto* popup = new TPopupMenu(&form);
    NewItem(popup->Items(), "&Show");
    int popped = 0;
    popup->OnPopup = [&](TObject*) { ++popped; };
    // Sends one context-menu request and returns where a menu opened, or (-1, -1) if none did. The
    // menu is closed again so that the next request does not find an old one.
    const auto request = [&](QContextMenuEvent::Reason reason, QPoint global) {
        QContextMenuEvent event(reason, list->Handle()->mapFromGlobal(global), global);
        QApplication::sendEvent(list->Handle(), &event);
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QPoint where = shown ? shown->pos() : QPoint(-1, -1);
        if (shown) shown->close();
        return where;
    };

    EXPECT_EQ(request(QContextMenuEvent::Mouse, QPoint(150, 140)), QPoint(-1, -1)) << "no menu set";
    list->SetPopupMenu(popup);
    EXPECT_EQ(request(QContextMenuEvent::Mouse, QPoint(150, 140)), QPoint(150, 140));
    EXPECT_EQ(popup->PopupComponent(), list);
    const TPoint origin = list->ClientToScreen({0, 0});
    // For the keyboard the event's own position is not used: (0, 0) is passed, and the menu
    // appears at the list's client origin on the screen.
    EXPECT_EQ(request(QContextMenuEvent::Keyboard, QPoint(0, 0)), QPoint(origin.X, origin.Y));
    EXPECT_EQ(popped, 2);
    // Shift+F10 asks as the Menu key does.
    QTest::keyClick(list->Handle(), Qt::Key_F10, Qt::ShiftModifier);
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pos(), QPoint(origin.X, origin.Y));
    shown->close();
    EXPECT_EQ(popped, 3);
    // A native edit without a menu of its own shows the edit's own, as for the Menu key.
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 120, 100, 24);
    QTest::keyClick(edit->Handle(), Qt::Key_F10, Qt::ShiftModifier);
    auto* native = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(native);
    native->close();

    popup->SetAutoPopup(false);
    EXPECT_EQ(request(QContextMenuEvent::Mouse, QPoint(150, 140)), QPoint(-1, -1)) << "not by itself";
    // The list still refers to the menu at this point and must drop that pointer, or it would be
    // left pointing at a freed object.
    delete popup;
    EXPECT_EQ(list->PopupMenu(), nullptr) << "a freed menu is let go";
}

TEST_F(PopupMenuTest, AHighlightedItemsLongHintBecomesTheApplicationsHintUntilTheMenuCloses) {
    TApplication app;
    TForm form(nullptr);
    TMainMenu mainMenu(&form);
    TMenuItem* edit = NewItem(mainMenu.Items(), "&Edit");
    // The part before | is the short hint and the part after it the long one; only the long one
    // goes to the application.
    edit->SetHint("Edit|Changes the text");
    NewItem(edit, "&Paste")->SetHint("Paste|Inserts the clipboard's text");
    NewItem(edit, "&Nothing");
    form.SetMenu(&mainMenu);
    form.Show();
    auto* bar = form.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* drop = bar->actions().at(0)->menu();
    ASSERT_NE(drop, nullptr);

    drop->popup(QPoint(0, 0));
    EXPECT_EQ(app.Hint(), "Changes the text") << "the opened drop-down's own item";
    QList<QAction*> actions = drop->actions();
    ASSERT_EQ(actions.size(), 2);
    actions[0]->hover();
    EXPECT_EQ(app.Hint(), "Inserts the clipboard's text");
    actions[1]->hover();
    EXPECT_EQ(app.Hint(), "") << "an item without a hint";
    // The hint is set again first, so that the empty text after hide() is the work of closing the
    // menu.
    actions[0]->hover();
    drop->hide();
    EXPECT_EQ(app.Hint(), "");

    TPopupMenu popup(nullptr);
    NewItem(popup.Items(), "&Copy")->SetHint("Copies the selection");
    popup.Popup(10, 10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->actions().at(0)->hover();
    EXPECT_EQ(app.Hint(), "Copies the selection") << "a hint without | is the long one too";
    menu->hide();
    EXPECT_EQ(app.Hint(), "");
}

// A right click while the left button is down in a control opens the control's menu, which ends that
// press: the left button, moved on and released over an item, chooses nothing, whichever control it
// was; a click of the menu's own does. The events come through the window as the window system's do,
// so that the right press asks for the menu as it does on the desktop.
TEST_F(PopupMenuTest, TheMenuOfARightClickWhileTheLeftButtonIsDownChoosesOnlyByAClickOfItsOwn) {
    TApplication app;
    TForm form(nullptr);
    form.SetBounds(100, 100, 400, 300);
    auto* popup = new TPopupMenu(&form);
    int chosen = 0;
    NewItem(popup->Items(), "&First")->OnClick = [&](TObject*) { ++chosen; };

    auto* view = new TListView(&form);
    view->SetViewStyle(vsReport);
    view->Columns().Add()->SetCaption("Name");
    for (const char* caption : {"one", "two", "three"})
        view->Items().Add()->SetCaption(caption);
    auto* box = new TListBox(&form);
    for (const char* line : {"one", "two", "three"})
        box->Items().Add(line);
    auto* pages = new TPageControl(&form);
    for (const char* caption : {"First", "Second"}) {
        auto* sheet = new TTabSheet(&form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    auto* grid = new TDrawGrid(&form);
    // The points are in the client coordinates of their control and are turned into screen
    // positions before use. press is where the left button goes down, rightClick where the right
    // one follows while the left is held.
    const struct {
        const char* name;
        TWinControl* control;
        TPoint press, rightClick;
    } cases[] = {
        {"a list view", view, {20, 30}, {20, 50}},
        {"a list box", box, {20, 5}, {20, 25}},
        {"a tab bar", pages, {10, 8}, {60, 8}},
        {"a grid", grid, {90, 30}, {90, 50}},
    };
    for (const auto& c : cases) {
        c.control->SetParent(&form);
        c.control->SetBounds(10, 10, 300, 200);
        c.control->SetPopupMenu(popup);
        // All four use the same bounds, so they start hidden and are shown one at a time.
        c.control->SetVisible(false);
    }
    form.Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.control->SetVisible(true);
        c.control->BringToFront();
        uitest::ProcessEvents();
        chosen = 0;
        const auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint screen) {
            uitest::SendMouseToWindow(form.Widget(), type, button, screen);
        };
        QMenu* shown =
            uitest::RightClickWhileLeftHeld(form.Widget(), ToQPoint(c.control->ClientToScreen(c.press)),
                                            ToQPoint(c.control->ClientToScreen(c.rightClick)));
        ASSERT_TRUE(shown) << "no menu opened";
        const QPoint item = uitest::MenuItemCentre(*shown, 0);
        // First comes the rest of the held button's gesture, its movement and release over the
        // item: neither may choose it, and the menu must stay open.
        send(QEvent::MouseMove, Qt::NoButton, item);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, item);
        EXPECT_EQ(chosen, 0) << "the held left button's release chose the item";
        EXPECT_EQ(QApplication::activePopupWidget(), shown);
        // The expectation above does not stop the test, so the second click is sent only if the
        // menu is still up; otherwise it would land on whatever lies below.
        if (QApplication::activePopupWidget() == shown) {
            send(QEvent::MouseButtonPress, Qt::LeftButton, item);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, item);
            EXPECT_EQ(chosen, 1);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        }
        c.control->SetVisible(false);
    }
}

// A native edit's own menu, opened by a right click while the left button selects text, ends that
// press too: the left button's release over Delete deletes nothing, a click of the menu's own does.
TEST_F(PopupMenuTest, AnEditsOwnMenuOfARightClickWhileTheLeftButtonIsDownChoosesOnlyByAClickOfItsOwn) {
    TApplication app;
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 100);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 200, 24);
    edit->SetText("hello world");
    form.Show();
    uitest::ProcessEvents();
    QWidget* line = edit->Handle();
    const int middle = line->height() / 2;
    // Dragging from near the left edge to near the right one, at mid-height, passes the whole
    // text, so all of "hello world" is selected and Delete has something to act on.
    QMenu* shown = uitest::RightClickWhileLeftHeld(form.Widget(), line->mapToGlobal(QPoint(2, middle)),
                                                   line->mapToGlobal(QPoint(line->width() - 4, middle)));
    ASSERT_TRUE(shown) << "no menu opened";
    ASSERT_EQ(edit->SelText(), "hello world");
    const QList<QAction*> actions = shown->actions();
    // The entry is looked up by its text without the & and by its beginning only, as a short cut
    // may follow the name.
    const auto remove = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->text().remove('&').startsWith("Delete");
    });
    ASSERT_TRUE(remove != actions.end() && (*remove)->isEnabled());
    const QPoint item = uitest::MenuItemCentre(*shown, static_cast<int>(remove - actions.begin()));
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint screen) {
        uitest::SendMouseToWindow(form.Widget(), type, button, screen);
    };
    send(QEvent::MouseMove, Qt::NoButton, item);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, item);
    EXPECT_EQ(edit->Text(), "hello world") << "the held left button's release chose Delete";
    ASSERT_EQ(QApplication::activePopupWidget(), shown);
    send(QEvent::MouseButtonPress, Qt::LeftButton, item);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, item);
    EXPECT_EQ(edit->Text(), "");
}

} // namespace
} // namespace ui
