// The expressions of a find in the project's own VISA library
// (tools/visa/visalib.h): "?" any one character, "*" and "+" any number
// and at least one of what precedes, "[set]" and "[^set]", "|" and
// parentheses, "\" taking the next character as it is; case is ignored.
#include <cctype>
#include <regex>

#include "tools/visa/visalib.h"

namespace visalib {

bool ExpressionMatches(const std::string &expression, const std::string &name, bool *valid) {
    // The expression as an ECMAScript pattern: "?" becomes ".", and what
    // that syntax gives a meaning of its own is taken literally.
    std::string pattern;
    bool inSet = false;
    for (size_t i = 0; i < expression.size(); i++) {
        const char c = expression[i];
        if (c == '\\' && i + 1 < expression.size()) {
            // A letter or digit stands for itself; ECMAScript would read
            // "\d" as any digit.
            const char next = expression[++i];
            if (!isalnum(static_cast<unsigned char>(next))) pattern += '\\';
            pattern += next;
        } else if (inSet) {
            if (c == ']') inSet = false;
            pattern += c;
        } else if (c == '[') {
            inSet = true;
            pattern += c;
        } else if (c == '?') {
            pattern += '.';
        } else if (c == '.' || c == '^' || c == '$' || c == '{' || c == '}') {
            pattern += '\\';
            pattern += c;
        } else {
            pattern += c;
        }
    }
    try {
        const std::regex re(pattern, std::regex::ECMAScript | std::regex::icase);
        *valid = true;
        return std::regex_match(name, re);
    } catch (const std::regex_error &) {
        *valid = false;
        return false;
    }
}

}  // namespace visalib
