// The executor without files: trees of small tasks that finish in any order
// on several threads must come out exactly in the order one thread meets
// them, end at the first failure in that order, run ahead of the taker by a
// bounded number of tasks, and run on the taking thread alone with one thread.

#include "platform/OrderedExecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/CaseName.h"

namespace nerika {
namespace {

// A task names its place in the tree ("", "0", "0.3", ...); a task of depth
// below `depth` leads to `width` tasks.
struct Task {
    std::string name;
    int depth = 0;
};

struct ExecutorCase {
    const char* name;
    unsigned threads;
    int roots;
    int width;
    int depth;
    std::size_t ahead = 0;
    // The task that throws, and the one that says nothing after it is wanted.
    std::optional<std::string> throwing = {};
    std::optional<std::string> ending = {};
};

std::ostream& operator<<(std::ostream& out, const ExecutorCase& c)
{
    return out << c.name;
}

const ExecutorCase Cases[] = {
    {"OneThreadRunsInline", 1, 3, 3, 3},
    {"ListOnFourThreads", 4, 500, 0, 0},
    {"TreeOnFourThreads", 4, 2, 4, 4},
    {"TreeOnSixteenThreadsAheadOne", 16, 1, 6, 3, 1},
    {"ThrowInTheMiddleOfTheTree", 8, 2, 4, 4, 0, "1.2"},
    {"ThrowOnTheFirstTask", 8, 3, 4, 3, 0, "0"},
    {"EndWithoutThrowing", 8, 2, 4, 4, 0, std::nullopt, "0.3.1"},
    {"ThrowInline", 1, 2, 3, 3, 0, "0.1.2"},
};

// What one thread meets: each task, then what it led to, depth first.
void inOrder(const std::string& name, int depth, const ExecutorCase& c, std::vector<std::string>& names)
{
    names.push_back(name);
    if (depth >= c.depth)
        return;
    for (int i = 0; i < c.width; ++i)
        inOrder(name + "." + std::to_string(i), depth + 1, c, names);
}

class OrderedExecutorOrder : public testing::TestWithParam<ExecutorCase> {};

TEST_P(OrderedExecutorOrder, HandsOutInTheOrderOfOneThreadAndEndsAtTheFirstFailure)
{
    const ExecutorCase& c = GetParam();
    std::vector<std::string> expected;
    for (int r = 0; r < c.roots; ++r)
        inOrder(std::to_string(r), 0, c, expected);
    std::optional<std::size_t> last;
    for (const std::optional<std::string>& end : {c.throwing, c.ending}) {
        if (end)
            last = static_cast<std::size_t>(std::find(expected.begin(), expected.end(), *end) - expected.begin());
    }

    const std::thread::id taker = std::this_thread::get_id();
    std::atomic<bool> offTheTaker{false};
    std::atomic<std::size_t> begun{0};
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> mostAhead{0};
    OrderedExecutor<Task, std::string> executor(
        c.threads,
        [&](Task& task, std::string& output, std::vector<Task>& then) {
            const std::size_t ahead = ++begun - taken.load();
            std::size_t most = mostAhead.load();
            while (ahead > most && !mostAhead.compare_exchange_weak(most, ahead)) {
            }
            if (std::this_thread::get_id() != taker)
                offTheTaker = true;
            // Tasks finish out of order: some take a while.
            if (std::hash<std::string>()(task.name) % 5 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            if (c.throwing && task.name == *c.throwing)
                throw std::runtime_error("failed at " + task.name);
            output = task.name;
            if (task.depth < c.depth) {
                for (int i = 0; i < c.width; ++i)
                    then.push_back(Task{task.name + "." + std::to_string(i), task.depth + 1});
            }
            return !(c.ending && task.name == *c.ending);
        },
        c.ahead);
    for (int r = 0; r < c.roots; ++r)
        executor.add(Task{std::to_string(r), 0});

    std::vector<std::string> handedOut;
    std::optional<std::string> thrown;
    for (;;) {
        try {
            const std::string* output = executor.next();
            if (!output)
                break;
            handedOut.push_back(*output);
            ++taken;
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
    }
    // Nothing comes after the end.
    EXPECT_EQ(executor.next(), nullptr);

    std::vector<std::string> wanted = expected;
    if (last)
        wanted.resize(c.throwing ? *last : *last + 1);
    EXPECT_EQ(handedOut, wanted);
    if (c.throwing)
        EXPECT_EQ(thrown, "failed at " + *c.throwing);
    else
        EXPECT_FALSE(thrown);
    if (c.threads == 1)
        EXPECT_FALSE(offTheTaker.load()) << "one thread runs every task on the taking thread";
    if (!last)
        EXPECT_EQ(begun.load(), expected.size());
    // Running ahead is bounded: the outputs waiting plus those in hand.
    const std::size_t ahead = c.ahead != 0 ? c.ahead : 4 * c.threads + 4;
    EXPECT_LE(mostAhead.load(), ahead + 2 * c.threads + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedExecutorOrder, testing::ValuesIn(Cases), test::CaseName());

TEST(OrderedExecutorStop, BeginsNothingMoreAndHandsOutWhatWasDone)
{
    std::atomic<int> begun{0};
    OrderedExecutor<int, int> executor(4, [&](int& task, int& output, std::vector<int>&) {
        ++begun;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        output = task;
        return true;
    });
    for (int i = 0; i < 1000; ++i)
        executor.add(i);
    std::vector<int> handedOut;
    for (int i = 0; i < 10; ++i)
        handedOut.push_back(*executor.next());
    executor.stop();
    while (const int* output = executor.next())
        handedOut.push_back(*output);
    for (std::size_t i = 0; i < handedOut.size(); ++i)
        EXPECT_EQ(handedOut[i], static_cast<int>(i));
    // What was running when it stopped is finished; nothing later is begun.
    const int begunAtStop = begun.load();
    EXPECT_LT(begunAtStop, 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(begun.load(), begunAtStop);
}

} // namespace
} // namespace nerika
