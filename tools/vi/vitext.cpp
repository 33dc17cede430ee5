// Reads a VI text into the tool's description of the VI: a line lexer and
// one reader per statement, stopping at the first fault with its file and
// line. Byte bodies and the resource section are read by the resource
// compiler's own parser.
//
// The VI text, every statement with an example, is described in
// docs/vi-text.md; the tests build that document's examples.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/qberrors.h"
#include "tools/toolfile.h"
#include "tools/vi/videsc.h"
#include "types/storedrecords.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"

namespace qbvi {

namespace {

// One lexed piece of a line. Escapes in a text or code are already resolved, while a body is kept
// raw because Body hands it to the resource compiler, which does its own lexing.
struct Token {
    enum Kind { kWord, kNumber, kText, kCode, kEquals, kBody } kind = kWord;
    std::string text;  // a word or number as written; a text's or code's bytes; a body's inside
};

// The cast to uint8 matters here and below: isalpha and its relatives are undefined for negative
// values, which a plain char holding a byte above 127 can be.
bool IsWordStart(char c) { return isalpha(uint8(c)) || c == '_'; }
bool IsWordChar(char c) { return isalnum(uint8(c)) || c == '_'; }

bool IsCIdentifier(const std::string &s) {
    if (s.empty() || !IsWordStart(s[0])) return false;
    for (char c : s)
        if (!IsWordChar(c)) return false;
    return true;
}

// Line-at-a-time reader that fills a caller-owned VIDesc. Each line is lexed whole into fTokens,
// then a statement reader consumes the tokens through fNext. Methods return false on a fault and
// leave the message in fError, so calls chain with || and &&. Values are stored as they are read,
// so after a fault the description is partly filled.
class Reader {
public:
    explicit Reader(VIDesc *desc) : fDesc(desc) {}

    // Reads the statements of text; a "resources" line hands the rest of the
    // text to the resource compiler.
    bool ReadText(const std::string &path, const std::string &text, std::string *error) {
        // Later messages and recorded places take their file name from fPath, so it is set before
        // any line is read.
        fPath = path;
        // Lines count from 1, and the last one needs no newline. An empty text skips the loop and
        // succeeds here; the absence of a name is left to Finish.
        for (size_t pos = 0, line = 1; pos < text.size(); line++) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            fLine = int(line);
            bool resources = false;
            if (!ReadLine(text.substr(pos, end - pos), &resources)) return Failed(error);
            pos = end + 1;
            // Control does not come back to the loop after this line. When "resources" ends the
            // text without a newline, pos is one past the size, where substr would throw, hence
            // the test.
            if (resources) return ReadResources(pos < text.size() ? text.substr(pos) : "", int(line), error);
        }
        return true;
    }

    // Reads one statement given apart from the text, as line number of path.
    bool ReadStatement(const std::string &path, int line, const std::string &statement, std::string *error) {
        fPath = path;
        fLine = line;
        bool resources = false;
        if (!ReadLine(statement, &resources)) return Failed(error);
        // ReadLine accepts the word but nothing follows a separate statement that could serve as
        // the section, so it is refused here.
        if (resources) {
            Fail("the resource section belongs in the text");
            return Failed(error);
        }
        return true;
    }

    // Checks what no single statement can. It has to run after the extra statements as well, since
    // one of them may supply the name.
    bool Finish(std::string *error) {
        if (fDesc->name.empty()) {
            fLine = 1;
            Fail("the VI has no name statement");
            return Failed(error);
        }
        return true;
    }

private:
    // Hands the stored message to the caller and returns false, so public methods can end with it
    // in one expression.
    bool Failed(std::string *error) {
        *error = fError;
        return false;
    }
    std::string Where() const { return fPath + ":" + std::to_string(fLine); }
    // Only the first message is kept, so a caller that fails again on the way out cannot cover the
    // real cause. It returns false so that "return Fail(...)" works in any reader.
    bool Fail(const std::string &message) {
        if (fError.empty()) fError = fPath + ":" + std::to_string(fLine) + ": " + message;
        return false;
    }

    // ---- Lexing ----

