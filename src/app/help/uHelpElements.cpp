/*
 * Rebuilds the help tree from comma-separated files and answers lookups on it. Load descends
 * through the category lines from the root, then hangs topics on the categories it found; keywords
 * wait for the first lookup and link to topics already loaded. Categories own their children and
 * topics, while the flat lists hold plain pointers into that tree, so a reload invalidates the
 * pointers handed out before it.
 */
#include "app/help/uHelpElements.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

#include "app/help/uHelpGenerator.h"
#include "platform/rtl/Exception.h"

namespace app {
namespace {

// The whole field must be a number that fits an int: "12" gives 12, while "12x", " 12" and an
// empty field raise.
int IdOf(const std::string& field) {
    int id = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), id);
    if (error != std::errc() || end != field.data() + field.size())
        throw rtl::Exception("Cannot read help structure");
    return id;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The lines that belong to an owner start with its id and a comma, exactly.
bool StartsWithId(const std::string& line, int id) {
    // The comma keeps id 1 from matching a line of id 12. A line shorter than the prefix compares
    // unequal.
    const std::string prefix = std::to_string(id) + ",";
    return line.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

THelpTopic::THelpTopic(THelpCategory* category, int id, std::string name)
    : category_(category), id_(id), name_(std::move(name)) {
    RTL_ASSERT(category_);
}

THelpCategory::THelpCategory(THelpCategory* parent, int id, std::string name)
    : parent_(parent), id_(id), name_(std::move(name)) {}

// The child lives on the heap, so the returned reference survives later growth of the vector, and
// the manager's flat list can keep its address.
THelpCategory& THelpCategory::AddChild(int id, std::string name) {
    return *children_.emplace_back(std::make_unique<THelpCategory>(this, id, std::move(name)));
}

THelpTopic& THelpCategory::AddTopic(int id, std::string name) {
    return *topics_.emplace_back(std::make_unique<THelpTopic>(this, id, std::move(name)));
}

void THelpCategory::Clear() {
    children_.clear();
    topics_.clear();
}

void THelpCategories::AddChildren(const THelpCategory& category) {
    for (int i = 0; i < category.ChildCount(); ++i)
        Add(category.Child(i));
}

void THelpTopics::Add(THelpTopic& topic) {
    // Duplicates are told by address, not by id or name.
    if (std::find(items_.begin(), items_.end(), &topic) == items_.end()) items_.push_back(&topic);
}

// Takes the category's direct topics; those of its child categories are left out.
void THelpTopics::AddTopics(const THelpCategory& category) {
    for (int i = 0; i < category.TopicCount(); ++i)
        Add(category.Topic(i));
}

void THelpTopics::AddAll(const THelpTopics& other) {
    RTL_ASSERT(&other != this);
    for (THelpTopic* topic : other.items_)
        Add(*topic);
}

void THelpTopics::Sort() {
    // Topics with equal names keep the order in which they were added.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const THelpTopic* a, const THelpTopic* b) { return a->Name() < b->Name(); });
}

THelpManager::THelpManager(std::string folder) : folder_(std::move(folder)) {}

// Works depth first: with "0,3,A" and "3,5,B" the root gets 3, and 3 gets 5 before the next
// sibling is read. A line whose parent is not reached from the root is left out.
void THelpManager::LoadCategories(THelpCategory& parent, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!StartsWithId(line, parent.Id())) continue;
        const auto fields = SplitHelpLine(line, 3);
        // A category listed again (its own ancestor, say) would never end the descent.
        if (FindCategory(IdOf(fields[1]))) continue;
        THelpCategory& child = parent.AddChild(IdOf(fields[1]), fields[2]);
        // Listed before the descent, so that a line further down naming this id again is
        // recognised and skipped.
        categories_.Add(child);
        LoadCategories(child, lines);
    }
}

void THelpManager::Load() {
    // Whatever holds plain pointers is emptied before the root frees the objects they point to.
    keywords_.clear();
    keywordsLoaded_ = false;
    categories_.Clear();
    topics_.Clear();
    root_.Clear();
    loaded_ = false;
    try {
        LoadCategories(root_, ReadHelpLines(folder_ + "/category"));
        const auto topicLines = ReadHelpLines(folder_ + "/topic");
        for (int i = 0; i < categories_.Count(); ++i) {
            THelpCategory& category = categories_.Item(i);
            for (const std::string& line : topicLines) {
                if (!StartsWithId(line, category.Id())) continue;
                const auto fields = SplitHelpLine(line, 3);
                topics_.Add(category.AddTopic(IdOf(fields[1]), fields[2]));
            }
        }
        version_ = ReadHelpFile(folder_ + "/version");
        // Reached once the three files have been read. A failure before this leaves the flag
        // false, though categories and topics read so far stay in the lists.
        loaded_ = topics_.Count() > 0 && categories_.Count() > 0;
    } catch (const std::exception&) {
        // Unloaded: the viewer offers to generate the files again.
    }
}

