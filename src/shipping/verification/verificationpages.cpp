// The verification-form pages under "核销单管理": one page per state (55, 21 to 28) and the
// query (29) and declaration pages (56) on the forms of table hxdb, with the period on the date the blank form
// was received. New on page 55 registers blank forms (TfrmKongbai); Edit on 21 to 28 opens the
// form editor (TfrmDataEdit) on the page's row; page 29 opens TfrmSearch and page 56 TfrmOut
// once it has loaded.
#include "shipping/verification/verificationpages.h"

#include "forms/messages.h"
#include "lists/documentkind.h"
#include "lists/recordcommands.h"
#include "shipping/verification/dataedit.h"
#include "shipping/verification/declarationout.h"
#include "shipping/verification/kongbai.h"
#include "shipping/verification/tuishui.h"
#include "shipping/verification/verificationsearch.h"

namespace kv::shipping {

namespace {

QList<lists::ColumnSpec> formColumns()
{
    static const char *const columns[][2] = {
        {"HXDBH", "核销单号"}, {"ZT", "目前状态"}, {"KBLDRQ", "领单日期"}, {"YWLDRQ", "领用日期"}, {"SALESMAN", "领用人"},
        {"DEPART", "部门"}, {"JDRQ", "交单日期"}, {"SYH", "发票号码"}, {"HGFXRQ", "报关日期"}, {"YJSHRQ", "预计收汇日期"},
        {"HBXH", "币种"}, {"CJZJ", "金额"}, {"BGDBH", "报关单号"}, {"MYFSDM", "贸易方式"}, {"GJDM", "贸易国别"},
        {"SHFSDM", "收汇方式"}, {"SHCS", "收汇次数"}, {"JHSZRQ", "结汇日期"}, {"JHE", "结汇金额"}, {"XHE", "现汇金额"},
        {"YHFY", "银行费用"}, {"YJHK", "佣金回扣"}, {"YFBF", "运保费"}, {"QT", "其他费用"}, {"YSRQ", "预审日期"},
        {"HXRQ", "核销日期"}, {"YQTS", "逾期天数"}, {"port", "装运港口"}};
    QList<lists::ColumnSpec> out;
    for (const auto &c : columns)
        out.append({QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), lists::ColumnRule::Keep});
    return out;
}

struct FormPage {
    int code;
    const char *caption;
    const char *title;
    const char *state; // "" for every form
};

const FormPage kPages[] = {
    {55, "空白核销单登记", "当前功能：空白核销单登记", "空白"}, {21, "业务领单", "当前功能：业务领单", "空白"},
    {22, "交单登记", "当前功能：交单登记", "领用"},           {23, "核销前处理", "当前功能：核销预审", "交单"},
    {24, "核销登记", "当前功能：核销登记", "预审"},           {25, "逾期交单处理", "当前功能：逾期交单处理", "迟交"},
    {26, "逾期核销处理", "当前功能：逾期核销处理", "逾期"},   {27, "已核销单据", "当前功能：已核销单据", "核销"},
    {28, "全部核销单", "当前功能：全部核销单", ""},          {29, "查询统计", "当前功能：查询统计", ""},
    {56, "核销报盘", "当前功能：核销报盘", ""},
};

lists::PageDescriptor formPage(const FormPage &p)
{
    lists::PageDescriptor d = lists::makePage(p.code, p.caption, p.title, "TdtmdlDocument.adodtstHxdb", "dxDBGrid15", "HXDBH",
                                              "select * from hxdb{where} order by HXDBH");
    d.item = QStringLiteral("核销单管理");
    d.viewScope = false; // the verification pages list every form
    if (p.code != 29 && p.code != 56)
        d.dateColumn = QStringLiteral("kbldrq"); // the query and declaration pages list every form always
    if (*p.state) {
        d.conditions = {QStringLiteral("zt = :zt")};
        d.conditionParams.insert(QStringLiteral("zt"), QString::fromUtf8(p.state));
    }
    d.columns = formColumns();
    d.dateFields = {QStringLiteral("KBLDRQ"), QStringLiteral("YWLDRQ"), QStringLiteral("JDRQ"), QStringLiteral("HGFXRQ"),
                    QStringLiteral("YJSHRQ"), QStringLiteral("JHSZRQ"), QStringLiteral("YSRQ"), QStringLiteral("HXRQ")};
    if (p.code == 55)
        d.commands = lists::fixedCommands("履约 邮件 WORD 备货 PDF 打印 编辑 查找", "新建");
    else if (p.code == 29 || p.code == 56)
        d.commands = lists::fixedCommands("履约 邮件 WORD 备货 PDF 打印 编辑 新建 查找");
    else
        d.commands = lists::fixedCommands("履约 邮件 WORD 备货 PDF 新建", "打印 编辑 查找");
    return d;
}

lists::DocumentKind formKind(const FormPage &p)
{
    lists::DocumentKind k;
    k.moduleCode = p.code;
    k.rightsItem = QStringLiteral("核销单管理");
    k.title = QStringLiteral("核销单");
    k.pages = {formPage(p)};
    if (p.code == 55) {
        k.newWithoutNumber = [](const lists::RecordRequest &r) {
            TfrmKongbai::run(r);
            return true;
        };
    } else if (p.code != 56 && p.code != 29) {
        k.editor = [](const lists::RecordRequest &r) { TfrmDataEdit::open(r); };
    }
    return k;
}

} // namespace

void installVerificationPages()
{
    for (const FormPage &p : kPages)
        lists::registerKind(formKind(p));
    // Edit on the tax-refund page (503): the refund of the row's document.
    installDeclarationPage();
    installSearchPage();
    lists::registerEditor(503, [](const lists::RecordRequest &r) { TfrmTuishui::open(r); });
}

} // namespace kv::shipping
