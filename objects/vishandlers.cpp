// The panel objects' readers of a VI-strings file: the tags around a
// control, its description, labels, multi-labels and the string, path and
// array defaults. Each reads at the parse state's position, checks what it
// read against its object, applies what differs and reports the first
// failure of its object into the import status.
#include "objects/vishandlers.h"

#include <cstring>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/textentry.h"
#include "objects/uicontext.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/textruns.h"

namespace {

// The VIDocMod mask of a text changed by an import.
constexpr int32 kDocModStrings = int32(0x80000400u);
// A multi-label item holds at most this many characters.
constexpr size_t kMaxItemLength = 255;

int16 PartIDOf(ObjHeap heap, int32 object) { return int16(ObjAt(heap, object)->partID); }

// The next tag's token (after blanks and line ends when skipSpace), -1 when
// no tag follows; an end tag gives -2 - token. A reading error is recorded.
int32 Peek(VISParseState *state, int32 object, bool skipSpace, int32 *token) {
    // The 2 in the end-tag code keeps it clear of -1: the end tag of token 0 gives -2, that of
    // token 5 gives -7. Peeking does not replace reading, so callers still read the tag they
    // found.
    VISTagPeek peek{};
    const int32 err = VISPeekTag(state, skipSpace, &peek);
    if (err) return VISFail(state, err, object, state->position);
    *token = peek.token < 0 ? -1 : peek.end ? -2 - peek.token : peek.token;
    return 0;
}

// The text of a long-string handle ("" for none): an application-zone
// handle (texts of labels, descriptions) or one of a data space (values).
std::string TextOf(UHandle lstr, bool dataSpace) {
    if (!lstr || !*lstr) return {};
    const LStr *s = reinterpret_cast<const LStr *>(*lstr);
    const int32 size = dataSpace ? DSGetHandleSize(lstr) : AZGetHandleSize(lstr);
    // The stored count is held within the bytes that follow the 4-byte count field: a count of 10
    // in a handle of 8 bytes gives 4 characters, and a negative count gives none.
    const int32 n = std::max<int32>(0, std::min<int32>(s->cnt, size - 4));
    return std::string(reinterpret_cast<const char *>(s->str), size_t(n));
}

// No label and no text record both give an empty string, so callers can compare without a separate
// test.
std::string LabelTextOf(ObjHeap heap, int32 label) {
    const TH t = label ? LabelText(heap, label) : nullptr;
    return t ? TextOf(reinterpret_cast<UHandle>(TGetText(t)), false) : std::string();
}

// "PART" with its id and order checked against the object's.
int32 ReadPartTag(VISParseState *state, ObjHeap heap, int32 object) {
    // The position is taken before the tag is read, so that a failure points at the tag's start
    // and not behind it. The other readers here do the same.
    const int32 at = VISElementAt(state);
    VISAttr vals[kVISMaxAttrs];
    const int32 err = VISReadStartTag(state, kVISTokPart, gPartAttrs, vals, object);
    if (err) return VISFail(state, err, object, at);
    // An absent attribute passes; a wrong value fails.
    if (vals[kVISAttrPartID].present && vals[kVISAttrPartID].number != PartIDOf(heap, object))
        return VISFail(state, kVISErrPartID, object, at);
    if (vals[kVISAttrPartOrder].present && vals[kVISAttrPartOrder].number != int16(ObjAt(heap, object)->partOrd))
        return VISFail(state, kVISErrPartOrder, object, at);
    return 0;
}

// The reply of an object whose text and size changed: redrawn around its
// new size, named in the state for its owner's re-layout.
int32 Resized(VISParseState *state, ObjHeap heap, int32 object) {
    VISDocMod(heap);
    // Two invalidations are needed: this one covers the area the object had before oSize, the
    // second the area it has after. A failed oSize leaves the state's part id and order alone.
    oInvalidate(heap, object, 0);
    const int32 sized = oSize(heap, object, nullptr, 0);
    oInvalidate(heap, object, 0);
    if (sized) return kVISReplyMemFull;
    state->partID = PartIDOf(heap, object);
    state->partOrder = int16(ObjAt(heap, object)->partOrd);
    return kVISReplyResized;
}

ConstTDPtr ControlTD(ObjHeap heap, int32 object) {
    // The type definition wrapper is skipped, so callers can test the type code directly; the
    // result is null when the type id leads nowhere.
    ConstTDPtr td = TDPtrFromID(heap, TypeID(oGetDataType(heap, object)));
    return td ? SkipTypeDefPtr(td) : nullptr;
}

// After a control's default changed: the array that shows it as its
// element is redrawn, any other control takes the new default as its value.
void DefaultChanged(ObjHeap heap, int32 control) {
    VISDocMod(heap);
    if (gTextEntryServices.inArray(heap, control)) {
        const int32 array = ObjAt(heap, control)->owner;
        // The owner is redrawn in place of the control, and setDDODefault is not called for an
        // array's element.
        if (array) oInvalidate(heap, array, 0);
        return;
    }
    gEditSelHooks.setDDODefault(heap, control, 0);
}

// ---- Label runs ----

struct Run {
    // Every run holds one font reference from VISNewFont, which has to be released exactly once,
    // either by JoinRuns when it gives the run up or by ReleaseRuns.
    FontId font;
    DColor colour;
    // Offsets into the whole label text, the end exclusive: "ab" followed by "cde" gives 0 to 2
    // and 2 to 5.
    int32 start, end;
};

void ReleaseRuns(std::vector<Run> &runs) {
    for (const Run &r : runs) VISDisposeFont(r.font);
    runs.clear();
}

bool SameRuns(TH t, const std::string &text, const std::vector<Run> &runs) {
    // The texts are compared first because run offsets mean the same thing only within equal
    // texts.
    if (TextOf(reinterpret_cast<UHandle>(TGetText(t)), false) != text) return false;
    // A count of 0 is taken as one run, since the list from JoinRuns holds at least one, even for
    // an empty text.
    const int32 n = std::max<int32>(1, TGetNumFonts(t));
    if (n != int32(runs.size())) return false;
    for (int32 i = 0; i < n; i++) {
        FontId font = 0;
        DColor colour = 0;
        int32 start = 0, end = 0;
        TGetIthFontRun(t, i, &font, &colour, &start, &end);
        const Run &r = runs[size_t(i)];
        if (font != r.font || colour != r.colour || start != r.start || end != r.end) return false;
    }
    return true;
}

// Makes the runs as read into the runs a text record holds, so that they
// can be compared with the label's and set on it: neighbours in one font
// and colour are one run, and a run without text is dropped (it would set
// the font of the text around it), except that an empty text keeps its
// last run as its font. The fonts of the runs given up are released.
void JoinRuns(std::vector<Run> *runs) {
    // Needs at least one run, which ReadRuns makes sure of. The runs are in text order, so the
    // last one ending at 0 means that there is no text at all.
    const bool emptyText = runs->back().end == 0;
    std::vector<Run> kept;
    // The joining test looks at the last kept run, so dropping an empty run can bring two equal
    // ones together: font A over 0 to 1, B over 1 to 1 and A over 1 to 2 end as a single A over 0
    // to 2.
    for (const Run &r : *runs) {
        if (emptyText && !kept.empty()) {
            VISDisposeFont(kept.back().font);
            kept.back() = r;
        } else if (!kept.empty() && kept.back().font == r.font && kept.back().colour == r.colour) {
            kept.back().end = r.end;
            VISDisposeFont(r.font);
        } else if (r.start == r.end && !emptyText) {
            VISDisposeFont(r.font);
        } else {
            kept.push_back(r);
        }
    }
    *runs = std::move(kept);
}

// Reads the runs of "STEXT" up to its end tag: an optional "FONT" before
// the first text, one before every further text.
int32 ReadRuns(VISParseState *state, int32 label, std::string *text, std::vector<Run> *runs) {
    // One font lives through the whole loop. It starts as the application font, which is what a
    // first text without a "FONT" tag gets.
    VISFont font;
    VISFontInitApp(&font);
    for (bool first = true;; first = false) {
        int32 token = -1;
        // Blanks are not skipped before the first text, because without a "FONT" tag they are the
        // beginning of that text.
        if (int32 r = Peek(state, label, !first, &token)) return r;
        // The end tag is not accepted on the first pass, so an empty "STEXT" still reads one empty
        // run and JoinRuns has something to work on. On any failure the runs read so far stay in
        // the list for the caller to release.
        if (!first && token == -2 - kVISTokSText) {
            JoinRuns(runs);
            return 0;
        }
        if (token == kVISTokFont) {
            const int32 at = VISElementAt(state);
            if (int32 err = VISReadFontTag(state, &font, label)) return VISFail(state, err, label, at);
        } else if (!first) {
            return VISExpect(state, label, kVISTokSText, false);  // names the unexpected tag
        }
        const int32 at = state->position;
        std::string run;
        if (int32 err = VISReadText(state, &run)) return VISFail(state, err, label, at);
        const FontId id = VISNewFont(&font);
        // The run's start is the length of the text so far, so the run has to be recorded before
        // its characters are appended.
        runs->push_back(Run{id, DColor(font.color), int32(text->size()), int32(text->size() + run.size())});
        *text += run;
    }
}

int32 ApplyRuns(TH t, const std::string &text, const std::vector<Run> &runs) {
    // The text goes in first because the run offsets refer to the new text; if that fails, no font
    // or colour is set.
    if (TReplaceText(t, text.data(), int32(text.size()))) return kVISErrMemory;
    for (const Run &r : runs) {
        TSelectText(t, r.start, r.end);
        TSetFont(t, r.font, kFontModAll, 0);
        TSetColors(t, &r.colour, nullptr, 0);
    }
    // Fonts and colours were set through the selection, which is now put back to an empty one at
    // the start.
    TSelectText(t, 0, 0);
    return 0;
}

// ---- Defaults by type ----

bool SamePath(FPath a, UHandle b) { return b && FPathCmp(a, reinterpret_cast<FPath>(b)) == 0; }

// Reads the start tag of an "ARRAY" or "CLUSTER" of count elements; any
// other tag there, or another count, is error 14.
int32 ReadCountTag(VISParseState *state, int32 object, int32 token, int32 count) {
    const int32 at = VISElementAt(state);
    int32 next = -1;
    if (int32 r = Peek(state, object, true, &next)) return r;
    // Peeking first lets a wrong tag be reported as bad default data and not as an unexpected tag.
    if (next != token) return VISFail(state, kVISErrDefData, object, at);
    VISAttr vals[kVISMaxAttrs];
    if (int32 err = VISReadStartTag(state, token, gArrClustAttrs, vals, object)) return VISFail(state, err, object, at);
    // Here a missing attribute fails too, unlike in ReadPartTag: without the count, the elements
    // that follow could not be matched to the value.
    if (!vals[kVISAttrNElems].present || vals[kVISAttrNElems].number != count)
        return VISFail(state, kVISErrDefData, object, at);
    return 0;
}

// Declared ahead because arrays and clusters call it for their elements, and it calls them in turn
// for nested ones.
int32 ReadValue(VISParseState *state, int32 object, ConstTDPtr td, UPtr value, bool *changed);

int32 ReadArray(VISParseState *state, int32 object, ConstTDPtr td, UPtr value, bool *changed) {
    const int32 dims = ArrayDims(td);
    ConstTDPtr elt = SkipTypeDefPtr(ArrayElement(td));
    // The handle is loaded again on each use, so an element's address is worked out from where the
    // block is at that moment and not from before the previous element was stored.
    auto handle = [&] { return LoadHandleSlot(value); };
    // The count comes from the value the control already has, so an import cannot resize an array.
    // A null handle or a negative count is 0 elements, and the file must then say 0 as well.
    const int32 n = handle() ? std::max(0, NArrayElts(dims, reinterpret_cast<const int32 *>(*handle()))) : 0;
    if (int32 r = ReadCountTag(state, object, kVISTokArray, n)) return r;
    // Elements follow the dimension sizes of 4 bytes each, aligned for the element type. A 2 by 3
    // array has 8 bytes of sizes and six elements, the last at first + 5 * size.
    const int32 first = AlignDatum(elt, 4 * dims);
    const int32 size = DataSize(elt);
    for (int32 i = 0; i < n; i++)
        if (int32 r = ReadValue(state, object, elt, *handle() + first + i * size, changed)) return r;
    return VISExpect(state, object, kVISTokArray, false);
}

int32 ReadCluster(VISParseState *state, int32 object, ConstTDPtr td, UPtr value, bool *changed) {
    const int32 n = TDReadI16(td, 4);
    if (int32 r = ReadCountTag(state, object, kVISTokCluster, n)) return r;
    int32 at = 0;
    for (int32 i = 0; i < n; i++) {
        ConstTDPtr e = NthTDPtr(td, i);
        // Each element's offset is rounded up to its alignment before use and its size added
        // after. With sizes of 1 and 4 and a 4-byte alignment for the second, the offsets are 0
        // and 4, not 0 and 1.
        at = AlignDatum(e, at);
        if (int32 r = ReadValue(state, object, SkipTypeDefPtr(e), value + at, changed)) return r;
        at += DataSize(e);
    }
    return VISExpect(state, object, kVISTokCluster, false);
}

int32 ReadStringValue(VISParseState *state, int32 object, UPtr value, bool *changed) {
    const int32 at = VISElementAt(state);
    std::string text;
    if (int32 err = VISReadTextElement(state, kVISTokString, &text)) return VISFail(state, err, object, at);
    // An equal text is not stored and does not raise the flag. The flag is set but not cleared
    // anywhere below ReadValue, so one flag gathers the changes of all nested elements.
    if (VISSameText(LoadHandleSlot(value), text)) return 0;
    if (VISStoreText(value, text)) return VISFail(state, kVISErrMemory, object, at);
    *changed = true;
    return 0;
}

int32 ReadPathValue(VISParseState *state, int32 object, UPtr value, bool *changed) {
    const int32 at = VISElementAt(state);
    FPath path = nullptr;
    if (int32 err = VISReadPath(state, &path, object)) return VISFail(state, err, object, at);
    int32 reply = 0;
    // A slot without a path counts as different, so the path read is stored there. The path read
    // is a separate copy and is disposed of whether or not storing worked.
    if (!SamePath(path, LoadHandleSlot(value))) {
        if (CopyPath(reinterpret_cast<UHandle>(path), value))
            reply = VISFail(state, kVISErrMemory, object, at);
        else
            *changed = true;
    }
    FDisposePath(path);
    return reply;
}

int32 ReadValue(VISParseState *state, int32 object, ConstTDPtr td, UPtr value, bool *changed) {
    // The type must come with its type definitions already skipped, as ControlTD and the array and
    // cluster readers pass it.
    switch (TDTypeCode(td)) {
        case tdArray: return ReadArray(state, object, td, value, changed);
        case tdCluster: return ReadCluster(state, object, td, value, changed);
        case tdString: return ReadStringValue(state, object, value, changed);
        case tdPath: return ReadPathValue(state, object, value, changed);
        case tdStringView:
        case tdSubArray:
            // Views into other data never stand as a control's default.
            return VISFail(state, kVISErrMemory, object, state->position);
        // A value that is neither text nor path has a single placeholder tag in the file; it is
        // read past and the value stays as it is.
        default: return VISExpect(state, object, kVISTokNonString, true);
    }
}

}  // namespace

