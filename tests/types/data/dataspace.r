# Data-space types ('DSTM') and flattened defaults ('DFDS') for the data-space
# tests. Element 1 of each type is the 64-byte header block of the tests'
# own header layout. Descriptors: size word, code word, content.

# 1: the header block alone; no defaults.
resource 'DSTM' 1 record { hex "000E 0050 0001" hex "0008 0060 00000040" }
resource 'DFDS' 1 record { }

# 2: a flagged cluster {string, int32}; an unflagged cluster {flagged string,
# int32}; a flagged float64. Every handle is inside a flagged element.
resource 'DSTM' 2 record {
    hex "0036 0050 0004"
    hex "0008 0060 00000040"
    hex "0012 2050 0002 0008 0030 FFFFFFFF 0004 0003"
    hex "0012 0050 0002 0008 2030 FFFFFFFF 0004 0003"
    hex "0004 200A"
}
resource 'DFDS' 2 record {
    int32 3 hex "616263" int32 7
    int32 2 hex "7879"
    hex "3FF8000000000000"
}

# 3: an unflagged string and a flagged int16; the type arrives marked
# no-shrink, which an unflagged string must clear.
resource 'DSTM' 3 record {
    hex "001A 1050 0003"
    hex "0008 0060 00000040"
    hex "0008 0030 FFFFFFFF"
    hex "0004 2002"
}
resource 'DFDS' 3 record { hex "1234" }

# 10: the first element is a block of 528 bytes, not the header.
resource 'DSTM' 10 record { hex "000E 0050 0001" hex "0008 0060 00000210" }
# 11: the first element is an int32.
resource 'DSTM' 11 record { hex "000A 0050 0001" hex "0004 0003" }
# 12: a block of 2^30 bytes after the header.
resource 'DSTM' 12 record { hex "0016 0050 0002" hex "0008 0060 00000040" hex "0008 0060 40000000" }
# 13: a cluster whose size word claims more bytes than it has.
resource 'DSTM' 13 record { hex "0040 0050 0001" hex "0008 0060 00000040" }

# Defaults for type 2 that go wrong: a string of 0x200000 bytes in a short
# resource, a negative length, and bytes that end inside the float64.
resource 'DFDS' 20 record { int32 0x200000 hex "616263" int32 7 int32 2 hex "7879" }
resource 'DFDS' 21 record { int32 -1 hex "616263" int32 7 }
resource 'DFDS' 22 record { int32 3 hex "616263" int32 7 int32 2 hex "7879" hex "3FF80000" }

# 14: a flagged 2-D array of int16 whose first dimension is fixed at
# 0x7BFFFFFF and whose second is variable; 23: a 1 x 2 value for it.
resource 'DSTM' 14 record {
    hex "0020 0050 0002"
    hex "0008 0060 00000040"
    hex "0012 2040 0002 FBFFFFFF FFFFFFFF 0004 0002"
}
resource 'DFDS' 23 record { int32 1 2 hex "0001 0002" }
