#!/usr/bin/env python3
"""An encoder and decoder of the VI server's messages, written from the
protocol alone, independent of the C++ codec.

    vimsg.py write DIR   writes the golden messages, one NAME.bin each
    vimsg.py check DIR   decodes every *.bin in DIR, encodes it again and
                         fails unless the bytes are identical

A message is a 16-byte big-endian header (err, type, uID, len) and len data
bytes. Values and type descriptors inside the data are big-endian too.
"""
import os
import struct
import sys

CLIENT_HELLO, APP_PROP_REQ, VI_PROP_REQ, GET_VIREF_REQ, CALL_SEND = 0, 1, 2, 3, 4
APP_METH_REQ, VI_METH_REQ, RELEASE_REF, CLIENT_BYE, RESET_DOWN_REQ = 5, 6, 7, 8, 9
SERVER_HELLO, APP_PROP_REPLY, VI_PROP_REPLY, GET_VIREF_REPLY, CALL_RETURN = 10, 11, 12, 13, 14
APP_METH_REPLY, VI_METH_REPLY, SERVER_BYE, ERROR_STOP, RESET_DOWN_REPLY = 15, 16, 17, 18, 19

VECTOR_TYPES = (1, 2, 5, 6, 11, 12, 15, 16)
PROPERTY_TYPES = (1, 2, 11, 12)

# Type descriptors: int16 size, flag byte, code byte, then the content.
TD_I32 = bytes.fromhex("00040003")
TD_U32 = bytes.fromhex("00040007")
TD_DBL = bytes.fromhex("0004000a")
TD_BOOL = bytes.fromhex("00040021")
TD_STRING = bytes.fromhex("00080030ffffffff")
TD_PATH = bytes.fromhex("00080032ffffffff")
# A one-dimensional array of int16: dimension count 1, size -1, element.
TD_I16S = bytes.fromhex("000e0040" "0001" "ffffffff" "00040002")


def td_connpane(flags, terms):
    """A connector pane: int16 count, int16 pane word 0, the flag words, the
    terminal descriptors."""
    body = struct.pack(">hh", len(terms), 0) + b"".join(struct.pack(">H", f) for f in flags) + b"".join(terms)
    return struct.pack(">HBB", 4 + len(body), 0, 0xF0) + body


def flatten(td, value):
    code = td[3]
    if td == TD_I16S:
        return struct.pack(">i", len(value)) + b"".join(struct.pack(">h", v) for v in value)
    if code in (0x03,):
        return struct.pack(">i", value)
    if code in (0x07,):
        return struct.pack(">I", value)
    if code == 0x0A:
        return struct.pack(">d", value)
    if code == 0x21:
        return bytes([1 if value else 0])
    if code == 0x30:
        return struct.pack(">i", len(value)) + value
    if code == 0x32:
        return flat_path(value)
    raise ValueError("no flattening for code 0x%02x" % code)


def flat_path(text):
    """An absolute path given as "/a/b/c" as its flattened record: "PTH0",
    the block's length, then the block: int16 type 0 (absolute), int16
    component count and each component as a Pascal string."""
    parts = [c for c in text.split(b"/") if c]
    block = struct.pack(">hh", 0, len(parts)) + b"".join(bytes([len(c)]) + c for c in parts)
    return b"PTH0" + struct.pack(">i", len(block)) + block


def unflatten(td, data):
    code = td[3]
    if td == TD_I16S:
        n = struct.unpack(">i", data[:4])[0]
        if n < 0 or 4 + 2 * n > len(data):
            raise ValueError("array longer than its block")
        return [struct.unpack(">h", data[4 + 2 * k:6 + 2 * k])[0] for k in range(n)], 4 + 2 * n
    if code == 0x03:
        return struct.unpack(">i", data[:4])[0], 4
    if code == 0x07:
        return struct.unpack(">I", data[:4])[0], 4
    if code == 0x0A:
        return struct.unpack(">d", data[:8])[0], 8
    if code == 0x21:
        return data[0] != 0, 1
    if code == 0x30:
        n = struct.unpack(">i", data[:4])[0]
        if n < 0 or 4 + n > len(data):
            raise ValueError("string longer than its block")
        return bytes(data[4:4 + n]), 4 + n
    raise ValueError("no unflattening for code 0x%02x" % code)


