// The Windows runtime's side of the binary boundary, built as the runtime is: for Microsoft's C++ ABI
// (clang for x86_64-pc-windows-msvc, linked by lld-link with the system's import libraries and
// neither compiler's C++ library), from the plain declarations of the interfaces. It loads
// pgnative64.dll as the runtime does, with the stand-in runtime module beside it for the global
// services and the virtual machine's functions, and calls the plug-in through the slots whose place
// differs between the two compilers; its own objects answer the plug-in's calls the same way.
//
//   msabi_caller.exe             the checks; exit status 0 when all pass
//   msabi_caller.exe --crossing  a C++ exception of this module thrown out of a call the plug-in does
//                                not guard: the plug-in ends the process (status 3) before the
//                                exception could leave its frames with the driver lock held
#include "interfaces/INAConnectionDescription.h"
#include "interfaces/INAContext.h"
#include "interfaces/INADriver.h"
#include "interfaces/INADriverSQL.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAError.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "interfaces/execution.h"
#include "interfaces/sql_parser.h"
#include "interfaces/xerror_record.h"
#include "statement/kq_record.h"
#include "values/any.h"

// --- The system's and the C run time's functions (kernel32.dll, msvcrt.dll) ----------------------------

extern "C" {
__declspec(dllimport) void* LoadLibraryW(const wchar_t* pszName);
__declspec(dllimport) void* GetProcAddress(void* hModule, const char* pszName);
__declspec(dllimport) int FreeLibrary(void* hModule);
__declspec(dllimport) void* CreateThread(void* pAttributs, size_t nPile, unsigned long (*pfn)(void*), void* p,
                                         unsigned long nOptions, unsigned long* pnId);
__declspec(dllimport) unsigned long WaitForSingleObject(void* h, unsigned long nMillisecondes);
__declspec(dllimport) int CloseHandle(void* h);
__declspec(dllimport) const wchar_t* GetCommandLineW();
[[noreturn]] __declspec(dllimport) void ExitProcess(unsigned nCode);
int printf(const char* pszFormat, ...);
int _snprintf(char* psz, size_t n, const char* pszFormat, ...);
int fflush(void* pFile);
int wcscmp(const wchar_t* a, const wchar_t* b);
wchar_t* wcscpy(wchar_t* pszCible, const wchar_t* pszSource);
wchar_t* wcscat(wchar_t* pszCible, const wchar_t* pszSource);
const wchar_t* wcsstr(const wchar_t* a, const wchar_t* b);
size_t wcslen(const wchar_t* psz);
void* memset(void* p, int n, size_t nTaille);
void* malloc(size_t nTaille) noexcept;
void* calloc(size_t n, size_t nTaille) noexcept;
void free(void* p) noexcept;
}

// Catching a thrown type compares descriptions that name the run time's type_info table; this module
// never asks for a type's name, so an empty table of its own stands for it.
extern "C" const void* const pgn_type_info_table[2] = {nullptr, nullptr};
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=pgn_type_info_table")

namespace {

int gnEchecs = 0;

void Verifie(bool bOk, const char* pszQuoi) {
    printf("%s %s\n", bOk ? "ok    " : "FAILED", pszQuoi);
    fflush(nullptr);
    if (!bOk) ++gnEchecs;
}

bool bEgal(const wchar_t* a, const wchar_t* b) {
    return a != nullptr && b != nullptr && wcscmp(a, b) == 0;
}

// --- Arguments in the runtime's C types -------------------------------------------------------------------
// The runtime passes an unsigned long (or a long) in 32 bits: the upper half of the 64-bit register, or
// of the stack slot, holds whatever was there before. The calls below make it so with a pattern, through
// the slot as this compiler calls it whatever type the header gives (a header that declared 64 bits would
// read the pattern): the plug-in must read the low half alone. Where the plug-in writes an unsigned long
// through a pointer it writes 4 bytes: the word after it is a guard.

constexpr unsigned long long knHautIndefini = 0xA5A5A5A500000000ull;

unsigned long long nRegistre(unsigned long n) {
    return knHautIndefini | n;
}

template <class T>
struct STGarde {
    T n = 0;
    T nGarde = static_cast<T>(0x5A5A5A5A);
    bool bIntacte() const { return nGarde == static_cast<T>(0x5A5A5A5A); }
};

// A member function as the runtime's compiler calls its slot: with the argument types given here.
template <class TRuntime, class TDeclare>
TRuntime pfnRuntime(TDeclare pfn) {
    return reinterpret_cast<TRuntime>(pfn);
}

// The overload that takes a length, found whatever the header declares the length as, called with a
// 64-bit length.
template <class C, class L>
auto pfnLongueur(void (C::*pfn)(const void*, L)) {
    return reinterpret_cast<void (C::*)(const void*, unsigned long long)>(pfn);
}
template <class C, class L>
auto pfnLongueur(void (C::*pfn)(int, const void*, L)) {
    return reinterpret_cast<void (C::*)(int, const void*, unsigned long long)>(pfn);
}
template <class C, class I, class L>
auto pfnLongueur(void (C::*pfn)(const I*, const void*, L, unsigned int)) {
    return reinterpret_cast<void (C::*)(const I*, const void*, unsigned long long, unsigned int)>(pfn);
}

}  // namespace

// --- The runtime's value ------------------------------------------------------------------------------
// A value of the runtime: its leading word, then its value object, whose class the runtime chose
// (here its class of a value without type) and the plug-in may replace with one of its own.

// The runtime's own value class without type: a value that holds nothing.
void CAny_Intern::Duplique(CAny*) const {}
int CAny_Intern::nGetSize(unsigned long* pn) const {
    *pn = 0;
    return VG_OK;
}
int CAny_Intern::nGetAdr(void**) const {
    return VG_ERR_PAS_DE_DONNEE;
}
int CAny_Intern::nFillBuffer(void*) const {
    return VG_ERR_PAS_DE_DONNEE;
}
int CAny_Intern::nGetDataSize(unsigned long* pn) const {
    *pn = 0;
    return VG_OK;
}
int CAny_Intern::nGetDataAdr(void**) const {
    return VG_ERR_PAS_DE_DONNEE;
}
int CAny_Intern::nFillDataBuffer(void*) const {
    return VG_ERR_PAS_DE_DONNEE;
}
void CAny_Intern::SetValue(const void*) {}
void CAny_Intern::SetValue(const void*, unsigned long) {}
int CAny_Intern::nGetPCASTR(const char**) const {
    return VG_ERR_PAS_DE_DONNEE;
}
int CAny_Intern::nGetPCWSTR(const wchar_t**) const {
    return VG_ERR_PAS_DE_DONNEE;
}
int CAny_Intern::nGetSTRLEN(unsigned long* pn) const {
    *pn = 0;
    return VG_OK;
}
bool CAny_Intern::bIsPositive() const {
    return false;
}
int CAny_Intern::nGetUtilDataSize(unsigned long* pn) const {
    *pn = 0;
    return VG_OK;
}
int CAny_Intern::nFillUtilDataBuffer(void*) const {
    return VG_ERR_PAS_DE_DONNEE;
}
int CAny_Intern::nIncremente() {
    return 0;
}
int CAny_Intern::nDecremente() {
    return 0;
}
void CAny_Intern::SetValueFromANSI(const void*) {}
void CAny_Intern::SetValueFromANSI(const void*, unsigned long) {}
void CAny_Intern::SetValueFromUNICODE(const void*) {}
void CAny_Intern::SetValueFromUNICODE(const void*, unsigned long) {}
void CAny_Intern::SetValueFromANSI_CP(int, const void*) {}
void CAny_Intern::SetValueFromANSI_CP(int, const void*, unsigned long) {}
void CAny_Intern::SetValueFromUNICODE_CP(int, const void*) {}
void CAny_Intern::SetValueFromUNICODE_CP(int, const void*, unsigned long) {}
void CAny_Intern::SetValueOption(const void*, unsigned long, unsigned) {}

