#include "parser/uSQLExpressions.h"

#include "core/uStringUtils.h"
#include "parser/uParser.h"
#include "parser/uSQLValues.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace parser {

namespace {

// The first tail of the round that matches at the iterator, or null.
TChainTail* MatchTail(TRule& round, TTokenIterator& iterator) {
    for (int i = 1; i < round.Count(); ++i) {
        if (iterator.Eof()) return nullptr;
        int saved = iterator.Position();
        TSymbol* matched = nullptr;
        if (round.MatchElement(i, iterator, matched)) {
            RTL_ASSERT_MSG(matched->Is<TChainTail>(), "A chain lists its operand, then its tails");
            return static_cast<TChainTail*>(matched);
        }
        iterator.SetPosition(saved);
    }
    return nullptr;
}

// Most operands end a chain: a plain value passes every level with no tail to try.
bool AnyTailMayStart(const TRule& rule, const TTokenIterator& iterator) {
    const uint64_t candidates = rule.Candidates(iterator);
    if (candidates != ~uint64_t{0}) return (candidates >> 1) != 0;
    for (int i = 1; i < rule.Count(); ++i)
        if (rule.MayStart(i, iterator)) return true;
    return false;
}

enum class TLevelKind : int8_t { Unknown, None, Chain, Prefix };

// Which class is a level, by class index (read and filled under the parse lock, as matching runs).
std::vector<TLevelKind> levelKinds;

[[gnu::noinline]] TLevelKind NoteLevelKind(const TSymbolClass& cls, size_t index) {
    if (index >= levelKinds.size()) levelKinds.resize(index + 1, TLevelKind::Unknown);
    levelKinds[index] = cls.InheritsFrom(TCustomChainExp::StaticClass())    ? TLevelKind::Chain
                        : cls.InheritsFrom(TCustomPrefixExp::StaticClass()) ? TLevelKind::Prefix
                                                                            : TLevelKind::None;
    return levelKinds[index];
}

// Asked of every operand: noted once per class.
TLevelKind LevelKind(const TSymbolClass& cls) {
    const size_t index = cls.Index();
    return index < levelKinds.size() && levelKinds[index] != TLevelKind::Unknown ? levelKinds[index]
                                                                                 : NoteLevelKind(cls, index);
}

bool IsLevel(const TSymbolClass& cls) {
    return LevelKind(cls) != TLevelKind::None;
}

// A level that holds just its operand, as a level below another is matched: the operand itself.
TSymbol* WithoutLevel(TSymbol* symbol) {
    if (!IsLevel(symbol->ClassType())) return symbol;
    const TSymbols& children = static_cast<TProduction*>(symbol)->Children();
    return children.Count() == 1 ? children[0] : symbol;
}

TSymbol* MatchChain(TProduction& owner, TRule& rule, TTokenIterator& iterator);
TSymbol* MatchTails(TProduction& owner, TRule& rule, TTokenIterator& iterator, TSymbol* left);
TSymbol* MatchPrefixes(TProduction& owner, TCustomPrefixExp& level, TRule& rule, TTokenIterator& iterator);

// A node of a chain, created for the production that matches the chain, holding the parts and ending
// where the last matched symbol ends. Strict parses leave out the levels that hold only an operand.
TProduction* NewNode(TProduction& owner, const TSymbolClass& cls, std::initializer_list<TSymbol*> parts,
                     const TSymbols& moreParts, const TSymbol& last) {
    // Straight to the class's constructor: a strict parse makes a node for every value.
    RTL_ASSERT(cls.Construct != nullptr);
    TSymbol* created = cls.Construct(cls, owner, true);
    RTL_ASSERT(created->Is<TProduction>());
    auto* node = static_cast<TProduction*>(created);
    const bool strict = !owner.GetGrammar()->Tolerant();
    node->ReserveChildren(static_cast<int>(parts.size()) + moreParts.Count());
    for (TSymbol* part : parts)
        node->AddChild(strict ? WithoutLevel(part) : part);
    for (TSymbol* part : moreParts)
        node->AddChild(strict ? WithoutLevel(part) : part);
    node->TSymbol::Assign(last);
    return node;
}

// A prefix operator and its operand.
TProduction* NewPrefixNode(TProduction& owner, const TSymbolClass& cls, std::initializer_list<TSymbol*> parts,
                           const TSymbol& operand) {
    return NewNode(owner, cls, parts, TSymbols(), operand);
}

// The levels an operand passes from a level down, for a strict parse at one kind of token: each
// level whose prefix operators may not start there holds just what the one below matched unless a
// tail follows it, so the walk goes straight to the first level that may add something of its own.
struct TDescent {
    // An operand a passed level requires may not start at the token.
    bool Fails = false;
    // The first level matched as such.
    const TSymbolClass* Landing = nullptr;
    // The chain levels passed, outermost first: their tails follow the landing level's match.
    std::vector<const TSymbolClass*> Passed;
    int Index = -1; // among the descents kept
};

// Descents by grammar class, top level and start key of the token; whether a passed level's tail may
// start, by descent and start key of the token after the operand. Read and filled under the parse
// lock, as matching runs.
struct TDescents {
    std::unordered_map<uint64_t, int> ByStart;
    std::deque<TDescent> Items; // they stay where they are while inner levels add more
    std::unordered_map<uint64_t, bool> TailsByStart;
};
TDescents descents;

TDescent Describe(TProduction& owner, const TSymbolClass& top, const TTokenIterator& iterator) {
    TGrammar& grammar = *owner.GetGrammar();
    TDescent descent;
    for (const TSymbolClass* cls = &top;;) {
        TProduction& level = grammar.Definer(*cls);
        TRule rule(owner, level);
        rule.Define();
        const bool prefix = LevelKind(*cls) == TLevelKind::Prefix;
        const int operand = prefix ? 1 : 0;
        const TSymbolClass* next = rule.ElementClass(operand);
        descent.Landing = cls;
        if (!next || !IsLevel(*next)) return descent;
        if (prefix) {
            if (!static_cast<TCustomPrefixExp&>(level).PassesLoneOperand() || rule.MayStart(0, iterator))
                return descent;
            if (!rule.MayStart(operand, iterator)) {
                descent.Fails = true;
                return descent;
            }
        } else {
            descent.Passed.push_back(cls);
        }
        cls = next;
    }
}

uint64_t StartKeyOf(uint64_t first, uint64_t second, int64_t start) {
    return first << 48 | second << 32 | static_cast<uint64_t>(start);
}

// The descent from the level at the iterator; null where it is not known for the token.
const TDescent* DescentAt(TProduction& owner, const TSymbolClass& top, const TTokenIterator& iterator) {
    TGrammar& grammar = *owner.GetGrammar();
    TToken* token = iterator.Peek();
    const int64_t start = token ? grammar.StartKey(*token) : -1;
    if (start < 0) return nullptr;
    const uint64_t key = StartKeyOf(grammar.ClassType().Index(), top.Index(), start);
    if (const auto found = descents.ByStart.find(key); found != descents.ByStart.end())
        return &descents.Items[found->second];
    TDescent descent = Describe(owner, top, iterator);
    // The start checks may have numbered the token's word meanwhile: kept only for a settled key.
    if (grammar.StartKey(*token) != start) return nullptr;
    descent.Index = static_cast<int>(descents.Items.size());
    descents.ByStart.emplace(key, descent.Index);
    return &descents.Items.emplace_back(std::move(descent));
}

// Whether a tail of a passed level may start at the iterator: where none may, the landing level's
// match is every passed level's.
bool AnyPassedTailMayStart(TProduction& owner, const TDescent& descent, const TTokenIterator& iterator) {
    if (descent.Passed.empty()) return false;
    TGrammar& grammar = *owner.GetGrammar();
    TToken* token = iterator.Peek();
    const int64_t start = token ? grammar.StartKey(*token) : -1;
    const uint64_t key = StartKeyOf(0, static_cast<uint64_t>(descent.Index), start);
    if (start >= 0)
        if (const auto found = descents.TailsByStart.find(key); found != descents.TailsByStart.end())
            return found->second;
    bool any = false;
    for (const TSymbolClass* cls : descent.Passed) {
        TRule rule(owner, grammar.Definer(*cls));
        rule.Define();
        any = any || AnyTailMayStart(rule, iterator);
    }
    if (start >= 0 && grammar.StartKey(*token) == start) descents.TailsByStart.emplace(key, any);
    return any;
}

// The tails of the passed levels after the landing level's match, innermost level first, as each
// level would have tried them after its operand.
TSymbol* MatchPassedTails(TProduction& owner, const TDescent& descent, TTokenIterator& iterator,
                          TSymbol* left) {
    if (!AnyPassedTailMayStart(owner, descent, iterator)) return left;
    TGrammar& grammar = *owner.GetGrammar();
    for (auto cls = descent.Passed.rbegin(); cls != descent.Passed.rend(); ++cls) {
        TRule rule(owner, grammar.Definer(**cls));
        rule.Define();
        left = MatchTails(owner, rule, iterator, left);
    }
    return left;
}

// The operand of a level: a level below is matched in place (no symbol of its own for each of the
// thirteen a plain value passes), except where the tree must show every level tried: tolerant
// parses and the cursor, which records each attempt.
bool MatchOperand(TProduction& owner, TRule& rule, int index, TTokenIterator& iterator, TSymbol*& matched) {
    const TSymbolClass* cls = rule.ElementClass(index);
    TGrammar& grammar = *owner.GetGrammar();
    const TLevelKind kind = cls ? LevelKind(*cls) : TLevelKind::None;
    if (kind == TLevelKind::None || grammar.Tolerant() || iterator.Eof() ||
        iterator.Current()->Is<TCursorToken>())
        return rule.MatchElement(index, iterator, matched);
    // A chain level starts as its operand, at the token where the level was checked already.
    if (index > 0 && !rule.MayStart(index, iterator)) return false;
    const TDescent* descent = DescentAt(owner, *cls, iterator);
    if (descent && descent->Fails) return false;
    const TSymbolClass& landing = descent ? *descent->Landing : *cls;
    TProduction& level = grammar.Definer(landing);
    TRule inner(owner, level);
    inner.Define();
    const TGrammar::TMark mark = grammar.Mark();
    matched = LevelKind(landing) == TLevelKind::Chain
                  ? MatchChain(owner, inner, iterator)
                  : MatchPrefixes(owner, static_cast<TCustomPrefixExp&>(level), inner, iterator);
    if (matched && descent) matched = MatchPassedTails(owner, *descent, iterator, matched);
    if (!matched) grammar.ReleaseSince(mark);
    return matched != nullptr;
}

// The operand, then tails while one matches: the outermost node, or the operand alone.
TSymbol* MatchChain(TProduction& owner, TRule& rule, TTokenIterator& iterator) {
    if (rule.Count() == 0 || iterator.Eof()) return nullptr;
    int start = iterator.Position();
    TSymbol* left = nullptr;
    if (!MatchOperand(owner, rule, 0, iterator, left)) {
        iterator.SetPosition(start);
        return nullptr;
    }
    return MatchTails(owner, rule, iterator, left);
}

// Tails of the level while one matches, each a node over what came before.
TSymbol* MatchTails(TProduction& owner, TRule& rule, TTokenIterator& iterator, TSymbol* left) {
    while (AnyTailMayStart(rule, iterator)) {
        // Fresh tails every round: a matched symbol is what the memo remembers for its token.
        TRule round(rule.Owner(), rule.Definer());
        round.Define();
        TChainTail* tail = MatchTail(round, iterator);
        if (!tail) break;
        left = NewNode(owner, tail->NodeClass(), {left}, tail->Children(), *tail);
    }
    return left;
}

// Any number of operators, then the operand: what the level composes of them.
TSymbol* MatchPrefixes(TProduction& owner, TCustomPrefixExp& level, TRule& rule, TTokenIterator& iterator) {
    RTL_ASSERT(rule.Count() == 2);
    std::vector<TSymbol*> operators;
    std::unique_ptr<TRule> round;
    TRule* current = &rule;
    TSymbol* matched = nullptr;
    for (;;) {
        if (iterator.Eof()) return nullptr;
        int saved = iterator.Position();
        if (!current->MatchElement(0, iterator, matched)) {
            iterator.SetPosition(saved);
            break;
        }
        operators.push_back(matched);
        round = std::make_unique<TRule>(rule.Owner(), rule.Definer());
        round->Define();
        current = round.get();
    }
    if (iterator.Eof()) return nullptr;
    int saved = iterator.Position();
    if (!MatchOperand(owner, *current, 1, iterator, matched)) {
        iterator.SetPosition(saved);
        return nullptr;
    }
    return level.ComposePrefixes(owner, operators, matched);
}

class TLeftChainStrategy : public TProductionMatchingStrategy {
public:
    TStartShape StartShape() const override { return TStartShape::Leading; }
    bool Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const override {
        TSymbol* chain = MatchChain(owner, rule, iterator);
        if (chain) owner.AddChild(chain);
        return chain != nullptr;
    }
};

class TPrefixStrategy : public TProductionMatchingStrategy {
public:
    // Operators, then the operand: either may come first.
    TStartShape StartShape() const override { return TStartShape::Choice; }
    bool Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const override {
        RTL_ASSERT(owner.Is<TCustomPrefixExp>());
        TSymbol* composed = MatchPrefixes(owner, static_cast<TCustomPrefixExp&>(owner), rule, iterator);
        // The level that is the node of its operators holds them itself.
        if (composed && composed != &owner) owner.AddChild(composed);
        return composed != nullptr;
    }
};

bool ChildTextIs(const TProduction& production, int index, std::string_view text) {
    return index < production.Children().Count() &&
           core::SameText(GetSymbolText(*production.Children()[index]), text);
}

} // namespace