class Out:
    def __init__(self):
        self.b = bytearray()

    def i32(self, v):
        self.b += struct.pack(">i", v if v < 0x80000000 else v - 0x100000000)

    def pad(self):
        if len(self.b) & 1:
            self.b.append(0)

    def block(self, blk):
        """None: L = 0; "marker": L = 1; (td, value or None): td, value, even L."""
        if blk is None:
            self.i32(0)
        elif blk == "marker":
            self.i32(1)
        else:
            td, value = blk
            body = td + (flatten(td, value) if value is not None else b"")
            if len(body) & 1:
                body += b"\0"
            self.i32(len(body))
            self.b += body
        self.pad()


def message(err, mtype, uid, data=b""):
    return struct.pack(">iiIi", err, mtype, uid & 0xFFFFFFFF, len(data)) + bytes(data)


def error_msg(mtype, uid, err, text):
    """An error message; text None: no data."""
    return message(err, mtype, uid, b"" if text is None else bytes([len(text)]) + text)


def open_request(uid, options, name=None, path=None, td=None, password=None):
    o = Out()
    o.i32(options)
    if name is not None:
        o.i32(0)
        o.b += bytes([len(name)]) + name
    else:
        o.i32(len(path))
        o.b += path
    o.pad()
    o.b += td if td else b"\0\0"
    if password is not None:
        o.i32(len(password))
        o.b += password
    return message(0, GET_VIREF_REQ, uid, o.b)


def vector(mtype, uid, entries, viref=0, selector=0, position=0, entryerr=0):
    """entries: (mode, id, block) each; the id travels in property messages."""
    o = Out()
    if mtype in (VI_PROP_REQ, VI_METH_REQ):
        o.i32(viref)
    if mtype in (APP_METH_REQ, VI_METH_REQ):
        o.i32(selector)
    o.i32(len(entries))
    if mtype in (APP_PROP_REPLY, VI_PROP_REPLY):
        o.i32(position)
        o.i32(entryerr)
    for mode, pid, blk in entries:
        o.i32(mode)
        if mtype in PROPERTY_TYPES:
            o.i32(pid)
        o.block(blk)
    return message(0, mtype, uid, o.b)


def call(mtype, uid, terms, ref=0):
    o = Out()
    if mtype == CALL_SEND:
        o.i32(ref)
    for blk in terms:
        o.block(blk)
    return message(0, mtype, uid, o.b)


# Decoding.
class In:
    def __init__(self, b):
        self.b, self.off = b, 0

    def i32(self):
        if self.off + 4 > len(self.b):
            raise ValueError("short data at %d" % self.off)
        v = struct.unpack(">i", self.b[self.off:self.off + 4])[0]
        self.off += 4
        return v

    def take(self, n):
        if n < 0 or self.off + n > len(self.b):
            raise ValueError("length %d past the data at %d" % (n, self.off))
        v = self.b[self.off:self.off + n]
        self.off += n
        return bytes(v)

    def pad(self):
        if self.off & 1:
            if self.take(1) != b"\0":
                raise ValueError("pad byte not zero")

    def block(self, marker_ok=False):
        n = self.i32()
        if n == 0:
            blk = None
        elif n == 1 and marker_ok:
            blk = "marker"
        else:
            body = self.take(n)
            tdsize = struct.unpack(">H", body[:2])[0]
            if n & 1 or tdsize < 4 or tdsize > n:
                raise ValueError("bad block")
            td = body[:tdsize]
            rest = body[tdsize:]
            if not rest:
                blk = (td, None)
            else:
                value, used = unflatten(td, rest)
                if len(rest) - used not in (0, 1) or (len(rest) - used == 1 and (tdsize + used) % 2 == 0):
                    raise ValueError("value does not fill its block")
                blk = (td, value)
        self.pad()
        return blk


