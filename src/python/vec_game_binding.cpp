/*
 * Puts numpy arrays around VecGameCore, which does the stepping. Each call converts its arguments
 * and allocates its result arrays first, then hands raw pointers to the core, which fills them in
 * place. The long calls let go of the interpreter lock while the core works, and a mutex keeps
 * calls on one object apart. The whole state can also be taken out as plain Python values and
 * rebuilt from them, which is how pickling works.
 */
#include "python/vec_game_binding.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "python/conversions.h"
#include "python/position_state.h"
#include "python/vec_game_core.h"
#include "rules/exchanges.h"

namespace glimmo::python {
namespace {

struct ModeName {
    AutoresetMode mode;
    const char* name;
};
// One table serves both directions, so that a mode written by nameOf into a pickled state is read
// back by modeFrom as the same mode.
constexpr ModeName kModeNames[] = {{AutoresetMode::nextStep, "next_step"},
                                   {AutoresetMode::sameStep, "same_step"},
                                   {AutoresetMode::disabled, "disabled"}};

AutoresetMode modeFrom(const std::string& name) {
    for (const ModeName& known : kModeNames) {
        if (name == known.name)
            return known.mode;
    }
    throw py::value_error("autoreset_mode is one of next_step, same_step and disabled, not " +
                          name);
}

std::string nameOf(AutoresetMode mode) {
    for (const ModeName& known : kModeNames) {
        if (mode == known.mode)
            return known.name;
    }
    return {};
}

unsigned threadsFrom(py::ssize_t threads) {
    // The sign is tested before the cast to unsigned, which would turn -1 into 4294967295 threads.
    if (threads < 0)
        throw py::value_error("threads is a whole number: 0 for every processor, or at least 1");
    return threads == 0 ? availableProcessors() : static_cast<unsigned>(threads);
}

std::size_t checkedCount(py::ssize_t count) {
    if (count < 1)
        throw py::value_error("a VecGame needs at least one game");
    return static_cast<std::size_t>(count);
}

// Four whole numbers from 0 to 2**64 - 1; pybind11's cast_error otherwise.
StreamState streamStateFrom(py::handle object) {
    // The words are those of a saved stream state, in the order state() wrote them. A cast_error
    // from here becomes the ValueError about the state's shape in fromState.
    const py::tuple words = object.cast<py::tuple>();
    StreamState state{};
    if (words.size() != state.size())
        throw py::cast_error();
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = words[i].cast<std::uint64_t>();
    return state;
}

// VecGameCore with numpy arrays in and out; the conventions of vector
// environments are the Python class glimmo.VecGame's, over this one.
class VecGame {
public:
    // All arguments are converted before the core's constructor starts drawing boards, so a
    // refused argument costs no board search.
    VecGame(py::ssize_t count, py::handle seed, py::handle refillLength, py::handle maxSteps,
            const std::string& mode, py::ssize_t threads)
        : core_(std::make_unique<VecGameCore>(
              checkedCount(count), GameStream(seedFrom(seed), refillLengthFrom(refillLength)),
              maxStepsFrom(maxSteps), modeFrom(mode), threadsFrom(threads))) {}
    explicit VecGame(std::unique_ptr<VecGameCore> core) : core_(std::move(core)) {}

    py::ssize_t size() const { return static_cast<py::ssize_t>(core_->size()); }
    std::string mode() const { return nameOf(core_->mode()); }
    unsigned threads() const { return core_->threads(); }

    py::array_t<std::uint8_t> reset(py::handle seed, py::handle mask) {
        std::optional<std::uint64_t> newSeed;
        if (!seed.is_none())
            newSeed = seedFrom(seed);
        // Declared outside the block below because it owns the bytes that the core reads through
        // resetMask.data().
        py::array_t<bool> resetMask;
        if (!mask.is_none())
            resetMask = maskFrom(mask);
        py::array_t<std::uint8_t> boards = boardsArray();
        {
            // The interpreter lock is released before the wait for the mutex, so other Python
            // threads go on meanwhile. At the block's end the order is reversed: the mutex is
            // given back first, then the interpreter lock is taken again. A thread that waits for
            // the mutex while holding the interpreter lock can therefore always be served.
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            // A null mask stands for all games. What the core does with no seed and no mask
            // depends on whether the games are still fresh.
            core_->reset(newSeed, mask.is_none() ? nullptr : resetMask.data(),
                         boards.mutable_data());
        }
        return boards;
    }

