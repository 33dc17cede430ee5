// Fuzz target of the format-string language: formats from the input checked
// against values of every kind the language serves, values (with arbitrary
// bits) formatted by the format node and the single-value step, text scanned
// by the scan node and the scan-and-strip step with and without defaults, and
// spreadsheet text read into arrays and written back. Built with libFuzzer
// under clang, and replayed over the corpus by fuzz_replay.cpp.
//
// Input: byte 0 the operation, byte 1 the value count (0: one value in
// single-value mode), one type byte per value, one byte of scan offset and
// defaults, a length byte and that many format bytes, 16 bytes of value bits
// per value; the rest is the text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "fuzz/fmtargs.h"
#include "fuzz/fuzzsupport.h"
#include "platform/qbmemory.h"
#include "runtime/fmtengine.h"
#include "runtime/format.h"
#include "runtime/rtrecords.h"
#include "runtime/scan.h"
#include "runtime/sheet.h"
#include "runtime/units.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

// Longer texts and formats teach nothing the short ones do not.
constexpr size_t kMaxInput = 1 << 12;
constexpr int32 kMaxValues = 4;

enum Op { opCheck, opFormat, opScan, opFormatThenScan, opSheet, opCount };

void Require(bool ok) {
    if (!ok) abort();
}

// The kinds of value the language serves.
const char *const kTypes[] = {
    "i8",  "i16", "i32", "i64", "u8",  "u16", "u32", "u64", "sgl", "dbl", "ext", "csg", "cdb", "cxt",
    "enum8(\"a\", \"ab\", \"\", \"b\")", "enum16(\"on\", \"off\")", "enum32()", "dbl unit 3^1",
    "cdb unit 4^1 3^2 2^-3 5^-1", "sgl unit 6^1", "bool", "string", "path",
};
constexpr int32 kTypeCount = int32(sizeof kTypes / sizeof kTypes[0]);

// The array types of the spreadsheet conversions.
const char *const kArrayTypes[] = {"[]dbl", "[,]dbl", "[,,]i32", "[]string", "[,]string", "[,,]sgl", "[,]cdb"};
constexpr int32 kArrayTypeCount = int32(sizeof kArrayTypes / sizeof kArrayTypes[0]);

std::vector<uint8> BuildTD(const char *notation) {
    std::vector<uint8> td(size_t(TDNotationSize(notation)));
    Require(TDBuildFromNotation(notation, td.data(), int32(td.size())) == int32(td.size()));
    return td;
}

// One value held for one input: inflated, deflated at the end.
struct Value {
    std::vector<uint8> td;
    std::vector<uint8> store;
    explicit Value(const char *notation) : td(BuildTD(notation)), store(size_t(DataSize(td.data())) + 8, 0) {
        Require(InflateDefData(td.data(), data()) == mgNoErr);
    }
    ~Value() { DeflateData(td.data(), data(), data() + DataSize(td.data())); }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    uint8 *data() { return store.data(); }
    uint8 code() const { return td[3]; }

    // Numbers take the bits given (any pattern, NaNs and items past the
    // last included); strings and paths the bytes as text.
    void SetBits(const uint8 *bits, int32 n) {
        if (code() == tdString) {
            UHandle h = LoadHandleSlot(data());
            Require(DSSetHandleSize(h, 4 + n) == mgNoErr);
            StoreI32(*h, n);
            memcpy(*h + 4, bits, size_t(n));
        } else if (code() == tdPath) {
            FPath p = reinterpret_cast<FPath>(LoadHandleSlot(data()));
            if (FTextToPath(reinterpret_cast<const char *>(bits), n, &p) == mgNoErr)
                StoreHandleSlot(data(), reinterpret_cast<UHandle>(p));
        } else {
            memcpy(data(), bits, std::min(size_t(n), size_t(DataSize(td.data()))));
        }
    }
};

// The input taken apart.
struct Parsed {
    int32 op = 0;
    int32 count = 0;  // 0: single-value mode
    std::vector<std::unique_ptr<Value>> values;
    std::vector<std::unique_ptr<Value>> defaults;
    uint8 control = 0;
    const uint8 *format = nullptr;
    int32 formatLength = 0;
    const uint8 *text = nullptr;
    size_t textLength = 0;
    std::optional<ArgList> argList;

