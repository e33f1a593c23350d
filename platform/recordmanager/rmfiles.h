// Whole-file jobs on record-manager files, for the installation tool: the
// specification a file was created with, whether it exists, renaming and
// deleting, in whichever store the path lies (a SQLite file on the host, or
// a table on the database server that FWD_DRIVES maps the directory to).
// Paths are DOS paths or host paths beginning with "/", as for the open.
// Each returns 0 or the record manager's status (recordmanager.h).
#pragma once
#include <string>

// True when the path lies in a directory mapped to a database server.
bool RMPathOnServer(const std::string& path);
// The file and key specification stored in the file (30 when it is not a
// record-manager file of ours, 12 when it does not exist).
int RMReadSpec(const std::string& path, std::string& spec);
// 0 when something of that name exists (ours or not), 12 when nothing does.
int RMFileExists(const std::string& path);
// Renames a file within its store; the new name must not exist (59), also
// when it appears while the rename runs. A SQLite file is synced to the disk
// before it takes the new name and its directory after, so the new name
// stands for the whole file even after a crash; its lock file is not
// carried: it holds no data. On the server the rename is one transaction.
int RMRenameFile(const std::string& from, const std::string& to);
// Deletes a record-manager file of ours (and a SQLite file's lock file).
int RMDeleteFile(const std::string& path);
// The store's message about its last failure since the last open or create
// ("" when it has none): the server store names the server there.
std::string RMStoreMessage();
// The store's message of a failure met by a worker of the asset loop, kept
// as this process's (RMStoreMessage gives it from then on).
void RMTakeStoreMessage(const std::string& message);
