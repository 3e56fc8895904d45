// Named transactions of a connection and their chain of inner transactions: what reaches the server
// for each commit and rollback, by name or without one, and the errors of the wrong name. Inner levels
// are savepoints of the one server transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection_fixture.h"
#include "driver/na_error.h"
#include "driver/transaction.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;

// The statements of the inner levels, as the journal shows them.
const std::wstring ksSavepoint2 = L"SAVEPOINT \"pgnative_level_2\"";
const std::wstring ksSavepoint3 = L"SAVEPOINT \"pgnative_level_3\"";
const std::wstring ksRelease3 = L"RELEASE SAVEPOINT \"pgnative_level_3\"";
const std::wstring ksBack2 =
    L"ROLLBACK TO SAVEPOINT \"pgnative_level_2\"; RELEASE SAVEPOINT \"pgnative_level_2\"";
const std::wstring ksBack3 =
    L"ROLLBACK TO SAVEPOINT \"pgnative_level_3\"; RELEASE SAVEPOINT \"pgnative_level_3\"";

// A connection that records the server statements of its transactions instead of sending them.
class CConnexionJournal : public CTestConnexion {
public:
    using CTestConnexion::CTestConnexion;
    int bExecuteQueryNoResult(CNAError*, const wchar_t* pszSQL) override { return _bNote(pszSQL); }
    CNATransaction* pclAllocTransaction() override {
        return m_bAllocFails ? nullptr : new CNATransaction(this);
    }

    std::wstring sJournal() const {
        std::wstring s;
        for (const auto& sLigne : m_vecJournal) s += (s.empty() ? L"" : L" | ") + sLigne;
        return s;
    }
    std::vector<std::wstring> m_vecJournal;
    int m_bServerAnswer = 1;
    int m_bAllocFails = 0;

private:
    int _bNote(const wchar_t* psz) {
        m_vecJournal.emplace_back(psz);
        return m_bServerAnswer;
    }
};

class Transaction : public ::testing::Test {
protected:
    Transaction() : m_clConnexion(L"id", m_clHote.pi()), m_pclOuter(new CNATransaction(&m_clConnexion)) {
        m_pclOuter->AddRef();
    }
    ~Transaction() override { m_pclOuter->nRelease(); }

    // Outer "T1" with active inner transactions "T2" (and "T3" when asked).
    void Chain(int nNiveaux) {
        ASSERT_EQ(m_pclOuter->bBegin(&m_clError, L"T1", 0), 1);
        if (nNiveaux >= 2) {
            ASSERT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"T2"), 1);
        }
        if (nNiveaux >= 3) {
            ASSERT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"T3"), 1);
        }
        m_clConnexion.m_vecJournal.clear();
    }
    CNATransaction* pclLevel(int n) const {
        CNATransaction* pcl = m_pclOuter;
        while (--n > 0 && pcl != nullptr) pcl = pcl->pclGetInternalTransactionNoRef();
        return pcl;
    }
    std::wstring sActive() const {
        std::wstring s;
        for (int n = 1; n <= 3; ++n) {
            const CNATransaction* pcl = pclLevel(n);
            s += pcl != nullptr && pcl->bIsActive() ? L'1' : L'0';
        }
        return s;
    }

    CDescriptionHote m_clHote;
    CConnexionJournal m_clConnexion;
    CNATransaction* m_pclOuter;
    CNAError m_clError;
};

TEST_F(Transaction, BeginNamesTheTransactionAndActivatesItOnlyWhenTheServerAgrees) {
    EXPECT_EQ(m_pclOuter->bIsActive(), 0);
    EXPECT_EQ(m_pclOuter->bBegin(&m_clError, L"Compta", 0), 1);
    EXPECT_EQ(m_pclOuter->bIsActive(), 1);
    EXPECT_EQ(std::wstring(m_pclOuter->pszGetName()), L"Compta");
    EXPECT_EQ(m_clConnexion.sJournal(), L"BEGIN");

    CNATransaction* pclAutre = new CNATransaction(&m_clConnexion);
    pclAutre->AddRef();
    m_clConnexion.m_bServerAnswer = 0;
    EXPECT_EQ(pclAutre->bBegin(&m_clError, L"X", 1), 0);
    EXPECT_EQ(pclAutre->bIsActive(), 0);
    EXPECT_EQ(pclAutre->bIsInternal(), 1);
    pclAutre->nRelease();
}

