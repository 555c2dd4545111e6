"""The help viewer's pages as a screen reader walks them, asked through AT-SPI.

A page is a document whose headings (with their levels) and links are objects
of their own in page order, found by a reader's structural navigation; a link's
action opens its page; Tab walks the links and readers hear which one has the
focus; H and Shift+H move the caret to a heading, which takes the focus; the lists beside the page are named. The viewer says nothing on its
error output while it starts, opens pages and switches tabs.
usage: help_reader_test.py CORVHELP [unittest arguments]
"""
import os
import subprocess
import sys
import tempfile
import unittest

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from reader_common import click, find, keys, wait_for, walk  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1))
HELP_FILE = os.path.join(os.path.dirname(PROGRAM), "..", "Help", "Orrin.chm")

START_HEADINGS = [("Corvane Manager", 1), ("The main window", 2), ("Settings", 2), ("Where the files live", 2)]
START_LINKS = ["Registration List", "Note", "E-mail", "Options"]


def level_of(heading):
    return int(dict(a.split(":", 1) for a in heading.getAttributes()).get("level", "0"))


def matches(document, role):
    """What a reader's structural navigation finds: the objects of role under
    the document, in page order, through the Collection interface."""
    collection = document.queryCollection()
    rule = collection.createMatchRule(
        pyatspi.StateSet(), pyatspi.Collection.MATCH_NONE, {}, pyatspi.Collection.MATCH_NONE,
        [role], pyatspi.Collection.MATCH_ANY, [], pyatspi.Collection.MATCH_NONE, False)
    return collection.getMatches(rule, pyatspi.Collection.SORT_ORDER_CANONICAL, 0, True)


