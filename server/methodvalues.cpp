// The control-value methods of the VI server ("Set Control Value", "Get
// Control Value", "Get All Control Values"), the lookup of a panel's
// controls by label that they share, and the label of a control. The names,
// descriptors and flattened values come from other programs: a descriptor
// is checked before it is compared, a value is read within its string's
// length into scratch storage, and a control takes a new value only once it
// has been read whole.
#include <cstring>
#include <string>
#include <vector>

#include "controls/displayval.h"
#include "exec/dcotransfer.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "server/methods_internal.h"
#include "server/propvalue.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdcheck.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"
#include "windows/textrec.h"

namespace {

// A control of the panel whose value a method reads or sets: its
// controller, its descriptor, its operate data in the data space the panel
// shows and the transfer record that guards that data.
struct ControlData {
    int32 controller = 0;
    ConstTDPtr td = nullptr;
    UPtr operand = nullptr;
    DCOTransferRec *rec = nullptr;
};

// Writes prefix, the name between double quotes and suffix into the error
// text (a Pascal string, cut at 255 characters).
void NoteControl(PStr errText, const char *prefix, const std::string &name, const char *suffix) {
    if (!errText) return;
    const std::string text = std::string(prefix) + '"' + name + '"' + suffix;
    errText[0] = uint8(text.size() > 255 ? 255 : text.size());
    memcpy(errText + 1, text.data(), errText[0]);
}

// The string in a string slot; empty for none.
std::string SlotText(const void *slot) { return slot ? GetString(slot) : std::string(); }

// The descriptor that an array of int16 words in the slot holds, as its
// big-endian bytes: at least 2 words, the first of which is the
// descriptor's size in bytes (twice the count), every word inside the
// array's handle, the whole a well-formed descriptor.
// Returns: mgNoErr and *td; mgErrArg otherwise.
MgErr DescriptorOfWords(const void *slot, std::vector<uint8> *td) {
    UHandle h = LoadHandleSlot(slot);
    if (!h || DSGetHandleSize(h) < 4) return mgErrArg;
    const int32 count = LoadI32(*h);
    if (count < 2 || count > (DSGetHandleSize(h) - 4) / 2) return mgErrArg;
    td->resize(size_t(count) * 2);
    for (int32 i = 0; i < count; i++) {
        uint16 word;
        memcpy(&word, *h + 4 + 2 * i, 2);
        (*td)[size_t(2 * i)] = uint8(word >> 8);
        (*td)[size_t(2 * i + 1)] = uint8(word);
    }
    if (TDSize(td->data()) != 2 * count || TDCheck(td->data(), 2 * count) != mgNoErr) return mgErrArg;
    return mgNoErr;
}

// Stores the descriptor as an array of int16 words (its size / 2 of them,
// each the value of a big-endian word) in the slot.
// Returns: mgNoErr; mgErrMemFull.
MgErr PutDescriptorWords(void *slot, ConstTDPtr td) {
    const int32 count = TDSize(td) / 2;
    if (MgErr err = SetArraySizeFromTDPtr(gTDTable[2], 1, slot, count)) return err;
    UHandle h = LoadHandleSlot(slot);
    StoreI32(*h, count);
    for (int32 i = 0; i < count; i++) {
        const int16 word = TDReadI16(td, 2 * i);
        memcpy(*h + 4 + 2 * i, &word, 2);
    }
    return mgNoErr;
}

// The steps every control-value method takes: the descriptor asked for
// (tdSlot, when given) checked; the control found by name unless the
// controller is given; its descriptor; the descriptor compared with the one
// asked for; its operate data.
// Returns: mgNoErr and *out; mgErrArg for a descriptor that is no
// well-formed int16 array, a control that is not found, has no descriptor
// or another one than asked for; mgErrGeneric without operate data. The
// error text names the control.
MgErr FindControlData(ObjHeap heap, const std::string &name, const void *tdSlot, int32 controller,
                      ControlData *out, PStr errText) {
    std::vector<uint8> asked;
    if (tdSlot && DescriptorOfWords(tdSlot, &asked) != mgNoErr) return mgErrArg;
    if (!controller)
        controller = FindFPDCOByName(heap, reinterpret_cast<const uint8 *>(name.data()), int32(name.size()));
    if (!controller) {
        NoteControl(errText, "", name, " not found");
        return mgErrArg;
    }
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DCORec>(heap, controller)->typeID);
    if (!td) {
        NoteControl(errText, "", name, ": no type descriptor!!");
        return mgErrArg;
    }
    if (tdSlot && CompareTD(asked.data(), td) != 0) {
        NoteControl(errText, "", name, " type descriptor does not match");
        return mgErrArg;
    }
    DCOTransferRec *rec = nullptr;
    UPtr operand = static_cast<UPtr>(DCOOperandPtr(heap, controller, &rec));
    if (!operand) {
        NoteControl(errText, "Can't get operate data for ", name, "");
        return mgErrGeneric;
    }
    *out = ControlData{controller, td, operand, rec};
    return mgNoErr;
}

