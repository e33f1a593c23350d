// Report data file: creation, lines, the final form feed; the printing
// window.
#include "projection/output.h"

#include "driver/trace.h"
#include "platform/dos/dos.h"
#include "projection/project.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {
// The first error of the file is the one the user is told about.
void NoteWriteError(int err) {
  MODULEERROR(err);
  if (Projection.ReportWriteError == 0) Projection.ReportWriteError = err;
}

// A character that may stand in a DOS file name without changing where the
// name points: no separator, drive colon, wildcard or control character.
bool FileNameChar(unsigned char c) {
  if (c < 32 || c == 127) return false;
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return false;
    default:
      return true;
  }
}
}  // namespace

int BuildReportFileName(const std::string& wsid, const std::string& fileTag, std::string& name) {
  TRACEPROC("FARPOPEN(BuildReportFileName%)");
  name = "FWDS" + wsid + fileTag + ".DAT";
  for (unsigned char c : wsid + fileTag)
    if (!FileNameChar(c)) return DOSERR_BAD_FILE_NAME;
  if (name.find("..") != std::string::npos) return DOSERR_BAD_FILE_NAME;
  return 0;
}

void RptPrint(const std::string& line) {
  if (Projection.ReportChannel == 0) {
    NoteWriteError(DOSERR_BAD_FILE_NUMBER);
    return;
  }
  const int err = DosPrint(Projection.ReportChannel, line, true);
  if (err != 0) NoteWriteError(err);
  else ++Projection.ReportLines;
}

void RptTab(std::string& line, int col) {
  if (col < 1) col = 1;
  const std::size_t target = static_cast<std::size_t>(col - 1);
  if (line.size() > target) {
    RptPrint(line);
    line.assign(target, ' ');
  } else {
    line.resize(target, ' ');
  }
}

int CloseRptFile() {
  TRACEPROC("FARPOPEN(CloseRptFile%)");
  if (Projection.ReportChannel != 0) {
    RptPrint(std::string(1, '\f'));
    const int err = DosClose(Projection.ReportChannel);
    if (err != 0) NoteWriteError(err);
    Projection.ReportChannel = 0;
  }
  return Projection.ReportWriteError;
}
