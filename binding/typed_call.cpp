/*
 * Calls a bound function with a list of doubles: checkedRoutine looks up and validates the entry,
 * convertArguments makes one 32-bit word per argument, callWith enters the native code, and
 * callFunction turns the returned registers into a double. Up to 32 words sit in a local array,
 * longer lists in a vector. A mismatch found on the way ends the program through fatalError, so
 * each step relies on the checks before it having passed.
 */
#include "typed_call.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "generic_call.h"
#include "library_binding.h"

namespace binding {

namespace {

// Enough for every function of the engine binding; longer lists go to the heap.
constexpr size_t LocalWords = 32;

// The fatal errors live out of the call's way: the call itself keeps a small
// frame and no clean-up code.
template <class... Values>
[[noreturn, gnu::noinline, gnu::cold]] void fatal(const char* format, Values... values) {
    // snprintf cuts an overlong report and still terminates it, so a very long function name
    // shortens the message.
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    fatalError(text);
}

// The number is printed signed, so a name that was never bound shows up as -1.
[[noreturn, gnu::noinline, gnu::cold]] void badRoutineNumber(RoutineNumber routine) {
    fatal("Fatal error: no function is bound under routine number %ld (%u functions are bound).\n",
          static_cast<long>(routine), static_cast<unsigned>(routineTable.size()));
}

// Called once the kinds are known to differ, so the bound result type alone tells which message
// applies.
[[noreturn, gnu::noinline, gnu::cold]] void wrongKind(const BoundRoutine& entry) {
    fatal(entry.resultType != NoResult
              ? "Fatal error: %s is bound as a function but was called as a procedure.\n"
              : "Fatal error: %s is bound as a procedure but was called as a function.\n",
          entry.name.c_str());
}

[[noreturn, gnu::noinline, gnu::cold]] void wrongCount(const BoundRoutine& entry, size_t count) {
    const auto declared = static_cast<unsigned>(entry.argumentTypes.size());
    fatal("Fatal error: %s takes %u argument%s but was called with %u.\n", entry.name.c_str(),
          declared, declared == 1 ? "" : "s", static_cast<unsigned>(count));
}

// Arguments count from 1 here, which leaves 0 to mean the result. fatal doesn't return, so no else
// is needed.
[[noreturn, gnu::noinline, gnu::cold]] void unknownType(const BoundRoutine& entry, size_t argument,
                                                         uint32_t code) {
    if (argument == 0)
        fatal("Fatal error: %s has the unknown result type code 0x%08lx.\n", entry.name.c_str(),
              static_cast<unsigned long>(code));
    fatal("Fatal error: argument %u of %s has the unknown type code 0x%08lx.\n",
          static_cast<unsigned>(argument), entry.name.c_str(), static_cast<unsigned long>(code));
}

// The sign tells the direction. A stdcall function with two arguments bound with "+" has its 8
// bytes removed twice, giving 8; a C function bound without it leaves them in place, giving -8.
[[noreturn, gnu::noinline, gnu::cold]] void unbalancedStack(const BoundRoutine& entry,
                                                             int32_t delta) {
    // The frame is intact either way, but the binding is wrong and every
    // later call of it would be too.
    fatal("Fatal error: %s left the stack off by %ld bytes: its calling convention does not "
          "match its binding.\n",
          entry.name.c_str(), static_cast<long>(delta));
}

// Steps 1 to 3: routine number, kind, argument count.
inline const BoundRoutine& checkedRoutine(RoutineNumber routine, bool asFunction,
                                          size_t argumentCount) {
    // As unsigned, -1 and every number past the end fail alike.
    if (static_cast<uint32_t>(routine) >= routineTable.size()) badRoutineNumber(routine);
    const BoundRoutine& entry = routineTable[static_cast<uint32_t>(routine)];
    if ((entry.resultType != NoResult) != asFunction) wrongKind(entry);
    if (argumentCount != entry.argumentTypes.size()) wrongCount(entry, argumentCount);
    // Tested before the call, because resultNumber would answer 0 for an unknown code after the
    // native function had already run.
    if (asFunction && !isKnownType(entry.resultType)) unknownType(entry, 0, entry.resultType);
    return entry;
}

// Step 4: one word per argument.
inline void convertArguments(const BoundRoutine& entry, const double* arguments, size_t count,
                             uint32_t* words) {
    // There is no bounds test, as checkedRoutine has made count equal to the number of types.
    const TypeCode* types = entry.argumentTypes.data();
    for (size_t i = 0; i < count; ++i)
        if (!argumentWord(types[i], arguments[i], words[i]))
            unknownType(entry, i + 1, static_cast<uint32_t>(types[i]));
}

// Step 5: the call; for the C convention the caller removes the words.
inline GenericCallResult callWith(const BoundRoutine& entry, const uint32_t* words, size_t count) {
    uint32_t flags = entry.cConvention ? uint32_t{CallerRemovesArguments} : 0u;
    // The flag must match what the callee leaves behind: a float result that isn't popped stays on
    // the x87 stack.
    if (entry.resultType == static_cast<uint32_t>(TypeCode::Float32)) flags |= FloatResult;
    GenericCallResult result;
    quillonGenericCall(entry.entryAddress, words, static_cast<uint32_t>(count), flags, &result);
    if (result.stackDelta != 0) [[unlikely]]
        unbalancedStack(entry, result.stackDelta);
    return result;
}

// Not inlined, so the vector and its clean-up stay out of the path taken by short lists.
[[gnu::noinline]] GenericCallResult invokeLong(const BoundRoutine& entry,
                                               std::span<const double> arguments) {
    std::vector<uint32_t> words(arguments.size());
    convertArguments(entry, arguments.data(), arguments.size(), words.data());
    return callWith(entry, words.data(), words.size());
}

inline GenericCallResult invoke(const BoundRoutine& entry, std::span<const double> arguments) {
    if (arguments.size() > LocalWords) [[unlikely]]
        return invokeLong(entry, arguments);
    // Left uninitialized: showOverlay fills 18 of the 32 words, and just those are passed on.
    uint32_t words[LocalWords];
    convertArguments(entry, arguments.data(), arguments.size(), words);
    return callWith(entry, words, arguments.size());
}

}  // namespace

double callFunction(RoutineNumber routine, std::span<const double> arguments) {
    const BoundRoutine& entry = checkedRoutine(routine, true, arguments.size());
    const GenericCallResult result = invoke(entry, arguments);
    // Step 6.
    return resultNumber(static_cast<TypeCode>(entry.resultType), result.eax, result.st0);
}

// The returned registers are dropped. The kind check guarantees NoResult here, so the x87 stack
// isn't popped.
void callProcedure(RoutineNumber routine, std::span<const double> arguments) {
    invoke(checkedRoutine(routine, false, arguments.size()), arguments);
}

}  // namespace binding
