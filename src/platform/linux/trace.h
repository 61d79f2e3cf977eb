// The machine's event trace: one line per event, stamped in microseconds on
// the monotonic clock since the machine started.
//
// Recording happens on the program's timed paths, so `record` only puts the
// event into a lock-free queue; a background thread formats the lines and
// writes them to the file. Lines look like
//
//   1234567 tone_divisor 1331
//   1234890 tone_on
//   1234950 tone_off key com1      (switched by the key line's edge)
//   1234901 modem_control com1 3 took_ns 850
//   1290001 cts com1 1
//   1290001 port com2 absent
//   1300000 display_mode 3
//   1300000 display_refused 6
//   1300000 graphics sixel 8x16
//   1300000 audio playing latency_us 12400
//   1400000 late us 2300
//   1400000 priority fifo 20              (or: priority slice us 100, priority normal)
//   1500000 note over read cq de dl1abc k (the program's own lines)
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/event_queue.h"
#include "platform/machine.h"

namespace beeplo::platform {

enum class TraceKind : std::uint8_t {
  tone_divisor,       // value: the divisor
  tone_on,            // port: the port whose key edge switched it, 0: the program
  tone_off,           // port: as for tone_on
  modem_control,      // port, value: the register value; duration: of the device's call
  cts,                // port, value: 1 set, 0 clear
  port_absent,        // port: the device stopped answering (reads 0xFF)
  port_denied,        // port: as port_absent, because the system refused it (permissions)
  port_present,       // port: it answers again
  display_mode,       // value: the mode switched to
  display_refused,    // value: a mode the machine refused
  graphics,           // port: how the graphics page is shown (1 cells, 2 sixel);
                      // value: a sixel image's cell, width << 16 | height
  audio_playing,      // value: the latency from a tone event to its sound, in us
  audio_unavailable,  // no sound device, or it failed to start
  audio_none,         //
  audio_wav,          //
  audio_late,         // value: tone events that reached the output too late
  levers,             // port, value: a paddle's levers as they came in (bit 0 dit, bit 1 dah)
  keyer,              // port, value: the keyer's output went down (1) or up (0)
  late,               // value: how late a wake-up of the send schedule came, in us
  priority,           // port 0: value the timing thread's real-time priority; port 1: the
                      // normal policy, value its slice in us (0: the usual)
};

struct TraceRecord {
  Nanoseconds time = 0;
  TraceKind kind = TraceKind::tone_on;
  std::uint8_t port = 0;  // 1 or 2
  std::uint32_t value = 0;
  // For a modem control write: how long the device took to make it (the
  // ioctl of a serial device), from the record's time.
  Nanoseconds duration = 0;
};

// The line of a record, without its line end.
std::string trace_line(const TraceRecord& record);

class TraceWriter {
 public:
  // Creates (or empties) the file; nothing, with a message, when it cannot.
  static std::unique_ptr<TraceWriter> open(const std::string& path, std::string& error);
  // Writes what is still queued and closes the file. False, with a message
  // that names the file and what failed, when any of the trace could not be
  // written (a full disk, say). Later calls do nothing.
  bool close(std::string& error);
  // Closes, as `close` does.
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Never waits. If the queue is full the record is lost and counted; the
  // count is written into the file in place of the lost lines.
  void record(const TraceRecord& record) {
    if (!queue_.push(record)) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    wake_.queued();
  }
  // A line of the program's own ("note TEXT"), at its time among the
  // records. It allocates and takes a lock: not for a timed path.
  void note(Nanoseconds time, std::string_view text);

 private:
  TraceWriter(std::FILE* file, std::string path);
  void drain();
  void run();
  void failed();

  std::FILE* file_;
  const std::string path_;
  // The first write error (an errno value), 0 while there is none; only the
  // writer thread and, once it has ended, close touch it.
  int error_ = 0;
  EventQueue<TraceRecord, 8192> queue_;
  std::atomic<std::uint64_t> dropped_{0};
  std::mutex notes_mutex_;
  std::vector<std::pair<Nanoseconds, std::string>> notes_;
  // A few times a second, or once a quarter of the queue is taken.
  WriterWake wake_{2048};
  std::thread writer_;
};

}  // namespace beeplo::platform