def decode(msg):
    """Returns (err, type, uid, body) where body re-encodes the message."""
    err, mtype, uid, n = struct.unpack(">iiIi", msg[:16])
    data = msg[16:]
    if n != len(data):
        raise ValueError("len %d, %d bytes" % (n, len(data)))
    if err != 0:
        if data and data[0] != len(data) - 1:
            raise ValueError("error text length")
        return err, mtype, uid, ("error", data[1:] if data else None)
    i = In(data)
    if mtype == GET_VIREF_REQ:
        options = i.i32()
        p = i.i32()
        if p == 0:
            name = i.take(i.take(1)[0])
            path = None
        else:
            name, path = None, i.take(p)
        i.pad()
        tdsize = struct.unpack(">H", i.take(2))[0]
        td = None
        if tdsize:
            i.off -= 2
            td = i.take(tdsize)
        password = None
        if i.off < len(data):
            password = i.take(i.i32())
        body = ("open", options, name, path, td, password)
    elif mtype == GET_VIREF_REPLY:
        body = ("openreply", i.i32() & 0xFFFFFFFF, i.i32())
    elif mtype in VECTOR_TYPES:
        viref = i.i32() if mtype in (VI_PROP_REQ, VI_METH_REQ) else 0
        selector = i.i32() if mtype in (APP_METH_REQ, VI_METH_REQ) else 0
        count = i.i32()
        position = entryerr = 0
        if mtype in (APP_PROP_REPLY, VI_PROP_REPLY):
            position, entryerr = i.i32(), i.i32()
        entries = []
        for _ in range(max(count, 0)):
            mode = i.i32()
            pid = i.i32() if mtype in PROPERTY_TYPES else 0
            entries.append((mode, pid, i.block()))
        body = ("vector", entries, viref & 0xFFFFFFFF, selector, position, entryerr)
    elif mtype in (CALL_SEND, CALL_RETURN):
        ref = i.i32() & 0xFFFFFFFF if mtype == CALL_SEND else 0
        terms = []
        while i.off < len(data):
            terms.append(i.block(marker_ok=mtype == CALL_SEND))
        body = ("call", terms, ref)
    else:
        body = ("raw", data)
        i.off = len(data)
    if i.off != len(data):
        raise ValueError("%d bytes left over" % (len(data) - i.off))
    return err, mtype, uid, body


def encode(err, mtype, uid, body):
    kind = body[0]
    if kind == "error":
        return error_msg(mtype, uid, err, body[1])
    if kind == "open":
        _, options, name, path, td, password = body
        return open_request(uid, options, name, path, td, password)
    if kind == "openreply":
        return message(0, mtype, uid, struct.pack(">Ii", body[1], body[2]))
    if kind == "vector":
        _, entries, viref, selector, position, entryerr = body
        return vector(mtype, uid, entries, viref, selector, position, entryerr)
    if kind == "call":
        return call(mtype, uid, body[1], body[2])
    return message(err, mtype, uid, body[1])


# The golden messages.
PANE = td_connpane([0, 0, 0x100], [TD_I32, TD_DBL, TD_I32])


