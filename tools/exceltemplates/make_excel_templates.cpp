// Writes the Excel templates of the quotation's output and their guide into a folder (by
// default templates/ExcelTemplate of the checkout), with libxlsxwriter, and the default
// excel.ini (GBK). The templates are ordinary .xlsx workbooks: users change them in their
// spreadsheet program afterwards. Run it through scripts/excel-templates.sh.
//
//   make_excel_templates [folder]
//
// Price1.xlsx        汇总一格式: one row per product, pictures 230 × 100
// Price2.xlsx        汇总二格式: a compact list with more columns, pictures 80 × 50
// Price3.xlsx        详细格式: three rows per product, a large picture (300 × 200)
// TwoColumnPrice.xlsx 双排列表格式: two products side by side per block of rows
// 报价单.xlsx         the guide: markers, aliases, the "Details" range, pictures, excel.ini
// Price1_c.xlsx … TwoColumnPrice_c.xlsx, 询价单.xlsx: the same for inquiries to factories,
//                    with the Chinese names and descriptions in place of the English ones
// ComCategoryList1.xlsx 产品目录1: one product a row under the company's letterhead
// ComCategoryList2.xlsx 产品目录2: two products side by side, each with its picture above
// 产品1.xlsx, 产品2.xlsx the guides of the two catalogues
// SalesCfm1.xlsx … SalesCfm4.xlsx, Proforma1.xlsx, Proforma2.xlsx: the export contract's
//                    formats one to four and the two proforma invoices; 出口合同.xlsx their guide
// Purchase1.xlsx … Purchase4.xlsx: the purchase editor's formats one to four; 购货合同.xlsx their guide
// templates/xls (second argument): 计量单位换算表.xlsx (6 header rows, A to L) and
//                    外贸企业换汇成本说明表.xlsx (4, A to H), the tax-refund tables
#include "platform/excel/excelini.h"
#include "platform/ini/gbkini.h"
#include "masterdata/catalogue/catalogueprint.h"
#include "quotations/quotation/quotationexcel.h"
#include "contracts/export/contractexcel.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <vector>
#include <xlsxwriter.h>

namespace {

// The result is a temporary: a constData() pointer taken from it holds until the end of the full
// expression, which is why callers convert inside the library call itself.
QByteArray u8(const QString &s) { return s.toUtf8(); }

// The document the templates are written for: quotations to customers, or inquiries to
// factories (their files end in "_c" and show the Chinese texts).
struct Variant {
    // Used both to name the worksheet and, through details(), as the prefix of the "Details"
    // reference, so the two cannot drift apart. The reference is written without quotes, so a name
    // with spaces or punctuation would not do here.
    const char *sheet;   // the worksheet, named in "Details"
    const char *title;
    const char *partner; // the label of the partner's name
    // Also decides the file suffix and the guide's name in main(), and the wording of guide().
    bool chinese;        // Chinese names and descriptions in place of the English ones
};
const Variant kQuotation{"报价单", "QUOTATION 报价单", "To 客户:", false};
const Variant kInquiry{"询价单", "INQUIRY 询价单", "To 工厂:", true};
// The variant being written, shared by the functions below: productText(), details(), the headers
// and the sheet names read it. It must be set before a template is built. The contract and
// purchase templates set it themselves; the price templates and the catalogues take what main()
// has set.
const Variant *V = &kQuotation;

// A field or caption of the products, with the Chinese texts for inquiries.
QString productText(const QString &text)
{
    // Quotations and contracts keep their fields as written, even where a layout lists both the
    // English and the Chinese name.
    if (!V->chinese)
        return text;
    // The two names change places by way of a mark that occurs in neither. Replacing directly in
    // two steps would turn both into the same name. "Name\n英文商品名称" becomes "Name\n中文商品名称", and in
    // a layout with both columns, such as price2(), the Chinese column becomes the English one.
    QString t = text;
    const std::pair<const char *, const char *> swaps[] = {{"英文商品名称", "中文商品名称"}, {"英文品名描述", "中文品名描述"}};
    for (const auto &[english, chinese] : swaps) {
        const QString e = QString::fromUtf8(english), c = QString::fromUtf8(chinese), mark = QStringLiteral("\x01");
        t.replace(e, mark).replace(c, e).replace(mark, c);
    }
    return t;
}
// Makes the formula that a defined name needs: for a quotation, "$A$11:$K$11" becomes
// "=报价单!$A$11:$K$11". The cells should be absolute (with $), since a relative reference in a
// defined name shifts with the cell that uses it.
QByteArray details(const char *cells) { return QByteArray("=") + V->sheet + '!' + cells; }

// "B7" and "B7:K7" from column letters and rows.
QByteArray cell(char col, int row) { return QByteArray(1, col) + QByteArray::number(row); }
// Columns are single letters here and in cell(), so a layout can reach Z at most.
QByteArray range(char c1, int r1, char c2, int r2) { return cell(c1, r1) + ':' + cell(c2, r2); }

// A worksheet with cells named as in the spreadsheet ("B7", "A11:A13").
struct Sheet {
    // Both pointers belong to the library's workbook and are freed with it in workbook_close(); a
    // Sheet is a plain handle that must not be used after that.
    lxw_workbook *book;
    lxw_worksheet *ws;
    void put(const char *cell, const QString &text, lxw_format *f = nullptr)
    {
        // The library counts rows and columns from 0 and the lxw_name_to helpers convert: "B7" is
        // row 6, column 1. Without a format the cell takes the default one.
        worksheet_write_string(ws, lxw_name_to_row(cell), lxw_name_to_col(cell), u8(text).constData(), f);
    }
    void merge(const char *range, const QString &text, lxw_format *f)
    {
        // The library refuses to merge a single cell, so the range must cover two or more; span()
        // makes that choice for its callers. An empty text still gives the range its format and
        // frame.
        worksheet_merge_range(ws, lxw_name_to_row(range), lxw_name_to_col(range), lxw_name_to_row_2(range),
                              lxw_name_to_col_2(range), u8(text).constData(), f);
    }
    // The library does not calculate: it stores the formula with a result of 0, and the
    // spreadsheet program works it out on opening.
    void formula(const char *cell, const char *f, lxw_format *fmt) { worksheet_write_formula(ws, lxw_name_to_row(cell), lxw_name_to_col(cell), f, fmt); }
    // The widths of the columns from A on.
    void widths(std::initializer_list<double> w)
    {
        // Widths are in characters of the default font, not pixels. At the usual 7 pixels a digit
        // plus 5 of padding, a width of 34 is 243 pixels.
        lxw_col_t c = 0;
        for (const double width : w)
            worksheet_set_column(ws, c, c, width, nullptr), ++c;
    }
    // Takes the row as the spreadsheet shows it, from 1, and the height in points (72 to the
    // inch).
    void height(int row, double points) { worksheet_set_row(ws, lxw_row_t(row - 1), points, nullptr); }
};

// A new workbook with fixed properties, so that a second run writes the same workbook.
lxw_workbook *newBook(const QString &path, const char *title)
{
    // Nothing reaches the disk yet: the library writes the file in workbook_close(), so a path
    // that cannot be written shows up there.
    lxw_workbook *wb = workbook_new(u8(path).constData());
    lxw_doc_properties props{};
    // The library's struct has non-const pointers, hence the casts; it copies the strings, so
    // `title` and `props` need not outlive this function.
    props.title = const_cast<char *>(title);
    props.author = const_cast<char *>("Korvalis");
    props.created = 1735689600; // 2025-01-01
    workbook_set_properties(wb, &props);
    return wb;
}

// Formats belong to the workbook that made them, so a set is made anew for each book and cannot be
// shared between two.
struct Formats {
    lxw_format *title, *company, *label, *value, *head, *cell, *wrap, *number, *money, *date, *total, *picture;
};

Formats formats(lxw_workbook *wb)
{
    // One recipe for the common settings. A null numFmt leaves the general number format, so that
    // a marker's cell takes text or numbers as they come.
    auto fmt = [wb](int size, bool bold, bool border, bool wrapText, const char *numFmt, lxw_format_alignments align) {
        lxw_format *f = workbook_add_format(wb);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, size);
        if (bold)
            format_set_bold(f);
        if (border)
            format_set_border(f, LXW_BORDER_THIN);
        if (wrapText)
            format_set_text_wrap(f);
        if (numFmt)
            format_set_num_format(f, numFmt);
        format_set_align(f, align);
        // Horizontal and vertical alignment are separate settings in the library, though both go
        // through the same call, so this one does not undo the one before it.
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        return f;
    };
    Formats f;
    f.title = fmt(18, true, false, false, nullptr, LXW_ALIGN_CENTER);
    f.company = fmt(14, true, false, false, nullptr, LXW_ALIGN_CENTER);
    f.label = fmt(10, true, false, false, nullptr, LXW_ALIGN_LEFT);
    f.value = fmt(10, false, false, true, nullptr, LXW_ALIGN_LEFT);
    f.head = fmt(9, true, true, true, nullptr, LXW_ALIGN_CENTER);
    f.cell = fmt(9, false, true, true, nullptr, LXW_ALIGN_CENTER);
    f.wrap = fmt(9, false, true, true, nullptr, LXW_ALIGN_LEFT);
    f.number = fmt(9, false, true, false, "#,##0.##", LXW_ALIGN_RIGHT);
    f.money = fmt(9, false, true, false, "#,##0.00", LXW_ALIGN_RIGHT);
    f.date = fmt(10, false, false, false, "yyyy-mm-dd", LXW_ALIGN_LEFT);
    f.total = fmt(10, true, true, false, "#,##0.00", LXW_ALIGN_RIGHT);
    f.picture = fmt(9, false, true, false, nullptr, LXW_ALIGN_LEFT);
    // Replaces the vertical centring that fmt() has just set, the later call being the one that
    // counts. Pictures are placed from the cell's upper left corner, and the text follows them.
    format_set_align(f.picture, LXW_ALIGN_VERTICAL_TOP);
    return f;
}

