// The RTF reader: one pass over the bytes with an explicit stack of group states (no
// recursion), text put into the document through a QTextCursor as it is read. Tables are
// built row by row as their cells arrive; merged cells and column widths are applied when
// the table ends.
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtfcodepage.h"
#include "platform/rtf/rtfmetafile.h"
#include "platform/picture/picture.h"

#include <QBuffer>
#include <QAtomicInt>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::rtf {

bool isRtf(const QByteArray &data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

namespace {

using detail::Decoders;

// ---- keywords ------------------------------------------------------------------------

enum class Kw {
    // destinations
    FontTable, ColorTable, Pict, ShpPict, NonShpPict, Pn, PnText, PnTxtB, PnTxtA, ListTable,
    // SkipDest stands for the words whose group is dropped unread when they open it. TextDest
    // stands for wrappers such as \field or \result, whose content is read as if the wrapper were
    // not there.
    ListOverrideTable, List, ListLevel, ListOverride, LevelText, ListName, Upr, Ud, SkipDest,
    TextDest,
    // document
    Ansi, AnsiCpg, Deff, Uc, U, Bin,
    // font and colour tables
    F, FCharset, Red, Green, Blue,
    // character
    Plain, Fs, B, I, Ul, UlNone, Strike, Cf, Cb, Highlight, Super, Sub, NoSuperSub, Hidden,
    // paragraph
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, InTbl, Itap, Ls, Ilvl, PageBb,
    // special characters and breaks
    Par, Sect, Line, Page, Tab, Cell, NestCell, Row, NestRow, Emdash, Endash, Emspace, Enspace,
    Qmspace, Bullet, Lquote, Rquote, Ldblquote, Rdblquote, Zwj, Zwnj,
    // tables
    Trowd, Trgaph, Trleft, Trqc, Trqr, Cellx, Clmgf, Clmrg, Clvmgf, Clvmrg, Clcbpat, Clvertalc,
    Clvertalb, Clbrdr, Brdrw,
    // pictures
    JpegBlip, PngBlip, DibBlip, WmfBlip, EmfBlip, OtherBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
    // numbering (\pn) and lists (\ls)
    PnLvlBlt, PnLvlBody, PnLvlCont, PnLvl, PnDec, PnLcLtr, PnUcLtr, PnLcRm, PnUcRm, PnF,
    ListId, LevelNfc,
};

// The keys are views of string literals, so they stay valid for the life of the program. Several
// spellings may share one value, as all underline styles do. A word that is missing here is
// ignored by word(), or makes it skip the group when \* came before it.
const std::unordered_map<std::string_view, Kw> &keywords()
{
    static const std::unordered_map<std::string_view, Kw> map = [] {
        std::unordered_map<std::string_view, Kw> m{
            {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable}, {"pict", Kw::Pict},
            {"shppict", Kw::ShpPict}, {"nonshppict", Kw::NonShpPict}, {"pn", Kw::Pn},
            {"pntext", Kw::PnText}, {"listtext", Kw::PnText}, {"pntxtb", Kw::PnTxtB},
            {"pntxta", Kw::PnTxtA}, {"listtable", Kw::ListTable},
            {"listoverridetable", Kw::ListOverrideTable}, {"list", Kw::List},
            {"listlevel", Kw::ListLevel}, {"listoverride", Kw::ListOverride},
            {"leveltext", Kw::LevelText}, {"listname", Kw::ListName}, {"upr", Kw::Upr},
            {"ud", Kw::Ud},
            {"field", Kw::TextDest}, {"fldrslt", Kw::TextDest}, {"object", Kw::TextDest},
            {"result", Kw::TextDest},
            {"ansi", Kw::Ansi}, {"ansicpg", Kw::AnsiCpg}, {"deff", Kw::Deff}, {"uc", Kw::Uc},
            {"u", Kw::U}, {"bin", Kw::Bin},
            {"f", Kw::F}, {"fcharset", Kw::FCharset}, {"red", Kw::Red}, {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"plain", Kw::Plain}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul},
            {"uld", Kw::Ul}, {"uldb", Kw::Ul}, {"ulw", Kw::Ul}, {"ulth", Kw::Ul}, {"uldash", Kw::Ul},
            {"uldashd", Kw::Ul}, {"uldashdd", Kw::Ul}, {"ulwave", Kw::Ul}, {"ulhwave", Kw::Ul},
            {"ulldash", Kw::Ul}, {"ulthd", Kw::Ul}, {"ulthdash", Kw::Ul}, {"ululdbwave", Kw::Ul},
            {"ulnone", Kw::UlNone}, {"strike", Kw::Strike}, {"striked", Kw::Strike},
            {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"chcbpat", Kw::Cb}, {"highlight", Kw::Highlight},
            {"super", Kw::Super}, {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub}, {"v", Kw::Hidden},
            {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr}, {"qj", Kw::Qj},
            {"qd", Kw::Qj}, {"li", Kw::Li}, {"lin", Kw::Li}, {"ri", Kw::Ri}, {"rin", Kw::Ri},
            {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa}, {"sl", Kw::Sl}, {"slmult", Kw::SlMult},
            {"intbl", Kw::InTbl}, {"itap", Kw::Itap}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
            {"pagebb", Kw::PageBb},
            {"par", Kw::Par}, {"sect", Kw::Sect}, {"line", Kw::Line}, {"page", Kw::Page},
            {"tab", Kw::Tab}, {"cell", Kw::Cell}, {"nestcell", Kw::NestCell}, {"row", Kw::Row},
            {"nestrow", Kw::NestRow}, {"emdash", Kw::Emdash}, {"endash", Kw::Endash},
            {"emspace", Kw::Emspace}, {"enspace", Kw::Enspace}, {"qmspace", Kw::Qmspace},
            {"bullet", Kw::Bullet}, {"lquote", Kw::Lquote}, {"rquote", Kw::Rquote},
            {"ldblquote", Kw::Ldblquote}, {"rdblquote", Kw::Rdblquote}, {"zwj", Kw::Zwj},
            {"zwnj", Kw::Zwnj},
            {"trowd", Kw::Trowd}, {"trgaph", Kw::Trgaph}, {"trleft", Kw::Trleft}, {"trqc", Kw::Trqc},
            {"trqr", Kw::Trqr}, {"cellx", Kw::Cellx}, {"clmgf", Kw::Clmgf}, {"clmrg", Kw::Clmrg},
            {"clvmgf", Kw::Clvmgf}, {"clvmrg", Kw::Clvmrg}, {"clcbpat", Kw::Clcbpat},
            {"clvertalc", Kw::Clvertalc}, {"clvertalb", Kw::Clvertalb}, {"clbrdrt", Kw::Clbrdr},
            {"clbrdrb", Kw::Clbrdr}, {"clbrdrl", Kw::Clbrdr}, {"clbrdrr", Kw::Clbrdr},
            {"brdrw", Kw::Brdrw},
            {"jpegblip", Kw::JpegBlip}, {"pngblip", Kw::PngBlip}, {"emfblip", Kw::EmfBlip},
            {"wmetafile", Kw::WmfBlip}, {"macpict", Kw::OtherBlip}, {"dibitmap", Kw::DibBlip},
            {"wbitmap", Kw::OtherBlip}, {"pmmetafile", Kw::OtherBlip}, {"picw", Kw::PicW},
            {"pich", Kw::PicH}, {"picwgoal", Kw::PicWGoal}, {"pichgoal", Kw::PicHGoal},
            {"picscalex", Kw::PicScaleX}, {"picscaley", Kw::PicScaleY},
            {"pnlvlblt", Kw::PnLvlBlt}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlcont", Kw::PnLvlCont},
            {"pnlvl", Kw::PnLvl}, {"pndec", Kw::PnDec}, {"pnlcltr", Kw::PnLcLtr},
            {"pnucltr", Kw::PnUcLtr}, {"pnlcrm", Kw::PnLcRm}, {"pnucrm", Kw::PnUcRm}, {"pnf", Kw::PnF},
            {"listid", Kw::ListId}, {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc},
        };
        // Groups whose content is no document text even without \*.
        for (const char *w : {"stylesheet", "info", "header", "headerl", "headerr", "headerf",
                              "footer", "footerl", "footerr", "footerf", "footnote", "annotation",
                              "atnid", "atnauthor", "atrfstart", "atrfend", "fldinst", "objdata",
                              "objclass", "objname", "xe", "tc", "txe", "rxe", "bkmkstart",
                              "bkmkend", "template", "revtbl", "filetbl", "sp", "sn", "sv",
                              "shpinst", "shptxt", "themedata", "colorschememapping",
                              "latentstyles", "datastore", "xmlnstbl", "rsidtbl", "generator",
                              "mmathPr", "listpicture", "pgdsctbl", "docvar", "userprops",
                              "author", "operator", "title", "subject", "keywords", "comment",
                              "doccomm", "company", "category", "manager", "hlinkbase",
                              "falt", "panose", "fname", "nesttableprops", "do", "ftnsep",
                              "ftnsepc", "aftnsep", "aftnsepc", "blipuid", "picprop"})
            m.emplace(w, Kw::SkipDest);
        return m;
    }();
    return map;
}

// ---- group state ---------------------------------------------------------------------

enum class Dest : quint8 {
    // What the bytes of the current group are for. A nested group inherits the value with the rest
    // of State until a destination word changes it, so closeGroup has to tell the outermost group
    // of a destination from the ones inside it.
    Text, FontTable, ColorTable, Picture, Pn, PnTxtB, PnText, ListTable, LevelText,
    ListOverrideTable, Upr,
};

// Compared as a whole to decide whether text may join the open run and whether a cached format
// fits. A new field therefore has to be honoured in charFormat as well, or runs are split with no
// visible difference.
struct CharProps {
    int font = -1;          // font number; -1 the default font (\deff)
    int halfPoints = 24;    // \fs
    int fg = 0, bg = 0;     // colour table indexes, 0 automatic
    quint8 vertical = 0;    // 1 superscript, 2 subscript
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    bool operator==(const CharProps &) const = default;
};

// \pard puts all of this back to the defaults. The values count as they stand when the paragraph
// ends, because endParagraph reads them there; inTable is the exception and is also read when the
// first content arrives.
struct ParaProps {
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0; // twips
    int listStyle = 0;      // a QTextListFormat::Style, 0 none
    int listSource = 0;     // \ls number; 0 for \pn numbering
    int listLevel = 0;
    quint8 align = 0;       // 0 left, 1 centre, 2 right, 3 justify
    bool slMult = false, inTable = false, pageBreakBefore = false;
};

// Copied to the stack at "{" and put back at "}", which is what makes formatting end with its
// group.
struct State {
    Dest dest = Dest::Text;
    CharProps chr;
    ParaProps para;
    int uc = 1;
    bool star = false;      // the group began with \*
    // Together with star this means that \* was read and the word that names the destination is
    // still to come.
    bool fresh = true;      // no control word or text seen in the group yet
};

// \pn settings gathered inside their group and handed to the paragraph when it closes.
struct PnSettings {
    int style = 0;
    int level = 0;
    bool levelSet = false;
    // Set by the \pnlvl words only. Without one of them the closing group leaves the paragraph's
    // list settings alone.
    bool active = false;
    QByteArray bulletText;
};

struct FontEntry {
    QByteArray nameBytes;
    QString name;
    int charset = 1;
};

struct CellDef {
    int right = 0;          // \cellx, twips from the table's left edge
    int background = 0;
    // 0 means no border; \clbrdr words raise it to 1 so that a following \brdrw knows that it
    // belongs to a cell border.
    int border = 0;         // widest cell border, twips
    quint8 valign = 0;      // 1 middle, 2 bottom
    bool hFirst = false, hMerged = false, vFirst = false, vMerged = false;
};

struct RowDef {
    std::vector<CellDef> cells;
    // Cell properties come before the \cellx that ends the cell, so they gather here and are
    // pushed to cells as one piece.
    CellDef pending;        // cell properties before their \cellx
    int gap = 108;          // \trgaph
    int left = 0;           // \trleft
    quint8 align = 0;
};

struct ListDef {
    int id = 0;
    // The last entry is the level being read; the words of the list table change it in place.
    std::vector<int> styles; // per level
};

int listStyleOfNfc(int nfc, const QByteArray &text)
{
    switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23:
    case 255:
        // The order matters, as the first match decides: "o" gives a circle, byte 0xA7 or "n" a
        // square, and anything else, empty text included, a disc.
        if (text.contains('o'))
            return QTextListFormat::ListCircle;
        if (text.contains('\xa7') || text.contains('n'))
            return QTextListFormat::ListSquare;
        return QTextListFormat::ListDisc;
    default: return QTextListFormat::ListDecimal;
    }
}

