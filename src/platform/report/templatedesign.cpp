/*
 * Edits a report template as text: an edit method works out the few changes to the XML and returns
 * the new text, leaving the design itself as it was. The new text takes effect when it goes
 * through setSource, which parses it and rebuilds the flat band list. That list points into the
 * parsed template, and the template's spans are offsets into the source text, so the three belong
 * together and change together. Object and band numbers count within that list and hold until the
 * next setSource. The free functions at the end store the template text and, in a JSON file beside
 * it, the overlay background.
 */
#include "platform/report/templatedesign.h"

#include "platform/report/reportexpr.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace kv::report {

namespace {

// Two lengths that the template writes the same (to 0.1 mm).
bool sameMm(double a, double b) { return std::abs(a - b) < 0.05; }

// Gives the element name the template format uses for a band kind. The return after the switch is
// reached only by a value outside the enumeration.
QString bandElement(NewBand kind)
{
    switch (kind) {
    case NewBand::Title: return QStringLiteral("reportTitle");
    case NewBand::PageHeader: return QStringLiteral("pageHeader");
    case NewBand::PageFooter: return QStringLiteral("pageFooter");
    case NewBand::Summary: return QStringLiteral("summary");
    case NewBand::MasterData: return QStringLiteral("masterData");
    case NewBand::ColumnHeader: return QStringLiteral("columnHeader");
    case NewBand::DataFooter: return QStringLiteral("dataFooter");
    case NewBand::Group: return QStringLiteral("group");
    case NewBand::DetailData: return QStringLiteral("detailData");
    }
    return {};
}

} // namespace

// Replaces the template, or fails without touching the current one: the parse result is held in a
// local until it is known to be good. The file name and base directory must be set before, as the
// parser takes them for messages and picture files.
bool TemplateDesign::setSource(const QString &source, QString *error)
{
    auto t = parseTemplate(source, fileName_, baseDir_, error);
    if (!t)
        return false;
    templ_ = std::move(t);
    source_ = source;
    // Has to follow both assignments: the old list still points into the template that was just
    // replaced.
    flatten();
    return true;
}

// Lays the bands out from top to bottom as one list, each with its start in mm from the paper's
// top edge. The variable y runs along as the next free position, beginning at the top margin.
void TemplateDesign::flatten()
{
    bands_.clear();
    ReportTemplate &t = *templ_;
    double y = t.marginsMm.top();
    addBand(t.title.get(), nullptr, nullptr, QStringLiteral("报表标题"), &y);
    addBand(t.pageHeader.get(), nullptr, nullptr, QStringLiteral("页眉"), &y);
    for (const BandPtr &m : t.masters)
        addData(m.get(), nullptr, &y);
    addBand(t.summary.get(), nullptr, nullptr, QStringLiteral("报表合计"), &y);
    // On A4 portrait with a bottom margin of 10 and a footer of 8 mm, the footer starts at 297 -
    // 10 - 8 = 279. If the bands above end at 320, it starts at 320 instead.
    if (t.pageFooter) // where it prints, unless the bands above reach past it
        y = std::max(y, t.paperMm.height() - t.marginsMm.bottom() - t.pageFooter->height);
    addBand(t.pageFooter.get(), nullptr, nullptr, QStringLiteral("页脚"), &y);
}

// Appends one band and moves y past it; a null band is one the template doesn't have and takes no
// room. The owner is the data band that holds this one, null at report level; the group is set
// only for a group's header and footer.
void TemplateDesign::addBand(BandDef *b, BandDef *owner, GroupDef *group, const QString &caption, double *y)
{
    if (!b)
        return;
    // A fixed top can push a band down but not up, so bands don't overlap in the list: with y at
    // 40, a top of 60 gives 60, while a top of 30 leaves 40.
    if (b->top >= 0)
        *y = std::max(*y, b->top);
    bands_.push_back({b, group, owner, caption, *y});
    *y += b->height;
}

