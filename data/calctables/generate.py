#!/usr/bin/env python3
"""Writes the readable sources of the calculation tables (one CSV per table
and the manifest tables.csv) in this directory.

The published tables (the ACRS personal-property percentages) are entered as
published. The real-property, low-income-housing and foreign-use tables are
COMPUTED here from the statutory rules stated beside each of them, and the
straight-line tables are computed from the straight-line rule; every computed
file says so in its header. Run it again only to change a rule; the build
reads the CSV files, not this script.

Rounding of a computed accelerated table: each column (month placed in
service) is computed exactly, then rounded cumulatively to its unit (whole
percents or tenths): the value of a year is round(cumulative through the
year) - round(cumulative through the year before), halves up. Every column
therefore sums to exactly 100 and no value is off by more than one unit.
"""
import math, os

HERE = os.path.dirname(os.path.abspath(__file__))
MANIFEST = []


def rnd(x):
    return math.floor(x + 0.5 + 1e-9)


def fmt(v, scale):
    if isinstance(v, str):
        return v
    if scale == 10:
        return "%.1f" % (v / 10.0)
    if isinstance(v, float) and v != int(v):
        return repr(v)
    return str(int(v))


def write(name, kind, dim1, dim2, rows, header, scale=1, labels=None):
    """rows: list of dim1 lists of dim2 stored values (or of 1 value)."""
    fname = name.strip() + ".csv"
    MANIFEST.append((name, fname, kind, dim1, dim2, scale))
    assert len(rows) == dim1, name
    with open(os.path.join(HERE, fname), "w") as f:
        for h in header:
            f.write(("# " + h).rstrip() + "\n")
        unit = {1: "stored as written", 10: "percent with one decimal; stored in tenths"}[scale]
        f.write("# Values: %s. One line per first subscript: the subscript, then %s.\n"
                % (unit, "its value" if dim2 == 0 else "%d values for second subscripts 1..%d" % (dim2, dim2)))
        for i, row in enumerate(rows, 1):
            vals = row if isinstance(row, list) else [row]
            assert len(vals) == max(dim2, 1), (name, i)
            line = str(i) + "," + ",".join(fmt(v, scale) for v in vals)
            if labels and labels[i - 1]:
                line += "  # " + labels[i - 1]
            f.write(line + "\n")


# ---------------------------------------------------------------- schedules
def schedule(years, db, first_months, total_years=None):
    """Exact yearly percentages of declining balance (db = 1.75 for 175 %, 0
    for straight line) switching to straight line when that is larger, over a
    recovery period of `years` years, with `first_months` months in year 1."""
    n_months = 12.0 * years
    rate = db / years
    bal, used, out = 100.0, 0.0, []
    m = first_months
    while bal > 1e-9 and used < n_months - 1e-9:
        m = min(m, n_months - used)
        sl = bal * m / (n_months - used)
        a = max(bal * rate * m / 12.0, sl) if db else sl
        a = min(a, bal)
        out.append(a)
        bal -= a
        used += m
        m = 12.0
    return out


def fold_round(col, nrows, maxrow, unit):
    """Fold the years after maxrow into maxrow, pad to nrows, and round
    cumulatively to the unit (1 = whole percents, 0.1 = tenths). Returns the
    stored integers (percent / unit)."""
    col = list(col) + [0.0] * max(0, nrows - len(col))
    if len(col) > maxrow:
        col = col[:maxrow - 1] + [sum(col[maxrow - 1:])]
    col = col + [0.0] * (nrows - len(col))
    out, prev, cum = [], 0, 0.0
    for v in col[:nrows]:
        cum += v
        r = rnd(cum / unit)
        out.append(r - prev)
        prev = r
    assert prev == rnd(100 / unit), (prev, unit)
    return out


def real_table(years, db, conv, nrows, unit, maxrow_of):
    """Table (year, month placed in service 1..12) of real property."""
    cols = []
    for pm in range(1, 13):
        first = (13 - pm) if conv == "full" else (12.5 - pm)
        cols.append(fold_round(schedule(years, db, first), nrows, maxrow_of(pm), unit))
    return [[cols[pm][y] for pm in range(12)] for y in range(nrows)]


MONTHS_NOTE = ("Layout: row = year of the recovery period (first subscript), column = month of "
               "the tax year in which the property was placed in service (1..12).")
