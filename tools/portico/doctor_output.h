// portico doctor's output: the text report written line by line as the steps end, with the waits shown
// while they last, or the JSON document at the end.
#pragma once

#include "doctor.h"

namespace portico {

// Runs the doctor on target and writes its report to standard output: as text (with progress during
// the waits, rewriting one line on a terminal), or as one JSON document (progress then goes to standard
// error, and only when that is a terminal). Returns the exit status: 0 when every step passed, else 1.
int run_doctor_and_report(const DoctorTarget &target, bool json);

}  // namespace portico
