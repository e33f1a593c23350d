// The report data file and the printing window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/chain.h"
#include "platform/dos/dos.h"
#include "platform/screen/screen.h"
#include "projection/output.h"
#include "projection/project.h"
#include "ui/dialog.h"
#include "ui/message.h"

namespace {
void SetUpWindow(const char* device) {
  ScreenTestReset(25);
  ResetUiWindowState();
  CommonStartState(COMMONBLOCK);
  ReportRequest.ReportNo = "15";
  ReportRequest.OutputDevice = device;
  ReportRequest.AsOfKind = "1";
  ReportRequest.CopiesFlag = "0";
  ReportFileName = CommonFixed("FWDSA.DAT", 30);
}

std::string Row(int row) { return ScreenTestRow(row); }
}  // namespace

TEST(ShowPrintWindow, FieldsByOutputDevice) {
  struct Case { const char* device; const char* deviceText; const char* row16; const char* copies; } cases[] = {
      {"1", "DEVICE: Printer", "COPY:    1", "1"},
      {"2", "DEVICE: Disk File", "FILENAME: FWDSA.DAT", "0"},
      {"3", "DEVICE: Screen", "", "0"},
  };
  for (const auto& c : cases) {
    SetUpWindow(c.device);
    int16_t window = 0;
    ShowPrintWindow(1, window, "FD/BK/AM");
    EXPECT_GT(window, 0);
    EXPECT_NE(Row(6).find("++ PRINTING REPORT ++"), std::string::npos);
    EXPECT_NE(Row(8).find("++ FAS-96 PROJECTION REPORT ++"), std::string::npos);
    EXPECT_EQ(Row(10).substr(29, 16), "BOOK:   FD/BK/AM");
    EXPECT_EQ(Row(12).substr(29, 23), "AS OF:  Fiscal Year End");
    EXPECT_EQ(Row(14).substr(29, std::string(c.deviceText).size()), c.deviceText);
    if (*c.row16) {
      EXPECT_EQ(Row(16).substr(29, std::string(c.row16).size()), c.row16) << c.device;
    } else {
      EXPECT_EQ(Row(16).substr(29, 29), std::string(29, ' ')) << Row(16);
    }
    EXPECT_EQ(ReportRequest.CopiesFlag, c.copies);
    EXPECT_EQ(Row(25).substr(1, 10), "Esc=Cancel");
  }
}

TEST(ShowPrintWindow, AsOfTextAndTitle) {
  SetUpWindow("3");
  ReportRequest.AsOfKind = "2";
  int16_t window = 0;
  ShowPrintWindow(1, window, "FD/BK/AM");
  EXPECT_EQ(Row(12).substr(29, 24), "AS OF:  Last Calculation");

  SetUpWindow("3");
  ReportRequest.ReportNo = "xx";  // not a number: title 0
  window = 0;
  ShowPrintWindow(1, window, "FD/BK/AM");
  EXPECT_NE(Row(8).find("++ ASSET EDIT REPORT ++"), std::string::npos);

  SetUpWindow("3");
  ReportRequest.ReportNo = "17";  // beyond this program's titles: a fixed text
  window = 0;
  ShowPrintWindow(1, window, "FD/BK/AM");
  EXPECT_NE(Row(8).find("++ Ledger Post File ++"), std::string::npos);

  SetUpWindow("3");
  ReportRequest.ReportNo = "16";  // always as of the last calculation
  window = 0;
  ShowPrintWindow(1, window, "FD/BK/AM");
  EXPECT_EQ(Row(12).substr(29, 24), "AS OF:  Last Calculation");
  EXPECT_NE(Row(8).find("++ PROPERTY TAX REPORT ++"), std::string::npos);
}

TEST(OpenRptFiles, ReplacesAnEarlierReport) {
  const auto dir = std::filesystem::temp_directory_path() / ("fwd_open_rpt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "FWDSA.DAT";
  { std::ofstream(file) << "an earlier report that is longer than the new one\n"; }
  ResetProjection();
  ReportFileName = file.string();
  ASSERT_EQ(OpenRptFiles(), 0);
  EXPECT_GT(ReportFileNo, 0);
  RptPrint("LINE");
  EXPECT_EQ(CloseRptFile(), 0);
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "LINE\r\n\f\r\n");
  std::filesystem::remove_all(dir);
}

TEST(OpenRptFiles, MissingDirectoryIsReported) {
  ResetProjection();
  ScreenTestReset(25);
  ReportFileName = "/nonexistent-fwd-dir/FWDSA.DAT";
  EXPECT_NE(OpenRptFiles(), 0);
  EXPECT_EQ(Projection.ReportChannel, 0);
  // Nothing can be written; the report counts as not written.
  RptPrint("LINE");
  EXPECT_NE(CloseRptFile(), 0);
}
