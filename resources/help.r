# Online help: the names of the help files looked up in the help folder.
resource 'STR#' 30001 name "Help file list" strings {
    "qbhelp.hlp"     # 1 the main reference
    "qlang.hlp"      # 2 the default file of the run-time routine
    "qbinstio.hlp"   # 3 instrument I/O
    "qbcomm.hlp"     # 4 communication
    "qlang.hlp"      # 5
}
