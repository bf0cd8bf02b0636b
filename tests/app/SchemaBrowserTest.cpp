/*
 * Checks the schema browser over a live session, first the functions that read databases and
 * routines, then the tree built on them, then its context menu from the keyboard. Set-up creates a
 * database with one function and one procedure, and the tests look for exactly those two below it.
 * The tree is driven through its model and its event handlers, with real key presses only where
 * the menu's position matters. Database nodes get their children on expansion, so a test has to
 * expand a node before it looks for a routine there.
 */
#include "app/views/fruSchemaBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/common/duVeltraneCommon.h"
#include "app/FrameServerFixture.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/messages/Messages.h"
#include "support/UiTest.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace app {
namespace {

class SchemaBrowserTest : public FrameServerTest {
protected:
    void SetUp() override {
        FrameServerTest::SetUp();
        // A skip in the base's SetUp ends only that function, so without this check the statements
        // below would run without a session.
        if (IsSkipped()) return;
        session->Execute("CREATE DATABASE `" + database + "`");
        session->Execute("CREATE PROCEDURE `" + database + "`.p1()\nBEGIN\n  SET @a = 1;\nEND");
        session->Execute("CREATE FUNCTION `" + database +
                         "`.f1() RETURNS varchar(20)\nBEGIN\n  RETURN 'x';\nEND");
    }
    // IF EXISTS lets this pass also when the database was never created.
    void DropObjects() override { session->Execute("DROP DATABASE IF EXISTS `" + database + "`"); }

    // The texts of the node's children as the tree shows them.
    static std::vector<std::u16string> ChildTexts(lazytree::TLazyStringTree& tree,
                                                  lazytree::PLazyNode parent) {
        std::vector<std::u16string> texts;
        for (auto node = parent->FirstChild; node; node = node->NextSibling) {
            // A fresh string for each node, so that a handler which sets nothing yields an empty
            // text and not the previous node's.
            std::u16string text;
            tree.OnGetText(tree, node, 0, lazytree::ttNormal, text);
            texts.push_back(text);
        }
        return texts;
    }

    // Finds a direct child by its shown text, the first one if several match; gives nullptr if
    // none does, so a node used further on is asserted first.
    static lazytree::PLazyNode Child(lazytree::TLazyStringTree& tree, lazytree::PLazyNode parent,
                                     std::u16string_view text) {
        for (auto node = parent->FirstChild; node; node = node->NextSibling) {
            std::u16string shown;
            tree.OnGetText(tree, node, 0, lazytree::ttNormal, shown);
            if (shown == text) return node;
        }
        return nullptr;
    }