    bool Lex(const std::string &line) {
        fTokens.clear();
        fNext = 0;
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            // Carriage returns count as blanks, so lines ending in CR LF read like those ending in
            // LF.
            if (c == ' ' || c == '\t' || c == '\r') {
                i++;
            } else if (c == '#') {
                break;
            } else if (c == '=') {
                fTokens.push_back({Token::kEquals, "="});
                i++;
            } else if (c == '"' || c == '\'') {
                Token t;
                t.kind = c == '"' ? Token::kText : Token::kCode;
                if (!Quoted(line, &i, &t.text)) return false;
                // The size is measured after escapes are resolved, so '\x00ABC' is a valid code of
                // four bytes. Code relies on this when it indexes s[0] to s[3].
                if (t.kind == Token::kCode && t.text.size() != 4)
                    return Fail("a four-character code has four characters: '" + t.text + "'");
                fTokens.push_back(t);
            } else if (c == '{') {
                // The body runs to its closing brace, quotes skipped, and ends the line.
                size_t j = i + 1;
                // A closing brace inside double quotes does not end the body: in { "a}b" } the
                // first brace is skipped and the second one ends it. The backslash step keeps an
                // escaped quote from ending the quoted part.
                bool inQuote = false;
                for (; j < line.size(); j++) {
                    if (inQuote && line[j] == '\\') {
                        j++;
                    } else if (line[j] == '"') {
                        inQuote = !inQuote;
                    } else if (!inQuote && line[j] == '}') {
                        break;
                    }
                }
                // Both an absent brace and a backslash as the last character leave j at or past
                // the size, so >= is needed rather than ==.
                if (j >= line.size()) return Fail("a body { ... } ends on its line");
                fTokens.push_back({Token::kBody, line.substr(i + 1, j - i - 1)});
                // Trailing blanks are stepped over so that a comment may still follow the body.
                // Leaving the outer loop afterwards is right, since only a comment or nothing
                // remains.
                for (i = j + 1; i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r');) i++;
                if (i < line.size() && line[i] != '#') return Fail("nothing may follow a body on its line");
                break;
            } else if (IsWordStart(c)) {
                size_t j = i;
                while (j < line.size() && IsWordChar(line[j])) j++;
                fTokens.push_back({Token::kWord, line.substr(i, j - i)});
                i = j;
            } else if (isdigit(uint8(c)) || ((c == '-' || c == '+' || c == '.') && i + 1 < line.size())) {
                size_t j = i + 1;
                // Word characters are taken so that 0x1F stays whole, and a sign is taken only
                // right after e or E. Thus 1.5e-3 is one token, while 3-4 becomes 3 and -4. The |
                // 0x20 folds E to e.
                while (j < line.size() && (IsWordChar(line[j]) || line[j] == '.' ||
                                           ((line[j] == '-' || line[j] == '+') && (line[j - 1] | 0x20) == 'e')))
                    j++;
                fTokens.push_back({Token::kNumber, line.substr(i, j - i)});
                i = j;
            } else {
                return Fail(std::string("unexpected character '") + c + "'");
            }
        }
        return true;
    }

    // Reads a quoted text or code starting at line[*i]; *i ends behind it.
    bool Quoted(const std::string &line, size_t *i, std::string *out) {
        char quote = line[*i];
        size_t j = *i + 1;
        for (;;) {
            if (j >= line.size()) return Fail("a quoted text ends on its line");
            char c = line[j++];
            // Only the quote that opened the text closes it, so the other kind may stand inside
            // without an escape.
            if (c == quote) break;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            // A backslash as the last character has nothing to escape, and reading on would run
            // past the line.
            if (j >= line.size()) return Fail("a quoted text ends on its line");
            char e = line[j++];
            switch (e) {
            case '\\': case '"': case '\'': out->push_back(e); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'x':
                // Exactly two digits are taken, so \x412 gives the byte 0x41 followed by the
                // character 2. Both are checked first because stoi would throw on a non-digit and
                // would accept a single digit.
                if (j + 1 >= line.size() || !isxdigit(uint8(line[j])) || !isxdigit(uint8(line[j + 1])))
                    return Fail("\\x takes two hexadecimal digits");
                out->push_back(char(std::stoi(line.substr(j, 2), nullptr, 16)));
                j += 2;
                break;
            default: return Fail(std::string("unknown escape \\") + e);
            }
        }
        *i = j;
        return true;
    }

    // ---- Tokens of a statement ----

