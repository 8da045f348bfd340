#!/usr/bin/python3
"""Makes the committed .xls workbooks: the test fixtures, among them the 2002 blank diary that first
runs started from before the program made new diaries itself (a new diary must hold its cells).

Each workbook is written as a flat OpenDocument spreadsheet (.fods) in a temporary folder and
converted with LibreOffice (a real spreadsheet program writes the .xls, so the files hold what the
teacher's files hold). Needs /usr/bin/python3 and `soffice` (libreoffice-calc-nogui).

    tools/make_workbooks.py            # writes tests/fixtures/*.xls
    tools/make_workbooks.py NAME...    # writes only those (e.g. no-date-format)
"""

import datetime
import os
import random
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIRST_DAY = datetime.date(2002, 4, 1)
DAYS = 370  # 2002-04-01 .. 2003-04-05
WEEKDAYS = "月火水木金土日"  # Monday first, as date.weekday() counts

HEADERS = (["日付", "今日の予定", "曜日"] + ["時間%d" % i for i in range(1, 8)]
           + ["内容%d" % i for i in range(1, 8)] + ["感想", "出欠"])


def quote(s):
    """An attribute value; line breaks and tabs as character references so they survive."""
    return escape(s, {'"': "&quot;", "\n": "&#10;", "\r": "&#13;", "\t": "&#9;"})


def paragraph_text(s):
    """Text of one <text:p>, with every space, tab and line break spelled out."""
    out = []
    for ch in s:
        if ch == " ":
            out.append("<text:s/>")
        elif ch == "\t":
            out.append("<text:tab/>")
        elif ch == "\n":
            out.append("<text:line-break/>")
        else:
            out.append(escape(ch))
    return "".join(out)


class Cell:
    def __init__(self, xml):
        self.xml = xml


def text(s, style=None):
    st = ' table:style-name="%s"' % style if style else ""
    # The value goes in office:string-value: LibreOffice drops <text:tab/> and <text:line-break/>
    # of the paragraph when it reads a flat file.
    return Cell('<table:table-cell%s office:value-type="string" office:string-value="%s">'
                '<text:p>%s</text:p></table:table-cell>' % (st, quote(s), paragraph_text(s)))


def rich(plain, bold):
    return Cell('<table:table-cell office:value-type="string"><text:p>%s'
                '<text:span text:style-name="T1">%s</text:span></text:p></table:table-cell>'
                % (paragraph_text(plain), paragraph_text(bold)))


def number(v, style=None):
    st = ' table:style-name="%s"' % style if style else ""
    return Cell('<table:table-cell%s office:value-type="float" office:value="%s"><text:p>%s'
                '</text:p></table:table-cell>' % (st, repr(v), repr(v)))


def boolean(v):
    return Cell('<table:table-cell office:value-type="boolean" office:boolean-value="%s">'
                '<text:p>%s</text:p></table:table-cell>'
                % ("true" if v else "false", "TRUE" if v else "FALSE"))


def date(d):
    return Cell('<table:table-cell table:style-name="ceDate" office:value-type="date" '
                'office:date-value="%s"><text:p>%s</text:p></table:table-cell>'
                % (d.isoformat(), d.strftime("%Y/%m/%d")))


def formula(f, value):
    """A formula with its cached result (text, number or an error text starting with '#')."""
    if isinstance(value, str) and value.startswith("#"):
        return Cell('<table:table-cell table:formula="%s"><text:p>%s</text:p></table:table-cell>'
                    % (quote(f), escape(value)))
    if isinstance(value, str):
        # No office:string-value here: with it LibreOffice caches the number 0.
        return Cell('<table:table-cell table:formula="%s" office:value-type="string">'
                    '<text:p>%s</text:p></table:table-cell>' % (quote(f), paragraph_text(value)))
    return Cell('<table:table-cell table:formula="%s" office:value-type="float" '
                'office:value="%s"><text:p>%s</text:p></table:table-cell>'
                % (quote(f), repr(value), repr(value)))


def styled_empty(style):
    return Cell('<table:table-cell table:style-name="%s"/>' % style)


class Sheet:
    def __init__(self, name, widths_cm=()):
        self.name = name
        self.widths = list(widths_cm)
        self.rows = {}  # 1-based row -> {1-based column: Cell}

    def put(self, row, col, cell):
        self.rows.setdefault(row, {})[col] = cell

    def xml(self, column_styles):
        out = ['<table:table table:name="%s">' % quote(self.name)]
        for w in self.widths:
            out.append('<table:table-column table:style-name="%s"/>' % column_styles[w])
        last = 0
        for r in sorted(self.rows):
            if r - last > 1:
                out.append('<table:table-row table:number-rows-repeated="%d">'
                           '<table:table-cell/></table:table-row>' % (r - last - 1))
            cells = self.rows[r]
            out.append("<table:table-row>")
            col = 0
            for c in sorted(cells):
                if c - col > 1:
                    out.append('<table:table-cell table:number-columns-repeated="%d"/>'
                               % (c - col - 1))
                out.append(cells[c].xml)
                col = c
            out.append("</table:table-row>")
            last = r
        out.append("</table:table>")
        return "".join(out)


