#!/usr/bin/env python3
# Writes the contract report templates of templates/report/ from one description: the sales
# confirmations salescfm1-4 with their overlay variants salescfm1a-4a, the import contracts
# contract1 and contractgs2, the proforma invoices proforma1 and proformags2, the production
# requirements orderdetails1_e (and orderdetails1 in Chinese) and the agreement; on the purchase
# side the purchase contracts purchase1-4 with their overlay variants purchase1a-4a, the sales
# contracts sales and salesgs2, the processing contract jiagong and the technical standards
# of the lines, standard. The templates share their header, terms and
# signature blocks here; an overlay variant is its full layout without the form's texts,
# frames and rules, every data field at the same place in millimetres (same page, margins and
# band heights).
#
#   python3 scripts/contract-templates.py        (from the source folder)
import os
from xml.sax.saxutils import escape

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "templates", "report")
W = 186  # A4 portrait less 12 mm on each side
HEAD = "#E8E8E8"


class Obj:
    """One object of a band; form objects (captions, rules, frames) stay out of overlays."""

    def __init__(self, tag, attrs, text="", form=False):
        self.tag, self.attrs, self.text, self.form = tag, dict(attrs), text, form

    def xml(self, overlay):
        if overlay and self.form:
            return None
        attrs = dict(self.attrs)
        if overlay:
            for a in ("frame", "background"):
                attrs.pop(a, None)
        a = " ".join('%s="%s"' % (k, escape(str(v), {'"': "&quot;"})) for k, v in attrs.items())
        if self.tag in ("picture", "line", "rect"):
            return "<%s %s/>" % (self.tag, a)
        return "<%s %s>%s</%s>" % (self.tag, a, escape(self.text).replace("\n", "&#10;"), self.tag)


