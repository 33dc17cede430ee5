// The program's own modal file dialog: it lists one folder or VI library at
// a time, filters the list by type or pattern, moves through the folder
// tree, the path ring and the recent folders, and checks the choice against
// what the caller asked for. The loader, posted requests of compiled code and
// the shell's own commands reach it through FileDialog. User-interface thread
// only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "shell/dialog.h"
#include "shell/recentpaths.h"

// The dialog's flags (kFDOpenVILibs, kFDNavigate and kFDExecLists come with
// the recent lists).
enum FDFlag : int32 {
    kFDNewFolders = 0x2,    // New... may make folders
    kFDNewLibs = 0x4,       // New... may make VI libraries
    kFDFiles = 0x8,         // files can be chosen
    kFDFolders = 0x10,      // folders can be chosen
    kFDLibs = 0x20,         // VI libraries can be chosen
    kFDMustBeNew = 0x80,    // confirm before replacing
    kFDMustExist = 0x100,
    kFDNoCancel = 0x200,
};

// The kind of a row or a path; kFDKindDot marks the "." entry.
enum FDKind : int32 {
    kFDKindFile = 1,
    kFDKindFolder = 2,
    kFDKindLib = 4,
    kFDKindDot = 8,
};

// The items of the dialog and of the New... name dialog.
constexpr int32 kFileDialogID = 1700;
constexpr int32 kNameDialogID = 1800;
enum FDItem : int32 {
    kFDItemList = 1,
    kFDItemName = 2,
    kFDItemPathRing = 3,
    kFDItemUnusedRing = 4,
    kFDItemEject = 5,
    kFDItemNew = 6,
    kFDItemSelect = 7,
    kFDItemOpen = 8,
    kFDItemCancel = 9,
    kFDItemPrompt = 10,
    kFDItemFilterRing = 11,
    kFDItemPattern = 12,
};

// The list's symbols.
enum FDSymbol : int32 {
    kFDSymFile = 13,
    kFDSymFolder = 14,
    kFDSymPseudo = 15,
    kFDSymFloppy = 17,
    kFDSymDisk = 18,
    kFDSymServer = 20,
    kFDSymVI = 21,
    kFDSymDatalog = 22,
    kFDSymControl = 23,
    kFDSymSubroutine = 24,
    kFDSymLibrary = 26,
    kFDSymLibDot = 27,
    kFDSymNone = -1,        // the unselectable row after the top-level members
};

// The type-filter lists' resource type.
constexpr uint32 kFDFilterType = FourCC("FDFL");

// Items of STR# 11500 (kFDStringsID) the dialog shows.
enum FDDialogString : int32 {
    kFDStrTop = 2,              // "/"
    kFDStrOpen = 4,
    kFDStrOK = 5,
    kFDStrReplace = 7,
    kFDStrExists = 8,
    kFDStrMissing = 9,
    kFDStrNotADir = 10,
    kFDStrNewFolderPrompt = 11,
    kFDStrNewLibPrompt = 12,
    kFDStrNewBothPrompt = 13,
    kFDStrCannotCreate = 24,
    kFDStrCannotCreateFile = 25,
    kFDStrAccessError = 26,
    kFDStrExistingKind = 27,
    kFDStrListError = 28,
    kFDStrMustSelect = 29,
    kFDStrCannotSave = 30,
    kFDStrWordFile = 33,
    kFDStrWordFolder = 34,
    kFDStrWordLib = 35,
    kFDStrViewAll = 36,
    kFDStrCustom = 37,
    kFDStrUntitled = 38,
};

extern "C" {
// Runs the file dialog (the loader's FileDialog calls it through its shell
// service). path: in the start folder or file, out the choice;
// name (may be null): in the default name, out the chosen one; pattern (may
// be null) a custom wildcard pattern; filterProc a FileDialogFilterProc or
// null; typeFilter an 'FDFL' id or -1. h, v as DlgMove's.
// Returns: mgNoErr (chosen); kFileDialogCancelled; mgErrFileIO when a file
// dialog is already running; mgErrArg for a bad 'FDFL' resource or mgErrRsrcNotFound
// for a missing one or a missing text (no dialog shown).
// Side effects: the list's last folder, the recent list in use.
MgErr ShellFileDialog(int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern, int32 flags,
                       int32 reserved, void *filterProc, void *filterData, int32 typeFilter);
// Copies the last folder of the most recent file dialog (the default folder
// before any) into path. Returns: mgNoErr; mgErrMemFull when no path can be
// made.
MgErr GetFileDlgPath(FPath path);
// The path becomes the last folder of both lists. Returns: mgNoErr;
// mgErrFileNotFound (nothing changed) when it names nothing.
MgErr SetFileDlgPath(FPath path);
int32 NativeDialogSetup(void);
int32 NativeDialogRestore(void);
// The dialog's item callback.
int32 FileDialogProc(WEvent *event, Dlg dlg, intptr_t refcon);

// Whether the Select button is in use for these flags.
int32 FDHasSelectButton(int32 flags);
// The kind of a row by its symbol, with kFDKindDot for the "." row.
int32 FDRowKind(int32 symbol, ConstPStr text);
int32 FDChoosable(int32 kind, int32 flags);
int32 FDNavigable(int32 kind, int32 flags);
// Drops last components until path names an existing folder or (with
// kFDOpenVILibs) VI library, or has none.
void FDClimbToContainer(FPath path, int32 flags);
// The kind of what path names on disk; a missing path is a folder with
// kFDFolders, else a VI library with kFDLibs, else a file.
int32 FDPathKind(FPath path, int32 flags);
// Whether path names an existing VI library.
int32 FDIsVILibrary(FPath path);
}

// Forgets the last folders and the filter list (start-up and tests).
void FDResetDialogState();
// Registers the file dialog as the loader's shell service.
void ShellInstallFileDialog();
// Registers the loader's search for a VI (GetVerifiedVIFile, which asks
// through the loader's file dialog) as the application's getVerifiedVIFile.
// ShellInstallEngineHooks calls it.
void ShellInstallVIFileChoice();
