#include "host/runtime/global_factory.h"

#include <cstdint>
#include <cwchar>
#include <iterator>
#include <string>

#include "interfaces/xerror_record.h"

namespace tavrin {
namespace {

// The runtime's own errors that its components raise by number; the two other numbers of the call
// are the inserts of the text.
struct STRuntimeError {
    int nCode;
    int32_t nLevel;  // 2 non-fatal, 3 fatal
    const wchar_t* pszFormat;
};

constexpr STRuntimeError kastRuntimeErrors[] = {
    {1, 3, L"Le paramètre n°%d de la fonction n°%d est invalide."},
    {2, 3, L"L'indice %d est en dehors des bornes du tableau (%d éléments)."},
    {3, 3, L"La valeur %d dépasse la capacité de son type (%d octets)."},
    {4, 2, L"L'opération a été interrompue par l'utilisateur (étape %d sur %d)."},
};

constexpr wchar_t kszUnknownError[] = L"Erreur %d du runtime (%d, %d).";
constexpr int32_t knFatal = 3;

#if INTPTR_MAX == INT64_MAX
constexpr wchar_t kszModuleName[] = L"tavrinvm64.so";
#else
constexpr wchar_t kszModuleName[] = L"tavrinvm.so";
#endif
constexpr wchar_t kszModuleVersion[] = L"24.0.0.0";

}  // namespace

int CGlobalFactory::nInitTypeDINO(void*) {
    ++m_nInitTypeDINOCalls;
    return m_nInitTypeDINOAnswer;
}

// The record is a component's CXError, which this module knows only by its shared layout
// (IXErrorRecord): the type checks of the sanitizer cannot see that the two declarations agree.
__attribute__((no_sanitize("vptr"))) void CGlobalFactory::SetAnyError(CXError* pclError, int n1, int n2,
                                                                      int n3) {
    if (pclError == nullptr) return;
    auto* piRecord = reinterpret_cast<IXErrorRecord*>(pclError);

    wchar_t szText[256];
    int32_t nLevel = knFatal;
    int nLength = -1;
    for (const STRuntimeError& st : kastRuntimeErrors) {
        if (st.nCode != n1) continue;
        nLevel = st.nLevel;
        nLength = swprintf(szText, std::size(szText), st.pszFormat, n2, n3);
        break;
    }
    if (nLength < 0) nLength = swprintf(szText, std::size(szText), kszUnknownError, n1, n2, n3);
    if (nLength < 0) szText[0] = 0;

    piRecord->m_eLevel = nLevel;
    piRecord->m_nUserErrorCode = static_cast<uint32_t>(n1);
    piRecord->m_nDetailId = static_cast<uint32_t>(n1);
    piRecord->__vpszReallocString(&piRecord->m_pszModName, kszModuleName);
    piRecord->__vpszReallocString(&piRecord->m_pszModVersion, kszModuleVersion);
    // The runtime's text joins whatever the component already wrote, as a line of its own.
    std::wstring sLine;
    if (piRecord->m_pszUserMessage != nullptr && piRecord->m_pszUserMessage[0] != 0) sLine = L"\r\n";
    sLine += szText;
    piRecord->__vpszConcatString(&piRecord->m_pszUserMessage, sLine.c_str());
    ++m_nSetAnyErrorCalls;
}

CGlobalFactory* pclGetGlobalFactory() {
    static CGlobalFactory s_clFactory;
    return &s_clFactory;
}

}  // namespace tavrin
