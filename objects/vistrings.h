// The reader of VI-strings files: a tagged text that carries a VI's title,
// description, help, run-time menu and the texts of its panel objects. This
// file holds the bounded cursor over the file's bytes with its line count,
// the tag and attribute vocabulary, the reading of tags, texts, quoted and
// numeric values, paths and fonts, the import status and the location of a
// VI's section. The import (shell/visimport.h) and the panel objects'
// handlers that read their own elements (objects/vishandlers.h) use it.
#pragma once

#include <cstdint>
#include <string>

#include "objects/editsel.h"
#include "platform/manager.h"
#include "platform/qbpath.h"
#include "windows/fontmgr.h"

// ---- Tokens ----

// The tag names, in the order of gTokens.
enum VISToken : int32 {
    kVISTokVI = 0,
    kVISTokDesc = 1,
    kVISTokContent = 2,
    kVISTokTitle = 3,
    kVISTokSText = 4,
    kVISTokLabel = 5,
    kVISTokFont = 6,
    kVISTokMLabel = 7,
    kVISTokString = 8,
    kVISTokStrings = 9,
    kVISTokPart = 10,
    kVISTokParts = 11,
    kVISTokControl = 12,
    kVISTokGrouper = 13,
    kVISTokLBLabel = 14,
    kVISTokDefault = 15,
    kVISTokPriv = 16,
    kVISTokItems = 17,
    kVISTokPlots = 18,
    kVISTokCursors = 19,
    kVISTokRowHeader = 20,
    kVISTokColHeader = 21,
    kVISTokCellFonts = 22,
    kVISTokSameAsLabel = 23,
    kVISTokNoTitle = 24,
    kVISTokCR = 25,
    kVISTokCRLF = 26,
    kVISTokLF = 27,
    kVISTokCluster = 28,
    kVISTokArray = 29,
    kVISTokNonString = 30,
    kVISTokPath = 31,
    kVISTokSep = 32,
    kVISTokHelpPath = 33,
    kVISTokHelpTag = 34,
    kVISTokRtmPath = 35,
    kVISTokenCount = 36,
};

// ---- Errors, warnings and replies ----

// The error and warning types of an import. kVISWarnUnknownAttr and
// kVISWarnVersion are warnings; every other type is an error.
enum VISErrType : int32 {
    kVISErrNone = -1,
    kVISOK = 0,                 // what the reading routines answer on success
    kVISErrUnknownTag = 1,      // a tag name not in gTokens
    kVISErrUnexpectedTag = 2,   // another tag, or a start tag where an end tag is due, or the reverse
    kVISErrSyntax = 3,          // "<" missing, lone ">" or '"', tag not closed, bad text
    kVISErrEOF = 4,             // the end of the text inside an element
    kVISWarnUnknownAttr = 5,
    kVISErrBadValue = 6,        // "=" missing, non-digit, unknown "type", "predef" or style letter
    kVISErrPartID = 7,
    kVISErrPartOrder = 8,
    kVISErrClassID = 9,
    kVISWarnVersion = 10,
    kVISErrNoSection = 12,
    kVISErrMemory = 13,         // out of memory, or a value could not be stored
    kVISErrDefData = 14,        // default data do not match the control's type
    kVISErrCellFont = 16,
    kVISErrLabelName = 17,
    kVISErrItemCount = 18,
    kVISErrPathComp = 19,
};

// The replies of the handlers and of the edit-selection methods for the
// import message, kEditReadStrings (objects/actionrec.h names the same
// bits); for kEditWriteStrings every handler answers 0.
constexpr int32 kVISReplyResized = 0xC0;     // text and size changed; part named in the state
constexpr int32 kVISReplyMemFull = 0x10;
constexpr int32 kVISReplyError = 0x10000000; // an error is in the status: stop
constexpr int32 kVISReplyStop = kVISReplyError | kVISReplyMemFull;

// The most warnings the status keeps (more are counted).
constexpr int32 kVISMaxWarnings = 5;

// One recorded warning.
struct VISWarning {
    int32 type;
    int32 object;    // panel heap offset of the object, 0 for the VI level
    int32 position;  // byte offset in the file
    int32 line;
};

// The status of one import, on the caller's stack.
struct VISStatus {
    int32 errType;       // kVISErrNone, else the last error recorded
    int32 errObject;     // heap offset of the object, 0 for the VI level
    int32 errPosition;   // byte offset where the failing element was expected
    int32 errLine;
    int32 lastWarning;   // index of the last warning: -1 none; counts beyond the stored ones
    VISWarning warnings[kVISMaxWarnings];
    int32 version;       // "QBversion" of the section, -1 when absent
    int32 revision;      // "revision" of the section, -1 when absent
    int32 curLine;       // the line the reader has reached, from 1
};

