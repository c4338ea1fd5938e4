#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"

namespace tessak {

struct RunbookCommentMessage {
  std::string id;
  std::string author;
  std::string body;
  std::string created_at;
};

struct RunbookCommentThread {
  std::string id;
  std::string runbook_id;
  std::string anchor_text;
  std::optional<std::uint64_t> anchor_line;
  std::optional<std::string> anchor_prefix;
  std::optional<std::string> anchor_suffix;
  bool resolved = false;
  std::string created_at;
  std::string updated_at;
  std::vector<RunbookCommentMessage> messages;
};

using CommentThreads = std::vector<RunbookCommentThread>;

// Where the threads of a document live: ".tessak/comments/runbooks" of the notes folder, named by
// the SipHash-1-3 of the document's path relative to the notes folder (with "/" separators).
std::filesystem::path comment_file_path(const std::filesystem::path& notes_root, const std::filesystem::path& document);

// The thread file is read, changed and removed in that folder, opened below the notes folder
// the command opened. A missing file holds no threads. A file that does not read as threads is
// an error, so that a later change can never replace the reviewers' comments with an empty list.
Result<CommentThreads> load_comment_threads(const RootFolder& notes_root, const std::filesystem::path& document);
// Removes the document's thread file; a missing one is no error.
Status remove_comment_threads(const RootFolder& notes_root, const std::filesystem::path& document);

// Where a new thread points in the document's text, as the reviewer's selection gave it.
struct CommentAnchor {
  std::string text;
  std::optional<std::uint64_t> line;
  std::optional<std::string> prefix;
  std::optional<std::string> suffix;
};

// Each operation changes the document's threads as the file holds them when the change is
// written, whatever another installation sharing the notes folder wrote a moment before: it
// holds the lock ".threads.lock" of the comments folder, which every installation's edits take,
// reads the file, changes the threads and replaces the file only while it still holds what was
// read (else reads it again). It answers the list it wrote; a failure writes nothing. The lock
// held by another process past two seconds fails with Other "a comment file of the notes folder
// is being changed by another process ...; try again".
Result<CommentThreads> add_comment_thread(const RootFolder& notes_root, const std::filesystem::path& document,
                                          const CommentAnchor& anchor, const std::string& body,
                                          const std::string& author);
Result<CommentThreads> reply_to_comment_thread(const RootFolder& notes_root,
                                               const std::filesystem::path& document, const std::string& thread_id,
                                               const std::string& body, const std::string& author);
Result<CommentThreads> resolve_comment_thread(const RootFolder& notes_root,
                                              const std::filesystem::path& document, const std::string& thread_id,
                                              bool resolved);
Result<CommentThreads> delete_comment_thread(const RootFolder& notes_root,
                                             const std::filesystem::path& document, const std::string& thread_id);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RunbookCommentMessage> {
  static constexpr auto record = describe_record<RunbookCommentMessage>(
      "RunbookCommentMessage", required("id", &RunbookCommentMessage::id),
      required("author", &RunbookCommentMessage::author), required("body", &RunbookCommentMessage::body),
      required("createdAt", &RunbookCommentMessage::created_at));
};
template <>
struct Describe<RunbookCommentThread> {
  static constexpr auto record = describe_record<RunbookCommentThread>(
      "RunbookCommentThread", required("id", &RunbookCommentThread::id),
      required("runbookId", &RunbookCommentThread::runbook_id),
      required("anchorText", &RunbookCommentThread::anchor_text),
      optional("anchorLine", &RunbookCommentThread::anchor_line, WhenAbsent::null),
      optional("anchorPrefix", &RunbookCommentThread::anchor_prefix, WhenAbsent::null),
      optional("anchorSuffix", &RunbookCommentThread::anchor_suffix, WhenAbsent::null),
      required("resolved", &RunbookCommentThread::resolved), required("createdAt", &RunbookCommentThread::created_at),
      required("updatedAt", &RunbookCommentThread::updated_at), required("messages", &RunbookCommentThread::messages));
};
}  // namespace tessak::json
