# The Preferences dialog: one page of items at a time, chosen with the
# page ring (item 3); every page's items lie at their shown places inside
# the page frame at (25, 5). Items that no page lists are kept hidden.
# Objects are adopted in front: the note at the back, then items 1 to 140.
resource 'DLG2' 6300 name "_Preferences" record {
    int32 1  int32 0
    int16 -32768  int16 -32768              # centred
    int16 0  int16 0  int16 260  int16 430  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "Preferences"
    int32 141
    # the note on settings marked '*', a label that is no item
    sized {
        padded "Label"  int32 0
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 236  int16 8  int16 252  int16 240
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 58  hex "2a4368616e67657320746f2074686973206f7074696f6e2077696c6c2074616b6520656666656374207768656e20796f752072656c61756e6368"  # "*Changes to this option will take effect when you relaunch"
        }
    }
    # 1
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 233  int16 342  int16 251  int16 418
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "OK"  pstring "OK"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 232  int16 340  int16 252  int16 420
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 2
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 233  int16 252  int16 251  int16 328
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 232  int16 250  int16 252  int16 330
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 3
    sized {
        padded "Ring"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 3  int32 10 int16 -1 int16 0  int32 13 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 2  int16 100  int16 18  int16 140
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'MLbl' {
            uint32 0  int16 12  int16 0  int16 0  int16 0
            int16 4  int16 104  int16 20  int16 310
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 14
            pstring "Paths"
            pstring "Performance and Disk"
            pstring "Front Panel"
            pstring "Block Diagram"
            pstring "Colors"
            pstring "Debugging"
            pstring "Fonts"
            pstring "Printing"
            pstring "History"
            pstring "Time and Date"
            pstring "Miscellaneous "
            pstring "Server: Configuration"
            pstring "Server: TCP/IP Access"
            pstring "Server: Exported VIs"
        }
        block 'Cosm' {
            uint32 0  int16 28  int16 0  int16 0  int16 0
            int16 2  int16 100  int16 22  int16 330
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SNUM' { int16 6  int16 -2 }
    }
    # 4
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 5
    sized {
        padded "Ring"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 3  int32 10 int16 -1 int16 0  int32 13 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 49  int16 55
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'MLbl' {
            uint32 0  int16 12  int16 0  int16 0  int16 0
            int16 35  int16 19  int16 51  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5
            pstring "Library Directory*"
            pstring "Temporary Directory*"
            pstring "Default Directory*"
            pstring "Menus Directory*"
            pstring "VI Search Path"
        }
        block 'Cosm' {
            uint32 0  int16 28  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 53  int16 220
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SNUM' { int16 6  int16 -2 }
    }
    # 6
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 35  int16 248  int16 51  int16 350
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use default"  pstring "Use default"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 37  int16 230  int16 49  int16 242
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 7
    sized {
        padded "Listbox"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 1  int32 9 int16 -1 int16 0
        }
        block 'Cosm' {
            uint32 0  int16 26  int16 0  int16 0  int16 0
            int16 58  int16 15  int16 168  int16 330
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SLBX' { int32 -1  uint32 0x1000 }
        block 'Labl' {
            uint32 0  int16 0  int16 0  int16 0  int16 0
            int16 58  int16 15  int16 168  int16 330
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    # 8
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 198  int16 17  int16 216  int16 93
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Browse..."  pstring "Browse..."
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 197  int16 15  int16 217  int16 95
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 9
    sized {
        padded "Ring"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 3  int32 10 int16 -1 int16 0  int32 13 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 197  int16 110  int16 213  int16 150
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'MLbl' {
            uint32 0  int16 12  int16 0  int16 0  int16 0
            int16 199  int16 114  int16 215  int16 310
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 6
            pstring "<vilib>"
            pstring "<vilib>/*"
            pstring "<topvi>"
            pstring "<topvi>/*"
            pstring "<foundvi>"
            pstring "<foundvi>/*"
        }
        block 'Cosm' {
            uint32 0  int16 28  int16 0  int16 0  int16 0
            int16 197  int16 110  int16 217  int16 330
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SNUM' { int16 6  int16 -2 }
    }
    # 10
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 175  int16 15  int16 191  int16 55
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0x0  int16 11  int16 0  int16 0  int16 0
            int16 175  int16 15  int16 193  int16 330
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 11
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 59  int16 342  int16 77  int16 418
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Insert Before"  pstring "Insert Before"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 58  int16 340  int16 78  int16 420
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 12
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 83  int16 342  int16 101  int16 418
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Insert After"  pstring "Insert After"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 82  int16 340  int16 102  int16 420
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 13
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 107  int16 342  int16 125  int16 418
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Replace"  pstring "Replace"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 106  int16 340  int16 126  int16 420
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 14
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 131  int16 342  int16 149  int16 418
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Remove"  pstring "Remove"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 130  int16 340  int16 150  int16 420
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 15
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 16
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 31  int16 33  int16 47  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Deallocate memory as soon as possible"  pstring "Deallocate memory as soon as possible"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 45  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 17 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 18 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 19 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 20 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 21 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 22 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 23 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 24 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 25 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 26
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 55  int16 33  int16 71  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Check available disk space during launch*"  pstring "Check available disk space during launch*"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 57  int16 15  int16 69  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 27
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 75  int16 35  int16 91  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 27  hex "41626f7274206966206c657373207468616e20284b427974657329"  # "Abort if less than (KBytes)"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 73  int16 220  int16 93  int16 290
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 28
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 75  int16 318  int16 91  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use default"  pstring "Use default"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 77  int16 300  int16 89  int16 312
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 29
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 95  int16 35  int16 111  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 26  hex "5761726e206966206c657373207468616e20284b427974657329"  # "Warn if less than (KBytes)"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 93  int16 220  int16 113  int16 290
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 30
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 95  int16 318  int16 111  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use default"  pstring "Use default"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 97  int16 300  int16 109  int16 312
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 31
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 115  int16 33  int16 131  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Run with multiple threads*"  pstring "Run with multiple threads*"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 117  int16 15  int16 129  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 32
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 115  int16 318  int16 131  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 117  int16 300  int16 129  int16 312
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 33
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 34 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 35
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 47  int16 33  int16 63  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "End text entry with Return key (same as Enter key)"  pstring "End text entry with Return key (same as Enter key)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 49  int16 15  int16 61  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 36
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 63  int16 33  int16 79  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Override system default function key settings"  pstring "Override system default function key settings"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 65  int16 15  int16 77  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 37
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 79  int16 33  int16 95  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use localized decimal point"  pstring "Use localized decimal point"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 81  int16 15  int16 93  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 38
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 31  int16 33  int16 47  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use smooth updates during drawing"  pstring "Use smooth updates during drawing"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 45  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 39 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 40
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 95  int16 33  int16 111  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Support numeric keypad on Sun keyboards"  pstring "Support numeric keypad on Sun keyboards"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 97  int16 15  int16 109  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 41
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 119  int16 35  int16 135  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 26  hex "426c696e6b20737065656420286d696c6c697365636f6e647329"  # "Blink speed (milliseconds)"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 117  int16 220  int16 137  int16 290
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 42
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 119  int16 318  int16 135  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use default"  pstring "Use default"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 121  int16 300  int16 133  int16 312
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 43 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 44 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 45 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 46 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 47 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 48 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 49 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 50 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 51 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 52 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 53 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 54 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 55 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 56 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 57 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 58
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 59
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 31  int16 33  int16 47  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use default colors"  pstring "Use default colors"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 45  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 60 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 61 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 62
    sized {
        padded "Color Box"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 48  int16 35  int16 64  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 9  hex "5363726f6c6c626172"  # "Scrollbar"
        }
        block 'Cosm' {
            uint32 0  int16 41  int16 0  int16 0  int16 0
            int16 47  int16 220  int16 65  int16 260
            uint32 0  uint32 0
            int32 0  int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # 63 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 64
    sized {
        padded "Color Box"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 66  int16 35  int16 82  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 9  hex "4d656e752054657874"  # "Menu Text"
        }
        block 'Cosm' {
            uint32 0  int16 41  int16 0  int16 0  int16 0
            int16 65  int16 220  int16 83  int16 260
            uint32 0  uint32 0
            int32 0  int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # 65
    sized {
        padded "Color Box"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 84  int16 35  int16 100  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 15  hex "4d656e75204261636b67726f756e64"  # "Menu Background"
        }
        block 'Cosm' {
            uint32 0  int16 41  int16 0  int16 0  int16 0
            int16 83  int16 220  int16 101  int16 260
            uint32 0  uint32 0
            int32 0  int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # 66
    sized {
        padded "Color Box"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 102  int16 35  int16 118  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 16  hex "426c696e6b20466f726567726f756e64"  # "Blink Foreground"
        }
        block 'Cosm' {
            uint32 0  int16 41  int16 0  int16 0  int16 0
            int16 101  int16 220  int16 119  int16 260
            uint32 0  uint32 0
            int32 0  int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # 67
    sized {
        padded "Color Box"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 120  int16 35  int16 136  int16 215
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 16  hex "426c696e6b204261636b67726f756e64"  # "Blink Background"
        }
        block 'Cosm' {
            uint32 0  int16 41  int16 0  int16 0  int16 0
            int16 119  int16 220  int16 137  int16 260
            uint32 0  uint32 0
            int32 0  int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # 68
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 137  int16 33  int16 153  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Provide extra colors"  pstring "Provide extra colors"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 139  int16 15  int16 151  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 69 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 70 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 71 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 72 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 73 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 74 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 75
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 76
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 31  int16 33  int16 47  int16 300
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Standard printing"  pstring "Standard printing"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 45  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 77 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 78
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 51  int16 33  int16 67  int16 300
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "PostScript printing"  pstring "PostScript printing"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 53  int16 15  int16 65  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 79
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 67  int16 53  int16 83  int16 300
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "PostScript level 2"  pstring "PostScript level 2"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 69  int16 35  int16 81  int16 47
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 80 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 81
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 89  int16 33  int16 105  int16 300
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Color/Grayscale printing"  pstring "Color/Grayscale printing"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 91  int16 15  int16 103  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 82
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 113  int16 33  int16 129  int16 120
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Margins"  pstring "Margins"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 115  int16 15  int16 127  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 83
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 113  int16 148  int16 129  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "inches"  pstring "inches"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 115  int16 130  int16 127  int16 142
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 84
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 113  int16 228  int16 129  int16 270
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "mm"  pstring "mm"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 115  int16 210  int16 127  int16 222
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 85
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 139  int16 35  int16 155  int16 100
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 3  hex "546f70"  # "Top"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 137  int16 105  int16 157  int16 195
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 9  int16 -2 }
    }
    # 86
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 139  int16 215  int16 155  int16 280
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 4  hex "4c656674"  # "Left"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 137  int16 285  int16 157  int16 375
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 9  int16 -2 }
    }
    # 87
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 163  int16 215  int16 179  int16 280
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5  hex "5269676874"  # "Right"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 161  int16 285  int16 181  int16 375
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 9  int16 -2 }
    }
    # 88
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 163  int16 35  int16 179  int16 100
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 6  hex "426f74746f6d"  # "Bottom"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 161  int16 105  int16 181  int16 195
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 9  int16 -2 }
    }
    # 89 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 90 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 91 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 92 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 93 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 94 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 95 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 96 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 97 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 98
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 99
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 35  int16 33  int16 51  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Month first (M/D/Y)"  pstring "Month first (M/D/Y)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 37  int16 15  int16 49  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 100
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 53  int16 33  int16 69  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Day first (D/M/Y)"  pstring "Day first (D/M/Y)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 55  int16 15  int16 67  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 101
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 71  int16 33  int16 87  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Year first (Y/M/D)"  pstring "Year first (Y/M/D)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 73  int16 15  int16 85  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 102
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 37  int16 215  int16 53  int16 320
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 14  hex "4461746520536570617261746f72"  # "Date Separator"
        }
        block 'Labl' {
            uint32 0x0  int16 11  int16 0  int16 0  int16 0
            int16 35  int16 325  int16 55  int16 355
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 103
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 105  int16 33  int16 121  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "12-hour (AM/PM)"  pstring "12-hour (AM/PM)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 107  int16 15  int16 119  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 104
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 123  int16 33  int16 139  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "24-hour (Military Time)"  pstring "24-hour (Military Time)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 125  int16 15  int16 137  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 105
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 107  int16 215  int16 123  int16 320
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 14  hex "54696d6520536570617261746f72"  # "Time Separator"
        }
        block 'Labl' {
            uint32 0x0  int16 11  int16 0  int16 0  int16 0
            int16 105  int16 325  int16 125  int16 355
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 106
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 107 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 108
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 31  int16 33  int16 47  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Show tip-strips"  pstring "Show tip-strips"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 45  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 109 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 110 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 111
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 47  int16 33  int16 63  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Use hot menus"  pstring "Use hot menus"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 49  int16 15  int16 61  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 112 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 113
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 63  int16 33  int16 79  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Skip navigation dialog on launch"  pstring "Skip navigation dialog on launch"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 65  int16 15  int16 77  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 114
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 79  int16 33  int16 95  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Automatically close VISA sessions"  pstring "Automatically close VISA sessions"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 81  int16 15  int16 93  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 115
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 95  int16 33  int16 111  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Treat read-only VIs as locked"  pstring "Treat read-only VIs as locked"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 97  int16 15  int16 109  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 116 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 117
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 118
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 35  int16 20  int16 51  int16 108
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring " Protocols "  pstring " Protocols "
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 33  int16 12  int16 115  int16 418
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 119
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 122  int16 20  int16 138  int16 164
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring " Server Resources "  pstring " Server Resources "
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 120  int16 12  int16 215  int16 418
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 120
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 55  int16 43  int16 71  int16 140
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "TCP/IP"  pstring "TCP/IP"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 57  int16 25  int16 69  int16 37
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 121
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 55  int16 150  int16 71  int16 190
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 4  hex "506f7274"  # "Port"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 53  int16 195  int16 73  int16 300
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 122 (no page shows it)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 240  int16 23  int16 256  int16 20
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 242  int16 5  int16 254  int16 17
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 123
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 140  int16 43  int16 156  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Allow VI Calls"  pstring "Allow VI Calls"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 142  int16 25  int16 154  int16 37
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 124
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 158  int16 43  int16 174  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Allow VI Methods and Properties"  pstring "Allow VI Methods and Properties"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 160  int16 25  int16 172  int16 37
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 125
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 176  int16 43  int16 192  int16 400
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Allow Application Methods and Properties"  pstring "Allow Application Methods and Properties"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 178  int16 25  int16 190  int16 37
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 126
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 127
    sized {
        padded "Listbox"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 1  int32 9 int16 -1 int16 0
        }
        block 'Cosm' {
            uint32 0  int16 26  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 173  int16 250
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SLBX' { int32 -1  uint32 0x1000 }
        block 'Labl' {
            uint32 0  int16 0  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 173  int16 250
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    # 128
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 183  int16 15  int16 199  int16 50
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 4  hex "486f7374"  # "Host"
        }
        block 'Labl' {
            uint32 0x0  int16 11  int16 0  int16 0  int16 0
            int16 181  int16 55  int16 199  int16 250
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 129
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 35  int16 283  int16 51  int16 415
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Allow Access"  pstring "Allow Access"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 37  int16 265  int16 49  int16 277
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 130
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 53  int16 283  int16 69  int16 415
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Deny Access"  pstring "Deny Access"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 55  int16 265  int16 67  int16 277
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 131
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 91  int16 272  int16 109  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Add"  pstring "Add"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 90  int16 270  int16 110  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 132
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 116  int16 272  int16 134  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Remove"  pstring "Remove"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 115  int16 270  int16 135  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 133
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 205  int16 33  int16 221  int16 200
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Strict Checking"  pstring "Strict Checking"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 207  int16 15  int16 219  int16 27
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 296  int32 0 int32 297
        }
    }
    # 134
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 27  int16 13  int16 43  int16 21
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring ""  pstring ""
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 25  int16 5  int16 225  int16 425
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 303  int32 0 int32 303
        }
    }
    # 135
    sized {
        padded "Listbox"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 1  int32 9 int16 -1 int16 0
        }
        block 'Cosm' {
            uint32 0  int16 26  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 173  int16 250
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SLBX' { int32 -1  uint32 0x1000 }
        block 'Labl' {
            uint32 0  int16 0  int16 0  int16 0  int16 0
            int16 33  int16 15  int16 173  int16 250
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    # 136
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 183  int16 15  int16 199  int16 50
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  hex "5649"  # "VI"
        }
        block 'Labl' {
            uint32 0x0  int16 11  int16 0  int16 0  int16 0
            int16 181  int16 55  int16 199  int16 250
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 137
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 35  int16 283  int16 51  int16 415
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Allow Access"  pstring "Allow Access"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 37  int16 265  int16 49  int16 277
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 138
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x0  int16 22  int16 21  int16 15  int16 0
            int16 53  int16 283  int16 69  int16 415
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Deny Access"  pstring "Deny Access"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 55  int16 265  int16 67  int16 277
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 292  int32 0 int32 293
        }
    }
    # 139
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 91  int16 272  int16 109  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Add"  pstring "Add"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 90  int16 270  int16 110  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 140
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 116  int16 272  int16 134  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Remove"  pstring "Remove"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 115  int16 270  int16 135  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    int32 140
    int32 139 int32 138 int32 137 int32 136 int32 135 int32 134 int32 133 int32 132 int32 131 int32 130
    int32 129 int32 128 int32 127 int32 126 int32 125 int32 124 int32 123 int32 122 int32 121 int32 120
    int32 119 int32 118 int32 117 int32 116 int32 115 int32 114 int32 113 int32 112 int32 111 int32 110
    int32 109 int32 108 int32 107 int32 106 int32 105 int32 104 int32 103 int32 102 int32 101 int32 100
    int32 99 int32 98 int32 97 int32 96 int32 95 int32 94 int32 93 int32 92 int32 91 int32 90
    int32 89 int32 88 int32 87 int32 86 int32 85 int32 84 int32 83 int32 82 int32 81 int32 80
    int32 79 int32 78 int32 77 int32 76 int32 75 int32 74 int32 73 int32 72 int32 71 int32 70
    int32 69 int32 68 int32 67 int32 66 int32 65 int32 64 int32 63 int32 62 int32 61 int32 60
    int32 59 int32 58 int32 57 int32 56 int32 55 int32 54 int32 53 int32 52 int32 51 int32 50
    int32 49 int32 48 int32 47 int32 46 int32 45 int32 44 int32 43 int32 42 int32 41 int32 40
    int32 39 int32 38 int32 37 int32 36 int32 35 int32 34 int32 33 int32 32 int32 31 int32 30
    int32 29 int32 28 int32 27 int32 26 int32 25 int32 24 int32 23 int32 22 int32 21 int32 20
    int32 19 int32 18 int32 17 int32 16 int32 15 int32 14 int32 13 int32 12 int32 11 int32 10
    int32 9 int32 8 int32 7 int32 6 int32 5 int32 4 int32 3 int32 2 int32 1 int32 0
    int32 55  int32 0
    int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1
    int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1
    int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1
    int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1
    int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1
    int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1 int32 -1
}

