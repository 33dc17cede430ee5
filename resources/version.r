# Version records of the program.

# The version of the resource file, which must match the program's own
# version at start-up: 5.0.1 release.
resource 'vers' 1 record {
    uint32 0x05018000    # packed version: 5, 0.1, release stage, build 0
    int16 0              # region code
    pstring "5.0.1"      # short version
    pstring "5.0.1"      # long version
}

# The application's own version: 5.0.1 release. Its short version text is the
# one the launch messages show, and its release stage chooses the banner of
# VI windows (STR# 11600).
resource 'vers' 2 record {
    uint32 0x05018000    # packed version: 5, 0.1, release stage, build 0
    int16 0              # region code
    pstring "5.0.1"      # short version
    pstring "5.0.1"      # long version
}

# The oldest version whose VIs the program loads at all: 4.0.
resource 'vers' 3 record {
    uint32 0x04008000    # packed version: 4, 0.0, release stage, build 0
    int16 0              # region code
    pstring "4.0"        # short version
    pstring "4.0"        # long version
}

# The language of the program's texts: region code 0, the default language.
resource 'vers' 5 record {
    uint32 0x05018000    # packed version: 5, 0.1, release stage, build 0
    int16 0              # region code
    pstring "5.0.1"      # short version
    pstring "English"    # long version
}
