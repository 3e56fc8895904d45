/*
 * Fills, copies and prints an error record made of a level, codes, owned texts, typed information
 * items and a tree of sub-errors. A raise through SetUserErrorList empties the record, looks the
 * code up in the module's table, formats the message and lastly applies the entry's detail id and
 * level. The text setters share slot helpers that build the new text before freeing the old one,
 * so a failed allocation leaves the previous text in place. Copy duplicates a record, while
 * LightCopy normally takes its contents over. StringDump turns the result into lines chosen by
 * flag bits, sub-errors included.
 */
#include "toolkit/xerror.h"

#ifndef _WIN32
#include <netdb.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "interfaces/runtime_services.h"
#include "platform/win32_text.h"
#include "toolkit/code_page_conversion.h"
#include "toolkit/cstring.h"
#include "toolkit/execution_frame.h"
#include "toolkit/messages.h"

namespace {

// The driver's name and version in the debug line of a raise site.
constexpr wchar_t kszModuleIE[] = L"ZTPSQL";

// These two lines stand in for a resource text that could not be loaded or that formatted to
// nothing, so the number of the message is still visible to whoever reads the record.
constexpr wchar_t kszRessourceNonChargee[] = L"##(CXError)-Ressource <%u> non chargée##";
constexpr wchar_t kszRessourceVide[] = L"##(CXError)-Ressource <%u> vide. LastError = <%u>##";
constexpr wchar_t kszPasDeDefinition[] =
    L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <%u>##";
constexpr wchar_t kszPasDeFabrique[] =
    L"##(CXError)-Pas de fabrique globale du runtime pour l'erreur <%d, %d, %d>##";

constexpr unsigned kdwIdSansMessage = 0xFFFFFFFFu;
// A line number with this value makes the dump use the caption that has no line argument. A line
// of 0, the value after RAZ, is printed as a number.
constexpr uint16_t kwLigneInconnue = 0xFFFF;
// The system's code for no memory: Windows' own there (12 reads "invalid access" on Windows),
// ENOMEM on Linux.
#ifdef _WIN32
constexpr unsigned knErreurSystemeMemoire = 8;  // ERROR_NOT_ENOUGH_MEMORY
#else
constexpr unsigned knErreurSystemeMemoire = 12;  // ENOMEM
#endif

// Messages of the dump.
enum : unsigned {
    // The arguments passed with these ids in _DumpSansSousErreurs must match the placeholders of
    // the resource texts in number, order and type, since they travel through an ellipsis that the
    // compiler cannot check against a text loaded at run time.
    MSG_DUMP_MODULE = 28842,
    MSG_DUMP_MODULE_INCONNU = 28843,
    MSG_DUMP_APPEL_VG = 28844,
    MSG_DUMP_TRAITEMENT = 28845,
    MSG_DUMP_TRAITEMENT_SANS_LIGNE = 25770,
    MSG_DUMP_FONCTION = 28846,
    MSG_DUMP_PAS_D_ERREUR = 28847,
    MSG_DUMP_NON_FATALE = 28848,
    MSG_DUMP_FATALE = 28849,
    MSG_DUMP_WARNING = 25311,
    MSG_DUMP_INDETERMINE = 28850,
    MSG_DUMP_CODE = 28851,
    MSG_DUMP_CODE55 = 28852,
    MSG_DUMP_CODE_SYSTEME = 28853,
    MSG_DUMP_PAS_DE_CODE_SYSTEME = 28854,
    MSG_DUMP_MESSAGE_SYSTEME = 28855,
    MSG_DUMP_PAS_DE_MESSAGE_SYSTEME = 28856,
    MSG_DUMP_QUE_S_EST_IL_PASSE = 28857,
    MSG_DUMP_PAS_DE_MESSAGE = 28858,
    MSG_DUMP_DEBOGAGE = 28859,
    MSG_DUMP_PAS_DE_DEBOGAGE = 28860,
    MSG_DUMP_INFOS = 28861,
    MSG_DUMP_PAS_D_INFO = 28862,
    MSG_DUMP_ID_DETAIL = 28863,
    MSG_DUMP_PAS_D_ID_DETAIL = 28864,
    MSG_DUMP_SOUS_ERREUR = 28865,
    MSG_PAS_ASSEZ_DE_MEMOIRE = 25193,
};

// A printf-style text (Windows conventions); empty when formatting fails.
CTString __clFormatV(const wchar_t* pszFormat, va_list args) {
    CTString cl;
    cl.FormatV(pszFormat, args);
    return cl;
}

bool __bVide(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

// A caption of the dump from the module's messages; the "not loaded" line when it is missing.
CTString __clLibelle(unsigned nId, ...) {
    // Pass pointers such as pszGet() for text arguments, not CTString objects, because the values
    // go through the ellipsis as they are. A failure does not stop the dump: the returned line
    // then names the id.
    CTString cl;
    va_list args;
    va_start(args, nId);
    const int bOk = DLLRES_bFormatMessageList(&gstMyModuleInfo39, nId, &cl, args);
    va_end(args);
    if (!bOk) cl.printf(kszRessourceNonChargee, nId);
    return cl;
}

// Lines of a dump in groups: each line ends with CR LF, and an empty line separates two groups
// that both wrote something.
class CDumpLignes {
public:
    explicit CDumpLignes(CTString& cl) : m_cl(cl) {}
    // Closing a group writes nothing; the separator waits for the next line. If groups 1 and 3
    // write and group 2 stays silent, one empty line stands between them instead of two.
    void NouveauGroupe() { m_bGroupeOuvert = false; }
    void Ligne(const wchar_t* psz) {
        if (!m_bGroupeOuvert && m_cl.nTaille() > 0) m_cl.Add(L"\r\n");
        m_bGroupeOuvert = true;
        m_cl.Add(psz);
        m_cl.Add(L"\r\n");
    }
    void Ligne(const CTString& cl) { Ligne(cl.pszGet()); }

private:
    CTString& m_cl;
    bool m_bGroupeOuvert = false;
};

// The dump line of each item type that has one.
struct STLigneInfo {
    CXError::eERRORINFOTYPE eType;
    const wchar_t* pszFormat;
};
// The placeholder must agree with the kind __eGetGenre gives the type, because DumpInfo picks the
// argument by that kind: %s for TEXTE, %d for ENTIER, %lld for ENTIER64 and %p for OBJET.
// EIT_EXCEPTIONDOTNET and EIT_EXCEPTIONJAVA are objects too; their pointer is passed and ignored.
constexpr STLigneInfo kastLignesInfo[] = {
    {CXError::EIT_SRCFILE, L"EIT_SRCFILE : <%s>"},
    {CXError::EIT_DSTFILE, L"EIT_DSTFILE : <%s>"},
    {CXError::EIT_USERNAME, L"EIT_USERNAME : <%s>"},
    {CXError::EIT_HELPFILE, L"EIT_HELPFILE : <%s>"},
    {CXError::EIT_PATHZTD, L"EIT_PATHZTD : <%s>"},
    {CXError::EIT_LOGICALTABLENAME, L"EIT_LOGICALTABLENAME : <%s>"},
    {CXError::EIT_ITEMNAME, L"EIT_ITEMNAME : <%s>"},
    {CXError::EIT_PATHFIC, L"EIT_PATHFIC : <%s>"},
    {CXError::EIT_PATHNDX, L"EIT_PATHNDX : <%s>"},
    {CXError::EIT_PATHMMO, L"EIT_PATHMMO : <%s>"},
    {CXError::EIT_LINKNAME, L"EIT_LINKNAME : <%s>"},
    {CXError::EIT_RECNUM, L"EIT_RECNUM : <%lld>"},
    {CXError::EIT_ODBCCODE, L"EIT_ODBCCODE : <%s>"},
    {CXError::EIT_ODBCDESCRIPTION, L"EIT_ODBCDESCRIPTION : <%s>"},
    {CXError::EIT_BASECODE, L"EIT_BASECODE : <%d>"},
    {CXError::EIT_NATIVECODE, L"EIT_NATIVECODE : <%d>"},
    {CXError::EIT_ADOCODE, L"EIT_ADOCODE : <%d>"},
    {CXError::EIT_BASEMESSAGE, L"EIT_BASEMESSAGE : <%s>"},
    {CXError::EIT_NATIVEMESSAGE, L"EIT_NATIVEMESSAGE : <%s>"},
    {CXError::EIT_ADOMESSAGE, L"EIT_ADOMESSAGE : <%s>"},
    {CXError::EIT_DATAACCESS, L"EIT_DATAACCESS : <%p>"},
    {CXError::EIT_INFOCLIENT, L"EIT_INFOCLIENT : <%s>"},
    {CXError::EIT_INFOSERVEUR, L"EIT_INFOSERVEUR : <%s>"},
    {CXError::EIT_PILEVG, L"EIT_PILEVG :\r\n%s"},
    {CXError::EIT_DATEHEURE, L"EIT_DATEHEURE : %s"},
    {CXError::EIT_LOCKINFO, L"EIT_LOCKINFO : %s"},
    {CXError::EIT_CORRIGE_ETAT, L"EIT_CORRIGE_ETAT : %s"},
    {CXError::EIT_INFOCS, L"EIT_INFOCS : <%s>"},
    {CXError::EIT_XINFO, L"EIT_XINFO : <%d>"},
    {CXError::EIT_COMPOSANT, L"EIT_COMPOSANT :\r\n%s"},
    {CXError::EIT_SERVEURCS, L"EIT_SERVEURCS : <%s>"},
    {CXError::EIT_PILEC, L"EIT_PILEC :\r\n%s"},
    {CXError::EIT_QLOCKTIME, L"EIT_QLOCKTIME : <%lld>"},
    {CXError::EIT_QCNXID, L"EIT_QCNXID : <%d>"},
    {CXError::EIT_EXCEPTIONDOTNET, L"EIT_EXCEPTIONDOTNET"},
    {CXError::EIT_POSITION_ERREUR, L"EIT_POSITION_ERREUR : <%s>"},
    {CXError::EIT_EXCEPTION_CLASS_NAME, L"EIT_EXCEPTION_CLASS_NAME : <%s>"},
    {CXError::EIT_TYPE_ZTFILE, L"EIT_TYPE_ZTFILE : <%d>"},
    {CXError::EIT_IDCODE, L"EIT_IDCODE : <%d>"},
    {CXError::EIT_EXCEPTIONJAVA, L"EIT_EXCEPTIONJAVA"},
    {CXError::EIT_CODEHTTP, L"EIT_CODEHTTP : <%d>"},
};

// Null means the type has no row, and DumpInfo then leaves the dump untouched. EIT_POINTEUR is
// such a type.
const wchar_t* __pszFormatInfo(CXError::eERRORINFOTYPE eType) {
    for (const STLigneInfo& st : kastLignesInfo)
        if (st.eType == eType) return st.pszFormat;
    return nullptr;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------

void CXError::_Init(unsigned nModuleNumber) {
    m_nModuleNumber = nModuleNumber;
}

// The module number, 0 without module information, is set before the copy because the copy
// compares it with the source's. With a null pclAutre both copy routines return at once. With
// bLight set the other record is normally emptied into this one, so its contents must not be
// needed afterwards.
CXError::CXError(const _stMyModuleInfo* pstInfo, CXError* pclAutre, int bLight) {
    _Init(pstInfo ? static_cast<unsigned>(pstInfo->nModuleNumber) : 0);
    if (bLight)
        LightCopy(pclAutre);
    else
        Copy(pclAutre);
}

CXError::CXError(unsigned nModuleNumber, CXError* pclAutre, int bLight) {
    _Init(nModuleNumber);
    if (bLight)
        LightCopy(pclAutre);
    else
        Copy(pclAutre);
}

CXError::CXError(const _stMyModuleInfo* pstInfo, CXError& clAutre, int) : CXError(pstInfo, clAutre) {}

CXError::CXError(const _stMyModuleInfo* pstInfo, const CXError& clAutre) {
    _Init(pstInfo ? static_cast<unsigned>(pstInfo->nModuleNumber) : 0);
    Copy(&clAutre);
}

// The base is built afresh instead of being copied, so state kept there stays the source's own.
// Module number 0 means an EIT_DATAACCESS item comes across only when the source's number is 0 as
// well.
CXError::CXError(const CXError& clAutre) : CZTUnknown() {
    _Init(0);
    Copy(&clAutre);
}

// Goes through ChangeUserErrorList, so a code missing from the table yields an EL_FATAL record
// with a debug line and no user message.
CXError::CXError(const _stMyModuleInfo* pstInfo, unsigned nUserErrorCode, ...) : CXError(pstInfo) {
    va_list args;
    va_start(args, nUserErrorCode);
    ChangeUserErrorList(pstInfo, nUserErrorCode, args);
    va_end(args);
}

CXError::CXError(const _stMyModuleInfo* pstInfo, unsigned nUserErrorCode, va_list args) : CXError(pstInfo) {
    ChangeUserErrorList(pstInfo, nUserErrorCode, args);
}

CXError::CXError(const _stMyModuleInfo* pstInfo, const wchar_t* pszDebug, unsigned nUserErrorCode, ...)
    : CXError(pstInfo) {
    va_list args;
    va_start(args, nUserErrorCode);
    ChangeUserErrorList(pstInfo, nUserErrorCode, args);
    va_end(args);
    AddDebugMessageNoFormat(pszDebug);
}

CXError::CXError(const _stMyModuleInfo* pstInfo, const wchar_t* pszDebug, unsigned nUserErrorCode,
                 va_list args)
    : CXError(pstInfo) {
    ChangeUserErrorList(pstInfo, nUserErrorCode, args);
    AddDebugMessageNoFormat(pszDebug);
}

// For a record that is going away: the text slots are freed but keep their old addresses, so
// nothing may read them afterwards. RAZ is the way to empty a record that lives on.
void CXError::_FreeOwned() {
    for (wchar_t* CXError::*ppsz : s_tabOwnedTexts()) free(this->*ppsz);
    if (m_tabInfo.nGetNbElement() > 0) _DeleteAllInfo();
    // Not through the virtual slot: the record is being destroyed.
    if (m_ptabSubError != nullptr) CXError::__DeleteAllSubError();
}

// --- Text slots --------------------------------------------------------------------------------

wchar_t* CXError::__vpszAllocString(wchar_t** ppszSlot, const wchar_t* pszTexte) {
    // Null text empties the slot and returns null, the same result as a failed copy, so null alone
    // does not tell a caller that memory ran out.
    if (ppszSlot == nullptr) return nullptr;
    if (pszTexte == nullptr) {
        __vDeleteString(ppszSlot);
        return nullptr;
    }
    // Copied before the old text goes: the new text may be a part of it.
    wchar_t* pszCopie = STR_pszCreateW(pszTexte);
    if (pszCopie == nullptr) return nullptr;
    free(*ppszSlot);
    *ppszSlot = pszCopie;
    return pszCopie;
}

wchar_t* CXError::__vpszReallocString(wchar_t** ppszSlot, const wchar_t* pszTexte) {
    if (ppszSlot == nullptr) return nullptr;
    // The text already in the slot needs no work. A pointer into the middle of it is another
    // address and goes through the copy below, which frees the old block after reading.
    if (pszTexte != nullptr && pszTexte == *ppszSlot) return *ppszSlot;
    return __vpszAllocString(ppszSlot, pszTexte);
}

wchar_t* CXError::__vpszReallocString(wchar_t** ppszSlot, size_t n) {
    // Room for n characters plus the terminator: n = 5 asks for 6. The limit keeps (n + 1) *
    // sizeof(wchar_t) from wrapping round: with a 4-byte wchar_t and a 64-bit size_t the largest n
    // let through is 2^62 - 2, which needs 2^64 - 4 bytes.
    if (ppszSlot == nullptr || n >= SIZE_MAX / sizeof(wchar_t)) return nullptr;
    // Noted before realloc, because a new block has no defined contents: it is made an empty
    // string, while an existing text keeps its start up to n characters.
    const bool bNouveau = *ppszSlot == nullptr;
    auto* psz = static_cast<wchar_t*>(realloc(*ppszSlot, (n + 1) * sizeof(wchar_t)));
    if (psz == nullptr) return nullptr;
    if (bNouveau) psz[0] = 0;
    psz[n] = 0;
    *ppszSlot = psz;
    return psz;
}

wchar_t* CXError::__vpszConcatString(wchar_t** ppszSlot, const wchar_t* pszTexte) {
    if (ppszSlot == nullptr) return nullptr;
    if (__bVide(pszTexte)) return *ppszSlot;
    if (*ppszSlot == nullptr) return __vpszAllocString(ppszSlot, pszTexte);
    wchar_t* psz = STR_pszConcat(*ppszSlot, pszTexte, L"");
    if (psz == nullptr) return nullptr;
    free(*ppszSlot);
    *ppszSlot = psz;
    return psz;
}

void CXError::__vDeleteString(wchar_t** ppszSlot) {
    if (ppszSlot == nullptr) return;
    free(*ppszSlot);
    *ppszSlot = nullptr;
}

void CXError::_AppendLine(wchar_t** ppszSlot, const wchar_t* pszTexte) {
    // An empty text still adds a line break to a slot that has text, but leaves an empty slot
    // alone: "A" plus "" gives "A\r\n". The NoFormat callers filter empty texts out before they
    // get here.
    if (pszTexte == nullptr) pszTexte = L"";
    if (!__bVide(*ppszSlot)) {
        wchar_t* psz = STR_pszConcat(L"\r\n", pszTexte, L"");
        if (psz == nullptr) return;
        __vpszConcatString(ppszSlot, psz);
        free(psz);
    } else if (pszTexte[0] != 0) {
        __vpszReallocString(ppszSlot, pszTexte);
    }
}

// The mirror of _AppendLine: with "A" in the slot, adding "B" gives "B\r\nA". The whole text is
// built before the slot is replaced, since the old text is its last piece.
void CXError::_PrependLine(wchar_t** ppszSlot, const wchar_t* pszTexte) {
    if (pszTexte == nullptr) pszTexte = L"";
    if (!__bVide(*ppszSlot)) {
        wchar_t* psz = STR_pszConcat(pszTexte, L"\r\n", *ppszSlot);
        if (psz == nullptr) return;
        __vpszReallocString(ppszSlot, psz);
        free(psz);
    } else if (pszTexte[0] != 0) {
        __vpszReallocString(ppszSlot, pszTexte);
    }
}

// --- Reset and level ---------------------------------------------------------------------------

void CXError::RAZ() {
    // Every runtime call ends with an error object that was never filled: the empty texts are passed
    // by.
    for (wchar_t* CXError::*ppsz : s_tabOwnedTexts())
        if (this->*ppsz != nullptr) __vDeleteString(&(this->*ppsz));
    m_tabErrorId.SupprimeToutEtLibere();
    _DeleteAllInfo();
    __DeleteAllSubError();
    // The module number is not reset here, so the comparison made for EIT_DATAACCESS items still
    // works after a reset; __RAZALL clears it too.
    m_eLevel = EL_NOERROR;
    m_nUserErrorCode = 0;
    m_nUserErrorCode55 = 0;
    m_nDetailId = 0;
    m_dwSystemErrorCode = 0;
    m_nFunctionSyntax = 0;
    m_wTraitmentLine = 0;
    m_wTraitmentThread = 0;
}

void CXError::__RAZALL() {
    RAZ();
    m_nModuleNumber = 0;
}

void CXError::SetErrorLevel(eERRORLEVEL eLevel) {
    // Setting the level the record already has changes nothing, not even for EL_NOERROR: texts
    // added before a level was given survive. Going from another level to EL_NOERROR runs RAZ,
    // which drops the codes, items and sub-errors as well.
    if (eLevel == m_eLevel) return;
    if (eLevel == EL_NOERROR) {
        RAZ();
        return;
    }
    m_eLevel = eLevel;
}

// --- Texts -------------------------------------------------------------------------------------

void CXError::AddUserMessage(const wchar_t* pszTexte) {
    _AppendLine(&m_pszUserMessage, pszTexte);
}

void CXError::AddUserMessageNoFormat(const wchar_t* pszTexte) {
    if (!__bVide(pszTexte)) _AppendLine(&m_pszUserMessage, pszTexte);
}

void CXError::AddDebugMessageNoFormat(const wchar_t* pszTexte) {
    if (!__bVide(pszTexte)) _AppendLine(&m_pszDebugMessage, pszTexte);
}

void CXError::AddUserMessageFirst(const wchar_t* pszTexte) {
    _PrependLine(&m_pszUserMessage, pszTexte);
}

void CXError::AddDebugMessageFirst(const wchar_t* pszTexte) {
    if (!__bVide(pszTexte)) _PrependLine(&m_pszDebugMessage, pszTexte);
}

bool CXError::_bFormatMessage(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args, CTString* pclTexte,
                              CTString* pclEchec) {
    // Loading and formatting fail with different lines: a missing resource names the id, while a
    // result of length 0 also reports errno. Use pclTexte after a true result; after false the
    // explanation is in pclEchec.
    CTString clMessage;
    if (!DLLRES_bLoadString(pstInfo, nId, &clMessage)) {
        pclEchec->printf(kszRessourceNonChargee, nId);
        return false;
    }
    if (DLLRES_dwFormatMessage(clMessage.pszGet(), pclTexte, args) == 0) {
        // Read before printf, which may change errno itself.
        const int nErreur = errno;
        pclEchec->printf(kszRessourceVide, nId, static_cast<unsigned>(nErreur));
        return false;
    }
    return true;
}

void CXError::_AddUserMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args, bool bFirst) {
    InitModInfo(pstInfo, 0);
    // The id list follows the order of the messages: the last one put in front is at index 0. The
    // id is recorded even when its text cannot be formatted, so the list may be longer than the
    // message.
    if (bFirst)
        m_tabErrorId.Insere(&nId, 0);
    else
        m_tabErrorId.Ajoute(&nId);
    CTString clTexte, clEchec;
    if (!_bFormatMessage(pstInfo, nId, args, &clTexte, &clEchec)) {
        AddDebugMessageNoFormat(clEchec.pszGet());
        return;
    }
    if (bFirst)
        _PrependLine(&m_pszUserMessage, clTexte.pszGet());
    else
        _AppendLine(&m_pszUserMessage, clTexte.pszGet());
}

void CXError::AddUserMessage(const _stMyModuleInfo* pstInfo, unsigned nId, ...) {
    va_list args;
    va_start(args, nId);
    _AddUserMessageList(pstInfo, nId, args, false);
    va_end(args);
}

void CXError::AddUserMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args) {
    _AddUserMessageList(pstInfo, nId, args, false);
}

void CXError::AddUserMessageFirst(const _stMyModuleInfo* pstInfo, unsigned nId, ...) {
    va_list args;
    va_start(args, nId);
    _AddUserMessageList(pstInfo, nId, args, true);
    va_end(args);
}

void CXError::AddUserMessageListFirst(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args) {
    _AddUserMessageList(pstInfo, nId, args, true);
}

void CXError::AddDebugMessage(const _stMyModuleInfo* pstInfo, unsigned nId, ...) {
    va_list args;
    va_start(args, nId);
    AddDebugMessageList(pstInfo, nId, args);
    va_end(args);
}

void CXError::AddDebugMessageList(const _stMyModuleInfo* pstInfo, unsigned nId, va_list args) {
    // Unlike a user message, a debug message adds neither an id to the list nor module
    // information. When the text cannot be built, the failure line takes its place.
    if (nId == kdwIdSansMessage) return;
    CTString clTexte, clEchec;
    if (_bFormatMessage(pstInfo, nId, args, &clTexte, &clEchec))
        AddDebugMessageNoFormat(clTexte.pszGet());
    else
        AddDebugMessageNoFormat(clEchec.pszGet());
}

void CXError::AddDebugMessagePrintf(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    // The temporary CTString lives until the end of this statement, long enough for the text to be
    // copied. A format that fails gives an empty text and adds nothing.
    AddDebugMessageNoFormat(__clFormatV(pszFormat, args).pszGet());
    va_end(args);
}

// --- Codes and identifiers ---------------------------------------------------------------------

unsigned CXError::nGetErrorId(int nIndice) const {
    if (nIndice < 0 || nIndice >= m_tabErrorId.nGetNbElement()) return 0;
    return m_tabErrorId[nIndice];
}

void CXError::AddErrorId(unsigned nId) {
    m_tabErrorId.Ajoute(&nId);
}

void CXError::SetFunctionName(const wchar_t* pszNom, unsigned char nSyntaxe) {
    if (__vpszReallocString(&m_pszFunctionName, pszNom) != nullptr) m_nFunctionSyntax = nSyntaxe;
}

void CXError::SetVMContext(const wchar_t* pszTraitement, const wchar_t* pszObjet, uint32_t dwTypeZTFile,
                           uint32_t dwIdCode, uint16_t wLigne, uint16_t wThread) {
    // Both calls run whatever the first one returns, hence two variables instead of one &&
    // expression, so null for one text still updates the other.
    const bool bTraitement = __vpszReallocString(&m_pszTraitmentCaption, pszTraitement) != nullptr;
    const bool bObjet = __vpszReallocString(&m_pszObjectName, pszObjet) != nullptr;
    m_wTraitmentLine = wLigne;
    m_wTraitmentThread = wThread;
    // The two numbers go in only when both texts were stored; null or a failed copy for either one
    // leaves the items as they were.
    if (bTraitement && bObjet) {
        AddInfo(EIT_TYPE_ZTFILE, &dwTypeZTFile);
        AddInfo(EIT_IDCODE, &dwIdCode);
    }
}

// --- Information items -------------------------------------------------------------------------

CXError::eVALEUR CXError::__eGetGenre(eERRORINFOTYPE eType) {
    // This switch decides how a value is stored, copied, freed and printed. Types in range that
    // are not listed are texts, so a new number or object type needs a case here: otherwise
    // _bCopieInfo would read its value as a wide string.
    switch (eType) {
        case EIT_NONE:
        case EIT_RESERVE_34:
        case EIT_RESERVE_35:
            return eVALEUR::AUCUNE;
        case EIT_RECNUM:
        case EIT_QLOCKTIME:
            return eVALEUR::ENTIER64;
        case EIT_BASECODE:
        case EIT_NATIVECODE:
        case EIT_ADOCODE:
        case EIT_XINFO:
        case EIT_QCNXID:
        case EIT_TYPE_ZTFILE:
        case EIT_IDCODE:
        case EIT_CODEHTTP:
            return eVALEUR::ENTIER;
        case EIT_DATAACCESS:
        case EIT_EXCEPTIONDOTNET:
        case EIT_EXCEPTIONJAVA:
            return eVALEUR::OBJET;
        case EIT_POINTEUR:
            return eVALEUR::POINTEUR;
        default:
            return eType > EIT_NONE && eType <= EIT_DERNIER ? eVALEUR::TEXTE : eVALEUR::AUCUNE;
    }
}

const void* CXError::__pValeur(const _stERRORINFO& st) {
    // Texts and objects are returned as the pointer itself, integers as the address of the stored
    // number. Such an address is good only until the item is replaced or removed, or the table
    // moves.
    switch (__eGetGenre(st.eType)) {
        case eVALEUR::TEXTE:
            return st.uValeur.psz;
        case eVALEUR::ENTIER:
            return &st.uValeur.n;
        case eVALEUR::ENTIER64:
            return &st.uValeur.ll;
        case eVALEUR::OBJET:
            return st.uValeur.pcl;
        case eVALEUR::POINTEUR:
            return st.uValeur.p;
        case eVALEUR::AUCUNE:
            break;
    }
    return nullptr;
}

int CXError::_nChercheInfo(eERRORINFOTYPE eType) const {
    for (int i = 0; i < m_tabInfo.nGetNbElement(); ++i)
        if (m_tabInfo[i].eType == eType) return i;
    return -1;
}

void CXError::_FreeInfo(_stERRORINFO& st) {
    // Numbers and plain pointers own nothing. For EIT_POINTEUR this means the pointed data stays
    // the caller's and must live as long as the item is used.
    switch (__eGetGenre(st.eType)) {
        case eVALEUR::TEXTE:
            free(st.uValeur.psz);
            st.uValeur.psz = nullptr;
            break;
        case eVALEUR::OBJET:
            CZTUnknown::_Release(st.uValeur.pcl);
            st.uValeur.pcl = nullptr;
            break;
        default:
            break;
    }
}

// A new item holding its own copy of the value (a text copied, an object referenced); false when
// memory ran out or the type is never stored.
bool CXError::_bCopieInfo(eERRORINFOTYPE eType, const void* pValeur, _stERRORINFO& stCible) {
    stCible.eType = eType;
    stCible.uValeur.ll = 0;
    switch (__eGetGenre(eType)) {
        case eVALEUR::TEXTE:
            stCible.uValeur.psz = STR_pszCreateW(static_cast<const wchar_t*>(pValeur));
            return stCible.uValeur.psz != nullptr;
        case eVALEUR::ENTIER:
            memcpy(&stCible.uValeur.n, pValeur, sizeof stCible.uValeur.n);
            return true;
        case eVALEUR::ENTIER64:
            memcpy(&stCible.uValeur.ll, pValeur, sizeof stCible.uValeur.ll);
            return true;
        case eVALEUR::OBJET:
            stCible.uValeur.pcl = static_cast<CZTUnknown*>(const_cast<void*>(pValeur));
            CZTUnknown::_AddRef(stCible.uValeur.pcl);
            return true;
        case eVALEUR::POINTEUR:
            stCible.uValeur.p = const_cast<void*>(pValeur);
            return true;
        case eVALEUR::AUCUNE:
            break;
    }
    return false;
}

void CXError::AddInfo(eERRORINFOTYPE eType, const void* pValeur) {
    // Null is refused even for a type already present; use DeleteInfo to remove an item.
    if (pValeur == nullptr || __eGetGenre(eType) == eVALEUR::AUCUNE) return;
    const int nIndice = _nChercheInfo(eType);
    if (nIndice >= 0 && __eGetGenre(eType) == eVALEUR::OBJET && m_tabInfo[nIndice].uValeur.pcl == pValeur)
        return;
    _stERRORINFO stNouveau;
    // The copy is made before the old item goes, for two reasons: a failed copy keeps the old
    // value, and pValeur may be the address that bGetInfo gave for this very item.
    if (!_bCopieInfo(eType, pValeur, stNouveau)) return;
    if (nIndice >= 0) {
        _FreeInfo(m_tabInfo[nIndice]);
        // Plain assignment hands the text or reference to the table, so stNouveau must not be
        // freed after it. When the append below fails, nothing has taken the value over and it is
        // freed.
        m_tabInfo[nIndice] = stNouveau;
    } else if (!m_tabInfo.Ajoute(&stNouveau)) {
        _FreeInfo(stNouveau);
    }
}

void CXError::GetInfo(int nIndice, eERRORINFOTYPE* peType, const void** ppValeur) const {
    const bool bDedans = nIndice >= 0 && nIndice < m_tabInfo.nGetNbElement();
    if (peType) *peType = bDedans ? m_tabInfo[nIndice].eType : EIT_NONE;
    if (ppValeur) *ppValeur = bDedans ? __pValeur(m_tabInfo[nIndice]) : nullptr;
}

int CXError::bGetInfo(eERRORINFOTYPE eType, const void** ppValeur) const {
    const int nIndice = _nChercheInfo(eType);
    if (ppValeur) *ppValeur = nIndice >= 0 ? __pValeur(m_tabInfo[nIndice]) : nullptr;
    return nIndice >= 0 ? 1 : 0;
}

void CXError::DeleteInfo(eERRORINFOTYPE eType) {
    // Walks backwards because Supprime shifts the later items down: removing index 1 on the way up
    // would move item 2 to 1 and step over it.
    for (int i = m_tabInfo.nGetNbElement() - 1; i >= 0; --i) {
        if (m_tabInfo[i].eType != eType) continue;
        _FreeInfo(m_tabInfo[i]);
        m_tabInfo.Supprime(i, 1);
    }
}

void CXError::_DeleteAllInfo() {
    // The array does not know what its items own, so the values are freed one by one before the
    // storage goes.
    for (int i = m_tabInfo.nGetNbElement() - 1; i >= 0; --i) _FreeInfo(m_tabInfo[i]);
    m_tabInfo.SupprimeToutEtLibere();
}

uint32_t CXError::_dwGetNombre(eERRORINFOTYPE eType, uint32_t dwAbsent) const {
    const int nIndice = _nChercheInfo(eType);
    return nIndice >= 0 ? static_cast<uint32_t>(m_tabInfo[nIndice].uValeur.n) : dwAbsent;
}

uint32_t CXError::dwGetTypeZTFile() const {
    return _dwGetNombre(EIT_TYPE_ZTFILE, 0);
}

uint32_t CXError::dwGetIdCode() const {
    return _dwGetNombre(EIT_IDCODE, 0xFFFFFFFFu);
}

void CXError::__SetXInfo(uint32_t dwBits, int bSet) {
    // A missing item counts as 0, and clearing bits writes the item too. With 5 stored, setting 2
    // gives 7, and then clearing 1 gives 6.
    uint32_t dw = _dwGetNombre(EIT_XINFO, 0);
    dw = bSet ? (dw | dwBits) : (dw & ~dwBits);
    AddInfo(EIT_XINFO, &dw);
}

int CXError::__bGetXInfo(uint32_t dwBit) const {
    return (_dwGetNombre(EIT_XINFO, 0) & dwBit) != 0 ? 1 : 0;
}

// --- System error ------------------------------------------------------------------------------

void CXError::SetSystemError(unsigned nCode, const wchar_t* pszTexte) {
    m_dwSystemErrorCode = nCode;
    __vpszReallocString(&m_pszSystemErrorMessage, pszTexte);
}

void CXError::SetSystemErrorParam(unsigned nCode, ...) {
    va_list args;
    va_start(args, nCode);
    _SetSystemErrorParamList(nCode, args);
    va_end(args);
}

void CXError::_SetSystemErrorParamList(unsigned nCode, va_list) {
    // The optional arguments are not used. errno is read at once, since later calls may change it.
    // On Linux the text is looked up from errno and nCode is just recorded, so a caller that wants
    // matching text must set errno first, as SetErrorNoMemory does.
    const int nErreur = errno;
    m_dwSystemErrorCode = nCode;
    if (nCode == 0) {
        __vDeleteString(&m_pszSystemErrorMessage);
        return;
    }
    wchar_t* pszTexte = nullptr;
#ifdef _WIN32
    errno = nErreur;
    // The code is the system's own (GetLastError), and so is its text.
    FormatMessageMalloc(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, nCode, &pszTexte,
                        nullptr);
#else
    // The toolkit's own codes (0x80000000 and above, such as its no-memory code) have no text in
    // the C library: they read as "resource temporarily unavailable".
    errno = static_cast<unsigned>(nErreur) >= 0x80000000u ? EAGAIN : nErreur;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0, 0,
                     reinterpret_cast<wchar_t*>(&pszTexte), 0, nullptr);
#endif
    // The slot takes its own copy, so the looked-up text is freed here; free accepts the null left
    // by a failed look-up.
    if (pszTexte != nullptr) __vpszReallocString(&m_pszSystemErrorMessage, pszTexte);
    free(pszTexte);
}

