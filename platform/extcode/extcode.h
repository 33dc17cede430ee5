/* The header that external code (code resources of VIs and device drivers)
 * compiles against, in C or C++: the module header record that the loader
 * finds by the symbol QBSBHead, the names the loader looks for, and the
 * prototypes of the exported routines a module may call by name. The
 * loader (platform/qbextcode.h) includes it too, so the two cannot disagree. */
#ifndef QB_EXTCODE_EXTCODE_H
#define QB_EXTCODE_EXTCODE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The module header: pointer-sized words, word n at byte n * 8. The module
 * fills the kind and the version; the loader fills words 4, 5 and 7 to 10
 * when it loads the module; words 11 and 12 belong to the module's user (a
 * driver's procedure table and use count). */
typedef struct ExtCodeRec {
    uintptr_t reserved0;
    uintptr_t reserved1;
    uintptr_t kind;        /* 2: QB_EXTCODE_KIND_CIN or QB_EXTCODE_KIND_DRVR */
    uintptr_t version;     /* 3: 0..3 the entry is QBSBMain, 4 gQBExtCodeDispatchTable */
    void *entry;           /* 4: the entry symbol's address */
    uintptr_t reserved5;   /* 5: 0 */
    uintptr_t reserved6;
    intptr_t file;         /* 7: the shared object's file descriptor, else 0 */
    void *library;         /* 8: the library handle (shared object), the writable part (relocatable object) */
    const void *rtTable;   /* 9: the run-time routine table (relocatable object), else 0 */
    void *code;            /* 10: the reservation that holds the module (relocatable object), else 0 */
    uintptr_t user[2];     /* 11, 12: the user's own words */
} ExtCodeRec;

#define QB_EXTCODE_KIND_CIN 0x43494E20u  /* 'CIN ' */
#define QB_EXTCODE_KIND_DRVR 0x44525652u /* 'DRVR' */
/* The newest header version the loader knows. */
#define QB_EXTCODE_VERSION_MAX 4

/* What a module defines:
 *   ExtCodeRec QBSBHead;                       its header (writable data)
 *   void *QBSBMain = (void *)MyMain;           versions 0..3: a word holding the main routine
 *   void *gQBExtCodeDispatchTable[] = {...};   version 4 (shared objects only) */

/* A module that calls other code resources, or reads resources, by name
 * (through its link information 'LIsb') defines its header as the first
 * member of a larger record: the pointer-sized words that follow the header
 * in that record are its link area. When a name the link information lists
 * becomes available the system stores in the words its call sites name the
 * subroutine's entry (the main routine, or the first routine of a dispatch
 * table) or the resource's handle, and clears them when the name goes.
 * Call site QB_EXTCODE_FIRST_LINK_SITE names the first word, each next word
 * is 8 further on; site 0 names none. For example:
 *   struct { ExtCodeRec head; void *links[2]; } QBSBHead = {{0, 0, QB_EXTCODE_KIND_CIN, 4}, {0, 0}};
 * whose link information names its two words with the sites 56 and 64. */
#define QB_EXTCODE_FIRST_LINK_SITE 56

/* Values handed to a code resource are laid out as the system lays typed
 * data out (native byte order, each value at its offset rounded up to its
 * natural alignment, at most 8), except that a string or an array is an
 * 8-byte pointer aligned to 8. A string's points at its first character,
 * its int32 length in the 4 bytes before it; an array's points at element 0,
 * its int32 dimension sizes making up the dimension block, which element 0
 * follows at the block's end rounded up to the element's alignment. Either
 * is null when empty. Elements of arrays that hold strings or arrays are
 * laid out the same way. What the code writes into flat data and into the
 * characters and elements the pointers lead to comes back to the caller;
 * the pointers themselves are not read back. */

/* Exported routines, called by name. */
unsigned char **DSNewHandle(int32_t size);
unsigned char **DSNewHClr(int32_t size);
unsigned char *DSNewPtr(int32_t size);
unsigned char *DSNewPClr(int32_t size);
int32_t DSDisposeHandle(unsigned char **h);
int32_t DSDisposePtr(unsigned char *p);
int32_t DSGetHandleSize(unsigned char **h);
int32_t DSSetHandleSize(unsigned char **h, int32_t size);
unsigned char **AZNewHandle(int32_t size);
unsigned char **AZNewHClr(int32_t size);
unsigned char *AZNewPtr(int32_t size);
unsigned char *AZNewPClr(int32_t size);
int32_t AZDisposeHandle(unsigned char **h);
int32_t AZDisposePtr(unsigned char *p);
int32_t AZGetHandleSize(unsigned char **h);
int32_t AZSetHandleSize(unsigned char **h, int32_t size);
int32_t DBPrintf(const char *fmt, ...);

#ifdef __cplusplus
}
#endif

#endif
