/*
 * Exercises the reference-counted strings, handles and images, and the delivery of messages along
 * a chain of handlers. Small classes make the effects visible: Probe counts its destructions in a
 * caller's int, Picture reports a chosen validity, and Recorder logs the messages that reach it.
 * The tests then compare reference counts, object addresses or the log with what is expected.
 * Counters and logs are locals declared before the objects that write to them, because destructors
 * write to them as well.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/graphics/image.h"
#include "foundation/text/lstr.h"
#include "foundation/runtime/message.h"

namespace {

// The destructor writes through the pointer, so the int must outlive the last reference. A count,
// unlike a flag, would also show a second destruction.
struct Probe final : LHandleData {
  explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
  ~Probe() override { ++*m_destroyed; }
  int* m_destroyed;
};

TEST(Strings, CreateFollowsTheLengthRules) {
  struct Case {
    const char* text;
    uint32_t length;
    std::string expected;
    bool shared_empty;
  };
  // An explicit length of 2 cuts "abcdef" to "ab", while kMeasure takes the whole of "abc". A null
  // text gives the empty string even with length 5. The last column asks for the one shared empty
  // object, not just for equal text.
  const Case cases[] = {
      {nullptr, 5, "", true},
      {"abc", 0, "", true},
      {"abc", LStrData::kMeasure, "abc", false},
      {"abcdef", 2, "ab", false},
      {nullptr, LStrData::kMeasure, "", true},
      {"", LStrData::kMeasure, "", true},
  };
  for (const Case& c : cases) {
    LStr s(c.text, c.length);
    EXPECT_EQ(s.View(), c.expected);
    // Matters most for "ab": the terminator must stand at the cut, not where the source text
    // ended.
    EXPECT_EQ(s.CStr()[s.Length()], '\0');
    EXPECT_EQ(s.Data() == LStr::SharedEmpty(), c.shared_empty) << c.expected;
  }
}

TEST(Strings, CopyingSharesOneObjectAndTheLastReleaseFreesIt) {
  LStr a("level");
  EXPECT_EQ(a.Data()->RefCount(), 1);
  {
    LStr b = a;
    EXPECT_TRUE(LStr::SameAs(a, b));
    EXPECT_EQ(a.Data()->RefCount(), 2);
  }
  EXPECT_EQ(a.Data()->RefCount(), 1);
  // Built from the same text, yet a separate object: equality goes by content, SameAs by identity.
  LStr c("level");
  EXPECT_EQ(a, c);
  EXPECT_FALSE(LStr::SameAs(a, c));
}

TEST(Strings, ReleasingEveryHandleOfTheEmptyStringNeverFreesIt) {
  const int32_t before = LStr::SharedEmpty()->RefCount();
  {
    // Each default-constructed string takes one reference to the shared object, and the vector's
    // end gives all 1000 back.
    std::vector<LStr> many(1000);
    EXPECT_EQ(LStr::SharedEmpty()->RefCount(), before + 1000);
  }
  EXPECT_EQ(LStr::SharedEmpty()->RefCount(), before);
  // At least one reference exists apart from these strings, so their releases cannot bring the
  // count to 0.
  EXPECT_GE(before, 1);
}

TEST(Handles, AssignToTheHeldObjectKeepsItAliveAndTheCountUnchanged) {
  int destroyed = 0;
  LHandle<Probe> h(new Probe(&destroyed));
  // If the old reference were released before the new one is taken, the count would go from 1 to 0
  // and destroy the probe in the middle of the assignment.
  h.Assign(h.Get());
  EXPECT_EQ(h->RefCount(), 1);
  EXPECT_EQ(destroyed, 0);
  h.Reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(Handles, ACountFallingBelowZeroStillDestroys) {
  int destroyed = 0;
  // No handle takes this object, so its count is still 0 and the single Release must destroy it.
  auto* probe = new Probe(&destroyed);
  probe->Release();  // 0 -> -1
  EXPECT_EQ(destroyed, 1);
}

struct Picture final : LImage {
  explicit Picture(bool valid) : m_valid(valid) {}
  bool IsValid() const override { return m_valid; }
  int32_t Width() const override { return 2; }
  int32_t Height() const override { return 2; }
  const uint8_t* Pixels() const override { return nullptr; }
  bool m_valid;
};

TEST(Images, SetCheckedReplacesAnInvalidImageByTheSharedNullImage) {
  LHandle<LImage> h;
  LImage::SetChecked(h, new Picture(false));
  EXPECT_EQ(h.Get(), LImage::Null());
  EXPECT_FALSE(h->IsValid());
  // A Picture answers 2 here, so 0 shows that the null image is the one being asked.
  EXPECT_EQ(h->Width(), 0);
  LImage::SetChecked(h, nullptr);
  EXPECT_EQ(h.Get(), LImage::Null());
  LImage::SetChecked(h, new Picture(true));
  EXPECT_TRUE(h->IsValid());
  h.Reset();
  // The handle held the null image twice and let it go again; a reference must remain for the next
  // invalid image.
  EXPECT_GE(LImage::Null()->RefCount(), 1);
}

// A handler that records what reaches it and answers as told.
class Recorder : public LHandler {
 public:
  enum class Answer { kPass, kConsume };
  Recorder(std::string name, LHandler* parent, std::vector<std::string>* log,
           Answer answer = Answer::kPass)
      : LHandler(parent), m_name(std::move(name)), m_log(log), m_answer(answer) {}
  LMessage Handle(const LMessage& in) override {
    // Logged before answering, so a consumed message is recorded too. The empty answer ends the
    // delivery, while the base class lets the message travel on.
    m_log->push_back(m_name + ":" + in.Id());
    if (m_answer == Answer::kConsume) return LMessage::Empty();
    return LHandler::Handle(in);
  }

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
  Answer m_answer;
};

QV_EVENT(Test_Ping);

TEST(Messages, DeliveryFollowsTheChainAndEndsAtTheOrigin) {
  std::vector<std::string> log;
  Recorder top("top", nullptr, &log);
  Recorder middle("middle", &top, &log);
  Recorder origin("origin", &middle, &log);

  // Climbs past the top once, back to the origin, which passes it: the end.
  LMessage(Test_Ping, &origin, &middle).Send();
  EXPECT_EQ(log, (std::vector<std::string>{"middle:Test_Ping", "top:Test_Ping",
                                            "origin:Test_Ping"}));

  // Addressed to its own origin, passed on unchanged: ends at once.
  log.clear();
  LMessage(Test_Ping, &origin, &origin).Send();
  EXPECT_EQ(log, (std::vector<std::string>{"origin:Test_Ping"}));

  // A null origin sends nothing.
  log.clear();
  LMessage(Test_Ping, nullptr, &middle).Send();
  EXPECT_TRUE(log.empty());
}

QV_EVENT(Test_Pong);

TEST(Messages, AConsumedMessageStopsAndAReplacedOneIsDeliveredInItsPlace) {
  std::vector<std::string> log;
  Recorder top("top", nullptr, &log, Recorder::Answer::kConsume);

  class Replacer : public LHandler {
   public:
    explicit Replacer(LHandler* parent) : LHandler(parent) {}
    LMessage Handle(const LMessage& in) override {
      // The answer is a new message addressed to the parent, and delivery goes on with that one.
      // So top logs Test_Pong and never sees Test_Ping, and as top consumes it, nothing reaches
      // origin.
      if (in.Is(Test_Ping)) return LMessage(Test_Pong, this, Parent());
      return LHandler::Handle(in);
    }
  } replacer(&top);
  Recorder origin("origin", &replacer, &log);

  LMessage(Test_Ping, &origin, &replacer).Send();
  EXPECT_EQ(log, (std::vector<std::string>{"top:Test_Pong"}));
}

TEST(Messages, IdsAreComparedByText) {
  static const char other_copy[] = "Test_Ping";
  // Makes sure the two texts lie at different addresses, so that Is can succeed only by comparing
  // characters.
  ASSERT_NE(static_cast<const void*>(other_copy), static_cast<const void*>(Test_Ping));
  LMessage m(other_copy, nullptr, nullptr);
  EXPECT_TRUE(m.Is(Test_Ping));
  // Null counts as empty text: equal to "", different from "a".
  EXPECT_TRUE(StrEqual(nullptr, ""));
  EXPECT_FALSE(StrEqual("a", nullptr));
}

TEST(Messages, DestroyingAHandlerTellsItsParent) {
  std::vector<std::string> log;
  Recorder parent("parent", nullptr, &log, Recorder::Answer::kConsume);
  { Recorder child("child", &parent, &log); }
  // The child shares the log but has no entry: the notice goes to the parent, not through the
  // child's own Handle.
  EXPECT_EQ(log, (std::vector<std::string>{"parent:LHandler_Destructing"}));
  log.clear();
  { Recorder orphan("orphan", nullptr, &log); }  // ends without effect
  EXPECT_TRUE(log.empty());
}

TEST(Handlers, IsInChainAnswersForTheSegmentBelowA) {
  LHandler root;
  LHandler a(&root);
  LHandler b(&a);
  LHandler leaf(&b);
  struct Case {
    const LHandler* a;
    const LHandler* b;
    const LHandler* c;
    bool expected;
  };
  // The chain is leaf, b, a, root from the bottom up. A row asks whether c lies on the way from b
  // up to a, both ends included: root is above a and fails, and {&a, &a, &b} fails because b is
  // below the start. With a null a the walk runs to the top, so root is found.
  const Case cases[] = {
      {&a, &leaf, nullptr, false}, {&a, &leaf, &a, true},   {&a, &leaf, &b, true},
      {&a, &leaf, &leaf, true},    {&a, &leaf, &root, false}, {&a, &a, &b, false},
      {&a, &a, &a, true},          {nullptr, &leaf, &root, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LHandler::IsInChain(c.a, c.b, c.c), c.expected);
  }
}

}  // namespace

