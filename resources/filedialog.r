# The texts of the file dialog and of the file-name check. Items that nothing
# reads are empty; strings 15 to 22 end with a carriage return so that the
# reasons of one message stand on lines of their own.
resource 'STR#' 11500 name "_file dialog" strings {
    ""                                                                      # 1
    "/"                                                                     # 2
    ""                                                                      # 3
    "Open"                                                                  # 4
    "OK"                                                                    # 5
    ""                                                                      # 6
    "%p exists already.  Do you want to replace it?"                        # 7
    "%p exists already."                                                    # 8
    "%p does not exist."                                                    # 9
    "%p is not an existing directory. Please make sure this name is correct."  # 10
    "Name of new directory:"                                                # 11
    "Name of new VI library:"                                               # 12
    "Name of new directory or VI library:"                                  # 13
    ""                                                                      # 14
    "Name \"%p\" is illegal because:\r"                                     # 15
    "It is longer than 31 characters.\r"                                    # 16
    "It is longer than 31 characters.\r"                                    # 17
    ""                                                                      # 18
    "It is empty.\r"                                                        # 19
    "Its extension \"%s\" is longer than 3 characters.\r"                   # 20
    "It contains the illegal character \"%s\".\r"                          # 21
    "It is a reserved name.\r"                                              # 22
    "It starts with \".\" and may be incorrectly interpreted as a device name."  # 23
    "Quarbit cannot create new directories or libraries in %p."             # 24
    "Quarbit cannot create new files in %p."                                # 25
    "Error accessing %p."                                                   # 26
    "%p is an existing %p."                                                 # 27
    "An error occurred while listing the contents of %p."                   # 28
    "You must select something in the directory %p."                        # 29
    "Quarbit cannot save to path %p because it is not an existing directory or VI library."  # 30
    "top level"                                                             # 31
    "(bad path)"                                                            # 32
    "file"                                                                  # 33
    "directory"                                                             # 34
    "VI library"                                                            # 35
    "View All"                                                              # 36
    "Custom Pattern"                                                        # 37
    "Untitled"                                                              # 38
    ""                                                                      # 39
    "File name cannot end with dot."                                        # 40
}

