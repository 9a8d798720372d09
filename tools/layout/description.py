"""Reads a screen description (see resources/layout/README.md) into a tree of its lines."""

import shlex
from dataclasses import dataclass, field
from pathlib import Path

FLAGS = {"fill", "wide", "search", "linkbox", "indexed", "required", "readonly", "disabled"}
NUMBER_OPTIONS = {"width", "height", "labels", "length"}
TEXT_OPTIONS = {"label", "cue", "help", "items", "script"}

# The arguments of these are taken as they stand, however many there are.
LIST_WORDS = {"screen", "list", "linked"}


class LayoutError(Exception):
    """A mistake in the description; the message says where."""


@dataclass
class Line:
    place: str
    word: str
    arguments: list[str] = field(default_factory=list)
    options: dict = field(default_factory=dict)
    continues_row: bool = False
    children: list["Line"] = field(default_factory=list)

    @property
    def name(self):
        if not self.arguments:
            raise self.error(f"{self.word} needs a name")
        return self.arguments[0]

    @property
    def caption(self):
        return self.arguments[1] if len(self.arguments) > 1 else ""

    def error(self, message):
        return LayoutError(f"{self.place}: {message}")


def read_lines(path: Path) -> list[Line]:
    top = Line(str(path), "")
    parents = [(-1, top)]
    for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        line = _parse_line(text, f"{path}:{number}")
        if line is None:
            continue
        indent = len(text) - len(text.lstrip())
        while parents[-1][0] >= indent:
            parents.pop()
        siblings = parents[-1][1].children
        if line.word == "include":
            siblings += read_lines(path.with_name(line.name + ".part"))
        else:
            siblings.append(line)
            parents.append((indent, line))
    return top.children


def _parse_line(text, place):
    try:
        words = shlex.split(text, comments=True)
    except ValueError as error:
        raise LayoutError(f"{place}: {error}") from None
    continues_row = words[:1] == ["+"]
    if continues_row:
        words.pop(0)
    if not words:
        return None

    line = Line(place, words[0], continues_row=continues_row)
    if line.word in LIST_WORDS:
        line.arguments = words[1:]
        return line
    for word in words[1:]:
        key, equals, value = word.partition("=")
        if word in FLAGS:
            line.options[word] = True
        elif equals and key in NUMBER_OPTIONS and value.isdigit():
            line.options[key] = int(value)
        elif equals and key in TEXT_OPTIONS:
            line.options[key] = value
        elif not equals and len(line.arguments) < 2:
            line.arguments.append(word)
        else:
            raise line.error(f'"{word}" is not understood')
    return line
