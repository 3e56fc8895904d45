// The runtime's parse results of its SQL queries, as its SQL engine hands them to a driver
// (interfaces/sql_parser.h). The stand-in has no SQL parser: a scenario or a test builds the tree of
// a query by code over the query's text, locating each element in the text (stPosition) so that
// every position the driver reads is a real index into that text.
//
// Counting: every object starts with one reference held by its creator; the parse result owns its
// items, tables, entries and expressions with one reference each and drops them when it goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/sql_parser.h"

namespace tavrin {

// A value as the runtime hands one over: 0 none, 8 a 32-bit integer, 9 a 64-bit integer, 12 a
// double, 110 a wide text.
struct STValeurSQL {
    // Tag that selects the field in use: n for 8 and 9, d for 12, s for 110. The other fields are
    // ignored when the value is written.
    uint16_t wType = 0;
    int64_t n = 0;
    double d = 0;
    std::wstring s;

    // The factories fill the fields by position, so reordering the members above would silently
    // break them.
    static STValeurSQL Texte(const std::wstring& s) { return {110, 0, 0, s}; }
    static STValeurSQL Entier(int32_t n) { return {8, n, 0, {}}; }
    static STValeurSQL Entier64(int64_t n) { return {9, n, 0, {}}; }
    static STValeurSQL Reel(double d) { return {12, 0, d, {}}; }
    // Writes the value into an area that the receiver takes over; false for no value.
    bool bEcrit(uint16_t* pwType, unsigned char* pbyZone) const;
};

// Declared ahead because the two types refer to each other: a query owns expressions, and an
// expression may own a sub-query.
class CRequeteSQL;

// The SQL-engine module of this runtime as it presents itself to a plug-in: its module id, and the
// oldest module version of plug-in it still works with.
struct STModuleSQL {
    // Written to the plug-in by CRequeteSQL::bDLLCompatible when it accepts the version.
    uint32_t nIdModule = 37;
    // Lowest version accepted, itself included.
    int32_t nVersionMinimum = 30;
};
// Returns a copy; changing it has no effect until it is passed to SetModuleSQL.
STModuleSQL stGetModuleSQL();
// Installs another module (an older or newer engine); ResetModuleSQL puts the shipped one back.
void SetModuleSQL(const STModuleSQL& st);
void ResetModuleSQL();

// One node type serves operators, columns and literals alike; attributes that do not apply keep
// their defaults. Nodes are made with new, filled through the chained builders and handed to an
// owner, which takes over the initial reference. As the destructor is private, they end through
// Release.
class CExpressionSQL final : public IExpOpExpression {
public:
    CExpressionSQL(int32_t nOperateur, STPositionSQL stPosition);

    // Builders (each answers this node). Operands are taken over with the reference the caller holds.
    CExpressionSQL* Operande(CExpressionSQL* pcl);
    // An empty table name stands for an unqualified column; the filter list then shows the bare
    // item name.
    CExpressionSQL* Colonne(const std::wstring& sTable, const std::wstring& sNom);
    // Until this is called the node has no value, and bGetValeur answers 0.
    CExpressionSQL* Valeur(const STValeurSQL& st);
    CExpressionSQL* PositionTexte(STPositionSQL st);
    CExpressionSQL* TypeValeur(int32_t n);
    CExpressionSQL* Escape(wchar_t c);
    CExpressionSQL* JointureExterne();
    CExpressionSQL* NbParDefaut(int32_t n);
    // Takes over the caller's reference on the query and releases a sub-query set before.
    CExpressionSQL* SousRequete(CRequeteSQL* pcl);