// ---- Shared ----

int32 VISExpect(VISParseState *state, int32 object, int32 token, bool start) {
    const int32 at = VISElementAt(state);
    const int32 err = VISExpectTag(state, token, start);
    return err ? VISFail(state, err, object, at) : 0;
}

void *VISDefaultData(ObjHeap heap, int32 control) {
    const int32 owner = ObjAt(heap, control)->owner;
    // Callers treat a null result differently: the string reader drops the text it read, the path
    // reader reads and discards the path, and the array reader fails, as it has no value to check
    // counts against.
    return owner ? oDataPtr(heap, owner, control, 1, nullptr) : nullptr;
}

// A null handle counts as an empty text, so importing "" into an unset string changes nothing.
bool VISSameText(UHandle lstr, const std::string &text) { return TextOf(lstr, true) == text; }

MgErr VISStoreText(void *slot, const std::string &text) {
    const MgErr err = LStrResize(slot, int32(text.size()));
    if (err) return err;
    // The handle is loaded from the slot after the resize, since that call may have put a new one
    // there.
    if (!text.empty()) std::memcpy(reinterpret_cast<LStr *>(*LoadHandleSlot(slot))->str, text.data(), text.size());
    return mgNoErr;
}

void VISDocMod(ObjHeap heap) {
    // A heap that belongs to no VI has nothing to mark.
    if (const UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, kDocModStrings);
}

