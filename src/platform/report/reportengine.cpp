/*
 * Lays a report template out over bound data into pages of positioned items, in millimetres. An
 * engine holds the template, the data sources by lower-case link and the variables; prepare passes
 * them by reference to a Layouter, which is both the layout pass and the context its expressions
 * read from. Aggregates are registered first, then title, data bands with their groups and
 * details, and summary are placed in turn. Each band is measured by layoutBand and copied to the
 * current page by emitBand or, for rich text that runs over pages, by placeFlowing. With a sink,
 * pages leave in batches, and a second pass runs when the page count is needed before it is known.
 */
#include "platform/report/reportengine.h"

#include "platform/report/reportbarcode.h"
#include "platform/rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <deque>
#include <unordered_map>

namespace kv::report {

namespace {

// Shared by every engine in the process. While it is empty, fillDocument reads RTF with
// kv::rtf::read instead.
std::function<QString(const QByteArray &)> &rtfReader()
{
    static std::function<QString(const QByteArray &)> reader;
    return reader;
}

// Stands in for the page total until fillPageCount replaces it. The control characters at both
// ends keep it from matching ordinary report text, such as a heading that contains the word PAGES.
const QString kPagesMarker = QStringLiteral("\x01PAGES\x01");

// Text is measured at a fixed resolution with hinting off, so that the measures hold on
// every device that draws the pages.
constexpr double kMeasureDpi = 300.0;
// About 11.81 pixels per millimetre, so a box 10 mm wide is measured as about 118 pixels.
constexpr double kPxPerMm = kMeasureDpi / 25.4;

QPaintDevice *measureDevice()
{
    // Fonts and documents take just the resolution from this image, so its size does not matter.
    // It is static because the pointer handed out must stay valid for documents and metrics that
    // keep it. Qt wants dots per metre: 300 / 0.0254 rounds to 11811.
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        const int dpm = qRound(kMeasureDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &img;
}

// Keys are compared trimmed and in lower case, both for group breaks and for matching detail rows
// to a master row: "A1 " and "a1" are the same key and start no new group.
QString keyText(const QVariant &v) { return formatValue(v, {}).trimmed().toLower(); }

bool isRtf(const QByteArray &b) { return b.trimmed().startsWith("{\\rtf"); }

// Loads a rich-text value (RTF, HTML or plain text) into a document.
void fillDocument(QTextDocument &doc, const QVariant &value)
{
    // A non-empty byte array is kept as bytes; anything else goes through its string form. A
    // string that starts like RTF is turned into bytes as Latin-1, so that both kinds take the
    // same RTF path below.
    QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    QString text = bytes.isEmpty() ? value.toString() : QString();
    if (bytes.isEmpty() && text.trimmed().startsWith(QLatin1String("{\\rtf")))
        bytes = text.toLatin1();
    if (!bytes.isEmpty() && isRtf(bytes)) {
        if (rtfReader())
            doc.setHtml(rtfReader()(bytes));
        else
            kv::rtf::read(bytes, &doc);
        return;
    }
    // Bytes that are not RTF are read as UTF-8, then Qt's heuristic decides between HTML and plain
    // text.
    if (!bytes.isEmpty())
        text = QString::fromUtf8(bytes);
    if (Qt::mightBeRichText(text))
        doc.setHtml(text);
    else
        doc.setPlainText(text);
}

// The running state of one aggregate call. min and max mean something once count is above 0: after
// the values 5 and 3 it holds sum 8, min 3, max 5 and count 2.
struct Accumulator {
    ExprPtr call;
    QString feedLink;            // lower-case link whose rows feed it
    double sum = 0, min = 0, max = 0;
    int count = 0;
    void reset() { sum = min = max = 0; count = 0; }
};

// A laid-out band before it is put on a page: items relative to the band's top-left.
struct BandLayout {
    std::vector<PageItem> items;
    // In millimetres; -1 marks a band hidden by its visible condition, which emitBand and
    // placeBand skip without moving down the page.
    double height = 0;
    // A rich text that may run over pages: its document and where it sits in the band.
    std::shared_ptr<QTextDocument> flowDoc;
    PageItem flowItem;
};

// One object serves one pass: page number, accumulators and row positions are not set back, so a
// second pass needs a new Layouter. It keeps references to the template, links and variables,
// which must outlive it and stay unchanged meanwhile.
class Layouter : public EvalContext {
public:
    Layouter(const ReportTemplate &t, const QHash<QString, DataSource *> &links,
             const QHash<QString, QVariant> &vars)
        : t_(t), links_(links), vars_(vars) {}

    // Without a sink pageDone does nothing, so all pages are still held when the total is filled
    // in. On failure *out is left as it was.
    bool run(PreparedReport *out, QString *error)
    {
        if (!layOut(error))
            return false;
        fillPageCount();
        *out = std::move(rep_);
        return true;
    }

    // One pass that hands pages over as they are done (see ReportEngine::prepare with a sink).
    // total: the page count when an earlier pass counted it, else -1; skip: the pages an earlier
    // pass handed over already. The pass ends counting only (countOnly()) when pages that show
    // the page count would have to be held past the budget; the caller then runs again with
    // the count.
    bool stream(const ReportEngine::PageSink &sink, int budget, int total, int skip, QString *error)
    {
        sink_ = &sink;
        budget_ = std::max(1, budget);
        knownTotal_ = total;
        skip_ = skip;
        if (!layOut(error))
            return false;
        // In both cases no pages are left to hand over. True here does not mean that the report is
        // complete: the caller has to ask stopped() and countOnly().
        if (countOnly_ || stopped_)
            return true;
        fillPageCount();
        handOver();
        return true;
    }
    bool countOnly() const { return countOnly_; }
    bool stopped() const { return stopped_; }
    int pageCount() const { return pageNo_; }
    int handedOver() const { return handed_; }

    bool layOut(QString *error)
    {
        // The order matters. rowsOf uses a band's source without testing it, so the links are
        // checked first; newPage resets page aggregates and prints the page header, so the
        // accumulators must exist by then; title and paper are set before the first batch can
        // reach the sink.
        if (!checkLinks(error))
            return false;
        registerAggregates();
        rep_.title = t_.name;
        rep_.paperMm = t_.paperMm;
        newPage();
        if (t_.title)
            placeBand(*t_.title);
        for (const BandPtr &m : t_.masters)
            runData(*m, nullptr);
        if (t_.summary)
            placeBand(*t_.summary);
        finishPage();
        return true;
    }

    void fillPageCount()
    {
        // At the end of the pass pageNo_ is the number of the last page, hence the total.
        const QString total = QString::number(pageNo_);
        for (Page &p : rep_.pages)
            for (PageItem &it : p.items)
                if (it.text.contains(kPagesMarker))
                    it.text.replace(kPagesMarker, total);
    }

    // The pages held go to the sink, but for those an earlier pass handed over already.
    void handOver()
    {
        // Example: page 7 is done and 3 pages are held, so first is 4 and pages 5 to 7 are held.
        // With skip_ 5, one page is dropped and the sink gets pages 6 and 7 with the zero-based
        // index 5.
        const int n = int(rep_.pages.size());
        const int first = pageNo_ - n; // pages before those held
        const int drop = std::clamp(skip_ - first, 0, n);
        if (drop > 0)
            rep_.pages.erase(rep_.pages.begin(), rep_.pages.begin() + drop);
        if (!stopped_ && !rep_.pages.empty() && !(*sink_)(rep_, first + drop))
            stopped_ = true;
        handed_ = first + n;
        // page_ may point into this vector, so it must not be used again until newPage has set it.
        // The picture list stays, as later items go on using the indices given out by
        // pictureIndex.
        rep_.pages.clear();
        heldShowCount_ = false;
    }

    // A page is done: with a sink, the pages held go over once they reach the budget, unless
    // one of them shows the page count, still unknown; then the pass only counts from here.
    void pageDone()
    {
        if (!sink_ || countOnly_ || int(rep_.pages.size()) < budget_)
            return;
        // Holding on until the total is known could mean holding the whole report. A report that
        // ends before the budget is reached does not come here and has its count filled in at the
        // end of a single pass.
        if (heldShowCount_ && knownTotal_ < 0) {
            countOnly_ = true;
            rep_.pages.clear();
            page_ = nullptr;
            return;
        }
        handOver();
    }

    // ---- EvalContext ----------------------------------------------------------------
    QVariant name(const QString &n) const override
    {
        // Built-in names win over variables, and variables set on the engine win over the
        // template's own of the same name. An unknown name gives an empty string.
        const QString u = n.toUpper();
        if (u == QLatin1String("PAGE")) return pageNo_;
        if (u == QLatin1String("PAGES")) {
            if (knownTotal_ >= 0)
                return knownTotal_;
            // Set wherever an expression reads PAGES, even in a condition that prints nothing.
            // With a known total the function has returned above, so a second pass has nothing to
            // wait for.
            heldShowCount_ = true;
            return kPagesMarker;
        }
        if (u == QLatin1String("LINE")) return line_;
        if (u == QLatin1String("DATE")) return QDate::currentDate();
        if (u == QLatin1String("TIME")) return QTime::currentTime().toString(QStringLiteral("HH:mm"));
        const QString l = n.toLower();
        if (vars_.contains(l))
            return vars_.value(l);
        for (auto it = t_.variables.begin(); it != t_.variables.end(); ++it)
            if (it.key().compare(n, Qt::CaseInsensitive) == 0)
                return it.value();
        return QString();
    }

    QVariant field(const QString &link, const QString &fieldName) const override
    {
        // Found once per link and field as the template writes them; every row reads through it.
        auto ref = fieldRefs_.find({link, fieldName});
        // An unbound link is remembered too, with a null source. The field index is kept for the
        // whole pass, so a source must not move its columns while the report is laid out.
        if (ref == fieldRefs_.end()) {
            FieldRef r;
            r.link = link.toLower();
            r.source = links_.value(r.link);
            r.index = r.source ? r.source->fieldIndex(fieldName) : -1;
            ref = fieldRefs_.insert({link, fieldName}, r);
        }
        if (!ref->source)
            return {};
        // A link that no data band runs over shows its first row (a document's header).
        const int row = curRow_.value(ref->link, 0);
        // An unknown field, or a row past the end such as row 0 of an empty source, reads as a
        // null value.
        if (ref->index < 0 || row >= ref->source->rowCount())
            return {};
        return ref->source->value(row, ref->index);
    }

    QVariant aggregate(const ExprNode &call) const override
    {
        // Gives the value as fed so far, so the place of the band decides what it covers: a data
        // footer sees the whole run, a page footer the rows fed since its page began.
        auto it = accs_.find(&call);
        if (it == accs_.end())
            return 0;
        const Accumulator &a = it->second;
        if (call.name == QLatin1String("COUNT")) return a.count;
        if (call.name == QLatin1String("SUM")) return a.sum;
        // With no number fed yet AVG, MIN and MAX are null, whereas COUNT and SUM give 0. This
        // also keeps AVG from dividing by zero.
        if (a.count == 0) return QVariant();
        if (call.name == QLatin1String("AVG")) return a.sum / a.count;
        return call.name == QLatin1String("MIN") ? a.min : a.max;
    }

private:
    bool checkLinks(QString *error)
    {
        // Covers the links that data bands run over, details included. A band without a link
        // passes, as it prints once; a field of some other unbound link is no error and reads as
        // null.
        std::function<bool(const BandDef &)> check = [&](const BandDef &b) {
            if (!b.link.isEmpty() && !links_.contains(b.link.toLower())) {
                if (error)
                    *error = QStringLiteral("报表模板 %1 使用的数据链接 %2 没有提供数据。")
                                 .arg(t_.filePath, b.link);
                return false;
            }
            for (const BandPtr &d : b.details)
                if (!check(*d))
                    return false;
            return true;
        };
        for (const BandPtr &m : t_.masters)
            if (!check(*m))
                return false;
        return true;
    }

    // Every aggregate belongs to the band it is printed on; that band decides when it starts
    // again (page, group, data run or the whole report) and which rows feed it.
    void registerAggregates()
    {
        // Bands outside the data runs have no link of their own, so their aggregates fall back to
        // the link of the first master band.
        const QString firstLink = t_.masters.empty() ? QString() : t_.masters.front()->link.toLower();
        auto reg = [&](const BandPtr &band, std::vector<const ExprNode *> *scope, const QString &ownLink) {
            if (!band)
                return;
            std::vector<ExprPtr> calls;
            for (const ObjectDef &o : band->objects) {
                collectAggregates(o.visible, calls);
                collectAggregates(o.field, calls);
                for (const TextExpr::Part &p : o.text.parts)
                    collectAggregates(p.expr, calls);
            }
            collectAggregates(band->visible, calls);
            for (const ExprPtr &c : calls) {
                Accumulator a;
                a.call = c;
                a.feedLink = ownLink;
                // The argument overrides the band's own link. A bare name that is a bound link
                // feeds from that link; otherwise the first field found in the argument decides,
                // so a product of fields from two links is fed by the rows of the left one.
                if (!c->args.empty()) {
                    const ExprNode *arg = c->args[0].get();
                    if (arg->kind == ExprNode::Name && links_.contains(arg->name.toLower()))
                        a.feedLink = arg->name.toLower(); // COUNT(link)
                    else if (QString l = firstFieldLink(arg); !l.isEmpty())
                        a.feedLink = l;
                }
                accs_[c.get()] = a;
                // Title and summary pass no scope, so their accumulators are not reset and run
                // over the whole report.
                if (scope)
                    scope->push_back(c.get());
            }
        };
        reg(t_.title, nullptr, firstLink);
        reg(t_.summary, nullptr, firstLink);
        reg(t_.pageHeader, &pageScope_, firstLink);
        reg(t_.pageFooter, &pageScope_, firstLink);
        std::function<void(const BandPtr &)> data = [&](const BandPtr &d) {
            // Column header and footer share the scope of their data band and start again with
            // each run of it. Each group has a scope of its own, shared by its header and footer.
            // Scopes are keyed by the address of the band or group, so the template must not be
            // rebuilt during the pass.
            const QString own = d->link.toLower();
            auto &scope = dataScope_[d.get()];
            reg(d, &scope, own);
            reg(d->columnHeader, &scope, own);
            reg(d->footer, &scope, own);
            for (const GroupDef &g : d->groups) {
                auto &gs = groupScope_[&g];
                reg(g.header, &gs, own);
                reg(g.footer, &gs, own);
            }
            for (const BandPtr &c : d->details)
                data(c);
        };
        for (const BandPtr &m : t_.masters)
            data(m);
    }

    // Searches depth first, arguments from left to right; empty when the expression reads no
    // field.
    static QString firstFieldLink(const ExprNode *n)
    {
        if (n->kind == ExprNode::Field)
            return n->link.toLower();
        for (const ExprPtr &a : n->args)
            if (QString l = firstFieldLink(a.get()); !l.isEmpty())
                return l;
        return {};
    }

    void resetScope(const std::vector<const ExprNode *> &scope)
    {
        for (const ExprNode *n : scope)
            accs_[n].reset();
    }

    void feed(const QString &link)
    {
        // Every accumulator of the link gets the row, whichever band prints it, so one pass over
        // the rows serves page, group and report totals together. The row must be current by now,
        // since the argument is evaluated against it.
        for (auto &[node, a] : accs_) {
            if (a.feedLink != link)
                continue;
            // COUNT counts rows and does not evaluate its argument. The others need one.
            if (a.call->name == QLatin1String("COUNT")) {
                ++a.count;
                continue;
            }
            double v = 0;
            const QVariant val = evaluate(*a.call->args[0], *this);
            // A value that is not a number is left out of the count as well: 4, a text and 8 give
            // an average of 12 / 2 = 6.
            if (!isNumber(val, &v))
                continue;
            a.sum += v;
            a.min = a.count ? std::min(a.min, v) : v;
            a.max = a.count ? std::max(a.max, v) : v;
            ++a.count;
        }
    }

    // ---- data runs -------------------------------------------------------------------
    std::vector<int> rowsOf(const BandDef &d, const BandDef *parent)
    {
        std::vector<int> rows;
        // A band without a link runs once; row 0 is a placeholder that setRow ignores.
        if (d.link.isEmpty()) {
            rows.push_back(0);
            return rows;
        }
        const QString l = d.link.toLower();
        DataSource *src = links_.value(l);
        src->refresh();
        // A master band, or a detail without key fields, runs over every row of its source.
        if (!parent || d.detailFields.isEmpty()) {
            rows.resize(size_t(src->rowCount()));
            for (int i = 0; i < src->rowCount(); ++i)
                rows[size_t(i)] = i;
            return rows;
        }
        // Rows whose key fields equal the master row's; the index is built once per link.
        const QString indexKey = l + u'|' + d.detailFields.join(u',').toLower();
        // The index keeps row numbers from the first use, so the source has to keep its rows in
        // place for the rest of the pass. It spares a search of all detail rows for each master
        // row.
        auto it = detailIndex_.find(indexKey);
        if (it == detailIndex_.end()) {
            QHash<QString, std::vector<int>> index;
            QList<int> fidx;
            for (const QString &f : d.detailFields)
                fidx << src->fieldIndex(f);
            for (int r = 0; r < src->rowCount(); ++r) {
                QString k;
                // The separator after each part keeps keys apart that would otherwise run
                // together, such as "ab" + "c" and "a" + "bc".
                for (int fi : fidx)
                    k += keyText(src->value(r, fi)) + u'\x1f';
                index[k].push_back(r);
            }
            it = detailIndex_.insert(indexKey, index);
        }
        // Master and detail fields pair by position, so both lists need the same length and order.
        // The parent's row must already be current. A key with no match gives an empty list, and
        // the detail band prints nothing for that master row.
        QString k;
        for (const QString &f : d.masterFields)
            k += keyText(field(parent->link, f)) + u'\x1f';
        return it.value().value(k);
    }

    // Keeps two positions in step: curRow_, which field() reads, and the current row of the source
    // itself.
    void setRow(const BandDef &d, int row)
    {
        if (d.link.isEmpty())
            return;
        const QString l = d.link.toLower();
        curRow_[l] = row;
        links_.value(l)->setCurrentRow(row);
    }

    void runData(const BandDef &d, const BandDef *parent)
    {
        if (d.visible && !isTrue(evaluate(*d.visible, *this)))
            return;
        const std::vector<int> rows = rowsOf(d, parent);
        // Without rows neither column header nor footer prints.
        if (rows.empty())
            return;
        // Totals start again and the first row becomes current before the column header is laid
        // out, as the header may show either.
        resetScope(dataScope_[&d]);
        setRow(d, rows.front());
        if (d.columnHeader) {
            // Keeps the header from standing alone at the foot of a page. With y_ at 270, a header
            // of 8, a row of 6 and the body ending at 280, 284 is too far and both go to the next
            // page. The template's heights are used, not those after stretching.
            const double need = d.columnHeader->height + d.height;
            if (y_ + need > bodyBottom_ + 1e-6 && pageHasBody_)
                newPage();
            placeBand(*d.columnHeader);
        }
        // From here newPage repeats the column header. Pushing it earlier would print the header
        // twice when the check above starts a page.
        activeData_.push_back(&d);
        const size_t ng = d.groups.size();
        std::vector<QString> groupKey(ng);
        int prev = -1;
        int lineNo = 0;
        for (int row : rows) {
            if (stopped_)
                return;
            setRow(d, row);
            // The index of the outermost group to open: 0 on the first row, ng when no group
            // changes. A change in an outer group also breaks those inside it, so with groups by
            // city and customer a new city closes and reopens both.
            size_t changed = prev < 0 ? 0 : ng;
            if (prev >= 0) {
                for (size_t g = 0; g < ng; ++g)
                    if (keyText(evaluate(*d.groups[g].expression, *this)) != groupKey[g]) {
                        changed = g;
                        break;
                    }
                if (changed < ng) {
                    // Group footers belong to the rows just ended, so the previous row is made
                    // current while they print.
                    setRow(d, prev);
                    closeGroups(d, changed);
                    setRow(d, row);
                }
            }
            for (size_t g = changed; g < ng; ++g) {
                const GroupDef &gd = d.groups[g];
                // The first group of a run does not force a page, and a page without body content
                // is used as it is rather than left blank.
                if (gd.newPage && prev >= 0 && pageHasBody_)
                    newPage();
                // Reset after the old group's footer has printed its totals and before the new
                // header is laid out.
                resetScope(groupScope_[&gd]);
                groupKey[g] = keyText(evaluate(*gd.expression, *this));
                if (gd.header)
                    placeBand(*gd.header);
            }
            line_ = ++lineNo;
            placeBand(d);
            // Fed after the band is placed. If the row moved to a new page, the old page's footer
            // has printed and the page totals have been reset by then, so the row counts for the
            // page it stands on.
            feed(d.link.toLower());
            for (const BandPtr &c : d.details)
                runData(*c, &d);
            // Detail runs have set line_ to their own numbers; this band's number is put back for
            // what prints next.
            line_ = lineNo;
            prev = row;
        }
        closeGroups(d, 0);
        // Taken off before the footer, so a page started by the footer does not repeat the column
        // header, while one started by the last group footers does.
        activeData_.pop_back();
        if (d.footer)
            placeBand(*d.footer);
    }

    void closeGroups(const BandDef &d, size_t from)
    {
        // From the innermost group outwards: with three groups and from 1, the footers of groups 2
        // and 1 print.
        for (size_t g = d.groups.size(); g-- > from;)
            if (d.groups[g].footer)
                placeBand(*d.groups[g].footer);
    }

    // ---- pages -----------------------------------------------------------------------
    void newPage()
    {
        // The old page is finished first, while pageNo_ and the page totals are still its own.
        // That call may itself switch to counting, so countOnly_ is tested again below.
        if (page_ || countOnly_)
            finishPage();
        if (countOnly_) {
            scratch_.items.clear();
            page_ = &scratch_;
        } else {
            rep_.pages.emplace_back();
            // Adding another page may move the vector's contents, so this pointer is good for the
            // current page and is set anew for each one.
            page_ = &rep_.pages.back();
        }
        ++pageNo_;
        resetScope(pageScope_);
        y_ = t_.marginsMm.top();
        // With paper 297 high, a bottom margin of 10 and a footer of 12, the body ends at 275,
        // which is where finishPage puts the footer.
        bodyBottom_ = t_.paperMm.height() - t_.marginsMm.bottom();
        if (t_.pageFooter && (pageNo_ > 1 || t_.pageFooter->firstPage))
            bodyBottom_ -= t_.pageFooter->height;
        // Header and repeated column headers go out through emitBand, not placeBand, which could
        // start a page from within newPage.
        if (t_.pageHeader && (pageNo_ > 1 || t_.pageHeader->firstPage))
            emitBand(layoutBand(*t_.pageHeader), y_);
        for (const BandDef *d : activeData_)
            if (d->columnHeader && d->columnHeader->repeat)
                emitBand(layoutBand(*d->columnHeader), y_);
        // Headers do not count as body. A band too tall for an empty page is therefore printed
        // there, where a further page break would repeat without end.
        pageHasBody_ = false;
    }

    void finishPage()
    {
        if (t_.pageFooter && (pageNo_ > 1 || t_.pageFooter->firstPage)) {
            double y = t_.paperMm.height() - t_.marginsMm.bottom() - t_.pageFooter->height;
            emitBand(layoutBand(*t_.pageFooter), y);
        }
        // Comes after the footer, because the footer may be what shows the page count and so
        // decides whether the held pages can go.
        pageDone();
    }

    // Moves the items from band to page coordinates and advances y by the band's height. When
    // counting, y still advances, so page breaks fall as they do in a full pass.
    void emitBand(const BandLayout &bl, double &y)
    {
        if (bl.height < 0)
            return; // hidden
        const double x0 = t_.marginsMm.left();
        for (const PageItem &it : bl.items) {
            if (countOnly_)
                break; // only the heights count
            PageItem p = it;
            p.rect.translate(x0, y);
            page_->items.push_back(std::move(p));
        }
        y += bl.height;
    }

    void placeBand(const BandDef &b)
    {
        BandLayout bl = layoutBand(b);
        if (bl.height < 0)
            return;
        // A band's top, measured from the edge of the paper, is a lowest start: it pushes the band
        // down but does not pull it up. With top 50, a y_ of 30 becomes 50 and a y_ of 60 stays.
        if (b.top >= 0 && y_ < b.top)
            y_ = b.top;
        if (bl.flowDoc) {
            placeFlowing(b, bl);
            return;
        }
        // The small tolerance lets a band that fits exactly stay on the page in spite of rounding
        // in the sums.
        if (y_ + bl.height > bodyBottom_ + 1e-6 && pageHasBody_) {
            newPage();
            if (b.top >= 0 && y_ < b.top)
                y_ = b.top;
        }
        emitBand(bl, y_);
        pageHasBody_ = true;
    }

    // A band whose rich text runs over pages: the text is cut between lines; the band's
    // other objects print with the first part.
    void placeFlowing(const BandDef &b, BandLayout &bl)
    {
        // Top and bottom in millimetres from the start of the document, with the character
        // position where the line begins, so that a piece can be measured by its lines and cut out
        // by a cursor.
        struct Line { double top, bottom; int pos; };
        std::vector<Line> lines;
        QTextDocument &doc = *bl.flowDoc;
        for (QTextBlock blk = doc.begin(); blk.isValid(); blk = blk.next()) {
            const QRectF br = doc.documentLayout()->blockBoundingRect(blk);
            QTextLayout *tl = blk.layout();
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine ln = tl->lineAt(i);
                lines.push_back({(br.top() + ln.y()) / kPxPerMm,
                                 (br.top() + ln.y() + ln.height()) / kPxPerMm,
                                 blk.position() + ln.textStart()});
            }
        }
        const double objY = bl.flowItem.rect.y();
        // The space the template leaves under the text box; it is added again after the last
        // piece.
        const double below = std::max(0.0, b.height - bl.flowItem.rect.bottom());
        size_t next = 0;
        bool first = true;
        double pieceBottom = y_;
        // The test on first makes the loop run once for an empty text too, so that the band's
        // other objects are printed.
        while (next < lines.size() || first) {
            const double top = y_ + (first ? objY : 0);
            const double start = next < lines.size() ? lines[next].top : 0;
            size_t end = next;
            // Takes lines while they fit. For lines of 5 mm, a top of 250 and a body end of 275,
            // five lines go on this page.
            while (end < lines.size() && top + (lines[end].bottom - start) <= bodyBottom_ + 1e-6)
                ++end;
            if (end == next && next < lines.size() && pageHasBody_) {
                newPage();         // not even one line fits here
                // first keeps its value, so a band that has not begun yet moves to the new page
                // whole. The new page has no body, so the next round takes at least one line and
                // the loop ends.
                continue;
            }
            if (end == next && next < lines.size())
                ++end;             // a line taller than the page prints cut
            if (first) {
                double y = y_;
                BandLayout rest = bl;
                // A copy without the flowing text and with height 0: emitBand places just the
                // other objects, and the pieces decide how far the page is filled.
                rest.flowDoc.reset();
                rest.height = 0;
                emitBand(rest, y);
            }
            PageItem piece = bl.flowItem;
            const double h = end > next ? lines[end - 1].bottom - start : bl.flowItem.rect.height();
            // Text that fits in one piece keeps at least the height of its box: 12 mm of text in a
            // 30 mm box takes 30. The pieces of a cut text are as high as their lines.
            piece.rect = QRectF(t_.marginsMm.left() + bl.flowItem.rect.x(), top, bl.flowItem.rect.width(),
                                std::max(h, first && end >= lines.size() ? bl.flowItem.rect.height() : 0.0));
            if (end > next) {
                QTextCursor c(&doc);
                c.setPosition(lines[next].pos);
                // The piece ends where the first line of the next one begins, so no character is
                // lost or printed twice.
                if (end < lines.size())
                    c.setPosition(lines[end].pos, QTextCursor::KeepAnchor);
                else
                    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                if (!countOnly_)
                    piece.text = c.selection().toHtml();
            } else {
                piece.text.clear();
            }
            if (!countOnly_)
                page_->items.push_back(piece);
            pageHasBody_ = true;
            pieceBottom = piece.rect.bottom();
            first = false;
            next = end;
            if (next < lines.size())
                newPage();
        }
        y_ = pieceBottom + below;
    }

    // Evaluates and measures the band against the current row and puts nothing on a page. Callers
    // rely on the height, which may exceed the template's when objects stretch.
    BandLayout layoutBand(const BandDef &b)
    {
        BandLayout bl;
        if (b.visible && !isTrue(evaluate(*b.visible, *this))) {
            bl.height = -1;
            return bl;
        }
        bl.height = b.height;
        double grow = 0;
        for (const ObjectDef &o : b.objects) {
            if (o.visible && !isTrue(evaluate(*o.visible, *this)))
                continue;
            PageItem it;
            it.rect = o.rect;
            it.color = o.color;
            it.background = o.background;
            it.frame = o.frame;
            it.lineWidth = o.lineWidth;
            it.family = o.family.isEmpty() ? t_.family : o.family;
            it.fontSize = o.fontSize > 0 ? o.fontSize : t_.fontSize;
            it.bold = o.bold;
            it.italic = o.italic;
            it.underline = o.underline;
            it.align = o.align;
            it.wrap = o.wrap;
            switch (o.kind) {
            case ObjectKind::Text: {
                it.kind = ItemKind::Text;
                if (countOnly_ && !o.stretch)
                    break; // a fixed box: its text does not change the layout
                it.text = evaluateText(o.text, *this, o.format);
                if (o.stretch) {
                    const QFontMetricsF &fm = metrics(reportFont(it.family, it.fontSize, it.bold, it.italic, it.underline));
                    // The rectangle is practically endless downwards, so just the width wraps the
                    // text. Half a millimetre is added as slack: text 20 mm high in a 15 mm box
                    // gives 20.5 and a growth of 5.5.
                    const QRectF r = fm.boundingRect(QRectF(0, 0, o.rect.width() * kPxPerMm, 1e7),
                                                     int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), it.text);
                    const double h = r.height() / kPxPerMm + 0.5;
                    if (h > it.rect.height()) {
                        grow = std::max(grow, h - it.rect.height());
                        it.rect.setHeight(h);
                    }
                }
                break;
            }
            case ObjectKind::RichText: {
                it.kind = ItemKind::RichText;
                if (countOnly_ && !o.stretch)
                    break;
                const QVariant v = o.field ? evaluate(*o.field, *this) : QVariant(evaluateText(o.text, *this, o.format));
                auto doc = std::make_shared<QTextDocument>();
                // Device, font and margin are set before the content and the width, so that the
                // line breaks come from the measuring resolution and not from the screen.
                doc->documentLayout()->setPaintDevice(measureDevice());
                doc->setDefaultFont(reportFont(it.family, it.fontSize));
                doc->setDocumentMargin(0);
                doc->setUseDesignMetrics(true);
                fillDocument(*doc, v);
                doc->setTextWidth(o.rect.width() * kPxPerMm);
                if (o.stretch) {
                    bl.flowDoc = doc;
                    bl.flowItem = it;
                    // Left out of the items: placeFlowing prints this text piece by piece.
                    continue;
                }
                it.text = doc->toHtml();
                break;
            }
            case ObjectKind::Picture: {
                it.kind = ItemKind::Picture;
                QVariant v = o.field ? evaluate(*o.field, *this) : QVariant();
                if (v.metaType() == QMetaType::fromType<PictureRef>()) {
                    // Read when its page is drawn; fitted into the object's box then.
                    it.picture = pictureIndex(v.value<PictureRef>());
                    it.fit = o.fitPicture;
                    break;
                }
                // Bytes from the data win; the picture stored with the template is the fallback.
                // With neither, the item stays without image data.
                QByteArray data = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
                if (data.isEmpty())
                    data = o.fileData;
                if (data.isEmpty())
                    break;
                QBuffer buf(&data);
                QImageReader reader(&buf);
                const QSize sz = reader.size();
                if (!sz.isValid())
                    continue; // not a picture: nothing printed
                it.imageData = data;
                // Scales to the box with the proportions kept and centres the result: 400 x 200
                // pixels in a box of 40 x 40 mm become 40 x 20, moved down by 10.
                if (o.fitPicture) {
                    QSizeF s(sz);
                    s.scale(o.rect.size(), Qt::KeepAspectRatio);
                    it.rect = QRectF(o.rect.x() + (o.rect.width() - s.width()) / 2,
                                     o.rect.y() + (o.rect.height() - s.height()) / 2, s.width(), s.height());
                }
                break;
            }
            case ObjectKind::Line:
                it.kind = ItemKind::Line;
                // The corners are the line's end points as drawn, so width or height may be
                // negative for a line that runs left or up. This is why lines are left out of the
                // growth and height steps below.
                it.rect = QRectF(o.line.p1(), o.line.p2());
                break;
            case ObjectKind::Rect:
                it.kind = ItemKind::Rect;
                break;
            case ObjectKind::Barcode: {
                it.kind = ItemKind::Barcode;
                if (countOnly_)
                    break;
                const QString value = evaluateText(o.text, *this, {});
                QString err, shown = value;
                it.bars = o.barcodeType == QLatin1String("EAN13") ? encodeEan13(value, &shown, &err)
                                                                  : encodeCode128(value, &err);
                // A value that cannot be encoded prints its error in red in the barcode's box, and
                // the rest of the report goes on.
                if (it.bars.isEmpty()) {
                    it.kind = ItemKind::Text;
                    it.color = Qt::red;
                    it.text = err;
                    it.align = Qt::AlignCenter;
                } else {
                    it.text = o.showText ? shown : QString();
                }
                break;
            }
            }
            bl.items.push_back(std::move(it));
        }
        // With height 10 and growth 5.5, a cell ending at 10 is drawn down to 15.5, so table
        // borders stay level; a label ending at 6 is unchanged.
        if (grow > 0) {
            // Objects that reach the band's bottom (table cells) grow with it; a picture still
            // to be fitted keeps its box.
            for (PageItem &it : bl.items)
                if (it.kind != ItemKind::Line && !it.fit && it.rect.bottom() >= b.height - 0.01 && it.rect.bottom() < b.height + grow - 0.01)
                    it.rect.setBottom(b.height + grow);
            bl.height = b.height + grow;
        }
        // An object that reaches below the band makes it taller, so the next band does not overlap
        // it.
        for (const PageItem &it : bl.items)
            if (it.kind != ItemKind::Line)
                bl.height = std::max(bl.height, it.rect.bottom());
        return bl;
    }

