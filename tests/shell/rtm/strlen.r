# A name whose length runs past the data.
resource 'RTMN' 1 record {
    uint32 0x1010000 int32 0 0 2 1 int32 1
    uint32 0 int32 0x7FFFFFF0 hex "4D656E75"
}
