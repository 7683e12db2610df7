// ZvError on the core's real option and last-error words: what a scope sets,
// what it puts back, and how scopes stack and interleave.
#include <memory>

#include <gtest/gtest.h>
#include <zarvo.h>
#include <zarvo.hpp>

namespace {

// Each test starts from known words and leaves them as it found them.
class ErrorScope : public ::testing::Test {
 protected:
  void SetUp() override {
    outer_options = zvopts;
    outer_error = zverr;
    zvopts = 0;
    zverr = -5;
  }
  void TearDown() override {
    zvopts = outer_options;
    zverr = outer_error;
  }

 private:
  int outer_options = 0;
  int outer_error = 0;
};

TEST(ErrorBehavior, ValuesAreTheCoresOptionBits) {
  EXPECT_EQ(ZvError::zvBehaviorClear, 0);
  EXPECT_EQ(ZvError::zvBehaviorVerbose, ZV_VERBOSE);
  EXPECT_EQ(ZvError::zvBehaviorFatal, ZV_FATAL);
  EXPECT_EQ(ZvError::zvBehaviorDefault, 3);
}

TEST_F(ErrorScope, DefaultScopeSetsThreeAndRestoresBothWords) {
  {
    ZvError scope;
    EXPECT_EQ(zvopts, 3);
    EXPECT_EQ(zverr, -5);
    zvopts = 1;
    zverr = -9;
  }
  EXPECT_EQ(zvopts, 0);
  EXPECT_EQ(zverr, -5);
}

TEST_F(ErrorScope, EachBehaviourIsStoredUnchanged) {
  zvopts = 3;
  for (ZvError::Behavior b : {ZvError::zvBehaviorClear, ZvError::zvBehaviorVerbose,
                              ZvError::zvBehaviorFatal, ZvError::zvBehaviorDefault}) {
    ZvError scope(b);
    EXPECT_EQ(zvopts, b);
    EXPECT_EQ(zverr, -5);
  }
  EXPECT_EQ(zvopts, 3);
}

// get_err reads the word as it is now, through any scope.
TEST_F(ErrorScope, GetErrSeesFailuresOnlyWhileTheScopeLives) {
  ZvError outer(ZvError::zvBehaviorClear);
  {
    ZvError inner(ZvError::zvBehaviorClear);
    EXPECT_EQ(inner.get_err(), -5);
    zverr = 0;
    // A real failure recorded by the core.
    EXPECT_EQ(zvclose(-12345), -1);
    const int recorded = zverr;
    EXPECT_LT(recorded, 0);
    EXPECT_EQ(inner.get_err(), recorded);
    EXPECT_EQ(outer.get_err(), recorded);
  }
  EXPECT_EQ(outer.get_err(), -5);
}

TEST_F(ErrorScope, NestedScopesUnwindToTheOutermostWords) {
  {
    ZvError a(ZvError::zvBehaviorVerbose);
    zverr = -1;
    {
      ZvError b(ZvError::zvBehaviorFatal);
      EXPECT_EQ(zvopts, 2);
      zverr = -2;
      {
        ZvError c(ZvError::zvBehaviorClear);
        EXPECT_EQ(zvopts, 0);
        zverr = -3;
      }
      EXPECT_EQ(zvopts, 2);
      EXPECT_EQ(zverr, -2);
    }
    EXPECT_EQ(zvopts, 1);
    EXPECT_EQ(zverr, -1);
  }
  EXPECT_EQ(zvopts, 0);
  EXPECT_EQ(zverr, -5);
}

// Ended out of order, the later scope's saved words win: A then B, A ended
// first, leaves the option word at A's value and the error word at its
// value when B began.
TEST_F(ErrorScope, InterleavedScopesRestoreInTheOrderTheyEnd) {
  auto a = std::make_unique<ZvError>(ZvError::zvBehaviorVerbose);
  zverr = -11;
  auto b = std::make_unique<ZvError>(ZvError::zvBehaviorFatal);
  zverr = -12;
  a.reset();
  EXPECT_EQ(zvopts, 0);
  EXPECT_EQ(zverr, -5);
  b.reset();
  EXPECT_EQ(zvopts, 1);
  EXPECT_EQ(zverr, -11);
}

TEST_F(ErrorScope, ArrayElementsAreDefaultScopes) {
  {
    ZvError scopes[3];
    EXPECT_EQ(zvopts, 3);
    zvopts = 2;
    zverr = -30;
    EXPECT_EQ(scopes[1].get_err(), -30);
  }
  EXPECT_EQ(zvopts, 0);
  EXPECT_EQ(zverr, -5);
}

}  // namespace
