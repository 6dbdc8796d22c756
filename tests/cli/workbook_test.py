#!/usr/bin/env python3
"""quenlar-cli on workbooks: the sheet of make_sheet.py saved by real
spreadsheet programs, read back through inspect and compared with its
cells; and workbooks made broken on purpose, each refused with its message
or read with the documented cut, never a hang or a crash.

    workbook_test.py BIN_DIR                      the native quenlar-cli
    workbook_test.py BIN_DIR --wine RUN_SH        quenlar-cli.exe under wine (tests/wine/run.sh)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []
checks = 0

# The sheet's rows as every writer must give them: (barcode, shown text).
SHEET = [
    ("6950740943218", "品名:旺旺雪饼经典 | 单价:10.90 | 单位:袋 | 上架日期:2024-03-05 | 促销:TRUE"),
    ("0012345678905", "品名:可口可乐 | 单价:21.80 | 单位:瓶"),
    ("6901234567892", "品名:特价新品饼干 | 单价:3.5 | 单位:盒"),
    ("6901234567908", "品名:合并两格 | 单价: | 单位:个"),
    ("6901234567915", "品名:隐藏行 | 单价:7.00 | 单位:件"),
]
# openpyxl keeps a formula but not the value it last had.
NO_CACHED_FORMULA = {"0012345678905": "品名:可口可乐 | 单价: | 单位:瓶"}
# (writer, format) -> what differs from SHEET.
WRITERS = {
    ("libreoffice", "xlsx"): {},
    ("libreoffice", "ods"): {},
    ("gnumeric", "xlsx"): {},
    ("gnumeric", "ods"): {},
    ("openpyxl", "xlsx"): NO_CACHED_FORMULA,
}


def check(name, ok, detail=""):
    global checks
    checks += 1
    if not ok:
        failures.append(name)
        print(f"FAIL: {name} {detail}")


QUENLAR = []  # how quenlar-cli is started


def run(args, timeout=120):
    process = subprocess.run(QUENLAR + args, capture_output=True, timeout=timeout)
    # The Windows C runtime ends lines with CR LF.
    return process.returncode, process.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def system_python():
    # openpyxl is Debian's python3-openpyxl, for the system's interpreter.
    return "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def make_books(work):
    """Each writer's files, from the one flat sheet."""
    source = os.path.join(work, "sheet.fods")
    subprocess.run([sys.executable, os.path.join(HERE, "workbooks", "make_sheet.py"), source], check=True)
    lo = os.path.join(work, "libreoffice")
    env = dict(os.environ, LANG="C.UTF-8")
    for kind in ("xlsx", "ods"):
        subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--convert-to", kind,
                        "--outdir", lo, source], check=True, capture_output=True, env=env, timeout=300)
    books = {("libreoffice", k): os.path.join(lo, "sheet." + k) for k in ("xlsx", "ods")}
    gn = os.path.join(work, "gnumeric")
    os.makedirs(gn)
    for kind, exporter in (("xlsx", "Gnumeric_Excel:xlsx2"), ("ods", "Gnumeric_OpenCalc:openoffice")):
        out = os.path.join(gn, "sheet." + kind)
        subprocess.run(["ssconvert", "--export-type=" + exporter, books[("libreoffice", "xlsx")], out], check=True,
                       capture_output=True, timeout=300)
        books[("gnumeric", kind)] = out
    py = os.path.join(work, "openpyxl.xlsx")
    subprocess.run([system_python(), "-c", "import openpyxl, sys\n"
                    "openpyxl.load_workbook(sys.argv[1]).save(sys.argv[2])", books[("libreoffice", "xlsx")], py],
                   check=True, timeout=120)
    books[("openpyxl", "xlsx")] = py
    return books


def shown(work, book, extra=()):
    """convert's output, and what inspect shows per barcode."""
    image = os.path.join(work, "out.img")
    if os.path.exists(image):
        os.remove(image)
    code, output = run(["convert", book, "-o", image, *extra])
    if code != 0:
        return code, output, {}
    _, listing = run(["inspect", image] + [b for b, _ in SHEET] + ["6900000000011"])
    texts = {}
    for line in listing.splitlines():
        barcode, _, text = line.partition(": ")
        if len(barcode) == 13 and barcode.isdigit():
            texts[barcode] = text
    return code, output, texts


