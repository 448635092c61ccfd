// The declaration of the business database, one text per group of tables, in the order in
// which they are parsed (number kinds first; a writable view after its base table).
#include "data/database.h"

namespace kv::schema {

namespace decl {
QString core();
QString catalogue();
QString dictionaries();
QString partners();
QString quotations();
QString contracts();
QString shipping();
QString finance();
QString misc();
} // namespace decl

QStringList declarationBlocks()
{
    return {decl::core(),      decl::catalogue(), decl::dictionaries(),
            decl::partners(),  decl::quotations(), decl::contracts(),
            decl::shipping(),  decl::finance(),   decl::misc()};
}

// The engine parses the business declaration when it is first asked for it.
static const bool declarationRegistered = (Schema::setBusinessDeclaration(&declarationBlocks), true);

} // namespace kv::schema
