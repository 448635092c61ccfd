/*
 * Edits XML as plain text, so that whatever lies outside the changed characters stays as written.
 * scanTag() finds the attribute positions in a start tag; rewriteElement(), insertChild() and
 * removeElement() compute a SourceEdit without touching the source, and applyEdits() then carries
 * out a whole set of them. Spans and edits hold offsets into the text they were taken from, so
 * once edits are applied, the spans must be read anew before further edits are computed.
 */
#include "platform/report/templatesource.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace kv::report {

namespace {

// An attribute in a start tag: offsets in the source.
struct TagAttr {
    QString name;
    qsizetype nameBegin = 0;     // the name's first character
    qsizetype valueBegin = 0;    // past the opening quote
    qsizetype valueEnd = 0;      // the closing quote
    // Kept so that a new value can be escaped for the quotes it will stand between.
    QChar quote;
};

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The attributes of the start tag at el, as the reader accepted it.
std::vector<TagAttr> scanTag(const QString &s, const SourceSpan &el, qsizetype *nameEnd = nullptr)
{
    std::vector<TagAttr> out;
    // For <a b="1"/> at offset 0 the name ends at 2, and the attribute has nameBegin 3, valueBegin
    // 6 and valueEnd 7.
    qsizetype i = el.begin + 1;
    while (i < el.tagEnd && !isSpace(s[i]) && s[i] != u'>' && s[i] != u'/')
        ++i;
    if (nameEnd)
        *nameEnd = i;
    for (;;) {
        while (i < el.tagEnd && isSpace(s[i]))
            ++i;
        if (i >= el.tagEnd || s[i] == u'>' || s[i] == u'/')
            break;
        TagAttr a;
        a.nameBegin = i;
        while (i < el.tagEnd && !isSpace(s[i]) && s[i] != u'=')
            ++i;
        a.name = s.mid(a.nameBegin, i - a.nameBegin);
        while (i < el.tagEnd && (isSpace(s[i]) || s[i] == u'='))
            ++i;
        if (i >= el.tagEnd)
            break;
        a.quote = s[i];
        a.valueBegin = ++i;
        // Only the matching quote ends the value, so a ">", a "/" or the other kind of quote
        // inside it does not end the scan.
        while (i < el.tagEnd && s[i] != a.quote)
            ++i;
        a.valueEnd = i++;
        out.push_back(a);
    }
    return out;
}

QString unescaped(const QString &raw)
{
    if (!raw.contains(u'&'))
        return raw;
    // Lets the XML reader decode the entities by wrapping the value in a small element. A value
    // written in single quotes may hold a bare double quote, which would end the wrapper's
    // attribute early.
    QXmlStreamReader r(QStringLiteral("<a v=\"%1\"/>").arg(QString(raw).replace(u'"', QLatin1String("&quot;"))));
    r.readNextStartElement();
    return r.attributes().value(QLatin1String("v")).toString();
}

QString escapedIn(const QString &value, QChar quote)
{
    // toHtmlEscaped() covers <, >, & and the double quote but not the apostrophe, hence the extra
    // step for values in single quotes.
    QString v = value.toHtmlEscaped();
    if (quote == u'\'')
        v.replace(u'\'', QLatin1String("&apos;"));
    return v;
}

// The whitespace before a position on its line, when only whitespace stands there.
QString lineIndent(const QString &s, qsizetype pos, bool *alone)
{
    // An empty result can mean column 0 or other text before the position; only *alone tells the
    // two apart.
    const qsizetype lineStart = s.lastIndexOf(u'\n', pos - 1) + 1;
    const QString before = s.mid(lineStart, pos - lineStart);
    *alone = std::all_of(before.begin(), before.end(), isSpace);
    return *alone ? before : QString();
}

} // namespace

QList<std::pair<QString, QString>> tagAttributes(const QString &source, const SourceSpan &el)
{
    QList<std::pair<QString, QString>> out;
    for (const TagAttr &a : scanTag(source, el))
        out.append({a.name, unescaped(source.mid(a.valueBegin, a.valueEnd - a.valueBegin))});
    return out;
}

// An absent attribute and one written as empty both give an empty string.
QString tagAttribute(const QString &source, const SourceSpan &el, const QString &name)
{
    for (const auto &[n, v] : tagAttributes(source, el))
        if (n == name)
            return v;
    return {};
}

QString tagName(const QString &source, const SourceSpan &el)
{
    qsizetype nameEnd = 0;
    scanTag(source, el, &nameEnd);
    return source.mid(el.begin + 1, nameEnd - el.begin - 1);
}

