// Tag lists as compiled code hands them to InstallTagList, for the tests of
// the tag list and of the Tag controls that show it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "types/taglist.h"

struct Tag {
    std::string name;
    uint8 flag = 0;
};

// A list as compiled code hands it over: a DS handle of {count, entries}
// whose names are LStr DS handles. Freed with FreeList.
inline UHandle MakeList(const std::vector<Tag> &tags) {
    UHandle list = DSNewHClr(kTagListHeaderSize + int32(tags.size() * sizeof(TagEntry)));
    EXPECT_NE(list, nullptr);
    int32 n = int32(tags.size());
    memcpy(*list, &n, sizeof n);
    for (int32 k = 0; k < n; k++) {
        const std::string &s = tags[size_t(k)].name;
        UHandle name = DSNewHandle(int32(sizeof(int32) + s.size()));
        EXPECT_NE(name, nullptr);
        reinterpret_cast<LStr *>(*name)->cnt = int32(s.size());
        memcpy(reinterpret_cast<LStr *>(*name)->str, s.data(), s.size());
        TagEntry *e = reinterpret_cast<TagEntry *>(*list + kTagListHeaderSize) + k;
        e->name = name;
        e->flag = tags[size_t(k)].flag;
    }
    return list;
}

inline void FreeList(UHandle list) {
    int32 n;
    memcpy(&n, *list, sizeof n);
    for (int32 k = 0; k < n; k++) {
        TagEntry *e = reinterpret_cast<TagEntry *>(*list + kTagListHeaderSize) + k;
        if (UHandle name = e->name) DSDisposeHandle(name);
    }
    DSDisposeHandle(list);
}

// Installs tags and frees the list given.
inline MgErr Install(const std::vector<Tag> &tags) {
    UHandle list = MakeList(tags);
    MgErr err = InstallTagList(list);
    FreeList(list);
    return err;
}
