# The signature and the version, no description: 18 bytes.
resource 'RTMN' 1 record { uint32 0x1010000 }
