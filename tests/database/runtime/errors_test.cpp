// The exception screen, its error log, and the file-table screen.
#include "database/runtime/errors.h"

#include <algorithm>
#include <random>
#include <regex>

#include "ui/dialog.h"
#include "ui/message.h"

#include "tests/driver/driver_fixture.h"

using ErrorsTest = DriverTest;

TEST_F(ErrorsTest, ExceptionScreenSplitsTheMessageAndShowsTheStatus) {
  const std::string longMessage = std::string(50, 'A') + std::string(70, 'B') + "CUT OFF";
  PRODUCTDISPERR(longMessage, 53, "FARPOPEN(OpenRptFiles%)", "");
  EXPECT_EQ(Row(3).substr(21), "PROGRAM EXCEPTION HAS OCCURRED");
  EXPECT_EQ(Row(6), "  PROGRAM EXCEPTION:  " + std::string(50, 'A'));
  EXPECT_EQ(Row(7), "  " + std::string(70, 'B'));
  EXPECT_EQ(Row(8).substr(22, 5), "   53");
  EXPECT_EQ(Row(10), "  MODULE:             FARPOPEN(OpenRptFiles%)");
  EXPECT_EQ(Row(2), std::string(80, '\xCD'));
  EXPECT_EQ(Row(11).substr(0, 1), "\xC4");
  EXPECT_EQ(Row(11).substr(1, 10), " Rel:1.0  ");
  EXPECT_EQ(Row(12).substr(1, 21), "LAST DOSFile ERR/FILE");
  EXPECT_EQ(Row(16).substr(1, 21), "Far/Str/CM/DG/Stk/EMS");
  EXPECT_TRUE(std::regex_match(Row(16).substr(22), std::regex(" \\d+/ \\d+\\| \\d+/ \\d+/ \\d+/ \\d+/\\|noEMM")))
      << Row(16);
  EXPECT_EQ(Row(25), "Enter=Exit  F1=Redisplay Help");

  PRODUCTDISPERR(std::string(50, 'C'), 0, "M", "");
  EXPECT_EQ(Row(7), "");
}

// "LAST TRACECODE/PROC" names the program's routine entered last: the
// message line, windows and the exception screen's own drawing in between
// hand the name back.
TEST_F(ErrorsTest, LastTraceProcIsTheRoutineOfTheRunNotTheDrawing) {
  TRACEPROC("FAPROCAL: DepCalc%");
  DISPMESSAGE("Working");
  int handle = 0;
  WINDOWOP(handle, 4, 5, 10, 10, 40, "T");
  WINDOWOP(handle, 0, 0, 0, 0, 0, "");
  EXPECT_STREQ(TRACEPROCNAME, "FAPROCAL: DepCalc%");
  TRACEPROC("FARPOPEN(OpenRptFiles%)");
  PRODUCTDISPERR("Error creating report data file", 61, "FARPOPEN(OpenRptFiles%)", "");
  EXPECT_EQ(Row(15).substr(1, 47), "LAST TRACECODE/PROC   0/FARPOPEN(OpenRptFiles%)");
  DISPDEBUGINFO();
  EXPECT_EQ(Row(21).substr(1, 47), "LAST TRACECODE/PROC   0/FARPOPEN(OpenRptFiles%)");
  EXPECT_STREQ(TRACEPROCNAME, "FARPOPEN(OpenRptFiles%)");
}

TEST_F(ErrorsTest, SupportNumberFollowsTheProductFamily) {
  const struct {
    const char* item6;
    const char* expected;
  } cases[] = {{"QZ", "Support Department at 1-800-QZ-HELP."}, {"FA", "Support Department at 1-800-FA-HELP."}};
  for (const auto& c : cases) {
    Install({{6, c.item6}}, "", {{"FWD_SUPPORT_PHONE_QZ", "1-800-QZ-HELP"}, {"FWD_SUPPORT_PHONE", "1-800-FA-HELP"}});
    PRODUCTDISPERR("X", 1, "M", "");
    EXPECT_EQ(Row(20), std::string("  ") + c.expected);
  }
  Install({{6, "FA"}});
  EXPECT_EQ(SupportPhone(), SUPPORT_PHONE);
}

