// The check of a typed file name: it says why a name cannot be used for a
// file, every reason in one message built from the application's file-dialog
// texts. Used by the file dialog and by VI libraries when members are added
// or extracted.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"

// The list of file-dialog texts in the application resource file, and the
// items the name check reads.
constexpr int32 kFDStringsID = 11500;
enum FDStringItem : int32 {
    kFDStrIllegalName = 15,     // "Name "%p" is illegal because:"
    kFDStrMemberTooLong = 16,   // in a VI library
    kFDStrTooLong = 17,
    kFDStrEmpty = 19,
    kFDStrLongExtension = 20,   // with the extension for %s
    kFDStrIllegalChar = 21,     // with the character for %s
    kFDStrReserved = 22,
    kFDStrLeadingPeriod = 23,
    kFDStrTopLevel = 31,        // a path without components, in path messages
    kFDStrBadPath = 32,         // a value that is not a path, in path messages
    kFDStrTrailingDot = 40,
};

// The problem bits of FileNameChk that the message names.
enum FDNameProblem : int32 {
    kFDNameTooLong = 0x1,
    kFDNameEmpty = 0x2,
    kFDNameLongExtension = 0x4,
    kFDNameIllegalChar = 0x8,
    kFDNameReserved = 0x10,
    kFDNameLeadingPeriod = 0x20,
    kFDNameTrailingDot = 0x40,
};

extern "C" {
// Checks name as the name of a file in folder (a member name when folder is
// a VI library, that is, an existing file). flags is not used.
// Returns: 0 when the name is acceptable; else 1, with the reasons copied
// into message (a 256-byte Pascal buffer), or shown in an alert when message
// is null. With the file-dialog texts missing the result is 1 with an empty
// message and nothing is shown.
int32 FDCheckName(ConstPStr name, FPath folder, int32 flags, PStr message);
}

// Builds the message for the problem bits of name into message (a 256-byte
// Pascal buffer): the heading with the name, then one line per bit in the
// fixed order (length, trailing dot, empty, extension, character, reserved,
// leading period), each appended and the whole cut at 255 characters.
// badChar and badExt are FileNameChk's texts (Pascal strings, may be null).
// Returns: mgNoErr; mgErrRsrcNotFound (message empty) when the heading text
// cannot be read.
MgErr FDBuildNameMessage(int32 problems, ConstPStr name, int32 isMember, ConstPStr badChar,
                         ConstPStr badExt, PStr message);
