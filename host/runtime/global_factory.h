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
    // Fills a component's error record with one of the runtime's own errors: n1 chooses the error
    // (its text, level, user code and detail identifier), n2 and n3 are the inserts of its text; an
    // unknown n1 gives a fatal error that names the three numbers. The text is added to the record's
    // user message, and the record's module becomes the runtime.
    void SetAnyError(CXError* pclError, int n1, int n2, int n3) override;

    void SetInitTypeDINOAnswer(int nAnswer) { m_nInitTypeDINOAnswer = nAnswer; }
    int nGetInitTypeDINOCalls() const { return m_nInitTypeDINOCalls; }
    int nGetSetAnyErrorCalls() const { return m_nSetAnyErrorCalls; }

private:
    int m_nInitTypeDINOAnswer = 0;
    int m_nInitTypeDINOCalls = 0;
    int m_nSetAnyErrorCalls = 0;
};

CGlobalFactory* pclGetGlobalFactory();

}  // namespace tavrin
