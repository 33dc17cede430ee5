// Selection labels: the owner protocol, type-ahead matching, the item menu
// and the SelLabel class's Doit method.
#include "graphs/selabel.h"

#include <string>

#include "controls/cosmmouse.h"
#include "controls/ctldrawhooks.h"
#include "controls/listbox.h"
#include "controls/operate.h"
#include "exec/panelrecords.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "windows/fontmgr.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/menukeys.h"
#include "windows/menutrack.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

namespace {

constexpr const char kDBSource[] = "selabel";

// Menu item names are Pascal strings: "__" and at most 253 bytes of text.
constexpr int32 kMaxItemText = 253;
constexpr uint8 kEscape = 27, kBackspace = 8;

uint32 OwnerFlags(ObjHeap heap, int32 label) {
    const SelLabelOwnerRec *r = SLabOwnerData(heap, label, 0);
    return r ? uint32(r->flags) : 0;
}

void SetOwnerFlag(ObjHeap heap, int32 label, uint32 flag, bool on) {
    if (SelLabelOwnerRec *r = SLabOwnerData(heap, label, 0))
        r->flags = on ? uint32(r->flags) | flag : uint32(r->flags) & ~flag;
}

void SetLabelFlag(ObjHeap heap, int32 label, uint32 flag, bool on) {
    FPObject *h = ObjAt(heap, label);
    h->flags = on ? uint32(h->flags) | flag : uint32(h->flags) & ~flag;
}

// The owner's item callback and its user data; false without a callback.
struct ItemSource {
    SelLabelItemProc proc = nullptr;
    UHandle userData = nullptr;
    int32 owner = 0;
};

bool SourceOf(ObjHeap heap, int32 owner, int32 label, ItemSource *out) {
    const SelLabelOwnerRec *r = SLabOwnerData(heap, label, owner);
    if (!r) return false;
    out->proc = SLabItemProcOf(r->itemProc);
    out->userData = r->userData.get();
    out->owner = owner ? owner : int32(ObjAt(heap, label)->owner);
    return out->proc != nullptr;
}

int32 ItemCount(ObjHeap heap, const ItemSource &s) {
    const int32 n = s.proc(heap, s.owner, s.userData, nullptr, nullptr, -1);
    return n < 0 ? 0 : n;
}

int32 Item(ObjHeap heap, const ItemSource &s, int32 i, const uint8 **text, int32 *glyph) {
    *text = nullptr;
    *glyph = 0;
    const int32 n = s.proc(heap, s.owner, s.userData, text, glyph, i);
    if (n <= 0 || !*text) return 0;
    return n;
}

std::string LabelString(ObjHeap heap, int32 label) {
    TH t = LabelText(heap, label);
    LStrHandle h = t ? TGetText(t) : nullptr;
    if (!h) return {};
    return std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
}

// The label shows text, selected whole, and is marked edited.
int32 ShowText(ObjHeap heap, int32 label, const std::string &text) {
    return LabelUpdate(heap, label, text.data(), int32(text.size()), 0, 0, 0);
}

void RedrawText(ObjHeap heap, int32 label) { oInvalidate(heap, label, 1); }

// The frame under which the menu opens: the owner's frame part, else the
// owner itself, in panel coordinates.
Rect OwnerRect(ObjHeap heap, int32 owner) {
    const int32 frame = FindPart(heap, owner, kPartFrame, 0);
    return ObjBounds(heap, frame ? frame : owner);
}

}  // namespace

int32 MatchPrefixLen(const uint8 *a, int32 aLength, const uint8 *b, int32 bLength, bool caseSensitive) {
    const int32 n = aLength < bLength ? aLength : bLength;
    int32 i = 0;
    for (; i < n; i++) {
        const int32 x = caseSensitive ? a[i] : ToLower(a[i]);
        const int32 y = caseSensitive ? b[i] : ToLower(b[i]);
        if (x != y) break;
    }
    return i;
}

