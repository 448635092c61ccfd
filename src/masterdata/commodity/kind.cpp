/*
 * Describes the commodity to the shared list, numbering, copying and printing code, and lists the
 * commands its editor offers. The command lists are plain data: each entry pairs an id from the
 * Command enum with its texts, shortcut and enabling rule. The registration fills one DocumentKind
 * with table names, defaults and callbacks, hands it over, and then registers the material picker
 * and the commodity view. The callbacks run later, when a record is created, opened, copied or
 * printed.
 */
#include "masterdata/commodity/kind.h"

#include "data/rules/commodityrules.h"
#include "lists/documentkind.h"
#include "data/databusiness.h"
#include "masterdata/commodity/commodityedit.h"
#include "masterdata/commodity/commodityview.h"
#include "masterdata/commodity/commoditylogic.h"
#include "masterdata/commodity/datasheet.h"
#include "masterdata/commodity/materiallist.h"

namespace kv::commodity {

// The entries appear in the order given here, and separatorBefore starts a new group. Save is set
// to Always, so the read-only state alone does not disable it through this list.
QList<forms::CommandSpec> toolBarCommands()
{
    using forms::CommandUse;
    auto id = [](Command c) { return int(c); };
    // Navigation, lock and unlock are enabled as the editor finds the list and the record;
    // copying and the outputs check their rights themselves and work on a read-only record.
    return {
        {.id = id(Command::First), .caption = QStringLiteral("第一条记录"), .use = CommandUse::Always},
        {.id = id(Command::Prior), .caption = QStringLiteral("前一条记录"), .use = CommandUse::Always},
        {.id = id(Command::Next), .caption = QStringLiteral("下一条记录"), .use = CommandUse::Always},
        {.id = id(Command::Last), .caption = QStringLiteral("最后一条记录"), .use = CommandUse::Always},
        {.id = id(Command::Save), .caption = QStringLiteral("存盘"), .toolTip = QStringLiteral("保存"), .shortcut = QKeySequence::Save,
         .use = CommandUse::Always, .separatorBefore = true},
        {.id = id(Command::Lock), .caption = QStringLiteral("锁定资料"), .use = CommandUse::Always},
        {.id = id(Command::Unlock), .caption = QStringLiteral("解除锁定"), .use = CommandUse::Always},
        {.id = id(Command::Delete), .caption = QStringLiteral("删除当前资料"), .use = CommandUse::Writable},
        {.id = id(Command::Copy), .caption = QStringLiteral("转抄资料"), .use = CommandUse::Always},
        {.id = id(Command::Print), .caption = QStringLiteral("打印"), .use = CommandUse::Always, .separatorBefore = true},
        {.id = id(Command::TemplateDesign), .caption = QStringLiteral("修改模板"), .use = CommandUse::Always},
        {.id = id(Command::Email), .caption = QStringLiteral("发送电子邮件"), .use = CommandUse::Always},
        {.id = id(Command::Word), .caption = QStringLiteral("保存为WORD格式"), .use = CommandUse::Always},
        {.id = id(Command::Pdf), .caption = QStringLiteral("输出为PDF文件"), .use = CommandUse::Always},
        {.id = id(Command::Close), .caption = QStringLiteral("关闭"), .use = CommandUse::Always, .separatorBefore = true},
    };
}

// Both commands change tier rows, so they are Writable and go off with a read-only record. Their
// ids come from the same enum as the tool bar's, so the lists cannot clash as long as the enum
// values differ.
QList<forms::CommandSpec> tierCommands()
{
    return {
        {.id = int(Command::AddTier), .caption = QStringLiteral("增加一行"), .use = forms::CommandUse::Writable},
        {.id = int(Command::DeleteTier), .caption = QStringLiteral("删除一行"), .use = forms::CommandUse::Writable},
    };
}

QList<forms::CommandSpec> costCommands()
{
    using forms::CommandUse;
    // Printing only reads the cost figures and stays available on a read-only record; the other
    // three change the record and need it writable.
    return {
        {.id = int(Command::AddMaterial), .caption = QStringLiteral("增加一行材料"), .shortcut = QKeySequence(QStringLiteral("Ctrl+A")),
         .use = CommandUse::Writable},
        {.id = int(Command::DeleteMaterial), .caption = QStringLiteral("删除一行材料"), .shortcut = QKeySequence(QStringLiteral("Ctrl+L")),
         .use = CommandUse::Writable},
        {.id = int(Command::CostPrice), .caption = QStringLiteral("计算价格"), .use = CommandUse::Writable},
        {.id = int(Command::CostPrint), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印成本核算"), .use = CommandUse::Always},
    };
}

// Only stores settings and callbacks. The database connection is asked for inside the print
// callback, not here, so installing the kind runs no query of its own.
void installCommodityKind()
{
    lists::DocumentKind k;
    k.moduleCode = 1;
    // One text serves as both the rights item and the title. Changing it to reword the title would
    // also change the name under which the rights are looked up.
    k.rightsItem = k.title = QStringLiteral("商品资料");
    k.record.rule = QStringLiteral("商品资料编码规则");
    k.record.label = QStringLiteral("请输入商品编号:");
    k.record.proposes = true;
    // The table and key column are named again in the copy settings below and in the SQL of the
    // data sheet, so a rename has to be made in all of them.
    k.record.table = QStringLiteral("commodity");
    k.record.keyColumn = QStringLiteral("bianhao");
    // Fills the starting values of a new commodity. Constants, the company of the context and
    // today's date are set first, then the category taken from the catalogue.
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("curency", "USD");
        d.put("company_id", d.companyId());
        d.text("metric", "公制");
        d.put("prcsize", 2);
        d.put("c20", 26);
        d.put("c40", 55);
        d.put("c40hq", 65);
        d.put("c20wt", 17);
        d.put("c40wt", 20);
        d.put("c40hqwt", 26);
        d.put("wdate", d.today());
        d.seq();
        // The category levels of the catalogue node chosen on the page, top level first.
        static const char *const levels[] = {"category", "category1", "category2", "category3"};
        // The path may be shorter or longer than the four columns. A node two levels deep fills
        // category and category1 and leaves the other two alone; a fifth level is ignored, which
        // keeps the index inside levels.
        for (int i = 0; i < d.in.ctx.commodityCategory.size() && i < 4; ++i)
            d.put(levels[i], d.in.ctx.commodityCategory[i]);
    };
    // The second dataset is left unnamed because the commodity's field rules work on the header
    // and the context alone.
    k.record.installRules = [](Dataset &header, Dataset &, const rules::RuleContext &ctx) {
        rules::installCommodityRules(header, ctx);
    };
    // A copy takes the materials, the pictures (not the technical standard) and the cost rows.
    k.record.copy = {.table = QStringLiteral("commodity"), .keyColumn = QStringLiteral("bianhao"),
                     .omit = copying::columnNames("bianma thisyear zt updatedate laiyuan"), .today = {QStringLiteral("wdate")},
                     .satellites = {{.table = QStringLiteral("goods"), .recordColumn = QStringLiteral("bianhao")},
                                    {.table = QStringLiteral("photo"), .recordColumn = QStringLiteral("bianhao"), .omit = {QStringLiteral("tech")}},
                                    {.table = QStringLiteral("goodscost"), .recordColumn = QStringLiteral("bianhao")}},
                     .sourceCaption = QStringLiteral("原编号"), .targetCaption = QStringLiteral("新编号"),
                     .takenText = QStringLiteral("编号重复，请更换。")};
    // Edit and a double click: modal on the current commodity; the number dialog: modeless on
    // the new one. The editor loads the commodity after an open one has settled its edits.
    k.editor = [](const lists::RecordRequest &r) { TfrmCommodityEdit::open(r.parent, r.key, r.list, !r.newRecord); };
    k.editorLoads = true;
    // The picture browser of the commodity page shows the five pictures of its current row.
    k.pictures = [] { return pictures::commodityPageSource(); };
    k.fivePictures = true;
    // The data sheet prints through the print hub with its own data.
    k.print.caption = QStringLiteral("商品资料:");
    // Own goes together with the fill callback below, which supplies the rows under the dataset
    // names the template refers to.
    k.print.data = lists::PrintData::Own;
    // A single template entry serves whatever layout is asked for.
    k.print.templates = {{.layout = lists::TemplateRow::AnyLayout, .file = QStringLiteral("datasheet.xml")}};
    k.print.mailSubject = QStringLiteral("DATASHEET");
    // The connection is fetched at each print instead of being captured at installation, so the
    // callback uses the one that is current at that moment.
    k.print.fill = [](const lists::PrintRequest &r, lists::ReportLinks *links, QString *error) {
        return fillDataSheet(dtmdlBusiness->connection(), r, links, error);
    };
    // The kind is moved away here, so every setting has to be made above this line; k must not be
    // used afterwards.
    lists::registerKind(std::move(k));
    // The picker is found by this text, so callers have to use exactly the same name. The options
    // map is ignored, and the call returns only when the dialog has closed.
    forms::registerPicker(QStringLiteral("TfrmMaterial"), [](QWidget *parent, forms::PickTargetPtr target, const QVariantMap &) {
        TfrmMaterial::pick(parent, std::move(target));
    });
    installCommodityView();
}

} // namespace kv::commodity
