// The parental lock (read from the user's registry file, lifted for the run
// by its password) and the start-up system check (memory size and the
// quality defaults it selects).
#pragma once

#include <cstdint>

// Reads the lock from the registry file; a missing file, section or value
// leaves it off silently.
void CL_ReadParentalLock();
// True when the text is the lock's password (checked against its hash).
bool CL_ParentalPasswordMatches(const char* typed);
// Runs when `parental_password` changed: a match lifts the lock for the run.
void CL_CheckParentalPassword();
// Prints the system check and sets `cl_physical_memory` and `gl_maxtexsize`.
void CL_CheckSystem();

// The physical memory in bytes (tests put their own in).
using MemoryProbe = uint64_t (*)();
