#include "sql/na_expression.h"

#include "sql/na_command.h"
#include "sql/na_command_services.h"
#include "sql/sql_parser_info.h"

CNAExpression::~CNAExpression() {
    _ReleaseAll();
    sqlcnx::DeleteNullValues(m_pclNullValues);
    m_pclNullValues = nullptr;
}

void CNAExpression::_ReleaseAll() {
    if (m_pclGauche) m_pclGauche->nRelease();
    if (m_pclDroite) m_pclDroite->nRelease();
    m_pclGauche = nullptr;
    m_pclDroite = nullptr;
    sqlval::Release(m_pclColonne);
    sqlval::Release(m_pclValeur);
    m_pclColonne = nullptr;
    m_pclValeur = nullptr;
    if (m_pclInfo) m_pclInfo->nRelease();
    m_pclInfo = nullptr;
}

CNAExpression* CNAExpression::pclAllocExpression() {
    return new CNAExpression();
}

int CNAExpression::_bGetSQLFromValue(CNACommand*, CNARecherche*, int* pbPlie, CNAError*) {
    if (pbPlie) *pbPlie = 0;
    return 0;
}

eNAOperator CNAExpression::s_eInvertOperator(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_SUP:
            return NAOP_INF;
        case NAOP_INF:
            return NAOP_SUP;
        case NAOP_SUPEGAL:
            return NAOP_INFEGAL;
        case NAOP_INFEGAL:
            return NAOP_SUPEGAL;
        default:
            return eOp;
    }
}

eNAOperator CNAExpression::InfoSupToInfEqualSupEqual() {
    const eNAOperator eAvant = m_eOperateur;
    if (m_eOperateur == NAOP_SUP) m_eOperateur = NAOP_SUPEGAL;
    if (m_eOperateur == NAOP_INF) m_eOperateur = NAOP_INFEGAL;
    return eAvant;
}

const wchar_t* CNAExpression::s_pszDumpOp(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_OR:
            return L" OR ";
        case NAOP_AND:
            return L" AND ";
        case NAOP_NOT:
            return L" NOT ";
        case NAOP_EGAL:
            return L"=";
        case NAOP_SUP:
            return L">";
        case NAOP_INF:
            return L"<";
        case NAOP_SUPEGAL:
            return L">=";
        case NAOP_INFEGAL:
            return L"<=";
        case NAOP_FAUX:
            return L"0=1";
        case NAOP_VRAI:
            return L"1=1";
        case NAOP_DIFFERENT:
            return L"<>";
        case NAOP_ISNULL:
            return L" IS NULL";
        case NAOP_ISNOTNULL:
            return L"IS NOT NULL";
        default:
            return L"";
    }
}

eOPEXPRESSION CNAExpression::Convert_eNAOperator_To_eOPEXPRESSION(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_EGAL:
            return OPEXP_EGAL;
        case NAOP_SUP:
            return OPEXP_SUPERIEUR;
        case NAOP_INF:
            return OPEXP_INFERIEUR;
        case NAOP_SUPEGAL:
            return OPEXP_SUPERIEUR_EGAL;
        case NAOP_INFEGAL:
            return OPEXP_INFERIEUR_EGAL;
        case NAOP_DIFFERENT:
            return OPEXP_DIFFERENT;
        case NAOP_ISNULL:
            return OPEXP_EST_NULL;
        default:
            return OPEXP_AUCUN;
    }
}
