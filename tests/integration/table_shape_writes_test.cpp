// Writes into the shapes a real schema holds, as a program makes them: each table is made and filled
// by SQL, described by the driver and laid out in the program's own record, then records are read,
// added, modified and deleted through the table verbs, in autocommit, in a transaction that commits
// and in one that rolls back. After every step another session looks at the table: a verb changes
// its own row and no other, a step inside a transaction shows nothing until the commit, a rollback
// leaves nothing; every verb answers as the server did, and every failure carries its error. A relay
// between the driver and the server counts the INSERTs each verb sends: an add runs its INSERT once
// unless its identifier is proven taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "driver_road_fixture.h"
#include "host/runtime/context.h"
#include "host/runtime/runtime_description.h"
#include "interfaces/INADataSourceDescription.h"
#include "interfaces/INAItemDescription.h"
#include "interfaces/INATable.h"
#include "psql_test_server.h"
#include "statement/kq_record.h"
#include "table_shapes.h"
#include "test_sockets.h"
#include "tests/statement/value_helpers.h"
#include "values/any.h"
#include "witness_session.h"

namespace {

using namespace pgntest::verbs;

using pgntest::sErreur;
using pgntest::sWide;

// The add's flag for an automatic identifier the program gives itself.
constexpr unsigned IDAUTO_DONNE = 0x100;

// The role of the test's own, which row-level security binds (the test server's user is a
// superuser, which it never binds).
constexpr const char* kpszRole = "writes_pgn_role";
constexpr const wchar_t* kpszRoleW = L"writes_pgn_role";
constexpr const char* kpszRolePassword = "writes-pgn-pw";
constexpr const wchar_t* kpszRolePasswordW = L"writes-pgn-pw";

// DEBUT, VALIDE, ANNULE: the driver's own transaction verbs (begin, commit, roll back), a level inside
// the transaction when one runs. RELIT: the current record read again.
enum eVERBE { LIT, AJOUTE, MODIFIE, SUPPRIME, AUTRE_SESSION, PROGRAMME, DEBUT, VALIDE, ANNULE, RELIT };

// A value the program writes into an item; a null value leaves the item without one.
struct STValeur {
    const char* pszItem;
    const char* pszValeur;
};

// One step of a shape's sequence and what it must answer and leave.
struct STPas {
    eVERBE eVerbe;
    // LIT: the record to stand on, its values in item order joined by '|' (NULL for none), read by a
    // browse from the first record; AUTRE_SESSION: the statement the other session runs; PROGRAMME:
    // the program's own SQL, on the driver's connection of the table.
    const char* pszTexte = nullptr;
    // Written into the record before an add or a modify; every other item of an add is left
    // without a value, unless the add writes the record as it was read.
    std::vector<STValeur> vValeurs = {};
    unsigned nFlags = 0;
    bool bDuRecord = false;
    // The verb's answer, and for a failure its error: its id, its type and the item it names (when
    // given; every failure carries an error id).
    int bReponse = 1;
    // The answer out of any transaction, where it differs (-1: the same).
    int bReponseHorsTransaction = -1;
    uint32_t nErreur = 0;
    int nType = -1;
    const char* pszItem = nullptr;
    // A failure the server raised: the transaction it runs in can only roll back.
    bool bTransactionPerdue = false;
    // The server's own reason for that failure (its SQLSTATE), when given.
    const char* pszEtat = nullptr;
    // The rows of the other session's view the step takes away and brings.
    std::vector<const char*> vOtees = {};
    std::vector<const char*> vAjoutees = {};
    // The record after the verb, as LIT writes it; null: not looked at.
    const char* pszRecord = nullptr;
    // The INSERTs the verb sends, at least and at most; -1: one for an add, none for another verb.
    int nInsertsMin = -1;
    int nInsertsMax = -1;
    // The round trips the step asks of the server; -1: not counted.
    int nAllers = -1;
};

// A table of the schema, how it is made and filled, the rows the other session compares, and the
// steps driven on it.
struct STForme {
    const char* pszTable;
    std::vector<const char*> vSetUp;
    const char* pszTemoin;
    // The item the reads browse on, empty for none.
    const wchar_t* pszParcours = L"";
    // The driver connects as the test's role.
    bool bRole = false;
    std::vector<STPas> vPas;
    // The step the transaction of the modes that run one begins at: the steps before it run in
    // autocommit (another session's maintenance cannot wait for the program's transaction).
    size_t nDebut = 0;
    // Run after the schema's grants to the test's role: rights the shape takes back or narrows.
    std::vector<const char*> vDroits = {};
    // The program sees only some of the rows the other session sees (row-level security).
    bool bVuePartielle = false;
    // The program's own SQL locks the table whole inside a transaction: the other session looks at the
    // rows only between transactions, and compares the changes of all the steps since it last looked.
    bool bVerrouTotal = false;
    // The shape's own steps begin and end its transaction (the program's own SQL or the driver's verbs):
    // it runs in no mode's transaction.
    bool bTransactionDuProgramme = false;
};

// The longest texts the server gives of a point, a line segment and a box.
#define PGN_MIN "-1.7976931348623157e+308"
#define PGN_MAX "1.7976931348623157e+308"
#define PGN_POINT "(" PGN_MIN "," PGN_MIN ")"
#define PGN_LSEG "[(" PGN_MIN "," PGN_MIN "),(" PGN_MAX "," PGN_MAX ")]"
#define PGN_BOX "(700,Infinity),(-Infinity,-Infinity)"
#define PGN_GEO "(1,1),(0,0)|(1,2)|'a' 'cat' 'fat'"
#define PGN_INEXACT "{\"a\": [1, 2]}|(1.5,2)|memo"
#define PGN_INEXACT_REST                                 \
    "|2024-01-02 03:04:05.123456|03:04:05.123456|1 day " \
    "02:03:04.123456|0.30000000000000004|(1,1),(0,0)|" PGN_INEXACT
#define PGN_INEXACT_ROW "1" PGN_INEXACT_REST
#define PGN_INEXACT_RECORD \
    "1|20240102030405123|03040512|00000001020304123|0.30000000000000004|(1,1),(0,0)|" PGN_INEXACT
#define PGN_SETTINGS_ROW "1|20240102030405123|20240102|0.30000000000000004|ab|00000001020304000|1259"

// The steps of a table the program's own SQL empties (szVide: the statement that does it, taking the
// row szAvant away) and fills with two rows, a record read, then emptied and filled again in the other
// order: the first row put there takes the place of the row read. The record is refused, its delete too
// (a row is at its place; out of a transaction the new file holds none, and the delete removes nothing);
// the same row read again is written.
#define PGN_TRUNCATED_STEPS(table, szVide, szAvant)                                                \
    {.eVerbe = PROGRAMME, .pszTexte = szVide, .vOtees = {szAvant}},                                \
        {.eVerbe = PROGRAMME,                                                                      \
         .pszTexte = "INSERT INTO writes_pgn." table " VALUES (1, 't'), (2, 'u')",                 \
         .vAjoutees = {"1|t", "2|u"}},                                                             \
        {.eVerbe = LIT, .pszTexte = "1|t"},                                                        \
        {.eVerbe = PROGRAMME, .pszTexte = "TRUNCATE writes_pgn." table, .vOtees = {"1|t", "2|u"}}, \
        {.eVerbe = PROGRAMME,                                                                      \
         .pszTexte = "INSERT INTO writes_pgn." table " VALUES (2, 'u'), (1, 't')",                 \
         .vAjoutees = {"2|u", "1|t"}},                                                             \
        {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .bReponse = 0, .nErreur = 13},               \
        {.eVerbe = SUPPRIME, .bReponse = 0, .bReponseHorsTransaction = 1, .nErreur = 13},          \
        {.eVerbe = LIT, .pszTexte = "1|t"},                                                        \
        {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|z"}},    \
        {.eVerbe = LIT, .pszTexte = "2|u"}, {                                                      \
        .eVerbe = SUPPRIME, .vOtees = { "2|u" }                                                    \
    }

// A row trigger of the schema, made with its function: the body is PL/pgSQL.
#define PGN_TRIGGER(nom, quand, table, corps)                                                           \
    "CREATE FUNCTION writes_pgn." nom "() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN " corps " END$$", \
        "CREATE TRIGGER " nom " " quand " ON writes_pgn." table                                         \
        " FOR EACH ROW EXECUTE FUNCTION writes_pgn." nom "()"

// A table of a number n, a text y and its text search vector z, which a BEFORE INSERT OR UPDATE row trigger
// writes from y, and a time with zone t, which comes back as a read selects it (the time of its instant in
// the session's zone).
#define PGN_TRIGGER_VECTOR(table)                                                                          \
    "CREATE TABLE writes_pgn." table " (n int, y text, z tsvector, t timetz DEFAULT '12:34:56.78+05:30')", \
        "CREATE TRIGGER " table "_z BEFORE INSERT OR UPDATE ON writes_pgn." table                          \
        " FOR EACH ROW EXECUTE FUNCTION tsvector_update_trigger(z, 'pg_catalog.simple', y)"

// A table whose conditional INSERT rule sends rows of a >= 30 to its log instead (the server then
// refuses RETURNING on it), one row in it; the rows of both as the other session sees them.
#define PGN_RULES_TABLE(table)                                          \
    "CREATE TABLE writes_pgn." table " (a int, b varchar(10))",         \
        "CREATE TABLE writes_pgn." table "_log (a int, b varchar(10))", \
        "CREATE RULE " table "_ins AS ON INSERT TO writes_pgn." table   \
        " WHERE new.a >= 30 DO INSTEAD "                                \
        "INSERT INTO writes_pgn." table "_log VALUES (new.a, new.b)",   \
        "INSERT INTO writes_pgn." table " VALUES (1, 't')"
#define PGN_RULES_WITNESS(table) \
    "SELECT 't', a, b FROM writes_pgn." table " UNION ALL SELECT 'l', a, b FROM writes_pgn." table "_log"

// The texts of the steps made below, which live as long as the shapes: a deque never moves what it
// holds.
const char* pszTexte(std::string s) {
    static std::deque<std::string> s_vTextes;
    s_vTextes.push_back(std::move(s));
    return s_vTextes.back().c_str();
}

// The record read (1|t) modified in the transaction, then again in a level that rolls back (the
// program's own savepoint, or the driver's level after the program's own SQL): its row is the first
// modify's again. The program's vInstructions, if any, run between the first modify and the level.
void AjouteNiveauAnnule(std::vector<STPas>* pv, bool bSavepoint,
                        const std::vector<std::string>& vInstructions = {}) {
    pv->push_back({.eVerbe = LIT, .pszTexte = "1|t"});
    pv->push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m1"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|m1"}});
    for (const std::string& sInstruction : vInstructions)
        pv->push_back({.eVerbe = PROGRAMME, .pszTexte = pszTexte(sInstruction)});
    if (bSavepoint) {
        pv->push_back({.eVerbe = PROGRAMME, .pszTexte = "SAVEPOINT s"});
    } else {
        pv->push_back({.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"});
        pv->push_back({.eVerbe = DEBUT});
    }
    pv->push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m2"}}, .vOtees = {"1|m1"}, .vAjoutees = {"1|m2"}});
    if (bSavepoint)
        pv->push_back({.eVerbe = PROGRAMME,
                       .pszTexte = "ROLLBACK TO SAVEPOINT s",
                       .vOtees = {"1|m2"},
                       .vAjoutees = {"1|m1"}});
    else
        pv->push_back({.eVerbe = ANNULE, .vOtees = {"1|m2"}, .vAjoutees = {"1|m1"}});
}

// In a transaction that did not make the table's file, the third modify of that record writes the row
// of the first one; so does the next one, after the commit, and the delete removes it. bAjout: an add
// first, which gives the transaction its number before the record is read. vInstructions: the
// program's SQL after the first modify, which changes or locks the table without making its file.
std::vector<STPas> vNiveauAnnule(bool bAjout, bool bSavepoint,
                                 const std::vector<std::string>& vInstructions = {}) {
    std::vector<STPas> v = {{.eVerbe = DEBUT}};
    if (bAjout) v.push_back({.eVerbe = AJOUTE, .vValeurs = {{"a", "9"}, {"b", "x"}}, .vAjoutees = {"9|x"}});
    AjouteNiveauAnnule(&v, bSavepoint, vInstructions);
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m3"}}, .vOtees = {"1|m1"}, .vAjoutees = {"1|m3"}});
    v.push_back({.eVerbe = VALIDE});
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m4"}}, .vOtees = {"1|m3"}, .vAjoutees = {"1|m4"}});
    v.push_back({.eVerbe = SUPPRIME, .vOtees = {"1|m4"}});
    return v;
}

// The same in a transaction that empties the table first (its TRUNCATE makes the table's file), where the
// row must hold the values the record held at its place: those of the first modify, which the record
// no longer holds after the level's.
// bSuite: the steps after the level too (modifies, the commit, a delete).
std::vector<STPas> vNiveauAnnuleTronque(const char* pszTable, bool bSavepoint, bool bSuite = true) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    const auto psz = [](std::string s) { return pszTexte(std::move(s)); };
    std::vector<STPas> v = {{.eVerbe = DEBUT},
                            {.eVerbe = PROGRAMME, .pszTexte = psz("TRUNCATE " + sT), .vOtees = {"5|x"}},
                            {.eVerbe = PROGRAMME,
                             .pszTexte = psz("INSERT INTO " + sT + " VALUES (1, 't'), (2, 'u')"),
                             .vAjoutees = {"1|t", "2|u"}}};
    AjouteNiveauAnnule(&v, bSavepoint);
    if (!bSuite) return v;
    v.push_back({.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"});
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m3"}}, .vOtees = {"1|m1"}, .vAjoutees = {"1|m3"}});
    v.push_back({.eVerbe = VALIDE});
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m4"}}, .vOtees = {"1|m3"}, .vAjoutees = {"1|m4"}});
    v.push_back({.eVerbe = SUPPRIME, .vOtees = {"1|m4"}});
    return v;
}

// In a transaction that emptied the table (its TRUNCATE makes the table's file), a record modified
// once is modified again after the program's SQL, then deleted: a BEFORE UPDATE row trigger makes the
// server lock each row before it updates it, and the new version keeps that lock of the transaction's
// own, which is no sign that another row took the place.
std::vector<STPas> vVerrouDuDeclencheur(const char* pszTable) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    return {{.eVerbe = DEBUT},
            {.eVerbe = PROGRAMME, .pszTexte = pszTexte("TRUNCATE " + sT), .vOtees = {"5|x"}},
            {.eVerbe = PROGRAMME,
             .pszTexte = pszTexte("INSERT INTO " + sT + " VALUES (1, 't'), (2, 'u')"),
             .vAjoutees = {"1|t", "2|u"}},
            {.eVerbe = LIT, .pszTexte = "1|t"},
            {.eVerbe = MODIFIE, .vValeurs = {{"b", "m1"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|m1"}},
            {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
            {.eVerbe = MODIFIE, .vValeurs = {{"b", "m2"}}, .vOtees = {"1|m1"}, .vAjoutees = {"1|m2"}},
            {.eVerbe = PROGRAMME, .pszTexte = pszTexte("SELECT a FROM " + sT + " FOR UPDATE")},
            {.eVerbe = SUPPRIME, .vOtees = {"1|m2"}},
            {.eVerbe = LIT, .pszTexte = "2|u"},
            {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
            {.eVerbe = MODIFIE, .vValeurs = {{"b", "v"}}, .vOtees = {"2|u"}, .vAjoutees = {"2|v"}},
            {.eVerbe = VALIDE}};
}

// The program's SQL in the transaction writes the table's catalogue row without making its file
// (sInstruction: a GRANT, a trigger made, a child table), then locks the record's row (bVerrou) or
// rolls back a savepoint in which the driver modified it: the record is written, and after the
// commit too, as in a transaction that did nothing of the kind.
std::vector<STPas> vCatalogueSansFichier(const char* pszTable, const std::string& sInstruction,
                                         bool bVerrou) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    std::vector<STPas> v = {
        {.eVerbe = DEBUT},
        {.eVerbe = LIT, .pszTexte = "1|t"},
        {.eVerbe = MODIFIE, .vValeurs = {{"b", "m1"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|m1"}},
        {.eVerbe = PROGRAMME, .pszTexte = pszTexte(sInstruction)}};
    if (bVerrou) {
        v.push_back({.eVerbe = PROGRAMME, .pszTexte = pszTexte("SELECT a FROM " + sT + " FOR UPDATE")});
        v.push_back(
            {.eVerbe = MODIFIE, .vValeurs = {{"b", "m2"}}, .vOtees = {"1|m1"}, .vAjoutees = {"1|m2"}});
        v.push_back({.eVerbe = PROGRAMME, .pszTexte = pszTexte("SELECT a FROM " + sT + " FOR KEY SHARE")});
        v.push_back({.eVerbe = SUPPRIME, .vOtees = {"1|m2"}});
        v.push_back({.eVerbe = VALIDE});
        return v;
    }
    v.push_back({.eVerbe = PROGRAMME, .pszTexte = "SAVEPOINT s"});
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m2"}}, .vOtees = {"1|m1"}, .vAjoutees = {"1|m2"}});
    v.push_back({.eVerbe = PROGRAMME,
                 .pszTexte = "ROLLBACK TO SAVEPOINT s",
                 .vOtees = {"1|m2"},
                 .vAjoutees = {"1|m1"}});
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m3"}}, .vOtees = {"1|m1"}, .vAjoutees = {"1|m3"}});
    v.push_back({.eVerbe = VALIDE});
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "m4"}}, .vOtees = {"1|m3"}, .vAjoutees = {"1|m4"}});
    v.push_back({.eVerbe = SUPPRIME, .vOtees = {"1|m4"}});
    return v;
}

// A transaction that emptied the table reads a row the program put there, then empties it again and
// puts another row at the same place, whose updates it rolls back until the row's combined command id
// is the command id the record read (bRelu: the record read twice). The modify and the delete are
// refused: the row is not the one read, whatever its command id and its deleter.
std::vector<STPas> vIdCombine(const char* pszTable, bool bRelu) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    std::vector<STPas> v = {{.eVerbe = DEBUT},
                            {.eVerbe = PROGRAMME, .pszTexte = pszTexte("TRUNCATE " + sT), .vOtees = {"5|x"}},
                            {.eVerbe = PROGRAMME,
                             .pszTexte = pszTexte("INSERT INTO " + sT + " VALUES (1, 't')"),
                             .vAjoutees = {"1|t"}},
                            {.eVerbe = LIT, .pszTexte = "1|t"}};
    if (bRelu) v.push_back({.eVerbe = LIT, .pszTexte = "1|t"});
    v.push_back(
        {.eVerbe = PROGRAMME,
         .pszTexte = pszTexte("SELECT pg_catalog.set_config('pgn.cmin', cmin::text, true) FROM " + sT)});
    v.push_back({.eVerbe = PROGRAMME, .pszTexte = pszTexte("TRUNCATE " + sT), .vOtees = {"1|t"}});
    v.push_back({.eVerbe = PROGRAMME,
                 .pszTexte = pszTexte("INSERT INTO " + sT + " VALUES (1, 'o')"),
                 .vAjoutees = {"1|o"}});
    v.push_back(
        {.eVerbe = PROGRAMME,
         .pszTexte = pszTexte(
             "DO $$DECLARE n int := 0; BEGIN WHILE (SELECT cmin::text FROM " + sT +
             ") <> current_setting('pgn.cmin') LOOP IF n = 100 THEN RAISE EXCEPTION 'no combined id "
             "reached the command id read'; END IF; BEGIN UPDATE " +
             sT +
             " SET b = b; RAISE SQLSTATE 'PGN01'; EXCEPTION WHEN SQLSTATE 'PGN01' THEN NULL; END; n := n "
             "+ 1; END LOOP; END$$")});
    v.push_back({.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .bReponse = 0, .nErreur = 13});
    v.push_back({.eVerbe = SUPPRIME, .bReponse = 0, .nErreur = 13});
    v.push_back({.eVerbe = VALIDE});
    return v;
}

// How a shape's own transaction runs: the driver's, the program's own (BEGIN, COMMIT), or a level of the
// driver's inside the driver's.
enum eTRANSACTION { TR_DRIVER, TR_PROGRAM, TR_LEVEL };

// The steps in a transaction run that way, committed at the end.
std::vector<STPas> vEnTransaction(eTRANSACTION e, const std::vector<STPas>& vPas) {
    std::vector<STPas> v;
    if (e == TR_PROGRAM)
        v.push_back({.eVerbe = PROGRAMME, .pszTexte = "BEGIN"});
    else
        v.push_back({.eVerbe = DEBUT});
    if (e == TR_LEVEL) v.push_back({.eVerbe = DEBUT});
    v.insert(v.end(), vPas.begin(), vPas.end());
    if (e == TR_LEVEL) v.push_back({.eVerbe = VALIDE});
    if (e == TR_PROGRAM)
        v.push_back({.eVerbe = PROGRAMME, .pszTexte = "COMMIT"});
    else
        v.push_back({.eVerbe = VALIDE});
    return v;
}

// The record read, the program's SQL, then the record's modify and its delete, which the table turns
// into no change of its row (a row trigger that returns NULL, a rule that does something else instead):
// each verb reaches the server once and its trigger or rule runs once (pszModifie, pszSupprime: the line
// each leaves in the log), the modify answering 0 with error 13 and the delete 1, as the server did.
std::vector<STPas> vSansEffet(eTRANSACTION e, const char* pszModifie, const char* pszSupprime) {
    return vEnTransaction(e, {{.eVerbe = LIT, .pszTexte = "1|t"},
                              {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
                              {.eVerbe = MODIFIE,
                               .vValeurs = {{"b", "z"}},
                               .bReponse = 0,
                               .nErreur = 13,
                               .vAjoutees = {pszModifie}},
                              {.eVerbe = SUPPRIME, .vAjoutees = {pszSupprime}}});
}

// The steps v, then those of vSuite.
std::vector<STPas> vPuis(std::vector<STPas> v, const std::vector<STPas>& vSuite) {
    v.insert(v.end(), vSuite.begin(), vSuite.end());
    return v;
}

// A modify and a delete of a record whose row is gone, on a table with statement triggers that log
// each write: the modify answers 0 with error 13, the delete 1, and each fires the triggers once.
std::vector<STPas> vSansLigne() {
    return {{.eVerbe = MODIFIE,
             .vValeurs = {{"b", "y"}},
             .bReponse = 0,
             .nErreur = 13,
             .vAjoutees = {"l|0|BEFORE UPDATE", "l|0|AFTER UPDATE"}},
            {.eVerbe = SUPPRIME, .vAjoutees = {"l|0|BEFORE DELETE", "l|0|AFTER DELETE"}}};
}

// A transaction whose TRUNCATE made the table's file reads a row the program put there, then the program
// locks the rows in a savepoint it rolls back (FOR UPDATE before the modify, FOR SHARE before the
// delete): a lock changes no row, and the modify and the delete write the row read.
std::vector<STPas> vVerrouAnnule(const char* pszTable, eTRANSACTION e) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    return vEnTransaction(
        e, {{.eVerbe = PROGRAMME, .pszTexte = pszTexte("TRUNCATE " + sT), .vOtees = {"1|t", "1|t", "2|u"}},
            {.eVerbe = PROGRAMME,
             .pszTexte = pszTexte("INSERT INTO " + sT + " VALUES (1, 't'), (1, 't'), (2, 'u')"),
             .vAjoutees = {"1|t", "1|t", "2|u"}},
            {.eVerbe = LIT, .pszTexte = "1|t"},
            {.eVerbe = PROGRAMME, .pszTexte = "SAVEPOINT s"},
            {.eVerbe = PROGRAMME, .pszTexte = pszTexte("SELECT a FROM " + sT + " FOR UPDATE")},
            {.eVerbe = PROGRAMME, .pszTexte = "ROLLBACK TO SAVEPOINT s"},
            {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|z"}},
            {.eVerbe = PROGRAMME, .pszTexte = "SAVEPOINT s"},
            {.eVerbe = PROGRAMME, .pszTexte = pszTexte("SELECT a FROM " + sT + " FOR SHARE")},
            {.eVerbe = PROGRAMME, .pszTexte = "ROLLBACK TO SAVEPOINT s"},
            {.eVerbe = SUPPRIME, .vOtees = {"1|z"}}});
}

// A transaction whose TRUNCATE made the table's file reads a row the program put there (sLu: its memo,
// sAutre: the memo of a row of the same values otherwise), then the program empties the table again
// and puts the other row at the place: the modify and the delete are refused. The row
// the program put there, read and the program's SQL since, is written. bOctets: the memo is bytea,
// whose bytes are the texts'.
std::vector<STPas> vMemoALaPlace(const char* pszTable, const std::string& sLu, const std::string& sAutre,
                                 bool bOctets = false) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    const auto psz = [](std::string s) { return pszTexte(std::move(s)); };
    // The memo as the INSERT writes it, and as the other session reads it.
    const auto sSQL = [&](const std::string& s) {
        return bOctets ? "convert_to('" + s + "', 'UTF8')" : "'" + s + "'";
    };
    const auto sVu = [&](const std::string& s) {
        if (!bOctets) return s;
        std::string sHexa = "\\x";
        for (const unsigned char c : s) {
            static constexpr char kszHexa[] = "0123456789abcdef";
            sHexa += kszHexa[c >> 4];
            sHexa += kszHexa[c & 15];
        }
        return sHexa;
    };
    const char* pszLuVu = psz("1|t|" + sVu(sLu));
    const char* pszAutreVu = psz("1|t|" + sVu(sAutre));
    const char* pszAutreEcrit = psz("1|z|" + sVu(sAutre));
    const char* pszAutreSeul = psz("2|u|" + sVu("x"));
    return vEnTransaction(
        TR_DRIVER,
        {{.eVerbe = PROGRAMME, .pszTexte = psz("TRUNCATE " + sT), .vOtees = {psz("5|x|" + sVu("y"))}},
         {.eVerbe = PROGRAMME,
          .pszTexte =
              psz("INSERT INTO " + sT + " VALUES (1, 't', " + sSQL(sLu) + "), (2, 'u', " + sSQL("x") + ")"),
          .vAjoutees = {pszLuVu, pszAutreSeul}},
         {.eVerbe = LIT, .pszTexte = psz("1|t|" + sLu)},
         {.eVerbe = PROGRAMME, .pszTexte = psz("TRUNCATE " + sT), .vOtees = {pszLuVu, pszAutreSeul}},
         {.eVerbe = PROGRAMME,
          .pszTexte = psz("INSERT INTO " + sT + " VALUES (1, 't', " + sSQL(sAutre) + "), (2, 'u', " +
                          sSQL("x") + ")"),
          .vAjoutees = {pszAutreVu, pszAutreSeul}},
         {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .bReponse = 0, .nErreur = 13},
         {.eVerbe = SUPPRIME, .bReponse = 0, .nErreur = 13},
         {.eVerbe = LIT, .pszTexte = psz("1|t|" + sAutre)},
         {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
         {.eVerbe = MODIFIE,
          .vValeurs = {{"b", "z"}},
          .vOtees = {pszAutreVu},
          .vAjoutees = {pszAutreEcrit}}});
}

// The program's SQL with {t} for the table's name in the schema and {n} for its own.
std::string sAvecTable(std::string s, const std::string& sNom) {
    for (const auto& [sMarque, sPar] : {std::pair<std::string, std::string>{"{t}", "writes_pgn." + sNom},
                                        std::pair<std::string, std::string>{"{n}", sNom}})
        for (size_t n = s.find(sMarque); n != std::string::npos; n = s.find(sMarque, n + sPar.size()))
            s.replace(n, sMarque.size(), sPar);
    return s;
}

// A table of a and b with twin rows and its log, vSetUp's statements besides, and the steps of its own
// transaction; the other session sees the rows of both ("t" rows of the table, "l" lines of the log).
STForme stJournal(const char* pszTable, const std::vector<std::string>& vSetUp, std::vector<STPas> vPas) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    std::vector<const char*> v = {pszTexte("CREATE TABLE " + sT + " (a int, b varchar(10))"),
                                  pszTexte("INSERT INTO " + sT + " VALUES (1, 't'), (1, 't'), (2, 'u')"),
                                  pszTexte("CREATE TABLE " + sT + "_log (n serial, what text)")};
    for (const std::string& s : vSetUp) v.push_back(pszTexte(s));
    return {pszTable,
            std::move(v),
            pszTexte("SELECT 't', a, b FROM " + sT + " UNION ALL SELECT 'l', 0, what FROM " + sT + "_log"),
            L"",
            false,
            std::move(vPas),
            0,
            {},
            false,
            true,
            true};
}

// A row trigger before each modify and delete of the table that logs it and returns NULL.
std::vector<std::string> vTriggerNull(const std::string& sNom) {
    return {sAvecTable("CREATE FUNCTION {t}_lg() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN INSERT INTO "
                       "{t}_log(what) VALUES (TG_OP || ' ' || OLD.b); RETURN NULL; END$$",
                       sNom),
            sAvecTable(
                "CREATE TRIGGER {n}_lg BEFORE UPDATE OR DELETE ON {t} FOR EACH ROW EXECUTE FUNCTION {t}_lg()",
                sNom)};
}

// Statement triggers before and after each modify and delete of the table, which log it.
std::vector<std::string> vTriggersInstruction(const std::string& sNom) {
    return {sAvecTable("CREATE FUNCTION {t}_st() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN INSERT INTO "
                       "{t}_log(what) VALUES (TG_WHEN || ' ' || TG_OP); RETURN NULL; END$$",
                       sNom),
            sAvecTable("CREATE TRIGGER {n}_before BEFORE UPDATE OR DELETE ON {t} FOR EACH STATEMENT EXECUTE "
                       "FUNCTION {t}_st()",
                       sNom),
            sAvecTable("CREATE TRIGGER {n}_after AFTER UPDATE OR DELETE ON {t} FOR EACH STATEMENT EXECUTE "
                       "FUNCTION {t}_st()",
                       sNom)};
}

// A table of a and b with twin rows, the steps of vVerrouAnnule in its own transaction.
STForme stVerrouAnnule(const char* pszTable, eTRANSACTION e) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    return {pszTable,
            {pszTexte("CREATE TABLE " + sT + " (a int, b varchar(10))"),
             pszTexte("INSERT INTO " + sT + " VALUES (1, 't'), (1, 't'), (2, 'u')")},
            pszTexte("SELECT a, b FROM " + sT),
            L"",
            false,
            vVerrouAnnule(pszTable, e),
            0,
            {},
            false,
            true,
            true};
}

// A table of a and b with twin rows, the steps of vNiveauAnnule after an add, the program's sInstruction
// ({t}, {n}: the table) after the first modify, then (bVerrou) LOCK TABLE in ACCESS EXCLUSIVE mode.
STForme stSansFichier(const char* pszTable, const std::string& sInstruction, bool bVerrou, bool bSavepoint) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    std::vector<std::string> vInstructions = {sAvecTable(sInstruction, pszTable)};
    if (bVerrou) vInstructions.push_back("LOCK TABLE " + sT + " IN ACCESS EXCLUSIVE MODE");
    return {pszTable,
            {pszTexte("CREATE TABLE " + sT + " (a int, b varchar(10))"),
             pszTexte("INSERT INTO " + sT + " VALUES (1, 't'), (1, 't'), (2, 'u')"),
             pszTexte("CREATE FUNCTION " + sT +
                      "_noop() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NULL; "
                      "END$$")},
            pszTexte("SELECT a, b FROM " + sT),
            L"",
            false,
            vNiveauAnnule(true, bSavepoint, vInstructions),
            0,
            {},
            false,
            true,
            true};
}

// A transaction mixes the program's own SQL with the record verbs: each verb asks the server one round
// trip, as each statement of the program's does; bTronque: in a transaction whose TRUNCATE made the
// table's file, where each write checks its row.
std::vector<STPas> vSQLMelange(const char* pszTable, bool bTronque) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    std::vector<STPas> v = {{.eVerbe = DEBUT, .nAllers = 1}};
    if (bTronque) {
        v.push_back({.eVerbe = PROGRAMME,
                     .pszTexte = pszTexte("TRUNCATE " + sT),
                     .vOtees = {"1|t", "1|t", "2|u"},
                     .nAllers = 1});
        v.push_back({.eVerbe = PROGRAMME,
                     .pszTexte = pszTexte("INSERT INTO " + sT + " VALUES (1, 't'), (1, 't'), (2, 'u')"),
                     .vAjoutees = {"1|t", "1|t", "2|u"},
                     .nAllers = 1});
    }
    v.push_back({.eVerbe = LIT, .pszTexte = "1|t"});
    std::string sAvant = "1|t";
    for (int i = 0; i < 100; ++i) {
        // A literal put before a number's text is one GCC at -O3 warns of.
        const std::string sB = std::string("m").append(std::to_string(i));
        const char* pszB = pszTexte(sB);
        const char* pszApres = pszTexte(std::string("1|").append(sB));
        v.push_back({.eVerbe = PROGRAMME, .pszTexte = "SELECT 1", .nAllers = 1});
        v.push_back({.eVerbe = MODIFIE,
                     .vValeurs = {{"b", pszB}},
                     .vOtees = {pszTexte(sAvant)},
                     .vAjoutees = {pszApres},
                     .nAllers = 1});
        sAvant = pszApres;
    }
    for (int i = 0; i < 20; ++i) {
        v.push_back({.eVerbe = PROGRAMME, .pszTexte = "SELECT 1", .nAllers = 1});
        v.push_back({.eVerbe = AJOUTE,
                     .vValeurs = {{"a", pszTexte(std::to_string(10 + i))}, {"b", "n"}},
                     .vAjoutees = {pszTexte(std::to_string(10 + i) + "|n")},
                     .nAllers = 1});
    }
    // The record is the last one added.
    v.push_back({.eVerbe = PROGRAMME, .pszTexte = "SELECT 1", .nAllers = 1});
    v.push_back({.eVerbe = SUPPRIME, .vOtees = {"29|n"}, .nAllers = 1});
    // The others read, then deleted after the program's SQL: a round trip each.
    for (int i = 10; i < 29; ++i) {
        const char* pszLigne = pszTexte(std::to_string(i) + "|n");
        v.push_back({.eVerbe = LIT, .pszTexte = pszLigne, .nAllers = 1});
        v.push_back({.eVerbe = PROGRAMME, .pszTexte = "SELECT 1", .nAllers = 1});
        v.push_back({.eVerbe = SUPPRIME, .vOtees = {pszLigne}, .nAllers = 1});
    }
    v.push_back({.eVerbe = VALIDE, .nAllers = 1});
    return v;
}

