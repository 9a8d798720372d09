"""Turns the screen descriptions into the rows of screen_fields, listcolumns and list_columnwidths."""

from dataclasses import dataclass

from catalogue import KINDS, LINKS, MODULES, SCREENS, TIMESTAMP, Link, Module, guid_for
from description import LayoutError, Line, read_lines
from geometry import Rect, arrange

# Within the smallest windows and clear of the rulers. In the main window y counts from the top of the module tabs,
# in the link window from the top of the window.
AREAS = {Module: Rect(16, 36, 758, 388), Link: Rect(16, 76, 468, 386)}

GROUP_PRIORITY_IN_PANEL = -99
INDEXED_TEXT_LENGTH = 255

_DEFAULTS = {
    "Priority": 2, "ListColumnIdx": -1, "SortType": "text", "Visible": 1, "Editable": 1, "UseFocusRing": 1,
    "LastUpdated": TIMESTAMP,
}
_OPTION_COLUMNS = {
    "search": "IsSearchField", "linkbox": "IsShortListText", "indexed": "IsIndexed", "required": "SysRequired", "readonly": "ReadOnly",
    "cue": "CueText", "help": "HelpTag", "length": "Length",
}


@dataclass
class Column:
    field: dict
    width: str


class Screen:
    """One detail screen. `fields` are its rows; `scripts` names the field of each script."""

    def __init__(self, owner: Module | Link, description: Line):
        self.owner = owner
        self.fields = []
        self.scripts = {}

        lines = [line for line in description.children if line.word not in ("list", "linked")]
        if isinstance(owner, Link):
            first, second = owner.id_columns
            lines.append(Line(description.place, "id", [first, first]))
            lines.append(Line(description.place, "id", [second, second], continues_row=True))
        for placed in arrange(lines, AREAS[type(owner)]):
            self._add(placed)

        self.list_columns = self._columns(description, "list")
        self.linked_columns = self._columns(description, "linked")
        for index, column in enumerate(self.list_columns):
            column.field.update(IsListField=1, ListColumnIdx=index)

    def _name(self, line):
        return f"{KINDS[line.word].prefix}{self.owner.code}_{line.name}"

    def _add(self, placed):
        line, rect, context = placed.line, placed.rect, placed.context
        kind = KINDS[line.word]
        row = _DEFAULTS | kind.settings | {
            "GUID": guid_for(self._name(line)),
            "ScreenFieldName": self._name(line),
            "WindowName": self.owner.window,
            "Modul": self.owner.word,
            "ControlType": kind.control_type,
            "Caption": line.caption,
            "ParentName": self._name(context.container) if context.container else self.owner.root,
            "PagePanelIdx": self.owner.page if context.page is None else context.page,
            "TabOrder": len(self.fields) + 1,
            "X": rect.x, "Y": rect.y, "Width": rect.width, "Height": rect.height,
        }
        if kind.column_type:
            row |= {"DBTableName": self.owner.table, "DBFieldName": line.name, "DBFieldType": kind.column_type}
        row |= self._special_settings(line, context) | _option_settings(line.options)
        self.fields.append(row)
        if "script" in line.options:
            self.scripts[line.options["script"]] = row

    def _special_settings(self, line, context):
        if line.word == "code":
            return {"DBTableName": f"code_{self.owner.code}_{line.name.lower()}"}
        if line.word == "panel":
            return {"FieldNames": "*".join(page.name for page in line.children)}
        if line.word == "group" and context.page is not None:
            return {"Priority": GROUP_PRIORITY_IN_PANEL}
        return {}

    def _columns(self, description, word):
        fields = {row["DBFieldName"]: row for row in self.fields if "DBFieldName" in row}
        columns = []
        for line in (line for line in description.children if line.word == word):
            for argument in line.arguments:
                name, _, width = argument.partition("=")
                if name not in fields or not width:
                    raise line.error(f'"{argument}" is no field of this screen with a width')
                columns.append(Column(fields[name], width))
        return columns


def _option_settings(options):
    settings = {"Length": INDEXED_TEXT_LENGTH} if "indexed" in options else {}
    settings |= {column: options[option] for option, column in _OPTION_COLUMNS.items() if option in options}
    if "disabled" in options:
        settings |= {"Editable": 0, "ReadOnly": 1}
    if "items" in options:
        settings["Text1"] = "\n".join(["", *options["items"].split("|")])
    if "script" in options:
        settings["HasScript"] = 1
    return settings


def read_screens(folder):
    """All screens by their module or link, in the program's order."""
    descriptions = {}
    for path in sorted(folder.glob("*.screen")):
        for line in read_lines(path):
            for word in line.arguments:
                if line.word != "screen" or word not in SCREENS or word in descriptions:
                    raise line.error(f'"{line.word} {word}" is no screen, or it is described twice')
                descriptions[word] = line
    if missing := [word for word in SCREENS if word not in descriptions]:
        raise LayoutError(f"{folder}: no screen for {', '.join(missing)}")
    return {owner: Screen(owner, descriptions[word]) for word, owner in SCREENS.items()}


def list_rows(screens):
    """The rows of listcolumns and of list_columnwidths, for the modules' lists and every list of linked records.

    A module's list names no columns of its own: it shows the fields marked as list fields in the order of their
    ListColumnIdx, so that the layout editor orders it, until the user chooses columns for it. Its widths are given."""
    column_rows, width_rows = [], []

    def add_list(listed, columns, link=None, source=None):
        for index, (column, is_link, alias) in enumerate(columns if link else []):
            copied = ("GUID", "Modul", "DBTableName", "DBFieldName", "DBFieldType", "Caption", "ControlType")
            column_rows.append({name: column.field[name] for name in copied} | {
                "ListBoxName": listed.list_box, "LinkTableName": link.table,
                "ColIndex": index, "IsLink": is_link, "TableAlias": alias,
            })
        width_rows.append({
            "ListBoxName": listed.list_box, "LinkTable": (link or listed).table,
            "ModulLinkFrom": source.word if link else "", "ModulLinkTo": listed.word if link else "",
            "ColumnWidths": ",".join(column.width for column, _, _ in columns),
        })

    for module in MODULES:
        add_list(module, [(column, "", module.code) for column in screens[module].list_columns])
    for link in LINKS:
        for source, listed in dict.fromkeys([(link.first, link.second), (link.second, link.first)]):
            columns = [(column, "To", listed.code) for column in screens[listed].linked_columns]
            columns += [(column, "", "lnk") for column in screens[link].linked_columns]
            add_list(listed, columns, link, source)
    return column_rows, width_rows
