// Worker processes of the asset loop (see workers.h).
#include "driver/workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/records.h"
#include "platform/chain/common.h"
#include "platform/chain/program.h"
#include "platform/recordmanager/recordmanager.h"
#include "platform/recordmanager/rmfiles.h"
#include "database/runtime/errors.h"
#include "database/runtime/trace.h"
#include "driver/chain.h"
#include "driver/driver.h"
#include "platform/screen/screen.h"
#include "projection/project.h"
#include "projection/schedule.h"
#include "ui/dialog.h"
#include "ui/userabort.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

namespace fs = std::filesystem;

// ---------- messages from a worker to the main process ----------
//
// Each message is one type byte, a 4-byte length and its bytes: 'P' the
// running count (8 bytes) and the asset last projected (12 characters);
// 'S' the chunk it takes (4 bytes); 'R' the chunk (4 bytes) and its
// result, once for every chunk it takes.

class Writer {
 public:
  std::string Bytes;
  void Raw(const void* p, size_t n) { Bytes.append(static_cast<const char*>(p), n); }
  void Int(int64_t v) { Raw(&v, sizeof v); }
  void Text(const std::string& s) {
    Int(static_cast<int64_t>(s.size()));
    Bytes += s;
  }
};

class Reader {
 public:
  explicit Reader(const std::string& b) : Bytes(b) {}
  bool Ok = true;
  void Raw(void* p, size_t n) {
    if (At + n > Bytes.size()) {
      Ok = false;
      std::memset(p, 0, n);
      return;
    }
    std::memcpy(p, Bytes.data() + At, n);
    At += n;
  }
  int64_t Int() {
    int64_t v = 0;
    Raw(&v, sizeof v);
    return v;
  }
  std::string Text() {
    const int64_t n = Int();
    if (!Ok || n < 0 || At + static_cast<size_t>(n) > Bytes.size()) {
      Ok = false;
      return {};
    }
    std::string s = Bytes.substr(At, static_cast<size_t>(n));
    At += static_cast<size_t>(n);
    return s;
  }

 private:
  const std::string& Bytes;
  size_t At = 0;
};

// What a worker hands back: everything of the run state its range changed.
struct WorkerResult {
  int64_t AssetsProcessed = 0;
  int64_t AnyAssetProcessed = 0;
  int64_t UnusableMasters = 0;
  int64_t BookFound[4] = {};
  CentTotals Totals;
  int64_t ReadFailStatus = 0;
  std::string ReadFailAsset, ReadFailBook, MasterNumber;
  std::string StoreMessage;  // the store's words about its last failure
  RunErrors Errors;          // the record of errors the worker made
  int64_t Worker = 0;        // which worker (1 for the first) projected the chunk
  SchedulePart Schedule;     // what the chunk added to a per-asset schedule
  std::vector<ProjectionState::LeftOutAsset> LeftOut;
  std::vector<DeferredMessage> Messages;  // warnings and exception screens, in order
};

void PackErrors(Writer& w, const RunErrors& e) {
  w.Int(e.HasModule);
  w.Int(e.ModError);
  w.Int(e.LastErr);
  w.Int(e.LastErl);
  w.Text(e.LastErrProc);
  w.Int(e.HasBtrieve);
  w.Int(e.Btrieve.Status);
  w.Text(e.Btrieve.FileName);
  w.Int(e.HasDosFile);
  w.Int(e.DosFile.Status);
  w.Text(e.DosFile.FileName);
}

void UnpackErrors(Reader& rd, RunErrors& e) {
  e.HasModule = rd.Int() != 0;
  e.ModError = static_cast<int16_t>(rd.Int());
  e.LastErr = static_cast<int16_t>(rd.Int());
  e.LastErl = static_cast<int16_t>(rd.Int());
  e.LastErrProc = rd.Text();
  e.HasBtrieve = rd.Int() != 0;
  e.Btrieve.Status = static_cast<int>(rd.Int());
  e.Btrieve.FileName = rd.Text();
  e.HasDosFile = rd.Int() != 0;
  e.DosFile.Status = static_cast<int>(rd.Int());
  e.DosFile.FileName = rd.Text();
}

