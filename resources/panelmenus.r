# The menus that controls of a panel pop up themselves.

# A numeric's radix menu: the title, then its items Decimal, Hex, Octal and
# Binary (the radix indicator of integer numerics opens it).
resource 'STR#' 57 name "_Radix menu" strings {
    "Format Base"
    "Decimal"
    "Hex"
    "Octal"
    "Binary"
}

# A path's validity menu: the title, then Valid Path and Not a Path (the
# validity glyph of path controls opens it).
resource 'STR#' 77 name "_Path Validity menu" strings {
    "Path Validity Base"
    "Valid Path"
    "Not a Path"
}

# A scale's marker spacing menu: the title, then Uniform and Arbitrary (the
# scale's pop-up menu attaches it).
resource 'STR#' 98 name "_Marker Spacing menu" strings {
    "Marker Spacing Base"
    "Uniform"
    "Arbitrary"
}
