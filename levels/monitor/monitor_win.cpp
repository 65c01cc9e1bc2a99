/*
 * Moves frames from the driver's worker callback to bars drawn on the main thread, and lets the
 * user hold, inspect and drag those levels. FrameArrived stores a frame in the feed and posts a
 * note; Handle answers the note by fetching the frame and calling Redraw, whose timer keeps
 * fetching until nothing new is there. Handle is the single entry for timers, mouse, menus and
 * sizing, and passes on what it does not finish. The opener and the strip's visibility hold the
 * same state twice, so code that changes one must bring the other along.
 */
#include "levels/monitor/monitor_win.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/last_used.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/ticks.h"
#include "foundation/text/numbers.h"
#include "levels/monitor/monitor_grid.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr char kMenuBarName[] = "MONITOR";
constexpr char kWindowLayout[] = "MONWIN";
constexpr char kStatusLayout[] = "MONSTATF";
constexpr char kCursorName[] = "CNOZOOM";
constexpr char kDetailKey[] = "detail";
constexpr char kDetailChannelKey[] = "lastdetail";
constexpr int32_t kLastChannel = CMonDetailList::kChannels - 1;

LStrListResRef OpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

// One cursor for every Monitor window.
const LHandle<LResCursor>& PickCursor() {
  static LHandle<LResCursor> cursor;
  // The static handle is filled on first use and again if its resource is no longer valid, so a
  // window opened later still gets a usable cursor.
  if (!cursor || !cursor->IsValid()) cursor = LHandle<LResCursor>(new LResCursor(kCursorName));
  return cursor;
}

LRec* MonitorOptionsRecord(CAppSettings* settings) {
  // Null when the settings or their root are absent; callers take that as having no options to
  // show or change.
  return settings && settings->Root() ? settings->Root()->GetNested(kSetMonitor) : nullptr;
}

// Clamps while the value is still a long, so a huge stored number becomes the last channel instead
// of wrapping in the cast.
int32_t ClampChannel(long channel) { return static_cast<int32_t>(std::clamp<long>(channel, 0, kLastChannel)); }

// Adding and removing must name the same window and function, so both build the entry here.
CMonDriver::Listeners::Entry Listener(CMonitorWin* window, CMonDriver::OutputFn fn) { return {window, fn}; }

}  // namespace

CMonitorWin::CMonitorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(kMenuBarName)), &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_feed(LTicks::Now().ms),
      m_note(this, host),
      m_status_timer(this),
      m_redraw_timer(this),
      m_cursor(PickCursor()),
      m_groups(this, this),
      m_status_frame(this, OpenList(kStatusLayout, kResTypeLayout), true),
      m_opener(&m_status_frame, &m_status_frame),
      m_status_label(&m_status_frame, &m_status_frame),
      m_status(&m_status_frame, &m_status_frame),
      m_detail(this) {
  SetTitle(OpenList(kWindowLayout, kResTypeStrings).GetString(0).View());
  m_turn_strings.Open("TURNSTAT", nullptr, kResTypeStrings);
  const LStrListResRef status_strings = OpenList(kStatusLayout, kResTypeStrings);
  const LFont font(platform::FontKind::kSmallSystem);
  m_status_label.SetFont(font);
  m_status_label.SetText(status_strings.GetString(0).View());
  m_status_text = status_strings.GetString(1);
  m_status.SetFont(font);
  m_status.SetText(m_status_text.View());
  // The strip is hidden before the layout is set and first run.
  m_detail.ChangeState(LPaneState::kHide);
  SetLayout(OpenList(kWindowLayout, kResTypeLayout), LLayoutMode::kLive);
  PlaceWindow(kDefaultPlace);
  Relayout();
  // Frames may come in on the worker from here on, so the feed and the note must already exist.
  if (m_driver) m_driver->AddListener(Listener(this, &FrameArrived));
  m_status_timer.Start(kStatusPeriodMs);
  m_settings = CAppSettings::Instance();
  if (m_settings) m_settings->AddListener(this, &SettingsChanged);
}