    bool AtEnd() const { return fNext >= fTokens.size(); }
    // Looks without consuming and is false at the end of the line, so readers can test for
    // optional parts without checking AtEnd first.
    bool Peek(Token::Kind kind) const { return !AtEnd() && fTokens[fNext].kind == kind; }
    bool PeekWord(const char *word) const { return Peek(Token::kWord) && fTokens[fNext].text == word; }
    // Names the token at fNext for error messages. Texts and bodies are described by kind only, so
    // their content does not end up in the message.
    std::string Describe() const {
        if (AtEnd()) return "the end of the line";
        const Token &t = fTokens[fNext];
        switch (t.kind) {
        case Token::kText: return "a text";
        case Token::kCode: return "'" + t.text + "'";
        case Token::kBody: return "a body";
        default: return t.text;
        }
    }
    // Takes the next token if it has the wanted kind. On a mismatch fNext stays put, which lets
    // Describe name the offending token.
    bool Expect(Token::Kind kind, const char *what, std::string *out) {
        if (!Peek(kind)) return Fail(std::string("expected ") + what + ", found " + Describe());
        *out = fTokens[fNext++].text;
        return true;
    }
    bool Word(std::string *out) { return Expect(Token::kWord, "a name", out); }
    bool Text(std::string *out) { return Expect(Token::kText, "a text in double quotes", out); }
    // Packs the four characters with the first in the high byte: 'ABCD' gives 0x41424344. Going
    // through uint8 keeps bytes above 127 from sign-extending over their neighbours.
    bool Code(uint32 *out) {
        std::string s;
        if (!Expect(Token::kCode, "a four-character code in single quotes", &s)) return false;
        *out = (uint32(uint8(s[0])) << 24) | (uint32(uint8(s[1])) << 16) | (uint32(uint8(s[2])) << 8) | uint8(s[3]);
        return true;
    }
    // A number from lo to hi (unsigned spellings of 32-bit words allowed
    // where hi says so).
    bool Number(int64 lo, int64 hi, int64 *out) {
        std::string s;
        if (!Expect(Token::kNumber, "a number", &s)) return false;
        // strtoll reports overflow only through errno and never clears it, so a value left by an
        // earlier call would make a good number fail.
        errno = 0;
        char *end = nullptr;
        // Base 0 follows C spelling: 0x10 is 16 and 010 is 8. A token such as 1.5 lexes as a
        // number but stops at the point, and the *end test refuses it.
        long long v = strtoll(s.c_str(), &end, 0);
        if (errno || *end || end == s.c_str()) return Fail("not a number: " + s);
        if (v < lo || v > hi) return Fail("out of range: " + s);
        *out = v;
        return true;
    }
    // Accepts signed and unsigned spellings of the same 32 bits: -1 and 0xFFFFFFFF both store -1.
    // The range runs from INT32_MIN to UINT32_MAX, so neither spelling is turned away.
    bool Int32(int32 *out) {
        int64 v;
        if (!Number(INT32_MIN, UINT32_MAX, &v)) return false;
        *out = int32(uint32(uint64(v)));
        return true;
    }
    // Shares Int32's range and reinterprets the bits, so -1 is accepted here too and stores
    // 0xFFFFFFFF.
    bool UInt32(uint32 *out) {
        int32 v;
        if (!Int32(&v)) return false;
        *out = uint32(v);
        return true;
    }
    // For sizes and offsets, which unlike Int32 values may not be negative; 0xFFFFFFFF is out of
    // range here instead of becoming -1.
    bool Count(int32 *out) {
        int64 v;
        if (!Number(0, INT32_MAX, &v)) return false;
        *out = int32(v);
        return true;
    }
    // A type in the compact notation, checked.
    bool Type(std::vector<uint8> *out) {
        std::string s;
        if (!Expect(Token::kText, "a type in double quotes", &s)) return false;
        // The builder writes into a buffer of the largest allowed size, which is cut to the
        // returned length afterwards. Previous content of out is replaced, so a repeated type
        // option takes the last one.
        out->assign(size_t(kTDMaxSize), 0);
        int32 n = TDBuildFromNotation(s.c_str(), out->data(), kTDMaxSize);
        if (n <= 0) return Fail("not a type in the compact notation: \"" + s + "\"");
        out->resize(size_t(n));
        // Building from the notation is not enough: the result must also pass the structural check
        // before it enters the description.
        if (TDCheck(out->data(), n) != mgNoErr) return Fail("not a well-formed type: \"" + s + "\"");
        return true;
    }
    // A byte body, compiled as the record body of a resource.
    bool Body(std::vector<uint8> *out) {
        std::string inside;
        if (!Expect(Token::kBody, "a body { ... }", &inside)) return false;
        std::string text(size_t(fLine - 1), '\n');
        text += "resource 'BODY' 0 record {" + inside + "}\n";
        std::vector<qbrc::Resource> resources;
        std::vector<std::string> includes;
        std::string err;
        if (!qbrc::ParseRsrcText(fPath, text, &resources, &includes, &err)) {
            // The compiler's message is stored as it is, because Fail would put a second file and
            // line in front of it.
            fError = err;
            return false;
        }
        *out = resources.at(0).data;
        return true;
    }
    // Run by ReadLine after each statement reader, so readers with a fixed number of parts need
    // not check for leftovers themselves.
    bool End() {
        if (!AtEnd()) return Fail("unexpected " + Describe());
        return true;
    }

