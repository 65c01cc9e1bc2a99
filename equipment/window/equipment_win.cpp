#include "equipment/window/equipment_win.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <string>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "equipment/definitions/definition_text.h"
#include "foundation/text/brace_text.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/model/eq_effect.h"
#include "foundation/files/file_ops.h"
#include "foundation/files/file_problem.h"
#include "foundation/files/location.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/files/whole_file.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/text/str_compare.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

// Items of EQPWIN.
constexpr uint32_t kNewSceneTitle = 1;
constexpr uint32_t kSceneModeTitle = 6;

constexpr char kCreateCommand[] = "CAppCmd_Create";
constexpr char kSceneModeCommand[] = "CEqpCmd_ScnMode";
constexpr char kSelectAllCommand[] = "CEqpCmd_SelAll";


// The frames' layouts and texts.
constexpr char kUnitFrameLayout[] = "EQUNITF";
constexpr char kSceneParamLayout[] = "EQSCNPRMF";
constexpr char kSceneDataLayout[] = "EQSCNDATF";
constexpr uint32_t kBaseTitle = 0;
constexpr uint32_t kUnitTitle = 1;
constexpr uint32_t kMonitorTitle = 2;
constexpr uint32_t kFirstEntryMode = 3;  // of EQSCNEDTF
constexpr uint32_t kEntryModeCount = 7;
constexpr std::array<std::string_view, 3> kValueFormats = {"65535", "100.00", "256.0"};
constexpr char kRelativeTitle[] = "+";
constexpr char kAbsoluteTitle[] = "=";
// Divider bands after the unit frame and after the scene list.
constexpr int32_t kSceneSplit = 0;
constexpr int32_t kSceneEditSplit = 1;
constexpr char kSceneDivKey[] = "scenediv";
constexpr char kSceneEditDivKey[] = "scneddiv";
// The descent below an address's baseline in the strips' header row.
constexpr int32_t kAddressDescent = 4;
// Where the step header's captions start, right of the step number.
constexpr int32_t kStepNumberWidth = 34;

// Puts header item n with its text's baseline at `baseline` (header
// coordinates), across the header's width. A label's baseline lies its
// line height less the baseline offset (the room below the baseline) under
// its top.
void PlaceLabel(CHeaderFrame& header, int32_t n, int32_t baseline) {
  LPane* item = header.Item(n);
  if (!item) return;
  const int32_t height = std::max(item->PrefHeight(0), 1);
  const int32_t below = item->PrefHeight(LTextPane::kHintBaseline);
  const int32_t top = baseline - (height - below);
  const int32_t inset = CSideHeaderFrame::kInset;
  item->SetFrame({inset, top, std::max(static_cast<int32_t>(header.Frame().Width()) - inset, inset + 1), top + height});
}

// Puts header item n with its middle at `middle` (header coordinates).
void PlaceLabelAtMiddle(CHeaderFrame& header, int32_t n, int32_t middle) {
  LPane* item = header.Item(n);
  if (!item) return;
  const int32_t height = std::max(item->PrefHeight(0), 1);
  const int32_t top = middle - height / 2;
  const int32_t inset = CSideHeaderFrame::kInset;
  item->SetFrame({inset, top, std::max(static_cast<int32_t>(header.Frame().Width()) - inset, inset + 1), top + height});
}

LStrListResRef OpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(LResKey(name), nullptr, type);
  return list;
}

// The first file named `name`, ignoring case, in `node`'s entries, its own
// before those of its folders (the equipment menus list files by name,
// sub-folders as submenus); empty when there is none. A name that is not
// UTF-8 also answers to the text it shows as (DisplayFileText), which is how
// the menus title it; `found_name` then takes the file's own name.
LStr FindInTree(const LStr& folder, const LFolderNode& node, std::string_view name, LStr* found_name) {
  const std::string wanted(name);
  for (const auto& child : node.children) {
    if (child->IsFolder()) continue;
    if (TextEqualNoCase(child->name.CStr(), wanted.c_str())) return JoinPath(folder, child->name.View());
    if (DisplayFileText(child->name.View()) == name) {
      if (found_name) *found_name = child->name;
      return JoinPath(folder, child->name.View());
    }
  }
  for (const auto& child : node.children) {
    if (!child->IsFolder()) continue;
    LStr found = FindInTree(JoinPath(folder, child->name.View()), *child, name, found_name);
    if (!found.IsEmpty()) return found;
  }
  return LStr();
}

// A fixture definition read from its text: false when it does not parse, or
// when it holds nothing at all (an empty file, or blanks and comments only),
// which would make a module of no controls that no document can use.
bool IsFixtureDefinition(std::string_view text, LNodeTree& tree) {
  return ParseDefinitionText(text, tree) && !tree.IsEmpty();
}

// The "name" of the definition at `location` (its displayed value); empty
// when the file cannot be read or parsed.
LStr ReadFixtureName(const LStr& location) {
  std::string text;
  if (!ReadWholeText(location, CEquipmentWin::kMaxDefinitionBytes, text)) return LStr();
  LNodeTree tree;
  if (!IsFixtureDefinition(text, tree)) return LStr();
  return LNode::GetChildValue(tree, "name");
}

