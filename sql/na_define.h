// The output columns of a command (defines) and the parameters it sends apart from its text,
// referred to by number (binds).
#pragma once

#include <cstdint>

#include "toolkit/interf.h"
#include "toolkit/tstring.h"

class CNAColumn;
class CNAConvertVariant;
class CNAConnectionDescription;
class CNAParameter;

class CNADefine : public CInterf {
public:
    CNADefine() = default;
    // The name copied, the value counted when given.
    CNADefine(const wchar_t* pszNom, CNAConvertVariant* pclValeur);
    // The column counted, the value is the column's own value (counted).
    explicit CNADefine(CNAColumn* pclColonne);
    ~CNADefine() override;

    virtual int bIsCursor() { return 0; }

    // The column's name with a column, else the stored name.
    const wchar_t* pszGetName() const;
    CNAConnectionDescription* pclGetCnx() const;
    CNAColumn* pclGetColumnNoRef() const { return m_pclColonne; }
    CNAConvertVariant* pclGetValueNoRef() const { return m_pclValeur; }

protected:
    CNAColumn* m_pclColonne = nullptr;
    CTString m_clNom;
    CNAConvertVariant* m_pclValeur = nullptr;
};

class CNABind : public CNADefine {
public:
    // An empty define, then the parameter (counted), its number, and the parameter's column, name and
    // value (counted).
    CNABind(uint32_t nNumero, CNAParameter* pclParametre);
    ~CNABind() override;

    // The parameter's cursor flag.
    int bIsCursor() override;

    CNAParameter* pclGetParameterNoRef() const { return m_pclParametre; }
    uint32_t nGetNumber() const { return m_nNumero; }

private:
    CNAParameter* m_pclParametre = nullptr;
    uint32_t m_nNumero = 0;
};
