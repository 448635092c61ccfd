#pragma once
// INI files as programs of Chinese Windows write them: GBK text, "[section]" lines, "key=value"
// lines, comments after ";". Qt reads INI files as UTF-8 only, so the files that users and
// outside tools share (excel.ini, config.ini) go through this small reader and writer.
// Sections and keys compare without regard to case, as Windows compares them; the first of
// equal sections or keys counts. Writing keeps every other line as it was.
//
//   kv::ini::GbkIni ini;
//   QString error;
//   if (!ini.load(path, &error)) …                      // a missing file is an error too
//   const int width = ini.intValue("报价单1", "产品图片宽").value_or(230);
//   ini.setValue("报价单1", "产品图片宽", "300");
//   if (!ini.save(path, &error)) …                       // text GBK cannot hold is refused
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::ini {

// A text file in GBK. Reading fails with *error when the file is missing or unreadable.
bool readGbkText(const QString &path, QString *text, QString *error = nullptr);
// Writes a text as GBK through a temporary file renamed over the target, so a failed write
// leaves the old file. Text with a character GBK has no code for is refused, naming it, and
// nothing is written.
bool writeGbkText(const QString &path, const QString &text, QString *error = nullptr);

class GbkIni {
public:
    bool load(const QString &path, QString *error = nullptr);
    bool save(const QString &path, QString *error = nullptr) const;

    void setText(const QString &text);
    QString text() const { return lines_.join(QStringLiteral("\r\n")); }

    // The value of a key (blanks around it removed); nullopt when the section or key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // The value as a whole number; nullopt when it is missing or no integer.
    std::optional<int> intValue(const QString &section, const QString &key) const;
    // Sets a key, adding the key to its section or the section at the end when missing.
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList sections() const;

private:
    // The line of a section's header; -1 when missing.
    int sectionLine(const QString &section) const;
    // The end of the section starting at `header` (the next header or the end).
    int sectionEnd(int header) const;
    int keyLine(int header, const QString &key) const;

    QStringList lines_;
};

} // namespace kv::ini
