# A run-time menu of the first old version: a user menu with a submenu, an
# application item and a shifted named-key shortcut. The editor's bits in the
# header and flags are cleared on load.
resource 'RTMN' 1 menu version 1 {
    0 "Menu Bar"   ""          0x1     ""
    1 "File"       "File"      0x20001 ""
    2 "Save"       " Save "    0x20005 "F5"
    2 "More"       "More"      0x3     ""
    3 "Deeper"     "Deeper"    0x1     "x"
    1 "Edit"       "APP_EDIT"  0x1     ""
}