std::string Pack(const WorkerResult& r) {
  Writer w;
  w.Int(r.AssetsProcessed);
  w.Int(r.AnyAssetProcessed);
  w.Int(r.UnusableMasters);
  for (int64_t f : r.BookFound) w.Int(f);
  w.Raw(&r.Totals, sizeof r.Totals);
  w.Int(r.ReadFailStatus);
  w.Text(r.ReadFailAsset);
  w.Text(r.ReadFailBook);
  w.Text(r.MasterNumber);
  w.Text(r.StoreMessage);
  PackErrors(w, r.Errors);
  w.Int(r.Worker);
  w.Int(r.Schedule.Assets);
  w.Int(r.Schedule.Rows);
  w.Int(r.Schedule.LeftOutCount);
  w.Int(static_cast<int64_t>(r.Schedule.LeftOut.size()));
  for (const LeftOutAsset& a : r.Schedule.LeftOut) {
    w.Text(a.Number);
    w.Text(a.Reason);
  }
  w.Int(r.Schedule.Error);
  w.Text(r.Schedule.ErrorText);
  w.Int(r.Schedule.From);
  w.Int(r.Schedule.Bytes);
  w.Int(static_cast<int64_t>(r.LeftOut.size()));
  for (const auto& a : r.LeftOut) {
    w.Text(a.Asset);
    w.Text(a.Book);
    w.Text(a.Reason);
    w.Int(a.Year);
  }
  w.Int(static_cast<int64_t>(r.Messages.size()));
  for (const auto& m : r.Messages) {
    w.Int(m.Kind);
    w.Text(m.Text);
    w.Int(m.Status);
    w.Text(m.Module);
    PackErrors(w, m.Errors);
    w.Text(m.Routine);
  }
  return w.Bytes;
}

