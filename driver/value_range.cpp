#include "driver/value_range.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>

#include "values/any.h"
#include "values/value_operators.h"
#include "toolkit/xy_string.h"

namespace {

enum : int { VALUE_INSIDE = 0, VALUE_LOWEST = 1, VALUE_HIGHEST = 2 };

// Values are not aligned beyond 4 bytes: read them byte-wise.
template <class T>
T __tRead(const unsigned char* pby) {
    T t;
    memcpy(&t, pby, sizeof t);
    return t;
}

template <class T>
int __nRange(const unsigned char* pby) {
    const T t = __tRead<T>(pby);
    if (t == std::numeric_limits<T>::lowest()) return VALUE_LOWEST;
    if (t == std::numeric_limits<T>::max()) return VALUE_HIGHEST;
    return VALUE_INSIDE;
}

template <class T>
int __nRangeReal(const unsigned char* pby) {
    const T t = __tRead<T>(pby);
    if (t == -std::numeric_limits<T>::max()) return VALUE_LOWEST;
    if (t == std::numeric_limits<T>::max()) return VALUE_HIGHEST;
    return VALUE_INSIDE;
}

// Every byte 0, every byte 0xFF, or neither.
int __nRangeBytes(const unsigned char* pby, size_t n) {
    if (pby == nullptr) return VALUE_INSIDE;
    bool bZero = true;
    bool bFull = true;
    for (size_t i = 0; i < n; ++i) {
        bZero = bZero && pby[i] == 0;
        bFull = bFull && pby[i] == 0xFF;
    }
    if (bZero) return VALUE_LOWEST;
    if (bFull) return VALUE_HIGHEST;
    return VALUE_INSIDE;
}

// A text has no lowest value; it is the highest when its last character is the highest one.
int __nRangeTextA(const char* psz) {
    if (psz == nullptr || psz[0] == 0) return VALUE_INSIDE;
    return static_cast<unsigned char>(psz[strlen(psz) - 1]) == 0xFF ? VALUE_HIGHEST : VALUE_INSIDE;
}

int __nRangeTextW(const wchar_t* psz) {
    if (psz == nullptr || psz[0] == 0) return VALUE_INSIDE;
    return psz[wcslen(psz) - 1] == XYSTR_MARQUEUR_W ? VALUE_HIGHEST : VALUE_INSIDE;
}

// A shared string says itself that it ends with the highest-value marker.
int __nRangeShared(const unsigned char* pbyZone) {
    const void* pCharacters = __tRead<const void*>(pbyZone);
    if (pCharacters == nullptr) return VALUE_INSIDE;
    const STStrMemHeader* pstHeader = CBaseStrMem::s_pstHeader(pCharacters);
    if (pstHeader->nLength <= 0) return VALUE_INSIDE;
    return (pstHeader->nFlags & XYSTR_FLAG_MARQUEUR) != 0 ? VALUE_HIGHEST : VALUE_INSIDE;
}

// The end values of a decimal are those of its own precision and scale, which only the runtime's
// decimal object knows: compare with a copy brought to its minimum and maximum.
int __nRangeDecimal(const unsigned char* pbyZone) {
    const IVMDecimal* piValue = __tRead<const IVMDecimal*>(pbyZone);
    if (piValue == nullptr) return VALUE_INSIDE;
    IVMDecimal* piBound = piCreeDecimalVM();
    if (piBound == nullptr) return VALUE_INSIDE;
    unsigned char abyValue[VM_DECIMAL_TAILLE_BINAIRE];
    unsigned char abyBound[VM_DECIMAL_TAILLE_BINAIRE];
    piValue->GetBinaire(abyValue);
    int nAnswer = VALUE_INSIDE;
    if (VG_bSucces(piBound->nSetDecimal(piValue))) {
        piBound->SetMin();
        piBound->GetBinaire(abyBound);
        if (memcmp(abyValue, abyBound, sizeof abyValue) == 0) {
            nAnswer = VALUE_LOWEST;
        } else {
            piBound->SetMax();
            piBound->GetBinaire(abyBound);
            if (memcmp(abyValue, abyBound, sizeof abyValue) == 0) nAnswer = VALUE_HIGHEST;
        }
    }
    LibereDecimalVM(piBound);
    return nAnswer;
}

// The largest date-time and duration the runtime writes as an end of range.
constexpr uint64_t kllPlusGrandeDate = 0x5265BFF270F0C1EULL;

}  // namespace

int eCheckValue(const CAny* pclValue) {
    if (pclValue == nullptr || pclValue->bEstNull()) return VALUE_INSIDE;
    const unsigned char* pby = pclValue->pbyGetZone();
    switch (pclValue->nGetType()) {
        case VG_UI1:
            return __nRange<uint8_t>(pby);
        case VG_UI2:
            return __nRange<uint16_t>(pby);
        case VG_UI4:
            return __nRange<uint32_t>(pby);
        // The value layer stores code 14 as an unsigned 64-bit value: all of it is read.
        case VG_UI8:
        case VG_UIX:
            return __nRange<uint64_t>(pby);
        case VG_I1:
            return __nRange<int8_t>(pby);
        case VG_I2:
            return __nRange<int16_t>(pby);
        case VG_I4:
            return __nRange<int32_t>(pby);
        case VG_I8:
            return __nRange<int64_t>(pby);
        case VG_R4:
            return __nRangeReal<float>(pby);
        case VG_R8:
            return __nRangeReal<double>(pby);
        case VG_DECIMAL:
            return __nRangeDecimal(pby);
        case VG_DSTRW:
        case VG_DSTRA:
            return __nRangeShared(pby);
        case VG_CARA:
            return pby[0] == 0xFF ? VALUE_HIGHEST : VALUE_INSIDE;
        case VG_CARW:
            return __tRead<wchar_t>(pby) == XYSTR_MARQUEUR_W ? VALUE_HIGHEST : VALUE_INSIDE;
        case VG_PSTRA:
            return __nRangeTextA(__tRead<const char*>(pby));
        case VG_DATEA:
        case VG_TIMEA:
            return __nRangeTextA(reinterpret_cast<const char*>(pby));
        case VG_PSTRW:
            return __nRangeTextW(__tRead<const wchar_t*>(pby));
        case VG_DATETIME: {
            const uint64_t ll = __tRead<uint64_t>(pby);
            if (ll == 0) return VALUE_LOWEST;
            return ll >= kllPlusGrandeDate ? VALUE_HIGHEST : VALUE_INSIDE;
        }
        case VG_DUREE: {
            // A negative duration is not an end of range.
            const int64_t ll = __tRead<int64_t>(pby);
            if (ll == 0) return VALUE_LOWEST;
            return ll >= static_cast<int64_t>(kllPlusGrandeDate) ? VALUE_HIGHEST : VALUE_INSIDE;
        }
        case VG_UUID_128:
            return __nRangeBytes(pby, 16);
        case VG_UUID_256:
            return __nRangeBytes(__tRead<const unsigned char*>(pby), 32);
        default:
            return VALUE_INSIDE;
    }
}

int s_bEspaceSQL(wchar_t c) {
    return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ';
}
