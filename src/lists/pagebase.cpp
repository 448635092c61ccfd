/*
 * Keeps two tables that last for the whole run, page factories by caption and command handlers by
 * command and module code, and builds the base behaviour of list pages on them. Registration calls
 * fill the tables and lookups read them. A tool bar command goes first to the handler for the
 * session's module code, otherwise through its id to the general command registry. A placeholder
 * page shows the caption of a function that has no page.
 */
#include "lists/pagebase.h"

#include "data/session.h"
#include "forms/commands.h"
#include "forms/pagegrid.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace kv {

QList<PageGrid *> ListPage::grids() const { return findChildren<PageGrid *>(); }

const QStringList &pageCommandNames()
{
    static const QStringList names =
        QString::fromUtf8("新建 编辑 查找 打印 邮件 WORD PDF 备货 履约 图片 新建模版").split(QLatin1Char(' '));
    return names;
}

QString pageCommandId(const QString &command)
{
    static const QHash<QString, QString> ids{{QStringLiteral("打印"), cmd::PagePrint},
                                             {QStringLiteral("邮件"), cmd::PageMail},
                                             {QStringLiteral("WORD"), cmd::PageWord},
                                             {QStringLiteral("PDF"), cmd::PagePdf},
                                             {QStringLiteral("图片"), cmd::PagePicture},
                                             {QStringLiteral("新建模版"), cmd::PageNewTemplate}};
    // An unknown command yields an empty id, which ListPage::runCommand() takes as nothing to run.
    return ids.value(command);
}

namespace {
QHash<QPair<QString, int>, PageCommandHandler> &pageHandlers()
{
    // Built on first use, so registrations made by static initialisers in other files find a
    // constructed table.
    static QHash<QPair<QString, int>, PageCommandHandler> h;
    return h;
}
} // namespace

void registerPageCommand(const QString &command, int moduleCode, PageCommandHandler handler)
{
    // An empty handler withdraws the entry; a second handler for the same pair replaces the first.
    if (handler)
        pageHandlers().insert({command, moduleCode}, std::move(handler));
    else
        pageHandlers().remove({command, moduleCode});
}

bool hasPageCommand(const QString &command, int moduleCode)
{
    return pageHandlers().contains({command, moduleCode}) || hasCommand(pageCommandId(command));
}

QString ListPage::commandRefusal(const QString &command) const
{
    static const QHash<QString, QString> none{{QStringLiteral("打印"), QStringLiteral("本页的资料没有打印格式")},
                                              {QStringLiteral("邮件"), QStringLiteral("本页的资料不能作为邮件附件发送")},
                                              {QStringLiteral("WORD"), QStringLiteral("本页的资料不能保存为WORD格式")},
                                              {QStringLiteral("PDF"), QStringLiteral("本页的资料不能导出为PDF文件")}};
    const auto it = none.constFind(command);
    // A command without a text above, such as 图片, gets an empty refusal even when nothing handles
    // it.
    if (it == none.constEnd() || hasPageCommand(command, session().ModuleCode))
        return {};
    return *it;
}

void ListPage::runCommand(const QString &command)
{
    // value() copies the handler, so it stays alive even if it changes its own registration while
    // running. A missing entry gives an empty function, which tests false.
    if (const PageCommandHandler handler = pageHandlers().value({command, session().ModuleCode})) {
        handler(this);
        return;
    }
    const QString id = pageCommandId(command);
    // The kv:: below is required: the plain name would find this member function instead.
    if (!id.isEmpty())
        kv::runCommand(id, {window(), session().ModuleCode, ctx_.caption});
}

PlaceholderPage::PlaceholderPage(QWidget *parent) : ListPage(parent)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 10);
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("placeholderTitle"));
    QFont f = titleLabel->font();
    f.setBold(true);
    titleLabel->setFont(f);
    messageLabel = new QLabel(notInstalledText(), this);
    messageLabel->setObjectName(QStringLiteral("placeholderMessage"));
    lay->addWidget(titleLabel);
    lay->addWidget(messageLabel);
    lay->addStretch(1);
}

QString PlaceholderPage::notInstalledText() { return QStringLiteral("该功能的页面尚未安装，暂时不能显示。"); }

void PlaceholderPage::setCaption(const QString &caption)
{
    ctx_.caption = caption;
    // pageTitle() reads ctx_, so the caption has to be stored first.
    titleLabel->setText(pageTitle());
}

QString PlaceholderPage::pageTitle() const { return QStringLiteral("当前功能：") + ctx_.caption; }

static QHash<QString, PageFactory> &registry()
{
    static QHash<QString, PageFactory> r;
    return r;
}

void registerPage(const QString &caption, PageFactory factory)
{
    registry().insert(caption, std::move(factory));
}

bool hasPage(const QString &caption) { return registry().contains(caption); }

ListPage *createPage(const QString &caption, QWidget *parent)
{
    auto it = registry().constFind(caption);
    // Null tells the caller that the caption has no page.
    return it == registry().constEnd() ? nullptr : (*it)(parent);
}

} // namespace kv

#include "moc_pagebase.cpp"
