// The attributes of IVI instrument drivers that compiled VIs read and write
// on a VISA refnum of an IVI session: the driver's shared library is loaded
// through the external-code loader when a session first needs it and stays
// loaded. Execution threads only.
#pragma once

#include "platform/manager.h"

// The name under which every driver offers its string get-attribute
// function, which answers a size of 0 with the size a value needs.
constexpr char kIviGetStringName[] = "Ivi_GetAttributeViString";

extern "C" {

// driverNames is four NUL-terminated strings packed one behind the other:
// one not used here, the driver's shared library, its typed get-attribute
// function and its typed set-attribute function. The session's functions
// are looked up by those names (with kIviGetStringName) on its first call,
// and again when a call names other ones. channel (null: none) is passed
// as a C string of at most 255 characters, and the option flags as 1.
//
// Sets the attribute to the VI's value at value of type code type: a
// double (10) as a double; a string (0x30: value addresses the string's
// 4-byte handle slot) as a NUL-terminated copy; any other type as an
// integer, widened from the bytes its storage holds (a boolean's one byte,
// a 64-bit integer whole).
// Returns: the function's status; 1 for a refnum that is not live, null
// value or malformed names; the load error (the loader's 7, 12 or 13, or
// 15 for a missing function); 2 when the copy cannot be made.
int32 IVISetAttribute(uint32 refnum, LStrHandle channel, const char *driverNames, uint32 attribute,
                      const void *value, int32 type);
// Reads the attribute into the VI's value at value of type code type. A
// string asks the string function for the size first and then for the
// value, once more when the value grew in between, and holds the value
// without its NUL, cut at the first NUL (empty, with the status, when the
// size query fails or gives 0). A boolean (0x21) becomes 1 when the value
// is not 0. Any other type gets the low bytes of the value that its storage
// holds, and is left as it was when the function fails.
// Returns: the function's status; as IVISetAttribute for the refnum, the
// names and the load; mgErrGeneric when a string value grew again on the
// second fetch (the string then holds what fitted); mgErrMemFull when the
// string cannot be sized.
int32 IVIGetAttribute(uint32 refnum, LStrHandle channel, const char *driverNames, uint32 attribute, void *value,
                      int32 type);
}
