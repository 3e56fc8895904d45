// The module's driver while a description test runs: its factories make the plain item and
// data-source descriptions, as a back end without descriptions of its own would.
#pragma once

#include "driver/data_source_description.h"
#include "driver/driver.h"
#include "driver/item_description.h"

namespace pgntest {

class CDescriptionDriver final : public CNADriver {
public:
    CDescriptionDriver() : m_pclAvant(s_pclDriver) { s_pclDriver = this; }
    ~CDescriptionDriver() override { s_pclDriver = m_pclAvant; }
    CDescriptionDriver(const CDescriptionDriver&) = delete;
    CDescriptionDriver& operator=(const CDescriptionDriver&) = delete;

    CNAItemDescription* pclAllocItemDescription() override { return new CNAItemDescription; }
    CNADataSourceDescription* pclAllocDataSourceDescription(
        CNAConnectionDescription* pclConnexion) const override {
        return new CNADataSourceDescription(pclConnexion);
    }

private:
    CNADriver* m_pclAvant;
};

}  // namespace pgntest
