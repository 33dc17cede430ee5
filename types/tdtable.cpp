// The 133 built-in type descriptors, written in the compact notation of
// types/tdtable.h and turned into big-endian bytes at compile time, so that
// the table lies in read-only data. Entries 0-14 are the numeric types; the
// others are the types the run-time system itself needs (the error cluster,
// file-dialog and file modes, properties of VIs and panel objects, graph data).
#include "types/tdtable.h"

namespace {
// The macro runs the builder twice: once without a buffer to learn the size, then into an array of
// exactly that size, so text outside the notation stops the build. Every descriptor opens with a
// size word that counts itself and then a code word, so void, which has no content, is the four
// bytes 00 04 00 00. Each constant has a type of its own, TDImage<N>, which is why the table at
// the end holds pointers to the bytes and not the images.
constexpr auto kTD0 = QB_TD_NOTATION("void");
constexpr auto kTD1 = QB_TD_NOTATION("i8");
constexpr auto kTD2 = QB_TD_NOTATION("i16");
constexpr auto kTD3 = QB_TD_NOTATION("i32");
constexpr auto kTD4 = QB_TD_NOTATION("i64");
constexpr auto kTD5 = QB_TD_NOTATION("u8");
constexpr auto kTD6 = QB_TD_NOTATION("u16");
constexpr auto kTD7 = QB_TD_NOTATION("u32");
constexpr auto kTD8 = QB_TD_NOTATION("u64");
constexpr auto kTD9 = QB_TD_NOTATION("sgl");
constexpr auto kTD10 = QB_TD_NOTATION("dbl");
constexpr auto kTD11 = QB_TD_NOTATION("ext");
constexpr auto kTD12 = QB_TD_NOTATION("csg");
constexpr auto kTD13 = QB_TD_NOTATION("cdb");
constexpr auto kTD14 = QB_TD_NOTATION("cxt");
// A string without a size code gets -1, so the four-byte header is followed by FF FF FF FF, eight
// bytes in all.
constexpr auto kTD15 = QB_TD_NOTATION("string");
constexpr auto kTD16 = QB_TD_NOTATION("bool");
constexpr auto kTD17 = QB_TD_NOTATION("handle(0)");
// An empty cluster still carries its element count: header plus a zero word, six bytes.
constexpr auto kTD18 = QB_TD_NOTATION("{}");
// An array stores a dimension count, one int32 per dimension (-1 for a variable one) and then the
// element's whole descriptor: 4 + 2 + 4 + 4 = 14 bytes here. A second dimension, as in [,]void,
// adds four more.
constexpr auto kTD19 = QB_TD_NOTATION("[]void");
constexpr auto kTD20 = QB_TD_NOTATION("{void}");
constexpr auto kTD21 = QB_TD_NOTATION("[]bool");
constexpr auto kTD22 = QB_TD_NOTATION("[]{dblx2}");
constexpr auto kTD23 = QB_TD_NOTATION("[,]void");
// The asterisk gives each element an empty label: the 0x4000 flag is set in the code word and two
// zero bytes follow, a length and its padding. A labelled i32 thus takes 6 bytes instead of 4, and
// the cluster takes 6 + 9 * 6 = 60. Dropping the asterisks would change the bytes although the
// element types stay the same.
constexpr auto kTD24 = QB_TD_NOTATION("{i32*x9}");
constexpr auto kTD25 = QB_TD_NOTATION("[]string");
constexpr auto kTD26 = QB_TD_NOTATION("[]ext");
constexpr auto kTD27 = QB_TD_NOTATION("[,]dbl");
constexpr auto kTD28 = QB_TD_NOTATION("[]u8");
constexpr auto kTD29 = QB_TD_NOTATION("union{{u16}}");
constexpr auto kTD30 = QB_TD_NOTATION("{i32, u32, []{u32x2, string}}");
constexpr auto kTD31 = QB_TD_NOTATION("path");
constexpr auto kTD32 = QB_TD_NOTATION("[]{void}");
// The number in parentheses replaces the code of the string type and is not a length; the size
// code that follows is still -1.
constexpr auto kTD33 = QB_TD_NOTATION("string(0x33)");
// The repeat belongs to the whole element, not to the ext inside the array: the cluster holds two
// arrays of ext, 6 + 2 * 14 = 34 bytes.
constexpr auto kTD34 = QB_TD_NOTATION("{[]extx2}");
constexpr auto kTD35 = QB_TD_NOTATION("refnum(2)");
constexpr auto kTD36 = QB_TD_NOTATION("[,]u8");
constexpr auto kTD37 = QB_TD_NOTATION("refnum(3)");
// The count word is 5, since the repeat writes out three separate i32 descriptors before the array
// and the block.
constexpr auto kTD38 = QB_TD_NOTATION("{i32x3, []i32, block(32)}");
constexpr auto kTD39 = QB_TD_NOTATION("refnum(0)");
// With no flag words the pane has no terminal types either: header, a zero count and the pane
// number make eight bytes. Once flag words are given, the builder demands a braced list with
// exactly as many types.
constexpr auto kTD40 = QB_TD_NOTATION("connpane(0)");
constexpr auto kTD41 = QB_TD_NOTATION("{[]{i32, i16x6, string, i32, []i16x6, u32x2, i16x2}, i32x2, {boolx4}, []{u32x4, string, dblx3, u32, i16x2, u32x2, i16x4, boolx3}, i32x2, dblx4}");
constexpr auto kTD42 = QB_TD_NOTATION("[]i32");
constexpr auto kTD43 = QB_TD_NOTATION("[]{[]{extx2}}");
constexpr auto kTD44 = QB_TD_NOTATION("[]i16");
constexpr auto kTD45 = QB_TD_NOTATION("[]{dbl, u32}");
constexpr auto kTD46 = QB_TD_NOTATION("[,]string");
constexpr auto kTD47 = QB_TD_NOTATION("{i32x8, u32, []stringx2, i32x2, []{i32x2, u32, i32x7}, string}");
// Built-in 116 has the same notation and so the same bytes. A comparison by content cannot tell
// the two apart; their indices and addresses can.
constexpr auto kTD48 = QB_TD_NOTATION("{bool*, u8*, bool*x2, {u32*x2}*x2, string*, bool*}");
// In []string* the label goes to the array and not to the string, because the builder reads an
// array's element without looking for a label. A labelled element needs parentheses, as in
// [](string*).
constexpr auto kTD49 = QB_TD_NOTATION("{{u32*x2}*, []string*, []{u32x2}*}");
constexpr auto kTD50 = QB_TD_NOTATION("{{u32*x2}*, u32*, {u32*x2}*, u32*, bool*, {u32*x2}*}");
constexpr auto kTD51 = QB_TD_NOTATION("{{u32*x2}*, u32*, {u32*x2}*x2}");
constexpr auto kTD52 = QB_TD_NOTATION("{u32*, {u8*x2}*, {u32*x2}*}");
constexpr auto kTD53 = QB_TD_NOTATION("{{u32*x2}*, {u8*x2}*, {u32*x2}*x2, []string*, []i32*}");
constexpr auto kTD54 = QB_TD_NOTATION("{{u32*x2}*, i32*, {u32*x2}*, {u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*}");
// Built-in 65 is this cluster without its last two elements, so its count word is 12 where this
// one has 14. A change to the common part has to be made in both if they are to stay alike.
constexpr auto kTD55 = QB_TD_NOTATION("{{u32*x2}*, bool*x4, {u32*x2}*x2, {u8*, {dbl*x2}*, u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*x2, {bool*, u32*x2, []{dbl, u32}*, u8*, {dbl*x2}*, u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*, bool*, []u32*, u8*, [,]u32*}");
constexpr auto kTD56 = QB_TD_NOTATION("{u32*x2, bool*, []u32*x3}");
constexpr auto kTD57 = QB_TD_NOTATION("{{u32*x2}*, bool*x5, {u32*x2}*x2, {u8*, {dbl*x2}*, u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*x2, u32*, string*, {u32*, u8*x3, u32*, u8*x2, i16*}*, u8*}");
constexpr auto kTD58 = QB_TD_NOTATION("{{u32*x2}*, bool*x4, {u32*x2}*x2, {u8*, {dbl*x2}*, u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*x2, u32*, string*, {u32*, u8*x3, u32*, u8*x2, i16*}*}");
constexpr auto kTD59 = QB_TD_NOTATION("{u32*, u16*}");
constexpr auto kTD60 = QB_TD_NOTATION("{[]u32, [,]u8, {u32x4}}");
constexpr auto kTD61 = QB_TD_NOTATION("refnum(4)");
// A refnum of kind 1 must name an inner type, and void fills that place when there is none to
// describe: 6 + 4 = 10 bytes.
constexpr auto kTD62 = QB_TD_NOTATION("refnum(1, void)");
constexpr auto kTD63 = QB_TD_NOTATION("{{u32*x2}*, {u8*x2}*, {u32*x2}*, bool*x2, {bool*, u32*x2, []{dbl, u32}*, u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*}");
// The second and third elements list the same member types, but the members of the first list are
// labelled and those of the array's cluster are not. The labelled cluster takes 86 bytes and the
// plain one 60, so neither can stand in for the other in a byte comparison.
constexpr auto kTD64 = QB_TD_NOTATION("{u32*, {string*, u32*, u8*x2, bool*x2, u32*x2, i32*, {dbl*x2}*}*, []{string, u32, u8x2, boolx2, u32x2, i32, {dblx2}}*, []u32*}");
constexpr auto kTD65 = QB_TD_NOTATION("{{u32*x2}*, bool*x4, {u32*x2}*x2, {u8*, {dbl*x2}*, u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*x2, {bool*, u32*x2, []{dbl, u32}*, u8*, {dbl*x2}*, u8*, {u8*x2}*, {dbl*x3}*, bool*, u8*, bool*}*, bool*, []u32*}");
constexpr auto kTD66 = QB_TD_NOTATION("refnum(1, {{u32, u16}, {}})");
constexpr auto kTD67 = QB_TD_NOTATION("{i32*, u32*}");
// {i32x2}* labels just the cluster (16 bytes), while {u32*x2}* at the end labels its two members
// as well (20 bytes).
constexpr auto kTD68 = QB_TD_NOTATION("{u32*x2, bool*x5, u32*, {i32x2}*, {u32x2}*, {i32x2}*x2, []string*x2, {i32x2}*, u32*x2, {u32*x2}*}");
constexpr auto kTD69 = QB_TD_NOTATION("[]dbl");
// Unit terms add 0x10 to the type's code, so ext changes from 0x0B to 0x1B, followed by a term
// count and a pair of int16 words, base and exponent, for each term. Three terms give 4 + 2 + 3 *
// 4 = 18 bytes. The terms are stored in the order written, so reordering them changes the
// descriptor.
constexpr auto kTD70 = QB_TD_NOTATION("ext unit 2^-1 3^2 4^1");
constexpr auto kTD71 = QB_TD_NOTATION("ext unit 2^1 5^1");
constexpr auto kTD72 = QB_TD_NOTATION("ext unit 2^-1 3^1");
constexpr auto kTD73 = QB_TD_NOTATION("ext unit 2^-2 3^3 4^-1");
constexpr auto kTD74 = QB_TD_NOTATION("ext unit 7^-1");
constexpr auto kTD75 = QB_TD_NOTATION("ext unit 3^-1");
constexpr auto kTD76 = QB_TD_NOTATION("ext unit 2^-2 3^2 4^1 6^-1 7^-1");
// The elements of this cluster carry flag 0x8000 as well as their empty labels.
constexpr auto kTD77 = QB_TD_NOTATION("{flag(0x8000) {u32*x2}*, flag(0x8000) u8*, flag(0x8000) {{i32*x2}*, {bool*x4}*}*}");
constexpr auto kTD78 = QB_TD_NOTATION("{u16, i16, []{u32x2, string}}");
constexpr auto kTD79 = QB_TD_NOTATION("{i32*, u32*, i32*x2, bool*x2, i32*x2, []string*, []i32*x2}");
// Label texts are part of the bytes, each a length byte and the text, padded to an even total so
// that the next descriptor starts at an even offset. "status" takes 1 + 6 + 1 = 8 bytes; the whole
// cluster comes to 54, including 10 for its own label.
constexpr auto kTD80 = QB_TD_NOTATION(R"td({bool "status", i32 "code", string "source"} "error IO")td");
// The raw string needs the td delimiter: the items contain a closing parenthesis directly before a
// quote, which would end a plain R"(...)" literal. The items are stored without numbers, so only
// their order tells them apart by position, and a new item in the middle moves the later ones.
constexpr auto kTD81 = QB_TD_NOTATION(R"td(enum16("existing file", "new file", "new or existing file", "existing dir", "new dir", "new or existing dir", "existing file (use VPKs)", "new file (use VPKs)", "new or existing file (use VPKs)") "select mode")td");
constexpr auto kTD82 = QB_TD_NOTATION(R"td(enum16("read/write", "read-only", "write-only", "write-only (truncate)") "open mode")td");
constexpr auto kTD83 = QB_TD_NOTATION(R"td(enum16("deny read/write", "deny write-only", "deny none") "deny mode")td");
constexpr auto kTD84 = QB_TD_NOTATION(R"td(enum16("start", "end", "current") "pos mode")td");
// Enum items are packed without padding between them; a single zero byte follows the last one if
// their total is odd. Here 6 + 5 + 12 = 23, so one byte is added before the label.
constexpr auto kTD85 = QB_TD_NOTATION(R"td(enum16("short", "long", "abbreviated") "date mode")td");
constexpr auto kTD86 = QB_TD_NOTATION(R"td(enum8(""))td");
constexpr auto kTD87 = QB_TD_NOTATION(R"td(enum16(""))td");
constexpr auto kTD88 = QB_TD_NOTATION(R"td(enum32(""))td");
constexpr auto kTD89 = QB_TD_NOTATION("refnum(5)");
// The name is stored as a padded Pascal string after the kind word. "Instr" takes 1 + 5 = 6 bytes,
// already even, so the descriptor is 12 bytes long.
constexpr auto kTD90 = QB_TD_NOTATION(R"td(refnum(6, name "Instr"))td");
// Kind 8 has a second word, the sub-kind, which decides what follows: an int16 here, but a whole
// descriptor for sub-kind 2, as in built-in 114. That makes 10 bytes here and 12 there.
constexpr auto kTD91 = QB_TD_NOTATION("refnum(8, sub-kind 1, int16 0)");
constexpr auto kTD92 = QB_TD_NOTATION("{dblx9, i16x6, u32x2, []{dbl, u32}}");
constexpr auto kTD93 = QB_TD_NOTATION(R"td({i16 "Horizontal", i16 "Vertical"} "Point")td");
constexpr auto kTD94 = QB_TD_NOTATION(R"td(enum16("Contents", "Key", "Close") "Control Online Help")td");
constexpr auto kTD95 = QB_TD_NOTATION("[]u16");
constexpr auto kTD96 = QB_TD_NOTATION("[]u32");
constexpr auto kTD97 = QB_TD_NOTATION("{{u32*x2}*}");
constexpr auto kTD98 = QB_TD_NOTATION("string(0x37)");
constexpr auto kTD99 = QB_TD_NOTATION("{[]u32}");
constexpr auto kTD100 = QB_TD_NOTATION("variant(1)");
// A class name of one byte, 0x0F: it matches every refnum of its kind.
constexpr auto kTD101 = QB_TD_NOTATION(R"td(refnum(7, name "\x0F"))td");
constexpr auto kTD102 = QB_TD_NOTATION("[]sgl");
constexpr auto kTD103 = QB_TD_NOTATION("[,]sgl");
constexpr auto kTD104 = QB_TD_NOTATION("[]variant(1)");
constexpr auto kTD105 = QB_TD_NOTATION("[,]variant(1)");
constexpr auto kTD106 = QB_TD_NOTATION("{i32x2, []{i32x2, u8x2, i16}, []string, {i32x3}}");
constexpr auto kTD107 = QB_TD_NOTATION(R"td(enum16("Standard", "Buffered", "CRLF", "Immediate") "Mode")td");
constexpr auto kTD108 = QB_TD_NOTATION("[]refnum(5)");
constexpr auto kTD109 = QB_TD_NOTATION(R"td({i16 "left", i16 "top", i16 "right", i16 "bottom"} "Rectangle")td");
// Same bytes as built-in 97, at an index of its own.
constexpr auto kTD110 = QB_TD_NOTATION("{{u32*x2}*}");
constexpr auto kTD111 = QB_TD_NOTATION("refnum(9)");
constexpr auto kTD112 = QB_TD_NOTATION("{bool, string}");
constexpr auto kTD113 = QB_TD_NOTATION(R"td(enum32("No Reservation", "Reserved for Editing", "Reserved for Calling") "VIRef Reservation")td");
constexpr auto kTD114 = QB_TD_NOTATION("refnum(8, sub-kind 2, void)");
constexpr auto kTD115 = QB_TD_NOTATION(R"td(enum32("Bad", "Idle", "Run top level", "Running") "VI exec state")td");
constexpr auto kTD116 = QB_TD_NOTATION("{bool*, u8*, bool*x2, {u32*x2}*x2, string*, bool*}");
constexpr auto kTD117 = QB_TD_NOTATION(R"td(enum32("Custom", "Standard", "Using Panel", "Using SubVI", "Complete") "Print Format")td");
constexpr auto kTD118 = QB_TD_NOTATION(R"td(enum32("PNG", "JPEG", "GIF") "HTML Image Format")td");
constexpr auto kTD119 = QB_TD_NOTATION(R"td(enum32("invalid priority", "background priority", "normal priority", "above normal priority", "high priority", "time critical priority", "subroutine") "Priority")td");
// The label keeps its spelling: descriptors are compared byte for byte.
constexpr auto kTD120 = QB_TD_NOTATION(R"td(enum32("invalid execution system", "user interface", "standard", "instrument i/o", "data acquisition", "other 1", "other 2", "same as caller") "Prefferred Execution System")td");
constexpr auto kTD121 = QB_TD_NOTATION("[]path");
// Neither the cluster nor its enum has a label. A text after the closing brace would label the
// array, not the cluster.
constexpr auto kTD122 = QB_TD_NOTATION(R"td([]{path, enum32("Instrument", "Control", "CIN", "External subroutine", "Shared library", "Run-time menu", "Help file", "Palette menu"), []u32})td");
constexpr auto kTD123 = QB_TD_NOTATION(R"td(enum32("invalid app kind", "Development System", "Run-Time System", "Standard Edition", "Extended Edition") "ApplicationKind")td");
constexpr auto kTD124 = QB_TD_NOTATION(R"td(enum32("invalid OS target", "Mac OS", "Windows 3.1", "Windows 95/NT", "Solaris 1", "Solaris 2", "HP-UX", "PowerMAX", "Linux", "Irix", "Rhapsody", "BeOS", "AIX", "OSF1") "ApplicationOSTarget")td");
constexpr auto kTD125 = QB_TD_NOTATION(R"td(enum32("invalid CPU target", "Motorola 68K", "PowerPC", "Intel x86", "SPARC", "PA-RISC", "MIPS", "Alpha") "ApplicationCPUTarget")td");
// The inner cluster has the same four members as built-in 109 but is labelled "bounds" instead of
// "Rectangle", so the two differ byte for byte.
constexpr auto kTD126 = QB_TD_NOTATION(R"td([]{{i16 "left", i16 "top", i16 "right", i16 "bottom"} "bounds", i16 "depth"})td");
constexpr auto kTD127 = QB_TD_NOTATION(R"td(refnum(10, name "IVI"))td");
constexpr auto kTD128 = QB_TD_NOTATION(R"td(enum32("invalid VI type", "Standard VI", "Control VI", "Global VI") "VI Type")td");
constexpr auto kTD129 = QB_TD_NOTATION(R"td(enum32("invalid lock state", "Not Locked", "Locked (No Password)", "Password-protected") "VI Lock State")td");
// In the raw string the \0 reaches the builder as two characters and becomes a real zero byte in
// the label, whose length is then 9. In an ordinary literal the compiler would turn it into a zero
// that ends the notation text early, and the build would fail.
constexpr auto kTD130 = QB_TD_NOTATION(R"td({i16 "resID", i16 "permutation", []{u16 "flags", []i16 "typedesc\0", string "name"}} "ConPaneData")td");
constexpr auto kTD131 = QB_TD_NOTATION(R"td([]{string "name", []i16 "type desc", string "flat data"})td");
constexpr auto kTD132 = QB_TD_NOTATION(R"td({u32 "# nodes", u32 "# signals", u32 "# structures", u32 "# diagrams", u32 "diag depth", u32 "# controls", u32 "# indicators", u32 "# inputs", u32 "# outputs", u32 "# global reads", u32 "# global writes", u32 "# local reads", u32 "# local writes", u32 "# attr reads", u32 "# attr writes", u32 "# cins", u32 "# dlls", u32 "diagram width", u32 "diagram height"} "Metrics")td");

}  // namespace

// Position is the only link between an index and its descriptor, so entry i must be kTDi. The
// fixed bound rejects surplus entries but not missing ones: leaving one out compiles, shifts all
// later built-ins down and fills the end with another null. A new descriptor needs its constant,
// its entry before the final null and a higher kTDTableCount.
extern "C" const ConstTDPtr gTDTable[kTDTableCount + 1] = {
    kTD0.bytes, kTD1.bytes, kTD2.bytes, kTD3.bytes, kTD4.bytes, kTD5.bytes,
    kTD6.bytes, kTD7.bytes, kTD8.bytes, kTD9.bytes, kTD10.bytes, kTD11.bytes,
    kTD12.bytes, kTD13.bytes, kTD14.bytes, kTD15.bytes, kTD16.bytes, kTD17.bytes,
    kTD18.bytes, kTD19.bytes, kTD20.bytes, kTD21.bytes, kTD22.bytes, kTD23.bytes,
    kTD24.bytes, kTD25.bytes, kTD26.bytes, kTD27.bytes, kTD28.bytes, kTD29.bytes,
    kTD30.bytes, kTD31.bytes, kTD32.bytes, kTD33.bytes, kTD34.bytes, kTD35.bytes,
    kTD36.bytes, kTD37.bytes, kTD38.bytes, kTD39.bytes, kTD40.bytes, kTD41.bytes,
    kTD42.bytes, kTD43.bytes, kTD44.bytes, kTD45.bytes, kTD46.bytes, kTD47.bytes,
    kTD48.bytes, kTD49.bytes, kTD50.bytes, kTD51.bytes, kTD52.bytes, kTD53.bytes,
    kTD54.bytes, kTD55.bytes, kTD56.bytes, kTD57.bytes, kTD58.bytes, kTD59.bytes,
    kTD60.bytes, kTD61.bytes, kTD62.bytes, kTD63.bytes, kTD64.bytes, kTD65.bytes,
    kTD66.bytes, kTD67.bytes, kTD68.bytes, kTD69.bytes, kTD70.bytes, kTD71.bytes,
    kTD72.bytes, kTD73.bytes, kTD74.bytes, kTD75.bytes, kTD76.bytes, kTD77.bytes,
    kTD78.bytes, kTD79.bytes, kTD80.bytes, kTD81.bytes, kTD82.bytes, kTD83.bytes,
    kTD84.bytes, kTD85.bytes, kTD86.bytes, kTD87.bytes, kTD88.bytes, kTD89.bytes,
    kTD90.bytes, kTD91.bytes, kTD92.bytes, kTD93.bytes, kTD94.bytes, kTD95.bytes,
    kTD96.bytes, kTD97.bytes, kTD98.bytes, kTD99.bytes, kTD100.bytes, kTD101.bytes,
    kTD102.bytes, kTD103.bytes, kTD104.bytes, kTD105.bytes, kTD106.bytes, kTD107.bytes,
    kTD108.bytes, kTD109.bytes, kTD110.bytes, kTD111.bytes, kTD112.bytes, kTD113.bytes,
    kTD114.bytes, kTD115.bytes, kTD116.bytes, kTD117.bytes, kTD118.bytes, kTD119.bytes,
    kTD120.bytes, kTD121.bytes, kTD122.bytes, kTD123.bytes, kTD124.bytes, kTD125.bytes,
    kTD126.bytes, kTD127.bytes, kTD128.bytes, kTD129.bytes, kTD130.bytes, kTD131.bytes,
    kTD132.bytes,
    nullptr,
};
