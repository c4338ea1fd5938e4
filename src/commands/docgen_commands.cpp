#include "ai/docgen/redaction_preview.hpp"
#include "ai/docgen/transcript.hpp"
#include "ai/quality/analyze_quality.hpp"
#include "commands/register_commands.hpp"

namespace tessak {

void register_docgen_commands(CommandRegistry& registry) {
  registry.add_record_type<TranscriptInput>("TranscriptInput");

  registry.add("docgen_redaction_preview", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return json::write(redaction_preview(args.record<TranscriptInput>("transcript")));
  });
  registry.add("docgen_analyze_quality", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    return json::write(analyze_quality(args.text("markdown")));
  });
}

}  // namespace tessak
