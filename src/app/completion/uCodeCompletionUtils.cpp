/*
 * Turns SQL text and a caret position into facts for completion: what may stand at the caret,
 * which tables the surrounding queries read, and which names a routine declares before it. Each
 * path tokenizes and matches tolerantly under the shared parse lock, then walks the result with a
 * visitor. For the caret context a cursor token is placed between tokenizing and matching; it
 * collects the symbols tried there, which are then expanded through their grammar rules. Local
 * names use a reduced grammar that reads declarations and takes other statements whole. SqlName
 * decides when a name needs backquotes.
 */
#include "app/completion/uCodeCompletionUtils.h"

#include "app/completion/uCodeCompletionItem.h"
#include "core/uIdentifierManager.h"
#include "core/uStringUtils.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uMySqlStatements.h"
#include "parser/uParser.h"
#include "parser/uSQLDataChange.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLRoutines.h"
#include "parser/uSQLStatements.h"
#include "parser/uSQLValues.h"
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace app {

using namespace parser;

namespace {

// Searched linearly, so the order is free, but the size must equal the number of entries: with too
// few, the rest would be empty texts and an empty token would count as an operator.
constexpr std::array<std::string_view, 38> kOperatorTexts{
    "&",  ";",  ":",  "=",  "<",  ">",  "(",  ")", "[",  "]", "!",  ",", ".",
    "+",  "-",  "*",  "/",  "\\", "|",  "~",  "`", "\"", "'", ":=", "%", "<=>",
    "==", "<>", "!=", ">=", "<=", "<<", ">>", "^", "#",  "&", "&&", "||"};

// The words the server reserves, beyond those of the statement grammar, in upper case and order.
constexpr std::string_view kServerReservedWords[] = {"ACCESSIBLE",
                                                     "ADD",
                                                     "ALL",
                                                     "ALTER",
                                                     "ANALYZE",
                                                     "AND",
                                                     "AS",
                                                     "ASC",
                                                     "ASENSITIVE",
                                                     "BEFORE",
                                                     "BETWEEN",
                                                     "BIGINT",
                                                     "BINARY",
                                                     "BLOB",
                                                     "BOTH",
                                                     "BY",
                                                     "CALL",
                                                     "CASCADE",
                                                     "CASE",
                                                     "CHANGE",
                                                     "CHAR",
                                                     "CHARACTER",
                                                     "CHECK",
                                                     "COLLATE",
                                                     "COLUMN",
                                                     "CONDITION",
                                                     "CONSTRAINT",
                                                     "CONTINUE",
                                                     "CONVERT",
                                                     "CREATE",
                                                     "CROSS",
                                                     "CURRENT_DATE",
                                                     "CURRENT_TIME",
                                                     "CURRENT_TIMESTAMP",
                                                     "CURRENT_USER",
                                                     "CURSOR",
                                                     "DATABASE",
                                                     "DATABASES",
                                                     "DAY_HOUR",
                                                     "DAY_MICROSECOND",
                                                     "DAY_MINUTE",
                                                     "DAY_SECOND",
                                                     "DEC",
                                                     "DECIMAL",
                                                     "DECLARE",
                                                     "DEFAULT",
                                                     "DELAYED",
                                                     "DELETE",
                                                     "DESC",
                                                     "DESCRIBE",
                                                     "DETERMINISTIC",
                                                     "DISTINCT",
                                                     "DISTINCTROW",
                                                     "DIV",
                                                     "DOUBLE",
                                                     "DROP",
                                                     "DUAL",
                                                     "EACH",
                                                     "ELSE",
                                                     "ELSEIF",
                                                     "ENCLOSED",
                                                     "ESCAPED",
                                                     "EXCEPT",
                                                     "EXISTS",
                                                     "EXIT",
                                                     "EXPLAIN",
                                                     "FALSE",
                                                     "FETCH",
                                                     "FLOAT",
                                                     "FLOAT4",
                                                     "FLOAT8",
                                                     "FOR",
                                                     "FORCE",
                                                     "FOREIGN",
                                                     "FROM",
                                                     "FULLTEXT",
                                                     "GENERATED",
                                                     "GET",
                                                     "GRANT",
                                                     "GROUP",
                                                     "HAVING",
                                                     "HIGH_PRIORITY",
                                                     "HOUR_MICROSECOND",
                                                     "HOUR_MINUTE",
                                                     "HOUR_SECOND",
                                                     "IF",
                                                     "IGNORE",
                                                     "IN",
                                                     "INDEX",
                                                     "INFILE",
                                                     "INNER",
                                                     "INOUT",
                                                     "INSENSITIVE",
                                                     "INSERT",
                                                     "INT",
                                                     "INT1",
                                                     "INT2",
                                                     "INT3",
                                                     "INT4",
                                                     "INT8",
                                                     "INTEGER",
                                                     "INTERSECT",
                                                     "INTERVAL",
                                                     "INTO",
                                                     "IS",
                                                     "ITERATE",
                                                     "JOIN",
                                                     "KEY",
                                                     "KEYS",
                                                     "KILL",
                                                     "LEADING",
                                                     "LEAVE",
                                                     "LEFT",
                                                     "LIKE",
                                                     "LIMIT",
                                                     "LINEAR",
                                                     "LINES",
                                                     "LOAD",
                                                     "LOCALTIME",
                                                     "LOCALTIMESTAMP",
                                                     "LOCK",
                                                     "LONG",
                                                     "LONGBLOB",
                                                     "LONGTEXT",
                                                     "LOOP",
                                                     "LOW_PRIORITY",
                                                     "MATCH",
                                                     "MAXVALUE",
                                                     "MEDIUMBLOB",
                                                     "MEDIUMINT",
                                                     "MEDIUMTEXT",
                                                     "MIDDLEINT",
                                                     "MINUTE_MICROSECOND",
                                                     "MINUTE_SECOND",
                                                     "MOD",
                                                     "MODIFIES",
                                                     "NATURAL",
                                                     "NOT",
                                                     "NO_WRITE_TO_BINLOG",
                                                     "NULL",
                                                     "NUMERIC",
                                                     "OFFSET",
                                                     "ON",
                                                     "OPTIMIZE",
                                                     "OPTION",
                                                     "OPTIONALLY",
                                                     "OR",
                                                     "ORDER",
                                                     "OUT",
                                                     "OUTER",
                                                     "OUTFILE",
                                                     "OVER",
                                                     "PARTITION",
                                                     "PRECISION",
                                                     "PRIMARY",
                                                     "PROCEDURE",
                                                     "PURGE",
                                                     "RANGE",
                                                     "READ",
                                                     "READS",
                                                     "READ_WRITE",
                                                     "REAL",
                                                     "RECURSIVE",
                                                     "REFERENCES",
                                                     "REGEXP",
                                                     "RELEASE",
                                                     "RENAME",
                                                     "REPEAT",
                                                     "REPLACE",
                                                     "REQUIRE",
                                                     "RESIGNAL",
                                                     "RESTRICT",
                                                     "RETURN",
                                                     "RETURNING",
                                                     "REVOKE",
                                                     "RIGHT",
                                                     "RLIKE",
                                                     "ROWS",
                                                     "SCHEMA",
                                                     "SCHEMAS",
                                                     "SECOND_MICROSECOND",
                                                     "SELECT",
                                                     "SENSITIVE",
                                                     "SEPARATOR",
                                                     "SET",
                                                     "SHOW",
                                                     "SIGNAL",
                                                     "SMALLINT",
                                                     "SPATIAL",
                                                     "SPECIFIC",
                                                     "SQL",
                                                     "SQLEXCEPTION",
                                                     "SQLSTATE",
                                                     "SQLWARNING",
                                                     "SQL_BIG_RESULT",
                                                     "SQL_CALC_FOUND_ROWS",
                                                     "SQL_SMALL_RESULT",
                                                     "SSL",
                                                     "STARTING",
                                                     "STORED",
                                                     "STRAIGHT_JOIN",
                                                     "TABLE",
                                                     "TERMINATED",
                                                     "THEN",
                                                     "TINYBLOB",
                                                     "TINYINT",
                                                     "TINYTEXT",
                                                     "TO",
                                                     "TRAILING",
                                                     "TRIGGER",
                                                     "TRUE",
                                                     "UNDO",
                                                     "UNION",
                                                     "UNIQUE",
                                                     "UNLOCK",
                                                     "UNSIGNED",
                                                     "UPDATE",
                                                     "USAGE",
                                                     "USE",
                                                     "USING",
                                                     "UTC_DATE",
                                                     "UTC_TIME",
                                                     "UTC_TIMESTAMP",
                                                     "VALUES",
                                                     "VARBINARY",
                                                     "VARCHAR",
                                                     "VARCHARACTER",
                                                     "VARYING",
                                                     "VIRTUAL",
                                                     "WHEN",
                                                     "WHERE",
                                                     "WHILE",
                                                     "WINDOW",
                                                     "WITH",
                                                     "WRITE",
                                                     "XOR",
                                                     "YEAR_MONTH",
                                                     "ZEROFILL"};

// Built once and used both to quote names and to strip the quotes from declared ones, so the two
// directions agree.
const core::TIdentifierManager& BackquoteIdentifiers() {
    static const core::TIdentifierManager identifiers("`", ".", "`");
    return identifiers;
}

// The comparison ignores case by raising the name to upper case first. The binary search needs the
// word list in byte order, where the underscore comes after the letters: READS stands before
// READ_WRITE. A word added out of order could make it or its neighbours unfindable.
bool IsReservedName(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The grammar's own reserved words are asked second, so the list above need not repeat them.
    return std::binary_search(std::begin(kServerReservedWords), std::end(kServerReservedWords), upper) ||
           GrammarParserCache().GetParser<TMySqlGrammar>().Tokenizer().IsReservedWord(upper);
}

template <class T>
T* OwnerOf(TSymbol* symbol) {
    return symbol->Owner() ? symbol->Owner()->FindOwner<T>() : nullptr;
}

// The grammar matched tolerantly over its own tokens; the tree stays as far as it got.
void MatchTolerantly(TGrammar& grammar) {
    // Tolerance has to be set before matching starts, and the grammar must hold its tokens
    // already, since the iterator runs over them.
    grammar.SetTolerant(true);
    TTokenIterator iterator(grammar.Tokens());
    try {
        Match(grammar, iterator);
    } catch (const std::exception&) {
        // An unfinished statement: what was tried and matched so far is all completion reads.
    }
}

// Tokenizes the statement as completion reads it: a backquoted name the caret stands in that was
// never closed ends at the caret, where it would otherwise take the rest of the statement.
void TokenizeForCaret(TGrammar& grammar, std::u16string_view statement, int caret) {
    // Tokenizes once to find the token at the caret, and a second time only when that token is an
    // open backquoted name. The caller keeps using the same caret afterwards, which still falls in
    // the name because the added quote goes in exactly there.
    const auto& parser = GrammarParserCache().GetParser<TMySqlGrammar>();
    parser.Tokenize(grammar.Tokens(), statement);
    const TCompositeToken& tokens = grammar.Tokens();
    for (int i = 0; i < tokens.Count(); ++i) {
        const TToken* token = tokens.Items(i);
        // Picks the token that starts before the caret and reaches it. One that starts exactly at
        // the caret is passed over, as nothing of it has been typed before the caret.
        if (token->StartPosition() >= caret || token->EndPosition() < caret) continue;
        const std::string text = token->GetText();
        // A lone backquote both begins and ends with the quote character, so the length test is
        // what marks it as open.
        if (!token->Is<TQuotedIdentifierToken>() || (text.size() > 1 && text.back() == '`')) return;
        std::u16string closed(statement);
        // With the caret at 10 in "SELECT `ab FROM t", the text becomes "SELECT `ab` FROM t", and
        // FROM t is read as a clause again instead of as part of the name.
        closed.insert(static_cast<std::size_t>(caret), u"`");
        parser.Tokenize(grammar.Tokens(), closed);
        return;
    }
}

// True also when `from` is already past the last token. Cursor and end tokens count as nothing, so
// the answer is the same whether or not a cursor token was placed.
bool OnlyTrailingTokens(const TCompositeToken& tokens, int from) {
    for (int i = from; i < tokens.Count(); ++i) {
        const TToken* token = tokens.Items(i);
        if (!token->Is<TWhiteSpace>() && !token->Is<TCommentToken>() && !token->Is<TCursorToken>() &&
            !token->Is<TEOFToken>())
            return false;
    }
    return true;
}

} // namespace

// The name in a form the statement can hold: "user_id" stays bare, while "my table", the reserved
// "order" and the all-digit "2024" are put in backquotes. An empty name is quoted too, as there is
// no bare form for it.
std::string SqlName(std::string_view name) {
    // Letters, digits, _ and $ of ASCII, and every character beyond it, make a bare name.
    const auto plain = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
    // The emptiness test must stay: all_of is true for an empty range and would let an empty name
    // through as bare.
    const bool bare = !name.empty() && std::all_of(name.begin(), name.end(), plain) &&
                      !core::IsDigits(name) && !IsReservedName(name);
    return bare ? std::string(name) : BackquoteIdentifiers().QuoteIdentifier(name);
}

// Compares the whole text, so "<=" matches but a word containing an operator does not. It serves
// two ends: the cursor goes behind a finished operator, and operators are kept out of the keyword
// candidates.
bool IsOperatorText(std::string_view text) {
    return std::find(kOperatorTexts.begin(), kOperatorTexts.end(), text) != kOperatorTexts.end();
}

// Inserts the marker that gathers the grammar symbols tried at the caret. Returns null, leaving
// the tokens unchanged, when there are no tokens or when the caret is in a comment, string or
// number that the caller does not tolerate.
TCursorToken* PlaceCursorToken(TCompositeToken& tokens, int caret, bool tolerateNumbers,
                               bool tolerateStrings) {
    if (tokens.Count() == 0) return nullptr;
    // Used when no token touches the caret: the cursor then goes in front of the last token.
    int index = tokens.Count() - 1;
    for (int i = 0; i < tokens.Count(); ++i) {
        const TToken* token = tokens.Items(i);
        // Both ends count as touching, so where two tokens meet at the caret the left one is found
        // first and decides.
        if (token->StartPosition() > caret || token->EndPosition() < caret) continue;
        if (!tolerateStrings && (token->Is<TCommentToken>() || token->Is<TQuotedStringToken>()))
            return nullptr;
        // The start of a number is still allowed. For a number at 4 to 6, caret 4 passes this
        // test, while 5 and 6 return null.
        if (!tolerateNumbers && token->Is<TNumericToken>() && caret > token->StartPosition()) return nullptr;
        // The cursor stands before a word being typed, so the match reports what could stand in
        // that word's place. After an operator it goes behind: in "a=b" with the caret at 2, the
        // "=" has index 1 and the cursor gets index 2, between "=" and "b".
        index = IsOperatorText(token->GetText()) && caret == token->EndPosition() ? i + 1 : i;
        break;
    }
    return tokens.InsertToken<TCursorToken>(index);
}

// Tokenizes, places the cursor and matches, in that order: the match has to run into the cursor
// for it to collect symbols. On false the grammar has its tokens but was not matched, and
// `symbols` is left as the caller passed it.
bool ParseToCursor(std::u16string_view statement, TGrammar& grammar, int caret, bool tolerateStrings,
                   bool tolerateNumbers, std::vector<TSymbol*>& symbols) {
    std::lock_guard lock(ParseLock());
    TokenizeForCaret(grammar, statement, caret);
    TCursorToken* cursor = PlaceCursorToken(grammar.Tokens(), caret, tolerateNumbers, tolerateStrings);
    if (!cursor) return false;
    MatchTolerantly(grammar);
    symbols = cursor->Symbols();
    return true;
}

// Tells whether the caret belongs to the matched production, judged by its first and last token. A
// production that matched no tokens holds no caret.
bool ProductionHoldsCaret(const TSymbol& production, int caret) {
    const TToken* first = ParserFactory().FirstToken(&production);
    const TToken* last = ParserFactory().LastToken(&production);
    if (!first || !last) return false;
    if (first->StartPosition() <= caret && caret <= last->EndPosition()) return true;
    // Text after the last token still belongs to the production while only blanks or comments
    // follow. In "SELECT a FROM t  " a caret at the very end is held by the query; after "(SELECT
    // 1) x" it is not held by the inner one, since ")" follows it.
    return caret > last->EndPosition() && last->Owner() &&
           OnlyTrailingTokens(*last->Owner(), last->Index() + 1);
}

// ---- the context filler

void TCompletionContextFiller::Fill(std::u16string_view statement, TGrammar& grammar, int caret) {
    // A filler can be run again, so everything left by the previous run is dropped first. Keys
    // kept in `visited_` would otherwise hide productions from the new walk.
    context_ = {};
    visited_.clear();
    keywords_.clear();
    done_ = false;
    std::vector<TSymbol*> symbols;
    // Strings, comments and numbers are not tolerated here, so a caret in one of them yields no
    // candidates.
    if (!ParseToCursor(statement, grammar, caret, false, false, symbols)) {
        context_.Nothing = true;
        return;
    }
    // Each symbol tried at the caret adds its share to the same context. A visit that settles the
    // matter sets `done_`, and the remaining symbols are then skipped.
    for (TSymbol* symbol : symbols) {
        if (done_) break;
        symbol->Accept(*this);
    }
    auto& c = context_;
    const size_t qualifiers = c.Qualifiers.size();
    // A table name takes at most one qualifier, its schema; other names take up to two, as in
    // db.t.c. So two qualifiers before a table, or three before anything else, leave nothing to
    // offer, and neither does a place that asks for tables and columns at once.
    c.Nothing = (c.Tables ? qualifiers > 1 : qualifiers > 2) || (c.Tables && c.Columns);
    if (!c.Nothing) {
        // No keyword can follow a dot. A function may have its schema in front, so it drops out
        // only from the second qualifier on.
        if (qualifiers > 0) c.Keywords.clear();
        if (qualifiers > 1) c.Functions = false;
    }
    // These exclusions run after the whole walk because the flags can be set in any order:
    // `AfterInto` may arrive after a column reference has already been seen.
    c.Columns = c.Columns && !c.AfterInto;
    c.Functions = c.Functions && !c.AfterInto;
    c.Locals = c.Locals && !c.InCursorDeclaration;
}

// Expands a production into whatever may begin it, by defining its rule afresh and visiting the
// rule's symbols. A key is entered once per run, which ends the recursion of rules that contain
// themselves, such as nested expressions, and saves repeated work. String literals are not
// expanded.
void TCompletionContextFiller::VisitProduction(TProduction* production) {
    if (done_ || production->Is<TStringLiteral>() || !visited_.insert(production->Key()).second) return;
    TRule rule(*production);
    rule.Define();
    // A prefix expression's operators may be left out, though its rule names them as required.
    const bool all = IsAlternativeProduction(*production) || production->Is<TCustomPrefixExp>();
    for (int i = 0; i < rule.Count() && !done_; ++i) {
        rule.Symbol(i)->Accept(*this);
        // In a sequence, the first required symbol is the last that can stand at the caret. For a
        // rule of optional A, then B, then C, this visits A and B but not C. Alternatives are
        // visited in full, as each could begin the production.
        if (!all && rule.Required(i)) break;
    }
}

// Keeps the words in the order they were found, each once, and leaves out punctuation, which is
// not offered as a keyword.
void TCompletionContextFiller::VisitConstantTerminal(TConstantTerminal* terminal) {
    const std::string text(terminal->Text());
    if (!IsOperatorText(text) && keywords_.insert(text).second) context_.Keywords.push_back(text);
}

// Other identifier terminals add nothing by themselves. Inside the INTO list of a FETCH only local
// names fit, so the walk ends here before columns or functions can be added.
void TCompletionContextFiller::VisitIdentifierTerminal(TIdentifierTerminal* terminal) {
    if (!terminal->FindOwner<TFetchIntoIdentifierList>()) return;
    context_.Locals = context_.AfterInto = done_ = true;
}

// Sets the flag without descending, so the words that could begin a table reference are not
// gathered through this production.
void TCompletionContextFiller::VisitFromTableReferenceList(TSQLProduction*) {
    context_.Tables = true;
}

void TCompletionContextFiller::VisitInsertTarget(TSQLProduction*) {
    context_.Tables = true;
}

// Directly under a join, the place is also marked for offering whole joins, not just the table's
// name.
void TCompletionContextFiller::VisitTableReference(TSQLProduction* production) {
    context_.Tables = true;
    if (production->Owner() && production->Owner()->Is<TJoinVariant>()) context_.Joins = true;
}

// The table factor of a join is marked and not expanded; elsewhere its rule is walked to find the
// table names and words that may begin it.
void TCompletionContextFiller::VisitTableFactor(TSQLProduction* production) {
    if (production->Owner() && production->Owner()->Is<TJoinVariant>())
        context_.Joins = true;
    else
        VisitProduction(production);
}

// An unqualified name in an expression may be a column or a local of the routine, so both are
// asked for. Within a cursor declaration the mark makes Fill take the locals out again.
void TCompletionContextFiller::VisitColumnReference(TSQLProduction* production) {
    context_.Columns = context_.Locals = true;
    if (production->FindOwner<TCursorDeclaration>()) context_.InCursorDeclaration = true;
}

void TCompletionContextFiller::InsertColumns(TSQLProduction* production) {
    auto* insert = production->FindOwner<TInsertStatement>();
    if (!insert) {
        context_.Nothing = true;
        return;
    }
    // The columns come from the one table being inserted into, so its name is recorded and the
    // walk stops before further kinds are added.
    context_.InsertTable = insert->GetTableName();
    done_ = true;
}

// The receiver of an assignment can belong to different statements. Under an INSERT its candidates
// are the target table's columns; otherwise, as in an UPDATE, it is treated like any column
// reference.
void TCompletionContextFiller::VisitReceiverColumnReference(TSQLProduction* production) {
    if (production->FindOwner<TInsertStatement>())
        InsertColumns(production);
    else
        VisitColumnReference(production);
}

void TCompletionContextFiller::VisitInsertColumnReferenceList(TSQLProduction* production) {
    InsertColumns(production);
}

// Only adds a mark; the walk goes on, so that the functions, columns and words an expression may
// begin with are still collected.
void TCompletionContextFiller::VisitInsertValuesExpression(TSQLProduction* production) {
    if (production->FindOwner<TInsertStatement>()) context_.InValues = true;
    VisitProduction(production);
}

// The arguments are not entered: the caret stands where the function's name would begin.
void TCompletionContextFiller::VisitFunction(TSQLProduction*) {
    context_.Functions = true;
}

void TCompletionContextFiller::VisitProcedureIdentifier(TSQLProduction*) {
    context_.Procedures = true;
}

// What is assigned to here is offered as a local name, without the columns an expression would
// bring.
void TCompletionContextFiller::VisitAssignationReceiver(TSQLProduction*) {
    context_.Locals = true;
}

void TCompletionContextFiller::VisitCursorIdentifier(TSQLProduction*) {
    context_.Cursors = true;
}

void TCompletionContextFiller::VisitConditionIdentifier(TSQLProduction*) {
    context_.Conditions = true;
}

void TCompletionContextFiller::VisitAliasIdentifier(TSQLProduction*) {
    context_.Nothing = true;
}

// Remembers the table being joined, with its alias, so that a whole condition can be offered for
// it. The walk then continues, because the condition may as well be typed by hand from columns and
// functions.
void TCompletionContextFiller::VisitJoinConditionExpression(TSQLProduction* production) {
    auto* join = production->FindOwner<TJoinVariant>();
    // Both steps may fail: there may be no enclosing join, or the joined factor may not be of the
    // named-table form. The join mark is then not set here.
    if (TTableFactor* joined = join ? join->GetTableFactor() : nullptr)
        if (auto* factor = joined->Children().Find<TTableFactor_01>()) {
            context_.JoinCondition = true;
            context_.JoinTable = factor->GetTableName();
            context_.JoinAlias = factor->GetAlias();
        }
    VisitProduction(production);
}

// Decides by the enclosing productions what an identifier at the caret names. The order of the
// tests matters, because an identifier can have several of these owners at once; the first that
// fits wins. The identifier's own rule is not expanded.
void TCompletionContextFiller::VisitCustomIdentifier(TSQLProduction* production) {
    auto& c = context_;
    // Tested before the table factor, since a hint can be part of one: an index name inside the
    // hint would otherwise be taken for a table. The factor supplies the table whose indexes are
    // wanted.
    if (production->FindOwner<TgrmMyIndexHint>()) {
        c.IndexHint = true;
        if (auto* factor = production->FindOwner<TTableFactor_01>()) c.IndexTable = factor->GetTableName();
        done_ = true;
        return;
    }
    if (production->FindOwner<TTableFactor_01>() || production->FindOwner<TInsertTarget>()) {
        // A column used as an argument has the function among its owners as well, so the column
        // test has to come before the function test.
        c.Tables = true;
    } else if (production->FindOwner<TColumnReference>()) {
        c.Columns = c.Locals = true;
    } else if (production->FindOwner<TFunction>()) {
        c.Functions = true;
    } else if (production->FindOwner<TProcedureIdentifier>()) {
        c.Procedures = true;
    } else if (production->FindOwner<TIntoClause>()) {
        // A target of INTO can only be a local here. Ending the walk keeps later symbols from
        // adding other kinds, and `AfterInto` lets Fill remove columns and functions noted
        // earlier.
        c.Locals = c.AfterInto = done_ = true;
    }
    // The cursor may have tried several identifiers at the same place; only the first that yields
    // qualifiers supplies them, so they are not counted twice.
    if (c.Qualifiers.empty()) AddQualifiers(production);
}

// Climbs from the identifier at the caret through the identifiers around it and stops at the first
// owner of another kind. Each name goes in at the front, so the outermost ends up first: with t in
// the nearest owner and db in the next, the result is db, t.
void TCompletionContextFiller::AddQualifiers(TSQLProduction* production) {
    for (TProduction* owner = production->Owner(); owner && owner->Is<TCustomIdentifier>();
         owner = owner->Owner()) {
        if (auto* item = FindChildSymbol<TCustomIdentifierItem>(*owner))
            context_.Qualifiers.insert(context_.Qualifiers.begin(), GetSymbolText(*item));
    }
}

// ---- relations

namespace {

// Collects the tables visible at the caret. Selects are entered only when they hold it, so a
// neighbouring subquery adds nothing, while the enclosing queries, whose tables an inner one may
// refer to, are kept.
class TRelationExtractor : public TSQLProductionVisitor {
public:
    TRelationExtractor(int caret, TRelations& relations) : caret_(caret), relations_(relations) {}

    void VisitSelectTuple(TSQLProduction* production) override { EnterHoldingCaret(production); }
    void VisitSubSelectStatement(TSQLProduction* production) override { EnterHoldingCaret(production); }
    // Left empty on purpose of the walk: the target of an INSERT is not entered, so it does not
    // become a relation of the query that feeds it.
    void VisitInsertTarget(TSQLProduction*) override {}
    void VisitTableFactor_01(TSQLProduction* production) override {
        auto* factor = static_cast<TTableFactor_01*>(production);
        // The last value tells the two forms apart: false for a table known by name, true for a
        // subselect.
        relations_.push_back({factor->GetTableName(), factor->GetAlias(), false});
    }
    void VisitTableFactor_04(TSQLProduction* production) override {
        auto* factor = static_cast<TTableFactor_04*>(production);
        // A subselect in FROM has no table name, so its text takes that place. It is recorded as
        // one relation and its own tables are not walked from here.
        relations_.push_back({factor->GetSelectText(), factor->GetAlias(), true});
    }

private:
    void EnterHoldingCaret(TSQLProduction* production) {
        if (ProductionHoldsCaret(*production, caret_)) VisitProduction(production);
    }

    int caret_;
    // The caller's list, appended to and never emptied here.
    TRelations& relations_;
};

} // namespace

// Matches without a cursor token; the caret is only compared with token positions during the walk.
// The lock is held until the walk is over, and relations already in the list are kept.
void ExtractRelations(std::u16string_view statement, TGrammar& grammar, int caret, TRelations& relations) {
    std::lock_guard lock(ParseLock());
    TokenizeForCaret(grammar, statement, caret);
    MatchTolerantly(grammar);
    TRelationExtractor extractor(caret, relations);
    grammar.Accept(extractor);
}

} // namespace app

