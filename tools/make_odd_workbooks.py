#!/usr/bin/python3
"""Makes the test workbooks of kinds other programs write and ours must still read or refuse well.

    tools/make_odd_workbooks.py      # writes tests/fixtures/{book-stream,format-count-long,duplicate-cells,biff2,biff4}.xls

- book-stream.xls: a BIFF8 workbook written by python3-xlwt whose workbook stream is named "Book"
  (the BIFF5 name, which some libraries and older tools use for BIFF8 too).
- format-count-long.xls: a BIFF8 workbook written by python3-xlwt whose FORMAT record for
  '0.0"点"' says it holds more characters than it does.
- duplicate-cells.xls: the xlwt workbook with two records for some cells, the later ones standing
  for the earlier ones as other readers take them, and starting at an earlier column (so that
  a writer that sorts cells by their first column puts them first): in row 3 a MULRK (111, 222,
  333) over columns 0-2 after the LABELSST of column 1 and before the RK of column 2; in row 4
  a MULBLANK over columns 0-1 after the row's last cell.
- biff2.xls, biff4.xls: bare BIFF2 and BIFF4 worksheets (Excel 2.1 and Excel 4), no compound file.

Needs Debian's python3-xlwt and python3-xlrd (only to make the files; the tests read the
committed ones).
"""

import datetime
import io
import os
import struct

import xlrd.compdoc
import xlwt

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")


def xlwt_book():
    """A small diary-like sheet: a header, dates, texts, numbers in a format of its own."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("日誌")
    bold = xlwt.easyxf("font: bold on")
    date = xlwt.easyxf(num_format_str="yyyy/mm/dd")
    points = xlwt.easyxf(num_format_str='0.0"点"')
    for col, text in enumerate(["日付", "今日の予定", "点数"]):
        sheet.write(0, col, text, bold)
    for i in range(10):
        sheet.write(i + 1, 0, datetime.date(2002, 4, 1) + datetime.timedelta(days=i), date)
        sheet.write(i + 1, 1, "予定 %d" % i)
        sheet.write(i + 1, 2, 60 + i * 2.5, points)
    sheet.col(1).width = 30 * 256
    out = io.BytesIO()
    book.save(out)
    return bytearray(out.getvalue())


def workbook_stream(data):
    return xlrd.compdoc.CompDoc(bytes(data), logfile=open(os.devnull, "w")).get_named_stream("Workbook")


def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        yield pos, rtype, length
        pos += 4 + length


def rename_workbook_stream(data, name):
    """Renames the directory entry "Workbook" in place (the name and its length field)."""
    old = "Workbook".encode("utf-16-le") + b"\0\0"
    at = data.find(old)
    assert at >= 0 and data.find(old, at + 1) < 0
    encoded = name.encode("utf-16-le") + b"\0\0"
    data[at:at + 64] = encoded + b"\0" * (64 - len(encoded))
    struct.pack_into("<H", data, at + 64, len(encoded))
    return data


def lengthen_format_count(data, code, extra):
    """Adds `extra` to the character count of the FORMAT record holding `code`."""
    stream = workbook_stream(data)
    for pos, rtype, length in records(stream):
        if rtype != 0x041E:
            continue
        record = bytes(stream[pos:pos + 4 + length])
        count, flags = struct.unpack_from("<HB", record, 6)
        chars = record[9:].decode("utf-16-le" if flags & 1 else "latin-1")
        if chars != code:
            continue
        at = data.find(record)
        assert at >= 0 and data.find(record, at + 1) < 0, "the record is not in one piece"
        struct.pack_into("<H", data, at + 6, count + extra)
        return data
    raise SystemExit("no FORMAT record for %r" % code)


def with_duplicate_cells(data):
    stream = bytearray(workbook_stream(data))
    inserts = []
    for pos, rtype, length in records(stream):
        row, col = struct.unpack_from("<HH", stream, pos + 4) if length >= 4 else (None, None)
        end = pos + 4 + length
        if rtype == 0x00FD and (row, col) == (3, 1):
            rk = lambda n: (n << 2) | 2
            inserts.append((end, rec(0x00BD, struct.pack("<HHHIHIHIH", 3, 0, 15, rk(111), 15, rk(222),
                                                         15, rk(333), 2))))
        if rtype == 0x027E and (row, col) == (4, 2):
            inserts.append((end, rec(0x00BE, struct.pack("<HHHHH", 4, 0, 15, 15, 1))))
    assert len(inserts) == 2
    for at, record in reversed(inserts):
        stream[at:at] = record
    out = io.BytesIO()
    xlwt.CompoundDoc.XlsDoc().save(out, bytes(stream))
    return bytearray(out.getvalue())


def rec(rtype, payload=b""):
    return struct.pack("<HH", rtype, len(payload)) + payload


def biff2():
    """Excel 2.1: BOF 0x0009, INTEGER, NUMBER and LABEL cells, EOF."""
    cell = lambda row, col: struct.pack("<HH3s", row, col, b"\0\0\0")
    return (rec(0x0009, struct.pack("<HH", 0x0002, 0x0010))
            + rec(0x0000, struct.pack("<HHHH", 0, 3, 0, 2))  # DIMENSIONS
            + rec(0x0004, cell(0, 0) + bytes([4]) + b"Date")  # LABEL
            + rec(0x0002, cell(1, 0) + struct.pack("<H", 37347))  # INTEGER
            + rec(0x0003, cell(2, 1) + struct.pack("<d", 2.5))  # NUMBER
            + rec(0x000A))


def biff4():
    """Excel 4 worksheet: BOF 0x0409, DIMENSIONS, NUMBER and LABEL cells, EOF."""
    return (rec(0x0409, struct.pack("<HHH", 0x0000, 0x0010, 0x0D66))
            + rec(0x0200, struct.pack("<HHHHH", 0, 3, 0, 2, 0))
            + rec(0x0204, struct.pack("<HHHH", 0, 0, 15, 4) + b"Date")
            + rec(0x0203, struct.pack("<HHHd", 1, 0, 15, 37347.0))
            + rec(0x0203, struct.pack("<HHHd", 2, 1, 15, 2.5))
            + rec(0x000A))


def main():
    files = {
        "book-stream.xls": rename_workbook_stream(xlwt_book(), "Book"),
        "format-count-long.xls": lengthen_format_count(xlwt_book(), '0.0"点"', 20),
        "duplicate-cells.xls": with_duplicate_cells(xlwt_book()),
        "biff2.xls": biff2(),
        "biff4.xls": biff4(),
    }
    for name, data in files.items():
        with open(os.path.join(FIXTURES, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
