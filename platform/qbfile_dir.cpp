// Folders: making them, listing their entries with flags and file types, and
// sorting a listing by name.
#include "platform/qbfile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbrsrc_internal.h"
#include "platform/qbsort.h"

static const char kDBSource[] = "file_dir";

using namespace fileimpl;

namespace {

constexpr int32 kNamesStep = 512;
constexpr int32 kTypesStep = 8 * int32(sizeof(DirEntryInfo));

UHandle AsHandle(CPStrHandle h) { return reinterpret_cast<UHandle>(h); }

// Grows h in steps until it holds at least need bytes.
MgErr Reserve(UHandle h, int32 need, int32 step) {
    int32 size = AZGetHandleSize(h);
    if (size >= need) return mgNoErr;
    while (size < need) size += step;
    return AZSetHandleSize(h, size);
}

// Gives info the type of the file: the one its header gave (headerErr
// mgNoErr), else the one its name gives. A header that could not be read for
// want of memory sets *err instead: the listing would give a type that the
// file does not have.
DirEntryInfo TypedEntry(DirEntryInfo info, MgErr headerErr, uint32 headerType, ConstPStr pname, MgErr *err) {
    if (headerErr == mgErrMemFull) {
        *err = mgErrMemFull;
        return info;
    }
    const uint32 type = headerErr == mgNoErr ? headerType : PStrHasRezExt(pname);
    if (type) {
        info.flags |= kHasType;
        info.type = type;
    }
    return info;
}

// Flags and type of the entry e of the folder open as dir; with
// kListRsrcTypes the type comes from a resource-file header when the file
// has one. *err is mgErrMemFull when the header cannot be read for want of
// memory. Only a regular file is opened for its header: opening a FIFO would
// block the listing, opening a device may do anything.
DirEntryInfo ExamineEntry(DIR *dir, const struct dirent *e, ConstPStr pname, int32 options, MgErr *err) {
    const char *name = e->d_name;
    DirEntryInfo info = {0, 0};
    if (name[0] == '.') info.flags |= kIsHidden;
    // A file the folder itself lists as regular is opened for its header at
    // once, without a look at it by name first: one walk of its path
    // instead of two. One that cannot be opened so (a link put in its place
    // included) is looked at by name as any other entry.
    if ((options & kListRsrcTypes) && e->d_type == DT_REG) {
        const int fd = fsys::Openat(dirfd(dir), name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (fd >= 0) {
            info.flags |= kIsFile;
            uint32 t = 0;
            const MgErr headerErr = RGetFileTypeOfDescriptor(fd, -1, &t, nullptr);
            return TypedEntry(info, headerErr, t, pname, err);
        }
    }
    struct stat st;
    if (fsys::Fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        info.flags |= kCannotExamine;
        return info;
    }
    if (S_ISLNK(st.st_mode)) {
        info.flags |= kIsLink;
        struct stat target;
        if (fsys::Fstatat(dirfd(dir), name, &target, 0) == 0) st = target;
    }
    if (S_ISDIR(st.st_mode)) return info;
    info.flags |= kIsFile;
    // A file too short to hold a header is typed by its name alone.
    MgErr headerErr = mgErrRsrcFileNotFound;
    uint32 t = 0;
    if ((options & kListRsrcTypes) && S_ISREG(st.st_mode) && st.st_size >= kRsrcHeaderSize)
        headerErr = RGetFileTypeAt(dirfd(dir), name, int64(st.st_size), &t, nullptr);
    return TypedEntry(info, headerErr, t, pname, err);
}

// A name of a listing while it is sorted: its offset in the names block and
// its place before sorting (the index of its DirEntryInfo).
struct SortKey {
    int32 offset;
    int32 index;
};

// Compares the names of two sort keys in the names block base.
int32 CompareNameKeys(const void *a, const void *b, void *base) {
    const uint8 *names = static_cast<const uint8 *>(base);
    return PStrCmp(names + static_cast<const SortKey *>(a)->offset,
                   names + static_cast<const SortKey *>(b)->offset);
}

}  // namespace

// The bits are set on the folder just made, opened without following a
// link, so a link put in its place meanwhile changes nothing.
extern "C" MgErr FNewDir(FPath path, int32 permissions) {
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    mode_t mode = mode_t(permissions) & 0777;
    errno = 0;
    if (fsys::Mkdir(text, mode) != 0) return ErrnoErr();
    int fd = fsys::Open(text, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoErr();
    MgErr err = fsys::Fchmod(fd, mode) == 0 ? mgNoErr : ErrnoErr();
    fsys::Close(fd);
    return err;
}

extern "C" MgErr FListDir(FPath path, CPStrHandle names, UHandle types) {
    return FListDir2(path, names, types, 0);
}

// "." and ".." are left out by name, wherever the system lists them.
extern "C" MgErr FListDir2(FPath path, CPStrHandle names, UHandle types, int32 options) {
    if (!names) return mgErrArg;
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    errno = 0;
    DIR *dir = fsys::Opendir(text);
    if (!dir) return (errno == ENOENT || errno == ENOTDIR) ? mgErrFileNotFound : ErrnoErr();

    MgErr err = AZSetHandleSize(AsHandle(names), kNamesStep);
    if (!err && types) err = AZSetHandleSize(types, kTypesStep);
    if (err) {
        fsys::Closedir(dir);
        return err;
    }
    (*names)->cnt = 0;
    int32 used = int32(offsetof(CPStr, str));
    int32 count = 0;
    for (;;) {
        // The end of the folder and a failed read both give null; only the
        // latter sets errno.
        errno = 0;
        struct dirent *e = fsys::Readdir(dir);
        if (!e) {
            if (errno != 0) err = ErrnoErr();
            break;
        }
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        size_t len = strlen(e->d_name);
        if (len > 255) {
            DBAssert(kDBSource, __LINE__, "FListDir2: name longer than 255 characters");
            continue;
        }
        uint8 pname[256];
        pname[0] = uint8(len);
        memcpy(pname + 1, e->d_name, len);
        err = Reserve(AsHandle(names), used + 1 + int32(len), kNamesStep);
        if (!err && types) err = Reserve(types, (count + 1) * int32(sizeof(DirEntryInfo)), kTypesStep);
        if (err) break;
        memcpy(reinterpret_cast<uint8 *>(*names) + used, pname, len + 1);
        used += 1 + int32(len);
        if (types) {
            DirEntryInfo info = ExamineEntry(dir, e, pname, options, &err);
            if (err) break;
            memcpy(*types + count * sizeof(DirEntryInfo), &info, sizeof info);
        }
        count++;
        (*names)->cnt = count;
    }
    fsys::Closedir(dir);
    if (err) return err;
    AZSetHandleSize(AsHandle(names), used);
    if (types) AZSetHandleSize(types, count * int32(sizeof(DirEntryInfo)));
    LSort(names, types);
    return mgNoErr;
}

/*
 * LSort --
 *     Sorts the names of a listing in the order of PStrCmp, moving each
 *     DirEntryInfo with its name. Sorts an index of {name offset, entry
 *     number}; when a working block cannot be had, or the list does not fit
 *     its handle, the listing stays as it is.
 */
extern "C" void LSort(CPStrHandle names, UHandle types) {
    if (!names || !*names) return;
    int32 count = (*names)->cnt;
    if (count < 2) return;
    int32 size = AZGetHandleSize(AsHandle(names));
    if (types && AZGetHandleSize(types) / int32(sizeof(DirEntryInfo)) < count) return;

    UPtr block = AZNewPtr(count * int32(sizeof(SortKey)));
    if (!block) return;
    SortKey *keys = reinterpret_cast<SortKey *>(block);
    const int32 first = int32(offsetof(CPStr, str));
    int32 off = first;
    const uint8 *base = reinterpret_cast<const uint8 *>(*names);
    for (int32 i = 0; i < count; i++) {
        if (off >= size || off + 1 + base[off] > size) {
            AZDisposePtr(block);
            return;
        }
        keys[i] = {off, i};
        off += 1 + base[off];
    }
    int32 namesBytes = off - first;
    UPtr sortedNames = AZNewPtr(namesBytes);
    UPtr sortedTypes = types ? AZNewPtr(count * int32(sizeof(DirEntryInfo))) : nullptr;
    if (!sortedNames || (types && !sortedTypes)) {
        if (sortedNames) AZDisposePtr(sortedNames);
        if (sortedTypes) AZDisposePtr(sortedTypes);
        AZDisposePtr(block);
        return;
    }
    // No allocation happens from here on, so the blocks stay where they are.
    uint8 *namesBase = reinterpret_cast<uint8 *>(*names);
    QSortEx(keys, count, int32(sizeof(SortKey)), CompareNameKeys, namesBase);
    int32 out = 0;
    for (int32 i = 0; i < count; i++) {
        int32 len = 1 + namesBase[keys[i].offset];
        memcpy(sortedNames + out, namesBase + keys[i].offset, size_t(len));
        out += len;
        if (types)
            memcpy(sortedTypes + i * sizeof(DirEntryInfo), *types + keys[i].index * sizeof(DirEntryInfo),
                   sizeof(DirEntryInfo));
    }
    memcpy(namesBase + first, sortedNames, size_t(namesBytes));
    if (types) memcpy(*types, sortedTypes, count * sizeof(DirEntryInfo));
    AZDisposePtr(sortedNames);
    if (sortedTypes) AZDisposePtr(sortedTypes);
    AZDisposePtr(block);
}
