// Value classes held whole in the value area (numbers, currency, date-times, durations, points,
// rectangles, 128-bit UUIDs) and the decimal, whose work the runtime's decimal object does.
#include <cstring>
#include <limits>
#include <type_traits>

#include "values/any_classes.h"
#include "values/money.h"
#include "values/value_area.h"
#include "values/value_operators.h"

namespace {

// One step on an integer of 8 to 32 bits: the value wraps; 1 when the exact result left the range.
template <class T>
int __nPas(unsigned char* pby, int nPas) {
    // Widening to 64 bits keeps the sum exact for types of up to 32 bits. For uint8_t, 255 + 1
    // gives 256: 0 is stored and 1 returned. For int8_t, -128 - 1 gives -129: 127 is stored and 1
    // returned.
    const int64_t n = static_cast<int64_t>(tLitZone<T>(pby)) + nPas;
    EcritZone(pby, static_cast<T>(n));
    return n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max() ? 1 : 0;
}

// One step on a 64-bit integer, wrapping; answers the new value's bits.
uint64_t __nPas64(unsigned char* pby, int nPas) {
    // The step is sign-extended before it becomes unsigned, so -1 turns into all ones and adding
    // it subtracts 1 modulo 2^64. Unsigned arithmetic also keeps the wrap well defined for signed
    // values.
    const uint64_t n = tLitZone<uint64_t>(pby) + static_cast<uint64_t>(static_cast<int64_t>(nPas));
    EcritZone(pby, n);
    return n;
}

// The sum is stored even when 1 is returned. Rounding to float can absorb the step: 16777216 + 1
// is exact in double but is stored as 16777216 again, and 0 is returned.
int __nPasReel4(unsigned char* pby, double dPas) {
    constexpr double dMax = 3.4028234663852886e38;
    const double d = static_cast<double>(tLitZone<float>(pby)) + dPas;
    EcritZone(pby, static_cast<float>(d));
    return d < -dMax || d > dMax ? 1 : 0;
}

// Works on a copy, so when the conversion refuses the sum the area keeps its previous value and 1
// is returned; the integer steps, in contrast, store the wrapped value.
int __nPasMonetaire(unsigned char* pby, double dPas) {
    CMoney stValeur;
    memcpy(&stValeur, pby, sizeof stValeur);
    if (pstDoubleVersMonetaire(&stValeur, dMonetaireVersDouble(&stValeur) + dPas) == nullptr) return 1;
    memcpy(pby, &stValeur, sizeof stValeur);
    return 0;
}

}  // namespace

// --- Fixed-size values ------------------------------------------------------------------------------------

template <size_t N>
void CAny_VGFixe<N>::Duplique(CAny* pclCible) const {
    // The type is set first because SetValue is then dispatched to the class the target has just
    // received.
    pclCible->__SetType(nGetType(), 0);
    (*pclCible)->SetValue(_pbyZone());
    _RemplaceFlags(pclCible);
}

template <size_t N>
int CAny_VGFixe<N>::nGetSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = N;
    return VG_OK;
}

template <size_t N>
int CAny_VGFixe<N>::nGetAdr(void** pp) const {
    // The address lies inside the value itself, so it is good only while the value lives and keeps
    // its type.
    if (pp) *pp = const_cast<unsigned char*>(_pbyZone());
    return VG_OK;
}

template <size_t N>
int CAny_VGFixe<N>::nFillBuffer(void* p) const {
    memcpy(p, _pbyZone(), N);
    return VG_OK;
}

template <size_t N>
int CAny_VGFixe<N>::nGetDataSize(unsigned long* pnTaille) const {
    return nGetSize(pnTaille);
}

template <size_t N>
int CAny_VGFixe<N>::nGetDataAdr(void** pp) const {
    return nGetAdr(pp);
}

template <size_t N>
int CAny_VGFixe<N>::nFillDataBuffer(void* p) const {
    return nFillBuffer(p);
}

