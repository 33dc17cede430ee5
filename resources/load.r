# The texts of finding and loading VIs and their code: the refusals of a
# chosen file of the wrong kind, the file-dialog prompts, the search and
# progress texts, and the load alerts. Empty items hold the places of texts
# no code shows.

# A file chosen for a missing item is not of the kind asked for.
resource 'STR#' 299 name "_Wrong file kind" strings {
    "The file %p is not a VI.\nSelect another?"                 # 1 a VI
    "The file %p is not a subroutine.\nSelect another?"         # 2 a code resource file
    "The file %p is not a custom control.\nSelect another?"     # 3 a custom control
    "The selected file was not of type %4c.\nSelect another?"   # 4 any other kind
}

# Prompts of the file dialog.
resource 'STR#' 11501 name "_File dialog prompts" strings {
    ""                                                  # 1
    ""                                                  # 2
    "Choose a code resource file:"                      # 3
    ""                                                  # 4
    ""                                                  # 5
    "Choose the VI to open:"                            # 6
    ""                                                  # 7
    ""                                                  # 8
    "Please find the file of type %4c named \"%p\""     # 9
    ""                                                  # 10
    ""                                                  # 11
    ""                                                  # 12
    ""                                                  # 13
    "Choose a custom control to open:"                  # 14
    "Choose a file of type %4c to open:"                # 15
    ""                                                  # 16
    ""                                                  # 17
    ""                                                  # 18
    "Please find the VI named \"%p\""                   # 19
    "Please find the Type Definition named \"%p\""      # 20
    ""                                                  # 21
    ""                                                  # 22
    ""                                                  # 23
    ""                                                  # 24
    ""                                                  # 25
    "Choose a directory or VI library:"                 # 26
    "Select a library:"                                 # 27
}

# The buttons of the two-button questions that answer yes or no: the
# search path's question below and the datalog's questions.
resource 'STR#' 14535 name "_No Yes" strings {
    "No"                                                                # 1
    "Yes"                                                               # 2
}

# The search for missing items and the load progress dialog.
resource 'STR#' 15000 name "_Load progress" strings {
    "Do you wish to add the directory \"%p\" to your search path?"     # 1
    ""                                                                  # 2
    "Some subVIs or controls have not been loaded yet. Do you want to open %p without them?"  # 3
    "Yes"                                                               # 4
    "No"                                                                # 5
    "Continue Loading"                                                  # 6
    "Ignore Control"                                                    # 7 ignore button: 'QBCC'
    "Ignore QBSB"                                                       # 8 'QBSB'
    "Ignore SubVI"                                                      # 9 any other kind
    "Ignore Library"                                                    # 10 'XFun'
    "%ld Loaded"                                                        # 11
}

# Alerts of loading VIs and their code.
resource 'STR#' 14545 name "_Load alerts" strings {
    "The log file binding of \"%p\" could not be read and has been cleared."                    # 1
    ""                                                                                           # 2
    ""                                                                                           # 3
    "The \"%p\" CIN was built with a newer version of the external-code tools and could not be loaded."  # 4
    ""                                                                                           # 5
    ""                                                                                           # 6
    ""                                                                                           # 7
    "Could not get resource named \"%p\"."                                                      # 8
    "Could not get resource named \"%p\" from \"%p\"."                                          # 9
    "Top level VI(s) could not be opened."                                                      # 10
    "This is the application template and cannot be run alone."                                # 11
    "Cannot load a Subroutine as a CIN."                                                        # 12
}
