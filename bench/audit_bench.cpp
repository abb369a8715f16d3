// The cost of auditing a record: records of 1,000 and 100,000 turns, made here
// as the judge writes them, are replayed from memory and audited from a file,
// beside a plain read of the same file in the same run.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

#include "audit/audit.h"
#include "files/game_description.h"
#include "files/record_lines.h"
#include "record/record_replay.h"
#include "rules/resolve.h"
#include "rules/valid_move.h"

namespace {

// Exchanging the two left cells of the top row scores 3 in every turn, and the
// board alternates between two states: a game that never ends.
constexpr const char* kAlternatingGame =
    "12116543\n34563456\n45634563\n56345634\n63456345\n34563456\n45634563\n56345634\n"
    "12345612\n12121212\n21212121\n21212121\n23456123\n34561234\n45612345\n56123456\n";

// Files the benchmarks write, removed when the program ends.
struct TemporaryFiles {
    std::vector<std::string> paths;
    ~TemporaryFiles() {
        for (const std::string& path : paths) {
            std::remove(path.c_str());
        }
    }
};

std::string writeTemporary(const std::string& name, const std::string& bytes) {
    static TemporaryFiles files;
    const std::string path = "/tmp/glimmo_audit_bench_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files.paths.push_back(path);
    return path;
}

const std::string& gameFile() {
    static const std::string path = writeTemporary("game.txt", kAlternatingGame);
    return path;
}

// The record the judge writes for `turns` turns of the game, every move
// answered in 12 ms.
std::string makeRecord(std::int32_t turns) {
    using namespace glimmo;
    Board board;
    RefillColumns refill;
    loadGameDescription(gameFile(), board, refill);
    Move move;  // 1 1 2 1: the top row's two left cells
    move.column2 = 1;
    std::string record;
    std::int32_t total = 0;
    for (std::int32_t remaining = turns; remaining > 0; --remaining) {
        if (!hasValidMove(board)) {
            break;
        }
        record += headerLine(remaining) + boardText(board) + runTimeLine(12) + moveLine(move);
        const std::int32_t points = resolveMove(board, refill, move);
        total += points;
        record += pointsLine(points, total);
    }
    return record;
}

const std::string& recordOf(std::int64_t turns) {
    static std::array<std::string, 2> records;
    std::string& record = records[turns > 1000 ? 1 : 0];
    if (record.empty()) {
        record = makeRecord(static_cast<std::int32_t>(turns));
    }
    return record;
}

const std::string& recordFileOf(std::int64_t turns) {
    static std::array<std::string, 2> paths;
    std::string& path = paths[turns > 1000 ? 1 : 0];
    if (path.empty()) {
        path = writeTemporary("record_" + std::to_string(turns) + ".txt", recordOf(turns));
    }
    return path;
}

// Hands out a string's bytes as a stream without copying them.
class MemoryBytes : public std::streambuf {
public:
    explicit MemoryBytes(const std::string& bytes) {
        char* start = const_cast<char*>(bytes.data());
        setg(start, start, start + bytes.size());
    }
};

void BM_replayFromMemory(benchmark::State& state) {
    const std::string& record = recordOf(state.range(0));
    for (auto _ : state) {
        MemoryBytes bytes(record);
        std::istream in(&bytes);
        glimmo::record::RecordReplay replay(gameFile(), in, false);
        glimmo::record::Turn turn;
        std::int64_t turns = 0;
        while (replay.next(turn)) {
            ++turns;
        }
        benchmark::DoNotOptimize(turns);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(record.size()));
    state.counters["turns"] = static_cast<double>(state.range(0));
}

void BM_replayWithWaves(benchmark::State& state) {
    const std::string& record = recordOf(state.range(0));
    for (auto _ : state) {
        MemoryBytes bytes(record);
        std::istream in(&bytes);
        glimmo::record::RecordReplay replay(gameFile(), in, true);
        glimmo::record::Turn turn;
        while (replay.next(turn)) {
            benchmark::DoNotOptimize(turn.waves.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(record.size()));
}

// The whole audit of the record file, as `glimmo audit` runs it.
void BM_auditFile(benchmark::State& state) {
    const std::string& path = recordFileOf(state.range(0));
    for (auto _ : state) {
        const auto verdict = glimmo::audit::auditFiles(gameFile(), path, std::nullopt);
        if (verdict.status != glimmo::audit::AuditVerdict::Status::Clean) {
            state.SkipWithError(verdict.text.c_str());
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(recordOf(state.range(0)).size()));
}

// The baseline: reading the same file in 64 KiB blocks and doing nothing with it.
void BM_readFileOnly(benchmark::State& state) {
    const std::string& path = recordFileOf(state.range(0));
    std::array<char, 65536> buffer;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::int64_t bytes = 0;
        while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
            bytes += in.gcount();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(recordOf(state.range(0)).size()));
}

BENCHMARK(BM_replayFromMemory)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_replayWithWaves)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_auditFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readFileOnly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
