// Drawing of pictures, refnums, variants, user items and type definitions
// (controls/pictdraw.h).
#include "controls/pictdraw.h"

#include <cstdio>
#include <cstring>

#include "controls/displayval.h"
#include "controls/paneldraw.h"
#include "controls/pathmouse.h"
#include "controls/rangecheck.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

namespace {

constexpr int32 kPartRefNumIcon = 83;
constexpr int32 kRefNumObject = 8;
constexpr int32 kRefNumTypeCode = 0x70;
// A mask of two flags; TypeDefODrawMethod lays the veil if either is set.
constexpr uint32 kTypeDefVeiled = 0x10000 | 0x2;
constexpr DColor kVeil = 0xB3B3B3;

// Built anew on each call, so it carries the hints' current values.
DColorBlock ImageColours() { return DColorBlock{0x000000, 0xFFFFFF, gBlackHint, gWhiteHint}; }

// The id of the offscreen copy is kept in the picture's object as a big-endian word; 0 means there
// is none. StdPictDrawData creates, fills and releases the copy, and StdPictDrawImage shows it.
ImageID Copy(ObjHeap heap, int32 picture) { return ImageID(int32(ObjField<be32>(heap, picture, kPictImageAt))); }
void SetCopy(ObjHeap heap, int32 picture, ImageID id) { ObjField<be32>(heap, picture, kPictImageAt) = int32(id); }

bool Solid(ObjHeap heap, int32 part) { return (ObjAt(heap, part)->flags & kFPObjSolid) != 0; }
bool EraseFirst(ObjHeap heap, int32 picture) { return (ObjAt(heap, picture)->flags & kPictEraseFirst) != 0; }
bool Smooth(ObjHeap heap, int32 picture) { return (ObjAt(heap, picture)->flags & kPictSmoothUpdates) != 0; }

// Passes no value, so it suits parts that need none, such as the background behind a picture.
void DrawPart(ObjHeap heap, int32 part) { oDraw(heap, part, nullptr, 0, kDrawNormal); }

// The picture's data handle in its value slot; null for none, a damaged
// handle or one of at most 4 bytes (an empty picture).
UHandle PictureData(const void *slot) {
    if (!slot) return nullptr;
    UHandle h = static_cast<const HandleSlot *>(slot)->get();
    // The order matters: the handle must pass DSCheckHandle before it is dereferenced or its size
    // is asked for.
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) <= 4) return nullptr;
    return h;
}

// The icon of an object reference's object type, loaded once.
ImageID RefNumIcon(int32 objectType) {
    static ImageID icons[2] = {0, 0};
    // Kept apart from the ids, so a load that gave 0 is not repeated at each draw. Type 1 asks for
    // icon 100, type 2 for 101; other types return 0 before the arrays are touched.
    static bool tried[2] = {false, false};
    const int32 i = objectType - 1;
    if (i < 0 || i > 1) return 0;
    if (!tried[i]) {
        tried[i] = true;
        icons[i] = ImageID(GetVIIcon(100 + i));
    }
    return icons[i];
}

}  // namespace

// ---- Pictures ----

