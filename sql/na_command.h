// The SQL of one command while it is built. The command keeps two texts: the host text, SQL in which
// every value is held apart as a parameter at a character position, and the formatted text, the host
// text with every parameter written in place (as a literal, or as a numbered bind in a back end) and
// the result window as a LIMIT clause. Statements, data accesses, conditions and the host-query
// translation append to the host text; the back end executes the formatted text.
//
// Positions of parameters are character indexes into the wide form of the host text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/sql_parser.h"
#include "sql/na_define.h"
#include "sql/na_parameter.h"
#include "sql/sql_elt.h"
#include "toolkit/interf.h"
#include "toolkit/string_concat_aw.h"
#include "toolkit/tableau.h"
#include "toolkit/tstring.h"

class CAny;
class CNAColumn;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNAError;
class CNARecord;
class CSQLParserInfo;
class CColumnNullValueExcluded;
class INAItemDescription;
enum eNA_ITEMTYPE : int;
enum eNAOperator : int;

// The kind of query a command holds.
enum eNAQUERYTYPE : int {
    NAQUERYTYPE_NONE = 0,
    NAQUERYTYPE_SELECT = 1,
    NAQUERYTYPE_UPDATE = 2,
    NAQUERYTYPE_INSERT = 3,
    NAQUERYTYPE_DELETE = 4,
    NAQUERYTYPE_DELETEALL = 5,
    NAQUERYTYPE_CREATETABLE = 6,
    NAQUERYTYPE_OTHER = 8,
    NAQUERYTYPE_DROPTABLE = 9,
    NAQUERYTYPE_SET = 10,
};

class CNACommand : public CInterf {
public:
    // How bAdd takes the other command's parameters.
    enum eADDMMODE : int32_t {
        ADDMODE_PARTAGE = 0,  // the same parameter objects, moved into this command's text
        ADDMODE_CLONE = 1,    // copies
    };

    // Value classes to be written as literals rather than sent apart: a bit set. 0 asks for
    // execution (each back end decides), -1 for every value as a literal (error reports).
    enum ePARAMTYPECONV : int32_t {
        PARAMTYPECONV_EXECUTION = 0,
        PARAMTYPECONV_ENTIER = 0x1,
        PARAMTYPECONV_REEL = 0x2,
        PARAMTYPECONV_TEXTE = 0x4,
        PARAMTYPECONV_DATE = 0x8,
        PARAMTYPECONV_BINAIRE = 0x10,
        PARAMTYPECONV_BOOLEEN = 0x20,
        PARAMTYPECONV_DECIMAL = 0x40,
        PARAMTYPECONV_TOUT = -1,
    };

    // The growth step of the command's texts, in characters. Most texts of a verb are short: a
    // smaller first block is taken and given back by the allocator's fast lists, and a long text
    // still grows by half its size.
    static constexpr size_t knPasTexte = 256;

    explicit CNACommand(CNAConnectionDescription* pclConnexion);
    ~CNACommand() override;

    // --- Virtual slots, in their order ------------------------------------------------------------

