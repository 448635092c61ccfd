#!/usr/bin/env python3
"""Writes the official-form layouts of the shipping documents into templates/report/.

Each form is described once: its boxes (caption and value at a position in millimetres on
A4), its table of rows and its closing boxes. The full layout prints the frames, captions and
values; the overlay layout (for pre-printed forms) the same values at the same positions,
nothing else. The files it writes are ordinary templates: they may be changed in the
designer afterwards, and this program only makes the first version.

    python3 tools/formlayouts/make_form_layouts.py
"""
import os
from xml.sax.saxutils import escape

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'templates', 'report')

D, C, T, M, I = 'DataSource1', 'frDBCompany', 'frDBTotal', 'frDBMidName', 'frDBDocument'


def f(link, field, fmt=None):
    return '[%s.%s%s]' % (link, field, '|' + fmt if fmt else '')


def num(link, field, fmt='#,0.##'):
    return f(link, field, fmt)


DATE = 'yyyy-MM-dd'
EXPORTER = f(C, 'name_e') + '\n' + f(C, 'addr_e')
ROUTE = 'FROM ' + f(D, 'loadport') + ' TO ' + f(D, 'destport') + ' BY ' + f(D, 'transManner')


class Box:
    """A framed box with a caption; `value` printed inside (both layouts)."""

    def __init__(self, x, y, w, h, caption, value='', size=8, align='left', bold=False, visible=None, frame=True):
        self.x, self.y, self.w, self.h = x, y, w, h
        self.caption, self.value, self.size, self.align, self.bold = caption, value, size, align, bold
        self.visible, self.frame = visible, frame


class Label:
    """Text printed only in the full layout (titles, declarations)."""

    def __init__(self, x, y, w, h, text, size=8, align='left', bold=False):
        self.x, self.y, self.w, self.h, self.text, self.size, self.align, self.bold = x, y, w, h, text, size, align, bold


class Value:
    """A value without a box (both layouts)."""

    def __init__(self, x, y, w, h, text, size=8, align='left', bold=False, visible=None):
        self.x, self.y, self.w, self.h, self.text, self.size, self.align, self.bold = x, y, w, h, text, size, align, bold
        self.visible = visible


class Col:
    def __init__(self, w, caption, value, align='left', stretch=False, visible=None, total=None):
        self.w, self.caption, self.value, self.align, self.stretch, self.visible, self.total = \
            w, caption, value, align, stretch, visible, total


class Form:
    def __init__(self, name, overlay, title, head, head_height, link=None, cols=(), row=7, tail=(), tail_height=0,
                 comment=''):
        self.name, self.overlay, self.title, self.head, self.head_height = name, overlay, title, head, head_height
        self.link, self.cols, self.row, self.tail, self.tail_height = link, cols, row, tail, tail_height
        self.comment = comment


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None or v is False:
            continue
        if v is True:
            v = 'true'
        if isinstance(v, float):
            v = ('%.2f' % v).rstrip('0').rstrip('.')
        out.append('%s="%s"' % (k, escape(str(v), {'"': '&quot;'})))
    return ' '.join(out)


def text(x, y, w, h, content, size=None, align=None, bold=False, frame=None, visible=None, stretch=False, valign=None):
    return '<text %s>%s</text>' % (attrs(x=x, y=y, width=w, height=h, fontSize=size, bold=bold,
                                         align=None if align == 'left' else align, valign=valign,
                                         frame=frame, visible=visible, stretch=stretch), escape(content))


def objects(items, full):
    out = []
    for it in items:
        if isinstance(it, Box):
            if full and it.frame:
                out.append('<rect %s/>' % attrs(x=it.x, y=it.y, width=it.w, height=it.h, lineWidth=0.2))
            if full and it.caption:
                out.append(text(it.x + 1, it.y + 0.5, it.w - 2, 3.5, it.caption, size=6))
            if it.value:
                top = 4.2 if it.caption else 1
                out.append(text(it.x + 1, it.y + top, it.w - 2, it.h - top - 0.3, it.value, size=it.size,
                                align=it.align, bold=it.bold, visible=it.visible))
        elif isinstance(it, Label):
            if full:
                out.append(text(it.x, it.y, it.w, it.h, it.text, size=it.size, align=it.align, bold=it.bold))
        elif isinstance(it, Value):
            out.append(text(it.x, it.y, it.w, it.h, it.text, size=it.size, align=it.align, bold=it.bold,
                            visible=it.visible))
    return out


def render(form, full):
    kind = '全打' if full else '套打：只打印数值，位置与全打相同'
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- %s（%s；A4，位置以毫米计）。%s -->' % (form.title, kind, form.comment),
             '<report name="%s" font="Noto Sans CJK SC" fontSize="8">' % (form.name if full else form.overlay),
             '  <page size="A4" orientation="portrait" margins="0,10,0,12"/>',
             '  <variable name="xs" value="1"/>']

    def band(tag, height, items, extra=''):
        lines.append('  <%s height="%s"%s>' % (tag, height, extra))
        for o in items:
            lines.append('    ' + o)
        lines.append('  </%s>' % tag)

    band('reportTitle', form.head_height, objects(form.head, full))
    if form.link:
        lines.append('  <masterData link="%s" height="%s">' % (form.link, form.row))
        # The column captions take the same room in both layouts.
        lines.append('    <columnHeader height="10">')
        if full:
            x = 10
            for c in form.cols:
                lines.append('      ' + text(x, 0, c.w, 10, c.caption, size=6.5, align='center', bold=True, frame='all',
                                             valign='middle', visible=c.visible))
                x += c.w
        lines.append('    </columnHeader>')
        x = 10
        for c in form.cols:
            lines.append('    ' + text(x, 0, c.w, form.row, c.value, size=7.5, align=c.align, frame='lr' if full else None,
                                       visible=c.visible, stretch=c.stretch))
            x += c.w
        lines.append('    <dataFooter height="7">')
        x = 10
        for i, c in enumerate(form.cols):
            if full:
                label = ('TOTAL 合计' if c.w >= 20 else '合计') if i == 0 else ''
                lines.append('      ' + text(x, 0, c.w, 7, label, size=7, bold=True, frame='t'))
            if c.total:
                lines.append('      ' + text(x, 1, c.w, 5.5, c.total, size=7.5, align=c.align, bold=True, visible=c.visible))
            x += c.w
        lines.append('    </dataFooter>')
        lines.append('  </masterData>')
    if form.tail:
        band('summary', form.tail_height, objects(form.tail, full))
    lines.append('</report>')
    return '\n'.join(lines) + '\n'


