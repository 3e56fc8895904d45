// The runtime's global factory (service 9).
#pragma once

#include "interfaces/runtime_services.h"

namespace tavrin {

class CGlobalFactory final : public IGlobalFactory {
public:
    // Answers the value set by SetInitTypeDINOAnswer (0 at start: no DINO type to initialise).
    int nInitTypeDINO(void* pArgument) override;
    void Reserved2() override {}
    void Reserved3() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    void Reserved7() override {}
    void SetAnyError(CXError* pclError, int n1, int n2, int n3) override;

    void SetInitTypeDINOAnswer(int nAnswer) { m_nInitTypeDINOAnswer = nAnswer; }
    int nGetInitTypeDINOCalls() const { return m_nInitTypeDINOCalls; }

private:
    int m_nInitTypeDINOAnswer = 0;
    int m_nInitTypeDINOCalls = 0;
};

CGlobalFactory* pclGetGlobalFactory();

}  // namespace tavrin