int hexValue(char h)
{
    if (h >= '0' && h <= '9')
        return h - '0';
    if (h >= 'a' && h <= 'f')
        return h - 'a' + 10;
    if (h >= 'A' && h <= 'F')
        return h - 'A' + 10;
    return -1;
}

// The glyph number of a \uN in a symbol font (Symbol and Wingdings put their glyphs at
// U+F0xx); characters of other fonts stand for themselves when they fit in a byte.
char symbolByte(int param)
{
    int u = param < 0 ? param + 65536 : param;
    if ((u & 0xFF00) == 0xF000)
        u &= 0xFF;
    return u < 256 ? char(u) : '\xb7';
}

QColor colourAt(const std::vector<QColor> &table, int index)
{
    // Index 0 is the automatic colour, and an index past the table is treated the same way: the
    // result is an invalid QColor, which callers test before they set anything.
    return index > 0 && index < int(table.size()) ? table[size_t(index)] : QColor();
}

QString pictureName()
{
    // Shared by all readers of the process and atomic, so two documents read at the same time do
    // not get the same picture name.
    static QAtomicInt counter;
    return QStringLiteral("rtfpicture:%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// ---- the reader ----------------------------------------------------------------------

class Reader {
public:
    // in_ is a reference and p_ points into its bytes, so the caller's array must outlive the
    // reader and stay unchanged while it runs.
    Reader(const QByteArray &in, QTextDocument *doc, const ReadLimits &limits)
        : in_(in), p_(in.constData()), n_(in.size()), doc_(doc), limits_(limits), cursor_(doc)
    {
    }

    ReadResult run();

private:
    // tokens
    void openGroup();
    void closeGroup();
    void controlWord();
    void controlSymbol(char c);
    void hexByte();
    void textBytes(qsizetype from, qsizetype to);
    void skipGroupContent(int depth);
    qsizetype binaryLength(qint64 count);
    void word(std::string_view name, bool hasParam, int param);
    bool destination(Kw kw, int param);

    // text
    void byte(char b);
    void chars(QStringView s);
    void decodePending();
    void openRun();
    void flushRun();
    QTextCharFormat charFormat(const CharProps &c);
    int codepageOf(int font);

    // paragraphs and tables
    void prepareContent();
    bool blockEmpty() const;
    void endParagraph(bool newBlock);
    QTextBlockFormat blockFormat(const ParaProps &p) const;
    void applyList(QTextBlock block, const ParaProps &p);
    void startTable();
    void openCell();
    void endCell();
    void endRow();
    void closeTable();

    // destinations
    void fontTableText(QByteArrayView bytes);
    void finishFont();
    void decodeFontName(FontEntry &f);
    void finishDocument();
    void finishPicture();
    void problem(const QString &text);

    const QByteArray &in_;
    const char *p_;
    qsizetype n_;
    // The next byte to read. Each token method leaves it behind what it consumed, so the loop in
    // run() can go on from there.
    qsizetype pos_ = 0;
    QTextDocument *doc_;
    ReadLimits limits_;
    ReadResult result_;
    bool finished_ = false;

    // stack_ holds the saved states of the enclosing groups, st_ the one in force. The stack is
    // empty before the first "{" and again once the document group has closed.
    std::vector<State> stack_;
    State st_;
    int skipChars_ = 0;           // \uN fallback characters still to skip
    int ansiCodepage_ = 1252;
    int defaultFont_ = 0;
    Decoders decoders_;

    std::map<int, FontEntry> fonts_;
    // The number of the entry being read, -1 between entries; text and words that need an entry
    // are ignored then.
    int fontInTable_ = -1;
    std::vector<QColor> colours_;
    // -1 means not given. An entry with none of the three is the automatic colour.
    int red_ = -1, green_ = -1, blue_ = -1;

    QTextCursor cursor_;
    // Text waits in two stages: pendingBytes_ holds bytes not yet decoded, runText_ the characters
    // before them. Bytes have to wait because one GBK character can come as two separate \'xx
    // escapes.
    QString runText_;
    QByteArray pendingBytes_;
    int pendingCodepage_ = 0;
    CharProps runProps_;
    bool runOpen_ = false;
    // Formats already built, so that a text which switches between a few styles does not build
    // them anew for each run.
    std::vector<std::pair<CharProps, QTextCharFormat>> formats_;

    bool pageBreakBefore_ = false;   // set on the block being read
    bool pageBreakAfter_ = false;    // \page met after text in the block being read
    QString pnText_;                 // {\pntext …} of the paragraph being read
    PnSettings pn_;                  // the \pn group being read

    // lists: the QTextList of each (source, level, style) since the last plain paragraph
    std::map<std::tuple<int, int, int>, QTextList *> openLists_;
    std::vector<ListDef> listDefs_;
    std::map<int, int> overrides_;   // \ls → \listid
    int overrideListId_ = 0, overrideLs_ = 0;
    int levelNfc_ = 0;
    QByteArray levelText_;

    // tables
    QTextTable *table_ = nullptr;
    // The cell being filled or filled last. openCell moves them on when content comes, not when
    // \cell or \row is read.
    int row_ = 0, col_ = -1;
    // cellOpen_ is true from the first content of a cell to its \cell mark; rowEnded_ is true
    // after \row until the next row really starts.
    bool cellOpen_ = false, rowEnded_ = false;
    RowDef rowDef_;
    RowDef rowStartDef_;          // the definition in force when the row's first cell opened
    std::vector<RowDef> tableRows_;

    // picture being read
    QByteArray picData_;
    Kw picKind_ = Kw::OtherBlip;
    int picW_ = 0, picH_ = 0, picWGoal_ = 0, picHGoal_ = 0, picScaleX_ = 100, picScaleY_ = 100;
    // The first hex digit of a byte whose second has not come yet, -1 when none waits.
    int picNibble_ = -1;
    bool picTooLarge_ = false;
};

void Reader::problem(const QString &text)
{
    result_.ok = false;
    // Each sentence is recorded once, so a file with a hundred broken pictures gives one line and
    // not a hundred.
    if (!result_.problems.contains(text))
        result_.problems << text;
}

ReadResult Reader::run()
{
    // Cleared before any check, so a refused text leaves an empty document and not the old
    // content.
    doc_->clear();
    cursor_ = QTextCursor(doc_);
    if (!isRtf(in_)) {
        problem(QStringLiteral("内容不是RTF格式，未能读入。"));
        return result_;
    }
    if (in_.size() > limits_.maxBytes) {
        problem(QStringLiteral("RTF内容超过%1MB的上限，未能读入。").arg(limits_.maxBytes / (1024 * 1024)));
        return result_;
    }
    cursor_.beginEditBlock();
    // isRtf has allowed only white space before the group, so this finds its opening brace at
    // once.
    pos_ = in_.indexOf("{\\rtf");
    while (pos_ < n_ && !finished_) {
        const char c = p_[pos_];
        if (c == '{') {
            ++pos_;
            openGroup();
        } else if (c == '}') {
            ++pos_;
            closeGroup();
        } else if (c == '\\') {
            ++pos_;
            // A backslash as the very last byte has nothing to escape.
            if (pos_ >= n_)
                break;
            const char d = p_[pos_];
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))
                controlWord();
            else if (d == '\'')
                hexByte();
            else {
                ++pos_;
                controlSymbol(d);
            }
        } else if (c == '\r' || c == '\n' || c == '\0') {
            // Line breaks in the source carry no text in RTF; paragraphs come from \par.
            ++pos_;
        } else {
            // A stretch without special characters is taken in one go, so textBytes checks its
            // destination once per stretch.
            const qsizetype from = pos_;
            while (pos_ < n_) {
                const char e = p_[pos_];
                if (e == '{' || e == '}' || e == '\\' || e == '\r' || e == '\n' || e == '\0')
                    break;
                ++pos_;
            }
            textBytes(from, pos_);
        }
    }
    // finished_ is set just before the last group is popped, so a group left on the stack means
    // that the closing brace was missing.
    if (!stack_.empty())
        problem(QStringLiteral("RTF内容不完整（文件被截断或括号不配对），只读入了前面的部分。"));
    // Closing the open groups from the inside out lets a cut-off file still finish its last
    // picture, paragraph and table as a complete one would.
    while (!stack_.empty())
        closeGroup();
    cursor_.endEditBlock();
    return result_;
}

