/*
 * Turns template text into expression trees and the trees into printed text. parseTextExpr cuts a
 * text into literal and bracketed parts and hands each bracket to parseExpr, whose Parser reads
 * one token ahead and builds shared ExprNode trees by recursive descent. evaluate walks such a
 * tree, asking the EvalContext for names, fields and aggregates, and evaluateText joins the
 * results after formatValue has shaped them. evaluate indexes a node's arguments without checking,
 * so it relies on the argument counts that the parser enforces. Parsing and evaluation both
 * recurse, and kMaxExprDepth bounds them.
 */
#include "platform/report/reportexpr.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kv::report {

namespace {

// Upper case, because primary() upper-cases a function name before it is compared. A new aggregate
// must also go into the parser's list of known functions, or it is refused before this list
// matters.
const QStringList kAggregates = {QStringLiteral("SUM"), QStringLiteral("AVG"),
                                 QStringLiteral("MIN"), QStringLiteral("MAX"),
                                 QStringLiteral("COUNT")};

// A default Token is the end of the text; advance() and fail() both rely on that to stop the
// parser. A String's text excludes its quotes, and number is set only for a Number.
struct Token {
    enum Type { End, Number, String, Ident, Op } type = End;
    QString text;
    double number = 0;
};

class Parser {
public:
    // Reads the first token at once, since the grammar methods look at tok_ before they call
    // advance().
    explicit Parser(const QString &s) : s_(s) { advance(); }