// Adds a data band with all its parts, recursing into its details. The parts get this band as
// owner, while the band itself gets the enclosing data band, or null for a master; withBand and
// bandMoved rely on that difference.
void TemplateDesign::addData(BandDef *b, BandDef *owner, double *y)
{
    const QString link = b->link.isEmpty() ? QStringLiteral("（无数据）") : b->link;
    addBand(b->columnHeader.get(), b, nullptr, QStringLiteral("栏头"), y);
    for (GroupDef &g : b->groups)
        addBand(g.header.get(), b, &g, QStringLiteral("分组头"), y);
    addBand(b, owner, nullptr, (owner ? QStringLiteral("明细数据：") : QStringLiteral("主数据：")) + link, y);
    for (const BandPtr &d : b->details)
        addData(d.get(), b, y);
    // Footers go in reverse order so that groups nest: headers of groups 1, 2 above the row are
    // closed by footers 2, 1 below it.
    for (auto g = b->groups.rbegin(); g != b->groups.rend(); ++g)
        addBand(g->footer.get(), b, &*g, QStringLiteral("分组尾"), y);
    addBand(b->footer.get(), b, nullptr, QStringLiteral("数据尾"), y);
}

// Resolves a reference, giving null when the band or index is out of range, so a reference left
// over from an earlier state can't read past the lists. The pointer is good until the next
// setSource.
const ObjectDef *TemplateDesign::object(const ObjRef &r) const
{
    if (r.band < 0 || r.band >= int(bands_.size()))
        return nullptr;
    const auto &objs = bands_[r.band].band->objects;
    return r.index >= 0 && r.index < int(objs.size()) ? &objs[r.index] : nullptr;
}

QRectF TemplateDesign::objectRect(const ObjRef &r) const
{
    const ObjectDef *o = object(r);
    return o ? o->rect : QRectF();
}

// Reads the value from the source text through the element's span, not from the parsed object,
// which holds converted values such as numbers and colours.
QString TemplateDesign::attribute(const ObjRef &r, const QString &name) const
{
    const ObjectDef *o = object(r);
    return o ? tagAttribute(source_, o->src, name) : QString();
}

QString TemplateDesign::bandAttribute(int band, const QString &name) const
{
    return band >= 0 && band < int(bands_.size()) ? tagAttribute(source_, bands_[band].band->src, name) : QString();
}

// Empty for a band that isn't a group's header or footer. The expression stands on the group
// element, so the group's span is used and not the band's.
QString TemplateDesign::groupExpression(int band) const
{
    if (band < 0 || band >= int(bands_.size()) || !bands_[band].group)
        return {};
    return tagAttribute(source_, bands_[band].group->src, QStringLiteral("expression"));
}

// The printable width between the margins, 210 - 10 - 10 = 190 mm with the default page; 0 while
// no template is loaded.
double TemplateDesign::bandWidth() const
{
    return templ_ ? templ_->paperMm.width() - templ_->marginsMm.left() - templ_->marginsMm.right() : 0;
}

// Applies the edits to a copy of the source. Their offsets must all refer to the present source,
// so a caller collects everything into one list instead of applying edits one after another. No
// edits at all gives nullopt, which callers pass on as "nothing changed".
std::optional<QString> TemplateDesign::rewritten(std::vector<SourceEdit> edits) const
{
    QString s = source_;
    if (edits.empty() || !applyEdits(&s, std::move(edits)))
        return std::nullopt;
    return s;
}

