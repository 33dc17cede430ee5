# The print manager's dialogs: page setup (paper, orientation and the
# command that prints) and the print dialog (all pages or a range). Panel
# scripts: centred windows whose item numbers follow the order written.

resource 'DLG2' 2600 name "_Page Setup" record {
    int32 1  int32 0
    int16 -32768  int16 -32768              # centred
    int16 0  int16 0  int16 200  int16 360  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "Page Setup"
    int32 6
    # 1 OK
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 161  int16 272  int16 181  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "OK"  pstring "OK"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 160  int16 270  int16 182  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 2 Cancel
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 161  int16 182  int16 181  int16 258
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 160  int16 180  int16 182  int16 260
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 3 the paper: a ring of the papers' names, after "Paper Size:"
    sized {
        padded "Ring"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 3  int32 10 int16 -1 int16 0  int32 13 int16 -1 int16 0  int32 9 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 12  int16 10  int16 28  int16 110
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 11  hex "50617065722053697a653a"
        }
        block 'MLbl' {
            uint32 0  int16 12  int16 0  int16 0  int16 0
            int16 12  int16 124  int16 28  int16 330
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 7
            pstring "Letter 8.5 x 11 in"  pstring "Legal 8.5 x 14 in"  pstring "Tabloid 11 x 17 in"
            pstring "A3 297 x 420 mm"  pstring "A4 210 x 297 mm"  pstring "B4 250 x 354 mm"
            pstring "B5 182 x 257 mm"
        }
        block 'Cosm' {
            uint32 0  int16 28  int16 0  int16 0  int16 0
            int16 10  int16 120  int16 30  int16 350
            uint32 0  uint32 0xFFFFFF  int32 0  int32 0
        }
        block 'SNUM' { int16 6  int16 -2 }
    }
    # 4 portrait (a radio pair with 5, under "Orientation:")
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 45  int16 122  int16 65  int16 228
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Portrait"  pstring "Portrait"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 44  int16 120  int16 66  int16 230
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 5 landscape
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 45  int16 242  int16 65  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Landscape"  pstring "Landscape"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 44  int16 240  int16 66  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 6 the print command
    sized {
        padded "String"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x8  int16 16  int16 0  int16 0  int16 0
            int16 84  int16 10  int16 100  int16 110
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 13  hex "5072696e74205363726970743a"
        }
        block 'Labl' {
            uint32 0x0  int16 11  int16 0  int16 0  int16 0
            int16 82  int16 120  int16 102  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
    }
    int32 6  int32 5  int32 4  int32 3  int32 2  int32 1  int32 0
}

resource 'DLG2' 2401 name "_Printer Setup" record {
    int32 1  int32 0
    int16 -32768  int16 -32768              # centred
    int16 0  int16 0  int16 140  int16 360  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "Printer Setup"
    int32 6
    # 1 all pages (a radio pair with 2, after "Pages:")
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 11  int16 82  int16 31  int16 158
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "All"  pstring "All"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 10  int16 80  int16 32  int16 160
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 2 a range
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 45  int16 12  int16 65  int16 88
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "From:"  pstring "From:"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 44  int16 10  int16 66  int16 90
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 3 the first page
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 46  int16 96  int16 62  int16 100
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 44  int16 100  int16 64  int16 170
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # 4 the last page
    sized {
        padded "Numeric"  int32 0
        block 'DDOD' {
            uint32 0  int16 0  int16 0  int16 0
            int16 2  int32 10 int16 -1 int16 0  int32 10 int16 -1 int16 0
        }
        block 'Labl' {
            uint32 0x0  int16 16  int16 0  int16 0  int16 0
            int16 46  int16 180  int16 62  int16 210
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 3  hex "546f3a"
        }
        block 'Labl' {
            uint32 0x0  int16 10  int16 0  int16 0  int16 0
            int16 44  int16 214  int16 64  int16 284
            uint32 0xFFFFFF  uint32 0xFFFFFF  uint32 0
            int32 0  int32 0  int16 2  int16 2  int16 2  int16 2
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 0
        }
        block 'SNUM' { int16 7  int16 -2 }
    }
    # 5 Print
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 101  int16 272  int16 121  int16 348
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Print"  pstring "Print"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 100  int16 270  int16 122  int16 350
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    # 6 Cancel
    sized {
        padded "Boolean"  int32 0
        block 'DDOD' {
            uint32 0x40000  int16 0  int16 0  int16 0
            int16 2  int32 13 int16 -1 int16 0  int32 11 int16 -1 int16 0
        }
        block 'MLbl' {
            uint32 0x10  int16 22  int16 21  int16 15  int16 0
            int16 101  int16 182  int16 121  int16 258
            uint32 0x1000000  uint32 0x1000000  uint32 0
            int32 0  int32 0  int16 0  int16 0  int16 0  int16 0
            int32 0
            uint8 1  uint8 0  uint8 0  uint8 0
            int32 2  pstring "Cancel"  pstring "Cancel"
        }
        block 'MCos' {
            uint32 0  int16 21  int16 0  int16 0  int16 0
            int16 100  int16 180  int16 122  int16 260
            uint32 0xFFFFFF  uint32 0xFFFFFF
            int32 2  int32 0 int32 272  int32 0 int32 273
        }
    }
    int32 6  int32 5  int32 4  int32 3  int32 2  int32 1  int32 0
}