    // Succeeds only when the whole text was consumed: "1 2" parses as 1, and the 2 left in tok_
    // becomes the error. The grammar methods never return null, even after a failure, so error_
    // decides the result here.
    ExprPtr parse(QString *error)
    {
        ExprPtr e = orExpr();
        if (!error_.isEmpty() || tok_.type != Token::End) {
            if (error_.isEmpty())
                error_ = QStringLiteral("多余的内容“%1”").arg(tok_.text);
            // A long hostile text is named by its start, not repeated whole in the message.
            const QString shown = s_.size() > 80 ? s_.left(80) + QStringLiteral("…") : s_;
            if (error)
                *error = QStringLiteral("表达式“%1”有错误：%2").arg(shown, error_);
            return nullptr;
        }
        return e;
    }

private:
    // Replaces tok_ with the next token and leaves pos_ just behind it. At the end of the text it
    // yields End however often it is called, so callers may advance after a failure.
    void advance()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
        tok_ = Token();
        if (pos_ >= s_.size())
            return;
        const QChar c = s_[pos_];
        if (c.isDigit() || (c == u'.' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
            int start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.'))
                ++pos_;
            tok_.type = Token::Number;
            tok_.text = s_.mid(start, pos_ - start);
            bool ok = false;
            tok_.number = tok_.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字“%1”无效").arg(tok_.text));
            return;
        }
        if (c == u'\'' || c == u'"') {
            int start = ++pos_;
            // Strings have no escape sign: a text holding one kind of quote must be enclosed in
            // the other kind.
            while (pos_ < s_.size() && s_[pos_] != c)
                ++pos_;
            if (pos_ >= s_.size()) {
                fail(QStringLiteral("引号不成对"));
                return;
            }
            tok_.type = Token::String;
            tok_.text = s_.mid(start, pos_ - start);
            ++pos_;
            return;
        }
        if (c.isLetter() || c == u'_') {
            int start = pos_;
            // A dot belongs to the identifier, so link.field arrives as one token and primary()
            // splits it.
            while (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == u'_' || s_[pos_] == u'.'))
                ++pos_;
            tok_.type = Token::Ident;
            tok_.text = s_.mid(start, pos_ - start);
            return;
        }
        static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("!="),
                                            QStringLiteral("<="), QStringLiteral(">=")};
        const QString two = s_.mid(pos_, 2);
        // Tried before the single characters; otherwise "<=" would be read as "<" followed by a
        // stray "=".
        if (twoChar.contains(two)) {
            tok_.type = Token::Op;
            tok_.text = two;
            pos_ += 2;
            return;
        }
        if (QStringLiteral("+-*/()=<>,&").contains(c)) {
            tok_.type = Token::Op;
            tok_.text = c;
            ++pos_;
            return;
        }
        fail(QStringLiteral("无法识别的字符“%1”").arg(c));
    }

    // Keeps the first message, as later ones merely follow from it. Setting the token to End and
    // pos_ to the end of the text makes every operator loop stop, so the recursion unwinds without
    // error checks in each method.
    void fail(const QString &msg)
    {
        if (error_.isEmpty())
            error_ = msg;
        tok_ = Token();
        pos_ = int(s_.size());
    }
    bool isOp(const char *op) const { return tok_.type == Token::Op && tok_.text == QLatin1String(op); }
    bool isWord(const char *w) const
    {
        return tok_.type == Token::Ident && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // One level deeper in the text (a bracket, a sign, "not", a call): refused past the limit
    // before the parser descends, so the text's nesting never becomes the stack's.
    struct Level {
        // Can only record the failure, so whoever creates a Level must test tooDeep() next and
        // return a leaf instead of descending. The destructor lowers the count again, so siblings
        // don't add up: "(1)+(2)" reaches level 1 twice, not level 2.
        explicit Level(Parser &p) : p_(p)
        {
            if (++p_.nesting_ > kMaxExprDepth)
                p_.fail(QStringLiteral("表达式嵌套超过 %1 层的上限").arg(kMaxExprDepth));
        }
        ~Level() { --p_.nesting_; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;
        Parser &p_;
    };
    bool tooDeep() const { return nesting_ > kMaxExprDepth; }

    // A node over its arguments, one level deeper than the deepest of them; a tree past the
    // limit (a long chain of operators) is refused the same way.
    ExprPtr node(ExprNode::Kind kind, const QString &name, std::vector<ExprPtr> args)
    {
        // Level guards the parser's own recursion; depth guards that of evaluate and
        // collectAggregates. A chain such as 1+1+1 is read in a loop without nesting, yet gives a
        // left-leaning tree of depth 2. With a limit of 256, 256 chained operators pass and the
        // 257th is refused.
        auto n = std::make_shared<ExprNode>();
        n->kind = kind;
        n->name = name;
        // Must run before args is moved from. The arguments can't be null, because the grammar
        // methods return a plain leaf when they fail.
        for (const ExprPtr &a : args)
            n->depth = std::max(n->depth, a->depth + 1);
        n->args = std::move(args);
        if (n->depth > kMaxExprDepth) {
            fail(QStringLiteral("表达式嵌套超过 %1 层的上限").arg(kMaxExprDepth));
            n->args.clear();
            n->depth = 0;
        }
        return n;
    }
    ExprPtr binary(const QString &op, ExprPtr a, ExprPtr b)
    {
        return node(ExprNode::Binary, op, {std::move(a), std::move(b)});
    }

    // Entry of the grammar. Each method calls the next tighter one for its operands: or, and, not,
    // comparison, additive, multiplicative, sign, primary. The loops fold to the left, so 10-2-3
    // is (10-2)-3 = 5.
    ExprPtr orExpr()
    {
        ExprPtr l = andExpr();
        while (isWord("or")) {
            advance();
            l = binary(QStringLiteral("or"), l, andExpr());
        }
        return l;
    }
    ExprPtr andExpr()
    {
        ExprPtr l = notExpr();
        while (isWord("and")) {
            advance();
            l = binary(QStringLiteral("and"), l, notExpr());
        }
        return l;
    }
    // Sits above comparison, so "not a = b" negates the whole comparison.
    ExprPtr notExpr()
    {
        if (isWord("not")) {
            const Level level(*this);
            if (tooDeep())
                return std::make_shared<ExprNode>();
            advance();
            return node(ExprNode::Unary, QStringLiteral("not"), {notExpr()});
        }
        return comparison();
    }
    // Takes at most one operator: in "a = b = c" the second "=" is left over and parse() reports
    // it.
    ExprPtr comparison()
    {
        ExprPtr l = additive();
        static const QStringList ops = {"=", "<>", "!=", "<", ">", "<=", ">="};
        if (tok_.type == Token::Op && ops.contains(tok_.text)) {
            // Both spellings of "not equal" become "<>", the only one evaluate knows.
            const QString op = tok_.text == QLatin1String("!=") ? QStringLiteral("<>") : tok_.text;
            advance();
            l = binary(op, l, additive());
        }
        return l;
    }
    // "&" has the same rank as "+" and "-": '1' & 2 + 3 first joins to "12", which then counts as
    // a number and gives 15.
    ExprPtr additive()
    {
        ExprPtr l = multiplicative();
        while (isOp("+") || isOp("-") || isOp("&")) {
            const QString op = tok_.text;
            advance();
            l = binary(op, l, multiplicative());
        }
        return l;
    }
    ExprPtr multiplicative()
    {
        ExprPtr l = unary();
        while (isOp("*") || isOp("/")) {
            const QString op = tok_.text;
            advance();
            l = binary(op, l, unary());
        }
        return l;
    }
    // Binds tighter than "*" and calls itself, so "2*-3" and "--3" both parse. There is no plus
    // sign as a prefix.
    ExprPtr unary()
    {
        if (isOp("-")) {
            const Level level(*this);
            if (tooDeep())
                return std::make_shared<ExprNode>();
            advance();
            return node(ExprNode::Unary, QStringLiteral("-"), {unary()});
        }
        return primary();
    }
    // Reads a literal, a bracket, a call or a name. The node n starts as an empty literal, which
    // makes it a valid return value on every failing path.
    ExprPtr primary()
    {
        auto n = std::make_shared<ExprNode>();
        if (tok_.type == Token::Number) {
            n->value = tok_.number;
            advance();
            return n;
        }
        if (tok_.type == Token::String) {
            n->value = tok_.text;
            advance();
            return n;
        }
        if (isOp("(")) {
            const Level level(*this);
            if (tooDeep())
                return n;
            advance();
            ExprPtr e = orExpr();
            if (!isOp(")"))
                fail(QStringLiteral("缺少“)”"));
            advance();
            return e;
        }
        if (tok_.type == Token::Ident) {
            // Copied before advance() overwrites tok_; only the token after the name tells a call
            // from a name.
            const QString id = tok_.text;
            advance();
            if (isOp("(")) {
                const Level level(*this);
                if (tooDeep())
                    return n;
                advance();
                n->kind = ExprNode::Call;
                n->name = id.toUpper();
                if (!isOp(")")) {
                    n->args.push_back(orExpr());
                    while (isOp(",")) {
                        advance();
                        n->args.push_back(orExpr());
                    }
                }
                if (!isOp(")"))
                    fail(QStringLiteral("缺少“)”"));
                advance();
                // A call builds its node itself, so it repeats the depth rule of node(). SUM(a+1)
                // has depth 2.
                for (const ExprPtr &a : n->args)
                    n->depth = std::max(n->depth, a->depth + 1);
                if (n->depth > kMaxExprDepth)
                    fail(QStringLiteral("表达式嵌套超过 %1 层的上限").arg(kMaxExprDepth));
                // Checks names and argument counts at parse time, so evaluate can read args[0],
                // and all three arguments of IIF, unchecked. COUNT alone may be empty. A function
                // added here needs its own branch in evaluate, where the last return treats any
                // remaining name as LOWER.
                static const QStringList known = {"SUM", "AVG", "MIN", "MAX", "COUNT", "IIF",
                                                  "FORMAT", "ROUND", "TRIM", "UPPER", "LOWER"};
                if (!known.contains(n->name))
                    fail(QStringLiteral("未知的函数“%1”").arg(id));
                else if (n->name == QLatin1String("IIF") && n->args.size() != 3)
                    fail(QStringLiteral("IIF 需要三个参数"));
                else if (n->name != QLatin1String("COUNT") && n->args.empty())
                    fail(QStringLiteral("函数“%1”缺少参数").arg(id));
                return n;
            }
            // Splits at the first dot: "a.b.c" is field "b.c" of link "a". With a trailing dot
            // there is no field name, so the identifier stays a plain Name.
            const int dot = id.indexOf(u'.');
            if (dot > 0 && dot < id.size() - 1) {
                n->kind = ExprNode::Field;
                n->link = id.left(dot);
                n->name = id.mid(dot + 1);
            } else {
                n->kind = ExprNode::Name;
                n->name = id;
            }
            return n;
        }
        fail(tok_.type == Token::End ? QStringLiteral("表达式不完整")
                                     : QStringLiteral("意外的“%1”").arg(tok_.text));
        return n;
    }

    QString s_;
    // Index just behind tok_, not the start of it.
    int pos_ = 0;
    Token tok_;
    // Empty until the first failure; never cleared afterwards.
    QString error_;
    int nesting_ = 0;
};

// Whole numbers below 1e15 go through qint64 so that they print without an exponent, and minus
// zero prints as 0. Others keep 15 significant digits, which hides binary residue: 0.1+0.2 prints
// 0.3.
QString numberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// The text form used for joining, comparing and the text functions. A string is kept as it stands,
// so "007" doesn't turn into 7. Null gives an empty text.
QString text(const QVariant &v)
{
    double d;
    if (v.typeId() != QMetaType::QString && isNumber(v, &d))
        return numberText(d);
    return formatValue(v, {});
}

double roundEven(double x, int n)
{
    const double f = std::pow(10.0, n);
    return std::nearbyint(x * f) / f; // default rounding mode: ties to even
}

// Returns a negative, zero or positive order. Numbers come first, including numeric strings, so
// '10' is greater than '9'. Null is no number and compares as empty text: it equals '' but not 0.
int compare(const QVariant &a, const QVariant &b)
{
    double x, y;
    if (isNumber(a, &x) && isNumber(b, &y))
        return x < y ? -1 : (x > y ? 1 : 0);
    const QMetaType::Type ta = QMetaType::Type(a.typeId()), tb = QMetaType::Type(b.typeId());
    // A plain date counts as the start of its day. Against anything else a date falls through to
    // text as yyyy-MM-dd, which still sorts by day but drops the time.
    if ((ta == QMetaType::QDate || ta == QMetaType::QDateTime) && (tb == QMetaType::QDate || tb == QMetaType::QDateTime)) {
        const QDateTime da = a.toDateTime(), db = b.toDateTime();
        return da < db ? -1 : (da > db ? 1 : 0);
    }
    return text(a).compare(text(b));
}

} // namespace

