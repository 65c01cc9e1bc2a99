/*
 * Checks how a module window composes its title, stores its position and saves a recovery copy of
 * its document. Each test makes a window as a local, with the fixture's `manager` as its handler,
 * changes its state and reads the result back from the window, a byte vector or a folder. Position
 * is covered on three separate paths: the 'DMUI' chunk, the preference keys and the rectangle
 * handed to the constructor. Both round-trip tests move the window between writing and reading, so
 * a read that did nothing would fail.
 */
#include "engine/modules/module_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/log.h"
#include "tests/support/file_support.h"
#include "tests/support/chunk_support.h"
#include "tests/support/pref_support.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace module_win_test {

namespace {

using module_test::TestModuleWin;
using Bytes = std::vector<uint8_t>;

class ModuleWin : public window_support::WindowTest {
 protected:
  // As a fixture member it outlives every window that a test body makes with a pointer to it.
  window_support::WindowOwner manager;
};

// Reads `bytes` as the window's chunks: a parent chunk holding them.
void ReadAsChunks(CModuleWin& window, const Bytes& inner) {
  std::vector<uint8_t> bytes = chunk_test::InParentChunk(inner);
  LVectorStrm stream(bytes, 0);
  LChunkReader parent(stream);
  window.ReadChunk(parent);
}

TEST_F(ModuleWin, TitleIsTheDisplayNameThenAHyphenAndTheDocumentName) {
  TestModuleWin window(&manager, nullptr);
  window.SetModuleName("Name #1", "Monitor", "Name", 0);
  EXPECT_EQ(window.ComposedTitle().View(), "Name #1");
  window.SetDocName("doc");
  EXPECT_EQ(window.ComposedTitle().View(), "Name #1-doc");
  EXPECT_EQ(window_support::Headless(window).Title(), "Name #1-doc");
  // An empty document name must take the hyphen away too, giving "Name #1" and not "Name #1-".
  window.SetDocName("");
  EXPECT_EQ(window_support::Headless(window).Title(), "Name #1");
}

TEST_F(ModuleWin, DmuiChunkWritesLow16BitsAndReadsThemSignExtended) {
  TestModuleWin window(&manager, nullptr);
  window.SetWindowContentRect({-20, 30, 280, 230});
  Bytes written;
  LVectorStrm stream(written);
  {
    // The inner scope ends the parent writer before the bytes are compared, since the parent's
    // length depends on what was written inside it.
    LChunkWriter parent(stream, FourCC("MDUI"));
    window.WriteChunk(parent);
  }
  // Each edge takes two bytes, high byte first: -20 keeps its low 16 bits, 0xFFEC, and 280 is
  // 0x0118. The parent's 16 bytes are the 8-byte 'DMUI' header and its 8 bytes of values.
  const Bytes kExpected = {
      'M', 'D', 'U', 'I', 0x00, 0x00, 0x00, 0x10,  // parent, 16 bytes
      'D', 'M', 'U', 'I', 0x00, 0x00, 0x00, 0x08,  // 'DMUI', 8 bytes
      0xFF, 0xEC,                                  // left -20
      0x00, 0x1E,                                  // top 30
      0x01, 0x18,                                  // right 280
      0x00, 0xE6,                                  // bottom 230
  };
  EXPECT_EQ(written, kExpected);

  window.SetWindowContentRect({500, 500, 800, 700});
  // Skips the 8-byte 'MDUI' header, because ReadAsChunks puts the chunk into a parent of its own.
  // Reading 0xFFEC must give -20 again, not 65516.
  ReadAsChunks(window, Bytes(kExpected.begin() + 8, kExpected.end()));
  EXPECT_EQ(window.WindowContentRect(), (CLRect{-20, 30, 280, 230}));
}

TEST_F(ModuleWin, DmuiWithFewerThanFourValuesLeavesTheWindowUnmoved) {
  // The first two are refused for their length. The last holds four whole values, so only its
  // different id keeps it from moving the window.
  const Bytes kCases[] = {
      {'D', 'M', 'U', 'I', 0, 0, 0, 6, 0, 1, 0, 2, 0, 3},  // three values
      {'D', 'M', 'U', 'I', 0, 0, 0, 0},                    // none
      {'X', 'Y', 'Z', 'W', 0, 0, 0, 8, 0, 1, 0, 2, 1, 3, 1, 4},  // another chunk
  };
  TestModuleWin window(&manager, nullptr);
  const CLRect before = window.WindowContentRect();
  for (const Bytes& chunk : kCases) {
    ReadAsChunks(window, chunk);
    EXPECT_EQ(window.WindowContentRect(), before);
  }
}

TEST_F(ModuleWin, PlaceGoesToTheSavedRectangleWhichKeepsItsValue) {
  // Declared before the window, which gets a pointer to it and later writes through it.
  CLRect saved{400, 300, 700, 500};
  TestModuleWin window(&manager, nullptr, &saved);
  EXPECT_EQ(window.WindowContentRect().left, 400);
  EXPECT_EQ(window.WindowContentRect().top, 300);
  EXPECT_EQ(saved, (CLRect{400, 300, 700, 500}));
  // A move of the window is remembered as the kind's place.
  window.SetWindowContentRect({10, 40, 310, 240});
  // Sends the window's place notification by hand; handling it stores the current rectangle in
  // `saved`.
  LMessage(LWindow_Place, window.Window(), &window).Send();
  EXPECT_EQ(saved, (CLRect{10, 40, 310, 240}));
}

TEST_F(ModuleWin, PositionKeyRoundTripsThroughThePreferences) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "monitor");
  TestModuleWin window(&manager, nullptr);
  window.SetWindowContentRect({30, 60, 330, 260});
  window.WriteKeys(node);
  window.SetWindowContentRect({0, 0, 300, 200});
  window.ReadKeys(node);
  EXPECT_EQ(window.WindowContentRect(), (CLRect{30, 60, 330, 260}));
}

