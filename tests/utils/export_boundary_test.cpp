// No C++ exception leaves an exported function: an allocation the process
// can't meet inside the engine gives the function's failure value, and the
// engine goes on working once memory is there again.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "KorvaneUtils.h"
#include "test_window.h"

namespace {

// Reserves every free range of the address space while it lives, so that any
// allocation needing new memory from the system fails.
class AddressSpaceTaken {
public:
    AddressSpaceTaken() {
        for (SIZE_T size = SIZE_T{1} << 30; size >= 64 * 1024; size /= 2)
            while (count_ < blocks_->size()) {
                void *block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
                if (!block)
                    break;
                (*blocks_)[count_++] = block;
            }
    }
    ~AddressSpaceTaken() {
        for (size_t i = 0; i < count_; ++i)
            VirtualFree((*blocks_)[i], 0, MEM_RELEASE);
    }
    AddressSpaceTaken(const AddressSpaceTaken &) = delete;
    AddressSpaceTaken &operator=(const AddressSpaceTaken &) = delete;

private:
    // Made before anything is reserved.
    std::unique_ptr<std::array<void *, 1 << 16>> blocks_ =
        std::make_unique<std::array<void *, 1 << 16>>();
    size_t count_ = 0;
};

TEST(ExportBoundary, AnAllocationFailureInsideGivesTheFailureValue) {
    auto &window = kvu_test::sharedWindow();
    ASSERT_TRUE(initOpenGL(window.dcWord()));
    ASSERT_TRUE(init(KVU_TEST_FIXTURES "/pipeline.xml"));
    // Copying this name into the node needs 16 MiB more.
    const std::string name(16 << 20, 'n');

    KvNode refused = 1;
    {
        AddressSpaceTaken taken;
        refused = addGroupNode(KvRootNode, name.c_str());
    }
    EXPECT_EQ(refused, 0u);
    KvNode added = addGroupNode(KvRootNode, name.c_str());
    EXPECT_NE(added, 0u);
    EXPECT_EQ(getNodeType(added), KvNodeType_Group);
    release();
    releaseOpenGL();
}

}  // namespace
