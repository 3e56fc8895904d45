// The text of a command: appending, cutting, the formatted text with its result window, and the
// scanners that read host SQL texts.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "sql/na_command.h"
#include "sql/na_parameter.h"
#include "sql_fixtures.h"
#include "driver/description_driver.h"
#include "values/any.h"

namespace {

// A command of its own, released at the end of the test.
struct CCommande {
    // The command is reference counted: the constructor takes one reference and the destructor
    // gives it back, with no delete. Helpers receive the raw pointer, because a copy of this
    // struct would release the same reference twice. The null connection lets these tests run
    // without one.
    CNACommand* p;
    CCommande() : p(new CNACommand(nullptr)) { p->AddRef(); }
    ~CCommande() { p->nRelease(); }
    CNACommand* operator->() const { return p; }
};

// Copies the formatted text, so the result no longer depends on the command's buffer. A null
// pointer becomes a visible "<null>", which fails as a mismatch where building a string from null
// would be undefined.
std::wstring sFormate(CNACommand* pcl) {
    const wchar_t* psz = pcl->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_EXECUTION, nullptr);
    return psz ? psz : L"<null>";
}

// -1 stands for no limit or no offset. The rows also show that a limit of 0 and an offset of 0
// write nothing.
struct STFenetre {
    const wchar_t* pszHote;
    int64_t llLimit;
    int64_t llOffset;
    const wchar_t* pszFormate;
};

// The window is written after the text of a SELECT; a TOP after SELECT takes its place.
const STFenetre gastFenetres[] = {
    {L"SELECT a FROM t", -1, -1, L"SELECT a FROM t"},
    {L"SELECT a FROM t", 20, 0, L"SELECT a FROM t LIMIT 20"},
    {L"SELECT a FROM t", 20, 40, L"SELECT a FROM t LIMIT 20 OFFSET 40"},
    {L"SELECT a FROM t", 0, -1, L"SELECT a FROM t"},
    {L"SELECT TOP 10 a FROM t", -1, -1, L"SELECT  a FROM t LIMIT 10"},
    {L"select top 5 a from t", 20, 40, L"select  a from t LIMIT 5 OFFSET 40"},
    {L"SELECT TOP x FROM t", 7, -1, L"SELECT TOP x FROM t LIMIT 7"},
    {L"SELECT a FROM t LIMIT 0", 20, -1, L"SELECT a FROM t LIMIT 0"},
    {L"UPDATE t SET a=1", 20, -1, L"UPDATE t SET a=1"},
    // Windows past 2^31 rows keep their 64-bit counts.
    {L"SELECT a FROM t", 3000000000, 5000000000, L"SELECT a FROM t LIMIT 3000000000 OFFSET 5000000000"},
    {L"SELECT a FROM t", 20, INT64_MAX, L"SELECT a FROM t LIMIT 20 OFFSET 9223372036854775807"},
    {L"SELECT TOP 4294967297 a FROM t", -1, -1, L"SELECT  a FROM t LIMIT 4294967297"},
    {L"SELECT TOP 99999999999999999999 a FROM t", -1, -1, L"SELECT  a FROM t LIMIT 9223372036854775807"},
};

// A numeric TOP is taken out, leaving the two blanks around it, and wins over SetLimit: TOP 5 with
// a limit of 20 gives LIMIT 5, while the offset still applies. TOP x is not a count and stays. A
// text with its own LIMIT, or one that is not a SELECT, gets no window. 4294967297 is 2^32 + 1 and
// would become 1 if cut to 32 bits; a count too large for 64 bits stops at INT64_MAX.
TEST(CommandText, FormattedTextCarriesTheResultWindow) {
    for (const STFenetre& st : gastFenetres) {
        CCommande cl;
        cl->bComplete(st.pszHote);
        cl->SetLimit(st.llLimit);
        cl->SetOffset(st.llOffset);
        EXPECT_EQ(sFormate(cl.p), st.pszFormate) << st.pszHote << " " << st.llLimit << " " << st.llOffset;
    }
}