// The state passed with the import message to every edit-selection method.
// The reader keeps position and the status's current line in step: move
// the position only through the routines below (or VISSetPos).
struct VISParseState {
    int32 flags;          // 0 for an import
    int32 partID;         // the part that last changed its size (with kVISReplyResized)
    int32 partOrder;
    LStrHandle text;      // the whole file
    int32 position;       // where the next element is read
    int32 syntaxVersion;
    VISStatus *status;
};

extern "C" {
// Sets the status to "nothing recorded": no error, no warning, version and
// revision -1, line 1.
void VISInitStatus(VISStatus *status);
// Records type for object at position: a warning (5 or 10) goes to the next
// warning entry (counted, stored while there is room), anything else fills
// the error fields. The line recorded is the status's current line.
void VISNoteError(VISStatus *status, int32 type, int32 object, int32 position);
}

// Moves the state to position (clamped to the text), with the current line
// counted to match, and records the error there for object.
// Returns: kVISReplyError.
int32 VISFail(VISParseState *state, int32 type, int32 object, int32 position);

// ---- The cursor ----

// The bytes of the text and their number (0 for a null text). The pointer
// is valid until the text's handle is resized.
const uint8 *VISData(const VISParseState *state);
int32 VISSize(const VISParseState *state);
// Moves the position (clamped to 0 .. size), adjusting the current line by
// the line feeds passed over in either direction.
void VISSetPos(VISParseState *state, int32 position);
// Skips blanks, tabs, CR and LF.
void VISSkipSpace(VISParseState *state);

// ---- Attribute tables ----

// How an attribute's value is written.
enum VISValueForm : int32 {
    kVISValDecimal,     // digits, no sign, ended by a blank or ">"
    kVISValVersion,     // digits only, read as hexadecimal
    kVISValQuoted,      // '"' text '"' with the escapes and line-end tags of text
    kVISValQuotedRaw,   // '"' anything up to the next '"', no escapes (not checked)
    kVISValColor,       // 1 to 6 hexadecimal digits (an optional "0x" before them)
    kVISValStyle,       // letters between single quotes
    kVISValBare,        // a word up to a blank or ">"
};

struct VISAttrDef {
    const char *name;
    VISValueForm form;
};

struct VISAttrTable {
    const VISAttrDef *defs;
    int32 count;
};

// The names of the tags, indexed by VISToken.
extern const char *const gTokens[kVISTokenCount];
// The attributes of each tag that takes them, and the names of the quoted
// "type" values of "PATH" (kPath* types in order: absolute, relative,
// not-a-path, unc) and "RTM_PATH" (default, minimal, custom).
extern const VISAttrTable gVIAttrs, gFontAttrs, gPartAttrs, gDDOAttrs, gNoTitleAttrs, gArrClustAttrs,
    gPathAttrs, gRtmAttrs;
extern const char *const gPathAttrVals[4];
extern const char *const gRtmAttrVals[3];

// Attribute indices of each table.
enum : int32 { kVISAttrVIVersion = 0, kVISAttrVIRevision = 1, kVISAttrVIName = 2, kVISAttrVISyntax = 3 };
enum : int32 { kVISAttrFontColor = 0, kVISAttrFontSize = 1, kVISAttrFontName = 2, kVISAttrFontStyle = 3,
               kVISAttrFontPredef = 4 };
enum : int32 { kVISAttrPartID = 0, kVISAttrPartOrder = 1, kVISAttrPartType = 2 };
enum : int32 { kVISAttrDDOID = 0, kVISAttrDDOType = 1, kVISAttrDDOName = 2 };
enum : int32 { kVISAttrNElems = 0 };
enum : int32 { kVISAttrType = 0 };   // of "PATH" and "RTM_PATH"

// The most attributes a table has.
constexpr int32 kVISMaxAttrs = 5;

// One attribute as read: present, its number (decimal, version, colour,
// style bits) and its text (quoted or bare values). A style value also sets
// weight (kFontWeightBold for B, else 0).
struct VISAttr {
    bool present = false;
    int32 number = 0;
    int32 weight = 0;
    std::string text;
};

// ---- Tags ----

// What VISPeekTag finds.
struct VISTagPeek {
    int32 token;     // VISToken, -1 when the next thing is no tag
    bool end;        // an end tag
    int32 start;     // offset of its "<"
};

// Looks at the next tag without moving: after blanks and line ends when
// skipSpace, else right at the position. A doubled "<" is text, not a tag.
// Returns: kVISOK with *peek filled (token -1 when no "<" comes next);
// kVISErrUnknownTag; kVISErrEOF at the end of the text.
int32 VISPeekTag(const VISParseState *state, bool skipSpace, VISTagPeek *peek);

