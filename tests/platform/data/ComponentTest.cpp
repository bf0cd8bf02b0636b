/*
 * Exercises component ownership, removal notices, naming and assignment, then collections and
 * their items. Small subclasses override the protected hooks and write what reaches them into
 * string logs, and the tests compare whole logs, so a missing, extra or misplaced call fails.
 * Components given an owner are freed by it, while those given nullptr belong to the test. A log
 * that is read after its component has died has to live outside that component.
 */
#include "platform/data/Component.h"
#include "platform/data/Collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace data;

// Records the notices it gets, and whether the component it hears of is being destroyed.
class Watcher : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<std::string> log;
    TComponent* watched = nullptr;

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        // Notices about the watcher itself are dropped, so the log speaks only of other
        // components.
        if (component == this) return;
        // A new component has no name yet when its owner announces it.
        log.push_back(operation == opInsert
                          ? "insert"
                          : "remove " + component->Name() + (component->IsDestroying() ? " destroying" : ""));
        // Clears the pointer while the component is still going away, so it never dangles
        // afterwards.
        if (operation == opRemove && component == watched) watched = nullptr;
    }
};

TEST(ComponentTest, OwnerFreesWhatItOwnsAndTellsTheOthers) {
    auto* owner = new TComponent(nullptr);
    auto* watcher = new Watcher(owner);
    watcher->SetName("watcher");
    auto* child = new TComponent(owner);
    child->SetName("child");
    auto* grandchild = new TComponent(child);
    grandchild->SetName("grandchild");
    // The watcher and the child make two; the grandchild counts only in the child that owns it.
    EXPECT_EQ(owner->ComponentCount(), 2);
    // The lookup ignores case: "CHILD" finds "child".
    EXPECT_EQ(owner->FindComponent("CHILD"), child);
    EXPECT_EQ(child->Owner(), owner);
    EXPECT_EQ(watcher->log, (std::vector<std::string>{"insert"}));

    delete child; // frees the grandchild, leaves its owner
    EXPECT_EQ(owner->ComponentCount(), 1);
    // The grandchild's removal leaves no entry, because notices go to the components of the same
    // owner and the watcher is not one of the child's.
    EXPECT_EQ(watcher->log, (std::vector<std::string>{"insert", "remove child destroying"}));
    delete owner;
}

TEST(ComponentTest, FreeNotificationWorksAcrossOwners) {
    Watcher watcher(nullptr);
    auto* other = new TComponent(nullptr);
    other->SetName("other");
    watcher.watched = other;
    // The two share no owner, so this request is the only reason the watcher hears of the
    // deletion.
    watcher.FreeNotification(other);
    delete other;
    EXPECT_EQ(watcher.watched, nullptr);
    EXPECT_EQ(watcher.log, (std::vector<std::string>{"remove other destroying"}));

    // Removed again, the notice does not come.
    auto* third = new TComponent(nullptr);
    watcher.FreeNotification(third);
    watcher.RemoveFreeNotification(third);
    // Drops the entry about the first component, so an empty log proves that the third one went
    // silently.
    watcher.log.clear();
    delete third;
    EXPECT_TRUE(watcher.log.empty());

    // The watcher going first leaves nothing dangling in the other one.
    auto* early = new Watcher(nullptr);
    TComponent survivor(nullptr);
    // The survivor is destroyed at the end of the test, after the watcher. If it still held a link
    // to the watcher, its destructor would notify freed memory.
    early->FreeNotification(&survivor);
    delete early;
}

// Records, into a log that outlives it, the components it hears are going.
class Recorder : public TComponent {
public:
    // Keeps a reference, so the vector must outlive the recorder; the test reads it after the
    // owner has freed everything.
    Recorder(TComponent* owner, std::vector<std::string>& log) : TComponent(owner), log_(log) {}

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component != this) log_.push_back("remove " + component->Name());
    }

private:
    std::vector<std::string>& log_;
};

// A component that asked about a sibling hears of it while their owner frees them both.
TEST(ComponentTest, TheOwnerFreeingItsComponentsTellsTheSiblingsThatAsked) {
    std::vector<std::string> log;
    auto* owner = new TComponent(nullptr);
    auto* recorder = new Recorder(owner, log);
    auto* watched = new TComponent(owner);
    watched->SetName("watched");
    auto* other = new TComponent(owner);
    other->SetName("other");
    // Called on the watched component with the listener as argument, the reverse of the test
    // above: the link works from either side.
    watched->FreeNotification(recorder);
    log.clear();
    delete owner;
    // "other" is missing although it has the same owner: when the owner itself goes, only the
    // components linked by a request are told.
    EXPECT_EQ(log, (std::vector<std::string>{"remove watched"}));
}