void CXError::SetSystemErrorForGetHostBy(unsigned nCode) {
    // On Linux the text comes from h_errno, which the resolver functions set instead of errno, and
    // nCode is recorded as given. Call this before another look-up changes h_errno.
    m_dwSystemErrorCode = nCode;
#ifdef _WIN32
    // Name look-ups report through the system's own codes.
    wchar_t* pszTexte = nullptr;
    FormatMessageMalloc(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, nCode, &pszTexte,
                        nullptr);
#else
    wchar_t* pszTexte = pszCSTR2XSTR(hstrerror(h_errno), -1, CP_UTF8);
#endif
    if (pszTexte != nullptr) __vpszReallocString(&m_pszSystemErrorMessage, pszTexte);
    free(pszTexte);
}

void CXError::SetSystemErrorMessage(const wchar_t* pszTexte) {
    SetSystemError(0, pszTexte);
}

void CXError::SetSystemErrorMessageA(const char* pszUTF8) {
    m_dwSystemErrorCode = 0;
    if (pszUTF8 == nullptr) {
        __vDeleteString(&m_pszSystemErrorMessage);
        return;
    }
    wchar_t* pszTexte = pszCSTR2XSTR(pszUTF8, -1, CP_UTF8);
    if (pszTexte != nullptr) __vpszReallocString(&m_pszSystemErrorMessage, pszTexte);
    free(pszTexte);
}

