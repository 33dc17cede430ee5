// A locale category set for the life of an object, for tests that run code
// under another locale (a UTF-8 character set, a decimal comma).
#pragma once

#include <clocale>
#include <initializer_list>
#include <string>

// Sets a locale category for the life of the object when the named locale
// exists; found() tells whether it did.
class ScopedLocale {
public:
    ScopedLocale(int category, std::initializer_list<const char *> names) : category_(category) {
        saved_ = setlocale(category, nullptr);
        for (const char *n : names) {
            if (setlocale(category, n)) {
                found_ = n;
                return;
            }
        }
    }
    ~ScopedLocale() { setlocale(category_, saved_.c_str()); }
    const std::string &found() const { return found_; }

private:
    int category_;
    std::string saved_, found_;
};