bool Unpack(const std::string& bytes, WorkerResult& r) {
  Reader rd(bytes);
  r.AssetsProcessed = rd.Int();
  r.AnyAssetProcessed = rd.Int();
  r.UnusableMasters = rd.Int();
  for (int64_t& f : r.BookFound) f = rd.Int();
  rd.Raw(&r.Totals, sizeof r.Totals);
  r.ReadFailStatus = rd.Int();
  r.ReadFailAsset = rd.Text();
  r.ReadFailBook = rd.Text();
  r.MasterNumber = rd.Text();
  r.StoreMessage = rd.Text();
  UnpackErrors(rd, r.Errors);
  r.Worker = rd.Int();
  r.Schedule.Assets = rd.Int();
  r.Schedule.Rows = rd.Int();
  r.Schedule.LeftOutCount = rd.Int();
  const int64_t listed = rd.Int();
  for (int64_t i = 0; rd.Ok && i < listed; ++i) {
    LeftOutAsset a;
    a.Number = rd.Text();
    a.Reason = rd.Text();
    r.Schedule.LeftOut.push_back(a);
  }
  r.Schedule.Error = static_cast<int>(rd.Int());
  r.Schedule.ErrorText = rd.Text();
  r.Schedule.From = rd.Int();
  r.Schedule.Bytes = rd.Int();
  const int64_t n = rd.Int();
  for (int64_t i = 0; rd.Ok && i < n; ++i) {
    ProjectionState::LeftOutAsset a;
    a.Asset = rd.Text();
    a.Book = rd.Text();
    a.Reason = rd.Text();
    a.Year = static_cast<int>(rd.Int());
    r.LeftOut.push_back(a);
  }
  const int64_t m = rd.Int();
  for (int64_t i = 0; rd.Ok && i < m; ++i) {
    DeferredMessage d;
    d.Kind = static_cast<char>(rd.Int());
    d.Text = rd.Text();
    d.Status = static_cast<int>(rd.Int());
    d.Module = rd.Text();
    UnpackErrors(rd, d.Errors);
    d.Routine = rd.Text();
    r.Messages.push_back(d);
  }
  return rd.Ok;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SendMessage(int fd, char type, const std::string& payload) {
  std::string m(1, type);
  const uint32_t n = static_cast<uint32_t>(payload.size());
  m.append(reinterpret_cast<const char*>(&n), sizeof n);
  m += payload;
  return WriteAll(fd, m);
}

// ---------- the work, shared out ----------
//
// The requested masters are cut into many more contiguous ranges (chunks)
// than there are workers; each worker takes the next chunk not yet taken
// when it is through with its last one, so that a worker whose chunks hold
// more records, or whose core is busy with other work, simply takes fewer
// of them, and no worker is left with a long range at the end. Each chunk's
// result comes back on its own and the main process joins them in chunk
// (key) order.
//
// The main process finds the chunks by walking the masters in key order:
// a small entity is walked whole before the workers start and cut into
// even chunks; a large one is cut every StreamedChunk masters as the walk
// goes on, beside the workers, which start on the first chunks at once.

// A chunk boundary: the asset number (12 characters) of the chunk's first
// master.
struct Bound {
  char Asset[12];
};
constexpr int32_t MaxBounds = 1 << 16;

// In memory shared by the main process and its workers (an anonymous
// shared mapping made before the fork). The main process alone writes the
// boundaries and Published and Final; chunk i (0-based) runs from
// boundary i-1 (the request's first asset for chunk 0) up to boundary i,
// the last chunk to the end of the request.
struct ChunkQueue {
  std::atomic<int32_t> Next{0};       // the next chunk to take
  std::atomic<int32_t> Limit{0};      // no chunk from this one on is taken: a chunk before it could not be read
  std::atomic<int32_t> Published{0};  // boundaries written
  std::atomic<int32_t> Final{-1};     // the number of chunks, once the walk has ended
  Bound Bounds[MaxBounds];
};
ChunkQueue* QUEUE = nullptr;

// Chunks per worker when the entity is cut whole: enough that the last
// chunks to finish are short beside a worker's share; each costs one
// message and one key lookup.
constexpr int ChunksPerWorker = 8;
constexpr int64_t MinAssetsPerChunk = 64;
// Masters in a chunk of an entity cut as the walk goes.
constexpr int64_t StreamedChunk = 256;

std::string ChunkFrom(int c) {
  return c == 0 ? ReportRequest.AssetFrom : std::string(QUEUE->Bounds[c - 1].Asset, 12);
}
// "" for the last chunk.
std::string ChunkStopAt(int c) {
  return c < QUEUE->Published.load() ? std::string(QUEUE->Bounds[c].Asset, 12) : std::string();
}

// ---------- the worker's side ----------

// Set in a worker process only.
struct WorkerSide {
  int Fd = -1;
  int Index = 0;         // 1 for the first worker
  bool KillSelf = false; // FWD_TEST_KILL_WORKER names this worker
  int64_t Done = 0;      // assets projected, every chunk together
  std::vector<DeferredMessage> Messages;
};
WorkerSide WORKER;

constexpr int ProgressEvery = 64;  // assets between two running counts

void SendProgress() {
  std::string payload(reinterpret_cast<const char*>(&WORKER.Done), sizeof WORKER.Done);
  payload += DRIVER.MasterNumber;
  SendMessage(WORKER.Fd, 'P', payload);
}

// The run state a chunk adds to, emptied before each chunk: the chunk's
// result is what it added.
void StartChunk() {
  DRIVER.AssetsProcessed = 0;
  DRIVER.AnyAssetProcessed = 0;
  DRIVER.UnusableMasters = 0;
  DRIVER.MasterNumber.clear();
  Projection.Book1Found = 0;
  Projection.Book2Found = 0;
  Projection.Book3Found = 0;
  Projection.Totals = CentTotals{};
  Projection.ReadFailStatus = 0;
  Projection.ReadFailAsset.clear();
  Projection.ReadFailBook.clear();
  Projection.LeftOut.clear();
  WORKER.Messages.clear();
  StartWorkerRunErrors();
  RMTakeStoreMessage("");
  if (Projection.KeepResults == 1) ScheduleStartPart();
}

WorkerResult ChunkResult() {
  WorkerResult r;
  r.AssetsProcessed = DRIVER.AssetsProcessed;
  r.AnyAssetProcessed = DRIVER.AnyAssetProcessed;
  r.UnusableMasters = DRIVER.UnusableMasters;
  r.BookFound[1] = Projection.Book1Found;
  r.BookFound[2] = Projection.Book2Found;
  r.BookFound[3] = Projection.Book3Found;
  r.Totals = Projection.Totals;
  r.ReadFailStatus = Projection.ReadFailStatus;
  r.ReadFailAsset = Projection.ReadFailAsset;
  r.ReadFailBook = Projection.ReadFailBook;
  r.MasterNumber = DRIVER.MasterNumber;
  // The store's words go with the failure they explain.
  if (r.ReadFailStatus != 0) r.StoreMessage = RMStoreMessage();
  r.Errors = CaptureRunErrors();
  r.LeftOut = Projection.LeftOut;
  r.Messages = WORKER.Messages;
  r.Worker = WORKER.Index;
  if (Projection.KeepResults == 1) r.Schedule = ScheduleEndPart();
  return r;
}

// Takes the next chunk, waiting for the main process's walk to reach its
// end: its index, or -1 when none is left.
int TakeChunk() {
  const int32_t i = QUEUE->Next.fetch_add(1);
  for (;;) {
    if (i >= QUEUE->Limit.load()) return -1;
    if (i < QUEUE->Published.load(std::memory_order_acquire)) return i;
    const int32_t final = QUEUE->Final.load(std::memory_order_acquire);
    if (final >= 0) return i < final ? i : -1;
    ::usleep(200);
  }
}

[[noreturn]] void WorkerMain(int index, int fd, int scheduleFd, pid_t parent) {
  // A worker ends with the main process, takes no signal meant for the
  // terminal's foreground, and never draws on the terminal or waits for a
  // key.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(3);
  ::setpgid(0, 0);
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGTSTP, SIG_IGN);
  SCREENSTATE.Backend = SCREEN_BACKEND_HEADLESS;
  SCREENSTATE.KeyQueue.clear();
  SCREENSTATE.LogPath.clear();
  WORKER.Fd = fd;
  WORKER.Index = index;
  // For the tests of a worker that dies: FWD_TEST_KILL_WORKER=k kills
  // worker k (1 = the first started) after its first asset.
  if (const char* v = std::getenv("FWD_TEST_KILL_WORKER")) WORKER.KillSelf = std::atoi(v) == index;
  // For the tests of a store that fails for one worker only:
  // FWD_TEST_WORKER_OPEN_FAULT="k:status" makes worker k's open of the
  // entity fail with that record-manager status.
  if (const char* v = std::getenv("FWD_TEST_WORKER_OPEN_FAULT")) {
    const std::string text = v;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && std::atoi(text.substr(0, colon).c_str()) == index)
      RMTESTFAULTS.OpenStatus = std::atoi(text.substr(colon + 1).c_str());
  }
  DeferredMessages = &WORKER.Messages;
  if (Projection.KeepResults == 1) ScheduleStartWorker(scheduleFd);

  // The main process's connection to the entity file stays the main
  // process's; the worker reads through its own.
  ForgetInheritedBtrieveSlots();
  const std::string path = FAFile.FullPath;
  FAFile.Slot = 0;
  // What the worker records of errors goes back to the main process; what
  // the main process had recorded before the fork is its own.
  StartWorkerRunErrors();
  const int status = OpenCloseFAFile(0, FAFile, path, -1);
  const RunErrors openErrors = CaptureRunErrors();
  bool sent = true;
  for (int i = TakeChunk(); i >= 0 && sent; i = TakeChunk()) {
    sent = SendMessage(fd, 'S', std::string(reinterpret_cast<const char*>(&i), sizeof i));
    StartChunk();
    if (status != 0) {
      // Without the entity the chunk fails before its first master record.
      TakeRunErrors(openErrors);
      Projection.ReadFailStatus = status;
    } else {
      WalkAssets(ChunkFrom(i), ChunkStopAt(i));
    }
    const WorkerResult r = ChunkResult();
    // One process stops at the first record it cannot read: no chunk after
    // this one is taken.
    if (r.ReadFailStatus != 0) {
      int32_t limit = QUEUE->Limit.load();
      while (i < limit && !QUEUE->Limit.compare_exchange_weak(limit, i)) {
      }
    }
    sent = sent && SendMessage(fd, 'R', std::string(reinterpret_cast<const char*>(&i), sizeof i) + Pack(r));
    if (sent) SendProgress();
    if (r.ReadFailStatus != 0) break;
  }
  // No clean-up of the main process's state (files, terminal, common
  // block) runs here: _exit leaves all of it alone.
  WriteRunProfile();
  ::_exit(sent ? 0 : 4);
}