// ---- machinery

const TProductionMatchingStrategy& TCustomChainExp::StrategyClass() const {
    static const TLeftChainStrategy strategy;
    return strategy;
}

const TProductionMatchingStrategy& TCustomPrefixExp::StrategyClass() const {
    static const TPrefixStrategy strategy;
    return strategy;
}

// ---- levels

void TExpression::DefineRule(TRule& rule) {
    rule.Add<TXORExp>().Add<TOrTail>();
}

void TXORExp::DefineRule(TRule& rule) {
    rule.Add<TAndExp>().Add<TXORTail>();
}

void TAndExp::DefineRule(TRule& rule) {
    rule.Add<TNotExp>().Add<TAndTail>();
}

void TNotExp::DefineRule(TRule& rule) {
    rule.Add(Builder().NotOperatorClass()).Add<TPredExp>();
}

TSymbol* TNotExp::ComposePrefixes(TProduction& owner, const std::vector<TSymbol*>& operators,
                                  TSymbol* operand) {
    if (operators.empty()) return operand;
    TSymbol* inner = operand;
    for (size_t i = operators.size() - 1; i > 0; --i)
        inner = NewPrefixNode(owner, StaticClass(), {operators[i], inner}, *operand);
    // A level matched as a symbol of its own is the outermost node itself.
    if (&owner != this) return NewPrefixNode(owner, StaticClass(), {operators[0], inner}, *operand);
    AddChild(operators[0]);
    AddChild(inner);
    return this;
}

