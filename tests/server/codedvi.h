// Shared by the method and reference-node tests: references to the VIs with
// running code that qbvi makes in QB_CODED_VI_DIR (Loop.vi, Node.vi), typed
// storage for method parameters, method calls, the completions of waited
// operations, the fields of a VI's data space, the cleanup procedures
// registered on a VI, and serving the program until a result shows.
// Include after servertest.h.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "exec/cleanup.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "server/asyncref.h"
#include "server/classtable.h"
#include "server/methods.h"
#include "server/propvalue.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace codedvi {

using namespace servertest;

inline std::string CodedVIFile(const std::string &name) { return std::string(QB_CODED_VI_DIR) + "/" + name; }

// Opens a reference to the coded VI of that name by path.
inline MgErr OpenCoded(const std::string &name, VIRef *ref, uint32 options = kLocal) {
    TextPath path(CodedVIFile(name));
    return VIRefGetByPath(kThisAppRef, path, nullptr, options, nullptr, ref, nullptr, nullptr, nullptr);
}

inline UHandle VIOf(VIRef ref) {
    VIRefObj *viro = ResolveVIRef(ref);
    return viro ? viro->vi : nullptr;
}

// A field of the VI's own data space, read or written without a lock.
template <typename T>
T GetField(UHandle vi, int32 offset) {
    return __atomic_load_n(reinterpret_cast<T *>(*VIGetOwnDS(vi) + offset), __ATOMIC_RELAXED);
}
template <typename T>
void SetField(UHandle vi, int32 offset, T value) {
    __atomic_store_n(reinterpret_cast<T *>(*VIGetOwnDS(vi) + offset), value, __ATOMIC_RELAXED);
}

struct Value;
using ValuePtr = std::unique_ptr<Value>;

// Storage of one value of a type of gTDTable, freed with what it holds.
struct Value {
    ConstTDPtr td;
    alignas(8) uint8 bytes[64] = {};
    explicit Value(int32 typeIndex) : td(gTDTable[typeIndex]) {}
    ~Value() { DeflateData(td, bytes, bytes + DataSize(td)); }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    void *p() { return bytes; }
    UHandle Handle() const { return LoadHandleSlot(bytes); }

    static ValuePtr OfBool(bool b) {
        auto v = std::make_unique<Value>(16);
        PutBool(v->p(), b);
        return v;
    }
    static ValuePtr OfI32(int32 i) {
        auto v = std::make_unique<Value>(3);
        PutI32(v->p(), i);
        return v;
    }
    static ValuePtr OfString(const std::string &s) {
        auto v = std::make_unique<Value>(15);
        EXPECT_EQ(PutString(v->p(), reinterpret_cast<const uint8 *>(s.data()), int32(s.size())), mgNoErr);
        return v;
    }
    // An array of int16 words (type 44): the descriptor's big-endian words,
    // or count words as given.
    static ValuePtr OfWords(const std::vector<uint8> &td) {
        std::vector<int16> words(td.size() / 2);
        for (size_t i = 0; i < words.size(); i++) words[i] = int16((td[2 * i] << 8) | td[2 * i + 1]);
        return OfWordList(words, int32(words.size()));
    }
    static ValuePtr OfWordList(const std::vector<int16> &words, int32 count) {
        auto v = std::make_unique<Value>(44);
        UHandle h = DSNewHClr(int32(4 + 2 * words.size()));
        EXPECT_NE(h, nullptr);
        StoreI32(*h, count);
        if (!words.empty()) memcpy(*h + 4, words.data(), 2 * words.size());
        StoreHandleSlot(v->p(), h);
        return v;
    }
    static ValuePtr OfPath(const std::string &text) {
        auto v = std::make_unique<Value>(31);
        TextPath path(text);
        EXPECT_EQ(PutPath(v->p(), path), mgNoErr);
        return v;
    }

    std::string Text() const { return GetString(bytes); }
    int32 I32Value() const { return GetI32(bytes); }
    bool Flag() const { return GetBool(bytes); }
    // The bytes of an array of int16 words as a descriptor.
    std::vector<uint8> DescriptorBytes() const {
        std::vector<uint8> out;
        UHandle h = Handle();
        if (!h) return out;
        const int32 n = LoadI32(*h);
        for (int32 i = 0; i < n; i++) {
            int16 w;
            memcpy(&w, *h + 4 + 2 * i, 2);
            out.push_back(uint8(uint16(w) >> 8));
            out.push_back(uint8(w));
        }
        return out;
    }
    // The bytes of a string value.
    std::vector<uint8> Raw() const {
        const std::string s = Text();
        return std::vector<uint8>(s.begin(), s.end());
    }
};

// The flattened form of an int32, big-endian.
inline std::string FlatI32(int32 v) {
    const uint32 u = uint32(v);
    return std::string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

// The completions of waited operations.
struct Completion {
    int32 calls = 0;
    MgErr err = -1;
    std::string text;
};
inline Completion gCompletion;
inline void RecordCompletion(AsyncRef *op) {
    gCompletion.calls++;
    gCompletion.err = op->error;
    gCompletion.text = op->errText ? std::string(reinterpret_cast<const char *>(op->errText) + 1, op->errText[0]) : "";
}

// Invokes a method with the parameters' storage by position (null: the
// entry has none), as the program's own caller (or as flags say), with
// the recording completion.
inline MgErr Invoke(VIRef ref, int32 selector, std::initializer_list<Value *> params, uint32 flags = kVIRefLocal,
                    AsyncRef **op = nullptr, PStr errText = nullptr) {
    std::vector<AttrVectorEntry> vector;
    for (Value *v : params) vector.push_back({1, 0, v ? v->p() : nullptr});
    AsyncRef *local = nullptr;
    return VIRefDoMethod(ref, selector, int32(vector.size()), vector.data(), flags, errText, RecordCompletion,
                         op ? op : &local);
}

// The cleanup procedures registered on the VI.
inline int32 CleanupProcsOf(UHandle vi) {
    int32 n = 0;
    const int32 count = gCleanTbl ? AZGetHandleSize(gCleanTbl) / int32(sizeof(CleanupEntry)) : 0;
    for (int32 i = 0; i < count; i++) {
        const CleanupEntry &e = reinterpret_cast<const CleanupEntry *>(*gCleanTbl)[i];
        if (e.proc && e.vi == vi) n++;
    }
    return n;
}

inline bool Idle(UHandle vi) { return VIExecState(vi) == kVIStateIdle; }

// Whether the operation is on this application's list.
inline bool Listed(const AsyncRef *op) {
    for (AsyncRef *o = gThisApp.asyncList; o; o = o->next)
        if (o == op) return true;
    return false;
}

// The fixture: the program as ServerApp runs it, served (its user events,
// and idle execution) until a result shows.
class CodedApp : public ServerApp {
protected:
    void SetUp() override {
        ServerApp::SetUp();
        gCompletion = Completion{};
    }
    // Serves the program until done holds; false after 20 seconds.
    bool Await(const std::function<bool()> &done) {
        return PumpUntil(
            done,
            [] {
                WBackground(0);
                AppServeEvents(-1);
                gWQuitFlag = 0;
            },
            20000);
    }
};

}  // namespace codedvi
