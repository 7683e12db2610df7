// progress.cpp - drawing the bar.
#include "progress.hpp"

#include <string>

namespace zvcopy {
namespace {

// Turns a running byte count into a one-line bar on standard error. add() sums every report but
// redraws only when 100 ms have passed since the last draw; draw() derives the rate, fraction and
// time left from the totals and remembers the widest line, which finish() needs to blank it. The
// two formatters keep the numbers short: 1536 bytes read as 1.5 KiB.
std::string human_bytes(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 5) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string human_time(double seconds) {
  // The negated test also catches NaN; 359999 seconds is 99:59:59, the longest time shown.
  if (!(seconds >= 0) || seconds > 359999) return "--:--";
  long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

Progress::Progress(double total_bytes, bool enabled)
    : total_(total_bytes), enabled_(enabled), started_(Clock::now()), last_draw_(started_) {}

void Progress::add(double bytes) {
  done_ += bytes;
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  if (now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  draw();
}

void Progress::draw() {
  double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
  double rate = elapsed > 0 ? done_ / elapsed : 0;
  // A total of 0 counts as complete, which avoids a division by zero and shows a full bar.
  double fraction = total_ > 0 ? done_ / total_ : 1;
  const int width = 20;
  int filled = static_cast<int>(fraction * width);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(width, '.');
  int written = std::fprintf(stderr, "\r[%s] %3d%%  %s of %s  %s/s  %s left ", bar.c_str(),
                             static_cast<int>(fraction * 100), human_bytes(done_).c_str(),
                             human_bytes(total_).c_str(), human_bytes(rate).c_str(),
                             human_time(rate > 0 ? (total_ - done_) / rate : -1).c_str());
  std::fflush(stderr);
  if (written > line_width_) line_width_ = written;
  drawn_ = true;
}

void Progress::finish() {
  if (!drawn_) return;
  // Pads an empty string to the widest line drawn, so the blanks cover longer earlier lines too.
  std::fprintf(stderr, "\r%*s\r", line_width_, "");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace zvcopy