// The edit that puts an object at rect: only the attributes whose value changes are written.
SourceEdit TemplateDesign::placed(const ObjRef &r, const QRectF &rect) const
{
    // Dereferenced without a check: the caller must have made sure that the reference resolves.
    const ObjectDef &o = *object(r);
    QList<AttributeChange> attrs;
    // Differences under 0.05 mm are dropped, so a move from 10 to 10.04 writes nothing, while one
    // to 10.06 writes the attribute.
    auto set = [&](const char *name, double now, double want) {
        if (!sameMm(now, want))
            attrs.append({QLatin1String(name), mmText(want)});
    };
    if (o.kind == ObjectKind::Line) {
        // Both ends follow the box: moved with it, stretched with it.
        const QRectF old = o.rect;
        // Takes a point as a fraction of the old box and puts it at the same fraction of the new
        // one. With an old box at x 10, width 20, an end at x 30 has fraction 1; in a new box at x
        // 10, width 40, it lands at 50. A horizontal or vertical line has a box without height or
        // width, where the fraction is taken as 0 to avoid dividing by zero.
        auto map = [&](QPointF p) {
            const double fx = old.width() > 0 ? (p.x() - old.left()) / old.width() : 0;
            const double fy = old.height() > 0 ? (p.y() - old.top()) / old.height() : 0;
            return QPointF(rect.left() + fx * rect.width(), rect.top() + fy * rect.height());
        };
        const QPointF p1 = map(o.line.p1()), p2 = map(o.line.p2());
        set("x1", o.line.x1(), p1.x());
        set("y1", o.line.y1(), p1.y());
        set("x2", o.line.x2(), p2.x());
        set("y2", o.line.y2(), p2.y());
    } else {
        set("x", o.rect.x(), rect.x());
        set("y", o.rect.y(), rect.y());
        set("width", o.rect.width(), std::max(0.0, rect.width()));
        set("height", o.rect.height(), std::max(0.0, rect.height()));
    }
    // An empty edit (end equal to begin, no text) stands for "already there". The method resized
    // leaves it out; shiftedClip applies it, which changes nothing.
    if (attrs.isEmpty())
        return {o.src.begin, o.src.begin, QString()};
    return rewriteElement(source_, o.src, attrs);
}

// A move is a resize to the translated rectangle. References that don't resolve are left out.
std::optional<QString> TemplateDesign::moved(const QList<ObjRef> &objs, QPointF deltaMm) const
{
    QList<std::pair<ObjRef, QRectF>> rects;
    for (const ObjRef &r : objs)
        if (object(r))
            rects.append({r, objectRect(r).translated(deltaMm)});
    return resized(rects);
}

// Gathers one edit per object that really changes. If none does, the list stays empty and the
// result is nullopt.
std::optional<QString> TemplateDesign::resized(const QList<std::pair<ObjRef, QRectF>> &rects) const
{
    std::vector<SourceEdit> edits;
    for (const auto &[r, rect] : rects)
        if (object(r))
            if (SourceEdit e = placed(r, rect); e.end > e.begin)
                edits.push_back(std::move(e));
    return rewritten(std::move(edits));
}

