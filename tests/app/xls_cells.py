#!/usr/bin/python3
"""Checks cells of sheet1 of an .xls file with xlrd, a reader independent of the program.

Usage: xls_cells.py FILE ROW:COL=TEXT ...  (0-based rows and columns, as xlrd counts)
       ROW:COL@=YYYY-MM-DD checks a date cell (a number with a date format).
"""
import datetime
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_name("sheet1")
failed = 0
for spec in sys.argv[2:]:
    where, expected = spec.split("=", 1)
    is_date = where.endswith("@")
    row, col = (int(n) for n in where.rstrip("@").split(":"))
    actual = sheet.cell_value(row, col) if row < sheet.nrows and col < sheet.ncols else ""
    if is_date:
        cell = sheet.cell(row, col) if row < sheet.nrows and col < sheet.ncols else None
        if cell is not None and cell.ctype == xlrd.XL_CELL_DATE:
            actual = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode).date().isoformat()
        else:
            actual = "not a date: %r" % (actual,)
    if actual != expected:
        print(f"cell {row}:{col}: expected {expected!r}, found {actual!r}")
        failed += 1
print(f"{len(sys.argv) - 2 - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