    // ---- Statements ----

    bool ReadLine(const std::string &line, bool *resources) {
        if (!Lex(line)) return false;
        // Blank lines and lines holding only a comment produce no tokens and are accepted.
        if (AtEnd()) return true;
        std::string keyword;
        if (!Word(&keyword)) return false;
        if (keyword == "resources") {
            *resources = true;
            return End();
        }
        struct Statement {
            const char *keyword;
            bool (Reader::*read)();
        };
        // Maps each keyword to its reader. A new statement needs a row here and a method without
        // parameters that takes its tokens through fNext and returns false after a Fail.
        static const Statement kStatements[] = {
            {"name", &Reader::ReadName},         {"id", &Reader::ReadID},
            {"kind", &Reader::ReadKind},         {"filetype", &Reader::ReadFileType},
            {"version", &Reader::ReadVersion},   {"flags", &Reader::ReadFlags},
            {"execflags", &Reader::ReadExecFlags}, {"priority", &Reader::ReadPriority},
            {"prefsystem", &Reader::ReadPrefSystem}, {"state", &Reader::ReadState},
            {"vers4", &Reader::ReadVers4},       {"connector", &Reader::ReadConnector},
            {"field", &Reader::ReadField},       {"dco", &Reader::ReadDco},
            {"headerblock", &Reader::ReadHeaderBlock},
            {"nodataspace", &Reader::ReadNoDataSpace}, {"code", &Reader::ReadCode},
            {"ref", &Reader::ReadRef},           {"description", &Reader::ReadDescription},
            {"title", &Reader::ReadTitle},       {"icon", &Reader::ReadIcon},
            {"datalog", &Reader::ReadDatalog},   {"type", &Reader::ReadType},
            {"rtmenu", &Reader::ReadRTMenu},
            {"panel", &Reader::ReadPanel},       {"object", &Reader::ReadObject},
            {"objword", &Reader::ReadObjectWord}, {"head", &Reader::ReadHead},
            {"list", &Reader::ReadList},         {"text", &Reader::ReadLabelText},
            {"word", &Reader::ReadWord},
            {"half", &Reader::ReadHalf},         {"omit", &Reader::ReadOmit},
            {"truncate", &Reader::ReadTruncate}, {"patch", &Reader::ReadPatch},
        };
        for (const Statement &s : kStatements) {
            if (keyword != s.keyword) continue;
            return (this->*s.read)() && End();
        }
        return Fail("unknown statement \"" + keyword + "\"");
    }

    // A second name statement replaces the first. As extra statements are read after the text, one
    // of them can rename the VI.
    bool ReadName() {
        std::string name;
        if (!Text(&name)) return false;
        if (name.empty() || name.size() > 255) return Fail("a VI name has 1 to 255 bytes");
        fDesc->name = name;
        return true;
    }
    bool ReadID() { return Int32(&fDesc->id); }
    bool ReadKind() {
        int64 v;
        if (!Number(INT16_MIN, INT16_MAX, &v)) return false;
        fDesc->kind = int32(v);
        return true;
    }
    bool ReadFileType() { return Code(&fDesc->fileType); }
    bool ReadVersion() { return UInt32(&fDesc->version); }
    bool ReadFlags() { return UInt32(&fDesc->flags); }
    bool ReadExecFlags() {
        // The mark records that the statement was given, so an explicit value of 0 can be told
        // from no statement at all; vers4 below works alike.
        fDesc->hasExecFlags = true;
        return UInt32(&fDesc->execFlags);
    }
    bool ReadPriority() {
        int64 v;
        if (!Number(INT16_MIN, INT16_MAX, &v)) return false;
        fDesc->priority = int32(v);
        return true;
    }
    bool ReadPrefSystem() { return Int32(&fDesc->prefSystem); }
    bool ReadState() { return UInt32(&fDesc->state); }
    bool ReadVers4() {
        fDesc->hasVers4 = true;
        return UInt32(&fDesc->vers4);
    }
    bool ReadConnector() { return Type(&fDesc->connector); }

    bool ReadField() { return FieldStatement(false); }
    bool ReadDco() { return FieldStatement(true); }

