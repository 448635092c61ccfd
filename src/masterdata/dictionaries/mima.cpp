/*
 * Edits the characters that stand for the digits of a coded price, together with two switches of
 * the settings row, and writes both tables as one unit. The grid and the bound check boxes work on
 * the two datasets while the dialog is open. Every way of closing goes through done, which calls
 * save, which commits the grid's open cell and then runs saveCodedPriceSettings. A failed write
 * stops the closing.
 */
#include "masterdata/dictionaries/mima.h"
#include "data/engine/datasetutil.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/fieldbinder.h"
#include "data/engine/writegroup.h"
#include "forms/messages.h"
#include "forms/linegrid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {



} // namespace

bool saveCodedPriceSettings(Dataset &mima, Dataset &mimaSet, DbError *err)
{
    // Both updates run in one group on the database of `mima`, so a failure in the second also
    // takes back the first.
    return writeTogether(mima.db(),
                         {{QStringLiteral("mima"), [&mima](DbError *e) { return mima.updateBatch(e); }},
                          {QStringLiteral("mimaset"), [&mimaSet](DbError *e) { return mimaSet.updateBatch(e); }}},
                         nullptr, err);
}

TfrmMima::TfrmMima(Dataset *mima, Dataset *mimaSet, QWidget *parent) : QDialog(parent), mima_(mima), mimaSet_(mimaSet)
{
    setObjectName(QStringLiteral("TfrmMima"));
    setWindowTitle(QStringLiteral("设置价格编码"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(360, 460);
    readAgain(mima_);
    readAgain(mimaSet_);
    if (mima_) {
        // The dataset gets the same two captions as the grid columns below; change them together.
        mima_->setFieldCaption(QStringLiteral("digit"), QStringLiteral("数字"));
        mima_->setFieldCaption(QStringLiteral("zimu"), QStringLiteral("字符"));
    }
    auto *lay = new QVBoxLayout(this);
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    // The digit column is the fixed key of a row, so only the character beside it can be typed.
    grid_->setColumns(mima_, {{.field = QStringLiteral("digit"), .caption = QStringLiteral("数字"), .width = 80, .readOnly = true},
                              {.field = QStringLiteral("zimu"), .caption = QStringLiteral("字符"), .width = 120}});
    grid_->setAccessibleCaption(QStringLiteral("价格编码"));
    lay->addWidget(grid_, 1);
    beforeBox = new QCheckBox(QStringLiteral("价格前增加4字符"), this);
    afterBox = new QCheckBox(QStringLiteral("价格后增加4字符"), this);
    beforeBox->setObjectName(QStringLiteral("ck1"));
    afterBox->setObjectName(QStringLiteral("ck2"));
    lay->addWidget(beforeBox);
    lay->addWidget(afterBox);
    // Without a settings dataset the boxes still appear but are bound to nothing. The binder is a
    // child of the dialog and lives as long as the boxes do.
    if (mimaSet_) {
        auto *binder = new FieldBinder(mimaSet_, this);
        binder->bind(beforeBox, QStringLiteral("ck1"));
        binder->bind(afterBox, QStringLiteral("ck2"));
    }
    okButton = new QPushButton(QStringLiteral("确定"), this);
    // As an auto-default button it would be pressed by Enter, and Enter typed while filling the
    // grid would close the dialog.
    okButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    lay->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmMima::save()
{
    // With either dataset absent nothing is written, and the answer is true so that the dialog can
    // still close.
    if (!mima_ || !mimaSet_)
        return true;
    // A character still in the cell editor is not in the dataset yet; without this step the last
    // one typed would be left out of the write.
    grid_->commitEdit();
    DbError err;
    if (!saveCodedPriceSettings(*mima_, *mimaSet_, &err)) {
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
        return false;
    }
    return true;
}

void TfrmMima::done(int result)
{
    // accept, reject, Esc and the close box all end here, so each of them saves and none discards.
    // Returning before QDialog::done keeps the dialog open.
    if (!save())
        return;
    QDialog::done(result);
}

void TfrmMima::open(QWidget *parent)
{
    // Before the main data module exists there is nothing to edit, and the call does nothing.
    if (!dtmdlBusiness)
        return;
    TfrmMima w(dtmdlBusiness->dataset(QStringLiteral("adodtstMima")), dtmdlBusiness->dataset(QStringLiteral("adodtstMimaSet")),
               parent);
    w.exec();
}

} // namespace kv

#include "moc_mima.cpp"
