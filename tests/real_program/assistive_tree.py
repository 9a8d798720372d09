"""Reads the program's windows as the desktop's assistive tools do, over their bus.

    assistive_tree.py count TITLE...       the numbers of each window, as a table
    assistive_tree.py check TITLE CHECK... the faults of the window; exits with 1 when there are any
    assistive_tree.py pages TITLE          the faults of each page of the window, its page tabs pressed in turn
    assistive_tree.py focus                the control that has the focus: its role, name and value
    assistive_tree.py press TITLE NAME     presses the button, page tab or item of that name in the window, an item
                                           of a menu that it holds open too, as the tools do
    assistive_tree.py folder-window TITLE [rename]
                                           the faults of the window that the folder tree's menu opens for a new folder,
                                           or to rename the folder selected, which it then closes; exits with 1 when
                                           there are any
    assistive_tree.py folder TITLE NAME    makes a folder of that name in the window's folder tree, as the user does, inside
                                           the folder selected, if any
    assistive_tree.py opens                Left and Right on the open folder that has the focus close and open it, which
                                           the events of its state tell, and nothing tells of it as unchecked meanwhile
    assistive_tree.py checked TITLE NAME   the button of that name is checked, and the others of its kind beside it
                                           are not; exits with 1 when that does not hold
    assistive_tree.py browse TITLE         the record browser of the window reads as its four buttons and its counter,
                                           and each button, pressed by the tools, moves the counter as a click does
    assistive_tree.py toggle TITLE NAME    the eye of that name beside a password field is a button that the tools press,
                                           checked while the password shows in clear, and the field follows it
    assistive_tree.py click TITLE ROLE NAME [BUTTON [KEY]]
                                           clicks the middle of the node of that role and name in the window with the
                                           mouse button, by default 1, holding the key if one is given
    assistive_tree.py reach KEY ROLE NAME  presses the key until the focus is at the node of that role and name;
                                           exits with 1 when a round of the key passes it by
    assistive_tree.py shows TITLE ROLE NAME
                                           exits with 1 unless the window shows a node of that role and name
    assistive_tree.py described TITLE TEXT the window is described by that text; exits with 1 when it is not
    assistive_tree.py cell TITLE ROW COLUMN clicks the cell in that column of the table row that begins with ROW
    assistive_tree.py menus TITLE          opens each menu of the window's menu bar over the bus and reads its items, of
                                           submenus too: each is named by its caption alone, without a tab or the key
                                           that runs it, which the item tells apart; exits with 1 when that does not hold
    assistive_tree.py context-menu [KEY...]
                                           presses the keys, if any, which open a context menu, which is told as a menu
                                           that its window holds as it opens, then its first item that can be chosen,
                                           and reads the items of the context menu that is open as above; it closes the
                                           menu
    assistive_tree.py menus-told TITLE KEY the key opens the first menu of the window's bar, Right and Left go to the
                                           next and back, and Escape leaves the menus: each menu is told as the focus
                                           by its name as it opens, held by its title, then its item; nothing outside
                                           the menus is told meanwhile, and leaving tells where the focus is back
    assistive_tree.py chooses-open         with keys heard first, as a screen reader hears them, Alt+Down opens the list
                                           of the combo box that has the focus, where Down tells the row after the one
                                           current; Escape closes it
    assistive_tree.py erases               BackSpace in the focused text tells the letters that it rubs out
    assistive_tree.py pieces [ROLE]        the focused text, of that role if one is given, tells the character, word,
                                           sentence and line before, at and after every offset, each at once; exits
                                           with 1 when a call is not answered in time or an answer is wrong
    assistive_tree.py whole                what the tools are told of the focused text, as it is typed at its end, rubbed
                                           out and selected, carries all of it, its last character too
    assistive_tree.py follow LINK NAME     the page that has the focus is a read-only text that reads its text, and
                                           Tab comes to its link LINK, whose Return leads to the page NAME
    assistive_tree.py places TITLE FIELD X Y WIDTH HEIGHT
                                           the window, whose client area the window system has at X, Y of WIDTH x
                                           HEIGHT pixels, is told there, and its text field FIELD and a character of
                                           it where a click finds them and the tools' hit tests too; exits with 1 when
                                           a place is told wrong
    assistive_tree.py window-places TITLE X Y WIDTH HEIGHT
                                           the window, a main window or a dialog, whose client area the window system
                                           has at X, Y of WIDTH x HEIGHT pixels, is told there; each node in it is
                                           told from the window's corner where it is on the screen, and at each
                                           button's middle from that corner the window finds what it finds there on
                                           the screen, and the button contains it; exits with 1 when a place is told
                                           wrong
    assistive_tree.py hits TITLE NAME...   at the middle of each button of those names in the window, on the screen,
                                           the window finds the button, which lies on top there; exits with 1 when
                                           it finds another node
    assistive_tree.py buttons-in-reach TITLE WIDTH HEIGHT
                                           every button of the window lies on a screen of that size in pixels, or
                                           Tab brings it onto it as the focus reaches it; exits with 1 when one does
                                           not
    assistive_tree.py stops KEY [COUNT]    presses the key that often, or until the focus is back at a stop it has
                                           been at, and lists where the focus stops; exits with 1 when a stop cannot
                                           be told by ear: one without a name, or a mere filler, or one outside its
                                           window
    assistive_tree.py chooses KEY          the key chooses another row of the combo box that has the focus, whose value
                                           then reads as that row's text, and the row chosen is told as the focus, as
                                           a screen reader says it; exits with 1 when that does not hold
    assistive_tree.py level TITLE NAME LEVEL
                                           the folder of that name in the window's trees reads as an item of the tree
                                           itself, holding none, that tells that level; exits with 1 when it does not
    assistive_tree.py switched TITLE WAY MODULE
                                           switches the window to the module by the key WAY, or by the tools' press of
                                           its page tab where WAY is "tab"; exits with 1 unless the focus then goes to,
                                           or stays on and takes, a stop named as the module that a reader can tell

    assistive_tree.py announced TEXT KEY...
                                           presses the keys in turn and waits until the program tells the tools TEXT
                                           (a regular expression) by a notification that it shows, as a screen reader
                                           speaks it; exits with 1 when no such notification comes within 20 seconds
    assistive_tree.py node-described TITLE ROLE NAME TEXT
                                           the node of that role and name in the window is described by a text that
                                           matches TEXT, a regular expression; exits with 1 when it is not
    assistive_tree.py round KEY ROLE      presses the key round the window, as `stops` does; exits with 1 when a stop has
                                           that role, as a divider between the boxes
    assistive_tree.py folder-parent TITLE PARENT
                                           the folder window that the tree's menu opens for a new folder tells, in the
                                           description of its field, the folder PARENT under which the new one goes

    assistive_tree.py key KEY...           presses the keys in turn, each once the program has dealt with the one
                                           before, and ends once it has dealt with the last; exits with 1 when it
                                           does not take one within 20 seconds
    assistive_tree.py answered             ends once the program has dealt with what the tools asked of it before
    assistive_tree.py focus-in TITLE       exits with 1 unless a node of the window has the focus

    assistive_tree.py serve REQUESTS ANSWERS
                                           runs each command that comes on the pipe REQUESTS in a process of its own,
                                           forked from this one, which has the bindings of the bus loaded already, and
                                           tells its exit status on the pipe ANSWERS, as a line (serve below)

TITLE is a regular expression that the whole name of a window must match. The checks are those named in CHECKS.
"""

import re
import sys

import pyatspi

APPLICATION = "kalvora"
TEXTS = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}
# The fields that a label on the screen names.
FIELDS = TEXTS | {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_DATE_EDITOR, pyatspi.ROLE_SPIN_BUTTON}
BUTTONS = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON}


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name and APPLICATION in app.name.lower():
            return app
    sys.exit(f"FAILED: the program is not on the assistive bus (applications: "
             f"{[a.name for a in desktop if a is not None]})")


def window(title):
    pattern = re.compile(title)
    found = [w for w in application() if w is not None and pattern.fullmatch(w.name or "")]
    showing = [w for w in found if w.getState().contains(pyatspi.STATE_SHOWING)]
    if not (showing or found):
        sys.exit(f"FAILED: no window {title} on the assistive bus (windows: {[w.name for w in application()]})")
    return (showing or found)[0]


def nodes(root, limit=20000):
    """The nodes that are shown, depth first, with their parents; the children of a hidden node are left out."""
    stack = [(root, None)]
    while stack and limit:
        node, parent = stack.pop()
        limit -= 1
        yield node, parent
        try:
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            continue
        for child in reversed(children):
            if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
                stack.append((child, node))


def role(node):
    return remembered("role", node, node.getRole)


def name(node):
    return remembered("name", node, lambda: (node.name or "").strip())


def value(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    if role(node) == pyatspi.ROLE_CHECK_BOX:
        return "checked" if node.getState().contains(pyatspi.STATE_CHECKED) else "not checked"
    try:
        return str(node.queryValue().currentValue)
    except NotImplementedError:
        return ""


def describe(node):
    return f"{node.getRoleName()} '{name(node)}'"


def labels_of(node):
    found = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            found += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return found


def extents(node):
    def ask():
        try:
            return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            return None
    return remembered("place", node, ask)


def label_beside(field, labels):
    """The label that stands on the field's left in its row, ending at most 40 pixels before it, if any."""
    box = extents(field)
    if box is None or box.width <= 0:
        return None
    best = None
    for label in labels:
        other = extents(label)
        if other is None or other.width <= 0 or not name(label):
            continue
        middle = other.y + other.height / 2
        gap = box.x - (other.x + other.width)
        if box.y <= middle <= box.y + box.height and -2 <= gap <= 40 * scale() and (best is None or gap < best[0]):
            best = (gap, label)
    return best[1] if best else None


def shows_value_of(label, field):
    """Whether the label beside a spin button shows its number, as the size beside the arrows that step it: the spin
    button is named by what it sets."""
    if role(field) != pyatspi.ROLE_SPIN_BUTTON:
        return False
    try:
        return float(name(label)) == field.queryValue().currentValue
    except (ValueError, NotImplementedError):
        return False


def scale():
    import os
    return float(os.environ.get("QT_SCALE_FACTOR", "1"))


# The roles, names and places of the nodes since the last walk: the checks ask for each many times over the bus.
facts = {}


def remembered(fact, node, ask):
    key = (fact, id_of(node))
    if key not in facts:
        facts[key] = ask()
    return facts[key]


def walk(title):
    facts.clear()
    return list(nodes(window(title)))


def count(title):
    all_nodes = walk(title)
    roles = [role(n) for n, _ in all_nodes]
    unnamed = lambda wanted: sum(1 for n, _ in all_nodes if role(n) in wanted and not name(n))
    return {
        "nodes": len(all_nodes),
        "unnamed push buttons": unnamed(BUTTONS),
        "unnamed text fields": unnamed(TEXTS),
        "unnamed fillers": unnamed({pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL}),
        "page tabs": roles.count(pyatspi.ROLE_PAGE_TAB),
        "tables": roles.count(pyatspi.ROLE_TABLE) + roles.count(pyatspi.ROLE_TREE_TABLE),
        "trees": roles.count(pyatspi.ROLE_TREE) + roles.count(pyatspi.ROLE_TREE_TABLE),
        "tool bars": roles.count(pyatspi.ROLE_TOOL_BAR),
    }


def check_named(all_nodes):
    faults = []
    for node, parent in all_nodes:
        if role(node) in BUTTONS | TEXTS and not name(node):
            faults.append(f"a {node.getRoleName()} has no name{where(node, parent)}, showing '{value(node)[:30]}'")
        if parent is not None and role(parent) == pyatspi.ROLE_TOOL_BAR and not name(node):
            faults.append(f"an item of the tool bar, a {node.getRoleName()}, has no name")
        # A sign, as an arrow, is read out as the name of the character, which tells nothing of what the button does.
        if role(node) in BUTTONS and name(node) and not any(c.isalnum() for c in name(node)):
            faults.append(f"a {node.getRoleName()} is named '{name(node)}', which is no word{where(node, parent)}")
    return faults


def check_labels(all_nodes, required=True):
    """A field is labelled by the label beside it, and named by its text. A combo box is read by its text, as this
    desktop's tools name it, and only labelled. The text that is typed into a combo box or date field is named as the
    box, which is labelled."""
    faults = []
    labels = [n for n, _ in all_nodes if role(n) == pyatspi.ROLE_LABEL]
    beside = 0
    for node, parent in all_nodes:
        if role(node) not in FIELDS:
            continue
        label = label_beside(node, labels)
        if label is None or shows_value_of(label, node):
            continue
        beside += 1
        inside = parent is not None and role(parent) in FIELDS | {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL} and \
            labels_of(parent)
        labelled = labels_of(parent) if inside else labels_of(node)
        if role(node) != pyatspi.ROLE_COMBO_BOX and name(node) != name(label):
            faults.append(f"the {node.getRoleName()} beside the label '{name(label)}' is named '{name(node)}'")
        elif not any(l == label for l in labelled):
            faults.append(f"the {node.getRoleName()} '{name(node)}' is not labelled by the label '{name(label)}' "
                          f"beside it but by {[name(l) for l in labelled]}")
    if required and not beside:
        faults.append(f"no field stands beside a label among the {len(labels)} labels")
    return faults


def check_page_tabs(all_nodes):
    tabs = [n for n, _ in all_nodes if role(n) == pyatspi.ROLE_PAGE_TAB]
    if not tabs:
        return ["there are no page tabs"]
    return [f"a page tab has no name" for t in tabs if not name(t)][:1]


def check_tables(all_nodes):
    tables = [n for n, _ in all_nodes if role(n) in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)]
    if not tables:
        return ["there is no table"]
    read = []
    for table in tables:
        try:
            cells = table.queryTable()
        except NotImplementedError:
            read.append(f"{describe(table)} without cells")
            continue
        first = [cells.getAccessibleAt(0, column) for column in range(cells.nColumns)] if cells.nRows else []
        if any(cell is not None and name(cell) for cell in first):
            return []
        read.append(f"{describe(table)} of {cells.nRows} x {cells.nColumns}, its first row "
                    f"{[name(c) if c is not None else None for c in first]}")
    return [f"none of the tables has a row that reads as its cells: {'; '.join(read)}"]


