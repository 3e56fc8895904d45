// The runtime's parse result of one of its SQL queries, as its SQL engine hands it to the driver,
// with the values of the query's bind variables and the runtime's wishes for the first read.
//
// Positions are character indexes into the query text (ISQLParserInformation::pszGetRequete).
// Values cross as value areas of the runtime (interfaces/vm_values.h): the runtime writes a type
// word and an area it owns; the receiver takes the area over and hands it back through the runtime's
// "FinConversion" when it lets go.
//
// Reference rules: operations named piGet...Suivant enumerate with a cursor (0 to start, each call
// moves it, null after the last) and hand out no reference; a holder of an output item, an ORDER BY
// entry or the parse result itself adds one to the counter that follows the table pointer
// (atomically) and lets go through its release slot; FROM entries are held through their add-reference
// slot. Operands, expressions, the JOIN list and descriptions are handed out with a reference that the
// receiver releases.
//
// The slot order is part of the contract: placeholder slots keep the numbering, nothing is inserted.
#pragma once

#include <cstdint>

#include "interfaces/msvc_layout.h"

class INAItemDescription;
class INADataSourceDescription;
class IExpOpExpression;
class IInfoRubrique;
class CTabValParser;

// A stretch of the query text: first and last character, -1 when absent.
struct STPositionSQL {
    int64_t nDebut;
    int64_t nFin;
};
static_assert(sizeof(STPositionSQL) == 16);

// Kind of a parsed query.
enum eTYPEREQUETE : int32_t {
    TYPEREQUETE_AUTRE = 0,
    TYPEREQUETE_SELECT = 1,
    TYPEREQUETE_SELECT_2 = 2,
    TYPEREQUETE_UPDATE = 3,
    TYPEREQUETE_INSERT = 4,
    TYPEREQUETE_DELETE = 5,
    TYPEREQUETE_CREATE_TABLE = 6,
    TYPEREQUETE_DROP_TABLE = 7,
};

// Sort direction of an ORDER BY entry.
enum eSENSTRI : int32_t {
    SENSTRI_ASCENDANT = 0,
    SENSTRI_DESCENDANT = 1,
};

// Expression codes of the runtime's parse nodes. Only the codes the driver names are listed; the
// others are compared by value with the driver's tables.
enum eOPEXPRESSION : int32_t {
    OPEXP_AUCUN = -1,
    OPEXP_EGAL = 9,
    OPEXP_DIFFERENT = 10,
    OPEXP_INFERIEUR = 11,
    OPEXP_INFERIEUR_EGAL = 12,
    OPEXP_SUPERIEUR = 13,
    OPEXP_SUPERIEUR_EGAL = 14,
    OPEXP_LIKE = 32,
    OPEXP_EST_NULL = 33,
    OPEXP_COLONNE = 47,
    OPEXP_LITTERAL = 48,
    OPEXP_PARAMETRE = 49,
    OPEXP_SOUS_REQUETE = 58,
    OPEXP_FONCTION_VG = 73,
};

// One node of an expression tree of the query.
class IExpOpExpression {
public:
    virtual void AddRef() = 0;                                              // 0
    virtual void Release() = 0;                                             // 1
    virtual eOPEXPRESSION eGetOperateur() = 0;                              // 2
    virtual IExpOpExpression* piGetOperande1() = 0;                         // 3 (referenced)
    virtual IExpOpExpression* piGetOperande2() = 0;                         // 4 (referenced)
    virtual void EmptySlot5() = 0;                                          // 5
    virtual void EmptySlot6() = 0;                                          // 6
    virtual void EmptySlot7() = 0;                                          // 7
    virtual void EmptySlot8() = 0;                                          // 8
    virtual void EmptySlot9() = 0;                                          // 9
    virtual void EmptySlot10() = 0;                                         // 10
    virtual const wchar_t* pszGetNomRubrique() = 0;                         // 11 column node
    // A literal's value: the type word and a value area the receiver takes over; 0 when the node
    // holds none.
    virtual int bGetValeur(uint16_t* pwType, unsigned char* pbyZone) = 0;  // 12
    virtual void EmptySlot13() = 0;
    virtual void EmptySlot14() = 0;
    virtual void EmptySlot15() = 0;
    virtual void EmptySlot16() = 0;
    virtual void EmptySlot17() = 0;
    virtual void EmptySlot18() = 0;
    virtual void EmptySlot19() = 0;
    virtual void EmptySlot20() = 0;
    virtual void EmptySlot21() = 0;
    virtual void EmptySlot22() = 0;
    virtual void EmptySlot23() = 0;
    PGN_STRUCT_GETTER(STPositionSQL, stGetPosition);  // 24 the whole node
    virtual const wchar_t* pszGetNomTable() = 0;    // 25 table qualifier of a column node
    virtual void EmptySlot26() = 0;
    PGN_STRUCT_GETTER(STPositionSQL, stGetPositionTexte);  // 27 the node's own text (0, 0 when none)
    virtual int bJointureExterne() = 0;              // 28 outer-join mark of a column node
    virtual void EmptySlot29() = 0;
    virtual void EmptySlot30() = 0;
    virtual void EmptySlot31() = 0;
    virtual void EmptySlot32() = 0;
    virtual void EmptySlot33() = 0;
    // Host value kind of the node (item type of a referenced item for a column node).
    virtual int32_t nGetTypeValeur() = 0;  // 34
    virtual wchar_t cGetEscape() = 0;      // 35 escape character of a LIKE node (0: backslash)
    virtual void EmptySlot36() = 0;
    virtual IExpOpExpression* piGetOperandeSuivant(intptr_t* pnCurseur) = 0;  // 37 (referenced)
    virtual void EmptySlot38() = 0;
    virtual void EmptySlot39() = 0;
    virtual void EmptySlot40() = 0;
    virtual void EmptySlot41() = 0;
    virtual void EmptySlot42() = 0;
    virtual void EmptySlot43() = 0;
    virtual void EmptySlot44() = 0;
    virtual int32_t nGetNbParDefaut() = 0;  // 45 default count of a string function
    virtual void EmptySlot46() = 0;
    virtual void EmptySlot47() = 0;
    virtual void EmptySlot48() = 0;
    virtual void EmptySlot49() = 0;
    // The parse result of a sub-query node (referenced), null for any other node.
    virtual class ISQLParserInformation* piGetSousRequete() = 0;  // 50

protected:
    ~IExpOpExpression() = default;
};

