# SPDX-License-Identifier: MIT
"""The built program driven through AT-SPI, as a screen reader or voice control drives it.

Usage: screen_reader_test.py PROGRAM, on an X display. The test starts its own D-Bus session with
a private runtime folder, so that its accessibility bus is its own even when other sessions share
the display; and it finds the program among the bus's applications by its process id.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from atspi_session import (SKIPPED, application_of, connect_to_accessibility_bus, in_own_session,
                           run_in_own_session, wait_for)

# Zero coupon and zero market rate make the clean price equal the par value, whatever today is.
SETTINGS = "10\r\n10\r\n1000\r\n0\r\n2\r\n8/1/2060\r\n0\r\n"
BOXES = ("Bond Par Value", "Coupon Rate (percent)", "Payment Frequency (per year)", "Maturity Date format (m/d/yy)",
         "Current Market Rate", "Clean Bond Price", "Accrued Interest", "Dirty Bond Price")
RESULTS = BOXES[5:]
# Each call a reader makes must be answered within this; a program that hangs fails the test here.
ANSWER_MS = 5000
# AT-SPI's text boundaries: a character, the start and end of a word, a sentence and a line.
CHAR, WORD_START, WORD_END, SENTENCE_START, SENTENCE_END, LINE_START, LINE_END = range(7)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.Error:
        return False  # gone


class ScreenReaderTest(unittest.TestCase):
    program = None
    accessibility_bus = None

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.settings_path = os.path.join(folder.name, "parvion.fig")
        with open(self.settings_path, "w", newline="") as settings:
            settings.write(SETTINGS)
        program = shutil.copy(self.program, os.path.join(folder.name, "parvion"))
        # The program asks the session bus for the accessibility bus, as desktop programs do; given its
        # address instead, this toolkit version never announces itself there.
        environment = {name: value for name, value in os.environ.items() if name != "AT_SPI_BUS_ADDRESS"}
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.process = subprocess.Popen([program], cwd=folder.name, env=environment)
        self.addCleanup(self.stop_program)
        self.application = wait_for(lambda: application_of(self.process), "the program on the accessibility bus")

    def stop_program(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def find(self, role, name):
        found = pyatspi.findDescendant(self.application,
                                       lambda node: node.getRole() == role and node.name == name)
        self.assertIsNotNone(found, f"{name} not found")
        return found

    def box(self, name):
        return self.find(pyatspi.ROLE_TEXT, name)

    @staticmethod
    def text(box):
        return box.queryText().getText(0, -1)

    def warnings_shown(self):
        return [child for child in self.application
                if child.getRole() == pyatspi.ROLE_ALERT and child.name == "Warning" and showing(child)]

    def exit_from_menu(self):
        self.assertTrue(self.find(pyatspi.ROLE_MENU_ITEM, "Exit").queryAction().doAction(0))
        self.assertEqual(self.process.wait(20), 0)
        with open(self.settings_path, newline="") as settings:
            return settings.read().split("\r\n")

    def test_set_text_recalculates_and_is_saved(self):
        par_value = self.box("Bond Par Value")
        clean_price = self.box("Clean Bond Price")
        self.assertEqual(self.text(clean_price), "1000")

        self.assertTrue(par_value.queryEditableText().setTextContents("1500"))
        self.assertEqual(self.text(par_value), "1500")
        self.assertEqual(self.text(clean_price), "1500")

        lines = self.exit_from_menu()
        self.assertEqual(lines[2], " 1.50000000000000E+0003")

    def test_market_method_is_told_and_priced(self):
        market_rate = self.box("Current Market Rate")
        self.assertTrue(self.find(pyatspi.ROLE_MENU_ITEM, "Market Convention").queryAction().doAction(0))
        # The method in use is a caption in the window, read out as a label.
        wait_for(lambda: pyatspi.findDescendant(
            self.application, lambda node: node.getRole() == pyatspi.ROLE_LABEL
            and node.name == "Market, Actual/Actual" and showing(node)), "the method's caption")
        self.assertTrue(market_rate.queryEditableText().setTextContents("5"))
        # parvion-price beside the program, on the same bond and day, rounded as the window rounds.
        priced = subprocess.run(
            [os.path.join(os.path.dirname(self.program), "parvion-price"), "--method", "market", "--par", "1000",
             "--coupon", "0", "--frequency", "2", "--maturity", "8/1/2060", "--market", "5", "--digits", "0"],
            capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual([self.text(self.box(name)) for name in
                          ("Clean Bond Price", "Accrued Interest", "Dirty Bond Price")],
                         [line.split()[1] for line in priced])
        frequency = self.box("Payment Frequency (per year)")
        self.assertTrue(frequency.queryEditableText().setTextContents("5"))
        wait_for(lambda: "Unusable under Market Convention" in frequency.description,
                 "the refused frequency's description")
        # No figures of another frequency stand beside it.
        self.assertEqual([self.text(self.box(name)) for name in RESULTS], ["", "", ""])

        lines = self.exit_from_menu()
        self.assertEqual(lines[7], "market 1")

    def test_bad_text_warns_once(self):
        par_value = self.box("Bond Par Value")
        # Sent unawaited, as a reader that does not wait for the answer sends it.
        self.accessibility_bus.call(par_value.app.bus_name, par_value.path, "org.a11y.atspi.EditableText",
                                    "SetTextContents", GLib.Variant("(s)", ("7x",)), None,
                                    Gio.DBusCallFlags.NONE, -1, None, None)
        warning = wait_for(lambda: next(iter(self.warnings_shown()), None), "the warning")
        ok = pyatspi.findDescendant(warning, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        self.assertEqual(ok.name, "OK")
        ok.queryAction().doAction(0)  # a press that the button plays out in a moment
        wait_for(lambda: not showing(warning), "the warning to close")
        # A second run of the handler would bring a second warning.
        self.assertEqual(self.text(par_value), "7x")
        self.assertFalse(self.warnings_shown(), "a second warning is up")
        self.assertEqual(self.text(self.box("Clean Bond Price")), "7")

        lines = self.exit_from_menu()
        self.assertEqual(lines[2], " 7.00000000000000E+0000")

    def test_bad_text_call_returns_before_the_warning_is_dismissed(self):
        par_value = self.box("Bond Par Value")
        # Awaited, with nobody to dismiss the warning: a call held by the warning box would time out.
        reply = self.accessibility_bus.call_sync(
            par_value.app.bus_name, par_value.path, "org.a11y.atspi.EditableText", "SetTextContents",
            GLib.Variant("(s)", ("12a",)), GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 20000, None)
        self.assertTrue(reply.unpack()[0])
        # The warning still comes, as it does for typing.
        warning = wait_for(lambda: next(iter(self.warnings_shown()), None), "the warning")
        self.assertEqual(self.text(par_value), "12a")
        self.assertEqual(self.text(self.box("Clean Bond Price")), "12")
        ok = pyatspi.findDescendant(warning, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        ok.queryAction().doAction(0)
        wait_for(lambda: not showing(warning), "the warning to close")
        self.assertFalse(self.warnings_shown(), "a second warning is up")

    def test_captions_read_as_the_names_of_their_boxes(self):
        names = ("Bond Par Value", "Coupon Rate (percent)", "Payment Frequency (per year)",
                 "Maturity Date format (m/d/yy)", "Current Market Rate", "Clean Bond Price", "Accrued Interest",
                 "Dirty Bond Price")
        for name in names:
            relations = [relation for relation in self.box(name).getRelationSet()
                         if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY]
            self.assertEqual(len(relations), 1, name)
            caption = relations[0].getTarget(0)
            self.assertEqual(caption.getRole(), pyatspi.ROLE_LABEL, name)
            # What a screen reader says for the box: the caption's name, free of the dot leaders.
            self.assertEqual(caption.name, name)
        labels = pyatspi.findAllDescendants(self.application, lambda node: node.getRole() == pyatspi.ROLE_LABEL)
        self.assertFalse([label.name for label in labels if ".." in label.name])
        results = pyatspi.findDescendant(self.application, lambda node: node.name == "Results")
        self.assertIsNotNone(results, "the results panel is unnamed")
        self.assertEqual(sorted(child.name for child in results if child.getRole() == pyatspi.ROLE_TEXT),
                         ["Accrued Interest", "Clean Bond Price", "Dirty Bond Price"])

    def test_refused_date_is_described(self):
        maturity = self.box("Maturity Date format (m/d/yy)")
        self.assertEqual(maturity.description, "")
        self.assertTrue(maturity.queryEditableText().setTextContents("1/1/20"))
        wait_for(lambda: "Unusable date" in maturity.description, "the refused date's description")
        # The toolkit has no invalid-entry state to expose; the description carries the news.
        self.assertTrue(maturity.queryEditableText().setTextContents("1/1/40"))
        wait_for(lambda: maturity.description == "", "the description cleared for a usable date")

    def ask_text(self, box, method, *arguments):
        """A call of the box's Text interface, answered within ANSWER_MS or failing the test."""
        label = box.name
        signature = {"GetAttributes": "(i)", "GetAttributeRun": "(ib)"}.get(method, "(iu)")
        try:
            return self.accessibility_bus.call_sync(
                box.app.bus_name, box.path, "org.a11y.atspi.Text", method, GLib.Variant(signature, arguments),
                None, Gio.DBusCallFlags.NONE, ANSWER_MS, None).unpack()
        except GLib.Error as error:
            self.fail(f"{label}: {method}{arguments} not answered: {error.message}")

    def test_every_text_query_is_answered(self):
        # A text with a space (an empty date becomes "Enter Date"), and empty results: the market's
        # method refuses 5 coupons a year.
        self.assertTrue(self.box("Maturity Date format (m/d/yy)").queryEditableText().setTextContents(""))
        self.assertTrue(self.find(pyatspi.ROLE_MENU_ITEM, "Market Convention").queryAction().doAction(0))
        self.assertTrue(self.box("Payment Frequency (per year)").queryEditableText().setTextContents("5"))
        wait_for(lambda: self.text(self.box("Clean Bond Price")) == "", "the results emptied")
        self.assertEqual(self.text(self.box("Maturity Date format (m/d/yy)")), "Enter Date")
        for name in BOXES:
            box = self.box(name)
            text = self.text(box)
            length = len(text)
            for method in ("GetTextBeforeOffset", "GetTextAtOffset", "GetTextAfterOffset"):
                for boundary in range(LINE_END + 1):
                    # -1 stands for the end of the text; one past the end is outside it.
                    for offset in range(-1, length + 2):
                        item, start, end = self.ask_text(box, method, offset, boundary)
                        where = f"{name} '{text}': {method}({offset}, {boundary}) gave '{item}' {start}-{end}"
                        if offset > length:
                            self.assertEqual((item, start, end), ("", -1, -1), where)
                            continue
                        self.assertEqual(item, text[start:end], where)
                        if method != "GetTextAtOffset":
                            continue
                        if boundary >= SENTENCE_START and text:
                            # The whole text is one sentence and one line, the caret past its end too.
                            self.assertEqual((item, start, end), (text, 0, length), where)
                        elif boundary == CHAR and 0 <= offset < length:
                            self.assertEqual((item, start), (text[offset], offset), where)
            # No attributes, in one run over the whole text: read in runs, the text stays whole.
            for offset in range(length + 1):
                self.assertEqual(self.ask_text(box, "GetAttributes", offset), ({}, 0, length), name)
                self.assertEqual(self.ask_text(box, "GetAttributeRun", offset, False), ({}, 0, length), name)
        # Still answering, the program closes as ever.
        self.assertEqual(self.exit_from_menu()[7], "market 1")

    def listen(self, *event_types):
        """Keeps each event of the program's as it comes: type, detail, role, name and description."""
        events = []

        def keep(event):
            if event.host_application.get_process_id() != self.process.pid:
                return
            source = event.source
            events.append((event.type, event.detail1, source.getRole(), source.name, source.description))

        pyatspi.Registry.registerEventListener(keep, *event_types)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, keep, *event_types)
        return events

    def test_changes_are_told_as_they_come(self):
        events = self.listen("object:property-change:accessible-description", "object:state-changed:showing")

        def told(text):
            """Whether a notification that says text has shown: a screen reader speaks it there."""
            return any(kind == "object:state-changed:showing" and shown and role == pyatspi.ROLE_NOTIFICATION
                       and name.startswith(text) for kind, shown, role, name, _ in events)

        def described(box, text):
            return any(kind == "object:property-change:accessible-description" and name == box
                       and description.startswith(text) for kind, _, _, name, description in events)

        self.assertTrue(self.box("Bond Par Value").queryEditableText().setTextContents("1500"))
        wait_for(lambda: told("Clean Bond Price 1500, Accrued Interest 0, Dirty Bond Price 1500"), "new results told")
        wait_for(lambda: described("Clean Bond Price", "Calculator's Estimate: 1500.00"), "a result described")

        self.assertTrue(self.find(pyatspi.ROLE_MENU_ITEM, "Market Convention").queryAction().doAction(0))
        wait_for(lambda: told("Market, Actual/Actual"), "the method told")
        wait_for(lambda: described("Dirty Bond Price",
                                   "Market, Actual/Actual: market 1,500.00, estimate 1,500.00, difference 0.00"),
                 "the market's figures described")

        self.assertTrue(self.box("Payment Frequency (per year)").queryEditableText().setTextContents("5"))
        wait_for(lambda: told("Unusable under Market Convention: 5 coupons a year do not fall"), "the refusal told")
        wait_for(lambda: described("Clean Bond Price", "Market, Actual/Actual: no market figure: 5 coupons a year"),
                 "the missing figure described")
        self.assertEqual([self.text(self.box(name)) for name in RESULTS], ["", "", ""])

        self.assertTrue(self.box("Maturity Date format (m/d/yy)").queryEditableText().setTextContents("13/45/30"))
        wait_for(lambda: told("Unusable date: not a date in the form m/d/yy"), "the unusable date told")
        wait_for(lambda: described("Maturity Date format (m/d/yy)", "Unusable date"), "the unusable date described")

    def test_help_window_and_results_are_what_they_show(self):
        for name in ("Clean Bond Price", "Accrued Interest", "Dirty Bond Price"):
            states = self.box(name).getState()
            self.assertTrue(states.contains(pyatspi.STATE_READ_ONLY), name)
            self.assertFalse(states.contains(pyatspi.STATE_EDITABLE), name)
        self.assertEqual(self.text(self.box("Clean Bond Price")), "1000")

        self.assertTrue(self.find(pyatspi.ROLE_MENU_ITEM, "Help").queryAction().doAction(0))
        help_window = wait_for(
            lambda: next((child for child in self.application
                          if child.name == "Wemlo  Help" and showing(child)), None), "the help window")
        self.assertEqual(help_window.getRole(), pyatspi.ROLE_FRAME)
        instructions = pyatspi.findDescendant(help_window, lambda node: node.getRole() == pyatspi.ROLE_TEXT)
        self.assertIsNotNone(instructions)
        self.assertEqual(instructions.name, "Instructions")
        self.assertIn("INSTRUCTIONS FOR PARVION", self.text(instructions))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not in_own_session():
        if not os.environ.get("DISPLAY"):
            print("skipped: no X display to start the program on (DISPLAY unset)")
            sys.exit(SKIPPED)
        sys.exit(run_in_own_session(os.environ["DISPLAY"]))

    from gi.repository import Gio, GLib

    address, ScreenReaderTest.accessibility_bus = connect_to_accessibility_bus()
    # pyatspi connects as it is imported: to this session's accessibility bus, as the program does.
    os.environ["AT_SPI_BUS_ADDRESS"] = address
    import pyatspi

    ScreenReaderTest.program = sys.argv.pop(1)
    unittest.main()
