/*
 * Turns a prepared report into RTF, HTML, XLSX or JPEG output. The RTF and HTML exporters build
 * the whole document in memory and hand it to a shared writer, the XLSX one feeds libxlsxwriter,
 * and the JPEG one saves an image per page. The first three walk the pages through a PicturePass,
 * taking one page from it per turn of the loop, and let the pass have the last word on the result
 * once the file is written. Item rectangles are in millimetres from the page's top left corner,
 * and each exporter converts them to its own unit.
 */
#include "platform/report/reportexport.h"

#include "platform/report/reportrender.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <map>
#include <dlfcn.h>
#include <xlsxwriter.h>

namespace kv::report {

namespace {

// Returns false in every case, so callers can write "return fail(...)". An empty `why` ends the
// message with a full stop, otherwise the reason follows a colon. The three values go in by one
// arg() call, so a path that itself contains something like %3 is not substituted again.
bool fail(QString *error, const QString &kind, const QString &path, const QString &why = {})
{
    if (error)
        *error = QStringLiteral("%1文件 %2 无法写入%3").arg(kind, QDir::toNativeSeparators(path),
                                                         why.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + why);
    return false;
}

// The order in the condition matters: commit() is reached only after the file has opened and all
// bytes were accepted. Until commit() QSaveFile writes to a temporary file, so on failure an
// existing file at `path` keeps its old content.
bool writeFile(const QString &path, const QByteArray &bytes, const QString &kind, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return fail(error, kind, path, f.errorString());
    return true;
}

// A barcode drawn as a picture, for formats that have no barcode of their own.
QByteArray barcodePng(const PageItem &it)
{
    // A one-page report whose paper is exactly as large as the item. The copy is moved to 0,0
    // because at its old place on the sheet it would lie outside this small page.
    PreparedReport one;
    one.paperMm = it.rect.size();
    PageItem copy = it;
    copy.rect.moveTo(0, 0);
    one.pages.push_back(Page{{copy}});
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    // Rendered at 300 dpi: a barcode 50.8 mm (2 inches) wide comes out about 600 pixels wide. PNG
    // is lossless, so the edges of the bars are not smeared.
    renderPageImage(one, 0, 300).save(&buf, "PNG");
    return png;
}

// Encodes the item's picture as the pass supplies it. `format` is a Qt image format name, and
// callers must announce the same format in their output: the RTF and HTML exporters ask for JPEG,
// the XLSX one for PNG.
QByteArray pictureBytes(PicturePass &pictures, const PageItem &it, const char *format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    pictures.image(it).save(&buf, format, 90);
    return out;
}

// ---- RTF ------------------------------------------------------------------------------

int twips(double mm) { return qRound(mm * 1440 / 25.4); }

QByteArray rtfText(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        // Backslash and braces are RTF syntax; unescaped, a brace in the text would open or close
        // a group and upset the rest of the document.
        if (u == '\\' || u == '{' || u == '}') { out += '\\'; out += char(u); }
        else if (u == '\n') out += "\\line ";
        else if (u == '\t') out += "\\tab ";
        else if (u < 128) out += char(u);
        else out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    return out;
}

// Opens a paragraph placed absolutely, measured from the page's edges and not from the margins or
// the text flow. The minus in \absh makes the height exact, where a positive value would be a
// minimum and zero would mean automatic, hence the lower bound of 1 twip. The caller must wrap the
// result in a group and end it with \par.
QByteArray rtfFrame(const QRectF &r)
{
    return "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(r.x())) + "\\posy"
           + QByteArray::number(twips(r.y())) + "\\absw" + QByteArray::number(std::max(1, twips(r.width())))
           + "\\absh-" + QByteArray::number(std::max(1, twips(r.height()))) + "\\nowrap";
}

// Builds a drawing object placed relative to the page. A line needs its two end points, given
// relative to its own origin as 0,0 and w,h, while other shapes are described by position and size
// alone. The line colour is fixed at black.
QByteArray rtfDrawing(const char *shape, const QRectF &r, double lineWidth)
{
    const int w = twips(r.width()), h = twips(r.height());
    return "{\\*\\do\\dobxpage\\dobypage" + QByteArray(shape) + (QByteArray(shape) == "\\dpline"
               ? "\\dpptx0\\dppty0\\dpptx" + QByteArray::number(w) + "\\dppty" + QByteArray::number(h)
               : QByteArray("\\dpfillpat0"))
           + "\\dpx" + QByteArray::number(twips(r.x())) + "\\dpy" + QByteArray::number(twips(r.y()))
           + "\\dpxsize" + QByteArray::number(w) + "\\dpysize" + QByteArray::number(h)
           + "\\dplinew" + QByteArray::number(twips(lineWidth)) + "\\dplinecor0\\dplinecog0\\dplinecob0}\n";
}

// ---- XLSX -----------------------------------------------------------------------------

std::vector<double> edges(std::vector<double> v)
{
    // Snapping lets items that almost line up share one grid edge instead of opening sliver
    // columns between them: 9.9 and 10.1 both become 10, while 10.3 becomes 10.5. Sorting has to
    // come before unique(), which only drops neighbouring duplicates.
    for (double &x : v)
        x = std::round(x * 2) / 2; // half-millimetre grid
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Index of the last edge at or before x, or 0 if x lies before them all. x is rounded just as
// edges() rounds, so a coordinate that went into the grid finds its own edge again; change both
// roundings together. With edges 0, 10, 50 the value 10 gives 1 and 50 gives 2.
int indexOf(const std::vector<double> &e, double x)
{
    x = std::round(x * 2) / 2;
    auto it = std::upper_bound(e.begin(), e.end(), x + 1e-9);
    return std::max(0, int(it - e.begin()) - 1);
}

} // namespace

QString xlsxUnavailableReason()
{
    // libxlsxwriter zips its package through minizip's zipOpen3. When QuaZip is loaded in
    // the same process its own zipOpen3 (same name, other arguments) wins the lookup and
    // writing would crash, so the export refuses instead.
    Dl_info info{};
    // RTLD_DEFAULT searches the process in the normal symbol order, so this shows which zipOpen3
    // comes first, and dladdr names the library it lives in. An empty result means that the export
    // may go ahead.
    void *sym = dlsym(RTLD_DEFAULT, "zipOpen3");
    if (sym && dladdr(sym, &info) && info.dli_fname && QByteArray(info.dli_fname).contains("quazip"))
        return QStringLiteral("Excel 导出暂不可用：程序中的 QuaZip 与 libxlsxwriter 的 zip 函数同名冲突。");
    return {};
}

bool exportRtf(const PreparedReport &r, const QString &path, QString *error, bool *done)
{
    // Cleared first, so each early return leaves it false; only fileWritten() receives it later.
    if (done)
        *done = false;
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 Noto Sans CJK SC;}}\n"
                     "{\\colortbl;\\red0\\green0\\blue0;}\n";
    out += "\\paperw" + QByteArray::number(twips(r.paperMm.width())) + "\\paperh"
           + QByteArray::number(twips(r.paperMm.height())) + "\\margl0\\margr0\\margt0\\margb0\n";
    PicturePass pictures(r, allPages(r));
    for (int p = 0; p < r.pageCount(); ++p) {
        // The break goes before each page but the first, so the document neither starts nor ends
        // with an empty page.
        if (p > 0)
            out += "\\pard\\plain\\page\n";
        // Called once per turn, so that the pass and `p` stay on the same page.
        const Page page = pictures.next();
        for (const PageItem &it : page.items) {
            switch (it.kind) {
            case ItemKind::Line:
                out += rtfDrawing("\\dpline", it.rect, it.lineWidth);
                continue;
            case ItemKind::Rect:
                out += rtfDrawing("\\dprect", it.rect, it.lineWidth);
                continue;
            case ItemKind::Picture:
            case ItemKind::Barcode: {
                const QByteArray data = it.kind == ItemKind::Picture ? pictureBytes(pictures, it, "JPEG") : barcodePng(it);
                // The goal sizes are in twips and set the printed size whatever the pixel count.
                // The newline before the hex data ends the number of \pichgoal; without it leading
                // hex digits would be read as part of that number.
                out += "{" + rtfFrame(it.rect) + "{\\pict" + (it.kind == ItemKind::Picture ? "\\jpegblip" : "\\pngblip")
                       + "\\picwgoal" + QByteArray::number(twips(it.rect.width())) + "\\pichgoal"
                       + QByteArray::number(twips(it.rect.height())) + "\n" + data.toHex() + "}\\par}\n";
                continue;
            }
            case ItemKind::Text:
            case ItemKind::RichText: {
                QByteArray frame = rtfFrame(it.rect);
                const int a = it.align;
                // Left is the fallback when no horizontal flag is set.
                frame += (a & Qt::AlignHCenter) ? "\\qc" : (a & Qt::AlignRight) ? "\\qr" : (a & Qt::AlignJustify) ? "\\qj" : "\\ql";
                // `frame` is a set of bits: 1 left, 2 top, 4 right, 8 bottom, so 5 draws the left
                // and right sides. The HTML and XLSX exporters read the same bits and must stay in
                // step.
                if (it.frame & 1) frame += "\\brdrl\\brdrs\\brdrw10";
                if (it.frame & 2) frame += "\\brdrt\\brdrs\\brdrw10";
                if (it.frame & 4) frame += "\\brdrr\\brdrs\\brdrw10";
                if (it.frame & 8) frame += "\\brdrb\\brdrs\\brdrw10";
                // RTF counts font sizes in half points: 10.5 pt is written as 21. Font 0 is the
                // one declared in the header, used here for each text item.
                frame += "\\f0\\fs" + QByteArray::number(qRound(it.fontSize * 2));
                if (it.bold) frame += "\\b";
                if (it.italic) frame += "\\i";
                if (it.underline) frame += "\\ul";
                // The space ends the last control word and is not printed. Without it, text
                // starting with a digit would run into the font size, \fs21 and "12" becoming
                // \fs2112.
                out += "{" + frame + " " + rtfText(it.plainText()) + "\\par}\n";
                continue;
            }
            }
        }
    }
    out += "}\n";
    // fileWritten() runs only if the file was written, since && stops at the first false; after a
    // failed write `done` therefore stays false.
    return writeFile(path, out, QStringLiteral("RTF "), error) && pictures.fileWritten(QStringLiteral("RTF "), path, error, done);
}

