# SPDX-License-Identifier: MIT
"""parvion-price under a real distributed engine, by the script that docs/batch-pricing.md prints:
the test takes the script from the page and runs it, so that the two cannot drift. On a cluster of
its own (a scheduler and two worker processes on loopback), a 100,000-row portfolio in two files,
one id holding a byte that is not UTF-8, is priced in parts whose join must be one process's output
byte for byte. On a running cluster named by --scheduler, files with bad rows and header lines
(files joined, as an engine reading a folder sees them) lose no row and name every bad one, and a
file whose last line was cut short leaves its part missing and says so.

Usage: prices_under_dask.py PARVION_PRICE BATCH_PRICING_PAGE. Exits 77 (skipped) where Dask is not
installed."""

import importlib.util
import os
import subprocess
import sys
import tempfile
from pathlib import Path

SKIPPED = 77


def script_on_page(page):
    """The Python block of the page's Dask section, as printed."""
    text = page.read_text()
    section = text[text.index("\n## Dask\n"):]
    start = section.index("```python\n") + len("```python\n")
    return section[start:section.index("```\n", start)]


def bond(i, bad=False):
    """A bond the market's method prices, every frequency it counts among them; bad ones have no rate."""
    frequency = (1, 2, 3, 4, 6, 12, 0)[i % 7]
    coupon = 0 if frequency == 0 else (i * 13 % 900) / 100
    ident = b'"bond %d, callable"' % i if i % 101 == 0 else b"B\xe9%d" % i if i % 5003 == 0 else b"B%d" % i
    market = b"x" if bad else b"%.3f" % ((i * 37 % 10000) / 1000)
    return b"%s,%d,%.3f,%d,%d/%d/%d,%s\n" % (
        ident, 1000 + i % 7 * 250, coupon, frequency, i % 12 + 1, i % 28 + 1, 2026 + i % 40, market)


class Runs:
    def __init__(self, work, script, environment):
        self.work, self.script, self.environment = work, script, environment

    def script_run(self, pattern, name, blocksize, *more):
        """The page's script on the files `pattern` names: its exit status, its messages, its parts."""
        priced = self.work / name
        run = subprocess.run([sys.executable, str(self.script), str(pattern), str(priced), "--blocksize",
                              str(blocksize), *more], env=self.environment, capture_output=True, timeout=150)
        parts = {path.name: path.read_bytes() for path in sorted(priced.glob("part-*.csv"))}
        # The program's messages and the script's own; Dask's logging on a busy machine aside.
        messages = b"".join(line for line in run.stderr.splitlines(keepends=True)
                            if line.startswith((b"line ", b"parvion-price: ")) or b" is missing: " in line)
        return run.returncode, messages, parts


def main():
    try:
        import distributed
    except ImportError as missing:
        print("Dask is not installed (%s): python3-dask and python3-distributed" % missing)
        return SKIPPED
    price, page = Path(sys.argv[1]), Path(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        script = work / "price_on_dask.py"
        script.write_text(script_on_page(page))
        found = importlib.util.spec_from_file_location("price_on_dask", script)
        printed = importlib.util.module_from_spec(found)
        found.loader.exec_module(printed)
        # The page's command finds parvion-price on the path, this build's first: the script's and
        # the workers' of the test's own cluster, which inherit this environment.
        os.environ["PATH"] = str(price.parent) + os.pathsep + os.environ.get("PATH", "")
        environment = dict(os.environ)
        runs = Runs(work, script, environment)

        portfolio = work / "portfolio"
        portfolio.mkdir()
        rows = [bond(i) for i in range(1, 100_001)]
        (portfolio / "bonds-1.csv").write_bytes(b"".join(rows[:50_000]))
        (portfolio / "bonds-2.csv").write_bytes(b"".join(rows[50_000:]))
        one = subprocess.run(printed.COMMAND, input=b"".join(rows), env=environment, capture_output=True,
                             check=True)

        status, messages, parts = runs.script_run(portfolio / "bonds-*.csv", "priced", len(rows) * 30 // 8)
        if status != 0 or messages:
            failures.append("the portfolio: exit %d, %s" % (status, messages[:300]))
        if len(parts) < 4:
            failures.append("%d parts; the test needs at least 4" % len(parts))
        if any(not part.endswith(b"\n") for part in parts.values()):
            failures.append("a part lacks its last line end")
        if b"".join(parts.values()) != one.stdout:
            failures.append("the joined parts differ from one process's output (%d lines for %d)" %
                            (b"".join(parts.values()).count(b"\n"), one.stdout.count(b"\n")))

        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                      dashboard_address=":0", local_directory=str(work)) as cluster:
            on_cluster = ("--scheduler", cluster.scheduler_address)
            flagged = work / "flagged"
            flagged.mkdir()
            # Two files joined, each beginning with its header line; every 997th bond is bad.
            header = b"ID,Par,Coupon,Frequency,Maturity,Market\n"
            (flagged / "bonds-1.csv").write_bytes(header + b"".join(bond(i, i % 997 == 0) for i in range(1, 15_001)) +
                                                  header + b"".join(bond(i, i % 997 == 0) for i in range(15_001, 30_001)))
            status, messages, parts = runs.script_run(flagged / "bonds-*.csv", "flagged-priced", 150_000, *on_cluster)
            priced = b"".join(parts.values()).splitlines()
            bad = [row for row in priced if row.endswith(b",,,,market: 'x' is not a number,market.not_a_number")]
            if status != 0 or len(priced) != 30_000 or len(bad) != 30:
                failures.append("exit %d, %d rows, %d flagged, for 30000 rows of which 30 are bad" %
                                (status, len(priced), len(bad)))
            named = sorted(line.split(b" ", 2)[2] for line in messages.splitlines())
            if named != sorted(b"(id B%d): market: 'x' is not a number" % i for i in range(997, 30_001, 997)):
                failures.append("the messages do not name each bad row by its id: %s" % messages[:300])

            cut = work / "cut"
            cut.mkdir()
            # The last line three bytes short, and without its line end, as a copy cut off gives it.
            (cut / "bonds-1.csv").write_bytes(b"".join(rows[:3000])[:-4])
            status, messages, parts = runs.script_run(cut / "bonds-*.csv", "cut-priced", 30_000, *on_cluster)
            missing = "part-%05d.csv" % len(parts)
            if status != 1 or missing.encode() + b" is missing: parvion-price exited 3" not in messages or \
                    b"has no line end" not in messages:
                failures.append("a file cut short: exit %d, %s" % (status, messages[-400:]))
            if b"".join(parts.values()) != one.stdout[:len(b"".join(parts.values()))]:
                failures.append("the parts before the one cut short differ from one process's rows")
    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print("100000 rows priced in parts by the page's script as one process prices them; 30 bad rows "
              "named; a file cut short leaves its part missing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
