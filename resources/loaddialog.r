# The load progress dialog: what is loading, the folder searched for a
# missing item, the buttons that ignore it, browse for it or stop the load,
# the action and the count of VIs loaded; and the action labels. A panel
# script: the window's place, no title (the top-level VI's name is set when
# it opens), seven objects, their item order (z-plane indices, items 1 to 7
# written first to last) and no hot keys.
resource 'DLG2' 6306 name "_Loading" record {
    hex "00000000 00000000"
    int16 150 int16 150                     # top, left
    hex "00000000 00000000 00000000 00000000 00000000"
    padded ""                               # the window title
    int32 7
    # 1 the item being loaded
    sized { padded "String" int32 0
        block 'DDOD' { uint32 0 int16 0 int16 0 int16 0 int16 2 int32 10 int16 -1 int16 0 int32 10 int16 -1 int16 0 }
        block 'Labl' { uint32 0 int16 16 int16 0 int16 0 int16 0 int16 36 int16 10 int16 52 int16 70 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
        block 'Labl' { uint32 0 int16 11 int16 0 int16 0 int16 0 int16 52 int16 10 int16 68 int16 390 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
    }
    # 2 the folder being searched
    sized { padded "String" int32 0
        block 'DDOD' { uint32 0 int16 0 int16 0 int16 0 int16 2 int32 10 int16 -1 int16 0 int32 10 int16 -1 int16 0 }
        block 'Labl' { uint32 0 int16 16 int16 0 int16 0 int16 0 int16 76 int16 10 int16 92 int16 70 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
        block 'Labl' { uint32 0 int16 11 int16 0 int16 0 int16 0 int16 92 int16 10 int16 108 int16 390 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
    }
    # 3 ignore this item
    sized { padded "Boolean" int32 0
        block 'DDOD' { uint32 0 int16 0 int16 0 int16 0 int16 2 int32 9 int16 -1 int16 0 int32 13 int16 -1 int16 0 }
        block 'Cosm' { uint32 0 int16 21 int16 0 int16 0 int16 0 int16 124 int16 10 int16 146 int16 130 uint32 0 uint32 0xFFFFFF int32 0 int32 0 }
        block 'MLbl' { uint32 0 int16 22 int16 0 int16 0 int16 0 int16 127 int16 15 int16 143 int16 125 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 4 pstring "Ignore subVI" pstring "Ignore subVI" pstring "Ignore subVI" pstring "Ignore subVI" }
    }
    # 4 browse for it
    sized { padded "Boolean" int32 0
        block 'DDOD' { uint32 0 int16 0 int16 0 int16 0 int16 2 int32 9 int16 -1 int16 0 int32 13 int16 -1 int16 0 }
        block 'Cosm' { uint32 0 int16 21 int16 0 int16 0 int16 0 int16 124 int16 140 int16 146 int16 260 uint32 0 uint32 0xFFFFFF int32 0 int32 0 }
        block 'MLbl' { uint32 0 int16 22 int16 0 int16 0 int16 0 int16 127 int16 145 int16 143 int16 255 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 4 pstring "Browse..." pstring "Browse..." pstring "Browse..." pstring "Browse..." }
    }
    # 5 stop the load
    sized { padded "Boolean" int32 0
        block 'DDOD' { uint32 0 int16 0 int16 0 int16 0 int16 2 int32 9 int16 -1 int16 0 int32 13 int16 -1 int16 0 }
        block 'Cosm' { uint32 0 int16 21 int16 0 int16 0 int16 0 int16 124 int16 270 int16 146 int16 390 uint32 0 uint32 0xFFFFFF int32 0 int32 0 }
        block 'MLbl' { uint32 0 int16 22 int16 0 int16 0 int16 0 int16 127 int16 275 int16 143 int16 385 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 4 pstring "Stop..." pstring "Stop..." pstring "Stop..." pstring "Stop..." }
    }
    # 6 the action
    sized { padded "String" int32 0
        block 'DDOD' { uint32 0 int16 0 int16 0 int16 0 int16 2 int32 10 int16 -1 int16 0 int32 10 int16 -1 int16 0 }
        block 'Labl' { uint32 0 int16 16 int16 0 int16 0 int16 0 int16 4 int16 10 int16 20 int16 70 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
        block 'Labl' { uint32 0 int16 11 int16 0 int16 0 int16 0 int16 20 int16 10 int16 36 int16 190 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
    }
    # 7 the count loaded
    sized { padded "String" int32 0
        block 'DDOD' { uint32 0 int16 0 int16 0 int16 0 int16 2 int32 10 int16 -1 int16 0 int32 10 int16 -1 int16 0 }
        block 'Labl' { uint32 0 int16 16 int16 0 int16 0 int16 0 int16 4 int16 210 int16 20 int16 270 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
        block 'Labl' { uint32 0 int16 11 int16 0 int16 0 int16 0 int16 20 int16 210 int16 36 int16 390 uint32 0x1000000 uint32 0x1000000 uint32 0 int32 0 int32 0 int16 0 int16 0 int16 0 int16 0 int32 0 uint8 1 uint8 1 uint8 0 uint8 0 int32 0 }
    }
    int32 7 int32 6 int32 5 int32 4 int32 3 int32 2 int32 1 int32 0
}

resource 'STR#' 318 name "_Progress Actions" strings {
    "Loading:"                                                          # 1
    "Searching:"                                                        # 2
    "Compiling:"                                                        # 3
    "Mass Compiling:"                                                   # 4
    "Saving:"                                                           # 5
}