bool exportHtml(const PreparedReport &r, const QString &path, QString *error, bool *done)
{
    if (done)
        *done = false;
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>"
                        "body{background:#888;margin:0;padding:8px;font-family:'Noto Sans CJK SC',sans-serif}"
                        ".nav{text-align:center;margin:4px}.nav a{margin:0 8px;color:#fff}"
                        ".page{position:relative;background:#fff;margin:8px auto;overflow:hidden}"
                        ".page>div,.page>img{position:absolute;box-sizing:border-box;overflow:hidden}"
                        ".page svg{position:absolute;left:0;top:0}</style></head><body>\n")
             .arg(r.title.toHtmlEscaped());
    const int n = r.pageCount();
    // Two fixed decimals and the unit, for CSS lengths. The SVG shapes below use bare numbers
    // instead.
    auto mm = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); };
    PicturePass pictures(r, allPages(r));
    for (int p = 0; p < n; ++p) {
        // Page anchors count from 1 while `p` counts from 0, so `p` is itself the previous page's
        // number. The limits keep the links inside the report: with 3 pages, the last one (p = 2)
        // links back to 2 and forward to 3, itself.
        h += QStringLiteral("<div class=\"nav\" id=\"page%1\"><a href=\"#page1\">第一页</a><a href=\"#page%2\">上一页</a>"
                            "<a href=\"#page%3\">下一页</a><a href=\"#page%4\">最后一页</a></div>\n")
                 .arg(p + 1).arg(std::max(1, p)).arg(std::min(n, p + 2)).arg(n);
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n").arg(mm(r.paperMm.width()), mm(r.paperMm.height()));
        // Lines and rectangles are collected here and written as a single svg element after the
        // page's other items.
        QString svg;
        const Page page = pictures.next();
        for (const PageItem &it : page.items) {
            const QString box = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(mm(it.rect.x()), mm(it.rect.y()), mm(it.rect.width()), mm(it.rect.height()));
            switch (it.kind) {
            case ItemKind::Line:
                svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>")
                           .arg(it.rect.left()).arg(it.rect.top()).arg(it.rect.right()).arg(it.rect.bottom())
                           .arg(it.color.name()).arg(it.lineWidth);
                break;
            case ItemKind::Rect:
                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"%6\" stroke-width=\"%7\"/>")
                           .arg(it.rect.x()).arg(it.rect.y()).arg(it.rect.width()).arg(it.rect.height())
                           .arg(it.background.isValid() ? it.background.name() : QStringLiteral("none"))
                           .arg(it.color.name()).arg(it.lineWidth);
                break;
            case ItemKind::Picture:
            case ItemKind::Barcode: {
                const bool pic = it.kind == ItemKind::Picture;
                const QByteArray data = pic ? pictureBytes(pictures, it, "JPEG") : barcodePng(it);
                // The image bytes are embedded as a data URI, so the HTML needs no picture files
                // beside it.
                h += QStringLiteral("<img style=\"%1\" src=\"data:image/%2;base64,%3\">\n")
                         .arg(box, pic ? QStringLiteral("jpeg") : QStringLiteral("png"), QString::fromLatin1(data.toBase64()));
                break;
            }
            case ItemKind::Text:
            case ItemKind::RichText: {
                QString style = box;
                style += QStringLiteral("font-size:%1pt;color:%2;").arg(it.fontSize).arg(it.color.name());
                if (it.background.isValid()) style += QStringLiteral("background:%1;").arg(it.background.name());
                if (it.bold) style += QStringLiteral("font-weight:bold;");
                if (it.italic) style += QStringLiteral("font-style:italic;");
                if (it.underline) style += QStringLiteral("text-decoration:underline;");
                const QString border = QStringLiteral("%1 solid %2;").arg(mm(it.lineWidth), it.color.name());
                if (it.frame & 1) style += QStringLiteral("border-left:") + border;
                if (it.frame & 2) style += QStringLiteral("border-top:") + border;
                if (it.frame & 4) style += QStringLiteral("border-right:") + border;
                if (it.frame & 8) style += QStringLiteral("border-bottom:") + border;
                QString content;
                if (it.kind == ItemKind::RichText) {
                    // QTextDocument normalises the item's HTML but returns a complete document.
                    // Only what lies between the end of the opening body tag, attributes included,
                    // and the closing tag is kept, so that no second html and head end up inside
                    // the div. If the tags are not found, the text stays whole.
                    QTextDocument doc;
                    doc.setHtml(it.text);
                    content = doc.toHtml();
                    const int b = int(content.indexOf(QLatin1String("<body")));
                    const int bs = int(content.indexOf(u'>', b)) + 1, be = int(content.lastIndexOf(QLatin1String("</body>")));
                    if (b >= 0 && be > bs)
                        content = content.mid(bs, be - bs);
                } else {
                    const int a = it.align;
                    // A flex column is used for the vertical alignment: justify-content moves the
                    // single span up, down or to the middle, the middle being the default when
                    // neither top nor bottom is set.
                    style += QStringLiteral("display:flex;padding:0 0.5mm;flex-direction:column;justify-content:%1;text-align:%2;%3")
                                 .arg((a & Qt::AlignTop) ? "flex-start" : (a & Qt::AlignBottom) ? "flex-end" : "center",
                                      (a & Qt::AlignHCenter) ? "center" : (a & Qt::AlignRight) ? "right" : "left",
                                      it.wrap ? "" : "white-space:nowrap;");
                    // Escaping must come before the line breaks are replaced, or the inserted br
                    // tags would be escaped too and show as text.
                    content = QStringLiteral("<span>") + it.text.toHtmlEscaped().replace(u'\n', QLatin1String("<br>")) + QStringLiteral("</span>");
                }
                // Both values go in with one arg() call. Chained calls would search the inserted
                // text again, and report text holding a percent sign and a digit could be taken
                // for a placeholder.
                h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, content);
                break;
            }
            }
        }
        // The viewBox has the paper's size in millimetres, so one SVG unit is one millimetre and
        // item coordinates fit unchanged. A page without shapes gets no svg element.
        if (!svg.isEmpty())
            h += QStringLiteral("<svg width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">%5</svg>\n")
                     .arg(mm(r.paperMm.width()), mm(r.paperMm.height())).arg(r.paperMm.width()).arg(r.paperMm.height()).arg(svg);
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    return writeFile(path, h.toUtf8(), QStringLiteral("HTML "), error) && pictures.fileWritten(QStringLiteral("HTML "), path, error, done);
}

