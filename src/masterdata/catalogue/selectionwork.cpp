/*
 * Carries out the batch commands on a selection of commodities: saving pictures, filling a
 * workbook, writing and converting the collector's text file, and rewriting stored pictures. Each
 * run walks the keys in order, asks the progress sink before each commodity whether to go on, and
 * puts a commodity's failure into WorkResult::failed so that one bad record does not end the run.
 * The two picture-rewriting commands share one loop and differ in the function that makes the new
 * image bytes. The collector's steps build on each other: the settings name the folders,
 * writeCollectorFile produces the text file, and runCollector hands that file to the configured
 * command.
 */
#include "masterdata/catalogue/selectionwork.h"

#include "data/cellvalues.h"
#include "data/engine/progresssink.h"
#include "data/engine/schema.h"
#include "data/rules/commodity.h"
#include "platform/excel/excelcell.h"
#include "platform/excel/templatefiller.h"
#include "platform/ini/gbkini.h"
#include "platform/picture/picture.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace kv::catalogue {

namespace {

// A null sink means "go on", so the runs work without a progress display. The closing calls with
// keys.size() ignore the answer, because by then there is nothing left to cancel.
bool step(ProgressSink *progress, int done)
{
    return !progress || progress->step(done);
}

QString dbErrorText(const DbError &e)
{
    return e.cause.isEmpty() ? e.message : e.message + QLatin1Char(' ') + e.cause;
}

// The first `photo` row of a commodity: its id and main picture; nullopt when there is none.
struct PhotoRow {
    QVariant id;
    QByteArray picture;
};
// The main picture is the row with the lowest id. Nullopt stands both for a failed query and for a
// commodity without a row, so a caller must look at err before it treats the result as "no
// picture".
std::optional<PhotoRow> mainPicture(const Db &db, const QString &code, DbError *err)
{
    auto q = db.exec(QStringLiteral("select id, photo from photo where bianhao=:code order by id"), {{QStringLiteral("code"), code}}, err);
    if (!q || !q->next())
        return std::nullopt;
    return PhotoRow{q->value(0), q->value(1).toByteArray()};
}

} // namespace

ShownPrices ShownPrices::of(bool priceRight, bool caigou, bool xiaoshou)
{
    // The price right is needed for either price, and each flag then opens its own. With the
    // right, caigou off and xiaoshou on, the result is {false, true}: factory price hidden, export
    // price shown.
    return {priceRight && caigou, priceRight && xiaoshou};
}

// ---- 保存图片 ---------------------------------------------------------------------------------

QString pictureFileName(const QString &code)
{
    // The code is trimmed first, so a code of blanks counts as empty too. " A/12:3 " becomes
    // "A_12_3.jpg".
    QString name = code.trimmed();
    if (name.isEmpty())
        return {};
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name)
        if (c.unicode() < 0x20 || forbidden.contains(c))
            c = QLatin1Char('_');
    // Leading dots would hide the file, or name this folder or the one above.
    for (QChar &c : name) {
        // The loop ends at the first character that is not a dot, so dots further in are kept:
        // "..a.b" gives "__a.b.jpg".
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('_');
    }
    return name + QStringLiteral(".jpg");
}

QString savePicturesFolderQuestion() { return QStringLiteral("请选择保存图片的目录"); }

WorkResult saveCommodityPictures(const Db &db, const QStringList &keys, const QString &folder, ProgressSink *progress)
{
    WorkResult r;
    const QDir dir(folder);
    // Made absolute because it is compared with absolutePath() of each target below; a relative
    // folder would never match.
    const QString root = QFileInfo(folder).absoluteFilePath();
    for (int i = 0; i < keys.size(); ++i) {
        if (!step(progress, i)) {
            // Files written before the cancel stay in the folder and remain counted in done.
            r.cancelled = true;
            break;
        }
        const QString code = keys.at(i).trimmed();
        DbError err;
        const auto photo = mainPicture(db, code, &err);
        // Must come before the test for a missing picture: a failed query also returns nullopt and
        // would otherwise be counted as skipped.
        if (err.isSet()) {
            r.failed << code + QStringLiteral("：") + dbErrorText(err);
            continue;
        }
        const QString name = pictureFileName(code);
        // Three cases count as skipped: no photo row, a row with empty picture bytes, and a blank
        // code that gives no file name.
        if (!photo || photo->picture.isEmpty() || name.isEmpty()) {
            ++r.skipped;
            continue;
        }
        const QString path = dir.absoluteFilePath(name);
        if (QFileInfo(path).absolutePath() != root) { // cannot happen with the name above; kept as the guard
            r.failed << code + QStringLiteral("：文件名不合法");
            continue;
        }
        // QSaveFile writes to a temporary file and puts it in place at commit(). If opening,
        // writing or committing fails, an older file of the same name stays as it was.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(photo->picture) != photo->picture.size() || !f.commit()) {
            r.failed << code + QStringLiteral("：") + f.errorString();
            continue;
        }
        ++r.done;
    }
    step(progress, keys.size());
    return r;
}

