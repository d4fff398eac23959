# SPDX-License-Identifier: MIT
"""The built program's bond worksheet as a user drives it: keys typed with xdotool on an X server of the
test's own with no window manager, what the window shows read through AT-SPI in a D-Bus session of
its own, and every figure compared with parvion-price's for the same bond.

Usage: worksheet_program_test.py PROGRAM CHART-LIBRARY CHART-FOLDER. PROGRAM has parvion-price beside
it; CHART-FOLDER is where the chart's library lies relative to the program's folder.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from atspi_session import (SKIPPED, application_of, connect_to_accessibility_bus, in_own_session,
                           run_on_own_display, stop, wait_for)

PATIENCE = 60  # seconds: the program starting under the sanitizers on a busy machine
SETTINGS = "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2040\r\n4.68\r\nmarket 1\r\n"
BOND_BOXES = ("Par Value ($)", "Coupon Rate (%)", "Coupons a Year", "Settlement Date", "Maturity Date",
              "Redemption (per 100)", "Issue Date", "First Coupon Date", "Last Coupon Date")
QUOTES = ("Yield (%)", "Clean Price (per 100)", "Dirty Price (per 100)")
RESULTS = ("Accrued Interest (per 100)", "Clean Price ($)", "Accrued Interest ($)", "Dirty Price ($)",
           "DV01 ($ per basis point)", "Macaulay Duration (years)", "Modified Duration (years)", "Convexity",
           "Previous Coupon", "Next Coupon", "Coupons Left", "Days Accrued", "Days in Period", "Days to Next Coupon")
# parvion-price's lines for the worksheet's figures for the par.
TOOL_LINES = {"Clean Price ($)": "clean", "Accrued Interest ($)": "accrued", "Dirty Price ($)": "dirty",
              "Macaulay Duration (years)": "duration", "Modified Duration (years)": "modified",
              "Convexity": "convexity", "Previous Coupon": "previous_coupon", "Next Coupon": "next_coupon",
              "Coupons Left": "coupons_left", "Days Accrued": "days_accrued", "Days in Period": "days_in_period",
              "Days to Next Coupon": "days_to_next"}

# The bonds typed: par, coupon, frequency, settlement, maturity, redemption, issue, first coupon, last
# coupon, the basis' number and the yield; a row each for what the worksheet must price as the tool does.
BONDS = {
    "regular, actual/actual": ("1000", "5.25", "2", "1/1/2025", "8/1/2030", "", "", "", "", 1, "4.68"),
    "zero coupon": ("1000", "0", "0", "3/10/2025", "6/15/2035", "", "", "", "", 1, "3.9"),
    "odd first period, US 30/360": ("1000", "6", "2", "1/10/2025", "12/15/2034", "", "11/1/2024", "6/15/2025", "",
                                    0, "5.5"),
    "odd last period": ("1000", "4.5", "2", "3/1/2025", "6/30/2033", "", "", "", "2/15/2033", 1, "4"),
    "redemption 102, actual/360": ("5000", "7", "4", "2/14/2025", "9/30/2031", "102", "", "", "", 2, "6.25"),
    "monthly, actual/365": ("250000", "3.75", "12", "4/17/2025", "1/31/2040", "", "", "", "", 3, "4.1"),
    "annual, European 30/360": ("1000", "5", "1", "5/31/2025", "11/30/2029", "", "", "", "", 4, "5.2"),
    "settled on a coupon date": ("1000", "5.25", "2", "2/1/2025", "8/1/2030", "", "", "", "", 1, "4.68"),
    "settled the day after one": ("1000", "5.25", "2", "2/2/2025", "8/1/2030", "", "", "", "", 1, "4.68"),
    "one payment left": ("1000", "5.25", "2", "3/15/2030", "8/1/2030", "", "", "", "", 0, "4.2"),
}


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.Error:
        return False


def caption(node):
    """What a screen reader names a control by: the caption that labels it, else its own name."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return node.name


