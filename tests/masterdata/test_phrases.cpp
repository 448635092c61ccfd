// The phrase dictionaries: picks joined into a search field or a record field through the
// target the opener hands over, the window staying open; picks without a live target;
// each list by its category; closing writes the list in one transaction, reports a failed
// write and asks to save again, drop the changes or stay.
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "lists/search/searchdialog.h"
#include "masterdata/phrases/phrasedialogs.h"
#include "forms/messages.h"
#include "support/faults.h"
#include "support/modules.h"
#include "support/savequestion.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace kv::phrases;

namespace {


bool fill(const Db &db)
{
    const struct { const char *category, *mc; } scopes[] = {
        {"执行", "配件"}, {"执行", "包装"}, {"范围", "玩具"}, {"范围", "礼品"}};
    for (const auto &s : scopes)
        if (!kvtest::insert(db, QStringLiteral("scope"), {{QStringLiteral("category"), QString::fromUtf8(s.category)}, {QStringLiteral("mc"), QString::fromUtf8(s.mc)}}))
            return false;
    return kvtest::insert(db, QStringLiteral("leixing"), {{QStringLiteral("mc"), QStringLiteral("贸易商")}})
        && kvtest::insert(db, QStringLiteral("samplefrom"), {{QStringLiteral("category"), QStringLiteral("客户")}, {QStringLiteral("item"), QStringLiteral("展会")}})
        && kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("CK1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}})
        && kvtest::insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("fenlei"), QStringLiteral("客户")}, {QStringLiteral("leixing"), QStringLiteral("零售商")}});
}

