/*
 * Asks trees for their accessibility objects, through the desktop's own interface and through
 * WM_GETOBJECT, and checks what comes back. A request makes the tree ask the registered providers
 * for two objects, one for itself and one for the focused item, which it then keeps. The providers
 * belong to a factory that outlives a test, so the fixture saves them in SetUp and puts them back
 * in TearDown. Tests of the asking order swap in recording providers, whose questions collect in
 * `asked`. The last test covers the use count of the accessibility binding and the handles that
 * carry objects through message results.
 */
#include "StringTreeFixture.h"

#include "lazytree/trees/LazyTreeAccessibility.h"
#include "platform/ui/controls/Accessibility.h"

#include <QAccessible>

#include <string>
#include <vector>

namespace lazytree::test {
namespace {

// Objects that only say who made them.
class NamedAccessible : public ui::IAccessible {
public:
    explicit NamedAccessible(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    ui::TAccessibleRole Role() const override { return ui::TAccessibleRole::Client; }
    ui::TRect Location() const override { return {}; }
    ui::IAccessiblePtr Focus() const override { return nullptr; }

private:
    std::string name_;
};

// Answers with an object named after itself (or nothing), and notes each question in `asked`.
class RecordingProvider : public IVTAccessibleProvider {
public:
    // Keeps a reference to the list, so the provider must be unregistered before the fixture that
    // owns the list goes away.
    RecordingProvider(std::string name, bool answers, std::vector<std::string>& asked)
        : name_(std::move(name)), answers_(answers), asked_(asked) {}
    ui::IAccessiblePtr CreateVTAccessible(TBaseLazyTree&) override {
        // Noted before the answer is chosen, so a provider that returns nothing is counted as
        // asked too.
        asked_.push_back(name_);
        return answers_ ? std::make_shared<NamedAccessible>(name_) : nullptr;
    }

private:
    std::string name_;
    bool answers_;
    std::vector<std::string>& asked_;
};

class AccessibilityTest : public StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        factory = GetAccessibilityFactory();
        ASSERT_NE(factory, nullptr);
        // A copy, taken before a test can change the registration; its order is kept for TearDown.
        ownProviders = factory->Providers();
    }
    void TearDown() override {
        // Loops over a copy, so that unregistering can't disturb the iteration.
        for (const IVTAccessibleProviderPtr& provider : std::vector(factory->Providers()))
            factory->UnRegisterAccessibleProvider(provider);
        // Registered again in the saved order, because the order decides which provider is asked
        // first.
        for (const IVTAccessibleProviderPtr& provider : ownProviders)
            factory->RegisterAccessibleProvider(provider);
        StringTreeWidgetTest::TearDown();
    }
    // Takes out the saved providers and registers the given ones in the order listed. Recorders
    // from an earlier call stay registered, so a test that calls this twice has to remove them
    // itself.
    void UseProviders(std::initializer_list<std::pair<const char*, bool>> providers) {
        for (const IVTAccessibleProviderPtr& provider : ownProviders)
            factory->UnRegisterAccessibleProvider(provider);
        for (const auto& [name, answers] : providers)
            factory->RegisterAccessibleProvider(std::make_shared<RecordingProvider>(name, answers, asked));
    }
    static std::string NameOf(const ui::IAccessiblePtr& object) { return object ? object->Name() : "none"; }

    TVTAccessibilityFactory* factory = nullptr;
    std::vector<IVTAccessibleProviderPtr> ownProviders;
    std::vector<std::string> asked;
};

TEST_F(AccessibilityTest, ReaderReadsTheFocusedNodeThroughTheDesktopAccessibility) {
    Fill(3);
    model().SetFocusedNode(Top(1));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Tree);
    // The tree's own name is the text of its focused node, so a reader that asks only the tree
    // still hears the item.
    EXPECT_EQ(reader->text(QAccessible::Name), "item 1");
    QAccessibleInterface* item = reader->focusChild();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::TreeItem);
    EXPECT_EQ(item->text(QAccessible::Name), "item 1");
    const QPoint topLeft = widget()->mapToGlobal(QPoint(0, 0));
    const ui::TRect row = model().GetDisplayRect(Top(1), NoColumn, false);
    // The row's rectangle counts from the client area, so the client's top within the window is
    // added before comparing with screen coordinates.
    EXPECT_EQ(item->rect().topLeft(), topLeft + QPoint(row.Left, row.Top + tree.ClientRectInWindow().Top));
    // Asking through the desktop interface made the tree's own two objects as well.
    ASSERT_NE(tree.Accessible(), nullptr);
    ASSERT_NE(tree.AccessibleItem(), nullptr);

    // The objects read the tree as it is now.
    model().SetFocusedNode(Top(2));
    EXPECT_EQ(reader->text(QAccessible::Name), "item 2");
    EXPECT_EQ(reader->focusChild()->text(QAccessible::Name), "item 2");
}

