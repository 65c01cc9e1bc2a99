// The exchange steps of the open chain: each takes its own form and leaves
// the others; a USITT file that leaves a choice asks first (Cancel ends the
// open), and a patch read on request goes to the Patch bay as pairs.
#include "console/exchange/scene_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dialogs/uascii_load_opt_dlg.h"
#include "console/exchange/cms_text.h"
#include "console/persist/scene_file.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/patch_conv_req.h"
#include "foundation/files/stream.h"
#include "tests/support/exchange_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_import_test {

namespace {

using exchange_test::Fixture;

// The top of the chain: answers the load dialog as the test says and keeps
// the patch requests.
class Root : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LHandler_Mode)) {
      if (auto* dialog = dynamic_cast<CUAsciiLoadOptDlg*>(in.Origin())) {
        ++dialogs;
        patch_enabled = dialog->PatchBox().IsEnabled();
        if (accept) {
          dialog->KindRadio(kind).SelectIndex(0);
          dialog->PatchBox().SetChecked(patch);
        }
        LMessage(accept ? LDialog_Default : LDialog_Escape, dialog, dialog).Send();
        return LMessage::Empty();
      }
    }
    if (in.Is(CPatchConv_Req)) {
      requests.push_back(static_cast<CPatchConvSender*>(in.Origin())->Request());
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }

  bool accept = true;
  uint32_t kind = 0;
  bool patch = false;
  int dialogs = 0;
  bool patch_enabled = false;
  std::vector<CPatchConvReq> requests;
};

bool NeverMade(const SModuleMakeArgs&, SModuleParts&) { return false; }

class SceneImport : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterSceneSchemas();
  }
  void TearDown() override {
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }

  Root root;
  LHandler console{&root};
};

std::string CmsText(uint32_t odd_fields) {
  CSceneSet set;
  exchange_test::FillGoldenConsole(set);
  LSizedTextStream<256> out;
  WriteSceneSetCsv(out, set, "Show");
  std::string text(out.View());
  // A level field of three characters is of the wrong width.
  for (uint32_t k = 0; k < odd_fields; ++k) text.replace(text.find("00,", 400 + k * 40), 3, "000,");
  return text;
}

TEST_F(SceneImport, EachFormIsTakenByItsStepFirst) {
  const std::string jascii = "JASCII 1:0\r\nCUE 4\r\nCHAN 1@50\r\nENDDATA\r\n";
  const std::string usitt = Fixture("usitt_style2.asc");
  const std::string cms = CmsText(0);
  const std::string csv = "1,\n1,\n1,\n\n\n\n\nScene,,7\nTime,,2\n1,,FF\n";
  const struct {
    const std::string* text;
    int first;  // 0 JASCII, 1 USITT, 2 cms, 3 CSV
  } cases[] = {{&jascii, 0}, {&usitt, 1}, {&cms, 2}, {&csv, 3}};
  for (const auto& c : cases) {
    int first = -1;
    for (int step = 0; step < 4 && first < 0; ++step) {
      CSceneSet set;
      int result = 0;
      switch (step) {
        case 0: result = ReadJAsciiSceneText(*c.text, set); break;
        case 1: result = ReadUAsciiSceneText(*c.text, set, &console); break;
        case 2: result = ReadCmsSceneText(*c.text, set, nullptr); break;
        default: result = ReadCsvSceneText(*c.text, set); break;
      }
      if (result == 2) {
        first = step;
        EXPECT_GT(set.Count(), 0u) << step;
      }
    }
    EXPECT_EQ(first, c.first) << *c.text;
  }
  EXPECT_EQ(root.dialogs, 1);  // only the USITT file asks: it holds a patch
}

TEST_F(SceneImport, OneOddCmsFieldStillLoadsAsCmsTwoFallToTheTable) {
  CSceneSet one;
  EXPECT_EQ(ReadCmsSceneText(CmsText(1), one, nullptr), 2);
  EXPECT_EQ(one.Count(), 2u);
  CSceneSet two;
  EXPECT_EQ(ReadCmsSceneText(CmsText(2), two, nullptr), 0);
}

