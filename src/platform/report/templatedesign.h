#pragma once
// A template as the report designer edits it: its text and the template the engine reads from
// that text, with the bands in the order they print. Every change (move, size, property, add,
// delete, band) is a rewrite of the text (templatesource.h) that is then read again by the
// engine's reader, so the designer edits exactly the objects the engine lays out. No widgets:
// the rules of the designer are tested on their own.
#include "platform/report/reporttemplate.h"
#include "platform/report/templatesource.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kv::report {

// A band as the designer shows it, in print order.
struct DesignBand {
    BandDef *band = nullptr;
    GroupDef *group = nullptr;   // group header and footer: their group
    BandDef *owner = nullptr;    // the data band that holds it (null at the report's level)
    QString caption;             // "页眉", "主数据：frDBPricelst" …
    double y = 0;                // mm from the paper's top edge, where the designer shows it
};

// An object: its band (index in bands()) and its place in the band.
struct ObjRef {
    int band = -1;
    int index = -1;
    bool operator==(const ObjRef &o) const { return band == o.band && index == o.index; }
    bool operator<(const ObjRef &o) const { return band != o.band ? band < o.band : index < o.index; }
};

// A property of objects that the property panel sets; value as it is written in the template
// (empty takes the attribute out, for those that have a default).
enum class ObjectProperty { Content, Field, Format, Font, FontSize, Bold, Italic, Underline,
                            Align, VAlign, Frame, LineWidth, Stretch, Visible, Color, Background };

enum class AlignTo { Left, Right, Top, Bottom, HCenter, VCenter, DistributeH, DistributeV };

enum class NewObject { Text, Picture, Line, Rect, Barcode };

// The bands the designer adds, each where the template holds it.
enum class NewBand { Title, PageHeader, PageFooter, Summary, MasterData, ColumnHeader, DataFooter,
                     Group, DetailData };

class TemplateDesign {
public:
    // Reads the text; false with the engine's message, the design then unchanged.
    bool setSource(const QString &source, QString *error);
    void setFile(const QString &fileName, const QString &baseDir) { fileName_ = fileName; baseDir_ = baseDir; }
    const QString &source() const { return source_; }
    const ReportTemplate *reportTemplate() const { return templ_.get(); }
    const std::vector<DesignBand> &bands() const { return bands_; }
    const ObjectDef *object(const ObjRef &r) const;
    // The object's box in mm in its band (a line: the box of its two ends).
    QRectF objectRect(const ObjRef &r) const;
    // An attribute of the object as written (empty when absent).
    QString attribute(const ObjRef &r, const QString &name) const;
    QString bandAttribute(int band, const QString &name) const;
    QString groupExpression(int band) const;
    double bandWidth() const;

    // The rewritten text for a change; nullopt (with *error) when the change is refused. The
    // caller sets it with setSource (through its undo stack).
    std::optional<QString> moved(const QList<ObjRef> &objs, QPointF deltaMm) const;
    std::optional<QString> resized(const QList<std::pair<ObjRef, QRectF>> &rects) const;
    std::optional<QString> withProperty(const QList<ObjRef> &objs, ObjectProperty p, const QString &value,
                                        QString *error) const;
    std::optional<QString> aligned(const QList<ObjRef> &objs, AlignTo how) const;
    std::optional<QString> withObject(int band, NewObject kind, QPointF atMm, const QString &content = {}) const;
    std::optional<QString> withoutObjects(const QList<ObjRef> &objs) const;
    // Objects as text for the clipboard, and pasted into a band, shifted by offsetMm.
    QString copied(const QList<ObjRef> &objs) const;
    std::optional<QString> pasted(int band, const QString &clip, QPointF offsetMm, QString *error) const;
    // Objects of one band moved by deltaMm (in their band's frame) into band `to`: taken out of
    // their band and written into the other where they now stand. Objects of several bands,
    // or `to` their own band, are moved as moved() does.
    std::optional<QString> movedToBand(const QList<ObjRef> &objs, int to, QPointF deltaMm, QString *error = nullptr) const;
    std::optional<QString> withBandHeight(int band, double heightMm) const;
    std::optional<QString> withBandAttribute(int band, const QString &name, const QString &value, QString *error) const;
    std::optional<QString> withGroupExpression(int band, const QString &expression, QString *error) const;
    // A new band; dataBand: the band chosen (data-band parts go into its data band).
    std::optional<QString> withBand(NewBand kind, int dataBand, QString *error) const;
    // Takes a band out with its objects (a group header or footer: the whole group).
    std::optional<QString> withoutBand(int band) const;
    // Moves a master or detail data band before (-1) or after (+1) its neighbour.
    std::optional<QString> bandMoved(int band, int step, QString *error) const;

private:
    void flatten();
    void addBand(BandDef *b, BandDef *owner, GroupDef *group, const QString &caption, double *y);
    void addData(BandDef *b, BandDef *owner, double *y);
    std::optional<QString> rewritten(std::vector<SourceEdit> edits) const;
    // The elements of a clipboard text shifted by offsetMm; nullopt (with *error) when the
    // engine cannot read them.
    std::optional<QString> shiftedClip(const QString &clip, QPointF offsetMm, QString *error) const;
    SourceEdit placed(const ObjRef &r, const QRectF &rect) const;

    QString source_, fileName_, baseDir_;
    std::shared_ptr<ReportTemplate> templ_;
    std::vector<DesignBand> bands_;
};

// Saves template text through a temporary file renamed into place, after the engine has read
// it without error; false with the message (the engine's, or why the file was not written).
bool saveTemplateText(const QString &source, const QString &path, QString *error);

// The scan of a printed form shown under a template ("套打"): kept beside the template in
// <template>.overlay.json, never in the template, so it is never printed.
struct OverlayBackground {
    QString image;               // path of the picture, relative to the template's folder
    double x = 0, y = 0;         // mm from the paper's corner
    double scale = 1;            // 1: the picture as wide as the paper
    int page = 0;                // the page of a PDF scan (from 1); 0 for a picture file
    static QString sidecarPath(const QString &templatePath);
    static OverlayBackground load(const QString &templatePath);
    bool save(const QString &templatePath, QString *error) const;
};

} // namespace kv::report