    void AddRef() override;
    void Release() override;
    // The operator is stored as a plain integer and converted here without a check, so the builder
    // must pass a value the driver knows.
    eOPEXPRESSION eGetOperateur() override { return static_cast<eOPEXPRESSION>(m_nOperateur); }
    IExpOpExpression* piGetOperande1() override;
    IExpOpExpression* piGetOperande2() override;
    // The EmptySlot methods do nothing; they fill places of the interface so that it can be
    // instantiated. The number is the place counted from 0: AddRef, Release, the operator and the
    // two operands take 0 to 4, so the first filler is 5.
    void EmptySlot5() override {}
    void EmptySlot6() override {}
    void EmptySlot7() override {}
    void EmptySlot8() override {}
    void EmptySlot9() override {}
    void EmptySlot10() override {}
    // Points into the node's own string: empty rather than null for a node without a column, and
    // valid while the node lives and Colonne is not called again.
    const wchar_t* pszGetNomRubrique() override { return m_sNom.c_str(); }
    // A text value is written as a fresh copy at each call, which the receiver has to give back
    // each time.
    int bGetValeur(uint16_t* pwType, unsigned char* pbyZone) override { return m_stValeur.bEcrit(pwType, pbyZone); }
    void EmptySlot13() override {}
    void EmptySlot14() override {}
    void EmptySlot15() override {}
    void EmptySlot16() override {}
    void EmptySlot17() override {}
    void EmptySlot18() override {}
    void EmptySlot19() override {}
    void EmptySlot20() override {}
    void EmptySlot21() override {}
    void EmptySlot22() override {}
    void EmptySlot23() override {}
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPosition, m_stPosition);
    const wchar_t* pszGetNomTable() override { return m_sTable.c_str(); }
    void EmptySlot26() override {}
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPositionTexte, m_stPositionTexte);
    int bJointureExterne() override { return m_bJointureExterne; }
    void EmptySlot29() override {}
    void EmptySlot30() override {}
    void EmptySlot31() override {}
    void EmptySlot32() override {}
    void EmptySlot33() override {}
    int32_t nGetTypeValeur() override { return m_nTypeValeur; }
    wchar_t cGetEscape() override { return m_cEscape; }
    void EmptySlot36() override {}
    // Start with a cursor of 0 and release the operands received. Sub-queries are not listed among
    // them; piGetSousRequete gives those.
    IExpOpExpression* piGetOperandeSuivant(intptr_t* pnCurseur) override;
    void EmptySlot38() override {}
    void EmptySlot39() override {}
    void EmptySlot40() override {}
    void EmptySlot41() override {}
    void EmptySlot42() override {}
    void EmptySlot43() override {}
    void EmptySlot44() override {}
    int32_t nGetNbParDefaut() override { return m_nNbParDefaut; }
    void EmptySlot46() override {}
    void EmptySlot47() override {}
    void EmptySlot48() override {}
    void EmptySlot49() override {}
    // Returned with an added reference, or null when the node has no sub-query.
    ISQLParserInformation* piGetSousRequete() override;

    // Reads the count without changing it, which allows a check that a driver gave back what it
    // took.
    int32_t nGetNbReferences() const { return m_nReferences; }

private:
    // Private so that a node cannot live on the stack or be deleted past its count.
    ~CExpressionSQL();

    // Starts at 1, the creator's reference, which Operande, Where and the other owners take over
    // without counting up.
    std::atomic<int32_t> m_nReferences{1};
    int32_t m_nOperateur;
    STPositionSQL m_stPosition;
    // Starts at {0, 0}, not at the {-1, -1} that marks a piece not found in the text.
    STPositionSQL m_stPositionTexte{0, 0};
    // Holds one reference per entry and no null, as Operande skips null operands.
    std::vector<CExpressionSQL*> m_tabOperandes;
    std::wstring m_sTable;
    std::wstring m_sNom;
    STValeurSQL m_stValeur;
    int32_t m_nTypeValeur = 0;
    wchar_t m_cEscape = 0;
    int m_bJointureExterne = 0;
    int32_t m_nNbParDefaut = 0;
    // Owned; released by the destructor or when SousRequete replaces it.
    CRequeteSQL* m_pclSousRequete = nullptr;
};