def title(cn, en, y=0):
    out = []
    if cn:
        out.append(Label(10, y, 190, 7, cn, size=13, align='center', bold=True))
        y += 7
    if en:
        out.append(Label(10, y, 190, 5.5, en, size=10, align='center', bold=True))
    return out


def sign(y, who=f(C, 'name_c'), date=f(D, 'invoiceDate', DATE), caption='申请单位（盖章）', en=None):
    out = [Box(110, y, 90, 22, caption + (' ' + en if en else ''), who + '\n\n' + date, size=8)]
    return out


FORMS = []

# ---- 报关单 -------------------------------------------------------------------------------
head = title('中华人民共和国海关出口货物报关单', '') + [
    Value(10, 8, 95, 5, '预录入编号：' + f(D, 'fileno')),
    Value(105, 8, 95, 5, '报关单号：' + f(D, 'process'), align='right'),
    Box(10, 14, 63, 10, '出口口岸', f(D, '出口海关')),
    Box(73, 14, 63, 10, '合同协议号', f(D, 'cntr_id')),
    Box(136, 14, 64, 10, '出口日期', f(D, 'shipment', DATE)),
    Box(10, 24, 63, 10, '经营单位', f(C, 'name_c') + ' ' + f(C, 'customcode'), size=7),
    Box(73, 24, 63, 10, '运输方式', f(D, 'transManner')),
    Box(136, 24, 64, 10, '运输工具名称', f(D, 'vessel') + ' ' + f(D, 'voyage')),
    Box(10, 34, 63, 10, '发货单位', f(C, 'name_c'), size=7),
    Box(73, 34, 63, 10, '贸易方式', f(D, 'tradeManner')),
    Box(136, 34, 64, 10, '提运单号', f(D, 'blno')),
    Box(10, 44, 63, 10, '许可证号', f(D, 'licence')),
    Box(73, 44, 63, 10, '运抵国（地区）', f(D, 'destCountry')),
    Box(136, 44, 64, 10, '指运港', f(D, 'destport')),
    Box(10, 54, 63, 10, '核销单号', f(D, 'checkout')),
    Box(73, 54, 63, 10, '成交方式', f(D, 'term')),
    Box(136, 54, 32, 10, '运费', num(D, 'freight', '#,0.00')),
    Box(168, 54, 32, 10, '保费', num(D, 'premium', '#,0.00')),
    Box(10, 64, 38, 10, '件数', num(D, 'totalpackage', '#,0')),
    Box(48, 64, 25, 10, '包装种类', f(D, 'package')),
    Box(73, 64, 63, 10, '毛重（公斤）', num(D, 'totalgrs')),
    Box(136, 64, 64, 10, '净重（公斤）', num(D, 'totalnet')),
    Box(10, 74, 126, 10, '集装箱号', f(D, 'containerno'), size=7),
    Box(136, 74, 64, 10, '随附单据', f(D, 'invoice_id')),
    Box(10, 84, 190, 20, '标记唛码及备注', f(D, 'shipmark'), size=7),
]
cols = [Col(12, '项号', num(T, 'item1', '0'), 'center'),
        Col(22, '商品编号', f(T, 'hscode1')),
        Col(62, '商品名称、规格型号', f(T, 'description2') + ' ' + f(T, '英文报关品名'), stretch=True),
        Col(30, '数量及单位', num(T, '报关数量') + ' ' + f(T, '中文单位'), 'right', total='[SUM(frDBTotal.报关数量)|#,0.##]'),
        Col(20, '最终目的国', f(D, 'destCountry'), 'center'),
        Col(20, '单价', num(T, '报关单价', '#,0.00##'), 'right', visible='xs = 1'),
        Col(24, '总价 ' + f(D, 'curency'), num(T, '报关金额', '#,0.00'), 'right', visible='xs = 1',
            total='[SUM(frDBTotal.报关金额)|#,0.00]')]
tail = [Box(10, 2, 100, 22, '录入员　　录入单位　　兹声明以上申报无讹并承担法律责任',
            '申报单位：' + f(C, 'name_c') + '\n海关注册编码：' + f(C, 'customcode'), size=7),
        Box(110, 2, 90, 22, '海关审单批注及放行日期（签章）', ''),
        Box(10, 24, 100, 10, '报关员　　填制日期', f(D, 'idno') + '　' + f(D, 'invoiceDate', DATE)),
        Box(110, 24, 90, 10, '单位地址　电话', f(C, 'addr_c') + '　' + f(C, 'tel'), size=7)]
FORMS.append(Form('custom1', 'custom', '出口货物报关单', head, 106, T, cols, 8, tail, 36,
                  '表体为报关汇总 frDBTotal（按单证的报关汇总方式）。'))

# ---- 报关单委托书 ---------------------------------------------------------------------------
head = title('代理报关委托书', 'CUSTOMS BROKERAGE AUTHORIZATION') + [
    Value(10, 14, 190, 5, '编号：' + f(D, 'invoice_id'), align='right'),
    Label(10, 20, 190, 16, '我单位现委托贵公司代理下列出口货物的报关等通关事宜，并保证所提供的情况真实、完整，单货相符；'
                           '否则，愿承担相关法律责任。', size=9),
    Box(10, 38, 95, 12, '委托方', f(C, 'name_c'), size=8),
    Box(105, 38, 95, 12, '被委托方', f(D, '货运代理')),
    Box(10, 50, 95, 10, '委托方海关注册编码', f(C, 'customcode')),
    Box(105, 50, 95, 10, '主要货物名称', f(D, 'commodity')),
    Box(10, 60, 95, 10, 'HS编码', f(D, 'hscode')),
    Box(105, 60, 95, 10, '货物总价', f(D, 'curency') + ' ' + num(D, 'totalamt', '#,0.00')),
    Box(10, 70, 95, 10, '出口日期', f(D, 'shipment', DATE)),
    Box(105, 70, 95, 10, '提单号', f(D, 'blno')),
    Box(10, 80, 95, 10, '贸易方式', f(D, 'tradeManner')),
    Box(105, 80, 95, 10, '货源地', f(D, 'goodsOrigin')),
    Box(10, 90, 95, 10, '件数及包装', num(D, 'totalpackage', '#,0') + ' ' + f(D, 'package')),
    Box(105, 90, 95, 10, '毛重（公斤）', num(D, 'totalgrs')),
    Box(10, 100, 190, 20, '其他要求', f(D, 'remark'), size=8),
] + sign(124, caption='委托方（盖章）', date=f(D, 'cmonth')) + [
    Box(10, 124, 95, 22, '经办人　电话', f(D, 'salesman') + '\n' + f(D, 'tel')),
]
FORMS.append(Form('trust', 'trusta', '代理报关委托书', head, 150))