def iso_date(text):
    """m/d/yyyy as yyyy-mm-dd."""
    month, day, year = text.split("/")
    return f"{int(year):04d}-{int(month):02d}-{int(day):02d}"


class WorksheetProgram(unittest.TestCase):
    """What the tests share: the program laid out as installed, started, and found on the bus."""
    program = chart = chart_folder = None
    environment = {}  # the desktop's, over the test's own; None removes a name

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.bin = os.path.join(self.folder, "bin")
        os.makedirs(self.bin)
        shutil.copy(self.program, self.bin)
        with open(os.path.join(self.bin, "parvion.fig"), "w", newline="") as settings:
            settings.write(SETTINGS)

    def with_chart(self):
        charts = os.path.normpath(os.path.join(self.bin, self.chart_folder))
        os.makedirs(charts, exist_ok=True)
        shutil.copy(self.chart, charts)

    def start(self):
        environment = {name: value for name, value in os.environ.items() if name != "AT_SPI_BUS_ADDRESS"}
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        for name, value in self.environment.items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.process = subprocess.Popen([os.path.join(self.bin, "parvion")], cwd=self.folder, env=environment)
        self.addCleanup(stop, self.process)
        self.application = wait_for(lambda: application_of(self.process), "the program on the accessibility bus", PATIENCE)
        wait_for(lambda: self.frame("Wemlo"), "the calculator", PATIENCE)

    def frame(self, title):
        return next((child for child in self.application if child.name == title and showing(child)), None)

    def find(self, within, role, name, quiet=False):
        found = pyatspi.findDescendant(within, lambda node: node.getRole() == role and caption(node) == name)
        if not quiet:
            self.assertIsNotNone(found, f"{name} not found")
        return found

    def box(self, name):
        # A walk of the tree while the window rebuilds the table's cells can miss a box: walked again.
        return wait_for(lambda: self.find(self.worksheet, pyatspi.ROLE_TEXT, name, quiet=True), f"the box {name}")

    def text(self, name):
        return self.box(name).queryText().getText(0, -1)

    def tool(self, *arguments):
        """parvion-price's figures by line name."""
        printed = subprocess.run([os.path.join(os.path.dirname(self.program), "parvion-price"), "--method", "market",
                                  *arguments], capture_output=True, text=True, check=True).stdout
        return dict(line.split(" ", 1) for line in printed.splitlines())

    def saved(self):
        with open(os.path.join(self.bin, "parvion.worksheet")) as stored:
            return stored.read()


