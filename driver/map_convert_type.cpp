#include "driver/map_convert_type.h"

#include <new>

void CNATypeInfo::Format(const INAItemDescription* /*piItem*/, CXYString<wchar_t>* /*pclOut*/) const {}

CNAMapConvertType::~CNAMapConvertType() {
    SupprimeTout();
}

void CNAMapConvertType::_Init() {}

bool CNAMapConvertType::bSetType(eNA_ITEMTYPE eType, const wchar_t* pszType, int bFormatted) {
    auto* pclInfo = new (std::nothrow) CNATypeInfo(pszType, bFormatted);
    if (pclInfo == nullptr) return false;
    bSupprime(eType);
    if (!bAjoute(eType, pclInfo)) {
        CInterf::g_Drop(pclInfo);
        return false;
    }
    return true;
}

int CNAMapConvertType::bFormat(const INAItemDescription* /*piItem*/, CXYString<wchar_t>* /*pclOut*/) const {
    return 0;
}
