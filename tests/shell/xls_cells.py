#!/usr/bin/python3
"""Checks cells of sheet1 of an .xls file with xlrd, a reader independent of the program.

Usage: xls_cells.py FILE ROW:COL=TEXT ...  (0-based rows and columns, as xlrd counts)
"""
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_name("sheet1")
failed = 0
for spec in sys.argv[2:]:
    where, expected = spec.split("=", 1)
    row, col = (int(n) for n in where.split(":"))
    actual = sheet.cell_value(row, col) if row < sheet.nrows and col < sheet.ncols else ""
    if actual != expected:
        print(f"cell {row}:{col}: expected {expected!r}, found {actual!r}")
        failed += 1
print(f"{len(sys.argv) - 2 - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
