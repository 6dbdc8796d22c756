#!/usr/bin/env python3
"""quenlar-cli on price lists exported by real spreadsheet programs: small
sheets written here are saved as text by LibreOffice and Gnumeric in each
separator, quoting and character set they offer (and as Python's csv module
writes Excel's "Unicode text" and CSV), converted, and what inspect shows is
compared with the sheets' cells. One table says what each export must give.

    export_test.py BIN_DIR
"""
import csv
import io
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

failures = []
checks = 0

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:styles>
  <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>
  <number:number-style style:name="SCI"><number:scientific-number number:decimal-places="5" number:min-integer-digits="1" number:min-exponent-digits="2"/></number:number-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="price" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="sci" style:family="table-cell" style:data-style-name="SCI"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="价格表">
"""
TAIL = "</table:table></office:spreadsheet></office:body></office:document>\n"


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def text_cell(value):
    # A line break is a new paragraph, a TAB a tab element, as the programs write them.
    paragraphs = "".join("<text:p>" + esc(p).replace("\t", "<text:tab/>") + "</text:p>" for p in value.split("\n"))
    return f'<table:table-cell office:value-type="string">{paragraphs}</table:table-cell>'


def cell(value):
    if "\t" in value if isinstance(value, str) else False:
        # Calc keeps no TAB typed into a cell's paragraphs; a formula's value holds one.
        formula = "&amp;CHAR(9)&amp;".join(f"&quot;{esc(part)}&quot;" for part in value.split("\t"))
        return (f'<table:table-cell table:formula="of:={formula}" office:value-type="string" '
                f'office:string-value="{esc(value).replace(chr(9), "&#9;")}"><text:p>{esc(value)}</text:p>'
                "</table:table-cell>")
    if isinstance(value, tuple):  # (number, style)
        number, style = value
        return (f'<table:table-cell office:value-type="float" office:value="{number}" table:style-name="{style}">'
                f"<text:p>{number}</text:p></table:table-cell>")
    return text_cell(value) if value else "<table:table-cell/>"


def write_sheet(path, rows):
    with open(path, "w", encoding="utf-8") as out:
        out.write(HEAD)
        for row in rows:
            out.write("<table:table-row>" + "".join(cell(c) for c in row) + "</table:table-row>\n")
        out.write(TAIL)


# The shop's sheet: quotes, commas, full-width punctuation, a TAB and a line
# break inside cells, a value that begins with a quote, an EAN-8 code, a
# leading zero, prices in 0.00, an empty last cell.
PRICES = [
    ["条码", "品名", "单价", "备注"],
    ["6950740943218", '奥利奥"巧克力味"夹心饼干', (10.9, "price"), "新品，买一送一"],
    ["0012345678905", "可口可乐, 330ml", (3.5, "price"), "冷藏；限购"],
    ["6901234567892", "两行\n文字", (5, "price"), "含\t制表"],
    ["69012345", "特价 A 级", (1, "price"), "EAN-8"],
    ["6901234567908", '"引号开头', (2, "price"), ""],
]
# What inspect shows for each barcode: the scanner's lines joined by " | ".
SHOWN = {
    "6950740943218": '品名:奥利奥"巧克力味"夹心饼干 | 单价:10.90 | 备注:新品，买一送一',
    "0012345678905": "品名:可口可乐, 330ml | 单价:3.50 | 备注:冷藏；限购",
    "6901234567892": "品名:两行 | 文字 | 单价:5.00 | 备注:含 制表",
    "69012345": "品名:特价 A 级 | 单价:1.00 | 备注:EAN-8",
    "6901234567908": '品名:"引号开头 | 单价:2.00',
}
# Accented Latin without a Chinese character: UTF-8 without a mark is told
# from GBK by its eight two-byte characters.
LATIN = [
    ["Code", "Name"],
    ["6901234567892", "Café crème à la mode, thé"],
    ["6901234567908", "Purée soufflée éclair Müller"],
]
LATIN_SHOWN = {"6901234567892": "Name:Café crème à la mode, thé", "6901234567908": "Name:Purée soufflée éclair Müller"}
# Barcodes typed as numbers in a column shown in scientific notation.
MANGLED = [["条码", "品名"], [(6920460000001, "sci"), "饼干"], [(6950740000002, "sci"), "雪饼"]]
# A character GBK lacks, which GB18030 writes as four bytes.
SYMBOLS = [["条码", "品名"], ["6901234567892", "可口可乐®经典"]]

NOT_IN_GBK = "第2行的字符“®”(U+00AE)无法转换为GBK，请更改后再生成"
SHOWN_AS_NUMBER = "第2行的条码“6.92046E+12”被电子表格显示成了数字，请把条码列设为文本格式后，再导出"

# LibreOffice's text filter: separator, text delimiter, character set (76
# UTF-8, 65535 UTF-16, 85 GB18030, 67 GBK), first line, cell formats,
# language, quote all text cells, detect special numbers, save as shown.
LO = {
    "lo-tab-utf8": "9,34,76,1,,0,false,true,true",
    "lo-tab-utf8-quote-all": "9,34,76,1,,0,true,true,true",
    "lo-tab-utf8-no-quotes": "9,,76,1,,0,false,true,true",
    "lo-tab-utf16": "9,34,65535,1,,0,false,true,true",
    "lo-tab-gb18030": "9,34,85,1,,0,false,true,true",
    "lo-tab-gbk": "9,34,67,1,,0,false,true,true",
    "lo-comma-utf8": "44,34,76,1,,0,false,true,true",
    "lo-semicolon-gbk": "59,34,67,1,,0,false,true,true",
}
# Gnumeric's: (file name, options).
GN = {
    "gn-tab-utf8": ("txt", 'separator="\t" charset=UTF-8 quoting-mode=auto eol=windows format=preserve'),
    "gn-tab-utf8-always": ("txt", 'separator="\t" charset=UTF-8 quoting-mode=always eol=unix format=preserve'),
    "gn-tab-utf16": ("txt", 'separator="\t" charset=UTF-16 quoting-mode=auto eol=windows format=preserve'),
    "gn-tab-gb18030-mac": ("txt", 'separator="\t" charset=GB18030 quoting-mode=auto eol=mac format=preserve'),
    "gn-comma-gbk": ("csv", 'separator="," charset=GBK quoting-mode=auto eol=windows format=preserve'),
    "gn-semicolon-utf8-mac": ("csv", 'separator=";" charset=UTF-8 quoting-mode=auto eol=mac format=preserve'),
}

# (export, sheet, options) -> ("ok", texts that differ from the sheet's) or ("fail", message).
NO_QUOTES = {"6901234567892": "品名:两行"}  # the line break ends the line: the rest is another record
CASES = {}
for name in list(LO) + list(GN) + ["py-unicode-text", "py-csv-gbk"]:
    CASES[(name, "prices", ())] = ("ok", NO_QUOTES if name.endswith("no-quotes") else {})
    CASES[(name, "latin", ())] = ("ok", {})
for name in ("lo-tab-utf8", "gn-tab-utf8"):
    CASES[(name, "mangled", ())] = ("fail", SHOWN_AS_NUMBER)
CASES[("lo-tab-utf8", "symbols", ())] = ("fail", NOT_IN_GBK)
CASES[("lo-tab-utf16", "symbols", ())] = ("fail", NOT_IN_GBK)
CASES[("lo-tab-gb18030", "symbols", ())] = ("fail", "第2行的字节“81 30 85 33”不是GBK编码，请检查文件的编码后，再生成")
CASES[("lo-tab-gb18030", "symbols", ("--encoding", "gb18030"))] = ("fail", NOT_IN_GBK)
CASES[("gn-tab-gb18030-mac", "symbols", ("--encoding", "gb18030"))] = ("fail", NOT_IN_GBK)
# The old reading, asked for: the quotes stay and the cells split.
CASES[("lo-tab-utf8", "prices", ("--literal-quotes",))] = ("ok", {
    "6950740943218": '品名:"奥利奥""巧克力味""夹心饼干" | 单价:10.90 | 备注:新品，买一送一',
    "6901234567892": '品名:"两行',
    "6901234567908": '品名:"""引号开头" | 单价:2.00',
})