TEST_F(Transaction, InnerBeginsStackBelowTheInnermostActiveOne) {
    ASSERT_EQ(m_pclOuter->bBegin(&m_clError, L"T1", 0), 1);
    ASSERT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"T2"), 1);
    ASSERT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"T3"), 1);
    EXPECT_EQ(m_clConnexion.sJournal(), L"BEGIN | " + ksSavepoint2 + L" | " + ksSavepoint3);
    EXPECT_EQ(sActive(), L"111");
    CNATransaction* pclNiveau2 = pclLevel(2);
    CNATransaction* pclNiveau3 = pclLevel(3);
    ASSERT_NE(pclNiveau2, nullptr);
    ASSERT_NE(pclNiveau3, nullptr);
    EXPECT_EQ(pclNiveau3->nGetLevel(), 3);
    EXPECT_EQ(std::wstring(pclNiveau3->pszGetName()), L"T3");
    EXPECT_EQ(pclNiveau2->bIsInternal(), 1);
    EXPECT_EQ(m_pclOuter->_bInternalTransactionOpened(), 1);

    // An ended inner level is reused by the next inner begin.
    ASSERT_EQ(m_pclOuter->bCommit(&m_clError, nullptr), 1);
    ASSERT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"T3bis"), 1);
    EXPECT_EQ(pclLevel(3), pclNiveau3);
    EXPECT_EQ(std::wstring(pclNiveau3->pszGetName()), L"T3bis");
}

// Each case starts from T1 > T2 > T3, all active.
TEST_F(Transaction, CommitsAndRollbacksByNameAndWithout) {
    const struct {
        const wchar_t* pszCas;
        bool bCommit;
        const wchar_t* pszNom;
        int bResultat;
        std::wstring sServeur;
        const wchar_t* pszActives;
        unsigned nErreur;
    } astCas[] = {
        {L"commit without name: the innermost only", true, nullptr, 1, ksRelease3, L"110", 0},
        {L"commit of the empty name: as without name", true, L"", 1, ksRelease3, L"110", 0},
        {L"commit of the innermost by name, case ignored", true, L"t3", 1, ksRelease3, L"110", 0},
        {L"commit of an outer level while its inner runs", true, L"T2", 0, L"", L"111", 10},
        {L"commit of the outermost while its inner runs", true, L"T1", 0, L"", L"111", 10},
        {L"commit of an unknown name: error 9, as its rollback", true, L"T9", 0, L"", L"111", 9},
        {L"rollback without name: the innermost only", false, nullptr, 1, ksBack3, L"110", 0},
        {L"rollback by outer name: the whole transaction", false, L"T1", 1, L"ROLLBACK", L"000", 0},
        {L"rollback by middle name: that level and the inner one", false, L"t2", 1, ksBack2, L"100", 0},
        {L"rollback of an unknown name", false, L"T9", 0, L"", L"111", 9},
    };
    for (const auto& st : astCas) {
        SCOPED_TRACE(st.pszCas);
        m_pclOuter->nRelease();
        m_pclOuter = new CNATransaction(&m_clConnexion);
        m_pclOuter->AddRef();
        m_clError.Reset();
        Chain(3);
        const int b = st.bCommit ? m_pclOuter->bCommit(&m_clError, st.pszNom)
                                 : m_pclOuter->bRollBack(&m_clError, st.pszNom);
        EXPECT_EQ(b, st.bResultat);
        EXPECT_EQ(m_clConnexion.sJournal(), st.sServeur);
        EXPECT_EQ(sActive(), st.pszActives);
        EXPECT_EQ(m_clError.dwGetErrorId(), st.nErreur);
    }
}

