// The toolkit's growable serialisation buffer: values, counted arrays and texts are appended at a
// position and read back in the same order. The content from the first coded byte on can be
// compressed and enciphered as a whole before it goes to a file, and is decoded again on the first
// access that reaches it. CZTBufferMark writes a versioned header and skippable blocks inside one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "toolkit/interf.h"
#include "toolkit/xy_string.h"

class CCompresseur;
class CCrypt;
class CSimpleBuffer;
class CTString;
class CXFile;
class IStringFiller;
class IXStream;

class CZTBuffer : public CZTUnknown {
public:
    enum eBUFFER_CRYPTMETHOD : int32_t { CRYPT_AUCUN = 0, CRYPT_HOMEMADE = 1 };
    enum eBUFFER_PACKMETHOD : int32_t { PACK_AUCUN = 0, PACK_DICO = 1 };
    enum eBUFFER_SEEK : int32_t { SEEK_DEBUT = 0, SEEK_COURANT = 1, SEEK_FIN = 2 };
    enum EModeTString : int32_t {
        TSTRING_AUTO = 0,              // reading only: a marked text when one stands here, else 8-bit
        TSTRING_UTF8_MARQUE = 1,       // marked UTF-8, an empty text as a single zero byte
        TSTRING_ANSI = 2,              // 8-bit text in a code page, zero-terminated
        TSTRING_UTF8_MARQUE_VIDE = 3,  // marked UTF-8, the empty text marked too
        TSTRING_UTF8 = 4,              // UTF-8, zero-terminated, no marks
    };
    using KEY = unsigned char[16];

    static constexpr size_t PAS_DEFAUT = 65536;
    static constexpr uint32_t MARQUE_DEBUT = 0xF188CEFFu;
    static constexpr uint32_t MARQUE_FIN = 0xE198EDFEu;

    CZTBuffer();
    explicit CZTBuffer(size_t nSize);
    CZTBuffer(size_t nSize, size_t nGrowth);
    CZTBuffer(eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth);
    CZTBuffer(eBUFFER_CRYPTMETHOD eCrypt, eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth,
              const wchar_t* pszPassword);
    CZTBuffer(eBUFFER_CRYPTMETHOD eCrypt, eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth,
              const char* pszPassword);
    CZTBuffer(eBUFFER_CRYPTMETHOD eCrypt, eBUFFER_PACKMETHOD ePack, size_t nSize, size_t nGrowth,
              const KEY* pKey);
    CZTBuffer(CZTBuffer& cl);
    explicit CZTBuffer(const CSimpleBuffer& cl);
    CZTBuffer& operator=(CZTBuffer& cl);
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CZTBuffer();

    // The pass phrase keys are built from when a cipher is asked without password or key: a
    // setting of the toolkit, not a secret of the code.
    static void SetDefaultPassPhrase(const wchar_t* psz);
    static const wchar_t* pszGetDefaultPassPhrase();

    // --- Methods and keys ---------------------------------------------------------------------
    void SetPackMethod(eBUFFER_PACKMETHOD e);
    void SetCryptMethod(eBUFFER_CRYPTMETHOD e);
    void SetCryptMethodAndKey(eBUFFER_CRYPTMETHOD e, const KEY* pKey);
    void SetCryptKey(const KEY* pKey);
    void SetPassword(const wchar_t* pszPassword);
    void ChangePackMethod(eBUFFER_PACKMETHOD e, int bPacked);
    void ChangeCryptMethod(eBUFFER_CRYPTMETHOD e, int bEnciphered);
    void ChangeCryptKey(const KEY* pKey);
    void ChangePassword(const wchar_t* pszPassword);
    void ChangeFirstCodedByte(size_t nOffset);
    void DefineFirstCodedByte(size_t nOffset) { m_nPremierCode = nOffset; }
    void SetModeDeserialTString(EModeTString e) { m_eModeTString = e; }
    eBUFFER_PACKMETHOD eGetPackMethod() const { return m_ePack; }
    eBUFFER_CRYPTMETHOD eGetCryptMethod() const { return m_eCrypt; }
    bool bIsCoded() const { return m_bCode != 0; }

