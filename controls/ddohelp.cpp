// The help methods of the display objects, their controllers and the panel
// background, and the laying out of descriptions with their bold markup.
// Registered by CtlInstallServices; the Help window registers the posting.
#include "controls/ddohelp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "controls/ctlmethods.h"
#include "controls/paneldraw.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/typeheap.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textruns.h"

namespace objhelp_defaults {
void postHelp(ImageID picture, int32, int32 owned) {
    if (picture && owned) IRelease(picture);
}
int32 invalIdleDDOHelp(ObjHeap, int32) { return 0; }
}  // namespace objhelp_defaults

QB_HOOK_DEFINE(ObjHelpServices, ObjHelp, QB_OBJ_HELP_SERVICES, objhelp_defaults)

namespace {

// The gap between label and text, the frame's margin, the tries at
// fitting the text, and the box's proportion (width : height = 13 : 8).
constexpr int32 kLabelGap = 8;
constexpr int32 kFrameMargin = 4;
constexpr int32 kFitTries = 11;
constexpr int32 kRatioWide = 13, kRatioHigh = 8;
constexpr double kGolden = 1.62;
constexpr int32 kMaxBoxSide = 8000;

// A growable byte buffer on an AZ handle.
bool Append(UHandle h, const void *bytes, int32 n) {
    if (n <= 0) return true;
    const int32 old = AZGetHandleSize(h);
    if (AZSetHandleSize(h, old + n) != mgNoErr) return false;
    std::memcpy(*h + old, bytes, size_t(n));
    return true;
}

// The description's bytes, or null and 0 for none.
const uint8 *DescBytes(UHandle d, int32 *n) {
    *n = 0;
    if (!d || !*d || AZGetHandleSize(d) < int32(sizeof(int32))) return nullptr;
    const LStr *l = reinterpret_cast<const LStr *>(*d);
    *n = std::clamp<int32>(l->cnt, 0, AZGetHandleSize(d) - int32(sizeof(int32)));
    return l->str;
}

// The hot-key slot the object is bound to in a front-panel heap; -1 for
// none.
int32 HotKeySlot(ObjHeap heap, int32 object) {
    if (!heap || (*heap)->kind != kPanelHeapKind) return -1;
    const FrontPanelObj *root = FPRootObj(reinterpret_cast<UHandle>(heap));
    if (!root || !root->hotKeys) return -1;
    const int32 list = root->hotKeys;
    const int32 n = std::min(ListCount(heap, list), kHotKeySlots);
    for (int32 i = 0; i < n; i++)
        if (ListEntry(heap, list, i) == object) return i;
    return -1;
}

// A long-string handle of the bytes; null when memory is short.
UHandle NewLStr(const uint8 *bytes, int32 n) {
    UHandle h = AZNewHandle(int32(sizeof(int32)) + n);
    if (!h) return nullptr;
    reinterpret_cast<LStr *>(*h)->cnt = n;
    if (n) std::memcpy(reinterpret_cast<LStr *>(*h)->str, bytes, size_t(n));
    return h;
}

// The label part whose text the description shows: the caption, else the
// label, of the labelled object; 0 when it has none or its text is blank.
int32 LabelPart(ObjHeap heap, int32 object) {
    int32 labelled = object;
    if (ObjAt(heap, object)->partID == kPartTypeDefInner && ObjAt(heap, object)->owner)
        labelled = ObjAt(heap, object)->owner;
    int32 part = FindPart(heap, labelled, kPartCaption, 0);
    if (!part) part = FindPart(heap, labelled, kPartLabel, 0);
    if (!part) return 0;
    const TH t = LabelText(heap, part);
    if (!t || TIsBlank(t)) return 0;
    return part;
}

// The width of the text on one line and its height: measured in pieces, as
// a long description is wider than one measurement holds.
int64 OneLineWidth(UHandle text, int32 length, int32 *height) {
    constexpr int32 kPiece = 1024;
    int64 width = 0;
    *height = 0;
    for (int32 at = 0; at < length || at == 0; at += kPiece) {
        int16 size[2] = {0, 0};
        TTextSize(reinterpret_cast<const char *>(*text) + at, std::min(kPiece, length - at), gMGConfigSettings.appFont,
                  size);
        width += std::max<int16>(size[1], 0);
        *height = std::max<int32>(*height, size[0]);
        if (length == 0) break;
    }
    return width;
}

// Removes a record that could not be laid out.
struct TextOwner {
    TH t = nullptr;
    ~TextOwner() {
        if (t) TDispose(t);
    }
};

// The bottom of the text as laid out.
int32 TextBottom(TH t) { return TXLineTop(t, TNLines(t)); }

}  // namespace