# ---- 一般原产地证 ----------------------------------------------------------------------------
def origin_head(title_en, sub, ref_caption, ref, reg):
    return [
        Box(10, 0, 100, 24, '1. Exporter', EXPORTER, size=7.5),
        Box(110, 0, 90, 12, ref_caption, ref + '\n' + reg, size=8),
        Label(110, 13, 90, 11, title_en + '\n' + sub, size=8, align='center', bold=True),
        Box(10, 24, 100, 22, '2. Consignee', f(D, 'orgConsigneer'), size=7.5),
        Box(110, 24, 90, 34, '5. For certifying authority use only', ''),
        Box(10, 46, 100, 18, '3. Means of transport and route', ROUTE + '\n' + f(D, 'transRoute'), size=7.5),
        Box(10, 64, 100, 10, '4. Country / region of destination', f(D, 'destCountry')),
        Box(110, 58, 90, 16, 'Invoice No. and date', f(D, 'invoice_id') + '\n' + f(D, 'cmonth')),
    ]


head = origin_head('CERTIFICATE OF ORIGIN', 'OF THE PEOPLE\'S REPUBLIC OF CHINA', 'Certificate No.',
                   f(D, 'originNo'), '注册号 ' + f(C, 'origincode'))
cols = [Col(14, '6. Item', num(T, 'item1', '0'), 'center'),
        Col(90, '7. Number and kind of packages; description of goods', f(T, 'packword1'), stretch=True),
        Col(26, '8. H.S. Code', f(T, 'hscode1')),
        Col(30, '9. Quantity', num(T, 'quantity1') + ' ' + f(T, 'unit1'), 'right'),
        Col(30, '10. Gross weight', num(T, 'gross1') + ' ' + f(D, 'wtunit'), 'right')]
tail = [Box(10, 2, 190, 22, 'Marks and numbers', f(D, 'shipmark'), size=7),
        Box(10, 24, 100, 30, '11. Declaration by the exporter',
            f(C, 'name_e') + '\n' + f(D, 'cMonth2'), size=7.5),
        Label(11, 32, 98, 10, 'The undersigned hereby declares that the above details and statements are correct, that all '
                              'the goods were produced in China.', size=6),
        Box(110, 24, 90, 30, '12. Certification', f(D, 'cMonth2'), size=7.5),
        Label(111, 32, 88, 8, 'It is hereby certified that the declaration by the exporter is correct.', size=6)]
FORMS.append(Form('origin1', 'origin', '一般原产地证明书 CERTIFICATE OF ORIGIN', head, 76, T, cols, 8, tail, 56))

# ---- FORM A ------------------------------------------------------------------------------
head = origin_head('GENERALIZED SYSTEM OF PREFERENCES', 'CERTIFICATE OF ORIGIN  FORM A', 'Reference No.',
                   f(D, 'formaNo'), 'Registration ' + f(C, 'formacode'))
head[3].caption = '2. Goods consigned to (consignee\'s name, address, country)'
head[0].caption = '1. Goods consigned from (exporter\'s business name, address, country)'
cols = [Col(14, '5. Item number', num(T, 'item1', '0'), 'center'),
        Col(96, '6-7. Marks; number and kind of packages; description of goods', f(T, 'packword1'), stretch=True),
        Col(20, '8. Origin criterion', f(D, 'PW'), 'center'),
        # Box 9: the gross weight, or the quantity when the document's choice says "数量".
        Col(30, '9. Gross weight or other quantity',
            "[IIF(DataSource1.qtyChoice = '数量', FORMAT(frDBTotal.quantity1, '#,0.##') + ' ' + frDBTotal.unit1,"
            " FORMAT(frDBTotal.gross1, '#,0.##') + ' ' + DataSource1.wtunit)]", 'right'),
        Col(30, '10. Number and date of invoices', f(D, 'invoice_id') + '\n' + f(D, 'cmonth'))]
tail = [Box(10, 2, 190, 22, 'Marks and numbers', f(D, 'shipmark'), size=7),
        Box(10, 24, 100, 30, '11. Certification', f(D, 'cMonth2'), size=7.5),
        Label(11, 32, 98, 8, 'It is hereby certified, on the basis of control carried out, that the declaration by the '
                             'exporter is correct.', size=6),
        Box(110, 24, 90, 30, '12. Declaration by the exporter', f(C, 'name_e') + '\n' + 'produced in CHINA\n'
            + f(D, 'destCountry') + '\n' + f(D, 'cMonth2'), size=7),
        ]
FORMS.append(Form('forma1', 'forma', '普惠制原产地证明书 FORM A', head, 76, T, cols, 8, tail, 56))

# ---- 产地证申请书 / FORM A申请书 -------------------------------------------------------------
def application(cn, ref_caption, ref, reg):
    return title(cn, '') + [
        Box(10, 10, 95, 10, '申请单位注册号', reg),
        Box(105, 10, 95, 10, ref_caption, ref),
        Box(10, 20, 95, 12, '申请单位（盖章）', f(C, 'name_c'), size=8),
        Box(105, 20, 95, 12, '发票号　日期', f(D, 'invoice_id') + '\n' + f(D, 'invoiceDate', DATE)),
        Box(10, 32, 95, 10, '商品名称', f(D, 'commodity')),
        Box(105, 32, 95, 10, 'H.S.编码', f(D, 'hscode')),
        Box(10, 42, 95, 10, '商品FOB总值（美元）', num(D, 'fob', '#,0.00')),
        Box(105, 42, 95, 10, '最终目的国', f(D, 'destCountry')),
        Box(10, 52, 95, 10, '拟出运日期', f(D, 'shipment', DATE)),
        Box(105, 52, 95, 10, '转口国（地区）', f(D, 'transport')),
        Box(10, 62, 95, 10, '贸易方式', f(D, 'tradeManner')),
        Box(105, 62, 95, 10, '原产地标准', f(D, 'PW')),
    ]


cols = [Col(14, '项号', num(T, 'item1', '0'), 'center'),
        Col(76, '商品名称', f(T, 'description2') + ' ' + f(T, 'description1'), stretch=True),
        Col(26, 'H.S.编码', f(T, 'hscode1')),
        Col(36, '数量', num(T, 'quantity1') + ' ' + f(T, 'unit1'), 'right', total='[SUM(frDBTotal.quantity1)|#,0.##]'),
        Col(38, '金额', num(T, 'amount1', '#,0.00'), 'right', visible='xs = 1', total='[SUM(frDBTotal.amount1)|#,0.00]')]