// An output item of the select list, either a plain column or a computed expression. Rubrique and
// RubriqueCalculee fill the common part; the fields are public so that the builder's caller can
// set the rest on the returned pointer.
class CRubriqueSQL final : public IInfoRubrique {
public:
    // The counter belongs to the interface, so it is set in the body to the creator's one
    // reference.
    CRubriqueSQL() { m_nNbReferences = 1; }
    void EmptySlot0() override {}
    void EmptySlot1() override {}
    void Release() override;
    const wchar_t* pszGetAliasTable() override { return m_sAliasTable.c_str(); }
    const wchar_t* pszGetNom() override { return m_sNom.c_str(); }
    const wchar_t* pszGetNomOrigine() override { return m_sNomOrigine.c_str(); }
    int32_t nGetTaille() override { return m_nTaille; }
    int32_t nGetTypeKQ() override { return m_nTypeKQ; }
    // The logical table name and the one from pszGetNomTable come from the same field, so they
    // cannot differ.
    const wchar_t* pszGetNomTableLogique() override { return m_sTable.c_str(); }
    const wchar_t* pszGetTexte() override { return m_sTexte.c_str(); }
    // 0 for a plain column; piGetItemDescription relies on this to tell a column from a computed
    // item.
    int32_t nGetExpression() override { return m_nExpression; }
    void EmptySlot11() override {}
    void EmptySlot12() override {}
    void EmptySlot13() override {}
    void EmptySlot14() override {}
    void EmptySlot15() override {}
    void EmptySlot16() override {}
    void EmptySlot17() override {}
    void EmptySlot18() override {}
    void EmptySlot19() override {}
    IExpOpExpression* piGetExpression() override;
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPosition, m_stPosition);
    const wchar_t* pszGetNomTable() override { return m_sTable.c_str(); }
    int bASource() override { return m_bASource; }

    std::wstring m_sAliasTable;
    std::wstring m_sNom;
    // Name used to look up the description, independent of the output name in m_sNom.
    std::wstring m_sNomOrigine;
    // The size and the type below are not set by the query's builders; they stay 0 unless the
    // caller fills them.
    int32_t m_nTaille = 0;
    int32_t m_nTypeKQ = 0;
    std::wstring m_sTexte;
    // Keep this in step with m_pclExpression: RubriqueCalculee sets both from its arguments and
    // does not check that they agree.
    int32_t m_nExpression = 0;
    CExpressionSQL* m_pclExpression = nullptr;  // owned
    // Stays {-1, -1} when the item is built without a text to locate.
    STPositionSQL m_stPosition{-1, -1};
    std::wstring m_sTable;
    // 1 for a column; RubriqueCalculee sets it to 0.
    int m_bASource = 1;

private:
    ~CRubriqueSQL();
};

// A table of the FROM clause with its alias. It is counted, but the query's cursor lends it
// without adding a reference, so a driver that wants to keep it longer than the query must call
// AddRef itself.
class CFromSQL final : public IInfoFrom {
public:
    void AddRef() override { ++m_nReferences; }
    void Release() override;
    const wchar_t* pszGetNomTable() override { return m_sTable.c_str(); }
    const wchar_t* pszGetAlias() override { return m_sAlias.c_str(); }
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPosition, m_stPosition);
    void EmptySlot5() override {}
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPositionAlias, m_stPositionAlias);

    // The first reference passes to the query in CRequeteSQL::From.
    std::atomic<int32_t> m_nReferences{1};
    // Also the key under which the query looks up descriptions; the alias plays no part there.
    std::wstring m_sTable;
    std::wstring m_sAlias;
    STPositionSQL m_stPosition{-1, -1};
    // {0, 0} means the table has no alias; an alias that was given but not found in the text gives
    // {-1, -1} instead.
    STPositionSQL m_stPositionAlias{0, 0};
};

// A sort entry: the index of an output item, a direction and the place in the text. The query owns
// it and lends it through piGetOrderBySuivant.
class COrderBySQL final : public IInfoOrderBy {
public:
    COrderBySQL() { m_nNbReferences = 1; }
    void EmptySlot0() override {}
    void EmptySlot1() override {}
    void Release() override;
    eSENSTRI eGetSensTri() override { return m_eSens; }
    int32_t nGetIndiceRubrique() override { return m_nIndice; }
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPosition, m_stPosition);

    eSENSTRI m_eSens = SENSTRI_ASCENDANT;
    // -1 until CRequeteSQL::OrderBy stores the caller's index, which it does not check against the
    // select list.
    int32_t m_nIndice = -1;
    STPositionSQL m_stPosition{-1, -1};
};

