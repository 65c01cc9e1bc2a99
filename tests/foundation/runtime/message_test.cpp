/*
 * Checks how a message travels between handlers and when it stops. Send hands the message to its
 * receiver, and what Handle returns decides the next step: an empty message ends delivery, a
 * passed one climbs to the parent, and a different one is delivered instead. Recorder handlers
 * linked by parent pointers write to one shared log, so its order is the path taken. The last
 * tests cover the notice a dying handler sends and the search along a parent chain.
 */
#include "foundation/runtime/message.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/text/str_compare.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace message_test {

namespace {

// A handler that records what reaches it and answers as told.
class Recorder : public LHandler {
 public:
  // kPass leaves the answer to LHandler, which sends the message on up the chain; kConsume ends
  // delivery here.
  enum class Answer { kPass, kConsume };
  Recorder(std::string name, LHandler* parent, std::vector<std::string>* log,
           Answer answer = Answer::kPass)
      : LHandler(parent), m_name(std::move(name)), m_log(log), m_answer(answer) {}
  LMessage Handle(const LMessage& in) override {
    // Logged before answering, so a consumed message shows up too.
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
  // The receiver is valid here, so the empty log is due to the null origin alone.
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
      // The replacement names this handler as origin and its parent as receiver, so delivery goes
      // on at top with the new id.
      if (in.Is(Test_Ping)) return LMessage(Test_Pong, this, Parent());
      return LHandler::Handle(in);
    }
  } replacer(&top);
  Recorder origin("origin", &replacer, &log);

  LMessage(Test_Ping, &origin, &replacer).Send();
  // The origin recorder logged nothing: the ping was replaced before it could come back round.
  EXPECT_EQ(log, (std::vector<std::string>{"top:Test_Pong"}));
}

TEST(Messages, IdsAreComparedByText) {
  // A separate array gives the same text at another address, so a comparison of pointers would
  // fail the check below.
  static const char other_copy[] = "Test_Ping";
  ASSERT_NE(static_cast<const void*>(other_copy), static_cast<const void*>(Test_Ping));
  LMessage m(other_copy, nullptr, nullptr);
  EXPECT_TRUE(m.Is(Test_Ping));
  EXPECT_TRUE(StrEqual(nullptr, ""));
  EXPECT_FALSE(StrEqual("a", nullptr));
}

TEST(Messages, DestroyingAHandlerTellsItsParent) {
  std::vector<std::string> log;
  // The child's destructor sends the notice to its parent, which consumes it. An orphan has nobody
  // to tell.
  Recorder parent("parent", nullptr, &log, Recorder::Answer::kConsume);
  { Recorder child("child", &parent, &log); }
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
  // The search climbs from b up to and including a, looking for c. Root lies above a, so it is not
  // found; with a null a the climb goes to the top and finds it. With b equal to a, only that one
  // handler is looked at.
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

}  // namespace message_test