void CXError::SetSystemErrorMessagePrintf(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    SetSystemError(0, __clFormatV(pszFormat, args).pszGet());
    va_end(args);
}

void CXError::SetSystemErrorMessage(unsigned nCode, const wchar_t* pszTexte) {
    SetSystemError(nCode, pszTexte);
}

void CXError::SetSystemErrorMessagePrintf(unsigned nCode, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    SetSystemError(nCode, __clFormatV(pszFormat, args).pszGet());
    va_end(args);
}

void CXError::SetSystemErrorMessage(const _stMyModuleInfo* pstInfo, unsigned nId, ...) {
    CTString clTexte, clEchec;
    va_list args;
    va_start(args, nId);
    const bool bOk = _bFormatMessage(pstInfo, nId, args, &clTexte, &clEchec);
    va_end(args);
    SetSystemError(0, bOk ? clTexte.pszGet() : clEchec.pszGet());
}

// --- Copies and sub-errors ---------------------------------------------------------------------

bool CXError::_bContient(const CXError* pcl) const {
    // A record contains itself, and the search goes down through the whole tree. The copy and move
    // routines rely on this to spot a source that lies inside the target or around it.
    if (pcl == this) return true;
    for (int i = 0; i < nGetNbSubError(); ++i)
        if ((*m_ptabSubError)[i]->_bContient(pcl)) return true;
    return false;
}

