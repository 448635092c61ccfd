#pragma once
// A stand-in xdg-email first on PATH for the mail hand-off (platform/mail): it appends its
// arguments, one a line, and "--end" after each call, then exits with `exitCode`. With
// `present` false, PATH holds an empty folder only (no mail program at all).
//
//   kvtest::MailStandIn mailer;
//   … the command that mails …
//   QCOMPARE(mailer.args(), (QStringList{"--subject", "QUOTATION", "--attach", file, "buyer@example.com"}));
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

struct MailStandIn {
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
    explicit MailStandIn(int exitCode = 0, bool present = true)
    {
        if (!present) {
            qputenv("PATH", dir.path().toUtf8());
            return;
        }
        QFile f(dir.filePath(QStringLiteral("xdg-email")));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"%1\"\necho --end >> \"%1\"\nexit %2\n")
                    .arg(dir.filePath(QStringLiteral("args")))
                    .arg(exitCode)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toUtf8() + ':' + oldPath);
    }
    ~MailStandIn() { qputenv("PATH", oldPath); }
    // The arguments of each call, in order.
    QList<QStringList> calls() const
    {
        QFile f(dir.filePath(QStringLiteral("args")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> out{{}};
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line == QStringLiteral("--end"))
                out << QStringList{};
            else
                out.last() << line;
        }
        out.removeLast();
        return out;
    }
    // The arguments of the last call; empty when there was none.
    QStringList args() const { return calls().value(calls().size() - 1); }
};

} // namespace kvtest
