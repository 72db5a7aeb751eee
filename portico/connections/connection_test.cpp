// CConnectInfo::TestConnectionInformation: logs in to the server through TRLIPC, starts its engine,
// stops it and disconnects. Every text TRLIPC hands over is released here.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "portico/connect.h"

namespace {

// The result and text of one test, and the phase it is in.
struct TestRun {
  std::atomic<int> phase{PORTICO_TEST_CONNECTING};
  int result = 0;
  CString text;
};

// The library's last error text, or a text naming the code when the library has none.
CString last_error_text(int *instance, int status) {
  int code = 0;
  const char *text = trlrpi_get_last_error(instance, &code);
  CString result = text ? text : "";
  if (result.IsEmpty()) result.Format("TRLIPC error %d", status == IPC_REPORTED ? code : status);
  return result;
}

void run_test(CConnectInfo &info, TestRun &run) {
  rpi_connect_info request;
  std::memset(&request, 0, sizeof request);
  InfoToConnectRequest(info, &request);
  request.protocol_selector = 0;
  info.m_strProtocol.MakeUpper();

  int instance = -1;
  char *message = nullptr;
  int status = trlrpi_connect(&request, &instance, &message);
  if (status != 0) {
    // A reported failure is the library's; otherwise the server refused and said why. A failure without
    // any message (a transport that could not connect) is explained by the library's last error.
    if (status == IPC_REPORTED || !message || !*message) {
      run.text = last_error_text(&instance, status);
    } else {
      run.text = message;
    }
    memory_null_no_len(&message);
    run.result = 0;
    return;
  }
  memory_null_no_len(&message);

  run.phase = PORTICO_TEST_STARTING_ENGINE;
  status = trlrpi_init_engine(&instance, &request.debug_level, &request.select_test_level);
  if (status != 0) {
    int32_t code = 0;
    char *server_error = nullptr;
    if (trlrpi_get_server_error(&instance, &code, &server_error) == 0 && server_error) {
      run.text = server_error;
    } else {
      run.text = last_error_text(&instance, status);
    }
    memory_null_no_len(&server_error);
    run.phase = PORTICO_TEST_STOPPING;
    trlrpi_disconnect(&instance);
    run.result = 0;
    return;
  }
  run.phase = PORTICO_TEST_STOPPING;
  trlrpi_stop_engine(&instance);
  trlrpi_disconnect(&instance);
  run.result = 1;
}

}  // namespace

int CConnectInfo::TestConnectionInformation(CString *text) { return TestConnectionInformation(text, nullptr, nullptr); }

int CConnectInfo::TestConnectionInformation(CString *text, PorticoTestProgress progress, void *context,
                                            int interval_ms) {
  if (text) text->Empty();
  TestRun run;
  if (!progress) {
    run_test(*this, run);
  } else {
    if (interval_ms <= 0) interval_ms = 100;
    // The TRLIPC calls run on one worker thread; this thread only reports progress meanwhile, so TRLIPC
    // is still used from one thread at a time.
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
      run_test(*this, run);
      std::lock_guard lock(mutex);
      done = true;
      done_signal.notify_one();
    });
    std::unique_lock lock(mutex);
    while (!done_signal.wait_for(lock, std::chrono::milliseconds(interval_ms), [&] { return done; })) {
      long elapsed = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      int phase = run.phase;
      lock.unlock();
      progress(phase, elapsed, context);
      lock.lock();
    }
    lock.unlock();
    worker.join();
  }
  if (text) *text = run.text;
  return run.result;
}
