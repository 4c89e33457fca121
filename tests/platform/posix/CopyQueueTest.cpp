// The queue of a tree copy without a tree: many small tasks in folders of
// every size, on several threads, must be reported exactly in the order they
// were handed in, each folder's step only once every task before it is done,
// and the queue must end at the first failure in that order, whatever
// finishes first.

#include "platform/posix/CopyQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/CaseName.h"

namespace nerika::posix {
namespace {

struct QueueCase {
    const char* name;
    // Tasks per folder, one folder after another; a step follows each folder.
    std::vector<int> folders;
    unsigned threads;
    // The tasks that throw, by their number; the first of them ends the queue.
    std::vector<int> failing = {};
};

std::ostream& operator<<(std::ostream& out, const QueueCase& c)
{
    return out << c.name;
}

std::vector<int> manyFolders()
{
    std::vector<int> folders;
    for (int i = 0; i < 60; ++i)
        folders.push_back(i % 9 == 0 ? 0 : (i * 7) % 40 + 1);
    return folders;
}

const QueueCase QueueCases[] = {
    {"OneThread", {3, 20, 0, 5}, 1},
    {"FewTasksStayOnTheCallingThread", {2, 3, 1}, 8},
    {"ManyFoldersOnFourThreads", manyFolders(), 4},
    {"ManyFoldersOnSixteenThreads", manyFolders(), 16},
    {"OneFolderOfThousands", {6000}, 8},
    {"FailureInTheMiddle", {30, 30, 30}, 4, {45, 47, 80}},
    {"FailureOnTheFirstTask", {10, 10}, 16, {0}},
    // Task 25 is slow and 61 fast: 61 fails first, 25 is the first in order.
    {"SlowEarlierFailureWins", {40, 40}, 8, {61, 25}},
    {"FailureInTheLastFolderOfMany", manyFolders(), 8, {1000}},
};

class CopyQueueOrder : public testing::TestWithParam<QueueCase> {};

TEST_P(CopyQueueOrder, ReportsInTheOrderHandedInAndEndsAtTheFirstFailure)
{
    const QueueCase& c = GetParam();
    int total = 0;
    for (int files : c.folders)
        total += files;
    const int firstFailure = c.failing.empty() ? total : *std::min_element(c.failing.begin(), c.failing.end());
    const auto done = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(total) + 1);

    // What reached the calling thread, in its order: "copied", "step F", and
    // the lists of the report apart.
    std::vector<std::string> reported;
    CopyReport report;
    bool stepTooEarly = false;
    std::mutex threadsLock;
    std::set<std::thread::id> threads;
    const std::function<void()> fileCopied = [&reported] { reported.emplace_back("copied"); };
    std::optional<std::string> failure;
    {
        CopyQueue queue(c.threads, fileCopied, &report);
        try {
            int task = 0;
            for (std::size_t folder = 0; folder < c.folders.size(); ++folder) {
                for (int i = 0; i < c.folders[folder]; ++i, ++task) {
                    const bool fails = std::find(c.failing.begin(), c.failing.end(), task) != c.failing.end();
                    queue.addTask(
                        [&, task, fails] {
                            {
                                const std::lock_guard lock(threadsLock);
                                threads.insert(std::this_thread::get_id());
                            }
                            // Now and then a later task finishes first.
                            if (task % 5 == 0)
                                std::this_thread::sleep_for(std::chrono::microseconds(300));
                            if (fails)
                                throw std::runtime_error("task " + std::to_string(task));
                            done[static_cast<std::size_t>(task)] = true;
                            if (task % 7 == 3)
                                return CopyQueue::Done(CopyQueue::Done::LeftOut);
                            if (task % 11 == 5)
                                return CopyQueue::Done(CopyQueue::Done::CopiedWithoutSystem,
                                                       CopyReport::Special::Socket);
                            return CopyQueue::Done(CopyQueue::Done::Copied);
                        },
                        "task " + std::to_string(task), folder);
                }
                queue.addStep([&, folder, end = task] {
                    for (int before = 0; before < end; ++before)
                        stepTooEarly = stepTooEarly || !done[static_cast<std::size_t>(before)];
                    reported.push_back("step " + std::to_string(folder));
                });
            }
            queue.finish();
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
    }

    // One thread's order, up to the first failure.
    std::vector<std::string> expectedReports;
    std::vector<std::string> expectedLeftOut;
    std::vector<CopyReport::WithoutSystem> expectedWithoutSystem;
    [&] {
        int task = 0;
        for (std::size_t folder = 0; folder < c.folders.size(); ++folder) {
            for (int i = 0; i < c.folders[folder]; ++i, ++task) {
                if (task == firstFailure)
                    return;
                if (task % 7 == 3) {
                    expectedLeftOut.push_back("task " + std::to_string(task));
                    continue;
                }
                if (task % 11 == 5)
                    expectedWithoutSystem.push_back({"task " + std::to_string(task), CopyReport::Special::Socket});
                expectedReports.emplace_back("copied");
            }
            expectedReports.push_back("step " + std::to_string(folder));
        }
    }();
    if (firstFailure < total)
        EXPECT_EQ(failure, "task " + std::to_string(firstFailure));
    else
        EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(reported, expectedReports);
    EXPECT_EQ(report.leftOut, expectedLeftOut);
    EXPECT_EQ(report.withoutSystem, expectedWithoutSystem);
    EXPECT_FALSE(stepTooEarly) << "a step ran before every task before it was done";
    if (c.threads == 1 || total < 8) {
        EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
    EXPECT_LE(threads.size(), c.threads);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyQueueOrder, testing::ValuesIn(QueueCases), test::CaseName());

} // namespace
} // namespace nerika::posix
