/*
 * Builds a small .xls workbook in memory and can save it to disk. A caller sets the two flags,
 * adds sheets and fills their cells; file() then serialises the present state. workbookStream()
 * writes the global records and appends what sheetStream() makes of each sheet, and file() pads
 * that stream to 512-byte sectors and puts the header, directory and allocation tables around it.
 * Nothing is kept between calls, so a changed field shows in the next one.
 */
#pragma once
// A small writer of .xls workbooks (BIFF8 records in a compound file) for tests and
// benchmarks: sheets of numbers, texts and dates, the 1900 or 1904 date system, and a
// password mark (FILEPASS) for the protected-workbook case. It writes only what a reader
// needs; no spreadsheet program is involved.
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtEndian>

#include <cstring>
#include <map>

namespace kv::test {

class XlsFixture {
public:
    struct Sheet {
        QString name;
        // sheetStream() subtracts 1 from both numbers, so keys must start at 1; the map's order
        // gives the records row by row, columns ascending.
        std::map<std::pair<int, int>, QVariant> cells; // (row, col) from 1
    };
    bool date1904 = false;
    // Adds the FILEPASS record and nothing more: the records after it stay in plain form.
    bool passwordMark = false;
    QVector<Sheet> sheets;

    // The reference points into `sheets`, and a further addSheet() may move the elements: fill one
    // sheet before adding the next.
    Sheet &addSheet(const QString &name)
    {
        sheets.push_back({name, {}});
        return sheets.back();
    }