ROUND_NOTE = ("Rounding: each month's column is computed exactly and rounded cumulatively "
              "(year value = round(cumulative) - round(previous cumulative), halves up), so "
              "every column sums to 100.")

# ---------------------------------------------------------------- tbl179
write("tbl179", "int16", 6, 0, [3, 5, 10, 15, 15, 15], [
    "tbl179: recovery years of the ACRS classes A to F (listed property uses the larger of",
    "12 x these years and the asset's life in months).",
    "Source: IRC sec. 168(c) as enacted by ERTA 1981 (P.L. 97-34, 95 Stat. 203): 3-year, 5-year,",
    "10-year, 15-year public utility and 15-year real property; low-income housing 15 years",
    "(DEFRA 1984, 98 Stat. 633). Real property (F) is 15, 18 or 19 years by the date placed in",
    "service; the smallest, 15, is entered so that the asset's own real-property life",
    "(180, 216 or 228 months) decides whenever it is longer."],
    labels=["A 3-year", "B 5-year", "C 10-year", "D 15-year public utility",
            "E low-income housing", "F real property (15 years; 18 and 19 come from the life)"])

# ---------------------------------------------------------------- rcap
# classes: 1..3 pre-1981 property by useful life, 4 ACRS 3-year, 5 other recovery property
T3 = "200/3"
rc = [
    [100, 100, 100, 100, 100],
    [100, 100, 100, 66, 80],
    [100, 100, 100, 33, 60],
    [0, 50, T3, 0, 40],
    [0, 50, T3, 0, 20],
    [0, 0, "100/3", 0, 0],
    [0, 0, "100/3", 0, 0],
]
write("rcap", "double", 7, 5, rc, [
    "rcap: investment credit recapture percentage (100 = the whole credit) by",
    "(whole years held + 1, recapture class).",
    "Classes 4 and 5, recovery property: IRC sec. 47(a)(5)(B) as enacted by ERTA 1981",
    "(95 Stat. 230): 3-year property 100, 66, 33; other recovery property 100, 80, 60, 40, 20,",
    "for property ceasing within 1, 2, 3, 4, 5 full years after placed in service.",
    "Classes 1 to 3, property placed in service before 1981, computed by the rule of",
    "IRC sec. 47(a)(1): the credit is recomputed with the period actually held and the",
    "qualified-investment fractions of sec. 46(c)(2) (useful life 3 to under 5 years 1/3,",
    "5 to under 7 years 2/3, 7 years or more all of it); the recapture is the difference as",
    "a percentage of the credit. Class 1 (life 3-4): held under 3 years 100, then 0.",
    "Class 2 (life 5-6): under 3 years 100, 3-4 years 50 (2/3 -> 1/3), then 0.",
    "Class 3 (life 7+): under 3 years 100, 3-4 years 200/3 (1 -> 1/3), 5-6 years 100/3 (1 -> 2/3).",
    "Layout: row = whole years held + 1 (0 to 6 years), column = recapture class 1..5."],
    labels=["held under 1 year", "1 full year", "2 full years", "3 full years",
            "4 full years", "5 full years", "6 full years"])

# ---------------------------------------------------------------- life
write("life", "double", 9, 0, [3, 5, 10, 15, 15, 18, 19, 35, 45], [
    "life: recovery periods in years of the ACRS classes and of the longest straight-line",
    "elections (3-, 5-, 10-, 15-year public utility, 15-year real, 18- and 19-year real",
    "property, 35 and 45 years), IRC sec. 168(b)(3) as amended through P.L. 99-121.",
    "Carried in the file for the suite's other programs; not read by this program."])

