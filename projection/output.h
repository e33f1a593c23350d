// The report data file and the printing window.
//
// The report is written as text lines ended by carriage return and line
// feed into "FWDS" + WSID + file tag + ".DAT" in the data directory; the
// print utility reads it after the chain. Lines hold at most 119 characters.
#pragma once
#include <cstdint>
#include <string>

constexpr int ReportWidth = 119;

// Deletes and creates the report data file named by ReportFileName (already
// prefixed with the data directory) and keeps its channel in ReportFileNo.
// 0, or the run-time error number of the failed creation (after the
// exception screen "Error creating report data file").
int OpenRptFiles();

// Draws the printing window: report title, books, as-of text, device and
// file name or copies. The window handle is returned through window.
void ShowPrintWindow(int16_t copies, int16_t& window, const std::string& bookList);

// Report name from the workstation identifier and the file tag:
// "FWDS" + wsid + tag + ".DAT". Returns 0, or 64 (bad file name) when either
// part holds a character that could lead outside the data directory (a path
// separator, a drive colon, "..", a control character).
int BuildReportFileName(const std::string& wsid, const std::string& fileTag, std::string& name);

// One line into the report data file, CR LF appended. A failed write is
// recorded (MODULEERROR) and kept in Projection.ReportWriteError; the run
// goes on.
void RptPrint(const std::string& line);

// Column-tab positioning within a line being built: when the line already
// reaches past column col (counted from 1) it is written out and the text
// continues on a new line at col; otherwise it is padded to col.
void RptTab(std::string& line, int col);

// Writes the final form feed line and closes the report data file. Returns
// the first write or close error of the whole file (0 = written completely).
int CloseRptFile();

