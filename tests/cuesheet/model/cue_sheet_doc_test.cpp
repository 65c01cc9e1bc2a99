#include "cuesheet/model/cue_sheet_doc.h"

#include <gtest/gtest.h>

TEST(CueSheetDoc, AppendedCueTakesItsPlace) {
  CCueSheetDoc doc;
  LRecPtr cue = CCueSheetDoc::NewCue();
  ASSERT_TRUE(cue);
  EXPECT_EQ(doc.InsertCue(nullptr, 5, std::move(cue), true), 0);
  EXPECT_EQ(doc.CueAt(0)->GetString(kCueNumber).ToString(), "1");
}