bool exportXlsx(const PreparedReport &r, const QString &path, QString *error, bool *done)
{
    if (done)
        *done = false;
    // Checked before the workbook exists, so a refusal creates nothing that would have to be
    // closed.
    if (const QString why = xlsxUnavailableReason(); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return fail(error, QStringLiteral("Excel "), path);
    std::map<QString, lxw_format *> formats;
    // Hands out one shared workbook format per key, since cells that look alike need not each add
    // their own. `decimals` is the count of decimal places of a number, or -1 for text, which gets
    // no number format: 2 gives "#,##0.00" and 0 gives "#,##0". The formats belong to the workbook
    // and are not freed here.
    auto formatFor = [&](const PageItem &it, int decimals) {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7").arg(it.family).arg(it.fontSize).arg(it.bold)
                                .arg(it.italic).arg(it.align).arg(it.frame).arg(decimals);
        auto f = formats.find(key);
        if (f != formats.end())
            return f->second;
        lxw_format *fmt = workbook_add_format(wb);
        const QByteArray fam = it.family.toUtf8();
        format_set_font_name(fmt, fam.constData());
        format_set_font_size(fmt, it.fontSize);
        if (it.bold) format_set_bold(fmt);
        if (it.italic) format_set_italic(fmt);
        if (it.underline) format_set_underline(fmt, LXW_UNDERLINE_SINGLE);
        format_set_align(fmt, (it.align & Qt::AlignHCenter) ? LXW_ALIGN_CENTER
                              : (it.align & Qt::AlignRight) ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
        format_set_align(fmt, (it.align & Qt::AlignTop) ? LXW_ALIGN_VERTICAL_TOP
                              : (it.align & Qt::AlignBottom) ? LXW_ALIGN_VERTICAL_BOTTOM : LXW_ALIGN_VERTICAL_CENTER);
        if (it.wrap) format_set_text_wrap(fmt);
        if (it.frame & 1) format_set_left(fmt, LXW_BORDER_THIN);
        if (it.frame & 2) format_set_top(fmt, LXW_BORDER_THIN);
        if (it.frame & 4) format_set_right(fmt, LXW_BORDER_THIN);
        if (it.frame & 8) format_set_bottom(fmt, LXW_BORDER_THIN);
        if (decimals >= 0) {
            const QByteArray nf = decimals ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
            format_set_num_format(fmt, nf.constData());
        }
        formats[key] = fmt;
        return fmt;
    };
    std::vector<QByteArray> keep; // picture buffers live until the workbook is closed
    PicturePass pictures(r, allPages(r));
    for (int p = 0; p < r.pageCount(); ++p) {
        // Sheet names must be unique within a workbook; the page number sees to that.
        const QByteArray name = QStringLiteral("第%1页").arg(p + 1).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        const Page page = pictures.next();
        const auto &items = page.items;
        // Each page becomes a grid whose lines are the edges of its items. The 0 keeps the blank
        // margin before the first item as a column and row of its own, so items hold their
        // distance from the paper's edge. Lines and rectangles take no cells and must not split
        // the grid.
        std::vector<double> xs{0}, ys{0};
        for (const PageItem &it : items) {
            if (it.kind == ItemKind::Line || it.kind == ItemKind::Rect)
                continue;
            xs.push_back(it.rect.left());
            xs.push_back(it.rect.right());
            ys.push_back(it.rect.top());
            ys.push_back(it.rect.bottom());
        }
        xs = edges(xs);
        ys = edges(ys);
        // Neighbouring edges bound one column, so there is one column fewer than edges: 0, 10, 50
        // make two, 10 and 40 mm wide.
        for (size_t c = 0; c + 1 < xs.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), (xs[c + 1] - xs[c]) / 1.9, nullptr);
        // Row heights are in points, 72 to the inch: a gap of 25.4 mm gives 72.
        for (size_t k = 0; k + 1 < ys.size(); ++k)
            worksheet_set_row(ws, lxw_row_t(k), (ys[k + 1] - ys[k]) * 72 / 25.4, nullptr);
        for (const PageItem &it : items) {
            const int row = indexOf(ys, it.rect.top()), col = indexOf(xs, it.rect.left());
            // The far edge is the start of the next cell, hence the minus 1. With edges 0, 10, 50
            // an item from 10 to 50 starts in column 1 and ends at index 2 - 1 = 1, a single cell.
            // The maximum covers items so thin that both edges snap to the same grid line; they
            // still get one cell.
            const int lastRow = std::max(row, indexOf(ys, it.rect.bottom()) - 1);
            const int lastCol = std::max(col, indexOf(xs, it.rect.right()) - 1);
            if (it.kind == ItemKind::Picture || it.kind == ItemKind::Barcode) {
                keep.push_back(it.kind == ItemKind::Picture ? pictureBytes(pictures, it, "PNG") : barcodePng(it));
                // Decoded only to learn the pixel size for the scale.
                const QImage img = QImage::fromData(keep.back());
                lxw_image_options opt{};
                opt.x_offset = int((it.rect.left() - xs[size_t(col)]) / 25.4 * 96);
                opt.y_offset = int((it.rect.top() - ys[size_t(row)]) / 25.4 * 96);
                // Wanted size at 96 pixels per inch over the picture's own pixels: 50.8 mm is 192
                // pixels, so a picture 600 pixels wide gets 0.32. The lower bound of 1 avoids
                // dividing by zero when the bytes do not decode to an image.
                opt.x_scale = it.rect.width() / 25.4 * 96 / std::max(1, img.width());
                opt.y_scale = it.rect.height() / 25.4 * 96 / std::max(1, img.height());
                worksheet_insert_image_buffer_opt(ws, lxw_row_t(row), lxw_col_t(col),
                                                  reinterpret_cast<const unsigned char *>(keep.back().constData()),
                                                  size_t(keep.back().size()), &opt);
                continue;
            }
            if (it.kind != ItemKind::Text && it.kind != ItemKind::RichText)
                continue;
            const QString text = it.plainText();
            // Amounts and quantities become numbers; codes such as "0012" stay text.
            static const QRegularExpression numeric(QStringLiteral("^-?(0|[1-9]\\d{0,2}(,\\d{3})*|[1-9]\\d*)(\\.(\\d+))?$"));
            // "1,234.50" matches with "50" as group 4, so 1234.5 is stored with two decimals and
            // shows as 1,234.50 again. Without a fraction the group is empty and gives 0 decimals.
            // Badly grouped text such as "12,34" and empty text do not match and are written as
            // strings.
            const QRegularExpressionMatch m = numeric.match(text);
            const bool isNum = m.hasMatch();
            const double num = isNum ? QString(text).remove(u',').toDouble() : 0;
            lxw_format *fmt = formatFor(it, isNum ? int(m.captured(4).size()) : -1);
            const QByteArray utf8 = text.toUtf8();
            // A merge needs at least two cells, so a single cell skips it. The range is merged
            // with an empty string first and the real value then overwrites its top left cell; the
            // other way round the merge would blank the value.
            if (lastRow > row || lastCol > col)
                worksheet_merge_range(ws, lxw_row_t(row), lxw_col_t(col), lxw_row_t(lastRow), lxw_col_t(lastCol), "", fmt);
            if (isNum)
                worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), num, fmt);
            else
                worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), utf8.constData(), fmt);
        }
    }
    // Closing is what writes the file, so errors with the path or the disk show up here. It also
    // frees the workbook with its sheets and formats, which must not be touched afterwards.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        return fail(error, QStringLiteral("Excel "), path, QString::fromUtf8(lxw_strerror(err)));
    return pictures.fileWritten(QStringLiteral("Excel "), path, error, done);
}