// How the server comes to write a date the program's date item cannot hold (its year is past 9999).
enum eHORSPORTEE { HP_DECLENCHEUR, HP_GENEREE };

// A table of n, y and d, with (bCle) or without a key on n, holding 1|a and 3|b, whose d the server
// writes as 12000-01-01 in a row whose y is 'c': a BEFORE INSERT OR UPDATE row trigger, or a stored
// generated column. Each add and modify that writes such a row answers 1, its record naming the row
// the server wrote: the next modify and delete write that row and no other. The item keeps the date
// the program gave (the one it held, for a generated column), and a read of the row answers 53.
STForme stHorsPortee(const char* pszTable, eHORSPORTEE e, bool bCle) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    const std::string sCle = bCle ? " PRIMARY KEY" : "";
    std::vector<const char*> vSetUp;
    if (e == HP_DECLENCHEUR) {
        vSetUp = {pszTexte("CREATE TABLE " + sT + " (n int" + sCle + ", y text, d date)"),
                  pszTexte("CREATE FUNCTION " + sT +
                           "_far() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF NEW.y = 'c' THEN NEW.d := "
                           "'12000-01-01'; END IF; RETURN NEW; END$$"),
                  pszTexte("CREATE TRIGGER " + std::string(pszTable) + "_far BEFORE INSERT OR UPDATE ON " +
                           sT + " FOR EACH ROW EXECUTE FUNCTION " + sT + "_far()")};
    } else {
        vSetUp = {pszTexte("CREATE TABLE " + sT + " (n int" + sCle +
                           ", y text, d date GENERATED ALWAYS AS (CASE WHEN y = 'c' THEN date '12000-01-01' "
                           "END) STORED)")};
    }
    vSetUp.push_back(pszTexte("INSERT INTO " + sT + " (n, y) VALUES (1, 'a'), (3, 'b')"));
    // The program's own date, where it may give one: the server writes its own all the same.
    const bool bDonnee = e == HP_DECLENCHEUR;
    std::vector<STValeur> vModifie = {{"y", "c"}};
    if (bDonnee) vModifie.push_back({"d", "20240102"});
    std::vector<STPas> v = {{.eVerbe = LIT, .pszTexte = "1|a|NULL"},
                            {.eVerbe = MODIFIE,
                             .vValeurs = vModifie,
                             .vOtees = {"1|a|NULL"},
                             .vAjoutees = {"1|c|12000-01-01"},
                             .pszRecord = bDonnee ? "1|c|20240102" : "1|c|NULL"},
                            {.eVerbe = SUPPRIME, .vOtees = {"1|c|12000-01-01"}},
                            // An add of the record read, given another n: the modify that follows writes the
                            // row added, not the row read.
                            {.eVerbe = LIT, .pszTexte = "3|b|NULL"},
                            {.eVerbe = AJOUTE,
                             .vValeurs = {{"n", "2"}, {"y", "c"}},
                             .bDuRecord = true,
                             .vAjoutees = {"2|c|12000-01-01"},
                             .pszRecord = "2|c|NULL"},
                            {.eVerbe = MODIFIE,
                             .vValeurs = {{"y", "w"}},
                             .vOtees = {"2|c|12000-01-01"},
                             .vAjoutees = {bDonnee ? "2|w|12000-01-01" : "2|w|NULL"},
                             .pszRecord = "2|w|NULL"},
                            {.eVerbe = MODIFIE,
                             .vValeurs = {{"y", "c"}},
                             .vOtees = {bDonnee ? "2|w|12000-01-01" : "2|w|NULL"},
                             .vAjoutees = {"2|c|12000-01-01"},
                             .pszRecord = "2|c|NULL"},
                            // Read again, the row answers as any row the record cannot hold.
                            {.eVerbe = LIT, .pszTexte = "9|z|NULL", .bReponse = 0, .nErreur = 53}};
    return {pszTable, std::move(vSetUp), pszTexte("SELECT n, y, d FROM " + sT), L"", false, std::move(v)};
}

// A table of n, y and the text search vector z of y, which a row trigger writes, with (bCle) or without a
// key on n, holding 1|a, whose BEFORE UPDATE row trigger skips the update of a row given the y 'c' or
// 'w'. The record read is deleted, then added again as another row: the add ends its deleted state, so
// its modify that the server skips answers 13 and adds nothing. A record whose row is gone is added again
// by its modify: deleted by the program, or (bAutre) by another session before the record is read again.
STForme stSautee(const char* pszTable, bool bCle, bool bAutre = false) {
    const std::string sT = std::string("writes_pgn.") + pszTable;
    const std::string sCle = bCle ? " PRIMARY KEY" : "";
    // A record with a key keeps the vector it was given; one without holds the row the server wrote.
    const auto pszAvecVecteur = [bCle](const char* pszDebut, const char* pszVecteur) {
        return pszTexte(std::string(pszDebut) + (bCle ? "'a':1" : pszVecteur));
    };
    std::vector<STPas> v;
    if (bAutre) {
        v = {{.eVerbe = LIT, .pszTexte = "1|a|'a':1"},
             {.eVerbe = AUTRE_SESSION, .pszTexte = pszTexte("DELETE FROM " + sT), .vOtees = {"1|a|'a':1"}},
             {.eVerbe = RELIT},
             {.eVerbe = MODIFIE,
              .vValeurs = {{"y", "s"}},
              .vAjoutees = {"1|s|'s':1"},
              .nInsertsMin = 1,
              .nInsertsMax = 1}};
    } else {
        v = {{.eVerbe = LIT, .pszTexte = "1|a|'a':1"},
             {.eVerbe = SUPPRIME, .vOtees = {"1|a|'a':1"}},
             {.eVerbe = AJOUTE,
              .vValeurs = {{"n", "2"}, {"y", "x"}},
              .bDuRecord = true,
              .vAjoutees = {"2|x|'x':1"},
              .pszRecord = pszAvecVecteur("2|x|", "'x':1")},
             {.eVerbe = MODIFIE, .vValeurs = {{"y", "w"}}, .bReponse = 0, .nErreur = 13},
             {.eVerbe = MODIFIE,
              .vValeurs = {{"y", "v"}},
              .vOtees = {"2|x|'x':1"},
              .vAjoutees = {"2|v|'v':1"},
              .pszRecord = pszAvecVecteur("2|v|", "'v':1")},
             // Deleted, added and deleted again: its modify adds it once more.
             {.eVerbe = SUPPRIME, .vOtees = {"2|v|'v':1"}},
             {.eVerbe = AJOUTE, .vValeurs = {{"y", "u"}}, .bDuRecord = true, .vAjoutees = {"2|u|'u':1"}},
             {.eVerbe = SUPPRIME, .vOtees = {"2|u|'u':1"}},
             {.eVerbe = MODIFIE,
              .vValeurs = {{"y", "t"}},
              .vAjoutees = {"2|t|'t':1"},
              .nInsertsMin = 1,
              .nInsertsMax = 1}};
    }
    return {
        pszTable,
        {pszTexte("CREATE TABLE " + sT + " (n int" + sCle + ", y text, z tsvector)"),
         pszTexte("CREATE TRIGGER " + std::string(pszTable) + "_z BEFORE INSERT OR UPDATE ON " + sT +
                  " FOR EACH ROW EXECUTE FUNCTION tsvector_update_trigger(z, 'pg_catalog.simple', y)"),
         pszTexte("CREATE FUNCTION " + sT +
                  "_skip() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF NEW.y IN ('c', 'w') THEN RETURN "
                  "NULL; END IF; RETURN NEW; END$$"),
         pszTexte("CREATE TRIGGER " + std::string(pszTable) + "_skip BEFORE UPDATE ON " + sT +
                  " FOR EACH ROW EXECUTE FUNCTION " + sT + "_skip()"),
         pszTexte("INSERT INTO " + sT + " VALUES (1, 'a')")},
        pszTexte("SELECT n, y, z FROM " + sT),
        L"",
        false,
        std::move(v),
        // Another session deletes the row before the transaction.
        bAutre ? size_t{2} : size_t{0}};
}

// A table of (a int, b varchar(10)) holding rows a and b, made in the schema.
#define PGN_TABLE_AB(table, rows)                               \
    "CREATE TABLE writes_pgn." table " (a int, b varchar(10))", \
        "INSERT INTO writes_pgn." table " VALUES " rows