// A GROUP BY entry. It has no count: the query deletes it in its destructor, so a pointer from
// piGetGroupeSuivant must not be kept beyond the query.
class CGroupeSQL final : public IInfoGroupe {
public:
    const wchar_t* vpszGetAlias() override { return m_sAlias.c_str(); }
    // Decided by the alias, not by the table name: an entry with a table but no alias answers 0.
    int bIsAvecTable() override { return m_sAlias.empty() ? 0 : 1; }
    const wchar_t* pszGetNomTable() override { return m_sTable.c_str(); }
    const wchar_t* pszGetNomRubrique() override { return m_sNom.c_str(); }
    PGN_STRUCT_GETTER_RETURNS(STPositionSQL, stGetPosition, m_stPosition);
    // Shares its field with pszGetNomTable, so both give the same name.
    const wchar_t* pszGetNomFichier() override { return m_sTable.c_str(); }
    // Answers the item as it was given for the text search, not m_sAlias.
    const wchar_t* pszGetNomRubriqueAlias() override { return m_sTexte.c_str(); }

    std::wstring m_sAlias;
    std::wstring m_sTable;
    std::wstring m_sNom;
    std::wstring m_sTexte;
    STPositionSQL m_stPosition{-1, -1};
};

// A column and the value it receives, for INSERT and UPDATE alike. The query owns it and deletes
// it through this concrete type; the driver gets it as one interface or the other according to the
// query's type.
class CAffectationSQL final : public IInfoInsert, public IInfoUpdate {
public:
    // One answer for both interfaces: the assignment's value and its target column (referenced).
    IExpOpExpression* piGetValeur() override;
    // The caller receives a reference of its own and must release it, as for the value.
    IExpOpExpression* piGetColonne() override;

    CExpressionSQL* m_pclColonne = nullptr;  // owned
    CExpressionSQL* m_pclValeur = nullptr;   // owned, may be null
    ~CAffectationSQL();
};

// A view on a query's joins, created afresh by piGetJointures. It copies nothing: count and
// entries are read from the query, which it keeps alive. It has a single holder, whose Release
// destroys it.
class CJointuresSQL final : public IInfoJointures {
public:
    explicit CJointuresSQL(CRequeteSQL* pclRequete);
    void EmptySlot0() override {}
    void Release() override;
    int32_t nGetNbJointure() override;
    IExpOpExpression* piGetJointure(int32_t nIndice) override;

private:
    // Counted reference, taken in the constructor and given back in Release.
    CRequeteSQL* m_pclRequete;
};

// The values bound to a query's parameters, found by name. Fill it with Valeur before passing it
// on; the driver then reads types, values and directions and shares the object through AddRef and
// Release.
class CValeursParametresSQL final : public INAQueryParametersValue {
public:
    // Leaving out the direction registers 1, which keeps a known parameter apart from an unknown
    // one, whose direction reads 0.
    void Valeur(const std::wstring& sNom, const STValeurSQL& st, int32_t nDirection = 1);
    void SetPrepare(int b) { m_bPrepare = b; }

    void EmptySlot0() override {}
    void EmptySlot1() override {}
    // Answers 1 with type 0 for a parameter registered without a value and 0 for an unknown name.
    int bGetValeur(const wchar_t* pszNom, uint16_t* pwType, unsigned char* pbyZone) override;
    int32_t nGetDirection(const wchar_t* pszNom) override;
    void EmptySlot4() override {}
    void AddRef() override { ++m_nReferences; }
    void Release() override;
    void EmptySlot7() override {}
    int bQPrepareRequeteCalled() override { return m_bPrepare; }

    int32_t nGetNbReferences() const { return m_nReferences; }

private:
    std::atomic<int32_t> m_nReferences{1};
    // Maps the exact name to its value and direction.
    std::map<std::wstring, std::pair<STValeurSQL, int32_t>> m_mapValeurs;
    int m_bPrepare = 0;
};

// Two independent lists, values and items, each entry with a place in the text. The query has two
// of these: one filled by the caller through clTabVal, one that pclGetTabRubriquesFiltre fills
// from the WHERE tree. They are members of the query and are not counted.
class CTabValSQL final : public CTabValParser {
public:
    // pclGetTabRubriquesFiltre fills this by position with -1, -1 and 0 after the value, so the
    // order of the fields matters.
    struct STValeur {
        STValeurSQL stValeur;
        int64_t nPosition;
        int64_t nLongueur;
        uint32_t dwOptions;
    };
    struct STRubrique {
        std::wstring sTable;
        std::wstring sNom;
        int64_t nPosition;
        int64_t nLongueur;
    };
    // Public for direct filling; nothing checks that positions and lengths match the query's text.
    std::vector<STValeur> m_tabValeurs;
    std::vector<STRubrique> m_tabRubriques;