void TPredExp::DefineRule(TRule& rule) {
    rule.Add<TPredicateExp>().Add<TIsTail>().Add<TDistinctTail>().Add<TComparisonTail>();
}

void TPredicateExp::DefineRule(TRule& rule) {
    rule.Add<TBitExp>().Add<TInTail>().Add<TBetweenTail>().Add<TLikeTail>().Add<TRegexpTail>();
}

void TBitExp::DefineRule(TRule& rule) {
    rule.Add<TBitAndExp>().Add<TBitOrTail>();
}

void TBitAndExp::DefineRule(TRule& rule) {
    rule.Add<TBitShiftExp>().Add<TBitAndTail>();
}

void TBitShiftExp::DefineRule(TRule& rule) {
    rule.Add<TAddExp>().Add<TBitShiftTail>();
}

void TAddExp::DefineRule(TRule& rule) {
    // The interval first: in the MySQL dialect an interval is also a value, but "d + INTERVAL 1 DAY"
    // is date arithmetic.
    rule.Add(Builder().MultExpClass()).Add<TDateTimeIntervalTail>().Add<TAddTail>();
}

void TMultExp::DefineRule(TRule& rule) {
    rule.Add<TBitXorExp>().Add<TMultTail>();
}

void TBitXorExp::DefineRule(TRule& rule) {
    rule.Add<TPriorExp>().Add<TBitXorTail>();
}

