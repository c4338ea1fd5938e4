/*
 * Registers the notes commands: reading and changing notes, folders, images and wiki links inside
 * a notes folder, plus a list, read, write, create and delete set for graph documents and another
 * for diagram documents. Every handler resolves its notes folder from the "root" argument through
 * notes_folder_of before anything else. Handlers whose notes call takes a notebook fetch it from
 * the context with notebook_of and pass it along. The notes_links command sends a left-out notice
 * on the event sink before it answers its links.
 */
#include "commands/call_notebook.hpp"
#include "commands/left_out_event.hpp"
#include "commands/register_commands.hpp"
#include "common/utf8.hpp"
#include "notes/notes.hpp"
#include "workspace/workspace.hpp"

namespace tessak {
namespace {

// Every notes command names its notes folder; the role gate has run by now, the notes folder is
// opened before anything else touches the disk, and the command works in that open folder: in a
// team folder, its name may be swapped for another member's link at any moment.
template <class Row>
Result<RootFolder> notes_folder_of(const Arguments<Row>& args) {
  return resolve_notes_root(std::optional<std::string>(args["root"_arg]));
}

// The five commands of one document kind, spelled out so that a search for a name finds them.
template <FixedString List, FixedString Read, FixedString Write, FixedString Create, FixedString Remove>
void register_document_commands(CommandRegistry& registry, DocumentKind kind) {
  // kind is captured by value, so the five handlers of one instantiation stay bound to the
  // DocumentKind they were registered with.
  registry.add<List>([kind](const auto& args, CommandContext&) -> Result<json::Json> {
    return json::write(TRY(list_documents(TRY(notes_folder_of(args)), kind)));
  });
  registry.add<Read>([kind](const auto& args, CommandContext&) -> Result<json::Json> {
    // The document read is answered as read_document returns it, without json::write, unlike the
    // list.
    return TRY(read_document(TRY(notes_folder_of(args)), kind, args["id"_arg]));
  });
  registry.add<Write>([kind](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(write_document(TRY(notebook_of(context)), TRY(notes_folder_of(args)), kind, args["id"_arg],
                              args["content"_arg]));
    // A successful write or delete answers JSON null.
    return nullptr;
  });
  registry.add<Create>([kind](const auto& args, CommandContext& context) -> Result<json::Json> {
    return TRY(create_document(TRY(notebook_of(context)), TRY(notes_folder_of(args)), kind, args["name"_arg]));
  });
  // Deleting a document takes no notebook, unlike write and create.
  registry.add<Remove>([kind](const auto& args, CommandContext&) -> Result<json::Json> {
    TRY_STATUS(delete_document(TRY(notes_folder_of(args)), kind, args["id"_arg]));
    return nullptr;
  });
}

}  // namespace

void register_notes_commands(CommandRegistry& registry) {
  registry.add<"notes_root">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // notes_root needs an open workspace: it passes the workspace root, the storage kind from its
    // manifest and the "custom" argument to workspace_notes_dir, and answers the folder's path as
    // text.
    const auto& opened = TRY(context.workspace())->context;
    const auto folder =
        TRY(workspace_notes_dir(opened.root, opened.manifest.storage.kind, args["custom"_arg]));
    return path_text(folder.path());
  });
  registry.add<"notes_tree">([](const auto& args, CommandContext&) -> Result<CommandAnswer> {
    const auto tree = TRY(walk_notes_tree(TRY(notes_folder_of(args))));
    // The tree is answered as compact JSON text, with a size hint computed from the same tree.
    return json::compact_text(tree, compact_text_size_hint(tree));
  });
  registry.add<"notes_read">([](const auto& args, CommandContext&) -> Result<json::Json> {
    return TRY(read_note(TRY(notes_folder_of(args)), args["path"_arg]));
  });
  registry.add<"notes_write">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(
        write_note(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["path"_arg], args["content"_arg]));
    return nullptr;
  });
  registry.add<"notes_create">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return TRY(
        create_note(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["parent"_arg], args["name"_arg]));
  });
  // Creating a folder takes no notebook, unlike creating a note.
  registry.add<"notes_create_folder">([](const auto& args, CommandContext&) -> Result<json::Json> {
    return TRY(create_note_folder(TRY(notes_folder_of(args)), args["parent"_arg], args["name"_arg]));
  });
  registry.add<"notes_rename">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return TRY(rename_note_path(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["path"_arg],
                                args["newName"_arg]));
  });
  registry.add<"notes_move">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return TRY(move_note_path(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["path"_arg],
                              args["destDir"_arg]));
  });
  registry.add<"notes_delete">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_note_path(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["path"_arg]));
    return nullptr;
  });
  registry.add<"notes_import">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return TRY(import_note_file(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["srcPath"_arg],
                                args["destDir"_arg]));
  });
  registry.add<"notes_import_image">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return TRY(import_note_image(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["srcPath"_arg]));
  });
  registry.add<"notes_save_image">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // The raw image bytes are saved with the extension given beside them.
    return TRY(save_note_image(TRY(notebook_of(context)), TRY(notes_folder_of(args)), args["bytes"_arg],
                               args["ext"_arg]));
  });
  registry.add<"notes_asset_data_url">([](const auto& args, CommandContext&) -> Result<json::Json> {
    return TRY(asset_data_url(TRY(notes_folder_of(args)), args["src"_arg]));
  });
  registry.add<"notes_links">([](const auto& args, CommandContext& context) -> Result<CommandAnswer> {
    // collect_wiki_links returns its result directly, with no TRY, so this command fails only when
    // the notes folder cannot be resolved.
    const auto found = collect_wiki_links(TRY(notes_folder_of(args)));
    emit_left_out(context.events, found.left_out_notes, "Left out of note links", "note",
                  left_out_links_description(found));
    return json::compact_text(found.links, compact_text_size_hint(found.links));
  });
  // Graphs and diagrams share one template, so their commands differ only in their names and in
  // the DocumentKind.
  register_document_commands<"notes_graphs_list", "notes_graph_read", "notes_graph_write", "notes_graph_create",
                             "notes_graph_delete">(registry, DocumentKind::Graph);
  register_document_commands<"notes_diagrams_list", "notes_diagram_read", "notes_diagram_write",
                             "notes_diagram_create", "notes_diagram_delete">(registry, DocumentKind::Diagram);
}

}  // namespace tessak