bool ExprNode::isAggregate() const { return kind == Call && kAggregates.contains(name); }

ExprPtr parseExpr(const QString &text, QString *error)
{
    return Parser(text).parse(error);
}

// Numeric strings count, after trimming, in the C locale: "12.5" does, "1,234" does not. Bool does
// not. On failure *out is left untouched, which is why callers preset it to 0 and a non-number
// then counts as 0.
bool isNumber(const QVariant &v, double *out)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::Short:
        if (out) *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && out) *out = d;
        return ok;
    }
    default:
        return false;
    }
}

// Null, zero, blank text and "false" in any case are false. Numeric text goes by its value, so
// "0.0" is false, while other text is true.
bool isTrue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    double d;
    if (isNumber(v, &d))
        return d != 0;
    const QString s = v.toString().trimmed();
    return !s.isEmpty() && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// Expects a tree from a successful parseExpr. The result may be any type the context returns;
// comparisons and logic give a bool, which prints as 1 or 0.
QVariant evaluate(const ExprNode &n, const EvalContext &ctx)
{
    switch (n.kind) {
    case ExprNode::Literal:
        return n.value;
    case ExprNode::Name:
        return ctx.name(n.name);
    case ExprNode::Field:
        return ctx.field(n.link, n.name);
    case ExprNode::Unary: {
        const QVariant a = evaluate(*n.args[0], ctx);
        if (n.name == QLatin1String("not"))
            return !isTrue(a);
        double d = 0;
        isNumber(a, &d);
        return -d;
    }
    case ExprNode::Binary: {
        const QString &op = n.name;
        // "and" and "or" return before both sides are evaluated below, so the right side is
        // skipped once the left one decides.
        if (op == QLatin1String("and"))
            return isTrue(evaluate(*n.args[0], ctx)) && isTrue(evaluate(*n.args[1], ctx));
        if (op == QLatin1String("or"))
            return isTrue(evaluate(*n.args[0], ctx)) || isTrue(evaluate(*n.args[1], ctx));
        const QVariant a = evaluate(*n.args[0], ctx), b = evaluate(*n.args[1], ctx);
        if (op == QLatin1String("&"))
            return text(a) + text(b);
        if (op == QLatin1String("=")) return compare(a, b) == 0;
        if (op == QLatin1String("<>")) return compare(a, b) != 0;
        if (op == QLatin1String("<")) return compare(a, b) < 0;
        if (op == QLatin1String(">")) return compare(a, b) > 0;
        if (op == QLatin1String("<=")) return compare(a, b) <= 0;
        if (op == QLatin1String(">=")) return compare(a, b) >= 0;
        // Null counts as 0 here, so null + 5 is 5. "+" joins as soon as one side is neither null
        // nor numeric: 'A' + 5 is "A5" but '2' + 3 is 5. The other operators take such a side as
        // 0, so 'A' * 5 is 0, and dividing by it gives 0 too.
        double x = 0, y = 0;
        const bool nx = isNumber(a, &x) || a.isNull() || !a.isValid();
        const bool ny = isNumber(b, &y) || b.isNull() || !b.isValid();
        if (op == QLatin1String("+") && !(nx && ny))
            return text(a) + text(b);
        if (op == QLatin1String("+")) return x + y;
        if (op == QLatin1String("-")) return x - y;
        if (op == QLatin1String("*")) return x * y;
        return y == 0 ? QVariant(0.0) : QVariant(x / y); // a division by zero prints 0
    }
    case ExprNode::Call: {
        // Must come before args[0] is read, since COUNT() has no argument. The context receives
        // the call node itself, unevaluated, and it is the same object that collectAggregates
        // returned for this tree.
        if (n.isAggregate())
            return ctx.aggregate(n);
        // Evaluates only the chosen branch.
        if (n.name == QLatin1String("IIF"))
            return isTrue(evaluate(*n.args[0], ctx)) ? evaluate(*n.args[1], ctx)
                                                     : evaluate(*n.args[2], ctx);
        const QVariant a = evaluate(*n.args[0], ctx);
        if (n.name == QLatin1String("FORMAT"))
            return formatValue(a, n.args.size() > 1 ? text(evaluate(*n.args[1], ctx)) : QString());
        if (n.name == QLatin1String("ROUND")) {
            double x = 0, d = 0;
            isNumber(a, &x);
            if (n.args.size() > 1)
                isNumber(evaluate(*n.args[1], ctx), &d);
            // Without a second argument d stays 0 and the result is a whole number; a fraction in
            // it is cut off, so 1.9 rounds to one decimal.
            return roundEven(x, int(d));
        }
        if (n.name == QLatin1String("TRIM")) return text(a).trimmed();
        if (n.name == QLatin1String("UPPER")) return text(a).toUpper();
        return text(a).toLower();
    }
    }
    return {};
}