def document(title, sheets):
    widths = sorted({w for s in sheets for w in s.widths})
    column_styles = {w: "co%d" % i for i, w in enumerate(widths)}
    col_xml = "".join(
        '<style:style style:name="%s" style:family="table-column">'
        '<style:table-column-properties style:column-width="%.2fcm"/></style:style>'
        % (column_styles[w], w) for w in widths)
    meta = "<office:meta><dc:title>%s</dc:title></office:meta>" % escape(title) if title else ""
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
%s
<office:automatic-styles>
<number:date-style style:name="N1"><number:year number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:day number:style="long"/></number:date-style>
<style:style style:name="ceBold" style:family="table-cell"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold" style:font-weight-complex="bold"/></style:style>
<style:style style:name="ceDate" style:family="table-cell" style:data-style-name="N1"/>
<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold" style:font-weight-complex="bold"/></style:style>
%s
</office:automatic-styles>
<office:body><office:spreadsheet>%s</office:spreadsheet></office:body>
</office:document>
""" % (meta, col_xml, "".join(s.xml(column_styles) for s in sheets))


def diary_sheet(name="sheet1"):
    s = Sheet(name, [2.6, 5.0, 1.2] + [2.0] * 7 + [4.0] * 7 + [8.0, 1.5])
    for c, h in enumerate(HEADERS, start=1):
        s.put(1, c, text(h, "ceBold"))
    for i in range(DAYS):
        d = FIRST_DAY + datetime.timedelta(days=i)
        s.put(2 + i, 1, date(d))
        s.put(2 + i, 3, text(WEEKDAYS[d.weekday()]))
    return s


SUBJECTS = ["国語", "数学", "英語", "理科", "社会", "音楽", "美術", "保健体育", "技術・家庭",
            "道徳", "学活", "総合"]
TOPICS = ["連立方程式", "電流と電圧", "不定詞", "日本国憲法", "漢字の書き取り", "植物の細胞",
          "マット運動", "版画の下絵", "地図の読み方", "確率の計算", "合唱コンクールの練習"]
EVENTS = ["委員会", "部活動", "小テスト", "避難訓練", "授業参観", "遠足の準備", "朝読書"]
THOUGHTS = ["今日は楽しかった。", "宿題が多かった。", "明日も頑張ろう。", "少し疲れた。"]


def rich_workbook():
    rnd = random.Random(2002)
    s = diary_sheet()
    s.put(1, 20, text("備考", "ceBold"))
    counts = {}
    for row in range(2, 367):
        d = FIRST_DAY + datetime.timedelta(days=row - 2)
        if d.weekday() >= 5 or rnd.random() < 0.1:
            continue
        if rnd.random() < 0.6:
            s.put(row, 2, text(rnd.choice(EVENTS)))
        for p in range(7):
            if rnd.random() < 0.8:
                subject = rnd.choice(SUBJECTS)
                s.put(row, 4 + p, text(subject))
                counts[subject] = counts.get(subject, 0) + 1
            if rnd.random() < 0.5:
                s.put(row, 11 + p, text(rnd.choice(TOPICS)))
        if rnd.random() < 0.7:
            s.put(row, 18, text("".join(rnd.sample(THOUGHTS, 2))))
        s.put(row, 19, number(1))
    # Special cells (row and column 1-based).
    s.put(10, 2, text("遠足の準備\n"))
    s.put(10, 18, text("一行目：朝から雨。\n二行目：理科の実験。\n三行目：部活は中止。"))
    s.put(11, 2, text("予定A\t予定B"))
    s.put(11, 5, text("改行\r\nCRLF"))
    s.put(12, 18, text("".join("（%d）%s" % (i, THOUGHTS[i % 4]) for i in range(1, 800))[:9600]))
    s.put(12, 11, text("".join("[%05d] The quick brown fox jumps over the lazy dog. " % i
                               for i in range(400))[:10000]))
    s.put(13, 4, text("理科🧪"))
    s.put(13, 18, text("楽しかった😀"))
    s.put(14, 2, text("  前後に空白  "))
    s.put(14, 18, text("\u3000全角空白\u3000"))
    for c, t in zip(range(11, 16), ["0123", "2002/4/1", "3", "=1+1", "TRUE"]):
        s.put(15, c, text(t))
    s.put(16, 5, number(3))
    s.put(16, 12, number(2.5))
    s.put(16, 2, number(3.14159265358979))
    s.put(16, 18, number(-1))
    s.put(16, 13, boolean(True))
    s.put(16, 14, number(1e20))
    s.put(17, 11, formula('of:="復習"&"プリント"', "復習プリント"))
    s.put(17, 13, formula("of:=2*3", 6))
    s.put(17, 14, formula("of:=1/0", "#DIV/0!"))
    s.put(17, 15, formula("of:=1=1", 1))
    s.put(18, 18, rich("今日は", "本当に楽しかった"))
    s.put(19, 18, text("波ダッシュ〜全角チルダ～ﾊﾝｶｸｶﾅ①㈱髙﨑"))
    # Columns 19/20: numbers side by side (stored as one multi-number record) and formulas.
    for row in range(30, 40):
        s.put(row, 19, number(row % 2))
        s.put(row, 20, number(row * 10))
    s.put(41, 20, formula("of:=SUM([.S2:.S366])", 0))  # cached result filled below
    # Formatted empty cells side by side (one multi-blank record).
    for c in range(5, 9):
        s.put(21, c, styled_empty("ceBold"))
    for row in range(367, 372):
        s.put(row, 2, text("春休みの予定%d" % (row - 366)))
    total = sum(1 for r in s.rows.values() if 19 in r and 'value="1"' in r[19].xml
                and 'float' in r[19].xml)
    s.put(41, 20, formula("of:=SUM([.S2:.S366])", total))

    stats = Sheet("統計", [3.0, 3.0])
    stats.put(1, 1, text("科目", "ceBold"))
    stats.put(1, 2, text("回数", "ceBold"))
    for i, subject in enumerate(SUBJECTS, start=2):
        stats.put(i, 1, text(subject))
        stats.put(i, 2, formula('of:=COUNTIF([$sheet1.$D$2:.$J$366];"%s")' % subject,
                                counts.get(subject, 0)))
    stats.put(15, 1, text("最初の日"))
    stats.put(15, 2, Cell('<table:table-cell table:style-name="ceDate" '
                          'table:formula="of:=[$sheet1.A2]" office:value-type="date" '
                          'office:date-value="2002-04-01"><text:p>2002/04/01</text:p>'
                          '</table:table-cell>'))
    return document("Corvelle test diary", [s, stats])


def case_sheet_workbook():
    s = Sheet("Sheet1", [3.0, 3.0])
    s.put(1, 1, text("日付", "ceBold"))
    s.put(2, 1, date(FIRST_DAY))
    s.put(2, 2, text("大文字のシート"))
    return document(None, [s])


def other_first_workbook():
    first = Sheet("一覧", [3.0])
    first.put(1, 1, text("一覧のセル"))
    s = Sheet("sheet1", [3.0, 3.0])
    s.put(1, 1, text("日付", "ceBold"))
    s.put(2, 1, date(FIRST_DAY))
    s.put(2, 2, text("二枚目のシート"))
    return document(None, [first, s])


def blank_diary_workbook():
    return document(None, [diary_sheet()])


def no_date_format_workbook():
    """A workbook whose cells hold no date: it has no cell format that shows a date."""
    s = Sheet("sheet1", [3.0, 3.0, 3.0])
    for c, h in enumerate(HEADERS[:3], start=1):
        s.put(1, c, text(h, "ceBold"))
    s.put(2, 1, text("2002/04/01"))
    s.put(2, 2, text("日付の書式のない表"))
    s.put(2, 3, number(3))
    return document(None, [s])


OUTPUTS = [
    ("tests/fixtures/rich.xls", rich_workbook),
    ("tests/fixtures/case-sheet.xls", case_sheet_workbook),
    ("tests/fixtures/other-first.xls", other_first_workbook),
    ("tests/fixtures/blank-diary-2002.xls", blank_diary_workbook),
    ("tests/fixtures/no-date-format.xls", no_date_format_workbook),
]


def main():
    soffice = shutil.which("soffice")
    if not soffice:
        sys.exit("soffice not found: install libreoffice-calc-nogui")
    work = tempfile.mkdtemp(prefix="corvelle-workbooks-")
    try:
        profile = "file://" + os.path.join(work, "profile")
        only = set(sys.argv[1:])
        for target, make in OUTPUTS:
            if only and os.path.splitext(os.path.basename(target))[0] not in only:
                continue
            base = os.path.splitext(os.path.basename(target))[0]
            fods = os.path.join(work, base + ".fods")
            with open(fods, "w", encoding="utf-8") as f:
                f.write(make())
            subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless",
                            "--convert-to", 'xls:MS Excel 97', "--outdir", work, fods],
                           check=True, stdout=subprocess.DEVNULL)
            dest = os.path.join(ROOT, target)
            if os.path.exists(dest):
                os.chmod(dest, 0o644)
            shutil.copyfile(os.path.join(work, base + ".xls"), dest)
            print("wrote", target)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
