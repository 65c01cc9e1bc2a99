// The peers of the wire checks: tshark capturing what we send, and olad
// (OLA's daemon) receiving and sending in a network namespace of its own
// behind lan0 (tests/remote/olad/olad-ns.sh).
// A capture runs until the test stops it once its show has run, so a slow
// start of tshark on a loaded machine never cuts the show short; a bound of
// two minutes only keeps a forgotten capture from running on. olad is
// stopped when its object goes.
// Only inside tools/isolated. The test's thread only.
#pragma once

#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_support.h"

namespace wire_test {

// Whether `program` is on the PATH.
inline bool Have(const std::string& program) {
  // Appended in place: GCC 12 at -O2 misreads the moves of a chain of +
  // wherever this is inlined (see gcc_string_warnings.h).
  std::string command = "command -v ";
  command += program;
  command += " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A shell command's standard output; `ok`, when given, says whether the
// command ran and ended with status 0.
inline std::string Output(const std::string& command, bool* ok = nullptr) {
  std::string out;
  if (ok) *ok = false;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    const int status = pclose(pipe);
    if (ok) *ok = status == 0;
  }
  return out;
}

// The source tree the tests were built from (QUORVANE_SOURCE_DIR, else the
// working folder).
inline std::string SourceDir() {
  const char* root = std::getenv("QUORVANE_SOURCE_DIR");
  return root ? root : ".";
}

// The levels of each captured ArtDmx packet, slot 1 first: each line's hex
// pairs (tshark's "-T fields -e dmx_chan.data_filter"), lines without any
// left out.
inline std::vector<std::vector<int>> PacketLevels(std::istream& in) {
  std::vector<std::vector<int>> packets;
  for (std::string line; std::getline(in, line);) {
    std::vector<int> levels;
    std::string hex;
    for (char c : line) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
      hex += c;
      if (hex.size() == 2) {
        levels.push_back(std::stoi(hex, nullptr, 16));
        hex.clear();
      }
    }
    if (!levels.empty()) packets.push_back(levels);
  }
  return packets;
}
inline std::vector<std::vector<int>> PacketLevels(const std::string& text) {
  std::istringstream in(text);
  return PacketLevels(in);
}

// tshark capturing on one interface. `options` follow "tshark -i INTERFACE":
// the capture filter, and either "-w FILE" or the live decoding
// ("-l -O osc"). Everything tshark prints (packets and its messages) is kept
// in Text().
class Capture {
 public:
  Capture(const std::string& interface, const std::string& options)
      : m_child("exec tshark -i " + interface + " -a duration:120 " + options + " 2>&1") {}

  // Waits for tshark's word that packets are being taken; false when it
  // does not come (tshark may take tens of seconds to start on a loaded
  // machine).
  bool Started(std::chrono::seconds patience = std::chrono::seconds(120)) {
    return ReadTo("Capture started", patience);
  }
  // Reads on to a line holding `text` (a decoded packet, say); false when
  // none comes within `patience`.
  bool ReadTo(const std::string& text, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string line;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !m_child.Next(line, left)) return false;
      Keep(line);
      if (line.find(text) != std::string::npos) return true;
    }
  }
  // Ends the capture once the show has run and reads on to tshark's closing
  // line ("N packets captured"), so a file it wrote is then whole; false
  // when that line does not come.
  bool Stop() {
    m_child.Signal(SIGINT);
    std::string line;
    while (m_child.Next(line, std::chrono::seconds(60))) {
      Keep(line);
      if (IsClosingLine(line)) return true;
    }
    return false;
  }
  // What tshark printed so far, a line each.
  const std::string& Text() const { return m_text; }
  // The last line tshark printed (for a failure message).
  const std::string& LastLine() const { return m_last; }

  // `tshark -r FILE ARGUMENTS`: what tshark reads from a capture file;
  // `ok`, when given, says whether it could read it.
  static std::string Read(const std::filesystem::path& file, const std::string& arguments, bool* ok = nullptr) {
    return Output("tshark -r '" + file.string() + "' " + arguments + " 2>/dev/null", ok);
  }
  // The packets of a capture file that tshark flags as malformed, a line
  // each; empty only when tshark read the file and decoded every packet.
  static std::string Malformed(const std::filesystem::path& file) {
    bool ok = false;
    const std::string flagged = Read(file, "-Y _ws.malformed", &ok);
    return ok ? flagged : "tshark could not read " + file.string() + "\n" + flagged;
  }

 private:
  // tshark's last word, "N packets captured" ("1 packet captured"); a
  // decoded frame's line also says how many bytes were "captured".
  static bool IsClosingLine(const std::string& line) {
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    if (digits == 0) return false;
    const std::string rest = line.substr(digits);
    return rest == " packets captured" || rest == " packet captured";
  }
  void Keep(const std::string& line) {
    m_last = line;
    m_text += line + "\n";
  }

  child_test::Child m_child;
  std::string m_text;
  std::string m_last;
};

// olad in a namespace of its own behind lan0, its ports patched as
// olad-ns.sh describes (Art-Net input port 1 -> universe 1, E1.31 input
// -> universe 2, Art-Net output -> universe 3, E1.31 output -> sACN 4).
// It takes lan1, so only one test at a time may run it in a namespace.
class Olad {
 public:
  Olad() = default;
  Olad(const Olad&) = delete;
  Olad& operator=(const Olad&) = delete;
  ~Olad() { Stop(); }

  static std::string Script() { return SourceDir() + "/tests/remote/olad/olad-ns.sh"; }

  // Starts olad and patches its ports; true once they are offered.
  bool Start() {
    m_started = true;
    return std::system((Script() + " start").c_str()) == 0;
  }
  // Stops olad and brings lan1 back; nothing when it was not started.
  void Stop() {
    if (!m_started) return;
    m_started = false;
    std::system((Script() + " stop").c_str());
  }
  // The standard output of `command` run inside olad's namespace
  // (ola_set_dmx, curl, ...).
  std::string Run(const std::string& command) const { return Output(Script() + " run " + command); }
  // Slots 1 .. `count` of olad's `universe` as its web server reports them,
  // blank-separated ("" before olad has data for it).
  std::string Levels(uint32_t universe, size_t count) const {
    const std::string json = Run("curl -s 'http://127.0.0.1:9090/get_dmx?u=" + std::to_string(universe) + "'");
    const size_t open = json.find('[');
    const size_t close = open == std::string::npos ? open : json.find(']', open);
    if (close == std::string::npos || close == open + 1) return "";
    std::string levels;
    size_t taken = 0;
    for (size_t at = open + 1; at < close && taken < count; ++taken) {
      size_t end = json.find(',', at);
      if (end == std::string::npos || end > close) end = close;
      levels += (levels.empty() ? "" : " ") + json.substr(at, end - at);
      at = end + 1;
    }
    return levels;
  }

 private:
  bool m_started = false;
};

}  // namespace wire_test