TEST(CommandText, FormattedTextIsBuiltOnceUntilReset) {
    CCommande cl;
    cl->bComplete(L"SELECT a FROM t");
    EXPECT_EQ(sFormate(cl.p), L"SELECT a FROM t");
    // The first formatting is kept, so text appended after it does not show until
    // ResetFormatedSQL. Code that goes on building a command it has already formatted needs that
    // call.
    cl->bComplete(L" WHERE b=1");
    EXPECT_EQ(sFormate(cl.p), L"SELECT a FROM t");
    cl->ResetFormatedSQL();
    EXPECT_EQ(sFormate(cl.p), L"SELECT a FROM t WHERE b=1");
}

TEST(CommandText, ConditionModeFollowsTheFormattedText) {
    CCommande cl;
    cl->SetConditionMode(1);
    cl->bComplete(L"a=1");
    EXPECT_EQ(sFormate(cl.p), L"a=1");
    // Unlike an ordinary command in the previous test, one in condition mode shows the appended
    // text at once, with no reset.
    cl->bComplete(L" AND b=2");
    EXPECT_EQ(sFormate(cl.p), L"a=1 AND b=2");
    // Condition mode writes no window.
    CCommande cl2;
    // The TOP stays in the text and the limit of 9 is not written, so both sources of a window are
    // ignored in this mode.
    cl2->SetConditionMode(1);
    cl2->bComplete(L"SELECT TOP 3 a FROM t");
    cl2->SetLimit(9);
    EXPECT_EQ(sFormate(cl2.p), L"SELECT TOP 3 a FROM t");
}

TEST(CommandText, ResetAndCutKeepOrDropParameters) {
    CCommande cl;
    cl->bComplete(L"a=");
    // A parameter adds no text. It remembers the length of the text at the moment it is added: 2
    // after "a=", then 9 once the seven characters of " AND b=" have followed.
    cl->bAddParameter(nullptr, OPEXP_EGAL, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_IN);
    cl->bComplete(L" AND b=");
    cl->bAddParameter(nullptr, OPEXP_EGAL, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_IN);
    ASSERT_EQ(cl->nGetParameterNbr(), 2);
    EXPECT_EQ(cl->pclGetParameterNoRef(0)->nGetPosition(), 2u);
    EXPECT_EQ(cl->pclGetParameterNoRef(1)->nGetPosition(), 9u);

    // Cutting to four characters also drops the parameters placed beyond the cut: the one at 9
    // goes and the one at 2 stays. The -1 sets no parameter count.
    cl->Tronque(4, -1);
    EXPECT_EQ(std::wstring(cl->pszGetOriginalSQL()), L"a= A");
    EXPECT_EQ(cl->nGetParameterNbr(), 1);

    cl->bComplete(L"ND c=");
    cl->bAddParameter(nullptr, OPEXP_EGAL, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_IN);
    // The text is shorter than 100 characters, so the length cuts nothing; the second argument
    // alone brings the parameters down to one.
    cl->Tronque(100, 1);
    EXPECT_EQ(cl->nGetParameterNbr(), 1);

    cl->SetLimit(5);
    // With 1 the text and the limit are cleared but the parameter survives; with 0, below, it goes
    // too. The limit returns to -1, its unset value.
    cl->ResetCommand(1);
    EXPECT_TRUE(cl->bIsEmpty());
    EXPECT_EQ(cl->nGetParameterNbr(), 1);
    EXPECT_EQ(cl->llGetLimit(), -1);
    cl->ResetCommand(0);
    EXPECT_EQ(cl->nGetParameterNbr(), 0);
}

TEST(CommandText, InsertMovesTheParametersAfterIt) {
    CCommande cl;
    cl->bComplete(L"x=");
    cl->bAddParameter(nullptr, OPEXP_EGAL, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_IN);
    // Insert returns 4, the length of the inserted text. The parameter moves from 2 to 6 and so
    // still follows "x="; left at 2 it would fall inside the word NOT.
    EXPECT_EQ(cl->Insert(0, L"NOT "), 4);
    EXPECT_EQ(std::wstring(cl->pszGetOriginalSQL()), L"NOT x=");
    EXPECT_EQ(cl->pclGetParameterNoRef(0)->nGetPosition(), 6u);
}