// --- The runtime's record buffer ------------------------------------------------------------------------
// The runtime's own class of record buffers, laid out as the plug-in's: the runtime makes one for a table
// and hands it over (INATable::bSetRecord); the plug-in, once it has taken the values, ends it through the
// destructor slot this compiler gave it (slot 0, flags 1: destroyed, then freed by this module).

namespace {
int gnRecordsRuntimeDetruits = 0;
}  // namespace

void operator delete(void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}

CNAKQRecord::~CNAKQRecord() {
    free(m_pbyBlock);
    ++gnRecordsRuntimeDetruits;
}
int CNAKQRecord::bInit(INADataSourceDescription* piDesc, eINITTYPE) {
    m_nPhysicalItems = static_cast<uint32_t>(piDesc->nGetNumItemPhysicallyInFic());
    m_nFlagFieldSize = (m_nPhysicalItems + 7) / 8;
    m_nBlockLength = static_cast<uint32_t>(piDesc->nGetDiskRecordSize()) + m_nFlagFieldSize;
    m_pbyBlock = static_cast<unsigned char*>(calloc(1, m_nBlockLength));
    m_pbyFlags = m_pbyBlock;
    m_pbyValues = m_pbyBlock + m_nFlagFieldSize;
    return m_pbyBlock != nullptr;
}
// The plug-in reads such a record's fields; it calls none of these.
CNAKQRecord* CNAKQRecord::vpclGetClone() const {
    return nullptr;
}
void CNAKQRecord::vSetValues(const unsigned char*, unsigned long) {}
unsigned char* CNAKQRecord::vpbyGetItemValue(const INAItemDescription*, int) {
    return nullptr;
}
const unsigned char* CNAKQRecord::vpbyGetItemValue(const INAItemDescription*, int) const {
    return nullptr;
}
void CNAKQRecord::vSetItemValue(const INAItemDescription*, const void*, unsigned long, unsigned int) {}
void CNAKQRecord::vSetItemValue(const INAItemDescription*, const CAny*, unsigned int) {}
void CNAKQRecord::vGetItemValue(CAny*, const INAItemDescription*, int) const {}
void CNAKQRecord::vGetItemValue(void*, const INAItemDescription*, int) const {}
void CNAKQRecord::vSetItemValueDefined(const INAItemDescription*, int, unsigned int) {}
int CNAKQRecord::vbItemValueDefined(const INAItemDescription*, unsigned int) const {
    return 0;
}

namespace {

// The runtime's empty value, counting its ends (in a counter of its own: a value object has no room
// beyond the base's fields).
int gnValeursVidesDetruites = 0;

class CValeurVideRuntime final : public CAny_Intern {
public:
    CValeurVideRuntime() {
        m_wType = VG_VIDE;
        m_wReserve = 0;
        memset(m_abyValeur, 0, sizeof m_abyValeur);
    }
    ~CValeurVideRuntime() override { ++gnValeursVidesDetruites; }
};
static_assert(sizeof(CValeurVideRuntime) == sizeof(CAny_Intern));

struct STValeur {
    alignas(8) unsigned char aby[sizeof(CAny)];