void CXError::_CopieInfos(const CXError& clAutre) {
    _DeleteAllInfo();
    for (int i = 0; i < clAutre.m_tabInfo.nGetNbElement(); ++i) {
        const _stERRORINFO& st = clAutre.m_tabInfo[i];
        // A data access belongs to the module that recorded it.
        if (st.eType == EIT_DATAACCESS && clAutre.m_nModuleNumber != m_nModuleNumber) continue;
        _stERRORINFO stCopie;
        if (!_bCopieInfo(st.eType, __pValeur(st), stCopie)) continue;
        if (!m_tabInfo.Ajoute(&stCopie)) _FreeInfo(stCopie);
    }
}

void CXError::Copy(const CXError* pclAutre) {
    if (pclAutre == nullptr || pclAutre == this) return;
    // Copied aside first when it is one of this record's sub-errors, which go below.
    if (_bContient(pclAutre)) {
        // Built with this record's module number, so a data access item is judged here against the
        // real source and then passes the second copy.
        const CXError clDeCote(m_nModuleNumber, const_cast<CXError*>(pclAutre), 0);
        Copy(&clDeCote);
        return;
    }
    // A copy is the other record: sub-errors of this record's previous error would not belong to it.
    __DeleteAllSubError();
    // m_nModuleNumber is not copied: the record stays that of its own module, which the item
    // filter in _CopieInfos depends on.
    m_eLevel = pclAutre->m_eLevel;
    m_nUserErrorCode = pclAutre->m_nUserErrorCode;
    m_nUserErrorCode55 = pclAutre->m_nUserErrorCode55;
    m_dwSystemErrorCode = pclAutre->m_dwSystemErrorCode;
    m_nDetailId = pclAutre->m_nDetailId;
    m_nFunctionSyntax = pclAutre->m_nFunctionSyntax;
    m_wTraitmentLine = pclAutre->m_wTraitmentLine;
    m_wTraitmentThread = pclAutre->m_wTraitmentThread;
    __vpszReallocString(&m_pszUserMessage, pclAutre->m_pszUserMessage);
    __vpszReallocString(&m_pszDebugMessage, pclAutre->m_pszDebugMessage);
    __vpszReallocString(&m_pszFunctionName, pclAutre->m_pszFunctionName);
    __vpszReallocString(&m_pszModName, pclAutre->m_pszModName);
    __vpszReallocString(&m_pszModVersion, pclAutre->m_pszModVersion);
    __vpszReallocString(&m_pszSystemErrorMessage, pclAutre->m_pszSystemErrorMessage);
    __vpszReallocString(&m_pszTraitmentCaption, pclAutre->m_pszTraitmentCaption);
    __vpszReallocString(&m_pszObjectName, pclAutre->m_pszObjectName);
    m_tabErrorId._Duplique(pclAutre->m_tabErrorId);
    _CopieInfos(*pclAutre);
    // Counted first: appending to this record must not change what is copied when the other record
    // is one of this record's own ancestors.
    const int nSousErreurs = pclAutre->nGetNbSubError();
    // Full copies with bNoUserMessage set: the user message was copied above, and the first
    // sub-error added would otherwise append its own message to it.
    for (int i = 0; i < nSousErreurs; ++i) __AddSubError(pclAutre->pclGetSubError(i), 0, 1);
}

