/*
 * Builds a read-only dialog around a single catalogue row. The constructor does all the work in
 * order: it sets up and opens the dataset, describes the fields, lets forms::Form build the page
 * on that dataset, and then reads the picture separately. A read that fails or finds nothing does
 * not stop it: the reason goes into error_ and is shown below the page. showCard is the usual way
 * in and leaves the card to free itself.
 */
#include "linesources/commoditycard.h"

#include "data/engine/dataset.h"
#include "forms/form.h"
#include "lists/picturesource.h"
#include "platform/picture/pictureview.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {


// The commodity with the names that the card shows beside its codes.
const char *kCardQuery =
    "select a.*, co.name_c as company_name, b.brief as buyer_brief, b.customer as buyer_name,"
    " s.brief as supplier_brief, s.customer as supplier_name, g.unit_c as unit_c, k.package_c as package_c"
    " from commodity a"
    " left outer join company co on co.company_id=a.company_id"
    " left outer join customer b on b.cust_id=a.buyer_id"
    " left outer join customer s on s.cust_id=a.cust_id"
    " left outer join gunit g on g.unit_e=a.unit"
    " left outer join package k on k.package_e=a.packunit"
    " where a.bianhao=:bianhao";

// Blank parts are left out together with their separator, so a code without a name shows no
// trailing gap: "CTN" and "" give "CTN", while "CTN" and "Carton" give "CTN  Carton".
QString joined(const QStringList &parts, const QString &separator = QStringLiteral("  "))
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

// Null becomes an empty text and not "0", so a measure that was never entered stays apart from a
// real zero. The 'g' format drops trailing zeros: 30.50 reads "30.5".
QString number(const Dataset &d, const char *field)
{
    return d.isNull(QString::fromUtf8(field)) ? QString() : QString::number(d.num(QString::fromUtf8(field)), 'g', 12);
}

} // namespace

