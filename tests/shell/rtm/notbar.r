# A first entry that is not the bar.
resource 'RTMN' 1 menu version 0x1010000 {
    1 "File" "File" 1 ""
}