CMonitorWin::~CMonitorWin() {
  // No frame and no settings change may reach the window once it starts
  // going.
  if (m_settings && CAppSettings::Instance() == m_settings) m_settings->RemoveListener(this, &SettingsChanged);
  if (m_driver) m_driver->RemoveListener(Listener(this, &FrameArrived));
  // Cancelled after the listener is gone; in the other order a last frame could post the note
  // again.
  m_note.Cancel();
}

bool CMonitorWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The window takes the raw pointer before ownership moves to parts, which leaves the address
  // unchanged. The driver has to outlive the window, whose destructor removes its listener from
  // it.
  auto driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CMonitorWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

void CMonitorWin::FrameArrived(void* context, CDmxFrame& frame) {
  auto* window = static_cast<CMonitorWin*>(context);
  // This runs on the worker, so it touches just the feed and the note; the drawn frame, panes and
  // timers belong to the main thread.
  if (window->m_feed.Arrive(frame)) window->m_note.Post();
}

void CMonitorWin::SettingsChanged(void* context, LRecChange& change) {
  auto* window = static_cast<CMonitorWin*>(context);
  // The null test comes first because without settings the options record is null as well, and two
  // nulls would count as a match.
  if (change.record == nullptr || change.record != MonitorOptionsRecord(window->m_settings)) return;
  window->m_detail.SetOptions(SMonitorOptions::Current());
  if (window->IsDetailOpen()) window->Reflow();
}

void CMonitorWin::Redraw() {
  m_groups.Update(m_drawn);
  m_detail.List().Update(m_drawn);
  // Starting the timer here closes the loop: its expiry asks the feed for more and calls Redraw
  // again. When the feed has nothing, the timer is not started and the next note resumes the
  // drawing.
  m_redraw_timer.Start(kRedrawPeriodMs);
}

void CMonitorWin::StatusTick() {
  m_status_timer.Start(kStatusPeriodMs);
  const bool holding = m_feed.Hold() != MonitorHold::kNone;
  // While a hold is on, ClearIfIdle is not even called, so held levels stay on screen however long
  // the input is silent.
  if (!holding && m_feed.ClearIfIdle()) {
    // Slot 0 is the start code, so a length of 1 leaves a frame without levels.
    m_drawn.SetLength(1);
    Redraw();
  }
  const SMonitorReport report = m_feed.Report(LTicks::Now().ms, holding);
  if (report.any) {
    FormatText(m_status_text, m_turn_strings.GetString(1).CStr(),
               {FormatULong(report.min_slots).View(), FormatULong(report.max_slots).View(),
                FormatULong(report.rate).View()});
  } else {
    m_status_text = m_turn_strings.GetString(0);
  }
  m_status.SetText(m_status_text.View());
}

void CMonitorWin::SetHold(MonitorHold hold) { m_feed.SetHold(hold, LTicks::Now().ms); }

void CMonitorWin::SetEngineVars(LLayoutScript& engine) {
  CModuleWin::SetEngineVars(engine);
  // Read from the group list at each call, so callers must set its grid first. LimitToSmallestGrid
  // also relies on this to put back the values it overwrote.
  engine.SetVar("cols", m_groups.Columns());
  engine.SetVar("rows", m_groups.Rows());
}

void CMonitorWin::LimitToSmallestGrid(LWindowPlacer& placer) {
  LLayoutScript* const engine = LiveEngine();
  if (!engine) return;
  // The narrowest layout is one column of groups, the lowest one row; any
  // size in between snaps to a grid (Sizing), whatever grid shows now.
  const auto pref_for = [&](int32_t cols) {
    // Trial values: 1 column gives (1 + 7) / 1 = 8 rows, and 8 columns give 15 / 8 = 1 row.
    engine->SetVar("cols", cols);
    engine->SetVar("rows", (cols + 7) / cols);
    return engine->RunPref() ? engine->SelfRect() : CLRect{};
  };
  // The two limits come from different grids: the width from the one-column trial, the height from
  // the one-row trial.
  const int32_t width = pref_for(1).Width();
  const int32_t height = pref_for(8).Height();
  // The trials ran on the window's live engine, so the real grid is set and run again; otherwise
  // the engine would keep the 8 x 1 result.
  SetEngineVars(*engine);
  engine->RunPref();
  // A trial that failed yields an empty rectangle, and then the placer keeps the limits it had.
  if (width > 0 && height > 0) placer.SetSizeRequest(width, height, kMaxWindowSize, kMaxWindowSize);
}

