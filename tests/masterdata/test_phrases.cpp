// The phrase dictionaries: picks joined into a search field or a record field through the
// target the opener hands over, the window staying open; picks without a live target;
// each list by its category; closing writes the list in one transaction and reports a
// failed write.
#include "data/databusiness.h"
#include "data/dataset.h"
#include "lists/search/searchdialog.h"
#include "masterdata/phrases/phrasedialogs.h"
#include "shell/messages.h"
#include "support/modules.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace kv::phrases;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

bool fill(const Db &db)
{
    const struct { const char *category, *mc; } scopes[] = {
        {"执行", "配件"}, {"执行", "包装"}, {"范围", "玩具"}, {"范围", "礼品"}};
    for (const auto &s : scopes)
        if (!kvtest::insert(db, u("scope"), {{u("category"), u(s.category)}, {u("mc"), u(s.mc)}}))
            return false;
    return kvtest::insert(db, u("leixing"), {{u("mc"), u("贸易商")}})
        && kvtest::insert(db, u("samplefrom"), {{u("category"), u("客户")}, {u("item"), u("展会")}})
        && kvtest::insert(db, u("contract"), {{u("cntr_id"), u("CK1")}, {u("cntr_type"), u("出口合同")}})
        && kvtest::insert(db, u("customer"), {{u("cust_id"), u("C1")}, {u("fenlei"), u("客户")}, {u("leixing"), u("零售商")}});
}

// Makes the phrase with that text current in the window's grid.
bool select(PhraseDictionary &dlg, const QString &phrase)
{
    return dlg.dataset()->locate(u("mc"), phrase);
}

QStringList phrasesOf(const Db &db, const QString &sql, const QVariantMap &params = {})
{
    QStringList out;
    if (auto q = db.exec(sql, params))
        while (q->next())
            out << q->value(0).toString();
    return out;
}

} // namespace

// A fresh database of the row's kind with the fixture and the main data module on it.
#define PHRASES_DB(db, modules)                                                  \
    KVTEST_DB(db);                                                               \
    QString why_;                                                                \
    auto modules = kvtest::createModules(db, fill, &why_, false);                \
    QVERIFY2(modules, qPrintable(why_));                                         \
    dtmdlBusiness = modules->business.get()