TEST_F(Transaction, ErrorTenNamesBothTransactions) {
    Chain(2);
    EXPECT_EQ(m_pclOuter->bCommit(&m_clError, L"T1"), 0);
    const std::wstring sTexte = m_clError.pszGetError();
    EXPECT_NE(sTexte.find(L"<T1>"), std::wstring::npos) << sTexte;
    EXPECT_NE(sTexte.find(L"<T2>"), std::wstring::npos) << sTexte;
    EXPECT_NE(sTexte.find(L"IEZTPSQL=2.1"), std::wstring::npos) << sTexte;
    EXPECT_EQ(m_clConnexion.sJournal(), L"");

    // A commit of a name no level bears names it, as its rollback does.
    m_clError.Reset();
    EXPECT_EQ(m_pclOuter->bCommit(&m_clError, L"inconnue"), 0);
    const std::wstring sInconnue = m_clError.pszGetError();
    EXPECT_NE(sInconnue.find(L"<inconnue>"), std::wstring::npos) << sInconnue;
    EXPECT_NE(sInconnue.find(L"IEZTPSQL=2.4"), std::wstring::npos) << sInconnue;
    EXPECT_EQ(m_clConnexion.sJournal(), L"");

    // Without an error object the refusal is reported by the answer alone.
    EXPECT_EQ(m_pclOuter->bRollBack(nullptr, L"inconnue"), 0);
    EXPECT_EQ(m_pclOuter->bCommit(nullptr, L"inconnue"), 0);
}

TEST_F(Transaction, RollbackOfAnInactiveTransactionSendsNothing) {
    EXPECT_EQ(m_pclOuter->bRollBack(&m_clError, nullptr), 1);
    EXPECT_EQ(m_pclOuter->bRollBackAll(&m_clError), 1);
    EXPECT_EQ(m_clConnexion.sJournal(), L"");
}

TEST_F(Transaction, RollbackAllEndsTheWholeChainAndReportsAServerRefusal) {
    Chain(3);
    m_clConnexion.m_bServerAnswer = 0;
    EXPECT_EQ(m_pclOuter->bRollBackAll(&m_clError), 0);
    // The server's rollback ends the savepoints with the transaction.
    EXPECT_EQ(m_clConnexion.sJournal(), L"ROLLBACK");
    EXPECT_EQ(sActive(), L"000");
}

// The savepoints are named by depth, not by the program's names: with a name used twice, the level
// the driver ends (the outer one of the two) is the one the server returns to.
TEST_F(Transaction, ANameUsedTwiceEndsTheOuterOfTheTwo) {
    ASSERT_EQ(m_pclOuter->bBegin(&m_clError, L"T1", 0), 1);
    ASSERT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"A"), 1);
    ASSERT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"A"), 1);
    m_clConnexion.m_vecJournal.clear();
    EXPECT_EQ(m_pclOuter->bRollBack(&m_clError, L"a"), 1);
    EXPECT_EQ(m_clConnexion.sJournal(), ksBack2);
    EXPECT_EQ(sActive(), L"100");
}

TEST_F(Transaction, InnerBeginWithoutMemoryReportsIt) {
    Chain(1);
    m_clConnexion.m_bAllocFails = 1;
    EXPECT_EQ(m_pclOuter->bInternalTransactionBegin(&m_clError, L"T2"), 0);
    EXPECT_EQ(m_clError.eGetErrorLevel(), NA_ERRORLEVEL_FATAL);
    EXPECT_NE(std::wstring(m_clError.pszGetError()).find(L"mémoire"), std::wstring::npos);
    EXPECT_EQ(m_pclOuter->pclGetInternalTransactionNoRef(), nullptr);
}

}  // namespace
