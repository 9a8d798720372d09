"""The rows of scripts, scriptmenu and customproperties."""

from configparser import ConfigParser

from catalogue import SCREENS, TIMESTAMP, Module, guid_for
from description import LayoutError

USER_PERMISSION = 2
_STAMPS = {"DateCreated": TIMESTAMP, "DateUpdated": TIMESTAMP, "LastEditedBy": "system"}


def _read_ini(path):
    parser = ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read_string(path.read_text(encoding="utf-8"), str(path))
    return parser


def script_rows(folder, screens):
    """The rows of scripts and of scriptmenu."""
    fields = {name: field for screen in screens.values() for name, field in screen.scripts.items()}
    index = _read_ini(folder / "scripts.ini")
    if unknown := sorted(fields.keys() - index.sections()):
        raise LayoutError(f"{folder / 'scripts.ini'}: no section for {', '.join(unknown)}")
    scripts, menu = [], []
    for name in index.sections():
        entry = index[name]
        source = (folder / "scripts" / f"{name}.bas").read_text(encoding="utf-8")
        script = _STAMPS | {
            "GUID": entry.get("guid", guid_for(name)),
            "ScriptName": entry["name"],
            "Description": entry["description"],
            "ScriptCode": source.replace("\n", "\r"),
            "WindowName": Module.window,
        } | _owner(entry, fields.get(name))
        scripts.append(script)
        if "menu" in entry:
            menu.append(_menu_row(entry, script["GUID"], len(menu)))
    return scripts, menu


def _owner(entry, field):
    if field:
        copied = {name: field[name] for name in ("GUID", "WindowName", "ControlType")}
        return copied | {"ControlName": field["ScreenFieldName"]}
    if "event" in entry:
        return {"ControlName": entry["event"], "ControlType": entry["event"].lower()}
    if "menu" in entry:
        # The export of one module's layout picks its scripts by the table's name in ControlName.
        return {"ControlName": f"{SCREENS[entry['module']].table}_{entry.name}", "ControlType": "scriptmenuitem"}
    return {"ControlName": entry.name, "ControlType": "none"}


def _menu_row(entry, guid, position):
    module = SCREENS[entry["module"]]
    return {
        "GUID": guid, "MenuName": entry["name"], "Description": entry["description"], "BoxName": entry["menu"],
        "Modul": module.word, "TableName": module.table, "ListBoxName": module.list_box,
        "MenuIndex": position, "PermissionLevel": USER_PERMISSION,
    }


def property_rows(folder):
    return [
        _STAMPS | {"GUID": guid_for(name), "PropertyName": name, "PropertyType": "Text", "PropertyDescription": text}
        for name, text in _read_ini(folder / "properties.ini")["properties"].items()
    ]
