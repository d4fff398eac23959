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

    def __init__(self, name, options, columns, rows, expected, tolerances, runner="csv", parting=None):
        self.runner = runner  # "csv": one file of every row; "lines": a command line for each row
        # Where the engine's own function parts from the program by design: (what, column, rows it
        # applies to, its formula); the largest difference is printed, for docs/accuracy.md.
        self.parting = parting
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


# ---- Discount paper: PRICEDISC, RECEIVED, DISC, YIELDDISC, INTRATE, TBILLEQ


def is_last_of_february(day):
    return day.month == 2 and (day + timedelta(days=1)).month == 3


def years(start, end, basis):
    """The years between two dates in the basis, as the program counts them, as a formula: YEARFRAC's
    actual/actual (the engine's money-market functions count actual/actual otherwise, each its own
    way), 30/360 days by DAYS360 (its money-market functions count February's days in a range that
    spans it on basis 0, where the published PRICEMAT example counts 30/360 days, and a 31st at the
    end as a day on basis 4), actual days over 360 or 365."""
    if basis == 1:
        return "YEARFRAC(%s,%s,1)" % (sheet_date(start), sheet_date(end))
    if basis in (0, 4):
        return "(DAYS360(%s,%s,%s)/360)" % (sheet_date(start), sheet_date(end), "TRUE" if basis == 4 else "FALSE")
    return "((%s-%s)/%d)" % (sheet_date(end), sheet_date(start), 360 if basis == 2 else 365)


def money_market_dates(rng, row, extra_start=None):
    """A valuation date and a maturity: one in three bills within days of half a year, one in three
    within a year, the others up to five years. On US 30/360 the program counts the last of February
    as the 30th where the engine's DAYS360 does not: no such start there."""
    while True:
        valued = random_date(rng, 2000, 40)
        kind = rng.randrange(3)
        days = 170 + rng.randrange(25) if kind == 0 else 1 + rng.randrange(365) if kind == 1 else 1 + rng.randrange(1826)
        maturity = valued + timedelta(days=days)
        starts = [valued] + ([extra_start(valued)] if extra_start else [])
        basis = int(row["basis"])
        if basis == 0 and any(is_last_of_february(day) for day in starts):
            continue
        if basis in (0, 4) and (maturity - valued).days < 3:
            continue
        return valued, maturity, starts[1:]


def discount_rows(rng, count, given):
    rows = []
    for i in range(count):
        row = {"id": "D%d" % i, "basis": str(rng.randrange(5)), "par": rng.choice(["100", "1000", "2500000"]),
               "redemption": rng.choice(["100", "100", "98.5", "103.25"])}
        valued, maturity, _ = money_market_dates(rng, row)
        row.update({"maturity": maturity.isoformat(), "as_of": valued.isoformat()})
        if given == "discount":
            row["discount"] = "%.4f" % (0.01 + rng.random() * 12)
        else:
            row["clean"] = "%.6f" % (float(row["par"]) / 100 * float(row["redemption"]) * (0.9 + rng.random() * 0.0999))
        rows.append(row)
    return rows


def days_of(row):
    valued, maturity = dates_of(row)
    return (maturity - valued).days


def dates_of(row):
    return date.fromisoformat(row["as_of"]), date.fromisoformat(row["maturity"])


def price_per_100(row):
    """The price per 100 of par: the one given, or the engine's from the discount."""
    valued, maturity = dates_of(row)
    if "clean" in row:
        return "(%s*100/%s)" % (row["clean"], row["par"])
    if row["basis"] in ("0", "1", "4"):
        return "(%s*(1-%s/100*%s))" % (row["redemption"], row["discount"], years(valued, maturity, int(row["basis"])))
    if row["id"][1:].isdigit() and int(row["id"][1:]) % 2:
        # RECEIVED, par scaled: the redemption an investment of 1 receives.
        return "(%s/RECEIVED(%s,%s,1,%s%%,%s))" % (row["redemption"], sheet_date(valued), sheet_date(maturity),
                                                  row["discount"], row["basis"])
    return "PRICEDISC(%s,%s,%s%%,%s,%s)" % (sheet_date(valued), sheet_date(maturity), row["discount"],
                                           row["redemption"], row["basis"])


def discount_clean(row):
    return "%s/100*%s" % (row["par"], price_per_100(row))


