// The runtime's record engine (IKQForNA) as far as the plug-in reaches it: the text mappers behind
// the engine's sort keys of wide text. A mapper folds the text with the locale service's own rules
// (upper case, base letters, blanks and punctuation dropped) and writes it as UTF-16 units.
#pragma once

#include "interfaces/IKQForNA.h"

namespace tavrin {

class CMappeurTexteKQ final : public IKQMappeurTexte {
public:
    CMappeurTexteKQ() = default;
    explicit CMappeurTexteKQ(unsigned nOptions) : m_nOptions(nOptions) {}
    int nMappe(uint16_t* pDestination, int nCapacite, const void* pSource, int nLongueur,
               unsigned nFlagsSource) override;

private:
    unsigned m_nOptions = 0;
};

class CKQForNA final : public IKQForNA {
public:
    CKQForNA();
    IKQMappeurTexte* piGetMappeurTexte(unsigned nOptions) override;

    // How many texts the engine's mappers mapped (for tests that must see the engine reached, or
    // not).
    int nGetAppels() const;

private:
    // One mapper for each combination of the three options.
    CMappeurTexteKQ m_aclMappeurs[8];
};

// The engine of the runtime module, alive for the whole process.
CKQForNA* pclGetKQForNA();

}  // namespace tavrin