    // The measures of a font on the measuring device, made once per font of the report.
    const QFontMetricsF &metrics(const QFont &f)
    {
        for (const auto &[font, fm] : metrics_)
            if (font == f)
                return fm;
        // The deque matters: adding at its end leaves references to earlier entries valid, and
        // callers hold such a reference.
        metrics_.emplace_back(f, QFontMetricsF(f, measureDevice()));
        return metrics_.back().second;
    }

    // One entry per picture: items that show the same picture name the same entry.
    int pictureIndex(const PictureRef &ref)
    {
        // The reader's address is part of the key, so equal table, column and key values read
        // through different readers stay separate pictures.
        QString k = ref.table + u'\x1f' + ref.column + u'\x1f' + QString::number(quintptr(ref.reader.get()));
        for (const QVariant &v : ref.key)
            k += u'\x1f' + v.toString();
        auto found = pictureIndex_.constFind(k);
        if (found != pictureIndex_.constEnd())
            return found.value();
        rep_.pictures.push_back(ref);
        const int index = int(rep_.pictures.size()) - 1;
        pictureIndex_.insert(k, index);
        return index;
    }

    const ReportTemplate &t_;
    const QHash<QString, DataSource *> &links_;
    const QHash<QString, QVariant> &vars_;

    PreparedReport rep_;
    Page *page_ = nullptr;
    Page scratch_;                       // the page being counted, when only counting
    const ReportEngine::PageSink *sink_ = nullptr;
    int budget_ = 0;                     // pages held before they go to the sink
    int knownTotal_ = -1;
    int skip_ = 0;
    int handed_ = 0;
    bool countOnly_ = false;
    bool stopped_ = false;
    mutable bool heldShowCount_ = false; // a page held shows the page count
    int pageNo_ = 0;
    // Millimetres from the top of the paper: where the next band goes, and where the body must end
    // to leave room for footer and margin.
    double y_ = 0, bodyBottom_ = 0;
    bool pageHasBody_ = false;
    int line_ = 0;
    std::vector<const BandDef *> activeData_;
    // Entries stay after a run ends, so a summary that reads a field shows the last row its link
    // stood on.
    QHash<QString, int> curRow_;
    QHash<QString, int> pictureIndex_;
    std::deque<std::pair<QFont, QFontMetricsF>> metrics_;
    struct FieldRef {
        QString link;                // lower case
        DataSource *source = nullptr;
        int index = -1;
    };
    mutable QHash<std::pair<QString, QString>, FieldRef> fieldRefs_;
    QHash<QString, QHash<QString, std::vector<int>>> detailIndex_;
    // Keyed by the address of the call in the template's expression tree, which is how aggregate()
    // finds its state from the node being evaluated.
    std::unordered_map<const ExprNode *, Accumulator> accs_;
    std::vector<const ExprNode *> pageScope_;
    std::unordered_map<const BandDef *, std::vector<const ExprNode *>> dataScope_;
    std::unordered_map<const GroupDef *, std::vector<const ExprNode *>> groupScope_;
};

} // namespace

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

