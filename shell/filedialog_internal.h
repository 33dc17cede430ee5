// The file dialog's running state, shared by the dialog (filedialog.cpp) and
// its choice checks and New... button (filechoice.cpp).
#pragma once

#include <string>
#include <vector>

#include "loader/loadhooks.h"
#include "shell/dialogitems.h"
#include "shell/filechoice.h"
#include "shell/filedialog.h"

// One entry of a listing: its name, its listing flags (kIsFile, kHasType,
// kIsHidden; kFDEntryTopLevel for members marked top level) and type; the
// pseudo entries have flags 0.
constexpr int32 kFDEntryTopLevel = 0x10;
struct FDEntry {
    std::string name;
    int32 flags = 0;
    uint32 type = 0;
    int32 symbol = 0;  // set when the list is filled
};

// The state of the dialog now running, owned by FileDialog.
struct FDState {
    Dlg dlg = nullptr;
    FPath path = nullptr;          // the folder or VI library listed
    int32 flags = 0;
    FileDialogFilterProc filter = nullptr;
    void *filterData = nullptr;
    uint8 chosenName[256] = {0};
    FPath fixedFolder = nullptr;   // without navigation
    int32 navigate = 0;
    int32 okText = kFDStrOK;       // item 8's text, kFDStrOK or kFDStrOpen
    int32 selectState = kDlgEnabled, openState = kDlgEnabled;
    int32 lastFocus = 0;
    int32 rememberedRow = -1;      // the row left when the name field took the focus
    std::vector<FDEntry> rows;     // the list's rows, the separator row included
    int32 h = 0, v = 0;            // where the dialog was placed
};

// One type filter of an 'FDFL' list.
struct FDFilter {
    std::string name;
    std::vector<uint32> types;
};
// Reads an 'FDFL' list of size bytes: the filter count, then per filter its
// name padded to a multiple of 4 bytes, its type count and types (all
// big-endian). Every count and name is checked against size.
// Returns: mgNoErr; mgErrArg (out empty) for a list that runs past its end.
MgErr FDParseFilters(const uint8 *bytes, int64_t size, std::vector<FDFilter> *out);

// The running dialog's state; null when none runs.
FDState *FDCurrent();

// Lists a container (count -1: path itself; n >= 1: n levels up, with
// keepName selecting the entry left). Returns 1 when listed, else 0.
int32 SetDir(FDState *st, int32 count, int32 keepName, FPath fallback);
// Updates the buttons after a change of selection, name or list.
void FDUpdateButtons(FDState *st);
// The kind of the selected row, or of the typed name when none is selected.
int32 FDTypedKind(FDState *st);
// Reads the name field's text into name (256 bytes).
void FDGetName(FDState *st, PStr name);
void FDSetName(FDState *st, ConstPStr name);
// Item n of STR# 11500 into buf; false when it cannot be read.
bool FDGetString(int32 item, PStr buf);
// A path alert of STR# 11500 item, one button.
void FDPathAlert(int32 item, FPath path);

// The New... button (filechoice.cpp).
void FDNewItem(FDState *st);