// ---- 导出所选商品 -----------------------------------------------------------------------------

const QList<ExportColumn> &selectionExportColumns()
{
    // The position in this list is the column in the sheet and also the position in the select
    // statement, so an entry inserted in the middle moves the columns after it in both.
    static const QList<ExportColumn> columns{
        {"公司货号", "bianhao"},    {"HS编码", "hscode"},       {"客户货号", "khitem"},         {"工厂货号", "gcitem"},
        {"商品类别", "category"},   {"英文商品名称", "commodity"}, {"英文品名描述", "description"}, {"中文商品名称", "description_c"},
        {"颜色", "color"},          {"包装", "package"},        {"外箱长", "length"},           {"外箱宽", "width"},
        {"外箱高", "height"},       {"每箱毛重", "grsctn"},     {"每箱净重", "netctn"},         {"每箱数量", "qtyctn"},
        {"集装箱装箱量", "cnterqty"}, {"单位", "unit"},         {"工厂价格", "rmbprice"},       {"中文品名描述", "commodity_c"},
        {"建立日期", "wdate"},      {"美元单价", "usdprice"},   {"客户条形码", "codebar2"},     {"公司条形码", "codebar1"},
        {"图片路径", "photofile"},  {"内盒数量", "inner"},      {"每箱内盒", "outer"},          {"包装单位", "packunit"},
        {"退税率", "taxrate"},      {"供货商编号", "cust_id"},
    };
    return columns;
}

WorkResult exportSelectedCommodities(const Db &db, const QStringList &keys, const ShownPrices &prices,
                                     const QString &templateFile, const QString &target, ProgressSink *progress)
{
    WorkResult r;
    excel::TemplateFiller filler;
    if (!filler.open(templateFile, &r.error))
        return r;
    const QList<ExportColumn> &cols = selectionExportColumns();
    const schema::Table *table = schema::Schema::business().table(QStringLiteral("commodity"));
    QStringList select;
    std::vector<const schema::Column *> types;
    // Captions, select list and column types are built in one loop so that index c means the same
    // column in each. The sheet counts from 1, hence c + 1.
    for (int c = 0; c < cols.size(); ++c) {
        filler.setCell(1, c + 1, QString::fromUtf8(cols[c].caption));
        const QString field = QString::fromUtf8(cols[c].field);
        // Fields such as inner and outer are SQL keywords and would break the statement if they
        // were written bare.
        select << sql::ident(field);
        types.push_back(table ? table->column(field) : nullptr);
    }
    const QString sqlText = QStringLiteral("select %1 from commodity where bianhao=:code").arg(select.join(QLatin1Char(',')));
    // Kept outside the lambda and captured by reference: it carries the position in keys from one
    // call of the feed to the next.
    int next = 0;
    filler.setRowFeed(2, [&](QVariantList *cells) {
        // One call delivers at most one row and runs past keys that fail, so the sheet gets no
        // blank lines. With three keys of which the second is gone, the feed returns Row, then Row
        // for the third key, then End, and the data fills rows 2 and 3.
        while (next < keys.size()) {
            if (!step(progress, next))
                return excel::TemplateFiller::Feed::Cancel;
            const QString code = keys.at(next++);
            DbError err;
            auto q = db.exec(sqlText, {{QStringLiteral("code"), code}}, &err);
            if (!q) {
                r.failed << code + QStringLiteral("：") + dbErrorText(err);
                continue;
            }
            if (!q->next()) {
                r.failed << code + QStringLiteral("：商品资料已不存在");
                continue;
            }
            for (int c = 0; c < cols.size(); ++c) {
                const QLatin1String field(cols[c].field);
                QVariant v = q->value(c);
                // A hidden price is emptied cell by cell while its column and caption stay, so the
                // layout is the same for every person.
                if ((field == QLatin1String("rmbprice") && !prices.factory) || (field == QLatin1String("usdprice") && !prices.exportPrice))
                    v = QVariant();
                if (field == QLatin1String("cnterqty")) // the 20-foot figure of the container quantities
                    v = v.isNull() ? QVariant() : QVariant(rules::twentyFootPart(v.toString()).trimmed());
                *cells << excel::typedCellValue(types[size_t(c)], v);
            }
            ++r.done;
            return excel::TemplateFiller::Feed::Row;
        }
        return excel::TemplateFiller::Feed::End;
    });
    // Rows were counted while they were fed, but without a saved target none of them was
    // delivered, so done goes back to 0. A cancel is reported by its flag alone, not as an error.
    if (!filler.save(target, &r.error)) {
        r.cancelled = filler.cancelled();
        if (r.cancelled)
            r.error.clear();
        r.done = 0;
    }
    step(progress, keys.size());
    return r;
}

