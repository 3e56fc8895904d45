#include "host/runtime/global_factory.h"

namespace tavrin {

int CGlobalFactory::nInitTypeDINO(void*) {
    ++m_nInitTypeDINOCalls;
    return m_nInitTypeDINOAnswer;
}

void CGlobalFactory::SetAnyError(CXError*, int, int, int) {}

CGlobalFactory* pclGetGlobalFactory() {
    static CGlobalFactory s_clFactory;
    return &s_clFactory;
}

}  // namespace tavrin
