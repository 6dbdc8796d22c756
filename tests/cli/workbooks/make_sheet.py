#!/usr/bin/env python3
"""Writes the price sheet the workbook tests start from, as a flat
OpenDocument spreadsheet (one XML file) that LibreOffice opens and saves as
.xlsx and .ods. It holds what shops' sheets hold: barcodes as numbers in
General format, leading-zero codes stored as text, prices in 0.00, a
formula, a date, a boolean, rich text, a merged cell, a hidden row, an empty
trailing column, and a second sheet.

    make_sheet.py OUT.fods
"""
import sys

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:styles>
  <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>
  <number:date-style style:name="D1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="price" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="day" style:family="table-cell" style:data-style-name="D1"/>
  <style:style style:name="shaded" style:family="table-cell"><style:table-cell-properties fo:background-color="#ffff00"/></style:style>
  <style:style style:name="hidden" style:family="table-row"><style:table-row-properties style:row-height="0.5cm"/></style:style>
  <style:style style:name="bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
"""

def text(value, style=None, attrs=""):
    s = f' table:style-name="{style}"' if style else ""
    return f'<table:table-cell office:value-type="string"{s}{attrs}><text:p>{value}</text:p></table:table-cell>'

def number(value, style=None, attrs=""):
    s = f' table:style-name="{style}"' if style else ""
    return f'<table:table-cell office:value-type="float" office:value="{value}"{s}{attrs}><text:p>{value}</text:p></table:table-cell>'

def row(*cells, hidden=False):
    v = ' table:visibility="collapse"' if hidden else ""
    return f"<table:table-row{v}>{''.join(cells)}" \
           '<table:table-cell table:style-name="shaded"/></table:table-row>\n'

EMPTY = "<table:table-cell/>"
rows = [
    row(text("条码"), text("品名"), text("单价"), text("单位"), text("上架日期"), text("促销")),
    row(number("6950740943218"), text("旺旺雪饼经典"), number("10.9", "price"), text("袋"),
        '<table:table-cell office:value-type="date" office:date-value="2024-03-05" table:style-name="day">'
        "<text:p>2024-03-05</text:p></table:table-cell>",
        '<table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p>'
        "</table:table-cell>"),
    row(text("0012345678905"), text("可口可乐"),
        '<table:table-cell table:formula="of:=[.C2]*2" office:value-type="float" office:value="21.8" '
        'table:style-name="price"><text:p>21.80</text:p></table:table-cell>', text("瓶")),
    row(number("6901234567892"),
        '<table:table-cell office:value-type="string"><text:p>特价<text:span text:style-name="bold">新品</text:span>'
        "饼干</text:p></table:table-cell>",
        number("3.5"), text("盒")),
    row(number("6901234567908"),
        '<table:table-cell office:value-type="string" table:number-columns-spanned="2" table:number-rows-spanned="1">'
        "<text:p>合并两格</text:p></table:table-cell>",
        "<table:covered-table-cell/>", text("个")),
    row(number("6901234567915"), text("隐藏行"), number("7", "price"), text("件"), hidden=True),
]

with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write(HEAD)
    out.write('<table:table table:name="价格表">\n')
    out.write('<table:table-column table:number-columns-repeated="7"/>\n')
    out.writelines(rows)
    out.write("</table:table>\n")
    out.write('<table:table table:name="第二页"><table:table-column/>\n')
    out.write(row(text("条码"), text("品名")))
    out.write(row(text("6900000000011"), text("第二页的货")))
    out.write("</table:table>\n</office:spreadsheet></office:body></office:document>\n")