template <size_t N>
void CAny_VGFixe<N>::SetValue(const void* p) {
    // Null leaves the value as it was. No length is given, so p must offer N readable bytes.
    if (p) memcpy(_pbyZone(), p, N);
}

template <size_t N>
int CAny_VGFixe<N>::nGetUtilDataSize(unsigned long* pnTaille) const {
    return nGetSize(pnTaille);
}

template <size_t N>
int CAny_VGFixe<N>::nFillUtilDataBuffer(void* p) const {
    return nFillBuffer(p);
}

// The member bodies are defined here and not in the header, so a size that a class derives from
// must be listed or its users fail to link.
template class CAny_VGFixe<1>;
template class CAny_VGFixe<2>;
template class CAny_VGFixe<4>;
template class CAny_VGFixe<8>;
template class CAny_VGFixe<10>;
template class CAny_VGFixe<16>;

void CAny_VGBOOL::SetValue(const void* p, unsigned long nLongueur) {
    // Built aside so that no byte of the old value survives: the single byte 01 gives 01 00 00 00,
    // and of six bytes the first four are kept. Null gives 0 here, whereas SetValue without a
    // length ignores it.
    unsigned char aby[4] = {};
    if (p) memcpy(aby, p, nLongueur < 4 ? static_cast<size_t>(nLongueur) : 4);
    memcpy(_pbyZone(), aby, sizeof aby);
}

void CAny_VGUUID_128::SetValue(const void* p, unsigned long nLongueur) {
    if (p && nLongueur == 16) memcpy(_pbyZone(), p, 16);
}

// --- Integers
// ------------------------------------------------------------------------------------------------

template <class T>
bool CAny_VGEntier<T>::bIsPositive() const {
    if constexpr (std::is_signed_v<T>)
        return tLitZone<T>(this->_pbyZone()) >= 0;
    else
        return true;
}
template <class T>
int CAny_VGEntier<T>::nIncremente() {
    return __nPas<T>(this->_pbyZone(), 1);
}
template <class T>
int CAny_VGEntier<T>::nDecremente() {
    return __nPas<T>(this->_pbyZone(), -1);
}

template class CAny_VGEntier<int8_t>;
template class CAny_VGEntier<int16_t>;
template class CAny_VGEntier<int32_t>;
template class CAny_VGEntier<uint8_t>;
template class CAny_VGEntier<uint16_t>;
template class CAny_VGEntier<uint32_t>;

// Returns 0 even when the largest int64_t steps to the smallest.
int CAny_VGEntier64::nIncremente() {
    __nPas64(_pbyZone(), 1);
    return 0;
}
int CAny_VGEntier64::nDecremente() {
    __nPas64(_pbyZone(), -1);
    return 0;
}

bool CAny_VGI8::bIsPositive() const {
    return tLitZone<int64_t>(_pbyZone()) >= 0;
}

int CAny_VGUI8::nIncremente() {
    // The result is bit 63 of the new value, not a carry: 0x7FFFFFFFFFFFFFFF + 1 returns 1.
    return static_cast<int>(__nPas64(_pbyZone(), 1) >> 63);
}
int CAny_VGUI8::nDecremente() {
    return static_cast<int>(__nPas64(_pbyZone(), -1) >> 63);
}

// --- Reals and currency
// ----------------------------------------------------------------------------------------

bool CAny_VGR4::bIsPositive() const {
    // Negative zero compares equal to 0 and counts as positive; a NaN does not.
    return tLitZone<float>(_pbyZone()) >= 0;
}
int CAny_VGR4::nIncremente() {
    return __nPasReel4(_pbyZone(), 1.0);
}
int CAny_VGR4::nDecremente() {
    return __nPasReel4(_pbyZone(), -1.0);
}