UHandle HelpDescriptionText(ObjHeap heap, int32 object) {
    int32 holder = object;
    if (ObjDpID(heap, object) == kClassTypeDef)
        if (const int32 inner = FindPart(heap, object, kPartTypeDefInner, 0)) holder = inner;
    int32 n = 0;
    const uint8 *bytes = DescBytes(ObjAt<DDORec>(heap, holder)->description.get(), &n);
    UHandle text = AZNewHandle(0);
    if (!text) return nullptr;
    uint8 fallback[256];
    if (!bytes || n == 0) {
        AppString(kNoDescriptionString, "No description available.", fallback);
        bytes = nullptr;
    }
    const int32 slot = HotKeySlot(heap, object);
    bool ok = true;
    if (slot >= 0) {
        uint8 words[256], key[256];
        AppIndString(kKeyNavigationStrings, 1, "Key Navigation", words);
        AppIndString(kHotKeyNameStrings, slot + 1, "", key);
        ok = Append(text, words + 1, words[0]) && Append(text, ": ", 2) && Append(text, key + 1, key[0]) &&
             Append(text, " \n\n", 3);
    }
    // The handle may move while it grows: the description is read afresh.
    if (ok && bytes) {
        UHandle copy = NewLStr(bytes, n);
        ok = copy && Append(text, reinterpret_cast<LStr *>(*copy)->str, n);
        if (copy) AZDisposeHandle(copy);
    } else if (ok) {
        ok = Append(text, fallback + 1, fallback[0]);
    }
    if (!ok) {
        AZDisposeHandle(text);
        return nullptr;
    }
    return text;
}

extern "C" TH GetDescText(UHandle description, const Rect *rect) {
    int32 n = 0;
    if (!DescBytes(description, &n) || n == 0 || !rect) return nullptr;
    const Rect view{rect->bottom, rect->left, int16(rect->bottom + 10), rect->right};
    const FontId plain = gMGConfigSettings.appFont;
    TH t = TNew(&view, kTextKindWordWrap, nullptr, 0, plain, DColor(0), kDColorNone);
    if (!t) return nullptr;
    // The description's bytes are copied: inserting may move memory.
    UHandle copy = NewLStr(DescBytes(description, &n), n);
    if (!copy) {
        TDispose(t);
        return nullptr;
    }
    // The text without its tags, and the bold ranges: laid out as one run,
    // then each range set in the bold font.
    std::vector<std::pair<int32, int32>> boldRanges;
    bool bold = false;
    int32 runStart = 0, shownLength = 0;
    const auto text = [&]() { return reinterpret_cast<char *>(reinterpret_cast<LStr *>(*copy)->str); };
    for (int32 i = 0; i < n; i++) {
        int32 tag = 0;
        bool toBold = false;
        if (text()[i] == '<') {
            if (i + 3 <= n && std::memcmp(text() + i, "<B>", 3) == 0) {
                tag = 3;
                toBold = true;
            } else if (i + 4 <= n && std::memcmp(text() + i, "</B>", 4) == 0) {
                tag = 4;
            }
        }
        if (!tag) {
            text()[shownLength++] = text()[i];
            continue;
        }
        if (toBold != bold) {
            if (toBold)
                runStart = shownLength;
            else if (shownLength > runStart)
                boldRanges.emplace_back(runStart, shownLength);
            bold = toBold;
        }
        i += tag - 1;
    }
    if (bold && shownLength > runStart) boldRanges.emplace_back(runStart, shownLength);
    const bool ok = shownLength == 0 || TInsert(t, text(), shownLength) == mgNoErr;
    AZDisposeHandle(copy);
    if (!ok) {
        TDispose(t);
        return nullptr;
    }
    for (const auto &r : boldRanges) {
        TSelectText(t, r.first, r.second);
        TSetFont(t, gBoldAppFont, kFontModAll, 0);
    }
    TSelectText(t, 0, 0);
    return t;
}

