// Type descriptors: the stored form that describes every typed value (type
// codes, flags, size codes), the walkers that step through descriptors and
// compute sizes, alignment and shape, labels, and the numeric class tables.
// Used by the type table, the type heap, comparison and every data walker.
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"

// A descriptor is a run of big-endian 16-bit words that always has an even
// length; it stays in that stored form in memory and is read through the
// field types of platform/bigendian.h. Walkers take the address of its first
// byte.
typedef uint8 *TDPtr;
typedef const uint8 *ConstTDPtr;

// The first four bytes of every descriptor.
struct TDHeader {
    be16 size;    // of the whole descriptor in bytes, label included; 1..32767
                  // (a data-space type alone may pass that: DSTypeSize)
    uint8 flags;  // the high byte of the code word
    uint8 code;   // the type code
};
static_assert(sizeof(TDHeader) == 4 && alignof(TDHeader) == 1);

// Type codes (the low byte of the code word).
enum TDCode : uint8 {
    tdVoid = 0x00,
    tdInt8 = 0x01,
    tdInt16 = 0x02,
    tdInt32 = 0x03,
    tdInt64 = 0x04,
    tdUInt8 = 0x05,
    tdUInt16 = 0x06,
    tdUInt32 = 0x07,
    tdUInt64 = 0x08,
    tdFloat32 = 0x09,
    tdFloat64 = 0x0A,
    tdFloatExt = 0x0B,
    tdComplex64 = 0x0C,
    tdComplex128 = 0x0D,
    tdComplexExt = 0x0E,
    // Enumerations stored as an unsigned integer: int16 item count, the item
    // Pascal strings back to back, one zero byte when their total is odd.
    tdEnumU8 = 0x15,
    tdEnumU16 = 0x16,
    tdEnumU32 = 0x17,
    // Real and complex numbers with a physical unit: int16 term count, then
    // {int16 unit-base index, int16 exponent} per term.
    tdUnitFloat32 = 0x19,
    tdUnitFloat64 = 0x1A,
    tdUnitFloatExt = 0x1B,
    tdUnitComplex64 = 0x1C,
    tdUnitComplex128 = 0x1D,
    tdUnitComplexExt = 0x1E,
    tdBooleanOld = 0x20,  // 2 bytes, true when bit 15 is set
    tdBoolean = 0x21,     // 1 byte, non-zero is true
    tdString = 0x30,      // size code; a DS handle to an LStr
    tdHandle = 0x31,      // int16 handle kind; an AZ handle of bytes
    tdPath = 0x32,        // size code; an FPath handle
    tdStringKind33 = 0x33,  // size code; string layout
    tdCString = 0x34,       // a pointer
    tdPascalString = 0x35,  // a pointer
    tdStringKind37 = 0x37,  // size code; string layout
    tdStringView = 0x3F,    // size code; pointer, int32 length, int32 1
    tdArray = 0x40,         // int16 dimension count n, n size codes, element
    tdSubArray = 0x4F,      // as tdArray; pointer, then {count, stride} per dimension
    tdCluster = 0x50,       // int16 element count, elements
    tdUnion = 0x52,         // int16 member count, members
    tdFixedBlock = 0x60,    // int32 byte count
    tdWrapper = 0x61,       // inner descriptor at byte 4; its data
    tdWrapperNoData = 0x62, // inner descriptor at byte 4; no data
    tdRefnum = 0x70,        // int16 refnum kind, then by kind
    tdCode80 = 0x80,        // 4 bytes, no content
    tdCode81 = 0x81,        // 4 bytes, no content
    tdInner4 = 0x83,        // inner descriptor at byte 4; a 4-byte value
    tdVariant = 0x84,       // int16 variant kind, always 1; 16 bytes
    tdConnPane = 0xF0,      // int16 count n, int16 pane word, n flag words, n terminals
    tdTypeDef = 0xF1,       // int32 definition word, padded name, inner descriptor
};

// Flag bits, named by their value in the 16-bit code word.
enum TDFlag : uint16 {
    tdFlag8000 = 0x8000,         // carried only; takes part in byte equality
    tdLabelFlag = 0x4000,        // a label (Pascal string) follows the content
    tdDefaultInDFDSFlag = 0x2000, // the default value lives in the flattened defaults
    tdNoShrinkMask = 0x1000,     // shrinking data leaves the value alone
};

