/*
 * Holds a rich text as raw bytes and hands it back unchanged, showing a fixed notice in its place.
 * Loading replaces the bytes and resets the modified flag; the read-only flag is merely
 * remembered. Both buttons stay disabled, and asking for the editing window reports no change.
 */
#include "masterdata/commodity/techstandard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {
QString notInstalledText()
{
    return QStringLiteral("富文本编辑器尚未安装，技术标准暂时不能显示或编辑；已保存的内容保持不变。");
}
} // namespace

TechStandardPane::TechStandardPane(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto *buttons = new QHBoxLayout;
    insertButton_ = new QToolButton(this);
    insertButton_->setText(QStringLiteral("插入对象"));
    insertButton_->setObjectName(QStringLiteral("btnInsertObject"));
    editButton_ = new QToolButton(this);
    editButton_->setText(QStringLiteral("编辑"));
    editButton_->setObjectName(QStringLiteral("btnEditRichText"));
    // Both buttons get the same reason as the notice below.
    for (QToolButton *b : {insertButton_, editButton_}) {
        b->setEnabled(false);
        b->setToolTip(notInstalledText());
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    notice_ = new QLabel(notInstalledText(), this);
    notice_->setObjectName(QStringLiteral("wwRichEdit1"));
    notice_->setAccessibleName(QStringLiteral("技术标准"));
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setFrameShape(QFrame::StyledPanel);
    v->addWidget(notice_, 1);
}

// Loading does not emit changed(), so showing another record does not look like an edit.
void TechStandardPane::setRtf(const QByteArray &rtf)
{
    rtf_ = rtf;
    modified_ = false;
}

QByteArray TechStandardPane::rtf() const { return rtf_; }

// Bytes that are all whitespace count as empty here, although rtf() still returns them as they
// are.
bool TechStandardPane::isEmpty() const { return rtf_.trimmed().isEmpty(); }

void TechStandardPane::setReadOnly(bool readOnly) { readOnly_ = readOnly; }

bool TechStandardPane::openEditingWindow() { return false; }

} // namespace kv::commodity
