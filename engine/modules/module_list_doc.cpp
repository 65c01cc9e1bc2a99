/*
 * Writes the flows and their modules as nested chunks and rebuilds them from such chunks. Each
 * flow is an item with a name and a list of modules; each module holds an id (key name, suffix,
 * name) and, when it has a window, that window's own data. Reading first removes all present
 * flows, then makes each module from its id before handing its data to the new window. Modules
 * that could not be made are kept as raw bytes in their flow, and writing merges them back among
 * the live ones.
 */
#include "engine/modules/module_list_doc.h"

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

namespace {

void WriteFlows(const CModuleMgr& manager, LChunkWriter& list) {
  list.PutU32(kModuleDocFlows);
  for (size_t index = 0; index < manager.FlowCount(); ++index) {
    const CModuleFlow& flow = manager.Flow(index);
    LChunkWriter item(list, kModuleDocTagItem);
    item.PutU32(kModuleDocFlow);
    {
      LChunkWriter name(item, kModuleDocTagFlowName);
      name.PutText(flow.name.View());
    }
    LChunkWriter modules(item, kModuleDocTagList);
    modules.PutU32(kModuleDocModules);
    // The live modules in chain order, each kept one put back at its stored
    // place (or at the end when the flow became shorter).
    auto kept = flow.kept.begin();
    size_t written = 0;
    // Relies on kept being in ascending position, as ReadModuleList appends it. With live A and B
    // and X kept at position 1: A is written at 0, X at 1, then B at 2. With no live modules left,
    // X is written at once.
    for (size_t position = 0; position < flow.chain.Count() || kept != flow.kept.end(); ++written) {
      if (kept != flow.kept.end() && (kept->position <= written || position == flow.chain.Count())) {
        LChunkWriter module(modules, kModuleDocTagItem);
        // The stored bytes already begin with the item's type number, so none is put before them.
        module.PutBytes(kept->item);
        ++kept;
        continue;
      }
      const CModuleEntry& entry = flow.chain.At(position++);
      LChunkWriter module(modules, kModuleDocTagItem);
      module.PutU32(kModuleDocModule);
      {
        LChunkWriter id(module, kModuleDocTagModuleId);
        id.PutText(entry.key_name.View());
        id.PutU16(static_cast<uint16_t>(entry.suffix));
        id.PutText(entry.name.View());
      }
      if (entry.window) {
        LChunkWriter ui(module, kModuleDocTagModuleUi);
        entry.window->WriteChunk(ui);
      }
    }
  }
}

}  // namespace

void CModuleMgr::WriteDoc(LChunkWriter& parent) {
  LChunkWriter list(parent, kModuleDocTagList);
  WriteFlows(*this, list);
}

void CModuleMgr::WriteDoc(LStrm& stream) {
  LChunkWriter list(stream, kModuleDocTagList);
  WriteFlows(*this, list);
}

void CModuleMgr::ReadDoc(LChunkReader& parent) {
  RemoveAllFlows();
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    ReadDocChunk(chunk);
  }
}

void CModuleMgr::ReadDoc(LChunkReader& parent, const LStr& document) {
  m_reading_document = document;
  ReadDoc(parent);
  // Cleared again so that the document's location holds only during this read.
  m_reading_document = LStr();
}

void CModuleMgr::ReadDoc(LStrm& stream) {
  RemoveAllFlows();
  for (;;) {
    LChunkReader chunk(stream);
    if (chunk.Tag() == 0) break;
    ReadDocChunk(chunk);
  }
}

void CModuleMgr::ReadDocChunk(LChunkReader& chunk) {
  uint32_t type = 0;
  if (chunk.Tag() != kModuleDocTagList || !chunk.GetU32(type)) return;
  // A list of modules with no flows around it goes into a single flow, made here at index 0.
  if (type == kModuleDocModules) {
    if (AddInterface(0)) ReadModuleList(0, chunk);
    return;
  }
  if (type != kModuleDocFlows) return;
  for (;;) {
    LChunkReader item(chunk);
    if (item.Tag() == 0) break;
    uint32_t item_type = 0;
    if (item.Tag() != kModuleDocTagItem || !item.GetU32(item_type) || item_type != kModuleDocFlow) continue;
    // Appended at the end, which makes the new flow the last index below; if that fails, the item
    // is skipped with its modules.
    if (!AddInterface(FlowCount())) continue;
    const size_t flow = FlowCount() - 1;
    for (;;) {
      LChunkReader part(item);
      if (part.Tag() == 0) break;
      if (part.Tag() == kModuleDocTagFlowName) {
        LStr name;
        if (part.GetLegacyText(name)) Flow(flow).name = name;
      } else if (part.Tag() == kModuleDocTagList) {
        uint32_t list_type = 0;
        if (part.GetU32(list_type) && list_type == kModuleDocModules) ReadModuleList(flow, part);
      }
    }
  }
}

void CModuleMgr::ReadModuleList(size_t flow, LChunkReader& list) {
  for (size_t stored = 0;;) {
    LChunkReader item(list);
    if (item.Tag() == 0) break;
    // Taken before the type number is read, so that a refused item can be copied from its very
    // start.
    const uint64_t data_start = item.Stream().Pos();
    uint32_t item_type = 0;
    if (item.Tag() != kModuleDocTagItem || !item.GetU32(item_type) || item_type != kModuleDocModule) continue;
    // Counts module items only, made or refused, so the position matches the count of modules
    // written in WriteFlows.
    const size_t position = stored++;
    CModuleWin* window = nullptr;
    bool refused = false;
    for (;;) {
      LChunkReader part(item);
      if (part.Tag() == 0) break;
      // Only the first id that is read in full decides; window data that comes before it is passed
      // over, as there is no window yet to read it.
      if (part.Tag() == kModuleDocTagModuleId && !window && !refused) {
        LStr key_name;
        uint32_t suffix = 0;
        LStr name;
        if (!part.GetLegacyText(key_name) || !part.GetU16(suffix) || !part.GetLegacyText(name)) continue;
        const uint32_t kind = ModuleTypeFromName(key_name.View());
        // When the factory refuses, the m_refused_module hook, if set, may still supply a window;
        // without one the module counts as refused.
        if (AddModule(flow, kind, name.View(), suffix, &window, false) < 0 && m_refused_module) {
          window = m_refused_module(flow, kind, name.View(), suffix);
        }
        refused = window == nullptr;
      } else if (part.Tag() == kModuleDocTagModuleUi && window) {
        window->ReadChunk(part);
      }
    }
    if (window) {
      window->SelectWindow();
    } else if (refused && flow < m_flows.size()) {
      // Kept as read, whole: the next write puts it back in its place.
      CModuleFlow::SKeptModule kept;
      kept.position = position;
      // The loop above has consumed the parts; going back makes Remaining cover the whole item
      // again, type number included.
      item.Stream().SetPos(data_start);
      kept.item.resize(static_cast<size_t>(item.Remaining()));
      if (item.GetBytes(kept.item)) m_flows[flow]->kept.push_back(std::move(kept));
    }
  }
}