    int32_t nGetNbValeur() override { return static_cast<int32_t>(m_tabValeurs.size()); }
    int bGetValeur(int32_t i, uint16_t* pwType, unsigned char* pbyZone) override;
    // The at() call throws std::out_of_range on a bad index; a negative one turns into a huge
    // unsigned number and is caught the same way. Stay below nGetNbValeur.
    int64_t nGetPositionValeur(int32_t i) override { return m_tabValeurs.at(static_cast<size_t>(i)).nPosition; }
    int64_t nGetLongueurValeur(int32_t i) override { return m_tabValeurs.at(static_cast<size_t>(i)).nLongueur; }
    uint32_t dwGetOptionsValeur(int32_t i) override { return m_tabValeurs.at(static_cast<size_t>(i)).dwOptions; }
    int32_t nGetNbRubrique() override { return static_cast<int32_t>(m_tabRubriques.size()); }
    // Bounded by nGetNbRubrique, not by the number of values: the two lists may differ in length.
    int64_t nGetPositionRubrique(int32_t i) override { return m_tabRubriques.at(static_cast<size_t>(i)).nPosition; }
    int64_t nGetLongueurRubrique(int32_t i) override { return m_tabRubriques.at(static_cast<size_t>(i)).nLongueur; }
    // Points into the list's own string, so adding entries afterwards may leave the pointer
    // dangling.
    const wchar_t* pszGetNomRubrique(int32_t i) override { return m_tabRubriques.at(static_cast<size_t>(i)).sNom.c_str(); }
    const wchar_t* pszGetNomTable(int32_t i) override { return m_tabRubriques.at(static_cast<size_t>(i)).sTable.c_str(); }
};

// One parsed query, with its select block.
class CRequeteSQL final : public ISQLParserInformation, public IInfoSelect {
public:
    // Copies the text, and every search runs on that copy. The type is fixed here and later
    // decides whether assignments are read as inserts or as updates.
    CRequeteSQL(const std::wstring& sRequete, eTYPEREQUETE eType);

    // The stretch of the text where a piece first occurs from a position (last character
    // inclusive); {-1, -1} when absent.
    STPositionSQL stPosition(const std::wstring& sMorceau, int64_t nDepuis = 0) const;
    // Gives just the start offset, or -1 when the piece is absent.
    int64_t nPosition(const std::wstring& sMorceau, int64_t nDepuis = 0) const { return stPosition(sMorceau, nDepuis).nDebut; }