TEST_F(AccessibilityTest, AReaderHearsWhatTheNodesPictureMeans) {
    Fill(3);
    tree.OnGetImageText = [](TBaseLazyTree&, PLazyNode node, TVTImageKind kind, TColumnIndex,
                             std::u16string& text) {
        // Answers for the normal picture of node 1 alone; for other nodes the text stays as it
        // came, which leaves the name without an addition.
        if (kind == ikNormal && node->Index == 1) text = u"folder";
    };
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget());
    ASSERT_NE(reader, nullptr);
    model().SetFocusedNode(Top(1));
    EXPECT_EQ(reader->focusChild()->text(QAccessible::Name), "item 1, folder");
    model().SetFocusedNode(Top(2));
    EXPECT_EQ(reader->focusChild()->text(QAccessible::Name), "item 2") << "no text for its picture";
}

TEST_F(AccessibilityTest, ObjectRequestWithoutProvidersAnswersNothing) {
    UseProviders({});
    // A tree of its own, since objects once made are kept and would answer without any provider.
    TLazyStringTree other(nullptr);
    for (intptr_t id : {ui::OBJID_CLIENT, ui::OBJID_WINDOW})
        EXPECT_EQ(other.Perform(ui::WM_GETOBJECT, 0, id), 0);
    EXPECT_EQ(other.Accessible(), nullptr);
    EXPECT_EQ(other.AccessibleItem(), nullptr);
}

TEST_F(AccessibilityTest, OneProviderMakesBothObjectsAndTheAnswerHandsOutTheTreeObject) {
    UseProviders({{"first", true}});
    TLazyStringTree other(nullptr);
    const intptr_t answer = other.Perform(ui::WM_GETOBJECT, 0, ui::OBJID_CLIENT);
    // The same provider is asked twice, once for the tree object and once for the item object.
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "first"}));
    ASSERT_NE(answer, 0);
    // Turning the handle back uses it up, which is why the second request below has to give a new
    // one.
    EXPECT_EQ(ui::ObjectFromLresult(answer), other.Accessible());
    EXPECT_NE(other.AccessibleItem(), nullptr);
    // Kept: a second request asks no provider.
    asked.clear();
    EXPECT_NE(other.Perform(ui::WM_GETOBJECT, 0, ui::OBJID_CLIENT), 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(AccessibilityTest, ItemObjectIsAskedOfTheLastProvidersBeforeTheFirst) {
    // The first provider makes the tree object; the item object is then sought from the last
    // provider backwards. With the second and third declining, the questions run first, third,
    // second and again first, so "first" makes both.
    const struct {
        bool secondAnswers, thirdAnswers;
        std::vector<std::string> asked;
        std::string item;
    } cases[] = {
        {true, true, {"first", "third"}, "third"},
        {true, false, {"first", "third", "second"}, "second"},
        {false, false, {"first", "third", "second", "first"}, "first"},
    };
    for (const auto& c : cases) {
        // A new tree for each case, because the objects of the previous one would be kept.
        TLazyStringTree other(nullptr);
        asked.clear();
        UseProviders({{"first", true}, {"second", c.secondAnswers}, {"third", c.thirdAnswers}});
        // Another object id still makes the objects, but hands none out.
        EXPECT_EQ(other.Perform(ui::WM_GETOBJECT, 0, ui::OBJID_WINDOW), 0);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(NameOf(other.Accessible()), "first");
        EXPECT_EQ(NameOf(other.AccessibleItem()), c.item);
        // Without this the next round would add its three recorders to the ones already
        // registered, and the asking order would no longer match the table.
        for (const IVTAccessibleProviderPtr& provider : std::vector(factory->Providers()))
            factory->UnRegisterAccessibleProvider(provider);
    }
}

TEST_F(AccessibilityTest, BindingStaysWhileAnyLoadIsNotReleased) {
    // Compared with a starting count, not with zero, because the factory holds a load of its own.
    const int base = ui::AccessibilityUseCount();
    ASSERT_TRUE(ui::LoadAccessibilityLibrary());
    ASSERT_TRUE(ui::LoadAccessibilityLibrary());
    ui::ReleaseAccessibilityLibrary();
    EXPECT_TRUE(ui::AccessibilityLibraryLoaded());
    // Two loads and one release leave one above the start.
    EXPECT_EQ(ui::AccessibilityUseCount(), base + 1);
    ui::ReleaseAccessibilityLibrary();
    EXPECT_EQ(ui::AccessibilityUseCount(), base);
    // The factory's own load keeps it.
    EXPECT_TRUE(ui::AccessibilityLibraryLoaded());
    // A handle is good for one turn back, and an object gone answers nothing.
    auto object = std::make_shared<NamedAccessible>("x");
    const intptr_t handle = ui::LresultFromObject(object);
    EXPECT_EQ(ui::ObjectFromLresult(handle), object);
    EXPECT_EQ(ui::ObjectFromLresult(handle), nullptr);
    // The first handle is spent, so a new one is needed. It does not keep the object alive: after
    // the reset below it turns back into nothing.
    const intptr_t lost = ui::LresultFromObject(object);
    object.reset();
    EXPECT_EQ(ui::ObjectFromLresult(lost), nullptr);
}

} // namespace
} // namespace lazytree::test