    QByteArray workbookStream() const
    {
        QByteArray globals;
        rec(globals, 0x0809, bof(0x0005));
        if (passwordMark) {
            QByteArray fp(54, '\x11');
            put16(fp, 0, 1); // RC4
            put16(fp, 2, 1);
            put16(fp, 4, 1);
            rec(globals, 0x002F, fp);
        }
        rec(globals, 0x0042, u16(1200));
        rec(globals, 0x0022, u16(date1904 ? 1 : 0));
        // Custom format 164: a Chinese long date.
        QByteArray fmt = u16(164);
        fmt += xlString16(QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
        rec(globals, 0x041E, fmt);
        // A cell record names its format by position in this loop; sheetStream() writes 1 for
        // dates, so the order must stay.
        for (int xf : {0, 14, 164}) { // XF 0 general, 1 short date, 2 the custom date
            QByteArray x(20, '\0');
            put16(x, 2, quint16(xf));
            rec(globals, 0x00E0, x);
        }
        QVector<int> sheetPosAt;
        QByteArray sheetsData;
        QVector<QByteArray> bodies;
        for (const Sheet &s : sheets)
            bodies << sheetStream(s);
        // BOUNDSHEET records: their length is known before the positions are.
        QVector<QByteArray> bounds;
        for (const Sheet &s : sheets) {
            // The first four bytes are room for the sheet's position, filled in below. The name's
            // length takes one byte, which limits it to 255 UTF-16 units.
            QByteArray b(6, '\0');
            b.append(char(s.name.size()));
            b.append(char(1));
            b.append(reinterpret_cast<const char *>(s.name.utf16()), s.name.size() * 2);
            bounds << b;
        }
        // A record is a 4-byte head plus its data. One sheet named "S1" gives a body of 6 + 2 + 4
        // = 12 bytes, so that sheet starts at globals.size() + 4 + 16.
        int size = globals.size() + 4; // + EOF
        for (const QByteArray &b : bounds)
            size += 4 + b.size();
        QByteArray out = globals;
        int pos = size;
        for (int i = 0; i < sheets.size(); ++i) {
            put32(bounds[i], 0, quint32(pos));
            rec(out, 0x0085, bounds[i]);
            pos += bodies[i].size();
        }
        rec(out, 0x000A, {});
        for (const QByteArray &b : bodies)
            out += b;
        return out;
    }

    // The compound file around the workbook stream.
    QByteArray file() const
    {
        QByteArray stream = workbookStream();
        // The header names 4096 as the size below which a stream belongs in the mini stream, so a
        // shorter one is padded: 1000 bytes grow to 4096, which is 8 sectors.
        const int streamSize = qMax<int>(stream.size(), 4096); // no mini stream
        stream.append(QByteArray(streamSize - stream.size(), '\0'));
        stream.append(QByteArray((512 - streamSize % 512) % 512, '\0'));
        const quint32 S = quint32(stream.size() / 512);
        // Sectors: stream, directory, FAT, DIFAT.
        quint32 F = 1, D = 0;
        // The FAT also has entries for its own sectors and the DIFAT's, so the counts are repeated
        // until they settle. With S = 127 the total is 129, which needs 2 FAT sectors; the total
        // becomes 130, still 2, and the loop ends.
        for (;;) {
            const quint32 total = S + 1 + F + D;
            const quint32 needF = (total + 127) / 128;
            const quint32 needD = needF > 109 ? (needF - 109 + 126) / 127 : 0;
            if (needF == F && needD == D)
                break;
            F = needF;
            D = needD;
        }
        // These numbers count sectors after the header and must follow the order in which the
        // parts are joined at the end.
        const quint32 dirSector = S, fatStart = S + 1, difatStart = S + 1 + F;
        const quint32 END = 0xFFFFFFFE, FREE = 0xFFFFFFFF, FATSECT = 0xFFFFFFFD, DIFSECT = 0xFFFFFFFC;
        QVector<quint32> fat(int(F * 128), FREE);
        for (quint32 i = 0; i < S; ++i)
            fat[int(i)] = i + 1 < S ? i + 1 : END;
        fat[int(dirSector)] = END;
        for (quint32 i = 0; i < F; ++i)
            fat[int(fatStart + i)] = FATSECT;
        for (quint32 i = 0; i < D; ++i)
            fat[int(difatStart + i)] = DIFSECT;

        QByteArray header(512, '\0');
        const unsigned char sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::memcpy(header.data(), sig, 8);
        put16(header, 24, 0x003E);
        put16(header, 26, 3);
        put16(header, 28, 0xFFFE);
        put16(header, 30, 9);
        put16(header, 32, 6);
        put32(header, 44, F);
        put32(header, 48, dirSector);
        put32(header, 56, 4096);
        put32(header, 60, END);
        put32(header, 68, D ? difatStart : END);
        put32(header, 72, D);
        for (quint32 i = 0; i < 109; ++i)
            put32(header, int(76 + 4 * i), i < F ? fatStart + i : FREE);

        QByteArray dir(512, '\0');
        // Fills one 128-byte directory slot. The name's length is in bytes with its terminator:
        // "Workbook" gives (8 + 1) * 2 = 18, an empty slot 0.
        auto entry = [&](int i, const QString &name, int type, quint32 child, quint32 start, quint32 size) {
            const int o = i * 128;
            std::memcpy(dir.data() + o, name.utf16(), size_t(name.size()) * 2);
            put16(dir, o + 64, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
            dir[o + 66] = char(type);
            dir[o + 67] = char(1);
            put32(dir, o + 68, 0xFFFFFFFF);
            put32(dir, o + 72, 0xFFFFFFFF);
            put32(dir, o + 76, child);
            put32(dir, o + 116, start);
            put32(dir, o + 120, size);
        };
        entry(0, QStringLiteral("Root Entry"), 5, 1, END, 0);
        entry(1, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(streamSize));
        entry(2, {}, 0, 0xFFFFFFFF, 0, 0);
        entry(3, {}, 0, 0xFFFFFFFF, 0, 0);

        QByteArray fatBytes(int(F * 512), '\0');
        for (int i = 0; i < fat.size(); ++i)
            put32(fatBytes, 4 * i, fat[i]);
        QByteArray difat(int(D * 512), '\0');
        for (quint32 k = 0; k < D; ++k) {
            for (quint32 j = 0; j < 127; ++j) {
                // The header lists the first 109 FAT sectors, so k = 0 starts at 109 and k = 1 at
                // 236; the last four bytes of a DIFAT sector link to the next one.
                const quint32 idx = 109 + k * 127 + j;
                put32(difat, int(k * 512 + 4 * j), idx < F ? fatStart + idx : FREE);
            }
            put32(difat, int(k * 512 + 508), k + 1 < D ? difatStart + k + 1 : END);
        }
        return header + stream + dir + fatBytes + difat;
    }

    bool save(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(file()) >= 0;
    }

    // The serial number of a date in the workbook's system.
    double serial(const QDate &d) const
    {
        // Counting from 1899-12-30 allows for the 29 February 1900 that the 1900 system wrongly
        // includes: 1900-03-01 gives 61. In the 1904 system 1904-01-01 is 0.
        return date1904 ? double(QDate(1904, 1, 1).daysTo(d)) : double(QDate(1899, 12, 30).daysTo(d));
    }

private:
    static void put16(QByteArray &b, int o, quint16 v) { qToLittleEndian(v, b.data() + o); }
    static void put32(QByteArray &b, int o, quint32 v) { qToLittleEndian(v, b.data() + o); }
    static QByteArray u16(quint16 v)
    {
        QByteArray b(2, '\0');
        put16(b, 0, v);
        return b;
    }
    // The length field has 16 bits and long data is not split, so `data` must stay below 65536
    // bytes.
    static void rec(QByteArray &out, quint16 type, const QByteArray &data)
    {
        QByteArray h(4, '\0');
        put16(h, 0, type);
        put16(h, 2, quint16(data.size()));
        out += h;
        out += data;
    }
    static QByteArray bof(quint16 kind)
    {
        QByteArray b(16, '\0');
        put16(b, 0, 0x0600);
        put16(b, 2, kind);
        put16(b, 4, 0x0DBB);
        put16(b, 6, 0x07CC);
        put32(b, 12, 6);
        return b;
    }
    static QByteArray xlString16(const QString &s)
    {
        QByteArray b = u16(quint16(s.size()));
        b.append(char(1));
        b.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        return b;
    }
    QByteArray sheetStream(const Sheet &s) const
    {
        QByteArray out;
        rec(out, 0x0809, bof(0x0010));
        int maxRow = 0, maxCol = 0;
        for (const auto &c : s.cells) {
            maxRow = qMax(maxRow, c.first.first);
            maxCol = qMax(maxCol, c.first.second);
        }
        QByteArray dim(14, '\0');
        put32(dim, 4, quint32(maxRow));
        put16(dim, 10, quint16(maxCol));
        rec(out, 0x0200, dim);
        for (const auto &[rc, v] : s.cells) {
            QByteArray head(6, '\0');
            put16(head, 0, quint16(rc.first - 1));
            put16(head, 2, quint16(rc.second - 1));
            // The variant's type picks the record: dates and the three listed number types become
            // numbers, anything else its toString() text.
            const int t = v.typeId();
            if (t == QMetaType::QDate) {
                put16(head, 4, 1);
                double d = serial(v.toDate());
                QByteArray n = head + QByteArray(reinterpret_cast<const char *>(&d), 8);
                rec(out, 0x0203, n);
            } else if (t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::LongLong) {
                double d = v.toDouble();
                rec(out, 0x0203, head + QByteArray(reinterpret_cast<const char *>(&d), 8));
            } else {
                rec(out, 0x0204, head + xlString16(v.toString()));
            }
        }
        rec(out, 0x000A, {});
        return out;
    }
};

} // namespace kv::test
