// The built-in type descriptors (gTDTable) and the compact notation they are
// written in. The notation builder is constexpr: the table is turned into
// big-endian descriptor bytes at compile time and lies in read-only data, and
// tests build their descriptors from the same notation at run time.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// The number of built-in descriptors; gTDTable has one more entry, a null.
constexpr int32 kTDTableCount = 133;
// The largest descriptor: its size word is a positive int16.
constexpr int32 kTDMaxSize = 32767;

extern "C" {
// The built-in descriptors, entry i for built-in i; entries 0-14 are the
// numeric types whose codes are their indices. The bytes are read-only: a
// routine that writes into a descriptor is given a copy.
extern const ConstTDPtr gTDTable[kTDTableCount + 1];
}

// The compact notation, one descriptor a text:
//   void i8 i16 i32 i64 u8 u16 u32 u64 sgl dbl ext csg cdb cxt bool
//   sgl..cxt unit b^e ...        a number with unit terms (base index b, exponent e)
//   string, path, strview        size code -1; string(0x33) gives that code;
//     string<16>, path<fixed 16>, string<0x80000010>   with a size code
//   handle(k)  block(n)  variant(k)
//   []T, [,]T, [fixed 3, 4, ]T   an array (an empty dimension is variable);
//     sub[]T a sub-array
//   {T, ...}  union{T, ...}      cluster and union; Tx3 is three equal elements
//   enum8("a", "b"), enum16(...), enum32(...)
//   refnum(k)  refnum(1, T)  refnum(6, name "Instr")  refnum(8, sub-kind 1, 0)
//     refnum(8, sub-kind 2, T)
//   connpane(pane)  connpane(pane, flags1, flags2){T1, T2}
//   typedef(word, "name", T)
//   code(0xNNNN)  code(0xNNNN, T)   any code word, with no content or an inner descriptor
//   flag(0x8000) T               ORs a flag value of the code word into T
//   (T)                          grouping, so that an array element may carry a label
// A quoted text after a type is its label (flag 0x4000); an asterisk is an
// empty label. Texts take the escapes \0, \\, \" and \xHH.
namespace tdnotation_detail {

class Builder {
public:
    constexpr Builder(const char *text, uint8 *out, int32 cap) : fText(text), fOut(out), fCap(cap) {}

    // The descriptor's size, or -1.
    constexpr int32 Run() {
        if (!fText) return -1;
        Element();
        SkipSpace();
        if (Peek() != 0) fOk = false;
        return fOk ? fLen : -1;
    }

private:
    static constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static constexpr int32 HexDigit(char c) {
        return IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    }
    static constexpr bool IsWordChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
    }

    // Marks the text as not in the notation; returns value for the caller's convenience.
    constexpr int32 Fail(int32 value = -1) {
        fOk = false;
        return value;
    }

