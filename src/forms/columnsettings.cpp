/*
 * Turns compact key lists into per-column visibility, stored in an INI file, shown as ticks in a
 * dialog and applied to a grid. Keys, flags and dialog rows are parallel lists matched by index,
 * so their order must stay the same from reading to writing. ColumnSettings carries the keys and
 * flags between the steps: read() fills the flags, apply() pushes them to the grid, and the dialog
 * edits a copy that runColumnDialog() takes back after the file has been written.
 */
#include "forms/columnsettings.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "platform/ini/gbkini.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::forms {

namespace {

// "key=column" pairs, one per column in the dialog's order; "!" before a key: hidden by default.
ColumnKeys keyList(std::initializer_list<const char *> pairs)
{
    ColumnKeys out;
    for (const char *p : pairs) {
        QString text = QString::fromUtf8(p);
        ColumnKey k;
        // The mark is removed before the split so that it never becomes part of the key:
        // "!颜色=color" gives key 颜色, column color, hidden by default.
        if (text.startsWith(QLatin1Char('!'))) {
            k.shown = false;
            text.remove(0, 1);
        }
        k.key = text.section(QLatin1Char('='), 0, 0);
        k.column = text.section(QLatin1Char('='), 1);
        // A pair without "=" governs a column named like the key itself: "报关金额" gives both key and
        // column 报关金额.
        if (k.column.isEmpty())
            k.column = k.key;
        out << k;
    }
    return out;
}

} // namespace

const ColumnKeys &quotationColumnKeys()
{
    // Built once on the first call; the returned reference stays valid until the program ends.
    static const ColumnKeys keys = keyList({
        "序号=item", "公司货号=gsitem", "客户货号=khitem", "起订数量=MOD", "单位=unit_e", "HS编码=hscode", "英文商品名称=commodity",
        "英文品名描述=description", "中文商品名称=description_c", "中文品名描述=commodity_c", "出口单价=unitprice", "采购单价=gcprice",
        "报价单位=punit", "箱数=packnum", "包装=package_e", "金额=amount", "颜色=color", "包装描述=package", "内盒数量=inner",
        "每箱内盒=outer", "每箱数量=qtyctn", "毛重=grsctn", "净重=netctn", "长=length", "宽=width", "高=height", "体积=meas",
        "毛重小计=gross", "净重小计=net", "体积小计=meas1", "备注=remark"});
    return keys;
}

// Covers the quotation's columns except hscode and gcprice, and unitprice goes by the key 单价 here
// instead of 出口单价.
const ColumnKeys &inquiryColumnKeys()
{
    static const ColumnKeys keys = keyList({
        "序号=item", "公司货号=gsitem", "客户货号=khitem", "英文商品名称=commodity", "英文品名描述=description",
        "中文商品名称=description_c", "中文品名描述=commodity_c", "单价=unitprice", "报价单位=punit", "单位=unit_e", "起订数量=MOD",
        "箱数=packnum", "包装=package_e", "金额=amount", "颜色=color", "包装描述=package", "内盒数量=inner", "每箱内盒=outer",
        "每箱数量=qtyctn", "毛重=grsctn", "净重=netctn", "长=length", "宽=width", "高=height", "体积=meas", "毛重小计=gross",
        "净重小计=net", "体积小计=meas1", "备注=remark"});
    return keys;
}

// The same key can govern another column than in the quotation list: 体积 is measctn here and meas
// there, while 体积小计 is meas here and meas1 there. Check the column, not just the caption, when
// copying entries between lists.
const ColumnKeys &contractColumnKeys()
{
    static const ColumnKeys keys = keyList({
        "序号=item", "公司货号=gsitem", "客户货号=khitem", "工厂货号=gcitem", "HS编码=hscode", "客户订单=order_id",
        "英文商品名称=commodity", "英文品名描述=description", "中文商品名称=description_c", "中文品名描述=commodity_c", "颜色=color",
        "数量=quantity", "单位=unit_e", "!预计采购单价=yjcgdj", "购货合同单价=gcprice", "出口单价=unitprice",
        "折扣单价=discountPrice", "金额=amount", "报关单价", "报关金额", "报价单位=punit", "包装描述=package", "内盒数量=inner",
        "每箱内盒=outer", "每箱数量=qtyctn", "件数=packnum", "包装单位=package_e", "长=length", "宽=width", "高=height",
        "体积=measctn", "毛重=grsctn", "净重=netctn", "体积小计=meas", "毛重小计=gross", "净重小计=net", "公司条形码=codebar1",
        "客户条形码=codebar2", "交货日期=delivery", "制作要求"});
    return keys;
}