    virtual int bNeedToReplaceStar() { return 1; }
    virtual int bIsEmpty();
    virtual int nGetParameterNbr() { return m_tabParametres.nGetNbElement(); }
    virtual void ResetCommand(int bGardeParametres);
    virtual int bAdd(CNACommand* pclAutre, eADDMMODE eMode);
    virtual int bAddParameter(CNAConvertVariant* pclValeur, eOPEXPRESSION eOperateur, unsigned dwFlags,
                              CNAColumn* pclColonne, const wchar_t* pszNom, wchar_t cEscape,
                              CNAParameter::eNAPARAMETERINOUT eDirection);
    virtual int bAddSelectColumns(CNARecord* pclRecord, int nFlags, CNAError* pclErreur);
    virtual int bAddSelectColumn(CNAColumn* pclColonne, int nFlags, CNAError* pclErreur);
    virtual int _bFormatAndConvertItemInClause(CTString* pclNom, const wchar_t* pszTableEtRubrique,
                                               INAItemDescription* piItem, CNAError* pclErreur);
    virtual eNA_ITEMTYPE eGetFormatExpressionColonne(CNASqlElt::eSQLELT eClause, eNA_ITEMTYPE eType,
                                                     eOPEXPRESSION eOperateur, IExpOpExpression* piNoeud);
    virtual int _bAddParameterFormated(CNAParameter* pclParametre, ePARAMTYPECONV eConv, uint64_t* pnPosition,
                                       CNAError* pclErreur);
    virtual int _bAddParameterFormated(CNAParameter* pclParametre, eNA_ITEMTYPE eTypeBase,
                                       eNA_ITEMTYPE eTypeHote, ePARAMTYPECONV eConv, uint64_t* pnPosition,
                                       CNAError* pclErreur);
    virtual int _bAddParameterFormatedLike(CNAParameter* pclParametre, eNA_ITEMTYPE eTypeBase,
                                           eNA_ITEMTYPE eTypeHote, ePARAMTYPECONV eConv, uint64_t* pnPosition,
                                           CNAError* pclErreur);
    virtual void vAddEscapeLike(eNA_ITEMTYPE /*eType*/) {}
    virtual int vbAddEscapedLikeValue(CNAParameter* pclParametre, CAny* pclValeur, eNA_ITEMTYPE eTypeBase,
                                      eNA_ITEMTYPE eTypeHote, uint64_t* pnPosition, CNAError* pclErreur);
    virtual void vAddEscapeLikeIfNeeded(CNAParameter* pclParametre, const wchar_t* pszLitteral,
                                        uint64_t* pnPosition);
    // The parameter's LIKE escape character (a backslash when it has none), as the server reads it.
    wchar_t _cEscapeLike(CNAParameter* pclParametre) const;
    virtual void _FormatItemNameInWHEREClause(ISQLParserInformation* piInfo, INAItemDescription* piItem,
                                              const wchar_t* pszTable, CTString* pclNom,
                                              CNAParameter* pclParametre, CNAError* pclErreur);
    virtual void _FormatRubriqueAlias(uint64_t* pnPosition, const wchar_t* pszQ, CSQLParserInfo* pclInfo,
                                      IInfoRubrique* piRubrique, CTString* pclOut, int bAvecTable,
                                      CNASqlElt::eSQLELT eElement, CNAError* pclErreur);
    virtual int _vbExpressionToSQL(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne,
                                   const wchar_t* pszQ, IExpOpExpression* piParent, IExpOpExpression* piNoeud,
                                   CNASqlElt::eSQLELT eClause, uint64_t* pnPosition,
                                   CTStringConcatAW* pclTexte, INAItemDescription** ppiItem,
                                   eNA_ITEMTYPE eTypeVoulu, unsigned nIndice, CNAError* pclErreur);
    virtual int _vbFormatExpressionOperatorEntreOperande(IExpOpExpression* /*piNoeud*/,
                                                         uint64_t* /*pnPosition*/, const wchar_t* /*pszQ*/,
                                                         CTStringConcatAW* /*pclTexte*/) {
        return 1;
    }
    virtual int _vbSkipOperande(IExpOpExpression* /*piNoeud*/, unsigned /*nIndice*/) { return 0; }
    virtual void _vConvertirFonction(IExpOpExpression* /*piParent*/, IExpOpExpression* /*piNoeud*/,
                                     unsigned /*nIndice*/, int /*bAvant*/, CTStringConcatAW* /*pclTexte*/) {}
    virtual int _FormatExpressionLiteral(CSQLParserInfo* pclInfo, IExpOpExpression* piParent,
                                         IExpOpExpression* piLitteral, CNASqlElt::eSQLELT eClause,
                                         INAItemDescription* piItem, CNAParameter* pclParametre,
                                         eNA_ITEMTYPE eTypeVoulu, CNAError* pclErreur);
    virtual void _FormatExpressionOperator(IExpOpExpression* piNoeud, CTString* pclNom);
    virtual void _GetMotifVariableDebut(wchar_t* pszMotif, size_t nTaille);
    virtual void _GetMotifVariableFin(wchar_t* pszMotif, size_t nTaille);
    virtual int _bShouldAddParameter(IExpOpExpression* piLitteral);

    // --- Construction and state -------------------------------------------------------------------