// ---- groups ----------------------------------------------------------------------------

void Reader::openGroup()
{
    skipChars_ = 0;
    // The group is skipped with its closing brace and nothing is pushed, so no closeGroup belongs
    // to it.
    if (int(stack_.size()) >= limits_.maxDepth) {
        problem(QStringLiteral("RTF分组嵌套超过%1层，过深的部分已略过。").arg(limits_.maxDepth));
        skipGroupContent(1);
        return;
    }
    // st_ itself is not reset: the new group starts with the formatting and the destination of the
    // one around it.
    stack_.push_back(st_);
    st_.star = false;
    st_.fresh = true;
}

void Reader::closeGroup()
{
    skipChars_ = 0;
    if (stack_.empty())
        return;
    // This has to come before the pop, because the last paragraph is formatted with the properties
    // of the document group, which are still in st_.
    if (stack_.size() == 1) {
        // the document group ends: so does the document, whatever follows
        finishDocument();
        finished_ = true;
    }
    // The outer state is put back before the results of the closed group are used, so that what it
    // set, such as a list style or a picture, lands in the group around it.
    const State ending = st_;
    st_ = stack_.back();
    stack_.pop_back();
    switch (ending.dest) {
    case Dest::FontTable:
        // Font entries often have groups of their own that inherit the destination. The test is
        // true for the outermost one only, where an entry without its ";" is finished.
        if (st_.dest != Dest::FontTable)
            finishFont();
        break;
    case Dest::ColorTable:
        break;
    case Dest::Picture:
        if (st_.dest != Dest::Picture)
            finishPicture();
        break;
    case Dest::Pn:
        // The {\pntxtb} group closes before this one, so its text is complete here. A \pnlvlblt
        // with the text "o" thus turns from a disc into a circle.
        if (st_.dest != Dest::Pn && pn_.active) {
            // a bullet's own text decides its shape
            if (pn_.style == QTextListFormat::ListDisc && !pn_.bulletText.isEmpty())
                pn_.style = listStyleOfNfc(23, pn_.bulletText);
            st_.para.listStyle = pn_.style;
            if (pn_.levelSet)
                st_.para.listLevel = pn_.level;
            st_.para.listSource = 0;
        }
        break;
    case Dest::LevelText:
        if (st_.dest != Dest::LevelText && !listDefs_.empty()) {
            // Refines the style that \levelnfc gave the level, now that the bullet text is known.
            // It relies on \levelnfc having been read before the level's text.
            auto &styles = listDefs_.back().styles;
            if (!styles.empty())
                styles.back() = listStyleOfNfc(levelNfc_, levelText_);
        }
        break;
    default:
        break;
    }
    // Character properties of a closed group are gone; a run with them ends here.
    if (runOpen_ && !(runProps_ == st_.chr) && st_.dest == Dest::Text)
        flushRun();
}

// The last paragraph (read with the properties of the document group) and an open table.
void Reader::finishDocument()
{
    if (table_ && !cellOpen_ && !runOpen_) {
        // the last cell was ended by its mark: nothing is left but the table itself
        closeTable();
        return;
    }
    // No new block is opened, so the document does not gain an empty paragraph at its end.
    endParagraph(false);
    // Only after the paragraph, whose text may belong to the open cell.
    if (table_)
        closeTable();
}

// Skips the rest of a group without looking at its content, nested groups and \bin data
// included; `depth` groups are open when it starts.
void Reader::skipGroupContent(int depth)
{
    while (pos_ < n_ && depth > 0) {
        const char c = p_[pos_++];
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        else if (c == '\\' && pos_ < n_) {
            // \bin data is raw and may hold braces and backslashes, so it has to be jumped over by
            // its count; reading it as RTF would upset the depth.
            if (p_[pos_] == 'b' && pos_ + 3 <= n_ && std::string_view(p_ + pos_, 3) == "bin") {
                qsizetype q = pos_ + 3;
                qint64 count = 0;
                bool digits = false;
                while (q < n_ && p_[q] >= '0' && p_[q] <= '9') {
                    // Capped at 2^40, so a long row of digits cannot overflow; binaryLength
                    // refuses such a count later.
                    count = std::min<qint64>(count * 10 + (p_[q] - '0'), qint64(1) << 40);
                    ++q;
                    digits = true;
                }
                // Without digits, or with a letter after them, this is not \bin with a count, and
                // the backslash is handled like any other below.
                if (digits && (q >= n_ || !((p_[q] >= 'a' && p_[q] <= 'z') || (p_[q] >= 'A' && p_[q] <= 'Z')))) {
                    if (q < n_ && p_[q] == ' ')
                        ++q;
                    pos_ = q;
                    pos_ += binaryLength(count);
                    continue;
                }
            }
            ++pos_; // the escaped character, so "\{" and "\}" count for nothing
        }
    }
    if (depth > 0)
        problem(QStringLiteral("RTF内容不完整（文件被截断或括号不配对），只读入了前面的部分。"));
}

// How many bytes of \bin data to take: the count, or what is left of the file.
qsizetype Reader::binaryLength(qint64 count)
{
    const qsizetype left = n_ - pos_;
    // The count is compared with what is left and not added to pos_, so a huge one cannot
    // overflow.
    if (count < 0 || count > left) {
        problem(QStringLiteral("RTF中的二进制数据长度超出了文件，已略过。"));
        return left;
    }
    return qsizetype(count);
}

// ---- tokens ----------------------------------------------------------------------------

