# The texts of a VI that could not be loaded: the alert's heading, and the
# load error codes (item 1 formats the alert's second line, item n explains
# load error n), with the oldest version whose VIs the program converts.

resource 'STR ' 81 name "_LoadError" string "An error occurred loading VI '%p'."

resource 'STR#' 14547 name "_loadErrors" strings {
    "Quarbit load error code %ld: %p"                                           # 1
    "Could not load front panel link information."                              # 2
    "Could not load front panel."                                               # 3
    "Front panel load detected link error."                                     # 4
    "Could not load block diagram link information."                            # 5
    "Could not load block diagram."                                             # 6
    "Block diagram load detected link error."                                   # 7
    "Could not load VI resource."                                               # 8
    "Version of VI is newer than Quarbit version."                              # 9
    "Version of VI is too old to convert to current Quarbit version."           # 10
    "VI cannot be converted to current version because it has no block diagram."  # 11
    "Could not load connector type map."                                        # 12
    "Could not load icon."                                                      # 13
    "Could not load data space type map."                                       # 14
    "Could not load default data."                                              # 15
    "Could not load data space link information."                               # 16
    "Could not load VI's link information."                                     # 17
    ""                                                                          # 18
    ""                                                                          # 19
    ""                                                                          # 20
    "An external subroutine required for execution could not be found."         # 21
    "This VI was compiled on another platform and can only be loaded in the full development version of Quarbit."  # 22
    "There is not enough memory to load this VI."                               # 23
    "This VI cannot be loaded because it is broken and has no block diagram."   # 24
    "This VI cannot be loaded because it is from an incompatible alpha, beta, or development system."  # 25
    "This VI cannot be loaded because it contains objects not recognized by Quarbit."  # 26
    "Could not load VI history."                                                # 27
    "Could not get VI file modification date."                                  # 28
    "Could not register VI with data type manager."                             # 29
    "Could not initialize password."                                            # 30
    "Could not load run-time menu path."                                        # 31
}

# The oldest version whose VIs the program converts: 5.0, build 8.
resource 'vers' 4 record {
    uint32 0x05008008    # packed version: 5, 0.0, release stage, build 8
    int16 0              # region code
    pstring "5.0"        # short version
    pstring "5.0"        # long version
}