// Writes a marker such as {Main.编号}. Just the Product alias goes through productText(): the
// variant swaps the names of product fields, while Main and Company fields stay the same for
// quotations and inquiries.
QString m(const char *alias, const char *field)
{
    const QString f = QString::fromUtf8(field);
    return QStringLiteral("{%1.%2}").arg(QLatin1String(alias), QLatin1String(alias) == QLatin1String("Product") ? productText(f) : f);
}

// Where the header and the footer put their labels and values: labels in A…labelTo, values
// after them to D (the customer) or to the last column (the terms below the products); the
// quotation's own data on the right, labels rightFrom…rightTo, values to the last column.
struct Frame {
    char last;
    char labelTo = 'A';
    char rightFrom, rightTo;
};

// A label or value over one column or several.
void span(Sheet &s, char from, char to, int row, const QString &text, lxw_format *f)
{
    // A range of one column cannot be merged, so it is written as a plain cell.
    if (from == to)
        s.put(cell(from, row).constData(), text, f);
    else
        s.merge(range(from, row, to, row).constData(), text, f);
}

// The letterhead and a document's header, rows 1 to 9: four rows of a label and a Main
// field on the left and on the right (the second right value a date).
using HeaderLabels = const char *[4][4];
// Each row of `labels` holds the left label, the left Main field, the right label and the right
// Main field, in that order. The rows written are fixed, as the layouts place their captions and
// products by number below them.
void letterheadAndHeader(Sheet &s, const Formats &f, const Frame &fr, const HeaderLabels &labels)
{
    // This text is a keyword, not a caption: the filled workbook has the company's logo in its
    // place. The lines beside it start in column B to leave A for the picture.
    s.put("A1", QStringLiteral("公司标志"));
    span(s, 'B', fr.last, 1, m("Company", "英文公司名称"), f.company);
    span(s, 'B', fr.last, 2, m("Company", "中文公司名称"), f.company);
    span(s, 'B', fr.last, 3, m("Company", "英文地址"), f.value);
    span(s, 'B', fr.last, 4, m("Company", "通讯方式"), f.value);
    for (int r = 1; r <= 4; ++r)
        s.height(r, 21);
    // The title comes from the current variant, so V must already be the right one when a header
    // is written.
    span(s, 'A', fr.last, 5, QString::fromUtf8(V->title), f.title);
    s.height(5, 30);
    for (int i = 0; i < 4; ++i) {
        // i runs from 0 to 3, which gives rows 6 to 9; row 10 is left for the captions of the
        // products.
        const int row = 6 + i;
        span(s, 'A', fr.labelTo, row, QString::fromUtf8(labels[i][0]), f.label);
        span(s, char(fr.labelTo + 1), 'D', row, m("Main", labels[i][1]), f.value);
        span(s, fr.rightFrom, fr.rightTo, row, QString::fromUtf8(labels[i][2]), f.label);
        // The date format goes by position: the second row of the right side must hold the date
        // field in whatever labels a caller passes.
        span(s, char(fr.rightTo + 1), fr.last, row, m("Main", labels[i][3]), i == 1 ? f.date : f.value);
    }
}

// The quotation's header.
void header(Sheet &s, const Formats &f, const Frame &fr)
{
    // The partner's label comes from the variant ("To 客户:" or "To 工厂:") while the field behind it
    // is 客户名称 in both cases, so customers and factories share one set of Main fields.
    const HeaderLabels labels = {{V->partner, "客户名称", "No. 编号:", "编号"},
                                 {"Attn 联系人:", "联系人", "Date 日期:", "日期"},
                                 {"Tel 电话:", "客户电话", "Currency 货币:", "货币"},
                                 {"E-mail 邮件:", "客户邮件", "Terms 价格条款:", "价格条款"}};
    letterheadAndHeader(s, f, fr, labels);
}

// Terms, remarks, salesman and the seal below the products, from `row` on; the last row.
int footer(Sheet &s, const Formats &f, int row, const Frame &fr)
{
    // Started at row 14, the four terms take rows 14 to 17, the validity 18 and the remarks 19.
    // Row 20 stays empty, the salesman stands in 21 and the seal in 22, which is returned. Callers
    // with fixed print areas rely on this count of nine rows.
    const char *lines[][2] = {{"Payment 付款方法:", "付款方法"}, {"Loading 装运港:", "装运港"}, {"Destination 目的港:", "目的港"},
                              {"Shipment 装运期限:", "装运期限"}};
    const char value = char(fr.labelTo + 1);
    for (const auto &l : lines) {
        span(s, 'A', fr.labelTo, row, QString::fromUtf8(l[0]), f.label);
        span(s, value, fr.last, row, m("Main", l[1]), f.value);
        ++row;
    }
    span(s, 'A', fr.labelTo, row, QStringLiteral("Validity 有效期:"), f.label);
    // A marker with words around it is filled in as text and the words stay, unlike a marker alone
    // in its cell, which keeps the cell's number or date format.
    span(s, value, fr.last, row, QStringLiteral("%1 days 天").arg(m("Main", "有效天数")), f.value);
    ++row;
    span(s, 'A', fr.labelTo, row, QStringLiteral("Remarks 附言:"), f.label);
    span(s, value, fr.last, row, m("Main", "附言"), f.value);
    // Spreadsheet programs do not fit a row's height to wrapped text in merged cells, so the room
    // for longer remarks is given here.
    s.height(row, 45);
    row += 2;
    // The signature takes the last four columns: H to K when the last one is K.
    const char signFrom = char(fr.last - 3);
    span(s, signFrom, fr.last, row, QStringLiteral("Sales 业务员: %1").arg(m("Main", "业务员")), f.value);
    ++row;
    // A keyword again, replaced by the seal's picture. It stands in a single cell and the picture
    // spreads from there, so the row is made 90 points high.
    s.put(cell(signFrom, row).constData(), QStringLiteral("法人签章"));
    s.height(row, 90);
    return row;
}

// lastRow and lastCol count from 1 and are the last ones printed; page(s, 24, 11, true) sets the
// print area A1:K24.
void page(Sheet &s, int lastRow, int lastCol, bool landscape)
{
    if (landscape)
        worksheet_set_landscape(s.ws);
    worksheet_set_paper(s.ws, 9); // A4
    worksheet_set_margins(s.ws, 0.4, 0.4, 0.5, 0.5);
    // One page wide and, with 0, as many pages long as needed: the products added later lengthen
    // the document without shrinking it.
    worksheet_fit_to_pages(s.ws, 1, 0);
    worksheet_print_area(s.ws, 0, 0, lxw_row_t(lastRow - 1), lxw_col_t(lastCol - 1));
}

