// Finds the local variables an SQL statement uses and writes its server-side text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/uStatements.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uDBAStatements.h"
#include "engine/server/uDeclaredLocals.h"
#include "parser/uSQLProductionVisitor.h"

namespace engine {

class TDBAProgram;

// Whether the identifier is the count of a LIMIT or OFFSET.
bool IsLimitCount(const parser::TIdentifierTerminal& terminal);

// A walk of a tree for the names of the block's mirrored locals (and, where asked, the statement
// counts ROW_COUNT and FOUND_ROWS) that enters only the subtrees whose tokens hold such a name: the
// others can change nothing, and a large routine's tree does not fit the cache. A child's tokens
// run from where its previous sibling's match ended to where its own did, so the names are found
// in the tokens first, without a look at the tree.
class TMirroredNameVisitor : public parser::TSQLProductionVisitor {
public:
    // Visits the symbol and what it holds, as far as names are found.
    void Walk(parser::TSymbol& symbol);
    void VisitProduction(parser::TProduction* production) override;

protected:
    // The block must outlive the visitor.
    TMirroredNameVisitor(const IBlock& block, bool statementCounts)
        : block_(block), statementCounts_(statementCounts) {}

    const IBlock& Block() const { return block_; }
    // Whether the last walk found a name in the tokens.
    bool FoundNames() const { return !names_.empty(); }

private:
    bool IsName(std::string_view text) const;
    // Whether a name's token lies in [from, to).
    bool HoldsName(int from, int to) const;

    const IBlock& block_;
    bool statementCounts_;
    // A visitor lives for one statement, which names few locals: their indexes fit in here, and only
    // a longer list costs an allocation.
    std::array<int, 32> fewNames_;
    std::pmr::monotonic_buffer_resource namesResource_{fewNames_.data(), sizeof(fewNames_)};
    // The indexes of the names' tokens, in order.
    std::pmr::vector<int> names_{&namesResource_};
    // Off where there is no range to go by: then every subtree is entered.
    bool pruning_ = false;
    // The first token of the production whose children are walked next.
    int from_ = 0;
};

// Whether a token of the symbol names one of the block's mirrored locals, wherever the grammar put
// it: in text taken as it stands, no local can be renamed for the server.
bool NamesMirroredLocal(parser::TSymbol& symbol, const IBlock& block);

// Finds the names in a parse tree that refer to mirrored local variables and renames their tokens,
// in the tree itself, to the variables' session variable names, so that the tree's source text is
// what the server runs. A reference is a bare name in an expression, a SET target or an INTO
// target; a qualified name, an UPDATE ... SET column, an INSERT column and the argument of VALUES()
// are the server's. Names the block does not declare as mirrored variables stay as written.
// A read becomes a CAST of the session variable to the declared type where CAST has that type, so
// that the server derives the same types from it; CALL arguments stay bare, as OUT arguments must,
// and so do the texts and values of PREPARE and EXECUTE, where the server takes a user variable. A
// select list item that reads a local is named as the server names it, by its text as written.
// Walk runs it.
class TLocalVariableFinder : public TMirroredNameVisitor {
public:
    // Each variable found is added to `variables` once. With `limitParameters`, a variable that
    // gives a LIMIT or OFFSET count becomes a "?" placeholder and is added there in placeholder
    // order, because the server takes no user variable in LIMIT; without it, it is renamed too.
    // `targets` gets the variables the statement may write: INTO and SET targets. The block must
    // outlive the finder.
    TLocalVariableFinder(TDBAVariables& variables, const IBlock& block,
                         TDBAVariables* limitParameters = nullptr, TDBAProgram* program = nullptr,
                         TDBAVariables* targets = nullptr);

    void VisitIdentifierTerminal(parser::TIdentifierTerminal* terminal) override;
    // With a program, ROW_COUNT() and FOUND_ROWS() become the session names of its mirrors of them.
    void VisitFunction(parser::TSQLProduction* production) override;
    void VisitColumnItem(parser::TSQLProduction* production) override;
    void VisitGrmDishonestStatement(parser::TSQLProduction* production) override;
    void VisitRoutineCallStatement(parser::TSQLProduction* production) override;
    void VisitGrmPreparedStatementCommand(parser::TSQLProduction* production) override;

    // The ENUM and SET locals read, renamed to their names in a block that declares them.
    const TDBAVariables& Declared() const { return declared_; }
    // Renames the LIMIT and OFFSET placeholders to the block's locals of their counts, empties the
    // limit parameters and returns their variables, once each.
    TDBAVariables DeclareCounts();

private:
    // Visits the production with its reads renamed to the bare session names.
    void VisitWithBareNames(parser::TSQLProduction* production);
    // Whether the token, a read of the variable, is a number that the server hands a JSON
    // constructor as its text: a routine's variable alone as an argument of JSON_OBJECT, JSON_ARRAY
    // or their aggregates is converted to the function's character set, which makes it a string.
    bool IsQuotedNumber(const parser::TToken& token, const TDBAVariable& variable) const;

    TDBAVariables& variables_;
    TDBAVariables* limitParameters_;
    TDBAProgram* program_;
    TDBAVariables* targets_;
    // How many references were renamed so far.
    int renamed_ = 0;
    bool bareNames_ = false;
    TDBAVariables declared_{false};
    // The placeholders, in the limit parameters' order.
    std::vector<parser::TToken*> countTokens_;
    // The tokens of the JSON constructors' arguments that are a name alone.
    std::vector<const parser::TToken*> quotedNumbers_;
};

// The source text of a statement or expression as the server must receive it, comments and line
// breaks kept: mirrored local variables renamed to their session names and collected into the list
// (without a block nothing is renamed). Where a LIMIT or OFFSET count is a local variable and
// `limitAsParameter` is set, the text is run as a prepared statement with the count as its
// parameter: EXECUTE IMMEDIATE '...' USING @name. With a program, the statement counts a routine
// reads are its mirrors of them; `targets`, where given, gets the variables the statement may write.
// An ENUM or SET local read goes as a local of a block that declares it (see ReadsAsDeclared),
// the text inside the block, its LIMIT counts locals of the block too; where `declaring` is given,
// it receives the block's locals and the text is the statement alone (see InDeclaringBlock).
std::string ServerSideText(parser::TSymbol& symbol, const std::shared_ptr<IBlock>& block,
                           TDBAVariables& variables, bool limitAsParameter, TDBAProgram* program = nullptr,
                           TDBAVariables* targets = nullptr, TDeclaringBlock* declaring = nullptr);

// The tokens of the symbol's terminals, in order.
template <class TAction>
void ForEachToken(parser::TSymbol& symbol, const TAction& action) {
    if (auto* terminal = dynamic_cast<parser::TTerminal*>(&symbol)) {
        if (terminal->Token()) action(*terminal->Token());
    } else if (auto* production = dynamic_cast<parser::TProduction*>(&symbol)) {
        for (parser::TSymbol* child : production->Children())
            ForEachToken(*child, action);
    }
}

} // namespace engine
