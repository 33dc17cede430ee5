# The signature and three bytes of the version: 17 bytes.
resource 'RTMN' 1 record { hex "010100" }