const std::vector<STForme>& vFormes() {
    static const std::vector<STForme> s_v = {
        // No key at all; the memo column is no part of the browse's order, and two rows share the
        // other column's value.
        {"nokey_text",
         {"CREATE TABLE writes_pgn.nokey_text (a int, b text)",
          "INSERT INTO writes_pgn.nokey_text VALUES (1, 'w'), (1, 'x'), (2, 'y')"},
         "SELECT a, b FROM writes_pgn.nokey_text",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|w"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"b", "z"}},
           .vOtees = {"1|w"},
           .vAjoutees = {"1|z"},
           .pszRecord = "1|z"},
          {.eVerbe = LIT, .pszTexte = "1|x"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|x"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "2"}, {"b", "v"}}, .vAjoutees = {"2|v"}, .pszRecord = "2|v"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "u"}}, .vOtees = {"2|v"}, .vAjoutees = {"2|u"}},
          {.eVerbe = SUPPRIME, .vOtees = {"2|u"}}}},
        // No key, identical rows: each verb takes one of the two.
        {"nokey_varchar",
         {"CREATE TABLE writes_pgn.nokey_varchar (a int, b varchar(10))",
          "INSERT INTO writes_pgn.nokey_varchar VALUES (1, 'w'), (1, 'w'), (2, 'y')"},
         "SELECT a, b FROM writes_pgn.nokey_varchar",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|w"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|w"}, .vAjoutees = {"1|z"}},
          {.eVerbe = LIT, .pszTexte = "1|w"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|w"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "2"}, {"b", "y"}}, .vAjoutees = {"2|y"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "x"}}, .vOtees = {"2|y"}, .vAjoutees = {"2|x"}},
          {.eVerbe = SUPPRIME, .vOtees = {"2|x"}}}},
        // The only index is not unique: the browse on it.
        {"nonunique_index",
         {"CREATE TABLE writes_pgn.nonunique_index (a int, b text)",
          "CREATE INDEX nonunique_index_a ON writes_pgn.nonunique_index (a)",
          "INSERT INTO writes_pgn.nonunique_index VALUES (1, 'w'), (1, 'x'), (2, 'y')"},
         "SELECT a, b FROM writes_pgn.nonunique_index",
         L"a",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|x"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|x"}, .vAjoutees = {"1|z"}},
          {.eVerbe = LIT, .pszTexte = "1|w"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|w"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "1"}, {"b", "v"}}, .vAjoutees = {"1|v"}},
          {.eVerbe = SUPPRIME, .vOtees = {"1|v"}}}},
        // A unique key with a column that allows NULL names no single row.
        {"unique_nullable",
         {"CREATE TABLE writes_pgn.unique_nullable (a int, b varchar(10), c int, UNIQUE (a, c))",
          "INSERT INTO writes_pgn.unique_nullable VALUES (1, 'w', NULL), (1, 'x', NULL), (2, 'y', 1)"},
         "SELECT a, b, c FROM writes_pgn.unique_nullable",
         L"unique_nullable_a_c_key",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|w|NULL"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|w|NULL"}, .vAjoutees = {"1|z|NULL"}},
          {.eVerbe = LIT, .pszTexte = "1|x|NULL"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|x|NULL"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "1"}, {"b", "v"}}, .vAjoutees = {"1|v|NULL"}},
          {.eVerbe = SUPPRIME, .vOtees = {"1|v|NULL"}}}},
        // A BEFORE INSERT trigger sends the row to a child table and answers no row: the add still
        // runs once, and the record's identifier is the row's, whether the server made it or the
        // program gave it.
        {"redirect_serial",
         {"CREATE TABLE writes_pgn.redirect_serial (id bigserial PRIMARY KEY, v varchar(20))",
          "CREATE TABLE writes_pgn.redirect_serial_c () INHERITS (writes_pgn.redirect_serial)",
          PGN_TRIGGER("redirect_serial_row", "BEFORE INSERT", "redirect_serial",
                      "INSERT INTO writes_pgn.redirect_serial_c VALUES (NEW.*); RETURN NULL;"),
          "INSERT INTO writes_pgn.redirect_serial (v) VALUES ('a')"},
         "SELECT tableoid::regclass, id, v FROM writes_pgn.redirect_serial",
         L"id",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"v", "b"}},
           .vAjoutees = {"writes_pgn.redirect_serial_c|2|b"},
           .pszRecord = "2|b"},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"id", "10"}, {"v", "c"}},
           .nFlags = IDAUTO_DONNE,
           .vAjoutees = {"writes_pgn.redirect_serial_c|10|c"},
           .pszRecord = "10|c"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "d"}},
           .vOtees = {"writes_pgn.redirect_serial_c|10|c"},
           .vAjoutees = {"writes_pgn.redirect_serial_c|10|d"}},
          {.eVerbe = SUPPRIME, .vOtees = {"writes_pgn.redirect_serial_c|10|d"}},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"v", "e"}},
           .vAjoutees = {"writes_pgn.redirect_serial_c|11|e"},
           .pszRecord = "11|e"},
          {.eVerbe = LIT, .pszTexte = "1|a"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "z"}},
           .vOtees = {"writes_pgn.redirect_serial_c|1|a"},
           .vAjoutees = {"writes_pgn.redirect_serial_c|1|z"}}}},
        {"redirect_given",
         {"CREATE TABLE writes_pgn.redirect_given (id int PRIMARY KEY, v varchar(20))",
          "CREATE TABLE writes_pgn.redirect_given_c () INHERITS (writes_pgn.redirect_given)",
          PGN_TRIGGER("redirect_given_row", "BEFORE INSERT", "redirect_given",
                      "INSERT INTO writes_pgn.redirect_given_c VALUES (NEW.*); RETURN NULL;"),
          "INSERT INTO writes_pgn.redirect_given VALUES (1, 'a')"},
         "SELECT tableoid::regclass, id, v FROM writes_pgn.redirect_given",
         L"id",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"id", "2"}, {"v", "b"}},
           .vAjoutees = {"writes_pgn.redirect_given_c|2|b"},
           .pszRecord = "2|b"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "c"}},
           .vOtees = {"writes_pgn.redirect_given_c|2|b"},
           .vAjoutees = {"writes_pgn.redirect_given_c|2|c"}},
          {.eVerbe = SUPPRIME, .vOtees = {"writes_pgn.redirect_given_c|2|c"}}}},
        // A BEFORE INSERT trigger drops some rows: the table's choice, the add still succeeds.
        {"dropping",
         {"CREATE TABLE writes_pgn.dropping (id bigserial PRIMARY KEY, v varchar(20))",
          PGN_TRIGGER("dropping_row", "BEFORE INSERT", "dropping",
                      "IF NEW.v LIKE 'drop%' THEN RETURN NULL; END IF; RETURN NEW;"),
          "INSERT INTO writes_pgn.dropping (v) VALUES ('a')"},
         "SELECT id, v FROM writes_pgn.dropping",
         L"id",
         false,
         {{.eVerbe = AJOUTE, .vValeurs = {{"v", "b"}}, .vAjoutees = {"2|b"}, .pszRecord = "2|b"},
          // The identifier of a row no table holds is the one the sequence gave it.
          {.eVerbe = AJOUTE, .vValeurs = {{"v", "drop"}}, .pszRecord = "3|drop"},
          {.eVerbe = AJOUTE, .vValeurs = {{"v", "c"}}, .vAjoutees = {"4|c"}, .pszRecord = "4|c"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "d"}}, .vOtees = {"4|c"}, .vAjoutees = {"4|d"}},
          {.eVerbe = SUPPRIME, .vOtees = {"4|d"}}}},
        // The same on a table without a key, whose records are named by their rows' places: the
        // record of a dropped row names none, not the place of the record read before it.
        {"dropping_nokey",
         {"CREATE TABLE writes_pgn.dropping_nokey (id bigserial, v varchar(20))",
          PGN_TRIGGER("dropping_nokey_row", "BEFORE INSERT", "dropping_nokey",
                      "IF NEW.v LIKE 'drop%' THEN RETURN NULL; END IF; RETURN NEW;"),
          "INSERT INTO writes_pgn.dropping_nokey (v) VALUES ('a')"},
         "SELECT id, v FROM writes_pgn.dropping_nokey",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|a"},
          {.eVerbe = AJOUTE, .vValeurs = {{"v", "drop"}}, .pszRecord = "2|drop"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "z"}}, .bReponse = 0, .nErreur = 13},
          {.eVerbe = LIT, .pszTexte = "1|a"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "z"}}, .vOtees = {"1|a"}, .vAjoutees = {"1|z"}}}},
        // A BEFORE UPDATE trigger changes the key: the record keeps the key it was given, so the
        // next modify finds no row (error 13) and a delete finds none to delete.
        {"key_change",
         {"CREATE TABLE writes_pgn.key_change (id int PRIMARY KEY, v varchar(20))",
          PGN_TRIGGER("key_change_row", "BEFORE UPDATE", "key_change", "NEW.id := NEW.id + 100; RETURN NEW;"),
          "INSERT INTO writes_pgn.key_change VALUES (1, 'a'), (2, 'b')"},
         "SELECT id, v FROM writes_pgn.key_change",
         L"id",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|a"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "z"}},
           .vOtees = {"1|a"},
           .vAjoutees = {"101|z"},
           .pszRecord = "1|z"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "y"}}, .bReponse = 0, .nErreur = 13},
          {.eVerbe = SUPPRIME},
          {.eVerbe = AJOUTE, .vValeurs = {{"id", "3"}, {"v", "c"}}, .vAjoutees = {"3|c"}}}},
        // An AFTER trigger writes every change to an audit table: each verb runs it once.
        {"after_audit",
         {"CREATE TABLE writes_pgn.after_audit (id bigserial PRIMARY KEY, v varchar(20))",
          "CREATE TABLE writes_pgn.audit (op char(1), id bigint, v varchar(20))",
          PGN_TRIGGER("after_audit_row", "AFTER INSERT OR UPDATE OR DELETE", "after_audit",
                      "IF TG_OP = 'DELETE' THEN INSERT INTO writes_pgn.audit VALUES ('D', OLD.id, OLD.v); "
                      "ELSE INSERT INTO writes_pgn.audit VALUES (left(TG_OP, 1), NEW.id, NEW.v); END IF; "
                      "RETURN NULL;"),
          "INSERT INTO writes_pgn.after_audit (v) VALUES ('a')"},
         "SELECT 't', id, v FROM writes_pgn.after_audit UNION ALL SELECT op, id, v FROM writes_pgn.audit",
         L"id",
         false,
         {{.eVerbe = AJOUTE, .vValeurs = {{"v", "b"}}, .vAjoutees = {"t|2|b", "I|2|b"}, .pszRecord = "2|b"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "c"}}, .vOtees = {"t|2|b"}, .vAjoutees = {"t|2|c", "U|2|c"}},
          {.eVerbe = SUPPRIME, .vOtees = {"t|2|c"}, .vAjoutees = {"D|2|c"}},
          {.eVerbe = LIT, .pszTexte = "1|a"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "z"}},
           .vOtees = {"t|1|a"},
           .vAjoutees = {"t|1|z", "U|1|z"}}}},
        // Identity columns: one the server always makes (another session took the next one meanwhile), one
        // it makes by default.
        {"identity_always",
         {"CREATE TABLE writes_pgn.identity_always (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
          "v varchar(20))",
          "INSERT INTO writes_pgn.identity_always (v) VALUES ('a')"},
         "SELECT id, v FROM writes_pgn.identity_always",
         L"id",
         false,
         {{.eVerbe = AUTRE_SESSION,
           .pszTexte = "INSERT INTO writes_pgn.identity_always OVERRIDING SYSTEM VALUE VALUES (2, 'x')",
           .vAjoutees = {"2|x"}},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"v", "b"}},
           .vAjoutees = {"3|b"},
           .pszRecord = "3|b",
           .nInsertsMin = 2,
           .nInsertsMax = 2},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "c"}},
           .vOtees = {"3|b"},
           .vAjoutees = {"3|c"},
           .pszRecord = "3|c"},
          {.eVerbe = SUPPRIME, .vOtees = {"3|c"}},
          {.eVerbe = LIT, .pszTexte = "1|a"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "z"}}, .vOtees = {"1|a"}, .vAjoutees = {"1|z"}}}},
        {"identity_default",
         {"CREATE TABLE writes_pgn.identity_default (id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
          "v varchar(20))",
          "INSERT INTO writes_pgn.identity_default (v) VALUES ('a')"},
         "SELECT id, v FROM writes_pgn.identity_default",
         L"id",
         false,
         {{.eVerbe = AJOUTE, .vValeurs = {{"v", "b"}}, .vAjoutees = {"2|b"}, .pszRecord = "2|b"},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"id", "10"}, {"v", "c"}},
           .nFlags = IDAUTO_DONNE,
           .vAjoutees = {"10|c"},
           .pszRecord = "10|c"},
          {.eVerbe = AJOUTE, .vValeurs = {{"v", "d"}}, .vAjoutees = {"11|d"}, .pszRecord = "11|d"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "e"}}, .vOtees = {"11|d"}, .vAjoutees = {"11|e"}},
          {.eVerbe = SUPPRIME, .vOtees = {"11|e"}}}},
        // A stored generated column: never written, whatever the record holds; its value after a
        // write is the server's.
        {"generated",
         {"CREATE TABLE writes_pgn.generated (id bigserial PRIMARY KEY, a int, "
          "b int GENERATED ALWAYS AS (a * 2) STORED)",
          "INSERT INTO writes_pgn.generated (a) VALUES (1)"},
         "SELECT id, a, b FROM writes_pgn.generated",
         L"id",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"a", "2"}, {"b", "99"}},
           .vAjoutees = {"2|2|4"},
           .pszRecord = "2|2|4"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"a", "5"}},
           .vOtees = {"2|2|4"},
           .vAjoutees = {"2|5|10"},
           .pszRecord = "2|5|10"},
          {.eVerbe = SUPPRIME, .vOtees = {"2|5|10"}},
          {.eVerbe = LIT, .pszTexte = "1|1|2"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"a", "3"}},
           .vOtees = {"1|1|2"},
           .vAjoutees = {"1|3|6"},
           .pszRecord = "1|3|6"}}},
        // Tables partitioned declaratively, with rows in two partitions: on the server-made key
        // (which a modify never writes), and on a part of a composite key, which a modify moves
        // across partitions.
        {"partitioned",
         {"CREATE TABLE writes_pgn.partitioned (id bigserial PRIMARY KEY, v varchar(20)) PARTITION BY RANGE "
          "(id)",
          "CREATE TABLE writes_pgn.partitioned_low PARTITION OF writes_pgn.partitioned FOR VALUES FROM "
          "(MINVALUE) "
          "TO (100)",
          "CREATE TABLE writes_pgn.partitioned_high PARTITION OF writes_pgn.partitioned FOR VALUES FROM "
          "(100) TO "
          "(MAXVALUE)",
          "INSERT INTO writes_pgn.partitioned (v) VALUES ('a')",
          "INSERT INTO writes_pgn.partitioned VALUES (150, 'b')"},
         "SELECT tableoid::regclass, id, v FROM writes_pgn.partitioned",
         L"id",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"v", "c"}},
           .vAjoutees = {"writes_pgn.partitioned_low|2|c"},
           .pszRecord = "2|c"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "d"}},
           .vOtees = {"writes_pgn.partitioned_low|2|c"},
           .vAjoutees = {"writes_pgn.partitioned_low|2|d"}},
          {.eVerbe = SUPPRIME, .vOtees = {"writes_pgn.partitioned_low|2|d"}},
          {.eVerbe = LIT, .pszTexte = "150|b"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "z"}},
           .vOtees = {"writes_pgn.partitioned_high|150|b"},
           .vAjoutees = {"writes_pgn.partitioned_high|150|z"}}}},
        {"partitioned_list",
         {"CREATE TABLE writes_pgn.partitioned_list (id bigserial, region char(1), v varchar(20), "
          "PRIMARY KEY (id, region)) PARTITION BY LIST (region)",
          "CREATE TABLE writes_pgn.partitioned_list_n PARTITION OF writes_pgn.partitioned_list FOR VALUES IN "
          "('n')",
          "CREATE TABLE writes_pgn.partitioned_list_s PARTITION OF writes_pgn.partitioned_list FOR VALUES IN "
          "('s')",
          "INSERT INTO writes_pgn.partitioned_list (region, v) VALUES ('n', 'a'), ('s', 'b')"},
         "SELECT tableoid::regclass, id, region, v FROM writes_pgn.partitioned_list",
         L"partitioned_list_pkey",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"region", "n"}, {"v", "c"}},
           .vAjoutees = {"writes_pgn.partitioned_list_n|3|n|c"},
           .pszRecord = "3|n|c"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"region", "s"}},
           .vOtees = {"writes_pgn.partitioned_list_n|3|n|c"},
           .vAjoutees = {"writes_pgn.partitioned_list_s|3|s|c"},
           .pszRecord = "3|s|c"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "d"}},
           .vOtees = {"writes_pgn.partitioned_list_s|3|s|c"},
           .vAjoutees = {"writes_pgn.partitioned_list_s|3|s|d"}},
          {.eVerbe = SUPPRIME, .vOtees = {"writes_pgn.partitioned_list_s|3|s|d"}},
          {.eVerbe = LIT, .pszTexte = "2|s|b"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"region", "n"}},
           .vOtees = {"writes_pgn.partitioned_list_s|2|s|b"},
           .vAjoutees = {"writes_pgn.partitioned_list_n|2|n|b"}}}},
        // Row-level security hides from the role the row that holds the identifier the sequence gives
        // next: the add finds a free one all the same, by what the server refuses.
        {"row_security",
         {"CREATE TABLE writes_pgn.row_security (id bigserial PRIMARY KEY, v varchar(20))",
          "ALTER TABLE writes_pgn.row_security ENABLE ROW LEVEL SECURITY",
          "CREATE POLICY visible ON writes_pgn.row_security USING (v NOT LIKE 'hidden%')",
          "INSERT INTO writes_pgn.row_security VALUES (1, 'hidden1')"},
         "SELECT id, v FROM writes_pgn.row_security",
         L"id",
         true,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"v", "a"}},
           .vAjoutees = {"2|a"},
           .pszRecord = "2|a",
           .nInsertsMin = 2,
           .nInsertsMax = 2},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "b"}}, .vOtees = {"2|a"}, .vAjoutees = {"2|b"}},
          {.eVerbe = SUPPRIME, .vOtees = {"2|b"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"v", "c"}}, .vAjoutees = {"3|c"}, .pszRecord = "3|c"}},
         0,
         {},
         true},
        // Another session takes the next identifier; the add's retry then meets the other unique
        // index, which its error names.
        {"second_unique",
         {"CREATE TABLE writes_pgn.second_unique (id bigserial PRIMARY KEY, code varchar(10) UNIQUE, "
          "v varchar(20))",
          "INSERT INTO writes_pgn.second_unique (code, v) VALUES ('A', 'x')"},
         "SELECT id, code, v FROM writes_pgn.second_unique",
         L"id",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"code", "C"}, {"v", "y"}},
           .vAjoutees = {"2|C|y"},
           .pszRecord = "2|C|y"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "z"}}, .vOtees = {"2|C|y"}, .vAjoutees = {"2|C|z"}},
          {.eVerbe = SUPPRIME, .vOtees = {"2|C|z"}},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "INSERT INTO writes_pgn.second_unique VALUES (3, 'B', 'other')",
           .vAjoutees = {"3|B|other"}},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"code", "A"}, {"v", "y"}},
           .bReponse = 0,
           .nType = NA_ERRORTYPE_DUPLICATE,
           .pszItem = "code",
           .bTransactionPerdue = true,
           .nInsertsMin = 2,
           .nInsertsMax = 2}}},
        // Values the driver holds as bytes, written back as they were read: an add of a copy of
        // the record read, a modify of another column.
        {"geometry",
         {"CREATE TABLE writes_pgn.geometry (id bigserial PRIMARY KEY, b box, p point, ts tsvector, n int)",
          "INSERT INTO writes_pgn.geometry (b, p, ts, n) VALUES ('(1,1),(0,0)', '(1,2)', 'a fat cat', 1)"},
         "SELECT id, b, p, ts, n FROM writes_pgn.geometry",
         L"id",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|" PGN_GEO "|1"},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"2|" PGN_GEO "|1"},
           .pszRecord = "2|" PGN_GEO "|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "2"}},
           .vOtees = {"2|" PGN_GEO "|1"},
           .vAjoutees = {"2|" PGN_GEO "|2"}},
          {.eVerbe = LIT, .pszTexte = "1|" PGN_GEO "|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "3"}},
           .vOtees = {"1|" PGN_GEO "|1"},
           .vAjoutees = {"1|" PGN_GEO "|3"}},
          {.eVerbe = SUPPRIME, .vOtees = {"1|" PGN_GEO "|3"}}}},
        // The longest texts of a point, a line segment and a box read whole, and written back.
        {"long_geometry",
         {"CREATE TABLE writes_pgn.long_geometry (id bigserial PRIMARY KEY, p point, l lseg, b box, n int)",
          "INSERT INTO writes_pgn.long_geometry (p, l, b, n) VALUES ('" PGN_POINT "', '" PGN_LSEG
          "', '" PGN_BOX "', 1)"},
         "SELECT id, p, l, b, n FROM writes_pgn.long_geometry",
         L"id",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|" PGN_POINT "|" PGN_LSEG "|" PGN_BOX "|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "2"}},
           .vOtees = {"1|" PGN_POINT "|" PGN_LSEG "|" PGN_BOX "|1"},
           .vAjoutees = {"1|" PGN_POINT "|" PGN_LSEG "|" PGN_BOX "|2"}},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"2|" PGN_POINT "|" PGN_LSEG "|" PGN_BOX "|2"},
           .pszRecord = "2|" PGN_POINT "|" PGN_LSEG "|" PGN_BOX "|2"},
          {.eVerbe = SUPPRIME, .vOtees = {"2|" PGN_POINT "|" PGN_LSEG "|" PGN_BOX "|2"}}}},
        // Rows of one INSERT share their version; a table rewrite moves them and keeps it. The place a
        // record was read at then holds its neighbour, which is neither modified nor deleted; a
        // record read again is written.
        {"rewrite_vacuum",
         {"CREATE TABLE writes_pgn.rewrite_vacuum (a int, b varchar(10))",
          "INSERT INTO writes_pgn.rewrite_vacuum VALUES (0, 'gone'), (1, 'b'), (2, 'c'), (3, 'd')"},
         "SELECT a, b FROM writes_pgn.rewrite_vacuum",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|b"},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "DELETE FROM writes_pgn.rewrite_vacuum WHERE a = 0",
           .vOtees = {"0|gone"}},
          {.eVerbe = AUTRE_SESSION, .pszTexte = "VACUUM FULL writes_pgn.rewrite_vacuum"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .bReponse = 0, .nErreur = 13},
          {.eVerbe = LIT, .pszTexte = "1|b"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|b"}, .vAjoutees = {"1|z"}}},
         3},
        {"rewrite_cluster",
         {"CREATE TABLE writes_pgn.rewrite_cluster (a int, b varchar(10))",
          "CREATE INDEX rewrite_cluster_a ON writes_pgn.rewrite_cluster (a)",
          "INSERT INTO writes_pgn.rewrite_cluster VALUES (5, 'e'), (1, 'b'), (2, 'c'), (3, 'd'), (4, 'x')"},
         "SELECT a, b FROM writes_pgn.rewrite_cluster",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "3|d"},
          {.eVerbe = AUTRE_SESSION, .pszTexte = "CLUSTER writes_pgn.rewrite_cluster USING rewrite_cluster_a"},
          {.eVerbe = SUPPRIME},
          // The row the rewrite put at the record's place is still there, for the program too (in a
          // transaction the other session sees nothing of the delete).
          {.eVerbe = LIT, .pszTexte = "4|x"},
          {.eVerbe = LIT, .pszTexte = "3|d"},
          {.eVerbe = SUPPRIME, .vOtees = {"3|d"}}},
         2},
        // Another session deletes the row of an add and, once vacuumed, writes its own at that place.
        {"place_reused",
         {"CREATE TABLE writes_pgn.place_reused (a int, b varchar(10))",
          "INSERT INTO writes_pgn.place_reused VALUES (1, 'a')"},
         "SELECT a, b FROM writes_pgn.place_reused",
         L"",
         false,
         {{.eVerbe = AJOUTE, .vValeurs = {{"a", "2"}, {"b", "mine"}}, .vAjoutees = {"2|mine"}},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "DELETE FROM writes_pgn.place_reused WHERE a = 2",
           .vOtees = {"2|mine"}},
          {.eVerbe = AUTRE_SESSION, .pszTexte = "VACUUM writes_pgn.place_reused"},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "INSERT INTO writes_pgn.place_reused VALUES (7, 'theirs')",
           .vAjoutees = {"7|theirs"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .bReponse = 0, .nErreur = 13},
          {.eVerbe = SUPPRIME}},
         4},
        // A unique index a failed concurrent build left invalid holds nothing: its key names no row.
        {"invalid_index",
         {"CREATE TABLE writes_pgn.invalid_index (a int NOT NULL, b varchar(10))",
          "INSERT INTO writes_pgn.invalid_index VALUES (1, 't'), (1, 't'), (2, 'v')",
          "!CREATE UNIQUE INDEX CONCURRENTLY invalid_index_a ON writes_pgn.invalid_index (a)"},
         "SELECT a, b FROM writes_pgn.invalid_index",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "m"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|m"}},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|t"}}}},
        // Two identity columns: every value the server makes comes back from the add.
        {"two_identities",
         {"CREATE TABLE writes_pgn.two_identities (a int GENERATED BY DEFAULT AS IDENTITY, b text, "
          "c int GENERATED ALWAYS AS IDENTITY)",
          "INSERT INTO writes_pgn.two_identities (b) VALUES ('x'), ('y')"},
         "SELECT a, b, c FROM writes_pgn.two_identities",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|x|1"},
          {.eVerbe = AJOUTE, .bDuRecord = true, .vAjoutees = {"3|x|3"}, .pszRecord = "3|x|3"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"b", "z"}},
           .vOtees = {"3|x|3"},
           .vAjoutees = {"3|z|3"},
           .pszRecord = "3|z|3"},
          {.eVerbe = SUPPRIME, .vOtees = {"3|z|3"}}}},
        // Conditional DO INSTEAD rules refuse RETURNING: the table is written without it, each write
        // answering as the plain statement did, a record written then named by its values.
        {"instead_rules",
         {"CREATE TABLE writes_pgn.instead_rules (id bigserial, a int, b varchar(10))",
          "CREATE TABLE writes_pgn.instead_rules_other (id bigint, a int, b varchar(10))",
          "CREATE RULE instead_rules_ins AS ON INSERT TO writes_pgn.instead_rules WHERE new.a >= 10 "
          "DO INSTEAD INSERT INTO writes_pgn.instead_rules_other VALUES (new.id, new.a, new.b)",
          "CREATE RULE instead_rules_upd AS ON UPDATE TO writes_pgn.instead_rules WHERE new.a >= 30 "
          "DO INSTEAD NOTHING",
          "INSERT INTO writes_pgn.instead_rules (a, b) VALUES (1, 'a')"},
         "SELECT 't', id, a, b FROM writes_pgn.instead_rules UNION ALL "
         "SELECT 'o', id, a, b FROM writes_pgn.instead_rules_other",
         L"",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"a", "2"}, {"b", "b"}},
           .vAjoutees = {"t|2|2|b"},
           .pszRecord = "2|2|b"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "c"}}, .vOtees = {"t|2|2|b"}, .vAjoutees = {"t|2|2|c"}},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"a", "15"}, {"b", "r"}},
           .vAjoutees = {"o|3|15|r"},
           .pszRecord = "3|15|r"},
          {.eVerbe = LIT, .pszTexte = "1|1|a"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"t|1|1|a"}, .vAjoutees = {"t|1|1|z"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "y"}}, .vOtees = {"t|1|1|z"}, .vAjoutees = {"t|1|1|y"}},
          // A twin of that row: the values name two rows.
          {.eVerbe = AJOUTE,
           .vValeurs = {{"id", "1"}, {"a", "1"}, {"b", "y"}},
           .nFlags = IDAUTO_DONNE,
           .vAjoutees = {"t|1|1|y"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "x"}}, .bReponse = 0, .nErreur = 84},
          {.eVerbe = LIT, .pszTexte = "2|2|c"},
          {.eVerbe = SUPPRIME, .vOtees = {"t|2|2|c"}}}},
        // A rules table without key: a record added there names no place of its row (the server gives
        // nothing back), so its next write names it by its values. The read browses in the order of a,
        // and that browse goes on from each record added, holding its copy: after two adds, the write
        // of the second record names its own values, never the first one's.
        {"rules_adds_modify",
         {PGN_RULES_TABLE("rules_adds_modify")},
         PGN_RULES_WITNESS("rules_adds_modify"),
         L"a",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "3"}, {"b", "y"}}, .vAjoutees = {"t|3|y"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "4"}, {"b", "w"}}, .vAjoutees = {"t|4|w"}},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"b", "z"}},
           .vOtees = {"t|4|w"},
           .vAjoutees = {"t|4|z"},
           .pszRecord = "4|z"}}},
        {"rules_adds_delete",
         {PGN_RULES_TABLE("rules_adds_delete")},
         PGN_RULES_WITNESS("rules_adds_delete"),
         L"a",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "3"}, {"b", "y"}}, .vAjoutees = {"t|3|y"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "4"}, {"b", "w"}}, .vAjoutees = {"t|4|w"}},
          {.eVerbe = SUPPRIME, .vOtees = {"t|4|w"}}}},
        // The first add is the rule's (INSERT 0 0: the row goes to the log), the next is the table's:
        // the second record is written by its own values, by a modify and by a delete.
        {"rules_taken_add",
         {PGN_RULES_TABLE("rules_taken_add")},
         PGN_RULES_WITNESS("rules_taken_add"),
         L"a",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "35"}, {"b", "y"}}, .vAjoutees = {"l|35|y"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "4"}, {"b", "w"}}, .vAjoutees = {"t|4|w"}},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"b", "z"}},
           .vOtees = {"t|4|w"},
           .vAjoutees = {"t|4|z"},
           .pszRecord = "4|z"},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "36"}, {"b", "v"}}, .vAjoutees = {"l|36|v"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "5"}, {"b", "v"}}, .vAjoutees = {"t|5|v"}},
          {.eVerbe = SUPPRIME, .vOtees = {"t|5|v"}}}},
        // Values the record holds less exactly than the server (microseconds, a float's last digits),
        // and columns that cannot be compared or ordered (json, point, a memo), in a table without a
        // key: a row unchanged since it was read is written, its twin left.
        {"inexact_nokey",
         {"CREATE TABLE writes_pgn.inexact_nokey (n int, ts timestamp, f float8, j json, p point, m text)",
          "INSERT INTO writes_pgn.inexact_nokey SELECT 1, '2024-01-02 03:04:05.123456', 0.1::float8 + 0.2, "
          "'{\"a\": [1, 2]}', '(1.5,2)', 'memo' FROM generate_series(1, 2)"},
         "SELECT n, ts, f, j, p, m FROM writes_pgn.inexact_nokey",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|20240102030405123|0.30000000000000004|" PGN_INEXACT},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "5"}},
           .vOtees = {"1|2024-01-02 03:04:05.123456|0.30000000000000004|" PGN_INEXACT},
           .vAjoutees = {"5|2024-01-02 03:04:05.123456|0.30000000000000004|" PGN_INEXACT}},
          {.eVerbe = LIT, .pszTexte = "1|20240102030405123|0.30000000000000004|" PGN_INEXACT},
          {.eVerbe = SUPPRIME, .vOtees = {"1|2024-01-02 03:04:05.123456|0.30000000000000004|" PGN_INEXACT}}}},
        // Durations written back as the durations read, whatever their counts: months and days past
        // the calendar's, a fraction of a second, hours past a day (read as days and hours, which the
        // server holds equal), zero (a value, not the empty date that stands for NULL).
        {"interval_values",
         {"CREATE TABLE writes_pgn.interval_values (id bigserial PRIMARY KEY, iv interval, n int)",
          "INSERT INTO writes_pgn.interval_values (iv, n) VALUES "
          "('3 years 11 mons 140 days 05:06:07.125', 1), ('00:00:00', 1), ('1 day 25:00:00.5', 1)"},
         "SELECT id, iv, n, iv = '1 day 25:00:00.5' FROM writes_pgn.interval_values",
         L"id",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|00031140050607125|1"},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"4|3 years 11 mons 140 days 05:06:07.125|1|f"},
           .pszRecord = "4|00031140050607125|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "2"}},
           .vOtees = {"4|3 years 11 mons 140 days 05:06:07.125|1|f"},
           .vAjoutees = {"4|3 years 11 mons 140 days 05:06:07.125|2|f"}},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"iv", "00010203040506007"}},
           .vOtees = {"4|3 years 11 mons 140 days 05:06:07.125|2|f"},
           .vAjoutees = {"4|1 year 2 mons 3 days 04:05:06.007|2|f"}},
          {.eVerbe = SUPPRIME, .vOtees = {"4|1 year 2 mons 3 days 04:05:06.007|2|f"}},
          {.eVerbe = LIT, .pszTexte = "2||1"},
          {.eVerbe = AJOUTE, .bDuRecord = true, .vAjoutees = {"5|00:00:00|1|f"}, .pszRecord = "5||1"},
          {.eVerbe = LIT, .pszTexte = "3|00000002010000500|1"},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"6|2 days 01:00:00.5|1|t"},
           .pszRecord = "6|00000002010000500|1"},
          {.eVerbe = LIT, .pszTexte = "2||1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "3"}},
           .vOtees = {"2|00:00:00|1|f"},
           .vAjoutees = {"2|00:00:00|3|f"}},
          {.eVerbe = SUPPRIME, .vOtees = {"2|00:00:00|3|f"}}}},
        // A duration as the key: each write finds its row by the duration the record holds.
        {"interval_key",
         {"CREATE TABLE writes_pgn.interval_key (iv interval PRIMARY KEY, v varchar(10))",
          "INSERT INTO writes_pgn.interval_key VALUES ('2 years 3 mons 200 days 10:11:12.5', 'a'), "
          "('140 days', 'b'), ('00:00:00.001', 'c')"},
         "SELECT iv, v FROM writes_pgn.interval_key",
         L"iv",
         false,
         {{.eVerbe = LIT, .pszTexte = "00020300101112500|a"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "z"}},
           .vOtees = {"2 years 3 mons 200 days 10:11:12.5|a"},
           .vAjoutees = {"2 years 3 mons 200 days 10:11:12.5|z"}},
          {.eVerbe = SUPPRIME, .vOtees = {"2 years 3 mons 200 days 10:11:12.5|z"}},
          {.eVerbe = AJOUTE, .bDuRecord = true, .vAjoutees = {"2 years 3 mons 200 days 10:11:12.5|z"}},
          {.eVerbe = LIT, .pszTexte = "00000040000000000|b"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"iv", "00010203000000000"}},
           .vOtees = {"140 days|b"},
           .vAjoutees = {"1 year 2 mons 3 days|b"}},
          {.eVerbe = LIT, .pszTexte = "00000000000000001|c"},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .bReponse = 0,
           .nType = NA_ERRORTYPE_DUPLICATE,
           .pszItem = "iv",
           .bTransactionPerdue = true}}},
        // One-byte characters, objects named by their numbers, transaction and command numbers: each
        // read as its number (a byte above 127, a number past the signed range) and written back as
        // the value read. The newer reg* types and xid8 are text memos, read and written as the names
        // and numbers the server writes.
        {"char_reg_xid",
         {"CREATE TABLE writes_pgn.char_reg_xid (id bigserial PRIMARY KEY, c \"char\", ca \"char\", "
          "rc regclass, rcn regclass, rt regtype, rp regproc, rpr regprocedure, ro regoper, "
          "ror regoperator, x xid, ci cid, x8 xid8, rn regnamespace, rr regrole, rcl regcollation, "
          "rcf regconfig, rd regdictionary, n int)",
          "INSERT INTO writes_pgn.char_reg_xid (c, ca, rc, rcn, rt, rp, rpr, ro, ror, x, ci, x8, rn, rr, "
          "rcl, rcf, rd, n) VALUES (E'\\\\351', 'a', 'pg_class', '3000000000', 'integer', 'int4in', "
          "'sum(integer)', '^@', '+(integer,integer)', '3000000000', '7', '5000000000', 'writes_pgn', "
          "'writes_pgn_role', '\"C\"', "
          "'english', 'simple', 1), ('', E'\\\\', 'pg_type', '2147483647', 'text', '-', '-', '0', '0', '0', "
          "'4294967295', '0', 'public', '-', '-', '-', '-', 1)"},
         "SELECT id, c, ca, rc, rcn, rt, rp, rpr, ro, ror, x, ci, x8, rn, rr, rcl, rcf, rd, n "
         "FROM writes_pgn.char_reg_xid",
         L"id",
         false,
         {{.eVerbe = LIT,
           .pszTexte = "1|-23|97|1259|-1294967296|23|42|2108|3877|551|-1294967296|7|5000000000|writes_pgn|"
                       "writes_pgn_role|\"C\"|english|simple|1"},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"3|\\351|a|pg_class|3000000000|integer|int4in|sum(integer)|^@|+(integer,integer)|"
                         "3000000000|7|5000000000|writes_pgn|writes_pgn_role|\"C\"|english|simple|1"},
           .pszRecord = "3|-23|97|1259|-1294967296|23|42|2108|3877|551|-1294967296|7|5000000000|writes_pgn|"
                        "writes_pgn_role|\"C\"|english|simple|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"c", "-24"}, {"ca", "127"}, {"rc", "1247"}, {"x", "-294967296"}, {"ci", "8"}},
           .vOtees = {"3|\\351|a|pg_class|3000000000|integer|int4in|sum(integer)|^@|+(integer,integer)|"
                      "3000000000|7|5000000000|writes_pgn|writes_pgn_role|\"C\"|english|simple|1"},
           .vAjoutees = {"3|\\350|\x7f|pg_type|3000000000|integer|int4in|sum(integer)|^@|+(integer,integer)|"
                         "4000000000|8|5000000000|writes_pgn|writes_pgn_role|\"C\"|english|simple|1"}},
          {.eVerbe = SUPPRIME,
           .vOtees = {"3|\\350|\x7f|pg_type|3000000000|integer|int4in|sum(integer)|^@|+(integer,integer)|"
                      "4000000000|8|5000000000|writes_pgn|writes_pgn_role|\"C\"|english|simple|1"}},
          {.eVerbe = LIT, .pszTexte = "2|0|92|1247|2147483647|25|0|0|0|0|0|-1|0|public|-|-|-|-|1"},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"4||\\|pg_type|2147483647|text|-|-|0|0|0|4294967295|0|public|-|-|-|-|1"},
           .pszRecord = "4|0|92|1247|2147483647|25|0|0|0|0|0|-1|0|public|-|-|-|-|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "2"}},
           .vOtees = {"4||\\|pg_type|2147483647|text|-|-|0|0|0|4294967295|0|public|-|-|-|-|1"},
           .vAjoutees = {"4||\\|pg_type|2147483647|text|-|-|0|0|0|4294967295|0|public|-|-|-|-|2"}}}},
        // A one-byte character as the key, in the server's order of bytes (unsigned): each write finds
        // its row by the byte the record holds.
        {"char_key",
         {"CREATE TABLE writes_pgn.char_key (c \"char\" PRIMARY KEY, v varchar(10))",
          "INSERT INTO writes_pgn.char_key VALUES (E'\\\\351', 'a'), ('a', 'b'), ('5', 'c'), ('', 'd')"},
         "SELECT c, v FROM writes_pgn.char_key",
         L"c",
         false,
         {{.eVerbe = LIT, .pszTexte = "-23|a"},
          {.eVerbe = MODIFIE, .vValeurs = {{"v", "z"}}, .vOtees = {"\\351|a"}, .vAjoutees = {"\\351|z"}},
          {.eVerbe = SUPPRIME, .vOtees = {"\\351|z"}},
          {.eVerbe = AJOUTE, .bDuRecord = true, .vAjoutees = {"\\351|z"}, .pszRecord = "-23|z"},
          {.eVerbe = LIT, .pszTexte = "53|c"},
          {.eVerbe = MODIFIE, .vValeurs = {{"c", "54"}}, .vOtees = {"5|c"}, .vAjoutees = {"6|c"}},
          {.eVerbe = LIT, .pszTexte = "0|d"},
          {.eVerbe = SUPPRIME, .vOtees = {"|d"}}}},
        // An object's number as the key, past the signed range too, in the server's order of numbers.
        {"regclass_key",
         {"CREATE TABLE writes_pgn.regclass_key (r regclass PRIMARY KEY, v varchar(10))",
          "INSERT INTO writes_pgn.regclass_key VALUES ('pg_class', 'a'), ('3000000000', 'b'), "
          "('pg_type', 'c')"},
         "SELECT r, v FROM writes_pgn.regclass_key",
         L"r",
         false,
         {{.eVerbe = LIT, .pszTexte = "-1294967296|b"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"v", "z"}},
           .vOtees = {"3000000000|b"},
           .vAjoutees = {"3000000000|z"}},
          {.eVerbe = SUPPRIME, .vOtees = {"3000000000|z"}},
          {.eVerbe = AJOUTE, .bDuRecord = true, .vAjoutees = {"3000000000|z"}, .pszRecord = "-1294967296|z"},
          {.eVerbe = LIT, .pszTexte = "1259|a"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"r", "1255"}},
           .vOtees = {"pg_class|a"},
           .vAjoutees = {"pg_proc|a"}}}},
        // No key, twin rows of such values: each write takes its own row by its place.
        {"nokey_values",
         {"CREATE TABLE writes_pgn.nokey_values (c \"char\", r regclass, x xid, iv interval, n int)",
          "INSERT INTO writes_pgn.nokey_values VALUES "
          "(E'\\\\351', 'pg_class', '3000000000', '140 days 00:00:01', 1), "
          "(E'\\\\351', 'pg_class', '3000000000', '140 days 00:00:01', 1)"},
         "SELECT c, r, x, iv, n FROM writes_pgn.nokey_values",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "-23|1259|-1294967296|00000040000001000|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"n", "2"}},
           .vOtees = {"\\351|pg_class|3000000000|140 days 00:00:01|1"},
           .vAjoutees = {"\\351|pg_class|3000000000|140 days 00:00:01|2"}},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"\\351|pg_class|3000000000|140 days 00:00:01|2"},
           .pszRecord = "-23|1259|-1294967296|00000040000001000|2"},
          {.eVerbe = SUPPRIME, .vOtees = {"\\351|pg_class|3000000000|140 days 00:00:01|2"}},
          {.eVerbe = LIT, .pszTexte = "-23|1259|-1294967296|00000040000001000|1"},
          {.eVerbe = SUPPRIME, .vOtees = {"\\351|pg_class|3000000000|140 days 00:00:01|1"}}}},
        // Such columns without a value: written back as NULL, and given a value by a modify.
        {"server_values_null",
         {"CREATE TABLE writes_pgn.server_values_null (id bigserial PRIMARY KEY, c \"char\", r regclass, "
          "x xid, iv interval, n int)",
          "INSERT INTO writes_pgn.server_values_null (n) VALUES (1)"},
         "SELECT id, c, r, x, iv, n FROM writes_pgn.server_values_null",
         L"id",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|NULL|NULL|NULL|NULL|1"},
          {.eVerbe = AJOUTE,
           .bDuRecord = true,
           .vAjoutees = {"2|NULL|NULL|NULL|NULL|1"},
           .pszRecord = "2|NULL|NULL|NULL|NULL|1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"c", "-1"}, {"r", "-1"}, {"x", "-1"}, {"iv", "00010101000000000"}},
           .vOtees = {"2|NULL|NULL|NULL|NULL|1"},
           .vAjoutees = {"2|\\377|4294967295|4294967295|1 year 1 mon 1 day|1"}},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"c", nullptr}, {"r", nullptr}, {"x", nullptr}, {"iv", nullptr}},
           .vOtees = {"2|\\377|4294967295|4294967295|1 year 1 mon 1 day|1"},
           .vAjoutees = {"2|NULL|NULL|NULL|NULL|1"}}}},
        // No key, twin rows; the program's own SQL changes each setting that changes how the server
        // writes a value (a time zone, dates, floats, bytes, durations, object names), between a read
        // and its write and inside the transaction that read: each modify writes the record's row.
        {"session_settings",
         {"CREATE TABLE writes_pgn.session_settings (n int, tz timestamptz, d date, f float8, by bytea, "
          "iv interval, rc regclass)",
          "INSERT INTO writes_pgn.session_settings SELECT 1, '2024-01-02 03:04:05.123+00', '2024-01-02', "
          "0.1::float8 + 0.2, '\\x6162', '1 day 02:03:04', 'pg_catalog.pg_class' FROM generate_series(1, 2)",
          // Named before the catalogue on the search path, it makes the server write pg_class's name
          // whole.
          "CREATE TABLE writes_pgn.pg_class (x int)"},
         "SELECT n FROM writes_pgn.session_settings",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = PGN_SETTINGS_ROW},
          {.eVerbe = PROGRAMME, .pszTexte = "SET TimeZone = 'Asia/Tokyo'"},
          {.eVerbe = MODIFIE, .vValeurs = {{"n", "2"}}, .vOtees = {"1"}, .vAjoutees = {"2"}},
          {.eVerbe = PROGRAMME, .pszTexte = "SET DateStyle = 'SQL, DMY'"},
          {.eVerbe = MODIFIE, .vValeurs = {{"n", "3"}}, .vOtees = {"2"}, .vAjoutees = {"3"}},
          {.eVerbe = PROGRAMME, .pszTexte = "SET extra_float_digits = 0"},
          {.eVerbe = MODIFIE, .vValeurs = {{"n", "4"}}, .vOtees = {"3"}, .vAjoutees = {"4"}},
          {.eVerbe = PROGRAMME, .pszTexte = "SET bytea_output = 'escape'"},
          {.eVerbe = MODIFIE, .vValeurs = {{"n", "5"}}, .vOtees = {"4"}, .vAjoutees = {"5"}},
          {.eVerbe = PROGRAMME, .pszTexte = "SET IntervalStyle = 'sql_standard'"},
          {.eVerbe = MODIFIE, .vValeurs = {{"n", "6"}}, .vOtees = {"5"}, .vAjoutees = {"6"}},
          {.eVerbe = PROGRAMME, .pszTexte = "SET search_path = writes_pgn, pg_catalog"},
          {.eVerbe = MODIFIE, .vValeurs = {{"n", "7"}}, .vOtees = {"6"}, .vAjoutees = {"7"}},
          {.eVerbe = PROGRAMME, .pszTexte = "RESET ALL"},
          {.eVerbe = LIT, .pszTexte = PGN_SETTINGS_ROW},
          {.eVerbe = PROGRAMME, .pszTexte = "SET LOCAL TimeZone = 'America/Caracas'"},
          {.eVerbe = SUPPRIME, .vOtees = {"1"}}}},
        // Another session adds a column without rewriting the table: the row keeps its place and
        // version, and the record read before is written.
        {"added_column",
         {"CREATE TABLE writes_pgn.added_column (a int, b varchar(10))",
          "INSERT INTO writes_pgn.added_column VALUES (1, 't'), (1, 't'), (2, 'v')"},
         "SELECT a, b FROM writes_pgn.added_column",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = AUTRE_SESSION, .pszTexte = "ALTER TABLE writes_pgn.added_column ADD COLUMN c int"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|z"}},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|t"}}},
         2},
        // A role that may read the record's columns and the row's system columns alone (not a column
        // added since the program's file was laid out), update one column, add the record's columns
        // and delete: every verb goes through.
        {"column_grants",
         {"CREATE TABLE writes_pgn.column_grants (a int, b varchar(10))",
          "INSERT INTO writes_pgn.column_grants VALUES (1, 't'), (1, 't'), (2, 'v')"},
         "SELECT a, b FROM writes_pgn.column_grants",
         L"",
         true,
         {{.eVerbe = AUTRE_SESSION,
           .pszTexte = "ALTER TABLE writes_pgn.column_grants ADD COLUMN secret text"},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "m"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|m"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "3"}, {"b", "y"}}, .vAjoutees = {"3|y"}, .pszRecord = "3|y"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "w"}}, .vOtees = {"3|y"}, .vAjoutees = {"3|w"}},
          {.eVerbe = SUPPRIME, .vOtees = {"3|w"}},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|t"}}},
         1,
         {"REVOKE ALL ON writes_pgn.column_grants FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE ON "
          "writes_pgn.column_grants TO writes_pgn_role"}},
        // A partitioned table gives no version back from an add: the record added still never
        // writes the row that took its place since, even of the same values.
        {"parted_place_reused",
         {"CREATE TABLE writes_pgn.parted_place_reused (a int, b varchar(10)) PARTITION BY LIST (a)",
          "CREATE TABLE writes_pgn.parted_place_reused_1 PARTITION OF writes_pgn.parted_place_reused "
          "FOR VALUES IN (1, 2)",
          "CREATE TABLE writes_pgn.parted_place_reused_7 PARTITION OF writes_pgn.parted_place_reused "
          "FOR VALUES IN (7)",
          "INSERT INTO writes_pgn.parted_place_reused VALUES (1, 'a')"},
         "SELECT tableoid::regclass, a, b FROM writes_pgn.parted_place_reused",
         L"",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"a", "2"}, {"b", "mine"}},
           .vAjoutees = {"writes_pgn.parted_place_reused_1|2|mine"}},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "DELETE FROM writes_pgn.parted_place_reused WHERE a = 2",
           .vOtees = {"writes_pgn.parted_place_reused_1|2|mine"}},
          {.eVerbe = AUTRE_SESSION, .pszTexte = "VACUUM writes_pgn.parted_place_reused_1"},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "INSERT INTO writes_pgn.parted_place_reused VALUES (2, 'mine')",
           .vAjoutees = {"writes_pgn.parted_place_reused_1|2|mine"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .bReponse = 0, .nErreur = 13},
          {.eVerbe = SUPPRIME}},
         4},
        // A record added to a partitioned table, modified and deleted in the transaction that added it,
        // beside its twins.
        {"parted_nokey",
         {"CREATE TABLE writes_pgn.parted_nokey (a int, b varchar(10)) PARTITION BY LIST (a)",
          "CREATE TABLE writes_pgn.parted_nokey_1 PARTITION OF writes_pgn.parted_nokey FOR VALUES IN (1)",
          "CREATE TABLE writes_pgn.parted_nokey_2 PARTITION OF writes_pgn.parted_nokey FOR VALUES IN (2)",
          "INSERT INTO writes_pgn.parted_nokey VALUES (1, 't'), (1, 't'), (2, 'v')"},
         "SELECT tableoid::regclass, a, b FROM writes_pgn.parted_nokey",
         L"",
         false,
         {{.eVerbe = AJOUTE,
           .vValeurs = {{"a", "1"}, {"b", "t"}},
           .vAjoutees = {"writes_pgn.parted_nokey_1|1|t"}},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"b", "m"}},
           .vOtees = {"writes_pgn.parted_nokey_1|1|t"},
           .vAjoutees = {"writes_pgn.parted_nokey_1|1|m"}},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"a", "2"}},
           .vOtees = {"writes_pgn.parted_nokey_1|1|m"},
           .vAjoutees = {"writes_pgn.parted_nokey_2|2|m"}},
          {.eVerbe = SUPPRIME, .vOtees = {"writes_pgn.parted_nokey_2|2|m"}},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = SUPPRIME, .vOtees = {"writes_pgn.parted_nokey_1|1|t"}}}},
        // The program's own SQL truncates the table twice in one transaction: the second time the server
        // keeps the table's file, and the row put first in the table again takes the place and the
        // version of the row the record read. The record is refused (error 13 on the modify and on the
        // delete, which removes nothing); the row read again is written. Out of a transaction each
        // TRUNCATE gives the table a new file.
        {"truncated_twice",
         {"CREATE TABLE writes_pgn.truncated_twice (a int, b varchar(10))",
          "INSERT INTO writes_pgn.truncated_twice VALUES (5, 'x')"},
         "SELECT a, b FROM writes_pgn.truncated_twice",
         L"",
         false,
         {PGN_TRUNCATED_STEPS("truncated_twice", "TRUNCATE writes_pgn.truncated_twice", "5|x")},
         0,
         {},
         false,
         true},
        // The same for a role that may read the table's columns and the system columns that name a row,
        // and no others.
        {"truncated_twice_grants",
         {"CREATE TABLE writes_pgn.truncated_twice_grants (a int, b varchar(10))",
          "INSERT INTO writes_pgn.truncated_twice_grants VALUES (5, 'x')"},
         "SELECT a, b FROM writes_pgn.truncated_twice_grants",
         L"",
         true,
         {PGN_TRUNCATED_STEPS("truncated_twice_grants", "TRUNCATE writes_pgn.truncated_twice_grants", "5|x")},
         0,
         {"REVOKE ALL ON writes_pgn.truncated_twice_grants FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE, TRUNCATE ON "
          "writes_pgn.truncated_twice_grants TO writes_pgn_role"},
         false,
         true},
        // The same in the program's own transaction.
        {"truncated_twice_own",
         {"CREATE TABLE writes_pgn.truncated_twice_own (a int, b varchar(10))",
          "INSERT INTO writes_pgn.truncated_twice_own VALUES (5, 'x')"},
         "SELECT a, b FROM writes_pgn.truncated_twice_own",
         L"",
         false,
         {{.eVerbe = PROGRAMME, .pszTexte = "BEGIN"},
          PGN_TRUNCATED_STEPS("truncated_twice_own", "TRUNCATE writes_pgn.truncated_twice_own", "5|x"),
          {.eVerbe = PROGRAMME, .pszTexte = "COMMIT"}},
         0,
         {},
         false,
         true,
         true},
        // A table the transaction made again: one TRUNCATE keeps its file.
        {"made_in_transaction",
         {"CREATE TABLE writes_pgn.made_in_transaction (a int, b varchar(10))",
          "INSERT INTO writes_pgn.made_in_transaction VALUES (5, 'x')"},
         "SELECT a, b FROM writes_pgn.made_in_transaction",
         L"",
         false,
         {PGN_TRUNCATED_STEPS("made_in_transaction",
                              "DROP TABLE writes_pgn.made_in_transaction; "
                              "CREATE TABLE writes_pgn.made_in_transaction (a int, b varchar(10))",
                              "5|x")},
         0,
         {},
         false,
         true},
        {"made_in_transaction_own",
         {"CREATE TABLE writes_pgn.made_in_transaction_own (a int, b varchar(10))",
          "INSERT INTO writes_pgn.made_in_transaction_own VALUES (5, 'x')"},
         "SELECT a, b FROM writes_pgn.made_in_transaction_own",
         L"",
         false,
         {{.eVerbe = PROGRAMME, .pszTexte = "BEGIN"},
          PGN_TRUNCATED_STEPS("made_in_transaction_own",
                              "DROP TABLE writes_pgn.made_in_transaction_own; "
                              "CREATE TABLE writes_pgn.made_in_transaction_own (a int, b varchar(10))",
                              "5|x"),
          {.eVerbe = PROGRAMME, .pszTexte = "COMMIT"}},
         0,
         {},
         false,
         true,
         true},
        // The table opened by its owner; the program's own SQL then switches to a role that may read the
        // system columns that name a row and no others: it reads and writes as it would have, in a
        // transaction too.
        {"role_switched",
         {PGN_TABLE_AB("role_switched", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.role_switched",
         L"",
         false,
         {{.eVerbe = PROGRAMME, .pszTexte = "SET ROLE writes_pgn_role"},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|z"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "3"}, {"b", "v"}}, .vAjoutees = {"3|v"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "w"}}, .vOtees = {"3|v"}, .vAjoutees = {"3|w"}},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|t"}}},
         1,
         {"REVOKE ALL ON writes_pgn.role_switched FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE ON "
          "writes_pgn.role_switched TO writes_pgn_role"}},
        // The same role switched to between an add, whose place the owner read, and its modify.
        {"role_switched_after_add",
         {PGN_TABLE_AB("role_switched_after_add", "(1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.role_switched_after_add",
         L"",
         false,
         {{.eVerbe = AJOUTE, .vValeurs = {{"a", "3"}, {"b", "v"}}, .vAjoutees = {"3|v"}},
          {.eVerbe = PROGRAMME, .pszTexte = "SET ROLE writes_pgn_role"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "w"}}, .vOtees = {"3|v"}, .vAjoutees = {"3|w"}},
          {.eVerbe = SUPPRIME, .vOtees = {"3|w"}}},
         0,
         {"REVOKE ALL ON writes_pgn.role_switched_after_add FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE ON "
          "writes_pgn.role_switched_after_add TO writes_pgn_role"}},
        // A level rolled back in a transaction that did not make the table's file: whatever command
        // ids the transaction's earlier writes gave, the row is written.
        {"level_savepoint_after_add",
         {PGN_TABLE_AB("level_savepoint_after_add", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.level_savepoint_after_add",
         L"",
         false,
         vNiveauAnnule(true, true),
         0,
         {},
         false,
         true,
         true},
        {"level_savepoint",
         {PGN_TABLE_AB("level_savepoint", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.level_savepoint",
         L"",
         false,
         vNiveauAnnule(false, true),
         0,
         {},
         false,
         true,
         true},
        {"level_driver_after_add",
         {PGN_TABLE_AB("level_driver_after_add", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.level_driver_after_add",
         L"",
         false,
         vNiveauAnnule(true, false),
         0,
         {},
         false,
         true,
         true},
        {"level_driver",
         {PGN_TABLE_AB("level_driver", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.level_driver",
         L"",
         false,
         vNiveauAnnule(false, false),
         0,
         {},
         false,
         true,
         true},
        // In a transaction that made the table's file, the row of a rolled-back level is written: it holds
        // the values the record held at its place, not those of the modify rolled back.
        {"level_savepoint_truncated",
         {PGN_TABLE_AB("level_savepoint_truncated", "(5, 'x')")},
         "SELECT a, b FROM writes_pgn.level_savepoint_truncated",
         L"",
         false,
         vNiveauAnnuleTronque("level_savepoint_truncated", true),
         0,
         {},
         false,
         true,
         true},
        {"level_driver_truncated",
         {PGN_TABLE_AB("level_driver_truncated", "(5, 'x')")},
         "SELECT a, b FROM writes_pgn.level_driver_truncated",
         L"",
         false,
         vNiveauAnnuleTronque("level_driver_truncated", false),
         0,
         {},
         false,
         true,
         true},
        // The same, then the program empties the table again and fills it, a row of its own taking the
        // place the rollback gave the record's row back: the row there is not the record's.
        {"level_truncated_refilled",
         {PGN_TABLE_AB("level_truncated_refilled", "(5, 'x')")},
         "SELECT a, b FROM writes_pgn.level_truncated_refilled",
         L"",
         false,
         vPuis(vNiveauAnnuleTronque("level_truncated_refilled", true, false),
               {{.eVerbe = PROGRAMME,
                 .pszTexte = "TRUNCATE writes_pgn.level_truncated_refilled",
                 .vOtees = {"1|m1", "2|u"}},
                {.eVerbe = PROGRAMME,
                 .pszTexte =
                     "INSERT INTO writes_pgn.level_truncated_refilled VALUES (7, 'a'), (8, 'b'), (9, 'c')",
                 .vAjoutees = {"7|a", "8|b", "9|c"}},
                {.eVerbe = MODIFIE, .vValeurs = {{"b", "m3"}}, .bReponse = 0, .nErreur = 13},
                {.eVerbe = SUPPRIME},
                {.eVerbe = VALIDE}}),
         0,
         {},
         false,
         true,
         true},
        {"level_driver_truncated_grants",
         {PGN_TABLE_AB("level_driver_truncated_grants", "(5, 'x')")},
         "SELECT a, b FROM writes_pgn.level_driver_truncated_grants",
         L"",
         true,
         vNiveauAnnuleTronque("level_driver_truncated_grants", false),
         0,
         {"REVOKE ALL ON writes_pgn.level_driver_truncated_grants FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE, TRUNCATE ON "
          "writes_pgn.level_driver_truncated_grants TO writes_pgn_role"},
         false,
         true,
         true},
        // Another session gives the table an inheriting child after the open: a read then names each
        // row by its own table's place and file, and the twins are written one at a time.
        {"gained_child",
         {PGN_TABLE_AB("gained_child", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT tableoid::regclass, a, b FROM writes_pgn.gained_child",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "CREATE TABLE writes_pgn.gained_child_kid () INHERITS (writes_pgn.gained_child)"},
          {.eVerbe = AUTRE_SESSION,
           .pszTexte = "INSERT INTO writes_pgn.gained_child_kid VALUES (3, 'k')",
           .vAjoutees = {"writes_pgn.gained_child_kid|3|k"}},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"b", "z"}},
           .vOtees = {"writes_pgn.gained_child|1|t"},
           .vAjoutees = {"writes_pgn.gained_child|1|z"}},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = SUPPRIME, .vOtees = {"writes_pgn.gained_child|1|t"}},
          {.eVerbe = LIT, .pszTexte = "3|k"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"b", "j"}},
           .vOtees = {"writes_pgn.gained_child_kid|3|k"},
           .vAjoutees = {"writes_pgn.gained_child_kid|3|j"}}},
         3},
        // An add outside a transaction keeps its INSERT, whose RETURNING is not a transaction's; an add
        // in a transaction that emptied the table writes its own text, so that the record names its row
        // by what the transaction's check needs: after the program's TRUNCATE in place and another row
        // put at the place, the modify and the delete are refused.
        {"kept_insert_truncated",
         {PGN_TABLE_AB("kept_insert_truncated", "(5, 'x')")},
         "SELECT a, b FROM writes_pgn.kept_insert_truncated",
         L"",
         false,
         {{.eVerbe = AJOUTE, .vValeurs = {{"a", "1"}, {"b", "a"}}, .vAjoutees = {"1|a"}},
          {.eVerbe = DEBUT},
          {.eVerbe = PROGRAMME,
           .pszTexte = "TRUNCATE writes_pgn.kept_insert_truncated",
           .vOtees = {"5|x", "1|a"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "7"}, {"b", "mine"}}, .vAjoutees = {"7|mine"}},
          {.eVerbe = PROGRAMME,
           .pszTexte = "TRUNCATE writes_pgn.kept_insert_truncated",
           .vOtees = {"7|mine"}},
          {.eVerbe = PROGRAMME,
           .pszTexte = "INSERT INTO writes_pgn.kept_insert_truncated VALUES (8, 'other')",
           .vAjoutees = {"8|other"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .bReponse = 0, .nErreur = 13},
          {.eVerbe = SUPPRIME, .bReponse = 0, .nErreur = 13},
          {.eVerbe = VALIDE}},
         0,
         {},
         false,
         true,
         true},
        // An add in a transaction keeps its INSERT; after the program switches to a role that may read the
        // system columns that name a row and no others, adds in autocommit and in a transaction write.
        {"kept_insert_role",
         {PGN_TABLE_AB("kept_insert_role", "(1, 't')")},
         "SELECT a, b FROM writes_pgn.kept_insert_role",
         L"",
         false,
         {{.eVerbe = DEBUT},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "3"}, {"b", "v"}}, .vAjoutees = {"3|v"}},
          {.eVerbe = VALIDE},
          {.eVerbe = PROGRAMME, .pszTexte = "SET ROLE writes_pgn_role"},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "4"}, {"b", "w"}}, .vAjoutees = {"4|w"}},
          {.eVerbe = DEBUT},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "5"}, {"b", "x"}}, .vAjoutees = {"5|x"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "6"}, {"b", "y"}}, .vAjoutees = {"6|y"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "z"}}, .vOtees = {"6|y"}, .vAjoutees = {"6|z"}},
          {.eVerbe = VALIDE},
          {.eVerbe = PROGRAMME, .pszTexte = "RESET ROLE"}},
         0,
         {"REVOKE ALL ON writes_pgn.kept_insert_role FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE ON "
          "writes_pgn.kept_insert_role TO writes_pgn_role"},
         false,
         true,
         true},
        {"trigger_lock_same",
         {PGN_TABLE_AB("trigger_lock_same", "(5, 'x')"),
          "CREATE TRIGGER trigger_lock_same BEFORE UPDATE ON writes_pgn.trigger_lock_same FOR EACH ROW "
          "EXECUTE FUNCTION suppress_redundant_updates_trigger()"},
         "SELECT a, b FROM writes_pgn.trigger_lock_same",
         L"",
         false,
         vVerrouDuDeclencheur("trigger_lock_same"),
         0,
         {},
         false,
         true,
         true},
        {"trigger_lock_plpgsql",
         {PGN_TABLE_AB("trigger_lock_plpgsql", "(5, 'x')"),
          PGN_TRIGGER("trigger_lock_plpgsql_row", "BEFORE UPDATE", "trigger_lock_plpgsql", "RETURN NEW;")},
         "SELECT a, b FROM writes_pgn.trigger_lock_plpgsql",
         L"",
         false,
         vVerrouDuDeclencheur("trigger_lock_plpgsql"),
         0,
         {},
         false,
         true,
         true},
        // A row trigger writes a column from another (a text search vector of a text): after each add and
        // modify the record holds the row as the server wrote it, which the next verbs name, after the
        // program's SQL too; in a file older than the transaction, and out of any.
        {"trigger_vector",
         {PGN_TRIGGER_VECTOR("trigger_vector"),
          "INSERT INTO writes_pgn.trigger_vector (n, y) VALUES (1, 'a')"},
         "SELECT n, y, z FROM writes_pgn.trigger_vector",
         L"",
         false,
         {{.eVerbe = LIT, .pszTexte = "1|a|'a':1|07045678"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"y", "b"}},
           .vOtees = {"1|a|'a':1"},
           .vAjoutees = {"1|b|'b':1"},
           .pszRecord = "1|b|'b':1|07045678"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"y", "c"}},
           .vOtees = {"1|b|'b':1"},
           .vAjoutees = {"1|c|'c':1"},
           .pszRecord = "1|c|'c':1|07045678"},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"n", "2"}, {"y", "x"}},
           .vAjoutees = {"2|x|'x':1"},
           .pszRecord = "2|x|'x':1|NULL"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"y", "w"}},
           .vOtees = {"2|x|'x':1"},
           .vAjoutees = {"2|w|'w':1"},
           .pszRecord = "2|w|'w':1|NULL"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = SUPPRIME, .vOtees = {"2|w|'w':1"}}}},
        // The same in a transaction whose TRUNCATE made the table's file, where after the program's SQL the
        // record's values name its row: the modify of a record modified, or added, and its delete write it.
        {"trigger_vector_truncated",
         {PGN_TRIGGER_VECTOR("trigger_vector_truncated"),
          "INSERT INTO writes_pgn.trigger_vector_truncated (n, y) VALUES (1, 'a')"},
         "SELECT n, y, z FROM writes_pgn.trigger_vector_truncated",
         L"",
         false,
         {{.eVerbe = DEBUT},
          {.eVerbe = PROGRAMME,
           .pszTexte = "TRUNCATE writes_pgn.trigger_vector_truncated",
           .vOtees = {"1|a|'a':1"}},
          {.eVerbe = PROGRAMME,
           .pszTexte = "INSERT INTO writes_pgn.trigger_vector_truncated (n, y) VALUES (1, 'a')",
           .vAjoutees = {"1|a|'a':1"}},
          {.eVerbe = LIT, .pszTexte = "1|a|'a':1|07045678"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"y", "b"}},
           .vOtees = {"1|a|'a':1"},
           .vAjoutees = {"1|b|'b':1"},
           .pszRecord = "1|b|'b':1|07045678"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"y", "c"}},
           .vOtees = {"1|b|'b':1"},
           .vAjoutees = {"1|c|'c':1"},
           .pszRecord = "1|c|'c':1|07045678"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = SUPPRIME, .vOtees = {"1|c|'c':1"}},
          {.eVerbe = AJOUTE,
           .vValeurs = {{"n", "2"}, {"y", "x"}},
           .vAjoutees = {"2|x|'x':1"},
           .pszRecord = "2|x|'x':1|NULL"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = MODIFIE,
           .vValeurs = {{"y", "w"}},
           .vOtees = {"2|x|'x':1"},
           .vAjoutees = {"2|w|'w':1"},
           .pszRecord = "2|w|'w':1|NULL"},
          {.eVerbe = VALIDE}},
         0,
         {},
         false,
         true,
         true},
        // The server writes a value the record's item cannot hold; the record names the row written.
        stHorsPortee("far_trigger_keyless", HP_DECLENCHEUR, false),
        stHorsPortee("far_trigger_keyed", HP_DECLENCHEUR, true),
        stHorsPortee("far_generated_keyless", HP_GENEREE, false),
        stHorsPortee("far_generated_keyed", HP_GENEREE, true),
        // A modify the server skips after a delete and an add of the record.
        stSautee("skipped_after_add_keyless", false),
        stSautee("skipped_after_add_keyed", true),
        stSautee("gone_read_again_keyless", false, true),
        stSautee("gone_read_again_keyed", true, true),
