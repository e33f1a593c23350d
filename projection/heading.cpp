// Page heading of the projection report.
#include "projection/heading.h"

#include "database/records.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "projection/output.h"
#include "projection/project.h"
#include "util/numtext.h"
#include "util/util.h"

std::string FixDates(int32_t& date) {
  TRACEPROC("FAUTREPT(FixDates)");
  const std::string s = NumTextTrim(static_cast<double>(date));
  // A seven-digit date has lost the leading zero of its month.
  const std::string month = s.size() < 8 ? "0" + s.substr(0, 1) : s.substr(0, 2);
  const std::string lastSix = s.size() > 6 ? s.substr(s.size() - 6) : s;
  const std::string day = lastSix.substr(0, 2);
  const std::string year = s.size() > 2 ? s.substr(s.size() - 2) : s;
  return month + "/" + day + "/" + year;
}

// Captures the run date and time once, so that every page of the run shows
// the same moment even when printing spans a change of minute or day.
static void CaptureRunDateTime() {
  if (!Projection.RunDate.empty()) return;
  const std::string d = DosDate();  // MM-DD-YYYY
  if (d.size() >= 10) Projection.RunDate = d.substr(0, 2) + "/" + d.substr(3, 2) + "/" + d.substr(8, 2);
  Projection.RunTime = DosTime();
}

ReportHeadingTexts ReportHeading() {
  CaptureRunDateTime();
  ReportHeadingTexts h;
  h.EntityName = PADIT(FAHeader.EntityName, " ", "R", 50).substr(0, 50);
  h.EntityNo = SYS(8);
  h.TaxId = PADIT(FAHeader.TaxId, " ", "R", 12).substr(0, 12);
  int32_t yearEnd = FAHeader.LastClosedYearEnd + 1;  // the current fiscal year end
  h.YearEnd = FixDates(yearEnd);
  h.Books = PADIT(Projection.BookList, " ", "R", 30).substr(0, 30);
  h.RunDate = Projection.RunDate;
  h.RunTime = Projection.RunTime;
  return h;
}

void CommonPgHdr() {
  TRACEPROC("FAPROPRT: CommonPgHdr");
  const ReportHeadingTexts h = ReportHeading();
  RptPrint(std::string(1, '\f'));

  RptPrint("ENTITY: " + h.EntityName);

  std::string line = "ENTITY NO: " + h.EntityNo;
  RptTab(line, 20);
  line += "TAX ID: " + h.TaxId;
  RptTab(line, 104);
  line += "DATE: " + h.RunDate;
  RptPrint(line);

  line = "YEAR END: " + h.YearEnd;
  RptTab(line, 104);
  line += "TIME: " + h.RunTime;
  RptPrint(line);

  line = "BOOK: " + h.Books;
  RptTab(line, 45);
  line += "ASSORTED DEPRECIATION METHODS";
  RptTab(line, 104);
  line += "PAGE: " + NumTextTrim(Projection.PageNo);
  RptPrint(line);

  line.clear();
  RptTab(line, 48);
  RptPrint(line + "FAS-96 PROJECTION REPORT");
  RptPrint("");
  line.clear();
  RptTab(line, 59);
  RptPrint(line + "YEAR");
}
