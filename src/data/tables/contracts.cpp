// Contracts of every kind, their lines and line satellites, processing materials, agency
// agreements and the follow-up of export contracts.
#include <QString>

namespace kv::schema::decl {

// Declares one header table for contracts of every kind and hangs the rest on its number. A
// contract row is keyed by cntr_id and told apart by cntr_type; its goods are cdetails rows with
// the same cntr_id, and a purchase contract names its export contract in wxht, which is how
// vw_ywtrace in finance() adds up purchases. Sizes, assortments and deliveries sit one level
// lower, found by cntr_id with gsitem or by line_id. These links are plain columns without foreign
// keys, so whoever deletes or renumbers a contract must carry the change through the dependent
// tables.
QString contracts()
{
    return QString::fromUtf8(R"KV(
table contract
  id            autonumber
  cust_id       @partner
  cntr_id       @contract  key
  payment       text(254)
  amount        double
  salesman      text(10)   index
  sdate         datetime   index
  curency       @currency  noindex
  depart        text(10)
  wxht          @contract
  order_id      text(20)
  spr           text(10)
  sprq          datetime
  zxsm          text(100)
  shr           text(10)
  shyj          text(100)
  zt            text(6)
  zx            yesno
  delivery      datetime
  company_id    @company   noindex
  buyer_id      @partner
  cost          double
  yccost        double
  yjusdrate     double  min=0
  yjamt         double
  ghamt         double
  预计盈亏总计  double
  实际盈亏总计  double
  frtcurency    @currency  noindex
  othcurency    @currency  noindex
  commission    double  min=0
  yjrate        double  min=0
  frtrmb        double  min=0
  othrmb        double  min=0
  feerate       double
  gnfee         double  min=0
  ghtax         double
  yjtax         double
  ckcurency     @currency  noindex
  ckamt         double
  yjckrate      double
  cntr_type     text(8)    index
  terms         text(50)
  shipment      text(254)
  splace        text(20)
  remark        memo
  quality       text(254)
  loadport      text(50)
  destport      text(50)
  packing       text(254)
  moreless      integer
  shipmark      memo
  otherterm     text(100)
  qixian        integer
  penalty       double
  proinv_id     @contract  noindex
  imp_id        text(20)
  fee           double
  mark          memo
  inspect       text(100)
  expiry        text(100)
  custorder_id  text(40)
  usdamt1       double
  ship          text(1)
  prcsize       integer  min=0 max=4
  commodity     text(255)
  freight       double  min=0
  inspector     text(10)
  mkcategory    yesno
  fkqx          double  min=0
  paixv         text(8)
  metric        text(4)
  insurance     memo
  usdrate1      double  min=0
  othfee        double  min=0
  discount      double
  rate          double  min=0
  frate         double  min=0
  irate         double  min=0
  frtway        text(5)
  lrrate        double
  扣款          double
  thisyear      text(50)
  bianma        text(4)

table cdetails
  id            autonumber
  cntr_id       @contract
  description   text(1000)
  description_c text(50)
  quantity      double  min=0
  unit          text(15)
  unitprice     double  min=0
  amount        double
  item          double
  shipment      text(50)
  packnum       double  min=0
  artno         integer
  gsitem        @item
  khitem        @item
  gcitem        @item
  pkdetails     memo
  shipmark      memo
  codebar1      text(50)
  codebar2      text(50)
  grsctn        double  min=0
  netctn        double  min=0
  length        double  min=0
  width         double  min=0
  height        double  min=0
  package       text(255)
  inner         double
  packunit      text(15)
  outer         double
  qtyctn        double  min=0
  color         text(255)
  shipmark1     memo
  shipmark2     memo
  shipmark3     memo
  remark        text(255)
  commodity     text(50)
  commodity_c   text(1000)
  order_id      text(20)
  rate          double  min=0
  punit         text(4)
  standard      memo
  wxht          @contract
  hscode        text(20)
  gcprice       double  min=0
  中文报关品名  text(50)
  英文报关品名  text(50)
  yjcgdj        double  min=0
  taxrate       double  min=-100 max=1000
  报关单价      double  min=0
  型号          text(50)
  material      text(50)
  weight        text(30)
  delivery      datetime
  ps_id         @contract
  supplier_id   @partner
  inspectway    text(30)
  inspectdate   datetime
  inspectresult text(50)
  xvhao         integer    index
  ghrmb         double
  djrmb         double
  meas          double  min=0
  unitprice1    double
  ypcfm         text(50)
  ypggcfm       text(50)
  fycfm         text(50)
  addtaxrate    double  min=-100 max=1000
  update_new    yesno
  means         double
index cdetails(cntr_id,gsitem)

table jiagong
  id            autonumber
  cntr_id       @contract
  jkht_id       @contract  noindex
  commodity     text(20)
  description   text(30)
  quantity      double
  unit          text(15)
  unitprice     double
  remark        text(20)

table agreement
  id            autonumber
  cntr_id       @contract  key
  sdate         datetime   index
  place         text(20)
  salesman      text(10)   index
  depart        text(10)
  company_id    @company   noindex
  cust_id       @partner
  topic         text(50)
  bianma        text(4)
  thisyear      text(4)

table orderdetails
  id            integer    index
  cntr_id       @contract
  material      text(255)
  auxmaterial   text(255)
  sampling1     text(255)
  sampling2     text(255)
  sampling3     text(255)
  require       memo
  shipmark      memo
  sidemark      memo
  washmark      text(255)
  packing       memo
  photo         blob
  brand         text(50)
  alabel        text(50)
  gsitem        @item
  category      text(8)
  quantity      double
  description   text(1000)
  图片二        blob
  图片三        blob
  图片四        blob
  图片五        blob

table size1
  id            autonumber
  cntr_id       @contract
  S1            text(6)
  S2            text(6)
  S3            text(6)
  S4            text(6)
  S5            text(6)
  S6            text(6)
  S7            text(6)
  S8            text(6)
  S9            text(6)
  S10           text(6)
  S11           text(6)
  S12           text(6)
  s13           text(6)
  s14           text(6)
  s15           text(6)
  s16           text(6)
  s17           text(6)
  s18           text(6)
  s19           text(6)
  s20           text(6)
  s21           text(6)
  s22           text(6)
  s23           text(6)
  s24           text(6)
  gsitem        @item      noindex
  sizename1     text(10)
  sizename2     text(10)
  line_id       integer    index
index size1(cntr_id,gsitem)

table assort1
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

table astplan
  id            autonumber
  astname       text(30)
  quantity      integer
  cntr_id       @contract
  gsitem        @item      noindex
  item          integer
  line_id       integer    index
index astplan(cntr_id,gsitem)

table pkdetails
  xh            autonumber
  id            integer    index
  description   text(254)
  quantity      double
  unit          text(15)
  unitprice     double
  cntr_id       @contract
  cust_id       @partner   noindex

table cntrmark
  cntr_id       @contract
  leibie        integer
  xh            text(10)
  description   text(255)
  category      text(50)

table cntrdelivery
  id            autonumber
  cntr_id       @contract
  gsitem        @item      noindex
  quantity      double
  delivery      datetime   index
  unit          text(15)
  inspectway    text(30)
  inspectdate   datetime
  inspectresult text(50)
  line_id       integer    index
index cntrdelivery(cntr_id,gsitem)

table ywtrace
  id            autonumber
  cntr_id       @contract
  scDate        datetime
  scdDate       datetime
  schqDate      datetime
  gcjqDate      datetime
  qryDate       datetime
  hqyDate       datetime
  bzDate        datetime
  kbdgDate      datetime
  kbqqDate      datetime
  zxdjDate      datetime
  inspectDate   datetime
  remark        text(100)
  bgdDate       datetime
  hxdDate       datetime
  payfeedate    datetime
  yfamt         double
  sfamt         double
  yfDate        datetime
  yfqd          text(50)
  yfbalanceDate datetime
  yfbalanceqd   text(50)
  ysdj          double
  ssdj          double
  ssdjDate      datetime
  sdqd          text(50)
  ssbalanceDate datetime
  ssbalanceqd   text(50)
  claimDate     datetime
  claim         text(100)
  losscurency   @currency  noindex
  lossamt       double
  zccurency     @currency  noindex
  zcamt         double
  trace         text(50)
  traceDate     datetime
  solveDate     datetime
  lrcurency     @currency  noindex
  ccAmt         double
  ccDate        datetime
  tax           double
  taxDate       datetime
  managefee     double
  rate          double
  gzfee         double
  bgfee         double
  ysbalance     double
  yfbalance     double
)KV");
}

} // namespace kv::schema::decl
