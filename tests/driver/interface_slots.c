/* The interfaces between the runtime and the plug-in as a module built by another compiler sees
 * them: an object is a pointer to a table of function pointers, one per slot, in the order of the
 * interface, each called with the object first. The tables below are written from that order alone,
 * not from the C++ classes; each entry's slot number is checked where it is declared. A slot added,
 * removed or moved in a C++ interface makes the calls below reach another function.
 *
 * On Windows the order is the one Microsoft's compiler gives the runtime: a pair of overloads in the
 * reverse order of their declaration, and one slot for a virtual destructor. */
#include "interface_slots.h"

#include <stddef.h>
#include <wchar.h>

/* Loads an object's first word as its table of functions, makes a fixed series of calls through it
   and stores the raw answers in an array or struct the caller supplies. The typedefs give each
   table's layout, PGN_AT pins their numbering at compile time, and PGN_TABLE does the load for the
   pgn_slots_ functions at the end. This untyped pointer fills the slots that are not called, so
   they only hold their place. Most functions take a reference before they drop one, so their order
   of calls matters. Errors and interfaces handed out are left for the caller to release. */
typedef void (*PgnSlot)(void);

/* Checks at compile time that a member sits at the numbered slot, counted in function pointers so
   that it holds for 32-bit and 64-bit builds: with 8-byte pointers, slot 17 is offset 136. It
   proves only that the C table is numbered as written; agreement with the C++ side shows when the
   calls are made. */