void Reader::controlWord()
{
    const qsizetype start = pos_;
    while (pos_ < n_ && ((p_[pos_] >= 'a' && p_[pos_] <= 'z') || (p_[pos_] >= 'A' && p_[pos_] <= 'Z')))
        ++pos_;
    // The view is cut at 32 characters, more than the longest keyword has, while pos_ passes the
    // whole word. An overlong word therefore just finds no entry.
    const std::string_view name(p_ + start, size_t(std::min<qsizetype>(pos_ - start, 32)));
    bool negative = false, hasParam = false;
    qint64 value = 0;
    // The minus belongs to the word only when a digit follows: \li-360 is a number, while in
    // "\b-x" the hyphen stays text.
    if (pos_ < n_ && p_[pos_] == '-' && pos_ + 1 < n_ && p_[pos_ + 1] >= '0' && p_[pos_ + 1] <= '9') {
        negative = true;
        ++pos_;
    }
    while (pos_ < n_ && p_[pos_] >= '0' && p_[pos_] <= '9') {
        hasParam = true;
        // Further digits are read but no longer counted, so the value stays far from overflow
        // until the clamp to int below.
        if (value < (qint64(1) << 40))
            value = value * 10 + (p_[pos_] - '0');
        ++pos_;
    }
    // One space ends the word and is part of it; a second one is text.
    if (pos_ < n_ && p_[pos_] == ' ')
        ++pos_;
    if (negative)
        value = -value;
    const int param = int(std::clamp<qint64>(value, -2147483647, 2147483647));
    // Handled here and not in word(), because raw bytes follow at once and have to be passed
    // whatever the destination is.
    if (name == "bin") {
        const qsizetype len = binaryLength(hasParam ? value : 0);
        if (st_.dest == Dest::Picture && !picTooLarge_) {
            if (picData_.size() + len > limits_.maxPictureBytes)
                picTooLarge_ = true;
            else
                picData_.append(p_ + pos_, len);
        }
        pos_ += len;
        // The word and its data together count as one fallback character.
        if (skipChars_ > 0)
            --skipChars_;
        st_.fresh = false;
        return;
    }
    if (skipChars_ > 0 && name != "u") {
        --skipChars_;
        return;
    }
    word(name, hasParam, param);
    // Cleared only after word(), which needs the flag to see whether the word opens its group. If
    // word() closed the group, this marks the group around it, which has indeed had content by
    // then.
    st_.fresh = false;
}

void Reader::hexByte()
{
    ++pos_; // the quote
    int v = 0, digits = 0;
    while (digits < 2 && pos_ < n_) {
        const int d = hexValue(p_[pos_]);
        if (d < 0)
            break;
        v = v * 16 + d;
        ++digits;
        ++pos_;
    }
    st_.fresh = false;
    // pos_ stands behind the one digit that was read, or at the character that is no digit, which
    // is then read as usual.
    if (digits < 2)
        return; // a cut-off escape stands for nothing
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    const char b = char(v);
    switch (st_.dest) {
    case Dest::Text: byte(b); break;
    case Dest::FontTable: fontTableText(QByteArrayView(&b, 1)); break;
    case Dest::PnTxtB: pn_.bulletText += b; break;
    case Dest::LevelText: levelText_ += b; break;
    case Dest::PnText: pnText_ += QChar(uchar(b)); break;
    default: break;
    }
}

void Reader::controlSymbol(char c)
{
    st_.fresh = false;
    if (c == '*') {
        st_.star = true;
        st_.fresh = true; // the destination word still decides the group
        return;
    }
    // An escaped symbol counts as one fallback character too.
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}': {
        const char b = c;
        if (st_.dest == Dest::Text)
            byte(b);
        else if (st_.dest == Dest::FontTable)
            fontTableText(QByteArrayView(&b, 1));
        else if (st_.dest == Dest::PnText)
            pnText_ += QLatin1Char(c);
        break;
    }
    case '~': if (st_.dest == Dest::Text) chars(u"\u00A0"); break;
    case '_': if (st_.dest == Dest::Text) chars(u"\u2011"); break;
    case '\r':
    // A backslash at the end of a source line means the same as \par.
    case '\n': word("par", false, 0); break;
    default: break; // \- optional hyphen, \| \: index marks
    }
}

void Reader::textBytes(qsizetype from, qsizetype to)
{
    // Noted before fresh is cleared in the next line, because the test needs the old value.
    const bool starPending = st_.star && st_.fresh;
    st_.fresh = false;
    if (starPending) {
        // "{\*" followed by text: an unknown destination
        skipGroupContent(1);
        // skipGroupContent has consumed the closing brace, so the main loop will not meet it; the
        // state pushed for this group has to be popped here.
        closeGroup();
        return;
    }
    while (skipChars_ > 0 && from < to) {
        --skipChars_;
        ++from;
    }
    if (from >= to)
        return;
    const QByteArrayView bytes(p_ + from, to - from);
    switch (st_.dest) {
    case Dest::Text:
        for (char b : bytes)
            byte(b);
        break;
    case Dest::FontTable: fontTableText(bytes); break;
    case Dest::ColorTable:
        for (char b : bytes) {
            if (b != ';')
                continue;
            // An entry without components still takes its place, so the indexes keep in step:
            // "{\colortbl;\red255\green0\blue0;}" gives index 0 automatic and index 1 red. A
            // component that is missing beside others counts as 0.
            colours_.push_back(red_ < 0 && green_ < 0 && blue_ < 0
                                   ? QColor()
                                   : QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255),
                                            std::clamp(blue_, 0, 255)));
            red_ = green_ = blue_ = -1;
        }
        break;
    case Dest::Picture:
        for (char b : bytes) {
            const int d = hexValue(b);
            if (d < 0)
                continue; // line breaks and blanks between the digits
            // The hex digits may be broken by a line end between the two of one byte, and each
            // line arrives in a call of its own, so the first digit waits in a member. "f" then
            // "8" gives 15 * 16 + 8 = 248.
            if (picNibble_ < 0) {
                picNibble_ = d;
            } else {
                if (!picTooLarge_) {
                    // Once over the limit the digits are still read but no longer stored, which
                    // bounds the memory; finishPicture then reports the picture.
                    if (picData_.size() >= limits_.maxPictureBytes)
                        picTooLarge_ = true;
                    else
                        picData_ += char(picNibble_ * 16 + d);
                }
                picNibble_ = -1;
            }
        }
        break;
    case Dest::PnTxtB: pn_.bulletText += bytes.toByteArray(); break;
    case Dest::LevelText: levelText_ += bytes.toByteArray(); break;
    case Dest::PnText: pnText_ += QString::fromLatin1(bytes.data(), bytes.size()); break;
    default: break;
    }
}

// ---- control words ---------------------------------------------------------------------

// A destination word: sets what the group holds. False when the word is no destination.
bool Reader::destination(Kw kw, int param)
{
    switch (kw) {
    case Kw::FontTable: st_.dest = Dest::FontTable; return true;
    case Kw::ColorTable:
        st_.dest = Dest::ColorTable;
        // A second colour table replaces the first instead of adding to it, so its indexes start
        // from 0 again.
        colours_.clear();
        red_ = green_ = blue_ = -1;
        return true;
    case Kw::Pict:
        st_.dest = Dest::Picture;
        // The picture members are shared by all pictures of the text, so each \pict has to put
        // every one of them back; a size left from the last picture would otherwise stretch this
        // one.
        picData_.clear();
        picKind_ = Kw::OtherBlip;
        picW_ = picH_ = picWGoal_ = picHGoal_ = 0;
        picScaleX_ = picScaleY_ = 100;
        picNibble_ = -1;
        picTooLarge_ = false;
        return true;
    case Kw::ShpPict:
    case Kw::TextDest:
        if (st_.dest == Dest::Upr)
            return false;
        return true; // its content is read as it comes
    case Kw::Pn:
        if (st_.dest != Dest::Text)
            return false;
        // Only the group's destination changes; the paragraph gets the numbering from pn_ when
        // closeGroup ends the group.
        st_.dest = Dest::Pn;
        pn_ = PnSettings();
        return true;
    case Kw::PnTxtB:
        if (st_.dest != Dest::Pn)
            return false;
        st_.dest = Dest::PnTxtB;
        return true;
    case Kw::PnText:
        st_.dest = Dest::PnText;
        pnText_.clear();
        return true;
    case Kw::ListTable: st_.dest = Dest::ListTable; return true;
    case Kw::ListOverrideTable: st_.dest = Dest::ListOverrideTable; return true;
    case Kw::LevelText:
        if (st_.dest != Dest::ListTable)
            return false;
        st_.dest = Dest::LevelText;
        levelText_.clear();
        return true;
    case Kw::Upr: st_.dest = Dest::Upr; return true;
    case Kw::Ud:
        if (st_.dest != Dest::Upr)
            return false;
        // From here the Unicode half is read like ordinary text of the paragraph.
        st_.dest = Dest::Text;
        return true;
    default:
        Q_UNUSED(param);
        return false;
    }
}

