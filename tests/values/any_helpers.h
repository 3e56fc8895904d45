// Values and runtime objects for the tests of the value layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/string_blocks.h"
#include "values/any.h"

namespace pgntest {

// A value of an integer, real or other fixed-size type from the bytes of v.
template <class T>
CAny clValeur(uint16_t nType, T v) {
    CAny cl;
    cl.SetType(nType, 0);
    cl->SetValue(&v);
    return cl;
}

// A shared wide string (type 16 unless told otherwise) holding the text.
inline CAny clTexte(const wchar_t* psz, uint16_t nType = VG_DSTRW) {
    CAny cl;
    cl.SetType(nType, 0);
    cl->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
    return cl;
}

// A shared 8-bit string (type 19 unless told otherwise) holding the bytes.
inline CAny clTexteA(const char* psz, uint16_t nType = VG_DSTRA) {
    CAny cl;
    cl.SetType(nType, 0);
    cl->SetValue(psz, strlen(psz));
    return cl;
}

inline CAny clBinaire(const std::string& sOctets) {
    CAny cl;
    cl.SetType(VG_BIN, 0);
    cl->SetValue(sOctets.data(), sOctets.size());
    return cl;
}

// The value's text as the runtime's conversion gives it ("#<status>" when it fails).
inline std::wstring sTexteDe(const CAny& cl) {
    CXYString<wchar_t> clTexte;
    const int nStatus = cl.__nFillString(clTexte, nullptr);
    if (!VG_bSucces(nStatus)) return L"#" + std::to_wstring(nStatus);
    return std::wstring(clTexte.pszGet(), static_cast<size_t>(clTexte.nGetLongueur()));
}

template <class T>
T tLit(const CAny& cl) {
    T v;
    memcpy(&v, cl.pbyGetZone(), sizeof v);
    return v;
}

// Runtime objects that count the references values take on them.
class CObjetTest final : public IVMObjet {
public:
    void AjouteReference() override { ++m_nReferences; }
    void LibereReference() override { --m_nReferences; }
    void* piGetTraitement() override { return &m_nTraitement; }

    int m_nReferences = 0;
    int m_nTraitement = 0;
};

class CTableauTest final : public IVMTableauValeurs {
public:
    void AjouteReferenceTableau() override { ++m_nReferences; }
    void LibereReferenceTableau() override { --m_nReferences; }

    int m_nReferences = 0;
};

class CObjetCompteTest final : public CVMObjetCompte {
public:
    void Libere() override { std::atomic_ref<int32_t>(m_nNbReferences).fetch_sub(1); }
};

}  // namespace pgntest