bool ReportEngine::loadTemplate(const QString &path, QString *error)
{
    // A failed load also drops the template loaded before, so prepare then reports that there is
    // none.
    templ_ = loadTemplateFile(path, error);
    return templ_ != nullptr;
}

bool ReportEngine::loadTemplateText(const QString &xml, const QString &fileName,
                                    const QString &baseDir, QString *error)
{
    templ_ = parseTemplate(xml, fileName, baseDir, error);
    return templ_ != nullptr;
}

// The source is borrowed: the caller keeps it alive while it is bound. Binding a link again
// replaces the source but keeps its place and first spelling in linkNames_.
void ReportEngine::bind(const QString &link, DataSource *source)
{
    if (!links_.contains(link.toLower()))
        linkNames_ << link;
    owned_.remove(link.toLower());
    links_.insert(link.toLower(), source);
}

void ReportEngine::bind(const QString &link, std::shared_ptr<DataSource> source)
{
    if (!links_.contains(link.toLower()))
        linkNames_ << link;
    // The pointer is taken before the shared pointer is moved from on the next line; the other way
    // round it would be null.
    links_.insert(link.toLower(), source.get());
    owned_.insert(link.toLower(), std::move(source));
}

void ReportEngine::unbindAll()
{
    links_.clear();
    owned_.clear();
    linkNames_.clear();
}

