/*
 * Compares what the turn's runner does with a command against what /bin/sh does with the same
 * text. Two table tests take the parts by themselves: cutting a command into words, or giving
 * nullopt when it is more than plain words, and turning a program name and an environment into the
 * paths to try. The fixture then runs each command both ways and compares output, error text and
 * status. Both ways write run.out and run.err in the same directory, so runs must follow one
 * another, each result read before the next run empties the files.
 */
#include "sandbox/direct_command.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process/file_descriptor.h"
#include "process/wait.h"
#include "sandbox/command_runner.h"
#include "support/scratch_directory.h"

namespace glimmo::sandbox {
namespace {

namespace fs = std::filesystem;

using Words = std::optional<std::vector<std::string>>;

TEST(PlainCommandWords, OnlyWhatTheShellWouldRunAsOneProgram) {
    const struct {
        const char* command;
        // nullopt stands for text that is not one program with literal words. An empty or blank
        // command belongs there too, so no row expects an empty vector.
        Words words;
    } cases[] = {
        {"player", std::vector<std::string>{"player"}},
        {"  ./player  a\tb,c:d@e%f+g=h ",
         std::vector<std::string>{"./player", "a", "b,c:d@e%f+g=h"}},
        {"/usr/bin/python3 -u bot.py",
         std::vector<std::string>{"/usr/bin/python3", "-u", "bot.py"}},
        // The shell's own words run without PATH; with a slash they are files.
        {"echo x", std::nullopt},
        {"exec ./player", std::nullopt},
        {"cd /", std::nullopt},
        {"true", std::nullopt},
        {". ./player", std::nullopt},
        {"if", std::nullopt},
        {"./echo x", std::vector<std::string>{"./echo", "x"}},
        // An assignment before the program.
        {"A=1 ./player", std::nullopt},
        {"./player A=1", std::vector<std::string>{"./player", "A=1"}},
        // Anything the shell reads as more than words.
        {"", std::nullopt},
        {" \t", std::nullopt},
        {"./player 'a b'", std::nullopt},
        {"./player \"a\"", std::nullopt},
        {"./player a\\ b", std::nullopt},
        {"./player ~", std::nullopt},
        {"./player $HOME", std::nullopt},
        {"./player *", std::nullopt},
        {"./player >out", std::nullopt},
        {"./player | cat", std::nullopt},
        {"./player; ./player", std::nullopt},
        {"./player &", std::nullopt},
        {"./player\n./player", std::nullopt},
        {"./player #note", std::nullopt},
        {"(./player)", std::nullopt},
        {"{ ./player; }", std::nullopt},
        {"./player `id`", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainCommandWords(c.command), c.words) << c.command;
    }
}

TEST(ProgramPaths, TheShellsSearchOfPath) {
    const std::vector<std::string> environment = {"HOME=/h", "PATH=/a::/b/"};
    // PATH=/a::/b/ has three entries. The empty one in the middle means the current directory and
    // gives the bare name, and /b/ is joined with a further slash as it stands, hence /b//p.
    EXPECT_EQ(programPaths("p", environment), (Words{{"/a/p", "p", "/b//p"}}));
    // A name with a slash is its own single path. PATH plays no part, so the next line gets an
    // answer even from an empty environment.
    EXPECT_EQ(programPaths("./p", environment), (Words{{"./p"}}));
    EXPECT_EQ(programPaths("d/p", {}), (Words{{"d/p"}}));
    // A missing PATH gives no answer at all, unlike the empty PATH in the last check, which counts
    // as one empty entry.
    EXPECT_EQ(programPaths("p", {"HOME=/h"}), std::nullopt);
    // A percent sign in one entry gives up the whole search, although /a before it is an ordinary
    // directory.
    EXPECT_EQ(programPaths("p", {"PATH=/a:/b%builtin"}), std::nullopt);
    // XPATH stands first to show that the variable's name is matched from its start and not found
    // inside a longer one.
    EXPECT_EQ(programPaths("p", {"XPATH=/x", "PATH="}), (Words{{"p"}}));
}

struct CommandRun {
    std::string out;
    std::string err;
    int status = 0;
    bool operator==(const CommandRun&) const = default;
};

// googletest picks this up to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& stream, const CommandRun& run) {
    return stream << "status " << run.status << ", out [" << run.out << "], err [" << run.err
                  << "]";
}

// A command through the turn's runner and through /bin/sh -c as the C
// library's system() runs it, in a scratch directory whose two PATH
// directories hold programs found, shadowed or refused by the search.
class ShellEquivalence : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        // A directory where the search for "both" looks first. It must be passed over in favour of
        // the file in second.
        fs::create_directories("first/both");
        fs::create_directory("second");
        // Prints the path the script was started by and then each argument in brackets, so a wrong
        // word boundary or a wrong path shows up in the output.
        const std::string showArguments = "#!/bin/sh\nprintf '<%s>' \"$0\" \"$@\"; echo\n";
        addProgram("second/show", showArguments, 0755);
        addProgram("here", showArguments, 0755);
        // Not executable, so the search has to go on to the one in second.
        addProgram("first/shadowed", showArguments, 0644);
        addProgram("second/shadowed", "#!/bin/sh\necho second \"$@\"\n", 0755);
        addProgram("second/both", "#!/bin/sh\necho the file, not the directory\n", 0755);
        addProgram("first/refused", "#!/bin/sh\necho never\n", 0644);
        // execve refuses a file without an interpreter line with ENOEXEC, and the shell then reads
        // the script itself instead of searching further.
        addProgram("first/lineless", "echo a script without its interpreter's line: \"$@\"\n",
                   0755);
        addProgram("second/lineless", "#!/bin/sh\necho the second, which the shell never runs\n",
                   0755);
        addProgram("first/failing", "#!/bin/sh\necho failing >&2\nexit 3\n", 0755);
        // Kept as strings because setenv may change the storage getenv points to.
        previousPath_ = ::getenv("PATH");
        previousHome_ = ::getenv("HOME");
        // The old PATH stays at the end so that env, printenv, cat and tr are still found.
        const std::string path = (directory() / "first").string() + ":" +
                                 (directory() / "second").string() + ":" + previousPath_;
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("HOME", directory().c_str(), 1);
        // Taken only after PATH and HOME are set: the runner gets this copy, while the shell
        // inherits the variables from the process, and the two must agree.
        environment_ = shellEnvironment();
        ASSERT_TRUE(environment_.has_value());
    }
    // googletest calls this even when the assertion in SetUp failed, so the process gets its own
    // PATH and HOME back in that case too.
    void TearDown() override {
        ::setenv("PATH", previousPath_.c_str(), 1);
        ::setenv("HOME", previousHome_.c_str(), 1);
        ScratchDirectoryTest::TearDown();
    }

    static void addProgram(const std::string& name, const std::string& text, mode_t mode) {
        writeFile(name, text);
        // Set apart from the writing, so the umask takes nothing away from the mode.
        fs::permissions(name, static_cast<fs::perms>(mode));
    }

    // A runner that prepared `expected` ahead, as it prepares the turn
    // before's command, and is then given `command`.
    CommandRun throughRunner(const std::string& command, const std::string& expected = {}) {
        std::optional<CommandRunner> runner = CommandRunner::fork(
            StageLimits{1ull << 36, 1ull << 30, 0, 0, 0}, environment_, expected);
        EXPECT_TRUE(runner.has_value());
        Streams streams;
        EXPECT_TRUE(runner->run(command, streams.numbers));
        return streams.finished(process::wait(runner->pid()));
    }

    static CommandRun throughShell(const std::string& command) {
        Streams streams;
        const pid_t child = ::fork();
        if (child == 0) {
            // The copies dup2 makes are not close-on-exec, so 0, 1 and 2 survive the exec while
            // the originals close. Should the exec fail, _exit leaves without running the test
            // program's exit handlers, with the 127 system() gives for a shell that could not run.
            for (int number = 0; number < 3; ++number) {
                ::dup2(streams.numbers[number], number);
            }
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return streams.finished(process::wait(child));
    }

private:
    // Standard input from /dev/null, output and error into files.
    struct Streams {
        process::FileDescriptor in{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
        process::FileDescriptor out{
            ::open("run.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
        process::FileDescriptor err{
            ::open("run.err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
        // Indexed by the number each stream takes in the command. It must stay below the three
        // descriptors, since members are initialised in the order they are declared.
        int numbers[3] = {in.get(), out.get(), err.get()};

        CommandRun finished(int waitStatus) const {
            return {readFile("run.out"), readFile("run.err"), process::shellStatus(waitStatus)};
        }
    };

    std::string previousPath_;
    std::string previousHome_;
    std::optional<std::vector<std::string>> environment_;
};

TEST_F(ShellEquivalence, TheRunnerRunsACommandAsTheShellDoes) {
    std::string before = "show ahead";
    for (const std::string command :
         {// Plain words, found by the PATH search or named by a path.
          "show", "show a\tb  c=d", "  ./here x ", "env", "printenv HOME PWD PATH", "shadowed x",
          "both", "./both", "first/lineless a b", "lineless a", "failing",
          // Found nowhere, or refused: the shell's message and status.
          "no-such-program x", "./no-such-program", "refused", "first/refused", "first",
          // The shell's own words, quoting, expansion, redirection and lists.
          "echo -e x", "true", "false", "exit 4", "cd / && pwd", "", " ",
          "show 'a b' \"c d\" e\\ f", "show ~ ~/x", "show $HOME ${PATH%%:*} $#", "A=1 printenv A",
          "show >out.txt; cat out.txt; failing 2>&1 >/dev/null", "show a | tr a-z A-Z",
          "show a; no-such-program; echo $?", "show *.txt", "exec show x", "show x # a note",
          "sh -c 'exit 5'"}) {
        // The order of the list matters: an earlier command leaves out.txt behind, and "show
        // *.txt" later expands to it in all four runs alike.
        const CommandRun byShell = throughShell(command);
        EXPECT_EQ(throughRunner(command), byShell) << "[" << command << "]";
        // Prepared ahead as the same command, and as another one.
        EXPECT_EQ(throughRunner(command, command), byShell) << "[" << command << "] prepared";
        // A runner prepared for the wrong command must leave no trace of it in the result. Here
        // the guess is the list's previous entry, or "show ahead" for the first.
        EXPECT_EQ(throughRunner(command, before), byShell)
            << "[" << command << "] after [" << before << "]";
        before = command;
    }
}

}  // namespace
}  // namespace glimmo::sandbox