void CMonitorWin::SetDetailOpen(bool open) {
  // The opener is set even when the strip already has the right visibility, since IsDetailOpen
  // reads the opener. The early return below saves a needless reflow.
  m_opener.SetState(open);
  if (m_detail.IsVisible() == open) return;
  m_detail.ChangeState(open ? LPaneState::kShow : LPaneState::kHide);
  Reflow();
}

void CMonitorWin::ScrollDetail() { m_detail.List().ScrollToChannel(m_detail_channel); }

void CMonitorWin::ShowDetailChannel(int32_t channel) {
  m_detail_channel = ClampChannel(channel);
  SetDetailOpen(true);
  // Scrolling comes after the strip is open and laid out, and uses the channel stored above.
  ScrollDetail();
}

int32_t CMonitorWin::ChannelUnderMouse() {
  const LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return -1;
  // Uses the mouse's present position, turned into the group list's own coordinates, so it works
  // alike for messages from the list and from the mouse.
  const LMousePoint where = mouse->Location();
  return m_groups.ChannelAt(m_groups.GlobalToLocal({where.x, where.y}));
}

void CMonitorWin::ToggleOption(uint8_t field) {
  LRec* options = MonitorOptionsRecord(m_settings);
  if (!options) return;
  // Any nonzero value counts as on and becomes 0. Nothing is redrawn here: the change comes back
  // through SettingsChanged, which updates this window's strip as it does the others'.
  LRecRef(options).SetU8(nullptr, field, options->GetU8(field) != 0 ? 0 : 1);
}

void CMonitorWin::ReadyMenus(LMenuBar& bar) {
  // Without an options record both display commands stay disabled, as ToggleOption would have
  // nothing to change.
  if (const LRec* options = MonitorOptionsRecord(m_settings)) {
    bar.EnableCommand("cMonitor_Value");
    bar.EnableCommand("cMonitor_Percent");
    if (options->GetU8(kMonitorShowValues) != 0) bar.CheckCommand("cMonitor_Value");
    if (options->GetU8(kMonitorPercent) != 0) bar.CheckCommand("cMonitor_Percent");
  }
  bar.EnableCommand("cMonitor_HoldNone");
  bar.EnableCommand("cMonitor_HoldMax");
  bar.EnableCommand("cMonitor_HoldMin");
  // Delete is enabled only under a hold, the same condition Handle checks before it empties one.
  switch (m_feed.Hold()) {
    case MonitorHold::kNone:
      bar.CheckCommand("cMonitor_HoldNone");
      break;
    case MonitorHold::kMax:
      bar.CheckCommand("cMonitor_HoldMax");
      bar.EnableCommand(LStdCmd_Delete);
      break;
    case MonitorHold::kMin:
      bar.CheckCommand("cMonitor_HoldMin");
      bar.EnableCommand(LStdCmd_Delete);
      break;
  }
}