    // --- Position and size ----------------------------------------------------------------------
    void Seek(int64_t nOffset, eBUFFER_SEEK eFrom);
    void SeekNoResize(int64_t nOffset, eBUFFER_SEEK eFrom);
    size_t nGetPosition() const { return static_cast<size_t>(m_pPosition - m_pData); }
    size_t nGetSize() const { return m_nUtilise; }
    size_t nGetCapacity() const { return m_nCapacite; }
    // The plain content (decoded first when coded).
    const unsigned char* pGetData();
    void SetSize(size_t n);
    void __SetUsedSize(size_t n);
    void Resize(size_t n);
    void InitMemoire(size_t nCapacity, size_t nGrowth);
    void ClearAll();
    void SetAll(const void* p, size_t n);
    void GetAll(CZTBuffer* pclOut);
    void SetAll(CZTBuffer* pcl);
    void Transfert(CZTBuffer* pclTo);
    void MoveData(size_t nTo, size_t nFrom, size_t n);
    void GetOwnershipMemory(void** pp, size_t* pnCapacity);
    void GetOwnershipMemory();
    void GiveOwnershipMemory(void* p, size_t n);
    void _ForceMemory(const void* p, size_t n);
    void _UnforceMemory();

    // --- Values ---------------------------------------------------------------------------------
    void Set(const void* p, size_t n);
    void Get(void* p, size_t n);
    size_t dwGet(void* p, size_t n);
    void Set(CZTBuffer* pclOther, size_t n);
    void SetTableau(const void* p, uint32_t nCount, size_t nSize);
    void GetTableau(void* p, uint32_t n, size_t nSize, const void* pFill);
    size_t dwReserveNombreElement();
    size_t nReserveTaillePartie() { return dwReserveNombreElement(); }
    void SetNombreElement(size_t nOffset, uint32_t nValue);
    void SetTaillePartie(size_t nOffset);
    template <class T>
    CZTBuffer& operator<<(const T& v) requires std::is_arithmetic_v<T> {
        Set(&v, sizeof(T));
        return *this;
    }
    template <class T>
    CZTBuffer& operator>>(T& v) requires std::is_arithmetic_v<T> {
        Get(&v, sizeof(T));
        return *this;
    }

    // --- Texts ----------------------------------------------------------------------------------
    void SaveString(const wchar_t* psz, EModeTString eMode, int nCodePage);
    void SaveStringOldAnsi(const char* psz);
    void SaveStringOldAnsi(const wchar_t* psz, int nCodePage);
    void SaveStringNewUtf8Mark(const wchar_t* psz, int bEmptyAsZero);
    void SaveStringUtf8NoMark(const wchar_t* psz);
    void SetString(const wchar_t* psz) { SaveStringNewUtf8Mark(psz, 1); }
    CZTBuffer& operator<<(const CTString& cl);
    // nSize < 0: the characters needed (terminator included), the position kept. Otherwise at most
    // nSize characters (terminated), the position after the text, the count; -1 when no text
    // of the mode stands here.
    int nReadString(wchar_t* pszOut, int nSize, EModeTString eMode, int nCodePage);
    wchar_t* pszReadCreateString(int bNullIfEmpty, EModeTString eMode, int nCodePage);
    bool bReadString(CTString& cl, EModeTString eMode, int nCodePage);
    // The text into the room the filler gives; false, the position kept, when no text of the mode
    // stands here or the filler has no room.
    bool bReadString(IStringFiller& clFiller, EModeTString eMode, int nCodePage);
    bool bReadString(CXYString<wchar_t>& cl, EModeTString eMode, int nCodePage);
    bool bReadString(CXYString<char>& cl);
    bool bSeekString(EModeTString eMode);
    int nReadStringOldAnsi(char* pszOut, int nSize);
    bool xReadStringOldAnsi(CXYString<char>& cl) { return bReadString(cl); }
    const char* pszGetStringOldAnsi();
    CZTBuffer& operator>>(CTString& cl);
    CZTBuffer& operator>>(CXYString<wchar_t>& cl);