// The row is read once, here; the card does not refresh itself if the commodity changes while it
// is open.
TfrmCommdata::TfrmCommdata(const Db &db, const QString &bianhao, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCommdata"));
    setWindowTitle(QStringLiteral("产品资料"));
    // Done before the window is first shown, because changing the flags of a visible widget hides
    // it.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    commodity_ = new Dataset(db, QStringLiteral("adodtstCommodity"), this);
    commodity_->setReadOnly(true);
    commodity_->setSql(QString::fromUtf8(kCardQuery));
    commodity_->setParam(QStringLiteral("bianhao"), bianhao.trimmed());
    // These names tie three places together: this declaration, the rule below that fills them, and
    // the field list further down. Rename one in all three.
    for (const char *f : {"公司", "客户", "供货商", "外箱", "单位", "尺码"})
        commodity_->addCalculatedField(QString::fromUtf8(f), FieldType::String);
    // The rule works on the dataset passed to it and captures nothing, so it does not depend on
    // the card. Buyer and supplier both come from the customer table, joined by buyer_id and by
    // cust_id.
    commodity_->setCalcRule([](Dataset &d) {
        d.setCalc(QStringLiteral("公司"), d.str(QStringLiteral("company_name")));
        d.setCalc(QStringLiteral("客户"), joined({d.str(QStringLiteral("buyer_brief")), d.str(QStringLiteral("buyer_name"))}));
        d.setCalc(QStringLiteral("供货商"), joined({d.str(QStringLiteral("supplier_brief")), d.str(QStringLiteral("supplier_name"))}));
        d.setCalc(QStringLiteral("外箱"), joined({d.str(QStringLiteral("packunit")), d.str(QStringLiteral("package_c"))}));
        d.setCalc(QStringLiteral("单位"), joined({d.str(QStringLiteral("unit")), d.str(QStringLiteral("unit_c"))}));
        const QStringList size = {number(d, "length"), number(d, "width"), number(d, "height")};
        // With no measure at all the field stays empty. Otherwise both X are kept, so that a gap
        // shows which side is missing: 40, 30 and null give "40X30X", and 40, null and 25 give
        // "40XX25".
        d.setCalc(QStringLiteral("尺码"), size.join(QString()).isEmpty() ? QString() : size.join(QStringLiteral("X")));
    });
    DbError err;
    // A failed open and an empty result are told apart here, since only the first fills err.
    // Either way the form is still built, and the text is shown under it.
    if (!commodity_->open(&err))
        error_ = err.message + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause);
    else if (commodity_->isEmpty())
        error_ = QStringLiteral("商品“%1”已不在商品资料中。").arg(bianhao.trimmed());

    using forms::Control;
    using forms::FieldSpec;
    // The base of every field on the card: num, memo and the date start from it and change only
    // the control or span, so they are read-only as well.
    auto text = [](const char *caption, const char *field, const char *tip = "") {
        FieldSpec f;
        f.caption = QString::fromUtf8(caption);
        f.field = QString::fromUtf8(field);
        f.readOnly = forms::Always;
        f.toolTip = QString::fromUtf8(tip);
        return f;
    };
    auto num = [&](const char *caption, const char *field, const char *tip = "") {
        FieldSpec f = text(caption, field, tip);
        f.control = Control::Number;
        return f;
    };
    auto memo = [&](const char *caption, const char *field) {
        FieldSpec f = text(caption, field);
        f.control = Control::Memo;
        f.span = 3;
        return f;
    };
    FieldSpec date = text("建档日期", "wdate");
    date.control = Control::Date;
    // The Chinese field names are the calculated fields declared above; the others are columns
    // that the query takes from commodity through a.*.
    const QList<FieldSpec> fields = {
        text("归档公司", "公司"),
        text("所属客户", "客户"),
        date,
        text("公司货号", "bianhao"),
        text("HS  编码", "hscode"),
        text("商品类别", "category"),
        text("客户货号", "khitem"),
        text("工厂货号", "gcitem"),
        text("度量制度", "metric"),
        text("中文名称", "description_c"),
        text("英文名称", "commodity"),
        text("公    司\n条 形 码", "codebar1"),
        text("客    户\n条 形 码", "codebar2"),
        memo("英文品名\n描    述", "description"),
        memo("中文品名\n描    述", "commodity_c"),
        text("颜    色", "color"),
        text("包装描述", "package"),
        text("外箱", "外箱"),
        num("每箱毛重", "grsctn"),
        num("每箱净重", "netctn"),
        text("外箱尺码(长宽高)", "尺码"),
        num("内盒数量", "inner", "每个内包装数量"),
        num("每箱内盒", "outer", "每个外箱所装内包装盒数"),
        num("每箱数量", "qtyctn", "每箱数量=每盒数量X每箱盒数"),
        text("单  位", "单位"),
        num("最小订单数", "mod"),
        text("集 装 箱装 箱 数", "cnterqty"),
        num("增值税率\n(%)", "addtaxrate"),
        num("退税率\n(%)", "taxrate"),
        num("工厂价格", "rmbprice"),
        num("汇  率", "rate", "1美元折人民币"),
        num("出口单价\n(USD)", "usdprice"),
        num("单价小数位数", "prcsize"),
        text("供 货 商", "供货商"),
        text("图片路径", "photofile"),
    };

    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    auto *pageLayout = new QHBoxLayout(page);
    form_ = new forms::Form(commodity_, this);
    // The last argument is the layout's stretch: with the 2 given to the picture column, the
    // fields take three fifths of the spare width.
    pageLayout->addWidget(form_->build(fields, 2, page), 3);
    auto *pictureBox = new QVBoxLayout;
    auto *pictureLabel = new QLabel(QStringLiteral("产品图片"), page);
    picture_ = new picture::PicturePane(page);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setAccessibleName(QStringLiteral("产品图片"));
    picture_->setMinimumSize(240, 240);
    pictureBox->addWidget(pictureLabel);
    pictureBox->addWidget(picture_, 1);
    pageLayout->addLayout(pictureBox, 2);
    pages->addTab(page, QStringLiteral("详细资料"));
    layout->addWidget(pages, 1);
    // The label exists only after a failed or empty read, so finding a child named "loadError"
    // already means that something went wrong.
    if (!error_.isEmpty()) {
        auto *problem = new QLabel(error_, this);
        problem->setObjectName(QStringLiteral("loadError"));
        problem->setWordWrap(true);
        layout->addWidget(problem);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // A Close button has the reject role, so the box emits rejected for it and not accepted.
    // reject also deletes the card when WA_DeleteOnClose is set.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The main picture (a commodity without one shows an empty box).
    if (commodity_->isOpen() && !commodity_->isEmpty()) {
        // A picture read that returns nothing leaves the pane as it was built and does not touch
        // error_, which speaks of the commodity row alone.
        if (const auto row = pictures::readPictureRow(db, pictures::PictureTable::Catalogue, bianhao))
            picture_->setPicture(row->pictures[0]);
    }
    resize(900, 620);
}

// The card is on the heap because open returns at once, while the window is still showing. The
// caller must not delete it, and the returned pointer is valid only until the user closes the
// card; hold it in a QPointer if it is needed longer.
TfrmCommdata *TfrmCommdata::showCard(QWidget *parent, const Db &db, const QString &bianhao)
{
    auto *card = new TfrmCommdata(db, bianhao, parent);
    card->setAttribute(Qt::WA_DeleteOnClose);
    card->open();
    return card;
}

} // namespace kv::linesources

#include "moc_commoditycard.cpp"
