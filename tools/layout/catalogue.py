"""What the program expects of a layout: its screens, and the stored settings of each kind of field."""

import json
import uuid
from dataclasses import dataclass, field
from itertools import combinations_with_replacement

# Fixed, so that every build gives the same file. A database takes a later date as a change of its layout.
TIMESTAMP = "2024-01-01 00:00:00"
_GUID_NAMESPACE = uuid.UUID("b3a1f6de-52c7-4e09-8d14-7f0c9a6e2b35")


def guid_for(name):
    return str(uuid.uuid5(_GUID_NAMESPACE, name)).upper()


@dataclass(frozen=True)
class Module:
    word: str
    code: str
    table: str
    page: int

    window = "WindowMain"
    root = "imDataBox1"

    @property
    def list_box(self):
        return "Listbox" + self.table.capitalize()


@dataclass(frozen=True)
class Link:
    first: Module
    second: Module
    page: int

    window = "WindowLink"
    root = "WindowLink"

    @property
    def table(self):
        return f"link_{self.first.code}_{self.second.code}"

    @property
    def word(self):
        return self.table

    @property
    def code(self):
        """The link window finds the fields of a page by the page number in their names."""
        return f"lnk_p{self.page:02}"

    @property
    def id_columns(self):
        if self.first == self.second:
            return [f"id_{self.first.code}_from", f"id_{self.first.code}_to"]
        return [f"id_{self.first.code}", f"id_{self.second.code}"]


MODULES = [
    Module("address", "adr", "addresses", 3),
    Module("event", "evt", "events", 4),
    Module("info", "inf", "infos", 5),
    Module("item", "itm", "items", 7),
    Module("finance", "fin", "finances", 9),
    Module("location", "loc", "locations", 11),
]
LINKS = [Link(*pair, page) for page, pair in enumerate(combinations_with_replacement(MODULES, 2))]
SCREENS = {screen.word: screen for screen in MODULES + LINKS}


@dataclass(frozen=True)
class Kind:
    prefix: str
    control_type: str
    column_type: str = ""
    settings: dict = field(default_factory=dict)
    width: int | None = None
    height: int = 22
    has_label: bool = True


_NUMBER = {"SortType": "number", "LeftAlign": 2}
_PICTURE = {"HelpTag": "Drop a picture. While editing, drag it into place and zoom with the wheel."}
_FILE_COLUMNS = ["GUID", "Name", "Size", "Modified", "By"]
_FILE_BOX = {
    "FieldNames": "*".join(_FILE_COLUMNS),
    "DefaultValue": "\t".join(_FILE_COLUMNS),
    "Value1": len(_FILE_COLUMNS),
    "Text1": "0,*,80,140,100",  # column widths
    # The size stands on the right and is sorted as a number.
    "Text2": json.dumps({"Columns": {"Column2": {"Caption": "Size", "ColumnAlignment": 3, "ColumnBehavior": 2}}}),
    "Value2": 1,  # several rows can be selected
    "Value3": 2,  # dotted lines between the columns
    "Bool1": 1,  # resizable columns
    "Bool2": 1,  # header
    "Bool3": 1,  # border
    "AutoComplete": 1,  # scroll bars only when needed
    "ReadOnly": 1,
    "HelpTag": "Drop files here while editing",
}

KINDS = {
    "text": Kind("imTF_", "text", "text"),
    "textarea": Kind("imTA_", "textarea", "text", height=44),
    "integer": Kind("imTF_", "text", "integer", _NUMBER | {"NumberField": 1}),
    # A "number" control is checked as a number when it is stored. NumberField would refuse the minus sign.
    "decimal": Kind("imTF_", "number", "double", _NUMBER),
    "amount": Kind("imTF_", "number", "double", _NUMBER | {"Format": "-#,##0.00"}),
    "timestamp": Kind("imTF_", "text", "timestamp", {"SortType": "date"}),
    # A time of day, "HH:MM"; what is no time is refused when it is stored.
    "time": Kind("imTF_", "text", "time"),
    # Bool2 lets the date stay empty.
    "date": Kind("imDC_", "date", "date", {"SortType": "date", "Bool2": 1}, width=150),
    "combobox": Kind("imCO_", "combobox", "text", {"AutoComplete": 1}),
    "code": Kind("imCO_", "combobox", "integer", {"AutoComplete": 1}),
    "popup": Kind("imPO_", "popup", "text", {"AutoComplete": 1}),
    "checkbox": Kind("imCB_", "checkbox", "boolean", has_label=False),
    "radiobutton": Kind("imRB_", "radiobutton", "boolean", has_label=False),
    "picture": Kind("imCV_", "picture", "blob", _PICTURE, height=120),
    "filebox": Kind("imFB_", "filebox", "text", _FILE_BOX, height=80),
    "button": Kind("imSB_", "scriptbutton", settings={"HasScript": 1, "Bool3": 1}, has_label=False),
    "separator": Kind("imSE_", "separator", settings={"Priority": 0, "UseFocusRing": 0}, height=4, has_label=False),
    "group": Kind("imGB_", "groupbox", settings={"Priority": -90}, has_label=False),
    "panel": Kind("imPanelBox_", "panelbox", settings={"Priority": -100}, has_label=False),
    # The builder adds these two itself. The program writes a link's ids; an editable field would write them twice.
    "label": Kind("imST_", "caption", settings={"LeftAlign": 2, "UseFocusRing": 0}, height=20),
    "id": Kind("imTF_", "text", "integer", _NUMBER | {"Visible": 0, "Editable": 0, "SysRequired": 1, "IsIndexed": 1},
               width=60, has_label=False),
}
