/*
 * Parses the XML of a report template into a ReportTemplate with its paper, variables, bands and
 * objects. loadTemplateFile reads the file and hands the text to parseTemplate, which runs a
 * TemplateReader over it and adds the path, the source and a default name. The reader descends by
 * recursion: a read method starts on the start tag of its element and leaves the stream on the
 * matching end tag. The first fault is also raised in the XML stream, which ends the loops, so the
 * caller gets one message and no template. Bands, groups and objects record where they stand in
 * the source text.
 */
#include "platform/report/reporttemplate.h"

#include "platform/outsidefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QXmlStreamReader>

namespace kv::report {

namespace {

// Good for a single read(): the stream position, the counters and the first error are not reset.
class TemplateReader {
public:
    TemplateReader(const QString &xml, const QString &baseDir) : xml_(xml), source_(xml), baseDir_(baseDir) {}

    // Returns null after any fault, even when much of the template has been filled in, so a caller
    // never sees a partial one.
    std::shared_ptr<ReportTemplate> read(QString *error)
    {
        auto t = std::make_shared<ReportTemplate>();
        // Looks at the whole text before the parser takes its first token; a non-empty answer is
        // passed on as the message, without a line number.
        if (const QString dtd = outside::xmlFault(source_); !dtd.isEmpty()) {
            if (error)
                *error = dtd;
            return nullptr;
        }
        if (xml_.readNextStartElement()) {
            if (xml_.name() != QLatin1String("report"))
                fail(QStringLiteral("根元素应为 <report>，实为 <%1>").arg(xml_.name()));
            else {
                t->src = startSpan();
                readReport(*t);
                endSpan(t->src);
            }
        } else {
            fail(QStringLiteral("文件为空或不是 XML"));
        }
        // Malformed XML sets the stream's error alone, while faults in the template's content set
        // error_ too.
        if (xml_.hasError() || !error_.isEmpty()) {
            const QString msg = error_.isEmpty() ? xml_.errorString() : error_;
            // errorLine_ is 0 unless fail() ran; then the line where the stream stopped is shown.
            // The message is put in last, so a percent sign in it is not taken for a placeholder.
            if (error)
                *error = QStringLiteral("第 %1 行：%2").arg(errorLine_ ? errorLine_ : xml_.lineNumber()).arg(msg);
            return nullptr;
        }
        return t;
    }

private:
    // Keeps the first fault with its line. Raising it in the stream makes readNextStartElement
    // return false, so the loops end at every level. The calling method itself runs on, so code
    // after a fail() must cope with default values.
    void fail(const QString &msg)
    {
        if (!error_.isEmpty())
            return;
        error_ = msg;
        errorLine_ = xml_.lineNumber();
        xml_.raiseError(msg);
    }
    bool ok() const { return error_.isEmpty() && !xml_.hasError(); }

    // The start tag just read: its '<' is the last one before the reader's position, as a
    // '<' cannot stand inside a tag.
    SourceSpan startSpan() const
    {
        // Call it before the stream moves on. In <a><b x="1">, once b's tag is read, tagEnd is 12
        // and begin is 3.
        SourceSpan s;
        s.tagEnd = xml_.characterOffset();
        s.begin = source_.lastIndexOf(u'<', s.tagEnd - 1);
        return s;
    }
    // The end tag just read (the reader stands on the element's end).
    void endSpan(SourceSpan &s) const
    {
        s.end = xml_.characterOffset();
        // An empty-element tag yields its end token without moving on, so both offsets agree and a
        // '/' stands before the '>'. For <b/> closeBegin is -1; for <b></b> it is 3.
        const bool empty = s.end == s.tagEnd && s.tagEnd >= 2 && source_.at(s.tagEnd - 2) == u'/';
        s.closeBegin = empty ? -1 : source_.lastIndexOf(u'<', s.end - 1);
    }

    // A missing attribute reads as an empty string; has() tells the two apart. Attributes are
    // available only while the stream stands on the start tag, so each element's have to be read
    // before its children or text.
    QString attr(const char *name) const { return xml_.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char *name) const { return xml_.attributes().hasAttribute(QLatin1String(name)); }

