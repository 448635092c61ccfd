/*
 * Reads and writes GBK text files and edits an INI held as a plain list of lines. load() decodes
 * the file and setText() splits it into lines_, the class's only state; nothing is parsed ahead,
 * so each lookup scans the lines again. value() and setValue() first find the header's index, then
 * search from it to the next header. Such an index holds only until lines are inserted.
 */
#include "platform/ini/gbkini.h"

#include "platform/rtf/rtfcodepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kv::ini {

namespace {

// "[name]" → name; nullopt for any other line.
std::optional<QString> headerName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    // The name ends at the first "]" and the rest of the line is ignored: "[ab] x" has it at 3, so
    // mid(1, 2) gives "ab".
    return t.mid(1, close - 1).trimmed();
}

// "key=value" → key; nullopt for comments and other lines.
std::optional<QString> keyName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return t.left(eq).trimmed();
}

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

bool readGbkText(const QString &path, QString *text, QString *error)
{
    QFile f(path);
    if (!f.exists()) {
        if (error)
            *error = QStringLiteral("文件“%1”不存在。").arg(QFileInfo(path).fileName());
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不能读取文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString());
        return false;
    }
    *text = rtf::fromGbk(f.readAll());
    return true;
}

bool writeGbkText(const QString &path, const QString &text, QString *error)
{
    QString bad;
    const auto bytes = rtf::toGbk(text, &bad);
    if (!bytes) {
        if (error)
            *error = QStringLiteral("文字“%1”不能用GBK编码保存，请删除或改用其他文字。").arg(bad);
        return false;
    }
    QSaveFile f(path);
    // A short write fails too; without commit() QSaveFile drops its temporary file.
    if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("不能保存文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString());
        return false;
    }
    return true;
}

bool GbkIni::load(const QString &path, QString *error)
{
    QString text;
    if (!readGbkText(path, &text, error))
        return false;
    // Reached only after a successful read, so a failed load keeps the previous lines.
    setText(text);
    return true;
}

bool GbkIni::save(const QString &path, QString *error) const
{
    // text() puts breaks only between lines, so the last line gets its own here.
    return writeGbkText(path, text() + QStringLiteral("\r\n"), error);
}

void GbkIni::setText(const QString &text)
{
    QString t = text;
    // CRLF goes first: replacing CR first would turn one CRLF into two breaks and add a blank
    // line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    // split() on an empty string would give one empty line instead of none.
    lines_ = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

int GbkIni::sectionLine(const QString &section) const
{
    for (int i = 0; i < lines_.size(); ++i)
        if (const auto name = headerName(lines_.at(i)); name && same(*name, section.trimmed()))
            return i;
    return -1;
}

int GbkIni::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < lines_.size() && !headerName(lines_.at(i)))
        ++i;
    return i;
}

// `header` must be a found header: with -1 the scan would cover the lines before the first
// section.
int GbkIni::keyLine(int header, const QString &key) const
{
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (const auto name = keyName(lines_.at(i)); name && same(*name, key.trimmed()))
            return i;
    return -1;
}

std::optional<QString> GbkIni::value(const QString &section, const QString &key) const
{
    const int header = sectionLine(section);
    if (header < 0)
        return std::nullopt;
    const int line = keyLine(header, key);
    if (line < 0)
        return std::nullopt;
    const QString &l = lines_.at(line);
    // Cut at the first "=", so "a=b=c" gives "b=c".
    return l.mid(l.indexOf(QLatin1Char('=')) + 1).trimmed();
}

std::optional<int> GbkIni::intValue(const QString &section, const QString &key) const
{
    const auto v = value(section, key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int n = v->toInt(&ok);
    // Text such as "12.5", an empty value or a number beyond int all give nullopt.
    return ok ? std::optional<int>(n) : std::nullopt;
}

void GbkIni::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString line = key.trimmed() + QLatin1Char('=') + value;
    int header = sectionLine(section);
    if (header < 0) {
        if (!lines_.isEmpty() && !lines_.constLast().trimmed().isEmpty())
            lines_ << QString();
        lines_ << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << line;
        return;
    }
    const int at = keyLine(header, key);
    if (at >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and any blanks around
        // "=" go.
        lines_[at] = line;
        return;
    }
    // After the section's last non-empty line.
    int end = sectionEnd(header);
    // Blank lines before the next header stay there: with the header at 0, a key at 1, a blank at
    // 2 and the next header at 3, `end` drops to 2. In an empty section it stops just below the
    // header.
    while (end - 1 > header && lines_.at(end - 1).trimmed().isEmpty())
        --end;
    lines_.insert(end, line);
}

QStringList GbkIni::sections() const
{
    QStringList out;
    for (const QString &l : lines_)
        if (const auto name = headerName(l))
            out << *name;
    return out;
}

} // namespace kv::ini