// ---- The handlers ----

int32 VISWriteParseTag(VISParseState *state, int32 message, ObjHeap, int32 object, int32 token, int32 start) {
    // Messages other than the reading one are answered with 0 and leave the parse position alone;
    // every handler below starts with this test.
    if (!VISReads(state, message)) return 0;
    return VISExpect(state, object, token, start != 0);
}

int32 VISWriteParsePartAndDDOStartTags(VISParseState *state, int32 message, ObjHeap heap, int32 object) {
    if (!VISReads(state, message)) return 0;
    // An object with part id 0 has no "PART" tag around it. The end-tag handler makes the same
    // test, so the two must stay in step.
    if (PartIDOf(heap, object) != 0)
        if (int32 r = ReadPartTag(state, heap, object)) return r;
    const int32 at = VISElementAt(state);
    VISAttr vals[kVISMaxAttrs];
    if (int32 err = VISReadStartTag(state, kVISTokControl, gDDOAttrs, vals, object))
        return VISFail(state, err, object, at);
    if (vals[kVISAttrDDOID].present && vals[kVISAttrDDOID].number != int32(ObjDpID(heap, object)))
        return VISFail(state, kVISErrClassID, object, at);
    const int32 label = FindPart(heap, object, kPartLabel, 0);
    // The name is checked against the label's present text. The test is skipped when the control
    // has no label or the tag gives no name.
    if (label && vals[kVISAttrDDOName].present && vals[kVISAttrDDOName].text != LabelTextOf(heap, label))
        return VISFail(state, kVISErrLabelName, object, at);
    return 0;
}

