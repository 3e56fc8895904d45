// Connections and commands for the SQL builders' tests.
#pragma once

#include <string>

#include "driver/connection_fixture.h"
#include "sql/na_command.h"
#include "values/any.h"

namespace pgntest {

// A PostgreSQL-dialect test connection whose literals are the plain SQL forms: numbers as decimal
// text, everything else as a quoted text with its quotes doubled. It keeps the commands' tests
// about where and how parameters are written, not about the dialect's value formats.
class CConnexionLitterale : public CTestConnexion {
public:
    CConnexionLitterale() : CTestConnexion(L"sql-test", nullptr) { SetPostgreSQL(15); }

    // PostgreSQL's answers: NULL sorts after every value, time items exist.
    int bNULLBeforeNotNULL() override { return 0; }
    int bSupportItemTime() override { return 1; }

    int bConvertValueToString(CNAError*, CTStringConcatAW* pclOut, const CAny* pclValue, eNA_ITEMTYPE,
                              eNA_ITEMTYPE, int, int) override {
        pclOut->Vide();
        CXYString<wchar_t> clTexte;
        if (!VG_bSucces(pclValue->__nFillString(clTexte, nullptr))) return 0;
        const uint16_t n = pclValue->nGetType();
        if ((n >= VG_BOOL && n <= VG_DECIMAL) || n == VG_UIX) return pclOut->Add(clTexte.pszGet(), clTexte.nGetLongueur());
        std::wstring s = L"'";
        for (const wchar_t* p = clTexte.pszGet(); *p; ++p) {
            s += *p;
            if (*p == L'\'') s += L'\'';
        }
        s += L"'";
        return pclOut->Add(s.c_str(), static_cast<long>(s.size()));
    }
};

}  // namespace pgntest
