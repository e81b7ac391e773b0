/*
 * Gives drawing code its vocabulary: integer aliases, numeric codes and plain structures for
 * colours, pens, brushes, fonts, bitmaps, palettes and metafiles. The one computation here is
 * packing colour channels into a COLORREF and taking them out again; the structures are filled in
 * on one side of a drawing call and read on the other. Field order is part of the contract,
 * because callers also read these structures as raw memory. Some end in an array of one element
 * that stands for a longer run, so the caller must allocate the extra room. The enumerations are
 * unscoped with a fixed underlying type, so their values combine with | and pass as integers
 * without casts.
 */
#pragma once
// Constants and structures of the graphics device interface, with the values
// and layouts the window system uses, so code written against it reads the same.

#include <cstddef>
#include <cstdint>

#include "platform/system/Types.h"
#include "platform/system/UString.h"

namespace plat {

using INT = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using ULONG = std::uint32_t;
using ULONG_PTR = std::uintptr_t;
using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LPCSTR = const char*;
using HANDLE = void*;

// ---- colours --------------------------------------------------------------
// COLORREF is 0x00BBGGRR. A high byte of 0x01 names an index into the
// selected palette, 0x02 a palette-relative RGB (treated as plain RGB).
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  // Red sits in the lowest byte: RGB(255, 128, 0) gives 0xFF | 0x8000 | 0 = 0x000080FF. The high
  // byte stays 0, which marks a plain colour.
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
// The three readers ignore the high byte, so they also work on a palette-relative colour:
// 0x020080FF still gives 255, 128 and 0. On a PALETTEINDEX value they return pieces of the index,
// not a colour.
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
// The marker byte takes part in ==, so mask with 0xFFFFFF before comparing such a value with a
// plain RGB one.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
// The index occupies the low 16 bits: PALETTEINDEX(5) is 0x01000005.
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
// RGB cannot produce this value, since it leaves the high byte 0; white is 0x00FFFFFF. Test for it
// before masking, or it turns into white. CLR_NONE has the same bits, so the context must tell the
// two apart.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
// Its low 24 bits are those of black, so compare the whole value.
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

// ---- object types ---------------------------------------------------------
enum : DWORD {
  // Numbering starts at 1, which leaves 0 free to mean that there is no such object.
  OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_METADC = 4, OBJ_PAL = 5, OBJ_FONT = 6,
  OBJ_BITMAP = 7, OBJ_REGION = 8, OBJ_METAFILE = 9, OBJ_MEMDC = 10, OBJ_EXTPEN = 11,
  OBJ_ENHMETADC = 12, OBJ_ENHMETAFILE = 13
};

// ---- stock objects --------------------------------------------------------
enum : int {
  // These are indexes, not flags, and 9 is not assigned. The null brush fills nothing and the null
  // pen draws no outline, which is how a shape is drawn with just its border or just its inside.
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
  NULL_BRUSH = 5, HOLLOW_BRUSH = NULL_BRUSH, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
  OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
  DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16,
  DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19
};

// ---- pens -----------------------------------------------------------------
enum : DWORD {
  // Four fields share one word: the line style in bits 0-3, the end cap in 8-11, the join in 12-15
  // and the type in 16-19. Round caps, round joins and cosmetic are 0 and cannot be found with &;
  // mask the field and compare. PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH is 0x00010201, and masking
  // it with PS_ENDCAP_MASK gives 0x200, the flat cap.
  PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
  PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0x0000000F,
  PS_ENDCAP_ROUND = 0x00000000, PS_ENDCAP_SQUARE = 0x00000100, PS_ENDCAP_FLAT = 0x00000200,
  PS_ENDCAP_MASK = 0x00000F00, PS_JOIN_ROUND = 0x00000000, PS_JOIN_BEVEL = 0x00001000,
  PS_JOIN_MITER = 0x00002000, PS_JOIN_MASK = 0x0000F000, PS_COSMETIC = 0x00000000,
  PS_GEOMETRIC = 0x00010000, PS_TYPE_MASK = 0x000F0000
};

struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  POINT lopnWidth;  // only X is used
  COLORREF lopnColor = 0;
};

