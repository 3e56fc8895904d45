// Automatic identifiers emulated by SQL: the next value is the column's largest value plus one.
#pragma once

#include "toolkit/interf.h"
#include "toolkit/string_concat.h"

class CNADataAccess;
class CNAColumn;
class CNAError;
class CNAInternalParse;
class CAny;
class CTString;

class CNAIDAuto : public CInterf {
public:
    CNAIDAuto() = default;
    ~CNAIDAuto() override;

    virtual int bGetNextValue(CNADataAccess* pclDataAccess, CNAColumn* pclColumn, CNAError* pclError,
                              CAny* pclValue);
    virtual int bGetMaxCurrentValue(CNADataAccess* pclDataAccess, CNAColumn* pclColumn, CNAError* pclError,
                                    CAny* pclValue);
    virtual int _bBuildQueryGetNextValue(CXYStringConcat<wchar_t>* pclText, CNADataAccess* pclDataAccess,
                                         CNAColumn* pclColumn, CNAError* pclError);
    virtual int _bBuildQueryGetMaxCurrentValue(CXYStringConcat<wchar_t>* pclText,
                                               CNADataAccess* pclDataAccess, CNAColumn* pclColumn,
                                               CNAError* pclError);
    virtual void _PrefixMessageErreur(CNAError* pclError, CNADataAccess* pclDataAccess, CNAColumn* pclColumn);

    void _CloseInternalParseNextValue();
    void _CloseInternalParseMaxCurrentValue();

    // The column's name and its table's, as SQL names them, for a table or a query source.
    static int s_bGetTableAndColumn(CNADataAccess* pclDataAccess, CNAColumn* pclColumn, CTString* pcsTable,
                                    CTString* pcsColumn, CNAError* pclError);
    // The query text: SELECT MAX(column)[+1] FROM table, for a table or a query source.
    static int _bBuildQueryGetMax(CXYStringConcat<wchar_t>* pclText, CNADataAccess* pclDataAccess,
                                  CNAColumn* pclColumn, int bNext, CNAError* pclError);

private:
    CNAInternalParse* m_pclNextValue = nullptr;
    CNAInternalParse* m_pclMaxCurrentValue = nullptr;
};
