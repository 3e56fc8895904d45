// A condition of a seek, a browse continued after a seek, a filter or a duplicate test, held as a tree
// of nodes: boolean operators over children, comparisons of one column with one value, constants and
// raw conditions of a parsed query. The tree writes itself as WHERE text into a command, its values
// as parameters, folding constant parts away and recording which columns may hold NULL in the rows
// it selects.
#pragma once

#include <cstdint>

#include "interfaces/sql_parser.h"
#include "toolkit/interf.h"

class CAny;
class CTString;
class CNAColumn;
class CNACommand;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNAError;
class CNARecherche;
class CNARecord;
class CSQLParserInfo;
class CColumnNullValueExcluded;
struct STItemValueRange;
enum eNA_ITEMTYPE : int;

enum eNAOperator : int {
    NAOP_VIDE = 0,
    NAOP_OR = 1,
    NAOP_AND = 2,
    NAOP_NOT = 3,
    NAOP_EGAL = 4,
    NAOP_SUP = 5,
    NAOP_INF = 6,
    NAOP_SUPEGAL = 7,
    NAOP_INFEGAL = 8,
    NAOP_SQL = 9,
    NAOP_FAUX = 10,
    NAOP_VRAI = 11,
    NAOP_DIFFERENT = 12,
    NAOP_ISNULL = 13,
    NAOP_ISNOTNULL = 14,
};

class CNAExpression : public CInterf {
public:
    // Flags of a node.
    static constexpr uint32_t FLAG_GENERIQUE = 0x1;
    static constexpr uint32_t FLAG_ENREG = 0x2;
    static constexpr uint32_t FLAG_PARTIEL = 0x4;
    static constexpr uint32_t FLAG_VALEUR_ENREG = 0x8;
    static constexpr uint32_t FLAG_SANS_SUITE = 0x10;
    static constexpr uint32_t FLAG_PRECISION_RUBRIQUE = 0x20;
    static constexpr uint32_t FLAG_BORNE_INF = 0x40;
    static constexpr uint32_t FLAG_BORNE_SUP = 0x80;
    static constexpr uint32_t FLAG_COMPOSANTE = 0x100;
    // A leaf built from a record read whose value is the server's own text of the row's value (see
    // access/record_server_texts.h): compared as the server reads that text, never at the item's
    // precision.
    static constexpr uint32_t FLAG_VALEUR_SERVEUR = 0x200;
    // A leaf built from a record read whose item holds the row's value as the server keeps it: compared
    // as it is, never at the item's precision.
    static constexpr uint32_t FLAG_VALEUR_EXACTE = 0x400;

    CNAExpression() = default;
    ~CNAExpression() override;

    virtual CNAExpression* pclAllocExpression();
    virtual int _bGetSQLFromValue(CNACommand* pclCommande, CNARecherche* pclRecherche, int* pbPlie,
                                  CNAError* pclErreur);

    CNAExpression* pclAllocExpression(eNAOperator eOp, CNAExpression* pclGauche, CNAExpression* pclDroite,
                                      unsigned dwFlags);
    CNAExpression* pclAllocExpression(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur,
                                      unsigned dwFlags);
    CNAExpression* pclAllocExpression(ISQLParserInformation* piInfo, unsigned dwFlags);
    void InitExpression(eNAOperator eOp, CNAExpression* pclGauche, CNAExpression* pclDroite, unsigned dwFlags);
    void InitExpression(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur, unsigned dwFlags);
    void InitExpression(ISQLParserInformation* piInfo, unsigned dwFlags);
    // This node made again a leaf as InitExpression makes a new one, without what its last writing
    // left (the NULL rows it selected).
    void ResetAsLeaf(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur, unsigned dwFlags);
    // The same, with the column's source query (sqlval::pclColumnSourceQuery) found by a caller that
    // sets several leaves on the one column. A seek again sets its three leaves so at every seek:
    // the leaf kept on the same column, value and source query, with no NULL rows left and flags a
    // value does not change, takes its operator and flags here; any other goes the whole way.
    void ResetAsLeaf(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur, unsigned dwFlags,
                     const CSQLParserInfo* pclColumnInfo) {
        if (m_pclGauche == nullptr && m_pclDroite == nullptr && pclColonne == m_pclColonne &&
            pclValeur == m_pclValeur && m_pclInfo == pclColumnInfo && m_pclNullValues == nullptr &&
            (dwFlags & (FLAG_GENERIQUE | FLAG_COMPOSANTE)) != (FLAG_GENERIQUE | FLAG_COMPOSANTE)) {
            m_eOperateur = eOp;
            m_dwFlags = dwFlags;
            return;
        }
        _ResetAsLeafWhole(eOp, pclColonne, pclValeur, dwFlags, pclColumnInfo);
    }
    CNAExpression* pclAddOperation(eNAOperator eOp, CNAExpression* pclAutre);
    CNAExpression* pclClone();
    void Insert(CNAExpression* pclAncien, CNAExpression* pclNouveau);
    static eNAOperator s_eInvertOperator(eNAOperator eOp);
    eNAOperator InfoSupToInfEqualSupEqual();
    int bIsGenerique() const { return (m_dwFlags & FLAG_GENERIQUE) != 0; }

