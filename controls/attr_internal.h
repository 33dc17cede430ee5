// Internal to the property handlers (controls/attr*.cpp): the value of a
// property in the node's data, read and written through its own descriptor.
// Every number goes through ConvertNum from or to the fixed internal type a
// property names; a value whose descriptor is not of the property's kind,
// or whose string or array is shorter than its count, is refused with the
// block's err set to mgErrArg.
#pragma once

#include <string>
#include <vector>

#include "controls/attr.h"
#include "objects/fpobject.h"

// A value of the node: its descriptor (by offset: the handle may move) and
// its data.
struct AttrValue {
    UHandle tdh = nullptr;
    int32 td = 0;
    uint8 *data = nullptr;
    // The descriptor, type definitions looked through.
    ConstTDPtr TD() const;
};

// The block's value.
AttrValue AttrValueOf(const AttrParams *p);
// Element i of the cluster value v. Returns false (err set) when v is no
// cluster or has no element i.
bool AttrElement(AttrParams *p, const AttrValue &v, int32 i, AttrValue *out);
// Elements 0..n-1 of the cluster value v, in one walk of its descriptor.
// Returns false (err set) when v is no cluster or has fewer than n
// elements.
bool AttrElements(AttrParams *p, const AttrValue &v, int32 n, AttrValue *out);

// The node's number (a numeric, an enumeration or a Boolean) as the internal
// type code (tdInt32, tdUInt32, tdInt16, tdUInt8) at out. Returns false (err
// set) for any other type.
bool AttrGetNum(AttrParams *p, const AttrValue &v, int32 code, void *out);
// Stores the internal number at in (of code) as the node's value.
bool AttrPutNum(AttrParams *p, const AttrValue &v, int32 code, const void *in);
inline bool AttrGetI32(AttrParams *p, const AttrValue &v, int32 *out) { return AttrGetNum(p, v, tdInt32, out); }
inline bool AttrGetU32(AttrParams *p, const AttrValue &v, uint32 *out) { return AttrGetNum(p, v, tdUInt32, out); }
inline bool AttrPutI32(AttrParams *p, const AttrValue &v, int32 n) { return AttrPutNum(p, v, tdInt32, &n); }
inline bool AttrPutU32(AttrParams *p, const AttrValue &v, uint32 n) { return AttrPutNum(p, v, tdUInt32, &n); }
// A Boolean property: any number, non-zero is true.
bool AttrGetBool(AttrParams *p, const AttrValue &v, bool *out);
bool AttrPutBool(AttrParams *p, const AttrValue &v, bool on);

// The string value's bytes. Returns false (err set) when v is no string or
// its handle is shorter than its length.
bool AttrGetString(AttrParams *p, const AttrValue &v, std::string *out);
// Replaces the string value. Returns: 0; 16 when the handle cannot grow (it
// keeps what it held).
int32 AttrPutString(AttrParams *p, const AttrValue &v, const uint8 *bytes, int32 length);

// A 1-D array value: its element descriptor and its elements. elementCode
// is the element kind the property takes: tdString, tdCluster (a cluster
// of at least clusterCount numbers) or 0 for any number.
struct AttrArray {
    AttrValue element;      // the element's descriptor (data unused)
    int32 count = 0;
    int32 size = 0;         // the element's data size
    int32 first = 0;        // byte offset of the first element in the handle
};
bool AttrArrayOf(AttrParams *p, const AttrValue &v, int32 elementCode, int32 clusterCount, AttrArray *out);
// The address of element i of the array's handle (read afresh).
uint8 *AttrArrayElt(const AttrValue &v, const AttrArray &a, int32 i);
// Resizes the array value to n elements, each new one at its default.
// Returns: 0; 16 when memory ran out.
int32 AttrArrayResize(const AttrValue &v, AttrArray *a, int32 n);
// The value of element i of the array as an AttrValue.
AttrValue AttrArrayValue(const AttrValue &v, const AttrArray &a, int32 i);

// The strings of a 1-D array of strings. Returns false (err set) for
// another type or a damaged element.
bool AttrGetStrings(AttrParams *p, const AttrValue &v, std::vector<std::string> *out);
// Makes the value an array of the strings. Returns: 0; 16 when memory ran
// out (what was copied stays).
int32 AttrPutStrings(AttrParams *p, const AttrValue &v, const std::vector<std::string> &strings);
// The numbers of a 1-D array of numbers, as the internal code.
bool AttrGetNums(AttrParams *p, const AttrValue &v, int32 code, std::vector<int64_t> *out);
// Makes the value an array of the numbers (of code). Returns: 0; 16.
int32 AttrPutNums(AttrParams *p, const AttrValue &v, int32 code, const std::vector<int64_t> &nums);

// A pair property {first, second} by selector (kAttrPair the cluster, else
// one element) as the internal code. has[0], has[1] say which were given.
bool AttrGetPair(AttrParams *p, int32 selector, int32 code, int64_t out[2], bool has[2]);
bool AttrPutPair(AttrParams *p, int32 selector, int32 code, const int64_t in[2]);

// Marks the block refused: err mgErrArg. Returns 0.
int32 AttrRefuse(AttrParams *p);

// Invalidates the object (scope 0).
void AttrInval(ObjHeap heap, int32 object);
