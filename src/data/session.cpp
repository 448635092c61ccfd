#include "data/session.h"

namespace kv {

// The connection's kind (dbkind.h): DbEmbedded or DbServer, set when the data modules connect.
int DatabaseKind = 0;

Session &session()
{
    static Session s;
    return s;
}

} // namespace kv