# ---------------------------------------------------------------- qtr1
write("qtr1", "double", 3, 4, [[90, 181, 273, 365], [10.5, 7.5, 4.5, 1.5], [1.5, 4.5, 7.5, 10.5]], [
    "qtr1: the quarter table of a twelve-month tax year (mid-quarter convention).",
    "Row 1: day number of the last day of each quarter, counted from the first day of the",
    "year as in a common year (31 March = 90, 30 June = 181, 30 September = 273,",
    "31 December = 365); the engine counts day numbers the same way.",
    "Row 2: months of depreciation in the year placed in service for property deemed placed",
    "in service at the midpoint of the quarter: 10.5, 7.5, 4.5, 1.5.",
    "Row 3: months in the year of disposition for property deemed disposed of at the",
    "midpoint of the quarter: 1.5, 4.5, 7.5, 10.5.",
    "Source: IRC sec. 168(d)(4)(C) (TRA 1986, 100 Stat. 2121); IRS Publication 946, mid-quarter",
    "convention (the quarter midpoints behind Tables A-2 to A-5).",
    "Layout: row 1..3 (first subscript), quarter 1..4 (second subscript)."],
    labels=["last day of the quarter", "months in the year placed in service",
            "months in the year of disposition"])

# ---------------------------------------------------------------- credit rates
# index: (rate, qualified share, what)
ITC = {
    1: (0.10, "0.6", "regular credit, ACRS 3-year property (code N/T/U with class A): 10 % of 60 % (sec. 46(b)(1), 46(c)(7))"),
    2: (0.10, "1", "regular credit, other recovery property (N/T/U with classes B-F, NC, UC; code 20 rehabilitation of a 20-year-old building, Revenue Act of 1978)"),
    3: (0.15, "1", "rehabilitation, building at least 30 years old (code 30; sec. 46(b)(4), ERTA 1981)"),
    4: (0.20, "1", "rehabilitation, building at least 40 years old (code 40; sec. 46(b)(4))"),
    5: (0.25, "1", "rehabilitation, certified historic structure (code H; sec. 46(b)(4))"),
    6: (0.10, "0.6", "energy credit 10 % (codes A biomass, B other energy property), 3-year class (sec. 46(b)(2))"),
    7: (0.10, "1", "energy credit 10 %, other recovery property (A, B; C solar from 1988; F geothermal from 1987)"),
    8: (0.11, "0.6", "energy credit 11 %, qualified hydroelectric generating property (HE), 3-year class"),
    9: (0.11, "1", "energy credit 11 %, hydroelectric (HE), other recovery property"),
    10: (0.15, "0.6", "energy credit 15 % (C solar, D wind, E ocean thermal, F geothermal; A biomass in 1986), 3-year class"),
    11: (0.15, "1", "energy credit 15 % (C, D, E, F; A in 1986), other recovery property"),
    12: (0.10, "1/3", "regular credit, property before 1981 with useful life 3 to under 5 years (sec. 46(c)(2))"),
    13: (0.10, "2/3", "regular credit, useful life 5 to under 7 years"),
    14: (0.10, "1", "regular credit, useful life 7 years or more"),
    15: (0.10, "1/3", "energy credit 10 % (A, B), useful life 3 to under 5 years"),
    16: (0.10, "2/3", "energy credit 10 % (A, B), useful life 5 to under 7 years"),
    17: (0.10, "1", "energy credit 10 % (A, B), useful life 7 years or more"),
    18: (0.11, "1/3", "hydroelectric 11 % (HE), useful life 3 to under 5 years"),
    19: (0.11, "2/3", "hydroelectric 11 % (HE), useful life 5 to under 7 years"),
    20: (0.11, "1", "hydroelectric 11 % (HE), useful life 7 years or more"),
    21: (0.15, "1/3", "energy credit 15 % (C-F), useful life 3 to under 5 years"),
    22: (0.15, "2/3", "energy credit 15 % (C-F), useful life 5 to under 7 years"),
    23: (0.15, "1", "energy credit 15 % (C-F), useful life 7 years or more"),
    24: (0.10, "1", "code I: rehabilitation after 1986, building placed in service before 1936 (sec. 47(a)(2), TRA 1986)"),
    25: (0.20, "1", "code J: rehabilitation after 1986, certified historic structure (sec. 47(a)(2), TRA 1986)"),
    26: (0.10, "1", "code K: transition property after 1985, regular credit (TRA 1986 sec. 203, 211)"),
    27: (0.15, "1", "code L: rehabilitation of a 30-year-old building under the transition rules of TRA 1986 sec. 251(d)"),
    28: (0.20, "1", "code M: rehabilitation of a 40-year-old building under the transition rules of TRA 1986 sec. 251(d)"),
    29: (0.12, "0.6", "energy credit 12 %, solar (C) placed in service in 1987 (sec. 46(b)(2)(A), TRA 1986 sec. 421), 3-year class"),
    30: (0.12, "1", "energy credit 12 %, solar (C) in 1987, other recovery property"),
}
CREDIT_HDR = [
    "Credit rate indexes 1..30 (the index the engine derives from the credit property code,",
    "the recovery class or useful life and the date placed in service). Codes: N new, U used,",
    "T reforestation (sec. 48(a)(1)(F), base limited to 10,000), NC/UC new/used (regular",
    "credit), 20/30/40 rehabilitation by building age, H certified historic, A biomass,",
    "B other energy property, C solar, D wind, E ocean thermal, F geothermal, HE hydroelectric,",
    "I/J rehabilitation after 1986, K transition property, L/M rehabilitation under the 1986",
    "transition rules. Rates: IRC sec. 46(b) (regular 10 %; energy percentage sec. 46(b)(2)",
    "including its extension by TRA 1986 sec. 421: solar 15/12/10 % in 1986/1987/1988,",
    "geothermal 15/10 %, biomass 15 % in 1986); qualified investment sec. 46(c).",
]
write("itcPcnt", "double", 30, 0, [repr(ITC[i][0]) for i in range(1, 31)],
      ["itcPcnt: credit rate as a fraction by credit rate index."] + CREDIT_HDR,
      labels=[ITC[i][2] for i in range(1, 31)])
