#pragma once
// Answers the save question of a window with unsaved changes (保存 / 不保存 / 取消) through
// the button of that caption, as a user does. `before` runs first (a fault taken away);
// `asked` receives the question. Call it before the action that asks.
//
//   kvtest::answerSaveQuestion(QStringLiteral("不保存"), &asked);
//   QTest::mouseClick(w->closeButton, Qt::LeftButton);
#include "support/modaldialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <functional>

namespace kvtest {

inline void answerSaveQuestion(const QString &button, QString *asked, const std::function<void()> &before = {})
{
    whenModal<QMessageBox>([button, asked, before](QMessageBox *box) {
        if (asked)
            *asked = box->text();
        // With KV_SHOTS naming a folder, a picture of the question as it is shown.
        if (const QString folder = qEnvironmentVariable("KV_SHOTS"); !folder.isEmpty() && QDir().mkpath(folder))
            box->grab().save(folder + QStringLiteral("/save-question.png"));
        if (before)
            before();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("the question has no button ") + button));
    });
}

// The rows of a close-with-pending-changes test: each database kind × each answer, with
// what it leaves: the change written, the window still open.
inline void addSaveAnswers()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("open");
    for (const char *kind : {"sqlite", "postgres"}) {
        QTest::addRow("%s save", kind) << QString::fromLatin1(kind) << QStringLiteral("保存") << true << false;
        QTest::addRow("%s discard", kind) << QString::fromLatin1(kind) << QStringLiteral("不保存") << false << false;
        QTest::addRow("%s stay", kind) << QString::fromLatin1(kind) << QStringLiteral("取消") << false << true;
    }
}

} // namespace kvtest
