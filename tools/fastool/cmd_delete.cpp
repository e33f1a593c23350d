// fastool delete: assets out of an entity file, every record of each (the
// master record, and the method and detail records of every book).
//
// All or nothing, as the import: the entity is held alone and the records go
// out in one store transaction, committed only when every asset is gone; an
// asset that is not in the entity, or a failed delete, rolls it back and
// leaves the file as it was.
#include <cstdio>
#include <set>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "database/runtime/trace.h"
#include "platform/recordmanager/rmfiles.h"
#include "tools/fastool/fastool.h"
#include "util/cli.h"
#include "util/util.h"

namespace {

const char* const kDeleteUsage = "usage: fastool delete ENTITY-FILE ASSET...";
const char* const kDeleteDescription =
    "Deletes the assets named (their master record and, in every book, their method\n"
    "and detail records) from the entity file. An asset that is not in the entity\n"
    "fails the job and nothing is deleted. To change an asset, import its rows again\n"
    "with fastool import --replace.\n";

// The books of the entity and whether each asset has a master record.
int ReadBooksAndAssets(int16_t& slot, std::vector<std::string>& books, std::set<std::string>& assets) {
  FABookRec b;
  b.RecordClass = "B";
  b.SubType = "01";
  b.BookCode = "  ";
  int status = 0;
  for (status = GetFABook(slot, b, ">=", 0, FAKeyNumber); status == 0 && b.RecordClass == "B";
       status = GetFABook(slot, b, ">", 0, FAKeyNumber))
    books.push_back(b.BookCode);
  if (status != 0 && status != BSTAT_END_OF_FILE && status != BSTAT_KEY_NOT_FOUND) return status;
  FAMasterAssetRec m;
  m.RecordClass = "M";
  m.SubType = "01";
  m.BookCode = "  ";
  m.AssetNumber = std::string(12, ' ');
  for (status = GetFAMasterAsset(slot, m, ">=", 0, FAKeyNumber); status == 0 && m.RecordClass == "M";
       status = GetFAMasterAsset(slot, m, ">", 0, FAKeyNumber))
    assets.insert(QPTRIM(m.AssetNumber));
  if (status != 0 && status != BSTAT_END_OF_FILE && status != BSTAT_KEY_NOT_FOUND) return status;
  return 0;
}

}  // namespace

int CmdDelete(const std::vector<std::string>& args) {
  TRACEPROC("FASTOOL/CmdDelete%");
  auto app = CliApp("fastool delete", kDeleteUsage, kDeleteDescription);
  std::string entityArg;
  std::vector<std::string> assets;
  app->add_option("ENTITY-FILE", entityArg, "the entity file")->required();
  app->add_option("ASSET", assets, "the asset numbers to delete")->required();
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  const std::string path = HostAbsolute(entityArg);
  ResetFARecords();
  FAFileType file;
  // Held alone for the job (a server store keeps its own locks).
  int status = OpenCloseFAFile(BOPEN, file, path, RMPathOnServer(path) ? 0 : -4);
  if (status != 0) {
    const std::string server = RMStoreMessage();
    ToolReason("delete", "cannot open the entity file " + path + " (" + RecordStatusText(status) + ")" +
                             (server.empty() ? "" : " (" + server + ")") + "; nothing was deleted");
    return 1;
  }
  std::string reason;
  std::vector<std::string> books;
  std::set<std::string> present;
  status = ReadBooksAndAssets(file.Slot, books, present);
  if (status != 0) reason = "reading " + path + " stopped (" + RecordStatusText(status) + ")";
  std::string none, key;
  bool inTransaction = false;
  if (status == 0) {
    status = BtrieveFar(BBEGINTRANSACTION, file.Slot, none, key, 0);
    inTransaction = status == 0;
    if (status != 0) reason = "cannot begin the change of " + path + " (" + RecordStatusText(status) + ")";
  }
  for (const std::string& a : assets) {
    if (status != 0) break;
    const std::string asset = ToCodePage437(a);
    if (!present.count(asset)) {
      reason = "asset " + a + " is not in the entity";
      status = 1;
      break;
    }
    status = DeleteAssetRecords(file.Slot, asset, books);
    if (status != 0) reason = "asset " + a + ": a record could not be deleted (" + RecordStatusText(status) + ")";
  }
  if (status == 0) {
    status = BtrieveFar(BENDTRANSACTION, file.Slot, none, key, 0);
    inTransaction = status != 0;
    if (status != 0) reason = "cannot commit the change of " + path + " (" + RecordStatusText(status) + ")";
  }
  if (inTransaction) BtrieveFar(BABORTTRANSACTION, file.Slot, none, key, 0);
  OpenCloseFAFile(BCLOSE, file, path, 0);
  if (status != 0) {
    ToolReason("delete", reason + "; nothing was deleted");
    return 1;
  }
  std::printf("%s: %zu %s deleted\n", path.c_str(), assets.size(), assets.size() == 1 ? "asset" : "assets");
  return 0;
}
