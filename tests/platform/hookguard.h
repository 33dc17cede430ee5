// Shared by the tests that change a table of hooks (platform/hooktable.h):
// a guard that keeps the table in force when it is made and puts it back
// when the scope ends, however the test leaves it.
#pragma once

#include <type_traits>

// Usage: HookTableGuard<gPanelDrawServices, PanelDrawRestoreHooks> guard;
template <auto &Table, auto Restore>
class HookTableGuard {
public:
    HookTableGuard() : saved_(Table) {}
    ~HookTableGuard() { Restore(saved_); }
    HookTableGuard(const HookTableGuard &) = delete;
    HookTableGuard &operator=(const HookTableGuard &) = delete;

private:
    std::remove_cvref_t<decltype(Table)> saved_;
};
