# The tip strips of the VI window's state panel: item n + 1 is the tip of
# the panel's button row n (an empty item: the row has no tip).
resource 'STR#' 11114 name "_State panel tips" strings {
    "Run"                                        # 1 row 0
    "Running"                                    # 2 row 1
    "SubVI Waiting to Run"                       # 3 row 2
    "SubVI Running"                              # 4 row 3
    "List Errors"                                # 5 row 4
    "Data Range Error"                           # 6 row 5
    "Run Continuously"                           # 7 row 6
    "Running Continuously"                       # 8 row 7
    "List Warnings"                              # 9 row 8
    "Cancel"                                     # 10 row 9
    "Confirm"                                    # 11 row 10
    "Step Into"                                  # 12 row 11
    "Step Over"                                  # 13 row 12
    "Step Out"                                   # 14 row 13
    "Compiling"                                  # 15 row 14
    "Pause"                                      # 16 row 15
    "Do not Pause"                               # 17 row 16
    "Cancel"                                     # 18 row 17
    "Run"                                        # 19 row 18
    "Run without Pausing"                        # 20 row 19
    "Delete Data Record"                         # 21 row 20
    "Restore Data Record"                        # 22 row 21
    "Edit Mode"                                  # 23 row 22
    "Customize Mode"                             # 24 row 23
    ""                                           # 25 row 24
    "Vertical Layout"                            # 26 row 25
    "Vertical Layout"                            # 27 row 26
    "Horizontal Layout"                          # 28 row 27
    "Horizontal Layout"                          # 29 row 28
    "Include VI Lib"                             # 30 row 29
    "Include VI Lib"                             # 31 row 30
    "Include Globals"                            # 32 row 31
    "Include Globals"                            # 33 row 32
    "Highlight Execution"                        # 34 row 33
    "Do not Highlight Execution"                 # 35 row 34
    "Highlighting is Off"                        # 36 row 35
    "Highlighting is On"                         # 37 row 36
    "Abort Execution"                            # 38 row 37
    "Display Retrieval Record"                   # 39 row 38
    "Enter Text"                                 # 40 row 39
    "Redo Layout"                                # 41 row 40
    "Include Type Def."                          # 42 row 41
    "Include Type Def."                          # 43 row 42
    ""                                           # 44 row 43
    "Invalid Control"                            # 45 row 44
    "Commit & Exit Retrieval"                    # 46 row 45
    "Pause"                                      # 47 row 46
    "Continue"                                   # 48 row 47
    "Skip to Beginning"                          # 49 row 48
    "Return to Caller"                           # 50 row 49
    "Run without Pausing"                        # 51 row 50
    "eraseRun"                                   # 52 row 51
    "eraseFRun"                                  # 53 row 52
    "eraseHilite"                                # 54 row 53
    "eraseReset"                                 # 55 row 54
    "erasePause"                                 # 56 row 55
    "eraseStepInto"                              # 57 row 56
    "eraseStepOver"                              # 58 row 57
    "eraseStepOutOf"                             # 59 row 58
    "eraseEnterText"                             # 60 row 59
    "eraseWarningButton"                         # 61 row 60
}