int32 StdPictDrawData(ObjHeap heap, int32 picture, const void *pictSlot, int32 part, int32 mode) {
    // The mode holds two independent bits: one draws on the current port, the other brings the
    // offscreen copy up to date. A part of 0 means the content part is looked up here. The reply
    // is 0, or kReplyMemFull if an image could not be created.
    if (!part) part = FindPart(heap, picture, kPartContent, 0);
    if (!part) {
        DBPrintf("a picture without its display part");
        return 0;
    }
    ImageID copy = Copy(heap, picture);
    UHandle data = PictureData(pictSlot);
    if (!data) {
        // A solid picture that does not erase first adds to what is already there, so having no
        // new data leaves both port and copy as they are.
        if (!EraseFirst(heap, picture) && Solid(heap, part)) return 0;
        if (mode & kPictDrawOnPort) DrawPart(heap, part);
        if (copy && !DIsBitmap()) {
            IRelease(copy);
            SetCopy(heap, picture, 0);
        }
        return 0;
    }
    const Rect r = ObjBounds(heap, part);
    // The part's rectangle moved to the origin, as the picture's own space; a part at rows 10 to
    // 50 gives 0 to 40. IDraw later maps f onto r.
    const Rect f{0, 0, int16(r.bottom - r.top), int16(r.right - r.left)};
    ImageID image = 0;
    // A temporary image around the data. The paths that leave after this point release it.
    if (ICreatePict(gCurWind, &f, 0, data, kImagePictCallerData, &image) != mgNoErr) return kReplyMemFull;
    // The copy takes the part's bounds, so drawing into it uses the same coordinates as drawing on
    // the port. The part is drawn into it at once because a picture that does not erase first
    // would otherwise land on a new, unpainted pixmap.
    if (!copy && (mode & kPictRebuildCopy)) {
        if (ICreatePixmap(gCurWind, &r, 0, &copy) != mgNoErr) {
            IRelease(image);
            return kReplyMemFull;
        }
        IPortSave save{};
        IOpen(copy, &save);
        DrawPart(heap, part);
        IClose(copy, &save);
        SetCopy(heap, picture, copy);
    } else if (copy && !(mode & kPictRebuildCopy) && DIsBitmap()) {
        IRelease(copy);
        SetCopy(heap, picture, copy = 0);
    }
    const DColorBlock colours = ImageColours();
    // Only without a background draw does a new picture go over the earlier ones and add to them.
    const bool background = EraseFirst(heap, picture) || !Solid(heap, part);
    if (background && (mode & kPictDrawOnPort)) DrawPart(heap, part);
    if ((mode & kPictRebuildCopy) && copy) {
        // Between IOpen and IClose the drawing goes to the copy; the saved port must be put back
        // before the draw on the port below.
        IPortSave save{};
        IOpen(copy, &save);
        if (background) DrawPart(heap, part);
        IDraw(image, &f, &r, &colours);
        IClose(copy, &save);
    }
    if (mode & kPictDrawOnPort) IDraw(image, &f, &r, &colours);
    IRelease(image);
    return 0;
}

// Source and destination are the same rectangle, since the copy was made with the part's bounds.
// Without a copy only the empty part is drawn.
int32 StdPictDrawImage(ObjHeap heap, int32 picture, int32 part) {
    if (!part) part = FindPart(heap, picture, kPartContent, 0);
    if (!part) return 0;
    const ImageID copy = Copy(heap, picture);
    if (!copy) {
        DrawPart(heap, part);
        return 0;
    }
    const Rect r = ObjBounds(heap, part);
    const DColorBlock colours = ImageColours();
    IDraw(copy, &r, &r, &colours);
    return 0;
}

int32 StdPictODrawMethod(ObjHeap heap, int32 picture, const void *value, int32 word, int32 mode) {
    const int32 d = FindPart(heap, picture, kPartContent, 0);
    if (!d) {
        DBPrintf("a picture without its display part");
        return 0;
    }
    const Rect bounds = ObjBounds(heap, picture);
    if (!WNeedsDraw(&bounds)) return 0;
    // Two reasons to draw through the copy: an opaque picture has earlier drawing that its current
    // data alone cannot reproduce, and a smooth one asks for it by its flag.
    const bool opaque = Solid(heap, d) && !EraseFirst(heap, picture);
    const bool smooth = Solid(heap, d) && DIsBitmap() && Smooth(heap, picture);
    if (const ImageID copy = Copy(heap, picture)) {
        const int32 depth = IGetDepth(copy), port = DGetDepth();
        // A copy whose depth differs from the port's is adapted, except a deeper one of an opaque
        // picture. Depth 8 on a 24 port is adapted; 24 on an 8 port stays as it is if the picture
        // is opaque.
        if (depth != port && !(depth > port && opaque)) {
            Rect r{};
            IGetRect(copy, &r);
            IAdaptToWind(copy, gCurWind, &r, 0, 1);
        }
    }
    ForVisiblePartsBackToFront(heap, picture, [&](int32 part) {
        if (part != d) {
            DrawPart(heap, part);
            return;
        }
        if (!smooth && !opaque) {
            StdPictDrawData(heap, picture, value, d, kPictDrawOnPort);
        } else {
            // Built only when missing, so an ordinary redraw just shows the stored copy. If
            // building fails, StdPictDrawImage falls back to the bare part.
            if (!Copy(heap, picture)) StdPictDrawData(heap, picture, value, d, kPictRebuildCopy);
            StdPictDrawImage(heap, picture, d);
        }
    });
    // Comes after the picture's own parts, so whatever it draws lies over them.
    DDOODrawMethod(heap, picture, value, word, mode);
    return 0;
}

