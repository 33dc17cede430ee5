# Dialogs of the program's controls, as panel scripts: the window's place
# and title, the objects (each an object record of class name and data
# blocks), then the item map (the object-list index, front-most first, of
# items 1, 2, ...) and the hot-key map (0: none bound).

# The Description dialog: 1 OK, 2 Cancel, 3 the description, 4 the
# heading. Objects are adopted in front, so the list runs heading, text,
# Cancel, OK.
resource 'DLG2' 1300 name "_Description" record {
    int32 1  int32 0
    int16 80  int16 120                     # window top, left
    int16 0  int16 0  int16 196  int16 360  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "Description"
    int32 4
    # OK: a dialog button that changes when released.
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 163  int16 272  int16 183  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "OK"  pstring "OK"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 162  int16 270  int16 184  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # Cancel.
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 163  int16 182  int16 183  int16 258
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 162  int16 180  int16 184  int16 260
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # The description: a string control with a hidden label.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 18  int16 10  int16 34  int16 100
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 36  int16 10  int16 152  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    # The heading: a string indicator whose text is not selected.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 0  int16 10  int16 16  int16 100
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0x400  int16 11  int16 0  int16 0  int16 0
            int16 10  int16 10  int16 28  int16 350
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    int32 4  int32 3  int32 2  int32 1  int32 0
    int32 0
}

# The heading of the Description dialog, a format of the control's name.
resource 'STR#' 11230 name "Description" strings {
    "%p Description"
}

# The Colors dialog of the colour pop-up's "More..." button: OK (1), Cancel
# (2), the red, green and blue parts of the colour as uint8 numerics (3, 4,
# 5), the colour itself in a colour box (6) and the title (7).
resource 'DLG2' 1200 name "_Colors" record {
    int32 1  int32 0
    int16 80  int16 120                     # window top, left
    int16 0  int16 0  int16 170  int16 300  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "Colors"
    int32 7
    # OK: a dialog button that changes when released.
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 137  int16 212  int16 157  int16 288
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "OK"  pstring "OK"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 136  int16 210  int16 158  int16 290
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # Cancel.
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 137  int16 122  int16 157  int16 198
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 136  int16 120  int16 158  int16 200
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # Red: a uint8 numeric control.
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 42  int16 10  int16 58  int16 60
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 3  hex "526564"  # "Red"
        }
        block 'Labl' {
            uint32 0  int16 10  int16 0  int16 0  int16 0
            int16 40  int16 64  int16 60  int16 120
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 5  int16 -2 }
    }
    # Green: a uint8 numeric control.
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 70  int16 10  int16 86  int16 60
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 5  hex "477265656E"  # "Green"
        }
        block 'Labl' {
            uint32 0  int16 10  int16 0  int16 0  int16 0
            int16 68  int16 64  int16 88  int16 120
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 5  int16 -2 }
    }
    # Blue: a uint8 numeric control.
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0  int16 16  int16 0  int16 0  int16 0
            int16 98  int16 10  int16 114  int16 60
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 4  hex "426C7565"  # "Blue"
        }
        block 'Labl' {
            uint32 0  int16 10  int16 0  int16 0  int16 0
            int16 96  int16 64  int16 116  int16 120
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 5  int16 -2 }
    }
    # The colour: a uint32 colour box with a hidden label.
    sized {
        padded "Color Box"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 22  int16 150  int16 38  int16 240
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Cosm' {
            uint32 0  int16 41  int16 0  int16 0  int16 0
            int16 40  int16 150  int16 116  int16 290
            uint32 0  uint32 0
            int32 0  int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # The title: a string indicator whose text is not selected.
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 0  int16 10  int16 16  int16 100
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0x400  int16 11  int16 0  int16 0  int16 0
            int16 10  int16 10  int16 28  int16 290
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    int32 7  int32 6  int32 5  int32 4  int32 3  int32 2  int32 1  int32 0
    # The hot keys: OK (element 0) is the default button, no other key.
    int32 55  int32 0
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
}