    void SetQueryType(eTYPEREQUETE eType);
    static eNAQUERYTYPE eConvertTypeQuery(eTYPEREQUETE eType);
    eNAQUERYTYPE eGetQueryType() const { return m_eQueryType; }
    void SetQueryKind(eNAQUERYTYPE e) { m_eQueryType = e; }
    CColumnNullValueExcluded* pclGetColumnNullValueExcluded() const { return m_pclNullValues; }
    void _SetSQLParserInfo(CSQLParserInfo* pclInfo);
    CSQLParserInfo* pclGetSQLParserInfoNoRef() const { return m_pclParserInfo; }
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnexion; }

    int bGetConditionMode() const { return m_bModeCondition; }
    void SetConditionMode(int b) { m_bModeCondition = b ? 1 : 0; }
    int bGetLiteralsAsParameters() const { return m_bLitterauxEnParametres; }
    void SetLiteralsAsParameters(int b) { m_bLitterauxEnParametres = b ? 1 : 0; }
    int nGetBindDefineMode() const { return m_nModeBindDefine; }
    void SetBindDefineMode(int n) { m_nModeBindDefine = n; }
    int bGetOrderInverted() const { return m_bOrdreInverse; }
    void SetOrderInverted(int b) { m_bOrdreInverse = b ? 1 : 0; }
    // The columns of the result, after the record's own, that give back the place of each row and the
    // values the server wrote itself (one per server-written column of the record, in their order);
    // -1 when the command asks for none. ROWPLACE_NOT_READ: the records have places, which the rows of
    // this command do not give (a DISTINCT of their values).
    static constexpr int32_t ROWPLACE_NOT_READ = -2;
    int32_t nGetRowPlaceColumn() const { return m_nRowPlaceColumn; }
    void SetRowPlaceColumn(int32_t n) { m_nRowPlaceColumn = n; }
    // A delete whose row may be at its place and refused by what the record holds: its one row gives
    // the rows deleted, then whether a row at the place was refused.
    bool bTellsRefusal() const { return m_bTellsRefusal; }
    void SetTellsRefusal(bool b) { m_bTellsRefusal = b; }
    // A condition that names a record's row by the values of a unique key whose items hold them
    // coarser than the database: another row's key may read as the same values. A command given
    // such a condition holds one.
    bool bRowNamedAtItemPrecision() const { return m_bRowNamedAtItemPrecision; }
    void SetRowNamedAtItemPrecision() { m_bRowNamedAtItemPrecision = true; }
    // A modify or a delete that tells its refusal (above): what it refuses is a row named at the
    // item's precision whose key reads as another row's too. Its one row then comes first, before the
    // rows a modify gives back.
    bool bRefusesTwins() const { return m_bRefusesTwins; }
    void SetRefusesTwins() { m_bRefusesTwins = true; }
    int32_t nGetServerValuesColumn() const { return m_nServerValuesColumn; }
    // The record's columns whose values the server gives back from that column on, in that order.
    const std::vector<CNAColumn*>& vGetServerValues() const { return m_vServerValues; }
    void SetServerValuesColumn(int32_t n, std::vector<CNAColumn*> v) {
        m_nServerValuesColumn = n;
        m_vServerValues = std::move(v);
    }
    int64_t llGetLimit() const { return m_llLimit; }
    void SetLimit(int64_t ll) { m_llLimit = ll; }
    int64_t llGetOffset() const { return m_llOffset; }
    void SetOffset(int64_t ll) { m_llOffset = ll; }
    IInfoRubrique* piGetCurrentOutputItem() const { return m_piRubriqueCourante; }

    CNAParameter* pclGetParameterNoRef(int n) const;
    const wchar_t* pszGetOriginalSQL();
    const char* pszGetOriginalSQLA();
    // Length of the host text in wide characters: the unit of parameter positions.
    uint64_t nGetOriginalSQLLength();

    // --- Appending text ---------------------------------------------------------------------------

    int bComplete(const wchar_t* pszTexte, int64_t nLongueur = -1);
    int bComplete(ISQLParserInformation* piInfo, CNAError* pclErreur);
    int bSetInternalQuery(const wchar_t* pszTexte, int64_t nLongueur = -1);
    int bCompleteWithNumber(int n);
    int bAddReturning(const wchar_t* pszColonnes);
    int bAddRecordLock();
    int64_t Insert(uint64_t nPosition, const wchar_t* pszTexte);
    void Replace(uint64_t nPosition, uint64_t nLongueur, const wchar_t* pszTexte);
    void _OffsetParameter(uint64_t nPosition, int64_t nDelta);
    void Tronque(uint64_t nPosition, int nNbParametres);
    int bAddParameter(CNAParameter* pclParametre);

    // --- Output columns ---------------------------------------------------------------------------

    int _bAddColumnInSelect(const wchar_t* pszTexte);
    int bAddSelectAdditionnalColumn(const wchar_t* pszTexte, CNAConvertVariant* pclValeur);
    int bAddSelectAdditionnalColumn(const wchar_t* pszTexte, uint16_t wTypeHote, CNAError* pclErreur);
    int bAddSelectAdditionalColumnInQueryFormat(const wchar_t* pszTexte, CNAConvertVariant* pclValeur);
    void AddDefine(CNAColumn* pclColonne);
    // A define of another command (counted): defines do not change once made.
    void AddDefine(CNADefine* pclDefine);
    void AddDefine(const wchar_t* pszNom, CNAConvertVariant* pclValeur);
    int nGetDefineNbr() const { return m_tabDefines.nGetNbElement(); }
    CNADefine* pclGetDefineNoRef(int n) const;
    int nGetBindNbr() const { return m_tabBinds.nGetNbElement(); }
    CNABind* pclGetBindNoRef(int n) const;

    // --- Formatted text ---------------------------------------------------------------------------

    const wchar_t* pszGetFormatedSQL(ePARAMTYPECONV eConv, CNAError* pclErreur);
    const wchar_t* pszGetFormatedSQLW(ePARAMTYPECONV eConv, CNAError* pclErreur);
    const char* pszGetFormatedSQLA(ePARAMTYPECONV eConv, CNAError* pclErreur);
    CTStringConcatAW* pclGetFormatedSQL(ePARAMTYPECONV eConv, CNAError* pclErreur);
    void ResetFormatedSQL() {
        m_clFormate.Vide();
        m_bValeurSeule = false;
    }
    // For a command sent again and again with only its parameters' values changed (a seek's kept
    // SELECT, an add's kept INSERT): its formatted text is kept with the places of the values, so
    // that new values write only their literals again (see ResetFormatedValue).
    void KeepValuePlace() { m_bGardePlaceValeur = true; }
    // The command is no longer sent that way: no place kept from now on.
    void ForgetValuePlace();
    // The formatted text for the parameters' new values: the same text the execution's build
    // would write, with the kept text around the new literals when nothing else changed since it
    // was built; else let go, to be built anew.
    void ResetFormatedValue();
    // The code page the formatted text is sent in, as the connection gave it when the command was made.
    int nGetFormatedCodePage() const { return m_clFormate.m_nCodePageSortie; }
    // The formatted text let go with the binds its writing numbered, for it to be written again from
    // the parameters' values as they are now.
    void ResetFormatedSQLAndBinds();
    void _CompleteFormatedSQL(const wchar_t* pszTexte, int64_t nLongueur = -1);
    int _bBuildFormatedSQL(ePARAMTYPECONV eConv, CNAError* pclErreur);
    void _RemplaceTopParLimit();
    const wchar_t* pszGetCommandDump();

    // --- Parameters -------------------------------------------------------------------------------

    // Parameters of an earlier command, each held by the list alone, that bAddParameter of a value
    // takes again instead of making a parameter and a variant; the command releases what is left.
    void SetSpareParameters(std::vector<CNAParameter*>* ptabSpares);
    // This command's parameters, counted, for a later command's SetSpareParameters.
    void KeepParameters(std::vector<CNAParameter*>* ptabOut) const;
    int bAddParameter(const CAny* pclValeur, eOPEXPRESSION eOperateur, unsigned dwFlags,
                      CNAColumn* pclColonne, wchar_t cEscape, CNAParameter::eNAPARAMETERINOUT eDirection,
                      CNAError* pclErreur);
    // The same with a value the caller no longer needs: a spare parameter may take it over instead
    // of copying it, leaving pclValeur holding some other value.
    int bAddParameterGivenUp(CAny* pclValeur, eOPEXPRESSION eOperateur, unsigned dwFlags,
                             CNAColumn* pclColonne, wchar_t cEscape,
                             CNAParameter::eNAPARAMETERINOUT eDirection, CNAError* pclErreur);
    // The n-th parameter takes another value of the same column where it stands in the text, the
    // value given up as to bAddParameterGivenUp: for a command whose text stays and whose values
    // change. Only a parameter that bParameterRemakeable answers for can; 0 when the value is
    // refused (the other parameters keep what they held).
    bool bParameterRemakeable(int n) const;
    int bRemakeParameter(int n, CNAColumn* pclColonne, CAny* pclValeur, CNAError* pclErreur);
    // bRemakeParameter with the column's current value, read where the parameter holds its value
    // (see CNAColumn::pclRereadCurrentInto): that value, or nullptr when it must be read and given as
    // bRemakeParameter takes it. bRemakeableKnown: bParameterRemakeable(n) has answered yes, and
    // nothing since could have taken a hold of the parameter or of its value, nor moved it to another
    // connection (the kept INSERT asks every parameter before it writes any).
    const CAny* pclRereadParameter(int n, CNAColumn* pclColonne, bool bRemakeableKnown = false);
    int bAddParameterReturn(CNAConvertVariant* pclValeur);
    CNAConvertVariant* _vpclGetNewVariant(CNAColumn* pclColonne, const CAny* pclValeur, CNAError* pclErreur);
    CNAConvertVariant* _vpclAllocVariant(CNAError* pclErreur);
    CNAParameter* pclGetParameterByNameNoRef(const wchar_t* pszNom) const;
    int nGetUserParamIndice(CNAParameter* pclParametre) const;
    unsigned _nAddBind(CNAParameter* pclParametre);
    int bUpdateParametersValues(CNAError* pclErreur);
    int _bUpdateParameterValue(INAQueryParametersValue* piValeurs, CNAParameter* pclParametre,
                               CNAError* pclErreur);
    int _bUpdateParameterValue(CNAParameter* pclParametre, CNAError* pclErreur);
    static int VGType2eParamType(int nTypeHote);
    static int _bNeedParameterConversionToString(CNAConvertVariant* pclValeur, ePARAMTYPECONV eConv);
    static int _bNeedParameterConversionToString(CNAParameter* pclParametre, ePARAMTYPECONV eConv);
    static int bEscapeLIKEParamAsKQParam(CXYString<wchar_t>* pclOut, const wchar_t* pszValeur,
                                         wchar_t cEscape, CNAError* pclErreur);
    static int bEscapeLIKEParamAsKQParam(CXYString<char>* pclOut, const char* pszValeur, char cEscape,
                                         CNAError* pclErreur);

    // --- Null-value record ------------------------------------------------------------------------

    int bColumnValuesNullSelected(CNAColumn* pclColonne);
    int bCopyColumnValuesNullSelected(CColumnNullValueExcluded* pclSource, CNAError* pclErreur);
    int bCombineColumnValuesNullSelected(eNAOperator eOperateur, CColumnNullValueExcluded* pclSource,
                                         CNAError* pclErreur);

    // --- Clauses of a host query ------------------------------------------------------------------

    int _bGetClausePos(int64_t* pnDebut, int64_t* pnFin, CSQLParserInfo* pclInfo,
                       CNASqlElt::eSQLELT eElement);
    int64_t _nGetClauseStart(CSQLParserInfo* pclInfo, CNASqlElt::eSQLELT eElement);
    int64_t _nGetClauseStop(CSQLParserInfo* pclInfo, CNASqlElt::eSQLELT eElement);
    int bFormatEndOfQuery();
    int bFormatORDERBY(int bTexteRubrique, int bGardeSens, CNAError* pclErreur);

    // --- Host query translation -------------------------------------------------------------------

    int bFormatCondition(CSQLParserInfo* pclInfo, CNACommand* pclCondition, int bGardeOrderBy, int nMode,
                         CNAError* pclErreur);
    int bFormatConditionReq(CSQLParserInfo* pclInfo, CNACommand* pclCondition, int nMode, const wchar_t* pszQ,
                            uint64_t nLongueur, int bModeCondition, int bGardeOrderBy, uint64_t* pnPosition,
                            CNAError* pclErreur);
    int bAddTreeExpression(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne, const wchar_t* pszQ,
                           IExpOpExpression* piParent, IExpOpExpression* piExpression,
                           CNASqlElt::eSQLELT eElement, uint64_t* pnPosition, CNACommand* pclCondition,
                           CNAError* pclErreur);
    int bAddFilterExpression(CSQLParserInfo* pclInfo, CNAError* pclErreur);
    int bFormatSubExpression(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piParent,
                             IExpOpExpression* piExpression, CNASqlElt::eSQLELT eElement,
                             CNAError* pclErreur);
    int bFormatExpressionColonneCalculee(CSQLParserInfo* pclInfo, const wchar_t* pszNom,
                                         CNASqlElt::eSQLELT eElement, CNAError* pclErreur);
    int bFormatExpressionColonneCalculee(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique,
                                         CNASqlElt::eSQLELT eElement, CNAError* pclErreur);
    int bFormatExpressionColonneCalculee(CSQLParserInfo* pclInfo, const wchar_t* pszNom,
                                         CNASqlElt::eSQLELT eElement, CTString* pclOut, uint64_t nDecalage,
                                         CNAError* pclErreur);
    static int s_bFormatExpressionColonneCalculee(CTString* pclOut, CSQLParserInfo* pclInfo,
                                                  const wchar_t* pszNom, CNASqlElt::eSQLELT eElement,
                                                  CNAError* pclErreur,
                                                  CNAConnectionDescription* pclConnexion);
    int _bAddClause(CTabValParser* pclTable, const wchar_t* pszQ, ISQLParserInformation* piInfo,
                    int bModeWhere, CNAError* pclErreur);
    int _bFormatSELECTList(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                           CNAError* pclErreur);
    int _bFormatAlias(uint64_t* pnPosition, const wchar_t* pszQ, CNAError* pclErreur);
    int _bAddFromClause(CNASqlElt* pclElement, uint64_t* pnPosition, const wchar_t* pszQ,
                        CSQLParserInfo* pclInfo, CNAError* pclErreur);
    int _bAddJoinClause(CNASqlElt* pclElement, uint64_t* pnPosition, const wchar_t* pszQ,
                        CSQLParserInfo* pclInfo, CNAError* pclErreur);
    int _bFormatGROUPBY(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                        CNAError* pclErreur);
    int _bFormatORDERBY(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                        int bFormatRubriques, int bGardeSens, int bTexteRubrique, int* pbUnique,
                        CNAError* pclErreur);
    int _bAddItemInORDERBY(CSQLParserInfo* pclInfo, IInfoRubrique* piRubrique, int nIndice,
                           const wchar_t* pszQ, int64_t nDebut, int64_t nFin, int bTexteRubrique,
                           int* pbUnique, CNAError* pclErreur);
    int _bFormatINSERTUPDATEList(CSQLParserInfo* pclInfo, uint64_t* pnPosition, const wchar_t* pszQ,
                                 CNAError* pclErreur);
    IInfoRubrique* _piGetInfoRubriqueFromAlias(ISQLParserInformation* piInfo, const wchar_t* pszTable,
                                               const wchar_t* pszNom);
    void _FormatItemNameInWHEREClause(ISQLParserInformation* piInfo, const wchar_t* pszTable,
                                      CTString* pclNom, CNAParameter* pclParametre, CNAError* pclErreur);
    void _GetOriginalTableNameAndItemName(CSQLParserInfo* pclInfo, CTString* pclTable, CTString* pclRubrique);
    int _GetFormatedOriginalTableNameAndItemName(CSQLParserInfo* pclInfo, CTString* pclTable,
                                                 CTString* pclRubrique, CNAError* pclErreur);
    int _FormatTableAndItemName(CTString* pclOut, const wchar_t* pszTable, const wchar_t* pszRubrique,
                                CNAError* pclErreur);
    int _bDoExpressionSousRequete(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piNoeud,
                                  uint64_t* pnPosition, CNAError* pclErreur);

    // --- Expression translation -------------------------------------------------------------------

    int _bRefuseJointureExterne(IExpOpExpression* piNoeud, CNAError* pclErreur);
    // Writes every column node of the tree under piNoeud with its database name (as the translator
    // writes it), copying Q between them: operators, functions and literals stay as the query
    // wrote them. The caller copies what follows the tree.
    int _bExpressionColonneToSQL(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne, const wchar_t* pszQ,
                                 IExpOpExpression* piParent, IExpOpExpression* piNoeud,
                                 CNASqlElt::eSQLELT eClause, uint64_t* pnPosition, CTStringConcatAW* pclTexte,
                                 CNAError* pclErreur);
    // Whether the column under a node (the node itself, else the first column of its operands,
    // depth first) ignores case for every language: 0 without a column or an item known to the parse.
    int _bCaseInsensitive(CSQLParserInfo* pclInfo, IExpOpExpression* piNoeud);
    int _bDoExpressionColonne(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piNoeud,
                              uint64_t* pnPosition, CTStringConcatAW* pclTexte, CNAError* pclErreur);
    int _bDoExpressionColonne(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne, const wchar_t* pszQ,
                              IExpOpExpression* piParent, IExpOpExpression* piNoeud,
                              CNASqlElt::eSQLELT eClause, uint64_t* pnPosition, CTStringConcatAW* pclTexte,
                              INAItemDescription** ppiItem, CNAError* pclErreur);
    int _bDoExpressionLiteral(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piParent,
                              IExpOpExpression* piLitteral, CNASqlElt::eSQLELT eClause,
                              INAItemDescription* piItem, uint64_t* pnPosition, CTStringConcatAW* pclTexte,
                              eNA_ITEMTYPE eTypeVoulu, CNAError* pclErreur);
    int _bDoExpressionOperator(const wchar_t* pszQ, IExpOpExpression* piNoeud, uint64_t* pnPosition,
                               CTStringConcatAW* pclTexte);
    int _bDoExpressionArgument(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piParent,
                               IExpOpExpression* piNoeud, CNASqlElt::eSQLELT eClause, uint64_t* pnPosition,
                               CTStringConcatAW* pclTexte, int bAvant, unsigned nIndice, CNAError* pclErreur);
    int _FormatExpressionArgument(CSQLParserInfo* pclInfo, const wchar_t* pszQ, IExpOpExpression* piParent,
                                  CTStringConcatAW* pclTexte, int bAvant, unsigned nIndice,
                                  CNAError* pclErreur);
    int _bExpressionDateEmpty(CTStringConcatAW* pclTexte, uint64_t* pnPosition,
                              IExpOpExpression* piComparaison, const wchar_t* pszQ, int64_t nLongueurCoupe,
                              INAItemDescription* piItem);
    eNA_ITEMTYPE _eTypeParameter(CNASqlElt::eSQLELT eClause, IExpOpExpression* piFonction, unsigned nIndice,
                                 eNA_ITEMTYPE eType, INAItemDescription** ppiItem, IExpOpExpression* piAutre);
    void _TypeRetour(CNASqlElt::eSQLELT eClause, IExpOpExpression* piNoeud, INAItemDescription** ppiItem);
    static int _bLastOperande(IExpOpExpression* piNoeud, unsigned nIndice);
    int _bFormatExpressionItemName(CSQLParserInfo* pclInfo, CSQLParserInfo* pclInfoInterne,
                                   IExpOpExpression* piParent, IExpOpExpression* piNoeud,
                                   CNASqlElt::eSQLELT eClause, CTString* pclOut, INAItemDescription** ppiItem,
                                   uint64_t nDecalage, CNAError* pclErreur);
    // The name of an item in a clause, converted as the clause's operator needs; given the record's
    // column, first within the conversion its item reads the column through (sqlval::ConvertedColumnName).
    int FormatExpressionItemName(CTString* pclOut, CNASqlElt::eSQLELT eClause, eOPEXPRESSION eOperateur,
                                 IExpOpExpression* piNoeud, INAItemDescription* piItem,
                                 const wchar_t* pszTable, const wchar_t* pszRubrique, CNAError* pclErreur,
                                 const CNAColumn* pclColonne = nullptr);
    int _FormatExpressionItemName(CTString* pclOut, CNASqlElt::eSQLELT eClause, IExpOpExpression* piNoeud,
                                  INAItemDescription* piItem, const wchar_t* pszTable,
                                  const wchar_t* pszRubrique, CNAError* pclErreur);
    int FormatExpressionLiteral(CNASqlElt::eSQLELT eClause, eOPEXPRESSION eOperateur,
                                IExpOpExpression* piParent, INAItemDescription* piItem,
                                eNA_ITEMTYPE eTypeVoulu, CNAConvertVariant* pclValeur, CNAError* pclErreur);

    // --- Static text scanners ---------------------------------------------------------------------

    static bool s_bEspace(wchar_t c);
    static bool s_bSeparateur(wchar_t c);
    static int64_t s_nGetPosSuiteRequete(const wchar_t* pszTexte, const wchar_t* pszMot);
    static bool s_bSuiteRequeteCommencePar(const wchar_t* pszTexte, const wchar_t* pszMot);
    static bool s_bSuiteRequeteCommenceParMot(const wchar_t* pszTexte, const wchar_t* pszMot);
    static bool s_bRequeteTerminePar(const wchar_t* pszTexte, const wchar_t* pszMot);
    static bool s_bIsQuerySet(const wchar_t* pszTexte);
    static bool s_bGetItemNameAndPos(CTString* pclNom, int64_t* pnDebut, int64_t* pnFin,
                                     const wchar_t* pszTexte, int64_t nDepuis);
    static int64_t s_nGetClauseStart(CNAConnectionDescription* pclConnexion, const wchar_t* pszTexte,
                                     const wchar_t* pszMot, int64_t nDepuis);
    static bool s_bQueryResultsetLimited(CNAConnectionDescription* pclConnexion, const wchar_t* pszTexte);

