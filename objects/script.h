// Panel scripts ('DLG2' resources): playing one into the panel heap of a new
// dialog or panel, and the script data that Init methods read, either the
// next block of the script being played or a resource of the application
// resource file. Every field is read big-endian through a checked reader;
// nothing of a script is trusted. Used by the dialog manager, object
// initialisation and the tests.
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The resource type of panel scripts and the types of their data blocks.
constexpr uint32 kPanelScriptType = FourCC("DLG2");
constexpr uint32 kScriptDDOD = FourCC("DDOD");
constexpr uint32 kScriptCosm = FourCC("Cosm");
constexpr uint32 kScriptMCos = FourCC("MCos");
constexpr uint32 kScriptBCos = FourCC("BCos");
constexpr uint32 kScriptLabl = FourCC("Labl");
constexpr uint32 kScriptMLbl = FourCC("MLbl");
constexpr uint32 kScriptSNUM = FourCC("SNUM");
constexpr uint32 kScriptSLBX = FourCC("SLBX");

// The script id that asks for the next block of the script being played.
constexpr int32 kScriptNextBlock = -1;

// The fixed parts of a script: the window's top and left, the title.
constexpr int32 kScriptWindowTopAt = 8;
constexpr int32 kScriptWindowLeftAt = 10;
constexpr int32 kScriptTitleAt = 32;
// A block header: its length (header included) and its type.
constexpr int32 kScriptBlockHeader = 8;
// The hot-key table's entry count.
constexpr int32 kScriptHotKeys = 55;

// One block of script data: its bytes are read afresh from the handle that
// holds them at every read (the handle may move), and no read passes the
// block's end (a read outside answers 0).
struct ScriptData {
    UHandle h = nullptr;       // the script or the resource; null: no data
    int32 start = 0;           // where the data starts in the handle
    int32 size = 0;            // bytes of data
    bool resource = false;     // a resource of its own, released by ReleaseScriptData

    explicit operator bool() const { return h != nullptr; }
    bool Has(int32 at, int32 n) const {
        return h && at >= 0 && n >= 0 && int64(at) + int64(n) <= int64(size);
    }
    const uint8 *Bytes(int32 at) const { return reinterpret_cast<const uint8 *>(*h) + start + at; }
    uint8 U8(int32 at) const { return Has(at, 1) ? *Bytes(at) : 0; }
    int16 I16(int32 at) const { return Has(at, 2) ? int16(*reinterpret_cast<const be16 *>(Bytes(at))) : 0; }
    int32 I32(int32 at) const { return Has(at, 4) ? int32(*reinterpret_cast<const be32 *>(Bytes(at))) : 0; }
    Rect RectAt(int32 at) const { return Rect{I16(at), I16(at + 2), I16(at + 4), I16(at + 6)}; }
};

extern "C" {
// The script data of type: with id kScriptNextBlock the next block of the
// object being played, which must have that type and lie inside the
// object's record (it is then used up); with any other positive id the
// resource of that type and id of the application resource file.
// Returns: 1 with the data in *out; 0 with none (null handle) outside a script, for a block of
// another type, a block that is malformed or runs past its record, a missing
// resource, or an id of 0 or below -1. A refused block marks the script
// being played as malformed: it then answers an error.
int32 GetScriptData(uint32 type, int32 id, ScriptData *out);
// Gives back data of GetScriptData: a resource is released; data inside the
// script being played and no data are left alone.
void ReleaseScriptData(ScriptData *data);

// Plays the script (a 'DLG2' resource's handle) into the panel heap, whose
// panel root and window must exist: the panel's colour and the window's
// title, each object record made with its Init method and adopted by the
// panel root, the element order, the hot-key table, and the window placed at
// the script's top-left with the size of the panel's document rectangle.
// Returns: mgNoErr; mgErrArg for a null heap or script, a heap without panel
// root, or a malformed script (a length or count that runs past the script
// or its record, a block of the wrong type, an unknown class or one that
// scripts cannot make, an element-order or hot-key index out of range, a
// hot-key count other than 55); mgErrMemFull.
// Side effects: on failure every object the script made is disposed of and
// the panel root's lists and hot keys are as they were.
MgErr PlayPanelScript(ObjHeap heap, UHandle script);

// Marks the script being played as malformed (an Init found its data
// unusable): the player then answers mgErrArg. Nothing outside a script.
void ScriptDataMalformed(void);

// Whether a script is being played (its Init methods are running).
int32 PanelScriptPlaying(void);
}
