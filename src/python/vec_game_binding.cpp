#include "python/vec_game_binding.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "python/conversions.h"
#include "python/vec_game_core.h"
#include "rules/exchanges.h"

namespace glimmo::python {
namespace {

// VecGameCore with numpy arrays in and out.
class VecGame {
public:
    VecGame(py::ssize_t count, py::handle seed, py::handle refillLength, py::handle maxSteps)
        : core_(checkedCount(count), seedFrom(seed), refillLengthFrom(refillLength),
                maxStepsFrom(maxSteps)) {}

    py::ssize_t size() const { return static_cast<py::ssize_t>(core_.size()); }

    py::tuple reset(py::handle seed) {
        std::optional<std::uint64_t> newSeed;
        if (!seed.is_none())
            newSeed = seedFrom(seed);
        py::array_t<std::uint8_t> boards = boardsArray();
        const std::lock_guard<std::mutex> lock(mutex_);
        core_.reset(newSeed, boards.mutable_data());
        return py::make_tuple(boards, py::dict());
    }

    py::tuple step(py::handle actions) {
        const std::vector<Move> moves = movesFrom(actions, size());
        const auto n = size();
        py::array_t<std::uint8_t> boards = boardsArray();
        py::array_t<double> rewards(n);
        py::array_t<bool> terminated(n);
        py::array_t<bool> truncated(n);
        py::array_t<std::uint8_t> finalBoards = boardsArray();
        py::array_t<bool> finished(n);
        py::array_t<bool> endless(n);
        std::memset(finalBoards.mutable_data(), 0, static_cast<std::size_t>(finalBoards.nbytes()));
        const StepOutput out{boards.mutable_data(),      rewards.mutable_data(),
                             terminated.mutable_data(),  truncated.mutable_data(),
                             finalBoards.mutable_data(), finished.mutable_data(),
                             endless.mutable_data()};
        {
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            core_.step(moves, out);
        }
        py::dict info;
        info["final_observation"] = finalBoards;
        info["_final_observation"] = finished;
        info["endless_cascade"] = endless;
        return py::make_tuple(boards, rewards, terminated, truncated, info);
    }

    py::array_t<std::uint8_t> observations() {
        py::array_t<std::uint8_t> boards = boardsArray();
        const std::lock_guard<std::mutex> lock(mutex_);
        core_.writeBoards(boards.mutable_data());
        return boards;
    }

    py::array_t<bool> validMoveMask() {
        py::array_t<bool> mask({size(), static_cast<py::ssize_t>(kNeighbourExchangeCount)});
        bool* data = mask.mutable_data();
        {
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            core_.writeValidMoveMask(data);
        }
        return mask;
    }

private:
    static std::size_t checkedCount(py::ssize_t count) {
        if (count < 1)
            throw py::value_error("a VecGame needs at least one game");
        return static_cast<std::size_t>(count);
    }
    py::array_t<std::uint8_t> boardsArray() const {
        return py::array_t<std::uint8_t>(
            {size(), py::ssize_t{kBoardSize}, py::ssize_t{kBoardSize}});
    }

    VecGameCore core_;
    // A step runs without the interpreter lock: another thread's call on the
    // same VecGame waits for it here.
    std::mutex mutex_;
};

}  // namespace

void bindVecGame(py::module_& module) {
    py::class_<VecGame>(
        module, "VecGame",
        R"(n games stepped together, with the conventions of Gymnasium's vector environments.

Games come from one stream of generated games (the games of
`glimmo gen --seed SEED --count ...` in order): game i starts with game i+1 of the
stream, and a finished game restarts at once with the next game of the stream
(same-step autoreset: the returned observation is the new game's first board, and
info["final_observation"][i] the last board of the finished game, where
info["_final_observation"][i] is True).)")
        .def(py::init(
                 [](py::ssize_t n, py::handle seed, py::handle refillLength, py::handle maxSteps) {
                     return std::make_unique<VecGame>(n, seed, refillLength, maxSteps);
                 }),
             py::arg("n"), py::arg("seed"), py::arg("refill_length") = 256,
             py::arg("max_steps") = py::none(),
             "max_steps: the move cap after which a game is truncated (None: no cap).")
        .def_property_readonly("num_envs", &VecGame::size)
        .def("__len__", &VecGame::size)
        .def("reset", &VecGame::reset, py::arg("seed") = py::none(),
             "Restarts every game with the next games of the stream (of a new stream when a seed "
             "is given); returns (observations, info): n x 8 x 8 uint8 boards and a dict.")
        .def("step", &VecGame::step, py::arg("actions"),
             R"(Plays one exchange per game (actions: n x 4 whole numbers, column1 row1 column2
row2 from 1) without the interpreter lock; returns (observations, rewards,
terminated, truncated, info). rewards: the points (float64). terminated: no
valid move is left, or the move scored nothing (the game is then unchanged, as
the judge would end it), or its cascade was endless (info["endless_cascade"]).
truncated: the max_steps-th move was played.)")
        .def("observations", &VecGame::observations, "The current boards, n x 8 x 8 uint8.")
        .def("valid_move_mask", &VecGame::validMoveMask,
             "n x 112 bools: whether exchange NEIGHBOUR_EXCHANGES[j] scores in game i.");
}

}  // namespace glimmo::python