    STValeur() {
        memset(aby, 0, sizeof aby);
        new (aby + 4) CValeurVideRuntime;
    }
    CAny* pcl() { return reinterpret_cast<CAny*>(aby); }
    CAny_Intern* pclObjet() { return std::launder(reinterpret_cast<CAny_Intern*>(aby + 4)); }
    uint16_t wType() { return static_cast<uint16_t>(aby[12] | (aby[13] << 8)); }
    // A shared text's characters, as the value area holds them (null for an empty text).
    const wchar_t* pszTampon() {
        const wchar_t* psz = nullptr;
        __builtin_memcpy(&psz, aby + 16, sizeof psz);
        return psz;
    }
    const wchar_t* pszTexte() {
        const wchar_t* psz = nullptr;
        return VG_bSucces(pclObjet()->nGetPCWSTR(&psz)) ? psz : nullptr;
    }
    // The runtime ends a value through its object's destructor, whichever module's class it is.
    void Detruit() { pclObjet()->~CAny_Intern(); }
};

// The four words before the characters of a shared buffer of the runtime: flags, count, capacity,
// length.
uint32_t nCompte(const wchar_t* pszTampon) {
    return reinterpret_cast<const uint32_t*>(pszTampon)[-3];
}

// Each pair of overloads gives a text in two ways: with a length, the text is copied; without
// one, what is read depends on the function (an 8-bit text up to its terminator, or the value's
// shared buffer taken as it is, counted). A call that reaches the other function of its pair reads
// a length from a register it never set, or a text as a buffer.
void VerifieValeur(INADriverSQL* piSQL) {
    STValeur st, stAutre;
    INAError* piErreur = nullptr;
    // The plug-in makes the runtime's values the list of the column types it knows: texts of its own
    // class.
    Verifie(piSQL->bGetColumnTypeList(st.pcl(), 0, 0, piErreur) == 1 &&
                piSQL->bGetColumnTypeList(stAutre.pcl(), 0, 0, piErreur) == 1,
            "INADriverSQL::bGetColumnTypeList answers 1");
    Verifie(gnValeursVidesDetruites == 2,
            "the plug-in ended the runtime's value objects through their destructor slot");
    Verifie(st.wType() == VG_DSTRW, "each value is now a shared wide text");
    CAny_Intern* pcl = st.pclObjet();
    CAny_Intern* pclAutre = stAutre.pclObjet();
    const wchar_t* pszListe = st.pszTexte();
    Verifie(pszListe != nullptr && wcsstr(pszListe, L"INT2\t") != nullptr,
            "nGetPCWSTR (slot 11): the list of types");
    // Sizes answered through an unsigned long of the runtime's.
    using PFN_nTaille = int (CAny_Intern::*)(unsigned long*) const;
    STGarde<unsigned long> stLongueur;
    Verifie(pszListe != nullptr &&
                VG_bSucces((pcl->*pfnRuntime<PFN_nTaille>(&CAny_Intern::nGetSTRLEN))(&stLongueur.n)) &&
                stLongueur.n == wcslen(pszListe) && stLongueur.bIntacte(),
            "nGetSTRLEN (slot 12): its length in characters, in 4 bytes");

    // Lengths passed in 32 bits; all ones: up to the terminator.
    constexpr unsigned long knJusquAuZero = ~0ul;
    (pcl->*pfnLongueur(&CAny_Intern::SetValue))(L"hello", nRegistre(knJusquAuZero));
    Verifie(bEgal(st.pszTexte(), L"hello"), "SetValue(p, length) (slot 8) then nGetPCWSTR (slot 11): hello");
    STGarde<unsigned long> stTaille, stDonnees, stUtile;
    stLongueur = {};
    Verifie(VG_bSucces((pcl->*pfnRuntime<PFN_nTaille>(&CAny_Intern::nGetSTRLEN))(&stLongueur.n)) &&
                stLongueur.n == 5 && stLongueur.bIntacte(),
            "nGetSTRLEN: 5 characters");
    Verifie(VG_bSucces((pcl->*pfnRuntime<PFN_nTaille>(&CAny_Intern::nGetSize))(&stTaille.n)) &&
                stTaille.n == sizeof(void*) && stTaille.bIntacte() &&
                VG_bSucces((pcl->*pfnRuntime<PFN_nTaille>(&CAny_Intern::nGetDataSize))(&stDonnees.n)) &&
                stDonnees.n == 6 * sizeof(wchar_t) && stDonnees.bIntacte() &&
                VG_bSucces((pcl->*pfnRuntime<PFN_nTaille>(&CAny_Intern::nGetUtilDataSize))(&stUtile.n)) &&
                stUtile.n == 5 * sizeof(wchar_t) && stUtile.bIntacte(),
            "nGetSize (slot 2), nGetDataSize (slot 5), nGetUtilDataSize (slot 14): each in 4 bytes");
    const wchar_t* pszPartage = st.pszTampon();
    const uint32_t nAvant = nCompte(pszPartage);
    pclAutre->SetValue(&pszPartage);
    Verifie(stAutre.pszTampon() == pszPartage && nCompte(pszPartage) == nAvant + 1,
            "SetValue(p) (slot 9): the other value shares the buffer");
    (pclAutre->*pfnLongueur(&CAny_Intern::SetValueFromUNICODE))(L"wxyz", nRegistre(2 * sizeof(wchar_t)));
    Verifie(bEgal(stAutre.pszTexte(), L"wx") && nCompte(pszPartage) == nAvant,
            "SetValueFromUNICODE(p, length) (slot 20): wx, the shared buffer let go");
    pclAutre->SetValueFromUNICODE(&pszPartage);
    Verifie(stAutre.pszTampon() == pszPartage && nCompte(pszPartage) == nAvant + 1,
            "SetValueFromUNICODE(p) (slot 21): shared again");
    (pclAutre->*pfnLongueur(&CAny_Intern::SetValueFromUNICODE_CP))(1252, L"cpx", nRegistre(sizeof(wchar_t)));
    Verifie(bEgal(stAutre.pszTexte(), L"c"), "SetValueFromUNICODE_CP(code page, p, length) (slot 24): c");
    pclAutre->SetValueFromUNICODE_CP(1252, &pszPartage);
    Verifie(stAutre.pszTampon() == pszPartage, "SetValueFromUNICODE_CP(code page, p) (slot 25): shared");
    (pclAutre->*pfnLongueur(&CAny_Intern::SetValueFromANSI))("ansi", nRegistre(2));
    Verifie(bEgal(stAutre.pszTexte(), L"an"), "SetValueFromANSI(p, length) (slot 18): an");
    pclAutre->SetValueFromANSI("ansi");
    Verifie(bEgal(stAutre.pszTexte(), L"ansi"), "SetValueFromANSI(p) (slot 19): ansi");
    (pclAutre->*pfnLongueur(&CAny_Intern::SetValueFromANSI_CP))(1252, "\xe9t\xe9", nRegistre(1));
    Verifie(bEgal(stAutre.pszTexte(), L"\u00e9"), "SetValueFromANSI_CP(1252, p, length) (slot 22)");
    using PFN_Option = void (CAny_Intern::*)(const void*, unsigned long long, unsigned);
    (pclAutre->*pfnRuntime<PFN_Option>(&CAny_Intern::SetValueOption))(L"option",
                                                                      nRegistre(2 * sizeof(wchar_t)), 0);
    Verifie(bEgal(stAutre.pszTexte(), L"op"), "SetValueOption(p, length, options) (slot 26): op");
    pclAutre->SetValueFromANSI_CP(1252, "\xe9t\xe9");
    Verifie(bEgal(stAutre.pszTexte(), L"\u00e9t\u00e9"), "SetValueFromANSI_CP(1252, p) (slot 23)");
    Verifie(nCompte(pszPartage) == nAvant, "the shared buffer let go again");

    // Ending a value gives the plug-in's text back: the buffer's count, raised by the other value's
    // share, comes down when the runtime ends that value through slot 0.
    pclAutre->SetValue(&pszPartage);
    stAutre.Detruit();
    Verifie(nCompte(pszPartage) == nAvant,
            "the runtime ends the plug-in's value object through slot 0: its share released");
    st.Detruit();
}

// --- The plug-in's error record ---------------------------------------------------------------------------

void VerifieErreur(INADriver* piDriver) {
    INAError* piErreur = nullptr;
    Verifie(piDriver->bGetProviderList(nullptr, piErreur) == 0 && piErreur != nullptr,
            "INADriver::bGetProviderList fails with an error");
    if (piErreur == nullptr) return;
    const auto* piRecord = reinterpret_cast<const IXErrorRecord*>(piErreur->pclGetXError());
    Verifie(piRecord->m_eLevel == static_cast<int32_t>(piErreur->eGetErrorLevel()),
            "the record's level is at offset 16, as eGetErrorLevel answers");
    Verifie(piRecord->m_nUserErrorCode == piErreur->dwGetErrorId() && piRecord->m_nUserErrorCode != 0,
            "the record's user error code follows it, as dwGetErrorId answers");
    Verifie(piRecord->m_pszUserMessage != nullptr &&
                wcsstr(piRecord->m_pszUserMessage, L"Op\u00e9ration non support\u00e9e") != nullptr,
            "the record's user message");

    // The text slots, after the one destructor slot and the count: a text in a slot of this module.
    auto* piEcrit = const_cast<IXErrorRecord*>(piRecord);
    wchar_t* pszSlot = nullptr;
    Verifie(bEgal(piEcrit->__vpszAllocString(&pszSlot, L"ab"), L"ab"), "__vpszAllocString (slot 2)");
    Verifie(bEgal(piEcrit->__vpszConcatString(&pszSlot, L"cd"), L"abcd"), "__vpszConcatString (slot 5)");
    Verifie(bEgal(piEcrit->__vpszReallocString(&pszSlot, L"xyz"), L"xyz"),
            "__vpszReallocString(text) (slot 4)");
    const wchar_t* pszCoupe = piEcrit->__vpszReallocString(&pszSlot, static_cast<size_t>(1));
    Verifie(pszCoupe != nullptr && pszCoupe[0] == L'x', "__vpszReallocString(size) (slot 3)");
    piEcrit->__vDeleteString(&pszSlot);
    Verifie(pszSlot == nullptr, "__vDeleteString (slot 6)");
    piErreur->Release();
}

// --- The SQL driver's overloads ---------------------------------------------------------------------------

void VerifieDriverSQL(INADriverSQL* piSQL) {
    // Described by statement, a statement that does not exist: null and an error. By name on a
    // connection that does not exist: null, and no error to report.
    INAError* piParInstruction = nullptr;
    INAError* piParNom = nullptr;
    Verifie(piSQL->piGetTableDesc(7, 5, 0u, piParInstruction) == nullptr && piParInstruction != nullptr,
            "piGetTableDesc(connection, statement) (slot 20)");
    Verifie(piSQL->piGetTableDesc(7, L"CLIENT", 0u, piParNom) == nullptr && piParNom == nullptr,
            "piGetTableDesc(connection, name) (slot 21)");
    if (piParInstruction != nullptr) piParInstruction->Release();
    if (piParNom != nullptr) piParNom->Release();
}

// --- A query the runtime parsed ---------------------------------------------------------------------------
// "SELECT C.NOM FROM CLIENT C WHERE C.NOM IS NULL GROUP BY C.NOM ORDER BY C.NOM": one table under an
// alias, one item, a condition, one group and one order. The plug-in reads the parse when the query
// runs and translates it before it reaches the client library (a stand-in of the tests). Reading the
// item's description is one of the calls the runtime may end with an exception, and here does. Seven
// slots of the parse answer a structure: the query reaches each of them.

constexpr const wchar_t* kszRequete =
    L"SELECT C.NOM FROM CLIENT C WHERE C.NOM IS NULL GROUP BY C.NOM ORDER BY C.NOM";

// The connection's options: the client library to load, a stand-in of the tests (--libpq PATH) whose
// connections open without a server and whose queries fail.
wchar_t gszOptions[600];

// What this module throws: its destructor counts.
struct STExceptionRuntime {
    int* pnDetruits;
    ~STExceptionRuntime() { ++*pnDetruits; }
};

// The structure getters of the parse, as this compiler builds them: `this` first, then the address of
// the result. A caller that passed them the other way round reaches the getter with the result's
// address as `this`, and the getter writes over the object. Each call is counted against the object it
// belongs to, never read through `this`.
struct STGetter {
    const char* pszNom;
    const void* pObjet;
    int nAppels;
    int nAutreThis;
};
enum eGETTER {
    G_FROM,
    G_FROM_ALIAS,
    G_RUBRIQUE,
    G_ORDERBY,
    G_GROUPE,
    G_CONDITION,
    G_CONDITION_TEXTE,
    G_COLONNE
};
STGetter gastGetters[] = {
    {"IInfoFrom::stGetPosition", nullptr, 0, 0},
    {"IInfoFrom::stGetPositionAlias", nullptr, 0, 0},
    {"IInfoRubrique::stGetPosition", nullptr, 0, 0},
    {"IInfoOrderBy::stGetPosition", nullptr, 0, 0},
    {"IInfoGroupe::stGetPosition", nullptr, 0, 0},
    {"IExpOpExpression::stGetPosition (the condition)", nullptr, 0, 0},
    {"IExpOpExpression::stGetPositionTexte (the condition)", nullptr, 0, 0},
    {"IExpOpExpression::stGetPosition (its column)", nullptr, 0, 0},
};
bool gbGroupeLance = false;
int gnGroupeDetruits = 0;

STPositionSQL stGetter(eGETTER e, const void* pThis, STPositionSQL st) {
    ++gastGetters[e].nAppels;
    if (pThis != gastGetters[e].pObjet) ++gastGetters[e].nAutreThis;
    return st;
}

class CConnexionRuntime final : public INAConnectionDescription {
public:
    int nGetVersion() override { return 6; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}
    void ExternalAddRef() override { ++nReferences; }
    int nExternalRelease() override { return --nReferences; }
    const wchar_t* pszGetUserName() override { return L"u"; }
    const wchar_t* pszGetPassword() override { return L"p"; }
    const wchar_t* pszGetDataSource() override { return L"127.0.0.1"; }
    const wchar_t* pszGetDescription() override { return L""; }
    eNA_ACCESS eGetAccess() override { return static_cast<eNA_ACCESS>(NA_ACCESSMODE_READWRITE); }
    int nGetNbParam() override { return 0; }
    const STNAConnectionParam* pstGetParam(int) override { return nullptr; }
    const wchar_t* pszGetProvider() override { return L""; }
    int nGetConnectionTimeout() override { return -1; }
    int nGetCommandTimeout() override { return -1; }
    const wchar_t* pszGetExtendedInfo() override { return gszOptions; }
    INAConnection* piGetConnection() override { return nullptr; }
    uint32_t dwGetCursorOptions() override { return 0; }
    void EmptySlot20() override {}
    const wchar_t* pszGetDefaultDataBase() override { return L"ventes"; }
    int64_t llGetCacheSize() override { return -1; }
    void EmptySlot23() override {}
    void EmptySlot24() override {}
    const wchar_t* pszGetLogicalConnectionName() override { return L"Ventes"; }

