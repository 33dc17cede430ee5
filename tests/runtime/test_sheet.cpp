// The number-to-text routines and the spreadsheet strings through their
// slots of the run-time routine table, with the records compiled code
// passes: strings and arrays in handle slots, arrays shown through views.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbsupport.h"
#include "runtime/sheet.h"
#include "tests/platform/allocfail.h"
#include "tests/runtime/rtslot.h"
#include "tests/types/datatest.h"

QB_DATA_TESTS();

namespace {

using MakeIntStr = MgErr(int16, uint32, void *, int16);
using MakeDecStr = MgErr(int16, int32, void *);
using MakeUDecStr = MgErr(int16, uint32, void *);
using MakeRealStr = MgErr(int16, int16, uint8, void *, int32, const void *);

// A string handle slot as compiled code keeps one; the handle is freed
// with it.
struct StrSlot {
    // The slot starts out zeroed, so a routine called with p() has to allocate the handle itself
    // unless the test has first stored a text with SetString.
    HandleSlot slot{};
    ~StrSlot() {
        // A test whose routine stored no handle leaves the slot null, and the dispose call is then
        // skipped.
        if (slot.get()) DSDisposeHandle(slot.get());
    }
    void *p() { return &slot; }
    std::string text() const { return GetString(&slot); }
    // The handle holds exactly its text.
    bool exact() const { return DSGetHandleSize(slot.get()) == 4 + int32(text().size()); }
};

// gDecimalPt set for one scope.
struct ScopedDecimalPt {
    // The initializer runs before the constructor's body, so saved takes the old character before
    // gDecimalPt is overwritten. The global is shared by the tests in this program, and leaving
    // the new value in place would change the texts that later tests expect.
    char saved = gDecimalPt;
    explicit ScopedDecimalPt(char c) { gDecimalPt = c; }
    ~ScopedDecimalPt() { gDecimalPt = saved; }
};

// Width is a minimum: shorter numbers are padded on the left, hex and octal with zeros and decimal
// with spaces. Longer numbers are written whole, so 12345 at width 2 stays "12345", and a negative
// width pads nothing.
TEST(NumberText, Integers) {
    auto *hex = RTSlot<MakeIntStr>("RTMakeHexStr");
    auto *oct = RTSlot<MakeIntStr>("RTMakeOctStr");
    auto *dec = RTSlot<MakeDecStr>("RTMakeDecStr");
    auto *udec = RTSlot<MakeUDecStr>("RTMakeUDecStr");
    ASSERT_TRUE(hex && oct && dec && udec);
    struct Case {
        char routine;  // h, o, d, u
        int16 width;
        uint32 value;
        // For hex and octal, size is the number of low bytes of the value that count: 0x1FF at
        // size 1 keeps 0xFF, giving "FF" or "377". Sizes 0 and 4 both keep all 32 bits. The
        // decimal routines take no size, so their rows hold 0.
        int16 size;
        const char *text;
    } cases[] = {
        {'h', 4, 255, 1, "00FF"},
        {'h', 0, 0xFFFFFFFFu, 2, "FFFF"},
        {'h', 0, 0x1FF, 1, "FF"},
        {'h', 2, 0xDEADBEEFu, 4, "DEADBEEF"},
        {'h', 3, 0xABCDEu, 0, "ABCDE"},
        {'h', -4, 10, 4, "A"},
        {'o', 4, 8, 4, "0010"},
        {'o', 0, 0x1FF, 1, "377"},
        {'o', 0, 0xFFFFFFFFu, 2, "177777"},
        {'o', 0, 0xFFFFFFFFu, 4, "37777777777"},
        {'d', 4, uint32(-5), 0, "  -5"},
        {'d', 0, uint32(INT32_MIN), 0, "-2147483648"},
        {'d', 2, 12345, 0, "12345"},
        {'d', -3, 7, 0, "7"},
        {'u', 12, 0xFFFFFFFFu, 0, "  4294967295"},
        {'u', 1, 0, 0, "0"},
    };
    for (const Case &c : cases) {
        StrSlot out;
        // The table keeps each value as uint32 so that one column serves all four routines. The
        // signed routine gets it cast back, which turns uint32(-5) into -5 again.
        MgErr err = c.routine == 'h'   ? hex(c.width, c.value, out.p(), c.size)
                    : c.routine == 'o' ? oct(c.width, c.value, out.p(), c.size)
                    : c.routine == 'd' ? dec(c.width, int32(c.value), out.p())
                                       : udec(c.width, c.value, out.p());
        EXPECT_EQ(err, mgNoErr);
        EXPECT_EQ(out.text(), c.text) << c.routine << " " << c.value;
        EXPECT_TRUE(out.exact());
    }
}

TEST(NumberText, Reals) {
    auto *expStr = RTSlot<MakeRealStr>("RTMakeExpStr");
    auto *fraStr = RTSlot<MakeRealStr>("RTMakeFraStr");
    auto *engStr = RTSlot<MakeRealStr>("RTMakeEngStr");
    ASSERT_TRUE(expStr && fraStr && engStr);
    const float64 pi = 3.14159, big = 12345.678;
    // 0.015625 is 2 to the power -6, so float32 holds it exactly and the expected digits carry no
    // rounding from the narrower type.
    const float32 small = 0.015625f;
    const int32 seven = 7;
    struct Case {
        MakeRealStr *routine;
        int16 width, precision;
        // The value is passed by address, and this code tells the routine how to read it. It must
        // match the variable that value points to, or the routine would read the wrong number of
        // bytes or take an integer for a float.
        int32 type;
        const void *value;
        // A negative precision gives the same text as 0, with neither point nor fraction.
        // Engineering notation keeps the exponent a multiple of 3, so 12345.678 at precision 2
        // becomes "12.35E+3" where scientific gives "1.23E+4". Width counts the whole text:
        // "15.6E-3" has 7 characters and gets 3 spaces at width 10.
        const char *text;
    } cases[] = {
        {fraStr, 6, 2, numFloat64, &pi, "  3.14"},
        {fraStr, 0, -3, numFloat64, &pi, "3"},
        {fraStr, 2, 1, numInt32, &seven, "7.0"},
        {fraStr, 0, 6, numFloat32, &small, "0.015625"},
        {expStr, 0, 2, numFloat64, &big, "1.23E+4"},
        {expStr, 9, 0, numFloat64, &big, "     1E+4"},
        {expStr, 0, -1, numFloat64, &pi, "3E+0"},
        {engStr, 0, 2, numFloat64, &big, "12.35E+3"},
        {engStr, 10, 1, numFloat32, &small, "   15.6E-3"},
        {engStr, 0, -2, numFloat64, &pi, "3E+0"},
    };
    for (const Case &c : cases) {
        StrSlot out;
        EXPECT_EQ(c.routine(c.width, c.precision, 1, out.p(), c.type, c.value), mgNoErr);
        EXPECT_EQ(out.text(), c.text);
        EXPECT_TRUE(out.exact());
    }
}

// Precisions past the notation's limit give the limit's digits: 62 for
// scientific and engineering, 63 for fixed notation.
TEST(NumberText, PrecisionLimits) {
    auto *expStr = RTSlot<MakeRealStr>("RTMakeExpStr");
    auto *fraStr = RTSlot<MakeRealStr>("RTMakeFraStr");
    auto *engStr = RTSlot<MakeRealStr>("RTMakeEngStr");
    ASSERT_TRUE(expStr && fraStr && engStr);
    const float64 one = 1.0;
    // Counts the characters between the point and the E, or the end of the text when there is no
    // E. In "1.00E+0" the point is at 1 and the E at 4, which gives 4 - 1 - 1 = 2. It looks for
    // '.', so gDecimalPt must be '.' while this test runs.
    auto fraction = [](const std::string &s) {
        size_t point = s.find('.'), e = s.find('E');
        return point == std::string::npos ? 0 : int32((e == std::string::npos ? s.size() : e) - point - 1);
    };
    StrSlot a, b, c;
    ASSERT_EQ(fraStr(0, 32767, 1, a.p(), numFloat64, &one), mgNoErr);
    EXPECT_EQ(fraction(a.text()), 63) << a.text();
    ASSERT_EQ(expStr(0, 500, 1, b.p(), numFloat64, &one), mgNoErr);
    EXPECT_EQ(fraction(b.text()), 62) << b.text();
    // 63 is one past the limit here but within it for fixed notation, so this call catches the two
    // limits being confused.
    ASSERT_EQ(engStr(0, 63, 1, c.p(), numFloat64, &one), mgNoErr);
    EXPECT_EQ(fraction(c.text()), 62) << c.text();
    // The largest double in fixed notation with every fraction digit still
    // gives a whole text.
    const float64 most = 1.7976931348623157e308;
    StrSlot d;
    // The value has 309 digits before the point, so the text needs 309 + 1 + 63 = 373 characters.
    // Any fixed buffer on the way has to hold that many.
    ASSERT_EQ(fraStr(0, 63, 1, d.p(), numFloat64, &most), mgNoErr);
    EXPECT_FALSE(d.text().empty());
}

TEST(NumberText, DecimalPointAndExistingHandle) {
    auto *fraStr = RTSlot<MakeRealStr>("RTMakeFraStr");
    auto *expStr = RTSlot<MakeRealStr>("RTMakeExpStr");
    ASSERT_TRUE(fraStr && expStr);
    ScopedDecimalPt comma(',');
    const float64 pi = 3.14159;
    StrSlot out;
    // The slot starts with a longer text, so the routine has to reuse the handle it finds and
    // shrink it to the new length.
    SetString(out.p(), "a much longer text than the number's");
    EXPECT_EQ(fraStr(0, 2, 1, out.p(), numFloat64, &pi), mgNoErr);
    EXPECT_EQ(out.text(), "3,14");
    EXPECT_TRUE(out.exact());
    // With the third argument 0 the point is '.' whatever gDecimalPt holds; with 1 it is
    // gDecimalPt. The same slot is reused to show that one result does not leak into the next.
    EXPECT_EQ(fraStr(0, 2, 0, out.p(), numFloat64, &pi), mgNoErr);
    EXPECT_EQ(out.text(), "3.14");
    EXPECT_EQ(expStr(0, 1, 1, out.p(), numFloat64, &pi), mgNoErr);
    EXPECT_EQ(out.text(), "3,1E+0");
}

// ---- Spreadsheet strings ----

using ArrayToTableFn = MgErr(ArrayView *, const uint8 *, int32, const uint8 *, void *, int32,
                             const uint8 *);
using TableToArrayFn = MgErr(int32, const uint8 *, int32, const uint8 *, const uint8 *, void *,
                             int32, const uint8 *);

// A null pointer stays null through the cast, which lets callers pass on an omitted format or
// delimiter unchanged.
const uint8 *Bytes8(const char *s) { return reinterpret_cast<const uint8 *>(s); }

// An array view record of as many dimensions as dims gives ({count, byte
// stride} each, outermost first).
class View {
public:
    // The record is built in 8-byte words so that the pointer at its start is properly aligned. It
    // refers to the caller's elements without owning them, so these must outlive the view.
    View(const void *first, std::vector<ArrayViewDim> dims)
        : fWords(1 + dims.size()) {
        // The record's pointer is not const, though many tests show const arrays through it. Such
        // a view may go only to routines that leave the elements unchanged.
        view()->first = static_cast<uint8 *>(const_cast<void *>(first));
        for (size_t d = 0; d < dims.size(); d++) *ArrayViewDimAt(view(), int32(d)) = dims[d];
    }
    // The address is worked out from the vector at each call, so a View returned by value, as
    // Whole does, still gives its own record. A pointer obtained earlier must not be kept across a
    // copy or an assignment.
    ArrayView *view() { return reinterpret_cast<ArrayView *>(fWords.data()); }

private:
    std::vector<uint64> fWords;  // the pointer, then one 8-byte pair a dimension
};

// Row-major views of a whole array of elements of eltSize bytes.
View Whole(const void *first, std::vector<int32> counts, int32 eltSize) {
    std::vector<ArrayViewDim> dims(counts.size());
    int32 stride = eltSize;
    // Strides are built from the innermost dimension outwards. For counts {2, 3} and 4-byte
    // elements the columns get stride 4 and the rows 3 * 4 = 12. The decrement inside the
    // condition lets the unsigned index stop after 0 without wrapping.
    for (size_t d = counts.size(); d-- > 0;) {
        dims[d] = {counts[d], stride};
        stride *= counts[d];
    }
    return View(first, dims);
}

// Strings in handle slots, as an array of strings keeps its elements.
struct StrArray {
    // The vector gets its full size in the constructor and does not grow afterwards, so views may
    // point straight at its slots for as long as the StrArray lives.
    std::vector<HandleSlot> slots;
    explicit StrArray(const std::vector<std::string> &texts) : slots(texts.size()) {
        for (size_t i = 0; i < texts.size(); i++) SetString(&slots[i], texts[i]);
    }
    ~StrArray() {
        for (HandleSlot &s : slots) DSDisposeHandle(s.get());
    }
};

// Writes the table of the view through the slot.
std::string Table(ArrayView *view, const Bytes &td, const char *format = nullptr,
                  const char *delimiter = nullptr, MgErr expected = mgNoErr) {
    auto *f = RTSlot<ArrayToTableFn>("ArrayToTable");
    // This text matches none of the expected tables, so a missing routine makes the comparison
    // fail instead of a null pointer being called.
    if (!f) return "<no slot>";
    StrSlot out;
    MgErr err = f(view, td.data(), format ? int32(strlen(format)) : 0, Bytes8(format), out.p(),
                  delimiter ? int32(strlen(delimiter)) : 0, Bytes8(delimiter));
    // A failing call still returns the slot's text, so the callers that expect an error also check
    // that no partial table was left in it.
    EXPECT_EQ(err, expected);
    if (!err) {
        EXPECT_TRUE(out.exact());
    }
    return out.text();
}

// An array handle slot of an array type, freed with its elements.
struct ArraySlot {
    Bytes td;
    HandleSlot slot{};
    explicit ArraySlot(const char *notation) : td(TD(notation)) {}
    ~ArraySlot() {
        if (UHandle h = slot.get()) {
            // The strings or other data owned by the elements must go first, because the array's
            // handle holds the only way to reach them. The type record supplies the element type
            // and the number of dimensions needed to find them.
            DeflateArrayData(ArrayEltTD(td.data()), ArrayDimCount(td.data()), h);
            DSDisposeHandle(h);
        }
    }
    std::vector<int32> dims() const { return ArrayDims(&slot, ArrayDimCount(td.data())); }
    template <typename T>
    std::vector<T> values() const {
        return GetArray<T>(td.data(), &slot);
    }
    std::vector<std::string> strings() const {
        std::vector<std::string> out;
        std::vector<int32> d = dims();
        int64 count = 1;
        // Elements are fetched by their flat row-major index, so the result lists whole rows one
        // after another. Any dimension of 0 makes the product 0, and no element is looked up.
        for (int32 n : d) count *= n;
        for (int32 i = 0; i < count; i++) out.push_back(GetString(ArrayElt(td.data(), &slot, i)));
        return out;
    }
};

// Reads text, held in a block of exactly its length so that any read past
// it is seen, into the array.
MgErr ReadTable(ArraySlot &array, const std::string &text, const char *format = nullptr,
                const char *delimiter = nullptr) {
    auto *f = RTSlot<TableToArrayFn>("TableToArray");
    if (!f) return mgErrArg;
    // The copy also drops the terminating zero of the C string, so the routine has to go by the
    // length it is given.
    std::vector<uint8> block(text.begin(), text.end());
    std::vector<uint8> delim;
    if (delimiter) delim.assign(delimiter, delimiter + strlen(delimiter));
    return f(int32(block.size()), block.data(), format ? int32(strlen(format)) : 0,
             Bytes8(format), array.td.data(), &array.slot, int32(delim.size()),
             delim.empty() ? nullptr : delim.data());
}

TEST(ArrayToTable, NumbersAndFormats) {
    const int32 ints[2][3] = {{1, 2, 3}, {-4, 50, 600}};
    const float64 reals[2][2] = {{0.5, 1e10}, {-2.25, 3}};
    Bytes intTD = TD("[,]i32"), realTD = TD("[,]dbl");
    View iv = Whole(ints, {2, 3}, 4), rv = Whole(reals, {2, 2}, 8);
    struct Case {
        View *view;
        const Bytes *td;
        // An omitted or empty format gives six fraction digits and changes to an exponent for
        // large values such as 1e10. An omitted or empty delimiter gives a tab. Literal characters
        // in the format are repeated in every cell, and %x shows -4 as its 32-bit pattern
        // FFFFFFFC.
        const char *format, *delimiter, *text;
    } cases[] = {
        {&iv, &intTD, nullptr, nullptr, "1.000000\t2.000000\t3.000000\n-4.000000\t50.000000\t600.000000\n"},
        {&iv, &intTD, "%d", "", "1\t2\t3\n-4\t50\t600\n"},
        {&iv, &intTD, "%03d", ",", "001,002,003\n-04,050,600\n"},
        {&iv, &intTD, "<%x>", "; ", "<1>; <2>; <3>\n<FFFFFFFC>; <32>; <258>\n"},
        {&rv, &realTD, "", nullptr, "0.500000\t1.000000E+10\n-2.250000\t3.000000\n"},
        {&rv, &realTD, "%.2f", "|", "0.50|10000000000.00\n-2.25|3.00\n"},
    };
    for (Case &c : cases)
        EXPECT_EQ(Table(c.view->view(), *c.td, c.format, c.delimiter), c.text) << c.format;
}

TEST(ArrayToTable, Strings) {
    StrArray cells({"a", "", "b c", "d"});
    // The second type wraps a one-dimensional array in a typedef, so the routine must look through
    // the typedef to find the dimensions and the element type.
    Bytes td = TD("[,]string"), typedefTD = TD("typedef(0, \"t\", []string)");
    // The element size of 4 is the distance between neighbouring handle slots, not the length of
    // any string.
    View square = Whole(cells.slots.data(), {2, 2}, 4);
    EXPECT_EQ(Table(square.view(), td), "a\t\nb c\td\n");
    EXPECT_EQ(Table(square.view(), td, "[%s]", ","), "[a],[]\n[b c],[d]\n");
    View line = Whole(cells.slots.data(), {4}, 4);
    EXPECT_EQ(Table(line.view(), typedefTD), "a\t\tb c\td\n");
}

// Subsets reach their elements through the strides alone.
TEST(ArrayToTable, StridedViews) {
    int32 m[3][4];
    for (int32 r = 0; r < 3; r++)
        for (int32 c = 0; c < 4; c++) m[r][c] = 10 * r + c;
    Bytes td = TD("[,]i32");
    // Three rows 16 bytes apart and two columns 8 bytes apart, starting at m[0][1], pick columns 1
    // and 3. The first row therefore reads 1 and 3, the second 11 and 13.
    View oddColumns(&m[0][1], {{3, 16}, {2, 8}});
    EXPECT_EQ(Table(oddColumns.view(), td, "%d", ","), "1,3\n11,13\n21,23\n");
    View transposed(&m[0][0], {{4, 4}, {3, 16}});
    EXPECT_EQ(Table(transposed.view(), td, "%d", ","), "0,10,20\n1,11,21\n2,12,22\n3,13,23\n");
    // first points at the last row, and the stride of -16 steps back one row at a time. An offset
    // computed as unsigned would miss the array.
    View reversedRows(&m[2][0], {{3, -16}, {2, 4}});
    EXPECT_EQ(Table(reversedRows.view(), td, "%d", ","), "20,21\n10,11\n0,1\n");
    View repeated(&m[1][2], {{2, 0}, {2, 0}});
    EXPECT_EQ(Table(repeated.view(), td, "%d", ","), "12,12\n12,12\n");
}

TEST(ArrayToTable, Pages) {
    const int32 two[2] = {7, 8};
    Bytes td3 = TD("[,,]i32"), td4 = TD("[,,,]i32");
    // From three dimensions up, each page starts with a line of its indices, with 0 for the row
    // and column, and ends with a blank line. One-dimensional and two-dimensional tables have no
    // such lines.
    View pages = Whole(two, {2, 1, 1}, 4);
    EXPECT_EQ(Table(pages.view(), td3, "%d"), "[0, 0, 0]\n7\n\n[1, 0, 0]\n8\n\n");
    int32 v[2][2][1][2];
    for (int32 i = 0; i < 8; i++) (&v[0][0][0][0])[i] = i;
    // The page indices count like an odometer, the last page dimension fastest: [0, 0], [0, 1],
    // [1, 0], [1, 1]. Each page takes the next two values in memory.
    View four = Whole(v, {2, 2, 1, 2}, 4);
    EXPECT_EQ(Table(four.view(), td4, "%d", ","),
              "[0, 0, 0, 0]\n0,1\n\n[0, 1, 0, 0]\n2,3\n\n"
              "[1, 0, 0, 0]\n4,5\n\n[1, 1, 0, 0]\n6,7\n\n");
}

TEST(ArrayToTable, EmptyAndUnrepresentable) {
    const int32 one = 1;
    Bytes td2 = TD("[,]i32"), td3 = TD("[,,]i32");
    for (std::vector<int32> counts : {std::vector<int32>{0, 3}, {3, 0}, {0, 0}}) {
        // Strides of 0 keep every address on the single integer, so a stray read would show up as
        // unexpected text and not run outside it.
        View v(&one, {{counts[0], 0}, {counts[1], 0}});
        EXPECT_EQ(Table(v.view(), td2), "");
    }
    View noColumns(&one, {{2, 0}, {2, 0}, {0, 0}});
    EXPECT_EQ(Table(noColumns.view(), td3), "");
    // An existing text is replaced by the empty one.
    auto *f = RTSlot<ArrayToTableFn>("ArrayToTable");
    ASSERT_NE(f, nullptr);
    StrSlot out;
    SetString(out.p(), "old text");
    View empty(&one, {{0, 4}, {5, 4}});
    EXPECT_EQ(f(empty.view(), td2.data(), 0, nullptr, out.p(), 0, nullptr), mgNoErr);
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(out.exact());
    // A product of 0 is an empty table, however large the other counts.
    View zeroProduct(&one, {{2, 0}, {INT32_MAX, 0}, {0, 0}});
    EXPECT_EQ(Table(zeroProduct.view(), td3), "");
    // Element counts past int32 and negative counts give memory full,
    // before any element is read (the strides of 0 would repeat one).
    View huge(&one, {{65536, 0}, {65536, 0}});
    EXPECT_EQ(Table(huge.view(), td2, nullptr, nullptr, mgErrMemFull), "");
    View hugePages(&one, {{2, 0}, {INT32_MAX, 0}, {2, 0}});
    EXPECT_EQ(Table(hugePages.view(), td3, nullptr, nullptr, mgErrMemFull), "");
    View negative(&one, {{-1, 0}, {1, 0}});
    EXPECT_EQ(Table(negative.view(), td2, nullptr, nullptr, mgErrMemFull), "");
    Bytes notArray = TD("i32");
    EXPECT_EQ(Table(noColumns.view(), notArray, nullptr, nullptr, mgErrArg), "");
    // A cell wider than any string is refused before anything is written.
    View two(&one, {{1, 0}, {2, 0}});
    // Two cells of 1073741824 characters come to 2147483648, one more than an int32 length can
    // hold.
    EXPECT_EQ(Table(two.view(), td2, "%1073741824d", nullptr, mgErrMemFull), "");
}

// The format and the delimiter may be the output string's own bytes, which
// move as the output grows.
TEST(ArrayToTable, FormatAndDelimiterInTheOutput) {
    auto *f = RTSlot<ArrayToTableFn>("ArrayToTable");
    ASSERT_NE(f, nullptr);
    const int32 values[4] = {1, 22, 333, 4444};
    Bytes td = TD("[]i32");
    View v = Whole(values, {4}, 4);
    StrSlot out;
    SetString(out.p(), "%5d;");
    UHandle h = out.slot.get();
    // The text starts 4 bytes into the handle, after its length, so the format is the three
    // characters "%5d" at offset 4 and the delimiter the ';' at offset 7. The routine must have
    // its own copy of both before it resizes or writes the output, or later cells would be
    // formatted from moved or overwritten bytes.
    ASSERT_EQ(f(v.view(), td.data(), 3, *h + 4, out.p(), 1, *h + 7), mgNoErr);
    EXPECT_EQ(out.text(), "    1;   22;  333; 4444\n");
}

// A unit that scales each value after measuring makes the text longer than
// the measured bound: it is written all the same.
TEST(ArrayToTable, UnitsOutgrowTheBound) {
    const float64 metres[3] = {1, 2.5, 1e6};
    Bytes td = TD("[]dbl unit 3^1");
    View v = Whole(metres, {3}, 8);
    std::string expected;
    for (float64 m : metres) {
        char cell[64];
        // One metre is 1e18 am, so a cell that measures as "1.000000" is written with 19 digits
        // before the point. The longest value here, 1e24 am, needs 25 digits, the fraction and the
        // unit, which fits the 64 characters.
        snprintf(cell, sizeof cell, "%.6f am", m / 1e-18);
        expected += (expected.empty() ? "" : ",") + std::string(cell);
    }
    EXPECT_EQ(Table(v.view(), td, "%{am}f", ","), expected + "\n");
}

TEST(TableToArray, Shapes) {
    struct Case {
        // A line may end in \n, \r or \r\n. A final line end adds no row, but a lone "\n" is one
        // row with one empty cell, while an empty text has no rows. A delimiter at the end of a
        // line does open another cell, so "1\t\t3\t" has four.
        const char *notation, *text, *delimiter;
        // A table gets as many columns as its longest line, and pages share the size of the
        // largest one. A one-dimensional array also takes its length from the longest line but its
        // values from the first: "1\t2\n3\t4\t5\t6" gives {1, 2, 0, 0}. If the delimiter is itself
        // a line end, each line is an element.
        std::vector<int32> dims;
        // Missing and empty cells read as 0. A number ends at the first character that cannot
        // belong to it, so with the delimiter "::" the cell "2:3" reads as 2.
        std::vector<int32> values;
    } cases[] = {
        {"[,]i32", "1,2\n3", ",", {2, 2}, {1, 2, 3, 0}},
        {"[,]i32", "", nullptr, {0, 0}, {}},
        {"[,]i32", "\n", nullptr, {1, 1}, {0}},
        {"[,]i32", "1\t2\t3\n4\n\n5\t6", nullptr, {4, 3}, {1, 2, 3, 4, 0, 0, 0, 0, 0, 5, 6, 0}},
        {"[,]i32", "1\r\n2\r3\n", nullptr, {3, 1}, {1, 2, 3}},
        {"[,]i32", "1::2:3::4\n5", "::", {2, 3}, {1, 2, 4, 5, 0, 0}},
        {"[,]i32", "1\t\t3\t", nullptr, {1, 4}, {1, 0, 3, 0}},
        {"[]i32", "", nullptr, {0}, {}},
        {"[]i32", "1\t2\n3\t4\t5\t6", nullptr, {4}, {1, 2, 0, 0}},
        {"[]i32", "1\n2\r\n3\n", "\n", {3}, {1, 2, 3}},
        {"[]i32", "1\r\n2\n3", "\r\n", {3}, {1, 2, 3}},
        {"[]i32", "1\n\n3\r\n", "\n", {3}, {1, 0, 3}},
        {"[]i32", "\n", "\n", {1}, {0}},
        {"[,,]i32", "", nullptr, {1, 0, 0}, {}},
        {"[,,]i32", "[0, 0, 0]\n7\n\n[1, 0, 0]\n8\n\n", nullptr, {2, 1, 1}, {7, 8}},
        {"[,,]i32", "[0,0,0]\r\n1\t2\r\n3\t4\r\n\r\n[1,0,0]\r\n5\t6\r\n7\r\n\r\n", nullptr,
         {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 0}},
        // Without page headers the first line is taken for one.
        {"[,,]i32", "1\n2\n3\n", nullptr, {1, 2, 1}, {2, 3}},
        {"[,,,]i32", "[0, 0, 0, 0]\n1\n\n[0, 1, 0, 0]\n2\n\n[1, 0, 0, 0]\n3\n\n[1, 1, 0, 0]\n4\n",
         nullptr, {2, 2, 1, 1}, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        ArraySlot a(c.notation);
        EXPECT_EQ(ReadTable(a, c.text, nullptr, c.delimiter), mgNoErr) << c.text;
        EXPECT_EQ(a.dims(), c.dims) << c.notation << " " << c.text;
        EXPECT_EQ(a.values<int32>(), c.values) << c.notation << " " << c.text;
    }
}

// Page headers name the pages' indices; numbers that would overflow a
// dimension, or that do not account for the pages read, give way to the
// counted shape.
TEST(TableToArray, HostilePageHeaders) {
    struct Case {
        const char *notation, *text;
        // Headers count only if the shape they imply holds exactly the pages read. [1, 1, 0, 0]
        // implies 2 * 2 = 4 pages but one follows, so the shape falls back to {1, 1, 1, 1}. In a
        // fallback the pages are counted in the last page dimension and the outer ones are 1. The
        // last case's eight headers come out of order, yet they imply 2 * 2 * 2 = 8 and are
        // accepted.
        std::vector<int32> dims;
    } cases[] = {
        {"[,,]i32", "[2147483647, 0, 0]\n1\n\n[5, 0, 0]\n2\n\n", {2, 1, 1}},
        {"[,,]i32", "[99999999999999999999, 0, 0]\n1\n\n", {1, 1, 1}},
        {"[,,]i32", "[-7, 0, 0]\n1\n\n[-2147483648]\n2\n", {2, 1, 1}},
        {"[,,]i32", "[1\n1\n\n[\n2\n\n[,,,,\n3\n", {3, 1, 1}},
        {"[,,,]i32", "[2147483647, 2147483647, 0, 0]\n1\n\n", {1, 1, 1, 1}},
        {"[,,,]i32", "[65536, 65536]\n1\n\n[0, 0]\n2\n\n", {1, 2, 1, 1}},
        {"[,,,]i32", "[1, 1, 0, 0]\n1\n\n", {1, 1, 1, 1}},
        {"[,,,,]i32", "[1, 0, 0]\n1\n\n[0, 1, 0]\n2\n\n[1,1,1]\n3\n\n[0,0,1]\n4\n\n[1,0,1]\n5\n\n"
                      "[0,1,1]\n6\n\n[1,1,0]\n7\n\n[0,0,0]\n8\n\n", {2, 2, 2, 1, 1}},
    };
    for (const Case &c : cases) {
        ArraySlot a(c.notation);
        EXPECT_EQ(ReadTable(a, c.text), mgNoErr) << c.text;
        EXPECT_EQ(a.dims(), c.dims) << c.text;
    }
}

TEST(TableToArray, StringsFormatsAndExistingArrays) {
    ArraySlot s("[,]string");
    // The first line is one cell short and the second begins and ends with a tab. The missing cell
    // and the empty ones all become empty strings, and the space inside "b c" is kept.
    ASSERT_EQ(ReadTable(s, "a\tb c\n\tz\t", nullptr), mgNoErr);
    EXPECT_EQ(s.dims(), (std::vector<int32>{2, 3}));
    EXPECT_EQ(s.strings(), (std::vector<std::string>{"a", "b c", "", "", "z", ""}));
    // A smaller table into the same array frees the strings it drops.
    ASSERT_EQ(ReadTable(s, "x;y", nullptr, ";"), mgNoErr);
    EXPECT_EQ(s.dims(), (std::vector<int32>{1, 2}));
    EXPECT_EQ(s.strings(), (std::vector<std::string>{"x", "y"}));

    // The text, the format and the delimiter held by the array's own strings,
    // which reading the table resizes and rewrites.
    ArraySlot held("[]string");
    ASSERT_EQ(ReadTable(held, "first cell of the text;%s; ", nullptr, ";"), mgNoErr);
    ASSERT_EQ(held.strings(), (std::vector<std::string>{"first cell of the text", "%s", " "}));
    auto *read = RTSlot<TableToArrayFn>("TableToArray");
    ASSERT_NE(read, nullptr);
    // The handles are loaded before the call because the call's arguments point into their blocks.
    // Reading turns three strings into five and rewrites the first three, so the routine must copy
    // its inputs before it touches the array.
    UHandle text = LoadHandleSlot(ArrayElt(held.td.data(), &held.slot, 0));
    UHandle format = LoadHandleSlot(ArrayElt(held.td.data(), &held.slot, 1));
    UHandle delimiter = LoadHandleSlot(ArrayElt(held.td.data(), &held.slot, 2));
    ASSERT_EQ(read(LoadI32(*text), *text + 4, 2, *format + 4, held.td.data(), &held.slot, 1, *delimiter + 4),
              mgNoErr);
    EXPECT_EQ(held.strings(), (std::vector<std::string>{"first", "cell", "of", "the", "text"}));

    ArraySlot h("[]u16");
    ASSERT_EQ(ReadTable(h, "ff,10,zz,7FFF", "%x", ","), mgNoErr);
    // With %x the cells are read as hexadecimal, and "zz", which has no hexadecimal digit, gives
    // 0.
    EXPECT_EQ(h.values<uint16>(), (std::vector<uint16>{0xFF, 0x10, 0, 0x7FFF}));
    ArraySlot d("[]dbl");
    ScopedDecimalPt comma(',');
    ASSERT_EQ(ReadTable(d, "1,5;x;2.5;-3", nullptr, ";"), mgNoErr);
    // With the comma as decimal point "1,5" is 1.5, while "2.5" stops at the '.' and gives 2. The
    // delimiter is a semicolon so that the comma can belong to the numbers.
    EXPECT_EQ(d.values<float64>(), (std::vector<float64>{1.5, 0, 2, -3}));
    Bytes notArray = TD("string");
    auto *f = RTSlot<TableToArrayFn>("TableToArray");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f(1, Bytes8("1"), 0, nullptr, notArray.data(), &s.slot, 0, nullptr), mgErrArg);
}

// Tables written by ArrayToTable read back to the same shape and values.
TEST(TableToArray, RoundTrips) {
    struct Case {
        const char *notation;
        std::vector<int32> dims;
        const char *delimiter;
    } cases[] = {
        {"[]dbl", {5}, nullptr},
        {"[]dbl", {4}, "\n"},
        {"[,]dbl", {3, 4}, ", "},
        {"[,,]dbl", {2, 2, 3}, nullptr},
        {"[,,,]dbl", {2, 3, 2, 2}, ";"},
    };
    for (const Case &c : cases) {
        Bytes td = TD(c.notation);
        int32 count = 1;
        for (int32 n : c.dims) count *= n;
        std::vector<float64> values;
        // The values are 250, -1250, 2250 and so on. Being whole numbers, they lose nothing when
        // written with two fraction digits, so the comparison can ask for exact equality.
        for (int32 i = 0; i < count; i++) values.push_back((i % 2 ? -1.0 : 1.0) * (i + 0.25) * 1000);
        View v = Whole(values.data(), c.dims, 8);
        std::string text = Table(v.view(), td, "%.2f", c.delimiter);
        ArraySlot a(c.notation);
        ASSERT_EQ(ReadTable(a, text, nullptr, c.delimiter), mgNoErr) << text;
        // The shape comes back from the text alone. For {2, 3, 2, 2} there are six pages, and the
        // indices in their headers are what tells 2 by 3 from other ways of arranging six.
        EXPECT_EQ(a.dims(), c.dims) << text;
        EXPECT_EQ(a.values<float64>(), values) << text;
    }
}

// Memory running out at any allocation gives memory full (a string cell
// that cannot be had too) and leaves no handle behind; a table read into a larger array of strings frees the strings it
// drops.
TEST(Spreadsheet, MemoryFull) {
    auto *dec = RTSlot<MakeDecStr>("RTMakeDecStr");
    auto *toTable = RTSlot<ArrayToTableFn>("ArrayToTable");
    auto *toArray = RTSlot<TableToArrayFn>("TableToArray");
    ASSERT_TRUE(dec && toTable && toArray);
    ExpectAllocFailuresHandled("RTMakeDecStr", [&](AllocFailureRun &run) {
        // A bare slot is used here instead of a StrSlot so that the test can look at the handle
        // itself and see that a refused allocation left it null.
        HandleSlot out{};
        run.Arm();
        MgErr err = dec(8, -12345, &out);
        if (run.Disarm()) {
            EXPECT_EQ(out.get(), nullptr);
        }
        if (out.get()) DSDisposeHandle(out.get());
        return err;
    });
    ExpectAllocFailuresHandled("ArrayToTable", [&](AllocFailureRun &run) {
        StrArray cells({"one", "two", "three", "four", "five", "six"});
        View v = Whole(cells.slots.data(), {1, 2, 3}, 4);
        Bytes td = TD("[,,]string");
        StrSlot out;
        // The run is armed just before the call and disarmed just after it, so the allocations
        // that build the cells and those that fetch the text for checking stay outside the part
        // under test.
        run.Arm();
        MgErr err = toTable(v.view(), td.data(), 0, nullptr, out.p(), 0, nullptr);
        run.Disarm();
        EXPECT_EQ(out.text(), err ? "" : "[0, 0, 0]\none\ttwo\tthree\nfour\tfive\tsix\n\n");
        return err;
    });
    const std::string text = "a\tb\nc";
    ExpectAllocFailuresHandled(
        "TableToArray",
        [&](AllocFailureRun &run) {
            ArraySlot s("[,]string");
            // The first read fills 2 * 5 = 10 strings before the run is armed. The second needs 2
            // * 2 = 4, so six have to be freed even when an allocation fails on the way.
            EXPECT_EQ(ReadTable(s, "1\t2\t3\t4\t5\n6\t7\t8\t9\t10"), mgNoErr);
            run.Arm();
            MgErr err = ReadTable(s, text);
            // Shape and contents are compared only when no allocation was refused. After a failure
            // the array may hold any valid state, and the ArraySlot destructor frees what is left
            // in it.
            if (!run.Disarm()) {
                EXPECT_EQ(s.dims(), (std::vector<int32>{2, 2}));
                EXPECT_EQ(s.strings(), (std::vector<std::string>{"a", "b", "c", ""}));
            }
            return err;
        });
}

}  // namespace
