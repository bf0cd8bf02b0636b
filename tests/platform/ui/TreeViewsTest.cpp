/*
 * Checks that a tree view and the Qt tree widget behind it agree, whichever side a change comes
 * from. The fixture builds a small tree of five nodes through Items(); the tests read it back as
 * nodes, look at the widget's items, or act on the widget as a user would and watch the node
 * states and events. Node pointers stay the identity of a node on the view's side, while the
 * widget and its items are replaced when the window is recreated.
 */
#include "platform/ui/widgets/TreeViews.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

using ::testing::ElementsAre;

class TreeViewsTest : public uitest::UiTest {
protected:
    TreeViewsTest() {
        form.SetBounds(0, 0, 300, 300);
        view.SetParent(&form);
        view.SetAlign(alClient);
        // a (a1 (a1x), a2), b
        a = view.Items().Add(nullptr, "a");
        a1 = view.Items().AddChild(a, "a1");
        // The node carries the address of payload, which the test compares but does not read
        // through.
        a1x = view.Items().AddChildObject(a1, "a1x", &payload);
        a2 = view.Items().AddChild(a, "a2");
        // The first argument is a sibling here, not a parent, so b lands on the top level next to
        // a.
        b = view.Items().Add(a, "b");
    }
    // Asks for the handle on each call, since a widget pointer kept from before RecreateWnd would
    // be stale.
    QTreeWidget* Tree() { return qobject_cast<QTreeWidget*>(view.Handle()); }
    std::vector<std::string> FlatTexts() {
        std::vector<std::string> texts;
        // GetNext goes to a node's children before its next sibling, so the walk gives the flat
        // order that AbsoluteIndex counts in.
        for (TTreeNode* node = view.Items().GetFirstNode(); node; node = node->GetNext())
            texts.push_back(node->Text());
        return texts;
    }

    TForm form{nullptr};
    TTreeView view{&form};
    int payload = 0;
    TTreeNode* a;
    TTreeNode* a1;
    TTreeNode* a1x;
    TTreeNode* a2;
    TTreeNode* b;
};

TEST_F(TreeViewsTest, NodesKeepTheirShapeAndFlatOrder) {
    EXPECT_THAT(FlatTexts(), ElementsAre("a", "a1", "a1x", "a2", "b"));
    EXPECT_EQ(view.Items().Count(), 5);
    EXPECT_EQ(view.Items()[2], a1x);
    EXPECT_EQ(a1x->AbsoluteIndex(), 2);
    EXPECT_EQ(a2->Index(), 1);
    EXPECT_EQ(a1x->Level(), 2);
    EXPECT_EQ(a1x->Parent(), a1);
    EXPECT_EQ(a1x->Data(), &payload);
    EXPECT_EQ(b->Parent(), nullptr);
    // Five nodes have the indices 0 to 4, so 5 is the first one out of range.
    EXPECT_THROW(view.Items()[5], std::out_of_range);

    // Takes the child a1x along; neither pointer may be used afterwards.
    a1->Delete();
    EXPECT_THAT(FlatTexts(), ElementsAre("a", "a2", "b"));
    view.Items().Clear();
    EXPECT_EQ(view.Items().Count(), 0);
    EXPECT_EQ(view.Items().GetFirstNode(), nullptr);
}

TEST_F(TreeViewsTest, TheWidgetShowsTheNodesBeforeAndAfterRecreation) {
    a->SetExpanded(true);
    a1x->SetText("renamed");
    // The first round looks at the original widget and the second at the recreated one, with the
    // same expectations: text and expansion have to survive.
    for (int round = 0; round < 2; ++round) {
        QTreeWidget* tree = Tree();
        ASSERT_EQ(tree->topLevelItemCount(), 2) << round;
        QTreeWidgetItem* top = tree->topLevelItem(0);
        EXPECT_EQ(top->text(0).toStdString(), "a");
        EXPECT_TRUE(top->isExpanded());
        EXPECT_EQ(top->child(0)->child(0)->text(0).toStdString(), "renamed");
        EXPECT_FALSE(top->child(0)->isExpanded());
        view.RecreateWnd();
    }
}

TEST_F(TreeViewsTest, SelectionFromCodeAndFromTheUserTellsOnChange) {
    std::vector<TTreeNode*> told;
    view.OnChange = [&](TObject*, TTreeNode* node) { told.push_back(node); };
    view.SetSelected(a2);
    EXPECT_TRUE(a2->Selected());
    EXPECT_EQ(Tree()->currentItem()->text(0).toStdString(), "a2");

    // Changes the widget directly, as a user's click would; the second top-level item is b.
    Tree()->setCurrentItem(Tree()->topLevelItem(1));
    EXPECT_EQ(view.Selected(), b);
    EXPECT_THAT(told, ElementsAre(a2, b));

    // Deleting the branch that holds the selection leaves none selected.
    view.SetSelected(a1x);
    a1->Delete();
    EXPECT_EQ(view.Selected(), nullptr);
    // The deletion is told once, with a null node, so handlers of OnChange have to accept null.
    EXPECT_THAT(told, ElementsAre(a2, b, a1x, nullptr));
}

TEST_F(TreeViewsTest, TheUserExpandingANodeUpdatesItAndTellsOnExpanded) {
    std::vector<std::string> told;
    // The sign before the name records the kind of event, so one list shows both the order and the
    // count.
    view.OnExpanded = [&](TObject*, TTreeNode* node) { told.push_back("+" + node->Text()); };
    view.OnCollapsed = [&](TObject*, TTreeNode* node) { told.push_back("-" + node->Text()); };
    Tree()->topLevelItem(0)->setExpanded(true);
    EXPECT_TRUE(a->Expanded());
    Tree()->topLevelItem(0)->setExpanded(false);
    EXPECT_FALSE(a->Expanded());
    EXPECT_THAT(told, ElementsAre("+a", "-a"));
}

} // namespace
} // namespace ui