    int nReferences = 1;
};

class CContexteRuntime final : public INAContext {
public:
    int nGetVersion() override { return 1; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}
    uintptr_t dwGetContextID() override { return 1; }
    uintptr_t dwGetDataID() override { return 2; }
};

class CFromRuntime final : public IInfoFrom {
public:
    void AddRef() override { ++nReferences; }
    void Release() override { --nReferences; }
    const wchar_t* pszGetNomTable() override { return L"CLIENT"; }
    const wchar_t* pszGetAlias() override { return L"C"; }
    STPositionSQL stGetPosition() override { return stGetter(G_FROM, this, {18, 23}); }
    void EmptySlot5() override {}
    STPositionSQL stGetPositionAlias() override { return stGetter(G_FROM_ALIAS, this, {25, 25}); }

    int nReferences = 0;
};

class CRubriqueRuntime final : public IInfoRubrique {
public:
    void EmptySlot0() override {}
    void EmptySlot1() override {}
    void Release() override { --m_nNbReferences; }
    const wchar_t* pszGetAliasTable() override { return L"C"; }
    const wchar_t* pszGetNom() override { return L"NOM"; }
    const wchar_t* pszGetNomOrigine() override { return L"NOM"; }
    int32_t nGetTaille() override { return 50; }
    int32_t nGetTypeKQ() override { return 2; }
    const wchar_t* pszGetNomTableLogique() override { return L"CLIENT"; }
    const wchar_t* pszGetTexte() override { return L"C.NOM"; }
    int32_t nGetExpression() override { return 0; }
    void EmptySlot11() override {}
    void EmptySlot12() override {}
    void EmptySlot13() override {}
    void EmptySlot14() override {}
    void EmptySlot15() override {}
    void EmptySlot16() override {}
    void EmptySlot17() override {}
    void EmptySlot18() override {}
    void EmptySlot19() override {}
    IExpOpExpression* piGetExpression() override { return nullptr; }
    STPositionSQL stGetPosition() override { return stGetter(G_RUBRIQUE, this, {7, 11}); }
    const wchar_t* pszGetNomTable() override { return L"CLIENT"; }
    int bASource() override { return 1; }
};

class COrderByRuntime final : public IInfoOrderBy {
public:
    void EmptySlot0() override {}
    void EmptySlot1() override {}
    void Release() override { --m_nNbReferences; }
    eSENSTRI eGetSensTri() override { return SENSTRI_ASCENDANT; }
    int32_t nGetIndiceRubrique() override { return 0; }
    STPositionSQL stGetPosition() override { return stGetter(G_ORDERBY, this, {71, 75}); }
};

class CGroupeRuntime final : public IInfoGroupe {
public:
    const wchar_t* vpszGetAlias() override { return L"C"; }
    int bIsAvecTable() override { return 1; }
    const wchar_t* pszGetNomTable() override { return L"CLIENT"; }
    const wchar_t* pszGetNomRubrique() override { return L"NOM"; }
    STPositionSQL stGetPosition() override {
        if (gbGroupeLance) throw STExceptionRuntime{&gnGroupeDetruits};
        return stGetter(G_GROUPE, this, {56, 60});
    }
    const wchar_t* pszGetNomFichier() override { return L"CLIENT"; }
    const wchar_t* pszGetNomRubriqueAlias() override { return L"NOM"; }
};

// A node of the condition: the operator (IS NULL) over its column, or the column.
class CNoeudRuntime final : public IExpOpExpression {
public:
    CNoeudRuntime(eOPEXPRESSION eOperateur, STPositionSQL st, eGETTER ePosition, eGETTER eTexte,
                  CNoeudRuntime* pclOperande) noexcept
        : m_eOperateur(eOperateur),
          m_st(st),
          m_ePosition(ePosition),
          m_eTexte(eTexte),
          m_pclOperande(pclOperande) {}

