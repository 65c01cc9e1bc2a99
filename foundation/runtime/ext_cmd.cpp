#include "foundation/runtime/ext_cmd.h"

#include "foundation/files/location.h"

bool CExtCmd::GetPath(uint32_t index, LStr& location) const {
  if (index >= m_paths.size()) return false;
  location = m_paths[index];
  return true;
}

void SendLaunchOpenCommands(LHandler* receiver, std::span<const std::string> paths) {
  bool sent = false;
  for (const std::string& path : paths) {
    const LStr location = LocationFromPath(path);
    if (location.IsEmpty()) continue;
    CExtCmd command;
    command.AddPath(location);
    LMessage(CExtCmd_Open, &command, receiver).Send();
    sent = true;
  }
  if (sent) return;
  CExtCmd untitled;
  LMessage(CExtCmd_Open, &untitled, receiver).Send();
}
