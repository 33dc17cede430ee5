# Texts of graphs.

# The names new graph cursors and plots get: a cursor numbered by its place
# in the cursor palette, a plot by its index counted from 0.
resource 'STR#' 314 name "_Graph cursor names" strings {
    "Cursor %ld"                                                            # 1
    "Plot %ld"                                                              # 2
}
