# The texts of the file dialog and of the file-name check. Items that nothing
# reads yet are empty; strings 15 to 22 end with a carriage return so that
# the reasons of one message stand on lines of their own.
resource 'STR#' 11500 name "_file dialog" strings {
    ""                                                                      # 1
    ""                                                                      # 2
    ""                                                                      # 3
    ""                                                                      # 4
    ""                                                                      # 5
    ""                                                                      # 6
    "%p exists already.  Do you want to replace it?"                        # 7
    "%p exists already."                                                    # 8
    "%p does not exist."                                                    # 9
    ""                                                                      # 10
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
    ""                                                                      # 25
    "Error accessing %p."                                                   # 26
    "%p is an existing %p."                                                 # 27
    ""                                                                      # 28
    ""                                                                      # 29
    ""                                                                      # 30
    "top level"                                                             # 31
    "(bad path)"                                                            # 32
    "file"                                                                  # 33
    "directory"                                                             # 34
    "VI library"                                                            # 35
    ""                                                                      # 36
    ""                                                                      # 37
    "Untitled"                                                              # 38
    ""                                                                      # 39
    "File name cannot end with dot."                                        # 40
}
