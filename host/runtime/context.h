// One of the runtime's contexts as a program's code runs in it. A context has its own identifier,
// and each file the code uses in it a data identifier of its own: the runtime hands the driver the
// context together with the file it is working on, so one object stands for the pair and a program
// switches the file with SetDataID. The object counts how often the driver asked for the
// identifiers, so that a caller can see what a run of verbs costs.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/INAContext.h"

namespace tavrin {

class CContext final : public INAContext {
public:
    CContext(uintptr_t dwContextID, uintptr_t dwDataID) : m_dwContextID(dwContextID), m_dwDataID(dwDataID) {}
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;
    virtual ~CContext() = default;

    int nGetVersion() override { return 1; }
    int nGetCompatSince() override { return 1; }
    int nGetNAVersion() override { return NA_VERSION_NONE; }
    int nGetNACompatSince() override { return NA_VERSION_NONE; }
    void NAVersion_EmptySlot_3() override {}

    uintptr_t dwGetContextID() override;
    uintptr_t dwGetDataID() override;

    // The file the next verbs work on.
    void SetDataID(uintptr_t dwDataID) { m_dwDataID = dwDataID; }
    // Identifier requests since construction or the last reset.
    int nGetRequests() const { return m_nRequests; }
    void ResetRequests() { m_nRequests = 0; }

private:
    uintptr_t m_dwContextID;
    uintptr_t m_dwDataID;
    std::atomic<int> m_nRequests{0};
};

}  // namespace tavrin