TEST(ComponentTest, NamesAreIdentifiersUniqueInTheirOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Query1");
    b->SetName("query2");
    try {
        // Differs from "Query1" only in case and still clashes; the message repeats the spelling
        // that was asked for.
        b->SetName("QUERY1");
        ADD_FAILURE() << "no error";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named QUERY1 already exists");
    }
    // A leading digit, a space and a hyphen each break the identifier rule.
    for (const char* bad : {"1abc", "a b", "a-b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(a->SetName(bad), EComponentError);
    }
    // An empty name is allowed and gives up "Query1"; without this step the next line would raise
    // the duplicate error.
    a->SetName("");
    b->SetName("Query1");
    EXPECT_EQ(b->Name(), "Query1");
    b->SetTag(42);
    EXPECT_EQ(b->Tag(), 42);
    EXPECT_THROW(owner.Components(2), rtl::EListError);
}

TEST(ComponentTest, AssignWithoutAConversionRaises) {
    TComponent a(nullptr), b(nullptr);
    try {
        a.Assign(&b);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConversionError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
    }
    try {
        // A null source raises the same error, with "nil" in place of the class name.
        a.Assign(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConversionError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TComponent");
    }
}

class NamedItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string name;
    // Copies from another NamedItem and leaves other sources to the base class, which raises. A
    // null source takes that path too, since dynamic_cast gives null for it.
    void Assign(const TPersistent* source) override {
        if (const auto* other = dynamic_cast<const NamedItem*>(source)) {
            name = other->name;
            Changed(false);
            return;
        }
        TCollectionItem::Assign(source);
    }
    void Rename(const std::string& value) {
        name = value;
        Changed(false);
    }

protected:
    std::string GetDisplayName() const override { return name; }
};

class NamedItems : public TCollection {
public:
    // The base class creates items through this factory, which is what makes the static_casts
    // below valid.
    NamedItems() : TCollection(&TCollection::ItemClassOf<NamedItem>) {}
    NamedItem* Item(int index) const { return static_cast<NamedItem*>(Items(index)); }
    NamedItem* AddNamed(const std::string& name) {
        auto* item = static_cast<NamedItem*>(Add());
        // Set directly, not through Rename, so adding an item reports one change and not two.
        item->name = name;
        return item;
    }
    std::vector<std::string> updates;

protected:
    // A null item means that the collection changed as a whole, logged as "*".
    void Update(TCollectionItem* item) override { updates.push_back(item ? item->DisplayName() : "*"); }
};

TEST(CollectionTest, ItemsJoinLeaveAndReportChanges) {
    NamedItems items;
    items.AddNamed("a");
    items.AddNamed("b")->Rename("B");
    // Each add reports "*", and the rename reports just its own item, already under the new name.
    EXPECT_EQ(items.updates, (std::vector<std::string>{"*", "*", "B"}));
    items.updates.clear();

    items.BeginUpdate();
    items.AddNamed("c");
    items.Item(0)->Rename("A");
    // Moves "c" to the front: a, b, c with the renames becomes c, A, B.
    items.Item(2)->SetIndex(0);
    EXPECT_TRUE(items.updates.empty());
    items.EndUpdate();
    // An add, a rename and a move inside the update block fold into one report for the whole
    // collection.
    EXPECT_EQ(items.updates, (std::vector<std::string>{"*"}));
    EXPECT_EQ(items.Item(0)->DisplayName(), "c");
    EXPECT_EQ(items.Item(1)->Index(), 1);
    EXPECT_EQ(items.FindItemID(items.Item(0)->ID()), items.Item(0));

    // Takes out "A", leaving c and B.
    items.Delete(1);
    EXPECT_EQ(items.Count(), 2);
    delete items.Item(0); // an item deleted elsewhere leaves the collection
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Item(0)->DisplayName(), "B");
    EXPECT_THROW(items.Items(1), rtl::EListError);
    items.Insert(0)->SetIndex(0);
    EXPECT_EQ(items.Count(), 2);
}

TEST(CollectionTest, AssignCopiesEveryItemAsOneChange) {
    NamedItems source, target;
    source.AddNamed("x");
    source.AddNamed("y");
    target.AddNamed("old");
    target.updates.clear();
    // Replaces "old" instead of appending to it, and the whole copy arrives as a single "*".
    target.Assign(&source);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Item(0)->name, "x");
    EXPECT_EQ(target.Item(1)->name, "y");
    EXPECT_EQ(target.updates, (std::vector<std::string>{"*"}));
    TComponent other(nullptr);
    EXPECT_THROW(target.Assign(&other), rtl::EConversionError);
}

} // namespace
