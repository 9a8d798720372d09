#!/usr/bin/env python3
"""Makes a layout file from its description, byte for byte the same each time."""

import argparse
import sqlite3
import sys
from contextlib import closing
from pathlib import Path

from description import LayoutError
from screens import list_rows, read_screens
from scripts import property_rows, script_rows


def read_tables(folder):
    screens = read_screens(folder / "screens")
    columns, widths = list_rows(screens)
    scripts, menu = script_rows(folder, screens)
    return {
        "screen_fields": [field for screen in screens.values() for field in screen.fields],
        "listcolumns": columns,
        "list_columnwidths": widths,
        "scripts": scripts,
        "scriptmenu": menu,
        "customproperties": property_rows(folder),
    }


def insert(database, table, rows):
    """What a row leaves out is 0 or the empty text, not NULL: the program compares these columns in SQL."""
    columns = database.execute("SELECT name, type FROM pragma_table_info(?) WHERE name <> 'id'", [table])
    blank = {name: "" if column_type.lower() == "text" else 0 for name, column_type in columns}
    for row in rows:
        values = blank | row
        database.execute(f"INSERT INTO {table} ({', '.join(values)}) VALUES ({', '.join('?' * len(values))})",
                         list(values.values()))


def write_file(tables, target):
    unfinished = target.with_name(target.name + ".new")
    unfinished.unlink(missing_ok=True)
    with closing(sqlite3.connect(unfinished)) as database:
        database.executescript(Path(__file__).with_name("schema.sql").read_text(encoding="utf-8"))
        for table, rows in tables.items():
            insert(database, table, rows)
        database.commit()
    unfinished.replace(target)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("description", type=Path, help="a folder like resources/layout")
    parser.add_argument("target", type=Path, help="the .rsd file to write")
    arguments = parser.parse_args()
    try:
        write_file(read_tables(arguments.description), arguments.target)
    except (LayoutError, OSError) as error:
        sys.exit(str(error))


if __name__ == "__main__":
    main()
