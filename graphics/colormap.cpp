// Colormap set-up and palette allocation at start-up: the colours most needed
// get cells first; on 8-bit visuals a full default colormap is shared where a
// cell is close enough, and otherwise replaced by a private copy in which the
// cells the program overwrites are chosen so that other windows keep looking
// nearly right.
#include "graphics/colormap_internal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

// Xlib after the project's headers.
#include "graphics/xerror.h"

Colormap gColormap;
bool gColormapOwned;
int32 gXToDIdx[256];

namespace {

constexpr const char kDBSource[] = "color";

constexpr int32 kMaxCells = 256;
// Sharing a cell within this L1 distance looks right.
constexpr int32 kShareDistance = 32;
// Cells below this one are overwritten only for a close colour: the first
// cells of the default colormap are the desktop's. The search for a cell to
// overwrite goes below kSearchFloor only while it has found none.
constexpr int32 kLowCells = 64;
constexpr int32 kSearchFloor = 65;

int32 Red(DColor c) { return (c >> 16) & 0xFF; }
int32 Green(DColor c) { return (c >> 8) & 0xFF; }
int32 Blue(DColor c) { return c & 0xFF; }

int ScreenNumber() { return gXDoor.XDefaultScreen(gDisplay); }

unsigned long ScreenBlackPixel() { return gXDoor.XBlackPixel(gDisplay, ScreenNumber()); }

// Fills gXColorTable with "none", then gives black and white the screen's
// pixels and allocates them in gColormap.
void AllocBlackAndWhite() {
    std::fill(gXColorTable, gXColorTable + 256, kNoXPixel);
    if (!gDisplay || !gColormap) return;
    const int screen = ScreenNumber();
    for (bool black : {true, false}) {
        const unsigned long pixel =
            black ? gXDoor.XBlackPixel(gDisplay, screen) : gXDoor.XWhitePixel(gDisplay, screen);
        gXColorTable[DColorToIndex(black ? 0x000000 : 0xFFFFFF, 8, nullptr)] = pixel;
        XColor x{};
        x.pixel = pixel;
        gXDoor.XQueryColor(gDisplay, gColormap, &x);
        if (!gXDoor.XAllocColor(gDisplay, gColormap, &x))
            DBPrintf(black ? "trouble allocating black" : "trouble allocating white");
    }
}

// One palette index still waiting for a pixel on an 8-bit visual.
struct Request {
    DColorIndex index;
    DColor colour;  // its palette colour
    int32 cell;     // the cell it is to use
    int32 dist;     // the L1 distance between colour and that cell
};

// Exact matches first, then the farthest colours, so that the colours hardest
// to share get the free cells.
bool ByNeed(const Request &a, const Request &b) {
    if ((a.dist == 0) != (b.dist == 0)) return a.dist == 0;
    return a.dist > b.dist;
}

bool ByCellThenDistance(const Request &a, const Request &b) {
    if (a.cell != b.cell) return a.cell < b.cell;
    return a.dist < b.dist;
}

// The allocation on an 8-bit visual: the colormap's cells as the program
// knows them, their use counts (how many of the program's colours use a
// cell; -1 for a cell claimed to be overwritten in a private copy) and the
// requests not yet served.
class CellAllocation {
public:
    // Reads the current colormap; black and white count as used.
    void ReadColormap();
    void Add(DColorIndex index, DColor colour);
    // Runs the allocation for the requests added.
    void Run();

private:
    int32 Distance(DColor c, int32 cell) const {
        const Cell &k = cells_[cell];
        return std::abs(Red(c) - k.r) + std::abs(Green(c) - k.g) + std::abs(Blue(c) - k.b);
    }
    bool IsGray(int32 cell) const { return cells_[cell].r == cells_[cell].g && cells_[cell].g == cells_[cell].b; }
    // The nearest cell: the first on ties, or the last when scanning down.
    void FindNearest(Request *r, bool down) const;
    bool AllocateDirectly();
    void Recheck();
    void ShareNearby();
    void ChooseCells();
    int32 SearchCell(const Request &r, int32 *dist) const;
    void ShareNearest(Request *r, std::vector<Request> *kept);
    bool ShareCell(Request *r);
    void CopyAndFill();

