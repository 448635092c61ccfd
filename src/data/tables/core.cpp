// Number kinds, persons, rights, navigation, numbering rules, settings and letterheads.
#include <QString>

namespace kv::schema::decl {

// Sets the number kinds that the other declaration texts refer to with an @ sign, then declares
// the tables for people, rights, numbering and settings. A kind is defined once here and used in
// catalogue(), contracts(), dictionaries() and finance(), so these lines must be known before
// those texts can be resolved, and changing one width changes each column of that kind. At run
// time the person row and the yuqi row feed the session: picw and pich become its picture size.
// The thirty yesno columns of person from sp to cpcjtj equal PersonRights in number, so a new flag
// needs a larger array too.
QString core()
{
    // The unique index on permit allows one row per person and k_id: after (A1, 12) a second (A1,
    // 12) is refused, while (A1, 13) is accepted. As k_id may be empty and SQL treats empty values
    // as distinct, rows without a k_id are not held to this. The index on reference is an ordinary
    // one, so repeated rows are possible there. Columns declared as plain text do not follow a
    // number kind when it is widened, even if they hold the same number, such as
    // paymentapply.invoice_id in finance(), which stays at 20. yuqi has no key, so its declaration
    // does not limit it to a single row.
    return QString::fromUtf8(R"KV(
-- One number lives in columns of several tables; every such column takes the widest width
-- that any of them needs, compares without regard to case and is indexed.
number item 50        -- company, customer and factory item numbers (bianhao, gsitem)
number partner 50     -- customer, supplier and service-provider numbers (cust_id)
number contract 50    -- contract and order numbers (cntr_id, wxht, ps_id)
number invoice 30     -- shipping-document numbers (invoice_id)
number quote 30       -- quotation and inquiry numbers (pricelist_id)
number record 50      -- any record's number (attachments, assortments, letter bodies)
number company 10     -- own company codes (company_id)
number currency 10    -- currency codes
number person 10      -- person numbers (person_id)

table person
  person_id   @person   key
  name        text(10)  notnull unique
  password    text(10)                -- kept empty: the password lives only as pwhash
  depart_id   text(10)  index
  idno        text(18)
  tel         text(20)
  zhiwu       text(10)
  name_c      text(12)
  sp          yesno
  bjsp        yesno
  xjsp        yesno
  ghsp        yesno
  jksp        yesno
  xssp        yesno
  wtsp        yesno
  fksp        yesno
  dzsp        yesno
  ypsp        yesno
  cksh        yesno
  ghsh        yesno
  jksh        yesno
  xssh        yesno
  wtsh        yesno
  updt        yesno
  updateprice yesno
  caigou      yesno
  xiaoshou    yesno
  yingkui     yesno
  showjhamt   yesno
  bCode       yesno
  mrtj        yesno
  ywtj        yesno
  dztj        yesno
  yxtj        yesno
  cptj        yesno
  custtj      yesno
  suptj       yesno
  cpcjtj      yesno
  pwhash      text(128)               -- salted slow hash of the password
  mustchange  yesno                   -- the password was set by an administrator: change it at sign-in
  pwfails     integer                 -- wrong passwords in a row (the sign-in waits after three)
  pwfailed    datetime                -- when the last wrong password was typed

table depart
  depart_id   text(10)  key
  depart      text(10)                -- copied into records' depart columns (10 wide)

table permit
  id          autonumber
  person_id   @person   notnull
  item        text(20)
  k_id        integer
  p_id        integer
  category    text(4)
  enter       yesno
  modify      yesno
  export      yesno
  price       yesno
  new         yesno
  scope       text(6)
  scope1      text(6)
unique index permit(person_id,k_id)
index permit(person_id,item)

table reference
  id          autonumber
  person_id   @person   notnull
  item        text(20)
  k_id        integer
  p_id        integer
  category    text(20)
  scope       text(6)
index reference(person_id,item,category)

table treeview
  item        text(20)  notnull
  nodeid      integer   key
  p_id        integer
  nodelevel   integer
  xh          integer

table bianma
  item        text(20)  key
  part1       text(20)
  part2       text(10)
  part3       text(10)
  bianma      text(10)              -- the last sequence given (four digits)
  thisyear    integer               -- the year of that sequence; empty: yuqi.ThisYear

table yuqi
  ThisYear    double
  bianma      yesno
  guanlian    yesno
  bjsp        yesno
  xjsp        yesno
  sp          yesno
  ghsp        yesno
  jksp        yesno
  xssp        yesno
  wtsp        yesno
  fksp        yesno
  dzsp        yesno
  httip       integer
  chtip       integer
  fktip       integer
  shtip       integer
  finish      yesno
  sptip       yesno
  mrts        double
  showckprice yesno
  showghprice yesno
  showghprice1 yesno
  zdbj1       yesno
  zdbj2       yesno
  showpicture yesno
  costmethod  text(10)
  cost        double
  yingli      double
  yc          yesno
  addtax      double
  feerate     double
  taxrate     double
  jdyq        smallint
  hxyq        smallint
  gsdm        text(8)
  picw        integer
  pich        integer
  comedit     yesno
  yjcgdj      yesno
  ckdj        yesno
  showgh      yesno
  datechoice  text(8)
  chyue       text(10)
  comdate     datetime
  rate        double
  remake      yesno
  hzfs        text(20)
  showjhamt   yesno

table company
  id          autonumber
  company_id  @company  key
  name_c      text(100)
  name_e      text(255)
  brief       text(8)
  addr_c      text(50)
  addr_e      text(150)
  zip         text(7)
  tel         text(20)
  fax         text(20)
  email       text(50)
  customcode  text(10)
  taxno       text(18)
  formacode   text(15)
  origincode  text(15)
  edino       text(15)
  bank        text(254)
  account     text(50)
  boss        text(10)
  biaozhi     blob
  signature   blob
  汇款线路    memo
)KV");
}

} // namespace kv::schema::decl