def check_tree(all_nodes):
    if any(role(n) in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE) for n, _ in all_nodes):
        return []
    return ["the folders are not there as a tree"]


def check_tool_bar(all_nodes):
    bars = [n for n, _ in all_nodes if role(n) == pyatspi.ROLE_TOOL_BAR]
    if not bars:
        return ["there is no tool bar"]
    if not any(role(c) in BUTTONS for b in bars for c in b):
        return ["the tool bar has no buttons"]
    return []


def check_radio_buttons(all_nodes):
    """Radio buttons read as radio buttons, named, at most one of a group checked, and their group told: by the label
    that labels them or by the group they stand in."""
    radios = [(n, p) for n, p in all_nodes if role(n) == pyatspi.ROLE_RADIO_BUTTON]
    if not radios:
        return ["there are no radio buttons"]
    faults = []
    for node, parent in radios:
        if not name(node):
            faults.append(f"a radio button in {describe(parent)} has no name")
        if not any(name(label) for label in labels_of(node)) and not (parent is not None and name(parent)):
            faults.append(f"the group of the radio button '{name(node)}' is not told: no label, in {describe(parent)}")
    groups = {}
    for node, parent in radios:
        groups.setdefault(id(parent), []).append(node)
    for members in groups.values():
        checked = [name(n) for n in members if n.getState().contains(pyatspi.STATE_CHECKED)]
        if len(checked) > 1:
            faults.append(f"several radio buttons of one group are checked: {checked}")
    return faults


def check_toggle_buttons(all_nodes):
    """The tool bar's buttons that stay pressed in read as toggle buttons, which this desktop's toolkit tells as
    buttons with a checked state, not as check boxes."""
    bars = [n for n, _ in all_nodes if role(n) == pyatspi.ROLE_TOOL_BAR]
    if not bars:
        return ["there is no tool bar"]
    inside = [n for bar in bars for n, _ in nodes(bar)]
    faults = [f"the tool bar's '{name(n)}' reads as a {n.getRoleName()}" for n in inside
              if role(n) == pyatspi.ROLE_CHECK_BOX]
    if not any(role(n) in BUTTONS and n.getState().contains(pyatspi.STATE_CHECKED) for n in inside):
        faults.append("no button of the tool bar is checked")
    return faults


# The controls that a user works besides buttons and texts; each must have a name.
CHOICES = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER,
           pyatspi.ROLE_SPIN_BUTTON}
LISTS = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE}
ITEMS = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM}


def where(node, parent):
    box = extents(node)
    at = f" at {box.x},{box.y} ({box.width} x {box.height})" if box else ""
    return f"{' in ' + describe(parent) if parent is not None else ''}{at}"


def check_controls(all_nodes):
    return [f"a {node.getRoleName()} has no name{where(node, parent)}, showing '{value(node)[:30]}'"
            for node, parent in all_nodes if role(node) in CHOICES and not name(node)]


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
            yield child
            yield from descendants(child)


def check_segments(all_nodes):
    """Every item of a tool bar has a name, also the segments inside its groups, and so has each group."""
    faults = []
    for bar, _ in all_nodes:
        if role(bar) != pyatspi.ROLE_TOOL_BAR:
            continue
        for node in descendants(bar):
            if role(node) != pyatspi.ROLE_SEPARATOR and not name(node):
                what = "a group" if node.childCount else "an item"
                faults.append(f"{what} of the tool bar, a {node.getRoleName()}, has no name{where(node, node.parent)}")
    return faults


def rows_read(table, rows=3):
    """The faults of a table's first rows: each reads as a cell for each column, and a row that shows a text reads it
    in its cells (a row may be blank on the screen too)."""
    try:
        cells = table.queryTable()
    except NotImplementedError:
        return [f"{describe(table)} has no rows and cells for the tools"]
    faults, read_rows = [], []
    for row in range(min(rows, cells.nRows)):
        read = [cells.getAccessibleAt(row, column) for column in range(cells.nColumns)]
        read_rows.append([name(c) if c is not None else None for c in read])
        if not read or None in read:
            faults.append(f"the row {row} of {describe(table)} ({cells.nRows} x {cells.nColumns}) reads as "
                          f"{read_rows[-1]}")
    if read_rows and not any(any(row) for row in read_rows):
        faults.append(f"the rows of {describe(table)} ({cells.nRows} x {cells.nColumns}) read as {read_rows}")
    return faults


def check_lists(all_nodes):
    """Every list that is shown is named and reads: a table by the cells of its rows, a one-column list by its items,
    which are named where they show a text."""
    faults = []
    for node, parent in all_nodes:
        if role(node) in LISTS and not name(node):
            faults.append(f"a {node.getRoleName()} has no name{where(node, parent)}")
        if role(node) in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
            faults += rows_read(node)
        elif role(node) == pyatspi.ROLE_LIST:
            items = list(descendants(node))[:20]
            odd = [describe(i) for i in items if role(i) != pyatspi.ROLE_LIST_ITEM]
            if odd or (items and not any(name(i) for i in items)):
                faults.append(f"{describe(node)} of {len(items)} items holds {[describe(i) for i in items][:3]}")
    return faults


def check_trees(all_nodes):
    """Every tree that is shown reads its items by their names."""
    faults = []
    for tree, _ in all_nodes:
        if role(tree) not in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE):
            continue
        unnamed = [describe(i) for i in list(descendants(tree))[:50] if role(i) in ITEMS and not name(i)]
        if unnamed:
            faults.append(f"{describe(tree)} has items without a name: {unnamed[:3]}")
    return faults


def label_above(field, labels):
    """The label that stands above the field, flush with its left edge and at most 14 pixels above it, if any."""
    box = extents(field)
    if box is None or box.width <= 0:
        return None
    for label in labels:
        other = extents(label)
        if other is None or other.width <= 0 or not name(label):
            continue
        gap = box.y - (other.y + other.height)
        if -2 <= gap <= 14 * scale() and abs(other.x - box.x) <= 6 * scale() and other.x < box.x + box.width:
            return label
    return None


def label_right(field, labels):
    """The label that stands on the right of a check box in its row, at most 12 pixels from it, if any."""
    box = extents(field)
    if box is None or box.width <= 0:
        return None
    for label in labels:
        other = extents(label)
        if other is None or other.width <= 0 or not name(label):
            continue
        middle = other.y + other.height / 2
        if box.y <= middle <= box.y + box.height and -2 <= other.x - (box.x + box.width) <= 12 * scale():
            return label
    return None


def check_labels_around(all_nodes):
    """A field without a label on its left that has one above it is named by that label and labelled by it, a list
    under its caption is named by it, and a check box is named by the label on its right. A label that already names
    the field beside it is no caption of what stands below it."""
    labels = [n for n, _ in all_nodes if role(n) == pyatspi.ROLE_LABEL]
    fields = [(n, p) for n, p in all_nodes if role(n) in FIELDS | LISTS | {pyatspi.ROLE_SLIDER}]
    beside = {id_of(label_beside(n, labels)) for n, _ in fields} - {None}
    free = [label for label in labels if id_of(label) not in beside]
    faults = []
    for node, parent in fields:
        if label_beside(node, labels) is not None:
            continue
        if parent is not None and role(parent) in FIELDS:
            continue
        label = label_above(node, free)
        if label is None:
            continue
        if role(node) != pyatspi.ROLE_COMBO_BOX and name(node) != name(label):
            faults.append(f"the {node.getRoleName()} below the label '{name(label)}' is named '{name(node)}'")
        elif role(node) not in LISTS and not any(l == label for l in labels_of(node)):
            faults.append(f"the {node.getRoleName()} '{name(node)}' is not labelled by the label '{name(label)}' "
                          f"above it but by {[name(l) for l in labels_of(node)]}")
    for node, parent in all_nodes:
        if role(node) != pyatspi.ROLE_CHECK_BOX:
            continue
        label = label_right(node, free)
        if label is not None and name(node) != name(label):
            faults.append(f"the check box left of the label '{name(label)}' is named '{name(node)}'")
    return faults


def id_of(node):
    """Nodes compare by their place on the bus, not as objects."""
    return None if node is None else (node.path if hasattr(node, "path") else repr(node))


def check_page_tab_lists(all_nodes):
    """Each page tab list has its shown page selected, one tab and only one."""
    faults = []
    for tabs, _ in all_nodes:
        if role(tabs) != pyatspi.ROLE_PAGE_TAB_LIST:
            continue
        chosen = [name(t) for t in descendants(tabs)
                  if role(t) == pyatspi.ROLE_PAGE_TAB and t.getState().contains(pyatspi.STATE_SELECTED)]
        if len(chosen) != 1:
            faults.append(f"the page tab list of {[name(t) for t in descendants(tabs)]} has selected {chosen}")
    return faults


def tree_level(node):
    """The level that a tree's item tells with its description, as "level 2", or None."""
    found = re.search(r"\blevel (\d+)$", node.description or "")
    return int(found.group(1)) if found else None


def tree_items(all_nodes):
    """The items of the trees, which this desktop's toolkit tells as tree items or as table cells."""
    trees = [n for n, _ in all_nodes if role(n) == pyatspi.ROLE_TREE]
    return [(n, p) for tree in trees for n, p in nodes(tree) if n != tree]


def check_tree_levels(all_nodes):
    """The folders are items of the tree itself, each read by its own name: a folder that held those inside it would
    be read by the first of them. Each tells its level, a folder inside another one more than the open folder above
    it, which tells that it is expandable and expanded."""
    items = tree_items(all_nodes)
    if not items:
        return ["no tree shows a folder"]
    faults = [f"the folder '{name(n)}' is held by {describe(p)}" for n, p in items if role(p) != pyatspi.ROLE_TREE]
    faults += [f"the folder '{name(n)}' holds {n.childCount} others" for n, _ in items if n.childCount]
    inside = False
    for (node, parent), (before, _) in zip(items, [(None, None)] + items[:-1]):
        level = tree_level(node)
        above = tree_level(before) if before is not None and before.parent == parent else 0
        if level is None or above is None or not 1 <= level <= above + 1:
            faults.append(f"the folder '{name(node)}' reads the level '{node.description}' after {above}")
        elif level == above + 1 and before is not None and before.parent == parent:
            inside = True
            states = before.getState()
            if not (states.contains(pyatspi.STATE_EXPANDABLE) and states.contains(pyatspi.STATE_EXPANDED)):
                faults.append(f"the folder '{name(before)}', which holds '{name(node)}', is not told open")
    if not inside:
        faults.append(f"no folder reads as inside another among {[(name(n), n.description) for n, _ in items]}")
    return faults


def check_columns(all_nodes):
    """A table with a heading tells each column's heading through the table, which each cell of the column finds, and
    an empty cell under a heading reads as blank: a reader that reads a row aloud leaves out the cells without a
    name, and the user could not tell in which column a value stands."""
    faults, told = [], False
    for table, _ in all_nodes:
        if role(table) != pyatspi.ROLE_TABLE:
            continue
        cells = table.queryTable()
        if not cells.nRows:
            continue
        headers = [cells.getColumnHeader(column) for column in range(cells.nColumns)]
        headings = [name(h) if h is not None else "" for h in headers]
        if not any(headings):
            continue
        for column, heading in enumerate(headings):
            if heading != (cells.getColumnDescription(column) or "").strip():
                faults.append(f"the column {column} of {describe(table)} has the header '{heading}' but is described "
                              f"as '{cells.getColumnDescription(column)}'")
        for row in range(min(3, cells.nRows)):
            for column, heading in enumerate(headings):
                cell = cells.getAccessibleAt(row, column)
                if heading and cell is not None and not name(cell) and not cell.getState().contains(
                        pyatspi.STATE_CHECKABLE):
                    faults.append(f"the cell under '{heading}' in the row {row} of {describe(table)} has no name")
                told = told or (heading and cell is not None and name(cell) == "blank")
    return faults if told else faults + ["no table with a heading shows an empty cell read as blank"]


