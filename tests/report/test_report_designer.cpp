// The report designer: the template text it rewrites (round trip over the shipped templates,
// one attribute at a time), and the designer window driven by mouse and keys on its page,
// its property panel, data tree, bands, overlay scan and saving.
#include "reporttestdata.h"

#include "platform/report/designcanvas.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reportrender.h"
#include "platform/report/templatedesign.h"
#include "platform/report/templateeditor.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QPdfWriter>
#include <QPainter>
#include <QStandardPaths>
#include "platform/report/pdfpage.h"
#include <QtTest>

using namespace kv::report;
using namespace kv::report::testdata;

namespace {

// Band 0 is the page header (paper y 10), band 1 the data band (paper y 22); the bands start
// 10 mm from the paper's left edge.
const char *const kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- the designer's fixture: comments and attribute order stay as written -->
<report name="fixture" fontSize="9">
  <page size="A4" margins="10,10,10,10"/>
  <pageHeader height="12">
    <text y="0" x="0" width="60" height="6" bold="true">报价单 [frDBPrice.pricelist_id]</text>
  </pageHeader>
  <masterData link='frDBPricelst' height="20">
    <text x="10" y="2" width="30" height="5">[frDBPricelst.com_id]</text>
    <text x="50" y="8" width="40" height="5">[frDBPricelst.description]</text>
    <text x="100" y="4" width="20" height="5" align="right">[frDBPricelst.qty|#,0]</text>
  </masterData>
</report>
)";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The rects of all objects, band by band.
QList<QRectF> rects(const TemplateDesign &d)
{
    QList<QRectF> out;
    for (const DesignBand &b : d.bands())
        for (const ObjectDef &o : b.band->objects)
            out << o.rect;
    return out;
}

} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TemplateEditor> ed_;
    DesignCanvas *canvas_ = nullptr;
    ReportDesigner *designer_ = nullptr;

    // The editor on the fixture, shown and active, at 10 pixels a millimetre.
    void open(bool snap)
    {
        path_ = dir_.filePath(QStringLiteral("fixture.xml"));
        QVERIFY(writeAll(path_, kFixture));
        QFile::remove(OverlayBackground::sidecarPath(path_));
        ed_ = std::make_unique<TemplateEditor>();
        ed_->setBinder([](ReportEngine &e) { bindQuotation(e, 3); });
        QString err;
        QVERIFY2(ed_->openFile(path_, &err), qPrintable(err));
        ed_->resize(1400, 900);
        ed_->show();
        ed_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ed_.get()));
        designer_ = ed_->designer();
        canvas_ = designer_->canvas();
        canvas_->setPixelsPerMm(10);
        canvas_->setSnap(snap);
        designer_->action(ReportDesigner::Command::Snap)->setChecked(snap);
        canvas_->setFocus();
    }
    // The viewport point of a paper position (mm), scrolled into view.
    QPoint at(QPointF paperMm)
    {
        canvas_->ensureVisible(QRectF(paperMm, QSizeF(1, 1)), 80, 80);
        return canvas_->viewportPoint(paperMm);
    }
    // The paper position of an object's centre.
    QPointF centre(const ObjRef &r) { return designer_->design().objectRect(r).center() + canvas_->bandOrigin(r.band); }
    void drag(QPoint from, QPoint by)
    {
        QWidget *vp = canvas_->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + by / 2);
        QTest::mouseMove(vp, from + by);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + by);
    }
    QRectF rectOf(const ObjRef &r) const { return designer_->design().objectRect(r); }
    void key(int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(canvas_, Qt::Key(k), m); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() { ed_.reset(); }

    // Every shipped template: saved without change it is the same bytes; one object moved
    // 1.5 mm changes only its x (x1 and x2 for a line), in its own start tag.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        const QDir templates(QFileInfo(templatePath(QStringLiteral("x.xml"))).absolutePath());
        for (const QString &f : templates.entryList({QStringLiteral("*.xml")}, QDir::Files))
            QTest::newRow(qPrintable(f)) << templates.filePath(f);
        QVERIFY(templates.entryList({QStringLiteral("*.xml")}).size() > 30);
    }
    void roundTrip()
    {
        QFETCH(QString, file);
        const QByteArray bytes = readAll(file);
        TemplateDesign d;
        d.setFile(file, QFileInfo(file).absolutePath());
        QString err;
        QVERIFY2(d.setSource(QString::fromUtf8(bytes), &err), qPrintable(err));
        const QString copy = dir_.filePath(QFileInfo(file).fileName());
        QFile::copy(file, copy); // pictures beside it are not needed: the text is checked only
        QVERIFY2(saveTemplateText(d.source(), copy + QStringLiteral(".out"), &err), qPrintable(err));
        QCOMPARE(readAll(copy + QStringLiteral(".out")), bytes);

        ObjRef first;
        for (int b = 0; b < int(d.bands().size()) && first.band < 0; ++b)
            if (!d.bands()[b].band->objects.empty())
                first = {b, 0};
        if (first.band < 0)
            return;
        const ObjectDef before = *d.object(first);
        const auto moved = d.moved({first}, QPointF(1.5, 0));
        QVERIFY(moved);
        TemplateDesign after;
        QVERIFY2(after.setSource(*moved, &err), qPrintable(err));
        QList<QRectF> want = rects(d);
        want[0] = before.rect.translated(1.5, 0);
        QCOMPARE(rects(after), want);
        // The texts differ only inside the object's start tag.
        const QString &a = d.source(), &b = *moved;
        qsizetype head = 0;
        while (head < a.size() && a[head] == b[head])
            ++head;
        qsizetype tail = 0;
        while (tail < a.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
            ++tail;
        QVERIFY(head >= before.src.begin);
        QVERIFY(a.size() - tail <= before.src.tagEnd);
        const QString attr = before.kind == ObjectKind::Line ? QStringLiteral("x1") : QStringLiteral("x");
        const double x = before.kind == ObjectKind::Line ? before.line.x1() : before.rect.x();
        QCOMPARE(after.attribute(first, attr), mmText(x + 1.5));
    }

    // The text edits themselves: an attribute set where it stands (in its own quotes), added
    // after the last one, taken out; content escaped; an element added as the last child with
    // its siblings' indent, into an empty element too; an element taken out with its line.
    void sourceEdits_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("want");
        QTest::newRow("set in single quotes") << "<text x='1' y='2'>a</text>" << "x=3.5" << "<text x='3.5' y='2'>a</text>";
        QTest::newRow("added") << "<line x1=\"0\" />" << "width=0.5" << "<line x1=\"0\" width=\"0.5\" />";
        QTest::newRow("taken out") << "<text x=\"1\"\n  bold=\"true\">a</text>" << "bold" << "<text x=\"1\">a</text>";
        QTest::newRow("quote escaped") << "<text v='a'>x</text>" << "v=it's" << "<text v='it&apos;s'>x</text>";
        QTest::newRow("content") << "<text x=\"1\"/>" << "content=a<b" << "<text x=\"1\">a&lt;b</text>";
        QTest::newRow("child indented") << "<b>\n    <t/>\n  </b>" << "child" << "<b>\n    <t/>\n    <n/>\n  </b>";
        QTest::newRow("child of empty") << "  <b h=\"1\"/>" << "child" << "  <b h=\"1\">\n    <n/>\n  </b>";
        QTest::newRow("removed with line") << "<b>\n  <t/>\n  <u/>\n</b>" << "remove" << "<b>\n  <u/>\n</b>";
    }
    void sourceEdits()
    {
        QFETCH(QString, source);
        QFETCH(QString, op);
        QFETCH(QString, want);
        // The first element, or for child/remove the outer one and its first child.
        auto span = [&](qsizetype from) {
            SourceSpan s;
            s.begin = source.indexOf(u'<', from);
            s.tagEnd = source.indexOf(u'>', s.begin) + 1;
            const bool empty = source[s.tagEnd - 2] == u'/';
            const QString name = source.mid(s.begin + 1, source.indexOf(QRegularExpression(QStringLiteral("[ />]")), s.begin + 1) - s.begin - 1);
            s.closeBegin = empty ? -1 : source.indexOf(QStringLiteral("</") + name, s.tagEnd);
            s.end = empty ? s.tagEnd : source.indexOf(u'>', s.closeBegin) + 1;
            return s;
        };
        const SourceSpan outer = span(0);
        SourceEdit e;
        if (op == QLatin1String("child"))
            e = insertChild(source, outer, QStringLiteral("<n/>"));
        else if (op == QLatin1String("remove"))
            e = removeElement(source, span(outer.tagEnd));
        else if (op.startsWith(QLatin1String("content=")))
            e = rewriteElement(source, outer, {}, op.mid(8));
        else if (op.contains(u'='))
            e = rewriteElement(source, outer, {{op.section(u'=', 0, 0), op.section(u'=', 1)}});
        else
            e = rewriteElement(source, outer, {{op, std::nullopt}});
        QString out = source;
        QVERIFY(applyEdits(&out, {e}));
        QCOMPARE(out, want);
    }

    void mmTextRounding_data()
    {
        QTest::addColumn<double>("mm");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << "10";
        QTest::newRow("tenth") << 11.5 << "11.5";
        QTest::newRow("rounded up") << 2.26 << "2.3";   // 22.6 tenths → 23
        QTest::newRow("minus zero") << -0.04 << "0";
        QTest::newRow("negative") << -1.25 << "-1.3";   // qRound(-12.5) = -13
    }
    void mmTextRounding()
    {
        QFETCH(double, mm);
        QFETCH(QString, text);
        QCOMPARE(mmText(mm), text);
    }

    // The rules of the designer without a window: distributing, the order of data bands, the
    // parts of a data band (into an empty one too), and a band the report has already.
    void designRules()
    {
        TemplateDesign d;
        QString err;
        QVERIFY2(d.setSource(QStringLiteral("<report><page size=\"A5\"/>\n"
                                            "<masterData link=\"a\" height=\"5\"><text x=\"0\" y=\"0\" width=\"10\" height=\"5\">a</text>"
                                            "<text x=\"15\" y=\"0\" width=\"10\" height=\"5\">b</text>"
                                            "<text x=\"60\" y=\"0\" width=\"20\" height=\"5\">c</text></masterData>\n"
                                            "<masterData link=\"b\" height=\"6\"/>\n</report>"), &err), qPrintable(err));
        // From 0 to 80 the widths take 40: two gaps of 20, so b at 30 and c at 60.
        TemplateDesign spread;
        QVERIFY(spread.setSource(*d.aligned({{0, 2}, {0, 0}, {0, 1}}, AlignTo::DistributeH), &err));
        QCOMPARE(rects(spread), (QList<QRectF>{{0, 0, 10, 5}, {30, 0, 10, 5}, {60, 0, 20, 5}}));
        QVERIFY(!d.aligned({{0, 0}, {0, 1}}, AlignTo::DistributeH)); // two are no spread

        TemplateDesign moved;
        QVERIFY(moved.setSource(*d.bandMoved(1, -1, &err), &err));
        QCOMPARE(moved.reportTemplate()->masters.front()->link, QStringLiteral("b"));
        QCOMPARE(rects(moved), (QList<QRectF>{{0, 0, 10, 5}, {15, 0, 10, 5}, {60, 0, 20, 5}}));
        QVERIFY(!d.bandMoved(0, -1, &err));

        TemplateDesign parts;
        QVERIFY(parts.setSource(*d.withBand(NewBand::DetailData, 0, &err), &err));
        QVERIFY(parts.setSource(*parts.withBand(NewBand::ColumnHeader, 2, &err), &err)); // into <masterData …/>
        QStringList captions;
        for (const DesignBand &b : parts.bands())
            captions << b.caption;
        QCOMPARE(captions, (QStringList{"主数据：a", "明细数据：a", "栏头", "主数据：b"}));
        QVERIFY(parts.setSource(*parts.withBand(NewBand::Title, -1, &err), &err));
        QVERIFY(!parts.withBand(NewBand::Title, -1, &err));
        QCOMPARE(err, QStringLiteral("报表已有该区域。"));
        QVERIFY(!parts.withBand(NewBand::DataFooter, -1, &err));
        QCOMPARE(err, QStringLiteral("请先选中一个数据区域。"));
    }

    // Dragging moves by the mouse's way in mm (15 px at 10 px/mm = 1.5 mm); with the grid, to
    // whole mm; near another object's edge, onto it. Undo and redo each.
    void dragMoves()
    {
        open(false);
        const ObjRef o{1, 0};
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre(o)));
        QCOMPARE(canvas_->selection(), QList<ObjRef>{o});
        drag(at(centre(o)), QPoint(15, 0));
        QCOMPARE(rectOf(o), QRectF(11.5, 2, 30, 5));
        QVERIFY(ed_->text().contains(QStringLiteral("<text x=\"11.5\" y=\"2\" width=\"30\" height=\"5\">")));
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rectOf(o), QRectF(10, 2, 30, 5));
        QCOMPARE(ed_->text(), QString::fromUtf8(kFixture));
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rectOf(o), QRectF(11.5, 2, 30, 5));

        // Grid of 1 mm: 13 px right and 27 px down is 1.3 and 2.7 mm; the box at 12.8, 4.7 lands
        // on 13, 5.
        canvas_->setSnap(true);
        drag(at(centre(o)), QPoint(13, 27));
        QCOMPARE(rectOf(o).topLeft(), QPointF(13, 5));
        // 0.8 mm left and up: 12.2, 4.2 → 12, 4 (the third object's top is 4 as well).
        drag(at(centre(o)), QPoint(-8, -8));
        QCOMPARE(rectOf(o).topLeft(), QPointF(12, 4));
        // Another object's edge off the grid wins when nearer: the third object moved to
        // x 100.3 by keys; this one put at 60 and dragged 10.4 mm has its right edge at
        // 60 + 10.4 + 30 = 100.4, 0.1 from that edge (its left 70.4 is 0.4 from the grid's 70).
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre({1, 2})));
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Right);
        QCOMPARE(rectOf({1, 2}).left(), 100.3);
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre(o)));
        qobject_cast<QDoubleSpinBox *>(designer_->property(QStringLiteral("X")))->setValue(60);
        QCOMPARE(rectOf(o).left(), 60.0);
        drag(at(centre(o)), QPoint(104, 0));
        QCOMPARE(rectOf(o).topLeft(), QPointF(70.3, 4));
    }

    // An object dragged up out of the data band (paper y 22) into the page header (paper y 10):
    // it leaves the one and stands in the other where it was dropped, 10 mm higher: y 2 − 10 +
    // (22 − 10) = 4 in the header's frame. One undo puts it back, byte for byte.
    void dragIntoAnotherBand()
    {
        open(false);
        const ObjRef o{1, 0};
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre(o)));
        drag(at(centre(o)), QPoint(0, -100));
        QCOMPARE(designer_->design().bands()[0].band->objects.size(), size_t(2));
        QCOMPARE(designer_->design().bands()[1].band->objects.size(), size_t(2));
        QCOMPARE(rectOf({0, 1}), QRectF(10, 4, 30, 5));
        QCOMPARE(canvas_->selection(), (QList<ObjRef>{{0, 1}}));
        const QString text = ed_->text();
        const qsizetype moved = text.indexOf(QStringLiteral("[frDBPricelst.com_id]"));
        QVERIFY(moved > 0 && moved < text.indexOf(QStringLiteral("</pageHeader>")));
        QVERIFY(text.contains(QStringLiteral("<text x=\"10\" y=\"4\" width=\"30\" height=\"5\">[frDBPricelst.com_id]</text>")));
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ed_->text(), QString::fromUtf8(kFixture));
    }

    // Arrow keys: 0.1 mm, 1 mm with Shift; Ctrl sizes. The moves by key are one undo step.
    void arrowKeys()
    {
        open(false);
        const ObjRef o{1, 2};
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre(o)));
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(rectOf(o).topLeft(), QPointF(100.2, 5));
        key(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(rectOf(o).size(), QSizeF(19.9, 5));
        key(Qt::Key_Z, Qt::ControlModifier); // the size
        key(Qt::Key_Z, Qt::ControlModifier); // the three moves
        QCOMPARE(rectOf(o), QRectF(100, 4, 20, 5));
        // Tab and Shift+Tab go from object to object, Esc selects none.
        QCOMPARE(canvas_->selection(), QList<ObjRef>{o});
        QTest::keyClick(canvas_, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(canvas_->selection(), (QList<ObjRef>{{1, 1}}));
        QTest::keyClick(canvas_, Qt::Key_Tab);
        QCOMPARE(canvas_->selection(), QList<ObjRef>{o});
        key(Qt::Key_Escape);
        QVERIFY(canvas_->selection().isEmpty());
    }

    // A handle sizes the object; a rubber band selects three, aligned left to the first;
    // a band's lower edge sets its height.
    void handlesRubberBandAlign()
    {
        open(false);
        const ObjRef o{1, 0};
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre(o)));
        const QPointF corner = rectOf(o).bottomRight() + canvas_->bandOrigin(1); // (50, 29)
        drag(at(corner), QPoint(20, 10));
        QCOMPARE(rectOf(o), QRectF(10, 2, 32, 6));

        // At 4 px a mm the whole band is in view: from its empty corner over the three objects.
        canvas_->setPixelsPerMm(4);
        canvas_->ensureVisible(QRectF(canvas_->bandOrigin(1), QSizeF(130, 20)), 10, 10);
        const QPoint from = canvas_->viewportPoint(canvas_->bandOrigin(1) + QPointF(5, 1.5));
        drag(from, canvas_->viewportPoint(canvas_->bandOrigin(1) + QPointF(125, 15)) - from);
        QCOMPARE(canvas_->selection(), (QList<ObjRef>{{1, 0}, {1, 1}, {1, 2}}));
        key(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(rectOf({1, 1}).left(), 10.0);
        QCOMPARE(rectOf({1, 2}).left(), 10.0);
        QCOMPARE(rectOf({1, 2}).top(), 4.0); // only x
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rectOf({1, 1}).left(), 50.0);
        QCOMPARE(rectOf({1, 2}).left(), 100.0);

        // The data band ends 22 + 20 = 42 mm down; 40 px lower (10 mm at 4 px) it is 30 mm high.
        drag(at(QPointF(150, 42)), QPoint(0, 40));
        QCOMPARE(designer_->design().bands()[1].band->height, 30.0);
        QVERIFY(ed_->text().contains(QStringLiteral("<masterData link='frDBPricelst' height=\"30\">")));
    }

    // Copy, paste (2 mm lower right, in the band chosen) and delete, by their keys.
    void copyPasteDelete()
    {
        open(false);
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre({0, 0})));
        key(Qt::Key_C, Qt::ControlModifier);
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(designer_->design().bands()[0].band->objects.size(), size_t(2));
        QCOMPARE(rectOf({0, 1}), QRectF(2, 2, 60, 6));
        QCOMPARE(designer_->design().object({0, 1})->content, QStringLiteral("报价单 [frDBPrice.pricelist_id]"));
        QCOMPARE(canvas_->selection(), (QList<ObjRef>{{0, 1}}));
        key(Qt::Key_Delete);
        key(Qt::Key_Delete); // nothing selected now: nothing more goes
        QCOMPARE(ed_->text(), QString::fromUtf8(kFixture));
    }

    // The property panel changes at once; an expression the engine cannot read is shown on
    // the object with the engine's message, and nothing is written.
    void propertyPanel()
    {
        open(false);
        const ObjRef o{1, 1};
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre(o)));
        auto *content = qobject_cast<QLineEdit *>(designer_->property(QStringLiteral("内容")));
        QCOMPARE(content->text(), QStringLiteral("[frDBPricelst.description]"));
        content->setText(QStringLiteral("品名 [frDBPricelst.description]")); // typed through an input method

        QTest::keyClick(content, Qt::Key_Return);
        QCOMPARE(designer_->design().object(o)->content, QStringLiteral("品名 [frDBPricelst.description]"));
        QTest::keyClick(designer_->property(QStringLiteral("粗体")), Qt::Key_Space);
        QCOMPARE(designer_->design().attribute(o, QStringLiteral("bold")), QStringLiteral("true"));
        auto *x = qobject_cast<QDoubleSpinBox *>(designer_->property(QStringLiteral("X")));
        x->selectAll();
        QTest::keyClicks(x, QStringLiteral("12.3"));
        QTest::keyClick(x, Qt::Key_Return);
        QCOMPARE(rectOf(o).left(), 12.3);

        QTest::keyClick(ed_.get(), Qt::Key_F5);
        QCOMPARE(ed_->currentTab(), TemplateEditor::Tab::Preview);
        QVERIFY(ed_->preview()->report().pageText(0).contains(QStringLiteral("品名 陶瓷杯 Ceramic mug 2")));
        QTest::keyClick(ed_.get(), Qt::Key_F5);
        QCOMPARE(ed_->currentTab(), TemplateEditor::Tab::Design);

        const QString before = ed_->text();
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre(o)));
        content->selectAll();
        QTest::keyClicks(content, QStringLiteral("[SUM(frDBPricelst.qty]"));
        QTest::keyClick(content, Qt::Key_Return);
        QVERIFY(!canvas_->objectError(o).isEmpty());
        QCOMPARE(designer_->message(), canvas_->objectError(o));
        QCOMPARE(ed_->text(), before);
        QCOMPARE(content->text(), QStringLiteral("[SUM(frDBPricelst.qty]"));
    }

    // A field dragged from the data tree onto the data band is a text bound to it, where it
    // was dropped; the preview shows the rows' values.
    void fieldFromDataTree()
    {
        open(false);
        QTreeWidget *tree = designer_->dataTree();
        const auto found = tree->findItems(QStringLiteral("price"), Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front()->parent()->text(0), QStringLiteral("frDBPricelst"));
        std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->indexFromItem(found.front())}));
        QVERIFY(mime);
        const QPoint drop = at(canvas_->bandOrigin(1) + QPointF(140, 3));
        QDragEnterEvent enter(drop, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas_->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(drop), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas_->viewport(), &dropped);
        const ObjRef added{1, 3};
        QVERIFY(designer_->design().object(added));
        QCOMPARE(designer_->design().object(added)->content, QStringLiteral("[frDBPricelst.price]"));
        QCOMPARE(rectOf(added).topLeft(), QPointF(140, 3));
        QVERIFY(ed_->reloadAndPreview());
        QCOMPARE(ed_->preview()->report().pageText(0).count(QStringLiteral("1.5")), 3); // price 1.5 on each of 3 rows
    }

    // Bands by their keys: a page footer added at the foot of the page, a group around the
    // rows, a band taken out; all undone.
    void bands()
    {
        open(false);
        key(Qt::Key_9, Qt::AltModifier);
        QVERIFY(designer_->design().reportTemplate()->pageFooter);
        QCOMPARE(designer_->design().bands().back().y, 297.0 - 10 - 10); // paper - margin - its 10 mm
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(canvas_->bandOrigin(1) + QPointF(150, 15)));
        QCOMPARE(canvas_->currentBand(), 1);
        key(Qt::Key_6, Qt::AltModifier);
        QCOMPARE(designer_->design().bands()[1].caption, QStringLiteral("分组头"));
        QCOMPARE(designer_->design().groupExpression(1), QStringLiteral("frDBPricelst.id"));
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(canvas_->bandOrigin(0) + QPointF(150, 10)));
        key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!designer_->design().reportTemplate()->pageHeader);
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ed_->text(), QString::fromUtf8(kFixture));
    }

    // Saving: the engine's check first (an invalid template is refused with its message); a
    // file that cannot be written keeps the window and the change; "另存为" writes another.
    void saving()
    {
        open(false);
        key(Qt::Key_Right, Qt::ShiftModifier); // nothing selected: no change
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre({1, 0})));
        key(Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(designer_->isModified());
        QString err;
        // Root writes into read-only folders: a folder that is gone fails for everyone.
        QVERIFY(!ed_->saveAs(dir_.filePath(QStringLiteral("gone/fixture.xml")), &err));
        QVERIFY2(err.contains(QStringLiteral("无法保存")), qPrintable(err));
        QVERIFY(designer_->isModified());
        QCOMPARE(rectOf({1, 0}).left(), 11.0);
        QVERIFY2(ed_->save(&err), qPrintable(err));
        QVERIFY(!designer_->isModified());
        QVERIFY(readAll(path_).contains("<text x=\"11\" y=\"2\""));

        ed_->setText(ed_->text().replace(QStringLiteral("height=\"20\""), QStringLiteral("height=\"x\"")));
        QVERIFY(!designer_->isValid());
        QVERIFY(!ed_->save(&err));
        QVERIFY2(err.contains(QStringLiteral("第 ")) && err.contains(QStringLiteral("不是数字")), qPrintable(err));
        QVERIFY(readAll(path_).contains("height=\"20\""));
        designer_->action(ReportDesigner::Command::Undo)->trigger(); // the page is off while the text is wrong
        QVERIFY(designer_->isValid());
        const QString other = dir_.filePath(QStringLiteral("other.xml"));
        QVERIFY2(ed_->saveAs(other, &err), qPrintable(err));
        QCOMPARE(readAll(other), readAll(path_));
    }

    // Closing with a change asks; Cancel keeps the window, Discard closes without writing.
    void closeAsks()
    {
        open(false);
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre({1, 0})));
        key(Qt::Key_Right);
        QStringList asked;
        int answer = QMessageBox::Cancel;
        TemplateEditor::setCloseQuestionHook([&](const QString &q) { asked << q; return answer; });
        QVERIFY(!ed_->close());
        answer = QMessageBox::Discard;
        QVERIFY(ed_->close());
        TemplateEditor::setCloseQuestionHook({});
        QCOMPARE(asked.size(), 2);
        QCOMPARE(readAll(path_), QByteArray(kFixture));
    }

    // The scan of the printed form: shown under the page, kept beside the template and read
    // again with it, never in the template nor in what the engine prints.
    void overlayBackground()
    {
        open(false);
        QImage scan(210, 297, QImage::Format_RGB32);
        scan.fill(QColor(255, 220, 220));
        QVERIFY(scan.save(dir_.filePath(QStringLiteral("scan.png"))));
        QString err;
        OverlayBackground bg;
        bg.image = QStringLiteral("scan.png");
        bg.x = 1.5;
        bg.scale = 1.02;
        QVERIFY2(designer_->setBackground(bg, &err), qPrintable(err));
        QVERIFY(canvas_->hasBackground());
        QVERIFY2(ed_->save(&err), qPrintable(err));
        QCOMPARE(readAll(path_), QByteArray(kFixture));
        QVERIFY(QFile::exists(OverlayBackground::sidecarPath(path_)));
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, at(centre({1, 0})));
        key(Qt::Key_Right);  // the page shown again keeps its scan
        QVERIFY(canvas_->hasBackground());
        // Opened again: the scan is back, at its offset and scale.
        TemplateEditor again;
        again.setBinder([](ReportEngine &e) { bindQuotation(e, 3); });
        QVERIFY(again.openFile(path_, &err));
        QCOMPARE(again.preview()->report().pageCount(), 1);
        QVERIFY(again.designer()->canvas()->hasBackground());
        QCOMPARE(again.designer()->background().x, 1.5);
        QCOMPARE(again.designer()->background().scale, 1.02);
        // The PDF of the template holds no picture at all.
        const QString pdf = dir_.filePath(QStringLiteral("overlay.pdf"));
        QVERIFY2(writePdf(again.preview()->report(), pdf, &err), qPrintable(err));
        QVERIFY(!readAll(pdf).contains("/Subtype /Image"));
        // (The same look finds a picture where the report prints one.)
        ReportEngine e;
        QVERIFY2(e.loadTemplate(templatePath(QStringLiteral("sample_invoice.xml")), &err), qPrintable(err));
        bindQuotation(e, 1, true);
        PreparedReport withPicture;
        QVERIFY2(e.prepare(&withPicture, &err), qPrintable(err));
        QVERIFY2(writePdf(withPicture, pdf, &err), qPrintable(err));
        QVERIFY(readAll(pdf).contains("/Subtype /Image"));
        // A missing scan is named, and nothing changes.
        bg.image = QStringLiteral("missing.png");
        QVERIFY(!designer_->setBackground(bg, &err));
        QVERIFY(err.contains(QStringLiteral("missing.png")));
        QCOMPARE(designer_->background().image, QStringLiteral("scan.png"));
    }

    // A page of a PDF as the scan: read in poppler's own process, the chosen page at 150 dpi,
    // kept with its page number; a damaged PDF or a page it does not have is named and changes
    // nothing.
    void pdfScan()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("poppler's tools are not installed");
        open(false);
        const QString pdf = dir_.filePath(QStringLiteral("form.pdf"));
        {
            QPdfWriter w(pdf);
            w.setPageSize(QPageSize(QPageSize::A4));
            w.setPageMargins({0, 0, 0, 0});
            w.setResolution(72);
            QPainter p(&w);
            p.fillRect(QRect(0, 0, 595, 842), QColor(0, 0, 255)); // page 1 blue
            w.newPage();
            p.fillRect(QRect(0, 0, 595, 842), QColor(0, 160, 0)); // page 2 green
        }
        QString err;
        QCOMPARE(pdfPageCount(pdf, &err), 2);
        OverlayBackground bg;
        bg.image = QStringLiteral("form.pdf");
        bg.page = 2;
        QVERIFY2(designer_->setBackground(bg, &err), qPrintable(err));
        const QImage scan = canvas_->backgroundImage();
        // A4 at 150 dpi: 210 / 25.4 × 150 = 1240.2, 297 / 25.4 × 150 = 1753.9.
        QVERIFY2(qAbs(scan.width() - 1240) <= 1 && qAbs(scan.height() - 1754) <= 1, qPrintable(QStringLiteral("%1×%2").arg(scan.width()).arg(scan.height())));
        QCOMPARE(scan.pixelColor(620, 877).rgb(), QColor(0, 160, 0).rgb());
        TemplateEditor again;
        QVERIFY(again.openFile(path_, &err));
        QCOMPARE(again.designer()->background().page, 2);
        QVERIFY(again.designer()->canvas()->hasBackground());

        QVERIFY(writeAll(dir_.filePath(QStringLiteral("broken.pdf")), "%PDF-1.4\n1 0 obj<<>>garbage"));
        const struct { const char *file; int page; } bad[] = {{"broken.pdf", 1}, {"form.pdf", 3}};
        for (const auto &b : bad) {
            OverlayBackground wrong;
            wrong.image = QString::fromLatin1(b.file);
            wrong.page = b.page;
            QVERIFY(!designer_->setBackground(wrong, &err));
            QVERIFY2(err.contains(QString::fromLatin1(b.file)), qPrintable(err));
            QCOMPARE(designer_->background().image, QStringLiteral("form.pdf"));
            QCOMPARE(designer_->background().page, 2);
        }
    }
};

QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
