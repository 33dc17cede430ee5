# The VI Information dialog of a VI window's Show VI Info command, and its
# texts: the items are 1 OK, 2 Cancel, 3 Explain..., 4 the description, 5 to
# 8 the lock buttons, 9 the path, 10 to 12 the file's sizes, 13 to 17 the
# memory sizes (front panel, block diagram, code, data, total), 18 the name,
# 19 the revision and 20 the read-only note; the dialog shows 1, 4, 9, 10,
# 13 to 18 and hides the rest. Objects are adopted in front, so the object
# list runs from item 20 to item 1.
use "dialogitems.rt"

resource 'DLG2' 3700 name "_VI Information" record {
    int32 1  int32 0
    int16 80  int16 120                     # window top, left
    int16 0  int16 0  int16 324  int16 420  # as written
    int32 13  int32 0  uint32 0xFFFFFF      # style, 0, panel colour
    padded "VI Information"
    int32 20
    # 1: OK, which closes the dialog.
    button 293 332 313 408  292 330 314 410  "OK"
    # 2: Cancel (hidden).
    button 293 242 313 318  292 240 314 320  "Cancel"
    # 3: Explain... (hidden).
    button 293 152 313 228  292 150 314 230  "Explain..."
    # 4: the VI's description, in a box.
    sized {
        padded "String"  int32 0
        ddod 0 10 10
        label 16 58 10 74 210  12 "4465736372697074696f6e3a"  # "Description:"
        boxedlabel 11 76 10 150 410
    }
    # 5: Unlocked (no password) (hidden).
    button 163 252 179 408  162 250 180 410  "Unlocked (no password)"
    # 6: Locked (no password) (hidden).
    button 185 252 201 408  184 250 202 410  "Locked (no password)"
    # 7: Password-protected (hidden).
    button 207 252 223 408  206 250 224 410  "Password-protected"
    # 8: Change Password... (hidden).
    button 229 252 245 408  228 250 246 410  "Change Password..."
    # 9: the VI's path.
    stringitem 32 10 48 60  5 "506174683a"  32 60 48 410  # "Path:"
    # 10: the size of the VI's file.
    stringitem 162 10 178 120  10 "5265736f75726365733a"  162 125 178 225  # "Resources:"
    # 11: the data (hidden).
    stringitem 250 250 266 310  5 "446174613a"  250 312 266 402  # "Data:"
    # 12: a total (hidden).
    stringitem 270 250 286 310  6 "546f74616c3a"  270 312 286 402  # "Total:"
    # 13: the panel's size.
    stringitem 182 10 198 120  12 "46726f6e742050616e656c3a"  182 125 198 225  # "Front Panel:"
    # 14: the block diagram's size.
    stringitem 202 10 218 120  14 "426c6f636b204469616772616d3a"  202 125 218 225  # "Block Diagram:"
    # 15: the code's size.
    stringitem 222 10 238 120  5 "436f64653a"  222 125 238 225  # "Code:"
    # 16: the data's size.
    stringitem 242 10 258 120  5 "446174613a"  242 125 258 225  # "Data:"
    # 17: the total.
    stringitem 262 10 278 120  6 "546f74616c3a"  262 125 278 225  # "Total:"
    # 18: the VI's name.
    stringitem 10 10 26 60  5 "4e616d653a"  10 60 26 410  # "Name:"
    # 19: the revision (hidden).
    sized {
        padded "Numeric"  int32 0
        ddod 0x1 10 10
        label 16 162 250 178 360  17 "43757272656e74205265766973696f6e3a"  # "Current Revision:"
        boxedlabel 10 160 362 178 410
        block 'SNUM' { int16 3  int16 -2 }
    }
    # 20: the read-only note (hidden).
    stringitem 150 10 160 410
        156 "546869732066696c6520697320726561642d6f6e6c792e20596f752063616e20656469742069742062792073656c656374696e67204f7065726174653e3e4368616e676520746f2045646974204d6f64652e2020486f77657665722c20796f752077696c6c206e6f742062652061626c6520746f207361766520796f7572206368616e67657320746f207468652073616d65206c6f636174696f6e2e"
        160 10 160 410
        # "This file is read-only. You can edit it by selecting Operate>>Change to Edit Mode.  However, you will not be able to save your changes to the same location."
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
