// Reading the version a GL context reports.
#pragma once

namespace kvu {

// Major and minor of a GL_VERSION string ("2.0 Mesa 22.3.6"); false when it
// doesn't start with "<digits>.<digits>".
bool parseGlVersion(const char *text, int &major, int &minor);

}  // namespace kvu