TEST_F(SceneImport, AChoiceAsksAndCancelEndsTheOpen) {
  const std::string show = Fixture("show.asc");
  root.accept = false;
  CSceneSet set;
  EXPECT_EQ(ReadUAsciiSceneText(show, set, &console), kExchangeCancelled);
  EXPECT_EQ(set.Count(), 0u);
  EXPECT_EQ(root.dialogs, 1);

  root.accept = true;
  root.kind = 2;
  EXPECT_EQ(ReadUAsciiSceneText(show, set, &console), 2);
  ASSERT_EQ(set.Count(), 1u);  // the SUB alone
  EXPECT_EQ(set.Scene(0)->GetString(kScnNumb).ToString(), "7");
  EXPECT_TRUE(root.requests.empty());
}

// fixtures/patch.asc was written by hand: CLEAR ALL, then two PATCH lines.
TEST_F(SceneImport, ARequestedPatchGoesToThePatchBayAsPairs) {
  const std::string text = Fixture("patch.asc");
  CSceneSet set;
  root.patch = true;
  EXPECT_EQ(ReadUAsciiSceneText(text, set, &console), 2);
  EXPECT_FALSE(root.patch_enabled);  // no Patch bay can be made
  EXPECT_TRUE(root.requests.empty());

  RegisterModuleKind(kModuleKindPatch, &NeverMade);
  EXPECT_EQ(ReadUAsciiSceneText(text, set, &console), 2);
  EXPECT_TRUE(root.patch_enabled);
  ASSERT_EQ(root.requests.size(), 1u);
  const CPatchConvReq& request = root.requests[0];
  EXPECT_EQ(request.mode, CPatchConvReq::kPut);
  EXPECT_TRUE(request.create);  // CLEAR ALL reset the patch
  ASSERT_EQ(request.pairs.size(), kSceneChannels + 5);
  EXPECT_EQ(request.pairs[kSceneChannels], (SPatchPair{1, 1}));
  EXPECT_EQ(request.pairs.back(), (SPatchPair{9, 9}));
  ASSERT_EQ(set.Count(), 1u);
  EXPECT_EQ(exchange_test::Level(set, 0, 1), 255);
}

// The open chain reads each exchange text into a set of its own: a cms
// text with two odd fields (the count and the scene number) has a scene
// read before the cms step gives up, the CSV table finds no column in it,
// and the console keeps its scenes and its undo history.
TEST_F(SceneImport, AnOpenThatFailsPartWayLeavesTheScenesAndTheUndoHistory) {
  file_test::TempTree tree;
  const std::string odd = "1,\r\nT,\r\n10,\r\n50,\r\n";
  CSceneSet half;
  ASSERT_EQ(ReadCmsSceneText(odd, half, nullptr), 0);
  ASSERT_EQ(half.Count(), 1u);  // what an unsound chain would have swapped in
  tree.WriteFile("odd.cms", odd);
  CSceneSet scenes;
  scenes.SetName(nullptr, static_cast<uint32_t>(scenes.AppendNew(nullptr)), "Keep me");
  SSceneFileContext context;
  context.handler = &console;
  int clears = 0;
  EXPECT_EQ(OpenSceneFile(tree.Location("odd.cms"), scenes, context, [&] { ++clears; }), kSceneFileUnread);
  EXPECT_EQ(clears, 0);
  ASSERT_EQ(scenes.Count(), 1u);
  EXPECT_EQ(scenes.Scene(0)->GetString(kScnName).ToString(), "Keep me");

  tree.WriteFile("show.asc", Fixture("show.asc"));
  root.accept = false;  // Cancel in the load dialog ends the open: no later step reads it
  EXPECT_EQ(OpenSceneFile(tree.Location("show.asc"), scenes, context, [&] { ++clears; }), kSceneFileUnread);
  EXPECT_EQ(clears, 0);
  EXPECT_EQ(scenes.Count(), 1u);

  root.accept = true;
  tree.WriteFile("one.cms", CmsText(1));
  EXPECT_EQ(OpenSceneFile(tree.Location("one.cms"), scenes, context, [&] { ++clears; }), kSceneFileConverted);
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(scenes.Count(), 2u);
}

TEST_F(SceneImport, TheWholeStreamIsReadUpToTheLimit) {
  std::vector<uint8_t> bytes(40000, 'x');
  LVectorStrm stream(bytes);
  stream.SetPos(123);
  std::string text;
  ASSERT_TRUE(ReadExchangeText(stream, text));
  EXPECT_EQ(text.size(), 40000u);
}

}  // namespace

}  // namespace scene_import_test
