# An entry count beyond the entries there are.
resource 'RTMN' 1 record {
    uint32 0x1010000 int32 0 0 2 1 int32 1000
    uint32 0 int32 8 hex "4D656E7520426172" int32 0 int32 0 uint32 1 int32 0
}
