#include "foundation/containers/obj_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace obj_pool_test {

namespace {

std::atomic<int> g_objects_deleted{0};

struct Holder final : LPooledObj {
  ~Holder() override { ++g_objects_deleted; }
  int payload = 0;
};

class CountedPool final : public LObjPool {
 public:
  explicit CountedPool(bool* destroyed) : m_destroyed(destroyed) {}
  LHandle<Holder> GetHolder() { return LHandle<Holder>(static_cast<Holder*>(Get().Get())); }
  int made = 0;

 protected:
  ~CountedPool() override { *m_destroyed = true; }
  std::unique_ptr<LPooledObj> MakeObject() override {
    ++made;
    return std::make_unique<Holder>();
  }

 private:
  bool* m_destroyed;
};

TEST(ObjPool, ReleasedObjectComesBackAsItWasLeft) {
  bool destroyed = false;
  LHandle<CountedPool> pool(new CountedPool(&destroyed));
  Holder* first = nullptr;
  {
    LHandle<Holder> holder = pool->GetHolder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->Pool(), pool.Get());
    EXPECT_EQ(holder->RefCount(), 1);
    holder->payload = 42;
    first = holder.Get();
  }
  EXPECT_EQ(pool->FreeCount(), 1u);
  LHandle<Holder> again = pool->GetHolder();
  EXPECT_EQ(again.Get(), first);
  EXPECT_EQ(again->payload, 42);
  EXPECT_EQ(again->RefCount(), 1);
  LHandle<Holder> second = pool->GetHolder();  // the free list is empty: a new one
  EXPECT_NE(second.Get(), first);
  EXPECT_EQ(pool->made, 2);
}

TEST(ObjPool, OwnerReleaseWaitsForTheLastObjectToComeBack) {
  g_objects_deleted = 0;
  bool destroyed = false;
  LHandle<CountedPool> pool(new CountedPool(&destroyed));
  LHandle<Holder> resting = pool->GetHolder();
  LHandle<Holder> out = pool->GetHolder();
  resting.Reset();  // rests on the free list
  pool.Reset();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(g_objects_deleted, 0);

  // The last object comes back on another thread; the pool goes with it and
  // deletes both objects on its free list.
  std::thread([held = std::move(out)]() mutable { held.Reset(); }).join();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(g_objects_deleted, 2);
}

TEST(ObjPool, ObjectWithoutPoolIsDeleted) {
  g_objects_deleted = 0;
  { LHandle<Holder> loose(new Holder); }
  EXPECT_EQ(g_objects_deleted, 1);
}

TEST(RefPtrList, HoldsOneReferenceToEachObject) {
  g_objects_deleted = 0;
  bool destroyed = false;
  LHandle<CountedPool> pool(new CountedPool(&destroyed));
  {
    LRefPtrList list;
    LHandle<Holder> a = pool->GetHolder();
    LHandle<Holder> b = pool->GetHolder();
    EXPECT_TRUE(list.PushBack(a.Get()));
    EXPECT_FALSE(list.PushBack(a.Get()));  // already listed: no second reference
    EXPECT_TRUE(list.PushFront(b.Get()));
    EXPECT_EQ(a->RefCount(), 2);
    a.Reset();
    b.Reset();
    EXPECT_EQ(pool->FreeCount(), 0u);  // the list keeps them out

    LHandle<LPooledObj> first = list.PopFront();
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(list.Count(), 1u);
    first.Reset();
    EXPECT_EQ(pool->FreeCount(), 1u);
  }
  EXPECT_EQ(pool->FreeCount(), 2u);  // the list's destructor gave up the other
  pool.Reset();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(g_objects_deleted, 2);
}

}  // namespace

}  // namespace obj_pool_test