    FormatArgList *Args() {
        argList.emplace(values.size());
        for (size_t k = 0; k < values.size(); k++) argList->Set(k, values[k]->td.data(), values[k]->data());
        return argList->list();
    }
    // The defaults by the control byte: none, each value's own address, or
    // values of their own for some.
    std::vector<void *> Defaults() {
        std::vector<void *> out;
        for (size_t k = 0; k < values.size(); k++) {
            switch ((control >> (2 * (k % 4))) & 3) {
            case 0: out.push_back(nullptr); break;
            case 1: out.push_back(values[k]->data()); break;
            default: out.push_back(defaults[k]->data()); break;
            }
        }
        return out;
    }
};

// Whether the format holds a number from 1,000 up to the longest text: a
// width of thousands of blanks per value or cell makes texts of megabytes,
// which teach nothing that short ones do not. Wider fields stay in: the
// measuring pass refuses them before anything is allocated.
bool HasWideField(const uint8 *format, int32 length) {
    int64 run = 0;
    for (int32 i = 0; i <= length; i++) {
        if (i < length && format[i] >= '0' && format[i] <= '9') {
            run = std::min<int64>(run * 10 + (format[i] - '0'), int64(1) << 40);
            continue;
        }
        if (run >= 1000 && run <= kFmtMaxText) return true;
        run = 0;
    }
    return false;
}

bool Parse(const uint8_t *data, size_t size, Parsed *p) {
    if (size < 4) return false;
    p->op = data[0] % opCount;
    p->count = data[1] % (kMaxValues + 1);
    size_t at = 2;
    int32 n = p->count ? p->count : 1;
    if (size < at + size_t(n) + 2) return false;
    for (int32 k = 0; k < n; k++, at++) {
        const char *type = kTypes[data[at] % kTypeCount];
        p->values.push_back(std::make_unique<Value>(type));
        p->defaults.push_back(std::make_unique<Value>(type));
    }
    p->control = data[at];
    int32 declared = data[at + 1];
    at += 2;
    p->formatLength = std::min<int32>(declared, int32(size - at));
    p->format = data + at;
    if (HasWideField(p->format, p->formatLength)) return false;
    at += size_t(p->formatLength);
    for (int32 k = 0; k < n; k++) {
        size_t take = std::min<size_t>(16, size - at);
        p->values[size_t(k)]->SetBits(data + at, int32(take));
        p->defaults[size_t(k)]->SetBits(data + at, int32(take / 2));
        at += take;
    }
    p->text = data + at;
    p->textLength = size - at;
    return true;
}

void Check(Parsed &p) {
    FormatArgList *args = p.Args();
    Str format(p.format, size_t(p.formatLength));
    for (int32 keepGoing : {0, 1}) {
        int32 r = CheckFormatString(nullptr, format.h, p.count, args, keepGoing);
        Require(r == 0 || (r >= 81 && r <= 84));
        if (r == 81 || r == 82) Require(args->errIndex >= 1 && args->errIndex <= p.formatLength);
        if (r == 0) Require(args->errIndex == 0);
    }
}

// Formats the values; returns the text's length, or -1 when the node gave an
// error (its result then empty).
int32 Format(Parsed &p, Str *result) {
    if (p.count == 0) {
        Value &v = *p.values[0];
        MgErr err = FormatConcat(int32(p.textLength), p.text, v.td.data(), v.data(), p.formatLength,
                                 p.format, result->h);
        Require(err == mgNoErr || err == mgErrMemFull);
        if (err) Require(result->length() == 0);
        else Require(result->length() >= int32(p.textLength));
        return err ? -1 : result->length();
    }
    Str format(p.format, size_t(p.formatLength)), initial(p.text, p.textLength);
    int32 r = DoPrintfNode(nullptr, format.h, initial.h, result->h, p.count, p.Args());
    Require(r == 0 || r == mgErrMemFull || (r >= -84 && r <= -81));
    if (r) Require(result->length() == 0);
    else Require(result->length() >= int32(p.textLength));
    return r ? -1 : result->length();
}

