# Message lists of the VI server.

# The TCP server's status texts: 1 while it listens (the port), 2 when the
# last attempt to listen failed (its error), 3 otherwise.
resource 'STR#' 30060 name "_TCP Server Status" strings {
    "TCP Server active on port %ld"
    "TCP Server inactive:  listen failed with error %ld"
    "TCP Server inactive"
}