    // An absent attribute gives the default, but one that is present and empty is a fault. The
    // decimal sign is a point whatever the system's locale, so "1,5" is refused.
    double num(const char *name, double def)
    {
        if (!has(name))
            return def;
        bool okNum = false;
        const double v = attr(name).trimmed().toDouble(&okNum);
        if (!okNum)
            fail(QStringLiteral("属性 %1=\"%2\" 不是数字").arg(QLatin1String(name), attr(name)));
        return v;
    }
    // Letter case and outer blanks do not matter. An empty value is a fault, not the default.
    bool flag(const char *name, bool def)
    {
        if (!has(name))
            return def;
        const QString v = attr(name).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("属性 %1=\"%2\" 应为 true 或 false").arg(QLatin1String(name), attr(name)));
        return def;
    }
    // Null without a fault means that the attribute is absent or blank; null with a fault means
    // that it did not parse.
    ExprPtr expr(const char *name)
    {
        if (!has(name) || attr(name).trimmed().isEmpty())
            return nullptr;
        QString err;
        ExprPtr e = parseExpr(attr(name), &err);
        if (!e)
            fail(err);
        return e;
    }
    QColor color(const char *name, const QColor &def)
    {
        if (!has(name))
            return def;
        QColor c = QColor::fromString(attr(name));
        if (!c.isValid())
            fail(QStringLiteral("属性 %1=\"%2\" 不是颜色").arg(QLatin1String(name), attr(name)));
        return c;
    }
    // Empty parts are dropped: "10,,20" gives two entries, so a check on the count notices the
    // gap.
    QStringList list(const char *name) const
    {
        QStringList out;
        for (const QString &s : attr(name).split(u',', Qt::SkipEmptyParts))
            out << s.trimmed();
        return out;
    }

    // Font and size replace the template's defaults only when given. A repeated title, page
    // header, page footer or summary replaces the one before, while masterData bands add up in
    // file order.
    void readReport(ReportTemplate &t)
    {
        t.name = attr("name");
        if (has("font"))
            t.family = attr("font");
        t.fontSize = num("fontSize", t.fontSize);
        // Each branch has to consume its element up to the end tag; otherwise the next round would
        // take a child for an element of <report>.
        while (ok() && xml_.readNextStartElement()) {
            const auto n = xml_.name();
            if (n == QLatin1String("page")) {
                t.pageSrc = startSpan();
                readPage(t);
                endSpan(t.pageSrc);
            }
            else if (n == QLatin1String("variable")) {
                if (attr("name").isEmpty())
                    fail(QStringLiteral("<variable> 缺少 name"));
                t.variables.insert(attr("name"), attr("value"));
                xml_.skipCurrentElement();
            } else if (n == QLatin1String("reportTitle"))
                t.title = readBand(BandKind::Title);
            else if (n == QLatin1String("pageHeader"))
                t.pageHeader = readBand(BandKind::PageHeader);
            else if (n == QLatin1String("pageFooter"))
                t.pageFooter = readBand(BandKind::PageFooter);
            else if (n == QLatin1String("summary"))
                t.summary = readBand(BandKind::Summary);
            else if (n == QLatin1String("masterData"))
                t.masters.push_back(readBand(BandKind::Data));
            else
                fail(QStringLiteral("<report> 中不认识的元素 <%1>").arg(n));
        }
    }

    // Works in a fixed order: the named size, then width and height, then the orientation.
    void readPage(ReportTemplate &t)
    {
        QSizeF size = t.paperMm;
        if (has("size")) {
            static const QMap<QString, QPageSize::PageSizeId> ids = {
                {"a3", QPageSize::A3}, {"a4", QPageSize::A4}, {"a5", QPageSize::A5},
                {"b5", QPageSize::B5}, {"letter", QPageSize::Letter}, {"legal", QPageSize::Legal}};
            const QString s = attr("size").toLower();
            if (!ids.contains(s))
                fail(QStringLiteral("纸张 \"%1\" 未知（可用 A3、A4、A5、B5、Letter、Legal，或 width 与 height）").arg(attr("size")));
            else
                size = QPageSize(ids.value(s)).size(QPageSize::Millimeter);
        }
        // Each side can be overridden alone: size="A4" with height="100" gives 210 by 100 mm.
        size.setWidth(num("width", size.width()));
        size.setHeight(num("height", size.height()));
        const QString o = attr("orientation").toLower();
        // Turns upright paper only: 210 by 297 becomes 297 by 210, while paper that is already
        // wider than high stays as it is.
        if (o == QLatin1String("landscape") && size.width() < size.height())
            size.transpose();
        else if (!o.isEmpty() && o != QLatin1String("portrait") && o != QLatin1String("landscape"))
            fail(QStringLiteral("orientation 应为 portrait 或 landscape"));
        if (size.width() <= 0 || size.height() <= 0)
            fail(QStringLiteral("纸张大小无效"));
        t.paperMm = size;
        if (has("margins")) {
            const QStringList m = list("margins");
            // The flags stay true when the count is wrong, so the check below tests the count as
            // well.
            bool a = true, b = true, c = true, d = true;
            if (m.size() == 4)
                t.marginsMm = QMarginsF(m[0].toDouble(&a), m[1].toDouble(&b), m[2].toDouble(&c), m[3].toDouble(&d));
            if (m.size() != 4 || !(a && b && c && d))
                fail(QStringLiteral("margins 应为四个数字：左,上,右,下"));
        }
        xml_.skipCurrentElement();
    }

