// One value of a command's SQL, held apart from the text until the text is formatted: the value,
// the character position in the command's host text where it belongs, and what it is compared with.
#pragma once

#include <cstdint>

#include "interfaces/sql_parser.h"
#include "toolkit/interf.h"
#include "toolkit/string_concat.h"
#include "toolkit/tstring.h"

class CAny;
class CNAColumn;
class CNAConvertVariant;
class CNAError;
class INAItemDescription;
enum eNA_ITEMTYPE : int;

class CNAParameter : public CInterf {
public:
    // Direction of a parameter: a bit set.
    enum eNAPARAMETERINOUT : int32_t {
        NAPARAM_IN = 1,
        NAPARAM_OUT = 2,
        NAPARAM_RETURN = 4,
    };

    // Flag bits.
    static constexpr uint32_t FLAG_FICHIER = 0x1;           // the value names a file to load first
    static constexpr uint32_t FLAG_FICHIER_TEXTE = 0x10;    // with FLAG_FICHIER: the file holds text
    static constexpr uint32_t FLAG_VARIABLE_HOTE = 0x10000;  // named host variable, refreshed by name
    static constexpr uint32_t FLAG_CURSEUR = 0x20000;       // cursor parameter, no value of its own
    static constexpr uint32_t FLAG_LIKE = 0x40000;          // written as an escaped LIKE pattern
    static constexpr uint32_t FLAG_LITTERAL = 0x80000;      // taken from a literal of a host query

    // Takes a reference on the value: no column, no item, escape 0, no operator, direction input.
    CNAParameter(CNAConvertVariant* pclValeur, uint64_t nPosition, uint32_t dwFlags, const wchar_t* pszNom);
    ~CNAParameter() override;

    // A new parameter sharing this one's value, with its position, flags, name, column, item and
    // escape character; operator and direction take their defaults.
    virtual CNAParameter* pclGetClone();

    void SetColum(CNAColumn* pclColonne);
    void SetItem(INAItemDescription* piItem);
    // Back to the state the constructor gives with the same value (reference counts aside).
    void ResetAsNew(uint64_t nPosition, uint32_t dwFlags, const wchar_t* pszNom);

    int bLoadFile(CNAError* pclErreur);
    int bSetValue(CAny* pclValeur, CNAError* pclErreur);
    // Another value object in place of this one's (counted here), for a command sent again with
    // a new value in the same place.
    void ReplaceValue(CNAConvertVariant* pclValeur);
    int bGetVGTypeInfo(eNA_ITEMTYPE* peTypeBase, eNA_ITEMTYPE* peTypeHote);
    int bGetDBType(eNA_ITEMTYPE* peType, int* pnTypeNatif, int* pnTaille, int* pnPrecision, int* pnEchelle);
    int bIsDate();
    int bIsText();
    int bIsTextUnicode();
    int bCaseInSensitiveLIKE();
    int bIsParamOUT(INAQueryParametersValue* piValeurs);
    int bEqualsParameter(CNAParameter* pclAutre);
    void TypeParam2String(CXYStringConcat<wchar_t>* pclOut);

    CNAConvertVariant* pclGetValueNoRef() const { return m_pclValeur; }
    CNAColumn* pclGetColumnNoRef() const { return m_pclColonne; }
    INAItemDescription* piGetItemNoRef() const { return m_piItem; }
    uint64_t nGetPosition() const { return m_nPosition; }
    void SetPosition(uint64_t nPosition) { m_nPosition = nPosition; }
    uint32_t dwGetFlags() const { return m_dwFlags; }
    void SetFlags(uint32_t dwFlags) { m_dwFlags = dwFlags; }
    const wchar_t* pszGetName() const { return m_clNom.pszGet(); }
    wchar_t cGetEscape() const { return m_cEscape; }
    void SetEscape(wchar_t c) { m_cEscape = c; }
    eOPEXPRESSION eGetOperator() const { return m_eOperateur; }
    void SetOperator(eOPEXPRESSION e) { m_eOperateur = e; }
    eNAPARAMETERINOUT eGetDirection() const { return m_eDirection; }
    void SetDirection(eNAPARAMETERINOUT e) { m_eDirection = e; }
    bool bIsCursor() const { return (m_dwFlags & FLAG_CURSEUR) != 0; }
    bool bIsHostVariable() const { return (m_dwFlags & FLAG_VARIABLE_HOTE) != 0; }

private:
    CNAConvertVariant* m_pclValeur;
    uint64_t m_nPosition;
    uint32_t m_dwFlags;
    CNAColumn* m_pclColonne = nullptr;
    CTString m_clNom;
    INAItemDescription* m_piItem = nullptr;
    wchar_t m_cEscape = 0;
    eOPEXPRESSION m_eOperateur = OPEXP_AUCUN;
    int32_t m_nReserve = 0;
    eNAPARAMETERINOUT m_eDirection = NAPARAM_IN;
};
