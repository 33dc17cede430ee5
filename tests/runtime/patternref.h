// The pattern matcher as it was before its fast paths: decoding an opcode
// string and searching every start offset with a hash-set failure memo.
// The pattern tests check MatchPattern's offsets against it on random
// patterns and texts.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/qbmemory.h"
#include "runtime/pattern.h"
#include "types/datamgr.h"

namespace patternref {

enum OpKind : uint8 { kOpLiteral, kOpAny, kOpClass, kOpEndAnchor, kOpEnd };

// 256 membership bits.
using ByteSet = std::array<uint64, 4>;

inline bool Has(const ByteSet &s, uint8 c) { return (s[c >> 6] >> (c & 63)) & 1; }
inline void Add(ByteSet &s, uint8 c) { s[c >> 6] |= uint64(1) << (c & 63); }

struct Op {
    OpKind kind;
    uint8 quant;  // 0, kPatZeroOrMore, kPatOneOrMore or kPatZeroOrOne
    uint8 byte;   // a literal's byte
    int32 set;    // a class's index in Program::sets
};

struct Program {
    bool anchored = false;
    std::vector<Op> ops;  // ends with kOpEnd
    std::vector<ByteSet> sets;
};

// Digits, upper-case and lower-case letters form ranges among themselves.
inline int32 RangeKind(uint8 c) {
    if (c >= '0' && c <= '9') return 1;
    if (c >= 'A' && c <= 'Z') return 2;
    if (c >= 'a' && c <= 'z') return 3;
    return 0;
}

inline ByteSet ClassSet(const uint8 *c, int32 n) {
    ByteSet s{};
    uint8 negate = 0;
    int32 j = 0;
    if (n > 0 && (c[0] == '^' || c[0] == '~')) negate = c[j++];
    while (j < n) {
        const int32 kind = RangeKind(c[j]);
        if (j + 2 < n && c[j + 1] == '-' && kind && RangeKind(c[j + 2]) == kind && c[j] <= c[j + 2]) {
            for (int32 b = c[j]; b <= c[j + 2]; b++) Add(s, uint8(b));
            j += 3;
        } else {
            Add(s, c[j++]);
        }
    }
    if (negate) {
        for (uint64 &w : s) w = ~w;
        // Under '^' a control byte is never a member; under '~' one is a
        // member unless listed.
        if (negate == '^') s[0] &= ~uint64(0xFFFFFFFF);
    }
    return s;
}

// Decodes the opcode string of the pattern handle. False when it is
// malformed: no handle, a count outside the handle, an unknown opcode, an
// operand or class past the count, or no final 0 within it.
inline bool ReadProgram(UHandle pattern, Program &prog) {
    if (!pattern || !*pattern) return false;
    const int32 size = DSGetHandleSize(pattern);
    if (size < 4) return false;
    const int32 count = LoadI32(*pattern);
    if (count < 1 || count > size - 4) return false;
    const uint8 *b = *pattern + 4;
    int32 i = 0;
    if (b[0] == kPatAnchor) {
        prog.anchored = true;
        i = 1;
    }
    while (i < count) {
        const uint8 code = b[i++];
        if (code == kPatEnd) {
            prog.ops.push_back(Op{kOpEnd, 0, 0, 0});
            return true;
        }
        if (code == kPatEndAnchor) {
            prog.ops.push_back(Op{kOpEndAnchor, 0, 0, 0});
            continue;
        }
        uint8 base;
        OpKind kind;
        if (code >= kPatLiteral && code <= kPatLiteral + 4) {
            base = kPatLiteral;
            kind = kOpLiteral;
        } else if (code >= kPatAny && code <= kPatAny + 4) {
            base = kPatAny;
            kind = kOpAny;
        } else if (code >= kPatClass && code <= kPatClass + 4) {
            base = kPatClass;
            kind = kOpClass;
        } else {
            return false;
        }
        const uint8 quant = uint8(code - base);
        if (quant == 3) return false;  // two repetitions on one element
        Op op{kind, quant, 0, 0};
        if (kind == kOpLiteral) {
            if (i >= count) return false;
            op.byte = b[i++];
        } else if (kind == kOpClass) {
            if (i >= count) return false;
            const int32 n = b[i++];
            if (n < 1 || n - 1 > count - i) return false;
            op.set = int32(prog.sets.size());
            prog.sets.push_back(ClassSet(b + i, n - 1));
            i += n - 1;
        }
        prog.ops.push_back(op);
    }
    return false;
}

// ---- Matching -------------------------------------------------------------

// The (opcode, position) pairs known to fail, which no later attempt needs to
// try again: whether the rest of the pattern matches from a position does not
// depend on where the match began. A set of the failures met; once they are
// many enough to pay for clearing it, a bit table over every pair (when that
// stays small). A search that marks few pairs, as each call of a find-all
// loop over a long text does, never clears a table for the whole text.
class FailMemo {
public:
    FailMemo(int32 ops, int32 firstPos, int32 lastPos)
        : fFirst(firstPos), fWidth(int64(lastPos) - firstPos + 1) {
        const uint64 bits = uint64(ops) * uint64(fWidth);
        fTableWords = bits <= kDenseBits ? (bits + 63) / 64 : 0;
    }
    bool Failed(int32 op, int32 pos) const {
        if (pos < fFirst || !fUsed) return false;
        const uint64 key = Key(op, pos);
        if (fDense) return (fBits[key >> 6] >> (key & 63)) & 1;
        return fSet.count(key) != 0;
    }
    void Mark(int32 op, int32 pos) {
        if (pos < fFirst) return;
        fUsed = true;
        const uint64 key = Key(op, pos);
        if (fDense) {
            fBits[key >> 6] |= uint64(1) << (key & 63);
            return;
        }
        fSet.insert(key);
        if (fTableWords && fSet.size() * kWordsPerMark >= fTableWords) {
            fBits.assign(size_t(fTableWords), 0);
            for (uint64 k : fSet) fBits[k >> 6] |= uint64(1) << (k & 63);
            fSet = {};
            fDense = true;
        }
    }

private:
    static constexpr uint64 kDenseBits = uint64(1) << 26;
    // Table words cleared per failure met, at most, when switching.
    static constexpr uint64 kWordsPerMark = 8;
    uint64 Key(int32 op, int32 pos) const { return uint64(op) * uint64(fWidth) + uint64(pos - fFirst); }
    int32 fFirst;
    int64 fWidth;
    uint64 fTableWords;  // the bit table's size; 0 when it would be too big
    bool fUsed = false;
    bool fDense = false;
    std::vector<uint64> fBits;
    std::unordered_set<uint64> fSet;
};

class Matcher {
public:
    Matcher(const Program &prog, const uint8 *text, int32 len, int32 from)
        : fProg(prog), fText(text), fLen(len), fMemo(int32(prog.ops.size()), from, len) {}

