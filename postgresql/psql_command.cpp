#include "postgresql/psql_command.h"

#include <cwchar>

#include "interfaces/sql_parser.h"
#include "sql/na_parameter.h"
#include "statement/convert_variant.h"
#include "toolkit/string_concat_aw.h"

CPSQLCommand::CPSQLCommand(CNAConnectionDescription* pclConnexion) : CNACommand(pclConnexion) {}

CPSQLCommand::~CPSQLCommand() = default;

int CPSQLCommand::_bAddParameterFormated(CNAParameter* pclParametre, eNA_ITEMTYPE eTypeBase,
                                         eNA_ITEMTYPE eTypeHote, ePARAMTYPECONV eConv, uint64_t* pnPosition,
                                         CNAError* pclErreur) {
    const eNA_ITEMTYPE eType = eTypeBase != NA_IT_EMPTY ? eTypeBase : eTypeHote;
    CNAConvertVariant* pclValeur = pclParametre != nullptr ? pclParametre->pclGetValueNoRef() : nullptr;
    if (!bGetConditionMode() && eType == NA_IT_MEMOBINAIRE && (eConv & PARAMTYPECONV_BINAIRE) == 0 &&
        pclValeur != nullptr && pclValeur->wGetVGType() == VG_BIN && !pclValeur->bIsNull()) {
        const unsigned nBind = _nAddBind(pclParametre);
        if (nBind == static_cast<unsigned>(-1)) return 0;
        wchar_t szTexte[32];
        swprintf(szTexte, sizeof szTexte / sizeof szTexte[0], L"$%u::bytea ", nBind);
        _CompleteFormatedSQL(szTexte);
        return 1;
    }
    return CNACommand::_bAddParameterFormated(pclParametre, eTypeBase, eTypeHote, eConv, pnPosition,
                                              pclErreur);
}

void CPSQLCommand::_vConvertirFonction(IExpOpExpression* piParent, IExpOpExpression* piNoeud,
                                       unsigned nIndice, int bAvant, CTStringConcatAW* pclTexte) {
    if (nIndice != 0 || piParent == nullptr || piNoeud == nullptr || piParent->eGetOperateur() != OPEXP_LIKE)
        return;
    const int32_t nGenre = piNoeud->nGetTypeValeur();
    if (nGenre != 44 && nGenre != 46) return;
    if (bAvant)
        pclTexte->Add(L"CAST( ", 6);
    else
        pclTexte->Add(L" AS character varying) ", 23);
}
