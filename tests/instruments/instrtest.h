// Shared by the instrument layer's tests: a millisecond clock that the tests
// step by hand, and strings of the data space's kind freed with their scope.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/manager.h"
#include "platform/qbmemory.h"
#include "instruments/simboard.h"

// The stepped clock: install SteppedClock as the millisecond source and move
// gNow to let time pass.
inline std::atomic<uint32> gNow{1000};
inline uint32 SteppedClock() { return gNow.load(); }

// The requests a recording driver door saw, in order, under a lock (the
// engine's threads make requests too). Request has a field code.
template <class Request>
class RequestLog {
public:
    void Add(const Request &r) {
        std::lock_guard<std::mutex> hold(lock_);
        list_.push_back(r);
    }
    std::vector<Request> All() {
        std::lock_guard<std::mutex> hold(lock_);
        return list_;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock_);
        list_.clear();
    }
    // The requests' codes.
    std::vector<uint32> Codes() {
        std::vector<uint32> codes;
        for (const Request &r : All()) codes.push_back(r.code);
        return codes;
    }

private:
    std::mutex lock_;
    std::vector<Request> list_;
};

// What the simulated instrument at pad on board 0 holds.
inline SimInstrumentState Instrument(int32 pad) {
    SimInstrumentState state;
    EXPECT_EQ(SimBoardInstrument(0, pad, &state), mgNoErr);
    return state;
}

// A DS string handle holding s, disposed at the end of its scope.
struct Str {
    LStrHandle h = nullptr;
    explicit Str(const std::string &s = "") {
        UHandle u = DSNewHandle(int32(4 + s.size()));
        EXPECT_NE(u, nullptr);
        h = reinterpret_cast<LStrHandle>(u);
        if (h) {
            (*h)->cnt = int32(s.size());
            if (!s.empty()) memcpy((*h)->str, s.data(), s.size());
        }
    }
    ~Str() {
        if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    }
    Str(const Str &) = delete;
    Str &operator=(const Str &) = delete;
    UHandle handle() const { return reinterpret_cast<UHandle>(h); }
    std::string text() const { return std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt)); }
    int32 size() const { return DSGetHandleSize(handle()); }
};