// Closing writes the file and frees the workbook with its sheets and formats, so nothing made from
// `wb` may be used afterwards. A failure is reported with the path and passed on as false, which
// stops the run in main().
bool close(lxw_workbook *wb, const QString &path)
{
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        std::fprintf(stderr, "%s: %s\n", path.toLocal8Bit().constData(), lxw_strerror(e));
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

// A column of a list layout: its width, caption, field and how its cell looks.
enum class Look { Picture, Text, Wrap, Number, Money };
// The caption may hold a line break, English above Chinese; the wrapping `head` format shows the
// two lines. `field` is the bare name, as m() adds the alias and the braces.
struct ListColumn {
    double width;
    const char *head;
    const char *field;
    Look look = Look::Text;
};

// What goes above the products (rows 1 to 9) and below them (from a row on, giving the
// last row): the quotation's by default.
struct Around {
    // The header must stay within rows 1 to 9, since listTemplate() writes captions to row 10 and
    // the product row to 11. The footer has to return its last row, from which the print area is
    // set.
    void (*header)(Sheet &, const Formats &, const Frame &);
    int (*footer)(Sheet &, const Formats &, int, const Frame &);
};

// A list layout: one row per product under a row of captions, the amounts summed in the
// last column below them.
bool listTemplate(const QString &path, const char *title, const std::vector<ListColumn> &columns, double rowHeight,
                  const Around &around = {header, footer})
{
    lxw_workbook *wb = newBook(path, title);
    Sheet s{wb, workbook_add_worksheet(wb, V->sheet)};
    const Formats f = formats(wb);
    const int n = int(columns.size());
    // The columns run from A without gaps, so 11 columns end at K and 16 at P; more than 26 would
    // leave the alphabet.
    const char last = char('A' + n - 1);
    for (int c = 0; c < n; ++c)
        worksheet_set_column(s.ws, lxw_col_t(c), lxw_col_t(c), columns[size_t(c)].width, nullptr);
    // A narrow first column cannot hold a label such as "Destination 目的港:", so below a width of 20
    // the labels take A and B together. price1() starts with a column of 34 and keeps them in A;
    // price2() starts with 12 and uses both.
    const Frame frame{last, columns.front().width < 20 ? 'B' : 'A', char(last - 4), char(last - 3)};
    around.header(s, f, frame);
    for (int c = 0; c < n; ++c) {
        const ListColumn &col = columns[size_t(c)];
        // Indexed by Look, so the order here must match the order of the enum's values; a new look
        // needs an entry in both, and in the same table of catalogueOne().
        lxw_format *looks[] = {f.picture, f.cell, f.wrap, f.number, f.money};
        // The library's row 9 is row 10 of the sheet, the captions; the markers go one below, to
        // row 11. Captions pass through productText() as the markers do, so the two change
        // together for inquiries.
        worksheet_write_string(s.ws, 9, lxw_col_t(c), u8(productText(QString::fromUtf8(col.head))).constData(), f.head);
        worksheet_write_string(s.ws, 10, lxw_col_t(c), u8(m("Product", col.field)).constData(), looks[int(col.look)]);
    }
    s.height(10, 30);
    s.height(11, rowHeight);
    // With K as the last column this frames A12:I12 as one empty cell, with the label in J12 and
    // the sum in K12.
    s.merge(range('A', 12, char(last - 2), 12).constData(), QString(), f.cell);
    s.put(cell(char(last - 1), 12).constData(), QStringLiteral("Total 合计:"), f.label);
    // The range has one cell, =SUM(K11:K11), and is written as a range on purpose: it grows with
    // the product rows when they are multiplied, which a plain reference to K11 could not show.
    s.formula(cell(last, 12).constData(), QStringLiteral("=SUM(%1:%1)").arg(QString::fromLatin1(cell(last, 11))).toLatin1().constData(), f.total);
    // Row 13 stays empty between the total and the footer. With the quotation's footer the last
    // row is 22, so the page ends at 24.
    const int lastRow = around.footer(s, f, 14, frame);
    // The defined name tells the program which rows to repeat per product. It covers row 11 alone:
    // captions and total must stay outside, or they would be repeated too.
    workbook_define_name(wb, "Details", details(("$A$11:$" + QByteArray(1, last) + "$11").constData()).constData());
    page(s, lastRow + 2, n, true); // two rows of room below the seal
    return close(wb, path);
}

// 汇总一格式: one row per product with a 230 × 100 picture.
bool price1(const QString &path)
{
    // The picture's box decides two sizes: a width of 34 is about 243 pixels and a height of 80
    // points about 106, just enough for 230 × 100 with a small offset from the corner.
    return listTemplate(path, "汇总一格式",
                        {{34, "Picture\n产品图片", "产品图片", Look::Picture},
                         {12, "Item No.\n公司货号", "公司货号"},
                         {12, "Cust. Item\n客户货号", "客户货号"},
                         {18, "Name\n英文商品名称", "英文商品名称"},
                         {30, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                         {15, "Carton\n箱规", "箱规"},
                         {9, "Qty/Ctn\n每箱数量", "每箱数量", Look::Number},
                         {9, "MOQ\n最小订量", "最小订量", Look::Number},
                         {9, "Unit\n单位", "单位"},
                         {10, "Price\n单价", "单价", Look::Money},
                         {12, "Amount\n金额", "金额", Look::Money}},
                        80);
}

// 汇总二格式: a compact list with more columns and 80 × 50 pictures.
bool price2(const QString &path)
{
    // Sixteen columns, A to P. A width of 12 is about 89 pixels and a height of 42 points is 56,
    // which holds a picture of 80 × 50. The layout has both names of the product, so for inquiries
    // they trade places.
    return listTemplate(path, "汇总二格式",
                        {{12, "Picture\n图片", "产品图片", Look::Picture},
                         {11, "Item No.\n公司货号", "公司货号"},
                         {16, "Name\n英文商品名称", "英文商品名称"},
                         {26, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                         {14, "中文商品名称", "中文商品名称"},
                         {10, "HS Code", "HSCode"},
                         {10, "Color\n颜色", "颜色"},
                         {10, "Packing\n包装描述", "包装描述"},
                         {8, "Qty/Ctn\n每箱数量", "每箱数量", Look::Number},
                         {8, "G.W.\n每箱毛重", "每箱毛重", Look::Number},
                         {8, "N.W.\n每箱净重", "每箱净重", Look::Number},
                         {14, "Carton\n箱规", "箱规"},
                         {16, "Loading\n装箱量", "装箱量", Look::Wrap},
                         {8, "MOQ\n最小订量", "最小订量", Look::Number},
                         {10, "Price\n单价", "单价", Look::Money},
                         {10, "Amount\n金额", "金额", Look::Money}},
                        42);
}

// 详细格式: three rows per product beside a 300 × 200 picture.
bool price3(const QString &path)
{
    lxw_workbook *wb = newBook(path, "详细格式");
    Sheet s{wb, workbook_add_worksheet(wb, V->sheet)};
    const Formats f = formats(wb);
    // Column A at 44 is about 313 pixels wide, and the three product rows of 54 points make 216
    // pixels in height: room for a picture of 300 × 200.
    s.widths({44, 13, 16, 13, 24, 11, 12, 12});
    // Left values in B to D, right labels in E alone and right values in F to H.
    const Frame frame{'H', 'A', 'E', 'E'};
    header(s, f, frame);
    // The empty captions still give their cells the frame. The merge of B10:F10 has to come after
    // this loop, because the loop would otherwise blank the text in B10.
    const char *heads[] = {"Picture 产品图片", "", "", "", "", "", "Price 单价", "Amount 金额"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(s.ws, 9, lxw_col_t(c), heads[c], f.head);
    s.merge("B10:F10", QStringLiteral("Product 产品"), f.head);
    // The picture, price and amount are merged over the three rows of a product, beside the rows
    // of details in columns B to F.
    s.merge("A11:A13", m("Product", "产品图片"), f.picture);
    s.put("B11", QStringLiteral("Item No. 货号"), f.head);
    s.put("C11", m("Product", "公司货号"), f.cell);
    s.put("D11", QStringLiteral("Name 品名"), f.head);
    s.merge("E11:F11", m("Product", "英文商品名称"), f.wrap);
    s.merge("G11:G13", m("Product", "单价"), f.money);
    s.merge("H11:H13", m("Product", "金额"), f.money);
    s.put("B12", QStringLiteral("Carton 箱规"), f.head);
    s.put("C12", m("Product", "箱规"), f.cell);
    s.put("D12", QStringLiteral("Qty/Ctn 装箱数"), f.head);
    s.put("E12", m("Product", "每箱数量"), f.number);
    s.put("F12", m("Product", "单位"), f.cell);
    s.put("B13", QStringLiteral("Description 描述"), f.head);
    s.merge("C13:F13", m("Product", "英文品名描述"), f.wrap);
    for (int r = 11; r <= 13; ++r)
        s.height(r, 54);
    s.merge("A14:F14", QString(), f.cell);
    s.put("G14", QStringLiteral("Total 合计:"), f.label);
    // The sum covers all three rows of the block, though the amount stands in H11 alone: the other
    // cells of a merged range are empty and add nothing. The range thereby matches the block that
    // is repeated.
    s.formula("H14", "=SUM(H11:H13)", f.total);
    footer(s, f, 16, frame);
    // Three rows form one product here, so the name spans 11 to 13 and they are copied together
    // with their merged cells.
    workbook_define_name(wb, "Details", details("$A$11:$H$13").constData());
    // The footer starts at row 16 and ends at 24; two more rows leave room for the seal. This
    // number has to follow any change to the footer's length.
    page(s, 26, 8, false);
    return close(wb, path);
}

// Two products side by side from row `top`: each with its picture above its data (seven rows).
void productPairs(Sheet &s, const Formats &f, int top)
{
    // The four column letters of one half and the digit that its field names end in.
    struct Side {
        char a, b, c, d;
        const char *n;
    };
    for (const Side side : {Side{'A', 'B', 'C', 'D', "1"}, Side{'F', 'G', 'H', 'I', "2"}}) {
        auto at = [](char col, int row) { return cell(col, row); };
        // Appends the half's digit before the marker is made: 单价 becomes {Product.单价1} on the left
        // and {Product.单价2} on the right. productText() replaces within the text, so the swap for
        // inquiries works on names with a digit as well.
        auto field = [&](const char *name) { return m("Product", (QString::fromUtf8(name) + QLatin1String(side.n)).toUtf8().constData()); };
        // The picture has the whole width of its half, four merged columns, in the first row of
        // the block.
        s.merge(range(side.a, top, side.d, top).constData(), field("产品图片"), f.picture);
        s.put(at(side.a, top + 1).constData(), QStringLiteral("Item No."), f.head);
        s.put(at(side.b, top + 1).constData(), field("公司货号"), f.cell);
        s.put(at(side.c, top + 1).constData(), QStringLiteral("Price"), f.head);
        s.put(at(side.d, top + 1).constData(), field("单价"), f.money);
        s.put(at(side.a, top + 2).constData(), QStringLiteral("Name"), f.head);
        s.merge(range(side.b, top + 2, side.d, top + 2).constData(), field("英文商品名称"), f.wrap);
        s.put(at(side.a, top + 3).constData(), QStringLiteral("Carton"), f.head);
        s.put(at(side.b, top + 3).constData(), field("外箱尺码"), f.cell);
        s.put(at(side.c, top + 3).constData(), QStringLiteral("Volume"), f.head);
        s.put(at(side.d, top + 3).constData(), field("外箱体积"), f.cell);
        s.put(at(side.a, top + 4).constData(), QStringLiteral("G.W./N.W."), f.head);
        s.put(at(side.b, top + 4).constData(), field("毛重"), f.cell);
        s.put(at(side.c, top + 4).constData(), QStringLiteral("/"), f.head);
        s.put(at(side.d, top + 4).constData(), field("净重"), f.cell);
        s.put(at(side.a, top + 5).constData(), QStringLiteral("Qty/Ctn"), f.head);
        s.put(at(side.b, top + 5).constData(), field("每箱数量"), f.number);
        s.put(at(side.c, top + 5).constData(), QStringLiteral("MOQ"), f.head);
        s.put(at(side.d, top + 5).constData(), field("最小订量"), f.number);
    }
    // The block is one picture row of 80 points, five rows of data and a low seventh row. The last
    // one holds nothing and separates a pair from the next, so "Details" must include it: from row
    // 11 the block is 11 to 17.
    s.height(top, 80);
    for (int r = top + 1; r <= top + 5; ++r)
        s.height(r, 16);
    s.height(top + 6, 8);
}

// 双排列表格式: two products side by side, each with its picture above its data.
bool twoColumn(const QString &path)
{
    lxw_workbook *wb = newBook(path, "双排列表格式");
    Sheet s{wb, workbook_add_worksheet(wb, V->sheet)};
    const Formats f = formats(wb);
    s.widths({12, 14, 10, 12, 2, 12, 14, 10, 12});
    // A is 12 wide, too narrow for the longer labels, so they take A and B here, as they do in a
    // list with a narrow first column.
    const Frame frame{'I', 'B', 'F', 'G'};
    header(s, f, frame);
    s.merge("A10:D10", QStringLiteral("Products 产品"), f.head);
    s.merge("F10:I10", QStringLiteral("Products 产品"), f.head);
    productPairs(s, f, 11);
    // Row 18 separates the products from the terms. Started at 19, the footer ends at row 27, and
    // the page below runs to 29. This layout has no total row.
    footer(s, f, 19, frame);
    workbook_define_name(wb, "Details", details("$A$11:$I$17").constData());
    page(s, 29, 9, false);
    return close(wb, path);
}

// The guide: how a template names its data, and every field by alias.
bool guide(const QString &path)
{
    lxw_workbook *wb = newBook(path, V->chinese ? "询价单EXCEL模版说明" : "报价单EXCEL模版说明");
    const Formats f = formats(wb);
    // The explanations come first and the list of fields second; the sheets appear in the order in
    // which they are added.
    Sheet s{wb, workbook_add_worksheet(wb, "模版说明")};
    s.widths({96});
    // Short lines, so that the page shows them whole in any spreadsheet program.
    const QStringList lines{
        QStringLiteral("报价单EXCEL模版说明"),
        QString(),
        QStringLiteral("1、模版是普通的.xlsx工作簿，可以用电子表格程序修改格式、字体、列宽、行高、"),
        QStringLiteral("   边框、合并单元格等；程序只填写第一个工作表。"),
        QStringLiteral("2、在单元格里写 {别名.字段名} 表示在这里填入该字段的内容，"),
        QStringLiteral("   例如 {Main.编号}、{Company.电话}、{Product.单价}。"),
        QStringLiteral("   单元格里只有一个标记时，数字、日期按单元格的格式填入；"),
        QStringLiteral("   标记前后还有文字时，文字保留，例如“No.: {Main.编号}”。"),
        QStringLiteral("   别名：Main = 报价单表头和客户；Company = 报价公司；"),
        QStringLiteral("   Product = 报价单明细（每个产品一行或数行）。各别名的字段见“字段”工作表。"),
        QStringLiteral("3、明细所在的行要定义名称“Details”（公式→定义名称），"),
        QStringLiteral("   引用位置如 =报价单!$A$11:$K$11，可以是连续的几行。"),
        QStringLiteral("   这些行按产品逐个复制，保留行高、格式和合并单元格；下面的内容随之下移，"),
        QStringLiteral("   合计公式如 =SUM(K11:K11) 会自动扩展到所有产品。"),
        QStringLiteral("4、图片：单元格内容为“公司标志”时插入公司标志，为“法人签章”时插入法人签章，"),
        QStringLiteral("   都是原始大小。{Product.产品图片} 会变成“产品图片”加公司货号，"),
        QStringLiteral("   在该单元格插入这个产品的图片，按 excel.ini 中的大小缩放。"),
        QStringLiteral("   插入图片后单元格内容清空；没有图片时单元格也是空的。"),
        QStringLiteral("   图片放在单元格左上角向右、向下各2磅处；请把图片所在的行高、列宽设得足够大。"),
        QStringLiteral("5、excel.ini（与模版在同一文件夹）规定产品图片的宽和高（像素），每个模版一节："),
        QStringLiteral("   [报价单1] 汇总一格式，[报价单2] 汇总二格式，[报价单3] 详细格式，"),
        QStringLiteral("   [双列报价单] 双排列表格式；自定义模版用文件全名作节名，如 [客户报价单.xlsx]。"),
        QStringLiteral("   没有设置时按 230 × 100。在报价单窗口“输出EXCEL格式”菜单的"),
        QStringLiteral("   “调整EXCEL产品图片大小”里修改。"),
        QStringLiteral("6、双排列表格式每行放两个产品，字段名后加1表示左边的产品，加2表示右边的产品，"),
        QStringLiteral("   例如 {Product.公司货号1}、{Product.产品图片2}。"),
        QStringLiteral("7、没有单价查看权限（或没有销售价格权限）时“单价”“金额”为空；"),
        QStringLiteral("   没有采购信息权限时“材料型号”为空。"),
        QStringLiteral("8、自定义格式的模版必须是.xlsx工作簿；.xls文件请先用电子表格程序另存为.xlsx。"),
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // The guide is written once, for quotations, and reworded for inquiries. This also turns
        // the example =报价单!$A$11:$K$11 into =询价单!$A$11:$K$11, the real sheet name there, and the
        // excel.ini section [报价单1] into [询价单1].
        if (V->chinese)
            line.replace(QStringLiteral("报价公司"), QStringLiteral("询价公司")).replace(QStringLiteral("报价单"), QStringLiteral("询价单"));
        worksheet_write_string(s.ws, lxw_row_t(i), 0, u8(line).constData(), i == 0 ? f.title : f.value);
    }
    page(s, int(lines.size()), 1, false);

    Sheet fields{wb, workbook_add_worksheet(wb, "字段")};
    fields.widths({26, 26, 26, 26});
    const char *aliases[] = {"Main", "Company", "Product", "Product（双排列表格式）"};
    // The names come from the quotation's own field lists, not from a copy typed here, so a field
    // added to a list appears in the guide on the next run. The order must match `aliases` above.
    const QStringList *lists[] = {&kv::quotations::excelMainFields(), &kv::quotations::excelCompanyFields(),
                                  &kv::quotations::excelProductFields(), &kv::quotations::excelTwoColumnFields()};
    for (int c = 0; c < 4; ++c) {
        worksheet_write_string(fields.ws, 0, lxw_col_t(c), aliases[c], f.head);
        // The lists differ in length, so each column runs to the end of its own; row 0 holds the
        // captions.
        for (int r = 0; r < lists[c]->size(); ++r) {
            // The last caption carries a note in full-width brackets. Cutting at the bracket
            // leaves "Product", the alias that a marker really uses.
            const QString alias = QString::fromUtf8(aliases[c]).section(QStringLiteral("（"), 0, 0);
            worksheet_write_string(fields.ws, lxw_row_t(r + 1), lxw_col_t(c),
                                   u8(QStringLiteral("{%1.%2}").arg(alias, lists[c]->at(r))).constData(), f.cell);
        }
    }
    return close(wb, path);
}

// ---- contracts of the export contract editor ------------------------------------------------------

const Variant kSalesConfirmation{"合同", "SALES CONFIRMATION 销售确认书", "Buyer 买方:", false};
// Has the same sheet name as the sales confirmation, so one guide with one example of "Details"
// serves both; the title is what differs.
const Variant kProforma{"合同", "PROFORMA INVOICE 形式发票", "Buyer 买方:", false};

// The contract's header.
void contractHeader(Sheet &s, const Formats &f, const Frame &fr)
{
    // The date must stand in the second row, where letterheadAndHeader() applies the date format.
    const HeaderLabels labels = {{V->partner, "客户名称", "No. 编号:", "编号"},
                                 {"Address 地址:", "客户地址", "Date 日期:", "日期"},
                                 {"Tel 电话:", "客户电话", "Order 客户订单:", "客户订单"},
                                 {"Fax 传真:", "传真", "Currency 货币:", "货币"}};
    letterheadAndHeader(s, f, fr, labels);
}

// Clauses below the products (label, Main field; the tall ones 42 points high), then the two
// signatures with the seal under the right one, from `row` on; the last row.
using Clauses = std::vector<std::pair<const char *, const char *>>;
// `tall` is matched against field names, not labels. `right` needs a %1, where the salesman's
// marker goes. Ten clauses from row 14 fill 14 to 23; the signatures follow in 25 and the seal in
// 26, which is returned.
int clausesAndSignatures(Sheet &s, const Formats &f, int row, const Frame &fr, const Clauses &lines, const QStringList &tall,
                         const QString &left, const QString &right)
{
    const char value = char(fr.labelTo + 1);
    for (const auto &[label, field] : lines) {
        span(s, 'A', fr.labelTo, row, QString::fromUtf8(label), f.label);
        span(s, value, fr.last, row, m("Main", field), f.value);
        if (tall.contains(QString::fromUtf8(field)))
            s.height(row, 42);
        ++row;
    }
    row += 1;
    const char signFrom = char(fr.last - 3);
    span(s, 'A', char(signFrom - 1), row, left, f.label);
    span(s, signFrom, fr.last, row, right.arg(m("Main", "业务员")), f.label);
    ++row;
    s.put(cell(signFrom, row).constData(), QStringLiteral("法人签章"));
    s.height(row, 90);
    return row;
}

// The terms, the marks and the two signatures below the products, from `row` on.
int contractFooter(Sheet &s, const Formats &f, int row, const Frame &fr)
{
    // Pairs of a label and a Main field, written in this order. A clause added here moves the
    // signatures and the print area by itself, since listTemplate() uses the returned row.
    const Clauses lines = {{"Terms 价格条款:", "价格条款"},  {"Payment 付款方法:", "付款方法"}, {"Loading 装运港:", "装运港"},
                           {"Destination 目的港:", "目的港"}, {"Shipment 装运期限:", "装运期限"}, {"Packing 包装:", "包装条款"},
                           {"Insurance 保险:", "保险条款"},   {"Main mark 正唛:", "正唛"},        {"Side mark 侧唛:", "侧唛"},
                           {"Remarks 备注:", "备注"}};
    return clausesAndSignatures(s, f, row, fr, lines, {QStringLiteral("正唛"), QStringLiteral("侧唛"), QStringLiteral("备注")},
                                QStringLiteral("The Buyer 买方:"), QStringLiteral("The Seller 卖方: %1"));
}

// Passed to listTemplate() in place of the quotation's header and footer, which would otherwise be
// taken by default.
const Around kContract{contractHeader, contractFooter};

// SalesCfm1: one row per product with its picture (230 × 100).
bool salesCfm1(const QString &path)
{
    // Must come before listTemplate(), which takes the sheet name, the title and the buyer's label
    // from V. Nine columns end at I, as in the guide's example =合同!$A$11:$I$11.
    V = &kSalesConfirmation;
    return listTemplate(path, "出口合同格式一",
                        {{34, "Picture\n产品图片", "产品图片", Look::Picture},
                         {12, "Item No.\n公司货号", "公司货号"},
                         {12, "Cust. Item\n客户货号", "客户货号"},
                         {18, "Name\n英文商品名称", "英文商品名称"},
                         {30, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                         {10, "Quantity\n数量", "数量", Look::Number},
                         {8, "Unit\n单位", "单位"},
                         {10, "Price\n单价", "单价", Look::Money},
                         {12, "Amount\n金额", "金额", Look::Money}},
                        80, kContract);
}

// SalesCfm2: the packing of each product beside its picture (230 × 100).
bool salesCfm2(const QString &path)
{
    V = &kSalesConfirmation;
    return listTemplate(path, "出口合同格式二",
                        {{34, "Picture\n产品图片", "产品图片", Look::Picture},
                         {11, "Item No.\n公司货号", "公司货号"},
                         {11, "Cust. Item\n客户货号", "客户货号"},
                         {26, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                         {10, "Color\n颜色", "颜色"},
                         {8, "Qty/Ctn\n每箱数量", "每箱数量", Look::Number},
                         {8, "Ctns\n箱数", "箱数", Look::Number},
                         {14, "Carton\n箱规", "箱规"},
                         {9, "Quantity\n数量", "数量", Look::Number},
                         {7, "Unit\n单位", "单位"},
                         {10, "Price\n单价", "单价", Look::Money},
                         {12, "Amount\n金额", "金额", Look::Money}},
                        80, kContract);
}

// SalesCfm3: the packing in full, weights and inner boxes, beside the picture (230 × 100).
bool salesCfm3(const QString &path)
{
    // Thirteen columns, A to M, the widest of the contract lists. It has no column for the unit,
    // so the total's label stands below the price in L and the sum in M.
    V = &kSalesConfirmation;
    return listTemplate(path, "出口合同格式三",
                        {{34, "Picture\n产品图片", "产品图片", Look::Picture},
                         {11, "Item No.\n公司货号", "公司货号"},
                         {16, "Name\n英文商品名称", "英文商品名称", Look::Wrap},
                         {24, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                         {12, "Packing\n包装描述", "包装描述", Look::Wrap},
                         {8, "Inner\n内盒数量", "内盒数量", Look::Number},
                         {8, "Qty/Ctn\n每箱数量", "每箱数量", Look::Number},
                         {8, "G.W.\n每箱毛重", "每箱毛重", Look::Number},
                         {8, "N.W.\n每箱净重", "每箱净重", Look::Number},
                         {14, "Carton\n箱规", "箱规"},
                         {9, "Quantity\n数量", "数量", Look::Number},
                         {10, "Price\n单价", "单价", Look::Money},
                         {12, "Amount\n金额", "金额", Look::Money}},
                        80, kContract);
}

// SalesCfm4: with the Chinese names, the HS code and the material, pictures 230 × 100.
bool salesCfm4(const QString &path)
{
    // Shows the English and the Chinese name side by side. The variant is not a Chinese one, so
    // productText() leaves both where they are.
    V = &kSalesConfirmation;
    return listTemplate(path, "出口合同格式四",
                        {{34, "Picture\n产品图片", "产品图片", Look::Picture},
                         {11, "Item No.\n公司货号", "公司货号"},
                         {16, "Name\n英文商品名称", "英文商品名称", Look::Wrap},
                         {14, "中文商品名称", "中文商品名称", Look::Wrap},
                         {20, "中文品名描述", "中文品名描述", Look::Wrap},
                         {11, "HS Code", "HSCode"},
                         {10, "Model\n规格型号", "规格型号"},
                         {10, "Material\n材料", "材料"},
                         {9, "Quantity\n数量", "数量", Look::Number},
                         {7, "Unit\n单位", "单位"},
                         {10, "Price\n单价", "单价", Look::Money},
                         {12, "Amount\n金额", "金额", Look::Money}},
                        80, kContract);
}

// Proforma1: a proforma invoice, one row per product with its picture.
bool proforma1(const QString &path)
{
    // Changes the title and nothing else in the frame around the products: header fields, clauses
    // and signatures are those of the sales confirmation.
    V = &kProforma;
    return listTemplate(path, "形式发票一",
                        {{34, "Picture\n产品图片", "产品图片", Look::Picture},
                         {12, "Item No.\n公司货号", "公司货号"},
                         {30, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                         {11, "HS Code", "HSCode"},
                         {9, "Quantity\n数量", "数量", Look::Number},
                         {7, "Unit\n单位", "单位"},
                         {10, "Price\n单价", "单价", Look::Money},
                         {12, "Amount\n金额", "金额", Look::Money}},
                        80, kContract);
}

// Proforma2: a proforma invoice with the packing, without pictures.
bool proforma2(const QString &path)
{
    // The first column is the item number with a width of 12, so the header's labels take A and B.
    // Without pictures a row of 30 points is enough for two or three lines of wrapped description.
    V = &kProforma;
    return listTemplate(path, "形式发票二",
                        {{12, "Item No.\n公司货号", "公司货号"},
                         {12, "Cust. Item\n客户货号", "客户货号"},
                         {30, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                         {8, "Qty/Ctn\n每箱数量", "每箱数量", Look::Number},
                         {8, "Ctns\n箱数", "箱数", Look::Number},
                         {8, "G.W.\n每箱毛重", "每箱毛重", Look::Number},
                         {14, "Carton\n箱规", "箱规"},
                         {9, "Quantity\n数量", "数量", Look::Number},
                         {7, "Unit\n单位", "单位"},
                         {10, "Price\n单价", "单价", Look::Money},
                         {12, "Amount\n金额", "金额", Look::Money}},
                        30, kContract);
}

// The guide's sheet "字段": the markers of Main (`main`), Company and Product.
void contractFieldsSheet(lxw_workbook *wb, const Formats &f, const QStringList &main)
{
    // Added after the explanations, so it becomes the second sheet. The caller passes the Main
    // list because export and purchase contracts differ there; the company's and products' lists
    // are common to both.
    Sheet fields{wb, workbook_add_worksheet(wb, "字段")};
    fields.widths({26, 26, 26});
    const char *aliases[] = {"Main", "Company", "Product"};
    const QStringList *lists[] = {&main, &kv::quotations::excelCompanyFields(), &kv::contracts::contractExcelProductFields()};
    for (int c = 0; c < 3; ++c) {
        worksheet_write_string(fields.ws, 0, lxw_col_t(c), aliases[c], f.head);
        for (int r = 0; r < lists[c]->size(); ++r)
            worksheet_write_string(fields.ws, lxw_row_t(r + 1), lxw_col_t(c),
                                   u8(QStringLiteral("{%1.%2}").arg(QString::fromUtf8(aliases[c]), lists[c]->at(r))).constData(), f.cell);
    }
}

// The guide of the contract templates: markers, aliases, the Details range, pictures, excel.ini.
bool contractGuide(const QString &path)
{
    lxw_workbook *wb = newBook(path, "出口合同EXCEL模版说明");
    const Formats f = formats(wb);
    Sheet s{wb, workbook_add_worksheet(wb, "模版说明")};
    s.widths({96});
    const QStringList lines{
        QStringLiteral("出口合同EXCEL模版说明"),
        QString(),
        QStringLiteral("1、模版是普通的.xlsx工作簿，可以用电子表格程序修改格式、字体、列宽、行高、"),
        QStringLiteral("   边框、合并单元格等；程序只填写第一个工作表。出口合同、进口合同和形式发票用同一组模版："),
        QStringLiteral("   格式一 SalesCfm1.xlsx，格式二 SalesCfm2.xlsx，格式三 SalesCfm3.xlsx，格式四 SalesCfm4.xlsx，"),
        QStringLiteral("   形式发票一 Proforma1.xlsx，形式发票二 Proforma2.xlsx；“自定义”时选择自己的.xlsx工作簿。"),
        QStringLiteral("2、在单元格里写 {别名.字段名} 表示在这里填入该字段的内容，"),
        QStringLiteral("   例如 {Main.编号}、{Company.电话}、{Product.单价}。"),
        QStringLiteral("   单元格里只有一个标记时，数字、日期按单元格的格式填入；"),
        QStringLiteral("   标记前后还有文字时，文字保留，例如“S/C No.: {Main.编号}”。"),
        QStringLiteral("   别名：Main = 合同表头和客户；Company = 签约公司；"),
        QStringLiteral("   Product = 合同明细（每个产品一行或数行）。各别名的字段见“字段”工作表。"),
        QStringLiteral("3、明细所在的行要定义名称“Details”（公式→定义名称），"),
        QStringLiteral("   引用位置如 =合同!$A$11:$I$11，可以是连续的几行。"),
        QStringLiteral("   这些行按产品逐个复制，保留行高、格式和合并单元格；下面的内容随之下移，"),
        QStringLiteral("   合计公式如 =SUM(I11:I11) 会自动扩展到所有产品。"),
        QStringLiteral("4、图片：单元格内容为“公司标志”时插入签约公司的标志，为“法人签章”时插入法人签章，"),
        QStringLiteral("   都是原始大小。{Product.产品图片} 会变成“产品图片”加公司货号，"),
        QStringLiteral("   在该单元格插入商品资料中这个货号的图片，按 excel.ini 中的大小缩放；没有图片时单元格是空的。"),
        QStringLiteral("5、excel.ini（与模版在同一文件夹）规定产品图片的宽和高（像素）："),
        QStringLiteral("   [出口合同1]…[出口合同4] 格式一至格式四，[形式发票1]、[形式发票2] 形式发票一、二；"),
        QStringLiteral("   自定义模版用文件全名作节名，如 [客户合同.xlsx]。没有设置时按 230 × 100。"),
        QStringLiteral("   在合同窗口“输出EXCEL格式”菜单的“调整EXCEL产品图片大小”里修改。"),
        QStringLiteral("6、{Product.箱规} 是外箱长X宽X高，公制合同以CM、英制合同以IN为单位。"),
        QStringLiteral("7、没有单价查看权限或销售价格权限时“单价”“金额”为空。"),
        QStringLiteral("8、格式“制作要求”没有EXCEL模版。"),
    };
    // The first line is the title and the others plain text, one row each. The empty second line
    // leaves a blank row below the title.
    for (int i = 0; i < lines.size(); ++i)
        worksheet_write_string(s.ws, lxw_row_t(i), 0, u8(lines.at(i)).constData(), i == 0 ? f.title : f.value);
    page(s, int(lines.size()), 1, false);

    // The field list has to be added before close(), which frees the workbook.
    contractFieldsSheet(wb, f, kv::contracts::contractExcelMainFields());
    return close(wb, path);
}

// ---- contracts of the purchase editor ------------------------------------------------------------

// Its columns are written with the Chinese names already (no swap).
const Variant kPurchase{"合同", "购货合同", "供方:", false};

// The purchase contract's header: the factory and the contract's number, date and delivery.
void purchaseHeader(Sheet &s, const Formats &f, const Frame &fr)
{
    // V->partner is "供方:" for this variant. The factory is read from the same Main fields as a
    // customer would be (客户名称, 客户地址), so only the labels speak of a supplier.
    const HeaderLabels labels = {{V->partner, "客户名称", "合同编号:", "编号"},
                                 {"地址:", "客户地址", "签约日期:", "日期"},
                                 {"电话:", "客户电话", "交货日期:", "交货日期"},
                                 {"传真:", "传真", "货币:", "货币"}};
    letterheadAndHeader(s, f, fr, labels);
}

// The clauses and the two signatures below the products, from `row` on.
int purchaseFooter(Sheet &s, const Formats &f, int row, const Frame &fr)
{
    // Several labels stand over a field with another name: 交货时间 shows 装运期限, 结算方式 shows 付款方法 and 唛头
    // shows 正唛. The tall rows are chosen by field, so 正唛 in the list below makes the 唛头 row high.
    const Clauses lines = {{"质量要求:", "质量要求"}, {"验收标准:", "验收标准"}, {"包装要求:", "包装条款"}, {"交货时间:", "装运期限"},
                           {"结算方式:", "付款方法"}, {"唛头:", "正唛"},         {"其他条款:", "其他条款"}};
    return clausesAndSignatures(s, f, row, fr, lines, {QStringLiteral("正唛"), QStringLiteral("其他条款")}, QStringLiteral("供方(盖章):"),
                                QStringLiteral("需方(盖章): %1"));
}

const Around kPurchaseAround{purchaseHeader, purchaseFooter};

// Purchase1 … Purchase4: the purchase editor's formats one to four (pictures 230 × 100).
bool purchaseTemplate(const QString &path, int format)
{
    V = &kPurchase;
    // The columns that the formats share are defined once, so a width or caption changed here
    // changes in each format that lists it.
    const ListColumn picture{34, "产品图片", "产品图片", Look::Picture};
    const ListColumn item{12, "公司货号", "公司货号"};
    const ListColumn name{16, "中文商品名称", "中文商品名称", Look::Wrap};
    const ListColumn description{26, "中文品名描述", "中文品名描述", Look::Wrap};
    const ListColumn quantity{9, "数量", "数量", Look::Number};
    const ListColumn unit{7, "单位", "单位"};
    const ListColumn price{10, "单价", "单价", Look::Money};
    const ListColumn amount{12, "金额", "金额", Look::Money};
    std::vector<ListColumn> columns;
    // `format` must be 1 to 4: the default branch stands for format 4, and the title below indexes
    // a text of four characters with format - 1.
    switch (format) {
    case 1: columns = {picture, item, name, description, quantity, unit, price, amount}; break;
    case 2: columns = {picture, item, name, description, {10, "颜色", "颜色"}, {8, "每箱数量", "每箱数量", Look::Number},
                       {8, "箱数", "箱数", Look::Number}, {14, "箱规", "箱规"}, quantity, unit, price, amount}; break;
    case 3: columns = {picture, item, name, {12, "包装描述", "包装描述", Look::Wrap}, {8, "内盒数量", "内盒数量", Look::Number},
                       {8, "每箱数量", "每箱数量", Look::Number}, {8, "每箱毛重", "每箱毛重", Look::Number},
                       {8, "每箱净重", "每箱净重", Look::Number}, {14, "箱规", "箱规"}, quantity, price, amount}; break;
    // The one purchase column whose caption and field differ: the marker is {Product.HSCode}.
    default: columns = {picture, item, name, description, {10, "规格型号", "规格型号"}, {10, "材料", "材料"},
                        {11, "HS编码", "HSCode"}, quantity, unit, price, amount}; break;
    }
    // Format 3 takes the character at index 2 and gives 购货合同格式三. The bytes are kept in a variable
    // because listTemplate() receives a bare pointer, which has to stay valid during the call.
    const QByteArray title = QStringLiteral("购货合同格式%1").arg(QStringLiteral("一二三四").at(format - 1)).toUtf8();
    return listTemplate(path, title.constData(), columns, 80, kPurchaseAround);
}

// The guide of the purchase editor's templates.
bool purchaseGuide(const QString &path)
{
    lxw_workbook *wb = newBook(path, "购货合同EXCEL模版说明");
    const Formats f = formats(wb);
    Sheet s{wb, workbook_add_worksheet(wb, "模版说明")};
    s.widths({96});
    const QStringList lines{
        QStringLiteral("购货合同EXCEL模版说明"),
        QString(),
        QStringLiteral("1、模版是普通的.xlsx工作簿，程序只填写第一个工作表。购货合同、销售合同和委托加工合同用同一组模版："),
        QStringLiteral("   格式一 Purchase1.xlsx，格式二 Purchase2.xlsx，格式三 Purchase3.xlsx，格式四 Purchase4.xlsx；"),
        QStringLiteral("   “自定义”时选择自己的.xlsx工作簿；“制作要求”和“技术标准”没有EXCEL模版。"),
        QStringLiteral("2、在单元格里写 {别名.字段名} 表示在这里填入该字段的内容，例如 {Main.编号}、{Product.单价}。"),
        QStringLiteral("   别名：Main = 合同表头和供方（或需方）；Company = 签约公司；Product = 合同明细。字段见“字段”工作表。"),
        QStringLiteral("3、明细所在的行要定义名称“Details”，这些行按商品逐个复制，合计公式自动扩展。"),
        QStringLiteral("4、图片：“公司标志”“法人签章”插入签约公司的标志和签章；{Product.产品图片} 插入商品资料中该货号的图片，"),
        QStringLiteral("   按 excel.ini 的 [购货合同1]…[购货合同4]（自定义模版用文件全名作节名）缩放，没有设置时按 230 × 100。"),
        QStringLiteral("5、{Product.箱规} 是外箱长X宽X高，公制合同以CM、英制合同以IN为单位。"),
        QStringLiteral("6、没有采购价格权限（购货、加工合同）或销售价格权限（销售合同）时“单价”“金额”不导出。"),
        QStringLiteral("7、不使用宏，不需要信任Visual Basic工程。"),
    };
    for (int i = 0; i < lines.size(); ++i)
        worksheet_write_string(s.ws, lxw_row_t(i), 0, u8(lines.at(i)).constData(), i == 0 ? f.title : f.value);
    page(s, int(lines.size()), 1, false);
    // The same sheet as in the export contract's guide, but with the purchase contract's own Main
    // fields.
    contractFieldsSheet(wb, f, kv::contracts::purchaseExcelMainFields());
    return close(wb, path);
}

// ---- product catalogues of the commodity page --------------------------------------------------

// The letterhead of a catalogue over columns A to `last`, rows 1 to 5.
void catalogueHeader(Sheet &s, const Formats &f, char last)
{
    // Rows 1 to 5 are arranged as in letterheadAndHeader(). A catalogue has no document data, so
    // rows 6 to 9 of that layout are missing here and the products can start from row 7.
    s.put("A1", QStringLiteral("公司标志"));
    span(s, 'B', last, 1, QStringLiteral("{Company.英文公司名称}"), f.company);
    span(s, 'B', last, 2, QStringLiteral("{Company.中文公司名称}"), f.company);
    span(s, 'B', last, 3, QStringLiteral("{Company.英文地址}"), f.value);
    span(s, 'B', last, 4, QStringLiteral("{Company.通讯方式}"), f.value);
    for (int r = 1; r <= 4; ++r)
        s.height(r, 21);
    span(s, 'A', last, 5, QStringLiteral("PRODUCT CATALOGUE 产品目录"), f.title);
    s.height(5, 30);
}

// 产品目录1: one product a row with its picture.
bool catalogueOne(const QString &path)
{
    lxw_workbook *wb = newBook(path, "产品目录1");
    Sheet s{wb, workbook_add_worksheet(wb, "产品目录")};
    const Formats f = formats(wb);
    const std::vector<ListColumn> cols{{34, "Picture\n产品图片", "产品图片", Look::Picture},
                                       {12, "Item No.\n公司货号", "公司货号"},
                                       {18, "Name\n英文商品名称", "英文商品名称"},
                                       {30, "Description\n英文品名描述", "英文品名描述", Look::Wrap},
                                       {14, "中文商品名称", "中文商品名称"},
                                       {12, "Model\n规格型号", "规格型号"},
                                       {12, "Material\n材料", "材料"},
                                       {10, "Color\n颜色", "颜色"},
                                       {14, "Packing\n包装描述", "包装描述", Look::Wrap},
                                       {9, "Qty/Ctn\n每箱数量", "每箱数量", Look::Number},
                                       {8, "L\n外箱长", "外箱长", Look::Number},
                                       {8, "W\n外箱宽", "外箱宽", Look::Number},
                                       {8, "H\n外箱高", "外箱高", Look::Number},
                                       {9, "G.W.\n每箱毛重", "每箱毛重", Look::Number},
                                       {9, "MOQ\n最小订量", "最小订量", Look::Number},
                                       {10, "Price\n单价", "单价", Look::Money}};
    const int n = int(cols.size());
    // Sixteen columns end at P.
    const char last = char('A' + n - 1);
    for (int c = 0; c < n; ++c)
        worksheet_set_column(s.ws, lxw_col_t(c), lxw_col_t(c), cols[size_t(c)].width, nullptr);
    catalogueHeader(s, f, last);
    // In the order of Look's values, as in listTemplate().
    lxw_format *looks[] = {f.picture, f.cell, f.wrap, f.number, f.money};
    for (int c = 0; c < n; ++c) {
        const ListColumn &col = cols[size_t(c)];
        // Captions in row 7 and the product row in 8. Both are written without productText(), so
        // this catalogue does not depend on the variant.
        worksheet_write_string(s.ws, 6, lxw_col_t(c), col.head, f.head);
        worksheet_write_string(s.ws, 7, lxw_col_t(c), u8(QStringLiteral("{Product.%1}").arg(QString::fromUtf8(col.field))).constData(),
                               looks[int(col.look)]);
    }
    s.height(7, 30);
    s.height(8, 80);
    // The last column is written out here, unlike in listTemplate(): adding or removing a column
    // above means changing P as well, or part of the row would be left out of the copies.
    workbook_define_name(wb, "Details", "=产品目录!$A$8:$P$8");
    // The product row is the last one: a catalogue has no total, terms or signatures below it.
    page(s, 8, n, true);
    return close(wb, path);
}

// 产品目录2: two products side by side, each with its picture above its data.
bool catalogueTwo(const QString &path)
{
    lxw_workbook *wb = newBook(path, "产品目录2");
    Sheet s{wb, workbook_add_worksheet(wb, "产品目录")};
    const Formats f = formats(wb);
    s.widths({12, 14, 10, 12, 2, 12, 14, 10, 12});
    catalogueHeader(s, f, 'I');
    // The same block as in the two-column quotation, four rows higher: 7 to 13, with the low
    // spacing row last. Its markers go through productText() and so depend on V, which main() sets
    // beforehand.
    productPairs(s, f, 7);
    workbook_define_name(wb, "Details", "=产品目录!$A$7:$I$13");
    page(s, 13, 9, false);
    return close(wb, path);
}

// The guide of a catalogue template: markers, the Details range, pictures, excel.ini.
bool catalogueGuideBook(const QString &path, int which)
{
    // `which` is 1 for the single list; any other value is treated as the catalogue with two
    // products a row.
    lxw_workbook *wb = newBook(path, which == 1 ? "产品目录1模版说明" : "产品目录2模版说明");
    const Formats f = formats(wb);
    Sheet s{wb, workbook_add_worksheet(wb, "模版说明")};
    s.widths({96});
    const QString name = which == 1 ? QStringLiteral("ComCategoryList1.xlsx") : QStringLiteral("ComCategoryList2.xlsx");
    const QStringList lines{
        QStringLiteral("产品目录%1 EXCEL模版说明（%2）").arg(which).arg(name),
        QString(),
        QStringLiteral("1、模版是普通的.xlsx工作簿，可以用电子表格程序修改格式、字体、列宽、行高等；程序只填写第一个工作表。"),
        QStringLiteral("2、在单元格里写 {别名.字段名} 表示在这里填入该字段的内容：Company = 目录的公司，"),
        QStringLiteral("   Product = 所选商品。各别名的字段见“字段”工作表。"),
        which == 1 ? QStringLiteral("3、每个商品占“Details”名称所指的行（公式→定义名称），按所选商品的顺序逐个复制。")
                   : QStringLiteral("3、“Details”名称所指的行放两个商品：字段名后加1是左边的商品，加2是右边的商品；"
                                    "按所选的顺序，第1、3、5…个在左边，第2、4、6…个在右边。"),
        QStringLiteral("4、单元格内容为“公司标志”时插入所选公司的标志；{Product.产品图片%1} 处插入商品的主图片，")
            .arg(which == 1 ? QString() : QStringLiteral("1")),
        QStringLiteral("   大小按 excel.ini 的 [产品目录%1] 一节（产品图片宽、产品图片高，像素），没有设置时按 230 × 100。").arg(which),
        QStringLiteral("5、没有单价查看权限或销售价格权限时“单价”为空。"),
    };
    for (int i = 0; i < lines.size(); ++i)
        worksheet_write_string(s.ws, lxw_row_t(i), 0, u8(lines.at(i)).constData(), i == 0 ? f.title : f.value);
    page(s, int(lines.size()), 1, false);
    Sheet fields{wb, workbook_add_worksheet(wb, "字段")};
    fields.widths({30, 30});
    const QStringList company = kv::quotations::excelCompanyFields();
    // The second catalogue has a field list of its own, because its names end in 1 or 2 for the
    // left and the right product.
    const QStringList &product = which == 1 ? kv::catalogue::catalogueOneFields() : kv::catalogue::catalogueTwoFields();
    worksheet_write_string(fields.ws, 0, 0, "Company", f.head);
    worksheet_write_string(fields.ws, 0, 1, "Product", f.head);
    // Two loops, since the lists need not have the same length; r + 1 skips the caption row.
    for (int r = 0; r < company.size(); ++r)
        worksheet_write_string(fields.ws, lxw_row_t(r + 1), 0, u8(QStringLiteral("{Company.%1}").arg(company.at(r))).constData(), f.cell);
    for (int r = 0; r < product.size(); ++r)
        worksheet_write_string(fields.ws, lxw_row_t(r + 1), 1, u8(QStringLiteral("{Product.%1}").arg(product.at(r))).constData(), f.cell);
    return close(wb, path);
}

} // namespace

// ---- the tax-refund tables (templates/xls) ----------------------------------------------------

// A tax table's header: the title over all columns, then the rows of `lines` (label texts
// merged over their spans), then the column captions framed; the program fills the rows below.
struct TaxHeading {
    const char *file;
    const char *title;
    // The first text is a cell or a range in spreadsheet notation, and a colon in it decides
    // whether the cells are merged.
    std::vector<std::pair<const char *, const char *>> lines; // range, text
    std::vector<const char *> captions;                       // from column A
    std::vector<double> widths;
    // Counted from 1. It must lie below the rows used in `lines`, and it is the last row of the
    // header.
    int captionRow;
};

bool taxTemplate(const QString &folder, const TaxHeading &h)
{
    lxw_workbook *wb = newBook(QDir(folder).filePath(QString::fromUtf8(h.file)), "Korvalis");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    Sheet s{wb, ws};
    lxw_format *title = workbook_add_format(wb);
    format_set_font_name(title, "宋体");
    format_set_font_size(title, 16);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format *label = workbook_add_format(wb);
    format_set_font_name(label, "宋体");
    format_set_font_size(label, 10);
    lxw_format *head = workbook_add_format(wb);
    format_set_font_name(head, "宋体");
    format_set_font_size(head, 10);
    format_set_bold(head);
    format_set_border(head, LXW_BORDER_THIN);
    format_set_text_wrap(head);
    format_set_align(head, LXW_ALIGN_CENTER);
    format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);
    // Taken from the number of captions: 12 end at L and 8 at H. The title is merged over exactly
    // these columns, so the ranges in `lines` and the widths have to agree with them.
    const char last = char('A' + h.captions.size() - 1);
    s.merge(range('A', 1, last, 1).constData(), QString::fromUtf8(h.title), title);
    for (const auto &[where, text] : h.lines) {
        // A range such as "A2:F2" is merged and a lone cell written directly, as the library does
        // not merge one cell.
        if (std::strchr(where, ':'))
            s.merge(where, QString::fromUtf8(text), label);
        else
            s.put(where, QString::fromUtf8(text), label);
    }
    for (size_t c = 0; c < h.captions.size(); ++c)
        worksheet_write_string(ws, lxw_row_t(h.captionRow - 1), lxw_col_t(c), h.captions[c], head);
    s.height(h.captionRow, 42);
    lxw_col_t c = 0;
    // The column's format applies to cells that have none of their own, so the empty rows below
    // the header already have the label's typeface and size.
    for (const double w : h.widths)
        worksheet_set_column(ws, c, c, w, label), ++c;
    worksheet_set_landscape(ws);
    worksheet_fit_to_pages(ws, 1, 0);
    // Writes the file and frees the workbook. The caller learns of a failure through the result
    // alone; the path is not printed as close() does.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// 计量单位换算表 (6 header rows, columns A to L) and 外贸企业换汇成本说明表 (4, A to H).
bool taxTemplates(const QString &folder)
{
    // Twelve captions and twelve widths, A to L. The lines end in row 4 and the captions stand in
    // row 6, so row 5 is empty.
    const TaxHeading units{
        "计量单位换算表.xlsx", "计量单位换算表",
        {{"A2:F2", "企业名称（公章）："}, {"G2:L2", "海关代码："}, {"A3:F3", "纳税人识别号："}, {"G3:L3", "所属期："},
         {"A4:L4", "单位：元、千克"}},
        {"进货凭证号码", "进货凭证项号", "商品代码", "进货凭证计量单位", "进货凭证数量", "进货凭证单价", "进货凭证金额",
         "申报计量单位", "换算比例（每一进货单位折合申报单位数量）", "申报数量", "申报单价", "备注"},
        {14, 9, 12, 9, 11, 11, 12, 9, 16, 11, 11, 10},
        6};
    // Eight columns, A to H, with the captions in row 4 directly below the heading of the section
    // in row 3.
    const TaxHeading cost{
        "外贸企业换汇成本说明表.xlsx", "外贸企业换汇成本说明表",
        {{"A2:E2", "企业名称："}, {"F2:H2", "单位：元、美元"}, {"A3:H3", "一、换汇成本明细"}},
        {"关联号", "进货凭证项号", "计税金额（不含税）", "出口商品名称", "出口数量", "美元离岸价", "换汇成本（元/美元）", "说明"},
        {14, 10, 14, 18, 10, 12, 14, 16},
        4};
    // The second table is not attempted when the first one fails.
    return taxTemplate(folder, units) && taxTemplate(folder, cost);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The default is relative to the current directory, so a run without arguments belongs in the
    // root of the checkout.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("templates/ExcelTemplate");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const QDir dir(folder);
    bool ok = true;
    // Writes the five quotation workbooks and then the same five for inquiries. V has to change
    // before they are built, because these functions read it and do not set it.
    for (const Variant *v : {&kQuotation, &kInquiry}) {
        V = v;
        const QString suffix = v->chinese ? QStringLiteral("_c.xlsx") : QStringLiteral(".xlsx");
        // The && chain stops at the first workbook that cannot be written, and `ok` keeps the
        // later groups from starting; files finished before that stay in the folder.
        ok = ok && price1(dir.filePath(QStringLiteral("Price1") + suffix)) && price2(dir.filePath(QStringLiteral("Price2") + suffix))
             && price3(dir.filePath(QStringLiteral("Price3") + suffix)) && twoColumn(dir.filePath(QStringLiteral("TwoColumnPrice") + suffix))
             && guide(dir.filePath(v->chinese ? QStringLiteral("询价单.xlsx") : QStringLiteral("报价单.xlsx")));
    }
    // The order among these is free: each contract template sets V for itself, and the guide does
    // not read it.
    ok = ok && salesCfm1(dir.filePath(QStringLiteral("SalesCfm1.xlsx"))) && salesCfm2(dir.filePath(QStringLiteral("SalesCfm2.xlsx")))
         && salesCfm3(dir.filePath(QStringLiteral("SalesCfm3.xlsx"))) && salesCfm4(dir.filePath(QStringLiteral("SalesCfm4.xlsx")))
         && proforma1(dir.filePath(QStringLiteral("Proforma1.xlsx"))) && proforma2(dir.filePath(QStringLiteral("Proforma2.xlsx")))
         && contractGuide(dir.filePath(QStringLiteral("出口合同.xlsx")));
    // The loop ends early on a failure, so `ok` holds the result of the last format tried.
    for (int n = 1; n <= 4 && ok; ++n)
        ok = purchaseTemplate(dir.filePath(QStringLiteral("Purchase%1.xlsx").arg(n)), n);
    ok = ok && purchaseGuide(dir.filePath(QStringLiteral("购货合同.xlsx")));
    V = &kQuotation; // the catalogues show the English names as the quotation does
    ok = ok && catalogueOne(dir.filePath(QStringLiteral("ComCategoryList1.xlsx")))
         && catalogueTwo(dir.filePath(QStringLiteral("ComCategoryList2.xlsx")))
         && catalogueGuideBook(dir.filePath(QStringLiteral("产品1.xlsx")), 1) && catalogueGuideBook(dir.filePath(QStringLiteral("产品2.xlsx")), 2);
    // The tax-refund tables go beside the program's other Excel files (templates/xls).
    const QString xls = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("templates/xls");
    // The folder is made first, as the library does not create missing directories.
    ok = ok && QDir().mkpath(xls) && taxTemplates(xls);
    QString error;
    // Written last, and just when the workbooks have succeeded. It goes into the templates'
    // folder, where the guides tell users to look for it.
    if (ok && !kv::ini::writeGbkText(dir.filePath(QStringLiteral("excel.ini")), kv::excel::defaultExcelIniText(), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        ok = false;
    }
    // The exit code tells a calling script whether the whole set was written.
    return ok ? 0 : 1;
}
