/*
 * Runs kvu::parseGlVersion over a table of good and malformed version strings, then over a null
 * pointer, and checks both the returned flag and the two numbers it passes back by reference.
 */
#include <gtest/gtest.h>

#include "gl_version.h"

namespace {

TEST(ParseGlVersion, ReadsTheLeadingMajorAndMinor) {
    struct Case {
        const char *text;
        bool ok;
        int major, minor;
    };
    const Case cases[] = {
        {"2.0 Mesa 22.3.6", true, 2, 0},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
        {"1.4", true, 1, 4},
        {"10.12.1", true, 10, 12},
        {"", false, 0, 0},
        {"Mesa 2.0", false, 0, 0},
        {"2", false, 0, 0},
        {"2.", false, 0, 0},
        {".5", false, 0, 0},
        {"99999999999.0", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -1, so a parse that returns true without writing a number fails the
        // comparison below.
        int major = -1, minor = -1;
        ASSERT_EQ(kvu::parseGlVersion(c.text, major, minor), c.ok);
        if (c.ok) {
            EXPECT_EQ(major, c.major);
            EXPECT_EQ(minor, c.minor);
        }
    }
    int major = 0, minor = 0;
    EXPECT_FALSE(kvu::parseGlVersion(nullptr, major, minor));
}

}  // namespace