    int bGetSQL(CNACommand* pclCommande, eNAOperator eParent, CNARecherche* pclRecherche, int* pbPlie,
                CNARecord* pclRecord, CNAError* pclErreur);
    CNAExpression* pclTransformEqualTo(CNARecord* pclRecord, CNAExpression* pclParent, eNAOperator eOp);
    int bColumnValuesNullSelected(const CNAColumn* pclColonne);
    // A leaf whose text holds its value only as a parameter: its column equal to, after or before a
    // value that is not NULL, neither a text (a pattern or an empty text may be written instead) nor
    // a date or a time (written as a range) nor a boolean (written as a constant or its opposite),
    // nor a value of an item coarser than its column (written as the range of the column's values
    // that read as it, on the connection). Its WHERE text is then the same for every such value.
    int bComparisonByParameter(CNAConnectionDescription* pclConnexion) const;
    // The value a leaf's parameter carries: the leaf's value copied, in the type the WHERE clause
    // compares it as (eConversion, or the column's own when NA_IT_EMPTY). Counted once for the
    // caller; *pbOk says whether the copy and conversion succeeded.
    CNAConvertVariant* pclNewParameterValue(CNAConnectionDescription* pclConnexion, eNA_ITEMTYPE eConversion,
                                            int* pbOk, CNAError* pclErreur);
    // The same value made in a variant in the state of one just made (ResetAsNew) over the same
    // connection; whether the copy and conversion succeeded.
    int bMakeParameterValue(CNAConvertVariant* pclValeur, eNA_ITEMTYPE eConversion, CNAError* pclErreur);
    CColumnNullValueExcluded* pclGetNullValuesNoRef() const { return m_pclNullValues; }

    static int s_bExpressionTrue(eNAOperator eOp, CNAConnectionDescription* pclConnexion, const CAny* pclValeur);
    static int _s_bExpressionTrueBoolean(eNAOperator eOp, const CAny* pclValeur);
    static int s_eGetSensTriColonne(CNARecord* pclRecord, CNAColumn* pclColonne);
    static int s_bGetBorneRechercheDateMin(eNA_ITEMTYPE eType, CAny* pclValeur, CAny* pclMin);
    static int s_bGetBorneRechercheDateMax(eNA_ITEMTYPE eType, CAny* pclValeur, CAny* pclMax);
    static int s_bGetBorneRechercheDateGenerique(eNA_ITEMTYPE eType, CAny* pclValeur, CAny* pclMin, CAny* pclMax);
    // The first and the last value of a time, date-time or date item that begin with the digits
    // given, in the item's value type. *pbMax (when given) false where no value of the calendar is
    // the last of them (the digits of its very end): pclMax is then left as it was; without pbMax
    // that is a failure.
    static int s_bGetBornesChiffres(eNA_ITEMTYPE eType, const wchar_t* pszChiffres, CAny* pclMin,
                                    CAny* pclMax, bool* pbMax = nullptr);
    static const wchar_t* s_pszDumpOp(eNAOperator eOp);
    static eOPEXPRESSION Convert_eNAOperator_To_eOPEXPRESSION(eNAOperator eOp);

