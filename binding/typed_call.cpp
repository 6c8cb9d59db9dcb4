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

// Only on the way to a fatal error, so the text may take the heap.
template <class... Values>
std::string describe(const char* format, Values... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Steps 1 to 3: routine number, kind, argument count.
const BoundRoutine& checkedRoutine(RoutineNumber routine, bool asFunction, size_t argumentCount) {
    // As unsigned, -1 and every number past the end fail alike.
    if (static_cast<uint32_t>(routine) >= routineTable.size()) {
        fatalError(describe("Fatal error: no function is bound under routine number %ld "
                            "(%u functions are bound).\n",
                            static_cast<long>(routine), static_cast<unsigned>(routineTable.size())));
    }
    const BoundRoutine& entry = routineTable[static_cast<uint32_t>(routine)];
    const bool isFunction = entry.resultType != NoResult;
    if (isFunction != asFunction) {
        fatalError(describe(isFunction
                                ? "Fatal error: %s is bound as a function but was called as a procedure.\n"
                                : "Fatal error: %s is bound as a procedure but was called as a function.\n",
                            entry.name.c_str()));
    }
    if (argumentCount != entry.argumentTypes.size()) {
        const auto declared = static_cast<unsigned>(entry.argumentTypes.size());
        fatalError(describe("Fatal error: %s takes %u argument%s but was called with %u.\n",
                            entry.name.c_str(), declared, declared == 1 ? "" : "s",
                            static_cast<unsigned>(argumentCount)));
    }
    if (isFunction && !isKnownType(entry.resultType)) {
        fatalError(describe("Fatal error: %s has the unknown result type code 0x%08lx.\n",
                            entry.name.c_str(), static_cast<unsigned long>(entry.resultType)));
    }
    return entry;
}

// Steps 4 and 5: convert, push, call, and for the C convention remove the words.
GenericCallResult invoke(const BoundRoutine& entry, std::span<const double> arguments) {
    uint32_t localWords[LocalWords];
    std::vector<uint32_t> heapWords;
    uint32_t* words = localWords;
    if (arguments.size() > LocalWords) {
        heapWords.resize(arguments.size());
        words = heapWords.data();
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!argumentWord(entry.argumentTypes[i], arguments[i], words[i])) {
            fatalError(describe("Fatal error: argument %u of %s has the unknown type code 0x%08lx.\n",
                                static_cast<unsigned>(i + 1), entry.name.c_str(),
                                static_cast<unsigned long>(entry.argumentTypes[i])));
        }
    }
    uint32_t flags = entry.cConvention ? uint32_t{CallerRemovesArguments} : 0u;
    if (entry.resultType == static_cast<uint32_t>(TypeCode::Float32)) flags |= FloatResult;

    GenericCallResult result;
    quillonGenericCall(entry.entryAddress, words, static_cast<uint32_t>(arguments.size()), flags,
                       &result);
    // The frame is intact either way, but the binding is wrong and every
    // later call of it would be too.
    if (result.stackDelta != 0) {
        fatalError(describe("Fatal error: %s left the stack off by %ld bytes: its calling "
                            "convention does not match its binding.\n",
                            entry.name.c_str(), static_cast<long>(result.stackDelta)));
    }
    return result;
}

}  // namespace

double callFunction(RoutineNumber routine, std::span<const double> arguments) {
    const BoundRoutine& entry = checkedRoutine(routine, true, arguments.size());
    const GenericCallResult result = invoke(entry, arguments);
    return resultNumber(static_cast<TypeCode>(entry.resultType), result.eax, result.st0);
}

void callProcedure(RoutineNumber routine, std::span<const double> arguments) {
    invoke(checkedRoutine(routine, false, arguments.size()), arguments);
}

}  // namespace binding
