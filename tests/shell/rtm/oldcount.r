# The old form with an entry count beyond its entries.
resource 'RTMN' 1 record {
    uint32 0x1000000 int32 3
    uint32 0 int32 0 int32 0 uint32 1 int32 0
}
