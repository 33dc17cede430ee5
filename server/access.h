// The VI server's two access lists: which client machines may connect to
// the TCP server, and which VIs a remote program may reach. Each list of
// "+pattern" (allow) and "-pattern" (deny) entries is compiled into a table
// when it changes; the checks walk a table from its last entry to its
// first, and the first entry that matches decides. Nothing is admitted that
// no allow entry matches. Start-up reads both lists from the preferences
// (registered with the shell as its access-list managers); the TCP server
// asks on every connection and the VI server on every remote VI look-up.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"

// The kind and flags word of a parsed entry: the kind in the low four bits,
// and the allow bit for an entry that parses and begins with '+'.
enum : uint32 {
    kAccessKindMask = 0xF,
    kAccessAllow = 0x20000,
};

// TCP entry kinds.
enum : uint32 {
    kTcpAccessBad = 1,       // does not parse
    kTcpAccessAny = 2,       // '*'
    kTcpAccessAddress = 3,   // 123.123.123.123
    kTcpAccessHost = 4,      // machine.some.com
    kTcpAccessNetwork = 5,   // 123.123.*
    kTcpAccessDomain = 6,    // *.some.com
};

// Exported-VI entry kinds.
enum : uint32 {
    kViAccessBad = 1,           // does not parse (and refuses every VI)
    kViAccessAny = 2,           // '*'
    kViAccessName = 3,          // a name
    kViAccessPath = 4,          // a path ('/' in it)
    kViAccessNamePattern = 5,   // a name with '*', '?' or '\'
    kViAccessPathPattern = 6,   // a path with '*', '?' or '\'
};

extern "C" {
// Parses one TCP entry: the sign, then '*', a dotted address, one to four
// numbers ending in '*', a host name, or '*.' and a domain name.
// Returns: 1 when the entry parses, else 0. *kind (when kind is not null)
// gets the kind and flags word (kTcpAccessBad when it does not parse). For
// kinds 3 and 5, *address and *mask (each when not null) get the entry's
// address and mask, first number in the most significant byte (mask bytes
// 0xFF for the numbers given); for other kinds they are left as they are.
int32 QBSValidateTcpAccessEntry(ConstPStr entry, uint32 *address, uint32 *mask, uint32 *kind);

// Compiles a list of TCP entries (a CPStr handle) into the TCP table in
// place of the one before, reporting each entry and then the list's state
// in the launch window's status line; an entry that does not parse keeps
// its place and admits nobody.
// Returns: mgNoErr (also for null, which discards the table);
// mgErrArg when the list's count or an entry runs past the end of its
// handle; mgErrMemFull or the resize's error when the table cannot be had.
// Side effects: on every error the table is discarded, so that every client
// is refused.
MgErr QBSSpecifyTcpAccess(CPStrHandle list);

// Whether the client at address (first number in the most significant
// byte) may connect: never while "server.tcp.enabled" is off or without a
// table; else the last entry in list order that matches decides, and none
// matching refuses. Host-name entries are looked up at every check; a
// domain entry needs the client's host name, which its address must have
// both ways (the name found for the address resolves back to it). With
// strict on, an entry that cannot be decided (does not parse, a name that
// does not resolve, a client without a host name) refuses when it denies.
// Side effects: a debug line with the decision.
bool QBSTcpAccessAllowed(uint32 address, bool strict);

// Parses one exported-VI entry: the sign and a pattern.
// Returns: 1 when the entry parses, else 0; *kind (when not null) gets the
// kind and flags word (kViAccessBad when it does not parse).
int32 QBSValidateViAccessEntry(ConstPStr entry, uint32 *kind);

// Compiles a list of exported-VI entries into the exported-VI table, as
// QBSSpecifyTcpAccess does (only the list's state goes to the status line).
// Returns and side effects: as QBSSpecifyTcpAccess.
MgErr QBSSpecifyViAccess(CPStrHandle list);

// Whether the VI of this name (and path, null for a VI without one) may be
// reached remotely: never while both "server.vi.callsEnabled" and
// "server.vi.propertiesEnabled" are off or without a table; else the last
// entry in list order that matches decides, and none matching refuses. Path
// entries are matched against the path's text with "." and ".." taken out;
// a path that climbs above its root, or whose text passes 4096 characters,
// is refused when a path entry is met.
// Side effects: a debug line with the decision.
bool QBSViAccessAllowed(ConstPStr name, FPath path);
}