# The descriptions of the Preferences dialog's items, one per item.
resource 'DHLP' 6300 record {
    int32 140
    int32 58  hex "4163636570747320746865206368616e67657320616e64207361766573207468656d20696e2074686520707265666572656e63652066696c652e0000"  # 1 "Accepts the changes and saves them in the preference file."
    int32 50  hex "436c6f73657320746865206469616c6f6720776974686f7574206368616e67696e6720616e7920707265666572656e63652e0000"  # 2 "Closes the dialog without changing any preference."
    int32 38  hex "43686f6f736573207468652070616765206f6620707265666572656e6365732073686f776e2e0000"  # 3 "Chooses the page of preferences shown."
    int32 0  # 4
    int32 53  hex "43686f6f7365732074686520666f6c646572206f722074686520736561726368207061746820746865206c6973742073686f77732e000000"  # 5 "Chooses the folder or the search path the list shows."
    int32 24  hex "5573657320746865206275696c742d696e2076616c75652e"  # 6 "Uses the built-in value."
    int32 80  hex "54686520666f6c6465722c206f722074686520666f6c64657273206f662074686520564920736561726368207061746820696e20746865206f726465722074686579206172652073656172636865642e"  # 7 "The folder, or the folders of the VI search path in the order they are searched."
    int32 54  hex "43686f6f736573206120666f6c646572206f722061205649206c6962726172792077697468207468652066696c65206469616c6f672e0000"  # 8 "Chooses a folder or a VI library with the file dialog."
    int32 39  hex "507574732061207370656369616c207061746820696e746f20746865207061746820746578742e00"  # 9 "Puts a special path into the path text."
    int32 38  hex "5468652070617468207468617420496e7365727420616e64205265706c6163652074616b652e0000"  # 10 "The path that Insert and Replace take."
    int32 43  hex "496e7365727473207468652070617468206265666f7265207468652073656c656374656420656e7472792e00"  # 11 "Inserts the path before the selected entry."
    int32 42  hex "496e7365727473207468652070617468206166746572207468652073656c656374656420656e7472792e0000"  # 12 "Inserts the path after the selected entry."
    int32 40  hex "5265706c61636573207468652073656c656374656420656e7472792062792074686520706174682e"  # 13 "Replaces the selected entry by the path."
    int32 27  hex "52656d6f766573207468652073656c656374656420656e7472792e00"  # 14 "Removes the selected entry."
    int32 0  # 15
    int32 42  hex "4672656573207468652064617461206f6620737562564973207768656e20746865792066696e6973682e0000"  # 16 "Frees the data of subVIs when they finish."
    int32 0  # 17
    int32 0  # 18
    int32 0  # 19
    int32 0  # 20
    int32 0  # 21
    int32 0  # 22
    int32 0  # 23
    int32 0  # 24
    int32 0  # 25
    int32 53  hex "436865636b73207468652074656d706f7261727920666f6c646572277320667265652073706163652061742073746172742d75702e000000"  # 26 "Checks the temporary folder's free space at start-up."
    int32 37  hex "53746172742d75702073746f70732062656c6f77207468697320667265652073706163652e000000"  # 27 "Start-up stops below this free space."
    int32 0  # 28
    int32 37  hex "53746172742d7570207761726e732062656c6f77207468697320667265652073706163652e000000"  # 29 "Start-up warns below this free space."
    int32 0  # 30
    int32 33  hex "52756e732056497320696e2074687265616473206f66207468656972206f776e2e000000"  # 31 "Runs VIs in threads of their own."
    int32 0  # 32
    int32 0  # 33
    int32 0  # 34
    int32 0  # 35
    int32 0  # 36
    int32 0  # 37
    int32 0  # 38
    int32 0  # 39
    int32 0  # 40
    int32 0  # 41
    int32 0  # 42
    int32 0  # 43
    int32 0  # 44
    int32 0  # 45
    int32 0  # 46
    int32 0  # 47
    int32 0  # 48
    int32 0  # 49
    int32 0  # 50
    int32 0  # 51
    int32 0  # 52
    int32 0  # 53
    int32 0  # 54
    int32 0  # 55
    int32 0  # 56
    int32 0  # 57
    int32 0  # 58
    int32 0  # 59
    int32 0  # 60
    int32 0  # 61
    int32 0  # 62
    int32 0  # 63
    int32 0  # 64
    int32 0  # 65
    int32 0  # 66
    int32 0  # 67
    int32 0  # 68
    int32 0  # 69
    int32 0  # 70
    int32 0  # 71
    int32 0  # 72
    int32 0  # 73
    int32 0  # 74
    int32 0  # 75
    int32 0  # 76
    int32 0  # 77
    int32 0  # 78
    int32 0  # 79
    int32 0  # 80
    int32 0  # 81
    int32 0  # 82
    int32 0  # 83
    int32 0  # 84
    int32 0  # 85
    int32 0  # 86
    int32 0  # 87
    int32 0  # 88
    int32 0  # 89
    int32 0  # 90
    int32 0  # 91
    int32 0  # 92
    int32 0  # 93
    int32 0  # 94
    int32 0  # 95
    int32 0  # 96
    int32 0  # 97
    int32 0  # 98
    int32 0  # 99
    int32 0  # 100
    int32 0  # 101
    int32 0  # 102
    int32 0  # 103
    int32 0  # 104
    int32 0  # 105
    int32 0  # 106
    int32 0  # 107
    int32 0  # 108
    int32 0  # 109
    int32 0  # 110
    int32 0  # 111
    int32 0  # 112
    int32 0  # 113
    int32 0  # 114
    int32 0  # 115
    int32 0  # 116
    int32 0  # 117
    int32 0  # 118
    int32 0  # 119
    int32 0  # 120
    int32 0  # 121
    int32 0  # 122
    int32 0  # 123
    int32 0  # 124
    int32 0  # 125
    int32 0  # 126
    int32 0  # 127
    int32 0  # 128
    int32 0  # 129
    int32 0  # 130
    int32 0  # 131
    int32 0  # 132
    int32 0  # 133
    int32 0  # 134
    int32 0  # 135
    int32 0  # 136
    int32 0  # 137
    int32 0  # 138
    int32 0  # 139
    int32 0  # 140
}

# The Paths page's messages.
resource 'STR#' 309 name "_Path preferences" strings {
    "Special paths may only be used in the VI Search Path."
    "The directory %p either does not exist or has invalid syntax."
    "Use Anyway"
}
