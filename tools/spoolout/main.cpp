// spoolout: the print utility. Shows or prints the report data file named
// in the common block, then ends.
//   device "3" (screen): through the user's pager ($PAGER, else less, else
//                        more) when standard input and output are a
//                        terminal, else on standard output;
//   device "1" (printer): to the system's print spooler (lp, else lpr) with
//                        the requested copies; without one on standard
//                        output, with a note on standard error.
// The report's CR LF line ends become the host's LF; its form feeds stay, so
// that a printer starts each page on a new sheet.
//
// The pager and the spooler are started directly (no shell) with the report
// on their standard input.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/chain.h"
#include "driver/outcome.h"
#include "database/runtime/trace.h"
#include "platform/chain/common.h"
#include "platform/dos/dos.h"
#include "platform/hostfile/hostfile.h"
#include "projection/picture.h"
#include "util/cli.h"
#include "util/util.h"

extern char** environ;

namespace {

// The report as host text.
bool ReadReport(const std::string& dosPath, std::string& text, std::string& reason) {
  TRACEPROC("SPOOLOUT/ReadReport%");
  const int ch = DosFreeFile();
  int status = DosOpen(ch, dosPath, DOS_BINARY, DOS_ACCESS_READ);
  if (status != 0) {
    reason = "cannot open the report file " + dosPath + " (" + DosErrorText(status) + ")";
    return false;
  }
  std::string data;
  const int64_t length = DosLOF(ch);
  if (length > 0) status = DosGet(ch, 1, data, static_cast<int>(length));
  DosClose(ch);
  if (status != 0) {
    reason = "cannot read the report file " + dosPath + " (" + DosErrorText(status) + ")";
    return false;
  }
  text.clear();
  for (size_t i = 0; i < data.size(); ++i)
    if (!(data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) text += data[i];
  return true;
}

// A program found on the PATH, "" when none.
std::string OnPath(const std::string& name) {
  TRACEPROC("SPOOLOUT/OnPath$");
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const std::string path = DosEnviron("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      const std::string full = dir + "/" + name;
      if (access(full.c_str(), X_OK) == 0) return full;
    }
    start = end + 1;
  }
  return "";
}

// Runs program with args, the text on its standard input; its exit status
// (127 when it could not be started).
int RunWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& text) {
  TRACEPROC("SPOOLOUT/RunWithInput%");
  int fds[2];
  if (pipe(fds) != 0) return 127;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    return 127;
  }
  // A pager that quits early closes the pipe: that is no failure.
  std::signal(SIGPIPE, SIG_IGN);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ToStdout(const std::string& text) {
  TRACEPROC("SPOOLOUT/ToStdout%");
  const size_t n = std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && n == text.size() ? 0 : 1;
}

int ShowOnScreen(const std::string& text) {
  TRACEPROC("SPOOLOUT/ShowOnScreen%");
  if (!(isatty(0) && isatty(1))) return ToStdout(text);
  std::string pager = DosEnviron("PAGER");
  std::vector<std::string> args;
  if (!pager.empty() && pager.find(' ') == std::string::npos) pager = OnPath(pager);
  else pager.clear();
  if (pager.empty()) {
    pager = OnPath("less");
    if (!pager.empty()) args = {"-S"};  // report lines are wide: no folding
  }
  if (pager.empty()) pager = OnPath("more");
  if (pager.empty()) return ToStdout(text);
  return RunWithInput(pager, args, text) == 0 ? 0 : 1;
}

int Print(const std::string& text, int copies) {
  TRACEPROC("SPOOLOUT/Print%");
  std::string spooler = OnPath("lp");
  std::vector<std::string> args;
  if (!spooler.empty()) {
    args = {"-n", std::to_string(copies)};
  } else if (!(spooler = OnPath("lpr")).empty()) {
    args = {"-#" + std::to_string(copies)};
  } else {
    std::fprintf(stderr, "spoolout: no print spooler (lp or lpr) is installed; the report follows on standard output\n");
    return ToStdout(text);
  }
  const int status = RunWithInput(spooler, args, text);
  if (status != 0) {
    std::fprintf(stderr, "spoolout: the print spooler %s ended with status %d\n", spooler.c_str(), status);
    return 1;
  }
  std::fprintf(stderr, "spoolout: the report was sent to the printer (%d %s)\n", copies, copies == 1 ? "copy" : "copies");
  return 0;
}

