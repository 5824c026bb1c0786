// The sample corpus of X and 3DS files made by other people. It lies beside the checkout
// as ../shared/corpus and is part of the test set-up, not optional: a test that needs it
// fails, saying where it looked, when it is not there.
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

inline std::string CorpusPath(const std::string& relative) {
    return std::string(MRVX_SOURCE_DIR) + "/../shared/corpus/" + relative;
}

// Use as ASSERT_TRUE(InCorpus("x/crate.x")) before reading a corpus file or folder.
inline ::testing::AssertionResult InCorpus(const std::string& relative) {
    std::error_code ec;
    const std::string path = CorpusPath(relative);
    if (std::filesystem::exists(path, ec)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the sample corpus has no " << path
           << ": the corpus (shared/corpus beside the checkout) is part of the test set-up; put it back";
}
