// The reader of VI-strings files: cursor, tags, attributes, texts, paths,
// fonts and section lookup over the file's bytes. Every read is bounded by
// the text's length; nothing relies on a terminator.
#include "objects/vistrings.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "windows/fontlist.h"

// The position in this array is the token number, so the order must match the kVISTok constants.
// CR, CRLF and LF must also stay next to each other, because kLineEnds is indexed by the distance
// from kVISTokCR. An entry left out would leave a null pointer at the end, which strlen in TokenOf
// would read.
const char *const gTokens[kVISTokenCount] = {
    "VI",       "DESC",      "CONTENT",    "TITLE",      "STEXT",         "LABEL",    "FONT",
    "MLABEL",   "STRING",    "STRINGS",    "PART",       "PARTS",         "CONTROL",  "GROUPER",
    "LBLABEL",  "DEFAULT",   "PRIV",       "ITEMS",      "PLOTS",         "CURSORS",  "ROW_HEADER",
    "COL_HEADER", "CELL_FONTS", "SAME_AS_LABEL", "NO_TITLE", "CR",        "CRLF",     "LF",
    "CLUSTER",  "ARRAY",     "NON_STRING", "PATH",       "SEP",           "HELP_PATH", "HELP_TAG",
    "RTM_PATH",
};

namespace {

// In this and the following tables an attribute's position is its index in the value array that
// ReadStartTag fills. The kVISAttr constants used on that array must follow the same order, or a
// reader picks up its neighbour's value.
constexpr VISAttrDef kVIDefs[] = {{"QBversion", kVISValVersion},
                                  {"revision", kVISValDecimal},
                                  {"name", kVISValQuoted},
                                  {"syntaxVersion", kVISValDecimal}};
constexpr VISAttrDef kFontDefs[] = {{"color", kVISValColor},
                                    {"size", kVISValDecimal},
                                    {"name", kVISValQuoted},
                                    {"style", kVISValStyle},
                                    {"predef", kVISValBare}};
constexpr VISAttrDef kPartDefs[] = {{"ID", kVISValDecimal}, {"order", kVISValDecimal}, {"type", kVISValQuotedRaw}};
constexpr VISAttrDef kDDODefs[] = {{"ID", kVISValDecimal}, {"type", kVISValQuotedRaw}, {"name", kVISValQuoted}};
constexpr VISAttrDef kNoTitleDefs[] = {{"name", kVISValQuoted}};
constexpr VISAttrDef kArrClustDefs[] = {{"nElems", kVISValDecimal}};
constexpr VISAttrDef kTypeDefs[] = {{"type", kVISValQuoted}};

template <size_t N>
constexpr VISAttrTable TableOf(const VISAttrDef (&defs)[N]) {
    // Readers such as VISReadFontTag and VISFindSection pass arrays of kVISMaxAttrs values, so a
    // longer table would write past their end.
    static_assert(N <= kVISMaxAttrs);
    return {defs, int32(N)};
}

}  // namespace

const VISAttrTable gVIAttrs = TableOf(kVIDefs);
const VISAttrTable gFontAttrs = TableOf(kFontDefs);
const VISAttrTable gPartAttrs = TableOf(kPartDefs);
const VISAttrTable gDDOAttrs = TableOf(kDDODefs);
const VISAttrTable gNoTitleAttrs = TableOf(kNoTitleDefs);
const VISAttrTable gArrClustAttrs = TableOf(kArrClustDefs);
// Paths and the other "type" element share one definition list. VISReadPath passes an array of
// exactly one value for it, so an attribute added to kTypeDefs needs a larger array there.
const VISAttrTable gPathAttrs = TableOf(kTypeDefs);
const VISAttrTable gRtmAttrs = TableOf(kTypeDefs);
// The index of a name here is handed to FMakePath as the path kind, so the order has to follow the
// kPath constants.
const char *const gPathAttrVals[4] = {"absolute", "relative", "not-a-path", "unc"};
const char *const gRtmAttrVals[3] = {"default", "minimal", "custom"};

extern "C" void VISInitStatus(VISStatus *status) {
    *status = VISStatus{};
    status->errType = kVISErrNone;
    // -1 stands for no warning yet: the field holds the index of the last warning, and the first
    // one raises it to 0.
    status->lastWarning = -1;
    status->version = -1;
    status->revision = -1;
    status->curLine = 1;
}