write("qualPcnt", "double", 30, 0, [ITC[i][1] for i in range(1, 31)],
      ["qualPcnt: part of the credit base that is qualified investment, as a fraction, by",
       "credit rate index: 60 % for ACRS 3-year property (sec. 46(c)(7)(A)), the useful-life",
       "fractions 1/3, 2/3, 1 for property before 1981 (sec. 46(c)(2)), else all of it."] + CREDIT_HDR,
      labels=[ITC[i][2] for i in range(1, 31)])
write("reducd", "double", 2, 0, ["0.4", "0.8"], [
    "reducd: qualified share under the reduced-credit election (no basis reduction),",
    "sec. 48(q)(4) (TEFRA 1982, 96 Stat. 331): the credit is reduced by 2 percentage points,",
    "8 % instead of 10 %, or 4 % instead of 6 % for 3-year property; with the 10 % rate",
    "these are qualified shares of 0.4 (index 1, 3-year) and 0.8 (index 2)."],
    labels=["3-year property: 4 %", "other recovery property: 8 %"])

# ---------------------------------------------------------------- straight line, personal
# period (years), first/last-year, regular, alternate regular -- tenths of a percent
SLA1 = [(2.5, 200, 400, 400), (3.0, 167, 333, 333), (3.5, 143, 286, 285), (4.0, 125, 250, 125),
        (5.0, 100, 200, 200), (6.0, 82, 167, 83), (6.5, 77, 154, 154), (7.0, 71, 143, 143),
        (7.5, 67, 134, 133), (8.0, 63, 125, 125), (8.5, 58, 118, 117), (9.0, 56, 111, 111),
        (9.5, 52, 105, 106), (10.0, 50, 100, 100), (10.5, 50, 95, 95), (11.0, 45, 91, 91),
        (11.5, 43, 87, 87), (12.0, 42, 84, 83), (12.5, 40, 80, 80), (13.0, 40, 77, 79),
        (13.5, 38, 74, 74), (14.5, 34, 69, 69), (15.0, 33, 67, 66), (15.5, 30, 64, 65),
        (16.5, 26, 60, 61), (17.0, 31, 59, 64), (18.0, 28, 56, 55), (19.0, 26, 53, 53),
        (20.0, 21, 51, 51), (25.0, 20, 40, 40), (27.0, 19, 37, 37), (28.5, 20, 35, 35),
        (29.5, 15, 34, 34), (34.5, 14, 29, 29), (35.0, 13, 29, 26), (45.0, 11, 23, 22),
        (50.0, 10, 20, 20)]
