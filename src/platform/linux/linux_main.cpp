/*
 * Turns the command line into the process's exit status. linux_main settles what was asked for:
 * help, version, the device list and rendering are answered there, while a normal run first
 * gathers the files that a device option must not name. linux_machine_run then checks the seed,
 * builds the machine, installs it, runs the program and finishes the devices. Messages about the
 * run are held as text until the machine is destroyed, so that they reach a terminal that has been
 * given back.
 */
#include "platform/linux/linux_main.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/linux/descriptors.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/linux_options.h"
#include "platform/linux/sidetone_output.h"
#include "platform/printable.h"

namespace beeplo::platform {

namespace {

// Names in the messages (files, devices) are the operator's: shown, never
// sent to the terminal as control bytes.
void error_print(const std::string& text) {
  std::fprintf(stderr, "beeplo: %s\n", printable(text).c_str());
}

// BEEPLO_SEED: a number that replays the trainers' random runs; nothing
// when it is not set, false when it is not a number.
bool seed_read(std::optional<std::uint64_t>& seed) {
  const char* text = std::getenv("BEEPLO_SEED");
  // Set but empty counts as not set: the seed stays without a value, and that is no error.
  if (text == nullptr || *text == '\0') return true;
  const std::string_view digits = text;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars takes no sign and no leading space, and stops at the first character that is not a
  // digit. "12x" therefore parses as 12 with end at the x, and the second test refuses it;
  // 18446744073709551616 is one too large and gives an error code.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  seed = value;
  return true;
}

}  // namespace

int linux_machine_run(Program program, const DeviceOptions& devices,
                      const Machine::DataFiles& data_files,
                      const std::vector<Machine::OwnFile>& own_files) {
  std::optional<std::uint64_t> seed;
  // Checked before the machine is built, so that a bad seed is reported while the terminal is
  // still untouched.
  if (!seed_read(seed)) {
    error_print("BEEPLO_SEED: not a seed (a whole number from 0 to 18446744073709551615)");
    return usage_error_status;
  }
  std::unique_ptr<LinuxMachine> machine;
  try {
    machine = std::make_unique<LinuxMachine>(devices);
  } catch (const DeviceError& e) {
    error_print(e.what());
    return usage_error_status;
  } catch (const ResourceError& e) {
    error_print(e.what());
    return resource_status;
  } catch (const std::system_error& e) {
    // A thread that could not be made.
    if (e.code() == std::errc::resource_unavailable_try_again ||
        e.code() == std::errc::not_enough_memory) {
      error_print(start_failure_text("a thread", EAGAIN));
      return resource_status;
    }
    error_print(e.what());
    return no_terminal_status;
  } catch (const std::bad_alloc&) {
    // bad_alloc and system_error derive from std::exception, so their handlers must stand before
    // the last one, which would otherwise give them no_terminal_status.
    error_print(start_failure_text("memory", ENOMEM));
    return resource_status;
  } catch (const std::exception& e) {
    error_print(e.what());
    return no_terminal_status;
  }
  // The program takes no arguments, so the machine has to be installed, and given its files and
  // seed, before program() is called. The unique_ptr keeps the ownership.
  machine_install(machine.get());
  machine->data_files_set(data_files);
  machine->seed_base_set(seed);
  machine->own_files_set(own_files);
  std::string failure;
  // Keeps this value when program() throws, so an exception whose message is empty still ends in
  // this status.
  int status = internal_error_status;
  try {
    status = program();
  } catch (const std::exception& e) {
    // Copied, because the exception is gone after the handler and the text is printed later, when
    // the machine no longer exists.
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  std::string device_failure;
  // Both texts are fetched while the machine still lives; reset() below destroys it.
  const bool devices_finished = machine->devices_finish(device_failure);
  const std::string sound_notice = machine->sound_notice();
  machine.reset();
  if (!sound_notice.empty()) error_print(sound_notice);
  // A failed output is reported but does not change the status that the program returned.
  if (!devices_finished) {
    // One line for each output that failed.
    std::size_t at = 0;
    // "a\nb" has size 3: the first turn prints "a" and moves at to 2, the second finds no newline,
    // prints "b" and moves at to 4, which ends the loop.
    while (at <= device_failure.size()) {
      const std::size_t end = std::min(device_failure.find('\n', at), device_failure.size());
      error_print(device_failure.substr(at, end - at));
      at = end + 1;
    }
  }
  if (!failure.empty()) {
    error_print("internal error: " + failure);
    return internal_error_status;
  }
  return status;
}

int linux_main(int argc, const char* const* argv, Program program,
               const std::vector<KeptFile>& kept, PracticeRender render) {
  const LinuxOptions options =
      linux_options_with_file(argc, argv, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  switch (options.action) {
    case LinuxOptions::Action::help:
      std::fputs(linux_help_text().c_str(), stdout);
      return 0;
    case LinuxOptions::Action::version:
      std::fputs(linux_version_text().c_str(), stdout);
      return 0;
    case LinuxOptions::Action::list_devices: {
      std::vector<SoundDevice> devices;
      std::string error;
      if (!sound_devices_find(devices, error)) {
        error_print(error);
        return 1;
      }
      std::fputs(sound_devices_text(devices).c_str(), stdout);
      return 0;
    }
    case LinuxOptions::Action::render: {
      if (render == nullptr) {
        error_print("--render is not part of this program");
        return usage_error_status;
      }
      // With an error_code, equivalent returns false where it would otherwise throw, for instance
      // when the output file does not exist yet.
      std::error_code ignored;
      const std::filesystem::path output = options.render.output_path;
      std::vector<KeptFile> files = kept;
      // "-" is standard input, so there is no file to protect.
      if (options.render.text_path != "-") {
        files.push_back({options.render.text_path, "the text of --render"});
      }
      for (const KeptFile& file : files) {
        // The plain comparison catches equal names even when no such file exists; equivalent
        // catches another spelling or a link to one file, such as "./a" and "a".
        if (output == file.path || std::filesystem::equivalent(output, file.path, ignored)) {
          error_print("--output: " + options.render.output_path + " is " + file.what +
                      ", which it would destroy");
          return usage_error_status;
        }
      }
      return render(options.render, options.devices.sound);
    }
    case LinuxOptions::Action::usage_error:
      error_print(options.error);
      std::fputs(linux_usage_line().c_str(), stderr);
      std::fputs("Try 'beeplo --help' for more information.\n", stderr);
      return usage_error_status;
    case LinuxOptions::Action::run:
      break;
  }
  std::vector<KeptFile> files = kept;
  if (!options.data_files.calls.empty()) {
    files.push_back({options.data_files.calls, "the call list of --calls"});
  }
  if (!options.data_files.countries.empty()) {
    files.push_back({options.data_files.countries, "the country list of --countries"});
  }
  // The trace and the sound file join the list after this check, as they come from the same
  // options and would clash with themselves.
  if (const auto clash = device_files_clash(options.devices, files)) {
    error_print(*clash);
    return usage_error_status;
  }
  if (!options.devices.trace_path.empty()) {
    files.push_back({options.devices.trace_path, "the trace of --trace"});
  }
  // Just the wav kind writes to a file of its own; for a sound device the path names the device.
  if (options.devices.audio.kind == AudioChoice::Kind::wav) {
    files.push_back({options.devices.audio.path, "the sound file of --audio"});
  }
  return linux_machine_run(program, options.devices, options.data_files, files);
}

}  // namespace beeplo::platform
