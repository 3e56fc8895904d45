// Growable arrays of fixed-size elements.
//
// CTableauDeBuffer moves and copies its elements as raw bytes and never runs a constructor or a
// destructor of an element: it is meant for plain values, pointers and small records. The typed
// forms on top of it give the element a type (CTTableau), make it an array of pointers
// (CTTableauPtr), make each element hold one reference on a counted object (CRefArray), and make
// such an array a shared counted object itself (CNARefArray).
//
// Indices are not checked against the count: staying inside the array is the caller's business.
// A growth that cannot get memory leaves the array exactly as it was and the operation answers
// false; nothing is ever lost because memory ran out.
#pragma once

#include <cstdlib>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "toolkit/interf.h"

// One run of elements for PermuteMultiple: `nCount` elements starting at `nStart`.
struct _STBlocATrier {
    int nStart;
    int nCount;
};

class CTableauDeBuffer {
public:
    // Inline both ways: every error record holds two arrays that are nearly always left empty.
    CTableauDeBuffer(int nTailleElement, int nPas, int nSeuilCompactage)
        : m_nTailleElement(nTailleElement),
          m_nNbElement(0),
          m_nNbElementMax(0),
          m_nPas(nPas),
          m_nSeuilCompactage(nSeuilCompactage),
          m_pBuffer(nullptr) {}
    CTableauDeBuffer(const CTableauDeBuffer&) = delete;
    CTableauDeBuffer& operator=(const CTableauDeBuffer&) = delete;

    // Slot order matters to the derived arrays: Agrandir, destructor, Initialise, Compacter.
    virtual bool Agrandir();
    virtual ~CTableauDeBuffer() {
        if (m_pBuffer != nullptr) std::free(m_pBuffer);
    }
    virtual bool Initialise(const void* pValeur, int nNombre);
    virtual bool Compacter();

    bool Ajoute(const void* pValeur);
    bool Insere(const void* pValeur, int nIndice);
    void SetAt(const void* pValeur, int nIndice);
    bool Etend(int nIndice, const void* pValeur, const void* pRemplissage);

    void Supprime(int nIndice, int nNombre);
    void SupprimeCompacte(int nIndice);
    void SupprimeDernier(int nNombre);
    void SupprimeToutEtLibere();

    bool AlloueMemoire(int nNombre);
    bool AgranditMemoire(int nNombre);

    void Swap(int i, int j);
    void Deplace(int nDe, int nVers);

    void Recupere(CTableauDeBuffer& clAutre) { _RecupereDonnees(&clAutre); }
    void _RecupereDonnees(CTableauDeBuffer* pclAutre);
    bool _Duplique(const CTableauDeBuffer& clAutre);

    bool PermuteMultiple(int nPremierBloc, const _STBlocATrier* pBlocs, size_t nNbBlocs);

    // Searches of an array of pointers: the first element for which the criterion answers 0.
    using PFCRITERE = int (*)(intptr_t nContexte, const void* pElement);
    void* pRechercheLineaireCriterePointeur(intptr_t nContexte, PFCRITERE pfCritere) const;
    int nRechercheLineaireCriterePointeur(intptr_t nContexte, PFCRITERE pfCritere) const;

    int nGetTailleElement() const { return m_nTailleElement; }
    int nGetNbElement() const { return m_nNbElement; }
    int nGetNbElementMax() const { return m_nNbElementMax; }
    void* pGetBuffer() { return m_pBuffer; }
    const void* pGetBuffer() const { return m_pBuffer; }
    void* pGetElement(int nIndice) { return static_cast<unsigned char*>(m_pBuffer) + _nOctets(nIndice); }
    const void* pGetElement(int nIndice) const {
        return static_cast<const unsigned char*>(m_pBuffer) + _nOctets(nIndice);
    }

    // The grow step may be changed at any time; the next growth reads it.
    int nGetPas() const { return m_nPas; }
    void SetPas(int nPas) { m_nPas = nPas; }
    int nGetSeuilCompactage() const { return m_nSeuilCompactage; }

    friend void EchangeTableau(CTableauDeBuffer* pclA, CTableauDeBuffer* pclB);

protected:
    int m_nTailleElement;
    int m_nNbElement;
    int m_nNbElementMax;
    int m_nPas;
    int m_nSeuilCompactage;
    void* m_pBuffer;

private:
    size_t _nOctets(int nElements) const {
        return static_cast<size_t>(nElements) * static_cast<size_t>(m_nTailleElement);
    }
    bool _bAgrandirDe(int64_t nElements);
    // The storage freed, the array empty with no room.
    void _Libere();
    // Where a value argument lies inside our own storage, so it can be found again after the
    // storage moves; -1 when it lies elsewhere.
    intptr_t _nPositionInterne(const void* pValeur) const;
    const void* _pApresDeplacement(const void* pValeur, intptr_t nPosition) const;
};

// Exchanges the complete states of two arrays of the same class.
void EchangeTableau(CTableauDeBuffer* pclA, CTableauDeBuffer* pclB);