def num(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def text(x, y, w, h, content, form=False, **kw):
    attrs = {"x": num(x), "y": num(y), "width": num(w), "height": num(h)}
    for k, v in kw.items():
        attrs[k] = v
    return Obj("text", attrs, content, form)


def cap(x, y, w, h, content, **kw):
    return text(x, y, w, h, content, form=True, **kw)


def cell(x, w, h, content, form=False, **kw):
    kw.setdefault("frame", "all")
    kw.setdefault("valign", "middle")
    return text(x, 0, w, h, content, form, **kw)


def headcell(x, w, h, content, **kw):
    return cell(x, w, h, content, form=True, align="center", bold="true", background=HEAD, **kw)


def picture(x, y, w, h, field):
    return Obj("picture", {"x": num(x), "y": num(y), "width": num(w), "height": num(h), "field": field, "mode": "fit"})


def rule(x1, y1, x2, y2, width="0.3"):
    return Obj("line", {"x1": num(x1), "y1": num(y1), "x2": num(x2), "y2": num(y2), "width": width}, form=True)


class Band:
    def __init__(self, tag, height, objs, attrs=None, children=None):
        self.tag, self.height, self.objs = tag, height, objs
        self.attrs = attrs or {}
        self.children = children or []

    def xml(self, overlay, indent="  "):
        a = {**self.attrs, "height": num(self.height)}
        head = "%s<%s %s>" % (indent, self.tag, " ".join('%s="%s"' % (k, v) for k, v in a.items()))
        lines = [head]
        for o in self.objs:
            x = o.xml(overlay)
            if x:
                lines.append(indent + "  " + x)
        for c in self.children:
            lines.append(c.xml(overlay, indent + "  "))
        lines.append("%s</%s>" % (indent, self.tag))
        return "\n".join(lines)


def report(name, comment, bands, overlay=False):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- %s -->" % comment,
           '<report name="%s" font="Noto Sans CJK SC" fontSize="8">' % name,
           '  <page size="A4" orientation="portrait" margins="12,10,12,10"/>',
           '  <variable name="aPrice" value="0"/>',
           '  <variable name="cg" value="0"/>',
           '  <variable name="xs" value="0"/>',
           '  <variable name="xj" value=""/>',
           '  <variable name="ast" value=""/>']
    for b in bands:
        out.append("")
        out.append(b.xml(overlay))
    out.append("</report>")
    with open(os.path.join(OUT, name + ".xml"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


# ---- shared blocks ------------------------------------------------------------------------------

def letterhead(title_c, title_e):
    """Company, title; 28 mm."""
    return [
        picture(0, 0, 24, 16, "frDBCompany.biaozhi"),
        text(26, 0, 160, 7, "[frDBCompany.name_c]", fontSize="13", bold="true", align="center"),
        text(26, 7, 160, 5, "[frDBCompany.name_e]", fontSize="10", bold="true", align="center"),
        text(26, 12, 160, 4, "[frDBCompany.addr_e]  TEL: [frDBCompany.tel]  FAX: [frDBCompany.fax]", align="center"),
        rule(0, 17.5, W, 17.5, "0.4"),
        cap(0, 19, W, 8, "%s %s" % (title_c, title_e), fontSize="15", bold="true", align="center"),
    ]


def parties(partner_c, partner_e, number_e="S/C NO."):
    """The partner and the contract's number, date, currency and terms; from y 28, 24 mm."""
    objs = []
    rows = [
        ("%s %s:" % (partner_e, partner_c), "[frDBContract.customer]", "%s 合同号:" % number_e, "[frDBContract.cntr_id]"),
        ("ADDRESS 地址:", "[frDBContract.customer_add]", "DATE 日期:", "[frDBContract.sdate|yyyy-MM-dd]"),
        ("TEL/FAX 电话/传真:", "[frDBContract.customer_tel] / [frDBContract.customer_fax]", "ORDER NO. 客户订单:", "[frDBContract.order_id]"),
        ("E-MAIL:", "[frDBContract.custmoer_email]", "CURRENCY 币种:", "[frDBContract.货币全称]"),
        ("TERMS 价格条款:", "[frDBContract.terms] [frDBContract.loadport]", "SIGNED AT 签约地点:", "[frDBContract.splace]"),
    ]
    y = 28
    for lc, lv, rc, rv in rows:
        objs += [cap(0, y, 30, 4.5, lc), text(30, y, 78, 4.5, lv), cap(108, y, 36, 4.5, rc), text(144, y, 42, 4.5, rv)]
        y += 4.5
    return objs


def page_header(title_e):
    return Band("pageHeader", 6, [
        cap(0, 0, 50, 5, title_e),
        text(50, 0, 70, 5, "[frDBContract.cntr_id]"),
        text(120, 0, 66, 5, "[PAGE] / [PAGES]", align="right"),
    ], {"firstPage": "false"})


def delivery_band(x=37):
    """The delivery rows of a line."""
    return Band("detailData", 5, [
        cap(x, 0, 34, 5, "DELIVERY 交货期:", valign="middle"),
        text(x + 34, 0, 30, 5, "[RMDBCntrDelivery.delivery|yyyy-MM-dd]", valign="middle"),
        text(x + 64, 0, 40, 5, "[RMDBCntrDelivery.quantity|#,0.##] [RMDBCntrDelivery.unit]", valign="middle"),
    ], {"link": "RMDBCntrDelivery", "masterFields": "id", "detailFields": "line_id"})


def totals_footer(link, amount_x, amount_w, qty_x, qty_w):
    return Band("dataFooter", 7, [
        cell(0, qty_x, 7, "TOTAL 合计:", form=True, align="right", bold="true"),
        cell(qty_x, qty_w, 7, "[SUM(%s.quantity)|#,0.##]" % link, align="center", bold="true"),
        cell(qty_x + qty_w, amount_x - qty_x - qty_w, 7, "", form=True),
        cell(amount_x, amount_w, 7, "[SUM(%s.amount)|#,0.00]" % link, align="right", bold="true", visible="xs = 1"),
    ])


def terms_summary(partner_c, partner_e, height=96):
    """Commission, net and its words, the terms and the signatures."""
    rows = [
        ("PAYMENT 付款方式:", "[frDBContract.payment]", 9),
        ("SHIPMENT 装运期:", "[frDBContract.shipment]", 4.5),
        ("LOADING PORT 装运港:", "[frDBContract.loadport]   DESTINATION 目的港: [frDBContract.destport]", 4.5),
        ("PACKING 包装:", "[frDBContract.packing]", 9),
        ("SHIPPING MARK 唛头:", "[frDBContract.mark]", 9),
        ("INSURANCE 保险:", "[frDBContract.insurance]", 9),
        ("REMARK 备注:", "[frDBContract.remark]", 9),
    ]
    objs = [
        cap(0, 1, 40, 4.5, "COMMISSION 佣金:", visible="frDBContract.comamt <> 0 and xs = 1"),
        text(40, 1, 60, 4.5, "[frDBContract.curency] [frDBContract.comamt|#,0.00]", visible="frDBContract.comamt <> 0 and xs = 1"),
        cap(0, 5.5, 40, 4.5, "NET AMOUNT 净额:", visible="xs = 1"),
        text(40, 5.5, 60, 4.5, "[frDBContract.curency] [frDBContract.totalnetamt|#,0.00]", visible="xs = 1"),
        cap(0, 10, 40, 4.5, "SAY TOTAL 大写:", visible="xs = 1"),
        text(40, 10, 146, 4.5, "[frDBContract.curency] [frDBContract.moneyword]", visible="xs = 1", stretch="true"),
        text(40, 14.5, 146, 4.5, "[frDBContract.cmoneyword]", visible="xs = 1"),
    ]
    y = 20
    for c, v, h in rows:
        objs += [cap(0, y, 40, 4.5, c), text(40, y, 146, h, v, stretch="true")]
        y += h
    y += 4
    ours, theirs = ("THE SELLER 卖方", "%s %s" % (partner_e, partner_c)) if partner_e == "THE BUYERS" else \
        ("THE BUYER 买方", "%s %s" % (partner_e, partner_c))
    objs += [
        picture(20, y, 30, 14, "frDBCompany.signature"),
        rule(0, y + 16, 80, y + 16),
        cap(0, y + 17, 80, 5, ours, align="center"),
        text(0, y + 22, 80, 5, "[frDBCompany.name_e]", align="center"),
        rule(106, y + 16, W, y + 16),
        cap(106, y + 17, 80, 5, theirs, align="center"),
        text(106, y + 22, 80, 5, "[frDBContract.customer]", align="center"),
    ]
    return Band("summary", max(height, y + 28), objs)


# ---- line layouts -----------------------------------------------------------------------------

def lines_band(columns, height, link="frDBCdetails", deliveries=True, footer=None):
    """columns: (caption, width, data text, extra kw) in order; a None text is the picture."""
    header, row = [], []
    x = 0
    for caption, width, content, kw in columns:
        header.append(headcell(x, width, 9, caption, **({"visible": kw["visible"]} if "visible" in kw else {})))
        if content is None:
            row += [cell(x, width, height, "", form=True), picture(x + 0.5, 0.5, width - 1, height - 1, link + ".photo")]
        else:
            row.append(cell(x, width, height, content, **kw))
        x += width
    assert abs(x - W) < 0.01, x
    children = [Band("columnHeader", 9, header, {"repeat": "true"})]
    if deliveries:
        children.append(delivery_band())
    if footer:
        children.append(footer)
    return Band("masterData", height, row, {"link": link}, children)


C = "frDBCdetails"
PRICE = {"align": "center", "visible": "xs = 1"}
AMOUNT = {"align": "right", "visible": "xs = 1"}

salescfm_lines = {
    1: ([("NO.\n序号", 9, "[%s.item|0]" % C, {"align": "center"}),
         ("PHOTO\n图片", 28, None, {}),
         ("ITEM NO.\n货号", 26, "[%s.gsitem]\n[%s.khitem]" % (C, C), {"align": "center"}),
         ("DESCRIPTION\n品名描述", 59, "[%s.description]\n[%s.description_c]" % (C, C), {}),
         ("QUANTITY\n数量", 22, "[%s.quantity|#,0.##]\n[%s.unit]" % (C, C), {"align": "center"}),
         ("UNIT PRICE\n单价", 20, "[%s.unitprice|#,0.00##]\n[%s.报价单位]" % (C, C), PRICE),
         ("AMOUNT\n金额", 22, "[%s.amount|#,0.00]" % C, AMOUNT)], 24, (164, 22, 122, 22)),
    2: ([("NO.\n序号", 9, "[%s.item|0]" % C, {"align": "center"}),
         ("ITEM NO.\n货号", 24, "[%s.gsitem]" % C, {"align": "center"}),
         ("CUST. ITEM\n客户货号", 22, "[%s.khitem]" % C, {"align": "center"}),
         ("DESCRIPTION\n品名描述", 55, "[%s.description]" % C, {}),
         ("PACKING\n包装", 22, "[%s.qtyctn|#,0]/CTN\n[%s.packnum|#,0] CTNS" % (C, C), {"align": "center"}),
         ("QUANTITY\n数量", 18, "[%s.quantity|#,0.##]\n[%s.unit]" % (C, C), {"align": "center"}),
         ("UNIT PRICE\n单价", 18, "[%s.unitprice|#,0.00##]" % C, PRICE),
         ("AMOUNT\n金额", 18, "[%s.amount|#,0.00]" % C, AMOUNT)], 12, (168, 18, 132, 18)),
    3: ([("NO.\n序号", 9, "[%s.item|0]" % C, {"align": "center"}),
         ("ITEM NO.\n货号", 24, "[%s.gsitem]" % C, {"align": "center"}),
         ("DESCRIPTION\n英文品名", 45, "[%s.description]" % C, {}),
         ("中文品名\nCHINESE", 30, "[%s.description_c]" % C, {}),
         ("H.S. CODE\n商品编码", 20, "[%s.hscode]" % C, {"align": "center"}),
         ("QUANTITY\n数量", 20, "[%s.quantity|#,0.##] [%s.unit]" % (C, C), {"align": "center"}),
         ("UNIT PRICE\n单价", 18, "[%s.unitprice|#,0.00##]" % C, PRICE),
         ("AMOUNT\n金额", 20, "[%s.amount|#,0.00]" % C, AMOUNT)], 12, (166, 20, 128, 20)),
    4: ([("NO.\n序号", 9, "[%s.item|0]" % C, {"align": "center"}),
         ("PHOTO\n图片", 24, None, {}),
         ("ITEM NO.\n货号", 24, "[%s.gsitem]" % C, {"align": "center"}),
         ("DESCRIPTION\n品名描述", 51, "[%s.description]\n[%s.description_c]" % (C, C), {}),
         ("QUANTITY\n数量", 20, "[%s.quantity|#,0.##]\n[%s.unit]" % (C, C), {"align": "center"}),
         ("PRICE\n单价", 18, "[%s.unitprice|#,0.00##]" % C, PRICE),
         ("NET PRICE\n折后单价", 18, "[%s.discountprice|#,0.00##]" % C, PRICE),
         ("AMOUNT\n金额", 22, "[%s.amount|#,0.00]" % C, AMOUNT)], 20, (164, 22, 108, 20)),
}


def contract_report(name, comment, title_c, title_e, partner_c, partner_e, number_e, columns, height, sums, overlay=False,
                    link=C, deliveries=True):
    amount_x, amount_w, qty_x, qty_w = sums
    columns = [(c, w, t.replace(C + ".", link + ".") if t else t, kw) for c, w, t, kw in columns]
    bands = [
        Band("reportTitle", 52, letterhead(title_c, title_e) + parties(partner_c, partner_e, number_e)),
        page_header(title_e),
        lines_band(columns, height, link, deliveries, totals_footer(link, amount_x, amount_w, qty_x, qty_w)),
        terms_summary(partner_c, partner_e),
    ]
    report(name, comment, bands, overlay)


for n, (cols, height, sums) in salescfm_lines.items():
    for overlay in (False, True):
        contract_report("salescfm%d%s" % (n, "a" if overlay else ""),
                        "销售确认书 SALES CONFIRMATION，格式%s（%s）。" % ("一二三四"[n - 1], "套打：只打印数据，位置与全打相同" if overlay else "全打"),
                        "销售确认书", "SALES CONFIRMATION", "买方", "THE BUYERS", "S/C NO.", cols, height, sums, overlay)

# Import contracts: the partner sells to the company.
contract_report("contract1", "进口合同 PURCHASE CONTRACT，格式一。", "进口合同", "PURCHASE CONTRACT", "卖方", "THE SELLERS",
                "CONTRACT NO.", *salescfm_lines[1])
contract_report("contractgs2", "进口合同 PURCHASE CONTRACT，格式二（无图片）。", "进口合同", "PURCHASE CONTRACT", "卖方", "THE SELLERS",
                "CONTRACT NO.", *salescfm_lines[2])

# Proforma invoices: the lines with their latest delivery date.
P = "RMDBProforma"
proforma_lines = ([("NO.\n序号", 9, "[%s.item|0]" % P, {"align": "center"}),
                   ("ITEM NO.\n货号", 26, "[%s.gsitem]" % P, {"align": "center"}),
                   ("DESCRIPTION\n品名描述", 63, "[%s.description]\n[%s.description_c]" % (P, P), {}),
                   ("DELIVERY\n交货期", 22, "[%s.delivery|yyyy-MM-dd]" % P, {"align": "center"}),
                   ("QUANTITY\n数量", 22, "[%s.quantity|#,0.##] [%s.unit]" % (P, P), {"align": "center"}),
                   ("UNIT PRICE\n单价", 22, "[%s.unitprice|#,0.00##]" % P, PRICE),
                   ("AMOUNT\n金额", 22, "[%s.amount|#,0.00]" % P, AMOUNT)], 12, (164, 22, 120, 22))
contract_report("proforma1", "形式发票 PROFORMA INVOICE，格式一。", "形式发票", "PROFORMA INVOICE", "买方", "THE BUYERS",
                "INVOICE NO.", *proforma_lines, link=P, deliveries=False)
proformags2_lines = ([("NO.\n序号", 9, "[%s.item|0]" % C, {"align": "center"}),
                      ("PHOTO\n图片", 26, None, {}),
                      ("ITEM NO.\n货号", 24, "[%s.gsitem]\n[%s.khitem]" % (C, C), {"align": "center"}),
                      ("DESCRIPTION\n品名描述", 61, "[%s.description]\n[%s.description_c]" % (C, C), {}),
                      ("QUANTITY\n数量", 22, "[%s.quantity|#,0.##]\n[%s.unit]" % (C, C), {"align": "center"}),
                      ("UNIT PRICE\n单价", 22, "[%s.unitprice|#,0.00##]\n[%s.报价单位]" % (C, C), PRICE),
                      ("AMOUNT\n金额", 22, "[%s.amount|#,0.00]" % C, AMOUNT)], 22, (164, 22, 120, 22))
contract_report("proformags2", "形式发票 PROFORMA INVOICE，格式二（带图片和交货期）。", "形式发票", "PROFORMA INVOICE", "买方",
                "THE BUYERS", "INVOICE NO.", *proformags2_lines)


# ---- production requirements ------------------------------------------------------------------

def size_row(link, caption_field, value, total=None, bold=False):
    objs = [cell(0, 40, 5, caption_field, bold="true" if bold else "false")]
    x = 40
    for s in range(1, 13):
        objs.append(cell(x, 10, 5, value % {"n": s}, align="center"))
        x += 10
    objs.append(cell(x, W - x, 5, total or "", align="right"))
    return objs


O = "frDBOurOrderDetails"
requirements = [
    text(0, 0, W, 5, "[%s.item|0]. ITEM NO. 货号: [%s.gsitem]   CUST. ITEM 客户货号: [%s.客户货号]   ORDER 订单: [%s.order_id]" % (O, O, O, O),
         bold="true", background=HEAD),
    text(0, 5, 124, 4.5, "[%s.英文品名描述]  [%s.description_c]" % (O, O), stretch="true"),
    text(124, 5, 62, 4.5, "QTY 数量: [%s.quantity|#,0.##]  COLOR 颜色: [%s.color] [%s.中文颜色]" % (O, O, O)),
    text(0, 10, 93, 4.5, "MATERIAL 面料: [%s.material]" % O, stretch="true"),
    text(93, 10, 93, 4.5, "ACCESSORIES 辅料: [%s.auxmaterial]" % O, stretch="true"),
    text(0, 14.5, 62, 4.5, "SAMPLE 小样: [%s.sampling1]" % O, stretch="true"),
    text(62, 14.5, 62, 4.5, "PP SAMPLE 大样: [%s.sampling2]" % O, stretch="true"),
    text(124, 14.5, 62, 4.5, "SHIPPING SAMPLE 船样: [%s.sampling3]" % O, stretch="true"),
    text(0, 19, W, 4.5, "PACKING 包装要求: [%s.packing]" % O, stretch="true"),
    text(0, 23.5, 93, 4.5, "MAIN MARK 正唛: [%s.shipmark]" % O, stretch="true"),
    text(93, 23.5, 93, 4.5, "SIDE MARK 侧唛: [%s.sidemark]" % O, stretch="true"),
    text(0, 28, 62, 4.5, "WASH LABEL 洗水唛: [%s.washmark]" % O),
    text(62, 28, 62, 4.5, "HANG TAG 吊牌: [%s.brand]" % O),
    text(124, 28, 62, 4.5, "LABEL 标签: [%s.alabel]" % O),
    text(0, 32.5, W, 4.5, "REQUIREMENTS 其他要求: [%s.require]" % O, stretch="true"),
    picture(0, 37.5, 36, 17, O + ".photo"),
    picture(37.5, 37.5, 36, 17, O + ".图片二"),
    picture(75, 37.5, 36, 17, O + ".图片三"),
    picture(112.5, 37.5, 36, 17, O + ".图片四"),
    picture(150, 37.5, 36, 17, O + ".图片五"),
]
sizes = Band("detailData", 5, size_row("RMDBSizeSet", "SIZE 尺码 [RMDBSizeSet.sizename1]", "[RMDBSizeSet.S%(n)d]", "TOTAL 小计", True),
             {"link": "RMDBSizeSet", "masterFields": "id", "detailFields": "line_id"})
assorts = Band("detailData", 5, size_row("RMDBReportAssort", "[RMDBReportAssort.colorno]", "[RMDBReportAssort.S%(n)d]",
                                         "[RMDBReportAssort.subttl|#,0]"),
               {"link": "RMDBReportAssort", "masterFields": "line_id,astname", "detailFields": "id,astname"})
plans = Band("detailData", 5, [text(0, 0, W, 5, "ASSORTMENT 配码方案: [RMDBAstplan.astname]   QTY 数量: [RMDBAstplan.quantity|#,0]",
                                    bold="true")],
             {"link": "RMDBAstplan", "masterFields": "id", "detailFields": "line_id"}, [assorts])
colour_sums = Band("detailData", 5, size_row("RMDBAstSum", "TOTAL 合计 [RMDBAstSum.colorno]", "[RMDBAstSum.s%(n)d]", bold=True),
                   {"link": "RMDBAstSum", "masterFields": "id", "detailFields": "id"})
report("orderdetails1_e", "生产要求 PRODUCTION REQUIREMENTS：每个商品的制作要求、尺码、配码方案、配码明细和颜色合计。", [
    Band("reportTitle", 52, letterhead("制作要求", "PRODUCTION REQUIREMENTS") + parties("客户", "CUSTOMER")),
    page_header("PRODUCTION REQUIREMENTS"),
    Band("masterData", 56, requirements, {"link": O}, [sizes, plans, colour_sums]),
    Band("summary", 30, [
        text(0, 2, W, 4.5, "PACKING 包装: [frDBContract.packing]", stretch="true"),
        text(0, 6.5, W, 4.5, "REMARK 备注: [frDBContract.remark]", stretch="true"),
        rule(106, 24, W, 24),
        text(106, 25, 80, 5, "[frDBCompany.name_c]", align="center"),
    ]),
])


# ---- purchase side ------------------------------------------------------------------------------
# Contracts with a factory (purchase, processing) or a buyer at home (sales), in Chinese. The
# prices follow the person's purchase flag (cg) on purchase and processing contracts and the
# sales flag (xs) on sales contracts; the print hub leaves them out of the data as well.

def domestic_parties(partner):
    """The partner, our company and the contract's number, date and place; from y 28, 20 mm."""
    rows = [
        ("%s:" % partner, "[frDBContract.customer]", "合同编号:", "[frDBContract.cntr_id]"),
        ("地址:", "[frDBContract.customer_add]", "签约日期:", "[frDBContract.sdate|yyyy-MM-dd]"),
        ("电话/传真:", "[frDBContract.customer_tel] / [frDBContract.customer_fax]", "签约地点:", "[frDBContract.splace]"),
        ("需方:" if partner == "供方" else "供方:", "[frDBCompany.name_c]", "交货日期:", "[frDBContract.delivery|yyyy-MM-dd]"),
    ]
    objs, y = [], 28
    for lc, lv, rc, rv in rows:
        objs += [cap(0, y, 22, 4.5, lc), text(22, y, 86, 4.5, lv), cap(108, y, 24, 4.5, rc), text(132, y, 54, 4.5, rv)]
        y += 4.5
    return objs


def domestic_footer(link, flag, amount_x, amount_w, qty_x, qty_w):
    return Band("dataFooter", 7, [
        cell(0, qty_x, 7, "合计:", form=True, align="right", bold="true"),
        cell(qty_x, qty_w, 7, "[SUM(%s.quantity)|#,0.##]" % link, align="center", bold="true"),
        cell(qty_x + qty_w, amount_x - qty_x - qty_w, 7, "", form=True),
        cell(amount_x, amount_w, 7, "[SUM(%s.amount)|#,0.00]" % link, align="right", bold="true", visible="%s = 1" % flag),
    ])


def domestic_terms(partner, flag, materials=False):
    """The amount in words, the clauses, the processing materials, the signatures."""
    objs = [
        cap(0, 1, 30, 4.5, "合计金额(大写):", visible="%s = 1" % flag),
        text(30, 1, 156, 4.5, "[frDBContract.cmoneyword]", visible="%s = 1" % flag),
    ]
    rows = [("质量要求:", "[frDBContract.quality]", 4.5), ("验收标准:", "[frDBContract.inspect]", 4.5),
            ("包装要求:", "[frDBContract.packing]", 4.5), ("交货时间:", "[frDBContract.shipment]", 4.5),
            ("结算方式:", "[frDBContract.payment]", 4.5), ("唛头:", "[frDBContract.mark]", 9),
            ("其他条款:", "[frDBContract.remark]", 9)]
    y = 6.5
    for c, v, h in rows:
        objs += [cap(0, y, 30, 4.5, c), text(30, y, 156, h, v, stretch="true")]
        y += h
    y += 4
    ours, theirs = ("需方(盖章)", "供方(盖章)") if partner == "供方" else ("供方(盖章)", "需方(盖章)")
    objs += [
        cap(0, y, 80, 5, ours), text(0, y + 5, 80, 5, "[frDBCompany.name_c]"),
        picture(20, y + 10, 30, 14, "frDBCompany.signature"),
        rule(0, y + 26, 80, y + 26), cap(0, y + 27, 80, 5, "代表签字:"),
        cap(106, y, 80, 5, theirs), text(106, y + 5, 80, 5, "[frDBContract.customer]"),
        rule(106, y + 26, W, y + 26), cap(106, y + 27, 80, 5, "代表签字:"),
    ]
    return Band("summary", y + 33, objs)


def materials_band():
    """The processing contract's materials (jiagong), after the lines."""
    J = "frDBJiagong"
    cols = [("料件名称", 50, "[%s.commodity]" % J, {}), ("规格描述", 56, "[%s.description]" % J, {}),
            ("数量", 24, "[%s.quantity|#,0.##]" % J, {"align": "center"}), ("单位", 16, "[%s.unit]" % J, {"align": "center"}),
            ("单价", 20, "[%s.unitprice|#,0.00##]" % J, {"align": "center", "visible": "cg = 1"}),
            ("备注", 20, "[%s.remark]" % J, {})]
    header, row, x = [], [], 0
    for caption, width, content, kw in cols:
        header.append(headcell(x, width, 6, caption))
        row.append(cell(x, width, 6, content, **kw))
        x += width
    assert abs(x - W) < 0.01, x
    return Band("masterData", 6, row, {"link": J}, [Band("columnHeader", 6, header, {"repeat": "true"})])


def domestic_report(name, comment, title, partner, flag, columns, height, sums, overlay=False, materials=False):
    amount_x, amount_w, qty_x, qty_w = sums
    bands = [
        Band("reportTitle", 48, letterhead(title, "") + domestic_parties(partner)),
        page_header(title),
        lines_band(columns, height, C, True, domestic_footer(C, flag, amount_x, amount_w, qty_x, qty_w)),
    ]
    if materials:
        bands.append(materials_band())
    bands.append(domestic_terms(partner, flag, materials))
    report(name, comment, bands, overlay)


def priced(flag):
    return {"align": "center", "visible": "%s = 1" % flag}, {"align": "right", "visible": "%s = 1" % flag}


def domestic_lines(flag):
    price, amount = priced(flag)
    return {
        1: ([("序号", 9, "[%s.item|0]" % C, {"align": "center"}),
             ("图片", 28, None, {}),
             ("货号", 26, "[%s.gsitem]\n[%s.gcitem]" % (C, C), {"align": "center"}),
             ("品名及规格", 59, "[%s.commodity_c]\n[%s.description_c]" % (C, C), {}),
             ("数量", 22, "[%s.quantity|#,0.##]\n[%s.中文单位]" % (C, C), {"align": "center"}),
             ("单价", 20, "[%s.unitprice|#,0.00##]" % C, price),
             ("金额", 22, "[%s.amount|#,0.00]" % C, amount)], 24, (164, 22, 122, 22)),
        2: ([("序号", 9, "[%s.item|0]" % C, {"align": "center"}),
             ("货号", 24, "[%s.gsitem]" % C, {"align": "center"}),
             ("工厂货号", 22, "[%s.gcitem]" % C, {"align": "center"}),
             ("品名及规格", 55, "[%s.commodity_c] [%s.description_c]" % (C, C), {}),
             ("包装", 22, "[%s.qtyctn|#,0]/箱\n[%s.packnum|#,0] 箱" % (C, C), {"align": "center"}),
             ("数量", 18, "[%s.quantity|#,0.##]\n[%s.中文单位]" % (C, C), {"align": "center"}),
             ("单价", 18, "[%s.unitprice|#,0.00##]" % C, price),
             ("金额", 18, "[%s.amount|#,0.00]" % C, amount)], 12, (168, 18, 132, 18)),
        3: ([("序号", 9, "[%s.item|0]" % C, {"align": "center"}),
             ("货号", 24, "[%s.gsitem]" % C, {"align": "center"}),
             ("中文品名", 40, "[%s.commodity_c]" % C, {}),
             ("规格描述", 35, "[%s.description_c]" % C, {}),
             ("材料", 20, "[%s.material]" % C, {"align": "center"}),
             ("数量", 20, "[%s.quantity|#,0.##] [%s.中文单位]" % (C, C), {"align": "center"}),
             ("单价", 18, "[%s.unitprice|#,0.00##]" % C, price),
             ("金额", 20, "[%s.amount|#,0.00]" % C, amount)], 12, (166, 20, 128, 20)),
        4: ([("序号", 9, "[%s.item|0]" % C, {"align": "center"}),
             ("图片", 24, None, {}),
             ("货号", 24, "[%s.gsitem]\n[%s.gcitem]" % (C, C), {"align": "center"}),
             ("品名及规格", 43, "[%s.commodity_c]\n[%s.description_c]" % (C, C), {}),
             ("外箱尺寸(CM)", 24, "[%s.length|0.#]×[%s.width|0.#]×[%s.height|0.#]\n[%s.qtyctn|#,0]/箱" % (C, C, C, C),
              {"align": "center"}),
             ("数量", 20, "[%s.quantity|#,0.##]\n[%s.中文单位]" % (C, C), {"align": "center"}),
             ("单价", 20, "[%s.unitprice|#,0.00##]" % C, price),
             ("金额", 22, "[%s.amount|#,0.00]" % C, amount)], 20, (164, 22, 120, 20)),
    }


purchase_lines = domestic_lines("cg")
for n, (cols, height, sums) in purchase_lines.items():
    for overlay in (False, True):
        domestic_report("purchase%d%s" % (n, "a" if overlay else ""),
                        "购货合同，格式%s（%s）。" % ("一二三四"[n - 1], "套打：只打印数据，位置与全打相同" if overlay else "全打"),
                        "购货合同", "供方", "cg", cols, height, sums, overlay)
sales_lines = domestic_lines("xs")
domestic_report("sales", "销售合同，格式一。", "销售合同", "需方", "xs", *sales_lines[1])
domestic_report("salesgs2", "销售合同，格式二（无图片）。", "销售合同", "需方", "xs", *sales_lines[2])
domestic_report("jiagong", "委托加工合同：加工的商品和进口料件。", "委托加工合同", "供方", "cg", *purchase_lines[2], materials=True)

# The technical standard of each line of a contract.
report("standard", "技术标准：合同每个商品的技术标准。", [
    Band("reportTitle", 48, letterhead("技术标准", "") + domestic_parties("供方")),
    page_header("技术标准"),
    Band("masterData", 10, [
        text(0, 0, W, 5, "[%s.item|0]. 货号: [%s.gsitem]   工厂货号: [%s.gcitem]   [%s.commodity_c]" % (C, C, C, C),
             bold="true", background=HEAD),
        text(0, 5, W, 5, "[%s.standard]" % C, stretch="true"),
    ], {"link": C}),
])

report("orderdetails1", "制作要求：每个商品的制作要求、尺码、配码方案、配码明细和颜色合计。", [
    Band("reportTitle", 48, letterhead("制作要求", "") + domestic_parties("供方")),
    page_header("制作要求"),
    Band("masterData", 56, requirements, {"link": O}, [sizes, plans, colour_sums]),
    Band("summary", 30, [
        text(0, 2, W, 4.5, "包装要求: [frDBContract.packing]", stretch="true"),
        text(0, 6.5, W, 4.5, "其他条款: [frDBContract.remark]", stretch="true"),
        rule(106, 24, W, 24),
        text(106, 25, 80, 5, "[frDBCompany.name_c]", align="center"),
    ]),
])

# ---- agreement ------------------------------------------------------------------------------------
A = "frDBAgreement"
report("agreement", "代理协议 AGENCY AGREEMENT：协议的正文取自协议文本。", [
    Band("reportTitle", 50, letterhead("协议书", "AGREEMENT") + [
        text(0, 28, W, 6, "[%s.topic]" % A, fontSize="11", bold="true", align="center"),
        cap(0, 35, 30, 4.5, "协议编号 NO.:"), text(30, 35, 70, 4.5, "[%s.cntr_id]" % A),
        cap(110, 35, 30, 4.5, "日期 DATE:"), text(140, 35, 46, 4.5, "[%s.sdate|yyyy-MM-dd]" % A),
        cap(0, 39.5, 30, 4.5, "甲方 PARTY A:"), text(30, 39.5, 156, 4.5, "[frDBCompany.name_c]  [frDBCompany.name_e]"),
        cap(0, 44, 30, 4.5, "乙方 PARTY B:"), text(30, 44, 156, 4.5, "[%s.customer]  [%s.custaddr]" % (A, A)),
    ]),
    Band("masterData", 10, [Obj("richText", {"x": "0", "y": "0", "width": str(W), "height": "10", "field": "RMDBFaxImage.rtf",
                                             "stretch": "true"})], {"link": "RMDBFaxImage"}),
    Band("summary", 34, [
        text(0, 4, 80, 5, "甲方 PARTY A（签章）"), picture(20, 10, 30, 14, "frDBCompany.signature"),
        rule(0, 26, 80, 26), text(0, 27, 80, 5, "[frDBCompany.name_c]", align="center"),
        text(106, 4, 80, 5, "乙方 PARTY B（签章）"), rule(106, 26, W, 26),
        text(106, 27, 80, 5, "[%s.customer]" % A, align="center"),
    ]),
])
