// The commodity catalogue, its satellites, coded prices and the catalogue's scratch tables.
#include <QString>

namespace kv::schema::decl {

// Hands back the catalogue's table declarations as one text in the line-based schema language that
// the other functions of this namespace use too. Nothing is parsed or created here: the function
// takes no input, keeps no state and returns the same text on each call. The text does not stand
// alone, since widths such as that of @item (50) come from the number lines in core(). Satellites
// such as photo, goods and minqty repeat the commodity's bianhao, but no foreign key is declared,
// so code that renames or removes a commodity has to deal with their rows itself.
QString catalogue()
{
    // The literal is decoded as UTF-8 because column names such as 中文报关品名 are part of it, and the
    // KV delimiter lets quotes and parentheses stand unescaped. An index on upper(codebar1) serves
    // only queries that compare that same expression; one comparing the bare column gets no help
    // from it. IF NOT EXISTS goes by the name alone, so a changed expression under an old name
    // leaves an existing index as it was. The scratch table comreport repeats commodity's columns
    // from bianhao to punit with equal widths, so widening one there calls for the same here, or
    // copied values may not fit.
    return QString::fromUtf8(R"KV(
table commodity
  id            autonumber
  bianhao       @item      key
  hscode        text(20)
  description   text(1000)
  description_c text(50)
  category      text(20)   index
  unit          text(10)
  rmbprice      double
  usdprice      double
  curency       @currency  noindex
  salesman      text(12)   index
  depart        text(20)
  qtyctn        double
  grsctn        double
  netctn        double
  cust_id       @partner
  khitem        @item
  gcitem        @item
  designer      text(10)
  rate          double
  metric        text(4)
  length        double
  width         double
  height        double
  diameter      double
  package       text(255)
  color         text(255)
  mod           double
  commodity     text(50)
  inner         double
  outer         double
  cnterqty      text(100)
  measctn       text(100)
  addtaxrate    double
  taxrate       double
  specification memo
  prcsize       integer
  photofile     text(255)
  company_id    @company   noindex
  codebar1      text(30)
  codebar2      text(30)
  commodity_c   text(1000)
  buyer_id      @partner
  wdate         datetime   index
  remark        memo
  packunit      text(15)
  punit         text(4)
  c20           double
  c40           double
  c40hq         double
  c20wt         integer
  c40wt         integer
  c40hqwt       integer
  standard      memo
  中文报关品名  text(50)
  英文报关品名  text(50)
  型号          text(50)
  category1     text(20)
  category2     text(20)
  category3     text(20)
  material      text(50)
  weight        text(30)
  bianma        text(4)
  thisyear      text(4)
  zt            text(6)
  updatedate    datetime
  laiyuan       text(30)
  photo         blob
-- A scanned barcode finds its commodity whatever the letter case: both barcode columns are
-- indexed on their upper-case text, the form the look-up compares.
sql sqlite
CREATE INDEX IF NOT EXISTS commodity_codebar1_upper ON commodity (upper(codebar1))
end
sql sqlite
CREATE INDEX IF NOT EXISTS commodity_codebar2_upper ON commodity (upper(codebar2))
end
sql pg
CREATE INDEX IF NOT EXISTS commodity_codebar1_upper ON commodity (upper(codebar1))
end
sql pg
CREATE INDEX IF NOT EXISTS commodity_codebar2_upper ON commodity (upper(codebar2))
end

table photo
  id            autonumber
  bianhao       @item
  photo         blob
  smallphoto    blob
  图片二        blob
  图片三        blob
  图片四        blob
  图片五        blob
  tech          blob
-- A document's printout finds the pictures of its lines' items whatever the letter case: the
-- item number is indexed on its upper-case text, the form the print's join compares.
sql sqlite
CREATE INDEX IF NOT EXISTS photo_bianhao_upper ON photo (upper(bianhao))
end
sql pg
CREATE INDEX IF NOT EXISTS photo_bianhao_upper ON photo (upper(bianhao))
end

table goods
  id            autonumber
  bianhao       @item
  item          text(50)
  quantity      double
  unit          text(10)
  unitprice     double
  amount        double
  dm            text(20)
  supplier_id   @partner
  xh            double
  amount1       double

table goodscost
  id            autonumber
  bianhao       @item
  description   text(1000)
  description_c text(50)
  category      text(10)
  mngfeerate    double
  salesfeerate  double
  profitrate    double
  taxrate       double
  remark        text(254)
  salesman      text(10)
  depart        text(10)
  unit          text(10)
  price         double
  mngfee        double
  salesfee      double
  proft         double
  tax           double
  cost          double
  choice        text(30)

table minqty
  id            autonumber
  bianhao       @item
  qty1          double
  qty2          double
  unitprice     double
  remark        text(30)

table othersupplier
  id            autonumber
  item          integer
  gsitem        @item
  gcitem        @item      noindex
  unitprice     double
  bz            yesno
  supplier_id   @partner
  remark        text(100)

table mima
  id            autonumber
  digit         text(4)
  zimu          text(4)

table mimaset
  id            autonumber
  s1            text(2)
  s2            text(2)
  ck1           yesno
  ck2           yesno

table hscode
  id            autonumber
  hscode        text(20)   index nocase
  commodity     text(50)
  commodity_c   text(50)
  taxrate       double

-- Buffer of the two-column product list: filled in memory, never written.
table comcategorylist
  公司货号1     text(50)
  英文品名描述1 text(1000)
  英文商品名称1 text(50)
  中文商品名称1 text(50)
  中文品名描述1 text(1000)
  最小订量1     double
  单价1         double
  包装描述1     text(255)
  每箱数量1     double
  内盒数量1     double
  每箱内盒1     double
  每箱毛重1     double
  每箱净重1     double
  外箱长1       double
  外箱宽1       double
  外箱高1       double
  metric1       text(4)
  备注1         text(255)
  颜色1         text(255)
  规格型号1     text(50)
  材料1         text(50)
  重量1         text(30)
  公司货号2     text(50)
  英文品名描述2 text(1000)
  英文商品名称2 text(50)
  中文商品名称2 text(50)
  中文品名描述2 text(1000)
  最小订量2     double
  单价2         double
  包装描述2     text(255)
  每箱数量2     double
  内盒数量2     double
  每箱内盒2     double
  每箱毛重2     double
  每箱净重2     double
  外箱长2       double
  外箱宽2       double
  外箱高2       double
  metric2       text(4)
  备注2         text(255)
  颜色2         text(255)
  规格型号2     text(50)
  材料2         text(50)
  重量2         text(30)

-- Per-session scratch tables (createScratchTable): each user's copy is his own.
table comreport scratch
  id            integer
  bianhao       @item
  hscode        text(20)
  description   text(1000)
  description_c text(50)
  category      text(20)
  unit          text(10)
  rmbprice      double
  usdprice      double
  curency       @currency
  salesman      text(12)
  depart        text(20)
  qtyctn        double
  grsctn        double
  netctn        double
  cust_id       @partner
  khitem        @item
  gcitem        @item
  designer      text(10)
  rate          double
  metric        text(4)
  length        double
  width         double
  height        double
  diameter      double
  package       text(255)
  color         text(255)
  mod           double
  commodity     text(50)
  inner         double
  outer         double
  cnterqty      text(100)
  measctn       text(100)
  addtaxrate    double
  taxrate       double
  specification memo
  prcsize       integer
  photofile     text(255)
  company_id    @company
  codebar1      text(30)
  codebar2      text(30)
  commodity_c   text(1000)
  buyer_id      @partner
  wdate         datetime
  remark        memo
  packunit      text(15)
  punit         text(4)

table avgprice scratch
  id            autonumber
  inv_id        @record
  cust_id       @partner
  category      text(4)
  khitem        text(100)  nocase
  gsitem        text(100)  nocase
  unitprice     double
  wdate         datetime
  quantity      double
  amount        double

table checkprice scratch
  item          double
  quantity      double
  gsitem        @item
  description   text(1000)
  description_c text(254)
  commodity     text(50)
  commodity_c   text(1000)
  meas          double
  unitprice1    double
  priceadd      double
  freight       double
  insurance     double
  unitprice2    double

table findpicture scratch
  id            autonumber
  photo         blob
  filename      text(255)
)KV");
}

} // namespace kv::schema::decl