// The first definition in `node`'s entries whose fixture is named `name`,
// its own files before those of its folders; `file_name` takes its name.
LStr FindByFixtureName(const LStr& folder, const LFolderNode& node, std::string_view name, LStr& file_name) {
  for (const auto& child : node.children) {
    if (child->IsFolder()) continue;
    const LStr location = JoinPath(folder, child->name.View());
    if (ReadFixtureName(location).View() == name) {
      file_name = child->name;
      return location;
    }
  }
  for (const auto& child : node.children) {
    if (!child->IsFolder()) continue;
    LStr found = FindByFixtureName(JoinPath(folder, child->name.View()), *child, name, file_name);
    if (!found.IsEmpty()) return found;
  }
  return LStr();
}

bool IsReadableFile(const LStr& location) {
  if (location.IsEmpty()) return false;
  LForkStrm file(location, 0, 0);
  return file.IsOpen();
}

// The largest value of a control of `count` channels: one byte, or 16 bits
// for two and more (a wider value would not fit the undo records and the
// player's 16-bit levels).
uint32_t ControlMax(uint16_t count) { return count < 2 ? 255u : 65535u; }

}  // namespace

CEquipmentWin::CEquipmentWin(LHandler* manager, LPane* window_parent, LAsyncHost& host, CEqDriver& driver,
                             const LNodeTree& definition, std::string_view definition_name)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(CEquipmentWin::kMenuBarName)),
                 &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_undo(kUndoBytes),
      m_definition_name(definition_name),
      m_profile(definition, 1),
      m_set(host, CEqCtlChannelMap(definition), CAppSettings::Instance()),
      m_runner(nullptr, host, m_set),
      m_engine(host, m_set, m_profile),
      m_merge(LRec::Create(&EqMergeSetSchema())),
      m_frame_texts(OpenList(kFrameTextsName, kResTypeStrings)),
      m_divider(this),
      m_unit_frame(&m_divider, [this] { PlaceHeaders(); }),
      m_monitor_check(&m_unit_frame),
      m_format_popup(&m_unit_frame),
      m_relative_button(&m_unit_frame),
      m_base_header(&m_unit_frame, kHeaderAlignRight, true, 0),
      m_control_header(&m_unit_frame, kHeaderAlignRight, true, 0),
      m_unit_area(&m_unit_frame, &m_unit_frame, LScrollFrame::kHorizontalBar | LScrollFrame::kVerticalBar, false),
      m_scene_param_frame(&m_divider, &m_divider),
      m_scene_area(&m_scene_param_frame, &m_scene_param_frame, LScrollFrame::kVerticalBar, true),
      m_scene_data_frame(&m_divider, &m_divider),
      m_scene_edit_frame(&m_scene_data_frame, &m_scene_data_frame),
      m_entry_popup(&m_scene_edit_frame),
      m_steps_button(&m_scene_edit_frame),
      m_lfos_button(&m_scene_edit_frame),
      m_effects_button(&m_scene_edit_frame),
      m_step_area(&m_scene_edit_frame, &m_scene_edit_frame, LScrollFrame::kVerticalBar | LScrollFrame::kHorizontalBar,
                  true),
      m_fx_frame(&m_scene_edit_frame, &m_scene_edit_frame, m_set, &m_engine),
      m_list(&m_unit_area, &m_unit_area, driver, m_set, m_profile, &m_runner, *m_merge.Root()),
      m_scene_list(&m_scene_area, &m_scene_area, m_set),
      m_unit_row(&m_step_area, &m_step_area, m_set),
      m_env_head(&m_step_area, &m_step_area),
      m_env_list(&m_step_area, &m_step_area, m_set, &m_runner),
      m_lfo_head(&m_step_area, &m_step_area),
      m_lfo_list(&m_step_area, &m_step_area, m_set, &m_runner) {
  m_doc.tell = [this](std::string_view text) { ShowFileError(text); };
  m_doc.open_failed = [](const LStr&) {};  // Load names the file it refuses and why
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  BuildFrames();
  const SEqpLastSettings& last = LastSettings();
  m_percent = std::clamp(last.percent, 0, 2);
  m_entry_mode = std::max(last.entry_mode, 0);
  m_pad_place = last.pad_place;
  m_engine.SetEnabled(m_fx_use);
  m_runner.SetLfoEnabled(m_lfo_use);
  // Each channel-map entry is named by the first named control on its channel.
  for (const CEqChannelEntry& entry : m_set.ChannelMap().Entries()) {
    LStr name;
    for (size_t k = 0; k < m_profile.ControlCount() && name.IsEmpty(); ++k) {
      if (m_profile.ControlChannel(k) == entry.channel) name = m_profile.ControlName(k);
    }
    m_control_names.push_back(name);
  }
  if (m_merge.Root()) SyncControlRecords(*m_merge.Root(), m_control_names);
  m_merge.AddListener(this, &OnMergeChange);
  m_set.AddListener(this, &OnSetChange);
  m_playback = std::make_unique<CEqPlayback>(m_driver, &m_runner, &m_engine);
  m_driver.AddViewListener(this, &OnView);
  LStrListResRef layout;
  layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  PlaceWindow(kDefaultPlace);
  SetLayout(layout, LLayoutMode::kLive);
  Relayout();
  SetEntryMode(last.entry_mode);
  SetValueFormat(m_percent);
  ApplyViewOptions();
  // The step views start on the first control that drives a channel.
  for (size_t k = 0; k < m_profile.ControlCount(); ++k) {
    if (m_list.EntryOfControl(k) >= 0) {
      SelectControl(static_cast<int32_t>(k));
      break;
    }
  }
  // A new window holds one instrument, at the first address, aimed at the
  // middle of its pan and tilt ranges.
  m_set.AddInstrument(nullptr, -1, 1);
  SetPanTilt(0.5, 0.5);
  ApplyMergeTable();
  if (m_merge.Root()) LabelChannelRows(m_control_header, m_profile, *m_merge.Root());
  PlaceHeaders();
  m_set.SetModified(false);
}

