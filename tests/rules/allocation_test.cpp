// The rules must not touch the heap while a move is resolved or a valid move is
// searched. This executable replaces the global allocation functions with ones
// that count their calls, and the tests count around the calls.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "rules/resolve.h"
#include "rules/rules_test_support.h"
#include "rules/valid_move.h"

namespace {

std::atomic<long> allocations{0};

void* countedAllocation(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// The aligned forms are left to the library: it pairs them with its own
// matching deallocation.
void* operator new(std::size_t size) {
    if (void* memory = countedAllocation(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = countedAllocation(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
// The replacements pair the C library's malloc and free through operator new
// and delete. Where GCC inlines both into one caller (at -O1 and above) it
// takes free for a mismatched deallocation of operator new's result.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace glimmo {
namespace {

// Counts the allocations that `action` makes.
template <typename Action>
long allocationsDuring(Action action) {
    const long before = allocations.load();
    action();
    return allocations.load() - before;
}

int* volatile keptAlive = nullptr;

TEST(Allocation, TheCounterSeesAnAllocation) {
    EXPECT_EQ(allocationsDuring([] {
                  std::unique_ptr<int> owned = std::make_unique<int>(3);
                  keptAlive = owned.get();
              }),
              1);
}

TEST(Allocation, NoneWhileAValidMoveIsSearched) {
    std::mt19937 random(7);
    const Board withoutValidMove =
        test_support::boardFromRows({"12341234", "23412341", "34123412", "41234123", "12341234",
                                     "23412341", "34123412", "41234123"});
    const Board typical = test_support::randomBoardWithoutTriple(random);
    bool foundWhereNone = true;
    bool foundInTypical = false;
    EXPECT_EQ(allocationsDuring([&] {
                  foundWhereNone = hasValidMove(withoutValidMove);
                  foundInTypical = hasValidMove(typical);
              }),
              0);
    EXPECT_FALSE(foundWhereNone);
    EXPECT_TRUE(foundInTypical);
}

TEST(Allocation, NoneWhileAMoveIsResolved) {
    Board board = test_support::boardFromRows({"12341234", "23412341", "34166412", "41234123",
                                               "12341234", "23512341", "34523412", "41254123"});
    RefillColumns refill =
        test_support::columnsFromDigits({"12345612", "23456123", "65432165", "12345612", "23456123",
                                         "34561234", "45612345", "56123456"});
    Board longCascade = test_support::longCascadeBoard();
    RefillColumns longRefill = test_support::longCascadeRefill();
    MarkGrid marks;
    std::int32_t points = 0;
    EXPECT_EQ(allocationsDuring([&] {
                  points += resolveMove(board, refill, Move{2, 7, 3, 7});  // three waves
                  points += resolveMove(board, refill, Move{0, 0, 0, 0});  // none
                  points += resolveMove(longCascade, longRefill, test_support::kLongCascadeMove);
                  points += markTriples(board, marks);
                  collapseAndRefill(board, marks, refill);
              }),
              0);
    EXPECT_EQ(points, 6 + 0 + 3 * test_support::kLongCascadeWaves);
}

}  // namespace
}  // namespace glimmo
