#include "masterdata/pictures/install.h"

#include "masterdata/pictures/findpicture.h"
#include "masterdata/pictures/picturebrowser.h"
#include "lists/documentkind.h"
#include "lists/picturesource.h"
#include "forms/commands.h"
#include "forms/messages.h"

namespace kv::pictures {

void installPictures()
{
    registerCommand(cmd::PictureManager, [](const CommandContext &c) { TfrmFindPicture::open(c.parent); });

    // "图片" of the page tool bar (and the commodity grid's "显示图片"): the five-picture
    // browser on the commodity page, the one-picture browser on every other page that has
    // registered a source; other pages say that the window is not installed.
    registerCommand(cmd::PagePicture, [](const CommandContext &c) {
        const lists::DocumentKind *k = lists::kindFor(c.moduleCode);
        const BrowserKind kind = k && k->fivePictures ? BrowserKind::Five : BrowserKind::One;
        if (!openBrowser(c.parent, c.moduleCode, kind))
            showMessage(c.parent, QStringLiteral("提示"), commandMissingText());
    });
}

} // namespace kv::pictures
