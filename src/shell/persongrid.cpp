/*
 * Supplies the column lists, calculated fields and grid setup for showing persons. The column
 * lists are parsed once from compact text and go through PersonGridOptions into makePersonGrid,
 * which adds the editing rules field by field. The pwstate column shows a value that
 * installPersonFields computes, so that call has to precede opening the dataset.
 */
#include "shell/persongrid.h"

#include "data/engine/dataset.h"
#include "data/levels.h"
#include "forms/linegrid.h"
#include "shell/userlogic.h"

#include <QInputDialog>

namespace kv {

namespace {


// Splits each entry at its first colon: "bjsp:审批权|报价" gives field bjsp and caption 审批权|报价. Blanks
// separate entries, so no caption may contain one.
std::vector<PersonColumn> columnsFrom(const char *spec)
{
    // "field:caption" separated by blanks; a caption may be "band|title".
    std::vector<PersonColumn> out;
    for (const QString &c : QString::fromUtf8(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back({c.section(QLatin1Char(':'), 0, 0), c.section(QLatin1Char(':'), 1)});
    return out;
}

} // namespace

const std::vector<PersonColumn> &personColumns()
{
    // The adjacent literals join into one string, so each line but the last must end in a blank.
    // Without it the last entry of one line and the first of the next would merge into a single
    // column.
    static const std::vector<PersonColumn> cols = columnsFrom(
        "person_id:编号 name:姓名 name_c:中文姓名 depart:部门 zhiwu:职务 "
        "bjsp:审批权|报价 xjsp:审批权|询价 sp:审批权|出口合同 ghsp:审批权|购货合同 jksp:审批权|进口合同 "
        "xssp:审批权|销售合同 wtsp:审批权|加工合同 fksp:审批权|用款单 dzsp:审批权|单证 ypsp:审批权|寄样管理 "
        "cksh:审核权|出口合同 ghsh:审核权|购货合同 jksh:审核权|进口合同 xssh:审核权|销售合同 wtsh:审核权|加工合同 "
        "updt:更新商品资料 updateprice:更新商品价格 caigou:显示采购信息 xiaoshou:显示销售信息 yingkui:显示盈亏 "
        "showjhamt:显示结汇金额 bCode:代码维护 "
        "mrtj:统计图表|默认 ywtj:统计图表|业务 dztj:统计图表|单证 yxtj:统计图表|营销 cptj:统计图表|产品 "
        "custtj:统计图表|客户 suptj:统计图表|供应商 cpcjtj:统计图表|产品成交 pwstate:密码 pwfails:密码错误次数 idno:身份证号码");
    return cols;
}

// Compared with personColumns this leaves out ypsp, updateprice, the chart flags and pwfails. The
// two lists are separate, so a new flag has to be added to each one that should show it.
const std::vector<PersonColumn> &ownRightsColumns()
{
    static const std::vector<PersonColumn> cols = columnsFrom(
        "person_id:编号 name:姓名 name_c:中文姓名 depart:部门 zhiwu:职务 "
        "bjsp:审批权|报价 xjsp:审批权|询价 sp:审批权|出口合同 ghsp:审批权|购货合同 jksp:审批权|进口合同 "
        "xssp:审批权|销售合同 wtsp:审批权|加工合同 fksp:审批权|用款单 dzsp:审批权|单证 "
        "cksh:审核权|出口合同 ghsh:审核权|购货合同 jksh:审核权|进口合同 xssh:审核权|销售合同 wtsh:审核权|加工合同 "
        "updt:更新商品资料 caigou:显示采购信息 xiaoshou:显示销售信息 yingkui:显示盈亏 showjhamt:显示结汇金额 "
        "bCode:代码维护 pwstate:密码 idno:身份证号码");
    return cols;
}

// The rule keeps its own copy of `pending`, so whatever that function refers to must live as long
// as the dataset. A waiting password wins over the stored state; otherwise a non-empty pwhash
// gives 初始密码 or 已设置 depending on mustchange, and an empty one leaves the text blank.
void installPersonFields(Dataset &persons, std::function<bool(const QString &personId)> pending)
{
    persons.addCalculatedField(QStringLiteral("permit"), FieldType::Integer);
    persons.addCalculatedField(QStringLiteral("pwstate"), FieldType::String);
    persons.setCalcRule([pending](Dataset &d) {
        d.setCalc(QStringLiteral("permit"), personLevel(d.str(QStringLiteral("zhiwu"))));
        QString state;
        if (pending && pending(d.str(QStringLiteral("person_id"))))
            state = QStringLiteral("已设置（待保存）");
        else if (!d.str(QStringLiteral("pwhash")).isEmpty())
            state = d.flag(QStringLiteral("mustchange")) ? QStringLiteral("初始密码") : QStringLiteral("已设置");
        d.setCalc(QStringLiteral("pwstate"), state);
    });
}

forms::LineGrid *makePersonGrid(QWidget *parent, Dataset *persons, const PersonGridOptions &options)
{
    auto *grid = new forms::LineGrid(parent);
    grid->setObjectName(QStringLiteral("dxDBGrid1"));
    grid->setAccessibleCaption(QStringLiteral("人员"));
    QList<forms::LineColumn> cols;
    for (const PersonColumn &c : options.columns) {
        forms::LineColumn col;
        col.field = c.field;
        col.caption = c.caption;
        col.hidden = options.hiddenFields.contains(c.field);
        // Numbers come from the add dialog; passwords from their own dialog.
        // The count of wrong passwords is cleared with its own command.
        col.readOnly = c.field == QStringLiteral("person_id") || c.field == QStringLiteral("pwstate")
            || c.field == QStringLiteral("pwfails");
        if (c.field == QStringLiteral("zhiwu"))
            col.pickList = users::positions();
        if (c.field == QStringLiteral("depart") && options.departs && !options.readOnly) {
            Dataset *departs = options.departs;
            // Captures the pointers by value and not `options`, a reference that may be gone when
            // the button is pressed. Both datasets must outlive the grid's use of them.
            col.onButton = [grid, persons, departs](int row) {
                QStringList names, ids;
                const int idIdx = departs->fieldIndex(QStringLiteral("depart_id")), nameIdx = departs->fieldIndex(QStringLiteral("depart"));
                // ids and names are filled in step, so a position in one is valid in the other.
                for (int r = 0; r < departs->recordCount(); ++r) {
                    ids << departs->valueAt(r, idIdx).toString().trimmed();
                    names << departs->valueAt(r, nameIdx).toString().trimmed();
                }
                // setValue writes to the current record, so the dataset must first stand on the
                // clicked row.
                if (!persons->moveTo(row) || names.isEmpty())
                    return;
                bool ok = false;
                // A person whose department is not found starts at the first entry, as indexOf
                // gives -1 and qMax turns it into 0.
                const int cur = qMax(0, ids.indexOf(persons->str(QStringLiteral("depart_id"))));
                const QString chosen = QInputDialog::getItem(grid, QStringLiteral("部门"), QStringLiteral("部门"), names, cur, false, &ok);
                // Stores the id, not the name shown; `depart` is only a lookup field. Cancelling
                // changes nothing.
                if (ok && names.indexOf(chosen) >= 0)
                    persons->setValue(QStringLiteral("depart_id"), ids.at(names.indexOf(chosen)));
            };
        }
        cols << col;
    }
    grid->setColumns(persons, cols);
    // Relies on both column lists starting with person_id and name.
    grid->setFrozenColumns(2);
    grid->setReadOnly(options.readOnly);
    return grid;
}

} // namespace kv