// ---------- the main process's side ----------

struct Worker {
  pid_t Pid = 0;
  int Fd = -1;
  std::string Buffer;  // bytes received, not yet a whole message
  int64_t Done = 0;    // running count
  std::string LastAsset;
  int ScheduleFd = -1; // its private file of schedule rows (-1: no schedule)
  int Current = -1;    // the chunk it works on (-1: none)
  int LastChunk = -1;  // the chunk it took last
  bool Garbled = false;  // a message that could not be read
  bool Reaped = false;
  int WaitStatus = 0;
};
std::vector<Worker> WORKERS;

struct ChunkOutcome {
  bool HasResult = false;
  WorkerResult Result;
};
// Grown while the walk publishes chunks: a deque, so that growing never
// copies the results already in (each holds a whole set of totals).
std::deque<ChunkOutcome> OUTCOMES;

void ReapWorker(Worker& w, bool wait) {
  if (w.Reaped || w.Pid <= 0) return;
  int st = 0;
  const pid_t r = ::waitpid(w.Pid, &st, wait ? 0 : WNOHANG);
  if (r == w.Pid) {
    w.Reaped = true;
    w.WaitStatus = st;
  }
}

void SignalWorkers(int sig) {
  for (Worker& w : WORKERS)
    if (!w.Reaped && w.Pid > 0) ::kill(w.Pid, sig);
}