    constexpr char Peek(int32 ahead = 0) const {
        for (int32 i = 0; i < ahead; i++)
            if (fText[fPos + i] == 0) return 0;
        return fText[fPos + ahead];
    }
    constexpr void SkipSpace() {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n') fPos++;
    }
    constexpr bool Accept(char c) {
        SkipSpace();
        if (Peek() != c) return false;
        fPos++;
        return true;
    }
    constexpr void Expect(char c) {
        if (!Accept(c)) fOk = false;
    }
    // Takes the word when it stands alone (a following "xN" repeat counts as
    // a separator).
    constexpr bool AcceptWord(const char *w) {
        SkipSpace();
        int32 n = 0;
        while (w[n]) {
            if (Peek(n) != w[n]) return false;
            n++;
        }
        char next = Peek(n);
        if (IsWordChar(next) && !(next == 'x' && IsDigit(Peek(n + 1)))) return false;
        fPos += n;
        return true;
    }
    constexpr int64 Number() {
        SkipSpace();
        bool negative = Accept('-');
        int64 v = 0;
        int32 digits = 0;
        if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            fPos += 2;
            for (;; digits++, fPos++) {
                char c = Peek();
                int32 d = HexDigit(c);
                if (d < 0) break;
                v = v * 16 + d;
                if (v > (int64(1) << 40)) v = Fail(0);
            }
        } else {
            for (; IsDigit(Peek()); digits++, fPos++) {
                v = v * 10 + (Peek() - '0');
                if (v > (int64(1) << 40)) v = Fail(0);
            }
        }
        if (digits == 0) fOk = false;
        return negative ? -v : v;
    }
    constexpr int32 Number16() {
        int64 v = Number();
        if (v < -32768 || v > 65535) fOk = false;
        return int32(v);
    }
    // A size code: "fixed n", or the int32 itself (hex above 0x7FFFFFFF too).
    constexpr int32 SizeCode() {
        if (AcceptWord("fixed")) {
            int64 n = Number();
            if (n < 0 || n > 0x7FFFFFFF) fOk = false;
            return int32(uint32(n) | 0x80000000u);
        }
        int64 v = Number();
        if (v < -int64(0x80000000) || v > int64(0xFFFFFFFF)) fOk = false;
        return int32(uint32(uint64(v)));
    }
    // A quoted text into buf; its length, or -1.
    constexpr int32 Text(uint8 (&buf)[256]) {
        if (!Accept('"')) return Fail();
        int32 n = 0;
        for (;;) {
            char c = Peek();
            if (c == 0) return Fail();
            fPos++;
            if (c == '"') break;
            uint8 b = uint8(c);
            if (c == '\\') {
                // A backslash that ends the text escapes nothing: the text
                // ends there, unterminated.
                char e = Peek();
                if (e == 0) return Fail();
                fPos++;
                if (e == '0') b = 0;
                else if (e == '\\' || e == '"') b = uint8(e);
                else if (e == 'x') {
                    int32 v = 0;
                    for (int32 k = 0; k < 2; k++, fPos++) {
                        char h = Peek();
                        int32 d = HexDigit(h);
                        if (d < 0) return Fail();
                        v = v * 16 + d;
                    }
                    b = uint8(v);
                } else {
                    return Fail();
                }
            }
            if (n == 255) return Fail();
            buf[n++] = b;
        }
        return n;
    }

    constexpr void Put8(int32 b) {
        if (fLen >= kTDMaxSize) {
            fOk = false;
            return;
        }
        if (fOut) {
            if (fLen >= fCap) fOk = false;
            else fOut[fLen] = uint8(b);
        }
        fLen++;
    }
    constexpr void Put16(int32 v) {
        Put8(v >> 8);
        Put8(v);
    }
    constexpr void Put32(int32 v) {
        Put16(int32(uint32(v) >> 16));
        Put16(v & 0xFFFF);
    }
    constexpr void Set8(int32 at, int32 b) {
        if (fOut && at < fCap) fOut[at] = uint8(b);
    }
    constexpr void Set16(int32 at, int32 v) {
        Set8(at, v >> 8);
        Set8(at + 1, v);
    }
    constexpr int32 Get8(int32 at) const { return fOut && at < fCap ? fOut[at] : 0; }
    // A Pascal string padded to an even length.
    constexpr void PutPadded(const uint8 (&buf)[256], int32 n) {
        Put8(n);
        for (int32 i = 0; i < n; i++) Put8(buf[i]);
        if ((n & 1) == 0) Put8(0);
    }
    constexpr void Header(int32 codeWord) {
        Put16(0);  // size word, set when the descriptor is complete
        Put16(codeWord);
    }
    constexpr void Finish(int32 start) {
        if (fLen - start > kTDMaxSize) fOk = false;
        Set16(start, fLen - start);
    }

    // A type with an optional label.
    constexpr void Element() {
        int32 start = fLen;
        Type();
        SkipSpace();
        if (!fOk) return;
        uint8 label[256] = {};
        int32 n = -1;
        if (Accept('*')) n = 0;
        else if (Peek() == '"') n = Text(label);
        if (n < 0) return;
        if (fLabelledAt == start) {  // "(T "a") "b"": one descriptor, one label
            fOk = false;
            return;
        }
        fLabelledAt = start;
        Set8(start + 2, Get8(start + 2) | 0x40);
        PutPadded(label, n);
        Finish(start);
    }
    // Elements up to the closing character, "Tx3" repeating one; their count.
    constexpr int32 Items(char close) {
        int32 count = 0;
        if (Accept(close)) return 0;
        while (fOk) {
            int32 start = fLen;
            Element();
            int64 repeat = 1;
            SkipSpace();
            if (Peek() == 'x' && IsDigit(Peek(1))) {
                fPos++;
                repeat = Number();
                if (repeat < 1 || repeat > kTDMaxSize) return Fail(0);
            }
            int32 one = fLen - start;
            for (int64 r = 1; r < repeat && fOk; r++)
                for (int32 i = 0; i < one; i++) Put8(Get8(start + i));
            count += int32(repeat);
            if (Accept(',')) continue;
            Expect(close);
            break;
        }
        if (count > 32767) fOk = false;
        return count;
    }
    constexpr void Cluster(int32 code) {
        Header(code);
        int32 countAt = fLen;
        Put16(0);
        Set16(countAt, Items('}'));
    }
    constexpr void Enum(int32 code) {
        Header(code);
        int32 countAt = fLen;
        Put16(0);
        Expect('(');
        int32 count = 0, total = 0;
        if (Accept(')')) return;
        while (fOk) {
            uint8 item[256] = {};
            int32 n = Text(item);
            if (n < 0) return;
            Put8(n);
            for (int32 i = 0; i < n; i++) Put8(item[i]);
            total += 1 + n;
            count++;
            if (Accept(',')) continue;
            Expect(')');
            break;
        }
        if (total & 1) Put8(0);
        Set16(countAt, count);
    }
    constexpr void Array(int32 code) {
        Header(code);
        int32 countAt = fLen;
        Put16(0);
        int32 dims = 0;
        while (fOk) {
            SkipSpace();
            Put32(Peek() == ',' || Peek() == ']' ? -1 : SizeCode());
            dims++;
            if (Accept(',')) continue;
            Expect(']');
            break;
        }
        Set16(countAt, dims);
        Type();
    }
    constexpr void Refnum() {
        Header(tdRefnum);
        Expect('(');
        int32 kind = Number16();
        Put16(kind);
        if (kind == refKindRecordType) {
            Expect(',');
            Element();
        } else if (kind == refKindClassName6 || kind == refKindClassName7 || kind == refKindClassName10) {
            Expect(',');
            AcceptWord("name");
            uint8 name[256] = {};
            int32 n = Text(name);
            if (n < 0) return;
            PutPadded(name, n);
        } else if (kind == refKindObject) {
            Expect(',');
            AcceptWord("sub-kind");
            int32 sub = Number16();
            Put16(sub);
            Expect(',');
            if (sub == 2) {
                Element();
            } else {
                AcceptWord("int16");
                Put16(Number16());
            }
        }
        Expect(')');
    }
    constexpr void ConnPane() {
        Header(tdConnPane);
        Expect('(');
        int32 countAt = fLen;
        Put16(0);
        Put16(Number16());
        int32 flagWords = 0;
        while (fOk && Accept(',')) {
            Put16(Number16());
            flagWords++;
        }
        Expect(')');
        if (flagWords > 0) {
            Expect('{');
            if (Items('}') != flagWords) fOk = false;
        }
        Set16(countAt, flagWords);
    }
    constexpr bool SizedString(const char *word, int32 code) {
        if (!AcceptWord(word)) return false;
        if (code == tdString && Accept('(')) {
            int64 c = Number();
            if (c < 0 || c > 0xFF) fOk = false;
            code = int32(c);
            Expect(')');
        }
        Header(code);
        int32 size = -1;
        if (Accept('<')) {
            size = SizeCode();
            Expect('>');
        }
        Put32(size);
        return true;
    }

    // A number type, with unit terms after "unit" for the reals and complexes.
    constexpr bool NumberType(int32 start) {
        struct Plain {
            const char *word;
            int32 code;
        };
        constexpr Plain plain[] = {
            {"void", tdVoid},    {"i8", tdInt8},       {"i16", tdInt16},        {"i32", tdInt32},
            {"i64", tdInt64},    {"u8", tdUInt8},      {"u16", tdUInt16},       {"u32", tdUInt32},
            {"u64", tdUInt64},   {"sgl", tdFloat32},   {"dbl", tdFloat64},      {"ext", tdFloatExt},
            {"csg", tdComplex64}, {"cdb", tdComplex128}, {"cxt", tdComplexExt}, {"bool", tdBoolean},
        };
        for (const Plain &p : plain) {
            if (!AcceptWord(p.word)) continue;
            Header(p.code);
            if (p.code >= tdFloat32 && p.code <= tdComplexExt && AcceptWord("unit")) {
                Set8(start + 3, p.code + 0x10);
                int32 countAt = fLen;
                Put16(0);
                int32 terms = 0;
                for (SkipSpace(); fOk && (IsDigit(Peek()) || Peek() == '-'); SkipSpace()) {
                    Put16(Number16());
                    Expect('^');
                    Put16(Number16());
                    terms++;
                }
                if (terms == 0) Fail();
                Set16(countAt, terms);
            }
            return true;
        }
        return false;
    }
    constexpr void TypeDef() {
        Header(tdTypeDef);
        Expect('(');
        int64 word = Number();
        if (word < -int64(0x80000000) || word > int64(0xFFFFFFFF)) Fail();
        Put32(int32(uint32(uint64(word))));
        Expect(',');
        uint8 name[256] = {};
        int32 n = Text(name);
        if (n < 0) return;
        PutPadded(name, n);
        Expect(',');
        Element();
        Expect(')');
    }
    // A one-word type with one number in parentheses: handle(k), variant(k).
    constexpr void WordArgument(int32 code) {
        Header(code);
        Expect('(');
        Put16(Number16());
        Expect(')');
    }

    // The type that starts at start, without label.
    constexpr void Core(int32 start) {
        if (NumberType(start)) return;
        if (SizedString("string", tdString) || SizedString("path", tdPath) || SizedString("strview", tdStringView))
            return;
        if (Accept('[')) return Array(tdArray);
        if (Accept('{')) return Cluster(tdCluster);
        if (Accept('(')) {
            Element();
            return Expect(')');
        }
        if (AcceptWord("sub")) {
            Expect('[');
            return Array(tdSubArray);
        }
        if (AcceptWord("union")) {
            Expect('{');
            return Cluster(tdUnion);
        }
        if (AcceptWord("enum8")) return Enum(tdEnumU8);
        if (AcceptWord("enum16")) return Enum(tdEnumU16);
        if (AcceptWord("enum32")) return Enum(tdEnumU32);
        if (AcceptWord("refnum")) return Refnum();
        if (AcceptWord("connpane")) return ConnPane();
        if (AcceptWord("typedef")) return TypeDef();
        if (AcceptWord("handle")) return WordArgument(tdHandle);
        if (AcceptWord("variant")) return WordArgument(tdVariant);
        if (AcceptWord("block")) {
            Header(tdFixedBlock);
            Expect('(');
            int64 n = Number();
            if (n < 0 || n > 0x7FFFFFFF) Fail();
            Put32(int32(n));
            return Expect(')');
        }
        if (AcceptWord("code")) {
            Expect('(');
            int64 word = Number();
            if (word < 0 || word > 0xFFFF) Fail();
            Header(int32(word));
            if (Accept(',')) Element();
            return Expect(')');
        }
        if (AcceptWord("flag")) {
            Expect('(');
            int64 f = Number();
            Expect(')');
            if (f < 0 || f > 0xFFFF || (f & 0xFF)) Fail();
            Type();
            return Set8(start + 2, Get8(start + 2) | int32(f >> 8));
        }
        Fail();
    }
    // One type without label. The builder recurses once per nesting level;
    // the bound keeps its stack small whatever the text.
    constexpr void Type() {
        if (!fOk) return;
        if (++fDepth > kMaxNesting) {
            Fail();
            return;
        }
        int32 start = fLen;
        Core(start);
        Finish(start);
        fDepth--;
    }

    static constexpr int32 kMaxNesting = 200;

    const char *fText;
    uint8 *fOut;
    int32 fCap;
    int32 fPos = 0;
    int32 fLen = 0;
    int32 fDepth = 0;
    int32 fLabelledAt = -1;
    bool fOk = true;
};

}  // namespace tdnotation_detail

