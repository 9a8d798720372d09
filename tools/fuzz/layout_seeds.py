#!/usr/bin/env python3
"""Writes small layout files into a folder, as seeds of the fuzz target fuzz-layout: parts of the default layout, made
by its own writer, with small pages so that a mutation lands in a row more often than in the file's frame."""

import argparse
import sqlite3
import sys
from contextlib import closing
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "layout"))

from build_layout import read_tables, write_file  # noqa: E402

STORED = {"FileCreated": "2026-01-02 03:04:05", "FileModified": "2026-01-02 03:04:05",
          "DateUpdated": "2026-01-02 03:04:05", "DateCreated": "2026-01-02 03:04:05", "Description": "seed"}


def part_of(tables, fields, others):
    """The first `fields` screen fields and the first `others` rows of each other table, scripts cut short."""
    part = {"screen_fields": tables["screen_fields"][:fields]}
    for name, rows in tables.items():
        if name != "screen_fields":
            part[name] = [dict(row) for row in rows[:others]]
    for script in part.get("scripts", []):
        script["ScriptCode"] = script["ScriptCode"][:160]
    return part


def with_stored_files(tables):
    return tables | {
        "templates": [STORED | {"GUID": "T1", "DotName": "Letter.rtf", "DotFile": b"{\\rtf1 Dear \\b Anna\\b0}"}],
        "applescripts": [STORED | {"GUID": "A1", "ScriptName": "Mail.scpt", "ScriptFile": b"tell app"}],
    }


def shrink(path):
    with closing(sqlite3.connect(path)) as database:
        database.execute("PRAGMA page_size = 512")
        database.execute("VACUUM")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder", type=Path, help="where the seeds go")
    arguments = parser.parse_args()
    arguments.folder.mkdir(parents=True, exist_ok=True)
    tables = read_tables(ROOT / "resources" / "layout")
    seeds = {
        "one_field.rsd": part_of(tables, 1, 0),
        "few_of_each.rsd": part_of(tables, 4, 2),
        "stored_files.rsd": with_stored_files(part_of(tables, 2, 1)),
    }
    for name, part in seeds.items():
        target = arguments.folder / name
        write_file(part, target)
        shrink(target)
        print(f"{target}: {target.stat().st_size} bytes")


if __name__ == "__main__":
    main()
