// A small reader of the PostScript pages the page writer makes, for the
// tests and the picture fuzzer: it splits a page into tokens and checks that
// strings and procedures are balanced and that every name a page executes
// is an operator the writer uses or a name the page itself defines. The
// sample data behind the image operators is skipped line by line.
#pragma once

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

// The operators the prolog and the page statements use.
inline const std::set<std::string, std::less<>> &PSKnownOperators() {
    static const std::set<std::string, std::less<>> ops = {
        "add", "and", "arc", "arcn", "aload", "begin", "bind", "charpath", "clip", "closepath", "colorimage",
        "concat", "copy", "currentdict", "currentfile", "currentmatrix", "curveto", "cvi", "cvn", "cvs", "def",
        "definefont", "dict", "div", "dup", "end", "eoclip", "eofill", "eq", "exch", "exit", "false", "fill",
        "findfont", "FontDirectory", "forall", "ge", "get", "getinterval", "grestore", "gsave", "gt", "if",
        "ifelse", "image", "imagemask", "index", "initclip", "known", "languagelevel", "length", "lineto", "load",
        "loop", "lt", "makefont", "matrix", "maxlength", "mod", "moveto", "mul", "ne", "neg", "newpath", "not",
        "pop", "put", "putinterval", "readhexstring", "repeat", "rlineto", "roll", "scale", "search",
        "setdash", "setfont", "setgray", "setlinecap", "setlinejoin", "setlinewidth", "setmatrix",
        "setmiterlimit", "setrgbcolor", "setstrokeadjust", "show", "showpage", "StandardEncoding", "string",
        "stringwidth", "stroke", "sub", "systemdict", "translate", "true"};
    return ops;
}

// Checks a page; returns an empty string when it reads well, else what is
// wrong and where.
inline std::string PSCheckTokens(std::string_view page) {
    std::set<std::string, std::less<>> defined;
    int procDepth = 0, arrayDepth = 0;
    bool hexData = false;  // behind an image operator: sample lines follow
    size_t i = 0;
    auto where = [&](size_t at) { return " at byte " + std::to_string(at); };
    while (i < page.size()) {
        if (hexData) {
            // A line of hexadecimal digits only is sample data.
            size_t end = page.find('\n', i);
            if (end == std::string_view::npos) end = page.size();
            bool hex = end > i;
            for (size_t k = i; k < end; k++) hex = hex && isxdigit(uint8_t(page[k]));
            if (hex) {
                i = end + 1;
                continue;
            }
            hexData = false;
        }
        const char c = page[i];
        if (isspace(uint8_t(c))) {
            i++;
        } else if (c == '%') {
            while (i < page.size() && page[i] != '\n') i++;
        } else if (c == '(') {
            int depth = 0;
            size_t start = i;
            for (; i < page.size(); i++) {
                if (page[i] == '\\') {
                    i++;
                    continue;
                }
                if (page[i] == '(') depth++;
                if (page[i] == ')' && --depth == 0) break;
            }
            if (i >= page.size()) return "an unterminated string" + where(start);
            i++;
        } else if (c == ')') {
            return "a ')' outside a string" + where(i);
        } else if (c == '<') {
            size_t start = i++;
            while (i < page.size() && page[i] != '>') {
                if (!isxdigit(uint8_t(page[i])) && !isspace(uint8_t(page[i])))
                    return "a hexadecimal string with other characters" + where(start);
                i++;
            }
            if (i >= page.size()) return "an unterminated hexadecimal string" + where(start);
            i++;
        } else if (c == '{' || c == '}' || c == '[' || c == ']') {
            if (c == '{') procDepth++;
            if (c == '[') arrayDepth++;
            if (c == '}' && --procDepth < 0) return "a '}' without its '{'" + where(i);
            if (c == ']' && --arrayDepth < 0) return "a ']' without its '['" + where(i);
            i++;
        } else {
            size_t start = i;
            while (i < page.size() && !isspace(uint8_t(page[i])) && !strchr("()<>[]{}/%", page[i])) i++;
            if (c == '/') {
                i = start + 1;
                while (i < page.size() && !isspace(uint8_t(page[i])) && !strchr("()<>[]{}/%", page[i])) i++;
                if (i == start + 1 && i < page.size() && page[i] == '/') return "an empty name" + where(start);
                defined.insert(std::string(page.substr(start + 1, i - start - 1)));
                continue;
            }
            const std::string_view token = page.substr(start, i - start);
            // Numbers: an optional sign, digits with a point, or a radix number.
            bool number = true, digit = false;
            for (size_t k = 0; k < token.size(); k++) {
                const char d = token[k];
                if (isdigit(uint8_t(d))) digit = true;
                else if (!(d == '.' || ((d == '-' || d == '+') && k == 0) || d == '#' ||
                           (digit && token.find('#') != std::string_view::npos && isxdigit(uint8_t(d)))))
                    number = false;
            }
            if (number && digit) continue;
            if (!PSKnownOperators().count(token) && !defined.count(token))
                return "an unknown name '" + std::string(token) + "'" + where(start);
            if ((token == "imagemask" || token == "image" || token == "colorimage") && procDepth == 0) {
                // The samples start on the next line.
                hexData = true;
                while (i < page.size() && page[i] != '\n') i++;
                i++;
            }
        }
    }
    if (procDepth) return "an unterminated procedure";
    if (arrayDepth) return "an unterminated array";
    return {};
}
