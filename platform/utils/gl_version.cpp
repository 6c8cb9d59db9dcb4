/*
 * Parses the leading "major.minor" out of version text with a cursor that moves forward only.
 */
#include "gl_version.h"

namespace kvu {

bool parseGlVersion(const char *text, int &major, int &minor) {
    if (!text)
        return false;
    auto digits = [&text](int &value) {
        if (*text < '0' || *text > '9')
            return false;
        value = 0;
        while (*text >= '0' && *text <= '9') {
            // Tested before multiplying, so value never exceeds 10009 and can't overflow an int.
            if (value > 1000)
                return false;
            value = value * 10 + (*text++ - '0');
        }
        return true;
    };
    if (!digits(major) || *text++ != '.')
        return false;
    return digits(minor);
}

}  // namespace kvu
