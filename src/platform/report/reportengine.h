#pragma once
// The report engine: a template, data links bound to data sources and report variables go
// in; a prepared report (laid-out pages) comes out.
//
//   ReportEngine engine;
//   if (!engine.loadTemplate(dir + "/quotation.xml", &error)) { show error; return; }
//   engine.bind("frDBPrice", &priceSource);          // names as the templates use them
//   engine.bind("frDBPricelst", &lineSource);
//   engine.setVariable("aPrice", rights.reportAPrice); // overrides the template's default
//   PreparedReport pages;
//   if (!engine.prepare(&pages, &error)) { show error; return; }
//   ReportPreview::showPreview(pages, …);
#include "platform/report/reportdata.h"
#include "platform/report/reportpages.h"
#include "platform/report/reporttemplate.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <memory>

namespace kv::report {

class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();

    // Loads a template file. On failure the engine holds no template afterwards, so an old
    // report can never be printed in place of the one asked for.
    bool loadTemplate(const QString &path, QString *error);
    bool loadTemplateText(const QString &xml, const QString &fileName, const QString &baseDir,
                          QString *error);
    void setTemplate(std::shared_ptr<const ReportTemplate> t) { templ_ = std::move(t); }
    std::shared_ptr<const ReportTemplate> reportTemplate() const { return templ_; }

    // Data links; the source stays the caller's and must outlive prepare().
    void bind(const QString &link, DataSource *source);
    void bind(const QString &link, std::shared_ptr<DataSource> source); // kept by the engine
    void unbindAll();
    DataSource *source(const QString &link) const;
    // The links bound, named as the caller bound them, in their order.
    QStringList links() const { return linkNames_; }

    void setVariable(const QString &name, const QVariant &value);
    void clearVariables() { variables_.clear(); }
    QVariant variable(const QString &name) const;

    // Lays the report out into pages.
    bool prepare(PreparedReport *out, QString *error);

    // Lays the report out and hands its pages over in their order while it goes, for an
    // output that writes them (a PDF file): `pages` holds the pages done since the last call
    // (at least `budget` of them but for the last call) and the report's pictures so far,
    // `first` the index of its first page. The sink returns false to stop (having said why in
    // *error); prepare returns false then. So only a few pages are ever held. A page that
    // shows the page count ([PAGES]) waits for the count: when such pages would exceed the
    // budget, the rest of the report is only counted (heights, no texts kept) and then laid
    // out again from the first page not yet handed over, with the count known.
    using PageSink = std::function<bool(const PreparedReport &pages, int first)>;
    static constexpr int kStreamBudget = 64;
    bool prepare(const PageSink &sink, QString *error, int budget = kStreamBudget);

    // Reads rich text stored as RTF into HTML, in place of the RTF reader of
    // platform/rtf that the engine uses otherwise.
    static void setRtfReader(std::function<QString(const QByteArray &rtf)> reader);

private:
    std::shared_ptr<const ReportTemplate> templ_;
    QHash<QString, DataSource *> links_;                 // lower-case link name
    QHash<QString, std::shared_ptr<DataSource>> owned_;
    QHash<QString, QVariant> variables_;                 // lower-case name
    QStringList linkNames_;
};

// RTF to plain text (kv::rtf::toPlainText): paragraphs and table cells on lines of their own.
QString rtfToPlainText(const QByteArray &rtf);

} // namespace kv::report
