#include "fps_text.h"

#include <charconv>
#include <cstring>

char *formatFpsText(float fps, char (&out)[fpsTextCapacity]) {
    static const char prefix[] = "FPS: ";
    std::memcpy(out, prefix, sizeof prefix - 1);
    char *const first = out + sizeof prefix - 1;
    char *const last = out + fpsTextCapacity - 1;
    // to_chars in general form is printf's %g without its locale and its
    // platform-dependent exponent width.
    const auto result =
        std::to_chars(first, last, static_cast<double>(fps), std::chars_format::general, 6);
    *(result.ec == std::errc() ? result.ptr : first) = '\0';
    return out;
}