// Both modes append the same text and move the position by the length already there: 8 characters
// of "a=1 AND " plus 2 give 10. They differ in who owns the parameter object.
TEST(CommandText, AddSharesOrClonesTheOtherCommandsParameters) {
    for (auto eMode : {CNACommand::ADDMODE_PARTAGE, CNACommand::ADDMODE_CLONE}) {
        CCommande clA;
        CCommande clB;
        clA->bComplete(L"a=1 AND ");
        clB->bComplete(L"b=");
        // The OUT direction is deliberately not the default, so that the clone's direction can be
        // told from the original's.
        clB->bAddParameter(nullptr, OPEXP_EGAL, 0, nullptr, L"p", 0, CNAParameter::NAPARAM_OUT);
        ASSERT_TRUE(clA->bAdd(clB.p, eMode));
        EXPECT_EQ(std::wstring(clA->pszGetOriginalSQL()), L"a=1 AND b=");
        ASSERT_EQ(clA->nGetParameterNbr(), 1);
        CNAParameter* pcl = clA->pclGetParameterNoRef(0);
        EXPECT_EQ(pcl->nGetPosition(), 10u);
        if (eMode == CNACommand::ADDMODE_PARTAGE) {
            // Shared means the very same object, so the new position also applies when it is read
            // through clB. Use the clone mode when the other command must stay usable with its own
            // text.
            EXPECT_EQ(pcl, clB->pclGetParameterNoRef(0));
        } else {
            EXPECT_NE(pcl, clB->pclGetParameterNoRef(0));
            // A clone takes the default direction.
            EXPECT_EQ(pcl->eGetDirection(), CNAParameter::NAPARAM_IN);
            // The source keeps its own position, 2, because only the copy was moved.
            EXPECT_EQ(clB->pclGetParameterNoRef(0)->nGetPosition(), 2u);
        }
    }
}

// Two conversions from the host's kind exist and do not agree everywhere: SetQueryType tells table
// creation and removal apart, while eConvertTypeQuery puts both under OTHER. A host value outside
// the known kinds falls back to OTHER in both.
TEST(CommandText, QueryKinds) {
    struct {
        eTYPEREQUETE eHote;
        eNAQUERYTYPE eSet;
        eNAQUERYTYPE eConvert;
    } const ast[] = {
        {TYPEREQUETE_AUTRE, NAQUERYTYPE_OTHER, NAQUERYTYPE_OTHER},
        {TYPEREQUETE_SELECT, NAQUERYTYPE_SELECT, NAQUERYTYPE_SELECT},
        {TYPEREQUETE_SELECT_2, NAQUERYTYPE_SELECT, NAQUERYTYPE_SELECT},
        {TYPEREQUETE_UPDATE, NAQUERYTYPE_UPDATE, NAQUERYTYPE_UPDATE},
        {TYPEREQUETE_INSERT, NAQUERYTYPE_INSERT, NAQUERYTYPE_INSERT},
        {TYPEREQUETE_DELETE, NAQUERYTYPE_DELETE, NAQUERYTYPE_DELETE},
        {TYPEREQUETE_CREATE_TABLE, NAQUERYTYPE_CREATETABLE, NAQUERYTYPE_OTHER},
        {TYPEREQUETE_DROP_TABLE, NAQUERYTYPE_DROPTABLE, NAQUERYTYPE_OTHER},
        {static_cast<eTYPEREQUETE>(42), NAQUERYTYPE_OTHER, NAQUERYTYPE_OTHER},
    };
    for (const auto& st : ast) {
        CCommande cl;
        cl->SetQueryType(st.eHote);
        EXPECT_EQ(cl->eGetQueryType(), st.eSet) << st.eHote;
        EXPECT_EQ(CNACommand::eConvertTypeQuery(st.eHote), st.eConvert) << st.eHote;
    }
}

TEST(CommandText, VariableMarks) {
    CCommande cl;
    // The size passed is that of this buffer in characters, and both calls reuse it.
    wchar_t sz[4];
    cl->_GetMotifVariableDebut(sz, 4);
    EXPECT_EQ(std::wstring(sz), L"{");
    cl->_GetMotifVariableFin(sz, 4);
    EXPECT_EQ(std::wstring(sz), L"}");
}

// --- Scanners -------------------------------------------------------------------------------------

