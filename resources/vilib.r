# The messages of the run-time routines that add files to VI libraries and
# remove them: item n is message n.
resource 'STR#' 14551 name "_VPK tools errors" strings {
    "Can't get name from VI library path."                                  # 1
    "Can't get name from file system path."                                 # 2
    "Can't extract file from VI library."                                   # 3
    "Can't allocate new path."                                              # 4
    "Can't open VI library resource file."                                  # 5
    "Can't remove file from VI library."                                    # 6
    "Can't open file system resource file."                                 # 7
    "Unknown VI Library file type."                                         # 8
    "Palette position is out of range."                                     # 9
    "Can't create VI library."                                              # 10
    "File already exists in VI library."                                    # 11
    "Can't find file in VI library."                                        # 12
    "Can't get palette menu resource."                                      # 13
    "Palette position already occupied."                                    # 14
    "Can't rebuild palette menu."                                           # 15
    "Can't get version of file in file system."                             # 16
    "Can't add file to VI library."                                         # 17
    "VI library already exists."                                            # 18
    "Directory exists where VI library was specified."                      # 19
    "Can't release palette menu image."                                     # 20
    "File type is not valid in a VI library."                               # 21
    "File system file specification indicates a directory."                # 22
    "Invalid operation specified when removing a file from a VI library."   # 23
    "Paths to VI library tools must be absolute."                           # 24
    "Can't overwrite a VI library."                                         # 25
    "Error listing contents of VI library."                                 # 26
}