template <class T>
class CTTableau : public CTableauDeBuffer {
public:
    explicit CTTableau(int nPas = 10, int nSeuilCompactage = 30)
        : CTableauDeBuffer(static_cast<int>(sizeof(T)), nPas, nSeuilCompactage) {}

    using CTableauDeBuffer::Initialise;
    virtual bool Initialise(const T& tValeur, int nNombre) {
        return CTableauDeBuffer::Initialise(static_cast<const void*>(&tValeur), nNombre);
    }

    T* ptGetBuffer() { return static_cast<T*>(m_pBuffer); }
    const T* ptGetBuffer() const { return static_cast<const T*>(m_pBuffer); }
    T& operator[](int nIndice) { return ptGetBuffer()[nIndice]; }
    const T& operator[](int nIndice) const { return ptGetBuffer()[nIndice]; }
};

template <class T>
class CTTableauPtr : public CTTableau<T*> {
public:
    explicit CTTableauPtr(int nPas = 10, int nSeuilCompactage = 30) : CTTableau<T*>(nPas, nSeuilCompactage) {}
};

// How an array takes and drops its reference on an element. The two counting bases of the plug-in
// are recognised by themselves; an element type that counts otherwise (runtime interfaces, objects
// the runtime also holds) specialises this template next to its own declaration, before any array
// of it is used.
template <class T, class Enable = void>
struct CRefCountTraits {
    static_assert(sizeof(T) == 0,
                  "CRefArray needs to know how this element type counts: derive it from CInterf or "
                  "CZTUnknown, or specialise CRefCountTraits for it");
};

template <class T>
struct CRefCountTraits<T,
                       std::enable_if_t<std::is_base_of_v<CInterf, T> && !std::is_base_of_v<CZTUnknown, T>>> {
    static void AddRef(T* pt) { CInterf::_AddRef(pt); }
    static void Release(T* pt) { CInterf::_Release(pt); }
};

template <class T>
struct CRefCountTraits<T,
                       std::enable_if_t<std::is_base_of_v<CZTUnknown, T> && !std::is_base_of_v<CInterf, T>>> {
    static void AddRef(T* pt) { CZTUnknown::_AddRef(pt); }
    static void Release(T* pt) { CZTUnknown::_Release(pt); }
};

// An array of pointers each holding one reference on its object. Owners add an object with
// _AddRef(p) then Ajoute(&p), and remove one with _Release(p) then Supprime(i, 1); the destructor
// releases what is left, the last element first, so an element that holds a reference on an
// earlier one still finds it alive.
//
// The operations that would copy or drop pointers without their references (Initialise,
// _Duplique, SupprimeToutEtLibere ...) are deliberately not exposed.
//
// An owner may declare a member array of a type it only forward-declares, as long as its own
// constructor and destructor are defined where the element type is complete (as for unique_ptr).
template <class T>
class CRefArray : protected CTTableauPtr<T> {
    using Base = CTTableauPtr<T>;

public:
    explicit CRefArray(int nPas = 10, int nSeuilCompactage = 30) : Base(nPas, nSeuilCompactage) {}

    ~CRefArray() override { _LibereTout(); }

    bool Compacter() override { return Base::Compacter(); }

    void _AddRef(T* pt) const { CRefCountTraits<T>::AddRef(pt); }
    void _Release(T* pt) const { CRefCountTraits<T>::Release(pt); }

    using Base::AgranditMemoire;
    using Base::Ajoute;
    using Base::AlloueMemoire;
    using Base::Deplace;
    using Base::Insere;
    using Base::nGetNbElement;
    using Base::nGetNbElementMax;
    using Base::nGetPas;
    using Base::nRechercheLineaireCriterePointeur;
    using Base::PermuteMultiple;
    using Base::pRechercheLineaireCriterePointeur;
    using Base::SetAt;
    using Base::SetPas;
    using Base::Supprime;
    using Base::SupprimeCompacte;
    using Base::SupprimeDernier;
    using Base::Swap;

    T* const* ptGetBuffer() const { return Base::ptGetBuffer(); }
    T* operator[](int nIndice) const { return Base::ptGetBuffer()[nIndice]; }

protected:
    void _LibereTout() {
        for (int i = this->m_nNbElement - 1; i >= 0; --i) {
            T* pt = Base::ptGetBuffer()[i];
            if (pt != nullptr) _Release(pt);
            Base::Supprime(i, 1);
        }
        Base::SupprimeToutEtLibere();
    }
};

// A CRefArray shared by reference count: destroyed by dwRelease when its count reaches zero.
template <class T>
class CNARefArray : public CRefArray<T>, public CZTUnknown {
public:
    explicit CNARefArray(int nPas = 10, int nSeuilCompactage = 30) : CRefArray<T>(nPas, nSeuilCompactage) {}
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    ~CNARefArray() override = default;

    // CZTUnknown has static hooks of the same names; the array's own are the ones meant here.
    using CRefArray<T>::_AddRef;
    using CRefArray<T>::_Release;
};
