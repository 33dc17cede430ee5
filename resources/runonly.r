# Why a VI cannot run in this run-time system: the alert of the Run command
# and of the state panel's run button, one message per reason.
resource 'STR#' 14200 name "_RO VI Errors" strings {
    "The VI is not executable.  The full development version of Quarbit is required to fix the errors."   # 1 the VI itself
    "A subVI is not executable.  The full development version of Quarbit is required to fix the errors."  # 2 a subVI
    "A subVI, Type Definition, or external subroutine is missing or inconsistent with the current VI."    # 3 a missing or inconsistent subVI
    "A subVI is already running. You cannot run this VI until the subVI stops."                           # 4 a subVI running
    "VI has an error of type %lx.  The full development version of Quarbit is required to fix the errors."  # 5 any other: the flags word
}
