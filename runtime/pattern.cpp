// Patterns: MakePattern compiles pattern text into an opcode string and
// MatchPattern finds its leftmost, greedy match in a text. Compiled VI code
// calls both through the run-time routine table. Opcode strings are also
// read from files, so the matcher reads only within their count.
#include "runtime/pattern.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "runtime/lstrstore.h"
#include "types/datamgr.h"

namespace {

const char kDBSource[] = "pattern";

// True when n bytes at p overlap h's block.
bool InsideBlock(UHandle h, const uint8 *p, int32 n) {
    if (!h || !*h || !p || n <= 0) return false;
    const uint8 *b = *h;
    return p < b + DSGetHandleSize(h) && b < p + n;
}

// ---- Compiling ------------------------------------------------------------

bool IsQuantifier(uint8 c) { return c == '*' || c == '+' || c == '?'; }

uint8 QuantifierBit(uint8 c) {
    return c == '*' ? kPatZeroOrMore : c == '+' ? kPatOneOrMore : kPatZeroOrOne;
}

// The opcodes of n pattern bytes (the text already cut at its first 0).
// Returns false for a class longer than kPatMaxClassBytes.
bool CompilePattern(const uint8 *text, int32 n, std::vector<uint8> &ops) {
    const char *cursor = reinterpret_cast<const char *>(text);
    const char *end = cursor + n;
    // Where the last element's opcode lies while a quantifier may still
    // apply to it, else -1.
    ptrdiff_t element = -1;
    while (cursor < end) {
        const uint8 c = uint8(*cursor);
        const bool first = cursor == reinterpret_cast<const char *>(text);
        if (IsQuantifier(c) && element >= 0) {
            ops[size_t(element)] = uint8(ops[size_t(element)] + QuantifierBit(c));
            element = -1;
            cursor++;
            continue;
        }
        if (IsQuantifier(c)) {
            ops.push_back(kPatLiteral);
            ops.push_back(c);
            cursor++;
            continue;  // a literal quantifier takes no quantifier itself
        }
        if (c == '^' && first) {
            ops.push_back(kPatAnchor);
            element = -1;
            cursor++;
            continue;
        }
        if (c == '$' && cursor + 1 == end) {
            ops.push_back(kPatEndAnchor);
            element = -1;
            cursor++;
            continue;
        }
        element = ptrdiff_t(ops.size());
        if (c == '.') {
            ops.push_back(kPatAny);
            cursor++;
        } else if (c == '[') {
            cursor++;
            ops.push_back(kPatClass);
            const size_t lengthAt = ops.size();
            ops.push_back(1);
            int32 members = 0;
            while (cursor < end && *cursor != ']') {
                ops.push_back(uint8(ScanForBackslash(&cursor, end)));
                if (++members > kPatMaxClassBytes) return false;
            }
            if (cursor < end) cursor++;  // the ']'
            ops[lengthAt] = uint8(members + 1);
        } else {
            ops.push_back(kPatLiteral);
            ops.push_back(uint8(ScanForBackslash(&cursor, end)));
        }
    }
    ops.push_back(kPatEnd);
    return true;
}

}  // namespace

extern "C" MgErr MakePattern(int32 length, const uint8 *text, UHandle *pattern) {
    if (!pattern) {
        QB_ASSERT(pattern != nullptr);
        return mgErrArg;
    }
    if (length < 0 || !text) length = 0;
    const int64 size = 2 * int64(length) + 10;
    if (size > INT32_MAX) return mgErrMemFull;
    if (const void *nul = length ? memchr(text, 0, size_t(length)) : nullptr)
        length = int32(static_cast<const uint8 *>(nul) - text);

    std::vector<uint8> ops;
    ops.reserve(size_t(size));
    MgErr err = mgNoErr;
    if (!CompilePattern(text, length, ops)) {
        // An empty class: one byte that nothing is a member of.
        ops.assign({kPatClass, 1, kPatEnd});
        err = mgErrArg;
    }

    UHandle h = LoadHandleSlot(pattern);
    if (!h) {
        h = DSNewHandle(int32(size));
        if (!h) return mgErrMemFull;
        StoreHandleSlot(pattern, h);
    } else if (DSSetHandleSize(h, int32(size)) != mgNoErr) {
        // Whatever the handle held before must not match as this pattern.
        if (DSGetHandleSize(h) >= 4) StoreI32(*h, 0);
        return mgErrMemFull;
    }
    StoreI32(*h, int32(ops.size()));
    memcpy(*h + 4, ops.data(), ops.size());
    return err;
}