// Appends to out without clearing it, so one list can gather several trees. A null node is
// accepted, as literal parts of a TextExpr have no expression. An aggregate written twice is
// listed twice.
void collectAggregates(const ExprPtr &node, std::vector<ExprPtr> &out)
{
    if (!node)
        return;
    if (node->isAggregate()) {
        out.push_back(node);
        return; // an aggregate's argument is read per row, not aggregated again
    }
    for (const ExprPtr &a : node->args)
        collectAggregates(a, out);
}

// True for an empty part list as well, whose constant text is empty.
bool TextExpr::isConstant() const
{
    for (const Part &p : parts)
        if (p.expr)
            return false;
    return true;
}

// Skips expression parts silently, so the result is the full text only when isConstant() holds.
QString TextExpr::constantText() const
{
    QString s;
    for (const Part &p : parts)
        s += p.literal;
    return s;
}

// "A[[B[x|0.0]C" gives the literal "A[B", the expression x with format "0.0", and the literal "C".
// On failure *out keeps the parts read before the error, so it must not be used then.
bool parseTextExpr(const QString &text, TextExpr *out, QString *error)
{
    out->parts.clear();
    QString lit;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'[' && i + 1 < text.size() && text[i + 1] == u'[') {
            lit += u'[';
            i += 2;
            continue;
        }
        if (c != u'[') {
            lit += c;
            ++i;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        QChar quote;
        // Brackets don't nest: the first "]" outside quotes closes. A "]" inside a quoted string
        // stays part of the expression.
        while (j < text.size() && (text[j] != u']' || !quote.isNull())) {
            if (quote.isNull() && (text[j] == u'\'' || text[j] == u'"'))
                quote = text[j];
            else if (!quote.isNull() && text[j] == quote)
                quote = QChar();
            ++j;
        }
        if (j >= text.size()) {
            if (error)
                *error = QStringLiteral("文本“%1”中的“[”没有对应的“]”").arg(text);
            return false;
        }
        QString inner = text.mid(i + 1, j - i - 1);
        QString format;
        // The format follows the last bar outside quotes.
        quote = QChar();
        // Stops at the first bar outside quotes, so a bar in a quoted string stays in the
        // expression and any further bar belongs to the format.
        for (int k = 0; k < inner.size(); ++k) {
            const QChar q = inner[k];
            if (quote.isNull() && (q == u'\'' || q == u'"'))
                quote = q;
            else if (!quote.isNull() && q == quote)
                quote = QChar();
            else if (quote.isNull() && q == u'|') {
                format = inner.mid(k + 1).trimmed();
                inner = inner.left(k);
                break;
            }
        }
        ExprPtr e = parseExpr(inner.trimmed(), error);
        if (!e)
            return false;
        // Pushed only after the bracket has parsed, and before its expression, to keep the parts
        // in text order.
        if (!lit.isEmpty())
            out->parts.push_back({lit, nullptr, {}});
        lit.clear();
        out->parts.push_back({{}, e, format});
        i = j + 1;
    }
    if (!lit.isEmpty())
        out->parts.push_back({lit, nullptr, {}});
    return true;
}