// One output item of the select list.
class IInfoRubrique {
public:
    virtual void EmptySlot0() = 0;
    virtual void EmptySlot1() = 0;
    virtual void Release() = 0;                          // 2
    virtual const wchar_t* pszGetAliasTable() = 0;       // 3 table qualifier as written
    virtual const wchar_t* pszGetNom() = 0;              // 4 output name
    virtual const wchar_t* pszGetNomOrigine() = 0;       // 5 source item name
    virtual int32_t nGetTaille() = 0;                    // 6
    virtual int32_t nGetTypeKQ() = 0;                    // 7 record-engine item type
    virtual const wchar_t* pszGetNomTableLogique() = 0;  // 8
    virtual const wchar_t* pszGetTexte() = 0;            // 9 its text as written
    // 0 a plain column, 1 a calculated expression, 2 another expression.
    virtual int32_t nGetExpression() = 0;  // 10
    virtual void EmptySlot11() = 0;
    virtual void EmptySlot12() = 0;
    virtual void EmptySlot13() = 0;
    virtual void EmptySlot14() = 0;
    virtual void EmptySlot15() = 0;
    virtual void EmptySlot16() = 0;
    virtual void EmptySlot17() = 0;
    virtual void EmptySlot18() = 0;
    virtual void EmptySlot19() = 0;
    virtual IExpOpExpression* piGetExpression() = 0;  // 20 (referenced), null for a plain column
    PGN_STRUCT_GETTER(STPositionSQL, stGetPosition);  // 21
    virtual const wchar_t* pszGetNomTable() = 0;      // 22 source table
    virtual int bASource() = 0;                       // 23 0 when the item has no source

    int32_t m_nNbReferences = 0;

protected:
    ~IInfoRubrique() = default;
};

// One table of the FROM clause.
class IInfoFrom {
public:
    virtual void AddRef() = 0;                      // 0
    virtual void Release() = 0;                     // 1
    virtual const wchar_t* pszGetNomTable() = 0;    // 2 logical table name
    virtual const wchar_t* pszGetAlias() = 0;       // 3 alias text, empty when none
    PGN_STRUCT_GETTER(STPositionSQL, stGetPosition);  // 4 the entry
    virtual void EmptySlot5() = 0;                  // 5
    PGN_STRUCT_GETTER(STPositionSQL, stGetPositionAlias);  // 6 (0, 0 when there is no alias)

protected:
    ~IInfoFrom() = default;
};

// One entry of the ORDER BY clause.
class IInfoOrderBy {
public:
    virtual void EmptySlot0() = 0;
    virtual void EmptySlot1() = 0;
    virtual void Release() = 0;                    // 2
    virtual eSENSTRI eGetSensTri() = 0;            // 3
    virtual int32_t nGetIndiceRubrique() = 0;      // 4 index of the output item, -1 when none
    PGN_STRUCT_GETTER(STPositionSQL, stGetPosition);  // 5

    int32_t m_nNbReferences = 0;

protected:
    ~IInfoOrderBy() = default;
};

