#include "runbooks/comment_threads.hpp"

#include <algorithm>
#include <chrono>
#include <functional>

#include <fmt/format.h>

#include "common/crypto/siphash.hpp"
#include "common/real_path.hpp"
#include "common/record_files.hpp"
#include "common/rooted_files.hpp"
#include "common/shared_file_edit.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notes/notes_folder.hpp"
#include "runbooks/runbook_record.hpp"
#include "runbooks/runbook_text.hpp"

namespace tessak {
namespace {

constexpr std::size_t kAnchorTextChars = 240;
constexpr std::size_t kAnchorContextChars = 120;

std::optional<std::string> anchor_context(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto trimmed = trim_unicode_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(first_chars(trimmed, kAnchorContextChars));
}

Result<RunbookCommentMessage> new_comment_message(const std::string& author, const std::string& body) {
  const auto trimmed_body = trim_unicode_white_space(body);
  if (trimmed_body.empty()) return fail(AppError::other("comment body is required"));
  const auto trimmed_author = trim_unicode_white_space(author);
  return RunbookCommentMessage{uuid_v4_hyphenated(), trimmed_author.empty() ? "Local reviewer" : std::string(trimmed_author),
                               std::string(trimmed_body), now_rfc3339()};
}

AppError unknown_thread(const std::string& thread_id) { return AppError::not_found("comment thread " + thread_id); }

// The thread of that id, to change in place.
Result<RunbookCommentThread*> thread_named(CommentThreads& threads, const std::string& thread_id) {
  const auto thread = std::find_if(threads.begin(), threads.end(), [&](const auto& t) { return t.id == thread_id; });
  if (thread == threads.end()) return fail(unknown_thread(thread_id));
  return &*thread;
}

}  // namespace

namespace {

constexpr std::string_view kCommentsFolder = ".tessak/comments/runbooks";
constexpr std::string_view kOutsideNotesFolder = "path is outside the vault";
// One lock for every thread file of the notes folder, beside them: an edit holds it for
// milliseconds, and a lock file per document could never be removed with its threads (an editor
// waiting on it would go on holding a lock nobody else sees). Its name is hidden and no document's
// (which ends in ".json"), so the tree, the snapshot and the sync pass it by.
constexpr std::string_view kThreadsLockName = ".threads.lock";
// How long an edit waits for another installation's edit of the same notes folder's threads.
constexpr std::chrono::milliseconds kThreadsLockWait{2000};

std::string comment_file_name(const std::filesystem::path& notes_root, const std::filesystem::path& document) {
  auto relative = notes_relative_text(notes_root, document);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // The hash of a text takes its bytes and one 0xFF byte, as the names already on disk were made.
  relative += '\xFF';
  return fmt::format("{:016x}.json", siphash13_zero_key(relative));
}

// The threads' folder, opened, when it exists; a link at the folder is taken only while it stays
// inside the notes folder.
Result<std::optional<RootFolder>> existing_comments_folder(const RootFolder& notes_root) {
  return existing_notes_subfolder(notes_root, kCommentsFolder, kOutsideNotesFolder);
}

// Changes the threads in place; an error leaves the file as it is.
using ThreadsEdit = std::function<Status(CommentThreads&)>;

// Every change of a thread file: other installations sharing the notes folder change the same
// file, so the edit runs on the threads as the file holds them when it is written, under the
// threads' lock (see edit_file_in), and answers the threads it wrote.
Result<CommentThreads> edit_comment_threads(const RootFolder& notes_root, const std::filesystem::path& document,
                                            const ThreadsEdit& edit) {
  // An edit that fails without any threads (a blank body, an unknown thread) leaves a notes
  // folder that has none as it was, without a comments folder or a lock.
  auto existing = TRY(existing_comments_folder(notes_root));
  if (!existing) {
    CommentThreads none;
    TRY_STATUS(edit(none));
  }
  const auto folder =
      existing ? std::move(*existing) : TRY(notes_subfolder(notes_root, kCommentsFolder, kOutsideNotesFolder));
  remove_stale_write_temps_in(folder.fd());
  const std::string lock_name(kThreadsLockName);
  const auto lock = TRY(hold_edit_lock(folder.fd(), lock_name, folder.path() / lock_name, folder.fd(),
                                       kThreadsLockWait, "a comment file of the notes folder"));
  const auto name = comment_file_name(notes_root.path(), document);
  const auto shown = folder.path() / name;
  CommentThreads threads;
  const auto edit_bytes = [&](const std::optional<std::string>& read) -> Result<std::optional<std::string>> {
    threads = read ? TRY(read_record_text<CommentThreads>(*read)) : CommentThreads{};
    TRY_STATUS(edit(threads));
    return json::to_pretty(json::write(threads));
  };
  if (TRY(edit_file_in(folder.fd(), name, shown, kMaxDocumentFileBytes, edit_bytes))) return threads;
  return fail(AppError::other("the comment threads kept changing while they were edited: " + path_text(shown)));
}

}  // namespace

std::filesystem::path comment_file_path(const std::filesystem::path& notes_root, const std::filesystem::path& document) {
  return notes_root / kCommentsFolder / comment_file_name(notes_root, document);
}

Result<CommentThreads> load_comment_threads(const RootFolder& notes_root, const std::filesystem::path& document) {
  const auto folder = TRY(existing_comments_folder(notes_root));
  if (!folder) return CommentThreads{};
  remove_stale_write_temps_in(folder->fd());
  const auto name = comment_file_name(notes_root.path(), document);
  const auto text = TRY(read_file_in(folder->fd(), name, folder->path() / name, kMaxDocumentFileBytes));
  if (!text) return CommentThreads{};
  return read_record_text<CommentThreads>(*text);
}

Status remove_comment_threads(const RootFolder& notes_root, const std::filesystem::path& document) {
  const auto folder = TRY(existing_comments_folder(notes_root));
  if (!folder) return {};
  return remove_below(*folder, comment_file_name(notes_root.path(), document));
}

Result<CommentThreads> add_comment_thread(const RootFolder& notes_root, const std::filesystem::path& document,
                                          const CommentAnchor& anchor, const std::string& body,
                                          const std::string& author) {
  return edit_comment_threads(notes_root, document, [&](CommentThreads& threads) -> Status {
    RunbookCommentThread thread;
    thread.id = uuid_v4_hyphenated();
    thread.runbook_id = path_text(document);
    const auto anchor_text = trim_unicode_white_space(anchor.text);
    thread.anchor_text = anchor_text.empty() ? "Runbook" : std::string(first_chars(anchor_text, kAnchorTextChars));
    thread.anchor_line = anchor.line;
    thread.anchor_prefix = anchor_context(anchor.prefix);
    thread.anchor_suffix = anchor_context(anchor.suffix);
    thread.created_at = now_rfc3339();
    thread.updated_at = thread.created_at;
    thread.messages.push_back(TRY(new_comment_message(author, body)));
    threads.push_back(std::move(thread));
    return {};
  });
}

Result<CommentThreads> reply_to_comment_thread(const RootFolder& notes_root,
                                               const std::filesystem::path& document, const std::string& thread_id,
                                               const std::string& body, const std::string& author) {
  return edit_comment_threads(notes_root, document, [&](CommentThreads& threads) -> Status {
    auto* const thread = TRY(thread_named(threads, thread_id));
    thread->messages.push_back(TRY(new_comment_message(author, body)));
    thread->updated_at = now_rfc3339();
    return {};
  });
}

Result<CommentThreads> resolve_comment_thread(const RootFolder& notes_root,
                                              const std::filesystem::path& document, const std::string& thread_id,
                                              bool resolved) {
  return edit_comment_threads(notes_root, document, [&](CommentThreads& threads) -> Status {
    auto* const thread = TRY(thread_named(threads, thread_id));
    thread->resolved = resolved;
    thread->updated_at = now_rfc3339();
    return {};
  });
}

Result<CommentThreads> delete_comment_thread(const RootFolder& notes_root,
                                             const std::filesystem::path& document, const std::string& thread_id) {
  return edit_comment_threads(notes_root, document, [&](CommentThreads& threads) -> Status {
    if (std::erase_if(threads, [&](const auto& t) { return t.id == thread_id; }) == 0) {
      return fail(unknown_thread(thread_id));
    }
    return {};
  });
}

}  // namespace tessak