    // (boards, rewards, terminated, truncated, info): info holds
    // endless_cascade, started_again, in same-step mode final_observation (the
    // last boards of the games that ended, zeros elsewhere), and with
    // withActionMask the int8 action_mask of the boards returned.
    py::tuple step(py::handle actions, bool withActionMask) {
        // The moves become plain C++ values while the interpreter lock is held, since the worker
        // threads read them without it.
        const std::vector<Move> moves = movesFrom(actions, size());
        const auto n = size();
        py::array_t<std::uint8_t> boards = boardsArray();
        py::array_t<double> rewards(n);
        py::array_t<bool> terminated(n);
        py::array_t<bool> truncated(n);
        py::array_t<bool> endless(n);
        py::array_t<bool> startedAgain(n);
        py::dict info;
        // The dictionary refers to the same arrays, not to copies, so it shows what the core
        // writes into them later.
        info["endless_cascade"] = endless;
        info["started_again"] = startedAgain;
        // The pointers lead into the arrays above, which must outlive the core's step. The two
        // null ones are outputs not asked for, unless they are set below.
        StepOutput out{boards.mutable_data(),
                       rewards.mutable_data(),
                       terminated.mutable_data(),
                       truncated.mutable_data(),
                       endless.mutable_data(),
                       startedAgain.mutable_data(),
                       nullptr,
                       nullptr};
        if (core_->mode() == AutoresetMode::sameStep) {
            py::array_t<std::uint8_t> finalBoards = boardsArray();
            // The pointer stays valid after this block because info keeps a reference to the
            // array.
            out.finalBoards = finalBoards.mutable_data();
            // The core writes here only for games that end in this step, and a new numpy array is
            // not cleared by itself.
            std::memset(out.finalBoards, 0, static_cast<std::size_t>(finalBoards.nbytes()));
            info["final_observation"] = finalBoards;
        }
        if (withActionMask) {
            py::array_t<std::int8_t> masks = maskArray<std::int8_t>();
            // The core writes masks as bytes of 0 or 1, which read the same as int8.
            out.actionMasks = reinterpret_cast<std::uint8_t*>(masks.mutable_data());
            info["action_mask"] = masks;
        }
        {
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            core_->step(moves, out);
        }
        return py::make_tuple(boards, rewards, terminated, truncated, info);
    }

    py::array_t<std::uint8_t> observations() {
        py::array_t<std::uint8_t> boards = boardsArray();
        // This copy is short, so it keeps the interpreter lock. If a step is running, the wait for
        // it holds up the other Python threads too.
        const std::lock_guard<std::mutex> lock(mutex_);
        core_->writeBoards(boards.mutable_data());
        return boards;
    }

    py::array validMoveMask(const py::dtype& dtype) {
        py::array mask;
        // Both types take one byte per entry, so a single writer fills either through a byte
        // pointer; wider integers are refused because its rows would not fit them.
        if (dtype.kind() == 'b')
            mask = maskArray<bool>();
        else if (dtype.kind() == 'i' && dtype.itemsize() == 1)
            mask = maskArray<std::int8_t>();
        else
            throw py::type_error("valid_move_mask's dtype is bool or int8");
        auto* data = static_cast<std::uint8_t*>(mask.mutable_data());
        {
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            core_->writeValidMoveMask(data);
        }
        return mask;
    }

    // Collects the seven parts in the order fromState expects. For a game whose refill lines are
    // not drawn yet, refillOf draws them for the tuple alone, so saving changes neither the game
    // nor the stream.
    py::tuple state() {
        const std::lock_guard<std::mutex> lock(mutex_);
        const VecGameCore& core = *core_;
        py::list games;
        for (std::size_t i = 0; i < core.size(); ++i) {
            const GameSlot& slot = core.slots()[i];
            games.append(py::make_tuple(positionState(slot.position.board(), core.refillOf(i)),
                                        slot.steps, slot.awaitsRestart));
        }
        const StreamState& words = core.stream().state();
        const gen::RefillLength& length = core.stream().length();
        return py::make_tuple(py::make_tuple(words[0], words[1], words[2], words[3]),
                              py::make_tuple(length.minimum, length.maximum), core.maxSteps(),
                              nameOf(core.mode()), core.threads(), core.fresh(), games);
    }