// A module whose document is a fixed text.
class DocumentModuleWin final : public CModuleWin {
 public:
  DocumentModuleWin(LHandler* manager, bool unsaved)
      : CModuleWin(manager, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)),
                   nullptr),
        m_unsaved(unsaved) {}
  bool HasUnsavedDocument() const override { return m_unsaved; }
  std::string_view DocumentExtension() const override { return ".dms"; }
  // Writes the bare text, so the recovery file can be compared with "scenes" directly.
  void WriteDocument(LStrm& stream) override { stream.WriteText("scenes"); }

 private:
  const bool m_unsaved;
};

TEST_F(ModuleWin, AnUnsavedDocumentIsWrittenAsARecoveryCopyNamedAfterTheModule) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("quorvane-recovery-" + std::to_string(::getpid()));
  struct Case {
    const char* module_name;
    bool unsaved;
    bool folder_there;
    const char* file;  // the copy expected in the folder; null: none
    const char* log;   // what the log line says; null: nothing logged
  };
  const Case kCases[] = {
      {"Console #1", true, true, "Recovered Console #1.dms", "was written to"},
      {"Front/Back #2", true, true, "Recovered Front-Back #2.dms", "was written to"},  // no folder made of a "/"
      {"Console #1", false, true, nullptr, nullptr},                                   // nothing to recover
      {"Console #1", true, false, nullptr, "could not be written to"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.module_name) + (c.unsaved ? " unsaved" : " saved") + (c.folder_there ? "" : ", no folder"));
    // Clears the previous case's copy, and leaves the folder missing for the case that needs the
    // write to fail.
    fs::remove_all(folder);
    if (c.folder_there) fs::create_directories(folder);
    std::vector<std::string> lines;
    SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    DocumentModuleWin window(&manager, c.unsaved);
    window.SetModuleName(c.module_name, "Console", "Console", 0);
    const bool written = window.WriteRecoveryCopy(LocationFromPath(folder.string()));
    // The sink refers to `lines`, which ends with this pass of the loop, so it is taken out before
    // any ASSERT can leave the test.
    SetLogSinkForTesting({});
    // False covers both a document with nothing to recover and a failed write; only the log line
    // tells them apart.
    EXPECT_EQ(written, c.file != nullptr);
    if (c.file) {
      EXPECT_EQ(file_test::Listing(folder.string()), std::set<std::string>{c.file});
      EXPECT_EQ(file_test::ReadFile((folder / c.file).string()), "scenes");
    } else if (c.folder_there) {
      EXPECT_TRUE(file_test::Listing(folder.string()).empty());
    }
    if (c.log) {
      ASSERT_EQ(lines.size(), 1u);
      // The log gives the module name unchanged, "Front/Back #2", although the file name has a
      // hyphen for the slash.
      EXPECT_NE(lines[0].find(std::string(c.module_name) + " " + c.log), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  fs::remove_all(folder);
}

}  // namespace

}  // namespace module_win_test
