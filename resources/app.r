# Texts of the application's start-up and launch.

# The banner of VI windows by release stage of 'vers' 2: none for a
# release, then beta, alpha and development.
resource 'STR#' 11600 name "_Type banner" strings {
    ""                # 1 release
    ""                # 2
    ""                # 3
    " Beta "          # 4
    " Alpha "         # 5
    " Development "   # 6
}

# The disk-space check of the temporary folder at start-up.
resource 'STR#' 29370 name "_Disk space" strings {
    "There is less than %ldK of disk space available on volume %z.  Quarbit cannot run until you make more disk space available."
    "There is less than %ldK of disk space available on volume %z.  Quarbit can run, but we recommend that you make more disk space available."
    "Could not determine the amount of disk space on volume %z. Error = %ld."
}

# The names of the numeric precisions of the preferences.
resource 'STR#' 11200 name "_Precisions" strings {
    "single"
    "double"
    "extended"
}

# The launch window's status line while a document opens.
resource 'STR#' 15001 name "_Launch" strings {
    "Loading \"%p\""
}
