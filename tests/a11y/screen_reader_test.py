"""What a screen reader gets from corvman, asked through AT-SPI as readers ask.

The program runs from a copy in a fresh folder with a register of its own; the
operator's keys and clicks are real X events (xdotool); what a reader would say
is read back from the accessible objects and the events the program sends.
usage: screen_reader_test.py PROGRAM [unittest arguments]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from reader_common import click, find, keys, pump, wait_for, walk  # noqa: E402

PROGRAM = sys.argv.pop(1)
CAPTIONS = ["Registration ID", "Reg-Date", "License Key", "Implementation", "E-mail Address", "Note"]
RECORDS = 20


def record(i):
    return [f"ID{i:03d}", "12/01/2026", f"KEY-{i:03d}", "Standard", f"user{i}@example.com", f"note {i}"]


def walk_everything(root, limit):
    """Every object under root, the cells of a table included, depth first, as
    a reader's status-bar command and its flat review walk a window: up to limit
    objects (a walk that meets more fails its test)."""
    seen = []
    stack = [root]
    while stack and len(seen) <= limit:
        obj = stack.pop()
        try:
            children = [obj.getChildAtIndex(i) for i in range(min(obj.childCount, limit + 1))]
        except Exception:  # gone while walked: a reader goes on with the rest
            children = []
        for child in reversed(children):
            if child is not None:
                stack.append(child)
        if obj is not root:
            seen.append(obj)
    return seen


def labels_of(obj):
    """The texts of the objects that label obj."""
    texts = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            texts += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return texts


def labelling(root):
    """Which label labels what under root: label text -> the targets' names."""
    links = {}
    for o in walk(root):
        for relation in o.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                links[o.name] = [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return links


def text_of(obj):
    t = obj.queryText()
    return t.getText(0, t.characterCount)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


class Events:
    """The events of the given kinds the program sends from now on."""

    def __init__(self, *kinds):
        self.kinds = kinds
        self.seen = []
        pyatspi.Registry.registerEventListener(self._on, *kinds)

    def _on(self, event):
        self.seen.append(event)

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self._on, *self.kinds)

    def focused_cell(self, name, timeout=10.0):
        """The cell named name once it was announced as the focused one."""

        def announced():
            for e in self.seen:
                cell = e.any_data if e.type.startswith("object:active-descendant-changed") else e.source
                if e.type.startswith("object:state-changed:focused") and not e.detail1:
                    continue
                try:
                    if cell.name == name and cell.getState().contains(pyatspi.STATE_FOCUSED):
                        return cell
                except Exception:
                    pass
            return None

        return wait_for(announced, timeout)


class Corvman(unittest.TestCase):
    records = RECORDS

    def write_register(self):
        with open(self.register, "wb") as f:
            for i in range(1, self.records + 1):
                f.write((",".join(f'"{v}"' for v in record(i)) + "\r\n").encode())

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="corv-a11y-")
        # Undone also when the start fails (tearDown runs only after a setUp that ended).
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        os.makedirs(os.path.join(self.folder, "bin"))
        os.makedirs(os.path.join(self.folder, "LOG"))
        runtime = os.path.join(self.folder, "run")
        os.mkdir(runtime, 0o700)
        shutil.copy(PROGRAM, os.path.join(self.folder, "bin", "corvman"))
        self.register = os.path.join(self.folder, "LOG", "REGLIST.CSV")
        self.write_register()
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        env.pop("NO_AT_BRIDGE", None)
        # What the toolkit complains of goes to a file the test reads at its end.
        self.stderr = open(os.path.join(self.folder, "stderr.txt"), "w+")
        self.addCleanup(self.stderr.close)
        self.process = subprocess.Popen([os.path.join(self.folder, "bin", "corvman")], env=env, stderr=self.stderr)
        self.addCleanup(self.stop_program)
        self.app = wait_for(self._app, 20)
        self.assertIsNotNone(self.app, "the program did not show up on the accessibility bus")
        self.frame = wait_for(lambda: find(self.app, "frame", "Corvane Manager"))
        self.table = wait_for(lambda: self._table_when_filled(), 10 + self.records / 20000)
        self.assertIsNotNone(self.table, "no table named Registration List with the register's rows")

    def stop_program(self):
        self.process.kill()
        self.process.wait()

    def tearDown(self):
        self.stop_program()
        self.stderr.seek(0)
        complaints = [line for line in self.stderr if "CRITICAL" in line]
        self.assertEqual(complaints, [], "the toolkit complained on the standard error")

    def _app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def _table_when_filled(self):
        table = find(self.frame, "table", "Registration List")
        return table if table and table.queryTable().nRows == self.records else None

    def register_bytes(self):
        with open(self.register, "rb") as f:
            return f.read()

    def cell(self, row, column):
        return self.table.queryTable().getAccessibleAt(row, column)

    def status(self):
        return find(self.frame, "status bar").name

    def window(self, title):
        """The program's top-level window with that title (GTK calls a dialog a frame)."""
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        return None

    def focused(self, root):
        for o in walk(root):
            if o.getState().contains(pyatspi.STATE_FOCUSED):
                return o
        return None


