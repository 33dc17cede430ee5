// The procedure prolog of a PostScript document, written once on its first
// page. Its names and operand orders are what the drawing, text and image
// statements of the page writer call; only Level 1 operators are used.
#include "graphics/psdraw_internal.h"

// Each procedure consumes all of its operands. Coordinates are the
// drawing's own (v grows downward under the page transform); arcs are unit
// circle arcs under a translation and a scale by the two radii.
const char kPSProlog[] =
    "/bdf{bind def}bind def\n"
    "/xdf{exch def}bdf\n"
    // left top right bottom: a closed rectangular path.
    "/rect{/rB xdf/rR xdf/rT xdf/rL xdf newpath rL rT moveto rR rT lineto rR rB lineto rL rB lineto "
    "closepath}bdf\n"
    // h v [[h v] ...]: a path through the points.
    "/polyPath{/pA xdf newpath moveto pA{aload pop lineto}forall}bdf\n"
    "/polyLine{polyPath stroke}bdf\n"
    "/clipPoly{polyPath closepath eoclip newpath}bdf\n"
    "/paintPoly{polyPath closepath eofill}bdf\n"
    // xCenter yCenter wtRad htRad startAngle endAngle arcNeg: an elliptical
    // arc added to the path (arcseg) or starting a new one (arcguts).
    "/arcseg{/agN xdf/agE xdf/agS xdf/agHR xdf/agWR xdf/agY xdf/agX xdf matrix currentmatrix "
    "agX agY translate agWR agHR scale 0 0 1 agS agE agN{arcn}{arc}ifelse setmatrix}bdf\n"
    "/arcguts{newpath arcseg}bdf\n"
    "/ovalFill{false arcguts closepath fill}bdf\n"
    "/ovalClip{false arcguts closepath clip newpath}bdf\n"
    // x y, then the arc: a wedge back to (x, y).
    "/arcPath{false arcguts lineto closepath}bdf\n"
    "/arcnPath{true arcguts lineto closepath}bdf\n"
    "/arcFill{arcPath fill}bdf\n"
    "/arcnFill{arcnPath fill}bdf\n"
    "/arcStroke{false arcguts stroke}bdf\n"
    "/arcnStroke{true arcguts stroke}bdf\n"
    "/arcFillClip{arcPath clip newpath}bdf\n"
    "/arcnFillClip{arcnPath clip newpath}bdf\n"
    // The arc, then halfW and arcNeg: the ring between the arc widened and,
    // traversed back, the arc narrowed by halfW.
    "/arcStrokeClip{/scN xdf/scW xdf/scE xdf/scS xdf/scHR xdf/scWR xdf/scY xdf/scX xdf "
    "scX scY scWR scW add scHR scW add scS scE scN arcguts "
    "scX scY scWR scW sub scHR scW sub scE scS scN not arcseg closepath clip newpath}bdf\n"
    "/graypatd <aa55aa55aa55aa55> def\n"
    "/ltgraypatd <8822882288228822> def\n"
    "/dkgraypatd <77dd77dd77dd77dd> def\n"
    "/diag44patd <f0e1c3870f1e3c78> def\n"
    "/diag22patd <cc993366cc993366> def\n"
    "/diag53patd <F1E3C78F1F3E7CF8> def\n"
    "/diagX53patd <0912244890214284> def\n"
    "/selectpatd <3355aacc3355aacc> def\n"
    // x1 y1 x2 y2 fgc bgc doBG pat: the rectangle tiled with the 8 x 8
    // pattern from cells aligned on multiples of 8 (x1=x1-(x1 mod 8), the
    // remainder taken non-negative so that cells line up below 0 too).
    "/fillpat{/fpP xdf/fpD xdf/fpB xdf/fpF xdf/fpY2 xdf/fpX2 xdf/fpY1 xdf/fpX1 xdf\n"
    "fpX1 fpX2 gt{fpX1 fpX2/fpX1 xdf/fpX2 xdf}if fpY1 fpY2 gt{fpY1 fpY2/fpY1 xdf/fpY2 xdf}if\n"
    "gsave fpX1 .1 add fpY1 .1 add fpX2 .1 sub fpY2 .1 sub rect clip newpath\n"
    "/fpX1 fpX1 fpX1 cvi 8 mod dup 0 lt{8 add}if sub def/fpY1 fpY1 fpY1 cvi 8 mod dup 0 lt{8 add}if sub def\n"
    "/fpV 0 def{fpV fpY2 fpY1 sub lt not{exit}if/fpH 0 def{fpH fpX2 fpX1 sub lt not{exit}if\n"
    "gsave fpX1 fpH add fpY1 fpV add translate 8 8 scale\n"
    "fpD{fpB aload pop setrgbcolor 8 8 false[8 0 0 8 0 0]{fpP}imagemask}if\n"
    "fpF aload pop setrgbcolor 8 8 true[8 0 0 8 0 0]{fpP}imagemask\n"
    "grestore/fpH fpH 8 add def}loop/fpV fpV 8 add def}loop grestore}bdf\n"
    "/tLeft 0 def /tRight 16 def /tCenter 32 def\n"
    "/tOutline 8 def /tUnderline 4 def /tStrikeout 1 def\n"
    "/gUnique 0 def /gCurFont 0 def /gFontIsOutline false def\n"
    "/|/def load def /,/load load | /@/dup , | /b{bind |}bind | /!/pop , |\n"
    "/bullets{{/bullet}repeat}b\n"
    "/ANSIEncoding[/grave/acute/circumflex/tilde/macron/breve/dotaccent/dieresis/ring/cedilla\n"
    "/hungarumlaut/ogonek/caron/dotlessi 18 bullets StandardEncoding 32 95 getinterval aload !\n"
    "3 bullets/quotesinglbase/florin/quotedblbase/ellipsis/dagger/daggerdbl/circumflex\n"
    "/perthousand/Scaron/guilsinglleft/OE 4 bullets/quoteleft/quoteright/quotedblleft\n"
    "/quotedblright/bullet/endash/emdash/tilde/trademark/scaron/guilsinglright/oe 2 bullets\n"
    "/Ydieresis/space/exclamdown/cent/sterling/currency/yen/brokenbar/section/dieresis\n"
    "/copyright/ordfeminine/guillemotleft/logicalnot/hyphen/registered/macron/degree\n"
    "/plusminus/twosuperior/threesuperior/acute/mu/paragraph/periodcentered/cedilla\n"
    "/onesuperior/ordmasculine/guillemotright/onequarter/onehalf/threequarters/questiondown\n"
    "/Agrave/Aacute/Acircumflex/Atilde/Adieresis/Aring/AE/Ccedilla/Egrave/Eacute/Ecircumflex\n"
    "/Edieresis/Igrave/Iacute/Icircumflex/Idieresis/Eth/Ntilde/Ograve/Oacute/Ocircumflex\n"
    "/Otilde/Odieresis/multiply/Oslash/Ugrave/Uacute/Ucircumflex/Udieresis/Yacute/Thorn\n"
    "/germandbls/agrave/aacute/acircumflex/atilde/adieresis/aring/ae/ccedilla/egrave/eacute\n"
    "/ecircumflex/edieresis/igrave/iacute/icircumflex/idieresis/eth/ntilde/ograve/oacute\n"
    "/ocircumflex/otilde/odieresis/divide/oslash/ugrave/uacute/ucircumflex/udieresis/yacute\n"
    "/thorn/ydieresis]|\n"
    "ANSIEncoding @ 39/quotesingle put 96/grave put\n"
    // newName baseName
    "/ReencodeFont{findfont @ length dict begin{1 index/FID ne{|}{! !}ifelse}forall\n"
    "/FontName 1 index | /Encoding ANSIEncoding | currentdict end definefont !}b\n"
    // fontName: "X-ISO" made from X when it does not exist yet.
    "/CheckFontEncoding{@ 128 string cvs(-ISO)search{exch ! exch ! cvn 1 index FontDirectory exch known\n"
    "{! !}{ReencodeFont}ifelse}{! !}ifelse}b\n"
    "/makeoutlinedict 7 dict def\n"
    // baseName newName strokeWidth uniqueId
    "/MakeOutlineFont{makeoutlinedict begin/uniqueid xdf/strokewidth xdf/newfontname xdf/basefontname xdf\n"
    "/basefontdict basefontname findfont def/outfontdict basefontdict maxlength 2 add dict def\n"
    "basefontdict{exch @/FID ne 1 index/XUID ne and{exch outfontdict 3 1 roll put}{! !}ifelse}forall\n"
    "outfontdict/FontName newfontname put outfontdict/PaintType 2 put\n"
    "outfontdict/StrokeWidth strokewidth put outfontdict/UniqueID uniqueid put\n"
    "newfontname outfontdict definefont ! end}b\n"
    // fontName outlineSuffix size
    "/OutlineFont{/ofS xdf/ofX xdf/ofN xdf/ofB ofN 128 string cvs def\n"
    "/ofT ofB length ofX length add string def ofT 0 ofB putinterval ofT ofB length ofX putinterval\n"
    "/ofM ofT cvn def FontDirectory ofM known not\n"
    "gCurFont/PaintType known{gCurFont/PaintType get 0 eq}{true}ifelse and\n"
    "{ofN ofM ofS 0 gt{1000 ofS div}{1000}ifelse\n"
    "gCurFont/UniqueID known{gCurFont/UniqueID get}{0}ifelse gUnique add 16#FFFFFF and\n"
    "MakeOutlineFont/gUnique gUnique 1 add def}if\n"
    "FontDirectory ofM known{/gCurFont ofM findfont def/gFontIsOutline true def}if}b\n"
    // fontName outlineSuffix size
    "/AssignFont{/afS xdf/afX xdf/afN xdf afN CheckFontEncoding/gFontIsOutline false def\n"
    "/gCurFont afN findfont def afX length 0 gt{afN afX afS OutlineFont}if}b\n"
    // text factor wsize hsize totalHt ascent rLeft rTop rRight rBottom doClip
    // style justify: the text stretched to factor / wsize wide.
    "/drawText{/dtJ xdf/dtY xdf/dtC xdf/dtB xdf/dtR xdf/dtT xdf/dtL xdf/dtA xdf/dtH xdf/dtHs xdf\n"
    "/dtW xdf/dtF xdf/dtS xdf gsave gCurFont[dtW 0 0 dtW neg 0 0]makefont setfont\n"
    "/dtWant dtW 0 ne{dtF dtW div}{0}ifelse def dtS stringwidth pop/dtSW xdf\n"
    "dtSW 0 gt dtWant 0 gt and{gCurFont[dtW dtWant mul dtSW div 0 0 dtW neg 0 0]makefont setfont}if\n"
    "dtC 0 gt{dtL dtT dtR dtB rect clip}if newpath/dtX dtL def\n"
    "dtJ tRight eq{/dtX dtR dtWant sub def}if dtJ tCenter eq{/dtX dtL dtR add dtWant sub 2 div def}if\n"
    "dtX dtT dtA add moveto\n"
    "dtY tOutline and 0 ne gFontIsOutline not and{dtS false charpath stroke}{dtS show}ifelse\n"
    "dtY tUnderline and 0 ne{newpath dtX dtT dtA add 1 add moveto dtWant 0 rlineto 1 setlinewidth stroke}if\n"
    "dtY tStrikeout and 0 ne{newpath dtX dtT dtH 2 div add moveto dtWant 0 rlineto 1 setlinewidth stroke}if\n"
    "grestore}b\n";