    // The apostrophe is valid in a backtick-quoted name but ends a string literal, so a query that
    // puts the name between single quotes without escaping it fails here.
    const std::string database = Unique("browse'db");
};

TEST_F(SchemaBrowserTest, DatabasesWithoutTheServersCataloguesAndTheirRoutines) {
    const auto databases = ReadSchemaDatabases(*connection);
    const auto has = [&](const std::string& name) {
        return std::any_of(databases.begin(), databases.end(),
                           [&](const auto& item) { return item.name == name; });
    };
    EXPECT_TRUE(has(settings.database));
    EXPECT_TRUE(has(database));
    EXPECT_FALSE(has("information_schema"));
    EXPECT_FALSE(has("mysql"));
    EXPECT_EQ(databases.front().kind, TSchemaItemData::skSchema);

    auto routines = ReadSchemaRoutines(*connection, database);
    // Sorted by name because the order in which the routines are read is not what is checked.
    std::sort(routines.begin(), routines.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    // A function's caption carries its return type after a colon, while its name stays plain; a
    // procedure's caption is the name alone.
    EXPECT_EQ(routines, (std::vector<TSchemaItemData>{{"f1", "f1: varchar(20)", TSchemaItemData::skFunction},
                                                      {"p1", "p1", TSchemaItemData::skProcedure}}));
    EXPECT_EQ(SchemaItemImage(TSchemaItemData::skFunction), 2);
    EXPECT_EQ(SchemaItemImage(TSchemaItemData::skUnknown), -1);
}

TEST_F(SchemaBrowserTest, TheTreeShowsDatabasesExpandsTheConfiguredOneAndOpensRoutines) {
    std::vector<std::pair<std::string, TSchemaItemData::TKind>> opened;
    TdmVeltraneCommon common(nullptr);
    dmVeltraneCommon = &common;
    // Locals go in reverse order: the browser first, while the global still points to the live
    // object, then this guard clears the pointer, and only then is the object itself destroyed.
    const rtl::ScopeExit forget([] { dmVeltraneCommon = nullptr; });
    TfrmSchemaBrowser browser(&form, connection);
    browser.SetParent(&form);
    browser.SetAlign(ui::alClient);
    browser.OnOpen = [&](const std::string& name, TSchemaItemData::TKind kind) {
        opened.emplace_back(name, kind);
    };
    browser.Refresh();
    lazytree::TLazyStringTree& tree = *browser.tvObjects;
    lazytree::TLazyTreeModel& model = tree.Tree();

    const auto databases = ChildTexts(tree, model.RootNode());
    EXPECT_EQ(std::count(databases.begin(), databases.end(), u"mysql"), 0);
    EXPECT_EQ(std::count(databases.begin(), databases.end(), u"information_schema"), 0);
    auto* configured = Child(tree, model.RootNode(), rtl::Utf8ToUtf16(settings.database));
    ASSERT_TRUE(configured);
    EXPECT_TRUE(model.Expanded(configured)) << "the connection's database starts expanded";
    auto* browsed = Child(tree, model.RootNode(), rtl::Utf8ToUtf16(database));
    ASSERT_TRUE(browsed);
    EXPECT_FALSE(model.Expanded(browsed));
    EXPECT_EQ(browsed->ChildCount, 0u) << "routines are read on the first expansion";

    // Expanding reads the routines within the call, so the children can be listed on the next
    // line.
    model.SetExpanded(browsed, true);
    auto routines = ChildTexts(tree, browsed);
    std::sort(routines.begin(), routines.end());
    EXPECT_EQ(routines, (std::vector<std::u16string>{u"f1: varchar(20)", u"p1"}));

    TSchemaItemData item;
    browser.GetSelectedItem(item);
    EXPECT_EQ(item.kind, TSchemaItemData::skUnknown) << "nothing focused";
    model.SetFocusedNode(browsed);
    browser.GetSelectedItem(item);
    // Name and caption are the same for a database; a routine's name is qualified with its
    // database and a dot, without quotes.
    EXPECT_EQ(item, (TSchemaItemData{database, database, TSchemaItemData::skSchema}));
    tree.OnDblClick(&tree);
    EXPECT_TRUE(opened.empty()) << "a database is not opened";

    model.SetFocusedNode(Child(tree, browsed, u"f1: varchar(20)"));
    browser.GetSelectedItem(item);
    EXPECT_EQ(item, (TSchemaItemData{database + ".f1", "f1: varchar(20)", TSchemaItemData::skFunction}));
    tree.OnDblClick(&tree);
    model.SetFocusedNode(Child(tree, browsed, u"p1"));
    // Enter on a focused routine has to report it just as the double click did for the function.
    uint16_t enter = ui::VK_RETURN;
    tree.OnKeyDown(&tree, enter, {});
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, TSchemaItemData::TKind>>{
                          {database + ".f1", TSchemaItemData::skFunction},
                          {database + ".p1", TSchemaItemData::skProcedure}}));

    // The menu over empty space offers nothing for the routine selected before.
    ui::TPopupMenu menu(nullptr);
    browser.SetPopupMenu(&menu);
    bool askParent = true;
    ui::TPopupMenu* shown = nullptr;
    // A null node with no column is what the handler gets for a click below the last row. The menu
    // still comes up, but focus and selection are dropped, so its commands find no item.
    tree.OnGetPopupMenu(tree, nullptr, lazytree::NoColumn, {5, 500}, askParent, shown);
    EXPECT_EQ(shown, &menu);
    browser.GetSelectedItem(item);
    EXPECT_EQ(item.kind, TSchemaItemData::skUnknown);
    EXPECT_EQ(model.SelectedCount(), 0u);
    // Focus goes back to p1 so that ShowRoutine below has to move it.
    model.SetFocusedNode(Child(tree, browsed, u"p1"));