class ListTest(Corvman):
    def test_list_is_a_table_of_the_register_with_its_column_headers(self):
        table = self.table.queryTable()
        # A reader must not walk a million rows' cells: the table says it manages them.
        self.assertTrue(self.table.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS))
        self.assertEqual(table.nColumns, 6)
        self.assertEqual([table.getColumnHeader(c).name for c in range(6)], CAPTIONS)
        self.assertEqual([table.getColumnDescription(c) for c in range(6)], CAPTIONS)
        for row in (0, 1, RECORDS - 1):
            self.assertEqual([self.cell(row, c).name for c in range(6)], record(row + 1))
        cell = self.cell(1, 2)
        self.assertEqual(cell.getRoleName(), "table cell")
        self.assertEqual(table.getRowAtIndex(cell.getIndexInParent()), 1)
        self.assertEqual(table.getColumnAtIndex(cell.getIndexInParent()), 2)
        self.assertEqual(cell.queryTableCell().get_position(), (True, 1, 2))
        self.assertEqual(cell.parent, self.table)
        # The reading's end is told at start-up, and stays until the next outcome.
        self.assertEqual(self.status(), "Registration List: 20 item(s), Registration List read: 20 item(s)")

    def test_rows_another_program_writes_reach_the_table(self):
        old_cell = self.cell(2, 0)
        with open(self.register, "ab") as f:
            f.write((",".join(f'"{v}"' for v in record(RECORDS + 1)) + "\r\n").encode())
        table = self.table.queryTable()
        self.assertTrue(wait_for(lambda: table.nRows == RECORDS + 1), "the table kept its old row count")
        self.assertEqual([self.cell(RECORDS, c).name for c in range(6)], record(RECORDS + 1))
        self.assertEqual(self.cell(2, 0).name, "ID003")
        # A cell asked for before the rows were read again is gone, as a reader expects.
        self.assertTrue(wait_for(lambda: old_cell.getState().contains(pyatspi.STATE_DEFUNCT)))
        # Told, and left where the status-bar command reads it.
        self.assertEqual(wait_for(lambda: self.status() if "21" in self.status() else None),
                         "Registration List: 21 item(s), Registration List read again")

    def test_arrow_keys_move_the_focused_cell_and_the_selection_that_readers_hear(self):
        events = Events("object:active-descendant-changed", "object:state-changed:focused")
        click(self.cell(0, 2))
        self.assertIsNotNone(events.focused_cell("ID001"), "the clicked row was not announced")
        # The status bar follows clicks and keyboard moves, and readers read it.
        self.assertEqual(wait_for(lambda: self.status() if "Active" in self.status() else None),
                         "Registration List: 1 item(s) selected, Active item: 1, Registration List read: 20 item(s)")
        keys("Down")
        cell = events.focused_cell("ID002")
        self.assertIsNotNone(cell, "Down did not announce the next row")
        table = self.table.queryTable()
        self.assertEqual(table.getRowAtIndex(cell.getIndexInParent()), 1)
        self.assertTrue(self.table.getState().contains(pyatspi.STATE_FOCUSED))
        self.assertTrue(wait_for(lambda: table.isRowSelected(1) and not table.isRowSelected(0)))
        self.assertTrue(cell.getState().contains(pyatspi.STATE_SELECTED))

        keys("shift+Down")
        self.assertIsNotNone(events.focused_cell("ID003"))
        self.assertTrue(wait_for(lambda: table.nSelectedRows == 2))
        self.assertEqual(sorted(table.getSelectedRows()), [1, 2])
        self.assertEqual(self.table.querySelection().nSelectedChildren, 2)
        self.assertEqual(self.table.querySelection().getSelectedChild(1).name, "ID003")
        events.stop()

    def test_find_moves_the_focus_to_the_found_row_and_announces_it(self):
        events = Events("object:active-descendant-changed", "object:state-changed:focused")
        find_field = find(self.frame, "text", "Find Item")
        click(find_field)
        self.assertTrue(wait_for(lambda: find_field.getState().contains(pyatspi.STATE_FOCUSED)))
        type_text("ID015")
        keys("Return")
        cell = events.focused_cell("ID015")
        self.assertIsNotNone(cell, "the found row was not announced")
        self.assertEqual(self.table.queryTable().getRowAtIndex(cell.getIndexInParent()), 14)
        self.assertEqual([self.cell(14, c).name for c in range(6)], record(15))
        events.stop()


