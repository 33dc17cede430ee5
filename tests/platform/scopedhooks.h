// Guards that put back what a test changed when its scope ends, however it
// ends: an ASSERT that leaves a test body or a fixture's SetUp early must not
// leave a hook table, a seam or a global changed for the tests after it.
// Shared by the tests of every layer; header only.
#pragma once

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/hooktable.h"

// A hook table (or a seam with a set routine that returns the one in force)
// registered for one scope: set(hooks) at construction, restore(what set
// returned) at the end.
//     ScopedHooks<NumericServices> moving(NumericSetHooks, NumericRestoreHooks, hooks);
//     ScopedHooks<MilliSecsSource> clock(SetMilliSecsSource, SetMilliSecsSource, SteppedClock);
template <typename Table>
class ScopedHooks {
public:
    template <typename Set, typename Restore>
    ScopedHooks(Set set, Restore restore, const Table &hooks)
        : saved_(set(hooks)), restore_([restore](const Table &saved) { restore(saved); }) {}
    ~ScopedHooks() { restore_(saved_); }
    ScopedHooks(const ScopedHooks &) = delete;
    ScopedHooks &operator=(const ScopedHooks &) = delete;

    // The table in force before the scope.
    const Table &saved() const { return saved_; }

private:
    Table saved_;
    std::function<void(const Table &)> restore_;
};

// A variable that outlives the scope (a global, a settings field) kept for
// one scope: saved at construction, set to value when one is given, put
// back at the end.
template <typename T>
class ScopedValue {
public:
    explicit ScopedValue(T &variable) : variable_(variable), saved_(variable) {}
    ScopedValue(T &variable, T value) : variable_(variable), saved_(variable) { variable_ = std::move(value); }
    ~ScopedValue() { variable_ = saved_; }
    ScopedValue(const ScopedValue &) = delete;
    ScopedValue &operator=(const ScopedValue &) = delete;

private:
    T &variable_;
    T saved_;
};

// Runs undo when the scope ends: for a change that has a release of its own
// in place of a saved value (a reserved hook, registered methods, an armed
// failure).
class AtScopeEnd {
public:
    explicit AtScopeEnd(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~AtScopeEnd() {
        if (undo_) undo_();
    }
    AtScopeEnd(const AtScopeEnd &) = delete;
    AtScopeEnd &operator=(const AtScopeEnd &) = delete;

private:
    std::function<void()> undo_;
};

// Every hook table of the program's list, put back as it was when the scope
// ends: for a test that runs a whole layer's registrations.
class ScopedHookTables {
public:
    ScopedHookTables() {
        for (const HookTableInfo *t = HookTablesFirst(); t; t = t->next) {
            const auto *bytes = static_cast<const unsigned char *>(t->inForce);
            saved_.push_back({t, std::vector<unsigned char>(bytes, bytes + t->size)});
        }
    }
    ~ScopedHookTables() {
        for (const Saved &s : saved_) std::memcpy(s.table->inForce, s.bytes.data(), s.bytes.size());
    }
    ScopedHookTables(const ScopedHookTables &) = delete;
    ScopedHookTables &operator=(const ScopedHookTables &) = delete;

private:
    struct Saved {
        const HookTableInfo *table;
        std::vector<unsigned char> bytes;
    };
    std::vector<Saved> saved_;
};