// Here 单价 governs unitprice and 出口单价 governs ckprice, whereas in the contract list 出口单价 governs
// unitprice.
const ColumnKeys &purchaseColumnKeys()
{
    static const ColumnKeys keys = keyList({
        "序号=item", "公司货号=gsitem", "工厂货号=gcitem", "客户货号=khitem", "订单号=order_id", "HS编码=hscode",
        "中文商品名称=description_c", "中文品名描述=commodity_c", "英文商品名称=commodity", "英文品名描述=description", "颜色=color",
        "数量=quantity", "单位=unit_c", "出口单价=ckprice", "汇率=rate", "!出口金额=ckamt", "单价=unitprice", "报价单位=punit",
        "金额=amount", "包装描述=package", "内盒数量=inner", "每箱内盒=outer", "每箱数量=qtyctn", "件数=packnum",
        "包装单位=package_c", "长=length", "宽=width", "高=height", "体积=measctn", "毛重=grsctn", "净重=netctn", "体积小计=meas",
        "毛重小计=gross", "净重小计=net", "唛头=shipmark", "条形码=codebar2", "交货日期=delivery", "制作要求"});
    return keys;
}

const ColumnKeys &documentColumnKeys()
{
    static const ColumnKeys keys = keyList({
        "序号=item", "公司货号=gsitem", "客户货号", "英文商品名称=commodity", "英文品名描述=description", "!颜色=color",
        "HS编码=hscode", "中文报关品名=description_c", "英文报关品名", "中文品名描述", "开票中文品名=commodity_c", "报关数量",
        "数量系数=pcrate", "折只数=pcs", "出货数量=quantity", "单位=unit_e", "中文单位=unit1", "报价单位=punit", "报关单价=bg_price",
        "报关金额", "结汇单价=unitprice", "结汇金额=amount", "件数=packnum", "包装=package_e", "每箱数量=qtyctn", "毛重=grsctn",
        "净重=netctn", "长=length", "宽=width", "高=height", "直径=diameter", "毛重小计=gross", "净重小计=net", "体积小计=meas",
        "箱号=ctnno", "配色配码", "自定箱单", "出口合同=order_id", "供货厂商", "购货合同=ps_id", "客户订单", "分单号", "客户条形码"});
    return keys;
}

// Not a plain subset of documentColumnKeys(): 中文单位, for one, governs unit_c here and unit1 there,
// so neither list can stand in for the other.
const ColumnKeys &documentViewColumnKeys()
{
    static const ColumnKeys keys = keyList({
        "序号=item", "公司货号=gsitem", "客户货号", "英文商品名称=commodity", "英文品名描述=description", "HS编码=hscode",
        "中文品名=description_c", "开票中文品名=commodity_c", "数量=quantity", "单位=unit_e", "中文单位=unit_c", "报关单位=punit",
        "报关单价=bg_price", "报关金额", "结汇单价=unitprice", "结汇金额=amount", "件数=packnum", "包装=package_e",
        "每箱数量=qtyctn", "毛重=grsctn", "净重=netctn", "长=length", "宽=width", "高=height", "直径=diameter", "毛重小计=gross",
        "净重小计=net", "体积小计=meas", "箱号=ctnno", "配色配码", "自定箱单", "出口合同=order_id"});
    return keys;
}

QString columnSettingsFile()
{
    return QDir(installFolder()).filePath(QStringLiteral("config.ini"));
}

// The result has exactly one flag per key, in key order, whatever the file holds.
QList<bool> readColumnSettings(const QString &file, const QString &section, const ColumnKeys &keys)
{
    ini::GbkIni ini;
    const bool loaded = ini.load(file); // a missing file: every default
    QList<bool> shown;
    shown.reserve(keys.size());
    for (const ColumnKey &k : keys) {
        // The optional keeps an absent value apart from a stored 0: 0 hides the column, 5 shows
        // it, and absence falls back to the key's default.
        const std::optional<int> v = loaded ? ini.intValue(section, k.key) : std::nullopt;
        shown << (v ? *v != 0 : k.shown);
    }
    return shown;
}

