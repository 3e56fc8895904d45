/*
 * Folds text for the engine's sort keys and writes it as UTF-16 units. A request picks one of
 * eight ready-made mappers by its options; the mapper decodes the source to wide text, has the
 * locale service map it, then encodes the result into the caller's buffer. Mappers keep nothing
 * between calls but their options, and share one atomic call counter.
 */
#include "host/runtime/record_engine.h"

#include <atomic>
#include <string>
#include <vector>

#include "host/runtime/locale_service.h"

namespace tavrin {
namespace {

std::atomic<int> gnAppels{0};

// The index of a combination of the three options.
unsigned __nIndice(unsigned nOptions) {
    // Gives 0 to 7, ignoring other bits: upper case with punctuation dropped is 1 + 4 = 5. The
    // CKQForNA constructor fills its array by the same bit order, so the two must change together.
    return ((nOptions & KQ_MAPPE_MAJUSCULES) ? 1u : 0u) | ((nOptions & KQ_MAPPE_SANS_ACCENT) ? 2u : 0u) |
           ((nOptions & KQ_MAPPE_SANS_PONCTUATION) ? 4u : 0u);
}

unsigned __nOptionsLocale(unsigned nOptions) {
    unsigned n = 0;
    if (nOptions & KQ_MAPPE_MAJUSCULES) n |= LOCALE_MAP_UPPERCASE;
    if (nOptions & KQ_MAPPE_SANS_ACCENT) n |= LOCALE_MAP_NO_ACCENT;
    if (nOptions & KQ_MAPPE_SANS_PONCTUATION) n |= LOCALE_MAP_NO_BLANK_OR_PUNCT;
    return n;
}

// The source as code points, up to its first 0 or nLongueur characters.
std::wstring __sSource(const void* pSource, int nLongueur, unsigned nFlagsSource) {
    std::wstring s;
    if (nFlagsSource & KQ_SOURCE_WCHAR) {
        const auto* psz = static_cast<const wchar_t*>(pSource);
        for (int i = 0; i < nLongueur && psz[i] != 0; ++i) s.push_back(psz[i]);
        return s;
    }
    const auto* pUnites = static_cast<const uint16_t*>(pSource);
    // The length is tested before the unit is read, so a source without a terminator is not read
    // past its end.
    for (int i = 0; i < nLongueur && pUnites[i] != 0; ++i) {
        uint32_t c = pUnites[i];
        // Where wide text is UTF-16 the units are wide characters as they stand.
        if (sizeof(wchar_t) == 4 && c >= 0xD800 && c <= 0xDBFF && i + 1 < nLongueur && pUnites[i + 1] >= 0xDC00 &&
            pUnites[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // surrogate without its partner is kept as a single character.
            c = 0x10000 + ((c - 0xD800) << 10) + (pUnites[i + 1] - 0xDC00u);
            ++i;
        }
        s.push_back(static_cast<wchar_t>(c));
    }
    return s;
}

// Reverses the joining above: 0x1F600 becomes 0xD83D 0xDE00. Values beyond Unicode's range become
// the replacement character 0xFFFD.
void __AjouteUTF16(std::vector<uint16_t>& vUnites, uint32_t c) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        vUnites.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
        vUnites.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        vUnites.push_back(static_cast<uint16_t>(c > 0x10FFFF ? 0xFFFD : c));
    }
}

}  // namespace

int CMappeurTexteKQ::nMappe(uint16_t* pDestination, int nCapacite, const void* pSource, int nLongueur,
                            unsigned nFlagsSource) {
    if (pDestination == nullptr || pSource == nullptr || nCapacite <= 0) return 0;
    // Refused arguments are not counted, but an empty source is.
    ++gnAppels;
    const std::wstring sSource = nLongueur > 0 ? __sSource(pSource, nLongueur, nFlagsSource) : std::wstring();
    if (sSource.empty()) {
        pDestination[0] = 0;
        return 0;
    }
    CInfoLocale* pclLocale = pclGetInfoLocale();
    const int nLCID = pclLocale->nGetCurrentLCID();
    const unsigned nOptions = __nOptionsLocale(m_nOptions);
    const int nSource = static_cast<int>(sSource.size());
    // The first call, without a destination, only asks for the length; the second fills a string
    // of that size.
    const int nMappe = pclLocale->nMapW(nLCID, nOptions, nullptr, 0, sSource.c_str(), nSource);
    std::wstring sMappe(static_cast<size_t>(nMappe > 0 ? nMappe : 0), L'\0');
    if (nMappe > 0) pclLocale->nMapW(nLCID, nOptions, sMappe.data(), nMappe, sSource.c_str(), nSource);
    std::vector<uint16_t> vUnites;
    for (wchar_t c : sMappe) __AjouteUTF16(vUnites, static_cast<uint32_t>(c));
    // Capacity counts UTF-16 units, not characters. Five units in a buffer of five fill it with no
    // terminator; a buffer of six gets one at index 5. The return value is the number of units
    // written, so a cut text does not show its full length.
    const int nEcrits =
        vUnites.size() < static_cast<size_t>(nCapacite) ? static_cast<int>(vUnites.size()) : nCapacite;
    for (int i = 0; i < nEcrits; ++i) pDestination[i] = vUnites[static_cast<size_t>(i)];
    if (nEcrits < nCapacite) pDestination[nEcrits] = 0;
    return nEcrits;
}

CKQForNA::CKQForNA() {
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned nOptions = ((i & 1) ? KQ_MAPPE_MAJUSCULES : 0u) |
                                  ((i & 2) ? KQ_MAPPE_SANS_ACCENT : 0u) |
                                  ((i & 4) ? KQ_MAPPE_SANS_PONCTUATION : 0u);
        m_aclMappeurs[i] = CMappeurTexteKQ(nOptions);
    }
}

IKQMappeurTexte* CKQForNA::piGetMappeurTexte(unsigned nOptions) {
    // The mapper belongs to the engine and is shared by every caller asking for the same options;
    // nobody releases it.
    return &m_aclMappeurs[__nIndice(nOptions)];
}

int CKQForNA::nGetAppels() const {
    return gnAppels.load();
}

CKQForNA* pclGetKQForNA() {
    static CKQForNA s_clKQ;
    return &s_clKQ;
}

}  // namespace tavrin
