// A private session bus (dbus-run-session) with one fake service on it, the
// program a test's environment variable names; the test process joins that
// bus through DBUS_SESSION_BUS_ADDRESS while the object lives. The bus starts
// none of the machine's services: a name nobody owns stays unowned, as the
// test means it, even where a desktop portal or a music player is installed. The fake
// prints "address ADDRESS" and then "ready" once it serves, and appends
// what it is asked to a log file (--log) that the test reads.
// The test's thread only.
#pragma once

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_support.h"

namespace dbus_test {

class PrivateBus {
 public:
  // Nothing starts when `helper_variable` is not set (Up() answers false).
  PrivateBus(const char* helper_variable, const std::string& log_name, const std::string& options)
      : m_log(std::string(::testing::TempDir()) + log_name) {
    std::remove(m_log.c_str());
    const char* helper = std::getenv(helper_variable);
    if (!helper) return;
    const std::string config = m_log + ".bus.conf";
    std::ofstream(config) << kBusConfig;
    // What the bus daemon says (a warning at its start, written in pieces)
    // goes to a file of its own: in the service's output it could split the
    // service's lines.
    m_errors = m_log + ".stderr";
    m_child = std::make_unique<child_test::Child>("exec dbus-run-session --config-file=" + config + " -- " +
                                                  std::string(helper) + " --log " + m_log + " " + options +
                                                  " 2>" + m_errors);
    std::string address;
    for (std::string line; m_child->Next(line);) {
      m_said += line + "\n";
      if (line.starts_with("address ")) address = line.substr(8);
      if (line == "ready") {
        m_address = address;
        break;
      }
    }
    if (!m_address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
  }
  // The owner has asked its service to quit by now. dbus-run-session ends
  // its bus once the service is gone, but a SIGTERM ends dbus-run-session
  // alone and leaves the bus daemon running: the end of the output (every
  // one of them gone) is awaited first.
  ~PrivateBus() {
    if (!m_address.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    for (std::string line; m_child && m_child->Next(line, std::chrono::seconds(5));) {
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Up() const { return !m_address.empty(); }
  // What the service said until it was ready (or until it stopped saying
  // anything), and what it and the bus wrote as errors, for a test's
  // failure message.
  std::string Said() const {
    std::ifstream errors(m_errors);
    return m_said + std::string(std::istreambuf_iterator<char>(errors), {});
  }
  const std::string& Address() const { return m_address; }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Runs `use` with a connection of its own registered on the bus (another
  // client than the test's code); false when none could be made, otherwise
  // what `use` answers.
  bool AsClient(const std::function<bool(DBusConnection*)>& use) const {
    if (m_address.empty()) return false;
    DBusConnection* connection = dbus_connection_open_private(m_address.c_str(), nullptr);
    bool ok = false;
    if (connection && dbus_bus_register(connection, nullptr)) ok = use(connection);
    if (connection) {
      dbus_connection_close(connection);
      dbus_connection_unref(connection);
    }
    return ok;
  }

 private:
  // The session bus's own configuration less its service folders and the
  // machine's additions.
  static constexpr const char* kBusConfig =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <keep_umask/>\n"
      "  <listen>unix:tmpdir=/tmp</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";

  std::string m_log;
  std::unique_ptr<child_test::Child> m_child;
  std::string m_address;
  std::string m_said;
  std::string m_errors;
};

}  // namespace dbus_test