def golden():
    g = {}
    g["hello_client"] = message(0, CLIENT_HELLO, 5)
    g["hello_server"] = message(0, SERVER_HELLO, 5)
    g["hello_bad_level"] = error_msg(SERVER_HELLO, 5, 1037, b"Bad protocol level")
    g["bye_client"] = message(0, CLIENT_BYE, 0)
    g["bye_server"] = message(0, SERVER_BYE, 0)
    g["release_ref"] = message(0, RELEASE_REF, 0x00123456)
    g["reset_down_request"] = message(0, RESET_DOWN_REQ, 0x00123456)
    g["reset_down_reply"] = message(1039, RESET_DOWN_REPLY, 0x00654321)
    g["error_reply"] = error_msg(VI_PROP_REPLY, 77, 1026, b"Error")
    g["reading_data"] = error_msg(APP_PROP_REPLY, 78, 2, b"reading data")
    g["error_stop"] = error_msg(ERROR_STOP, 0x00654321, 1003, b"stopped")
    # Names: "ab" ends at an odd offset and takes a pad byte, "abc" does not.
    g["open_name_pad"] = open_request(9, 1, name=b"ab", password=b"pw")
    g["open_name_nopad"] = open_request(10, 0, name=b"abc", password=b"")
    g["open_no_password"] = open_request(11, 0, name=b"abc")
    g["open_typed"] = open_request(12, 2, name=b"Std.vi", td=PANE, password=b"")
    g["open_reply"] = message(0, GET_VIREF_REPLY, 12, struct.pack(">Ii", 0x00200001, 1))
    # Application properties 0 (name, a string), 9 (a u32), 12 (a bool)
    # and 1 (a string) whose get has no storage.
    g["app_prop_request"] = vector(APP_PROP_REQ, 20, [
        (1, 0, (TD_STRING, None)),
        (0, 9, (TD_U32, 80)),
        (0, 12, (TD_BOOL, True)),
        (1, 1, None),
    ])
    g["app_prop_reply"] = vector(APP_PROP_REPLY, 20, [
        (1, 0, (TD_STRING, b"quarbit")),
        (0, 9, (TD_U32, 80)),
        (0, 12, (TD_BOOL, True)),
        (1, 1, None),
    ], position=0, entryerr=0)
    # VI properties 500 (name) get and 502 (description) set to an odd
    # string: descriptor and value come to 17 bytes, L is 18.
    g["vi_prop_request"] = vector(VI_PROP_REQ, 21, [
        (1, 500, (TD_STRING, None)),
        (0, 502, (TD_STRING, b"hello")),
    ], viref=0x00100002)
    g["vi_prop_reply"] = vector(VI_PROP_REPLY, 21, [
        (1, 500, (TD_STRING, b"Std.vi")),
        (0, 502, (TD_STRING, b"hello")),
    ], position=3, entryerr=0)
    # The reply's second id differs from the request's.
    g["vi_prop_reply_bad_id"] = vector(VI_PROP_REPLY, 21, [
        (1, 500, (TD_STRING, b"Std.vi")),
        (0, 503, (TD_STRING, b"hello")),
    ], position=3, entryerr=0)
    # VI method 1003 ("Run VI"): no return value (L = 0), one boolean in.
    g["vi_method_request"] = vector(VI_METH_REQ, 22, [(1, 0, None), (0, 0, (TD_BOOL, True))],
                                    viref=0x00100002, selector=1003)
    g["vi_method_reply"] = vector(VI_METH_REPLY, 22, [(1, 0, None), (0, 0, (TD_BOOL, True))])
    # Application method 2018 ("Convert Type and Data"): a boolean, an int16
    # array and a string in, an int16 array and a string out.
    g["app_method_request"] = vector(APP_METH_REQ, 23, [
        (1, 0, None), (0, 0, (TD_BOOL, False)), (0, 0, (TD_I16S, [4, 3, -1])), (0, 0, (TD_STRING, b"abc")),
        (1, 0, (TD_I16S, None)), (1, 0, (TD_STRING, None)),
    ], selector=2018)
    g["app_method_reply"] = vector(APP_METH_REPLY, 23, [
        (1, 0, None), (0, 0, (TD_BOOL, False)), (0, 0, (TD_I16S, [4, 3, -1])), (0, 0, (TD_STRING, b"abc")),
        (1, 0, (TD_I16S, [0, 3])), (1, 0, (TD_STRING, b"\0\0\0\x07")),
    ])
    # Calls of a pane (i32 in, dbl in, i32 out): the first input wired, the
    # second not, the output wanted back.
    g["call_request"] = call(CALL_SEND, 0x00300003, [(TD_I32, -7), None, "marker"], ref=0x00200001)
    g["call_request_none"] = call(CALL_SEND, 0x00300003, [None, None, None], ref=0x00200001)
    g["call_reply"] = call(CALL_RETURN, 0x00300003, [None, None, (TD_I32, 42)])
    return g


def main(argv):
    if len(argv) != 3 or argv[1] not in ("write", "check"):
        sys.stderr.write(__doc__)
        return 2
    folder = argv[2]
    if argv[1] == "write":
        os.makedirs(folder, exist_ok=True)
        for name, msg in golden().items():
            with open(os.path.join(folder, name + ".bin"), "wb") as f:
                f.write(msg)
        return 0
    bad = 0
    names = sorted(n for n in os.listdir(folder) if n.endswith(".bin"))
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            msg = f.read()
        try:
            again = encode(*decode(msg))
            if again != msg:
                raise ValueError("encodes as %s" % again.hex())
        except Exception as e:  # noqa: BLE001 - every fault is reported by name
            sys.stderr.write("%s: %s\n" % (name, e))
            bad += 1
    print("%d decoded, %d failed" % (len(names) - bad, bad))
    return 1 if bad or not names else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