    void AddRef() override { ++nReferences; }
    void Release() override { --nReferences; }
    eOPEXPRESSION eGetOperateur() override { return m_eOperateur; }
    IExpOpExpression* piGetOperande1() override { return pclDonne(); }
    IExpOpExpression* piGetOperande2() override { return nullptr; }
    void EmptySlot5() override {}
    void EmptySlot6() override {}
    void EmptySlot7() override {}
    void EmptySlot8() override {}
    void EmptySlot9() override {}
    void EmptySlot10() override {}
    const wchar_t* pszGetNomRubrique() override { return m_pclOperande ? L"" : L"NOM"; }
    int bGetValeur(uint16_t*, unsigned char*) override { return 0; }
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
    STPositionSQL stGetPosition() override { return stGetter(m_ePosition, this, m_st); }
    const wchar_t* pszGetNomTable() override { return m_pclOperande ? L"" : L"C"; }
    void EmptySlot26() override {}
    // (0, 0): the node has no text of its own, its position is asked next.
    STPositionSQL stGetPositionTexte() override { return stGetter(m_eTexte, this, {0, 0}); }
    int bJointureExterne() override { return 0; }
    void EmptySlot29() override {}
    void EmptySlot30() override {}
    void EmptySlot31() override {}
    void EmptySlot32() override {}
    void EmptySlot33() override {}
    int32_t nGetTypeValeur() override { return 2; }
    wchar_t cGetEscape() override { return 0; }
    void EmptySlot36() override {}
    IExpOpExpression* piGetOperandeSuivant(intptr_t* pn) override {
        return (*pn)++ == 0 ? pclDonne() : nullptr;
    }
    void EmptySlot38() override {}
    void EmptySlot39() override {}
    void EmptySlot40() override {}
    void EmptySlot41() override {}
    void EmptySlot42() override {}
    void EmptySlot43() override {}
    void EmptySlot44() override {}
    int32_t nGetNbParDefaut() override { return 0; }
    void EmptySlot46() override {}
    void EmptySlot47() override {}
    void EmptySlot48() override {}
    void EmptySlot49() override {}
    ISQLParserInformation* piGetSousRequete() override { return nullptr; }

    int nReferences = 0;

private:
    IExpOpExpression* pclDonne() {
        if (m_pclOperande) m_pclOperande->AddRef();
        return m_pclOperande;
    }

    eOPEXPRESSION m_eOperateur;
    STPositionSQL m_st;
    eGETTER m_ePosition;
    eGETTER m_eTexte;
    CNoeudRuntime* m_pclOperande;
};

// The runtime's description of the query's table, for its database name.
class CTableRuntime final : public INADataSourceDescription {
public:
    int nGetVersion() override { return 6; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}
    void ExternalAddRef() override { ++nReferences; }
    int nExternalRelease() override { return --nReferences; }
    const wchar_t* pszGetLogicalName() const override { return L"CLIENT"; }
    const wchar_t* pszGetPhysicalName() const override { return L"CLIENT"; }
    const wchar_t* pszGetDefaultDirectory() const override { return L""; }
    int nGetDiskRecordSize() const override { return 0; }
    void EmptySlot44() override {}
    int nGetNumItems() const override { return 0; }
    int nGetNumKeys() const override { return 0; }
    int nGetNumMemos() const override { return 0; }
    int nGetNumItemPhysicallyInFic() const override { return 0; }
    INAItemDescription* piNAGetItem(const wchar_t*) const override { return nullptr; }
    INAItemDescription* piNAGetItem(unsigned) const override { return nullptr; }
    INAItemDescription* piNAGetKey(unsigned) const override { return nullptr; }
    INAItemDescription* piNAGetMemo(unsigned) const override { return nullptr; }
    int eGetNASubDataType() const override { return 1; }
    const wchar_t* pszGetDBTableName() const override { return L"public.client"; }
    INAItemDescription* piGetBestParseItemDesc() override { return nullptr; }
    const wchar_t* pszGetExtendedInfo() const override { return L""; }
    const wchar_t* pszGetType() const override { return L""; }
    const wchar_t* pszGetOwner() const override { return L""; }
    const wchar_t* pszGetDefaultDatabase() const override { return L""; }
    const wchar_t* pszGetExtension() const override { return nullptr; }
    const wchar_t* pszGetCaption() const override { return nullptr; }
    int bGetNullSupported() const override { return 1; }
    void EmptySlot136() override {}
    void EmptySlot137() override {}
    void EmptySlot138() override {}
    void EmptySlot139() override {}
    void EmptySlot140() override {}
    void EmptySlot141() override {}
    void EmptySlot142() override {}
    void EmptySlot143() override {}
    void EmptySlot144() override {}
    void EmptySlot145() override {}

    int nReferences = 0;
};

class CRequeteRuntime final : public ISQLParserInformation, public IInfoSelect {
public:
    CRequeteRuntime() {
        gastGetters[G_FROM].pObjet = &clFrom;
        gastGetters[G_FROM_ALIAS].pObjet = &clFrom;
        gastGetters[G_RUBRIQUE].pObjet = &clRubrique;
        gastGetters[G_ORDERBY].pObjet = &clOrderBy;
        gastGetters[G_GROUPE].pObjet = &clGroupe;
        gastGetters[G_CONDITION].pObjet = &clCondition;
        gastGetters[G_CONDITION_TEXTE].pObjet = &clCondition;
        gastGetters[G_COLONNE].pObjet = &clColonne;
    }

    // --- ISQLParserInformation
    int bDLLCompatible(int32_t, int32_t, uint32_t* pnIdModule) override {
        *pnIdModule = 37;
        return 1;
    }
    void EmptySlot1() override {}
    void Release() override {}
    void EmptySlot3() override {}
    void EmptySlot4() override {}
    const wchar_t* pszGetTexteFiltre() override { return L"NOM IS NOT NULL"; }
    CTabValParser* pclGetTabRubriquesFiltre() override {
        ++nRubriquesFiltre;
        return nullptr;
    }
    const wchar_t* pszGetRequete() override { return kszRequete; }
    void EmptySlot8() override {}
    int64_t nGetDebutWhere() override { return 27; }
    int64_t nGetFinWhere() override { return 45; }
    int64_t nGetDebutOrderBy() override { return 62; }
    IInfoSelect* piGetSelect() override { return this; }
    int64_t nGetDebutHaving() override { return 0; }
    int64_t nGetFinHaving() override { return -1; }
    void EmptySlot15() override {}
    void EmptySlot16() override {}
    IExpOpExpression* piGetExpressionWhere() override {
        clCondition.AddRef();
        return &clCondition;
    }
    void EmptySlot18() override {}
    CTabValParser* pclGetTabValParser() override { return nullptr; }
    void EmptySlot20() override {}
    INAItemDescription* piGetItemDescription(IInfoRubrique*, int) override {
        ++nDescriptions;
        throw STExceptionRuntime{&nDetruits};
    }
    INAItemDescription* piGetItemDescriptionTable(const wchar_t*, const wchar_t*) override { return nullptr; }
    INADataSourceDescription* piGetDataSourceDescriptionFrom(IInfoFrom*) override { return pclTable(); }
    INADataSourceDescription* piGetDataSourceDescription(const wchar_t*) override { return pclTable(); }
    void EmptySlot25() override {}
    eTYPEREQUETE eGetTypeRequete() override { return TYPEREQUETE_SELECT; }
    IExpOpExpression* piGetExpressionHaving() override { return nullptr; }
    int64_t nGetFinOrderBy() override { return 75; }
    void EmptySlot29() override {}
    int64_t nGetFinGroupBy() override { return 60; }
    int64_t nGetFinListeSelect() override { return 11; }
    void EmptySlot32() override {}
    int bGetNomPhysique(const wchar_t*, wchar_t*, int32_t) override { return 0; }