class Notifications(Events):
    """What the program announces without moving the focus, as readers hear it."""

    def __init__(self):
        super().__init__("object:state-changed:showing")

    def _on(self, event):
        try:
            if event.detail1 and event.source.getRoleName() == "notification":
                self.seen.append(event.source.name)
        except Exception:
            pass

    def heard(self, text, timeout=10.0):
        return wait_for(lambda: next((n for n in self.seen if text in n), None), timeout)


class ByEarTest(Corvman):
    """Everyday tasks done with the keyboard alone, as a reader hears them."""

    def find_by_keys(self, events, reg_id):
        find_field = find(self.frame, "text", "Find Item")
        click(find_field)
        self.assertTrue(wait_for(lambda: find_field.getState().contains(pyatspi.STATE_FOCUSED)))
        type_text(reg_id)
        keys("Return")
        self.assertIsNotNone(events.focused_cell(reg_id), f"{reg_id} was not announced")

    def test_enter_in_the_id_field_after_a_find_finds_nothing(self):
        events = Events("object:active-descendant-changed", "object:state-changed:focused")
        self.find_by_keys(events, "ID005")
        reg_id = find(self.frame, "text", "Registration ID")
        click(reg_id)
        self.assertTrue(wait_for(lambda: reg_id.getState().contains(pyatspi.STATE_FOCUSED)))
        type_text("X")
        keys("Return")
        pump(0.5)
        self.assertTrue(reg_id.getState().contains(pyatspi.STATE_FOCUSED), "Enter took the focus away")
        self.assertEqual(sorted(self.table.queryTable().getSelectedRows()), [4])
        events.stop()

    def test_shift_down_after_a_find_selects_and_the_delete_key_deletes_and_is_told(self):
        events = Events("object:active-descendant-changed", "object:state-changed:focused")
        told = Notifications()
        self.find_by_keys(events, "ID005")
        keys("shift+Down")
        self.assertIsNotNone(events.focused_cell("ID006"))
        table = self.table.queryTable()
        self.assertTrue(wait_for(lambda: table.nSelectedRows == 2), "Shift+Down selected nothing")
        self.assertEqual(sorted(table.getSelectedRows()), [4, 5])
        self.assertEqual(wait_for(lambda: self.status() if "2 item(s) selected" in self.status() else None),
                         "Registration List: 2 item(s) selected, Active item: 5, Registration List read: 20 item(s)")
        keys("Delete")
        box = wait_for(lambda: find(self.app, "alert", "Confirm"))
        self.assertIsNotNone(box, "the Delete key asked nothing")
        texts = " ".join(o.name for o in walk(box) if o.getRoleName() == "label")
        self.assertIn("Do you want to delete these 2 Registration items?", texts)
        yes = find(box, "push button", "Yes")
        click(yes)
        self.assertTrue(wait_for(lambda: b"ID005" not in self.register_bytes() and b"ID006" not in self.register_bytes()))
        self.assertIn(b"ID007", self.register_bytes())
        # The focus goes on to the row that followed the first deleted one.
        self.assertIsNotNone(events.focused_cell("ID007"), "the focus did not go to ID007")
        self.assertIsNotNone(told.heard("2 item(s) deleted. Registration List: 18 item(s)"), told.seen)
        events.stop()
        told.stop()

    def test_a_store_and_another_programs_row_are_told_without_moving_the_focus(self):
        told = Notifications()
        click(self.cell(2, 0))
        keys("Return")
        reg_id = find(self.frame, "text", "Registration ID")
        self.assertEqual(wait_for(lambda: text_of(reg_id) or None), "ID003")
        click(reg_id)
        self.assertTrue(wait_for(lambda: reg_id.getState().contains(pyatspi.STATE_FOCUSED)))
        keys("End")
        type_text("B")
        keys("ctrl+s")
        self.assertIsNotNone(told.heard("Stored ID003B. Registration List: 21 item(s)"), told.seen)
        self.assertTrue(reg_id.getState().contains(pyatspi.STATE_FOCUSED))
        self.assertIn("Registration List: ", self.status())
        # The outcome is read again with the status bar after a move in the list.
        click(self.cell(0, 0))
        keys("Down")
        self.assertEqual(wait_for(lambda: self.status() if "Active item: 2" in self.status() else None),
                         "Registration List: 1 item(s) selected, Active item: 2, Stored ID003B")
        click(reg_id)
        self.assertTrue(wait_for(lambda: reg_id.getState().contains(pyatspi.STATE_FOCUSED)))

        with open(self.register, "ab") as f:
            f.write((",".join(f'"{v}"' for v in record(RECORDS + 5)) + "\r\n").encode())
        self.assertIsNotNone(told.heard("Registration List read again. Registration List: 22 item(s)", 15), told.seen)
        self.assertTrue(reg_id.getState().contains(pyatspi.STATE_FOCUSED))
        told.stop()