assert len(SLA1) == 37
TBLSL = [p for p, *_ in SLA1]
write("tblsl", "double", 37, 0, [repr(p) for p in TBLSL], [
    "tblsl: the 37 recovery periods, in years, that index the straight-line alternative",
    "table sla1 and the foreign-use personal-property table acrfpers (an asset's period is",
    "its life in months / 12; the last matching index is used).",
    "They are the straight-line periods a taxpayer could elect for recovery property",
    "(3, 5, 10, 12, 15, 25, 35, 45 years; IRC sec. 168(b)(3), 95 Stat. 206; 18 and 19 years for",
    "18- and 19-year real property, P.L. 99-121, 99 Stat. 509) and the present class lives",
    "(ADR midpoints, Rev. Proc. 83-35) that fix the recovery period of personal property used",
    "predominantly outside the United States (sec. 168(f)(2)), plus 50 years.",
    "The real-property periods 15, 18, 19, 25, 35 and 45 years are at indexes above 22,",
    "which the straight-line rule of the engine requires."])

write("sla1", "int16", 37, 3, [[a, b, c] for _, a, b, c in SLA1], [
    "sla1: straight-line alternative percentages by period index (tblsl) and column:",
    "1 first and last year (half-year convention), 2 the regular year, 3 the alternate",
    "regular year, used in the years the engine's straight-line rule assigns to it.",
    "COMPUTED, not published: straight line over the period (IRC sec. 168(b)(3)(A)) with the",
    "half-year convention of sec. 168(b)(3)(B)(ii): 100 / (2 x period) in the first year and",
    "the last half year, 100 / period in the years between, each in tenths of a percent.",
    "For each period the three values were chosen (search over tenths near the exact values)",
    "so that the year-by-year percentages the engine's rule produces for that index sum to",
    "exactly 100 and stay nearest the exact straight-line amounts; for the real-property",
    "periods (15, 18, 25, 35, 45 years) columns 2 and 3 are also the regular years of the",
    "real-property straight-line tables sla2 to sla4 (for example 35 years: 2.9 % then 2.6 %",
    "in years 31 to 35; 45 years: 2.3 % then 2.2 % from year 11)."],
    scale=10, labels=["%g years" % p for p in TBLSL])

# ---------------------------------------------------------------- dayNmnth
write("dayNmnth", "int16", 12, 0, [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31], [
    "dayNmnth: days of January to December in a common year (Gregorian calendar); the",
    "engine adds the leap day itself."],
    labels=["January", "February (common year)", "March", "April", "May", "June", "July",
            "August", "September", "October", "November", "December"])

write("mintxyr", "double", 8, 0, [1981, 1982, 1983, 1984, 1985, 1986, 1987, 1988], [
    "mintxyr: the tax years 1981 to 1988 served by the ACRS and investment credit tables of",
    "this file. Carried in the file for the suite's other programs; not read by this program."])
write("mcrtxyr", "int16", 9, 0, list(range(1987, 1996)), [
    "mcrtxyr: the tax years 1987 to 1995 served by the MACRS rules of this release.",
    "Carried in the file for the suite's other programs; not read by this program."])

# ---------------------------------------------------------------- real property
write("acr18NMM", "int16", 19, 12,
      real_table(18, 1.75, "full", 19, 0.1, lambda pm: 18 if pm <= 2 else 19), [
          "acr18NMM: 18-year real property placed in service 16 March 1984 to 22 June 1984",
          "(full-month convention), percent by year and month placed in service.",
          "COMPUTED, not published: IRC sec. 168(b)(2) as amended by DEFRA 1984 (98 Stat. 631):",
          "175 % declining balance switching to straight line, 18 years; first year by the",
          "months in service (13 - month). The engine reads year 18 for later years when placed",
          "in service in month 1 or 2, so the 1-month remainder of month 2 is taken in year 18.",
          MONTHS_NOTE, ROUND_NOTE], scale=10)
write("acr18mm", "int16", 19, 12,
      real_table(18, 1.75, "mid", 19, 0.1, lambda pm: 18 if pm == 1 else 19), [
          "acr18mm: 18-year real property placed in service 23 June 1984 to 8 May 1985",
          "(mid-month convention), percent by year and month placed in service.",
          "COMPUTED, not published: sec. 168(b)(2) as amended by DEFRA 1984 and sec. 168(b)(2)(B)",
          "(mid-month convention from 20 June 1984, P.L. 98-369 sec. 111): 175 % declining",
          "balance switching to straight line, 18 years, first year 12.5 - month months. Month 1's",
          "half-month remainder is taken in year 18 (the engine reads year 18 for it).",
          MONTHS_NOTE, ROUND_NOTE], scale=10)
