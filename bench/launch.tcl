# The reference of the launch benchmark: a window with a label and a button,
# shown, then the end of the program.
label .label -text "Counter"
button .button -text "Stop" -command exit
pack .label .button
update
exit