# ---- broken and edge-case workbooks, written here ---------------------------

def xlsx_parts(sheet_xml, shared=None, extra_parts=None):
    parts = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                               'content-types"/>',
        "_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       '<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                       'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                           '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'worksheet" Target="worksheets/sheet1.xml"/>' + (
                '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                'sharedStrings" Target="sharedStrings.xml"/>' if shared is not None else "") + "</Relationships>",
        "xl/worksheets/sheet1.xml": sheet_xml,
    }
    if shared is not None:
        parts["xl/sharedStrings.xml"] = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
                                         "".join(f"<si><t>{s}</t></si>" for s in shared) + "</sst>")
    parts.update(extra_parts or {})
    return parts


def write_zip(path, parts, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression) as z:
        for name, data in parts.items():
            z.writestr(name, data if isinstance(data, bytes) else data.encode("utf-8"))


def sheet(rows):
    """rows: (row number, [cell xml...]) into a worksheet."""
    body = "".join(f'<row r="{r}">{"".join(cells)}</row>' for r, cells in rows)
    return ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + body +
            "</sheetData></worksheet>")


def s(text):
    return f'<c t="inlineStr"><is><t>{text}</t></is></c>'


def n(value):
    return f"<c><v>{value}</v></c>"


TITLE = (1, [s("条码"), s("品名")])


def set_declared_size(path, name, size):
    """Rewrites the central directory's uncompressed size of one part."""
    data = bytearray(open(path, "rb").read())
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        name_length = struct.unpack_from("<H", data, at + 28)[0]
        if data[at + 46:at + 46 + name_length] == name.encode():
            struct.pack_into("<I", data, at + 24, size)
        at = data.find(b"PK\x01\x02", at + 4)
    open(path, "wb").write(bytes(data))