void THelpManager::LoadKeywords() {
    if (keywordsLoaded_) return;
    const auto keywordLines = ReadHelpLines(folder_ + "/keyword");
    const auto relationLines = ReadHelpLines(folder_ + "/relation");
    // Filled aside and moved in at the end: a file that is missing or malformed leaves the flag
    // false, so the next lookup tries again.
    std::vector<std::unique_ptr<THelpKeyword>> keywords;
    for (const std::string& line : keywordLines) {
        const auto fields = SplitHelpLine(line, 2);
        keywords.push_back(std::make_unique<THelpKeyword>(IdOf(fields[0]), fields[1]));
    }
    for (const auto& keyword : keywords) {
        for (const std::string& line : relationLines) {
            if (!StartsWithId(line, keyword->Id())) continue;
            const auto fields = SplitHelpLine(line, 2);
            // A relation to a topic that is not loaded is dropped, so Load has to come before the
            // first keyword lookup.
            if (THelpTopic* topic = FindTopic(IdOf(fields[1]))) keyword->Topics().Add(*topic);
        }
    }
    keywords_ = std::move(keywords);
    keywordsLoaded_ = true;
}

THelpCategory* THelpManager::FindCategory(std::string_view name) const {
    // When names repeat, the first one in load order wins.
    for (int i = 0; i < categories_.Count(); ++i)
        if (SameText(categories_.Item(i).Name(), name)) return &categories_.Item(i);
    return nullptr;
}

THelpCategory* THelpManager::FindCategory(int id) const {
    for (int i = 0; i < categories_.Count(); ++i)
        if (categories_.Item(i).Id() == id) return &categories_.Item(i);
    return nullptr;
}

THelpTopic* THelpManager::FindTopic(std::string_view name) const {
    for (int i = 0; i < topics_.Count(); ++i)
        if (SameText(topics_.Item(i).Name(), name)) return &topics_.Item(i);
    return nullptr;
}

THelpTopic* THelpManager::FindTopic(int id) const {
    for (int i = 0; i < topics_.Count(); ++i)
        if (topics_.Item(i).Id() == id) return &topics_.Item(i);
    return nullptr;
}

THelpKeyword* THelpManager::FindKeyword(std::string_view name) {
    LoadKeywords();
    for (const auto& keyword : keywords_)
        if (SameText(keyword->Name(), name)) return keyword.get();
    return nullptr;
}

THelpKeyword* THelpManager::FindKeyword(int id) {
    LoadKeywords();
    for (const auto& keyword : keywords_)
        if (keyword->Id() == id) return keyword.get();
    return nullptr;
}

int THelpManager::KeywordCount() {
    LoadKeywords();
    return static_cast<int>(keywords_.size());
}

THelpKeyword& THelpManager::Keyword(int index) {
    LoadKeywords();
    // An index outside the list, negative ones included, raises std::out_of_range.
    return *keywords_.at(index);
}

std::string THelpManager::TopicContent(const THelpTopic& topic) const {
    return ReadHelpFile(folder_ + "/topic_content/" + std::to_string(topic.Id()));
}

// Matches are added to what the list already holds. A text containing a blank matches nothing,
// since names are compared one word at a time.
void THelpManager::Search(std::string_view text, THelpTopics& topics) const {
    for (int i = 0; i < topics_.Count(); ++i) {
        const std::string& name = topics_.Item(i).Name();
        std::size_t start = 0;
        while (start <= name.size()) {
            std::size_t end = name.find(' ', start);
            if (end == std::string::npos) end = name.size();
            if (SameText(std::string_view(name).substr(start, end - start), text)) {
                topics.Add(topics_.Item(i));
                break;
            }
            // Steps past the blank: in "ALTER TABLE" the words start at 0 and 6, and the next
            // start, 12, exceeds the size of 11 and ends the loop.
            start = end + 1;
        }
    }
}

} // namespace app
