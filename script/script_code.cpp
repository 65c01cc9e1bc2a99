/*
 * Stores compiled functions, gives names their slot numbers and prints a program as a listing. The
 * program owns its functions, while call instructions refer to them by raw pointer, so a function
 * has to stay in place until Reset drops them all together. Name tables are searched by binary
 * search and hand out slots that do not change as names are added. The listing decodes each
 * instruction through the operation numbering of the header, which the two name arrays here must
 * follow.
 */
#include "script/script_code.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Indexed by the LScriptSlotOp value, so the order must match that enum; a missing name would
// compile and leave an empty entry at the end.
constexpr std::array<std::string_view, kScriptSlotOpCount> kSlotOpNames = {
    "Load",     "LoadArray",   "Store",       "AddStore",    "SubStore",    "MulStore", "DivStore",
    "PreInc",   "StorePop",    "AddStorePop", "SubStorePop", "MulStorePop", "DivStorePop",
    "IncPop",   "PostInc",     "AddFrom",     "SubFrom",     "MulFrom",     "DivFrom",
};

// Indexed by the distance from kPushConst, in the order of LScriptOp.
constexpr std::array<std::string_view, 22> kGenericOpNames = {
    "PushConst", "Pop", "Add",  "Sub",        "Mul", "Div",      "Eq",    "Ne",   "Lt",  "Gt",      "Le",
    "Ge",        "Not", "Neg",  "Jump",       "JumpIfZero", "Nop", "ArgCount", "ArgAt", "Call", "End", "Builtin",
};

void AppendNumber(std::string& out, const LScriptImm& imm, LScriptNumberKind kind) {
  char buffer[32];
  const auto result = kind == LScriptNumberKind::kFloat
                          ? std::to_chars(buffer, buffer + sizeof buffer, imm.f)
                          : std::to_chars(buffer, buffer + sizeof buffer, imm.i);
  // to_chars writes no terminating zero, so the length comes from the returned end pointer.
  out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, int64_t value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

bool HasStep(LScriptSlotOp op) {
  return op == LScriptSlotOp::kPreInc || op == LScriptSlotOp::kIncPop || op == LScriptSlotOp::kPostInc;
}

}  // namespace

std::string_view ScriptOpName(LScriptOp op) {
  if (IsScriptSlotOp(op)) return kSlotOpNames[static_cast<uint8_t>(ScriptSlotOpOf(op))];
  // kPushConst is 19 * 3 = 57, so kAdd, 59, gives index 2, "Add"; a value past kBuiltin gives "?".
  const size_t generic = static_cast<uint8_t>(op) - static_cast<uint8_t>(LScriptOp::kPushConst);
  return generic < kGenericOpNames.size() ? kGenericOpNames[generic] : std::string_view("?");
}

uint32_t LScriptNameTable::Find(std::string_view name) const {
  auto found = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                [](const auto& entry, std::string_view key) { return entry.first < key; });
  return found != m_entries.end() && found->first == name ? found->second : kMissing;
}

uint32_t LScriptNameTable::FindOrAdd(std::string_view name) {
  auto found = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                [](const auto& entry, std::string_view key) { return entry.first < key; });
  if (found != m_entries.end() && found->first == name) return found->second;
  // The slot is the count before the insertion, whatever the sorted position: adding "b" and then
  // "a" gives b slot 0 and a slot 1, though "a" is stored first.
  const uint32_t slot = Count();
  m_entries.emplace(found, std::string(name), slot);
  return slot;
}

void LScriptProgram::Reset() {
  // Ends the life of every function, so pointers got from FindFunction or held as a callee are
  // invalid afterwards.
  m_functions.clear();
  m_top.reset();
  m_globals.Clear();
  m_builtin_names.clear();
}

const LScriptFunction* LScriptProgram::FindFunction(std::string_view name) const {
  // Searching from the back lets a redefinition win, while the older function stays alive for code
  // that already points at it.
  for (auto it = m_functions.rbegin(); it != m_functions.rend(); ++it) {
    if ((*it)->Name().View() == name) return it->get();
  }
  return nullptr;
}

const LScriptFunction* LScriptProgram::FindCallable(std::string_view name) const {
  return name.empty() ? m_top.get() : FindFunction(name);
}

void LScriptProgram::AddFunction(std::unique_ptr<LScriptFunction> function) {
  // The vector may reallocate, but it moves only the owning pointers; the functions keep their
  // addresses.
  m_functions.push_back(std::move(function));
}

std::string LScriptProgram::Dump(LScriptNumberKind kind) const {
  std::string out;
  auto dump_function = [&](const LScriptFunction& function) {
    out += "function \"";
    out += function.Name().View();
    out += "\" stack ";
    AppendInt(out, function.StackNeed());
    out += " locals ";
    AppendInt(out, function.LocalCount());
    out += '\n';
    int64_t at = 0;
    for (const LScriptInstr& instr : function.Code()) {
      out += "  ";
      AppendInt(out, at++);
      out += ' ';
      out += ScriptOpName(instr.op);
      if (IsScriptSlotOp(instr.op)) {
        switch (ScriptModeOf(instr.op)) {
          case LScriptMode::kGlobal:
            out += " G";
            AppendInt(out, instr.operand);
            break;
          case LScriptMode::kLocal:
            out += " L";
            AppendInt(out, instr.operand);
            break;
          case LScriptMode::kElement:
            // No number follows, because the array cell and the index come from the stack at run
            // time.
            out += " E";
            break;
        }
        if (HasStep(ScriptSlotOpOf(instr.op))) {
          out += ' ';
          AppendNumber(out, instr.imm, kind);
        }
      } else {
        switch (instr.op) {
          case LScriptOp::kPushConst:
            out += ' ';
            AppendNumber(out, instr.imm, kind);
            break;
          case LScriptOp::kJump:
          case LScriptOp::kJumpIfZero: {
            // The offset is stored unsigned, so the cast brings back backward jumps: 0xFFFFFFFD
            // prints as " -3", with the sign from AppendInt, and 5 as " +5".
            const auto offset = static_cast<int32_t>(instr.operand);
            out += offset >= 0 ? " +" : " ";
            AppendInt(out, offset);
            break;
          }
          case LScriptOp::kCall:
            out += " \"";
            out += instr.callee ? instr.callee->Name().View() : std::string_view();
            out += "\" ";
            AppendInt(out, instr.operand);
            break;
          case LScriptOp::kBuiltin:
            out += ' ';
            // A number beyond the names set, as after Reset, leaves the name blank.
            if (instr.builtin < m_builtin_names.size()) out += m_builtin_names[instr.builtin];
            out += ' ';
            AppendInt(out, instr.operand);
            break;
          default:
            break;
        }
      }
      out += '\n';
    }
  };
  // Superseded definitions are listed too, each after the one that replaced it.
  for (auto it = m_functions.rbegin(); it != m_functions.rend(); ++it) dump_function(**it);
  if (m_top) dump_function(*m_top);
  return out;
}
