#include "thread_label_check.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

// What counts: every thread started through pthread_create by the test's code or by a
// library it calls into (std::thread, a QThread, libcurl's resolver...), joined
// within the case or not. The threads are counted by this definition of
// pthread_create, which the executable exports (cmake/velkor.cmake), so that the
// libraries' calls come here too before they go on to the C library's.
//
// What does not count:
//  - the threads of Qt's thread pools. src/ never hands work to one (the no_qt_threads
//    check refuses it), so what runs there is Qt's own: its raster engine splits a
//    large fill or image conversion across the global pool while a widget paints,
//    which almost every offscreen test does. On the offscreen platform QApplication
//    itself starts no thread; the X platform starts its event reader, and the tests
//    run on X carry the label;
//  - threads the C library starts for itself without its exported pthread_create (a
//    SIGEV_THREAD timer's helper): nothing of ours asks for one;
//  - everything in the sanitizer builds, whose runtimes define pthread_create
//    themselves: the plain build, which runs every test, checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELKOR_THREAD_LABEL_CHECK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELKOR_THREAD_LABEL_CHECK 0
#endif
#endif
#ifndef VELKOR_THREAD_LABEL_CHECK
#define VELKOR_THREAD_LABEL_CHECK 1
#endif

namespace {

std::atomic<long> g_threadsStarted{0};

#if VELKOR_THREAD_LABEL_CHECK
// Whether the calling pthread_create comes from a Qt thread pool starting a thread:
// QThreadPoolPrivate::startThread, exported by Qt Core, is among the callers.
bool StartedByAQtPool() {
  static const auto [begin, end] = [] {
    void* start = dlsym(RTLD_DEFAULT, "_ZN18QThreadPoolPrivate11startThreadEP9QRunnable");
    Dl_info info;
    ElfW(Sym)* symbol = nullptr;
    if (start == nullptr || dladdr1(start, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0 ||
        symbol == nullptr) {
      return std::pair<char*, char*>(nullptr, nullptr);
    }
    return std::pair(static_cast<char*>(start), static_cast<char*>(start) + symbol->st_size);
  }();
  if (begin == nullptr) return false;
  void* frames[8];
  const int n = backtrace(frames, 8);
  for (int i = 0; i < n; ++i) {
    if (static_cast<char*>(frames[i]) >= begin && static_cast<char*>(frames[i]) < end) return true;
  }
  return false;
}
#endif

class ThreadLabelCheck : public testing::EmptyTestEventListener {
 public:
  explicit ThreadLabelCheck(std::string test) : test_(std::move(test)) {}

 private:
  void OnTestStart(const testing::TestInfo&) override { before_ = g_threadsStarted.load() != seen_; }
  void OnTestEnd(const testing::TestInfo& info) override {
    const long started = g_threadsStarted.load();
    if (started == seen_) return;
    ADD_FAILURE() << (before_ ? "what ran before " : "") << info.test_suite_name() << "." << info.name()
                  << " started " << started - seen_ << " thread(s), but the test " << test_
                  << " has no \"threads\" label: give it the label, so that the thread sanitizers run it";
    seen_ = started;
  }

  std::string test_;
  long seen_ = 0;
  bool before_ = false;
};

}  // namespace

#if VELKOR_THREAD_LABEL_CHECK
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (!StartedByAQtPool()) ++g_threadsStarted;
  return next(thread, attr, start, arg);
}
#endif

void InstallThreadLabelCheck() {
  const char* test = std::getenv("VELKOR_TEST_NAME");
  const char* labelled = std::getenv("VELKOR_TEST_THREADS");
  if (!VELKOR_THREAD_LABEL_CHECK || test == nullptr || labelled == nullptr || std::string(labelled) != "0") return;
  testing::UnitTest::GetInstance()->listeners().Append(new ThreadLabelCheck(test));
}
