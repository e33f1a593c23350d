// outbatch: the report request. Turns its options into the report request
// of the common block, with the suite's shared report tables, and chains to
// the report program. Started again by the report program's chain (without
// options), it says how that run ended and exits with a status a script can
// test: 0 only when the run ended normally and its report was written.
//
// Which start is which: a request sent by outbatch carries the request
// field "OutbatchState" = "SENT" in the common block; the report program
// carries it unchanged. A start without options that finds "SENT" is the
// return of that run: it is reported and the field becomes "DONE" -- unless
// that run ended normally on the printer or the screen, which goes on to the
// print utility and never comes back here. Any other start without options
// sends the default request.
//
// The report program hands on why a run failed and which assets it left out
// of the totals (driver/outcome.h); outbatch says both on standard error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/chain.h"
#include "driver/outcome.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/chain/common.h"
#include "platform/chain/program.h"
#include "platform/dos/dos.h"
#include "platform/hostfile/hostfile.h"
#include "projection/schedule.h"
#include "projection/schedule_run.h"
#include "util/cli.h"
#include "util/util.h"

namespace {

constexpr int EXIT_BAD_OPTION = EXIT_USAGE;
const char* const kStateField = "OutbatchState";

const char* const kUsage =
    "usage: outbatch [--report N] [--from ASSET] [--to ASSET] [--books B1,B2,B3]\n"
    "                [--device printer|disk|screen] [--tag C] [--as-of fye|calc] [--copies N]\n"
    "                [--schedule FILE [--force]] [--jobs N]";
const char* const kDescription =
    "Requests a report of the entity named by the system control file of the current\n"
    "directory and starts the report program. Defaults: report 15 (FAS-96 PROJECTION\n"
    "REPORT), all assets, books FD,BK,AM, device screen, tag A, figures as of fiscal year\n"
    "end, one copy. The report goes to the print utility (printer, screen) or stays in\n"
    "the data directory as FWDS + WSID + tag + .DAT (disk), and outbatch then says\n"
    "where it is. --schedule also writes the per-asset schedule of the same run to FILE:\n"
    "CSV (.csv), a workbook (.xlsx) or a web page with charts (.html); an existing FILE\n"
    "is replaced only with --force. --jobs sets the report's worker processes (default\n"
    "one per core, or FWD_JOBS). Exit status: 0 the report (and the schedule) was\n"
    "written, 1 the run failed, 2 a bad option.\n";

struct Request {
  int Report = 15;
  std::string From, To;
  bool ToGiven = false;
  std::string Books[3] = {"FD", "BK", "AM"};
  std::string Device = "3";
  std::string Tag = "A";
  std::string AsOf = "1";
  int Copies = 1;
  std::string Schedule;  // host path, "" = none
  bool Force = false;
  int Jobs = 0;          // workers of the report program, 0 = its own choice
};

bool WholeNumber(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::stoi(s);
  return out >= lo && out <= hi;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The options as given, before they are checked.
struct OptionText {
  std::string Report, From, To, Books, Device, Tag, AsOf, Copies, Schedule;
  bool Force = false;
  std::string Jobs;
};

void DeclareOptions(CLI::App& app, OptionText& o) {
  app.add_option("--report", o.Report, "report number, 0 to 16 (default 15)");
  app.add_option("--from", o.From, "first asset number (default: the first asset)");
  app.add_option("--to", o.To, "last asset number (default: the last asset)");
  app.add_option("--books", o.Books, "one to three book codes, book 1 first (default FD,BK,AM)");
  app.add_option("--device", o.Device, "printer, disk or screen (default screen)");
  app.add_option("--tag", o.Tag, "one letter or digit in the report file name (default A)");
  app.add_option("--as-of", o.AsOf, "fye (fiscal year end) or calc (default fye)");
  app.add_option("--copies", o.Copies, "printed copies, 1 to 9 (default 1)");
  app.add_option("--schedule", o.Schedule, "also write the per-asset schedule to FILE (.csv, .xlsx or .html)");
  app.add_flag("--force", o.Force, "with --schedule: replace an existing FILE");
  app.add_option("--jobs", o.Jobs, "worker processes of the report, 1 to 256 (default: one per core)");
}

// The checked request; "" when every option is right, else the reason.
std::string CheckOptions(const CLI::App& app, const OptionText& o, Request& r) {
  TRACEPROC("OUTBATCH/CheckOptions$");
  auto given = [&app](const char* name) { return app.count(name) > 0; };
  if (given("--report") && !WholeNumber(o.Report, 0, 16, r.Report)) return "--report takes a report number from 0 to 16";
  for (const char* name : {"--from", "--to"}) {
    if (!given(name)) continue;
    const std::string& v = std::string(name) == "--from" ? o.From : o.To;
    if (v.size() > 12) return std::string(name) + " takes an asset number of at most 12 characters";
    for (char c : v)
      if (static_cast<unsigned char>(c) < 0x20) return std::string(name) + " holds a control character";
  }
  r.From = o.From;
  r.To = o.To;
  r.ToGiven = given("--to");
  if (given("--books")) {
    std::vector<std::string> books;
    std::string item;
    for (char c : o.Books + ",") {
      if (c == ',') books.push_back(Upper(item)), item.clear();
      else if (c != ' ') item += c;
    }
    if (books.size() > 3) return "--books takes at most three book codes";
    for (int b = 0; b < 3; ++b) r.Books[b] = b < static_cast<int>(books.size()) ? books[b] : "";
    if (r.Books[0].size() != 2) return "--books: the first book is a two-character code";
    for (int b = 1; b < 3; ++b)
      if (!r.Books[b].empty() && r.Books[b].size() != 2) return "--books: a book code has two characters";
  }
  if (given("--device")) {
    if (o.Device == "printer") r.Device = "1";
    else if (o.Device == "disk") r.Device = "2";
    else if (o.Device == "screen") r.Device = "3";
    else return "--device takes printer, disk or screen";
  }
  if (given("--tag")) {
    const unsigned char c = o.Tag.size() == 1 ? static_cast<unsigned char>(o.Tag[0]) : 0;
    if (!(std::isalnum(c) || c == '_' || c == '-')) return "--tag takes one letter or digit";
    r.Tag = o.Tag;
  }
  if (given("--as-of")) {
    if (o.AsOf == "fye") r.AsOf = "1";
    else if (o.AsOf == "calc") r.AsOf = "2";
    else return "--as-of takes fye or calc";
  }
  if (given("--copies") && !WholeNumber(o.Copies, 1, 9, r.Copies)) return "--copies takes a number from 1 to 9";
  if (o.Force && !given("--schedule")) return "--force goes with --schedule";
  if (given("--schedule")) {
    if (ScheduleFormatOf(o.Schedule) == ScheduleFormat::None)
      return "--schedule takes a file name ending in .csv, .xlsx or .html";
    std::error_code ec;
    r.Schedule = std::filesystem::absolute(o.Schedule, ec).lexically_normal().string();
    if (ec) return "--schedule: " + ec.message();
    r.Force = o.Force;
    std::string reason;
    // Refused at once, before the run: nothing is projected for a file that
    // cannot be made.
    if (HostFileCheck(r.Schedule, r.Force, reason) != 0) return "the schedule cannot be written: " + reason;
  }
  if (given("--jobs") && !WholeNumber(o.Jobs, 1, 256, r.Jobs)) return "--jobs takes a number from 1 to 256";
  return "";
}

// The host path of a DOS path, "" when it cannot be mapped.
std::string HostOf(const std::string& dosPath) {
  TRACEPROC("OUTBATCH/HostOf$");
  std::string host;
  return DosMapPath(dosPath, host) == 0 ? host : std::string();
}

// True when the report file ends with the form-feed line that closes every
// report.
bool ReportComplete(const std::string& dosPath) {
  TRACEPROC("OUTBATCH/ReportComplete%");
  const int ch = DosFreeFile();
  if (DosOpen(ch, dosPath, DOS_BINARY, DOS_ACCESS_READ) != 0) return false;
  const int64_t length = DosLOF(ch);
  std::string tail;
  const int status = length >= 3 ? DosGet(ch, length - 2, tail, 3) : 1;
  DosClose(ch);
  return status == 0 && tail == "\f\r\n";
}

// True when the common block left by the report program is the end of a
// run that went on to the print utility (printer or screen output that
// ended normally): that run does not come back here, so a start that finds
// it is no return but a new request.
bool HandedToPrintUtility() {
  TRACEPROC("OUTBATCH/HandedToPrintUtility%");
  if (ReportRequest.OutputDevice == "2" || SYS(106) != "0" || !RunFailureOf(ReportRequest).Reason.empty()) return false;
  const std::string name = QPTRIM(ReportFileName);
  return !name.empty() && !HostOf(name).empty() && DosFileExists(name) && ReportComplete(name);
}

// The end of a run: how it went, from the run's recorded failure, the run
// state and the report file.
int ReportOutcome() {
  TRACEPROC("OUTBATCH/ReportOutcome%");
  const std::string state = SYS(106);
  const std::string name = QPTRIM(ReportFileName);
  const std::string host = name.empty() ? std::string() : HostOf(name);
  const bool exists = !host.empty() && DosFileExists(name);
  // A finished report ends with its form-feed line; a run cut short leaves
  // a file without it.
  const bool written = exists && ReportComplete(name);
  const RunFailure failure = RunFailureOf(ReportRequest);
  const std::vector<std::string> leftOut = LeftOutOf(ReportRequest);
  ReportRequest.Other[kStateField] = "DONE";
  std::string error;
  CommonWrite(CommonPath(), COMMONBLOCK, error);
  const auto& other = ReportRequest.Other;
  const bool scheduled = other.count(ScheduleFileField) && !other.at(ScheduleFileField).empty();
  const std::string outcome = other.count(ScheduleOutcomeField) ? other.at(ScheduleOutcomeField) : "";
  const bool scheduleWritten = !scheduled || outcome == "WRITTEN";
  if (failure.Reason.empty() && state == "0" && written && scheduleWritten) {
    std::printf("outbatch: the report was written to %s\n", host.c_str());
    if (scheduled) std::printf("outbatch: the schedule was written to %s\n", other.at(ScheduleFileField).c_str());
    ReportLeftOutLines("outbatch", leftOut);
    return 0;
  }
  if (!scheduleWritten) {
    const std::string why = outcome.rfind("FAILED: ", 0) == 0
                                ? outcome.substr(8)
                                : "the schedule " + other.at(ScheduleFileField) + " was not written: the report run did not finish it";
    std::fprintf(stderr, "outbatch: %s\n", why.c_str());
  }
  if (!failure.Reason.empty()) {
    const std::string file = failure.File.empty() ? std::string() : HostOf(failure.File);
    std::fprintf(stderr, "outbatch: the report run failed: %s\n",
                 RunFailureLine(failure, file, TXCMPG() + "ERRHLP" + SYS(7)).c_str());
    return 1;
  }
  if (state == "0" && written) {
    // The report is whole; only its schedule is missing.
    std::printf("outbatch: the report was written to %s\n", host.c_str());
    ReportLeftOutLines("outbatch", leftOut);
    return 1;
  }
  // Run state "0" says the report program reached its normal end; without a
  // whole report file it ended without a report (the user abandoned it).
  std::string reason = state == "0" ? std::string("the report run ended without a report")
                                    : "the report run did not end normally (run state \"" + state + "\")";
  if (!written)
    reason += name.empty() ? "; no report file was made"
              : exists     ? "; the report file " + name + " is incomplete"
                           : "; the report file " + name + " is missing";
  std::fprintf(stderr, "outbatch: %s\n", reason.c_str());
  return 1;
}

// An entity number names the entity file FA + number + .BTV; numbers are
// written with three digits. A shorter one ("2") would name another file
// than the entity meant ("002"), and none names no entity at all.
bool EntityNumberUsable(const std::string& number) {
  if (number.empty()) return false;
  const bool digits = number.find_first_not_of("0123456789") == std::string::npos;
  return !(digits && number.size() < 3);
}

// Sends the request: the common block is written and the report program
// started. Returns only when the request could not be sent.
int SendRequest(const Request& r) {
  TRACEPROC("OUTBATCH/SendRequest%");
  CommonStartState(COMMONBLOCK);
  ResetSysCtl();
  GETSYSARRAY();
  if (SCFILEREAD == 0) {
    std::fprintf(stderr,
                 "outbatch: no system control file (??fdsc + WSID) in the current directory; "
                 "run outbatch in an installation directory\n");
    return 1;
  }
  const std::string entity = QPTRIM(SYS(8));
  if (!EntityNumberUsable(entity)) {
    std::fprintf(stderr,
                 "outbatch: system control item 8 (the entity number) holds \"%s\"; entity numbers are written "
                 "with three digits (entity 2 is \"002\", file FA002.BTV): set it with fastool sysctl %s set 8 NNN\n",
                 entity.c_str(), QPTRIM(SCFILENAME).c_str());
    return 1;
  }
  const std::string program = QPTRIM(ReportTables.Programs[static_cast<size_t>(r.Report)]);
  std::string found;
  std::string programDir = HostOf(TXPROG());
  if (FindProgram(program, programDir, found) != 0) {
    std::fprintf(stderr, "outbatch: report %d (%s) is not installed: no program %s\n", r.Report,
                 QPTRIM(ReportTables.Titles[static_cast<size_t>(r.Report)]).c_str(), program.c_str());
    return EXIT_BAD_OPTION;
  }
  ReportRequestType& q = ReportRequest;
  char no[8];
  std::snprintf(no, sizeof no, "%2d", r.Report);
  q.ReportNo = no;
  q.AssetFrom = CommonFixed(r.From, 12);
  // The whole key range: every asset number sorts at or below twelve bytes 255.
  q.AssetTo = r.ToGiven ? CommonFixed(r.To, 12) : std::string(12, '\xFF');
  q.OutputDevice = r.Device;
  q.Book1 = CommonFixed(r.Books[0], 2);
  q.Book2 = CommonFixed(r.Books[1], 2);
  q.Book3 = CommonFixed(r.Books[2], 2);
  q.AsOfKind = r.AsOf;
  q.FileTag = r.Tag;
  q.CopiesFlag = std::to_string(r.Copies);
  q.Other[kStateField] = "SENT";
  if (!r.Schedule.empty()) {
    q.Other[ScheduleFileField] = r.Schedule;
    q.Other[ScheduleReplaceField] = r.Force ? "Y" : "N";
  }
  CHAINRETURN = "OUTBATCH.EXE";
  // The run state is cleared first, so that a run that never ends normally
  // is not taken for one that did.
  PUTSYS(106, "", "W");
  // The report program takes its number of workers from the environment.
  if (r.Jobs > 0) ::setenv("FWD_JOBS", std::to_string(r.Jobs).c_str(), 1);
  RTLCHAIN(program, "");
}

}  // namespace

int main(int argc, char** argv) {
  MODULESTART("OUTBATCH");
  TRACEPROC("OUTBATCH/main%");
  auto app = CliApp("outbatch", kUsage, kDescription);
  OptionText o;
  DeclareOptions(*app, o);
  const int parsed = CliParse(*app, argc, argv);
  if (parsed >= 0) return parsed;
  if (argc == 1) {
    std::string error;
    const int read = CommonRead(CommonPath(), COMMONBLOCK, error);
    if (read == 2) {
      std::fprintf(stderr, "outbatch: %s\n", error.c_str());
      return EXIT_BAD_COMMON;
    }
    if (read == 0 && ReportRequest.Other.count(kStateField) && ReportRequest.Other[kStateField] == "SENT" &&
        !HandedToPrintUtility())
      return ReportOutcome();
  }
  Request r;
  const std::string bad = CheckOptions(*app, o, r);
  if (!bad.empty()) return CliUsageError(*app, bad);
  return SendRequest(r);
}