// Sets one property on all the objects given. A nullopt with no message means that there was
// nothing to change, for example because every object already has the value; a message is set when
// the value is refused.
std::optional<QString> TemplateDesign::withProperty(const QList<ObjRef> &objs, ObjectProperty p, const QString &value,
                                                    QString *error) const
{
    // What the engine reads is checked here, with its own message, before anything is written.
    QString err;
    if (p == ObjectProperty::Content) {
        TextExpr te;
        if (!parseTextExpr(value, &te, &err)) {
            if (error) *error = err;
            return std::nullopt;
        }
    } else if ((p == ObjectProperty::Field || p == ObjectProperty::Visible) && !value.trimmed().isEmpty()
               && !parseExpr(value, &err)) {
        if (error) *error = err;
        return std::nullopt;
    }
    // Content and LineWidth are missing here because their attribute depends on the kind of
    // object; they are handled in the loop below, as is the background of a rectangle.
    static const QMap<ObjectProperty, QString> names = {
        {ObjectProperty::Field, "field"}, {ObjectProperty::Format, "format"}, {ObjectProperty::Font, "font"},
        {ObjectProperty::FontSize, "fontSize"}, {ObjectProperty::Bold, "bold"}, {ObjectProperty::Italic, "italic"},
        {ObjectProperty::Underline, "underline"}, {ObjectProperty::Align, "align"}, {ObjectProperty::VAlign, "valign"},
        {ObjectProperty::Frame, "frame"}, {ObjectProperty::Stretch, "stretch"}, {ObjectProperty::Visible, "visible"},
        {ObjectProperty::Color, "color"}, {ObjectProperty::Background, "background"}};
    std::vector<SourceEdit> edits;
    for (const ObjRef &r : objs) {
        const ObjectDef *o = object(r);
        if (!o)
            continue;
        QList<AttributeChange> attrs;
        std::optional<QString> content;
        // An empty value is handed on as no value, not as an empty string.
        const std::optional<QString> v = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        // A barcode keeps its content in the value attribute, text and rich text in the element's
        // body. Other kinds have no content and are skipped, so a mixed selection can still be
        // edited.
        if (p == ObjectProperty::Content) {
            if (o->kind == ObjectKind::Barcode)
                attrs.append({QStringLiteral("value"), value});
            else if (o->kind == ObjectKind::Text || o->kind == ObjectKind::RichText)
                content = value;
            else
                continue;
        } else if (p == ObjectProperty::LineWidth) {
            // The pen width has three names: on a line, "width" is free for it since a line has
            // end points and no box; a rectangle and the framed objects need "width" for their
            // box.
            const char *name = o->kind == ObjectKind::Line ? "width"
                             : o->kind == ObjectKind::Rect ? "lineWidth" : "frameWidth";
            attrs.append({QLatin1String(name), v});
        } else if (p == ObjectProperty::Background && o->kind == ObjectKind::Rect) {
            attrs.append({QStringLiteral("fill"), v});
        } else {
            attrs.append({names.value(p), v});
        }
        // No value and an empty attribute count as equal here.
        if (attrs.size() == 1 && tagAttribute(source_, o->src, attrs[0].first) == attrs[0].second.value_or(QString()))
            attrs.clear(); // already so: the text stays as written
        if (!attrs.isEmpty() || (content && *content != o->content))
            edits.push_back(rewriteElement(source_, o->src, attrs, content));
    }
    auto out = rewritten(std::move(edits));
    if (out) {
        // The engine's own check of every value (a colour, a number, an alignment …).
        TemplateDesign probe;
        // The file name and base directory come first, so that the trial parse looks for pictures
        // where the real one would. Using a separate design keeps the current one unchanged if the
        // value is refused.
        probe.setFile(fileName_, baseDir_);
        if (!probe.setSource(*out, &err)) {
            if (error) *error = err;
            return std::nullopt;
        }
    }
    return out;
}

// Aligning needs two objects, distributing three, as the outer two stay where they are and only
// those between can move.
std::optional<QString> TemplateDesign::aligned(const QList<ObjRef> &objs, AlignTo how) const
{
    if (objs.size() < 2 || ((how == AlignTo::DistributeH || how == AlignTo::DistributeV) && objs.size() < 3))
        return std::nullopt;
    QList<std::pair<ObjRef, QRectF>> rects;
    for (const ObjRef &r : objs)
        rects.append({r, objectRect(r)});
    // Aligned to the first object chosen; distributed between the outermost two with equal gaps.
    const QRectF first = rects.front().second;
    if (how == AlignTo::DistributeH || how == AlignTo::DistributeV) {
        const bool h = how == AlignTo::DistributeH;
        // The selection comes in the order of choosing, but the gaps are between neighbours, so
        // the objects are first sorted by their left or top edge.
        std::sort(rects.begin(), rects.end(), [h](const auto &a, const auto &b) {
            return h ? a.second.left() < b.second.left() : a.second.top() < b.second.top();
        });
        double total = 0;
        for (const auto &[r, rect] : rects)
            total += h ? rect.width() : rect.height();
        const double from = h ? rects.front().second.left() : rects.front().second.top();
        const double to = h ? rects.back().second.right() : rects.back().second.bottom();
        // Three objects of width 10, 20 and 10 between 0 and 70 leave 70 - 0 - 40 = 30, so each of
        // the two gaps is 15 and they start at 0, 25 and 60. When the objects need more than the
        // room between, the gap is negative and they overlap evenly.
        const double gap = (to - from - total) / (rects.size() - 1);
        double at = from;
        for (auto &[r, rect] : rects) {
            h ? rect.moveLeft(at) : rect.moveTop(at);
            at += (h ? rect.width() : rect.height()) + gap;
        }
        return resized(rects);
    }
    // Only the position changes, not the size. The first object is already in place, so resized
    // writes no edit for it.
    for (auto &[r, rect] : rects) {
        switch (how) {
        case AlignTo::Left: rect.moveLeft(first.left()); break;
        case AlignTo::Right: rect.moveRight(first.right()); break;
        case AlignTo::Top: rect.moveTop(first.top()); break;
        case AlignTo::Bottom: rect.moveBottom(first.bottom()); break;
        // Moves the centre sideways only; the object's own vertical centre is passed back in, so
        // its height on the band stays.
        case AlignTo::HCenter: rect.moveCenter({first.center().x(), rect.center().y()}); break;
        case AlignTo::VCenter: rect.moveCenter({rect.center().x(), first.center().y()}); break;
        default: break;
        }
    }
    return resized(rects);
}