def check_window(all_nodes):
    """The window reads as a window, a frame or a dialog, and as a dialog while it holds the input of the program's
    other windows."""
    window = all_nodes[0][0]
    if role(window) not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
        return [f"the window reads as a {window.getRoleName()}"]
    # A window without a title on the screen, as a message or a sheet, is still called by what it tells or asks.
    if not name(window):
        return [f"the {window.getRoleName()} has no name"]
    if window.getState().contains(pyatspi.STATE_MODAL) and role(window) != pyatspi.ROLE_DIALOG:
        return [f"the window reads as a {window.getRoleName()} while it is modal"]
    return []


def named_groups(node):
    """The names of the groups and panels that hold the node, from the innermost: what a screen reader tells as the
    focus enters them."""
    found = []
    node = node.parent
    while node is not None and role(node) not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_APPLICATION):
        if role(node) in (pyatspi.ROLE_GROUPING, pyatspi.ROLE_PANEL) and name(node):
            found.append(name(node))
        node = node.parent
    return tuple(found)


def check_told_apart(all_nodes):
    """Fields of the same name, as the captions of two groups, are each held by a named group, and told apart by the
    groups that hold them."""
    by_name = {}
    for node, _ in all_nodes:
        if role(node) in TEXTS and name(node):
            by_name.setdefault(name(node), []).append(node)
    faults = []
    for field, alike in by_name.items():
        groups = [named_groups(n) for n in alike]
        if len(alike) > 1 and (not all(groups) or len(set(groups)) < len(groups)):
            faults.append(f"the {len(alike)} fields '{field}' are held by the groups {groups}, which tell them not apart")
    return faults


CHECKS = {
    "window": check_window,
    "named": check_named,
    "labels": check_labels,
    # A window that may have no field beside a label: those that have one are named by it.
    "field-labels": lambda all_nodes: check_labels(all_nodes, required=False),
    "page-tabs": check_page_tabs,
    "tables": check_tables,
    "tree": check_tree,
    "tool-bar": check_tool_bar,
    "radio-buttons": check_radio_buttons,
    "toggle-buttons": check_toggle_buttons,
    "tree-levels": check_tree_levels,
    "columns": check_columns,
    "controls": check_controls,
    "segments": check_segments,
    "lists": check_lists,
    "trees": check_trees,
    "labels-around": check_labels_around,
    "page-tab-lists": check_page_tab_lists,
    "told-apart": check_told_apart,
}


# What holds on every page of a window, also on one without any label or list.
EACH_PAGE = {
    "named": check_named,
    "controls": check_controls,
    "labels": lambda all_nodes: check_labels(all_nodes, required=False),
    "labels-around": check_labels_around,
    "lists": check_lists,
    "trees": check_trees,
    "page-tab-lists": check_page_tab_lists,
}


def tab_lists(title):
    """The page tab lists of the window, each as the names of its tabs."""
    return [tuple(name(t) for t in descendants(tabs) if role(t) == pyatspi.ROLE_PAGE_TAB)
            for tabs, _ in walk(title) if role(tabs) == pyatspi.ROLE_PAGE_TAB_LIST]


def tab_list(title, tabs):
    """The page tabs of the window's first tab list that holds those, by their names; empty where none does."""
    for node, _ in walk(title):
        if role(node) == pyatspi.ROLE_PAGE_TAB_LIST:
            found = [t for t in descendants(node) if role(t) == pyatspi.ROLE_PAGE_TAB]
            if tuple(name(t) for t in found) == tabs:
                return found
    return []


def tab(title, tabs, wanted):
    return next((t for t in tab_list(title, tabs) if name(t) == wanted), None)


def is_selected(node):
    return node is not None and node.getState().contains(pyatspi.STATE_SELECTED)


def press_tab(title, tabs, wanted):
    """Presses the tab as the tools do; the fault, if it is not then selected."""
    import time
    node = tab(title, tabs, wanted)
    if node is None:
        return f"the page tab '{wanted}' is gone"
    node.queryAction().doAction(0)
    deadline = time.monotonic() + 3
    while not is_selected(node):
        if time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if not is_selected(node):
        return f"pressing the page tab '{wanted}' leaves it unselected"
    time.sleep(0.3)
    return None


def pages(title):
    """The faults of every page that the window's tab lists show, each list's tabs pressed in turn; afterwards each
    list shows the page that it showed before."""
    faults = []
    for tabs in tab_lists(title):
        shown = next((name(t) for t in tab_list(title, tabs) if is_selected(t)), None)
        for wanted in tabs:
            fault = press_tab(title, tabs, wanted)
            if fault:
                faults.append(fault)
                continue
            all_nodes = walk(title)
            faults += [f"on the page '{wanted}': {f}" for check in EACH_PAGE.values() for f in check(all_nodes)]
        if shown is not None:
            faults += [f for f in [press_tab(title, tabs, shown)] if f]
    return faults


def focused():
    """The innermost node that has the focus: a list's row or cell before the list."""
    found = None
    for win in application():
        if win is None:
            continue
        for node, _ in nodes(win):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                found = node
    return found


def chain(node):
    parents = []
    while node is not None and role(node) not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_APPLICATION):
        node = node.parent
        if node is not None:
            parents.append(describe(node))
    return " < ".join(parents)


ROUND_LIMIT = 100
# How long a key is given at most to move the focus to a control, as one that loads a record or turns to a page built
# as it is first shown, which moves it only after a while, the longer on a loaded machine.
LONGEST_STEP_SECONDS = 8


def ask_the_program():
    """A question that the program answers once it has dealt with what came before it, in the order that it came:
    where one of its windows lies, which no reader keeps."""
    for win in application():
        try:
            if win is not None:
                win.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                return
        except Exception:
            continue


class KeysHandled:
    """Whether the program has dealt with the keys pressed last. Once xdotool has ended, the window system has handed
    them to the program; a moment later they wait among what the program has to deal with, and two questions asked in
    turn then are answered after them, the events that they raised coming before the answers. Looked at on the next
    turn of the loop, once those events have been heard."""

    # The moment for the keys to reach the program, in which the program does not answer questions asked meanwhile.
    REACH_SECONDS = 0.3

    def __init__(self):
        self.pressed, self.asked = None, False

    def pressing(self):
        import time
        self.pressed, self.asked = time.monotonic(), False

    def handled(self):
        import time
        if self.asked:
            return True
        if self.pressed is not None and time.monotonic() - self.pressed >= self.REACH_SECONDS:
            ask_the_program()
            ask_the_program()
            self.asked = True
        return False


def keys_taken(steps, seconds=20):
    """Presses each of the keys in turn, each once the program has dealt with the one before, and comes back once it has
    dealt with the last; exits with 1 when it has not within the time for one."""
    import subprocess
    import time
    from gi.repository import GLib
    keys, steps, late = KeysHandled(), list(steps), []
    began, current = [0.0], [None]

    def step():
        try:
            if steps and (not began[0] or keys.handled()):
                current[0] = steps.pop(0)
                keys.pressing()
                began[0] = time.monotonic()
                subprocess.run(["xdotool", "key", current[0]], check=True)
            elif not steps and keys.handled():
                pyatspi.Registry.stop()
                return False
            elif time.monotonic() - began[0] > seconds:
                late.append(True)
                pyatspi.Registry.stop()
                return False
            return True
        except BaseException:
            pyatspi.Registry.stop()
            raise

    GLib.timeout_add(20, step)
    pyatspi.Registry.start()
    if late:
        sys.exit(f"FAILED: the program did not take the key {current[0]} within {seconds} s; the "
                 f"focus is at {describe(focused()) if focused() is not None else 'nothing'}")


def focus_in(title):
    """Exits with 1 unless a node of the window has the focus, as once it has taken it on opening."""
    if not any(node.getState().contains(pyatspi.STATE_FOCUSED) for node, _ in nodes(window(title))):
        sys.exit(f"FAILED: nothing in the window {title} has the focus")


def stops(key, count=None, goal=None):
    """Where the focus stops after each press of the key, as the focus events of the tools tell. Without a count, until
    a press brings the focus back to a stop it has been at, from where the stops repeat, or to a stop that the goal
    takes."""
    import subprocess
    import time
    from gi.repository import GLib
    found = []
    pressed = [0.0]

    def on_focus(event):
        if event.detail1 and found:
            found[-1] = event.source

    def round_done():
        return bool(found) and found[-1] is not None and any(found[-1] == earlier for earlier in found[:-1])

    def press():
        try:
            return press_once()
        except BaseException:
            pyatspi.Registry.stop()
            raise

    keys = KeysHandled()

    def landed(node):
        # The window itself holds the focus for a moment where a key turns to a page that is built as it is first
        # shown, before a control of the page takes it: told so at last, it is a fault of the stop (stop_fault).
        try:
            return node is not None and role(node) not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG)
        except Exception:
            return node is not None

    def press_once():
        # The next key once the program has dealt with this one, and the focus has come to a control of the window or
        # stayed where it was, which raises no event. The questions of KeysHandled are answered before a key that the
        # program has not yet read, as one held by a turn of its own that lasts longer than the key takes to reach it
        # on a quiet machine: in a round, where each key moves the focus until it comes back to a stop it has been at,
        # a key that raised no event by then has not been dealt with for that alone, and the event that it raises
        # later would be taken for the stop of the next. There only a key that raised none in the longest time of a
        # step left the focus where it was.
        waits_for_its_event = count is None and found and found[-1] is None
        if found and time.monotonic() - pressed[0] < LONGEST_STEP_SECONDS and \
                (not keys.handled() or waits_for_its_event or (found[-1] is not None and not landed(found[-1]))):
            return True
        # Where a stop is, as it is then: a key that turns a page hides the stops of the page before.
        if found and found[-1] is not None:
            extents(found[-1])
        reached = goal is not None and bool(found) and found[-1] is not None and goal(found[-1])
        if len(found) == (count or ROUND_LIMIT) or (count is None and round_done()) or reached:
            pyatspi.Registry.stop()
            return False
        found.append(None)
        keys.pressing()
        pressed[0] = time.monotonic()
        subprocess.run(["xdotool", "key", key], check=True)
        return True

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(50, press)
    try:
        pyatspi.Registry.start()
    finally:
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    found = found[:-1] if count is None and round_done() else found
    # A key that leaves the focus where it was raises no event; it is read where it stayed.
    return [node if node is not None else focused() for node in found]


def buttons_out_of_reach(title, width, height):
    """The buttons of the window that lie, whole or in part, outside a screen of that size in pixels, and that Tab,
    going round the window, does not bring onto it, as a window that scrolls to its focus does with the focus and
    what belongs beside it."""
    def place(node):
        try:
            return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            return None

    def on_screen(box):
        return box is not None and box.x >= 0 and box.y >= 0 and box.x + box.width <= width and \
            box.y + box.height <= height

    out = [node for node, _ in walk(title) if role(node) in BUTTONS and not on_screen(extents(node))]
    brought = set()

    def look():
        brought.update(id_of(node) for node in out if on_screen(place(node)))
        return len(brought) == len(out)

    # Tab indents in a text of many lines, from which Ctrl+Tab goes on.
    def takes_tab(node):
        state = node.getState()
        return state.contains(pyatspi.STATE_MULTI_LINE) and state.contains(pyatspi.STATE_EDITABLE)

    stop = focused() if out else None
    been = {id_of(stop)} if stop is not None else set()
    while out and not look() and len(been) < ROUND_LIMIT:
        [stop] = stops("ctrl+Tab" if stop is not None and takes_tab(stop) else "Tab", 1)
        if stop is None or id_of(stop) in been:
            break
        been.add(id_of(stop))
    return [f"{describe(node)} at {box.x},{box.y} ({box.width} x {box.height}) lies outside the screen of {width} x "
            f"{height} and Tab does not bring it onto it"
            for node in out if id_of(node) not in brought for box in [place(node)]]


def reach(key, role_name, wanted):
    is_goal = lambda node: node.getRoleName() == role_name and name(node) == wanted
    found = stops(key, goal=is_goal)
    if not found or found[-1] is None or not is_goal(found[-1]):
        sys.exit(f"FAILED: {key} does not come to the {role_name} '{wanted}' but goes round "
                 f"{[describe(n) if n is not None else None for n in found]}")


def window_of(node):
    while node is not None and role(node) not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
        node = node.parent
    return node