    // A field, or a dco: a field whose type the builder makes from the value
    // type.
    bool FieldStatement(bool dco) {
        Field f;
        f.where = Where();
        f.dco = dco;
        if (!Word(&f.name) || !Type(dco ? &f.valueTD : &f.td)) return false;
        // The name "whole" is reserved because a reference's site option uses that word for
        // something other than a field, so a field of that name could not be addressed.
        if (!IsCIdentifier(f.name) || f.name == "whole") return Fail("a field's name is a C identifier other than whole");
        // Field names must be unique since sites and object words refer to fields by name.
        for (const Field &g : fDesc->fields)
            if (g.name == f.name) return Fail("field " + f.name + " is already defined");
        if (Peek(Token::kEquals)) {
            fNext++;
            if (Peek(Token::kBody)) {
                f.value.kind = ValueText::kBytes;
                if (!Body(&f.value.bytes)) return false;
            } else if (Peek(Token::kText)) {
                f.value.kind = ValueText::kText;
                // The text is taken with its escapes resolved. It may contain zero bytes from
                // \x00, so its length has to come from the string and not from a terminator.
                f.value.text = fTokens[fNext++].text;
            } else if (Peek(Token::kNumber) || PeekWord("true") || PeekWord("false")) {
                f.value.kind = ValueText::kNumber;
                f.value.text = fTokens[fNext++].text;
            } else {
                return Fail("expected a value, found " + Describe());
            }
        }
        fDesc->fields.push_back(f);
        return true;
    }
    bool ReadHeaderBlock() { return Count(&fDesc->headerBlock); }
    bool ReadNoDataSpace() {
        fDesc->dataSpace = false;
        return true;
    }
    bool ReadCode() {
        std::string name;
        if (!Text(&name)) return false;
        // A relative name is taken from the text's folder, also in an extra
        // statement.
        std::string file = name;
        // The folder comes from fDesc->path because fPath is "-e" while an extra statement is
        // read. With the path vis/a.txt, the name code.bin becomes vis/code.bin; without a slash
        // in the path the name is used as it stands.
        size_t slash = fDesc->path.rfind('/');
        if (!file.empty() && file[0] != '/' && slash != std::string::npos) file = fDesc->path.substr(0, slash + 1) + file;
        std::string err;
        if (!qbtool::ReadWholeFile(file, &fDesc->code, &err)) return Fail(err);
        fDesc->hasCode = true;
        fDesc->codeWhere = Where();
        return true;
    }

    // Reads a section, a link class and a name, then options in any order until the line ends.
    // Each site option adds a site, while a repeated path or type replaces the earlier one.
    bool ReadRef() {
        Ref r;
        r.where = Where();
        std::string section;
        if (!Word(&section)) return false;
        if (section == "vi") {
            r.section = 'v';
        } else if (section == "ds") {
            r.section = 'd';
        } else if (section == "fp") {
            r.section = 'f';
        } else {
            return Fail("a reference goes into vi, ds or fp, not " + section);
        }
        if (!Code(&r.linkClass) || !Text(&r.name)) return false;
        if (r.name.size() > 255) return Fail("a reference's name has at most 255 bytes");
        while (!AtEnd()) {
            std::string option;
            if (!Word(&option)) return false;
            if (option == "path") {
                r.hasPath = true;
                if (!Text(&r.path)) return false;
            } else if (option == "type") {
                if (!Type(&r.type)) return false;
            } else if (option == "rsrc") {
                uint32 type;
                int32 id;
                if (!Code(&type) || !Int32(&id)) return false;
                // Builds the type bytes directly: 0, 10, then the code and the id, high byte
                // first, ten bytes in all. Code 'ABCD' with id 5 gives 0 10 41 42 43 44 00 00 00
                // 05, the last eight in hexadecimal. It fills the same member as the type option,
                // so the later of the two wins.
                r.type = {0, 10};
                for (uint32 v : {type, uint32(id)})
                    for (int shift = 24; shift >= 0; shift -= 8) r.type.push_back(uint8(v >> shift));
            } else if (option == "site") {
                Site s;
                // A number is accepted as a site in all three sections. A word is either "whole"
                // or a name, and names are refused for vi references.
                if (Peek(Token::kNumber)) {
                    s.kind = Site::kNumber;
                    if (!UInt32(&s.value)) return false;
                } else {
                    if (!Word(&s.name)) return false;
                    s.kind = s.name == "whole" ? Site::kWhole : Site::kNamed;
                    if (s.kind == Site::kNamed && r.section == 'v')
                        return Fail("the sites of a vi reference are whole or numbers");
                }
                r.sites.push_back(s);
            } else {
                return Fail("unknown reference option \"" + option + "\"");
            }
        }
        // A vi reference always ends up with at least one site, a default-constructed one if none
        // was written. The other sections may keep an empty list.
        if (r.section == 'v' && r.sites.empty()) r.sites.push_back(Site());
        fDesc->refs.push_back(r);
        return true;
    }