// Takes a word in stages: unknown words first, then those that open or skip a group, then the
// words of the special tables, and last the words of document text. A destination's words thus do
// not reach the text formatting further down.
void Reader::word(std::string_view name, bool hasParam, int param)
{
    const auto &map = keywords();
    const auto found = map.find(name);
    const bool starPending = st_.star && st_.fresh;
    if (found == map.end()) {
        if (starPending) {
            skipGroupContent(1);
            closeGroup();
        }
        return;
    }
    const Kw kw = found->second;
    // These words drop a group only when they come first in it. Met later, where the group is
    // already under way, they do nothing.
    if (st_.fresh && (kw == Kw::SkipDest || kw == Kw::NonShpPict || kw == Kw::ListName || kw == Kw::PnTxtA)) {
        skipGroupContent(1);
        closeGroup();
        return;
    }
    if (st_.fresh && destination(kw, param))
        return;
    // The word is known but is no destination that fits here, and \* says that such a group may be
    // left out whole.
    if (starPending) {
        skipGroupContent(1);
        closeGroup();
        return;
    }
    // A switch without a number is on: \b and \b1 set bold, \b0 ends it.
    const int on = hasParam ? param : 1;
    CharProps &c = st_.chr;
    ParaProps &pp = st_.para;

    // Words that mean something only inside their own tables.
    switch (st_.dest) {
    case Dest::FontTable:
        if (kw == Kw::F) {
            // Ends an entry that came without its ";" before the next one starts; it does nothing
            // when no entry is open.
            finishFont();
            fontInTable_ = param;
            fonts_[param] = FontEntry();
        } else if (kw == Kw::FCharset && fontInTable_ >= 0) {
            fonts_[fontInTable_].charset = param;
        } else if (kw == Kw::U && fontInTable_ >= 0) {
            FontEntry &f = fonts_[fontInTable_];
            // The bytes read so far are decoded first, so that the Unicode character lands behind
            // them and not before.
            decodeFontName(f);
            f.name += QChar(char16_t(param < 0 ? param + 65536 : param));
            skipChars_ = st_.uc;
        }
        return;
    case Dest::ColorTable:
        if (kw == Kw::Red) red_ = param;
        else if (kw == Kw::Green) green_ = param;
        else if (kw == Kw::Blue) blue_ = param;
        return;
    case Dest::Picture:
        switch (kw) {
        case Kw::JpegBlip:
        case Kw::PngBlip:
        case Kw::DibBlip:
        case Kw::WmfBlip:
        case Kw::EmfBlip:
        case Kw::OtherBlip: picKind_ = kw; break;
        case Kw::PicW: picW_ = param; break;
        case Kw::PicH: picH_ = param; break;
        case Kw::PicWGoal: picWGoal_ = param; break;
        case Kw::PicHGoal: picHGoal_ = param; break;
        case Kw::PicScaleX: picScaleX_ = param; break;
        case Kw::PicScaleY: picScaleY_ = param; break;
        default: break;
        }
        return;
    case Dest::Pn:
    case Dest::PnTxtB:
        switch (kw) {
        case Kw::PnLvlBlt:
            pn_.active = true;
            pn_.style = QTextListFormat::ListDisc;
            break;
        case Kw::PnLvlBody:
        case Kw::PnLvlCont:
            pn_.active = true;
            // A number style set earlier by a word such as \pnucrm is kept; only a missing style
            // or a bullet becomes decimal.
            if (!pn_.style || pn_.style == QTextListFormat::ListDisc)
                pn_.style = QTextListFormat::ListDecimal;
            break;
        case Kw::PnLvl:
            pn_.active = true;
            // \pnlvl counts from 1 and \ilvl from 0, so \pnlvl1 and \ilvl0 name the same level.
            pn_.level = std::clamp(param - 1, 0, 8);
            pn_.levelSet = true;
            if (!pn_.style)
                pn_.style = QTextListFormat::ListDecimal;
            break;
        case Kw::PnDec: pn_.style = QTextListFormat::ListDecimal; break;
        case Kw::PnLcLtr: pn_.style = QTextListFormat::ListLowerAlpha; break;
        case Kw::PnUcLtr: pn_.style = QTextListFormat::ListUpperAlpha; break;
        case Kw::PnLcRm: pn_.style = QTextListFormat::ListLowerRoman; break;
        case Kw::PnUcRm: pn_.style = QTextListFormat::ListUpperRoman; break;
        case Kw::Ilvl:
            pn_.level = std::clamp(param, 0, 8);
            pn_.levelSet = true;
            break;
        case Kw::U:
            if (st_.dest == Dest::PnTxtB)
                pn_.bulletText += symbolByte(param);
            skipChars_ = st_.uc;
            break;
        default: break;
        }
        return;
    case Dest::ListTable:
    case Dest::LevelText:
        switch (kw) {
        case Kw::List: listDefs_.emplace_back(); break;
        case Kw::ListLevel:
            // A level starts as decimal, so the styles keep one entry per level even when
            // \levelnfc is missing.
            if (!listDefs_.empty())
                listDefs_.back().styles.push_back(QTextListFormat::ListDecimal);
            levelNfc_ = 0;
            break;
        case Kw::LevelNfc:
            // Also kept in a member, because closeGroup needs the number again once the level's
            // text is known.
            levelNfc_ = param;
            if (!listDefs_.empty() && !listDefs_.back().styles.empty())
                listDefs_.back().styles.back() = listStyleOfNfc(param, {});
            break;
        case Kw::ListId:
            if (!listDefs_.empty() && st_.dest == Dest::ListTable)
                listDefs_.back().id = param;
            break;
        case Kw::U:
            if (st_.dest == Dest::LevelText)
                levelText_ += symbolByte(param);
            skipChars_ = st_.uc;
            break;
        default: break;
        }
        return;
    case Dest::ListOverrideTable:
        if (kw == Kw::ListOverride) {
            overrideListId_ = overrideLs_ = 0;
        } else if (kw == Kw::ListId) {
            overrideListId_ = param;
        } else if (kw == Kw::Ls) {
            overrideLs_ = param;
            // \listid has to come before \ls in its group: \listid5\ls1 stores 1 → 5.
            overrides_[overrideLs_] = overrideListId_;
        }
        return;
    case Dest::PnText:
        if (kw == Kw::U) {
            pnText_ += QChar(char16_t(param < 0 ? param + 65536 : param));
            skipChars_ = st_.uc;
        } else if (kw == Kw::Bullet) {
            pnText_ += QChar(0x2022);
        }
        return;
    case Dest::Upr:
        return;
    case Dest::Text:
        break;
    }

    switch (kw) {
    // document
    case Kw::Ansi: ansiCodepage_ = 1252; break;
    case Kw::AnsiCpg: if (param > 0) ansiCodepage_ = param; break;
    case Kw::Deff: defaultFont_ = param; break;
    case Kw::Uc: st_.uc = std::clamp(param, 0, 16); break;
    case Kw::U: {
        const char16_t u = param < -32768 || param > 65535 ? char16_t(QChar::ReplacementCharacter)
                                                          : char16_t(param < 0 ? param + 65536 : param);
        chars(QStringView(&u, 1));
        // Set after chars(), as the characters to drop are those that follow the word.
        skipChars_ = st_.uc;
        break;
    }
    // character
    case Kw::Plain: c = CharProps(); break;
    case Kw::F: c.font = param; break;
    // Half points: \fs21 is 10.5 points, and \fs without a number goes back to 12.
    case Kw::Fs: c.halfPoints = hasParam ? std::clamp(param, 2, 3276) : 24; break;
    case Kw::B: c.bold = on != 0; break;
    case Kw::I: c.italic = on != 0; break;
    case Kw::Ul: c.underline = on != 0; break;
    case Kw::UlNone: c.underline = false; break;
    case Kw::Strike: c.strike = on != 0; break;
    case Kw::Cf: c.fg = param; break;
    case Kw::Cb:
    case Kw::Highlight: c.bg = param; break;
    case Kw::Super: c.vertical = 1; break;
    case Kw::Sub: c.vertical = 2; break;
    case Kw::NoSuperSub: c.vertical = 0; break;
    case Kw::Hidden: c.hidden = on != 0; break;
    // paragraph
    case Kw::Pard: pp = ParaProps(); break;
    case Kw::Ql: pp.align = 0; break;
    case Kw::Qc: pp.align = 1; break;
    case Kw::Qr: pp.align = 2; break;
    case Kw::Qj: pp.align = 3; break;
    case Kw::Li: pp.li = param; break;
    case Kw::Ri: pp.ri = param; break;
    case Kw::Fi: pp.fi = param; break;
    case Kw::Sb: pp.sb = param; break;
    case Kw::Sa: pp.sa = param; break;
    case Kw::Sl: pp.sl = param; break;
    case Kw::SlMult: pp.slMult = on != 0; break;
    case Kw::InTbl: pp.inTable = true; break;
    // Any depth above 0 counts as being in the one table the reader builds; \itap0 takes the
    // paragraph out of it.
    case Kw::Itap: pp.inTable = param > 0; break;
    case Kw::Ls: {
        // \ls names an override, which names a list: with 1 → 5 stored, \ls1 takes its style from
        // list 5. Without an override the number itself is tried as the list id, and when no list
        // matches the bullet set here stays.
        pp.listSource = param;
        pp.listStyle = QTextListFormat::ListDisc;
        const auto o = overrides_.find(param);
        const int id = o == overrides_.end() ? param : o->second;
        for (const ListDef &d : listDefs_)
            if (d.id == id && !d.styles.empty())
                pp.listStyle = d.styles[size_t(std::clamp(pp.listLevel, 0, int(d.styles.size()) - 1))];
        break;
    }
    case Kw::Ilvl: {
        pp.listLevel = std::clamp(param, 0, 8);
        // \ilvl may come before or after \ls, so the style is looked up again here when a list is
        // already chosen. A level deeper than the list defines takes the style of the last one.
        if (pp.listSource > 0) {
            const auto o = overrides_.find(pp.listSource);
            const int id = o == overrides_.end() ? pp.listSource : o->second;
            for (const ListDef &d : listDefs_)
                if (d.id == id && !d.styles.empty())
                    pp.listStyle = d.styles[size_t(std::min(pp.listLevel, int(d.styles.size()) - 1))];
        }
        break;
    }
    case Kw::PageBb: pp.pageBreakBefore = true; break;
    // breaks and special characters
    case Kw::Par:
    case Kw::Sect: endParagraph(true); break;
    // U+2028 breaks the line inside a block, so the paragraph and its formatting go on.
    case Kw::Line: chars(u"\u2028"); break;
    case Kw::Tab: chars(u"\t"); break;
    case Kw::Page:
        // Before any text the break goes in front of this paragraph, otherwise behind it. When a
        // table is still open for a paragraph outside it, the cursor stands in the last cell, and
        // an empty block there says nothing about the paragraph to come.
        if (!runOpen_ && blockEmpty() && !(table_ && !pp.inTable))
            pageBreakBefore_ = true;
        else
            pageBreakAfter_ = true;
        break;
    case Kw::Cell: endCell(); break;
    // Nested tables are flattened into the outer cell: their cells are parted by tabs and their
    // rows become paragraphs.
    case Kw::NestCell: chars(u"\t"); break;
    case Kw::NestRow: endParagraph(true); break;
    case Kw::Row: endRow(); break;
    case Kw::Emdash: chars(u"\u2014"); break;
    case Kw::Endash: chars(u"\u2013"); break;
    case Kw::Emspace: chars(u"\u2003"); break;
    case Kw::Enspace: chars(u"\u2002"); break;
    case Kw::Qmspace: chars(u"\u2005"); break;
    case Kw::Bullet: chars(u"\u2022"); break;
    case Kw::Lquote: chars(u"\u2018"); break;
    case Kw::Rquote: chars(u"\u2019"); break;
    case Kw::Ldblquote: chars(u"\u201C"); break;
    case Kw::Rdblquote: chars(u"\u201D"); break;
    case Kw::Zwj: chars(u"\u200D"); break;
    case Kw::Zwnj: chars(u"\u200C"); break;
    // table definitions
    case Kw::Trowd: rowDef_ = RowDef(); break;
    case Kw::Trgaph: rowDef_.gap = std::max(0, param); break;
    case Kw::Trleft: rowDef_.left = param; break;
    case Kw::Trqc: rowDef_.align = 1; break;
    case Kw::Trqr: rowDef_.align = 2; break;
    case Kw::Clmgf: rowDef_.pending.hFirst = true; break;
    case Kw::Clmrg: rowDef_.pending.hMerged = true; break;
    case Kw::Clvmgf: rowDef_.pending.vFirst = true; break;
    case Kw::Clvmrg: rowDef_.pending.vMerged = true; break;
    case Kw::Clcbpat: rowDef_.pending.background = param; break;
    case Kw::Clvertalc: rowDef_.pending.valign = 1; break;
    case Kw::Clvertalb: rowDef_.pending.valign = 2; break;
    case Kw::Clbrdr: rowDef_.pending.border = std::max(rowDef_.pending.border, 1); break;
    case Kw::Brdrw:
        // A width counts only after a border word of the same cell. It is clamped to 150 twips, or
        // 10 pixels, and the widest side wins.
        if (rowDef_.pending.border > 0)
            rowDef_.pending.border = std::max(rowDef_.pending.border, std::clamp(param, 1, 150));
        break;
    case Kw::Cellx:
        // Cells past the limit are dropped, but pending is reset all the same, so their properties
        // do not leak into the next cell.
        if (int(rowDef_.cells.size()) < limits_.maxTableColumns) {
            rowDef_.pending.right = param;
            rowDef_.cells.push_back(rowDef_.pending);
        }
        rowDef_.pending = CellDef();
        break;
    default: break;
    }
}