tail = [Label(10, 2, 190, 14, '本人是被正式授权代表出口单位办理和签署本申请书的。本申请书及所附原产地证书所列内容正确无误，'
                              '如发现弄虚作假，冒充证书所列货物，擅改证书，自愿接受签证机关的处罚并负法律责任。', size=8),
        Box(10, 18, 95, 22, '申请人（签名）　电话', f(D, 'salesman') + '\n' + f(D, 'tel'))] + sign(18)
FORMS.append(Form('orgApp', 'orgApp1', '一般原产地证明书申请书',
                  application('一般原产地证明书／加工装配证明书　申请书', '证书号', f(D, 'originNo'), f(C, 'origincode')),
                  74, T, cols, 8, tail, 42))
FORMS.append(Form('formaApp', 'formaApp1', '普惠制产地证明书申请书',
                  application('普惠制产地证明书申请书', 'FORM A 证书号', f(D, 'formaNo'), f(C, 'formacode')),
                  74, T, cols, 8, tail, 42))

# ---- 出境货物报检单 ---------------------------------------------------------------------------
head = title('中华人民共和国出入境检验检疫　出境货物报检单', '') + [
    Value(10, 8, 100, 5, '报检单位（加盖公章）：' + f(C, 'name_c')),
    Value(110, 8, 90, 5, '报检日期：' + f(D, 'invoiceDate', DATE), align='right'),
    Box(10, 14, 95, 12, '发货人（中文）　（外文）', f(C, 'name_c') + '\n' + f(C, 'name_e'), size=7),
    Box(105, 14, 95, 12, '收货人（外文）', f(D, 'consigneer'), size=7),
    Box(10, 26, 63, 10, '运输工具名称号码', f(D, 'transManner') + ' ' + f(D, 'vessel')),
    Box(73, 26, 63, 10, '贸易方式', f(D, 'tradeManner')),
    Box(136, 26, 64, 10, '货物存放地点', f(D, 'loadplace')),
    Box(10, 36, 63, 10, '合同号', f(D, 'cntr_id')),
    Box(73, 36, 63, 10, '信用证号', f(D, 'credit_id')),
    Box(136, 36, 64, 10, '用途', ''),
    Box(10, 46, 63, 10, '发货日期', f(D, 'shipment', DATE)),
    Box(73, 46, 63, 10, '输往国家（地区）', f(D, 'destCountry')),
    Box(136, 46, 64, 10, '许可证／审批号', f(D, 'licence')),
    Box(10, 56, 63, 10, '启运地', f(D, 'loadport')),
    Box(73, 56, 63, 10, '到达口岸', f(D, 'destport')),
    Box(136, 56, 64, 10, '生产单位注册号', f(C, 'customcode')),
    Box(10, 66, 126, 10, '集装箱规格、数量及号码', f(D, 'containerno'), size=7),
    Box(136, 66, 64, 10, '标记及号码', f(D, 'shipmark'), size=6),
]
cols = [Col(70, '货物名称（中／外文）', f(T, 'description2') + ' ' + f(T, 'description1'), stretch=True),
        Col(26, 'H.S.编码', f(T, 'hscode1')),
        Col(24, '产地', f(D, 'goodsOrigin')),
        Col(26, '数／重量', num(T, 'quantity1') + ' ' + f(T, 'unit1'), 'right', total='[SUM(frDBTotal.quantity1)|#,0.##]'),
        Col(22, '货物总值', num(T, 'amount1', '#,0.00'), 'right', visible='xs = 1', total='[SUM(frDBTotal.amount1)|#,0.00]'),
        Col(22, '包装种类及数量', num(T, 'packnum1', '#,0') + ' ' + f(T, 'package1'), 'right',
            total='[SUM(frDBTotal.packnum1)|#,0]')]
tail = [Label(10, 2, 100, 12, '报检人郑重声明：1. 本人被授权报检。2. 上列填写内容正确属实，货物无伪造或冒用他人的厂名、'
                              '标志、认证标志，并承担货物质量责任。', size=7),
        Box(110, 2, 90, 12, '报检人签名', f(D, 'salesman')),
        Box(10, 14, 190, 10, '需要证单名称及份数', '品质证书　重量证书　数量证书　植物检疫证书　熏蒸／消毒证书', size=7)]
FORMS.append(Form('inspect', 'inspecta', '出境货物报检单', head, 78, T, cols, 8, tail, 26))

# ---- 汇票 --------------------------------------------------------------------------------
head = title('汇　票', 'BILL OF EXCHANGE', 4) + [
    Box(10, 20, 95, 10, 'No.', f(D, 'invoice_id')),
    Box(105, 20, 95, 10, 'Date', f(D, 'cMonth1')),
    Box(10, 30, 95, 10, 'Exchange for', f(D, 'curency') + ' ' + num(D, 'totalNetAmt', '#,0.00'), bold=True),
    Box(105, 30, 95, 10, 'Tenor', f(D, 'creditType')),
    Label(10, 42, 190, 6, 'At ______ sight of this FIRST of Exchange (Second of the same tenor and date unpaid)', size=9),
    Box(10, 48, 190, 12, 'Pay to the order of', f(D, 'bank'), size=8),
    Box(10, 60, 190, 14, 'The sum of', f(D, 'MoneyWord'), size=8),
    Box(10, 74, 190, 14, 'Drawn under', f(D, 'bank_id') + '\nL/C No. ' + f(D, 'credit_id') + '  dated '
        + f(D, 'opendate', DATE), size=8),
    Box(10, 88, 95, 22, 'To', f(D, 'applicant'), size=8),
    Box(105, 88, 95, 22, 'For and on behalf of', f(C, 'name_e') + '\n\n' + f(C, 'boss'), size=8),
    Label(10, 112, 190, 6, '出票人：' + f(C, 'name_c'), size=8),
]
FORMS.append(Form('draft', None, '汇票 BILL OF EXCHANGE', head, 120))