void CEquipmentWin::BuildFrames() {
  // Each frame's preferred size is what its layout's line 1 gives, so the
  // divider keeps every pane at least that large.
  m_unit_frame.SetLayout(OpenList(kUnitFrameLayout, kResTypeLayout), LLayoutMode::kPasses);
  m_scene_param_frame.SetLayout(OpenList(kSceneParamLayout, kResTypeLayout), LLayoutMode::kPasses);
  m_scene_data_frame.SetLayout(OpenList(kSceneDataLayout, kResTypeLayout), LLayoutMode::kPasses);
  m_scene_edit_frame.SetLayout(OpenList(kSceneEditTextsName, kResTypeLayout), LLayoutMode::kPasses);
  m_divider.SetOrientation(CPaneDivider::kSideBySide);
  m_monitor_check.SetTitle(m_frame_texts.GetString(kMonitorTitle).View());
  for (std::string_view format : kValueFormats) m_format_popup.AddItem(format);
  m_relative_button.SetTitle(kAbsoluteTitle);
  m_unit_area.SetContent(&m_list);
  // The vertical bar moves the strips' control columns.
  m_unit_area.SetRowOffsetScroll(&m_list);
  m_base_header.AddItem(m_frame_texts.GetString(kBaseTitle).View(), LFont(platform::FontKind::kSmallSystem));
  // One item per profile control, a separator for a control without a name,
  // so that item n is control n.
  for (size_t k = 0; k < m_profile.ControlCount(); ++k) {
    const LStr name = m_profile.ControlName(k);
    if (name.IsEmpty()) {
      m_control_header.AddSeparator();
    } else {
      m_control_header.AddItem(name.View(), LFont(platform::FontKind::kSmallSystem));
    }
  }
  m_scene_area.SetContent(&m_scene_list);
  LStrListResRef edit_texts = OpenList(kSceneEditTextsName, kResTypeStrings);
  for (int32_t mode = 0; mode < 3; ++mode) {
    EditModeButton(mode).SetTitle(edit_texts.GetString(static_cast<uint32_t>(mode)).View());
  }
  for (uint32_t k = 0; k < kEntryModeCount; ++k) m_entry_popup.AddItem(edit_texts.GetString(kFirstEntryMode + k).View());
  m_step_area.SetTopHeader(&m_unit_row);
  m_divider.ShowPane(1, false);
  m_divider.ShowPane(2, false);
  ShowEditMode();
}

void CEquipmentWin::SetMonitor(bool on) {
  m_monitor = on;
  if (m_monitor_check.IsChecked() != on) m_monitor_check.SetChecked(on);
  // Back from the input, the strips show what the module generates.
  if (!on) {
    CDmxFrame generated;
    m_driver.GetGenerated(generated);
    m_list.NewInputFrame(generated);
  }
}

void CEquipmentWin::SetValueFormat(int32_t format) {
  m_percent = std::clamp(format, 0, 2);
  LastSettings().percent = m_percent;
  if (m_format_popup.GetIntValue() != m_percent) m_format_popup.Select(m_percent);
  m_list.SetDisplayMode(static_cast<uint32_t>(m_percent));
  m_env_list.SetLevelUnit(static_cast<EqLevelUnit>(m_percent));
}

void CEquipmentWin::SetRelativeModify(bool on) {
  m_relative = on;
  LastSettings().relative = on ? 1 : 0;
  m_relative_button.SetTitle(on ? kRelativeTitle : kAbsoluteTitle);
  m_list.SetRelative(on);
  m_env_list.SetRelativeLevels(on);
}

void CEquipmentWin::SetEntryMode(int32_t mode) {
  m_entry_mode = std::clamp(mode, 0, static_cast<int32_t>(kEntryModeCount) - 1);
  if (m_entry_popup.GetIntValue() != m_entry_mode) m_entry_popup.Select(m_entry_mode);
  m_env_list.SetGangMode(m_entry_mode);
  m_lfo_list.SetGangMode(m_entry_mode);
}

void CEquipmentWin::SetLfoEditMode(int32_t mode) {
  const bool leaves_effects = m_lfo_edit == 2 && mode != 2;
  m_lfo_edit = std::clamp(mode, 0, 2);
  if (leaves_effects) {
    // The instrument row showed the effect's instruments; the steps and LFO
    // views give that selection no meaning, so it must not stay lit there.
    m_showing_effect_units = true;
    m_unit_row.ClearSelection();
    m_showing_effect_units = false;
  }
  ShowEditMode();
}

void CEquipmentWin::ShowEditMode() {
  for (int32_t mode = 0; mode < 3; ++mode) EditModeButton(mode).SetState(mode == m_lfo_edit ? 1 : 0);
  // The instrument row stays on top in every mode; the effect frame takes
  // the room of the grid.
  LListPane* content = m_lfo_edit == 0 ? static_cast<LListPane*>(&m_env_list)
                       : m_lfo_edit == 1 ? static_cast<LListPane*>(&m_lfo_list)
                                         : nullptr;
  LListPane* side = m_lfo_edit == 0 ? static_cast<LListPane*>(&m_env_head)
                    : m_lfo_edit == 1 ? static_cast<LListPane*>(&m_lfo_head)
                                      : nullptr;
  for (LListPane* list : {static_cast<LListPane*>(&m_env_list), static_cast<LListPane*>(&m_lfo_list),
                          static_cast<LListPane*>(&m_env_head), static_cast<LListPane*>(&m_lfo_head)}) {
    if (list != content && list != side) list->ChangeState(LPaneState::kHide);
  }
  m_step_area.SetContent(content);
  m_step_area.SetSideHeader(side);
  if (side) side->ChangeState(LPaneState::kShow);
  m_fx_frame.ChangeState(m_lfo_edit == 2 ? LPaneState::kShow : LPaneState::kHide);
  if (m_lfo_edit == 2) ShowEffectUnits();
  m_scene_edit_frame.Relayout();
  m_step_area.Layout();
  PlaceHeaders();
}