def outside_fault(node):
    """A magnifier follows the focus, and shows where it is: a stop whose middle lies outside its window takes the
    view off what the user works in."""
    holder = window_of(node)
    box, outer = extents(node), extents(holder) if holder is not None else None
    if box is None or outer is None or holder is node:
        return None
    x, y = box.x + box.width // 2, box.y + box.height // 2
    if outer.x <= x < outer.x + outer.width and outer.y <= y < outer.y + outer.height:
        return None
    return (f"a {node.getRoleName()} at {box.x},{box.y} ({box.width} x {box.height}) takes the focus outside its "
            f"{holder.getRoleName()} at {outer.x},{outer.y} ({outer.width} x {outer.height})")


def stop_fault(node):
    if node is None:
        return "nothing has the focus"
    if outside := outside_fault(node):
        return outside
    if role(node) in (pyatspi.ROLE_FILLER, pyatspi.ROLE_UNKNOWN):
        return f"a {node.getRoleName()} takes the focus"
    # The window itself has it where no control of it has.
    if role(node) in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
        return f"no control of the {node.getRoleName()} '{name(node)}' has the focus"
    if not name(node):
        return f"a {node.getRoleName()} without a name takes the focus"
    # An item that takes the focus is heard with the list, table or tree that holds it.
    if role(node) in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM):
        holder = node.parent
        while holder is not None and role(holder) not in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
                                                           pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_FRAME,
                                                           pyatspi.ROLE_DIALOG):
            holder = holder.parent
        if holder is not None and role(holder) not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG) and not name(holder):
            return f"a {node.getRoleName()} of a {holder.getRoleName()} without a name takes the focus"
    return None


def switched(title, way, wanted):
    """A switch of modules, by a key or by the tools' press of the module's page tab, tells a screen reader the module
    that it comes to: the focus goes to a stop of that name, or where it stays, the module's page is told. A reader
    does not say that the control it is on took another name."""
    import subprocess
    import time
    from gi.repository import GLib
    told = []
    began = [None]

    def on_focus(event):
        if event.detail1:
            told.append(event.source)

    def on_showing(event):
        try:
            if event.detail1 and event.source is not None and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                told.append(event.source)
        except Exception:
            pass

    def page_told():
        return any(node.getRole() == pyatspi.ROLE_NOTIFICATION and (node.name or "").strip() == f"{wanted} page"
                   for node in told)

    def wait():
        waited = time.monotonic() - began[0]
        # What is told once read comes once the events of the switch have died down.
        if page_told() or waited > 12 or (waited > 1.5 and told and told[-1].getRole() != pyatspi.ROLE_NOTIFICATION
                                          and (told[-1].name or "").strip() == wanted):
            pyatspi.Registry.stop()
            return False
        return True

    def switch():
        try:
            if way == "tab":
                main(["press", title, wanted])
            else:
                subprocess.run(["xdotool", "key", way], check=True)
        finally:
            began[0] = time.monotonic()
            GLib.timeout_add(100, wait)
        return False

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    hear_renames()
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    GLib.timeout_add(300, switch)
    pyatspi.Registry.start()
    how = f"the press of the page tab {wanted}" if way == "tab" else way
    if page_told():
        print(f"{how}: notification '{wanted} page', the focus on {describe(focused())}")
        return
    told = [node for node in told if node.getRole() != pyatspi.ROLE_NOTIFICATION]
    if not told:
        sys.exit(f"FAILED: {how} tells a screen reader nothing; the focus stays on {describe(focused())}")
    node = told[-1]
    heard = (node.name or "").strip()
    fault = stop_fault(node)
    if fault or heard != wanted:
        sys.exit(f"FAILED: {how} tells {node.getRoleName()} '{heard}' where '{wanted}' was wanted"
                 f"{': ' + fault if fault else ''}")
    box = extents(node)
    print(f"{how}: {node.getRoleName()} '{heard}' at {box.x},{box.y} ({box.width} x {box.height})")


def until(what, found, seconds=10):
    import time
    for _ in range(int(seconds / 0.2)):
        if found():
            return
        time.sleep(0.2)
    sys.exit(f"FAILED: timed out waiting until {what}")


# The folder tree's menu: its items from the top, of which those that open the folder window.
FOLDER_MENU = {"new": 1, "rename": 2}


def open_folder_window(title, item="new"):
    """The folder tree's menu and "New …" or "Rename …", as the user opens the window that makes or renames a folder;
    the tree, which is the leftmost that is shown."""
    import subprocess
    trees = [n for n, _ in walk(title) if role(n) == pyatspi.ROLE_TREE and extents(n) is not None]
    if not trees:
        sys.exit(f"FAILED: the window {title} shows no folder tree")
    tree = min(trees, key=lambda t: extents(t).x)
    selected = [n for n, _ in nodes(tree) if n != tree and n.getState().contains(pyatspi.STATE_SELECTED)]
    box = extents(selected[0] if selected else tree)
    shown = lambda: len(subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Kalvora Pro"],
                                       capture_output=True, text=True).stdout.split())
    before = shown()
    x, y = (int(box.x + box.width / 2), int(box.y + box.height / 2))
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "3"], check=True)
    until("the folder tree's menu is open", lambda: shown() > before)
    subprocess.run(["xdotool", "key"] + ["Down"] * FOLDER_MENU[item] + ["Return"], check=True)
    in_front = lambda: subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True,
                                      text=True).stdout.strip() == "Folder"
    until("the folder window is in front", in_front)
    return tree


def new_folder(title, wanted):
    """The folder window, the name and Add, as the user makes a folder: with a folder selected, the new one goes inside
    it."""
    import subprocess
    tree = open_folder_window(title)
    subprocess.run(["xdotool", "type", wanted], check=True)
    buttons = [n for n, _ in walk("Folder") if role(n) in BUTTONS and name(n) == "Add"]
    if not buttons:
        sys.exit("FAILED: the folder window has no button 'Add' for the assistive tools")
    buttons[0].queryAction().doAction(0)
    until(f"the folder {wanted} is in the tree",
          lambda: any(name(n).lower() == wanted.lower() for n, _ in tree_items(walk(title))))


def folder_window(title, item="new"):
    """The faults of the folder window that the window's folder tree opens, which Cancel then closes: its field named
    by the label beside it, its buttons and check box named."""
    open_folder_window(title, item)
    all_nodes = walk("Folder")
    faults = [f for check in (check_named, check_controls, check_labels) for f in check(all_nodes)]
    cancel = [n for n, _ in all_nodes if role(n) in BUTTONS and name(n) == "Cancel"]
    if not cancel:
        sys.exit("FAILED: the folder window has no button 'Cancel' for the assistive tools")
    cancel[0].queryAction().doAction(0)
    return faults


def folder_parent(title, parent):
    """The folder window for a new folder, opened with a folder selected, describes its field by the folder that the new
    one goes under; Cancel closes it."""
    open_folder_window(title)
    all_nodes = walk("Folder")
    field = next((n for n, _ in all_nodes if role(n) in TEXTS and n.getState().contains(pyatspi.STATE_FOCUSED)), None)
    told = (field.description or "").strip() if field is not None else ""
    cancel = [n for n, _ in all_nodes if role(n) in BUTTONS and name(n) == "Cancel"]
    if cancel:
        cancel[0].queryAction().doAction(0)
    if field is None or not re.fullmatch(rf".*\b{re.escape(parent)}", told, re.IGNORECASE):
        sys.exit(f"FAILED: the field of the folder window, {describe(field) if field is not None else 'nothing'}, is "
                 f"described as '{told}', which names no folder '{parent}' that the new one goes under")


def opens():
    """Left and Right on the folder that has the focus close and open it, which it reads as collapsed and expanded
    after each, and an event of its state tells each, as a screen reader says it; no event tells of the folder as
    unchecked meanwhile, which a screen reader would say of it. Exits with 1 when that does not hold."""
    import subprocess
    import time
    from gi.repository import GLib
    folder = focused()
    if folder is None or not folder.getState().contains(pyatspi.STATE_EXPANDED):
        sys.exit(f"FAILED: the focus is not at an open folder but at {describe(folder) if folder else 'nothing'}")
    heard, read = [], []

    def on_change(event):
        heard.append(f"{event.type} {event.detail1} of '{name(event.source)}'")

    keys = ["Left", "Right"]

    def press():
        if read or len(keys) < 2:
            time.sleep(0.3)
            read.append(folder.getState().contains(pyatspi.STATE_EXPANDED))
        if not keys:
            # The event of the last change may come after its state has been read: it is waited for a while.
            end = time.monotonic() + 5

            def until_told():
                if len(told) < 2 and time.monotonic() < end:
                    return True
                pyatspi.Registry.stop()
                return False

            GLib.timeout_add(50, until_told)
            return False
        subprocess.run(["xdotool", "key", keys.pop(0)], check=True)
        return True

    def on_expanded(event):
        if event.source == folder:
            told.append(event.detail1)

    told = []
    pyatspi.Registry.registerEventListener(on_change, "object:state-changed:checked")
    pyatspi.Registry.registerEventListener(on_expanded, "object:state-changed:expanded")
    GLib.timeout_add(800, press)
    pyatspi.Registry.start()
    faults = [] if read == [False, True] else [f"closed and opened, it reads as expanded {read}"]
    faults += [f"an event tells {h}" for h in heard]
    if told != [0, 1]:
        faults.append(f"the events of its state tell it expanded {told}, not closed and then open")
    if faults:
        sys.exit(f"FAILED: of the folder '{name(folder)}': " + "; ".join(faults))


def divider(wanted, move):
    """F8 takes the focus, from where it is, to the dividers between the window's boxes in turn, each read as a split
    pane by its name and its place in percent; the key `move` moves the one called `wanted`, which then tells another
    place, and Escape gives the focus back to where it was. Exits with 1 when that does not hold."""
    import subprocess
    import time

    def press(key):
        subprocess.run(["xdotool", "key", key], check=True)
        time.sleep(0.5)

    def place(node):
        try:
            return node.queryValue().currentValue
        except NotImplementedError:
            return None

    start, met = focused(), []
    for _ in range(4):
        press("F8")
        node = focused()
        met.append(describe(node) if node is not None else None)
        if node is not None and role(node) == pyatspi.ROLE_SPLIT_PANE and name(node) == wanted:
            break
    else:
        sys.exit(f"FAILED: F8 does not come to the split pane '{wanted}' but to {met}")
    before = place(node)
    if before is None or not 0 <= before <= 100:
        sys.exit(f"FAILED: the divider '{wanted}' tells no place in percent but {before}")
    press(move)
    after = place(node)
    if after == before:
        sys.exit(f"FAILED: {move} on the divider '{wanted}' leaves its place at {before}")
    press("Escape")
    back = focused()
    if id_of(back) != id_of(start):
        sys.exit(f"FAILED: Escape on the divider gives the focus to "
                 f"{describe(back) if back is not None else 'nothing'}, not back to {describe(start)}")
    print(f"F8 {met}: {wanted} at {before}, {move} to {after}; Escape back to {describe(back)}")


def across(wanted_heading, wanted_text):
    """Right on the row of a table that has the focus moves the focus along its cells, each of which a screen reader
    then tells with its column's heading, where it reads the row whole without them when the row changes: the cell
    under the heading is reached and reads as wanted. Exits with 1 when that does not hold."""
    import subprocess
    import time
    met = []
    for _ in range(12):
        subprocess.run(["xdotool", "key", "Right"], check=True)
        time.sleep(0.5)
        cell = focused()
        table = cell.parent if cell is not None else None
        if cell is None or role(cell) != pyatspi.ROLE_TABLE_CELL or table is None or role(table) != pyatspi.ROLE_TABLE:
            sys.exit(f"FAILED: Right takes the focus to {describe(cell) if cell is not None else 'nothing'}, not "
                     f"along the cells of a row")
        cells = table.queryTable()
        header = cells.getColumnHeader(cells.getColumnAtIndex(cell.getIndexInParent()))
        heading = name(header) if header is not None else ""
        met.append(f"{heading}: {name(cell)}")
        if heading == wanted_heading:
            if name(cell) != wanted_text:
                sys.exit(f"FAILED: the cell under '{heading}' reads '{name(cell)}', not '{wanted_text}'")
            print(f"Right along the row: {met}")
            return
    sys.exit(f"FAILED: Right does not come to the cell under '{wanted_heading}' but to {met}")


def heard_after(key, *kinds):
    """The events of those kinds that the tools hear in the second after the key is pressed once: each its kind, its
    detail, its node and its data."""
    heard = []
    pressed_hearing([["key", key]], kinds,
                    lambda event: heard.append((event.type, event.detail1, event.source, event.any_data)), every=1000)
    return heard