TEST(CommandScanners, ClauseStart) {
    // The columns are the text, the word, the start position and the index expected, -1 when there
    // is none. With a start of 8 or 0 the FROM at index 9 is not found, while a start of -1 sets
    // no such bound. Words inside single or double quotes do not count, and a doubled quote does
    // not end a literal, so the FROM after it''s is still inside.
    struct {
        const wchar_t* pszTexte;
        const wchar_t* pszMot;
        int64_t nDepuis;
        int64_t nAttendu;
    } const ast[] = {
        {L"SELECT a FROM t", L"FROM", -1, 9},
        {L"select a from t", L"FROM", -1, 9},
        {L"FROM t", L"FROM", -1, -1},          // position 0 is never examined
        {L"SELECT a FROM", L"FROM", -1, -1},   // no separator after it
        {L"SELECT a FROM t", L"FROM", 8, -1},  // before the start position
        {L"SELECT 'x FROM y' FROM t", L"FROM", -1, 18},
        {L"SELECT 'x FROM y'", L"FROM", -1, -1},
        {L"SELECT 'it''s FROM' a", L"FROM", -1, -1},
        {L"SELECT \"a FROM b\" x", L"FROM", -1, -1},
        {L"SELECT a FROM t LIMIT 5", L"LIMIT", -1, 16},
        {L"", L"FROM", -1, -1},
        {L"SELECT a FROM t", L"FROM", 0, -1},
    };
    for (const auto& st : ast)
        EXPECT_EQ(CNACommand::s_nGetClauseStart(nullptr, st.pszTexte, st.pszMot, st.nDepuis), st.nAttendu)
            << st.pszTexte;
}

TEST(CommandScanners, ResultAlreadyLimited) {
    // Only a SELECT counts as limited, so an UPDATE with LIMIT answers false. TOP must be a whole
    // word, which excludes TOPx and TOPMOST, and a LIMIT inside a literal or a quoted name is
    // ignored.
    struct {
        const wchar_t* pszTexte;
        bool bAttendu;
    } const ast[] = {
        {L"SELECT TOP 10 a FROM t", true},
        {L"SELECT a FROM t LIMIT 10", true},
        {L"SELECT a FROM t WHERE b='LIMIT 3'", false},
        {L"SELECT a FROM \"LIMIT\" x", false},
        {L"SELECT a FROM t", false},
        {L"UPDATE t SET a=1 LIMIT 2", false},
        {L"SELECT TOPx", false},
        {L"SELECT TOPMOST a FROM t", false},
    };
    for (const auto& st : ast)
        EXPECT_EQ(CNACommand::s_bQueryResultsetLimited(nullptr, st.pszTexte), st.bAttendu) << st.pszTexte;
}

TEST(CommandScanners, SetStatements) {
    // The form accepted is SET, a name, an equals sign and one value, in any case and after
    // blanks; SET on its own passes as well. The TO form and a second word after the value are
    // turned down.
    struct {
        const wchar_t* pszTexte;
        bool bAttendu;
    } const ast[] = {
        {L"SET a=1", true},
        {L"  set datestyle = ISO", true},
        {L"SET", true},
        {L"SET a TO 1", false},
        {L"", false},
        {L"SELECT 1", false},
        {L"SET a = b c", false},
    };
    for (const auto& st : ast) EXPECT_EQ(CNACommand::s_bIsQuerySet(st.pszTexte), st.bAttendu) << st.pszTexte;
}

TEST(CommandScanners, WordsAtStartAndEnd) {
    // The result is the index where the word begins, after two blanks and a tab, and not the
    // position following it.
    EXPECT_EQ(CNACommand::s_nGetPosSuiteRequete(L"  \tescape '!'", L"ESCAPE"), 3);
    EXPECT_EQ(CNACommand::s_nGetPosSuiteRequete(L"x", L"ESCAPE"), -1);
    EXPECT_TRUE(CNACommand::s_bSuiteRequeteCommenceParMot(L" * FROM t", L"*"));
    // The end of the text closes a word just as a separator does, whereas the extra letters of
    // ASCII in the next check make it another word.
    EXPECT_TRUE(CNACommand::s_bSuiteRequeteCommenceParMot(L"ASC", L"ASC"));
    EXPECT_FALSE(CNACommand::s_bSuiteRequeteCommenceParMot(L"ASCII", L"ASC"));
    EXPECT_TRUE(CNACommand::s_bRequeteTerminePar(L"SELECT a LIMIT 0", L"LIMIT 0"));
    // Blanks after the ending are skipped before comparing.
    EXPECT_TRUE(CNACommand::s_bRequeteTerminePar(L"SELECT a LIMIT 0 ", L"LIMIT 0"));
    // The ending must be a word of its own, so the LIMIT inside NOLIMIT does not count.
    EXPECT_FALSE(CNACommand::s_bRequeteTerminePar(L"SELECT a NOLIMIT 0", L"LIMIT 0"));
    // Something must come before the ending: a text made of it alone gives false.
    EXPECT_FALSE(CNACommand::s_bRequeteTerminePar(L"LIMIT 0", L"LIMIT 0"));
}

