#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/Memory.h"

namespace {

// Blocks escape through here, so the compiler cannot drop an allocation it sees freed.
void* volatile sink = nullptr;

// The number of arenas the C library's allocator has, from its own report.
[[maybe_unused]] int arenaCount()  // unused where the sanitizers bring their own allocator
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const std::string report(text, size);
    std::free(text);
    int count = 0;
    for (size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(Memory, ThreadsShareTheCappedArenas)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the C library's";
#else
    vemo::platform::limitAllocatorArenas();
    // Six threads alive at once, each allocating: without the cap each would get an arena.
    constexpr int kThreads = 6;
    std::barrier allAllocated(kThreads + 1);
    std::barrier done(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            void* block = std::malloc(4096);
            sink = block;
            allAllocated.arrive_and_wait();
            done.arrive_and_wait();
            std::free(block);
        });
    allAllocated.arrive_and_wait();
    const int arenas = arenaCount();
    done.arrive_and_wait();
    for (std::thread& t : threads)
        t.join();
    EXPECT_GE(arenas, 1);
    EXPECT_LE(arenas, 2);
#endif
}