// Writes the descriptor that text gives in the compact notation into buf.
// Returns: its size in bytes; -1 when the text is not in the notation, when
// the descriptor would pass kTDMaxSize, or when it does not fit bufSize.
constexpr int32 TDBuildFromNotation(const char *text, uint8 *buf, int32 bufSize) {
    if (!buf || bufSize < 0) return -1;
    return tdnotation_detail::Builder(text, buf, bufSize).Run();
}
// The size of the descriptor that text gives, or -1 as TDBuildFromNotation.
constexpr int32 TDNotationSize(const char *text) {
    return tdnotation_detail::Builder(text, nullptr, 0).Run();
}

namespace tdnotation_detail {
// Not constexpr: reached while a constant is evaluated, it stops the build.
inline void BuildFailed() {}
}  // namespace tdnotation_detail

// A descriptor built at compile time.
template <int32 N>
struct TDImage {
    uint8 bytes[N];
};

// The descriptor of a notation text as a TDImage constant; text that is not in
// the notation does not compile.
#define QB_TD_NOTATION(text)                                                       \
    ([]() consteval {                                                              \
        constexpr int32 kSize = TDNotationSize(text);                              \
        static_assert(kSize > 0, "not a descriptor in the compact notation: " text); \
        TDImage<kSize> image{};                                                    \
        if (TDBuildFromNotation(text, image.bytes, kSize) != kSize)                \
            tdnotation_detail::BuildFailed();                                      \
        return image;                                                              \
    }())