// ---- Refnums and variants ----

int32 StdRefNumODrawMethod(ObjHeap heap, int32 refnum, const void *value, int32 word, int32 mode) {
    const Rect bounds = ObjBounds(heap, refnum);
    if (!WNeedsDraw(&bounds)) return 0;
    ForVisiblePartsBackToFront(heap, refnum, [&](int32 part) {
        DrawPart(heap, part);
        const int32 id = ObjAt(heap, part)->partID;
        if (id == kPartContent) {
            // The inner object is drawn right after the content part and clipped to it, with the
            // refnum's own value. The clip is restored before the walk goes on, or the later parts
            // would be cut off too.
            const int32 inner = ObjAt<RefNumRec>(heap, refnum)->inner;
            if (inner && !ObjHidden(heap, inner)) {
                WClipSave clip{};
                const Rect r = ObjBounds(heap, part);
                WLimitClip(&r, &clip);
                oDraw(heap, inner, value, word, kDrawNormal);
                WRestoreClip(&clip);
            }
        } else if (id == kPartRefNumIcon) {
            ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, refnum)->typeID);
            td = td ? SkipTypeDefPtr(td) : nullptr;
            // The first word is checked before the others are read: the word at offset 6 ends at
            // byte 8, so a smaller value means it is not there. A null descriptor draws no icon.
            if (td && TDTypeCode(td) == kRefNumTypeCode && TDReadI16(td, 0) >= 8 &&
                TDReadI16(td, 4) == kRefNumObject) {
                const int32 objectType = TDReadI16(td, 6);
                if (objectType == 1 || objectType == 2) {
                    if (const ImageID icon = RefNumIcon(objectType)) {
                        Rect src{};
                        IGetRect(icon, &src);
                        const Rect r = ObjBounds(heap, part);
                        const DColorBlock colours = ImageColours();
                        IDraw(icon, &src, &r, &colours);
                    }
                } else {
                    DBPrintf("StdRefNumODrawMethod: QBObjRef: unknown QBObjType=0x%lx?|!!", long(objectType));
                }
            }
        }
    });
    DDOODrawMethod(heap, refnum, value, word, mode);
    return 0;
}

int32 OleVariantODrawMethod(ObjHeap heap, int32 variant, const void *value, int32 word, int32 mode) {
    const Rect bounds = ObjBounds(heap, variant);
    if (!WNeedsDraw(&bounds)) return 0;
    // The parts are drawn without the value; only DDOODrawMethod receives it.
    ForVisiblePartsBackToFront(heap, variant, [&](int32 part) { DrawPart(heap, part); });
    DDOODrawMethod(heap, variant, value, word, mode);
    return 0;
}

// ---- User items ----