DataSource *ReportEngine::source(const QString &link) const { return links_.value(link.toLower()); }

void ReportEngine::setVariable(const QString &name, const QVariant &value)
{
    // Stored in lower case because Layouter::name looks it up that way.
    variables_.insert(name.toLower(), value);
}

QVariant ReportEngine::variable(const QString &name) const { return variables_.value(name.toLower()); }

bool ReportEngine::prepare(PreparedReport *out, QString *error)
{
    if (!templ_) {
        if (error)
            *error = QStringLiteral("没有载入报表模板，无法生成报表。");
        return false;
    }
    Layouter l(*templ_, links_, variables_);
    return l.run(out, error);
}

bool ReportEngine::prepare(const PageSink &sink, QString *error, int budget)
{
    if (!templ_) {
        if (error)
            *error = QStringLiteral("没有载入报表模板，无法生成报表。");
        return false;
    }
    int total = -1, skip = 0;
    {
        // Example with a budget of 50 and 120 pages: if page 60 is the first to show the total,
        // pages 1 to 50 go over, 51 to 100 are dropped and the rest is counted. total is then 120
        // and skip 50, and the second pass hands over 51 to 100 and 101 to 120.
        Layouter first(*templ_, links_, variables_);
        if (!first.stream(sink, budget, total, skip, error))
            return false;
        // No error text is set here, so a sink that stops the report has to keep its own reason.
        if (first.stopped())
            return false; // the sink said why
        if (!first.countOnly())
            return true;
        total = first.pageCount();
        skip = first.handedOver();
    }
    // The pages from the first that shows the page count, laid out again with the count.
    Layouter second(*templ_, links_, variables_);
    // Skipping by page number relies on both passes breaking pages alike, so the data must not
    // change between them.
    if (!second.stream(sink, budget, total, skip, error))
        return false;
    return !second.stopped();
}


void ReportEngine::setRtfReader(std::function<QString(const QByteArray &)> reader)
{
    // Takes effect for all engines at once; an empty function brings back the built-in reading.
    rtfReader() = std::move(reader);
}

QString rtfToPlainText(const QByteArray &rtf)
{
    // Goes straight to kv::rtf, whatever reader has been set.
    return kv::rtf::toPlainText(rtf);
}

} // namespace kv::report
