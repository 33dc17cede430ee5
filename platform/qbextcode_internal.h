// Shared between the external-code manager's sources and its tests and fuzz
// target: the relocatable-object loader, which works on bytes, and the
// recogniser of the original processor's object forms.
#pragma once

#include "platform/qbextcode.h"

namespace extcode {

// More bytes than any process can map (the user address space): a module
// whose layout spans this many or more, code, data and the loader's own
// slots together, cannot be had (mgErrMemFull). Below that, the module is
// mapped when the system gives the pages, and each reference is checked to
// fit where it lands.
constexpr uint64 kMaxModuleSpan = uint64(1) << 47;

// Loads an ELF64 x86-64 relocatable object of size bytes into one fresh
// reservation: code and read-only data first, then a jump stub and an
// 8-byte address slot for each outside routine reached by a call or through
// the global offset table, then the writable sections and the common
// symbols. The reservation lies within 2 GiB of the program's own image
// where a place is free, so that code compiled as position-independent
// executable code (which reads the program's data, exported by name,
// PC-relative) reaches it. Undefined symbols are looked up in gSparcSymTab.
// The code part becomes read-and-execute after relocation; the writable
// part stays read-write. The module header must lie in writable data and be
// of version 3 or below.
// Returns: mgNoErr, *header and, when linkAreaSize is given, the bytes of
// the link area after the header in its symbol (whole 8-byte words);
// mgErrExtCodeFormat for an image that is not such an object or is
// malformed anywhere, an unknown symbol, a relocation type not supported or
// a value that does not fit where the module lies; mgErrMemFull when the
// module's pages cannot be had.
// Side effects: nothing stays of a failed load.
MgErr PrepElfRelocatable(const uint8 *image, size_t size, const void *rtTable, ExtCodeRec **header,
                         size_t *linkAreaSize = nullptr);
// Unmaps a module from PrepElfRelocatable (its header lies inside it).
void ReleaseElfRelocatable(ExtCodeRec *header);

// The word of a link area of areaSize bytes after header that callSite
// names (ExtCodeLinkWord, platform/qbextcode.h); null when it names none.
void **LinkAreaWord(const ExtCodeRec *header, size_t areaSize, uint32 callSite);

// True, after a debug line that names the form, for a SunOS SPARC a.out
// image or a 32-bit SPARC ELF image: code of the original processor, which
// this system recognises and refuses.
bool IsForeignProcessorCode(const uint8 *image, size_t size);

}  // namespace extcode
