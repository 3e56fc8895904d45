#include "postgresql/psql_command.h"

#include <cwchar>

#include "driver/connection_description.h"
#include "driver/item_description.h"
#include "interfaces/sql_parser.h"
#include "postgresql/psql_connection.h"
#include "sql/na_command_services.h"
#include "sql/na_parameter.h"
#include "statement/convert_variant.h"
#include "statement/na_column.h"
#include "toolkit/string_concat_aw.h"
#include "values/any.h"

namespace {

// Whether the parameter's column holds its values as the bytes of the server's text of them, as the
// description the data access imported says.
bool __bTexteServeurEnOctets(const CNAParameter* pclParametre) {
    const CNAColumn* pclColonne = pclParametre->pclGetColumnNoRef();
    const CNAItemDescription* pclImporte =
        pclColonne != nullptr ? pclColonne->pclGetImportedItemDesc() : nullptr;
    return pclImporte != nullptr && pclImporte->bServerTextAsBytes();
}

// Whether the parameter's column is of the server's money type, as what the database says of the
// column tells (a table's imported description, a translated query's own items).
bool __bMonnaie(const CNAParameter* pclParametre) {
    constexpr uint32_t kOidMoney = 790;
    const CNAColumn* pclColonne = pclParametre->pclGetColumnNoRef();
    const CNAItemDescription* pclServeur =
        pclColonne != nullptr ? pclColonne->pclGetServerItemDesc() : nullptr;
    return pclServeur != nullptr && pclServeur->nGetServerTypeId() == kOidMoney;
}

}  // namespace

CPSQLCommand::CPSQLCommand(CNAConnectionDescription* pclConnexion) : CNACommand(pclConnexion) {}

CPSQLCommand::~CPSQLCommand() = default;

int CPSQLCommand::_bAddParameterFormated(CNAParameter* pclParametre, eNA_ITEMTYPE eTypeBase,
                                         eNA_ITEMTYPE eTypeHote, ePARAMTYPECONV eConv, uint64_t* pnPosition,
                                         CNAError* pclErreur) {
    const eNA_ITEMTYPE eType = eTypeBase != NA_IT_EMPTY ? eTypeBase : eTypeHote;
    CNAConvertVariant* pclValeur = pclParametre != nullptr ? pclParametre->pclGetValueNoRef() : nullptr;
    if (pclValeur != nullptr && __bTexteServeurEnOctets(pclParametre) && !pclValeur->bIsNull() &&
        !pclParametre->bIsHostVariable()) {
        // A point, a box, a bit string... is written in the form the server gave it: as bytes, in a
        // bytea literal or bind, the column's type would refuse it.
        CAny clValeur;
        if (!sqlval::bGetValue(pclValeur, &clValeur, pclErreur)) return 0;
        CTStringConcatAW clLitteral(CTStringConcatAW::CODEPAGE_UNICODE, _nGetCodePageSortie());
        if (m_pclConnexion == nullptr ||
            !m_pclConnexion->bServerTextToString(pclErreur, &clLitteral, &clValeur))
            return 0;
        _CompleteFormatedSQL(clLitteral.pszGetW());
        return 1;
    }
    const CNAColumn* pclColonne = pclParametre != nullptr ? pclParametre->pclGetColumnNoRef() : nullptr;
    const eNA_SERVERVALUE eServeur = pclColonne != nullptr ? pclColonne->eGetServerValue() : NA_SV_PLAIN;
    // A time text given for a time of day is written as a time by every road already.
    const bool bHeureTexte =
        bTimeOfDayServerValue(eServeur) && pclValeur != nullptr && pclValeur->wGetVGType() != VG_DATETIME;
    if (eServeur != NA_SV_PLAIN && !bHeureTexte && pclValeur != nullptr && !pclValeur->bIsNull() &&
        !pclParametre->bIsHostVariable()) {
        // A byte, an unsigned number, an object's number, a duration or a time of day, in the form its column
        // reads back as the value the item holds: the item type's own literal would be another value, or one
        // the column refuses.
        CAny clValeur;
        if (!sqlval::bGetValue(pclValeur, &clValeur, pclErreur)) return 0;
        CTStringConcatAW clLitteral(CTStringConcatAW::CODEPAGE_UNICODE, _nGetCodePageSortie());
        if (!CPSQLConnection::s_bServerValueToString(pclErreur, &clLitteral, &clValeur, eServeur,
                                                     m_pclConnexion, pclColonne->pszGetTableName(),
                                                     pclColonne->pszGetName()))
            return 0;
        _CompleteFormatedSQL(clLitteral.pszGetW());
        return 1;
    }
    if (!bGetConditionMode() && eType == NA_IT_MEMOBINAIRE && (eConv & PARAMTYPECONV_BINAIRE) == 0 &&
        pclValeur != nullptr && pclValeur->wGetVGType() == VG_BIN && !pclValeur->bIsNull()) {
        const unsigned nBind = _nAddBind(pclParametre);
        if (nBind == static_cast<unsigned>(-1)) return 0;
        wchar_t szTexte[32];
        swprintf(szTexte, sizeof szTexte / sizeof szTexte[0], L"$%u::bytea ", nBind);
        _CompleteFormatedSQL(szTexte);
        return 1;
    }
    if (pclValeur != nullptr && !pclValeur->bIsNull() && !pclParametre->bIsHostVariable() &&
        __bMonnaie(pclParametre)) {
        // Money is compared with money only, and the number its item writes is not money: the
        // server's own cast makes it one, as it does for a value stored.
        _CompleteFormatedSQL(L"CAST(");
        if (!CNACommand::_bAddParameterFormated(pclParametre, eTypeBase, eTypeHote, eConv, pnPosition,
                                                pclErreur))
            return 0;
        _CompleteFormatedSQL(L" AS pg_catalog.money)");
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
