#include "engine/server/uColumnOrigins.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/server/uDBAExpressions.h"
#include "parser/uParser.h"
#include "parser/uSQLProductionVisitor.h"
#include "parser/uSQLQueries.h"
#include "platform/rtl/StringList.h"

namespace engine {

namespace {

// Derived tables nest and join, and a common table may read itself: the walk of an item takes no
// more steps than this.
constexpr int kMostSteps = 64;

// A common table in view: its name, its query and the column names its list gives, if any.
struct TCommonTable {
    std::string name;
    parser::TSymbol* query = nullptr;
    std::vector<std::string> columns;
};
using TCommonTables = std::vector<TCommonTable>;

// What a FROM clause reads: a table or view by its name, or the query of a derived or common table.
struct TReadSource {
    // What a qualified column names it by: its alias, else its name without the schema.
    std::string name;
    // As written; empty for a query.
    std::string table;
    parser::TSymbol* query = nullptr;
    const std::vector<std::string>* columns = nullptr;
};

// An item of a select head.
struct THeadItem {
    // The column it names alone, and the qualifier written before it (empty where none); an empty
    // column for an expression.
    std::string qualifier;
    std::string column;
    // `*` or `t.*`.
    bool all = false;
    // Its name in the query's result: its alias, else its column's.
    std::string name;
};

// The parts of a name written with dots, each unquoted; none for a text that is no name, a number
// or a session variable among them.
std::optional<std::vector<std::string>> NameParts(std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t i = 0;;) {
        std::string part;
        const std::size_t length = NamePartAt(text, i, part);
        if (part.empty() || (text[i] != '`' && std::isdigit(static_cast<unsigned char>(part.front()))))
            return std::nullopt;
        parts.push_back(std::move(part));
        i += length;
        if (i == text.size()) return parts;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
}

// An alias as written: a name, quoted or not, or a string.
std::string UnquotedAlias(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front()) {
        std::string alias;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == '\\' || (text[i] == text.front() && text[i + 1] == text.front())) ++i;
            alias += text[i];
        }
        return alias;
    }
    const auto parts = NameParts(text);
    return parts && parts->size() == 1 ? parts->front() : std::string(text);
}

// The names of a common table's column list, "(a, b)".
std::vector<std::string> ListedNames(std::string_view list) {
    std::vector<std::string> names;
    if (list.size() < 2) return names;
    std::string name;
    bool quoted = false;
    for (char c : list.substr(1, list.size() - 2)) {
        if (c == '`') quoted = !quoted;
        if (c == ',' && !quoted) {
            names.push_back(UnquotedAlias(rtl::Trim(name)));
            name.clear();
        } else {
            name += c;
        }
    }
    names.push_back(UnquotedAlias(rtl::Trim(name)));
    return names;
}

void AddCommonTables(const parser::TProduction& production, TCommonTables& commons) {
    for (parser::TSymbol* child : production.Children()) {
        if (const auto* common = dynamic_cast<const parser::TCommonTable*>(child)) {
            const auto* columns = common->Children().Find<parser::TCommonTableColumns>();
            commons.push_back({UnquotedAlias(common->GetName()),
                               common->Children().Find<parser::TSubSelectStatement>(),
                               columns ? ListedNames(SourceTextOf(*columns)) : std::vector<std::string>()});
        } else if (child->Is<parser::TCommonTableList>()) {
            AddCommonTables(static_cast<const parser::TProduction&>(*child), commons);
        }
    }
}

bool HasTokens(const parser::TSymbol* symbol) {
    return symbol && parser::ParserFactory().FirstToken(symbol) != nullptr;
}

// The select head of a query that has one, with the common tables its WITH adds to `commons`.
parser::TProduction* SoleHead(parser::TSymbol& query, TCommonTables& commons) {
    auto* select = dynamic_cast<parser::TProduction*>(&query);
    if (select && !select->Is<parser::TSelectStatement>())
        select = parser::FindChildSymbol<parser::TSelectStatement>(*select);
    if (!select) return nullptr;
    if (const auto* with = select->Children().Find<parser::TWithClause>())
        if (const auto* list = with->Children().Find<parser::TCommonTableList>())
            AddCommonTables(*list, commons);
    const auto* chain = select->Children().Find<parser::TUnionChain>();
    if (!chain || HasTokens(chain->Children().Find<parser::TUnionChainTail>())) return nullptr;
    const auto* sub = chain->Children().Find<parser::TUnionSubSelect>();
    return sub ? sub->Children().Find<parser::TSelectStatementHead>() : nullptr;
}

THeadItem HeadItemOf(const parser::TProduction& item) {
    THeadItem read;
    const auto* form =
        item.Children().IsEmpty() ? nullptr : dynamic_cast<const parser::TProduction*>(item.Children()[0]);
    if (!form) {
        read.all = true;
        return read;
    }
    const auto* source = form->Children().Find<parser::TColumnSource>();
    std::string text = source ? SourceTextOf(*source) : std::string();
    if (text == "*" || text.ends_with(".*")) {
        read.all = true;
        text.resize(text.size() > 1 ? text.size() - 2 : 0);
    }
    const auto parts = NameParts(text);
    if (parts && parts->size() <= 3) {
        read.column = read.all ? std::string() : parts->back();
        if (parts->size() > (read.all ? 0U : 1U))
            read.qualifier = (*parts)[parts->size() - (read.all ? 1 : 2)];
    }
    std::string alias;
    if (form->Is<parser::TColumnItem_Sub_1>()) {
        if (const auto* aliasOpt = form->Children().Find<parser::TAliasIdOpt>()) alias = aliasOpt->GetAlias();
    } else if (form->Children().Count() > 1) {
        alias = SourceTextOf(*form->Children()[form->Children().Count() - 1]);
    }
    read.name = alias.empty() ? read.column : UnquotedAlias(alias);
    return read;
}

