# Texts of graphs.

# The name a new graph cursor gets, numbered by its place in the cursor
# palette.
resource 'STR#' 314 name "_Graph cursor names" strings {
    "Cursor %ld"                                                            # 1
}
