#pragma once
// The technical standard of a commodity as rich text (`photo.tech`, RTF): the pane of the
// editor's page "技术标准", tab "多媒体格式". The editor loads the text when it shows another
// record (an empty `tech` clears the pane) and stores it with the record's save; the pane
// never reloads on its own, so typed text survives dialogs and activations.
//
// Until the RTF layer is installed the pane keeps the stored text unchanged and says that it
// cannot be shown or edited yet; "插入对象" and "编辑" are disabled with that reason.
#include <QByteArray>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kv::commodity {

class TechStandardPane : public QWidget {
    Q_OBJECT
public:
    explicit TechStandardPane(QWidget *parent = nullptr);

    // The stored text (empty: the pane is cleared). The pane is unmodified afterwards.
    void setRtf(const QByteArray &rtf);
    QByteArray rtf() const;
    bool isEmpty() const;
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    // "编辑": the larger editing window; true when the text came back changed.
    bool openEditingWindow();

    QToolButton *insertButton() const { return insertButton_; }
    QToolButton *editButton() const { return editButton_; }

signals:
    void changed();
    // A picture was inserted ("插入对象"); the editor stores the standard at once.
    void pictureInserted();

private:
    QByteArray rtf_;
    bool modified_ = false;
    bool readOnly_ = false;
    QLabel *notice_ = nullptr;
    QToolButton *insertButton_ = nullptr;
    QToolButton *editButton_ = nullptr;
};

} // namespace kv::commodity