protected:
    // Appends to the host text and, in condition mode with a formatted text begun, to that one too.
    int _bAjouteTexte(const wchar_t* pszTexte, int64_t nLongueur);
    // Whether a build puts a space between the formatted text so far and the host text from k on.
    bool _bSpaceBetween(const wchar_t* pszHote, uint64_t k);
    void _AddSpaceBetween(const wchar_t* pszHote, uint64_t k);
    CNAParameter* _pclAllocParameter(CNAConvertVariant* pclValeur, uint64_t nPosition, uint32_t dwFlags,
                                     const wchar_t* pszNom);
    // Connection services, answering what a connection without them would.
    int _bFormatItemName(const wchar_t* pszNom, CTString* pclOut, CNAError* pclErreur);
    int _bFormatTableName(const wchar_t* pszNom, CTString* pclOut, CNAError* pclErreur);
    int _bConvertValueToString(CTStringConcatAW* pclOut, const CAny* pclValeur, eNA_ITEMTYPE eTypeBase,
                               eNA_ITEMTYPE eTypeHote, CNAError* pclErreur);
    bool _bEscapeStringForm() const;
    int _nGetCodePageTexte() const;
    int _nGetCodePageSortie() const;
    void _GetIdentifierQuotes(CTString* pclOuvrant, CTString* pclFermant);

    CNAConnectionDescription* m_pclConnexion;
    int32_t m_bModeCondition = 0;
    eNAQUERYTYPE m_eQueryType = NAQUERYTYPE_NONE;
    int32_t m_nReserve = 0;
    CSQLParserInfo* m_pclParserInfo = nullptr;
    CTStringConcatAW m_clHote;
    CNARefArray<CNAParameter> m_tabParametres{50};
    int32_t m_bLitterauxEnParametres = 1;
    int32_t m_nDialecte = 0;
    CTStringConcatAW m_clSelectAdditionnel;
    int32_t m_bOrdreInverse = 0;
    int32_t m_nRowPlaceColumn = -1;
    bool m_bTellsRefusal = false;
    bool m_bRowNamedAtItemPrecision = false;
    bool m_bRefusesTwins = false;
    int32_t m_nServerValuesColumn = -1;
    std::vector<CNAColumn*> m_vServerValues;
    int32_t m_nModeBindDefine = 3;
    CNARefArray<CNADefine> m_tabDefines{50};
    CNARefArray<CNABind> m_tabBinds{50};
    int64_t m_llLimit = -1;
    int64_t m_llOffset = -1;
    CTStringConcatAW m_clFormate;
    // Where the parameters' values stand in the formatted text (see KeepValuePlace).
    struct STPlaceValeur;
    struct STBorneValeur;
    std::unique_ptr<STPlaceValeur> m_pstPlace;
    bool m_bGardePlaceValeur = false;
    // The formatted text stands for the parameters' values before ResetFormatedValue: the next
    // request writes them again around the kept places.
    bool m_bValeurSeule = false;
    void _KeepPlaceValeur(ePARAMTYPECONV eConv, const std::vector<STBorneValeur>& tabBornes, int64_t llLimit,
                          int64_t llOffset);
    // 1 written, 0 the value failed (the error given, nothing left), -1 to be built anew.
    int _nRewriteValue(ePARAMTYPECONV eConv, CNAError* pclErreur);
    // The buffer each parameter's literal is written into, kept across the parameters (made again
    // when the output code page changes).
    std::unique_ptr<CTStringConcatAW> m_pclLitteral;
    // See SetSpareParameters: the next to take is the first.
    std::vector<CNAParameter*> m_tabRechange;
    size_t m_nRechangePris = 0;
    // Whether a parameter is held by nothing else and over this connection, so that it may take
    // another value of its column in place.
    bool _bRemakeable(CNAParameter* pclParametre) const;
    // The parameter's variant takes the value of the column (pclCedee as for _pclTakeSpare): 0 when
    // the value is refused.
    int _bRemake(CNAParameter* pclParametre, CNAColumn* pclColonne, const CAny* pclValeur, CAny* pclCedee,
                 CNAError* pclErreur);
    // A spare parameter made again for a value of a column, or null when none can be taken.
    // pclCedee: pclValeur itself when the caller gives it up, else null.
    CNAParameter* _pclTakeSpare(CNAColumn* pclColonne, const CAny* pclValeur, CAny* pclCedee, bool* pbFailed,
                                CNAError* pclErreur);
    int _bAddParameterValue(const CAny* pclValeur, CAny* pclCedee, eOPEXPRESSION eOperateur, unsigned dwFlags,
                            CNAColumn* pclColonne, wchar_t cEscape,
                            CNAParameter::eNAPARAMETERINOUT eDirection, CNAError* pclErreur);
    int m_nLitteralSortie = 0;
    CTStringConcatAW m_clDump;
    IInfoRubrique* m_piRubriqueCourante = nullptr;
    CColumnNullValueExcluded* m_pclNullValues = nullptr;
    // Copy position before the first operand of the comparison being translated (empty-date rewrite).
    uint64_t m_nPositionAvantOperande = 0;
};
