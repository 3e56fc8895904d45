/*
 * Answers message requests from one live table of texts, which starts as a copy of the built-in
 * French ones and can be edited or restored at run time. A second table records, per number, how
 * often it was asked for and with what capacity. One mutex guards both tables, so a request never
 * sees a half-made edit.
 */
#include "host/runtime/message_loader.h"

#include <map>
#include <mutex>

namespace tavrin {
namespace {

// The few messages the runtime words itself (as it would from its own translated message files).
const std::map<unsigned, std::wstring>& mapRuntimeTexts() {
    static const std::map<unsigned, std::wstring> s_mapTexts = {
        {28113, L"Le délai d'attente est dépassé."},
        {28114, L"L'opération a été interrompue."},
        {28115, L"Un paramètre est invalide."},
    };
    return s_mapTexts;
}

struct SRequests {
    int nCount = 0;
    int nLastCapacity = 0;
};

std::mutex gMutex;
std::map<unsigned, std::wstring> gmapTexts = mapRuntimeTexts();
std::map<unsigned, SRequests> gmapRequests;

}  // namespace

int nLoadStringZTM(unsigned nId, wchar_t* pszBuffer, int nCapacity) {
    std::lock_guard lock(gMutex);
    // Indexing creates the entry, so requests for numbers without a text are counted too.
    SRequests& stRequests = gmapRequests[nId];
    ++stRequests.nCount;
    stRequests.nLastCapacity = nCapacity;
    const auto it = gmapTexts.find(nId);
    if (it == gmapTexts.end()) return 0;
    const std::wstring& sText = it->second;
    const int nLength = static_cast<int>(sText.size());
    if (pszBuffer != nullptr && nCapacity > 0) {
        // For a 26-character text, capacity 10 copies 10 characters without a terminator, and
        // capacity 27 copies all 26 and puts the terminator at index 26. Both return 26, which
        // tells the caller whether the text was cut.
        const int nCopied = nLength < nCapacity ? nLength : nCapacity;
        sText.copy(pszBuffer, static_cast<size_t>(nCopied));
        if (nCopied < nCapacity) pszBuffer[nCopied] = 0;
    }
    return nLength;
}

void SetMessageText(unsigned nId, const std::wstring& sText) {
    std::lock_guard lock(gMutex);
    gmapTexts[nId] = sText;
}

void RemoveMessageText(unsigned nId) {
    std::lock_guard lock(gMutex);
    gmapTexts.erase(nId);
}

void ResetMessages() {
    std::lock_guard lock(gMutex);
    gmapTexts = mapRuntimeTexts();
    gmapRequests.clear();
}

int nGetMessageRequests(unsigned nId) {
    std::lock_guard lock(gMutex);
    const auto it = gmapRequests.find(nId);
    return it == gmapRequests.end() ? 0 : it->second.nCount;
}

int nGetLastMessageCapacity(unsigned nId) {
    std::lock_guard lock(gMutex);
    const auto it = gmapRequests.find(nId);
    return it == gmapRequests.end() ? 0 : it->second.nLastCapacity;
}

}  // namespace tavrin