int32 VISWriteParsePartAndDDOEndTags(VISParseState *state, int32 message, ObjHeap heap, int32 object) {
    if (!VISReads(state, message)) return 0;
    // The tags close in the reverse order of the start handler: "CONTROL" first, then "PART" if
    // there was one.
    if (int32 r = VISExpect(state, object, kVISTokControl, false)) return r;
    return PartIDOf(heap, object) != 0 ? VISExpect(state, object, kVISTokPart, false) : 0;
}

int32 VISWriteParseDDODescription(VISParseState *state, int32 message, ObjHeap heap, int32 object) {
    if (!VISReads(state, message)) return 0;
    const int32 at = VISElementAt(state);
    std::string text;
    if (int32 err = VISReadTextElement(state, kVISTokDesc, &text)) return VISFail(state, err, object, at);
    const UHandle old = ObjAt<DDORec>(heap, object)->description.get();
    // No description and an empty one are the same, so neither this nor an equal text marks the VI
    // as changed.
    if (!old && text.empty()) return 0;
    if (old && TextOf(old, false) == text) return 0;
    if (text.empty()) {
        // The field is cleared before the handle is disposed of, so the record does not point at
        // freed memory in between.
        ObjAt<DDORec>(heap, object)->description = nullptr;
        AZDisposeHandle(old);
    } else {
        const UHandle h = old ? old : AZNewHandle(4);
        // The size is the 4-byte count plus the characters: "abc" needs 7 bytes and a count of 3.
        if (!h || AZSetHandleSize(h, int32(4 + text.size()))) {
            // A new handle is freed here because nothing else owns it yet; an old one still
            // belongs to the object and stays.
            if (h && !old) AZDisposeHandle(h);
            return VISFail(state, kVISErrMemory, object, at);
        }
        LStr *s = reinterpret_cast<LStr *>(*h);
        s->cnt = int32(text.size());
        std::memcpy(s->str, text.data(), text.size());
        ObjAt<DDORec>(heap, object)->description = h;
    }
    VISDocMod(heap);
    return 0;
}

