#include "levels/attenuator/att_curves.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"
#include "tests/support/file_support.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace att_curves_test {

namespace {

using Points = std::vector<std::pair<float, float>>;
using Notice = std::pair<uint32_t, int32_t>;

Points PointsOf(const CAttCurve& curve) {
  Points points;
  for (const SAttPoint& point : curve.Points()) points.emplace_back(point.x, point.y);
  return points;
}

std::unique_ptr<CAttCurve> CurveThrough(const Points& points, std::string_view name = "") {
  auto curve = std::make_unique<CAttCurve>();
  curve->SetName(name);
  for (const auto& [x, y] : points) curve->AddPoint({x, y});
  return curve;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> DocumentOf(const CAttCurveSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  set.WriteFile(stream, nullptr);
  EXPECT_EQ(stream.Error(), 0u);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

bool ReadDocument(CAttCurveSet& set, const std::vector<uint8_t>& bytes) {
  LMemStrm stream(std::span<const uint8_t>(bytes.data(), bytes.size()));
  return set.ReadFile(stream, nullptr);
}

struct Recorder {
  explicit Recorder(CAttCurveSet& set) : set(set) { set.AddListener(this, &Heard); }
  ~Recorder() { set.RemoveListener(this, &Heard); }
  static void Heard(void* context, uint32_t code, int32_t index) {
    static_cast<Recorder*>(context)->notices.emplace_back(code, index);
  }
  CAttCurveSet& set;
  std::vector<Notice> notices;
};

}  // namespace

class AttCurveSet : public testing::Test {
 protected:
  void Undo() { ASSERT_TRUE(host.buffer.Replay(false)); }
  void Redo() { ASSERT_TRUE(host.buffer.Replay(true)); }

  rec_test::UndoHost host;
  CAttCurveSet set{&host, nullptr};
};

TEST(AttCurve, TablesFollowTheirPoints) {
  struct Case {
    const char* what;
    Points points;
    std::vector<std::pair<int, int>> levels;  // input -> output
  };
  const Case cases[] = {
      {"a new curve is the identity", {}, {{0, 0}, {1, 1}, {64, 64}, {254, 254}, {255, 255}}},
      {"(0.5, 1.0) doubles the lower half", {{0.5f, 1.0f}}, {{0, 0}, {64, 128}, {127, 254}, {128, 255}, {200, 255}}},
      {"a dark bottom", {{0.2f, 0.0f}}, {{0, 0}, {51, 0}, {52, 1}, {255, 255}}},
      {"an inverted curve", {{0.0f, 1.0f}, {1.0f, 0.0f}}, {{0, 255}, {128, 127}, {255, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto curve = CurveThrough(c.points);
    for (const auto& [in, out] : c.levels) EXPECT_EQ(curve->Table()[in], out) << "level " << in;
  }
}

TEST(AttCurve, ZeroWidthSegmentGivesItsUpperLevel) {
  // No edit leaves two points at one x, but the table never divides by the
  // width of such a segment.
  const SAttPoint points[] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  std::array<uint8_t, 256> table{};
  CAttCurve::FillTable(points, table);
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[100], 255);
}

TEST(AttCurve, PointEditsKeepTheEndsAndTheOrder) {
  CAttCurve curve;
  // Past 1.0 lands on the last point and replaces its y.
  EXPECT_EQ(curve.AddPoint({1.3f, 0.4f}), 1u);
  EXPECT_EQ(PointsOf(curve), (Points{{0, 0}, {1, 0.4f}}));
  // Anything that is not a number is clamped like the rest.
  EXPECT_EQ(curve.AddPoint({0.5f, std::numeric_limits<float>::quiet_NaN()}), 1u);
  EXPECT_EQ(PointsOf(curve), (Points{{0, 0}, {0.5f, 0}, {1, 0.4f}}));
  curve.DeletePoint(0);
  curve.DeletePoint(2);
  curve.DeletePoint(7);
  EXPECT_EQ(curve.GetCount(), 3u);

  // Dragging point 1 past its neighbour swallows it.
  const auto dragged = CurveThrough({{0.3f, 0.2f}, {0.6f, 0.5f}});
  EXPECT_EQ(dragged->MovePoint(1, {0.7f, 0.4f}), 1u);
  EXPECT_EQ(PointsOf(*dragged), (Points{{0, 0}, {0.7f, 0.4f}, {1, 1}}));
  // Dragged down to x = 0 it becomes the first point; the ends stay at 0 and 1.
  EXPECT_EQ(dragged->MovePoint(1, {-2.0f, 0.5f}), 0u);
  EXPECT_EQ(dragged->MovePoint(1, {0.2f, 0.9f}), 1u);
  EXPECT_EQ(PointsOf(*dragged), (Points{{0, 0.5f}, {1, 0.9f}}));
}

TEST(AttCurve, TableIsRebuiltAfterEveryEdit) {
  CAttCurve curve;
  EXPECT_EQ(curve.Table()[64], 64);
  EXPECT_TRUE(curve.IsTableValid());
  curve.AddPoint({0.5f, 1.0f});
  EXPECT_FALSE(curve.IsTableValid());
  EXPECT_EQ(curve.Table()[64], 128);
  curve.MovePoint(1, {0.5f, 0.5f});
  EXPECT_EQ(curve.Table()[64], 64);
}

TEST_F(AttCurveSet, RemovingACurveRenumbersTheChannelsAndUndoBringsThemBack) {
  for (const char* name : {"one", "two", "three"}) set.InsertCurve(&host, set.CurveCount(), CurveThrough({}, name));
  set.SetChannelCurve(&host, 0, 1);
  set.SetChannelCurve(&host, 1, 2);
  set.SetChannelCurve(&host, 2, 3);
  set.SetChannelCurve(&host, 3, 9);  // past the curves: passes, and is kept
  Recorder recorder(set);
  set.RemoveCurve(&host, 1);
  EXPECT_EQ(set.CurveCount(), 2u);
  EXPECT_EQ(set.GetCurve(1)->Name().View(), "three");
  const std::vector<uint16_t> after = {set.ChannelCurve(0), set.ChannelCurve(1), set.ChannelCurve(2),
                                       set.ChannelCurve(3)};
  EXPECT_EQ(after, (std::vector<uint16_t>{1, 0, 2, 8}));
  EXPECT_EQ(recorder.notices, (std::vector<Notice>{{4, 1}, {4, 2}, {4, 3}, {1, 1}}));

  Undo();
  ASSERT_EQ(set.CurveCount(), 3u);
  EXPECT_EQ(set.GetCurve(1)->Name().View(), "two");
  const std::vector<uint16_t> restored = {set.ChannelCurve(0), set.ChannelCurve(1), set.ChannelCurve(2),
                                          set.ChannelCurve(3)};
  EXPECT_EQ(restored, (std::vector<uint16_t>{1, 2, 3, 9}));
  Redo();
  EXPECT_EQ(set.CurveCount(), 2u);
  EXPECT_EQ(set.ChannelCurve(2), 2);

  // Inserting in front moves the later curves' channels up.
  set.InsertCurve(&host, 0, CurveThrough({}, "first"));
  EXPECT_EQ(set.ChannelCurve(0), 2);
  EXPECT_EQ(set.ChannelCurve(2), 3);
  Undo();
  EXPECT_EQ(set.ChannelCurve(0), 1);
  EXPECT_EQ(set.GetCurve(0)->Name().View(), "one");
}

TEST_F(AttCurveSet, PointEditsOfOnePointMergeAndUndoRestoresTheCurve) {
  set.InsertCurve(nullptr, 0, std::make_unique<CAttCurve>());
  CAttCurve& curve = *set.GetCurve(0);
  const uint32_t point = curve.AddPoint({0.5f, 0.5f});
  curve.MovePoint(point, {0.5f, 0.7f});
  curve.MovePoint(point, {0.5f, 0.9f});  // the added point dragged on: one step
  EXPECT_EQ(host.buffer.UndoCount(), 1u);
  curve.AddPoint({0.25f, 0.1f});  // lands at the same index, but is a new step
  curve.DeletePoint(1);
  EXPECT_EQ(host.buffer.UndoCount(), 3u);
  Undo();
  EXPECT_EQ(PointsOf(curve), (Points{{0, 0}, {0.25f, 0.1f}, {0.5f, 0.9f}, {1, 1}}));
  Undo();
  EXPECT_EQ(PointsOf(curve), (Points{{0, 0}, {0.5f, 0.9f}, {1, 1}}));
  Undo();
  EXPECT_EQ(PointsOf(curve), (Points{{0, 0}, {1, 1}}));
  EXPECT_EQ(curve.Table()[64], 64);
  Redo();
  Redo();
  EXPECT_EQ(PointsOf(curve), (Points{{0, 0}, {0.25f, 0.1f}, {0.5f, 0.9f}, {1, 1}}));
}

TEST_F(AttCurveSet, NamesAssignmentsAndGainsMergePerTarget) {
  set.InsertCurve(nullptr, 0, std::make_unique<CAttCurve>());
  set.RenameCurve(&host, 0, "D");
  set.RenameCurve(&host, 0, "Di");
  set.SetChannelCurve(&host, 5, 1);
  set.SetChannelCurve(&host, 6, 1);
  set.SetMaster(&host, 200);
  set.SetMaster(&host, 128);
  set.SetChannelGain(&host, 7, 300);
  EXPECT_EQ(host.buffer.UndoCount(), 5u);
  Undo();
  EXPECT_EQ(set.Gains().gain[7], 256);
  Undo();
  EXPECT_EQ(set.Gains().master, 256);
  Undo();
  EXPECT_EQ(set.ChannelCurve(6), 0);
  EXPECT_EQ(set.ChannelCurve(5), 1);
  Undo();
  Undo();
  EXPECT_EQ(set.GetCurve(0)->Name().View(), "");
  EXPECT_FALSE(host.buffer.CanUndo());

  CChanGainTable table;
  table.master = 64;
  table.gain.fill(100);
  set.ApplyGainTable(&host, table);
  EXPECT_EQ(set.Gains().gain[511], 100);
  Undo();
  EXPECT_EQ(set.Gains().master, 256);
  EXPECT_EQ(set.Gains().gain[511], 256);
}

TEST_F(AttCurveSet, CurvesApplyToTheSlotsOfTheirChannels) {
  set.InsertCurve(nullptr, 0, CurveThrough({{0.5f, 1.0f}}));
  for (uint32_t channel = 0; channel < 20; ++channel) set.SetChannelCurve(nullptr, channel, 1);
  set.SetChannelCurve(nullptr, 20, 2);  // no such curve: passes
  std::vector<uint8_t> frame(513, 64);
  frame[0] = 0;
  set.ApplyCurves(frame);
  EXPECT_EQ(frame[1], 128);
  EXPECT_EQ(frame[20], 128);
  EXPECT_EQ(frame[21], 64);
  EXPECT_EQ(frame[22], 64);
  // A short frame: only the slots it has.
  std::vector<uint8_t> short_frame = {0, 64, 64};
  set.ApplyCurves(short_frame);
  EXPECT_EQ(short_frame, (std::vector<uint8_t>{0, 128, 128}));
  std::vector<uint8_t> empty;
  set.ApplyCurves(empty);
}

TEST_F(AttCurveSet, DocumentMatchesTheGoldenFileAndReadsBackToTheSameBytes) {
  // two_curves.dma was written by a python3 one-off from the chunk rules
  // alone (tag, big-endian length, data, pad byte), not by this writer.
  const std::vector<uint8_t> golden = Bytes(file_test::ReadSourceFile("tests/levels/attenuator/two_curves.dma"));
  ASSERT_TRUE(ReadDocument(set, golden));
  ASSERT_EQ(set.CurveCount(), 2u);
  EXPECT_EQ(set.GetCurve(0)->Name().View(), "Dimmer");
  EXPECT_EQ(PointsOf(*set.GetCurve(1)), (Points{{0, 0}, {0.25f, 0.0625f}, {1, 1}}));
  EXPECT_EQ(set.ChannelCurve(19), 1);
  EXPECT_EQ(set.ChannelCurve(29), 2);
  EXPECT_EQ(set.ChannelCurve(30), 0);
  EXPECT_EQ(set.Gains().master, 192);
  EXPECT_EQ(set.Gains().gain[0], 128);
  EXPECT_EQ(set.Gains().gain[511], 300);  // above unity: kept as read
  EXPECT_EQ(DocumentOf(set), golden);

  // Built by edits, the same document writes the same bytes.
  CAttCurveSet built(nullptr, nullptr);
  built.InsertCurve(nullptr, 0, CurveThrough({{0.5f, 1.0f}}, "Dimmer"));
  built.InsertCurve(nullptr, 1, CurveThrough({{0.25f, 0.0625f}}, "LED"));
  for (uint32_t channel = 0; channel < 30; ++channel) built.SetChannelCurve(nullptr, channel, channel < 20 ? 1 : 2);
  built.SetMaster(nullptr, 192);
  built.SetChannelGain(nullptr, 0, 128);
  built.SetChannelGain(nullptr, 511, 300);
  EXPECT_EQ(DocumentOf(built), golden);
}

TEST_F(AttCurveSet, AssignmentsBeforeTheCurvesStillNameTheFilesCurves) {
  // Chunk order CHCV, then the curve list: legal, though our writer never
  // writes it; the assignments must not shift as the curves arrive. A short
  // CHCV leaves the later channels alone.
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    LChunkWriter top(stream, FourCC("ZOZO"));
    top.PutU32(kAttDocType);
    {
      LChunkWriter channels(top, FourCC("CHCV"));
      for (uint16_t value : {2, 1, 0}) channels.PutU16(value);
    }
    LChunkWriter list(top, FourCC("LIST"));
    list.PutU32(kAttCurveListType);
    for (const char* name : {"a", "b"}) {
      LChunkWriter curve(list, FourCC("ZOZO"));
      curve.PutU32(kAttCurveType);
      LChunkWriter text(curve, FourCC("NAME"));
      text.PutText(name);
    }
  }
  const std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.Capacity());
  ASSERT_TRUE(ReadDocument(set, bytes));
  ASSERT_EQ(set.CurveCount(), 2u);
  EXPECT_EQ(set.ChannelCurve(0), 2);
  EXPECT_EQ(set.ChannelCurve(1), 1);
  EXPECT_EQ(set.ChannelCurve(2), 0);
  EXPECT_FALSE(host.buffer.CanUndo());

  // A short 'CHCV' leaves the channels after it as they were.
  CAttCurveSet plain(nullptr, nullptr);
  plain.SetChannelCurve(nullptr, 100, 7);
  const uint8_t kShort[] = {
      'Z', 'O', 'Z', 'O', 0, 0, 0, 14,
      'D', 'M', 'X', 'A',
      'C', 'H', 'C', 'V', 0, 0, 0, 2,
      0x00, 0x02,  // channel 1: curve 2
  };
  ASSERT_TRUE(ReadDocument(plain, std::vector<uint8_t>(std::begin(kShort), std::end(kShort))));
  EXPECT_EQ(plain.ChannelCurve(0), 2);
  EXPECT_EQ(plain.ChannelCurve(100), 7);
}

TEST(AttGainTable, ChunksReadAsThePartsSay) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool read;
    uint16_t flag, master, gain0, gain1;
  };
  const Case cases[] = {
      {"a flag of 5 reads as 1", {'A', 'T', 'T', 'N', 0, 0, 0, 4, 0, 5, 0x01, 0x00}, true, 1, 256, 7, 7},
      {"'ATTN' without its master fails", {'A', 'T', 'T', 'N', 0, 0, 0, 2, 0, 1}, false, 0, 9, 7, 7},
      {"a short 'FDRS' keeps the rest", {'F', 'D', 'R', 'S', 0, 0, 0, 2, 0x01, 0x2C}, true, 0, 9, 300, 7},
      {"another tag fails", {'S', 'E', 'L', 'S', 0, 0, 0, 0}, false, 0, 9, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CChanGainTable table;
    table.master = 9;
    table.gain.fill(7);
    LMemStrm stream(std::span<const uint8_t>(c.bytes.data(), c.bytes.size()));
    LChunkReader chunk(stream);
    EXPECT_EQ(ReadGainChunk(chunk, table), c.read);
    EXPECT_EQ(table.flag, c.flag);
    EXPECT_EQ(table.master, c.master);
    EXPECT_EQ(table.gain[0], c.gain0);
    EXPECT_EQ(table.gain[1], c.gain1);
  }
}

TEST(AttScraps, CurveAndGainScrapsTravelWhole) {
  const auto curve = CurveThrough({{0.4f, 0.8f}}, "Scrap");
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    CAttCurveSet::WriteCurveChunk(stream, *curve);
  }
  CAttCurve read;
  LMemStrm in(std::span<const uint8_t>(buffer.Data(), buffer.Capacity()));
  ASSERT_TRUE(CAttCurveSet::ReadCurveChunk(in, read));
  EXPECT_EQ(read.Name().View(), "Scrap");
  EXPECT_EQ(PointsOf(read), PointsOf(*curve));

  CChanGainTable gains;
  gains.master = 128;
  gains.gain[3] = 1000;
  LGrowBuffer<uint8_t> gain_bytes;
  {
    LMemStrm stream(gain_bytes);
    WriteGainFile(stream, gains);
  }
  CChanGainTable back;
  LMemStrm gain_in(std::span<const uint8_t>(gain_bytes.Data(), gain_bytes.Capacity()));
  ASSERT_TRUE(ReadGainFile(gain_in, back));
  EXPECT_EQ(back.master, 128);
  EXPECT_EQ(back.gain[3], 1000);

  // Each refuses the other's scrap.
  LMemStrm wrong(std::span<const uint8_t>(gain_bytes.Data(), gain_bytes.Capacity()));
  EXPECT_FALSE(CAttCurveSet::ReadCurveChunk(wrong, read));
  EXPECT_EQ(read.Name().View(), "Scrap");
}

}  // namespace att_curves_test