extern "C" int32 DDOOHelpMethod(ObjHeap heap, int32 object, Point) {
    UHandle text = HelpDescriptionText(heap, object);
    const int32 label = LabelPart(heap, object);
    Rect labelRect{};
    uint32 savedFlags = 0;
    if (label) {
        labelRect = FromStoredRect(ObjAt(heap, label)->bounds);
        savedFlags = ObjAt(heap, label)->flags;
    }
    // The text box: measured on one line, then given a pleasing proportion.
    const int32 textLength = text ? AZGetHandleSize(text) : 0;
    int32 h = 0;
    const int64 w = text ? OneLineWidth(text, textLength, &h) : 0;
    // A description of any length keeps the box within the coordinates.
    const int32 x = int32(std::min(std::sqrt(double(w) * double(h) / kGolden), double(kMaxBoxSide)));
    const int32 labelWidth = labelRect.right - labelRect.left;
    Rect box{};
    box.top = int16(labelRect.bottom + kLabelGap);
    box.left = labelRect.left;
    box.bottom = int16(box.top + x + h);
    box.right = int16(box.left + std::max(labelWidth, (x + h) * kRatioWide / kRatioHigh));
    TextOwner laid;
    if (text) {
        UHandle desc = NewLStr(reinterpret_cast<const uint8 *>(*text), textLength);
        if (desc) {
            laid.t = GetDescText(desc, &box);
            AZDisposeHandle(desc);
        }
    }
    if (laid.t) {
        TSelectText(laid.t, 0, 0);
        bool fitted = false;
        for (int32 i = 0; i < kFitTries; i++) {
            const int32 bottom = TextBottom(laid.t);
            if (bottom <= box.bottom) {
                box.bottom = int16(bottom);
                fitted = true;
                break;
            }
            box.bottom = int16(box.bottom + h);
            box.right = int16(box.right + h * kRatioWide / kRatioHigh);
            TSetRect(laid.t, &box);
        }
        if (!fitted) {
            Rect dest{};
            TGetRect(laid.t, nullptr, &dest);
            box = Rect{dest.top, dest.left, int16(TextBottom(laid.t)), dest.right};
            DBPrintf("DDOOHelp: Weird description taking too long too fit");
        }
    }
    if (text) AZDisposeHandle(text);
    Rect frame = box;
    if (label) DUnionRect(&labelRect, &frame);
    DInsetRect(&frame, -kFrameMargin, -kFrameMargin);
    ImageID picture = 0;
    if (ICreatePict(gCurWind, &frame, 0, nullptr, 0, &picture) != mgNoErr || !picture) {
        DBPrintf("DDOOHelpMethod: Can't ICreatePict");
        return 0;
    }
    IPortSave save{};
    IOpen(picture, &save);
    if (label) {
        // A hidden label still names the object in its description.
        ObjAt(heap, label)->flags = savedFlags & ~kFPObjHidden;
        oDraw(heap, label, nullptr, 0, kDrawNormal);
        ObjAt(heap, label)->flags = savedFlags;
    }
    if (laid.t) TDraw(laid.t);
    IClose(picture, &save);
    gObjHelpServices.postHelp(picture, 0, 1);
    return 1;
}

extern "C" int32 FPDCOOHelpMethod(ObjHeap heap, int32 object, Point where) {
    const int32 ddo = ObjAt<FPDCORec>(heap, object)->ddo;
    return ddo ? oHelp(heap, ddo, where) : 0;
}

extern "C" int32 SupCOHelpMethod(ObjHeap, int32, Point) { return 1; }

namespace {
const DPMethodEntry kHelpEntries[] = {
    DPEntry<kSlotHelp>(kClassFrontPanel, SupCOHelpMethod),
    DPEntry<kSlotHelp>(kClassFPDCO, FPDCOOHelpMethod),
    DPEntry<kSlotHelp>(kClassDDO, DDOOHelpMethod),
};
}  // namespace

CtlMethodTable HelpMethods(void) {
    return CtlMethodTable{kHelpEntries, int32(sizeof kHelpEntries / sizeof kHelpEntries[0])};
}

void HelpInstallMethods(void) {
    for (DpID id = 1; id < kNumDPClasses; id++) {
        if (id == kClassDDO || id == kClassGraph || !ClassInheritsFrom(id, kClassDDO)) continue;
        if (DPSlotHolds(id, kSlotHelp) == kDPRoleError && DPSlotRoleOf(id, kSlotHelp) == kDPRoleMethod) {
            const DPMethodEntry e = DPEntry<kSlotHelp>(id, DDOOHelpMethod);
            DPRegisterMethods(&e, 1);
        }
    }
}