extern "C" SelLabelOwnerRec *SLabOwnerData(ObjHeap heap, int32 label, int32 owner) {
    if (!owner) owner = label ? int32(ObjAt(heap, label)->owner) : 0;
    if (!owner || ObjDpID(heap, owner) != kClassTag) return nullptr;
    return static_cast<SelLabelOwnerRec *>(oDataPtr(heap, owner, label, 0, nullptr));
}

extern "C" int32 SLabOwnerGetNumItems(ObjHeap heap, int32 owner, int32 label) {
    if (!owner) return 0;
    if (!label) label = FindPart(heap, owner, kPartText, 0);
    if (!label) return 0;
    ItemSource s;
    return SourceOf(heap, owner, label, &s) ? ItemCount(heap, s) : 0;
}

extern "C" int32 GetMatchingString(ObjHeap heap, int32 label, const uint8 *text, int32 length, const uint8 **best,
                                   int32 *bestLength, int32 *bestIndex) {
    const uint8 *bText = nullptr;
    int32 bLength = 0, bIndex = -1, longest = 0;
    ItemSource s;
    if (length > 0 && SourceOf(heap, 0, label, &s)) {
        const bool exact = (OwnerFlags(heap, label) & kSLabOwnerCaseSensitive) != 0;
        const int32 n = ItemCount(heap, s);
        for (int32 i = 0; i < n; i++) {
            const uint8 *item;
            int32 glyph;
            const int32 itemLength = Item(heap, s, i, &item, &glyph);
            const int32 m = MatchPrefixLen(item, itemLength, text, length, exact);
            if (m > longest) {
                longest = m;
                bIndex = i;
            }
            if (m == length) break;
        }
        // The callback may hand every item in one buffer: the best one is
        // asked for again, last.
        int32 glyph;
        if (bIndex >= 0) bLength = Item(heap, s, bIndex, &bText, &glyph);
    }
    if (best) *best = bText;
    if (bestLength) *bestLength = bLength;
    if (bestIndex) *bestIndex = bIndex;
    return longest;
}

extern "C" int32 GetSelLabelStrIdx(ObjHeap heap, int32 label) {
    const std::string text = LabelString(heap, label);
    int32 index = -1;
    GetMatchingString(heap, label, reinterpret_cast<const uint8 *>(text.data()), int32(text.size()), nullptr,
                      nullptr, &index);
    return index < 0 ? 0 : index;
}

extern "C" MenuHandle BuildSelLabelMenu(ObjHeap heap, int32 owner, int32 *menuID) {
    *menuID = 0;
    const int32 label = FindPart(heap, owner, kPartText, 0);
    ItemSource s;
    if (!label || !SourceOf(heap, owner, label, &s)) return nullptr;
    const int32 id = UniqueMenuID();
    if (id < 0) return nullptr;
    MenuHandle menu = nullptr;
    if (MCreateLMenu(&menu, reinterpret_cast<ConstPStr>("\0"), id) != mgNoErr || !menu) {
        ReleaseMenuID(id);
        return nullptr;
    }
    const int32 n = ItemCount(heap, s);
    for (int32 i = 0; i < n; i++) {
        const uint8 *text;
        int32 glyph;
        int32 length = Item(heap, s, i, &text, &glyph);
        if (length > kMaxItemText) length = kMaxItemText;
        // The two underscores make the menu keep the text as it is, with no
        // mnemonic marker read in it.
        uint8 name[256];
        name[0] = uint8(length + 2);
        name[1] = name[2] = '_';
        for (int32 k = 0; k < length; k++) name[3 + k] = text[k];
        CleanPStr(name);
        if (MInsertLItem(menu, name, nullptr, 0, nullptr, 0, -1, i) != 0) {
            MDispose(menu);
            ReleaseMenuID(id);
            return nullptr;
        }
        if (glyph > 0) MSetLItemGlyph(menu, MCountItems(menu), ImageID(ListboxGlyphToImage(glyph)));
    }
    *menuID = id;
    return menu;
}