// A pen with its brush and dash pattern. elpPenStyle holds the combined PS_ fields, and
// elpNumEntries says how many lengths of a user style start at elpStyleEntry. More than one of
// them needs a block larger than sizeof(EXTLOGPEN).
struct EXTLOGPEN {
  DWORD elpPenStyle = 0;
  DWORD elpWidth = 0;
  UINT elpBrushStyle = 0;
  COLORREF elpColor = 0;
  ULONG_PTR elpHatch = 0;
  DWORD elpNumEntries = 0;
  DWORD elpStyleEntry[1] = {0};
};

// ---- brushes --------------------------------------------------------------
enum : UINT {
  // BS_HOLLOW is the same number as BS_NULL, so a switch can name just one of them.
  BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = BS_NULL, BS_HATCHED = 2, BS_PATTERN = 3,
  BS_INDEXED = 4, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6, BS_PATTERN8X8 = 7
};
enum : int {
  HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
  HS_DIAGCROSS = 5
};

// lbStyle decides how the other fields are read: a solid brush uses the colour alone, a hatched
// one takes an HS_ code from lbHatch. That field is as wide as a pointer so that a bitmap handle
// fits.
struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  ULONG_PTR lbHatch = 0;  // hatch style, or the HBITMAP of a pattern brush
};

// ---- fonts ----------------------------------------------------------------
constexpr int LF_FACESIZE = 32;
// Points on a continuous scale rather than a closed list, so code should compare by range and
// accept a weight such as 650. FW_DONTCARE leaves the choice to the font matcher.
enum : LONG {
  FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300, FW_NORMAL = 400,
  FW_REGULAR = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_DEMIBOLD = 600, FW_BOLD = 700,
  FW_EXTRABOLD = 800, FW_HEAVY = 900
};
// ANSI_CHARSET is 0, so a LOGFONTW cleared with zeros asks for that set, while one built by its
// initialisers asks for DEFAULT_CHARSET, which is 1.
enum : BYTE {
  ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
  HANGEUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136,
  GREEK_CHARSET = 161, TURKISH_CHARSET = 162, HEBREW_CHARSET = 177, ARABIC_CHARSET = 178,
  BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204, THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238,
  OEM_CHARSET = 255
};
enum : BYTE {
  OUT_DEFAULT_PRECIS = 0, OUT_STRING_PRECIS = 1, OUT_CHARACTER_PRECIS = 2,
  OUT_STROKE_PRECIS = 3, OUT_TT_PRECIS = 4, OUT_DEVICE_PRECIS = 5, OUT_RASTER_PRECIS = 6,
  OUT_TT_ONLY_PRECIS = 7, OUT_OUTLINE_PRECIS = 8
};
enum : BYTE { CLIP_DEFAULT_PRECIS = 0, CLIP_CHARACTER_PRECIS = 1, CLIP_STROKE_PRECIS = 2 };
// The numbers are not a ranking: 3 turns smoothing off, while 4 and 5 ask for it.
enum : BYTE {
  DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
  ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5
};
// The pitch takes the low two bits and the family the high four, so one byte carries both:
// FIXED_PITCH | FF_MODERN is 0x31. Mask with 0x03 or 0xF0 to take them apart.
enum : BYTE {
  DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0x00, FF_ROMAN = 0x10,
  FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50
};
// tmPitchAndFamily bits (the fixed-pitch bit is set for variable-pitch fonts,
// as the system has it).
enum : BYTE { TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04, TMPF_DEVICE = 0x08 };

struct LOGFONTW {
  LONG lfHeight = 0;       // < 0: character height in pixels; > 0: cell height
  LONG lfWidth = 0;        // 0: the font's own proportions
  LONG lfEscapement = 0;   // tenths of a degree, counter-clockwise
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
  BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
  BYTE lfQuality = DEFAULT_QUALITY;
  BYTE lfPitchAndFamily = DEFAULT_PITCH;
  // The terminating zero counts, so a face name has at most 31 units; a longer one must be cut
  // before it is copied in.
  WCHAR lfFaceName[LF_FACESIZE] = {0};
};

