// Fuzz target of patterns and the tokenizer. The first byte picks what the
// rest is: pattern text compiled and matched against a text; a raw opcode
// string, with a count of its own, matched as a file might hand it over; or
// a text with lists of delimiters and operators tokenized to its end without
// a cache, with a cache it builds and with a cache of arbitrary words, the
// first two agreeing. Built with libFuzzer under clang, and replayed over the
// corpus by fuzz_replay.cpp.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/qbmemory.h"
#include "runtime/pattern.h"
#include "types/datamgr.h"

namespace {

// Longer texts teach nothing the short ones do not.
constexpr size_t kMaxInput = 1 << 13;

enum Op { opCompile, opRawOpcodes, opTokenize, opCount };

void Require(bool ok) {
    if (!ok) abort();
}

std::string Take(const uint8_t *&data, size_t &size, size_t n) {
    n = std::min(n, size);
    std::string s(reinterpret_cast<const char *>(data), n);
    data += n;
    size -= n;
    return s;
}

uint8 TakeByte(const uint8_t *&data, size_t &size) {
    if (!size) return 0;
    size--;
    return *data++;
}

// Matches a text with the pattern handle and checks what comes back: the
// three strings make up the text and the end lies where they meet.
void MatchAndCheck(UHandle pattern, const std::string &text, int32 offset, bool mustFail) {
    uint32 slots[3] = {0, 0, 0};
    int32 end = -7;
    const auto *bytes = reinterpret_cast<const uint8 *>(text.data());
    Require(MatchPattern(pattern, int32(text.size()), bytes, offset, reinterpret_cast<LStrHandle *>(&slots[0]),
                         reinterpret_cast<LStrHandle *>(&slots[1]), reinterpret_cast<LStrHandle *>(&slots[2]),
                         &end) == mgNoErr);
    std::string part[3];
    for (int32 i = 0; i < 3; i++) {
        UHandle h = LoadHandleSlot(&slots[i]);
        Require(h && DSGetHandleSize(h) == 4 + LoadI32(*h));
        part[i].assign(reinterpret_cast<const char *>(*h + 4), size_t(LoadI32(*h)));
        DSDisposeHandle(h);
    }
    if (end < 0 || mustFail) {
        Require(end == -1 && part[0] == text && part[1].empty() && part[2].empty());
        return;
    }
    Require(part[0] + part[1] + part[2] == text);
    Require(end == int32(part[0].size() + part[1].size()));
    Require(int32(part[0].size()) >= std::max(offset, 0));
}

// Pattern length byte, offset byte, pattern, text.
void CompileAndMatch(const uint8_t *data, size_t size) {
    const size_t n = TakeByte(data, size);
    const int32 offset = int8(TakeByte(data, size));
    std::string pattern = Take(data, size, n);
    // Now and then a class too long for its length byte.
    if (n == 255) pattern = "[" + std::string(300, 'a') + "]" + pattern;
    const std::string text = Take(data, size, size);
    UHandle h = nullptr;
    const MgErr err = MakePattern(int32(pattern.size()), reinterpret_cast<const uint8 *>(pattern.data()), &h);
    Require(err == mgNoErr || err == mgErrArg);
    Require(h && LoadI32(*h) >= 1 && LoadI32(*h) <= DSGetHandleSize(h) - 4);
    Require(DSGetHandleSize(h) == int32(2 * pattern.size() + 10));
    MatchAndCheck(h, text, offset, err == mgErrArg);
    DSDisposeHandle(h);
}

// Count (int32), offset byte, opcode length byte, opcodes, text.
void MatchRawOpcodes(const uint8_t *data, size_t size) {
    if (size < 6) return;
    int32 count;
    memcpy(&count, data, 4);
    data += 4;
    size -= 4;
    const int32 offset = int8(TakeByte(data, size));
    const std::string ops = Take(data, size, TakeByte(data, size));
    // Mostly the count of the bytes given, sometimes any.
    if (count >= 0 && count < 0x10000) count = int32(ops.size()) - count % 3;
    const std::string text = Take(data, size, size);
    UHandle h = DSNewHandle(int32(4 + ops.size()));
    if (!h) return;
    StoreI32(*h, count);
    memcpy(*h + 4, ops.data(), ops.size());
    MatchAndCheck(h, text, offset, false);
    DSDisposeHandle(h);
}

// An array of strings in a DS handle; with `lie` its count passes its block.
UHandle MakeList(const std::vector<std::string> &items, bool lie) {
    UHandle h = DSNewHClr(int32(4 + 4 * items.size()));
    if (!h) return nullptr;
    StoreI32(*h, lie ? 1 << 20 : int32(items.size()));
    for (size_t i = 0; i < items.size(); i++) {
        UHandle s = DSNewHandle(int32(4 + items[i].size()));
        if (!s) continue;
        StoreI32(*s, int32(items[i].size()));
        memcpy(*s + 4, items[i].data(), items[i].size());
        StoreHandleSlot(*h + 4 + 4 * i, s);
    }
    return h;
}

void FreeList(UHandle h, size_t items) {
    if (!h) return;
    for (size_t i = 0; i < items; i++) {
        UHandle s = LoadHandleSlot(*h + 4 + 4 * i);
        if (s) DSDisposeHandle(s);
    }
    DSDisposeHandle(h);
}

void FreeCache(TokenizerCache &cache) {
    for (HandleSlot slot : {cache.delimiterOrder, cache.operatorOrder, cache.firstByteTable})
        if (slot.get()) DSDisposeHandle(slot.get());
}

struct Step {
    std::string token;
    int32 index;
    int32 next;
    bool operator==(const Step &) const = default;
};

// Every token of the text from offset 0; each call must move on.
std::vector<Step> AllTokens(LStrHandle input, UHandle delimiters, UHandle operators, bool allowEmpty,
                            int32 operatorCount, TokenizerCache *cache) {
    const int32 length = LoadI32(*input);
    std::vector<Step> steps;
    UHandle token = DSNewHandle(4);
    if (!token) return steps;
    StoreI32(*token, 0);
    int32 offset = 0;
    for (;;) {
        const int32 given = offset;
        int32 index = -9;
        Require(TokenizeString(input, delimiters, operators, &offset, allowEmpty, reinterpret_cast<LStrHandle>(token),
                               &index, cache) == mgNoErr);
        Require(index >= -2 && index < operatorCount);
        Require(offset == -1 || (offset > given && offset <= length));
        const int32 n = LoadI32(*token);
        Require(n >= 0 && n <= length && DSGetHandleSize(token) == 4 + n);
        steps.push_back(Step{std::string(reinterpret_cast<const char *>(*token + 4), size_t(n)), index, offset});
        if (index == -2 || offset < 0) break;
    }
    DSDisposeHandle(token);
    return steps;
}

// Flags byte, then lines: the text, then delimiters ("D...") and operators
// (any other line). The rest of the input after a line "C" fills the cache
// handles with arbitrary words.
void Tokenize(const uint8_t *data, size_t size) {
    const uint8 flags = TakeByte(data, size);
    std::string body = Take(data, size, size);
    std::string cacheBytes;
    if (size_t at = body.find("\nC\n"); at != std::string::npos) {
        cacheBytes = body.substr(at + 3);
        body.resize(at);
    }
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = body.find('\n', start);
        lines.push_back(body.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<std::string> delimiterItems, operatorItems;
    for (size_t i = 1; i < lines.size(); i++)
        (lines[i].size() && lines[i][0] == 'D' ? delimiterItems : operatorItems)
            .push_back(lines[i].substr(lines[i].size() && lines[i][0] == 'D' ? 1 : 0));
    for (std::string &d : delimiterItems) d = d.substr(0, 4);

    const bool allowEmpty = flags & 1;
    const bool lie = flags & 8;
    UHandle delimiters = flags & 2 ? nullptr : MakeList(delimiterItems, lie);
    UHandle operators = flags & 4 ? nullptr : MakeList(operatorItems, false);
    const int32 operatorCount = operators ? int32(operatorItems.size()) : 0;
    UHandle input = DSNewHandle(int32(4 + lines[0].size()));
    if (input) {
        StoreI32(*input, int32(lines[0].size()));
        memcpy(*input + 4, lines[0].data(), lines[0].size());
        LStrHandle text = reinterpret_cast<LStrHandle>(input);
        const std::vector<Step> plain = AllTokens(text, delimiters, operators, allowEmpty, operatorCount, nullptr);
        TokenizerCache cache{};
        Require(AllTokens(text, delimiters, operators, allowEmpty, operatorCount, &cache) == plain);
        // The kept cache gives the same tokens again.
        Require(AllTokens(text, delimiters, operators, allowEmpty, operatorCount, &cache) == plain);
        FreeCache(cache);

        // A cache of arbitrary words: three handles of the input's bytes.
        if (!cacheBytes.empty()) {
            TokenizerCache odd{};
            const size_t third = cacheBytes.size() / 3;
            HandleSlot *slots[3] = {&odd.delimiterOrder, &odd.operatorOrder, &odd.firstByteTable};
            for (int32 i = 0; i < 3; i++) {
                const std::string part = cacheBytes.substr(third * size_t(i), i == 2 ? std::string::npos : third);
                if (part.empty()) continue;
                UHandle h = DSNewHandle(int32(part.size()));
                if (!h) continue;
                memcpy(*h, part.data(), part.size());
                *slots[i] = h;
            }
            odd.percentOperators = int32(int8(flags));
            (void)AllTokens(text, delimiters, operators, allowEmpty, operatorCount, &odd);
            FreeCache(odd);
        }
        DSDisposeHandle(input);
    }
    FreeList(delimiters, delimiterItems.size());
    FreeList(operators, operatorItems.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::support);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const uint8_t *body = data + 1;
    const size_t n = size - 1;
    switch (data[0] % opCount) {
    case opCompile: CompileAndMatch(body, n); break;
    case opRawOpcodes: MatchRawOpcodes(body, n); break;
    case opTokenize: Tokenize(body, n); break;
    }
    return 0;
}