    // --- IInfoSelect
    IInfoRubrique* piGetRubriqueSuivante(intptr_t* pn) override {
        return (*pn)++ == 0 ? &clRubrique : nullptr;
    }
    void EmptySlot2() override {}
    int32_t nGetNbGroupe() override { return 1; }
    void EmptySlot5() override {}
    IInfoFrom* piGetFromSuivant(intptr_t* pn) override { return (*pn)++ == 0 ? &clFrom : nullptr; }
    IInfoOrderBy* piGetOrderBySuivant(intptr_t* pn) override { return (*pn)++ == 0 ? &clOrderBy : nullptr; }
    IInfoGroupe* piGetGroupeSuivant(intptr_t* pn) override { return (*pn)++ == 0 ? &clGroupe : nullptr; }
    void EmptySlot9() override {}
    void EmptySlot10() override {}
    IInfoJointures* piGetJointures() override { return nullptr; }
    void EmptySlot12() override {}
    void EmptySlot13() override {}
    void EmptySlot14() override {}
    IInfoUpdate* piGetUpdateSuivant(intptr_t*) override { return nullptr; }
    IInfoInsert* piGetInsertSuivant(intptr_t*) override { return nullptr; }

    CFromRuntime clFrom;
    CRubriqueRuntime clRubrique;
    COrderByRuntime clOrderBy;
    CGroupeRuntime clGroupe;
    CNoeudRuntime clColonne{OPEXP_COLONNE, {33, 37}, G_COLONNE, G_COLONNE, nullptr};
    CNoeudRuntime clCondition{OPEXP_EST_NULL, {33, 45}, G_CONDITION, G_CONDITION_TEXTE, &clColonne};
    CTableRuntime clTable;
    int nDescriptions = 0;
    int nDetruits = 0;
    int nRubriquesFiltre = 0;

private:
    INADataSourceDescription* pclTable() {
        clTable.ExternalAddRef();
        return &clTable;
    }
};

// Whether another thread gets through an operation that takes the driver lock (a lock left held
// would keep it waiting).
bool bVerrouLibre(INADriverSQL* piSQL) {
    auto pfnAutre = [](void* p) -> unsigned long {
        STValeur st;
        INAError* piErreur = nullptr;
        static_cast<INADriverSQL*>(p)->bGetColumnTypeList(st.pcl(), 0, 0, piErreur);
        st.Detruit();
        return 0;
    };
    void* hThread = CreateThread(nullptr, 0, pfnAutre, piSQL, 0, nullptr);
    if (hThread == nullptr) return false;
    const bool bFini = WaitForSingleObject(hThread, 20000) == 0;
    CloseHandle(hThread);
    return bFini;
}

// The plug-in's record buffer of the current record: cloned, the clone deleted, each pair of
// overloads called.
void VerifieRecord(CNAKQRecord* pclRecord, INATable* piTable, INAContext* piContexte, INADriverSQL* piSQL) {
    INAError* piErreur = nullptr;
    INADataSourceDescription* piDescription = piTable->piGetDataSourceDescription(piErreur);
    INAItemDescription* piRubrique = piDescription != nullptr ? piDescription->piNAGetItem(0u) : nullptr;
    if (piRubrique == nullptr) {
        Verifie(false, "the record's item");
        return;
    }
    const CNAKQRecord* pclLecture = pclRecord;
    unsigned char* pbyEcriture = pclRecord->vpbyGetItemValue(piRubrique, 0);
    const unsigned char* pbyLecture = pclLecture->vpbyGetItemValue(piRubrique, 0);
    Verifie(pbyEcriture != nullptr && pbyEcriture == pbyLecture,
            "vpbyGetItemValue, const (slot 3) and not (slot 4): the item's slot in the block");

    // A value of the runtime, made a text by the plug-in, into the item and back.
    STValeur stEntree, stSortie;
    piSQL->bGetColumnTypeList(stEntree.pcl(), 0, 0, piErreur);
    piSQL->bGetColumnTypeList(stSortie.pcl(), 0, 0, piErreur);
    (stEntree.pclObjet()->*pfnLongueur(&CAny_Intern::SetValue))(L"xyz", nRegistre(~0ul));
    CNAKQRecord* pclClone = pclRecord->vpclGetClone();
    Verifie(pclClone != nullptr && pclClone != pclRecord &&
                pclClone->nGetBlockLength() == pclRecord->nGetBlockLength(),
            "vpclGetClone (slot 1): a copy of the record");
    pclRecord->vSetItemValue(piRubrique, stEntree.pcl(), 0u);
    pclRecord->vGetItemValue(stSortie.pcl(), piRubrique, 0);
    // The item holds 8-bit text: the value comes back as such.
    const char* pszSortie = nullptr;
    const bool bSortie = VG_bSucces(stSortie.pclObjet()->nGetPCASTR(&pszSortie)) && pszSortie != nullptr &&
                         pszSortie[0] == 'x' && pszSortie[1] == 'y' && pszSortie[2] == 'z' &&
                         pszSortie[3] == 0;
    Verifie(bSortie && pclRecord->vbItemValueDefined(piRubrique, 0u) == 1,
            "vSetItemValue(value) (slot 5), vGetItemValue(value) (slot 8), vbItemValueDefined (slot 10)");
    if (pclClone != nullptr) {
        // The clone kept the item's first bytes; read raw and written raw into the record, they give
        // the first value back.
        unsigned char abyAvant[256] = {};
        const size_t nTaille =
            static_cast<size_t>(pclClone->nGetBlockLength()) - (pbyLecture - pclRecord->pbyGetBlock());
        const size_t nCopie = nTaille < sizeof abyAvant ? nTaille : sizeof abyAvant;
        pclClone->vGetItemValue(static_cast<void*>(abyAvant), piRubrique, 0);
        const bool bAutre = __builtin_memcmp(abyAvant, pbyLecture, nCopie) != 0;
        pclRecord->vSetItemValue(piRubrique, static_cast<const void*>(abyAvant), nCopie, 0u);
        Verifie(bAutre && __builtin_memcmp(abyAvant, pbyLecture, nCopie) == 0,
                "vGetItemValue(bytes) (slot 7) and vSetItemValue(bytes) (slot 6)");
        pclClone->vSetItemValueDefined(piRubrique, 0, 0u);
        Verifie(pclClone->vbItemValueDefined(piRubrique, 0u) == 0, "vSetItemValueDefined (slot 9)");
        delete pclClone;
        Verifie(true, "the runtime deletes the clone through its destructor slot (slot 0, bit 0 set)");
    }

    // Lengths in 32 bits: two bytes of a longer text; one byte of a block as long as the values.
    (pclRecord->*pfnLongueur(&CNAKQRecord::vSetItemValue))(piRubrique, "wxyz", nRegistre(2), 0u);
    Verifie(pbyLecture[0] == 'w' && pbyLecture[1] == 'x' && pbyLecture[2] == 0,
            "vSetItemValue(bytes, length) (slot 6): 2 bytes of 4");
    const unsigned char* pbyValeurs = pclRecord->pbyGetBlock() + pclRecord->nGetFlagFieldSize();
    const size_t nValeurs = pclRecord->nGetBlockLength() - pclRecord->nGetFlagFieldSize();
    unsigned char abyQ[512];
    memset(abyQ, 'Q', sizeof abyQ);
    using PFN_vSetValues = void (CNAKQRecord::*)(const unsigned char*, unsigned long long);
    if (nValeurs >= 2 && nValeurs <= sizeof abyQ)
        (pclRecord->*pfnRuntime<PFN_vSetValues>(&CNAKQRecord::vSetValues))(abyQ, nRegistre(1));
    Verifie(nValeurs >= 2 && nValeurs <= sizeof abyQ && pbyValeurs[0] == 'Q' && pbyValeurs[1] != 'Q',
            "vSetValues(bytes, length) (slot 2): 1 byte of the values");

    // A record of the runtime's own, a value written into it by the runtime, handed over: the plug-in
    // copies it into the current record and ends it through the runtime's slot 0.
    auto* pclRuntime = new (malloc(sizeof(CNAKQRecord))) CNAKQRecord;
    const bool bFait = pclRuntime->bInit(piDescription, CNAKQRecord::INIT_ZERO) == 1 &&
                       pclRuntime->nGetBlockLength() == pclRecord->nGetBlockLength();
    if (bFait) {
        unsigned char* pby = const_cast<unsigned char*>(pclRuntime->pbyGetBlock()) +
                             pclRuntime->nGetFlagFieldSize() + (pbyLecture - pbyValeurs);
        pby[0] = 'r';
        pby[1] = 't';
        const int nPhysique = piRubrique->nGetPhysicalIndice();
        pclRuntime->SetFlagDefined(nPhysique < 0 ? 0u : static_cast<unsigned>(nPhysique));
    }
    pclRuntime->m_nInternalRefCount = 1;
    const int bPris = bFait ? piTable->bSetRecord(piContexte, pclRuntime, piErreur) : 0;
    Verifie(bPris == 1 && gnRecordsRuntimeDetruits == 1 && pbyLecture[0] == 'r' && pbyLecture[1] == 't' &&
                pbyLecture[2] == 0,
            "INATable::bSetRecord with a record of the runtime's: its value taken, the record ended through "
            "the runtime's slot 0 (destroyed and freed by the runtime)");
    stEntree.Detruit();
    stSortie.Detruit();
    Verifie(piTable->bSetRecord(piContexte, pclRecord, piErreur) == 1,
            "INATable::bSetRecord: the record given back");
    piRubrique->nExternalRelease();
    piDescription->nExternalRelease();
    if (piErreur != nullptr) piErreur->Release();
}

// The query's table, its description and its current record, as the runtime reaches them.
void VerifieTable(INATable* piTable, INAContext* piContexte, CRequeteRuntime* pclCondition,
                  INADriverSQL* piSQL) {
    INAError* piErreur = nullptr;
    eNA_LOCKTYPE eObtenu{};
    Verifie(piTable->bQLitxxx(piContexte, L"", static_cast<eNA_PARSEDIRECTION>(0), 0, eNA_LOCKTYPE{},
                              &eObtenu, 0, piErreur) == 1,
            "INATable::bQLitxxx: the first record");

    // The description of the query's result: its one item, by position and by name.
    INADataSourceDescription* piDescription = piTable->piGetDataSourceDescription(piErreur);
    Verifie(piDescription != nullptr && piDescription->nGetNumItems() == 1,
            "the result's description: one item");
    if (piDescription != nullptr) {
        INAItemDescription* piParPosition = piDescription->piNAGetItem(0u);
        INAItemDescription* piParNom = piDescription->piNAGetItem(L"NOM");
        INAItemDescription* piAbsent = piDescription->piNAGetItem(L"PRENOM");
        Verifie(piParPosition != nullptr && bEgal(piParPosition->pszGetName(), L"NOM"),
                "INADataSourceDescription::piNAGetItem(index) (slot 16)");
        Verifie(piParNom == piParPosition && piAbsent == nullptr,
                "INADataSourceDescription::piNAGetItem(name) (slot 17)");
        if (piParPosition != nullptr) piParPosition->nExternalRelease();
        if (piParNom != nullptr) piParNom->nExternalRelease();
        piDescription->nExternalRelease();
    }

    // Record numbers and counts are the runtime's long: a count of records and a record number passed
    // in 32 bits, a count answered in 4 bytes.
    using PFN_bSkipRecord = int (INATable::*)(INAContext*, const wchar_t*, eNA_PARSEDIRECTION, long long, int,
                                              eNA_LOCKTYPE, eNA_LOCKTYPE*, unsigned, INAError*&);
    const int bSaut = (piTable->*pfnRuntime<PFN_bSkipRecord>(&INATable::bSkipRecord))(
        piContexte, L"", static_cast<eNA_PARSEDIRECTION>(2), static_cast<long long>(nRegistre(1)), 1,
        eNA_LOCKTYPE{}, &eObtenu, 0, piErreur);
    int bDehors = -1;
    piTable->bQEnDehors(piContexte, L"", &bDehors, piErreur);
    Verifie(bSaut == 1 && bDehors == 0, "INATable::bSkipRecord: one record on");
    using PFN_bQLit = int (INATable::*)(INAContext*, long long, eNA_LOCKTYPE, eNA_LOCKTYPE*, INAError*&);
    Verifie((piTable->*pfnRuntime<PFN_bQLit>(&INATable::bQLit))(
                piContexte, static_cast<long long>(nRegistre(0)), eNA_LOCKTYPE{}, &eObtenu, piErreur) == 1,
            "INATable::bQLit: record 0, the current one");
    using PFN_bQNbEnr = int (INATable::*)(INAContext*, long*, unsigned, unsigned, INAError*&);
    STGarde<long> stNombre;
    const int bCompte =
        (piTable->*pfnRuntime<PFN_bQNbEnr>(&INATable::bQNbEnr))(piContexte, &stNombre.n, 0x10, 0, piErreur);
    Verifie(bCompte == 1 && stNombre.n == 7 && stNombre.bIntacte(),
            "INATable::bQNbEnr: 7 records, in 4 bytes");

    // The record: read, cloned and the clone deleted by the runtime, its overloads used.
    CNAKQRecord* pclRecord = nullptr;
    Verifie(piTable->bGetRecord(piContexte, &pclRecord, piErreur) == 1 && pclRecord != nullptr,
            "INATable::bGetRecord: the current record");
    if (pclRecord != nullptr) VerifieRecord(pclRecord, piTable, piContexte, piSQL);

    // Filters: on a condition, the plug-in chooses the item and writes it into the runtime's buffer;
    // on bounds, it takes the item it is given.
    wchar_t szRubrique[64] = {};
    const int bCondition = piTable->bQFiltre(piContexte, pclCondition, szRubrique, piErreur);
    Verifie(bCondition == 1 && pclCondition->nRubriquesFiltre == 1 && bEgal(szRubrique, L"NOM"),
            "INATable::bQFiltre(condition, item buffer) (slot 37)");
    const int bBornes = piTable->bQFiltre(piContexte, L"NOM", nullptr, 0, nullptr, 0, nullptr, piErreur);
    Verifie(bBornes == 1 && pclCondition->nRubriquesFiltre == 1,
            "INATable::bQFiltre(item, bounds, condition) (slot 36)");
    if (piErreur != nullptr) piErreur->Release();
}

void VerifieRequete(INADriver* piDriver, INADriverSQL* piSQL, bool bTraversee) {
    CConnexionRuntime clConnexion;
    CContexteRuntime clContexte;
    CRequeteRuntime clRequete;
    gbGroupeLance = bTraversee;
    INATable* piTable = nullptr;
    INAError* piErreur = nullptr;
    const int bExecutee = piDriver->bQExecuteRequeteSQL(&piTable, &clContexte, kszRequete, &clConnexion,
                                                        &clRequete, 0, nullptr, piErreur);
    if (bTraversee) {
        printf("survived: the exception of the group's position came back through the plug-in\n");
        return;
    }
    Verifie(clRequete.nDescriptions >= 1 && clRequete.nDetruits == clRequete.nDescriptions,
            "the item's description threw: the plug-in's guard took each exception and destroyed the thrown "
            "object");
    Verifie(bExecutee == 1 && piTable != nullptr,
            "the query runs (on the client library's stand-in) and gives its table");
    for (const STGetter& st : gastGetters) {
        char szQuoi[160];
        _snprintf(szQuoi, sizeof szQuoi, "%s (a structure): %d call(s), each with its object as `this`",
                  st.pszNom, st.nAppels);
        Verifie(st.nAppels >= 1 && st.nAutreThis == 0, szQuoi);
    }
    if (piTable != nullptr) {
        VerifieTable(piTable, &clContexte, &clRequete, piSQL);
        piTable->nExternalRelease();
    }
    if (piErreur != nullptr) piErreur->Release();
    piErreur = nullptr;
    piDriver->bCloseConnection(&clConnexion, piErreur);
    if (piErreur != nullptr) piErreur->Release();
    Verifie(bVerrouLibre(piSQL), "another thread then gets the driver lock");
    Verifie(clConnexion.nReferences == 1, "the plug-in holds no reference on the connection description");
    Verifie(clRequete.clTable.nReferences == 0 && clRequete.clCondition.nReferences == 0 &&
                clRequete.clColonne.nReferences == 0 && clRequete.clFrom.nReferences == 0,
            "the plug-in gave back every reference it took on the parse's table, condition and FROM entry");
}

}  // namespace