#define PGN_CATALOGUE(table, instruction, verrou)                                        \
    {table,                                                                              \
     {PGN_TABLE_AB(table, "(1, 't'), (1, 't'), (2, 'u')"),                               \
      "CREATE FUNCTION writes_pgn." table "_noop() RETURNS trigger LANGUAGE plpgsql AS " \
      "$$BEGIN RETURN NULL; END$$"},                                                     \
     "SELECT a, b FROM writes_pgn." table,                                               \
     L"",                                                                                \
     false,                                                                              \
     vCatalogueSansFichier(table, instruction, verrou),                                  \
     0,                                                                                  \
     {},                                                                                 \
     false,                                                                              \
     true,                                                                               \
     true}
        PGN_CATALOGUE("granted_lock", "GRANT SELECT ON writes_pgn.granted_lock TO writes_pgn_role", true),
        PGN_CATALOGUE("granted_level", "GRANT SELECT ON writes_pgn.granted_level TO writes_pgn_role", false),
        PGN_CATALOGUE("triggered_lock",
                      "CREATE TRIGGER triggered_lock_noop AFTER DELETE ON writes_pgn.triggered_lock FOR EACH "
                      "ROW EXECUTE FUNCTION writes_pgn.triggered_lock_noop()",
                      true),
        PGN_CATALOGUE("triggered_level",
                      "CREATE TRIGGER triggered_level_noop AFTER DELETE ON writes_pgn.triggered_level FOR "
                      "EACH ROW EXECUTE FUNCTION writes_pgn.triggered_level_noop()",
                      false),
        PGN_CATALOGUE("parent_lock",
                      "CREATE TABLE writes_pgn.parent_lock_kid () INHERITS (writes_pgn.parent_lock)", true),
        PGN_CATALOGUE("parent_level",
                      "CREATE TABLE writes_pgn.parent_level_kid () INHERITS (writes_pgn.parent_level)",
                      false),