void CXError::vCopy(const CXError* pclAutre) {
    Copy(pclAutre);
}

// Takes the other record's contents into this empty record; the other is left empty.
void CXError::_DeplaceDepuis(CXError& clAutre) {
    m_eLevel = clAutre.m_eLevel;
    m_nUserErrorCode = clAutre.m_nUserErrorCode;
    m_nUserErrorCode55 = clAutre.m_nUserErrorCode55;
    m_dwSystemErrorCode = clAutre.m_dwSystemErrorCode;
    m_nDetailId = clAutre.m_nDetailId;
    m_nFunctionSyntax = clAutre.m_nFunctionSyntax;
    m_wTraitmentLine = clAutre.m_wTraitmentLine;
    m_wTraitmentThread = clAutre.m_wTraitmentThread;
    for (wchar_t* CXError::*pmTexte :
         {&CXError::m_pszUserMessage, &CXError::m_pszDebugMessage, &CXError::m_pszFunctionName,
          &CXError::m_pszModName, &CXError::m_pszModVersion, &CXError::m_pszSystemErrorMessage,
          &CXError::m_pszTraitmentCaption, &CXError::m_pszObjectName}) {
        __vDeleteString(&(this->*pmTexte));
        this->*pmTexte = clAutre.*pmTexte;
        // Nulled at once, otherwise the RAZ at the end would free the text this record now owns.
        clAutre.*pmTexte = nullptr;
    }
    m_tabErrorId.Recupere(clAutre.m_tabErrorId);
    _DeleteAllInfo();
    for (int i = 0; i < clAutre.m_tabInfo.nGetNbElement(); ++i) {
        _stERRORINFO& st = clAutre.m_tabInfo[i];
        // Same rule as in _CopieInfos: a data access item does not cross to a record of another
        // module. The item is then freed, since the source is being emptied and nobody else would
        // release it.
        const bool bGarde = st.eType != EIT_DATAACCESS || clAutre.m_nModuleNumber == m_nModuleNumber;
        if (!bGarde || !m_tabInfo.Ajoute(&st)) _FreeInfo(st);
    }
    clAutre.m_tabInfo.SupprimeToutEtLibere();
    __DeleteAllSubError();
    m_ptabSubError = clAutre.m_ptabSubError;
    clAutre.m_ptabSubError = nullptr;
    clAutre.RAZ();
}

