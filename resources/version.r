# Version records of the program.

# The version of the resource file, which must match the program's own
# version at start-up: 5.0.1 release.
resource 'vers' 1 record {
    uint32 0x05018000    # packed version: 5, 0.1, release stage, build 0
    int16 0              # region code
    pstring "5.0.1"      # short version
    pstring "5.0.1"      # long version
}