def broken_cases(work):
    """(name, path, options, exit code, lines that must be there)."""
    cases = []

    def book(name, parts, **kw):
        path = os.path.join(work, name)
        write_zip(path, parts, **kw)
        return path

    bad = "[log] 工作簿文件已损坏或不完整，请在表格软件中重新保存后，再生成"
    big = "[log] 工作簿解压后的数据过大或压缩比异常，请删减数据后，再生成"
    old = "[log] 文件为旧版xls或加密的工作簿，无法读取，请在表格软件中另存为不加密的xlsx文件后，再生成"
    good = sheet([TITLE, (2, [n("6950740943218"), s("雪饼")])])

    path = book("ratio.xlsx", xlsx_parts(sheet([TITLE]) + " " * (12 << 20)))
    cases.append(("a part that inflates more than 1000-fold", path, [], 1, [big, "[error] bad-list"]))
    path = book("declared.xlsx", xlsx_parts(good))
    set_declared_size(path, "xl/worksheets/sheet1.xml", 65 << 20)
    cases.append(("a part that declares more than 64 MB", path, [], 1, [big]))
    path = book("lying.xlsx", xlsx_parts(sheet([TITLE] + [(r, [n(6950740943000 + r), s("饼")]) for r in range(2, 3000)])))
    set_declared_size(path, "xl/worksheets/sheet1.xml", 2000)
    cases.append(("a part that inflates past the size it declares", path, [], 1, [bad]))
    path = book("strings.xlsx", xlsx_parts(good, shared=[str(i) for i in range((1 << 20) + 1)]))
    cases.append(("more shared strings than the table holds", path, [], 1, [big]))
    whole = open(book("whole.xlsx", xlsx_parts(good)), "rb").read()
    path = os.path.join(work, "truncated.xlsx")
    open(path, "wb").write(whole[:len(whole) // 2])
    cases.append(("a truncated archive", path, [], 1, [bad, "[error] bad-list"]))
    damaged = bytearray(whole)
    body = damaged.find(b"xl/worksheets/sheet1.xml") + 40
    for i in range(body, body + 20):
        damaged[i] ^= 0x5A
    path = os.path.join(work, "damaged.xlsx")
    open(path, "wb").write(bytes(damaged))
    cases.append(("a damaged part", path, [], 1, [bad]))
    parts = xlsx_parts(good)
    del parts["xl/worksheets/sheet1.xml"]
    cases.append(("a missing sheet part", book("missing.xlsx", parts), [], 1, [bad]))
    cases.append(("a ZIP that is no workbook", book("other.xlsx", {"readme.txt": "hello"}), [], 1, [bad]))
    path = os.path.join(work, "legacy.xls")
    open(path, "wb").write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 4000)
    cases.append(("an old .xls or a password-protected workbook", path, [], 1, [old, "[error] bad-list"]))
    cases.append(("an encrypted .ods", book("locked.ods", {
        "mimetype": "application/vnd.oasis.opendocument.spreadsheet",
        "META-INF/manifest.xml": '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:'
                                 '1.0"><manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/>'
                                 "</manifest:file-entry></manifest:manifest>",
        "content.xml": b"\x93\x11garbage"}), [], 1, [old]))
    laughs = ('<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">' +
              "".join(f'<!ENTITY {chr(98 + i)} "{("&" + chr(97 + i) + ";") * 10}">' for i in range(8)) +
              ']><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
              '<row r="1"><c t="inlineStr"><is><t>&i;</t></is></c></row></sheetData></worksheet>')
    cases.append(("entities that expand a billion-fold", book("laughs.xlsx", xlsx_parts(laughs)), [], 1, [bad]))
    external = ('<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
                '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                '<row r="1"><c t="inlineStr"><is><t>条码</t></is></c></row><row r="2"><c t="inlineStr"><is><t>&x;'
                "</t></is></c></row></sheetData></worksheet>")
    cases.append(("an external entity", book("external.xlsx", xlsx_parts(external)), ["--no-check13"], 1, [bad]))

    rows = "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c></row>' for r in range(2, 1048577))
    path = book("million.xlsx", xlsx_parts(sheet([TITLE])[:-len("</sheetData></worksheet>")] + rows +
                                           "</sheetData></worksheet>"))
    cases.append(("a sheet of 1,048,576 rows", path, ["--no-check13"], 1,
                  ["[log] 有1048575条", "[log] 文件长度大于15000条数据，请删减条码后，再生成",
                   "[error] too-many-records"]))
    long_text = "价" * 11000  # 33 KB of UTF-8
    path = book("long-cell.xlsx", xlsx_parts(sheet([TITLE, (2, [n("6950740943218"), s("短")]),
                                                    (4, [n("6950740943225"), s(long_text)])])))
    cases.append(("a 32 KB cell", path, [], 0, ["[log] 第4行等1条记录的文字超过200字节，已在整字处截断"]))
    path = book("long-barcode.xlsx", xlsx_parts(sheet([TITLE, (7, [s(long_text)])])))
    cases.append(("a 32 KB barcode", path, [], 1, ["[log] 第7行的条码大于13位,请调整后再重新生成"]))
    path = book("fraction.xlsx", xlsx_parts(sheet([TITLE, (2, [n("6950740943218")]), (5, [n("6950740943.25")])])))
    cases.append(("a barcode with a fraction", path, ["--no-check13"], 1,
                  ["[log] 第5行的条码是带小数的数字，请调整后再重新生成", "[error] bad-list"]))
    path = book("short.xlsx", xlsx_parts(sheet([TITLE, (2, [n("6950740943218")]), (9, [n("695074")])])))
    cases.append(("a short barcode names its row", path, [], 1, ["[log] 第9行的条码小于13位,请调整后再重新生成"]))
    path = book("emoji.xlsx", xlsx_parts(sheet([TITLE, (2, [n("6950740943218"), s("饼")]),
                                                (6, [n("6950740943225"), s("笑😀")])])))
    cases.append(("a character GBK lacks names its row", path, [], 1,
                  ["[log] 第6行的字符“😀”(U+1F600)无法转换为GBK，请更改后再生成", "[error] encoding"]))
    path = book("duplicate.xlsx", xlsx_parts(sheet([TITLE, (3, [n("6950740943218")]), (4, []),
                                                    (7, [n("6950740943225")]), (12, [n("6950740943218")])]),
                                             shared=["unused"]))
    cases.append(("equal barcodes name their rows", path, [], 1,
                  ["[log] 有3条", "[log] 第3行和第12行条码相同，请更改后再生成", "[error] duplicate"]))
    path = book("empty.xlsx", xlsx_parts(sheet([])))
    cases.append(("a sheet with no rows", path, [], 1,
                  ["[log] 文件为空，没有标题行和条码，请检查文件后，再生成", "[error] bad-list"]))
    # The rules of a text list: a title row alone is refused, a row of
    # nothing but spaces is skipped and counted, keeping the rows' numbers.
    path = book("title-only.xlsx", xlsx_parts(sheet([TITLE])))
    cases.append(("a title row alone", path, [], 1,
                  ["[log] 文件中没有条码数据，请检查文件后，再生成", "[error] empty-list"]))
    path = book("blank-row.xlsx", xlsx_parts(sheet([TITLE, (2, [n("6950740943218"), s("饼")]), (3, [s(" "), s("  ")]),
                                                    (4, [n("6950740943225"), s("糖")]), (5, [n("6950740943218")])])))
    cases.append(("a blank row", path, [], 1,
                  ["[log] 有3条", "[log] 已跳过1个空行", "[log] 第2行和第5行条码相同，请更改后再生成"]))
    parts = xlsx_parts(good, extra_parts={
        "xl/workbook.xml": '<workbook xmlns:r="r"><sheets><sheet name="Lookup" sheetId="2" state="hidden" r:id="rId9"/>'
                           '<sheet name="Prices" sheetId="1" r:id="rId1"/></sheets></workbook>'})
    parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>", '<Relationship Id="rId9" Type="t/worksheet" Target="worksheets/lookup.xml"/>'
                            "</Relationships>")
    parts["xl/worksheets/lookup.xml"] = sheet([TITLE, (2, [s("not a barcode")])])
    cases.append(("a hidden first sheet is passed over", book("hidden-sheet.xlsx", parts), [], 0,
                  ["[log] 文件为工作簿，已读取工作表“Prices”", "[log] 有1条"]))
    cell = '<table:table-cell office:value-type="string"><text:p>{}</text:p></table:table-cell>'
    content = ('<office:document-content xmlns:office="o" xmlns:table="t" xmlns:text="x"><office:body>'
               '<office:spreadsheet><table:table table:name="T"><table:table-row>' + cell.format("条码") +
               cell.format("品名") + cell.format("单位") + cell.format("单价") + "</table:table-row><table:table-row>" +
               '<table:table-cell office:value-type="float" office:value="6950740943218"><text:p>6.95074E+12</text:p>'
               '</table:table-cell><table:table-cell table:number-columns-spanned="2" office:value-type="string">'
               "<text:p>合并</text:p></table:table-cell><table:covered-table-cell office:value-type=\"string\">"
               "<text:p>藏起来的</text:p></table:covered-table-cell>"
               '<table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>'
               "</table:table-row>"
               "</table:table></office:spreadsheet></office:body></office:document-content>")
    path = book("covered.ods", {"mimetype": "application/vnd.oasis.opendocument.spreadsheet", "content.xml": content})
    cases.append(("a merged cell hides what the cells it covers keep", path, [], 0, ["[log] 有1条"],
                  {"6950740943218": "品名:合并 | 单位: | 单价:2"}))
    hidden = ('<office:document-content xmlns:office="o" xmlns:table="t" xmlns:text="x" xmlns:style="s">'
              '<office:automatic-styles><style:style style:name="ta2" style:family="table"><style:table-properties '
              'table:display="false"/></style:style></office:automatic-styles><office:body><office:spreadsheet>'
              '<table:table table:name="Lookup" table:style-name="ta2"><table:table-row>' + cell.format("x") +
              "</table:table-row><table:table-row>" + cell.format("not a barcode") + "</table:table-row></table:table>"
              '<table:table table:name="Prices"><table:table-row>' + cell.format("条码") + cell.format("品名") +
              "</table:table-row><table:table-row>" + cell.format("6950740943218") + cell.format("饼") +
              "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>")
    path = book("hidden-sheet.ods", {"mimetype": "application/vnd.oasis.opendocument.spreadsheet", "content.xml": hidden})
    cases.append(("a hidden first .ods sheet is passed over", path, [], 0,
                  ["[log] 文件为工作簿，已读取工作表“Prices”", "[log] 有1条"]))
    path = book("backwards.xlsx", xlsx_parts(sheet([TITLE, (5, [n("6950740943218")]), (3, [n("695074")])])))
    cases.append(("a row numbered before the one above counts as the next", path, [], 1,
                  ["[log] 第6行的条码小于13位,请调整后再重新生成"]))
    far = ('<office:document-content xmlns:office="o" xmlns:table="t" xmlns:text="x"><office:body>'
           '<office:spreadsheet><table:table table:name="T"><table:table-row>' + cell.format("条码") +
           cell.format("品名") + "</table:table-row>" +
           '<table:table-row table:number-rows-repeated="16777215"><table:table-cell/></table:table-row>' * 2 +
           "<table:table-row>" + cell.format("6950740943218") + cell.format("远") + "</table:table-row>"
           "</table:table></office:spreadsheet></office:body></office:document-content>")
    path = book("far.ods", {"mimetype": "application/vnd.oasis.opendocument.spreadsheet", "content.xml": far})
    cases.append(("rows past 16,777,216 are not read", path, [], 1, ["[error] empty-list"]))
    path = book("stored.xlsx", xlsx_parts(good), compression=zipfile.ZIP_STORED)
    cases.append(("a workbook stored without compression", path, [], 0, ["[log] 有1条"]))
    return cases