// Warnings are collected in a list and leave the error fields alone, so reading can go on after
// them; any other type overwrites the single error. The line stored is the status's current one,
// so the caller must move the state to the position before calling.
extern "C" void VISNoteError(VISStatus *status, int32 type, int32 object, int32 position) {
    if (type == kVISWarnUnknownAttr || type == kVISWarnVersion) {
        // The index goes on counting once the list is full, which shows how many warnings there
        // were while the extra ones are dropped. Stopping at INT32_MAX keeps it from overflowing.
        if (status->lastWarning < INT32_MAX) status->lastWarning++;
        if (status->lastWarning < kVISMaxWarnings)
            status->warnings[status->lastWarning] = {type, object, position, status->curLine};
        return;
    }
    status->errType = type;
    status->errObject = object;
    status->errPosition = position;
    status->errLine = status->curLine;
}

const uint8 *VISData(const VISParseState *state) {
    return state->text && *state->text ? (*state->text)->str : nullptr;
}

int32 VISSize(const VISParseState *state) {
    return state->text && *state->text ? (*state->text)->cnt : 0;
}

// Moves the cursor and keeps the line number in step by counting the newlines between the old and
// new positions, added going forward and subtracted going back. In "a\nb\nc", moving from 0 to 4
// adds 2, and moving back to 0 takes 2 off. Positions outside the text are clamped to its ends.
// Writing state->position directly skips this count.
void VISSetPos(VISParseState *state, int32 position) {
    int32 n = VISSize(state);
    position = position < 0 ? 0 : position > n ? n : position;
    int32 from = state->position < 0 ? 0 : state->position > n ? n : state->position;
    const uint8 *d = VISData(state);
    const int32 lines = n ? int32(std::count(d + std::min(from, position), d + std::max(from, position), '\n')) : 0;
    if (state->status) state->status->curLine += position >= from ? lines : -lines;
    state->position = position;
}

// Moves back to the given position first, so that the recorded line is the one where the element
// was expected and not where reading stopped. It returns the reply bit, not the error type, so the
// result can go straight back as a handler's answer.
int32 VISFail(VISParseState *state, int32 type, int32 object, int32 position) {
    VISSetPos(state, position);
    if (state->status) VISNoteError(state->status, type, object, state->position);
    return kVISReplyError;
}