LMessage CMonitorWin::HandleMouse(const LMessage& in, bool& handled) {
  // Set first so that each early return counts as handled; only falling through to the end clears
  // it and lets Handle go on.
  handled = true;
  if (in.Is(LMouse_Cursor) && ChannelUnderMouse() >= 0) {
    SetCursorObject(m_cursor.Get());
    return {};
  }
  if (in.Is(LMouse_Click) || (in.Is(LListPane_Clicked) && in.Origin() == &m_groups)) {
    const int32_t channel = ChannelUnderMouse();
    if (channel >= 0) {
      ShowDetailChannel(channel);
      // Stays set until the release, so that moves pick channels only after a click that began on
      // a bar.
      m_picking = true;
      return LMessage(LPane_ReqCapture, &m_groups, this);
    }
    StartSceneDrag();
    if (in.Is(LListPane_Clicked)) return {};
    // A click on the window itself also goes on to the frame.
  } else if (in.Is(LMouse_Move) && m_picking) {
    const int32_t channel = ChannelUnderMouse();
    // Moves within one channel do not scroll again, and moving off the bars keeps the last channel
    // picked.
    if (channel >= 0 && channel != m_detail_channel) ShowDetailChannel(channel);
    return {};
  } else if (in.Is(LMouse_Release) && m_picking) {
    m_picking = false;
    return {};
  }
  handled = false;
  return {};
}

namespace {

// Not owned, so the values must stay alive while windows can start drags. While it is null, a
// default-made SLastUsedValues is used.
const SLastUsedValues* g_last_used = nullptr;  // the application's, set at start-up

}  // namespace

void CMonitorWin::SetLastUsedTimes(const SLastUsedValues* last) noexcept { g_last_used = last; }

LHandle<LScrapData> CMonitorWin::SceneDragPayload() const {
  LHandle<LScrapData> payload(new LScrapData);
  CSceneHandle scene;
  // If no scene can be made, the payload goes back with no item in it; the same happens when the
  // record yields no bytes.
  if (!scene.CreateNew()) return payload;
  const SLastUsedValues first_run;
  scene.ApplyDefaultTimes(nullptr, m_settings ? m_settings : CAppSettings::Instance(),
                          g_last_used ? *g_last_used : first_run);
  scene.SetLevels(nullptr, m_drawn.Data().data(), m_drawn.Length());
  const std::vector<uint8_t> item = SceneItemBytes(scene.Record());
  if (!item.empty()) AddScrapItem(*payload, "", FourCC("FDST"), item, 0);
  return payload;
}

void CMonitorWin::StartSceneDrag() {
  // One drag at a time: the dragger lives until its end message resets the pointer, and clicks
  // until then start nothing.
  if (m_dragger) return;
  m_dragger = std::make_unique<CDragger>(this);
  // The payload is built once, at the start, so frames drawn during the drag do not change the
  // scene.
  m_dragger->SetPayload(SceneDragPayload());
  m_dragger->SetRegion(CLRegion::Create(WindowContentRect()));
}

void CMonitorWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kDetailKey, IsDetailOpen() ? 1 : 0);
  node.PutInt(kDetailChannelKey, m_detail_channel);
  CModuleWin::WriteKeys(node);
}

void CMonitorWin::ReadKeys(LPrefNode& node) {
  // A missing key falls back to the present state, so reading an empty node leaves strip and
  // channel as they are.
  const bool open = node.GetInt(kDetailKey, IsDetailOpen() ? 1 : 0) != 0;
  m_detail_channel = ClampChannel(node.GetInt(kDetailChannelKey, m_detail_channel));
  SetDetailOpen(open);
  // SetDetailOpen skips its reflow when the strip already matches, so the layout is run here in
  // either case, before the base reads its keys.
  Relayout();
  CModuleWin::ReadKeys(node);
  ScrollDetail();
}

void CMonitorWin::WriteChunk(LChunkWriter& parent) {
  {
    // The inner scope ends this chunk before the base writes its own into the same parent.
    // ReadChunk expects the two values in this order.
    LChunkWriter state(parent, kStateTag);
    state.PutU16(IsDetailOpen() ? 1 : 0);
    state.PutU16(static_cast<uint16_t>(m_detail_channel));
  }
  CModuleWin::WriteChunk(parent);
}

