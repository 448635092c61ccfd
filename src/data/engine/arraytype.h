#pragma once
// The server's type of an array of values of a declared column, as grouped writes pass the
// values of many rows in one parameter (`CAST(:values AS citext[])`): empty when the column is
// not declared or of no type that goes so.
#include <QString>

namespace kv {
namespace schema {
struct Column;
}

QString serverArrayType(const schema::Column *c);

} // namespace kv
