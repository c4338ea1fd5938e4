// tessak-label: threaded

// `check_for_update` as the page calls it, through the test host, against a release listing on
// 127.0.0.1: an answer whose check could not be made says why, and only such an answer does.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;

class UpdateTesthost : public ::testing::Test {
 protected:
  void SetUp() override {
    listing_.http.Get(R"(/repos/.*/releases)", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.status = status_;
      response.set_content(body_, "application/json");
    });
    ASSERT_TRUE(listing_.start());
  }
  void TearDown() override { listing_.stop(); }

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }

  nlohmann::ordered_json check(const std::string& listing_url) {
    auto env = tessak::testing::isolated_environment(dir_);
    env.push_back("TESSAK_RELEASE_API_URL=" + listing_url);
    TesthostProcess host(env);
    const auto reply = host.call("check_for_update");
    EXPECT_TRUE(reply.ok) << reply.raw;
    EXPECT_EQ(host.finish(), 0);
    return reply.value;
  }

  TempDir dir_;
  tessak::testing::LoopbackServer listing_;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "[]";
};

TEST_F(UpdateTesthost, AnsweredListingsCarryNoReason) {
  answer(200, R"([{"tag_name":"v1.0.1","html_url":"https://example.org/r/1"}])");
  EXPECT_EQ(check(listing_.url()).dump(),
            R"({"currentVersion":"1.0.0","latestVersion":"v1.0.1","updateAvailable":true,"url":"https://example.org/r/1"})");
  // Nothing published is an answer too: there is no newer version.
  answer(200, "[]");
  const auto none = check(listing_.url());
  EXPECT_EQ(none["updateAvailable"], false);
  EXPECT_FALSE(none.contains("checkError")) << none.dump();
}

TEST_F(UpdateTesthost, ChecksThatCouldNotBeMadeSayWhy) {
  const auto releases_page = [&] {
    answer(200, "[]");
    return check(listing_.url())["url"];
  }();
  const struct {
    int status;
    std::string body;
    std::string reason;
  } cases[] = {
      {200, "<html><body>Service unavailable</body></html>", "the update service's answer is not a list of releases"},
      {200, R"({"message":"API rate limit exceeded"})", "the update service's answer is not a list of releases"},
      {403, R"({"message":"API rate limit exceeded"})", "the update service answered with status 403"},
      {502, "", "the update service answered with status 502"},
  };
  for (const auto& [status, body, reason] : cases) {
    answer(status, body);
    const auto info = check(listing_.url());
    // The record itself is the one of "no update", as before; the reason is one field more.
    EXPECT_EQ(info.dump(), nlohmann::ordered_json({{"currentVersion", "1.0.0"},
                                                   {"latestVersion", nullptr},
                                                   {"updateAvailable", false},
                                                   {"url", releases_page},
                                                   {"checkError", reason}})
                               .dump())
        << body;
  }
}

TEST_F(UpdateTesthost, AnUnreachableServiceIsNamedAsSuch) {
  // A port that was just free and is closed again: nothing answers there.
  const std::string gone = listing_.url();
  listing_.stop();
  const auto info = check(gone);
  EXPECT_EQ(info["latestVersion"], nullptr);
  EXPECT_EQ(info["updateAvailable"], false);
  ASSERT_TRUE(info.contains("checkError")) << info.dump();
  EXPECT_TRUE(info["checkError"].get<std::string>().starts_with("the update service could not be reached: "))
      << info.dump();
}

}  // namespace
}  // namespace tessak
