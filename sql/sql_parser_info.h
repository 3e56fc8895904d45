// The driver's view of the runtime's parse result of one SQL query: the tables of its FROM clause,
// its output items, GROUP BY and ORDER BY items and INSERT/UPDATE targets, collected once, with the
// answers the command builders, the statement engine, the data access and the record model ask of
// the query (best browse item, key tests, physical names, bind-variable values).
#pragma once

#include <cstdint>

#include "interfaces/sql_parser.h"
#include "toolkit/interf.h"
#include "toolkit/tableau.h"
#include "toolkit/tstring.h"

class CNAColumn;
class CNAConnectionDescription;
class CNARecord;
class CSQLParserInfo;
class INADataSourceDescription;
class INAItemDescription;

// The runtime's output items, ORDER BY entries and FROM tables held in arrays: the first two count
// through the counter after their table pointer, FROM tables through their add-reference slot.
template <>
struct CRefCountTraits<IInfoRubrique> {
    static void AddRef(IInfoRubrique* pi);
    static void Release(IInfoRubrique* pi);
};
template <>
struct CRefCountTraits<IInfoOrderBy> {
    static void AddRef(IInfoOrderBy* pi);
    static void Release(IInfoOrderBy* pi);
};
template <>
struct CRefCountTraits<IInfoFrom> {
    static void AddRef(IInfoFrom* pi) {
        if (pi) pi->AddRef();
    }
    static void Release(IInfoFrom* pi) {
        if (pi) pi->Release();
    }
};

// The driver's own copy of one GROUP BY item; counts its own references.
class CInfoGroupe : public IInfoGroupe {
public:
    explicit CInfoGroupe(IInfoGroupe* piSource);
    const wchar_t* vpszGetAlias() override { return m_clAlias.pszGet(); }
    int bIsAvecTable() override { return m_bAvecTable; }
    const wchar_t* pszGetNomTable() override { return m_clNomTable.pszGet(); }
    const wchar_t* pszGetNomRubrique() override { return m_clNomRubrique.pszGet(); }
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPosition, m_stPosition);
    const wchar_t* pszGetNomFichier() override { return m_clNomFichier.pszGet(); }
    const wchar_t* pszGetNomRubriqueAlias() override { return m_clNomRubriqueAlias.pszGet(); }
    ~CInfoGroupe() override = default;

    void AddRef() { ++m_nRefCount; }
    int nRelease();

private:
    int32_t m_nRefCount = 1;
    CTString m_clAlias;
    int32_t m_bAvecTable = 0;
    CTString m_clNomTable;
    CTString m_clNomRubrique;
    STPositionSQL m_stPosition{-1, -1};
    CTString m_clNomFichier;
    CTString m_clNomRubriqueAlias;
};

template <>
struct CRefCountTraits<CInfoGroupe> {
    static void AddRef(CInfoGroupe* pcl) {
        if (pcl) pcl->AddRef();
    }
    static void Release(CInfoGroupe* pcl) {
        if (pcl) pcl->nRelease();
    }
};

class CSQLParserInfo : public CInterf {
public:
    CSQLParserInfo(ISQLParserInformation* piInfo, INAQueryParametersValue* piValeurs, int bSansGroupeOrdre);
    ~CSQLParserInfo() override;

    void Set(ISQLParserInformation* piInfo, INAQueryParametersValue* piValeurs, int bSansGroupeOrdre);

    // Enumerations: a non-zero restart answers the first element.
    IInfoFrom* piEnumFichierFrom(int bDebut);
    IInfoRubrique* piEnumRubriqueOUT(int bDebut);
    IInfoGroupe* piEnumRubriqueClauseGroupe(int bDebut);
    IInfoOrderBy* piEnumRubriqueClauseOrder(int bDebut);
    IInfoUpdate* piEnumRubriqueUpdate(int bDebut);
    IInfoInsert* piEnumRubriqueInsert(int bDebut);

