// Text on PostScript pages: escaping text into PostScript strings, choosing
// a standard PostScript font for a font (the two tables below), writing
// calls of the prolog's drawText, and the text slots, which hand the layout
// to the text manager's page drawing (drawtext.h). User-interface thread
// only.
#include <cctype>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qbmemory.h"

#include "graphics/drawtext.h"
#include "graphics/psdraw_internal.h"

namespace {

static const char kDBSource[] = "postscpt";

// The standard font table: a lower-cased key without blanks, and the
// PostScript family it maps to. Row 0 is the fallback.
struct FontRow {
    const char *key;
    const char *family;
};
const FontRow kFontTable[] = {
    {"helvetica", "Helvetica"},
    {"times", "Times"},
    {"courier", "Courier"},
    {"nhelveticanarrow", "Helvetica-Narrow"},
    {"avantgarde", "AvantGarde"},
    {"newcenturyschlbk", "NewCenturySchlbk"},
    {"newcenturyschoolbook", "NewCenturySchlbk"},
    {"bookman", "Bookman"},
    {"palatino", "Palatino"},
    {"symbol", "Symbol"},
    {"zapfchancery", "ZapfChancery"},
    {"zapfdingbats", "ZapfDingbats"},
    {"geneva", "Helvetica"},
    {"chicago", "Helvetica-Bold"},
    {"monaco", "Courier"},
    {"centschbka", "NewCenturySchlbk"},
    {"newyork", "NewCenturySchlbk"},
    {"matrix", "Courier"},
    {"monaco", "Courier"},
    {"8x13", "Helvetica"},
    {"vt8x13", "Helvetica"},
    {"arial", "Helvetica"},
    {"arial-super", "Helvetica"},
    {"couriernew", "Courier"},
    {"fixedsys", "Helvetica-Bold"},
    {"mssansserif", "Helvetica"},
    {"msserif", "Times-Bold"},
    {"modern", "Helvetica-Narrow"},
    {"roman", "Times"},
    {"smallfonts", "Helvetica-Bold"},
    {"system", "Helvetica-Bold"},
    {"timesnewroman", "Times"},
    {"lucidabright", "Times"},
    {"lucidasans", "Helvetica"},
    {"lucida", "Helvetica"},
    {"lucidasanstypriter", "Courier"},
    {"lucidatypewriter", "Courier"},
};
static_assert(sizeof kFontTable / sizeof kFontTable[0] == 37);

// The style table: a family's suffixes for regular, bold, italic and bold
// italic. Row 0 is the fallback.
struct StyleRow {
    const char *family;
    const char *suffix[4];
};
const StyleRow kStyleTable[] = {
    {"Helvetica", {"", "-Bold", "-Oblique", "-BoldOblique"}},
    {"Times", {"-Roman", "-Bold", "-Italic", "-BoldItalic"}},
    {"Courier", {"", "-Bold", "-Oblique", "-BoldOblique"}},
    {"AvantGarde", {"-Book", "-Demi", "-BookOblique", "-DemiOblique"}},
    {"Helvetica-Narrow", {"", "-Bold", "-Oblique", "-BoldOblique"}},
    {"NewCenturySchlbk", {"-Roman", "-Bold", "-Italic", "-BoldItalic"}},
    {"Bookman", {"-Light", "-Demi", "-LightItalic", "-DemiItalic"}},
    {"Palatino", {"-Roman", "-Bold", "-Italic", "-BoldItalic"}},
    {"Symbol", {"", "", "", ""}},
    {"ZapfChancery", {"-MediumItalic", "-MediumItalic", "-MediumItalic", "-MediumItalic"}},
    {"ZapfDingbats", {"", "", "", ""}},
    {"Helvetica-Bold", {"", "", "Oblique", "Oblique"}},
    {"Times-Bold", {"", "", "Italic", "Italic"}},
};

// The last AssignFont written in this document: the font name before any
// "-ISO", and the outline operand. Names come from the tables only, so both
// fit.
char gLastFontName[64];
char gLastOutline[24];

}  // namespace

void PSForgetFont() {
    gLastFontName[0] = 0;
    gLastOutline[0] = 0;
}

