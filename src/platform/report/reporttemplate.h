#pragma once
// A report template: page setup, bands and the objects on them, read from an XML file that
// an administrator can read and edit. All positions and sizes are millimetres; font sizes
// are points.
//
// <report name="invoice" font="Noto Sans CJK SC" fontSize="9">
//   <page size="A4" orientation="portrait" margins="15,12,15,12"/>   left,top,right,bottom
//   <variable name="aPrice" value="1"/>                               default of a variable
//   <reportTitle height="30"> objects </reportTitle>
//   <pageHeader height="8" firstPage="true"> … </pageHeader>
//   <masterData link="frDBPricelst" height="6" visible="…">
//     <columnHeader height="8" repeat="true"> … </columnHeader>       repeated on new pages
//     <group expression="frDBPricelst.supplier" newPage="true">
//       <groupHeader height="7"> … </groupHeader>
//       <groupFooter height="7"> … </groupFooter>
//     </group>
//     objects of one row
//     <detailData link="RMDBCntrDelivery" masterFields="cntr_id,gsitem"
//                 detailFields="cntr_id,gsitem" height="5"> … </detailData>
//     <dataFooter height="8"> … </dataFooter>
//   </masterData>
//   <summary height="20"> … </summary>
//   <pageFooter height="8"> … </pageFooter>
// </report>
//
// Objects (x, y relative to their band; every object takes visible="condition"):
//   <text x y width height font fontSize bold italic underline align="left|center|right|justify"
//         valign="top|middle|bottom" wrap stretch color background frame="ltrb|all"
//         frameWidth format>Price: [frDBPricelst.price|#,0.00]</text>
//   <richText x y width height field="RMDBFax.rtf" stretch="true">inline HTML</richText>
//   <picture x y width height field="RMDBPhoto.photo" file="logo.png" mode="fit|stretch"/>
//   <line x1 y1 x2 y2 width/>   <rect x y width height lineWidth fill/>
//   <barcode x y width height type="EAN13|CODE128" value="[frDBPricelst.barcode]" showText/>
// A band with top="…" starts at that distance from the paper's top edge (overlay forms).
#include "platform/report/reportexpr.h"

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QMap>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kv::report {

enum class ObjectKind { Text, RichText, Picture, Line, Rect, Barcode };

// Where an element stands in the template's text (offsets in QChars): the designer changes a
// template by rewriting only the elements the user changed, so that the rest of the file
// (attribute order, comments, spacing) stays as it was written.
struct SourceSpan {
    qsizetype begin = -1;        // the '<' of the start tag
    qsizetype tagEnd = -1;       // just past the start tag's '>'
    qsizetype closeBegin = -1;   // the '<' of the end tag; -1 for an empty element (<a/>)
    qsizetype end = -1;          // just past the element
    bool valid() const { return begin >= 0 && end >= begin; }
};

struct ObjectDef {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;                 // mm in the band
    QLineF line;                 // Line
    ExprPtr visible;             // null: always
    TextExpr text;               // Text content, RichText inline content, Barcode value
    ExprPtr field;               // RichText and Picture source
    QString format;
    QString family;
    double fontSize = 0;         // 0: the report's
    bool bold = false, italic = false, underline = false;
    int align = 0;               // Qt::Alignment
    bool wrap = true;
    bool stretch = false;
    QColor color = Qt::black;
    QColor background;           // invalid: none
    int frame = 0;               // FrameLeft | FrameTop | …
    double lineWidth = 0.2;      // frame, line and rectangle pen in mm
    bool fitPicture = true;      // picture: keep proportions (fit) or fill the box (stretch)
    QByteArray fileData;         // picture from a file beside the template
    QString barcodeType;         // "EAN13" or "CODE128"
    bool showText = true;
    QString content;             // the text as written (text, rich text, barcode value)
    SourceSpan src;
};

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8 };

enum class BandKind { Title, PageHeader, PageFooter, ColumnHeader, Data, DataFooter,
                      GroupHeader, GroupFooter, Summary };

struct BandDef;
using BandPtr = std::shared_ptr<BandDef>;

struct GroupDef {
    ExprPtr expression;
    bool newPage = false;
    BandPtr header, footer;
    SourceSpan src;
};

struct BandDef {
    BandKind kind = BandKind::Data;
    double height = 0;
    double top = -1;             // >= 0: fixed distance from the paper's top edge
    ExprPtr visible;
    std::vector<ObjectDef> objects;
    bool repeat = true;          // column header: printed again on every new page
    bool firstPage = true;       // page header and footer: also on the first page
    // Data bands
    QString link;                // empty: one row without data
    QStringList masterFields, detailFields;
    BandPtr columnHeader, footer;
    std::vector<GroupDef> groups;
    std::vector<BandPtr> details;
    SourceSpan src;
};

struct ReportTemplate {
    QString name;
    QString filePath;
    QString source;              // the XML text as read
    QSizeF paperMm{210, 297};    // oriented: width, height
    QMarginsF marginsMm{10, 10, 10, 10};
    QString family = QStringLiteral("Noto Sans CJK SC");
    double fontSize = 9;
    QMap<QString, QString> variables;   // defaults, overridden by the caller
    BandPtr title, pageHeader, pageFooter, summary;
    std::vector<BandPtr> masters;
    SourceSpan src, pageSrc;     // <report> and <page>
};

// What a template may be: templates come from files that users edit and exchange, so they are
// read within these limits (past one, the message names the limit).
inline constexpr qint64 kMaxTemplateBytes = 16ll * 1024 * 1024;   // the template file
inline constexpr int kMaxTemplateDepth = 16;                      // bands nested in bands (details, groups)
inline constexpr int kMaxTemplateBands = 2'000;                   // bands in all
inline constexpr int kMaxTemplateObjects = 50'000;                // objects in all
inline constexpr qint64 kMaxTemplatePictureBytes = 32ll * 1024 * 1024; // a picture file it names

// Reads a template file. A missing or unreadable file, one that is no regular file (a device,
// a pipe), one past the limits, or one with an error, gives a message that names the file.
std::shared_ptr<ReportTemplate> loadTemplateFile(const QString &path, QString *error);
// Reads template text; baseDir resolves picture files; fileName names it in messages. Text
// with a document type definition is refused (no entities beyond XML's own).
std::shared_ptr<ReportTemplate> parseTemplate(const QString &xml, const QString &fileName,
                                              const QString &baseDir, QString *error);

} // namespace kv::report