void UserItemImmDraw(ObjHeap heap, int32 item) {
    const Rect r = ObjBounds(heap, item);
    // In a dialog nothing is drawn here. The window gets an event naming the item, with the
    // rectangle's top left packed in global and its bottom right in modifiers. Without a window
    // the item is skipped.
    if (IsDialogPanel(heap)) {
        WindHandle w = PanelWindowOf(heap);
        if (!w) return;
        WEvent e{};
        e.what = kDlgEventUserDraw;
        e.window = reinterpret_cast<intptr_t>(w);
        e.where = UserItemNumber(heap, item);
        e.global = WEventPointWord(r.top, r.left);
        e.modifiers = WEventPointWord(r.bottom, r.right);
        WSendEvent(&e);
        return;
    }
    // Outside a dialog the item shows as a white box with its size as text, "64x32" for 64 wide
    // and 32 high. The frame comes last, so neither fill nor text covers it.
    DSelectNormPen(0xFFFFFF, gWhiteHint);
    DPaintRect(&r);
    char size[32];
    const int n = std::snprintf(size, sizeof size, "%ldx%ld", long(r.right - r.left), long(r.bottom - r.top));
    const DColorBlock colours = ImageColours();
    TBox(&r, 0x20, size, n, FontId(gMGConfigSettings.appFont), &colours);
    DSelectNormPen(0x000000, gBlackHint);
    DFrameRect(&r);
}

int32 UserItemODrawMethod(ObjHeap heap, int32 item, const void *value, int32 word, int32 mode) {
    const Rect bounds = ObjBounds(heap, item);
    if (!WNeedsDraw(&bounds)) return 0;
    UserItemImmDraw(heap, item);
    DDOODrawMethod(heap, item, value, word, mode);
    return 0;
}

// ---- Type definitions ----

int32 TypeDefODrawMethod(ObjHeap heap, int32 typeDef, const void *value, int32 word, int32 mode) {
    const Rect bounds = ObjBounds(heap, typeDef);
    if (!WNeedsDraw(&bounds)) return 0;
    // Found before the walk, because the range indicator may come up ahead of the inner object and
    // needs it to check the value.
    const int32 inner = FindPart(heap, typeDef, kPartTypeDefInner, 0);
    ForVisiblePartsBackToFront(heap, typeDef, [&](int32 part) {
        const int32 id = ObjAt(heap, part)->partID;
        if (id == kPartTypeDefInner) {
            oDraw(heap, part, value, word, mode);
        } else if (id == kPartRangeIndicator) {
            // The indicator's value is the result of the range check, not the type definition's
            // value; with no inner object it is 0. It lives in a local, so the pointer holds only
            // during this call.
            const int16 state = int16(inner ? DDORngCheck(heap, inner, value) : 0);
            oDraw(heap, part, &state, 0, mode);
        } else {
            oDraw(heap, part, nullptr, 0, mode);
        }
    });
    DDOODrawMethod(heap, typeDef, value, word, mode);
    // Laid last, so the veil covers the parts and what DDOODrawMethod drew.
    if (ObjAt(heap, typeDef)->flags & kTypeDefVeiled) DGrayOutRect(&bounds, kVeil);
    return 0;
}

// ---- Registration ----

namespace {

int32 DrawData(ObjHeap heap, int32 picture, int32 mode) {
    // The slot may be null, which PictureData treats as an empty picture. The part is 0, so
    // StdPictDrawData finds it.
    return StdPictDrawData(heap, picture, oDataPtr(heap, picture, 0, 2, nullptr), 0, mode);
}
int32 DrawImage(ObjHeap heap, int32 picture) { return StdPictDrawImage(heap, picture, 0); }

}  // namespace

CtlMethodTable PictDrawMethods(void) {
    // Static, because the returned table points at these entries after the function has ended.
    static const DPMethodEntry entries[] = {
        DPEntry<kSlotDraw>(kClassPicture, StdPictODrawMethod),
        DPEntry<kSlotDraw>(kClassRefNum, StdRefNumODrawMethod),
        DPEntry<kSlotDraw>(kClassOleVariant, OleVariantODrawMethod),
        DPEntry<kSlotDraw>(kClassUserItem, UserItemODrawMethod),
        DPEntry<kSlotDraw>(kClassTypeDef, TypeDefODrawMethod),
    };
    return CtlMethodTable{entries, int32(sizeof entries / sizeof entries[0])};
}

void CtlInstallPictServices(void) {
    // Zeroed first, so the hooks not set here are handed over as null.
    DisplayServices display{};
    display.pictDrawData = DrawData;
    display.pictDrawImage = DrawImage;
    DisplaySetHooks(display);
}
