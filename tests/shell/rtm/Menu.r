# The menu file of a built application's own library: one user item.
resource 'RTMN' 1 menu version 0x1010000 {
    0 "Menu Bar" ""     1 ""
    1 "Tools"    "Tools" 1 ""
    2 "Count"    "Count" 1 "K"
}
