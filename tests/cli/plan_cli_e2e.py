#!/usr/bin/python3
"""The year's plan from the command line, end to end, as a teacher's script would run it.

    plan_cli_e2e.py CORVELLE MAKE_DIARY

A 2026 diary with a few typed cells; a timetable CSV (UTF-8 with a byte-order mark) and a school
calendar CSV (Shift_JIS) imported; --fill for the whole year. Read back with xlrd, a reader
independent of the program, every day is compared with what the rules say (worked out here from
the CSV files and the holidays): holidays, Sundays and 休業日 stay empty, 授業日, 曜日変更 and
短縮 days follow their entries, typed cells stay, and no cell outside the subject cells of the
filled days changes. Imported into a workbook where a teacher keeps notes, formulas and merged
cells beside the tables (tests/fixtures/plan-notes.xls), the tables leave all of those as they
were, and a timetable naming a pattern after the sheet's title is refused. Then LibreOffice opens
the workbook and shows the two sheets. Exit status 77 (skipped) when xlrd or LibreOffice is missing.
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import xlrd
except ImportError:
    print("xlrd is not installed")
    sys.exit(77)

CORVELLE, MAKE_DIARY = sys.argv[1], sys.argv[2]
D = datetime.date
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAILED:", text)


TIMETABLE = [
    # 月, 火, 水, 木, 金, 土 for periods 1..7
    ["国語", "算数", "国語", "算数", "国語", ""],
    ["算数", "国語", "算数", "国語", "算数", ""],
    ["理科", "社会", "理科", "社会", "体育", ""],
    ["社会", "理科", "音楽", "理科", "社会", ""],
    ["体育", "音楽", "", "体育", "図画工作", ""],
    ["総合", "学活", "", "道徳", "図画工作", ""],
    ["", "", "", "", "", ""],
]
WEEKDAYS = "月火水木金土日"

# (first, last, kind, text, weekday, periods); dates written both ways a spreadsheet writes them.
CALENDAR = [
    ("2026-07-21", "2026-08-31", "休業日", "夏季休業", "", ""),
    ("2026/5/1", "2026/5/1", "休業日", "開校記念日", "", ""),
    ("2026/6/13", "2026/6/13", "授業日", "土曜授業", "月", ""),
    ("2026-11-03", "2026-11-03", "授業日", "文化の日の授業", "", ""),
    ("2026-09-16", "2026-09-16", "曜日変更", "月曜日課", "月", ""),
    ("2026-10-09", "2026-10-09", "短縮", "短縮日課", "", "4"),
    ("2026-10-10", "2026-10-10", "行事", "運動会", "", ""),
    ("2026-12-24", "2027-01-07", "休業日", "冬季休業", "", ""),
    ("2027-03-26", "2027-03-31", "休業日", "春季休業", "", ""),
]

TYPED = {  # (date, column as xlrd counts) -> text typed before the fill
    (D(2026, 4, 7), 3): "学活",          # Tuesday period 1: the timetable says 算数
    (D(2026, 4, 8), 11): "教科書p.3",    # a lesson content
    (D(2026, 5, 1), 3): "集会",          # a 休業日 with a subject typed
    (D(2026, 4, 12), 4): "日曜参観",     # a Sunday
}
FROM, TO = D(2026, 4, 6), D(2027, 3, 25)


def parse_date(text):
    y, m, d = (int(n) for n in text.replace("/", "-").split("-"))
    return D(y, m, d)


def run(*args, expect=0):
    env = dict(os.environ, DISPLAY="", WAYLAND_DISPLAY="", QT_QPA_PLATFORM="xcb")
    r = subprocess.run([CORVELLE, *args], capture_output=True, env=env, timeout=60)
    out, err = r.stdout.decode("utf-8"), r.stderr.decode("utf-8")
    check(r.returncode == expect, f"{args}: exit {r.returncode}, expected {expect}; {err.strip()}")
    return out, err


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


def records(path):
    """(sheet name, record type, payload) of each record of the Workbook stream."""
    from xlrd import compdoc
    stream = compdoc.CompDoc(open(path, "rb").read(), logfile=open(os.devnull, "w")).get_named_stream("Workbook")
    names, sheet, pos = {}, "", 0
    while pos + 4 <= len(stream):
        kind, size = int.from_bytes(stream[pos:pos + 2], "little"), int.from_bytes(stream[pos + 2:pos + 4], "little")
        body = stream[pos + 4:pos + 4 + size]
        if kind == 0x0085:
            chars, wide = body[6], body[7] & 1
            names[int.from_bytes(body[:4], "little")] = (body[8:8 + 2 * chars].decode("utf-16-le") if wide
                                                         else body[8:8 + chars].decode("latin-1"))
        elif kind == 0x0809:
            sheet = names.get(pos, "")
        yield sheet, kind, body
        pos += 4 + size


def teachers_part(path, sheet_name, keep):
    """The cells `keep(row, column)` says are the teacher's, with their merged areas and formulas."""
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_name(sheet_name)
    cells = {(r, c): (sheet.cell_type(r, c), sheet.cell_value(r, c))
             for r in range(sheet.nrows) for c in range(sheet.ncols)
             if keep(r, c) and sheet.cell_type(r, c) not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)}
    formulas = [(int.from_bytes(b[:2], "little"), int.from_bytes(b[2:4], "little"))
                for name, kind, b in records(path) if name == sheet_name and kind == 0x0006]
    return cells, sorted(sheet.merged_cells), [f for f in formulas if keep(*f)]


