// tessak-label: threaded

// The notes folder commands through the test host: answers, what each records in the notebook
// change log, and refusals of crafted paths that must leave everything outside the notes folder as
// it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/notes_testhost_fixture.hpp"

namespace tessak {
namespace {

using tessak::testing::hash_of;
using tessak::testing::Json;
using tessak::testing::NotesHost;
using tessak::testing::Recorded;
using tessak::testing::recorded_as;
namespace fs = std::filesystem;

using NotesCommands = NotesHost;

TEST_F(NotesCommands, RootAndTree) {
  // Answers are compared with the canonical home, so a temporary folder reached through a link
  // still matches the paths the host gives back.
  const auto home = fs::canonical(dir_ / "home");
  // A null custom root, a missing one (next line) and a blank one (the line after) all fall back
  // to the same default folder under the home.
  EXPECT_EQ(ok("notes_root", {{"custom", nullptr}}), (home / "Tessak Notes").string());
  EXPECT_EQ(ok("notes_root"), (home / "Tessak Notes").string());
  EXPECT_EQ(ok("notes_root", {{"custom", "  "}}), (home / "Tessak Notes").string());
  // A leading "~/" is expanded against the home, and the folder named is created on the spot, as
  // the next line checks.
  EXPECT_EQ(ok("notes_root", {{"custom", "~/x"}}), (home / "x").string());
  EXPECT_TRUE(fs::is_directory(home / "x"));
  // A blank root lists nothing instead of failing, while a missing `root` key is an argument error
  // with the exact text below.
  EXPECT_EQ(ok("notes_tree", {{"root", " "}}), Json::array());
  EXPECT_EQ(error("notes_tree"), "invalid args `root` for command `notes_tree`: command notes_tree missing required key root");

  // The layout tests the filters: the hidden `.tessak` folder, the non-Markdown image, the hidden
  // `.hidden.md` and the link to a folder must all be left out of the tree.
  fs::create_directories(notes_folder / "b" / "inner");
  fs::create_directories(notes_folder / "A");
  fs::create_directories(notes_folder / ".tessak" / "graphs");
  write(notes_folder / "c.md", "c");
  write(notes_folder / "B.md", "B");
  write(notes_folder / "image.png", "png");
  write(notes_folder / "b" / "z.MARKDOWN", "z");
  write(notes_folder / "b" / ".hidden.md", "h");
  fs::create_symlink(outside, notes_folder / "link-dir");
  fs::create_symlink(outside / "x.md", notes_folder / "link.md");

  // The tree is sorted with folders first ("A", "b") and then files ("B.md", "c.md", "link.md"),
  // so indexes 0, 1 and 2 below name "A", "b" and "B.md".
  const Json tree = ok("notes_tree", {{"root", V}});
  std::vector<std::string> names;
  for (const auto& entry : tree) names.push_back(entry["name"]);
  // A link to a folder is not entered; a link with a Markdown name is listed as a note.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "B.md", "c.md", "link.md"}));
  // The whole entry is compared as text, which pins the key order (name, path, isDir, children,
  // modified) and shows that a folder has a null modified time and an empty children array.
  EXPECT_EQ(tree[0].dump(), R"({"name":"A","path":")" + V + R"(/A","isDir":true,"children":[],"modified":null})");
  // Of the two children of "b", "inner" comes before "z.MARKDOWN": the uppercase extension still
  // counts as Markdown, and ".hidden.md" is dropped.
  EXPECT_EQ(tree[1]["children"].size(), 2u);
  EXPECT_EQ(tree[1]["children"][0]["name"], "inner");
  EXPECT_EQ(tree[1]["children"][1]["path"], V + "/b/z.MARKDOWN");
  // A file's modified time is written with a zero offset, "+00:00", and it has an empty children
  // array, not a missing one.
  const std::string modified = tree[2]["modified"];
  EXPECT_TRUE(modified.ends_with("+00:00")) << modified;
  EXPECT_EQ(tree[2]["children"], Json::array());
  EXPECT_EQ(tree[2]["isDir"], false);
}

TEST_F(NotesCommands, NotesAndFoldersAreCreatedUnderFreeNames) {
  // A blank name and an empty name both mean "Untitled". The second one meets the first file and
  // so takes the next free number, "Untitled 1".
  EXPECT_EQ(ok("notes_create", with_root({{"parent", V}, {"name", " "}})), V + "/Untitled.md");
  EXPECT_EQ(ok("notes_create", with_root({{"parent", V}, {"name", ""}})), V + "/Untitled 1.md");
  // A name that already ends in ".markdown" keeps it, and no ".md" is added. Non-ASCII names are
  // kept as they are.
  EXPECT_EQ(ok("notes_create", with_root({{"parent", V}, {"name", "Plan.markdown"}})), V + "/Plan.markdown");
  EXPECT_EQ(ok("notes_create", with_root({{"parent", V}, {"name", "Ünïcode 笔记"}})), V + "/Ünïcode 笔记.md");
  EXPECT_EQ(read(notes_folder / "Untitled.md"), "");
  // Each new note is recorded as an upsert of empty content, with its path relative to the notes
  // folder.
  EXPECT_THAT(recorded(), recorded_as({{"note.upsert", "Untitled.md", hash_of("")},
                                      {"note.upsert", "Untitled 1.md", hash_of("")},
                                      {"note.upsert", "Plan.markdown", hash_of("")},
                                      {"note.upsert", "Ünïcode 笔记.md", hash_of("")}}));

  // Folders follow the same free-name rule: an empty name becomes "New Folder", and asking for
  // "New Folder" again yields "New Folder 1".
  EXPECT_EQ(ok("notes_create_folder", with_root({{"parent", V}, {"name", ""}})), V + "/New Folder");
  EXPECT_EQ(ok("notes_create_folder", with_root({{"parent", V}, {"name", "New Folder"}})), V + "/New Folder 1");
  EXPECT_EQ(ok("notes_create_folder", with_root({{"parent", V + "/New Folder"}, {"name", "deep"}})),
            V + "/New Folder/deep");
  EXPECT_TRUE(fs::is_directory(notes_folder / "New Folder 1"));
  // Creating a folder records nothing. Only notes and attachments reach the change log.
  EXPECT_EQ(recorded(), std::vector<Recorded>{});

  // A name may lead into a sub-folder but never out of the notes folder, nor onto the root itself.
  EXPECT_EQ(ok("notes_create", with_root({{"parent", V}, {"name", "New Folder/inner"}})), V + "/New Folder/inner.md");
  // Clears the upsert of "New Folder/inner.md" so that the check after the loop sees only what the
  // refused calls recorded.
  recorded();
  // The third name is "../" plus the notes folder's own name. It climbs out and lands back on the
  // root, so it must be refused like the others.
  for (const std::string& name : std::vector<std::string>{"../escape", "/etc/escape", "../" + notes_folder.filename().string()}) {
    EXPECT_EQ(error("notes_create", with_root({{"parent", V}, {"name", name}})), "path is outside the notes vault")
        << name;
    EXPECT_EQ(error("notes_create_folder", with_root({{"parent", V}, {"name", name}})),
              "path is outside the notes vault")
        << name;
  }
  // The refused names must leave the folder outside empty.
  EXPECT_EQ(fs::directory_iterator(outside), fs::directory_iterator());
  // A free-name step that ran on "../<notes folder>" would have made "<notes folder> 1" beside it.
  // This shows that none did.
  EXPECT_FALSE(fs::exists(notes_folder.parent_path() / (notes_folder.filename().string() + " 1")));
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

TEST_F(NotesCommands, ReadAndWriteNotes) {
  // A write answers null on success.
  EXPECT_EQ(ok("notes_write", with_root({{"path", V + "/a.md"}, {"content", "hello ✓"}})), nullptr);
  EXPECT_EQ(ok("notes_read", with_root({{"path", V + "/a.md"}})), "hello ✓");
  // The write is recorded as a note whatever the extension.
  EXPECT_EQ(ok("notes_write", with_root({{"path", V + "/data.txt"}, {"content", "x"}})), nullptr);
  EXPECT_THAT(recorded(), recorded_as({{"note.upsert", "a.md", hash_of("hello ✓")},
                                      {"note.upsert", "data.txt", hash_of("x")}}));

  // Raw bytes that are not valid UTF-8 are written straight to disk, so that the read fails with
  // the decoder's error.
  write(notes_folder / "latin1.md", "caf\xe9");
  EXPECT_EQ(error("notes_read", with_root({{"path", V + "/latin1.md"}})), "io error: stream did not contain valid UTF-8");
  EXPECT_EQ(error("notes_read", with_root({{"path", V + "/none.md"}})),
            "io error: No such file or directory (os error 2)");
  // A write does not create missing parent folders. It fails with the operating system's "not
  // found" text.
  EXPECT_EQ(error("notes_write", with_root({{"path", V + "/no/such/folder.md"}, {"content", ""}})),
            "io error: No such file or directory (os error 2)");
  // Writing onto the notes folder itself fails with "Is a directory" and is not taken as a refusal
  // of the root.
  EXPECT_EQ(error("notes_write", with_root({{"path", V}, {"content", ""}})), "io error: Is a directory (os error 21)");
  // home, data, tmp, notes folder, outside: no temporary file beside the notes folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(notes_folder.parent_path()), fs::directory_iterator()), 5);
  // Nothing half-written is left beside the note.
  std::vector<std::string> left;
  // Of the notes folder's own entries, only the two written notes and the Latin-1 file may remain
  // after the failed writes.
  for (const auto& entry : fs::directory_iterator(notes_folder)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.md", "data.txt", "latin1.md"}));
  // The failed reads and writes record nothing.
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

// A save looks its path up once, and records where that look led: a folder replaced by a link
// between two saves (by hand, or by another installation's sync tool) is seen at the next save.
TEST_F(NotesCommands, EachSaveIsRecordedWhereItsPathLeadsAtThatSave) {
  // The first save goes through a real folder, so it is recorded under "ops/a.md".
  fs::create_directories(notes_folder / "ops");
  ok("notes_write", with_root({{"path", V + "/ops/a.md"}, {"content", "1"}}));
  EXPECT_THAT(recorded(), recorded_as({{"note.upsert", "ops/a.md", hash_of("1")}}));

  // "ops" is made a link to the renamed folder, so the next save through "ops/a.md" lands in
  // "archive" and is recorded under the path it resolved to.
  fs::rename(notes_folder / "ops", notes_folder / "archive");
  fs::create_directory_symlink(notes_folder / "archive", notes_folder / "ops");
  ok("notes_write", with_root({{"path", V + "/ops/a.md"}, {"content", "2"}}));
  EXPECT_THAT(recorded(), recorded_as({{"note.upsert", "archive/a.md", hash_of("2")}}));
  EXPECT_EQ(read(notes_folder / "archive" / "a.md"), "2");

  // The link is pointed outside the notes folder instead. The same path is now refused, outside
  // stays empty, and no change is recorded.
  fs::remove(notes_folder / "ops");
  fs::create_directory_symlink(outside, notes_folder / "ops");
  EXPECT_EQ(error("notes_write", with_root({{"path", V + "/ops/a.md"}, {"content", "3"}})),
            "path is outside the notes vault");
  EXPECT_EQ(fs::directory_iterator(outside), fs::directory_iterator());
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

TEST_F(NotesCommands, RenameRecordsBothSides) {
  write(notes_folder / "Note.md", "n");
  write(notes_folder / "image.png", "png");
  fs::create_directories(notes_folder / "folder");
  // The new name is trimmed and given ".md". Renaming "Renamed.md" to "Renamed" then counts the
  // file's own name as taken, which yields "Renamed 1.md".
  EXPECT_EQ(ok("notes_rename", with_root({{"path", V + "/Note.md"}, {"newName", " Renamed "}})), V + "/Renamed.md");
  EXPECT_EQ(ok("notes_rename", with_root({{"path", V + "/Renamed.md"}, {"newName", "Renamed"}})), V + "/Renamed 1.md");
  // Renaming a ".png" replaces its extension with ".md", so an attachment becomes a note. It is
  // recorded as attachment.delete of the old path plus note.upsert of the new one, with the same
  // content hash.
  EXPECT_EQ(ok("notes_rename", with_root({{"path", V + "/image.png"}, {"newName", "photo"}})), V + "/photo.md");
  // A folder keeps the name exactly as given, dot included, with no ".md" added. Being empty, it
  // records only one attachment.delete of its old path.
  EXPECT_EQ(ok("notes_rename", with_root({{"path", V + "/folder"}, {"newName", "report.final"}})),
            V + "/report.final");
  EXPECT_EQ(read(notes_folder / "Renamed 1.md"), "n");
  EXPECT_THAT(recorded(), recorded_as({{"note.delete", "Note.md", ""},
                                      {"note.upsert", "Renamed.md", hash_of("n")},
                                      {"note.delete", "Renamed.md", ""},
                                      {"note.upsert", "Renamed 1.md", hash_of("n")},
                                      {"attachment.delete", "image.png", ""},
                                      {"note.upsert", "photo.md", hash_of("png")},
                                      {"attachment.delete", "folder", ""}}));

  // Blank names, the root and names that climb out are each refused before anything moves.
  // photo.md is still in place and nothing is recorded.
  EXPECT_EQ(error("notes_rename", with_root({{"path", V + "/photo.md"}, {"newName", "  "}})), "name cannot be empty");
  EXPECT_EQ(error("notes_rename", with_root({{"path", V}, {"newName", "x"}})), "cannot rename the vault root");
  EXPECT_EQ(error("notes_rename", with_root({{"path", V + "/photo.md"}, {"newName", "../out"}})),
            "path is outside the notes vault");
  EXPECT_TRUE(fs::exists(notes_folder / "photo.md"));
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

TEST_F(NotesCommands, MoveRecordsBothSidesEvenWhenNothingMoves) {
  write(notes_folder / "a.md", "a");
  write(notes_folder / "dest" / "a.md", "taken");
  write(notes_folder / "doc.pdf", "pdf");
  // The destination already holds "a.md", so the moved note takes the free name "a 1.md" and the
  // existing file keeps its content.
  EXPECT_EQ(ok("notes_move", with_root({{"path", V + "/a.md"}, {"destDir", V + "/dest"}})), V + "/dest/a 1.md");
  // Moving a note into the folder it is already in answers the same path, yet still records a
  // delete and an upsert of that path.
  EXPECT_EQ(ok("notes_move", with_root({{"path", V + "/dest/a 1.md"}, {"destDir", V + "/dest"}})), V + "/dest/a 1.md");
  // A PDF is moved as an attachment: attachment.delete at the old path and attachment.upsert at
  // the new one.
  EXPECT_EQ(ok("notes_move", with_root({{"path", V + "/doc.pdf"}, {"destDir", V + "/dest"}})), V + "/dest/doc.pdf");
  EXPECT_EQ(read(notes_folder / "dest" / "a 1.md"), "a");
  EXPECT_EQ(read(notes_folder / "dest" / "a.md"), "taken");
  EXPECT_THAT(recorded(), recorded_as({{"note.delete", "a.md", ""},
                                      {"note.upsert", "dest/a 1.md", hash_of("a")},
                                      {"note.delete", "dest/a 1.md", ""},
                                      {"note.upsert", "dest/a 1.md", hash_of("a")},
                                      {"attachment.delete", "doc.pdf", ""},
                                      {"attachment.upsert", "dest/doc.pdf", hash_of("pdf")}}));

  fs::create_directories(notes_folder / "dest" / "sub");
  // A folder moved into its own sub-folder, into itself, or the root moved anywhere, all answer
  // the same refusal.
  EXPECT_EQ(error("notes_move", with_root({{"path", V + "/dest"}, {"destDir", V + "/dest/sub"}})),
            "can't move a folder into itself");
  EXPECT_EQ(error("notes_move", with_root({{"path", V + "/dest"}, {"destDir", V + "/dest"}})),
            "can't move a folder into itself");
  EXPECT_EQ(error("notes_move", with_root({{"path", V}, {"destDir", V + "/dest"}})), "can't move a folder into itself");
  // The destination must be a folder. A file there is refused even when it lies inside the notes
  // folder.
  EXPECT_EQ(error("notes_move", with_root({{"path", V + "/dest/doc.pdf"}, {"destDir", V + "/dest/a.md"}})),
            "destination is not a folder");
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

// A folder that is renamed, moved or deleted records every note inside it with its own path,
// so that other devices learn where the notes went.
TEST_F(NotesCommands, FolderChangesRecordTheNotesInside) {
  // The hidden note and the image inside the folder test which entries get their own record.
  // Neither appears in the changes below.
  write(notes_folder / "team" / "plan.md", "plan");
  write(notes_folder / "team" / "deep" / "log.md", "log");
  write(notes_folder / "team" / "deep" / "diagram.png", "png");
  write(notes_folder / "team" / ".draft.md", "hidden");
  fs::create_directories(notes_folder / "archive");

  EXPECT_EQ(ok("notes_rename", with_root({{"path", V + "/team"}, {"newName", "crew"}})), V + "/crew");
  // The folder itself is recorded as attachment.delete of its old path, with no upsert for its new
  // path. Each visible note gets a delete at its old path and an upsert at its new one.
  EXPECT_THAT(recorded(), recorded_as({{"attachment.delete", "team", ""},
                                      {"note.delete", "team/deep/log.md", ""},
                                      {"note.delete", "team/plan.md", ""},
                                      {"note.upsert", "crew/deep/log.md", hash_of("log")},
                                      {"note.upsert", "crew/plan.md", hash_of("plan")}}));

  EXPECT_EQ(ok("notes_move", with_root({{"path", V + "/crew"}, {"destDir", V + "/archive"}})), V + "/archive/crew");
  EXPECT_THAT(recorded(), recorded_as({{"attachment.delete", "crew", ""},
                                      {"note.delete", "crew/deep/log.md", ""},
                                      {"note.delete", "crew/plan.md", ""},
                                      {"note.upsert", "archive/crew/deep/log.md", hash_of("log")},
                                      {"note.upsert", "archive/crew/plan.md", hash_of("plan")}}));

  // Deleting the folder records the folder's delete plus a note.delete for each visible note
  // inside it, and no upserts.
  EXPECT_EQ(ok("notes_delete", with_root({{"path", V + "/archive/crew"}})), nullptr);
  EXPECT_FALSE(fs::exists(notes_folder / "archive" / "crew"));
  EXPECT_THAT(recorded(), recorded_as({{"attachment.delete", "archive/crew", ""},
                                      {"note.delete", "archive/crew/deep/log.md", ""},
                                      {"note.delete", "archive/crew/plan.md", ""}}));
}

TEST_F(NotesCommands, DeleteFilesAndRefuseTheRoot) {
  write(notes_folder / "a.md", "a");
  write(notes_folder / "b.bin", "b");
  EXPECT_EQ(ok("notes_delete", with_root({{"path", V + "/a.md"}})), nullptr);
  EXPECT_EQ(ok("notes_delete", with_root({{"path", V + "/b.bin"}})), nullptr);
  // A ".bin" file is deleted as an attachment, a ".md" file as a note.
  EXPECT_THAT(recorded(), recorded_as({{"note.delete", "a.md", ""}, {"attachment.delete", "b.bin", ""}}));
  // A second delete of the same path is an I/O error, not a silent success.
  EXPECT_EQ(error("notes_delete", with_root({{"path", V + "/a.md"}})),
            "io error: No such file or directory (os error 2)");
  EXPECT_EQ(error("notes_delete", with_root({{"path", V}})), "cannot delete the vault root");
  // "/." is normalised to the root before the check, so it is refused like the bare root.
  EXPECT_EQ(error("notes_delete", with_root({{"path", V + "/."}})), "cannot delete the vault root");
  EXPECT_TRUE(fs::is_directory(notes_folder));
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

TEST_F(NotesCommands, ImportsAndImages) {
  write(outside / "x.md", "x");
  write(outside / "doc.pdf", "%PDF");
  write(outside / "My Photo (1).PNG", "img");
  write(outside / "照片.png", "cn");
  // The source PDF gets mode 0700, and the copy is checked later to carry the same bits.
  fs::permissions(outside / "doc.pdf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  fs::create_directories(notes_folder / "in");

  // A null or blank destDir both mean the notes folder's root. The second import meets "x.md" and
  // takes "x 1.md".
  EXPECT_EQ(ok("notes_import", with_root({{"srcPath", (outside / "x.md").string()}, {"destDir", nullptr}})),
            V + "/x.md");
  EXPECT_EQ(ok("notes_import", with_root({{"srcPath", (outside / "x.md").string()}, {"destDir", " "}})),
            V + "/x 1.md");
  EXPECT_EQ(ok("notes_import", with_root({{"srcPath", (outside / "doc.pdf").string()}, {"destDir", V + "/in"}})),
            V + "/in/doc.pdf");
  EXPECT_EQ(fs::status(notes_folder / "in" / "doc.pdf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  // Image imports go into "attachments" and answer a path relative to the notes folder. Spaces
  // become hyphens, parentheses are dropped, and the extension keeps its case.
  EXPECT_EQ(ok("notes_import_image", with_root({{"srcPath", (outside / "My Photo (1).PNG").string()}})),
            "attachments/My-Photo-1.PNG");
  // A stem made only of non-ASCII characters is cleared to nothing, which leaves
  // "attachments/.png".
  EXPECT_EQ(ok("notes_import_image", with_root({{"srcPath", (outside / "照片.png").string()}})), "attachments/.png");
  // The extension is trimmed, stripped of its dot and lowercased. The length check counts the 18
  // characters of "attachments/image-", 32 characters of name and the 4 of ".jpg".
  const std::string pasted = ok("notes_save_image", with_root({{"bytes", {1, 2, 255}}, {"ext", ".JPG "}}));
  EXPECT_TRUE(pasted.starts_with("attachments/image-") && pasted.ends_with(".jpg") && pasted.size() == 18 + 32 + 4)
      << pasted;
  EXPECT_EQ(read(notes_folder / pasted), std::string("\x01\x02\xff", 3));
  // Empty bytes are accepted, and an extension of no usable characters falls back to ".png".
  const std::string plain = ok("notes_save_image", with_root({{"bytes", Json::array()}, {"ext", "???"}}));
  EXPECT_TRUE(plain.ends_with(".png")) << plain;

  // Markdown imports are recorded as notes, and everything else, pasted images included, as
  // attachments.
  EXPECT_THAT(recorded(), recorded_as({{"note.upsert", "x.md", hash_of("x")},
                                      {"note.upsert", "x 1.md", hash_of("x")},
                                      {"attachment.upsert", "in/doc.pdf", hash_of("%PDF")},
                                      {"attachment.upsert", "attachments/My-Photo-1.PNG", hash_of("img")},
                                      {"attachment.upsert", "attachments/.png", hash_of("cn")},
                                      {"attachment.upsert", pasted, hash_of(std::string("\x01\x02\xff", 3))},
                                      {"attachment.upsert", plain, hash_of("")}}));

  const std::string folder = outside.string();
  // A folder given as the source is answered as a file not found.
  EXPECT_EQ(error("notes_import", with_root({{"srcPath", folder}, {"destDir", nullptr}})), "not found: file " + folder);
  EXPECT_EQ(error("notes_import_image", with_root({{"srcPath", folder + "/none.png"}})),
            "not found: image " + folder + "/none.png");
  EXPECT_EQ(error("notes_import", with_root({{"srcPath", (outside / "x.md").string()}, {"destDir", V + "/x.md"}})),
            "io error: Not a directory (os error 20)");
  // 256 does not fit in a byte, so argument parsing fails. Only the 52-character prefix is
  // compared, because the rest of the text comes from the JSON parser.
  EXPECT_EQ(error("notes_save_image", with_root({{"bytes", {256}}, {"ext", "png"}})).substr(0, 52),
            "invalid args `bytes` for command `notes_save_image`:");
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

// Recording is the last step of an import: one that fails answers the error and leaves nothing
// in the notes folder, where a copy no other device learns of would otherwise stay.
TEST_F(NotesCommands, AnImportThatCannotBeRecordedLeavesNoFile) {
  write(outside / "x.md", "x");
  write(outside / "photo.png", "png");
  const auto changes = dir_ / "data" / "Tessak" / ".tessak" / "notebook" / "changes";
  // A first call lets the host set up its data before the change folder is replaced by a plain
  // file, so every later attempt to record fails.
  ok("notes_root");
  fs::remove_all(changes);
  write(changes, "not a folder");
  const auto before = tessak::testing::picture_of(notes_folder);
  // Only failure is checked, since error() answers "<ok>" when a call succeeds. The exact error
  // text is left open.
  EXPECT_NE(error("notes_import", with_root({{"srcPath", (outside / "x.md").string()}, {"destDir", nullptr}})), "<ok>");
  EXPECT_NE(error("notes_import_image", with_root({{"srcPath", (outside / "photo.png").string()}})), "<ok>");
  EXPECT_NE(error("notes_save_image", with_root({{"bytes", {1, 2}}, {"ext", "png"}})), "<ok>");
  auto after = tessak::testing::picture_of(notes_folder);
  // The attachments folder an image import makes may stay; no file in it.
  after.erase("attachments");
  EXPECT_EQ(after, before);
}

TEST_F(NotesCommands, ImageDataUrls) {
  write(notes_folder / "attachments" / "My Photo.png", "PNG");
  write(notes_folder / "deep" / "er" / "Shot.SVG", "<svg/>");
  write(notes_folder / "blob", "b");
  write(outside / "secret.png", "secret");
  // This link sits where a real attachment would be but leads outside. It must be refused both by
  // its path and by its bare name.
  fs::create_symlink(outside / "secret.png", notes_folder / "attachments" / "leak.png");
  const struct {
    std::string src;
    std::string answer;
  } cases[] = {
      {"attachments/My%20Photo.png", "data:image/png;base64,UE5H"},
      {"shot.svg", "data:image/svg+xml;base64,PHN2Zy8+"},
      {"elsewhere/SHOT.svg", "data:image/svg+xml;base64,PHN2Zy8+"},
      {V + "/blob", "data:application/octet-stream;base64,Yg=="},
      {"attachments/leak.png", "image is outside the notes vault"},
      {"leak.png", "image is outside the notes vault"},
      {(outside / "secret.png").string(), "image is outside the notes vault"},
      {"../outside/secret.png", "image is outside the notes vault"},
      {"missing%20one.png", "not found: missing%20one.png"},
  };
  for (const auto& c : cases) {
    const auto reply = call("notes_asset_data_url", with_root({{"src", c.src}}));
    // Comparing `value` lets one table hold both data URLs and refusal texts.
    EXPECT_EQ(reply.value, c.answer) << c.src;
  }
}

TEST_F(NotesCommands, WikiLinks) {
  write(notes_folder / "Plan.md", "plan");
  // An embed is no link, also when it names a note that exists.
  write(notes_folder / "a.md",
        "See [[Plan|the plan]] and ![[diagram.png]] ![[Plan]] and [[ Plan#Goals ]], [[a]], [[Missing]], [[]] [[open");
  // "[[Deep Note]]" resolves to "sub/deeper/deep note.md" across folders and letter case. The
  // climbing target resolves to nothing.
  write(notes_folder / "sub" / "b.md", "[[Deep Note]] [[../outside/x]]");
  // A target written with ".md" resolves to the same note as one without it.
  write(notes_folder / "sub" / "deeper" / "deep note.md", "[[a.md]]");
  // Notes in hidden folders are not scanned, and the "out" link is not followed, so neither c.md
  // nor the outside x.md adds a link. The "cycle" link adds no repeated entries.
  write(notes_folder / ".hidden" / "c.md", "[[Plan]]");
  write(outside / "x.md", "[[Plan]]");
  fs::create_symlink(outside, notes_folder / "sub" / "out");
  fs::create_symlink(notes_folder / "sub", notes_folder / "sub" / "deeper" / "cycle");

  const Json links = ok("notes_links", {{"root", V}});
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& link : links) pairs.emplace_back(link["source"], link["target"]);
  // The listing order is not part of the contract, so pairs are sorted first. Repeats stay, since
  // each link written is one entry.
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                       {V + "/a.md", V + "/Plan.md"},
                       {V + "/a.md", V + "/Plan.md"},
                       {V + "/sub/b.md", V + "/sub/deeper/deep note.md"},
                       {V + "/sub/deeper/deep note.md", V + "/a.md"},
                   }))
      << links.dump();
}

// Paths that climb out, name a sibling sharing the notes folder's prefix, or lead out through links
// are refused with the guard's texts, and nothing outside the notes folder changes.
TEST_F(NotesCommands, CraftedPathsAreRefusedAndChangeNothingOutside) {
  // The sibling's path begins with the notes folder's path as text, so it is refused only if whole
  // path parts are compared.
  const auto sibling = notes_folder.parent_path() / (notes_folder.filename().string() + "-other");
  fs::create_directories(sibling);
  write(outside / "target.md", "outside");
  write(sibling / "note.md", "sibling");
  write(notes_folder / "in.md", "in");
  fs::create_directories(notes_folder / "inner");
  fs::create_symlink(outside, notes_folder / "link-out");
  // A dangling link whose target does not exist yet: a write through it would create a file
  // outside.
  fs::create_symlink(outside / "new.md", notes_folder / "dangling-out.md");
  // Two links pointing at each other make resolving fail with the operating system's loop error,
  // not with the outside refusal.
  fs::create_symlink(notes_folder / "loop-b", notes_folder / "loop-a");
  fs::create_symlink(notes_folder / "loop-a", notes_folder / "loop-b");

  const std::string outside_text = "path is outside the notes vault";
  const std::string loop_text = "io error: Too many levels of symbolic links (os error 40)";
  const struct {
    std::string path;
    std::string refusal;
  } paths[] = {
      {V + "/../outside/target.md", outside_text},
      {V + "/inner/../../outside/new.md", outside_text},
      {(outside / "target.md").string(), outside_text},
      {(sibling / "note.md").string(), outside_text},
      {(sibling / "new.md").string(), outside_text},
      {V + "/link-out/target.md", outside_text},
      {V + "/link-out/new.md", outside_text},
      {V + "/dangling-out.md", outside_text},
      {V + "/loop-a", loop_text},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.path);
    EXPECT_EQ(error("notes_read", with_root({{"path", p.path}})), p.refusal);
    EXPECT_EQ(error("notes_write", with_root({{"path", p.path}, {"content", "pwned"}})), p.refusal);
    EXPECT_EQ(error("notes_delete", with_root({{"path", p.path}})), p.refusal);
    EXPECT_EQ(error("notes_rename", with_root({{"path", p.path}, {"newName", "x"}})), p.refusal);
    EXPECT_EQ(error("notes_move", with_root({{"path", p.path}, {"destDir", V + "/inner"}})), p.refusal);
    // Each crafted path is also tried as a move destination, a create parent and an import
    // destination, so every argument that names a place is checked.
    EXPECT_EQ(error("notes_move", with_root({{"path", V + "/in.md"}, {"destDir", p.path}})), p.refusal);
    EXPECT_EQ(error("notes_create", with_root({{"parent", p.path}, {"name", "x"}})), p.refusal);
    EXPECT_EQ(error("notes_create_folder", with_root({{"parent", p.path}, {"name", "x"}})), p.refusal);
    EXPECT_EQ(error("notes_import", with_root({{"srcPath", (notes_folder / "in.md").string()}, {"destDir", p.path}})),
              p.refusal);
  }
  // Outside and the sibling each still hold just their one original file, unchanged.
  EXPECT_EQ(read(outside / "target.md"), "outside");
  EXPECT_FALSE(fs::exists(outside / "new.md"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  EXPECT_EQ(read(sibling / "note.md"), "sibling");
  EXPECT_EQ(std::distance(fs::directory_iterator(sibling), fs::directory_iterator()), 1);
  EXPECT_EQ(read(notes_folder / "in.md"), "in");
  // The refused delete left the dangling link itself in place.
  EXPECT_TRUE(fs::is_symlink(notes_folder / "dangling-out.md"));
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

TEST_F(NotesCommands, RolesWithoutEditRightsOnlyRead) {
  write(notes_folder / "a.md", "a");
  // A first call makes the active workspace whose manifest set_role then edits.
  ok("notes_root");
  set_role("reader");
  const std::string refusal = "workspace role Reader cannot edit the Notebook";
  EXPECT_EQ(error("notes_write", with_root({{"path", V + "/a.md"}, {"content", "b"}})), refusal);
  EXPECT_EQ(error("notes_delete", with_root({{"path", V + "/a.md"}})), refusal);
  EXPECT_EQ(error("notes_create_folder", with_root({{"parent", V}, {"name", "f"}})), refusal);
  EXPECT_EQ(error("notes_graph_create", with_root({{"name", "g"}})), refusal);
  EXPECT_EQ(error("notes_graph_delete", with_root({{"id", "g"}})), refusal);
  // The gate comes before the notes folder is resolved: a refused call creates no folder.
  EXPECT_EQ(error("notes_save_image", {{"root", (dir_ / "fresh").string()}, {"bytes", {1}}, {"ext", "png"}}), refusal);
  EXPECT_FALSE(fs::exists(dir_ / "fresh"));
  // Reading notes and listing graphs still work for a reader.
  EXPECT_EQ(ok("notes_read", with_root({{"path", V + "/a.md"}})), "a");
  EXPECT_EQ(ok("notes_graphs_list", {{"root", V}}), Json::array());
  EXPECT_EQ(read(notes_folder / "a.md"), "a");
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

TEST_F(NotesCommands, ChangeListingLimits) {
  // A log with no changes lists an empty array.
  EXPECT_EQ(ok("notebook_changes"), Json::array());
  for (int i = 0; i < 3; ++i) ok("notes_write", with_root({{"path", V + "/n.md"}, {"content", std::to_string(i)}}));
  // A limit of 0 still answers one change. A null limit or one larger than the log answers all
  // three.
  EXPECT_EQ(ok("notebook_changes", {{"limit", 0}}).size(), 1u);
  EXPECT_EQ(ok("notebook_changes", {{"limit", nullptr}}).size(), 3u);
  EXPECT_EQ(ok("notebook_changes", {{"limit", 10000}}).size(), 3u);
  // The log is listed newest first, so a limit of 1 gives the third write, whose content was "2".
  const Json newest = ok("notebook_changes", {{"limit", 1}})[0];
  EXPECT_EQ(newest["contentHash"], hash_of("2"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : newest.items()) keys.push_back(key);
  // Every listed change carries exactly these keys, in this order.
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "changeId", "workspaceId", "deviceId", "authorMemberId",
                                            "parentHeads", "kind", "path", "objectId", "contentHash", "createdAt"}));
  // A fresh home's changes carry the default workspace's id and the local owner as author.
  EXPECT_EQ(newest["workspaceId"], "local-default");
  EXPECT_EQ(newest["authorMemberId"], "local-owner");
  // A negative, fractional or string limit is rejected while arguments are parsed.
  for (const Json& bad : {Json(-1), Json(1.5), Json("5")}) {
    EXPECT_TRUE(error("notebook_changes", {{"limit", bad}}).starts_with("invalid args `limit` for command `notebook_changes`: "))
        << bad.dump();
  }
}

}  // namespace
}  // namespace tessak