// The messages of a worker's buffer taken in.
void TakeMessages(Worker& w) {
  for (;;) {
    if (w.Buffer.size() < 5) return;
    uint32_t n = 0;
    std::memcpy(&n, w.Buffer.data() + 1, sizeof n);
    if (w.Buffer.size() < 5 + static_cast<size_t>(n)) return;
    const char type = w.Buffer[0];
    const std::string payload = w.Buffer.substr(5, n);
    w.Buffer.erase(0, 5 + static_cast<size_t>(n));
    int32_t chunk = -1;
    if ((type == 'S' || type == 'R') && payload.size() >= sizeof chunk) std::memcpy(&chunk, payload.data(), sizeof chunk);
    const bool known = chunk >= 0 && static_cast<size_t>(chunk) < OUTCOMES.size();
    if (type == 'P' && payload.size() >= sizeof(int64_t)) {
      std::memcpy(&w.Done, payload.data(), sizeof(int64_t));
      w.LastAsset = payload.substr(sizeof(int64_t));
    } else if (type == 'S' && known) {
      w.Current = chunk;
      w.LastChunk = chunk;
    } else if (type == 'R' && known && chunk == w.Current) {
      ChunkOutcome& o = OUTCOMES[static_cast<size_t>(chunk)];
      o.HasResult = Unpack(payload.substr(sizeof chunk), o.Result);
      if (!o.HasResult) w.Garbled = true;
      w.Current = -1;
    } else {
      w.Garbled = true;
    }
  }
}

void ShowRunningCount() {
  int64_t total = 0;
  std::string asset;
  for (const Worker& w : WORKERS) {
    total += w.Done;
    if (!w.LastAsset.empty()) asset = w.LastAsset;
  }
  DRIVER.AssetsProcessed = static_cast<int32_t>(total);
  if (!asset.empty()) FAMasterAsset.AssetNumber = asset;
  ShowAssetProgress();
}

// Esc while the workers run: they are held while the question is asked, as
// the one-process loop is; "N" lets them go on, "C" and "R" end them (the
// clean-up of the abort does) and the run.
void AskOnEsc() {
  if (!ScreenKeyWaiting()) return;
  const std::string key = ScreenInkey();  // any other key is dropped
  if (key != "\x1b") return;
  SignalWorkers(SIGSTOP);
  UserAbort();
  SignalWorkers(SIGCONT);
}

// The pipes of the workers not yet ended, with the worker of each.
struct WorkerPipes {
  std::vector<pollfd> Fds;
  std::vector<size_t> Which;  // index into WORKERS of each
};
WorkerPipes OpenPipes() {
  WorkerPipes p;
  for (size_t i = 0; i < WORKERS.size(); ++i)
    if (WORKERS[i].Fd >= 0) {
      p.Fds.push_back({WORKERS[i].Fd, POLLIN, 0});
      p.Which.push_back(i);
    }
  return p;
}

// One read of a worker's pipe: what came is added to its buffer and its
// whole messages taken in. Returns what the read gave (errno as it left).
ssize_t ReadPipe(Worker& w) {
  char buf[65536];
  const ssize_t got = ::read(w.Fd, buf, sizeof buf);
  if (got > 0) {
    w.Buffer.append(buf, static_cast<size_t>(got));
    TakeMessages(w);
  }
  return got;
}

// Takes in what the workers have sent so far, without waiting, while the
// main process is busy with the walk of the masters: a worker's pipe
// holds 64 KB, a few chunk results, and a worker whose pipe is full waits
// until somebody reads it. Only chunks already published can have been
// taken, so the outcomes are made room for up to those. An ended worker
// is left for Supervise.
void DrainWorkers() {
  WorkerPipes p = OpenPipes();
  if (p.Fds.empty() || ::poll(p.Fds.data(), p.Fds.size(), 0) <= 0) return;
  const auto published = static_cast<size_t>(QUEUE->Published.load());
  if (OUTCOMES.size() < published) OUTCOMES.resize(published);
  for (size_t k = 0; k < p.Fds.size(); ++k)
    if ((p.Fds[k].revents & POLLIN) != 0) ReadPipe(WORKERS[p.Which[k]]);
}

