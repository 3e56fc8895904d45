// A name with its standard form (upper case without accents), as the runtime hands names to its
// components. CNomStandardStatique holds fixed texts and builds nothing.
#pragma once

class CNomStandard {
public:
    virtual ~CNomStandard() = default;
    // Builds the standard form from the name.
    virtual void __vConstruitNomStandard() = 0;

    const wchar_t* pszGetNom() const { return m_pszNom ? m_pszNom : L""; }
    const wchar_t* pszGetNomStandard() const { return m_pszNomStandard ? m_pszNomStandard : L""; }

protected:
    CNomStandard(const wchar_t* pszNom, const wchar_t* pszNomStandard)
        : m_pszNom(pszNom), m_pszNomStandard(pszNomStandard) {}
    CNomStandard(const CNomStandard&) = default;
    CNomStandard& operator=(const CNomStandard&) = default;

    const wchar_t* m_pszNom;
    const wchar_t* m_pszNomStandard;
};

class CNomStandardStatique : public CNomStandard {
public:
    CNomStandardStatique(const wchar_t* pszNom, const wchar_t* pszNomStandard)
        : CNomStandard(pszNom, pszNomStandard) {}
    void __vConstruitNomStandard() override {}

    // Both texts empty.
    static const CNomStandardStatique ChaineVide;
};