def discount_rate(row):
    valued, maturity = dates_of(row)
    if row["basis"] in ("0", "1", "4"):
        return "100*(1-%s/%s)/%s" % (price_per_100(row), row["redemption"], years(valued, maturity, int(row["basis"])))
    return "100*DISC(%s,%s,%s,%s,%s)" % (sheet_date(valued), sheet_date(maturity), price_per_100(row),
                                        row["redemption"], row["basis"])


def money_market_yield(row):
    valued, maturity = dates_of(row)
    if row["basis"] in ("0", "4"):
        return "100*(%s/%s-1)/%s" % (row["redemption"], price_per_100(row), years(valued, maturity, int(row["basis"])))
    if "clean" in row and row["basis"] != "1":
        # INTRATE: the investment and what it receives, for the par.
        return "100*INTRATE(%s,%s,%s,%s*%s/100,%s)" % (sheet_date(valued), sheet_date(maturity), row["clean"],
                                                      row["par"], row["redemption"], row["basis"])
    return "100*YIELDDISC(%s,%s,%s,%s,%s)" % (sheet_date(valued), sheet_date(maturity), price_per_100(row),
                                             row["redemption"], row["basis"])


def bond_equivalent(row):
    """TBILLEQ of the actual/360 discount that gives the price per 100 of redemption, up to 182 days;
    beyond, the Treasury's half-yearly bond-equivalent yield, which TBILLEQ does not apply; none
    beyond a year."""
    valued, maturity = dates_of(row)
    days = (maturity - valued).days
    per_100 = "(100*%s/%s)" % (price_per_100(row), row["redemption"])
    if days > 365:
        return '""'
    if days <= 182:
        return "100*TBILLEQ(%s,%s,(1-%s/100)*360/%d)" % (sheet_date(valued), sheet_date(maturity), per_100, days)
    a = "(%d/365)" % days
    return "100*(-2*%s+2*SQRT(%s^2-(2*%s-1)*(1-100/%s)))/(2*%s-1)" % (a, a, a, per_100, a)


def discount_tables(rng):
    columns = ["id", "par", "maturity", "redemption", "basis", "as_of"]
    tolerances = {"clean": 1e-7, "discount": 1e-9, "yield": 1e-9, "equivalent": 1e-9}
    return [
        Table("discount paper from a discount", ["--security", "discount", "--digits", "12"], columns + ["discount"],
              discount_rows(rng, 800, "discount"),
              {"clean": discount_clean, "yield": money_market_yield, "equivalent": bond_equivalent}, tolerances,
              parting=("TBILLEQ beyond 182 days", "equivalent", lambda row: 182 < days_of(row) <= 365,
                       lambda row: "100*TBILLEQ(%s,%s,(1-%s/%s)*360/%d)" % (
                           sheet_date(dates_of(row)[0]), sheet_date(dates_of(row)[1]), price_per_100(row),
                           row["redemption"], days_of(row)))),
        Table("discount paper from a price", ["--security", "discount", "--digits", "12"], columns + ["clean"],
              discount_rows(rng, 800, "clean"),
              {"discount": discount_rate, "yield": money_market_yield, "equivalent": bond_equivalent}, tolerances),
    ]


# ---- Interest paid at maturity: PRICEMAT, ACCRINTM, YIELDMAT


def at_maturity_rows(rng, count, given):
    rows = []
    for i in range(count):
        row = {"id": "M%d" % i, "basis": str(rng.randrange(5)), "par": rng.choice(["100", "1000", "250000"]),
               "coupon": "%.3f" % (rng.random() * 12)}
        valued, maturity, (issue,) = money_market_dates(
            rng, row, lambda valued: valued - timedelta(days=1 + rng.randrange(730)))
        row.update({"maturity": maturity.isoformat(), "as_of": valued.isoformat(), "issue": issue.isoformat()})
        if given == "market":
            row["market"] = "%.4f" % (-1 + rng.random() * 16)
        else:
            row["clean"] = "%.6f" % (float(row["par"]) / 100 * (90 + rng.random() * 20))
        rows.append(row)
    return rows


def at_maturity_arguments(row):
    valued, maturity = dates_of(row)
    return valued, maturity, date.fromisoformat(row["issue"]), int(row["basis"])