void CEquipmentWin::ShowEffectUnits() {
  const int32_t effect = m_fx_frame.Effect();
  const CEqEffect* shown = effect >= 0 ? m_set.Effect(static_cast<size_t>(effect)) : nullptr;
  m_showing_effect_units = true;
  m_unit_row.ClearSelection();
  if (shown) {
    for (const uint16_t unit : shown->Instruments()) {
      if (unit < m_unit_row.Columns()) m_unit_row.AddToSelection({unit, 0});
    }
  }
  m_showing_effect_units = false;
}

void CEquipmentWin::SetShowUnitNumbers(bool on) {
  m_unit_numbers = on;
  m_base_header.SetItemText(0, m_frame_texts.GetString(on ? kUnitTitle : kBaseTitle).View());
  m_list.SetShowNumbers(on);
  m_unit_row.SetShowNumbers(on);
}

void CEquipmentWin::SelectControl(int32_t control) {
  if (control >= static_cast<int32_t>(m_profile.ControlCount())) control = -1;
  m_control = control;
  if (m_control_header.Selected() != control) m_control_header.Select(control);
  if (control >= 0 && m_base_header.Selected() >= 0) m_base_header.Select(-1);
  const int32_t entry = control < 0 ? -1 : m_list.EntryOfControl(static_cast<size_t>(control));
  m_env_list.SetControl(entry);
  m_lfo_list.SetControl(entry);
  PlaceHeaders();
}

void CEquipmentWin::ShowScene(int32_t scene) {
  m_env_list.SetScene(scene);
  m_lfo_list.SetScene(scene);
  m_fx_frame.SetScene(scene);
  m_env_head.SetRowCount(m_env_list.Rows());
}

void CEquipmentWin::FrameChanged(const CLRect& old_frame) {
  CModuleWin::FrameChanged(old_frame);
  // Shorter than the strips need with their spacing, they go compact.
  if (old_frame.Height() != Frame().Height() && !m_going) {
    m_list.SetCompact(static_cast<int32_t>(m_list.Frame().Height()) < m_list.FullHeight());
  }
  PlaceHeaders();
}

void CEquipmentWin::PlaceHeaders() {
  if (m_going) return;
  // The side headers stand left of the strips' scroll frame, in the unit
  // frame: "Base" beside the address row, each control's name beside its
  // pane, following the strips' vertical scroll.
  const CLRect area = m_unit_area.Frame();
  const CLRect strips = m_list.Frame();
  const int32_t top = area.top + strips.top;
  const int32_t split = top + std::max(m_list.StripTop(), m_list.HeaderHeight());
  const int32_t width = area.left;
  m_base_header.SetFrame({0, top, width, split});
  PlaceLabel(m_base_header, 0, m_list.HeaderHeight() - kAddressDescent);
  m_control_header.SetFrame({0, split, width, std::max(split, top + static_cast<int32_t>(strips.Height()))});
  // A name stands level with the middle of its control's pane: number
  // fields, pop-ups and sliders put their text in different places.
  auto* cell = dynamic_cast<CEqUnitCell*>(m_list.PrototypeCell());
  for (size_t k = 0; k < m_profile.ControlCount() && k < m_control_header.ItemCount(); ++k) {
    const LPane* pane = cell ? cell->ControlPane(k) : nullptr;
    const auto item = static_cast<int32_t>(k);
    m_control_header.ShowItem(item, pane != nullptr);
    if (!pane) continue;
    // The prototype's column may stand scrolled by the offset it was last
    // filled with: its top is taken unscrolled, and the list's offset alone
    // moves the names.
    const int32_t pane_top = cell->Viewport().Frame().top + cell->Controls().Frame().top +
                             cell->Viewport().Offset().y + pane->Frame().top;
    const int32_t middle = top + pane_top + static_cast<int32_t>(pane->Frame().Height()) / 2;
    PlaceLabelAtMiddle(m_control_header, item, middle - m_list.ScrollOffsetY() - split);
  }
  // The captions beside the grid and the LFO row line up with the fields.
  m_env_head.SetRowCount(m_env_list.Rows());
  // Beside the grid the captions follow the step number in the grid's own
  // spacing.
  EqEnvColumns captions = m_env_list.FieldColumns();
  const int32_t shift = kStepNumberWidth - captions[0];
  for (int32_t& column : captions) column += shift;
  m_env_head.SetGeometry(m_env_list.CellHeight(), captions);
  m_lfo_head.SetRows(m_lfo_list.CellHeight(), m_lfo_list.FieldRows());
  // The instrument row's columns are those of the list below it.
  const LListPane* content = m_step_area.Content();
  if (content && content->CellWidth() > 0 && m_unit_row.CellWidth() != content->CellWidth()) {
    m_unit_row.SetCellSize(content->CellWidth(), m_unit_row.CellHeight());
  }
}

