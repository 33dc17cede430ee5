// The panel objects' readers of a VI-strings file: each reads one kind of
// element at the parse state's position, checks it against its object and
// applies what differs (tags around a control, its description, a label's
// styled text, a multi-label's items, the string, path and array defaults).
// The edit-selection methods (objects/editsel.cpp) call them for the import
// message; the table's, listbox's and graph's own readers sit beside their
// classes and are reached through the edit hooks.
#pragma once

#include <string>

#include "objects/vistrings.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Every handler takes (state, message, heap, object) and returns reply
// bits: 0; kVISReplyResized with the changed part's id and order in the
// state; kVISReplyError after recording the error in the state's status
// (with the object and the position where the element was expected); 0x10
// when memory ran out. Only the import message (53) reads anything; the
// write message (52) and any other answer 0 at once.

// Reads one start (start non-zero) or end tag of token, without attributes.
int32 VISWriteParseTag(VISParseState *state, int32 message, ObjHeap heap, int32 object, int32 token, int32 start);
// Reads "CONTROL", or "PART" and "CONTROL" for a part: "PART"'s "ID" and
// "order" must be the part's (else 7, 8); "CONTROL"'s "ID" the object's
// class index (else 9) and its "name" the text of the control's label when
// it has one (else 17).
int32 VISWriteParsePartAndDDOStartTags(VISParseState *state, int32 message, ObjHeap heap, int32 object);
// Reads the end of "CONTROL" and, for a part, of "PART".
int32 VISWriteParsePartAndDDOEndTags(VISParseState *state, int32 message, ObjHeap heap, int32 object);
// Reads "DESC": a different text replaces the control's description, an
// empty one removes it.
int32 VISWriteParseDDODescription(VISParseState *state, int32 message, ObjHeap heap, int32 object);
// Reads [PART] "LABEL" "STEXT" with its font runs and replaces a label's
// text and runs when they differ (never inside a strict type definition).
// Nothing for labels that are a numeric's text, a control's label or a
// scale's markers (part ids 10, 16, 27).
int32 VISWriteParseLabelStrings(VISParseState *state, int32 message, ObjHeap heap, int32 object);
// Reads "PART" "MLABEL" with an optional "FONT" and the "STRINGS" items;
// the items must be as many as the control's (else 18) unless the control
// is an enumeration or inside a strict type definition.
int32 VISWriteParseMultiLabelStrings(VISParseState *state, int32 message, ObjHeap heap, int32 object);
// Read "DEFAULT" of a string control ("SAME_AS_LABEL" or a "STRING"), of a
// path control (a path element) and of an array (by its type, "ARRAY" and
// "CLUSTER" counts checked, else 14); a changed default is stored and the
// control reset to it (or its array redrawn). Nothing for a refnum's inner
// display.
int32 VISWriteParseStringDefData(VISParseState *state, int32 message, ObjHeap heap, int32 object);
int32 VISWriteParsePathDefData(VISParseState *state, int32 message, ObjHeap heap, int32 object);
int32 VISWriteParseIndArrDefData(VISParseState *state, int32 message, ObjHeap heap, int32 object);

// ---- Shared with the class readers of the layers above ----

// Whether the message reads strings: the import's, with its state.
inline bool VISReads(const VISParseState *state, int32 message) {
    return state && message == kEditReadStrings;
}
// Skips blanks and line ends to where the next element starts, the place
// its error is recorded at; returns that position.
inline int32 VISElementAt(VISParseState *state) {
    VISSkipSpace(state);
    return state->position;
}
// Reads one start or end tag of token without attributes.
// Returns: 0; kVISReplyError with the error recorded for object where the
// tag was expected.
int32 VISExpect(VISParseState *state, int32 object, int32 token, bool start);

// Reads count "STRING" elements, calling apply(i, text) for each; apply
// answers 0 or an error type (kVISErrMemory when a text cannot be stored).
// Returns: 0; kVISReplyError with the error recorded for object where the
// failing element was expected.
template <typename Apply>
int32 VISReadStringList(VISParseState *state, int32 object, int32 count, Apply apply);
// The control's default data as its owner keeps it for it (an array's
// element display: the array's default element); null when none.
void *VISDefaultData(ObjHeap heap, int32 control);
// Compares the text of a string of typed data (a data-space handle) with
// text; a null handle is "".
bool VISSameText(UHandle lstr, const std::string &text);
// Copies text into the string handle slot of typed data (a new handle
// when it is null).
// Returns: mgNoErr; mgErrMemFull.
MgErr VISStoreText(void *slot, const std::string &text);
// Reports the heap's VI modified by a strings import.
void VISDocMod(ObjHeap heap);

template <typename Apply>
int32 VISReadStringList(VISParseState *state, int32 object, int32 count, Apply apply) {
    for (int32 i = 0; i < count; i++) {
        const int32 at = VISElementAt(state);
        std::string text;
        int32 err = VISReadTextElement(state, kVISTokString, &text);
        if (!err) err = apply(i, text);
        if (err) return VISFail(state, err, object, at);
    }
    return 0;
}
