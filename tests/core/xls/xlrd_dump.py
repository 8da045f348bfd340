#!/usr/bin/python3
"""Dumps a workbook as the independent reader xlrd sees it, one line per fact.

    xlrd_dump.py FILE

Lines: "sheet<TAB>index<TAB>name", "colwidth<TAB>sheet<TAB>col<TAB>width",
"cell<TAB>sheet<TAB>row<TAB>col<TAB>type<TAB>value<TAB>font weight<TAB>number format".
Exit status 2 when xlrd is missing, 1 when it cannot read the file.
"""

import sys

try:
    import xlrd
except ImportError:
    sys.stderr.write("xlrd is not installed\n")
    sys.exit(2)


def main():
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    except Exception as e:  # the reader's own errors are many
        sys.stderr.write("xlrd cannot read %s: %s\n" % (sys.argv[1], e))
        sys.exit(1)
    out = []
    for si in range(book.nsheets):
        sheet = book.sheet_by_index(si)
        out.append("sheet\t%d\t%s" % (si, sheet.name))
        for col, info in sorted(sheet.colinfo_map.items()):
            out.append("colwidth\t%d\t%d\t%d" % (si, col, info.width))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                weight = book.font_list[xf.font_index].weight
                fmt = book.format_map[xf.format_key].format_str
                out.append("cell\t%d\t%d\t%d\t%d\t%r\t%d\t%s"
                           % (si, r, c, cell.ctype, cell.value, weight, fmt))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