// tmHeight is tmAscent plus tmDescent. Internal leading lies inside that height and external
// leading outside it, between lines. With ascent 13, descent 3 and internal leading 3, the cell is
// 16 and the character height 13, which a LOGFONTW asks for as lfHeight 16 or -13.
struct TEXTMETRICW {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 96;
  LONG tmDigitizedAspectY = 96;
  WCHAR tmFirstChar = 0x20;
  WCHAR tmLastChar = 0xFFFC;
  // The default character is shown in place of one the font lacks; the break character is where
  // justified text takes up its extra width.
  WCHAR tmDefaultChar = 0x1F;
  WCHAR tmBreakChar = 0x20;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  // With the inverted pitch bit, a proportional TrueType font of the Swiss family reads 0x20 |
  // 0x04 | 0x02 | 0x01 = 0x27.
  BYTE tmPitchAndFamily = 0;  // TMPF_ bits and the family (FF_)
  BYTE tmCharSet = 0;
};
using TEXTMETRIC = TEXTMETRICW;
using LOGFONT = LOGFONTW;

// ---- bitmaps --------------------------------------------------------------
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  // Ten pixels at 24 bits need 30 bytes: a device bitmap keeps 30, a DIB pads to 32. Step from row
  // to row by this value, not by the width.
  LONG bmWidthBytes = 0;  // bytes per scan line (even for device bitmaps, 4-aligned for DIBs)
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;  // the bits of a DIB section, else null
};

// BI_RGB means plain pixels. With BI_BITFIELDS three channel masks follow the header, so the
// pixels start further on.
enum : DWORD { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
// With DIB_PAL_COLORS the colour table holds 16-bit indexes into the selected palette instead of
// RGBQUAD entries.
enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };

#pragma pack(push, 2)
// The 2-byte packing lets a header be read where it follows the 14-byte header of a bitmap file,
// an offset that is not a multiple of 4.
struct BITMAPINFOHEADER {
  // Readers tell the kind of header by this size, so it must stay the size of the structure.
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // > 0: bottom-up rows; < 0: top-down rows
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  // 0 stands for a full table: at 8 bits that is 256 entries, not none.
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
#pragma pack(pop)

// Blue comes first, the reverse of COLORREF and PALETTEENTRY, so colours must be converted field
// by field; a raw copy would swap red and blue.
struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};

// The colour table follows the header directly in memory: callers allocate room
// for 2^biBitCount (or biClrUsed) entries, as with the system's own structure.
struct BITMAPINFO {
  // Just one table entry is declared. An 8-bit picture needs the 40-byte header and 256 entries of
  // 4 bytes, 1064 bytes in all.
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// Describes a DIB section twice: dsBm as a bitmap with the address of its pixels, dsBmih as the
// header it was made from. The masks matter for BI_BITFIELDS, and the section handle and offset
// for pixels that live in a file mapping.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3] = {0, 0, 0};
  HANDLE dshSection = nullptr;
  DWORD dsOffset = 0;
};

// ---- palettes -------------------------------------------------------------
struct PALETTEENTRY {
  BYTE peRed = 0;
  BYTE peGreen = 0;
  BYTE peBlue = 0;
  BYTE peFlags = 0;
};

// palNumEntries entries follow in memory (palPalEntry[0..n-1]).
struct LOGPALETTE {
  // The version number that CreatePalette expects.
  WORD palVersion = 0x300;
  WORD palNumEntries = 0;
  // The first entry is already part of sizeof(LOGPALETTE): 256 entries need 4 + 256 * 4 = 1028
  // bytes.
  PALETTEENTRY palPalEntry[1];
};