    // Bands nest (details and groups in data bands); the nesting, and the bands and objects
    // in all, have limits, so that no template can exhaust the stack or the memory.
    struct Nesting {
        // Holds a reference to the reader's counter, so that every way out of a method, early
        // returns included, takes the level back.
        explicit Nesting(int &depth) : depth_(depth) { ++depth_; }
        ~Nesting() { --depth_; }
        int &depth_;
    };

    // Reads a band and, by recursion, the bands, groups and objects in it. The result is never
    // null; after a fault it may be incomplete, which does no harm because read() then drops the
    // whole template.
    BandPtr readBand(BandKind kind)
    {
        auto b = std::make_shared<BandDef>();
        b->kind = kind;
        b->src = startSpan();
        const Nesting nesting(depth_);
        // Groups count as levels too: a groupHeader in a group of a masterData band is at depth 3.
        if (depth_ > kMaxTemplateDepth) {
            fail(QStringLiteral("区域嵌套超过 %1 层的上限").arg(kMaxTemplateDepth));
            return b;
        }
        // A total for the whole template: unlike the depth, it does not go down when a band ends.
        if (++bands_ > kMaxTemplateBands) {
            fail(QStringLiteral("区域超过 %1 个的上限").arg(kMaxTemplateBands));
            return b;
        }
        b->height = num("height", 0);
        b->top = num("top", -1);
        b->visible = expr("visible");
        b->repeat = flag("repeat", true);
        b->firstPage = flag("firstPage", true);
        if (kind == BandKind::Data) {
            b->link = attr("link").trimmed();
            b->masterFields = list("masterFields");
            b->detailFields = list("detailFields");
            if (b->masterFields.size() != b->detailFields.size())
                fail(QStringLiteral("masterFields 与 detailFields 的字段个数不同"));
        }
        // Column header, footer, details and groups are accepted in data bands only. In another
        // band such an element falls through to readObject, which does not know it, and is
        // reported as unknown.
        while (ok() && xml_.readNextStartElement()) {
            const auto n = xml_.name();
            const bool data = kind == BandKind::Data;
            if (data && n == QLatin1String("columnHeader"))
                b->columnHeader = readBand(BandKind::ColumnHeader);
            else if (data && n == QLatin1String("dataFooter"))
                b->footer = readBand(BandKind::DataFooter);
            else if (data && n == QLatin1String("detailData")) {
                auto d = readBand(BandKind::Data);
                // Only a detail band must name a link; a masterData band may go without.
                if (ok() && d->link.isEmpty())
                    fail(QStringLiteral("<detailData> 缺少 link"));
                b->details.push_back(d);
            } else if (data && n == QLatin1String("group"))
                b->groups.push_back(readGroup());
            else if (!readObject(*b))
                fail(QStringLiteral("不认识的元素 <%1>").arg(n));
        }
        endSpan(b->src);
        return b;
    }

    GroupDef readGroup()
    {
        GroupDef g;
        g.src = startSpan();
        const Nesting nesting(depth_);
        if (depth_ > kMaxTemplateDepth) {
            fail(QStringLiteral("区域嵌套超过 %1 层的上限").arg(kMaxTemplateDepth));
            return g;
        }
        g.expression = expr("expression");
        // Also true when the expression did not parse; the parser's message then stands, as fail()
        // keeps the first.
        if (!g.expression)
            fail(QStringLiteral("<group> 缺少 expression"));
        g.newPage = flag("newPage", false);
        while (ok() && xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("groupHeader"))
                g.header = readBand(BandKind::GroupHeader);
            else if (xml_.name() == QLatin1String("groupFooter"))
                g.footer = readBand(BandKind::GroupFooter);
            else
                fail(QStringLiteral("<group> 中不认识的元素 <%1>").arg(xml_.name()));
        }
        endSpan(g.src);
        return g;
    }

