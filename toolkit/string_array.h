// A growable array of strings that owns them: each element is a CTString the array created (a copy
// of the caller's text) or adopted, and deletes when the element is removed, replaced or the array
// emptied or destroyed. The forms taking a CTString or another array go through the wide-text
// forms' slots, so an override of those changes them too.
#pragma once

#include "toolkit/tableau.h"
#include "toolkit/tstring.h"

class CTStringArray : public CTTableau<CTString*> {
public:
    CTStringArray() : CTTableau<CTString*>(20, 30) {}
    ~CTStringArray() override;

    virtual bool Ajoute(const CTString* pcl);
    // A copy of the text (null: an empty string) appended.
    virtual bool Ajoute(const wchar_t* psz);
    virtual bool Ajoute(const CTTableau<CTString*>& clAutre);
    virtual bool Insere(const CTString* pcl, int i);
    virtual bool Insere(const wchar_t* psz, int i);
    virtual bool SetAt(const CTString* pcl, int i);
    virtual bool SetAt(const wchar_t* psz, int i);
    virtual void Supprime(int i);
    virtual void SupprimeTout();
    virtual CTString* operator[](int i) const;
    // Index of the first element from nDebut equal to the text (case-sensitive or not); -1.
    virtual int nRecherche(const wchar_t* psz, int bSensibleCasse, int nDebut) const;
    virtual void TrieCroisssant();
    virtual void TrieCroisssantI();
    virtual void TrieDecroisssant();
    // The texts joined with the separator; false when the joined text could not be allocated.
    virtual bool bFusion(CTString* pclOut, const wchar_t* pszSep) const;
    // The fields of the text split at the separator text (one field without a separator).
    virtual bool Decoupe(const CTString& clTexte, const wchar_t* pszSep);
    virtual bool Decoupe(const wchar_t* pszTexte, const wchar_t* pszSep);
    // n copies of the text appended.
    virtual bool Initialise(const wchar_t* psz, int n);
    // The first n characters of the text appended.
    virtual bool vAjoute(const wchar_t* psz, long n);
    virtual void SupprimeDernier(int n);

    // A new element takes over the string's buffer; the string becomes null.
    bool AjouteRecupere(CTString* pcl);
    bool AjoutePrintf(const wchar_t* pszFormat, ...);
    bool AjouteFormatMessageWin(const wchar_t* pszFormat, ...);

    // Sorts a separated list ignoring case into pclOut; bFusion's answer.
    static bool g_bTrieCroissantI(CTString* pclOut, const wchar_t* pszListe, const wchar_t* pszSep);

private:
    // The raw fills of the base arrays would copy string pointers, sharing one string between
    // elements and losing the old ones. They cannot be named on a string array; reached through a
    // base array they replace the contents with n copies of the pointed-to string's text.
    bool Initialise(const void* pValeur, int nNombre) override;
    bool Initialise(CTString* const& pclValeur, int nNombre) override;

    bool _bAjouteNouveau(CTString* pcl);
    static int __nCompare(const void* pA, const void* pB);
    static int __nCompareInverse(const void* pA, const void* pB);
    static int __nCompareI(const void* pA, const void* pB);
};
