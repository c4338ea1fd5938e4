#include "application/app_state.hpp"
#include "commands/call_notebook.hpp"
#include "commands/left_out_event.hpp"
#include "commands/register_commands.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notes/notes.hpp"
#include "runbooks/runbooks.hpp"
#include "workspace/workspace.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// Every runbook command names its notes folder; the role gate has run by now, the notes folder is
// opened before anything else touches the disk, and the command works in that open folder: in a
// team folder, its name may be swapped for another member's link at any moment.
template <class Row>
Result<RootFolder> notes_folder_of(const Arguments<Row>& args) {
  return resolve_notes_root(std::optional<std::string>(args["root"_arg]));
}

// The document whose threads a comment command reads or changes, with the notes folder it lies in.
struct CommentedDocument {
  // The open folder that path was guarded against; the thread calls take both.
  RootFolder notes_folder;
  fs::path path;
};

// The folder is resolved and then the id is guarded against it; either failure ends the command
// before any thread file is read.
Result<CommentedDocument> commented_document(const auto& args) {
  auto notes_folder = TRY(notes_folder_of(args));
  auto path = TRY(guard_runbook_path(notes_folder, args["id"_arg]));
  return CommentedDocument{std::move(notes_folder), std::move(path)};
}

// A changed thread file is recorded as a change of the file, a deleted thread included.
Result<json::Json> recorded_threads(CommandContext& context, const CommentedDocument& document,
                                    Result<CommentThreads> threads) {
  // A failed thread change returns its error and records nothing in the notebook.
  if (!threads) return fail(std::move(threads).error());
  // The path recorded is that of the thread file, which comment_file_path derives from the runbook
  // path, not the runbook itself.
  TRY(record_notebook_file_change(TRY(notebook_of(context)), document.notes_folder,
                                  comment_file_path(document.notes_folder.path(), document.path),
                                  NotebookChangeKind::CommentUpsert));
  // When recording fails, the thread change is already on disk, but the command answers the error.
  return json::write(*threads);
}

void register_file_commands(CommandRegistry& registry) {
  registry.add<"runbooks_read">([](const auto& args, CommandContext&) -> Result<json::Json> {
    return json::write(TRY(load_runbook(TRY(notes_folder_of(args)), args["id"_arg])));
  });
  registry.add<"runbooks_save">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_folder = TRY(notes_folder_of(args));
    // The id is checked and turned into a path before anything is written.
    const auto path = TRY(guard_runbook_path(notes_folder, args["id"_arg]));
    TRY_STATUS(write_notes_file(notes_folder, path, args["content"_arg]));
    // The file is written first, and the same content is passed to record_resolved_change; a
    // failed record leaves the written file in place.
    TRY_STATUS(record_resolved_change(TRY(notebook_of(context)), notes_folder, path, NotebookChangeKind::NoteUpsert,
                                      args["content"_arg]));
    return nullptr;
  });
  registry.add<"runbooks_create">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_folder = TRY(notes_folder_of(args));
    const auto folder = TRY(runbooks_folder(notes_folder, args["folder"_arg]));
    // create_runbook_file chooses the new file from the title inside the chosen folder; the
    // command answers that path as text.
    const auto path = TRY(create_runbook_file(folder, args["title"_arg]));
    // The result of recording is checked by TRY and then dropped.
    TRY(record_notebook_file_change(TRY(notebook_of(context)), notes_folder, path, NotebookChangeKind::NoteUpsert));
    return path_text(path);
  });
  registry.add<"runbooks_delete">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_folder = TRY(notes_folder_of(args));
    const auto path = TRY(guard_runbook_path(notes_folder, args["id"_arg]));
    // A runbook already gone is still recorded as deleted, so that other devices learn of it.
    TRY(delete_runbook_file(notes_folder, path));
    // A delete is recorded with no content.
    TRY_STATUS(record_resolved_change(TRY(notebook_of(context)), notes_folder, path, NotebookChangeKind::NoteDelete,
                                      std::nullopt));
    return nullptr;
  });
  registry.add<"runbooks_share_to_workspace">([](const auto& args, CommandContext&) -> Result<json::Json> {
    // Sharing records no notebook change for this folder.
    return path_text(TRY(share_runbook_to_workspace(TRY(notes_folder_of(args)), args["id"_arg],
                                                    args["targetWorkspaceId"_arg], args["folder"_arg])));
  });
}