    // --- Nested buffers, files and streams ----------------------------------------------------
    void SerialiseBuffer(CZTBuffer* pclInto);
    void DeserialiseBuffer(CZTBuffer* pclInto);
    bool bToFile(IXStream* piStream, unsigned* pnWritten);
    bool bToFile(CXFile* pclFile, unsigned* pnWritten);
    bool bToFile(CXFile* pclFile, int64_t nOffset, unsigned* pnWritten);
    bool bSetAllFromFile(CXFile* pclFile, size_t n, unsigned* pnRead);
    bool bSetAllFromFile(CXFile* pclFile, size_t n, int64_t nOffset, unsigned* pnRead);
    bool bSetFromFile(CXFile* pclFile, size_t n, unsigned* pnRead);
    bool bSetFromFile(IXStream* piStream, size_t n, unsigned* pnRead);
    bool bSetFromFile(CXFile* pclFile, size_t n, int64_t nOffset, unsigned* pnRead);
    void SetCodedData(const void* p, size_t n);
    bool bSetFromUncodedFile(IXStream* piStream, size_t n, unsigned* pnRead);
    void SetCodedSize(size_t n);
    void ForceCode();

protected:
    virtual bool __vAllocBuffer(size_t n);
    virtual bool __vReallocBuffer(size_t n);
    virtual void __vFreeBuffer();
    virtual bool __vAllocZBuffer();
    virtual void __vFreeZBuffer();
    virtual bool __vAllocPackObject();
    virtual void __vFreePackObject();
    virtual bool __vAllocCryptObject();
    virtual void __vFreeCryptObject();

private:
    void _Init(size_t nSize, size_t nGrowth);
    void __InitCrypt(eBUFFER_CRYPTMETHOD e, const wchar_t* pszPassword, const char* pszPasswordAnsi,
                     const KEY* pKey);
    void __InitPack(eBUFFER_PACKMETHOD e);
    bool ResizeBuffer(size_t n);
    // Decodes when coded and the range [nDebut, nFin) reaches the coded area.
    void _DecodeSiBesoin(size_t nDebut, size_t nFin);
    bool __CodeBuffer();
    bool __UncodeBuffer();
    void _Reserve(size_t n);  // room for n bytes at the position, the used size grown
    void _CopieEtat(const CZTBuffer& cl);
    bool _bLitMarque(size_t nPos, size_t& nLongueurTexte) const;
    int _nLitTexte(CXYString<wchar_t>* pclOut, EModeTString eMode, int nCodePage, bool bAvance);

    eBUFFER_CRYPTMETHOD m_eCrypt = CRYPT_AUCUN;
    eBUFFER_PACKMETHOD m_ePack = PACK_AUCUN;
    int32_t m_bChiffre = 0;
    int32_t m_bCompresse = 0;
    int32_t m_bCode = 0;
    size_t m_nCapacite = 0;
    size_t m_nUtilise = 0;
    size_t m_nPremierCode = 0;
    size_t m_nPas = PAS_DEFAUT;
    unsigned char* m_pData = nullptr;
    unsigned char* m_pPosition = nullptr;
    unsigned char* m_pZBuffer = nullptr;
    size_t m_nZCapacite = 0;
    CCompresseur* m_pclCompresseur = nullptr;
    EModeTString m_eModeTString = TSTRING_AUTO;
    CCrypt* m_pclCrypt = nullptr;
    KEY m_tabCle = {};
    bool m_bMemoireEtrangere = false;
};

class CZTBufferMark {
public:
    static void s_WriteEntete(CZTBuffer* pcl, uint32_t nFirst, uint32_t nSecond);
    static void WriteEntetePrincipale(CZTBuffer* pcl, uint32_t nFirst, uint32_t nSecond);
    static int s_nReadEntete(CZTBuffer* pcl, uint32_t nMaxSecond, uint32_t nMinFirst, uint32_t* pnFirst,
                             uint32_t* pnSecond);
    static int nReadEntetePrincipale(CZTBuffer* pcl, uint32_t nMaxSecond, uint32_t nMinFirst,
                                     uint32_t* pnFirst, uint32_t* pnSecond);
    static size_t s_dwWriteBeginMark(CZTBuffer* pcl);
    static uint32_t s_WriteEndMark(CZTBuffer* pcl, size_t nOffset);
    static size_t s_dwReadBeginMark(CZTBuffer* pcl, uint32_t* pnLength);
    static size_t s_dwReadBeginMarkFromDummy(CZTBuffer* pcl);
    static void s_ReadEndMark(CZTBuffer* pcl, size_t nEnd);
};