#undef PGN_CATALOGUE
        // A role the program switches to with SET LOCAL in a transaction of the driver's, which its
        // commit undoes; and one it resets in a level of the driver's that rolls back: the next
        // transaction reads and writes as the role in force then, which may read no other system column.
        {"role_local_undone",
         {PGN_TABLE_AB("role_local_undone", "(1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.role_local_undone",
         L"",
         false,
         {{.eVerbe = PROGRAMME, .pszTexte = "SET ROLE writes_pgn_role"},
          {.eVerbe = DEBUT},
          {.eVerbe = PROGRAMME, .pszTexte = "SET LOCAL ROLE NONE"},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "m"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|m"}},
          {.eVerbe = VALIDE},
          {.eVerbe = DEBUT},
          {.eVerbe = LIT, .pszTexte = "2|u"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "v"}}, .vOtees = {"2|u"}, .vAjoutees = {"2|v"}},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "3"}, {"b", "w"}}, .vAjoutees = {"3|w"}},
          {.eVerbe = VALIDE},
          {.eVerbe = PROGRAMME, .pszTexte = "RESET ROLE"}},
         0,
         {"REVOKE ALL ON writes_pgn.role_local_undone FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE ON "
          "writes_pgn.role_local_undone TO writes_pgn_role"},
         false,
         true,
         true},
        {"role_reset_rolled_back",
         {PGN_TABLE_AB("role_reset_rolled_back", "(1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.role_reset_rolled_back",
         L"",
         false,
         {{.eVerbe = PROGRAMME, .pszTexte = "SET ROLE writes_pgn_role"},
          {.eVerbe = DEBUT},
          {.eVerbe = DEBUT},
          {.eVerbe = PROGRAMME, .pszTexte = "RESET ROLE"},
          {.eVerbe = LIT, .pszTexte = "1|t"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "m"}}, .vOtees = {"1|t"}, .vAjoutees = {"1|m"}},
          {.eVerbe = ANNULE, .vOtees = {"1|m"}, .vAjoutees = {"1|t"}},
          {.eVerbe = LIT, .pszTexte = "2|u"},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "v"}}, .vOtees = {"2|u"}, .vAjoutees = {"2|v"}},
          {.eVerbe = VALIDE},
          {.eVerbe = PROGRAMME, .pszTexte = "RESET ROLE"}},
         0,
         {"REVOKE ALL ON writes_pgn.role_reset_rolled_back FROM writes_pgn_role",
          "GRANT SELECT (a, b, tableoid, ctid, xmin), UPDATE (b), INSERT (a, b), DELETE ON "
          "writes_pgn.role_reset_rolled_back TO writes_pgn_role"},
         false,
         true,
         true},
        // A role that may not use the table's schema: its read is refused with the server's reason.
        {"role_no_usage",
         {PGN_TABLE_AB("role_no_usage", "(1, 't')")},
         "SELECT a, b FROM writes_pgn.role_no_usage",
         L"",
         false,
         {{.eVerbe = DEBUT},
          {.eVerbe = PROGRAMME, .pszTexte = "SET ROLE writes_pgn_role"},
          {.eVerbe = LIT, .pszTexte = "1|t", .bReponse = 0, .bTransactionPerdue = true, .pszEtat = "42501"},
          {.eVerbe = ANNULE}},
         0,
         {"REVOKE USAGE ON SCHEMA writes_pgn FROM writes_pgn_role"},
         false,
         true,
         true},
        {"combined_id",
         {PGN_TABLE_AB("combined_id", "(5, 'x')")},
         "SELECT a, b FROM writes_pgn.combined_id",
         L"",
         false,
         vIdCombine("combined_id", false),
         0,
         {},
         false,
         true,
         true},
        {"combined_id_read_again",
         {PGN_TABLE_AB("combined_id_read_again", "(5, 'x')")},
         "SELECT a, b FROM writes_pgn.combined_id_read_again",
         L"",
         false,
         vIdCombine("combined_id_read_again", true),
         0,
         {},
         false,
         true,
         true},
        // A row trigger that logs each write of the record and returns NULL, in each kind of
        // transaction: the modify and the delete each run it once.
        stJournal("row_trigger_null_driver", vTriggerNull("row_trigger_null_driver"),
                  vSansEffet(TR_DRIVER, "l|0|UPDATE t", "l|0|DELETE t")),
        stJournal("row_trigger_null_program", vTriggerNull("row_trigger_null_program"),
                  vSansEffet(TR_PROGRAM, "l|0|UPDATE t", "l|0|DELETE t")),
        stJournal("row_trigger_null_level", vTriggerNull("row_trigger_null_level"),
                  vSansEffet(TR_LEVEL, "l|0|UPDATE t", "l|0|DELETE t")),
        // Rules that write the log instead of the modify and the delete: each rule's INSERT runs once.
        stJournal("instead_rules_log",
                  {"CREATE RULE instead_rules_log_ru AS ON UPDATE TO writes_pgn.instead_rules_log DO INSTEAD "
                   "INSERT INTO writes_pgn.instead_rules_log_log(what) VALUES ('rule update ' || old.b)",
                   "CREATE RULE instead_rules_log_rd AS ON DELETE TO writes_pgn.instead_rules_log DO INSTEAD "
                   "INSERT INTO writes_pgn.instead_rules_log_log(what) VALUES ('rule delete ' || old.b)"},
                  vSansEffet(TR_DRIVER, "l|0|rule update t", "l|0|rule delete t")),
        // Statement triggers before and after each write: another session deletes the record's row,
        // whose modify and delete then change nothing; each fires once for each statement.
        stJournal("statement_triggers_deleted", vTriggersInstruction("statement_triggers_deleted"),
                  vEnTransaction(TR_DRIVER, vPuis({{.eVerbe = LIT, .pszTexte = "2|u"},
                                                   {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
                                                   {.eVerbe = AUTRE_SESSION,
                                                    .pszTexte = "DELETE FROM writes_pgn.statement_triggers_"
                                                                "deleted WHERE a = 2",
                                                    .vOtees = {"t|2|u"},
                                                    .vAjoutees = {"l|0|BEFORE DELETE", "l|0|AFTER DELETE"}}},
                                                  vSansLigne()))),
        // The same in a transaction whose TRUNCATE made the table's file: a modify, then the program
        // deletes the record's row, and the modify and the delete after it change nothing.
        stJournal(
            "statement_triggers_truncated", vTriggersInstruction("statement_triggers_truncated"),
            vEnTransaction(
                TR_DRIVER,
                vPuis({{.eVerbe = PROGRAMME,
                        .pszTexte = "TRUNCATE writes_pgn.statement_triggers_truncated",
                        .vOtees = {"t|1|t", "t|1|t", "t|2|u"}},
                       {.eVerbe = PROGRAMME,
                        .pszTexte = "INSERT INTO writes_pgn.statement_triggers_truncated VALUES (1, 't'), "
                                    "(1, 't'), (2, 'u')",
                        .vAjoutees = {"t|1|t", "t|1|t", "t|2|u"}},
                       {.eVerbe = LIT, .pszTexte = "1|t"},
                       {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
                       {.eVerbe = MODIFIE,
                        .vValeurs = {{"b", "z"}},
                        .vOtees = {"t|1|t"},
                        .vAjoutees = {"t|1|z", "l|0|BEFORE UPDATE", "l|0|AFTER UPDATE"}},
                       {.eVerbe = PROGRAMME,
                        .pszTexte = "DELETE FROM writes_pgn.statement_triggers_truncated WHERE b = 'z'",
                        .vOtees = {"t|1|z"},
                        .vAjoutees = {"l|0|BEFORE DELETE", "l|0|AFTER DELETE"}}},
                      vSansLigne()))),
        // Locks rolled back in a transaction that made the table's file, in each kind of transaction.
        stVerrouAnnule("lock_rolled_back_driver", TR_DRIVER),
        stVerrouAnnule("lock_rolled_back_program", TR_PROGRAM),
        stVerrouAnnule("lock_rolled_back_level", TR_LEVEL),
        // The program's SQL after the record's first modify changes the table, or changes its catalogue
        // row and then takes it whole, without making its file: a level rolled back after it (the
        // driver's, the program's savepoint) leaves the first modify's row, which the modifies after it
        // and the delete write, as in a transaction that did nothing of the kind.
        stSansFichier("no_file_owner_level", "ALTER TABLE {t} OWNER TO writes_pgn_role", false, false),
        stSansFichier("no_file_owner_savepoint", "ALTER TABLE {t} OWNER TO writes_pgn_role", false, true),
        stSansFichier("no_file_security_level", "ALTER TABLE {t} ENABLE ROW LEVEL SECURITY", false, false),
        stSansFichier("no_file_security_savepoint", "ALTER TABLE {t} ENABLE ROW LEVEL SECURITY", false, true),
        stSansFichier("no_file_replica_level", "ALTER TABLE {t} REPLICA IDENTITY FULL", false, false),
        stSansFichier("no_file_replica_savepoint", "ALTER TABLE {t} REPLICA IDENTITY FULL", false, true),
        stSansFichier("no_file_grant_level", "GRANT SELECT ON {t} TO writes_pgn_role", true, false),
        stSansFichier("no_file_grant_savepoint", "GRANT SELECT ON {t} TO writes_pgn_role", true, true),
        stSansFichier("no_file_trigger_level",
                      "CREATE TRIGGER {n}_noop AFTER DELETE ON {t} FOR EACH ROW EXECUTE FUNCTION {t}_noop()",
                      true, false),
        stSansFichier("no_file_trigger_savepoint",
                      "CREATE TRIGGER {n}_noop AFTER DELETE ON {t} FOR EACH ROW EXECUTE FUNCTION {t}_noop()",
                      true, true),
        stSansFichier("no_file_child_level", "CREATE TABLE {t}_kid () INHERITS ({t})", true, false),
        stSansFichier("no_file_child_savepoint", "CREATE TABLE {t}_kid () INHERITS ({t})", true, true),
        stSansFichier("no_file_fillfactor_level", "ALTER TABLE {t} SET (fillfactor = 50)", true, false),
        stSansFichier("no_file_fillfactor_savepoint", "ALTER TABLE {t} SET (fillfactor = 50)", true, true),
        // The same for a record the transaction added, and read no row of the table before: the add gave
        // back that the file was older than the transaction.
        {"no_file_owner_added",
         {PGN_TABLE_AB("no_file_owner_added", "(1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.no_file_owner_added",
         L"",
         false,
         {{.eVerbe = DEBUT},
          {.eVerbe = AJOUTE, .vValeurs = {{"a", "9"}, {"b", "x"}}, .vAjoutees = {"9|x"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "m1"}}, .vOtees = {"9|x"}, .vAjoutees = {"9|m1"}},
          {.eVerbe = PROGRAMME,
           .pszTexte = "ALTER TABLE writes_pgn.no_file_owner_added OWNER TO writes_pgn_role"},
          {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
          {.eVerbe = DEBUT},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "m2"}}, .vOtees = {"9|m1"}, .vAjoutees = {"9|m2"}},
          {.eVerbe = ANNULE, .vOtees = {"9|m2"}, .vAjoutees = {"9|m1"}},
          {.eVerbe = MODIFIE, .vValeurs = {{"b", "m3"}}, .vOtees = {"9|m1"}, .vAjoutees = {"9|m3"}},
          {.eVerbe = VALIDE},
          {.eVerbe = SUPPRIME, .vOtees = {"9|m3"}}},
         0,
         {},
         false,
         true,
         true},
        // A memo differs at the place of the row read, short and long (compared by its digest, its
        // characters outside ASCII included).
        {"memo_at_place",
         {"CREATE TABLE writes_pgn.memo_at_place (a int, b varchar(10), m text)",
          "INSERT INTO writes_pgn.memo_at_place VALUES (5, 'x', 'y')"},
         "SELECT a, b, m FROM writes_pgn.memo_at_place",
         L"",
         false,
         vMemoALaPlace("memo_at_place", "mine", "OTHER"),
         0,
         {},
         false,
         true,
         true},
        {"long_bytea_at_place",
         {"CREATE TABLE writes_pgn.long_bytea_at_place (a int, b varchar(10), m bytea)",
          "INSERT INTO writes_pgn.long_bytea_at_place VALUES (5, 'x', 'y')"},
         "SELECT a, b, m FROM writes_pgn.long_bytea_at_place",
         L"",
         false,
         vMemoALaPlace("long_bytea_at_place", std::string(100, 'm') + "a", std::string(100, 'm') + "b", true),
         0,
         {},
         false,
         true,
         true},
        {"long_memo_at_place",
         {"CREATE TABLE writes_pgn.long_memo_at_place (a int, b varchar(10), m text)",
          "INSERT INTO writes_pgn.long_memo_at_place VALUES (5, 'x', 'y')"},
         "SELECT a, b, m FROM writes_pgn.long_memo_at_place",
         L"",
         false,
         vMemoALaPlace("long_memo_at_place", std::string(200, 'm') + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 a",
                       std::string(200, 'm') + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 b"),
         0,
         {},
         false,
         true,
         true},
        // Values the record holds less exactly than the server (microseconds), and values of types
        // without an ordering, in a transaction whose TRUNCATE made the table's file: the row read is
        // written after the program's SQL, and its twin is left.
        {"inexact_truncated",
         {"CREATE TABLE writes_pgn.inexact_truncated (n int, ts timestamp, tm time, iv interval, f float8, "
          "bx box, j json, p point, m text)"},
         "SELECT n, ts, tm, iv, f, bx, j, p, m FROM writes_pgn.inexact_truncated",
         L"",
         false,
         vEnTransaction(
             TR_DRIVER,
             {{.eVerbe = PROGRAMME, .pszTexte = "TRUNCATE writes_pgn.inexact_truncated"},
              {.eVerbe = PROGRAMME,
               .pszTexte = "INSERT INTO writes_pgn.inexact_truncated SELECT 1, '2024-01-02 03:04:05.123456', "
                           "'03:04:05.123456', '1 day 02:03:04.123456', 0.1::float8 + 0.2, '(1,1),(0,0)', "
                           "'{\"a\": [1, 2]}', '(1.5,2)', 'memo' FROM generate_series(1, 2)",
               .vAjoutees = {PGN_INEXACT_ROW, PGN_INEXACT_ROW}},
              {.eVerbe = LIT, .pszTexte = PGN_INEXACT_RECORD},
              {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
              {.eVerbe = MODIFIE,
               .vValeurs = {{"n", "5"}},
               .vOtees = {PGN_INEXACT_ROW},
               .vAjoutees = {"5" PGN_INEXACT_REST}},
              {.eVerbe = PROGRAMME, .pszTexte = "SELECT 1"},
              {.eVerbe = SUPPRIME, .vOtees = {"5" PGN_INEXACT_REST}}}),
         0,
         {},
         false,
         true,
         true},
        {"program_sql_mixed",
         {PGN_TABLE_AB("program_sql_mixed", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.program_sql_mixed",
         L"",
         false,
         vSQLMelange("program_sql_mixed", false),
         0,
         {},
         false,
         true,
         true},
        {"program_sql_mixed_truncated",
         {PGN_TABLE_AB("program_sql_mixed_truncated", "(1, 't'), (1, 't'), (2, 'u')")},
         "SELECT a, b FROM writes_pgn.program_sql_mixed_truncated",
         L"",
         false,
         vSQLMelange("program_sql_mixed_truncated", true),
         0,
         {},
         false,
         true,
         true},
    };
    return s_v;
}

#undef PGN_MIN
#undef PGN_MAX
#undef PGN_POINT
#undef PGN_LSEG
#undef PGN_BOX
#undef PGN_GEO
#undef PGN_INEXACT
#undef PGN_SETTINGS_ROW
#undef PGN_INEXACT_REST
#undef PGN_INEXACT_ROW
#undef PGN_INEXACT_RECORD
#undef PGN_TRIGGER
#undef PGN_TRIGGER_VECTOR
#undef PGN_TRUNCATED_STEPS
#undef PGN_TABLE_AB

enum eMODE { AUTOCOMMIT, VALIDEE, ANNULEE };

// A multiset of rows, each "a|b|c" as sWitness writes its values; a difference of two counts the
// rows gained (above zero) and lost (below).
using MLignes = std::map<std::wstring, int>;

std::wstring sLignes(const MLignes& m) {
    std::wstring s;
    for (const auto& [sLigne, n] : m) {
        if (n == 0) continue;
        s += (n > 0 ? L"+" : L"-") + (n > 1 || n < -1 ? std::to_wstring(n > 0 ? n : -n) + L"x " : L"") +
             sLigne + L"; ";
    }
    return s.empty() ? L"(none)" : s;
}

MLignes mDifference(const MLignes& mAvant, const MLignes& mApres) {
    MLignes m = mApres;
    for (const auto& [sLigne, n] : mAvant) m[sLigne] -= n;
    return m;
}

void Ajoute(MLignes& m, const STPas& st) {
    for (const char* psz : st.vOtees) --m[sWide(psz)];
    for (const char* psz : st.vAjoutees) ++m[sWide(psz)];
}

// The fields of a row value as the server writes it ("(1,\"a b\",)"), each as sWitness writes a
// value: a field left empty is NULL, a quoted one is unquoted (doubled quotes and backslashes made
// single).
std::vector<std::wstring> vChamps(const std::wstring& s) {
    std::vector<std::wstring> v;
    if (s.size() < 2 || s.front() != L'(' || s.back() != L')') return {L"(not a row: " + s + L")"};
    std::wstring sChamp;
    bool bCite = false;
    bool bDansCitation = false;
    for (size_t i = 1; i + 1 <= s.size() - 1; ++i) {
        const wchar_t c = s[i];
        if (bDansCitation) {
            if ((c == L'"' || c == L'\\') && i + 1 < s.size() - 1 && s[i + 1] == c) {
                sChamp += c;
                ++i;
            } else if (c == L'\\' && i + 1 < s.size() - 1) {
                sChamp += s[++i];
            } else if (c == L'"') {
                bDansCitation = false;
            } else {
                sChamp += c;
            }
        } else if (c == L'"') {
            bCite = bDansCitation = true;
        } else if (c == L',') {
            v.push_back(sChamp.empty() && !bCite ? L"NULL" : sChamp);
            sChamp.clear();
            bCite = false;
        } else {
            sChamp += c;
        }
    }
    v.push_back(sChamp.empty() && !bCite ? L"NULL" : sChamp);
    return v;
}

std::wstring sJoint(const std::vector<std::wstring>& v) {
    std::wstring s;
    for (size_t i = 0; i < v.size(); ++i) s += (i > 0 ? L"|" : L"") + v[i];
    return s;
}

class TableShapeWrites : public pgntest::CDriverRoadTest,
                         public testing::WithParamInterface<std::tuple<size_t, eMODE>> {
protected:
    static void SetUpTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clSession;
        for (const std::string& s :
             {std::string("DROP SCHEMA IF EXISTS writes_pgn CASCADE"),
              std::string("DROP ROLE IF EXISTS ") + kpszRole,
              std::string("CREATE ROLE ") + kpszRole + " LOGIN PASSWORD '" + kpszRolePassword + "'"})
            ASSERT_EQ(clSession.stResult(s).sError, "") << s;
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clSession;
        clSession.stResult("DROP SCHEMA IF EXISTS writes_pgn CASCADE");
        clSession.stResult(std::string("DROP ROLE IF EXISTS ") + kpszRole);
    }

    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_clTemoin.sError(), "");
        const STForme& st = stForme();
        std::vector<std::string> vSQL = {"DROP SCHEMA IF EXISTS writes_pgn CASCADE",
                                         "CREATE SCHEMA writes_pgn"};
        vSQL.insert(vSQL.end(), st.vSetUp.begin(), st.vSetUp.end());
        for (const char* psz :
             {"GRANT USAGE ON SCHEMA writes_pgn TO ", "GRANT ALL ON ALL TABLES IN SCHEMA writes_pgn TO ",
              "GRANT ALL ON ALL SEQUENCES IN SCHEMA writes_pgn TO "})
            vSQL.push_back(psz + std::string(kpszRole));
        vSQL.insert(vSQL.end(), st.vDroits.begin(), st.vDroits.end());
        // A statement marked '!' is one the server refuses, for what its failure leaves behind.
        for (const std::string& s : vSQL) {
            if (s[0] == '!')
                ASSERT_NE(m_clTemoin.stResult(s.substr(1)).sError, "") << s;
            else
                ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
        }
    }
    void TearDown() override {
        if (m_pclHote != nullptr) CloseAfterRollBack(m_pclHote->piHost(), m_piTable, &m_clContexte);
        m_pclHote.reset();
        m_pclRelais.reset();
        pgntest::CDriverRoadTest::TearDown();
    }

    static const STForme& stForme() { return vFormes()[std::get<0>(GetParam())]; }

    // The program's own SQL on the driver's connection of the table; its answer.
    int bSQLProgramme(const std::wstring& sSQL, std::vector<std::wstring>* pvLignes = nullptr) {
        int nConnexion = -1;
        int nInstruction = -1;
        if (!bProgramSQL(m_pclHote->piHost(), sSQL.c_str(), &nConnexion, &nInstruction)) return 0;
        CAny clLigne;
        while (pvLignes != nullptr && m_pclSQL->bFetch(nConnexion, nInstruction, 0, m_piError)) {
            m_pclSQL->bGetRow(&clLigne, nConnexion, nInstruction, L"|", 0, 0, m_piError);
            pvLignes->push_back(pgntest::sTexte(clLigne));
        }
        m_pclSQL->bFreeStmt(nConnexion, nInstruction, 0, m_piError);
        return 1;
    }

    // Whether the server holds a transaction of the driver's connection of the table open, the
    // driver's or the program's own.
    bool bServeurEnTransaction() {
        CNAConnectionDescription* pcl = CNADriver::s_pclDriver->_pclFindConnection(m_pclHote->piHost());
        if (pcl == nullptr) return false;
        const bool b = pcl->eGetServerTransaction() != NA_SERVERTRANSACTION_NONE;
        pcl->nRelease();
        return b;
    }

    // The rows the program itself sees, its transaction's changes included, as the other session
    // writes them.
    MLignes mProgramme() {
        MLignes m;
        std::vector<std::wstring> vLignes;
        const std::wstring sSQL =
            L"SELECT pgn_ligne::text FROM (" + sWide(stForme().pszTemoin) + L") pgn_ligne";
        EXPECT_EQ(bSQLProgramme(sSQL, &vLignes), 1) << sErreur(m_piError);
        for (const std::wstring& s : vLignes) ++m[sJoint(vChamps(s))];
        return m;
    }

    // The rows the other session sees.
    MLignes mTemoin() {
        MLignes m;
        const pgntest::STWitnessResult st = m_clTemoin.stResult(stForme().pszTemoin);
        EXPECT_EQ(st.sError, "");
        for (const auto& v : pgntest::vWitnessRows(st)) ++m[sJoint(v)];
        return m;
    }

    // The program writes these values into the table's record, every other item left without a
    // value unless it keeps the record as it stands; memos go through the table.
    bool bRemplit(const std::vector<STValeur>& vValeurs, bool bGarde) {
        CNAKQRecord* pclRecord = nullptr;
        if (!m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) || pclRecord == nullptr)
            return false;
        std::vector<std::pair<unsigned, CAny>> vMemos;
        size_t nEcrites = 0;
        unsigned nMemo = 0;
        for (int i = 0; i < m_pclFichier->nGetNumItems(); ++i) {
            INAItemDescription* pi = m_pclFichier->piNAGetItem(static_cast<unsigned>(i));
            const STValeur* pstValeur = nullptr;
            for (const STValeur& st : vValeurs)
                if (sWide(st.pszItem) == pi->pszGetName()) pstValeur = &st;
            if (!pi->bIsComposedKey() && (pstValeur != nullptr || !bGarde)) {
                if (pstValeur != nullptr) ++nEcrites;
                const CAny cl = pstValeur != nullptr && pstValeur->pszValeur != nullptr
                                    ? pgntest::clTextA(pstValeur->pszValeur)
                                    : pgntest::clNull(VG_DSTRA);
                if (pi->bMemo())
                    vMemos.emplace_back(nMemo, cl);
                else if (cl.bEstNull())
                    pclRecord->vSetItemValueDefined(pi, 0, 0);
                else
                    pclRecord->vSetItemValue(pi, &cl, 0);
            }
            if (pi->bMemo()) ++nMemo;
            pi->nExternalRelease();
        }
        EXPECT_EQ(nEcrites, vValeurs.size()) << "an item the step writes is not in the record";
        if (!m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError)) return false;
        for (const auto& [n, cl] : vMemos)
            if (!m_piTable->bSetBLOB(&m_clContexte, n, &cl, m_piError)) return false;
        return true;
    }

    // A browse from the first record to the one holding these values, which becomes the current
    // record; false when the browse meets no such record.
    bool bLit(const char* pszRecord, bool bAttendu = true) {
        const std::wstring sCherche = sWide(pszRecord);
        std::wstring sVus;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        const wchar_t* pszParcours = stForme().pszParcours;
        for (eNA_PARSEDIRECTION e = PREMIER; sVus.size() < 10000; e = SUIVANT) {
            if (m_piTable->bQLitxxx(&m_clContexte, pszParcours, e, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError) !=
                1) {
                if (bAttendu) ADD_FAILURE() << "browse: " << sErreur(m_piError);
                return false;
            }
            int bDehors = 1;
            EXPECT_EQ(m_piTable->bQEnDehors(&m_clContexte, pszParcours, &bDehors, m_piError), 1)
                << sErreur(m_piError);
            if (bDehors) break;
            const std::wstring s =
                sJoint(pgntest::vRecord(m_piTable, &m_clContexte, m_pclFichier, m_piError));
            if (s == sCherche) return true;
            sVus += s + L"; ";
        }
        ADD_FAILURE() << "no record " << pszRecord << " among those read: " << sVus;
        return false;
    }

    // The verb of a step through the table, its answer.
    int bVerbe(const STPas& st) {
        switch (st.eVerbe) {
            case LIT:
                return bLit(st.pszTexte, st.bReponse != 0) ? 1 : 0;
            case AJOUTE:
                if (!bRemplit(st.vValeurs, st.bDuRecord)) return -1;
                return m_piTable->bQAjoute(&m_clContexte, st.nFlags, SANS_BLOCAGE, m_piError);
            case MODIFIE:
                if (!bRemplit(st.vValeurs, true)) return -1;
                return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError);
            case SUPPRIME:
                return m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError);
            case AUTRE_SESSION: {
                const pgntest::STWitnessResult stAutre = m_clTemoin.stResult(st.pszTexte);
                EXPECT_EQ(stAutre.sError, "") << st.pszTexte;
                return stAutre.sError.empty() ? 1 : 0;
            }
            case PROGRAMME: {
                const int b = bSQLProgramme(sWide(st.pszTexte));
                EXPECT_EQ(b, 1) << sErreur(m_piError) << L" in " << st.pszTexte;
                return b;
            }
            case DEBUT:
                return m_piDriver->bTransactionBegin(m_pclHote->piHost(), L"", m_piError);
            case VALIDE:
                return m_piDriver->bTransactionCommit(m_pclHote->piHost(), L"", m_piError);
            case ANNULE:
                return m_piDriver->bTransactionRollBack(m_pclHote->piHost(), L"", m_piError);
            case RELIT: {
                eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
                return m_piTable->bQLit(&m_clContexte, 0, SANS_BLOCAGE, &eObtenu, m_piError);
            }
        }
        return -1;
    }

    // The error of a verb that failed: every failure carries one, the step's id, type and item.
    void ControleErreur(const STPas& st) {
        ASSERT_NE(m_piError, nullptr) << "a failure without its error";
        EXPECT_NE(m_piError->dwGetErrorId(), 0u) << "a failure without its error: " << sErreur(m_piError);
        if (st.nErreur != 0) {
            EXPECT_EQ(m_piError->dwGetErrorId(), st.nErreur) << sErreur(m_piError);
        }
        if (st.nType != -1) {
            EXPECT_EQ(m_piError->eGetErrorType(), st.nType) << sErreur(m_piError);
        }
        if (st.pszItem != nullptr) {
            const wchar_t* psz = m_piError->pszGetItemName();
            EXPECT_EQ(psz != nullptr ? std::wstring(psz) : L"(none)", sWide(st.pszItem))
                << sErreur(m_piError);
        }
        if (st.pszEtat != nullptr) {
            const std::wstring sTexte = sErreur(m_piError);
            EXPECT_NE(sTexte.find(L"<" + sWide(st.pszEtat) + L">"), std::wstring::npos) << sTexte;
        }
    }

    // The relay the driver's connection goes through, ended after the connection.
    std::unique_ptr<pgntest::CRelay> m_pclRelais;
    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    pgntest::CWitnessSession m_clTemoin;
};

