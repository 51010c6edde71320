// URL helpers behind redirects: where a Location leads, and whether it is the same origin.
#include "loomi/net/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace loomi::net {
namespace {

struct ResolveCase {
  std::string location;
  std::string expected;
};

class ResolveUrlTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUrlTest, ResolvesAgainstTheCurrentUrl) {
  const auto resolved = resolve_url("http://127.0.0.1:8080/a/b/start?x=1", GetParam().location);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  EXPECT_EQ(*resolved, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, ResolveUrlTest,
    ::testing::Values(ResolveCase{"/final", "http://127.0.0.1:8080/final"},
                      ResolveCase{"final?y=2", "http://127.0.0.1:8080/a/b/final?y=2"},
                      ResolveCase{"../up", "http://127.0.0.1:8080/a/up"},
                      ResolveCase{"http://127.0.0.1:9090/z", "http://127.0.0.1:9090/z"},
                      ResolveCase{"//localhost:9090/z", "http://localhost:9090/z"}));

struct OriginCase {
  std::string a;
  std::string b;
  bool same;
};

class OriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginTest, ComparesSchemeHostAndPort) {
  const auto a = origin_of(GetParam().a);
  const auto b = origin_of(GetParam().b);
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(*a == *b, GetParam().same) << GetParam().a << " vs " << GetParam().b;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, OriginTest,
    ::testing::Values(OriginCase{"http://127.0.0.1:80/a", "http://127.0.0.1/b?q", true},
                      OriginCase{"http://LOCALHOST/a", "http://localhost:80/", true},
                      OriginCase{"https://localhost/", "https://localhost:443/x", true},
                      OriginCase{"http://127.0.0.1:8080/", "http://127.0.0.1:8081/", false},
                      OriginCase{"http://localhost/", "https://localhost/", false},
                      OriginCase{"http://localhost/", "http://127.0.0.1/", false}));

TEST(UrlTest, RejectsWhatIsNotAUrl) {
  EXPECT_FALSE(origin_of("no scheme here").has_value());
  EXPECT_FALSE(resolve_url("not a url", "/x").has_value());
}

struct LoopbackCase {
  std::string url;
  bool loopback;
};

class LoopbackHostTest : public ::testing::TestWithParam<LoopbackCase> {};

// Through origin_of, as callers see hosts: lower-cased, IPv6 in brackets.
TEST_P(LoopbackHostTest, OnlyThisMachinesLoopbackCounts) {
  const auto origin = origin_of(GetParam().url);
  ASSERT_TRUE(origin.has_value()) << origin.error().message;
  EXPECT_EQ(is_loopback_host(origin->host), GetParam().loopback) << origin->host;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LoopbackHostTest,
    ::testing::Values(LoopbackCase{"http://127.0.0.1:47820/production", true},
                      LoopbackCase{"http://127.255.3.9/", true},
                      LoopbackCase{"http://localhost:8080/", true},
                      LoopbackCase{"http://LocalHost/", true},
                      LoopbackCase{"http://[::1]:47820/", true},
                      LoopbackCase{"http://[0:0:0:0:0:0:0:1]/", true},
                      LoopbackCase{"http://128.0.0.1/", false},
                      LoopbackCase{"http://126.255.255.255/", false},
                      LoopbackCase{"http://0.0.0.0/", false},
                      LoopbackCase{"http://10.0.0.1/", false},
                      LoopbackCase{"http://[::2]/", false},
                      LoopbackCase{"http://[::ffff:10.0.0.1]/", false},
                      LoopbackCase{"http://relay.example/", false},
                      LoopbackCase{"http://localhost.relay.example/", false},
                      LoopbackCase{"http://127.0.0.1.relay.example/", false}));

TEST(UrlTest, ABareHostTextIsJudgedToo) {
  EXPECT_TRUE(is_loopback_host("::1"));
  EXPECT_TRUE(is_loopback_host("127.0.0.1"));
  EXPECT_FALSE(is_loopback_host(""));
  EXPECT_FALSE(is_loopback_host("[]"));
  EXPECT_FALSE(is_loopback_host("127.0.0.1:80"));
}

}  // namespace
}  // namespace loomi::net
