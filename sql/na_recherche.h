// Seeks on an item of a record (exact or as a beginning) with the browse that continues after or
// before the sought key, and filters of a browse (item between bounds, optionally AND a condition of
// a parsed query), turned into condition trees whose text the statement writes as its WHERE clause.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/sql_parser.h"
#include "toolkit/interf.h"
#include "toolkit/tableau.h"
#include "values/any.h"

class CNAColumn;
class CNACommand;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNAError;
class CNAExpression;
class CNAFilter;
class CNAParameter;
class CNARecord;
class INAItemDescription;
enum eNA_PARSEDIRECTION : int;
enum eNAOperator : int;

class CNARecherche : public CInterf {
public:
    // Search flags (also the flags of the expressions built).
    static constexpr uint32_t FLAG_GENERIQUE = 0x1;
    static constexpr uint32_t FLAG_ENREG = 0x2;
    static constexpr uint32_t FLAG_PARTIEL = 0x4;
    static constexpr uint32_t FLAG_VALEUR_ENREG = 0x8;
    static constexpr uint32_t FLAG_SANS_SUITE = 0x10;
    // With FLAG_SANS_SUITE: the record's row is named by the values of a unique key as its items hold
    // them, each standing for every database value that reads as it.
    static constexpr uint32_t FLAG_PRECISION_RUBRIQUE = 0x20;
    static constexpr uint32_t FLAG_BORNE_INF = 0x40;
    static constexpr uint32_t FLAG_BORNE_SUP = 0x80;

    explicit CNARecherche(CNAConnectionDescription* pclConnexion);
    ~CNARecherche() override;

    virtual int bGetSQL(CNACommand* pclCommande, CNAFilter* pclFiltre, CNARecord* pclRecord,
                        CNAError* pclErreur);
    virtual CNARecherche* pclClone();
    virtual CNAExpression* pclAllocExpression();
    virtual CNARecherche* _pclAllocRecherche();

    int bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValeur,
                      eNA_PARSEDIRECTION eDirection, int bExacte, int nInutilise, CNAError* pclErreur);
    int bRechercheEnreg(CNARecord* pclRecord, INAItemDescription* piItem, eNA_PARSEDIRECTION eDirection,
                        int bSansSuite, const CNARefArray<CNAColumn>* ptabColonnes, CNAError* pclErreur);
    // The record's row alone, as a write names it: by the values of a unique key the record holds, at
    // its items' precision (FLAG_PRECISION_RUBRIQUE), else by all its values as they are.
    int bRechercheLigneEnreg(CNARecord* pclRecord, INAItemDescription* piItem,
                             const CNARefArray<CNAColumn>* ptabColonnes, CNAError* pclErreur);
    int _bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValeur,
                       eNA_PARSEDIRECTION eDirection, int dwFlags, const CNARefArray<CNAColumn>* ptabColonnes,
                       CNAError* pclErreur);

    void Activate() { m_nEtat = 1; }
    void Desactivate();
    void Cancel() { m_bTrouve = 1; }
    int bPeutContinuerParcours(eNA_PARSEDIRECTION eDirection) const;
    int bSetContinueParcours(eNA_PARSEDIRECTION eDirection);
    int bReviensParcoursPrecedent(eNA_PARSEDIRECTION eDirection);
    int bQTrouve() const { return m_nEtat == 1 ? 1 : m_bTrouve; }
    int nGetState() const { return m_nEtat; }
    uint32_t dwGetFlags() const { return m_dwFlags; }
    eNA_PARSEDIRECTION eGetDirection() const { return m_eDirection; }
    INAItemDescription* piGetItemNoRef() const { return m_piItem; }

    // The program's generic seek on that item for that value, held for the windows of its browse
    // read from one of its records (bSurSesEnregistrements: the record is one the seek finds) where
    // the records it finds are scattered in the key's order (a beginning of the text of an
    // enumeration, of jsonb, of an array...): each such window keeps within the seek's condition
    // (its records, or those past them, as the record), which a window read from a record alone
    // would leave at the first record the seek does not find. Anything else lets go of what was held.
    void HoldScatteredSeek(INAItemDescription* piItem, const CAny* pclValeur, int bGenerique,
                           int bSurSesEnregistrements);
    void LetGoHeldSeek();
    CNARecherche* pclGetHeldSeekNoRef() const { return m_pclTenue; }

    int bEqualsSearch(const CNARecherche* pclAutre) const;
    static int g_bEqualsSearch(const CNARecherche* pclA, const CNARecherche* pclB);

    CNAParameter* _pclAddParameter(CNAColumn* pclColonne, CNAConvertVariant* pclValeur, uint64_t nPosition,
                                   unsigned dwMarque);
    void _AddParameter(CNAParameter* pclParametre);
    void _RemoveParameterByPos(uint64_t nPosition);
    void GetParameterFromQuery(CNACommand* pclCommande, unsigned nPremier);
    CNAParameter* pclGetParameter(int n) const;
    int nGetNbParameter() const { return m_tabParametres.nGetNbElement(); }
    void _ResetParameter();

    static void s_SetAnyToMin(CAny* pclValeur);
    static void s_SetAnyToMax(CAny* pclValeur);

    // Joins a condition (eJointure: NAOP_AND or NAOP_OR) to the seek's own condition and to the
    // browse's conditions after and before it, and makes the seek's condition the active one. A
    // seek without a condition takes the one given; a search without browse conditions (equality
    // only) is given none. 0, nothing changed, for no condition, another operator or no memory.
    int bAddExpression(CNAExpression* pclExpression, eNAOperator eJointure);
    CNAExpression* pclGetExpression() const { return m_pclActive; }
    CNAExpression* pclGetBaseNoRef() const { return m_pclBase; }
    CNAExpression* pclGetAfterNoRef() const { return m_pclApres; }
    CNAExpression* pclGetBeforeNoRef() const { return m_pclAvant; }
    int bIsComposedKeySearch() const;
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnexion; }