extern "C" int32 RevertSelLabel(ObjHeap heap, int32 label) {
    SetLabelFlag(heap, label, kSelLabelEdited, false);
    return kReplySelLabelValue;
}

namespace {

// The menu item's name, without the underscores that keep it literal.
std::string ItemName(MenuHandle menu, int32 item) {
    uint8 name[256];
    MGetItemName(menu, item, name);
    std::string text(reinterpret_cast<const char *>(name + 1), name[0]);
    if (text.compare(0, 2, "__") == 0) text.erase(0, 2);
    return text;
}

// The edit menu of a panel's menu bar, whose Cut, Copy and Paste (items 4 to
// 6) typed with Mk go to the label while its menu is open.
constexpr int32 kEditMenuID = 11;
constexpr int32 kEditFirstTextItem = 4, kEditLastTextItem = 6;
constexpr intptr_t kButtonsHeld = kWModButton1 | kWModMiddle | kWModRight;
constexpr int32 kTrackWait = 100;
// The standard arrow of SetQBCursor.
constexpr int32 kArrowCursor = -1;

Point GlobalOf(const WEvent &e) { return Point{WEventPointV(e.global), WEventPointH(e.global)}; }
bool In(const Rect &r, Point p) { return !DEmptyRect(&r) && DPtInRect(&p, &r); }

// The item menu of a selection label while it is open: the label keeps the
// keyboard (typed keys go to it, the arrows browse the items and show them
// in it) and the owner's pop-up button shows pressed while the click that
// opened the menu lasts.
class SelLabelMenuTracker {
public:
    SelLabelMenuTracker(ObjHeap heap, int32 label, MenuHandle menu)
        : heap_(heap), label_(label), owner_(ObjAt(heap, label)->owner), menu_(menu),
          window_(ListedPanelWindow(heap)) {}
    int32 Run(const Rect *ownerRect, int32 initial, int32 *chosenMenu, int32 *chosenItem);

private:
    Rect Global(Rect r) const {
        if (window_) WLocalToGlobalRect(window_, &r);
        return r;
    }
    void ShowPressed(bool pressed);
    void ToPanel(WEvent *event);
    bool MenuBarTakes(const WEvent &key) const;
    void ShowCurrentItem();
    void MatchLabelText();
    bool Key(const WEvent &ev);
    bool Choose(int32 item) {
        chosen_ = item > 0 && item <= MCountItems(menu_) ? item : 0;
        return true;
    }

