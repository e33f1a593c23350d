// Temporary stand-ins for engine routines whose own area has not landed yet.
// Each routine here is called by the execution stages (CalcDepr1,
// CalcDepr2, ExecDep) and by the formulas; each does nothing and changes no
// value. The engineer who builds the real routine deletes its two lines here
// (declaration and definition) and publishes it in the area's own header.
// No stand-in remains: the retirement, credit, listed-property and ADR
// routines are in engine/retire.h, engine/itc.h, engine/listed.h and
// engine/adr.h.
#pragma once