protected:
    void _SetContinueParcours(eNA_PARSEDIRECTION eDirection);
    void _ReleaseConditions();
    void _SetActive(CNAExpression* pclExpression);
    CNAExpression* _pclAddExpression(CNARecord* pclRecord, INAItemDescription* piItem, eNAOperator eOp,
                                     const CAny* pclValeur, unsigned dwFlags,
                                     const CNARefArray<CNAColumn>* ptabColonnes, CNAError* pclErreur);
    void _CopyTo(CNARecherche* pclCopie) const;
    // An exact seek set up again on the same item of the same record with another value: the
    // leaves of the value, of after it and of before it get the new value in place (see .cpp).
    int _bSetValueOnly(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValeur,
                       eNA_PARSEDIRECTION eDirection, int dwFlags,
                       const CNARefArray<CNAColumn>* ptabColonnes);

    // Building blocks over a list of columns and their values (a value may be missing at the end).
    CNAExpression* _pclAddExpression_OneItem(CNARecord* pclRecord, CNAColumn* pclColonne, eNAOperator eOp,
                                             const CAny* pclValeur, unsigned dwFlags, CNAError* pclErreur);
    CNAExpression* _pclAddExpression_MultipleItems(CNARecord* pclRecord, INAItemDescription* piItem,
                                                   CNAColumn* pclColonne, eNAOperator eOp,
                                                   const CAny* pclValeur, unsigned dwFlags,
                                                   const CNARefArray<CNAColumn>* ptabColonnes,
                                                   CNAError* pclErreur);
    CNAExpression* _pclAddKeyExpression(CNARecord* pclRecord, const std::vector<CNAColumn*>& tabColonnes,
                                        const std::vector<CAny>& tabValeurs, CNAColumn* pclCle, size_t i,
                                        size_t j, eNAOperator eOp, unsigned dwFlags, eNAOperator eJointure,
                                        CNAError* pclErreur);
    CNAExpression* _pclAddKeyExpressionEq(CNARecord* pclRecord, const std::vector<CNAColumn*>& tabColonnes,
                                          const std::vector<CAny>& tabValeurs, unsigned dwFlags,
                                          CNAError* pclErreur);
    CNAExpression* _pclAddBorne(CNARecord* pclRecord, const std::vector<CNAColumn*>& tabColonnes,
                                const std::vector<CAny>& tabValeurs, CNAColumn* pclCle, size_t i,
                                eNAOperator eOp, unsigned dwFlags, CNAError* pclErreur);
    CNAExpression* _pclAddKeyExpressionInfSup(CNARecord* pclRecord,
                                              const std::vector<CNAColumn*>& tabColonnes,
                                              std::vector<CAny>& tabValeurs, CNAColumn* pclCle, size_t n,
                                              eNAOperator eOp, unsigned dwFlags, CNAError* pclErreur);
    // The components already compared while a strict range over the record's own values is built,
    // and whether rows with NULL in them remain, for the record to tell when they hold one of its
    // unique keys.
    struct STUniquePrefix;
    CNAExpression* _pclAddKeyExpressionInfSupIndice(size_t i, CNARecord* pclRecord,
                                                    const std::vector<CNAColumn*>& tabColonnes,
                                                    std::vector<CAny>& tabValeurs, CNAColumn* pclCle,
                                                    size_t n, eNAOperator eOp, unsigned dwFlags,
                                                    CNAError* pclErreur, STUniquePrefix* pstPrefixe);
    std::vector<CNAColumn*> _AddAllItem(CNARecord* pclRecord, CNAColumn* pclColonne, CNAError* pclErreur);