void CXError::LightCopy(CXError* pclAutre) {
    if (pclAutre == nullptr || pclAutre == this) return;
    // A record cannot take in a record that holds it: that would make it its own sub-error.
    if (pclAutre->_bContient(this)) {
        Copy(pclAutre);
        return;
    }
    // Moved aside first: the other record may be one of this record's sub-errors, which the reset
    // below deletes.
    CXError clDeCote(m_nModuleNumber, nullptr, 0);
    clDeCote._DeplaceDepuis(*pclAutre);
    // This may destroy the source when it is a sub-error, which is why its contents already sit in
    // clDeCote and pclAutre is not touched again.
    RAZ();
    _DeplaceDepuis(clDeCote);
}

void CXError::__AddSubError(CXError* pclError, int bLight, int bNoUserMessage) {
    if (pclError == nullptr) return;
    if (m_ptabSubError == nullptr) {
        m_ptabSubError = new (std::nothrow) CTTableau<CXError*>(10, 30);
        if (m_ptabSubError == nullptr) return;
    }
    // Room first, so that a record moved in is never lost to a failed append.
    if (!m_ptabSubError->AgranditMemoire(1)) return;
    // A record that holds this one (this one included) is copied: moved, it would become its own
    // sub-error.
    const bool bDeplace = bLight && !pclError->_bContient(this);
    auto* pclNouveau = new (std::nothrow) CXError(m_nModuleNumber, pclError, bDeplace ? 1 : 0);
    if (pclNouveau == nullptr) return;
    // This reference is the one __DeleteAllSubError releases.
    pclNouveau->dwAddRef();
    m_ptabSubError->Ajoute(&pclNouveau);
    // Only a sub-error added to an empty list passes its message up, so a chain of causes does not
    // pile up in the user message; bNoUserMessage turns this off.
    if (!bNoUserMessage && m_ptabSubError->nGetNbElement() == 1)
        AddUserMessageNoFormat(pclNouveau->m_pszUserMessage);
}

void CXError::__DeleteAllSubError() {
    if (m_ptabSubError == nullptr) return;
    // The list is detached before the releases, so code reached from them finds a record without
    // sub-errors and not one that is half torn down.
    CTTableau<CXError*>* ptab = m_ptabSubError;
    m_ptabSubError = nullptr;
    for (int i = ptab->nGetNbElement() - 1; i >= 0; --i) CZTUnknown::_Release((*ptab)[i]);
    delete ptab;
}

CXError* CXError::pclGetSubError(int nIndice) const {
    if (nIndice < 0 || nIndice >= nGetNbSubError()) return nullptr;
    return (*m_ptabSubError)[nIndice];
}

// --- The module's error table ------------------------------------------------------------------

unsigned CXError::nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* pstInfo, unsigned nCode) {
    return ::nGetRessourceIdFromUserErrorCode(pstInfo, nCode);
}