    // The inverse of state(). A part of the wrong type or count gives the message about the shape,
    // while a bad value, such as a board with a triple, keeps its own message: py::value_error is
    // neither of the types caught below and passes through.
    static std::unique_ptr<VecGame> fromState(const py::tuple& state) {
        const char* const shape =
            "a VecGame's state is (stream state, refill lengths, max steps, autoreset mode, "
            "threads, fresh, games)";
        if (state.size() != 7)
            throw py::value_error(shape);
        try {
            const gen::RefillLength length = refillLengthFrom(state[1]);
            GameStream stream(streamStateFrom(state[0]), length);
            std::vector<GameSlot> slots;
            for (const py::handle game : py::list(state[6])) {
                const py::tuple parts = game.cast<py::tuple>();
                if (parts.size() != 3)
                    throw py::value_error(shape);
                // The saved lines are already drawn, so the slot has no place in the stream to
                // remember.
                slots.push_back(GameSlot{positionFrom(parts[0]), std::nullopt,
                                         parts[1].cast<std::uint64_t>(), parts[2].cast<bool>()});
            }
            // Called only for its check: an empty list of games is refused here as in the
            // constructor.
            checkedCount(static_cast<py::ssize_t>(slots.size()));
            return std::make_unique<VecGame>(std::make_unique<VecGameCore>(
                std::move(slots), std::move(stream), state[2].cast<std::uint64_t>(),
                modeFrom(state[3].cast<std::string>()), state[4].cast<unsigned>(),
                state[5].cast<bool>()));
        } catch (const std::invalid_argument& error) {
            throw py::value_error(error.what());
        } catch (const py::cast_error&) {
            throw py::value_error(shape);
        }
    }

private:
    // One board per game, shape (n, 8, 8), with its contents not yet set.
    py::array_t<std::uint8_t> boardsArray() const {
        return py::array_t<std::uint8_t>(
            {size(), py::ssize_t{kBoardSize}, py::ssize_t{kBoardSize}});
    }
    template <typename T>
    py::array_t<T> maskArray() const {
        return py::array_t<T>({size(), static_cast<py::ssize_t>(kNeighbourExchangeCount)});
    }
    py::array_t<bool> maskFrom(py::handle mask) const {
        const py::array array = py::array::ensure(mask);
        // ensure() returns an empty array for what numpy cannot convert. A list of True and False
        // passes, but one of 0 and 1 has an integer type and is refused.
        if (!array || array.dtype().kind() != 'b' || array.ndim() != 1 || array.shape(0) != size())
            throw py::value_error("reset_mask is a bool array of one entry per game");
        // The core reads the mask as consecutive bytes. A strided view such as flags[::2] is
        // copied into a contiguous array here.
        return py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(array);
    }

    std::unique_ptr<VecGameCore> core_;
    // A step runs without the interpreter lock: another thread's call on the
    // same VecGame waits for it here.
    std::mutex mutex_;
};

}  // namespace

// Python sees the C++ class VecGame under the name VecGameCore. No argument has a default, so
// callers pass None explicitly for a seed or mask they do not want.
void bindVecGame(py::module_& module) {
    py::class_<VecGame>(module, "VecGameCore",
                        "The games of glimmo.VecGame and their stepping, without the "
                        "conventions of vector environments (glimmo.VecGame adds them).")
        .def(py::init([](py::ssize_t n, py::handle seed, py::handle refillLength,
                         py::handle maxSteps, const std::string& mode, py::ssize_t threads) {
                 return std::make_unique<VecGame>(n, seed, refillLength, maxSteps, mode, threads);
             }),
             py::arg("n"), py::arg("seed"), py::arg("refill_length"), py::arg("max_steps"),
             py::arg("autoreset_mode"), py::arg("threads"))
        .def("__len__", &VecGame::size)
        .def_property_readonly("autoreset_mode", &VecGame::mode)
        .def_property_readonly("threads", &VecGame::threads)
        .def("reset", &VecGame::reset, py::arg("seed"), py::arg("mask"))
        .def("step", &VecGame::step, py::arg("actions"), py::arg("action_mask"))
        .def("observations", &VecGame::observations)
        .def("valid_move_mask", &VecGame::validMoveMask, py::arg("dtype"))
        .def(py::pickle([](VecGame& game) { return game.state(); },
                        [](const py::tuple& state) { return VecGame::fromState(state); }));
}

}  // namespace glimmo::python