// Waits for every worker's results and end; the first worker that ended
// without the result of the chunk it was on (or with a bad status) ends the
// others. Returns the index of that worker, or -1.
int Supervise() {
  int failed = -1;
  for (;;) {
    WorkerPipes pipes = OpenPipes();
    std::vector<pollfd>& fds = pipes.Fds;
    const std::vector<size_t>& which = pipes.Which;
    if (fds.empty()) break;
    const int n = ::poll(fds.data(), fds.size(), 40);
    if (n < 0 && errno != EINTR) break;
    for (size_t k = 0; n > 0 && k < fds.size(); ++k) {
      if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Worker& w = WORKERS[which[k]];
      const ssize_t got = ReadPipe(w);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        ::close(w.Fd);
        w.Fd = -1;
        ReapWorker(w, true);
        const bool clean = w.Current < 0 && !w.Garbled && w.Buffer.empty() && WIFEXITED(w.WaitStatus) &&
                           WEXITSTATUS(w.WaitStatus) == 0;
        if (!clean && failed < 0) {
          failed = static_cast<int>(which[k]);
          // The report cannot be whole without this worker's chunk: the
          // others stop now.
          SignalWorkers(SIGKILL);
        }
      }
    }
    ShowRunningCount();
    if (failed < 0) AskOnEsc();
  }
  for (Worker& w : WORKERS) ReapWorker(w, true);
  return failed;
}

// How a worker that gave no result ended, in words.
std::string HowItEnded(const Worker& w) {
  if (WIFSIGNALED(w.WaitStatus)) return "was ended by signal " + NumTextTrim(WTERMSIG(w.WaitStatus));
  if (WIFEXITED(w.WaitStatus) && WEXITSTATUS(w.WaitStatus) != 0)
    return "ended with status " + NumTextTrim(WEXITSTATUS(w.WaitStatus));
  return "ended without its result";
}

// The joined result, in chunk order, as the one-process loop leaves it:
// chunks after the first one that could not be read are not taken (the
// one-process loop stops there). false when a chunk before that has no
// result.
bool JoinResults() {
  auto& P = Projection;
  DRIVER.AssetsProcessed = 0;
  for (const ChunkOutcome& o : OUTCOMES) {
    if (!o.HasResult) return false;
    const WorkerResult& r = o.Result;
    DRIVER.AssetsProcessed += static_cast<int32_t>(r.AssetsProcessed);
    if (r.AnyAssetProcessed) DRIVER.AnyAssetProcessed = 1;
    DRIVER.UnusableMasters += static_cast<int32_t>(r.UnusableMasters);
    if (r.BookFound[1]) P.Book1Found = 1;
    if (r.BookFound[2]) P.Book2Found = 1;
    if (r.BookFound[3]) P.Book3Found = 1;
    AddCentTotals(P.Totals, r.Totals);
    P.LeftOut.insert(P.LeftOut.end(), r.LeftOut.begin(), r.LeftOut.end());
    for (const DeferredMessage& m : r.Messages) {
      if (m.Kind == 'E') ShowDeferredError(m);
      else DISPWARN(m.Text);
    }
    TakeRunErrors(r.Errors);
    if (!r.StoreMessage.empty()) RMTakeStoreMessage(r.StoreMessage);
    if (Projection.KeepResults == 1) {
      const size_t k = static_cast<size_t>(r.Worker - 1);
      ScheduleAddPart(r.Schedule, k < WORKERS.size() ? WORKERS[k].ScheduleFd : -1);
    }
    if (r.ReadFailStatus != 0) {
      P.ReadFailStatus = static_cast<int>(r.ReadFailStatus);
      P.ReadFailAsset = r.ReadFailAsset;
      P.ReadFailBook = r.ReadFailBook;
      // A master record that could not be read before the chunk projected
      // any (the first of the chunk, or the worker could not open the
      // entity at all) comes, for one process, after the last master of
      // the chunks before.
      if (P.ReadFailBook.empty() && P.ReadFailAsset.empty()) P.ReadFailAsset = QPTRIM(DRIVER.MasterNumber);
    }
    if (!r.MasterNumber.empty()) DRIVER.MasterNumber = r.MasterNumber;
    if (r.ReadFailStatus != 0) break;
  }
  return true;
}

// The main process's walk of the projectable masters of the requested
// range in key order.
struct MasterWalk {
  int64_t Count = 0;   // masters walked
  bool Ended = false;  // at the end of the request, or a read failed
  bool Failed = false; // a read failed (the worker of the last chunk meets it too)
  std::string Last;    // asset number of the master walked last
};

