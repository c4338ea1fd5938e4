// tessak-label: threaded

// Graph and diagram documents through the test host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/notes_testhost_fixture.hpp"

namespace tessak {
namespace {

using tessak::testing::hash_of;
using tessak::testing::Json;
using tessak::testing::NotesHost;
using tessak::testing::Recorded;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Field;
namespace fs = std::filesystem;

using DocumentCommands = NotesHost;

// Ids come from the trimmed name, lowercased, with each run of other characters turned into one
// hyphen and none at either end; a clash within one kind appends -1, -2 and so on.
TEST_F(DocumentCommands, CreateWithSlugIdsAndStarterContent) {
  EXPECT_EQ(ok("notes_graph_create", with_root({{"name", "Incident map"}})), "incident-map");
  // " Incident map " trims to the same slug, so it takes -1; "incident  MAP!" then loses its
  // doubled space and trailing "!" and takes -2.
  EXPECT_EQ(ok("notes_graph_create", with_root({{"name", " Incident map "}})), "incident-map-1");
  EXPECT_EQ(ok("notes_graph_create", with_root({{"name", "incident  MAP!"}})), "incident-map-2");
  // Non-ASCII letters count as separators: the leading Ü vanishes, while ï and ß each become a
  // hyphen, giving n-code-stra-e.
  EXPECT_EQ(ok("notes_graph_create", with_root({{"name", "Ünïcode Straße"}})), "n-code-stra-e");
  // Diagrams keep ids apart from graphs, so the same name gets the bare slug again.
  EXPECT_EQ(ok("notes_diagram_create", with_root({{"name", "Incident map"}})), "incident-map");

  // Starter content is pretty-printed with two-space indents and sorted keys; only graphs carry
  // the showAutoLinks setting.
  const std::string starter = ok("notes_graph_read", with_root({{"id", "incident-map"}}));
  EXPECT_EQ(starter,
            "{\n  \"edges\": [],\n  \"name\": \"Incident map\",\n  \"nodes\": [],\n  \"settings\": {\n"
            "    \"showAutoLinks\": true\n  },\n  \"version\": 1\n}");
  // Read trims the id, so surrounding spaces still reach incident-map.json.
  EXPECT_EQ(ok("notes_diagram_read", with_root({{"id", " incident-map "}})),
            "{\n  \"edges\": [],\n  \"name\": \"Incident map\",\n  \"nodes\": [],\n  \"version\": 1\n}");

  // Names that leave no slug fall back to "graph-" plus 32 characters, 38 in all, for diagrams
  // too; the stored name is the trimmed one, or "Untitled Graph" when nothing is left.
  const std::string blank = ok("notes_graph_create", with_root({{"name", "  "}}));
  const std::string starred = ok("notes_diagram_create", with_root({{"name", " ** * "}}));
  for (const auto& id : {blank, starred}) {
    EXPECT_TRUE(id.starts_with("graph-") && id.size() == 6 + 32) << id;
  }
  EXPECT_NE(read(notes_folder / ".tessak" / "graphs" / (blank + ".json")).find("\"name\": \"Untitled Graph\""),
            std::string::npos);
  EXPECT_NE(read(notes_folder / ".tessak" / "diagrams" / (starred + ".json")).find("\"name\": \"** *\""), std::string::npos);

  const auto recorded_now = recorded();
  // Seven creates give seven records, each with kind, path under the notes folder and the hash of
  // the content written.
  ASSERT_EQ(recorded_now.size(), 7u);
  EXPECT_THAT(recorded_now, Contains(Recorded{"graph.upsert", ".tessak/graphs/incident-map.json", hash_of(starter)}));
  EXPECT_THAT(recorded_now, Contains(AllOf(Field(&Recorded::kind, "diagram.upsert"),
                                           Field(&Recorded::path, ".tessak/diagrams/incident-map.json"))));
}

// Write stores the content as given, not reformatted; delete removes the file and succeeds again
// once it is gone.
TEST_F(DocumentCommands, WriteRecordsDeleteDoesNot) {
  EXPECT_EQ(ok("notes_diagram_write", with_root({{"id", "flow"}, {"content", R"({"name":"Flow"})"}})), nullptr);
  EXPECT_EQ(ok("notes_diagram_read", with_root({{"id", "flow"}})), R"({"name":"Flow"})");
  EXPECT_EQ(recorded(),
            (std::vector<Recorded>{{"diagram.upsert", ".tessak/diagrams/flow.json", hash_of(R"({"name":"Flow"})")}}));
  EXPECT_EQ(ok("notes_diagram_delete", with_root({{"id", "flow"}})), nullptr);
  EXPECT_FALSE(fs::exists(notes_folder / ".tessak" / "diagrams" / "flow.json"));
  EXPECT_EQ(ok("notes_diagram_delete", with_root({{"id", "flow"}})), nullptr);
  // recorded() here gives only what came since its last call, so the empty list shows neither
  // delete recorded anything.
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
  EXPECT_EQ(error("notes_graph_read", with_root({{"id", "none"}})), "io error: No such file or directory (os error 2)");

  // Read, write and delete each reject ids that are blank once trimmed or hold a path separator or
  // "..", even inside x..y.
  for (const std::string id : {"", "  ", "../x", "a/b", "a\\b", "..", "x..y"}) {
    EXPECT_EQ(error("notes_graph_read", with_root({{"id", id}})), "invalid id") << id;
    EXPECT_EQ(error("notes_graph_write", with_root({{"id", id}, {"content", "{}"}})), "invalid id") << id;
    EXPECT_EQ(error("notes_graph_delete", with_root({{"id", id}})), "invalid id") << id;
  }
  // The rejected "../x" write left no file outside the graphs folder.
  EXPECT_FALSE(fs::exists(notes_folder / ".tessak" / "x.json"));
}

// Only files ending in lowercase .json count; a file that isn't an object with a non-blank name is
// listed under its id, and all sort by name ignoring case.
TEST_F(DocumentCommands, ListSortsByNameAndSurvivesDamagedFiles) {
  const auto graphs = notes_folder / ".tessak" / "graphs";
  write(graphs / "one.json", R"({"name":"b"})");
  write(graphs / "two.json", R"({"name":"A"})");
  write(graphs / "three.json", R"({"name":"c","version":1})");
  write(graphs / "broken.json", "{not json");
  write(graphs / "blank.json", R"({"name":"  "})");
  write(graphs / "array.json", R"(["name"])");
  write(graphs / "upper.JSON", R"({"name":"upper"})");
  fs::create_directories(graphs / "folder.json.d");
  const Json list = ok("notes_graphs_list", {{"root", V}});
  std::vector<std::string> entries;
  for (const auto& doc : list) entries.push_back(doc["id"].get<std::string>() + "=" + doc["name"].get<std::string>());
  EXPECT_EQ(entries, (std::vector<std::string>{"two=A", "array=array", "one=b", "blank=blank", "broken=broken",
                                               "three=c"}));
  // modified is a UTC time with an explicit +00:00 offset.
  EXPECT_TRUE(list[0]["modified"].get<std::string>().ends_with("+00:00"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : list[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "modified"}));
  // Listing an empty kind answers an empty array and creates its folder.
  EXPECT_EQ(ok("notes_diagrams_list", {{"root", V}}), Json::array());
  EXPECT_TRUE(fs::is_directory(notes_folder / ".tessak" / "diagrams"));
}

// Documents larger together than a listing reads in all: the listing reads no more than its
// total, names those it read and lists the others under their ids, as it lists an unreadable one.
TEST_F(DocumentCommands, ListReadsNoMoreThanItsTotal) {
  const auto graphs = notes_folder / ".tessak" / "graphs";
  write(graphs / "small.json", R"({"name":"Small"})");
  // Each of these alone fits what a listing reads, two of them do not.
  const std::string padding(40u << 20, ' ');
  // 40u << 20 is 41,943,040 spaces, so each large file is just over 40 MiB.
  for (const char* id : {"big-a", "big-b"}) write(graphs / (std::string(id) + ".json"), R"({"name":"Big"})" + padding);
  const Json list = ok("notes_graphs_list", {{"root", V}});
  // The unread large document is still listed, so all three appear.
  ASSERT_EQ(list.size(), 3u);
  std::map<std::string, std::string> names;
  for (const auto& doc : list) names[doc["id"]] = doc["name"];
  EXPECT_EQ(names["small"], "Small");
  // One of the two large documents is read, whichever the listing meets first; the other is past
  // the total.
  EXPECT_EQ((names["big-a"] == "Big") + (names["big-b"] == "Big"), 1) << names["big-a"] << " " << names["big-b"];
}

}  // namespace
}  // namespace tessak