// The items of a select head, each whole: the items of their subqueries are their own.
class THeadItemFinder : public parser::TSQLProductionVisitor {
public:
    void VisitColumnItem(parser::TSQLProduction* production) override {
        items.push_back(HeadItemOf(*production));
    }
    std::vector<THeadItem> items;
};

std::vector<THeadItem> HeadItems(const parser::TProduction& head) {
    THeadItemFinder finder;
    if (auto* columns = head.Children().Find<parser::TColumns>())
        if (auto* list = columns->Children().Find<parser::TColumnList>()) list->Accept(finder);
    return std::move(finder.items);
}

// What a FROM clause reads: a join condition's subquery reads for itself.
class TReadSourceFinder : public parser::TSQLProductionVisitor {
public:
    explicit TReadSourceFinder(const TCommonTables& commons) : commons_(commons) {}

    void VisitTableFactor_01(parser::TSQLProduction* production) override {
        const auto& factor = static_cast<const parser::TTableFactor_01&>(*production);
        const std::string written = factor.GetTableName();
        const auto parts = NameParts(written);
        if (!parts) return;
        const std::string alias = UnquotedAlias(factor.GetAlias());
        const std::string& name = alias.empty() ? parts->back() : alias;
        // The nearest common table of the name stands for it.
        if (parts->size() == 1)
            for (auto common = commons_.rbegin(); common != commons_.rend(); ++common)
                if (common->query && core::SameText(common->name, parts->front()))
                    return sources.push_back({name, {}, common->query, &common->columns});
        sources.push_back({name, written});
    }
    void VisitTableFactor_04(parser::TSQLProduction* production) override {
        const auto& factor = static_cast<const parser::TTableFactor_04&>(*production);
        if (auto* query = factor.Children().Find<parser::TSubSelectStatement>())
            sources.push_back({UnquotedAlias(factor.GetAlias()), {}, query});
    }
    void VisitSubSelectStatement(parser::TSQLProduction*) override {}

    std::vector<TReadSource> sources;

private:
    const TCommonTables& commons_;
};

void AddOrigin(std::vector<TColumnOrigin>& origins, TColumnOrigin origin) {
    if (std::ranges::none_of(origins, [&](const TColumnOrigin& known) {
            return known.Table == origin.Table && core::SameText(known.Column, origin.Column);
        }))
        origins.push_back(std::move(origin));
}

// What the head's FROM clause reads.
std::vector<TReadSource> ReadSources(parser::TProduction& head, const TCommonTables& commons) {
    TReadSourceFinder finder(commons);
    if (auto* from = head.Children().Find<parser::TFromClause>()) from->Accept(finder);
    return std::move(finder.sources);
}

// Adds the columns of tables that `qualifier`.`column` may be among what a FROM clause reads.
void AddOrigins(const std::vector<TReadSource>& sources, const TCommonTables& commons,
                const std::string& qualifier, const std::string& column, int& steps,
                std::vector<TColumnOrigin>& origins) {
    if (--steps < 0) return;
    for (const TReadSource& source : sources) {
        if (!qualifier.empty() && !core::SameText(source.name, qualifier)) continue;
        if (!source.table.empty()) {
            AddOrigin(origins, {source.table, column});
            continue;
        }
        TCommonTables inner = commons;
        parser::TProduction* sub = SoleHead(*source.query, inner);
        if (!sub) continue;
        const std::vector<THeadItem> items = HeadItems(*sub);
        const std::vector<TReadSource> subSources = ReadSources(*sub, inner);
        // A common table's own column names go by position.
        if (source.columns && !source.columns->empty()) {
            const auto named = std::ranges::find_if(
                *source.columns, [&](const std::string& name) { return core::SameText(name, column); });
            const auto position = static_cast<std::size_t>(named - source.columns->begin());
            if (position < items.size() && !items[position].column.empty())
                AddOrigins(subSources, inner, items[position].qualifier, items[position].column, steps,
                           origins);
            continue;
        }
        for (const THeadItem& item : items) {
            if (item.all) {
                AddOrigins(subSources, inner, item.qualifier, column, steps, origins);
            } else if (core::SameText(item.name, column)) {
                if (!item.column.empty())
                    AddOrigins(subSources, inner, item.qualifier, item.column, steps, origins);
                break;
            }
        }
    }
}

} // namespace

std::vector<std::vector<TColumnOrigin>> ItemColumnOrigins(parser::TSymbol& query) {
    TCommonTables commons;
    parser::TProduction* head = SoleHead(query, commons);
    if (!head) return {};
    const std::vector<THeadItem> items = HeadItems(*head);
    const std::vector<TReadSource> sources = ReadSources(*head, commons);
    std::vector<std::vector<TColumnOrigin>> origins(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].all) {
            if (int steps = kMostSteps; !items[i].column.empty())
                AddOrigins(sources, commons, items[i].qualifier, items[i].column, steps, origins[i]);
            continue;
        }
        // A join's `*` puts the columns a USING or NATURAL join shares first.
        const auto star = std::ranges::find_if(sources, [&](const TReadSource& source) {
            return items[i].qualifier.empty() ? sources.size() == 1
                                              : core::SameText(source.name, items[i].qualifier);
        });
        if (star == sources.end() || star->table.empty()) return {};
        origins[i].push_back({star->table, {}});
    }
    return origins;
}

} // namespace engine