// One item of the GROUP BY clause.
class IInfoGroupe {
public:
    virtual const wchar_t* vpszGetAlias() = 0;            // 0 table qualifier
    virtual int bIsAvecTable() = 0;                       // 1
    virtual const wchar_t* pszGetNomTable() = 0;          // 2
    virtual const wchar_t* pszGetNomRubrique() = 0;       // 3
    PGN_STRUCT_GETTER(STPositionSQL, stGetPosition);      // 4
    virtual const wchar_t* pszGetNomFichier() = 0;        // 5
    virtual const wchar_t* pszGetNomRubriqueAlias() = 0;  // 6 the item as written
#if PGN_MSVC_LAYOUT
    PGN_DELETING_DESTRUCTOR;            // 7
    virtual ~IInfoGroupe() = default;  // after the runtime's slots
#else
    virtual ~IInfoGroupe() = default;  // 7, 8 (7 alone in Microsoft's layout)
#endif
};

// The JOIN conditions of the query.
class IInfoJointures {
public:
    virtual void EmptySlot0() = 0;
    virtual void Release() = 0;                                 // 1
    virtual int32_t nGetNbJointure() = 0;                       // 2
    virtual IExpOpExpression* piGetJointure(int32_t nIndice) = 0;  // 3 (referenced)

protected:
    ~IInfoJointures() = default;
};

// One target of an INSERT: the value and the column (both referenced).
class IInfoInsert {
public:
    virtual IExpOpExpression* piGetValeur() = 0;   // 0 (null without a value)
    virtual IExpOpExpression* piGetColonne() = 0;  // 1

protected:
    ~IInfoInsert() = default;
};

// One assignment of an UPDATE: the column and the value (both referenced).
class IInfoUpdate {
public:
    virtual IExpOpExpression* piGetColonne() = 0;  // 0
    virtual IExpOpExpression* piGetValeur() = 0;   // 1

protected:
    ~IInfoUpdate() = default;
};

// The select block of a parse: its lists, each enumerated with a cursor.
class IInfoSelect {
public:
    virtual IInfoRubrique* piGetRubriqueSuivante(intptr_t* pnCurseur) = 0;  // 0
    virtual void EmptySlot1() = 0;
    virtual void EmptySlot2() = 0;
    virtual void EmptySlot3() = 0;
    virtual int32_t nGetNbGroupe() = 0;  // 4
    virtual void EmptySlot5() = 0;
    virtual IInfoFrom* piGetFromSuivant(intptr_t* pnCurseur) = 0;       // 6
    virtual IInfoOrderBy* piGetOrderBySuivant(intptr_t* pnCurseur) = 0;  // 7
    virtual IInfoGroupe* piGetGroupeSuivant(intptr_t* pnCurseur) = 0;    // 8
    virtual void EmptySlot9() = 0;
    virtual void EmptySlot10() = 0;
    virtual IInfoJointures* piGetJointures() = 0;  // 11 (referenced), null without JOIN
    virtual void EmptySlot12() = 0;
    virtual void EmptySlot13() = 0;
    virtual void EmptySlot14() = 0;
    virtual IInfoUpdate* piGetUpdateSuivant(intptr_t* pnCurseur) = 0;  // 15
    virtual IInfoInsert* piGetInsertSuivant(intptr_t* pnCurseur) = 0;  // 16

protected:
    ~IInfoSelect() = default;
};

