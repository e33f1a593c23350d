// The user's abort: Esc pressed during the asset loop asks whether to end
// the run, and how.
#pragma once

// Asks "Terminate? N=Continue, C=Current Report, R=Remaining Reports
// (N/C/R)". N returns and the run goes on; C and R delete the report data
// file, run the end-of-run clean-up and chain onward (C to the report
// selection, R to the menu); returns only when no program could be started.
void UserAbort();