// ---- 导出为文本文件 ---------------------------------------------------------------------------

QString collectorFileName() { return QStringLiteral("产品资料.txt"); }

QString collectorText(const QList<CollectorRow> &rows)
{
    // Works on its own copy and replaces one character by one blank. The name "Cup, red" becomes
    // "Cup  red" with two blanks; with code A1, price 2.5 and barcode 690 the line reads
    // "A1,0,2.5,690,Cup  red", then the tab and CR LF.
    auto clean = [](QString v) {
        for (QChar &c : v)
            if (c == QLatin1Char(',') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
        return v;
    };
    QString text;
    for (const CollectorRow &r : rows)
        text += clean(r.code) + QStringLiteral(",0,") + clean(r.usdprice) + QLatin1Char(',') + clean(r.barcode) + QLatin1Char(',')
                + clean(r.name) + QStringLiteral("\t\r\n");
    return text;
}

CollectorSettings CollectorSettings::load()
{
    QSettings s(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
    CollectorSettings c;
    // The collector folder has to be settled first, because the tool folder falls back to it
    // further down.
    c.folder = s.value(QStringLiteral("collector/folder")).toString();
    if (c.folder.isEmpty())
        c.folder = QDir(installFolder()).filePath(QStringLiteral("数据采集"));
    // Each line is trimmed and blank lines are dropped: "conv.exe", an empty line and " -x " give
    // the list {"conv.exe", "-x"}. An argument containing blanks needs no quotes, since only line
    // breaks separate the entries.
    const QString command = s.value(QStringLiteral("collector/command")).toString();
    for (const QString &line : command.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            c.command << line.trimmed();
    c.toolFolder = s.value(QStringLiteral("collector/toolFolder")).toString();
    if (c.toolFolder.isEmpty())
        c.toolFolder = c.folder;
    const QString dbf = s.value(QStringLiteral("collector/dbf")).toString();
    if (!dbf.isEmpty())
        c.dbfName = dbf;
    return c;
}

WorkResult writeCollectorFile(const Db &db, const QStringList &keys, const ShownPrices &prices, const QString &folder,
                              QString *path, ProgressSink *progress)
{
    // All rows are read before the folder or the file is touched, so a cancel leaves an earlier
    // collector file as it was. Commodities that cannot be read are named in failed and the file
    // is written with the others.
    WorkResult r;
    QList<CollectorRow> rows;
    for (int i = 0; i < keys.size(); ++i) {
        if (!step(progress, i)) {
            r.cancelled = true;
            return r;
        }
        DbError err;
        auto q = db.exec(QStringLiteral("select bianhao, usdprice, codebar1, commodity from commodity where bianhao=:code"),
                         {{QStringLiteral("code"), keys.at(i)}}, &err);
        if (!q) {
            r.failed << keys.at(i) + QStringLiteral("：") + dbErrorText(err);
            continue;
        }
        if (!q->next()) {
            r.failed << keys.at(i) + QStringLiteral("：商品资料已不存在");
            continue;
        }
        // A hidden or missing price becomes an empty field, so the line still has its five fields.
        // A stored zero is written as a number.
        const QVariant usd = q->value(1);
        rows.append({q->value(0).toString(), prices.exportPrice && !usd.isNull() ? excel::numberText(usd.toDouble()) : QString(),
                     q->value(2).toString(), q->value(3).toString()});
    }
    if (!QDir().mkpath(folder)) {
        r.error = QStringLiteral("不能建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder));
        return r;
    }
    const QString file = QDir(folder).filePath(collectorFileName());
    if (!ini::writeGbkText(file, collectorText(rows), &r.error))
        return r;
    // Set only after the file has been written, so an error return reports no commodity as done.
    r.done = int(rows.size());
    if (path)
        *path = file;
    step(progress, keys.size());
    return r;
}

CollectorRun runCollector(const CollectorSettings &settings, const QString &textFile, ProgressSink *progress)
{
    // Every return before the process has started leaves started false and says why in message: no
    // command, the text file could not be copied, or the program did not start.
    CollectorRun run;
    if (settings.command.isEmpty()) {
        run.message = QStringLiteral("没有设置数据采集器的转换命令，请自行转换该文件。");
        return run;
    }
    const QDir tool(settings.toolFolder);
    // The folder must exist before the text file is copied into it and before it serves as the
    // working directory.
    QDir().mkpath(settings.toolFolder);
    const QString toolText = tool.filePath(QFileInfo(textFile).fileName());
    // Compared as absolute paths, because removing and copying a file onto itself would delete the
    // text that was just written.
    if (QFileInfo(toolText).absoluteFilePath() != QFileInfo(textFile).absoluteFilePath()) {
        // QFile::copy does not overwrite, so the text of an earlier run has to go first.
        QFile::remove(toolText);
        if (!QFile::copy(textFile, toolText)) {
            run.message = QStringLiteral("文件“%1”不能复制到数据采集器的文件夹“%2”，转换命令没有运行。")
                              .arg(QDir::toNativeSeparators(textFile), QDir::toNativeSeparators(settings.toolFolder));
            return run;
        }
    }
    const QString dbf = tool.filePath(settings.dbfName);
    // Remembered before the command runs; an invalid time means there was no file. This is how a
    // file the command wrote is told apart from one left by an earlier run.
    const QDateTime before = QFileInfo(dbf).exists() ? QFileInfo(dbf).lastModified() : QDateTime();
    QProcess p;
    p.setWorkingDirectory(settings.toolFolder);
    // Program and arguments are passed separately and without a shell, so no quoting or wildcard
    // expansion takes place.
    p.setProgram(settings.command.first());
    p.setArguments(settings.command.mid(1));
    p.start();
    if (!p.waitForStarted(5000)) {
        run.message = QStringLiteral("数据采集器的转换命令“%1”无法启动：%2").arg(settings.command.first(), p.errorString());
        return run;
    }
    run.started = true;
    if (progress)
        progress->start(QStringLiteral("正在运行数据采集器的转换命令..."), 0);
    int ticks = 0;
    // Waits in slices of 50 ms so that the windows keep painting and a cancel is noticed between
    // two slices.
    while (!p.waitForFinished(50)) {
        QCoreApplication::processEvents();
        if (!step(progress, ++ticks)) {
            // The second wait gives the killed process up to three seconds to end before p is
            // destroyed. No data file is copied back after a cancel.
            p.kill();
            p.waitForFinished(3000);
            run.cancelled = true;
            run.message = QStringLiteral("转换命令已取消。");
            return run;
        }
    }
    if (progress)
        progress->finish();
    // The exit code means nothing after a crash, so that case keeps -1, the value of a run that
    // never finished.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QFileInfo written(dbf);
    // Counts as written when the file is new or its time has changed. A file the command left
    // alone is not copied back.
    const bool dbfWritten = written.exists() && (!before.isValid() || written.lastModified() != before);
    if (dbfWritten) {
        const QString back = QDir(settings.folder).filePath(settings.dbfName);
        // When the tool works in the collector folder itself the file is already in place; the
        // remove below would delete it.
        if (QFileInfo(back).absoluteFilePath() == written.absoluteFilePath()) {
            run.dbfCopied = true;
        } else {
            QFile::remove(back);
            run.dbfCopied = QFile::copy(dbf, back);
        }
    }
    // The most serious outcome gives the text: crash, then exit code, then a failed copy. A
    // command that ended well without writing a data file gets the plain closing text.
    if (p.exitStatus() != QProcess::NormalExit)
        run.message = QStringLiteral("转换命令异常结束。");
    else if (run.exitCode != 0)
        run.message = QStringLiteral("转换命令结束，退出代码 %1。").arg(run.exitCode);
    else if (dbfWritten && !run.dbfCopied)
        run.message = QStringLiteral("转换命令已完成，但数据文件“%1”不能复制到%2。")
                          .arg(QDir::toNativeSeparators(dbf), QDir::toNativeSeparators(settings.folder));
    else
        run.message = run.dbfCopied ? QStringLiteral("转换命令已完成，数据文件已复制到%1。").arg(QDir::toNativeSeparators(settings.folder))
                                    : QStringLiteral("转换命令已完成。");
    return run;
}

// ---- 调整图片大小 -----------------------------------------------------------------------------

QSize fitBox(int picw, int pich)
{
    // Each side falls back on its own: (800, 0) gives 800 × 400.
    return {picw > 0 ? picw : 600, pich > 0 ? pich : 400};
}

namespace {

// The stored pictures a picture command writes for one commodity from its decoded main
// picture: the assignments of its update ("photo=:photo"), the values by name; empty values
// when they cannot be made.
using PictureWrite = std::function<QVariantMap(const QImage &image)>;

// Each commodity's main picture read, decoded and rewritten by `write` in its own transaction.
// Commodities without a picture are skipped (and, with `nameMissing`, named in failed).
WorkResult rewriteMainPictures(const Db &db, const QStringList &keys, ProgressSink *progress, bool nameMissing, const PictureWrite &write)
{
    WorkResult r;
    for (int i = 0; i < keys.size(); ++i) {
        if (!step(progress, i)) {
            r.cancelled = true;
            break;
        }
        const QString code = keys.at(i);
        // One transaction spans reading the picture and writing it back. Each continue below
        // leaves the loop body without tx.commit(), so a failure affects this commodity alone and
        // those already committed stay.
        Transaction tx(db);
        DbError err;
        const auto photo = tx.ok() ? mainPicture(db, code, &err) : std::nullopt;
        // When the transaction could not begin, no query ran and err is empty; the reason is then
        // in tx.error().
        if (!tx.ok() || err.isSet()) {
            r.failed << code + QStringLiteral("：") + dbErrorText(tx.ok() ? err : tx.error());
            continue;
        }
        if (!photo || photo->picture.isEmpty()) {
            ++r.skipped;
            // With nameMissing a commodity without a picture is both counted in skipped and named
            // in failed.
            if (nameMissing)
                r.failed << code + QStringLiteral("：没有图片");
            continue;
        }
        const picture::Decoded d = picture::decodePicture(photo->picture, code);
        if (!d.ok()) {
            r.failed << code + QStringLiteral("：") + d.error;
            continue;
        }
        QVariantMap values = write(d.image);
        // Empty bytes mean that an image could not be made, and writing them would replace a
        // stored picture with nothing. all_of is true for an empty map, so that case needs its own
        // test.
        const bool made = !values.isEmpty() && std::all_of(values.cbegin(), values.cend(), [](const QVariant &v) { return !v.toByteArray().isEmpty(); });
        if (!made) {
            r.failed << code + QStringLiteral("：") + picture::fitErrorText();
            continue;
        }
        QStringList sets;
        // The set list is built before the id joins the values, otherwise id would be assigned as
        // well. For two pictures it reads "photo=:photo,smallphoto=:smallphoto".
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            sets << it.key() + QStringLiteral("=:") + it.key();
        values.insert(QStringLiteral("id"), photo->id);
        // A failed update sets err. If err is still empty, it was the commit that failed.
        if (!db.exec(QStringLiteral("update photo set %1 where id=:id").arg(sets.join(QLatin1Char(','))), values, &err) || !tx.commit()) {
            r.failed << code + QStringLiteral("：") + dbErrorText(err.isSet() ? err : tx.error());
            continue;
        }
        ++r.done;
    }
    step(progress, keys.size());
    return r;
}

} // namespace

WorkResult fitCommodityPictures(const Db &db, const QStringList &keys, QSize box, ProgressSink *progress)
{
    // Both pictures are made from the same decoded image and stored by one update, so the
    // thumbnail always belongs to the main picture beside it.
    return rewriteMainPictures(db, keys, progress, false, [box](const QImage &image) {
        return QVariantMap{{QStringLiteral("photo"), picture::fittedJpeg(image, box)}, {QStringLiteral("smallphoto"), picture::thumbnailJpeg(image)}};
    });
}

WorkResult makeThumbnails(const Db &db, const QStringList &keys, ProgressSink *progress)
{
    // Only smallphoto is in the map, so the update does not touch the main picture.
    return rewriteMainPictures(db, keys, progress, true, [](const QImage &image) {
        return QVariantMap{{QStringLiteral("smallphoto"), picture::thumbnailJpeg(image)}};
    });
}

} // namespace kv::catalogue
