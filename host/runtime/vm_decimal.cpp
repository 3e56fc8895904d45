/*
 * Keeps a decimal as one packed block: precision in byte 0, scale in byte 1, then a 16-byte two's
 * complement integer, least significant byte first. Arithmetic is done on CNombreExact: a value is
 * unpacked from the block, rescaled and range-checked, then packed again by nSetNombre. The same
 * integer can also travel as a shorter byte field or as a key whose bytes sort in numeric order.
 * The factory creates and deletes the objects and counts those alive.
 */
#include "host/runtime/vm_decimal.h"

#include <cstring>
#include <new>

namespace tavrin {
namespace {

// The sign is the top bit of the last byte. FB followed by fifteen FF is negated to 5 and marked
// negative, which at scale 2 reads as -0.05.
CNombreExact __clDepuisComplement(const unsigned char* pby, int nEchelle) {
    unsigned char aby[16];
    memcpy(aby, pby, 16);
    const bool bNegatif = (aby[15] & 0x80) != 0;
    if (bNegatif) OpposeComplement16(aby);
    return CNombreExact::s_Depuis(bNegatif, CNaturel256::s_DepuisOctets16(aby), nEchelle);
}

// ±magnitude as 128-bit two's complement (the magnitude is below 10^38).
void __EcritComplement(const CNombreExact& cl, unsigned char* pby) {
    cl.clGetMagnitude().VersOctets16(pby);
    if (cl.bEstNegatif()) OpposeComplement16(pby);
}

bool __bPrecisionValide(int nPrecision, int nEchelle) {
    return nPrecision >= 1 && nPrecision <= VM_DECIMAL_PRECISION_MAX && nEchelle >= 0 &&
           nEchelle <= nPrecision;
}

// The largest integer of a precision: 10^p - 1.
CNaturel256 __clMaximum(int nPrecision) {
    CNaturel256 cl = CNaturel256::s_Puissance10(nPrecision);
    cl.Soustrait(CNaturel256(1));
    return cl;
}

}  // namespace

CDecimalVM::CDecimalVM() {
    memset(m_aby, 0, sizeof m_aby);
    // Zero needs a valid precision too: __bPrecisionValide refuses 0, and SetMin and SetMax take
    // their range from this byte.
    m_aby[0] = VM_DECIMAL_PRECISION_MAX;
}

CNombreExact CDecimalVM::clGetNombre() const {
    return __clDepuisComplement(m_aby + 2, m_aby[1]);
}

// Works on a copy and writes the block only once every check has passed, so a refused number
// leaves the old value whole. For example 123.4 at precision 4 and scale 2 becomes 12340, which is
// not below 10^4 and overflows.
int CDecimalVM::nSetNombre(const CNombreExact& cl, int nPrecision, int nEchelle) {
    if (!__bPrecisionValide(nPrecision, nEchelle)) return VM_ERR_ARGUMENT;
    CNombreExact clRamene = cl;
    bool bArrondi = false;
    if (!clRamene.bRameneA(nEchelle, &bArrondi)) return VM_ERR_DEPASSEMENT;
    // Above 10^p - 1 is at or above 10^p.
    if (clRamene.clGetMagnitude().nCompare(CNaturel256::s_Puissance10(nPrecision)) >= 0) return VM_ERR_DEPASSEMENT;
    m_aby[0] = static_cast<unsigned char>(nPrecision);
    m_aby[1] = static_cast<unsigned char>(nEchelle);
    __EcritComplement(clRamene, m_aby + 2);
    return bArrondi ? VG_REMARQUE_ARRONDI : VG_OK;
}

int CDecimalVM::nSetNombre(const CNombreExact& cl) {
    const int nChiffres = cl.nChiffres();
    int nEchelle = cl.nGetEchelle();
    // Digits beyond the maximum are given up after the point: two too many at scale 5 leave scale
    // 3. If the scale falls below zero, the integer part alone is too long.
    if (nChiffres > VM_DECIMAL_PRECISION_MAX) nEchelle -= nChiffres - VM_DECIMAL_PRECISION_MAX;
    if (nEchelle < 0) return VM_ERR_DEPASSEMENT;
    if (nEchelle > VM_DECIMAL_PRECISION_MAX) nEchelle = VM_DECIMAL_PRECISION_MAX;
    int nStatus = nSetNombre(cl, VM_DECIMAL_PRECISION_MAX, nEchelle);
    // Rounding up may add a digit (99.95 to one decimal): one digit less after the point then.
    if (nStatus == VM_ERR_DEPASSEMENT && nEchelle > 0)
        nStatus = nSetNombre(cl, VM_DECIMAL_PRECISION_MAX, nEchelle - 1);
    return nStatus;
}

int CDecimalVM::nSetDecimal(const IVMDecimal* piSource) {
    if (piSource == nullptr) return VM_ERR_ARGUMENT;
    unsigned char aby[VM_DECIMAL_TAILLE_BINAIRE];
    // The local copy keeps memcpy from overlapping when the source is this very object.
    piSource->GetBinaire(aby);
    memcpy(m_aby, aby, sizeof aby);
    return VG_OK;
}

int CDecimalVM::nSetBinaire(const void* pData, uint64_t nLongueur) {
    if (pData == nullptr || nLongueur != VM_DECIMAL_TAILLE_BINAIRE) return VM_ERR_FORMAT;
    const auto* pby = static_cast<const unsigned char*>(pData);
    if (!__bPrecisionValide(pby[0], pby[1])) return VM_ERR_FORMAT;
    const CNombreExact cl = __clDepuisComplement(pby + 2, pby[1]);
    // Sixteen bytes can hold more than the stated precision allows: at precision 3, 999 is
    // accepted and 1000 refused. The current value is replaced only after this test.
    if (cl.clGetMagnitude().nCompare(__clMaximum(pby[0])) > 0) return VM_ERR_FORMAT;
    memcpy(m_aby, pby, VM_DECIMAL_TAILLE_BINAIRE);
    return VG_OK;
}

void CDecimalVM::GetBinaire(unsigned char* pbyBinaire) const {
    memcpy(pbyBinaire, m_aby, VM_DECIMAL_TAILLE_BINAIRE);
}

int CDecimalVM::bEstNegatif() const {
    return (m_aby[17] & 0x80) != 0 ? 1 : 0;
}

const unsigned char* CDecimalVM::pbyGetOctets(uint32_t* pnTaille) const {
    if (pnTaille) *pnTaille = VM_DECIMAL_TAILLE_BINAIRE;
    // Points into the object itself, so the bytes change with the next setter and are gone once
    // the object is deleted.
    return m_aby;
}

int CDecimalVM::nSetPrecisionEchelle(int nPrecision, int nEchelle) {
    return nSetNombre(clGetNombre(), nPrecision, nEchelle);
}

int CDecimalVM::nVersOctets(unsigned char* pbyOctets, int nPrecision, int nEchelle) const {
    if (pbyOctets == nullptr || !__bPrecisionValide(nPrecision, nEchelle)) return VM_ERR_ARGUMENT;
    // Rescales in a temporary, leaving this object's own value, precision and scale as they were.
    CDecimalVM cl;
    const int nStatus = cl.nSetNombre(clGetNombre(), nPrecision, nEchelle);
    if (!VG_bSucces(nStatus)) return nStatus;
    // Below 10^p the 128-bit integer is its low bytes widened with its sign: those bytes are exact.
    memcpy(pbyOctets, cl.m_aby + 2, static_cast<size_t>(VM_nDecimalTailleOctets(nPrecision)));
    return nStatus;
}

int CDecimalVM::nDepuisOctets(const unsigned char* pbyOctets, int nPrecision, int nEchelle) {
    if (pbyOctets == nullptr || !__bPrecisionValide(nPrecision, nEchelle)) return VM_ERR_ARGUMENT;
    const auto n = static_cast<size_t>(VM_nDecimalTailleOctets(nPrecision));
    unsigned char aby[16];
    memcpy(aby, pbyOctets, n);
    // Widens to 16 bytes by repeating the sign. A two-byte field FE FF is -2; filled with zeros it
    // would read as 65534.
    memset(aby + n, (pbyOctets[n - 1] & 0x80) != 0 ? 0xFF : 0x00, sizeof aby - n);
    const CNombreExact cl = __clDepuisComplement(aby, nEchelle);
    if (cl.clGetMagnitude().nCompare(__clMaximum(nPrecision)) > 0) return VM_ERR_FORMAT;
    return nSetNombre(cl, nPrecision, nEchelle);
}

// Uses the object's present precision and scale: 5 and 2 give -999.99. SetMax negates this result,
// as the range is symmetric.
void CDecimalVM::SetMin() {
    nSetNombre(CNombreExact::s_Depuis(true, __clMaximum(m_aby[0]), m_aby[1]), m_aby[0], m_aby[1]);
}

void CDecimalVM::SetMax() {
    SetMin();
    CNombreExact cl = clGetNombre();
    cl.Negation();
    nSetNombre(cl, m_aby[0], m_aby[1]);
}

// Makes keys that compare byte by byte as the numbers do, provided they were written at the same
// scale. A number out of range is not refused but takes the key of the nearest end, so nDepuisCle
// then gives back that end.
int CDecimalVM::nVersCle(unsigned char* pbyCle, int nPrecision, int nEchelle) const {
    if (!__bPrecisionValide(nPrecision, nEchelle)) return VM_ERR_ARGUMENT;
    CNombreExact cl = clGetNombre();
    CDecimalVM clBorne;
    clBorne.m_aby[0] = static_cast<unsigned char>(nPrecision);
    clBorne.m_aby[1] = static_cast<unsigned char>(nEchelle);
    if (!cl.bRameneA(nEchelle) || cl.clGetMagnitude().nCompare(__clMaximum(nPrecision)) > 0) {
        // Beyond the precision: the key of the nearest end of the range.
        if (cl.bEstNegatif())
            clBorne.SetMin();
        else
            clBorne.SetMax();
        cl = clBorne.clGetNombre();
    }
    // 256-bit two's complement, most significant byte first, sign bit inverted.
    CNaturel256 clValeur = cl.clGetMagnitude();
    if (cl.bEstNegatif()) {
        for (auto& n : clValeur.m_an) n = ~n;
        clValeur.bAjoute(CNaturel256(1));
    }
    // Without the inversion negative numbers would sort after positive ones. With it -1 starts
    // with 7F, zero is 80 followed by zeros, and 1 is the same but ends in 01.
    clValeur.m_an[CNaturel256::LIMBS - 1] ^= 0x80000000u;
    for (size_t i = 0; i < VM_DECIMAL_TAILLE_CLE; ++i) {
        const size_t nOctet = VM_DECIMAL_TAILLE_CLE - 1 - i;
        // Picks byte nOctet of the number from its 32-bit limb, counting from the least
        // significant: byte 31 is the top byte of limb 7.
        pbyCle[i] = static_cast<unsigned char>(clValeur.m_an[nOctet / 4] >> (8 * (nOctet % 4)));
    }
    return VG_OK;
}

int CDecimalVM::nDepuisCle(const unsigned char* pbyCle, int nPrecision, int nEchelle) {
    if (!__bPrecisionValide(nPrecision, nEchelle)) return VM_ERR_ARGUMENT;
    CNaturel256 clValeur;
    for (size_t i = 0; i < VM_DECIMAL_TAILLE_CLE; ++i) {
        const size_t nOctet = VM_DECIMAL_TAILLE_CLE - 1 - i;
        clValeur.m_an[nOctet / 4] |= static_cast<uint32_t>(pbyCle[i]) << (8 * (nOctet % 4));
    }
    // The sign bit has to be put back before it is tested, as the key holds it inverted.
    clValeur.m_an[CNaturel256::LIMBS - 1] ^= 0x80000000u;
    const bool bNegatif = (clValeur.m_an[CNaturel256::LIMBS - 1] & 0x80000000u) != 0;
    if (bNegatif) {
        for (auto& n : clValeur.m_an) n = ~n;
        clValeur.bAjoute(CNaturel256(1));
    }
    // A key can hold 256 bits, far beyond what the 16-byte integer takes, so its size is checked
    // before the number is built.
    if (!clValeur.bTient128() || clValeur.nCompare(__clMaximum(nPrecision)) > 0) return VM_ERR_FORMAT;
    const CNombreExact cl = CNombreExact::s_Depuis(bNegatif, clValeur, nEchelle);
    return nSetNombre(cl, nPrecision, nEchelle);
}

IVMDecimal* CFabriqueVM::piCreeDecimal(int /*nOptions*/) {
    auto* pcl = new (std::nothrow) CDecimalVM;
    if (pcl) m_nVivants.fetch_add(1);
    return pcl;
}

void CFabriqueVM::LibereDecimal(IVMDecimal* piDecimal) {
    if (piDecimal == nullptr) return;
    // The cast is unchecked, so the object must be a CDecimalVM from piCreeDecimal.
    delete static_cast<CDecimalVM*>(piDecimal);
    m_nVivants.fetch_sub(1);
}

CFabriqueVM* pclGetFabriqueVM() {
    static CFabriqueVM s_clFabrique;
    return &s_clFabrique;
}

// Reads through the interface alone, so the decimal need not be a CDecimalVM; null gives a default
// CNombreExact.
CNombreExact clLireDecimal(const IVMDecimal* piDecimal) {
    if (piDecimal == nullptr) return CNombreExact();
    unsigned char aby[VM_DECIMAL_TAILLE_BINAIRE];
    piDecimal->GetBinaire(aby);
    return __clDepuisComplement(aby + 2, aby[1]);
}

}  // namespace tavrin