    void readBox(ObjectDef &o)
    {
        // Missing values count as 0. A box of no size is accepted, a negative one is not.
        o.rect = QRectF(num("x", 0), num("y", 0), num("width", 0), num("height", 0));
        if (o.rect.width() < 0 || o.rect.height() < 0)
            fail(QStringLiteral("宽度和高度不能为负数"));
    }

    // Parses the content into o.text; the caller keeps the raw string in o.content.
    void readTextContent(ObjectDef &o, const QString &content)
    {
        QString err;
        if (!parseTextExpr(content, &o.text, &err))
            fail(err);
    }

    // Returns false only for an element name it does not know, with the stream still on the start
    // tag. Any other fault returns true, since fail() has already recorded it.
    bool readObject(BandDef &band)
    {
        const auto n = xml_.name();
        if (++objects_ > kMaxTemplateObjects) {
            fail(QStringLiteral("对象超过 %1 个的上限").arg(kMaxTemplateObjects));
            return true;
        }
        ObjectDef o;
        o.src = startSpan();
        o.visible = expr("visible");
        // On a line, "width" is the pen's width; on the other objects it is the width of the box,
        // so they use lineWidth or else frameWidth. Without any of these it is 0.2.
        o.lineWidth = num(n == QLatin1String("line") ? "width" : (has("lineWidth") ? "lineWidth" : "frameWidth"), 0.2);
        if (n == QLatin1String("text") || n == QLatin1String("richText")) {
            o.kind = n == QLatin1String("text") ? ObjectKind::Text : ObjectKind::RichText;
            readBox(o);
            o.family = attr("font");
            o.fontSize = num("fontSize", 0);
            o.bold = flag("bold", false);
            o.italic = flag("italic", false);
            o.underline = flag("underline", false);
            o.wrap = flag("wrap", true);
            o.stretch = flag("stretch", false);
            o.color = color("color", Qt::black);
            o.background = color("background", QColor());
            o.format = attr("format");
            o.field = expr("field");
            readAlign(o);
            readFrame(o);
            // Moves the stream to the end tag, which is why all attributes are read above. A child
            // element is an error, so the markup of a rich text has to be escaped or put in CDATA.
            o.content = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            readTextContent(o, o.content);
        } else if (n == QLatin1String("picture")) {
            o.kind = ObjectKind::Picture;
            readBox(o);
            o.field = expr("field");
            const QString mode = attr("mode").toLower();
            if (!mode.isEmpty() && mode != QLatin1String("fit") && mode != QLatin1String("stretch"))
                fail(QStringLiteral("mode 应为 fit 或 stretch"));
            // No mode means fit.
            o.fitPicture = mode != QLatin1String("stretch");
            if (has("file")) {
                // Only a regular file of a picture's size: never a device or a pipe.
                const QString file = QDir(baseDir_).filePath(attr("file"));
                // A relative name is taken from baseDir_, an absolute one as it stands. The object
                // gets the bytes, not the path.
                if (const QString fault = outside::readFile(file, kMaxTemplatePictureBytes, &o.fileData); !fault.isEmpty())
                    fail(QStringLiteral("图片文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(file), fault));
            }
            readFrame(o);
            xml_.skipCurrentElement();
        } else if (n == QLatin1String("line")) {
            o.kind = ObjectKind::Line;
            o.line = QLineF(num("x1", 0), num("y1", 0), num("x2", 0), num("y2", 0));
            // The box around the line, whichever way it runs: from (10,5) to (2,8) gives x 2, y 5,
            // width 8, height 3. o.line keeps the direction.
            o.rect = QRectF(o.line.p1(), o.line.p2()).normalized();
            o.color = color("color", Qt::black);
            xml_.skipCurrentElement();
        } else if (n == QLatin1String("rect")) {
            o.kind = ObjectKind::Rect;
            readBox(o);
            o.color = color("color", Qt::black);
            o.background = color("fill", QColor());
            xml_.skipCurrentElement();
        } else if (n == QLatin1String("barcode")) {
            o.kind = ObjectKind::Barcode;
            readBox(o);
            // Letter case and hyphens are ignored, so "ean-13" is read as EAN13.
            o.barcodeType = attr("type").toUpper().remove(u'-');
            if (o.barcodeType != QLatin1String("EAN13") && o.barcodeType != QLatin1String("CODE128"))
                fail(QStringLiteral("条码类型 \"%1\" 未知（可用 EAN13、CODE128）").arg(attr("type")));
            o.showText = flag("showText", true);
            o.fontSize = num("fontSize", 0);
            o.content = attr("value");
            // The value goes through the same parser as the content of a text object.
            readTextContent(o, o.content);
            xml_.skipCurrentElement();
        } else {
            return false;
        }
        // Each branch above has left the stream on the object's end tag, which endSpan needs.
        endSpan(o.src);
        band.objects.push_back(std::move(o));
        return true;
    }

    // Joins one horizontal and one vertical flag; without attributes the text stands left and in
    // the middle.
    void readAlign(ObjectDef &o)
    {
        const QString h = attr("align").toLower(), v = attr("valign").toLower();
        int a = 0;
        if (h.isEmpty() || h == QLatin1String("left")) a |= Qt::AlignLeft;
        else if (h == QLatin1String("center")) a |= Qt::AlignHCenter;
        else if (h == QLatin1String("right")) a |= Qt::AlignRight;
        else if (h == QLatin1String("justify")) a |= Qt::AlignJustify;
        else fail(QStringLiteral("align 应为 left、center、right 或 justify"));
        if (v.isEmpty() || v == QLatin1String("middle")) a |= Qt::AlignVCenter;
        else if (v == QLatin1String("top")) a |= Qt::AlignTop;
        else if (v == QLatin1String("bottom")) a |= Qt::AlignBottom;
        else fail(QStringLiteral("valign 应为 top、middle 或 bottom"));
        o.align = a;
    }

    void readFrame(ObjectDef &o)
    {
        QString f = attr("frame").toLower();
        // Has to come before the loop, which would refuse the letter a.
        if (f == QLatin1String("all"))
            f = QStringLiteral("ltrb");
        // Order and repeats do not matter: "bl" and "lbl" both give left and bottom. An empty
        // value gives no frame.
        for (const QChar c : f) {
            if (c == u'l') o.frame |= FrameLeft;
            else if (c == u't') o.frame |= FrameTop;
            else if (c == u'r') o.frame |= FrameRight;
            else if (c == u'b') o.frame |= FrameBottom;
            else { fail(QStringLiteral("frame 应为 all 或 l、t、r、b 的组合")); break; }
        }
    }

    QXmlStreamReader xml_;
    // The same text that xml_ parses, so that the stream's character offsets can be used as
    // indexes into it.
    QString source_;
    QString baseDir_;
    QString error_;
    // 0 until fail() sets it.
    qint64 errorLine_ = 0;
    int depth_ = 0, bands_ = 0, objects_ = 0;
};

} // namespace

// fileName serves messages, the stored path and the default name; it is not opened here. Picture
// files are looked up from baseDir.
std::shared_ptr<ReportTemplate> parseTemplate(const QString &xml, const QString &fileName,
                                              const QString &baseDir, QString *error)
{
    QString err;
    auto t = TemplateReader(xml, baseDir).read(&err);
    if (!t) {
        if (error)
            *error = QStringLiteral("报表模板 %1 有错误，无法使用。\n%2").arg(fileName, err);
        return nullptr;
    }
    t->filePath = fileName;
    // The spans in the template are offsets into exactly this text, so the two belong together.
    t->source = xml;
    // Drops the last suffix only: "sales.v2.xml" becomes "sales.v2".
    if (t->name.isEmpty())
        t->name = QFileInfo(fileName).completeBaseName();
    return t;
}

std::shared_ptr<ReportTemplate> loadTemplateFile(const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Tested apart from reading, so that a missing file gets a message of its own.
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("报表模板文件 %1 不存在，无法打印。").arg(shown);
        return nullptr;
    }
    QByteArray data;
    if (const QString fault = outside::readFile(path, kMaxTemplateBytes, &data); !fault.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表模板文件 %1 无法读取：%2").arg(shown, fault);
        return nullptr;
    }
    // The bytes are always decoded as UTF-8; an encoding named in the XML declaration has no
    // effect on text that is already decoded. The template's own folder becomes the base for
    // pictures, whatever the current directory is.
    return parseTemplate(QString::fromUtf8(data), shown, QFileInfo(path).absolutePath(), error);
}

} // namespace kv::report
