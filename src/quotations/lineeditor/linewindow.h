#pragma once
// What the line windows of the document editors share ("商品信息编辑窗口" of quotations and
// contracts): the current line of the opener's line dataset as a form, a list of the lines
// (序号, 公司货号) beside it, the buttons "上一行", "下一行", "增加一行", "关闭" and the box
// "显示此编辑窗口" (the company's setting `yuqi.comedit`: adding a line opens the window).
//
// The window edits the opener's lines itself, so what is typed goes through the lines' field
// rules and stays with the opener's record until the opener saves it. Everything else it
// needs of the opener comes through LineWindowHost: why the record may not change now, the
// opener's own add-line command and HS-code picker. No global state: each opener has at most
// one modeless window (showShared), which closes with the opener; a modal one is made by the
// caller (exec()). Stepping never appends a line.
//
// A move of the lines sets the buttons at once; the form and what a window shows beside it
// (pictures) follow once per turn of the event loop, or when code asks for them (form(), a
// window's own accessors through lineInView()): code, or a user holding "下一行", stepping
// through many lines lays out only the line the window paints.
//
//   class TfrmXxxComEdit : public LineWindow {
//       TfrmXxxComEdit(const LineWindowHost &h) : LineWindow(h, "TfrmXxxComEdit")
//       { auto *host = buildForm(fields, 3); assemble(host); }
//   };
//   LineWindow::showShared<TfrmXxxComEdit>(host, [&] { return new TfrmXxxComEdit(host); });
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QPushButton;

namespace kv {
class Dataset;
namespace forms {
class Form;
class LineGrid;
struct FieldSpec;
}
}

namespace kv::quotations {

struct LineWindowHost {
    QWidget *editor = nullptr;                          // the opener (parent; the window closes with it)
    Dataset *lines = nullptr;                           // its lines, on the line to show
    std::function<std::optional<QString>()> refusal;    // why the record may not change now (nullopt: it may)
    std::function<void()> addLine;                      // the opener's add-line command
    std::function<void()> pickHsCode;                   // the opener's HS-code picker for the current line
};

class LineWindow : public QDialog {
    Q_OBJECT
public:
    ~LineWindow() override;

    // The carton and weight fields every line window shows: 外箱长 … 净重小计.
    static QList<forms::FieldSpec> cartonFields();
    // The HS code (typed only through the opener's picker, the button beside it) and the
    // refund rate.
    static QList<forms::FieldSpec> hsFields();
    // The line window of `editor` open now (modeless or modal), or nullptr.
    static LineWindow *openFor(const QWidget *editor);

    // "增加一行": stores the setting, closes the window when it is now off, then runs the
    // opener's add-line command.
    void addLine();
    void stepBack();
    void stepOn();

    // The form on the current line (shown now if a move left it behind).
    forms::Form *form() const
    {
        lineInView();
        return form_;
    }
    forms::LineGrid *lineList() const { return list_; }
    QCheckBox *showSetting() const { return showSetting_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *onButton() const { return on_; }
    QPushButton *addLineButton() const { return add_; }
    QPushButton *closeButton() const { return close_; }
    Dataset *lines() const { return lines_; }

    // The opener's one modeless window of type W on its current line: the open one raised, or
    // a new one from `make` (another kind of window of that opener closes first).
    template <class W, class Make>
    static W *showShared(const LineWindowHost &host, Make make)
    {
        auto *w = qobject_cast<W *>(openFor(host.editor));
        if (!w || w->lines() != host.lines) {
            if (LineWindow *other = openFor(host.editor))
                other->close();
            w = make();
            static_cast<LineWindow *>(w)->makeModeless();
        }
        static_cast<LineWindow *>(w)->showOnTop();
        return w;
    }

protected:
    LineWindow(const LineWindowHost &host, const QString &objectName);
    // The form over the lines, with the HS code's button wired to the opener's picker.
    QWidget *buildForm(QList<forms::FieldSpec> fields, int columns);
    // Puts the list at the left, `centre` beside it and the buttons below.
    void assemble(QBoxLayout *centre);
    // A window of fixed size made of the form alone: `fields` less those in `hidden`, three
    // label-control pairs a row, memos kept low, the list beside it and the buttons below.
    void assembleForm(QList<forms::FieldSpec> fields, const QStringList &hidden);
    // What a window shows besides the form when the line changes (pictures).
    virtual void lineShown(bool empty) { Q_UNUSED(empty); }
    // Shows the current line: the form, what lineShown shows, the buttons.
    void showLine();
    // Shows the current line now when a move has not been shown yet.
    void lineInView() const;
    // The opener's refusal shown; true when the line may change now.
    bool mayChange();
    // Posts what is typed into the line; false after saying why.
    bool postLine();
    // Every way of closing (Esc, the title bar, the main window closing) posts the line first
    // (QDialog's close event rejects); a refused post keeps the window.
    void reject() override;

    LineWindowHost host_;
    QPointer<Dataset> lines_;
    forms::Form *form_ = nullptr;

private:
    void makeModeless();
    // A move (or a new read) of the lines: the buttons now, the line at the end of this turn.
    void lineMoved();
    // "上一行" and "下一行" as the current line allows.
    void setStepButtons();
    void step(int by);
    void showOnTop();
    void storeSetting();

    forms::LineGrid *list_ = nullptr;
    QCheckBox *showSetting_ = nullptr;
    QPushButton *back_ = nullptr;
    QPushButton *on_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *close_ = nullptr;
    bool lineUntold_ = false; // the lines moved since the line was shown
    bool showQueued_ = false; // a show waits for the end of this turn
};

} // namespace kv::quotations