TEST_F(ErrorsTest, ErrorLogModeAppendsTheErrorAndMarksItem98WithoutWaiting) {
  Install({{98, "0042AB"}, {3, "TIN123"}}, "07");
  ScreenTestKeys("x");
  DISPERR("Error creating report data file", 61, "FARPOPEN(OpenRptFiles%)");
  DISPERR("Second", 53, "M");
  EXPECT_EQ(ScreenTestKeysLeft(), 1);
  EXPECT_EQ(Inst->Item(98), "00421B");
  const std::string log = fwdtest::ReadFile(Inst->Path("FAS/PROG/WK0042__.TMP"));
  const std::string first =
      "The following error occured while processing which may effect the\r\n"
      "results of your request:\r\n"
      "PROGRAM EXCEPTION:    Error creating report data file\r\n"
      "STATUS CODE:           61  MODULE: FARPOPEN(OpenRptFiles%)\r\n"
      "GROUP/TIN IN PROCESS: C:ABC/TIN123\r\n"
      "12-22-2026 10:00:00  WS07\r\n";
  EXPECT_EQ(log.substr(0, first.size()), first);
  EXPECT_NE(log.find("PROGRAM EXCEPTION:    Second\r\n", first.size()), std::string::npos);
  EXPECT_EQ(Row(SCREENLINES), "");
}

TEST_F(ErrorsTest, ErrorLogIdentifierWithAPathWritesNoLog) {
  Install({{98, "1/..X"}});
  DISPERR("Message", 5, "M");
  EXPECT_EQ(Inst->Item(98), "1/..1");
  for (const auto& e : std::filesystem::recursive_directory_iterator(Inst->Root))
    EXPECT_EQ(e.path().filename().string().find("__.TMP"), std::string::npos) << e.path();
}

TEST_F(ErrorsTest, InteractiveModeWaitsForEnter) {
  Install({{98, "0000"}});
  ScreenTestKeys("x{Esc}{Enter}z");
  DISPERR("Message", 53, "M");
  EXPECT_EQ(ScreenTestKeysLeft(), 1);  // the key after Enter stays
  EXPECT_EQ(Row(SCREENLINES), "");
  EXPECT_EQ(Row(6).substr(22), "Message");
}

TEST_F(ErrorsTest, FileTableScreenListsTheOpenFiles) {
  std::string name = "C:\\FAS\\DATA\\LIST.TXT";
  int16_t fileNo = 0, access = DOS_OUTPUT, recLen = 0;
  ASSERT_EQ(OpenCloseDOSFile(0, fileNo, name, access, recLen, 0), 0);
  DISPDEBUGINFO();
  EXPECT_EQ(Row(3).substr(0, 9), "DOS FILES");
  EXPECT_EQ(Row(3).substr(44), "BTRIEVE FILES");
  EXPECT_EQ(Row(4), " 1 2 -1 C:\\FAS\\DATA\\LIST.TXT");
  EXPECT_EQ(Row(17).substr(0, 1), "\xC4");
  OpenCloseDOSFile(1, fileNo, name, access, recLen, 0);
}

// In a worker of the asset loop, warnings and exception screens are kept in
// the order they came and nothing is drawn; the main process shows them.
TEST_F(ErrorsTest, AWorkersWarningsAndExceptionScreensAreKeptInOrder) {
  std::vector<DeferredMessage> kept;
  DeferredMessages = &kept;
  const std::string before = Row(6);
  EXPECT_EQ(DISPWARN("First|warning"), 1);
  DISPERR("Unexpected", 53, "FAPROCAL: DepCalc%");
  DISPWARN("Second");
  DeferredMessages = nullptr;
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].Kind, 'W');
  EXPECT_EQ(kept[0].Text, "First|warning");
  EXPECT_EQ(kept[1].Kind, 'E');
  EXPECT_EQ(kept[1].Text, "Unexpected");
  EXPECT_EQ(kept[1].Status, 53);
  EXPECT_EQ(kept[1].Module, "FAPROCAL: DepCalc%");
  EXPECT_EQ(kept[2].Text, "Second");
  EXPECT_EQ(Row(6), before);  // nothing drawn
}