void TPriorExp::DefineRule(TRule& rule) {
    rule.ConstOr("- + ~ !").Add(Builder().ValueClass());
}

TSymbol* TPriorExp::ComposePrefixes(TProduction& owner, const std::vector<TSymbol*>& operators,
                                    TSymbol* operand) {
    // A value without a sign is a TNegateExp with one child, as the compilers expect.
    TSymbol* inner =
        operators.empty() ? NewPrefixNode(owner, TNegateExp::StaticClass(), {operand}, *operand) : operand;
    for (size_t i = operators.size(); i-- > 0;) {
        // The word choice holds the sign itself.
        TSymbol* sign = static_cast<TProduction*>(operators[i])->Children()[0];
        std::string text = GetSymbolText(*sign);
        const TSymbolClass& cls = text == "-"   ? TNegateExp::StaticClass()
                                  : text == "+" ? TPositiveExp::StaticClass()
                                  : text == "~" ? TBitUnaryExp::StaticClass()
                                                : TNotExp::StaticClass();
        inner = NewPrefixNode(owner, cls, {sign, inner}, *operand);
    }
    return inner;
}

// ---- tails

void TOrTail::DefineRule(TRule& rule) {
    rule.Add(Builder().OrOperatorClass()).Add<TXORExp>();
}

