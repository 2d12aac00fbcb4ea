"""Reads an export of the game list with Python's own readers and prints it as JSON:
{"header": [column names], "rows": [[cell texts]]}. Exit status 3 when a reader module is missing."""
import json
import sys

kind, path = sys.argv[1], sys.argv[2]


def read_csv():
    import csv
    with open(path, newline='', encoding='utf-8') as source:
        lines = list(csv.reader(source, delimiter=sys.argv[3]))
    return lines[0], lines[1:]


def read_dbf():
    try:
        import dbfread
    except ImportError:
        sys.exit(3)
    table = dbfread.DBF(path, encoding="cp437", char_decode_errors='strict')
    rows = [['' if value is None else str(value) for value in record.values()] for record in table]
    return list(table.field_names), rows


def read_html():
    from html.parser import HTMLParser

    class Cells(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.rows, self.cell, self.title = [], None, None
            self.in_title = False

        def handle_starttag(self, tag, attrs):
            if tag == 'tr':
                self.rows.append([])
            elif tag == 'td':
                self.cell = ''
            elif tag == 'title':
                self.in_title, self.title = True, ''

        def handle_endtag(self, tag):
            if tag == 'td':
                self.rows[-1].append(self.cell)
                self.cell = None
            elif tag == 'title':
                self.in_title = False

        def handle_data(self, data):
            if self.cell is not None:
                self.cell += data
            elif self.in_title:
                self.title += data

    parser = Cells()
    with open(path, encoding='utf-8') as source:
        parser.feed(source.read())
    parser.close()
    return parser.rows[0], parser.rows[1:]


def read_xml():
    import xml.etree.ElementTree as tree
    root = tree.parse(path).getroot()
    records = [record for record in root if record.tag == 'record']
    header = [cell.tag for cell in records[0]] if records else []
    rows = [[cell.text or '' for cell in record] for record in records]
    return header, rows


header, rows = {'csv': read_csv, 'dbf': read_dbf, 'html': read_html, 'xml': read_xml}[kind]()
json.dump({'header': header, 'rows': rows}, sys.stdout, ensure_ascii=False)
