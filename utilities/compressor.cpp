#include "utilities/compressor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t TAILLE_ENTETE_COPIE = 5;
constexpr uint32_t TAILLE_ENTETE_DICO = 11;
// Inputs this short never pay for a header and a code stream.
constexpr uint32_t TAILLE_MINI_COMPRESSION = 19;
// The decoder's dictionary: its first entry after the 256 bytes, the end and the reset codes, and
// the number of codes.
constexpr uint64_t PREMIERE_ENTREE = 258;
constexpr uint64_t NB_CODES_DICO = 65536;

uint32_t __dwLit32(const unsigned char* pby) {
    return static_cast<uint32_t>(pby[0]) | static_cast<uint32_t>(pby[1]) << 8 |
           static_cast<uint32_t>(pby[2]) << 16 | static_cast<uint32_t>(pby[3]) << 24;
}

void __Ecrit32(unsigned char* pby, uint32_t dw) {
    pby[0] = static_cast<unsigned char>(dw);
    pby[1] = static_cast<unsigned char>(dw >> 8);
    pby[2] = static_cast<unsigned char>(dw >> 16);
    pby[3] = static_cast<unsigned char>(dw >> 24);
}

bool __bMethodeDico(unsigned char by) {
    return by == 2 || by == 4;
}

// The most a code stream of nFlux bytes can decode to, as the decoder reads it. Its first code is
// one byte; each later one writes one dictionary string, at most one byte longer than the string
// the code before it wrote, and adds the entry that holds it, so the n-th code writes n bytes at
// most until the dictionary is full (its last entry 65 279 bytes long), and 65 279 after. Codes are
// 9 bits wide while the next entry is below 512, and one bit wider at each power of two, up to 16
// bits from entry 32 768 on. A reset code only starts the strings and the widths again, for less
// per bit. The bits left after the last whole code make one more, cut short: its high bits are
// zero, so it names an entry below 2^bits.
uint64_t __nPlusLongDecodage(uint64_t nFlux) {
    constexpr uint64_t knPlusLongue = NB_CODES_DICO - 1 - 256;
    // The bytes the codes first to last write, in order, up to the dictionary's last entry.
    const auto nSomme = [](uint64_t nPremier, uint64_t nDernier) {
        uint64_t n = 0;
        if (nPremier <= knPlusLongue) {
            const uint64_t nFin = nDernier < knPlusLongue ? nDernier : knPlusLongue;
            n = (nPremier + nFin) * (nFin - nPremier + 1) / 2;
            nPremier = nFin + 1;
        }
        if (nDernier >= nPremier) n += (nDernier - nPremier + 1) * knPlusLongue;
        return n;
    };
    uint64_t nBits = 8 * nFlux;
    uint64_t nTotal = 0;
    // The code read next, counted from 1: the n-th is read while the next entry is 256 + n (258 for
    // the first two: the first adds none).
    uint64_t nCode = 1;
    uint64_t nLargeur = 9;
    for (;; ++nLargeur) {
        // The last code read at this width: the one read while the next entry is 2^width - 1.
        const uint64_t nDernier = nLargeur < 16 ? (uint64_t{1} << nLargeur) - 1 - 256 : UINT64_MAX;
        const uint64_t nPossibles = nBits / nLargeur;
        const uint64_t nCodes = nDernier - nCode + 1 < nPossibles ? nDernier - nCode + 1 : nPossibles;
        if (nCodes > 0) nTotal += nSomme(nCode, nCode + nCodes - 1);
        nBits -= nCodes * nLargeur;
        nCode += nCodes;
        if (nBits < nLargeur) break;
    }
    if (nBits > 0) {
        // The widest value of the bits left that names an entry already made: a string of one byte
        // when it names no entry.
        const uint64_t nEntreeSuivante = nCode == 1 ? PREMIERE_ENTREE : std::min(256 + nCode, NB_CODES_DICO);
        const uint64_t nValeur = std::min((uint64_t{1} << nBits) - 1, nEntreeSuivante - 1);
        nTotal += nValeur >= PREMIERE_ENTREE ? nValeur - 256 : 1;
    }
    return nTotal;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCompresseurBase

uint32_t CCompresseurBase::vdwTailleEntree(const unsigned char* pbyBloc, uint32_t dwTaille) const {
    if (pbyBloc == nullptr || dwTaille < TAILLE_ENTETE_COPIE) return INVALIDE;
    uint64_t n;
    if (pbyBloc[0] == COMPRESSEUR_COPIE)
        n = static_cast<uint64_t>(__dwLit32(pbyBloc + 1)) + TAILLE_ENTETE_COPIE;
    else if (__bMethodeDico(pbyBloc[0]))
        n = static_cast<uint64_t>(__dwLit32(pbyBloc + 1)) + TAILLE_ENTETE_DICO;
    else
        return INVALIDE;
    // A length that does not even fit the header's own width is damage, not a size.
    return n >= INVALIDE ? INVALIDE : static_cast<uint32_t>(n);
}

uint32_t CCompresseurBase::dwTailleDecompressionPossible(const unsigned char* pbyBloc,
                                                         uint32_t dwTaille) const {
    const uint32_t dwPlein = dwTailleDecompression(pbyBloc, dwTaille);
    const uint32_t dwEntree = vdwTailleEntree(pbyBloc, dwTaille);
    if (dwPlein == INVALIDE || dwEntree == INVALIDE || dwEntree > dwTaille) return INVALIDE;
    if (pbyBloc[0] == COMPRESSEUR_COPIE) return dwPlein;  // its bytes are all there
    if (pbyBloc[0] != COMPRESSEUR_DICO) return INVALIDE;
    // The most the code stream's bytes can decode to, checked before a reader allocates what the
    // header claims.
    const uint64_t nMax = __nPlusLongDecodage(dwEntree - TAILLE_ENTETE_DICO);
    return dwPlein <= nMax ? dwPlein : INVALIDE;
}

uint32_t CCompresseurBase::dwTailleDecompression(const unsigned char* pbyBloc, uint32_t dwTaille) const {
    if (pbyBloc == nullptr || dwTaille < TAILLE_ENTETE_COPIE) return INVALIDE;
    if (pbyBloc[0] == COMPRESSEUR_COPIE) return __dwLit32(pbyBloc + 1);
    if (__bMethodeDico(pbyBloc[0]) && dwTaille >= TAILLE_ENTETE_DICO) return __dwLit32(pbyBloc + 5);
    return INVALIDE;
}

uint32_t CCompresseurBase::dwCompression(const unsigned char* pbyEntree, uint32_t dwTailleEntree,
                                         unsigned char* pbySortie, uint32_t dwCapacite) {
    if ((pbyEntree == nullptr && dwTailleEntree != 0) || pbySortie == nullptr) return 0;
    // Even the stored form must fit: the coder is never allowed to write past the caller's buffer.
    if (static_cast<uint64_t>(dwTailleEntree) + TAILLE_ENTETE_COPIE > dwCapacite) return 0;
    std::lock_guard<std::recursive_mutex> clVerrou(m_clMutex);
    m_pbyEntree = pbyEntree;
    m_dwTailleEntree = dwTailleEntree;
    m_pbySortie = pbySortie;
    m_dwCapaciteSortie = dwCapacite;
    const uint32_t dwResultat = _dwCompression();
    m_pbyEntree = nullptr;
    return dwResultat;
}

uint32_t CCompresseurBase::dwDecompression(const unsigned char* pbyBloc, uint32_t dwTailleBloc,
                                           unsigned char* pbySortie, uint32_t dwCapacite) {
    if (pbyBloc == nullptr || (pbySortie == nullptr && dwCapacite != 0)) return 0;
    std::lock_guard<std::recursive_mutex> clVerrou(m_clMutex);
    m_pbyEntree = pbyBloc;
    m_dwTailleEntree = dwTailleBloc;
    m_pbySortie = pbySortie;
    m_dwCapaciteSortie = dwCapacite;
    const uint32_t dwResultat = _dwDecompression();
    m_pbyEntree = nullptr;
    return dwResultat;
}

void CCompresseurBase::_EcritEntete(unsigned char byMethode, uint32_t dwTailleFlux) {
    m_pbySortie[0] = byMethode;
    if (byMethode == COMPRESSEUR_COPIE) {
        __Ecrit32(m_pbySortie + 1, m_dwTailleEntree);
        return;
    }
    __Ecrit32(m_pbySortie + 1, dwTailleFlux);
    __Ecrit32(m_pbySortie + 5, m_dwTailleEntree);
    m_pbySortie[9] = 0;
    m_pbySortie[10] = 0;
}

uint32_t CCompresseurBase::_dwCompresseCopie() {
    _EcritEntete(COMPRESSEUR_COPIE, 0);
    if (m_dwTailleEntree != 0) memcpy(m_pbySortie + TAILLE_ENTETE_COPIE, m_pbyEntree, m_dwTailleEntree);
    return m_dwTailleEntree + TAILLE_ENTETE_COPIE;
}

uint32_t CCompresseurBase::_dwDecompresseCopie() {
    if (m_dwTailleEntree < TAILLE_ENTETE_COPIE) return INVALIDE;
    const uint32_t dwTaille = __dwLit32(m_pbyEntree + 1);
    // A block shorter than its header says is damaged; an output too small answers 0.
    if (dwTaille > m_dwTailleEntree - TAILLE_ENTETE_COPIE) return INVALIDE;
    if (dwTaille > m_dwCapaciteSortie) return 0;
    if (dwTaille != 0) memcpy(m_pbySortie, m_pbyEntree + TAILLE_ENTETE_COPIE, dwTaille);
    return dwTaille;
}

// ---------------------------------------------------------------------------------------------
// CZLWCompresseur

CZLWCompresseur::~CZLWCompresseur() {
    _LibereTables();
}

bool CZLWCompresseur::_bPrepareTables(bool bHachage) {
    if (bHachage && m_pwHachage == nullptr) {
        m_pwHachage = static_cast<uint16_t*>(malloc(NB_CASES_HACHAGE * sizeof(uint16_t)));
        if (m_pwHachage == nullptr) return false;
    }
    if (m_pstDico == nullptr) {
        m_nTailleDico = 512;
        m_pstDico = static_cast<STEntree*>(malloc(m_nTailleDico * sizeof(STEntree)));
        if (m_pstDico == nullptr) return false;
    }
    return true;
}

void CZLWCompresseur::_LibereTables() {
    free(m_pwHachage);
    m_pwHachage = nullptr;
    free(m_pstDico);
    m_pstDico = nullptr;
    m_nTailleDico = 0;
    free(m_pbyChaine);
    m_pbyChaine = nullptr;
}

void CZLWCompresseur::_RAZDico(bool bEffaceHachage) {
    for (uint32_t n = 0; n < 256; n++) m_pstDico[n + 1] = STEntree{0, static_cast<uint8_t>(n), 0};
    m_nEntreesValides = PREMIER_CODE_LIBRE;
    m_nCodeLibre = PREMIER_CODE_LIBRE;
    m_nLargeur = 9;
    m_nCodeCroissance = 512;
    if (bEffaceHachage && m_pwHachage != nullptr) memset(m_pwHachage, 0, NB_CASES_HACHAGE * sizeof(uint16_t));
}

void CZLWCompresseur::_RAZEtat() {
    m_qwBits = 0;
    m_nNbBits = 0;
    m_dOctetsLus = 0;
    m_dOctetsEcrits = 0;
    m_dMeilleurTaux = 0;
}

void CZLWCompresseur::_EcritCode(uint32_t nCode) {
    m_qwBits |= static_cast<uint64_t>(nCode) << m_nNbBits;
    m_nNbBits += m_nLargeur;
    while (m_nNbBits >= 8) {
        m_pbySortie[m_nPosSortie++] = static_cast<unsigned char>(m_qwBits);
        m_qwBits >>= 8;
        m_nNbBits -= 8;
        m_dOctetsEcrits += 1;
    }
}

uint32_t CZLWCompresseur::_wRechercheDico(uint32_t nCode, unsigned char by) const {
    uint32_t nIndex = (static_cast<uint32_t>(by) * 512 + nCode * 2 + 1) & 0x1FFFF;
    for (uint32_t k = 0;; k++) {
        const uint32_t nSlot = m_pwHachage[nIndex];
        if (nSlot == 0) return 0;
        if (m_pstDico[nSlot].wPrefixe == nCode && m_pstDico[nSlot].byOctet == by) return nSlot;
        // The coder never fills more than 11 slots of one probe run, so a run ends by then.
        if (k == 10) return 0;
        nIndex = ((nIndex + k + 1019) & 0xFFFF) * 2;
    }
}

void CZLWCompresseur::_AjouteDico(uint32_t nCode, unsigned char by) {
    if (m_nCodeLibre >= NB_CODES) {
        _VerifieDicoPlein();
        return;
    }
    uint32_t nIndex = (static_cast<uint32_t>(by) * 512 + nCode * 2 + 1) & 0x1FFFF;
    for (uint32_t k = 0; m_pwHachage[nIndex] != 0; k++) {
        if (k == 10) {
            // Eleven slots in a row taken: start a fresh dictionary. The decoder has added this
            // entry already and may have widened its codes, so the reset code is written as wide.
            if (m_nLargeur <= 15 && m_nCodeLibre == m_nCodeCroissance) m_nLargeur++;
            _EcritCode(CODE_RAZ);
            _RAZDico(true);
            m_dMeilleurTaux = 0;
            return;
        }
        nIndex = ((nIndex + k + 1019) & 0xFFFF) * 2;
    }
    if (m_nCodeLibre >= m_nTailleDico) {
        const uint32_t nTaille = m_nTailleDico * 2;
        auto* pst = static_cast<STEntree*>(realloc(m_pstDico, nTaille * sizeof(STEntree)));
        if (pst == nullptr) {
            // The decoder will add this entry: coding cannot go on without it.
            m_bEchec = true;
            return;
        }
        m_pstDico = pst;
        m_nTailleDico = nTaille;
    }
    m_pwHachage[nIndex] = static_cast<uint16_t>(m_nCodeLibre);
    m_pstDico[m_nCodeLibre] = STEntree{static_cast<uint16_t>(nCode), by, 0};
    m_nCodeLibre++;
    m_nEntreesValides = m_nCodeLibre;
    if (m_nLargeur <= 15 && m_nCodeLibre > m_nCodeCroissance) {
        m_nCodeCroissance *= 2;
        m_nLargeur++;
    }
}

void CZLWCompresseur::_VerifieDicoPlein() {
    if (m_dOctetsLus <= 0) return;
    const double dTaux = 1.0 - m_dOctetsEcrits / m_dOctetsLus;
    if (dTaux > m_dMeilleurTaux) {
        m_dMeilleurTaux = dTaux;
        return;
    }
    const double dMarge = (1.0 - m_dMeilleurTaux) > 0.2 ? 1.0 - m_dMeilleurTaux : 0.2;
    if (m_dMeilleurTaux - dTaux > dMarge) {
        _EcritCode(CODE_RAZ);
        _RAZDico(true);
        m_dMeilleurTaux = 0;
    }
}

uint32_t CZLWCompresseur::_dwCompression() {
    const uint32_t n = m_dwTailleEntree;
    if (n <= TAILLE_MINI_COMPRESSION) return _dwCompresseCopie();
    if (!_bPrepareTables(true)) {
        _LibereTables();
        return _dwCompresseCopie();
    }
    _RAZDico(true);
    _RAZEtat();
    m_bEchec = false;
    m_nPosSortie = TAILLE_ENTETE_DICO;
    // Past this position coding does not pay; the end code and the last bits need at most four
    // more bytes, so the caller's n + 7 bytes are never passed.
    m_nLimiteSortie = n + 3;
    if (m_dwCapaciteSortie - 4 < m_nLimiteSortie) m_nLimiteSortie = m_dwCapaciteSortie - 4;

    uint32_t nPos = 0;
    while (true) {
        if (m_nPosSortie >= m_nLimiteSortie || m_bEchec) {
            _LibereTables();
            return _dwCompresseCopie();
        }
        uint32_t nCode = static_cast<uint32_t>(m_pbyEntree[nPos++]) + 1;
        m_dOctetsLus += 1;
        while (nPos < n) {
            const uint32_t nSuivant = _wRechercheDico(nCode, m_pbyEntree[nPos]);
            if (nSuivant == 0) break;
            nCode = nSuivant;
            nPos++;
            m_dOctetsLus += 1;
        }
        _EcritCode(nCode);
        if (nPos >= n) {
            _AjouteDico(nCode, 15);
            if (m_bEchec) {
                _LibereTables();
                return _dwCompresseCopie();
            }
            break;
        }
        _AjouteDico(nCode, m_pbyEntree[nPos]);
    }
    _EcritCode(CODE_FIN);
    if (m_nNbBits > 0) {
        m_pbySortie[m_nPosSortie++] = static_cast<unsigned char>(m_qwBits);
        m_qwBits = 0;
        m_nNbBits = 0;
    }
    _EcritEntete(COMPRESSEUR_DICO, m_nPosSortie - TAILLE_ENTETE_DICO);
    _LibereTables();
    return m_nPosSortie;
}

uint32_t CZLWCompresseur::_nLitCode(uint32_t& nPosLecture, uint32_t nFinLecture) {
    while (m_nNbBits < 24 && nPosLecture < nFinLecture) {
        m_qwBits |= static_cast<uint64_t>(m_pbyEntree[nPosLecture++]) << m_nNbBits;
        m_nNbBits += 8;
    }
    if (m_nNbBits == 0) return CODE_FIN;
    const uint32_t nCode = static_cast<uint32_t>(m_qwBits & ((1u << m_nLargeur) - 1));
    m_qwBits >>= m_nLargeur;
    m_nNbBits = m_nNbBits > m_nLargeur ? m_nNbBits - m_nLargeur : 0;
    return nCode;
}

void CZLWCompresseur::_AjouteDicoDecodeur(uint32_t nPrefixe, unsigned char by) {
    if (m_nCodeLibre >= NB_CODES) return;
    if (m_nCodeLibre >= m_nTailleDico) {
        const uint32_t nTaille = m_nTailleDico * 2;
        auto* pst = static_cast<STEntree*>(realloc(m_pstDico, nTaille * sizeof(STEntree)));
        if (pst == nullptr) return;
        m_pstDico = pst;
        m_nTailleDico = nTaille;
    }
    m_pstDico[m_nCodeLibre] = STEntree{static_cast<uint16_t>(nPrefixe), by, 0};
    m_nCodeLibre++;
    m_nEntreesValides = m_nCodeLibre;
    if (m_nLargeur <= 15 && m_nCodeLibre >= m_nCodeCroissance) {
        m_nCodeCroissance *= 2;
        m_nLargeur++;
    }
}

unsigned char CZLWCompresseur::_byEcritChaine(uint32_t nCode, bool bOctetSuivant,
                                              unsigned char byOctetSuivant) {
    // Collect the bytes from the entry back to its single byte, then write them in order.
    uint32_t nLongueur = 0;
    for (uint32_t c = nCode; c != 0; c = m_pstDico[c].wPrefixe) {
        m_pbyChaine[nLongueur++] = m_pstDico[c].byOctet;
        if (c <= 256) break;
    }
    const unsigned char byPremier = m_pbyChaine[nLongueur - 1];
    for (uint32_t i = nLongueur; i-- > 0;) {
        if (m_nPosDecodeur >= m_dwCapaciteSortie) return byPremier;
        m_pbySortie[m_nPosDecodeur++] = m_pbyChaine[i];
    }
    if (bOctetSuivant && m_nPosDecodeur < m_dwCapaciteSortie) m_pbySortie[m_nPosDecodeur++] = byOctetSuivant;
    return byPremier;
}

uint32_t CZLWCompresseur::_dwDecompression() {
    if (m_dwTailleEntree < 1) return INVALIDE;
    if (m_pbyEntree[0] == COMPRESSEUR_COPIE) return _dwDecompresseCopie();
    if (m_pbyEntree[0] != COMPRESSEUR_DICO) return 0;
    if (m_dwTailleEntree < TAILLE_ENTETE_DICO) return INVALIDE;
    const uint32_t dwFlux = __dwLit32(m_pbyEntree + 1);
    const uint32_t dwAttendu = __dwLit32(m_pbyEntree + 5);
    if (dwFlux > m_dwTailleEntree - TAILLE_ENTETE_DICO) return INVALIDE;
    // The whole text must fit: a cut result would be a failure reported as a success.
    if (dwAttendu > m_dwCapaciteSortie) return 0;
    if (!_bPrepareTables(false)) {
        _LibereTables();
        return INVALIDE;
    }
    if (m_pbyChaine == nullptr) m_pbyChaine = static_cast<unsigned char*>(malloc(NB_CODES));
    if (m_pbyChaine == nullptr) {
        _LibereTables();
        return INVALIDE;
    }
    _RAZDico(false);
    _RAZEtat();
    m_nPosDecodeur = 0;
    uint32_t nPosLecture = TAILLE_ENTETE_DICO;
    const uint32_t nFinLecture = TAILLE_ENTETE_DICO + dwFlux;
    bool bAbime = false;

    uint32_t nPrecedent = _nLitCode(nPosLecture, nFinLecture);
    if (nPrecedent != CODE_FIN) {
        if (nPrecedent == CODE_RAZ || nPrecedent > 256) {
            bAbime = true;
        } else {
            _byEcritChaine(nPrecedent, false, 0);
            while (m_nPosDecodeur < dwAttendu) {
                uint32_t nCode = _nLitCode(nPosLecture, nFinLecture);
                if (nCode == CODE_FIN) break;
                if (nCode == CODE_RAZ) {
                    _RAZDico(false);
                    nCode = _nLitCode(nPosLecture, nFinLecture);
                    if (nCode == CODE_FIN) break;
                    if (nCode == CODE_RAZ || nCode > 256) {
                        bAbime = true;
                        break;
                    }
                    _byEcritChaine(nCode, false, 0);
                    nPrecedent = nCode;
                    continue;
                }
                if (nCode < m_nCodeLibre) {
                    const unsigned char byPremier = _byEcritChaine(nCode, false, 0);
                    _AjouteDicoDecodeur(nPrecedent, byPremier);
                    nPrecedent = nCode;
                } else if (nCode == m_nCodeLibre && m_nCodeLibre < NB_CODES) {
                    // The string being defined by this very code: the previous string and its
                    // own first byte.
                    uint32_t c = nPrecedent;
                    while (c > 256) c = m_pstDico[c].wPrefixe;
                    const unsigned char byPremier = m_pstDico[c].byOctet;
                    _byEcritChaine(nPrecedent, true, byPremier);
                    _AjouteDicoDecodeur(nPrecedent, byPremier);
                    nPrecedent = nCode;
                } else {
                    bAbime = true;
                    break;
                }
            }
        }
    }
    const uint32_t nEcrits = m_nPosDecodeur;
    _LibereTables();
    if (bAbime || nEcrits != dwAttendu) return INVALIDE;
    return dwAttendu;
}

// ---------------------------------------------------------------------------------------------
// CCompresseur

CZLWCompresseur CCompresseur::ms_clCompresseurZLW;

CCompresseur::CCompresseur(unsigned char byMethode) {
    ChangeMethodeCompression(byMethode);
}

unsigned char CCompresseur::ChangeMethodeCompression(unsigned char byMethode) {
    if (byMethode == COMPRESSEUR_DICO) {
        m_pclCompresseur = &ms_clCompresseurZLW;
        m_byMethode = COMPRESSEUR_DICO;
    } else if (byMethode == COMPRESSEUR_COPIE) {
        if (m_pclCompresseur == nullptr) m_pclCompresseur = &ms_clCompresseurZLW;
        m_byMethode = COMPRESSEUR_COPIE;
    } else {
        m_pclCompresseur = &ms_clCompresseurZLW;
        m_byMethode = COMPRESSEUR_DICO;
    }
    return m_byMethode;
}

uint32_t CCompresseur::dwCompression() {
    return m_pclCompresseur->dwCompression(m_pbyEntree, m_dwTailleEntree, m_pbySortie, m_dwCapaciteSortie);
}

uint32_t CCompresseur::dwDecompression(eCOMPRESSEURTYPE) {
    const unsigned char byAvant = m_byMethode;
    if (m_pbyEntree != nullptr && m_dwTailleEntree > 0) ChangeMethodeCompression(m_pbyEntree[0]);
    const uint32_t dwResultat =
        m_pclCompresseur->dwDecompression(m_pbyEntree, m_dwTailleEntree, m_pbySortie, m_dwCapaciteSortie);
    ChangeMethodeCompression(byAvant);
    return dwResultat;
}
