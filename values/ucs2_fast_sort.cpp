#include "values/ucs2_fast_sort.h"

#include <cstddef>

namespace {

constexpr uint32_t knUnites = 65536;

// Base letters of U+00C0..U+00FF and of U+0100..U+017F (Latin Extended-A); '.' for a character
// that is no letter. Ligatures go with their first letter, eth with d, thorn with t.
constexpr char gszBaseLatin1[] =
    "AAAAAAACEEEEIIII"   // U+00C0
    "DNOOOOO.OUUUUYTs"   // U+00D0
    "aaaaaaaceeeeiiii"   // U+00E0
    "dnooooo.ouuuuyty";  // U+00F0
constexpr char gszBaseLatinA[] =
    "AaAaAaCcCcCcCcDd"   // U+0100
    "DdEeEeEeEeEeGgGg"   // U+0110
    "GgGgHhHhIiIiIiIi"   // U+0120
    "IiIiJjKkkLlLlLlL"   // U+0130
    "lLlNnNnNnnNnOoOo"   // U+0140
    "OoOoRrRrRrSsSsSs"   // U+0150
    "SsTtTtTtUuUuUuUu"   // U+0160
    "UuUuWwYyYZzZzZzs";  // U+0170
static_assert(sizeof gszBaseLatin1 == 0x40 + 1 && sizeof gszBaseLatinA == 0x80 + 1);

// The weights that are fixed whatever else the table holds; -1 for any other unit. The starts of
// the letters c, f, j and p open a new high byte; e and y start where their first accented letters
// land on their fixed weights.
constexpr int32_t __nPoidsFixe(uint32_t u) {
    switch (u) {
        case 0x0000:
            return 0x0000;
        case 0x0020:
            return 0x0A3D;  // space
        case 0x00A0:
            return 0x0A4B;  // no-break space
        case 0x005F:
            return 0x0A74;  // '_'
        case 0x002D:
            return 0x0A80;  // '-'
        case 0x002E:
            return 0x0AE3;  // '.'
        case 0x0030:
            return 0x1684;  // '0'
        case 0x0031:
            return 0x16A3;  // '1'
        case 0x0039:
            return 0x1851;  // '9'
        case 0x0061:
            return 0x1877;  // 'a'
        case 0x0041:
            return 0x187B;  // 'A'
        case 0x00E0:
            return 0x1884;  // a grave
        case 0x00C0:
            return 0x1885;  // A grave
        case 0x0062:
            return 0x18D8;  // 'b'
        case 0x0042:
            return 0x18DB;  // 'B'
        case 0x0063:
            return 0x1900;  // 'c'
        case 0x0065:
            return 0x195D;  // 'e'
        case 0x00E9:
            return 0x1966;  // e acute
        case 0x00C9:
            return 0x1967;  // E acute
        case 0x0066:
            return 0x1A00;  // 'f'
        case 0x006A:
            return 0x1B00;  // 'j'
        case 0x0070:
            return 0x1C00;  // 'p'
        case 0x0079:
            return 0x1D32;  // 'y'
        case 0x00FF:
            return 0x1D3B;  // y diaeresis
        case 0x007A:
            return 0x1D4C;  // 'z'
        case 0x005A:
            return 0x1D4F;  // 'Z'
        case 0x4E00:
            return 0x64BB;
        case 0xFFFE:
            return 0xFFFE;
        case 0xFFFF:
            return 0xFFFF;
        default:
            return -1;
    }
}

// Called only when the layout below cannot be laid out: it stops the compilation.
void __ConstructionImpossible() {}

// The collation is laid out in two passes. The first lists every unit in collation order, the
// fixed weights among them, and sets aside the neutral units (private use, surrogates). The second
// gives each listed unit the next weight, and before a fixed weight that is not reached yet, as
// many neutral units as fill the gap.
class CConstructeur {
public:
    constexpr void Neutres(uint32_t nDe, uint32_t nA) {
        for (uint32_t u = nDe; u <= nA; ++u) {
            m_abPris[u] = true;
            m_awNeutres[m_nNeutres++] = static_cast<uint16_t>(u);
        }
    }
    // A unit already listed keeps its place.
    constexpr void Ajoute(uint32_t u) {
        if (m_abPris[u]) return;
        m_abPris[u] = true;
        m_astSuite[m_nSuite++] = {static_cast<uint16_t>(u), __nPoidsFixe(u)};
    }
    constexpr void Plage(uint32_t nDe, uint32_t nA) {
        for (uint32_t u = nDe; u <= nA; ++u) Ajoute(u);
    }
    template <size_t N>
    constexpr void Liste(const uint16_t (&aw)[N]) {
        for (uint16_t w : aw) Ajoute(w);
    }

