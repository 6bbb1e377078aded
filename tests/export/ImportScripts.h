#pragma once
// The Python scripts of the import tests: files written and read by Python's own modules.

namespace {

// argv: file, separator. Prints the records Python's csv module reads.
const char *csvReader = R"py(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))
)py";

// argv: file. Writes awkward records with Python's csv module.
const char *csvWriter = R"py(
import csv, json, sys
rows = [["id", "name", "note", "amount", "day"],
        ["1", "plain", "", "3,5", "2024-02-29"],
        ["2", "comma, inside", "line\nbreak", "-12.75", ""],
        ["3", 'say "hi"', "crlf\r\nend", "1e3", "2024-01-01 10:20:30"],
        ["4", "Grüße, 東京", '""', "007", "x"],
        ["5", "  blanks  ", "tab\there", "", "1999-12-31"]]
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    csv.writer(f, lineterminator="\r\n").writerows(rows)
print(json.dumps(rows))
)py";

// argv: file. A workbook written by openpyxl: a header row, numbers, texts, a date, an empty
// cell, then a row whose first cell is empty (a NULL, not the end of the rows).
const char *workbookWriter = R"py(
import datetime, json, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["id", "name", "amount", "day"])
ws.append([1, "pen", 2.5, datetime.date(2024, 2, 29)])
ws.append([2, "it's", None, datetime.date(1999, 12, 31)])
ws.append([3, "Grüße", -7, None])
ws.append([None, "no id", 1, None])
wb.save(sys.argv[1])
print(json.dumps({"ok": True}))
)py";

} // namespace