// Walks up to limit more masters (every one when limit < 0) in one read
// transaction, handing each asset number (12 characters) to take.
template <class Take>
void WalkMasters(MasterWalk& w, int64_t limit, Take take) {
  if (w.Ended) return;
  const std::string assetTo = QPTRIM(ReportRequest.AssetTo);
  FAMasterAsset.RecordClass = "M";
  FAMasterAsset.SubType = "01";
  FAMasterAsset.BookCode = "  ";
  FAMasterAsset.AssetNumber = w.Count == 0 ? ReportRequest.AssetFrom : w.Last;
  const bool inRead = BeginEntityRead() == 0;
  int status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, w.Count == 0 ? ">=" : ">", 0, 1);
  for (int64_t n = 0;; ++n) {
    if (status != 0 || FAMasterAsset.RecordClass != "M" || FAMasterAsset.SubType != "01" ||
        FAMasterAsset.BookCode != "  " || QPTRIM(FAMasterAsset.AssetNumber) > assetTo) {
      w.Ended = true;
      w.Failed = status != 0 && status != BSTAT_END_OF_FILE && status != BSTAT_KEY_NOT_FOUND;
      break;
    }
    take(FAMasterAsset.AssetNumber, w.Count);
    w.Last = FAMasterAsset.AssetNumber;
    ++w.Count;
    if (limit >= 0 && n + 1 >= limit) break;
    status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, ">", 0, 1);
  }
  if (inRead) EndEntityRead();
}

void Publish(const std::string& asset) {
  const int32_t p = QUEUE->Published.load();
  if (p >= MaxBounds) return;  // the last chunk is longer
  std::memcpy(QUEUE->Bounds[p].Asset, CommonFixed(asset, 12).data(), 12);
  QUEUE->Published.store(p + 1, std::memory_order_release);
}

void FreeQueue() {
  if (QUEUE != nullptr) ::munmap(QUEUE, sizeof(ChunkQueue));
  QUEUE = nullptr;
}

// A private file for a worker's schedule rows, beside the schedule (whose
// disk takes the rows anyway): made and its name removed at once, so that
// it goes with the last descriptor, however the run ends. -1 when it
// cannot be made.
int OpenSchedulePart() {
  const std::string dir = fs::path(SCHEDULE.Path).parent_path().string();
  std::string name = (dir.empty() ? std::string(".") : dir) + "/.fwdsched-rows-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

void CloseScheduleParts() {
  for (Worker& w : WORKERS) {
    if (w.ScheduleFd >= 0) ::close(w.ScheduleFd);
    w.ScheduleFd = -1;
  }
}

// How the main process failed to end the asset loop with a whole result.
std::string FailureText(int failed) {
  const Worker& w = WORKERS[static_cast<size_t>(std::max(failed, 0))];
  const int c = failed >= 0 ? std::max(w.Current, w.LastChunk) : -1;
  if (c < 0) return "A worker of the asset loop ended without its result.";
  const std::string from = QPTRIM(ChunkFrom(c)), stopAt = QPTRIM(ChunkStopAt(c));
  return "The worker projecting the assets from " + (from.empty() ? std::string("the first") : from) +
         (stopAt.empty() ? "" : " up to " + stopAt) + " " + HowItEnded(w) + ".";
}

}  // namespace

int ProjectionJobs(int assets) {
  // A workbook schedule is written by one process (schedule.h).
  if (Projection.KeepResults == 1 && !ScheduleTakesWorkers()) return 1;
  // A traced run (TESTFLAG) is one process: the trace follows the routines
  // of every asset in order, and its debug prompt waits at the terminal.
  if (TESTFLAG > 0) return 1;
  long jobs = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (const char* v = std::getenv("FWD_JOBS"); v != nullptr && *v != '\0') {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, std::max(1, assets)));
  }
  if (jobs < 1) jobs = 1;
  return static_cast<int>(std::max<long>(1, std::min<long>(jobs, assets / MinAssetsPerWorker)));
}