def selects(key, tabs=0):
    """The key moves the selection of the list or tree whose item has the focus, Tab taking the focus to one first if
    `tabs` allows so many presses; the item that the key moves to is told selected before it takes the focus, as a
    screen reader tells the row or folder. Exits with 1 when that does not hold."""
    import subprocess
    import time
    start = focused()
    for _ in range(tabs):
        if start is not None and role(start) in ITEMS:
            break
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.3)
        start = focused()
    if start is None or role(start) not in ITEMS:
        sys.exit(f"FAILED: the focus is not at an item of a list or tree but at {describe(start) if start else 'nothing'}")
    heard = [(kind, detail, source)
             for kind, detail, source, _ in heard_after(key, "object:state-changed:selected", "object:state-changed:focused")]
    now = focused()
    told = [f"{kind.split(':')[-1]} {detail} of {describe(source)}" for kind, detail, source in heard]
    selected = [i for i, (kind, detail, source) in enumerate(heard)
                if kind.endswith(":selected") and detail == 1 and source == now]
    focus = [i for i, (kind, detail, source) in enumerate(heard)
             if kind.endswith(":focused") and detail == 1 and source == now]
    print(f"{key} from {describe(start)}:\n  " + "\n  ".join(told))
    if now is None or now == start:
        sys.exit(f"FAILED: {key} did not move the focus from {describe(start)}")
    if not selected or not focus or selected[0] > focus[-1]:
        sys.exit(f"FAILED: {key} moved to {describe(now)}, which was not told selected before it took the focus")


def chooses(key):
    """The key chooses another row of the combo box that has the focus: its value reads as the row's text, and the row
    is told as the focus, as a screen reader then says it; for a combo box that is typed into, its field tells the
    text that came. Exits with 1 when that does not hold."""
    box = focused()
    while box is not None and role(box) != pyatspi.ROLE_COMBO_BOX:
        box = box.parent
    if box is None:
        sys.exit(f"FAILED: the focus is not in a combo box but at {describe(focused()) if focused() else 'nothing'}")
    before = value(box)
    heard = [(kind, detail, name(source), str(data))
             for kind, detail, source, data in heard_after(key, "object:state-changed:focused", "object:text-changed:insert")]
    now = value(box)
    told = [f"{kind.split(':')[-1]} {detail} '{source}' {data if kind.endswith('insert') else ''}"
            for kind, detail, source, data in heard]
    print(f"{key} in {describe(box)} from '{before}' to '{now}':\n  " + "\n  ".join(told))
    if not now or now == before:
        sys.exit(f"FAILED: {key} in {describe(box)} reads its value '{before}' as '{now}'")
    if not any((kind.endswith("focused") and detail == 1 and source == now) or
               (kind.endswith("insert") and data == now) for kind, detail, source, data in heard):
        sys.exit(f"FAILED: {key} in {describe(box)} chose '{now}', which nothing told: {told}")


def level(title, wanted, expected):
    items = [(n, p) for n, p in tree_items(walk(title)) if name(n).lower() == wanted.lower()]
    if not items:
        sys.exit(f"FAILED: no tree of {title} shows the folder '{wanted}'")
    node, parent = items[0]
    if role(parent) != pyatspi.ROLE_TREE or node.childCount or tree_level(node) != int(expected):
        sys.exit(f"FAILED: the folder '{wanted}' reads the level '{node.description}' in {describe(parent)}, "
                 f"holding {node.childCount}, not level {expected} in its tree")


# What a step is given to raise once it has raised what it was to, and the program has dealt with it: a focus that
# comes a moment after another, as an item after its menu.
GRACE_SECONDS = 0.5


def pressed_hearing(steps, kinds, listener, every=600, pressing=None, answered=None):
    """Gives xdotool the steps, one each so many milliseconds, while the listener hears the events of those kinds;
    pressing, if given, is told the index of each step before it is taken. Where answered, given the index of a step,
    tells that what it was to raise has come, the next step follows once the program has dealt with it and a grace
    after, however much sooner than that."""
    import subprocess
    import time
    from gi.repository import GLib
    steps = list(steps)
    taken, pressed, keys = [0], [None], KeysHandled()

    def due():
        if pressed[0] is None:
            return time.monotonic() >= began + min(every / 1000, KeysHandled.REACH_SECONDS)
        waited = time.monotonic() - pressed[0]
        if waited >= every / 1000:
            return True
        return answered is not None and waited >= GRACE_SECONDS and answered(taken[0] - 1) and keys.handled()

    def press():
        try:
            if not due():
                return True
            if steps:
                if pressing:
                    pressing(taken[0])
                taken[0] += 1
                keys.pressing()
                pressed[0] = time.monotonic()
                subprocess.run(["xdotool"] + steps.pop(0), check=True)
                return True
        except BaseException:
            pyatspi.Registry.stop()
            raise
        pyatspi.Registry.stop()
        return False

    for kind in kinds:
        pyatspi.Registry.registerEventListener(listener, kind)
    began = time.monotonic()
    GLib.timeout_add(50, press)
    pyatspi.Registry.start()


def erases():
    """BackSpace in the text that has the focus tells the tools the letter that it rubs out, which a screen reader
    says: two letters typed, then two BackSpaces, which leave the text as it was. Exits with 1 when that does not
    hold."""
    heard = []
    pressed_hearing([["type", "xq"], ["key", "BackSpace"], ["key", "BackSpace"]], ["object:text-changed:delete"],
                    lambda event: heard.append(str(event.any_data)))
    if heard != ["q", "x"]:
        sys.exit(f"FAILED: BackSpace twice after 'xq' in {describe(focused())} is told as the removal of {heard}")


def checked(title, wanted):
    """The node of that name is checked, and each other of its role in the same parent is not."""
    found = [(n, p) for n, p in walk(title) if name(n) == wanted and role(n) in BUTTONS | {pyatspi.ROLE_RADIO_BUTTON}]
    if not found:
        sys.exit(f"FAILED: the window {title} has no button '{wanted}' for the assistive tools")
    node, parent = found[0]
    others = [n for n in parent if n is not None and n != node and role(n) == role(node)]
    wrong = [] if node.getState().contains(pyatspi.STATE_CHECKED) else [f"{describe(node)} is not checked"]
    wrong += [f"{describe(n)} is checked too" for n in others if n.getState().contains(pyatspi.STATE_CHECKED)]
    if wrong:
        sys.exit(f"FAILED: in the window {title} " + "; ".join(wrong))


def wait_until(holds, seconds=3):
    import time
    deadline = time.monotonic() + seconds
    while not holds() and time.monotonic() < deadline:
        time.sleep(0.1)
    return holds()


BROWSER = ("First", "Previous", "Next", "Last")
COUNTER = re.compile(r"(\d+)/(\d+)\+?")


def browser(title):
    """The buttons of the window's record browser by their names, and its counter; None where it is not there."""
    for node, _ in walk(title):
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        buttons = {name(c): c for c in children if c is not None and role(c) in BUTTONS and name(c) in BROWSER}
        counters = [c for c in children if c is not None and role(c) == pyatspi.ROLE_LABEL and
                    COUNTER.fullmatch(name(c))]
        if len(buttons) == len(BROWSER) and counters:
            return buttons, counters[0]
    return None


def browse(title):
    found = browser(title)
    if found is None:
        sys.exit(f"FAILED: the window {title} has no record browser of the buttons {list(BROWSER)} and a counter "
                 f"for the assistive tools")
    buttons, counter = found
    read = lambda: COUNTER.fullmatch((counter.name or "").strip())
    total = int(read().group(2))
    faults = []
    steps = [("Last", total), ("First", 1)] + ([("Next", 2), ("Previous", 1)] if total > 1 else [])
    for button, wanted in steps:
        buttons[button].queryAction().doAction(0)
        if not wait_until(lambda: read() is not None and int(read().group(1)) == wanted):
            faults.append(f"pressing '{button}' leaves the counter at '{counter.name}', not at {wanted}/{total}")
    if faults:
        sys.exit(f"FAILED: in the window {title} " + "; ".join(faults))


def beside_on_the_left(node, all_nodes):
    box = extents(node)
    middle = box.y + box.height / 2
    fields = [n for n, _ in all_nodes if role(n) in TEXTS and extents(n) is not None and
              extents(n).y <= middle <= extents(n).y + extents(n).height and extents(n).x < box.x]
    return max(fields, key=lambda n: extents(n).x, default=None)


def toggle(title, wanted):
    all_nodes = walk(title)
    found = [n for n, _ in all_nodes if name(n) == wanted and role(n) in BUTTONS | {pyatspi.ROLE_CHECK_BOX}]
    if not found:
        eyes = [describe(n) for n, _ in all_nodes if name(n) in ("\U0001F648", "\U0001F64A") or
                role(n) in BUTTONS and "assword" in name(n)]
        sys.exit(f"FAILED: the window {title} has no button '{wanted}' for the assistive tools; the eyes read as "
                 f"{eyes}")
    eye = found[0]
    field = beside_on_the_left(eye, all_nodes)
    if field is None:
        sys.exit(f"FAILED: in the window {title} no field stands on the left of {describe(eye)}")
    place = extents(field)

    def field_now():
        return next((n for n, _ in walk(title) if role(n) in TEXTS and extents(n) == place), None)

    def reads(clear):
        now = field_now()
        return eye.getState().contains(pyatspi.STATE_CHECKED) == clear and now is not None and \
            role(now) == (pyatspi.ROLE_TEXT if clear else pyatspi.ROLE_PASSWORD_TEXT)

    faults = []
    if role(eye) not in BUTTONS:
        faults.append(f"the eye reads as a {eye.getRoleName()}")
    for clear in (True, False):
        eye.queryAction().doAction(0)
        if not wait_until(lambda: reads(clear)):
            now = field_now()
            faults.append(f"pressed to show the password {'in clear' if clear else 'masked'}, the eye reads "
                          f"{'checked' if eye.getState().contains(pyatspi.STATE_CHECKED) else 'not checked'} and "
                          f"the field beside it as {now.getRoleName() if now is not None else 'nothing'}")
    if faults:
        sys.exit(f"FAILED: in the window {title} " + "; ".join(faults))


def shown_node(title, role_name, wanted):
    found = [n for n, _ in walk(title) if n.getRoleName() == role_name and name(n) == wanted and extents(n) is not None]
    if not found:
        sys.exit(f"FAILED: the window {title} shows no {role_name} '{wanted}' to the assistive tools")
    return found[0]


def click_at(x, y, button="1", key=None):
    """A click of the mouse at a place that the tools tell, in the screen's pixels."""
    import subprocess
    import time
    where = ["mousemove", str(int(x)), str(int(y))]
    held = (["keydown", key], ["keyup", key]) if key else ([], [])
    subprocess.run(["xdotool"] + where + held[0] + ["click", button] + held[1], check=True)
    time.sleep(0.5)


def middle(node):
    box = extents(node)
    return box.x + box.width / 2, box.y + box.height / 2


def click_cell(title, wanted, column):
    """The cell in that column of the first table row of the window whose first cell reads as wanted."""
    for node, _ in walk(title):
        if role(node) not in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
            continue
        cells = node.queryTable()
        for row in range(cells.nRows):
            first = cells.getAccessibleAt(row, 0)
            if first is not None and name(first) == wanted:
                cell = cells.getAccessibleAt(row, column)
                box, table = extents(cell), extents(node)
                if box.y < table.y or box.y + box.height > table.y + table.height:
                    sys.exit(f"FAILED: the row '{wanted}' of {describe(node)} is not in view")
                return click_at(*middle(cell))
    sys.exit(f"FAILED: no table of the window {title} has a row '{wanted}'")


def described(title, wanted):
    """The window tells the tools that description after its name."""
    found = (window(title).description or "").strip()
    if found != wanted:
        sys.exit(f"FAILED: the window {title} is described as '{found}', not as '{wanted}'")


MENU_ITEMS = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_MENU}


def key_binding(item):
    try:
        action = item.queryAction()
        return action.getKeyBinding(0) if action.nActions else ""
    except NotImplementedError:
        return ""


def menu_item_faults(menu, path=""):
    """The faults of the items below a menu, of its submenus too, whether shown or not: an item named with a tab or
    with the key that runs it in the name, where the key is told apart. With the number of items that tell a key."""
    faults, keyed = [], 0
    for i in range(menu.childCount):
        item = menu.getChildAtIndex(i)
        if item is None:
            continue
        if role(item) in MENU_ITEMS:
            text, binding = item.name or "", key_binding(item)
            # The tools take the access key, the path of access keys and, third, the key that runs the item.
            parts = binding.split(";")
            keys = parts[2] if len(parts) == 3 else ""
            where = f"the item '{text}'{' in ' + path if path else ''}"
            if "\t" in text:
                faults.append(f"{where} has a tab in its name")
            elif binding and len(parts) != 3:
                faults.append(f"{where} tells its keys as '{binding}', where a screen reader does not find its key")
            elif keys and text.rstrip().endswith(keys):
                faults.append(f"{where} has its key {keys} in its name")
            elif not text.strip():
                faults.append(f"an item without a name{' in ' + path if path else ''}")
            keyed += "+" in keys
        more, more_keyed = menu_item_faults(item, item.name if role(item) in MENU_ITEMS else path)
        faults += more
        keyed += more_keyed
    return faults, keyed


