// Shipping documents, their lines and assortments, quota data and warehouse slips.
#include <QString>

namespace kv::schema::decl {

// A shipping document is one row of the document table keyed by invoice_id; details, midname and
// warehouse refer to it through the same @invoice kind, while assort declares its invoice_id as
// @record. Warehouse slips form a second pair: warehouse is keyed by bianhao, and whdetails
// repeats that number with the same width and an index without letter case. The function
// invoiceFacts() in the verification forms code reads document by column name, among them curency,
// dealCountry, payment, tradeManner, cmethod and 扣减费用, so renaming one of these breaks that query.
QString shipping()
{
    // In assort the autonumber is xh, and id is an ordinary indexed integer that may repeat, so a
    // single row is identified by xh. Its S1 to S12 columns are integers, whereas s1 to s12 in
    // document are text(8). In details and whdetails the quantity and unit price have a minimum of
    // 0 but the amount has no limit, and profit in document has none either, so negative totals
    // can be stored. Tax rates accept -100 to 1000. In details, order_id and ps_id are both
    // @contract numbers, so a join to contracts must choose between them.
    return QString::fromUtf8(R"KV(
table document
  id            autonumber
  invoice_id    @invoice   key
  cust_id       @partner
  doc_id        text(30)
  credit_id     text(50)
  company_id    @company   noindex
  bank_id       text(50)
  shipper       text(255)
  notify        memo
  consigneer    text(255)
  bank          text(255)
  opendate      datetime
  applicant     text(255)
  curency       @currency  noindex
  creditAmount  double  min=0
  loadport      text(50)
  destport      text(100)
  transport     text(100)
  shipment      datetime   index
  expiry        datetime
  term          text(50)
  payment       text(20)
  creditType    text(20)
  transManner   text(50)
  transRoute    text(255)
  orderer       memo
  remark        memo
  partial       text(15)
  tranship      text(15)
  unit          text(30)
  package       text(30)
  commission    double  min=0
  shipmark      memo
  invoiceDate   datetime   index
  salesman      text(50)   index
  depart        text(50)
  specialterm   memo
  dealCountry   text(50)
  destCountry   text(50)
  tradeManner   text(20)
  licence       text(20)
  checkout      text(30)   index nocase
  fileno        text(30)
  freight       double  min=0
  premium       double  min=0
  goodsOrigin   text(20)
  invoiceName   text(255)
  issuer        text(255)
  issuerAddr    text(255)
  commodity     text(255)
  orgConsigneer text(255)
  hscode        text(100)
  qtyChoice     text(4)
  PW            text(3)
  productPlace  text(100)
  process       text(100)
  originNo      text(20)
  formaNo       text(15)
  issueDate     datetime
  issuePlace    text(20)
  applyDate     datetime
  companyName   text(60)
  MoneyWord     text(255)
  totalamt      double
  totalqty      double
  totalpackage  integer
  totalgrs      double
  blno          text(200)
  sealno        text(200)
  containerno   text(200)
  vessel        text(50)
  voyage        text(50)
  etd           datetime
  eta           datetime
  totalnet      double
  prepaid       text(20)
  shrq          datetime
  shje          double
  usdamt        double
  totalvol      double
  loadplace     text(50)
  depot         text(50)
  metric        text(4)
  specialterm1  memo
  shipmark1     memo
  shipmark2     memo
  shipmark3     memo
  prcsize       integer  min=0 max=4
  ref           text(255)
  shipagent_id  @partner
  cchoice       text(4)
  cmethod       text(8)
  报关金额总计  double
  bgfs          text(9)
  hzfs          text(16)
  yj            yesno
  paixv         text(8)
  fphz          text(32)
  zxdhz         text(32)
  shr           text(15)
  cntr_id       text(100)  nocase
  zt            text(6)
  taxdate       datetime
  taxamt        double
  bianma        text(4)
  thisyear      text(4)
  makecost      yesno
  扣减费用名称  text(50)
  扣减费用      double
  cost          double
  profit        double
  预测盈亏      double
  实际盈亏      double
  s1            text(8)
  s2            text(8)
  s3            text(8)
  s4            text(8)
  s5            text(8)
  s6            text(8)
  s7            text(8)
  s8            text(8)
  s9            text(8)
  s10           text(8)
  s11           text(8)
  s12           text(8)
  usdamt1       double

table details
  id            autonumber
  gsitem        @item
  invoice_id    @invoice
  artno         integer
  item          double
  description   text(1000)
  hscode        text(20)
  description_c text(50)
  quantity      double  min=0
  unit          text(15)
  unitprice     double  min=0
  curency       @currency  noindex
  amount        double
  package       text(30)
  packnum       double  min=0
  grsctn        double  min=0
  gross         double  min=0
  netctn        double  min=0
  net           double  min=0
  measctn       text(100)
  meas          double  min=0
  ctnno         text(30)
  packword      text(255)
  pkdetails     memo
  shipmark      memo
  length        double  min=0
  width         double  min=0
  height        double  min=0
  diameter      double  min=0
  qtyctn        double  min=0
  commodity     text(50)
  客户货号      @item
  bg_price      double  min=0
  报关金额      double
  commodity_c   text(1000)
  unit1         text(15)
  punit         text(4)
  pcrate        integer  min=0
  pcs           double
  报关数量      double  min=0
  客户订单      text(30)
  分单号        text(50)
  color         text(255)
  中文品名描述  text(1000)
  客户条形码    text(50)
  英文报关品名  text(50)
  taxrate       double  min=-100 max=1000
  order_id      @contract
  supplier_id   @partner
  ps_id         @contract
  kprq          datetime
  xvhao         integer    index
  yjcgdj        double
  tzkprq        datetime
  yhzt          text(20)
  yhremark      text(100)
  taxinvoice    text(30)
  taxamt        double
  taxinvcode    text(30)
  customno      text(30)
  jinhuono      text(50)
  kgamt         double
  kgrmb         double
  kgprice       double
  addtaxrate    double  min=-100 max=1000
  taxinvitemno  integer
  usdfobamt     double
  update_new    yesno

table assort
  xh            autonumber
  id            integer    index
  colorno       text(20)
  S1            integer
  S2            integer
  S3            integer
  S4            integer
  S5            integer
  S6            integer
  S7            integer
  S8            integer
  S9            integer
  S10           integer
  S11           integer
  S12           integer
  invoice_id    @record
  ctnnum        text(10)
  description   text(50)
  qtyctn        double
  grsctn        double
  netctn        double
  measctn       text(20)
  packnum       integer
  gsitem        @item      noindex
  pinxiang      yesno
  xishu         integer
  qty1          integer
  qty2          integer
  qty3          integer
  qty4          integer
  qty5          integer
  qty6          integer
  qty7          integer
  qty8          integer
  qty9          integer
  qty10         integer
  qty11         integer
  qty12         integer
  length        double
  width         double
  height        double
  item          double
  category      text(4)
  astname       text(30)
  客户订单      text(20)
  lotno         text(20)

table midname
  invoice_id    @invoice
  midname       text(255)
  addr          text(255)
  city          text(100)
  midcode       text(50)
  licencedate   text(50)
  category      text(50)
  shiptime      text(50)
  authority     text(255)
  province      text(100)

table warehouse
  id            autonumber
  bianhao       text(20)   key
  cntr_id       @contract
  invoice_id    @invoice
  cust_id       @partner
  wdate         datetime   index
  place         text(100)
  salesman      text(10)   index
  depart        text(50)
  amount        double
  packnum       text(30)
  commodity     text(30)
  contactor     text(100)
  tel           text(100)
  categroy      text(6)
  shipmark      memo
  blno          text(30)
  warehouse_id  text(50)
  company_id    @company   noindex
  vessel        text(50)
  voyage        text(50)
  wxht          @contract
  loadport      text(20)
  deststate     text(50)
  rate          double

table whdetails
  id            autonumber
  bianhao       text(20)   index nocase
  description   text(30)
  quantity      double  min=0
  unit          text(15)
  unitprice     double  min=0
  amount        double
  gsitem        @item
  addtaxrate    double  min=-100 max=1000
  taxrate       double  min=-100 max=1000
  commodity     text(50)
  gcitem        @item      noindex
  khitem        @item      noindex
  supplier_id   @partner
  packnum       integer
)KV");
}

} // namespace kv::schema::decl
