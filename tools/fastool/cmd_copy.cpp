// fastool copy: a record-manager file from one store to the other (or to
// another name in the same store), whole or not at all.
#include <cstdio>

#include "database/btrieve.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "platform/recordmanager/rmfiles.h"
#include "tools/fastool/fastool.h"
#include "util/cli.h"

namespace {

const char* const kCopyUsage = "usage: fastool copy SOURCE DEST";
const char* const kCopyDescription =
    "Copies the record-manager file SOURCE (an entity file, a help file) to DEST\n"
    "with its specification and every record, keeping the record numbers. Either\n"
    "may be a file on disk or a file on the database server: a DOS path such as\n"
    "C:\\FAS\\ENTITY\\FA002.BTV in a directory that FWD_DRIVES maps to a server\n"
    "(see docs/database.md). The copy is written under a temporary name and takes\n"
    "DEST's name only when it is whole, so DEST is never half written; an\n"
    "existing DEST is refused. SOURCE is opened exclusively: while another\n"
    "workstation has it open, the copy is refused.\n";

constexpr int BEGIN_TRANSACTION = 19, END_TRANSACTION = 20;

// The store's own words about a failure, after ours.
std::string WithStoreMessage(const std::string& reason) { return reason + StoreDetail(); }

// Copies every record of source into the empty file dest, in key 0 order.
// 0, or 1 with message set.
int CopyRecords(const std::string& source, const std::string& dest, long& count, std::string& message) {
  TRACEPROC("FASTOOL/CopyRecords%");
  int16_t from = 0, to = 0;
  std::string none, key = source + " ";
  int status = BtrieveFar(BOPEN, from, none, key, -4);
  if (status == 19085) {
    message = source + " is in use by another workstation";
    return 1;
  }
  if (status != 0) {
    message = WithStoreMessage("cannot open " + source + " (" + RecordStatusText(status) + ")");
    return 1;
  }
  key = dest + " ";
  status = BtrieveFar(BOPEN, to, none, key, -1);
  if (status != 0) {
    message = WithStoreMessage("cannot open the copy " + dest + " (" + RecordStatusText(status) + ")");
    BtrieveFar(BCLOSE, from, none, key, 0);
    return 1;
  }
  // One transaction where the store has them (fewer round trips to a server).
  key.clear();
  const bool transaction = BtrieveFar(BEGIN_TRANSACTION, to, none, key, 0) == 0;
  std::string data(65535, '\0');
  key.assign(255, ' ');
  count = 0;
  for (status = BtrieveFar(BGETFIRST, from, data, key, 0); status == 0;
       status = BtrieveFar(BGETNEXT, from, data, key, 0)) {
    std::string insertKey;
    const int put = BtrieveFar(BINSERT, to, data, insertKey, 0);
    if (put != 0) {
      status = put;
      message = WithStoreMessage("writing record " + std::to_string(count + 1) + " to " + dest + " failed (status " +
                                 std::to_string(put) + ")");
      break;
    }
    ++count;
    data.assign(65535, '\0');
  }
  if (status == 19009) {
    status = 0;
    if (transaction) {
      key.clear();
      status = BtrieveFar(END_TRANSACTION, to, none, key, 0);
      if (status != 0) message = WithStoreMessage("the copy " + dest + " could not be committed (" +
                                                  RecordStatusText(status) + ")");
    }
  } else if (message.empty()) {
    message = WithStoreMessage("reading record " + std::to_string(count + 1) + " of " + source +
                               " failed (" + RecordStatusText(status) + ")");
  }
  key.clear();
  BtrieveFar(BCLOSE, to, none, key, 0);
  BtrieveFar(BCLOSE, from, none, key, 0);
  return status == 0 ? 0 : 1;
}

}  // namespace

int CmdCopy(const std::vector<std::string>& args) {
  TRACEPROC("FASTOOL/CmdCopy%");
  auto app = CliApp("fastool copy", kCopyUsage, kCopyDescription);
  std::string sourceArg, destArg;
  app->add_option("SOURCE", sourceArg, "the record-manager file to copy")->required();
  app->add_option("DEST", destArg, "the new file (on disk or on the server)")->required();
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  const std::string source = HostAbsolute(sourceArg), dest = HostAbsolute(destArg);

  std::string spec;
  int status = RMReadSpec(source, spec);
  if (status != 0) {
    ToolReason("copy", WithStoreMessage(source + (status == 12   ? " does not exist"
                                                  : status == 30 ? " is not a record-manager file"
                                                                 : " cannot be read (status " +
                                                                       std::to_string(19000 + status) + ")")));
    return 1;
  }
  status = RMFileExists(dest);
  if (status == 0) {
    ToolReason("copy", dest + " exists already (a copy never replaces a file)");
    return 1;
  }
  if (status != 12) {
    ToolReason("copy", WithStoreMessage("cannot reach " + dest + " (status " + std::to_string(19000 + status) + ")"));
    return 1;
  }
  // The copy is made under a name of its own beside DEST (this process's),
  // then renamed: what a copy that was killed left under such a name (a
  // half-made file, which is no record-manager file yet) never stands in the
  // way of the next copy.
  const std::string temp = DosUniqueName(dest + ".COPY");
  status = CreateBtrieveFile(temp, spec, 1);
  long count = 0;
  std::string message;
  if (status != 0) {
    message = WithStoreMessage("cannot create " + temp + " (" + RecordStatusText(status) + ")");
  } else if (CopyRecords(source, temp, count, message) == 0) {
    status = RMRenameFile(temp, dest);
    if (status != 0) message = WithStoreMessage("cannot name the copy " + dest + " (status " +
                                                std::to_string(19000 + status) + ")");
  } else {
    status = 1;
  }
  int16_t scratch = 0;
  std::string none, key;
  BtrieveFar(BRESET, scratch, none, key, 0);
  if (status != 0) {
    RMDeleteFile(temp);
    ToolReason("copy", message + "; nothing was written");
    return 1;
  }
  std::printf("%s: %ld records copied from %s\n", dest.c_str(), count, source.c_str());
  return 0;
}
