// The keyed-file store on a database server (PostgreSQL through libpq), the
// second store behind the record manager's operations (recordmanager.h). The
// record manager hands a call to it when the file's path lies in a directory
// that FWD_DRIVES maps to a database:
//
//   FWD_DRIVES="C=/srv/fas;C:\FAS\ENTITY=pg:service=fas"
//
// An entry "DRIVE:\DIR=pg:CONNINFO" (DIR may be empty for the whole drive,
// "N:\=pg:...") maps that directory and everything below it to the database
// that the libpq connection string CONNINFO names (keyword form "host=db1
// dbname=fas" or URI form "postgresql://db1/fas"). The longest matching
// directory wins; the other files of the drive stay on its host directory.
// Credentials come only from libpq's own places (the service file, the
// password file, PG* environment variables); a connection string holding a
// password is refused. Only paths with a drive letter or rooted at "\" are
// mapped.
//
// In the database a file is
//   fwd_files(name text PRIMARY KEY, format text, spec bytea)
//       one row per file: the name below the mapped directory in capitals
//       ("FA002.BTV", "SUB\X.BTV"), the format mark and the specification
//   "<name>"(recno bigint identity PRIMARY KEY, data bytea NOT NULL)
//       its records, with one index per key on substr(data, position,
//       length) of each segment (plus recno where duplicates are allowed),
//       UNIQUE unless the key allows duplicates. bytea compares as memcmp,
//       so keys order exactly as in the SQLite store.
// File names reach SQL only as quoted identifiers; everything else is a
// bound parameter.
//
// Every open is its own server session. Locks are the session's advisory
// locks, so they vanish when the process (or its connection) ends: key
// (oid << 32), oid the records table's object id, shared by every open and
// exclusive for an exclusive open (-4); (oid << 32) + recno for a record
// lock.
//
// Every read runs in a read snapshot (a REPEATABLE READ transaction) of at
// most RM_PG_BATCH_MS milliseconds, shared by the transactions (19/20/21)
// that only read; reads without a lock going forward along a key fetch
// RM_PG_BATCH rows at a time from it. A write outside a transaction ends the
// snapshot and commits at once; inside one it commits at the end.
//
// Failures answer the record manager's nearest status: server down or the
// connection lost 2, wrong or missing password 46, a table of that name that
// is not ours 30, a statement timeout 2; the message (naming the server,
// never a password) is kept for the caller to show (PgStoreMessage).
#pragma once
#include <string>

constexpr int RM_PG_BATCH = 256;
constexpr int RM_PG_BATCH_MS = 1000;
constexpr int RM_PG_WINDOWS = 64;  // batches held per key: one per region a report walks

// True when the DOS path lies in a directory mapped to a server.
bool PgStoreMapsPath(const std::string& dosPath);
// True when the position block belongs to a file of this store.
bool PgStoreOwns(const std::string& posBlock);
// One record-manager call (create and open of a mapped path, or any
// operation on a position block of this store).
int PgStoreCall(int operation, std::string& posBlock, void* data, int& dataLength, std::string& keyBuffer,
                int keyNumber);
// Closes every file of this store (the reset).
void PgStoreReset();
// In a process just forked: the parent's server sessions are dropped from
// this process's table without a word to the server (the socket stays the
// parent's); the process opens its own.
void PgStoreForgetInherited();
int PgStoreOpenFileCount();

// Whole-file jobs of the tools: the server holds them in one transaction.
// Renames a file of this store (both paths mapped to the same database);
// deletes one. 0 or a status.
int PgStoreRename(const std::string& fromDosPath, const std::string& toDosPath);
int PgStoreDelete(const std::string& dosPath);
// The stored specification of a file (12 when there is none, 30 when the
// name is a table that is not ours); whether anything of that name exists.
int PgStoreReadSpec(const std::string& dosPath, std::string& spec);
int PgStoreExists(const std::string& dosPath);

// The message of the store's last failure since the last open or create
// ("" when there was none).
const std::string& PgStoreMessage();
// The message of a failure met by another process of the run (a worker of
// the asset loop) kept as this process's own.
void PgStoreTakeMessage(const std::string& message);