// Size codes of strings, paths and array dimensions (int32): -1 variable,
// n >= 0 bounded (at most n), 0x80000000 | n fixed (exactly n).
constexpr int32 kTDSizeVariable = -1;
constexpr int32 kTDSizeFixedBit = int32(0x80000000u);
constexpr bool TDSizeCodeIsFixed(int32 sizeCode) { return sizeCode < -1; }

// Refnum kinds whose content the walkers read.
enum TDRefnumKind : int16 {
    refKindGeneric = 0,      // compatible with every other kind
    refKindRecordType = 1,   // content: a descriptor (the record type)
    refKindClassName6 = 6,   // content: a padded Pascal-string class name
    refKindClassName7 = 7,   // likewise; compared by its class
    refKindObject = 8,       // int16 sub-kind (2: a connector pane follows; else one int16)
    refKindClassName10 = 10, // content: a padded Pascal-string class name
    refKindLastDefined = 10,
};

// The data-space builder record: the type and data being extended while a
// data space is laid out. The walkers read only its alignment limit.
struct DSCompileRec {
    int32 open;             // 1 while a layout pass is open
    DSHandle dataSpace;     // data space being extended
    DSHandle dsType;        // its data-space type
    int32 dataCapacity;     // bytes allocated in dataSpace
    int32 typeCapacity;     // bytes allocated in dsType
    int32 dataEnd;          // where the next entry's data may start
    int32 typeEnd;          // bytes of dsType in use
    int32 lastElement;      // offset in dsType of the last appended element
    DSHandle keptDataSpace; // the two handles again, kept while open
    DSHandle keptDSType;
    int16 nElements;        // element count of the data-space type
    int16 alignLimit;       // strictest alignment of any value; below 2: none
    int16 flags;
};

// No value aligns to more than this in a data space: the builder's
// alignment limit once the unit manager has started.
constexpr int16 kDataSpaceAlignLimit = 8;
// The base units of the unit table: rad, sr, s, m, kg, A, K, mol, cd.
constexpr int32 kUnitBaseCount = 9;

extern "C" {
// The data-space builder; its alignment limit is 0 (no alignment) until the
// unit manager's start-up sets it to kDataSpaceAlignLimit.
extern DSCompileRec gCompile;
// The number of base units of the unit table, set by the unit manager's
// start-up (kUnitBaseCount); 0 before.
extern int32 gTotalUnitBases;

// Numeric tables indexed by a type code 0..31: the class (0 signed integer,
// 1 unsigned integer and the enumerations, 2 real, 3 complex, 4 real with
// unit, 5 complex with unit) and the precision (0..3: 8, 16, 32, 64 bits for
// integers; single, double, extended for reals). gQBNumCode gives the code
// of a class (row) and precision (column).
extern const uint8 gQBNumClass[32];
extern const uint8 gQBNumPrec[32];
extern const uint8 gQBNumCode[6][4];

// The walkers below read descriptors that have passed the descriptor check;
// a descriptor that breaks the format is a broken invariant (DBAssert).

// The address just behind the descriptor; asserts when its size word is not
// positive.
TDPtr NextTDPtr(ConstTDPtr td);
// The descriptor inside any chain of type definitions, else td itself.
TDPtr SkipTypeDefPtr(ConstTDPtr td);
// Element n (from 0) of a cluster or union, or terminal n of a connector
// pane; n equal to the count gives the address behind the last one.
// Returns null (after an assertion) for another code or n outside 0..count.
TDPtr NthTDPtr(ConstTDPtr td, int32 n);
// The byte offset, inside h, of element n of the cluster descriptor at byte
// offset tdOffset of h. Works on offsets so that h may move between calls.
// Returns -1 (after an assertion) when n is negative.
int32 NthTD(UHandle h, int32 tdOffset, int32 n);

// 0: flat data; 1: an array, sub-array or variant, or a cluster or union
// with such an element; 2: a handle or pointer kind.
int32 DataShape(ConstTDPtr td);
// The in-memory size of a value, with every element aligned by AlignDatum.
int32 DataSize(ConstTDPtr td);
// offset rounded up to the alignment of a value of the type, at most the
// builder's alignment limit; unchanged when that limit is below 2.
int32 AlignDatum(ConstTDPtr td, int32 offset);
// 1 when every value of the type flattens to the same number of bytes.
int32 DataIsFixedSize(ConstTDPtr td);
// 1 when the type is complete enough to hold data (void and empty clusters
// are not), else 0.
int32 DefinedType(ConstTDPtr td);
// As DefinedType, but empty clusters and unions are defined, and a number
// with a single-term unit must name a base unit below gTotalUnitBases.
int32 DefinedUnit(ConstTDPtr td);
// 1 when a boolean (tdBoolean) occurs anywhere inside.
int32 ContainsBooleanTD(ConstTDPtr td);
// 1 when an extended-precision number occurs inside (unions not searched).
int32 TDContainsFX(ConstTDPtr td);
// Of an array or sub-array: the product of its dimension sizes when every
// dimension is fixed; 0 when one is not; -1 when the product would reach
// beyond 2^30.
int32 FixedArrayTD(ConstTDPtr td);
// Of an array or sub-array: -1 when a dimension is variable; else the
// product of the sizes, with bit 31 set when every dimension is fixed; 0
// when the product is 0; 0x80000000 when it would reach 2^30.
int32 BoundedOrFixedArrayType(ConstTDPtr td);
// The label of the descriptor (a Pascal string inside it), or null when it
// has none or an empty one.
ConstPStr TDName(ConstTDPtr td);
// Clears the pad byte that follows an even-length label, in td and every
// descriptor inside it, so that equal types are equal bytes.
// Returns: 1 when a pad byte was non-zero, else 0.
int32 SetPadBytesToNULL(TDPtr td);
// Sets the code of every boolean (tdBooleanOld or tdBoolean) inside td to
// newCode, keeping its flag byte. Returns 1 when there was one, else 0.
int32 MutateBooleanTD(TDPtr td, int32 newCode);
// The bare form of src: no labels, enumerations and numbers with units as
// their plain numbers. Writes it to dst when dst is not null (dst must not
// overlap src). Returns its size in bytes.
int32 RemoveTypeNames(ConstTDPtr src, TDPtr dst);
}

