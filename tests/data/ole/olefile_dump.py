#!/usr/bin/env python3
# Lists a compound file as an independent reader sees it: one line per
# stream ("S <path> <size> <crc32>") and one per summary property
# ("P <stream> <id> <value>"). Exit status 2 when olefile is missing.
import sys
import zlib

try:
    import olefile
except ImportError:
    sys.exit(2)

ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=False):
    path = "/".join(entry)
    data = ole.openstream(entry).read()
    print("S %s %d %08x" % (path, len(data), zlib.crc32(data) & 0xFFFFFFFF))
for name in ("\x05SummaryInformation", "\x05DocumentSummaryInformation"):
    if ole.exists(name):
        props = ole.getproperties(name, convert_time=False)
        codepage = props.get(1)
        # 65001 is stored as a signed 16-bit value by some writers (-535).
        encoding = "utf-8" if codepage in (65001, -535) else "cp%d" % codepage if isinstance(codepage, int) and 1250 <= codepage <= 1258 else "latin-1"
        for pid in sorted(props):
            value = props[pid]
            if isinstance(value, bytes):
                value = value.split(b"\0")[0].decode(encoding, "replace")
            print("P %s %d %s" % (name[1:], pid, value))