// A part's own format wins; an empty one, also from a bare trailing bar, falls back to
// defaultFormat.
QString evaluateText(const TextExpr &t, const EvalContext &ctx, const QString &defaultFormat)
{
    QString s;
    for (const TextExpr::Part &p : t.parts) {
        if (!p.expr) {
            s += p.literal;
            continue;
        }
        const QVariant v = evaluate(*p.expr, ctx);
        s += formatValue(v, p.format.isEmpty() ? defaultFormat : p.format);
    }
    return s;
}

// Null prints as nothing whatever the format. Dates use the format as a Qt date pattern, numbers
// as a picture, and text that is no number is returned unchanged.
QString formatValue(const QVariant &v, const QString &format)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int type = v.typeId();
    const bool isDate = type == QMetaType::QDate || type == QMetaType::QDateTime;
    if (isDate) {
        const QString f = format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format;
        return type == QMetaType::QDate ? v.toDate().toString(f) : v.toDateTime().toString(f);
    }
    double d;
    // Numeric strings are kept apart: without a format "007" stays as it is, while with "#,0.00"
    // the string "1234.5" is parsed and prints 1,234.50.
    const bool numeric = type != QMetaType::QString && type != QMetaType::QByteArray && isNumber(v, &d);
    if (format.isEmpty() || !(numeric || isNumber(v, &d))) {
        if (numeric)
            return numberText(d);
        if (type == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return v.toString();
    }
    // Number format: optional literal prefix and suffix around a picture of # 0 , .
    int start = 0;
    // The first run of picture characters is the picture; what surrounds it is copied. "about
    // #,0.0 kg" splits into "about ", "#,0.0" and " kg".
    while (start < format.size() && !QStringLiteral("#0,.").contains(format[start]))
        ++start;
    int end = start;
    while (end < format.size() && QStringLiteral("#0,.").contains(format[end]))
        ++end;
    const QString prefix = format.left(start), pic = format.mid(start, end - start),
                  suffix = format.mid(end);
    // Only a "%" directly behind the picture scales the value: 0.256 with "0.0%" prints 25.6%.
    bool percent = suffix.startsWith(u'%');
    if (percent)
        d *= 100;
    const bool grouping = pic.contains(u',');
    const int dot = pic.indexOf(u'.');
    // After the dot each 0 is a decimal always shown and each # one shown only when needed:
    // "0.0##" gives minDec 1 and maxDec 3.
    int minDec = 0, maxDec = 0;
    if (dot >= 0) {
        for (int k = dot + 1; k < pic.size(); ++k) {
            if (pic[k] == u'0') { ++minDec; ++maxDec; }
            else if (pic[k] == u'#') ++maxDec;
        }
    }
    // Formats the absolute value, so that the grouping below counts digits only; the sign is added
    // at the end.
    QString s = QString::number(std::fabs(d), 'f', maxDec);
    // With "0.0##", 1.5 goes from "1.500" to "1.5"; with "0.##", 2 goes from "2.00" to "2." and
    // then loses the dot. The condition also guarantees that s has a dot, without which the loop
    // would eat the zeros of a whole number such as 100.
    if (maxDec > minDec) {
        while (s.endsWith(u'0') && s.size() - s.indexOf(u'.') - 1 > minDec)
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (grouping) {
        const int p = s.indexOf(u'.');
        int intEnd = p < 0 ? int(s.size()) : p;
        // Inserts from the right, so positions still to come don't shift: 1234567 becomes 1234,567
        // and then 1,234,567. Stopping at k > 0 keeps 123 from getting a leading comma.
        for (int k = intEnd - 3; k > 0; k -= 3)
            s.insert(k, u',');
    }
    // An integer picture without a leading 0 ("#") shows nothing for zero.
    if (d == 0 && !pic.contains(u'0'))
        s.clear();
    // The minus needs a non-zero digit in the rounded text, so -0.001 with "0.00" prints 0.00 and
    // not -0.00. It stands between the prefix and the digits.
    const bool negative = d < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return prefix + (negative ? QStringLiteral("-") : QString()) + s + suffix;
}

} // namespace kv::report
