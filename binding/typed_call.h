// The typed call: a bound function called by routine number with port numbers.
// Port numbers are doubles and the argument list is typed as numbers, so a
// list can never stand where a number is expected.
#pragma once

#include <initializer_list>
#include <span>

#include "type_code.h"

namespace binding {

// Checks the routine number, the kind and the argument count (each failure a
// fatal error: a report on the console, a wait for Enter, exit status 1),
// converts the arguments by their types, calls, and returns the result
// converted by the result type.
double callFunction(RoutineNumber routine, std::span<const double> arguments);
void callProcedure(RoutineNumber routine, std::span<const double> arguments);

inline double callFunction(RoutineNumber routine, std::initializer_list<double> arguments) {
    return callFunction(routine, std::span<const double>(arguments.begin(), arguments.size()));
}
inline void callProcedure(RoutineNumber routine, std::initializer_list<double> arguments) {
    callProcedure(routine, std::span<const double>(arguments.begin(), arguments.size()));
}

}  // namespace binding