    eNAOperator eGetOperator() const { return m_eOperateur; }
    void SetOperator(eNAOperator eOp) { m_eOperateur = eOp; }
    CNAExpression* pclGetLeftNoRef() const { return m_pclGauche; }
    CNAExpression* pclGetRightNoRef() const { return m_pclDroite; }
    CNAColumn* pclGetColumnNoRef() const { return m_pclColonne; }
    CNAConvertVariant* pclGetValueNoRef() const { return m_pclValeur; }
    uint32_t dwGetFlags() const { return m_dwFlags; }
    CSQLParserInfo* pclGetParserInfoNoRef() const { return m_pclInfo; }

protected:
    void _SetFlag(unsigned dwFlags);
    void _ResetAsLeafWhole(eNAOperator eOp, CNAColumn* pclColonne, CNAConvertVariant* pclValeur, unsigned dwFlags,
                           const CSQLParserInfo* pclColumnInfo);
    void _Process(CNAConnectionDescription* pclConnexion);
    void _ProcessBoolean();
    void _ProcessString(CNAConnectionDescription* pclConnexion);
    void _ProcessNull(CNAConnectionDescription* pclConnexion);
    static int _s_bExpressionTrueString(eNAOperator eOp, CNAConnectionDescription* pclConnexion,
                                        const CAny* pclValeur);
    void _Cut(CNACommand* pclCommande, CNARecherche* pclRecherche, uint64_t nLongueur);
    // The column of a leaf formatted for a WHERE condition; 0 on failure.
    int _bNomColonne(CNACommand* pclCommande, CTString* pclNom, eOPEXPRESSION eCode, CNAError* pclErreur);
    int _bGetSQLFromValueNULL(CNACommand* pclCommande, const wchar_t* pszNom, int* pbPlie);
    int _bGetSQLFromValueString(CNACommand* pclCommande, CNARecherche* pclRecherche, const wchar_t* pszNom,
                                int bPartieNull, CNAError* pclErreur);
    int _bGetSQLFromValueDateTime(CNACommand* pclCommande, CNARecherche* pclRecherche, const wchar_t* pszNom,
                                  int bPartieNull, CNAError* pclErreur);
    int _bGetSQLFromValueUsingParameter(const wchar_t* pszNom, CNACommand* pclCommande, CNARecherche* pclRecherche,
                                        int bLike, int bPartieNull, CNAError* pclErreur);
    // The leaf's comparison with the server's own text of a row's value (FLAG_VALEUR_SERVEUR).
    int _bGetSQLFromServerText(const wchar_t* pszNom, CNACommand* pclCommande, CNARecherche* pclRecherche,
                               int bPartieNull, CNAError* pclErreur);
    // Whether the leaf reads records by its value as the item holds it (see _bGetSQLFromItemRange).
    bool _bAtItemPrecision() const;
    // Whether the leaf compares a text given with the text of values of another type (a beginning of
    // a uuid): its value stays a text.
    bool _bTexteAutreType() const;
    // The leaf's comparison made on the range of the column's database values that read as its
    // value, where the item holds them coarser than the database.
    int _bGetSQLFromItemRange(const wchar_t* pszNom, CNACommand* pclCommande, CNARecherche* pclRecherche,
                              int bPartieNull, const STItemValueRange& stRange, CNAError* pclErreur);
    int _bGetSQLFromSQL(CNACommand* pclCommande, CNARecherche* pclRecherche, CNARecord* pclRecord,
                        CNAError* pclErreur);
    int _FormatItemNameExp(CNACommand* pclCommande, CTString* pclNom, eOPEXPRESSION eCode, CNAError* pclErreur);
    // A comparison that also takes the rows without a value (bPartieNull) opens on a parenthesis and
    // closes on the column's IS NULL; the close notes which rows without a value the condition takes.
    void _OpenNullPart(CNACommand* pclCommande, CTString* pclNomNull, int bPartieNull, CNAError* pclErreur);
    void _CloseNullPart(CNACommand* pclCommande, const CTString& clNomNull, int bPartieNull);
    void _ReleaseAll();

    eNAOperator m_eOperateur = NAOP_VIDE;
    CNAExpression* m_pclGauche = nullptr;
    CNAExpression* m_pclDroite = nullptr;
    CNAColumn* m_pclColonne = nullptr;
    CNAConvertVariant* m_pclValeur = nullptr;
    uint32_t m_dwFlags = 0;
    CSQLParserInfo* m_pclInfo = nullptr;
    CColumnNullValueExcluded* m_pclNullValues = nullptr;
};
