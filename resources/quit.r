# The confirmation that quitting asks for while the user's VIs run.
resource 'STR#' 14537 name "_Quit" strings {
    "Quitting will abort all running VIs."                              # 1 the message
    "Quit"                                                              # 2 the button that quits
}