// Reads one tag of token without attributes, after blanks and line ends:
// a start tag (start true) or an end tag, ">" right after the name.
// Returns: kVISOK with the position after ">"; kVISErrEOF; kVISErrSyntax
// ("<" missing, ">" not right after the name); kVISErrUnknownTag;
// kVISErrUnexpectedTag (another tag, or the wrong kind).
int32 VISExpectTag(VISParseState *state, int32 token, bool start);

// Reads a start tag of token with the attributes of table into vals (an
// array of table.count, reset first), after blanks and line ends. An
// attribute not in the table is skipped as a bare word and recorded as
// warning kVISWarnUnknownAttr for object at its position; attributes may
// come in any order or not at all.
// Returns: as VISExpectTag, and kVISErrBadValue for a value not of its
// form (or an attribute without "=").
int32 VISReadStartTag(VISParseState *state, int32 token, const VISAttrTable &table, VISAttr *vals,
                      int32 object);

// The index of text in names (exact), -1 when absent.
int32 VISLookupName(const char *const *names, int32 count, const std::string &text);

// ---- Texts ----

// Reads text from the position up to the next tag that is not a line-end
// tag: doubled "<", ">" and '"' give one such character, the tags "CR",
// "LF", "CRLF" give CR, LF, CR LF, raw CR and LF of the file are dropped.
// The position stops at the "<" of the tag that ends the text.
// Returns: kVISOK; kVISErrSyntax (a lone ">" or '"', a line-end tag not
// closed); kVISErrUnknownTag; kVISErrEOF when the text reaches the end.
int32 VISReadText(VISParseState *state, std::string *out);

// Reads a whole text element of token: the start tag (blanks and line ends
// before it skipped), its text and its end tag.
// Returns: as VISExpectTag and VISReadText.
int32 VISReadTextElement(VISParseState *state, int32 token, std::string *out);

// ---- Paths ----

// Reads a "PATH" element into a new path in *out: its "type" (absolute when
// absent), the components as texts separated by "SEP" tags (one may follow
// the last), the end tag. No component gives an empty path of the type.
// Returns: kVISOK; the errors of the tags and texts; kVISErrBadValue for
// an unknown type; kVISErrPathComp when a component cannot be added (too
// long, empty in an absolute path, any in not-a-path); kVISErrMemory.
// *out is null on every error (nothing left allocated).
int32 VISReadPath(VISParseState *state, FPath *out, int32 object);

// Reads an optional path element: when the next tag is "PATH", as
// VISReadPath; otherwise *out is null and nothing is read.
int32 VISReadOptionalPath(VISParseState *state, FPath *out, int32 object);

// ---- Cell entries ----

// Reads a cell entry "[row column]" right at the position (no blanks or
// line ends before the "["): two signed decimals separated by blanks.
// Returns: kVISOK; kVISErrSyntax when "[" or "]" is missing; kVISErrBadValue
// for a number that is missing or out of range; kVISErrEOF.
int32 VISReadCellEntry(VISParseState *state, int32 *row, int32 *column);

// ---- Fonts ----

// A font as the "FONT" tags build it up: each tag changes only what it
// names.
struct VISFont {
    uint8 name[256];   // Pascal string
    int32 size;
    int32 style;       // kFontStyle* text bits
    int32 weight;
    int32 color;       // 0xRRGGBB
};

// The application font (its name, size, style and weight) in colour 0.
void VISFontInitApp(VISFont *font);
// Reads a "FONT" tag into font. "name" must be a family the display offers
// (TGetFontList), else the application font's name is taken; "predef"
// ("APPFONT", "SYSFONT", "DLGFONT") takes name, size, style and weight of
// that standard font; "style" sets style and weight from its letters alone.
// Unknown attributes are warnings for object.
// Returns: as VISReadStartTag; kVISErrBadValue for an unknown "predef".
// On an error font is unchanged.
int32 VISReadFontTag(VISParseState *state, VISFont *font, int32 object);
// Reads a "FONT" tag when the next tag (after blanks and line ends) is
// one; *read says whether it was there.
int32 VISReadOptionalFontTag(VISParseState *state, VISFont *font, int32 object, bool *read);
// A font number for font (one reference; VISDisposeFont releases it).
FontId VISNewFont(const VISFont *font);
// Releases one reference of a font number as VISNewFont or TGetFont give
// it: the application font (number 0) as any other, nothing for an invalid
// number (a request that failed).
void VISDisposeFont(FontId font);

// ---- Sections ----

// Finds the first section whose "VI" tag has "name" equal to viName (exact)
// from the start of the text, skipping sections whose header cannot be
// read up to the "VI" end tag after them. Records nothing.
// Returns: kVISOK with the position at the section's "<"; kVISErrNoSection
// when there is none (the position then at the end).
int32 VISFindSection(VISParseState *state, const std::string &viName);