namespace {

const STErrorDef* __pstChercheDefinition(const _stMyModuleInfo* pstInfo, unsigned nCode) {
    if (pstInfo == nullptr || pstInfo->pstErrorDef == nullptr) return nullptr;
    // The first entry with the code wins if the table holds it twice. A null module or table gives
    // null, the same answer as an unknown code.
    for (int64_t i = 0; i < pstInfo->nNbErrorDef; ++i)
        if (pstInfo->pstErrorDef[i].nUserErrorCode == nCode) return &pstInfo->pstErrorDef[i];
    return nullptr;
}

}  // namespace

// The table's entry for the code, or null after recording the missing definition.
const STErrorDef* CXError::_pstAppliqueDebut(const _stMyModuleInfo* pstInfo, unsigned nCode) {
    // Forced, so the record names the module whose table is being used, even when an earlier
    // message had put in another name.
    InitModInfo(pstInfo, 1);
    const STErrorDef* pstDef = __pstChercheDefinition(pstInfo, nCode);
    if (pstDef == nullptr) {
        SetErrorLevel(EL_FATAL);
        AddDebugMessagePrintf(kszPasDeDefinition, nCode);
        return nullptr;
    }
    m_nUserErrorCode = nCode;
    return pstDef;
}

void CXError::_AppliqueFin(const STErrorDef& stDef) {
    // The detail id comes straight from the table, while the level goes through SetErrorLevel and
    // its rule for EL_NOERROR: an entry of that level resets a record that had another one.
    m_nDetailId = stDef.nDetailId;
    SetErrorLevel(stDef.nLevel);
}

void CXError::ChangeUserErrorList(const _stMyModuleInfo* pstInfo, unsigned nCode, va_list args) {
    const STErrorDef* pstDef = _pstAppliqueDebut(pstInfo, nCode);
    if (pstDef == nullptr) return;
    // The message goes in front, so an existing message stays below it. The resource id is
    // separate from the error code: nCode finds the entry, nRessourceId finds the text.
    _AddUserMessageList(pstInfo, pstDef->nRessourceId, args, true);
    _AppliqueFin(*pstDef);
}

void CXError::ChangeUserError(const _stMyModuleInfo* pstInfo, unsigned nCode, ...) {
    va_list args;
    va_start(args, nCode);
    ChangeUserErrorList(pstInfo, nCode, args);
    va_end(args);
}

void CXError::SetUserErrorList(const _stMyModuleInfo* pstInfo, unsigned nCode, va_list args) {
    // RAZ frees the texts first, so the arguments must not point into this record's own messages;
    // they are read later, during formatting.
    RAZ();
    ChangeUserErrorList(pstInfo, nCode, args);
}

void CXError::SetUserError(const _stMyModuleInfo* pstInfo, unsigned nCode, ...) {
    va_list args;
    va_start(args, nCode);
    SetUserErrorList(pstInfo, nCode, args);
    va_end(args);
}

void CXError::SetUserErrorIE(unsigned nFichier, unsigned nSite, const _stMyModuleInfo* pstInfo,
                             unsigned nCode, ...) {
    va_list args;
    va_start(args, nCode);
    SetUserErrorList(pstInfo, nCode, args);
    va_end(args);
    // Comes after SetUserErrorList, whose reset would wipe the debug text.
    AddDebugInfoIE(nFichier, nSite);
}

void CXError::ChangeUserErrorMessage(const _stMyModuleInfo* pstInfo, unsigned nCode,
                                     const wchar_t* pszTexte) {
    const STErrorDef* pstDef = _pstAppliqueDebut(pstInfo, nCode);
    if (pstDef == nullptr) return;
    // pszTexte is used as it is, without formatting, so a percent sign in it has no effect. This
    // path adds no id to the list either.
    AddUserMessageFirst(pszTexte);
    _AppliqueFin(*pstDef);
}

void CXError::SetUserErrorMessage(const _stMyModuleInfo* pstInfo, unsigned nCode, const wchar_t* pszTexte) {
    RAZ();
    ChangeUserErrorMessage(pstInfo, nCode, pszTexte);
}

void CXError::InitModInfo(const _stMyModuleInfo* pstInfo, int bForce) {
    // Name and version are tested separately, so a record with just one of them gets the other
    // filled in. With bForce a null field in pstInfo clears the slot.
    if (pstInfo == nullptr) return;
    if (bForce || __bVide(m_pszModName)) __vpszReallocString(&m_pszModName, pstInfo->pszModuleName);
    if (bForce || __bVide(m_pszModVersion)) __vpszReallocString(&m_pszModVersion, pstInfo->pszVersion);
}

void CXError::SetErrorNoMemory() {
    // Saved and put back further down, so the errno set here for the look-up does not replace the
    // caller's.
    const int nErreur = errno;
    RAZ();
    AddUserMessageFirst(&gstMyModuleInfo39, MSG_PAS_ASSEZ_DE_MEMOIRE);
    // The system text is the one of the code given: a failed allocation does not always leave
    // ENOMEM behind, and the text of whatever errno held ("Success" for 0) would contradict it.
    errno = static_cast<int>(knErreurSystemeMemoire);
    SetSystemErrorParam(knErreurSystemeMemoire);
    errno = nErreur;
    // A failure: at level 1 the caller would hand out a failed call with "no error".
    SetErrorLevel(EL_FATAL);
}

void CXError::AddDebugInfoIE(unsigned nFichier, unsigned nSite) {
    // With nFichier 3 and nSite 12 the first line reads "IEZTPSQL=3.12", followed by the module
    // and version lines, as one debug message.
    AddDebugMessagePrintf(L"IE%s=%u.%u\r\nModule=<%s>\r\nVersion=<%s>", kszModuleIE, nFichier, nSite,
                          kszModuleIE, gstMyModuleInfo39.pszVersion);
}

// --- Other -------------------------------------------------------------------------------------

void CXError::SetAnyError(const _stMyModuleInfo* pstInfo, int n1, int n2, int n3) {
    IGlobalFactory* piFactory = CInformationDLL::ms_piGlobalFactory;
    if (piFactory != nullptr) {
        piFactory->SetAnyError(this, n1, n2, n3);
        return;
    }
    // Without the runtime nobody can word the error; it must still read as a failure.
    InitModInfo(pstInfo, 0);
    SetErrorLevel(EL_FATAL);
    AddDebugMessagePrintf(kszPasDeFabrique, n1, n2, n3);
}

void CXError::DumpInfo(eERRORINFOTYPE eType, const void* pValeur, CTString* pclDump) {
    // Appends the bare line with no line ending, which the caller adds. A null value still gives a
    // line: an empty text, 0 or a null pointer, by kind.
    if (pclDump == nullptr) return;
    const wchar_t* pszFormat = __pszFormatInfo(eType);
    if (pszFormat == nullptr) return;
    switch (__eGetGenre(eType)) {
        case eVALEUR::TEXTE:
            pclDump->AddPrintf(pszFormat, pValeur ? static_cast<const wchar_t*>(pValeur) : L"");
            break;
        case eVALEUR::ENTIER: {
            int32_t n = 0;
            if (pValeur) memcpy(&n, pValeur, sizeof n);
            pclDump->AddPrintf(pszFormat, static_cast<int>(n));
            break;
        }
        case eVALEUR::ENTIER64: {
            int64_t ll = 0;
            if (pValeur) memcpy(&ll, pValeur, sizeof ll);
            pclDump->AddPrintf(pszFormat, static_cast<long long>(ll));
            break;
        }
        case eVALEUR::OBJET:
            pclDump->AddPrintf(pszFormat, pValeur);
            break;
        default:
            break;
    }
}