# The file dialog: 1 the list, 2 the name field, 3 the path ring, 4 and 5
# not used (always hidden), 6 New..., 7 Select, 8 OK or Open, 9 Cancel, 10
# the prompt, 11 the type filter, 12 the custom pattern. Objects are adopted
# in front, so the item map runs from the last written to the first.
resource 'DLG2' 1700 name "File Dialog" record {
    int32 1  int32 0
    int16 80  int16 120                     # window top, left
    int16 0  int16 0  int16 300  int16 440  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "File Dialog"
    int32 12
    # 1 the list of the folder or VI library
    sized {
        padded "Listbox"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 1  int32 9 int16 -1 int16 0
        }
        block 'Cosm' {
            uint32 0  int16 26  int16 0  int16 0  int16 0
            int16 56  int16 10  int16 236  int16 250
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SLBX' { int32 -1  uint32 0x1000 }
        block 'Labl' {
            uint32 0  int16 0  int16 0  int16 0  int16 0
            int16 56  int16 10  int16 236  int16 250
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    # 2 the name field
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 258  int16 10  int16 274  int16 70
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 274  int16 10  int16 292  int16 250
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    # 3 the path ring
    sized {
        padded "Ring"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0  int16 12  int16 0  int16 0  int16 0
            int16 32  int16 14  int16 48  int16 234
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Cosm' {
            uint32 0  int16 28  int16 0  int16 0  int16 0
            int16 30  int16 10  int16 50  int16 250
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 4 not used (hidden)
    sized {
        padded "Ring"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0  int16 12  int16 0  int16 0  int16 0
            int16 208  int16 274  int16 224  int16 334
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Cosm' {
            uint32 0  int16 28  int16 0  int16 0  int16 0
            int16 206  int16 270  int16 226  int16 350
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 5 Eject, not used (hidden)
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 177  int16 272  int16 195  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Eject"  pstring "Eject"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 176  int16 270  int16 196  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 6 New...
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 57  int16 272  int16 75  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "New..."  pstring "New..."
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 56  int16 270  int16 76  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 7 Select
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 87  int16 272  int16 105  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Select"  pstring "Select"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 86  int16 270  int16 106  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 8 OK or Open
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 117  int16 272  int16 135  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "OK"  pstring "OK"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 116  int16 270  int16 136  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 9 Cancel
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 147  int16 272  int16 165  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 146  int16 270  int16 166  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 10 the prompt
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 -8  int16 10  int16 8  int16 70
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0x400  int16 11  int16 0  int16 0  int16 0
            int16 8  int16 10  int16 26  int16 430
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    # 11 the type filter
    sized {
        padded "Ring"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0  int16 12  int16 0  int16 0  int16 0
            int16 246  int16 14  int16 262  int16 134
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Cosm' {
            uint32 0  int16 28  int16 0  int16 0  int16 0
            int16 244  int16 10  int16 264  int16 150
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 12 the custom pattern
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 230  int16 160  int16 246  int16 220
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 246  int16 160  int16 264  int16 250
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    int32 12  int32 11  int32 10  int32 9  int32 8  int32 7  int32 6  int32 5  int32 4  int32 3  int32 2  int32 1  int32 0
    # The hot keys: element 7 is the default button.
    int32 55
    int32 7  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
}

# The name dialog of New...: 1 the name, 2 Directory, 3 VI Library, 4
# Cancel, 5 the prompt.
resource 'DLG2' 1800 name "New Directory or VI Library" record {
    int32 1  int32 0
    int16 80  int16 120                     # window top, left
    int16 0  int16 0  int16 100  int16 300  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "New Directory or VI Library"
    int32 5
    # 1 the name
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 24  int16 10  int16 40  int16 70
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0  int16 11  int16 0  int16 0  int16 0
            int16 40  int16 10  int16 58  int16 290
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    # 2 Directory
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 71  int16 12  int16 89  int16 98
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Directory"  pstring "Directory"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 70  int16 10  int16 90  int16 100
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 3 VI Library
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 71  int16 112  int16 89  int16 198
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "VI Library"  pstring "VI Library"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 70  int16 110  int16 90  int16 200
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 4 Cancel
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 71  int16 212  int16 89  int16 288
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 70  int16 210  int16 90  int16 290
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 5 the prompt
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0x1  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 -8  int16 10  int16 8  int16 70
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0x400  int16 11  int16 0  int16 0  int16 0
            int16 8  int16 10  int16 26  int16 290
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 1  uint8 0  uint8 0
            int32 0
        }
    }
    int32 5  int32 4  int32 3  int32 2  int32 1  int32 0
    # The hot keys: element 1 is the default button.
    int32 55
    int32 1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
}

# The type-filter lists: the number of filters, then per filter its name
# (padded to a multiple of 4 bytes), the number of file types and the types.
resource 'FDFL' 128 record {
    int32 1
    padded "VIs"  int32 1  fourcc 'QBIN'
}
resource 'FDFL' 129 record {
    int32 1
    padded "Controls"  int32 1  fourcc 'QBCC'
}
resource 'FDFL' 130 record {
    int32 1
    padded "CINs & Subroutines"  int32 1  fourcc 'QBSB'
}
resource 'FDFL' 131 record {
    int32 3
    padded "VIs & Controls"  int32 2  fourcc 'QBIN'  fourcc 'QBCC'
    padded "VIs"  int32 1  fourcc 'QBIN'
    padded "Controls"  int32 1  fourcc 'QBCC'
}
resource 'FDFL' 132 record {
    int32 1
    padded "Datalogs"  int32 1  fourcc 'QBDL'
}
resource 'FDFL' 133 record {
    int32 1
    padded "VI Libraries"  int32 1  fourcc 'QBAR'
}
resource 'FDFL' 134 record {
    int32 1
    padded "Help FIles"  int32 1  fourcc 'ALTH'
}
resource 'FDFL' 135 record {
    int32 1
    padded "Shared Libraries"  int32 1  fourcc 'shlb'
}
resource 'FDFL' 136 record {
    int32 3
    padded "Template VIs & Controls"  int32 2  fourcc 'sVIN'  fourcc 'sVCC'
    padded "Template VIs"  int32 1  fourcc 'sVIN'
    padded "Template Controls"  int32 1  fourcc 'sVCC'
}
resource 'FDFL' 137 record {
    int32 4
    padded "VIs & Controls"  int32 4  fourcc 'QBIN'  fourcc 'QBCC'  fourcc 'sVIN'  fourcc 'sVCC'
    padded "VIs"  int32 2  fourcc 'QBIN'  fourcc 'sVIN'
    padded "Controls"  int32 2  fourcc 'QBCC'  fourcc 'sVCC'
    padded "Templates"  int32 2  fourcc 'sVIN'  fourcc 'sVCC'
}
resource 'FDFL' 138 record {
    int32 2
    padded "VIs"  int32 2  fourcc 'QBIN'  fourcc 'sVIN'
    padded "Template VIs"  int32 1  fourcc 'sVIN'
}
resource 'FDFL' 139 record {
    int32 2
    padded "Controls"  int32 2  fourcc 'QBCC'  fourcc 'sVCC'
    padded "Template Controls"  int32 1  fourcc 'sVCC'
}
resource 'FDFL' 140 record {
    int32 1
    padded "Run-Time Menu Files"  int32 1  fourcc 'RMNU'
}
resource 'FDFL' 141 record {
    int32 2
    padded "Type Libraries"  int32 3  fourcc 'tlib'  fourcc 'olib'  fourcc 'ocxf'
    padded "Dynamic Libraries"  int32 1  fourcc 'shlb'
}