// The report data file named in the common block (or report, a host path)
// as one web page with its pages as tables and its charts, at out.
int WriteHtml(const std::string& out, bool force, const std::string& report) {
  TRACEPROC("SPOOLOUT/WriteHtml%");
  std::string reason;
  if (HostFileCheck(out, force, reason) != 0) {
    std::fprintf(stderr, "spoolout: the page cannot be written: %s\n", reason.c_str());
    return EXIT_USAGE;
  }
  std::string path = report;
  if (path.empty()) {
    ReceiveCommon();
    path = QPTRIM(ReportFileName);
    if (path.empty()) {
      std::fprintf(stderr, "spoolout: the common block names no report file (give one with --report)\n");
      return 1;
    }
  } else if (path[0] != '/') {
    std::error_code ec;
    path = std::filesystem::absolute(path, ec).string();  // a host path as the user gave it
  }
  std::string text;
  if (!ReadReport(path, text, reason)) {
    std::fprintf(stderr, "spoolout: %s\n", reason.c_str());
    return 1;
  }
  ReportPicture picture;
  if (PictureOfReportText(text, picture, reason) != 0) {
    std::fprintf(stderr, "spoolout: %s cannot be shown: %s\n", path.c_str(), reason.c_str());
    return 1;
  }
  picture.Source = path;
  const int err = WritePictureFile(picture, out, force);
  if (err != 0) {
    std::fprintf(stderr, "spoolout: the page %s was not written: %s\n", out.c_str(), HostFileErrorText(err).c_str());
    return 1;
  }
  std::fprintf(stderr, "spoolout: the report was written as a web page to %s\n", out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TRACEPROC("SPOOLOUT/main%");
  auto app = CliApp("spoolout",
                    "usage: spoolout (started by a chain)\n"
                    "       spoolout --html FILE [--force] [--report DATFILE]",
                    "Shows the report data file named in the common block (FWD_COMMON) on the terminal\n"
                    "for device 3, or sends it to the print spooler for device 1. With --html, writes\n"
                    "that report (or DATFILE, written earlier) as one web page with its pages and\n"
                    "charts to FILE.\n");
  std::string html, report;
  bool force = false;
  app->add_option("--html", html, "write the report as a web page to FILE");
  app->add_flag("--force", force, "with --html: replace an existing FILE");
  app->add_option("--report", report, "with --html: the report data file to show (a host path)");
  const int parsed = CliParse(*app, argc, argv);
  if (parsed >= 0) return parsed;
  if ((force || !report.empty()) && html.empty()) return CliUsageError(*app, "--force and --report go with --html");
  if (!html.empty()) return WriteHtml(html, force, report);
  ReceiveCommon();
  MODULESTART("SPOOLOUT");
  const std::string name = QPTRIM(ReportFileName);
  if (name.empty()) {
    std::fprintf(stderr, "spoolout: the common block names no report file\n");
    return 1;
  }
  std::string text, reason;
  if (!ReadReport(name, text, reason)) {
    std::fprintf(stderr, "spoolout: %s\n", reason.c_str());
    return 1;
  }
  if (ReportRequest.OutputDevice == "1") {
    int copies = ReportRequest.CopiesFlag.size() == 1 && ReportRequest.CopiesFlag[0] >= '1' &&
                         ReportRequest.CopiesFlag[0] <= '9'
                     ? ReportRequest.CopiesFlag[0] - '0'
                     : 1;
    const int status = Print(text, copies);
    ReportLeftOutLines("spoolout", LeftOutOf(ReportRequest));
    return status;
  }
  const int status = ShowOnScreen(text);
  // The assets the report left out, once the report has been shown.
  ReportLeftOutLines("spoolout", LeftOutOf(ReportRequest));
  return status;
}
