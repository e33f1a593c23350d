// Report data file: creation, lines, the final form feed; the printing
// window.
#include "projection/output.h"

#include "driver/chain.h"
#include "database/runtime/errors.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "platform/screen/screen.h"
#include "ui/dialog.h"
#include "ui/message.h"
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

int OpenRptFiles() {
  TRACEPROC("FARPOPEN(OpenRptFiles%)");
  const std::string name = QPRTRIM(ReportFileName);
  DosKill(name);  // an earlier report of the same name is replaced; a missing one is no error
  int status = 0;
  ReportFileNo = static_cast<int16_t>(DosFreeFile());
  if (ReportFileNo == 0) status = DOSERR_TOO_MANY_FILES;
  else status = DosOpen(ReportFileNo, name, DOS_OUTPUT);
  if (status != 0) {
    // The routine's own handler: the error is kept under its full trace name.
    ROUTINEERROR(status, "FARPOPEN(OpenRptFiles%)");
    ReportFileNo = 0;
    DISPERR("Error creating report data file", status, "FARPOPEN(OpenRptFiles%)");
  }
  Projection.ReportChannel = ReportFileNo;
  Projection.ReportWriteError = 0;
  Projection.ReportLines = 0;
  return status;
}

namespace {
// Entry n of a text table, trimmed; "" when the table has no such entry.
std::string TableText(const std::vector<std::string>& table, int n) {
  if (n < 0 || n >= static_cast<int>(table.size())) return "";
  return QPTRIM(table[n]);
}

void ShowField(int row, int col, int width, int colorIdx, int mode, const std::string& text) {
  PRINTFIELDS(row, col, width, colorIdx, mode, "", std::string_view(text));
}
}  // namespace

void ShowPrintWindow(int16_t copies, int16_t& window, const std::string& bookList) {
  TRACEPROC("FARPOPEN(ShowPrintWindow)");
  const auto& R = ReportRequest;
  std::string asOf = "Last Calculation";
  if (R.ReportNo != "16" && R.AsOfKind.substr(0, 1) == "1") asOf = "Fiscal Year End";

  int handle = window;
  WINDOWOP(handle, 4, 4, 19, 19, 63, "");
  window = static_cast<int16_t>(handle);

  ShowField(6, 20, 43, 4, PF_BLINK, CENTERIT("++ PRINTING REPORT ++", 43));
  // A report number that is not a number selects title 0.
  const std::string title = R.ReportNo == "17" ? "Ledger Post File" : TableText(ReportTables.Titles, NumIntValue(R.ReportNo));
  ShowField(8, 20, 43, 4, PF_WRITE, CENTERIT("++ " + title + " ++", 43));
  ShowField(10, 30, 29, 4, PF_WRITE, "BOOK:   " + bookList);
  ShowField(12, 30, 32, 4, PF_WRITE, "AS OF:  " + asOf);
  const std::string device = R.OutputDevice.substr(0, 1);
  ShowField(14, 30, 29, 4, PF_WRITE, "DEVICE: " + TableText(ReportTables.Devices, NumIntValue(device)));
  if (device == "2") {
    ShowField(16, 30, 29, 4, PF_WRITE, "FILENAME: " + QPRTRIM(ReportFileName));
  } else if (device == "1") {
    if (ReportRequest.CopiesFlag.substr(0, 1) == "0") ReportRequest.CopiesFlag = "1";
    ShowField(16, 30, 29, 4, PF_WRITE, "COPY:   " + NumText(copies));
  }
  ShowField(25, 2, 15, 0, PF_WRITE, "Esc=Cancel");
  ScreenLocate(2, 1);
}