// Each step of the shape in the mode, checked as it ends: its answer and error, the INSERTs it
// sent, the record it leaves, and the rows the other session sees; then the transaction's end.
TEST_P(TableShapeWrites, EachVerbChangesItsOwnRowOnly) {
    const STForme& stF = stForme();
    const eMODE eMode = std::get<1>(GetParam());
    m_pclRelais =
        std::make_unique<pgntest::CRelay>(std::getenv("PGHOST"), std::atoi(std::getenv("PGPORT")), false);
    pgntest::CRelay& clRelais = *m_pclRelais;
    ASSERT_NE(clRelais.nPort(), 0);
    m_pclHote = std::make_unique<pgntest::CTestConnection>(
        pgntest::STTestLogin{.sExtended = L"SSL Mode=disable;gssencmode=disable",
                             .pszPassword = stF.bRole ? kpszRolePasswordW : nullptr,
                             .nPort = clRelais.nPort(),
                             .pszUser = stF.bRole ? kpszRoleW : nullptr});
    INAConnectionDescription* piHote = m_pclHote->piHost();
    ASSERT_EQ(m_piDriver->bOpenConnection(piHote, m_piError), 1) << sErreur(m_piError);
    const std::wstring sTable = L"writes_pgn." + sWide(stF.pszTable);
    ASSERT_NO_FATAL_FAILURE(OpenLaidOut(piHote, sTable, &m_clContexte, &m_piTable));

    MLignes mVues = mTemoin();
    // The changes of the transaction, seen by the other session at the commit only.
    MLignes mEnCours;
    // The changes the other session has to see next time it looks.
    MLignes mAttendu;
    bool bPerdue = false;
    for (size_t nPas = 0; nPas < stF.vPas.size(); ++nPas) {
        const STPas& st = stF.vPas[nPas];
        static const char* const aszVerbes[] = {"read",
                                                "add",
                                                "modify",
                                                "delete",
                                                "other session",
                                                "program's SQL",
                                                "driver's begin",
                                                "driver's commit",
                                                "driver's rollback",
                                                "read again"};
        SCOPED_TRACE(testing::Message() << "step " << nPas << ", " << aszVerbes[st.eVerbe]);
        if (eMode != AUTOCOMMIT && nPas == stF.nDebut) {
            ASSERT_EQ(m_piDriver->bTransactionBegin(piHote, L"", m_piError), 1) << sErreur(m_piError);
        }
        const bool bEnTransaction = eMode != AUTOCOMMIT && nPas >= stF.nDebut;
        if (m_piError != nullptr) m_piError->Release();
        m_piError = nullptr;
        const int64_t nInserts = clRelais.nInserts();
        const int64_t nAllers = clRelais.nRoundTrips();
        // The server's transaction the verb runs in, the driver's or the program's own.
        const bool bServeurAvant = bServeurEnTransaction();
        const int bReponse = bVerbe(st);
        const int64_t nInsertsPas = clRelais.nInserts() - nInserts;
        if (st.nAllers >= 0) {
            EXPECT_EQ(clRelais.nRoundTrips() - nAllers, st.nAllers) << "round trips";
        }
        // The steps after a record that could not be read would write another one.
        if (st.eVerbe == LIT && !bReponse && st.bReponse) break;
        const int bAttendu =
            !bServeurAvant && st.bReponseHorsTransaction >= 0 ? st.bReponseHorsTransaction : st.bReponse;
        const bool bAutreReponse = st.eVerbe != AUTRE_SESSION && bReponse != bAttendu;
        if (st.eVerbe != AUTRE_SESSION && st.eVerbe != PROGRAMME) {
            EXPECT_EQ(bReponse, bAttendu) << sErreur(m_piError);
            if (bReponse == 0) ControleErreur(st);
            const int nDefaut = st.eVerbe == AJOUTE ? 1 : 0;
            EXPECT_GE(nInsertsPas, st.nInsertsMin >= 0 ? st.nInsertsMin : nDefaut) << "INSERTs sent";
            EXPECT_LE(nInsertsPas, st.nInsertsMax >= 0 ? st.nInsertsMax : nDefaut) << "INSERTs sent";
        }
        if (st.pszRecord != nullptr && !bAutreReponse) {
            EXPECT_EQ(sJoint(pgntest::vRecord(m_piTable, &m_clContexte, m_pclFichier, m_piError)),
                      sWide(st.pszRecord));
        }
        if (!bEnTransaction || st.eVerbe == AUTRE_SESSION)
            Ajoute(mAttendu, st);
        else
            Ajoute(mEnCours, st);
        bPerdue = bPerdue || st.bTransactionPerdue;
        // A table the transaction locks whole is looked at once the transaction has ended.
        if (stF.bVerrouTotal && bServeurEnTransaction()) continue;
        const MLignes mApres = mTemoin();
        EXPECT_EQ(sLignes(mDifference(mVues, mApres)), sLignes(mAttendu)) << "rows the other session sees";
        mVues = mApres;
        mAttendu.clear();
        // Inside the transaction the program sees the rows the others see and its own changes: what a
        // rollback hides at the end shows here.
        if (bEnTransaction && !bPerdue && !stF.bVuePartielle) {
            MLignes mVuesProgramme = mApres;
            for (const auto& [sLigne, n] : mEnCours) mVuesProgramme[sLigne] += n;
            EXPECT_EQ(sLignes(mProgramme()), sLignes(mVuesProgramme)) << "rows the program sees";
        }
        // The steps after a verb that answered otherwise would write another record than theirs.
        if (bAutreReponse) break;
    }
    if (eMode == AUTOCOMMIT) {
        // The other session would wait for the locks of a transaction left running.
        ASSERT_FALSE(bServeurEnTransaction()) << "the shape leaves its transaction running";
        EXPECT_EQ(sLignes(mDifference(mVues, mTemoin())), sLignes(mAttendu)) << "rows the other session sees";
        return;
    }

    if (m_piError != nullptr) m_piError->Release();
    m_piError = nullptr;
    if (eMode == VALIDEE) {
        // A transaction a failed statement spoilt cannot commit, and says so.
        const int bValide = m_piDriver->bTransactionCommit(piHote, L"", m_piError);
        EXPECT_EQ(bValide, bPerdue ? 0 : 1) << sErreur(m_piError);
        if (bPerdue) {
            ASSERT_NE(m_piError, nullptr);
            EXPECT_EQ(m_piError->dwGetErrorId(), 61u) << sErreur(m_piError);
        } else {
            for (const auto& [sLigne, n] : mEnCours) mAttendu[sLigne] += n;
        }
    } else {
        EXPECT_EQ(m_piDriver->bTransactionRollBack(piHote, L"", m_piError), 1) << sErreur(m_piError);
    }
    EXPECT_FALSE(pgntest::bDriverInTransaction(m_pclHote->piHost()));
    EXPECT_EQ(sLignes(mDifference(mVues, mTemoin())), sLignes(mAttendu)) << "rows the other session sees";
}

