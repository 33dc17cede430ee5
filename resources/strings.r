# Message lists of the platform managers.

# Memory-full messages by operation (item 1 for operation 0, and so on): shown
# when an allocation fails.
resource 'STR#' 10000 name "_MemFullOperations" strings {
    "Not enough memory to complete this operation."
    "Not enough memory to open control editor."
    "Not enough memory to change to customize mode."
    "Not enough memory to update probe."
    "Not enough memory to create this object."
}

# Descriptions of the manager error codes: string n describes code n.
resource 'STR#' 10001 name "_mgerr descriptions" strings {
    "A bad argument was passed to a manager function."                      # 1
    "Memory is full."                                                       # 2
    "Wrong memory zone accessed."                                           # 3
    "End of file encountered."                                              # 4
    "File is already open."                                                 # 5
    "Generic file I/O error occurred."                                      # 6
    "File not found."                                                       # 7
    "File permission error occurred."                                       # 8
    "Disk is full."                                                         # 9
    "Duplicate path error."                                                 # 10
    "Too many files open."                                                  # 11
    "Some system capacity necessary for operation is not enabled."          # 12
    "Resource file not found."                                              # 13
    "Cannot add resource."                                                  # 14
    "Resource not found."                                                   # 15
    "Image not found."                                                      # 16
    "Not enough memory to manipulate image."                                # 17
    "Pen does not exist."                                                   # 18
    "Bad configuration type."                                               # 19
    "Configuration token not found."                                        # 20
    "Error occurred parsing configuration string."                          # 21
    "Configuration allocation error occurred."                              # 22
    "External code format error occurred."                                  # 23
    "External code offset error occurred."                                  # 24
    "External code not present."                                            # 25
    "Window is null."                                                       # 26
    "Mixup error destroying window."                                        # 27
    "Menu is null."                                                         # 28
    "Print aborted."                                                        # 29
    "Print record is bad."                                                  # 30
    "Print driver error occurred."                                          # 31
    "Windows error occurred during print."                                  # 32
    "Memory error occurred during print."                                   # 33
    "Print dialog error occurred."                                          # 34
    "Generic print error occurred."                                         # 35
    "Device reference number is invalid."                                   # 36
    "Device not found."                                                     # 37
    "Device parameter error occurred."                                      # 38
    "Device unit error occurred."                                           # 39
    "Cannot open device."                                                   # 40
    "Device call aborted."                                                  # 41
    "Generic error occurred."                                               # 42
    "Cancelled by user."                                                    # 43
    "Invalid ObjID."                                                        # 44
    "Invalid ObjID."                                                        # 45
    "Invalid ObjID."                                                        # 46
    "Invalid heap."                                                         # 47
    "Bad defproc identifier."                                               # 48
    "Null defproc in table."                                                # 49
    "Invalid object message."                                               # 50
    "Null method pointer."                                                  # 51
    "Unknown message."                                                      # 52
    "Capability not supported."                                             # 53
    "Incorrectly formed network address."                                   # 54
    "Network operation is not yet finished."                                # 55
    "Network operation time limit exceeded."                                # 56
    "An operation is already in progress on the specified network connection." # 57
    "Network operation is not supported by the system."                     # 58
    "Network is down or unreachable."                                       # 59
    "Network address is currently in use."                                  # 60
    "Not enough system memory to complete the network operation."           # 61
    "System caused the network connection to be aborted."                   # 62
    "Network connection refused."                                           # 63
    "Operation is invalid on an unconnected network connection."            # 64
    "Operation is invalid on a connected network connection."               # 65
    "Peer has closed the network connection."                               # 66
    "AppMsg Mgr. could not initialize."                                     # 67
    "A bad Occurrence was encountered in an Occurrence Manager function."   # 68
    "OnOccur(oh) was called with an Occurrence Handler which is not bound to a valid Occurrence." # 69
    "The FunnyQ does not have room for an occurrence."                      # 70
    "The file is not a datalog containing data of the specified type."      # 71
    "An asynchronous CIN cannot be called from subroutine VI."              # 72
    "AppMsg Mgr. encountered an unrecognized type."                         # 73
    "Memory has been corrupted."                                            # 74
    "Could not create temporary DLL."                                       # 75
    "CIN compiled with old version of compiler."                            # 76
    ""                                                                      # 77
    ""                                                                      # 78
    ""                                                                      # 79
    ""                                                                      # 80
    ""                                                                      # 81
    ""                                                                      # 82
    ""                                                                      # 83
    ""                                                                      # 84
    ""                                                                      # 85
    "CIN is newer than Q version."                                          # 86
    ""                                                                      # 87
    "Run Time Menu Error."                                                  # 88
    ""                                                                      # 89
    "No error."                                                             # 90
}

