// The Recorder window's editors: the editor mode and its menu commands, the
// level preview on the output, and an applied edit (the driver rewrites the
// recording; Undo exchanges it back).
#include <initializer_list>

#include "sequencing/recorder_win/rec_level_editor.h"
#include "sequencing/recorder_win/rec_time_editor.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "ui/layout/layout_calc.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr int64_t kEditLocateBeforeMs = 1000;  // an applied edit is played from just before it

// The pane's number in its frame's layout (from 1); -1 (no pane, never
// shown) when it is none of the frame's children.
int32_t EditorPaneNumber(const SSLinkList& children, const LPane* pane) {
  // Compares pointers along the children: the first child gives 1, the third 3. A null `pane`, as
  // before MakeEditors() has run, matches no child and gives -1 too.
  const uint32_t count = children.Count();
  for (uint32_t index = 0; index < count; ++index) {
    if (children.At(index) == pane) return static_cast<int32_t>(index + 1);
  }
  return -1;
}

}  // namespace

void CRecorderWin::MakeEditors() {
  // The callable reads m_driver when it is called, so an editor gets the time of that moment, not
  // of its making. It holds `this`, which is sound because the window owns both editors.
  auto position = [this] { return m_driver->CurrentTime(); };
  m_time_editor = std::make_unique<CPlomRecTmEdF>(this, position);
  m_level_editor = std::make_unique<CPlomRecLvEdF>(this, position);
  m_time_editor->ChangeState(LPaneState::kHide);
  m_level_editor->ChangeState(LPaneState::kHide);
}

void CRecorderWin::SetLayoutVars(LLayoutCalc& calc) {
  CModuleWin::SetLayoutVars(calc);
  calc.SetVar("tmed", EditorPaneNumber(Children(), m_time_editor.get()));
  calc.SetVar("lved", EditorPaneNumber(Children(), m_level_editor.get()));
}

// The mode and both visibilities are set before Reflow(), so the layout is worked out for the
// editor now shown. LevelPreview() comes last because it returns at once unless m_editor_mode is
// already kLevel.
void CRecorderWin::SetEditorMode(EEditor mode) {
  m_editor_mode = mode;
  m_time_editor->ChangeState(mode == EEditor::kTime ? LPaneState::kShow : LPaneState::kHide);
  m_level_editor->ChangeState(mode == EEditor::kLevel ? LPaneState::kShow : LPaneState::kHide);
  Reflow();
  m_driver->SetEditMode(mode != EEditor::kNone);
  if (mode == EEditor::kLevel) LevelPreview();
}

void CRecorderWin::LevelPreview() {
  // Heard() calls this for every driver change, whatever the mode. As the mode starts as kNone,
  // the test also keeps a change heard before MakeEditors() from reaching the null m_level_editor.
  if (m_editor_mode != EEditor::kLevel) return;
  const auto [level, next_level] = m_driver->GetLevels(m_level_editor->Channel());
  m_level_editor->ShowLevels(level, next_level);
}

// Call this only once the driver has taken the edit, because RecordUndoStep() drops the older
// steps. An edit at 5000 ms locates to 4000; one at 300 ms passes -700 to the driver.
void CRecorderWin::EditApplied(int64_t start_ms, uint32_t name) {
  m_driver->Locate(start_ms - kEditLocateBeforeMs);
  RecordUndoStep(name);
  m_modified = true;
  LevelPreview();
  UpdateStatus();
}

bool CRecorderWin::ApplyLevelEdit() {
  if (!m_driver->HasRecording()) return false;  // nothing to edit, nothing to undo
  const SRecLevelEdit edit = m_level_editor->Edit();
  // A refused edit ends here, so m_modified, the undo steps and the position stay as they were.
  if (!m_driver->EditLevels(edit)) return false;
  EditApplied(edit.start_ms, kLevelEditStep);
  return true;
}

bool CRecorderWin::ApplyTimeEdit() {
  if (!m_driver->HasRecording()) return false;
  const SRecTimeEdit edit = m_time_editor->Edit();
  if (!m_driver->EditTimes(edit)) return false;
  // The result lies at the destination: a range moved from 10 s to 20 s is played from 19 s.
  EditApplied(edit.dest_start_ms, kTimeEditStep);
  return true;
}

void CRecorderWin::ReadyEditorMenus(LMenuBar& bar) {
  const std::pair<std::string_view, EEditor> modes[] = {
      {kCmdNoEditor, EEditor::kNone}, {kCmdTimeEditor, EEditor::kTime}, {kCmdLevelEditor, EEditor::kLevel}};
  for (const auto& [command, mode] : modes) {
    bar.EnableCommand(command);
    if (mode == m_editor_mode) bar.CheckCommand(command);
  }
}

bool CRecorderWin::DoEditorCommand(std::string_view command) {
  if (command == kCmdNoEditor) return SetEditorMode(EEditor::kNone), true;
  if (command == kCmdTimeEditor) return SetEditorMode(EEditor::kTime), true;
  if (command == kCmdLevelEditor) return SetEditorMode(EEditor::kLevel), true;
  return false;
}

bool CRecorderWin::HandleEditors(const LMessage& in) {
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (!item) return false;
    for (const std::string_view command : {kCmdNoEditor, kCmdTimeEditor, kCmdLevelEditor}) {
      if (item->HasCommand(command)) return DoEditorCommand(command);
    }
    return false;
  }
  if (in.Is(CPlomRecLvEdF_OrgLev) && in.Origin() == m_level_editor.get()) {
    // The output shows the new level at the current time.
    m_driver->SetEditLevel(m_level_editor->IsSixteen(), m_level_editor->Channel(),
                           static_cast<uint16_t>(m_level_editor->NewLevel().Value()));
    LevelPreview();
    return true;
  }
  // An apply message counts as handled even when the edit was refused.
  if (in.Is(CPlomRecLvEdF_Apply) && in.Origin() == m_level_editor.get()) return ApplyLevelEdit(), true;
  if (in.Is(CPlomRecTmEdF_Apply) && in.Origin() == m_time_editor.get()) return ApplyTimeEdit(), true;
  return false;
}