public:
    // The components of a composite value given as the runtime gives it; answers 1 when the value
    // ended on the smallest-value marker, 2 on the largest, else 0.
    static int _GetComponentValue(const CAny& clValeur, const std::vector<CNAColumn*>& tabComposants,
                                  int bPartiel, std::vector<CAny>* ptabValeurs);

protected:
    int32_t m_nEtat = 0;
    eNA_PARSEDIRECTION m_eDirection;
    int32_t m_bTrouve = 0;
    uint32_t m_dwFlags = 0;
    CNAExpression* m_pclBase = nullptr;
    CNAExpression* m_pclApres = nullptr;
    CNAExpression* m_pclAvant = nullptr;
    CNAExpression* m_pclActive = nullptr;
    CRefArray<CNAParameter> m_tabParametres{1};
    CAny m_clValeur;
    INAItemDescription* m_piItem = nullptr;
    CNAConnectionDescription* m_pclConnexion;
    // A value of the conditions being built that its column could not take (its error added): the
    // condition left without it would select more than was asked.
    bool m_bValeurRefusee = false;
    // The seek held by HoldScatteredSeek, whose active condition joins the search's own.
    CNARecherche* m_pclTenue = nullptr;

private:
    // Whether this is the program's generic seek on that item for that value.
    bool _bSeekOf(INAItemDescription* piItem, const CAny* pclValeur) const;
};

class CNAFilter : public CNARecherche {
public:
    explicit CNAFilter(CNAConnectionDescription* pclConnexion);
    ~CNAFilter() override;

    CNARecherche* pclClone() override;
    CNARecherche* _pclAllocRecherche() override;
    virtual CNAFilter* pclCloneFilter();

    int bSetFilter(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclInf, int bInfInclus,
                   const CAny* pclSup, int bSupInclus, ISQLParserInformation* piCondition, int dwFlags,
                   CNAError* pclErreur);
    void ActivateFilter(int bActif);
    int bIsFilterActive() const { return m_nEtat != 0; }
    // The search's own equality, and the same item, bounds, inclusion flags and parsed condition:
    // the parameters a filter writes land in the browse's search, not in the filter, so they cannot
    // tell two filters apart.
    int bEqualsFilter(const CNAFilter* pclAutre) const;
    static int g_bEqualsFilter(const CNAFilter* pclA, const CNAFilter* pclB);

private:
    void _SetCondition(ISQLParserInformation* piCondition);

    // The bounds as the filter was given them (after the exchange for a descending key).
    int32_t m_bAvecInf = 0;
    int32_t m_bAvecSup = 0;
    int32_t m_bInfInclus = 0;
    int32_t m_bSupInclus = 0;
    CAny m_clInf;
    CAny m_clSup;
    ISQLParserInformation* m_piCondition = nullptr;  // counted
};

class CNAFilterSave {
public:
    explicit CNAFilterSave(CNAFilter* pclFiltre = nullptr);
    ~CNAFilterSave();
    CNAFilterSave(const CNAFilterSave&) = delete;
    CNAFilterSave& operator=(const CNAFilterSave&) = delete;

    // Inline, both: every row a browse reads saves its filter and compares it with the one saved.
    void SetFilter(CNAFilter* pclFiltre) {
        if (pclFiltre != m_pclFiltre) {
            if (pclFiltre) pclFiltre->AddRef();
            if (m_pclFiltre) m_pclFiltre->nRelease();
            m_pclFiltre = pclFiltre;
            m_bActif = 0;
        }
        m_bActif = m_pclFiltre && m_pclFiltre->bIsFilterActive() ? 1 : 0;
    }
    void Copy(CNAFilterSave& clAutre);
    int bFilterEquals(CNAFilter* pclFiltre) const {
        const int bActifDonne = pclFiltre && pclFiltre->bIsFilterActive() ? 1 : 0;
        if (m_bActif != bActifDonne) return 0;
        if (!m_bActif) return 1;
        return CNAFilter::g_bEqualsFilter(m_pclFiltre, pclFiltre);
    }
    CNAFilter* pclGetFilterNoRef() const { return m_pclFiltre; }
    int bGetActive() const { return m_bActif; }

private:
    CNAFilter* m_pclFiltre = nullptr;
    int32_t m_bActif = 0;
};