write("acrrp", "int16", 16, 12,
      real_table(15, 1.75, "full", 16, 1, lambda pm: 15 if pm <= 2 else 16), [
          "acrrp: 15-year real property placed in service 1981 to 15 March 1984, whole percents",
          "by year and month placed in service.",
          "COMPUTED, not published: IRC sec. 168(b)(2)(A) as enacted by ERTA 1981 (95 Stat. 205):",
          "175 % declining balance switching to straight line, 15 years, full-month convention",
          "(first year 13 - month months). Months 1 and 2 end in year 15 (the engine reads",
          "year 15 for them).", MONTHS_NOTE, ROUND_NOTE])
write("acr19", "int16", 20, 12,
      real_table(19, 1.75, "mid", 20, 0.1, lambda pm: 20), [
          "acr19: 19-year real property placed in service 9 May 1985 to 31 December 1986, percent",
          "by year and month placed in service.",
          "COMPUTED, not published: sec. 168(b)(2) as amended by P.L. 99-121 sec. 103",
          "(99 Stat. 509): 175 % declining balance switching to straight line, 19 years, mid-month",
          "convention (first year 12.5 - month months).", MONTHS_NOTE, ROUND_NOTE], scale=10)
write("acrlow", "int16", 16, 12,
      real_table(15, 2.0, "full", 16, 1, lambda pm: 15 if pm <= 2 else 16), [
          "acrlow: low-income housing placed in service 1981 to 8 May 1985, whole percents by",
          "year and month placed in service.",
          "COMPUTED, not published: sec. 168(b)(2)(A) (95 Stat. 205): 200 % declining balance",
          "switching to straight line, 15 years, full-month convention. Months 1 and 2 end in",
          "year 15.", MONTHS_NOTE, ROUND_NOTE])
write("acrlow2", "int16", 16, 12,
      real_table(15, 2.0, "full", 16, 0.1, lambda pm: 15 if pm == 1 else 16), [
          "acrlow2: low-income housing placed in service 9 May 1985 to 31 December 1986, percent",
          "by year and month placed in service.",
          "COMPUTED, not published: the same rule as acrlow (200 % declining balance switching to",
          "straight line, 15 years, full-month convention; DEFRA 1984 and P.L. 99-121 kept the",
          "15-year period for low-income housing) in tenths of a percent.",
          MONTHS_NOTE, ROUND_NOTE], scale=10)

# ---------------------------------------------------------------- personal property (published)
PUB = ["Source: IRS Publication 534, ACRS percentage table for personal property placed in",
       "service 1981 through 1986 (IRC sec. 168(b)(1)(A), ERTA 1981, 95 Stat. 204); half-year",
       "convention built in. Whole percents by recovery year."]
write("acr3", "int16", 3, 0, [25, 38, 37], ["acr3: ACRS 3-year property."] + PUB)
write("acr5", "int16", 5, 0, [15, 22, 21, 21, 21], ["acr5: ACRS 5-year property."] + PUB)
write("acr10 ", "int16", 10, 0, [8, 14, 12, 10, 10, 10, 9, 9, 9, 9],
      ["acr10: ACRS 10-year property (its directory name has a trailing blank, \"ACR10 \")."] + PUB)
write("acrpub", "int16", 15, 0, [5, 10, 9, 8, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 6],
      ["acrpub: ACRS 15-year public utility property."] + PUB)

# ---------------------------------------------------------------- foreign use
rows = []
for p in TBLSL:
    rows.append(fold_round(schedule(p, 1.5, 6.0), 35, 35, 1))
write("acrfpers", "int16", 37, 35, rows, [
    "acrfpers: personal property used predominantly outside the United States, whole",
    "percents by period index (tblsl, first subscript) and recovery year 1..35.",
    "COMPUTED, not published: IRC sec. 168(f)(2) (ERTA 1981, 95 Stat. 212): 150 % declining",
    "balance switching to straight line over the period (the present class life), half-year",
    "convention (6 months in the first year). Periods longer than 34 years take what is left",
    "after year 34 in year 35, the last year the table holds.", ROUND_NOTE])