class WorksheetProgramTest(WorksheetProgram):
    """On an X server with no window manager, keys typed as a keyboard types them."""

    def open_worksheet(self):
        """Alt+M, W in the calculator: the worksheet opens, its par box entered."""
        self.keys("alt+m")
        wait_for(lambda: self.find(self.application, pyatspi.ROLE_MENU_ITEM, "Bond Worksheet…", quiet=True),
                 "the Method menu")
        self.keys("w")
        self.worksheet = wait_for(lambda: self.frame("Bond Worksheet"), "the worksheet", PATIENCE)
        wait_for(lambda: self.focused() and caption(self.focused()) == "Par Value ($)", "the par box entered")

    def listen_for_focus(self):
        """The controls the keyboard reaches from now on, as a screen reader is told of them."""
        test = self

        class Focus:
            reached_nodes = []

            def keep(self, event):
                if event.host_application.get_process_id() == test.process.pid and event.detail1:
                    self.reached_nodes.append(event.source)

            def reached(self, accepts, what):
                """Waits for the keyboard to reach a control that accepts; what it reached on the way is passed."""
                def found():
                    while self.reached_nodes:
                        if accepts(self.reached_nodes.pop(0)):
                            return True
                    return False
                wait_for(found, what)

        focus = Focus()
        pyatspi.Registry.registerEventListener(focus.keep, "object:state-changed:focused")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, focus.keep, "object:state-changed:focused")
        return focus

    def focused(self):
        return pyatspi.findDescendant(self.worksheet, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))

    @staticmethod
    def keys(*keys):
        subprocess.run(["xdotool", "key", "--delay", "20", *keys], check=True)

    def type_into(self, name, text):
        """The box entered, its text selected and typed over key by key, as a keyboard does it."""
        box = self.box(name)
        box.queryComponent().grabFocus()
        wait_for(lambda: box.getState().contains(pyatspi.STATE_FOCUSED), f"{name} entered")
        self.keys("ctrl+a", "BackSpace")
        if text:
            subprocess.run(["xdotool", "type", "--delay", "5", "--", text], check=True)
        wait_for(lambda: self.text(name) == text, f"{name} to read {text!r}")

    def choose_basis(self, number):
        """Tab from the frequency to the day count, then the arrow keys to the basis' item."""
        frequency = self.box("Coupons a Year")
        frequency.queryComponent().grabFocus()
        wait_for(lambda: frequency.getState().contains(pyatspi.STATE_FOCUSED), "the frequency entered")
        self.keys("Tab")
        wait_for(lambda: self.focused() is not None and self.focused().getRole() == pyatspi.ROLE_COMBO_BOX,
                 "the day count entered")
        self.keys("Home", *["Down"] * number)
        wait_for(lambda: self.focused().name.startswith(f"{number} "), f"basis {number} chosen")

    def type_bond(self, bond):
        *texts, basis, yield_ = bond
        for name, text in zip(BOND_BOXES, texts):
            self.type_into(name, text)
        self.choose_basis(basis)
        self.type_into("Yield (%)", yield_)

    @staticmethod
    def options(bond, par=None):
        par_, coupon, frequency, settlement, maturity, redemption, issue, first, last, basis, _ = bond
        options = ["--par", par or par_, "--coupon", coupon, "--frequency", frequency, "--as-of", settlement,
                   "--maturity", maturity, "--basis", str(basis)]
        for option, text in (("--redemption", redemption), ("--issue", issue), ("--first-coupon", first),
                             ("--last-coupon", last)):
            if text:
                options += [option, text]
        return options

    def test_every_figure_is_parvion_prices(self):
        self.with_chart()
        self.start()
        self.open_worksheet()
        for name, bond in BONDS.items():
            with self.subTest(name):
                self.type_bond(bond)
                expected = self.tool(*self.options(bond), "--market", bond[-1], "--risk", "--coupon-dates")
                wait_for(lambda: self.text("Clean Price ($)").replace(",", "") == expected["clean"],
                         f"{name}: the clean price {expected['clean']}; shows {self.text('Clean Price ($)')}")
                for result, line in TOOL_LINES.items():
                    shown = self.text(result).replace(",", "")
                    if line.endswith("_coupon"):
                        shown = iso_date(shown)
                    self.assertEqual(shown, expected[line], f"{name}: {result}")
                dv01 = float(expected["modified"]) * float(expected["dirty"]) / 10000
                self.assertAlmostEqual(float(self.text("DV01 ($ per basis point)").replace(",", "")), dv01,
                                       delta=1e-6 * float(expected["dirty"]), msg=name)
                per100 = self.tool(*self.options(bond, par="100"), "--market", bond[-1], "--digits", "6")
                self.assertEqual(self.text("Clean Price (per 100)"), per100["clean"], name)
                self.assertEqual(self.text("Dirty Price (per 100)"), per100["dirty"], name)
                self.assertEqual(self.text("Accrued Interest (per 100)"), per100["accrued"], name)

                # The clean price typed gives the yield, and that yield the price back.
                clean = per100["clean"]
                self.type_into("Clean Price (per 100)", clean)
                solved = self.tool(*self.options(bond, par="100"), "--clean", clean)
                wait_for(lambda: self.text("Yield (%)") == solved["market"],
                         f"{name}: the yield {solved['market']}; shows {self.text('Yield (%)')}")
                self.type_into("Yield (%)", solved["market"])
                self.assertAlmostEqual(float(self.text("Clean Price (per 100)")), float(clean), delta=1e-4, msg=name)

    def test_red_box_says_why_and_the_figures_stay(self):
        self.with_chart()
        self.start()
        self.open_worksheet()
        self.type_bond(BONDS["regular, actual/actual"])
        figures = [self.text(name) for name in RESULTS]
        self.type_into("Coupons a Year", "5")
        frequency = self.box("Coupons a Year")
        wait_for(lambda: frequency.description.startswith("5 coupons a year do not fall"), "the reason described")
        reason = pyatspi.findDescendant(self.worksheet, lambda node: node.getRole() == pyatspi.ROLE_LABEL and
                                        node.name == frequency.description)
        self.assertTrue(showing(reason), "the reason line is hidden")
        kept = pyatspi.findDescendant(self.worksheet, lambda node: node.getRole() == pyatspi.ROLE_LABEL and
                                      node.name.startswith("The figures are of the last bond that priced."))
        self.assertIsNotNone(kept)
        self.assertEqual([self.text(name) for name in RESULTS], figures)
        self.assertEqual(self.box("Clean Price ($)").description, kept.name)
        self.type_into("Coupons a Year", "2")
        wait_for(lambda: frequency.description == "", "the reason cleared")

    def test_names_and_a_walk_with_the_keyboard_alone(self):
        self.with_chart()
        self.start()
        self.open_worksheet()
        self.type_bond(BONDS["regular, actual/actual"])
        for name in BOND_BOXES + QUOTES:
            self.assertTrue(self.box(name).getState().contains(pyatspi.STATE_EDITABLE), name)
        for name in RESULTS:
            self.assertTrue(self.box(name).getState().contains(pyatspi.STATE_READ_ONLY), name)
        table = self.find(self.worksheet, pyatspi.ROLE_TABLE, "Cash Flows").queryTable()
        self.assertEqual((table.nRows, table.nColumns), (13, 5))
        self.assertEqual([table.getColumnDescription(column) for column in range(5)],
                         ["Date", "Days", "Amount ($)", "Discount Factor", "Present Value ($)"])
        self.assertEqual(table.getAccessibleAt(0, 0).name, "2/1/2025")
        self.assertEqual(table.getAccessibleAt(12, 4).name, self.text("Dirty Price ($)"))
        chart = pyatspi.findDescendant(self.worksheet, lambda node: node.name == "Price-Yield Chart")
        self.assertIn("dirty price per 100 against the yield: ", chart.description)
        self.assertIn("the bond 104.95 at 4.68 %", chart.description)

        # Tab from the par box through every box, the quotes, the figures, the table and the chart, each
        # told to a screen reader as the keyboard reaches it.
        focus = self.listen_for_focus()
        self.box("Par Value ($)").queryComponent().grabFocus()
        expected = list(BOND_BOXES[:3]) + ["Day Count"] + list(BOND_BOXES[3:]) + list(QUOTES) + list(RESULTS)
        expected += ["Cash Flows", "Price-Yield Chart", "Par Value ($)"]
        for step, name in enumerate(expected):
            # The table is reached at its current cell.
            focus.reached(lambda node: caption(node) == name or
                          name == "Cash Flows" and node.getRole() == pyatspi.ROLE_TABLE_CELL, f"step {step}: {name}")
            self.keys("Tab")
        # In the table the arrow keys go from cell to cell, each read as the keyboard reaches it: back from
        # the coupon box, past the par box and the chart.
        self.keys("shift+Tab", "shift+Tab", "shift+Tab")
        focus.reached(lambda node: node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TABLE_CELL), "the table")
        self.keys("ctrl+Home", "Down", "Right")
        focus.reached(lambda node: node.getRole() == pyatspi.ROLE_TABLE_CELL and
                      node.name == table.getAccessibleAt(1, 1).name, "the cell of row 2, column 2")
        # The menu from the keyboard: Alt+W opens it, Escape closes it, F1 opens the worksheet's help.
        self.keys("alt+w")
        for item in ("Calculator's Bond", "Copy Cash Flows", "Close"):
            wait_for(lambda: showing(self.find(self.worksheet, pyatspi.ROLE_MENU_ITEM, item, quiet=True) or
                                     self.worksheet), f"the menu item {item}")
        self.keys("Escape", "F1")
        help_window = wait_for(lambda: self.frame("Bond Worksheet  Help"), "the worksheet's help")
        instructions = pyatspi.findDescendant(help_window, lambda node: node.getRole() == pyatspi.ROLE_TEXT)
        self.assertIn("INSTRUCTIONS FOR THE BOND WORKSHEET", instructions.queryText().getText(0, -1))

    def test_kept_across_a_restart(self):
        self.with_chart()
        self.start()
        self.open_worksheet()
        self.type_into("Par Value ($)", "2500")
        self.type_into("Clean Price (per 100)", "99.5")
        self.keys("ctrl+w")
        wait_for(lambda: not self.frame("Bond Worksheet"), "the worksheet closed")
        self.keys("alt+f", "x")
        self.assertEqual(self.process.wait(PATIENCE), 0)
        self.assertIn("\npar=2500\n", self.saved())
        self.start()
        self.open_worksheet()
        self.assertEqual(self.text("Par Value ($)"), "2500")
        self.assertEqual(self.text("Clean Price (per 100)"), "99.5")

    def test_damaged_file_is_kept_and_the_calculator_unharmed(self):
        self.with_chart()
        damaged = "par=500\nmaturity\n"
        with open(os.path.join(self.bin, "parvion.worksheet"), "w") as stored:
            stored.write(damaged)
        self.start()
        clean = pyatspi.findDescendant(self.application, lambda node: node.getRole() == pyatspi.ROLE_TEXT and
                                       node.name == "Clean Bond Price")
        self.assertNotEqual(clean.queryText().getText(0, -1), "")
        self.open_worksheet_past_the_error()
        self.assertEqual(self.text("Par Value ($)"), "500")
        self.keys("Escape")
        wait_for(lambda: not self.frame("Bond Worksheet"), "the worksheet closed")
        with open(os.path.join(self.bin, "parvion.worksheet.bad")) as kept:
            self.assertEqual(kept.read(), damaged)

    def open_worksheet_past_the_error(self):
        self.keys("alt+m")
        wait_for(lambda: self.find(self.application, pyatspi.ROLE_MENU_ITEM, "Bond Worksheet…", quiet=True),
                 "the Method menu")
        self.keys("w")
        alert = wait_for(lambda: next((child for child in self.application
                                       if child.getRole() == pyatspi.ROLE_ALERT and showing(child)), None),
                         "the failure's message", PATIENCE)
        self.assertIn("cannot be read in full", " ".join(
            node.name for node in pyatspi.findAllDescendants(alert, lambda node: node.getRole() == pyatspi.ROLE_LABEL)))
        self.keys("Return")
        self.worksheet = wait_for(lambda: self.frame("Bond Worksheet"), "the worksheet", PATIENCE)

    def test_without_its_chart_library_the_worksheet_still_prices(self):
        self.start()
        self.open_worksheet()
        missing = pyatspi.findDescendant(self.worksheet, lambda node: node.getRole() == pyatspi.ROLE_LABEL and
                                         node.name.startswith("The price-yield chart cannot be shown"))
        self.assertIsNotNone(missing)
        self.type_bond(BONDS["regular, actual/actual"])
        wait_for(lambda: self.text("Clean Price ($)") == "1,027.69", "the worked example's clean price")


    def test_framed_by_a_window_manager(self):
        """Under openbox the worksheet is a window of its own; closed, it gives the keyboard back."""
        manager = subprocess.Popen(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL)
        self.addCleanup(stop, manager)
        wait_for(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                       capture_output=True, text=True).stdout, "openbox", PATIENCE)
        self.with_chart()
        self.start()
        self.open_worksheet()
        self.type_into("Par Value ($)", "2500")
        wait_for(lambda: self.text("Dirty Price ($)") != "" and self.text("Par Value ($)") == "2500", "the figures")
        self.keys("Escape")
        wait_for(lambda: not self.frame("Bond Worksheet"), "the worksheet closed")
        self.open_worksheet()
        self.assertEqual(self.text("Par Value ($)"), "2500")


