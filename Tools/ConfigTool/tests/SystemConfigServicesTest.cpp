#include "SystemConfigServices.h"

#include "ConfigTestSupport.h"

#include <cstdlib>

TEST(SystemConfigServices, unattendedErrorBoxGoesToStandardError)
{
    testApplication();
    const char* previous = std::getenv("QM_NONINTERACTIVE");
    const std::string saved = previous ? previous : "";
    setenv("QM_NONINTERACTIVE", "1", 1);
    testing::internal::CaptureStderr();
    QtConfigMessageBox().showError("Failed to read the config!", "Error!");   // would wait for a click
    const std::string output = testing::internal::GetCapturedStderr();
    if (previous)
        setenv("QM_NONINTERACTIVE", saved.c_str(), 1);
    else
        unsetenv("QM_NONINTERACTIVE");
    EXPECT_EQ("Error!: Failed to read the config!\n", output);
}

TEST(SystemConfigServices, memoryStatusReportsInstalledMemory)
{
    // Any machine that runs the tests has more than a megabyte and less than a petabyte.
    const std::uint64_t bytes = SysinfoMemoryStatus().totalPhysicalBytes();
    EXPECT_GT(bytes, 1ull << 20);
    EXPECT_LT(bytes, 1ull << 50);
}
