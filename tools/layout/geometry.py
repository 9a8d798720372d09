"""Gives the lines of a screen their places, as a form: rows from top to bottom, with the labels in one column."""

from dataclasses import dataclass, replace

from catalogue import KINDS
from description import Line

GAP = 6
COLUMN_GAP = 10
LABEL_WIDTH = 92
CHARACTER_WIDTH = 7  # generous for the 12-pixel caption font


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int


@dataclass(frozen=True)
class Padding:
    top: int  # room for the title or the tab bar
    other: int

    def inside(self, rect):
        """What is left of a container, measured from the container's own corner."""
        return Rect(self.other, self.top, rect.width - 2 * self.other, rect.height - self.top - self.other)


PADDINGS = {"group": Padding(24, 8), "panel": Padding(30, 10)}


@dataclass(frozen=True)
class Context:
    container: Line | None = None
    page: int | None = None  # of the enclosing panel box
    label_width: int = LABEL_WIDTH

    def within(self, line):
        return replace(self, label_width=line.options.get("labels", self.label_width))


@dataclass(frozen=True)
class Placed:
    line: Line
    rect: Rect
    context: Context


def arrange(lines, area, context=Context()):
    """Yields every control as Placed, in tab order."""
    rows = _rows(lines)
    heights = _share(area.height, [_row_height(row) for row in rows], [_fills(row) for row in rows], GAP, lines[0])
    y = area.y
    for row, height in zip(rows, heights):
        arrange_row = _arrange_columns if row[0].word == "column" else _arrange_fields
        yield from arrange_row(row, replace(area, y=y, height=height), context)
        y += height + GAP


def _rows(lines):
    rows = []
    for line in lines:
        if line.word != "column" and line.word not in KINDS:
            raise line.error(f'"{line.word}" is not understood here')
        if rows and (line.continues_row or line.word == rows[-1][0].word == "column"):
            rows[-1].append(line)
        else:
            rows.append([line])
    return rows


def _share(room, sizes, grows, gap, line):
    """Hands what the sizes leave of the room to those that grow."""
    spare = room - sum(sizes) - gap * (len(sizes) - 1)
    if spare < 0:
        raise line.error(f"what starts here needs {-spare} pixels more than there are")
    sizes = list(sizes)
    growing = [index for index, flag in enumerate(grows) if flag]
    for rank, index in enumerate(growing):
        sizes[index] += (spare + rank) // len(growing)
    return sizes


def _fills(row):
    return any("fill" in line.options for line in row)


def _row_height(row):
    return max(_height(line) for line in row)


def _stack_height(line):
    if not line.children:
        raise line.error(f"this {line.word} is empty")
    return sum(_row_height(row) + GAP for row in _rows(line.children)) - GAP


def _height(line):
    if line.word == "column":
        return _stack_height(line)
    if line.word in PADDINGS:
        stacks = line.children if line.word == "panel" else [line]
        return max(map(_stack_height, stacks)) + PADDINGS[line.word].top + PADDINGS[line.word].other
    return line.options.get("height", KINDS[line.word].height)


def _arrange_columns(columns, area, context):
    fixed = [column.options.get("width", 0) for column in columns]
    x = area.x
    for column, width in zip(columns, _share(area.width, fixed, [not w for w in fixed], COLUMN_GAP, columns[0])):
        yield from arrange(column.children, replace(area, x=x, width=width), context.within(column))
        x += width + COLUMN_GAP


def _cells(row, context):
    """The labels and controls of a row, each with its fixed width or 0. None only keeps the label column free."""
    for line in row:
        kind = KINDS[line.word]
        text = line.options.get("label", line.caption if kind.has_label else "")
        label = Line(line.place, "label", [line.name, text]) if text else None
        spans_row = "wide" in line.options or line.word in ("group", "panel", "separator")
        if line is row[0] and not spans_row:
            yield label, context.label_width
        elif label and not spans_row:
            yield label, CHARACTER_WIDTH * len(text) + 2 * GAP
        yield line, line.options.get("width", kind.width or 0)


def _arrange_fields(row, area, context):
    lines, fixed = zip(*_cells(row, context))
    x = area.x
    for line, width in zip(lines, _share(area.width, fixed, [not w for w in fixed], GAP, row[0])):
        if line:
            height = area.height if "fill" in line.options else _height(line)
            # A label is two pixels less high than its field, and their texts are to share a base line.
            rect = Rect(x, area.y + (1 if line.word == "label" else 0), width, height)
            yield Placed(line, rect, context)
            yield from _arrange_inside(line, rect, context)
        x += width + GAP


def _arrange_inside(line, rect, context):
    if line.word not in PADDINGS:
        return
    area = PADDINGS[line.word].inside(rect)
    context = replace(context.within(line), container=line)
    if line.word == "group":
        yield from arrange(line.children, area, context)
    else:
        for index, page in enumerate(line.children):
            yield from arrange(page.children, area, replace(context, page=index))
