/*
 * Generates the default body of each SQL visit operation from the production list, so that an
 * operation a visitor leaves alone forwards its production to the operation named beside it.
 */
#include "parser/uSQLProductionVisitor.h"

#include "parser/uCommonSQLGrammar.h"

namespace parser {

namespace {

// Each entry adds one, so the assertion sums 0 +1 +1 and so on; a new entry needs the 122 raised
// with it.
#define PARSER_COUNT_SQL_VISIT(Name, Default) +1
static_assert(0 PARSER_SQL_PRODUCTION_VISITS(PARSER_COUNT_SQL_VISIT) == 122,
              "one visit operation per SQL production class");
#undef PARSER_COUNT_SQL_VISIT

} // namespace

// Default is called unqualified and so virtually, which lets an override of the target operation
// receive the forwarded production.
#define PARSER_DEFINE_SQL_VISIT(Name, Default)                                                               \
    void TSQLProductionVisitor::Visit##Name(TSQLProduction* production) {                                    \
        Default(production);                                                                                 \
    }
PARSER_SQL_PRODUCTION_VISITS(PARSER_DEFINE_SQL_VISIT)
#undef PARSER_DEFINE_SQL_VISIT

} // namespace parser