int32 VISWriteParseLabelStrings(VISParseState *state, int32 message, ObjHeap heap, int32 label) {
    if (!VISReads(state, message)) return 0;
    const int16 partID = PartIDOf(heap, label);
    // These three parts return before any tag is read, so the file must hold no element for them
    // at this point.
    if (partID == kPartNumText || partID == kPartLabel || partID == kPartScaleMarkers) return 0;
    if (partID != 0)
        if (int32 r = ReadPartTag(state, heap, label)) return r;
    if (int32 r = VISExpect(state, label, kVISTokLabel, true)) return r;
    const int32 textAt = VISElementAt(state);
    if (int32 r = VISExpect(state, label, kVISTokSText, true)) return r;
    std::string text;
    std::vector<Run> runs;
    if (int32 r = ReadRuns(state, label, &text, &runs)) {
        ReleaseRuns(runs);
        return r;
    }
    const TH t = LabelText(heap, label);
    // The text has been read in any case, which moves the position on; it is applied only outside
    // a strict type definition and where text or runs differ.
    const bool apply = t && !gInStrictTypeDef && !SameRuns(t, text, runs);
    const int32 err = apply ? ApplyRuns(t, text, runs) : 0;
    // This release serves both the applied and the unapplied case, so it comes before the error
    // test.
    ReleaseRuns(runs);
    if (err) return VISFail(state, err, label, textAt);
    const int32 reply = apply ? Resized(state, heap, label) : 0;
    // Lack of memory ends the reading at once. A resized reply is held back until the end tags
    // have been read, so that the next object starts at the right place.
    if (reply & kVISReplyMemFull) return reply;
    if (int32 r = VISExpect(state, label, kVISTokSText, false)) return r;
    if (int32 r = VISExpect(state, label, kVISTokLabel, false)) return r;
    if (partID != 0)
        if (int32 r = VISExpect(state, label, kVISTokPart, false)) return r;
    return reply;
}

