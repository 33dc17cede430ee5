# The alerts: a message alone (also the resetting message), and a message
# with one, two or three buttons. Each is laid out around its message when
# shown; the positions here are only where the editor left them. The
# message is the item after the last button. A button's parts run front to
# back: its text, then the images it is drawn over.

resource 'DLG2' 2299 name "_NoButton" record {
    int32 1  int32 0
    int16 100  int16 100                     # v, h
    int16 0  int16 0  int16 80  int16 320
    int32 13  int32 0
    uint32 0xFFFFFF
    padded ""                                # no title
    int32 1
    sized {                                  # the message
        padded "String"  int32 0
        block 'DDOD' { uint32 1  int16 0  int16 0  int16 0  int16 2
                       int32 10  int16 -1  int16 0       # its label, hidden
                       int32 10  int16 -1  int16 0 }     # its text
        block 'Labl' { uint32 0x8  int16 16  int16 0  int16 0  int16 0
                       int16 0  int16 0  int16 16  int16 40
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
        block 'Labl' { uint32 0  int16 11  int16 0  int16 0  int16 0
                       int16 10  int16 20  int16 26  int16 300
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 4                           # wrapped at its width
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
    }
    int32 1  int32 0   # items: buttons, then the message
    int32 55                                 # hot keys: none bound
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
}

resource 'DLG2' 2300 name "_OneButton" record {
    int32 1  int32 0
    int16 100  int16 100                     # v, h
    int16 0  int16 0  int16 80  int16 320
    int32 13  int32 0
    uint32 0xFFFFFF
    padded ""                                # no title
    int32 2
    sized {                                  # button "OK"
        padded "Boolean"  int32 0
        block 'DDOD' { uint32 0  int16 0  int16 0  int16 0  int16 2
                       int32 13  int16 -1  int16 0       # its texts, in front
                       int32 11  int16 -1  int16 0 }     # its images
        block 'MLbl' { uint32 0x20010  int16 22  int16 21  int16 15  int16 0
                       int16 53  int16 25  int16 67  int16 85
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 4  pstring "OK"  pstring "OK"  pstring "OK"  pstring "OK" }
        block 'MCos' { uint32 0  int16 21  int16 0  int16 0  int16 0
                       int16 50  int16 20  int16 70  int16 90
                       uint32 0  uint32 0xFFFFFF
                       int32 2  int32 0  int32 272  int32 0  int32 273 }  # built-in dialog button, off and on
    }
    sized {                                  # the message
        padded "String"  int32 0
        block 'DDOD' { uint32 1  int16 0  int16 0  int16 0  int16 2
                       int32 10  int16 -1  int16 0       # its label, hidden
                       int32 10  int16 -1  int16 0 }     # its text
        block 'Labl' { uint32 0x8  int16 16  int16 0  int16 0  int16 0
                       int16 0  int16 0  int16 16  int16 40
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
        block 'Labl' { uint32 0  int16 11  int16 0  int16 0  int16 0
                       int16 10  int16 20  int16 26  int16 300
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 4                           # wrapped at its width
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
    }
    int32 2  int32 1  int32 0   # items: buttons, then the message
    int32 55                                 # hot keys: none bound
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
}

resource 'DLG2' 3400 name "_TwoButton" record {
    int32 1  int32 0
    int16 100  int16 100                     # v, h
    int16 0  int16 0  int16 80  int16 320
    int32 13  int32 0
    uint32 0xFFFFFF
    padded ""                                # no title
    int32 3
    sized {                                  # button "OK"
        padded "Boolean"  int32 0
        block 'DDOD' { uint32 0  int16 0  int16 0  int16 0  int16 2
                       int32 13  int16 -1  int16 0       # its texts, in front
                       int32 11  int16 -1  int16 0 }     # its images
        block 'MLbl' { uint32 0x20010  int16 22  int16 21  int16 15  int16 0
                       int16 53  int16 25  int16 67  int16 85
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 4  pstring "OK"  pstring "OK"  pstring "OK"  pstring "OK" }
        block 'MCos' { uint32 0  int16 21  int16 0  int16 0  int16 0
                       int16 50  int16 20  int16 70  int16 90
                       uint32 0  uint32 0xFFFFFF
                       int32 2  int32 0  int32 272  int32 0  int32 273 }  # built-in dialog button, off and on
    }
    sized {                                  # button "Cancel"
        padded "Boolean"  int32 0
        block 'DDOD' { uint32 0  int16 0  int16 0  int16 0  int16 2
                       int32 13  int16 -1  int16 0       # its texts, in front
                       int32 11  int16 -1  int16 0 }     # its images
        block 'MLbl' { uint32 0x20010  int16 22  int16 21  int16 15  int16 0
                       int16 53  int16 115  int16 67  int16 175
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 4  pstring "Cancel"  pstring "Cancel"  pstring "Cancel"  pstring "Cancel" }
        block 'MCos' { uint32 0  int16 21  int16 0  int16 0  int16 0
                       int16 50  int16 110  int16 70  int16 180
                       uint32 0  uint32 0xFFFFFF
                       int32 2  int32 0  int32 272  int32 0  int32 273 }  # built-in dialog button, off and on
    }
    sized {                                  # the message
        padded "String"  int32 0
        block 'DDOD' { uint32 1  int16 0  int16 0  int16 0  int16 2
                       int32 10  int16 -1  int16 0       # its label, hidden
                       int32 10  int16 -1  int16 0 }     # its text
        block 'Labl' { uint32 0x8  int16 16  int16 0  int16 0  int16 0
                       int16 0  int16 0  int16 16  int16 40
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
        block 'Labl' { uint32 0  int16 11  int16 0  int16 0  int16 0
                       int16 10  int16 20  int16 26  int16 300
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 4                           # wrapped at its width
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
    }
    int32 3  int32 2  int32 1  int32 0   # items: buttons, then the message
    int32 55                                 # hot keys: none bound
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
}

resource 'DLG2' 6308 name "_Three Button Dialog" record {
    int32 1  int32 0
    int16 100  int16 100                     # v, h
    int16 0  int16 0  int16 80  int16 320
    int32 13  int32 0
    uint32 0xFFFFFF
    padded ""                                # no title
    int32 4
    sized {                                  # button "Yes"
        padded "Boolean"  int32 0
        block 'DDOD' { uint32 0  int16 0  int16 0  int16 0  int16 2
                       int32 13  int16 -1  int16 0       # its texts, in front
                       int32 11  int16 -1  int16 0 }     # its images
        block 'MLbl' { uint32 0x20010  int16 22  int16 21  int16 15  int16 0
                       int16 53  int16 25  int16 67  int16 85
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 4  pstring "Yes"  pstring "Yes"  pstring "Yes"  pstring "Yes" }
        block 'MCos' { uint32 0  int16 21  int16 0  int16 0  int16 0
                       int16 50  int16 20  int16 70  int16 90
                       uint32 0  uint32 0xFFFFFF
                       int32 2  int32 0  int32 272  int32 0  int32 273 }  # built-in dialog button, off and on
    }
    sized {                                  # button "No"
        padded "Boolean"  int32 0
        block 'DDOD' { uint32 0  int16 0  int16 0  int16 0  int16 2
                       int32 13  int16 -1  int16 0       # its texts, in front
                       int32 11  int16 -1  int16 0 }     # its images
        block 'MLbl' { uint32 0x20010  int16 22  int16 21  int16 15  int16 0
                       int16 53  int16 115  int16 67  int16 175
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 4  pstring "No"  pstring "No"  pstring "No"  pstring "No" }
        block 'MCos' { uint32 0  int16 21  int16 0  int16 0  int16 0
                       int16 50  int16 110  int16 70  int16 180
                       uint32 0  uint32 0xFFFFFF
                       int32 2  int32 0  int32 272  int32 0  int32 273 }  # built-in dialog button, off and on
    }
    sized {                                  # button "Cancel"
        padded "Boolean"  int32 0
        block 'DDOD' { uint32 0  int16 0  int16 0  int16 0  int16 2
                       int32 13  int16 -1  int16 0       # its texts, in front
                       int32 11  int16 -1  int16 0 }     # its images
        block 'MLbl' { uint32 0x20010  int16 22  int16 21  int16 15  int16 0
                       int16 53  int16 205  int16 67  int16 265
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 4  pstring "Cancel"  pstring "Cancel"  pstring "Cancel"  pstring "Cancel" }
        block 'MCos' { uint32 0  int16 21  int16 0  int16 0  int16 0
                       int16 50  int16 200  int16 70  int16 270
                       uint32 0  uint32 0xFFFFFF
                       int32 2  int32 0  int32 272  int32 0  int32 273 }  # built-in dialog button, off and on
    }
    sized {                                  # the message
        padded "String"  int32 0
        block 'DDOD' { uint32 1  int16 0  int16 0  int16 0  int16 2
                       int32 10  int16 -1  int16 0       # its label, hidden
                       int32 10  int16 -1  int16 0 }     # its text
        block 'Labl' { uint32 0x8  int16 16  int16 0  int16 0  int16 0
                       int16 0  int16 0  int16 16  int16 40
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 0
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
        block 'Labl' { uint32 0  int16 11  int16 0  int16 0  int16 0
                       int16 10  int16 20  int16 26  int16 300
                       uint32 0x1000000  uint32 0x1000000  uint32 0
                       int32 0  int32 0
                       int16 0  int16 0  int16 0  int16 0
                       int32 4                           # wrapped at its width
                       uint8 1  uint8 0  uint8 0  uint8 0
                       int32 0 }
    }
    int32 4  int32 3  int32 2  int32 1  int32 0   # items: buttons, then the message
    int32 55                                 # hot keys: none bound
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
    int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1  int32 -1
}