// ---- device context modes -------------------------------------------------
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int {
  // Each code less one is a truth table of four bits, indexed by pen * 2 + destination. R2_COPYPEN
  // is 13, so 12 = binary 1100: the result is 1 exactly where the pen is 1. R2_NOP gives 1010, the
  // destination itself, and R2_XORPEN 0110.
  R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
  R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10,
  R2_NOP = 11, R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15,
  R2_WHITE = 16
};
enum : int {
  // In MM_TEXT a unit is a pixel and y grows downwards. In the metric, English and twips modes y
  // grows upwards, so heights change sign. The last two take their scale from the window and
  // viewport extents.
  MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
  MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8
};
// A self-crossing five-pointed star shows the difference: ALTERNATE leaves its middle empty,
// WINDING fills it.
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int {
  BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4,
  STRETCH_ANDSCANS = BLACKONWHITE, STRETCH_ORSCANS = WHITEONBLACK,
  STRETCH_DELETESCANS = COLORONCOLOR, STRETCH_HALFTONE = HALFTONE
};
enum : UINT {
  // Some values contain others: TA_CENTER (6) includes the bit of TA_RIGHT (2), and TA_BASELINE
  // (24) that of TA_BOTTOM (8). Mask with 6 or 24 and compare, since a plain & with TA_RIGHT also
  // holds for centred text.
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
  TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256
};

// ---- raster operations ----------------------------------------------------
enum : DWORD {
  // Bits 16-23 are a truth table indexed by pattern * 4 + source * 2 + destination. SRCCOPY has
  // 0xCC, 1 wherever the source is 1; SRCAND has 0x88, both source and destination. The pattern
  // matters when the two hex digits differ, as in 0xF0 of PATCOPY.
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
  MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021,
  PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049, DSTINVERT = 0x00550009,
  BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062
};

