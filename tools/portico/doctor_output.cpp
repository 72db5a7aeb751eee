// portico doctor's text and JSON output.
#include "doctor_output.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace portico {
namespace {

// Progress lines sit under the step lines' text.
constexpr char kProgressIndent[] = "                    ";

// Shows the waits on out: on a terminal one line, rewritten as the wait goes on and erased when the
// step ends; elsewhere (a log, a pipe) one line for each milestone only.
class ProgressWriter {
 public:
  explicit ProgressWriter(FILE *out) : out_(out), terminal_(::isatty(::fileno(out)) != 0) {}

  void show(const std::string &text, bool milestone) {
    if (terminal_) {
      std::fprintf(out_, "\r%s%s\033[K", kProgressIndent, text.c_str());
      open_line_ = true;
    } else if (milestone) {
      std::fprintf(out_, "%s%s\n", kProgressIndent, text.c_str());
    } else {
      return;
    }
    std::fflush(out_);
  }

  // Erases the rewritten line before the step's own line.
  void end() {
    if (!open_line_) return;
    std::fputs("\r\033[K", out_);
    open_line_ = false;
  }

 private:
  FILE *out_;
  bool terminal_;
  bool open_line_ = false;
};

// The text report, written as it happens: the header before the first step, each step's line as it
// ends.
class TextReport : public DoctorObserver {
 public:
  explicit TextReport(const DoctorTarget &target) : target_(target), progress_(stdout) {}
  void step_started(const DoctorStep &) override {
    if (header_shown_) return;
    header_shown_ = true;
    std::fputs(doctor_header(doctor_subject(target_)).c_str(), stdout);
  }
  void step_finished(const DoctorStep &step) override {
    progress_.end();
    std::fputs(doctor_step_line(step).c_str(), stdout);
    std::fflush(stdout);
  }
  void waiting(const DoctorStep &, const std::string &text, bool milestone) override { progress_.show(text, milestone); }

 private:
  const DoctorTarget &target_;
  ProgressWriter progress_;
  bool header_shown_ = false;
};

// With --json standard output carries the document alone; a person at a terminal still sees the waits.
class JsonProgress : public DoctorObserver {
 public:
  JsonProgress() : progress_(stderr), shown_(::isatty(STDERR_FILENO) != 0) {}
  void step_finished(const DoctorStep &) override { progress_.end(); }
  void waiting(const DoctorStep &step, const std::string &text, bool milestone) override {
    if (shown_) progress_.show(step.id + ": " + text, milestone);
  }

 private:
  ProgressWriter progress_;
  bool shown_;
};

}  // namespace

int run_doctor_and_report(const DoctorTarget &target, bool json) {
  if (json) {
    JsonProgress progress;
    DoctorReport report = diagnose_connection(target, &progress);
    // Texts from the server or the store need not be UTF-8; such bytes are replaced, not fatal.
    std::string document = doctor_json(report).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::printf("%s\n", document.c_str());
    return doctor_exit_status(report);
  }
  TextReport report_writer(target);
  DoctorReport report = diagnose_connection(target, &report_writer);
  std::fputs(doctor_closing(report).c_str(), stdout);
  std::fflush(stdout);
  return doctor_exit_status(report);
}

}  // namespace portico
