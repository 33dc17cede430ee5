# A version this system does not read.
resource 'RTMN' 1 menu version 0x1020000 { 0 "Menu Bar" "" 1 "" }
