# SPDX-License-Identifier: MIT
"""The built parvion-price against an independent spreadsheet engine. For each table below, random
securities are written twice: as a CSV file that parvion-price prices, and as a formula sheet of
the spreadsheet functions that Gnumeric's ssconvert evaluates and converts to CSV. Every figure
parvion-price writes must be the engine's, to the table's tolerance; where the two conventions part
by design (docs/accuracy.md says how and by how much), the expected value is the formula the
engine evaluates with the program's convention, named in the table.

Usage: against_gnumeric.py PARVION_PRICE. Exits 77 (skipped) where ssconvert is not installed."""

import csv
import os
import random
import shutil
import subprocess
import sys
import tempfile
from datetime import date, timedelta
from pathlib import Path

SKIPPED = 77


def sheet_date(day):
    return "DATE(%d,%d,%d)" % (day.year, day.month, day.day)


def month_end(year, month):
    following = date(year + month // 12, month % 12 + 1, 1)
    return following - timedelta(days=1)


def random_date(rng, first_year, years):
    """A day in the years given; one in four a month's last day, February's among them."""
    year = first_year + rng.randrange(years)
    month = 1 + rng.randrange(12)
    if rng.randrange(4) == 0:
        return month_end(year, month)
    return date(year, month, 1 + rng.randrange(28))


def iso_text(formula):
    return 'TEXT(%s,"yyyy-mm-dd")' % formula


class Table:
    """Rows of one kind of security: the options and columns parvion-price reads, and per output
    column the engine's formula and the tolerance it is held to."""

    def __init__(self, name, options, columns, rows, expected, tolerances):
        self.name = name
        self.options = options
        self.columns = columns
        self.rows = rows  # dicts of the input columns, each with an "id"
        self.expected = expected  # output column -> function of a row giving the engine's formula
        self.tolerances = tolerances  # output column -> absolute tolerance; 0 compares the texts


# ---- The coupon dates and days of a bond: COUPPCD, COUPNCD, COUPNUM, COUPDAYBS, COUPDAYS, COUPDAYSNC


def coupon_rows(rng, count):
    rows = []
    for i in range(count):
        valued = random_date(rng, 2000, 40)
        maturity = valued + timedelta(days=1 + rng.randrange(30 * 365))
        if rng.randrange(3) == 0:
            maturity = month_end(maturity.year, maturity.month)
        if maturity <= valued:
            continue
        rows.append({"id": "C%d" % i, "par": "100", "coupon": "5", "frequency": str(rng.choice([1, 2, 4])),
                     "maturity": maturity.isoformat(), "market": "5", "basis": str(rng.randrange(5)),
                     "as_of": valued.isoformat()})
    return rows


def coupon_arguments(row):
    return "%s,%s,%s,%s" % (sheet_date(date.fromisoformat(row["as_of"])),
                            sheet_date(date.fromisoformat(row["maturity"])), row["frequency"], row["basis"])


def days_accrued(row):
    # From the last of February to a 31st the program's US 30/360 counts the last of February as
    # the 30th and then the 31st as the 30th, a day fewer than the engine (docs/accuracy.md).
    arguments = coupon_arguments(row)
    if row["basis"] == "0" and date.fromisoformat(row["as_of"]).day == 31:
        return "COUPDAYBS(%s)-IF(AND(MONTH(COUPPCD(%s))=2,DAY(COUPPCD(%s)+1)=1),1,0)" % (arguments, arguments,
                                                                                       arguments)
    return "COUPDAYBS(%s)" % arguments


def days_to_next(row):
    # On 30/360 the program counts the days to the next coupon as the period less the days accrued,
    # E - A, never below 0; the engine's COUPDAYSNC counts them directly (docs/accuracy.md).
    if row["basis"] in ("0", "4"):
        return "MAX(0,COUPDAYS(%s)-(%s))" % (coupon_arguments(row), days_accrued(row))
    return "COUPDAYSNC(%s)" % coupon_arguments(row)


def coupon_table(rng):
    return Table(
        "coupon dates", ["--method", "market", "--coupon-dates"],
        ["id", "par", "coupon", "frequency", "maturity", "market", "basis", "as_of"], coupon_rows(rng, 1500),
        {"previous_coupon": lambda row: iso_text("COUPPCD(%s)" % coupon_arguments(row)),
         "next_coupon": lambda row: iso_text("COUPNCD(%s)" % coupon_arguments(row)),
         "coupons_left": lambda row: "COUPNUM(%s)" % coupon_arguments(row),
         "days_accrued": days_accrued,
         "days_in_period": lambda row: "COUPDAYS(%s)" % coupon_arguments(row),
         "days_to_next": days_to_next},
        {"previous_coupon": 0, "next_coupon": 0, "coupons_left": 1e-9, "days_accrued": 1e-9,
         "days_in_period": 1e-6, "days_to_next": 1e-9})


# ---- Running both and comparing


def evaluate(sheet_rows, work):
    """The engine's values of a sheet of formulas, row by row."""
    sheet = work / "sheet.csv"
    with sheet.open("w", newline="") as out:
        csv.writer(out).writerows(["=" + formula for formula in row] for row in sheet_rows)
    values = work / "values.csv"
    environment = dict(os.environ, HOME=str(work))
    subprocess.run(["ssconvert", str(sheet), str(values)], check=True,
                   capture_output=True, env=environment)
    with values.open(newline="") as result:
        return list(csv.reader(result))


def priced(table, price, work):
    source = work / "securities.csv"
    with source.open("w", newline="") as out:
        writer = csv.DictWriter(out, table.columns)
        writer.writeheader()
        writer.writerows(table.rows)
    run = subprocess.run([price, "--csv", str(source)] + table.options, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("%s: parvion-price exited %d: %s" % (table.name, run.returncode, run.stderr[:2000]))
    return {row["id"]: row for row in csv.DictReader(run.stdout.splitlines())}


def agrees(ours, theirs, tolerance):
    if tolerance == 0:
        return ours == theirs
    try:
        return abs(float(ours) - float(theirs)) <= tolerance
    except ValueError:
        return False


def compare(table, price, work):
    columns = list(table.expected)
    engine = evaluate([[table.expected[column](row) for column in columns] for row in table.rows], work)
    ours = priced(table, price, work)
    failures = []
    for row, values in zip(table.rows, engine):
        result = ours.get(row["id"])
        if result is None or result.get("error"):
            failures.append("%s %s: no figures: %s" % (table.name, row, result and result.get("error")))
            continue
        for column, value in zip(columns, values):
            if not agrees(result[column], value, table.tolerances[column]):
                failures.append("%s %s: %s is %s, the engine's %s" % (table.name, row, column, result[column], value))
    print("%s: %d rows, %d figures each, %d disagree" % (table.name, len(table.rows), len(columns), len(failures)))
    return failures


def main():
    if not shutil.which("ssconvert"):
        print("skipped: Gnumeric's ssconvert is not installed (the gnumeric package)")
        return SKIPPED
    price = sys.argv[1]
    rng = random.Random(20260101)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for table in [coupon_table(rng)]:
            failures += compare(table, price, Path(work))
    for failure in failures[:40]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
