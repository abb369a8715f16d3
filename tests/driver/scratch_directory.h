/*
 * Gives each test its own working directory, so that programs and tests can use fixed relative
 * file names without meeting another test's files.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace glimmo {

// Runs a test inside a fresh empty working directory, removed afterwards.
class ScratchDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "glimmo_driver_test_XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so the pattern must be modifiable
        // and is copied to directory_ only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        // The working directory is restored first, so that the process does not stand in a
        // directory being removed.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }

    static std::string readFile(const std::string& name) {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path directory_;
};

}  // namespace glimmo
