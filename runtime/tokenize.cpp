// TokenizeString: one token per call from a text, by the caller's lists of
// delimiters and operators, with the sorted orders and first-byte table the
// caller may keep between calls. Compiled VI code calls it through the
// run-time routine table; the lists and the cache are the VI's typed data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/pattern.h"
#include "runtime/lstrstore.h"
#include "types/datamgr.h"

namespace {

// The entries of the first-byte table: 256 for operators, 256 for delimiters.
constexpr int32 kTableEntries = 512;

using Bytes = StrPiece;

// The elements of an array of strings, as many as the count says and the
// block holds.
std::vector<Bytes> ListStrings(UHandle list) {
    std::vector<Bytes> out;
    const int32 count = StrArrayCount(list);
    out.reserve(size_t(count));
    for (int32 i = 0; i < count; i++) out.push_back(LStrPiece(StrArrayElement(list, i)));
    return out;
}

bool HasPercent(const Bytes &b) { return b.n && memchr(b.p, '%', size_t(b.n)); }
bool IsSpace(uint8 c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsBlank(uint8 c) { return c == ' ' || c == '\t'; }
bool IsLetter(uint8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8 c) { return c >= '0' && c <= '9'; }

// Byte comparison: the shorter of two texts that agree sorts first.
bool ByteLess(const Bytes &a, const Bytes &b) {
    const int32 c = a.n && b.n ? memcmp(a.p, b.p, size_t(std::min(a.n, b.n))) : 0;
    return c < 0 || (c == 0 && a.n < b.n);
}

struct Text {
    const uint8 *p;
    int32 n;
    bool StartsWith(int32 at, const Bytes &b) const {
        return b.n > 0 && b.n <= n - at && memcmp(p + at, b.p, size_t(b.n)) == 0;
    }
};

// One call's lists: delimiters (null: white space delimits) and operators.
struct Lists {
    bool whiteSpace = false;
    std::vector<Bytes> delimiters;
    std::vector<Bytes> operators;
    bool minusOperator = false;  // "-" alone is an operator
    bool plusOperator = false;
};

// How many bytes the code after a '%' (code) matches at text position q; 0
// when it fails. A number or identifier never begins with a blank, nor with
// a sign and a blank, and never takes a sign that is an operator by itself.
int32 CodeMatch(uint8 code, const Text &t, int32 q, const Lists &lists) {
    if (q >= t.n) return 0;
    const uint8 *at = t.p + q;
    const int32 rest = t.n - q;
    const uint8 c = *at;
    if (code == 's') {
        if (!IsLetter(c) && c != '_') return 0;
        int32 k = 1;
        while (k < rest && (IsLetter(at[k]) || IsDigit(at[k]) || at[k] == '_')) k++;
        return k;
    }
    if (IsBlank(c) || ((c == '-' || c == '+') && rest > 1 && IsBlank(at[1]))) return 0;
    if ((c == '-' && lists.minusOperator) || (c == '+' && lists.plusOperator)) return 0;
    const uint8 *cursor = at;
    switch (code | 0x20) {
    case 'd': DecStrToNum(&cursor, rest, numInt32); break;
    case 'b': BinStrToNum(&cursor, rest, numInt32); break;
    case 'o': OctStrToNum(&cursor, rest, numInt32); break;
    case 'x': HexStrToNum(&cursor, rest, numInt32); break;
    default: cursor = ScanNumExt(at, rest, '.'); break;  // e, f, g
    }
    return int32(cursor - at);
}

bool IsCode(uint8 c) {
    if (c == 's') return true;
    switch (c | 0x20) {
    case 'd': case 'b': case 'o': case 'x': case 'e': case 'f': case 'g': return true;
    default: return false;
    }
}

// How many input bytes the operator matches at p; 0 when it does not.
int32 OperatorMatch(const Bytes &op, const Text &t, int32 p, const Lists &lists) {
    int32 q = p;
    for (int32 i = 0; i < op.n;) {
        const uint8 b = op.p[i];
        uint8 want = b;
        if (b == '%' && i + 1 < op.n) {
            const uint8 code = op.p[i + 1];
            if (IsCode(code)) {
                const int32 k = CodeMatch(code, t, q, lists);
                if (!k) return 0;
                q += k;
                i += 2;
                continue;
            }
            // "%%" is a '%'; '%' and any other byte match themselves.
            if (code == '%') i++;
        }
        if (q >= t.n || t.p[q] != want) return 0;
        q++;
        i++;
    }
    return q - p;
}

// The best operator at a position: most input bytes, then the longer
// operator text, then the earlier one in the caller's list. Both ways of
// finding operators offer their candidates here, so that they agree.
struct BestOperator {
    int32 length = 0;
    int32 index = -1;
    int32 textLength = 0;
    void Offer(int32 matched, int32 i, int32 n) {
        if (matched <= 0) return;
        if (matched > length || (matched == length && (n > textLength || (n == textLength && i < index)))) {
            length = matched;
            index = i;
            textLength = n;
        }
    }
};

// Finds delimiters and operators by trying every one.
struct LinearFinder {
    const Lists &lists;
    int32 Delimiter(const Text &t, int32 p) const {
        int32 best = 0;
        for (const Bytes &d : lists.delimiters)
            if (d.n > best && t.StartsWith(p, d)) best = d.n;
        return best;
    }
    BestOperator Operator(const Text &t, int32 p) const {
        BestOperator best;
        for (int32 i = 0; i < int32(lists.operators.size()); i++) {
            const Bytes &op = lists.operators[size_t(i)];
            best.Offer(OperatorMatch(op, t, p, lists), i, op.n);
        }
        return best;
    }
};

// Finds them through a cache: the texts with the byte at p first, from the
// first-byte table, and every operator with '%'. Every index read from the
// cache is checked against the lists.
struct CachedFinder {
    const Lists &lists;
    const int32 *delimiterOrder;
    const int32 *operatorOrder;
    const int32 *table;
    int32 percent;

    int32 Delimiter(const Text &t, int32 p) const {
        if (p >= t.n) return 0;
        const int32 count = int32(lists.delimiters.size());
        const uint8 c = t.p[p];
        int32 best = 0;
        for (int32 k = table[256 + c] - 1; k >= 0 && k < count; k++) {
            const int32 i = delimiterOrder[k];
            if (i < 0 || i >= count) break;
            const Bytes &d = lists.delimiters[size_t(i)];
            if (!d.n || d.p[0] != c) break;
            if (d.n > best && t.StartsWith(p, d)) best = d.n;
        }
        return best;
    }
    BestOperator Operator(const Text &t, int32 p) const {
        BestOperator best;
        const int32 count = int32(lists.operators.size());
        for (int32 k = 0; k < percent; k++) {
            const int32 i = operatorOrder[k];
            if (i < 0 || i >= count) continue;
            const Bytes &op = lists.operators[size_t(i)];
            best.Offer(OperatorMatch(op, t, p, lists), i, op.n);
        }
        if (p >= t.n) return best;
        const uint8 c = t.p[p];
        for (int32 k = table[c] - 1; k >= percent && k < count; k++) {
            const int32 i = operatorOrder[k];
            if (i < 0 || i >= count) break;
            const Bytes &op = lists.operators[size_t(i)];
            if (!op.n || op.p[0] != c) break;
            if (t.StartsWith(p, op)) best.Offer(op.n, i, op.n);
        }
        return best;
    }
};

// ---- The cache ----------------------------------------------------------------

// The int32 words of the handle in slot when it holds an int32 count equal
// to `count` and that many words after it, each within 0..limit; else null.
const int32 *CachedWords(HandleSlot slot, int32 count, int32 limit) {
    UHandle h = slot.get();
    if (!h || !*h || DSGetHandleSize(h) < 4 + 4 * int64(count) || LoadI32(*h) != count) return nullptr;
    const int32 *words = reinterpret_cast<const int32 *>(*h + 4);
    for (int32 k = 0; k < count; k++)
        if (words[k] < 0 || words[k] > limit) return nullptr;
    return words;
}

// The cache's three handles when they suit lists of these counts: orders of
// as many indexes as the lists hold, each within its list, and table entries
// within the orders.
bool ReadCache(const TokenizerCache *cache, const Lists &lists, CachedFinder *f) {
    const int32 delimiters = int32(lists.delimiters.size());
    const int32 operators = int32(lists.operators.size());
    f->delimiterOrder = CachedWords(cache->delimiterOrder, delimiters, delimiters - 1);
    f->operatorOrder = CachedWords(cache->operatorOrder, operators, operators - 1);
    f->table = CachedWords(cache->firstByteTable, kTableEntries, std::max(delimiters, operators));
    f->percent = cache->percentOperators;
    return f->delimiterOrder && f->operatorOrder && f->table && f->percent >= 0 && f->percent <= operators;
}

// Makes the handle in slot hold an int32 count and the words (allocated when
// the slot holds null). Returns: mgNoErr; mgErrMemFull.
MgErr StoreWords(HandleSlot *slot, const std::vector<int32> &words) {
    const int32 size = int32(4 + 4 * words.size());
    UHandle h = slot->get();
    if (!h) {
        h = DSNewHandle(size);
        if (!h) return mgErrMemFull;
        *slot = h;
    } else if (DSSetHandleSize(h, size) != mgNoErr) {
        if (DSGetHandleSize(h) >= 4) StoreI32(*h, 0);
        return mgErrMemFull;
    }
    StoreI32(*h, int32(words.size()));
    if (!words.empty()) memcpy(*h + 4, words.data(), 4 * words.size());
    return mgNoErr;
}

// Index order of texts sorted by byte comparison (equal texts keep their
// list order).
std::vector<int32> SortedOrder(const std::vector<Bytes> &texts, std::vector<int32> order) {
    std::stable_sort(order.begin(), order.end(),
                     [&texts](int32 a, int32 b) { return ByteLess(texts[size_t(a)], texts[size_t(b)]); });
    return order;
}

// For each first byte, the 1-based position in order (from `from` on) of the
// first text that begins with it.
void FillTable(const std::vector<Bytes> &texts, const std::vector<int32> &order, int32 from, int32 *entries) {
    for (int32 k = int32(order.size()) - 1; k >= from; k--) {
        const Bytes &b = texts[size_t(order[size_t(k)])];
        if (b.n) entries[b.p[0]] = k + 1;
    }
}

MgErr BuildCache(TokenizerCache *cache, const Lists &lists) {
    std::vector<int32> all(lists.delimiters.size());
    for (size_t i = 0; i < all.size(); i++) all[i] = int32(i);
    const std::vector<int32> delimiterOrder = SortedOrder(lists.delimiters, all);

    std::vector<int32> percent, plain;
    for (int32 i = 0; i < int32(lists.operators.size()); i++)
        (HasPercent(lists.operators[size_t(i)]) ? percent : plain).push_back(i);
    std::vector<int32> operatorOrder = SortedOrder(lists.operators, percent);
    const std::vector<int32> plainOrder = SortedOrder(lists.operators, plain);
    operatorOrder.insert(operatorOrder.end(), plainOrder.begin(), plainOrder.end());

    std::vector<int32> table(kTableEntries, 0);
    FillTable(lists.operators, operatorOrder, int32(percent.size()), table.data());
    FillTable(lists.delimiters, delimiterOrder, 0, table.data() + 256);

    cache->percentOperators = int32(percent.size());
    MgErr err = StoreWords(&cache->delimiterOrder, delimiterOrder);
    if (!err) err = StoreWords(&cache->operatorOrder, operatorOrder);
    if (!err) err = StoreWords(&cache->firstByteTable, table);
    return err;
}

// ---- Reading a token -------------------------------------------------------

struct Token {
    int32 start = 0;
    int32 length = 0;
    int32 index = -2;
    int32 next = -1;
};

template <typename Finder>
Token ReadToken(const Finder &find, const Text &t, int32 offset, bool allowEmpty) {
    Token tok;
    if (offset < 0 || offset >= t.n) {
        tok.index = allowEmpty && offset >= 0 ? -1 : -2;
        return tok;
    }
    const bool whiteSpace = find.lists.whiteSpace;
    auto delimiterAt = [&](int32 p) -> int32 {
        if (whiteSpace) return p < t.n && IsSpace(t.p[p]) ? 1 : 0;
        return find.Delimiter(t, p);
    };

    int32 p = offset;
    if (allowEmpty) {
        if (const int32 d = delimiterAt(p)) {
            tok.start = p;
            tok.index = -1;
            tok.next = p + d;
            return tok;
        }
    } else {
        while (const int32 d = delimiterAt(p)) p += d;
        if (p >= t.n) return tok;
    }

    tok.start = p;
    tok.index = -1;
    for (int32 q = p; q < t.n; q++) {
        const BestOperator op = find.Operator(t, q);
        if (op.length) {
            if (q == p) {
                tok.length = op.length;
                tok.index = op.index;
                tok.next = q + op.length < t.n ? q + op.length : -1;
            } else {
                tok.length = q - p;
                tok.next = q;
            }
            return tok;
        }
        if (const int32 d = delimiterAt(q)) {
            tok.length = q - p;
            tok.next = q + d;
            return tok;
        }
    }
    tok.length = t.n - p;
    tok.next = -1;
    return tok;
}

}  // namespace

extern "C" MgErr TokenizeString(LStrHandle input, UHandle delimiters, UHandle operators, int32 *offset,
                                int32 allowEmptyTokens, LStrHandle token, int32 *tokenIndex, TokenizerCache *cache) {
    const Bytes in = LStrPiece(reinterpret_cast<UHandle>(input));
    const Text text{in.p, in.n};
    Lists lists;
    lists.whiteSpace = delimiters == nullptr;
    lists.delimiters = ListStrings(delimiters);
    lists.operators = ListStrings(operators);
    for (const Bytes &op : lists.operators) {
        if (op.n != 1) continue;
        if (op.p[0] == '-') lists.minusOperator = true;
        if (op.p[0] == '+') lists.plusOperator = true;
    }

    MgErr err = mgNoErr;
    const int32 given = offset ? *offset : 0;
    const bool allowEmpty = allowEmptyTokens != 0;
    Token tok;
    CachedFinder cached{lists, nullptr, nullptr, nullptr, 0};
    if (cache && !ReadCache(cache, lists, &cached)) {
        err = BuildCache(cache, lists);
        if (!err && !ReadCache(cache, lists, &cached)) err = mgErrMemFull;
    }
    if (cache && !err) {
        tok = ReadToken(cached, text, given, allowEmpty);
    } else {
        // Without a cache, or when it could not be built.
        tok = ReadToken(LinearFinder{lists}, text, given, allowEmpty);
    }

    if (tok.index == -1 && !tok.length && !allowEmpty) tok.index = -2;
    if (tok.index == -2) tok.next = -1;
    if (token) {
        const UHandle h = reinterpret_cast<UHandle>(token);
        const MgErr e = SetLStrPieces(h, PieceOf(text.p + tok.start, tok.length));
        // A token that cannot be sized is left empty, not holding old text.
        if (e == mgErrMemFull && DSGetHandleSize(h) >= int32(sizeof(int32))) StoreI32(*h, 0);
        if (!err) err = e;
    }
    if (tokenIndex) *tokenIndex = tok.index;
    if (offset) *offset = tok.next;
    return err;
}
