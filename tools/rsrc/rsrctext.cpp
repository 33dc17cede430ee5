// Reads resource text (the language described in qbrc.cpp and in
// resources/README.md) into resources: a small lexer and a recursive-descent
// parser that stop at the first fault and name its file and line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>

#include "platform/qbcompress.h"
#include "platform/qberrors.h"
#include "tools/rsrc/rsrccompile.h"

namespace qbrc {

namespace {

enum TokenKind { kEnd, kWord, kNumber, kText, kCode, kOpen, kClose, kParam };

struct Token {
    TokenKind kind = kEnd;
    std::string text;       // a word, or the bytes of a text or code after escapes
    std::string spelling;   // as written, for messages
    bool negative = false;
    uint64 magnitude = 0;
    // A decimal number with a fraction or an exponent: only float64 takes it.
    bool real = false;
    double realValue = 0;
    bool tooLarge = false;
    int line = 1;
    int depth = 0;  // how many template expansions made the token
};

// A template of record fields: its parameters' names and its body's tokens,
// in which a parameter ($name) stands for the value a use gives it.
struct Template {
    std::vector<std::string> params;
    std::vector<Token> body;
};
using Templates = std::map<std::string, Template>;

// Templates nest at most this deep, which also ends a template that uses
// itself; files that use one another stop at the same depth.
constexpr int kMaxTemplateDepth = 16;

// A numeric record field: its keyword, width in bytes and value range.
struct IntField {
    const char *word;
    int width;
    int64 lo, hi;
};
constexpr IntField kIntFields[] = {
    {"int8", 1, -128, 127},
    {"int16", 2, -32768, 32767},
    {"int32", 4, -2147483648LL, 2147483647},
    {"uint8", 1, 0, 255},
    {"uint16", 2, 0, 65535},
    {"uint32", 4, 0, 4294967295LL},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void AppendBigEndian(std::vector<uint8> *out, uint64 v, int width) {
    for (int i = width - 1; i >= 0; i--) out->push_back(uint8(v >> (8 * i)));
}

class Parser {
public:
    Parser(const std::string &path, const std::string &text, std::vector<Resource> *resources,
           std::vector<std::string> *includes, Templates *templates, int useDepth = 0)
        : fPath(path), fText(text), fResources(resources), fIncludes(includes), fTemplates(templates),
          fUseDepth(useDepth) {}

    // A file that a source uses holds only templates and uses (resources is
    // then null).
    bool Run(std::string *error) {
        const char *expected = fResources ? "\"resource\", \"template\" or \"use\"" : "\"template\" or \"use\"";
        bool ok = Lex();
        while (ok && fTok.kind != kEnd) {
            if (IsWord("resource") && fResources)
                ok = ParseResource();
            else if (IsWord("template"))
                ok = ParseTemplate();
            else if (IsWord("use"))
                ok = ParseUse();
            else
                ok = Fail(fTok.line, std::string("expected ") + expected + ", found " + Describe(fTok));
        }
        if (!ok) *error = fError;
        return ok;
    }

private:
    bool Fail(int line, const std::string &message) {
        fError = fPath + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    static std::string Describe(const Token &t) {
        switch (t.kind) {
        case kEnd: return "the end of the file";
        case kOpen: return "'{'";
        case kClose: return "'}'";
        case kParam: return "$" + t.text + " outside a template";
        default: return t.spelling;
        }
    }

    bool IsWord(const char *word) const { return fTok.kind == kWord && fTok.text == word; }

    // Reads the next token into fTok: the next of a template's expansion, or
    // else of the text.
    bool Lex() {
        if (!fPending.empty()) {
            fTok = std::move(fPending.front());
            fPending.pop_front();
            return true;
        }
        for (;;) {
            if (fPos >= fText.size()) {
                fTok = Token();
                fTok.line = fLine;
                return true;
            }
            char c = fText[fPos];
            if (c == '\n') {
                fLine++;
                fPos++;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                fPos++;
            } else if (c == '#') {
                while (fPos < fText.size() && fText[fPos] != '\n') fPos++;
            } else {
                break;
            }
        }
        fTok = Token();
        fTok.line = fLine;
        size_t start = fPos;
        char c = fText[fPos];
        if (c == '{' || c == '}') {
            fTok.kind = c == '{' ? kOpen : kClose;
            fPos++;
        } else if (c == '"' || c == '\'') {
            if (!LexQuoted(c)) return false;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            if (!LexNumber()) return false;
        } else if (IsWordChar(c) || (c == '$' && fPos + 1 < fText.size() && IsWordChar(fText[fPos + 1]))) {
            fTok.kind = c == '$' ? kParam : kWord;
            if (c == '$') fPos++;
            const size_t word = fPos;
            while (fPos < fText.size() && IsWordChar(fText[fPos])) fPos++;
            fTok.text = fText.substr(word, fPos - word);
        } else {
            char shown[8];
            if (uint8(c) >= 0x20 && uint8(c) < 0x7F)
                snprintf(shown, sizeof shown, "'%c'", c);
            else
                snprintf(shown, sizeof shown, "0x%02X", uint8(c));
            return Fail(fLine, std::string("unexpected character ") + shown);
        }
        fTok.spelling = fText.substr(start, fPos - start);
        return true;
    }

    // A text in double quotes or a four-character code in single quotes, with
    // the escapes \\ \" \' \n \r \t and \xHH.
    bool LexQuoted(char quote) {
        const char *what = quote == '"' ? "text" : "four-character code";
        fTok.kind = quote == '"' ? kText : kCode;
        fPos++;
        for (;;) {
            if (fPos >= fText.size() || fText[fPos] == '\n')
                return Fail(fLine, std::string("unterminated ") + what);
            char c = fText[fPos++];
            if (c == quote) return true;
            if (c != '\\') {
                fTok.text += c;
                continue;
            }
            if (fPos >= fText.size() || fText[fPos] == '\n')
                return Fail(fLine, std::string("unterminated ") + what);
            char e = fText[fPos++];
            switch (e) {
            case '\\': fTok.text += '\\'; break;
            case '"': fTok.text += '"'; break;
            case '\'': fTok.text += '\''; break;
            case 'n': fTok.text += '\n'; break;
            case 'r': fTok.text += '\r'; break;
            case 't': fTok.text += '\t'; break;
            case 'x': {
                int hi = fPos < fText.size() ? HexDigit(fText[fPos]) : -1;
                int lo = fPos + 1 < fText.size() ? HexDigit(fText[fPos + 1]) : -1;
                if (hi < 0 || lo < 0) return Fail(fLine, "\\x must be followed by two hexadecimal digits");
                fTok.text += char(hi * 16 + lo);
                fPos += 2;
                break;
            }
            default:
                return Fail(fLine, std::string("unknown escape \\") + e);
            }
        }
    }

    // A decimal or 0x-hexadecimal integer with an optional minus sign.
    bool LexNumber() {
        size_t start = fPos;
        fTok.kind = kNumber;
        if (fText[fPos] == '-') {
            fTok.negative = true;
            fPos++;
        }
        size_t digits = fPos;
        while (fPos < fText.size() && IsWordChar(fText[fPos])) fPos++;
        const bool hex = fPos - digits > 2 && fText[digits] == '0' && (fText[digits + 1] == 'x' || fText[digits + 1] == 'X');
        if (!hex) {
            bool real = false;
            if (!LexReal(start, digits, &real)) return false;
            if (real) return true;
        }
        std::string body = fText.substr(digits, fPos - digits);
        std::string spelling = fText.substr(start, fPos - start);
        int base = 10;
        if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
            base = 16;
            body = body.substr(2);
        }
        if (body.empty()) return Fail(fLine, "malformed number \"" + spelling + "\"");
        for (char c : body) {
            int d = HexDigit(c);
            if (d < 0 || d >= base) return Fail(fLine, "malformed number \"" + spelling + "\"");
            if (fTok.magnitude > (UINT64_MAX - uint64(d)) / uint64(base))
                fTok.tooLarge = true;
            else
                fTok.magnitude = fTok.magnitude * uint64(base) + uint64(d);
        }
        return true;
    }

    // A decimal number with a fraction or an exponent (digits, then '.' and
    // digits, then 'e' or 'E', an optional sign and digits), from start (its
    // sign) and digits (its first digit): the token becomes a real number and
    // the position moves past it, and *real becomes true. *real stays false,
    // the position at the end of the word already read, when the word is no
    // such number (an integer, or a fault LexNumber reports). False for a
    // fault: a number run on into letters or points, or beyond the doubles.
    bool LexReal(size_t start, size_t digits, bool *real) {
        const size_t wordEnd = fPos;
        size_t at = digits;
        auto run = [&] {
            const size_t from = at;
            while (at < fText.size() && fText[at] >= '0' && fText[at] <= '9') at++;
            return at > from;
        };
        if (!run()) return true;
        bool decimal = false;
        if (at + 1 < fText.size() && fText[at] == '.' && fText[at + 1] >= '0' && fText[at + 1] <= '9') {
            at++;
            run();
            decimal = true;
        }
        if (at < fText.size() && (fText[at] == 'e' || fText[at] == 'E')) {
            const size_t mark = at++;
            if (at < fText.size() && (fText[at] == '+' || fText[at] == '-')) at++;
            if (run())
                decimal = true;
            else
                at = mark;
        }
        if (!decimal) {
            fPos = wordEnd;
            return true;
        }
        if (at < fText.size() && (IsWordChar(fText[at]) || fText[at] == '.')) {
            while (at < fText.size() && (IsWordChar(fText[at]) || fText[at] == '.')) at++;
            return Fail(fLine, "malformed number \"" + fText.substr(start, at - start) + "\"");
        }
        fPos = at;
        fTok.spelling = fText.substr(start, at - start);
        errno = 0;
        fTok.realValue = std::strtod(fTok.spelling.c_str(), nullptr);
        if (errno == ERANGE && (fTok.realValue > 1 || fTok.realValue < -1))
            return Fail(fLine, fTok.spelling + " does not fit in a float64");
        fTok.real = true;
        *real = true;
        return true;
    }

    // The number token as a big-endian IEEE double: a real number, or an
    // integer that a double holds exactly.
    bool RealValue(std::vector<uint8> *out) {
        double d = fTok.realValue;
        if (!fTok.real) {
            if (fTok.tooLarge || fTok.magnitude > (uint64(1) << 53))
                return Fail(fTok.line, fTok.spelling + " is not exactly a float64");
            d = double(fTok.magnitude);
            if (fTok.negative) d = -d;
        }
        uint64 bits = 0;
        std::memcpy(&bits, &d, 8);
        AppendBigEndian(out, bits, 8);
        return true;
    }

    // The value of the number token in [lo, hi], or a fault naming `what`.
    bool Value(int64 lo, int64 hi, const std::string &what, int64 *v) {
        if (fTok.real) return Fail(fTok.line, fTok.spelling + " is not a whole number (" + what + ")");
        bool inRange = !fTok.tooLarge && fTok.magnitude <= 0x100000000ULL;
        if (inRange) {
            *v = fTok.negative ? -int64(fTok.magnitude) : int64(fTok.magnitude);
            inRange = *v >= lo && *v <= hi;
        }
        if (!inRange)
            return Fail(fTok.line, fTok.spelling + " does not fit in " + what + " (" + std::to_string(lo) + " to " +
                                       std::to_string(hi) + ")");
        return true;
    }

    bool Expect(TokenKind kind, const std::string &what) {
        if (fTok.kind != kind) return Fail(fTok.line, "expected " + what + ", found " + Describe(fTok));
        return true;
    }

    bool AppendPStr(std::vector<uint8> *out, const std::string &s, int line) {
        if (s.size() > 255)
            return Fail(line, "text of " + std::to_string(s.size()) +
                                  " bytes is too long for a Pascal string (at most 255)");
        out->push_back(uint8(s.size()));
        out->insert(out->end(), s.begin(), s.end());
        return true;
    }

    bool CodeValue(uint32 *code) {
        if (fTok.text.size() != 4)
            return Fail(fTok.line, "a four-character code has 4 characters; " + fTok.spelling + " has " +
                                       std::to_string(fTok.text.size()));
        *code = 0;
        for (char c : fTok.text) *code = (*code << 8) | uint8(c);
        return true;
    }

    bool ParseResource() {
        Resource r;
        r.where = fPath + ":" + std::to_string(fTok.line);
        if (!Lex() || !Expect(kCode, "a resource type in single quotes") || !CodeValue(&r.type)) return false;
        int64 id;
        if (!Lex() || !Expect(kNumber, "a resource id") || !Value(INT32_MIN, INT32_MAX, "a resource id", &id))
            return false;
        r.id = int32(id);
        if (!Lex()) return false;

        bool named = false, attributed = false;
        for (;;) {
            if (IsWord("name")) {
                if (named) return Fail(fTok.line, "the name is given twice");
                named = true;
                if (!Lex() || !Expect(kText, "the name in double quotes")) return false;
                if (fTok.text.size() > 255)
                    return Fail(fTok.line, "a name of " + std::to_string(fTok.text.size()) +
                                               " bytes is too long for a Pascal string (at most 255)");
                r.name = fTok.text;
                if (!Lex()) return false;
            } else if (IsWord("attrs")) {
                if (attributed) return Fail(fTok.line, "the attributes are given twice");
                attributed = true;
                int line = fTok.line;
                if (!Lex()) return false;
                int count = 0;
                for (; fTok.kind == kNumber || IsWord("protected"); count++) {
                    int64 bits = 0x8;
                    if (fTok.kind == kNumber && !Value(0, UINT32_MAX, "the attributes", &bits)) return false;
                    r.attributes |= uint32(bits);
                    if (!Lex()) return false;
                }
                if (count == 0)
                    return Fail(line, "expected attribute bits or \"protected\" after \"attrs\", found " +
                                          Describe(fTok));
                if (r.attributes & 0x2)
                    return Fail(line, "attribute 0x2 marks a resource not yet written and cannot be stored");
            } else {
                break;
            }
        }

        int line = fTok.line;
        if (IsWord("string")) {
            if (!Lex() || !Expect(kText, "a text in double quotes") || !AppendPStr(&r.data, fTok.text, fTok.line))
                return false;
            if (!Lex()) return false;
        } else if (IsWord("strings")) {
            if (!ParseStrings(&r.data)) return false;
        } else if (IsWord("record")) {
            if (!ParseRecord(&r.data)) return false;
        } else if (IsWord("file")) {
            if (!Lex() || !Expect(kText, "a file name in double quotes") || !ReadIncluded(fTok.text, &r.data))
                return false;
            if (!Lex()) return false;
        } else if (IsWord("menu")) {
            if (!ParseMenu(&r.data)) return false;
        } else if (IsWord("compressed")) {
            if (!Lex()) return false;
            if (!IsWord("file")) return Fail(fTok.line, "expected \"file\" after \"compressed\", found " + Describe(fTok));
            std::vector<uint8> plain;
            if (!Lex() || !Expect(kText, "a file name in double quotes") || !ReadIncluded(fTok.text, &plain))
                return false;
            if (!Compress(plain, &r.data)) return false;
            if (!Lex()) return false;
        } else {
            return Fail(line, "expected a body (string, strings, record, menu, file or compressed file), found " +
                                  Describe(fTok));
        }
        fResources->push_back(std::move(r));
        return true;
    }

    static bool IsFieldWord(const std::string &w) {
        static const char *const kWords[] = {"float64", "fourcc", "pstring", "padded", "hex", "bits",
                                             "legend",  "pixels", "sized",   "block"};
        for (const IntField &f : kIntFields)
            if (w == f.word) return true;
        for (const char *k : kWords)
            if (w == k) return true;
        return false;
    }

    // template <name> <param>... { <field>... }: record fields that a record
    // takes by name, each parameter ($param in the body) given a value at
    // each use. The body is kept as tokens and read at each use.
    bool ParseTemplate() {
        const int line = fTok.line;
        if (!Lex() || !Expect(kWord, "a template name")) return false;
        const std::string name = fTok.text;
        if (IsFieldWord(name)) return Fail(fTok.line, "\"" + name + "\" is a field and cannot name a template");
        if (fTemplates->count(name)) return Fail(fTok.line, "the template \"" + name + "\" is defined twice");
        Template t;
        if (!Lex()) return false;
        for (; fTok.kind == kWord; ) {
            for (const std::string &p : t.params)
                if (p == fTok.text) return Fail(fTok.line, "the parameter \"" + p + "\" is named twice");
            t.params.push_back(fTok.text);
            if (!Lex()) return false;
        }
        if (!Expect(kOpen, "a parameter name or '{'")) return false;
        for (int nesting = 1;;) {
            if (!Lex()) return false;
            if (fTok.kind == kEnd) return Fail(line, "the template \"" + name + "\" has no closing '}'");
            if (fTok.kind == kOpen) nesting++;
            if (fTok.kind == kClose && --nesting == 0) break;
            if (fTok.kind == kParam &&
                std::find(t.params.begin(), t.params.end(), fTok.text) == t.params.end())
                return Fail(fTok.line, "\"$" + fTok.text + "\" is no parameter of the template \"" + name + "\"");
            t.body.push_back(fTok);
        }
        (*fTemplates)[name] = std::move(t);
        return Lex();
    }

    // use "<path>": the templates of another file (relative to this source's
    // folder), which holds only templates and uses.
    bool ParseUse() {
        if (!Lex() || !Expect(kText, "a file name in double quotes")) return false;
        if (fUseDepth >= kMaxTemplateDepth) return Fail(fTok.line, "files use one another too deeply");
        std::vector<uint8> bytes;
        if (!ReadIncluded(fTok.text, &bytes)) return false;
        const std::string path = fIncludes->back();
        const std::string text(bytes.begin(), bytes.end());
        Parser used(path, text, nullptr, fIncludes, fTemplates, fUseDepth + 1);
        if (!used.Run(&fError)) return false;
        return Lex();
    }

    // A use of template t (fTok its name): reads one value (a number, text,
    // code or word, such as a field's name) for each parameter, then reads
    // the body with the values in place of the parameters before what
    // follows the use.
    bool Expand(const Template &t) {
        const int line = fTok.line;
        const std::string name = fTok.text;
        const int depth = fTok.depth + 1;
        if (depth > kMaxTemplateDepth) return Fail(line, "templates nest too deeply at \"" + name + "\"");
        std::vector<Token> values;
        for (const std::string &p : t.params) {
            if (!Lex()) return false;
            if (fTok.kind != kNumber && fTok.kind != kText && fTok.kind != kCode && fTok.kind != kWord)
                return Fail(fTok.line, "expected a value for \"" + p + "\" of the template \"" + name +
                                           "\", found " + Describe(fTok));
            values.push_back(fTok);
        }
        std::vector<Token> expansion;
        for (const Token &b : t.body) {
            Token tok = b;
            if (b.kind == kParam) {
                const size_t i = size_t(std::find(t.params.begin(), t.params.end(), b.text) - t.params.begin());
                tok = values[i];
            }
            tok.depth = depth;
            expansion.push_back(std::move(tok));
        }
        fPending.insert(fPending.begin(), expansion.begin(), expansion.end());
        return Lex();
    }

    // strings { "..." ... }: an int16 count, then the Pascal strings.
    bool ParseStrings(std::vector<uint8> *out) {
        if (!Lex() || !Expect(kOpen, "'{' after \"strings\"") || !Lex()) return false;
        out->assign(2, 0);
        int count = 0;
        while (fTok.kind == kText) {
            if (++count > 32767) return Fail(fTok.line, "a string list holds at most 32767 strings");
            if (!AppendPStr(out, fTok.text, fTok.line) || !Lex()) return false;
        }
        if (!Expect(kClose, "a text in double quotes or '}'")) return false;
        (*out)[0] = uint8(count >> 8);
        (*out)[1] = uint8(count);
        return Lex();
    }

    // record { field ... }: fields of big-endian numbers, codes, Pascal
    // strings, hexadecimal bytes and rows of pixels, back to back without
    // padding, and sized groups of fields. A legend holds from where it is
    // given to the record's end.
    bool ParseRecord(std::vector<uint8> *out) {
        if (!Lex() || !Expect(kOpen, "'{' after \"record\"") || !Lex()) return false;
        int legend[256];
        for (int &b : legend) b = -1;
        return ParseFields(out, legend);
    }

    // sized { field ... } and block '<code>' { field ... }: the fields after
    // an int32 length that counts itself (and, for a block, the code after
    // it), so that panel scripts' records and data blocks are never counted
    // by hand.
    bool ParseSized(std::vector<uint8> *out, int *legend, bool block) {
        std::vector<uint8> group(4, 0);
        if (!Lex()) return false;
        if (block) {
            uint32 code;
            if (!Expect(kCode, "a four-character code after \"block\"") || !CodeValue(&code) || !Lex()) return false;
            AppendBigEndian(&group, code, 4);
        }
        if (!Expect(kOpen, block ? "'{' after the block's code" : "'{' after \"sized\"") || !Lex() ||
            !ParseFields(&group, legend))
            return false;
        if (group.size() > INT32_MAX) return Fail(fTok.line, "a sized group longer than 2147483647 bytes");
        for (int i = 0; i < 4; i++) group[i] = uint8(group.size() >> (24 - 8 * i));
        out->insert(out->end(), group.begin(), group.end());
        return true;
    }

    // Fields up to and past the closing '}'.
    bool ParseFields(std::vector<uint8> *out, int *legend) {
        while (fTok.kind != kClose) {
            if (fTok.kind != kWord)
                return Fail(fTok.line, "expected a field (int8, int16, int32, uint8, uint16, uint32, float64, fourcc, "
                                       "pstring, padded, hex, bits, legend, pixels, sized, block) or '}', found " +
                                           Describe(fTok));
            std::string field = fTok.text;
            int line = fTok.line;
            if (field == "legend") {
                if (!ParseLegend(legend)) return false;
                continue;
            }
            if (field == "sized" || field == "block") {
                if (!ParseSized(out, legend, field == "block")) return false;
                continue;
            }
            if (auto t = fTemplates->find(field); t != fTemplates->end()) {
                if (!Expand(t->second)) return false;
                continue;
            }
            const IntField *intField = nullptr;
            for (const IntField &f : kIntFields)
                if (field == f.word) intField = &f;
            const bool realField = field == "float64";
            TokenKind operand = intField || realField ? kNumber : kText;
            if (field == "fourcc") operand = kCode;
            if (!intField && !realField && field != "fourcc" && field != "pstring" && field != "padded" && field != "hex" &&
                field != "bits" && field != "pixels")
                return Fail(line, "unknown field \"" + field + "\"");
            if (!Lex()) return false;
            int count = 0;
            for (; fTok.kind == operand; count++) {
                if (field == "bits") {
                    if (!AppendBits(out)) return false;
                } else if (field == "pixels") {
                    if (!AppendPixels(out, legend)) return false;
                } else if (realField) {
                    if (!RealValue(out)) return false;
                } else if (intField) {
                    int64 v;
                    if (!Value(intField->lo, intField->hi, field, &v)) return false;
                    AppendBigEndian(out, uint64(v), intField->width);
                } else if (operand == kCode) {
                    uint32 code;
                    if (!CodeValue(&code)) return false;
                    AppendBigEndian(out, code, 4);
                } else if (field == "pstring" || field == "padded") {
                    if (!AppendPStr(out, fTok.text, fTok.line)) return false;
                    if (field == "padded")
                        for (size_t n = fTok.text.size() + 1; n % 4; n++) out->push_back(0);
                } else if (!AppendHex(out)) {
                    return false;
                }
                if (!Lex()) return false;
            }
            if (count == 0) {
                const char *what = operand == kNumber ? "a number" : operand == kCode ? "a four-character code"
                                                                                     : "a text in double quotes";
                return Fail(fTok.line, "expected " + std::string(what) + " after \"" + field + "\", found " +
                                           Describe(fTok));
            }
        }
        return Lex();
    }

    // menu version <n> [header <a> <b> <c> <d>] { <level> "<name>" "<tag>"
    // <flags> "<shortcut>" ... }: a run-time menu description as an 'RTMN'
    // holds it, the version word first. Versions 1 and 0x1000000 are the old
    // form (no header words, no hashes); any other is written in the current
    // form, its hashes 0 (readers compute their own). A header not given is
    // four zero words.
    bool ParseMenu(std::vector<uint8> *out) {
        int64 version = 0;
        if (!Lex() || !IsWord("version"))
            return Fail(fTok.line, "expected \"version\" after \"menu\", found " + Describe(fTok));
        if (!Lex() || !Expect(kNumber, "the version") || !Value(0, UINT32_MAX, "a version", &version) || !Lex())
            return false;
        const bool oldForm = version == 1 || version == 0x1000000;
        int64 header[4] = {0, 0, 0, 0};
        if (IsWord("header")) {
            if (oldForm) return Fail(fTok.line, "the old form of a menu has no header words");
            for (int64 &h : header) {
                if (!Lex() || !Expect(kNumber, "a header word") || !Value(INT32_MIN, UINT32_MAX, "a header word", &h))
                    return false;
            }
            if (!Lex()) return false;
        }
        if (!Expect(kOpen, "'{' after the menu's version") || !Lex()) return false;
        std::vector<uint8> entries;
        int64 count = 0;
        auto appendString = [&entries](const std::string &t) {
            AppendBigEndian(&entries, t.size(), 4);
            entries.insert(entries.end(), t.begin(), t.end());
        };
        while (fTok.kind == kNumber) {
            int64 level = 0, flags = 0;
            if (!Value(0, UINT32_MAX, "a level", &level)) return false;
            AppendBigEndian(&entries, uint64(level), 4);
            if (!Lex() || !Expect(kText, "the entry's name in double quotes")) return false;
            appendString(fTok.text);
            if (!Lex() || !Expect(kText, "the entry's tag in double quotes")) return false;
            appendString(fTok.text);
            if (!oldForm) AppendBigEndian(&entries, 0, 4);
            if (!Lex() || !Expect(kNumber, "the entry's flags") || !Value(0, UINT32_MAX, "flags", &flags)) return false;
            AppendBigEndian(&entries, uint64(flags), 4);
            if (!Lex() || !Expect(kText, "the entry's shortcut in double quotes")) return false;
            appendString(fTok.text);
            count++;
            if (!Lex()) return false;
        }
        if (!Expect(kClose, "an entry's level or '}'")) return false;
        AppendBigEndian(out, uint64(version), 4);
        if (!oldForm)
            for (int64 h : header) AppendBigEndian(out, uint64(h), 4);
        AppendBigEndian(out, uint64(count), 4);
        out->insert(out->end(), entries.begin(), entries.end());
        return Lex();
    }

    // legend "<c>" <byte> ...: the byte that each character of later pixels
    // rows stands for.
    bool ParseLegend(int *legend) {
        int line = fTok.line;
        if (!Lex()) return false;
        int count = 0;
        for (; fTok.kind == kText; count++) {
            if (fTok.text.size() != 1 || fTok.text[0] == ' ' || fTok.text[0] == '\t')
                return Fail(fTok.line, "a legend names one character other than a blank, not " + fTok.spelling);
            const uint8 c = uint8(fTok.text[0]);
            if (!Lex() || !Expect(kNumber, "the byte of the legend's character")) return false;
            int64 v;
            if (!Value(0, 255, "a pixel byte", &v)) return false;
            legend[c] = int(v);
            if (!Lex()) return false;
        }
        if (count == 0)
            return Fail(line, "expected a character in double quotes after \"legend\", found " + Describe(fTok));
        return true;
    }

    // One row of 1-bit pixels, '#' set and '.' clear, first pixel in the
    // high bit; blanks are ignored. The row fills whole bytes.
    bool AppendBits(std::vector<uint8> *out) {
        uint8 byte = 0;
        int n = 0;
        for (char c : fTok.text) {
            if (c == ' ' || c == '\t') continue;
            if (c != '#' && c != '.') return Fail(fTok.line, "bits rows hold only '#' and '.': " + fTok.spelling);
            byte = uint8(byte << 1 | (c == '#'));
            if (++n % 8 == 0) {
                out->push_back(byte);
                byte = 0;
            }
        }
        if (n % 8)
            return Fail(fTok.line, "a bits row of " + std::to_string(n) + " pixels does not fill whole bytes");
        return true;
    }

    // One row of pixels, a byte each through the legend; blanks are ignored.
    bool AppendPixels(std::vector<uint8> *out, const int *legend) {
        for (char c : fTok.text) {
            if (c == ' ' || c == '\t') continue;
            const int b = legend[uint8(c)];
            if (b < 0) return Fail(fTok.line, std::string("pixel '") + c + "' is not in the legend");
            out->push_back(uint8(b));
        }
        return true;
    }

    // Pairs of hexadecimal digits, blanks allowed between the pairs.
    bool AppendHex(std::vector<uint8> *out) {
        const std::string &s = fTok.text;
        for (size_t i = 0; i < s.size();) {
            if (s[i] == ' ' || s[i] == '\t') {
                i++;
                continue;
            }
            int hi = HexDigit(s[i]);
            int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
            if (hi < 0 || lo < 0) return Fail(fTok.line, "hex bytes are pairs of hexadecimal digits: " + fTok.spelling);
            out->push_back(uint8(hi * 16 + lo));
            i += 2;
        }
        return true;
    }

    // The zero-suppressed form of plain, as VI libraries store their members.
    bool Compress(const std::vector<uint8> &plain, std::vector<uint8> *out) {
        if (uint64(plain.size()) > 0xFFFFFFFFu)
            return Fail(fTok.line, "a file of " + std::to_string(plain.size()) + " bytes is too large to compress");
        out->assign(ZSCompressBound(plain.size()), 0);
        size_t used = 0;
        if (ZSCompress(plain.data(), plain.size(), out->data(), &used) != mgNoErr)
            return Fail(fTok.line, "cannot compress \"" + fTok.text + "\"");
        out->resize(used);
        return true;
    }

    // The bytes of a file named relative to the folder of the source file.
    bool ReadIncluded(const std::string &name, std::vector<uint8> *out) {
        std::filesystem::path p(name);
        if (p.is_relative()) p = std::filesystem::path(fPath).parent_path() / p;
        std::string path = p.string();
        FILE *f = fopen(path.c_str(), "rb");
        if (!f) return Fail(fTok.line, "cannot read \"" + path + "\": " + strerror(errno));
        uint8 buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
        int readError = ferror(f) ? errno : 0;
        fclose(f);
        if (readError) return Fail(fTok.line, "cannot read \"" + path + "\": " + strerror(readError));
        fIncludes->push_back(path);
        return true;
    }

    const std::string &fPath;
    const std::string &fText;
    std::vector<Resource> *fResources;
    std::vector<std::string> *fIncludes;
    Templates *fTemplates;
    int fUseDepth;
    std::deque<Token> fPending;  // the rest of the template expansions being read
    size_t fPos = 0;
    int fLine = 1;
    Token fTok;
    std::string fError;
};

}  // namespace

bool ParseRsrcText(const std::string &path, const std::string &text, std::vector<Resource> *resources,
                   std::vector<std::string> *includes, std::string *error) {
    Templates templates;
    Parser parser(path, text, resources, includes, &templates);
    return parser.Run(error);
}

}  // namespace qbrc