void register_search_commands(CommandRegistry& registry) {
  registry.add<"runbooks_search">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_folder = TRY(notes_folder_of(args));
    const auto folder = TRY(runbooks_folder(notes_folder, args["folder"_arg]));
    std::vector<LeftOutFile> left_out;
    // collect fills left_out with the runbooks it skipped; the search sees only the ones it
    // returns.
    const auto runbooks = context.state.runbooks.collect(notes_folder, folder, left_out);
    // The notice goes out before the search answers and is skipped when left_out is empty, since
    // no extra text is given.
    emit_left_out(context.events, left_out, "Left out of runbook search", "runbook");
    return json::write(search_runbooks(runbooks, args["query"_arg]));
  });
  registry.add<"runbooks_entities">([](const auto& args, CommandContext&) -> Result<json::Json> {
    const auto runbook = TRY(load_runbook(TRY(notes_folder_of(args)), args["id"_arg]));
    // Entities come from the title, the tags and the body after its front matter.
    const auto body = parse_front_matter(runbook.content).body;
    return json::write(extract_entities(runbook.title, runbook.tags, body));
  });
  registry.add<"runbooks_related">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_folder = TRY(notes_folder_of(args));
    // The guarded path, as text, is passed to related_runbooks as the runbook to match.
    const auto target = path_text(TRY(guard_runbook_path(notes_folder, args["id"_arg])));
    const auto folder = TRY(runbooks_folder(notes_folder, args["folder"_arg]));
    std::vector<LeftOutFile> left_out;
    // The same collection and left-out notice as in the search.
    const auto runbooks = context.state.runbooks.collect(notes_folder, folder, left_out);
    emit_left_out(context.events, left_out, "Left out of related runbooks", "runbook");
    return json::write(related_runbooks(runbooks, target));
  });
}

void register_comment_commands(CommandRegistry& registry) {
  registry.add<"runbooks_comments">([](const auto& args, CommandContext&) -> Result<json::Json> {
    const auto document = TRY(commented_document(args));
    return json::write(TRY(load_comment_threads(document.notes_folder, document.path)));
  });
  registry.add<"runbooks_comment_add">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto document = TRY(commented_document(args));
    // Aggregate initialization: text, line, prefix and suffix must stay in the order of
    // CommentAnchor's members.
    const CommentAnchor anchor{args["anchorText"_arg], args["anchorLine"_arg],
                               args["anchorPrefix"_arg], args["anchorSuffix"_arg]};
    // recorded_threads records the change only when add_comment_thread succeeds.
    return recorded_threads(context, document, add_comment_thread(document.notes_folder, document.path, anchor,
                                                                  args["body"_arg], args["author"_arg]));
  });
  registry.add<"runbooks_comment_reply">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto document = TRY(commented_document(args));
    return recorded_threads(context, document,
                            reply_to_comment_thread(document.notes_folder, document.path, args["threadId"_arg],
                                                    args["body"_arg], args["author"_arg]));
  });
  registry.add<"runbooks_comment_resolve">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto document = TRY(commented_document(args));
    // The "resolved" argument is passed through as given, so this one command sets either state.
    return recorded_threads(context, document,
                            resolve_comment_thread(document.notes_folder, document.path, args["threadId"_arg],
                                                   args["resolved"_arg]));
  });
  registry.add<"runbooks_comment_delete">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto document = TRY(commented_document(args));
    // Deleting a thread still goes through recorded_threads, so it is recorded as a CommentUpsert
    // of the thread file.
    return recorded_threads(context, document,
                            delete_comment_thread(document.notes_folder, document.path, args["threadId"_arg]));
  });
}

}  // namespace

// The three groups add disjoint command names.
void register_runbook_commands(CommandRegistry& registry) {
  register_file_commands(registry);
  register_search_commands(registry);
  register_comment_commands(registry);
}

}  // namespace tessak
