// Worker processes of the asset loop: the requested assets split into
// many short contiguous ranges (chunks) in key order, each worker taking the
// next chunk when it is through with its last, each a forked process with
// its own entity-file connection and its own copy of every subsystem's
// state (record buffers, array form, engine context, projection arrays),
// the totals joined in chunk order. See docs/performance.md for the reasons.
//
// What the workers share, read-only after start-up: the calculation tables,
// the entity header, the report request and the book-level values, all
// loaded by the main process before the fork.
#pragma once
#include <string>

// The number of workers a run of this size uses: FWD_JOBS when it is set
// (a whole number from 1), else the machine's cores; never more than one
// worker for every MinAssetsPerWorker assets, and one when a per-asset
// schedule is written or the trace is on (TESTFLAG).
constexpr int MinAssetsPerWorker = 500;
int ProjectionJobs(int assets);

// The asset loop over workers. false when the run takes one worker (a small
// range, one core, FWD_JOBS=1) or the
// workers could not be started: then nothing was projected yet. true when
// the workers ran: the run state holds the joined result as if this process
// had walked every range itself (counts, found flags, totals, the masters
// left out, the first record that could not be read, the assets left out),
// and each worker's warnings and exception screens were shown in range
// order. A worker that ended
// without its result (a crash, a kill) ends every other worker and leaves
// DRIVER.WorkerFailure set.
bool ParallelAssetLoop();

// In a worker: one more asset projected (the running count goes to the
// main process now and then). Nothing in the main process.
void WorkerAssetDone();

// Ends (kills) and reaps every worker still running. Safe to call at any
// time and more than once.
void EndWorkers();
