/*
 * Runs the lines of a command text one after another as scripts, with a hold after each. Run
 * stores the text; RunNext takes one line, finds its script and launches it. The script's end
 * starts the hold timer, the timer posts m_event, and that event's handler takes the next line or
 * tells the parent that the text is done. m_waiting stays set from launch until that event, so
 * lines never overlap.
 */
#include "remote/serctlr/ser_script.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/text/char_src.h"
#include "foundation/text/quoted_fields.h"
#include "foundation/text/str_compare.h"
#include "foundation/text/text_stream.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only the last extension is dropped: "show" matches "Show.sh", but "show.tar.gz" needs "show.tar"
// or its full name. An entry whose only dot comes first, such as ".show", matches by its full name
// alone.
bool NameMatches(const std::string& entry, const std::string& name) {
  if (TextEqualNoCase(entry.c_str(), name.c_str())) return true;
  const size_t dot = entry.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return TextEqualNoCase(entry.substr(0, dot).c_str(), name.c_str());
}

}  // namespace

SerScriptFind FindSerScript(const std::string& folder, std::string_view name, std::string* path) {
  if (folder.empty() || name.empty()) return SerScriptFind::kMissing;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return SerScriptFind::kMissing;
  std::vector<std::string> matches;
  const std::string wanted(name);
  while (const dirent* entry = readdir(dir)) {
    const std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (NameMatches(entry_name, wanted)) matches.push_back(entry_name);
  }
  closedir(dir);
  if (matches.empty()) return SerScriptFind::kMissing;
  // readdir promises no order, so sorting makes the choice repeatable: of "Lights.py" and
  // "Lights.sh" the word "lights" picks "Lights.py". Only this first match is tested below, so a
  // directory of that name hides later matches.
  std::sort(matches.begin(), matches.end());
  *path = folder + "/" + matches.front();
  struct stat info;
  if (stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path->c_str(), X_OK) != 0) {
    return SerScriptFind::kNotExecutable;
  }
  return SerScriptFind::kFound;
}

std::vector<std::string> SplitSerScriptWords(std::string_view text) {
  std::vector<std::string> words;
  LCharSrc src(text);
  for (;;) {
    LSizedTextStream<128> word;
    if (!ReadQuoted(src, word, false)) break;
    words.emplace_back(word.View());
  }
  return words;
}

CPlomSerScript::CPlomSerScript(LHandler* parent, LAsyncHost* host, std::string shared_folder)
    : LHandler(parent),
      m_shared_folder(std::move(shared_folder)),
      m_timer(this, host),
      m_event(this, host),
      m_ended(this, host),
      m_proc(&m_ended) {}

CPlomSerScript::~CPlomSerScript() {
  m_timer.Stop();
  m_event.Cancel();
}

// While a script or hold is under way this only replaces the text and the hold; the first new line
// runs once that hold has ended. A negative or NaN hold gives 0 ms, 2.5 gives 2500.
void CPlomSerScript::Run(std::string_view text, float hold) {
  m_text = text;
  m_pos = 0;
  m_text_left = true;
  m_hold_ms = hold > 0.0f ? static_cast<uint32_t>(std::min(hold, 3600.0f) * 1000.0f) : 0;
  RunNext();
}

bool CPlomSerScript::ConsumeLineEnd() {
  if (m_pos >= m_text.size()) return false;
  const char first = m_text[m_pos];
  if (first != '\r' && first != '\n') return false;
  ++m_pos;
  if (m_pos < m_text.size() && m_text[m_pos] == (first == '\r' ? '\n' : '\r')) ++m_pos;
  return true;
}

void CPlomSerScript::StartHold() {
  m_waiting = true;
  m_timer.Start(m_hold_ms);
}

void CPlomSerScript::Note(Problem problem, std::string_view name) {
  m_problem = problem;
  m_problem_name = name;
  LMessage(CPlomSerScript_Note, this, Parent()).Send();
}

void CPlomSerScript::RunNext() {
  if (m_waiting) return;
  if (!m_text_left) {
    StartHold();
    return;
  }
  while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
  const size_t name_start = m_pos;
  while (m_pos < m_text.size() && !IsBlank(m_text[m_pos]) && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
  const std::string name = m_text.substr(name_start, m_pos - name_start);
  const size_t args_start = m_pos;
  while (m_pos < m_text.size() && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
  const std::string_view args(m_text.data() + args_start, m_pos - args_start);

  std::string path;
  SerScriptFind found = FindSerScript(m_user_folder, name, &path);
  // Only a missing name falls through to the shared folder; a user entry that cannot be executed
  // is reported instead.
  if (found == SerScriptFind::kMissing) found = FindSerScript(m_shared_folder, name, &path);
  const bool more = ConsumeLineEnd();
  // A line end that closes the text leaves m_text_left set, so an empty last line follows and
  // costs one more hold.
  if (!more) m_text_left = false;
  if (found != SerScriptFind::kFound) {
    if (!name.empty()) Note(found == SerScriptFind::kMissing ? Problem::kMissing : Problem::kNotExecutable, name);
    StartHold();
    return;
  }
  m_waiting = true;
  if (m_proc.Launch(path, SplitSerScriptWords(args)) != 0) {
    Note(Problem::kNotStarted, name);
    StartHold();  // a script that could not start counts as ended
  }
}

LMessage CPlomSerScript::Handle(const LMessage& in) {
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_ended) {
    m_timer.Start(m_hold_ms);  // the hold starts when the script has ended
    return LMessage::Empty();
  }
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_timer) {
    m_event.Post();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    // Cleared first, or RunNext would return at once.
    m_waiting = false;
    if (!m_text_left) {
      LMessage(CPlomSerScript_Done, this, Parent()).Send();
    } else {
      RunNext();
    }
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