MENU_NODES = MENU_ITEMS | {pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_MENU_BAR}


def focus_told(steps, every=2000, keys_heard=False, answered=None):
    """The nodes told as taking the focus after each of the steps that xdotool takes, one each so many milliseconds:
    for each step, each node as its role, its name, its parent's role and name, its index there and the name of its
    role. With keys_heard,
    the keys are heard first, as a screen reader hears them. Where answered, given the index of a step and what it
    told so far, tells that it has told what it was to, the next step follows sooner (pressed_hearing)."""
    told, at = [[] for _ in steps], [0]

    def on_focus(event):
        if not event.detail1:
            return
        try:
            node = event.source
            parent = node.parent
            told[at[0]].append((node.getRole(), (node.name or "").strip(),
                                (parent.getRole(), (parent.name or "").strip()) if parent is not None else None,
                                node.getIndexInParent(), node.getRoleName()))
        except Exception:
            pass

    if keys_heard:
        pyatspi.Registry.registerKeystrokeListener(lambda event: False, mask=pyatspi.allModifiers(),
                                                   kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                                   synchronous=True, preemptive=True)
    pressed_hearing(steps, ["object:state-changed:focused"], on_focus, every, lambda index: at.__setitem__(0, index),
                    (lambda index: answered(index, told[index])) if answered else None)
    return told


def told_text(told):
    return [f"{kind} '{n}'{'' if at >= 0 else ' that no parent holds'}" for _, n, _, at, kind in told]


def menus_told(title, key):
    bars = [n for n, _ in walk(title) if role(n) == pyatspi.ROLE_MENU_BAR]
    if not bars or bars[0].childCount < 2:
        sys.exit(f"FAILED: the window {title} has no menu bar of two menus for the assistive tools")
    first, second = name(bars[0].getChildAtIndex(0)), name(bars[0].getChildAtIndex(1))
    steps = [["key", key], ["key", "Right"], ["key", "Left"], ["key", "Escape"]]

    def answered(step, after):
        if step == len(steps) - 1:
            return bool(after) and after[-1][0] not in MENU_NODES
        return bool(after) and after[-1][0] in MENU_ITEMS and any(t[0] == pyatspi.ROLE_POPUP_MENU for t in after)
    told = focus_told(steps, answered=answered)
    faults = []
    for step, wanted in zip(range(3), [first, second, first]):
        after, how = told[step], steps[step][1]
        menus = [t for t in after if t[0] == pyatspi.ROLE_POPUP_MENU]
        if not menus or menus[0][1] != wanted or menus[0][3] < 0:
            faults.append(f"{how} tells no menu '{wanted}' that its title holds as it opens: {told_text(after)}")
        elif after[-1][0] not in MENU_ITEMS or after[-1][2] != (pyatspi.ROLE_POPUP_MENU, wanted):
            faults.append(f"{how} tells no item of the menu '{wanted}' after it: {told_text(after)}")
    outside = [t for after in told[:3] for t in after if t[0] not in MENU_NODES]
    if outside:
        faults.append(f"while the menus have the keys, the focus is told at {told_text(outside)}")
    now, last = focused(), told[3][-1] if told[3] else None
    if now is None or last is None or last[0] in MENU_NODES or (last[0], last[1]) != (role(now), name(now)):
        faults.append(f"Escape out of the menus tells {told_text(told[3])} where the focus is back at "
                      f"{describe(now) if now is not None else 'nothing'}")
    print(f"{key} Right Left Escape: {[told_text(t) for t in told]}")
    if faults:
        sys.exit("FAILED: the menus are not told as menus:\n  " + "\n  ".join(faults))


def chooses_open():
    """Alt+Down opens the list of the focused combo box and tells the row that it opens on after the list, Down tells
    the row after that one, and Return chooses it and tells the combo box last, with that row as its value; the keys
    are heard first, as a screen reader hears them. Exits with 1 when that does not hold."""
    box = focused()
    while box is not None and role(box) != pyatspi.ROLE_COMBO_BOX:
        box = box.parent
    if box is None:
        sys.exit(f"FAILED: the focus is not in a combo box but at {describe(focused()) if focused() else 'nothing'}")
    def answered(step, after):
        if step == 2:
            return bool(after) and (after[-1][0], after[-1][1]) == (role(box), name(box))
        # The open list is told before the row that it opens on.
        return bool(after) and after[-1][0] in ITEMS and (step or any(t[0] not in ITEMS for t in after))
    told = focus_told([["key", "alt+Down"], ["key", "Down"], ["key", "Return"]], keys_heard=True, answered=answered)
    lists = [box.getChildAtIndex(i) for i in range(box.childCount)]
    names = [name(row) for rows in lists if rows is not None for row in (rows.getChildAtIndex(i)
                                                                          for i in range(rows.childCount))
             if row is not None]
    print(f"{describe(box)}: {[told_text(t) for t in told]}")
    faults = []
    # A screen reader that hears the list after its row speaks only the list.
    if not told[0] or told[0][-1][0] not in ITEMS:
        faults.append(f"Alt+Down tells {told_text(told[0])}, the row that the list opens on not last")
    opened = [t for t in told[0] if t[0] in ITEMS]
    current = opened[-1][1] if opened else value(box)
    moved = [t for t in told[1] if t[0] in ITEMS]
    wanted = names[names.index(current) + 1] if current in names and names.index(current) + 1 < len(names) else None
    if not moved or moved[-1][1] != wanted:
        faults.append(f"Down in the open list, from '{current}', tells {told_text(told[1])} where the row '{wanted}' "
                      f"was wanted")
    # A row told after the box, which a reader has just heard, is passed over, and the box with it.
    if not told[2] or (told[2][-1][0], told[2][-1][1]) != (role(box), name(box)) or value(box) != wanted:
        faults.append(f"Return tells {told_text(told[2])} where {describe(box)} with its value '{wanted}' was "
                      f"wanted last; it reads '{value(box)}'")
    if faults:
        sys.exit(f"FAILED: in the open list of {describe(box)}:\n  " + "\n  ".join(faults))


def leaves(key, wanted):
    """The key takes the focus from the text that has it, which then shows another text, as an amount with its
    decimals: the text that the tools read then matches the pattern, and is the one that the changes told to them make
    of what they read before. Exits with 1 when that does not hold."""
    node = focused()
    if node is None or role(node) != pyatspi.ROLE_TEXT:
        sys.exit(f"FAILED: the focus is not in a text but at {describe(node) if node is not None else 'nothing'}")
    text = node.queryText()
    before = text.getText(0, -1)
    told = [before]

    def on_change(event):
        try:
            if event.source != node:
                return
            at, piece = event.detail1, str(event.any_data)
            if event.type.endswith("delete"):
                told[0] = told[0][:at] + told[0][at + len(piece):]
            else:
                told[0] = told[0][:at] + piece + told[0][at:]
        except Exception:
            pass

    pressed_hearing([["key", key]], ["object:text-changed:insert", "object:text-changed:delete"], on_change,
                    every=1000)
    now = text.getText(0, -1)
    print(f"{key} from {describe(node)}: '{before}', told '{told[0]}', reads '{now}'")
    if not re.fullmatch(wanted, now):
        sys.exit(f"FAILED: {describe(node)} reads '{now}' after {key}, not as '{wanted}'")
    if told[0] != now:
        sys.exit(f"FAILED: {describe(node)} reads '{now}' after {key}, but what the tools were told makes "
                 f"'{told[0]}' of '{before}'")


def menu_bar_faults(title):
    """Each menu of the window's bar, opened over the bus as the tools open it, which fills it, and closed again."""
    bars = [n for n, _ in walk(title) if role(n) == pyatspi.ROLE_MENU_BAR]
    if not bars:
        sys.exit(f"FAILED: the window {title} has no menu bar for the assistive tools")
    faults, keyed = [], 0
    for i in range(bars[0].childCount):
        menu = bars[0].getChildAtIndex(i)
        if menu is None or not menu.getState().contains(pyatspi.STATE_SHOWING):
            continue
        popup = menu.getChildAtIndex(0) if menu.childCount else None
        if popup is None:
            continue
        menu.queryAction().doAction(0)
        until(f"the menu {menu.name} is open", lambda: popup.getState().contains(pyatspi.STATE_SHOWING))
        more, more_keyed = menu_item_faults(popup, menu.name)
        faults += more
        keyed += more_keyed
        menu.queryAction().doAction(0)
        until(f"the menu {menu.name} is closed", lambda: not popup.getState().contains(pyatspi.STATE_SHOWING))
    if not keyed:
        faults.append(f"no item of the window {title} tells the key that runs it")
    return faults


def context_menu_faults(keys):
    """The menu that the keys open, told as a menu that a window holds as it opens, found by the item to which Down
    then moves the focus, and closed again."""
    import subprocess
    faults = []
    if keys:
        told = focus_told([["key"] + keys], every=1500, answered=lambda _, after: bool(after) and after[-1][0] in
                          MENU_ITEMS and any(t[0] == pyatspi.ROLE_POPUP_MENU for t in after))[0]
        if not any(t[0] == pyatspi.ROLE_POPUP_MENU and t[3] >= 0 for t in told):
            faults.append(f"{' '.join(keys)} tells no menu that a window holds as it opens: {told_text(told)}")
        # Opened by the keys, it opens on its first item that can be chosen, told after the menu, so that Return
        # straight after chooses it.
        elif told[-1][0] not in MENU_ITEMS:
            faults.append(f"{' '.join(keys)} opens a menu on no item, where Return would choose nothing: "
                          f"{told_text(told)}")
    item = stops("Down", 1)[0]
    if item is None or role(item) not in MENU_ITEMS:
        sys.exit(f"FAILED: {' '.join(keys)} opens no menu: the focus is at {describe(item) if item else 'nothing'}")
    more, _ = menu_item_faults(item.parent, "the context menu")
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    return faults + more


def is_read_only_text(node):
    states = node.getState()
    return role(node) == pyatspi.ROLE_TEXT and states.contains(pyatspi.STATE_READ_ONLY) and \
        not states.contains(pyatspi.STATE_EDITABLE)


def follow(link, wanted):
    """The page that has the focus is a read-only text that reads its text; Tab comes to its link, whose Return leads to
    a page that the text is then named by."""
    import subprocess
    import time
    page = focused()
    if page is None or not is_read_only_text(page):
        sys.exit(f"FAILED: the page with the focus is {describe(page) if page is not None else 'nothing'}, "
                 f"not a read-only text")
    text = page.queryText()
    if not text.getText(0, text.characterCount).strip():
        sys.exit(f"FAILED: the page {describe(page)} reads no text")
    selected = lambda: text.getText(*text.getSelection(0)) if text.getNSelections() else ""
    for _ in range(20):
        if selected() == link:
            break
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.3)
    else:
        sys.exit(f"FAILED: Tab does not come to the link '{link}' of the page {describe(page)}")
    subprocess.run(["xdotool", "key", "Return"], check=True)
    until(f"the page is named '{wanted}'", lambda: (page.name or "").strip() == wanted and is_read_only_text(page))


BOUNDARIES = {"character": pyatspi.TEXT_BOUNDARY_CHAR, "word start": pyatspi.TEXT_BOUNDARY_WORD_START,
              "word end": pyatspi.TEXT_BOUNDARY_WORD_END, "sentence start": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
              "sentence end": pyatspi.TEXT_BOUNDARY_SENTENCE_END, "line start": pyatspi.TEXT_BOUNDARY_LINE_START,
              "line end": pyatspi.TEXT_BOUNDARY_LINE_END}
# A screen reader asks as the caret moves; an answer that takes longer than this is one that never comes.
ANSWER_SECONDS = 3


class Watchdog:
    """Ends the reader with a fault when a call of the tools is not answered in time: a program that hangs in one
    never answers the next either."""

    def __init__(self):
        import threading
        self.asked, self.deadline = None, None
        self.lock = threading.Lock()
        threading.Thread(target=self.watch, daemon=True).start()

    def watch(self):
        import os
        import time
        while True:
            time.sleep(0.2)
            with self.lock:
                late = self.deadline is not None and time.monotonic() > self.deadline
            if late:
                print(f"FAILED: {self.asked} was not answered within {ANSWER_SECONDS} s: the program hangs",
                      file=sys.stderr, flush=True)
                os._exit(1)

    def ask(self, what, call, *args):
        import time
        with self.lock:
            self.asked, self.deadline = what, time.monotonic() + ANSWER_SECONDS
        try:
            return call(*args)
        finally:
            with self.lock:
                self.deadline = None


