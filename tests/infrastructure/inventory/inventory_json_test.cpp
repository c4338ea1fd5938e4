#include "common/json/list_column.hpp"
#include "infrastructure/inventory/cluster.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

// A server object written without its closing brace, so `server_with` can append more keys; every
// key after the opening one must therefore begin with a comma.
constexpr std::string_view kServer =
    R"({"id":"s1","name":"web","environment":"production","host":"10.0.0.1","port":22,"username":"root",)"
    R"("authType":"ssh_key","tags":["a"],"links":[{"label":"Docs","url":"https://x"}],"linkedSecretIds":[],)"
    R"("createdAt":"2026-01-01T00:00:00+00:00")";

template <class T>
json::ReadResult<T> read_text(std::string_view text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << text;
  return json::read<T>(*parsed);
}

// Appends `extra` inside the object before closing it. A key that `kServer` already holds is
// therefore a repeat, which the reader reports as a duplicate field before it checks the value's
// type.
std::string server_with(std::string_view extra) { return std::string(kServer) + std::string(extra) + "}"; }

// A null `keyPath` reads as absent, and the unknown key is skipped. The written text then leaves
// out `keyPath` altogether instead of writing null, while required lists such as `linkedSecretIds`
// are written even when empty.
TEST(ServerJson, ReadsObjectsAndWritesOnlyPresentOptionalKeys) {
  const auto server = read_text<Server>(server_with(R"(,"keyPath":null,"unknown":{"x":1})"));
  ASSERT_TRUE(server) << server.error().message;
  EXPECT_FALSE(server->key_path);
  EXPECT_EQ(server->links, (std::vector<InfraLink>{{"Docs", "https://x"}}));
  EXPECT_EQ(json::write(*server).dump(),
            R"({"id":"s1","name":"web","environment":"production","host":"10.0.0.1","port":22,"username":"root",)"
            R"("authType":"ssh_key","tags":["a"],"links":[{"label":"Docs","url":"https://x"}],"linkedSecretIds":[],)"
            R"("createdAt":"2026-01-01T00:00:00+00:00"})");
}

// The first and last cases repeat keys that `kServer` already has, so the duplicate is reported
// and the bad value is never looked at. The bare objects between them show the u16 checks for
// `port`: a float, a string and 65536 (one past the u16 maximum) are each refused, and so is a
// missing port.
TEST(ServerJson, ArgumentErrors) {
  const std::pair<std::string, std::string> cases[] = {
      {server_with(R"(,"port":22.5)"), "duplicate field `port`"},
      {R"({"id":"s1","name":"n","environment":"e","host":"h","port":22.5})",
       "invalid type: floating point `22.5`, expected u16"},
      {R"({"id":"s1","name":"n","environment":"e","host":"h","port":"22"})",
       "invalid type: string \"22\", expected u16"},
      {R"({"id":"s1","name":"n","environment":"e","host":"h","port":65536})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"id":"s1","name":"n","environment":"e","host":"h"})", "missing field `port`"},
      {server_with(R"(,"links":[["only label"]])"), "duplicate field `links`"},
  };
  for (const auto& [text, message] : cases) {
    const auto server = read_text<Server>(text);
    ASSERT_FALSE(server) << text;
    EXPECT_EQ(server.error().message, message) << text;
  }
  // A link reads from a two-element array as label then url, or from an object in any key order
  // with extra keys skipped. A one-element array fails, and so does an object without `url`.
  auto links = read_text<std::vector<InfraLink>>(R"([["Docs","https://x"],{"url":"u","label":"l","x":1}])");
  ASSERT_TRUE(links);
  EXPECT_EQ(*links, (std::vector<InfraLink>{{"Docs", "https://x"}, {"l", "u"}}));
  EXPECT_FALSE(read_text<std::vector<InfraLink>>(R"([["only label"]])"));
  EXPECT_FALSE(read_text<std::vector<InfraLink>>(R"([{"label":"l"}])"));
  // A null `tags` is refused, while a null `keyPath` reads as absent.
  EXPECT_FALSE(read_text<Server>(server_with(R"(,"tags":null)")));
}

// Positional form: the fifth element is the port, the eighth the key path, the fifteenth the group
// id and the last `createdAt`. A two-element array is too short to read.
TEST(ServerJson, ReadsTheArrayFormWithAllFields) {
  const auto server = read_text<Server>(
      R"(["s1","web","staging","h",2222,"u","password","~/.ssh/id",null,"d",null,[],[["L","U"]],["sec"],"g-dev",null,"t"])");
  ASSERT_TRUE(server) << server.error().message;
  EXPECT_EQ(server->port, 2222);
  EXPECT_EQ(server->key_path, "~/.ssh/id");
  EXPECT_FALSE(server->credential_secret_id);
  EXPECT_EQ(server->group_id, "g-dev");
  EXPECT_EQ(server->created_at, "t");
  EXPECT_FALSE(read_text<Server>(R"(["s1","web"])"));
}

// `autoDiscovered` must be a JSON boolean; the integer 1 is refused. The writer puts it after
// `distribution` even though it came last in the input.
TEST(ClusterJson, BooleanOnlyForAutoDiscovered) {
  constexpr std::string_view base =
      R"({"id":"c","name":"n","context":"ctx","namespace":"default","kubeconfigPath":"/k","distribution":"k3s",)"
      R"("tags":[],"links":[],"createdAt":"t","autoDiscovered":)";
  const auto ok = read_text<Cluster>(std::string(base) + "false}");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(json::write(*ok).dump(),
            R"({"id":"c","name":"n","context":"ctx","namespace":"default","kubeconfigPath":"/k",)"
            R"("distribution":"k3s","autoDiscovered":false,"tags":[],"links":[],"createdAt":"t"})");
  const auto bad = read_text<Cluster>(std::string(base) + "1}");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "invalid type: integer `1`, expected a boolean");
}

// Column reading is all or nothing, but it never fails: a non-array, one bad element, trailing
// text, empty text or non-JSON each give an empty list. Whitespace around a good array is
// accepted.
TEST(InventoryColumns, ListsReadLenientlyAndWriteCompactly) {
  EXPECT_EQ(json::read_list_column<InfraLink>(R"([{"label":"a","url":"b"},["c","d"]])"),
            (std::vector<InfraLink>{{"a", "b"}, {"c", "d"}}));
  for (const char* bad : {R"({"label":"a","url":"b"})", R"([{"label":"a","url":"b"},{"label":"c"}])",
                          R"([{"label":"a","url":"b"}] x)", "", "not json"}) {
    EXPECT_TRUE(json::read_list_column<InfraLink>(bad).empty()) << bad;
  }
  EXPECT_EQ(json::read_list_column<std::string>(" [\"a\",\"b\"]\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(json::read_list_column<std::string>("[\"a\",1]").empty());
  EXPECT_TRUE(json::read_list_column<std::string>("tags").empty());
  EXPECT_EQ(json::list_column_text(std::vector<InfraLink>{{"a", "b"}}), R"([{"label":"a","url":"b"}])");
  EXPECT_EQ(json::list_column_text(std::vector<std::string>{}), "[]");
}

}  // namespace
}  // namespace tessak