SourceEdit rewriteElement(const QString &source, const SourceSpan &el, const QList<AttributeChange> &attrs,
                          const std::optional<QString> &content)
{
    // The start tag rewritten from its end, so that the offsets still ahead stay valid.
    qsizetype nameEnd = 0;
    const std::vector<TagAttr> present = scanTag(source, el, &nameEnd);
    QString tag = source.mid(el.begin, el.tagEnd - el.begin);
    const qsizetype base = el.begin;
    // An attribute with a value is replaced between its quotes, one with nullopt is taken out, and
    // nullopt for an absent one changes nothing. Each name should occur once in attrs, or two
    // edits would hit the same characters.
    std::vector<std::pair<qsizetype, SourceEdit>> local; // (order key, edit in tag offsets)
    QString added;
    for (const auto &[name, value] : attrs) {
        const auto it = std::find_if(present.begin(), present.end(), [&](const TagAttr &a) { return a.name == name; });
        if (it == present.end()) {
            if (value)
                added += QStringLiteral(" %1=\"%2\"").arg(name, escapedIn(*value, u'"'));
            continue;
        }
        if (value) {
            local.push_back({it->valueBegin, {it->valueBegin - base, it->valueEnd - base, escapedIn(*value, it->quote)}});
        } else {
            // The whitespace before the name goes too, so no gap is left in the tag.
            qsizetype from = it->nameBegin;
            while (from > el.begin && isSpace(source[from - 1]))
                --from;
            local.push_back({from, {from - base, it->valueEnd + 1 - base, QString()}});
        }
    }
    std::sort(local.begin(), local.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // New attributes go after the last one (or the name), before any space and "/>" or ">".
    qsizetype insertAt = present.empty() ? nameEnd : present.back().valueEnd + 1;
    // Inserted first because it lies behind all present attributes and shifts none of them; the
    // others follow from right to left. With a set to 9, b removed and c added, <t a="1" b="2"/>
    // becomes <t a="9" c="3"/>.
    tag.insert(insertAt - base, added);
    for (const auto &[key, e] : local)
        tag.replace(e.begin, e.end - e.begin, e.text);
    // Covers the start tag alone, so edits to the element's children can go into the same
    // applyEdits() call. With content, the edit spans the whole element and replaces its children.
    if (!content)
        return {el.begin, el.tagEnd, tag};
    const QString inner = content->toHtmlEscaped();
    if (el.closeBegin >= 0)
        return {el.begin, el.end, tag + inner + source.mid(el.closeBegin, el.end - el.closeBegin)};
    // <a …/> becomes <a …>content</a>.
    const qsizetype slash = tag.lastIndexOf(u'/');
    // The last slash is the one of "/>", since any slash in a value comes before it.
    qsizetype cut = slash;
    while (cut > 0 && isSpace(tag[cut - 1]))
        --cut;
    tag.truncate(cut);
    const QString name = source.mid(el.begin + 1, nameEnd - el.begin - 1);
    return {el.begin, el.end, tag + u'>' + inner + QStringLiteral("</") + name + u'>'};
}

SourceEdit insertChild(const QString &source, const SourceSpan &parent, const QString &xml)
{
    if (parent.closeBegin < 0) {
        // <band …/> becomes <band …>child</band>.
        bool alone = false;
        const QString indent = lineIndent(source, parent.begin, &alone);
        const QString name = tagName(source, parent);
        // The empty content is not nullopt: it makes rewriteElement() open the tag and write a
        // close tag, before which the child is then put.
        SourceEdit e = rewriteElement(source, parent, {}, QString());
        const qsizetype close = e.text.lastIndexOf(QStringLiteral("</"));
        e.text.insert(close, alone ? QStringLiteral("\n%1  %2\n%1").arg(indent, xml) : xml);
        return e;
    }
    bool alone = false;
    const QString indent = lineIndent(source, parent.closeBegin, &alone);
    // The close tag's own indentation already stands before the insertion point, so two more
    // spaces indent the child, and the indent is repeated for the close tag pushed to the next
    // line.
    if (alone && source.lastIndexOf(u'\n', parent.closeBegin - 1) >= parent.tagEnd)
        return {parent.closeBegin, parent.closeBegin, QStringLiteral("  %1\n%2").arg(xml, indent)};
    return {parent.closeBegin, parent.closeBegin, xml};
}

// An element alone on its lines goes with its indentation and line break, leaving no blank line;
// one that shares a line with other text loses just its own characters.
SourceEdit removeElement(const QString &source, const SourceSpan &el)
{
    bool alone = false;
    lineIndent(source, el.begin, &alone);
    qsizetype after = el.end;
    while (after < source.size() && (source[after] == u' ' || source[after] == u'\t'))
        ++after;
    const bool lineEnds = after >= source.size() || source[after] == u'\n' || source[after] == u'\r';
    if (!alone || !lineEnds)
        return {el.begin, el.end, QString()};
    const qsizetype lineStart = source.lastIndexOf(u'\n', el.begin - 1) + 1;
    if (after < source.size() && source[after] == u'\r')
        ++after;
    if (after < source.size() && source[after] == u'\n')
        ++after;
    return {lineStart, after, QString()};
}

QString elementText(const QString &source, const SourceSpan &el) { return source.mid(el.begin, el.end - el.begin); }

// Overlaps are looked for before anything is replaced, so false leaves the source untouched. Edits
// that merely touch, one ending at 20 and the next beginning there, are accepted.
bool applyEdits(QString *source, std::vector<SourceEdit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const SourceEdit &a, const SourceEdit &b) { return a.begin > b.begin; });
    for (size_t i = 1; i < edits.size(); ++i)
        if (edits[i].end > edits[i - 1].begin)
            return false;
    // Working from the end of the text keeps the offsets of the remaining edits valid.
    for (const SourceEdit &e : edits)
        source->replace(e.begin, e.end - e.begin, e.text);
    return true;
}

// Rounds to a tenth and drops a zero decimal: 12.34 gives "12.3", 12.04 gives "12".
// QString::number() writes a point whatever the user's locale.
QString mmText(double mm)
{
    QString t = QString::number(qRound(mm * 10) / 10.0, 'f', 1);
    if (t.endsWith(QLatin1String(".0")))
        t.chop(2);
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

} // namespace kv::report