    constexpr std::array<uint16_t, knUnites> tabPoids() const {
        std::array<uint16_t, knUnites> tab{};
        uint32_t nPoids = 0, nNeutre = 0;
        for (uint32_t i = 0; i < m_nSuite; ++i) {
            const STEntree& st = m_astSuite[i];
            if (st.nPoids >= 0) {
                if (nPoids > static_cast<uint32_t>(st.nPoids)) __ConstructionImpossible();
                while (nPoids < static_cast<uint32_t>(st.nPoids)) {
                    if (nNeutre >= m_nNeutres) __ConstructionImpossible();
                    tab[m_awNeutres[nNeutre++]] = static_cast<uint16_t>(nPoids++);
                }
            }
            tab[st.wUnite] = static_cast<uint16_t>(nPoids++);
        }
        if (nPoids != knUnites || nNeutre != m_nNeutres) __ConstructionImpossible();
        return tab;
    }

private:
    struct STEntree {
        uint16_t wUnite;
        int32_t nPoids;
    };

    std::array<bool, knUnites> m_abPris{};
    std::array<STEntree, knUnites> m_astSuite{};
    uint32_t m_nSuite = 0;
    std::array<uint16_t, knUnites> m_awNeutres{};
    uint32_t m_nNeutres = 0;
};

constexpr void __AjouteChiffres(CConstructeur& cl) {
    constexpr uint16_t awExposants[10] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074,
                                          0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    // The zeros of the other scripts' digits.
    constexpr uint16_t awZeros[] = {0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
                                    0x0C66, 0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1810};
    for (uint32_t d = 0; d < 10; ++d) {
        cl.Ajoute('0' + d);
        cl.Ajoute(0xFF10 + d);  // fullwidth
        cl.Ajoute(awExposants[d]);
        cl.Ajoute(0x2080 + d);                        // subscript
        cl.Ajoute(d == 0 ? 0x24EA : 0x2460 + d - 1);  // circled
        for (uint16_t wZero : awZeros) cl.Ajoute(wZero + d);
        if (d > 0) {
            cl.Ajoute(0x2474 + d - 1);  // parenthesized
            cl.Ajoute(0x2488 + d - 1);  // with a full stop
        }
    }
}

constexpr void __AjouteLettres(CConstructeur& cl) {
    for (uint32_t i = 0; i < 26; ++i) {
        const char cMinuscule = static_cast<char>('a' + i), cMajuscule = static_cast<char>('A' + i);
        // The lower case and its plain forms (fullwidth, circled), then the capital and its own
        // (fullwidth, circled, parenthesized small letter).
        cl.Ajoute(static_cast<uint32_t>(cMinuscule));
        cl.Ajoute(0xFF41 + i);
        cl.Ajoute(0x24D0 + i);
        if (cMinuscule == 'a') cl.Ajoute(0x00AA);
        if (cMinuscule == 'o') cl.Ajoute(0x00BA);
        cl.Ajoute(static_cast<uint32_t>(cMajuscule));
        cl.Ajoute(0xFF21 + i);
        cl.Ajoute(0x24B6 + i);
        cl.Ajoute(0x249C + i);
        if (cMinuscule == 'a') {
            constexpr uint16_t awA[] = {0x1D43, 0x2090, 0x1D00, 0x0250, 0x0251};
            cl.Liste(awA);
        }
        // Accented letters of Latin-1, each lower case followed by its capital.
        for (uint32_t u = 0xE0; u <= 0xFF; ++u) {
            if (gszBaseLatin1[u - 0xC0] != cMinuscule) continue;
            cl.Ajoute(u);
            const uint32_t uMajuscule = u == 0xFF ? 0x178 : u - 0x20;
            if (u == 0xFF || gszBaseLatin1[uMajuscule - 0xC0] == cMajuscule) cl.Ajoute(uMajuscule);
        }
        for (uint32_t u = 0xC0; u < 0xE0; ++u)
            if (gszBaseLatin1[u - 0xC0] == cMinuscule) cl.Ajoute(u);
        // Latin Extended-A lists a capital before its small letter: the small one goes first.
        for (uint32_t u = 0x100; u < 0x180;) {
            const char c = gszBaseLatinA[u - 0x100];
            if (c == cMajuscule && u + 1 < 0x180 && gszBaseLatinA[u + 1 - 0x100] == cMinuscule) {
                cl.Ajoute(u + 1);
                cl.Ajoute(u);
                u += 2;
                continue;
            }
            if (c == cMinuscule || c == cMajuscule) cl.Ajoute(u);
            ++u;
        }
    }
}

constexpr std::array<uint16_t, knUnites> __tabConstruit() {
    CConstructeur cl;
    cl.Neutres(0xE000, 0xF8FF);
    cl.Neutres(0xD800, 0xDFFF);

    cl.Ajoute(0x0000);
    // Ignorable: controls, format characters, combining marks and variation selectors.
    cl.Plage(0x0001, 0x0008);
    cl.Plage(0x000E, 0x001F);
    cl.Plage(0x007F, 0x009F);
    cl.Ajoute(0x00AD);
    cl.Plage(0x0300, 0x036F);
    cl.Ajoute(0x061C);
    cl.Ajoute(0x180E);
    cl.Plage(0x1AB0, 0x1AFF);
    cl.Plage(0x1DC0, 0x1DFF);
    cl.Plage(0x200B, 0x200F);
    cl.Plage(0x202A, 0x202E);
    cl.Plage(0x2060, 0x2064);
    cl.Plage(0x2066, 0x206F);
    cl.Plage(0x20D0, 0x20FF);
    cl.Plage(0xFE00, 0xFE0F);
    cl.Plage(0xFE20, 0xFE2F);
    cl.Ajoute(0xFEFF);
    cl.Plage(0xFFF9, 0xFFFB);

    // Blanks.
    cl.Plage(0x0009, 0x000D);
    cl.Ajoute(' ');
    cl.Plage(0x2000, 0x200A);
    cl.Ajoute(0x202F);
    cl.Ajoute(0x205F);
    cl.Ajoute(0x00A0);
    constexpr uint16_t awBlancs[] = {0x3000, 0x1680, 0x2028, 0x2029};
    cl.Liste(awBlancs);

    // Punctuation: low lines, dashes, the other marks, then the symbols.
    cl.Ajoute('_');
    constexpr uint16_t awSoulignes[] = {0x2017, 0x203F, 0x2040, 0x2054, 0xFE33,
                                        0xFE34, 0xFE4D, 0xFE4E, 0xFE4F, 0xFF3F};
    cl.Liste(awSoulignes);
    cl.Ajoute('-');
    constexpr uint16_t awTirets[] = {0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2212, 0xFE58,
                                     0xFE63, 0xFF0D, ',',    0xFF0C, 0x3001, 0xFE50, 0xFE51, ';',
                                     0xFF1B, 0xFE54, 0x037E, ':',    0xFF1A, 0xFE55, '!',    0xFF01,
                                     0x00A1, 0xFE57, '?',    0xFF1F, 0x00BF, 0xFE56};
    cl.Liste(awTirets);
    cl.Ajoute('.');
    constexpr uint16_t awPoints[] = {0xFF0E, 0x3002, 0xFE52, 0x2024, 0x2025, 0x2026, '\'', '"',  '(', ')',
                                     '[',    ']',    '{',    '}',    '@',    '*',    '/',  '\\', '&', '#',
                                     '%',    '`',    '^',    '+',    '<',    '=',    '>',  '|',  '~', '$'};
    cl.Liste(awPoints);
    for (uint32_t u = 0xA1; u <= 0xBF; ++u)
        if (u != 0xAA && u != 0xB2 && u != 0xB3 && u != 0xB5 && u != 0xB9 && u != 0xBA) cl.Ajoute(u);
    cl.Ajoute(0x00D7);
    cl.Ajoute(0x00F7);
    cl.Plage(0x2016, 0x205E);
    cl.Plage(0x20A0, 0x20CF);
    cl.Plage(0x2100, 0x214F);
    cl.Plage(0x2190, 0x245F);
    cl.Plage(0x2500, 0x27BF);
    cl.Plage(0x2900, 0x2BFF);
    cl.Plage(0x3001, 0x303F);
    cl.Plage(0xFE10, 0xFE19);
    cl.Plage(0xFE30, 0xFE6F);
    cl.Plage(0xFF01, 0xFF0F);
    cl.Plage(0xFF1A, 0xFF20);
    cl.Plage(0xFF3B, 0xFF40);
    cl.Plage(0xFF5B, 0xFF65);
    cl.Plage(0xFFE0, 0xFFEE);
    cl.Ajoute(0xFFFC);
    cl.Ajoute(0xFFFD);

    __AjouteChiffres(cl);
    __AjouteLettres(cl);

    // The other scripts in code order, then the ideographs and what remains.
    cl.Plage(0x0080, 0x4DFF);
    cl.Plage(0x4E00, 0xFFFF);

    std::array<uint16_t, knUnites> tab = cl.tabPoids();
    for (uint16_t& w : tab) w = static_cast<uint16_t>((w >> 8) | (w << 8));
    return tab;
}

}  // namespace

constinit const std::array<uint16_t, 65536> tabUCS2FastSort = __tabConstruit();
