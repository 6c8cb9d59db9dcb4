// The typed call against TypedCallee.dll: the matrix of argument counts,
// types, results and conventions, the conversion table, and binding by name.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "binding_test_support.h"
#include "generic_call.h"
#include "library_binding.h"

using namespace binding;
using binding_test::Callee;
using binding_test::floatBits;

namespace {

// ---- The matrix: every (word count, convention, argument and result type). ----

enum class Family { Words, Procedure, Real };

struct MatrixCase {
    int words;
    bool cConvention;
    Family family;
    uint32_t resultType;  // TypeCode or NoResult

    // Five words of the Words family in the C convention give "words5_c"; eighteen of the Real
    // family in the standard one give "real18_std".
    std::string exportName() const {
        const char *stem = family == Family::Words       ? "words"
                           : family == Family::Procedure ? "proc"
                                                         : "real";
        return stem + std::to_string(words) + (cConvention ? "_c" : "_std");
    }
    // Builds a string of one or zero plus signs and appends the export name: "+words5_c", but
    // plain "words5_std".
    std::string bindName() const {
        return std::string(cConvention ? 1 : 0, '+').append(exportName());
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatrixCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const MatrixCase &c, std::ostream *os) {
    *os << c.bindName();
}

// Five word counts, two conventions and six result kinds make 60 cases. The Words callees are
// bound under four result types because the same returned word has to read differently under each.
std::vector<MatrixCase> matrixCases() {
    std::vector<MatrixCase> cases;
    for (int words : {0, 1, 5, 10, 18}) {
        for (bool c : {true, false}) {
            for (TypeCode r : {TypeCode::Int8, TypeCode::Int16, TypeCode::Int32, TypeCode::UInt32})
                cases.push_back({words, c, Family::Words, static_cast<uint32_t>(r)});
            cases.push_back({words, c, Family::Procedure, NoResult});
            cases.push_back({words, c, Family::Real, static_cast<uint32_t>(TypeCode::Float32)});
        }
    }
    return cases;
}

// Starts from exportName because a plus sign is not allowed in a GoogleTest name.
std::string caseName(const testing::TestParamInfo<MatrixCase> &info) {
    std::string name = info.param.exportName();
    // Four Words cases share one export, so without the suffix their names would collide and
    // GoogleTest would refuse them. Procedure and Real cases are already told apart by their stem.
    switch (info.param.resultType) {
    case static_cast<uint32_t>(TypeCode::Int8): name += "_Int8"; break;
    case static_cast<uint32_t>(TypeCode::Int16): name += "_Int16"; break;
    case static_cast<uint32_t>(TypeCode::Int32): name += "_Int32"; break;
    case static_cast<uint32_t>(TypeCode::UInt32): name += "_UInt32"; break;
    default: break;
    }
    return name;
}

class TypedCallMatrix : public testing::TestWithParam<MatrixCase> {};

// Distinct in every byte, so a word pushed in the wrong place or twice shows.
double argumentValue(Family family, int i) {
    // No byte carries into the next up to the last argument: 18 times 0x01020304 is 0x12243648.
    // The float values end at 27 and are exact in a float, so rounding plays no part here.
    return family == Family::Real ? 1.5 * (i + 1) : static_cast<double>(0x01020304u * (i + 1));
}
// The same argument as the callee records it: a float by its bit pattern, so 1.5 is expected as
// 0x3FC00000.
uint32_t expectedWord(Family family, int i) {
    return family == Family::Real ? floatBits(static_cast<float>(1.5 * (i + 1)))
                                  : 0x01020304u * (i + 1);
}

// Calls each export twice, first directly with ready-made words and then through the binding with
// doubles, and compares what the callee recorded with the same expected words.
TEST_P(TypedCallMatrix, ArgumentsArriveInOrderResultConvertsAndTheStackBalances) {
    const MatrixCase &c = GetParam();
    Callee callee;
    const TypeCode argType = c.family == Family::Real ? TypeCode::Float32 : TypeCode::UInt32;
    std::vector<TypeCode> types(c.words, argType);
    std::vector<double> arguments;
    std::vector<uint32_t> words;
    for (int i = 0; i < c.words; ++i) {
        arguments.push_back(argumentValue(c.family, i));
        words.push_back(expectedWord(c.family, i));
    }
    // The top bit is set in the low byte EF, in the low half CDEF and in the whole word, so each
    // signed result type must come out negative. Both results are set, and the callee returns the
    // one for its family.
    callee.setResult(0x89ABCDEFu, 3.25f);

    // The raw call first: a stack left off balance would otherwise end the
    // process through the typed call's fatal error.
    void *entry = reinterpret_cast<void *>(
        GetProcAddress(binding_test::moduleOf(callee.library), c.exportName().c_str()));
    ASSERT_NE(entry, nullptr) << c.exportName();
    GenericCallResult raw{};
    // In the C convention the caller removes the arguments, and a float does not come back as an
    // integer word, so each of the two needs its flag.
    const uint32_t flags = (c.cConvention ? CallerRemovesArguments : 0u) |
                           (c.family == Family::Real ? FloatResult : 0u);
    quillonGenericCall(entry, words.data(), static_cast<uint32_t>(words.size()), flags, &raw);
    ASSERT_EQ(raw.stackDelta, 0);

    // Then through the binding.
    const RoutineNumber routine =
        bindFunction(callee.library, c.bindName(), std::span<const TypeCode>(types), c.resultType);
    ASSERT_NE(routine, NotBound) << c.bindName();
    EXPECT_EQ(routineTable[routine].cConvention, c.cConvention);

    // The raw call left its count here. Without the reset, a typed call that never reached the
    // callee would still find the right count and words.
    callee.record->count = 0;
    double result = 0;
    // A procedure leaves result at 0, and the switch below has no check for it.
    if (c.resultType == NoResult)
        callProcedure(routine, arguments);
    else
        result = callFunction(routine, arguments);

    // Fatal, so that words are compared only when the callee received the full number.
    ASSERT_EQ(callee.record->count, static_cast<uint32_t>(c.words));
    for (int i = 0; i < c.words; ++i)
        EXPECT_EQ(callee.record->words[i], words[i]) << "word " << i;
    // All integer cases read the one word 0x89ABCDEF: the low byte is 239 - 256 = -17, the low
    // half 52719 - 65536 = -12817, and the whole word is 2309737967 unsigned or, less 2 to the
    // 32nd, -1985229329.
    switch (c.resultType) {
    case static_cast<uint32_t>(TypeCode::Int8): EXPECT_EQ(result, -17.0); break;      // 0xEF
    case static_cast<uint32_t>(TypeCode::Int16): EXPECT_EQ(result, -12817.0); break;  // 0xCDEF
    case static_cast<uint32_t>(TypeCode::Int32): EXPECT_EQ(result, -1985229329.0); break;
    case static_cast<uint32_t>(TypeCode::UInt32): EXPECT_EQ(result, 2309737967.0); break;
    case static_cast<uint32_t>(TypeCode::Float32): EXPECT_EQ(result, 3.25); break;
    default: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, TypedCallMatrix, testing::ValuesIn(matrixCases()), caseName);

}  // namespace

namespace {

// A test name from a case's description.
template <class Case> std::string describedName(const testing::TestParamInfo<Case> &info) {
    // GoogleTest takes only letters, digits and underscores, so "aspect 800/600" becomes
    // aspect_800_600. Two descriptions in one table must still differ after this replacement.
    std::string name;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char *p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// ---- Argument conversion: what word reaches the callee for a port number. ----

struct ArgumentCase {
    // Becomes the test's name as well as its failure text, so it has to be unique within the
    // table.
    const char *what;
    TypeCode type;
    double value;
    // The raw 32 bits the callee should record, for a float its bit pattern.
    uint32_t word;
};

// Adding a multiple of this must not change the low 32 bits: 4294967296 + 5 arrives as 5.
const double two32 = 4294967296.0;
// The first value too large for a signed 64-bit integer. Doubles just below it are 1024 apart, so
// two63 - 1024 is the largest one that still fits.
const double two63 = 9223372036854775808.0;

// Integer cases follow one rule: drop the fraction, take the number as a signed 64-bit integer,
// keep its low 32 bits. So two63 - 1024 gives 0xFFFFFC00, while two63 itself, 1e30, infinity and
// NaN give 0. Int8 and Int16 arguments are not cut to their width: 300 stays 300. Float cases
// round to nearest, ties to the even pattern: 1 + 3 * 2^-24 lies midway between 0x3F800001 and
// 0x3F800002 and takes the latter.
const ArgumentCase argumentCases[] = {
    {"nearest float", TypeCode::Float32, 0.95, 0x3F733333u},            // 0.949999988
    {"aspect 800/600", TypeCode::Float32, 800.0 / 600.0, 0x3FAAAAABu},  // 1.33333337
    {"exact float", TypeCode::Float32, 8.0, 0x41000000u},
    {"tie to even, down", TypeCode::Float32, 1.0 + std::ldexp(1.0, -24), 0x3F800000u},
    {"tie to even, up", TypeCode::Float32, 1.0 + 3 * std::ldexp(1.0, -24), 0x3F800002u},
    {"largest float", TypeCode::Float32, 3.4028234663852886e38, 0x7F7FFFFFu},
    {"past the float range", TypeCode::Float32, 1e39, 0x7F800000u},
    {"past the float range, negative", TypeCode::Float32, -1e39, 0xFF800000u},
    {"negative zero", TypeCode::Float32, -0.0, 0x80000000u},
    {"fraction dropped", TypeCode::Int32, 2.7, 2u},
    {"toward zero", TypeCode::Int32, -2.7, 0xFFFFFFFEu},
    {"two's complement", TypeCode::Int32, -1, 0xFFFFFFFFu},
    {"wraps modulo 2 32", TypeCode::Int32, two32 + 5, 5u},
    {"handle with the top bit", TypeCode::Int32, 2147483648.0 + 5, 0x80000005u},
    {"not a number", TypeCode::Int32, std::numeric_limits<double>::quiet_NaN(), 0u},
    {"past the 64-bit range", TypeCode::Int32, 1e30, 0u},
    {"past the 64-bit range, negative", TypeCode::Int32, -1e30, 0u},
    {"infinity", TypeCode::Int32, std::numeric_limits<double>::infinity(), 0u},
    {"just past 2^63", TypeCode::Int32, two63, 0u},
    {"just below 2^63", TypeCode::Int32, two63 - 1024, 0xFFFFFC00u},
    {"near -2^63", TypeCode::Int32, -two63 + 4096, 0x00001000u},
    {"UInt32 negative", TypeCode::UInt32, -1, 0xFFFFFFFFu},
    {"UInt32 all ones", TypeCode::UInt32, 4294967295.0, 0xFFFFFFFFu},
    {"Int8 passes the whole word", TypeCode::Int8, 300, 300u},
    {"Int8 negative", TypeCode::Int8, -2, 0xFFFFFFFEu},
    {"Int16 passes the whole word", TypeCode::Int16, -40000, 0xFFFF63C0u},
};

void PrintTo(const ArgumentCase &c, std::ostream *os) {
    *os << c.what;
}

class ArgumentConversion : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentConversion, ReachesTheCalleeAsThisWord) {
    const ArgumentCase &c = GetParam();
    Callee callee;
    for (const char *name : {"+words1_c", "words1_std"}) {
        // The callee declares a uint32_t whatever type is bound. Each of these types fills one
        // 4-byte stack slot, so a float's bits arrive unchanged and can be compared as a word.
        const RoutineNumber r = bindFunction(callee.library, name, {c.type}, TypeCode::UInt32);
        ASSERT_NE(r, NotBound);
        callFunction(r, {c.value});
        EXPECT_EQ(callee.record->words[0], c.word)
            << c.what << " via " << name << ": " << std::hex << callee.record->words[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ArgumentConversion, testing::ValuesIn(argumentCases),
                         describedName<ArgumentCase>);

// Kept out of the table because NaN has many bit patterns. Only what defines one is checked: all
// exponent bits set and a fraction that is not zero.
TEST(ArgumentConversionNaN, Float32NotANumberStaysNotANumber) {
    Callee callee;
    const RoutineNumber r =
        bindFunction(callee.library, "+words1_c", {TypeCode::Float32}, TypeCode::UInt32);
    callFunction(r, {std::numeric_limits<double>::quiet_NaN()});
    const uint32_t w = callee.record->words[0];
    EXPECT_EQ(w & 0x7F800000u, 0x7F800000u);
    EXPECT_NE(w & 0x007FFFFFu, 0u);
}

// Each argument as the callee's C declaration reads it.
TEST(TypedArguments, EveryTypeArrivesAsTheCalleeDeclaresIt) {
    Callee callee;
    using enum TypeCode;
    for (const char *name : {"+typed_c", "typed_std"}) {
        const RoutineNumber r =
            bindFunction(callee.library, name, {Int8, Int16, Int32, UInt32, Float32}, UInt32);
        ASSERT_NE(r, NotBound) << name;
        // The five values need different conversions: -2.7 loses its fraction and gives -2, 2^32 +
        // 5 wraps to 5, and -1 as UInt32 becomes all ones.
        callFunction(r, {-1, -2.7, two32 + 5, -1, 0.95});
        EXPECT_EQ(callee.record->typed[0], -1) << name;
        EXPECT_EQ(callee.record->typed[1], -2) << name;
        EXPECT_EQ(callee.record->typed[2], 5) << name;
        // The callee stores its unsigned argument in a signed field, so it is cast back before
        // comparing.
        EXPECT_EQ(static_cast<uint32_t>(callee.record->typed[3]), 0xFFFFFFFFu) << name;
        EXPECT_EQ(callee.record->typedFloat, 0.95f) << name;
        // Values at or near the limits: 127.9 must truncate to 127 rather than round to 128, which
        // an Int8 cannot hold, and 1e39 overflows a float to infinity.
        callFunction(r, {127.9, 32767, -2147483648.0, 4294967295.0, 1e39});
        EXPECT_EQ(callee.record->typed[0], 127) << name;
        EXPECT_EQ(callee.record->typed[1], 32767) << name;
        // Written as a subtraction because 2147483648 does not fit an int, so its negative is not
        // an int literal.
        EXPECT_EQ(callee.record->typed[2], -2147483647 - 1) << name;
        EXPECT_TRUE(std::isinf(callee.record->typedFloat)) << name;
    }
}

// ---- Result conversion: what number the port gets for a returned word. ----

struct ResultCase {
    const char *what;
    TypeCode type;
    // The full 32-bit word the callee returns, including upper bits that a narrower result type
    // has to ignore.
    uint32_t eax;
    double number;
};

// The narrow types look only at their own low bits and extend the sign from there: 256 has low
// byte 0 and reads as 0, 257 reads as 1, and 0x80 reads as 128 - 256 = -128.
const ResultCase resultCases[] = {
    {"boolean 256 reads false", TypeCode::Int8, 256, 0},
    {"boolean 257 reads true", TypeCode::Int8, 257, 1},
    {"Int8 sign-extended", TypeCode::Int8, 0x80, -128},
    {"Int8 low byte only", TypeCode::Int8, 0xFFFFFF7Fu, 127},
    {"Int16 0x8000", TypeCode::Int16, 0x8000, -32768},
    {"Int16 low half only", TypeCode::Int16, 0x12345678u, 0x5678},
    {"Int16 upper half ignored", TypeCode::Int16, 0xFFFF0001u, 1},
    {"Int32 all ones", TypeCode::Int32, 0xFFFFFFFFu, -1},
    {"UInt32 all ones", TypeCode::UInt32, 0xFFFFFFFFu, 4294967295.0},
    {"UInt32 top bit", TypeCode::UInt32, 0x80000000u, 2147483648.0},
};

void PrintTo(const ResultCase &c, std::ostream *os) {
    *os << c.what;
}

class ResultConversion : public testing::TestWithParam<ResultCase> {};

TEST_P(ResultConversion, ReadsAsThisNumber) {
    const ResultCase &c = GetParam();
    Callee callee;
    // Stays in force until set again, so both conventions below return the same word.
    callee.setResult(c.eax, 0);
    for (const char *name : {"+words0_c", "words0_std"}) {
        const RoutineNumber r = bindFunction(callee.library, name, {}, c.type);
        EXPECT_EQ(callFunction(r, {}), c.number) << c.what << " via " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ResultConversion, testing::ValuesIn(resultCases),
                         describedName<ResultCase>);

TEST(FloatResult, IsTheFloatWidenedFromBothConventions) {
    Callee callee;
    // Each value catches a different loss: the sign of -0.0, a denormal flushed to zero, an
    // infinity turned into something else.
    for (float f : {0.95f, -0.0f, 1e-40f /* denormal */, std::numeric_limits<float>::infinity()}) {
        callee.setResult(0, f);
        // Zero and eighteen arguments, so a float result is also read after a long argument list.
        const struct {
            const char *name;
            size_t words;
        } callees[] = {{"+real0_c", 0}, {"real0_std", 0}, {"+real18_c", 18}, {"real18_std", 18}};
        for (auto [name, count] : callees) {
            const std::vector<TypeCode> types(count, TypeCode::Float32);
            const RoutineNumber r =
                bindFunction(callee.library, name, types, static_cast<uint32_t>(TypeCode::Float32));
            ASSERT_NE(r, NotBound) << name;
            std::vector<double> arguments(types.size(), 1.0);
            // Compares bits because -0.0 equals 0.0 as a number. Narrowing back is exact for a
            // double that was widened from a float.
            EXPECT_EQ(floatBits(static_cast<float>(callFunction(r, arguments))), floatBits(f))
                << name;
        }
    }
}

// ---- The generic call keeps the caller's frame even when a binding names the
// wrong convention, and shows the mismatch. ----

TEST(GenericCall, ConventionMismatchIsSeenAndSurvived) {
    Callee callee;
    const uint32_t words[5] = {1, 2, 3, 4, 5};
    GenericCallResult result{};
    // A stdcall callee bound as C: it removes 20 bytes and so does the caller.
    quillonGenericCall(reinterpret_cast<void *>(
                           GetProcAddress(binding_test::moduleOf(callee.library), "words5_std")),
                       words, 5, CallerRemovesArguments, &result);
    // Five words of 4 bytes were pushed and 40 bytes removed, so the stack ends 20 bytes too high.
    EXPECT_EQ(result.stackDelta, 20);
    // A C callee bound as stdcall: nobody removes them.
    quillonGenericCall(reinterpret_cast<void *>(
                           GetProcAddress(binding_test::moduleOf(callee.library), "words5_c")),
                       words, 5, 0, &result);
    // The sign turns round: the 20 bytes pushed are still on the stack.
    EXPECT_EQ(result.stackDelta, -20);
    // The arguments still arrive whole, since the mismatch only matters after the callee returns.
    EXPECT_EQ(callee.record->words[4], 5u);
}

// ---- Binding by name. ----

TEST(BindFunction, PlusSelectsTheCConventionAndIsNotLookedUp) {
    Callee callee;
    // The table is shared by the whole process and other tests add to it, so positions are checked
    // relative to its present size.
    const size_t before = routineTable.size();
    const RoutineNumber c = bindFunction(callee.library, "+words1_c", {TypeCode::Int32}, NoResult);
    const RoutineNumber std =
        bindFunction(callee.library, "words1_std", {TypeCode::Int32}, TypeCode::Int8);
    ASSERT_EQ(c, static_cast<RoutineNumber>(before));
    ASSERT_EQ(std, c + 1);
    // A reference into a vector, good only while nothing more is bound; both bindings are
    // therefore made before it is taken.
    const BoundRoutine &ce = routineTable[c];
    EXPECT_EQ(ce.name, "+words1_c");  // as passed, for the reports
    EXPECT_TRUE(ce.cConvention);
    EXPECT_EQ(ce.entryAddress, reinterpret_cast<void *>(GetProcAddress(
                                   binding_test::moduleOf(callee.library), "words1_c")));
    EXPECT_EQ(ce.argumentTypes, std::vector<TypeCode>{TypeCode::Int32});
    EXPECT_EQ(ce.resultType, NoResult);
    EXPECT_FALSE(routineTable[std].cConvention);
    EXPECT_EQ(routineTable[std].resultType, static_cast<uint32_t>(TypeCode::Int8));
}

TEST(BindFunction, AMissingNameGivesMinusOneAndAppendsNothing) {
    Callee callee;
    const size_t before = routineTable.size();
    EXPECT_EQ(bindFunction(callee.library, "+noSuchFunction", {}, NoResult), NotBound);
    // A near miss of a real export, to show that the whole name has to match.
    EXPECT_EQ(bindFunction(callee.library, "words1_c_", {}, NoResult), NotBound);
    EXPECT_EQ(bindFunction(callee.library, "", {}, NoResult), NotBound);
    EXPECT_EQ(bindFunction(callee.library, "+", {}, NoResult), NotBound);
    EXPECT_EQ(bindFunction(0, "+words0_c", {}, NoResult), NotBound);
    using namespace std::string_view_literals;
    // The view keeps the zero byte and the tail behind it. A lookup that stopped at the zero would
    // find words0_c and wrongly bind it.
    EXPECT_EQ(bindFunction(callee.library, "+words0_c\0tail"sv, {}, NoResult), NotBound);
    EXPECT_EQ(routineTable.size(), before);
    // Binding goes on: the next name found takes the next position.
    EXPECT_EQ(bindFunction(callee.library, "+words0_c", {}, NoResult),
              static_cast<RoutineNumber>(before));
}

TEST(BindFunction, AnExportNamedPlusInitDoesNotSatisfyPlusInit) {
    const uint32_t library = openLibrary("PlusInit.dll");
    ASSERT_NE(library, 0u);
    ASSERT_NE(GetProcAddress(binding_test::moduleOf(library), "+init"),
              nullptr);  // the fixture is right
    // Asks for an export called init in the C convention, while the library has one whose name
    // really begins with a plus. Looking the name up unstripped would find that one.
    EXPECT_EQ(bindFunction(library, "+init", {TypeCode::UInt32}, TypeCode::Int8), NotBound);
    // Only one "+" is taken off: the rest is looked up as it stands.
    EXPECT_NE(bindFunction(library, "++init", {TypeCode::UInt32}, TypeCode::Int8), NotBound);
}

TEST(OpenLibrary, RecordsLoadedLibrariesInOrderAndReturnsZeroForAMissingOne) {
    const size_t before = openedLibraries.size();
    EXPECT_EQ(openLibrary("NoSuchLibrary.dll"), 0u);
    EXPECT_EQ(openLibrary(nullptr), 0u);
    EXPECT_EQ(openedLibraries.size(), before);
    const uint32_t callee = openLibrary("TypedCallee.dll");
    const uint32_t plusInit = openLibrary("PlusInit.dll");
    ASSERT_NE(callee, 0u);
    ASSERT_NE(plusInit, 0u);
    // Each successful open adds an entry, even for a library that earlier tests have already
    // loaded.
    ASSERT_EQ(openedLibraries.size(), before + 2);
    EXPECT_EQ(openedLibraries[before], callee);
    EXPECT_EQ(openedLibraries[before + 1], plusInit);
    EXPECT_EQ(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(callee)),
              GetModuleHandleA("TypedCallee.dll"));
}

// A callee that binds functions while it is being called, until the routine
// table has moved, and lets fresh data take the table's old block.
std::vector<std::vector<unsigned char>> oldTableFill;

// Exported from the test program itself, so that bindFunction can find it by name in the program's
// own module.
extern "C" __declspec(dllexport) float __cdecl bindsWhileCalled() {
    const uint32_t self =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    const size_t capacity = routineTable.capacity();
    // Growing past the old capacity forces the vector to reallocate: with room for 10 entries the
    // loop stops at 11. Each binding has to succeed, since nothing else ends the loop.
    while (routineTable.size() <= capacity)
        bindFunction(self, "+bindsWhileCalled", {}, TypeCode::Float32);
    // Eight blocks as large as the old table make it likely that one lands on the freed memory, so
    // a stale reference would read 0xEE bytes instead of values that still look right.
    for (int i = 0; i < 8; ++i)
        oldTableFill.emplace_back(capacity * sizeof(BoundRoutine), 0xEE);
    return 2.5f;
}

TEST(TypedCall, ACalleeThatBindsFunctionsGetsItsResultConvertedByItsOwnEntry) {
    const uint32_t self =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    // Asks for the spare room to be given up, so the callee needs fewer bindings to make the table
    // move.
    routineTable.shrink_to_fit();
    const RoutineNumber routine = bindFunction(self, "+bindsWhileCalled", {}, TypeCode::Float32);
    ASSERT_NE(routine, NotBound);
    const size_t before = routineTable.size();
    // The result is converted after the callee returns, when the table has moved. It is 2.5 only
    // if the Float32 result type was not read through a pointer into the old block.
    EXPECT_EQ(callFunction(routine, {}), 2.5);
    // Confirms that the callee really did bind while it ran.
    EXPECT_GT(routineTable.size(), before);
    oldTableFill.clear();
}

}  // namespace
