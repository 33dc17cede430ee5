// The class table of the VI server (see server/classtable.h).
#include "server/classtable.h"

#include "types/tdtable.h"

namespace {

// Type indices of gTDTable used by the rows.
enum : int32 {
    // Index 0 stands for no value. QBParmTdp answers null for it, which is how a method without a
    // return value shows itself, while QBPropTdp refuses only negative indices and so hands out
    // gTDTable[0] for a property row of this type, such as VI property 504.
    kTNone = 0,
    kTI32 = 3,
    kTU32 = 7,
    kTString = 15,
    kTBool = 16,
    kTStrings = 25,
    kTPixels = 28,
    kTPath = 31,
    kTI32s = 42,
    kTI16s = 44,
    kTPoint = 93,
    kTU32s = 96,
    kTRect = 109,
    kTVIRef = 114,
    kTExecState = 115,
    kTPrintFormat = 117,
    kTImageFormat = 118,
    kTPriority = 119,
    kTExecSystem = 120,
    kTPaths = 121,
    kTLinkerInfo = 122,
    kTAppKind = 123,
    kTOSTarget = 124,
    kTCPUTarget = 125,
    kTMonitors = 126,
    kTVIType = 128,
    kTLockState = 129,
    kTConPaneData = 130,
    kTControlValues = 131,
    kTMetrics = 132,
    // Lies below every table index, so the range test in QBPropTdp turns an empty row into null
    // without a test of its own.
    kTEmpty = -1,
};

// Values of a row's access field. The connector pane's row carries 4 instead of either.
constexpr int32 kRO = 0, kRW = 1;

// Builds one row at compile time, in the field order of QBPropRow. The flags add up from the
// kQBFlag bits: 0xC3, for instance, is 0x80 + 0x40 + 0x2 + 0x1, so allowed on global and control
// VIs, panel needed, and settable without an editing reservation.
constexpr QBPropRow P(int32 id, int32 type, int32 flags, int32 access, const char *name) {
    return {id, type, flags, access, name};
}
// Holds the place of a number that has no property. A property's number is its position in the
// array, so removing such a row would renumber everything after it. QBPropPtr returns its address
// like that of any row, so a caller must look at the type index to recognise it; a null name is
// not enough, as VI property 504 has a type but no name.
constexpr QBPropRow kEmptyProp = {-1, kTEmpty, 0, 0, nullptr};

// Application properties 0-45.
constexpr QBPropRow kAppProps[] = {
    P(20001, kTString, 0, kRO, "Application:Name"),
    P(20002, kTString, 0, kRW, "Application:User Name"),
    P(20003, kTString, 0, kRO, "Application:Version Number"),
    P(20004, kTAppKind, 0, kRO, "Application:Kind"),
    P(20005, kTOSTarget, 0, kRO, "Application:Target Operating System"),
    P(20006, kTCPUTarget, 0, kRO, "Application:Target CPU"),
    P(20007, kTString, 0, kRO, "Operating System:Name"),
    P(20008, kTString, 0, kRO, "Operating System:Version Number"),
    P(20009, kTStrings, 0, kRO, "Application:Exported VIs In Memory"),
    P(20010, kTU32, 0, kRW, "Printing:File Wrap Text Length"),
    P(20011, kTU32, 0, kRW, "Printing:PNG Compression Level"),
    P(20012, kTU32, 0, kRW, "Printing:JPEG Quality"),
    P(20013, kTBool, 0, kRW, "Printing:Custom Connector?"),
    P(20014, kTBool, 0, kRW, "Printing:Custom Description?"),
    P(20015, kTBool, 0, kRW, "Printing:Custom Panel?"),
    P(20016, kTBool, 0, kRW, "Printing:Custom Panel Border?"),
    P(20017, kTBool, 0, kRW, "Printing:Custom Controls?"),
    P(20018, kTBool, 0, kRW, "Printing:Custom Control Descriptions?"),
    P(20019, kTBool, 0, kRW, "Printing:Custom Control Types?"),
    P(20020, kTBool, 0, kRW, "Printing:Custom Diagram?"),
    P(20021, kTBool, 0, kRW, "Printing:Custom Diagram Hidden?"),
    P(20022, kTBool, 0, kRW, "Printing:Custom Diagram Repeat?"),
    P(20023, kTBool, 0, kRW, "Printing:Custom SubVIs?"),
    P(20024, kTBool, 0, kRW, "Printing:Custom Hierarchy?"),
    P(20025, kTBool, 0, kRW, "Printing:Custom History?"),
    P(20026, kTPath, 0, kRO, "Application:Directory Path"),
    P(20027, kTStrings, 0x8, kRW, "Server:VI Access List"),
    P(20028, kTStrings, 0x8, kRW, "Server:TCP/IP Access List"),
    P(20029, kTStrings, 0x8, kRO, "Application:All VIs In Memory"),
    P(20030, kTString, 0x10, kRO, "Application:Menu Launch VI"),
    P(20031, kTStrings, 0x18, kRO, "Application:All System VIs in Memory"),
    P(20032, kTString, 0x18, kRW, "Application:Menu Set"),
    P(20033, kTBool, 0x8, kRW, "Server:TCP Listener Active"),
    P(20034, kTRect, 0, kRO, "Display:Primary Workspace"),
    P(20035, kTMonitors, 0, kRO, "Display:All Monitors"),
    kEmptyProp,
    P(20037, kTBool, 0x18, kRW, "Server:VI Calls Allowed"),
    P(20038, kTBool, 0x18, kRW, "Server:VI Operations Allowed"),
    P(20039, kTBool, 0x18, kRW, "Server:Application Operations Allowed"),
    P(20040, kTBool, 0x8, kRW, "Server:Logging Enabled"),
    P(20041, kTPath, 0x8, kRW, "Server:Logging File Path"),
    P(20042, kTBool, 0, kRW, "Printing:Custom All Controls?"),
    P(20043, kTBool, 0x18, kRW, "Application:Controls Palette Open"),
    P(20044, kTBool, 0x18, kRW, "Application:Functions Palette Open"),
    P(20045, kTBool, 0x18, kRW, "Application:Tools Palette Open"),
    P(20046, kTPath, 0x18, kRW, "Application:Default File Dialog Path"),
};
// Application properties start at 0, so the last row is number 45. The same 46 is written again in
// gQBObjs, which this check does not cover: a new row goes at the end, and both numbers change
// with it.
static_assert(sizeof kAppProps / sizeof kAppProps[0] == 46);

// VI properties 500-567.
constexpr QBPropRow kVIProps[] = {
    P(20047, kTString, 0xC0, kRW, "VI Name"),
    P(20048, kTPath, 0xC0, kRO, "VI Path"),
    P(20049, kTString, 0xC0, kRW, "VI Description"),
    P(20050, kTString, 0xC0, kRW, "History:Entire Text"),
    P(20051, kTNone, 0x21, kRW, nullptr),
    P(20052, kTBool, 0x2, kRW, "Front Panel Window:Title Bar Visible"),
    P(20053, kTBool, 0x2, kRW, "Front Panel Window:Closable"),
    P(20054, kTBool, 0x2, kRW, "Front Panel Window:Resizeable"),
    P(20055, kTBool, 0, kRW, "Front Panel Window:Allow Runtime PopUp"),
    P(20056, kTBool, 0, kRW, "Front Panel Window:Highlight Return Button"),
    P(20057, kTBool, 0, kRW, "Front Panel Window:Size To Screen"),
    P(20058, kTBool, 0, kRW, "Front Panel Window:Auto Center"),
    P(20059, kTBool, 0, kRW, "Front Panel Window:Show Scroll Bars"),
    P(20060, kTBool, 0, kRW, "Front Panel Window:Show Menu Bar"),
    P(20061, kTBool, 0, kRW, "Tool Bar:Visible"),
    P(20062, kTBool, 0, kRW, "Tool Bar:Show Run Button"),
    P(20063, kTBool, 0, kRW, "Tool Bar:Show Free Run Button"),
    P(20064, kTBool, 0, kRW, "Tool Bar:Show Abort Button"),
    P(20065, kTBool, 0, kRW, "Execution:Allow Debugging"),
    kEmptyProp,
    P(20067, kTBool, 0x2, kRW, "Front Panel Window:Is Dialog"),
    P(20068, kTBool, 0, kRW, "Execution:Show Front Panel On Load"),
    P(20069, kTBool, 0, kRW, "Execution:Show Front Panel On Call"),
    P(20070, kTBool, 0, kRW, "Execution:Close After Call"),
    P(20071, kTBool, 0, kRW, "Execution:Run When Opened"),
    P(20072, kTBool, 0, kRW, "Execution:Is Reentrant"),
    P(20073, kTPriority, 0, kRW, "Execution:Priority"),
    P(20074, kTBool, 0xC0, kRW, "History:Use Defaults"),
    P(20075, kTBool, 0xC0, kRW, "History:Always Add Comments At Save"),
    P(20076, kTBool, 0xC0, kRW, "History:Prompt for Comments At Close"),
    P(20077, kTBool, 0xC0, kRW, "History:Prompt for Comments At Save"),
    P(20078, kTBool, 0xC0, kRW, "History:Record Application Comments"),
    P(20079, kTString, 0xC0, kRW, "Help:Document Tag"),
    P(20080, kTPath, 0xC0, kRW, "Help:Document Path"),
    P(20081, kTBool, 0xE1, kRW, "Front Panel Window:Open"),
    P(20082, kTBool, 0xE1, kRW, "Front Panel Window:Is Frontmost"),
    P(20083, kTRect, 0xC3, kRW, "Front Panel Window:Window Bounds"),
    P(20084, kTU32, 0xC0, kRO, "Modifications:VI Modifications Bitset"),
    P(20085, kTU32, 0xC0, kRO, "Modifications:Front Panel Mods Bitset"),
    P(20086, kTU32, 0, kRO, "Modifications:Block Diagram Mods Bitset"),
    P(20087, kTU32, 0, kRO, "Metrics:Code Size"),
    P(20088, kTU32, 0, kRO, "Metrics:Total Data Size"),
    P(20089, kTU32, 0xC2, kRO, "Metrics:Size of Front Panel"),
    P(20090, kTU32, 0x6, kRO, "Metrics:Size of Block Diagram"),
    P(20091, kTStrings, 0xC0, kRO, "Callers' Names"),
    P(20092, kTStrings, 0xC0, kRO, "Callees' Names"),
    kEmptyProp,
    kEmptyProp,
    kEmptyProp,
    P(20096, kTPath, 0, kRW, "Auto Logging:Log File Path"),
    P(20097, kTBool, 0, kRW, "Auto Logging:Log at Finish"),
    P(20098, kTBool, 0, kRW, "Auto Logging:Print at Finish"),
    P(20099, kTPoint, 0xC3, kRW, "Front Panel Window:Origin"),
    P(20100, kTString, 0x3, kRW, "Front Panel Window:Title"),
    P(20101, kTVIRef, 0x20, 4, "Connector Pane"),
    P(20102, kTBool, 0, kRW, "Execution:Suspend On Call"),
    P(20103, kTRect, 0xC3, kRW, "Front Panel Window:Panel Bounds"),
    P(20104, kTExecState, 0xC0, kRO, "Execution:State"),
    P(20105, kTBool, 0, kRW, "Edit Mode On Open"),
    P(20106, kTExecSystem, 0, kRW, "Execution:Preferred Exec System"),
    P(20107, kTBool, 0xD0, kRO, "Modifications:User Changes"),
    P(20108, kTBool, 0x1, kRW, "Front Panel Window:Custom Title"),
    P(20109, kTVIType, 0xC0, kRO, "VI Type"),
    P(20110, kTBool, 0x19, kRW, "Execution:Shrink Data After Call"),
    P(20111, kTI32, 0xC0, kRO, "History:Revision Number"),
    P(20112, kTConPaneData, 0x10, kRO, "Connector Pane Data"),
    P(20113, kTMetrics, 0x10, kRO, "Metrics:Advanced"),
    P(20114, kTBool, 0x3F, kRW, "Block Diagram Window.Open"),
};
// Numbers run from 500, so the 68 rows end at 567. The data ids keep step with the positions:
// "Connector Pane" has id 20101, which is row 20101 - 20047 = 54 and so property 554. A row
// inserted in the middle would shift every later number.
static_assert(sizeof kVIProps / sizeof kVIProps[0] == 68);

// Parameter lists, the return value first.
constexpr QBParm I(int32 type) { return {type, kQBParmIn}; }
// An output: the method gives this value back. At position 0 it is the method's return value.
constexpr QBParm O(int32 type) { return {type, kQBParmOut}; }
// Fills position 0 of a method that returns nothing. The entry is still counted, so the first real
// argument is parameter 1 in each list, with or without a return value.
constexpr QBParm kNoReturn = {kTNone, kQBParmOut};

// Eight entries for seven arguments, because the count includes the return value's place.
constexpr QBParm kPrintToPrinter[] = {kNoReturn, I(kTString), I(kTPrintFormat), I(kTBool), I(kTBool),
                                      I(kTBool), I(kTBool), I(kTBool)};
constexpr QBParm kPrintToHTML[] = {kNoReturn, I(kTString), I(kTPath), I(kTBool), I(kTPrintFormat),
                                   I(kTImageFormat), I(kTI32), I(kTPath)};
constexpr QBParm kPrintToRTF[] = {kNoReturn, I(kTString), I(kTPath), I(kTBool), I(kTPrintFormat),
                                  I(kTI32), I(kTI32), I(kTPath), I(kTBool)};
constexpr QBParm kPrintToText[] = {kNoReturn, I(kTString), I(kTPath), I(kTBool), I(kTPrintFormat)};
constexpr QBParm kMassCompile[] = {kNoReturn, I(kTPath), I(kTPath), I(kTBool), I(kTU32), I(kTBool)};
// Outputs need not come last: here parameters 4 and 5 are outputs and 6 to 11 are inputs again.
// Code that walks a list has to read the direction of each entry.
constexpr QBParm kCompareVIs[] = {kNoReturn, I(kTVIRef), I(kTVIRef), I(kTBool),   O(kTBool), O(kTString),
                                  I(kTBool),   I(kTBool),   I(kTBool), I(kTBool), I(kTBool), I(kTBool)};
constexpr QBParm kCheckInOut[] = {kNoReturn, I(kTPath), I(kTBool), I(kTBool)};
// The return value is real here, so QBParmTdp gives the Boolean descriptor for parameter 0 where
// it gives null for the lists that start with kNoReturn.
constexpr QBParm kCheckOutStatus[] = {O(kTBool), I(kTPath)};
constexpr QBParm kCheckoutModDates[] = {kNoReturn, I(kTPath), O(kTU32), O(kTU32), O(kTU32)};
constexpr QBParm kHistorySince[] = {O(kTString), I(kTPath), I(kTU32)};
constexpr QBParm kReadLinkerInfo[] = {O(kTLinkerInfo), I(kTPaths), I(kTBool)};
constexpr QBParm kConvertFunctionPanel[] = {O(kTPath), I(kTPath), I(kTPath), I(kTPath), I(kTU32), I(kTU32)};
// A method without arguments still has a list of one entry, so its paramCount is 1, not 0.
// Application and VI methods share this list.
constexpr QBParm kNothing[] = {kNoReturn};
constexpr QBParm kWriteLinkerInfo[] = {kNoReturn, I(kTPaths), I(kTPaths), I(kTStrings)};
constexpr QBParm kBuildApplication[] = {kNoReturn, I(kTPath), I(kTPath), I(kTString), I(kTU32)};
constexpr QBParm kBuildDistribution[] = {kNoReturn, I(kTPaths), I(kTI32s)};
constexpr QBParm kConvertTypeAndData[] = {kNoReturn, I(kTBool), I(kTI16s), I(kTString), O(kTI16s), O(kTString)};

// Fills three fields of a method row at once: paramCount, word4 (0) and params.
// PARAMS(kPrintToText) becomes 5, 0, kPrintToText. The argument must be the array itself, since
// for a pointer the sizeof division would give a wrong count.
#define PARAMS(list) int32(sizeof list / sizeof list[0]), 0, list
// Keeps the place of selector 2004. Its paramCount of 0 makes QBParmTdp refuse every parameter
// index before it would read the null params.
constexpr QBMethRow kEmptyMeth = {-1, 0, 0, 0, nullptr, nullptr};

// Application methods 2000-2018.
constexpr QBMethRow kAppMeths[] = {
    {20047, 0x10, PARAMS(kPrintToPrinter), "Print Function To Printer"},
    {20048, 0x10, PARAMS(kPrintToHTML), "Print Function To HTML"},
    {20049, 0x10, PARAMS(kPrintToRTF), "Print Function To RTF"},
    {20050, 0x10, PARAMS(kPrintToText), "Print Function To Text"},
    kEmptyMeth,
    {20052, 0, PARAMS(kMassCompile), "Mass Compile"},
    {20053, 0x10, PARAMS(kCompareVIs), "Compare VIs"},
    {20054, 0x10, PARAMS(kCheckInOut), "Check In Out"},
    {20055, 0x10, PARAMS(kCheckOutStatus), "Check Out Status"},
    {20056, 0x10, PARAMS(kCheckoutModDates), "Checkout Mod Dates"},
    {20057, 0x10, PARAMS(kHistorySince), "History Since"},
    {20058, 0x10, PARAMS(kReadLinkerInfo), "Read Linker Info from File"},
    {20059, 0x18, PARAMS(kConvertFunctionPanel), "Convert Function Panel"},
    {20060, 0x18, PARAMS(kNothing), "Quit"},
    {20061, 0, PARAMS(kNothing), "Bring To Front"},
    {20062, 0x10, PARAMS(kWriteLinkerInfo), "Write Linker Info from File"},
    {20063, 0x10, PARAMS(kBuildApplication), "Build Application"},
    {20064, 0x10, PARAMS(kBuildDistribution), "Build Distribution"},
    {20065, 0x18, PARAMS(kConvertTypeAndData), "Convert Type and Data"},
};
// Selectors 2000 to 2018, the position added to 2000. The data ids are no unique key across the
// arrays: 20047 is both "Print Function To Printer" and the property "VI Name".
static_assert(sizeof kAppMeths / sizeof kAppMeths[0] == 19);

constexpr QBParm kExportStrings[] = {kNoReturn, I(kTPath), I(kTBool), I(kTPath), I(kTBool)};
constexpr QBParm kImportStrings[] = {kNoReturn, I(kTPath), I(kTBool), I(kTPath)};
constexpr QBParm kSaveInstrument[] = {kNoReturn, I(kTPath), I(kTBool), I(kTBool)};
// Shared by "Run VI" and "Print Panel To Printer", so a change here alters the parameters of both.
constexpr QBParm kOneBool[] = {kNoReturn, I(kTBool)};
// The four printing lists of the VI class equal the application's without the leading string, so
// parameter n here corresponds to parameter n + 1 there.
constexpr QBParm kVIToPrinter[] = {kNoReturn, I(kTPrintFormat), I(kTBool), I(kTBool), I(kTBool), I(kTBool), I(kTBool)};
constexpr QBParm kVIToHTML[] = {kNoReturn, I(kTPath), I(kTBool), I(kTPrintFormat), I(kTImageFormat), I(kTI32), I(kTPath)};
constexpr QBParm kVIToRTF[] = {kNoReturn, I(kTPath), I(kTBool), I(kTPrintFormat), I(kTI32), I(kTI32), I(kTPath), I(kTBool)};
constexpr QBParm kVIToText[] = {kNoReturn, I(kTPath), I(kTBool), I(kTPrintFormat)};
constexpr QBParm kSetControlValue[] = {kNoReturn, I(kTString), I(kTI16s), I(kTString)};
// The counterpart of kSetControlValue with the places changed: the I16 array is parameter 2 in
// both, but the string that is parameter 3 when setting is the return value when getting.
constexpr QBParm kGetControlValue[] = {O(kTString), I(kTString), O(kTI16s)};
constexpr QBParm kGetPanelImage[] = {kNoReturn, I(kTBool), I(kTI32), O(kTPixels), O(kTU32s), O(kTRect)};
constexpr QBParm kGetAllControlValues[] = {O(kTControlValues), I(kTBool)};
// Two entries and no input: the return value and one more output.
constexpr QBParm kGetLockState[] = {O(kTLockState), O(kTBool)};
constexpr QBParm kSetLockState[] = {kNoReturn, I(kTLockState), I(kTBool), I(kTString), I(kTBool)};

// An empty method row that still carries flags, so flags other than 0 do not prove that a selector
// has a method. The data id of -1 and the null name do.
constexpr QBMethRow EmptyVIMeth(int32 flags) { return {-1, flags, 0, 0, nullptr, nullptr}; }

// VI methods 1000-1022.
constexpr QBMethRow kVIMeths[] = {
    {20066, 0xC2, PARAMS(kExportStrings), "Export VI Strings"},
    {20067, 0xC2, PARAMS(kImportStrings), "Import VI Strings"},
    {20068, 0xC2, PARAMS(kSaveInstrument), "Save Instrument"},
    {20069, 0x2, PARAMS(kOneBool), "Run VI"},
    {20070, 0x2, PARAMS(kNothing), "Abort VI"},
    {20071, 0xC2, PARAMS(kVIToPrinter), "Print VI To Printer"},
    {20072, 0xC2, PARAMS(kVIToHTML), "Print VI To HTML"},
    {20073, 0xC2, PARAMS(kVIToRTF), "Print VI To RTF"},
    {20074, 0xC2, PARAMS(kVIToText), "Print VI To Text"},
    {20075, 0xC2, PARAMS(kSetControlValue), "Set Control Value"},
    {20076, 0xC2, PARAMS(kGetControlValue), "Get Control Value"},
    {20077, 0x82, PARAMS(kNothing), "Make Current Values Default"},
    {20078, 0x82, PARAMS(kNothing), "Reinitialize All To Default"},
    EmptyVIMeth(0xC2),
    EmptyVIMeth(0xC2),
    EmptyVIMeth(0x2),
    {20082, 0xC2, PARAMS(kGetPanelImage), "Get Panel Image"},
    EmptyVIMeth(0x2),
    {20084, 0xC2, PARAMS(kNothing), "Revert VI"},
    {20085, 0x2, PARAMS(kOneBool), "Print Panel To Printer"},
    {20086, 0xC2, PARAMS(kGetAllControlValues), "Get All Control Values"},
    {20087, 0xC0, PARAMS(kGetLockState), "Get Lock State"},
    {20088, 0xC0, PARAMS(kSetLockState), "Set Lock State"},
};
// Selectors 1000 to 1022. kVIMethodRunVI is 1003 because "Run VI" is the fourth row; a row
// inserted above it would make that constant mean another method.
static_assert(sizeof kVIMeths / sizeof kVIMeths[0] == 23);
#undef PARAMS

}  // namespace

