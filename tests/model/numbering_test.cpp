#include "model/numbering.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "model/numbers.h"
#include "model/schema.h"
#include "xbase/error.h"

namespace fs = std::filesystem;
using model::Counter;

namespace {

class Numbering : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("numbering_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path make(const char* name) {
    const auto& s = model::tableSchema(name);
    xbase::Table::create(dir_ / (std::string(name) + ".dbf"), s.fieldSpecs());
    return dir_ / (std::string(name) + ".dbf");
  }

  fs::path dir_;
};

// Runs `work` in `n` child processes started together; each must exit 0.
void inProcesses(int n, const std::function<void(int)>& work) {
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> kids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char c;
      (void)!::read(start[0], &c, 1);  // returns when the parent closes its end
      int rc = 0;
      try {
        work(i);
      } catch (const std::exception& e) {
        fprintf(stderr, "child %d: %s\n", i, e.what());
        rc = 1;
      }
      ::_exit(rc);
    }
    kids.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child failed";
  }
}

TEST_F(Numbering, DeliveryNumbersFollowTheLastLiveRow) {
  auto t = xbase::Table::open(make("MENTREGA"));
  EXPECT_EQ(model::nextDeliveryNumber(*t), 1);  // an empty table starts at 1
  EXPECT_EQ(model::appendDelivery(*t, {{"NUMFAC", "00000123"}}), 1);
  EXPECT_EQ(t->get("NUMFAC").str(), "00000123");  // the new row is current
  EXPECT_EQ(model::appendDelivery(*t, {{"NUMFAC", "O0000045"}, {"NUMENT", 77}}), 2);
  EXPECT_EQ(t->get("NUMENT").num(), 2);  // a number in the row given is replaced
  t->markDeleted();
  EXPECT_EQ(model::nextDeliveryNumber(*t), 2);
}

TEST_F(Numbering, TwoProcessesNeverObtainTheSameDeliveryNumber) {
  fs::path file = make("MENTREGA");
  inProcesses(2, [&](int who) {
    auto t = xbase::Table::open(file);
    for (int i = 0; i < 500; ++i)
      model::appendDelivery(*t, {{"NUMFAC", model::counterText(who)}, {"GARITA", who + 1}});
  });
  auto t = xbase::Table::open(file);
  ASSERT_EQ(t->recordCount(), 1000u);
  std::set<int> numbers;
  int perStation[2] = {0, 0};
  for (uint32_t r = 1; r <= 1000; ++r) {
    ASSERT_TRUE(t->go(r));
    numbers.insert(static_cast<int>(t->get("NUMENT").num()));
    ++perStation[static_cast<int>(t->get("GARITA").num()) - 1];
  }
  EXPECT_EQ(numbers.size(), 1000u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 1000);
  EXPECT_EQ(perStation[0], 500);
  EXPECT_EQ(perStation[1], 500);
}

TEST_F(Numbering, CountersAreReadRaisedAndWrittenBack) {
  auto n = xbase::Table::open(make("NUMEROS"));
  EXPECT_THROW(model::peekCounter(*n, Counter::Return), xbase::Error);  // no counters row yet
  try {
    model::takeCounter(*n, Counter::Return);
    ADD_FAILURE();
  } catch (const xbase::Error& e) {
    EXPECT_NE(std::string(e.what()).find("NUMEROS"), std::string::npos) << e.what();
  }
  n->append({{"NOPED", 12}, {"NREGRESO", 41}, {"NSALREG", 0}});
  EXPECT_EQ(model::peekCounter(*n, Counter::Return), 42);
  EXPECT_EQ(model::peekCounter(*n, Counter::Return), 42);  // peeking takes nothing
  int64_t seen = 0;
  EXPECT_EQ(model::takeCounter(*n, Counter::Return, [&](int64_t v) {
              seen = v;
              EXPECT_TRUE(n->isLocked(1));  // the row that uses the number is written under the lock
            }),
            42);
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(model::counterText(seen), "00000042");
  EXPECT_FALSE(n->isLocked(1));
  EXPECT_EQ(model::takeCounter(*n, Counter::Departure), 1);
  EXPECT_EQ(model::takeCounter(*n, Counter::OrderRequest), 13);
  EXPECT_THROW(model::takeCounter(*n, Counter::Return, [](int64_t) { throw xbase::Error(1, "x"); }),
               xbase::Error);
  EXPECT_FALSE(n->isLocked(1));
  EXPECT_EQ(model::takeCounter(*n, Counter::Return), 44);  // a number whose row failed stays used
  n->go(1);
  EXPECT_EQ(n->get("NREGRESO").num(), 44);
  EXPECT_EQ(n->get("NSALREG").num(), 1);
  EXPECT_EQ(n->get("NOPED").num(), 13);
}

TEST_F(Numbering, TwoProcessesNeverObtainTheSameReturnNumber) {
  fs::path numeros = make("NUMEROS");
  fs::path entregas = make("ENTREGAS");
  xbase::Table::open(numeros)->append({{"NOPED", 0}, {"NREGRESO", 0}, {"NSALREG", 0}});
  inProcesses(2, [&](int) {
    auto n = xbase::Table::open(numeros);
    auto e = xbase::Table::open(entregas);
    for (int i = 0; i < 200; ++i)
      model::takeCounter(*n, Counter::Return, [&](int64_t v) {
        e->append({{"NREGRESO", model::counterText(v)}, {"CANTIDAD", 1.0}});
      });
  });
  auto e = xbase::Table::open(entregas);
  ASSERT_EQ(e->recordCount(), 400u);
  std::set<std::string> numbers;
  for (uint32_t r = 1; r <= 400; ++r) {
    e->go(r);
    numbers.insert(e->get("NREGRESO").str());
  }
  EXPECT_EQ(numbers.size(), 400u);
  EXPECT_EQ(*numbers.rbegin(), "00000400");
  auto n = xbase::Table::open(numeros);
  n->go(1);
  EXPECT_EQ(n->get("NREGRESO").num(), 400);
}

TEST_F(Numbering, ACounterRowLockedByAnotherStationIsAClearError) {
  fs::path numeros = make("NUMEROS");
  xbase::Table::open(numeros)->append({{"NOPED", 0}, {"NREGRESO", 5}, {"NSALREG", 0}});
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto n = xbase::Table::open(numeros);
    char c = n->lock(1) ? 'L' : 'F';
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  auto n = xbase::Table::open(numeros);
  n->setLockRetries(1);
  try {
    model::takeCounter(*n, Counter::Return);
    ADD_FAILURE() << "took a number from a locked row";
  } catch (const xbase::Error& e) {
    EXPECT_EQ(e.code(), xbase::kRecordInUse);
    EXPECT_NE(std::string(e.what()).find(numeros.string()), std::string::npos) << e.what();
  }
  (void)!::write(toChild[1], "x", 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  n->go(1);
  EXPECT_EQ(n->get("NREGRESO").num(), 5);  // nothing was taken
  EXPECT_EQ(model::takeCounter(*n, Counter::Return), 6);
}

}  // namespace