// ---- regions --------------------------------------------------------------
enum : int { ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
// Failure is 0, while an empty region is 1 and a success, so the two need separate tests.
constexpr int RGN_ERROR = 0;
// RGN_DIFF is the one mode where the order of the two regions counts: the first less the second.
// RGN_COPY takes the first alone.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// ---- device capabilities --------------------------------------------------
enum : int {
  // Keys for asking one property at a time, not flags. The DT_ device kinds below are answers to
  // TECHNOLOGY, and the RC_ values are bits of the answer to RASTERCAPS.
  DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
  BITSPIXEL = 12, PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18, NUMMARKERS = 20,
  NUMFONTS = 22, NUMCOLORS = 24, PDEVICESIZE = 26, CURVECAPS = 28, LINECAPS = 30,
  POLYGONALCAPS = 32, TEXTCAPS = 34, CLIPCAPS = 36, RASTERCAPS = 38, ASPECTX = 40,
  ASPECTY = 42, ASPECTXY = 44, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104,
  NUMRESERVED = 106, COLORRES = 108, PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113, SCALINGFACTORX = 114, SCALINGFACTORY = 115
};
enum : int { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_RASCAMERA = 3 };
enum : int {
  RC_BITBLT = 1, RC_BANDING = 2, RC_SCALING = 4, RC_BITMAP64 = 8, RC_GDI20_OUTPUT = 0x10,
  RC_DI_BITMAP = 0x80, RC_PALETTE = 0x100, RC_DIBTODEV = 0x200, RC_STRETCHBLT = 0x800,
  RC_FLOODFILL = 0x1000, RC_STRETCHDIB = 0x2000
};

// ---- text -----------------------------------------------------------------
enum : UINT {
  // With ETO_GLYPH_INDEX the units of the string are glyph numbers of the selected font, not
  // characters.
  ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004, ETO_GLYPH_INDEX = 0x0010,
  ETO_RTLREADING = 0x0080, ETO_IGNORELANGUAGE = 0x1000
};
enum : UINT {
  // DT_TOP and DT_LEFT are 0, the state when no other alignment is set. DT_VCENTER and DT_BOTTOM
  // take effect together with DT_SINGLELINE. DT_CALCRECT measures instead of drawing, and
  // DT_MODIFYSTRING writes the shortened text back, so the buffer must be writable.
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
  DT_TABSTOP = 0x80, DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000,
  DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000,
  DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000,
  DT_HIDEPREFIX = 0x100000, DT_PREFIXONLY = 0x200000
};

// ---- edges and frame controls ---------------------------------------------
enum : UINT {
  // An edge is two lines, each raised or sunken. Etched is sunken outside and raised inside, 0x2 |
  // 0x4 = 0x6; a bump is the reverse, 0x9.
  BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
  BDR_OUTER = 0x3, BDR_INNER = 0xC, BDR_RAISED = 0x5, BDR_SUNKEN = 0xA,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER
};
enum : UINT {
  BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_TOPLEFT = 0x3,
  BF_TOPRIGHT = 0x6, BF_BOTTOMLEFT = 0x9, BF_BOTTOMRIGHT = 0xC, BF_RECT = 0xF,
  BF_DIAGONAL = 0x10, BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000,
  BF_FLAT = 0x4000, BF_MONO = 0x8000
};
enum : UINT { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4, DFC_POPUPMENU = 5 };
enum : UINT {
  // The low bits depend on the DFC_ kind they go with: 0x0001 is a down arrow for DFC_SCROLL but a
  // radio image for DFC_BUTTON. From 0x0100 up they are states and options shared between kinds.
  DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIOIMAGE = 0x0001, DFCS_BUTTONRADIOMASK = 0x0002,
  DFCS_BUTTONRADIO = 0x0004, DFCS_BUTTON3STATE = 0x0008, DFCS_BUTTONPUSH = 0x0010,
  DFCS_SCROLLUP = 0x0000, DFCS_SCROLLDOWN = 0x0001, DFCS_SCROLLLEFT = 0x0002,
  DFCS_SCROLLRIGHT = 0x0003, DFCS_SCROLLCOMBOBOX = 0x0005, DFCS_SCROLLSIZEGRIP = 0x0008,
  DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_CHECKED = 0x0400,
  DFCS_TRANSPARENT = 0x0800, DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000,
  DFCS_MONO = 0x8000
};

// ---- system colours -------------------------------------------------------
enum : int {
  // Number 25 is not assigned, and a table indexed by these needs COLOR_ENDCOLORS + 1 = 31 places.
  COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30, COLOR_DESKTOP = COLOR_BACKGROUND,
  COLOR_3DFACE = COLOR_BTNFACE, COLOR_3DSHADOW = COLOR_BTNSHADOW,
  COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT, COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT,
  COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT, COLOR_ENDCOLORS = COLOR_MENUBAR
};

// ---- enhanced metafiles ---------------------------------------------------
constexpr DWORD EMR_HEADER = 1;
// Stored low byte first, the value reads 20 45 4D 46 in memory, the four characters of the mark.
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
// The header of an enhanced metafile, in the system's field order. Unlike the
// system's header, rclBounds and rclFrame exclude their right and bottom edges,
// as every rectangle of this layer does.
struct ENHMETAHEADER {
  DWORD iType = EMR_HEADER;
  DWORD nSize = sizeof(ENHMETAHEADER);
  RECT rclBounds;  // what was drawn, device pixels of the reference device
  RECT rclFrame;   // the picture frame, 0.01 mm
  DWORD dSignature = ENHMETA_SIGNATURE;
  DWORD nVersion = 0x10000;
  // The size and the record count start at 0 and are known once recording has ended.
  DWORD nBytes = 0;
  DWORD nRecords = 0;
  // Starts at 1 because entry 0 of a metafile's handle table is reserved.
  WORD nHandles = 1;
  WORD sReserved = 0;
  DWORD nDescription = 0;  // characters of the description, terminators included
  DWORD offDescription = 0;
  DWORD nPalEntries = 0;
  SIZE szlDevice;       // the reference device, pixels
  SIZE szlMillimeters;  // the reference device, millimetres
  DWORD cbPixelFormat = 0;
  DWORD offPixelFormat = 0;
  DWORD bOpenGL = 0;
  // The device size again in a finer unit, as whole millimetres round too coarsely for an exact
  // pixel size.
  SIZE szlMicrometers;
};

}  // namespace plat