extern "C" UPtr PSEscapeText(const char *text, int32 *len) {
    if (!len || *len < 0 || (*len && !text)) return nullptr;
    const uint8 *in = reinterpret_cast<const uint8 *>(text);
    int64 size = 0;
    for (int32 i = 0; i < *len; i++) size += in[i] >= 0x80 ? 4 : (in[i] == '(' || in[i] == ')' || in[i] == '\\') ? 2 : 1;
    if (size > INT32_MAX - 1) return nullptr;
    UPtr out = DSNewPtr(int32(size) + 1);
    if (!out) return nullptr;
    char *p = reinterpret_cast<char *>(out);
    for (int32 i = 0; i < *len; i++) {
        const uint8 c = in[i];
        if (c >= 0x80) {
            *p++ = '\\';
            *p++ = char('0' + (c >> 6));
            *p++ = char('0' + ((c >> 3) & 7));
            *p++ = char('0' + (c & 7));
        } else if (c == '(' || c == ')' || c == '\\') {
            *p++ = '\\';
            *p++ = char(c);
        } else {
            *p++ = c == '\t' ? ' ' : char(c);
        }
    }
    *p = 0;
    *len = int32(size);
    return out;
}

extern "C" void PSAssignFont(const PSFontDesc *font) {
    if (!font || !font->name) return;
    // The key: what follows the name's first '-' (unless that ends it),
    // lower-cased, without blanks.
    const uint8 *name = font->name + 1;
    int32 n = font->name[0];
    for (int32 i = 0; i < n; i++)
        if (name[i] == '-') {
            if (i + 1 < n) {
                name += i + 1;
                n -= i + 1;
            }
            break;
        }
    char key[256];
    int32 k = 0;
    for (int32 i = 0; i < n; i++)
        if (name[i] != ' ') key[k++] = char(tolower(name[i]));
    key[k] = 0;
    const char *family = kFontTable[0].family;
    for (const FontRow &row : kFontTable)
        if (!strcmp(row.key, key)) {
            family = row.family;
            break;
        }
    const StyleRow *style = &kStyleTable[0];
    for (const StyleRow &row : kStyleTable)
        if (!strcmp(row.family, family)) {
            style = &row;
            break;
        }
    const int32 which = (font->weight > 0 ? 1 : 0) + ((font->style & 2) ? 2 : 0);
    const int32 size = font->size > 0 ? font->size : 1;
    char fontName[64];
    strcpy(fontName, family);
    strcat(fontName, style->suffix[which]);
    PSLine outline;
    if (font->style & 8) outline.Str("(-Outline").Int(size).Char(')');
    else outline.Str("()");
    outline.Char(0);
    if (outline.failed()) return;
    if (!strcmp(fontName, gLastFontName) && !strcmp(outline.data(), gLastOutline)) return;
    strcpy(gLastFontName, fontName);
    strncpy(gLastOutline, outline.data(), sizeof gLastOutline - 1);
    PSLine line;
    line.Char('/').Str(fontName).Str((font->flags & 1) ? "" : "-ISO").Char(' ').Str(outline.data()).Char(' ');
    line.Int(size).Str(" AssignFont\n").Write();
}

extern "C" void PSWriteDrawText(const char *escaped, int32 len, const int32 numbers[12]) {
    if (!escaped || len < 0 || !numbers) return;
    PSLine line;
    line.Char('(').Bytes(escaped, size_t(len));
    line.Char(')');
    for (int32 i = 0; i < 12; i++) line.Char(' ').Int(numbers[i]);
    line.Str(" drawText\n").Write();
}

// ---- The slots ----

void PSDrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font, DColorBlock colours) {
    if (!box) return;
    if (flags & 0xC0) {
        DBAssert(kDBSource, __LINE__, "text box mode bits 0x40 or 0x80");
        return;
    }
    if ((flags & 0x0F) == 3) {
        DBAssert(kDBSource, __LINE__, "text box of the sized kind");
        return;
    }
    if (!text || len < 0) len = 0;
    // The text's own calls (drawText, a line's clip) draw under the clip
    // written last: the one the drawing asks for now is written first, as
    // by every other drawing slot.
    PSSyncClip();
    gDTextHooks.psDrawTextBox(box, flags, text, len, font, &colours);
}

void PSDrawText(TH text) {
    if (!text) {
        DBAssert(kDBSource, __LINE__, "drawing a null text record");
        return;
    }
    PSSyncClip();
    gDTextHooks.psDrawText(text);
}