// Words are compared without regard to case: ASCII characters that differ otherwise are told apart
// at once, and any other character, or the same letter in two cases, by the C library's fold. Whether
// the dotless i folds to I is the library's own answer (C.UTF-8 on Linux folds it, Windows does not):
// the comparison must give the same.
TEST(CommandScanners, WordsMatchWhateverTheirCase) {
    // The refused rows stay close to a match: the letter O for the digit 0, an underscore for the
    // blank, and U+00CC, which differs from L (0x4C) by a single bit. The expected value for the
    // dotless i is computed with towupper, so the row follows the platform the test runs on.
    struct {
        const wchar_t* pszTexte;
        bool bAttendu;
    } const ast[] = {
        {L"SELECT a LIMIT 0", true},
        {L"SELECT a limit 0", true},
        {L"SELECT a LiMiT 0", true},
        {L"SELECT a l\u0131m\u0131t 0", std::towupper(L'\u0131') == L'I'},
        {L"SELECT a L\u0130M\u0130T 0", false},
        {L"SELECT a LIMIT O", false},
        {L"SELECT a LIMIT_0", false},
        {L"SELECT a LIMIT 1", false},
        {L"SELECT a KIMIT 0", false},
        {L"SELECT a \u00ccIMIT 0", false},
    };
    for (const auto& st : ast)
        EXPECT_EQ(CNACommand::s_bRequeteTerminePar(st.pszTexte, L"LIMIT 0"), st.bAttendu) << st.pszTexte;
    // The words at the start of a text: SELECT read in any case, a TOP beside punctuation.
    EXPECT_TRUE(CNACommand::s_bSuiteRequeteCommencePar(L"  sElEcT 1", L"SELECT"));
    // The text ends before the word does, so the comparison has to stop at the terminator and
    // answer false.
    EXPECT_FALSE(CNACommand::s_bSuiteRequeteCommencePar(L"SELEC", L"SELECT"));
    EXPECT_FALSE(CNACommand::s_bSuiteRequeteCommencePar(L"\"SELECT\"", L"SELECT"));
    // The number after TOP may be followed by a quoted name. In the next check top itself is in
    // quotes, which makes it an item's name and not a limit.
    EXPECT_TRUE(CNACommand::s_bQueryResultsetLimited(nullptr, L"select top 3 \"a\" from t"));
    EXPECT_FALSE(CNACommand::s_bQueryResultsetLimited(nullptr, L"select \"top\" from t"));
}

// The two positions are the first and last characters of the name, both inclusive and without its
// delimiters: in "AS [mon nom] x" the bracket is at 3 and the name runs from 4 to 10. When only
// blanks follow, the name is empty and both positions are -1.
TEST(CommandScanners, ItemNames) {
    struct {
        const wchar_t* pszTexte;
        int64_t nDepuis;
        const wchar_t* pszNom;
        int64_t nDebut;
        int64_t nFin;
    } const ast[] = {
        {L" AS nom, b", 3, L"nom", 4, 6},
        {L"AS [mon nom] x", 2, L"mon nom", 4, 10},
        {L"AS \"Nom\"", 2, L"Nom", 4, 6},
        {L"AS   ", 2, L"", -1, -1},
    };
    for (const auto& st : ast) {
        CTString cl;
        // Both positions start at 0, so the -1 expected for a missing name proves that the call
        // writes them even when it returns false.
        int64_t nDebut = 0;
        int64_t nFin = 0;
        const bool b = CNACommand::s_bGetItemNameAndPos(&cl, &nDebut, &nFin, st.pszTexte, st.nDepuis);
        EXPECT_EQ(b, st.nDebut >= 0) << st.pszTexte;
        EXPECT_EQ(std::wstring(cl.pszGet()), st.pszNom) << st.pszTexte;
        EXPECT_EQ(nDebut, st.nDebut) << st.pszTexte;
        EXPECT_EQ(nFin, st.nFin) << st.pszTexte;
    }
}

