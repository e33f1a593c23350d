#!/usr/bin/env python3
"""Checks a per-asset schedule against the report data file of the same run.

usage: schedule_check.py REPORT.DAT SCHEDULE.csv|SCHEDULE.xlsx

Reads the printed rows of the three pages from the report (its own reading,
independent of the program's), adds up the schedule's rows year by year in
whole cents, and compares:
  page 1: book-2 depreciation, book-1 depreciation, difference of the rows
          counted on page 1;
  page 2: book-1 and book-3 depreciation and the difference of the rows
          counted on pages 2 and 3;
  page 3: AMT preferences, adjustments and their sum.
For a workbook the page sheets are compared with the printed rows as well.
Prints one line per mismatch and exits 1 when there is any; prints a summary
and exits 0 otherwise.
"""
import csv
import sys
from decimal import Decimal


def cents(text):
    text = str(text).strip().lstrip('%')
    return int((Decimal(text) * 100).quantize(Decimal(1)))


def report_pages(path):
    """{page: {year: [row1, row2, row3]}} in cents, from the printed blocks."""
    with open(path, 'rb') as f:
        lines = f.read().decode('latin-1').replace('\r\n', '\n').split('\n')
    pages, page, i = {}, None, 0
    while i < len(lines):
        line = lines[i]
        if 'PAGE: ' in line:
            page = int(line.split('PAGE: ')[1].split()[0])
            pages[page] = {}
        tokens = line.split()
        if page and len(tokens) == 8 and all(t.isdigit() for t in tokens) and i + 4 < len(lines):
            rows = [lines[i + 1].split(), lines[i + 2].split(), lines[i + 4].split()]
            for j, year in enumerate(tokens):
                pages[page][int(year)] = [cents(r[j]) for r in rows]
            i += 5
            continue
        i += 1
    return pages


ROLE = {'regular tax': 1, 'accounting': 2, 'AMT': 3}


def add(sums, page, year, k, amount):
    sums.setdefault(page, {}).setdefault(year, [0, 0, 0])[k] += amount


def schedule_sums(rows):
    """rows: dicts of column header -> text or number."""
    sums, count = {}, 0
    for r in rows:
        if r.get('Year') in (None, ''):
            continue
        count += 1
        year = int(Decimal(str(r['Year'])))
        book = ROLE[r['Book role']]
        pages = str(r.get('Pages') or '').split()
        dep = cents(r['Depreciation'])
        diff = cents(r['Difference']) if r.get('Difference') not in (None, '') else 0
        if '1' in pages:
            if book == 2:
                add(sums, 1, year, 0, dep)
                add(sums, 1, year, 2, diff)
            if book == 1:
                add(sums, 1, year, 1, dep)
        if '2' in pages:
            if book == 1:
                add(sums, 2, year, 0, dep)
            if book == 3:
                add(sums, 2, year, 1, dep)
                add(sums, 2, year, 2, diff)
                pref = cents(r['AMT preference']) if r.get('AMT preference') not in (None, '') else 0
                adj = cents(r['AMT adjustment']) if r.get('AMT adjustment') not in (None, '') else 0
                add(sums, 3, year, 0, pref)
                add(sums, 3, year, 1, adj)
                add(sums, 3, year, 2, pref + adj)
    return sums, count


def csv_rows(path):
    with open(path, newline='', encoding='utf-8') as f:
        text = f.read()
    if '\r\n' not in text:
        raise SystemExit('CSV lines do not end with CR LF')
    return list(csv.DictReader(text.splitlines()))


def xlsx_layout(path, problems):
    """Header rows frozen, amounts shown with two decimals, dates as dates
    (the whole workbook is loaded, so only for small files)."""
    import datetime
    import openpyxl
    book = openpyxl.load_workbook(path)
    for ws in book.worksheets:
        if ws.freeze_panes != 'A2':
            problems.append('%s: header row not frozen (%s)' % (ws.title, ws.freeze_panes))
        if ws.title == 'Schedule' and ws.max_row > 1:
            header = [c.value for c in ws[1]]
            row = [c for c in ws[2]]
            dep = row[header.index('Depreciation')]
            if not isinstance(dep.value, (int, float)) or '0.00' not in dep.number_format:
                problems.append('Schedule: depreciation %r shown as %r' % (dep.value, dep.number_format))
            ins = row[header.index('In service')]
            if not isinstance(ins.value, datetime.datetime):
                problems.append('Schedule: in-service date %r is no date' % ins.value)


def xlsx_rows(path, problems):
    import os
    import openpyxl
    if os.path.getsize(path) < 5 * 1024 * 1024:
        xlsx_layout(path, problems)
    book = openpyxl.load_workbook(path, read_only=True)
    rows, page_sheets = [], {}
    for ws in book.worksheets:
        values = list(ws.iter_rows(values_only=True))
        if not values:
            continue
        header = [str(h) if h is not None else '' for h in values[0]]
        if ws.title.startswith('Schedule'):
            for v in values[1:]:
                rows.append(dict(zip(header, v)))
        elif ws.title.startswith('Page '):
            page = int(ws.title.split()[1])
            page_sheets[page] = {}
            for v in values[1:]:
                if isinstance(v[0], (int, float)):
                    for k in range(3):
                        if not isinstance(v[k + 1], (int, float)):
                            problems.append('%s: %s is not a number' % (ws.title, v[k + 1]))
                    page_sheets[page][int(v[0])] = [cents(repr(float(x))) for x in v[1:4]]
    return rows, page_sheets


def main():
    report, schedule = sys.argv[1], sys.argv[2]
    printed = report_pages(report)
    problems = []
    if schedule.endswith('.xlsx'):
        rows, page_sheets = xlsx_rows(schedule, problems)
        for page, years in printed.items():
            if page_sheets.get(page, {}) != years:
                problems.append('page sheet %d differs from the printed page: %s vs %s'
                                % (page, sorted(page_sheets.get(page, {}).items())[:3], sorted(years.items())[:3]))
    else:
        rows = csv_rows(schedule)
    sums, count = schedule_sums(rows)
    compared = 0
    for page, years in printed.items():
        for year, expected in years.items():
            got = sums.get(page, {}).get(year, [0, 0, 0])
            compared += 1
            if got != expected:
                problems.append('page %d year %d: schedule %s, report %s' % (page, year, got, expected))
    for p in problems[:20]:
        print(p)
    if problems:
        return 1
    print('ok: %d schedule rows, %d printed years compared on %d pages' % (count, compared, len(printed)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