# ---- 空运托单 ----------------------------------------------------------------------------------
head = title('国际货物空运托运书', 'SHIPPER\'S LETTER OF INSTRUCTION FOR AIR CARGO') + [
    Box(10, 14, 95, 20, 'Shipper 托运人', EXPORTER, size=7),
    Box(105, 14, 95, 20, 'Consignee 收货人', f(D, 'consigneer'), size=7),
    Box(10, 34, 95, 14, 'Notify party 通知人', f(D, 'notify'), size=7),
    Box(105, 34, 95, 14, 'Agent 代理', f(D, '货运代理')),
    Box(10, 48, 63, 10, 'Airport of departure 始发站', f(D, 'loadport')),
    Box(73, 48, 63, 10, 'Airport of destination 目的站', f(D, 'destport')),
    Box(136, 48, 64, 10, 'Flight / date 航班／日期', f(D, 'vessel') + ' ' + f(D, 'etd', DATE)),
    Box(10, 58, 63, 10, 'Charges 运费', f(D, 'prepaid')),
    Box(73, 58, 63, 10, 'Invoice No. 发票号', f(D, 'invoice_id')),
    Box(136, 58, 64, 10, 'Declared value for customs', f(D, 'curency') + ' ' + num(D, 'totalamt', '#,0.00')),
    Box(10, 68, 190, 12, 'Handling information 储运注意事项', f(D, 'remark'), size=7),
]
cols = [Col(26, 'No. of pieces 件数', num(T, 'packnum1', '#,0') + ' ' + f(T, 'package1'), 'right', total='[SUM(frDBTotal.packnum1)|#,0]'),
        Col(28, 'Gross weight 毛重', num(T, 'gross1') + ' KGS', 'right', total='[SUM(frDBTotal.gross1)|#,0.##]'),
        Col(28, 'Volume 体积', num(T, 'meas1', '#,0.000') + ' CBM', 'right', total='[SUM(frDBTotal.meas1)|#,0.000]'),
        Col(108, 'Nature and quantity of goods 货物品名及数量', f(T, 'description1') + ' ' + num(T, 'quantity1') + ' '
            + f(T, 'unit1'), stretch=True)]
tail = [Box(10, 2, 95, 22, 'Shipping marks 唛头', f(D, 'shipmark'), size=7)] + sign(2, caption='托运人签字', en='Signature of shipper')
FORMS.append(Form('air', None, '空运托单', head, 82, T, cols, 8, tail, 26))

# ---- 纺织品配额申请书与许可证 -----------------------------------------------------------------------
def quota_head(cn, en):
    return title(cn, en) + [
        Box(10, 14, 95, 20, '1. Exporter 出口商', EXPORTER, size=7),
        Box(105, 14, 95, 10, '2. Number 编号', f(M, 'midcode')),
        Box(105, 24, 95, 10, '3. Quota year 配额年度　Category 类别', f(M, 'licencedate') + '　' + f(M, 'category')),
        Box(10, 34, 95, 20, '4. Consignee 收货人', f(D, 'consigneer'), size=7),
        Box(105, 34, 95, 20, '5. Manufacturer 生产商', f(M, 'midname') + '\n' + f(M, 'addr') + ' ' + f(M, 'city')
            + '\n' + f(M, 'province'), size=7),
        Box(10, 54, 63, 10, '6. Country of origin 原产国', 'CHINA'),
        Box(73, 54, 63, 10, '7. Country of destination 目的国', f(D, 'destCountry')),
        Box(136, 54, 64, 10, '8. Date of shipment 装运期', f(M, 'shiptime')),
        Box(10, 64, 95, 10, '9. Place and date of shipment 装运港及日期', f(D, 'loadport') + ' ' + f(D, 'shipment', DATE)),
        Box(105, 64, 95, 10, '10. Competent authority 发证机构', f(M, 'authority'), size=7),
    ]


def quota_cols():
    return [Col(60, '11. Marks and numbers; number and kind of packages; description 唛头、件数及品名', f(T, 'packword1'),
                stretch=True),
            Col(20, '12. Category 类别', f(M, 'category'), 'center'),
            Col(26, 'H.S. Code 编码', f(T, 'hscode1')),
            Col(28, '13. Quantity 数量', num(T, 'quantity1') + ' ' + f(T, 'unit1'), 'right',
                total='[SUM(frDBTotal.quantity1)|#,0.##]'),
            Col(28, 'Weight 重量', num(T, 'gross1') + ' KGS', 'right', total='[SUM(frDBTotal.gross1)|#,0.##]'),
            Col(28, '14. FOB value 价值', num(T, 'amount1', '#,0.00'), 'right', visible='xs = 1',
                total='[SUM(frDBTotal.amount1)|#,0.00]')]


quota_tail = [Box(10, 2, 95, 22, '15. Shipping marks 唛头', f(D, 'shipmark'), size=7)] + \
    sign(2, caption='16. 申请单位', en='Signature and stamp')
FORMS.append(Form('quotaApp1', 'quotaApp1a', '欧盟纺织品出口配额申请书',
                  quota_head('输欧盟纺织品出口许可证申请书', 'APPLICATION FOR TEXTILE EXPORT LICENCE (EU)'), 76, T,
                  quota_cols(), 8, quota_tail, 26))
FORMS.append(Form('quotaApp2', 'quotaApp2a', '美国纺织品出口配额申请书',
                  quota_head('输美纺织品出口许可证申请书', 'APPLICATION FOR TEXTILE EXPORT LICENCE (USA)'), 76, T,
                  quota_cols(), 8, quota_tail, 26))
FORMS.append(Form('licence1', None, '欧盟纺织品出口许可证／产地证',
                  quota_head('纺织品出口许可证／产地证（欧盟）', 'EXPORT LICENCE / CERTIFICATE OF ORIGIN (TEXTILE PRODUCTS) EU'),
                  76, T, quota_cols(), 8, quota_tail, 26))
FORMS.append(Form('licence2', None, '美国纺织品出口许可证／产地证',
                  quota_head('纺织品出口许可证／产地证（美国）', 'EXPORT LICENCE / CERTIFICATE OF ORIGIN (TEXTILE PRODUCTS) USA'),
                  76, T, quota_cols(), 8, quota_tail, 26))

# ---- 寄单证明与传真证明 --------------------------------------------------------------------------
def letter_head(en, cn):
    return [Label(10, 0, 190, 7, f(C, 'name_e'), size=13, align='center', bold=True),
            Label(10, 7, 190, 5, f(C, 'name_c'), size=10, align='center'),
            Label(10, 12, 190, 4.5, f(C, 'addr_e') + '  TEL: ' + f(C, 'tel') + '  FAX: ' + f(C, 'fax'), size=7,
                  align='center'),
            Label(10, 20, 190, 7, en, size=13, align='center', bold=True),
            Label(10, 27, 190, 5, cn, size=9, align='center'),
            Value(120, 34, 80, 5, 'DATE: ' + f(D, 'cmonth')),
            Value(120, 39, 80, 5, 'INVOICE NO.: ' + f(D, 'invoice_id')),
            Value(10, 34, 105, 10, 'TO: ' + f(D, 'applicant'), size=8),
            Value(10, 46, 190, 5, 'L/C NO.: ' + f(D, 'credit_id') + '    DATED: ' + f(D, 'opendate', DATE)),
            Value(10, 51, 190, 5, 'ISSUED BY: ' + f(D, 'bank'))]


