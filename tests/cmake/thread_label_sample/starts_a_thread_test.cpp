// A test that starts a thread, added without the label "threads": the check in the
// tests' main must fail it and name it.
#include <gtest/gtest.h>

#include <thread>

TEST(ThreadLabelSample, QuietCase) {}

TEST(ThreadLabelSample, StartsAndJoinsAThread) { std::thread([] {}).join(); }