void CXError::_DumpSansSousErreurs(CTString& clDump, uint32_t dwFlags) const {
    // In compact mode the lines that merely say something is absent are left out; the error code
    // and level are printed in both modes when their flags are set.
    const bool bCompact = (dwFlags & XEI_COMPACT) != 0;
    CDumpLignes clLignes(clDump);

    if ((dwFlags & XEI_APPELVG) && (!__bVide(m_pszFunctionName) || !__bVide(m_pszTraitmentCaption))) {
        clLignes.Ligne(__clLibelle(MSG_DUMP_APPEL_VG));
        if (!__bVide(m_pszTraitmentCaption)) {
            CTString clObjet;
            // Gives " (OBJ)" for an object named OBJ and stays empty without a name, so the
            // caption's second argument is valid either way. nullptr ends the list of pieces for
            // Set.
            if (!__bVide(m_pszObjectName)) clObjet.Set(L" (", m_pszObjectName, L")", nullptr);
            if (m_wTraitmentLine == kwLigneInconnue)
                clLignes.Ligne(__clLibelle(MSG_DUMP_TRAITEMENT_SANS_LIGNE, m_pszTraitmentCaption,
                                           clObjet.pszGet(), static_cast<int>(m_wTraitmentThread)));
            else
                clLignes.Ligne(__clLibelle(MSG_DUMP_TRAITEMENT, m_pszTraitmentCaption, clObjet.pszGet(),
                                           static_cast<int>(m_wTraitmentLine),
                                           static_cast<int>(m_wTraitmentThread)));
        }
        if (!__bVide(m_pszFunctionName))
            clLignes.Ligne(
                __clLibelle(MSG_DUMP_FONCTION, m_pszFunctionName, static_cast<int>(m_nFunctionSyntax)));
    }

    clLignes.NouveauGroupe();
    if (dwFlags & XEI_MESSAGEUTILISATEUR) {
        if (!__bVide(m_pszUserMessage)) {
            if (!(dwFlags & XEI_SANSENTETEUTILISATEUR))
                clLignes.Ligne(__clLibelle(MSG_DUMP_QUE_S_EST_IL_PASSE));
            clLignes.Ligne(m_pszUserMessage);
        } else if (!bCompact) {
            clLignes.Ligne(__clLibelle(MSG_DUMP_PAS_DE_MESSAGE));
        }
    }

    clLignes.NouveauGroupe();
    if (dwFlags & XEI_CODE) clLignes.Ligne(__clLibelle(MSG_DUMP_CODE, static_cast<int>(m_nUserErrorCode)));
    if (dwFlags & XEI_NIVEAU) {
        switch (m_eLevel) {
            case EL_NOERROR:
                clLignes.Ligne(__clLibelle(MSG_DUMP_PAS_D_ERREUR));
                break;
            case EL_NONFATAL:
                clLignes.Ligne(__clLibelle(MSG_DUMP_NON_FATALE));
                break;
            case EL_FATAL:
            case EL_FATAL_ABORT:
            case EL_FATAL_EXIT:
                clLignes.Ligne(__clLibelle(MSG_DUMP_FATALE));
                break;
            default:
                if ((m_eLevel >= EL_WARNING_FIRST && m_eLevel <= EL_WARNING_LAST) ||
                    m_eLevel == EL_WARNING_OTHER)
                    clLignes.Ligne(__clLibelle(MSG_DUMP_WARNING));
                else
                    clLignes.Ligne(__clLibelle(MSG_DUMP_INDETERMINE, static_cast<int>(m_eLevel)));
                break;
        }
    }
    if ((dwFlags & XEI_CODE55) && !(bCompact && m_nUserErrorCode55 == 0))
        clLignes.Ligne(__clLibelle(MSG_DUMP_CODE55, static_cast<int>(m_nUserErrorCode55)));

    clLignes.NouveauGroupe();
    if (dwFlags & XEI_CODESYSTEME) {
        // The code and the message are tested apart, as SetSystemErrorMessage can store a text
        // with code 0 and SetSystemError a code with no text.
        if (m_dwSystemErrorCode != 0)
            clLignes.Ligne(__clLibelle(MSG_DUMP_CODE_SYSTEME, static_cast<int>(m_dwSystemErrorCode)));
        else if (!bCompact)
            clLignes.Ligne(__clLibelle(MSG_DUMP_PAS_DE_CODE_SYSTEME));
    }
    if (dwFlags & XEI_MESSAGESYSTEME) {
        if (!__bVide(m_pszSystemErrorMessage)) {
            clLignes.Ligne(__clLibelle(MSG_DUMP_MESSAGE_SYSTEME));
            clLignes.Ligne(m_pszSystemErrorMessage);
        } else if (!bCompact) {
            clLignes.Ligne(__clLibelle(MSG_DUMP_PAS_DE_MESSAGE_SYSTEME));
        }
    }

    clLignes.NouveauGroupe();
    if (dwFlags & XEI_MODULE) {
        if (!__bVide(m_pszModName))
            clLignes.Ligne(__clLibelle(MSG_DUMP_MODULE, m_pszModName, pszGetModVersion()));
        else if (!bCompact)
            clLignes.Ligne(__clLibelle(MSG_DUMP_MODULE_INCONNU));
    }
    if (dwFlags & XEI_IDDETAIL) {
        if (m_nDetailId != 0)
            clLignes.Ligne(__clLibelle(MSG_DUMP_ID_DETAIL, static_cast<int>(m_nDetailId)));
        else if (!bCompact)
            clLignes.Ligne(__clLibelle(MSG_DUMP_PAS_D_ID_DETAIL));
    }
    if (dwFlags & XEI_DEBUG) {
        if (!__bVide(m_pszDebugMessage)) {
            clLignes.Ligne(__clLibelle(MSG_DUMP_DEBOGAGE));
            clLignes.Ligne(m_pszDebugMessage);
        } else if (!bCompact) {
            clLignes.Ligne(__clLibelle(MSG_DUMP_PAS_DE_DEBOGAGE));
        }
    }
    if (dwFlags & XEI_INFOS) {
        CTString clInfos;
        // The lines are collected aside because the caption must come first and is wanted only if
        // an item printed something. An item whose type has no row in kastLignesInfo leaves
        // clLigne empty and is passed over.
        for (int i = 0; i < m_tabInfo.nGetNbElement(); ++i) {
            CTString clLigne;
            DumpInfo(m_tabInfo[i].eType, __pValeur(m_tabInfo[i]), &clLigne);
            if (clLigne.nTaille() == 0) continue;
            clInfos.Add(clLigne.pszGet());
            clInfos.Add(L"\r\n");
        }
        if (clInfos.nTaille() > 0) {
            clLignes.Ligne(__clLibelle(MSG_DUMP_INFOS));
            // The item lines end with their own CR LF.
            clInfos.Tronque(clInfos.nTaille() - 2);
            // Ligne puts back the break just cut, so "A\r\nB\r\n" comes out with a single CR LF at
            // its end.
            clLignes.Ligne(clInfos);
        } else if (!bCompact) {
            clLignes.Ligne(__clLibelle(MSG_DUMP_PAS_D_INFO));
        }
    }
}

void CXError::StringDump(CTString& clDump, uint32_t dwFlags) const {
    // The target is emptied here, so a dump cannot be appended to existing text; that is why each
    // sub-error below gets its own CTString.
    clDump.Vide();
    _DumpSansSousErreurs(clDump, dwFlags);
    if (!(dwFlags & XEI_SOUSERREURS)) return;
    // Each sub-error opens with an empty line of its own.
    for (int i = 0; i < nGetNbSubError(); ++i) {
        CTString clSousDump;
        // The same flags go down, so a sub-error prints its own sub-errors in turn. Numbers start
        // at 1 in each list: the second sub-error, index 1, is headed as 2.
        pclGetSubError(i)->StringDump(clSousDump, dwFlags);
        clDump.Add(L"\r\n----- ");
        clDump.Add(__clLibelle(MSG_DUMP_SOUS_ERREUR, i + 1).pszGet());
        clDump.Add(L" -----\r\n\r\n");
        clDump.Add(clSousDump.pszGet());
        clDump.Add(L"\r\n");
    }
}

CTString CXError::StringDump(uint32_t dwFlags) const {
    CTString clDump;
    StringDump(clDump, dwFlags);
    return clDump;
}