    bool ReadDescription() {
        fDesc->hasDescription = true;
        return Text(&fDesc->description);
    }
    bool ReadTitle() {
        fDesc->hasTitle = true;
        if (!Text(&fDesc->title)) return false;
        // Up to 255 bytes are allowed and an empty title is accepted, unlike an empty VI name.
        if (fDesc->title.size() > 255) return Fail("a title has at most 255 bytes");
        return true;
    }
    bool ReadIcon() {
        fDesc->icon = true;
        return true;
    }
    // Each datalog line sets one of three independent parts, so a VI that uses all of them has
    // three such lines.
    bool ReadDatalog() {
        std::string what;
        if (!Word(&what)) return false;
        if (what == "path") {
            fDesc->hasLogPath = true;
            fDesc->logWhere = Where();
            return Text(&fDesc->logPath);
        }
        if (what == "type") return Type(&fDesc->logType);
        if (what == "map") {
            fDesc->hasLogMap = true;
            return Body(&fDesc->logMap);
        }
        return Fail("datalog takes path, type or map, not " + what);
    }
    // rtmenu default|minimal|custom ["<menu file>"] [unlocked]
    bool ReadRTMenu() {
        std::string kind;
        if (!Word(&kind)) return false;
        if (kind == "default")
            fDesc->rtMenuFlags = 0;
        else if (kind == "minimal")
            fDesc->rtMenuFlags = 1;
        else if (kind == "custom")
            fDesc->rtMenuFlags = 2;
        else
            return Fail("rtmenu takes default, minimal or custom, not " + kind);
        if (Peek(Token::kText)) {
            fDesc->hasRtMenuPath = true;
            fDesc->rtMenuWhere = Where();
            if (!Text(&fDesc->rtMenuPath)) return false;
        }
        if (PeekWord("unlocked")) {
            fNext++;
            fDesc->rtMenuFlags |= 0x4;
        }
        return true;
    }
    bool ReadType() {
        fDesc->hasTypes = true;
        std::vector<uint8> td;
        // "free" appends an empty entry instead of skipping one, which keeps the positions of the
        // types that follow.
        if (PeekWord("free")) {
            fNext++;
        } else if (!Type(&td)) {
            return false;
        }
        fDesc->types.push_back(td);
        return true;
    }
    bool ReadPanel() {
        fDesc->panel = true;
        return true;
    }
    // Reads a name and a class number from 1 up, then options and a body in any order. A second
    // body replaces the first.
    bool ReadObject() {
        PanelObject o;
        o.where = Where();
        int64 classID;
        if (!Word(&o.name) || !Number(1, INT32_MAX, &classID)) return false;
        o.classID = int32(classID);
        // ReadList adds to the same fDesc->objects and makes the same check, so lists and objects
        // share one set of names.
        for (const PanelObject &p : fDesc->objects)
            if (p.name == o.name) return Fail("object " + o.name + " is already defined");
        while (!AtEnd()) {
            if (Peek(Token::kBody)) {
                if (!Body(&o.bytes)) return false;
                continue;
            }
            std::string option;
            if (!Word(&option)) return false;
            if (option == "rsrc") {
                if (!Int32(&o.rsrcBase)) return false;
            } else if (option == "top") {
                o.top = true;
            } else if (option == "size") {
                if (!Count(&o.size)) return false;
            } else {
                return Fail("unknown object option \"" + option + "\"");
            }
        }
        // Checked after the loop because size and bytes may come in either order. A negative size
        // cannot come from Count, so it means that none was given. Size 8 with 12 bytes is
        // refused, while size 12 with 8 bytes passes.
        if (o.size >= 0 && size_t(o.size) < o.bytes.size()) return Fail("the object's bytes exceed its size");
        fDesc->objects.push_back(o);
        return true;
    }
    // Describes one word at a byte offset of an object: a plain number, or a reference to a field,
    // an object or a field's type. Neither name is looked up here, so the statement may stand
    // before the definitions it refers to.
    bool ReadObjectWord() {
        ObjectWord w;
        w.where = Where();
        if (!Word(&w.object) || !Count(&w.at)) return false;
        if (PeekWord("field") || PeekWord("object") || PeekWord("fieldtype")) {
            const std::string &how = fTokens[fNext++].text;
            w.kind = how == "field" ? ObjectWord::kField : how == "object" ? ObjectWord::kObject : ObjectWord::kFieldType;
            if (!Word(&w.target)) return false;
        } else if (!Int32(&w.number)) {
            return false;
        }
        fDesc->objectWords.push_back(w);
        return true;
    }