class BigRegisterTest(Corvman):
    """A register of a million records, as a reader meets it."""

    records = 1_000_000

    def write_register(self):
        with open(self.register, "wb") as f:
            for start in range(1, self.records + 1, 100_000):
                f.write("".join(",".join(f'"{v}"' for v in record(i)) + "\r\n"
                                for i in range(start, min(start + 100_000, self.records + 1))).encode())

    def test_the_status_bar_command_walks_a_screenful_of_cells_and_the_table_answers_after(self):
        defunct = Events("object:state-changed:defunct")
        limit = 3000
        # Twice, as the command is pressed twice: the cells met the first time are met again.
        walks = [walk_everything(self.frame, limit) for _ in range(2)]
        pump(3)  # what the walks leave going on behind shows in these seconds
        objects = walks[-1]
        cells = [o for o in objects if o.getRoleName() == "table cell"]
        sys.stderr.write(f"\n  {[len(w) for w in walks]} objects walked, {len(cells)} cells; "
                         f"{len(defunct.seen)} defunct signals during and 3 s after the walks\n")
        defunct.stop()
        for objects in walks:
            self.assertLess(len(objects), limit, "the walk went on into the rows' cells")
            bars = [o for o in objects if o.getRoleName() == "status bar"]
            # The load's end is told and stays beside the count.
            self.assertEqual([bar.name for bar in bars],
                             ["Registration List: 1000000 item(s), Registration List read: 1000000 item(s)"])
        self.assertGreater(len(cells), 0, "no cell of the rows on the screen")
        self.assertEqual(self.table.childCount, len(cells))
        self.assertEqual([c.name for c in cells[:6]], record(1))
        # Nothing goes on behind: the cells walked are kept, none made and let go of.
        self.assertLess(len(defunct.seen), 10)
        # The table answers at once for a row far off the screen, and the keys still work.
        self.assertEqual(self.cell(999_999, 0).name, "ID1000000")
        events = Events("object:active-descendant-changed", "object:state-changed:focused")
        click(self.cell(0, 0))
        keys("End")
        self.assertIsNotNone(events.focused_cell("ID1000000"), "End was not announced")
        events.stop()