    // A routine stored meanwhile shows, focused, without a refresh of the whole tree.
    session->Execute("CREATE PROCEDURE `" + database + "`.`p 2`()\nBEGIN\nEND");
    // Refresh expands this node, as checked above, so finding it still collapsed after ShowRoutine
    // proves that the tree was not rebuilt.
    model.SetExpanded(configured, false);
    // Asked for as "P 2" but stored as "p 2": the node is found regardless of case, and the item
    // below carries the server's spelling.
    browser.ShowRoutine(database, "P 2", TSchemaItemData::skProcedure);
    routines = ChildTexts(tree, browsed);
    std::sort(routines.begin(), routines.end());
    // The space sorts before the digit 1, hence "p 2" ahead of "p1".
    EXPECT_EQ(routines, (std::vector<std::u16string>{u"f1: varchar(20)", u"p 2", u"p1"}));
    browser.GetSelectedItem(item);
    EXPECT_EQ(item, (TSchemaItemData{database + ".p 2", "p 2", TSchemaItemData::skProcedure}));
    EXPECT_FALSE(model.Expanded(configured)) << "the rest of the tree stays as it was";
    model.SetFocusedNode(Child(tree, browsed, u"p1"));

    form.Show();
    Grab(browser, "schema.png");
    // Only the node goes: p1 still exists on the server, so reading the routines again would bring
    // it back.
    browser.DeleteFocusedNode();
    EXPECT_EQ(ChildTexts(tree, browsed), (std::vector<std::u16string>{u"f1: varchar(20)", u"p 2"}))
        << "gone without reading the database again";
}

// Shift+F10 and the Menu key open the menu over the node the keyboard selected, not at the tree's
// top left.
TEST_F(SchemaBrowserTest, TheKeyboardMenuOpensAtTheSelectedNode) {
    form.SetBounds(0, 0, 420, 600);
    TfrmSchemaBrowser browser(&form, connection);
    browser.SetParent(&form);
    browser.SetAlign(ui::alClient);
    ui::TPopupMenu menu(nullptr);
    auto* item = new ui::TMenuItem(&menu);
    item->SetCaption("Open");
    menu.Items()->Add(item);
    browser.SetPopupMenu(&menu);
    browser.Refresh();
    lazytree::TLazyStringTree& tree = *browser.tvObjects;
    lazytree::TLazyTreeModel& model = tree.Tree();
    model.SetExpanded(Child(tree, model.RootNode(), rtl::Utf8ToUtf16(database)), true);
    form.Show();
    // Key presses and focus need an active window, and activation arrives asynchronously after
    // Show.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    browser.FocusTree();
    uitest::ProcessEvents();
    // End moves to the last visible node, which the expansion above has pushed further down the
    // tree.
    QTest::keyClick(tree.Widget(), Qt::Key_End);
    uitest::ProcessEvents();
    lazytree::PLazyNode selected = model.FocusedNode();
    ASSERT_TRUE(selected);
    ASSERT_TRUE(model.IsSelected(selected));
    const auto row = model.GetDisplayRect(selected, -1, false);
    // The row's rectangle is in the tree's client coordinates and the popup's position in screen
    // coordinates, so both corners are converted before comparing.
    const ui::TPoint top = tree.ClientToScreen({row.Left, row.Top});
    const ui::TPoint bottom = tree.ClientToScreen({row.Right, row.Bottom});
    // Guards the test itself: with the node near the top, a menu opened at the tree's corner could
    // pass the checks below too.
    ASSERT_GT(top.Y - tree.ClientToScreen({0, 0}).Y, 40) << "a node well below the tree's top";
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                         std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        QTest::keyClick(tree.Widget(), key, modifiers);
        uitest::ProcessEvents();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(popup) << key;
        const QPoint at = popup->pos();
        // The position is read before closing, and the popup is closed before the next key, which
        // would otherwise meet the menu still open.
        popup->close();
        uitest::ProcessEvents();
        EXPECT_GE(at.y(), top.Y) << key;
        EXPECT_LE(at.y(), bottom.Y) << key;
        EXPECT_GE(at.x(), top.X) << key;
        EXPECT_LE(at.x(), bottom.X) << key;
    }
}

} // namespace
} // namespace app
