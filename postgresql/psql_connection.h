// The PostgreSQL connection: the driver's connection object with a libpq session behind it.
//
// Opening loads the client library on first use, builds the libpq connection string from the
// description and its options, connects, learns the server's version and encoding, chooses the
// client encoding (and with it the code page of every SQL text sent and every result read), and
// sets the date style and the statement timeout. The class also answers the dialect questions the
// generic layers ask, maps PostgreSQL column types to item types, writes binary and boolean
// literals, decodes bytea texts, and turns libpq's last error into a driver error.
//
// The password exists only inside the connection string handed to libpq: it is never put into an
// error, a message or a debug text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/connection_description.h"
#include "postgresql/function_loader.h"
#include "statement/item_type.h"
#include "toolkit/tstring.h"

class CPSQLStatementSQL;
class CTStringConcatAW;

// A wide text converted to 8-bit text of one code page, kept for the converter's life.
class CNACodePageCnv {
public:
    CNACodePageCnv() = default;
    CNACodePageCnv(const CNACodePageCnv&) = delete;
    CNACodePageCnv& operator=(const CNACodePageCnv&) = delete;
    virtual ~CNACodePageCnv() {}
};

class CNACodePageCnvIN : public CNACodePageCnv {
public:
    // nLength -1: measured when converted.
    CNACodePageCnvIN(unsigned nCodePage, const wchar_t* pszSource, long nLength = -1)
        : m_nCodePage(nCodePage), m_pszSource(pszSource), m_nLength(nLength) {}
    ~CNACodePageCnvIN() override;
    // The 8-bit text (converted on first use); empty when the source is null or cannot be converted.
    const char* pszGet();

private:
    unsigned m_nCodePage;
    const wchar_t* m_pszSource;
    long m_nLength;
    char* m_pszConverti = nullptr;
};

class CPSQLConnection : public CNAConnectionDescription {
public:
    // Source-file number of the raise sites of this class.
    static constexpr int knFichier = 101;
    // The data-source kind of PostgreSQL.
    static constexpr int knDataSourceKind = 6;

    CPSQLConnection(const wchar_t* pszIdentification, INAConnectionDescription* piHost);
    // Ends the server session when one is held.
    ~CPSQLConnection() override;

    // --- Overridden virtual operations ----------------------------------------------------------

    int bOpen(CNAError* pclError) override;
    // Not while an open of this connection is still going on in another thread.
    int bIsOpen() const override { return m_bOpen && !m_bOpening; }
    int bClose(CNAError* pclError) override;
    int bSupportOrderByMemo() override { return 1; }
    int bSupportItemTime() override { return 1; }
    int bNULLBeforeNotNULL() override { return 0; }
    // An index name is a relation name of the table's schema: a composite key's index is named after
    // the table too, so that two tables with keys of the same name each get theirs.
    int bIndexNamesCommonOnDatabase() override { return 1; }
    // The server keeps the first NAMEDATALEN - 1 bytes of an identifier (63 as it is built).
    int nGetMaxNameBytes() const override { return 63; }
    // RETURNING needs a server of version 8.2 or later.
    int bSupportInsertReturning() override { return m_nVersion > 80199; }
    // IF EXISTS too.
    int bSupportDropIfExists() override { return m_nVersion > 80199; }
    // libpq's last error of the session as driver error 22 with the server name.
    int bInitError(CNAError* pclError, unsigned nFichier, unsigned nSite) override;
    // 23502 (not-null violation) gives 8, 23505 (unique violation) 3, anything else 0.
    eNA_ERRORTYPE eGetNAErrorType(unsigned nCode) override;
    // The session's transaction status as libpq keeps it (no round trip).
    eSERVERTRANSACTION eGetServerTransaction() override;
    // The rows of the statement read row by row, when some are still coming.
    int bReadRowsComing(CNAError* pclError) override;
    // "COMMIT", judged from the server's reply: ROLLBACK there is error 61.
    int bTransactionCommitDirect(CNAError* pclError) override;
    // Binary values (runtime types 28, 29, 30, 154, 155) as escaped bytea literals; others as the
    // base's text literal.
    int _bEscapeString(CNAError* pclError, CTStringConcatAW* pclOut, unsigned short wHostType,
                       unsigned char* pbyData, unsigned long nLength) override;
    // 't' or 'f'.
    int _bBoolToString(CNAError* pclError, CTStringConcatAW* pclOut, int bValue) override;
    void _InitKQ2NativeType() override;
    int bDBTypeServerTextAsBytes(int nDBType) const override { return s_bServerTextAsBytes(nDBType) ? 1 : 0; }
    eNA_SERVERVALUE eDBTypeServerValue(int nDBType) const override { return s_eServerValue(nDBType); }
    // "::oid" for an object named by its number read into a number item: the server then writes the
    // number instead of the name. A time with its zone read into a time or date-time item: the time
    // of its instant in the session's zone, around the name.
    const wchar_t* pszSelectConversion(eNA_SERVERVALUE eServerValue, eNA_ITEMTYPE eItemType) const override;
    // Timestamps past the millisecond in a date-time item (or in a date item: the day), times past
    // the item's fraction digits in a time item, numbers held in a double or a float finer than the
    // server keeps them, float4 in a double item.
    int bItemCoarserThanColumn(const CNAColumn* pclColumn) const override;
    // Of keys: those columns, and dates and time stamps (infinities, instants of a zone) and intervals
    // (past the millisecond) in date and date-time items. Of every column: a time stamp with zone in a
    // date-time item, which a write gives back as the instant read.
    int bKeepsServerText(const CNAColumn* pclColumn, int bKey, uint32_t* pnPlain) const override;
    // A time stamp with zone in a date-time item: its local time with the offset the server read it
    // with.
    int bInstantToWrite(const CNAColumn* pclColumn, const std::wstring& sServerText, const CAny& clValue,
                        std::wstring* psText) const override;
    int bItemValueRange(const CNAColumn* pclColumn, const CAny* pclValue,
                        STItemValueRange* pst) const override;
    const wchar_t* pszSelectConversionBefore(eNA_SERVERVALUE eServerValue,
                                             eNA_ITEMTYPE eItemType) const override;

