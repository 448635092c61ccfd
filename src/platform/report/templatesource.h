#pragma once
// Changes to a template's text, element by element: the designer rewrites only the elements
// the user changed (an attribute set in place keeps its position among the others), adds an
// element before its parent's end tag and takes one out with its line, so that a template
// saved after a change differs from the file opened only there. The text is then read again
// by the one template reader (parseTemplate): there is no second model to keep in step.
#include "platform/report/reporttemplate.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kv::report {

// One replacement in the text: [begin, end) becomes text.
struct SourceEdit {
    qsizetype begin = 0, end = 0;
    QString text;
};

// An attribute to set (a value) or to take out (nullopt).
using AttributeChange = std::pair<QString, std::optional<QString>>;

// The attributes of an element's start tag, in their order, values unescaped.
QList<std::pair<QString, QString>> tagAttributes(const QString &source, const SourceSpan &el);
QString tagAttribute(const QString &source, const SourceSpan &el, const QString &name);
// The element's name.
QString tagName(const QString &source, const SourceSpan &el);

// Sets and takes out attributes of an element; with content, also replaces what the element
// holds (an empty element <a/> gets an end tag).
SourceEdit rewriteElement(const QString &source, const SourceSpan &el, const QList<AttributeChange> &attrs,
                          const std::optional<QString> &content = std::nullopt);
// Adds an element (its text) as the last child of a parent, indented as its siblings.
SourceEdit insertChild(const QString &source, const SourceSpan &parent, const QString &xml);
// Takes an element out, with its line when it stands alone on it.
SourceEdit removeElement(const QString &source, const SourceSpan &el);
// The element's text as written.
QString elementText(const QString &source, const SourceSpan &el);

// Applies edits that do not overlap (in any order); false when two overlap.
bool applyEdits(QString *source, std::vector<SourceEdit> edits);

// A length in millimetres as templates write it: at most one decimal, no trailing ".0".
QString mmText(double mm);

} // namespace kv::report