// ---- fonts -------------------------------------------------------------------------------

void Reader::fontTableText(QByteArrayView bytes)
{
    if (fontInTable_ < 0)
        return;
    FontEntry &f = fonts_[fontInTable_];
    for (char b : bytes) {
        if (b == ';') {
            finishFont();
            // The entry is closed, so the rest of the bytes belongs to none.
            return;
        }
        f.nameBytes += b;
    }
}

void Reader::decodeFontName(FontEntry &f)
{
    if (!f.nameBytes.isEmpty())
        f.name += decoders_.decode(detail::codepageOfCharset(f.charset, ansiCodepage_), f.nameBytes);
    f.nameBytes.clear();
}

void Reader::finishFont()
{
    // May be called with no entry open, since the ";", the next \f and the end of the table all
    // try to finish one.
    if (fontInTable_ < 0)
        return;
    FontEntry &f = fonts_[fontInTable_];
    decodeFontName(f);
    f.name = f.name.trimmed();
    fontInTable_ = -1;
}

int Reader::codepageOf(int font)
{
    // Font -1 stands for the default font. A number that is not in the table gets charset 1, which
    // leads to the document's own code page.
    const auto it = fonts_.find(font < 0 ? defaultFont_ : font);
    const int charset = it == fonts_.end() ? 1 : it->second.charset;
    return detail::codepageOfCharset(charset, ansiCodepage_);
}

// ---- text runs ---------------------------------------------------------------------------