    // --- Operations -----------------------------------------------------------------------------

    int _bFreeCnx(CNAError* pclError);
    // The libpq connection string of the description, its options and the rest of its extended
    // information, one quoted pair per entry. 0, with error 57 naming it, for an entry that is not
    // a keyword and a value. The server options ("options") are the description's own entry, or
    // else pszDefaultOptions (what the client library would send without the entry: PGOPTIONS),
    // followed, with bSessionSettings, by the forms the driver reads values in.
    int _bBuildConnectionString(CTStringConcatAW* pclOut, CNAError* pclError = nullptr,
                                const char* pszDefaultOptions = nullptr, int bSessionSettings = 1);
    // The "Server Port" parameter of the extended information; 0 when absent.
    int nGetPort();

    // The item type and size of a PostgreSQL column type (its type identifier and modifier; the
    // digits are read for numeric only). Always 1.
    int bConvertItemType(eNA_ITEMTYPE* peItemType, unsigned* pnSize, int nTypeId, int nTypeModifier,
                         int nIntegerDigits, int nDecimals);
    // The same for a column of a statement's result, whose values are the server's text of the
    // column's own type: a reg* column there holds the object's name (where the driver reads the
    // number it selects it as one, an oid column), a text memo as the newer reg* types'. Always 1.
    int bConvertResultItemType(eNA_ITEMTYPE* peItemType, unsigned* pnSize, int nTypeId, int nTypeModifier,
                               int nIntegerDigits, int nDecimals);
    // A column type as the server writes its name (format_type: "character varying(10)", "timestamp(3)
    // with time zone", "numeric(30,2)", "integer[]"), read back: the type's number and modifier, the
    // digits of a numeric, and the name spelt by the driver itself from what it read. Only the names of
    // the server's own types are known; false for any other text.
    struct STTypeName {
        int nTypeId = 0;  // 0 for an array, whose values no item type holds but a text memo
        int nTypeMod = -1;
        int nIntegerDigits = 0;
        int nDecimals = 0;
        std::wstring sName;
    };
    static bool s_bReadTypeName(const wchar_t* pszName, STTypeName* pstOut);
    // The column type a table made from a description gives the item: its database type (as the
    // server's description of a column names it) where the item holds what a column of that type holds
    // as the driver reads it (the item type that type is read into, no longer a text nor more digits).
    // False for an item that names no type the driver knows, or that the program laid out otherwise.
    bool bDeclaredSQLType(const INAItemDescription* piItem, CXYString<wchar_t>* pclOut);
    // Whether a value of the column type is held as the bytes of the server's text of it: the types
    // described as binary for want of a value class of their own (geometric types, bit strings, a
    // row's place...). A bytea's bytes are its own.
    static bool s_bServerTextAsBytes(int nTypeId);
    // How the values of a column type reach the item type bConvertItemType gives it where the server's
    // text is not that item type's own: "char" (one byte, in a number item), xid and cid (unsigned,
    // in a signed 4-byte item), the reg* types described as numbers (an object's name, whose number
    // the item holds), interval (a duration, in a date-time item), time (a time of day, which a
    // date-time item holds under an empty date) and timetz (a time of day with its zone).
    static eNA_SERVERVALUE s_eServerValue(int nTypeId);
    // The literal of a value of a number or date-time item for a column of such a type, as the column
    // reads it back unchanged: CAST(n AS "char") for the byte of n (-128 to 255), '4294967295' for
    // the 32 bits of a 4-byte number (an unsigned or a signed one), 'Y years M mons D days HH:MM:SS.mmm'
    // for a date-time's counts, 'HH:MM:SS.mmm' for a date-time's time of day. A value that cannot be one is
    // the conversion error (54 for a number out of range, naming the table and the item). Answers 1, or 0
    // with the error recorded.
    static int s_bServerValueToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                                      eNA_SERVERVALUE eServerValue, CNAConnectionDescription* pclConnection,
                                      const wchar_t* pszTable, const wchar_t* pszItem);
    // The bytes of a bytea value received as text. With a client library older than 9.0 (or of
    // unknown version), the hexadecimal form of newer servers is decoded here; otherwise libpq
    // decodes. Release with FreeUnescapeBytea and the same text.
    int bUnescapeBytea(CNAError* pclError, const char* pszText, int64_t* pnLength, unsigned char** ppbyBytes,
                       const wchar_t* pszTableName, const wchar_t* pszItemName);
    void FreeUnescapeBytea(const char* pszText, unsigned char* pbyBytes);
    static int _nGetHexaCaractValue(char c);

    static int _bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, const wchar_t* pszValue);
    static int _bFormatCnxParam(CTStringConcatAW* pclOut, const wchar_t* pszKey, int nValue);
    static const wchar_t* _pszGetClientEncodingFromLocale(unsigned nCodePage);

    // Schema and table of "a.b.c", "b.c" or "c" (the first of three parts is dropped).
    static void DecomposeTableName(CTString* pclSchema, CTString* pclTable, const wchar_t* pszName);
    using CNAConnectionDescription::DecomposeTableName;

    // --- State ----------------------------------------------------------------------------------

    // The session; read it only under the connection's traffic lock (driver/server_wait.h).
    PGconn* pstGetPGConn() const { return m_pstConn; }

    // The statement whose rows are still coming from the server one at a time: while it reads, the
    // server connection carries nothing else. Another command first has that statement keep the rest
    // of its rows in memory.
    void SetRowByRowStatement(CPSQLStatementSQL* pclStatement) { m_pclRowByRow = pclStatement; }
    CPSQLStatementSQL* pclGetRowByRowStatementNoRef() const { return m_pclRowByRow; }
    // 1 when the server connection is free for a command (the rows still coming were kept). Every
    // command sent from this process passes here first.
    int bFreeForCommand(CNAError* pclError);

    // major x 10000 + minor x 100 + revision; 0 until known.
    int nGetServerVersionNumber() const { return m_nVersion; }
    const CTString& clGetServerEncoding() const { return m_csServerEncoding; }

