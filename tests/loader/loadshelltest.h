// Shared by the loader's tests: the shell services that loading asks for
// (loader/loadhooks.h) answered by a test for one scope, and the text of an
// alert's message.
#pragma once

#include <string>

#include "loader/loadhooks.h"
#include "platform/qbstring.h"

// The text of an alert's message: its Pascal string for kAlertPStr, else
// empty.
inline std::string AlertText(int32 valueType, const void *message) {
    if (valueType != kAlertPStr || !message) return "";
    ConstPStr p = static_cast<ConstPStr>(message);
    return std::string(reinterpret_cast<const char *>(p + 1), p[0]);
}

// Registers the non-null members of services over the loader's shell
// services for one scope, and puts back the ones in force before.
struct LoaderShellScope {
    LoaderShellServices saved;
    explicit LoaderShellScope(const LoaderShellServices &services) : saved(LoaderShellSetHooks(services)) {}
    ~LoaderShellScope() { LoaderShellRestoreHooks(saved); }
    LoaderShellScope(const LoaderShellScope &) = delete;
    LoaderShellScope &operator=(const LoaderShellScope &) = delete;
};