// Makes the phrase with that text current in the window's grid.
bool select(PhraseDictionary &dlg, const QString &phrase)
{
    return dlg.dataset()->locate(QStringLiteral("mc"), phrase);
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
                QTest::addRow("%s %s: empty, one pick", kind, where) << QString::fromUtf8(kind) << record << QString() << QStringList{QStringLiteral("配件")} << QStringLiteral("配件");
                QTest::addRow("%s %s: empty, two picks", kind, where)
                    << QString::fromUtf8(kind) << record << QString() << QStringList{QStringLiteral("配件"), QStringLiteral("包装")} << QStringLiteral("配件,包装");
                QTest::addRow("%s %s: filled", kind, where)
                    << QString::fromUtf8(kind) << record << QStringLiteral("纽扣") << QStringList{QStringLiteral("包装")} << QStringLiteral("纽扣,包装");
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
        contract.setSql(QStringLiteral("select * from contract where cntr_id=:k"));
        contract.setParam(QStringLiteral("k"), QStringLiteral("CK1"));
        QVERIFY(contract.open());
        const int notes = search.criterion(QStringLiteral("执行说明"));
        auto *field = qobject_cast<QLineEdit *>(search.entries(notes).front());
        QCOMPARE(field->objectName(), QStringLiteral("Edit5"));
        field->setText(existing);
        contract.setValue(QStringLiteral("zxsm"), existing);

        TfrmScope dlg(ScopeCategory::Execution, record ? joinedFieldTarget(&contract, QStringLiteral("zxsm")) : search.phraseTarget(notes));
        dlg.show();
        for (const QString &p : picks) {
            QVERIFY(select(dlg, p));
            QVERIFY(dlg.pickCurrent());
            QVERIFY(dlg.isVisible());
        }
        QCOMPARE(record ? contract.str(QStringLiteral("zxsm")) : field->text(), joined);
        QCOMPARE(record ? field->text() : contract.str(QStringLiteral("zxsm")), existing); // the other place is untouched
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
        const forms::PickTargetPtr target = search->phraseTarget(search->criterion(QStringLiteral("经营商品")));
        search.reset();
        TfrmScope scope(ScopeCategory::Business, target);
        QVERIFY(select(scope, QStringLiteral("玩具")));
        QVERIFY(!scope.pickCurrent());
        QVERIFY(messages_.isEmpty());

        // The partner type has no search field: opened without a target it only keeps its list.
        TfrmLeixing types(nullptr);
        QVERIFY(select(types, QStringLiteral("贸易商")));
        QVERIFY(!types.findChild<QPushButton *>(QStringLiteral("pickButton"))->isEnabled());
        QVERIFY(!types.pickCurrent());

        // A partner's type is replaced, not joined.
        Dataset customer(db);
        customer.setSql(QStringLiteral("select * from customer"));
        QVERIFY(customer.open());
        TfrmLeixing forRecord(replacedFieldTarget(&customer, QStringLiteral("leixing")));
        QVERIFY(select(forRecord, QStringLiteral("贸易商")));
        QVERIFY(forRecord.pickCurrent());
        QCOMPARE(customer.str(QStringLiteral("leixing")), QStringLiteral("贸易商"));
        customer.close();
        QVERIFY(!forRecord.pickCurrent());
    }

    // Each list shows its category; an added row takes it; closing writes the list.
    void categories_data() { kvtest::addDbKinds(); }
    void categories()
    {
        PHRASES_DB(db, modules);

        TfrmScope execution(ScopeCategory::Execution, nullptr);
        QCOMPARE(execution.windowTitle(), QStringLiteral("执行说明数据字典"));
        QCOMPARE(execution.dataset()->recordCount(), 2);
        execution.addRow();
        execution.dataset()->setValue(QStringLiteral("mc"), QStringLiteral("唛头"));
        execution.accept();
        TfrmScope business(ScopeCategory::Business, nullptr);
        QCOMPARE(business.windowTitle(), QStringLiteral("经营范围数据字典"));
        QCOMPARE(business.dataset()->recordCount(), 2);
        business.reject();
        QCOMPARE(phrasesOf(db, QStringLiteral("select mc from scope where category=:c order by id"), {{QStringLiteral("c"), QStringLiteral("执行")}}),
                 (QStringList{QStringLiteral("配件"), QStringLiteral("包装"), QStringLiteral("唛头")}));
    }

    // The source list of a category without rows starts with one row of that category to type
    // into; left empty (and a row added and left empty) it is not written; filled in it is
    // written with its category.
    void sourceLists_data() { kvtest::addDbKinds(); }
    void sourceLists()
    {
        PHRASES_DB(db, modules);

        TfrmSampleFrom inspection(SourceList::Inspection);
        QCOMPARE(inspection.windowTitle(), QStringLiteral("验货情况"));
        QCOMPARE(inspection.dataset()->recordCount(), 1);
        QVERIFY(inspection.dataset()->str(QStringLiteral("item")).isEmpty());
        QCOMPARE(inspection.dataset()->str(QStringLiteral("category")), QStringLiteral("验货"));
        inspection.addRow();
        inspection.accept();
        QCOMPARE(inspection.result(), int(QDialog::Accepted));
        QCOMPARE(phrasesOf(db, QStringLiteral("select count(*) from samplefrom")), QStringList{QStringLiteral("1")});

        TfrmSampleFrom again(SourceList::Inspection);
        QCOMPARE(again.dataset()->recordCount(), 1);
        again.dataset()->setValue(QStringLiteral("item"), QStringLiteral("合格"));
        again.accept();
        QCOMPARE(phrasesOf(db, QStringLiteral("select category from samplefrom where item=:i"), {{QStringLiteral("i"), QStringLiteral("合格")}}), QStringList{QStringLiteral("验货")});
        QCOMPARE(TfrmSampleFrom(SourceList::Customer).windowTitle(), QStringLiteral("客户来源"));
        QCOMPARE(TfrmSampleFrom(SourceList::Supplier).windowTitle(), QStringLiteral("供应商来源"));
        QCOMPARE(TfrmSampleFrom(sourceListFor(QStringLiteral("验货"))).windowTitle(), QStringLiteral("验货情况"));

        // Editors open the dictionaries by class name.
        installPhraseDictionaries();
        for (const char *name : {"TfrmScope", "TfrmCust_notes", "TfrmLeixing", "TfrmSampleFrom"})
            QVERIFY(forms::hasPicker(QString::fromUtf8(name)));
    }

    // Closing writes the list; when the database refuses the write the window says why (the
    // dictionary named) and asks once: 保存 writes again (the refusal gone: written and closed),
    // 不保存 drops the new phrase and closes, 取消 stays with it.
    void failedWrite_data() { kvtest::addSaveAnswers(); }
    void failedWrite()
    {
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        PHRASES_DB(db, modules);
        setSaveQuestionHook({}); // the real question, answered through its buttons

        TfrmLeixing types(nullptr);
        types.show();
        QVERIFY(QTest::qWaitForWindowExposed(&types));
        QTest::qWait(30);
        QTest::mouseClick(types.addButton(), Qt::LeftButton);
        kvtest::typeCell(types.lines(), QStringLiteral("mc"), QStringLiteral("WHOLESALER"));
        QVERIFY(types.hasPendingChanges());

        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("leixing"), QStringLiteral("insert"), true));
        QString asked;
        kvtest::answerSaveQuestion(answer, &asked, [&] { QVERIFY(kvtest::refuseWrites(db, QStringLiteral("leixing"), QStringLiteral("insert"), false)); });
        QTest::mouseClick(types.closeButton(), Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("客户类型数据字典中的修改未能保存。是否再次保存？"));
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.first().contains(QStringLiteral("出错的数据表：客户类型数据字典")), qPrintable(messages_.first()));
        QCOMPARE(types.isVisible(), open);
        QCOMPARE(types.hasPendingChanges(), open);
        QCOMPARE(phrasesOf(db, QStringLiteral("select count(*) from leixing where mc='WHOLESALER'")), QStringList{saved ? QStringLiteral("1") : QStringLiteral("0")});
        QCOMPARE(phrasesOf(db, QStringLiteral("select count(*) from leixing")), QStringList{saved ? QStringLiteral("2") : QStringLiteral("1")});
        if (open) // the user stays; the next close writes the phrase
            types.dataset()->cancelBatch();
    }

private:
    QStringList messages_;
    QStringList questions_;
    bool answer_ = false;
};

QTEST_MAIN(TestPhrases)
#include "test_phrases.moc"
