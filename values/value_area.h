// Access to the value area of a CAny from the value classes. The area sits 4 bytes into its object,
// which is itself only 4-aligned, so pointers and 64-bit numbers in it are read and written
// byte-wise. A shared string or binary held in an area is handled through a scoped string object
// that takes over the area's reference and puts the buffer it ends with back.
#pragma once

#include <cstring>
#include <utility>

#include "toolkit/vgbin.h"
#include "toolkit/xy_string.h"

template <class T>
T tLitZone(const void* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void EcritZone(void* p, const T& v) {
    memcpy(p, &v, sizeof v);
}

inline char* pAbandonneTampon(CXYString<char>& cl) {
    return cl.ptAbandonne();
}
inline wchar_t* pAbandonneTampon(CXYString<wchar_t>& cl) {
    return cl.ptAbandonne();
}
inline unsigned char* pAbandonneTampon(CVGBIN& cl) {
    unsigned char* p = cl.pbyGetBuffer();
    cl.Abandonne();
    return p;
}

// S is CXYString<char>, CXYString<wchar_t> or CVGBIN.
template <class S>
class CTamponZone {
    using Pointeur = decltype(pAbandonneTampon(std::declval<S&>()));

public:
    explicit CTamponZone(unsigned char* pbyZone) : m_pbyZone(pbyZone) {
        m_cl.Adopte(tLitZone<Pointeur>(pbyZone));
    }
    ~CTamponZone() { EcritZone(m_pbyZone, pAbandonneTampon(m_cl)); }
    CTamponZone(const CTamponZone&) = delete;
    CTamponZone& operator=(const CTamponZone&) = delete;
    S* operator->() { return &m_cl; }

private:
    unsigned char* m_pbyZone;
    S m_cl;
};

// Makes a string or binary object share the buffer whose pointer an area holds (nothing when the
// object is that area itself).
template <class S>
void PartageTampon(const unsigned char* pbyZone, void* pObjet) {
    using Pointeur = decltype(pAbandonneTampon(std::declval<S&>()));
    if (pObjet == pbyZone) return;
    Pointeur p = tLitZone<Pointeur>(pbyZone);
    if (p) CBaseStrMem::s_AddRef(p);
    static_cast<S*>(pObjet)->Adopte(p);
}

// The area takes one more reference on the buffer of a string or binary object, releasing its own.
template <class S>
void PrendTampon(unsigned char* pbyZone, const void* pObjet) {
    using Pointeur = decltype(pAbandonneTampon(std::declval<S&>()));
    if (pObjet == nullptr) return;
    Pointeur p = tLitZone<Pointeur>(pObjet);
    Pointeur pAncien = tLitZone<Pointeur>(pbyZone);
    if (p == pAncien) return;
    if (p) CBaseStrMem::s_AddRef(p);
    CBaseStrMem::s_ReleaseStrMem(reinterpret_cast<unsigned char*>(pAncien));
    EcritZone(pbyZone, p);
}