int32 VISWriteParseMultiLabelStrings(VISParseState *state, int32 message, ObjHeap heap, int32 label) {
    if (!VISReads(state, message)) return 0;
    if (int32 r = ReadPartTag(state, heap, label)) return r;
    if (int32 r = VISExpect(state, label, kVISTokMLabel, true)) return r;
    VISFont font;
    VISFontInitApp(&font);
    bool read = false;
    const int32 fontAt = VISElementAt(state);
    if (int32 err = VISReadOptionalFontTag(state, &font, label, &read)) return VISFail(state, err, label, fontAt);
    bool changed = false;
    const TH t = LabelText(heap, label);
    if (t) {
        // VISNewFont and TGetFont each give a reference here, and both are released below whether
        // or not the label changed.
        const FontId wanted = VISNewFont(&font);
        const FontId shown = TGetFont(t);
        DColor colour = 0;
        TGetColors(t, &colour, nullptr);
        if (wanted != shown || colour != DColor(font.color)) {
            const DColor c = DColor(font.color);
            // Colour and font act on the selection, so the whole text is selected for them and the
            // selection is dropped again afterwards.
            TSelectText(t, 0, kSelAll);
            TSetColors(t, &c, nullptr, 0);
            TSetFont(t, wanted, kFontModAll, 0);
            TSelectText(t, 0, 0);
            changed = true;
        }
        VISDisposeFont(shown);
        VISDisposeFont(wanted);
    }
    // The items up to the end of "STRINGS".
    const int32 listAt = VISElementAt(state);
    if (int32 r = VISExpect(state, label, kVISTokStrings, true)) return r;
    std::vector<std::string> items;
    for (;;) {
        int32 token = -1;
        if (int32 r = Peek(state, label, true, &token)) return r;
        // Any other tag ends the list; the check after the loop then reports it unless it is the
        // end of "STRINGS".
        if (token != kVISTokString) break;
        const int32 at = VISElementAt(state);
        std::string item;
        if (int32 err = VISReadTextElement(state, kVISTokString, &item)) return VISFail(state, err, label, at);
        // The cut comes before the comparison, so a 300-character item is compared and stored as
        // its first 255.
        if (item.size() > kMaxItemLength) item.resize(kMaxItemLength);
        items.push_back(std::move(item));
    }
    if (int32 r = VISExpect(state, label, kVISTokStrings, false)) return r;
    const int32 owner = ObjAt(heap, label)->owner;
    ConstTDPtr td = owner ? ControlTD(heap, owner) : nullptr;
    const uint8 code = td ? TDTypeCode(td) : 0;
    const bool isEnum = code >= tdEnumU8 && code <= tdEnumU32;
    // For an enum or inside a strict type definition the items have been read past, but they are
    // neither counted nor stored.
    if (!gInStrictTypeDef && !isEnum) {
        auto list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(heap, label, kMultiLabelListAt).get());
        const int32 count = list ? RingTextCount(list) : 0;
        // The number of items is fixed by the label: a file with more or fewer is refused before
        // any item is replaced.
        if (int32(items.size()) != count) return VISFail(state, kVISErrItemCount, label, listAt);
        bool same = true;
        for (int32 i = 0; i < count && same; i++) {
            ConstPStr s = CPStrIndex(list, i);
            // List items are Pascal strings: byte 0 is the length and the characters start at byte
            // 1.
            same = items[size_t(i)] == std::string(reinterpret_cast<const char *>(s + 1), s[0]);
        }
        if (!same) {
            for (int32 i = 0; i < count; i++) {
                // Holds the length byte and the 255 characters that an item was cut to above.
                uint8 p[256];
                StringToPStr(items[size_t(i)], p);
                if (CPStrReplace(list, p, i)) return VISFail(state, kVISErrMemory, label, listAt);
            }
            const int32 current = ObjField<be32>(heap, label, kMultiLabelCurrentAt);
            // The current index may lie outside the list, for instance at -1, and then no shown
            // text needs refreshing.
            if (current >= 0 && current < count) {
                const std::string &shown = items[size_t(current)];
                gTextEntryServices.labelUpdate(heap, label, shown.data(), int32(shown.size()), 0, 0, 0);
            }
            changed = true;
        }
    }
    if (int32 r = VISExpect(state, label, kVISTokMLabel, false)) return r;
    if (int32 r = VISExpect(state, label, kVISTokPart, false)) return r;
    return changed ? Resized(state, heap, label) : 0;
}

