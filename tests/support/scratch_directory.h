#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace glimmo {

// Runs each test inside a fresh empty directory of its own, the working
// directory for the length of the test and removed afterwards.
class ScratchDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "glimmo_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }

    // The scratch directory the test runs in.
    const std::filesystem::path& directory() const { return directory_; }

    static std::string readFile(const std::string& name) { return test_support::readFile(name); }
    static void writeFile(const std::string& name, const std::string& bytes) {
        test_support::writeFile(name, bytes);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path directory_;
};

}  // namespace glimmo
