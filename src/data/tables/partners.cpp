// Partners (customers, suppliers, service providers) and their satellites.
#include <QString>

namespace kv::schema::decl {

// The customer table is the root of this group: cust_id is its key, and each of the other tables
// repeats cust_id as a plain @partner column, so one partner can own many rows there. Because both
// sides use the same number kind, a change to @partner reaches the key and its references
// together. The kind is defined by an earlier block in declarationBlocks(), which must stay ahead
// of this one.
QString partners()
{
    // Some tables point at two partners in one row: complaint has cust_id and supplier_id,
    // custagent has cust_id and shipagent_id. Both columns take codes from the same @partner kind,
    // so a join must name the column it means. The tables contactor, custbank, equipment, custmark
    // and custpicture have no autonumber and no key; cust_id alone does not single out a row when
    // a partner has several. Column names are the identifiers that queries use, so they must be
    // repeated exactly as spelt here, and a rename has to be carried into the queries too.
    return QString::fromUtf8(R"KV(
table customer
  cust_id     @partner   key
  catrgory    text(10)
  customer    text(255)
  address     text(255)
  state       text(50)
  contactor   text(50)
  position    text(50)
  tel         text(50)
  fax         text(50)
  email       text(100)
  bank        text(255)
  account     text(50)
  salesman    text(12)   index
  depart      text(20)
  zip         text(10)
  scope       text(50)
  webadd      text(100)
  brief       text(20)
  hangye      text(20)
  fenlei      text(16)   index
  turnover    double
  zt          text(6)
  laiyuan     text(10)
  xifeng      text(10)
  customer_c  text(50)
  add_c       text(100)
  leixing     text(20)
  wdate       datetime
  ablity      text(50)
  factory     text(255)
  worker      integer
  engineer    integer
  notes       text(255)
  lock        text(6)
  msn         text(50)
  skype       text(50)
  mobile      text(50)
  specialterms text(255)
  state_c     text(30)

table contactor
  cust_id     @partner
  name        text(50)
  sex         text(20)
  main        text(20)
  depart      text(50)
  title       text(50)
  nation      text(50)
  state       text(50)
  city        text(50)
  zip         text(20)
  addr        text(255)
  htel        text(50)
  otel        text(50)
  mobile      text(50)
  email       text(100)
  msn         text(50)
  skype       text(50)
  fax         text(50)
  hobby       text(255)
  birthday    text(50)

table activity
  id          autonumber
  cust_id     @partner
  subject     text(50)
  category    text(8)
  grade       text(2)
  contactor   text(20)
  chance      text(50)
  startdate   datetime
  enddate     datetime
  starttime   text(8)
  endtime     text(8)
  description text(255)
  tixin       yesno
  finish      yesno

table custbank
  cust_id     @partner
  bank        text(255)
  account     text(50)
  addr        text(255)
  telex       text(50)
  swift       text(50)
  notify      text(255)
  orderer     text(255)
  taxbank     text(255)
  taxaccount  text(50)
  taxaddr     text(255)
  taxtel      text(50)
  taxno       text(50)

table opportunity
  id          autonumber
  cust_id     @partner
  contactorv  text(20)
  commodity   text(50)
  quantity    double
  price       double
  duishou     text(50)
  zt          text(50)
  ganlv       double
  yqrq        datetime
  finish      yesno

table complaint
  id          autonumber
  cust_id     @partner
  wdate       datetime
  description text(255)
  supplier_id @partner
  finalresult text(255)
  feedback    text(255)

table equipment
  cust_id     @partner
  equipment   text(100)
  quatity     text(50)
  newold      text(50)
  origin      text(50)

table custmark
  cust_id     @partner
  leibie      integer
  xh          text(10)
  description text(255)
  category    text(50)

table custagent
  id          autonumber
  cust_id     @partner
  shipagent_id @partner
  account     text(50)

table freight
  id          autonumber
  cust_id     @partner
  loadport    text(50)
  destport    text(100)
  freight     double
  category    text(10)
  baoganfee   double
  tuoxiangfee double
  portfee     double
  custfee     double
  qtfee       double
  wdate       datetime

table custpicture
  cust_id     @partner
  custpic     blob
)KV");
}

} // namespace kv::schema::decl
