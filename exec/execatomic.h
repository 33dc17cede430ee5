// Relaxed atomic access to plain words of the engine's records. Words that
// other threads read or write without a lock (queue links, run flags, yield
// and abort words, a context's thread and state) are touched only through
// these, so that such unlocked reads and writes are not data races.
#pragma once

#include <atomic>

template <typename T>
T LoadRelaxed(T &word) {
    return std::atomic_ref<T>(word).load(std::memory_order_relaxed);
}

template <typename T>
void StoreRelaxed(T &word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}