void CMonitorWin::ReadChunk(LChunkReader& parent) {
  bool open = IsDetailOpen();
  // Takes the chunks in whatever order they come until a tag of 0; those with another tag go to
  // the base.
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() != kStateTag) {
      ReadBaseChunk(chunk);
      continue;
    }
    uint32_t value = 0;
    // A chunk that is too short leaves the remaining values as they were. The open flag is kept
    // aside and applied once, after the loop.
    if (chunk.GetU16(value)) open = value != 0;
    if (chunk.GetU16(value)) m_detail_channel = ClampChannel(value);
  }
  SetDetailOpen(open);
  Relayout();
  ScrollDetail();
}

LMessage CMonitorWin::Handle(const LMessage& in) {
  if (m_dragger && in.Origin() == m_dragger.get()) {
    if (in.Is(CDragger_Drag)) return LMessage::Retarget(in, in.Origin());  // the dragger runs the drag
    if (in.Is(CDragger_End)) {
      m_dragger.reset();
      return {};
    }
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_note) {
    m_feed.TakeShared(m_drawn);
    Redraw();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_redraw_timer) {
    // When Follow returns false the timer is left stopped, which ends the redraw loop until the
    // next note.
    if (m_feed.Follow(m_drawn)) Redraw();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_status_timer) {
    StatusTick();
    return {};
  }
  if (in.Origin() == LMouseState::Instance() || in.Origin() == &m_groups) {
    bool handled = false;
    LMessage reply = HandleMouse(in, handled);
    if (handled) return reply;
  }
  if (in.Is(COpener_Change) && in.Origin() == &m_opener) {
    // The opener has already changed when this message comes, so the strip is brought in line with
    // it.
    m_detail.ChangeState(m_opener.IsOpened() ? LPaneState::kShow : LPaneState::kHide);
    Reflow();
    if (m_opener.IsOpened()) ScrollDetail();
    return {};
  }
  if (in.Is(LWindowPlacer_Grow)) {
    LMessage reply = CModuleWin::Handle(in);
    // Done after the base has handled the message, so this size request is the later one.
    if (auto* placer = dynamic_cast<LWindowPlacer*>(in.Origin())) LimitToSmallestGrid(*placer);
    return reply;
  }
  if (in.Is(LWindowPlacer_Sizing)) {
    auto* placer = dynamic_cast<LWindowPlacer*>(in.Origin());
    if (LLayoutScript* engine = LiveEngine(); placer && engine) {
      const int32_t proposed_width[] = {placer->Width()};
      const int32_t proposed_height[] = {placer->Height()};
      const int32_t width = engine->CallFunction("Lw", proposed_width);
      const int32_t height = engine->CallFunction("Lh", proposed_height);
      // For example, an area of 800 x 200 with cells of 200 x 100 has the aspect 100 x 4 / 200 =
      // 2, which gives 4 columns and 2 rows.
      const SMonitorGrid grid = MonitorGridForSize(width, height, m_groups.CellWidth(), m_groups.CellHeight());
      // The grid must change before SetEngineVars, which reads it back; the preferred size then
      // belongs to the snapped grid.
      m_groups.SetGrid(grid.cols);
      SetEngineVars(*engine);
      if (engine->RunPref()) placer->LimitPrefer(engine->SelfRect().Width(), engine->SelfRect().Height());
    }
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      // The comma runs the command and returns an empty message, so the base does not see it.
      if (item->HasCommand("cMonitor_Value")) return ToggleOption(kMonitorShowValues), LMessage{};
      if (item->HasCommand("cMonitor_Percent")) return ToggleOption(kMonitorPercent), LMessage{};
      if (item->HasCommand("cMonitor_HoldNone")) return SetHold(MonitorHold::kNone), LMessage{};
      if (item->HasCommand("cMonitor_HoldMax")) return SetHold(MonitorHold::kMax), LMessage{};
      if (item->HasCommand("cMonitor_HoldMin")) return SetHold(MonitorHold::kMin), LMessage{};
      // Without a hold, Delete is not taken here and goes on to the base.
      if (item->HasCommand("LStdCmd_Delete") && m_feed.Hold() != MonitorHold::kNone) {
        m_feed.ResetHold(LTicks::Now().ms);
        return {};
      }
    }
  }
  return CModuleWin::Handle(in);
}