void CEquipmentWin::ApplyViewOptions() {
  SetMonitor(m_monitor);
  if (m_format_popup.GetIntValue() != m_percent) m_format_popup.Select(m_percent);
  m_list.SetDisplayMode(static_cast<uint32_t>(m_percent));
  m_env_list.SetLevelUnit(static_cast<EqLevelUnit>(m_percent));
  m_relative_button.SetTitle(m_relative ? kRelativeTitle : kAbsoluteTitle);
  m_list.SetRelative(m_relative);
  m_env_list.SetRelativeLevels(m_relative);
  SetEntryMode(m_entry_mode);
  SetShowUnitNumbers(m_unit_numbers);
  SetLfoEditMode(m_lfo_edit);
  // The LFO and effects buttons read bold while LFOs and effects run.
  const auto button_font = [](bool on) {
    LFont font(platform::FontKind::kSystem);
    if (on) font.WithTrait(LFont::kBold);
    return font;
  };
  m_lfos_button.SetFont(button_font(m_lfo_use));
  m_effects_button.SetFont(button_font(m_fx_use));
}

void CEquipmentWin::RememberSplits() {
  if (!m_scene_mode) return;
  m_scene_split = m_divider.GetSplitPos(kSceneSplit);
  m_scene_edit_split = m_divider.GetSplitPos(kSceneEditSplit);
}

void CEquipmentWin::WriteFrameKeys(LPrefNode& node) {
  RememberSplits();
  node.PutInt(kSceneDivKey, m_scene_split);
  node.PutInt(kSceneEditDivKey, m_scene_edit_split);
}

void CEquipmentWin::ReadFrameKeys(LPrefNode& node) {
  if (!m_scene_mode) return;
  m_scene_split = static_cast<int32_t>(std::clamp<long>(node.GetInt(kSceneDivKey, m_scene_split), -1, 0x7fff));
  m_scene_edit_split =
      static_cast<int32_t>(std::clamp<long>(node.GetInt(kSceneEditDivKey, m_scene_edit_split), -1, 0x7fff));
  if (m_scene_split >= 0) m_divider.SetSplitPos(kSceneSplit, m_scene_split);
  if (m_scene_edit_split >= 0) m_divider.SetSplitPos(kSceneEditSplit, m_scene_edit_split);
}

LPane* CEquipmentWin::FocusedEditList() {
  // Down the chain of focused children, to the first list with Edit commands.
  LPane* pane = this;
  while (auto* frame = dynamic_cast<LFrame*>(pane)) {
    LPane* child = frame->FocusedChild();
    if (!child) break;
    if (child == &m_scene_list || child == &m_env_list || child == &m_lfo_list || child == &m_fx_frame) return child;
    pane = child;
  }
  return nullptr;
}

bool CEquipmentWin::FocusInside(const LPane& pane) {
  // From the divider down: the window takes its own focused child only
  // after it handled a focus request.
  for (LPane* focused = &m_divider; focused;) {
    if (focused == &pane) return true;
    auto* frame = dynamic_cast<LFrame*>(focused);
    focused = frame ? frame->FocusedChild() : nullptr;
  }
  return false;
}

void CEquipmentWin::FollowFocusedControl() {
  if (m_going || !FocusInside(m_list)) return;
  const int32_t control = m_list.FocusedControl().first;
  if (control < 0 || control == m_control) return;
  SelectControl(control);
}

void CEquipmentWin::SelectAll() {
  if (m_set.InstrumentCount() == 0) return;
  const auto everything = [](const LListPane& list) {
    return CLRegion::Create({0, 0, std::max(list.Columns(), 0), std::max(list.Rows(), 0)});
  };
  m_list.ApplySelection(everything(m_list));
  if (!m_scene_mode) return;
  LListPane* steps = m_lfo_edit == 0 ? static_cast<LListPane*>(&m_env_list)
                     : m_lfo_edit == 1 ? static_cast<LListPane*>(&m_lfo_list)
                                       : nullptr;
  if (steps && (!steps->Selection().IsNull() || FocusInside(*steps))) {
    steps->ApplySelection(everything(*steps));
    return;
  }
  m_unit_row.ApplySelection(everything(m_unit_row));
}

