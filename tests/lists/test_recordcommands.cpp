// The record commands of the list pages: New through the number dialog (and the kinds created
// without it), Edit loading the record by its key for the registered editor, Find, contract
// execution and stock-up through their registries, the rights checks with their messages;
// and every command of the main window and of the page tool bar, installed or not.
#include "app/install.h"
#include "listfixture.h"

#include "data/session.h"
#include "lists/documentkind.h"
#include "lists/recordcommands.h"
#include "shell/business.h"
#include "forms/commands.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace kv::lists;

namespace {

PageContext context(const QString &caption, int scope, bool newRight = true, bool price = true)
{
    PageContext c;
    c.caption = caption;
    c.rights.found = c.rights.enter = c.rights.granted = true;
    c.rights.viewScope = scope;
    c.rights.newRight = newRight;
    c.rights.price = price;
    c.rights.modify = true;
    c.periodOn = false;
    return c;
}

Dataset *ds(const char *name) { return DataModule::find(QString::fromUtf8(name)); }

// The main window's commands that do not go through the command registry: they are the
// main window's own (exit, today's reminders, the dashboard menu).
const QStringList &ownCommands()
{
    static const QStringList names = QStringLiteral("mnExit btnExit SpeedButton13 SpeedButton16 RxSpeedButton1 nMr nYw nDz nYx nCp nCust nSup nCpCjTj")
                                         .split(QLatin1Char(' '));
    return names;
}

// The window whose view a record command of the page tool bar opens.
std::optional<RecordView> recordView(const QString &command)
{
    if (command == QStringLiteral("编辑")) return RecordView::Editor;
    if (command == QStringLiteral("查找")) return RecordView::Search;
    if (command == QStringLiteral("履约")) return RecordView::Execution;
    if (command == QStringLiteral("备货")) return RecordView::StockUp;
    return std::nullopt;
}

} // namespace

class TestRecordCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds(); // what New, Edit and the line sources know of each kind

        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [](const QString &, const QString &) { return false; });
    }
    void cleanupTestCase()
    {
        liststest::current().reset();
        setMessageHooks({}, {});
    }
    void init()
    {
        messages_.clear();
        requests_.clear();
        dialogCalls_ = 0;
    }
    void cleanup()
    {
        for (RecordView v : {RecordView::Editor, RecordView::Search, RecordView::Execution, RecordView::StockUp})
            for (int code : {2, 3, 4, 5, 14, 15, 18, 30, 32, 80, 82, 83})
                registerRecordView(v, code, {});
        setNumberDialog({});
    }

    // Every command of the main window (menu items and tool buttons) and every command of the
    // page tool bar: without its window the user is told so in Chinese and nothing else
    // changes; with its window registered, the window opens with the command's context.
    // (新建 opens the number dialog, which is always there; see newThroughNumberDialog.)
    void commandTable_data()
    {
        static const QStringList kOutputCommands{QStringLiteral("打印"), QStringLiteral("邮件"), QStringLiteral("WORD"), QStringLiteral("PDF")};
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");  // "main" or "page"
        QTest::addColumn<QString>("command"); // object name of the action, or the page command
        QTest::addColumn<bool>("installed");
        TfrmBusiness probe;
        QStringList actions;
        for (QAction *a : probe.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
            if (!a->objectName().isEmpty())
                actions << a->objectName();
        QVERIFY(actions.size() >= 30);
        for (const char *kind : {"sqlite", "postgres"})
            for (bool installed : {false, true}) {
                const char *how = installed ? "installed" : "missing";
                for (const QString &name : std::as_const(actions))
                    if (!ownCommands().contains(name))
                        QTest::addRow("%s main %s %s", kind, qPrintable(name), how) << QString::fromUtf8(kind) << QStringLiteral("main") << name << installed;
                // The output commands of a page ("打印", "邮件", "WORD", "PDF") are the page output
                // table's (test_pagecommands), not windows of the command registry.
                for (const QString &c : pageCommandNames())
                    if (c != QStringLiteral("新建") && !kOutputCommands.contains(c))
                        QTest::addRow("%s page %s %s", kind, qPrintable(c), how) << QString::fromUtf8(kind) << QStringLiteral("page") << c << installed;
            }
    }
    void commandTable()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(QString, source);
        QFETCH(QString, command);
        QFETCH(bool, installed);
        GenericListPage *p = f->page(QStringLiteral("出口合同"));
        p->load(context(QStringLiteral("出口合同"), ScopeOwn));
        QVERIFY(p->dataset()->locate(QStringLiteral("cntr_id"), QStringLiteral("CK1'")));
        const int rows = p->dataset()->recordCount();
        TfrmBusiness frm;
        {
            const QSignalBlocker quiet(frm.navigationTree);
            frm.navigationTree->setCurrentItem(new QTreeWidgetItem(frm.navigationTree, QStringList{QStringLiteral("出口合同")}));
        }
        const QString status = frm.statusPanel[1]->text();

        QList<CommandContext> contexts;
        QString id;
        if (source == QStringLiteral("main")) {
            QAction *a = frm.findChild<QAction *>(command, Qt::FindDirectChildrenOnly);
            QVERIFY(a);
            id = a->property("kvCommand").toString();
            QVERIFY2(!id.isEmpty(), "a main-window command outside the registry");
            registerCommand(id, {});
            if (installed)
                registerCommand(id, [&contexts](const CommandContext &c) { contexts << c; });
            a->setEnabled(true);
            a->trigger();
        } else if (const auto view = recordView(command)) {
            if (installed)
                registerRecordView(*view, 4, [this](const RecordRequest &r) { requests_ << r; });
            p->runCommand(command);
        } else {
            id = pageCommandId(command);
            QVERIFY(!id.isEmpty());
            registerCommand(id, {});
            if (installed)
                registerCommand(id, [&contexts](const CommandContext &c) { contexts << c; });
            p->runCommand(command);
        }
        if (!id.isEmpty())
            registerCommand(id, {});

        const int opened = int(contexts.size() + requests_.size());
        if (installed) {
            QCOMPARE(opened, 1);
            QVERIFY(messages_.isEmpty());
            if (!contexts.isEmpty()) {
                QCOMPARE(contexts[0].moduleCode, 4);
                if (source == QStringLiteral("main")) {
                    QCOMPARE(contexts[0].parent, &frm);
                    QCOMPARE(contexts[0].nodeCaption, QStringLiteral("出口合同"));
                } else {
                    QCOMPARE(contexts[0].parent, p->window());
                }
            } else {
                QCOMPARE(requests_[0].key, QStringLiteral("CK1'"));
            }
        } else {
            QCOMPARE(opened, 0);
            QCOMPARE(messages_, QStringList{command == QStringLiteral("编辑") ? noEditorText() : commandMissingText()});
        }
        // Nothing else changed: the page, its list and its row, the main window.
        QCOMPARE(session().ModuleCode, 4);
        QCOMPARE(p->dataset()->recordCount(), rows);
        QCOMPARE(p->dataset()->str(QStringLiteral("cntr_id")), QStringLiteral("CK1'"));
        QVERIFY(!frm.pageAreaShown());
        QCOMPARE(frm.navigationTree->currentItem()->text(0), QStringLiteral("出口合同"));
        if (source == QStringLiteral("main"))
            QCOMPARE(frm.statusPanel[1]->text(), status);
    }

    // New without the page's new right refuses with the message and opens nothing.
    void newWithoutRight_data() { kvtest::addDbKinds(); }
    void newWithoutRight()
    {
        KVLISTS_FIXTURE(f);
        setNumberDialog([this](QWidget *, int) { ++dialogCalls_; return std::optional<QString>(); });
        GenericListPage *p = f->page(QStringLiteral("出口合同"));
        p->load(context(QStringLiteral("出口合同"), ScopeOwn, false));
        p->runCommand(QStringLiteral("新建"));
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有新建资料的权限.")});
        QCOMPARE(dialogCalls_, 0);
    }

    // Every registered kind holds what the generic code reads of it, and what it names exists:
    // the table and key column of its number, the datasets and queries Edit loads, the table
    // of its lines and its pages' key fields, on the database.
    void registeredKinds_data() { kvtest::addDbKinds(); }
    void registeredKinds()
    {
        KVLISTS_FIXTURE(f);
        const QList<const DocumentKind *> all = kinds();
        QVERIFY(all.size() >= 20);
        for (const DocumentKind *k : all) {
            const QString what = QStringLiteral("kind %1 (%2)").arg(k->moduleCode).arg(k->title);
            QVERIFY2(kindFor(k->moduleCode) == k, qPrintable(what));
            auto columnExists = [&](const QString &table, const QString &column) {
                DbError err;
                f->db.scalar(QStringLiteral("select count(%1) from %2 where 1=0").arg(column, table), {}, &err);
                return !err.isSet();
            };
            if (!k->record.table.isEmpty())
                QVERIFY2(columnExists(k->record.table, k->record.keyColumn), qPrintable(what));
            if (k->record.defaults)
                QVERIFY2(!k->record.table.isEmpty(), qPrintable(what + QStringLiteral(": defaults without a table")));
            if (k->loads) {
                for (const KeyedLoad &load : k->loads(QStringLiteral("K1"))) {
                    Dataset *d = DataModule::find(load.dataset);
                    QVERIFY2(d, qPrintable(what + QStringLiteral(": ") + load.dataset));
                    // The queries run with a made-up key on SQLite, whose columns take any type.
                    if (!load.sql.isEmpty() && QTest::currentDataTag() == QLatin1String("sqlite")) {
                        DbError err;
                        f->db.firstRow(load.sql, load.params, &err);
                        QVERIFY2(!err.isSet(), qPrintable(what + QStringLiteral(": ") + load.sql + QStringLiteral(" ") + err.cause));
                    }
                }
            }
            if (k->lineKind)
                QVERIFY2(columnExists(rules::lineTable(*k->lineKind), rules::documentKeyField(*k->lineKind)), qPrintable(what));
            for (const PageDescriptor &page : k->pages)
                QVERIFY2(!page.keyField.isEmpty() && !page.caption.isEmpty(), qPrintable(what + QStringLiteral(": ") + page.caption));
            if (!k->approvalSwitch.isEmpty())
                QVERIFY2(columnExists(QStringLiteral("yuqi"), k->approvalSwitch), qPrintable(what));
        }
    }

    // New asks the number dialog of the page's kind; the record it creates becomes the
    // page's current row and opens in the registered editor, whatever its key holds.
    void newThroughNumberDialog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("editor");
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s with an editor", kind) << QString::fromUtf8(kind) << true;
            QTest::addRow("%s without an editor", kind) << QString::fromUtf8(kind) << false;
        }
    }
    void newThroughNumberDialog()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(bool, editor);
        const QString key = QStringLiteral("CK'新 50%_合同");
        setNumberDialog([&](QWidget *, int code) {
            ++dialogCalls_;
            if (code != 4)
                return std::optional<QString>();
            liststest::insert(f->db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), key}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                     {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")}});
            return std::optional<QString>(key);
        });
        if (editor)
            registerEditor(4, [this](const RecordRequest &r) { requests_ << r; });
        GenericListPage *p = f->page(QStringLiteral("出口合同"));
        p->load(context(QStringLiteral("出口合同"), ScopeOwn));
        p->runCommand(QStringLiteral("新建"));
        QCOMPARE(dialogCalls_, 1);
        QCOMPARE(p->dataset()->str(QStringLiteral("cntr_id")), key);
        QCOMPARE(p->grid()->view()->currentIndex().row(), p->dataset()->recNo());
        QVERIFY(messages_.isEmpty());
        if (editor) {
            QCOMPARE(requests_.size(), 1);
            QVERIFY(requests_[0].newRecord);
            QCOMPARE(requests_[0].key, key);
            QCOMPARE(requests_[0].moduleCode, 4);
            QCOMPARE(ds("TdtmdlBusiness.adodtstContract")->recordCount(), 1);
            QCOMPARE(ds("TdtmdlBusiness.adodtstContract")->str(QStringLiteral("cntr_id")), key);
        }
        // A dialog given up leaves the page as it was.
        setNumberDialog([this](QWidget *, int) { ++dialogCalls_; return std::optional<QString>(); });
        const int rows = p->dataset()->recordCount();
        p->runCommand(QStringLiteral("新建"));
        QCOMPARE(p->dataset()->recordCount(), rows);
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from contract where cntr_id=:k"), {{QStringLiteral("k"), key}}));
    }

    // Edit with no editor installed says so and changes nothing.
    void editWithoutEditor_data() { kvtest::addDbKinds(); }
    void editWithoutEditor()
    {
        KVLISTS_FIXTURE(f);
        registerEditor(2, {}); // the quotation kind's editor taken away
        GenericListPage *p = f->page(QStringLiteral("报价单"));
        p->load(context(QStringLiteral("报价单"), ScopeAll));
        Dataset *price = ds("TdtmdlBusiness.adodtstPrice");
        const QString before = price->sql();
        p->runCommand(QStringLiteral("编辑"));
        QCOMPARE(messages_, QStringList{noEditorText()});
        QCOMPARE(price->sql(), before);
    }

    // Edit loads the record by the key of the current row (keys with quotes, percent signs
    // and Chinese text included) into what the kind's editor works on; a double click is Edit.
    void editLoadsByKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("loaded");     // dataset holding the record afterwards
        QTest::addColumn<QString>("loadedKey");  // its key field
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s export contract", kind) << QString::fromUtf8(kind) << QStringLiteral("出口合同") << 4 << QStringLiteral("CK1'")
                << QStringLiteral("TdtmdlBusiness.adodtstContract") << QStringLiteral("cntr_id");
            QTest::addRow("%s quotation", kind) << QString::fromUtf8(kind) << QStringLiteral("报价单") << 2 << QStringLiteral("BJ1'")
                << QStringLiteral("TdtmdlBusiness.adodtstPrice") << QStringLiteral("pricelist_id");
            QTest::addRow("%s customer", kind) << QString::fromUtf8(kind) << QStringLiteral("重要客户") << 32 << QStringLiteral("C1'")
                << QStringLiteral("TdtmdlBusiness.adodtstCustomer") << QStringLiteral("cust_id");
            QTest::addRow("%s shipped document", kind) << QString::fromUtf8(kind) << QStringLiteral("已托运单证") << 18 << QStringLiteral("FP1'")
                << QStringLiteral("TdtmdlDocument.adodtstDocument") << QStringLiteral("invoice_id");
            QTest::addRow("%s fax", kind) << QString::fromUtf8(kind) << QStringLiteral("传真") << 80 << QStringLiteral("CZ1'")
                << QStringLiteral("TdtmdlDocument.adodtstFax") << QStringLiteral("ref");
            QTest::addRow("%s business progress", kind) << QString::fromUtf8(kind) << QStringLiteral("业务进程") << 83 << QStringLiteral("CK1'")
                << QStringLiteral("TdtmdlBusiness.adodtstContract") << QStringLiteral("cntr_id");
        }
    }
    void editLoadsByKey()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(QString, loaded);
        QFETCH(QString, loadedKey);
        registerEditor(code, [this](const RecordRequest &r) { requests_ << r; });
        GenericListPage *p = f->page(caption);
        p->load(context(caption, ScopeOwn));
        QVERIFY(p->dataset()->locate(p->descriptor().keyField, key));
        p->runCommand(QStringLiteral("编辑"));
        QCOMPARE(requests_.size(), 1);
        QCOMPARE(requests_[0].key, key);
        QVERIFY(!requests_[0].newRecord);
        QCOMPARE(requests_[0].list, p->dataset());
        Dataset *d = DataModule::find(loaded);
        QCOMPARE(d->recordCount(), 1);
        QCOMPARE(d->str(loadedKey), key);
        if (code == 4 || code == 83)
            QCOMPARE(ds("TdtmdlBusiness.adodtstCdetails")->recordCount(), 1);
        if (code == 18)
            QVERIFY(ds("TdtmdlDocument.adodtstDetails")->isOpen());
        // A double click on a row edits that row.
        QTableView *view = p->grid()->view();
        const int row = p->dataset()->recNo() == 0 && p->dataset()->recordCount() > 1 ? 1 : 0;
        view->setCurrentIndex(view->model()->index(row, 0));
        QCOMPARE(p->dataset()->recNo(), row);
        emit view->doubleClicked(view->model()->index(row, 0));
        QCOMPARE(requests_.size(), 2);
        QCOMPARE(requests_[1].key, p->dataset()->str(p->descriptor().keyField));
    }

    // Every window a list opens by double click: row 1 opened, a new record made (another
    // person's record added too, the list read again and standing on the new record, as an
    // editor's save leaves it), row 1 double-clicked again: the window is handed row 1's key.
    void doubleClickAfterNew_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QString>("dateColumn");
        QTest::addColumn<QString>("prefix");
        struct Row { const char *caption; int code; const char *table, *key, *date, *prefix; };
        const Row rows[] = {
            {"报价单", 2, "price", "pricelist_id", "wdate", "BJ"},
            {"出口合同", 4, "contract", "cntr_id", "sdate", "CK"},
            {"购货合同", 5, "contract", "cntr_id", "sdate", "GH"},
            {"寄样管理", 40, "sample", "bianhao", "requestdate", "YP"},
            {"代理协议", 8, "agreement", "cntr_id", "sdate", "XY"},
            {"已托运单证", 18, "document", "invoice_id", "invoicedate", "FP"},
            {"进出仓单", 16, "warehouse", "bianhao", "wdate", "JC"},
            {"收付款登记", 14, "sfmx", "id", "wdate", "SF"},
            {"成本测算", 15, "cost", "bianhao", "wdate", "CB"},
            {"传真", 80, "fax", "ref", "wdate", "CZ"},
            {"用款单", 81, "paymentapply", "bianhao", "wdate", "YK"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const Row &r : rows)
                QTest::addRow("%s %s", kind, r.caption) << QString::fromUtf8(kind) << QString::fromUtf8(r.caption) << r.code << QString::fromUtf8(r.table)
                                                        << QString::fromUtf8(r.key) << QString::fromUtf8(r.date) << QString::fromUtf8(r.prefix);
    }
    void doubleClickAfterNew()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(int, code);
        QFETCH(QString, table);
        QFETCH(QString, keyColumn);
        QFETCH(QString, dateColumn);
        QFETCH(QString, prefix);
        registerEditor(code, [this](const RecordRequest &r) { requests_ << r; });
        GenericListPage *p = f->page(caption);
        p->load(context(caption, ScopeAll));
        f->host->show();
        p->resize(1000, 600);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(f->host.get()));
        Dataset *d = p->dataset();
        QVERIFY(d->recordCount() >= 2);
        QTableView *view = p->grid()->view();
        const int keyAt = d->fieldIndex(p->descriptor().keyField);
        const auto rowOf = [d, keyAt](const QString &key) {
            for (int i = 0; i < d->recordCount(); ++i)
                if (d->valueAt(i, keyAt).toString().trimmed() == key)
                    return i;
            return -1;
        };
        const auto doubleClick = [view](int row) {
            const QRect cell = view->visualRect(view->model()->index(row, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        };
        const QString first = d->valueAt(0, keyAt).toString().trimmed();
        doubleClick(0);
        QCOMPARE(requests_.size(), 1);
        QCOMPARE(requests_.last().key, first);

        // A new record dated before every other (so the rows move), and another person's.
        const bool numbered = keyColumn == QStringLiteral("id");
        QStringList added;
        for (const char *suffix : {"80", "81"}) {
            QVariantMap v{{QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                          {dateColumn, QDateTime(QDate(2020, 1, 1), QTime(0, 0))}};
            if (table == QStringLiteral("contract"))
                v.insert(QStringLiteral("cntr_type"), prefix == QStringLiteral("CK") ? QStringLiteral("出口合同") : QStringLiteral("购货合同"));
            if (table == QStringLiteral("price"))
                v.insert(QStringLiteral("category"), QStringLiteral("报价"));
            if (table == QStringLiteral("document"))
                v.insert(QStringLiteral("shje"), 100.0);
            if (numbered)
                v.insert(QStringLiteral("invoice_id"), prefix + QString::fromLatin1(suffix));
            else
                v.insert(keyColumn, prefix + QString::fromLatin1(suffix));
            QVERIFY(kvtest::insert(f->db, table, v));
            added << (numbered ? f->db.scalar(QStringLiteral("select max(id) from sfmx")).toString() : prefix + QString::fromLatin1(suffix));
        }
        QVERIFY(d->requery());
        QVERIFY(d->locate(p->descriptor().keyField, numbered ? QVariant(added.first().toLongLong()) : QVariant(added.first())));
        const int again = rowOf(first);
        QVERIFY(again >= 0);
        doubleClick(again);
        QCOMPARE(requests_.size(), 2);
        QCOMPARE(requests_.last().key, first);
        // The fixture as it was.
        for (const QString &k : added)
            QVERIFY(f->db.exec(QStringLiteral("delete from %1 where %2=:k").arg(table, keyColumn),
                               {{QStringLiteral("k"), numbered ? QVariant(k.toLongLong()) : QVariant(k)}}));
        registerEditor(code, {});
        f->host->hide();
    }

    // An editor that loads its record itself gets the key only: the command leaves the
    // dataset of an open editor (and its unsaved edits) alone.
    void editLeavesSelfLoadingEditorsAlone_data() { kvtest::addDbKinds(); }
    void editLeavesSelfLoadingEditorsAlone()
    {
        KVLISTS_FIXTURE(f);
        registerEditor(2, [this](const RecordRequest &r) { requests_ << r; }, EditorLoad::ByEditor);
        QVERIFY(editorLoadsRecord(2));
        GenericListPage *p = f->page(QStringLiteral("报价单"));
        p->load(context(QStringLiteral("报价单"), ScopeAll));
        Dataset *price = ds("TdtmdlBusiness.adodtstPrice");
        const QString before = price->sql();
        const QVariantMap params = price->params();
        QVERIFY(p->dataset()->locate(p->descriptor().keyField, QStringLiteral("BJ2")));
        p->runCommand(QStringLiteral("编辑"));
        QCOMPARE(requests_.size(), 1);
        QCOMPARE(requests_[0].key, QStringLiteral("BJ2"));
        QCOMPARE(price->sql(), before);
        QCOMPARE(price->params(), params);
        registerEditor(2, {});
        QVERIFY(!editorLoadsRecord(2));
    }

    // The cost sheet opens only with the price right.
    void editCostNeedsPrice_data() { kvtest::addDbKinds(); }
    void editCostNeedsPrice()
    {
        KVLISTS_FIXTURE(f);
        registerEditor(15, [this](const RecordRequest &r) { requests_ << r; });
        GenericListPage *p = f->page(QStringLiteral("成本测算"));
        p->load(context(QStringLiteral("成本测算"), ScopeAll, true, false));
        p->runCommand(QStringLiteral("编辑"));
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有查看的权限")});
        QVERIFY(requests_.isEmpty());
        p->load(context(QStringLiteral("成本测算"), ScopeAll, true, true));
        p->runCommand(QStringLiteral("编辑"));
        QCOMPARE(requests_.size(), 1);
        registerEditor(15, {});
    }

    // New on the payment register opens the register for a new row of its own: nothing is
    // appended to the shared payment set; without the register installed it says so.
    void newPayment_data() { kvtest::addDbKinds(); }
    void newPayment()
    {
        KVLISTS_FIXTURE(f);
        GenericListPage *p = f->page(QStringLiteral("收付款登记"));
        p->load(context(QStringLiteral("收付款登记"), ScopeAll));
        Dataset *pay = ds("TdtmdlDocument.adodtstPayment");
        const int held = pay->isOpen() ? pay->recordCount() : 0;
        registerEditor(14, [&](const RecordRequest &r) { requests_ << r; });
        p->runCommand(QStringLiteral("新建"));
        QCOMPARE(requests_.size(), 1);
        QVERIFY(requests_[0].newRecord);
        QCOMPARE(pay->isOpen() ? pay->recordCount() : 0, held);
        registerEditor(14, {});
        p->runCommand(QStringLiteral("新建"));
        QCOMPARE(messages_, QStringList{noEditorText()});
        QCOMPARE(f->db.scalar(QStringLiteral("select count(*) from sfmx")).toInt(), 5);
    }

    // New on the memo page: a memo of the calendar's day, not today's.
    void newMemo_data() { kvtest::addDbKinds(); }
    void newMemo()
    {
        KVLISTS_FIXTURE(f);
        GenericListPage *p = f->page(QStringLiteral("备忘录"));
        p->load(context(QStringLiteral("备忘录"), ScopeAll));
        const QDate day = QDate::currentDate().addDays(3);
        p->findChild<QCalendarWidget *>(QStringLiteral("MonthCalendar1"))->setSelectedDate(day);
        registerEditor(82, [&](const RecordRequest &r) {
            requests_ << r;
            Dataset *task = r.list;
            QCOMPARE(task->date(QStringLiteral("wdate")), day);
            QCOMPARE(task->str(QStringLiteral("salesman")), QStringLiteral("张三"));
            QVERIFY(task->flag(QStringLiteral("tixin")));
            QVERIFY(!task->flag(QStringLiteral("zt")));
        });
        const int rows = p->dataset()->recordCount();
        p->runCommand(QStringLiteral("新建"));
        QCOMPARE(requests_.size(), 1);
        QCOMPARE(p->dataset()->recordCount(), rows + 1);
        p->dataset()->cancelBatch();
        registerEditor(82, {});
        p->runCommand(QStringLiteral("新建"));
        QCOMPARE(messages_, QStringList{noEditorText()});
        QCOMPARE(p->dataset()->recordCount(), rows);
    }

    // Find opens the page's search dialog with the page's own rights; pages without one do
    // nothing.
    void find_data() { kvtest::addDbKinds(); }
    void find()
    {
        KVLISTS_FIXTURE(f);
        registerSearchDialog(4, [this](const RecordRequest &r) { requests_ << r; });
        GenericListPage *p = f->page(QStringLiteral("出口合同"));
        PageContext c = context(QStringLiteral("出口合同"), ScopeDepart);
        p->load(c);
        p->runCommand(QStringLiteral("查找"));
        QCOMPARE(requests_.size(), 1);
        QCOMPARE(requests_[0].rights.viewScope, int(ScopeDepart));
        GenericListPage *transport = f->page(QStringLiteral("运输公司"));
        transport->load(context(QStringLiteral("运输公司"), ScopeAll));
        transport->runCommand(QStringLiteral("查找"));
        QVERIFY(messages_.isEmpty());
    }

    // Contract execution opens its view on the current contract; stock-up its view.
    void execution_data() { kvtest::addDbKinds(); }
    void execution()
    {
        KVLISTS_FIXTURE(f);
        QVERIFY(liststest::insert(f->db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QStringLiteral("FP1'")}, {QStringLiteral("order_id"), QStringLiteral("CK1'")},
                                                        {QStringLiteral("gsitem"), QStringLiteral("SP1'")}, {QStringLiteral("quantity"), 4.0}}));
        registerExecutionView(4, [this](const RecordRequest &r) { requests_ << r; });
        registerStockUpView(4, [this](const RecordRequest &r) { requests_ << r; });
        GenericListPage *p = f->page(QStringLiteral("出口合同"));
        p->load(context(QStringLiteral("出口合同"), ScopeOwn));
        QVERIFY(p->dataset()->locate(QStringLiteral("cntr_id"), QStringLiteral("CK1'")));
        p->runCommand(QStringLiteral("履约"));
        QCOMPARE(requests_.size(), 1);
        // The view reads the contract's shipments itself (test_fulfilment): it is told the
        // contract, and the data module's contract (an open editor's) is left alone.
        QCOMPARE(requests_[0].key, QStringLiteral("CK1'"));
        QVERIFY(!ds("TdtmdlBusiness.adodtstContract")->isOpen() || ds("TdtmdlBusiness.adodtstContract")->str(QStringLiteral("cntr_id")) != QStringLiteral("CK1'"));
        p->runCommand(QStringLiteral("备货"));
        QCOMPARE(requests_.size(), 2);
        // No execution view on the import-contract page.
        GenericListPage *imports = f->page(QStringLiteral("进口合同"));
        imports->load(context(QStringLiteral("进口合同"), ScopeOwn));
        imports->runCommand(QStringLiteral("履约"));
        imports->runCommand(QStringLiteral("备货"));
        QCOMPARE(requests_.size(), 2);
        QVERIFY(messages_.isEmpty());
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from details"), {}));
    }

private:
    QStringList messages_;
    QList<RecordRequest> requests_;
    int dialogCalls_ = 0;
};

QTEST_MAIN(TestRecordCommands)
#include "test_recordcommands.moc"