    struct Cell {
        int32 r, g, b;
    };
    int32 count_ = 0;
    XColor defaults_[kMaxCells]{};  // the cells as the default colormap held them
    Cell cells_[kMaxCells]{};
    int32 uses_[kMaxCells]{};
    std::vector<Request> requests_;
};

void CellAllocation::ReadColormap() {
    count_ = gXVisualInfo.colormap_size > 0 && gXVisualInfo.colormap_size < kMaxCells
                 ? gXVisualInfo.colormap_size
                 : kMaxCells;
    for (int32 k = 0; k < count_; k++) defaults_[k].pixel = (unsigned long)k;
    gXDoor.XQueryColors(gDisplay, gColormap, defaults_, count_);
    for (int32 k = 0; k < count_; k++) {
        cells_[k] = {defaults_[k].red >> 8, defaults_[k].green >> 8, defaults_[k].blue >> 8};
        defaults_[k].flags = DoRed | DoGreen | DoBlue;
        uses_[k] = 0;
    }
    const int screen = ScreenNumber();
    for (unsigned long pixel : {gXDoor.XBlackPixel(gDisplay, screen), gXDoor.XWhitePixel(gDisplay, screen)})
        if (pixel < (unsigned long)count_) uses_[pixel] = 1;
}

void CellAllocation::FindNearest(Request *r, bool down) const {
    int32 best = 0, bestDist = INT_MAX;
    for (int32 i = 0; i < count_; i++) {
        const int32 k = down ? count_ - 1 - i : i;
        const int32 d = Distance(r->colour, k);
        if (d < bestDist) best = k, bestDist = d;
    }
    r->cell = best;
    r->dist = bestDist;
}

void CellAllocation::Add(DColorIndex index, DColor colour) {
    Request r{index, colour, 0, 0};
    FindNearest(&r, false);
    requests_.push_back(r);
}

// Allocates the requests in order of need until the colormap refuses one.
// Returns true when every request got its exact colour.
bool CellAllocation::AllocateDirectly() {
    std::stable_sort(requests_.begin(), requests_.end(), ByNeed);
    size_t served = 0;
    for (; served < requests_.size(); served++) {
        const Request &r = requests_[served];
        XColor x = DXColorOf(r.colour);
        if (!gXDoor.XAllocColor(gDisplay, gColormap, &x)) break;
        gXColorTable[r.index] = x.pixel;
        if (x.pixel < (unsigned long)count_) {
            cells_[x.pixel] = {Red(r.colour), Green(r.colour), Blue(r.colour)};
            uses_[x.pixel]++;
        }
    }
    requests_.erase(requests_.begin(), requests_.begin() + std::ptrdiff_t(served));
    return requests_.empty();
}

// A request whose nearest cell the program now uses looks again: a cell it
// allocated for another colour may be nearer now.
void CellAllocation::Recheck() {
    for (Request &r : requests_)
        if (uses_[r.cell] != 0) FindNearest(&r, true);
    std::stable_sort(requests_.begin(), requests_.end(), ByNeed);
}

// Shares a request's cell: the program takes a share of a cell it does not
// use yet (the server may answer with another cell of the same colour).
// Returns false when the server refuses the share.
bool CellAllocation::ShareCell(Request *r) {
    const int32 k = r->cell;
    unsigned long pixel = (unsigned long)k;
    if (uses_[k] == 0) {
        XColor x = defaults_[k];
        if (!gXDoor.XAllocColor(gDisplay, gColormap, &x)) return false;
        pixel = x.pixel;
    }
    uses_[k]++;
    gXColorTable[r->index] = pixel;
    return true;
}

// The closest requests, from the end of the sorted list, share their nearest
// cells; one the server refuses waits for a cell of its own.
void CellAllocation::ShareNearby() {
    std::vector<Request> refused;
    while (!requests_.empty() && requests_.back().dist <= kShareDistance) {
        Request r = requests_.back();
        requests_.pop_back();
        if (!ShareCell(&r)) refused.push_back(r);
    }
    if (refused.empty()) return;
    requests_.insert(requests_.end(), refused.begin(), refused.end());
    std::stable_sort(requests_.begin(), requests_.end(), ByNeed);
}

// A cell to overwrite or share for r, searched from the top of the colormap:
// a gray cell only when close, any other cell that no colour of the program
// uses, or one used once when close. The low cells are searched only while
// nothing is found. Returns the cell and its distance, or -1.
int32 CellAllocation::SearchCell(const Request &r, int32 *dist) const {
    int32 best = -1, bestDist = INT_MAX;
    for (int32 k = count_ - 1; k >= 0; k--) {
        if (k < kSearchFloor && best >= 0) break;
        const int32 d = Distance(r.colour, k);
        const bool fits = IsGray(k) ? d < 16 : uses_[k] == 0 || (uses_[k] == 1 && d < 36);
        if (fits && d < bestDist) best = k, bestDist = d;
    }
    *dist = bestDist;
    return best;
}

// No cell fits r (a colormap of grays only, say): r shares its nearest cell
// rather than stopping the program. A claimed cell keeps the request.
void CellAllocation::ShareNearest(Request *r, std::vector<Request> *kept) {
    DBPrintf("no cell to overwrite for color %x, sharing cell %ld", int(r->colour), r->cell);
    if (uses_[r->cell] < 0) {
        kept->push_back(*r);
        return;
    }
    if (!ShareCell(r)) DBPrintf("problem allocating color %x", int(r->colour));
}

// Gives each remaining request, in order, a cell of the private copy to come:
// its nearest one when nobody uses it and it may be overwritten, else the
// best one the search finds. Cells no colour of the program used are claimed
// (-1): the copy gets them with the request's colour.
void CellAllocation::ChooseCells() {
    std::vector<Request> kept;
    for (Request &r : requests_) {
        if (uses_[r.cell] == 0 && (r.cell >= kLowCells || r.dist <= kShareDistance)) {
            uses_[r.cell] = -1;
            kept.push_back(r);
            continue;
        }
        int32 dist = 0;
        const int32 cell = SearchCell(r, &dist);
        if (cell < 0) {
            ShareNearest(&r, &kept);
            continue;
        }
        r.cell = cell;
        r.dist = dist;
        // A claimed cell stays claimed for the next request that finds it.
        if (uses_[cell] == 0)
            uses_[cell] = -1;
        else if (uses_[cell] > 0)
            uses_[cell]++;
        kept.push_back(r);
    }
    requests_ = std::move(kept);
}

// Moves the program's cells into a private copy of the colormap and
// allocates every other cell there in order: a claimed cell with the colour
// of its closest request, any other with the colour it had, so that the copy
// shows what the default colormap showed.
void CellAllocation::CopyAndFill() {
    std::stable_sort(requests_.begin(), requests_.end(), ByCellThenDistance);
    // Xlib copies its colour-management record of a default colormap while it
    // holds the display's lock, and making that record takes the lock again:
    // it is made first, so that the copy finds it.
    gXDoor.XcmsCCCOfColormap(gDisplay, gColormap);
    Colormap copy = 0;
    {
        XErrorTrap trap(gDisplay);
        copy = gXDoor.XCopyColormapAndFree(gDisplay, gColormap);
        if (trap.Sync() != Success) copy = 0;
    }
    if (!copy) {
        DBPrintf("Trouble copying colors");
        return;
    }
    gColormap = copy;
    gColormapOwned = true;
    size_t next = 0;
    for (int32 k = 0; k < count_; k++) {
        size_t end = next;
        while (end < requests_.size() && requests_[end].cell == k) end++;
        unsigned long pixel = (unsigned long)k;
        bool mapped = true;
        if (uses_[k] <= 0) {
            XColor x = uses_[k] < 0 && end > next ? DXColorOf(requests_[next].colour) : defaults_[k];
            mapped = gXDoor.XAllocColor(gDisplay, gColormap, &x);
            if (mapped)
                pixel = x.pixel;
            else
                DBPrintf("Trouble copying colors");
            if (uses_[k] == 0 && end > next) {
                DBAssert(kDBSource, __LINE__, "a colour request is left without a cell");
                mapped = false;
            }
        }
        // Requests whose cell could not be had keep the black pixel.
        for (; next < end; next++)
            if (mapped) gXColorTable[requests_[next].index] = pixel;
    }
}

void CellAllocation::Run() {
    if (requests_.empty() || AllocateDirectly()) return;
    if (gColormap != gXDoor.XDefaultColormap(gDisplay, ScreenNumber())) {
        DBPrintf("trouble allocating colors");
        return;
    }
    Recheck();
    ShareNearby();
    if (requests_.empty()) return;
    ChooseCells();
    if (!requests_.empty()) CopyAndFill();
}

// The preferred colours of a 'PALT' body: the second colour of each entry,
// up to the first 0. A body shorter than its count holds none.
std::vector<DColor> PreferredColours(UHandle preferred) {
    std::vector<DColor> colours;
    if (!preferred || !*preferred) return colours;
    const int32 size = AZGetHandleSize(preferred);
    if (size < 4) return colours;
    be32 stored;
    memcpy(&stored, *preferred, 4);
    const int32 count = stored;
    if (count < 0 || count > (size - 4) / 8) return colours;
    for (int32 i = 0; i < count; i++) {
        memcpy(&stored, *preferred + 4 + 8 * i + 4, 4);
        const DColor c = stored;
        if (c == 0) break;
        colours.push_back(c);
    }
    return colours;
}

void AllocatePalette(UHandle preferred) {
    AllocBlackAndWhite();
    const int32 size = DPaletteSize(8);
    if (gNumXColors < size) {
        DBPrintf("Depth < 8, using B&W (?)");
        return;
    }
    const int32 depth = gXVisualInfo.depth;
    if (depth > 8 && depth != 16 && depth < 24) {
        DBAssert(kDBSource, __LINE__, "unsupported visual depth");
        return;
    }
    CellAllocation cells;
    if (depth == 8) cells.ReadColormap();
    const unsigned long black = ScreenBlackPixel();
    auto request = [&](DColorIndex i) {
        if (i < 0 || i >= 256 || gXColorTable[i] != kNoXPixel) return;
        gXColorTable[i] = black;
        const DColor colour = DIndexToColor(i, 8);
        if (depth > 8) {
            XColor x = DXColorOf(colour);
            if (gXDoor.XAllocColor(gDisplay, gColormap, &x))
                gXColorTable[i] = x.pixel;
            else
                DBPrintf("problem allocating color %x", int(colour));
        } else if (depth == 8) {
            cells.Add(i, colour);
        }
    };
    for (DColor c : PreferredColours(preferred)) request(DColorToIndex(c, 8, nullptr));
    for (DColorIndex i = size - 1; i >= 0; i--) request(i);
    if (depth == 8) cells.Run();
}

}  // namespace