def main():
    bin_dir = sys.argv[1]
    if "--wine" in sys.argv[2:]:
        QUENLAR.extend([sys.argv[sys.argv.index("--wine") + 1], os.path.join(bin_dir, "quenlar-cli.exe")])
    else:
        QUENLAR.append(os.path.join(bin_dir, "quenlar-cli"))
    for program in ("soffice", "ssconvert"):
        if not shutil.which(program):
            print(f"FAIL: {program} is not installed (scripts/install-deps.sh installs it)")
            return 1
    work = tempfile.mkdtemp()
    try:
        books = make_books(work)
        for (writer, kind), differs in WRITERS.items():
            code, output, texts = shown(work, books[(writer, kind)])
            want = {b: differs.get(b, t) for b, t in SHEET}
            check(f"{writer} {kind} converts", code == 0 and "[log] 文件为工作簿，已读取工作表“价格表”" in output, output)
            for barcode, text in want.items():
                check(f"{writer} {kind} {barcode}", texts.get(barcode) == text, f"got {texts.get(barcode)!r}")
        for writer, kind in (("libreoffice", "xlsx"), ("libreoffice", "ods")):
            book = books[(writer, kind)]
            code, output, texts = shown(work, book, ["--sheet", "第二页"])
            check(f"{writer} {kind} --sheet", code == 0 and texts.get("6900000000011") == "品名:第二页的货" and
                  "[log] 文件为工作簿，已读取工作表“第二页”" in output, output)
            code, output = run(["convert", book, "--sheet", "没有这页"])
            check(f"{writer} {kind} --sheet of none", code == 1 and
                  "[log] 工作簿中没有名为“没有这页”的工作表，请检查工作表名称后，再生成\n[error] bad-list" in output, output)
        # Known by its bytes, not its name.
        renamed = os.path.join(work, "price-list.txt")
        shutil.copy(books[("libreoffice", "ods")], renamed)
        code, output, texts = shown(work, renamed)
        check("a workbook named .txt", code == 0 and texts.get("6950740943218") == SHEET[0][1], output)

        for name, path, options, want_code, lines, *shows in broken_cases(work):
            image = os.path.join(work, "x.img")
            try:
                code, output = run(["convert", path, "-o", image, *options], timeout=120)
            except subprocess.TimeoutExpired:
                check(name, False, "hangs")
                continue
            got = output.splitlines()
            check(name, code == want_code and all(line in got for line in lines),
                  f"exit {code}, wanted {want_code}:\n{output}")
            for barcode, text in (shows[0] if shows else {}).items():
                _, listing = run(["inspect", image, barcode])
                check(f"{name}: {barcode}", f"{barcode}: {text}" in listing.splitlines(), listing)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