def accrued_per_100(row):
    valued, _, issue, basis = at_maturity_arguments(row)
    if basis in (0, 1, 4):
        return "(%s*%s)" % (row["coupon"], years(issue, valued, basis))
    return "ACCRINTM(%s,%s,%s%%,100,%s)" % (sheet_date(issue), sheet_date(valued), row["coupon"], basis)


def at_maturity_clean(row):
    valued, maturity, issue, basis = at_maturity_arguments(row)
    if basis in (0, 1, 4):
        price = "((100+%s*%s)/(1+%s/100*%s)-%s)" % (row["coupon"], years(issue, maturity, basis), row["market"],
                                                   years(valued, maturity, basis), accrued_per_100(row))
    else:
        price = "PRICEMAT(%s,%s,%s,%s%%,%s%%,%s)" % (sheet_date(valued), sheet_date(maturity), sheet_date(issue),
                                                    row["coupon"], row["market"], basis)
    return "%s/100*%s" % (row["par"], price)


def at_maturity_rate(row):
    valued, maturity, issue, basis = at_maturity_arguments(row)
    price = "(%s*100/%s)" % (row["clean"], row["par"])
    if basis in (0, 1, 4):
        return "100*((100+%s*%s)/(%s+%s)-1)/%s" % (row["coupon"], years(issue, maturity, basis), price,
                                                  accrued_per_100(row), years(valued, maturity, basis))
    return "100*YIELDMAT(%s,%s,%s,%s%%,%s,%s)" % (sheet_date(valued), sheet_date(maturity), sheet_date(issue),
                                                 row["coupon"], price, basis)


def at_maturity_tables(rng):
    columns = ["id", "par", "coupon", "maturity", "issue", "basis", "as_of"]
    options = ["--security", "at-maturity", "--digits", "12"]
    return [
        Table("interest at maturity from a rate", options, columns + ["market"], at_maturity_rows(rng, 800, "market"),
              {"clean": at_maturity_clean, "accrued": lambda row: "%s/100*%s" % (row["par"], accrued_per_100(row))},
              {"clean": 1e-7, "accrued": 1e-7}),
        Table("interest at maturity from a price", options, columns + ["clean"], at_maturity_rows(rng, 800, "clean"),
              {"market": at_maturity_rate}, {"market": 1e-9}),
    ]


# ---- Coupon dates of the tables below


def months_later(day, months, end_of_month=False):
    """The date `months` months after `day` (before it for a negative count) on its day of the month,
    or the month's last where it has fewer days or where `end_of_month` keeps coupons on last days."""
    index = day.year * 12 + day.month - 1 + months
    year, month = divmod(index, 12)
    last = month_end(year, month + 1)
    return last if end_of_month or day.day > last.day else date(year, month + 1, day.day)


# ---- Accrued interest from the issue date: ACCRINT


def accrint_rows(rng, count):
    """Bonds valued in their first period, short or up to two periods long, coupons on days 1 to 27
    (so that 30/360 counts the quasi-coupon periods as the whole first period: no 31st and no end
    of February among their dates)."""
    rows = []
    for i in range(count):
        frequency = rng.choice([1, 2, 4])
        months = 12 // frequency
        first = date(2001 + rng.randrange(38), 1 + rng.randrange(12), 1 + rng.randrange(27))
        far = months_later(first, -2 * months)
        issue = far + timedelta(days=1 + rng.randrange((first - far).days - 1))
        # After the issue date, as ACCRINT takes it.
        valued = issue + timedelta(days=1 + rng.randrange((first - issue).days - 1)) if (first - issue).days > 1 else None
        if valued is None:
            continue
        basis = rng.randrange(5)
        if basis == 0 and is_last_of_february(issue):
            continue
        rows.append({"id": "A%d" % i, "par": rng.choice(["100", "1000"]), "coupon": "%.3f" % (0.5 + rng.random() * 11),
                     "frequency": str(frequency), "maturity": months_later(first, months * (1 + rng.randrange(20))).isoformat(),
                     "issue": issue.isoformat(), "first_coupon": first.isoformat(), "market": "5", "basis": str(basis),
                     "as_of": valued.isoformat()})
    return rows