head = letter_head('BENEFICIARY\'S CERTIFICATE', '寄单证明') + [
    Label(10, 60, 190, 20, 'WE HEREBY CERTIFY THAT ONE SET OF NON-NEGOTIABLE SHIPPING DOCUMENTS HAS BEEN SENT TO THE '
                           'APPLICANT BY COURIER WITHIN THE TIME STIPULATED IN THE CREDIT.', size=9),
    Value(10, 82, 190, 6, 'GOODS: ' + f(D, 'commodity') + '    ' + f(D, 'packword')),
    Value(10, 88, 190, 6, 'VESSEL: ' + f(D, 'vessel') + ' ' + f(D, 'voyage') + '    B/L NO.: ' + f(D, 'blno')),
    Value(110, 100, 90, 18, 'FOR AND ON BEHALF OF\n' + f(C, 'name_e') + '\n\n' + f(C, 'boss'), align='center'),
]
FORMS.append(Form('mailcert', None, '寄单证明 BENEFICIARY\'S CERTIFICATE', head, 120))
head = letter_head('CERTIFICATE OF FAX ADVICE', '传真证明') + [
    Label(10, 60, 190, 20, 'WE HEREBY CERTIFY THAT WE HAVE ADVISED THE APPLICANT BY FAX OF THE SHIPMENT IMMEDIATELY AFTER '
                           'THE GOODS WERE LOADED, GIVING THE PARTICULARS BELOW.', size=9),
    Value(10, 82, 190, 6, 'GOODS: ' + f(D, 'commodity') + '    ' + f(D, 'packword')),
    Value(10, 88, 190, 6, 'AMOUNT: ' + f(D, 'curency') + ' ' + num(D, 'totalamt', '#,0.00')),
    Value(10, 94, 190, 6, 'VESSEL: ' + f(D, 'vessel') + ' ' + f(D, 'voyage') + '    ETD: ' + f(D, 'etd', DATE)),
    Value(110, 104, 90, 18, 'FOR AND ON BEHALF OF\n' + f(C, 'name_e') + '\n\n' + f(C, 'boss'), align='center'),
]
FORMS.append(Form('faxcert', None, '传真证明 CERTIFICATE OF FAX ADVICE', head, 124))

# ---- 装运通知书 ------------------------------------------------------------------------------
head = letter_head('SHIPPING ADVICE', '装运通知书') + [
    Label(10, 58, 190, 8, 'WE HEREBY INFORM YOU THAT THE GOODS UNDER THE ABOVE CREDIT HAVE BEEN SHIPPED. THE DETAILS ARE '
                          'AS FOLLOWS:', size=8),
    Box(10, 68, 95, 10, 'COMMODITY', f(D, 'commodity')),
    Box(105, 68, 95, 10, 'QUANTITY', num(D, 'totalqty') + ' ' + f(D, 'unit')),
    Box(10, 78, 95, 10, 'PACKAGES', num(D, 'totalpackage', '#,0') + ' ' + f(D, 'package')),
    Box(105, 78, 95, 10, 'AMOUNT', f(D, 'curency') + ' ' + num(D, 'totalamt', '#,0.00')),
    Box(10, 88, 95, 10, 'GROSS / NET WEIGHT', num(D, 'totalgrs') + ' / ' + num(D, 'totalnet') + ' ' + f(D, 'wtunit')),
    Box(105, 88, 95, 10, 'MEASUREMENT', num(D, 'totalvol', '#,0.000') + ' ' + f(D, 'volUnit')),
    Box(10, 98, 95, 10, 'VESSEL / VOYAGE', f(D, 'vessel') + ' ' + f(D, 'voyage')),
    Box(105, 98, 95, 10, 'B/L NO.', f(D, 'blno')),
    Box(10, 108, 63, 10, 'PORT OF LOADING', f(D, 'loadport')),
    Box(73, 108, 63, 10, 'PORT OF DESTINATION', f(D, 'destport')),
    Box(136, 108, 64, 10, 'ETD / ETA', f(D, 'etd', DATE) + ' / ' + f(D, 'eta', DATE)),
    Box(10, 118, 126, 10, 'CONTAINER / SEAL NO.', f(D, 'containerno') + ' / ' + f(D, 'sealno'), size=7),
    Box(136, 118, 64, 10, 'FREIGHT', f(D, 'prepaid')),
    Box(10, 128, 95, 24, 'SHIPPING MARKS', f(D, 'shipmark'), size=7),
    Value(110, 132, 90, 18, 'FOR AND ON BEHALF OF\n' + f(C, 'name_e') + '\n\n' + f(C, 'boss'), align='center'),
]
FORMS.append(Form('shipadv', None, '装运通知书 SHIPPING ADVICE', head, 154))

# ---- 海关发票 ------------------------------------------------------------------------------
head = title('美国海关发票', 'UNITED STATES CUSTOMS INVOICE (SPECIAL CUSTOMS INVOICE)') + [
    Box(10, 14, 95, 18, '1. Seller', EXPORTER, size=7),
    Box(105, 14, 47, 9, '2. Document No.', f(D, 'invoice_id')),
    Box(152, 14, 48, 9, '3. Invoice date', f(D, 'cmonth')),
    Box(105, 23, 95, 9, '4. References', f(D, 'cntr_id')),
    Box(10, 32, 95, 16, '5. Consignee', f(D, 'consigneer'), size=7),
    Box(105, 32, 95, 16, '6. Buyer (if other than consignee)', f(D, 'invoiceName'), size=7),
    Box(10, 48, 95, 10, '7. Country of origin of goods', 'CHINA'),
    Box(105, 48, 95, 10, '8. Terms of sale, payment and discount', f(D, 'term') + ' ' + f(D, 'payment')),
    Box(10, 58, 95, 10, '9. Currency used', f(D, 'curency')),
    Box(105, 58, 95, 10, '10. Transportation', ROUTE, size=7),
]
cols = [Col(30, '11. Marks and numbers', f(T, 'hscode1')),
        Col(20, '12. Packages', num(T, 'packnum1', '#,0') + ' ' + f(T, 'package1'), 'right', total='[SUM(frDBTotal.packnum1)|#,0]'),
        Col(70, '13. Full description of goods', f(T, 'description1'), stretch=True),
        Col(24, '14. Quantity', num(T, 'quantity1') + ' ' + f(T, 'unit1'), 'right', total='[SUM(frDBTotal.quantity1)|#,0.##]'),
        Col(22, '15. Unit price', num(T, 'price1', '#,0.00##'), 'right', visible='xs = 1'),
        Col(24, '16. Invoice totals', num(T, 'amount1', '#,0.00'), 'right', visible='xs = 1',
            total='[SUM(frDBTotal.amount1)|#,0.00]')]
