// Windows onto files: the first bytes of a file mapped into memory and shared
// with it, so that what is stored there is the file's contents at once, for
// every reader and after the program ends however it ends, with room
// reserved on the disk ahead of the contents for the stores to grow into.
// The datalog writer appends flat records through one.
#pragma once

#include <atomic>

#include "platform/qberrors.h"
#include "platform/qbfile.h"

// A window: the mapping and the room in it that lies within the file. Only
// the window's owner uses it; the file manager lowers its room when this
// process cuts the file short through any File (FSetEOF, a replacing open).
struct FileWindowRec {
    UPtr base;                 // the file's first byte
    std::atomic<int64> room;   // bytes from base on that lie within the file
    size_t mapped;             // bytes mapped from base on (some beyond the file)
    int64 limit;               // the file never grows past this for the window
    int64 opened;              // the room when the window was opened
    File file;
    uint64 device, inode;      // which file, for the cuts
    FileWindowRec *next;       // the process's list of windows
};
typedef FileWindowRec *FileWindow;

// Opens a window onto f, a regular file open for reading and writing; its
// room is the file's size. The window keeps a shared whole-file lock of its
// own kind (apart from byte-range and deny locks) on f while it is open, so
// that the last window onto a file, in this process or another, knows it is
// the last. Reservations never take the file past limit bytes.
// Returns: mgNoErr and *w; mgErrFileOpen while the last window of another
// File holds the file alone to cut it; mgErrArg for a null File, a limit
// below the file's size or a file that is no regular one; mgErrFilePerm for
// a File not open for writing; mgErrMemFull; else the translated error (a
// file system that cannot map or lock files).
MgErr FWindowOpen(File f, int64 limit, FileWindow *w);

// Extends the window's room to at least end bytes (end <= its limit): the
// file grows, never shrinks, by blocks allocated past the room (twice the
// bytes the window has been reached past its opening room, and at least
// 64 KiB, at a time, within the limit; zeros are
// written where the file system cannot allocate), so that the disk's space
// is taken before anything is stored, and what the file holds past the
// room stays as it is; the mapping is made
// larger when it holds fewer bytes, and the base may move.
// Returns: mgNoErr; mgErrArg for an end past the limit; mgErrDiskFull; else
// the translated error. On failure the room and the mapping are as they
// were (the file may have grown).
MgErr FWindowGrow(FileWindow w, int64 end);

// The window's first end bytes, all within the file: its base, after
// FWindowGrow when its room is shorter; null when that fails.
inline UPtr FWindowReach(FileWindow w, int64 end) {
    if (__builtin_expect(end <= w->room.load(std::memory_order_relaxed), 1)) return w->base;
    return FWindowGrow(w, end) == mgNoErr ? w->base : nullptr;
}

// Lowers the window's room to the file's size when the file is shorter (a
// program that is not this file manager may have cut it), so that nothing
// is stored into mapped bytes past its end; *size (may be null) receives
// the size.
// Returns: mgNoErr; else the translated error of the size query (the room
// is then as it was).
MgErr FWindowFit(FileWindow w, int64 *size);

// Closes the window and frees its record. When it was the last window onto
// the file, in this process or another, and keep is not negative, the file
// is cut to keep bytes when it is longer: the room reserved past its
// contents goes. f stays open.
// Returns: mgNoErr; the translated error of the cut (the window is closed
// all the same).
MgErr FWindowClose(FileWindow w, int64 keep);