F35 = ["Real property used predominantly outside the United States: 35-year recovery period,",
       "150 % declining balance switching to straight line (IRC sec. 168(f)(2)(C), 95 Stat. 212;",
       "as amended by DEFRA 1984, 98 Stat. 633). COMPUTED, not published.",
       "Month 1 ends in year 35 (the engine reads year 35 for it); years after 35 read year 36."]
write("acrfreal", "int16", 36, 12,
      real_table(35, 1.5, "full", 36, 1, lambda pm: 35 if pm == 1 else 36),
      ["acrfreal: foreign-use real property placed in service before 23 June 1984, full-month",
       "convention (first year 13 - month months), whole percents."] + F35 + [MONTHS_NOTE, ROUND_NOTE])
write("acrfrel1", "double", 36, 12,
      real_table(35, 1.5, "mid", 36, 1, lambda pm: 35 if pm == 1 else 36),
      ["acrfrel1: foreign-use real property placed in service 23 June 1984 to 8 May 1985,",
       "mid-month convention (first year 12.5 - month months), whole percents."] + F35 +
      [MONTHS_NOTE, ROUND_NOTE])
write("acrfrel2", "int16", 36, 12,
      real_table(35, 1.5, "mid", 36, 0.1, lambda pm: 35 if pm == 1 else 36),
      ["acrfrel2: foreign-use real property (class F) placed in service from 9 May 1985,",
       "mid-month convention, percent in tenths."] + F35 + [MONTHS_NOTE, ROUND_NOTE], scale=10)
write("acrfrel3", "int16", 36, 12,
      real_table(35, 1.5, "full", 36, 0.1, lambda pm: 35 if pm == 1 else 36),
      ["acrfrel3: foreign-use low-income housing (class E) placed in service from 9 May 1985,",
       "full-month convention (low-income housing keeps it), percent in tenths."] + F35 +
      [MONTHS_NOTE, ROUND_NOTE], scale=10)

# ---------------------------------------------------------------- straight line, real property
# The engine's real-property straight-line rule, year by year, with the first-
# and last-year rows as the unknowns.
KREAL = {n: max(i for i, p in enumerate(TBLSL, 1) if p == n) for n in (15, 18, 19, 25, 35, 45)}
PRE, MID, POST = "pre", "mid", "post"   # before 23 Jun 1984 / to 8 May 1985 / from 9 May 1985


def col(k, c):
    return SLA1[k - 1][c]  # c: 1 first/last, 2 regular, 3 alternate (tenths)


def regular_year(n, c, conv, window, pm, year):
    k = KREAL[n]
    t = col(k, 2)
    rules = []
    if c == 5 and 11 <= year <= 15: t = col(k, 3)
    if c == 6 and 11 <= year <= 18: t = col(k, 3)
    if c == 6 and year == 11 and pm == 12: t = 55 if window == PRE else 58
    if c == 7 and 2 <= year <= 13: t = 53
    if c == 7 and 14 <= year <= 19: t = 52
    if c == 9 and 31 <= year <= 35 and window != POST: t = col(k, 3)
    if c == 9 and year == 31 and pm == 11 and window != PRE: t = 26
    if c == 9 and year == 31 and pm == 12 and window != PRE: t = 29
    if c == 9 and 2 <= year <= 20 and window == POST: t = 29
    if c == 9 and 21 <= year <= 35 and window == POST: t = 28
    if c == 10 and 11 <= year <= 45: t = col(k, 3)
    return t


def last_override(n, c, r, window, pm):
    """The column-3 or constant replacement of the last year, None when the row is used."""
    k = KREAL[n]
    v = None
    if c == 5:
        return col(k, 3) if pm == 1 else None
    if window == PRE:
        if (pm == 1 and r in (3, 9, 11, 13, 15)) or (pm == 2 and r in (9, 11)): v = col(k, 3)
    else:
        if pm in (1, 2) and r in (9, 11): v = col(k, 3)
        if n != 18 and window == POST:
            v = None
            if pm == 1 and r == 9: v = 28
            if pm == 1 and r == 13: v = col(k, 3)
    return v


ROWS = [(15, 5, "E"), (18, 6, "F"), (19, 7, "F"), (25, 8, "F"), (35, 9, "E"), (35, 9, "F"),
        (45, 10, "E"), (45, 10, "F")]
