# The file kinds and their file-name extensions, handed to the file manager
# at start-up: it types files without a resource header by their extension,
# and names made for a kind (a new VI library) get the kind's extension.
# Each entry: the four-character kind, then the extension, zero-padded to
# four bytes.

resource 'EXTL' 0 name "fileExtensionList" record {
    int32 12
    fourcc 'QBCC'  hex "63746C00"   # ctl
    fourcc 'QBIN'  hex "76690000"   # vi
    fourcc 'QBAR'  hex "76706B00"   # vpk
    fourcc 'QBSB'  hex "6C736200"   # lsb
    fourcc 'QBDL'  hex "6C6F6700"   # log
    fourcc 'VILB'  hex "6C696200"   # lib
    fourcc 'ALTH'  hex "686C7000"   # hlp
    fourcc 'LMNU'  hex "6D6E7500"   # mnu
    fourcc 'QBWZ'  hex "77697A00"   # wiz
    fourcc 'sVIN'  hex "76697400"   # vit
    fourcc 'sVCC'  hex "63747400"   # ctt
    fourcc 'RMNU'  hex "72746D00"   # rtm
}

# The shared-library kind of this platform.
resource 'EXTL' 2 name "solarisExtensionList" record {
    int32 1
    fourcc 'shlb'  hex "736F0000"   # so
}