bool writeColumnSettings(const QString &file, const QString &section, const ColumnKeys &keys, const QList<bool> &shown,
                         QString *error)
{
    ini::GbkIni ini;
    QString why;
    // A file that exists but cannot be loaded stops the write; saving from an empty ini would lose
    // its other sections. A missing file is no error and starts from an empty ini.
    if (QFileInfo::exists(file) && !ini.load(file, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // When the flags are fewer than the keys, the remaining keys are left as the file has them.
    for (int i = 0; i < keys.size() && i < shown.size(); ++i)
        ini.setValue(section, keys.at(i).key, shown.at(i) ? QStringLiteral("1") : QStringLiteral("0"));
    if (!ini.save(file, &why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

// ---- one editor's settings ----------------------------------------------------------------------

QString ColumnSettings::file() const
{
    // An empty file_ is kept as it is and resolved on each call, so it keeps meaning the default
    // file.
    return file_.isEmpty() ? columnSettingsFile() : file_;
}

void ColumnSettings::read(const QString &section, const QString &file)
{
    section_ = section;
    // Must be set before the next step, because file() looks at file_. The parameter hides the
    // method of the same name, hence this->.
    file_ = file;
    shown_ = readColumnSettings(this->file(), section, keys_);
}

// Before the first read() there are no flags, so the loop does nothing and the grid keeps its
// columns.
void ColumnSettings::apply(LineGrid &grid) const
{
    // A key whose column this grid lacks is skipped, which lets one key list serve grids that
    // differ in columns.
    for (int i = 0; i < keys_.size() && i < shown_.size(); ++i)
        if (grid.columnIndex(keys_.at(i).column) >= 0)
            grid.setColumnVisible(keys_.at(i).column, shown_.at(i));
}

// ---- the dialog --------------------------------------------------------------------------------

TfrmCol::TfrmCol(const ColumnSettings &settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), settings_(settings)
{
    setObjectName(QStringLiteral("TfrmCol"));
    setWindowTitle(QStringLiteral("自定义列显示"));
    // Row r stands for key r; chosen() and the write depend on that.
    table = new QTableWidget(int(settings.keys().size()), 2, this);
    table->setObjectName(QStringLiteral("DBGridEh1"));
    table->setAccessibleName(QStringLiteral("自定义列显示"));
    table->setHorizontalHeaderLabels({QStringLiteral("列名"), QStringLiteral("显示")});
    table->verticalHeader()->setVisible(false);
    table->setColumnWidth(0, 150);
    table->setColumnWidth(1, 40);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops the text editors only; the ticks still react, as they depend on the item's
    // checkable flag.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < settings.keys().size(); ++r) {
        const QString key = settings.keys().at(r).key;
        auto *name = new QTableWidgetItem(key);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(r, 0, name);
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A key without a flag shows unticked, not with its default.
        tick->setCheckState(r < settings.shown().size() && settings.shown().at(r) ? Qt::Checked : Qt::Unchecked);
        // Screen readers name each tick by its column.
        tick->setData(Qt::AccessibleTextRole, QStringLiteral("显示 %1").arg(key));
        table->setItem(r, 1, tick);
    }
    // The two column widths, the frame on both sides and 20 more pixels: 210 plus twice the frame
    // width.
    table->setFixedWidth(150 + 40 + 2 * table->frameWidth() + 20);
    table->setMinimumHeight(360);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    // Otherwise the dialog could take it as its default button and Enter in the table would
    // confirm.
    okButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &TfrmCol::confirm);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(table);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    // The dialog follows its layout's size hint and cannot be resized by the user.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(table, okButton);
    // Starts on the first tick, so that the keyboard can toggle it at once; an empty key list has
    // no cell to go to.
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 1);
}

// Each row got its tick item in the constructor, so the item is used without a null check.
QList<bool> TfrmCol::chosen() const
{
    QList<bool> out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, 1)->checkState() == Qt::Checked);
    return out;
}

// A row outside the table has no item and is ignored. Only the tick changes; the file waits for
// confirm().
void TfrmCol::setChosen(int row, bool shown)
{
    if (QTableWidgetItem *tick = table->item(row, 1))
        tick->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
}

void TfrmCol::confirm()
{
    // With no section name there is nowhere to write, so the dialog just closes; runColumnDialog()
    // tests the same condition and then applies nothing.
    if (settings_.section().isEmpty()) {
        accept();
        return;
    }
    QString error;
    if (!writeColumnSettings(settings_.file(), settings_.section(), settings_.keys(), chosen(), &error)) {
        showMessage(this, QStringLiteral("自定义列显示"), error);
        return;
    }
    accept();
}

// The dialog holds its own copy of the settings, so cancelling leaves the opener's flags and grid
// untouched. On acceptance the file is already written, and only then do the settings and the grid
// follow.
bool runColumnDialog(QWidget *opener, ColumnSettings &settings, LineGrid &grid)
{
    TfrmCol dialog(settings, opener);
    if (dialog.exec() != QDialog::Accepted || settings.section().isEmpty())
        return false;
    settings.setShown(dialog.chosen());
    settings.apply(grid);
    return true;
}

} // namespace kv::forms

#include "moc_columnsettings.cpp"
