# Levels that jump from the bar straight to an item of a menu.
resource 'RTMN' 1 menu version 0x1010000 {
    0 "Menu Bar" ""  1 ""
    2 "Lost"     "L" 1 ""
}
