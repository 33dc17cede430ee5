# Link information for the link-information tests, and the generic
# resources that its references name.
#
# Owner block: int16 1, class, name (padded to even), int16 w, w words of
# owner type data, uint32 number of records. Record: int16 2, class, name
# (padded), uint32 k, k call sites, int16 u, u words of expected type, a
# flattened path ('PTH0', length, block), one pad byte when it ends odd.
# The records end with int16 3.
#
# The tests' data space has 4160 bytes: call sites 0x1000 (4096) up to
# 0x103C (4156) hold a word; the header ends far below 0x1000.

# ---- Well-formed ----

# 1: a data space referring to a generic resource (by name) and to a code
# resource with a recorded path.
resource 'LIds' 1 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 2
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x1000
        int16 4 fourcc 'GDAT' int32 0
        fourcc 'PTH0' int32 0 int32 0
    int16 2 fourcc 'QBSB' pstring "node.lsb" hex "00" uint32 1 uint32 0x1004
        int16 0
        fourcc 'PTH0' int32 18 int16 0 int16 2 pstring "code" pstring "node.lsb"
    int16 3
}

# 2: the generic resource listed twice; the second record adds 0x1008.
resource 'LIds' 2 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 2
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x1000
        int16 4 fourcc 'GDAT' int32 0
        fourcc 'PTH0' int32 0 int32 0
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 2 uint32 0x1000 0x1008
        int16 4 fourcc 'GDAT' int32 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}

# 3: a VI (with owner type data) referring to a subVI without an expected type.
resource 'LIvi' 3 record {
    int16 1 fourcc 'QBIN' pstring "Caller.vi" int16 2 hex "0004 0000" uint32 1
    int16 2 fourcc 'QBIN' pstring "Sub.vi" hex "00" uint32 1 uint32 0xFFFFFFFF
        int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}

# 4: the same reference with a connector-pane type and a relative path
# (a path of 23 bytes, then its pad byte).
resource 'LIvi' 4 record {
    int16 1 fourcc 'QBIN' pstring "Caller.vi" int16 0 uint32 1
    int16 2 fourcc 'QBIN' pstring "Sub.vi" hex "00" uint32 1 uint32 0xFFFFFFFF
        int16 6 hex "00F0 0001 0000 0000 0004 0003"
        fourcc 'PTH0' int32 15 int16 1 int16 2 pstring "sub" pstring "Sub.vi" hex "00"
    int16 3
}

# 5: three subVIs, the second of which the tests' load answers stop or
# open-without.
resource 'LIvi' 5 record {
    int16 1 fourcc 'QBIN' pstring "Caller.vi" int16 0 uint32 3
    int16 2 fourcc 'QBIN' pstring "First.vi" hex "00" uint32 1 uint32 0xFFFFFFFF int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 2 fourcc 'QBIN' pstring "Stop.vi" uint32 1 uint32 0xFFFFFFFF int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 2 fourcc 'QBIN' pstring "Third.vi" hex "00" uint32 1 uint32 0xFFFFFFFF int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}

# 6: a VI that calls itself.
resource 'LIvi' 6 record {
    int16 1 fourcc 'QBIN' pstring "Rec.vi" hex "00" int16 0 uint32 1
    int16 2 fourcc 'QBIN' pstring "Rec.vi" hex "00" uint32 1 uint32 0xFFFFFFFF int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}

# 7: generic resources by id (301), by name, missing by id (999), and the
# second listed again with a new call site.
resource 'LIds' 7 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 4
    int16 2 fourcc 'GENH' pstring "any name" hex "00" uint32 1 uint32 0x1000
        int16 4 fourcc 'GDAT' int32 301
        fourcc 'PTH0' int32 0 int32 0
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x1004
        int16 4 fourcc 'GDAT' int32 0
        fourcc 'PTH0' int32 0 int32 0
    int16 2 fourcc 'GENH' pstring "gone" hex "00" uint32 1 uint32 0x1008
        int16 4 fourcc 'GDAT' int32 999
        fourcc 'PTH0' int32 0 int32 0
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x100C
        int16 4 fourcc 'GDAT' int32 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
    # Nothing after the end marker is read.
    hex "FFFF FFFF"
}

