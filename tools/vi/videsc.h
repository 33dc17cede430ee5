// The VI-building tool's reading of one VI text: everything the text says,
// before any resource is made. The parser (vitext.cpp) fills it and the
// builder (vibuild.cpp) turns it into the VI file and the offsets header.
#pragma once

#include <string>
#include <vector>

#include "exec/virecbits.h"
#include "platform/manager.h"
#include "tools/rsrc/rsrccompile.h"

namespace qbvi {

// A value written after "=" in a field statement, kept as written until the
// builder knows the field's type.
struct ValueText {
    enum Kind { kNone, kNumber, kText, kBytes } kind = kNone;
    std::string text;          // the number's spelling, or the text's bytes
    std::vector<uint8> bytes;  // kBytes: the flattened value itself
};

// One element of the data space after the header block.
struct Field {
    std::string name;
    std::vector<uint8> td;  // its type descriptor (a dco's: filled by the builder)
    ValueText value;        // kNone: not in the flattened defaults
    std::string where;              // "file:line" of its statement
    int32 offset = 0;       // filled by the builder
    int32 tdOffset = 0;     // of its descriptor in the data-space type; filled by the builder
    // A front-panel data item: the field is the control's data-space area
    // (its transfer record and five value slots) of the value type; a value
    // given goes into both the operand and the default slot. Filled by the
    // builder: its DCO number, the operand's offset and its data length.
    bool dco = false;
    std::vector<uint8> valueTD;
    int32 dcoNumber = -1;
    int32 valueOffset = 0;
    int32 dataLength = 0;
};

// One call site of a reference: a field or panel object named, the whole
// owner, or a number as written.
struct Site {
    enum Kind { kNamed, kWhole, kNumber } kind = kWhole;
    std::string name;
    uint32 value = 0;
};

// One extern record of 'LIvi', 'LIds' or 'LIfp'.
struct Ref {
    char section = 'v';             // 'v' LIvi, 'd' LIds, 'f' LIfp
    uint32 linkClass = 0;
    std::string name;
    bool hasPath = false;
    std::string path;               // path text; none gives the record of no path
    std::vector<uint8> type;        // the expected type descriptor; empty: none
    std::vector<Site> sites;
    std::string where;              // "file:line" of its statement
};

// One object of the panel heap.
struct PanelObject {
    std::string name;
    int32 classID = 0;
    int32 rsrcBase = 0;             // kept in the object's header word
    int32 size = -1;                // -1: the size of its bytes
    std::vector<uint8> bytes;
    bool top = false;
    std::string where;              // "file:line" of its statement
    int32 offset = 0;               // filled by the builder
};

// A big-endian word (or half-word) of a panel object set to a number, a
// field's data-space offset or another object's heap offset.
struct ObjectWord {
    std::string object;
    int32 at = 0;
    int32 width = 4;                // 4 or 2 bytes
    // kFieldType: the offset of a field's descriptor in the data-space type.
    enum Kind { kNumber, kField, kObject, kFieldType } kind = kNumber;
    int32 number = 0;
    std::string target;
    std::string where;              // "file:line" of its statement
};

// The text record of a label object: its 'TRec' resource (id: the object's
// resource-id base + 1 unless given) in one font of the file's 'FTAB' 128.
struct LabelText {
    std::string object;
    std::string text;
    int32 id = 0;                   // 0: the object's base + 1
    std::string font = "Helvetica";
    int32 size = 10;
    std::string where;              // "file:line" of its statement
};

// A switch that changes the finished resources.
struct Switch {
    enum Kind { kOmit, kTruncate, kPatch } kind = kOmit;
    uint32 type = 0;
    bool hasID = false;             // else the VI's resource id
    int32 id = 0;
    int32 at = 0;                   // truncate: the length; patch: the offset
    std::vector<uint8> bytes;       // patch: the bytes written
    std::string where;              // "file:line" of its statement
};

struct VIDesc {
    std::string path;               // of the text, for messages and relative files
    std::string name;
    int32 id = 0;
    int32 kind = kVIKindStandard;
    uint32 fileType = 0;            // 0: by kind
    uint32 version = 0x05018000;
    uint32 flags = 0;
    bool hasExecFlags = false;
    uint32 execFlags = 0;
    int32 priority = 1;
    int32 prefSystem = -1;
    uint32 state = kVIStateIdle;
    bool hasVers4 = false;
    uint32 vers4 = 0;

    std::vector<uint8> connector;   // empty: an empty connector pane
    bool dataSpace = true;
    int32 headerBlock = -1;         // -1: the data-space header's size
    std::vector<Field> fields;
    bool hasCode = false;
    std::vector<uint8> code;
    std::string codeWhere;

    std::vector<Ref> refs;

    bool hasDescription = false;
    std::string description;
    bool hasTitle = false;
    std::string title;
    bool icon = false;
    uint32 rtMenuFlags = 0;         // the run-time menu word: kind, start unlocked
    bool hasRtMenuPath = false;
    std::string rtMenuPath;         // 'RTMP': the menu file (relative to the VI's folder)
    std::string rtMenuWhere;

    bool hasLogPath = false;
    std::string logPath;
    std::string logWhere;
    std::vector<uint8> logType;     // empty: the default record type
    bool hasLogMap = false;
    std::vector<uint8> logMap;

    bool hasTypes = false;
    std::vector<std::vector<uint8>> types;  // an empty entry is a free id

    bool panel = false;
    std::vector<PanelObject> objects;
    std::vector<ObjectWord> objectWords;
    std::vector<LabelText> texts;

    std::vector<Switch> switches;
    std::vector<qbrc::Resource> extra;     // the text's own resources
};

// Reads a VI text into *desc (path names the text in messages and is the
// base of relative file names); the extra statements are read after the
// text's own, before its resource section. Returns false with
// "file:line: message" in *error at the first fault.
bool ParseVIText(const std::string &path, const std::string &text, const std::vector<std::string> &extra,
                 VIDesc *desc, std::string *error);

}  // namespace qbvi
