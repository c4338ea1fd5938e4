#include "commands/register_commands.hpp"
#include "common/utf8.hpp"
#include "notes/notes.hpp"
#include "workspace/workspace.hpp"

namespace tessak {
namespace {

// Every notes command names its notes folder; the role gate has run by now, the notes folder is
// resolved before anything else touches the disk.
Result<std::filesystem::path> notes_folder_of(const Arguments& args) {
  return resolve_notes_root(std::optional<std::string>(args.text("root")));
}

// The five commands of one document kind, spelled out so that a search for a name finds them.
struct DocumentCommandNames {
  std::string_view list, read, write, create, remove;
};

void register_document_commands(CommandRegistry& registry, DocumentKind kind, const DocumentCommandNames& names) {
  registry.add(names.list, [kind](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return json::write(TRY(list_documents(TRY(notes_folder_of(args)), kind)));
  });
  registry.add(names.read, [kind](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return TRY(read_document(TRY(notes_folder_of(args)), kind, args.text("id")));
  });
  registry.add(names.write, [kind](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(write_document(context.state.active_workspace, TRY(notes_folder_of(args)), kind, args.text("id"),
                              args.text("content")));
    return nullptr;
  });
  registry.add(names.create, [kind](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(create_document(context.state.active_workspace, TRY(notes_folder_of(args)), kind, args.text("name")));
  });
  registry.add(names.remove, [kind](const Arguments& args, CommandContext&) -> Result<json::Json> {
    TRY_STATUS(delete_document(TRY(notes_folder_of(args)), kind, args.text("id")));
    return nullptr;
  });
}

}  // namespace

void register_notes_commands(CommandRegistry& registry) {
  registry.add("notes_root", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    const auto workspace = TRY(context.state.active_workspace.current());
    const auto& opened = workspace->context;
    const auto folder =
        TRY(workspace_notes_dir(opened.root, opened.manifest.storage.kind, args.optional_text("custom")));
    return path_text(folder);
  });
  registry.add("notes_tree", [](const Arguments& args, CommandContext&) -> Result<CommandAnswer> {
    const auto tree = TRY(walk_notes_tree(TRY(notes_folder_of(args))));
    return json::compact_text(tree, compact_text_size_hint(tree));
  });
  registry.add("notes_read", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return TRY(read_note(TRY(notes_folder_of(args)), args.text("path")));
  });
  registry.add("notes_write", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(
        write_note(context.state.active_workspace, TRY(notes_folder_of(args)), args.text("path"), args.text("content")));
    return nullptr;
  });
  registry.add("notes_create", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(
        create_note(context.state.active_workspace, TRY(notes_folder_of(args)), args.text("parent"), args.text("name")));
  });
  registry.add("notes_create_folder", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return TRY(create_note_folder(TRY(notes_folder_of(args)), args.text("parent"), args.text("name")));
  });
  registry.add("notes_rename", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(rename_note_path(context.state.active_workspace, TRY(notes_folder_of(args)), args.text("path"),
                                args.text("newName")));
  });
  registry.add("notes_move", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(move_note_path(context.state.active_workspace, TRY(notes_folder_of(args)), args.text("path"),
                              args.text("destDir")));
  });
  registry.add("notes_delete", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_note_path(context.state.active_workspace, TRY(notes_folder_of(args)), args.text("path")));
    return nullptr;
  });
  registry.add("notes_import", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(import_note_file(context.state.active_workspace, TRY(notes_folder_of(args)), args.text("srcPath"),
                                args.optional_text("destDir")));
  });
  registry.add("notes_import_image", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(import_note_image(context.state.active_workspace, TRY(notes_folder_of(args)), args.text("srcPath")));
  });
  registry.add("notes_save_image", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(save_note_image(context.state.active_workspace, TRY(notes_folder_of(args)), args.bytes("bytes"),
                               args.text("ext")));
  });
  registry.add("notes_asset_data_url", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return TRY(asset_data_url(TRY(notes_folder_of(args)), args.text("src")));
  });
  registry.add("notes_links", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return json::write(collect_wiki_links(TRY(notes_folder_of(args))));
  });
  register_document_commands(registry, DocumentKind::Graph,
                             {"notes_graphs_list", "notes_graph_read", "notes_graph_write", "notes_graph_create",
                              "notes_graph_delete"});
  register_document_commands(registry, DocumentKind::Diagram,
                             {"notes_diagrams_list", "notes_diagram_read", "notes_diagram_write",
                              "notes_diagram_create", "notes_diagram_delete"});
}

}  // namespace tessak
