"""Reads and writes the chooser's configuration file for tests."""
import struct


def _text(data, pos):
    _, size = struct.unpack_from("<HH", data, pos)
    raw = data[pos + 4:pos + 4 + size]
    return raw.split(b"\0")[0].decode("utf-8"), pos + 4 + size


def read(path):
    """{"programs": [(name, path)], "types": {key: (default, [indexes])}} in file order."""
    data = open(path, "rb").read()
    pos = 1
    (count,) = struct.unpack_from("<H", data, pos)
    pos += 2
    programs = []
    for _ in range(count):
        assert data[pos] == 10
        name, pos = _text(data, pos + 1)
        program, pos = _text(data, pos)
        programs.append((name, program))
    (count,) = struct.unpack_from("<H", data, pos)
    pos += 2
    types = {}
    for _ in range(count):
        assert data[pos] == 20
        key, pos = _text(data, pos + 1)
        default, n = struct.unpack_from("<iH", data, pos)
        pos += 6
        types[key] = (default, list(struct.unpack_from("<%dH" % n, data, pos)))
        pos += 2 * n
    assert pos == len(data)
    return {"programs": programs, "types": types}


def _put_text(text):
    raw = text.encode("utf-8")
    return struct.pack("<HH", len(text.encode("utf-16-le")) // 2 + 1, len(raw) + 1) + raw + b"\0"


def write(path, programs, types):
    """programs: [(name, path)]; types: [(key, default, [indexes])]."""
    out = b"\x01" + struct.pack("<H", len(programs))
    for name, program in programs:
        out += b"\x0a" + _put_text(name) + _put_text(program)
    out += struct.pack("<H", len(types))
    for key, default, indexes in types:
        out += b"\x14" + _put_text(key) + struct.pack("<iH", default, len(indexes))
        out += struct.pack("<%dH" % len(indexes), *indexes)
    open(path, "wb").write(out)
