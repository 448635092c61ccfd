#pragma once
// Expressions of report templates.
//
//   literals      12.5   'text'   "text"
//   names         aPrice            a report variable (empty text when unset)
//                 PAGE, PAGES, LINE the page number, the page count, the row number of the band
//                 DATE, TIME        today, now
//                 frDBPricelst.qty  a field of the current row of a data link
//   operators     + - * /  (+ joins texts)   &  (joins)   = <> != < > <= >=   and or not   ( )
//   functions     SUM(x) AVG(x) MIN(x) MAX(x) COUNT()   aggregates over the band's scope
//                 IIF(cond, a, b)  FORMAT(x, '#,0.00')  ROUND(x, n)  TRIM(s)  UPPER(s)  LOWER(s)
//
// A text object's content is literal text with expressions in brackets; a bracket may give
// a display format after a bar:  "Total: [SUM(frDBPricelst.amount)|#,0.00]".  "[[" is a
// literal "[".
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace kv::report {

struct ExprNode {
    enum Kind { Literal, Name, Field, Unary, Binary, Call };
    Kind kind = Literal;
    QVariant value;          // Literal
    QString name;            // Name, Field (field name), Call (upper-case), operator text
    QString link;            // Field
    std::vector<std::shared_ptr<ExprNode>> args;
    int depth = 0;           // operators and calls on the longest path down (0 for a leaf)
    bool isAggregate() const;
};
using ExprPtr = std::shared_ptr<ExprNode>;

// What an expression can see while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual QVariant name(const QString &name) const = 0;
    virtual QVariant field(const QString &link, const QString &field) const = 0;
    virtual QVariant aggregate(const ExprNode &call) const = 0;
};

// How deep an expression may be: brackets, signs, "not" and function calls nested in each
// other, and operators chained one after another (1+1+...+1), each count one level. Templates
// come from files that users exchange: past the limit the expression is refused, so neither
// reading nor printing it can exhaust the stack.
inline constexpr int kMaxExprDepth = 256;

// Parses an expression; on error returns null and sets *error (Chinese text).
ExprPtr parseExpr(const QString &text, QString *error);
QVariant evaluate(const ExprNode &node, const EvalContext &ctx);
// Every aggregate call in the tree, in order.
void collectAggregates(const ExprPtr &node, std::vector<ExprPtr> &out);

bool isTrue(const QVariant &v);
bool isNumber(const QVariant &v, double *out = nullptr);

// Text with bracketed expressions.
struct TextExpr {
    struct Part {
        QString literal;
        ExprPtr expr;        // null for a literal part
        QString format;
    };
    std::vector<Part> parts;
    bool isConstant() const;
    QString constantText() const;
};
bool parseTextExpr(const QString &text, TextExpr *out, QString *error);
QString evaluateText(const TextExpr &t, const EvalContext &ctx, const QString &defaultFormat);

// A value as a display format shows it: "#,0.00" → "1,234.50", "0.000", "yyyy-MM-dd".
// Without a format: dates as yyyy-MM-dd, whole numbers without decimals.
QString formatValue(const QVariant &v, const QString &format);

} // namespace kv::report
