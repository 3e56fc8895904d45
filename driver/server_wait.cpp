/*
 * Takes a connection's traffic lock without blocking on it while holding the driver's critical
 * section. Each blocking lock() comes after nUnlockAll, so a thread waiting for a busy connection
 * does not hold up the driver, and LockAgain later restores the depth given up.
 */
#include "driver/server_wait.h"

#include "driver/connection_description.h"
#include "driver/driver.h"

namespace {

std::recursive_mutex* __pclLock(CNAConnectionDescription* pclConnexion) {
    return pclConnexion != nullptr ? &pclConnexion->clGetTrafficLock() : nullptr;
}

}  // namespace

CNAServerWait::CNAServerWait(CNAConnectionDescription* pclConnexion)
    : m_pclLock(__pclLock(pclConnexion)), m_nDriverDepth(CNADriver::m_gstDriverCriticalSection.nUnlockAll()) {
    if (m_pclLock != nullptr) m_pclLock->lock();
}

CNAServerWait::~CNAServerWait() {
    if (m_pclLock != nullptr) m_pclLock->unlock();
    CNADriver::m_gstDriverCriticalSection.LockAgain(m_nDriverDepth);
}

CNAConnectionUse::CNAConnectionUse(CNAConnectionDescription* pclConnexion)
    : m_pclLock(__pclLock(pclConnexion)) {
    // A free lock, or one this thread already holds, is taken at once and the section is kept.
    if (m_pclLock == nullptr || m_pclLock->try_lock()) return;
    m_nDriverDepth = CNADriver::m_gstDriverCriticalSection.nUnlockAll();
    m_pclLock->lock();
}

CNAConnectionUse::~CNAConnectionUse() {
    if (m_pclLock != nullptr) m_pclLock->unlock();
    CNADriver::m_gstDriverCriticalSection.LockAgain(m_nDriverDepth);
}

CNAConnectionHold::CNAConnectionHold(CNAConnectionDescription* pclConnexion)
    : m_pclLock(__pclLock(pclConnexion)) {
    if (m_pclLock == nullptr || m_pclLock->try_lock()) return;
    const int nDepth = CNADriver::m_gstDriverCriticalSection.nUnlockAll();
    m_pclLock->lock();
    // Waiting for the section with the connection locked cannot deadlock against these guards,
    // since none blocks on a connection while inside the section.
    CNADriver::m_gstDriverCriticalSection.LockAgain(nDepth);
}

CNAConnectionHold::~CNAConnectionHold() {
    if (m_pclLock != nullptr) m_pclLock->unlock();
}
