// The stand-in runtime's record engine: its text mappers fold texts by the comparison options and
// write UTF-16 units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runtime/record_engine.h"

namespace {

// The buffer has one unit more than the capacity passed and is filled with 0xCCCC, so a write just
// past the capacity shows in the last unit. A terminator is expected only when the result leaves
// room: "abcdef" with room for 3 gives n = 3 and no zero.
std::u16string sMappe(unsigned nOptions, const std::wstring& sTexte, int nCapacite = 32) {
    IKQMappeurTexte* pi = tavrin::pclGetKQForNA()->piGetMappeurTexte(nOptions);
    std::vector<uint16_t> v(static_cast<size_t>(nCapacite) + 1, 0xCCCC);
    const int n =
        pi->nMappe(v.data(), nCapacite, sTexte.c_str(), static_cast<int>(sTexte.size()), KQ_SOURCE_WCHAR);
    EXPECT_GE(n, 0);
    if (n < nCapacite) {
        EXPECT_EQ(v[static_cast<size_t>(n)], 0);
    }
    EXPECT_EQ(v[static_cast<size_t>(nCapacite)], 0xCCCC);
    return std::u16string(v.begin(), v.begin() + n);
}

// Dropping punctuation takes the space along with the comma, so "Été, ici" becomes "Étéici"; with
// case and accents folded as well it is "ETEICI".
TEST(RecordEngine, MapsByTheComparisonOptions) {
    struct {
        unsigned nOptions;
        const wchar_t* pszTexte;
        const char16_t* pszAttendu;
    } const tabCas[] = {
        {0, L"Été, ici", u"Été, ici"},
        {KQ_MAPPE_MAJUSCULES, L"Été, ici", u"ÉTÉ, ICI"},
        {KQ_MAPPE_SANS_ACCENT, L"Été, ici", u"Ete, ici"},
        {KQ_MAPPE_SANS_PONCTUATION, L"Été, ici", u"Étéici"},
        {KQ_MAPPE_OPTIONS, L"Été, ici", u"ETEICI"},
        // Other bits are not the engine's business.
        {KQ_MAPPE_MAJUSCULES | 0x2801, L"abc", u"ABC"},
        {KQ_MAPPE_MAJUSCULES, L"\U0001D11E\x00e9", u"\U0001D11E\x00c9"},
    };
    for (const auto& st : tabCas) EXPECT_EQ(sMappe(st.nOptions, st.pszTexte), st.pszAttendu) << st.nOptions;
}

TEST(RecordEngine, ReadsUTF16AndStopsAtTheTextEnd) {
    IKQMappeurTexte* pi = tavrin::pclGetKQForNA()->piGetMappeurTexte(KQ_MAPPE_MAJUSCULES);
    const uint16_t awSource[] = {'a', 0xD834, 0xDD1E, 'b', 0, 'c'};
    uint16_t aw[8] = {};
    // Six units are offered, but the zero at index 4 ends the text before 'c'. The surrogate pair
    // counts as two units, which makes 4 with the two letters; the terminator is not counted.
    EXPECT_EQ(pi->nMappe(aw, 8, awSource, 6, 0), 4);
    EXPECT_EQ(std::u16string(aw, aw + 5), std::u16string(u"A\U0001D11EB", 4) + u'\0');
    // Cut to the room given, with no terminator when the room is full.
    EXPECT_EQ(sMappe(KQ_MAPPE_MAJUSCULES, L"abcdef", 3), u"ABC");
    EXPECT_EQ(pi->nMappe(aw, 8, nullptr, 3, 0), 0);
    EXPECT_EQ(pi->nMappe(nullptr, 8, awSource, 3, 0), 0);
    EXPECT_EQ(pi->nMappe(aw, 0, awSource, 3, 0), 0);
    EXPECT_EQ(sMappe(KQ_MAPPE_OPTIONS, L""), u"");
    EXPECT_EQ(sMappe(KQ_MAPPE_SANS_PONCTUATION, L" ,;"), u"");
}

TEST(RecordEngine, CountsTheTextsItMaps) {
    // The count is checked as a difference, so texts mapped earlier do not matter; the expected 1
    // relies on sMappe calling nMappe once.
    const int n = tavrin::pclGetKQForNA()->nGetAppels();
    sMappe(KQ_MAPPE_MAJUSCULES, L"x");
    EXPECT_EQ(tavrin::pclGetKQForNA()->nGetAppels(), n + 1);
}

}  // namespace
