#pragma once
// The report designer: a template's page with its bands and objects (DesignCanvas), the data
// tree of the report's links, fields, variables and functions, and the property panel of the
// selected objects or band. Every change rewrites the template's text (TemplateDesign) and
// goes on the undo stack; the text is the engine's own template format throughout. The
// designer knows no business window: it takes a template's text, the links of the data it is
// laid out on (setData), and shows what the engine says.
#include "platform/report/templatedesign.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QUndoStack;

namespace kv::report {

class DesignCanvas;
class ReportEngine;

class ReportDesigner : public QWidget {
    Q_OBJECT
public:
    enum class Command {
        Undo, Redo, Delete, Copy, Paste, SelectAll,
        AddText, AddPicture, AddLine, AddRect, AddBarcode,
        AlignLeft, AlignRight, AlignTop, AlignBottom, AlignHCenter, AlignVCenter, DistributeH, DistributeV,
        Snap, ZoomIn, ZoomOut, ActualSize,
        AddTitle, AddPageHeader, AddPageFooter, AddSummary, AddMasterData, AddColumnHeader, AddDataFooter,
        AddGroup, AddDetailData, RemoveBand, BandUp, BandDown,
        Background, ClearBackground,
    };

    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // A template's text as opened: the undo stack starts again. False (and the message shown,
    // the page empty) when the engine cannot read it; the text is kept for the source view.
    bool load(const QString &text, const QString &path);
    // Text edited elsewhere (the source view): an undoable change like any other.
    bool setText(const QString &text);
    QString text() const { return text_; }
    bool isValid() const { return valid_; }
    bool isModified() const;
    void setSaved();
    QString path() const { return path_; }
    void setPath(const QString &path);

    // The report's links and their fields as the data tree shows them (from the engine the
    // caller bound), with the template's variables.
    void setData(const ReportEngine &engine);

    const TemplateDesign &design() const { return design_; }
    DesignCanvas *canvas() const { return canvas_; }
    QTreeWidget *dataTree() const { return tree_; }
    QAction *action(Command c) const;
    // The property panel's inputs by their caption ("X", "内容", "字号", …).
    QWidget *property(const QString &caption) const;
    void showMessage(const QString &text, bool error);
    QString message() const;

    // The overlay scan of the template (OverlayBackground), shown and kept beside the file.
    bool setBackground(const OverlayBackground &bg, QString *error);
    OverlayBackground background() const { return background_; }

signals:
    void changed();              // the text changed (an edit, an undo)

private:
    friend class SourceChange;
    void buildActions();
    void buildPanel();
    void addPropertyInputs(QFormLayout *form);
    void addBandInputs(QFormLayout *form);
    void addBackgroundInputs(QFormLayout *form);
    void apply(const std::optional<QString> &text, const QList<ObjRef> &selectAfter, int mergeId = -1);
    void showText(const QString &text, const QList<ObjRef> &selection, int band);
    void refreshPanel();
    void setProperty(ObjectProperty p, const QString &value);
    void setBox(int coordinate, double value);
    void addObject(NewObject kind, QPointF at = QPointF(2, 1), const QString &content = {}, int band = -1);
    void addBand(NewBand kind);
    void bandCommand(Command c);
    void removeSelected();
    void copySelected();
    void paste();
    void chooseBackground();
    int targetBand() const;

    TemplateDesign design_;
    QString text_, path_;
    bool valid_ = false;
    QUndoStack *undo_ = nullptr;
    DesignCanvas *canvas_ = nullptr;
    QTreeWidget *tree_ = nullptr;
    QLabel *message_ = nullptr;
    QGroupBox *objectBox_ = nullptr, *bandBox_ = nullptr;
    QMap<Command, QAction *> actions_;
    QMap<QString, QWidget *> inputs_;
    QString clip_;
    OverlayBackground background_;
    bool refreshing_ = false;
};

} // namespace kv::report
