# The import of VI strings: the report's headings, the error and warning
# messages, the alerts of file failures and the texts of the error types
# (item 16 + type for types 1 to 9, item 14 + type for types 12 to 19).
resource 'STR#' 19001 name "_VI Strings Import" strings {
    "Errors importing VI strings into \"%p\" from \"%s\":\n"                # 1 heading after an error: VI, file
    "%d warning(s) importing VI strings into \"%p\" from \"%s\":\n"         # 2 heading after warnings: count, VI, file
    "%p: %p at line %d, near \"%p\"\n"                                      # 3 an object's error: object, text, line, context
    "%p at line %d, near \"%p\"\n"                                          # 4 the VI's error: text, line, context
    "The VI was saved by version %p, the strings file by version %p.\n"    # 5 version warning: VI's, file's
    "The VI was saved by version %p; the strings file names no version.\n"  # 6 version warning, the file naming none: VI's
    "%p: unknown attribute at line %d, near \"%p\"\n"                       # 7 unknown attribute: object, line, context
    "VI strings imported into \"%p\" from \"%s\".\n"                        # 8 heading after a clean import: VI, file
    ""                                                                      # 9
    ""                                                                      # 10
    ""                                                                      # 11
    ""                                                                      # 12
    ""                                                                      # 13
    ""                                                                      # 14
    "The VI strings file could not be read."                                # 15 alert
    "The VI strings report could not be written."                           # 16 alert
    "Unknown tag"                                                           # 17 type 1
    "Unexpected tag"                                                        # 18 type 2
    "Syntax error"                                                          # 19 type 3
    "End of file inside an element"                                         # 20 type 4
    "Unknown attribute"                                                     # 21 type 5
    "Bad attribute value"                                                   # 22 type 6
    "Part ID differs from the object's"                                     # 23 type 7
    "Part order differs from the object's"                                  # 24 type 8
    "Control ID differs from the object's class"                            # 25 type 9
    "No section for this VI"                                                # 26 type 12
    "Out of memory, or a value could not be stored"                         # 27 type 13
    "Default data do not match the control's type"                          # 28 type 14
    ""                                                                      # 29
    "Cell font entry names another cell"                                    # 30 type 16
    "Control name differs from the control's label"                         # 31 type 17
    "Item count differs from the control's"                                 # 32 type 18
    "A path component cannot be added to the path"                          # 33 type 19
}
