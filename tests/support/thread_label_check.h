#pragma once
// A test that starts a thread must carry the CTest label "threads", so that both thread
// sanitizers run it. CTest tells each test's main its name and whether it carries the
// label (VELKOR_TEST_NAME and VELKOR_TEST_THREADS, set in cmake/velkor.cmake); without
// the label, each case during which a thread started fails, naming itself and the
// CTest test (a thread started between cases, or before the first, fails the next).
// Run by hand, outside CTest, a test checks nothing. See thread_label_check.cpp for
// what counts as a thread.

// Installs the check for the test CTest runs; the tests' mains call it.
void InstallThreadLabelCheck();
