// Compiled code blocks: the header words the engine reads, the platform tag
// the loader checks, the copy of a block onto executable pages, its patch
// list applied against the run-time routine table, and the report of a bad
// block. Used by the VI loader; the table itself is assembled by the shell.
#pragma once

#include <cstddef>

#include "platform/bigendian.h"
#include "platform/manager.h"

// The header of a code block as stored (big-endian). The words between
// belong to the compiled code.
struct CodeBlockHeader {
    be32 initCodeOffset;  // word 0: offset of the init-code-pointers routine from the block's start
    beFourCC platform;    // word 1: platform tag, kCodePlatformTag for code of this build
    be32 patchListOffset; // word 2: offset of the patch list; 0 = none
    be32 word3;
    beFourCC oldPlatform; // word 4: the platform tag of blocks laid out before word 5 existed
    beFourCC layout;      // word 5: kCodeLayoutTag
};
static_assert(sizeof(CodeBlockHeader) == 24 && offsetof(CodeBlockHeader, patchListOffset) == 8 &&
              offsetof(CodeBlockHeader, oldPlatform) == 16 && offsetof(CodeBlockHeader, layout) == 20);

// One entry of a patch list (big-endian): the offset of the 8-byte slot to
// fill, from the block's start, and the index of its target. The list ends
// at an offset of 0, which needs no index word behind it.
struct QBRTRef {
    be32 offset;
    be32 index;
};
static_assert(sizeof(QBRTRef) == 8);

constexpr uint32 kCodePlatformTag = FourCC("x64c");
constexpr uint32 kCodeLayoutTag = FourCC("code");

// The number of slots of the run-time routine table, and the special target
// indices of a patch entry.
constexpr int32 kQBRTSlots = 1707;
constexpr int32 kQBRTUISliceWord = -2;  // the user-interface countdown word of gAA
constexpr int32 kQBRTTableAddress = -4; // the run-time routine table itself
constexpr int32 kQBRTInternals = -6;    // gQBInternals

// The load error for code built for another platform.
constexpr int32 kLoadErrOtherPlatform = 22;

// The bit of gCodeErrWord that GenCodeErr sets.
constexpr uint32 kCodeErrBit = 0x100;

extern "C" {
// A slot of the run-time routine table: every routine has its own fixed
// signature, and code calls it through the slot with that signature.
typedef void (*QBRTProc)(void);

// The run-time routine table the patches resolve against; null until the
// program installs its table. Tests point it at tables of their own.
extern const QBRTProc *gAppRTTable;

// Bit kCodeErrBit is set by every GenCodeErr; nothing clears it.
extern uint32 gCodeErrWord;

// Checks the platform tag of the code block in the AZ handle code: word 1
// when word 5 is kCodeLayoutTag, else word 4, must be kCodePlatformTag.
// Returns: 0; kLoadErrOtherPlatform for another tag, a block shorter than its
// header or a null handle.
int32 CodeBlockCheckPlatform(UHandle code);

// Gives the code block in the AZ handle code its executable copy and sets the
// data space's init-code-pointers slot to the copy's start plus word 0. Unless
// the VI of the data space is marked not executable, the patch list (word 2,
// when not 0) is applied to the copy before it becomes read-and-execute. A
// block copied before keeps its copy: only the slot is set.
// Returns: mgNoErr, also when the block is bad (see below); mgErrMemFull when
// the executable pages cannot be had (the VI is then marked not executable).
// Side effects: a block shorter than its header or a word 0 or 2 outside it
// is reported with GenCodeErr, marks the VI not executable with a failed
// patch (0x90000) and gets no copy (the slot is left as it was); a failed
// patch marks the VI the same way after the slot is set. The copy is kept
// with the code handle (CodeBlockCopy), so a VI whose code slot holds that
// handle reads it through VIGetCodeBlock.
MgErr InitCode(UHandle code, UHandle dsh);

// Applies the patch list at list to the block of size bytes at block: each
// entry's 8-byte, 8-aligned slot inside the block receives its target's
// address (gAppRTTable's slot for 0..1706, the special addresses for -2, -4
// and -6). The list itself must lie inside the block, and no slot may
// overlap it. A bad entry is reported with GenCodeErr and skipped; a list
// without its terminator inside the block fails there.
// Returns: 1 when any entry failed, else 0.
int32 PatchQBRTRefs(const uint8 *list, uint8 *block, int32 size);

// Reports a code error: value formatted with format (PPrintf), shown in the
// compiler-error text through the alert hook, and kCodeErrBit set in
// gCodeErrWord.
void GenCodeErr(const char *format, int32 value);

// The executable copy of a code handle; null when it has none.
const uint8 *CodeBlockCopy(UHandle code);
// Releases the executable copy of a code handle (one without does nothing);
// called when the handle is disposed of. Data spaces that point into the copy
// must be gone by then.
void CodeBlockRelease(UHandle code);
}
