// Online help: the help files found in the help folder at start-up, the
// help file and keyword of a panel object and of the front VI's Help menu
// item, the run-time routine that opens any help file, and the help viewer
// client that starts the configured viewer program. Used by start-up and
// shut-down, the application menus, the Help window, the objects' pop-up
// menus and compiled VIs. User-interface thread only, but where said.
#pragma once

#include <string>

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbpath.h"

// The help files of the list, numbered from 1.
enum : int32 {
    kHelpFileReference = 1,  // the main reference (Help > Online Reference)
    kHelpFileDefault = 2,    // the default file of ControlOnlineHelp
    kHelpFileCount = 5,
};
// The string list of the help files' names.
constexpr int32 kHelpFileListID = 30001;

extern "C" {
// Finds the help files: for each name of the list, the help folder plus the
// name when that file exists (else no path; the empty path when the help
// folder is unknown). The menu help becomes "not a path". Always mgNoErr.
MgErr InitHelp(void);
// Tells the viewer to close each help file found (command 2) and forgets
// them.
void CloseHelpFiles(void);
// The help file n of the list (1..5): null when none was found (and for any
// other n). The path stays the list's own.
FPath HelpFilePath(int32 n);

// Resolves path in place: a path whose first component names a special
// folder becomes the folder's real path, a relative path is taken from the
// folder of viPath. keyword is not used.
// Returns: true when the resolved path names an existing file or folder;
// false otherwise and for anything that is not a path, path then becoming
// "not a path".
bool VerifyHelpPath(FPath path, const char *keyword, FPath viPath);

// The menu help of the front VI: copies of the path and the keyword.
void RegisterVIMenuHelp(FPath path, const char *keyword);
// Opens the registered menu help in the viewer: a keyword jump when the
// keyword is not empty, else the file's contents.
void CallVIMenuHelp(void);
// Help > Online Reference: the contents of help file 1.
// Returns: the viewer call's error; mgErrFileNotFound when there is no such
// file.
MgErr OpenHelpContents(void);

// Opens the object's online help (GetObjectOnlineHelp) when its file
// exists: a keyword jump when the keyword is not empty, else the contents.
void JumpToHelpFile(ObjHeap heap, int32 object);

// The run-time routine: operation 0 the file's contents, 1 a jump to the
// keyword, 2 closes the viewer; path null takes help file 2; a relative path
// is taken from viPath's folder, one whose first component names a special
// folder from that folder. A file that does not exist is passed as "not a
// path". Any thread: off the user-interface thread it runs there as a
// posted request that the caller waits for.
// Returns: the viewer call's error; mgErrArg for another operation (the
// viewer is not called, also when the request cannot be posted);
// mgErrMemFull when a path cannot be made.
MgErr ControlOnlineHelp(FPath path, LStrHandle keyword, int32 operation, FPath viPath);
}

// The help file and keyword of a panel object: for a data display object
// (or a front-panel controller's display) of the VI it belongs to, or of
// the type definition it is or is part of; for the panel itself of the
// panel's VI. The path receives the resolved help path (when not null),
// the keyword the VI's help tag whole (when not null).
// Returns: true when the VI names a help file that exists.
bool GetObjectOnlineHelp(ObjHeap heap, int32 object, FPath path, std::string *keyword);
// The same for a VI's own help file and help tag.
bool GetVIOnlineHelp(UHandle vi, FPath path, std::string *keyword);

// The help viewer client (WHelpHooks.winHelp): with the preference
// "help.viewer" naming a program, starts it with the arguments {program,
// command number, help file, keyword}, each one argument whatever it holds,
// without a shell (the keyword is empty for commands without one); without
// the preference, writes the debug line "help: <command> <file> <keyword>".
// Returns: mgNoErr; mgErrMemFull when the program does not exist or cannot
// be started.
int32 HelpViewerClient(struct _XDisplay *display, const char *helpFile, uint32 command, uintptr_t data);

// Registers the online help: AppManagers' initHelp and closeHelpFiles,
// AppMenuServices' openHelpContents and callVIMenuHelp, the help viewer
// client, the Help window's links to the online help, and the objects'
// pop-up menus' online help, help folder and opening of the explain-error
// VI.
void ShellInstallOnlineHelp();
