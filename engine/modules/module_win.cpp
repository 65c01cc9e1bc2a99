/*
 * Gives module windows their common behaviour: the composed title, the place on screen, the close
 * command and the recovery copy of an unsaved document. Name changes pass through UpdateTitle, and
 * a document name goes on to the parent when that is the module manager. The rectangle behind the
 * saved-place pointer is the caller's and may serve several windows; Handle refreshes it when this
 * window reports a move, so code that moves the window must expect it to change. The document
 * methods are empty defaults, and WriteRecoveryCopy works through what a kind overrides.
 */
#include "engine/modules/module_win.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "engine/modules/module_mgr.h"
#include "foundation/files/file_problem.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/four_cc.h"
#include "foundation/log.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/text/text_stream.h"
#include "platform/windows/window_style.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/windows/window_placer.h"

namespace {

// WriteChunk and ReadBaseChunk must agree on this tag; with another value, places in documents
// already written would be skipped.
constexpr uint32_t kTagWindowPlace = FourCC("DMUI");

}  // namespace

LWindowSpec ModuleWindowSpec(LHandler* manager, const LResKey& menu_bar, CModuleWinSizing sizing) {
  using namespace platform;
  uint32_t mask = kWindowTitled | kWindowClosable | kWindowMiniaturizable;
  if (sizing == CModuleWinSizing::kResizable) mask |= kWindowResizable;
  return LWindowSpec(LWindowSpec::kModule, LWindowStyle(mask, kWindowLevelNormal),
                     std::make_shared<CWindowMenuBar>(manager, menu_bar));
}

bool CModule::TakeFile(const LStr&) { return false; }

void CModule::RunOp(std::string_view) {}

bool CModule::CanClose() { return true; }

uint32_t CModuleWin::AskSaveChanges(std::string_view doc_name, uint32_t question) {
  // The window comes forward under its question, so that the user sees which
  // module asks (two untitled documents give the same text).
  SelectWindow();
  CSaveChangesDialog dialog(this, this);
  dialog.SetTitleText(kSaveChangesTitle);
  dialog.SetDocumentName(SaveQuestionName(doc_name));
  return dialog.Ask(question);
}

std::string CModuleWin::SaveQuestionName(std::string_view doc_name) const {
  std::string name(m_module_name.View());
  if (doc_name.empty()) return name;
  if (!name.empty()) name += '-';
  name += doc_name;
  return name;
}

bool CModuleWin::HasUnsavedDocument() const { return false; }

std::string_view CModuleWin::DocumentExtension() const { return {}; }

void CModuleWin::WriteDocument(LStrm&) {}

std::string CModuleWin::RecoveryFileName() const {
  std::string name = "Recovered ";
  name += m_module_name.View();
  // A "/" in the name would read as a folder separator once JoinPath has added the folder. The
  // extension is added afterwards, so it stays as the kind gives it.
  std::replace(name.begin(), name.end(), '/', '-');
  name += DocumentExtension();
  return name;
}

bool CModuleWin::WriteRecoveryCopy(const LStr& folder) {
  if (!HasUnsavedDocument()) return false;
  if (folder.IsEmpty()) {
    LogLine("The unsaved document of " + std::string(m_module_name.View()) +
            " could not be written: there is no preferences folder");
    return false;
  }
  const std::string file_name = RecoveryFileName();
  // The document goes into the save's stream first, and the file counts as written only when
  // Commit returns 0.
  LFileSave save(JoinPath(folder, file_name));
  WriteDocument(save.Stream());
  const bool written = save.Commit() == 0;
  const std::string module(m_module_name.View());
  // The log line falls back to the bare file name when the save has no target path to give.
  const std::string path = save.TargetPath().empty() ? file_name : save.TargetPath();
  LogLine(written ? "The unsaved document of " + module + " was written to " + path
                  : "The unsaved document of " + module + " could not be written to " + path);
  return written;
}

CModuleWin::CModuleWin(LHandler* manager, LPane* window_parent, const LWindowSpec& look, CLRect* saved_place)
    : CModule(window_parent), LFrame(manager, window_parent, look), m_saved_place(saved_place) {}

CModuleWin::~CModuleWin() = default;

void CModuleWin::SetModuleName(std::string_view display_name, std::string_view, std::string_view, uint32_t) {
  m_module_name = LStr(display_name);
  UpdateTitle();
}

void CModuleWin::SetDocName(std::string_view doc_name) {
  // A file name that is not UTF-8 (bytes from an older system) shows as
  // well as it can, and is kept in that form.
  m_doc_name = LStr(DisplayFileText(doc_name));
  UpdateTitle();
  // The manager keeps every module's document name (the cue sheet shows it).
  if (auto* const manager = dynamic_cast<CModuleMgr*>(Parent())) manager->SetModuleDocName(this, m_doc_name.View());
}

