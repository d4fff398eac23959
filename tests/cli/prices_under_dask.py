# SPDX-License-Identifier: MIT
"""parvion-price under a real distributed engine, as docs/batch-pricing.md runs it: a Dask
cluster of a scheduler and two worker processes on loopback TCP reads a file in partitions and
pipes each through parvion-price; the joined result must be one process's output row for row. A second file
with bad rows and header lines (files joined, as an engine reading a folder sees them) loses no
row, and its job succeeds under --row-errors ok with every bad row carrying its error.

Usage: prices_under_dask.py PARVION_PRICE. Exits 77 (skipped) where Dask is not installed."""

import subprocess
import sys
import tempfile
from pathlib import Path

COLUMNS = "id,par,coupon,frequency,maturity,market"
SKIPPED = 77


def command(price):
    return [price, "--csv", "-", "--columns", COLUMNS, "--no-header", "--as-of", "1/1/25", "--row-errors", "ok"]


def price_partition(lines, price):
    """One partition through one process; a non-zero exit fails the task, as a checked pipe does."""
    text = "".join(line if line.endswith("\n") else line + "\n" for line in lines)
    run = subprocess.run(command(price), input=text, capture_output=True, text=True, check=True)
    return [("row", line) for line in run.stdout.splitlines()] + [
        ("message", line) for line in run.stderr.splitlines()
    ]


def bond(i, bad):
    market = "x" if bad else "%.3f" % ((i * 37 % 10000) / 1000)
    ident = '"bond %d, callable"' % i if i % 101 == 0 else "B%d" % i
    return "%s,%d,%.3f,%d,%d/%d/%d,%s\n" % (
        ident, 1000 + i % 7 * 250, (i * 13 % 900) / 100, i % 13, i % 12 + 1, i % 28 + 1, 2026 + i % 40, market)


def in_partitions(client, bag, path, price):
    # About six partitions, each cut at a line end, the way an engine splits a large file.
    lines = bag.read_text(str(path), blocksize=path.stat().st_size // 6 + 1)
    if lines.npartitions < 4:
        sys.exit("read_text made %d partitions of %s; the test needs at least 4" % (lines.npartitions, path))
    results = client.compute(lines.map_partitions(price_partition, price)).result(timeout=120)
    return [text for kind, text in results if kind == "row"], [text for kind, text in results if kind == "message"]


def main():
    try:
        import dask.bag as bag
        import distributed
    except ImportError as missing:
        print("Dask is not installed (%s): python3-dask and python3-distributed" % missing)
        return SKIPPED
    price = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        portfolio = work / "bonds.csv"
        portfolio.write_text("".join(bond(i, False) for i in range(1, 100_001)))
        flagged = work / "flagged.csv"
        # Two files joined: each begins with its header line; every 997th bond is bad.
        header = "ID,Par,Coupon,Frequency,Maturity,Market\n"
        flagged.write_text(header + "".join(bond(i, i % 997 == 0) for i in range(1, 15_001)) + header +
                           "".join(bond(i, i % 997 == 0) for i in range(15_001, 30_001)))

        one = subprocess.run(command(price), stdin=portfolio.open(), capture_output=True, text=True, check=True)
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                      dashboard_address=None, local_directory=str(work)) as cluster, \
                distributed.Client(cluster) as client:
            rows, messages = in_partitions(client, bag, portfolio, price)
            if rows != one.stdout.splitlines():
                failures.append("the partitions' rows differ from one process's (%d rows for %d)" %
                                (len(rows), len(one.stdout.splitlines())))
            if messages:
                failures.append("messages for a file without bad rows: %s" % messages[:3])

            rows, messages = in_partitions(client, bag, flagged, price)
            bad = [row for row in rows if row.endswith(",,,,market: 'x' is not a number")]
            if len(rows) != 30_000 or len(bad) != 30:
                failures.append("%d rows, %d flagged, for 30000 rows of which 30 are bad" % (len(rows), len(bad)))
            if sorted(m.split(" ", 2)[2] for m in messages) != sorted(
                    "(id B%d): market: 'x' is not a number" % i for i in range(997, 30_001, 997)):
                failures.append("the messages do not name each bad row by its id: %s" % messages[:3])
    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print("100000 rows priced in partitions on 2 workers as one process prices them; 30 bad rows flagged")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