// --- Start and end --------------------------------------------------------------------------------------

extern "C" [[noreturn]] void pgn_main() {
    const wchar_t* pszLigne = GetCommandLineW();
    const bool bTraversee = wcsstr(pszLigne, L"--crossing") != nullptr;
    wcscpy(gszOptions, L"ZT CLIENT LIBRARY=");
    if (const wchar_t* pszLibpq = wcsstr(pszLigne, L"--libpq ");
        pszLibpq != nullptr && wcslen(pszLibpq) < 500)
        wcscat(gszOptions, pszLibpq + 8);

    void* hVM = LoadLibraryW(L"tavrinvm64.dll");
    auto pfExecutionVM =
        hVM != nullptr ? reinterpret_cast<PFN_Execution>(GetProcAddress(hVM, "Execution")) : nullptr;
    void* hModule = LoadLibraryW(L"pgnative64.dll");
    if (pfExecutionVM == nullptr || hModule == nullptr) {
        printf("FAILED cannot load tavrinvm64.dll and pgnative64.dll\n");
        fflush(nullptr);
        ExitProcess(1);
    }
    auto pfCheckVersion = reinterpret_cast<int (*)()>(GetProcAddress(hModule, "CheckVersion"));
    auto pfInit = reinterpret_cast<int (*)(void*)>(GetProcAddress(hModule, "bExternalInitLibrary"));
    auto pfTerm = reinterpret_cast<void (*)()>(GetProcAddress(hModule, "ExternalTermLibrary"));
    auto pfCompatible =
        reinterpret_cast<int (*)(int, unsigned, int*)>(GetProcAddress(hModule, "bDLLCompatible"));
    auto pfQuery = reinterpret_cast<INADriver* (*)()>(GetProcAddress(hModule, "piQueryInterface"));
    auto pfExecution = reinterpret_cast<PFN_Execution>(GetProcAddress(hModule, "Execution"));
    using PFN_bInitVG = int (*)(void*, int, int);
    auto pfCalc = reinterpret_cast<PFN_bInitVG>(GetProcAddress(hModule, "bInitVGCalcFromVM"));
    auto pfConv = reinterpret_cast<PFN_bInitVG>(GetProcAddress(hModule, "bInitVGConvFromVM"));

    pfCheckVersion();
    pfInit(hModule);
    // The runtime asks the plug-in for a string buffer, the count in 32 bits.
    auto pfCreeW =
        reinterpret_cast<wchar_t* (*)(unsigned long long)>(GetProcAddress(hModule, "STRG_pszCreateW"));
    wchar_t* pszCree = pfCreeW != nullptr ? pfCreeW(nRegistre(4)) : nullptr;
    if (pszCree != nullptr) wcscpy(pszCree, L"abcd");
    Verifie(pszCree != nullptr, "STRG_pszCreateW: room for 4 characters");
    STExecutionStartBlock stBlock{};
    stBlock.nVersion = EXECUTION_START_VERSION_WITH_LIBSHOP;
    stBlock.hModuleVM = hVM;
    stBlock.piLibShop = reinterpret_cast<ILibShop*>(
        pfExecutionVM(EXECUTION_GET_SERVICE, reinterpret_cast<void*>(SERVICE_LIBSHOP)));
    Verifie(pfExecution(EXECUTION_START, &stBlock) == 1, "the plug-in starts");
    int nRequis = 0;
    pfCompatible(7, 37, &nRequis);
    pfCompatible(28, 37, &nRequis);
    Verifie(pfCalc(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS) == 1 &&
                pfConv(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS) == 1,
            "the plug-in binds the virtual machine's functions");
    INADriver* piDriver = pfQuery();
    Verifie(piDriver != nullptr && piDriver->nGetVersion() == 18, "piQueryInterface: the driver");
    if (piDriver == nullptr) ExitProcess(1);
    auto* piSQL = static_cast<INADriverSQL*>(piDriver->piGetInterface(1));
    Verifie(piSQL != nullptr && piSQL->nGetVersion() == 4, "piGetInterface(1): the SQL driver");

    if (piSQL == nullptr) ExitProcess(1);
    if (!bTraversee) {
        VerifieErreur(piDriver);
        VerifieDriverSQL(piSQL);
        VerifieValeur(piSQL);
    }
    VerifieRequete(piDriver, piSQL, bTraversee);

    piSQL->nExternalRelease();
    Verifie(piDriver->nExternalRelease() == 0, "the driver released");
    pfExecution(EXECUTION_STOP, nullptr);
    pfTerm();
    FreeLibrary(hModule);
    printf("%s\n", gnEchecs == 0 ? "all checks passed" : "SOME CHECKS FAILED");
    fflush(nullptr);
    ExitProcess(gnEchecs == 0 ? 0 : 1);
}