# The texts of the application's own error codes: string n is the text of
# code n + 999.
resource 'STR#' 10002 name "_App Error Strings" strings {
    "VI is currently not idle."                                                 # 1000
    "VI's front panel is not open."                                             # 1001
    "VI contains one or more invalid Type Definitions."                         # 1002
    "VI is not executable."                                                     # 1003
    "VI is not in memory."                                                      # 1004
    "VI execution has been disabled in VI Setup."                               # 1005
    "FPDCO on conpane thinks it is constant."                                   # 1006
    "No IP Rec In Summary."                                                     # 1007
    "Cannot load connector pane."                                               # 1008
    "Variant tag out of range."                                                 # 1009
    "No default or operate data."                                               # 1010
    "VI creation failed."                                                       # 1011
    "Cannot load block diagram."                                                # 1012
    "Cannot load front panel."                                                  # 1013
    "Linker error."                                                             # 1014
    "Printer not responding. Check printer configuration."                      # 1015
    "Cannot load History."                                                      # 1016
    "VI has been modified on disk since it was last loaded or saved."           # 1017
    "Unspecified error occurred."                                               # 1018
    "Untitled SubVIs exist"                                                     # 1019
    "This CIN can only be invoked from a registered wizard."                    # 1020
    "Illegal Object Id passed to wizard CIN."                                   # 1021
    "Wizard Template not found."                                                # 1022
    "Wizard template does not have a diagram."                                  # 1023
    "Call Instrument aborted."                                                  # 1024
    "Application Reference is invalid."                                         # 1025
    "VI Reference is invalid."                                                  # 1026
    "Reference can not be reserved as requested or is in improper reservation mode for requested operation."# 1027
    "Attribute selector is invalid."                                            # 1028
    "Attribute is read-only."                                                   # 1029
    "VI Reference is already reserved for editing."                             # 1030
    "VI Reference type does not match VI connector pane."                       # 1031
    "Server access denied."                                                     # 1032
    "Bad run-time menu file version."                                           # 1033
    "Bad run-time menu file."                                                   # 1034
    "Operation is invalid for this type of VI."                                 # 1035
    "Method selector is invalid."                                               # 1036
    "Incompatible VI Server protocol version."                                  # 1037
    "Required parameter missing."                                               # 1038
    "VI was aborted."                                                           # 1039
    "VI is password protected."                                                 # 1040
    "Incorrect password."                                                       # 1041
    "Attempted recursive call."                                                 # 1042
}

# Formats of the assertion messages: 1 for DBMgErr, 2 for DBAssert. The text
# keeps the backslash sequences \" and \n as two characters each; the
# formatter turns them into a quote and a line end when it prints.
resource 'STR#' 11502 name "_ErrStrings for Assert" strings {
    "Error #%ld %s: \\\"%s\\\", line %ld\\nQuarbit version %p\\nPlease record the preceding information and contact Kovrasta for technical support"
    "Failure %s: \\\"%s\\\", line %ld\\nQuarbit version %p\\nPlease record the preceding information and contact Kovrasta for technical support"
}