tail = [Box(10, 2, 95, 24, 'Marks of the shipment', f(D, 'shipmark'), size=7),
        Box(105, 2, 95, 24, '17. Declaration of seller / shipper', f(C, 'name_e') + '\n\n' + f(D, 'cmonth'), size=7)]
FORMS.append(Form('cstminv1', None, '美国海关发票', head, 70, T, cols, 8, tail, 28))
head = title('加拿大海关发票', 'CANADA CUSTOMS INVOICE / FACTURE DES DOUANES CANADIENNES') + [
    Box(10, 14, 95, 18, '1. Vendor (name and address)', EXPORTER, size=7),
    Box(105, 14, 95, 9, '2. Date of direct shipment to Canada', f(D, 'shipment', DATE)),
    Box(105, 23, 95, 9, '3. Other references (incl. purchaser\'s order No.)', f(D, 'cntr_id')),
    Box(10, 32, 95, 16, '4. Consignee (name and address)', f(D, 'consigneer'), size=7),
    Box(105, 32, 95, 16, '5. Purchaser\'s name and address (if other than consignee)', f(D, 'invoiceName'), size=7),
    Box(10, 48, 95, 10, '6. Transportation: give mode and place of direct shipment', ROUTE, size=7),
    Box(105, 48, 47, 10, '7. Country of origin', 'CHINA'),
    Box(152, 48, 48, 10, '8. Currency of settlement', f(D, 'curency')),
    Box(10, 58, 95, 10, '9. Conditions of sale and terms of payment', f(D, 'term') + ' ' + f(D, 'payment')),
    Box(105, 58, 95, 10, '10. Commercial invoice No.', f(D, 'invoice_id')),
]
cols = [Col(22, '11. No. of pkgs', num(T, 'packnum1', '#,0') + ' ' + f(T, 'package1'), 'right', total='[SUM(frDBTotal.packnum1)|#,0]'),
        Col(80, '12. Specification of commodities (kind of packages, marks, general description)', f(T, 'description1'),
            stretch=True),
        Col(20, 'H.S.', f(T, 'hscode1')),
        Col(22, '13. Quantity', num(T, 'quantity1') + ' ' + f(T, 'unit1'), 'right', total='[SUM(frDBTotal.quantity1)|#,0.##]'),
        Col(22, '14. Unit price', num(T, 'price1', '#,0.00##'), 'right', visible='xs = 1'),
        Col(24, '15. Total', num(T, 'amount1', '#,0.00'), 'right', visible='xs = 1', total='[SUM(frDBTotal.amount1)|#,0.00]')]
tail = [Box(10, 2, 95, 22, '16. Total weight: net / gross', num(D, 'totalnet') + ' / ' + num(D, 'totalgrs') + ' '
            + f(D, 'wtunit')),
        Box(105, 2, 95, 22, '17. Invoice total', f(D, 'curency') + ' ' + num(D, 'totalamt', '#,0.00') + '\n' + f(D, 'MoneyWord'),
            size=7, visible='xs = 1')]
FORMS.append(Form('cstminv2', None, '加拿大海关发票', head, 70, T, cols, 8, tail, 26))

# ---- 报验委托书 ---------------------------------------------------------------------------------
head = title('报验委托书', '') + [
    Value(10, 10, 190, 5, '编号：' + f(D, 'invoice_id'), align='right'),
    Label(10, 16, 190, 14, '兹委托贵单位代理本单位下列出境货物的报验手续，本单位保证提供的单证资料真实有效，货物符合'
                           '输出国（地区）及合同要求，并承担由此产生的相关责任。', size=9),
    Box(10, 32, 95, 12, '委托单位', f(C, 'name_c')),
    Box(105, 32, 95, 12, '受托单位', f(D, '货运代理')),
    Box(10, 44, 95, 10, '货物名称', f(D, 'commodity')),
    Box(105, 44, 95, 10, 'H.S.编码', f(D, 'hscode')),
    Box(10, 54, 95, 10, '数／重量', num(D, 'totalqty') + ' ' + f(D, 'unit') + '　' + num(D, 'totalgrs') + ' KGS'),
    Box(105, 54, 95, 10, '合同号　信用证号', f(D, 'cntr_id') + '　' + f(D, 'credit_id')),
    Box(10, 64, 95, 10, '输往国家（地区）', f(D, 'destCountry')),
    Box(105, 64, 95, 10, '货物存放地点', f(D, 'loadplace')),
    Box(10, 74, 190, 16, '其他说明', f(D, 'remark'), size=8),
] + sign(94, caption='委托单位（盖章）', date=f(D, 'cmonth')) + [Box(10, 94, 95, 22, '联系人　电话', f(D, 'salesman') + '\n'
                                                                                + f(D, 'tel'))]
FORMS.append(Form('intrust', None, '报验委托书', head, 120))

# ---- 出口合同 ------------------------------------------------------------------------------------
head = [Label(10, 0, 190, 7, f(C, 'name_e'), size=13, align='center', bold=True),
        Label(10, 7, 190, 5, f(C, 'name_c') + '　' + f(C, 'addr_e'), size=8, align='center'),
        Label(10, 13, 190, 7, 'SALES CONFIRMATION　销售确认书', size=13, align='center', bold=True),
        Box(10, 22, 95, 18, 'Buyers 买方', f(D, 'invoiceName'), size=7),
        Box(105, 22, 95, 9, 'S/C No. 合同号', f(D, 'cntr_id')),
        Box(105, 31, 95, 9, 'Date 日期', f(D, 'cmonth')),
        Value(10, 41, 190, 5, 'The undersigned sellers and buyers have agreed to close the following transactions '
                              'according to the terms and conditions stipulated below:', size=7)]
cols = [Col(26, 'Art. No. 货号', f(I, 'gsitem1')),
        Col(86, 'Description 品名', f(I, 'description1'), stretch=True),
        Col(26, 'Quantity 数量', num(I, 'quantity1') + ' ' + f(I, 'unit1'), 'right', total='[SUM(frDBDocument.quantity1)|#,0.##]'),
        Col(24, 'Unit price 单价', f(I, 'curency') + num(I, 'unitprice1', '#,0.00##'), 'right', visible='xs = 1'),
        Col(28, 'Amount 金额', num(I, 'amount1', '#,0.00'), 'right', visible='xs = 1', total='[SUM(frDBDocument.amount1)|#,0.00]')]
