# One byte of description: 19 bytes.
resource 'RTMN' 1 record { uint32 0x1010000 uint8 0 }
