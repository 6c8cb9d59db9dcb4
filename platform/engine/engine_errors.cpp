/*
 * Turns an EngineError into its identifier or its message, through two switches generated from the
 * list in engine_errors.h, so a new row there needs no edit here.
 */
#include "engine_errors.h"

namespace kv {

const char *engineErrorName(EngineError error) {
    switch (error) {
#define KV_ENGINE_ERROR_NAME(name, text)                                                           \
    case EngineError::name: return #name;
        KV_ENGINE_ERRORS(KV_ENGINE_ERROR_NAME)
#undef KV_ENGINE_ERROR_NAME
    }
    // Reached only by a value outside the list, such as an integer cast to EngineError.
    return "Unknown";
}

const char *engineErrorText(EngineError error) {
    switch (error) {
#define KV_ENGINE_ERROR_TEXT(name, text)                                                           \
    case EngineError::name: return text;
        KV_ENGINE_ERRORS(KV_ENGINE_ERROR_TEXT)
#undef KV_ENGINE_ERROR_TEXT
    }
    return "unknown error";
}

}  // namespace kv
