// The serial controller's script output: each line of a scene's command text
// names a script and its arguments ("Lights on \"big hall\""). The first
// word is looked up in the user script folder, then in the shared
// "SerialScripts" folder: the first entry (in name order) whose name, with or
// without its extension, equals the word ignoring case. The entry that
// matched is the one that runs (CSerScriptProc), with the rest of the line's
// words as arguments (blank-separated; a text in single or double quotes is
// one word, a doubled quote inside giving one). The line's hold starts when
// the script has ended. A script that is missing, not executable or cannot
// be started costs only its hold, and Problem() tells which and what name.
// When the text is done "CPlomSerScript_Done" reaches the parent;
// "CPlomSerScript_Note" tells it of each problem.
// Threads: main thread; the hold timer and the script's end on the worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/serctlr/ser_script_proc.h"

QV_EVENT(CPlomSerScript_Done);
QV_EVENT(CPlomSerScript_Note);

enum class SerScriptFind : uint8_t { kFound, kMissing, kNotExecutable };

// Looks `name` up in `folder` (a path; empty finds nothing): the matched
// entry's path in `*path`.
SerScriptFind FindSerScript(const std::string& folder, std::string_view name, std::string* path);
// The words of an argument text.
std::vector<std::string> SplitSerScriptWords(std::string_view text);

class CPlomSerScript : public LHandler {
 public:
  enum class Problem : uint8_t { kNone, kMissing, kNotExecutable, kNotStarted };

  // `shared_folder` is the path of the shared "SerialScripts" folder.
  CPlomSerScript(LHandler* parent, LAsyncHost* host, std::string shared_folder);
  ~CPlomSerScript() override;

  // The user script folder (a path) for the following lines.
  void SetUserFolder(std::string folder) { m_user_folder = std::move(folder); }
  void Run(std::string_view text, float hold);
  bool HasText() const noexcept { return m_text_left || m_waiting; }
  Problem LastProblem() const noexcept { return m_problem; }
  const std::string& ProblemName() const noexcept { return m_problem_name; }
  pid_t Child() const { return m_proc.Child(); }

  LMessage Handle(const LMessage& in) override;

 private:
  void RunNext();
  void StartHold();
  void Note(Problem problem, std::string_view name);
  bool ConsumeLineEnd();

  const std::string m_shared_folder;
  std::string m_user_folder;
  LAsyncTimer m_timer;
  LAsyncEvent m_event;
  LAsyncSignal m_ended;
  std::string m_text;
  size_t m_pos = 0;
  bool m_text_left = false;
  bool m_waiting = false;  // a script runs or a hold runs
  uint32_t m_hold_ms = 0;
  Problem m_problem = Problem::kNone;
  std::string m_problem_name;
  CSerScriptProc m_proc;  // last: destroyed first, before the signal it posts
};