# The generic resources.
resource 'GDAT' 300 name "blob.dat" record { hex "01020304" }
resource 'GDAT' 301 name "by id" record { hex "0506" }

# ---- Malformed: each is refused with nothing published ----

# 100: version 2.
resource 'LIds' 100 record { int16 2 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 0 int16 3 }
# 101: a record marker that is neither 2 nor 3.
resource 'LIds' 101 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 4 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x1000 int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 102: a count of 2 with one record.
resource 'LIds' 102 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 2
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x1000 int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 103: three call sites announced, one there.
resource 'LIds' 103 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 3 uint32 0x1000
}
# 104: no end marker.
resource 'LIds' 104 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x1000 int16 0
        fourcc 'PTH0' int32 0 int32 0
}
# 105: owner type data on a data space.
resource 'LIds' 105 record { int16 1 fourcc 'VIDS' pstring "Main.vi" int16 1 hex "0000" uint32 0 int16 3 }
# 106: an unknown owner class.
resource 'LIds' 106 record { int16 1 fourcc 'ABCD' pstring "Main.vi" int16 0 uint32 0 int16 3 }
# 107: an unknown reference class.
resource 'LIds' 107 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'ABCD' pstring "blob.dat" hex "00" uint32 1 uint32 0x1000 int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 108: a call site inside the data-space header.
resource 'LIds' 108 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 16 int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 109: a call site whose word runs past the data space (4158 + 4 > 4160).
resource 'LIds' 109 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x103E int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 110: an expected type of an unknown type code.
resource 'LIds' 110 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'QBSB' pstring "node.lsb" hex "00" uint32 1 uint32 0x1000 int16 1 hex "00FF"
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 111: a path whose length runs past the end.
resource 'LIds' 111 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 1 uint32 0x1000 int16 0
        fourcc 'PTH0' int32 100 int16 0 int16 0
    int16 3
}
# 112: a library function referred to by a VI (only data spaces hold them).
resource 'LIvi' 112 record {
    int16 1 fourcc 'QBIN' pstring "Caller.vi" int16 0 uint32 1
    int16 2 fourcc 'XFun' pstring "libm.so:cos()" uint32 1 uint32 0xFFFFFFFF int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 113: a count of 2^32 - 1.
resource 'LIds' 113 record { int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 0xFFFFFFFF int16 3 }
# 114: 0x40000001 call sites, four bytes in 32 bits.
resource 'LIds' 114 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'GENH' pstring "blob.dat" hex "00" uint32 0x40000001 uint32 0x1000 int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 115: a reference name that runs past the end.
resource 'LIds' 115 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'GENH' hex "C8 41"
}
# 116: a negative expected-type size.
resource 'LIds' 116 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'QBSB' pstring "node.lsb" hex "00" uint32 1 uint32 0x1000 int16 -1
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
# 117: the path's pad byte missing before the end marker.
resource 'LIds' 117 record {
    int16 1 fourcc 'VIDS' pstring "Main.vi" int16 0 uint32 1
    int16 2 fourcc 'QBSB' pstring "node.lsb" hex "00" uint32 1 uint32 0x1004 int16 0
        fourcc 'PTH0' int32 13 int16 1 int16 2 pstring "sub" pstring "x.vi"
    int16 3
}
# 118: a data-space reference held by a VI (only data spaces hold them).
resource 'LIvi' 118 record {
    int16 1 fourcc 'QBIN' pstring "Caller.vi" int16 0 uint32 1
    int16 2 fourcc 'VIDS' pstring "Sub.vi" hex "00" uint32 1 uint32 0xFFFFFFFF int16 0
        fourcc 'PTH0' int32 0 int32 0
    int16 3
}