def check(name, ok, detail=""):
    global checks
    checks += 1
    if not ok:
        failures.append(name)
        print(f"FAIL: {name} {detail}")


def run(args, timeout=120):
    process = subprocess.run(args, capture_output=True, timeout=timeout)
    return process.returncode, process.stdout.decode("utf-8", "replace")


def make_exports(work):
    """Every export of every sheet: {(export, sheet): path}."""
    sheets = {"prices": PRICES, "latin": LATIN, "mangled": MANGLED, "symbols": SYMBOLS}
    books = []
    for sheet, rows in sheets.items():
        write_sheet(os.path.join(work, sheet + ".fods"), rows)
        books.append(os.path.join(work, sheet + ".fods"))
    env = dict(os.environ, LANG="C.UTF-8")

    def soffice(name, target, outdir, sources):
        # A profile of its own, so that the conversions run side by side.
        subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile-{name}", "--headless",
                        "--convert-to", target, "--outdir", outdir, *sources],
                       check=True, capture_output=True, env=env, timeout=300)

    xlsx = os.path.join(work, "xlsx")
    jobs = [("xlsx", "xlsx", xlsx)]
    jobs += [(name, "csv:Text - txt - csv (StarCalc):" + tokens, os.path.join(work, name)) for name, tokens in LO.items()]
    with ThreadPoolExecutor(4) as pool:
        for future in [pool.submit(soffice, name, target, outdir, books) for name, target, outdir in jobs]:
            future.result()
    exports = {}
    for name in LO:
        for sheet in sheets:
            exports[(name, sheet)] = os.path.join(work, name, sheet + ".csv")
    for name, (suffix, options) in GN.items():
        for sheet in sheets:
            out = os.path.join(work, f"{name}-{sheet}.{suffix}")
            subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_assistant", "-O", options,
                            os.path.join(xlsx, sheet + ".xlsx"), out], check=True, capture_output=True, timeout=300)
            exports[(name, sheet)] = out
    for sheet, rows in sheets.items():
        cells = [[shown_cell(c) for c in row] for row in rows]
        # Excel's "Unicode text": UTF-16 LE with a mark, TABs, CR LF.
        text = io.StringIO()
        csv.writer(text, dialect="excel-tab").writerows(cells)
        path = os.path.join(work, f"py-unicode-text-{sheet}.txt")
        with open(path, "wb") as out:
            out.write(text.getvalue().encode("utf-16"))
        exports[("py-unicode-text", sheet)] = path
        # Its plain CSV on a Chinese system: GBK.
        text = io.StringIO()
        csv.writer(text, dialect="excel").writerows(cells)
        path = os.path.join(work, f"py-csv-gbk-{sheet}.csv")
        with open(path, "wb") as out:
            out.write(text.getvalue().encode("gbk", "replace"))
        exports[("py-csv-gbk", sheet)] = path
    return exports