bool CEquipmentWin::HandleFrameMessage(const LMessage& in) {
  const LHandler* origin = in.Origin();
  if (in.Is(LStdCheck_Change) && origin == &m_monitor_check) {
    SetMonitor(m_monitor_check.IsChecked());
    return true;
  }
  if (in.Is(LPopupList_Changed) && origin == &m_format_popup) {
    SetValueFormat(m_format_popup.GetIntValue());
    return true;
  }
  if (in.Is(LPopupList_Changed) && origin == &m_entry_popup) {
    SetEntryMode(m_entry_popup.GetIntValue());
    return true;
  }
  if (in.Is(LStdCtl_Selected) && origin == &m_relative_button) {
    SetRelativeModify(!m_relative);
    return true;
  }
  for (int32_t mode = 0; mode < 3; ++mode) {
    if (origin != &EditModeButton(mode)) continue;
    if (in.Is(LStdCtl_Selected)) {
      SetLfoEditMode(mode);
      return true;
    }
    // A double click on the LFO or effects button turns LFOs or effects on or off.
    if (in.Is(CStateButton_DblClk) && mode > 0) {
      if (mode == 1) m_lfo_use = !m_lfo_use;
      if (mode == 2) m_fx_use = !m_fx_use;
      m_runner.SetLfoEnabled(m_lfo_use);
      m_engine.SetEnabled(m_fx_use);
      ApplyViewOptions();
      return true;
    }
  }
  if (in.Is(CHeaderFrame_Selected) && origin == &m_base_header) {
    const bool numbers_item = m_base_header.Selected() == 0;
    if (m_control_header.Selected() >= 0) m_control_header.Select(-1);
    SelectControl(-1);
    if (numbers_item) {
      SetShowUnitNumbers(!m_unit_numbers);
      m_base_header.Select(-1);  // each click toggles again
    }
    return true;
  }
  if (in.Is(CHeaderFrame_Selected) && origin == &m_control_header) {
    SelectControl(m_control_header.Selected());
    return true;
  }
  if (in.Is(LListPane_SelChange) && origin == &m_scene_list) {
    ShowScene(m_scene_list.SelectedRow());
    return false;
  }
  // In the effects view the instrument row edits the selected effect's
  // instruments and shows them when the effect changes.
  if (in.Is(CEqInstList_UserSel) && origin == &m_unit_row) {
    const int32_t effect = m_fx_frame.Effect();
    if (m_lfo_edit == 2 && effect >= 0 && !m_showing_effect_units) {
      std::vector<uint16_t> units;
      for (int32_t u = 0; u < m_unit_row.Columns(); ++u) {
        if (m_unit_row.Selection().Contains({u, 0})) units.push_back(static_cast<uint16_t>(u));
      }
      m_set.SetEffectInstruments(this, static_cast<size_t>(effect), units);
    }
    return true;
  }
  if (in.Is(LListPane_SelChange) && origin == &m_fx_frame.List()) {
    if (m_lfo_edit == 2) ShowEffectUnits();
    return false;
  }
  if (in.Is(CEqEnvList_Steps) && origin == &m_env_list) {
    m_env_head.SetRowCount(m_env_list.Rows());
    return true;
  }
  if (in.Is(CPlomEqList_View) && origin == &m_list) {
    m_unit_area.SyncScrollBars();
    PlaceHeaders();
    return true;
  }
  if (in.Is(CPaneDivider_Change) && origin == &m_divider) {
    RememberSplits();
    return true;
  }
  return false;
}

CEquipmentWin::~CEquipmentWin() {
  // The panes go one by one from here on: nothing lays them out again.
  m_going = true;
  m_set.RemoveListener(this, &OnSetChange);
  m_merge.RemoveListener(this, &OnMergeChange);
  m_driver.RemoveViewListener(this, &OnView);
  m_playback.reset();
}

bool CEquipmentWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  if (!args.host) return false;
  LStr file_name;
  const LStr location = FindDefinition(args.name, &file_name);
  if (location.IsEmpty()) return false;
  std::string text;
  if (!ReadWholeText(location, kMaxDefinitionBytes, text)) return false;
  LNodeTree tree;
  if (!IsFixtureDefinition(text, tree)) return false;
  auto driver = std::make_unique<CEqDriver>(&args.manager, args.host);
  // The definition's name (which documents record) stays the file's name,
  // whichever name the module found it by.
  parts.window = std::make_unique<CEquipmentWin>(&args.manager, args.window_parent, *args.host, *driver,
                                                 tree, file_name.View());
  parts.driver = std::move(driver);
  return true;
}

LStr CEquipmentWin::FindDefinition(std::string_view name, LStr* file_name) {
  if (file_name) *file_name = LStr(name);
  if (name.empty()) return LStr();
  const LStr given = name.starts_with("file://") ? LStr(name) : LocationFromPath(name);
  if (IsReadableFile(given)) return given;
  // A bare name inside the equipment folders; a name that reaches outside
  // them is not looked up there.
  if (name.find('/') != std::string_view::npos || name == "." || name == "..") return LStr();
  const LStr folders[] = {GetSharedEquipmentsFolder(), GetSharedSupportPath("Equipments"),
                          GetAdditionEquipmentsFolder()};
  for (const LStr& folder : folders) {
    if (folder.IsEmpty()) continue;
    const LStr inside = JoinPath(folder, name);
    if (IsReadableFile(inside)) return inside;
    LFolderNode tree;
    ScanFolderTree(folder, tree);
    LStr nested_name(name);
    const LStr nested = FindInTree(folder, tree, name, &nested_name);
    if (!IsReadableFile(nested)) continue;
    if (file_name) *file_name = nested_name;
    return nested;
  }
  for (const LStr& folder : folders) {
    if (folder.IsEmpty()) continue;
    LFolderNode tree;
    ScanFolderTree(folder, tree);
    LStr found_name;
    const LStr found = FindByFixtureName(folder, tree, name, found_name);
    if (found.IsEmpty()) continue;
    if (file_name) *file_name = found_name;
    return found;
  }
  return LStr();
}

std::string CEquipmentWin::DefinitionProblemText(std::string_view name, std::string_view module) {
  const LStr location = FindDefinition(name);
  std::string reason;
  if (location.IsEmpty()) {
    // Named by a path: why that path does not open; a bare name was found
    // in none of the equipment folders.
    const bool path = name.starts_with("file://") || name.find('/') != std::string_view::npos;
    if (path) reason = ReadProblem(name.starts_with("file://") ? LStr(name) : LocationFromPath(name));
    if (reason.empty()) reason = SystemErrorText(ENOENT);
  } else {
    std::string text;
    LNodeTree tree;
    if (FileSize(location) > kMaxDefinitionBytes) {
      reason = FileTooLargeReason(kMaxDefinitionBytes);
    } else if (!ReadWholeText(location, kMaxDefinitionBytes, text)) {
      reason = ReadProblem(location);
    } else if (IsFixtureDefinition(text, tree)) {
      return {};
    }
    if (reason.empty()) {
      LStrListResRef texts;
      texts.Open(LResKey(kMessagesName), nullptr, kResTypeStrings);
      reason = texts.GetString(kMsgNoDefinitionReason).ToString();
    }
  }
  LStrListResRef texts;
  texts.Open(LResKey(kMessagesName), nullptr, kResTypeStrings);
  std::string message = texts.GetString(kMsgDefinitionUnreadable).ToString();
  const std::string shown = location.IsEmpty() ? DisplayFileText(name) : DisplayLocation(location);
  for (const auto& [mark, value] : {std::pair{std::string_view("%0"), std::string_view(shown)},
                                    std::pair{std::string_view("%1"), std::string_view(reason)},
                                    std::pair{std::string_view("%2"), module}}) {
    if (const size_t at = message.find(mark); at != std::string::npos) message.replace(at, 2, value);
  }
  return message;
}

