/*
 * Finds, reads, cuts and replaces "name=value" entries in a ";"-separated text, and holds one such
 * option with its value and defined flag. The static functions share one search, which yields the
 * name's start and the inclusive first and last positions of the value. Those positions index the
 * text as it stands, so a value is taken out before the text is changed.
 */
#include "driver/string_parameter.h"

#include <algorithm>
#include <cwchar>

namespace {

bool __bBlanc(wchar_t c) {
    return c == L' ';
}

// Spaces off both ends.
void __SansBlancs(CTString* pclTexte) {
    pclTexte->SansEspace();
    const wchar_t* psz = pclTexte->pszGet();
    long n = 0;
    while (__bBlanc(psz[n])) ++n;
    if (n > 0) pclTexte->TronqueDebut(n);
}

}  // namespace

int CStringParameter::_s_bGetParameterPos(long& nKeyPos, long& nValueStart, long& nValueEnd,
                                          CTString* pclText, const wchar_t* pszName) {
    nKeyPos = 0;
    nValueStart = -1;
    nValueEnd = -1;
    // Missing input counts as an absent entry. The three positions are already set by then, so
    // callers may read them without a check.
    if (pclText == nullptr || pclText->nTaille() == 0 || pszName == nullptr || pszName[0] == 0) return 0;

    // Case is folded on copies; a character keeps its position when upper-cased.
    CTString clTexte(*pclText);
    clTexte.Majuscule();
    CTString clNom(pszName);
    clNom.Majuscule();
    const wchar_t* psz = clTexte.pszGet();
    const long nLongueur = clTexte.nTaille();
    const long nNom = clNom.nTaille();

    long nDepart = 0;
    for (;;) {
        // After a rejected match the search resumes one character further on, not after the whole
        // name, so an occurrence overlapping the rejected one is still seen.
        const long nTrouve = clTexte.nPos(clNom.pszGet(), nDepart);
        if (nTrouve < 0) return 0;
        long i = nTrouve + nNom;
        while (i < nLongueur && __bBlanc(psz[i])) ++i;
        if (i >= nLongueur || psz[i] != L'=') {
            // The name inside a longer word, or not followed by "=": look further.
            nDepart = nTrouve + 1;
            continue;
        }
        ++i;
        while (i < nLongueur && __bBlanc(psz[i])) ++i;
        // Example: KEY in "A=1; KEY = x ;B=2" gives key position 5, value start 11 and value end
        // 12. The blank at 12 belongs to the range; callers that want it gone trim it.
        nKeyPos = nTrouve;
        nValueStart = i;
        long nFin = i;
        while (nFin < nLongueur && psz[nFin] != L';') ++nFin;
        // For "KEY=;" the value starts at 4 and ends at 3, so end - start + 1 gives a length of 0.
        nValueEnd = nFin - 1;
        return 1;
    }
}

int CStringParameter::s_bGetParameterValue(CTString* pclValue, int* pbFound, CTString* pclText,
                                           const wchar_t* pszName, int bCut) {
    if (pclValue) pclValue->Vide();
    long nKeyPos = 0;
    long nValueStart = -1;
    long nValueEnd = -1;
    const int bTrouve = _s_bGetParameterPos(nKeyPos, nValueStart, nValueEnd, pclText, pszName);
    if (pbFound) *pbFound = bTrouve;
    if (!bTrouve) return 1;

    if (pclValue && nValueEnd >= nValueStart) {
        pclValue->Set(pclText->pszGet() + nValueStart,
                      static_cast<unsigned long>(nValueEnd - nValueStart + 1));
        pclValue->SansEspace();
    }

    if (bCut) {
        const wchar_t* psz = pclText->pszGet();
        const long nLongueur = pclText->nTaille();
        // Example: cutting KEY from "A=1; KEY = x ;B=2" removes positions 4 to 13 and leaves
        // "A=1;B=2". The ";" before the entry stays and now separates its neighbours.
        long nDebut = nKeyPos;
        while (nDebut > 0 && __bBlanc(psz[nDebut - 1])) --nDebut;
        long nFin = nValueEnd + 1;
        while (nFin < nLongueur && (psz[nFin] == L';' || __bBlanc(psz[nFin]))) ++nFin;
        pclText->Coupe(nDebut, nFin - nDebut);
        // No leading separator is left behind when the first entry went.
        const wchar_t* pszReste = pclText->pszGet();
        long nSeparateurs = 0;
        while (pszReste[nSeparateurs] == L';' || __bBlanc(pszReste[nSeparateurs])) ++nSeparateurs;
        if (nSeparateurs > 0) pclText->TronqueDebut(nSeparateurs);
    }
    return 1;
}

int CStringParameter::s_bParameterDefined(CTString* pclText, const wchar_t* pszName) {
    long nKeyPos = 0;
    long nValueStart = -1;
    long nValueEnd = -1;
    return _s_bGetParameterPos(nKeyPos, nValueStart, nValueEnd, pclText, pszName);
}

int CStringParameter::s_bReplaceParameterValue(CTString* pclText, const wchar_t* pszValue,
                                               const wchar_t* pszName) {
    if (pclText == nullptr) return 1;
    if (pszValue == nullptr) pszValue = L"";
    long nKeyPos = 0;
    long nValueStart = -1;
    long nValueEnd = -1;
    if (_s_bGetParameterPos(nKeyPos, nValueStart, nValueEnd, pclText, pszName)) {
        // A length of 0 turns the replacement into an insertion: "KEY=;B=1" with the value x
        // becomes "KEY=x;B=1".
        const long n = nValueEnd >= nValueStart ? nValueEnd - nValueStart + 1 : 0;
        pclText->Remplace(nValueStart, n, pszValue);
        return 1;
    }
    if (pclText->nTaille() != 0) pclText->Add(L';');
    pclText->Add(pszName);
    pclText->Add(L'=');
    pclText->Add(pszValue);
    return 1;
}

int CStringParameter::bInitParameterValue(CTString* pclText, int bCut, ...) {
    return s_bGetParameterValue(&m_clValue, &m_bDefined, pclText, m_pszName, bCut);
}

void CStringParameter::SetParameterValue(const wchar_t* pszValue, long nLength, ...) {
    if (pszValue == nullptr) {
        m_clValue.Vide();
        m_bDefined = 0;
        return;
    }
    const size_t nTexte = wcslen(pszValue);
    // A length beyond the text is capped: "ab" with length 10 takes 2 characters.
    const size_t n = nLength < 0 ? nTexte : std::min(nTexte, static_cast<size_t>(nLength));
    m_clValue.Set(pszValue, static_cast<unsigned long>(n));
    __SansBlancs(&m_clValue);
    m_bDefined = 1;
}

void CStringParameter::SetParameterValueRep(const wchar_t* pszValue, long nLength) {
    SetParameterValue(pszValue, nLength);
    // Tested after the trimming, so a directory given as blanks stays empty instead of becoming a
    // lone "\".
    if (m_clValue.nTaille() != 0 && !m_clValue.bTerminePar(L'\\')) m_clValue.Add(L'\\');
}

int CStringParameter::bCompleteConnectionString(CTString* pclText, ...) {
    // An undefined option adds nothing, while a defined one with an empty value still adds
    // "name=".
    if (!m_bDefined || pclText == nullptr) return 1;
    if (pclText->nTaille() != 0) pclText->Add(L';');
    pclText->Add(m_pszName);
    pclText->Add(L'=');
    pclText->Add(m_clValue.pszGet());
    return 1;
}