    int nGetFichierFromNbr() const { return m_tabFrom.nGetNbElement(); }
    // The n-th entry of the FROM clause (the enumeration's cursor stays where it is); null past the end.
    IInfoFrom* piGetFichierFromNoRef(int n) const {
        return n >= 0 && n < m_tabFrom.nGetNbElement() ? m_tabFrom[n] : nullptr;
    }
    int nGetRubriqueOUTNbr() const { return m_tabRubriques.nGetNbElement(); }
    IInfoRubrique* piGetRubriqueOUT(int n) const;
    IInfoRubrique* piEnumRubriqueOUT(const wchar_t* pszNom) const;
    int bIsTableAlias(const wchar_t* pszNom, INADataSourceDescription** ppiDescription);
    // The alias the FROM clause gives a logical table when it names that table once, with an
    // alias: the server then knows the table's columns only under that alias. Null otherwise.
    const wchar_t* pszGetFromAlias(const wchar_t* pszTable) const;
    // The name the server knows a logical table by in this query: its FROM alias, else its physical
    // name; null when it has neither.
    const wchar_t* pszGetNameInQuery(const wchar_t* pszTable) {
        const wchar_t* pszAlias = pszGetFromAlias(pszTable);
        return pszAlias != nullptr ? pszAlias : pszGetPhysicalName(pszTable);
    }
    INADataSourceDescription* piGetNADataSourceDescription(const wchar_t* pszTable);
    CTString csGetFichierFrom_DBTableName(int nIndice);
    IInfoGroupe* piGetRubriqueClauseGroupe(const CNAColumn* pclColonne);
    IInfoOrderBy* piGetRubriqueClauseOrder(const CNAColumn* pclColonne);
    int bRubriqueSourceIsMemo(const CNAColumn* pclColonne);
    int bRubriqueUniqueNotNull(const IInfoRubrique* piRubrique);
    int bRubriqueUnique(const IInfoRubrique* piRubrique);
    INAItemDescription* piGetItemDescription(const IInfoRubrique* piRubrique);
    const wchar_t* pszGetPhysicalName(const wchar_t* pszNom);
    static const wchar_t* pszGetPhysicalName(const wchar_t* pszNom, ISQLParserInformation* piInfo);
    const wchar_t* pszGetPhysicalName(IInfoRubrique* piRubrique);
    const wchar_t* pszGetOrderByItem() const;
    const wchar_t* pszGetBestParseItem() const;
    const wchar_t* pszGetRequete() const;
    INAQueryParametersValue* piGetUserBindVariable() const;
    int bQPrepareRequeteCalled() const;
    int bQueryResultsetLimited(CNAConnectionDescription* pclConnexion);
    void SetRecord(CNARecord* pclRecord);
    CNARecord* pclGetRecordNoRef() const { return m_pclRecord; }
    CSQLParserInfo* pclGetQueryParserInfoNoRef() const;
    int bQOperationAllowed() const;
    int bQueryContainIdAuto() const;
    IInfoRubrique* piGetInfoRubriqueFromAlias(const wchar_t* pszAliasTable, const wchar_t* pszNom);

    ISQLParserInformation* piGetInfoNoRef() const { return m_piInfo; }
    int32_t nGetQueryType() const { return m_nTypeRequete; }
    int bHasAggregate() const { return m_bAgregat; }
    int bHasNoSource() const { return m_bSansSource; }
    IExpOpExpression* piGetConditionNoRef() const { return m_piCondition; }
    IExpOpExpression* piGetHavingNoRef() const { return m_piAnnexe; }

    static bool s_bIsGroupmentColumn(int nCode) { return nCode >= 27 && nCode <= 31; }
    static bool s_bIsFunction(int nCode);

private:
    void _Vide();
    bool _bClasseCle(IInfoRubrique* piRubrique);

    ISQLParserInformation* m_piInfo = nullptr;
    int32_t m_nTypeRequete = 0;
    int32_t m_bAgregat = 0;
    INAQueryParametersValue* m_piValeurs = nullptr;
    IInfoRubrique* m_piMeilleureRubrique = nullptr;
    IInfoRubrique* m_piUniqueNonNull = nullptr;
    IInfoRubrique* m_piUnique = nullptr;
    IInfoRubrique* m_piDoublons = nullptr;
    IInfoRubrique* m_piOrderBy = nullptr;
    CRefArray<IInfoFrom> m_tabFrom{10};
    int m_nCurseurFrom = -1;
    CRefArray<IInfoRubrique> m_tabRubriques{10};
    int m_nCurseurRubrique = -1;
    int32_t m_bSansSource = 0;
    CRefArray<CInfoGroupe> m_tabGroupes{10};
    int m_nCurseurGroupe = -1;
    CRefArray<IInfoOrderBy> m_tabOrderBy{10};
    int m_nCurseurOrderBy = -1;
    CTTableauPtr<IInfoUpdate> m_tabUpdate{10};
    int m_nCurseurUpdate = -1;
    CTTableauPtr<IInfoInsert> m_tabInsert{10};
    int m_nCurseurInsert = -1;
    IExpOpExpression* m_piCondition = nullptr;
    IExpOpExpression* m_piAnnexe = nullptr;
    CNARecord* m_pclRecord = nullptr;
    int32_t m_nResultatLimite = -1;
};