// Field readers of a descriptor (big-endian, any alignment).
inline int32 TDSize(ConstTDPtr td) { return reinterpret_cast<const TDHeader *>(td)->size; }

// A VI's data-space type is the one descriptor that may be longer than any
// other: its size word, read unsigned, goes up to kDSTypeMaxSizeWord, and
// kDSTypeSizeInHandle stands for a longer type, whose length is then that of
// the handle holding it. Every descriptor inside it keeps the usual limit.
constexpr int32 kDSTypeMaxSizeWord = 65534;
constexpr uint16 kDSTypeSizeInHandle = 0xFFFF;
// The byte length of the data-space type td, which lies at the start of a
// handle of handleSize bytes.
inline int32 DSTypeSize(ConstTDPtr td, int32 handleSize) {
    uint16 word = uint16((td[0] << 8) | td[1]);
    return word == kDSTypeSizeInHandle ? handleSize : int32(word);
}
// Writes the size word of a data-space type of size bytes: the size itself up
// to kDSTypeMaxSizeWord, else kDSTypeSizeInHandle (the type must then fill
// its handle exactly).
inline void SetDSTypeSize(TDPtr td, int32 size) {
    uint16 word = size <= kDSTypeMaxSizeWord ? uint16(size) : kDSTypeSizeInHandle;
    td[0] = uint8(word >> 8);
    td[1] = uint8(word);
}
inline uint8 TDTypeCode(ConstTDPtr td) { return td[3]; }
inline uint8 TDFlagByte(ConstTDPtr td) { return td[2]; }
inline bool TDHasLabel(ConstTDPtr td) { return (td[2] & (tdLabelFlag >> 8)) != 0; }
inline int16 TDReadI16(ConstTDPtr td, int32 offset) {
    return *reinterpret_cast<const be16 *>(td + offset);
}
inline int32 TDReadI32(ConstTDPtr td, int32 offset) {
    return *reinterpret_cast<const be32 *>(td + offset);
}
// The element descriptor of an array or sub-array descriptor: behind its
// dimension count and one size code per dimension.
inline ConstTDPtr ArrayElement(ConstTDPtr td) { return td + 6 + 4 * TDReadI16(td, 4); }
inline TDPtr ArrayElement(TDPtr td) { return td + 6 + 4 * TDReadI16(td, 4); }
// The dimension count of an array or sub-array descriptor.
inline int32 ArrayDims(ConstTDPtr td) { return TDReadI16(td, 4); }

// The string codes that text routines (formatting, scanning, spreadsheets)
// take for strings: the plain string and the 0x37 kind.
inline bool IsStringCode(uint8 code) { return code == tdString || code == tdStringKind37; }
// Every code with the string layout: IsStringCode's and the 0x33 kind, which
// the copying and casting routines accept beside them.
inline bool IsStringLayoutCode(uint8 code) { return IsStringCode(code) || code == tdStringKind33; }