    // An object word of the head: a number of the width, or an object's
    // offset (0 for none) for the owner and parts words.
    bool HeadWord(const std::string &object, int32 at, int32 width, bool objectOrZero) {
        ObjectWord w;
        w.where = Where();
        w.object = object;
        w.at = at;
        w.width = width;
        // A name becomes a reference to that object, while a number falls through and is stored as
        // a plain word, which is how 0 says none.
        if (objectOrZero && Peek(Token::kWord)) {
            w.kind = ObjectWord::kObject;
            if (!Word(&w.target)) return false;
        } else if (width == 2) {
            int64 v;
            // Signed and unsigned 16-bit spellings are both accepted, from -32768 to 65535. The
            // number is kept as written, so 65535 and -1 differ here although their low 16 bits
            // agree.
            if (!Number(INT16_MIN, UINT16_MAX, &v)) return false;
            w.number = int32(v);
        } else if (!Int32(&w.number)) {
            return false;
        }
        fDesc->objectWords.push_back(w);
        return true;
    }
    // Turns a named head field into ordinary object words, so "head" is a readable spelling of
    // what objword does by offset.
    bool ReadHead() {
        std::string object, field;
        if (!Word(&object) || !Word(&field)) return false;
        struct HeadField {
            const char *name;
            // Byte offset in the object, bytes per word, and how many words the statement must
            // give.
            int32 at, width, count;
            bool objectOrZero;
        };
        static const HeadField kFields[] = {
            {"flags", 0, 4, 1, false},  {"owner", 4, 4, 1, true},   {"partid", 8, 2, 1, false},
            {"partord", 10, 2, 1, false}, {"master", 12, 2, 1, false}, {"attach", 14, 2, 1, false},
            {"bounds", 16, 2, 4, false}, {"parts", 24, 4, 1, true},
        };
        for (const HeadField &f : kFields) {
            if (field != f.name) continue;
            // A field with several words takes that many numbers from the line: bounds gives
            // 2-byte words at 16, 18, 20 and 22. With too few numbers HeadWord fails at the end of
            // the line.
            for (int32 i = 0; i < f.count; i++)
                if (!HeadWord(object, f.at + i * f.width, f.width, f.objectOrZero)) return false;
            return true;
        }
        return Fail("unknown head field \"" + field + "\"");
    }
    // Ties a text to an object by name, without looking the object up. The id and font options may
    // come in either order, and font takes both a name and a size of at least 1.
    bool ReadLabelText() {
        LabelText t;
        t.where = Where();
        if (!Word(&t.object) || !Text(&t.text)) return false;
        while (!AtEnd()) {
            std::string option;
            if (!Word(&option)) return false;
            if (option == "id") {
                if (!Int32(&t.id)) return false;
            } else if (option == "font") {
                int64 size;
                if (!Text(&t.font) || !Number(1, INT16_MAX, &size)) return false;
                if (t.font.empty() || t.font.size() > 255) return Fail("a font name has 1 to 255 bytes");
                t.size = int32(size);
            } else {
                return Fail("unknown text option \"" + option + "\"");
            }
        }
        fDesc->texts.push_back(t);
        return true;
    }
    // Expands one line into an object of class kClassList, a word for the entry count and one
    // reference per entry. Entries are names only, so a number in the list is refused.
    bool ReadList() {
        PanelObject o;
        o.where = Where();
        o.classID = kClassList;
        if (!Word(&o.name)) return false;
        for (const PanelObject &p : fDesc->objects)
            if (p.name == o.name) return Fail("object " + o.name + " is already defined");
        std::vector<std::string> entries;
        while (!AtEnd()) {
            std::string entry;
            if (!Word(&entry)) return false;
            entries.push_back(entry);
        }
        const int32 n = int32(entries.size());
        // Four bytes for the count and four for each entry, rounded up to a multiple of 16. Three
        // entries need 16 bytes and get 16, four need 20 and get 32, and an empty list still gets
        // 16.
        o.size = (4 + 4 * n + 15) / 16 * 16;
        fDesc->objects.push_back(o);
        ObjectWord count;
        count.where = o.where;
        count.object = o.name;
        count.number = n;
        fDesc->objectWords.push_back(count);
        for (int32 i = 0; i < n; i++) {
            // Copying the count word carries over the object's name and the place. Entries follow
            // the count, so entry 0 is at offset 4 and entry 2 at offset 12.
            ObjectWord w = count;
            w.at = 4 + 4 * i;
            w.kind = ObjectWord::kObject;
            w.target = entries[size_t(i)];
            fDesc->objectWords.push_back(w);
        }
        return true;
    }