    ObjHeap heap_;
    int32 label_, owner_;
    MenuHandle menu_;
    WindHandle window_;
    Rect labelRect_{}, buttonRect_{};
    int32 button_ = 0;
    bool buttonPressed_ = false;  // the owner's button was pressed when the menu opened
    bool shownPressed_ = false;
    bool openingClick_ = false;
    bool outsideClick_ = false;  // the loop ended on a click outside the menu, passed on
    int32 chosen_ = 0, result_ = 0;
};

// The pressed look of the owner's button: the object the panel tracks.
void SelLabelMenuTracker::ShowPressed(bool pressed) {
    if (!button_ || pressed == shownPressed_) return;
    shownPressed_ = pressed;
    GetSetCurrentTrack(pressed ? heap_ : nullptr, pressed ? button_ : 0, nullptr, nullptr, 1);
    oInvalidate(heap_, button_, 1);
    RedrawPanel(heap_);
}

// Hands the event to the panel's window (to the panel's own entries when it
// has none) with nested transactions allowed and tracking paused around
// it: the label takes a key or a click there as it would without the menu.
// The event is left as the window translated it (a VI window makes a plain
// Return of the Enter key a line feed).
void SelLabelMenuTracker::ToPanel(WEvent *event) {
    Point local = GlobalOf(*event);
    if (window_) WGlobalToLocal(window_, &local);
    event->where = WEventPointWord(local.v, local.h);
    event->window = intptr_t(window_);
    UHandle vi = HeapVI(heap_);
    const int32 allowed = vi ? SuppressXaction(vi) : 0;
    WEndTrack();
    if (window_)
        WSendEvent(event);
    else if (event->what == weKey || event->what == weKeyRepeat)
        DoKey(event, heap_);
    else
        DoMouse(event, heap_);
    WStartTrack();
    if (allowed) DontSuppressXaction(vi);
}

// Whether the window's menu bar takes the key typed with Mk: every shortcut
// but the edit menu's Cut, Copy and Paste, which the label does.
bool SelLabelMenuTracker::MenuBarTakes(const WEvent &key) const {
    const ObjHeapHdrExtension *ext = PanelExt(heap_);
    MenuHandle bar = ext ? reinterpret_cast<MenuHandle>(ext->menuBar.get()) : nullptr;
    WEvent resolved = key;
    resolved.window = 0;
    if (!bar || !MMenuKey(&resolved, bar, nullptr) || resolved.what != weMenuSelect) return true;
    const int32 id = int32(WEventWord(resolved, 2)), item = int32(WEventWord(resolved, 3));
    return !(id == kEditMenuID && item >= kEditFirstTextItem && item <= kEditLastTextItem);
}

// The label shows the menu's current item, selected whole, as text the user
// gave it.
void SelLabelMenuTracker::ShowCurrentItem() {
    const int32 item = (*menu_)->currentItem;
    if (item < 1 || item > MCountItems(menu_)) return;
    DDOCheckReply(heap_, owner_, label_, kPartText, ShowText(heap_, label_, ItemName(menu_, item)));
    if (TH t = LabelText(heap_, label_)) TSelectText(t, 0, kSelAll);
    RedrawText(heap_, label_);
    SetOwnerFlag(heap_, label_, kSLabOwnerCompletionShown, false);
    SetLabelFlag(heap_, label_, kSelLabelEdited, true);
    RedrawPanel(heap_);
}

// The menu scrolls to the item that best matches the label's text (as
// GetMatchingString finds it) and makes it current.
void SelLabelMenuTracker::MatchLabelText() {
    const std::string text = LabelString(heap_, label_);
    int32 index = -1;
    GetMatchingString(heap_, label_, reinterpret_cast<const uint8 *>(text.data()), int32(text.size()), nullptr,
                      nullptr, &index);
    const int32 best = index + 1;
    if (best > 0 && best != (*menu_)->currentItem) MScrollToItem(menu_, best, 1);
}

// A key while the menu is open. Returns: true when it ends the loop.
bool SelLabelMenuTracker::Key(const WEvent &ev) {
    const int16 vkey = WEventVKey(ev);
    const uint8 ch = uint8(ev.ch);
    switch (vkey) {
        case vkUp:
        case vkDown:
        case vkPageUp:
        case vkPageDown: {
            const int32 before = (*menu_)->currentItem;
            if (MTrackMenuKey(menu_, &ev) != before) ShowCurrentItem();
            return false;
        }
        case vkPopupMenuBar: return Choose(0);
        default: break;
    }
    if (vkey == vkAscii && ch == kEscape) {
        result_ |= kSelLabelTrackRevert;
        return Choose(0);
    }
    // Tab, and the menu bar's shortcuts, are the panel's: posted back for
    // the loop that served the label before the menu opened.
    if ((vkey == vkAscii && ch == '\t') || (vkey == vkAscii && (ev.modifiers & kWModMk) && MenuBarTakes(ev))) {
        WEvent back = ev;
        back.window = intptr_t(window_);
        WPostEvent(&back, 0, kWPostAnyLoop);
        result_ |= kSelLabelTrackKeyLeft;
        return Choose(0);
    }
    WEvent taken = ev;
    ToPanel(&taken);
    const int16 takenKey = WEventVKey(taken);
    const bool returnEnds = (ObjAt(heap_, label_)->flags & kTextPartReturnEnds) != 0;
    if (takenKey == vkEnter || (returnEnds && takenKey == vkAscii && uint8(taken.ch) == '\n')) {
        result_ |= kSelLabelTrackEnter;
        return Choose(0);
    }
    MatchLabelText();
    return false;
}

int32 SelLabelMenuTracker::Run(const Rect *ownerRect, int32 initial, int32 *chosenMenu, int32 *chosenItem) {
    labelRect_ = Global(ObjBounds(heap_, label_));
    button_ = FindPart(heap_, owner_, kPartTagPopUp, 0);
    if (button_) buttonRect_ = Global(ObjBounds(heap_, button_));
    ObjHeap trackHeap = nullptr;
    int32 tracked = 0;
    GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
    buttonPressed_ = shownPressed_ = openingClick_ = button_ && trackHeap == heap_ && tracked == button_;
    const Rect anchor = Global(*ownerRect);
    MOpenPopUp(menu_, &anchor, initial);
    WEndTrack();
    WStartTrack();
    WEvent ev{};
    for (bool done = false; !done;) {
        WGetTrackEvent(&ev, kTrackWait);
        const Point pt = GlobalOf(ev);
        const bool inMenu = PtInMenus(pt, menu_) != nullptr;
        switch (ev.what) {
            case weTrackEnd: done = Choose(0); break;
            case weMouseDown:
                if (inMenu) {
                    openingClick_ = false;
                    MTrackMenuPointer(menu_, &ev);
                    if (WTrackEndReported()) done = Choose(0);
                } else if (In(labelRect_, pt)) {
                    // The label takes the click; one that ends its edit (its
                    // Doit no longer sees a click in its text) ends the menu.
                    SetOwnerFlag(heap_, label_, kSLabOwnerClickInText, false);
                    ToPanel(&ev);
                    if (!(OwnerFlags(heap_, label_) & kSLabOwnerClickInText)) done = Choose(0);
                } else if (In(buttonRect_, pt)) {
                    openingClick_ = false;
                    ShowPressed(true);
                } else {
                    outsideClick_ = true;
                    done = Choose((*menu_)->currentItem);
                }
                break;
            case weMouseUp:
                if (openingClick_) {
                    openingClick_ = false;
                    ShowPressed(false);
                    break;
                }
                // Only a release in the menu chooses: moves beside it were
                // not tracked while the button was pressed, so the current
                // item may be stale (a release on the button closes the menu).
                done = Choose(inMenu && (*menu_)->currentSelectable ? (*menu_)->currentItem : 0);
                break;
            case weMouseMove:
            case weMouseIdle:
                if (ev.modifiers & kButtonsHeld) {
                    if (buttonPressed_) ShowPressed(In(buttonRect_, pt));
                    // Dragged into the menu, the opening click chooses by its release.
                    if (inMenu) openingClick_ = false;
                    if (inMenu || !buttonPressed_) MTrackMenuPointer(menu_, &ev);
                    if (WTrackEndReported()) done = Choose(0);
                } else if (In(labelRect_, pt)) {
                    SetOwnerFlag(heap_, label_, kSLabOwnerClickInText, true);
                    ToPanel(&ev);
                } else {
                    SetQBCursor(kArrowCursor, reinterpret_cast<UHandle>(window_));
                }
                break;
            case weKey:
            case weKeyRepeat: done = Key(ev); break;
            case wePopupClick:
                if (inMenu) {
                    MTrackMenuPointer(menu_, &ev);
                    if (WTrackEndReported()) done = Choose(0);
                } else {
                    outsideClick_ = true;
                    done = Choose(0);
                }
                break;
            default: break;
        }
    }
    WEndTrack();
    ShowPressed(false);
    if (outsideClick_) DropThroughCommand(&ev, 0, 1);
    CloseMenu(menu_, nullptr);
    if (chosenMenu) *chosenMenu = chosen_ ? MGetMenuID(menu_) : 0;
    if (chosenItem) *chosenItem = chosen_;
    return result_;
}

}  // namespace