void CModuleWin::UpdateTitle() {
  if (m_doc_name.IsEmpty()) {
    m_title = m_module_name;
  } else {
    LInlineTextStream title;
    title.WriteText(m_module_name.View());
    title.AppendChar('-');
    title.WriteText(m_doc_name.View());
    m_title = title.ToStr();
  }
  SetTitle(m_title.View());
}

void CModuleWin::SetKindNumber(uint32_t number) { m_kind_number = number; }

// The saved rectangle is copied first and put back last, because moving the window can bring an
// LWindow_Place message to Handle, which overwrites it. An empty rectangle therefore stays empty
// here, and the next window of the kind also counts as being at its first place.
void CModuleWin::PlaceWindow(const CLRect& rect) {
  const CLRect saved = m_saved_place ? *m_saved_place : CLRect{};
  SetBounds(rect);
  m_at_first_place = !m_saved_place || saved.IsEmpty();
  if (!m_at_first_place) {
    MoveTo(KeptOnScreens(Window(), saved));
    KeepVisibleSpec screens;
    screens.Init();
    KeepWindowVisible(screens, *this);
  }
  if (m_saved_place) *m_saved_place = saved;
}

void CModuleWin::PlaceBesideOthers() {
  // Without a native window the flag stays set, so a later call can still do the move.
  if (!m_at_first_place || !Window()) return;
  m_at_first_place = false;
  MoveTo(PlacedBeside(Window(), WindowContentRect()));
}

void CModuleWin::WriteLastPlace(LPrefNode& group, const CLRect& place) {
  group.PutRect(kModuleLastPlaceKey, {place.left, place.top, place.right, place.bottom});
}

void CModuleWin::ReadLastPlace(LPrefNode& group, CLRect& place) {
  std::array<int32_t, 4> stored{};
  if (group.GetRect(kModuleLastPlaceKey, stored)) place = {stored[0], stored[1], stored[2], stored[3]};
}

void CModuleWin::MoveTo(const CLRect& content) { ResizeWindow(content, nullptr); }

void CModuleWin::WriteKeys(LPrefNode& node) {
  const CLRect content = WindowContentRect();
  node.PutRect(kModuleWinPosKey, {content.left, content.top, content.right, content.bottom});
}

void CModuleWin::ReadKeys(LPrefNode& node) {
  const CLRect content = WindowContentRect();
  std::array<int32_t, 4> place{content.left, content.top, content.right, content.bottom};
  // `stored` is where the window stands now, copied before GetRect may write into `place`. It is
  // the fallback when the key can't be read, so the window then keeps its rectangle.
  const CLRect stored{place[0], place[1], place[2], place[3]};
  MoveTo(node.GetRect(kModuleWinPosKey, place) ? KeptOnScreens(Window(), {place[0], place[1], place[2], place[3]})
                                               : stored);
}

void CModuleWin::WriteChunk(LChunkWriter& parent) {
  const CLRect content = WindowContentRect();
  LChunkWriter chunk(parent, kTagWindowPlace);
  for (const int32_t coordinate : {content.left, content.top, content.right, content.bottom}) {
    // The cast keeps negative coordinates, as on a screen left of the main one: -20 is written as
    // 65516 and GetI16 reads it back as -20. Values outside -32768 to 32767 come back changed.
    chunk.PutU16(static_cast<uint16_t>(coordinate));
  }
}

void CModuleWin::ReadChunk(LChunkReader& parent) {
  LChunkReader chunk(parent);
  ReadBaseChunk(chunk);
}

void CModuleWin::ReadBaseChunk(LChunkReader& chunk) {
  if (chunk.Tag() != kTagWindowPlace) return;
  std::array<int32_t, 4> place{};
  for (int32_t& coordinate : place) {
    // All four values are read before the window moves, so a short chunk can't leave it with half
    // a rectangle.
    if (!chunk.GetI16(coordinate)) return;
  }
  MoveTo({place[0], place[1], place[2], place[3]});
}

LMessage CModuleWin::Handle(const LMessage& in) {
  // Every module window may be closed from the menu, whatever its style.
  if (in.Is(LMenuBar_Ready)) {
    if (auto* const bar = dynamic_cast<LMenuBar*>(in.Origin())) bar->EnableCommand(LStdCmd_Close);
  } else if (in.Is(LMenuItem_Selected)) {
    auto* const item = dynamic_cast<LMenuItem*>(in.Origin());
    // The close goes to the parent as the returned message, or to this window when it has no
    // parent. Other menu commands fall through to LFrame.
    if (item && item->HasCommand(LStdCmd_Close)) return LMessage(LFrame_Close, this, Parent() ? Parent() : this);
  }
  // Only this window's own message counts. It still goes on to LFrame below, and when windows
  // share the rectangle, the last one moved sets it.
  if (in.Is(LWindow_Place) && Window() && in.Origin() == Window() && m_saved_place) {
    *m_saved_place = WindowContentRect();
  }
  return LFrame::Handle(in);
}
