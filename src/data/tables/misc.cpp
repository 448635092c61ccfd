// Faxes and letter bodies, memos, the shipping-document template list, the column-choice
// buffer and the Excel column maps.
#include <QString>

namespace kv::schema::decl {

// Only builds the declaration text; no table is created or changed here. The kinds @partner,
// @company and @record are used but not defined in it, so declarationBlocks() has to keep this
// block after the one that declares the number kinds.
QString misc()
{
    // The raw string runs to the closing delimiter, so a C++ comment placed inside it would become
    // part of the declaration. In faximage, bianhao is marked noindex, yet the pair index begins
    // with bianhao and can also serve a search by bianhao alone.
    return QString::fromUtf8(R"KV(
table fax
  id            autonumber
  wdate         datetime   index
  ref           text(20)   key
  topic         text(50)
  cust_id       @partner
  attn          text(20)
  salesman      text(10)   index
  depart        text(12)
  company_id    @company   noindex
  bianma        text(4)
  thisyear      text(50)

table faximage
  bianhao       @record    noindex
  category      text(4)
  rtf           memo
index faximage(bianhao,category)

table task
  id            autonumber
  StartTime     text(6)
  EndTime       text(6)
  topic         text(20)
  cust_id       @partner
  zt            yesno
  tixin         yesno
  salesman      text(10)   index
  depart        text(10)
  remark        text(255)
  wdate         datetime   index
  reminder      text(6)
  sound         text(255)

table report
  item          integer    index
  reportname    text(50)
  quanda        text(50)
  taoda         text(50)
  fujian        text(50)
  choice        yesno
  qiyong        yesno

table col
  colname       text(50)
  xianshi       text(4)

table excel
  id            autonumber
  cname         text(14)
  lihao         text(2)

table custexcel
  id            autonumber
  cname         text(14)
  lihao         text(2)

table comexcel
  id            autonumber
  cname         text(14)
  lihao         text(2)
)KV");
}

} // namespace kv::schema::decl