QTextCharFormat Reader::charFormat(const CharProps &c)
{
    // A cached format holds the font name and colours found at its first use, so this relies on
    // the font and colour tables standing before the text, as they do in an RTF header.
    for (const auto &[props, format] : formats_)
        if (props == c)
            return format;
    QTextCharFormat f;
    const auto font = fonts_.find(c.font < 0 ? defaultFont_ : c.font);
    if (font != fonts_.end() && !font->second.name.isEmpty())
        f.setFontFamilies({font->second.name});
    f.setFontPointSize(c.halfPoints / 2.0);
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    if (const QColor fg = colourAt(colours_, c.fg); fg.isValid())
        f.setForeground(fg);
    if (const QColor bg = colourAt(colours_, c.bg); bg.isValid())
        f.setBackground(bg);
    if (c.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // The cap bounds the search above. Further formats are built each time they are needed, which
    // is slower but gives the same result.
    if (formats_.size() < 256)
        formats_.emplace_back(c, f);
    return f;
}

void Reader::byte(char b)
{
    if (st_.chr.hidden)
        return;
    // The byte is only stored with its code page; it is decoded together with its neighbours, as
    // it may be the first half of a two-byte character.
    const int cp = codepageOf(st_.chr.font);
    if (runOpen_ && !(runProps_ == st_.chr))
        flushRun();
    else if (!pendingBytes_.isEmpty() && cp != pendingCodepage_)
        decodePending();
    // openRun may build a table or cell and move the cursor, so it runs before anything of the new
    // run is stored.
    if (!runOpen_)
        openRun();
    pendingBytes_ += b;
    pendingCodepage_ = cp;
}

void Reader::chars(QStringView s)
{
    if (st_.chr.hidden)
        return;
    // Either way the waiting bytes are decoded first, so that the new characters come after them.
    if (runOpen_ && !(runProps_ == st_.chr))
        flushRun();
    else
        decodePending();
    if (!runOpen_)
        openRun();
    for (QChar ch : s) {
        // the document's own marks of frames and tables never come from a file
        if (ch.unicode() == 0xFDD0 || ch.unicode() == 0xFDD1)
            ch = QChar::ReplacementCharacter;
        runText_ += ch;
    }
}

void Reader::decodePending()
{
    if (pendingBytes_.isEmpty())
        return;
    // The text is still taken after this message, with the bytes read as Latin-1, so nothing of it
    // is dropped.
    if (!decoders_.supports(pendingCodepage_))
        problem(QStringLiteral("不支持RTF代码页%1，部分文字可能显示不正确。").arg(pendingCodepage_));
    runText_ += decoders_.decode(pendingCodepage_, pendingBytes_);
    pendingBytes_.clear();
}

void Reader::openRun()
{
    prepareContent();
    if (pageBreakAfter_) {
        // text after a page break inside a paragraph starts a paragraph on the next page
        pageBreakAfter_ = false;
        endParagraph(true);
        // Set after endParagraph, which clears both break flags for the paragraph it ends.
        pageBreakBefore_ = true;
    }
    runOpen_ = true;
    runProps_ = st_.chr;
}

void Reader::flushRun()
{
    decodePending();
    // The text is written with the properties the run began with, not with those in force now,
    // because a change of properties is often the very reason for the flush.
    if (runOpen_ && !runText_.isEmpty())
        cursor_.insertText(runText_, charFormat(runProps_));
    runText_.clear();
    runOpen_ = false;
}

// ---- paragraphs --------------------------------------------------------------------------

bool Reader::blockEmpty() const
{
    // The length counts the paragraph separator, so an empty block has length 1.
    return cursor_.block().length() <= 1;
}

// Puts the cursor where the coming content belongs: into the current table cell (making
// the table, row or column it needs), or after a table that has ended.
void Reader::prepareContent()
{
    // The flag is looked at when content arrives and not when \pard or \intbl is read. A \pard
    // between two rows therefore does not end the table; text outside it does.
    if (st_.para.inTable) {
        if (!table_)
            startTable();
        else if (!cellOpen_)
            openCell();
    } else if (table_) {
        closeTable();
    }
}

QTextBlockFormat Reader::blockFormat(const ParaProps &p) const
{
    QTextBlockFormat f;
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    f.setAlignment(aligns[p.align & 3]);
    // A list sets its own indent through its level, so \li and \fi are left out there; both
    // together would indent the text twice.
    if (!p.listStyle) {
        f.setLeftMargin(p.li / kTwipsPerPixel);
        f.setTextIndent(p.fi / kTwipsPerPixel);
    }
    f.setRightMargin(p.ri / kTwipsPerPixel);
    f.setTopMargin(p.sb / kTwipsPerPixel);
    f.setBottomMargin(p.sa / kTwipsPerPixel);
    if (p.sl != 0) {
        // With \slmult1 the value counts in 240ths of a line: \sl360 gives 360 * 100 / 240 = 150
        // percent. Otherwise it is twips, at least that height when positive and exactly that
        // height when negative: 300 and -300 both stand for 20 pixels.
        if (p.slMult)
            f.setLineHeight(std::abs(p.sl) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0)
            f.setLineHeight(p.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    return f;
}

void Reader::applyList(QTextBlock block, const ParaProps &p)
{
    int style = p.listStyle, source = p.listSource, level = p.listLevel;
    if (!style && !pnText_.trimmed().isEmpty()) {
        // Only the visible number or bullet is there: take the list from it.
        const QString t = pnText_.trimmed();
        // -1 keeps these guessed lists apart from the \pn lists (0) and from numbered \ls sources.
        source = -1;
        level = 0;
        // "1." gives a decimal list, while text that does not start with a digit gives bullets;
        // the text is known to be non-empty here.
        style = t[0].isDigit() ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    }
    // Cleared for each paragraph, used or not, so that a number does not stick to the next one.
    pnText_.clear();
    if (!style) {
        // A plain paragraph ends all lists, so the next list counts from its start again instead
        // of going on from the last number.
        openLists_.clear();
        return;
    }
    // The level is part of the key, so a deeper list between two items does not end the outer one:
    // the outer list is found again and its numbers go on.
    const auto key = std::make_tuple(source, level, style);
    auto it = openLists_.find(key);
    if (it != openLists_.end() && it->second) {
        it->second->add(block);
        return;
    }
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::Style(style));
    // Level 0 is indented once, as indent 0 would put the items at the text margin.
    lf.setIndent(level + 1);
    QTextCursor c(block);
    openLists_[key] = c.createList(lf);
}

// Ends the paragraph in the cursor's block and applies its formatting, which RTF fixes only at the
// paragraph mark. With newBlock false the block stays the last one, as at the end of a cell or of
// the document.
void Reader::endParagraph(bool newBlock)
{
    // Needed for paragraphs without text too: an empty line after a table has to close the table
    // first, or it would land in its last cell.
    prepareContent();
    flushRun();
    QTextBlockFormat bf = blockFormat(st_.para);
    QTextFormat::PageBreakFlags breaks;
    if (pageBreakBefore_ || st_.para.pageBreakBefore)
        breaks |= QTextFormat::PageBreak_AlwaysBefore;
    if (pageBreakAfter_)
        breaks |= QTextFormat::PageBreak_AlwaysAfter;
    if (breaks)
        bf.setPageBreakPolicy(breaks);
    pageBreakBefore_ = pageBreakAfter_ = false;
    cursor_.setBlockFormat(bf);
    // Gives the empty paragraph its font, and so its height, since it has no text to carry a
    // format.
    cursor_.setBlockCharFormat(charFormat(st_.chr));
    applyList(cursor_.block(), st_.para);
    if (newBlock)
        cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

// ---- tables ------------------------------------------------------------------------------

void Reader::startTable()
{
    // In the document a table follows the block before it directly; the empty block that
    // the paragraph mark before the table opened goes (the table ends that paragraph).
    if (!blockEmpty()) {
        const bool inTable = st_.para.inTable;
        // Taken off for the call only: with the flag set and table_ still null, prepareContent
        // would call startTable again without end.
        st_.para.inTable = false;
        endParagraph(false);
        st_.para.inTable = inTable;
    } else if (const QTextBlock prev = cursor_.block().previous(); prev.isValid()) {
        // Just after another table the block before lies inside that table's last cell. It is in a
        // different frame then, and the empty block between the two tables has to stay.
        if (QTextCursor(prev).currentFrame() == cursor_.currentFrame())
            cursor_.deletePreviousChar();
    }
    openLists_.clear();
    QTextTableFormat tf;
    int border = 0;
    for (const CellDef &c : rowDef_.cells)
        border = std::max(border, c.border);
    // Twips to pixels, but at least 1 when there is a border: \brdrw30 gives 2 pixels, and a
    // border without a width 1.
    tf.setBorder(border > 0 ? std::max(1.0, border / kTwipsPerPixel) : 0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Qt::black);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(rowDef_.gap / kTwipsPerPixel);
    if (rowDef_.align == 1)
        tf.setAlignment(Qt::AlignHCenter);
    else if (rowDef_.align == 2)
        tf.setAlignment(Qt::AlignRight);
    if (rowDef_.left > 0)
        tf.setLeftMargin(rowDef_.left / kTwipsPerPixel);
    // Only the first row is made, with as many columns as it has \cellx so far. A cell mark
    // without any definition still gets a table of one column.
    table_ = cursor_.insertTable(1, std::max<int>(1, int(rowDef_.cells.size())), tf);
    // Kept for endRow, because a \trowd read before \row may already have emptied rowDef_.
    rowStartDef_ = rowDef_;
    tableRows_.clear();
    row_ = 0;
    col_ = 0;
    cellOpen_ = true;
    rowEnded_ = false;
    cursor_ = table_->cellAt(0, 0).firstCursorPosition();
}

void Reader::openCell()
{
    // Tested only between rows, so a row is not torn into two tables.
    if (rowEnded_ && table_->rows() >= limits_.maxTableRows) {
        // Each new row of a QTextTable costs a pass over the table: a very long one is
        // continued as a new table, which keeps reading linear.
        const RowDef def = rowDef_;
        closeTable();
        rowDef_ = def;
        startTable();
        return;
    }
    // The row is added when its first content arrives and not at \row, so a table does not end
    // with an empty row.
    if (rowEnded_) {
        table_->appendRows(1);
        ++row_;
        col_ = 0;
        rowEnded_ = false;
        rowStartDef_ = rowDef_;
    } else {
        ++col_;
    }
    if (col_ >= table_->columns()) {
        // The table grows for a cell its definition did not announce: with 3 columns and col_ 3,
        // one column is added.
        if (table_->columns() < limits_.maxTableColumns)
            table_->appendColumns(col_ - table_->columns() + 1);
        else
            col_ = table_->columns() - 1; // too many cells: the rest goes into the last one
    }
    cursor_ = table_->cellAt(row_, col_).lastCursorPosition();
    // Only a cell that already has text, as the last one does when surplus cells go into it, needs
    // a new block; a fresh cell's own block is used.
    if (!blockEmpty())
        cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cellOpen_ = true;
}

void Reader::endCell()
{
    // A cell mark outside a table (or after the table was closed) starts a one-cell row.
    const bool inTable = st_.para.inTable;
    // Makes endParagraph start the table or open the cell when nothing did so before. An empty
    // cell is made this way too, which keeps the cells behind it in their columns.
    st_.para.inTable = true;
    endParagraph(false);
    st_.para.inTable = inTable;
    cellOpen_ = false;
    // Numbering does not run on from one cell into the next.
    openLists_.clear();
}

void Reader::endRow()
{
    if (!table_)
        return;
    // The last cell came without its \cell mark: its text is written now, before the row is closed
    // around it.
    if (cellOpen_) {
        flushRun();
        cellOpen_ = false;
    }
    // Writers that repeat the row's definition before \row give it again; one that only
    // resets it (\trowd alone) leaves the definition the row started with.
    if (rowDef_.cells.empty())
        rowDef_ = rowStartDef_;
    // Cell colours and alignment of this row, kept with its definition for the merges.
    for (int c = 0; c < std::min<int>(int(rowDef_.cells.size()), table_->columns()); ++c) {
        const CellDef &d = rowDef_.cells[size_t(c)];
        QTextTableCell cell = table_->cellAt(row_, c);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (const QColor bg = colourAt(colours_, d.background); bg.isValid())
            cf.setBackground(bg);
        if (d.valign == 1)
            cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (d.valign == 2)
            cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
        cell.setFormat(cf);
    }
    if (int(tableRows_.size()) <= row_)
        tableRows_.resize(size_t(row_) + 1);
    // Stored under the row's index, so that closeTable can match definitions and table rows when
    // it looks for merged cells.
    tableRows_[size_t(row_)] = rowDef_;
    rowEnded_ = true;
}

void Reader::closeTable()
{
    QTextTable *t = table_;
    // From here on the reader counts as being outside a table, while the local pointer serves the
    // rest of the work.
    table_ = nullptr;
    cellOpen_ = false;
    rowEnded_ = false;
    // The cursor still stands in the last cell, so text left in the run goes there and not behind
    // the table.
    flushRun();
    // Column widths: the row with the most cells defines them.
    const RowDef *widest = nullptr;
    for (const RowDef &r : tableRows_)
        if (!widest || r.cells.size() > widest->cells.size())
            widest = &r;
    // Rows are recorded by \row, so a table cut off in its first row has no definition, and Qt
    // lays out its columns.
    if (widest && !widest->cells.empty()) {
        QList<QTextLength> widths;
        int left = widest->left;
        for (const CellDef &c : widest->cells) {
            // \cellx gives right edges, so a width is the distance to the edge before: 1500 and
            // 4500 with a left edge of 0 give 1500 and 3000 twips, or 100 and 200 pixels. An edge
            // that does not grow still gives a column of at least 1 twip.
            widths << QTextLength(QTextLength::FixedLength, std::max(1, c.right - left) / kTwipsPerPixel);
            left = c.right;
        }
        // Columns beyond the definition get a variable width; the resize drops surplus ones, so
        // there is one entry per column.
        while (widths.size() < t->columns())
            widths << QTextLength();
        widths.resize(t->columns());
        QTextTableFormat tf = t->format();
        tf.setColumnWidthConstraints(widths);
        t->setFormat(tf);
    }
    // Merged cells: \clmgf … \clmrg across a row, \clvmgf … \clvmrg down a column.
    struct Span { int row, col, rows, cols; };
    std::vector<Span> spans;
    std::map<int, size_t> openVertical; // column → span
    for (int r = 0; r < int(tableRows_.size()) && r < t->rows(); ++r) {
        const auto &cells = tableRows_[size_t(r)].cells;
        std::set<int> continued;
        for (int c = 0; c < int(cells.size()) && c < t->columns(); ++c) {
            const CellDef &d = cells[size_t(c)];
            int cols = 1;
            // Counts the \clmrg cells that directly follow: a \clmgf with two of them behind it
            // gives cols = 3.
            if (d.hFirst)
                while (c + cols < int(cells.size()) && c + cols < t->columns() && cells[size_t(c + cols)].hMerged)
                    ++cols;
            // Continues the span open in this column: \clvmgf in row 0 and \clvmrg in rows 1 and 2
            // end as 3 rows from row 0. A \clvmrg with nothing open above it stays a cell of its
            // own.
            if (d.vMerged && openVertical.count(c)) {
                ++spans[openVertical[c]].rows;
                continued.insert(c);
            } else if (d.vFirst || cols > 1) {
                spans.push_back({r, c, 1, cols});
                if (d.vFirst) {
                    openVertical[c] = spans.size() - 1;
                    continued.insert(c);
                }
            }
            // Jumps over the cells taken into the span; the loop's own ++c adds the last step.
            c += cols - 1;
        }
        // A column that was not continued in this row ends its span, so a \clvmrg further down
        // cannot reach across the gap.
        for (auto it = openVertical.begin(); it != openVertical.end();)
            it = continued.count(it->first) ? std::next(it) : openVertical.erase(it);
    }
    // Merging waits until here because the cells were filled and measured by their plain row and
    // column. Spans of a single cell need no call.
    for (const Span &s : spans)
        if (s.rows > 1 || s.cols > 1)
            t->mergeCells(s.row, s.col, s.rows, s.cols);
    tableRows_.clear();
    cursor_ = t->lastCursorPosition();
    // Steps from the table's last cell to the block behind it, where the text after the table goes
    // on.
    cursor_.movePosition(QTextCursor::NextBlock);
    openLists_.clear();
}

// ---- pictures ----------------------------------------------------------------------------

void Reader::finishPicture()
{
    if (picTooLarge_) {
        problem(QStringLiteral("RTF中有图片超过%1MB，已略过。").arg(limits_.maxPictureBytes / (1024 * 1024)));
        return;
    }
    // JPEG and PNG are kept as they are; the bitmap inside a DIB or a metafile is kept as
    // PNG, which loses nothing.
    QByteArray data = picData_;
    // Stays null for bitmaps taken from a DIB or metafile. These are read as BMP below and turned
    // into PNG, while JPEG and PNG bytes are stored untouched.
    const char *format = nullptr;
    switch (picKind_) {
    case Kw::JpegBlip: format = "JPEG"; break;
    case Kw::PngBlip: format = "PNG"; break;
    case Kw::DibBlip: data = detail::bmpFromDib(data); break;
    case Kw::WmfBlip: data = detail::bmpFromWmf(data); break;
    case Kw::EmfBlip: data = detail::bmpFromEmf(data); break;
    default:
        problem(QStringLiteral("RTF中有不支持格式的图片，已略过。"));
        return;
    }
    if (data.isEmpty()) {
        // A metafile that had data but gave no bitmap gets its own message; a bad DIB and a
        // picture without any data are reported as undecodable.
        problem(picKind_ == Kw::DibBlip || picData_.isEmpty()
                    ? QStringLiteral("RTF中有图片无法解码，已略过。")
                    : QStringLiteral("RTF中有只含矢量图形的图元文件图片，无法显示，已略过。"));
        return;
    }
    // Only pictures placed in the document count, so broken ones do not use up the limit.
    if (result_.pictures >= limits_.maxPictures) {
        problem(QStringLiteral("RTF中的图片超过%1张的上限，其余的已略过。").arg(limits_.maxPictures));
        return;
    }
    // The size first: a picture that would take more memory than a picture may is not decoded.
    QImage image;
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source, format ? format : "BMP");
    // Read from the picture's header. A size the format cannot tell in advance is let through, and
    // read() decides.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > picture::kMaxDecodedPixels) {
        problem(QStringLiteral("RTF中有图片太大（超过%1万像素），已略过。").arg(picture::kMaxDecodedPixels / 10000));
        return;
    }
    // JPEG and PNG are decoded as well, though their bytes are kept as they are: this proves that
    // they can be shown and gives the size in pixels.
    if (!reader.read(&image)) {
        problem(QStringLiteral("RTF中有图片无法解码，已略过。"));
        return;
    }
    source.close();
    if (!format) {
        data.clear();
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        image.save(&buf, "PNG");
    }
    const QString name = pictureName();
    // The image format below refers to the picture by this same name, so both have to agree.
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), data);
    double w = image.width(), h = image.height();
    if (picWGoal_ > 0 && picHGoal_ > 0) {
        // The wanted size in twips comes first: \picwgoal1440 gives 1440 / 15 = 96 pixels,
        // whatever the number of pixels in the picture.
        w = picWGoal_ / kTwipsPerPixel;
        h = picHGoal_ / kTwipsPerPixel;
    } else if (picW_ > 0 && picH_ > 0 && picKind_ != Kw::WmfBlip && picKind_ != Kw::EmfBlip) {
        // pixels for bitmaps (a metafile gives hundredths of millimetres here)
        w = picW_;
        h = picH_;
    }
    // Percent of the size found above: 96 pixels at 50 become 48. Zero and negative values are
    // ignored.
    if (picScaleX_ > 0 && picScaleX_ != 100)
        w = w * picScaleX_ / 100.0;
    if (picScaleY_ > 0 && picScaleY_ != 100)
        h = h * picScaleY_ / 100.0;
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(w);
    f.setHeight(h);
    if (skipChars_ > 0)
        skipChars_ = 0;
    // the picture is content of the paragraph around it
    if (st_.dest == Dest::Text) {
        // Text read before the picture is written first, so that the picture comes after it.
        if (runOpen_)
            flushRun();
        if (!runOpen_) {
            // Called for its placing only: it opens the table cell or starts the page the picture
            // belongs to. No text run follows, because the image goes in through the cursor
            // directly, so the flag is taken back.
            openRun();
            runOpen_ = false;
        }
        cursor_.insertImage(f);
        ++result_.pictures;
    }
    picData_.clear();
}

} // namespace

ReadResult read(const QByteArray &rtf, QTextDocument *doc, const ReadLimits &limits)
{
    Reader r(rtf, doc, limits);
    return r.run();
}

QString toPlainText(const QByteArray &rtf)
{
    QTextDocument doc;
    // The result is not looked at: a damaged text gives whatever could be read, and data that is
    // not RTF gives an empty string.
    read(rtf, &doc);
    QString text = doc.toPlainText();
    // Each picture stands in the text as this one character.
    text.remove(QChar::ObjectReplacementCharacter);
    return text.trimmed();
}

} // namespace kv::rtf