LStr CEquipmentWin::FixtureName(std::string_view file_name) {
  const LStr location = FindDefinition(file_name);
  return location.IsEmpty() ? LStr() : ReadFixtureName(location);
}

LStr CEquipmentWin::MenuTitle(std::string_view file_name) {
  LStr title = FixtureName(file_name);
  if (!title.IsEmpty()) return title;
  const std::string shown = DisplayFileText(file_name);
  return shown == file_name ? LStr() : LStr(shown);
}

SEqpLastSettings& CEquipmentWin::LastSettings() noexcept {
  static SEqpLastSettings settings;
  return settings;
}

void CEquipmentWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                  uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  m_equipment_id = LStr(name);
  m_scene_list.SetCueTarget(key_name, name, static_cast<int32_t>(kKind));
  // The selection sets window is titled after its module.
  if (CSelSets::IsLive(this)) m_sel_sets.SetTitlePrefix(display_name);
}

void CEquipmentWin::RunOp(std::string_view operation) {
  if (!m_scene_mode) return;
  for (size_t s = 0; s < m_set.SceneCount(); ++s) {
    if (m_set.Scene(s)->Name().View() == operation) {
      m_scene_list.SelectSceneRow(static_cast<int32_t>(s));
      PlayScene(static_cast<int32_t>(s));
      return;
    }
  }
}

void CEquipmentWin::PlayScene(int32_t scene) {
  m_runner.StartScene(scene);
  if (scene >= 0 && static_cast<size_t>(scene) < m_set.SceneCount()) m_engine.StartScene(static_cast<size_t>(scene));
}

void CEquipmentWin::SetSceneMode(bool on) {
  if (on == m_scene_mode) return;
  RememberSplits();
  m_scene_mode = on;
  m_divider.ShowPane(1, on);
  m_divider.ShowPane(2, on);
  if (on) {
    if (m_scene_split >= 0) m_divider.SetSplitPos(kSceneSplit, m_scene_split);
    if (m_scene_edit_split >= 0) m_divider.SetSplitPos(kSceneEditSplit, m_scene_edit_split);
  }
  Relayout();
  PlaceHeaders();
}

bool CEquipmentWin::SetControlValue(size_t unit, size_t control, uint32_t value) {
  const int32_t entry = m_list.EntryOfControl(control);
  if (!m_set.Instrument(unit) || entry < 0) return false;
  m_list.Values().WriteValue(unit, static_cast<size_t>(entry), value);
  return true;
}

uint32_t CEquipmentWin::ControlValue(size_t unit, size_t control) {
  const int32_t entry = m_list.EntryOfControl(control);
  return entry < 0 ? 0 : m_list.Values().Value(unit, static_cast<size_t>(entry));
}

void CEquipmentWin::SetPanTilt(double x, double y) {
  const int32_t pan = m_profile.FindPan();
  const int32_t tilt = m_profile.FindTilt();
  if (pan < 0 || tilt < 0) return;
  const auto scaled = [&](int32_t control, double fraction) {
    const uint32_t max = ControlMax(m_profile.ControlChannelCount(static_cast<size_t>(control)));
    const double value = std::round(static_cast<double>(max) * fraction);
    return static_cast<uint32_t>(std::clamp(value, 0.0, static_cast<double>(max)));
  };
  for (size_t u = 0; u < m_set.InstrumentCount(); ++u) {
    SetControlValue(u, static_cast<size_t>(pan), scaled(pan, x));
    SetControlValue(u, static_cast<size_t>(tilt), scaled(tilt, y));
  }
}

uint8_t CEquipmentWin::MergeMode(std::string_view control) const {
  return m_merge.Root() ? ControlMergeMode(*m_merge.Root(), control) : 0;
}

void CEquipmentWin::ApplyMergeTable() {
  if (!m_merge.Root() || m_list.PassThrough()) return;
  const std::array<CEqSlotMerge, 512> table = BuildChannelTable(m_control_names, *m_merge.Root(), m_set);
  m_driver.SetSlotTable(table);
}

LRecPtr CEquipmentWin::CopyMergeRecord() const {
  if (!m_merge.Root()) return nullptr;
  LGrowBuffer<uint8_t> bytes;
  {
    LMemStrm stream(bytes);
    LRec::WriteChunkTop(stream, m_merge.Root());
  }
  return LRec::ReadFromBytes({bytes.Data(), bytes.Capacity()});
}

void CEquipmentWin::TakeMergeRecord(const LRec& loaded) {
  LGrowBuffer<uint8_t> bytes;
  {
    LMemStrm stream(bytes);
    LRec::WriteChunkTop(stream, &loaded);
  }
  LMemStrm stream(std::span<const uint8_t>(bytes.Data(), bytes.Capacity()));
  LRec::ReadNextChunkFromStream(stream, m_merge);
  if (m_merge.Root()) SyncControlRecords(*m_merge.Root(), m_control_names);
  ApplyMergeTable();
}

