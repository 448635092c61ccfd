// Code tables and dictionaries: currencies, units, packings, countries, phrases, pick lists,
// the category tree, forecast rates, customs and settlement codes, ports and clauses.
#include <QString>

namespace kv::schema::decl {

// Declares the small look-up tables, mostly keyed by the code or text itself rather than by a
// generated id, so that a second entry with the same code is refused. Where an autonumber id
// stands beside a key, as in curency and material, the key column is still what identifies the
// entry. Tables without a key, such as leixing, scope and terms, accept the same text twice. The
// function only returns the declarations; it fills in no entries.
QString dictionaries()
{
    // Two columns marked key form one key together: yqrate can hold (2024, 3) and (2024, 4), but
    // not (2024, 3) twice. In commoditycategory, parent has the same width as item, so the name of
    // an entry fits as the parent of another; no foreign key guards that link, and renaming an
    // entry leaves its children pointing at the old name. The columns marked index nocase, parent
    // and portname.bianhao, ask for the case-insensitive comparison explicitly because they are
    // plain text and not one of the number kinds.
    return QString::fromUtf8(R"KV(
table curency
  id          autonumber
  code        text(3)
  curency     @currency  key
  name        text(10)
  usdrate     double
  HBXH        text(5)
  cyhb        text(4)
  rmbrate     double
  name_e      text(20)

table material
  id          autonumber
  item        text(50)
  dm          text(20)   key
  unit        text(10)
  unitprice   double
  category    text(30)

table statename
  GJDM        text(10)   key
  GJMC        text(50)
  GJMC_E      text(50)
  ZBBZ        text(50)
  CYBZ        text(4)
  HGGJDM      text(10)

table gunit
  unit_e      text(15)   key
  unit_c      text(15)

table package
  package_c   text(30)
  package_e   text(30)   key

table price_unit
  punit_c     text(4)    key
  punit_e     text(20)

table color
  colorno     text(20)   key
  color_c     text(30)
  color_e     text(30)

table leixing
  id          autonumber
  mc          text(20)

table scope
  id          autonumber
  category    text(10)
  mc          text(100)

table cust_notes
  id          autonumber
  mc          text(255)

table samplefrom
  category    text(10)
  item        text(50)   key

table sampleto
  item        text(50)   key

table inspectresult
  item        text(50)   key

table inspectway
  item        text(30)   key

table commoditycategory
  category    text(4)
  item        text(20)   key
  parent      text(20)   index nocase

table zm
  zm          text(2)    key
  sz          integer

table yqrate
  nian        integer    key
  yue         integer    key
  usd         double
  jpy         double
  eur         double
  gbp         double
  hkd         double
  aud         double

table pay
  SHFSDM      text(4)    key
  SHFSMC      text(30)
  SHFSMC_E    text(30)

table trade
  MYFSDM      text(4)    key
  MYFSMC      text(30)

table ysfs
  ysfs_e      text(30)   key
  ysfs_c      text(30)

-- Opened at start-up and never read; kept for the layout of older files.
table bank
  id          autonumber
  bank        text(255)
  account     text(50)
  addr        text(255)
  swift       text(50)

table terms
  id          autonumber
  category    text(20)   index
  terms       memo

table portname
  bianhao     text(20)   index nocase
  portname_e  text(100)
  portname_c  text(100)
  category    text(10)
)KV");
}

} // namespace kv::schema::decl