// --- LIKE patterns --------------------------------------------------------------------------------

TEST(CommandLike, HostEnginePattern) {
    // An escape of 0 means the backslash: %, _ and the backslash itself each get one in front, and
    // a single quote is doubled. With '!' that character takes over, so a!%b becomes a!!!%b, one
    // mark for the '!' and one for the '%'. A backslash in the value is still doubled then.
    struct {
        const wchar_t* pszValeur;
        wchar_t cEscape;
        const wchar_t* pszAttendu;
    } const ast[] = {
        {L"it's 50%_x", 0, L"it''s 50\\%\\_x"},
        {L"a\\b", 0, L"a\\\\b"},
        {L"a\\%", 0, L"a\\\\\\%"},
        {L"a\\\\", 0, L"a\\\\\\\\"},
        {L"a!%b", L'!', L"a!!!%b"},
        {L"c:\\x", L'!', L"c:\\\\x"},
        {L"", 0, L""},
    };
    for (const auto& st : ast) {
        CXYString<wchar_t> cl;
        ASSERT_TRUE(CNACommand::bEscapeLIKEParamAsKQParam(&cl, st.pszValeur, st.cEscape, nullptr));
        // The string's own length, not only its terminator, is the escaped text's.
        EXPECT_EQ(std::wstring(cl.pszGet(), static_cast<size_t>(cl.nGetLongueur())), st.pszAttendu)
            << st.pszValeur;
        CXYString<char> clA;
        // The same table drives the narrow version. Each character is simply narrowed, which works
        // because the values are ASCII, and the result is widened again for the comparison.
        std::string sValeur(st.pszValeur, st.pszValeur + wcslen(st.pszValeur));
        ASSERT_TRUE(CNACommand::bEscapeLIKEParamAsKQParam(&clA, sValeur.c_str(),
                                                          static_cast<char>(st.cEscape), nullptr));
        std::wstring sA(clA.pszGet(), clA.pszGet() + clA.nGetLongueur());
        EXPECT_EQ(sA, st.pszAttendu) << st.pszValeur;
    }
}

TEST(CommandLike, EscapeClauseFollowsTheLiteral) {
    // The clause is added only when the literal really uses the escape character: 'abc' gets none,
    // nor does '5\%' when the escape is '!'. If the host's own text already continues with ESCAPE,
    // nothing is added, so the clause is not written twice.
    struct {
        const wchar_t* pszApres;  // host text after the parameter
        wchar_t cEscape;
        const wchar_t* pszLitteral;
        const wchar_t* pszAjoute;
    } const ast[] = {
        {L"", 0, L"'50\\%'", L" ESCAPE '\\\\'"},  // server version unknown: the older form
        {L"", 0, L"'abc'", L""},
        {L" ESCAPE '!'", 0, L"'5\\%'", L""},
        {L"", L'!', L"'5!%'", L" ESCAPE '!'"},
        {L"", L'!', L"'5\\%'", L""},
    };
    for (const auto& st : ast) {
        CCommande cl;
        cl->bComplete(L"a LIKE ");
        cl->bAddParameter(nullptr, OPEXP_LIKE, CNAParameter::FLAG_LIKE, nullptr, nullptr, st.cEscape,
                          CNAParameter::NAPARAM_IN);
        // The text after the parameter is appended before the call, because that is where a host
        // ESCAPE clause would be found.
        cl->bComplete(st.pszApres);
        // 7 is the length of "a LIKE ", which is also where the parameter stands in the host text.
        uint64_t nPosition = 7;
        cl->vAddEscapeLikeIfNeeded(cl->pclGetParameterNoRef(0), st.pszLitteral, &nPosition);
        // The bar marks the end of what was added and leaves some formatted text even when the
        // clause is empty. The formatted text then returned is only these pieces, since it is not
        // built again from the host text.
        cl->_CompleteFormatedSQL(L"|");
        EXPECT_EQ(std::wstring(cl->pszGetFormatedSQL(CNACommand::PARAMTYPECONV_EXECUTION, nullptr)),
                  std::wstring(st.pszAjoute) + L"|")
            << st.pszLitteral;
    }
}

