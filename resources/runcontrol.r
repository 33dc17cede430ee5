# Texts of run control and of the datalog alerts around a run.

# The reset dialog's message, followed by the VI's name.
resource 'STR ' 2026 name "_Resetting VI" string "Resetting VI: "

# The error stop of a run: the place is item 1 for a control, item 2 for a
# node; item 3 is the message (top-level VI, place, label, index, subVI).
resource 'STR#' 313 name "_Error stop" strings {
    "control"                                                               # 1
    "node"                                                                  # 2
    "VI \"%p\" was stopped at %p %p 0x%lx of subVI \"%p\""                 # 3
}

# Interactive retrieval of datalog records.
resource 'STR#' 700 name "_Datalog retrieval" strings {
    "Cannot enter interactive retrieval mode.  %p"                          # 1
    "Exiting interactive retrieval mode.  %p"                               # 2
    "Could not retrieve currently selected record from VI %p's log file %z." # 3
    "The VI's log file could not be opened."                                # 4
    "The VI's log file has no records."                                     # 5
    "Delete the records marked for deletion from the VI's log file?"        # 6
    "The data in the VI's log file is incompatible with the VI's front panel." # 7
    "0"                                                                     # 8
    " [0..%ld]"                                                             # 9
}

# Logging front panel data.
resource 'STR#' 701 name "_Datalog logging" strings {
    "There is no front panel data to log."                                  # 1
    "The log file of VI \"%p\" cannot be used.  %p"                         # 2
    "VI's log file no longer has any records.  Do you want to delete the VI's log file?" # 3
    "The chosen log file could not be opened; the previous one is kept."    # 4
    "Error logging front panel data to VI's log file."                      # 5
    "Select a log file for VI %p"                                           # 6
    "Cannot log front panel of VI with broken run arrow."                   # 7
    "The datalog \"%z\" must be converted to the current format.  This will prevent earlier versions of Quarbit from reading it." # 8
    "Its log file is %z."                                                   # 9
    "It has no log file."                                                   # 10
    "The log file path associated with this VI refers to an existing directory, VI library or non-datalog file.  Do you want to use this path anyway?" # 11
    "Convert"                                                               # 12
}
