/*
 * Holds what a command reads back and sends: a define pairs a name or column with a value, and a
 * bind fills the same inherited fields from a parameter. Constructors take a reference on the
 * objects they store and destructors give it back. A bind releases only its parameter, leaving its
 * column and value to the define's destructor.
 */
#include "sql/na_define.h"

#include "sql/na_command_services.h"
#include "sql/na_parameter.h"

CNADefine::CNADefine(const wchar_t* pszNom, CNAConvertVariant* pclValeur)
    : m_clNom(pszNom), m_pclValeur(pclValeur) {
    sqlval::AddRef(m_pclValeur);
}

CNADefine::CNADefine(CNAColumn* pclColonne)
    : m_pclColonne(pclColonne), m_pclValeur(sqlval::pclColumnValue(pclColonne)) {
    sqlval::AddRef(m_pclColonne);
    sqlval::AddRef(m_pclValeur);
}

CNADefine::~CNADefine() {
    sqlval::Release(m_pclColonne);
    sqlval::Release(m_pclValeur);
}

const wchar_t* CNADefine::pszGetName() const {
    return m_pclColonne ? sqlval::pszGetColumnName(m_pclColonne) : m_clNom.pszGet();
}

CNAConnectionDescription* CNADefine::pclGetCnx() const {
    return m_pclValeur ? sqlval::pclValueConnection(m_pclValeur) : nullptr;
}

CNABind::CNABind(uint32_t nNumero, CNAParameter* pclParametre)
    : m_pclParametre(pclParametre), m_nNumero(nNumero) {
    // Without a parameter the bind keeps just its number; column, value and name stay empty.
    if (m_pclParametre == nullptr) return;
    m_pclParametre->AddRef();
    m_pclColonne = m_pclParametre->pclGetColumnNoRef();
    sqlval::AddRef(m_pclColonne);
    m_clNom.Set(m_pclParametre->pszGetName());
    m_pclValeur = m_pclParametre->pclGetValueNoRef();
    sqlval::AddRef(m_pclValeur);
}

CNABind::~CNABind() {
    if (m_pclParametre) m_pclParametre->nRelease();
    m_pclParametre = nullptr;
}

int CNABind::bIsCursor() {
    return m_pclParametre != nullptr && m_pclParametre->bIsCursor() ? 1 : 0;
}
