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
