"""The independent side of the workbook tests: xlwt makes the template, and xlrd reads what the engine wrote.

    peer.py template FILE           writes the template
    peer.py read FILE EXPRESSION    prints the value of a Python expression over the names defined in read()
"""
import struct
import sys

import xlrd
import xlwt

FORMULA = 0x0006
STRING = 0x0207


def with_results(results):
    """xlwt stores an empty text as every formula's result; a spreadsheet program stores the result that it calculated,
    a number in the formula's record, a text in a record of its own after it. `results` gives them by row and column."""
    plain = xlwt.Cell.FormulaCell.get_biff_data

    def get_biff_data(cell):
        data = plain(cell)
        result = results.get((cell.rowx, cell.colx))
        if isinstance(result, str):
            text = result.encode("latin-1")
            after = struct.pack("<HHHB", STRING, len(text) + 3, len(text), 0) + text
            return data[:10] + struct.pack("<HIH", 0, 0, 0xFFFF) + data[18:] + after
        return data if result is None else data[:10] + struct.pack("<d", result) + data[18:]

    xlwt.Cell.FormulaCell.get_biff_data = get_biff_data


def template(path):
    with_results({(1, 0): 42.0, (1, 1): "Kurs"})
    book = xlwt.Workbook()
    book.set_colour_RGB(63, 1, 2, 3)
    invoice = book.add_sheet("Invoice")
    invoice.write_merge(0, 0, 0, 3, "Rechnung für Kurse", xlwt.easyxf("font: bold on, colour 63"))
    invoice.write_rich_text(1, 0, ["plain ", ("red", xlwt.easyfont("colour red"))])
    invoice.write(2, 0, 0, xlwt.easyxf(num_format_str='0.00 "EUR"'))
    for column, number in enumerate([-7, 2.5, 0.07, 1e100]):
        invoice.write(3, column, number)
    invoice.write(4, 0, xlwt.Formula("A3*2"))
    invoice.write(5, 0, "ж" * 9000 + "end")
    invoice.col(1).width = 5000
    invoice.col(5).set_style(xlwt.easyxf("font: italic on"))
    invoice.row(8).set_style(xlwt.easyxf("font: height 400"))
    invoice.header_str = b"Page header"
    invoice.insert_bitmap_data(bitmap(), 10, 1)
    prices = book.add_sheet("Price list")
    prices.write(0, 0, 42)
    prices.write(0, 1, xlwt.Formula("Invoice!A3+1"))
    prices.write(1, 0, xlwt.Formula("A1"))
    prices.write(1, 1, xlwt.Formula('"Ku"&"rs"'))
    book.save(path)


def bitmap():
    side = 32
    pixels = b"\x20\x90\xf0" * side * side
    header = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + header + pixels


def records_of(book):
    position = book.base
    while position + 4 <= book.base + book.stream_len:
        kind, size = struct.unpack_from("<HH", book.mem, position)
        yield kind, bytes(book.mem[position + 4 : position + 4 + size])
        position += 4 + size


def read(path, expression):
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=True, logfile=sys.stderr)
    sheet = book.sheet_by_index(0)

    def records(kind):
        return [data for each, data in records_of(book) if each == kind]

    def xf(row, column):
        return book.xf_list[sheet.cell_xf_index(row, column)]

    def font(row, column):
        return book.font_list[xf(row, column).font_index]

    def formulas():
        decompile = xlrd.formula.decompile_formula
        kind = xlrd.formula.FMLA_TYPE_CELL
        return [decompile(book, data[22:], len(data) - 22, kind, 0, 0) for data in records(FORMULA)]

    print(eval(expression, {**locals(), "value": sheet.cell_value}), end="")


{"template": template, "read": read}[sys.argv[1]](*sys.argv[2:])
