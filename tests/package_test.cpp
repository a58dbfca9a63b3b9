// The installed package as another project uses it: `cmake --install` into a fresh
// prefix, then each example under examples/ (the README's) configured against it with
// find_package(twe_model), built with warnings as errors, run, and its whole output
// compared with the example's expected_output.txt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace {

struct Example {
    const char* name;     // directory below examples/
    const char* program;  // what it builds
    bool systemc;         // runs SystemC threads
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

// Runs a step of the build, failing the test with its output when it fails.
void step(const std::vector<std::string>& command, const std::string& dir) {
    const twe_test::ChildResult result =
        twe_test::runProgram(command.front(), {command.begin() + 1, command.end()}, dir);
    ASSERT_TRUE(result.exited(0)) << command[1] << " failed:\n" << result.output;
}

class InstalledPackage : public ::testing::TestWithParam<Example> {};

TEST_P(InstalledPackage, BuildsAndRunsTheExample) {
    const Example example = GetParam();
    const std::string dir = twe_test::makeTempDir();
    const std::string prefix = dir + "/prefix";
    const std::string build = dir + "/build";
    const std::string source = std::string{TWE_EXAMPLES_DIR} + "/" + example.name;

    ASSERT_NO_FATAL_FAILURE(step({TWE_CMAKE, "--install", TWE_BUILD_DIR, "--prefix", prefix}, dir));
    ASSERT_NO_FATAL_FAILURE(
        step({TWE_CMAKE, "-S", source, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
              "-DCMAKE_CXX_COMPILER=" TWE_CXX_COMPILER, "-DCMAKE_BUILD_TYPE=Release",
              "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror"},
             dir));
    ASSERT_NO_FATAL_FAILURE(step({TWE_CMAKE, "--build", build}, dir));

    setenv("SC_COPYRIGHT_MESSAGE", "DISABLE", 1);
    // In a sanitizer build, LeakSanitizer's scan at exit faults on the guard pages of
    // SystemC's thread stacks; the address and undefined-behaviour checks stay on.
    const twe_test::ChildResult run =
        twe_test::runProgram(build + "/" + example.program, {}, dir, [&] {
            if (example.systemc) setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
        });
    ASSERT_TRUE(run.exited(0)) << run.output;
    EXPECT_EQ(run.output, twe_test::readFile(source + "/expected_output.txt"));
}

INSTANTIATE_TEST_SUITE_P(Examples, InstalledPackage,
                         ::testing::Values(Example{"consumer", "translate", false}
#ifdef TWE_WITH_SYSTEMC
                                           ,
                                           Example{"systemc", "signals", true},
                                           Example{"tlm", "platform", true}
#endif
                                           ),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             return std::string{info.param.name};
                         });

}  // namespace