class HelpViewer(unittest.TestCase):
    def setUp(self):
        self.runtime = tempfile.mkdtemp(prefix="corv-help-a11y-")
        self.errors_path = os.path.join(self.runtime, "stderr.txt")
        self.errors = open(self.errors_path, "wb")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("NO_AT_BRIDGE", None)
        self.process = subprocess.Popen([PROGRAM, f"mk:@MSITStore:{HELP_FILE}::/Corvane Manager.htm"], env=env,
                                        stderr=self.errors)
        self.app = wait_for(self._app, 20)
        self.assertIsNotNone(self.app, "the help viewer did not show up on the accessibility bus")
        self.document = self.page("Corvane Manager")
        self.assertIsNotNone(self.document, "no document named Corvane Manager")

    def tearDown(self):
        self.process.kill()
        self.process.wait()
        self.errors.close()

    def _app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def page(self, title):
        """The document of the page with that title, once it is shown."""
        return wait_for(lambda: find(self.app, "document web", title))

    def error_output(self):
        self.errors.flush()
        with open(self.errors_path, "rb") as f:
            return f.read().decode(errors="replace")

    def test_headings_and_links_are_objects_of_their_own_that_structural_navigation_finds(self):
        children = [self.document.getChildAtIndex(i) for i in range(self.document.childCount)]
        self.assertEqual([(c.getRoleName(), c.name) for c in children],
                         [("heading", "Corvane Manager"), ("heading", "The main window"),
                          ("link", "Registration List"), ("link", "Note"), ("link", "E-mail"),
                          ("heading", "Settings"), ("link", "Options"), ("heading", "Where the files live")])
        for i, child in enumerate(children):
            self.assertEqual((child.parent, child.getIndexInParent()), (self.document, i), child.name)
        headings = matches(self.document, pyatspi.ROLE_HEADING)
        self.assertEqual([(h.name, level_of(h)) for h in headings], START_HEADINGS)
        self.assertEqual([h.queryText().getText(0, -1) for h in headings], [n for n, _ in START_HEADINGS])
        self.assertEqual([link.name for link in matches(self.document, pyatspi.ROLE_LINK)], START_LINKS)

        # The links are the document's hypertext: where each is in its text.
        text = self.document.queryText()
        whole = text.getText(0, -1)
        hypertext = self.document.queryHypertext()
        self.assertEqual(hypertext.getNLinks(), len(START_LINKS))
        for i, name in enumerate(START_LINKS):
            link = hypertext.getLink(i)
            self.assertEqual(whole[link.startIndex:link.endIndex], name)
            self.assertEqual(link.getObject(0).name, name)
            self.assertEqual(hypertext.getLinkIndex(link.startIndex), i)
            self.assertEqual(hypertext.getLinkIndex(link.endIndex - 1), i)
            self.assertTrue(link.getURI(0).endswith(".htm"), link.getURI(0))
        self.assertEqual(hypertext.getLinkIndex(0), -1)  # the first heading is no link
        # Each heading is where the document's text has it.
        for heading in headings:
            self.assertIn("\n" + heading.name + "\n", "\n" + whole)

    def test_a_links_action_opens_its_page_and_the_old_pages_objects_are_gone(self):
        options = find(self.document, "link", "Options")
        action = options.queryAction()
        self.assertEqual([action.getName(i) for i in range(action.nActions)], ["jump"])
        self.assertTrue(options.getState().contains(pyatspi.STATE_FOCUSABLE))
        action.doAction(0)
        document = self.page("Corvane Manager - Options")
        self.assertIsNotNone(document, "the link's action did not open the Options page")
        first = matches(document, pyatspi.ROLE_HEADING)[0]
        self.assertEqual((first.name, level_of(first)), ("Options", 1))
        self.assertTrue(wait_for(lambda: options.getState().contains(pyatspi.STATE_DEFUNCT)))

    def test_tab_walks_the_links_readers_hear_the_focused_one_and_enter_follows_it(self):
        focused = []

        def on_focus(event):
            if event.detail1:
                try:
                    focused.append((event.source.getRoleName(), event.source.name))
                except Exception:
                    pass
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        try:
            keys("Tab")  # from the contents list, where the viewer starts, to the page
            self.assertTrue(wait_for(lambda: self.document.getState().contains(pyatspi.STATE_FOCUSED)),
                            "Tab did not bring the page the keyboard")
            keys("Tab")
            self.assertTrue(wait_for(lambda: ("link", "Registration List") in focused), focused)
            link = find(self.document, "link", "Registration List")
            self.assertTrue(link.getState().contains(pyatspi.STATE_FOCUSED))
            keys("Tab", "Tab")
            self.assertTrue(wait_for(lambda: ("link", "E-mail") in focused), focused)
            keys("shift+Tab")
            self.assertTrue(wait_for(lambda: focused[-1] == ("link", "Note")), focused)
            keys("Return")
            note = self.page("Corvane Manager - Note")
            self.assertIsNotNone(note, "Enter did not open the Note page")
            self.assertEqual(matches(note, pyatspi.ROLE_HEADING)[0].name, "Note pane")
            keys("alt+Left")
            self.assertIsNotNone(self.page("Corvane Manager"), "Alt+Left did not go back")
        finally:
            pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")

    def test_h_and_shift_h_move_the_caret_to_a_heading_and_give_it_the_focus(self):
        events = []

        def on_event(event):
            try:
                events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
            except Exception:
                pass
        kinds = ("object:text-caret-moved", "object:state-changed:focused")
        for kind in kinds:
            pyatspi.Registry.registerEventListener(on_event, kind)
        try:
            keys("Tab")  # from the contents list to the page
            self.assertTrue(wait_for(lambda: self.document.getState().contains(pyatspi.STATE_FOCUSED)),
                            "Tab did not bring the page the keyboard")
            text = self.document.queryText()
            for key, heading in (("h", "The main window"), ("h", "Settings"), ("shift+h", "The main window")):
                del events[:]
                keys(key)
                focus = ("object:state-changed:focused", "heading", heading, 1)
                self.assertTrue(wait_for(lambda: focus in events), (key, events))
                moves = [e[3] for e in events if e[0] == "object:text-caret-moved" and e[1] == "document web"]
                self.assertEqual(moves, [text.caretOffset], (key, events))
                line, start, _ = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
                self.assertEqual((line.strip(), start), (heading, text.caretOffset))
                self.assertTrue(find(self.document, "heading", heading).getState().contains(pyatspi.STATE_FOCUSED))
            # Reading on with the arrows, the keyboard is on the page again, not on the heading.
            del events[:]
            keys("Down")
            self.assertTrue(wait_for(lambda: ("object:state-changed:focused", "heading", "The main window", 0)
                                     in events), events)
            self.assertGreater(text.caretOffset, start)
            self.assertFalse(find(self.document, "heading", "The main window").getState().contains(
                pyatspi.STATE_FOCUSED))
        finally:
            for kind in kinds:
                pyatspi.Registry.deregisterEventListener(on_event, kind)

    def test_the_lists_beside_the_page_are_named(self):
        self.assertIsNotNone(find(self.app, "table", "Contents"), [
            (o.getRoleName(), o.name) for o in walk(self.app) if o.getRoleName() in ("table", "tree table")])
        self.assertIsNotNone(find(self.app, "table", "Search results"))

    def test_starting_opening_pages_switching_tabs_and_asking_the_lists_say_nothing_on_the_error_output(self):
        for link in START_LINKS:
            find(self.page("Corvane Manager"), "link", link).queryAction().doAction(0)
            self.assertIsNotNone(self.page("Corvane Manager - " + link), link)
            keys("alt+Left")
        for tab in ("Search", "Contents"):  # to the Search tab and back
            page_tab = find(self.app, "page tab", tab)
            click(page_tab)
            self.assertTrue(wait_for(lambda: page_tab.getState().contains(pyatspi.STATE_SELECTED)), tab)
        # A reader asks a list's cell for its header cells as the cell takes the focus.
        table = find(self.app, "table", "Contents")
        cells = [c for c in (table.getChildAtIndex(i) for i in range(table.childCount))
                 if "TableCell" in c.get_interfaces()]
        self.assertEqual([c.name for c in cells], ["Corvane Manager"] + START_LINKS[:1] + ["Options", "Note", "E-mail"])
        for cell in cells:
            self.assertLessEqual(len(cell.get_column_header_cells()), 1)  # the list's one column's, if any
            self.assertEqual(cell.get_row_header_cells(), [])
        errors = self.error_output()
        for word in ("CRITICAL", "Gtk-WARNING", "GLib-WARNING", "GLib-GObject-WARNING"):
            self.assertNotIn(word, errors, errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
