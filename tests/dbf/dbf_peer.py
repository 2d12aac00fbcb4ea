"""Reads and writes dBASE tables with the Debian python modules, for the interoperability tests.

  dbf_peer.py read-dbfread TABLE   records as read by dbfread
  dbf_peer.py read-dbf TABLE       records as read by python3-dbf
  dbf_peer.py write-dbf TABLE      writes a dBASE III table with a memo field through python3-dbf

Records are printed one per line, fields separated by "|", with "|", "\\" and line ends escaped.
Values: text as stored without trailing blanks, numbers with "%g", truth values as T/F, dates as
YYYYMMDD, empty values as nothing. Exit status 3 when a module is missing.
"""
import datetime
import sys


def text_of(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, (int, float)) or type(value).__name__ in ("Decimal",):
        return "%.10g" % float(value)
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.strftime("%Y%m%d")
    value = str(value).rstrip(" \0")
    return value.replace("\\", "\\\\").replace("|", "\\|").replace("\r", "\\r").replace("\n", "\\n")


def need(module):
    try:
        return __import__(module)
    except ImportError:
        print("module %s is missing" % module, file=sys.stderr)
        sys.exit(3)


def read_dbfread(path):
    dbfread = need("dbfread")
    for record in dbfread.DBF(path, encoding="cp437", char_decode_errors="strict"):
        print("|".join(text_of(value) for value in record.values()))


def read_dbf(path):
    dbf = need("dbf")
    table = dbf.Table(path, codepage="cp437")
    table.open(dbf.READ_ONLY)
    for record in table:
        values = []
        for name in table.field_names:
            value = record[name]
            if isinstance(value, dbf.Date):
                value = value._date if value else None
            elif type(value).__name__ == "Logical":
                value = None if value is dbf.Unknown else bool(value)
            values.append(text_of(value))
        print("|".join(values))
    table.close()


MEMO = "A memo that runs over more than one block. " * 20


def write_dbf(path):
    dbf = need("dbf")
    table = dbf.Table(path, "NAME C(20); COUNT N(6,0); PRICE N(10,2); ACTIVE L; DAY D; NOTE M",
                      dbf_type="db3", codepage="cp437")
    table.open(dbf.READ_WRITE)
    table.append(("Fruitcake", 12, 37.95, True, datetime.date(2024, 2, 29), "Short memo\r\nwith two lines"))
    table.append(("Caf\u00e9", -3, 0.5, False, datetime.date(1999, 12, 31), MEMO))
    table.append(("Blank", 0, 0, None, None, ""))
    table.close()
    read_dbf(path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    {"read-dbfread": read_dbfread, "read-dbf": read_dbf, "write-dbf": write_dbf}[sys.argv[1]](sys.argv[2])
