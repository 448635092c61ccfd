/*
 * Builds the argument list for xdg-email, runs the program and turns the outcome into a
 * MailResult. The calling thread blocks meanwhile, up to 10 seconds for the start and 60 for the
 * run. Success means only that the program exited with code 0, not that a mail was sent.
 */
#include "platform/mail/mailhandoff.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace kv::mail {

QStringList mailArguments(const MailMessage &message)
{
    QStringList args;
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    static const QRegularExpression linkCharacters(QStringLiteral("[:?&=\\s]"));
    // The single attachment leads the list; empty names are skipped, so no "--attach" is left
    // without its file.
    for (const QString &file : QStringList{message.file} + message.files)
        if (!file.isEmpty())
            args << QStringLiteral("--attach") << file;
    for (const QString &address : message.to + message.alsoTo)
        if (!address.isEmpty() && !address.startsWith(QLatin1Char('-'))
            && !address.contains(linkCharacters))
            args << address;
    return args;
}

MailResult sendAttachment(const MailMessage &message)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return {false, QStringLiteral("找不到邮件程序 xdg-email，请安装 xdg-utils 后再发送。")};
    QProcess p;
    p.setProgram(program);
    p.setArguments(mailArguments(message));
    // Error output joins standard output, so the readAll() below can quote either in the message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(10000))
        return {false, QStringLiteral("不能启动邮件程序：%1").arg(p.errorString())};
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Gives the killed process a moment to end before `p` is destroyed.
        p.waitForFinished(2000);
        return {false, QStringLiteral("邮件程序没有响应。")};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        return {false, QStringLiteral("邮件程序未能打开新邮件（退出码 %1）%2").arg(p.exitCode()).arg(said.isEmpty() ? QString() : QStringLiteral("：") + said)};
    }
    return {true, {}};
}

} // namespace kv::mail