def imports_keep_the_teachers_notes(work, timetable, calendar):
    folder = os.path.join(work, "notes")
    os.mkdir(folder)
    data = os.path.join(folder, "data.xls")
    shutil.copy(os.path.join(FIXTURES, "plan-notes.xls"), data)
    os.chmod(data, 0o600)
    dd = ("--data-dir", folder)
    # Beyond the tables' columns, and on 時間割 the note merged over A20:G22.
    parts = (("行事予定", lambda r, c: c >= 6), ("時間割", lambda r, c: c >= 7 or 19 <= r <= 21))
    before = {name: teachers_part(data, name, keep) for name, keep in parts}
    check(before["行事予定"][0] and before["行事予定"][2], "the fixture has notes and formulas beside the calendar")
    run("--calendar-import", calendar, *dd)
    run("--timetable-import", timetable, *dd)
    for name, keep in parts:
        after = teachers_part(data, name, keep)
        check(after == before[name], f"{name}: the teacher's cells, merged areas and formulas stay: {before[name]} became {after}")
    events = xlrd.open_workbook(data).sheet_by_name("行事予定")
    check(events.nrows >= 1 + len(CALENDAR) and events.cell_value(len(CALENDAR), 3) == CALENDAR[-1][3],
          "the calendar was imported beside the notes")

    named = os.path.join(work, "named.csv")
    with open(named, "w", encoding="utf-8", newline="") as f:
        f.write("時限,月,火,水,木,金,土\r\n" + "".join(f"{p},,,,,,\r\n" for p in range(1, 8)) + "\r\n日課の指定\r\n"
                "時限,月,火,水,木,金,土\r\n" + "".join(f"{p},,,,,,\r\n" for p in range(1, 8)))
    stored = open(data, "rb").read()
    _, err = run("--timetable-import", named, *dd, expect=1)
    check("10行目" in err and "日課の指定" in err, f"a pattern named after the sheet's title is refused by its line: {err!r}")
    check(open(data, "rb").read() == stored, "the refused import left data.xls as it was")


def sheet_cells(path):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_name("sheet1")
    cells = {}
    for r in range(1, sheet.nrows):
        date_cell = sheet.cell(r, 0)
        if date_cell.ctype != xlrd.XL_CELL_DATE:
            continue
        date = xlrd.xldate.xldate_as_datetime(date_cell.value, book.datemode).date()
        for c in range(sheet.ncols):
            cells[(date, c)] = sheet.cell_value(r, c)
    return book, cells


def holidays():
    days = set()
    for year in (2026, 2027):
        out, _ = run("--holidays", str(year))
        days |= {parse_date(line.split(" ")[0]) for line in out.splitlines()}
    return days


def planned(date, national_holidays):
    """The subjects the rules put on `date`: a list of seven, or None on a day without lessons."""
    covering = [e for e in CALENDAR if parse_date(e[0]) <= date <= parse_date(e[1])]
    kinds = {e[2] for e in covering}
    if "授業日" not in kinds and ("休業日" in kinds or date.weekday() == 6 or date in national_holidays):
        return None
    weekday = date.weekday()
    for e in covering:
        if e[2] in ("授業日", "曜日変更") and e[4]:
            weekday = WEEKDAYS.index(e[4])
    periods = min([int(e[5]) for e in covering if e[2] == "短縮"] + [7])
    return [TIMETABLE[p][weekday] if p < periods else "" for p in range(7)]