class HelpTest(unittest.TestCase):
    """The help viewer's page, read as a reader reads it."""

    def test_the_help_page_is_a_document_whose_text_a_reader_reads_line_by_line_with_the_keys(self):
        bin_dir = os.path.dirname(os.path.abspath(PROGRAM))
        help_file = os.path.join(bin_dir, "..", "Help", "Orrin.chm")
        page = "Corvane Manager - Registration List.htm"
        process = subprocess.Popen([os.path.join(bin_dir, "corvhelp"), f"mk:@MSITStore:{help_file}::/{page}"],
                                   env={k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"})
        try:
            def app():
                for a in pyatspi.Registry.getDesktop(0):
                    if a is not None and a.get_process_id() == process.pid:
                        return a
                return None
            viewer = wait_for(app, 20)
            self.assertIsNotNone(viewer, "the help viewer did not show up on the accessibility bus")
            document = wait_for(lambda: find(viewer, "document web"))
            self.assertIsNotNone(document, "no document in the help viewer")
            self.assertEqual(document.name, "Corvane Manager - Registration List")
            text = document.queryText()
            whole = text.getText(0, -1)
            self.assertTrue(whole.startswith("Registration List"), whole[:80])
            # The table of commands is there, each row's cells in order.
            self.assertIn("Search > Find", whole)
            self.assertIn("Delete (in the list)", whole)
            # Line by line, as a reader moves through it.
            line, start, end = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
            self.assertEqual((line.strip(), start), ("Registration List", 0))
            following, start2, _ = text.getTextAtOffset(end, pyatspi.TEXT_BOUNDARY_LINE_START)
            self.assertEqual(start2, end)
            self.assertTrue(following.startswith("The list shows every record"), following)
            word, _, _ = text.getTextAtOffset(end + 1, pyatspi.TEXT_BOUNDARY_WORD_START)
            self.assertEqual(word.strip(), "The")
            # The operator reads on with the arrow keys: the reading place goes
            # from line to line, and the reader is told where it is.
            keys("Tab")
            self.assertTrue(wait_for(lambda: document.getState().contains(pyatspi.STATE_FOCUSED)),
                            "Tab did not bring the page the keyboard")
            events = Events("object:text-caret-moved")
            try:
                keys("Down")
                self.assertTrue(wait_for(lambda: text.caretOffset == end), f"the place is at {text.caretOffset}")
                self.assertTrue(wait_for(lambda: any(e.detail1 == end for e in events.seen)),
                                [e.detail1 for e in events.seen])
                line, start, _ = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
                self.assertTrue(line.startswith("The list shows every record"), line)
                keys("Up")
                self.assertTrue(wait_for(lambda: text.caretOffset == 0), f"the place is at {text.caretOffset}")
                keys("Up")  # at the top it stays there
                time.sleep(0.5)
                self.assertEqual(text.caretOffset, 0)
            finally:
                events.stop()
        finally:
            process.kill()
            process.wait()


class FieldTest(Corvman):
    def test_every_field_is_named_by_its_caption(self):
        for role, name, caption in [("text", "Registration ID", "Registration ID:"),
                                    ("text", "License Key", "License Key:"),
                                    ("combo box", "Implementation", "Implementation:"),
                                    ("text", "Messages", "Messages:"),
                                    ("text", "E-mail Address", "E-mail Address:"),
                                    ("text", "Find Item", "Find Item:")]:
            with self.subTest(name=name):
                field = find(self.frame, role, name)
                self.assertIsNotNone(field, f"no {role} named {name}")
                self.assertEqual(labels_of(field), [caption])
        # The captions label their fields, and nothing else labels anything
        # (neither a group's caption nor an explanation).
        self.assertEqual(labelling(self.frame), {
            "Registration ID:": ["Registration ID"], "License Key:": ["License Key"],
            "Implementation:": ["Implementation"], "Messages:": ["Messages"],
            "E-mail Address:": ["E-mail Address"], "Find Item:": ["Find Item"]})

    def test_enter_shows_the_record_and_storing_asks_in_a_box_read_by_its_title(self):
        click(self.cell(4, 0))
        keys("Return")
        reg_id = find(self.frame, "text", "Registration ID")
        self.assertEqual(wait_for(lambda: text_of(reg_id) or None), "ID005")
        note = find(self.frame, "text", "Messages")
        self.assertEqual(text_of(note), "note 5")
        click(note)
        self.assertTrue(wait_for(lambda: note.getState().contains(pyatspi.STATE_FOCUSED)))
        keys("End")
        type_text(" paid")
        keys("ctrl+s")
        box = wait_for(lambda: find(self.app, "alert", "Confirm"))
        self.assertIsNotNone(box, "no box named Confirm")
        texts = [o.name for o in walk(box) if o.getRoleName() == "label"]
        self.assertIn("The Registration ID ID005 already exists in Registration List.", " ".join(texts))
        self.assertIn("Do you want to overwrite it?", " ".join(texts))
        self.assertFalse(any("\r" in t for t in texts), texts)
        keys("Return")
        self.assertTrue(wait_for(lambda: b'"note 5 paid"' in self.register_bytes()))
        self.assertEqual(wait_for(lambda: self.cell(4, 5).name if self.cell(4, 5).name != "note 5" else None),
                         "note 5 paid")


class DialogTest(Corvman):
    def test_options_browse_buttons_are_named_and_group_captions_label_nothing(self):
        click(find(self.frame, "text", "Find Item"))
        keys("alt+t", "o")
        dialog = wait_for(lambda: self.window("Options"))
        self.assertIsNotNone(dialog)
        self.assertEqual(dialog.getRoleName(), "dialog")
        for name in ("Browse for the register file", "Browse for the Registration Application"):
            self.assertIsNotNone(find(dialog, "push button", name), name)
        self.assertIsNone(find(dialog, "push button", "..."))
        fields = [o for o in walk(dialog) if o.getRoleName() == "text"]
        self.assertEqual([labels_of(f) for f in fields], [["File:"], ["Application:"]])
        # Only those two label anything: no group's caption labels the next group or OK.
        self.assertEqual(sorted(labelling(dialog)), ["Application:", "File:"])
        keys("Escape")
        self.assertTrue(wait_for(lambda: self.window("Options") is None))

    def test_about_box_opens_with_ok_focused_each_time_and_labels_its_links(self):
        click(find(self.frame, "text", "Find Item"))
        for opening in range(2):
            keys("alt+h", "a")
            dialog = wait_for(lambda: self.window("About Corvane Manager"))
            self.assertIsNotNone(dialog)
            focused = wait_for(lambda: self.focused(dialog))
            self.assertEqual((focused.getRoleName(), focused.name), ("push button", "OK"), f"opening {opening + 1}")
            # Read as it opens: a dialog, its title, the version; the links are links.
            self.assertEqual(dialog.getRoleName(), "dialog")
            self.assertIn("Corvane Manager 1.00.2", [o.name for o in walk(dialog) if o.getRoleName() == "label"])
            links = [o for o in walk(dialog) if "corvane.example" in o.name]
            self.assertEqual([labels_of(link) for link in links], [["Internet: "], ["E-mail: "]])
            self.assertEqual([link.getRoleName() for link in links], ["link", "link"])
            # Leave the box with the focus elsewhere; the next opening starts at OK again.
            keys("Tab", "Tab")
            self.assertTrue(wait_for(lambda: self.focused(dialog).name != "OK"))
            keys("Escape")
            self.assertTrue(wait_for(lambda: self.window("About Corvane Manager") is None))


if __name__ == "__main__":
    unittest.main(verbosity=2)
