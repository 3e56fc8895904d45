// The server's own text of values a record's items hold otherwise than the server keeps them: an
// instant the item holds as its local time, digits below the item's precision, an infinity the item
// holds as its calendar's end. A record read keeps them beside its values, so that what is built from
// the record (the next result window, a return to a position, the row a write names) names the row
// it was read from, not every row whose value reads alike.
//
// Each text goes with the bytes its item's slot held when the row was read, at the slot's offset in
// the record's block: once the program gives the item another value, the text no longer stands for
// it. Copies of a record value carry its texts; a record of no such item carries none and costs
// nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class CNARecordServerTexts {
public:
    bool bEmpty() const { return m_s.empty(); }
    void Clear() { m_s.clear(); }
    bool operator==(const CNARecordServerTexts& cl) const { return m_s == cl.m_s; }

    // The text of the item whose slot, at that offset of the block, holds those bytes. A text already
    // kept for the offset is replaced.
    void Set(uint32_t nOffset, const unsigned char* pbySlot, uint32_t nSlot, const char* pszText,
             size_t nText) {
        Remove(nOffset);
        if (nSlot > UINT16_MAX || nText > UINT16_MAX || (nSlot > 0 && pbySlot == nullptr)) return;
        _AppendNumber(nOffset, 4);
        _AppendNumber(nSlot, 2);
        if (nSlot > 0) m_s.append(reinterpret_cast<const char*>(pbySlot), nSlot);
        _AppendNumber(static_cast<uint32_t>(nText), 2);
        if (nText > 0) m_s.append(pszText, nText);
    }

    // The text kept for the item at that offset whose slot still holds the bytes it held when read.
    bool bFind(uint32_t nOffset, const unsigned char* pbySlot, uint32_t nSlot, std::string_view* psv) const {
        STEntry st;
        for (size_t n = 0; _bEntry(&n, &st);) {
            if (st.nOffset != nOffset) continue;
            if (st.svSlot.size() != nSlot ||
                (nSlot > 0 && (pbySlot == nullptr || std::memcmp(st.svSlot.data(), pbySlot, nSlot) != 0)))
                return false;
            *psv = st.svText;
            return true;
        }
        return false;
    }

    // The text kept at that offset, whatever the slot holds now; false when none is.
    bool bFindAny(uint32_t nOffset, std::string_view* psvSlot, std::string_view* psvText) const {
        STEntry st;
        for (size_t n = 0; _bEntry(&n, &st);) {
            if (st.nOffset != nOffset) continue;
            *psvSlot = st.svSlot;
            *psvText = st.svText;
            return true;
        }
        return false;
    }

    void Remove(uint32_t nOffset) {
        STEntry st;
        for (size_t n = 0;;) {
            const size_t nStart = n;
            if (!_bEntry(&n, &st)) return;
            if (st.nOffset == nOffset) {
                m_s.erase(nStart, n - nStart);
                return;
            }
        }
    }

private:
    struct STEntry {
        uint32_t nOffset = 0;
        std::string_view svSlot;
        std::string_view svText;
    };

    void _AppendNumber(uint32_t n, int nBytes) {
        for (int i = 0; i < nBytes; ++i) m_s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    }
    uint32_t _nNumber(size_t n, int nBytes) const {
        uint32_t v = 0;
        for (int i = 0; i < nBytes; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(m_s[n + i])) << (8 * i);
        return v;
    }
    // The entry at *pn, *pn then past it; false at the end.
    bool _bEntry(size_t* pn, STEntry* pst) const {
        size_t n = *pn;
        if (n + 6 > m_s.size()) return false;
        pst->nOffset = _nNumber(n, 4);
        const uint32_t nSlot = _nNumber(n + 4, 2);
        n += 6;
        if (n + nSlot + 2 > m_s.size()) return false;
        pst->svSlot = std::string_view(m_s).substr(n, nSlot);
        n += nSlot;
        const uint32_t nText = _nNumber(n, 2);
        n += 2;
        if (n + nText > m_s.size()) return false;
        pst->svText = std::string_view(m_s).substr(n, nText);
        *pn = n + nText;
        return true;
    }

    std::string m_s;
};