// Adds an object of a default size at the given point of a band. Content is used by text and
// barcode only, with a sample in its place when it is empty.
std::optional<QString> TemplateDesign::withObject(int band, NewObject kind, QPointF atMm, const QString &content) const
{
    if (band < 0 || band >= int(bands_.size()))
        return std::nullopt;
    const QString x = mmText(atMm.x()), y = mmText(atMm.y());
    QString xml;
    switch (kind) {
    case NewObject::Text:
        // The content is escaped because it becomes XML. Passing all three values in one arg call
        // matters too: a "%1" typed in the content isn't taken for a place marker, as it would be
        // in chained calls.
        xml = QStringLiteral("<text x=\"%1\" y=\"%2\" width=\"30\" height=\"5\">%3</text>")
                  .arg(x, y, (content.isEmpty() ? QStringLiteral("文本") : content).toHtmlEscaped());
        break;
    case NewObject::Picture:
        xml = QStringLiteral("<picture x=\"%1\" y=\"%2\" width=\"30\" height=\"20\"/>").arg(x, y);
        break;
    case NewObject::Line:
        // Using %2 for both y values makes the line horizontal, 40 mm long: from x 10 it runs to x
        // 50.
        xml = QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>").arg(x, y, mmText(atMm.x() + 40));
        break;
    case NewObject::Rect:
        xml = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"30\" height=\"10\"/>").arg(x, y);
        break;
    case NewObject::Barcode:
        xml = QStringLiteral("<barcode x=\"%1\" y=\"%2\" width=\"40\" height=\"12\" type=\"CODE128\" value=\"%3\"/>")
                  .arg(x, y, (content.isEmpty() ? QStringLiteral("123456") : content).toHtmlEscaped());
        break;
    }
    return rewritten({insertChild(source_, bands_[band].band->src, xml)});
}

std::optional<QString> TemplateDesign::withoutObjects(const QList<ObjRef> &objs) const
{
    std::vector<SourceEdit> edits;
    for (const ObjRef &r : objs)
        if (const ObjectDef *o = object(r))
            edits.push_back(removeElement(source_, o->src));
    return rewritten(std::move(edits));
}

// The clipboard text: the elements as they are written in the source, in the order of the
// selection, with positions still relative to their band. Null when no reference resolves.
QString TemplateDesign::copied(const QList<ObjRef> &objs) const
{
    QString out;
    for (const ObjRef &r : objs)
        if (const ObjectDef *o = object(r))
            out += elementText(source_, o->src) + u'\n';
    return out.isEmpty() ? QString() : QStringLiteral("<objects>\n%1</objects>").arg(out);
}

