// A table of the database as a program meets it, shared by the tests that read and write the shapes
// a real schema holds: the driver describes the table, the program lays the items out in its own
// record, and the values it reads are compared with what the client library reads of the same rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "values/any.h"
#include "witness_session.h"

namespace pgntest {

// UTF-8 text (the test server's) as wide text.
inline std::wstring sWide(const std::string& s) {
    std::wstring sOut;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int nSuite = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t n = nSuite == 0 ? c : c & (0x3F >> nSuite);
        for (int j = 1; j <= nSuite && i + j < s.size(); ++j)
            n = (n << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
        i += static_cast<size_t>(nSuite) + 1;
        if (n > 0xFFFF && sizeof(wchar_t) == 2) {
            n -= 0x10000;
            sOut += static_cast<wchar_t>(0xD800 + (n >> 10));
            sOut += static_cast<wchar_t>(0xDC00 + (n & 0x3FF));
        } else {
            sOut += static_cast<wchar_t>(n);
        }
    }
    return sOut;
}

// A value as the client library reads it, "NULL" for none.
inline std::wstring sWitness(const std::optional<std::string>& s) {
    return s ? sWide(*s) : L"NULL";
}

// A runtime value as text: the bytes of a binary value are the server's text of it.
inline std::wstring sValue(const CAny& cl) {
    if (cl.bEstNull()) return L"NULL";
    if (cl.nGetType() == VG_BIN) {
        unsigned long nSize = 0;
        void* p = nullptr;
        cl->nGetUtilDataSize(&nSize);
        cl->nGetDataAdr(&p);
        return p != nullptr ? sWide(std::string(static_cast<const char*>(p), static_cast<size_t>(nSize)))
                            : L"";
    }
    return sTexte(cl);
}

// The rows of a result, every value as sWitness writes it.
inline std::vector<std::vector<std::wstring>> vWitnessRows(const STWitnessResult& st) {
    std::vector<std::vector<std::wstring>> v;
    for (const auto& vLigne : st.vRows) {
        auto& vOut = v.emplace_back();
        for (const auto& s : vLigne) vOut.push_back(sWitness(s));
    }
    return v;
}

// The program's own record layout of a table the driver described: every item at the next
// offset, memos as their 8-byte marker, composite keys over the items of their parts, decimals with
// their digits, each with the column type the database names and the column's name in the table; an
// item named in vSizes takes the size given there instead of the driver's.
inline tavrin::CRuntimeDataSourceDescription* pclLayout(
    INADataSourceDescription* piDriver, const std::wstring& sTable,
    const std::vector<std::pair<std::wstring, int>>& vSizes = {}) {
    auto* pcl = new tavrin::CRuntimeDataSourceDescription(sTable.c_str(), sTable.c_str());
    int nOffset = 0;
    int nKey = 0;
    for (int i = 0; i < piDriver->nGetNumItems(); ++i) {
        INAItemDescription* piItem = piDriver->piNAGetItem(static_cast<unsigned>(i));
        int nSize = piItem->bMemo() ? 8 : piItem->bIsComposedKey() ? 0 : piItem->nGetItemSize();
        for (const auto& [sName, nGiven] : vSizes)
            if (sName == piItem->pszGetName()) nSize = nGiven;
        auto* pclItem =
            new tavrin::CRuntimeItemDescription(piItem->pszGetName(), piItem->eNAGetItemType(), nSize);
        if (piItem->eNAGetItemType() == NA_IT_DECIMAL)
            pclItem->SetParts(piItem->nGetIntegerPart(), piItem->nGetDecimalPart());
        pclItem->SetDBType(piItem->pszGetDBType());
        // The column the item stands for, by its name in the table (two columns that differ only in
        // case are two items of distinct names).
        pclItem->SetSource(sTable.c_str(), piItem->pszGetNameInSource());
        if (piItem->bIsKey()) {
            pclItem->SetKey({.bKey = true,
                             .bPrimary = piItem->bPrimary() != 0,
                             .bUnique = piItem->bUnique() != 0,
                             .bDuplicates = piItem->bDuplicates() != 0,
                             .bComposed = piItem->bIsComposedKey() != 0},
                            nKey++);
            for (int j = 1; j <= piItem->nGetNumComponents(); ++j) {
                INAItemDescription* piPart = piItem->piGetItemComponent(j);
                auto* pclPart =
                    static_cast<tavrin::CRuntimeItemDescription*>(pcl->piNAGetItem(piPart->pszGetName()));
                pclItem->AddComponent(pclPart);
                pclPart->nExternalRelease();
                piPart->nExternalRelease();
            }
        }
        pclItem->SetPhysicalIndice(i);
        pclItem->SetOffset(nOffset);
        nOffset += nSize;
        pcl->AddItem(pclItem);
        pclItem->nExternalRelease();
        piItem->nExternalRelease();
    }
    return pcl;
}

// The current record of a table laid out by pclLayout, its values in item order (composite keys
// left out), a memo's read through the table.
inline std::vector<std::wstring> vRecord(INATable* piTable, tavrin::CContext* pclContexte,
                                         INADataSourceDescription* piFichier, INAError*& rpiError) {
    std::vector<std::wstring> v;
    CNAKQRecord* pclRecord = nullptr;
    if (!piTable->bGetRecord(pclContexte, &pclRecord, rpiError) || pclRecord == nullptr) {
        ADD_FAILURE() << "no record: " << sErreur(rpiError);
        return v;
    }
    unsigned nMemo = 0;
    for (int i = 0; i < piFichier->nGetNumItems(); ++i) {
        INAItemDescription* piItem = piFichier->piNAGetItem(static_cast<unsigned>(i));
        if (!piItem->bIsComposedKey()) {
            CAny cl;
            if (piItem->bMemo()) {
                if (pclRecord->vbItemValueDefined(piItem, 0)) {
                    EXPECT_EQ(piTable->bGetBLOB(pclContexte, nMemo, &cl, rpiError), 1) << sErreur(rpiError);
                    v.push_back(sValue(cl));
                } else {
                    v.emplace_back(L"NULL");
                }
                ++nMemo;
            } else if (pclRecord->vbItemValueDefined(piItem, 0)) {
                pclRecord->vGetItemValue(&cl, piItem, 0);
                v.push_back(sValue(cl));
            } else {
                v.emplace_back(L"NULL");
            }
        }
        piItem->nExternalRelease();
    }
    piTable->bSetRecord(pclContexte, pclRecord, rpiError);
    return v;
}

}  // namespace pgntest
