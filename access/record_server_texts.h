// The server's own text of values a record's items hold otherwise than the server keeps them: an
// instant the item holds as its local time, digits below the item's precision, an infinity the item
// holds as its calendar's end. A record read keeps them beside its values, so that what is built from
// the record (the next result window, a return to a position, the row a write names) names the row
// it was read from, not every row whose value reads alike.
//
// Each text goes with the bytes its item's slot held when the row was read, at the slot's offset in
// the record's block: once the program gives the item another value, the text no longer stands for
// it. Copies of a record value carry its texts; a record of no such item carries none and costs
// nothing. Every row a browse reads is kept twice (as the record's original and the browse's), so the
// texts of a row or two of keys live in the object itself, copied without the heap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class CNARecordServerTexts {
public:
    CNARecordServerTexts() = default;
    CNARecordServerTexts(const CNARecordServerTexts& cl) { *this = cl; }
    CNARecordServerTexts& operator=(const CNARecordServerTexts& cl) {
        if (this == &cl) return *this;
        m_nLength = cl.m_nLength;
        // The whole inline room, a copy of fixed size the compiler makes without a call.
        if (cl.m_nLength <= knInline)
            std::memcpy(m_aby, cl.m_aby, knInline);
        else
            m_sMore = cl.m_sMore;
        return *this;
    }

    // The copy, where either side holds any text: inline, every row read is copied so twice.
    void CopyFrom(const CNARecordServerTexts& cl) {
        if ((m_nLength | cl.m_nLength) != 0) *this = cl;
    }

    bool bEmpty() const { return m_nLength == 0; }
    void Clear() { m_nLength = 0; }
    bool operator==(const CNARecordServerTexts& cl) const {
        return m_nLength == cl.m_nLength && std::memcmp(_pbyData(), cl._pbyData(), m_nLength) == 0;
    }

    // The text of the item whose slot, at that offset of the block, holds those bytes. A text already
    // kept for the offset is replaced.
    void Set(uint32_t nOffset, const unsigned char* pbySlot, uint32_t nSlot, const char* pszText,
             size_t nText) {
        Remove(nOffset);
        Append(nOffset, pbySlot, nSlot, pszText, nText);
    }
    // The same where no text is kept for the offset yet.
    void Append(uint32_t nOffset, const unsigned char* pbySlot, uint32_t nSlot, const char* pszText,
                size_t nText) {
        if (!s_bFits(nOffset, nSlot) || nText > UINT16_MAX || (nSlot > 0 && pbySlot == nullptr)) return;
        AppendFitting(nOffset, pbySlot, nSlot, pszText, nText);
    }
    // Whether a slot's text can be kept (its offset and size are recorded in an entry's header).
    static bool s_bFits(uint32_t nOffset, uint32_t nSlot) {
        return nOffset <= UINT16_MAX && nSlot <= UINT8_MAX;
    }
    // Append, for a slot that fits (s_bFits) and a text of at most 65535 bytes: every row read whose
    // item holds its key otherwise comes here.
    void AppendFitting(uint32_t nOffset, const unsigned char* pbySlot, uint32_t nSlot, const char* pszText,
                       size_t nText) {
        const unsigned char abyHeader[knHeader] = {
            static_cast<unsigned char>(nOffset & 0xFF), static_cast<unsigned char>(nOffset >> 8),
            static_cast<unsigned char>(nSlot), static_cast<unsigned char>(nText & 0xFF),
            static_cast<unsigned char>(nText >> 8)};
        const uint32_t nEntry = knHeader + nSlot + static_cast<uint32_t>(nText);
        if (m_nLength + nEntry <= knInline) {
            unsigned char* pby = m_aby + m_nLength;
            std::memcpy(pby, abyHeader, knHeader);
            // A date-time's slot, most of them: a copy of fixed size.
            if (nSlot == 8)
                std::memcpy(pby + knHeader, pbySlot, 8);
            else if (nSlot > 0)
                std::memcpy(pby + knHeader, pbySlot, nSlot);
            std::memcpy(pby + knHeader + nSlot, pszText, nText);
        } else {
            if (m_nLength <= knInline) m_sMore.assign(reinterpret_cast<const char*>(m_aby), m_nLength);
            m_sMore.append(reinterpret_cast<const char*>(abyHeader), knHeader);
            if (nSlot > 0) m_sMore.append(reinterpret_cast<const char*>(pbySlot), nSlot);
            if (nText > 0) m_sMore.append(pszText, nText);
        }
        m_nLength += nEntry;
    }

    // The text kept for the item at that offset whose slot still holds the bytes it held when read.
    bool bFind(uint32_t nOffset, const unsigned char* pbySlot, uint32_t nSlot, std::string_view* psv) const {
        STEntry st;
        for (uint32_t n = 0; _bEntry(&n, &st);) {
            if (st.nOffset != nOffset) continue;
            if (st.nSlot != nSlot ||
                (nSlot > 0 && (pbySlot == nullptr || std::memcmp(st.pbySlot, pbySlot, nSlot) != 0)))
                return false;
            *psv = st.svText;
            return true;
        }
        return false;
    }

    void Remove(uint32_t nOffset) {
        STEntry st;
        for (uint32_t n = 0;;) {
            const uint32_t nStart = n;
            if (!_bEntry(&n, &st)) return;
            if (st.nOffset != nOffset) continue;
            const uint32_t nEntry = n - nStart;
            if (m_nLength <= knInline) {
                std::memmove(m_aby + nStart, m_aby + n, m_nLength - n);
            } else {
                m_sMore.erase(nStart, nEntry);
                if (m_nLength - nEntry <= knInline) std::memcpy(m_aby, m_sMore.data(), m_nLength - nEntry);
            }
            m_nLength -= nEntry;
            return;
        }
    }

private:
    // An entry: the slot's offset (2 bytes), the slot's size (1), the text's length (2), the slot's
    // bytes, the text.
    static constexpr uint32_t knHeader = 5;
    // Room for the texts of two time stamps with zone, without the heap.
    static constexpr uint32_t knInline = 72;

    struct STEntry {
        uint32_t nOffset = 0;
        uint32_t nSlot = 0;
        const unsigned char* pbySlot = nullptr;
        std::string_view svText;
    };

    const unsigned char* _pbyData() const {
        return m_nLength <= knInline ? m_aby : reinterpret_cast<const unsigned char*>(m_sMore.data());
    }
    // The entry at *pn, *pn then past it; false at the end.
    bool _bEntry(uint32_t* pn, STEntry* pst) const {
        const unsigned char* pby = _pbyData();
        uint32_t n = *pn;
        if (n + knHeader > m_nLength) return false;
        pst->nOffset = pby[n] | (static_cast<uint32_t>(pby[n + 1]) << 8);
        pst->nSlot = pby[n + 2];
        const uint32_t nText = pby[n + 3] | (static_cast<uint32_t>(pby[n + 4]) << 8);
        n += knHeader;
        if (n + pst->nSlot + nText > m_nLength) return false;
        pst->pbySlot = pby + n;
        n += pst->nSlot;
        pst->svText = std::string_view(reinterpret_cast<const char*>(pby + n), nText);
        *pn = n + nText;
        return true;
    }

    uint32_t m_nLength = 0;
    unsigned char m_aby[knInline] = {};
    // All the bytes, once they pass the inline room.
    std::string m_sMore;
};