def main():
    work = tempfile.mkdtemp(prefix="corvelle-plan-")
    try:
        folder = os.path.join(work, "diary")
        os.mkdir(folder)
        typed_args = []
        for (date, col), text in TYPED.items():
            typed_args.append(f"{date.isoformat()}:{'c' + str(col - 9) if col >= 10 else col - 2}={text}")
        subprocess.run([MAKE_DIARY, folder, "2026", *typed_args], check=True)
        data = os.path.join(folder, "data.xls")
        _, before = sheet_cells(data)
        for key, text in TYPED.items():
            check(before.get(key) == text, f"typed cell {key} not in the new diary")

        timetable = os.path.join(work, "時間割.csv")
        with open(timetable, "w", encoding="utf-8-sig", newline="") as f:
            f.write("時限,月,火,水,木,金,土\r\n")
            for p, row in enumerate(TIMETABLE, 1):
                f.write(",".join([str(p)] + row) + "\r\n")
        calendar = os.path.join(work, "行事予定.csv")
        with open(calendar, "w", encoding="cp932", newline="") as f:
            f.write("開始日,終了日,種別,内容,曜日,時限数\r\n")
            for e in CALENDAR:
                f.write(",".join(e) + "\r\n")
        bad = os.path.join(work, "bad.csv")
        with open(bad, "w", encoding="cp932", newline="") as f:
            f.write("開始日,終了日,種別,内容,曜日,時限数\r\n2026-05-01,2026-05-01,休業日,開校記念日,,\r\n"
                    "2026-13-01,2026-13-01,休業日,ない日,,\r\n")

        dd = ("--data-dir", folder)
        # Nothing to fill from yet: told, nothing written.
        _, err = run("--fill", "2026-04-06", "2027-03-25", *dd, expect=1)
        check("時間割" in err, f"--fill without a timetable says why: {err!r}")
        # A calendar with a row it cannot read: the line is named and nothing is taken.
        untouched = open(data, "rb").read()
        _, err = run("--calendar-import", bad, *dd, expect=1)
        check("3行目" in err, f"the bad row's line is named: {err!r}")
        check(open(data, "rb").read() == untouched, "a refused import left data.xls as it was")

        out, err = run("--timetable-import", timetable, *dd)
        out, err = run("--calendar-import", calendar, *dd)
        backups = os.path.join(folder, "backup")
        check(os.path.isdir(backups) and os.listdir(backups), "the import made the day's backup")
        check(f"{len(CALENDAR)} 件" in out, f"--calendar-import says how many entries: {out!r}")
        # Exported again they read as what was imported.
        out, _ = run("--timetable-export", "-", *dd)
        check(out.lstrip("\ufeff").replace("\r\n", "\n").splitlines()[1] == "1," + ",".join(TIMETABLE[0]),
              f"--timetable-export gives the timetable back: {out!r}")
        out, _ = run("--calendar-export", "-", *dd)
        check("2026-10-09,2026-10-09,短縮,短縮日課,,4" in out.replace("/", "-"), f"--calendar-export: {out!r}")
        # The 行事 and 休業日 as iCalendar all-day events; data.xls is neither written nor a target.
        imported = open(data, "rb").read()
        out, _ = run("--ics-export", "-", *dd)
        unfolded = out.replace("\r\n ", "")
        check(unfolded.startswith("BEGIN:VCALENDAR") and "DTSTART;VALUE=DATE:20260721" in unfolded
              and "DTEND;VALUE=DATE:20260901" in unfolded and "SUMMARY:運動会" in unfolded,
              f"--ics-export gives the days off and events as all-day events: {out!r}")
        check("短縮日課" not in unfolded and "土曜授業" not in unfolded, "--ics-export leaves out the other kinds")
        ics = os.path.join(work, "行事予定.ics")
        run("--ics-export", ics, *dd)
        check(open(ics, encoding="utf-8").read().replace("\r\n ", "").count("BEGIN:VEVENT") == 5,
              "--ics-export FILE writes one event per 行事 or 休業日")
        run("--ics-export", data, *dd, expect=2)
        check(open(data, "rb").read() == imported, "--ics-export left data.xls as it was")

        # Bad arguments: exit status 2, nothing written.
        exported = open(data, "rb").read()
        run("--fill", "2026-04-31", "2027-03-25", *dd, expect=2)
        run("--fill", "2027-03-25", "2026-04-06", *dd, expect=2)
        run("--fill", "2030-04-01", "2030-05-01", *dd, expect=2)
        run("--fill", "2026-04-06", *dd, expect=2)
        check(open(data, "rb").read() == exported, "refused fills left data.xls as it was")

        # Another Corvelle or a spreadsheet program (on another computer) has the diary: refused.
        for name, text in ((".data.xls.corvelle-lock", "4242\ncorvelle\nanother-pc\n"),
                           # LibreOffice's field order (tests/fixtures/libreoffice.lock): name, login,
                           # computer, time, profile.
                           (".~lock.data.xls#", "Hanako,hanako,another-pc,01.04.2026 08:00,file:///profile;")):
            lock = os.path.join(folder, name)
            with open(lock, "w", encoding="utf-8") as f:
                f.write(text)
            _, err = run("--fill", FROM.isoformat(), TO.isoformat(), *dd, expect=1)
            check("another-pc" in err, f"the refusal says who has the diary: {err!r}")
            _, err = run("--calendar-import", calendar, *dd, expect=1)
            os.remove(lock)
            check(open(data, "rb").read() == exported, f"nothing written while {name} holds the diary")

        out, err = run("--fill", FROM.isoformat(), TO.isoformat(), *dd)
        book, after = sheet_cells(data)

        national_holidays = holidays()
        filled_days = filled_periods = 0
        checked = 0
        for (date, col), old in before.items():
            new = after.get((date, col))
            in_subjects = 3 <= col <= 9
            if not in_subjects or not (FROM <= date <= TO) or old != "":
                check(new == old, f"{date} column {col}: {old!r} became {new!r}")
                continue
            plan = planned(date, national_holidays)
            want = plan[col - 3] if plan else ""
            check(new == want, f"{date} period {col - 2}: expected {want!r}, found {new!r}")
            checked += 1
            if want:
                filled_periods += 1
        for date in {d for (d, c) in before}:
            if FROM <= date <= TO and any(after.get((date, c)) != before.get((date, c)) for c in range(3, 10)):
                filled_days += 1
        check(f"{filled_days}日、{filled_periods}時限" in out, f"--fill says what it filled ({filled_days}, {filled_periods}): {out!r}")
        check(checked > 300 * 7, f"every day of the range was compared ({checked} cells)")

        # A few days spelt out, so that a fault shared by the rule above and the program shows.
        spelt = {
            D(2026, 4, 6): ["国語", "算数", "理科", "社会", "体育", "総合", ""],      # an ordinary Monday
            D(2026, 4, 7): ["学活", "国語", "社会", "理科", "音楽", "学活", ""],      # typed period 1 kept
            D(2026, 4, 29): [""] * 7,                                                 # 昭和の日
            D(2026, 4, 12): ["", "日曜参観", "", "", "", "", ""],                     # a Sunday, typed
            D(2026, 5, 1): ["集会", "", "", "", "", "", ""],                          # 開校記念日
            D(2026, 8, 3): [""] * 7,                                                  # 夏季休業
            D(2026, 6, 13): ["国語", "算数", "理科", "社会", "体育", "総合", ""],     # 土曜授業 as Monday
            D(2026, 11, 3): ["算数", "国語", "社会", "理科", "音楽", "学活", ""],     # 文化の日, taught
            D(2026, 9, 16): ["国語", "算数", "理科", "社会", "体育", "総合", ""],     # Wednesday as Monday
            D(2026, 10, 9): ["国語", "算数", "体育", "社会", "", "", ""],             # 短縮 to four
            D(2026, 10, 10): [""] * 7,                                                # Saturday, an event
            D(2027, 3, 26): [""] * 7,                                                 # 春季休業
            D(2026, 4, 3): [""] * 7,                                                  # before FROM
        }
        for date, subjects in spelt.items():
            found = [after.get((date, c)) for c in range(3, 10)]
            check(found == subjects, f"{date}: expected {subjects}, found {found}")
        check(after.get((D(2026, 4, 8), 11)) == "教科書p.3", "the typed content stays")

        names = book.sheet_names()
        check(names[0] == "sheet1" and "時間割" in names and "行事予定" in names, f"sheets: {names}")

        imports_keep_the_teachers_notes(work, timetable, calendar)

        # LibreOffice opens the workbook and shows both sheets.
        soffice = shutil.which("soffice")
        if not soffice:
            print("LibreOffice is not installed")
            return 77
        converted = os.path.join(work, "lo")
        r = subprocess.run([soffice, f"-env:UserInstallation=file://{work}/profile", "--headless", "--convert-to", "xls",
                            "--outdir", converted, data], capture_output=True, timeout=120)
        check(r.returncode == 0, f"soffice: {r.stderr!r}")
        lo = xlrd.open_workbook(os.path.join(converted, "data.xls"))
        check(lo.sheet_names() == names, f"LibreOffice sheets: {lo.sheet_names()} (ours {names})")
        table = lo.sheet_by_name("時間割")
        check(table.row_values(0)[:7] == ["時限", "月", "火", "水", "木", "金", "土"], f"時間割 row 1: {table.row_values(0)}")
        check(table.row_values(1)[1:6] == TIMETABLE[0][:5], f"時間割 row 2: {table.row_values(1)}")
        events = lo.sheet_by_name("行事予定")
        check(events.row_values(0)[:6] == ["開始日", "終了日", "種別", "内容", "曜日", "時限数"], f"行事予定 row 1: {events.row_values(0)}")
        check(events.nrows == 1 + len(CALENDAR), f"行事予定 rows: {events.nrows}")
        texts = {events.cell_value(r, 3) for r in range(1, events.nrows)}
        check(texts == {e[3] for e in CALENDAR}, f"行事予定 texts: {texts}")
        lo_sheet = lo.sheet_by_name("sheet1")
        check(lo_sheet.cell_value(1 + 5, 3) == "国語", "LibreOffice shows the filled 2026-04-06")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


sys.exit(main())