namespace {

bool IsBlank(uint8 c) { return c == ' ' || c == '\t'; }
bool IsSpace(uint8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(uint8 c) { return c >= '0' && c <= '9'; }
bool IsLineEndToken(int32 t) { return t == kVISTokCR || t == kVISTokCRLF || t == kVISTokLF; }

// The bytes of a state as one bounded view: every read checks n first.
struct Bytes {
    const uint8 *d;
    int32 n;
    explicit Bytes(const VISParseState *s) : d(VISData(s)), n(VISSize(s)) {}
};

int32 SkipSpaceFrom(const Bytes &b, int32 p) {
    while (p < b.n && IsSpace(b.d[p])) p++;
    return p;
}

// The token of a name. The tokens are grouped by their first character and
// a group's members are told apart by length before their bytes are
// compared.
int32 TokenOf(const uint8 *name, int32 len) {
    struct Groups {
        // Each list holds token numbers in table order and ends at the first -1. The search for a
        // free slot has no bound, so at most twelve tokens may share a first letter; C has the
        // most now, with eight.
        std::array<std::array<int8, 12>, 256> members{};
        std::array<uint8, kVISTokenCount> lengths{};
        Groups() {
            for (auto &g : members) g.fill(-1);
            for (int32 t = 0; t < kVISTokenCount; t++) {
                lengths[size_t(t)] = uint8(strlen(gTokens[t]));
                auto &g = members[uint8(gTokens[t][0])];
                size_t i = 0;
                while (g[i] >= 0) i++;
                // Token numbers are stored as int8, with negative values meaning an empty slot, so
                // the token count must stay below 128.
                g[i] = int8(t);
            }
        }
    };
    static const Groups kGroups;
    if (len <= 0) return -1;
    for (int8 t : kGroups.members[name[0]]) {
        if (t < 0) break;
        // Comparing the length first tells "PART" from "PARTS" and keeps memcmp within both names.
        if (kGroups.lengths[size_t(t)] == len && memcmp(gTokens[t], name, size_t(len)) == 0) return t;
    }
    return -1;
}

// The head of a tag whose "<" is at p: whether it is an end tag, its token
// and the offset right after its name.
struct Head {
    int32 token;
    bool end;
    int32 after;
};

// The caller must have seen "<" at p. On success, and for an unknown tag, h->after is inside the
// text and holds a blank, a line end or ">", so callers may test that byte without a bounds check.
// A name that runs to the end of the text gives kVISErrEOF. Blanks are allowed before the name, so
// "</ VI>" reads as the end of VI.
int32 ParseHead(const Bytes &b, int32 p, Head *h) {
    int32 q = p + 1;
    h->end = q < b.n && b.d[q] == '/';
    if (h->end) q++;
    while (q < b.n && IsBlank(b.d[q])) q++;
    int32 start = q;
    while (q < b.n && !IsSpace(b.d[q]) && b.d[q] != '>') q++;
    if (q >= b.n) return kVISErrEOF;
    h->after = q;
    h->token = TokenOf(b.d + start, q - start);
    return h->token < 0 ? kVISErrUnknownTag : kVISOK;
}

const char *const kLineEnds[] = {"\r", "\r\n", "\n"};

// Reads text or a quoted value from p into out. A quoted value ends at a
// lone '"' (p then after it); a text at the "<" of a tag that is not a
// line-end tag (p then at that "<").
int32 ReadTextFrom(const Bytes &b, int32 *pp, std::string *out, bool quoted) {
    int32 p = *pp;
    int32 err = kVISOK;
    for (;;) {
        if (p >= b.n) {
            err = kVISErrEOF;
            break;
        }
        uint8 c = b.d[p];
        // Raw line breaks in the file are dropped, so a long text can be wrapped in the file
        // without changing its value.
        if (c == '\r' || c == '\n') {
            p++;
        } else if (c == '>' || (c == '"' && !quoted)) {
            // A single ">" is an error even inside quotes, while a single quote is an error only
            // in plain text; inside a quoted value it is the terminator handled below.
            if (p + 1 < b.n && b.d[p + 1] == c) {
                out->push_back(char(c));
                p += 2;
            } else {
                err = kVISErrSyntax;
                break;
            }
        } else if (c == '"') {
            if (p + 1 < b.n && b.d[p + 1] == '"') {
                out->push_back('"');
                p += 2;
            } else {
                p++;
                break;
            }
        } else if (c == '<') {
            if (p + 1 >= b.n) {
                err = kVISErrEOF;
                break;
            }
            if (b.d[p + 1] == '<') {
                out->push_back('<');
                p += 2;
                continue;
            }
            // In plain text an end tag stops the reading before its name is looked at. Whether it
            // is the right one is left to the caller, which expects a particular tag next.
            if (b.d[p + 1] == '/' && !quoted) break;
            Head h;
            err = ParseHead(b, p, &h);
            if (err == kVISOK && h.end) err = kVISErrUnknownTag;  // only inside a quoted value
            if (err) break;
            // Another known start tag ends a plain text normally, for example the SEP between two
            // path components, but it cannot stand inside a quoted value.
            if (!IsLineEndToken(h.token)) {
                if (quoted) err = kVISErrSyntax;
                break;
            }
            if (b.d[h.after] != '>') {
                err = kVISErrSyntax;
                break;
            }
            out->append(kLineEnds[h.token - kVISTokCR]);
            p = h.after + 1;
        } else {
            // A run of plain bytes at once.
            int32 q = p + 1;
            while (q < b.n && b.d[q] != '<' && b.d[q] != '>' && b.d[q] != '"' && b.d[q] != '\r' && b.d[q] != '\n')
                q++;
            // The byte at p has already been found plain, so at least one byte is copied and the
            // loop moves forward on each pass. Bytes above 127 pass through unchanged.
            out->append(reinterpret_cast<const char *>(b.d + p), size_t(q - p));
            p = q;
        }
    }
    *pp = p;
    return err;
}

// Reads a tag's "<" and name at p (after blanks and line ends).
int32 ReadHeadAt(const Bytes &b, int32 *pp, Head *h) {
    int32 p = SkipSpaceFrom(b, *pp);
    *pp = p;
    if (p >= b.n) return kVISErrEOF;
    if (b.d[p] != '<' || (p + 1 < b.n && b.d[p + 1] == '<')) return kVISErrSyntax;
    return ParseHead(b, p, h);
}

// *pp passes the tag only on success; a wrong tag leaves it at its "<". Since ">" must follow the
// name directly, a tag with attributes fails here and has to go through ReadStartTag.
int32 ExpectTagFrom(const Bytes &b, int32 *pp, int32 token, bool start) {
    Head h;
    int32 err = ReadHeadAt(b, pp, &h);
    if (err) return err;
    if (h.token != token || h.end == start) return kVISErrUnexpectedTag;
    if (b.d[h.after] != '>') return kVISErrSyntax;
    *pp = h.after + 1;
    return kVISOK;
}

int32 HexDigit(uint8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EndsValue(const Bytes &b, int32 p) { return p < b.n && (IsSpace(b.d[p]) || b.d[p] == '>'); }

// The opening quote of a value at *p, passed over.
// Returns: kVISOK; kVISErrEOF at the end; kVISErrBadValue for another byte.
int32 Opening(const Bytes &b, int32 *p, uint8 quote) {
    if (*p >= b.n) return kVISErrEOF;
    if (b.d[*p] != quote) return kVISErrBadValue;
    ++*p;
    return kVISOK;
}

// Reads one attribute value of form at p into a.
int32 ReadValue(const Bytes &b, int32 *pp, VISValueForm form, VISAttr *a) {
    int32 p = *pp;
    int32 err = kVISOK;
    switch (form) {
        case kVISValDecimal:
        case kVISValVersion:
        case kVISValColor: {
            if (form == kVISValColor && p + 1 < b.n && b.d[p] == '0' && (b.d[p + 1] == 'x' || b.d[p + 1] == 'X'))
                p += 2;
            // A version is written in decimal digits but stored with one digit per four bits:
            // "1234" becomes 0x1234. A color is true hexadecimal with an optional 0x, so "FF8000"
            // and "0xFF8000" are the same value.
            int32 base = form == kVISValDecimal ? 10 : 16;
            int32 most = form == kVISValDecimal ? 10 : form == kVISValVersion ? 8 : 6;
            int64 v = 0;
            int32 digits = 0;
            // Digits past the most a value may have are counted, not added.
            for (; p < b.n && (form == kVISValColor ? HexDigit(b.d[p]) >= 0 : IsDigit(b.d[p])); p++, digits++)
                if (digits < most) v = v * base + HexDigit(b.d[p]);
            if (p >= b.n) err = kVISErrEOF;
            else if (digits == 0 || digits > most || (form == kVISValDecimal && v > INT32_MAX) || !EndsValue(b, p))
                err = kVISErrBadValue;
            // The cast through uint32 keeps all 32 bits of an eight-digit version; one whose first
            // digit is 8 or 9 comes out negative.
            a->number = int32(uint32(v));
            break;
        }
        case kVISValQuoted:
        case kVISValQuotedRaw:
            err = Opening(b, &p, '"');
            if (err) break;
            if (form == kVISValQuoted) {
                err = ReadTextFrom(b, &p, &a->text, true);
            } else {
                // A raw value ends at the very next quote: doubled quotes and tags inside it have
                // no special meaning, and line breaks are kept.
                const void *q = p < b.n ? memchr(b.d + p, '"', size_t(b.n - p)) : nullptr;
                if (!q) {
                    p = b.n;
                    err = kVISErrEOF;
                } else {
                    int32 e = int32(static_cast<const uint8 *>(q) - b.d);
                    a->text.assign(reinterpret_cast<const char *>(b.d + p), size_t(e - p));
                    p = e + 1;
                }
            }
            break;
        case kVISValStyle: {
            err = Opening(b, &p, '\'');
            if (err) break;
            int32 style = 0, weight = 0;
            for (; p < b.n && b.d[p] != '\''; p++) {
                // Setting bit 0x20 folds capitals to small letters, so 'BI' and 'bi' both give
                // bold weight and italic style. Order and repeats do not matter, and an empty ''
                // is a valid plain style that clears both style and weight.
                switch (b.d[p] | 0x20) {
                    case 'b': weight = kFontWeightBold; break;
                    case 'i': style |= kFontStyleItalic; break;
                    case 'u': style |= kFontStyleUnderline; break;
                    case 's': style |= kFontStyleStrike; break;
                    case 'o': style |= kFontStyleOutline; break;
                    case 'h': style |= kFontStyleFifth; break;
                    default: err = kVISErrBadValue; break;
                }
                // The breaks above leave only the inner switch, so a bad letter has to be tested
                // here to stop the loop, and once more after it to skip storing the style.
                if (err) break;
            }
            if (err) break;
            if (p >= b.n) {
                err = kVISErrEOF;
                break;
            }
            p++;
            a->number = style;
            a->weight = weight;
            break;
        }
        case kVISValBare: {
            int32 s = p;
            while (p < b.n && !IsSpace(b.d[p]) && b.d[p] != '>') p++;
            // Something must still close the tag, so a bare value that reaches the end of the text
            // is an error. An empty one is accepted as empty text.
            if (p >= b.n) err = kVISErrEOF;
            else a->text.assign(reinterpret_cast<const char *>(b.d + s), size_t(p - s));
            break;
        }
    }
    if (!err) a->present = true;
    *pp = p;
    return err;
}

// VISReadStartTag with the warnings for unknown attributes recorded or not.
int32 ReadStartTag(VISParseState *state, int32 token, const VISAttrTable &table, VISAttr *vals, int32 object,
                   bool warn) {
    Bytes b(state);
    // Clearing first lets the caller tell an absent attribute by its present flag. The array needs
    // at least table.count entries.
    for (int32 i = 0; i < table.count; i++) vals[i] = VISAttr{};
    int32 p = state->position;
    Head h;
    int32 err = ReadHeadAt(b, &p, &h);
    if (!err && (h.token != token || h.end)) err = kVISErrUnexpectedTag;
    if (!err && b.d[h.after] != '>' && !IsSpace(b.d[h.after])) err = kVISErrSyntax;
    if (err) {
        VISSetPos(state, p);
        return err;
    }
    p = h.after;
    for (;;) {
        p = SkipSpaceFrom(b, p);
        if (p >= b.n) {
            err = kVISErrEOF;
            break;
        }
        if (b.d[p] == '>') {
            p++;
            break;
        }
        // The name is every byte up to "=", so a blank before the "=" becomes part of it, and
        // "size =" does not match "size".
        int32 nameStart = p;
        while (p < b.n && b.d[p] != '=' && b.d[p] != '>') p++;
        if (p >= b.n) {
            err = kVISErrEOF;
            break;
        }
        if (b.d[p] != '=') {
            err = kVISErrBadValue;
            break;
        }
        int32 index = -1;
        const size_t len = size_t(p - nameStart);
        for (int32 i = 0; i < table.count && index < 0; i++)
            if (strlen(table.defs[i].name) == len && memcmp(table.defs[i].name, b.d + nameStart, len) == 0) index = i;
        p++;
        if (index < 0) {
            if (warn) {
                // Moving to the name first brings the line number up to date, since VISNoteError
                // records the status's current line.
                VISSetPos(state, nameStart);
                if (state->status) VISNoteError(state->status, kVISWarnUnknownAttr, object, nameStart);
            }
            VISAttr skipped;
            err = ReadValue(b, &p, kVISValBare, &skipped);
        } else {
            // A repeated attribute starts afresh, so the last one in the tag wins and nothing of
            // the earlier text remains.
            vals[index] = VISAttr{};
            err = ReadValue(b, &p, table.defs[index].form, &vals[index]);
        }
        if (err) break;
    }
    VISSetPos(state, p);
    return err;
}

}  // namespace

void VISSkipSpace(VISParseState *state) {
    Bytes b(state);
    VISSetPos(state, SkipSpaceFrom(b, state->position));
}

// Looks ahead without moving the state. Plain text at the position gives kVISOK with token -1,
// whereas an unknown tag or the end of the text gives an error, so callers must check the result
// as well as the token.
int32 VISPeekTag(const VISParseState *state, bool skipSpace, VISTagPeek *peek) {
    Bytes b(state);
    int32 p = skipSpace ? SkipSpaceFrom(b, state->position) : state->position;
    *peek = {-1, false, p};
    if (p >= b.n) return kVISErrEOF;
    if (b.d[p] != '<' || (p + 1 < b.n && b.d[p + 1] == '<')) return kVISOK;
    Head h;
    int32 err = ParseHead(b, p, &h);
    if (err) return err;
    peek->token = h.token;
    peek->end = h.end;
    return kVISOK;
}

int32 VISExpectTag(VISParseState *state, int32 token, bool start) {
    Bytes b(state);
    int32 p = state->position;
    int32 err = ExpectTagFrom(b, &p, token, start);
    VISSetPos(state, p);
    return err;
}

int32 VISReadStartTag(VISParseState *state, int32 token, const VISAttrTable &table, VISAttr *vals,
                      int32 object) {
    return ReadStartTag(state, token, table, vals, object, true);
}

int32 VISLookupName(const char *const *names, int32 count, const std::string &text) {
    for (int32 i = 0; i < count; i++)
        if (text == names[i]) return i;
    return -1;
}

int32 VISReadText(VISParseState *state, std::string *out) {
    Bytes b(state);
    int32 p = state->position;
    out->clear();
    int32 err = ReadTextFrom(b, &p, out, false);
    VISSetPos(state, p);
    return err;
}

int32 VISReadTextElement(VISParseState *state, int32 token, std::string *out) {
    int32 err = VISExpectTag(state, token, true);
    if (!err) err = VISReadText(state, out);
    if (!err) err = VISExpectTag(state, token, false);
    return err;
}

// Reads components separated by SEP tags: a<SEP>b between the PATH tags gives the components a and
// b. A missing type means absolute. *out stays null unless the whole element was read, and on
// success the caller owns the path.
int32 VISReadPath(VISParseState *state, FPath *out, int32 object) {
    *out = nullptr;
    VISAttr type[1];
    int32 err = VISReadStartTag(state, kVISTokPath, gPathAttrs, type, object);
    if (err) return err;
    int32 kind = kPathAbs;
    if (type[0].present) {
        kind = VISLookupName(gPathAttrVals, 4, type[0].text);
        if (kind < 0) return kVISErrBadValue;
    }
    FPath path = FMakePath(nullptr, kind, nullptr);
    if (!path) return kVISErrMemory;
    std::string comp;
    for (;;) {
        err = VISReadText(state, &comp);
        if (err) break;
        VISTagPeek peek;
        // Blanks are not skipped, because VISReadText has just stopped exactly at the "<" of the
        // tag that ended the component.
        err = VISPeekTag(state, false, &peek);
        if (err) break;
        bool sep = peek.token == kVISTokSep && !peek.end;
        if (!sep && !(peek.token == kVISTokPath && peek.end)) {
            err = kVISErrUnexpectedTag;
            break;
        }
        // An empty text before the end tag is no component (a separator may
        // follow the last one).
        if (sep || !comp.empty()) {
            uint8 name[256];
            // The name goes into a string with a leading length byte, which can count no more than
            // 255 characters.
            if (comp.size() > 255) {
                err = kVISErrPathComp;
                break;
            }
            StringToPStr(comp, name);
            MgErr merr = FAppendName(path, name);
            if (merr) {
                err = merr == mgErrMemFull ? kVISErrMemory : kVISErrPathComp;
                break;
            }
        }
        err = VISExpectTag(state, peek.token, !peek.end);
        if (err || !sep) break;
    }
    if (err) {
        // The partly built path still belongs to this method on an error, so it is released here
        // and the caller gets null.
        FDisposePath(path);
        return err;
    }
    *out = path;
    return kVISOK;
}

// When the next element is not a path start tag, this succeeds with *out null and the position
// unmoved. The caller must therefore check both the result and the pointer.
int32 VISReadOptionalPath(VISParseState *state, FPath *out, int32 object) {
    *out = nullptr;
    VISTagPeek peek;
    int32 err = VISPeekTag(state, true, &peek);
    if (err) return err;
    if (peek.token != kVISTokPath || peek.end) return kVISOK;
    return VISReadPath(state, out, object);
}

// Reads an entry such as [3 -1], giving row 3 and column -1. The bracket must be at the position
// itself, at least one blank must separate the numbers, and none may stand just inside the
// brackets. A failure in the column leaves *row already written.
int32 VISReadCellEntry(VISParseState *state, int32 *row, int32 *column) {
    Bytes b(state);
    int32 p = state->position;
    int32 err = kVISOK;
    // One signed decimal at p.
    auto number = [&](int32 *out) {
        bool negative = p < b.n && b.d[p] == '-';
        if (negative) p++;
        int64 v = 0;
        int32 digits = 0;
        for (; p < b.n && IsDigit(b.d[p]); p++, digits++)
            if (digits < 11) v = v * 10 + (b.d[p] - '0');
        if (p >= b.n) return int32(kVISErrEOF);
        // Adding negative widens the limit by one for numbers below zero, so -2147483648 is
        // accepted and 2147483648 is not. On success p is still inside the text, which is why the
        // byte tests after each call need no bounds check.
        if (digits == 0 || digits > 10 || v > int64(INT32_MAX) + negative) return int32(kVISErrBadValue);
        *out = int32(negative ? -v : v);
        return int32(kVISOK);
    };
    if (p >= b.n) err = kVISErrEOF;
    else if (b.d[p] != '[') err = kVISErrSyntax;
    if (!err) {
        p++;
        err = number(row);
    }
    if (!err && !IsBlank(b.d[p])) err = kVISErrSyntax;
    if (!err) {
        while (p < b.n && IsBlank(b.d[p])) p++;
        err = number(column);
    }
    if (!err) {
        if (b.d[p] != ']') err = kVISErrSyntax;
        else p++;
    }
    VISSetPos(state, p);
    return err;
}

namespace {

// Name, size, style and weight of a font number into f.
void FontFrom(FontId id, VISFont *f) {
    int16 size = 0, style = 0, weight = 0;
    uint8 name[256] = {0};
    if (TFontValid(id)) TGetFontInfo(id, name, &size, &style, &weight);
    if (name[0] == 0) {
        name[0] = 1;
        name[1] = '0';
    }
    memcpy(f->name, name, sizeof f->name);
    f->size = size;
    f->style = style;
    f->weight = weight;
}

// Compares without regard to case. An empty or overlong name, or a list that cannot be allocated,
// counts as not found, and VISReadFontTag then uses the application font's name.
bool DisplayHasFamily(const std::string &name) {
    if (name.empty() || name.size() > 255) return false;
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHandle(4));
    if (!list) return false;
    int32 count = TGetFontList(list);
    bool found = false;
    // The text pointer is taken only after TGetFontList has filled the list, since filling it may
    // move the handle's memory. The names are packed, each a length byte and its characters, so
    // each step is 1 + s[0].
    const uint8 *s = (*list)->str;
    for (int32 i = 0; i < count && !found; i++, s += 1 + s[0])
        found = s[0] == name.size() && strncasecmp(reinterpret_cast<const char *>(s + 1), name.data(), name.size()) == 0;
    AZDisposeHandle(reinterpret_cast<UHandle>(list));
    return found;
}

}  // namespace

void VISFontInitApp(VISFont *font) {
    FontFrom(gMGConfigSettings.appFont, font);
    font->color = 0;
}

// Changes the font passed in, so attributes missing from the tag keep the caller's values. The
// work is done on a copy, and on an error *font is unchanged.
int32 VISReadFontTag(VISParseState *state, VISFont *font, int32 object) {
    VISAttr vals[kVISMaxAttrs];
    int32 err = VISReadStartTag(state, kVISTokFont, gFontAttrs, vals, object);
    if (err) return err;
    VISFont f = *font;
    // The predefined font must be applied first because it replaces name, size, style and weight
    // together; the single attributes then override it. With SYSFONT and size 14, the result is
    // the system font at size 14 in the color passed in.
    if (vals[kVISAttrFontPredef].present) {
        static const char *const kPredef[] = {"APPFONT", "SYSFONT", "DLGFONT"};
        const FontId ids[] = {gMGConfigSettings.appFont, gMGConfigSettings.systemFont, gMGConfigSettings.dialogFont};
        int32 which = VISLookupName(kPredef, 3, vals[kVISAttrFontPredef].text);
        if (which < 0) return kVISErrBadValue;
        FontFrom(ids[which], &f);
    }
    if (vals[kVISAttrFontName].present) {
        const std::string &name = vals[kVISAttrFontName].text;
        if (DisplayHasFamily(name)) {
            StringToPStr(name, f.name);
        } else {
            VISFont app;
            FontFrom(gMGConfigSettings.appFont, &app);
            // Only the name falls back to the application font; size, style, weight and color are
            // kept.
            memcpy(f.name, app.name, sizeof f.name);
        }
    }
    if (vals[kVISAttrFontSize].present) f.size = vals[kVISAttrFontSize].number;
    if (vals[kVISAttrFontStyle].present) {
        f.style = vals[kVISAttrFontStyle].number;
        f.weight = vals[kVISAttrFontStyle].weight;
    }
    if (vals[kVISAttrFontColor].present) f.color = vals[kVISAttrFontColor].number;
    *font = f;
    return kVISOK;
}

// *read tells whether a FONT start tag was there, not whether it was read well: it is true even
// when VISReadFontTag then returns an error.
int32 VISReadOptionalFontTag(VISParseState *state, VISFont *font, int32 object, bool *read) {
    *read = false;
    VISTagPeek peek;
    int32 err = VISPeekTag(state, true, &peek);
    if (err) return err;
    if (peek.token != kVISTokFont || peek.end) return kVISOK;
    *read = true;
    return VISReadFontTag(state, font, object);
}

// The color is not part of the font number, so the caller has to carry it separately.
FontId VISNewFont(const VISFont *font) { return TNewFont(font->name, font->size, font->style, font->weight); }

void VISDisposeFont(FontId font) {
    if (TFontValid(font)) TDisposeFont(font);
}

namespace {

// The next tag at or after q whose head reads, with that head; b.n when
// there is none. A doubled "<" is text, not a tag.
int32 NextTag(const Bytes &b, int32 q, Head *h) {
    while (q < b.n) {
        const void *lt = memchr(b.d + q, '<', size_t(b.n - q));
        if (!lt) return b.n;
        q = int32(static_cast<const uint8 *>(lt) - b.d);
        if (q + 1 < b.n && b.d[q + 1] == '<') {
            q += 2;
            continue;
        }
        if (ParseHead(b, q, h) == kVISOK) return q;
        q++;
    }
    return b.n;
}

// The offset after the first "VI" end tag from q on (the end of the text
// when there is none).
int32 AfterSectionEnd(const Bytes &b, int32 q) {
    Head h;
    for (q = NextTag(b, q, &h); q < b.n; q = NextTag(b, q + 1, &h))
        if (h.end && h.token == kVISTokVI && b.d[h.after] == '>') return h.after + 1;
    return b.n;
}

}  // namespace

// Finds the first VI start tag whose name equals viName and leaves the position at its "<", so the
// caller can read the header again with its warnings recorded. When none matches, the position is
// the end of the text.
int32 VISFindSection(VISParseState *state, const std::string &viName) {
    Bytes b(state);
    VISStatus *keep = state->status;
    VISStatus scratch;
    VISInitStatus(&scratch);
    Head h;
    for (int32 p = NextTag(b, 0, &h); p < b.n; p = NextTag(b, p, &h)) {
        if (h.end || h.token != kVISTokVI) {
            p++;
            continue;
        }
        // Read the header on a scratch status: nothing is recorded here.
        state->status = &scratch;
        // Set directly and not through VISSetPos, because the search must not change any line
        // count; the real one is rebuilt at the end.
        state->position = p;
        VISAttr vals[kVISMaxAttrs];
        int32 err = ReadStartTag(state, kVISTokVI, gVIAttrs, vals, 0, false);
        int32 headerEnd = state->position;
        state->status = keep;
        state->position = 0;
        if (!err && vals[kVISAttrVIName].present && vals[kVISAttrVIName].text == viName) {
            if (keep) keep->curLine = 1;
            VISSetPos(state, p);
            return kVISOK;
        }
        // Skipping past the section's end tag keeps VI tags inside another section from being
        // taken for a match. After an unreadable header the search for that end tag starts just
        // behind the "<", since headerEnd may lie beyond it.
        p = AfterSectionEnd(b, err ? p + 1 : headerEnd);
    }
    state->position = 0;
    if (keep) keep->curLine = 1;
    VISSetPos(state, b.n);
    return kVISErrNoSection;
}
