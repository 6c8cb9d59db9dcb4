// The one rule of names: what any name may hold, and which resource names
// stay inside their folder (the engine's addResource, every content file's
// references and the utilities' file paths all apply it).
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "format_common.h"

using namespace kv::formats;

TEST(Names, PlainNamesAndResourceNamesInsideTheFolder) {
    const struct {
        std::string name;
        bool resource;  // isSafeResourceName
        bool plain;     // isPlainName
    } cases[] = {
        {"man.geo", true, true},
        {"a.tga", true, true},
        {"sub/dir/x.tga", true, true},
        {"sub/a.tga", true, true},
        {"sub\\x.tga", true, true},
        {"a..b.tga", true, true},
        {"..a.tga", true, true},
        {"a..b/c", true, true},
        {"./x.tga", true, true},
        {"", false, true},
        {"..", false, true},
        {"../x.tga", false, true},
        {"a/../../x.tga", false, true},
        {"sub/../a.tga", false, true},
        {"a\\..\\x.tga", false, true},
        {"a/..", false, true},
        {"/etc/passwd", false, true},
        {"\\a.tga", false, true},
        {"\\\\server\\x", false, true},
        {"C:x.tga", false, true},
        {"c:/x.tga", false, true},
        {"C:/a.tga", false, true},
        {"x.tga:stream", false, true},
        {std::string(260, 'a'), true, true},
        {std::string(300, 'a'), false, true},
        {"tab\tname", false, false},
        {"a\nb", false, false},
        {"del\x7fname", false, false},
        {std::string("a\0b", 3), false, false},
        {"caf\xc3\xa9", true, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isSafeResourceName(c.name), c.resource) << c.name;
        EXPECT_EQ(isPlainName(c.name), c.plain) << c.name;
    }
}
