// The layout step of the clump-code tool: turns a parsed relocatable object
// into a code block (header, code, read-only data, one address slot per
// outside target, patch list). Used by tools/clumpcc/clumpcc.cpp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/qbelf.h"

namespace clumpcc {

// Run-time routine names by table index, as "index name" lines (a name may
// list alternatives separated by '|'; "absent" lines name nothing; blank
// lines and lines starting with '#' are skipped).
// Returns "" and fills *out, or the first malformed line.
std::string ParseSlotMap(const std::string &text, std::map<std::string, int32> *out);

// Lays out the code block of obj: the 24-byte header (word 0 the offset of
// the init-code-pointers routine, word 1 'x64c', word 2 the patch list's
// offset or 0, word 5 'code', all big-endian), the executable sections, a
// jump stub per outside routine called directly, the read-only sections, one
// 8-byte slot per distinct outside target and the patch list ({slot offset,
// target index} big-endian pairs, ended by a zero pair). References inside
// the block are resolved in place.
// Returns "" and fills *block, or what was refused: writable data (naming the
// section or symbol), an absolute relocation (naming the symbol), an unknown
// outside name, a missing init-code-pointers routine, or a relocation the
// block cannot hold.
std::string BuildCodeBlock(const ElfObject &obj, const std::map<std::string, int32> &slots,
                           std::vector<uint8> *block);

}  // namespace clumpcc