XColor DXColorOf(DColor c) {
    XColor x{};
    x.red = uint16(Red(c) * 257);
    x.green = uint16(Green(c) * 257);
    x.blue = uint16(Blue(c) * 257);
    x.flags = DoRed | DoGreen | DoBlue;
    return x;
}

void DSetUpColormap(unsigned long topLevel) {
    gColormap = 0;
    gColormapOwned = false;
    gNumXColors = 0;
    std::fill(gXColorTable, gXColorTable + 256, kNoXPixel);
    if (!gDisplay) return;
    const int screen = ScreenNumber();
    gColormap = gXDoor.XDefaultColormap(gDisplay, screen);
    if (gXVisualInfo.depth > 7) {
        gCfgUseBWColors = 0;
        gNumXColors = DPaletteSize(gXVisualInfo.depth);
        if (topLevel) gXDoor.XSetWindowColormap(gDisplay, topLevel, gColormap);
        AllocBlackAndWhite();
        return;
    }
    gCfgUseBWColors = 1;
    gXColorTable[DColorToIndex(0x000000, 8, nullptr)] = gXDoor.XBlackPixel(gDisplay, screen);
    gXColorTable[DColorToIndex(0xFFFFFF, 8, nullptr)] = gXDoor.XWhitePixel(gDisplay, screen);
    gNumXColors = kPaletteSizeBW;
}

int32 DSetAppColors(UHandle colors, UHandle palette, UHandle preferred) {
    if (!colors || !palette) return 1;
    // A palette shorter than its count counts as missing.
    if (DSetColorTable(kColorTablePalette, palette) != mgNoErr) return 1;
    AllocatePalette(preferred);
    return 0;
}

void MapXColorsToDColorIndex(void) {
    if (gNumXColors > 256) {
        DBAssert(kDBSource, __LINE__, "more than 256 palette entries");
        return;
    }
    memset(gXToDIdx, 0, sizeof gXToDIdx);
    for (DColorIndex i = gNumXColors - 1; i >= 0; i--) {
        const unsigned long pixel = gXColorTable[i];
        if (pixel < 256) gXToDIdx[pixel] = DColorToMIndex(DIndexToColor(i, 8), 8);
    }
}