bool ParallelAssetLoop() {
  TRACEPROC("FWDSCHED: ParallelAssetLoop");
  // One worker at most whatever the size: no walk of the masters first.
  const int most = ProjectionJobs(1 << 30);
  if (most < 2) return false;
  void* shared = ::mmap(nullptr, sizeof(ChunkQueue), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return false;
  EndWorkers();
  QUEUE = new (shared) ChunkQueue;
  QUEUE->Limit.store(INT32_MAX);
  // The walk's reads are the split's own, not the run's: whatever they
  // leave in the record of errors is put back as it was.
  const RunErrors before = CaptureRunErrors();
  // First as many masters as the most workers take at least: a range no
  // larger is cut whole, into even chunks, before the workers start.
  MasterWalk walk;
  std::vector<std::string> first;
  WalkMasters(walk, int64_t{most} * MinAssetsPerWorker + 1,
              [&](const std::string& asset, int64_t) { first.push_back(asset); });
  const int jobs = walk.Ended ? ProjectionJobs(static_cast<int>(walk.Count)) : most;
  if (jobs < 2 || walk.Failed) {
    // One process (which meets and reports a failed read itself).
    TakeRunErrors(before);
    FreeQueue();
    return false;
  }
  if (walk.Ended) {
    const int64_t n = walk.Count;
    const int64_t chunks = std::max<int64_t>(jobs, std::min<int64_t>(int64_t{jobs} * ChunksPerWorker, n / MinAssetsPerChunk));
    for (int64_t k = 1; k < chunks; ++k) Publish(first[static_cast<size_t>(n * k / chunks)]);
    QUEUE->Final.store(QUEUE->Published.load() + 1, std::memory_order_release);
  } else {
    for (size_t k = StreamedChunk; k < first.size(); k += StreamedChunk) Publish(first[k]);
  }
  first.clear();
  first.shrink_to_fit();

  WORKERS.assign(static_cast<size_t>(jobs), Worker{});
  if (Projection.KeepResults == 1) {
    bool made = true;
    for (Worker& w : WORKERS) made = made && (w.ScheduleFd = OpenSchedulePart()) >= 0;
    if (!made) {
      // No room for the rows beside the schedule: one process writes it.
      CloseScheduleParts();
      WORKERS.clear();
      TakeRunErrors(before);
      FreeQueue();
      return false;
    }
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t self = ::getpid();
  for (Worker& w : WORKERS) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(p[0]);
      for (Worker& other : WORKERS)
        if (other.Fd >= 0) ::close(other.Fd);
      WorkerMain(static_cast<int>(&w - WORKERS.data()) + 1, p[1], w.ScheduleFd, self);
    }
    ::close(p[1]);
    if (pid < 0) {
      ::close(p[0]);
      break;
    }
    w.Pid = pid;
    w.Fd = p[0];
  }
  if (WORKERS.front().Pid <= 0) {
    // Not one worker could be started: this process walks the whole range.
    TakeRunErrors(before);
    CloseScheduleParts();
    WORKERS.clear();
    FreeQueue();
    return false;
  }
  // Fewer workers than asked for (the system's process limit): those that
  // started take every chunk.
  while (WORKERS.back().Pid <= 0) {
    if (WORKERS.back().ScheduleFd >= 0) ::close(WORKERS.back().ScheduleFd);
    WORKERS.pop_back();
  }

  // The rest of the masters cut while the workers take the first chunks. A
  // read that fails ends the walk: the worker of the last chunk meets the
  // same failure and reports it, as one process would.
  const int64_t walked = walk.Count;
  OUTCOMES.clear();
  WalkMasters(walk, -1, [&](const std::string& asset, int64_t i) {
    if (i >= walked && i % StreamedChunk == 0) {
      Publish(asset);
      DrainWorkers();
    }
  });
  QUEUE->Final.store(QUEUE->Published.load() + 1, std::memory_order_release);
  TakeRunErrors(before);
  // What came in during the walk is kept.
  OUTCOMES.resize(static_cast<size_t>(QUEUE->Final.load()));

  const int failed = Supervise();
  if (failed >= 0 || !JoinResults()) DRIVER.WorkerFailure = FailureText(failed);
  CloseScheduleParts();
  WORKERS.clear();
  OUTCOMES.clear();
  FreeQueue();
  return true;
}

void WorkerAssetDone() {
  if (WORKER.Fd < 0) return;
  if (WORKER.KillSelf) ::raise(SIGKILL);
  if (++WORKER.Done % ProgressEvery != 0) return;
  SendProgress();
}

void EndWorkers() {
  if (WORKER.Fd >= 0) return;  // a worker has no workers of its own
  SignalWorkers(SIGKILL);
  for (Worker& w : WORKERS) {
    if (w.Fd >= 0) ::close(w.Fd);
    w.Fd = -1;
    ReapWorker(w, true);
  }
  CloseScheduleParts();
  WORKERS.clear();
  OUTCOMES.clear();
  FreeQueue();
}