// Returns the clip's elements moved by the offset, ready to be inserted in a band. Text that
// doesn't start with the clip's own tag gives nullopt without a message.
std::optional<QString> TemplateDesign::shiftedClip(const QString &clip, QPointF offsetMm, QString *error) const
{
    if (!clip.startsWith(QLatin1String("<objects>")))
        return std::nullopt;
    // The clipboard is read as a band of the engine's own: what it cannot read is not pasted.
    QString wrapped = clip;
    // The numbers 9 and 10 are the lengths of the opening and closing objects tags. The wrapping
    // makes a report whose summary holds the objects, which is why they are found in band 0 below.
    wrapped.replace(0, 9, QStringLiteral("<report><summary>"));
    wrapped.replace(wrapped.lastIndexOf(QLatin1String("</objects>")), 10, QStringLiteral("</summary></report>"));
    TemplateDesign clipDesign;
    clipDesign.setFile(fileName_, baseDir_);
    if (!clipDesign.setSource(wrapped, error))
        return std::nullopt;
    QString xml;
    const int n = int(clipDesign.bands_.front().band->objects.size());
    // Each object is moved in a fresh copy of the clip, which is then parsed again: writing
    // attributes shifts the offsets, so the old spans don't fit the new text. The index still
    // does, as the number and order of objects stay the same.
    for (int i = 0; i < n; ++i) {
        const ObjRef r{0, i};
        QString one = clipDesign.source_;
        applyEdits(&one, {clipDesign.placed(r, clipDesign.objectRect(r).translated(offsetMm))});
        TemplateDesign shifted;
        shifted.setFile(fileName_, baseDir_);
        if (!shifted.setSource(one, error))
            return std::nullopt;
        xml += elementText(shifted.source_, shifted.bands_.front().band->objects[i].src);
    }
    return xml;
}

// Moves objects from one band to another. A selection from several bands, the same band as target
// or a target out of range falls back to a plain move within each object's own band.
std::optional<QString> TemplateDesign::movedToBand(const QList<ObjRef> &objs, int to, QPointF deltaMm, QString *error) const
{
    const int from = objs.isEmpty() ? -1 : objs.front().band;
    const bool oneBand = std::all_of(objs.cbegin(), objs.cend(), [from](const ObjRef &r) { return r.band == from; });
    if (!oneBand || to == from || to < 0 || to >= int(bands_.size()) || from < 0)
        return moved(objs, deltaMm);
    // Where they stand on the paper, in the frame of the band they go to.
    const QPointF shift = deltaMm + QPointF(0, bands_[from].y - bands_[to].y);
    const auto xml = shiftedClip(copied(objs), shift, error);
    if (!xml)
        return std::nullopt;
    // Insertion and removals form one list, so the objects can't end up in both bands or in
    // neither if the edits fail.
    std::vector<SourceEdit> edits{insertChild(source_, bands_[to].band->src, *xml)};
    for (const ObjRef &r : objs)
        if (const ObjectDef *o = object(r))
            edits.push_back(removeElement(source_, o->src));
    return rewritten(std::move(edits));
}

std::optional<QString> TemplateDesign::pasted(int band, const QString &clip, QPointF offsetMm, QString *error) const
{
    if (band < 0 || band >= int(bands_.size()))
        return std::nullopt;
    const auto xml = shiftedClip(clip, offsetMm, error);
    if (!xml)
        return std::nullopt;
    return rewritten({insertChild(source_, bands_[band].band->src, *xml)});
}

// Gives nullopt when the height stays the same to 0.1 mm; a negative height is written as 0.
std::optional<QString> TemplateDesign::withBandHeight(int band, double heightMm) const
{
    if (band < 0 || band >= int(bands_.size()) || sameMm(bands_[band].band->height, heightMm))
        return std::nullopt;
    return rewritten({rewriteElement(source_, bands_[band].band->src,
                                     {{QStringLiteral("height"), mmText(std::max(0.0, heightMm))}})});
}

