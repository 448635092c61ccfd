// The pages "查询统计" (29) and "核销报盘" (56) as the main window shows them: every form
// listed, whatever the period, and the page's dialog opened once it has loaded; the forms of a
// state chosen in "查询条件" replace the page's rows. Both databases.
//
// The forms: QK1 领用 taken 2026-06-15 (张三), QK2 交单 2026-06-15 (张三), QK3 领用 2026-07-15
// (李四), blank forms received in 2020 (outside the page period of the fixture).
#include "app/install.h"
#include "lists/listfixture.h"
#include "data/engine/dataset.h"
#include "lists/pagebase.h"
#include "shipping/verification/declarationout.h"
#include "shipping/verification/verificationsearch.h"
#include "support/modaldialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QtTest>

using namespace kv;

namespace {

bool seedForms(const Db &db)
{
    const auto form = [&db](const char *no, const char *state, const char *who, QDate taken) {
        return kvtest::insert(db, QStringLiteral("hxdb"),
                              {{"HXDBH", QString::fromUtf8(no)}, {"ZT", QString::fromUtf8(state)}, {"SALESMAN", QString::fromUtf8(who)},
                               {"DEPART", QStringLiteral("业务一部")}, {"YWLDRQ", QDateTime(taken, QTime(9, 0))},
                               {"KBLDRQ", QDateTime(QDate(2020, 1, 2), QTime(0, 0))}});
    };
    return form("QK1", "领用", "张三", QDate(2026, 6, 15)) && form("QK2", "交单", "张三", QDate(2026, 6, 15))
        && form("QK3", "领用", "李四", QDate(2026, 7, 15));
}

QStringList numbers(lists::GenericListPage *page)
{
    QStringList out;
    Dataset *ds = page->dataset();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, ds->fieldIndex(QStringLiteral("HXDBH"))).toString().trimmed();
    out.sort();
    return out;
}

void choose(QComboBox *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

} // namespace

#define FORMS_FIXTURE(var) KVLISTS_FIXTURE_OF(var, seedForms)

class TestVerificationPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds();
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        liststest::collectMessages(&messages_);
    }
    void cleanupTestCase()
    {
        liststest::current().reset();
        setMessageHooks({}, {});
    }

    void searchPage_data() { kvtest::addDbKinds(); }
    void searchPage()
    {
        FORMS_FIXTURE(f);
        QVERIFY(hasPage(QStringLiteral("查询统计")));
        std::unique_ptr<ListPage> made(createPage(QStringLiteral("查询统计"), f->host.get()));
        auto *page = dynamic_cast<lists::GenericListPage *>(made.get());
        QVERIFY(page);
        bool opened = false;
        QStringList before;
        // The dialog opens from the event loop once the load is done.
        page->load(liststest::context(QStringLiteral("查询统计"), ScopeAll, true));
        kvtest::whenModal<shipping::TfrmSearch>([&](shipping::TfrmSearch *d) {
            opened = true;
            before = numbers(page);
            choose(d->itemBox, QStringLiteral("领用"));
            d->fromEdit->setDate(QDate(2026, 6, 1));
            d->toEdit->setDate(QDate(2026, 6, 30));
            QTest::mouseClick(d->queryButton, Qt::LeftButton);
        });
        QTRY_VERIFY(opened);
        // Every form, the period of the page not applied; then the forms taken in June in 领用.
        QCOMPARE(before, QStringList({QStringLiteral("QK1"), QStringLiteral("QK2"), QStringLiteral("QK3")}));
        QCOMPARE(numbers(page), QStringList{QStringLiteral("QK1")});
        QCOMPARE(page->pageTitle(), QStringLiteral("当前功能：查询统计"));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    }

    void declarationPage_data() { kvtest::addDbKinds(); }
    void declarationPage()
    {
        FORMS_FIXTURE(f);
        std::unique_ptr<ListPage> made(createPage(QStringLiteral("核销报盘"), f->host.get()));
        auto *page = dynamic_cast<lists::GenericListPage *>(made.get());
        QVERIFY(page);
        QString caption;
        page->load(liststest::context(QStringLiteral("核销报盘"), ScopeAll, true));
        kvtest::whenModal<shipping::TfrmOut>([&](shipping::TfrmOut *d) {
            caption = d->windowTitle();
            QTest::mouseClick(d->exitButton, Qt::LeftButton);
        });
        QTRY_COMPARE(caption, QStringLiteral("报盘输出"));
        QCOMPARE(numbers(page).size(), 3);
    }

private:
    QStringList messages_;
};

QTEST_MAIN(TestVerificationPages)
#include "test_verificationpages.moc"
