// A connection built from the runtime's description: options cut out of the extended information,
// the runtime's fallbacks, the database name, and what the connection adds to errors.
#include <gtest/gtest.h>

#include <string>

#include "connection_fixture.h"
#include "driver/na_error.h"

namespace {

using pgntest::CDescriptionHote;
using pgntest::CTestConnexion;

// Builds connections from a runtime description and checks what each one makes of it. The tests
// fill a CDescriptionHote first, because the connection reads its settings from it while being
// constructed, then look at the connection's members and accessors. An option given in the
// extended information wins over the runtime's own value, and its entry is cut out, so the text
// that remains is what the back end gets to read; Initial Catalog is the exception and stays. The
// last test hands the connection to an error record and reads back what it added. The helper turns
// a null text into "(null)", so a comparison tells null from empty.
std::wstring s(const wchar_t* psz) {
    return psz ? psz : L"(null)";
}

TEST(ConnectionDescription, OptionsAreCutOutOfTheExtendedInformation) {
    CDescriptionHote hote;
    hote->ExtendedInfo(L"ZT Command Timeout = 30 ;Server Port=5432;ssl mode=require");
    // Both runtime timeouts are set so the source of each value shows: the option's 30 must
    // replace 12 for commands, while 11 stays for connections.
    hote->Timeouts(11, 12);
    CTestConnexion cl(L"id", hote.pi());
    EXPECT_EQ(cl.m_nCommandTimeout, 30);
    EXPECT_EQ(cl.m_nConnectionTimeout, 11);  // the runtime's, the option being absent
    EXPECT_EQ(s(cl.m_clSSLMode.pszGet()), L"require");
    // Both neighbours of the port entry are gone, the blanks around "= 30 " included. The port's
    // own semicolon stays, since only whole entries are removed.
    EXPECT_EQ(s(cl.pszGetExtendedInfo()), L"Server Port=5432;");
    // Options that are not the connection's own stay for the back end.
    CTString clPort;
    int bTrouve = 0;
    // The lookup ignores case and also consumes the entry: "server port" finds "Server
    // Port=5432;", and the text is empty afterwards. A second lookup of the same option would
    // therefore find nothing.
    EXPECT_EQ(cl._bGetExtendedParameter(&clPort, &bTrouve, L"server port", 1), 1);
    EXPECT_EQ(bTrouve, 1);
    EXPECT_EQ(s(clPort.pszGet()), L"5432");
    EXPECT_EQ(s(cl.pszGetExtendedInfo()), L"");
}

// Each option is given in a mixture of cases, and the runtime is given different values for some
// of them, so an option that was ignored shows up as the runtime's number.
TEST(ConnectionDescription, EveryOptionAndItsDefault) {
    CDescriptionHote hote;
    hote->ExtendedInfo(
        L"zt connection timeout=7;ZT Lock Timeout=9;zt cache size=1000;ZT Cursor Location=server;"
        L"ZT Unicode Support=0;ZT RECORD LOCK=NOWAIT;ZT CLIENT VERSION=15;ZT CLIENT LIBRARY=/opt/libpq.so;"
        L"Application Name=compta;SSL Key=k.pem;SSL Cert=c.pem;SSL CA=ca.pem;SSL CAPath=/ca;SSL Cipher=HIGH;"
        L"keepalives=1");
    hote->CursorOptions(NA_CURSOROPTION_CLIENT).CacheSize(55).Timeouts(1, 2);
    CTestConnexion cl(L"id", hote.pi());
    EXPECT_EQ(cl.m_nConnectionTimeout, 7);
    // No command timeout is among the options, so the runtime's second value, 2, comes through,
    // while the connection timeout above takes 7 over the runtime's 1.
    EXPECT_EQ(cl.m_nCommandTimeout, 2);
    EXPECT_EQ(cl.m_nLockTimeout, 9);
    EXPECT_EQ(cl.m_llCacheSize, 1000);
    // The option's "server" beats the runtime's client flag, as 1000 beats the runtime's cache
    // size of 55.
    EXPECT_EQ(cl.m_eCursorLocation, NA_CURSORLOCATION_SERVER);
    EXPECT_EQ(cl.m_bUnicodeSupport, 0);
    EXPECT_EQ(cl.m_bRecordLockGiven, 1);
    EXPECT_EQ(s(cl.pszGetNoLockHint()), L"NOWAIT");
    EXPECT_EQ(s(cl.m_clClientVersionOption.pszGet()), L"15");
    EXPECT_EQ(s(cl.m_clClientLibraryOption.pszGet()), L"/opt/libpq.so");
    EXPECT_EQ(s(cl.m_clApplicationName.pszGet()), L"compta");
    EXPECT_EQ(s(cl.m_clSSLKey.pszGet()), L"k.pem");
    EXPECT_EQ(s(cl.m_clSSLCert.pszGet()), L"c.pem");
    EXPECT_EQ(s(cl.m_clSSLCA.pszGet()), L"ca.pem");
    EXPECT_EQ(s(cl.m_clSSLCAPath.pszGet()), L"/ca");
    EXPECT_EQ(s(cl.m_clSSLCipher.pszGet()), L"HIGH");
    // An option that was not given reads as an empty text and not as null, which the helper would
    // show as "(null)".
    EXPECT_EQ(s(cl.m_clSSLMode.pszGet()), L"");
    EXPECT_EQ(s(cl.pszGetExtendedInfo()), L"keepalives=1");

    // Nothing given: the runtime's values, or the members' own defaults.
    CDescriptionHote vide;
    // Both cursor flags are set at once to fix their priority: the server flag wins.
    vide->CursorOptions(NA_CURSOROPTION_SERVER | NA_CURSOROPTION_CLIENT).CacheSize(55);
    CTestConnexion clVide(L"id", vide.pi());
    EXPECT_EQ(clVide.m_nConnectionTimeout, -1);
    EXPECT_EQ(clVide.m_nLockTimeout, -1);
    EXPECT_EQ(clVide.m_llCacheSize, 55);
    EXPECT_EQ(clVide.m_eCursorLocation, NA_CURSORLOCATION_SERVER);
    EXPECT_EQ(clVide.m_bUnicodeSupport, 1);
    EXPECT_EQ(clVide.m_bRecordLockGiven, 0);
    // The code page and the server's version do not come from the description; they stay at -1
    // after construction.
    EXPECT_EQ(clVide.m_nConnectionCodePage, -1);
    EXPECT_EQ(clVide.m_nServerMajor, -1);
}

// Separates three situations that are easy to confuse: an option that is absent, one that is
// present but empty, and one whose text is not a number. The first two fall back on the runtime,
// the third does not.
TEST(ConnectionDescription, ValuesThatAreEmptyOrNotNumbers) {
    struct Cas {
        const wchar_t* pszEtendu;
        uint32_t dwCurseur;
        int nTimeout;
        eCURSORLOCATION eCurseur;
        // Text that is not a number counts as 0, so "oui" turns Unicode off just as "0" does, and
        // a timeout of "abc" becomes 0 instead of falling back on 42.
        int bUnicode;
        const wchar_t* pszReste;
    } const aCas[] = {
        // "=" then ";" at once: the runtime's timeout, the empty entry cut out.
        {L"ZT Connection Timeout=;x=1", 0, 42, NA_CURSORLOCATION_DEFAULT, 1, L"x=1"},
        // Another location text gives the default without asking the runtime's flags.
        {L"ZT Cursor Location=anywhere", NA_CURSOROPTION_SERVER, 42, NA_CURSORLOCATION_DEFAULT, 1, L""},
        {L"ZT Cursor Location=Client", NA_CURSOROPTION_SERVER, 42, NA_CURSORLOCATION_CLIENT, 1, L""},
        {L"", NA_CURSOROPTION_CLIENT, 42, NA_CURSORLOCATION_CLIENT, 1, L""},
        {L"ZT Unicode Support=0", 0, 42, NA_CURSORLOCATION_DEFAULT, 0, L""},
        {L"ZT Unicode Support=oui", 0, 42, NA_CURSORLOCATION_DEFAULT, 0, L""},
        {L"ZT Connection Timeout=abc", 0, 0, NA_CURSORLOCATION_DEFAULT, 1, L""},
    };
    for (const Cas& c : aCas) {
        CDescriptionHote hote;
        // The 42 marks a value taken from the runtime, and the -1 is only the command timeout,
        // which these cases do not look at.
        hote->ExtendedInfo(c.pszEtendu).CursorOptions(c.dwCurseur).Timeouts(42, -1);
        CTestConnexion cl(L"id", hote.pi());
        EXPECT_EQ(cl.m_nConnectionTimeout, c.nTimeout) << c.pszEtendu;
        EXPECT_EQ(cl.m_eCursorLocation, c.eCurseur) << c.pszEtendu;
        EXPECT_EQ(cl.m_bUnicodeSupport, c.bUnicode) << c.pszEtendu;
        EXPECT_EQ(s(cl.pszGetExtendedInfo()), c.pszReste) << c.pszEtendu;
    }
}

// The description's interface grew with its version, so the connection has to check the version
// before it asks for the cache size.
TEST(ConnectionDescription, CacheSizeSlotOnlyFromVersion4) {
    CDescriptionHote ancien;
    ancien->Version(3).CacheSize(77);
    CTestConnexion clAncien(L"id", ancien.pi());
    EXPECT_EQ(clAncien.m_llCacheSize, -2);
    // The count of requests proves that the slot was not called at all; checking the member alone
    // would not show a call whose answer was dropped.
    EXPECT_EQ(ancien->nGetCacheSizeRequests(), 0);

    CDescriptionHote recent;
    // 2 to the power 40 does not fit in 32 bits (its low half is 0), so a cache size narrowed
    // anywhere on the way would fail here.
    recent->Version(4).CacheSize(int64_t{1} << 40);
    CTestConnexion clRecent(L"id", recent.pi());
    EXPECT_EQ(clRecent.m_llCacheSize, int64_t{1} << 40);
}

TEST(ConnectionDescription, SerialsReferenceAndRuntimeAnswers) {
    CDescriptionHote hote;
    hote->Server(L"db1").User(L"u").Password(L"secret").Provider(L"PG").Description(L"d").Name(L"CNX");
    hote->LogicalName(L"compta")
        .Access(static_cast<eNA_ACCESS>(NA_ACCESSMODE_READ))
        .Param(L"p", L"v")
        .ExtendedInfo(L"a=1");
    int nSerie = 0;
    {
        CTestConnexion cl(L"Connection=CNX", hote.pi());
        // One reference belongs to the test's own holder and one to the connection, which must
        // give its own back when it is destroyed.
        EXPECT_EQ(hote->nGetRefCount(), 2);
        CTestConnexion clSuivante(L"x", hote.pi());
        // Serials are consecutive, and the shared generator holds the last one given out. A
        // connection created between these two would break the +1.
        EXPECT_EQ(clSuivante.nGetSerial(), cl.nGetSerial() + 1);
        nSerie = clSuivante.nGetSerial();
        EXPECT_EQ(CNAConnectionDescription::m_gnCnxGenerator, nSerie);

        EXPECT_EQ(s(cl.pszGetIdentification()), L"Connection=CNX");
        EXPECT_EQ(s(cl.pszGetDataBase()), L"db1");
        EXPECT_EQ(s(cl.pszGetUserName()), L"u");
        EXPECT_EQ(s(cl.pszGetPassword()), L"secret");
        EXPECT_EQ(s(cl.pszGetDescription()), L"d");
        EXPECT_EQ(s(cl.pszGetConnectionName()), L"CNX");
        EXPECT_EQ(s(cl.pszGetLogicalConnectionName()), L"compta");
        EXPECT_EQ(cl.eGetAccess(), static_cast<eNA_ACCESS>(NA_ACCESSMODE_READ));
        // Stops the test if the parameter is missing, because the next line dereferences it. An
        // index past the end answers null.
        ASSERT_EQ(cl.nGetNbParam(), 1);
        EXPECT_EQ(s(cl.pclGetParam(0)->pszValue), L"v");
        EXPECT_EQ(cl.pclGetParam(1), nullptr);
        // The password is not part of the connection string.
        EXPECT_EQ(s(cl.pszGetConnectionString()),
                  L"Provider=PG;ExtendedInformation=a=1;Data source=db1;user id=u");
    }
    // Both connections of the block are destroyed by now, so only the holder's reference is left.
    EXPECT_EQ(hote->nGetRefCount(), 1);

    CDescriptionHote nulle;
    CTestConnexion clNulle(L"", nulle.pi());
    // With nothing described, null texts are written as empty ones in the connection string, yet
    // the connection name itself is still returned as null.
    EXPECT_EQ(s(clNulle.pszGetConnectionString()), L"Provider=;ExtendedInformation=;Data source=;user id=");
    EXPECT_EQ(clNulle.pszGetConnectionName(), nullptr);
    // Serials are not reused after their connections are gone.
    EXPECT_GT(clNulle.nGetSerial(), nSerie);
}

// The name is searched in a fixed order: Initial Catalog in the extended information, then in the
// provider text (any case, blanks around the equals sign), then the runtime's database. Row one
// has all three and gives "ventes".
TEST(ConnectionDescription, DataBaseNameAndItsCache) {
    struct Cas {
        const wchar_t* pszEtendu;
        const wchar_t* pszProvider;
        const wchar_t* pszAttendu;
    } const aCas[] = {
        {L"Initial Catalog=ventes;x=1", L"Initial Catalog=autre", L"ventes"},
        {L"x=1", L"Provider=PG; initial catalog = autre", L"autre"},
        {L"x=1", L"Provider=PG", L"base"},
        {nullptr, nullptr, L"base"},
    };
    for (const Cas& c : aCas) {
        CDescriptionHote hote;
        hote->ExtendedInfo(c.pszEtendu).Provider(c.pszProvider).DataBase(L"base");
        CTestConnexion cl(L"id", hote.pi());
        EXPECT_EQ(s(cl.pszGetDefaultDataBaseEx()), c.pszAttendu);
        // "Initial Catalog" stays in the text for the back end to drop; the provider is untouched.
        EXPECT_EQ(s(cl.pszGetExtendedInfo()), s(c.pszEtendu ? c.pszEtendu : L""));
        EXPECT_EQ(s(hote->pszGetProvider()), s(c.pszProvider));
        // The first answer is kept: changing the runtime's database afterwards must not change
        // what the connection reports, even in the rows where "base" came from there.
        hote->DataBase(L"changed");
        EXPECT_EQ(s(cl.pszGetDefaultDataBaseEx()), c.pszAttendu);
    }
}

TEST(ConnectionDescription, CursorLocationNames) {
    EXPECT_EQ(s(CNAConnectionDescription::s_pszGetCursorLocation(NA_CURSORLOCATION_DEFAULT)), L"Default");
    EXPECT_EQ(s(CNAConnectionDescription::s_pszGetCursorLocation(NA_CURSORLOCATION_CLIENT)), L"Client");
    EXPECT_EQ(s(CNAConnectionDescription::s_pszGetCursorLocation(NA_CURSORLOCATION_SERVER)), L"Server");
    // A value outside the enumeration still gets a text, so a caller can print the result without
    // a check.
    EXPECT_EQ(s(CNAConnectionDescription::s_pszGetCursorLocation(static_cast<eCURSORLOCATION>(9))),
              L"Unknown");
}

TEST(ConnectionDescription, ErrorsCarryTheConnectionButNeverThePassword) {
    CDescriptionHote hote;
    hote->Server(L"db1").User(L"u").Password(L"s3cr3t-pw").Provider(L"PG").DataBase(L"ventes");
    hote->ExtendedInfo(L"ZT Lock Timeout=5;ZT Cursor Location=Client;ZT RECORD LOCK=NOWAIT").Timeouts(3, 4);
    CTestConnexion cl(L"id", hote.pi());
    // These three members are set by hand, since the description has no values for them; the error
    // must report what the connection holds at the time.
    cl.m_clServerVersion.Set(L"15.4");
    cl.m_nAnsiCodePage = 1252;
    cl.m_nConnectionCodePage = CNAConnectionDescription::CODEPAGE_UTF8;

    CNAError clErreur;
    // The connection is passed as the source of the error and adds its own details to the record;
    // the assertions below read only the record and the error.
    CNAError::g_AddErrorIE(&clErreur, NA_ERRORTYPE_GENERIC, 1, 1, &cl, nullptr, nullptr, 8u);
    const CXError* pclRecord = clErreur.pclGetXError();
    const void* pServeur = nullptr;
    ASSERT_TRUE(pclRecord->bGetInfo(CXError::EIT_INFOSERVEUR, &pServeur));
    EXPECT_EQ(s(static_cast<const wchar_t*>(pServeur)), L"15.4");
    const std::wstring sDebug = pclRecord->pszGetDebugMessage();
    // The UTF-8 code page is written by name while 1252 is written as a number, and the Unicode
    // line shows the default of 1, no option having been given.
    for (const wchar_t* pszLigne :
         {L"Provider : PG", L"Utilisateur : u", L"Source de données : db1", L"Base de données : ventes",
          L"Timeout de connexion : 3", L"Timeout de commande : 4", L"Timeout de blocage : 5",
          L"Emplacement du curseur : Client", L"Unicode supporté : 1", L"Code page du VG : 1252",
          L"Code page de la connexion : UTF-8", L"Spécification de blocage : NOWAIT"})
        EXPECT_NE(sDebug.find(pszLigne), std::wstring::npos) << pszLigne << L"\n" << sDebug;
    EXPECT_EQ(sDebug.find(L"Couche client"), std::wstring::npos);
    // The password is searched for in the message and in the full dump as well, because the dump
    // carries more than the message does.
    EXPECT_EQ(std::wstring(clErreur.pszGetError()).find(L"s3cr3t-pw"), std::wstring::npos);
    EXPECT_EQ(std::wstring(clErreur.StringDump().pszGet()).find(L"s3cr3t-pw"), std::wstring::npos);
}

}  // namespace