extern "C" int32 TrackSelLabelMenu(ObjHeap heap, int32 label, MenuHandle menu, const Rect *ownerRect,
                                   int32 *chosenMenu, int32 *chosenItem, int32 initial) {
    if (chosenMenu) *chosenMenu = 0;
    if (chosenItem) *chosenItem = 0;
    if (!heap || !label || !menu || !ownerRect) return 0;
    SelLabelMenuTracker tracker(heap, label, menu);
    return tracker.Run(ownerRect, initial, chosenMenu, chosenItem);
}

extern "C" int32 DoSelLabelMenu(ObjHeap heap, int32 label, int32 initial, int32 selectAll) {
    const int32 owner = ObjAt(heap, label)->owner;
    if (selectAll) SelectLabelText(heap, label, 0, kSelAll);
    int32 menuID = 0;
    MenuHandle menu = BuildSelLabelMenu(heap, owner, &menuID);
    if (!menu) return 0;
    TH t = LabelText(heap, label);
    const FontId font = t ? TGetFont(t) : 0;
    int16 ascent = 0, descent = 0, leading = 0;
    if (t) {
        MSetFont(menu, font);
        TGetFontSizes(font, &ascent, &descent, &leading);
    }
    const int32 rowHeight = ascent + descent + gMGSystemSizeSettings.menuRowSpacing;
    const int32 rows = ObjField<be32>(heap, label, kSelLabelMenuRowsAt);
    const int32 width = ObjField<be32>(heap, label, kSelLabelMenuWidthAt);
    const int32 items = MCountItems(menu);
    const bool natural = (OwnerFlags(heap, label) & kSLabOwnerNaturalHeight) && items < rows;
    Rect anchor = OwnerRect(heap, owner);
    MSetDimension(menu, width > 0 ? width : 0, natural || rows <= 0 ? 0 : rowHeight * rows);
    if (width <= 0) MSetMinWidth(menu, anchor.right - anchor.left);
    MSetHasScrollBar(menu, 1);
    anchor.left = int16(anchor.left - 1);
    anchor.right = int16(anchor.right - 1);
    int32 chosenMenu = 0, chosen = 0;
    const int32 result = TrackSelLabelMenu(heap, label, menu, &anchor, &chosenMenu, &chosen, initial + 1);
    const std::string text = chosen ? ItemName(menu, chosen) : std::string();
    MDispose(menu);
    ReleaseMenuID(menuID);
    int32 reply = 0;
    if (chosen) {
        reply = ShowText(heap, label, text) | kReplyTextChanged;
        SetLabelFlag(heap, label, kSelLabelEdited, false);
    } else if (result & kSelLabelTrackRevert) {
        reply = RevertSelLabel(heap, label);
    } else if (!(result & kSelLabelTrackEnter)) {
        reply = kReplyTextChanged;
    }
    if (!(result & kSelLabelTrackKeyLeft)) EmptyText(heap);
    return reply;
}

