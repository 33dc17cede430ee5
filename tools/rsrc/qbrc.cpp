// qbrc: the resource compiler. Compiles the program's resource text
// (resources/*.r) into the resource file that the build appends to the
// program. Usage:
//
//   qbrc -o <output> [-d <depfile>] [-t <file type>] [-c <creator>] <source>...
//   qbrc -m -o <output> <source>...
//
// With -m the sources hold one resource, whose bytes are written behind the
// signature of a run-time menu file (a length byte 13 and "Run-Time Menu")
// instead of a resource file: a 'menu' body makes a menu file of its version.
// The file type defaults to 'APPL' and the creator to 'QRBT'. The depfile, in
// make syntax, names the sources and every file they include, so that the
// build recompiles when any of them changes. Faults are reported on standard
// error as "file:line: message"; the exit status is then 1 and no output is
// written.
//
// The resource text
// -----------------
// A source is a sequence of resources. Blanks and line ends separate tokens;
// "#" starts a comment that runs to the end of the line.
//
//   resource '<type>' <id> [name "<name>"] [attrs <bits>...] <body>
//
// - <type> is a four-character code in single quotes, such as 'STR#' or
//   'STR ' (the blank counts).
// - <id> is a signed 32-bit integer, decimal or 0x-hexadecimal, with an
//   optional minus sign. A type and id may be defined once across all sources.
// - name gives the resource a name, at most 255 bytes; an empty name leaves
//   the resource unnamed.
// - attrs sets attribute bits: numbers are or-ed together, the word
//   "protected" stands for 0x8. Bit 0x2 belongs to files being edited and is
//   refused.
//
// Bodies:
//
//   string "<text>"                 one Pascal string ('STR ')
//   strings { "<text>" ... }        an int16 count, then the Pascal strings ('STR#')
//   record { <field> ... }          fields back to back, big-endian, no padding
//   menu version <n> [header <a> <b> <c> <d>] { <level> "<name>" "<tag>"
//        <flags> "<shortcut>" ... }  a run-time menu description ('RTMN'):
//                                   the version, then the flattened entries
//                                   (versions 1 and 0x1000000 the old form)
//   file "<path>"                   the bytes of a file; a relative path is
//                                   taken from the folder of the source
//
// Record fields; each keyword takes one or more values:
//
//   int8, int16, int32 <number>...      signed, range-checked
//   uint8, uint16, uint32 <number>...   unsigned, range-checked
//   fourcc '<code>'...                  four bytes, first character first
//   pstring "<text>"...                 a length byte and the bytes
//   padded "<text>"...                  a Pascal string and zeros to a
//                                       multiple of 4 bytes, length byte
//                                       included
//   sized { <field> ... }               an int32 length counting itself and
//                                       the fields, then the fields
//   block '<code>' { <field> ... }      an int32 length counting itself, the
//                                       code and the fields; then the code
//                                       and the fields (a panel script's
//                                       data block)
//   hex "<digits>"...                   bytes as pairs of hexadecimal digits;
//                                       blanks between pairs are ignored
//   bits "<row>"...                     a row of 1-bit pixels each: '#' set,
//                                       '.' clear, first pixel in the high
//                                       bit; whole bytes; blanks ignored
//   legend "<c>" <byte>...              the byte that character c stands for
//                                       in later pixels rows of the record
//   pixels "<row>"...                   a row of pixels each, one byte per
//                                       character through the legend
//
// Templates, at the top level of a source:
//
//   template <name> <param>... { <field> ... }   record fields that records
//                                       take by name; $param in the body
//                                       stands for the value a use gives
//   use "<path>"                        the templates of another file, which
//                                       holds only templates and uses
//
// A record uses a template as a field, <name> <value>..., one value (a
// number, text, code or word) per parameter. A body may use earlier templates.
//
// Texts are in double quotes and may not span lines. The escapes \\ \" \'
// \n \r \t and \xHH (two hexadecimal digits) stand for single bytes; any
// other byte stands for itself. A Pascal string longer than 255 bytes is an
// error.
//
// The resource file has one map entry per resource: types in the order in
// which their first resource appears (sources in command-line order), each
// type's resources by ascending id, names in the order of the resources, the
// data items in map order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/rsrc/rsrccompile.h"
#include "tools/toolfile.h"

namespace {

// Writes `bytes` beside `path` and renames the copy over it, so that a
// failed compilation never leaves a partial file behind.
bool WriteFileReplacing(const std::string &path, const void *bytes, size_t size, std::string *error) {
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    const char *p = static_cast<const char *>(bytes);
    bool ok = fchmod(fd, 0644) == 0;
    for (size_t done = 0; ok && done < size;) {
        ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        *error = path + ": " + strerror(err);
    }
    return ok;
}

// A path as a make rule names it: blanks and '#' escaped, '$' doubled.
std::string DepfileWord(const std::string &path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

bool CodeArgument(const char *arg, uint32 *code) {
    if (strlen(arg) != 4) return false;
    *code = 0;
    for (int i = 0; i < 4; i++) *code = (*code << 8) | uint8(arg[i]);
    return true;
}

int Usage() {
    fprintf(stderr, "usage: qbrc [-m] -o <output> [-d <depfile>] [-t <file type>] [-c <creator>] <source>...\n");
    return 2;
}

}  // namespace

// The platform's report of a value too wide for a handle slot
// (platform/manager.h), for this tool, which links no platform library: the
// broken invariant ends the run.
extern "C" void ReportHandleSlotOverflow(uintptr_t) { abort(); }

int main(int argc, char **argv) {
    std::string output, depfile;
    uint32 fileType = FourCC("APPL"), creator = FourCC("QRBT");
    std::vector<std::string> sources;
    bool menuFile = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool takesValue = arg == "-o" || arg == "-d" || arg == "-t" || arg == "-c";
        if (takesValue && i + 1 >= argc) return Usage();
        if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "-d") {
            depfile = argv[++i];
        } else if (arg == "-t" || arg == "-c") {
            if (!CodeArgument(argv[++i], arg == "-t" ? &fileType : &creator)) {
                fprintf(stderr, "qbrc: %s takes a four-character code\n", arg.c_str());
                return 2;
            }
        } else if (arg == "-m") {
            menuFile = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage();
        } else {
            sources.push_back(arg);
        }
    }
    if (output.empty() || sources.empty()) return Usage();

    std::vector<qbrc::Resource> resources;
    std::vector<std::string> includes;
    std::string error;
    for (const std::string &source : sources) {
        std::string text;
        if (!qbtool::ReadWholeFile(source, &text, &error) ||
            !qbrc::ParseRsrcText(source, text, &resources, &includes, &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::vector<uint8> file;
    if (menuFile) {
        if (resources.size() != 1) {
            fprintf(stderr, "qbrc: -m takes exactly one resource, not %zu\n", resources.size());
            return 1;
        }
        static const char kSignature[] = "\015Run-Time Menu";
        file.assign(kSignature, kSignature + sizeof kSignature - 1);
        file.insert(file.end(), resources[0].data.begin(), resources[0].data.end());
    } else if (!qbrc::BuildRsrcFile(resources, fileType, creator, &file, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!WriteFileReplacing(output, file.data(), file.size(), &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::string rule = DepfileWord(output) + ":";
        for (const std::string &s : sources) rule += " " + DepfileWord(s);
        for (const std::string &s : includes) rule += " " + DepfileWord(s);
        rule += "\n";
        if (!WriteFileReplacing(depfile, rule.data(), rule.size(), &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
