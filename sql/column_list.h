// Column names joined by commas, for the column lists of INSERT, UPDATE and CREATE INDEX statements.
#pragma once

#include <cstddef>
#include <cstdint>

class CNAStatement;

class CColumnList {
public:
    static constexpr size_t GROWTH_BLOCK = 1024;

    CColumnList() = default;
    CColumnList(const CColumnList&) = delete;
    CColumnList& operator=(const CColumnList&) = delete;
    ~CColumnList();

    // Back to no name; the buffer stays allocated.
    void Empty();
    // A comma before every name but the first; a null or empty name still counts as a name.
    // 0 when the text cannot grow (the list is then unchanged).
    int AddColumn(const wchar_t* pszName);
    // The formatted names of the statement's columns that must be defined, automatic identifiers
    // only when bWithAutoId is non-zero.
    void BuildColumnList(CNAStatement* pclStatement, int bWithAutoId);

    // The list (empty text before the first name).
    const wchar_t* pszGet() const { return m_pszText ? m_pszText : L""; }
    size_t nGetLength() const { return m_nLength; }
    size_t nGetCapacity() const { return m_nCapacity; }
    uint32_t nGetCount() const { return m_nCount; }

private:
    int _bAppend(const wchar_t* psz, size_t n);

    wchar_t* m_pszText = nullptr;
    size_t m_nLength = 0;
    size_t m_nCapacity = 0;
    size_t m_nBlock = GROWTH_BLOCK;
    uint32_t m_nCount = 0;
};