void TXORTail::DefineRule(TRule& rule) {
    rule.Reserved("XOR").Add<TAndExp>();
}

void TAndTail::DefineRule(TRule& rule) {
    rule.Add(Builder().AndOperatorClass()).Add<TNotExp>();
}

void TIsTail::DefineRule(TRule& rule) {
    rule.Reserved("IS").Reserved("NOT", kOptional).Add<TgrmIsOperator>();
}

void TDistinctTail::DefineRule(TRule& rule) {
    rule.Reserved("IS").Reserved("DISTINCT").Reserved("FROM").Add<TPredicateExp>();
}

void TComparisonTail::DefineRule(TRule& rule) {
    rule.Add(Builder().ComparisonOperatorClass()).Add<TPredicateExp>();
}

void TInTail::DefineRule(TRule& rule) {
    rule.Reserved("NOT", kOptional).Reserved("IN").Add(Builder().TupleClass());
}

void TBetweenTail::DefineRule(TRule& rule) {
    rule.Reserved("NOT", kOptional)
        .Reserved("BETWEEN")
        .Add<TPredicateExp>()
        .Reserved("AND")
        .Add<TPredicateExp>();
}

void TLikeTail::DefineRule(TRule& rule) {
    rule.Reserved("NOT", kOptional)
        .Add(Builder().StringMatchOperatorClass())
        .Add<TLikeOperand>()
        .Add<TEscape>(kOptional);
}

void TRegexpTail::DefineRule(TRule& rule) {
    rule.Const("NOT", kOptional).Add<TgrmRegexpOperator>().Add<TBitExp>();
}

void TBitOrTail::DefineRule(TRule& rule) {
    rule.Add(Builder().BitBinaryOperatorClass()).Add<TBitAndExp>();
}

void TBitAndTail::DefineRule(TRule& rule) {
    rule.Add<TBitAndOperator>().Add<TBitShiftExp>();
}

void TBitShiftTail::DefineRule(TRule& rule) {
    rule.Add<TBitShiftOperator>().Add<TAddExp>();
}

void TDateTimeIntervalTail::DefineRule(TRule& rule) {
    rule.Add(Builder().AddBinaryOperatorClass()).Add<TgrmDateTimeInterval>();
}

void TAddTail::DefineRule(TRule& rule) {
    rule.Add(Builder().AddBinaryOperatorClass()).Add(Builder().MultExpClass());
}