// Indexed by class, so the order must follow kQBClassApp and kQBClassVI. The counts are plain
// numbers that bound every lookup, and one larger than its array would let a lookup read past the
// end. The extern declaration in classtable.h gives this const array its external linkage. Its
// contents are constant expressions, so it is filled before any start-up code runs.
const QBClassRow gQBObjs[gNumQBObjs] = {
    {91, 46, 0, kAppProps, 19, 2000, kAppMeths},
    {114, 68, 500, kVIProps, 23, 1000, kVIMeths},
};

// The class picks the number range: for the VI class, 554 gives row 54, "Connector Pane", while 45
// gives -455 and so null, although it is valid for the application.
extern "C" const QBPropRow *QBPropPtr(int32 cls, int32 number) {
    if (cls < 0 || cls >= gNumQBObjs) return nullptr;
    const QBClassRow &c = gQBObjs[cls];
    // Subtracting in 64 bits keeps a number near the lowest int32 from overflowing; the result is
    // then simply negative and refused.
    const int64 i = int64(number) - c.firstProp;
    return i >= 0 && i < c.propCount ? &c.props[i] : nullptr;
}

// Works as QBPropPtr does, on the method range: selector 2013 of the application is row 13,
// "Quit", and the same selector for the VI class is row 1013 of 23, so null.
extern "C" const QBMethRow *QBMethPtr(int32 cls, int32 selector) {
    if (cls < 0 || cls >= gNumQBObjs) return nullptr;
    const QBClassRow &c = gQBObjs[cls];
    const int64 i = int64(selector) - c.firstMeth;
    return i >= 0 && i < c.methCount ? &c.meths[i] : nullptr;
}

extern "C" ConstTDPtr QBPropTdp(int32 cls, int32 number) {
    const QBPropRow *row = QBPropPtr(cls, number);
    // The null test has to come first, since the others read the row. The upper bound keeps an
    // index beyond the end of gTDTable from being read.
    if (!row || row->typeIndex < 0 || row->typeIndex >= kTDTableCount) return nullptr;
    return gTDTable[row->typeIndex];
}

extern "C" ConstTDPtr QBParmTdp(int32 cls, int32 selector, int32 i) {
    const QBMethRow *row = QBMethPtr(cls, selector);
    // An index equal to paramCount is already outside. For "Run VI", with two entries, i = 1 gives
    // the Boolean's descriptor and i = 2 gives null.
    if (!row || i < 0 || i >= row->paramCount) return nullptr;
    const int32 type = row->params[i].typeIndex;
    // Stricter than the property lookup, as 0 is refused too. Null therefore has several meanings,
    // and a caller that must tell a missing return value from a bad selector or index has to ask
    // QBMethPtr for the row.
    if (type <= 0 || type >= kTDTableCount) return nullptr;
    return gTDTable[type];
}
