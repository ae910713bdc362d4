#!/usr/bin/env python3
"""Makes the zip fixtures of the zip container tests (run in this folder).

The archives are committed; this script records how they were made. It needs
the Info-ZIP `zip` command for the archives of another tool.
"""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
WHEN = (2020, 5, 17, 12, 30, 0)
TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 20


def info(name, method=zipfile.ZIP_DEFLATED):
    zi = zipfile.ZipInfo(name, WHEN)
    zi.compress_type = method
    zi.external_attr = 0o644 << 16
    return zi


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def build(entries, comment=b""):
    """entries: (name, data, method) triples; returns the archive bytes."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, method in entries:
            z.writestr(info(name, method), data)
        z.comment = comment
    return bytearray(buf.getvalue())


def central_records(data):
    """Offsets of the central-directory records, in order."""
    end = data.rfind(b"PK\x05\x06")
    count, = struct.unpack_from("<H", data, end + 10)
    pos, = struct.unpack_from("<I", data, end + 16)
    out = []
    for _ in range(count):
        out.append(pos)
        n, e, c = struct.unpack_from("<HHH", data, pos + 28)
        pos += 46 + n + e + c
    return out


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def other_tool_archives():
    # Stored and deflated entries, a folder, extra fields and an archive
    # comment, from the Info-ZIP command.
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "sub"))
        files = {"stored.txt": b"stored bytes\n", "deflated.txt": TEXT, "sub/inner.xml": b"<a>" + TEXT + b"</a>"}
        for name, data in files.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        for name in list(files) + ["sub"]:
            os.utime(os.path.join(tmp, name), (1589718600, 1589718600))
        target = os.path.join(tmp, "tools.zip")
        subprocess.run(["zip", "-q", "-0", target, "stored.txt"], cwd=tmp, check=True)
        subprocess.run(["zip", "-q", "-9", target, "deflated.txt", "sub/", "sub/inner.xml"], cwd=tmp, check=True)
        subprocess.run(["zip", "-q", "-z", target], cwd=tmp, input=b"An archive comment.\n", check=True)
        shutil.copy(target, os.path.join(HERE, "tools.zip"))
        # Streamed through a pipe, so the sizes follow the data in a
        # descriptor; the entry is named "-".
        zipper = subprocess.Popen(["zip", "-q", "-fz-", "-", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        out, _ = zipper.communicate(TEXT)
        write("descriptor.zip", out)


def names_archive():
    # "résumé.txt" as UTF-8 with flag bit 11; "café.txt" in code page 437
    # without the flag (written under a stand-in name, then patched).
    data = build([("r\u00e9sum\u00e9.txt", b"utf-8 name\n", zipfile.ZIP_STORED),
                  ("cafX.txt", b"oem name\n", zipfile.ZIP_STORED)])
    data = data.replace(b"cafX.txt", "caf\u00e9.txt".encode("cp437"))
    write("names.zip", data)


def streamed_archive():
    # Python's writer on a stream it cannot seek: data descriptors (flag
    # bit 3), zero sizes in the local headers.
    sink = Unseekable()
    with zipfile.ZipFile(sink, "w") as z:
        with z.open(info("streamed.txt"), "w") as f:
            f.write(TEXT)
        with z.open(info("empty.txt"), "w") as f:
            pass
    write("streamed.zip", sink.data)


def damaged_archives():
    three = [("one.txt", b"first\n", zipfile.ZIP_STORED),
             ("two.txt", TEXT, zipfile.ZIP_DEFLATED),
             ("three.txt", b"third\n", zipfile.ZIP_STORED)]
    base = build(three)
    records = central_records(base)
    end = base.rfind(b"PK\x05\x06")

    # The end record claims three entries, but the directory stops after two.
    cut = bytearray(base[:records[2]]) + base[end:]
    struct.pack_into("<I", cut, records[2] + 12, records[2] - records[0])
    write("truncated_directory.zip", cut)

    # The second entry's compressed size runs past the end of the file.
    past = bytearray(base)
    struct.pack_into("<I", past, records[1] + 20, 0x7FFFFFF0)
    write("size_past_end.zip", past)

    # The third entry's local header offset points at the first entry.
    overlap = bytearray(base)
    struct.pack_into("<I", overlap, records[2] + 42, 0)
    write("overlapping.zip", overlap)

    # The third entry is marked encrypted.
    encrypted = bytearray(base)
    flags, = struct.unpack_from("<H", encrypted, records[2] + 8)
    struct.pack_into("<H", encrypted, records[2] + 8, flags | 1)
    write("encrypted_third.zip", encrypted)

    # A stored entry whose data no longer matches its CRC, and a deflated
    # entry that claims fewer bytes than its stream holds.
    bad = build([("bad_crc.txt", b"checked data\n", zipfile.ZIP_STORED),
                 ("short.txt", TEXT, zipfile.ZIP_DEFLATED)])
    at = bad.find(b"checked data")
    bad[at] = ord("C")
    records = central_records(bad)
    struct.pack_into("<I", bad, records[1] + 24, 100)
    write("bad_data.zip", bad)


def evil_archive():
    names = ["../evil.txt", "/abs.txt", "C:/drive.txt", "a/../../up.txt", "..\\back.txt", "good.txt", "dir/"]
    write("evil.zip", build([(n, b"x\n", zipfile.ZIP_STORED) for n in names]))


if __name__ == "__main__":
    other_tool_archives()
    names_archive()
    streamed_archive()
    damaged_archives()
    evil_archive()
