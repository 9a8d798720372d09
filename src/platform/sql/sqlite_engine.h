// The two SQLite libraries behind one table of functions. They export the same names, so neither can be linked: each is
// loaded privately when first needed. For use inside this folder only.
//
// A connection with a key uses SQLCipher, every other one SQLite. Debian's SQLCipher holds SQLite 3.15, so the
// program's own SQL must run on that too: 1 and 0, not TRUE and FALSE, and no window functions where the engine does
// not say that it has them (SQLiteDatabase::RanksRows).
#pragma once

#include <sqlite3.h>

// clang-format off
#define SQLITE_ENGINE_FUNCTIONS(F) \
    F(open_v2) F(close_v2) F(busy_timeout) F(busy_handler) F(errmsg) F(errcode) F(get_autocommit) F(changes) F(total_changes) F(last_insert_rowid) \
    F(extended_errcode) F(file_control) F(exec) F(prepare_v2) F(step) F(reset) F(finalize) F(clear_bindings) \
    F(bind_parameter_count) F(bind_null) F(bind_int64) F(bind_double) F(bind_text64) F(bind_blob64) \
    F(column_count) F(column_name) F(column_value) F(value_type) F(value_int64) F(value_double) F(value_text) \
    F(value_blob) F(value_bytes) F(backup_init) F(backup_step) F(backup_finish) \
    F(create_function_v2) F(create_collation_v2) F(result_int) F(result_double) F(result_text64) F(result_blob64) \
    F(result_null) F(result_error) F(interrupt) F(stmt_readonly) F(get_auxdata) F(set_auxdata) \
    F(create_module_v2) F(declare_vtab) F(result_int64) F(vfs_find) F(vfs_register) F(mutex_alloc) F(mutex_enter) \
    F(mutex_leave) F(db_config) F(libversion_number) F(stmt_status) F(db_release_memory) F(commit_hook) \
    F(wal_hook) F(wal_checkpoint) F(db_readonly)
// clang-format on

namespace sql {

struct Engine {
#define SQLITE_ENGINE_MEMBER(name) decltype(&sqlite3_##name) name = nullptr;
    SQLITE_ENGINE_FUNCTIONS(SQLITE_ENGINE_MEMBER)
#undef SQLITE_ENGINE_MEMBER

    // Only the engine that encrypts has it.
    int (*key)(sqlite3* handle, const void* key, int size) = nullptr;
    // Where a result's column comes from; only an engine built to tell has them.
    decltype(&sqlite3_column_table_name) column_table_name = nullptr;
    decltype(&sqlite3_column_origin_name) column_origin_name = nullptr;
    // The folder of temporary files that a connection has named to the engine, under the engine's lock of its file
    // layer (SQLITE_MUTEX_STATIC_VFS1).
    char** temp_directory = nullptr;

    // The current SQLite, for plain files and memory. Throws DatabaseException when the library is missing.
    static const Engine& plain();
    // SQLCipher, which holds an older SQLite. It also opens plain files.
    static const Engine& cipher();
    // Whether cipher() has loaded its library, or begun to.
    static bool cipherIsLoading();
};

} // namespace sql
