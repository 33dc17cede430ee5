/* The library that needsdep.c links against. */
int ExtDepValue(void) { return 42; }