// Returns the files written, in page order. An empty list means that a page could not be saved, or
// that the report has no pages, in which case *error is left alone. A filled list together with an
// error text means the files exist but some pictures could not be read, so success is to be judged
// by the list.
QStringList exportJpeg(const PreparedReport &r, const QString &path, QString *error, double dpi)
{
    QStringList files;
    QStringList failures;
    const QFileInfo fi(path);
    for (int p = 0; p < r.pageCount(); ++p) {
        // A single page keeps the path as given; several are numbered from 1 before the suffix:
        // quote.jpg with 3 pages gives quote_1.jpg to quote_3.jpg. completeBaseName() cuts only at
        // the last dot, so a.b.jpg becomes a.b_1.jpg.
        const QString name = r.pageCount() == 1
            ? path
            : fi.dir().filePath(QStringLiteral("%1_%2.%3").arg(fi.completeBaseName()).arg(p + 1)
                                    .arg(fi.suffix().isEmpty() ? QStringLiteral("jpg") : fi.suffix()));
        // The format is named outright, so the data is JPEG whatever suffix the path has. The
        // first page that cannot be saved ends the export; files of earlier pages stay on disk
        // though the returned list is empty.
        if (!renderPageImage(r, p, dpi, &failures).save(name, "JPEG", 90)) {
            fail(error, QStringLiteral("JPEG "), name);
            return {};
        }
        files << name;
    }
    // The pictures are written; the pictures that could not be read are named after them.
    if (!failures.isEmpty() && error)
        *error = QStringLiteral("JPEG 文件已写出，但") + failedPicturesText(failures);
    return files;
}

} // namespace kv::report
