# The launch window and the about box: the launch pictures (black and
# white, colour), the about box's texts and its scrolling information line.

# The launch picture: a 400 x 120 frame with a circle and three bars, as
# recorded drawing operations (frame rect, oval, paint rect).
resource 'DSIM' 4996 record {
    hex "000000000078019000010000000000540009000000080000000000780190000B00000008000A000A006E006E000C00000008001E001E005A005A000A0000000800320082003A018600090000000800420082004A0186000A0000000800520082005A012C"
}

resource 'DSIM' 4997 record {
    hex "000000000078019000080000000000540009000000080000000000780190000B00000008000A000A006E006E000C00000008001E001E005A005A000A0000000800320082003A018600090000000800420082004A0186000A0000000800520082005A012C"
}

resource 'STR#' 316 name "_About Dialog Strings" strings {
    "Version %p - Click in window to continue."   # 1 the version line
    ""                                              # 2
    "Free Memory: %ldK"                            # 3
    ""                                              # 4
    "Memory Allocated: %ldK"                       # 5
    ""                                              # 6
    ""                                              # 7
    "Using bound threads"                           # 8
    "Using unbound threads"                         # 9
}

# The information line: item 1 the caption "Quarbit:", item 2 the text
# "A run-time system for graphical dataflow programs on x86-64 Linux and X11.   Front panels, dialogs, menus, help, the VI server and instrument I/O.   "
# (a count, then each item's length and bytes padded to 4).
resource 'LST#' 121 record {
    hex "0000000200000008517561726269743A00000095412072756E2D74696D652073"
    hex "797374656D20666F722067726170686963616C2064617461666C6F772070726F"
    hex "6772616D73206F6E207838362D3634204C696E757820616E64205831312E2020"
    hex "2046726F6E742070616E656C732C206469616C6F67732C206D656E75732C2068"
    hex "656C702C207468652056492073657276657220616E6420696E737472756D656E"
    hex "7420492F4F2E202020000000"
}
