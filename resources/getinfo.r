# The VI Information dialog of a VI window's Show VI Info command, and its
# texts: the items are 1 OK, 2 Cancel, 3 Explain..., 4 the description, 5 to
# 8 the lock buttons, 9 the path, 10 to 12 the file's sizes, 13 to 17 the
# memory sizes (front panel, block diagram, code, data, total), 18 the name,
# 19 the revision and 20 the read-only note; the dialog shows 1, 4, 9, 10,
# 13 to 18 and hides the rest. Objects are adopted in front, so the object
# list runs from item 20 to item 1.
resource 'DLG2' 3700 name "_VI Information" record {
    int32 1  int32 0
    int16 80  int16 120                     # window top, left
    int16 0  int16 0  int16 324  int16 420  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "VI Information"
    int32 20
    # 1: OK, which closes the dialog.
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 293  int16 332  int16 313  int16 408
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "OK"  pstring "OK"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 292  int16 330  int16 314  int16 410
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 2: Cancel (hidden).
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 293  int16 242  int16 313  int16 318
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 292  int16 240  int16 314  int16 320
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 3: Explain... (hidden).
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 293  int16 152  int16 313  int16 228
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Explain..."  pstring "Explain..."
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 292  int16 150  int16 314  int16 230
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 4: the VI's description, in a box.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 58  int16 10  int16 74  int16 210
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 12  hex "4465736372697074696f6e3a"  # "Description:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 76  int16 10  int16 150  int16 410
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 5: Unlocked (no password) (hidden).
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 163  int16 252  int16 179  int16 408
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Unlocked (no password)"  pstring "Unlocked (no password)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 162  int16 250  int16 180  int16 410
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 6: Locked (no password) (hidden).
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 185  int16 252  int16 201  int16 408
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Locked (no password)"  pstring "Locked (no password)"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 184  int16 250  int16 202  int16 410
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 7: Password-protected (hidden).
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 207  int16 252  int16 223  int16 408
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Password-protected"  pstring "Password-protected"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 206  int16 250  int16 224  int16 410
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 8: Change Password... (hidden).
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 229  int16 252  int16 245  int16 408
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Change Password..."  pstring "Change Password..."
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 228  int16 250  int16 246  int16 410
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 9: the VI's path.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 32  int16 10  int16 48  int16 60
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5  hex "506174683a"  # "Path:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 32  int16 60  int16 48  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 10: the size of the VI's file.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 162  int16 10  int16 178  int16 120
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 10  hex "5265736f75726365733a"  # "Resources:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 162  int16 125  int16 178  int16 225
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 11: the data (hidden).
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 250  int16 250  int16 266  int16 310
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5  hex "446174613a"  # "Data:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 250  int16 312  int16 266  int16 402
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 12: a total (hidden).
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 270  int16 250  int16 286  int16 310
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 6  hex "546f74616c3a"  # "Total:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 270  int16 312  int16 286  int16 402
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 13: the panel's size.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 182  int16 10  int16 198  int16 120
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 12  hex "46726f6e742050616e656c3a"  # "Front Panel:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 182  int16 125  int16 198  int16 225
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 14: the block diagram's size.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 202  int16 10  int16 218  int16 120
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 14  hex "426c6f636b204469616772616d3a"  # "Block Diagram:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 202  int16 125  int16 218  int16 225
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 15: the code's size.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 222  int16 10  int16 238  int16 120
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5  hex "436f64653a"  # "Code:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 222  int16 125  int16 238  int16 225
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 16: the data's size.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 242  int16 10  int16 258  int16 120
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5  hex "446174613a"  # "Data:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 242  int16 125  int16 258  int16 225
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 17: the total.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 262  int16 10  int16 278  int16 120
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 6  hex "546f74616c3a"  # "Total:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 262  int16 125  int16 278  int16 225
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 18: the VI's name.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 10  int16 10  int16 26  int16 60
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5  hex "4e616d653a"  # "Name:"
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 10  int16 60  int16 26  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # 19: the revision (hidden).
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 162  int16 250  int16 178  int16 360
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 17  hex "43757272656e74205265766973696f6e3a"  # "Current Revision:"
        }
        block 'Labl' {
            uint32 0  int16 10  int16 0  int16 0  int16 0
            int16 160  int16 362  int16 178  int16 410
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 20: the read-only note (hidden).
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 150  int16 10  int16 160  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 156  hex "546869732066696c6520697320726561642d6f6e6c792e20596f752063616e20656469742069742062792073656c656374696e67204f7065726174653e3e4368616e676520746f2045646974204d6f64652e2020486f77657665722c20796f752077696c6c206e6f742062652061626c6520746f207361766520796f7572206368616e67657320746f207468652073616d65206c6f636174696f6e2e"  # "This file is read-only. You can edit it by selecting Operate>>Change to Edit Mode.  However, you will not be able to save your changes to the same location."
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 160  int16 10  int16 160  int16 410
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    int32 20  int32 19  int32 18  int32 17  int32 16  int32 15  int32 14  int32 13  int32 12  int32 11  int32 10  int32 9  int32 8  int32 7  int32 6  int32 5  int32 4  int32 3  int32 2  int32 1  int32 0
    int32 0
}

# What the VI Information dialog shows for a VI that has no file, by kind.
resource 'STR#' 319 name "_VI Not Saved" strings {
    "VI not saved to disk"
    "Control not saved to disk"
    "Global variable not saved to disk"
}

# Changing the lock status of a VI whose file is read-only: the button that
# goes on, an unused string, the question.
resource 'STR#' 14538 name "_Lock Change" strings {
    "Change"
    ""
    "This file is read-only. You can change the lock status but you will not be able to save your changes to the same location. Do you really want to change the lock status?"
}