private:
    // Steps of bOpen.
    int _bOpen(CNAError* pclError);
    int _bLoadClientLibrary(CNAError* pclError);
    int _bReadServerVersion(CNAError* pclError, int* pbFallback);
    int _bSetClientEncoding(CNAError* pclError, int bFallback);
    int _bSetClientEncodingName(CNAError* pclError, const wchar_t* pszName, int nSite, int* pnAnswer);
    // The server options the client library takes from its environment when a connection string
    // gives none (PGOPTIONS, or those of the PGSERVICE service); empty when there are none.
    int _bGetDefaultOptions(std::string* psOptions, CNAError* pclError);
    // Whether the server, or a pooler before it, refused the session's start for a setting the
    // driver gave it there (a server before 8.4 knows no IntervalStyle; a pooler may take no options).
    bool _bStartRefusedSettings();
    // The forms the driver reads values in, set by statements after the connect when the session
    // could not start with them.
    int _bSetSessionSettings(CNAError* pclError);

    int32_t m_nVersion = 0;
    int32_t m_bOpen = 0;
    int32_t m_bOpening = 0;
    // Read and written only under the connection's traffic lock (driver/server_wait.h).
    PGconn* m_pstConn = nullptr;
    CTString m_csServerEncoding;
    CPSQLStatementSQL* m_pclRowByRow = nullptr;
};