// As the attribute can be any, its value is checked by parsing the whole new text. Setting the
// value it already has gives nullopt without a message.
std::optional<QString> TemplateDesign::withBandAttribute(int band, const QString &name, const QString &value,
                                                         QString *error) const
{
    if (band < 0 || band >= int(bands_.size()) || bandAttribute(band, name) == value)
        return std::nullopt;
    auto out = rewritten({rewriteElement(source_, bands_[band].band->src,
                                         {{name, value.isEmpty() ? std::nullopt : std::optional<QString>(value)}})});
    TemplateDesign probe;
    probe.setFile(fileName_, baseDir_);
    if (out && !probe.setSource(*out, error))
        return std::nullopt;
    return out;
}

// Works from the group's header or footer alike, since both carry the same group.
std::optional<QString> TemplateDesign::withGroupExpression(int band, const QString &expression, QString *error) const
{
    if (band < 0 || band >= int(bands_.size()) || !bands_[band].group || groupExpression(band) == expression)
        return std::nullopt;
    QString err;
    if (!parseExpr(expression, &err)) {
        if (error) *error = err;
        return std::nullopt;
    }
    return rewritten({rewriteElement(source_, bands_[band].group->src, {{QStringLiteral("expression"), expression}})});
}

std::optional<QString> TemplateDesign::withBand(NewBand kind, int dataBand, QString *error) const
{
    const ReportTemplate &t = *templ_;
    const QString name = bandElement(kind);
    // Returns nullopt after setting the message, so a refusal is a single return statement.
    auto say = [error](const QString &m) { if (error) *error = m; return std::nullopt; };
    auto already = [&](const BandPtr &b) { return b != nullptr; };
    switch (kind) {
    // Each of these may stand only once in a report; master data bands, below, may be added
    // freely.
    case NewBand::Title: case NewBand::PageHeader: case NewBand::PageFooter: case NewBand::Summary: {
        const BandPtr &b = kind == NewBand::Title ? t.title : kind == NewBand::PageHeader ? t.pageHeader
                         : kind == NewBand::PageFooter ? t.pageFooter : t.summary;
        if (already(b))
            return say(QStringLiteral("报表已有该区域。"));
        return rewritten({insertChild(source_, t.src, QStringLiteral("<%1 height=\"10\"></%1>").arg(name))});
    }
    case NewBand::MasterData:
        return rewritten({insertChild(source_, t.src, QStringLiteral("<masterData link=\"\" height=\"6\"></masterData>"))});
    default:
        break;
    }
    // The parts of a data band go into the data band of the band chosen.
    if (dataBand < 0 || dataBand >= int(bands_.size()))
        return say(QStringLiteral("请先选中一个数据区域。"));
    const DesignBand &db = bands_[dataBand];
    // A chosen detail band is a data band itself, so the new part goes into it and not into its
    // master. A chosen header or footer leads to its owner, and a report-level band such as the
    // title has none and is refused.
    BandDef *data = db.band->kind == BandKind::Data ? db.band : db.owner;
    if (!data)
        return say(QStringLiteral("请先选中一个数据区域。"));
    // Only the column header and data footer are single; a data band can take further groups and
    // details.
    if ((kind == NewBand::ColumnHeader && data->columnHeader) || (kind == NewBand::DataFooter && data->footer))
        return say(QStringLiteral("该数据区域已有该区域。"));
    QString xml;
    // The new group needs an expression to start with: a band linked to frDBPricelst gets
    // "frDBPricelst.id", one without a link gets "LINE".
    if (kind == NewBand::Group)
        xml = QStringLiteral("<group expression=\"%1\"><groupHeader height=\"7\"></groupHeader></group>")
                  .arg((data->link.isEmpty() ? QStringLiteral("LINE") : data->link + QStringLiteral(".id")).toHtmlEscaped());
    else if (kind == NewBand::DetailData)
        xml = QStringLiteral("<detailData link=\"%1\" height=\"6\"></detailData>").arg(data->link.toHtmlEscaped());
    else
        xml = QStringLiteral("<%1 height=\"8\"></%1>").arg(name);
    return rewritten({insertChild(source_, data->src, xml)});
}

