// The data-space builder: appending entries to a VI's data space and to its
// data-space type while the VI exists, as panel objects made or copied at
// run time need them, and the cluster descriptors of the entries the panel
// classes append. One builder (gCompile) at a time, user-interface thread
// only: open it on a VI, append, close it.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// Flags of gCompile.flags.
constexpr int16 kDSCompileGrowFailed = 2;   // a handle could not grow: offsets only from then on
constexpr int16 kDSCompileNoTD = 4;         // an entry's descriptor could not be built
constexpr int16 kDSCompileCodeGenError = 8; // set by the code-generation error reporter
// The builder's alignment limit while closed and when it opens.
constexpr int16 kDSCompileAlignLimit = kDataSpaceAlignLimit;
// The step beyond the needed size by which both handles grow.
constexpr int32 kDSCompileGrowStep = 2048;

extern "C" {
// Opens the builder on the VI's data space and data-space type (through the
// data-space host): capacities from the handle sizes, data end from the
// header's size word, element count and type end from the type (a size word
// of 0xFFFF takes the handle's length). Opening an open builder, or a VI
// without a data space or type, fails an internal check and leaves it closed.
void SetUpDSGlobals(UHandle vi);
// Appends one entry of type td: the entry's data offset is the data end
// aligned for td; *tdOffset (when given) receives where td is copied in
// the data-space type. flag non-zero marks the copied descriptor as kept in
// the defaults (tdDefaultInDFDSFlag), zero clears that mark. Both handles
// grow in steps (kDSCompileGrowStep); a growth that fails sets
// kDSCompileGrowFailed, after which entries get offsets and nothing is
// copied. The new entry's data is its default (InflateDefData); a failure
// there sets kDSCompileGrowFailed too. An entry that would make the type's
// element count pass INT16_MAX, or either end reach kArrayByteLimit, sets
// kDSCompileGrowFailed and leaves the counters as they were.
// Returns: the entry's data offset (always at least the header size).
int32 CreateDSEntry(ConstTDPtr td, int32 *tdOffset, int32 flag);
// CreateDSEntry of the descriptor at byte tdOffset of the handle tdh (of
// either zone). A descriptor that does not lie wholly inside the handle, or
// is not well formed (TDCheck), fails an internal check: 0, nothing appended.
int32 CreateDSEntry_Old(UHandle tdh, int32 tdOffset, int32 *outTDOffset, int32 flag);
// Closes the builder: the header's size word and the type's size word and
// element count written, both handles trimmed to their exact sizes; when
// the data space block has moved since it was initialised, the header's
// words that compiled code keeps about its address are cleared. After a
// failed growth (kDSCompileGrowFailed) both keep only the entries made
// completely before it, so that neither claims an entry without its
// descriptor or its data. Closing a closed builder fails an internal check.
void ClearDSGlobals(void);
// Whether the data space block dsh lies elsewhere than where its header's
// own queue element says it was initialised. False for no data space, and
// when no address was recorded (never initialised: nothing points into it).
bool DSBlockMoved(UHandle dsh);

// The cluster descriptors of entries, each a new AZ handle the caller
// disposes of; null when memory is short or the descriptor would pass the
// descriptor limit.
// A control's data-space area of type t: the transfer head ("udf": flags,
// opRights, execOnlyFlags) and the five value slots "opd", "dfd", "exd",
// "txd", "old" of t without its labels; t's label, when it has one, follows.
UHandle MakeDSAreaClusterTD(ConstTDPtr t);
// An array control's private data: three fixed int32 vectors of dims
// entries and a copy of the element type.
UHandle MakeIndArrDefClusterTD(ConstTDPtr element, int32 dims);
// A numeric's private data: minimum, maximum and increment of t's numeric
// code (a cluster's first element's), the unit bit cleared.
UHandle MakeMinMaxIncClusterTD(ConstTDPtr t);
// A table's private data: the built-in table record and a copy of the
// table's element type (table: the table's two-dimensional array type).
UHandle MakeTableDefClusterTD(ConstTDPtr table);
}