extern "C" int32 SelLabelODoitMethod(ObjHeap heap, int32 label, PathSeg *seg, int32 action, ActionRec *rec) {
    const int32 base = seg ? LabelODoitMethod(heap, label, seg, action, rec) : 0;
    if ((base & kReplyMemFull) || !rec || !SLabOwnerData(heap, label, 0)) return base;
    // The owner's menu button was pressed: the items, the text selected
    // whole.
    if (!seg && action == kActTrack && rec->partID == kPartTagPopUp)
        return DoSelLabelMenu(heap, label, GetSelLabelStrIdx(heap, label), 1);
    const bool keyAction = action == kActText;
    const bool key = keyAction && ActionIsKey(*rec);
    const int16 vkey = key ? ActionVKey(*rec) : int16(0);
    const uint8 ch = key ? uint8(rec->event.ch) : uint8(0);
    if (keyAction && rec->event.what == weMouseDown) SetOwnerFlag(heap, label, kSLabOwnerClickInText, true);
    // Without a path the owner has handed on a key its text already took.
    const bool textKey = key && (vkey == vkAscii || vkey == vkCut || vkey == vkPaste || vkey == vkDelete);
    if ((base & kReplyTextChanged) || (!seg && textKey)) SetLabelFlag(heap, label, kSelLabelEdited, true);

    const uint32 owner = OwnerFlags(heap, label);
    const bool edited = (ObjAt(heap, label)->flags & kSelLabelEdited) != 0;
    // Typed text, cut, pasted or deleted; another action only when it
    // changed the text (a drop).
    const bool typed = keyAction ? textKey : (base & kReplyTextChanged) != 0;
    if (edited && (owner & kSLabOwnerTypeAhead) && typed) {
        if (vkey == vkAscii && ch == kEscape) return base | RevertSelLabel(heap, label);
        const std::string text = LabelString(heap, label);
        const int32 size = int32(text.size());
        int32 start = 0, end = size;
        if (keyAction) {
            start = rec->sel2Start < 0 ? 0 : (rec->sel2Start > size ? size : rec->sel2Start);
            end = rec->sel2End < start ? start : (rec->sel2End > size ? size : rec->sel2End);
        }
        if (end <= start) return base;
        int32 n = end - start;
        if ((owner & kSLabOwnerCompletionShown) && vkey == vkAscii && ch == kBackspace) n--;
        const uint8 *match = nullptr;
        int32 matchLength = 0;
        const auto *typedText = reinterpret_cast<const uint8 *>(text.data()) + start;
        const int32 g = GetMatchingString(heap, label, typedText, n, &match, &matchLength, nullptr);
        // The item's text lives in the owner's list: copied before anything
        // else runs.
        const std::string item = match ? std::string(reinterpret_cast<const char *>(match), size_t(matchLength)) : "";
        const bool prefix = n > 0 && g == n;
        const bool allowed = (owner & kSLabOwnerAllowUndefined) != 0;
        std::string best = item;
        if (!prefix && allowed) {
            best.assign(reinterpret_cast<const char *>(typedText), size_t(n > 0 ? n : 0));
        } else if (!prefix) {
            WBeep();
        }
        const int32 bestLength = int32(best.size());
        const std::string shown =
            start == 0 && end == size ? best : text.substr(0, size_t(start)) + best + text.substr(size_t(end));
        const int32 updated = ShowText(heap, label, shown);
        SetOwnerFlag(heap, label, kSLabOwnerCompletionShown, false);
        if (TH t = LabelText(heap, label)) {
            if ((prefix || !allowed) && bestLength > g) {
                SetOwnerFlag(heap, label, kSLabOwnerCompletionShown, true);
                TSelectText(t, start + g, start + bestLength);
            } else if (bestLength == 0) {
                TSelectText(t, start, start);
            } else {
                TSelectText(t, start + bestLength, start + bestLength);
            }
        }
        RedrawText(heap, label);
        return base | updated;
    }
    const bool arrowKey = key && (vkey == vkUp || vkey == vkDown);
    if (arrowKey && (ObjAt(heap, label)->flags & kSelLabelArrowsOpenMenu) &&
        SLabOwnerGetNumItems(heap, ObjAt(heap, label)->owner, label) > 0)
        return base | DoSelLabelMenu(heap, label, GetSelLabelStrIdx(heap, label), 0);
    if (!(key && vkey == kVKeyRestore)) SetOwnerFlag(heap, label, kSLabOwnerCompletionShown, false);
    return base;
}

void SelLabelInstallServices(void) {
    const DPMethodEntry methods[] = {
        DPEntry<kSlotDoit>(kClassSelLabel, SelLabelODoitMethod),
    };
    if (DPRegisterMethods(methods, 1) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "the selection label's Doit names a slot its class does not give it");
    CtlDrawHooks draw{};
    draw.sLabOwnerNumItems = [](ObjHeap heap, int32 part) {
        return part ? SLabOwnerGetNumItems(heap, ObjAt(heap, part)->owner, part) : 0;
    };
    CtlDrawSetHooks(draw);
    // Label key handling leaves Up and Down to an owner whose data asks for
    // them (bit 0x2).
    TextEntryServices text{};
    text.selLabelOwnerFlags = [](ObjHeap heap, int32 label) { return int32(OwnerFlags(heap, label)); };
    TextEntrySetHooks(text);
}