    // Builders: each piece is located in the text from a position.
    CFromSQL* From(const std::wstring& sTable, const std::wstring& sAlias, int64_t nDepuis);
    // sTexte is the item as written in the query and is what gets located; the names are stored as
    // given and may differ from it.
    CRubriqueSQL* Rubrique(const std::wstring& sAliasTable, const std::wstring& sNom, const std::wstring& sTable,
                           const std::wstring& sTexte, int64_t nDepuis);
    // A computed output item over an expression (taken over), named sNom.
    CRubriqueSQL* RubriqueCalculee(const std::wstring& sNom, CExpressionSQL* pclExpression, int32_t nExpression,
                                   const std::wstring& sTexte, int64_t nDepuis);
    // The first call also locates the ORDER BY keyword unless its offset is already set.
    COrderBySQL* OrderBy(int32_t nIndice, eSENSTRI eSens, const std::wstring& sTexte, int64_t nDepuis);
    // sTexte is used both for the position and as the answer of pszGetNomRubriqueAlias.
    CGroupeSQL* GroupBy(const std::wstring& sAlias, const std::wstring& sNom, const std::wstring& sTexte, int64_t nDepuis);
    // The clause starts at the first sMot from nDepuis (a sub-query's own WHERE lies after the outer
    // one) and ends with the first sFin after it.
    void Where(CExpressionSQL* pcl, const std::wstring& sMot, const std::wstring& sFin, int64_t nDepuis = 0);
    // Same rules as for Where: the condition's reference is taken over, and a former one is
    // released.
    void Having(CExpressionSQL* pcl, const std::wstring& sMot, const std::wstring& sFin, int64_t nDepuis = 0);
    // Takes over the caller's reference. The expression must not be null, as the destructor and
    // the joins view use it without a test.
    void Jointure(CExpressionSQL* pcl) { m_tabJointures.push_back(pcl); }
    void Insert(CExpressionSQL* pclColonne, CExpressionSQL* pclValeur);
    // Adds to the same list as Insert; the driver sees the pair as an update if the query was
    // built with that type.
    void Update(CExpressionSQL* pclColonne, CExpressionSQL* pclValeur);
    void TexteFiltre(const std::wstring& s) { m_sFiltre = s; }
    // A later call for the same logical name replaces the earlier one.
    void NomPhysique(const std::wstring& sLogique, const std::wstring& sPhysique) { m_mapPhysique[sLogique] = sPhysique; }
    // Stores the pointer without adding a reference, so the description must stay alive for as
    // long as the query may be asked for it.
    void Description(const std::wstring& sTable, INADataSourceDescription* pi) { m_mapDescriptions[sTable] = pi; }
    void DescriptionRubrique(const std::wstring& sTable, const std::wstring& sRubrique, INAItemDescription* pi) {
        // The key needs the real table name, even for items the query leaves unqualified: the
        // lookup tries the tables of the FROM clause in turn. The pointer is not counted here
        // either.
        m_mapRubriques[{sTable, sRubrique}] = pi;
    }
    // Gives the builder access to the list that the driver later reads through pclGetTabValParser.
    CTabValSQL& clTabVal() { return m_clTabVal; }
    // The ends of the select list, ORDER BY and GROUP BY are not derived from the text; without
    // these setters they read -1.
    void SetFinListeSelect(int64_t n) { m_nFinListeSelect = n; }
    void SetFinOrderBy(int64_t n) { m_nFinOrderBy = n; }
    void SetFinGroupBy(int64_t n) { m_nFinGroupBy = n; }
    // A value other than 0 given before the first OrderBy call prevents the keyword search.
    void SetDebutOrderBy(int64_t n) { m_nDebutOrderBy = n; }
    int32_t nGetNbReferences() const { return m_nNbReferences; }
    // Lets the joins view read the list in place; the entries remain the query's.
    const std::vector<CExpressionSQL*>& tabJointures() const { return m_tabJointures; }

    // Placeholder slots of both interfaces.
    void EmptySlot1() override {}
    // One override serves both bases where they declare the same placeholder.
    void EmptySlot2() override {}
    void EmptySlot3() override {}
    void EmptySlot4() override {}
    void EmptySlot5() override {}
    void EmptySlot8() override {}
    void EmptySlot9() override {}
    void EmptySlot10() override {}
    void EmptySlot12() override {}
    void EmptySlot13() override {}
    void EmptySlot14() override {}
    void EmptySlot15() override {}
    void EmptySlot16() override {}
    void EmptySlot18() override {}
    void EmptySlot20() override {}
    void EmptySlot25() override {}
    void EmptySlot29() override {}
    void EmptySlot32() override {}