TEST(CommandParameters, LiteralClassesOfHostTypes) {
    // Each class is a single bit, and 0 means the type has none. Several types share a class, for
    // example 2, 9 and 14 under 0x1, and a type outside the table's known codes, such as -1, gives
    // 0.
    struct {
        int nType;
        int nClasse;
    } const ast[] = {{0, 0},     {1, 0x20},  {2, 0x1},    {9, 0x1},    {10, 0x40}, {11, 0x2},
                     {13, 0x40}, {14, 0x1},  {15, 0},     {16, 0x4},   {19, 0x4},  {20, 0},
                     {24, 0x8},  {27, 0x8},  {28, 0x10},  {29, 0x10},  {81, 0x4},  {110, 0x4},
                     {128, 0x8}, {129, 0x8}, {154, 0x10}, {155, 0x10}, {156, 0},   {-1, 0}};
    for (const auto& st : ast) EXPECT_EQ(CNACommand::VGType2eParamType(st.nType), st.nClasse) << st.nType;
}

}  // namespace

namespace {

// The command's dump: the driver's captions, the host text, then each parameter with its host type
// and its value as text.
TEST(CommandDump, TextParametersAndTheirValues) {
    // The expected text takes its captions from this driver, so the layout is checked without
    // repeating each caption here.
    pgntest::CDescriptionDriver clDriver;
    auto* pclConnexion = new pgntest::CConnexionLitterale;
    // The test holds its own reference on the connection for as long as the command uses it.
    pclConnexion->AddRef();
    auto* pcl = new CNACommand(pclConnexion);
    pcl->AddRef();
    pcl->bComplete(L"SELECT * FROM t WHERE a=");
    CAny clEntier;
    const int32_t n = 42;
    clEntier.SetType(VG_I4);
    clEntier->SetValue(&n);
    ASSERT_TRUE(pcl->bAddParameter(&clEntier, OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
    pcl->bComplete(L" AND b=");
    CAny clTexte;
    clTexte.SetType(VG_DSTRW);
    // The length is in bytes, not characters, and leaves out the terminator: three wide characters
    // take 12 bytes on Linux and 6 on Windows.
    clTexte->SetValue(L"x'y", 3 * sizeof(wchar_t));
    ASSERT_TRUE(pcl->bAddParameter(&clTexte, OPEXP_EGAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN, nullptr));
    // The captions are loaded first, because the expected text is put together from pszGetLabel
    // just below.
    clDriver.InitQueryDumpRessources();
    // Caption 1 introduces the host text, caption 2 the number of parameters and caption 3 each
    // parameter, numbered from 1 with its host type and its value. The parameters leave no mark in
    // the text itself, and the quote in x'y is shown as it is, without SQL doubling.
    const std::wstring sAttendu = std::wstring(clDriver.pszGetLabel(1)) +
                                  L"SELECT * FROM t WHERE a= AND b=\r\n" + clDriver.pszGetLabel(2) +
                                  L"=2\r\n" + clDriver.pszGetLabel(3) + L"1 :\t8 = <42>\r\n" +
                                  clDriver.pszGetLabel(3) + L"2 :\t16 = <x'y>\r\n";
    // Checked first because building a std::wstring from a null pointer is undefined.
    ASSERT_NE(pcl->pszGetCommandDump(), nullptr);
    EXPECT_EQ(std::wstring(pcl->pszGetCommandDump()), sAttendu);
    // The comparison above takes its captions from the driver on the expected side, so a wrong
    // caption could match itself; this check compares one of them with a fixed text.
    EXPECT_EQ(std::wstring(clDriver.pszGetLabel(1)), L"Texte de la requête : ");
    // The command goes before the connection it was built on.
    pcl->nRelease();
    pclConnexion->nRelease();
}

}  // namespace