tail = [Box(10, 2, 190, 10, 'Total value 总值', f(D, 'MoneyWord'), size=7, visible='xs = 1'),
        Box(10, 12, 95, 10, 'Packing 包装', f(D, 'packword'), size=7),
        Box(105, 12, 95, 10, 'Shipping marks 唛头', f(D, 'shipmark'), size=6),
        Box(10, 22, 95, 10, 'Time of shipment 装运期', f(D, 'shipment', DATE)),
        Box(105, 22, 95, 10, 'Port of loading & destination 装运港及目的港', f(D, 'loadport') + ' / ' + f(D, 'destport')),
        Box(10, 32, 95, 10, 'Terms of payment 付款方式', f(D, 'payment') + ' ' + f(D, 'creditType')),
        Box(105, 32, 95, 10, 'Insurance 保险', f(D, 'term')),
        Box(10, 42, 95, 20, 'The buyers 买方', f(D, 'invoiceName'), size=7),
        Box(105, 42, 95, 20, 'The sellers 卖方', f(C, 'name_e'), size=7)]
FORMS.append(Form('salescfm', None, '出口合同 SALES CONFIRMATION', head, 48, I, cols, 7, tail, 64))

# ---- 唛头附件 -----------------------------------------------------------------------------------
head = title('唛头附件', 'SHIPPING MARKS ATTACHMENT') + [
    Value(10, 14, 95, 5, 'INVOICE NO.: ' + f(D, 'invoice_id')),
    Value(105, 14, 95, 5, 'DATE: ' + f(D, 'cmonth'), align='right'),
    Box(10, 20, 95, 60, 'MAIN MARKS 正唛', f(D, 'shipmark'), size=9),
    Box(105, 20, 95, 60, 'SIDE MARKS 侧唛', f(D, 'shipmark1'), size=9),
    Box(10, 80, 95, 60, 'MARKS 3', f(D, 'shipmark2'), size=9),
    Box(105, 80, 95, 60, 'MARKS 4', f(D, 'shipmark3'), size=9),
    Value(10, 142, 190, 5, f(D, 'packword')),
    Value(10, 147, 190, 5, f(C, 'name_e') + '　' + f(C, 'name_c')),
]
FORMS.append(Form('shipmark', None, '唛头附件', head, 154))

# ---- 浙江省出口专用发票 ---------------------------------------------------------------------------
def tax_head(cn):
    return title(cn, '') + [
        Value(10, 8, 95, 5, '发票代码：' + f(C, 'taxno')),
        Value(105, 8, 95, 5, '发票号码：' + f(D, 'invoice_id'), align='right'),
        Box(10, 14, 95, 10, '购货单位（外商）', f(D, 'invoiceName'), size=7),
        Box(105, 14, 95, 10, '开票日期', f(D, 'invoiceDate', DATE)),
        Box(10, 24, 63, 10, '合同号码', f(D, 'cntr_id')),
        Box(73, 24, 63, 10, '信用证号', f(D, 'credit_id')),
        Box(136, 24, 64, 10, '核销单号', f(D, 'checkout')),
        Box(10, 34, 63, 10, '装运口岸', f(D, 'loadport')),
        Box(73, 34, 63, 10, '目的地', f(D, 'destport')),
        Box(136, 34, 64, 10, '贸易方式', f(D, 'tradeManner')),
        Box(10, 44, 95, 10, '唛头', f(D, 'shipmark'), size=6),
        Box(105, 44, 95, 10, '外汇折算率', num(D, 'rate', '#,0.0000')),
    ]


cols = [Col(70, '货物名称及规格', f(T, 'description2') + ' ' + f(T, 'description1'), stretch=True),
        Col(16, '单位', f(T, '中文单位'), 'center'),
        Col(30, '数量', num(T, 'quantity1'), 'right', total='[SUM(frDBTotal.quantity1)|#,0.##]'),
        Col(22, '单价', num(T, 'price1', '#,0.00##'), 'right', visible='xs = 1'),
        Col(26, '金额（外币）', num(T, 'amount1', '#,0.00'), 'right', visible='xs = 1', total='[SUM(frDBTotal.amount1)|#,0.00]'),
        Col(26, '商品编码', f(T, 'hscode1'))]
tax_tail = [Box(10, 2, 190, 10, '合计（大写）', f(D, 'MoneyWord'), size=7, visible='xs = 1'),
            Box(10, 12, 95, 18, '开票单位（盖章）', f(C, 'name_c') + '\n税号：' + f(C, 'taxno'), size=7),
            Box(105, 12, 95, 18, '开户银行及账号', f(C, 'bank') + '\n' + f(C, 'account'), size=7)]
FORMS.append(Form('taxinv', 'taxinva', '浙江省出口商品专用发票', tax_head('浙江省出口商品专用发票'), 56, T, cols, 8,
                  tax_tail, 32))
FORMS.append(Form('taxinv_zj', None, '浙江省出口专用发票（报关汇总）', tax_head('浙江省出口专用发票'), 56, T, cols, 8,
                  tax_tail, 32))

# ---- 附件：货物明细 ----------------------------------------------------------------------------------
head = title('附　件', 'ATTACHMENT') + [
    Value(10, 14, 95, 5, 'INVOICE NO.: ' + f(D, 'invoice_id')),
    Value(105, 14, 95, 5, 'DATE: ' + f(D, 'cmonth'), align='right'),
    Value(10, 19, 190, 5, 'S/C NO.: ' + f(D, 'cntr_id') + '    L/C NO.: ' + f(D, 'credit_id')),
]
cols = [Col(14, 'ITEM 项号', num(T, 'item1', '0'), 'center'),
        Col(30, 'H.S. CODE 商品编码', f(T, 'hscode1')),
        Col(82, 'DESCRIPTION 品名', f(T, 'description1') + ' ' + f(T, 'description2'), stretch=True),
        Col(32, 'QUANTITY 数量', num(T, 'quantity1') + ' ' + f(T, 'unit1'), 'right', total='[SUM(frDBTotal.quantity1)|#,0.##]'),
        Col(32, 'PACKAGES 件数', num(T, 'packnum1', '#,0') + ' ' + f(T, 'package1'), 'right',
            total='[SUM(frDBTotal.packnum1)|#,0]')]
tail = [Value(110, 4, 90, 16, 'FOR AND ON BEHALF OF\n' + f(C, 'name_e'), align='center')]
FORMS.append(Form('fujian', None, '附件 ATTACHMENT', head, 26, T, cols, 8, tail, 22))


def main():
    for form in FORMS:
        # The table spans the form's width, from 10 mm to 200 mm.
        assert not form.cols or sum(c.w for c in form.cols) == 190, form.name
        with open(os.path.join(OUT, form.name + '.xml'), 'w', encoding='utf-8') as out:
            out.write(render(form, True))
        if form.overlay:
            with open(os.path.join(OUT, form.overlay + '.xml'), 'w', encoding='utf-8') as out:
                out.write(render(form, False))


if __name__ == '__main__':
    main()
