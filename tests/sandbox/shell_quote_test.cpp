/*
 * Hands quoted text to a real shell and expects the same bytes back, for shellQuote and for
 * shellWord, which leaves words without special characters bare. The texts include quotes,
 * expansions, line breaks and the empty string.
 */
#include "sandbox/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/scratch_directory.h"

namespace glimmo::sandbox {
namespace {

// What the shell makes of the text: printf's output of it as one word.
std::string throughShell(const std::string& quoted) {
    const std::string command = "printf '%s' " + quoted;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    pclose(pipe);
    return out;
}

using ShellQuoteTest = ScratchDirectoryTest;

TEST_F(ShellQuoteTest, QuotedTextReachesTheShellUnchanged) {
    for (const std::string text :
         {"plain", "it's", "''", "$(touch pwned) `id` $HOME", "a \"b\" \\c; d | e & f", " ",
          "new\nline", "*?[x]", "~", "~/x", "a=b", "-n", "", "arena-out/shard_1,2:x@y%z+"}) {
        EXPECT_EQ(throughShell(shellQuote(text)), text) << text;
        EXPECT_EQ(throughShell(shellWord(text)), text) << text;
    }
    // The file would be here if the shell had run the $(touch pwned) in one of the texts.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(ShellQuoteTest, PlainWordsStayUnquoted) {
    EXPECT_EQ(shellWord("arena-out/shard-1"), "arena-out/shard-1");
    EXPECT_EQ(shellWord("my arena"), "'my arena'");
    // Left bare, an empty word would disappear from the command line.
    EXPECT_EQ(shellWord(""), "''");
}

}  // namespace
}  // namespace glimmo::sandbox