namespace {

// ---- Reading an opcode string ----------------------------------------------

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
int32 RangeKind(uint8 c) {
    if (c >= '0' && c <= '9') return 1;
    if (c >= 'A' && c <= 'Z') return 2;
    if (c >= 'a' && c <= 'z') return 3;
    return 0;
}

ByteSet ClassSet(const uint8 *c, int32 n) {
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
bool ReadProgram(UHandle pattern, Program &prog) {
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
// depend on where the match began. A bit for each pair, numbered position by
// position, kept in pages of 512 bits that are made only when a failure in
// them is met: a search that marks few pairs, as each call of a find-all
// loop over a long text does, never clears a table for the whole text, and
// one that marks many pays a bit each. Where the numbering would need too
// many pages (long patterns over long texts) the failures are a hash set.
class FailMemo {
public:
    FailMemo(int32 ops, int32 firstPos, int32 lastPos) : fOps(uint32(ops)), fFirst(firstPos) {
        const uint64 width = uint64(int64(lastPos) - firstPos + 1);
        fPaged = uint64(ops) * width <= kPagedBits;
    }
    bool Failed(int32 op, int32 pos) const {
        if (pos < fFirst || !fUsed) return false;
        const uint64 key = Key(op, pos);
        if (!fPaged) return fSet.count(key) != 0;
        const uint64 page = key >> kPageShift;
        if (page >= fTable.size() || !fTable[page]) return false;
        const uint64 bit = key & kPageMask;
        return (fPages[size_t(fTable[page] - 1) * kPageWords + (bit >> 6)] >> (bit & 63)) & 1;
    }
    void Mark(int32 op, int32 pos) {
        if (pos < fFirst) return;
        fUsed = true;
        const uint64 key = Key(op, pos);
        if (!fPaged) {
            fSet.insert(key);
            return;
        }
        const uint64 page = key >> kPageShift;
        if (page >= fTable.size()) fTable.resize(size_t(page) + 1, 0);
        if (!fTable[page]) {
            fPages.resize(fPages.size() + kPageWords, 0);
            fTable[page] = uint32(fPages.size() / kPageWords);
        }
        const uint64 bit = key & kPageMask;
        fPages[size_t(fTable[page] - 1) * kPageWords + (bit >> 6)] |= uint64(1) << (bit & 63);
    }

private:
    static constexpr int kPageShift = 9;
    static constexpr uint64 kPageMask = (uint64(1) << kPageShift) - 1;
    static constexpr size_t kPageWords = size_t(1) << (kPageShift - 6);
    // At most this many pairs are numbered: the page table then stays
    // within 16 MB however far out a failure lies.
    static constexpr uint64 kPagedBits = uint64(1) << 31;
    uint64 Key(int32 op, int32 pos) const { return uint64(pos - fFirst) * fOps + uint64(op); }
    uint32 fOps;
    int32 fFirst;
    bool fPaged;
    bool fUsed = false;
    std::vector<uint32> fTable;  // per page: its place in fPages plus 1, or 0
    std::vector<uint64> fPages;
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
bool Matcher::Run(int32 i, int32 p, int32 *end) {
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

// Fills starts with the bytes a match can begin with: those of each leading
// element up to and including the first that must take a byte. Returns
// false when the program can match the empty text or its first byte can be
// any: every offset is then worth trying.
bool FirstBytes(const Program &prog, std::array<uint8, 256> &starts) {
    for (const Op &op : prog.ops) {
        switch (op.kind) {
        case kOpLiteral: starts[op.byte] = 1; break;
        case kOpClass:
            for (int32 c = 0; c < 256; c++)
                if (Has(prog.sets[size_t(op.set)], uint8(c))) starts[size_t(c)] = 1;
            break;
        default: return false;  // any byte, or the end of the pattern
        }
        if (op.quant == 0 || op.quant == kPatOneOrMore) return true;
    }
    return false;
}

// The first position from `from` where the program matches, with its end;
// -1 when there is none.
int32 Search(const Program &prog, const uint8 *text, int32 len, int32 from, int32 *end) {
    Matcher m(prog, text, len, from);
    if (prog.anchored) return m.Run(0, from, end) ? from : -1;
    // The leading literal bytes, looked for as a block before the matcher
    // runs on what follows them.
    std::vector<uint8> lead;
    while (lead.size() < prog.ops.size() && prog.ops[lead.size()].kind == kOpLiteral &&
           !prog.ops[lead.size()].quant)
        lead.push_back(prog.ops[lead.size()].byte);
    if (lead.empty()) {
        // A match that cannot be empty begins with a byte its first
        // elements take: other offsets are not tried.
        std::array<uint8, 256> starts{};
        if (!FirstBytes(prog, starts)) {
            for (int32 s = from; s < len; s++)
                if (m.Run(0, s, end)) return s;
            return -1;
        }
        for (int32 s = from; s < len; s++)
            if (starts[text[s]] && m.Run(0, s, end)) return s;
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

}  // namespace

extern "C" MgErr MatchPattern(UHandle pattern, int32 length, const uint8 *text, int32 offset, LStrHandle *before,
                              LStrHandle *match, LStrHandle *after, int32 *offsetPastMatch) {
    if (length < 0 || !text) length = 0;
    if (offset < 0) offset = 0;

    // Text that lies in one of the output strings would move under the
    // first resize: work on a copy.
    std::vector<uint8> copy;
    for (LStrHandle *slot : {before, match, after}) {
        if (slot && InsideBlock(LoadHandleSlot(slot), text, length)) {
            copy.assign(text, text + length);
            text = copy.data();
            break;
        }
    }

    int32 start = -1, end = -1;
    Program prog;
    if (offset <= length && ReadProgram(pattern, prog)) start = Search(prog, text, length, offset, &end);

    if (offsetPastMatch) *offsetPastMatch = start >= 0 ? end : -1;
    MgErr err = mgNoErr;
    auto keep = [&err](MgErr e) {
        if (!err) err = e;
    };
    auto store = [&keep](LStrHandle *slot, const uint8 *p, int32 n) {
        if (slot) keep(SetLStrSlot(slot, PieceOf(p, n)));
    };
    if (start < 0) {
        store(before, text, length);
        store(match, text, 0);
        store(after, text, 0);
    } else {
        store(before, text, start);
        store(match, text + start, end - start);
        store(after, text + end, length - end);
    }
    return err;
}
