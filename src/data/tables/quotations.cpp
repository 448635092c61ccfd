// Quotations and inquiries, their lines, pictures and attachments; sample dispatches.
#include <QString>

namespace kv::schema::decl {

// Two header and line pairs make up most of this text. A quotation is one price row keyed by
// pricelist_id, and its pricelst, pricephoto and priceatch rows carry the same number. A dispatch
// is one sample row keyed by bianhao, and sampledetails refers to it through a bianhao of the same
// width, text(20). Both headers also have an autonumber id, which is separate from the business
// number. In priceatch, pricelist_id is declared as @record and not as @quote, so a change to the
// @quote kind does not carry over to the attachments.
QString quotations()
{
    // The literal holds Chinese column names, so the source must stay UTF-8 for fromUtf8 to decode
    // them. The expression index on pricephoto helps only queries that use the same form,
    // upper(trim(gsitem)): ' ab12 ' and 'AB12' both become AB12 there, while a plain comparison of
    // gsitem cannot use it. It is written once for each engine, and IF NOT EXISTS lets the
    // statement run again. The view vw_sample names its columns one by one, so a column added to
    // sample stays invisible to the editor until it is listed there too; writes find their row by
    // id.
    return QString::fromUtf8(R"KV(
table price
  id            autonumber
  pricelist_id  @quote     key
  cust_id       @partner
  company_id    @company   noindex
  terms         text(30)
  payment       text(254)
  expiry        integer
  shipment      text(200)
  salesman      text(50)   index
  depart        text(10)
  wdate         datetime   index
  curency       @currency  noindex
  loadport      text(20)
  destport      text(50)
  frate         double
  prate         double
  profitrate    double
  mngrate       double
  usdrate       double  min=0
  amount        double
  fuye          memo
  prcsize       integer  min=0 max=4
  category      text(6)    index
  paixv         text(8)
  metric        text(4)
  inquiryfrom   text(50)
  comcategory   text(20)
  zt            text(6)
  spr           text(10)
  sprq          datetime
  zx            yesno
  zxsm          text(100)
  bianma        text(4)
  thisyear      text(4)
  rate          double  min=0
  irate         double  min=0
  usdrate1      double  min=0
  frtway        text(5)
  feerate       double
  lrrate        double
  crate         double
  commission    double  min=0
  freight       double  min=0
  frtrmb        double  min=0
  othfee        double  min=0
  othrmb        double  min=0
  frtcurency    @currency  noindex
  othcurency    @currency  noindex
  gnfee         double  min=0
  yccost        double
  yjamt         double
  tax           double
  yjrate        double  min=0
  yjusdrate     double  min=0
  delivery      datetime
  trace         text(50)

table pricelst
  id            autonumber
  pricelist_id  @quote
  item          double
  description   text(1000)
  description_c text(50)
  quantity      double  min=0
  unit          text(15)
  unitprice     double  min=0
  amount        double
  qtyctn        double  min=0
  grsctn        double  min=0
  netctn        double  min=0
  bianhao       @item      noindex
  gsitem        @item
  khitem        @item
  gcitem        @item      noindex
  supplier_id   text(50)
  length        double  min=0
  width         double  min=0
  height        double  min=0
  metric        text(4)
  wtunit        text(4)
  ltunit        text(4)
  volunit       text(4)
  inner         double  min=0
  outer         double  min=0
  package       text(255)
  cnterqty      text(100)
  category      text(20)
  commodity     text(50)
  hscode        text(20)
  rmbprice      double  min=0
  rate          double  min=0
  usdprice      double  min=0
  MOD           double  min=0
  customer      text(255)
  color         text(255)
  remark        text(255)
  specification memo
  codebar1      text(30)
  codebar2      text(30)
  commodity_c   text(1000)
  measctn       text(100)
  packnum       double  min=0
  packunit      text(15)
  punit         text(4)
  gcprice       double  min=0
  中文报关品名  text(50)
  英文报关品名  text(50)
  taxrate       double  min=-100 max=1000
  unitprice1    double  min=0
  addtaxrate    double  min=-100 max=1000
  型号          text(50)
  material      text(50)
  weight        text(30)
  update_new    yesno

table pricephoto
  id            autonumber
  pricelist_id  @quote
  photo         blob
  gsitem        @item
  图片二        blob
  图片三        blob
  图片四        blob
  图片五        blob
  smallphoto    blob
index pricephoto(pricelist_id,gsitem)
-- The quotation's printout joins each line to its picture row by the trimmed upper-case item
-- number: indexed on that form, so that a line finds its row without reading the others.
sql sqlite
CREATE INDEX IF NOT EXISTS pricephoto_item_upper ON pricephoto (pricelist_id, upper(trim(gsitem)))
end
sql pg
CREATE INDEX IF NOT EXISTS pricephoto_item_upper ON pricephoto (pricelist_id, upper(trim(gsitem)))
end

table priceatch
  id            autonumber
  pricelist_id  @record
  subject       text(50)
  filetype      text(20)
  filename      text(255)
  wdate         datetime   index
  context       blob
  category      text(4)
  claim         double
  checkresult   text(100)
  cust_id       @partner
  txdate        datetime
  tx            yesno
index priceatch(pricelist_id,category)

table sample
  id            autonumber
  bianhao       text(20)   key
  ems_id        text(50)
  wdate         datetime   index
  cust_id       @partner
  post_id       @partner
  contactor     text(20)
  address       text(254)
  tel           text(30)
  fax           text(30)
  zip           text(15)
  prepaid       text(4)
  salesman      text(10)   index
  depart        text(10)
  company_id    @company   noindex
  state         text(100)
  commodity     text(50)
  cat           text(4)
  cntr_id       @contract
  pricelist_id  @quote
  invoice_id    @invoice
  supplier_id   @partner
  requestdate   datetime
  smplfee_s     double  min=0
  smplfee_f     double  min=0
  postfee_s     double  min=0
  postfee_f     double  min=0
  samplefrom    text(30)
  sampleto      text(50)
  zt            text(6)
  spr           text(10)

-- The sample editor reads and writes the dispatches through this view.
view vw_sample writes sample key id
  SELECT id, bianhao, ems_id, wdate, cust_id, post_id, contactor, address, tel, fax, zip,
         prepaid, salesman, depart, company_id, state, commodity, cat, cntr_id, pricelist_id,
         invoice_id, supplier_id, requestdate, smplfee_s, smplfee_f, postfee_s, postfee_f,
         samplefrom, sampleto, zt, spr
  FROM sample
end

table sampledetails
  id            autonumber
  gsitem        @item
  bianhao       text(20)   index nocase
  description   text(1000)
  quantity      double  min=0
  unit          text(15)
  unitprice     double  min=0
  amount        double
  description_c text(254)
  commodity     text(50)
  commodity_c   text(1000)
  khitem        @item      noindex
  order_id      text(30)
  category      text(4)
  receiver      text(30)
  工厂货号      text(50)
  rmbprice      double  min=0
  update_new    yesno

table dayang
  xh            autonumber
  bianhao       text(20)   nocase
  wdate         datetime
  senddate      datetime
  brand         text(30)
  category      text(8)
  remark        memo
  photo         blob
  photofile     text(254)
  gsitem        @item      noindex
  khitem        @item      noindex
  order_id      text(30)
  图片二        blob
  smallphoto    blob
  图片三        blob
  图片四        blob
  图片五        blob
index dayang(bianhao,gsitem)
)KV");
}

} // namespace kv::schema::decl