int32 VISWriteParseStringDefData(VISParseState *state, int32 message, ObjHeap heap, int32 string) {
    if (!VISReads(state, message) || gInRefNum) return 0;
    if (int32 r = VISExpect(state, string, kVISTokDefault, true)) return r;
    int32 token = -1;
    if (int32 r = Peek(state, string, true, &token)) return r;
    const int32 at = VISElementAt(state);
    std::string text;
    // This tag stands for the text of the control's own text part as it is now, so that part must
    // have been imported earlier. It has no end tag of its own.
    if (token == kVISTokSameAsLabel) {
        if (int32 r = VISExpect(state, string, kVISTokSameAsLabel, true)) return r;
        text = LabelTextOf(heap, FindPart(heap, string, kPartText, 0));
    } else if (int32 err = VISReadTextElement(state, kVISTokString, &text)) {
        return VISFail(state, err, string, at);
    }
    // The end tag is checked before anything is stored, so a malformed element leaves the default
    // as it was.
    if (int32 r = VISExpect(state, string, kVISTokDefault, false)) return r;
    void *def = VISDefaultData(heap, string);
    if (!def || VISSameText(LoadHandleSlot(def), text)) return 0;
    if (VISStoreText(def, text)) return VISFail(state, kVISErrMemory, string, at);
    DefaultChanged(heap, string);
    return 0;
}

int32 VISWriteParsePathDefData(VISParseState *state, int32 message, ObjHeap heap, int32 path) {
    if (!VISReads(state, message) || gInRefNum) return 0;
    if (int32 r = VISExpect(state, path, kVISTokDefault, true)) return r;
    void *def = VISDefaultData(heap, path);
    bool changed = false;
    if (def) {
        if (int32 r = ReadPathValue(state, path, static_cast<UPtr>(def), &changed)) return r;
    } else {
        // Without a place for the default the path is still read, to bring the position to the end
        // tag, and then disposed of.
        FPath ignored = nullptr;
        const int32 at = VISElementAt(state);
        if (int32 err = VISReadPath(state, &ignored, path)) return VISFail(state, err, path, at);
        FDisposePath(ignored);
    }
    if (int32 r = VISExpect(state, path, kVISTokDefault, false)) return r;
    if (changed) DefaultChanged(heap, path);
    return 0;
}

int32 VISWriteParseIndArrDefData(VISParseState *state, int32 message, ObjHeap heap, int32 array) {
    if (!VISReads(state, message) || gInRefNum) return 0;
    if (int32 r = VISExpect(state, array, kVISTokDefault, true)) return r;
    void *def = VISDefaultData(heap, array);
    ConstTDPtr td = ControlTD(heap, array);
    if (!def || !td) return VISFail(state, kVISErrDefData, array, state->position);
    bool changed = false;
    // Elements are compared and stored one at a time during the walk, and the flag tells whether
    // at least one differed.
    if (int32 r = ReadValue(state, array, td, static_cast<UPtr>(def), &changed)) return r;
    if (int32 r = VISExpect(state, array, kVISTokDefault, false)) return r;
    if (changed) DefaultChanged(heap, array);
    return 0;
}