// ---- local symbols

namespace app {

namespace {

// The tokens of a statement up to its delimiter: ";", the end, BEGIN, or an END that closes no CASE
// opened inside. Takes at least one token, so a bare delimiter is left to the block rules.
class TgrmTakeStatement : public TgrmTakeAllUntilStatementDelimiter {
    PARSER_SYMBOL_CLASS(TgrmTakeStatement, TgrmTakeAllUntilStatementDelimiter)
    bool DoMatch(TTokenIterator& iterator) override {
        // The count belongs to one attempt. A CASE left open by an earlier, unfinished match would
        // make the next block END look like the end of that CASE.
        openCases_ = 0;
        // A match with no tokens counts as a failure; otherwise a delimiter would pass as an
        // endless supply of empty statements.
        return TgrmTakeAllUntilStatementDelimiter::DoMatch(iterator) && Children().Count() > 0;
    }
    // Called once per token in order, so it also counts the CASEs it passes.
    bool IsDelimiter(const TToken& token) const override {
        if (TgrmTakeAllUntilStatementDelimiter::IsDelimiter(token)) return true;
        const std::string text = token.GetText();
        // Stopping here lets the block rule read what follows, so declarations inside a BEGIN that
        // comes after other words, as in IF a THEN BEGIN, are still found.
        if (core::SameText(text, "BEGIN")) return true;
        // In "SET x = CASE WHEN a THEN 1 END;" CASE raises the count to 1, END lowers it to 0, and
        // the semicolon ends the statement. An END met at 0 belongs to the surrounding block and
        // is left for it.
        if (core::SameText(text, "CASE")) {
            ++openCases_;
        } else if (core::SameText(text, "END")) {
            if (openCases_ == 0) return true;
            --openCases_;
        }
        return false;
    }

private:
    // Mutable because the delimiter test is const yet has to remember the CASEs it passed.
    mutable int openCases_ = 0;
};

// Only the cursor's name is wanted, so its query is taken as plain tokens and need not be complete
// or correct.
class TgrmSimpleCursorDeclaration : public TCursorDeclaration {
    PARSER_SYMBOL_CLASS(TgrmSimpleCursorDeclaration, TCursorDeclaration)
    void DefineSelect(TRule& rule) override { rule.Add<TgrmTakeStatement>(); }
};

// Whatever follows the type, such as a default value, is skipped up to the delimiter. It is
// optional, since a declaration may end right after its type.
class TgrmSimpleVariableDeclaration : public TVariableDeclaration {
    PARSER_SYMBOL_CLASS(TgrmSimpleVariableDeclaration, TVariableDeclaration)
    void DefineTail(TRule& rule) override { rule.Add<TgrmTakeStatement>(kOptional); }
};

// Reads only what declares a name; every other statement is taken whole without looking inside.
class TSimpleStatement : public TStatement {
    PARSER_SYMBOL_CLASS(TSimpleStatement, TStatement)
    void DefineRule(TRule& rule) override {
        // Declarations are listed ahead of the plain run of tokens, which would accept their words
        // too and lose the names.
        rule.Add<TConditionDeclaration>()
            .Add<THandlerDeclaration>()
            .Add<TgrmSimpleCursorDeclaration>()
            .Add<TgrmSimpleVariableDeclaration>();
        // The plain run stops at an END before taking any token, so it cannot read these closings.
        // They are accepted as statements of their own, because the openings they belong to are
        // not parsed as structures either.
        for (const char* end : {"END IF", "END CASE", "END LOOP", "END REPEAT", "END WHILE"})
            rule.ConstSeq(end);
        rule.Add<TBlockStatement>().Add<TgrmTakeStatement>();
    }
};

// Makes the simple statement the class built where the grammar asks for a statement, so the
// reduced reading also applies inside routine bodies and blocks.
class TLocalSymbolsObjectBuilder : public TMySqlObjectBuilder {
public:
    const TSymbolClass& StatementClass() const override { return TSimpleStatement::StaticClass(); }
};

class TLocalSymbolsGrammar : public TMySqlGrammar {
    PARSER_GRAMMAR_CLASS(TLocalSymbolsGrammar, TMySqlGrammar)
    TObjectBuilderClass ObjectBuilderClass() const override {
        return NewObjectBuilder<TLocalSymbolsObjectBuilder>;
    }
    void DefineRule(TRule& rule) override {
        // The text may begin with a routine's header or, when there is none, directly with
        // statements; the last choice covers that case.
        rule.Add<TgrmCreateProcedure>().Add<TgrmCreateFunction>().Add<TSimpleStatement>();
    }
};

// The type as written, in lower case for display: INT is shown as int. Without a recognised type
// the result is empty and the item simply has no detail.
std::string TypeText(const TSymbol* type) {
    if (!type) return {};
    std::string text = GetSourceText(*type, true, false);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A declared name as the routine means it: without the backquotes it may be written with.
std::string DeclaredName(std::string_view written) {
    // The list quotes a name again when it builds the insert text, so the quotes must come off
    // first: a variable written `my var` is listed as my var and inserted with one pair of
    // backquotes.
    return BackquoteIdentifiers().UnquoteIdentifier(written);
}

// Walks the simplified tree once for one kind of symbol; declarations of the other kinds are
// passed over according to the mode. Names go into the caller's list in the order they are met,
// and one already listed with the same kind stays as it was first added.
class TLocalSymbolsExtractor : public TSQLProductionVisitor {
public:
    TLocalSymbolsExtractor(TCodeCompletionItems& items, TLocalSymbolsMode mode)
        : items_(items), mode_(mode) {}

    void VisitGrmCreateProcedure(TSQLProduction* production) override { VisitRoutine(production); }
    void VisitGrmCreateFunction(TSQLProduction* production) override { VisitRoutine(production); }
    void VisitVariableDeclaration(TSQLProduction* production) override {
        if (mode_ != lsmVariables) return;
        auto* declaration = static_cast<TVariableDeclaration*>(production);
        rtl::TStringList names;
        // One declaration can hold several names that share a type: DECLARE a, b INT adds two
        // items, both with the detail int.
        declaration->GetNames(names);
        const std::string type = TypeText(FindChildSymbol<TgrmDataType>(*declaration));
        for (int i = 0; i < names.Count(); ++i)
            items_.Add(ckVariable, DeclaredName(names[i]), type);
    }
    void VisitCursorDeclaration(TSQLProduction* production) override {
        if (mode_ == lsmCursors)
            items_.Add(ckCursor, DeclaredName(static_cast<TCursorDeclaration*>(production)->GetCursorName()));
    }
    // The value the condition stands for is shown as its detail, next to the name.
    void VisitConditionDeclaration(TSQLProduction* production) override {
        auto* declaration = static_cast<TConditionDeclaration*>(production);
        if (mode_ == lsmConditions)
            items_.Add(ckCondition, DeclaredName(declaration->GetConditionName()),
                       declaration->GetValueText());
    }
    // A closed block's declarations are out of scope where the text ends.
    void VisitBlockStatement(TSQLProduction* production) override {
        // After "BEGIN DECLARE a INT; BEGIN DECLARE b INT; END;" the outer block is still open and
        // the inner one is closed, so a is offered and b is not.
        if (!static_cast<TBlockStatement*>(production)->HasEnd()) VisitProduction(production);
    }

private:
    // Parameters are added ahead of the body's variables, and only when variables are asked for,
    // since cursors and conditions cannot be parameters. The body is walked in every mode.
    void VisitRoutine(TSQLProduction* production) {
        auto* routine = static_cast<TgrmCreateRoutine*>(production);
        if (mode_ == lsmVariables) {
            std::vector<TgrmParameterDefinition*> parameters;
            routine->GetParameters(&parameters);
            for (auto* parameter : parameters)
                items_.Add(ckParameter, DeclaredName(parameter->GetName()),
                           TypeText(FindChildSymbol<TgrmDataType>(*parameter)));
        }
        // There is no body yet when the text ends within the header; the parameters found so far
        // are still offered.
        if (TStatement* body = routine->GetBody()) body->Accept(*this);
    }

    TCodeCompletionItems& items_;
    TLocalSymbolsMode mode_;
};

} // namespace

// Lists what the text before the statement declares and leaves in scope at its end. Cursor
// handling is not needed, as the end of the text is the place of interest. Existing items are
// kept, and an unfinished text gives the names matched up to where it breaks off.
void ExtractLocalSymbols(std::u16string_view textBefore, TCodeCompletionItems& items,
                         TLocalSymbolsMode mode) {
    std::lock_guard lock(ParseLock());
    TLocalSymbolsGrammar grammar;
    // The tokens come from the full grammar's parser, while the matching uses the reduced grammar,
    // which lives only for this call. The items copy their texts, so they outlast it.
    GrammarParserCache().GetParser<TMySqlGrammar>().Tokenize(grammar.Tokens(), textBefore);
    MatchTolerantly(grammar);
    TLocalSymbolsExtractor extractor(items, mode);
    grammar.Accept(extractor);
}

} // namespace app
