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
[[noreturn, gnu::noinline, gnu::cold]] void fatal(const char *format, Values... values) {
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

[[noreturn, gnu::noinline, gnu::cold]] void wrongKind(const BoundRoutine &entry) {
    fatal(entry.resultType != NoResult
              ? "Fatal error: %s is bound as a function but was called as a procedure.\n"
              : "Fatal error: %s is bound as a procedure but was called as a function.\n",
          entry.name.c_str());
}

[[noreturn, gnu::noinline, gnu::cold]] void wrongCount(const BoundRoutine &entry, size_t count) {
    const auto declared = static_cast<unsigned>(entry.argumentTypes.size());
    fatal("Fatal error: %s takes %u argument%s but was called with %u.\n", entry.name.c_str(),
          declared, declared == 1 ? "" : "s", static_cast<unsigned>(count));
}

[[noreturn, gnu::noinline, gnu::cold]] void unknownType(const BoundRoutine &entry, size_t argument,
                                                        uint32_t code) {
    if (argument == 0)
        fatal("Fatal error: %s has the unknown result type code 0x%08lx.\n", entry.name.c_str(),
              static_cast<unsigned long>(code));
    fatal("Fatal error: argument %u of %s has the unknown type code 0x%08lx.\n",
          static_cast<unsigned>(argument), entry.name.c_str(), static_cast<unsigned long>(code));
}

[[noreturn, gnu::noinline, gnu::cold]] void unbalancedStack(RoutineNumber routine, int32_t delta) {
    // The frame is intact either way, but the binding is wrong and every
    // later call of it would be too. Entries are only ever appended, so the
    // number still names the routine that was called.
    fatal("Fatal error: %s left the stack off by %ld bytes: its calling convention does not "
          "match its binding.\n",
          routineTable[static_cast<uint32_t>(routine)].name.c_str(), static_cast<long>(delta));
}

// A routine number that names a bound function of the kind called, with as
// many arguments as it declares and, for a function, a result type known.
inline const BoundRoutine &checkedRoutine(RoutineNumber routine, bool asFunction,
                                          size_t argumentCount) {
    // As unsigned, -1 and every number past the end fail alike.
    if (static_cast<uint32_t>(routine) >= routineTable.size())
        badRoutineNumber(routine);
    const BoundRoutine &entry = routineTable[static_cast<uint32_t>(routine)];
    if ((entry.resultType != NoResult) != asFunction)
        wrongKind(entry);
    if (argumentCount != entry.argumentTypes.size())
        wrongCount(entry, argumentCount);
    if (asFunction && !isKnownType(entry.resultType))
        unknownType(entry, 0, entry.resultType);
    return entry;
}

// Each argument as the one word its type passes.
inline void convertArguments(const BoundRoutine &entry, const double *arguments, size_t count,
                             uint32_t *words) {
    const TypeCode *types = entry.argumentTypes.data();
    for (size_t i = 0; i < count; ++i)
        if (!argumentWord(types[i], arguments[i], words[i]))
            unknownType(entry, i + 1, static_cast<uint32_t>(types[i]));
}

// The call as the routine's entry describes it, copied out of the table
// before the call: the callee may bind functions, and the table may move.
struct CallTarget {
    const void *entryAddress;
    uint32_t flags;
    TypeCode resultType;
    RoutineNumber routine;  // names the routine in a report after the call
};

// Checks the call against the routine's entry, puts the arguments into words
// and says what to call.
inline CallTarget prepareCall(RoutineNumber routine, bool asFunction,
                              std::span<const double> arguments, uint32_t *words) {
    const BoundRoutine &entry = checkedRoutine(routine, asFunction, arguments.size());
    convertArguments(entry, arguments.data(), arguments.size(), words);
    // For the C convention the caller removes the words.
    uint32_t flags = entry.cConvention ? uint32_t{CallerRemovesArguments} : 0u;
    if (entry.resultType == static_cast<uint32_t>(TypeCode::Float32))
        flags |= FloatResult;
    return {entry.entryAddress, flags, static_cast<TypeCode>(entry.resultType), routine};
}

// The foreign call, and the check that it left the stack as the convention says.
inline GenericCallResult callWith(const CallTarget &target, const uint32_t *words, size_t count) {
    GenericCallResult result;
    quillonGenericCall(target.entryAddress, words, static_cast<uint32_t>(count), target.flags,
                       &result);
    if (result.stackDelta != 0) [[unlikely]]
        unbalancedStack(target.routine, result.stackDelta);
    return result;
}

struct CallResult {
    GenericCallResult registers;
    TypeCode resultType;
};

[[gnu::noinline]] CallResult invokeLong(RoutineNumber routine, bool asFunction,
                                        std::span<const double> arguments) {
    std::vector<uint32_t> words(arguments.size());
    const CallTarget target = prepareCall(routine, asFunction, arguments, words.data());
    return {callWith(target, words.data(), words.size()), target.resultType};
}

// Argument lists up to LocalWords long stay on the stack.
inline CallResult invoke(RoutineNumber routine, bool asFunction,
                         std::span<const double> arguments) {
    if (arguments.size() > LocalWords) [[unlikely]]
        return invokeLong(routine, asFunction, arguments);
    uint32_t words[LocalWords];
    const CallTarget target = prepareCall(routine, asFunction, arguments, words);
    return {callWith(target, words, arguments.size()), target.resultType};
}

}  // namespace

// Where the call's conversion loop falls in the cache lines moves an 18-word
// call by 5 ns either way; a function aligned to a line keeps it at the fast end.
[[gnu::aligned(64)]] double callFunction(RoutineNumber routine, std::span<const double> arguments) {
    const CallResult called = invoke(routine, true, arguments);
    // The returned registers as a port number, by the result type.
    return resultNumber(called.resultType, called.registers.eax, called.registers.st0);
}

void callProcedure(RoutineNumber routine, std::span<const double> arguments) {
    invoke(routine, false, arguments);
}

}  // namespace binding
