// The Recorder in the application against real peers, shared by its wire
// checks (one for what goes out, one for when). olad, in a namespace of its
// own behind lan0 (tests/remote/olad/olad-ns.sh), steps its universe 3 (sent
// as Art-Net Port-Address 3) and universe 4 (sent as sACN universe 4) about
// every 0.6 s through ola_set_dmx: step k sets slots 1-3 to k, 255 - k and
// 2k. Two flows record them at once for 10 s, Art-Net (receiving 3) ->
// Recorder -> Art-Net (sending 7) -> Monitor and sACN (receiving 4) ->
// Recorder -> Art-Net (sending 8) -> Monitor; then olad falls silent and
// both recordings play back while tshark captures lan0. The run hands the
// checks the frames each recording holds and the ArtDmx frames captured for
// each universe, with their times, and tshark's list of malformed packets.
// olad takes lan1 into a namespace of its own, which no other check may
// see, so the run happens in a fresh tools/isolated namespace of the test's
// own (AloneInNamespace).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "remote/netmodule/net_base_win.h"
#include "remote/sacn/sacn_win.h"
#include "sequencing/module_registry.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_document.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/support/offscreen/app_in_process.h"
#include "tests/support/wire_support.h"

namespace application_recorder_interop {

namespace fs = std::filesystem;

// A frame's levels from slot 1 on, trailing zeros left off (a receiver pads
// the frame it sends to an even length), and its time in ms.
struct Timed {
  double ms = 0;
  std::vector<uint8_t> levels;
};

// Each change of the frames, in order: a frame equal to the one before it
// is no change.
inline std::vector<Timed> Changes(const std::vector<Timed>& frames) {
  std::vector<Timed> changes;
  for (const Timed& frame : frames) {
    if (changes.empty() || changes.back().levels != frame.levels) changes.push_back(frame);
  }
  return changes;
}

inline std::vector<uint8_t> Trimmed(std::span<const uint8_t> levels) {
  std::vector<uint8_t> out(levels.begin(), levels.end());
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

// One recording path: its receiving module's universe, the Recorder, and
// the universe its Art-Net output sends.
struct Path {
  uint32_t olad_universe = 0;
  uint32_t out_universe = 0;
  CRecorderWin* recorder = nullptr;
  CMonitorWin* monitor = nullptr;  // at the flow's end
  std::vector<Timed> recorded;
  std::vector<Timed> captured;
};

class RecorderInterop : public app_test::InProcessApp {
 protected:
  static constexpr uint32_t kArtNetIn = 3;  // olad's Art-Net output port sends its universe 3
  static constexpr uint32_t kSacnIn = 4;    // olad's E1.31 output port sends its universe 4
  static constexpr int kRecordMs = 10000;

  void TearDown() override {
    if (!m_stop.empty()) Shell("touch '" + m_stop + "'; kill $(cat '" + m_stop + ".pid' 2>/dev/null) 2>/dev/null");
    m_olad.Stop();
    InProcessApp::TearDown();
    CArtNetWin::AnyPort() = false;
  }
  static int Shell(const std::string& command) { return std::system(command.c_str()); }
  static bool PeersMissing() { return !wire_test::Have("olad") || !wire_test::Have("tshark"); }
  // Records from olad and plays back under tshark, as the file's head says.
  // False where the checks have nothing to look at: in the first run, which
  // ran the test again in its namespace, and where the run failed.
  bool RunShow() {
    if (!AloneInNamespace()) return false;
    UseFreshHome("quorvane-app-recorder-interop-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterRemoteModules, RegisterSequencingModules});
    EXPECT_TRUE(m_olad.Start());
    m_stop = (m_home / "stop").string();
    CApplication& application = StartApp();
    application.Settings().SetString(kNetIfNameSetting, "lan0");
    CModuleMgr& modules = application.Modules();
    paths[0].olad_universe = kArtNetIn;
    paths[0].out_universe = 7;
    paths[1].olad_universe = kSacnIn;
    paths[1].out_universe = 8;
    for (size_t flow = 0; flow < paths.size(); ++flow) {
      if (flow > 0 && !modules.AddInterface(flow)) {
        ADD_FAILURE() << "flow " << flow;
        return false;
      }
      auto* in = dynamic_cast<CNetBaseWin*>(Add(modules, flow, flow == 0 ? CArtNetWin::kKind : CSacnWin::kKind));
      paths[flow].recorder = dynamic_cast<CRecorderWin*>(Add(modules, flow, CRecorderWin::kKind));
      auto* out = dynamic_cast<CNetBaseWin*>(Add(modules, flow, CArtNetWin::kKind));
      const CModuleChain& chain = modules.Flow(flow).chain;
      paths[flow].monitor = dynamic_cast<CMonitorWin*>(chain.At(chain.Count() - 1).window.get());
      if (!paths[flow].monitor) paths[flow].monitor = dynamic_cast<CMonitorWin*>(Add(modules, flow, kModuleKindMonitor));
      if (!in || !paths[flow].recorder || !out || !paths[flow].monitor) {
        ADD_FAILURE() << "the modules of flow " << flow;
        return false;
      }
      in->SetUniverse(paths[flow].olad_universe);
      Select(*in, in->OutputPopup(), 1);  // the received data alone
      Select(*in, in->ModePopup(), CNetBaseWin::kModeReceive);
      out->SetUniverse(paths[flow].out_universe);
      Select(*out, out->ModePopup(), CNetBaseWin::kModeSend);
    }

    // olad sends on change only: a new step about every 0.6 s.
    const std::string set = wire_test::Olad::Script() + " run ola_set_dmx -d $k,$((255 - k)),$((2 * k)) -u ";
    const std::string loop = "k=1; while [ ! -e '" + m_stop + "' ]; do " + set + std::to_string(kArtNetIn) + "; " +
                             set + std::to_string(kSacnIn) + "; k=$((k + 1)); sleep 0.5; done";
    EXPECT_EQ(Shell("(" + loop + ") >/dev/null 2>&1 </dev/null & echo $! > '" + m_stop + ".pid'"), 0);
    // olad's plugins start slowly on a loaded machine: both recorders see
    // its levels first.
    if (!PumpUntil([&] { return Live(0) && Live(1); }, 120)) {
      ADD_FAILURE() << "olad's levels never reached both recorders";
      return false;
    }
    for (Path& path : paths) Press(*path.recorder, path.recorder->RecordButton());
    // Some ten seconds of olad's stepping, and on a loaded machine, where its
    // steps come slower, until each recorder has seen five of them.
    const int from[2] = {OladStep(0), OladStep(1)};
    PumpUntil([] { return false; }, kRecordMs / 1000);
    PumpUntil([&] { return OladStep(0) >= from[0] + 5 && OladStep(1) >= from[1] + 5; }, 180);
    for (Path& path : paths) Press(*path.recorder, path.recorder->StopButton());
    Shell("touch '" + m_stop + "'");
    if (!PumpUntil([&] { return Settled(0) && Settled(1); }, 120)) {
      ADD_FAILURE() << "the passes were never merged";
      return false;
    }
    for (Path& path : paths) path.recorded = Recorded(path.recorder->Driver());
    for (Path& path : paths) {
      if (path.recorded.empty()) {
        ADD_FAILURE() << "nothing recorded from universe " << path.olad_universe;
        return false;
      }
    }

    const fs::path capture_file = m_home / "playback.pcapng";
    wire_test::Capture capture("lan0", "-f 'udp port 6454' -w '" + capture_file.string() + "'");
    if (!capture.Started()) {
      ADD_FAILURE() << capture.Text();
      return false;
    }
    for (Path& path : paths) Press(*path.recorder, path.recorder->RewindButton());
    for (Path& path : paths) Press(*path.recorder, path.recorder->PlayButton());
    // Until both have played their last frame, and half a second more.
    EXPECT_TRUE(PumpUntil([&] { return PlayedOut(paths[0]) && PlayedOut(paths[1]); }, 180));
    for (Path& path : paths) Press(*path.recorder, path.recorder->StopButton());
    if (!capture.Stop()) {
      ADD_FAILURE() << capture.Text();
      return false;
    }
    malformed = wire_test::Capture::Malformed(capture_file);
    for (Path& path : paths) {
      path.captured = Captured(wire_test::Capture::Read(
          capture_file, "-Y 'artnet.output.universe == " + std::to_string(path.out_universe) +
                            "' -T fields -E separator=';' -e frame.time_relative -e dmx_chan.data_filter"));
    }
    return true;
  }

  // The captured changes from the first that shows the recording's first
  // frame on (those before it are the live input, sent while the Recorder
  // was stopped).
  static std::vector<Timed> PlayedChanges(const Path& path) {
    const std::vector<Timed> recorded = Changes(path.recorded);
    std::vector<Timed> played = Changes(path.captured);
    size_t first = 0;
    while (first < played.size() && played[first].levels != recorded.front().levels) ++first;
    played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(first));
    return played;
  }
  static std::string Describe(const std::vector<Timed>& changes) {
    std::string text;
    for (const Timed& change : changes) {
      text += std::to_string(static_cast<int64_t>(change.ms)) + ":";
      for (uint8_t slot : change.levels) text += " " + std::to_string(slot);
      text += "\n";
    }
    return text;
  }

  std::array<Path, 2> paths;
  std::string malformed;  // tshark's lines for the malformed packets

 private:
  static CModuleWin* Add(CModuleMgr& modules, size_t flow, uint32_t kind) {
    CModuleWin* window = nullptr;
    EXPECT_GE(modules.AddModule(flow, kind, {}, 0, &window, true), 0) << kind;
    return window;
  }
  static void Select(CNetBaseWin& window, LPopupList& popup, int32_t item) {
    popup.Select(item);
    LMessage(LPopupList_Changed, &popup, &window).Send();
  }
  static void Press(CRecorderWin& recorder, LStdCtl& button) {
    LMessage(LStdCtl_Selected, &button, &recorder).Send();
  }
  // The stopped Recorder passes its input on: olad's levels have arrived.
  bool Live(size_t path) { return OladStep(path) > 0; }
  // olad's step as the path's Monitor shows it (its first slot).
  int OladStep(size_t path) { return static_cast<int>(paths[path].monitor->Bars().Level(0)); }
  bool Settled(size_t path) {
    CRecDriver& driver = paths[path].recorder->Driver();
    return driver.RecordState() == CRecDriver::ERecord::kIdle && driver.IsIdle() && driver.HasRecording();
  }
  static bool PlayedOut(Path& path) {
    return path.recorder->Driver().CurrentTime() > static_cast<int64_t>(path.recorded.back().ms) + 500;
  }
  // The recording's frames, read back through the document format.
  static std::vector<Timed> Recorded(CRecDriver& driver) {
    LGrowBuffer<uint8_t> document;
    LMemStrm out(document);
    EXPECT_TRUE(driver.WriteDocument(out, SRecSettings{}));
    LGrowBuffer<uint8_t> recording;
    LMemStrm in(std::span<const uint8_t>(document.Data(), out.Length()));
    LMemStrm raw(recording);
    SRecSettings settings;
    EXPECT_EQ(ReadRecDocument(in, raw, settings), ERecDocRead::kRead);
    std::vector<Timed> frames;
    CRecDecoder decoder;
    std::span<const uint8_t> rest(recording.Data(), raw.Length());
    while (!rest.empty()) {
      rest = rest.subspan(decoder.Feed(rest));
      if (decoder.Event() != CRecDecoder::EEvent::kFrame || decoder.Frame().empty()) continue;
      frames.push_back({static_cast<double>(decoder.FrameTime()), Trimmed(decoder.Frame().subspan(1))});
    }
    return frames;
  }
  static int Nibble(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; }
  // tshark's seconds ("12.345678"), read digit by digit: the point is no
  // locale's.
  static double Milliseconds(const std::string& seconds) {
    double ms = 0;
    double scale = 0;
    for (char c : seconds) {
      if (c == '.') {
        scale = 100;
      } else if (c >= '0' && c <= '9') {
        if (scale == 0) {
          ms = ms * 10 + (c - '0') * 1000;
        } else {
          ms += (c - '0') * scale;
          scale /= 10;
        }
      }
    }
    return ms;
  }
  // tshark's "time;data" lines, data as hex pairs.
  static std::vector<Timed> Captured(const std::string& text) {
    std::vector<Timed> frames;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      const size_t split = line.find(';');
      if (split == std::string::npos) continue;
      std::vector<uint8_t> levels;
      std::string hex;
      for (char c : line.substr(split + 1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        hex += c;
        if (hex.size() == 2) {
          levels.push_back(static_cast<uint8_t>(Nibble(hex[0]) << 4 | Nibble(hex[1])));
          hex.clear();
        }
      }
      frames.push_back({Milliseconds(line.substr(0, split)), Trimmed(levels)});
    }
    return frames;
  }

  wire_test::Olad m_olad;
  std::string m_stop;
};

}  // namespace application_recorder_interop