ROW_NAMES = ["15 years", "18 years", "19 years", "25 years", "35 years, low-income housing (E)",
             "35 years, other real property (F)", "45 years, low-income housing (E)",
             "45 years, other real property (F)"]


def sl_real(window):
    table = [[0] * 12 for _ in range(16)]
    for idx, (n, c, cls) in enumerate(ROWS):
        r = 2 * idx + 1
        full = (window == PRE) or cls == "E" or c == 5
        for pm in range(1, 13):
            months = (13 - pm) if full else (12.5 - pm)
            first = rnd(1000.0 / n * months / 12.0)
            regular = sum(regular_year(n, c, cls, window, pm, y) for y in range(2, n + 1))
            last = max(0, 1000 - first - regular)
            table[r - 1][pm - 1] = first
            table[r][pm - 1] = last
    return table


SLR = ["COMPUTED, not published: straight line over the elected period (IRC sec. 168(b)(3),",
       "95 Stat. 206; 18 and 19 years P.L. 99-121), in tenths of a percent. Odd rows: first-year",
       "percentage = (100 / period) x months in service / 12 (full month: 13 - month; mid-month:",
       "12.5 - month). Even rows: last-year percentage = 100 - the first year - the regular",
       "years that the engine's real-property straight-line rule takes (its regular values are",
       "sla1 columns 2 and 3 of the period and the constants of that rule), so each column sums",
       "to 100 (0 where the earlier years already reach 100).",
       "Row pairs: 1-2 15 years, 3-4 18 years, 5-6 19 years, 7-8 25 years, 9-10 35 years class E,",
       "11-12 35 years class F, 13-14 45 years class E, 15-16 45 years class F.",
       "Layout: row (first subscript), month of the tax year placed in service 1..12."]
LBL = []
for nm in ROW_NAMES:
    LBL += [nm + ", first year", nm + ", last year"]
write("sla2", "int16", 16, 12, sl_real(PRE),
      ["sla2: straight-line real property placed in service before 23 June 1984, and every",
       "15-year straight-line election; full-month convention."] + SLR, scale=10, labels=LBL)
write("sla3", "int16", 16, 12, sl_real(MID),
      ["sla3: straight-line real property placed in service from 23 June 1984; mid-month",
       "convention (class E low-income housing full month). Rows 1-2 are not read (15-year",
       "elections use sla2)."] + SLR, scale=10, labels=LBL)
write("sla4", "int16", 16, 12, sl_real(POST),
      ["sla4: straight-line real property placed in service from 9 May 1985 whose period is not",
       "18 years; mid-month convention (class E full month). Rows 1-4 are not read."] + SLR,
      scale=10, labels=LBL)

# ---------------------------------------------------------------- hand-entered
# The limit tables hold published figures entered by hand, each row with its
# source; they are kept as they are and only listed in the manifest.
MANIFEST.append(("autolim", "autolim.csv", "double", 14, 8, 1))
MANIFEST.append(("lim179", "lim179.csv", "double", 20, 5, 1))

# ---------------------------------------------------------------- manifest
ORDER = ["tbl179", "rcap", "life", "qtr1", "qualPcnt", "itcPcnt", "reducd", "tblsl", "dayNmnth",
         "mintxyr", "mcrtxyr", "acr18NMM", "acr18mm", "acrrp", "acr19", "acrlow", "acrlow2",
         "acr3", "acr5", "acr10 ", "acrpub", "acrfpers", "acrfreal", "acrfrel1", "acrfrel2",
         "acrfrel3", "sla1", "sla2", "sla3", "sla4", "autolim", "lim179"]
byname = {m[0]: m for m in MANIFEST}
with open(os.path.join(HERE, "tables.csv"), "w") as f:
    f.write("# The calculation tables in load order: the name the engine reads (quoted when it\n"
            "# has a blank), its source file, element type (int16 or double), shape, and the\n"
            "# scale from the source's percent to the stored value (10 = tenths).\n")
    f.write("name,file,type,dim1,dim2,scale\n")
    for nm in ORDER:
        n, fn, kind, d1, d2, sc = byname[nm]
        qn = '"%s"' % n if " " in n else n
        f.write("%s,%s,%s,%d,%d,%d\n" % (qn, fn, kind, d1, d2, sc))
print("wrote", len(MANIFEST), "tables")