std::string sNomDuCas(const testing::TestParamInfo<std::tuple<size_t, eMODE>>& stInfo) {
    static const char* const aszModes[] = {"autocommit", "committed", "rolled_back"};
    return std::string(vFormes()[std::get<0>(stInfo.param)].pszTable) + "_" +
           aszModes[std::get<1>(stInfo.param)];
}

// Each shape in each mode; a shape whose transaction is the program's own, without the driver's.
std::vector<std::tuple<size_t, eMODE>> vCas() {
    std::vector<std::tuple<size_t, eMODE>> v;
    for (size_t n = 0; n < vFormes().size(); ++n)
        for (const eMODE e : {AUTOCOMMIT, VALIDEE, ANNULEE})
            if (e == AUTOCOMMIT || !vFormes()[n].bTransactionDuProgramme) v.emplace_back(n, e);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Shapes, TableShapeWrites, testing::ValuesIn(vCas()), sNomDuCas);

// Keys of one-byte characters, of objects' numbers and of durations, browsed in windows of two rows
// and of the default size and sought one by one: the records come in the server's order (bytes and
// numbers unsigned), each window goes on from the key the last one ended on, and an exact seek on the
// value a record holds finds that record.
struct STCles {
    const char* pszTable;
    const char* pszCreation;
    const char* pszLignes;
    // The records in the server's order of the key, as the runtime reads them ("key|v").
    std::vector<const char*> vOrdre;
};

const std::vector<STCles>& vCles() {
    static const std::vector<STCles> s_v = {
        {"char_keys",
         "CREATE TABLE values_pgn.char_keys (c \"char\" PRIMARY KEY, v int)",
         "INSERT INTO values_pgn.char_keys VALUES ('', 1), (1::\"char\", 2), ('5', 3), ('a', 4), "
         "(127::\"char\", 5), (E'\\\\200', 6), (E'\\\\351', 7), (E'\\\\377', 8)",
         {"0|1", "1|2", "53|3", "97|4", "127|5", "-128|6", "-23|7", "-1|8"}},
        {"regclass_keys",
         "CREATE TABLE values_pgn.regclass_keys (r regclass PRIMARY KEY, v int)",
         "INSERT INTO values_pgn.regclass_keys VALUES ('pg_class', 2), ('pg_type', 1), ('2147483647', 3), "
         "('2147483648', 4), ('3000000000', 5), ('4294967295', 6)",
         {"1247|1", "1259|2", "2147483647|3", "-2147483648|4", "-1294967296|5", "-1|6"}},
        {"interval_keys",
         "CREATE TABLE values_pgn.interval_keys (iv interval PRIMARY KEY, v int)",
         "INSERT INTO values_pgn.interval_keys VALUES ('00:00:00', 1), ('00:00:00.001', 2), ('1 day', 3), "
         "('1 mon', 4), ('140 days', 5), ('2 years 3 mons 200 days 10:11:12.5', 6)",
         {"|1", "00000000000000001|2", "00000001000000000|3", "00000100000000000|4", "00000040000000000|5",
          "00020300101112500|6"}},
    };
    return s_v;
}

class ServerValueKeys : public pgntest::CDriverRoadTest,
                        public testing::WithParamInterface<std::tuple<size_t, int>> {
protected:
    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const STCles& st = stCles();
        for (const char* psz : {"DROP SCHEMA IF EXISTS values_pgn CASCADE", "CREATE SCHEMA values_pgn",
                                st.pszCreation, st.pszLignes})
            ASSERT_EQ(m_clTemoin.stResult(psz).sError, "") << psz;
        const int nFenetre = std::get<1>(GetParam());
        m_pclHote = std::make_unique<pgntest::CTestConnection>(
            nFenetre > 0 ? L"ZT Cache Size=" + std::to_wstring(nFenetre) + L";" : L"");
        ASSERT_EQ(m_piDriver->bOpenConnection(m_pclHote->piHost(), m_piError), 1) << sErreur(m_piError);
        ASSERT_NO_FATAL_FAILURE(
            OpenLaidOut(m_pclHote->piHost(), L"values_pgn." + sWide(st.pszTable), &m_clContexte, &m_piTable));
        INAItemDescription* piCle = m_pclFichier->piNAGetItem(0u);
        m_sCle = piCle->pszGetName();
        piCle->nExternalRelease();
    }
    void TearDown() override {
        if (m_pclHote != nullptr) CloseTable(m_pclHote->piHost(), m_piTable, &m_clContexte);
        m_pclHote.reset();
        m_clTemoin.stResult("DROP SCHEMA IF EXISTS values_pgn CASCADE");
        pgntest::CDriverRoadTest::TearDown();
    }
    static const STCles& stCles() { return vCles()[std::get<0>(GetParam())]; }

    std::wstring sRecord() {
        return sJoint(pgntest::vRecord(m_piTable, &m_clContexte, m_pclFichier, m_piError));
    }

    // Every record of a browse on the key from one end.
    std::vector<std::wstring> vParcours(eNA_PARSEDIRECTION eDebut, eNA_PARSEDIRECTION eSuite) {
        std::vector<std::wstring> v;
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        for (eNA_PARSEDIRECTION e = eDebut; v.size() < 100; e = eSuite) {
            if (m_piTable->bQLitxxx(&m_clContexte, m_sCle.c_str(), e, 1, SANS_BLOCAGE, &eObtenu, 0,
                                    m_piError) != 1) {
                ADD_FAILURE() << "browse: " << sErreur(m_piError);
                break;
            }
            int bDehors = 1;
            EXPECT_EQ(m_piTable->bQEnDehors(&m_clContexte, m_sCle.c_str(), &bDehors, m_piError), 1)
                << sErreur(m_piError);
            if (bDehors) break;
            v.push_back(sRecord());
        }
        return v;
    }

    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    std::wstring m_sCle;
    pgntest::CWitnessSession m_clTemoin;
};

TEST_P(ServerValueKeys, BrowsesAndSeeksFindEveryRowInTheServersOrder) {
    std::vector<std::wstring> vAttendus;
    for (const char* psz : stCles().vOrdre) vAttendus.push_back(sWide(psz));
    EXPECT_EQ(vParcours(PREMIER, SUIVANT), vAttendus);
    const std::vector<std::wstring> vArriere(vAttendus.rbegin(), vAttendus.rend());
    EXPECT_EQ(vParcours(DERNIER, PRECEDENT), vArriere);

    // The key of each record as it reads it, sought exactly from another record.
    std::vector<CAny> vCles;
    eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
    ASSERT_EQ(
        m_piTable->bQLitxxx(&m_clContexte, m_sCle.c_str(), PREMIER, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError),
        1)
        << sErreur(m_piError);
    for (size_t i = 0; i < vAttendus.size(); ++i) {
        CNAKQRecord* pclRecord = nullptr;
        ASSERT_TRUE(m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) && pclRecord != nullptr);
        INAItemDescription* piCle = m_pclFichier->piNAGetItem(0u);
        CAny cl;
        pclRecord->vGetItemValue(&cl, piCle, 0);
        piCle->nExternalRelease();
        m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError);
        vCles.push_back(cl);
        ASSERT_EQ(m_piTable->bQLitxxx(&m_clContexte, m_sCle.c_str(), SUIVANT, 1, SANS_BLOCAGE, &eObtenu, 0,
                                      m_piError),
                  1)
            << sErreur(m_piError);
    }
    for (size_t i = vCles.size(); i-- > 0;) {
        SCOPED_TRACE(testing::Message() << "seek " << sWide(stCles().vOrdre[i]));
        ASSERT_EQ(m_piTable->bQRecherche(&m_clContexte, m_sCle.c_str(), &vCles[i], 0, 1, SANS_BLOCAGE,
                                         &eObtenu, 1, 0, m_piError),
                  1)
            << sErreur(m_piError);
        int bTrouve = 0;
        int bDedans = 0;
        EXPECT_EQ(m_piTable->bEvalQTrouve(&m_clContexte, m_sCle.c_str(), &bTrouve, &bDedans, m_piError), 1)
            << sErreur(m_piError);
        EXPECT_TRUE(bTrouve && bDedans);
        EXPECT_EQ(sRecord(), vAttendus[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ServerValueKeys,
                         testing::Combine(testing::Range(size_t{0}, vCles().size()), testing::Values(2, 0)),
                         [](const testing::TestParamInfo<std::tuple<size_t, int>>& stInfo) {
                             return std::string(vCles()[std::get<0>(stInfo.param)].pszTable) + "_window_" +
                                    (std::get<1>(stInfo.param) > 0 ? std::to_string(std::get<1>(stInfo.param))
                                                                   : std::string("default"));
                         });

// The tables below live in a schema of their own, made again for each suite with what their types need:
// a composite type, a domain over it, an enumeration, citext where the server has the extension, and a
// collation that ignores case where the server has ICU; and a role of the test's own, which logs in with
// a password and is no superuser.
constexpr const char* kpszRoleTypes = "types_pgn_role";
constexpr const wchar_t* kpszRoleTypesW = L"types_pgn_role";
constexpr const char* kpszRoleTypesPassword = "types-pgn-pw";
constexpr const wchar_t* kpszRoleTypesPasswordW = L"types-pgn-pw";

// What a type of the tables below needs of the server beyond its own types.
enum eBESOIN { AUCUN, CITEXT, ICU };

// The functions and the view the server grants to everyone, which a program's role may be refused where
// the database takes them back: reading and writing a table must not need them.
const char* const kapszDroitsPublics[] = {
    "SELECT ON pg_catalog.pg_locks",
    "EXECUTE ON FUNCTION pg_catalog.pg_lock_status()",
    "EXECUTE ON FUNCTION pg_catalog.txid_status(bigint)",
    "EXECUTE ON FUNCTION pg_catalog.txid_current_if_assigned()",
    "EXECUTE ON FUNCTION pg_catalog.txid_current_snapshot()",
    "EXECUTE ON FUNCTION pg_catalog.txid_snapshot_xmax(pg_catalog.txid_snapshot)",
    "EXECUTE ON FUNCTION pg_catalog.pg_backend_pid()",
};

class TransactionsFile : public pgntest::CDriverRoadTest {
protected:
    static void SetUpTestSuite() {
        s_bCitext = false;
        s_bICU = false;
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clSession;
        for (const std::string& s :
             {std::string("DROP SCHEMA IF EXISTS types_pgn CASCADE"),
              std::string("DROP ROLE IF EXISTS ") + kpszRoleTypes,
              std::string("CREATE ROLE ") + kpszRoleTypes + " LOGIN PASSWORD '" + kpszRoleTypesPassword + "'",
              std::string("CREATE SCHEMA types_pgn"),
              std::string("GRANT USAGE ON SCHEMA types_pgn TO ") + kpszRoleTypes,
              std::string("CREATE TYPE types_pgn.pair AS (i int, s text)"),
              std::string("CREATE DOMAIN types_pgn.pair_domain AS types_pgn.pair CHECK ((VALUE).i > 0)"),
              std::string("CREATE TYPE types_pgn.amount AS (v numeric, unit text)"),
              std::string("CREATE TYPE types_pgn.mood AS ENUM ('sad', 'happy')")})
            ASSERT_EQ(clSession.stResult(s).sError, "") << s;
        // The extension goes with the schema; one made elsewhere before leaves its cases skipped.
        s_bCitext =
            clSession.sRows("SELECT count(*) FROM pg_available_extensions WHERE name = 'citext'") == "1;" &&
            clSession.stResult("CREATE EXTENSION citext SCHEMA types_pgn").sError.empty();
        // Level 2 of the ICU root locale: letters that differ by their case alone are equal.
        const char* pszCollation =
            "CREATE COLLATION types_pgn.nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = "
            "false)";
        s_bICU = clSession.stResult(pszCollation).sError.empty();
    }
    static void TearDownTestSuite() {
        if (!pgntest::bHasServer()) return;
        pgntest::CWitnessSession clSession;
        clSession.stResult("DROP SCHEMA IF EXISTS types_pgn CASCADE");
        clSession.stResult(std::string("DROP ROLE IF EXISTS ") + kpszRoleTypes);
    }

    void SetUp() override {
        pgntest::CDriverRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_clTemoin.sError(), "");
    }
    void TearDown() override {
        // The rights taken back from everyone are given back whatever the test left, before anything else
        // that could stop the teardown.
        if (m_bDroitsRetires) {
            pgntest::CWitnessSession clSession;
            for (const char* psz : kapszDroitsPublics) {
                const std::string s = std::string("GRANT ") + psz + " TO PUBLIC";
                EXPECT_EQ(clSession.stResult(s).sError, "") << s;
            }
        }
        Ferme();
        pgntest::CDriverRoadTest::TearDown();
    }

    // Skips the test when the server lacks what the type needs. Call through ASSERT_NO_FATAL_FAILURE,
    // then look at IsSkipped().
    static void Besoin(eBESOIN e) {
        if (e == CITEXT && !s_bCitext) GTEST_SKIP() << "the server has no citext extension of the test's own";
        if (e == ICU && !s_bICU) GTEST_SKIP() << "the server has no ICU collations";
    }

    // A table of the schema made by the other session, the test's role given every right on it, then the
    // statements of vSuite (its rows). Call through ASSERT_NO_FATAL_FAILURE.
    void Cree(const std::string& sNom, const std::string& sColonnes,
              const std::vector<std::string>& vSuite = {}) {
        m_sTable = "types_pgn." + sNom;
        std::vector<std::string> vSQL = {"DROP TABLE IF EXISTS " + m_sTable,
                                         "CREATE TABLE " + m_sTable + " (" + sColonnes + ")",
                                         "GRANT ALL ON " + m_sTable + " TO " + kpszRoleTypes};
        vSQL.insert(vSQL.end(), vSuite.begin(), vSuite.end());
        for (const std::string& s : vSQL) ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    }

    // The table of a case (the integer n and the column x of the type), where the server has what the
    // type needs; the test is skipped otherwise. The table is named apart from the schema's types, whose
    // names the cases take. Call through ASSERT_NO_FATAL_FAILURE, then look at IsSkipped().
    void CreeCas(eBESOIN e, const char* pszNom, const char* pszType) {
        ASSERT_NO_FATAL_FAILURE(Besoin(e));
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(Cree(std::string("t_") + pszNom, std::string("n int, x ") + pszType));
    }

    // The driver's connection made by the login, the table laid out by its description and opened. Call
    // through ASSERT_NO_FATAL_FAILURE.
    void Ouvre(const pgntest::STTestLogin& stLogin = {}) {
        m_pclHote = std::make_unique<pgntest::CTestConnection>(stLogin);
        ASSERT_EQ(m_piDriver->bOpenConnection(piHote(), m_piError), 1) << sErreur(m_piError);
        ASSERT_NO_FATAL_FAILURE(OpenLaidOut(piHote(), sWide(m_sTable), &m_clContexte, &m_piTable));
    }
    // The table closed (its transaction rolled back if a failed step left it running), the connection
    // ended, the table dropped.
    void Ferme() {
        if (m_pclHote != nullptr) CloseAfterRollBack(m_pclHote->piHost(), m_piTable, &m_clContexte);
        m_piTable = nullptr;
        m_pclHote.reset();
        m_pclRelais.reset();
        if (m_pclFichier != nullptr) m_pclFichier->nExternalRelease();
        m_pclFichier = nullptr;
        if (!m_sTable.empty() && pgntest::bHasServer())
            m_clTemoin.stResult("DROP TABLE IF EXISTS " + m_sTable);
        m_sTable.clear();
    }

    INAConnectionDescription* piHote() const { return m_pclHote->piHost(); }

    // The error of the verb before dropped, so that a verb's answer is checked against its own error.
    void Efface() {
        if (m_piError != nullptr) m_piError->Release();
        m_piError = nullptr;
    }
    unsigned nErreur() const { return m_piError != nullptr ? m_piError->dwGetErrorId() : 0; }

    // The program's own SQL on the driver's connection of the table; its answer.
    int bProgramme(const std::string& sSQL) {
        Efface();
        return bProgramSQL(piHote(), sWide(sSQL).c_str());
    }
    // The rows the program's own SELECT answers in its transaction, "a|b;" each, or its failure.
    std::wstring sProgramme(const std::string& sSelect) {
        Efface();
        int nConnexion = -1;
        int nInstruction = -1;
        if (!bProgramSQL(piHote(), sWide(sSelect).c_str(), &nConnexion, &nInstruction))
            return L"(failed: " + sErreur(m_piError) + L")";
        std::wstring s;
        CAny clLigne;
        while (m_pclSQL->bFetch(nConnexion, nInstruction, 0, m_piError)) {
            m_pclSQL->bGetRow(&clLigne, nConnexion, nInstruction, L"|", 0, 0, m_piError);
            s += pgntest::sTexte(clLigne) + L";";
        }
        m_pclSQL->bFreeStmt(nConnexion, nInstruction, 0, m_piError);
        return s;
    }

    int bDebut() {
        Efface();
        return m_piDriver->bTransactionBegin(piHote(), L"", m_piError);
    }
    int bValide() {
        Efface();
        return m_piDriver->bTransactionCommit(piHote(), L"", m_piError);
    }
    int bLit(eNA_PARSEDIRECTION e) {
        Efface();
        eNA_LOCKTYPE eObtenu = SANS_BLOCAGE;
        return m_piTable->bQLitxxx(&m_clContexte, L"", e, 1, SANS_BLOCAGE, &eObtenu, 0, m_piError);
    }
    // Writes the value into the record's item of that name, the others left as they are; a memo goes
    // through the table.
    bool bEcrit(const wchar_t* pszItem, const CAny& cl) {
        unsigned nMemo = 0;
        INAItemDescription* piItem = nullptr;
        for (int i = 0; i < m_pclFichier->nGetNumItems() && piItem == nullptr; ++i) {
            INAItemDescription* pi = m_pclFichier->piNAGetItem(static_cast<unsigned>(i));
            if (std::wstring(pi->pszGetName()) == pszItem) {
                piItem = pi;
            } else {
                if (pi->bMemo()) ++nMemo;
                pi->nExternalRelease();
            }
        }
        if (piItem == nullptr) return false;
        const bool bMemo = piItem->bMemo() != 0;
        CNAKQRecord* pclRecord = nullptr;
        bool bOk =
            bMemo || (m_piTable->bGetRecord(&m_clContexte, &pclRecord, m_piError) && pclRecord != nullptr);
        if (bOk && bMemo) {
            bOk = m_piTable->bSetBLOB(&m_clContexte, nMemo, &cl, m_piError) != 0;
        } else if (bOk) {
            pclRecord->vSetItemValue(piItem, &cl, 0);
            bOk = m_piTable->bSetRecord(&m_clContexte, pclRecord, m_piError) != 0;
        }
        piItem->nExternalRelease();
        return bOk;
    }
    bool bEcrit(const wchar_t* pszItem, const char* pszValeur) {
        return bEcrit(pszItem, pgntest::clTextA(pszValeur));
    }
    int bModifie() {
        Efface();
        return m_piTable->bQModifie(&m_clContexte, 0, 0, SANS_BLOCAGE, m_piError);
    }
    int bSupprime() {
        Efface();
        return m_piTable->bQSupprime(&m_clContexte, 0, SANS_BLOCAGE, m_piError);
    }
    int bAjoute() {
        Efface();
        return m_piTable->bQAjoute(&m_clContexte, 0, SANS_BLOCAGE, m_piError);
    }

    // The rows the other session sees, "a|b;" each.
    std::wstring sTemoin(const std::string& sSelect) { return sWide(m_clTemoin.sRows(sSelect)); }

    static inline bool s_bCitext = false;
    static inline bool s_bICU = false;
    std::string m_sTable;
    // The relay the driver's connection goes through, if any, ended after the connection.
    std::unique_ptr<pgntest::CRelay> m_pclRelais;
    std::unique_ptr<pgntest::CTestConnection> m_pclHote;
    tavrin::CContext m_clContexte{1, 1};
    INATable* m_piTable = nullptr;
    pgntest::CWitnessSession m_clTemoin;
    bool m_bDroitsRetires = false;
};

// One column of each type beside an integer n, in twin rows that a transaction's TRUNCATE put in the
// table's file: after the program's SQL the record read is checked by every value it holds, each
// compared as the record holds it (times cut to the item's fraction, types without an ordering by
// their text, long memos by their digest), and nothing the server refuses is sent: the transaction is
// never lost to the check. The modify writes the record's row, the delete removes it, and the twin is
// left. Among them, values the item holds otherwise than the server writes them: a number wider than a
// double, the last instant of a day (no time after it to bound it by).
struct STType {
    const char* pszNom;
    const char* pszType;
    const char* pszValeur;  // an SQL expression
    eBESOIN eBesoin = AUCUN;
};

const std::vector<STType>& vTypes() {
    static const std::vector<STType> s_v = {
        {"int2", "smallint", "-3"},
        {"int8", "bigint", "9007199254740993"},
        {"numeric_scaled", "numeric(10,2)", "12.34"},
        {"numeric", "numeric", "0.1"},
        {"numeric_wide", "numeric", "12345678901234567890"},
        {"float4", "real", "0.1"},
        {"float8", "double precision", "0.1::float8 + 0.2"},
        {"money", "money", "12.34"},
        {"bool", "boolean", "true"},
        {"bpchar", "char(3)", "'ab'"},
        {"varchar", "varchar(5)", "'abc'"},
        {"text_long", "text", "repeat('x', 100) || '\xC3\xA9'"},
        {"text_nocase", "text COLLATE types_pgn.nocase", "'Abc'", ICU},
        {"citext", "types_pgn.citext", "'Abc'", CITEXT},
        {"citext_array", "types_pgn.citext[]", "'{Abc,\"d e\"}'", CITEXT},
        {"bytea", "bytea", "'\\x00ff'::bytea"},
        {"bytea_long", "bytea", "convert_to(repeat('y', 100), 'UTF8')"},
        {"date", "date", "'2024-01-02'"},
        {"time", "time", "'03:04:05.123456'"},
        {"time_last", "time", "'23:59:59.999999'"},
        {"timetz", "timetz", "'03:04:05+02'"},
        {"timetz_last", "timetz", "'23:59:59.999+02'"},
        {"timestamp", "timestamp", "'2024-01-02 03:04:05.123456'"},
        {"timestamptz", "timestamptz", "'2024-01-02 03:04:05.123456+02'"},
        {"date_infinite", "date", "'infinity'"},
        {"timestamp_infinite", "timestamp", "'-infinity'"},
        {"timestamptz_infinite", "timestamptz", "'infinity'"},
        {"interval", "interval", "'1 mon 2 days 03:04:05.123456'"},
        {"uuid", "uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
        {"json", "json", "'{\"a\": [1, 2]}'"},
        {"jsonb", "jsonb", "'{\"a\": [1, 2]}'"},
        {"xml", "xml", "'<a b=\"c\">t</a>'"},
        {"inet", "inet", "'192.168.0.1/24'"},
        {"cidr", "cidr", "'10.0.0.0/8'"},
        {"macaddr", "macaddr", "'08:00:2b:01:02:03'"},
        {"bit", "bit(4)", "B'0101'"},
        {"varbit", "varbit", "B'110'"},
        {"point", "point", "'(1.5,2)'"},
        {"line", "line", "'{1,-1,0}'"},
        {"lseg", "lseg", "'[(0,0),(1,1)]'"},
        {"box", "box", "'(1,1),(0,0)'"},
        {"path", "path", "'[(0,0),(1,1),(2,0)]'"},
        {"polygon", "polygon", "'((0,0),(1,1),(2,0))'"},
        {"circle", "circle", "'<(0,0),1>'"},
        {"int4range", "int4range", "'[1,5)'"},
        {"numrange", "numrange", "'[1.50,2.5)'"},
        {"tstzrange", "tstzrange", "'[2024-01-02 03:04:05.123456+02,infinity)'"},
        {"daterange", "daterange", "'[2024-01-02,)'"},
        {"int4multirange", "int4multirange", "'{[1,3),[5,7)}'"},
        {"enum", "types_pgn.mood", "'happy'"},
        {"composite", "types_pgn.pair", "ROW(1, 'a b')::types_pgn.pair"},
        {"composite_domain", "types_pgn.pair_domain", "ROW(1, 'a')::types_pgn.pair"},
        {"composite_array", "types_pgn.pair[]", "ARRAY[ROW(1, 'a'), ROW(2, NULL)]::types_pgn.pair[]"},
        {"tsvector", "tsvector", "'a fat cat'"},
        {"tsquery", "tsquery", "'fat & !rat'"},
        {"int_array", "int[]", "'{1,2,3}'"},
        {"text_array", "text[]", "'{a,\"b c\"}'"},
        {"point_array", "point[]", "'{\"(1,2)\"}'"},
        {"money_array", "money[]", "'{1.5}'"},
        {"oid", "oid", "4000000000"},
        {"regclass", "regclass", "'pg_class'"},
        {"regtype", "regtype", "'integer'"},
        {"regrole", "regrole", "'pg_monitor'"},
        {"regnamespace", "regnamespace", "'pg_catalog'"},
        {"regcollation", "regcollation", "'\"C\"'"},
        {"regconfig", "regconfig", "'english'"},
        {"regdictionary", "regdictionary", "'simple'"},
        {"char1", "\"char\"", "'a'"},
        {"xid", "xid", "'3000000000'"},
        {"cid", "cid", "'5'"},
        {"tid", "tid", "'(3,4)'"},
        {"lsn", "pg_lsn", "'16/B374D848'"},
        {"name", "name", "'a name'"},
        {"snapshot", "txid_snapshot", "'10:20:10,14,15'"},
        {"macaddr8", "macaddr8", "'08:00:2b:01:02:03:04:05'"},
        {"int2vector", "int2vector", "'1 -2 3'"},
    };
    return s_v;
}

class TypesInTheTransactionsFile : public TransactionsFile, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        TransactionsFile::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const STType& st = vTypes()[GetParam()];
        ASSERT_NO_FATAL_FAILURE(CreeCas(st.eBesoin, st.pszNom, st.pszType));
    }
};