    // Matches the opcodes from op on at pos; true with *end the match end.
    bool Run(int32 op, int32 pos, int32 *end);

private:
    struct Frame {
        int32 op;   // the repeated opcode
        int32 pos;  // where its repetition began
        int32 k;    // the repetition length being tried
        int32 min;
    };

    bool Takes(const Op &op, uint8 c) const {
        switch (op.kind) {
        case kOpLiteral: return c == op.byte;
        case kOpAny: return true;
        case kOpClass: return Has(fProg.sets[size_t(op.set)], c);
        default: return false;
        }
    }
    // How many bytes from pos the repetition may take at most.
    int32 Longest(const Op &op, int32 pos) const {
        const int32 limit = op.quant == kPatZeroOrOne ? std::min(1, fLen - pos) : fLen - pos;
        if (op.kind == kOpAny) return limit;
        int32 k = 0;
        while (k < limit && Takes(op, fText[pos + k])) k++;
        return k;
    }

    const Program &fProg;
    const uint8 *fText;
    int32 fLen;
    FailMemo fMemo;
    std::vector<Frame> fStack;
};

// Backtracks on fStack rather than by recursion: each frame is a repetition
// still holding shorter lengths to try. A repetition first takes all it can,
// then gives back one byte at a time down to its minimum.
inline bool Matcher::Run(int32 i, int32 p, int32 *end) {
    fStack.clear();
    for (;;) {
        // Walk forward from (i, p) until the match ends (return) or this
        // attempt fails (break).
        for (;;) {
            if (fMemo.Failed(i, p)) break;
            const Op &op = fProg.ops[size_t(i)];
            if (op.kind == kOpEnd) {
                *end = p;
                return true;
            }
            if (op.kind == kOpEndAnchor) {
                if (p != fLen) break;
                i++;
                continue;
            }
            if (!op.quant) {
                if (p >= fLen || !Takes(op, fText[p])) break;
                i++;
                p++;
                continue;
            }
            // A repetition of zero or more, or one or more, ends where one
            // beginning a byte earlier or later ends, bar one length: one
            // byte later than a failed one it fails; one byte earlier than a
            // failed one it has only its shortest length left to try.
            const int32 min = op.quant == kPatOneOrMore ? 1 : 0;
            int32 most;
            if (op.quant == kPatZeroOrOne) {
                most = Longest(op, p);
            } else if (p > 0 && fMemo.Failed(i, p - 1) && Takes(op, fText[p - 1])) {
                most = -1;
            } else if (p < fLen && fMemo.Failed(i, p + 1)) {
                most = min == 0 || Takes(op, fText[p]) ? min : -1;
            } else {
                most = Longest(op, p);
            }
            if (most < min) {
                fMemo.Mark(i, p);
                break;
            }
            fStack.push_back(Frame{i, p, most, min});
            i++;
            p += most;
        }
        // The attempt that began at the top frame's current length failed:
        // try its next shorter length, or give the frame up.
        for (;;) {
            if (fStack.empty()) return false;
            Frame &f = fStack.back();
            fMemo.Mark(f.op + 1, f.pos + f.k);
            if (f.k > f.min) {
                f.k--;
                i = f.op + 1;
                p = f.pos + f.k;
                break;
            }
            fMemo.Mark(f.op, f.pos);
            fStack.pop_back();
        }
    }
}

// The first position from `from` where the program matches, with its end;
// -1 when there is none.
inline int32 Search(const Program &prog, const uint8 *text, int32 len, int32 from, int32 *end) {
    Matcher m(prog, text, len, from);
    if (prog.anchored) return m.Run(0, from, end) ? from : -1;
    // The leading literal bytes, looked for as a block before the matcher
    // runs on what follows them.
    std::vector<uint8> lead;
    while (lead.size() < prog.ops.size() && prog.ops[lead.size()].kind == kOpLiteral &&
           !prog.ops[lead.size()].quant)
        lead.push_back(prog.ops[lead.size()].byte);
    if (lead.empty()) {
        for (int32 s = from; s < len; s++)
            if (m.Run(0, s, end)) return s;
        return -1;
    }
    const int32 n = int32(lead.size());
    for (int32 s = from; s <= len - n;) {
        const void *hit = memchr(text + s, lead[0], size_t(len - n + 1 - s));
        if (!hit) break;
        s = int32(static_cast<const uint8 *>(hit) - text);
        if (memcmp(text + s + 1, lead.data() + 1, size_t(n - 1)) == 0 && m.Run(n, s + n, end)) return s;
        s++;
    }
    return -1;
}

// The start of the match MatchPattern reports (and its end in *end), or -1.
inline int32 Find(UHandle pattern, const uint8 *text, int32 len, int32 offset, int32 *end) {
    if (len < 0 || !text) len = 0;
    if (offset < 0) offset = 0;
    *end = -1;
    Program prog;
    if (offset > len || !ReadProgram(pattern, prog)) return -1;
    return Search(prog, text, len, offset, end);
}

}  // namespace patternref