    // ISQLParserInformation
    int bDLLCompatible(int32_t nVersion, int32_t nIdMinimum, uint32_t* pnIdModule) override;
    void Release() override;
    const wchar_t* pszGetTexteFiltre() override { return m_sFiltre.c_str(); }
    const wchar_t* pszGetRequete() override { return m_sRequete.c_str(); }
    // The driver sees 0 for an absent clause, while internally -1 marks it; offset 0 cannot be a
    // real WHERE.
    int64_t nGetDebutWhere() override { return m_stWhere.nDebut < 0 ? 0 : m_stWhere.nDebut; }
    // Tests the start, not the end: a clause whose keyword was found but whose last piece was not
    // gives -1.
    int64_t nGetFinWhere() override { return m_stWhere.nDebut < 0 ? 0 : m_stWhere.nFin; }
    // 0 when no ORDER BY was located.
    int64_t nGetDebutOrderBy() override { return m_nDebutOrderBy; }
    // The select block is this same object, returned without an added reference, so the caller
    // must not release it on its own account.
    IInfoSelect* piGetSelect() override { return this; }
    int64_t nGetDebutHaving() override { return m_stHaving.nDebut < 0 ? 0 : m_stHaving.nDebut; }
    // Hands out the stored end as it is: -1 without a HAVING, where nGetFinWhere would give 0.
    int64_t nGetFinHaving() override { return m_stHaving.nFin; }
    IExpOpExpression* piGetExpressionWhere() override;
    // Lent from a member, so it is valid while the query lives.
    CTabValParser* pclGetTabValParser() override { return &m_clTabVal; }
    // The column nodes of the WHERE condition, each item once, in text order.
    CTabValParser* pclGetTabRubriquesFiltre() override;
    // The options are ignored; the lookup uses the item's table and origin name.
    INAItemDescription* piGetItemDescription(IInfoRubrique* piRubrique, int nOptions) override;
    INAItemDescription* piGetItemDescriptionTable(const wchar_t* pszTable, const wchar_t* pszRubrique) override;
    INADataSourceDescription* piGetDataSourceDescriptionFrom(IInfoFrom* piFrom) override;
    INADataSourceDescription* piGetDataSourceDescription(const wchar_t* pszTable) override;
    eTYPEREQUETE eGetTypeRequete() override { return m_eType; }
    IExpOpExpression* piGetExpressionHaving() override;
    int64_t nGetFinOrderBy() override { return m_nFinOrderBy; }
    int64_t nGetFinGroupBy() override { return m_nFinGroupBy; }
    int64_t nGetFinListeSelect() override { return m_nFinListeSelect; }
    // Copies at most nTaille - 1 characters plus the terminator and answers 1 even when the name
    // was cut.
    int bGetNomPhysique(const wchar_t* pszNomLogique, wchar_t* pszBuffer, int32_t nTaille) override;

    // IInfoSelect
    IInfoRubrique* piGetRubriqueSuivante(intptr_t* pnCurseur) override;
    // Counts the GROUP BY entries, as many as piGetGroupeSuivant will deliver.
    int32_t nGetNbGroupe() override { return static_cast<int32_t>(m_tabGroupes.size()); }
    IInfoFrom* piGetFromSuivant(intptr_t* pnCurseur) override;
    IInfoOrderBy* piGetOrderBySuivant(intptr_t* pnCurseur) override;
    IInfoGroupe* piGetGroupeSuivant(intptr_t* pnCurseur) override;
    IInfoJointures* piGetJointures() override;
    IInfoUpdate* piGetUpdateSuivant(intptr_t* pnCurseur) override;
    IInfoInsert* piGetInsertSuivant(intptr_t* pnCurseur) override;

private:
    // Private: a query ends through Release, since joins views and sub-query holders may still
    // have references on it.
    ~CRequeteSQL();

    std::wstring m_sRequete;
    eTYPEREQUETE m_eType;
    std::wstring m_sFiltre;
    std::vector<CFromSQL*> m_tabFrom;
    std::vector<CRubriqueSQL*> m_tabRubriques;
    std::vector<COrderBySQL*> m_tabOrderBy;
    std::vector<CGroupeSQL*> m_tabGroupes;
    std::vector<CExpressionSQL*> m_tabJointures;
    // Assignments of an INSERT or an UPDATE; m_eType tells which.
    std::vector<CAffectationSQL*> m_tabAffectations;
    CExpressionSQL* m_pclWhere = nullptr;
    CExpressionSQL* m_pclHaving = nullptr;
    // {-1, -1} marks an absent clause; the getters translate it for the driver.
    STPositionSQL m_stWhere{-1, -1};
    STPositionSQL m_stHaving{-1, -1};
    // Uses 0 for unknown, unlike the ends below, because OrderBy tests for 0 before it searches.
    int64_t m_nDebutOrderBy = 0;
    int64_t m_nFinOrderBy = -1;
    int64_t m_nFinGroupBy = -1;
    int64_t m_nFinListeSelect = -1;
    std::map<std::wstring, std::wstring> m_mapPhysique;
    // Borrowed pointers, neither counted on entry nor released by the destructor; a reference is
    // added when one is handed out.
    std::map<std::wstring, INADataSourceDescription*> m_mapDescriptions;
    // Keyed by table and item name, so equal item names in two tables stay apart.
    std::map<std::pair<std::wstring, std::wstring>, INAItemDescription*> m_mapRubriques;
    CTabValSQL m_clTabVal;
    // Rebuilt from the WHERE tree at each request, hence kept apart from the values in m_clTabVal.
    CTabValSQL m_clRubriquesFiltre;
};

}  // namespace tavrin