#define PGN_AT(table, member, slot) \
    _Static_assert(offsetof(table, member) == (slot) * sizeof(PgnSlot), #member " is not slot " #slot)

/* The five slots every host-visible interface begins with. */
#define PGN_ROOT_SLOTS                  \
    int (*nGetVersion)(void*);          \
    int (*nGetCompatSince)(void*);      \
    int (*nGetNAVersion)(void*);        \
    int (*nGetNACompatSince)(void*);    \
    void (*NAVersion_EmptySlot_3)(void*);

/* A C++ reference argument (INAError*&) is passed as the address of the pointer. */
typedef void* PgnError;

/* PgnSlot is itself a pointer type, so a line that declares several names gives each of them one
   slot. Bringing a slot into use means giving it its real signature in place, without changing the
   number of entries before it. */
typedef struct {
    PGN_ROOT_SLOTS
    void (*ExternalAddRef)(void*);                                          /* 5 */
    int (*nExternalRelease)(void*);                                         /* 6 */
    void* (*piGetInterface)(void*, int);                                    /* 7 */
    PgnSlot bOpenConnection;                                                /* 8 */
    /* The connection is an object pointer here, whereas the SQL driver's slot of the same name
       takes an integer. */
    int (*bCloseConnection)(void*, void* cnx, PgnError*);                   /* 9 */
    /* Seven names for slots 10 to 16. Leaving one out would move bTransactionCommit to 16, and its
       check below would stop the build. */
    PgnSlot bCopyContext, bQMode, piGetTable, bGetTableList, piGetTableDesc, bCloseContext,
        bTransactionBegin;                                                  /* 10-16 */
    int (*bTransactionCommit)(void*, void* cnx, const wchar_t*, PgnError*); /* 17 */
    PgnSlot bTransactionRollBack;                                           /* 18 */
    int (*bSQLBloqueTable)(void*, void* cnx, const wchar_t*, PgnError*);   /* 19 */
    PgnSlot bSQLBloqueRequete, bSQLFormatColonne, bQConnexionDiagnose;      /* 20-22 */
    int (*bGetProviderList)(void*, void* list, PgnError*);                  /* 23 */
    /* Nine names for slots 24 to 32, which is what brings bValidConnection to 33. */
    PgnSlot bTableExists, bGetLinkList, bGetListeSource, bSetQueryParameters, bSetVMAndLibShop, bFiltreAuto,
        SetNextLogicalName, bQExecuteRequeteSQL, bFreeDataSource;           /* 24-32 */
    int (*bValidConnection)(void*, void* cnx);                              /* 33 */
    PgnSlot bSetKQ, bSupprimeFichier, bGetDatabaseList;                     /* 34-36 */
} INADriverSlots;
PGN_AT(INADriverSlots, ExternalAddRef, 5);
PGN_AT(INADriverSlots, bTransactionCommit, 17);
PGN_AT(INADriverSlots, bGetProviderList, 23);
PGN_AT(INADriverSlots, bValidConnection, 33);
PGN_AT(INADriverSlots, bGetDatabaseList, 36);

/* Shares slots 0 to 7 with INADriverSlots and then goes its own way, so a pointer to one driver
   must not be read through the other's table. */
typedef struct {
    PGN_ROOT_SLOTS
    void (*ExternalAddRef)(void*);                           /* 5 */
    int (*nExternalRelease)(void*);                          /* 6 */
    void* (*piGetInterface)(void*, int);                     /* 7 */
    /* An array of five function pointers: element i is slot 8 + i, so pReservedFct[2] is slot 10. */
    void* (*pReservedFct[5])(void*, unsigned char*);         /* 8-12 */
    int (*bLoadNativeDll)(void*, unsigned char*, unsigned);  /* 13 */
    int (*bFreeNativeDll)(void*, unsigned char*, unsigned);  /* 14 */
    PgnSlot bOpenConnection;                                 /* 15 */
    int (*bCloseConnection)(void*, int cnx, PgnError*);      /* 16 */
    PgnSlot EmptySlot85, bGetTableList, bGetColumnList;      /* 17-19 */
#ifdef _WIN32
    /* The two overloads differ in their parameters, a statement number against a pointer to a
       name. If they were swapped, the callee would take one for the other, hence a separate order
       for each platform. */
    void* (*piGetTableDescByStatement)(void*, int cnx, int stmt, unsigned, PgnError*);  /* 20 */
    void* (*piGetTableDescByName)(void*, int cnx, const wchar_t*, unsigned, PgnError*); /* 21 */
#else
    void* (*piGetTableDescByName)(void*, int cnx, const wchar_t*, unsigned, PgnError*); /* 20 */
    void* (*piGetTableDescByStatement)(void*, int cnx, int stmt, unsigned, PgnError*);  /* 21 */
#endif
    /* Fourteen names for slots 22 to 35, whose count is confirmed by the check on bSetVMAndLibShop
       at 36. */
    PgnSlot bGetColumnTypeList, bExecute, bFreeStmt, bGetColumnNbr, bGetColumnName, bFetch, bGetRow, bGetValue,
        bGetBLOBValue, bTrsBegin, bTrsCommit, bTrsRollBack, bSQLBloqueTable, bSQLBloqueRequete; /* 22-35 */
    int (*bSetVMAndLibShop)(void*, void*, void*);            /* 36 */
    /* EmptySlots[i] is slot 37 + i, so the last element, 36, is slot 73. Checking that element
       pins the array's length as well as its start. */
    void (*EmptySlots[37])(void*);                           /* 37-73 */
} INADriverSQLSlots;
PGN_AT(INADriverSQLSlots, bLoadNativeDll, 13);
#ifdef _WIN32
PGN_AT(INADriverSQLSlots, piGetTableDescByStatement, 20);
PGN_AT(INADriverSQLSlots, piGetTableDescByName, 21);
#else
PGN_AT(INADriverSQLSlots, piGetTableDescByName, 20);
PGN_AT(INADriverSQLSlots, piGetTableDescByStatement, 21);
#endif
PGN_AT(INADriverSQLSlots, bSetVMAndLibShop, 36);
PGN_AT(INADriverSQLSlots, EmptySlots[36], 73);

/* Unlike the driver tables, slot 5 is the release itself and there is no slot to add a reference.
   An error handed out is therefore given back with a single call. */
typedef struct {
    PGN_ROOT_SLOTS
    void (*Release)(void*);                         /* 5 */
    const wchar_t* (*pszGetError)(void*);           /* 6 */
    uint32_t (*dwGetErrorId)(void*);                /* 7 */
    int (*eGetErrorType)(void*);                    /* 8 */
    const wchar_t* (*pszGetLogicalTableName)(void*); /* 9 */
    const wchar_t* (*pszGetItemName)(void*);        /* 10 */
    const void* (*pclGetXError)(void*);             /* 11 */
    int (*eGetErrorLevel)(void*);                   /* 12 */
    void (*EmptySlot[5])(void*);                    /* 13-17 */
} INAErrorSlots;
PGN_AT(INAErrorSlots, Release, 5);
PGN_AT(INAErrorSlots, eGetErrorLevel, 12);

/* The filler arrays keep the numbering without naming each verb: 11 + 25 = 36 for the overload
   pair, and 38 + 23 = 61 for bTableVirtualMoveSupported. */
typedef struct {
    PGN_ROOT_SLOTS
    void (*ExternalAddRef)(void*);                     /* 5 */
    int (*nExternalRelease)(void*);                    /* 6 */
    int (*bIsOpened)(void*, void* context);            /* 7 */
    void* (*piGetDataSourceDescription)(void*, PgnError*); /* 8 */
    PgnSlot bNbEnrNeedParse;                           /* 9 */
    /* Takes the address of the caller's pointer, not the pointer, so the callee is able to change
       it. */
    void (*FreeMemory)(void*, void* context, void**);  /* 10 */
    PgnSlot verbs11to35[25];                           /* 11-35: bQReindexe ... bGetRecNumState */
#ifdef _WIN32
    PgnSlot bQFiltreBounds, bQFiltreCondition;         /* 36, 37 */
#else
    PgnSlot bQFiltreCondition, bQFiltreBounds;         /* 36, 37 */
#endif
    PgnSlot verbs38to60[23];                           /* 38-60: bQActiveFiltre ... bCompareTablePosition */
    int (*bTableVirtualMoveSupported)(void*);          /* 61 */
    PgnSlot bTableVirtualMove, bSupprimeTout;          /* 62, 63 */
    void (*EmptySlots[14])(void*);                     /* 64-77 */
} INATableSlots;
PGN_AT(INATableSlots, piGetDataSourceDescription, 8);
#ifdef _WIN32
PGN_AT(INATableSlots, bQFiltreBounds, 36);
PGN_AT(INATableSlots, bQFiltreCondition, 37);
#else
PGN_AT(INATableSlots, bQFiltreCondition, 36);
PGN_AT(INATableSlots, bQFiltreBounds, 37);
#endif
PGN_AT(INATableSlots, bTableVirtualMoveSupported, 61);
PGN_AT(INATableSlots, EmptySlots[13], 77);

/* Items come back as untyped pointers, to be read through INAItemDescriptionSlots and released
   through slot 6 of that table. */
typedef struct {
    PGN_ROOT_SLOTS
    void (*ExternalAddRef)(void*);                          /* 5 */
    int (*nExternalRelease)(void*);                         /* 6 */
    const wchar_t* (*pszGetLogicalName)(void*);             /* 7 */
    const wchar_t* (*pszGetPhysicalName)(void*);            /* 8 */
    const wchar_t* (*pszGetDefaultDirectory)(void*);        /* 9 */
    int (*nGetDiskRecordSize)(void*);                       /* 10 */
    void (*EmptySlot44)(void*);                             /* 11 */
    int (*nGetNumItems)(void*);                             /* 12 */
    int (*nGetNumKeys)(void*);                              /* 13 */
    int (*nGetNumMemos)(void*);                             /* 14 */
    int (*nGetNumItemPhysicallyInFic)(void*);               /* 15 */
#ifdef _WIN32
    void* (*piNAGetItemByIndex)(void*, unsigned);           /* 16 */
    void* (*piNAGetItemByName)(void*, const wchar_t*);      /* 17 */
#else
    void* (*piNAGetItemByName)(void*, const wchar_t*);      /* 16 */
    void* (*piNAGetItemByIndex)(void*, unsigned);           /* 17 */
#endif
    void* (*piNAGetKey)(void*, unsigned);                   /* 18 */
    void* (*piNAGetMemo)(void*, unsigned);                  /* 19 */
    int (*eGetNASubDataType)(void*);                        /* 20 */
    const wchar_t* (*pszGetDBTableName)(void*);             /* 21 */
} INADataSourceDescriptionSlots;
#ifdef _WIN32
PGN_AT(INADataSourceDescriptionSlots, piNAGetItemByIndex, 16);
PGN_AT(INADataSourceDescriptionSlots, piNAGetItemByName, 17);
#else
PGN_AT(INADataSourceDescriptionSlots, piNAGetItemByName, 16);
PGN_AT(INADataSourceDescriptionSlots, piNAGetItemByIndex, 17);
#endif
PGN_AT(INADataSourceDescriptionSlots, pszGetDBTableName, 21);

/* Used by pgn_slots_description on the items that the two overloads at slots 16 and 17 return. */
typedef struct {
    PGN_ROOT_SLOTS
    void (*ExternalAddRef)(void*);             /* 5 */
    int (*nExternalRelease)(void*);            /* 6 */
    const wchar_t* (*pszGetName)(void*);       /* 7 */
    int (*nGetDimension)(void*);               /* 8 */
    int (*nGetItemSize)(void*);                /* 9 */
    int (*nGetLogicalSize)(void*, int);        /* 10 */
    int (*nGetTotalSize)(void*);               /* 11 */
    int (*eNAGetItemType)(void*);              /* 12 */
} INAItemDescriptionSlots;
PGN_AT(INAItemDescriptionSlots, eNAGetItemType, 12);

/* The runtime's connection description: the slots the plug-in reads by number. */
typedef struct {
    int (*nGetVersion)(void*);                 /* 0 */
    /* Filler for slots 1 to 4. This table does not use PGN_ROOT_SLOTS, but its count also reaches
       5 for AddRef. */
    PgnSlot slots1to4[4];
    void (*AddRef)(void*);                     /* 5 */
    int (*Release)(void*);                     /* 6 */
    const wchar_t* (*pszGetUser)(void*);       /* 7 */
    const wchar_t* (*pszGetPassword)(void*);   /* 8 */
    const wchar_t* (*pszGetServer)(void*);     /* 9 */
    /* Eight fillers take the count from 10 to 17, and two more after piGetConnection cover 19 and
       20, which puts pszGetDatabase at 21. */
    PgnSlot slots10to17[8];
    void* (*piGetConnection)(void*);           /* 18 */
    PgnSlot slots19to20[2];
    const wchar_t* (*pszGetDatabase)(void*);   /* 21 */
} INAConnectionDescriptionSlots;
PGN_AT(INAConnectionDescriptionSlots, pszGetServer, 9);
PGN_AT(INAConnectionDescriptionSlots, piGetConnection, 18);
PGN_AT(INAConnectionDescriptionSlots, pszGetDatabase, 21);

/* The runtime's connection object, whose name the plug-in reads. */
typedef struct {
    /* This table has no root slots, so it must not be passed to pgn_slots_root: slot 0 returns a
       string here, not a version. */
    const wchar_t* (*pszGetName)(void*); /* 0 */
} INAConnectionSlots;

/* Also serves pgn_slots_root, which needs nothing beyond the root slots at the start of the table. */
typedef struct {
    PGN_ROOT_SLOTS
    uintptr_t (*dwGetContextID)(void*); /* 5 */
    uintptr_t (*dwGetDataID)(void*);    /* 6 */
} INAContextSlots;
PGN_AT(INAContextSlots, dwGetDataID, 6);

/* The toolkit's error record as the runtime's factory fills it. The C++ destructor takes the first
 * two slots in GCC's layout (complete and deleting), the first one in Microsoft's (deleting). */
typedef struct {
#ifdef _WIN32
    PgnSlot destructor;                                            /* 0 */
    uint32_t (*dwRelease)(void*);                                  /* 1 */
    /* The text functions take the address of the caller's text pointer, since they may put the
       text elsewhere, and also return the text. pgn_keep compares the two. */
    wchar_t* (*AllocString)(void*, wchar_t**, const wchar_t*);     /* 2 */
    wchar_t* (*ReallocStringSize)(void*, wchar_t**, size_t);       /* 3 */
    wchar_t* (*ReallocStringText)(void*, wchar_t**, const wchar_t*); /* 4 */
    wchar_t* (*ConcatString)(void*, wchar_t**, const wchar_t*);    /* 5 */
    void (*DeleteString)(void*, wchar_t**);                        /* 6 */
#else
    PgnSlot destructors[2];                                        /* 0, 1 */
    uint32_t (*dwRelease)(void*);                                  /* 2 */
    wchar_t* (*AllocString)(void*, wchar_t**, const wchar_t*);     /* 3 */
    /* ReallocStringText is slot 4 in both layouts: the extra destructor slot moves it up by one,
       and the reversed overload pair on Windows makes up for it. The neighbouring slots do not
       have this luck, so both branches are needed. */
    wchar_t* (*ReallocStringText)(void*, wchar_t**, const wchar_t*); /* 4 */
    wchar_t* (*ReallocStringSize)(void*, wchar_t**, size_t);       /* 5 */
    wchar_t* (*ConcatString)(void*, wchar_t**, const wchar_t*);    /* 6 */
    void (*DeleteString)(void*, wchar_t**);                        /* 7 */
#endif
} IXErrorRecordSlots;
#ifdef _WIN32
PGN_AT(IXErrorRecordSlots, dwRelease, 1);
PGN_AT(IXErrorRecordSlots, ReallocStringText, 4);
PGN_AT(IXErrorRecordSlots, DeleteString, 6);
#else
PGN_AT(IXErrorRecordSlots, dwRelease, 2);
PGN_AT(IXErrorRecordSlots, ReallocStringText, 4);
PGN_AT(IXErrorRecordSlots, DeleteString, 7);
#endif

/* The runtime's string allocator. */
typedef struct {
    /* Three slots are held back before the first one in use, so Release is 3 and not 0. */
    PgnSlot Reserved[3];                                   /* 0-2 */
    void (*Release)(void*, void*);                         /* 3 */
    int (*nCreate)(void*, void**, uint32_t, unsigned);     /* 4 */
    int (*nGrow)(void*, void**, uint32_t, unsigned);       /* 5 */
} IStrMemAllocSlots;
PGN_AT(IStrMemAllocSlots, nGrow, 5);

/* Reads the first word of the object without a null check, so the object must exist. A void
   pointer is taken as it stands, with no adjustment for a C++ base class: the caller has to pass
   the address of the base that owns this table. */
#define PGN_TABLE(type, object) (*(const type* const*)(object))

/* --- The calls -------------------------------------------------------------------------------- */

void pgn_slots_root(void* object, int answers[4]) {
    /* Any interface that begins with the root slots can be read through this table, because only
       slots 0 to 4 are touched. */
    const INAContextSlots* t = PGN_TABLE(INAContextSlots, object);
    answers[0] = t->nGetVersion(object);
    answers[1] = t->nGetCompatSince(object);
    answers[2] = t->nGetNAVersion(object);
    answers[3] = t->nGetNACompatSince(object);
    /* Returns nothing, so it shows only that slot 4 can be called and comes back. */
    t->NAVersion_EmptySlot_3(object);
}

/* The return value is a constant 1, and the results are in out. The caller clears out beforehand,
   because an error field is written by the called slot alone and would otherwise hold garbage if
   the slot left it untouched. */
int pgn_slots_driver(void* driver, void* connection, PgnDriverAnswers* out) {
    const INADriverSlots* t = PGN_TABLE(INADriverSlots, driver);
    /* Adding before releasing brings the count back to the caller's own: 1 becomes 2, then 1
       again, and that last number is recorded. In the other order the release could end the
       driver. */
    t->ExternalAddRef(driver);
    out->release_after_add_ref = t->nExternalRelease(driver);
    /* The caller owns the reference on the SQL driver and has to release it. */
    out->sql_driver = t->piGetInterface(driver, 1);
    out->interface_7 = t->piGetInterface(driver, 7);
    out->valid_connection = t->bValidConnection(driver, connection);
    /* No slot that opens a connection is called before this, so the close, the commit and the lock
       all meet a connection the driver was not asked to open. */
    out->close_unknown = t->bCloseConnection(driver, connection, &out->error_close);
    out->commit = t->bTransactionCommit(driver, connection, L"T1", &out->error_commit);
    out->lock = t->bSQLBloqueTable(driver, connection, L"CLIENT", &out->error_lock);
    out->providers = t->bGetProviderList(driver, NULL, &out->error_providers);
    return 1;
}

int pgn_slots_driver_sql(void* sql, PgnDriverSQLAnswers* out) {
    const INADriverSQLSlots* t = PGN_TABLE(INADriverSQLSlots, sql);
    /* Gives the reserved and native library slots a real address to receive, together with a
       length of 0 for the two that take one. */
    unsigned char by = 0;
    out->interface_1 = t->piGetInterface(sql, 1);
    /* Element 2 is slot 10, the middle of the five reserved slots. */
    out->reserved_3 = t->pReservedFct[2](sql, &by);
    out->load = t->bLoadNativeDll(sql, &by, 0);
    out->free = t->bFreeNativeDll(sql, &by, 0);
    out->set_vm = t->bSetVMAndLibShop(sql, NULL, NULL);
    /* The first and last empty slots, 37 and 73, are called to reach both ends of the run. They
       return nothing, so coming back is the whole result. */
    t->EmptySlots[0](sql);
    t->EmptySlots[36](sql);
    /* Connection 99 is an arbitrary number that nothing here opened, so the expected answer is no
       description, possibly with an error. */
    out->description = t->piGetTableDescByName(sql, 99, L"T", 0, &out->error_description);
    t->ExternalAddRef(sql);
    out->release_after_add_ref = t->nExternalRelease(sql);
    return 1;
}

/* Stores the text and the record as pointers without copying them, so out must be read before
   pgn_slots_error_release is called on the same error. */
void pgn_slots_error(void* error, PgnErrorAnswers* out) {
    const INAErrorSlots* t = PGN_TABLE(INAErrorSlots, error);
    out->text = t->pszGetError(error);
    out->id = t->dwGetErrorId(error);
    out->type = t->eGetErrorType(error);
    out->record = t->pclGetXError(error);
    out->level = t->eGetErrorLevel(error);
    /* Covers slots 13 to 17, the whole tail of the error's table. */
    for (int i = 0; i < 5; i++) t->EmptySlot[i](error);
}

void pgn_slots_error_release(void* error) {
    PGN_TABLE(INAErrorSlots, error)->Release(error);
}

/* Ends with a release that may destroy the table, so the caller must not use the table afterwards
   unless it holds a reference of its own. */
void pgn_slots_table(void* table, void* context, PgnTableAnswers* out) {
    const INATableSlots* t = PGN_TABLE(INATableSlots, table);
    /* A local that is not null, passed by address to FreeMemory. Anything written to the pointer
       stays in this function. */
    void* memory = &out->opened;
    /* Has to come first: a new table may have no external reference yet, and the release at the
       end needs one to drop. */
    t->ExternalAddRef(table);
    out->opened = t->bIsOpened(table, context);
    t->FreeMemory(table, context, &memory);
    /* The description comes with a reference that the caller gives back once it has compared the
       pointer. */
    out->description = t->piGetDataSourceDescription(table, &out->error_description);
    out->virtual_move = t->bTableVirtualMoveSupported(table);
    t->EmptySlots[0](table);
    t->EmptySlots[13](table);
    /* Stays the last call, because a count of 0 means that the table is gone. */
    out->release = t->nExternalRelease(table);
}

/* Finds one item by name and another by index, so a swap of the two overloads shows in the names
   that come back. */
void pgn_slots_description(void* description, PgnDescriptionAnswers* out) {
    const INADataSourceDescriptionSlots* t = PGN_TABLE(INADataSourceDescriptionSlots, description);
    out->logical_name = t->pszGetLogicalName(description);
    out->db_table_name = t->pszGetDBTableName(description);
    out->items = t->nGetNumItems(description);
    t->EmptySlot44(description);
    out->item_by_name = t->piNAGetItemByName(description, L"B");
    out->item_by_index = t->piNAGetItemByIndex(description, 0);
    /* Without an item there is no table to read, and the fields for B keep the values the caller
       put there. */
    if (out->item_by_name != NULL) {
        const INAItemDescriptionSlots* it = PGN_TABLE(INAItemDescriptionSlots, out->item_by_name);
        out->name_of_b = it->pszGetName(out->item_by_name);
        out->size_of_b = it->nGetItemSize(out->item_by_name);
        out->type_of_b = it->eNAGetItemType(out->item_by_name);
        /* Gives back the reference that came with the lookup. The name was stored as a pointer, so
           it stays readable only while the description itself keeps the item. */
        it->nExternalRelease(out->item_by_name);
    }
    if (out->item_by_index != NULL) {
        const INAItemDescriptionSlots* it = PGN_TABLE(INAItemDescriptionSlots, out->item_by_index);
        out->name_of_0 = it->pszGetName(out->item_by_index);
        it->nExternalRelease(out->item_by_index);
    }
}

void pgn_slots_connection(void* connection, PgnConnectionAnswers* out) {
    const INAConnectionDescriptionSlots* t = PGN_TABLE(INAConnectionDescriptionSlots, connection);
    out->user = t->pszGetUser(connection);
    out->password = t->pszGetPassword(connection);
    out->server = t->pszGetServer(connection);
    out->database = t->pszGetDatabase(connection);
    /* Used only for its name and left untouched otherwise, as slot 0 is the one entry its table
       describes. */
    void* runtime_connection = t->piGetConnection(connection);
    /* The runtime may have no connection object to give, and the name is then recorded as null. */
    out->name = runtime_connection != NULL ? PGN_TABLE(INAConnectionSlots, runtime_connection)->pszGetName(runtime_connection)
                                           : NULL;
    /* As with the driver, the added reference is dropped at once, and the answer is the count the
       caller already held. */
    t->AddRef(connection);
    out->release = t->Release(connection);
}

void pgn_slots_context(void* context, uintptr_t ids[2]) {
    const INAContextSlots* t = PGN_TABLE(INAContextSlots, context);
    ids[0] = t->dwGetContextID(context);
    ids[1] = t->dwGetDataID(context);
}

/* Copies the text only when the returned pointer is the one left in the caller's slot; a null or a
   mismatch is recorded as "(lost)", which fits in eight characters with its terminator. */
static void pgn_keep(wchar_t kept[8], const wchar_t* text, const wchar_t* slot) {
    if (text == NULL || text != slot) {
        wcscpy(kept, L"(lost)");
        return;
    }
    /* At most seven characters are copied, and wcsncpy writes no terminator when the text fills
       them, so the last place is set by hand. */
    wcsncpy(kept, text, 7);
    kept[7] = 0;
}

/* Takes one text through all five text slots in turn. Each step works on what the step before
   left, and pgn_keep copies the result in between, so the calls cannot be reordered. */
void pgn_slots_error_record(void* record, PgnRecordAnswers* out) {
    const IXErrorRecordSlots* t = PGN_TABLE(IXErrorRecordSlots, record);
    wchar_t* text = NULL;
    wchar_t* answer = t->AllocString(record, &text, L"ab");
    pgn_keep(out->allocated, answer, text);
    /* Appends to the "ab" already in the slot, so the copy reads "abcd". */
    answer = t->ConcatString(record, &text, L"cd");
    pgn_keep(out->concatenated, answer, text);
    answer = t->ReallocStringText(record, &text, L"xyz");
    pgn_keep(out->replaced, answer, text);
    /* The size counts characters without the terminator: 1 turns "xyz" into "x". */
    answer = t->ReallocStringSize(record, &text, 1);
    pgn_keep(out->resized, answer, text);
    t->DeleteString(record, &text);
    out->after_delete = text;
    /* Comes after the text is deleted, since the record may end here and its functions could no
       longer be called. */
    out->release = t->dwRelease(record);
}

/* Returns 1 when a block could be created, grown from 8 to 64 and released, and 0 at the first
   step that fails or leaves a null pointer. */
int pgn_slots_string_allocator(void* allocator) {
    const IStrMemAllocSlots* t = PGN_TABLE(IStrMemAllocSlots, allocator);
    void* p = NULL;
    /* Both answer a status, 0 for success. */
    if (t->nCreate(allocator, &p, 8, 0) != 0 || p == NULL) return 0;
    /* The pointer is passed by address because growing may move the block; only the new value of p
       may be used from here on. */
    if (t->nGrow(allocator, &p, 64, 0) != 0 || p == NULL) return 0;
    /* Takes the block itself, unlike nCreate and nGrow, which take the address of p. */
    t->Release(allocator, p);
    return 1;
}