def shown_cell(value):
    if isinstance(value, tuple):
        number, style = value
        return f"{number:.2f}" if style == "price" else f"{number:.5E}".replace("E+", "E+")
    return value


def inspect(quenlar, work, path, options, barcodes):
    image = os.path.join(work, "out.img")
    if os.path.exists(image):
        os.remove(image)
    code, output = run([quenlar, "convert", path, "--no-check13", "-o", image, *options])
    if code != 0:
        return code, output, {}
    _, listing = run([quenlar, "inspect", image, *barcodes])
    texts = {}
    for line in listing.splitlines():
        barcode, _, text = line.partition(": ")
        texts[barcode] = text
    return code, output, texts


def main():
    quenlar = os.path.join(sys.argv[1], "quenlar-cli")
    with tempfile.TemporaryDirectory() as work:
        exports = make_exports(work)
        for (name, sheet, options), (outcome, expected) in CASES.items():
            label = f"{name} {sheet} {' '.join(options)}".strip()
            wanted = {"prices": SHOWN, "latin": LATIN_SHOWN}.get(sheet, {})
            code, output, texts = inspect(quenlar, work, exports[(name, sheet)], options, list(wanted))
            if outcome == "fail":
                check(label, code == 1 and f"[log] {expected}" in output.splitlines(), output)
                continue
            check(label + " converts", code == 0, output)
            for barcode, text in wanted.items():
                want = expected.get(barcode, text)
                check(f"{label}: {barcode}", texts.get(barcode) == want, f"shows {texts.get(barcode)!r}, wanted {want!r}")
    print(f"{checks - len(failures)} of {checks} checks as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