void Scan(Parsed &p, const uint8 *text, size_t length) {
    std::vector<void *> defaults = p.Defaults();
    if (p.count == 0) {
        Value &v = *p.values[0];
        LStrHandle rest = nullptr;
        MgErr err = FormatStrip(int32(length), text, v.td.data(), defaults[0], v.data(), p.formatLength,
                                p.format, &rest);
        Require(err == mgNoErr || err == mgErrMemFull);
        if (rest) {
            Require((*rest)->cnt >= 0 && size_t((*rest)->cnt) <= length);
            DSDisposeHandle(reinterpret_cast<UHandle>(rest));
        }
        return;
    }
    Str format(p.format, size_t(p.formatLength)), input(text, length), rest(nullptr, 0);
    // Mostly offsets inside the text, sometimes past either end.
    int32 offset = int32(p.control % 8) - 1;
    int32 past = -7;
    FormatArgList *args = p.Args();
    int32 r = DoScanfNode(nullptr, format.h, input.h, &rest.h, offset, &past, p.count,
                          (p.control & 0x80) ? defaults.data() : nullptr, args);
    Require(r == 0 || r == -1 || r == mgErrMemFull || (r >= -85 && r <= -81));
    if (r == 0 || r == -85) {
        Require(past >= offset && past <= int32(length));
        Require(rest.length() == int32(length) - past);
        if (r == -85) Require(args->errIndex >= 1 && args->errIndex <= p.count);
        else Require(args->errIndex == 0);
    }
}

// Reads the text into an array by the format and the delimiter (the first
// text byte picks the array type and the delimiter length), writes the
// array back as text through a view of it and reads that text again.
void Sheet(Parsed &p) {
    if (p.textLength < 1) return;
    std::vector<uint8> td = BuildTD(kArrayTypes[p.text[0] % kArrayTypeCount]);
    int32 delimiterLength = std::min<int32>(p.control % 3, int32(p.textLength - 1));
    const uint8 *delimiter = p.text + 1;
    const uint8 *text = delimiter + delimiterLength;
    int32 length = int32(p.textLength - 1 - size_t(delimiterLength));
    uint8 slot[4] = {};
    MgErr err = TableToArray(length, text, p.formatLength, p.format, td.data(), slot, delimiterLength, delimiter);
    Require(err == mgNoErr || err == mgErrMemFull);
    UHandle array = LoadHandleSlot(slot);
    if (array) {
        // A view of the whole array: its sizes, row-major strides.
        ConstTDPtr elt = ArrayElement(td.data());
        int32 dims = TDReadI16(td.data(), 4);
        std::vector<uint64> words(2 + size_t(dims), 0);
        auto *view = reinterpret_cast<ArrayView *>(words.data());
        view->first = *array + AlignDatum(elt, 4 * dims);
        int64 stride = DataSize(elt);
        for (int32 d = dims - 1; d >= 0; d--) {
            int32 n = LoadI32(*array + 4 * d);
            Require(n >= 0);
            *ArrayViewDimAt(view, d) = {n, int32(stride)};
            stride = std::min<int64>(stride * std::max(n, 1), INT32_MAX);
        }
        uint8 out[4] = {};
        err = ArrayToTable(view, td.data(), p.formatLength, p.format, out, delimiterLength, delimiter);
        Require(err == mgNoErr || err == mgErrMemFull);
        if (UHandle written = LoadHandleSlot(out)) {
            uint8 again[4] = {};
            err = TableToArray(LoadI32(*written), *written + 4, p.formatLength, p.format, td.data(), again,
                               delimiterLength, delimiter);
            Require(err == mgNoErr || err == mgErrMemFull);
            DeflateData(td.data(), again, again + 4);
            DSDisposeHandle(written);
        }
    }
    DeflateData(td.data(), slot, slot + 4);
}

}  // namespace

// The platform up to its support routines, through the program's start-up,
// and the unit manager (which also sets the data layout's alignment).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::support);
    FuzzRequire(InitUnitManager(), "unit manager start-up");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    Parsed p;
    if (!Parse(data, size, &p)) return 0;
    switch (p.op) {
    case opCheck: Check(p); break;
    case opFormat: {
        Str result(nullptr, 0);
        Format(p, &result);
        break;
    }
    case opScan: Scan(p, p.text, p.textLength); break;
    case opFormatThenScan: {
        // The text the values make, scanned back by the same format.
        Str result(nullptr, 0);
        if (Format(p, &result) >= 0) {
            std::vector<uint8> text((*result.h)->str, (*result.h)->str + result.length());
            Scan(p, text.data(), text.size());
        }
        break;
    }
    case opSheet: Sheet(p); break;
    }
    return 0;
}