namespace {

// One thing a walk of assets records: a module or routine error, a
// record-manager or DOS-file error, or an exception screen.
struct ErrorEvent {
  int Kind;    // 0 module error, 1 routine error, 2 record manager, 3 DOS file, 4 exception screen
  int Number;  // error number or status
  int Name;    // which routine or file
};

const char* const kRoutines[] = {"FAPROCAL: DepCalc%", "FAENTITY/GetAssetInfo", "FWDSCHED: WalkAssets",
                                 "FAPROJ(ProjectAsset%)"};
const char* const kFiles[] = {"C:\\FAS\\ENTITY\\FA001.BTV ", "C:\\FAS\\DATA\\FWDSA.DAT", "C:\\FAS\\PROG\\CALCTB95"};

// The "Other Information" rows that tell the errors (the memory row aside).
std::string ErrorRows() {
  std::string rows;
  for (int row = 12; row <= 15; ++row) rows += ScreenTestRow(row) + "\n";
  return rows;
}

// Plays the events; the error rows of every exception screen shown now
// are added to shown.
void Play(const std::vector<ErrorEvent>& events, size_t from, size_t to, std::vector<std::string>& shown) {
  for (size_t i = from; i < to; ++i) {
    const ErrorEvent& e = events[i];
    TRACEPROC(kRoutines[e.Name % 4]);
    switch (e.Kind) {
      case 0: MODULEERROR(e.Number, e.Name); break;
      case 1: ROUTINEERROR(e.Number, kRoutines[e.Name % 4], e.Name); break;
      case 2: LastBtrieveError = {19000 + e.Number, kFiles[e.Name % 3]}; break;
      case 3: LastDOSFileError = {e.Number, kFiles[e.Name % 3]}; break;
      default:
        DISPERR("Unexpected " + std::to_string(e.Number), e.Number, "FAPROCAL");
        if (DeferredMessages == nullptr) shown.push_back(ErrorRows());
    }
  }
}

std::string RecordOfErrors() {
  return std::to_string(MODERROR) + "|" + std::to_string(ZZLASTERR) + "|" + std::to_string(ZZLASTERL) + "|" +
         ZZLASTERRPROC + "|" + std::to_string(LastBtrieveError.Status) + "|" + LastBtrieveError.FileName + "|" +
         std::to_string(LastDOSFileError.Status) + "|" + LastDOSFileError.FileName;
}

}  // namespace

// Whatever errors the walk of every asset meets, and however the walk is
// shared out in ranges to workers, the main process ends with the record of
// errors one process walking every range would have, and each exception
// screen a worker kept tells the errors it would have told in one process.
TEST_F(ErrorsTest, TheRecordOfErrorsOfWorkersIsTheRecordOfOneProcess) {
  std::mt19937 random(20270103);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<ErrorEvent> events(random() % 24);
    for (ErrorEvent& e : events) e = {static_cast<int>(random() % 5), static_cast<int>(random() % 90) + 1,
                                      static_cast<int>(random() % 12)};
    // Some trials start from errors the run recorded before its walk.
    auto start = [&] {
      ResetTraceState();
      LastBtrieveError = trial % 2 ? LastErrorType{19009, kFiles[0]} : LastErrorType{};
      LastDOSFileError = trial % 3 ? LastErrorType{53, kFiles[1]} : LastErrorType{};
      if (trial % 5 == 0) MODULEERROR(61, 7);
      TRACEPROC("FWDSCHED: AssetLoop");
    };

    start();
    std::vector<std::string> alone;
    Play(events, 0, events.size(), alone);
    const std::string one = RecordOfErrors();

    start();
    std::vector<size_t> cuts = {0, events.size()};
    for (int k = static_cast<int>(random() % 4); k > 0; --k) cuts.push_back(random() % (events.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::string> joined;
    for (size_t r = 0; r + 1 < cuts.size(); ++r) {
      // The range's worker: a copy of the main process's state at the
      // fork, its own record, its exception screens kept.
      const RunErrors mainRecord = CaptureRunErrors();
      const char* const mainRoutine = TRACEPROCNAME;
      std::vector<DeferredMessage> kept;
      StartWorkerRunErrors();
      DeferredMessages = &kept;
      Play(events, cuts[r], cuts[r + 1], joined);
      const RunErrors workerRecord = CaptureRunErrors();
      DeferredMessages = nullptr;
      TakeRunErrors(mainRecord);
      TRACEPROCNAME = mainRoutine;
      // The main process joins the range.
      for (const DeferredMessage& m : kept) {
        ShowDeferredError(m);
        joined.push_back(ErrorRows());
      }
      TakeRunErrors(workerRecord);
    }
    EXPECT_EQ(RecordOfErrors(), one) << "trial " << trial;
    EXPECT_EQ(joined, alone) << "trial " << trial;
    if (HasFailure()) break;
  }
}