def accrint(row):
    valued, first, issue = (date.fromisoformat(row[name]) for name in ("as_of", "first_coupon", "issue"))
    basis = int(row["basis"])
    if basis in (2, 3):
        return "ACCRINT(%s,%s,%s,%s%%,%s,%s,%s)" % ((sheet_date(issue), sheet_date(first), sheet_date(valued),
                                                    row["coupon"], row["par"], row["frequency"], basis))
    # Each quasi-coupon period the first period overlaps counts its days over its own length, as the
    # price's accrued interest does: on actual/actual ACCRINT counts the days over a year of 365 or
    # 366 instead, and on 30/360 the engine's ACCRINT counts the days otherwise than its DAYS360 and
    # the published example (docs/accuracy.md).
    months = 12 // int(row["frequency"])
    near, far = months_later(first, -months), months_later(first, -2 * months)
    parts = []
    for start, end in ((far, near), (near, first)):
        if valued <= start or issue >= end:
            continue
        length = "(%s-%s)" % (sheet_date(end), sheet_date(start)) if basis == 1 else "(360/%s)" % row["frequency"]
        days = "%s*%s" % (years(max(start, issue), min(valued, end), basis), 365 if basis == 1 else 360)
        if basis == 1:
            days = "(%s-%s)" % (sheet_date(min(valued, end)), sheet_date(max(start, issue)))
        parts.append("%s/%s" % (days, length))
    return "%s*%s/100/%s*(%s)" % (row["par"], row["coupon"], row["frequency"], "+".join(parts))


def accrint_table(rng):
    own = ("ACCRINT's own actual/actual", "accrued", lambda row: row["basis"] == "1",
           lambda row: "ACCRINT(%s,%s,%s,%s%%,%s,%s,1)" % (
               sheet_date(date.fromisoformat(row["issue"])), sheet_date(date.fromisoformat(row["first_coupon"])),
               sheet_date(date.fromisoformat(row["as_of"])), row["coupon"], row["par"], row["frequency"]))
    return Table("accrued interest from the issue date", ["--method", "market", "--digits", "12"],
                 ["id", "par", "coupon", "frequency", "maturity", "issue", "first_coupon", "market", "basis", "as_of"],
                 accrint_rows(rng, 800), {"accrued": accrint}, {"accrued": 1e-9}, parting=own)


# ---- Calls: YIELD and PRICE to a call on a coupon date, ODDLYIELD and ODDLPRICE to one between


def call_rows(rng, count):
    """Bonds with one call: on a coupon date, or between two with the valuation date in that period
    (the odd-last-period functions price no other), at prices below par, as the engine's YIELD gives
    no negative yield. On 30/360, and for a call between coupon dates, the coupons fall on days 1 to
    27: there the engine counts the days to the next coupon as the program does, and its odd period
    has the quasi-coupon dates of the program (it steps them from the last coupon date by whole
    months, off a month's end where the bond's own dates keep to it: docs/accuracy.md)."""
    rows = []
    for i in range(count):
        basis = rng.randrange(5)
        frequency = rng.choice([1, 2, 4])
        months = 12 // frequency
        on_cycle = rng.randrange(2) == 0
        monthly = basis in (0, 4) or not on_cycle or rng.randrange(4) != 0
        maturity = date(2030 + rng.randrange(10), 1 + rng.randrange(12), 1 + rng.randrange(27))
        if not monthly:
            maturity = month_end(maturity.year, maturity.month)
        end_of_month = not monthly
        back = 1 + rng.randrange(16)
        previous = months_later(maturity, -months * back, end_of_month)
        following = months_later(maturity, -months * (back - 1), end_of_month)
        if on_cycle:
            call = previous
            valued = call - timedelta(days=1 + rng.randrange(8 * 365))
        else:
            call = previous + timedelta(days=1 + rng.randrange((following - previous).days - 1))
            valued = previous + timedelta(days=rng.randrange((call - previous).days))
        if basis in (0, 4) and valued.day > 27:
            valued -= timedelta(days=4)
            if valued < previous and not on_cycle:
                continue
        row = {"id": "K%d" % i, "par": "100", "coupon": "%.3f" % (0.5 + rng.random() * 11), "frequency": str(frequency),
               "maturity": maturity.isoformat(), "basis": str(basis), "as_of": valued.isoformat(),
               "calls": "%s@%.2f" % (call.isoformat(), 100 + rng.random() * 5), "last": previous.isoformat(),
               "on_cycle": on_cycle}
        if rng.randrange(2) == 0:
            row["clean"] = "%.4f" % (85 + rng.random() * 14.9)
        else:
            row["market"] = "%.4f" % (0.5 + rng.random() * 12)
        rows.append(row)
    return rows