    // ---- Switches ----

    // The resource a switch names: a code and, when a number follows that is
    // not the switch's last, an id.
    bool SwitchTarget(Switch *s, int numbersAfter) {
        s->where = Where();
        if (!Code(&s->type)) return false;
        size_t numbers = 0;
        while (fNext + numbers < fTokens.size() && fTokens[fNext + numbers].kind == Token::kNumber) numbers++;
        if (numbers > size_t(numbersAfter)) {
            s->hasID = true;
            return Int32(&s->id);
        }
        return true;
    }
    // Shared by word and half: a patch of the kRsrcKindQBIN resource written as an offset and a
    // number instead of a body. It leaves the id unset, since the statement has no place for one.
    bool RecordWord(int width) {
        Switch s;
        s.kind = Switch::kPatch;
        s.type = kRsrcKindQBIN;
        s.where = Where();
        int32 value;
        if (!Count(&s.at) || !Int32(&value)) return false;
        if (width == 2 && (value < INT16_MIN || value > UINT16_MAX)) return Fail("a half-word holds 16 bits");
        // Emits the value high byte first. For a half, 0x1234 gives 12 34, and both -1 and 65535
        // give FF FF.
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) s.bytes.push_back(uint8(uint32(value) >> shift));
        fDesc->switches.push_back(s);
        return true;
    }
    bool ReadWord() { return RecordWord(4); }
    bool ReadHalf() { return RecordWord(2); }
    // With no numbers of its own, omit takes any number after the code as the id.
    bool ReadOmit() {
        Switch s;
        s.kind = Switch::kOmit;
        if (!SwitchTarget(&s, 0)) return false;
        fDesc->switches.push_back(s);
        return true;
    }
    bool ReadTruncate() {
        Switch s;
        s.kind = Switch::kTruncate;
        if (!SwitchTarget(&s, 1) || !Count(&s.at)) return false;
        fDesc->switches.push_back(s);
        return true;
    }
    bool ReadPatch() {
        Switch s;
        s.kind = Switch::kPatch;
        if (!SwitchTarget(&s, 1) || !Count(&s.at) || !Body(&s.bytes)) return false;
        fDesc->switches.push_back(s);
        return true;
    }

    // The resource section, compiled with its lines numbered as in the text.
    bool ReadResources(const std::string &rest, int line, std::string *error) {
        std::string text(size_t(line), '\n');
        text += rest;
        std::vector<std::string> includes;
        // The compiler writes its message straight to the caller's error, so fError is not used on
        // this path.
        return qbrc::ParseRsrcText(fPath, text, &fDesc->extra, &includes, error);
    }

    // Not owned; it must outlive the reader.
    VIDesc *fDesc;
    std::string fPath;
    int fLine = 0;
    std::vector<Token> fTokens;
    // Index of the next unread token. It may equal the size of fTokens, which AtEnd reports.
    size_t fNext = 0;
    // The first fault, empty until then. It is never cleared, so a reader that has failed should
    // not be used for further statements.
    std::string fError;
};

}  // namespace

// Fills desc in place and returns false with a message at the first fault. desc is not reset
// beforehand, and on failure it keeps what was read up to then.
bool ParseVIText(const std::string &path, const std::string &text, const std::vector<std::string> &extra,
                 VIDesc *desc, std::string *error) {
    // Set before any statement is read because ReadCode takes the folder of relative names from
    // it.
    desc->path = path;
    Reader reader(desc);
    // The text's resources are kept apart from its statements, so the extra
    // statements simply follow the text's own.
    if (!reader.ReadText(path, text, error)) return false;
    // Extra statements are numbered from 1 in place of lines, so a fault in the second one is
    // reported at -e:2.
    for (size_t i = 0; i < extra.size(); i++)
        if (!reader.ReadStatement("-e", int(i + 1), extra[i], error)) return false;
    return reader.Finish(error);
}

}  // namespace qbvi
