// Host-name lookups with a time limit: a name to its IPv4 addresses and an
// address to its host name, each made through the socket door
// (platform/qbnet_sys.h) on a thread of its own, so that a resolver that
// hangs holds its caller no longer than the limit. Used by the VI server's
// access lists and the application's default access list.
#pragma once

#include "platform/manager.h"

// The time limit of a lookup unless NCSetLookupLimit sets another.
constexpr int32 kNCLookupLimitDefault = 2000;
// The most lookups left running after their time ran out; beyond it a new
// lookup fails at once rather than start one more thread.
constexpr int32 kNCLookupMaxStranded = 8;

extern "C" {
// Sets the time limit of every lookup from now on, in milliseconds (values
// below 1 count as 1). Returns the limit in force before.
int32 NCSetLookupLimit(int32 milliseconds);

// The lookups whose thread has not ended yet: waited for, or left running
// after their time ran out.
int32 NCLookupsRunning(void);

// Stores in addresses (room of them at most) the IPv4 addresses that name, a
// Pascal string, resolves to, each once, in network order and in the
// resolver's order, and their number in *count. The empty name stands for
// this host's own name (gethostname).
// Returns: mgNoErr (*count at least 1); mgErrArg for a null argument or a
// room below 1; mgErrNetBadAddress when the name holds a NUL or does not
// resolve to an IPv4 address; mgErrNetTimeout when the lookup did not end
// within the limit (it ends later on its own thread and its answer is
// dropped); mgErrNetBusy when kNCLookupMaxStranded lookups are still
// running; mgErrMemFull when the lookup's thread cannot be started. *count
// is 0 on every error.
MgErr NCLookupAddresses(ConstPStr name, int32 *addresses, int32 room, int32 *count);

// Stores in name (256 bytes) the host name the resolver knows for address
// (network order), as a Pascal string; never the dotted form of the address.
// Returns: mgNoErr; mgErrArg for a null name; mgErrNetBadAddress when no name
// is known or the name is longer than 255 characters; mgErrNetTimeout,
// mgErrNetBusy or mgErrMemFull as NCLookupAddresses. name is empty on every
// error.
MgErr NCLookupName(int32 address, PStr name);
}