TEST_P(TypesInTheTransactionsFile, TheRecordReadIsWrittenAfterTheProgramsSQL) {
    const STType& st = vTypes()[GetParam()];
    ASSERT_NO_FATAL_FAILURE(Ouvre());
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(
        bProgramme("INSERT INTO " + m_sTable + " SELECT 1, " + st.pszValeur + " FROM generate_series(1, 2)"),
        1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"n", pgntest::clFixed(VG_I4, int32_t{2})));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    // The record's row written, its twin left: the program's own SELECT between the verbs.
    EXPECT_EQ(sProgramme("SELECT n FROM " + m_sTable + " ORDER BY n"), L"1;2;");
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sProgramme("SELECT n FROM " + m_sTable), L"1;");
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin("SELECT n FROM " + m_sTable), L"1;");
}

INSTANTIATE_TEST_SUITE_P(Types, TypesInTheTransactionsFile, testing::Range(size_t{0}, vTypes().size()),
                         [](const testing::TestParamInfo<size_t>& stInfo) {
                             return std::string(vTypes()[stInfo.param].pszNom);
                         });

// A row that only looks like the record's, at the record's place: the program empties the table after
// the read and fills it again, and in a file the transaction made the first row put there takes the
// place of the first row read, with the same version and file. Its value is equal to the record's by
// the type's own equality (or by the time of day alone), yet another value: a text of another case
// under an equality that ignores case, numbers written with other scales, a zero of the other sign,
// durations of other units, a time of another zone. Neither the modify nor the delete writes it; both
// say the record changed (13), and the transaction goes on to its commit.
struct STSosie {
    const char* pszNom;
    const char* pszType;
    const char* pszRecord;  // the value of the record's row, an SQL expression
    const char* pszSosie;   // the value of the row that takes its place
    eBESOIN eBesoin = AUCUN;
};

const std::vector<STSosie>& vSosies() {
    static const std::vector<STSosie> s_v = {
        {"citext", "types_pgn.citext", "'abc'", "'ABC'", CITEXT},
        {"citext_array", "types_pgn.citext[]", "'{abc}'", "'{ABC}'", CITEXT},
        {"text_nocase", "text COLLATE types_pgn.nocase", "'abc'", "'ABC'", ICU},
        {"jsonb", "jsonb", "'{\"a\": 1.0}'", "'{\"a\": 1}'"},
        {"numrange", "numrange", "'[1.0,2.0)'", "'[1.00,2.0)'"},
        {"numeric_array", "numeric[]", "'{1.0}'", "'{1.00}'"},
        {"float8_array", "float8[]", "'{0}'", "'{-0}'"},
        {"float8_zero", "double precision", "'0'", "'-0'"},
        {"float4_zero", "real", "'-0'", "'0'"},
        {"composite_numeric", "types_pgn.amount", "ROW(1.0, 'kg')", "ROW(1.00, 'kg')"},
        {"interval_day", "interval", "'1 day'", "'24:00:00'"},
        {"interval_month", "interval", "'1 mon'", "'30 days'"},
        {"timetz_zone", "timetz", "'03:04:05+02'", "'03:04:05+09'"},
    };
    return s_v;
}

class LookAlikesInTheTransactionsFile : public TransactionsFile, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        TransactionsFile::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const STSosie& st = vSosies()[GetParam()];
        ASSERT_NO_FATAL_FAILURE(CreeCas(st.eBesoin, st.pszNom, st.pszType));
    }
};

TEST_P(LookAlikesInTheTransactionsFile, ARowThatOnlyLooksLikeTheRecordsIsNeitherModifiedNorDeleted) {
    const STSosie& st = vSosies()[GetParam()];
    const std::string sPlace =
        "SELECT ctid, xmin, pg_relation_filenode('" + m_sTable + "') FROM " + m_sTable + " WHERE n = 1";
    const std::string sLignes = "SELECT n, x::text FROM " + m_sTable + " ORDER BY n";
    ASSERT_NO_FATAL_FAILURE(Ouvre());
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("INSERT INTO " + m_sTable + " VALUES (1, " + st.pszRecord + "), (2, " +
                         st.pszRecord + ")"),
              1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    INAItemDescription* piN = m_pclFichier->piNAGetItem(0u);
    const std::wstring sN = sItem(m_piTable, &m_clContexte, piN);
    piN->nExternalRelease();
    ASSERT_EQ(sN, L"1");
    const std::wstring sPlaceLue = sProgramme(sPlace);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(
        bProgramme("INSERT INTO " + m_sTable + " VALUES (1, " + st.pszSosie + "), (2, " + st.pszRecord + ")"),
        1)
        << sErreur(m_piError);
    // What the test stands on: the look-alike is at the place the record was read at.
    ASSERT_EQ(sProgramme(sPlace), sPlaceLue);
    const std::wstring sMisesParLeProgramme = sProgramme(sLignes);

    ASSERT_TRUE(bEcrit(L"n", pgntest::clFixed(VG_I4, int32_t{3})));
    EXPECT_EQ(bModifie(), 0);
    EXPECT_EQ(nErreur(), 13u) << sErreur(m_piError);
    EXPECT_EQ(sProgramme(sLignes), sMisesParLeProgramme);
    EXPECT_EQ(bSupprime(), 0);
    EXPECT_EQ(nErreur(), 13u) << sErreur(m_piError);
    EXPECT_EQ(sProgramme(sLignes), sMisesParLeProgramme);
    // A refusal costs the transaction nothing: it commits the program's rows as they were put.
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin(sLignes), sMisesParLeProgramme);
}

INSTANTIATE_TEST_SUITE_P(LookAlikes, LookAlikesInTheTransactionsFile,
                         testing::Range(size_t{0}, vSosies().size()),
                         [](const testing::TestParamInfo<size_t>& stInfo) {
                             return std::string(vSosies()[stInfo.param].pszNom);
                         });

// A column whose type rounds what it is given to millions: after the driver's own modify of it the
// record holds the value the program gave (1234567), the row what the type kept (1000000). After the
// program's SQL, the record's next modify and its delete still write its own row, and its twin is left.
TEST_F(TransactionsFile, ARowItsTypeRoundedIsStillTheRecordsOwn) {
    ASSERT_NO_FATAL_FAILURE(Cree("rounded", "n int, x numeric(3,-6), y varchar(10)"));
    const std::string sLignes = "SELECT n, x, y FROM " + m_sTable + " ORDER BY x, y";
    ASSERT_NO_FATAL_FAILURE(Ouvre());
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("INSERT INTO " + m_sTable + " VALUES (1, 2000000, 'a'), (1, 2000000, 'a')"), 1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"x", "1234567"));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(sProgramme(sLignes), L"1|1000000|a;1|2000000|a;");
    ASSERT_TRUE(bEcrit(L"y", "b"));
    EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
    EXPECT_EQ(sProgramme(sLignes), L"1|1000000|b;1|2000000|a;");
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sProgramme(sLignes), L"1|2000000|a;");
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin(sLignes), L"1|2000000|a;");
}

// After the program's own SET TimeZone the record's time with zone, held as the session's local time
// when it was read, no longer names its own row: the modify is refused, and so is the delete (its row is
// still there, the delete must not take it for gone); the transaction goes on.
TEST_F(TransactionsFile, ARecordItsSessionCanNoLongerTellIsRefusedNotTakenForGone) {
    ASSERT_NO_FATAL_FAILURE(Cree("time_zone", "n int, x timestamptz, y varchar(10)"));
    const std::string sLignes = "SELECT n, x, y FROM " + m_sTable + " ORDER BY n";
    ASSERT_NO_FATAL_FAILURE(Ouvre());
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SET LOCAL TimeZone = 'UTC'"), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("INSERT INTO " + m_sTable +
                         " VALUES (1, '2024-01-02 03:04:05+00', 'a'), (2, '2024-01-02 03:04:05+00', 'a')"),
              1)
        << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SET LOCAL TimeZone = 'Asia/Tokyo'"), 1) << sErreur(m_piError);
    const std::wstring sAvant = sProgramme(sLignes);
    ASSERT_TRUE(bEcrit(L"y", "b"));
    Efface();
    EXPECT_EQ(bModifie(), 0);
    EXPECT_EQ(nErreur(), 13u) << sErreur(m_piError);
    Efface();
    EXPECT_EQ(bSupprime(), 0);
    EXPECT_EQ(nErreur(), 13u) << sErreur(m_piError);
    EXPECT_EQ(sProgramme(sLignes), sAvant);
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin("SELECT n, y FROM " + m_sTable + " ORDER BY n"), L"1|a;2|a;");
}

// In a file older than the transaction the place names the record's row, whatever the program's SQL did
// since: after the program's own SET that changes how the server writes a value the record holds (a time
// with zone it holds as the session's local time, an array of doubles it holds as the server's text), the
// record's values no longer match its row, and its modify and its delete write the row all the same.
TEST_F(TransactionsFile, ARecordOfAFileOlderThanItsTransactionIsWrittenByItsPlaceAfterTheProgramsSET) {
    const struct {
        const char* pszNom;
        const char* pszType;
        const char* pszValeur;
        const char* pszAvant;  // the session's setting when the record is read
        const char* pszApres;  // the program's SET between the read and the writes
    } aCas[] = {
        {"older_time_zone", "timestamptz", "'2024-01-02 03:04:05+00'", "SET LOCAL TimeZone = 'UTC'",
         "SET LOCAL TimeZone = 'Asia/Tokyo'"},
        {"older_float_digits", "float8[]", "'{0.30000000000000004}'", "SET LOCAL extra_float_digits = 1",
         "SET LOCAL extra_float_digits = 0"},
    };
    for (const auto& st : aCas) {
        SCOPED_TRACE(st.pszNom);
        const std::string sValeur = st.pszValeur;
        ASSERT_NO_FATAL_FAILURE(Cree(st.pszNom, std::string("n int, x ") + st.pszType + ", y varchar(10)",
                                     {"INSERT INTO types_pgn." + std::string(st.pszNom) + " VALUES (1, " +
                                      sValeur + ", 'a'), (2, " + sValeur + ", 'a')"}));
        const std::string sLignes = "SELECT n, y FROM " + m_sTable + " ORDER BY n";
        ASSERT_NO_FATAL_FAILURE(Ouvre());
        ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
        ASSERT_EQ(bProgramme(st.pszAvant), 1) << sErreur(m_piError);
        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        ASSERT_EQ(bProgramme(st.pszApres), 1) << sErreur(m_piError);
        ASSERT_TRUE(bEcrit(L"y", "b"));
        EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
        EXPECT_EQ(sProgramme(sLignes), L"1|b;2|a;");
        ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
        EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
        EXPECT_EQ(sProgramme(sLignes), L"2|a;");
        ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
        EXPECT_EQ(sTemoin(sLignes), L"2|a;");
        Ferme();
    }
}

// A record whose add a row trigger kept from the table names no place: its delete goes by its values,
// after a write of another record that compared its row's values, and finds no row (1).
TEST_F(TransactionsFile, ARecordWithoutPlaceIsDeletedByItsValuesAfterACheckedWrite) {
    ASSERT_NO_FATAL_FAILURE(Cree(
        "kept_out", "n int, y varchar(10)",
        {"CREATE FUNCTION types_pgn.kept_out_drop() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF NEW.n = "
         "9 THEN RETURN NULL; END IF; RETURN NEW; END$$",
         "CREATE TRIGGER kept_out_drop BEFORE INSERT ON types_pgn.kept_out FOR EACH ROW EXECUTE FUNCTION "
         "types_pgn.kept_out_drop()"}));
    const std::string sLignes = "SELECT n, y FROM " + m_sTable + " ORDER BY n, y";
    ASSERT_NO_FATAL_FAILURE(Ouvre());
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("INSERT INTO " + m_sTable + " VALUES (1, 'a'), (1, 'a')"), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"y", "b"));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"n", "9"));
    ASSERT_TRUE(bEcrit(L"y", "c"));
    ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
    EXPECT_EQ(bSupprime(), 1) << sErreur(m_piError);
    EXPECT_EQ(sProgramme(sLignes), L"1|a;1|b;");
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin(sLignes), L"1|a;1|b;");
}

// The program's ALTER TABLE ... OWNER TO writes the table's catalogue row and takes the table whole, as a
// transaction that made the table's file does, without making one: the record modified before it is
// written again after the program's SQL, whatever its values (a number wider than a double, a composite).
TEST_F(TransactionsFile, ARecordIsWrittenAfterTheProgramTookTheTableWholeWithoutANewFile) {
    const struct {
        const char* pszNom;
        const char* pszType;
        const char* pszValeur;
    } aCas[] = {
        {"owner_numeric", "numeric", "12345678901234567890"},
        {"owner_composite", "types_pgn.pair", "ROW(1, 'a')::types_pgn.pair"},
    };
    for (const auto& st : aCas) {
        SCOPED_TRACE(st.pszNom);
        const std::string sValeur = st.pszValeur;
        ASSERT_NO_FATAL_FAILURE(Cree(st.pszNom, std::string("n int, x ") + st.pszType + ", y text",
                                     {"INSERT INTO types_pgn." + std::string(st.pszNom) + " VALUES (1, " +
                                      sValeur + ", 'a'), (2, " + sValeur + ", 'b')"}));
        const std::string sLignes = "SELECT n, y FROM " + m_sTable + " ORDER BY n";
        ASSERT_NO_FATAL_FAILURE(Ouvre());
        ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
        ASSERT_EQ(bProgramme("ALTER TABLE " + m_sTable + " OWNER TO " + kpszRoleTypes), 1)
            << sErreur(m_piError);
        ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
        ASSERT_TRUE(bEcrit(L"y", "m1"));
        ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
        ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
        ASSERT_TRUE(bEcrit(L"y", "m2"));
        EXPECT_EQ(bModifie(), 1) << sErreur(m_piError);
        EXPECT_EQ(bValide(), 1) << sErreur(m_piError);
        EXPECT_EQ(sTemoin(sLignes), L"1|m2;2|b;");
        Ferme();
    }
}

// The same record modified again and again inside a transaction whose program's TRUNCATE made the
// table's file, the program's SQL between: each modify is one statement, and what it sends to name the
// record's row does not grow with the modifies before it.
TEST_F(TransactionsFile, AModifyRepeatedAfterTheProgramsSQLSendsOneStatementThatDoesNotGrow) {
    ASSERT_NO_FATAL_FAILURE(Cree("repeated", "n int, y text"));
    m_pclRelais =
        std::make_unique<pgntest::CRelay>(std::getenv("PGHOST"), std::atoi(std::getenv("PGPORT")), false);
    ASSERT_NE(m_pclRelais->nPort(), 0);
    ASSERT_NO_FATAL_FAILURE(Ouvre(pgntest::STTestLogin{.sExtended = L"SSL Mode=disable;gssencmode=disable",
                                                       .nPort = m_pclRelais->nPort()}));
    const int nPid = pgntest::nSessionPid(m_pclHote->piHost());
    ASSERT_GT(nPid, 0);
    // The server shows a statement's text up to its setting's length in bytes, less one: a text cut there
    // would hide how long it is.
    const std::string sLimite =
        m_clTemoin.sRows("SELECT setting FROM pg_settings WHERE name = 'track_activity_query_size'");
    const size_t nLimite = static_cast<size_t>(std::atol(sLimite.c_str()));
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("INSERT INTO " + m_sTable + " VALUES (1, 'a'), (1, 'a')"), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    constexpr int knFois = 100;
    std::vector<size_t> vTailles;
    for (int i = 1; i <= knFois; ++i) {
        SCOPED_TRACE(testing::Message() << "modify " << i);
        ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
        ASSERT_TRUE(bEcrit(L"y", ("v" + std::to_string(i)).c_str()));
        const int64_t nAllers = m_pclRelais->nRoundTrips();
        ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
        ASSERT_EQ(m_pclRelais->nRoundTrips() - nAllers, 1) << "round trips";
        const std::string sEnvoye = m_clTemoin.sActivity(nPid, "query");
        ASSERT_EQ(sEnvoye.rfind("UPDATE ", 0), 0u) << sEnvoye;
        ASSERT_LT(sEnvoye.size() + 1, nLimite) << "the server cut the text it shows";
        vTailles.push_back(sEnvoye.size());
    }
    EXPECT_LE(vTailles[knFois - 1] * 2, vTailles[1] * 3)
        << "the 2nd UPDATE sent " << vTailles[1] << " characters, the 100th " << vTailles[knFois - 1];
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin("SELECT n, y FROM " + m_sTable + " ORDER BY y"), L"1|a;1|v100;");
}

// Where everyone is refused the server's list of locks and the functions of transaction numbers and of
// the session's process, a role with every right on a table without a key still reads, adds, modifies
// and deletes its records inside a transaction, after the program's SQL too, and in a file the
// program's TRUNCATE made; the commit keeps it all.
TEST_F(TransactionsFile, AWriteInATransactionNeedsNoRightBeyondTheTables) {
    ASSERT_NO_FATAL_FAILURE(
        Cree("rights", "n int, v text", {"INSERT INTO types_pgn.rights VALUES (1, 'a'), (2, 'b')"}));
    const std::string sLignes = "SELECT n, v FROM " + m_sTable + " ORDER BY n, v";
    // The rights are the database's, taken back from every session until TearDown gives them back: the
    // integration program runs its tests one after another, and no other program of the build uses the
    // server.
    m_bDroitsRetires = true;
    for (const char* psz : kapszDroitsPublics) {
        const std::string s = std::string("REVOKE ") + psz + " FROM PUBLIC";
        ASSERT_EQ(m_clTemoin.stResult(s).sError, "") << s;
    }
    ASSERT_NO_FATAL_FAILURE(Ouvre(pgntest::STTestLogin{
        .sExtended = L"", .pszPassword = kpszRoleTypesPasswordW, .nPort = -1, .pszUser = kpszRoleTypesW}));

    // A file older than the transaction.
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"v", "m"));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"n", pgntest::clFixed(VG_I4, int32_t{3})));
    ASSERT_TRUE(bEcrit(L"v", "c"));
    ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"v", "c2"));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    // The first record in the server's order: the row 2, the others having moved on.
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin(sLignes), L"1|m;3|c2;");

    // A file the program's TRUNCATE made, twin rows in it.
    ASSERT_EQ(bDebut(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("TRUNCATE " + m_sTable), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("INSERT INTO " + m_sTable + " VALUES (1, 't'), (1, 't')"), 1) << sErreur(m_piError);
    ASSERT_EQ(bLit(PREMIER), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"v", "u"));
    ASSERT_EQ(bModifie(), 1) << sErreur(m_piError);
    ASSERT_EQ(bProgramme("SELECT 1"), 1) << sErreur(m_piError);
    ASSERT_EQ(bSupprime(), 1) << sErreur(m_piError);
    ASSERT_TRUE(bEcrit(L"n", pgntest::clFixed(VG_I4, int32_t{4})));
    ASSERT_TRUE(bEcrit(L"v", "d"));
    ASSERT_EQ(bAjoute(), 1) << sErreur(m_piError);
    ASSERT_EQ(bValide(), 1) << sErreur(m_piError);
    EXPECT_EQ(sTemoin(sLignes), L"1|t;4|d;");
}

}  // namespace