void TMultTail::DefineRule(TRule& rule) {
    rule.Add(Builder().MultBinaryOperatorClass()).Add<TBitXorExp>();
}

void TBitXorTail::DefineRule(TRule& rule) {
    rule.Add<TBitXorOperator>().Add<TPriorExp>();
}

// ---- accessors of the nodes

bool TIsExp::IsNegated() const {
    return ChildTextIs(*this, 2, "NOT");
}

TTuple* TInExp::GetTuple() const {
    return Children().Find<TTuple>();
}

TExpressionList* TInExp::GetValues() const {
    TTuple* tuple = GetTuple();
    return tuple ? tuple->GetExpressionList() : nullptr;
}

bool TInExp::IsExpressionTuple() const {
    TTuple* tuple = GetTuple();
    return tuple && tuple->IsExpressionTuple();
}

bool TInExp::IsNegated() const {
    return ChildTextIs(*this, 1, "NOT");
}

// ---- operators and parts

void TOrOperator::DefineRule(TRule& rule) {
    rule.Reserved("OR").Const("||");
}

void TAndOperator::DefineRule(TRule& rule) {
    rule.Reserved("AND").Const("&&");
}

void TNotOperator::DefineRule(TRule& rule) {
    rule.Reserved("NOT");
}

void TBitBinaryOperator::DefineRule(TRule& rule) {
    rule.Const("|");
}

void TBitAndOperator::DefineRule(TRule& rule) {
    rule.Const("&");
}

void TBitShiftOperator::DefineRule(TRule& rule) {
    rule.Const("<<").Const(">>");
}

void TBitXorOperator::DefineRule(TRule& rule) {
    rule.Const("^");
}

void TAddBinaryOperator::DefineRule(TRule& rule) {
    rule.Const("+").Const("-");
}

void TMultBinaryOperator::DefineRule(TRule& rule) {
    rule.Const("*").Const("/").Reserved("DIV").Const("%").Reserved("MOD");
}

void TComparsionOperator::DefineRule(TRule& rule) {
    rule.Const("==").Const("=").Const("<>").Const("!=").Const(">").Const("<").Const(">=").Const("<=");
}

void TgrmIsOperator::DefineRule(TRule& rule) {
    rule.Reserved("NULL").Reserved("TRUE").Reserved("FALSE").Reserved("UNKNOWN");
}

void TgrmRegexpOperator::DefineRule(TRule& rule) {
    rule.Const("REGEXP").Const("RLIKE");
}

void TStandardStringMatchOperator::DefineRule(TRule& rule) {
    rule.Add<TLikeOperator>();
}

void TLikeOperator::DefineRule(TRule& rule) {
    rule.Reserved("NOT", kOptional).Reserved("LIKE");
}

void TLikeOperand::DefineRule(TRule& rule) {
    rule.Add<TBitExp>();
}

void TEscape::DefineRule(TRule& rule) {
    rule.Reserved("ESCAPE").Add<TLikeOperand>();
}

void TgrmAssignationExpression::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>().Const(":=").Add<TExpression>();
}

std::string TgrmAssignationExpression::GetName() const {
    return GetSymbolText(*Children()[0]);
}

void TgrmDateTimeInterval::DefineRule(TRule& rule) {
    rule.Reserved("INTERVAL").Add(Builder().ExpressionClass()).Add<TgrmDateTimeIntervalUnit>();
}

void TgrmDateTimeIntervalUnit::DefineRule(TRule& rule) {
    for (const char* unit : {"MICROSECOND",
                             "SECOND",
                             "MINUTE",
                             "HOUR",
                             "DAY",
                             "WEEK",
                             "MONTH",
                             "QUARTER",
                             "YEAR",
                             "SECOND_MICROSECOND",
                             "MINUTE_MICROSECOND",
                             "MINUTE_SECOND",
                             "HOUR_MICROSECOND",
                             "HOUR_SECOND",
                             "HOUR_MINUTE",
                             "DAY_MICROSECOND",
                             "DAY_SECOND",
                             "DAY_MINUTE",
                             "DAY_HOUR",
                             "YEAR_MONTH"})
        rule.Const(unit);
}

} // namespace parser