// Flattens the control's value into the string in the slot, made when the
// slot holds none, under the lock of the control's transfer record.
// Returns: mgNoErr; mgErrMemFull.
MgErr FlattenControl(const ControlData &c, void *slot) {
    UHandle str = LoadHandleSlot(slot);
    if (!str) {
        str = DSNewHClr(4);
        if (!str) return mgErrMemFull;
        StoreHandleSlot(slot, str);
    }
    DCOTransferGuard lock(c.rec);
    return FlattenInQBStr2(str, c.td, c.operand, 0) ? mgErrMemFull : mgNoErr;
}

ObjHeap PanelOf(const AppOpArgs &a) { return reinterpret_cast<ObjHeap>(VIGetPanelHeap(a.viro->vi)); }

}  // namespace

bool FPDCOIsIndicator(ObjHeap heap, int32 controller) {
    uint32 flags = ObjAt(heap, controller)->flags;
    if (ObjDpID(heap, controller) == kClassFPDCO)
        if (const int32 control = ObjAt<FPDCORec>(heap, controller)->ddo) flags |= uint32(ObjAt(heap, control)->flags);
    return (flags & kFPObjIndicator) != 0;
}

bool GetFPDCOName(ObjHeap heap, int32 controller, std::string *name) {
    name->clear();
    int32 control = controller;
    if (control && ObjDpID(heap, control) == kClassFPDCO) control = ObjAt<FPDCORec>(heap, control)->ddo;
    if (!control || DPDescriptor(ObjDpID(heap, control))->group != kDPGroupDDO) return false;
    const int32 label = FindPart(heap, control, kPartLabel, 0);
    UHandle record = label ? ObjAt<LabelRec>(heap, label)->text.get() : nullptr;
    UHandle text = record ? reinterpret_cast<UHandle>(TGetText(reinterpret_cast<TH>(record))) : nullptr;
    if (!text || AZGetHandleSize(text) < 4) return false;
    const int32 length = LoadI32(*text), room = AZGetHandleSize(text) - 4;
    if (length <= 0) return false;
    const char *bytes = reinterpret_cast<const char *>(*text + 4);
    auto blank = [](char c) { return c == ' ' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t'; };
    int32 start = 0, end = length < room ? length : room;
    while (start < end && blank(bytes[start])) start++;
    while (end > start && blank(bytes[end - 1])) end--;
    name->assign(bytes + start, size_t(end - start));
    return !name->empty();
}

int32 FindFPDCOByName(ObjHeap heap, const uint8 *name, int32 length) {
    std::string label;
    for (int32 dco = 0;; dco++) {
        const int32 controller = DCOObject(heap, dco);
        if (!controller) return 0;
        if (GetFPDCOName(heap, controller, &label) && int32(label.size()) == length &&
            memcmp(label.data(), name, size_t(length)) == 0)
            return controller;
    }
}

MgErr SetControlValueMethod(AppOpArgs &a) {
    ObjHeap heap = PanelOf(a);
    const std::string name = SlotText(MethParam(a, 1));
    ControlData c;
    if (MgErr err = FindControlData(heap, name, MethParam(a, 2), 0, &c, a.errText)) return err;
    if (FPDCOIsIndicator(heap, c.controller)) {
        NoteControl(a.errText, "", name, " is an indicator, not a control");
        return mgErrArg;
    }
    // The value is read whole into scratch storage first: a value that is
    // short or malformed leaves the control as it was.
    const int32 size = DataSize(c.td);
    UPtr scratch = AZNewPClr(size > 0 ? size : 1);
    if (!scratch) return mgErrMemFull;
    UHandle str = MethParam(a, 3) ? LoadHandleSlot(MethParam(a, 3)) : nullptr;
    if (!str || UnFlattenQBStr(str, c.td, scratch, 0) != mgNoErr) {
        DeflateData(c.td, scratch, scratch + size);
        AZDisposePtr(scratch);
        return mgErrArg;
    }
    {
        DCOTransferGuard lock(c.rec);
        DeflateData(c.td, c.operand, c.operand + size);
        memcpy(c.operand, scratch, size_t(size));
    }
    AZDisposePtr(scratch);
    UpdateDCODisplay(heap, c.controller, nullptr, c.operand);
    FPDCOOpValueChange(heap, c.controller);
    return mgNoErr;
}

MgErr GetControlValueMethod(AppOpArgs &a) {
    void *result = MethParam(a, 0);
    if (!result) return mgNoErr;
    ObjHeap heap = PanelOf(a);
    const std::string name = SlotText(MethParam(a, 1));
    ControlData c;
    if (MgErr err = FindControlData(heap, name, nullptr, 0, &c, a.errText)) return err;
    if (FlattenControl(c, result)) {
        NoteControl(a.errText, "Could not allocate memory for ", name, " data");
        return mgErrMemFull;
    }
    if (void *tdOut = MethParam(a, 2)) return PutDescriptorWords(tdOut, c.td);
    return mgNoErr;
}

MgErr GetAllControlValuesMethod(AppOpArgs &a) {
    void *result = MethParam(a, 0);
    if (!result) return mgNoErr;
    ObjHeap heap = PanelOf(a);
    const bool controls = MethParam(a, 1) && GetBool(MethParam(a, 1));
    std::vector<int32> chosen;
    for (int32 dco = 0;; dco++) {
        const int32 controller = DCOObject(heap, dco);
        if (!controller) break;
        if (FPDCOIsIndicator(heap, controller) != controls) chosen.push_back(controller);
    }
    // The elements: {string "name", []i16 "type desc", string "flat data"}.
    ConstTDPtr eltTD = ArrayElement(gTDTable[131]);
    const int32 eltSize = DataSize(eltTD), header = AlignDatum(eltTD, 4);
    const int32 nameAt = AlignDatum(NthTDPtr(eltTD, 0), 0);
    const int32 tdAt = AlignDatum(NthTDPtr(eltTD, 1), nameAt + 4);
    const int32 flatAt = AlignDatum(NthTDPtr(eltTD, 2), tdAt + 4);
    const int32 n = int32(chosen.size());
    if (MgErr err = SetArraySizeFromTDPtr(eltTD, 1, result, n)) return err;
    StoreI32(*LoadHandleSlot(result), n);
    auto element = [&](int32 i) { return *LoadHandleSlot(result) + header + i * eltSize; };
    for (int32 i = 0; i < n; i++) {
        std::string name;
        GetFPDCOName(heap, chosen[size_t(i)], &name);
        ControlData c;
        MgErr err = FindControlData(heap, name, nullptr, chosen[size_t(i)], &c, a.errText);
        if (!err) err = PutString(element(i) + nameAt, reinterpret_cast<const uint8 *>(name.data()), int32(name.size()));
        if (!err) err = PutDescriptorWords(element(i) + tdAt, c.td);
        if (!err && FlattenControl(c, element(i) + flatAt)) {
            NoteControl(a.errText, "Could not allocate memory for ", name, " data");
            err = mgErrMemFull;
        }
        if (err) {
            // The array keeps the values collected before the failure.
            if (SetArraySizeFromTDPtr(eltTD, 1, result, i) == mgNoErr) StoreI32(*LoadHandleSlot(result), i);
            return err;
        }
    }
    return mgNoErr;
}
