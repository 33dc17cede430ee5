// The reader of link information, shared by loader/linkinfo.cpp with its
// tests and fuzz target: a resource read whole into native records, with
// every check made, before anything is published.
#pragma once

#include <vector>

#include "exec/linker.h"

// One reference (extern record) of a resource.
struct LinkInfoRef {
    uint32 classCode = 0;
    int16 cls = -1;                // its index in gPatches
    uint8 name[256] = {};
    std::vector<uint32> sites;
    std::vector<uint8> type;       // the expected type with its size word; empty for none
    FPath path = nullptr;          // owned; null for a null or empty path
};

// A resource read whole: the owner block and the references in order.
struct LinkInfoContent {
    uint32 ownerClass = 0;
    int16 ownerCls = -1;
    uint8 ownerName[256] = {};
    std::vector<LinkInfoRef> refs;

    LinkInfoContent() = default;
    LinkInfoContent(const LinkInfoContent &) = delete;
    LinkInfoContent &operator=(const LinkInfoContent &) = delete;
    ~LinkInfoContent();  // disposes of the paths still held
};

// Reads the size bytes of a link-information resource into *info, making
// every check CheckLinkInfo lists; call sites are checked against an owner
// object of ownerSize bytes (-1: the owner has no object). The linker's
// class table must be built. Returns true when the resource is acceptable;
// false (reason in the debug output) when it is refused.
bool ReadLinkInfo(const uint8 *bytes, int64 size, int64 ownerSize, LinkInfoContent *info);

// CheckLinkInfoOfClass that keeps what it read in *info, for a caller that
// adds the same bytes for the same owner next: the owner's object must keep
// its size until then, and a renaming of the bytes is made in *info too.
// Returns: mgNoErr; mgErrArg when the resource is malformed or of another class.
MgErr CheckLinkInfoKeepingIt(UHandle linkInfo, uintptr_t ownerObject, uint32 ownerClass, LinkInfoContent *info);

// AddLinkInfo of a resource read already (by CheckLinkInfoKeepingIt):
// answers as AddLinkInfo of its bytes would. The paths of *info are taken.
int32 AddLinkInfoRead(uintptr_t ownerObject, LinkInfoContent *info, FPath callerPath);