def offsets_to_ask(length, every=300):
    """Every offset of a short text and past its end; of a long one, as of a page of help, its first and last ones and
    some between, which keeps the calls to the thousands."""
    if length <= every:
        return range(length + 3)
    return sorted(set(range(every // 2)) | set(range(every // 2, length - every // 2, 23)) |
                  set(range(length - every // 2, length + 3)))


def piece_faults(node, watchdog):
    """What a screen reader is told wrong of the pieces of the text: at every offset from 0 to past the end, the
    character, word, sentence and line before, at and after it. A piece at an offset holds it, the one before ends where
    it begins and the one after begins where it ends, and each reads as the text between its offsets. A text that keeps
    what it holds back, as a password, tells no piece of it."""
    text = node.queryText()
    whole = text.getText(0, -1)
    hidden = role(node) == pyatspi.ROLE_PASSWORD_TEXT
    faults = []
    for boundary_name, boundary in BOUNDARIES.items():
        for offset in offsets_to_ask(text.characterCount):
            asked = {}
            for side, call in (("before", text.getTextBeforeOffset), ("at", text.getTextAtOffset),
                               ("after", text.getTextAfterOffset)):
                what = f"the {boundary_name} {side} offset {offset} of {describe(node)}"
                piece, start, end = watchdog.ask(what, call, offset, boundary)
                asked[side] = (piece, start, end)
                if hidden and piece:
                    faults.append(f"{what} tells '{piece}' of a hidden text")
                elif piece and piece != whole[start:end]:
                    faults.append(f"{what} is '{piece}', where {start} to {end} holds '{whole[start:end]}'")
            if hidden or offset > len(whole):
                continue
            at_piece, at_start, at_end = asked["at"]
            holds = at_start <= offset < at_end or offset == len(whole) == at_end
            if (at_piece or boundary != pyatspi.TEXT_BOUNDARY_CHAR or offset < len(whole)) and whole and not holds:
                faults.append(f"the {boundary_name} at offset {offset} of {describe(node)} is '{at_piece}' from "
                              f"{at_start} to {at_end}, which does not hold the offset")
            before, after = asked["before"], asked["after"]
            if before[0] and at_piece and before[2] != at_start:
                faults.append(f"the {boundary_name} before offset {offset} of {describe(node)} ends at {before[2]}, "
                              f"where the one at it begins at {at_start}")
            if after[0] and at_piece and after[1] != at_end:
                faults.append(f"the {boundary_name} after offset {offset} of {describe(node)} begins at {after[1]}, "
                              f"where the one at it ends at {at_end}")
    return faults


def pieces(role_name=None):
    """The text that has the focus, of that role if one is given, tells every piece of it at once and without fault;
    exits with 1 when it does not."""
    node = focused()
    if node is None or (role_name and node.getRoleName() != role_name):
        sys.exit(f"FAILED: the focus is at {describe(node) if node is not None else 'nothing'}, not at a {role_name}")
    watchdog = Watchdog()
    length = watchdog.ask(f"the length of {describe(node)}", lambda: node.queryText().characterCount)
    if not length:
        sys.exit(f"FAILED: {describe(node)} holds no text to read by pieces")
    faults = piece_faults(node, watchdog)
    if faults:
        sys.exit(f"FAILED: the pieces of {describe(node)} read {len(faults)} faults:\n  " + "\n  ".join(faults[:30]))
    print(f"{describe(node)}: every piece of its {length} characters read at once")


def read_by_runs(text, start, end):
    """The text between the offsets as a screen reader reads it, by the runs of attributes that it is told at each
    offset, from the first run's start to the last run's end: a run that ends at the offset asked for leaves out the
    last character."""
    runs, offset = [], start
    while offset < end:
        _, run_start, run_end = text.getAttributeRun(offset, False)
        runs.append((max(run_start, offset), run_end))
        offset = max(run_end, offset + 1)
    if not runs:
        return ""
    return text.getText(max(start, runs[0][0]), min(end, runs[-1][1]))


def whole():
    """What the tools are told of the text that has the focus carries all of it, its last character too: the letters
    typed at its end and rubbed out again, the caret after them, the text as read by its runs of attributes, and the
    selection of all of it. Exits with 1 when that does not hold."""
    node = focused()
    text = node.queryText()
    before = text.getText(0, -1)
    heard = []

    def on_event(event):
        if event.source == node:
            heard.append((event.type, event.detail1, event.detail2, str(event.any_data or "")))

    pressed_hearing([["key", "End"], ["type", " Jr"], ["key", "BackSpace", "BackSpace", "BackSpace"], ["key", "ctrl+a"]],
                    ["object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved",
                     "object:text-selection-changed"], on_event, every=700)
    faults = []
    inserted = "".join(data for kind, _, _, data in heard if kind.endswith("insert"))
    removed = "".join(data for kind, _, _, data in heard if kind.endswith("delete"))
    carets = [offset for kind, offset, _, _ in heard if kind == "object:text-caret-moved"]
    if inserted != " Jr" or removed != "rJ ":
        faults.append(f"' Jr' typed at the end and rubbed out is told as the insertion of '{inserted}' and the "
                      f"removal of '{removed}'")
    if len(before) + 3 not in carets:
        faults.append(f"the caret after ' Jr' at the end of '{before}' is told at {carets}, never at "
                      f"{len(before) + 3}")
    now = text.getText(0, -1)
    if read_by_runs(text, 0, text.characterCount) != now:
        faults.append(f"'{now}' is read by its runs of attributes as '{read_by_runs(text, 0, text.characterCount)}'")
    selection = text.getSelection(0) if text.getNSelections() else (0, 0)
    if tuple(selection) != (0, len(now)) or read_by_runs(text, *selection) != now:
        faults.append(f"all of '{now}' selected is told as {tuple(selection)}, read as "
                      f"'{read_by_runs(text, *selection)}'")
    if faults:
        sys.exit(f"FAILED: in {describe(node)} " + "; ".join(faults))


def hear_renames():
    """The bus library keeps the name that it has read of a node, and takes a new one only from a change of name that
    it hears: a listener that reads the names of notifications listens to those changes too. Without, a notification
    told just after another read with the other's text."""
    pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-name")


# A screen reader drops a notification that comes while it still has the flood of a window that opened or of a page
# built to read: what waits for the flood comes after half a second with hardly an event. It asks the program of what
# it reads as it reads it, so that a program that waits for the questions to die down waits for a reader that is
# behind; one that asked nothing would hear the flood late on a loaded machine, later than the program can know.
QUIET_SECONDS, QUIET_EVENTS = 0.5, 10


def announced(wanted, keys, seconds=20, settled=False):
    """The notifications that the program shows to the tools while the keys are pressed, and until one reads as wanted.
    A screen reader speaks a notification when it is shown, whether or not it is on the screen. Settled: the wanted
    one comes only once the events before it have died down."""
    import subprocess
    import time
    from gi.repository import GLib
    pattern, heard, steps = re.compile(wanted), [], list(keys)
    deadline = [None]
    # The times of the events that came, and how many came just before each notification.
    times, before = [], {}

    def on_event(event):
        times.append(time.monotonic())
        try:
            event.source.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except Exception:
            pass

    def on_showing(event):
        # A window that closes meanwhile, as the login window, takes its nodes with it.
        try:
            if event.detail1 and event.source is not None and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                name = (event.source.name or "").strip()
                heard.append(name)
                # Its own change of name comes just before it; one told before the last key is not counted.
                now = time.monotonic()
                if not steps:
                    before[name] = sum(1 for t in times if now - QUIET_SECONDS <= t < now) - 1
        except Exception:
            pass

    def press():
        try:
            if steps:
                subprocess.run(["xdotool", "key", steps.pop(0)], check=True)
                return True
            deadline[0] = deadline[0] or time.monotonic() + seconds
            if any(pattern.fullmatch(h) for h in heard) or time.monotonic() > deadline[0]:
                pyatspi.Registry.stop()
                return False
            return True
        except BaseException:
            pyatspi.Registry.stop()
            raise

    if settled:
        pyatspi.Registry.registerEventListener(on_event, "object", "window")
    hear_renames()
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    GLib.timeout_add(400, press)
    if not keys:
        # Heard from the start of the program on, once it listens.
        print("Listening.", flush=True)
    pyatspi.Registry.start()
    if not any(pattern.fullmatch(h) for h in heard):
        sys.exit(f"FAILED: {' '.join(keys)} tells the tools {heard or 'nothing'} where '{wanted}' was wanted; the "
                 f"focus is at {describe(focused()) if focused() is not None else 'nothing'}")
    if settled:
        if not any(pattern.fullmatch(h) for h in before):
            sys.exit(f"FAILED: the tools are told {heard} before {' '.join(keys)}, where '{wanted}' was wanted after")
        crowded = {h: n for h, n in before.items() if pattern.fullmatch(h) and n > QUIET_EVENTS}
        if crowded:
            sys.exit(f"FAILED: {' '.join(keys)} tells the tools {list(crowded)} in a flood, {list(crowded.values())} "
                     f"events in the {QUIET_SECONDS} s before it, which a screen reader drops")
    print(f"{' '.join(keys)}: {heard}")


class Box:
    """Extents that a text tells as four numbers."""
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height


def hits(title, names):
    """The faults of the hit tests at the middle of each button of those names in the window, where what lies on top
    there must be found: the button, or a part of it."""
    faults = []
    place = window(title).queryComponent()
    found = [n for n, _ in walk(title) if role(n) in BUTTONS and name(n) in names]
    missing = set(names) - {name(n) for n in found}
    if missing:
        sys.exit(f"FAILED: no button {sorted(missing)} in the window {title}")
    for node in found:
        at = extents(node)
        x, y = at.x + at.width // 2, at.y + at.height // 2
        told = place.getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
        while told is not None and id_of(told) != id_of(node):
            told = told.parent
        if told is None:
            on_top = place.getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
            faults.append(f"at the middle of {describe(node)} in {chain(node)}, {x},{y}, the window finds "
                          f"{describe(on_top) if on_top is not None else 'nothing'}"
                          f"{' in ' + chain(on_top) if on_top is not None else ''}")
    return faults


def window_places(title, geometry):
    """The faults of what the tools are told of places in the window, whose client area the window system has at X, Y
    of WIDTH x HEIGHT pixels: the window's own extents are those, each node of it is told from the window's corner where
    it is on the screen, and the window finds at each button's middle from that corner what it finds there on the screen,
    and the button contains that middle."""
    faults = []
    holder = window(title)
    place = holder.queryComponent()
    box = place.getExtents(pyatspi.DESKTOP_COORDS)
    if (box.x, box.y, box.width, box.height) != tuple(geometry):
        faults.append(f"the window is told at {box.x},{box.y} ({box.width} x {box.height}) where it is at "
                      f"{geometry[0]},{geometry[1]} ({geometry[2]} x {geometry[3]})")
    for node, _ in walk(title):
        at = extents(node)
        if at is None or at.width <= 0 or at.height <= 0:
            continue
        inside = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        if (inside.x, inside.y) != (at.x - box.x, at.y - box.y):
            faults.append(f"{describe(node)} is told at {inside.x},{inside.y} in its window, at {at.x},{at.y} on the "
                          f"screen, and the window at {box.x},{box.y}")
        if role(node) not in BUTTONS:
            continue
        x, y = inside.x + at.width // 2, inside.y + at.height // 2
        on_screen = place.getAccessibleAtPoint(at.x + at.width // 2, at.y + at.height // 2, pyatspi.DESKTOP_COORDS)
        if id_of(told := place.getAccessibleAtPoint(x, y, pyatspi.WINDOW_COORDS)) != id_of(on_screen):
            faults.append(f"the node at the middle of {describe(node)}, {x},{y} in the window, is "
                          f"{describe(told) if told is not None else 'none'}, on the screen "
                          f"{describe(on_screen) if on_screen is not None else 'none'}")
        if not node.queryComponent().contains(x, y, pyatspi.WINDOW_COORDS):
            faults.append(f"{describe(node)} is told not to contain its middle, {x},{y} in the window")
    return faults


def places(title, field_name, geometry):
    """The faults of what the tools are told of places in the window, whose client area the window system has at X, Y
    of WIDTH x HEIGHT pixels: the window's own extents are those; the text field of that name, which holds text, is
    where a click at its middle gives it the keys, the node that the window finds there and one that contains that
    point, and from the window's corner where its window has it; a character of it lies in the field, where a click in
    its left puts the caret before it and where the text tells its offset; its whole range spans its characters."""
    import subprocess
    import time
    faults = []
    holder = window(title)
    box = holder.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if (box.x, box.y, box.width, box.height) != tuple(geometry):
        faults.append(f"the window is told at {box.x},{box.y} ({box.width} x {box.height}) where it is at "
                      f"{geometry[0]},{geometry[1]} ({geometry[2]} x {geometry[3]})")
    found = [n for n, _ in walk(title) if role(n) in TEXTS and name(n) == field_name]
    if not found:
        sys.exit(f"FAILED: no text field {field_name} in the window {title}")
    field = found[0]
    place = field.queryComponent()
    at = place.getExtents(pyatspi.DESKTOP_COORDS)
    inside = place.getExtents(pyatspi.WINDOW_COORDS)
    if (inside.x, inside.y) != (at.x - box.x, at.y - box.y):
        faults.append(f"the field is told at {inside.x},{inside.y} in its window, at {at.x},{at.y} on the screen, and "
                      f"the window at {box.x},{box.y}")
    x, y = at.x + at.width // 2, at.y + at.height // 2
    if id_of(told := holder.queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)) != id_of(field):
        faults.append(f"the node at the middle of the field, {x},{y}, is not the field but "
                      f"{describe(told) if told is not None else 'none'}")
    if not place.contains(x, y, pyatspi.DESKTOP_COORDS) or place.contains(at.x + at.width + 1, y,
                                                                         pyatspi.DESKTOP_COORDS):
        faults.append(f"the field, at {at.x},{at.y} ({at.width} x {at.height}), is told not to contain its middle or "
                      f"to contain what lies beside it")
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
    until("a click at the middle of the field gives it the keys",
          lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    text = field.queryText()
    count = text.characterCount
    if count < 3:
        sys.exit(f"FAILED: the field {field_name} holds too little text to be asked: {count} characters")
    offset = count // 2
    char = Box(*text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS))
    if not (at.x <= char.x and char.x + char.width <= at.x + at.width and at.y <= char.y and
            char.y + char.height <= at.y + at.height):
        faults.append(f"the character at {offset} is told at {char.x},{char.y} ({char.width} x {char.height}), outside "
                      f"its field at {at.x},{at.y} ({at.width} x {at.height})")
    edge, middle_y = char.x + max(1, char.width // 4), char.y + char.height // 2
    if (told := text.getOffsetAtPoint(edge, middle_y, pyatspi.DESKTOP_COORDS)) != offset:
        faults.append(f"the text tells the offset {told} at {edge},{middle_y}, where it tells the character at {offset}")
    subprocess.run(["xdotool", "mousemove", str(edge), str(middle_y), "click", "1"], check=True)
    time.sleep(0.5)
    if text.caretOffset != offset:
        faults.append(f"a click at {edge},{middle_y}, in the left of the character at {offset}, puts the caret at "
                      f"{text.caretOffset}")
    first, last = Box(*text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)), \
        Box(*text.getCharacterExtents(count - 1, pyatspi.DESKTOP_COORDS))
    whole = Box(*text.getRangeExtents(0, count - 1, pyatspi.DESKTOP_COORDS))
    if (whole.x, whole.x + whole.width) != (first.x, last.x + last.width):
        faults.append(f"the whole text is told from {whole.x} to {whole.x + whole.width}, its characters from "
                      f"{first.x} to {last.x + last.width}")
    return faults

def fields(stream):
    """The fields that come on the stream, each ended by a NUL, as bytes; none once it has ended."""
    field = bytearray()
    while True:
        byte = stream.read(1)
        if not byte:
            return
        if byte == b"\0":
            yield bytes(field)
            field.clear()
        else:
            field += byte


def run_apart(args, output, errors):
    """Runs the command in a process of its own, with its output and errors in those files, as it runs when started
    anew: it ends as the command ends, by its exit status. Its exit status, once it has ended."""
    import os
    child = os.fork()
    if child:
        return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])
    code = 1
    try:
        for fd, path in ((1, output), (2, errors)):
            file = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            os.dup2(file, fd)
            os.close(file)
        sys.argv = [sys.argv[0]] + args
        main(args)
        code = 0
    except SystemExit as end:
        if end.code is None or isinstance(end.code, int):
            code = end.code or 0
        else:
            print(end.code, file=sys.stderr)
    except BaseException:
        import traceback
        traceback.print_exc()
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
        os._exit(code)


def serve(requests, answers):
    """Runs each command that comes on the pipe of requests in a process of its own, forked from this one, in which
    the bindings of the bus, which take the most of a short command's time to load, are loaded already; the child
    connects to the bus itself, so that each command begins as it would in a process started anew. A request is a set
    of NUL-ended fields: their number, the file for the command's output and the one for its errors, then its
    arguments. The command's exit status comes back as a line on the pipe of answers. One request is served at a time;
    the server ends as the pipe of requests does."""
    # What the commands import on their own, loaded once here as well.
    import os  # noqa: F401
    import subprocess  # noqa: F401
    import threading  # noqa: F401
    import time  # noqa: F401
    from gi.repository import GLib  # noqa: F401
    with open(requests, "rb") as incoming, open(answers, "w") as outgoing:
        given = fields(incoming)
        for number in given:
            request = [next(given).decode() for _ in range(int(number))]
            status = run_apart(request[2:], request[0], request[1])
            outgoing.write(f"{status}\n")
            outgoing.flush()


# The bus library gives up on a question after 0.8 s by default. A loaded machine may keep the program from answering
# that soon, as it loads a window it opens: the walk reads what the program tells, not how soon; a question that is
# never answered still fails, after 10 s.
QUESTION_MILLISECONDS, STARTUP_MILLISECONDS = 10_000, 15_000


def main(args):
    pyatspi.setTimeout(QUESTION_MILLISECONDS, STARTUP_MILLISECONDS)
    command = args[0]
    if command == "serve":
        serve(args[1], args[2])
        return
    if command == "count":
        table = {title: count(title) for title in args[1:]}
        keys = list(next(iter(table.values())))
        print(f"{'window':30}" + "".join(f"{k:>12.12}" for k in keys))
        for title, row in table.items():
            print(f"{title:30.30}" + "".join(f"{row[k]:>12}" for k in keys))
    elif command == "check":
        title, checks = args[1], args[2:]
        all_nodes = walk(title)
        faults = [fault for c in checks for fault in CHECKS[c](all_nodes)]
        if faults:
            shown = "\n  ".join(sorted(set(faults))[:40])
            sys.exit(f"FAILED: in the window {title} the assistive tools read {len(faults)} faults:\n  {shown}")
    elif command == "pages":
        faults = pages(args[1])
        if faults:
            shown = "\n  ".join(sorted(set(faults))[:60])
            sys.exit(f"FAILED: on the pages of the window {args[1]} the assistive tools read {len(faults)} faults:\n  "
                     f"{shown}")
    elif command == "press":
        title, wanted = args[1], args[2]

        def buttons():
            pressable = BUTTONS | ITEMS | MENU_ITEMS | {pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_CHECK_BOX}
            return [n for n, _ in walk(title) if role(n) in pressable and name(n) == wanted]
        found = buttons()
        if not found:
            sys.exit(f"FAILED: the window {title} has no button '{wanted}' for the assistive tools")
        # The tools' press comes beside the keys and clicks sent before it, which the program may not have had yet: a
        # button that they enable, as the view's while an edit that an Escape ends is still on, ignores a press until
        # then. The window is walked again only while the button is not enabled.
        def usable(node):
            try:
                return node.getState().contains(pyatspi.STATE_ENABLED)
            except Exception:
                return False

        def enabled():
            if not found or not usable(found[0]):
                found[:] = buttons()
            return bool(found) and usable(found[0])
        if not wait_until(enabled, seconds=20):
            at = focused()
            sys.exit(f"FAILED: the button '{wanted}' of the window {title} stays disabled; the focus is at "
                     f"{describe(at) + ' in ' + chain(at) if at is not None else 'nothing'}, and the windows are "
                     f"{[w.name for w in application() if w is not None]}")
        found[0].queryAction().doAction(0)
    elif command == "folder":
        new_folder(args[1], args[2])
    elif command == "folder-window":
        faults = folder_window(args[1], *args[2:3])
        if faults:
            sys.exit(f"FAILED: in the folder window the assistive tools read {len(faults)} faults:\n  " +
                     "\n  ".join(sorted(set(faults))))
    elif command == "opens":
        opens()
    elif command == "across":
        across(args[1], args[2])
    elif command == "divider":
        divider(args[1], args[2])
    elif command == "click":
        click_at(*middle(shown_node(*args[1:4])), *args[4:6])
    elif command == "reach":
        reach(*args[1:4])
    elif command == "shows":
        shown_node(*args[1:4])
    elif command == "cell":
        click_cell(args[1], args[2], int(args[3]))
    elif command == "checked":
        checked(args[1], args[2])
    elif command == "browse":
        browse(args[1])
    elif command == "toggle":
        toggle(args[1], args[2])
    elif command == "places":
        faults = places(args[1], args[2], [int(a) for a in args[3:7]])
        if faults:
            sys.exit("FAILED: " + "\n  ".join(faults))
    elif command == "window-places":
        faults = window_places(args[1], [int(a) for a in args[2:6]])
        if faults:
            sys.exit("FAILED: " + "\n  ".join(faults))
    elif command == "buttons-in-reach":
        faults = buttons_out_of_reach(args[1], int(args[2]), int(args[3]))
        if faults:
            sys.exit(f"FAILED: in the window {args[1]}:\n  " + "\n  ".join(faults))
    elif command == "stops":
        lines, faults = [], 0
        for node in stops(args[1], int(args[2]) if len(args) > 2 else None):
            fault = stop_fault(node)
            faults += fault is not None
            where = ""
            if node is not None:
                box = extents(node)
                where = f"{describe(node)} at {box.x},{box.y} ({box.width} x {box.height}) in {chain(node)}"
            lines.append(f"{where}{'  <- ' + fault if fault else ''}")
        print(f"{args[1]}:\n  " + "\n  ".join(lines))
        if faults:
            sys.exit(f"FAILED: {faults} of the stops of {args[1]} cannot be told by ear")
    elif command in ("menus", "context-menu"):
        faults = menu_bar_faults(args[1]) if command == "menus" else context_menu_faults(args[1:])
        if faults:
            sys.exit(f"FAILED: the assistive tools read {len(faults)} faults in the menus:\n  " +
                     "\n  ".join(sorted(set(faults))))
    elif command == "hits":
        faults = hits(args[1], args[2:])
        if faults:
            sys.exit("FAILED: " + "\n  ".join(faults))
    elif command == "menus-told":
        menus_told(args[1], args[2])
    elif command == "chooses-open":
        chooses_open()
    elif command == "leaves":
        leaves(args[1], args[2])
    elif command == "erases":
        erases()
    elif command == "chooses":
        chooses(args[1])
    elif command == "level":
        level(*args[1:4])
    elif command == "selects":
        selects(args[1], int(args[2]) if len(args) > 2 else 0)
    elif command == "described":
        described(args[1], args[2])
    elif command == "switched":
        switched(*args[1:4])
    elif command == "focused-stop":
        # Where the focus is can be told by ear, and is the stop of that name if one is given.
        node = focused()
        fault = stop_fault(node) or (f"the focus is at {describe(node)}, not at '{args[1]}'"
                                     if len(args) > 1 and name(node) != args[1] else None)
        if fault:
            sys.exit(f"FAILED: {fault}")
    elif command == "node-described":
        node = shown_node(*args[1:4])
        if not re.fullmatch(args[4], (node.description or "").strip()):
            sys.exit(f"FAILED: {describe(node)} in the window {args[1]} is described as '{node.description}', not as "
                     f"'{args[4]}'")
    elif command == "round":
        found = stops(args[1])
        print(f"{args[1]} round: {[describe(n) if n is not None else None for n in found]}")
        wrong = [describe(n) for n in found if n is not None and n.getRoleName() == args[2]]
        if wrong:
            sys.exit(f"FAILED: the round of {args[1]} stops at {wrong}")
    elif command == "folder-parent":
        folder_parent(args[1], args[2])
    elif command == "announced":
        announced(args[1], args[2:])
    elif command == "announced-settled":
        # Without keys it listens while the program starts, which takes longer.
        announced(args[1], args[2:], seconds=20 if args[2:] else 60, settled=True)
    elif command == "follow":
        follow(args[1], args[2])
    elif command == "pieces":
        pieces(*args[1:2])
    elif command == "whole":
        whole()
    elif command == "holds-text":
        # The text that has the focus has taken the keys typed into it, which the tools' next press may overtake.
        node = focused()
        found = node.queryText().getText(0, -1) if node is not None and role(node) == pyatspi.ROLE_TEXT else None
        if found is None or args[1] not in found:
            sys.exit(f"FAILED: the focus is at {describe(node) if node is not None else 'nothing'}, which does not "
                     f"hold '{args[1]}'")
    elif command == "key":
        keys_taken(args[1:])
    elif command == "answered":
        # Two questions in turn, the second asked once the first is answered, once the keys typed last have reached
        # the program: it has dealt with them and with what it was asked before, as a press of the tools that it
        # carries out once it has answered it.
        import time
        time.sleep(KeysHandled.REACH_SECONDS)
        ask_the_program()
        ask_the_program()
    elif command == "focus-in":
        focus_in(args[1])
    elif command == "focus":
        node = focused()
        print(f"{name(node)}, {node.getRoleName()}, {value(node)}" if node is not None else "(no focus)")


if __name__ == "__main__":
    main(sys.argv[1:])
