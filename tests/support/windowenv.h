#pragma once
// The database of a window test: made once per database kind (the data column "sqlite" or
// "postgres") with the test's fixture, the two data modules on it installed as the program's,
// and a person signed in. For tests that link the windows (it signs in through the shell).
//
//   WindowEnv *env = windowEnv(QTest::currentDataTag(), fill, {.person = "002"}, &why);
//
// With `freshModules` the data modules are made again on every call, so that the modules a
// window finds by name (the newest of that name) are the current test's own.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/editorbase.h"
#include "forms/linegrid.h"
#include "shell/shellfixture.h"
#include "support/session.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QDir>
#include <QTabWidget>
#include <QToolBar>
#include <QHash>
#include <QTest>
#include <functional>
#include <memory>

namespace kvtest {

struct WindowEnv {
    kv::Db db;
    std::unique_ptr<kv::TdtmdlBusiness> business;
    std::unique_ptr<kv::TdtmdlDocument> document;
    std::unique_ptr<shelltest::PersonList> persons;
};

struct WindowEnvOptions {
    QString person = QStringLiteral("002"); // signed in on every call
    bool freshModules = false;
};

inline WindowEnv *windowEnv(const QString &kind, const std::function<bool(const kv::Db &)> &fill,
                            const WindowEnvOptions &options, QString *why)
{
    static QHash<QString, WindowEnv *> envs;
    WindowEnv *e = envs.value(kind);
    if (!e) {
        // The kind is the first word of the row's name ("postgres 全部"); a row named otherwise
        // gives it in its "kind" column.
        const QString named = kind.section(QLatin1Char(' '), 0, 0);
        auto db = named == QLatin1String("sqlite") || named == QLatin1String("postgres") ? dbForKind(named, why) : dbForRow(why);
        if (!db)
            return nullptr;
        if (!fill(*db)) {
            *why = QStringLiteral("the fixture could not be written");
            return nullptr;
        }
        e = new WindowEnv{*db, {}, {}, std::make_unique<shelltest::PersonList>(*db)};
        envs.insert(kind, e);
    }
    if (!e->business || options.freshModules) {
        kv::dtmdlBusiness = nullptr;
        kv::dtmdlDocument = nullptr;
        e->document.reset();
        e->business.reset();
        e->business = std::make_unique<kv::TdtmdlBusiness>();
        e->document = std::make_unique<kv::TdtmdlDocument>();
        kv::DbError err;
        if (!e->business->DataModuleCreate(e->db, &err) || !e->document->DataModuleCreate(e->db, &err)) {
            *why = err.message + err.cause;
            e->document.reset();
            e->business.reset();
            return nullptr;
        }
    }
    kv::dtmdlBusiness = e->business.get();
    kv::dtmdlDocument = e->document.get();
    e->persons->signIn(options.person);
    return e;
}

// A value of the first row of a query (invalid when none), and that value as a count.
inline QVariant firstValue(const kv::Db &db, const QString &sql, const QVariantMap &params = {})
{
    kv::DbError err;
    auto q = db.exec(sql, params, &err);
    return q && q->next() ? q->value(0) : QVariant();
}
inline int countOf(const kv::Db &db, const QString &sql, const QVariantMap &params = {})
{
    return firstValue(db, sql, params).toInt();
}

// The rights snapshot of an item that may be entered and seen entirely: `modify` also grants
// new and export, `scope` is the modify scope.
inline kv::ItemRights itemRights(const QString &item, bool modify, const QString &scope, bool price = true)
{
    kv::ItemRights r;
    r.item = item;
    r.found = r.enter = r.granted = true;
    r.modify = r.newRight = r.exportRight = modify;
    r.price = price;
    r.modifyScope = scope;
    r.viewScope = kv::ScopeAll;
    return r;
}

// Closes an editor without its questions and lets Qt delete it.
inline void closeQuietly(kv::forms::EditorBase *ed)
{
    if (ed)
        ed->closeWithoutSaving();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With KV_SHOTS naming a folder, shows `w` and saves one picture of each page of its first
// tab widget (or of the window) there, named `name`-N.png: for looking at a window by eye.
// The commands of a window's tool bars that do not fit at `size` (those behind a bar's overflow
// arrow), by caption; empty when the window shows them all.
inline QStringList hiddenCommands(QWidget *w, QSize size = QSize(1280, 1024 - 60))
{
    w->resize(size);
    w->show();
    QCoreApplication::processEvents();
    QStringList hidden;
    for (QToolBar *bar : w->findChildren<QToolBar *>()) {
        // A bar too narrow for its commands shows its overflow arrow and hides their widgets.
        const auto *overflow = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
        if (!bar->isVisible() || !overflow || !overflow->isVisible())
            continue;
        for (QAction *a : bar->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            QWidget *shown = bar->widgetForAction(a);
            if (shown && !shown->isVisible())
                hidden << (a->text().isEmpty() ? shown->accessibleName() : a->text());
        }
    }
    return hidden;
}

inline void shoot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("KV_SHOTS");
    if (folder.isEmpty() || !w)
        return;
    QDir().mkpath(folder);
    w->show();
    QTest::qWait(30);
    auto *tabs = w->findChild<QTabWidget *>();
    const int pages = tabs ? tabs->count() : 1;
    const int shown = tabs ? tabs->currentIndex() : 0;
    for (int i = 0; i < pages; ++i) {
        if (tabs)
            tabs->setCurrentIndex(i);
        QTest::qWait(30);
        w->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(i));
    }
    if (tabs)
        tabs->setCurrentIndex(shown); // the window goes on as it was
}

// Types `text` into the cell of `field` on the grid's current row as a user does (F2, the
// keys, Tab) and commits it.
inline void typeCell(kv::forms::LineGrid *grid, const QString &field, const QString &text)
{
    QTableView *view = grid->view();
    const QModelIndex cell = view->model()->index(grid->dataset()->recNo(), grid->columnIndex(field));
    view->setCurrentIndex(cell);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY2(editor && editor != view, qPrintable(field));
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    grid->commitEdit();
}

// Types `text` into the cell of `field` on `row` as a user does: a click on the cell, the keys
// (the first opens the cell's editor), then Tab, which commits it (nothing else is asked of the
// grid); with `leaveOpen` the cell's editor stays open with the text, as when a command comes.
inline void clickAndType(kv::forms::LineGrid *grid, int row, const QString &field, const QString &text, bool leaveOpen = false)
{
    QTableView *view = grid->view();
    const QModelIndex cell = view->model()->index(row, grid->columnIndex(field));
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QCOMPARE(view->currentIndex(), cell);
    QTest::keyClicks(view, text.left(1));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY2(editor && editor != view, qPrintable(field));
    QTest::keyClicks(editor, text.mid(1));
    if (!leaveOpen)
        QTest::keyClick(editor, Qt::Key_Tab);
}

} // namespace kvtest

// The window environment of the database that `kind` names ("sqlite", "postgres"; a fresh
// data module each time), in `var`; skips without a database server (fails under CI).
#define KV_WINDOW_ENV_OF(var, kind, fill)                                                         \
    QString why_;                                                                                 \
    kvtest::WindowEnv *var = kvtest::windowEnv(kind, fill, {.freshModules = true}, &why_);        \
    if (!var) {                                                                                   \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));                             \
        QSKIP(qPrintable(why_));                                                                  \
    }

// The same for the current data row (its tag names the database).
#define KV_WINDOW_ENV(var, fill) KV_WINDOW_ENV_OF(var, QTest::currentDataTag(), fill)