class TestPhrases : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) {
                            questions_ << text;
                            return answer_;
                        });
    }
    void cleanupTestCase()
    {
        setMessageHooks({}, {});
        dtmdlBusiness = nullptr;
    }
    void init()
    {
        messages_.clear();
        questions_.clear();
        answer_ = false;
    }

    // Picks are joined with "," into what the target holds, from a search field and into a
    // record's field alike; the dictionary stays open between picks.
    void joining_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("record");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("joined");
        for (const char *kind : {"sqlite", "postgres"})
            for (bool record : {false, true}) {
                const char *where = record ? "record" : "search";
                QTest::addRow("%s %s: empty, one pick", kind, where) << u(kind) << record << QString() << QStringList{u("配件")} << u("配件");
                QTest::addRow("%s %s: empty, two picks", kind, where)
                    << u(kind) << record << QString() << QStringList{u("配件"), u("包装")} << u("配件,包装");
                QTest::addRow("%s %s: filled", kind, where)
                    << u(kind) << record << u("纽扣") << QStringList{u("包装")} << u("纽扣,包装");
            }
    }
    void joining()
    {
        QFETCH(bool, record);
        QFETCH(QString, existing);
        QFETCH(QStringList, picks);
        QFETCH(QString, joined);
        PHRASES_DB(db, modules);

        lists::RecordRequest request;
        request.moduleCode = 4;
        lists::search::TfrmContractLocate search(request);
        Dataset contract(db);
        contract.setSql(u("select * from contract where cntr_id=:k"));
        contract.setParam(u("k"), u("CK1"));
        QVERIFY(contract.open());
        const int notes = search.criterion(u("执行说明"));
        auto *field = qobject_cast<QLineEdit *>(search.entries(notes).front());
        QCOMPARE(field->objectName(), u("Edit5"));
        field->setText(existing);
        contract.setValue(u("zxsm"), existing);

        TfrmScope dlg(ScopeCategory::Execution, record ? joinedFieldTarget(&contract, u("zxsm")) : search.phraseTarget(notes));
        dlg.show();
        for (const QString &p : picks) {
            QVERIFY(select(dlg, p));
            QVERIFY(dlg.pickCurrent());
            QVERIFY(dlg.isVisible());
        }
        QCOMPARE(record ? contract.str(u("zxsm")) : field->text(), joined);
        QCOMPARE(record ? field->text() : contract.str(u("zxsm")), existing); // the other place is untouched
        dlg.accept();
    }

    // A pick whose target is gone (the search closed), or that has none, writes nothing.
    void noTarget_data() { kvtest::addDbKinds(); }
    void noTarget()
    {
        PHRASES_DB(db, modules);

        lists::RecordRequest request;
        request.moduleCode = 3;
        auto search = std::make_unique<lists::search::TfrmCustomerLocate>(request);
        const forms::PickTargetPtr target = search->phraseTarget(search->criterion(u("经营商品")));
        search.reset();
        TfrmScope scope(ScopeCategory::Business, target);
        QVERIFY(select(scope, u("玩具")));
        QVERIFY(!scope.pickCurrent());
        QVERIFY(messages_.isEmpty());

        // The partner type has no search field: opened without a target it only keeps its list.
        TfrmLeixing types(nullptr);
        QVERIFY(select(types, u("贸易商")));
        QVERIFY(!types.findChild<QPushButton *>(u("pickButton"))->isEnabled());
        QVERIFY(!types.pickCurrent());

        // A partner's type is replaced, not joined.
        Dataset customer(db);
        customer.setSql(u("select * from customer"));
        QVERIFY(customer.open());
        TfrmLeixing forRecord(replacedFieldTarget(&customer, u("leixing")));
        QVERIFY(select(forRecord, u("贸易商")));
        QVERIFY(forRecord.pickCurrent());
        QCOMPARE(customer.str(u("leixing")), u("贸易商"));
        customer.close();
        QVERIFY(!forRecord.pickCurrent());
    }

    // Each list shows its category; an added row takes it; closing writes the list.
    void categories_data() { kvtest::addDbKinds(); }
    void categories()
    {
        PHRASES_DB(db, modules);

        QCOMPARE(scopeCategoryFor(2), ScopeCategory::Execution);
        QCOMPARE(scopeCategoryFor(13), ScopeCategory::Execution);
        QCOMPARE(scopeCategoryFor(3), ScopeCategory::Business);
        TfrmScope execution(ScopeCategory::Execution, nullptr);
        QCOMPARE(execution.windowTitle(), u("执行说明数据字典"));
        QCOMPARE(execution.dataset()->recordCount(), 2);
        execution.addRow();
        execution.dataset()->setValue(u("mc"), u("唛头"));
        execution.accept();
        TfrmScope business(ScopeCategory::Business, nullptr);
        QCOMPARE(business.windowTitle(), u("经营范围数据字典"));
        QCOMPARE(business.dataset()->recordCount(), 2);
        business.reject();
        QCOMPARE(phrasesOf(db, u("select mc from scope where category=:c order by id"), {{u("c"), u("执行")}}),
                 (QStringList{u("配件"), u("包装"), u("唛头")}));
    }

    // The source list of a category without rows opens empty; a row added and left empty is
    // not written; one filled in is written with its category.
    void sourceLists_data() { kvtest::addDbKinds(); }
    void sourceLists()
    {
        PHRASES_DB(db, modules);

        TfrmSampleFrom inspection(106);
        QCOMPARE(inspection.windowTitle(), u("验货情况"));
        QCOMPARE(inspection.dataset()->recordCount(), 0);
        inspection.addRow();
        inspection.accept();
        QCOMPARE(inspection.result(), int(QDialog::Accepted));
        QCOMPARE(phrasesOf(db, u("select count(*) from samplefrom")), QStringList{u("1")});

        TfrmSampleFrom again(106);
        QCOMPARE(again.dataset()->recordCount(), 0);
        again.addRow();
        again.dataset()->setValue(u("item"), u("合格"));
        again.accept();
        QCOMPARE(phrasesOf(db, u("select category from samplefrom where item=:i"), {{u("i"), u("合格")}}), QStringList{u("验货")});
        QCOMPARE(TfrmSampleFrom(3).windowTitle(), u("客户来源"));
        QCOMPARE(TfrmSampleFrom(35).windowTitle(), u("供应商来源"));
        QCOMPARE(TfrmSampleFrom(sourceModuleFor(u("验货"))).windowTitle(), u("验货情况"));

        // Editors open the dictionaries by class name.
        installPhraseDictionaries();
        for (const char *name : {"TfrmScope", "TfrmCust_notes", "TfrmLeixing", "TfrmSampleFrom"})
            QVERIFY(forms::hasPicker(u(name)));
    }

    // A write the database refuses is reported when the window closes: "No" keeps it open
    // with the changes, "Yes" closes without them.
    void failedWrite_data() { kvtest::addDbKinds(); }
    void failedWrite()
    {
        PHRASES_DB(db, modules);

        TfrmSampleFrom samples(40);
        samples.show();
        samples.addRow();
        samples.dataset()->setValue(u("item"), u("展会")); // the key of the customers' source
        answer_ = false;
        samples.accept();
        QCOMPARE(questions_.size(), 1);
        QVERIFY(questions_[0].contains(u("没有保存")));
        QVERIFY(samples.isVisible());
        QVERIFY(samples.dataset()->hasPendingChanges());
        answer_ = true;
        samples.accept();
        QVERIFY(!samples.isVisible());
        QCOMPARE(phrasesOf(db, u("select category from samplefrom")), QStringList{u("客户")});
    }

private:
    QStringList messages_;
    QStringList questions_;
    bool answer_ = false;
};

QTEST_MAIN(TestPhrases)
#include "test_phrases.moc"
