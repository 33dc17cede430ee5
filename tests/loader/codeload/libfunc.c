/* A shared library whose function VIs call through library-function
 * references. */
#include <stdint.h>

int32_t CodeLoadTwice(int32_t v) { return 2 * v; }