bool CAny_VGR8::bIsPositive() const {
    return tLitZone<double>(_pbyZone()) >= 0;
}
int CAny_VGR8::nIncremente() {
    // From 2^53 on a double cannot hold every integer, so 9007199254740992 + 1 leaves the value
    // unchanged.
    EcritZone(_pbyZone(), tLitZone<double>(_pbyZone()) + 1.0);
    return 0;
}
int CAny_VGR8::nDecremente() {
    EcritZone(_pbyZone(), tLitZone<double>(_pbyZone()) - 1.0);
    return 0;
}

bool CAny_VGCY::bIsPositive() const {
    // The sign is the top bit of the last 16-bit word.
    return (_pbyZone()[9] & 0x80) == 0;
}
int CAny_VGCY::nIncremente() {
    return __nPasMonetaire(_pbyZone(), 1.0);
}
int CAny_VGCY::nDecremente() {
    return __nPasMonetaire(_pbyZone(), -1.0);
}

// --- Decimal
// ---------------------------------------------------------------------------------------------------

IVMDecimal* CAny_VGDECIMAL::piGetDecimal() const {
    return tLitZone<IVMDecimal*>(_pbyZone());
}

// The value owns its decimal object; pointers obtained from piGetDecimal or nFillBuffer are
// borrowed and must not be used after this.
CAny_VGDECIMAL::~CAny_VGDECIMAL() {
    LibereDecimalVM(piGetDecimal());
}

void CAny_VGDECIMAL::Duplique(CAny* pclCible) const {
    // SetValue copies the number into the target's own decimal object, so the target must hold one
    // once its type is set. The pointer is not shared, because each value releases its own.
    pclCible->__SetType(VG_DECIMAL, 0);
    (*pclCible)->SetValue(piGetDecimal());
    _RemplaceFlags(pclCible);
}

int CAny_VGDECIMAL::nGetSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = sizeof(IVMDecimal*);
    return VG_OK;
}

int CAny_VGDECIMAL::nGetAdr(void** pp) const {
    if (pp) *pp = const_cast<unsigned char*>(_pbyZone());
    return VG_OK;
}

int CAny_VGDECIMAL::nFillBuffer(void* p) const {
    memcpy(p, _pbyZone(), sizeof(IVMDecimal*));
    return VG_OK;
}

int CAny_VGDECIMAL::nGetDataSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = VM_DECIMAL_TAILLE_BINAIRE;
    return VG_OK;
}

int CAny_VGDECIMAL::nGetUtilDataSize(unsigned long* pnTaille) const {
    return nGetDataSize(pnTaille);
}

int CAny_VGDECIMAL::nGetDataAdr(void** pp) const {
    // The binary form is produced only when nFillDataBuffer asks the object for it, so there is no
    // address to give.
    if (pp) *pp = nullptr;
    return VG_ERR_TYPE;
}

int CAny_VGDECIMAL::nFillDataBuffer(void* p) const {
    IVMDecimal* piDecimal = piGetDecimal();
    if (piDecimal == nullptr) return VG_ERR_PAS_DE_DONNEE;
    piDecimal->GetBinaire(static_cast<unsigned char*>(p));
    return VG_OK;
}

void CAny_VGDECIMAL::SetValue(const void* p) {
    IVMDecimal* piDecimal = piGetDecimal();
    // p is the decimal object itself, not the address of an area holding its pointer, which is
    // what nGetAdr gives.
    if (piDecimal && p) piDecimal->nSetDecimal(static_cast<const IVMDecimal*>(p));
}

void CAny_VGDECIMAL::SetValue(const void* p, unsigned long nLongueur) {
    IVMDecimal* piDecimal = piGetDecimal();
    if (piDecimal && p) piDecimal->nSetBinaire(p, nLongueur);
}

bool CAny_VGDECIMAL::bIsPositive() const {
    IVMDecimal* piDecimal = piGetDecimal();
    // A value without a decimal object counts as positive.
    return piDecimal == nullptr || !piDecimal->bEstNegatif();
}