// Removing a data band takes everything nested in its element with it: column header, groups,
// details and footer.
std::optional<QString> TemplateDesign::withoutBand(int band) const
{
    if (band < 0 || band >= int(bands_.size()))
        return std::nullopt;
    const DesignBand &b = bands_[band];
    // A group goes with its header and footer: the engine has no group without its expression.
    return rewritten({removeElement(source_, b.group ? b.group->src : b.band->src)});
}

// Swaps a data band with the one that stands step places further among its siblings, so -1 moves
// it up by one. At either end of the row it gives nullopt without a message.
std::optional<QString> TemplateDesign::bandMoved(int band, int step, QString *error) const
{
    if (band < 0 || band >= int(bands_.size()))
        return std::nullopt;
    const DesignBand &b = bands_[band];
    if (b.band->kind != BandKind::Data) {
        if (error) *error = QStringLiteral("只有数据区域可以调整顺序。");
        return std::nullopt;
    }
    // Details move only within their own data band, masters only among the masters.
    const std::vector<BandPtr> &siblings = b.owner ? b.owner->details : templ_->masters;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const BandPtr &p) { return p.get() == b.band; });
    const auto pos = it - siblings.begin();
    if (pos + step < 0 || pos + step >= qsizetype(siblings.size()))
        return std::nullopt;
    const SourceSpan &a = b.band->src, &o = siblings[pos + step]->src;
    // Each element's place receives the other's text, nested bands included, while whatever is
    // written between the two stays where it is.
    return rewritten({{a.begin, a.end, elementText(source_, o)}, {o.begin, o.end, elementText(source_, a)}});
}

// Parses the text before the file is opened, so a template with an error doesn't replace a good
// one. Pictures are looked for beside the target path, as they will be when the file is loaded
// from there.
bool saveTemplateText(const QString &source, const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!parseTemplate(source, shown, QFileInfo(path).absolutePath(), error))
        return false;
    QSaveFile f(path);
    const QByteArray bytes = source.toUtf8();
    // The order counts: QSaveFile writes to a temporary file and replaces the target only in
    // commit, so a failure in an earlier step leaves the existing file as it was.
    if (path.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("报表模板文件 %1 无法保存：%2").arg(shown, f.errorString());
        return false;
    }
    return true;
}

// Only the last suffix is dropped: "invoice.v2.xml" gives "invoice.v2.overlay.json" in the same
// directory.
QString OverlayBackground::sidecarPath(const QString &templatePath)
{
    const QFileInfo fi(templatePath);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".overlay.json"));
}

// The background is optional, so nothing here is reported as an error: a missing, unreadable or
// over 64 KiB file gives the defaults, and text that isn't a JSON object reads as an empty one.
OverlayBackground OverlayBackground::load(const QString &templatePath)
{
    OverlayBackground b;
    QFile f(sidecarPath(templatePath));
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return b;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    b.image = o.value(QLatin1String("image")).toString();
    b.x = o.value(QLatin1String("x")).toDouble();
    b.y = o.value(QLatin1String("y")).toDouble();
    b.scale = o.value(QLatin1String("scale")).toDouble(1);
    // A scale of 0 or less would leave no visible image, so it becomes 1, the same as a missing
    // one.
    if (!(b.scale > 0))
        b.scale = 1;
    b.page = std::max(0, o.value(QLatin1String("page")).toInt());
    return b;
}

// No image means no background, and then the settings file is removed instead of written; if there
// is none, that counts as success.
bool OverlayBackground::save(const QString &templatePath, QString *error) const
{
    const QString path = sidecarPath(templatePath);
    if (image.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error) *error = QStringLiteral("套打背景设置 %1 无法删除。").arg(QDir::toNativeSeparators(path));
            return false;
        }
        return true;
    }
    QJsonObject o{{"image", image}, {"x", x}, {"y", y}, {"scale", scale}};
    // The first page, 0, isn't written, since load reads a missing page as 0.
    if (page > 0)
        o.insert(QLatin1String("page"), page);
    QSaveFile f(path);
    const QByteArray bytes = QJsonDocument(o).toJson();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("套打背景设置 %1 无法保存：%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

} // namespace kv::report