void CEquipmentWin::OnSetChange(void* context, uint32_t code, int32_t, int32_t b, int32_t, int32_t) {
  auto& self = *static_cast<CEquipmentWin*>(context);
  if (code == kEqEffectUnitsChanged && self.m_lfo_edit == 2 && b == self.m_fx_frame.Effect()) self.ShowEffectUnits();
  switch (code) {
    case kEqInstrumentAdded:
    case kEqInstrumentRemoved:
    case kEqInstrumentMoved:
    case kEqInstrumentsReordered:
      static_cast<CEquipmentWin*>(context)->ApplyMergeTable();
      break;
    default:
      break;
  }
}

void CEquipmentWin::OnMergeChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CEquipmentWin*>(context);
  self.ApplyMergeTable();
  // The control header names each control with its merge mode.
  const bool merge_record = !change.record || change.record->Is(kEqMergeClass, kEqMergeControlType) ||
                            change.record->Is(kEqMergeClass, kEqMergeSetType);
  if (merge_record && self.m_merge.Root()) {
    LabelChannelRows(self.m_control_header, self.m_profile, *self.m_merge.Root());
    LMessage(LPane_Pref, &self.m_control_header, &self.m_unit_frame).Send();
  }
}

void CEquipmentWin::SetEngineVars(LLayoutScript& engine) {
  CModuleWin::SetEngineVars(engine);
  engine.SetVar("scenemode", m_scene_mode ? 1 : 0);
}

void CEquipmentWin::SendLevels() {
  m_list.SetUpDriver();
  ApplyMergeTable();
}

void CEquipmentWin::OnView(void* context, bool is_input, const CDmxFrame& frame) {
  auto& self = *static_cast<CEquipmentWin*>(context);
  if (is_input != self.m_monitor) return;
  if (frame.Length() > 0 && frame.StartCode() != 0) return;
  self.m_list.NewInputFrame(frame);
}

void CEquipmentWin::ReadyMenus(LMenuBar& bar) {
  if (m_scene_mode && m_set.InstrumentCount() > 0)
    bar.EnableCommand(kCreateCommand, m_texts.GetString(kNewSceneTitle).View());
  bar.EnableCommand(kSceneModeCommand, m_texts.GetString(kSceneModeTitle).View());
  if (m_scene_mode) bar.CheckCommand(kSceneModeCommand);
  if (m_set.InstrumentCount() > 0) bar.EnableCommand(kSelectAllCommand);
  ReadyFileMenus(bar);
  ReadyCommandMenus(bar);
  ReadyMotionMenus(bar);
  // The Edit menu serves the focused list; in scene mode without one, the
  // scene list.
  LPane* edit = FocusedEditList();
  if (!edit && m_scene_mode) edit = &m_scene_list;
  if (edit == &m_scene_list) m_scene_list.ReadyMenus(bar);
  if (edit == &m_env_list) m_env_list.ReadyMenus(bar);
  if (edit == &m_lfo_list) m_lfo_list.ReadyMenus(bar);
  if (edit == &m_fx_frame) m_fx_frame.ReadyMenus(bar);
}

bool CEquipmentWin::DoMenuItem(const LMenuItem& item) {
  if (item.HasCommand(kSceneModeCommand)) return SetSceneMode(!m_scene_mode), true;
  if (item.HasCommand(kCreateCommand)) return NewSceneFromLevels(), true;
  if (item.HasCommand(kSelectAllCommand)) return SelectAll(), true;
  if (DoFileMenuItem(item)) return true;
  if (DoCommandMenuItem(item)) return true;
  if (DoMotionMenuItem(item)) return true;
  LPane* edit = FocusedEditList();
  if (!edit && m_scene_mode) edit = &m_scene_list;
  if (edit == &m_scene_list) return m_scene_list.DoCommand(item);
  if (edit == &m_env_list) return m_env_list.DoCommand(item);
  if (edit == &m_lfo_list) return m_lfo_list.DoCommand(item);
  if (edit == &m_fx_frame) return m_fx_frame.DoCommand(item);
  return false;
}

LMessage CEquipmentWin::Handle(const LMessage& in) {
  if (m_undo.Handle(in)) return LMessage::Empty();
  // The wheel over the controls' names moves the strips as it does over them.
  LMouseState* const mouse = LMouseState::Instance();
  if (in.Is(LMouse_Wheel) && mouse && in.Origin() == mouse) {
    const LMousePoint where = mouse->Location();
    const CLPoint at = m_unit_frame.GlobalToLocal({where.x, where.y});
    if (m_control_header.Frame().Contains(at) || m_base_header.Frame().Contains(at)) {
      return LMessage::Retarget(in, &m_unit_area);
    }
  }
  if (HandleMotion(in)) return LMessage::Empty();
  if (HandleSelectionSets(in)) return LMessage::Empty();
  if (in.Is(CEqScnList_Select) && in.Origin() == &m_scene_list) {
    PlayScene(m_scene_list.SelectedRow());
    return LMessage::Empty();
  }
  if (in.Is(LPane_ReqFocus)) FollowFocusedControl();
  if (HandleFrameMessage(in)) return LMessage::Empty();
  // A click that no pane took drops the strips' selection.
  if (in.Is(LMouse_Click)) m_list.ClearSelection();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (DoMenuItem(*item)) return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