def to_call(row):
    """The engine's yield (or clean price) to the row's call."""
    call, price = row["calls"].split("@")
    valued = sheet_date(date.fromisoformat(row["as_of"]))
    common = (row["coupon"], row.get("clean") or row.get("market"), price, row["frequency"], row["basis"])
    if row["on_cycle"]:
        function = "100*YIELD(%s,%s,%s%%,%s,%s,%s,%s)" if "clean" in row else "PRICE(%s,%s,%s%%,%s%%,%s,%s,%s)"
        return function % ((valued, sheet_date(date.fromisoformat(call))) + common)
    function = "100*ODDLYIELD(%s,%s,%s,%s%%,%s,%s,%s,%s)" if "clean" in row else "ODDLPRICE(%s,%s,%s,%s%%,%s%%,%s,%s,%s)"
    return function % ((valued, sheet_date(date.fromisoformat(call)), sheet_date(date.fromisoformat(row["last"])))
                       + common)


def to_maturity(row):
    valued = sheet_date(date.fromisoformat(row["as_of"]))
    maturity = sheet_date(date.fromisoformat(row["maturity"]))
    if "clean" in row:
        return "100*YIELD(%s,%s,%s%%,%s,100,%s,%s)" % (valued, maturity, row["coupon"], row["clean"], row["frequency"],
                                                      row["basis"])
    return "PRICE(%s,%s,%s%%,%s%%,100,%s,%s)" % (valued, maturity, row["coupon"], row["market"], row["frequency"],
                                                row["basis"])


def call_table(rng):
    return Table("calls", ["--method", "market", "--digits", "12"],
                 ["id", "par", "coupon", "frequency", "maturity", "basis", "as_of", "calls"], call_rows(rng, 600),
                 {"call": to_call, "maturity": to_maturity}, {"call": 1e-9, "maturity": 1e-9}, runner="lines")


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


def lines_of(table, price):
    """Each row priced by a command line of its own: its yield or price to maturity and to its call."""
    results = {}
    for row in table.rows:
        quote = ["--clean", row["clean"]] if "clean" in row else ["--market", row["market"]]
        arguments = ["--par", row["par"], "--coupon", row["coupon"], "--frequency", row["frequency"], "--maturity",
                     row["maturity"], "--basis", row["basis"], "--as-of", row["as_of"], "--call", row["calls"]]
        run = subprocess.run([price] + arguments + quote + table.options, capture_output=True, text=True)
        result = {"error": run.stderr.strip()}
        for line in run.stdout.splitlines():
            words = line.split()
            if words[0] == "call":
                result["call"] = words[3]
            elif words[0] in ("market", "clean"):
                result["maturity"] = words[1]
        results[row["id"]] = result
    return results


def agrees(ours, theirs, tolerance):
    if tolerance == 0 or ours == theirs == "":
        return ours == theirs
    try:
        return abs(float(ours) - float(theirs)) <= tolerance
    except ValueError:
        return False


def compare(table, price, work):
    columns = list(table.expected)
    engine = evaluate([[table.expected[column](row) for column in columns] for row in table.rows], work)
    ours = priced(table, price, work) if table.runner == "csv" else lines_of(table, price)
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
    if table.parting:
        what, column, applies, formula = table.parting
        rows = [row for row in table.rows if applies(row)]
        theirs = evaluate([[formula(row)] for row in rows], work)
        gaps = [(abs(float(ours[row["id"]][column]) - float(value[0])), float(value[0]), row)
                for row, value in zip(rows, theirs) if value[0]]
        gap, value, row = max(gaps, key=lambda gap: gap[0] / abs(gap[1]))
        print("  %s: %d rows, the largest difference %.6g of %.6g (%.3g%%) for %s" % (
            what, len(gaps), gap, value, 100 * gap / abs(value), row))
    return failures


def main():
    if not shutil.which("ssconvert"):
        print("skipped: Gnumeric's ssconvert is not installed (the gnumeric package)")
        return SKIPPED
    price = sys.argv[1]
    rng = random.Random(20260101)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for table in [coupon_table(rng)] + discount_tables(rng) + at_maturity_tables(rng) + [accrint_table(rng),
                                                                                             call_table(rng)]:
            failures += compare(table, price, Path(work))
    for failure in failures[:40]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