class WorksheetOnWestonTest(WorksheetProgram):
    """On a Wayland desktop, a headless weston of the test's own: no keyboard to type with, so the
    worksheet is opened, typed into and closed through AT-SPI, as voice control does it."""
    # In the runtime folder of the test's own session; no X server to fall back on.
    environment = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": f"parvion-worksheet-{os.getpid()}",
                   "DISPLAY": None}

    def setUp(self):
        super().setUp()
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], self.environment["WAYLAND_DISPLAY"])
        self.compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.environment['WAYLAND_DISPLAY']}",
             "--idle-time=0", "--debug"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, self.compositor)
        wait_for(lambda: os.path.exists(socket), "weston", PATIENCE)

    def scene(self):
        return subprocess.run(["weston-debug", "scene-graph"], capture_output=True, text=True,
                              env=dict(os.environ, WAYLAND_DISPLAY=self.environment["WAYLAND_DISPLAY"])).stdout

    def test_opens_prices_and_closes(self):
        self.with_chart()
        self.start()
        self.assertTrue(self.find(self.application, pyatspi.ROLE_MENU_ITEM, "Bond Worksheet…").queryAction()
                        .doAction(0))
        self.worksheet = wait_for(lambda: self.frame("Bond Worksheet"), "the worksheet", PATIENCE)
        wait_for(lambda: f"PID {self.process.pid}," in self.scene() and "top-level window 'Bond Worksheet'" in
                 self.scene(), "the worksheet among the compositor's windows")
        self.assertTrue(self.box("Par Value ($)").queryEditableText().setTextContents("2500"))
        settlement, maturity = self.text("Settlement Date"), self.text("Maturity Date")
        expected = self.tool("--par", "2500", "--coupon", "5.25", "--frequency", "2", "--maturity", maturity,
                             "--as-of", settlement, "--basis", "1", "--market", "4.68")
        wait_for(lambda: self.text("Clean Price ($)").replace(",", "") == expected["clean"], "the clean price")
        self.assertTrue(self.find(self.worksheet, pyatspi.ROLE_MENU_ITEM, "Close").queryAction().doAction(0))
        wait_for(lambda: not self.frame("Bond Worksheet"), "the worksheet closed")
        self.assertIn("\npar=2500\n", self.saved())
        self.process.terminate()
        self.assertEqual(self.process.wait(PATIENCE), 0)


def main():
    missing = [tool for tool in ("Xvfb", "dbus-run-session", "xdotool", "openbox", "xprop", "weston", "weston-debug")
               if not shutil.which(tool)]
    if missing:
        print(f"skipped: not installed: {', '.join(missing)}")
        return SKIPPED
    with tempfile.TemporaryDirectory() as home:
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        environment.pop("WAYLAND_DISPLAY", None)
        return run_on_own_display(environment, PATIENCE)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    if not in_own_session():
        sys.exit(main())

    from gi.repository import GLib

    address, _ = connect_to_accessibility_bus()
    os.environ["AT_SPI_BUS_ADDRESS"] = address
    import pyatspi

    WorksheetProgram.chart_folder = sys.argv.pop(3)
    WorksheetProgram.chart = sys.argv.pop(2)
    WorksheetProgram.program = sys.argv.pop(1)
    unittest.main()
