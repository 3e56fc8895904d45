/* What the C callers of tests/driver/interface_slots.c saw through each interface's table. */
#ifndef PGN_TESTS_INTERFACE_SLOTS_H
#define PGN_TESTS_INTERFACE_SLOTS_H

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Carries the raw answers of the C callers to the C++ tests, which do the judging; the extern "C"
   block lets both languages link to the same functions. A caller clears a struct, passes it with a
   live object and reads it while that object still exists, since strings are kept as pointers
   except in PgnRecordAnswers. */
typedef struct {
    int release_after_add_ref;
    /* Comes with a reference that the reader of the struct must release. */
    void* sql_driver;
    void* interface_7;
    int valid_connection;
    int close_unknown;
    /* Null when the call reported no error; otherwise the reader releases it through
       pgn_slots_error_release. */
    void* error_close;
    int commit;
    void* error_commit;
    int lock;
    void* error_lock;
    int providers;
    void* error_providers;
} PgnDriverAnswers;

typedef struct {
    void* interface_1;
    void* reserved_3;
    int load;
    int free;
    int set_vm;
    void* description;
    void* error_description;
    int release_after_add_ref;
} PgnDriverSQLAnswers;

typedef struct {
    const wchar_t* text;
    uint32_t id;
    int type;
    const void* record;
    int level;
} PgnErrorAnswers;

typedef struct {
    int opened;
    void* description;
    void* error_description;
    int virtual_move;
    int release;
} PgnTableAnswers;

typedef struct {
    const wchar_t* logical_name;
    const wchar_t* db_table_name;
    int items;
    /* The reference was already given back when the struct is read, so this is for a null check or
       a comparison. */
    void* item_by_name;
    void* item_by_index;
    const wchar_t* name_of_b;
    int size_of_b;
    int type_of_b;
    const wchar_t* name_of_0;
} PgnDescriptionAnswers;

typedef struct {
    const wchar_t* user;
    const wchar_t* password;
    const wchar_t* server;
    const wchar_t* database;
    const wchar_t* name;
    int release;
} PgnConnectionAnswers;

/* The slot's text after each call (the record frees or moves it on the next). */
typedef struct {
    /* Holds seven characters and a terminator; longer text is cut. */
    wchar_t allocated[8];
    wchar_t concatenated[8];
    wchar_t replaced[8];
    wchar_t resized[8];
    /* The value of the text pointer once the text was deleted, null if the record cleared it. */
    wchar_t* after_delete;
    uint32_t release;
} PgnRecordAnswers;

void pgn_slots_root(void* object, int answers[4]);
int pgn_slots_driver(void* driver, void* connection, PgnDriverAnswers* out);
int pgn_slots_driver_sql(void* sql, PgnDriverSQLAnswers* out);
void pgn_slots_error(void* error, PgnErrorAnswers* out);
void pgn_slots_error_release(void* error);
void pgn_slots_table(void* table, void* context, PgnTableAnswers* out);
void pgn_slots_description(void* description, PgnDescriptionAnswers* out);
void pgn_slots_connection(void* connection, PgnConnectionAnswers* out);
void pgn_slots_context(void* context, uintptr_t ids[2]);
void pgn_slots_error_record(void* record, PgnRecordAnswers* out);
int pgn_slots_string_allocator(void* allocator);

#ifdef __cplusplus
}
#endif

#endif
