// Receipts and payments, cost sheets, payment requests, verification forms, the tax-refund
// and follow-up views and the statistics tables.
#include <QString>

namespace kv::schema::decl {

// Declares the money tables together with two views that tie shipments back to their contracts.
// The views store nothing: each read joins details, document and customer with the contract and
// cdetails tables of contracts(), so those must exist first, and renaming a column there means
// changing the SELECT here. Data flows back through vw_taxsb alone, whose writes clause names the
// target table, its key id and the columns that may be edited. vw_ywtrace is for reading only. The
// fee table is scratch, whereas the statistics tables at the end are ordinary ones, whose rows are
// not separated by user.
QString finance()
{
    // Both views group before joining, so that rows do not multiply. In vw_taxsb two purchase
    // lines with the same contract and xvhao, of 100 and 40 pieces, give one row with 100: MAX
    // picks, it does not add. In vw_ywtrace three shipping lines and two purchase contracts would
    // otherwise meet in six rows and inflate the sums. A missing gcprice counts as 0 there. An
    // export contract without a ywtrace row still appears, with the y columns empty, so its number
    // must be read from 出口合同 and not from cntr_id. Columns named after writes must keep their
    // details names in the SELECT.
    return QString::fromUtf8(R"KV(
table sfmx
  cust_id       @partner
  id            autonumber
  invoice_id    @invoice
  wdate         datetime   index
  item          text(4)
  curency       @currency  noindex
  amount        double
  rate          double     min=0
  descriptio    text(10)   index
  bank          text(20)
  sd_id         text(30)
  addtax        double     min=-100 max=1000
  taxrate       double     min=-100 max=1000
  taxno         text(30)
  kprq          datetime
  tax           double
  salesman      text(10)   index
  depart        text(50)
  cntr_id       @contract
  addtaxno      text(50)
  rmb1          double
  wxht_id       @contract
  commodity     text(50)
  quantity      double     min=0
  unit          text(16)
  usdrate       double     min=0
  jhrate        double     min=0
  fdate         datetime
  zt            text(6)
  remark        text(50)
  koukuan       double

table fee scratch
  id            autonumber
  wdate         datetime
  descriptio    text(20)
  amount        double
  amount1       double
  curency       @currency
  rate          double
  rmb           double
  cust_id       @partner
  invoice_id    @invoice

table cost
  id            autonumber
  bianhao       @invoice   key
  invoice_id    @invoice
  cntr_id       @contract
  commodity     text(100)
  cust_id       @partner
  supply_id     @partner
  payment       text(20)
  terms         text(30)
  salesman      text(10)   index
  depart        text(50)
  curency       @currency  noindex
  addtaxrate    double
  taxrate       double
  rmbrate       double
  usdfreight    double
  rmbfreight    double
  usdinsur      double
  amount        double
  commission    double
  usdbankfee    double
  rmbbankfee    double
  cost          double
  quote         double
  rmbday        integer
  taxday        integer
  managefeerate double
  jjfee         double
  portfee       double
  inspectfee    double
  xunzhengfee   double
  customfee     double
  negoinst      double
  inrate        double
  totalcost1    double
  totalincome1  double
  netamount1    double
  usdcost1      double
  yfdw1         @partner
  yfdw2         @partner
  yfdw3         @partner
  yfdw4         @partner   noindex
  yfdw5         @partner   noindex
  yfdw6         @partner   noindex
  yfdw7         @partner   noindex
  yfdw8         @partner   noindex
  frmb          double
  inrmb         double
  baoganfee     double
  yfdw9         @partner   noindex
  wdate         datetime   index
  ckfs          text(8)
  trust_id      @partner   noindex
  jsfs          text(20)
  jurate        double
  rmbusdrate    double
  tax           double
  yccost        double
  yjtax         double

table paymentapply
  id            autonumber
  bianhao       text(20)   key
  wdate         datetime   index
  cntr_id       @contract
  invoice_id    text(20)
  amount        double
  salesman      text(10)   index
  depart        text(12)
  remark        text(200)
  zt            text(6)
  spr           text(10)
  sprq          text(10)
  cust_id       @partner
  shr           text(10)
  shrq          datetime
  curency       @currency  noindex
  yh            text(4)
  bianma        text(4)
  thisyear      text(50)

table hxdb
  HXDBH         text(30)   key
  DWDM          text(5)
  MYFSDM        text(4)
  SHFSDM        text(1)
  GJDM          text(10)
  BGDBH         text(50)
  BGDFWH        text(7)
  HBXH          text(5)
  CJZJ          double
  WLE           double
  SYH           @invoice
  HGFXRQ        datetime
  YJSHRQ        datetime
  SBDBH         text(20)
  SHCS          integer
  JHE           double
  XHE           double
  YHFY          double
  YFBF          double
  YJHK          double
  DWHDK         double
  DNHDK         double
  QT            double
  YJEZP         double
  JHSZRQ        datetime
  SALESMAN      text(10)   index
  DEPART        text(50)
  KBLDRQ        datetime   index
  YWLDRQ        datetime
  JDRQ          datetime
  HXRQ          datetime
  ZT            text(4)    index
  YXQ           datetime
  YSRQ          datetime
  YQTS          integer
  port          text(50)

-- One row per shipping line with its document, purchase contract and VAT-invoice data.
-- The tax-refund pages edit the VAT-invoice columns, which land in the line.
view vw_taxsb writes details key id columns kprq,tzkprq,taxinvoice,taxinvcode,customno,jinhuono,kgprice,taxrate,addtaxrate,taxinvitemno,usdfobamt
  SELECT m.invoicedate AS invoicedate, d.invoice_id AS invoice_id, m.cust_id AS kh_id,
         m.shipment AS shipment, m.salesman AS salesman, m.depart AS depart,
         d.kgprice AS kgprice, d.jinhuono AS jinhuono, d.quantity AS quantity,
         d.supplier_id AS supplier_id, d.gsitem AS gsitem, d.ps_id AS ps_id, d.amount AS amt,
         d.order_id AS order_id, d.description AS description, d.unit AS unit, d.net AS net,
         d.commodity_c AS "开票中文品名", d.unit1 AS "中文单位", d.kprq AS kprq,
         d.tzkprq AS tzkprq, d."报关数量" AS "开票数量", d.xvhao AS xvhao, d.item AS item,
         d.taxrate AS taxrate, d.taxinvoice AS taxinvoice, d.taxinvcode AS taxinvcode,
         m.process AS process, m.fileno AS fileno, d.customno AS customno,
         m.checkout AS checkout, d.hscode AS hscode, d."报关金额" AS ckamt,
         p.cntr_id AS cntr_id, p.cust_id AS cust_id, p.wxht AS wxht, d.id AS id,
         pl.quantity AS "合同数量", d.unitprice AS unitprice, pl.unitprice AS djrmb,
         p.curency AS ghcurency, d.addtaxrate AS addtaxrate, d.taxinvitemno AS taxinvitemno,
         d.usdfobamt AS usdfobamt, s.customer AS supplier
  FROM details d
  JOIN document m ON m.invoice_id = d.invoice_id
  LEFT JOIN contract p ON p.cntr_id = d.ps_id
  LEFT JOIN (SELECT cntr_id, xvhao, MAX(quantity) AS quantity, MAX(unitprice) AS unitprice
             FROM cdetails GROUP BY cntr_id, xvhao) pl
         ON pl.cntr_id = d.ps_id AND pl.xvhao = d.xvhao
  LEFT JOIN customer s ON s.cust_id = d.supplier_id
end

-- One row per export contract with its follow-up record and the sums of its purchases and
-- shipments.
view vw_ywtrace
  SELECT y.*, c.sdate AS sdate, c.salesman AS salesman, c.depart AS depart,
         c.cust_id AS cust_id, c.delivery AS delivery, c.curency AS curency,
         c.shipment AS shipment, c.cntr_id AS "出口合同", c.amount AS "合同金额",
         COALESCE(sh.purchase, 0) AS "采购金额", COALESCE(sh.shipped, 0) AS "出货金额",
         COALESCE(pc.amount, 0) AS "采购合同金额", sh.destcountry AS destcountry,
         sh.checkout AS checkout, sl.supplier_id AS supplier_id
  FROM contract c
  LEFT JOIN ywtrace y ON y.cntr_id = c.cntr_id
  LEFT JOIN (SELECT d.order_id AS order_id, SUM(d.amount) AS shipped,
                    SUM(d.quantity * COALESCE(e.gcprice, 0)) AS purchase,
                    MAX(m.destcountry) AS destcountry, MAX(m.checkout) AS checkout
             FROM details d
             LEFT JOIN cdetails e ON e.id = d.xvhao
             LEFT JOIN document m ON m.invoice_id = d.invoice_id
             GROUP BY d.order_id) sh ON sh.order_id = c.cntr_id
  LEFT JOIN (SELECT wxht, SUM(amount) AS amount FROM contract
             WHERE cntr_type = '购货合同' GROUP BY wxht) pc ON pc.wxht = c.cntr_id
  LEFT JOIN (SELECT cntr_id, MAX(supplier_id) AS supplier_id FROM cdetails
             GROUP BY cntr_id) sl ON sl.cntr_id = c.cntr_id
  WHERE c.cntr_type = '出口合同'
end

-- Verification statistics: emptied and refilled by each rate calculation.
table lingdan
  salesman      text(10)
  lds           integer

table jiaodan
  salesman      text(10)
  jds           integer

table jiaodanlv
  salesman      text(10)
  lds           integer
  jds           integer

table bgje
  salesman      text(10)
  bgje          double

table hxje
  salesman      text(10)
  hxje          double

table zedidulv
  salesman      text(10)
  bgje          double
  hxje          double
)KV");
}

} // namespace kv::schema::decl