// The parse result of one query.
class ISQLParserInformation {
public:
    // The runtime's SQL-engine module meets a plug-in of module version nVersion that needs a module id
    // of at least nIdMinimum: the module writes its id into *pnIdModule and answers whether it can
    // work with that version of plug-in at all (0: the plug-in is too old for it).
    virtual int bDLLCompatible(int32_t nVersion, int32_t nIdMinimum, uint32_t* pnIdModule) = 0;  // 0
    virtual void EmptySlot1() = 0;
    virtual void Release() = 0;  // 2
    virtual void EmptySlot3() = 0;
    virtual void EmptySlot4() = 0;
    // Text of the condition a filter adds (a WHERE condition without the word WHERE).
    virtual const wchar_t* pszGetTexteFiltre() = 0;  // 5
    // The items the filter's condition names, in text order, as values of its table: each a wide
    // text (type 110), "item" or "file.item". Not referenced (lives as long as the parse); may be
    // null.
    virtual CTabValParser* pclGetTabRubriquesFiltre() = 0;  // 6
    virtual const wchar_t* pszGetRequete() = 0;  // 7
    virtual void EmptySlot8() = 0;
    virtual int64_t nGetDebutWhere() = 0;    // 9 (0 when absent)
    virtual int64_t nGetFinWhere() = 0;      // 10
    virtual int64_t nGetDebutOrderBy() = 0;  // 11 (0 when absent)
    virtual IInfoSelect* piGetSelect() = 0;  // 12 (not referenced; lives as long as the parse)
    virtual int64_t nGetDebutHaving() = 0;   // 13 (0 when absent)
    virtual int64_t nGetFinHaving() = 0;     // 14 (-1 when absent)
    virtual void EmptySlot15() = 0;
    virtual void EmptySlot16() = 0;
    virtual IExpOpExpression* piGetExpressionWhere() = 0;  // 17 (referenced), null without WHERE
    virtual void EmptySlot18() = 0;
    virtual CTabValParser* pclGetTabValParser() = 0;  // 19 (not referenced), may be null
    virtual void EmptySlot20() = 0;
    // Description of the item behind an output item (nOptions 0), referenced; may throw.
    virtual INAItemDescription* piGetItemDescription(IInfoRubrique* piRubrique, int nOptions) = 0;  // 21
    // Description of an item by table and item name, referenced; null when unknown.
    virtual INAItemDescription* piGetItemDescriptionTable(const wchar_t* pszTable,
                                                          const wchar_t* pszRubrique) = 0;  // 22
    virtual INADataSourceDescription* piGetDataSourceDescriptionFrom(IInfoFrom* piFrom) = 0;  // 23
    virtual INADataSourceDescription* piGetDataSourceDescription(const wchar_t* pszTable) = 0;  // 24
    virtual void EmptySlot25() = 0;
    virtual eTYPEREQUETE eGetTypeRequete() = 0;  // 26
    // The HAVING condition (referenced), kept by holders while they hold the parse.
    virtual IExpOpExpression* piGetExpressionHaving() = 0;  // 27
    virtual int64_t nGetFinOrderBy() = 0;                   // 28 (-1 when absent)
    virtual void EmptySlot29() = 0;
    virtual int64_t nGetFinGroupBy() = 0;       // 30 (-1 when absent)
    virtual int64_t nGetFinListeSelect() = 0;   // 31
    virtual void EmptySlot32() = 0;
    // Physical name of a logical table into a buffer of nTaille characters; 0 when unknown. May throw.
    virtual int bGetNomPhysique(const wchar_t* pszNomLogique, wchar_t* pszBuffer, int32_t nTaille) = 0;  // 33

    int32_t m_nNbReferences = 0;

protected:
    ~ISQLParserInformation() = default;
};

// Values of the bind variables of a query.
class INAQueryParametersValue {
public:
    virtual void EmptySlot0() = 0;
    virtual void EmptySlot1() = 0;
    // The value of a variable by name into an area the receiver takes over; 0 when unknown.
    virtual int bGetValeur(const wchar_t* pszNom, uint16_t* pwType, unsigned char* pbyZone) = 0;  // 2
    // 1 input, 2 output, 3 input and output; 0 when unknown.
    virtual int32_t nGetDirection(const wchar_t* pszNom) = 0;  // 3
    virtual void EmptySlot4() = 0;
    virtual void AddRef() = 0;                   // 5
    virtual void Release() = 0;                  // 6
    virtual void EmptySlot7() = 0;
    virtual int bQPrepareRequeteCalled() = 0;    // 8

protected:
    ~INAQueryParametersValue() = default;
};

// What the runtime wants of the first read of a query.
class INAQueryExecution {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual uint32_t dwGetFlagsLecture() = 0;
    virtual const wchar_t* pszGetRubriqueParcours() = 0;

protected:
    ~INAQueryExecution() = default;
};

// The runtime's table of the item references and values of a query's text, each list in text order.
class CTabValParser {
public:
    // Option bits of a value.
    static constexpr uint32_t OPTION_FICHIER = 0x01;  // the value is a file path
    static constexpr uint32_t OPTION_TEXTE = 0x10;    // with OPTION_FICHIER: the file holds text

    virtual int32_t nGetNbValeur() = 0;
    virtual int bGetValeur(int32_t nIndice, uint16_t* pwType, unsigned char* pbyZone) = 0;
    virtual int64_t nGetPositionValeur(int32_t nIndice) = 0;
    virtual int64_t nGetLongueurValeur(int32_t nIndice) = 0;
    virtual uint32_t dwGetOptionsValeur(int32_t nIndice) = 0;
    virtual int32_t nGetNbRubrique() = 0;
    virtual int64_t nGetPositionRubrique(int32_t nIndice) = 0;
    virtual int64_t nGetLongueurRubrique(int32_t nIndice) = 0;
    virtual const wchar_t* pszGetNomRubrique(int32_t nIndice) = 0;
    virtual const wchar_t* pszGetNomTable(int32_t nIndice) = 0;

protected:
    ~CTabValParser() = default;
};
